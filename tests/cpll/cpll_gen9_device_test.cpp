// The generation-9 device generator and the device stages of both generation-9 PLL modules: which
// PLL sites are usable, which may drive external clocks, which I/O clusters hold a dedicated
// reference-clock pin, and the cascade, feedback and fabric-PLL marks of IO96 blocks.
#include "gen9_test_support.h"

#include "sim/journal.h"
#include "sim/settings.h"
#include "test_support.h"

#include <dev/dev_die_info.h>
#include <fpp/fpp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using STRINGS = std::vector<std::string>;

// ---- The generator ----

TEST(Gen9Device, EveryParameterSetInUsePassesItsIntegrityCheck)
{
    // Each case sets only the parameters it varies; the members left out of the braces keep the
    // defaults of sim::gen9_params.
    struct CASE {
        const char* what;
        sim::gen9_params params;
    };
    const CASE cases[] = {
        {"defaults", {}},
        {"one pad per cluster", {.pads_per_cluster = 1}},
        {"one cluster per bank", {.clusters_per_bank = 1}},
        {"far buffer within reach", {.far_hops = 65}},
        {"direct far buffer", {.far_hops = 1}},
        {"no UIB", {.uib_blocks = 0}},
        {"three IO96 blocks, two UIB", {.io96_blocks = 3, .uib_blocks = 2}},
        {"disabled sites", {.disabled_plls = {"IOPLL_X10_Y10_T0", "UIBPLL_X10_Y50"}}},
        {"family 28 without IO96B tiles", {.family = 28, .io96b_tiles = false}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        const sim::gen9_device device(c.params);
        std::string why;
        EXPECT_TRUE(sim::check_gen9_device(device, &why)) << why;
        // Each IO96 block has two bank PLLs and a fabric PLL, and each UIB block has one UIB PLL
        // and two fabric PLLs, so three IO96 and two UIB blocks give 9 + 6 = 15. Disabled sites
        // are not subtracted: they stay in the device and differ only in how they are marked
        // later.
        EXPECT_EQ(device.pll_gids().size(), 3 * c.params.io96_blocks + 3 * c.params.uib_blocks);
    }
}

TEST(Gen9Device, SitesHaveTheirInstanceNamesAndTheFabricPllIsReachedFromALoneAndAFarBuffer)
{
    const sim::gen9_device device;
    EXPECT_EQ(device.find_block(device.bank_pll_gid(0, 0))->instance_name, "XIOPLLA");
    EXPECT_EQ(device.find_block(device.bank_pll_gid(1, 1))->instance_name, "XIOPLLB");
    EXPECT_EQ(device.find_block(device.fabric_pll_gid(1))->instance_name, "XFBRPLL");
    EXPECT_EQ(device.find_block(device.uib_pll_gid(0, 0))->instance_name, "XUIBPLL");
    EXPECT_EQ(device.find_block(device.uib_pll_gid(0, 2))->instance_name, "XFBRPLL1");
    EXPECT_EQ(device.facts.tiles, std::set<int>{0});
    EXPECT_EQ(device.find_block("IOPLL_X30_Y10_T1")->gid, device.bank_pll_gid(1, 1));

    // REF_CLK1 of the fabric PLL: one wire from the lone buffer, 65 wires from the far one.
    const sim::routing_element* pin =
        device.find_re(device.port_re(device.fabric_pll_gid(0), sim::port_direction::input, DB_IPORT_REF_CLK1, 0));
    // This has to be an assertion that stops the test, because the lines below index fanin[0] and
    // fanin[1]. The order matters too: the lone buffer's path comes first and the far buffer's
    // second.
    ASSERT_EQ(pin->fanin.size(), 2u);
    EXPECT_EQ(device.find_re(pin->fanin[0])->fanin.front(),
              device.port_re(device.lone_ibuf_gid(0), sim::port_direction::output, DB_OPORT_BUF_OUT, 0));
    // The count starts at 1 for the step from the pin to its second fan-in.
    unsigned steps = 1;
    uint32_t at = pin->fanin[1];
    // Walks upstream against the signal, one wire at a time, until an element belongs to a block,
    // which is the buffer's output port. With 65 wires the loop runs 65 times, so steps ends at 1
    // + 65 = 66.
    while (device.find_re(at)->port.block == sim::no_gid) {
        at = device.find_re(at)->fanin.front();
        ++steps;
    }
    EXPECT_EQ(steps, 66u);
    EXPECT_EQ(device.find_re(at)->port.block, device.far_ibuf_gid(0));
}

TEST(Gen9Device, RefusesWhatItCannotBuild)
{
    // Each case pairs parameters that break one rule with a fragment of the message expected for
    // it, so the rest of the wording can change without touching this test.
    const std::pair<sim::gen9_params, const char*> cases[] = {
        {{.family = 15}, "not a generation-7-list family"},
        {{.clusters_per_bank = 0}, "at least one cluster"},
        {{.far_hops = 0}, "far_hops"},
        {{.disabled_plls = {"IOPLL_X99_Y10_T0"}}, "no PLL of the device"},
    };
    for (const auto& [params, why] : cases) {
        SCOPED_TRACE(why);
        try {
            const sim::gen9_device device(params);
            // Reached only if the constructor returns without throwing. An exception of another
            // type is not caught here and fails the test through the test framework.
            ADD_FAILURE() << "built";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
        }
    }
}

TEST(Gen9Device, IntegrityCheckFindsAReferenceClockPinFedByNoWireOrBuffer)
{
    sim::gen9_device device;
    std::string why;
    // The untouched device must pass first, otherwise the failure below could not be put down to
    // the added edge.
    ASSERT_TRUE(sim::check_gen9_device(device, &why));
    // A pad's output joined straight to a PLL's reference-clock pin.
    const uint32_t pad_out = device.port_re(device.find_block("P2X10Y10")->gid, sim::port_direction::output,
                                            DB_OPORT_PAD_OUT, 0);
    const uint32_t pin = device.port_re(device.bank_pll_gid(0, 0), sim::port_direction::input, DB_IPORT_REF_CLK0, 0);
    // The edge is entered at both ends, in the pad's fan-out and in the pin's fan-in, so the two
    // lists still agree and the kind of driver is what remains to object to.
    device.mutable_re(pad_out).fanout.push_back(pin);
    device.mutable_re(pin).fanin.push_back(pad_out);
    EXPECT_FALSE(sim::check_gen9_device(device, &why));
    EXPECT_NE(why.find("neither a wire nor an input-buffer output"), std::string::npos) << why;
    // A PLL with a name of no site.
    sim::gen9_device renamed;
    // This is done on a second, fresh device, because the first one already fails for its extra
    // edge and would hide whether the name is checked.
    renamed.mutable_block(renamed.fabric_pll_gid(0)).instance_name = "XSOMETHING";
    EXPECT_FALSE(sim::check_gen9_device(renamed, &why));
}

// ---- The base model the PLL modules look up ----

TEST(Gen9BaseModel, ANodePerRoutingElementTheDiesEdgesAndThePllPortNodes)
{
    // The netlist is filled before the device stage, but its cells are looked up only after
    // base_design() further down; the device checks in between do not depend on them.
    gen9_bench bench;
    CDB_ATOM_NODE* pll = bench.add_pll("pll");
    CDB_ATOM_NODE* ibuf = bench.add_clock_pin("clk", pll, DB_IPORT_REF_CLK0);
    bench.base->create_device();
    for (const sim::routing_element& re : bench.device.routing_elements()) {
        const FPP_RR_NODE* node = bench.fpp_device.get_rr_node_by_payload(re.gid);
        ASSERT_NE(node, nullptr) << re.name;
        EXPECT_EQ(node->name(), re.name);
        // A node may have more fan-outs than its routing element: a PLL's input pin, for one, also
        // feeds the port node of the location. The die's own edges come first and in their order,
        // so the loop compares just that leading part, and this assertion keeps its index in
        // range.
        ASSERT_GE(node->fanouts().size(), re.fanout.size()) << re.name;
        for (size_t i = 0; i < re.fanout.size(); ++i)
            EXPECT_EQ(node->fanouts()[i], bench.fpp_device.get_rr_node_by_payload(re.fanout[i])) << re.name;
    }
    // Every PLL site has a location with its port nodes; an input port node is fed by its pin.
    for (const uint32_t gid : bench.device.pll_gids()) {
        const FPP_LOCATION* location = bench.location(gid);
        ASSERT_NE(location, nullptr);
        std::set<std::string> ports;
        for (const FPP_RR_NODE* n : location->rr_nodes())
            ports.insert(n->port().text());
        EXPECT_EQ(ports.size(), 12u);
        const FPP_RR_NODE* ref0 = location->rr_node(FPP_SYMBOL::use("IPORT_REF_CLK0"));
        ASSERT_NE(ref0, nullptr);
        ASSERT_EQ(ref0->fanins().size(), 1u);
        // The port node hangs behind the pin's routing node, and that node's payload is the gid of
        // the routing element. This is the link that leads from a location's port back into the
        // die's routing graph.
        EXPECT_EQ(ref0->fanins()[0]->payload(),
                  bench.device.port_re(gid, sim::port_direction::input, DB_IPORT_REF_CLK0, 0));
    }
    // The buffers below their clusters, the lone buffer without a location.
    const FPP_LOCATION* buffer = bench.location(bench.device.ibuf_gid(0, 0, 0, 0));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->get_ancestors_with_type(FPP_SYMBOL::use("IO_CLUSTER")).front(),
              bench.location(bench.device.cluster_gid(0, 0, 0)));
    EXPECT_NE(buffer->rr_node(FPP_SYMBOL::use("OPORT_BUFFEROUT")), nullptr);
    // The generator leaves the lone buffer in the routing graph although it has no location, so
    // code that traces a clock back to a buffer must cope with a null location. A later test
    // relies on this.
    EXPECT_EQ(bench.location(bench.device.lone_ibuf_gid(0)), nullptr);

    bench.base_design();
    ASSERT_NE(bench.cell(pll), nullptr);
    EXPECT_EQ(bench.cell(pll)->type(), FPP_SYMBOL::use("IOPLL"));
    ASSERT_NE(bench.cell(ibuf), nullptr);
    EXPECT_EQ(bench.cell(ibuf)->parent_cell()->type(), FPP_SYMBOL::use("IO_CLUSTER"));
}

