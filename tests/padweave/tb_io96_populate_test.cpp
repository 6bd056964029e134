// Population of a TB IO96 configuration: the block walker, the clock-multiplexer paths and bus
// indexes behind top-level port names, and the selects each kind of atom sets.
#include "test_support.h"
#include <u2b2_ioss_tb_io96_config_creator_module.h>
#include <u2b2_ioss_tb_io96_populate.h>

#include <cdb/cdb_atom_netlist_edit.h>
#include <cdb/cdb_atom_node.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <msg/msg_internal_error.h>
#include <u2b2/u2b2_config.h>

#include <sim/devices/tb_io96.h>

#include <gtest/gtest.h>

#include "tb_translator_bench.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace U2B2_IOSS_UTILS;
namespace BLC = sim::tb_io96_blc;

// Fixes the module tag for the tests below. It returns the text of the internal error the function
// raises, or "(none)" when it raises none.
std::string l_internal_error_text(const std::function<void()>& f) { return internal_error_text(f, "U2B2_IOSS"); }

// The path decides which multiplexer receives a select. Names with io48top lead below fifo_ptr_p0
// and names with io48bot below fifo_ptr_p1, whereas the two fbrpll names carry no tile, go to
// different tiles and share the last path element.
TEST(TbIo96ClockMuxPaths, FixedNamesAndCompoundNames)
{
    // The common start of the expected paths. A port name of which no part is recognised yields
    // exactly this prefix, with its trailing slash.
    const std::string intf = "x0/tbio96core_intf_fs_inst/";
    struct CASE {
        const char* port;
        std::string path;
    };
    // A compound name is split at its double underscores. In
    // io48bot_lane2__core_to_io12lane__core_clk_3 the first part gives fifo_ptr_p1 and lane2, the
    // middle part gives nothing, and the last gives core_clk_3.
    const CASE cases[] = {
        {"io48top_s42_19_0__core_to_iopll__coreclkin", intf + "fifo_ptr_p0/xclkmux_tile/xclkmux_pll_coreclkin"},
        {"io48top_s42_19_0__core_to_iopll__fbclk_in", intf + "fifo_ptr_p0/xclkmux_tile/xclkmux_pll_fbclk_in"},
        {"io48top_s42_19_0__core_to_iopll__core_avl_clk", intf + "fifo_ptr_p0/xclkmux_tile/xclkmux_core_avl_clk"},
        {"io48bot_s42_19_0__core_to_iopll__coreclkin", intf + "fifo_ptr_p1/xclkmux_tile/xclkmux_pll_coreclkin"},
        {"io48bot_s42_19_0__core_to_iopll__fbclk_in", intf + "fifo_ptr_p1/xclkmux_tile/xclkmux_pll_fbclk_in"},
        {"io48bot_s42_19_0__core_to_iopll__core_avl_clk", intf + "fifo_ptr_p1/xclkmux_tile/xclkmux_core_avl_clk"},
        {"fbrpll_fbclk_in", intf + "fifo_ptr_p0/xclkmux_tile/xclkmux_fbrpll_clk"},
        {"fbrpll_core_avl_clk", intf + "fifo_ptr_p1/xclkmux_tile/xclkmux_fbrpll_clk"},
        {"f2c_slave0_clk", intf + "xclkmux_slave0_clk"},
        // Compound names: a tile part, the lane part left out, the clock part.
        {"io48bot_lane2__core_to_io12lane__core_clk_3", intf + "fifo_ptr_p1/xclkmux_tile/xclkmux_lane2_core_clk_3"},
        {"io48top_lane0__core_to_io12lane__core_clk_1", intf + "fifo_ptr_p0/xclkmux_tile/xclkmux_lane0_core_clk_1"},
        // A tile part without a lane piece: no lane text.
        {"io48top_x__core_clk_2", intf + "fifo_ptr_p0/xclkmux_tile/xclkmux_core_clk_2"},
        // A clock part without a tile part lands outside the multiplexers.
        {"core_clk_3", intf + "core_clk_3"},
        // Parts of neither kind add nothing.
        {"something_else", intf},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.port);
        EXPECT_EQ(l_clk_mux_path_from_port_name(c.port), c.path);
    }
}

