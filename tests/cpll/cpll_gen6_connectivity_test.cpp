// Generation-6 post-placement with the output connectivity change on ("cpll_enable_alter_pll_
// connectivity", read once per process: every case of this program has it on): output clocks
// and LVDS outputs moved within merge groups, the zero-delay-buffer input cluster, and the
// merging of PLLs placed together.
#include "gen6_rotation_support.h"

#include <cdb/cdb_atom_netlist_edit.h>
#include <cdb/cdb_atom_term.h>
#include <hdb/hdb_instance_name.h>

#include <algorithm>

namespace {

constexpr DB_INPUT_PORT_TYPE k_refclk = DB_INPUT_PORT_TYPE(3164);
constexpr DB_INPUT_PORT_TYPE k_zdb_feedback = DB_INPUT_PORT_TYPE(14282);
constexpr DB_OUTPUT_PORT_TYPE k_outclk = DB_OUTPUT_PORT_TYPE(4550);
constexpr DB_OUTPUT_PORT_TYPE k_lvds = DB_OUTPUT_PORT_TYPE(14862);
constexpr DB_OUTPUT_PORT_TYPE k_loaden = DB_OUTPUT_PORT_TYPE(4388);
constexpr int k_feedback_mode = 1655;
constexpr int k_zdb_input_cluster = 1661;

// A settings_scope with this list opens each test before its bench is built, so the connectivity
// key is already on when a stage first reads it. The value from that first read then holds for the
// rest of the process.
const std::vector<std::pair<std::string, std::string>> k_on = {{"cpll_enable_alter_pll_connectivity", "on"},
                                                               {"pcc_use_a2c_for_rotation", "off"}};

// Returns the output terminal that drives input 0 of the given port kind. Tests compare it by
// pointer with a terminal of the expected PLL, which checks the PLL and the output index at once.
// The sink must have the port, as the terminal is used without a null check.
const CDB_ATOM_OTERM* l_driver(const CDB_ATOM_NODE* sink, DB_INPUT_PORT_TYPE port)
{
    return sink->get_input_term_by_type(port, 0)->get_source(CDB_TRAVERSE_NETLIST);
}

// The whole line must match, not a part of it. Lines of the merge tests are found here after debug
// output for "CPLL" has been enabled.
bool l_has_debug(const std::string& text)
{
    const auto& debug = sim::journal().debug;
    return std::any_of(debug.begin(), debug.end(), [&](const sim::debug_line& d) { return d.text == text; });
}

// PLLs of one merge group placed at one location, each driving its own clock buffer from output
// clock `index` (drives_clkbuf false: a combinational cell instead).
struct GROUP_CASE {
    const char* name;
    // Counters marked as in use on the first PLL. The other PLLs of the group have just counter
    // `index` in use, so what is free is decided by this set.
    std::set<unsigned> primary_in_use;
    std::vector<bool> drives_clkbuf;   // per PLL, the first is the primary
    unsigned index;
    std::vector<int> expected_counter;   // per PLL: where its output `index` ends up
};

TEST(CpllGen6Connectivity, OutputClocksSharedByClockBuffersMoveToFreeCounters)
{
    // Counters run from 0 to 8. The smallest free one above 3 is preferred: with 0, 1 and 3 in
    // use, 2 is passed over and 4 is taken. When nothing above 3 is free, a lower one serves: of 1
    // and 2 it is 2. A move needs at least two clock buffers on the shared output, and the primary
    // keeps its own counter even when it drives a LUT.
    const GROUP_CASE cases[] = {
        {"two PLLs, free 2 and 4 up", {0, 1, 3}, {true, true}, 1, {1, 4}},
        {"free 1, 2 and 6 only", {0, 3, 4, 5, 7, 8}, {true, true}, 0, {0, 6}},
        {"free 1 and 2 only", {0, 3, 4, 5, 6, 7, 8}, {true, true}, 3, {3, 2}},
        {"only one drives a clock buffer", {0, 1}, {true, false}, 1, {1, 1}},
        {"the primary drives none", {0, 1}, {false, true, true}, 1, {1, 4, 5}},
        // Every other PLL gets a counter of its own: one shared counter would be shared again.
        {"three PLLs", {0, 1}, {true, true, true}, 1, {1, 4, 5}},
        {"no free counter", {0, 1, 2, 3, 4, 5, 6, 7, 8}, {true, true}, 1, {1, 1}},
        // Nothing in use on the primary: its counters say nothing, and nothing moves.
        {"the primary has no counter in use", {}, {true, true}, 1, {1, 1}},
        {"the primary has no counter in use, three PLLs", {}, {true, true, true}, 5, {5, 5, 5}},
    };
    for (const GROUP_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const settings_scope settings(k_on);
        rotation_bench r;
        r.device_stages();
        std::vector<CDB_ATOM_NODE*> plls;
        std::vector<CDB_ATOM_NODE*> sinks;
        for (size_t k = 0; k < c.drives_clkbuf.size(); ++k) {
            // The first PLL is added and placed first and becomes the primary, the one whose
            // counters are searched for a free number.
            CDB_ATOM_NODE* pll = r.add_pll("pll" + std::to_string(k), k == 0 ? c.primary_in_use : std::set<unsigned>{c.index});
            CDB_ATOM_NODE* sink = c.drives_clkbuf[k] ? r.add_atom(CDB_ATOM_CLKBUF_ENUM, "buf" + std::to_string(k))
                                                     : r.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "lut" + std::to_string(k));
            r.bench.netlist.connect(pll, k_outclk, c.index, sink,
                                    c.drives_clkbuf[k] ? DB_IPORT_CLKIN : DB_IPORT_DATAA, 0);
            // The same location and the same last argument for all PLLs of the loop put them into
            // one merge group. The PLL "apart" differs in both.
            r.place(pll, r.pll_location(0, 0), 7);
            plls.push_back(pll);
            sinks.push_back(sink);
        }
        // A PLL of another group drives a clock buffer from the same output: it is left alone.
        CDB_ATOM_NODE* apart = r.add_pll("apart", {c.index});
        CDB_ATOM_NODE* apart_sink = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "apart_buf");
        r.bench.netlist.connect(apart, k_outclk, c.index, apart_sink, DB_IPORT_CLKIN, 0);
        r.place(apart, r.pll_location(1, 0), 3);

