// The timing maps of the TB IO96 bank's IO12 lanes and IO48 PHY clocks, reached by name as the
// dispatcher reaches them: the entries and clock/data pairs each writes, by case.
#include <u2b2_ioss_tb_io96_port_map.h>

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <u2b2/u2b2_port_map.h>

#include <sim/journal.h>

#include <gtest/gtest.h>

#include "tb_timing_bench.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace U2B2_IOSS_UTILS;
using namespace tb_timing;

using TbIo96TimingLanes = TB_TRANSLATOR_TEST;

// Looks the map up by name and calls it with the arguments of a timing pass for one atom; the
// entries and register pairs it writes land in b.ports. An unknown name ends only this function,
// because ASSERT_NE returns from the function it stands in, so the calling test goes on to its own
// checks.
void l_run(const char* name, TIMING_BENCH& b, CDB_ATOM_NODE* a)
{
    PORT_MAP_FN map = l_find_port_map(name);
    ASSERT_NE(map, nullptr) << name;
    PORT_MAP_ARGS args;
    args.db = &b.ports;
    args.config = b.config();
    args.chip = &b.chip;
    args.device = b.dev();
    args.atom_id = a->get_id();
    args.atom = a;
    args.type = U2B2_PORT_MAP_TYPE_TIMING;
    map(args);
}

void l_map_lane(TIMING_BENCH& b, CDB_ATOM_NODE* lane) { l_run("l_timing_port_map_lane", b, lane); }
void l_map_phyclk(TIMING_BENCH& b, CDB_ATOM_NODE* phyclk) { l_run("l_port_map_phyclk", b, phyclk); }

