// The TB IO96 generator's MPFE elements: every bank's core-to-DB element fed by a UFI of its own,
// and, in the banks above the MPFE, the inversion multiplexer that reaches the MPFE hub behind the
// core-to-DB port, with the tracer's entries for both ports.
#include "tbgen_fixture.h"

#include <u2b2/u2b2_re_network_tracer.h>

#include "sim/configuration_run.h"
#include "sim/devices/tb_io96.h"
#include "sim/re_network_tracer.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

using sim::tb_io96_device;
using sim::tb_io96_params;

class TbIo96MpfeElements : public TB_GENERATOR_TEST {};

// An empty string means the integrity check found nothing. The tests compare any other answer as a
// whole, so a change to the wording of a check message must be made here too.
std::string l_why(const tb_io96_device& d) { return tb_device_problem(d); }

// The name is resolved under the bank's own node, so the same name in two banks gives two
// different ports. A test also asks for mpfe_mux in a device made without the key and expects
// is_rpi_port to answer false for the result.
DBCM_PORT_HANDLE l_port(const tb_io96_device& d, const std::string& bank, const char* name)
{
    return d.config_model().get_port_handle(d.instance(bank).node, ZSYM::use(1, name));
}

// An unknown gid and an element without fan-in both give no_gid, so calls can be chained without a
// check after each step; a chain that breaks shows up at the next find_re assertion.
uint32_t l_first_fanin(const tb_io96_device& d, uint32_t gid)
{
    const sim::routing_element* re = d.find_re(gid);
    return re == nullptr || re->fanin.empty() ? sim::no_gid : re->fanin[0];
}

// Fan-out steps from one RE to the first RE of the kind, breadth first; -1 when none is reached.
int l_hops_to(const tb_io96_device& d, uint32_t from, DEV_ELEMENT_ENUM kind)
{
    // The map is both the distance table and the visited set. emplace fails for a gid that already
    // has a depth, so loops in the network end and each element keeps its smallest distance.
    std::map<uint32_t, int> depth{{from, 0}};
    std::deque<uint32_t> queue{from};
    while (!queue.empty()) {
        const uint32_t g = queue.front();
        queue.pop_front();
        // The result is used without a null test: the start and every gid in a fan-out list must
        // name an element of the device.
        const sim::routing_element* re = d.find_re(g);
        // The kind is tested when an element leaves the queue, so a start of the wanted kind gives
        // 0 and a direct fan-out gives 1.
        if (re->element == kind)
            return depth[g];
        for (uint32_t next : re->fanout)
            if (depth.emplace(next, depth[g] + 1).second)
                queue.push_back(next);
    }
    return -1;
}

