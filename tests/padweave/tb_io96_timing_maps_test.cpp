// The timing maps of the TB IO96 bank's I/O buffers, DQ/DQS strobe inputs and hard blocks: the
// entries each writes, by case.
#include <u2b2_ioss_tb_io96_port_map.h>
#include <u2b2_ioss_tb_io96_timing_maps.h>

#include <amm/amm_atom_mod_utility.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cdb/cdb_lutmask.h>
#include <dsym/dsym.h>
#include <msg/msg_internal_error.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_port_map.h>

#include <gtest/gtest.h>

#include "tb_timing_bench.h"

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace U2B2_IOSS_UTILS;
using namespace tb_timing;

using TbIo96TimingMaps = TB_TRANSLATOR_TEST;

// ---- I/O-standard classes

TEST_F(TbIo96TimingMaps, IoStandardsFallIntoTheirClassesAndOthersAreUnknown)
{
    struct CASE {
        int standard;
        const char* expected;   // the class, or the internal error's text
    };
    // Neighbouring numbers pin the edges of the classes: 17 is SE_NON_VREF but 18 is unknown, 59
    // is LVDS but 60 and 65 are not, 66 is again, and 128 is the last LVDS value before an unknown
    // 129. Zero, a negative and a very large number have to end in the same error rather than in a
    // default class.
    const CASE cases[] = {
        {4, "SE_NON_VREF"},     {17, "SE_NON_VREF"},     {33, "SE_WITH_VREF"},  {120, "SE_WITH_VREF"},
        {78, "DIFF_WITH_VREF"}, {122, "DIFF_WITH_VREF"}, {59, "LVDS"},          {66, "LVDS"},
        {128, "LVDS"},          {60, "Unknown I/O Standard"}, {65, "Unknown I/O Standard"},
        {0, "Unknown I/O Standard"}, {3, "Unknown I/O Standard"}, {18, "Unknown I/O Standard"},
        {129, "Unknown I/O Standard"}, {-7, "Unknown I/O Standard"}, {100000, "Unknown I/O Standard"},
    };
    TIMING_BENCH b;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.standard);
        // All rows share one bench, so the counter gives each row's pad its own name.
        CDB_ATOM_NODE* pad = b.design.add_atom(CDB_ATOM_IO_PAD_ENUM, "pad" + std::to_string(b.n++));
        b.set(pad, "io_standard", c.standard);
        std::string got;
        // The call runs under the error catcher because unknown standards raise instead of
        // returning. "(none)" means nothing was raised and the returned class counts; otherwise
        // the error text is compared, so one expected string serves both outcomes.
        const std::string error = l_internal_error_text([&] { got = categorize_io_standards(&b.netlist, int(pad->get_id())); });
        EXPECT_EQ(error == "(none)" ? got : error, c.expected);
    }
}

// ---- input and output buffers

struct BUFFER_PADS {
    CDB_ATOM_NODE* pad;
    CDB_ATOM_NODE* buffer;
};

// An input buffer of lane 1, group 2, wrapper 1 (bottom tile) fed by a pad of that standard; its
// output and its second input connected.
BUFFER_PADS l_ibuf(TIMING_BENCH& b, int standard, unsigned wrapper = 1)
{
    CDB_ATOM_NODE* pad = b.design.add_atom(CDB_ATOM_IO_PAD_ENUM, "pad" + std::to_string(b.n++));
    b.set(pad, "io_standard", standard);
    CDB_ATOM_NODE* ibuf = b.atom(CDB_ATOM_IO_IBUF_ENUM, sim::tb_io96_blc::io_buffer(false, 1, 2, wrapper));
    // The pad's output on the buffer's input 10 is the link by which the map gets from the buffer
    // to the standard that is set on the pad.
    b.design.connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, in(10), 0);
    b.feed(ibuf, 114);
    b.drive(ibuf, 11);
    return {pad, ibuf};
}

TEST_F(TbIo96TimingMaps, InputBufferPortsFollowThePadsClass)
{
    // The block path carries the site: x1 is the lane and the 2 that ends xiobuf_x2_2 is the
    // group. The wrapper is not in the path and can only show in the port name.
    const std::string pair = k_tile + "/x1/u1_2/x0/xiobuf_x2_2";
    struct CASE {
        int standard;
        const char* port;
        // Whether the entry seeded on input 11 survives the map. The two differential rows lose
        // it.
        bool second_input_kept;
    };
    // All rows use wrapper 1. The single-ended classes take the wrapper into the port name, giving
    // pad_resout1, while DIFF_WITH_VREF and LVDS use a port numbered 0 on the same wrapper.
    // Standard 122 also gets a separate _dqs port.
    const CASE cases[] = {
        {4, "pad_resout1", true},
        {120, "pad_resout1", true},
        {122, "pad_resout0_dqs", false},
        {59, "pad_resout0", false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.standard);
        TIMING_BENCH b;
        const BUFFER_PADS p = l_ibuf(b, c.standard);
        // The seeded entry makes a removal visible. Without it, a map that removes input 11's
        // entry and one that ignores the input would leave the same result.
        b.seed(p.buffer, dsym_enum_to_symbol(in(11)));
        l_timing_port_map_ibuf(p.buffer->get_id(), b.config(), &b.ports, b.dev());
        // Input 10 and output 114 get the same port name but on different blocks: the input on the
        // buffer pair itself, the output on the xrx_x2 block inside it.
        LINES expected = {entry(p.buffer, iport(10), 0, pair + ":" + c.port),
                          entry(p.buffer, oport(114), 0, pair + "/xrx_x2:" + c.port)};
        if (c.second_input_kept)
            expected.push_back(stale(p.buffer, iport(11)));
        // Both sides are sorted and compared whole, so the order of writing does not matter but an
        // extra or a missing entry fails the row.
        EXPECT_EQ(b.lines_of(p.buffer), sorted(expected));
    }
}

