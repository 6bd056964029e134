// The TB IO96 atom classification: the register on each path of a pad, the local core-side tests
// of terminals, the UFI datapath mode, where an I/O PLL is placed and the two atom tests.
#include <u2b2_ioss_tb_io96_atom_classification.h>

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <hdb/hdb_instance_name.h>
#include <msg/msg_internal_error.h>

#include <sim/devices/tb_io96.h>
#include <sim/netlist_builder.h>

#include <gtest/gtest.h>

#include "tb_translator_bench.h"

#include <functional>
#include <string>

namespace {

using namespace U2B2_IOSS_UTILS;

DB_INPUT_PORT_TYPE in(unsigned n) { return DB_INPUT_PORT_TYPE(n); }
DB_OUTPUT_PORT_TYPE out(unsigned n) { return DB_OUTPUT_PORT_TYPE(n); }

// A pad with its output buffer (pad input 25 from buffer output 114) and input buffer (pad output
// 116 to buffer input 10).
struct PAD_NETLIST {
    // n must stay declared before pad: members are initialised in declaration order, and pad is
    // created from n.
    sim::netlist_builder n;
    CDB_ATOM_NODE* pad = n.add_atom(CDB_ATOM_IO_PAD_ENUM, "pad");
    CDB_ATOM_NODE* obuf = nullptr;
    CDB_ATOM_NODE* ibuf = nullptr;