        // Taken before the change, to prove at the end that the counter the outputs leave keeps
        // its settings on the primary: they are copied, not moved.
        const std::vector<std::string> settings_of_index = counter_values(plls[0], c.index);
        std::vector<std::string> names;
        for (CDB_ATOM_NODE* pll : plls)
            names.push_back(pll->get_output_term_by_type(k_outclk, c.index)->get_instance_name()->get_hierarchy_path());

        // A change is expected as soon as one PLL ends on another counter than `index`. For index
        // 1, {1, 4} gives true and {1, 1} gives false. The method has to return the same answer.
        const bool moved = c.expected_counter != std::vector<int>(c.expected_counter.size(), static_cast<int>(c.index));
        EXPECT_EQ(r.bench.pll->alter_pll_connectivity(), moved);
        for (size_t k = 0; k < plls.size(); ++k) {
            SCOPED_TRACE(k);
            // Looked up after the change, so it is the terminal the sink should now hang on. For a
            // PLL that does not move it is the old one.
            const CDB_ATOM_OTERM* expected = plls[k]->get_output_term_by_type(k_outclk, c.expected_counter[k]);
            const DB_INPUT_PORT_TYPE port = c.drives_clkbuf[k] ? DB_IPORT_CLKIN : DB_IPORT_DATAA;
            EXPECT_EQ(l_driver(sinks[k], port), expected);
            // The terminal the output left keeps the name it had.
            const CDB_ATOM_OTERM* old = plls[k]->get_output_term_by_type(k_outclk, c.index);
            ASSERT_NE(old, nullptr);
            EXPECT_EQ(old->get_instance_name()->get_hierarchy_path(), names[k]);
            // Every PLL of the group has the moved counter's settings on each counter now used.
            for (size_t m = 0; m < plls.size(); ++m)
                if (c.expected_counter[m] != static_cast<int>(c.index)) {
                    // The inner loop looks at all PLLs and not just at the one that moved, because
                    // the group is meant to share one set of counters. With three PLLs and outputs
                    // on 1, 4 and 5, each of the three must carry its own counter 1 settings on
                    // counters 4 and 5 too.
                    std::vector<std::string> expected_values = counter_values(plls[k], c.index);
                    EXPECT_EQ(counter_values(plls[k], c.expected_counter[m]), expected_values);
                }
        }
        EXPECT_EQ(counter_values(plls[0], c.index), settings_of_index);
        EXPECT_EQ(l_driver(apart_sink, DB_IPORT_CLKIN), apart->get_output_term_by_type(k_outclk, c.index));
    }
}