TEST_F(TbIo96TimingMaps, InputBufferWithoutPadOrOfUnknownStandardIsAnInternalError)
{
    {
        TIMING_BENCH b;
        CDB_ATOM_NODE* ibuf = b.atom(CDB_ATOM_IO_IBUF_ENUM, sim::tb_io96_blc::io_buffer(false, 1, 2, 1));
        // Nothing is connected to input 10 here, so there is no pad to take a standard from, and
        // the map stops with an error instead of assuming a class.
        EXPECT_EQ(l_internal_error_text([&] { l_timing_port_map_ibuf(ibuf->get_id(), b.config(), &b.ports, b.dev()); }), "ot");
    }
    {
        TIMING_BENCH b;
        const BUFFER_PADS p = l_ibuf(b, 60);
        EXPECT_EQ(l_internal_error_text([&] { l_timing_port_map_ibuf(p.buffer->get_id(), b.config(), &b.ports, b.dev()); }),
                  "Unknown I/O Standard");
        // The error has to come before the first entry is written, so that a failed call leaves no
        // half-mapped buffer behind.
        EXPECT_TRUE(b.lines_of(p.buffer).empty());
    }
}

// An output buffer of lane 1, group 2 driving a pad of that standard; data, output enable and the
// second output connected.
BUFFER_PADS l_obuf(TIMING_BENCH& b, int standard, unsigned wrapper, int diff_din)
{
    CDB_ATOM_NODE* pad = b.design.add_atom(CDB_ATOM_IO_PAD_ENUM, "pad" + std::to_string(b.n++));
    b.set(pad, "io_standard", standard);
    // The differential data setting belongs to the pad, not to the buffer, so the map has to reach
    // the pad for it just as it does for the standard.
    b.set(pad, "pad_diff_din", diff_din);
    CDB_ATOM_NODE* obuf = b.atom(CDB_ATOM_IO_OBUF_ENUM, sim::tb_io96_blc::io_buffer(false, 1, 2, wrapper));
    // Output 114 leads to the pad, the reverse of the input buffer's direction. The pad is the
    // only fanout, so it is also the first one, which is where the map looks.
    b.design.connect(obuf, out(114), 0, pad, DB_IPORT_PAD_IN, 0);
    b.drive(obuf, 9);
    b.drive(obuf, 22);
    b.feed(obuf, 115);
    return {pad, obuf};
}

TEST_F(TbIo96TimingMaps, OutputBufferPortsFollowThePadsClass)
{
    const std::string tx = k_tile + "/x1/u1_2/x0/xiobuf_x2_2/xtx_x2:";
    struct CASE {
        int standard;
        unsigned wrapper;
        int diff_din;
        std::vector<std::pair<unsigned, std::string>> inputs;   // port, block port
        std::string padsig;
        bool lvds;   // 115's entry removed, 22's left
    };
    // In the first three rows the port numbers follow the wrapper, and 122 shows that pad_diff_din
    // 1 changes nothing there. In the LVDS rows the number is fixed: 59 sits on wrapper 1 but gets
    // din0 and padsig0. With pad_diff_din 1, as for 103, the data input goes to diff_din instead,
    // and port 22 gets no new entry in either LVDS row.
    const CASE cases[] = {
        {4, 1, 0, {{9, "din1"}, {22, "oe1"}}, "padsig1", false},
        {120, 0, 0, {{9, "din0"}, {22, "oe0"}}, "padsig0", false},
        {122, 1, 1, {{9, "din1"}, {22, "oe1"}}, "padsig1", false},
        {59, 1, 0, {{9, "din0"}}, "padsig0", true},
        {103, 0, 1, {{9, "diff_din"}}, "padsig0", true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.standard);
        TIMING_BENCH b;
        const BUFFER_PADS p = l_obuf(b, c.standard, c.wrapper, c.diff_din);
        b.seed(p.buffer, dsym_enum_to_symbol(out(115)));
        // Port 22 is seeded to show that the map adds to its entries without clearing them. The
        // seeded one stays in all rows, and in the first three the new oe entry stands beside it.
        b.seed(p.buffer, dsym_enum_to_symbol(in(22)));
        l_timing_port_map_obuf(p.buffer->get_id(), b.config(), &b.ports, b.dev());
        const std::string path = k_tile + "/x1/u1_2/x0/xiobuf_x2_2/xtx_x2:";
        LINES expected = {entry(p.buffer, oport(114), 0, path + c.padsig), stale(p.buffer, iport(22))};
        for (const auto& [port, name] : c.inputs)
            expected.push_back(entry(p.buffer, iport(port), 0, path + name));
        // Only the LVDS rows drop the entry of output 115, although that output is connected in
        // all of them.
        if (!c.lvds)
            expected.push_back(stale(p.buffer, oport(115)));
        EXPECT_EQ(b.lines_of(p.buffer), sorted(expected));
    }
    (void)tx;
}