// Takes its first list by value, so the caller's list is unchanged. Duplicates are kept, and this
// matters: the comparisons count how often a line occurs.
LINES l_plus(LINES a, const LINES& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Removes one occurrence for each line of b. A line that is not there fails the test, so a case
// cannot claim to take away something that was never expected. EXPECT_NE does not stop the
// function, hence the second check before erase, which must not be given end().
LINES l_minus(LINES a, const LINES& b)
{
    for (const std::string& line : b) {
        const auto it = std::find(a.begin(), a.end(), line);
        EXPECT_NE(it, a.end()) << line;
        if (it != a.end())
            a.erase(it);
    }
    return a;
}

// ---- lanes

// Lane 1 of the bottom tile and its blocks.
const std::string k_lane = k_tile + "/x1/u1_0/x0";
// Built from k_lane, so it has to stay below it: strings at namespace scope in one file are
// initialized in order of definition. The closing colon separates block and port, so a port name
// can be appended directly.
const std::string k_dbc = k_lane + "/data_buffer/iodbccmn_dbc_inst:";
const std::string k_dqsa = k_lane + "/custom_wrapper/xdqs_x2/xdqs_x1_a/xpstamble_reg:";
const std::string k_dqsb = k_lane + "/custom_wrapper/xdqs_x2/xdqs_x1_b/xpstamble_reg:";
// Each write path takes eight output enables, so the 48 of a lane fill k = 0 to 5.
std::string l_write_path(unsigned k) { return k_lane + "/ioereg_top_" + std::to_string(k) + "_/ioereg_pnr_x2/write_path:"; }
// Each output mux takes four output enables, so the 48 of a lane fill j = 0 to 11.
std::string l_out_mux(unsigned j)
{
    return k_lane + "/data_buffer/data_buffer_out_if_inst/io_data_buffer_out_mux_inst_" + std::to_string(j) + ":";
}
std::string l_samplers(unsigned n, unsigned m)
{
    return k_lane + "/custom_wrapper/xioereg_x2_" + std::to_string(n) + "/xioereg_x1_" + std::to_string(m) +
           "/xread_samplers:";
}

// A clock/data pair of the lane that holds no register, as the database writes it: both ports
// given with their block ("<block>:<port>").
std::string l_pair(const CDB_ATOM_NODE* a, const std::string& clock, const std::string& data)
{
    return "pair atom#" + std::to_string(a->get_id()) + " " + clock + " " + data + " unregister";
}

// The core-interface pairs of an input that carries no signal.
LINES l_core_pairs(const CDB_ATOM_NODE* a, unsigned type, unsigned i)
{
    const std::string n = std::to_string(i);
    // An output enable gives two pairs, one in its write path and one in its output mux. Enable 47
    // is bit 7 of write path 5 (47 / 8 = 5, remainder 7) and bit 3 of mux 11 (47 / 4 = 11,
    // remainder 3). Types 14236 and 14237 have a single port and ignore the index.
    switch (type) {
    case 14236: return {l_pair(a, k_dbc + "core_clk", k_dbc + "core2dbc_rd_data_rdy")};
    case 14237: return {l_pair(a, k_dbc + "core_clk", k_dbc + "core2dbc_wr_data_vld0")};
    case 14238: return {l_pair(a, k_dbc + "core_clk", k_dbc + "core2dbc_wr_ecc_info[" + n + "]")};
    case 14242: return {l_pair(a, k_dbc + "core_clk", k_dbc + "core2dbc_wr_data[" + n + "]")};
    case 14247:
        return {l_pair(a, l_write_path(i / 8) + "phy_clk_lane_tmux_p", l_write_path(i / 8) + "core_oeb[" + std::to_string(i % 8) + "]"),
                l_pair(a, l_out_mux(i / 4) + "clk", l_out_mux(i / 4) + "oe_from_core[" + std::to_string(i % 4) + "]")};
    }
    // Types without a core-interface pair give an empty list, so callers can add or subtract the
    // result without a check.
    return {};
}

// The 48 read-sampler pairs, in the order they are written: group b's samplers for n = 0 to 2,
// group a's for 3 to 5.
LINES l_sampler_pairs(const CDB_ATOM_NODE* a)
{
    LINES pairs;
    // 6 x 2 sampler blocks, with two data ports and two clock indices each, make 48. The clock
    // index runs fastest, so the first two pairs are dqs_out_b[0] and dqs_out_b[1], both with
    // dq_in_del[0] of block 0, 0.
    for (unsigned n = 0; n < 6; ++n)
        for (unsigned m = 0; m < 2; ++m) {
            const std::string s = l_samplers(n, m);
            const std::string g = n <= 2 ? "b" : "a";
            for (const char* data : {"dq_in_del[0]", "dq_in_del[1]"})
                for (const char* index : {"[0]", "[1]"})
                    pairs.push_back(l_pair(a, s + "dqs_out_" + g + index, s + data));
        }
    return pairs;
}

// What a lane made with the host's terminals and nothing connected writes, with both strobe
// groups enabled: the pairs of 14236, 14237, 14238 and 14247 at index 0 (its terminals of the
// types with pairs), the read samplers' pairs, its strobe-group clocks, the four core-side clocks
// and both groups' clean registers unmapped, "lane_reg" and "phs_reg" placed.
LINES l_idle_lane(const CDB_ATOM_NODE* a)
{
    // The base that the lane tests edit: a case swaps an unmapped clock for its register or adds
    // and removes pairs. It holds 12 clock lines, 5 core pairs (14247 gives two) and 48 sampler
    // pairs, 65 in all.
    LINES lines = {
        unreg(a, "", k_lane + ":phy_clk_dqs[0]"),        unreg(a, "", k_lane + ":phy_clk_dqs[1]"),
        reg(a, "lane_reg", k_lane + ":clk_pll"),         reg(a, "phs_reg", k_lane + ":phy_clk_phs_dqs[2]"),
        unreg(a, "", k_lane + ":phy_clk_0[0]"),          unreg(a, "", k_lane + ":phy_clk_local_late[0]"),
        unreg(a, "", k_lane + ":phy_clk_local_early[0]"), unreg(a, "", k_lane + ":avl_clk_in"),
        unreg(a, "", k_dqsa + "dqs_clean[0]"),           unreg(a, "", k_dqsa + "dqs_clean[1]"),
        unreg(a, "", k_dqsb + "dqs_clean[0]"),           unreg(a, "", k_dqsb + "dqs_clean[1]"),
    };
    // Type 14242 is left out because an idle lane has no terminal of it. That is why a constant on
    // write data 3 adds a pair in the cases below instead of repeating one.
    for (unsigned type : {14236u, 14237u, 14238u, 14247u})
        lines = l_plus(lines, l_core_pairs(a, type, 0));
    return l_plus(lines, l_sampler_pairs(a));
}

// The four core-side registers in place of their unmaps.
LINES l_core_used(const CDB_ATOM_NODE* a, LINES lines)
{
    // The unmaps are taken out before the registers go in: a port is expected either unmapped or
    // registered, not both. The four change together, whichever terminal brings the lane into core
    // use.
    lines = l_minus(lines, {unreg(a, "", k_lane + ":phy_clk_0[0]"), unreg(a, "", k_lane + ":phy_clk_local_late[0]"),
                            unreg(a, "", k_lane + ":phy_clk_local_early[0]"), unreg(a, "", k_lane + ":avl_clk_in")});
    return l_plus(lines, {reg(a, "min_pulse1", k_lane + ":phy_clk_0[0]"),
                          reg(a, "min_pulse2", k_lane + ":phy_clk_local_late[0]"),
                          reg(a, "min_pulse3", k_lane + ":phy_clk_local_early[0]"),
                          reg(a, "avl_reg", k_lane + ":avl_clk_in")});
}

// The site, bottom tile and lane 1, has to match the path in k_lane, from which the expected lines
// are built.
CDB_ATOM_NODE* l_lane(TIMING_BENCH& b) { return b.atom(CDB_ATOM_IO_12_LANE_ENUM, sim::tb_io96_blc::lane(false, 1)); }

TEST_F(TbIo96TimingLanes, AnIdleLaneUnregistersItsCorePairsAndUnmapsItsUnusedClocks)
{
    TIMING_BENCH b;
    CDB_ATOM_NODE* lane = l_lane(b);
    l_map_lane(b, lane);
    // Compares content only, as both sides are sorted. The order of the pairs is checked
    // separately below.
    EXPECT_EQ(b.lines_of(lane), sorted(l_idle_lane(lane)));
    // The pairs in the order they are written: the terminals in slot order, then the samplers.
    LINES pairs;
    for (const U2B2_PORT_MAP_DB::REGISTER_PAIR& p : b.ports.register_pairs())
        pairs.push_back(l_pair(lane, b.handle(p.clock), b.handle(p.data)));
    LINES expected;
    for (unsigned type : {14236u, 14237u, 14238u, 14247u})
        expected = l_plus(expected, l_core_pairs(lane, type, 0));
    // Deliberately unsorted on both sides, so a change in the order of writing fails here even
    // when the content is the same.
    EXPECT_EQ(pairs, l_plus(expected, l_sampler_pairs(lane)));
}

TEST_F(TbIo96TimingLanes, CoreInputsAndOutputsDecideTheCorePairsAndTheCoreSideRegisters)
{
    // The ways a terminal gets its value. A tie-off and a constant cell both count as carrying no
    // signal, so the pairs of that terminal are written; a driver in the core removes them.
    enum class BY { tie_gnd, gnd_cell, vcc_cell, core, output };
    struct CASE {
        const char* what;
        unsigned port;
        uint16_t index;
        BY by;
        // Functions of the atom, not ready-made lists, because each line contains the lane's id,
        // which exists only once the case has built its lane.
        LINES (*pairs_gone)(const CDB_ATOM_NODE*);   // idle pairs no longer written
        LINES (*pairs_added)(const CDB_ATOM_NODE*);  // pairs of the added terminal
        bool core_used;
    };
    const auto none = [](const CDB_ATOM_NODE*) { return LINES{}; };
    // Index 0 of 14236, 14237, 14238 and 14247 already exists on an idle lane, so driving it from
    // the core takes pairs away, and a constant on it changes nothing. Another index is a new
    // terminal: a constant adds its pairs, and a core driver adds none. Types 14245 and 14250 have
    // no pairs but still bring the lane into core use when driven from the core, whereas 14251
    // does not.
    const CASE cases[] = {
        {"output enable 13 tied to GND", 14247, 13, BY::tie_gnd, none,
         [](const CDB_ATOM_NODE* a) {
             // Enable 13 worked out by hand and not through l_core_pairs: 13 / 8 = 1, remainder 5,
             // gives core_oeb[5] of write path 1, and 13 / 4 = 3, remainder 1, gives
             // oe_from_core[1] of mux 3.
             return LINES{l_pair(a, l_write_path(1) + "phy_clk_lane_tmux_p", l_write_path(1) + "core_oeb[5]"),
                          l_pair(a, l_out_mux(3) + "clk", l_out_mux(3) + "oe_from_core[1]")};
         },
         false},
        {"output enable 47 from a constant cell", 14247, 47, BY::vcc_cell, none,
         [](const CDB_ATOM_NODE* a) { return l_core_pairs(a, 14247, 47); }, false},
        {"write data 3 from a GND cell", 14242, 3, BY::gnd_cell, none,
         [](const CDB_ATOM_NODE* a) { return LINES{l_pair(a, k_dbc + "core_clk", k_dbc + "core2dbc_wr_data[3]")}; },
         false},
        {"ecc info 0 from a VCC cell", 14238, 0, BY::vcc_cell, none, none, false},
        {"write data 3 from the core", 14242, 3, BY::core, none, none, true},
        {"read data ready from the core", 14236, 0, BY::core,
         [](const CDB_ATOM_NODE* a) { return l_core_pairs(a, 14236, 0); }, none, true},
        {"output enable 0 from the core", 14247, 0, BY::core,
         [](const CDB_ATOM_NODE* a) { return l_core_pairs(a, 14247, 0); }, none, true},
        {"multi-rank read input from the core", 14245, 0, BY::core, none, none, true},
        {"control input from the core", 14250, 0, BY::core, none, none, true},
        {"multi-rank write input from a constant cell", 14246, 0, BY::gnd_cell, none, none, false},
        {"an input of another type from the core", 14251, 0, BY::core, none, none, false},
        {"core output 14842", 14842, 0, BY::output, none, none, true},
        {"core output 14829", 14829, 0, BY::output, none, none, true},
        {"core output 14840", 14840, 0, BY::output, none, none, true},
        {"an output of another usage", 14828, 0, BY::output, none, none, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // A new bench for each case, so that neither terminals nor port-map entries carry over
        // from the case before.
        TIMING_BENCH b;
        CDB_ATOM_NODE* lane = l_lane(b);
        switch (c.by) {
        case BY::tie_gnd: b.design.tie_off(lane, in(c.port), c.index, CDB_TIE_OFF_GND); break;
        case BY::gnd_cell: b.drive(lane, c.port, c.index, b.constant(false)); break;
        case BY::vcc_cell: b.drive(lane, c.port, c.index, b.constant(true)); break;
        case BY::core: b.drive(lane, c.port, c.index); break;
        case BY::output: b.feed(lane, c.port, c.index); break;
        }
        l_map_lane(b, lane);
        // Lines are removed first, so that l_minus checks them against the idle lane and not
        // against the lines this case adds.
        LINES expected = l_plus(l_minus(l_idle_lane(lane), c.pairs_gone(lane)), c.pairs_added(lane));
        if (c.core_used)
            expected = l_core_used(lane, expected);
        EXPECT_EQ(b.lines_of(lane), sorted(expected));
    }
}

TEST_F(TbIo96TimingLanes, TheDebugLinesNameTheLanesPathAndItsCoreNeighbours)
{
    sim::initialize_messages();
    sim::debug_enable("U2B2_IOSS", 2);
    TIMING_BENCH b;
    CDB_ATOM_NODE* lane = l_lane(b);
    // Created here and passed in explicitly, because the expected text contains its id.
    CDB_ATOM_NODE* driver = b.core();
    b.drive(lane, 14237, 0, driver);
    CDB_ATOM_NODE* sink = b.core();
    // Output 14823 counts as a core output too, besides the three types in the table above.
    b.design.connect(lane, out(14823), 0, sink, in(12), 0);
    l_map_lane(b, lane);
    LINES texts;
    for (const sim::debug_line& d : sim::journal().debug)
        if (d.tag == "U2B2_IOSS")
            texts.push_back(d.text);
    // The texts are already copied, so the process-wide debug switch can go off before the
    // comparison.
    sim::debug_disable_all();
    const std::string id = std::to_string(lane->get_id());
    // The path is printed in lower case. The two connection texts end in a newline of their own
    // and the path text does not, so the comparison has to keep them.
    EXPECT_EQ(texts, (LINES{"lane blc path 'x0/tbio96_core_inst/tbio48tile_bot/x1/u1_0/x0'",
                            "Lane " + id + " is used for core input connections from atom " +
                                std::to_string(driver->get_id()) + "\n",
                            "Lane " + id + " is used for core output connection to atom " +
                                std::to_string(sink->get_id()) + "\n"}));
}

TEST_F(TbIo96TimingLanes, StrobeGroupClocksAndPhaseRegisters)
{
    struct CASE {
        const char* what;
        bool dqs0, dqs1, phase;   // 609[0], 609[1], 5728[0] connected
        int mode;                 // enumeration 1482; -1 unset
        bool tmux_unmapped;       // the write paths' lane clocks unmapped
    };
    // The write paths' clocks are unmapped only with mode 1 and the first strobe clock connected
    // together. The third case has mode 1 but only the second strobe clock, and nothing is
    // unmapped.
    const CASE cases[] = {
        {"both strobe clocks, mode 1", true, true, false, 1, true},
        {"first strobe clock, mode 0", true, false, false, 0, false},
        {"second strobe clock only, mode 1 unread", false, true, false, 1, false},
        {"first strobe clock unset mode, phase clock", true, false, true, -1, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        TIMING_BENCH b;
        CDB_ATOM_NODE* lane = l_lane(b);
        if (c.dqs0)
            b.drive(lane, 609, 0);
        if (c.dqs1)
            b.drive(lane, 609, 1);
        if (c.phase)
            b.drive(lane, 5728, 0);
        if (c.mode >= 0)
            b.set(lane, "io_12_lane_phy_clk_dqs0_mode", c.mode);
        l_map_lane(b, lane);
        LINES expected = l_idle_lane(lane);
        // A connected strobe clock turns its own unmap into a register, index by index; the other
        // index keeps its unmap.
        if (c.dqs0)
            expected = l_plus(l_minus(expected, {unreg(lane, "", k_lane + ":phy_clk_dqs[0]")}),
                              {reg(lane, "phy_reg0", k_lane + ":phy_clk_dqs[0]")});
        if (c.dqs1)
            expected = l_plus(l_minus(expected, {unreg(lane, "", k_lane + ":phy_clk_dqs[1]")}),
                              {reg(lane, "phy_reg1", k_lane + ":phy_clk_dqs[1]")});
        // Only added, with nothing taken out: the idle lane has no line for index 0 of the phase
        // clock, just "phs_reg" at index 2.
        if (c.phase)
            expected.push_back(reg(lane, "out_phy_reg", k_lane + ":phy_clk_phs_dqs[0]"));
        // Both polarities of six write paths, 12 lines. The core pairs that use
        // phy_clk_lane_tmux_p as their clock stay expected beside them.
        if (c.tmux_unmapped)
            for (unsigned k = 0; k < 6; ++k) {
                expected.push_back(unreg(lane, "", l_write_path(k) + "phy_clk_lane_tmux_p"));
                expected.push_back(unreg(lane, "", l_write_path(k) + "phy_clk_lane_tmux_n"));
            }
        EXPECT_EQ(b.lines_of(lane), sorted(expected));
    }
}

// The DQ input (port type 20) of the lane, from the buffer of lane 1, group 2, wrapper 1.
enum class DQ { none, buffer, buffer_and_tile_ctrl, buffer_and_two_tile_ctrls, tied };

struct GROUP_CASE {
    const char* what;
    int mode_a, mode_b;        // enumerations 1503 and 1504
    bool dqs_a, dqs_b;         // 566[0], 566[1] connected
    DQ dq;
    // Both need a connected strobe and a DQ input driven by a buffer; a disabled group places
    // none.
    bool clean_a, clean_b;     // clean registers placed
    // One flag for both groups: disabling either one drops all 48 pairs, including those clocked
    // by the group that is still enabled.
    bool samplers;             // the 48 read-sampler pairs
};

TEST_F(TbIo96TimingLanes, StrobeGroupModesDecideTheCleanRegistersAndTheReadSamplers)
{
    // Modes 0, 1 and 8 need the buffer to feed a tile controller as well before a clean register
    // is placed; 2 and 3 do not. Modes 12, 13, 16 and -1 disable their group. Mode 15 in group a
    // depends on its neighbour: with the same strobes and buffer it places the register beside 13
    // in group b but not beside 8.
    const GROUP_CASE cases[] = {
        {"first-set modes wait for a tile controller", 0, 0, true, true, DQ::buffer, false, false, true},
        {"first-set modes with a tile controller's fan-out", 0, 0, true, true, DQ::buffer_and_tile_ctrl, true, true, true},
        {"second-set modes need no tile controller", 2, 3, true, true, DQ::buffer, true, true, true},
        {"second-set modes, group b's strobe unconnected", 2, 3, true, false, DQ::buffer, true, false, true},
        {"second-set modes without a DQ input", 2, 3, true, true, DQ::none, false, false, true},
        {"second-set modes with a DQ input tied off", 2, 3, true, true, DQ::tied, false, false, true},
        {"group a disabled by 12", 12, 3, true, true, DQ::buffer, false, true, false},
        {"group a disabled by 12, a first-set mode in group b", 12, 1, true, true, DQ::buffer, false, false, false},
        {"group b disabled by 16", 3, 16, true, true, DQ::buffer, true, false, false},
        {"group b disabled by 13, group a's mode 15", 15, 13, true, true, DQ::buffer, true, false, false},
        {"mode 15 with a first-set mode", 15, 8, true, true, DQ::buffer, false, false, true},
        {"a negative mode disables its group", -1, 2, true, true, DQ::buffer_and_tile_ctrl, false, true, false},
    };
    // Written out for the buffer placed below with io_buffer(false, 1, 2, 1), so the two have to
    // change together.
    const std::string rx = k_tile + "/x1/u1_2/x0/xiobuf_x2_2/xrx_x2:";
    for (const GROUP_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        TIMING_BENCH b;
        CDB_ATOM_NODE* lane = l_lane(b);
        b.set(lane, "io_12_lane_dqs_group_a_mode", c.mode_a);
        b.set(lane, "io_12_lane_dqs_group_b_mode", c.mode_b);
        if (c.dqs_a)
            b.drive(lane, 566, 0);
        if (c.dqs_b)
            b.drive(lane, 566, 1);
        CDB_ATOM_NODE* buffer = b.atom(CDB_ATOM_IO_IBUF_ENUM, sim::tb_io96_blc::io_buffer(false, 1, 2, 1));
        if (c.dq == DQ::tied)
            b.design.tie_off(lane, in(20), 0, CDB_TIE_OFF_GND);
        else if (c.dq != DQ::none)
            b.design.connect(buffer, out(114), 0, lane, in(20), 0);
        // The same buffer output, 114, goes to the lane and to the tile controller. It is this
        // shared driver that the map looks for, not a connection between lane and controller.
        if (c.dq == DQ::buffer_and_tile_ctrl || c.dq == DQ::buffer_and_two_tile_ctrls)
            b.design.connect(buffer, out(114), 0, b.atom(CDB_ATOM_TILE_CTRL_ENUM, sim::tb_io96_blc::tile_ctrl(false)),
                             in(14525), 0);
        if (c.dq == DQ::buffer_and_two_tile_ctrls)
            b.design.connect(buffer, out(114), 0, b.atom(CDB_ATOM_TILE_CTRL_ENUM, sim::tb_io96_blc::tile_ctrl(true)),
                             in(14525), 0);
        // The seeded entry makes removal visible. With a buffer alone it survives and the
        // receiver's entry joins it; with a tile controller or a tie-off no line is expected for
        // it.
        if (c.dq != DQ::none)
            b.seed(lane, dsym_enum_to_symbol(in(20)));   // an entry the map keeps or removes
        l_map_lane(b, lane);

        LINES expected = l_idle_lane(lane);
        if (!c.samplers)
            expected = l_minus(expected, l_sampler_pairs(lane));
        // Both groups follow one pattern: index 0 gets the low register and index 1 the high one,
        // replacing the two unmaps of the group's block.
        for (const auto& [placed, block, low, high] :
             {std::tuple{c.clean_a, k_dqsa, "low_dff_a", "high_dff_a"}, std::tuple{c.clean_b, k_dqsb, "low_dff_b", "high_dff_b"}})
            if (placed)
                expected = l_plus(l_minus(expected, {unreg(lane, "", block + "dqs_clean[0]"), unreg(lane, "", block + "dqs_clean[1]")}),
                                  {reg(lane, low, block + "dqs_clean[0]"), reg(lane, high, block + "dqs_clean[1]")});
        if (c.dq == DQ::buffer) {
            expected.push_back(stale(lane, iport(20)));
            expected.push_back(entry(lane, iport(20), 0, rx + "pad_resout1"));
        }
        if (c.dq == DQ::buffer_and_tile_ctrl || c.dq == DQ::buffer_and_two_tile_ctrls) {
            // The read samplers of the buffer's group and wrapper, below the lane, once.
            const std::string s = l_samplers(2, 1);
            // Two data ports with four clocks give 8 pairs, since both groups' clocks are used
            // here. The lane-wide list pairs block 2, 1 with group b only, so when both are
            // written four lines occur twice, and the sorted comparison expects both copies.
            for (const char* data : {"dq_in_del[0]", "dq_in_del[1]"})
                for (const char* clock : {"dqs_out_a[0]", "dqs_out_b[0]", "dqs_out_a[1]", "dqs_out_b[1]"})
                    expected.push_back(l_pair(lane, s + clock, s + data));
        }
        EXPECT_EQ(b.lines_of(lane), sorted(expected));
    }
}

TEST_F(TbIo96TimingLanes, ADriverFeedingTwoTileControllersUnregistersTheReadSamplersOnce)
{
    TIMING_BENCH b;
    CDB_ATOM_NODE* lane = l_lane(b);
    // Disabling group a removes the 48 lane-wide pairs, so the count below sees only those written
    // for the buffer.
    b.set(lane, "io_12_lane_dqs_group_a_mode", 12);   // no lane-wide read-sampler pairs
    CDB_ATOM_NODE* buffer = b.atom(CDB_ATOM_IO_IBUF_ENUM, sim::tb_io96_blc::io_buffer(false, 1, 2, 1));
    b.design.connect(buffer, out(114), 0, lane, in(20), 0);
    for (bool top : {false, true})
        b.design.connect(buffer, out(114), 0, b.atom(CDB_ATOM_TILE_CTRL_ENUM, sim::tb_io96_blc::tile_ctrl(top)),
                         in(14525), 0);
    l_map_lane(b, lane);
    size_t samplers = 0;
    for (const U2B2_PORT_MAP_DB::REGISTER_PAIR& p : b.ports.register_pairs())
        if (b.handle(p.data).find("/xread_samplers:") != std::string::npos)
            ++samplers;
    // Two data ports with four clocks. Writing the samplers once for each tile controller would
    // give 16.
    EXPECT_EQ(samplers, 8u);
}

TEST_F(TbIo96TimingLanes, AMissingLaneBlockIsAnInternalErrorNamingItsPath)
{
    struct CASE {
        const char* what;
        std::function<CDB_ATOM_NODE*(TIMING_BENCH&)> build;
        const char* expected;
    };
    // Enables 48 and 50 both fall in write path 6 (48 / 8 and 50 / 8), one past the last path, 5.
    // The second is driven from the core and would get no pair, yet its block is still looked up
    // and reported. In the third case the site exists but has no data buffer below it; in the last
    // the site itself is missing, so the text is the whole path.
    const CASE cases[] = {
        {"output enable 48 not driven",
         [](TIMING_BENCH& b) {
             CDB_ATOM_NODE* lane = l_lane(b);
             b.design.tie_off(lane, in(14247), 48, CDB_TIE_OFF_GND);
             return lane;
         },
         "ioereg_top_6_/ioereg_pnr_x2/write_path"},
        {"output enable 50 from the core",
         [](TIMING_BENCH& b) {
             CDB_ATOM_NODE* lane = l_lane(b);
             b.drive(lane, 14247, 50);
             return lane;
         },
         "ioereg_top_6_/ioereg_pnr_x2/write_path"},
        {"a lane placed on the tile controller's site",
         [](TIMING_BENCH& b) { return b.atom(CDB_ATOM_IO_12_LANE_ENUM, sim::tb_io96_blc::tile_ctrl(false)); },
         "data_buffer/iodbccmn_dbc_inst"},
        {"a lane placed on a site that is no block",
         [](TIMING_BENCH& b) { return b.atom(CDB_ATOM_IO_12_LANE_ENUM, "X0/TBIO96_CORE_INST/TBIO48TILE_BOT/X7__U1_0__X0"); },
         "x0/tbio96_core_inst/tbio48tile_bot/x7/u1_0/x0"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // Built for each case because an internal error leaves the port map in whatever state the
        // lane map had reached.
        TIMING_BENCH b;
        CDB_ATOM_NODE* lane = c.build(b);
        EXPECT_EQ(l_internal_error_text([&] { l_map_lane(b, lane); }), c.expected);
    }
}

// ---- PHY clocks

const std::string k_phyclk = k_tile + "/x5/u4_2:";
// Two output copies lead to this same port, 14797 and 14798, as 14799 and 14800 do to the next
// one. That is why the map has to keep one copy of each: both together would put two terminals on
// one port.
const std::string k_m77 = k_phyclk + "m77__ioclknet48_phyclk_to_io12lane__phy_clk";
const std::string k_m81 = k_phyclk + "m81__ioclknet48_phyclk_to_io12lane__phy_clk";
const std::string k_m204_early = k_phyclk + "m204__tbioclknet48_to_tbio12lane_0_1__phy_clk_local_early_right";
const std::string k_m204_late = k_phyclk + "m204__tbioclknet48_to_tbio12lane_0_1__phy_clk_local_late_right";
const std::string k_m205_early = k_phyclk + "m205__tbioclknet48_to_tbio12lane_2_3__phy_clk_local_early_left";
const std::string k_m205_late = k_phyclk + "m205__tbioclknet48_to_tbio12lane_2_3__phy_clk_local_late_left";

// A stand-in for the generic step's timing entry of a terminal: a port of the bank block named
// after the terminal.
std::string l_generic(const std::string& name) { return k_bank + ":" + name; }
void l_seed(TIMING_BENCH& b, const CDB_ATOM_NODE* a, ZSYM port, uint16_t index, const std::string& name)
{
    // The port handle is taken in the bank's own block, not in a tile, so a seeded entry cannot be
    // mistaken for one the PHY clock map wrote itself.
    b.ports.map({a->get_id(), port, index, 0, 0}, b.dev()->get_port_handle(b.config()->get_bcm_block_id(), ZSYM::use(1, name)),
                U2B2_PORT_MAP_TYPE_TIMING);
}

TEST_F(TbIo96TimingLanes, PhyClockKeepsOneCopyOfEachGroupAndPlacesItsMinimumPulseRegisters)
{
    // Widths: the early clocks four phases, the late clocks one, the SERDES clocks five.
    struct OUTPUT {
        unsigned type;
        int width;
        std::string port;
    };
    // Each row is one copy of a group. Rows one and two lead to the same ports and are
    // alternatives, and so are rows three and four; exactly one of each two is kept.
    const OUTPUT outputs[] = {
        {14797, 5, k_m77},       {14789, 4, k_m204_early}, {14793, 1, k_m204_late},
        {14798, 5, k_m77},       {14790, 4, k_m204_early}, {14794, 1, k_m204_late},
        {14799, 5, k_m81},       {14791, 4, k_m205_early}, {14795, 1, k_m205_late},
        {14800, 5, k_m81},       {14792, 4, k_m205_early}, {14796, 1, k_m205_late},
    };
    struct CASE {
        const char* what;
        bool c14797, c14800, c14799;   // index 0 of these connected
        std::vector<unsigned> kept;
        // pulse5 needs 14797 connected: the kept 14798 reaches the same port but gets no register.
        // pulse6 needs the copy of 14799 to be kept as well as connected, so it is missing when
        // 14800 wins.
        bool pulse5, pulse6;
    };
    // The two choices are independent and lean opposite ways. 14797 connected keeps the first
    // copy, otherwise the second; 14800 connected keeps the fourth, otherwise the third, even when
    // 14799 is unconnected too.
    const CASE cases[] = {
        {"14797 connected, 14800 not", true, false, true, {14797, 14789, 14793, 14799, 14791, 14795}, true, true},
        {"14800 connected, 14797 not", false, true, true, {14798, 14790, 14794, 14800, 14792, 14796}, false, false},
        {"both connected", true, true, true, {14797, 14789, 14793, 14800, 14792, 14796}, true, false},
        {"neither connected, 14799 not either", false, false, false, {14798, 14790, 14794, 14799, 14791, 14795}, false, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        TIMING_BENCH b;
        CDB_ATOM_NODE* a = b.atom(CDB_ATOM_IO48_PHYCLK_ENUM, sim::tb_io96_blc::phyclk(false));
        LINES expected;
        // Every index of every group output connected (but the three the case decides on at
        // index 0); the dropped copy's connected terminals carry an entry the map removes.
        for (const OUTPUT& o : outputs) {
            const bool kept = std::find(c.kept.begin(), c.kept.end(), o.type) != c.kept.end();
            for (int i = 0; i < o.width; ++i) {
                // Only index 0 is left open; indices 1 to 4 of the same type stay connected. The
                // cases therefore show that index 0 alone decides. With neither connected, 14799
                // is still kept and gives four entries in place of five.
                if (i == 0 && ((o.type == 14797 && !c.c14797) || (o.type == 14800 && !c.c14800) ||
                               (o.type == 14799 && !c.c14799)))
                    continue;
                b.feed(a, o.type, uint16_t(i));
                // A dropped terminal gets a seeded entry and no expected line, so the comparison
                // fails if the map leaves that entry in place.
                if (!kept)
                    l_seed(b, a, dsym_enum_to_symbol(out(o.type)), uint16_t(i), "generic");
                else
                    expected.push_back(entry(a, oport(o.type), unsigned(i),
                                             o.width > 1 ? o.port + "[" + std::to_string(i) + "]" : o.port));
            }
        }
        // The minimum-pulse terminals the generic step maps: 14200 twice (the first handle
        // counts), 14212 without an entry, 14213 unconnected.
        for (unsigned t : {14200u, 14201u, 14212u, 14214u, 14215u})
            b.drive(a, t);
        for (unsigned t : {14801u, 14802u, 14803u})
            b.feed(a, t);
        // Seeds an entry and expects it to remain: the map reads these ports to place its
        // registers but does not take the entries away.
        const auto seeded = [&](bool input, unsigned t, const std::string& name) {
            l_seed(b, a, input ? dsym_enum_to_symbol(in(t)) : dsym_enum_to_symbol(out(t)), 0, name);
            expected.push_back(entry(a, input ? iport(t) : oport(t), 0, l_generic(name)));
        };
        // The same terminal is seeded twice on different ports. Both entries stay, and
        // phy_clk_min_pulse0 goes to the port seeded first, so the order of these two calls
        // matters.
        seeded(true, 14200, "first");
        seeded(true, 14200, "second");
        for (unsigned t : {14201u, 14214u, 14215u})
            seeded(true, t, "in" + std::to_string(t));
        for (unsigned t : {14801u, 14802u, 14803u})
            seeded(false, t, "out" + std::to_string(t));
        l_map_phyclk(b, a);

        // The last two run crosswise: register 7 belongs to 14215 and register 8 to 14214. Nothing
        // is listed for 14212, which is connected but has no entry to take a port from, nor for
        // 14213.
        expected = l_plus(expected, {reg(a, "phy_clk_min_pulse0", l_generic("first")),
                                     reg(a, "phy_clk_min_pulse1", l_generic("in14201")),
                                     reg(a, "phy_clk_min_pulse2", l_generic("out14801")),
                                     reg(a, "phy_clk_min_pulse3", l_generic("out14802")),
                                     reg(a, "phy_clk_min_pulse4", l_generic("out14803")),
                                     reg(a, "phy_clk_min_pulse7", l_generic("in14215")),
                                     reg(a, "phy_clk_min_pulse8", l_generic("in14214"))});
        if (c.pulse5)
            expected.push_back(reg(a, "phy_clk_min_pulse5", k_m77 + "[0]"));
        if (c.pulse6)
            expected.push_back(reg(a, "phy_clk_min_pulse6", k_m81 + "[0]"));
        EXPECT_EQ(b.lines_of(a), sorted(expected));
    }
}

TEST_F(TbIo96TimingLanes, APhyClockOffAnyTileIsAnInternalErrorNamingItsBlock)
{
    TIMING_BENCH b;
    // The site leaves out the tile component between the core instance and X5, so no tile can be
    // told from it. The error text is the whole block path in lower case.
    CDB_ATOM_NODE* a = b.atom(CDB_ATOM_IO48_PHYCLK_ENUM, "X0/TBIO96_CORE_INST/X5__U4_2");
    EXPECT_EQ(l_internal_error_text([&] { l_map_phyclk(b, a); }), "x0/tbio96_core_inst/x5/u4_2");
}

// ---- the dispatcher reaches both maps

TEST_F(TbIo96TimingLanes, TheTimingPassHandsLanesAndPhyClocksToTheirMaps)
{
    TIMING_BENCH b;
    CDB_ATOM_NODE* lane = l_lane(b);
    CDB_ATOM_NODE* phyclk = b.atom(CDB_ATOM_IO48_PHYCLK_ENUM, sim::tb_io96_blc::phyclk(false));
    b.feed(phyclk, 14794);   // 14797 unconnected: the second copy of lane pair 0/1 is kept
    // Called for the whole configuration, without naming an atom or a map: the dispatcher has to
    // choose each map from the type of the atom.
    l_port_map(&b.ports, b.config(), &b.chip, U2B2_PORT_MAP_TYPE_TIMING);
    const LINES lanes = b.lines_of(lane);
    // Looks for one characteristic line and not for the full list, because the pass may also write
    // entries from steps other than the lane's own map.
    EXPECT_NE(std::find(lanes.begin(), lanes.end(), reg(lane, "lane_reg", k_lane + ":clk_pll")), lanes.end());
    const LINES phyclks = b.lines_of(phyclk);
    // The entry stands only if the second copy is kept; had the first been chosen, 14794 would
    // have been among the dropped terminals.
    EXPECT_NE(std::find(phyclks.begin(), phyclks.end(), entry(phyclk, oport(14794), 0, k_m204_late)), phyclks.end());
}

} // namespace