TEST(CpllGen6Connectivity, HandWorkedCopyOfCounterOneToFour)
{
    const settings_scope settings(k_on);
    rotation_bench r;
    r.device_stages();
    // Counter 2 is free as well, but the search prefers numbers above 3, so b's output goes to 4.
    CDB_ATOM_NODE* a = r.add_pll("a", {0, 1, 3});
    CDB_ATOM_NODE* b = r.add_pll("b", {1});
    CDB_ATOM_NODE* buf_a = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "buf_a");
    CDB_ATOM_NODE* buf_b = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "buf_b");
    r.bench.netlist.connect(a, k_outclk, 1, buf_a, DB_IPORT_CLKIN, 0);
    r.bench.netlist.connect(b, k_outclk, 1, buf_b, DB_IPORT_CLKIN, 0);
    r.place(a, r.pll_location(0, 1), 2);
    r.place(b, r.pll_location(0, 1), 2);
    ASSERT_TRUE(r.bench.pll->alter_pll_connectivity());
    for (const CDB_ATOM_NODE* pll : {a, b}) {
        // The values are written out here, while the table test compares two results of
        // counter_values with each other. An error in that helper could hide there but not here.
        // Both PLLs are checked, including a, whose output does not move.
        EXPECT_EQ(param(pll, "iopll_c_cnt_4_hi_div"), "21");
        EXPECT_EQ(param(pll, "iopll_c_cnt_4_lo_div"), "31");
        EXPECT_EQ(param(pll, "duty_cycle_4"), "41");
        EXPECT_EQ(param(pll, "iopll_c_cnt_4_prst"), "11");
        EXPECT_EQ(param(pll, "iopll_c4_out_en"), param(pll, "iopll_c1_out_en"));
    }
    // b has counter 1 in use, so the copied flag must read true. Comparing the two flags with each
    // other, as above, would also hold if both were false.
    EXPECT_EQ(param(b, "iopll_c4_out_en"), "true");
    EXPECT_EQ(l_driver(buf_a, DB_IPORT_CLKIN), a->get_output_term_by_type(k_outclk, 1));
    EXPECT_EQ(l_driver(buf_b, DB_IPORT_CLKIN), b->get_output_term_by_type(k_outclk, 4));
}

TEST(CpllGen6Connectivity, AMissingCounterParameterIsAnInternalError)
{
    const settings_scope settings(k_on);
    rotation_bench r;
    r.device_stages();
    // The primary has all its parameters, so a free counter is found and the failure comes from
    // copying the settings on the bare PLL. A primary without flags fails earlier, with another
    // text; a later test covers that.
    CDB_ATOM_NODE* a = r.add_pll("a", {1});
    CDB_ATOM_NODE* b = r.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "bare");   // no counter parameters
    CDB_ATOM_NODE* buf_a = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "buf_a");
    CDB_ATOM_NODE* buf_b = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "buf_b");
    r.bench.netlist.connect(a, k_outclk, 1, buf_a, DB_IPORT_CLKIN, 0);
    r.bench.netlist.connect(b, k_outclk, 1, buf_b, DB_IPORT_CLKIN, 0);
    r.place(a, r.pll_location(0, 0), 1);
    r.place(b, r.pll_location(0, 0), 1);
    expect_internal_error([&] { r.bench.pll->alter_pll_connectivity(); }, "old_time_valid");

    CDB_ATOM_NODE* c = r.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "primary_without_flags");
    // Called directly, without a bench stage. The parameter name is built from prefix, number and
    // suffix: "iopll_c_cnt_" with 1 and "_hi_div" is read, the same name with 4 is written. With
    // neither of them present, the missing source is reported first.
    expect_internal_error([&] { CPLL_GEN6::on_copy_atom_cga_int_data(c, "iopll_c_cnt_", "_hi_div", 1, 4); },
                          "old_int_valid");
    // Now the source exists and the target does not. The copy does not create a parameter: the
    // target must already be there, so the error moves on to the new name.
    ASSERT_TRUE(r.bench.netlist.set_parameter(c, "iopll_c_cnt_1_hi_div", "5"));
    expect_internal_error([&] { CPLL_GEN6::on_copy_atom_cga_int_data(c, "iopll_c_cnt_", "_hi_div", 1, 4); },
                          "new_int_valid");
}