TEST_F(TbIo96TimingMaps, AnOutputBufferWhoseFirstFanoutIsNoPadIsAnInternalError)
{
    TIMING_BENCH b;
    CDB_ATOM_NODE* obuf = b.atom(CDB_ATOM_IO_OBUF_ENUM, sim::tb_io96_blc::io_buffer(false, 1, 2, 1));
    CDB_ATOM_NODE* not_a_pad = b.core();
    // The atom carries a valid standard so that only the check of its kind can fail. Without it,
    // an error about the standard could hide a missing pad check.
    b.set(not_a_pad, "io_standard", 4);
    b.design.connect(obuf, out(114), 0, not_a_pad, in(12), 0);
    EXPECT_EQ(l_internal_error_text([&] { l_timing_port_map_obuf(obuf->get_id(), b.config(), &b.ports, b.dev()); }),
              "pad_atom->is_io_pad()");
}

// ---- DQ/DQS inputs

TEST_F(TbIo96TimingMaps, TileControllerStrobeInputsGoToTheirDriversBuffer)
{
    TIMING_BENCH b;
    CDB_ATOM_NODE* tile = b.atom(CDB_ATOM_TILE_CTRL_ENUM, sim::tb_io96_blc::tile_ctrl(false));
    // 14525: a driver on wrapper 1 with its second input connected; 14527: on wrapper 1 without.
    const BUFFER_PADS paired = l_ibuf(b, 122, 1);
    // This buffer has no pad, and the map must manage without one: the strobe's port comes from
    // the driver's site and its second input. With that input open, wrapper 1 gives pad_resout1.
    CDB_ATOM_NODE* single = b.atom(CDB_ATOM_IO_IBUF_ENUM, sim::tb_io96_blc::io_buffer(false, 3, 4, 1));
    b.design.connect(paired.buffer, out(114), 0, tile, in(14525), 0);
    b.design.connect(single, out(114), 0, tile, in(14527), 0);
    // 14526 tied without a driver loses its entry; 14540 is no strobe input and keeps its own.
    b.design.tie_off(tile, in(14526), 0, CDB_TIE_OFF_GND);
    b.drive(tile, 14540);
    // The seeded entries tell the two cases apart: 14526 is missing from the expected list because
    // its entry must go, while 14540's must still be there after the call.
    b.seed(tile, dsym_enum_to_symbol(in(14526)));
    b.seed(tile, dsym_enum_to_symbol(in(14540)));
    l_timing_port_map_tile_ctrl_dqs_iterms(tile, b.config(), &b.ports, b.dev());
    // Each entry belongs to the tile controller's input but names a block at the driving buffer's
    // site. The driver of 14527 is in lane 3, group 4, so the path runs through x3 and ends in
    // xiobuf_x2_4, with nothing of the tile controller's own site in it.
    EXPECT_EQ(b.lines_of(tile),
              sorted({entry(tile, iport(14525), 0, k_tile + "/x1/u1_2/x0/xiobuf_x2_2/xrx_x2:pad_resout0_dqs"),
                      entry(tile, iport(14527), 0, k_tile + "/x3/u1_2/x0/xiobuf_x2_4/xrx_x2:pad_resout1"),
                      stale(tile, iport(14540))}));
}

TEST_F(TbIo96TimingMaps, ReadSamplersOfAPairedDriverHoldNoRegisterOnBothWrappers)
{
    struct CASE {
        bool paired;
        std::vector<std::string> wrappers;   // the xioereg_x1_ pieces, in order
    };
    // A driver on wrapper 1 gives that wrapper first and, when paired, wrapper 0 after it. The
    // list is compared unsorted, so this order is part of the check.
    const CASE cases[] = {{true, {"1", "0"}}, {false, {"1"}}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.paired);
        TIMING_BENCH b;
        CDB_ATOM_NODE* lane = b.atom(CDB_ATOM_IO_12_LANE_ENUM, sim::tb_io96_blc::lane(false, 1));
        CDB_ATOM_NODE* driver = b.atom(CDB_ATOM_IO_IBUF_ENUM, sim::tb_io96_blc::io_buffer(false, 1, 2, 1));
        if (c.paired)
            b.drive(driver, 11);
        // The map works on a single input term, so the term made by the connection is kept and
        // handed over together with its atom.
        CDB_ATOM_ITERM* term = b.design.connect(driver, out(114), 0, lane, in(14245), 0);
        U2B2_CONFIG* lane_config = b.sub("x0/tbio96_core_inst/tbio48tile_bot/x1/u1_0/x0");
        // The config is passed straight on to the map, so a path that does not resolve has to end
        // the test here.
        ASSERT_NE(lane_config, nullptr);
        l_unregister_map_dqs_iterms(lane, term, lane_config, &b.ports, b.dev());
        std::vector<std::string> expected;
        // Each wrapper yields every pairing of two data ports with four clock ports, 8 in all, so
        // a paired driver gives 16 pairs and a single one 8. The data port changes more slowly
        // than the clock, and the recorded pairs must come in that order.
        for (const std::string& w : c.wrappers) {
            const std::string s = k_tile + "/x1/u1_0/x0/custom_wrapper/xioereg_x2_2/xioereg_x1_" + w + "/xread_samplers:";
            for (const char* data : {"dq_in_del[0]", "dq_in_del[1]"})
                for (const char* clock : {"dqs_out_a[0]", "dqs_out_b[0]", "dqs_out_a[1]", "dqs_out_b[1]"})
                    expected.push_back(s + clock + " " + s + data);
        }
        std::vector<std::string> got;
        for (const U2B2_PORT_MAP_DB::REGISTER_PAIR& pair : b.ports.register_pairs()) {
            EXPECT_EQ(pair.atom_id, lane->get_id());
            // The pairs are recorded as not registered: they take the register relation away
            // between a strobe clock and a data port rather than set one up.
            EXPECT_FALSE(pair.registered);
            got.push_back(b.handle(pair.clock) + " " + b.handle(pair.data));
        }
        EXPECT_EQ(got, expected);
    }
}