    // Adds a new buffer on each call, so a case that needs the buffer twice keeps the returned
    // pointer instead of calling again.
    CDB_ATOM_NODE* with_obuf()
    {
        obuf = n.add_atom(CDB_ATOM_IO_OBUF_ENUM, "obuf");
        n.connect(obuf, out(114), 0, pad, in(25), 0);
        return obuf;
    }
    CDB_ATOM_NODE* with_ibuf()
    {
        ibuf = n.add_atom(CDB_ATOM_IO_IBUF_ENUM, "ibuf");
        n.connect(pad, out(116), 0, ibuf, in(10), 0);
        return ibuf;
    }
    CDB_ATOM_NODE* add(CDB_ATOM_TYPE type, const std::string& name) { return n.add_atom(type, name); }
};

// Turns a null result into the text (none), so that a case expecting no atom can be compared like
// the others and a failure message shows which atom was found instead.
std::string name_of(const CDB_ATOM_NODE* atom)
{
    return atom == nullptr ? "(none)" : atom->get_instance_name()->get_leaf();
}

struct PATH_CASE {
    const char* what;
    std::function<void(PAD_NETLIST&)> build;
    const char* expected;   // leaf name of the atom found
};

// The walk goes backwards from pad input 25 to the buffer and from its data input 9 to the driver.
// An output FF or an output DDIO is accepted there, while an output-enable FF or a core FF in the
// same place gives none. A pseudo-differential output in between is passed through on its true
// side but not on its complement side.
TEST(TbIo96PadPaths, TheRegisterOnTheOutputPath)
{
    const PATH_CASE cases[] = {
        {"no output buffer", [](PAD_NETLIST&) {}, "(none)"},
        {"a buffer without driver", [](PAD_NETLIST& p) { p.with_obuf(); }, "(none)"},
        {"output FF (397)",
         [](PAD_NETLIST& p) { p.n.connect(p.add(CDB_ATOM_IO_OUTPUT_FF_ENUM, "reg"), out(10), 0, p.with_obuf(), in(9), 0); },
         "reg"},
        {"output DDIO",
         [](PAD_NETLIST& p) { p.n.connect(p.add(CDB_ATOM_DDIO_OUT_ENUM, "ddio"), out(3), 0, p.with_obuf(), in(9), 0); },
         "ddio"},
        {"output-enable FF (398) on the data path",
         [](PAD_NETLIST& p) { p.n.connect(p.add(CDB_ATOM_IO_OE_FF_ENUM, "reg"), out(10), 0, p.with_obuf(), in(9), 0); },
         "(none)"},
        {"a core FF (not modal)",
         [](PAD_NETLIST& p) { p.n.connect(p.add(CDB_ATOM_FF_ENUM, "reg"), out(10), 0, p.with_obuf(), in(9), 0); },
         "(none)"},
        {"through the true side of a pseudo-differential output",
         [](PAD_NETLIST& p) {
             // The chain is reg 10 to pdo 10, pdo 114 to obuf 9, obuf 114 to pad 25. The driver of
             // the buffer is not a register, so the search moves on to input 10 of pdo and finds
             // reg.
             CDB_ATOM_NODE* pdo = p.add(CDB_ATOM_PSEUDO_DIFF_OUT_ENUM, "pdo");
             p.n.connect(pdo, out(114), 0, p.with_obuf(), in(9), 0);
             p.n.connect(p.add(CDB_ATOM_IO_OUTPUT_FF_ENUM, "reg"), out(10), 0, pdo, in(10), 0);
         },
         "reg"},
        {"through the complement side (115)",
         [](PAD_NETLIST& p) {
             // Identical to the case before except for output 115 in place of 114, so the none
             // expected here can come only from the side that drives the buffer.
             CDB_ATOM_NODE* pdo = p.add(CDB_ATOM_PSEUDO_DIFF_OUT_ENUM, "pdo");
             p.n.connect(pdo, out(115), 0, p.with_obuf(), in(9), 0);
             p.n.connect(p.add(CDB_ATOM_IO_OUTPUT_FF_ENUM, "reg"), out(10), 0, pdo, in(10), 0);
         },
         "(none)"},
        {"a pseudo-differential output without register",
         [](PAD_NETLIST& p) { p.n.connect(p.add(CDB_ATOM_PSEUDO_DIFF_OUT_ENUM, "pdo"), out(114), 0, p.with_obuf(), in(9), 0); },
         "(none)"},
        {"a buffer that feeds a second pad: ambiguous",
         [](PAD_NETLIST& p) {
             // The register sits where the simple output FF case finds it, but output 114 of the
             // buffer now has two sinks, pad and pad2. The buffer no longer belongs to one pad,
             // and the expected result is none rather than a guess.
             CDB_ATOM_NODE* obuf = p.with_obuf();
             p.n.connect(p.add(CDB_ATOM_IO_OUTPUT_FF_ENUM, "reg"), out(10), 0, obuf, in(9), 0);
             p.n.connect(obuf, out(114), 0, p.add(CDB_ATOM_IO_PAD_ENUM, "pad2"), in(25), 0);
         },
         "(none)"},
    };
    for (const PATH_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        PAD_NETLIST p;
        c.build(p);
        EXPECT_EQ(name_of(get_atom_on_output_path_of_pad(p.pad)), c.expected);
    }
}

// Works like the data path but from buffer input 22, and the register filter is wider: 398, 397
// and a core FF all count, while a DDIO does not. An FF on data input 9 must not be picked up, so
// the two paths stay apart.
TEST(TbIo96PadPaths, TheRegisterOnTheOutputEnablePathIsAnyFf)
{
    const PATH_CASE cases[] = {
        {"no output buffer", [](PAD_NETLIST&) {}, "(none)"},
        {"output-enable FF (398)",
         [](PAD_NETLIST& p) { p.n.connect(p.add(CDB_ATOM_IO_OE_FF_ENUM, "reg"), out(10), 0, p.with_obuf(), in(22), 0); },
         "reg"},
        {"a core FF",
         [](PAD_NETLIST& p) { p.n.connect(p.add(CDB_ATOM_FF_ENUM, "reg"), out(10), 0, p.with_obuf(), in(22), 0); },
         "reg"},
        {"an output FF (397)",
         [](PAD_NETLIST& p) { p.n.connect(p.add(CDB_ATOM_IO_OUTPUT_FF_ENUM, "reg"), out(10), 0, p.with_obuf(), in(22), 0); },
         "reg"},
        {"a DDIO is no FF",
         [](PAD_NETLIST& p) { p.n.connect(p.add(CDB_ATOM_DDIO_OUT_ENUM, "ddio"), out(3), 0, p.with_obuf(), in(22), 0); },
         "(none)"},
        {"an FF on the data input only",
         [](PAD_NETLIST& p) { p.n.connect(p.add(CDB_ATOM_IO_OE_FF_ENUM, "reg"), out(10), 0, p.with_obuf(), in(9), 0); },
         "(none)"},
        {"through the pseudo-differential output's true side (727, input 850)",
         [](PAD_NETLIST& p) {
             // The enable signal has its own way through the pseudo-differential output: reg 10 to
             // pdo 850, then pdo 727 to buffer input 22. The data path uses input 10 and output
             // 114 of the same kind of atom instead.
             CDB_ATOM_NODE* pdo = p.add(CDB_ATOM_PSEUDO_DIFF_OUT_ENUM, "pdo");
             p.n.connect(pdo, out(727), 0, p.with_obuf(), in(22), 0);
             p.n.connect(p.add(CDB_ATOM_IO_OE_FF_ENUM, "reg"), out(10), 0, pdo, in(850), 0);
         },
         "reg"},
        {"through its complement side (726)",
         [](PAD_NETLIST& p) {
             CDB_ATOM_NODE* pdo = p.add(CDB_ATOM_PSEUDO_DIFF_OUT_ENUM, "pdo");
             p.n.connect(pdo, out(726), 0, p.with_obuf(), in(22), 0);
             p.n.connect(p.add(CDB_ATOM_IO_OE_FF_ENUM, "reg"), out(10), 0, pdo, in(850), 0);
         },
         "(none)"},
        {"the output-enable path does not read the data input of the pseudo-differential output",
         [](PAD_NETLIST& p) {
             // Output 727 leads to input 850, which has no driver here. The FF on input 10 belongs
             // to the data path, so finding it would mix up the two signals.
             CDB_ATOM_NODE* pdo = p.add(CDB_ATOM_PSEUDO_DIFF_OUT_ENUM, "pdo");
             p.n.connect(pdo, out(727), 0, p.with_obuf(), in(22), 0);
             p.n.connect(p.add(CDB_ATOM_IO_OE_FF_ENUM, "reg"), out(10), 0, pdo, in(10), 0);
         },
         "(none)"},
    };
    for (const PATH_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        PAD_NETLIST p;
        c.build(p);
        EXPECT_EQ(name_of(get_atom_on_output_enable_path_of_pad(p.pad)), c.expected);
    }
}

// The search runs forwards here: pad output 116 to buffer input 10, then over the fan-out of
// buffer output 114. Since an output can have several sinks, more than one register may qualify,
// and the later match wins. Both the kind of atom, input FF or input DDIO, and the port, 20, have
// to fit.
TEST(TbIo96PadPaths, TheRegisterOnTheInputPathIsTheLastMetOnInput20)
{
    const PATH_CASE cases[] = {
        {"no input buffer", [](PAD_NETLIST&) {}, "(none)"},
        {"input FF (396)",
         [](PAD_NETLIST& p) { p.n.connect(p.with_ibuf(), out(114), 0, p.add(CDB_ATOM_IO_INPUT_FF_ENUM, "reg"), in(20), 0); },
         "reg"},
        {"input DDIO",
         [](PAD_NETLIST& p) { p.n.connect(p.with_ibuf(), out(114), 0, p.add(CDB_ATOM_DDIO_IN_ENUM, "ddio"), in(20), 0); },
         "ddio"},
        {"two registers on input 20: the last in fan-out order",
         [](PAD_NETLIST& p) {
             // The two connect calls are separate statements, so their order, and with it the
             // fan-out order, is fixed: first, then second. Swapping them would change the
             // expected name.
             CDB_ATOM_NODE* ibuf = p.with_ibuf();
             p.n.connect(ibuf, out(114), 0, p.add(CDB_ATOM_IO_INPUT_FF_ENUM, "first"), in(20), 0);
             p.n.connect(ibuf, out(114), 0, p.add(CDB_ATOM_DDIO_IN_ENUM, "second"), in(20), 0);
         },
         "second"},
        {"a later atom that is no input register does not hide the earlier one",
         [](PAD_NETLIST& p) {
             // other comes last in the fan-out but is an output FF, so it is skipped and first
             // remains the last match. Taking the last sink and then testing its type would give
             // none.
             CDB_ATOM_NODE* ibuf = p.with_ibuf();
             p.n.connect(ibuf, out(114), 0, p.add(CDB_ATOM_IO_INPUT_FF_ENUM, "first"), in(20), 0);
             p.n.connect(ibuf, out(114), 0, p.add(CDB_ATOM_IO_OUTPUT_FF_ENUM, "other"), in(20), 0);
         },
         "first"},
        {"an output FF (397) on input 20",
         [](PAD_NETLIST& p) { p.n.connect(p.with_ibuf(), out(114), 0, p.add(CDB_ATOM_IO_OUTPUT_FF_ENUM, "reg"), in(20), 0); },
         "(none)"},
        {"an input FF on another input than 20",
         [](PAD_NETLIST& p) { p.n.connect(p.with_ibuf(), out(114), 0, p.add(CDB_ATOM_IO_INPUT_FF_ENUM, "reg"), in(8), 0); },
         "(none)"},
        {"a pad feeding two input buffers: ambiguous",
         [](PAD_NETLIST& p) {
             // The register is in place on ibuf, but pad output 116 also feeds ibuf2, so no single
             // input buffer can be chosen and the register must not be reported.
             p.n.connect(p.with_ibuf(), out(114), 0, p.add(CDB_ATOM_IO_INPUT_FF_ENUM, "reg"), in(20), 0);
             p.n.connect(p.pad, out(116), 0, p.add(CDB_ATOM_IO_IBUF_ENUM, "ibuf2"), in(10), 0);
         },
         "(none)"},
    };
    for (const PATH_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        PAD_NETLIST p;
        c.build(p);
        EXPECT_EQ(name_of(get_atom_on_input_path_of_pad(p.pad)), c.expected);
    }
}

// One sink terminal of one kind of atom, driven by a core cell.
struct SINK_CASE {
    const char* what;
    CDB_ATOM_TYPE type;
    unsigned port;
    int ufi_mode;        // -1: not set
    unsigned kind;       // routing kind of the connection
    bool local;
};

// The first cases keep the sink fixed and vary the routing kind: 0, 1, 3 and 4 are local, 2 and 5
// are not. The rest keep kind 0 and vary atom type and port, as the same port number can go either
// way: input 20 is not local on an input FF and local on an output FF. For the tile controller the
// cases sit on the edges: 14527 is not local, 14528 and 14535 are, 14536 is not.
TEST(TbIo96LocalCore, InputTermsThatAreLocalCoreFanOuts)
{
    const SINK_CASE cases[] = {
        {"a core cell's input", CDB_ATOM_LCELL_COMB_ENUM, 12, -1, 0, true},
        {"routing kind 1 is local", CDB_ATOM_LCELL_COMB_ENUM, 12, -1, 1, true},
        {"routing kind 3 is local", CDB_ATOM_LCELL_COMB_ENUM, 12, -1, 3, true},
        {"routing kind 4 is local", CDB_ATOM_LCELL_COMB_ENUM, 12, -1, 4, true},
        {"routing kind 2 is global", CDB_ATOM_LCELL_COMB_ENUM, 12, -1, 2, false},
        {"routing kind 5 is global", CDB_ATOM_LCELL_COMB_ENUM, 12, -1, 5, false},
        {"an I/O PLL's dedicated reference clock", CDB_ATOM_TAMBERLIN_IOPLL_ENUM, 3164, -1, 0, false},
        {"an I/O PLL's feedback input", CDB_ATOM_TAMBERLIN_IOPLL_ENUM, 14282, -1, 0, false},
        {"an I/O PLL's cascade input", CDB_ATOM_TAMBERLIN_IOPLL_ENUM, 14272, -1, 0, false},
        {"an I/O PLL's core reference clock", CDB_ATOM_TAMBERLIN_IOPLL_ENUM, 14261, -1, 0, true},
        {"a reference-clock pin input", CDB_ATOM_REFCLK_INPUT_ENUM, 774, -1, 0, false},
        {"input 20 of an input FF", CDB_ATOM_IO_INPUT_FF_ENUM, 20, -1, 0, false},
        {"input 20 of an output FF", CDB_ATOM_IO_OUTPUT_FF_ENUM, 20, -1, 0, true},
        {"input 20 of an input DDIO", CDB_ATOM_DDIO_IN_ENUM, 20, -1, 0, false},
        {"input 20 of an IO12 lane", CDB_ATOM_IO_12_LANE_ENUM, 20, -1, 0, false},
        {"another input of an input FF", CDB_ATOM_IO_INPUT_FF_ENUM, 7, -1, 0, true},
        {"a SERDES DPA's 3385", CDB_ATOM_IO_SERDES_DPA_ENUM, 3385, -1, 0, false},
        {"tile controller 14525", CDB_ATOM_TILE_CTRL_ENUM, 14525, -1, 0, false},
        {"tile controller 14527", CDB_ATOM_TILE_CTRL_ENUM, 14527, -1, 0, false},
        {"tile controller 14528", CDB_ATOM_TILE_CTRL_ENUM, 14528, -1, 0, true},
        {"tile controller 14531", CDB_ATOM_TILE_CTRL_ENUM, 14531, -1, 0, true},
        {"tile controller 14535", CDB_ATOM_TILE_CTRL_ENUM, 14535, -1, 0, true},
        {"tile controller 14536", CDB_ATOM_TILE_CTRL_ENUM, 14536, -1, 0, false},
        {"tile controller 14539", CDB_ATOM_TILE_CTRL_ENUM, 14539, -1, 0, false},
        {"tile controller 14540", CDB_ATOM_TILE_CTRL_ENUM, 14540, -1, 0, true},
        {"a UFI in datapath mode 1", CDB_ATOM_UFI_ENUM, 14561, 1, 0, false},
        {"a UFI in datapath mode 0", CDB_ATOM_UFI_ENUM, 14561, 0, 0, true},
        {"a UFI without a datapath mode (0)", CDB_ATOM_UFI_ENUM, 14561, -1, 0, true},
        {"a clock burst's 3622", CDB_ATOM_CLK_BURST_ENUM, 3622, -1, 0, false},
        {"a clock burst's 179", CDB_ATOM_CLK_BURST_ENUM, 179, -1, 0, false},
        {"a clock gate's 179", CDB_ATOM_CLK_GATE_ENUM, 179, -1, 0, false},
        {"a clock gate's clock input", CDB_ATOM_CLK_GATE_ENUM, 30106, -1, 0, true},
        {"a termination's 14512", CDB_ATOM_TERMINATION_ENUM, 14512, -1, 0, false},
    };
    for (const SINK_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        sim::netlist_builder n;
        CDB_ATOM_NODE* core = n.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "core");
        CDB_ATOM_NODE* sink = n.add_atom(c.type, "sink");
        // With -1 the parameter stays unset, which must give the same answer as mode 0: both of
        // those UFI cases are local, and mode 1 is not.
        if (c.ufi_mode >= 0)
            ASSERT_TRUE(n.set_parameter(sink, "ufi_datapath_mode", std::to_string(c.ufi_mode)));
        CDB_ATOM_ITERM* term = n.connect(core, out(9), 0, sink, in(c.port), 0);
        term->set_connection_kind(c.kind);
        EXPECT_EQ(l_iterm_is_local_core_fanout(term), c.local);
        // The source side: the core cell has local fan-out exactly when this sink is one.
        EXPECT_EQ(l_oterm_has_local_core_fanout(core->get_output_term_by_type(out(9), 0)), c.local);
    }
    EXPECT_FALSE(l_iterm_is_local_core_fanout(nullptr));
    EXPECT_FALSE(l_oterm_has_local_core_fanout(nullptr));
}