// ---- CPLL_COMMON_GEN9: resources per location ----

class CommonGen9Device : public ::testing::Test {
protected:
    // The journal and the settings are shared by the tests of this program, so each test starts by
    // clearing what an earlier one may have left there.
    void SetUp() override
    {
        sim::journal().reset();
        sim::settings_clear();
    }
    void TearDown() override
    {
        sim::settings_clear();
        // One test of this fixture turns on debug output for a tag; without this call it would
        // stay on for the tests that follow.
        sim::debug_disable_all();
    }
};

TEST_F(CommonGen9Device, UsableAndExternalClockSitesWithTheKeyOffAndOn)
{
    // The two marks are independent. USEABLE_IOPLL depends on the die's disabled list alone.
    // USEABLE_EXTCLKS is on bank sites whatever the key says, and on the other sites only with the
    // key on. The disabled FBRPLL_X30_Y10 therefore has no mark with the key off and
    // USEABLE_EXTCLKS with it on.
    struct SITE {
        const char* name;
        STRINGS key_off;
        STRINGS key_on;
    };
    // IOPLL_X10_Y10_T1 and FBRPLL_X30_Y10 are disabled on the die.
    const SITE sites[] = {
        {"IOPLL_X10_Y10_T0", {"USEABLE_IOPLL", "USEABLE_EXTCLKS"}, {"USEABLE_IOPLL", "USEABLE_EXTCLKS"}},
        {"IOPLL_X10_Y10_T1", {"USEABLE_EXTCLKS"}, {"USEABLE_EXTCLKS"}},
        {"FBRPLL_X10_Y10", {"USEABLE_IOPLL"}, {"USEABLE_IOPLL", "USEABLE_EXTCLKS"}},
        {"IOPLL_X30_Y10_T0", {"USEABLE_IOPLL", "USEABLE_EXTCLKS"}, {"USEABLE_IOPLL", "USEABLE_EXTCLKS"}},
        {"FBRPLL_X30_Y10", {}, {"USEABLE_EXTCLKS"}},
        {"UIBPLL_X10_Y50", {"USEABLE_IOPLL"}, {"USEABLE_IOPLL", "USEABLE_EXTCLKS"}},
        {"UIBFBRPLL0_X10_Y50", {"USEABLE_IOPLL"}, {"USEABLE_IOPLL", "USEABLE_EXTCLKS"}},
        {"UIBFBRPLL1_X10_Y50", {"USEABLE_IOPLL"}, {"USEABLE_IOPLL", "USEABLE_EXTCLKS"}},
    };
    for (const bool key : {false, true}) {
        SCOPED_TRACE(key ? "key on" : "key off");
        sim::settings_set("tb_ph2_enable_extclks_on_all_ioplls", key ? "on" : "off");
        // The bench is rebuilt for each value of the key, after the key is set, so that marks from
        // the first pass cannot show up in the second.
        gen9_bench bench({.disabled_plls = {"IOPLL_X10_Y10_T1", "FBRPLL_X30_Y10"}});
        // The base stage has to run first, since it makes the locations that the common module
        // then marks.
        bench.base->create_device();
        ASSERT_TRUE(bench.common->create_device());
        for (const SITE& s : sites) {
            SCOPED_TRACE(s.name);
            const FPP_LOCATION* location = bench.location(bench.device.find_block(s.name)->gid);
            ASSERT_NE(location, nullptr);
            EXPECT_EQ(gen9_resource_texts(location), key ? s.key_on : s.key_off);
        }
    }
}