TEST_F(TbIo96TimingMaps, AStrobeInputWithoutDriverIsAnInternalError)
{
    TIMING_BENCH b;
    CDB_ATOM_NODE* lane = b.atom(CDB_ATOM_IO_12_LANE_ENUM, sim::tb_io96_blc::lane(false, 1));
    // A tie-off yields a term that exists but has no driver. The tile controller's strobe map
    // accepts such an input and drops its entry, but the two functions called here raise an error,
    // so their callers must sort driverless terms out first.
    CDB_ATOM_ITERM* term = b.design.tie_off(lane, in(14245), 0, CDB_TIE_OFF_GND);
    EXPECT_EQ(l_internal_error_text([&] { l_unregister_map_dqs_iterms(lane, term, b.config(), &b.ports, b.dev()); }),
              "dqs_driver");
    EXPECT_EQ(l_internal_error_text(
                  [&] { l_timing_port_map_dq_dqs_iterms_helper(lane, term, b.config(), &b.ports, b.dev()); }),
              "dqs_driver");
}

// ---- IOSSM

TEST_F(TbIo96TimingMaps, IossmInputsOutputsAndItsClockRegister)
{
    const std::string ssm = k_bank + "/x0/tbio96_core_inst/iossm_inst:";
    // The clock is tried both ways because its entries do not simply vanish when it is open: the
    // block's clock port then gets an unregister entry instead.
    for (bool clock_connected : {false, true}) {
        SCOPED_TRACE(clock_connected);
        TIMING_BENCH b;
        CDB_ATOM_NODE* a = b.atom(CDB_ATOM_IOSSM_ENUM, sim::tb_io96_blc::iossm());
        // The index is carried into the block port: bit 5 becomes f2c_slave0_writedata[5]. The
        // single-bit read input at index 0 gets a plain name without brackets.
        b.drive(a, 14321, 5);
        b.drive(a, 14319);
        if (clock_connected)
            b.drive(a, 14317);
        b.drive(a, DB_IPORT_CLKIN);   // connected, outside the table: loses its entry
        b.seed(a, dsym_enum_to_symbol(DB_IPORT_CLKIN));
        b.feed(a, 14933, 3);
        b.feed(a, 4640);              // connected output outside the table
        b.seed(a, dsym_enum_to_symbol(out(4640)));
        l_timing_port_map_iossm(a->get_id(), b.config(), &b.ports, b.dev());
        // The seeded entries of CLKIN and of output 4640 are left out of this list, so the whole
        // comparison below also proves that connected ports outside the table are cleared, on the
        // input and on the output side.
        LINES expected = {entry(a, iport(14321), 5, ssm + "f2c_slave0_writedata[5]"),
                          entry(a, iport(14319), 0, ssm + "f2c_slave0_read"),
                          entry(a, oport(14933), 3, ssm + "f2c_slave0_readdata[3]")};
        if (clock_connected) {
            expected.push_back(entry(a, iport(14317), 0, ssm + "f2c_slave0_clk"));
            expected.push_back(reg(a, "iossm_tevo_reg", ssm + "f2c_slave0_clk"));
        } else {
            // The unregister entry has no register name; it is tied to the block port alone.
            expected.push_back(unreg(a, "", ssm + "f2c_slave0_clk"));
        }
        EXPECT_EQ(b.lines_of(a), sorted(expected));
    }
}

// ---- SERDES with DPA