TEST(CpllGen6Connectivity, TheSecondLvdsCounterIsFreedOfItsOutputClock)
{
    const settings_scope settings(k_on);
    rotation_bench r;
    r.device_stages();
    // Output clock 2 of the primary is in use; counters 0 to 3 are taken, so 4 is the free one.
    CDB_ATOM_NODE* primary = r.add_pll("primary", {0, 1, 2, 3});
    CDB_ATOM_NODE* other = r.add_pll("other", {2});
    CDB_ATOM_NODE* buf = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "buf");
    r.bench.netlist.connect(primary, k_outclk, 2, buf, DB_IPORT_CLKIN, 0);
    r.place(primary, r.pll_location(1, 1), 4);
    r.place(other, r.pll_location(1, 1), 4);
    // Both snapshots are needed, since each PLL copies its own counter 2 to counter 4 and not that
    // of the primary.
    const std::vector<std::string> counter_2 = counter_values(primary, 2);
    const std::vector<std::string> other_2 = counter_values(other, 2);

    // The last argument asks for output clocks to be moved off the second LVDS counter. No LVDS
    // tree exists in this netlist, so the true answer comes from that move alone.
    EXPECT_TRUE(r.bench.pll->alter_pll_lvdsclks_connectivity(k_lvds, 2, true));
    EXPECT_EQ(l_driver(buf, DB_IPORT_CLKIN), primary->get_output_term_by_type(k_outclk, 4));
    EXPECT_EQ(counter_values(primary, 4), counter_2);
    EXPECT_EQ(counter_values(other, 4), other_2);
    // Without the flag (the load-enable outputs) the output clock stays.
    EXPECT_FALSE(r.bench.pll->alter_pll_lvdsclks_connectivity(k_loaden, 2, false));
    EXPECT_EQ(l_driver(buf, DB_IPORT_CLKIN), primary->get_output_term_by_type(k_outclk, 4));
}

struct LVDS_CASE {
    const char* name;
    DB_OUTPUT_PORT_TYPE port;
    bool apart;             // the two trees at different locations
    bool moved;
    // The counters behind outputs 0 and 1 of the port kind: 0 and 2 for the LVDS clocks, 1 and 3
    // for the load enables.
    unsigned c0, c1;
};

TEST(CpllGen6Connectivity, LvdsTreesAtTwoLocationsTakeBothLvdsOutputs)
{
    const LVDS_CASE cases[] = {
        {"lvds clocks, trees apart", k_lvds, true, true, 0, 2},
        {"load enables, trees apart", k_loaden, true, true, 1, 3},
        {"lvds clocks, one place", k_lvds, false, false, 0, 2},
    };
    for (const LVDS_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const settings_scope settings(k_on);
        rotation_bench r;
        r.device_stages();
        CDB_ATOM_NODE* primary = r.add_pll("primary", {c.c0});
        CDB_ATOM_NODE* other = r.add_pll("other", {c.c0});
        CDB_ATOM_NODE* tree_a = r.add_atom(CDB_ATOM_LVDS_CLOCK_TREE_ENUM, "tree_a");
        CDB_ATOM_NODE* tree_b = r.add_atom(CDB_ATOM_LVDS_CLOCK_TREE_ENUM, "tree_b");
        // Both trees start on output 0 of their own PLL. Since the two PLLs share a location, the
        // outputs would compete for the same LVDS output once they are treated as one PLL.
        r.bench.netlist.connect(primary, c.port, 0, tree_a, DB_IPORT_LVDS_CLK_IN, 0);
        r.bench.netlist.connect(other, c.port, 0, tree_b, DB_IPORT_LVDS_CLK_IN, 0);
        r.place(primary, r.pll_location(0, 0), 5);
        r.place(other, r.pll_location(0, 0), 5);
        FPP_LOCATION* left = r.spare_location("left");
        r.place(tree_a, left);
        // The PLLs stay together in all rows. What decides is the place of the trees: two
        // locations need two LVDS outputs, while trees at one location can share output 0.
        r.place(tree_b, c.apart ? r.spare_location("right") : left);
        const std::vector<std::string> primary_c0 = counter_values(primary, c.c0);
        const std::vector<std::string> other_c0 = counter_values(other, c.c0);
        const std::vector<std::string> other_c1 = counter_values(other, c.c1);

        EXPECT_EQ(r.bench.pll->alter_pll_lvdsclks_connectivity(c.port, 2, false), c.moved);
        // It is the primary's tree that goes to output 1, while the other PLL's tree stays on
        // output 0. This is the reverse of the output clocks, where the primary keeps its counter.
        EXPECT_EQ(l_driver(tree_a, DB_IPORT_LVDS_CLK_IN), primary->get_output_term_by_type(c.port, c.moved ? 1 : 0));
        EXPECT_EQ(l_driver(tree_b, DB_IPORT_LVDS_CLK_IN), other->get_output_term_by_type(c.port, 0));
        if (c.moved) {
            // Output 1 runs from counter c1, so c1 must take over the settings of c0 on both PLLs.
            // For the LVDS clocks, counter 0 is copied to 2. Without a move, counter c1 of the
            // other PLL must be as it was before.
            EXPECT_EQ(counter_values(primary, c.c1), primary_c0);
            EXPECT_EQ(counter_values(other, c.c1), other_c0);
        } else {
            EXPECT_EQ(counter_values(other, c.c1), other_c1);
        }
    }
}