// The index is the number in the first pair of brackets, so a[3]b[4] gives 3. Missing brackets,
// empty brackets and a number too large for an int end in the same internal error as 32, the first
// value out of range.
TEST(TbIo96ClockMuxPaths, TheBusIndexOfATopLevelPortName)
{
    struct CASE {
        const char* port;
        int index;   // -1: the internal error
    };
    const CASE cases[] = {
        {"core_clk_in[5]", 5}, {"clk[0]", 0}, {"clk[31]", 31}, {"a[3]b[4]", 3},
        {"clk[32]", -1}, {"clk", -1}, {"clk[]", -1}, {"clk[99999999999]", -1},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.port);
        // The -1 is a marker of this table and not a return value: for a bad name the function
        // raises an error and returns nothing.
        if (c.index >= 0) {
            EXPECT_EQ(l_index_from_top_level_port_name(c.port), c.index);
        } else {
            EXPECT_EQ(l_internal_error_text([&] { l_index_from_top_level_port_name(c.port); }),
                      std::string("Top level port map:") + c.port + " index [] is not in the range range 0 to 31");
        }
    }
    // Both ends of the range are checked by text, and one value in between by symbol, which shows
    // that equal names give equal symbols.
    EXPECT_EQ(std::string(get_clksel_bcm_value_from_index(0).cname()), "SEL_CLK0");
    EXPECT_EQ(std::string(get_clksel_bcm_value_from_index(31).cname()), "SEL_CLK31");
    EXPECT_EQ(get_clksel_bcm_value_from_index(5), ZSYM::use(1, "SEL_CLK5"));
    // The nearest values outside the range on either side.
    for (int bad : {-1, 32})
        EXPECT_EQ(l_internal_error_text([&] { get_clksel_bcm_value_from_index(bad); }),
                  "Not able to retrive bcm symbol for a_clk_sel. Index:" + std::to_string(bad) + " not in the range 0 to 31");
}

// A bank with clock sites in both tiles, their inputs behind multiplexer elements and top-level
// ports.
sim::tb_io96_params l_params(bool revb)
{
    // Two banks are needed: pio_0_0 holds the sites and ports below, and pio_0_1 stays empty for
    // the test of a configuration without atoms.
    sim::tb_io96_params p{.traits = revb ? std::set<int>{sim::tb_trait_revision_b} : std::set<int>{},
                          .rows = 1,
                          .banks_per_row = 2};
    // The flag after the bank name is true for the two sites named _top. Sites are told apart by
    // name, and the clock inputs and routed nets below refer to them by it.
    p.pll_sites = {{"ff_site", "pio_0_0", false, 1, DEV_ELEMENT_IO_IBUF},
                   {"pll_bot", "pio_0_0", false, 600},
                   {"pll_top", "pio_0_0", true, 600},
                   {"cpa_top", "pio_0_0", true, 1, DEV_ELEMENT_IO_OBUF},
                   {"cpa_bot", "pio_0_0", false, 1, DEV_ELEMENT_IO_OBUF},
                   {"ssm", "pio_0_0", false, 1, DEV_ELEMENT_IO_OBUF},
                   {"odd", "pio_0_0", false, 1, DEV_ELEMENT_IO_OBUF}};
    // The bracketed indexes all differ, so a select that followed the wrong input shows up as a
    // wrong number. The 32 lies just outside the range on purpose.
    for (const char* port : {"core_clk_in[5]", "refclk[2]", "avl[4]", "dprio[6]", "top_ref[7]", "big[32]", "cpa_clk[3]",
                             "cpa_clk0[0]", "ssm_clk[1]", "plain[9]"})
        p.top_level_ports.push_back({"pio_0_0", port, true});
    // A row joins a site's input port to the multiplexer element in front of it and the top-level
    // port behind that. For ff_site the element name leads to xclkmux_lane2_core_clk_3 under
    // fifo_ptr_p1, and core_clk_in[5] makes its select SEL_CLK5.
    p.clock_inputs = {
        {"ff_site", 7, "io48bot_lane2__core_to_io12lane__core_clk_3", "core_clk_in[5]"},
        {"pll_bot", 14261, "io48bot_s42_19_0__core_to_iopll__coreclkin", "refclk[2]"},
        {"pll_bot", 14267, "io48bot_s42_19_0__core_to_iopll__core_avl_clk", "avl[4]"},
        {"pll_bot", 469, "fbrpll_core_avl_clk", "dprio[6]"},
        {"pll_top", 14261, "io48top_s42_19_0__core_to_iopll__coreclkin", "top_ref[7]"},
        {"cpa_top", 727, "", ""},         // reached by its routed net only
        {"cpa_bot", 727, "", ""},
        {"cpa_bot", 14543, "", ""},
        {"ssm", 14317, "f2c_slave0_clk", "ssm_clk[1]"},
        {"odd", 7, "core_clk_3", "plain[9]"},            // a clock part without a tile
        {"odd", 14267, "f2c_slave0_clk", "big[32]"},     // an index out of range
        {"odd", 469, "", "plain[9]"},                    // no multiplexer element in front
        {"odd", 14261, "f2c_slave0_clk", ""},            // no top-level port behind
    };
    // The index is taken from the net's name: input 727 of cpa_top is reached by index 3 and input
    // 14543 of cpa_bot by index 0. Input 727 of cpa_bot is left without a net on purpose.
    p.routed_nets = {{"pio_0_0", "pio_0_0|cpa_clk[3]", {"cpa_top|clk727"}},
                     {"pio_0_0", "pio_0_0|cpa_clk0[0]", {"cpa_bot|clk14543"}}};
    return p;
}