TEST_F(TbIo96MpfeElements, EveryParameterSetWithTheKeyPassesTheIntegrityCheck)
{
    struct CASE {
        const char* what;
        tb_io96_params params;
        std::vector<std::string> above;   // the banks that get a multiplexer
    };
    // Wherever there are multiplexers, the banks above the MPFE are two neighbours in row 1. That
    // is why a device with a single row gets none, although its other parameters are the defaults.
    const CASE cases[] = {
        {"device 341: pio_1_5 and pio_1_4", {.mpfe_elements = true}, {"pio_1_4", "pio_1_5"}},
        {"a variant of 432 on revision B: pio_1_3 and pio_1_2",
         {.device = 4321, .base_device = 432, .traits = {sim::tb_trait_revision_b}, .mpfe_elements = true},
         {"pio_1_2", "pio_1_3"}},
        {"family 28, device 490, two rows of three: pio_1_2 and pio_1_1",
         {.family = 28, .device = 490, .rows = 2, .banks_per_row = 3, .mpfe_elements = true}, {"pio_1_1", "pio_1_2"}},
        {"device 590, no MPFE: no multiplexer, no hub", {.device = 590, .io96_tiles = false, .mpfe_elements = true}, {}},
        {"device 341 with one row: the banks above the MPFE are not there", {.rows = 1, .mpfe_elements = true}, {}},
        {"beside the other routes",
         {.rows = 2,
          .banks_per_row = 6,
          .ufi_routes = {{.name = "ufi_a", .bank = "pio_1_5"}},
          .top_level_ports = {{.bank = "pio_1_5", .name = "c2p_x"}},
          .rpi_ports = {{.bank = "pio_1_5", .name = "c2p_x"}},
          .mpfe_elements = true},
         {"pio_1_4", "pio_1_5"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        const tb_io96_device d(c.params);
        EXPECT_EQ(l_why(d), "");
        // The names are gathered in the order the container gives them and compared as a vector,
        // so each case has to list its banks in that same ascending order.
        std::vector<std::string> above;
        for (const auto& [bank, e] : d.mpfe_elements())
            if (e.mux != sim::no_gid)
                above.push_back(bank);
        EXPECT_EQ(above, c.above);
        // Every bank has an entry, with or without a multiplexer: two rows of three give 6
        // entries, of which only 2 have a mux gid.
        EXPECT_EQ(d.mpfe_elements().size(), size_t(c.params.rows * c.params.banks_per_row));
        EXPECT_EQ(d.mpfe_hub() != sim::no_gid, !c.above.empty());
    }
}

TEST_F(TbIo96MpfeElements, WithoutTheKeyTheDeviceHasNone)
{
    const tb_io96_device d;
    EXPECT_TRUE(d.mpfe_elements().empty());
    EXPECT_EQ(d.mpfe_hub(), sim::no_gid);
    EXPECT_EQ(d.find_block("pio_0_0|dft_ufi"), nullptr);
    EXPECT_FALSE(d.config_model().is_rpi_port(l_port(d, "pio_0_0", "dft_c2p")));
    EXPECT_FALSE(d.config_model().is_rpi_port(l_port(d, "pio_1_5", "mpfe_mux")));
    // The MPFE element the feedback outputs reach is there either way.
    EXPECT_NE(d.mpfe_element(), sim::no_gid);
}

TEST_F(TbIo96MpfeElements, EachBanksCoreToDbElementIsFedByAUfiOfThatBank)
{
    const tb_io96_device d({.mpfe_elements = true});
    // The sample takes both ends of both rows, so it includes pio_1_5, which is above the MPFE:
    // the UFI path is the same there as in the other banks.
    for (const char* bank : {"pio_0_0", "pio_0_5", "pio_1_0", "pio_1_5"}) {
        SCOPED_TRACE(bank);
        const sim::tb_mpfe_elements& e = d.mpfe_elements().at(bank);
        const sim::routing_element* core2db = d.find_re(e.core2db);
        ASSERT_NE(core2db, nullptr);
        EXPECT_EQ(core2db->element, DEV_ELEMENT_IO96CORE_INTF_FS_RE);
        // Only a part of the port name is required, so whatever stands around dft_core2db is left
        // open.
        EXPECT_NE(core2db->blc_port.find("dft_core2db"), std::string::npos);
        // core2db <- UFI output (3131, port 4207) of a block at the bank's place.
        const uint32_t out = l_first_fanin(d, e.core2db);
        ASSERT_NE(d.find_re(out), nullptr);
        EXPECT_EQ(d.find_re(out)->element, DEV_ELEMENT_UFI_OUT_RE);
        // From the UFI's output to its input the walk goes through the block that owns the output,
        // whose input is then looked up by port number, and not over a fan-in.
        const sim::block* ufi = d.find_block(d.find_re(out)->port.block);
        ASSERT_NE(ufi, nullptr);
        EXPECT_EQ(ufi->x, d.instance(bank).x);
        EXPECT_EQ(ufi->y, d.instance(bank).y);
        // The UFI's input (3130, port 14561) <- the bank's top-level port DFT_C2P.
        const uint32_t in = d.port_re(ufi->gid, sim::port_direction::input, 14561, 0);
        ASSERT_NE(d.find_re(in), nullptr);
        EXPECT_EQ(d.find_re(in)->element, DEV_ELEMENT_UFI_IN_RE);
        const sim::routing_element* top = d.find_re(l_first_fanin(d, in));
        ASSERT_NE(top, nullptr);
        EXPECT_TRUE(top->top_level);
        EXPECT_EQ(top->blc_port, "DFT_C2P");
        EXPECT_EQ(top->gid, e.dft_c2p);
    }
    // Only the banks not above the MPFE make dft_c2p an inversion port.
    EXPECT_TRUE(d.config_model().is_rpi_port(l_port(d, "pio_0_0", "dft_c2p")));
    // pio_1_3 and pio_1_4 are the two sides of the border in row 1: the last bank that keeps
    // dft_c2p as its inversion port and the first whose inversion port is mpfe_mux instead.
    EXPECT_TRUE(d.config_model().is_rpi_port(l_port(d, "pio_1_3", "dft_c2p")));
    EXPECT_FALSE(d.config_model().is_rpi_port(l_port(d, "pio_1_4", "dft_c2p")));
    EXPECT_FALSE(d.config_model().is_rpi_port(l_port(d, "pio_1_5", "dft_c2p")));
}

TEST_F(TbIo96MpfeElements, AboveTheMpfeTheMultiplexerLiesThreeFirstFanInsBehindA3295ElementAndFourHopsBeforeTheHub)
{
    const tb_io96_device d({.mpfe_elements = true});
    // The device registers its facts before the tracer is asked for anything.
    d.register_facts();
    const U2B2_RE_NETWORK_TRACER* tracer = get_re_network_tracer();
    for (const char* bank : {"pio_1_4", "pio_1_5"}) {
        SCOPED_TRACE(bank);
        const sim::tb_mpfe_elements& e = d.mpfe_elements().at(bank);
        const DBCM_PORT_HANDLE dft = l_port(d, bank, "dft_c2p");
        const DBCM_PORT_HANDLE mux = l_port(d, bank, "mpfe_mux");
        EXPECT_TRUE(d.config_model().is_rpi_port(mux));
        // The port's element; its first fan-in is of kind 3295, and the third first fan-in
        // behind that is driven by the multiplexer's top-level pin.
        const uint32_t g = tracer->get_port_re_gid(dft);
        // The tracer and the device's own record must name the same element, since the walk below
        // starts from it.
        ASSERT_EQ(g, e.dft_c2p);
        const uint32_t f1 = l_first_fanin(d, g);
        ASSERT_NE(d.find_re(f1), nullptr);
        EXPECT_EQ(d.find_re(f1)->element, DEV_ELEMENT_ENUM(3295));
        const uint32_t f2 = l_first_fanin(d, f1);
        const uint32_t f3 = l_first_fanin(d, f2);
        ASSERT_NE(d.find_re(f3), nullptr);
        // Together with the check on t this fixes the distance: the pin is the fourth element
        // behind the port, not the third.
        EXPECT_FALSE(d.find_re(f3)->top_level);
        const uint32_t t = l_first_fanin(d, f3);
        ASSERT_NE(d.find_re(t), nullptr);
        EXPECT_TRUE(d.find_re(t)->top_level);
        // Both directions of the tracer are checked, element to port and port to element, as an
        // entry in one does not prove the other.
        EXPECT_EQ(tracer->get_re_port_id(t), mux);
        EXPECT_EQ(tracer->get_port_re_gid(mux), t);
        // Forward: within 5 hops of the multiplexer the hub, of kind 3290.
        EXPECT_EQ(l_hops_to(d, t, DEV_ELEMENT_ENUM(3290)), 4);
        EXPECT_EQ(d.find_re(d.mpfe_hub())->element, DEV_ELEMENT_ENUM(3290));
    }
    // A bank not above the MPFE has no multiplexer and no tracer entry.
    EXPECT_EQ(tracer->get_port_re_gid(l_port(d, "pio_0_0", "dft_c2p")), U2B2_RE_NETWORK_TRACER::NONE);
    // The -1 means that the search used up everything reachable from this port without meeting an
    // element of the hub's kind.
    EXPECT_EQ(l_hops_to(d, d.mpfe_elements().at("pio_0_0").dft_c2p, DEV_ELEMENT_ENUM(3290)), -1);
}

TEST_F(TbIo96MpfeElements, TheCheckFindsBrokenElements)
{
    {
        // Each defect gets a fresh device, so that the message can only come from that one change.
        tb_io96_device d({.mpfe_elements = true});
        // A dft_c2p added under the node of a bank above the MPFE is enough to fail the check,
        // because mpfe_mux has to be the inversion port there.
        d.config_model().get_tree().add_port(d.instance("pio_1_5").node, ZSYM::use(1, "dft_c2p"), true);
        EXPECT_EQ(l_why(d), "pio_1_5: its MPFE multiplexer does not lead to the MPFE hub and its port as made");
    }
    {
        tb_io96_device d({.mpfe_elements = true});
        // This is the opposite case: a multiplexer port in a bank of row 0.
        d.config_model().get_tree().add_port(d.instance("pio_0_2").node, ZSYM::use(1, "mpfe_mux"), true);
        EXPECT_EQ(l_why(d),
                  "pio_0_2: a bank not above the MPFE has an MPFE multiplexer or no inversion port dft_c2p");
    }
    {
        tb_io96_device d({.mpfe_elements = true});
        d.add_wire(DEV_ELEMENT_IO96_RE, "stray");
        // The right edge to the core-to-DB element stays in place; the additional fan-out of the
        // UFI's output alone must be found.
        d.connect(d.mpfe_elements().at("pio_0_1").ufi_out, d.find_re("stray")->gid);
        EXPECT_EQ(l_why(d), "pio_0_1: its UFI is not in the bank or not wired to its core-to-DB element");
    }
}

} // namespace