TEST_F(CommonGen9Device, ADisabledDieStillMarksBankSitesAndTheirClusters)
{
    sim::gen9_params params;
    params.uib_blocks = 0;
    params.io96_blocks = 1;
    // These are all the PLLs of the one block, and there is no UIB block, so the device has no
    // usable PLL left.
    params.disabled_plls = {"IOPLL_X10_Y10_T0", "IOPLL_X10_Y10_T1", "FBRPLL_X10_Y10"};
    gen9_bench bench(params);
    bench.base->create_device();
    bench.common->create_device();
    for (const uint32_t pll : bench.device.pll_gids())
        EXPECT_FALSE(bench.location(pll)->has_resource(FPP_SYMBOL::use("USEABLE_IOPLL")));
    EXPECT_TRUE(bench.location(bench.device.bank_pll_gid(0, 0))->has_resource(FPP_SYMBOL::use("USEABLE_EXTCLKS")));
    // The search for reference-clock pins does not depend on the PLL being usable: the clusters of
    // both banks are marked although every PLL they could feed is disabled.
    EXPECT_TRUE(bench.location(bench.device.cluster_gid(0, 0, 0))->has_resource(FPP_SYMBOL::use("IOPLL_REFCLK_PIN")));
    EXPECT_TRUE(bench.location(bench.device.cluster_gid(0, 1, 0))->has_resource(FPP_SYMBOL::use("IOPLL_REFCLK_PIN")));
}