TEST_F(TbIo96TimingMaps, SerdesRegistersByModeAndClockSelect)
{
    const std::string lane = k_tile + "/x1/u1_0/x0";
    const std::string s = lane + "/ioserdesdpa_3:";
    struct CASE {
        int mode, clock_select;
        LINES registers;     // name@port on S
        LINES unregisters;   // ports of S
    };
    const LINES dpa = {"dpa_reg@crnt_clk", "dpa_reg2@n_crnt_clk", "dpa_next_reg@next_clk", "dpa_next_reg2@n_next_clk"};
    // The first list is taken by value, so the shared dpa list can be appended to a copy and used
    // again by the next row.
    const auto plus = [](LINES a, const LINES& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The clock select picks the index of the fclk_in and loaden_in ports: 4 puts the registers on
    // index 0 and 2 puts them on index 1, and the index not chosen is unregistered. Mode 3 has the
    // dpa registers alone and writes nothing for fclk_in or loaden_in. Mode 0 has no dpa
    // registers, so their four clocks are unregistered too.
    const CASE cases[] = {
        {1, 4, plus({"rx_internal_reg@fclk_in[0]", "rx_internal_reg2@loaden_in[0]"}, dpa), {"fclk_in[1]", "loaden_in[1]"}},
        {3, 4, dpa, {}},
        {0, 2, {"tx_internal_reg@fclk_in[1]", "tx_internal_reg2@loaden_in[1]"},
         {"fclk_in[0]", "loaden_in[0]", "crnt_clk", "n_crnt_clk", "next_clk", "n_next_clk"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.mode);
        TIMING_BENCH b;
        CDB_ATOM_NODE* a = b.atom(CDB_ATOM_IO_SERDES_DPA_ENUM, sim::tb_io96_blc::serdes(false, 1, 3));
        b.set(a, "serdes_dpa_mode", c.mode);
        b.set(a, "serdes_dpa_clk_sel", c.clock_select);
        l_timing_port_map_serdes_dpa(a->get_id(), b.config(), &b.ports, b.dev());
        // These six unregister entries are due in all modes. They lie outside the SERDES block, in
        // the lane's register and data buffer blocks and in the tile's u4_0 block.
        LINES expected = {
            unreg(a, "", lane + "/ioereg_top_3_/ioereg_pnr_x2/write_path:phy_clk_lane_tmux_p"),
            unreg(a, "", lane + "/ioereg_top_3_/ioereg_pnr_x2/write_path:phy_clk_lane_tmux_n"),
            unreg(a, "", lane + "/data_buffer:phy_clk[0]"), unreg(a, "", lane + "/data_buffer:phy_clk[1]"),
            unreg(a, "", k_tile + "/x5/u4_0/x0:phy_clk[0]"), unreg(a, "", k_tile + "/x5/u4_0/x0:phy_clk[1]")};
        // Each item is split at the '@': "dpa_reg@crnt_clk" gives register dpa_reg on port
        // crnt_clk of the SERDES block.
        for (const std::string& r : c.registers)
            expected.push_back(reg(a, r.substr(0, r.find('@')), s + r.substr(r.find('@') + 1)));
        for (const std::string& port : c.unregisters)
            expected.push_back(unreg(a, "", s + port));
        EXPECT_EQ(b.lines_of(a), sorted(expected));
    }
}

// ---- CPA

TEST_F(TbIo96TimingMaps, CpaPhaseAdjustRegistersFollowItsCoreClocks)
{
    const std::string cpa = k_tile + "/x5/u1_0/x0";
    const std::string pa = cpa + "/xio_phase_adjust/xio_pa_feedback_div_";
    struct CASE {
        CDB_ATOM_TYPE type;
        std::string blc;
        unsigned core_clock;   // terms B (index 0) and C (index 1)
    };
    const CASE cases[] = {
        {CDB_ATOM_CPA_ENUM, sim::tb_io96_blc::cpa(false), 727},
        // A tile controller's CPA: its own site followed by u1_0/x0, its core clock 14543.
        {CDB_ATOM_TILE_CTRL_ENUM, sim::tb_io96_blc::tile_ctrl(false), 14543},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.blc);
        TIMING_BENCH b;
        CDB_ATOM_NODE* a = b.atom(c.type, c.blc);
        // Connecting one clock and leaving the other open puts both outcomes into one run, and
        // shows that the two indices are judged separately.
        b.drive(a, c.core_clock, 1);   // C connected, B not
        l_timing_port_map_cpa(a->get_id(), b.config(), &b.ports, b.dev());
        // Index 0 is open, so its core and periphery dividers are unregistered, still under their
        // register names, while the index 1 pair is registered. Both kinds of atom must give this
        // same list, with blocks under u1_0/x0 in either case.
        const LINES expected = {
            unreg(a, "pa_feedback_div_core0_reg", pa + "c0:clk_in"),
            unreg(a, "pa_feedback_div_periph0_reg", pa + "p0:clk_in"),
            reg(a, "pa_feedback_div_core1_reg", pa + "c1:clk_in"),
            reg(a, "pa_feedback_div_periph1_reg", pa + "p1:clk_in"),
            reg(a, "pa_pd2", pa + "p1:clk_out_p"),
            reg(a, "pa_pnr_reg", cpa + ":phy_clk_phs[0]"),
            reg(a, "fifo_ptr_reg", cpa + ":core_clk_in[0]"),
            unreg(a, "", cpa + "/xio_phase_align_pnr:periphery_clk_in[0]"),
            unreg(a, "", cpa + "/xio_phase_align_pnr:periphery_clk_in[1]"),
            unreg(a, "", cpa + "/xio_phase_align_pnr:core_clk_in[0]"),
            unreg(a, "", cpa + "/xio_phase_align_pnr:core_clk_in[1]"),
        };
        EXPECT_EQ(b.lines_of(a), sorted(expected));
    }
}

TEST_F(TbIo96TimingMaps, TheCpaMapOfAnotherKindOfAtomIsAnInternalError)
{
    TIMING_BENCH b;
    // The atom sits on a CPA site but is of another type, so the error must come from the atom's
    // type and not from its location.
    CDB_ATOM_NODE* a = b.atom(CDB_ATOM_IO_SERDES_DPA_ENUM, sim::tb_io96_blc::cpa(false));
    EXPECT_EQ(l_internal_error_text([&] { l_timing_port_map_cpa(a->get_id(), b.config(), &b.ports, b.dev()); }),
              "atom_node->get_basic_type() == BASIC_ATOM_TYPE_SYMBOL(\"CPA\")");
}

// ---- UFI

TEST_F(TbIo96TimingMaps, UfiClocksAndRegistersBySelectModeAndRegisterMode)
{
    // The site's four numbers 0, 1, 2, 1 appear in the path in that order: lab 0, 18-bit group 1,
    // 2-bit group 2, and block 1 of the write and read sides.
    const std::string base = k_bank + "/x0/tbio96core_intf_fs_inst/intf_lab4_0/xufi_18bits_1/xufi_2bits_2";
    const std::string w = base + "/xufi_write_1:", r = base + "/xufi_read_1:";
    struct CASE {
        int select, mode, reg_mode;
        LINES clocks;          // port@block port on the side of the mode
        const char* register_port;   // null: the four unregister entries
    };
    // Select 0 maps the first clock of the mode's side, 5 the second, and 2 both, with the
    // registers on clk0. Register modes 7 and 8 give no registers, yet the clock entries are still
    // written.
    const CASE cases[] = {
        {0, 0, 0, {"14562@" + r + "clk0"}, "clk0"},
        {0, 1, 0, {"14564@" + w + "clk0"}, "clk0"},
        {2, 0, 0, {"14562@" + r + "clk0", "14563@" + r + "clk1"}, "clk0"},
        {2, 1, 0, {"14564@" + w + "clk0", "14565@" + w + "clk1"}, "clk0"},
        {5, 0, 0, {"14563@" + r + "clk1"}, "clk1"},
        {5, 1, 0, {"14565@" + w + "clk1"}, "clk1"},
        {0, 0, 8, {"14562@" + r + "clk0"}, nullptr},
        {5, 1, 7, {"14565@" + w + "clk1"}, nullptr},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.select) + "/" + std::to_string(c.mode) + "/" + std::to_string(c.reg_mode));
        TIMING_BENCH b;
        CDB_ATOM_NODE* a = b.atom(CDB_ATOM_UFI_ENUM, sim::tb_io96_blc::ufi(0, 1, 2, 1));
        b.set(a, "ufi_clk_sel", c.select);
        b.set(a, "ufi_datapath_mode", c.mode);
        b.set(a, "ufi_mode", c.reg_mode);
        // The clocks of the mode's side only: the other side's would be mapped onto the top-level
        // ports that feed them, which this site has no pins for.
        for (unsigned port : c.mode == 0 ? std::vector<unsigned>{14562, 14563} : std::vector<unsigned>{14564, 14565})
            b.drive(a, port);
        l_timing_port_map_ufi(a->get_id(), b.config(), &b.ports, b.dev());
        LINES expected;
        // The port number has five digits, so "14562@..." splits into characters 0 to 4 for the
        // port and everything from character 6 on for the block port. A port number of another
        // length would break this.
        for (const std::string& clock : c.clocks)
            expected.push_back(entry(a, iport(unsigned(std::stoul(clock.substr(0, 5)))), 0, clock.substr(6)));
        // The mode decides which side's clocks are mapped, but not the registers: the write and
        // the read register are both expected in either mode, on the same clock number.
        if (c.register_port != nullptr) {
            expected.push_back(reg(a, "ufi_write_reg", w + c.register_port));
            expected.push_back(reg(a, "ufi_read_reg", r + c.register_port));
        } else {
            for (const std::string& side : {w, r})
                for (const char* port : {"clk0", "clk1"})
                    expected.push_back(unreg(a, "", side + port));
        }
        EXPECT_EQ(b.lines_of(a), sorted(expected));
    }
}