TEST(CpllGen6Connectivity, AlterPllConnectivityRunsAllThreeChanges)
{
    const settings_scope settings(k_on);
    rotation_bench r;
    r.device_stages();
    CDB_ATOM_NODE* primary = r.add_pll("primary", {1});
    CDB_ATOM_NODE* other = r.add_pll("other", {1});
    CDB_ATOM_NODE* tree_a = r.add_atom(CDB_ATOM_LVDS_CLOCK_TREE_ENUM, "tree_a");
    CDB_ATOM_NODE* tree_b = r.add_atom(CDB_ATOM_LVDS_CLOCK_TREE_ENUM, "tree_b");
    // Neither PLL has a connection on its output clocks or its LVDS clocks, so the other two
    // changes find nothing to do and answer false.
    r.bench.netlist.connect(primary, k_loaden, 0, tree_a, DB_IPORT_LVDS_CLK_IN, 0);
    r.bench.netlist.connect(other, k_loaden, 0, tree_b, DB_IPORT_LVDS_CLK_IN, 0);
    r.place(primary, r.pll_location(0, 0), 0);
    r.place(other, r.pll_location(0, 0), 0);
    r.place(tree_a, r.spare_location("a"));
    r.place(tree_b, r.spare_location("b"));
    // Only the load-enable change applies; it alone makes the answer true.
    EXPECT_TRUE(r.bench.pll->alter_pll_connectivity());
    EXPECT_EQ(l_driver(tree_a, DB_IPORT_LVDS_CLK_IN), primary->get_output_term_by_type(k_loaden, 1));
}

TEST(CpllGen6Connectivity, TheCountersOfAnLvdsChangeComeFromItsPortKind)
{
    const settings_scope settings(k_on);
    rotation_bench r;
    r.device_stages();
    CDB_ATOM_NODE* primary = r.add_pll("primary", {0});
    r.place(primary, r.pll_location(0, 0), 1);
    // An output clock has no fixed pair of LVDS counters. The port kind is rejected even though
    // the group holds one PLL and no tree, so the counters are chosen before any need for a change
    // is looked at.
    expect_internal_error([&] { r.bench.pll->alter_pll_lvdsclks_connectivity(k_outclk, 2, false); },
                          "Unsupported output type");
}

TEST(CpllGen6Connectivity, APrimaryWithoutCounterFlagsIsAnInternalError)
{
    const settings_scope settings(k_on);
    rotation_bench r;
    r.device_stages();
    CDB_ATOM_NODE* bare = r.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "bare");   // no "iopll_c<n>_out_en"
    CDB_ATOM_NODE* other = r.add_pll("other", {1});
    CDB_ATOM_NODE* buf_a = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "buf_a");
    CDB_ATOM_NODE* buf_b = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "buf_b");
    r.bench.netlist.connect(bare, k_outclk, 1, buf_a, DB_IPORT_CLKIN, 0);
    r.bench.netlist.connect(other, k_outclk, 1, buf_b, DB_IPORT_CLKIN, 0);
    // Placed first, the bare PLL becomes the primary, whose flags tell which counters are free.
    r.place(bare, r.pll_location(0, 0), 2);
    r.place(other, r.pll_location(0, 0), 2);
    // The two steps are called by themselves, as alter_pll_connectivity would end at the first
    // error and leave the second untested. The 9 is the number of output counters, 0 to 8.
    expect_internal_error([&] { r.bench.pll->alter_pll_outclks_connectivity(k_outclk, 9); }, "bool_valid");
    expect_internal_error([&] { r.bench.pll->alter_pll_lvdsclks_connectivity(k_lvds, 2, true); }, "bool_valid");
}

// ---- The stage with the change on ----

