// The TB IO96 creator's programmable-inversion map with the verbose texts on: the MPFE check, the
// forward search, the non-atom traversal and the sorted dump, and that the texts change nothing.
#include <u2b2_ioss_tb_io96_config_creator_module.h>
#include <u2b2_ioss_tb_io96_rpi_map.h>
#include <u2b2_ioss_zsym_auto.h>

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <dbcm/dbcm_chip.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <u2b2/u2b2_blc_walker.h>
#include <u2b2/u2b2_port_map.h>

#include <sim/re_network_tracer.h>
#include <sim/routed_network.h>

#include <gtest/gtest.h>

#include "tb_translator_bench.h"

#include <algorithm>
#include <string>
#include <vector>

// Defined outside the unnamed namespace on purpose: it needs external linkage so that host code in
// other translation units can link to it.
const char* host_header_error_tag() { return "TEST_PADWEAVE"; }

namespace {

using namespace U2B2_IOSS_UTILS;
namespace COMMON = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__common;

constexpr DEV_ELEMENT_ENUM k_core_interface = DEV_ELEMENT_ENUM(2997);

class TbIo96RpiMapVerboseTest : public TB_TRANSLATOR_TEST {
protected:
    // The debug switch turned on by BENCH and the port-to-element entries set in the tracer are
    // global simulator state, so they are cleared here or they would reach the next test. The
    // test's BENCH is a local of its body and is already destroyed by this point.
    void TearDown() override
    {
        sim::debug_disable_all();
        sim::re_tracer_reset();
        TB_TRANSLATOR_TEST::TearDown();
    }
};

// Keeps journal order and drops other tags and levels. The tests compare the whole vector, so an
// extra, missing or moved text fails them.
std::vector<std::string> l_debug_texts()
{
    std::vector<std::string> texts;
    for (const sim::debug_line& line : sim::journal().debug)
        if (line.tag == "U2B2_IOSS" && line.level == 2)
            texts.push_back(line.text);
    return texts;
}

struct BENCH : TB_TRANSLATOR_BENCH {
    U2B2_TB_IO96_CONFIG_CREATOR_MODULE creator{U2B2_TB_IO96_CONFIG_CREATOR_MODULE::BCM_SYMBOL(ZSYM::use(1, "tbio96fs_wr"))};
    U2B2_PORT_MAP_DB port_map;
    int ufi_impl = -1;