TEST_F(CommonGen9Device, ClustersReachedOverDedicatedRoutingGetOnePinResource)
{
    struct CLUSTER {
        const char* what;
        // Counts the steps from the fabric PLL's pin back to the far buffer's output, so a value
        // of 1 means no wire between them. The cases at 65 and 66 stand on either side of the
        // search limit: 65 steps are still followed, 66 are not.
        unsigned far_hops;
        bool uib;   // the UIB block's cluster
        unsigned block, bank, cluster;
        // At most 1, even where several ports or PLLs reach the same cluster. A cluster reached
        // only from UIB PLLs has 0, because those PLLs do not take part in the search.
        int pins;   // IOPLL_REFCLK_PIN resources on it
    };
    const CLUSTER cases[] = {
        {"reached from both ports of bank PLL A and the fabric PLL", 66, false, 0, 0, 0, 1},
        {"reached from no PLL", 66, false, 0, 0, 1, 0},
        {"reached from bank PLL B", 66, false, 0, 1, 0, 1},
        {"the far buffer, 66 steps away", 66, false, 0, 1, 1, 0},
        {"the far buffer, 65 steps away", 65, false, 0, 1, 1, 1},
        {"the second block's far buffer", 65, false, 1, 1, 1, 1},
        {"reached only from UIB PLLs", 66, true, 0, 0, 0, 0},
        {"the UIB bank's last pad, from XFBRPLL1", 66, true, 0, 0, 1, 0},
    };
    for (const CLUSTER& c : cases) {
        SCOPED_TRACE(c.what);
        gen9_bench bench({.far_hops = c.far_hops});
        bench.base->create_device();
        bench.common->create_device();
        // A UIB block has a single bank here, so its lookup takes no bank and the bank column of
        // the table is unused for those cases.
        const uint32_t gid = c.uib ? bench.device.uib_cluster_gid(c.block, c.cluster)
                                   : bench.device.cluster_gid(c.block, c.bank, c.cluster);
        // The resources are counted instead of asking has_resource(), which could not tell one
        // mark from a duplicate for each port that reaches the cluster.
        int pins = 0;
        for (const FPP_RESOURCE* r : bench.location(gid)->resources())
            if (r->symbol() == FPP_SYMBOL::use("IOPLL_REFCLK_PIN")) {
                ++pins;
                EXPECT_EQ(r->kind(), FPP_RESOURCE::CONSTANT);
                EXPECT_EQ(r->capacity(), 10);
                EXPECT_TRUE(r->value().is_null());
            }
        EXPECT_EQ(pins, c.pins);
    }
}