TEST(CpllGen6Connectivity, AfterAChangeTheOutputRotatorsNeitherResetNorRun)
{
    const settings_scope settings(k_on);
    sim::journal().reset();
    rotation_bench r;
    r.device_stages();
    CDB_ATOM_NODE* a = r.add_pll("a", {0, 1});
    CDB_ATOM_NODE* b = r.add_pll("b", {1});
    CDB_ATOM_NODE* buf_a = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "buf_a");
    CDB_ATOM_NODE* buf_b = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "buf_b");
    CDB_ATOM_NODE* clock = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "clock");
    r.bench.netlist.connect(a, k_outclk, 1, buf_a, DB_IPORT_CLKIN, 0);
    r.bench.netlist.connect(b, k_outclk, 1, buf_b, DB_IPORT_CLKIN, 0);
    r.bench.netlist.connect(clock, DB_OPORT_CLKOUT, 0, a, k_refclk, 0);
    r.place(a, r.pll_location(0, 0), 0);
    r.place(b, r.pll_location(0, 0), 0);
    set_enum(a, 56376, 6);
    // Both moves are scripted on the same PLL, so the test can tell which rotators ran: the input
    // move would show in the parameter set above, the output move in the driver of buf_a.
    sim::script_input_rotation(a, k_refclk, 0, k_refclk, 2);
    sim::script_output_rotation(a, k_outclk, 1, k_outclk, 7);

    // b's clock is not driven: the two are no merge, whatever else they share.
    r.bench.pll->post_process_legal_placement();
    // The parameter no longer has the value 6 given above, so the input side was still handled.
    // buf_a stays on output 1 in spite of the scripted move to 7, and b's buffer is on 4, where
    // the connectivity change put it.
    EXPECT_EQ(enum_param(a, 56376), 8);
    EXPECT_EQ(l_driver(buf_a, DB_IPORT_CLKIN), a->get_output_term_by_type(k_outclk, 1));
    EXPECT_EQ(l_driver(buf_b, DB_IPORT_CLKIN), b->get_output_term_by_type(k_outclk, 4));
}

// The output rotators of a PLL the editor may not change cannot reset: the stage tells whether
// they were asked to. The device has no reference-clock pins, so there are no input rotators.
TEST(CpllGen6Connectivity, AfterAChangeTheOutputRotatorsAreNotReset)
{
    struct CASE {
        const char* name;
        bool shared_output;   // two PLLs of a group drive clock buffers from output clock 1
        bool stage;
    };
    const CASE cases[] = {
        {"a change: no output reset", true, true},
        {"no change: the outputs reset and fail", false, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const settings_scope settings(k_on);
        sim::gen6_params params;
        // With an empty pin map no input rotator is made, so a false answer of the stage can come
        // from the output rotators and not from an input that failed to reset.
        params.refclk_pins = sim::gen6_refclk_map{};
        rotation_bench r(15, params);
        r.device_stages();
        CDB_ATOM_NODE* a = r.add_pll("a", {0, 1});
        CDB_ATOM_NODE* buf_a = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "buf_a");
        r.bench.netlist.connect(a, k_outclk, 1, buf_a, DB_IPORT_CLKIN, 0);
        r.place(a, r.pll_location(0, 0), 0);
        // The second PLL shares output clock 1 and the location with a, which is what makes the
        // connectivity change apply. Without it there is one clock buffer and nothing to move.
        if (c.shared_output) {
            CDB_ATOM_NODE* b = r.add_pll("b", {0, 1});
            CDB_ATOM_NODE* buf_b = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "buf_b");
            r.bench.netlist.connect(b, k_outclk, 1, buf_b, DB_IPORT_CLKIN, 0);
            r.place(b, r.pll_location(0, 0), 0);
        }
        CDB_ATOM_NODE* locked = r.add_pll("locked");
        // This PLL has no connections and sits at another location, so it takes no part in the
        // change. It is there to fail if a reset reaches it: false in the second case proves that
        // the reset was tried, true in the first that it was skipped.
        cdb_set_modifiable(locked, false);
        r.place(locked, r.pll_location(1, 1), 1);
        EXPECT_EQ(r.bench.pll->post_process_legal_placement(), c.stage);
    }
}

TEST(CpllGen6Connectivity, WithNothingToChangeTheOutputRotatorsRun)
{
    const settings_scope settings(k_on);
    rotation_bench r;
    r.device_stages();
    CDB_ATOM_NODE* a = r.add_pll("a", {1});
    CDB_ATOM_NODE* buf_a = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "buf_a");
    r.bench.netlist.connect(a, k_outclk, 1, buf_a, DB_IPORT_CLKIN, 0);
    r.place(a, r.pll_location(0, 0), 0);
    // The counterpart of the test with a change: with a single PLL nothing moves beforehand, so
    // the rotators run and the scripted move from output 1 to 7 takes effect.
    sim::script_output_rotation(a, k_outclk, 1, k_outclk, 7);
    EXPECT_TRUE(r.bench.pll->post_process_legal_placement());
    EXPECT_EQ(l_driver(buf_a, DB_IPORT_CLKIN), a->get_output_term_by_type(k_outclk, 7));
}