// ---- I/O PLL

TEST_F(TbIo96TimingMaps, IopllRegistersByTypeFeedbackAndCounters)
{
    const std::string base = k_tile + "/x5/u4_3/x0";
    const std::string core = base + "/xiopll_custom/xiopll_core";
    TIMING_BENCH b;
    // Type 2 in feedback mode 7, reference clock selection 5, DPRIO clock tied off, C1 disabled,
    // C4 enabled (but beyond C3), scan-out select 930.
    CDB_ATOM_NODE* a = b.atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, sim::tb_io96_blc::iopll(false));
    EXPECT_TRUE(b.design.set_parameter(a, "iopll_type", "IOPLL_TYPE_2"));
    EXPECT_TRUE(b.design.set_parameter(a, "iopll_feedback", "FEEDBACK_7"));
    EXPECT_TRUE(b.design.set_parameter(a, "iopll_clkin_0_src", "CLKIN_SRC_5"));
    // C1 is left out on purpose, so that a disabled counter lies between enabled ones and each
    // counter has to be judged by its own setting.
    for (const char* on : {"iopll_c0_out_en", "iopll_c2_out_en", "iopll_c3_out_en", "iopll_c4_out_en", "iopll_so_clk_sel_1"})
        b.set_bool(a, on, true);
    l_timing_port_map_iopll(a->get_id(), b.config(), &b.ports, b.dev());
    // C1 keeps its register name although it is unregistered, while C4 has no entry at all even
    // though it is enabled, since the counters stop at C3 for this type. The M counter's register
    // sits on fbclk_mcnt here, so vcoph[0] of the same block needs an unregister entry of its own.
    const LINES expected = {
        reg(a, "mcntr_reg", core + "/xmcnt_iopll:fbclk_mcnt"),
        unreg(a, "", core + "/xmcnt_iopll:vcoph[0]"),
        reg(a, "ncntr_reg", core + "/xncnt_iopll:clk"),
        reg(a, "pll_refclk_reg", base + ":coreclkin"),
        reg(a, "pll_vco_min_pulse", core + ":vcoph[0]"),
        reg(a, "pll_feedback_reg", core + "/xfb:clkout"),
        reg(a, "pll_lock_reg", base + "/xfpll_ctrl:lock"),
        reg(a, "pll_e_reg", core + "/xncnt_iopll:clkout"),
        reg(a, "pll_ctrl_reg", base + "/xfpll_ctrl:pllrefclk"),
        unreg(a, "", base + "/xdprio_dps_iopll:core_avl_clk"),
        reg(a, "c0cntr_reg", base + "/xiopll_custom/xccnt_iopll0:vcoph[0]"),
        unreg(a, "c1cntr_reg", base + "/xiopll_custom/xccnt_iopll1:vcoph[0]"),
        reg(a, "c2cntr_reg", base + "/xiopll_custom/xccnt_iopll2:vcoph[0]"),
        reg(a, "c3cntr_reg", base + "/xiopll_custom/xccnt_iopll3:vcoph[0]"),
        reg(a, "pll_so_reg0", base + "/xiopll_custom/xclkin_sw/xpm_pll_so:clk[0]"),
        reg(a, "pll_so_reg1", base + "/xiopll_custom/xclkin_sw/xpm_pll_so:clk[1]"),
    };
    EXPECT_EQ(b.lines_of(a), sorted(expected));
}