struct SOURCE_CASE {
    const char* what;
    CDB_ATOM_TYPE type;
    unsigned port;
    int ufi_mode;
    unsigned kind;   // routing kind of the connection the output makes
    bool local;
};

// Here the tested atom drives a core cell. The UFI mode works the opposite way from the sink side:
// as a source, mode 0 or no mode is not local and modes 1 and 2 are, whereas as a sink mode 1 is
// not local and mode 0 is. Output 10 depends on the atom type: not local from an output or
// output-enable FF, local from an input FF or a core FF.
TEST(TbIo96LocalCore, OutputTermsThatAreLocalCoreFanIns)
{
    const SOURCE_CASE cases[] = {
        {"a core cell", CDB_ATOM_LCELL_COMB_ENUM, 9, -1, 0, true},
        {"a core cell on a global network", CDB_ATOM_LCELL_COMB_ENUM, 9, -1, 2, false},
        {"an I/O PLL's 14856", CDB_ATOM_TAMBERLIN_IOPLL_ENUM, 14856, -1, 0, false},
        {"an I/O PLL's 388", CDB_ATOM_TAMBERLIN_IOPLL_ENUM, 388, -1, 0, false},
        {"an I/O PLL's 4550", CDB_ATOM_TAMBERLIN_IOPLL_ENUM, 4550, -1, 0, true},
        {"an output FF's 10", CDB_ATOM_IO_OUTPUT_FF_ENUM, 10, -1, 0, false},
        {"an output-enable FF's 10", CDB_ATOM_IO_OE_FF_ENUM, 10, -1, 0, false},
        {"an output FF's 3", CDB_ATOM_IO_OUTPUT_FF_ENUM, 3, -1, 0, false},
        {"an input FF's 10", CDB_ATOM_IO_INPUT_FF_ENUM, 10, -1, 0, true},
        {"a core FF's 10", CDB_ATOM_FF_ENUM, 10, -1, 0, true},
        {"an output DDIO's 3", CDB_ATOM_DDIO_OUT_ENUM, 3, -1, 0, false},
        {"an output DDIO's 14828", CDB_ATOM_DDIO_OUT_ENUM, 14828, -1, 0, false},
        {"an IO12 lane's 14828", CDB_ATOM_IO_12_LANE_ENUM, 14828, -1, 0, false},
        {"an IO12 lane's 14822", CDB_ATOM_IO_12_LANE_ENUM, 14822, -1, 0, true},
        {"a SERDES DPA's 4640", CDB_ATOM_IO_SERDES_DPA_ENUM, 4640, -1, 0, false},
        {"any output of a pseudo-differential output", CDB_ATOM_PSEUDO_DIFF_OUT_ENUM, 727, -1, 0, false},
        {"a UFI in mode 0", CDB_ATOM_UFI_ENUM, 4207, 0, 0, false},
        {"a UFI without a mode", CDB_ATOM_UFI_ENUM, 4207, -1, 0, false},
        {"a UFI in mode 1", CDB_ATOM_UFI_ENUM, 4207, 1, 0, true},
        {"a UFI in mode 2", CDB_ATOM_UFI_ENUM, 4207, 2, 0, true},
    };
    for (const SOURCE_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        sim::netlist_builder n;
        CDB_ATOM_NODE* source = n.add_atom(c.type, "source");
        if (c.ufi_mode >= 0)
            ASSERT_TRUE(n.set_parameter(source, "ufi_datapath_mode", std::to_string(c.ufi_mode)));
        CDB_ATOM_NODE* core = n.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "core");
        CDB_ATOM_ITERM* sink = n.connect(source, out(c.port), 0, core, in(12), 0);
        // The kind is set on the sink terminal, yet the check on the output must see it as well:
        // with kind 2 a core cell's output is not a local fan-in.
        sink->set_connection_kind(c.kind);
        EXPECT_EQ(l_oterm_is_local_core_fanin(source->get_output_term_by_type(out(c.port), 0)), c.local);
        EXPECT_EQ(l_iterm_has_local_core_fanin(sink), c.local);
    }
    EXPECT_FALSE(l_oterm_is_local_core_fanin(nullptr));
    EXPECT_FALSE(l_iterm_has_local_core_fanin(nullptr));
    // An input without a driver has no local fan-in.
    sim::netlist_builder n;
    const CDB_ATOM_NODE* lonely = n.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "lonely");
    EXPECT_FALSE(l_iterm_has_local_core_fanin(lonely->get_input_term_by_type(in(12), 0)));
}