// ---- Merging ----

TEST(CpllGen6Merge, PllsPlacedTogetherAreMergedAndTheMergeIsJournalled)
{
    const settings_scope settings(k_on);
    sim::journal().reset();
    sim::debug_enable("CPLL", 2);
    rotation_bench r;
    r.device_stages();
    CDB_ATOM_NODE* a = r.add_pll("a", {0, 1});
    CDB_ATOM_NODE* b = r.add_pll("b", {0, 1});
    CDB_ATOM_NODE* clock = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "clock");
    CDB_ATOM_NODE* buf_a = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "buf_a");
    CDB_ATOM_NODE* buf_b = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "buf_b");
    // The same atom clocks both PLLs. This is a condition of the merge: in the test above where
    // b's clock is not driven, the two PLLs stay separate.
    r.bench.netlist.connect(clock, DB_OPORT_CLKOUT, 0, a, k_refclk, 0);
    r.bench.netlist.connect(clock, DB_OPORT_CLKOUT, 0, b, k_refclk, 0);
    r.bench.netlist.connect(a, k_outclk, 1, buf_a, DB_IPORT_CLKIN, 0);
    r.bench.netlist.connect(b, k_outclk, 1, buf_b, DB_IPORT_CLKIN, 0);
    r.place(a, r.pll_location(1, 0), 0);
    r.place(b, r.pll_location(1, 0), 0);
    // Both paths are stored before the stage runs, because b is removed from the netlist by the
    // merge and its pointer must not be used afterwards.
    const std::string a_path = a->get_string_hpath();
    const std::string b_path = b->get_string_hpath();

    // b's output clock 1 moves to counter 4 of the merged PLL (a uses 0 and 1; 4 is the smallest
    // free counter above 3); then b is absorbed into a.
    EXPECT_TRUE(r.bench.pll->post_process_legal_placement());
    EXPECT_EQ(r.bench.netlist.find("b"), nullptr);
    // The buffer now hangs on a and not on b. Counter 4 of a can take it over because the
    // connectivity change had already copied the settings there on both PLLs. Had the outputs not
    // been separated first, both buffers would have arrived at output 1 of a.
    EXPECT_EQ(l_driver(buf_b, DB_IPORT_CLKIN), a->get_output_term_by_type(k_outclk, 4));
    EXPECT_EQ(l_driver(buf_a, DB_IPORT_CLKIN), a->get_output_term_by_type(k_outclk, 1));
    EXPECT_TRUE(l_has_debug("Log DB has 1 entries"));
    EXPECT_TRUE(l_has_debug("PLL merging absorbed " + b_path + " into " + a_path));
    sim::debug_disable_all();
}

TEST(CpllGen6Merge, PllsThatDifferStayApart)
{
    const settings_scope settings(k_on);
    sim::journal().reset();
    sim::debug_enable("CPLL", 2);
    rotation_bench r;
    r.device_stages();
    CDB_ATOM_NODE* a = r.add_pll("a");
    CDB_ATOM_NODE* b = r.add_pll("b");
    CDB_ATOM_NODE* clock = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "clock");
    r.bench.netlist.connect(clock, DB_OPORT_CLKOUT, 0, a, k_refclk, 0);
    r.bench.netlist.connect(clock, DB_OPORT_CLKOUT, 0, b, k_refclk, 0);
    // One differing parameter is enough to prevent the merge, even for counter 5, whose output
    // drives nothing here. The clock, the location and the other parameters remain equal.
    ASSERT_TRUE(r.bench.netlist.set_parameter(b, "iopll_c_cnt_5_hi_div", "99"));
    r.place(a, r.pll_location(1, 0), 0);
    r.place(b, r.pll_location(1, 0), 0);
    // Finding nothing to merge is no failure: the answer is true, and the log of merges is written
    // with no entries.
    EXPECT_TRUE(r.bench.pll->merge_atoms_after_placement());
    EXPECT_NE(r.bench.netlist.find("b"), nullptr);
    EXPECT_TRUE(l_has_debug("Log DB has 0 entries"));
    sim::debug_disable_all();
}

// ---- Zero-delay-buffer input cluster ----

struct ZDB_CASE {
    const char* name;
    int family;
    int mode;
    int pin;            // the feedback pin's cluster among the node's fan-ins; -1: no link
    // The value is a position in the fan-in list of the feedback port's node. -100 is what
    // enum_param gives for a parameter that was not set.
    int expected;       // 1661 afterwards; -100: never written
};

