// The register primitives of the timing maps (register and unregister entries, clock/data pairs,
// block paths below a block) and the sub-block lookup's split forms.
#include "test_support.h"
#include <u2b2_ioss_tb_io96_config_creator_module_register_map.h>
#include <u2b2_ioss_tb_io96_port_map.h>

#include <cdb/cdb_atom_node.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <msg/msg_internal_error.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_port_map.h>

#include <gtest/gtest.h>

#include "tb_translator_bench.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace U2B2_IOSS_UTILS;
using BCM_SYMBOL = ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>;

// Fixes the tag, so the tests compare only the error text. The bodies passed in are expected to
// stop with an internal error.
std::string l_internal_error_text(const std::function<void()>& f) { return internal_error_text(f, "U2B2_IOSS"); }

struct REGISTER_BENCH : TB_TRANSLATOR_BENCH {
    // A single bank is enough, because the tests address either pio_0_0 or a configuration they
    // name themselves.
    REGISTER_BENCH() : TB_TRANSLATOR_BENCH(sim::tb_io96_params{.rows = 1, .banks_per_row = 1})
    {
        // The dispatcher's maps read the routing graph, as the host has it loaded after fitting.
        DMGR_UTILITY::get_current_device()->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
    }
    // Belongs to the bench, so a test that needs an empty database for every row makes a new bench
    // per row.
    U2B2_PORT_MAP_DB ports;
    // The database's lines, sorted.
    std::vector<std::string> lines() const
    {
        // Comparing the written text checks key, register flag and target port in one go, and an
        // unwanted entry shows up as an extra line. It also covers clock/data pairs, which
        // entries() does not list.
        std::ostringstream os;
        ports.write(os, &device.config_model());
        std::vector<std::string> out;
        std::istringstream in(os.str());
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    // The path is relative to the bank: "x0/tbio96_core_inst" becomes the pieces x0 and
    // tbio96_core_inst, without a leading pio_0_0.
    U2B2_CONFIG* sub(const std::string& path) const
    {
        std::vector<std::string> pieces;
        std::istringstream in(path);
        for (std::string piece; std::getline(in, piece, '/');)
            pieces.push_back(piece);
        // The cast lets this const method call config() on the bench.
        return const_cast<REGISTER_BENCH*>(this)->config()->get_descendant(pieces);
    }
};

using TbIo96RegisterMap = TB_TRANSLATOR_TEST;

// The full form of the path, as the database prints it. It starts with the bank's name, which the
// relative paths given to sub() leave out.
const std::string k_cpa = "pio_0_0/x0/tbio96_core_inst/tbio48tile_bot/x5/u1_0/x0";

TEST_F(TbIo96RegisterMap, TwoUnmappedClocksOfOneAtomShareOneUnregisterKey)
{
    REGISTER_BENCH b;
    const CDB_ATOM_NODE* a = b.atom(CDB_ATOM_CPA_ENUM, "");
    U2B2_CONFIG* cpa = b.sub("x0/tbio96_core_inst/tbio48tile_bot/x5/u1_0/x0");
    ASSERT_NE(cpa, nullptr);
    // No register name is passed, only the clock port. The key is thus made from the atom and an
    // empty name, and the second call lands on the key of the first.
    l_unmap_register(&b.ports, &b.device.config_model(), a->get_id(), cpa, BCM_SYMBOL(ZSYM::use(1, "clk_a")));
    l_unmap_register(&b.ports, &b.device.config_model(), a->get_id(), cpa, BCM_SYMBOL(ZSYM::use(1, "clk_b")));
    // Fatal, because the key is then taken from the first entry. Two clocks must give one entry
    // here, with two stored values under it.
    ASSERT_EQ(b.ports.entries().size(), 1u);
    const U2B2_LOGICAL_PORT key = b.ports.entries().begin()->first;
    EXPECT_EQ(key, U2B2_LOGICAL_PORT_FACTORY::create_unregister_port(a->get_id(), "", 0));
    EXPECT_EQ(b.ports.get(key, U2B2_PORT_MAP_TYPE_TIMING).num_stores(), 2u);
    const std::string id = std::to_string(a->get_id());
    // The one entry is written as one line per stored value, so the two clocks remain separately
    // visible.
    EXPECT_EQ(b.lines(), (std::vector<std::string>{"atom#" + id + " REGISTER::[0] unregister type=0 -> " + k_cpa + ":clk_a",
                                                   "atom#" + id + " REGISTER::[0] unregister type=0 -> " + k_cpa + ":clk_b"}));
}

TEST_F(TbIo96RegisterMap, RegisterEntriesOnAPortOfTheConfigurationsBlock)
{
    REGISTER_BENCH b;
    const CDB_ATOM_NODE* a = b.atom(CDB_ATOM_ESRAM_ENUM, "");
    const std::string id = std::to_string(a->get_id());
    // The port comes before the register name: "fr_in_clk", "ddio_in_fr" gives register ddio_in_fr
    // on port fr_in_clk. Both are strings, so swapping them would still compile.
    l_map_register(&b.ports, &b.device.config_model(), a->get_id(), b.config(), "fr_in_clk", "ddio_in_fr");
    // Takes neither a register name nor a port; the expected line shows that it enters esram_reg
    // on port clk of the given configuration.
    l_register_map_esram(a->get_id(), b.config(), &b.ports, &b.device.config_model());
    EXPECT_EQ(b.lines(), (std::vector<std::string>{"atom#" + id + " REGISTER::ddio_in_fr[0] register type=0 -> pio_0_0:fr_in_clk",
                                                   "atom#" + id + " REGISTER::esram_reg[0] register type=0 -> pio_0_0:clk"}));
}

TEST_F(TbIo96RegisterMap, DoRegisterMapWritesTheKeyItsFlagsAsk)
{
    struct CASE {
        const char* name;
        // Decides between a register and an unregister key independently of the name: cpa_reg
        // appears with both values and gives two different keys.
        bool do_register;
        const char* key;   // after "atom#<id> "
    };
    const CASE cases[] = {
        {"", false, "REGISTER::[0] unregister"},
        {"cpa_reg", true, "REGISTER::cpa_reg[0] register"},
        {"cpa_reg", false, "REGISTER::cpa_reg[0] unregister"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.key);
        // A new bench per row keeps the database down to the single entry that row writes.
        REGISTER_BENCH b;
        const CDB_ATOM_NODE* a = b.atom(CDB_ATOM_CPA_ENUM, "");
        U2B2_CONFIG* cpa = b.sub("x0/tbio96_core_inst/tbio48tile_bot/x5/u1_0/x0");
        const auto node = b.netlist.get_node(a->get_id());
        do_register_map(c.name, "clk", node, cpa->get_bcm_block_id(), &b.ports, &b.device.config_model(), c.do_register);
        EXPECT_EQ(b.lines(), (std::vector<std::string>{"atom#" + std::to_string(a->get_id()) + " " + c.key +
                                                       " type=0 -> " + k_cpa + ":clk"}));
    }
}

TEST_F(TbIo96RegisterMap, DoRegisterMapResolvesABlockPathBelowTheBlock)
{
    REGISTER_BENCH b;
    const CDB_ATOM_NODE* a = b.atom(CDB_ATOM_CPA_ENUM, "");
    U2B2_CONFIG* cpa = b.sub("x0/tbio96_core_inst/tbio48tile_bot/x5/u1_0/x0");
    const auto node = b.netlist.get_node(a->get_id());
    // The last piece of the path is the port and the pieces before it are blocks below the given
    // one. Here clk_in is looked up two levels down, in xio_pa_feedback_div_c0.
    do_register_map("", "xio_phase_adjust/xio_pa_feedback_div_c0/clk_in", node, cpa->get_bcm_block_id(), &b.ports,
                    &b.device.config_model(), false);
    EXPECT_EQ(b.lines(), (std::vector<std::string>{"atom#" + std::to_string(a->get_id()) +
                                                   " REGISTER::[0] unregister type=0 -> " + k_cpa +
                                                   "/xio_phase_adjust/xio_pa_feedback_div_c0:clk_in"}));
    // A level the tree does not have.
    EXPECT_EQ(l_internal_error_text([&] {
                  // The first level exists and the second does not, so the lookup has to check at
                  // every step down and not only at the start.
                  do_register_map("", "xio_phase_adjust/no_such_block/clk_in", node, cpa->get_bcm_block_id(), &b.ports,
                                  &b.device.config_model(), false);
              }),
              "sub_bcm_id != DBCM_TREE::INVALID");
    // The failing call would have used the same empty-name key as the one before it. A count of
    // entries could not reveal a stray value, so the values under that key are counted.
    EXPECT_EQ(b.ports.entries().begin()->second.size(), 1u);
}

TEST_F(TbIo96RegisterMap, ClockDataPairsHoldNoRegister)
{
    REGISTER_BENCH b;
    const CDB_ATOM_NODE* a = b.atom(CDB_ATOM_CPA_ENUM, "");
    U2B2_CONFIG* data = b.sub("x0/tbio96_core_inst/tbio48tile_bot/x5/u1_0/x0");
    // The clock sits one block below the data, which shows that the two ends of a pair need not
    // share a block.
    U2B2_CONFIG* clock = b.sub("x0/tbio96_core_inst/tbio48tile_bot/x5/u1_0/x0/xio_phase_align_pnr");
    // Data is passed before the clock, but the written line shows the clock first. Keep this in
    // mind when reading a failure.
    l_map_clock_data_register(&b.ports, &b.device.config_model(), a, data, "din", clock, "clk");
    EXPECT_EQ(b.lines(), (std::vector<std::string>{"pair atom#" + std::to_string(a->get_id()) + " " + k_cpa +
                                                   "/xio_phase_align_pnr:clk " + k_cpa + ":din unregister"}));
    // Pairs are stored apart from the logical port entries, so an empty entries() does not mean an
    // empty database.
    EXPECT_TRUE(b.ports.entries().empty());
}

TEST_F(TbIo96RegisterMap, TheTimingPassPlacesTheRegisterOfAnEsramAtom)
{
    REGISTER_BENCH b;
    // The row's all-ports map reads the die's routes.
    DMGR_UTILITY::get_current_device()->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
    // The atom goes into the configuration esram_0 and not the default one, so both passes below
    // have to be given that same configuration.
    const CDB_ATOM_NODE* a = b.atom(CDB_ATOM_ESRAM_ENUM, "", "esram_0");
    l_port_map(&b.ports, b.config("esram_0"), &b.chip, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
    EXPECT_TRUE(b.ports.empty());   // no register at the top level
    l_port_map(&b.ports, b.config("esram_0"), &b.chip, U2B2_PORT_MAP_TYPE_TIMING);
    const U2B2_PORT_MAP_CONTAINER values =
        b.ports.get(U2B2_LOGICAL_PORT_FACTORY::create_register_port(a->get_id(), "esram_reg", 0), U2B2_PORT_MAP_TYPE_TIMING);
    // Fatal, because value 0 is read next. It also excludes a second register value for the same
    // atom.
    ASSERT_TRUE(values.is_single_elem());
    // The register is expected on the clk port of the ESRAM's own block, with no path below it.
    EXPECT_EQ(values.storage_to_value(0), b.device.config_model().get_port_handle(b.config("esram_0")->get_bcm_block_id(),
                                                                                  ZSYM::use(1, "clk")));
}

TEST(TbIo96SubBlockLookup, SplitForms)
{
    using PIECES = std::vector<std::string>;
    // Slashes and double underscores both separate pieces, while a single underscore belongs to
    // the name: x5__u4_2__x0 gives x5, u4_2 and x0.
    EXPECT_EQ(l_split_blc_path("x0/tbio96_core_inst/tbio48tile_top/x5__u4_2__x0"),
              (PIECES{"x0", "tbio96_core_inst", "tbio48tile_top", "x5", "u4_2", "x0"}));
    // Three underscores: a slash, then one underscore on the next piece; runs of "/" are one.
    EXPECT_EQ(l_split_blc_path("a/b__c___d//e"), (PIECES{"a", "b", "c", "_d", "e"}));
    // The GPIO form keeps the register group's trailing underscore.
    EXPECT_EQ(l_split_gpio_blc_path("x1__u1_0__x0__ioereg_top_0___gpio_wrapper_1__gpio_reg/ipath/ddio_in_fr"),
              (PIECES{"x1", "u1_0", "x0", "ioereg_top_0_", "gpio_wrapper_1", "gpio_reg", "ipath", "ddio_in_fr"}));
}

TEST(TbIo96SubBlockLookup, IndexDigitsTakeTheFirstMatch)
{
    // Both 3 and 4 would fit the pattern and the earlier one wins. The result is the captured
    // digit as text, not a number.
    EXPECT_EQ(l_index_digit("x1__u1_0__x0__ioserdesdpa_3__ioserdesdpa_4", "ioserdesdpa_(\\d)"), "3");
    EXPECT_EQ(l_index_digit("x__gpio_wrapper_1", "gpio_wrapper_(\\d)"), "1");
    // No digit: a name without it would address another port, so the lookup stops.
    EXPECT_EQ(l_internal_error_text([] { l_index_digit("x1__u1_0__x0", "ioserdesdpa_(\\d)"); }),
              "ioserdesdpa_(\\d) in x1__u1_0__x0");
}

TEST_F(TbIo96RegisterMap, AMissingSubConfigurationIsNamed)
{
    REGISTER_BENCH b;
    // The third argument does not take part in the search. It is the name reported when the path
    // cannot be found, as the next check shows.
    EXPECT_NE(l_get_sub_config(b.config(), {"x0", "tbio96_core_inst", "iossm_inst"}, "iossm_config"), nullptr);
    EXPECT_EQ(l_internal_error_text([&] { l_get_sub_config(b.config(), {"x0", "no_such"}, "iossm_config"); }),
              "iossm_config");
}

} // namespace