TEST(TbIo96LocalCore, ALocalFanOutAnywhereInTheFanOutIsEnough)
{
    sim::netlist_builder n;
    CDB_ATOM_NODE* core = n.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "core");
    CDB_ATOM_NODE* ufi = n.add_atom(CDB_ATOM_UFI_ENUM, "ufi");
    ASSERT_TRUE(n.set_parameter(ufi, "ufi_datapath_mode", "1"));
    n.connect(core, out(9), 0, ufi, in(14561), 0);
    const CDB_ATOM_OTERM* o = core->get_output_term_by_type(out(9), 0);
    EXPECT_FALSE(l_oterm_has_local_core_fanout(o));
    // Adds a second sink to the same output. The UFI in mode 1 is not local and was connected
    // first, so a check that stopped at the first sink would still give false.
    n.connect(core, out(9), 0, n.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "next"), in(12), 0);
    EXPECT_TRUE(l_oterm_has_local_core_fanout(o));
}

TEST(TbIo96UfiDatapathMode, TheEnumDataOrZeroAndOnlyForUfis)
{
    sim::netlist_builder n;
    CDB_ATOM_NODE* ufi = n.add_atom(CDB_ATOM_UFI_ENUM, "ufi");
    EXPECT_EQ(get_ufi_datapath_mode(ufi), 0u);
    ASSERT_TRUE(n.set_parameter(ufi, "ufi_datapath_mode", "3"));
    EXPECT_EQ(get_ufi_datapath_mode(ufi), 3u);
    const CDB_ATOM_NODE* lane = n.add_atom(CDB_ATOM_IO_12_LANE_ENUM, "lane");
    // Caught by hand rather than with EXPECT_THROW so that the text and tag can be checked. FAIL
    // makes the test fail if the call returns.
    try {
        get_ufi_datapath_mode(lane);
        FAIL() << "no internal error";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        // The expected text is the checked condition itself, so rewording that condition changes
        // what has to stand here.
        EXPECT_EQ(e.text(), "ufi_atom->is_ufi()");
        EXPECT_EQ(e.tag(), "U2B2_IOSS");
    }
}