TEST(CpllGen6ZdbCluster, TheFeedbackPinsClusterIsRecorded)
{
    // The cluster is recorded when the feedback mode is 2 or 3 and the family is 28, 29 or 52. The
    // mode 1 row and the family 15 row each break one of the two conditions while the link is
    // present, so the link alone is not enough.
    const ZDB_CASE cases[] = {
        {"second cluster", 29, 2, 1, 1},
        {"first cluster", 28, 3, 0, 0},
        {"family 52", 52, 2, 1, 1},
        {"not a ZDB mode", 29, 1, 1, -100},
        {"family 15", 15, 2, 1, -100},
        // A pin outside any cluster has no link: nothing is recorded, and the placement stands.
        {"no link", 29, 2, -1, -100},
    };
    for (const ZDB_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const settings_scope settings(k_on);
        sim::gen6_params params;
        params.feedback_pins = std::vector<sim::gen6_pin>{{1, 0}, {2, 0}};
        rotation_bench r(c.family, params);
        r.device_stages();
        CDB_ATOM_NODE* pll = r.add_pll("pll");
        set_enum(pll, k_feedback_mode, c.mode);
        FPP_CELL* cell = r.place(pll, r.pll_location(0, 1));

        const FPP_SYMBOL port = PCC_TRANSLATOR::get().port_symbol(k_zdb_feedback, 0);
        const FPP_RR_NODE* node = r.pll_location(0, 1)->rr_node(port);
        ASSERT_NE(node, nullptr);
        // The rows refer to fan-ins 0 and 1, so the node must have both. The two feedback pins in
        // the parameters above provide them.
        ASSERT_EQ(node->fanins().size(), 2u);
        if (c.pin >= 0) {
            FPP_CELL* pin = r.bench.fpp_design.create_cell("IO_CLUSTER", "pin");
            // The pin is placed exactly on a fan-in's location, because the cluster is found by
            // comparing locations. A pin on fanins()[1] therefore has to give 1 as the recorded
            // value.
            pin->set_location(node->fanins()[c.pin]->location());
            FPP_LINK::create(pin, "OPORT_BUFFEROUT", cell, port, false);
        }
        // True is expected in all rows, also where nothing is written: a missing link or another
        // mode is not an error.
        EXPECT_TRUE(r.bench.pll->set_post_placement_and_routing_attributes());
        EXPECT_EQ(enum_param(pll, k_zdb_input_cluster), c.expected);
    }
}

TEST(CpllGen6ZdbCluster, TwoFeedbackLinksAreAnInternalError)
{
    const settings_scope settings(k_on);
    rotation_bench r(29);
    r.device_stages();
    CDB_ATOM_NODE* pll = r.add_pll("pll");
    set_enum(pll, k_feedback_mode, 2);
    FPP_CELL* cell = r.place(pll, r.pll_location(0, 0));
    const FPP_SYMBOL port = PCC_TRANSLATOR::get().port_symbol(k_zdb_feedback, 0);
    // Both cells are linked to the one feedback port. They are given no location, since the number
    // of links is checked before the cluster of a pin is looked up.
    for (const char* name : {"pin1", "pin2"})
        FPP_LINK::create(r.bench.fpp_design.create_cell("IO_CLUSTER", name), "OPORT_BUFFEROUT", cell, port, false);
    expect_internal_error([&] { r.bench.pll->set_post_placement_and_routing_attributes(); }, "zdb_io_links.size() == 1");
}

TEST(CpllGen6ZdbCluster, APinInNoListedClusterIsAnInternalError)
{
    const settings_scope settings(k_on);
    rotation_bench r(29);
    r.device_stages();
    CDB_ATOM_NODE* pll = r.add_pll("pll");
    set_enum(pll, k_feedback_mode, 3);
    FPP_CELL* cell = r.place(pll, r.pll_location(0, 0));
    FPP_CELL* pin = r.bench.fpp_design.create_cell("IO_CLUSTER", "pin");
    // The location is none of the node's fan-ins, so the search through them ends without a match.
    // A link that leads nowhere is an internal error, while the missing link in the table above is
    // accepted.
    pin->set_location(r.spare_location("elsewhere"));
    FPP_LINK::create(pin, "OPORT_BUFFEROUT", cell, PCC_TRANSLATOR::get().port_symbol(k_zdb_feedback, 0), false);
    expect_internal_error([&] { r.bench.pll->set_post_placement_and_routing_attributes(); }, "found_zdb_input");
}

} // namespace