// A bench with its own device, built from l_params for the chosen revision. The base class is
// constructed first, so the device and its networks exist when the body uses them.
struct POPULATE_BENCH : TB_TRANSLATOR_BENCH {
    explicit POPULATE_BENCH(bool revb = false) : TB_TRANSLATOR_BENCH(l_params(revb))
    {
        // The CPA selects depend on this network. at() throws when the bank has none, so a mistake
        // in the parameters stops the test here.
        config()->set_routed_network(device.routed_networks.at("pio_0_0"));
        DMGR_UTILITY::get_current_device()->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
    }
    // Creates an atom and places it at a site at once. The site name ties the atom to its rows in
    // clock_inputs, while the block location is a separate argument, so a test can combine the two
    // freely.
    CDB_ATOM_NODE* at(CDB_ATOM_TYPE type, const std::string& site, const std::string& blc)
    {
        CDB_ATOM_NODE* a = atom(type, "");
        device.place_atom(a->get_id(), site, blc);
        return a;
    }
    // The property of the sub-configuration at the path; "" when it is not set.
    std::string property(const std::string& path, const char* name)
    {
        std::vector<std::string> pieces;
        // Has no end condition of its own: the loop leaves after storing the piece behind the last
        // slash. k_slave gives three pieces, and a path without a slash gives one.
        for (size_t from = 0;;) {
            // This local variable hides the member function of the same name inside the loop.
            const size_t at = path.find('/', from);
            pieces.push_back(path.substr(from, at == std::string::npos ? std::string::npos : at - from));
            if (at == std::string::npos)
                break;
            from = at + 1;
        }
        // A path that leads nowhere records a failure and then returns "". A caller that expects
        // "" therefore still fails on a mistyped path. EXPECT does not leave the function, so the
        // null test has to follow.
        const U2B2_CONFIG* c = config()->get_descendant(pieces);
        EXPECT_NE(c, nullptr) << path;
        if (c == nullptr || !c->properties().has_symbol(ZSYM::use(1, name)))
            return "";
        return c->properties().get_symbol(ZSYM::use(1, name)).cname();
    }
};

// The CPA selects are properties of these two configurations themselves, while the clock selects
// sit on multiplexers further down, under xclkmux_tile.
const std::string k_p0 = "x0/tbio96core_intf_fs_inst/fifo_ptr_p0";
const std::string k_p1 = "x0/tbio96core_intf_fs_inst/fifo_ptr_p1";
const std::string k_slave = "x0/tbio96core_intf_fs_inst/xclkmux_slave0_clk";

using TbIo96PopulateTest = TB_TRANSLATOR_TEST;