TEST(TbIo96AtomTests, InferredPseudoDifferentialOutputsAndNvdlAddressCommandLanes)
{
    sim::netlist_builder n;
    CDB_ATOM_NODE* inferred = n.add_atom(CDB_ATOM_PSEUDO_DIFF_OUT_ENUM, "classification_inferred_pdo");
    inferred->get_instance_name()->set_flags(HDB_INSTANCE_NAME_FLAG::INFERRED_BY_SYNTHESIS);
    // The next three atoms each miss one part of the rule: designed gets no flag, flagged_lane has
    // the flag on the wrong type, and other_flag has the right type with a different flag value.
    const CDB_ATOM_NODE* designed = n.add_atom(CDB_ATOM_PSEUDO_DIFF_OUT_ENUM, "classification_designed_pdo");
    CDB_ATOM_NODE* flagged_lane = n.add_atom(CDB_ATOM_IO_12_LANE_ENUM, "classification_flagged_lane");
    flagged_lane->get_instance_name()->set_flags(HDB_INSTANCE_NAME_FLAG::INFERRED_BY_SYNTHESIS);
    CDB_ATOM_NODE* other_flag = n.add_atom(CDB_ATOM_PSEUDO_DIFF_OUT_ENUM, "classification_other_flag_pdo");
    other_flag->get_instance_name()->set_flags(8192);
    EXPECT_TRUE(l_is_inferred_pdo(inferred));
    EXPECT_FALSE(l_is_inferred_pdo(designed));
    EXPECT_FALSE(l_is_inferred_pdo(flagged_lane));   // not a pseudo-differential output
    EXPECT_FALSE(l_is_inferred_pdo(other_flag));
    EXPECT_FALSE(l_is_inferred_pdo(nullptr));

    struct LANE_CASE {
        CDB_ATOM_TYPE type;
        const char* value;   // nullptr: not set
        bool expected;
    };
    // Both parts have to hold, the IO12 lane type and the value 8: the last row has the value on a
    // UFI and fails, and an unset parameter does not count as 8.
    const LANE_CASE lanes[] = {
        {CDB_ATOM_IO_12_LANE_ENUM, "8", true},
        {CDB_ATOM_IO_12_LANE_ENUM, "7", false},
        {CDB_ATOM_IO_12_LANE_ENUM, nullptr, false},
        {CDB_ATOM_UFI_ENUM, "8", false},
    };
    for (const LANE_CASE& c : lanes) {
        SCOPED_TRACE(std::to_string(c.type) + (c.value ? c.value : "-"));
        // The lanes share the netlist with the atoms above, so the index of the row, taken from
        // the pointer difference, gives each its own name, lane0 to lane3.
        CDB_ATOM_NODE* atom = n.add_atom(c.type, "lane" + std::to_string(&c - lanes));
        if (c.value != nullptr)
            ASSERT_TRUE(n.set_parameter(atom, "io_12_lane_interface_kind", c.value));
        EXPECT_EQ(l_is_nvdl_ac_io_12_lane(atom), c.expected);
    }
    EXPECT_FALSE(l_is_nvdl_ac_io_12_lane(nullptr));
}