TEST_F(CommonGen9Device, ABufferWithoutLocationIsNamedInADebugLineAndSkipped)
{
    sim::initialize_messages();
    // Debug output must be on before the device stage runs, as the lines under test are written
    // during it.
    sim::debug_enable("CPLL", 2);
    gen9_bench bench({.io96_blocks = 2, .uib_blocks = 0});
    bench.base->create_device();
    bench.common->create_device();
    STRINGS lines;
    for (const sim::debug_line& d : sim::journal().debug)
        if (d.tag == "CPLL")
            lines.push_back(d.text);
    // Comparing the whole list also fixes the number and order of the lines: one for each block's
    // lone buffer, block 0 before block 1, and none for buffers that have a location.
    EXPECT_EQ(lines, (STRINGS{"GID of missing refclk ibuf location: " + std::to_string(bench.device.lone_ibuf_gid(0)),
                              "GID of missing refclk ibuf location: " + std::to_string(bench.device.lone_ibuf_gid(1))}));
}

TEST_F(CommonGen9Device, DeviceStagesRunInTheirBins)
{
    gen9_bench bench;
    bench.base->create_device();
    // Cleared after the base stage, so that only the bins of the two stages under test are
    // compared.
    sim::journal().reset();
    bench.common->create_device();
    bench.common->alter_device();
    std::vector<std::string> opened;
    for (const sim::bin_event& b : sim::journal().bins)
        if (b.open) {
            opened.push_back(b.name);
            EXPECT_EQ(b.tag, "CPLL");
            EXPECT_EQ(b.level, 0x7fffffff);
        }
    EXPECT_EQ(opened, (STRINGS{"CPLL_COMMON_GEN9::create_device", "CPLL_COMMON_GEN9::alter_device"}));
    // The loop above looks at opening events only; this shows that each opened bin was closed
    // again.
    EXPECT_TRUE(sim::open_bins().empty());
}

TEST_F(CommonGen9Device, ASiteWithoutLocationIsSkipped)
{
    gen9_bench bench({.io96_blocks = 1, .uib_blocks = 0});
    // The base stage is left out because it would make every location. The routing part of the die
    // information is therefore loaded by hand before the common module's stage uses it.
    bench.common->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
    // Only the fabric PLL's location, made by hand: the bank sites have none.
    FPP_LOCATION* fabric = bench.fpp_device.create_location(FPP_SYMBOL::use("IOPLL"), "FABRIC",
                                                            bench.device.fabric_pll_gid(0));
    EXPECT_TRUE(bench.common->create_device());
    // The settings were cleared in SetUp, so this also shows that the key for external clocks
    // counts as off when it is not set: the fabric PLL gets no USEABLE_EXTCLKS.
    EXPECT_EQ(gen9_resource_texts(fabric), STRINGS{"USEABLE_IOPLL"});
}

// ---- CPLL_IO96_GEN9: cascade, feedback and fabric-PLL marks ----