TEST_F(TbIo96TimingMaps, IopllOfAnotherTypeHasAllNineCounters)
{
    const std::string base = k_tile + "/x5/u4_3/x0";
    const std::string core = base + "/xiopll_custom/xiopll_core";
    TIMING_BENCH b;
    CDB_ATOM_NODE* a = b.atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, sim::tb_io96_blc::iopll(false));
    // No counter output is enabled and no reference clock source is set, which is why the counters
    // and coreclkin come out unregistered below.
    EXPECT_TRUE(b.design.set_parameter(a, "iopll_type", "IOPLL_TYPE_1"));
    b.drive(a, 469);   // the DPRIO clock driven
    l_timing_port_map_iopll(a->get_id(), b.config(), &b.ports, b.dev());
    // Compared with the type 2 case, the M counter's register is on vcoph[0] itself, the driven
    // input 469 brings pll_dprio_reg in place of an unregister entry, and the second scan-out
    // register is unregistered because its select is not set.
    LINES expected = {
        reg(a, "mcntr_reg", core + "/xmcnt_iopll:vcoph[0]"),
        reg(a, "ncntr_reg", core + "/xncnt_iopll:clk"),
        unreg(a, "", base + ":coreclkin"),
        reg(a, "pll_vco_min_pulse", core + ":vcoph[0]"),
        reg(a, "pll_feedback_reg", core + "/xfb:clkout"),
        reg(a, "pll_lock_reg", base + "/xfpll_ctrl:lock"),
        reg(a, "pll_e_reg", core + "/xncnt_iopll:clkout"),
        reg(a, "pll_ctrl_reg", base + "/xfpll_ctrl:pllrefclk"),
        reg(a, "pll_dprio_reg", base + "/xdprio_dps_iopll:core_avl_clk"),
        reg(a, "pll_so_reg0", base + "/xiopll_custom/xclkin_sw/xpm_pll_so:clk[0]"),
        unreg(a, "pll_so_reg1", base + "/xiopll_custom/xclkin_sw/xpm_pll_so:clk[1]"),
    };
    // Counters 0 to 8 are all listed although none is enabled, so this type must write an entry
    // even for a counter that is off.
    for (int i = 0; i < 9; ++i)
        expected.push_back(unreg(a, "c" + std::to_string(i) + "cntr_reg",
                                 base + "/xiopll_custom/xccnt_iopll" + std::to_string(i) + ":vcoph[0]"));
    EXPECT_EQ(b.lines_of(a), sorted(expected));
}

// ---- tile controller