    BENCH() : TB_TRANSLATOR_BENCH(sim::tb_io96_params{.rows = 1, .banks_per_row = 2})
    {
        // The two port types, 14561 in and 4207 out, must stay the same as those element() asks
        // for when it adds the routing elements of a block.
        ufi_impl = device.add_implementation(
            {1, {{sim::port_direction::input, 14561, 1}, {sim::port_direction::output, 4207, 1}}});
        for (U2B2_CONFIG* c : db.get_configs())
            c->set_blc_walker(new U2B2_BLC_WALKER());
        // Debug text is shown once the message system is up and the tag is on.
        sim::initialize_messages();
        sim::debug_enable("U2B2_IOSS", 2);
    }
    // A "dft_core2db" element fed by a UFI at (x, y) with the top-level port top behind it.
    uint32_t element(const std::string& text, uint16_t x, uint16_t y, const std::string& top)
    {
        const uint32_t block = device.add_block({.element = DEV_ELEMENT_IO96, .x = x, .y = y, .implementation = ufi_impl});
        const uint32_t in = device.add_port_re(block, sim::port_direction::input, 14561, 0, DEV_ELEMENT_ENUM(3130));
        const uint32_t out = device.add_port_re(block, sim::port_direction::output, 4207, 0, DEV_ELEMENT_ENUM(3131));
        const uint32_t e = sim::add_text_pin(device, text, false, k_core_interface);
        // No wire joins in and out: only the block does. A search from the returned element
        // therefore has to cross the UFI to reach the top-level pin.
        device.connect(out, e);
        device.connect(sim::add_text_pin(device, top, true), in);
        return e;
    }
    // Makes the device current again, so that its place information holds the blocks added since,
    // with its route part loaded.
    void refresh()
    {
        sim::set_current_device(nullptr);
        sim::set_current_device(&device);
        // Goes through the current device, so it has to follow the call that makes this one
        // current.
        DMGR_UTILITY::get_current_device()->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
    }
    void run(const std::string& bank = "pio_0_0")
    {
        refresh();
        // Reset after refresh() and just before the map, so the texts and events read afterwards
        // come from rpi_map alone.
        sim::journal().reset();
        creator.rpi_map(&port_map, config(bank), &chip, nullptr);
    }
};

TEST_F(TbIo96RpiMapVerboseTest, TheNonAtomPassPrintsItsGidsAndTheSortedDumpAndSetsTheSame)
{
    BENCH b;
    // The z element is created first, so that the traversal order (z, a) is the reverse of the
    // sorted order (a, z) and the two can be told apart below.
    const uint32_t e1 = b.element("z_dft_core2db", 10, 10, "C2P_Z");
    const uint32_t e2 = b.element("a_dft_core2db", 10, 10, "C2P_A");
    const int node = b.device.instance("pio_0_0").node;
    // The tree's ports are the lower-case names of the top-level pins, and are added a first,
    // unlike the elements.
    b.device.config_model().get_tree().add_port(node, ZSYM::use(1, "c2p_a"), true);
    b.device.config_model().get_tree().add_port(node, ZSYM::use(1, "c2p_z"), true);
    b.atom(CDB_ATOM_TILE_CTRL_ENUM, "");
    b.run();

    std::vector<std::string> expected{
        "MPFE_CHECK: Instance pio_0_0 :  Above Used MPFE : 0",
        "DBGDBG: l_get_non_atom_port_re_gids returns:",
        "DBGDBG:    " + std::to_string(e1),
        "DBGDBG:    " + std::to_string(e2),
        "DBGDBG: trying to find top level port for RE with GID " + std::to_string(e1),
        "DBGDBG: trying to find top level port for RE with GID " + std::to_string(e2),
        "DBGDBG: hardcoded",
    };
    // These indices all have two digits, so byte-wise and numeric order agree, unlike in the next
    // group.
    for (int i = 11; i <= 18; ++i)
        expected.push_back("DBGDBG: s235_0_34__vio_mlab_core_periphery__c2p[" + std::to_string(i) + "]");
    // Byte-wise order: "[10]" .. "[13]" before "[6]" .. "[9]".
    for (int i : {10, 11, 12, 13, 6, 7, 8, 9})
        expected.push_back("DBGDBG: s235_0_38__vio_mlab_core_periphery__c2p[" + std::to_string(i) + "]");
    expected.insert(expected.end(), {"DBGDBG: traversed", "DBGDBG: c2p_a", "DBGDBG: c2p_z"});
    EXPECT_EQ(l_debug_texts(), expected);
    // Traversal order, not the dump's, decides the writes.
    EXPECT_EQ(sim::journal().events_of("rpi"),
              (std::vector<std::string>{"set_rpi_for_bcm_port pio_0_0:c2p_z invert=1 flag=0",
                                        "set_rpi_for_bcm_port pio_0_0:c2p_a invert=1 flag=0"}));
}

TEST_F(TbIo96RpiMapVerboseTest, AnEsramConfigurationPrintsNoNonAtomText)
{
    BENCH b;
    b.atom(CDB_ATOM_ESRAM_ENUM, "", "esram_0");
    b.run("esram_0");
    // Comparing with a vector of one text also shows that the "hardcoded" and "traversed" headings
    // are absent.
    EXPECT_EQ(l_debug_texts(), std::vector<std::string>{"MPFE_CHECK: Instance esram_0 :  Above Used MPFE : 0"});
}

TEST_F(TbIo96RpiMapVerboseTest, TheForwardSearchTextNamesAStartWithoutAnElementWithoutFailing)
{
    BENCH b;
    b.refresh();
    const int node = b.device.instance("pio_0_0").node;
    // No routing element is set for this port, so the text shows 4294967295, which is 2^32 - 1, an
    // unsigned 32-bit value with all bits set.
    const DBCM_PORT_HANDLE port = b.device.config_model().get_port_handle(node, ZSYM::use(1, "p"));
    EXPECT_FALSE(l_forwardtrace_to_mpfe_atom(port, 5));
    EXPECT_EQ(l_debug_texts(),
              std::vector<std::string>{"MPFE CHECK: 4294967295 (no routing element) feeds the MPFE: 0"});

    // Drops the first search's text, since the second comparison again expects exactly one.
    sim::journal().reset();
    // The search succeeds through the wire that g feeds, while the text names g, the start. Both
    // wires are added after refresh() and are found without another one.
    const uint32_t g = b.device.add_wire(DEV_ELEMENT_IO96_RE);
    b.device.connect(g, b.device.add_wire(DEV_ELEMENT_ENUM(3290)));
    sim::re_tracer_set_port_re(port, g);
    EXPECT_TRUE(l_forwardtrace_to_mpfe_atom(port, 5));
    EXPECT_EQ(l_debug_texts(), std::vector<std::string>{"MPFE CHECK: " + std::to_string(g) +
                                                        " (IO96_RE) feeds the MPFE: 1"});
}

TEST_F(TbIo96RpiMapVerboseTest, TheMpfeCheckPrintsTheInstanceAndTheResult)
{
    BENCH b;
    // Set on pio_0_1 alone. The result goes to 1, where the runs above, which leave the property
    // unset, print 0.
    b.config("pio_0_1")->properties().set_symbol(COMMON::MPFE_RELATION, COMMON::ABOVE_USED_TILEAB);
    EXPECT_TRUE(b.creator.is_above_used_mpfe(b.config("pio_0_1"), &b.chip, nullptr));
    EXPECT_EQ(l_debug_texts(), std::vector<std::string>{"MPFE_CHECK: Instance pio_0_1 :  Above Used MPFE : 1"});
}

} // namespace