TEST_F(TbIo96PopulateTest, TheSelectOfA32To1MultiplexerIsTheIndexOfTheTopLevelPortBehindIt)
{
    POPULATE_BENCH b;
    const CDB_ATOM_NODE* ff = b.at(CDB_ATOM_IO_INPUT_FF_ENUM, "ff_site", "");
    // Input 7 of ff_site leads to core_clk_in[5], so the multiplexer named by its element gets
    // SEL_CLK5.
    set_attribute_on_32_to_1_clkmux(ff, b.config(), DB_INPUT_PORT_TYPE(7));
    EXPECT_EQ(b.property(k_p1 + "/xclkmux_tile/xclkmux_lane2_core_clk_3", "a_clksel"), "SEL_CLK5");

    // All inputs of this site are irregular, and each stops the function at a different step:
    // finding the configuration, reading the index, finding the multiplexer, finding the port, or
    // finding the input's routing element.
    const CDB_ATOM_NODE* odd = b.at(CDB_ATOM_FF_ENUM, "odd", "");
    struct CASE {
        unsigned port;
        std::string error;   // "": nothing set, no error
    };
    const CASE cases[] = {
        {7, "No clock multiplexer configuration x0/tbio96core_intf_fs_inst/core_clk_3"},
        {14267, "Top level port map:big[32] index [] is not in the range range 0 to 31"},
        {469, "Could not get the gid for DEV_ELEMENT_IO96CORE_INTF_FS_RE"},
        {14261, ""},   // no top-level port on the fan-in side
        {20, ""},      // no routing element for the input
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.port);
        // The first three rows raise an error. The last two return quietly, because an input
        // without a port or a routing element simply has nothing to select.
        EXPECT_EQ(l_internal_error_text([&] { set_attribute_on_32_to_1_clkmux(odd, b.config(), DB_INPUT_PORT_TYPE(c.port)); }),
                  c.error.empty() ? "(none)" : c.error);
    }
    // Inputs 14267 and 14261 both point at this multiplexer. It must stay unset, which shows that
    // the index is checked before anything is written.
    EXPECT_EQ(b.property(k_slave, "a_clksel"), "");
}

// Two sources are combined: the net's index picks OTHER or SELF, and the atom's block location
// picks the top or the bottom select. The site's name does not matter for the tile, as cpa_top
// placed at the bottom location sets the BOT select.
TEST_F(TbIo96PopulateTest, TheCpaSelectFollowsTheRoutedNetworkAndTheTile)
{
    struct CASE {
        const char* site;
        unsigned port;
        bool top;   // placed below the top IO48 tile
        const char* top_value;
        const char* bot_value;
    };
    const CASE cases[] = {
        // index 3 from the routed network: OTHER, on the tile's select only
        {"cpa_top", 727, true, "TOP_CPA_CORE_CLK_IN_SEL_CORECLK_OTHER", ""},
        {"cpa_top", 727, false, "", "BOT_CPA_CORE_CLK_IN_SEL_CORECLK_OTHER"},
        // no routed net (and no graph search): SELF
        {"cpa_bot", 727, false, "", "BOT_CPA_CORE_CLK_IN_SEL_CORECLK_SELF"},
        // index 0: SELF
        {"cpa_bot", 14543, true, "TOP_CPA_CORE_CLK_IN_SEL_CORECLK_SELF", ""},
        // no routing element: nothing
        {"cpa_bot", 20, true, "", ""},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::string(c.site) + " " + std::to_string(c.port) + (c.top ? " top" : " bot"));
        // A new bench for each row, because a select set by one row would stay in the
        // configuration and spoil the expected "" of the next.
        POPULATE_BENCH fresh;
        const CDB_ATOM_NODE* cpa = fresh.at(CDB_ATOM_CPA_ENUM, c.site, c.top ? BLC::cpa(true) : BLC::cpa(false));
        set_attribute_on_cpa_in_clkmux(cpa, fresh.config(), DB_INPUT_PORT_TYPE(c.port));
        // Both tiles are read in each row, so a select written to the wrong tile fails as well as
        // a missing one.
        EXPECT_EQ(fresh.property(k_p0, "a_rb_top_cpa_core_clk_in_sel"), c.top_value);
        EXPECT_EQ(fresh.property(k_p0, "a_rb_bot_cpa_core_clk_in_sel"), c.bot_value);
    }
}