using TbIo96PllPlacementTest = TB_TRANSLATOR_TEST;

TEST_F(TbIo96PllPlacementTest, FabricAndTopPllsByImplementationAndTile)
{
    // Four sites that pair tile and fabric with the true and false setting: both tile sites use
    // 600, both fabric sites 601. top_fabric_pll has the same true as top_tile_pll, so its
    // expected false for top can come only from its being a fabric PLL.
    TB_TRANSLATOR_BENCH bench(sim::tb_io96_params{
        .rows = 1,
        .banks_per_row = 2,
        .pll_sites = {{"top_tile_pll", "pio_0_0", true, 600},
                      {"bot_tile_pll", "pio_0_0", false, 600},
                      {"top_fabric_pll", "pio_0_0", true, 601},
                      {"bot_fabric_pll", "pio_0_1", false, 601}}});
    struct CASE {
        const char* site;   // "": the bank's own block, outside any tile; nullptr: not placed
        bool fabric;
        bool top;
    };
    const CASE cases[] = {
        {"top_tile_pll", false, true},
        {"bot_tile_pll", false, false},
        {"top_fabric_pll", true, false},   // a fabric PLL is never a top PLL
        {"bot_fabric_pll", true, false},
        {"", false, false},
        {nullptr, false, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.site ? c.site : "(unplaced)");
        CDB_ATOM_NODE* pll = bench.design.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, std::string("pll_") + (c.site ? c.site : "none"));
        // Placement comes before the two checks, since they are given the atom alone. An empty
        // site is replaced by the bank block pio_0_0, which lies outside a tile, so the PLL is
        // placed yet neither fabric nor top. A null site skips the placement and must give the
        // same answers.
        if (c.site != nullptr)
            bench.device.place_atom(pll->get_id(), *c.site ? c.site : "pio_0_0", "X0/TBIO96_CORE_INST/TBIO48TILE_TOP/X5__U4_3__X0");
        EXPECT_EQ(is_fabric_pll(pll), c.fabric);
        EXPECT_EQ(is_top_pll(pll), c.top);
    }
}

} // namespace