TEST(Io96Gen9Device, CascadeOnEveryIo96SiteFeedbackOnBankSitesFbrpllOnTheFabricPllsTenNodes)
{
    gen9_bench bench;
    bench.base->create_device();
    ASSERT_TRUE(bench.io96->create_device());
    // Two reference clocks, seven output clocks and the cascade output make ten. Output clock 0 is
    // written without an index, so the indexed names start at [1]. The location has twelve port
    // nodes in all; the two not listed must stay unmarked.
    const std::set<std::string> fabric_ports = {
        "IPORT_REF_CLK0",    "IPORT_REF_CLK1",    "OPORT_OUT_CLK",     "OPORT_OUT_CLK[1]",
        "OPORT_OUT_CLK[2]",  "OPORT_OUT_CLK[3]",  "OPORT_OUT_CLK[4]",  "OPORT_OUT_CLK[5]",
        "OPORT_OUT_CLK[6]",  "OPORT_OUT_CLK_CASCADE"};
    struct SITE {
        const char* name;
        STRINGS resources;
        bool fabric;
    };
    const SITE sites[] = {
        {"IOPLL_X10_Y10_T0", {"CAN_CASCADE", "ZDB_EXT_FEEDBACK"}, false},
        {"IOPLL_X10_Y10_T1", {"CAN_CASCADE", "ZDB_EXT_FEEDBACK"}, false},
        {"FBRPLL_X10_Y10", {"CAN_CASCADE"}, true},
        {"IOPLL_X30_Y10_T0", {"CAN_CASCADE", "ZDB_EXT_FEEDBACK"}, false},
        {"FBRPLL_X30_Y10", {"CAN_CASCADE"}, true},
        {"UIBPLL_X10_Y50", {}, false},
        {"UIBFBRPLL0_X10_Y50", {}, false},
    };
    const FPP_SYMBOL fbrpll = FPP_SYMBOL::use("FBRPLL");
    for (const SITE& s : sites) {
        SCOPED_TRACE(s.name);
        const FPP_LOCATION* location = bench.location(bench.device.find_block(s.name)->gid);
        EXPECT_EQ(gen9_resource_texts(location), s.resources);
        std::set<std::string> marked;
        for (const FPP_RR_NODE* n : location->rr_nodes())
            if (n->has_attribute(fbrpll))
                marked.insert(n->port().text());
        // For every site but the fabric PLLs the expected set is empty, so a mark on a bank or UIB
        // port fails as well as a missing one on a fabric port.
        EXPECT_EQ(marked, s.fabric ? fabric_ports : std::set<std::string>{});
    }
    // No wire node carries it.
    for (const FPP_RR_NODE* n : bench.fpp_device.rr_nodes()) {
        // Nodes without a location belong to the routing graph and not to a site's ports. The mark
        // must stop at the port nodes and not spread to the pins and wires joined to them.
        if (n->location() == nullptr) {
            EXPECT_FALSE(n->has_attribute(fbrpll)) << n->name();
        }
    }
}

TEST(Io96Gen9Device, MissingLocationsAndNodesAreInternalErrors)
{
    {
        gen9_bench bench({.io96_blocks = 1, .uib_blocks = 0});
        // No base stage has run, so the first PLL looked up has no location. This module treats
        // that as an internal error, whereas the common module skips such a site.
        EXPECT_EQ(internal_error_of([&] { bench.io96->create_device(); }), "pll_location");
    }
    {
        // Locations without routing nodes: the bank sites are marked, the fabric PLL's nodes are missing.
        gen9_bench bench({.io96_blocks = 1, .uib_blocks = 0});
        for (const uint32_t gid : bench.device.pll_gids())
            bench.fpp_device.create_location(FPP_SYMBOL::use("IOPLL"), bench.device.find_block(gid)->name, gid);
        EXPECT_EQ(internal_error_of([&] { bench.io96->create_device(); }), "rr_node");
        // The resources were added before the stage reached the fabric PLL's missing nodes, and
        // the error does not take them back: after a failed stage the device model is left partly
        // marked.
        EXPECT_EQ(gen9_resource_texts(bench.location(bench.device.bank_pll_gid(0, 1))),
                  (STRINGS{"CAN_CASCADE", "ZDB_EXT_FEEDBACK"}));
    }
}

} // namespace