TEST_F(TbIo96PopulateTest, EachKindOfAtomSetsItsSelectsAndTheWalkerIsAttached)
{
    for (bool revb : {false, true}) {
        SCOPED_TRACE(revb ? "revision B" : "revision A");
        POPULATE_BENCH b(revb);
        U2B2_TB_IO96_CONFIG_CREATOR_MODULE creator(U2B2_TB_IO96_CONFIG_CREATOR_MODULE::BCM_SYMBOL("tbio96fs_wr"));
        // An empty configuration keeps no walker.
        creator.populate_config(b.config("pio_0_1"), nullptr, nullptr);
        EXPECT_EQ(b.config("pio_0_1")->get_blc_walker(), nullptr);

        b.at(CDB_ATOM_IO_INPUT_FF_ENUM, "ff_site", "");
        CDB_ATOM_NODE* pll = b.at(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll_bot", "");
        // The same tie-off is put on both PLLs, so their different results below come from the
        // rule for the tile and not from the input.
        b.design.tie_off(pll, DB_INPUT_PORT_TYPE(14261), 0, CDB_TIE_OFF_GND);   // constant, undriven
        CDB_ATOM_NODE* top_pll = b.at(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll_top", "");
        b.design.tie_off(top_pll, DB_INPUT_PORT_TYPE(14261), 0, CDB_TIE_OFF_GND);
        b.at(CDB_ATOM_CPA_ENUM, "cpa_top", BLC::cpa(true));
        b.at(CDB_ATOM_IOSSM_ENUM, "ssm", BLC::iossm());
        creator.populate_config(b.config(), nullptr, nullptr);

        ASSERT_NE(b.config()->get_blc_walker(), nullptr);
        // Kept for comparison after the second population.
        const U2B2_BLC_WALKER* walker = b.config()->get_blc_walker();
        EXPECT_EQ(b.property(k_p1 + "/xclkmux_tile/xclkmux_lane2_core_clk_3", "a_clksel"), "SEL_CLK5");
        // The bottom PLL: 14261 is a constant without driver, so only 14267 and 469.
        EXPECT_EQ(b.property(k_p1 + "/xclkmux_tile/xclkmux_pll_coreclkin", "a_clksel"), "");
        // Follows avl[4], the port behind input 14267. The next line follows dprio[6] behind input
        // 469, so the constant on 14261 does not hold back the PLL's other inputs.
        EXPECT_EQ(b.property(k_p1 + "/xclkmux_tile/xclkmux_core_avl_clk", "a_clksel"), "SEL_CLK4");
        EXPECT_EQ(b.property(k_p1 + "/xclkmux_tile/xclkmux_fbrpll_clk", "a_clksel"), "SEL_CLK6");
        // The top PLL always gets its 14261 select.
        EXPECT_EQ(b.property(k_p0 + "/xclkmux_tile/xclkmux_pll_coreclkin", "a_clksel"), "SEL_CLK7");
        EXPECT_EQ(b.property(k_p0, "a_rb_top_cpa_core_clk_in_sel"), "TOP_CPA_CORE_CLK_IN_SEL_CORECLK_OTHER");
        EXPECT_EQ(b.property(k_p0, "a_rb_bot_cpa_core_clk_in_sel"), "");
        // The IOSSM only on revision B.
        EXPECT_EQ(b.property(k_slave, "a_clksel"), revb ? "SEL_CLK1" : "");

        // Once the bottom PLL's 14261 is driven it gets its select too; the walker stays.
        CDB_ATOM_NODE* core = b.design.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "core");
        // Input 14261 now has a real driver in place of the constant, and refclk[2] behind it
        // gives SEL_CLK2.
        b.design.connect(core, DB_OUTPUT_PORT_TYPE(9), 0, pll, DB_INPUT_PORT_TYPE(14261), 0);
        creator.populate_config(b.config(), nullptr, nullptr);
        EXPECT_EQ(b.property(k_p1 + "/xclkmux_tile/xclkmux_pll_coreclkin", "a_clksel"), "SEL_CLK2");
        // Compares addresses: populating the same configuration again must keep the walker it has
        // and not attach a new one, since pointers to it may be held, as here.
        EXPECT_EQ(b.config()->get_blc_walker(), walker);
    }
}

// Covers an input terminal that does not exist at all, where the test above has one tied to a
// constant. Both count as undriven, and neither may raise an error.
TEST_F(TbIo96PopulateTest, APllWithoutItsCoreReferenceClockInputIsTakenAsUndriven)
{
    POPULATE_BENCH b;
    U2B2_TB_IO96_CONFIG_CREATOR_MODULE creator(U2B2_TB_IO96_CONFIG_CREATOR_MODULE::BCM_SYMBOL("tbio96fs_wr"));
    CDB_ATOM_NODE* pll = b.at(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll_bot", "");
    // Must come before the population, which looks at the PLL's inputs.
    cdb_remove_input_term(pll, DB_INPUT_PORT_TYPE(14261), 0);
    creator.populate_config(b.config(), nullptr, nullptr);
    EXPECT_EQ(b.property(k_p1 + "/xclkmux_tile/xclkmux_pll_coreclkin", "a_clksel"), "");
    // The PLL is still processed: losing one input suppresses that input's select and leaves the
    // one for 14267 in place.
    EXPECT_EQ(b.property(k_p1 + "/xclkmux_tile/xclkmux_core_avl_clk", "a_clksel"), "SEL_CLK4");
}

} // namespace