TEST_F(TbIo96TimingMaps, TileControllerClockPairsRegistersAndCoreUse)
{
    const std::string clk = k_tile + "/x5/u4_2/x0:";
    const std::string hmc = k_tile + "/x5/u4_0/x0:";
    enum class CORE { none, constants, input, output };
    struct CASE {
        const char* what;
        bool right_first, left_second;   // 15219[0] / 15222[0] connected
        // How the tile is used by the core. Only a real input or output connection counts; inputs
        // fed by constant cells must be treated like no use.
        CORE core;
        bool hmc0, hmc1;                 // 14556 indices connected
        unsigned mapped_right, mapped_left;   // the phy_clk_phs output mapped on each side
    };
    // Each side has two candidate outputs. 15219 is taken when connected, otherwise 15220; 15222
    // is taken when connected, otherwise 15221. The last two rows connect both indices of 14556
    // and still expect no hmc registers, so neither that input nor the clock outputs count as core
    // use.
    const CASE cases[] = {
        {"second right pair, first left pair", false, false, CORE::input, true, false, 15220, 15221},
        {"first right pair, second left pair", true, true, CORE::output, true, true, 15219, 15222},
        {"core use only through constant cells", false, true, CORE::constants, true, true, 15220, 15222},
        {"no core use", true, false, CORE::none, true, true, 15219, 15221},
    };
    // The four dllclk outputs run parallel to the phy_clk_phs ones, so one offset finds the
    // partner: 15222 gives 3 + 15185 = 15188.
    const auto dll_of = [](unsigned phs) { return phs - 15219 + 15185; };   // 15219 -> 15185, ...
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        TIMING_BENCH b;
        CDB_ATOM_NODE* a = b.atom(CDB_ATOM_TILE_CTRL_ENUM, sim::tb_io96_blc::tile_ctrl(false));
        // Every clock output connected at index 0 (and phase 1), so removing shows; the chosen
        // test outputs are connected only when the case says.
        for (unsigned t : {15220u, 15221u, 15185u, 15186u, 15187u, 15188u})
            b.feed(a, t);
        b.feed(a, 15220, 1);
        b.feed(a, 15221, 1);
        if (c.right_first) {
            b.feed(a, 15219);
            b.feed(a, 15219, 1);
        }
        if (c.left_second) {
            b.feed(a, 15222);
            b.feed(a, 15222, 1);
        }
        if (c.hmc0)
            b.drive(a, 14556, 0);
        if (c.hmc1)
            b.drive(a, 14556, 1);
        if (c.core == CORE::constants) {
            // One constant of each value is used, so that neither a low nor a high tie can pass
            // for core use.
            b.drive(a, 14245, 0, b.constant(false));
            b.drive(a, 14513, 0, b.constant(true));
        } else if (c.core == CORE::input) {
            b.drive(a, 14542);
        } else if (c.core == CORE::output) {
            b.feed(a, 15209);
        }
        // Stale entries of every connected clock output, to see which pairs lose theirs.
        for (unsigned t : {15219u, 15220u, 15221u, 15222u, 15185u, 15186u, 15187u, 15188u})
            for (uint16_t i : {uint16_t(0), uint16_t(1)})
                if (cdb_is_connected(a->get_output_term_by_type(out(t), i), CDB_TRAVERSE_HIERARCHY))
                    b.seed(a, dsym_enum_to_symbol(out(t)), i);
        l_timing_port_map_tile_ctrl(a->get_id(), b.config(), &b.ports, U2B2_PORT_MAP_TYPE_TIMING, b.dev());

        LINES expected = {reg(a, "dll_reg", clk + "dllclk_in")};
        // A chosen output keeps its seeded entry and gains a new one; a connected output that was
        // not chosen loses its own. In the second row 15219 and 15222 are mapped with partners
        // 15185 and 15188, so the entries of 15220, 15221, 15186 and 15187 must be gone, which the
        // whole comparison checks by their absence.
        for (unsigned phs : {c.mapped_right, c.mapped_left}) {
            const std::string side = phs <= 15220 ? "right" : "left";
            for (uint16_t i : {uint16_t(0), uint16_t(1)}) {
                expected.push_back(stale(a, oport(phs), i));
                expected.push_back(entry(a, oport(phs), i, clk + "phy_clk_phs_" + side + "[" + std::to_string(i) + "]"));
            }
            expected.push_back(stale(a, oport(dll_of(phs))));
            expected.push_back(entry(a, oport(dll_of(phs)), 0, clk + "dllclk_" + side));
        }
        // An hmc register needs both core use and its own index of 14556. In the first row only
        // index 0 is connected, so hmc_reg0 is set on phy_clk[0] and phy_clk[1] gets an unregister
        // entry without a name.
        const bool used = c.core == CORE::input || c.core == CORE::output;
        expected.push_back(used && c.hmc0 ? reg(a, "hmc_reg0", hmc + "phy_clk[0]") : unreg(a, "", hmc + "phy_clk[0]"));
        expected.push_back(used && c.hmc1 ? reg(a, "hmc_reg1", hmc + "phy_clk[1]") : unreg(a, "", hmc + "phy_clk[1]"));
        EXPECT_EQ(b.lines_of(a), sorted(expected));
    }
}

// ---- the dispatcher reaches the maps

TEST_F(TbIo96TimingMaps, TheTimingPassHandsBuffersAndHardBlocksToTheirMaps)
{
    TIMING_BENCH b;
    // Wrapper 0 with a single-ended standard gives pad_resout0, the counterpart of the pad_resout1
    // that the input buffer test expects on wrapper 1.
    const BUFFER_PADS p = l_ibuf(b, 4, 0);
    CDB_ATOM_NODE* pll = b.atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, sim::tb_io96_blc::iopll(true));
    // The maps are not called directly here. The whole chip is handed to the dispatcher, which has
    // to find both atoms and choose the map for each.
    l_port_map(&b.ports, b.config(), &b.chip, U2B2_PORT_MAP_TYPE_TIMING);
    const LINES ibuf = b.lines_of(p.buffer);
    // One telling entry per atom is searched for rather than the whole list, since the contents
    // are covered by the tests above and only the hand-over matters here.
    EXPECT_NE(std::find(ibuf.begin(), ibuf.end(),
                        entry(p.buffer, iport(10), 0, k_tile + "/x1/u1_2/x0/xiobuf_x2_2:pad_resout0")),
              ibuf.end());
    const LINES plls = b.lines_of(pll);
    EXPECT_NE(std::find(plls.begin(), plls.end(),
                        reg(pll, "pll_lock_reg", k_bank + "/x0/tbio96_core_inst/tbio48tile_top/x5/u4_3/x0/xfpll_ctrl:lock")),
              plls.end());
}

} // namespace
