// The netlist legality checks of I/O PLL atoms: each check on small netlists with its settings
// key off and on, the messages it posts (ids, arguments in their places, infos in order), and the
// path search on reconvergent clock networks.
#include "cpll_util_legality.h"

#include "cpll_util.h"

#include "sim/device.h"
#include "sim/journal.h"
#include "sim/netlist_builder.h"
#include "sim/settings.h"

#include <amm/amm_atom_mod_utility.h>
#include <cdb/cdb_lutmask.h>
#include <cga/cdb_atom_dynamic.h>
#include <cut/cut_atom_util.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dygr/dygr_place_info.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>
#include <msg/msg_internal_error.h>
#include <zgl/zgl_backtrack_traverse.h>
#include <zhd/zhd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Runs f and expects the internal error with that text, the library's tag and source.
template <typename F>
void expect_internal_error(F f, const std::string& text)
{
    // Three outcomes are possible: f returns and the failure on the last line of the block is
    // recorded, f throws the expected type and its fields are compared, or f throws something
    // else, which this function does not catch and the test framework reports.
    try {
        f();
        ADD_FAILURE() << "no internal error, expected \"" << text << "\"";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        // These are EXPECT checks, so a wrong text still lets the tag and source be compared and
        // one run shows every field that differs.
        EXPECT_EQ(e.text(), text);
        EXPECT_EQ(e.tag(), "CPLL");
        EXPECT_EQ(e.source(), "periph/cpll/cpll_util_legality");
    }
}

// One error the journal must hold. The default for infos lets a case without submessages be
// written as just {id, text}.
struct EXPECTED_MESSAGE {
    unsigned id;
    std::string text;
    std::vector<std::string> infos{};
};

// Compares the whole journal, not a part of it: an empty list therefore asserts that nothing was
// posted since the last reset. The ASSERT checks return from this helper and not from the calling
// test, so code after the call, such as the next case of a loop, still runs.
void expect_messages(const std::vector<EXPECTED_MESSAGE>& expected)
{
    const std::vector<sim::posted_message>& got = sim::journal().messages;
    // The sizes must agree before the loop, because i indexes both vectors. One extra or missing
    // message stops the comparison here.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].id, expected[i].id);
        EXPECT_EQ(got[i].kind, MSG_POST_TYPE_ERROR);
        EXPECT_EQ(got[i].text, expected[i].text);
        // Again a guard for the indexing below: with two infos expected and three posted, infos[2]
        // would be read past the end.
        ASSERT_EQ(got[i].subs.size(), expected[i].infos.size());
        for (size_t j = 0; j < got[i].subs.size(); ++j) {
            // All infos share one id and differ just in text, so the id is fixed here and
            // EXPECTED_MESSAGE carries no info ids.
            EXPECT_EQ(got[i].subs[j].id, 19064u);
            EXPECT_EQ(got[i].subs[j].kind, MSG_POST_TYPE_INFO);
            EXPECT_EQ(got[i].subs[j].text, expected[i].infos[j]);
        }
    }
}

// Picks out the debug texts with the tag and level that SetUp enables, in journal order. Lines of
// other tags or levels are dropped, so a test can compare the result as a complete list.
std::vector<std::string> l_debug_lines()
{
    std::vector<std::string> lines;
    for (const sim::debug_line& d : sim::journal().debug)
        if (d.tag == "CPLL" && d.level == 2)
            lines.push_back(d.text);
    return lines;
}

// The settings store, the journal and the debug switch for one case.
class Legality : public ::testing::Test {
protected:
    // The journal is reset last, so that anything the earlier steps may write into it is gone
    // before the test body starts. Derived fixtures call this first and add their device
    // afterwards.
    void SetUp() override
    {
        sim::settings_clear();
        sim::initialize_messages();
        sim::debug_enable("CPLL", 2);
        sim::journal().reset();
    }
    // The debug switches and the settings are global to the program, so they are put back here;
    // otherwise a key left on by the last case of one test would still be on in the next.
    void TearDown() override
    {
        sim::debug_disable_all();
        sim::settings_clear();
    }

    // Leaves the store with the named key alone, or with nothing: off is tested as an absent key,
    // not as a key set to "off". It also resets the journal, so call it after the case's netlist
    // is built and directly before the check, or messages of the build or of an earlier case would
    // be counted.
    static void key(const char* name, bool on)
    {
        sim::settings_clear();
        if (on)
            sim::settings_set(name, "on");
        sim::journal().reset();
    }

    CDB_ATOM_NODE* pll(const std::string& name) { return nl.add_atom(CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, name); }
    CDB_ATOM_NODE* clkbuf(const std::string& name) { return nl.add_atom(CDB_ATOM_CLKBUF_ENUM, name); }
    // The ASSERT returns from this helper only, so a rejected parameter is recorded as a failure
    // with the builder's error text while the test goes on.
    void set(const CDB_ATOM_NODE* atom, const char* parameter, const char* value)
    {
        std::string error;
        ASSERT_TRUE(nl.set_parameter(atom, parameter, value, &error)) << error;
    }
    // source's clock output drives the PLL's reference-clock input 0.
    void feed_refclk0(CDB_ATOM_NODE* source, DB_OUTPUT_PORT_TYPE oport, CDB_ATOM_NODE* pll_atom)
    {
        nl.connect(source, oport, 0, pll_atom, DB_IPORT_REF_CLK0, 0);
    }
    // upstream's output clock 0 reaches downstream's reference clock through a clock buffer.
    CDB_ATOM_NODE* cascade(CDB_ATOM_NODE* upstream, CDB_ATOM_NODE* downstream, const std::string& buffer)
    {
        // Two connections make one cascade link: upstream out_clk[0] to the buffer, buffer to
        // downstream REF_CLK0. The buffer is returned for callers that want to attach more to it,
        // and callers that need just the link ignore it.
        CDB_ATOM_NODE* b = clkbuf(buffer);
        nl.connect(upstream, DB_OPORT_OUT_CLK, 0, b, DB_IPORT_CLKIN, 0);
        feed_refclk0(b, DB_OPORT_CLKOUT, downstream);
        return b;
    }

    // One netlist serves all cases of a test, so atoms pile up from case to case. Loops therefore
    // number their atom names, which also ties each expected message to its own case.
    sim::netlist_builder nl;
};

// ---- Who drives the reference clock ----

TEST_F(Legality, DrivenByItsOwnOutclksOnlyWhenTheDriverIsThePllItself)
{
    // Nothing is connected in this test. The driver is handed to the check as an argument, so the
    // outcome rests on whether it is the same atom as the PLL; a null driver passes.
    CDB_ATOM_NODE* p = pll("pll");
    CDB_ATOM_NODE* other = clkbuf("buf");
    struct CASE {
        CDB_ATOM_NODE* driver;
        bool expected;
        std::vector<EXPECTED_MESSAGE> messages;
    };
    const CASE cases[] = {
        {nullptr, true, {}},
        {other, true, {}},
        {p, false, {{19258, "IOPLL \"pll\" is driven by its own output clocks."}}},
    };
    for (const CASE& c : cases) {
        // The cases share one PLL and no settings key is involved, so the journal is reset
        // directly instead of through key().
        sim::journal().reset();
        EXPECT_EQ(CPLL_UTIL_LEGALITY::pll_driven_by_its_own_outclks_check(p, c.driver), c.expected);
        expect_messages(c.messages);
    }
}

TEST_F(Legality, DrivenByOscillatorUnlessTheKeyAllowsIt)
{
    // As with the check above, the driver is an argument and the netlist needs no connections. The
    // oscillator appears twice in the table, with the key off and on, so that the key is the one
    // difference between failing and passing.
    CDB_ATOM_NODE* p = pll("pll");
    CDB_ATOM_NODE* osc = nl.add_atom(CDB_ATOM_INTERNAL_OSCILLATOR_ENUM, "osc");
    CDB_ATOM_NODE* other = clkbuf("buf");
    struct CASE {
        CDB_ATOM_NODE* driver;
        bool key_on;
        bool expected;
        std::vector<EXPECTED_MESSAGE> messages;
    };
    const CASE cases[] = {
        {nullptr, false, true, {}},
        {other, false, true, {}},
        {osc, false, false,
         {{19461, "IOPLL \"pll\" is driven by an internal oscillator (\"osc\"). This configuration is not supported."}}},
        {osc, true, true, {}},
    };
    for (const CASE& c : cases) {
        key("pll_enable_refclk_from_oscillator", c.key_on);
        EXPECT_EQ(CPLL_UTIL_LEGALITY::pll_driven_by_oscillator_check(p, c.driver), c.expected);
        expect_messages(c.messages);
    }
}

// ---- Switchover ----

enum class SWITCH { undriven, clock, comb_gnd, comb_vcc };
// How input refclk1 is wired in a case. A tied-off input has a constant but no driving atom, which
// is why it is kept apart from undriven although both must give the same answer.
enum class REFCLK1 { undriven, driven, tied_vcc };

// Works through two conditions. With either switchover mode on, refclk1 needs a driver (22873).
// With manual mode on, the switch input must also be driven by something other than constant
// ground (22872). With both modes off, nothing is required, as the first row shows.
TEST_F(Legality, SwitchoverNeedsRefclk1AndInManualModeADrivenSwitch)
{
    struct CASE {
        const char* manual;
        const char* automatic;
        REFCLK1 refclk1;
        SWITCH sw;
        bool key_on;
        bool expected;
        unsigned id;   // 0: no message
    };
    // Each row has at most one cause of failure while the key is off, so the table does not fix
    // which message wins when both inputs are missing in manual mode. The last row has both
    // missing and passes because the key is on.
    const CASE cases[] = {
        {"off", "off", REFCLK1::undriven, SWITCH::undriven, false, true, 0},
        {"off", "on", REFCLK1::undriven, SWITCH::undriven, false, false, 22873},
        {"off", "on", REFCLK1::tied_vcc, SWITCH::undriven, false, false, 22873},   // tied off is not driven
        {"off", "on", REFCLK1::driven, SWITCH::undriven, false, true, 0},           // switch not looked at
        {"on", "off", REFCLK1::undriven, SWITCH::clock, false, false, 22873},
        {"on", "off", REFCLK1::driven, SWITCH::clock, false, true, 0},
        {"on", "on", REFCLK1::driven, SWITCH::clock, false, true, 0},
        {"on", "off", REFCLK1::driven, SWITCH::undriven, false, false, 22872},
        {"on", "off", REFCLK1::driven, SWITCH::comb_gnd, false, false, 22872},
        {"on", "off", REFCLK1::driven, SWITCH::comb_vcc, false, true, 0},
        {"on", "on", REFCLK1::undriven, SWITCH::undriven, true, true, 0},
    };
    AMM_ATOM_MOD_UTILITY editor;
    int n = 0;
    for (const CASE& c : cases) {
        // The trace carries the row number, which is also the suffix of the PLL's name, so a
        // failure in row 7 speaks of "pll7".
        SCOPED_TRACE(n);
        const std::string name = "pll" + std::to_string(n++);
        CDB_ATOM_NODE* p = pll(name);
        set(p, "CLK_SWITCH_MANUAL_EN", c.manual);
        set(p, "CLK_SWITCH_AUTO_EN", c.automatic);
        // The auxiliary atoms take the PLL's name plus a suffix, for example "pll3_r1", and exist
        // only in the rows that need them.
        if (c.refclk1 == REFCLK1::driven)
            nl.connect(clkbuf(name + "_r1"), DB_OPORT_CLKOUT, 0, p, DB_IPORT_REF_CLK1, 0);
        if (c.refclk1 == REFCLK1::tied_vcc)
            nl.tie_off(p, DB_IPORT_REF_CLK1, 0, CDB_TIE_OFF_VCC);
        if (c.sw == SWITCH::clock)
            nl.connect(clkbuf(name + "_sw"), DB_OPORT_CLKOUT, 0, p, DB_IPORT_REF_CLK_SWITCH_N, 0);
        // Here the switch input does have a driver, a combinational cell, but one whose output is
        // constant. The mask decides the result: all zeros counts as not connected and gives
        // 22872, all ones passes.
        if (c.sw == SWITCH::comb_gnd || c.sw == SWITCH::comb_vcc) {
            CDB_ATOM_NODE* lut = nl.add_atom(CDB_ATOM_LCELL_COMB_ENUM, name + "_lut");
            // The ASSERT ends the whole test, since with the wrong mask this row would test
            // something else. The mask getter and set_lutmask are both given 6 inputs and must
            // agree.
            ASSERT_TRUE(editor.set_lutmask(lut, c.sw == SWITCH::comb_gnd ? CDB_LUTMASK::get_gnd_mask(6)
                                                                          : CDB_LUTMASK::get_vcc_mask(6), 6));
            nl.connect(lut, DB_OPORT_COMBOUT, 0, p, DB_IPORT_REF_CLK_SWITCH_N, 0);
        }
        // Comes after the wiring because key() empties the journal, and before the check because
        // it sets what the check reads.
        key("cpll_skip_refclk_switchover_checks", c.key_on);
        EXPECT_EQ(CPLL_UTIL_LEGALITY::switchover_connectivity_check(CDB_ATOM_DYNAMIC::of(p)), c.expected);
        // The id column picks the text, so the table stays short. The PLL's name is the argument
        // that varies, and it is built from this row's name to prove that the message speaks of
        // the right atom.
        if (c.id == 22873)
            expect_messages({{22873, "The refclk1 input port of IOPLL \"" + name + "\" is not connected in switchover mode."}});
        else if (c.id == 22872)
            expect_messages(
                {{22872, "The extswitch input port of IOPLL \"" + name + "\" is not connected in switchover manual mode."}});
        else
            expect_messages({});
    }
}

// ---- True-differential I/O standards ----

// Standards 1 to 7 have default descriptors with these bools (14 differential, 15 true
// differential); 8 has none.
class IoStandardLegality : public Legality {
protected:
    // The base goes first, then the device is filled, then made current. In the table each
    // standard maps bool ids to values: standard 3 has bool 14 true and bool 15 false, standard 2
    // has bool 14 true and no entry for 15, and standard 6 has a descriptor with no bools at all.
    void SetUp() override
    {
        Legality::SetUp();
        m_device.facts.io_standard_descs = {
            {1, {{14, true}, {15, true}}}, {2, {{14, true}}}, {3, {{14, true}, {15, false}}},
            {4, {{15, true}}},            {5, {{15, false}}}, {6, {}},
            {7, {{14, false}, {15, false}}},
        };
        sim::set_current_device(&m_device);
    }
    // The global current-device pointer refers to a member of this fixture, so it must be cleared
    // before the fixture is destroyed. The steps run in the reverse order of SetUp.
    void TearDown() override
    {
        sim::set_current_device(nullptr);
        Legality::TearDown();
    }

    // Makes a pad, with 0 as a marker for leaving the parameter unset. That is a different case
    // from standard 8, which is set but has no descriptor.
    CDB_ATOM_NODE* pad(const std::string& name, int standard)
    {
        CDB_ATOM_NODE* p = nl.add_atom(CDB_ATOM_IO_PAD_ENUM, name);
        if (standard != 0)
            set(p, "io_standard", std::to_string(standard).c_str());
        return p;
    }
    // pad -> input buffer -> the PLL's reference-clock input.
    void refclk_pin(CDB_ATOM_NODE* p, DB_INPUT_PORT_TYPE port, CDB_ATOM_NODE* pad_atom, const std::string& buffer)
    {
        // The check must step back over this buffer to reach the pad, so the pad is two
        // connections away from the PLL: PAD_OUT to BUF_IN, then BUF_OUT to the given port.
        CDB_ATOM_NODE* ibuf = nl.add_atom(CDB_ATOM_IO_IBUF_ENUM, buffer);
        nl.connect(pad_atom, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
        nl.connect(ibuf, DB_OPORT_BUF_OUT, 0, p, port, 0);
    }
    // The PLL's external clock output -> output buffer -> pad.
    void extclk_pin(CDB_ATOM_NODE* p, DB_OUTPUT_PORT_TYPE port, CDB_ATOM_NODE* pad_atom, const std::string& buffer)
    {
        // The mirror image of refclk_pin: here the pad is the last sink, so the check has to
        // follow the fanout forwards to find it.
        CDB_ATOM_NODE* obuf = nl.add_atom(CDB_ATOM_IO_OBUF_ENUM, buffer);
        nl.connect(p, port, 0, obuf, DB_IPORT_OBUF_IN, 0);
        nl.connect(obuf, DB_OPORT_BUF_OUT, 0, pad_atom, DB_IPORT_PAD_IN, 0);
    }

    // The message names the pad and not the PLL, so the expected text depends on the pad alone.
    static std::string iostd_text(const std::string& pad_name)
    {
        return "The IO Standard setting for \"" + pad_name +
               "\" must be set to a True Differential IO Standard. Reference clocks and external clock outputs "
               "support only True Differential IO Standards";
    }

    // The device must outlive each check that reads it through the current-device pointer. As a
    // fixture member it lives from before SetUp until after TearDown.
    sim::device m_device;
};

// A pad fails when bool 14 is true and bool 15 is false or absent. Standard 3 (true, false) and
// standard 2 (true, absent) therefore fail alike, while standard 5 passes although its bool 15 is
// false, because bool 14 is absent. No descriptor and no setting both pass.
TEST_F(IoStandardLegality, APadFailsOnlyWhenDifferentialButNotTrueDifferential)
{
    struct CASE {
        int standard;   // 0: the pad has none
        bool expected;
    };
    const CASE cases[] = {
        {1, true},  {2, false}, {3, false}, {4, true}, {5, true},
        {6, true},  {7, true},  {8, true},  {0, true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.standard);
        const std::string name = "pad" + std::to_string(c.standard);
        CDB_ATOM_NODE* p = pad(name, c.standard);
        // Building the pad sets a parameter, so the journal is reset afterwards and holds just
        // what the check itself writes.
        sim::journal().reset();
        EXPECT_EQ(CPLL_UTIL_LEGALITY::check_pad_atom_iostd_is_true_diff(p), c.expected);
        if (c.expected)
            expect_messages({});
        else
            expect_messages({{23160, iostd_text(name)}});
        // The debug line appears exactly once whether the pad passes or fails, also for pads with
        // no standard, so it is checked outside the branch.
        EXPECT_EQ(l_debug_lines(), std::vector<std::string>{"Checking pad atom"});
    }
}

TEST_F(IoStandardLegality, APadCheckOnAnAtomThatIsNoPadIsAnInternalError)
{
    // A clock buffer stands for any wrong atom type. The journal is not looked at, as the error
    // arrives as an exception.
    CDB_ATOM_NODE* b = clkbuf("buf");
    expect_internal_error([&] { CPLL_UTIL_LEGALITY::check_pad_atom_iostd_is_true_diff(b); }, "Atom is not a pad atom");
}

TEST_F(IoStandardLegality, EveryClockPinPadIsCheckedInPortOrder)
{
    // Reference clocks 0 and 1 from pads A (bad) and B (bad), external clocks 0 and 1 to pads C
    // (good) and D (bad): three errors, every pad checked.
    CDB_ATOM_NODE* p = pll("pll");
    // The pins are connected in reverse, refclk1 before refclk0 and external 1 before external 0.
    // If the check went by order of connection, the messages would come as B, A, D instead of A,
    // B, D.
    refclk_pin(p, DB_IPORT_REF_CLK1, pad("B", 2), "ib_b");
    refclk_pin(p, DB_IPORT_REF_CLK0, pad("A", 3), "ib_a");
    extclk_pin(p, DB_OPORT_OUT_CLK_EXTERNAL1, pad("D", 2), "ob_d");
    extclk_pin(p, DB_OPORT_OUT_CLK_EXTERNAL0, pad("C", 1), "ob_c");
    sim::journal().reset();
    // A single false result with three messages shows that the check does not stop at the first
    // bad pad. C lies between B and D in port order and leaves no message.
    EXPECT_FALSE(CPLL_UTIL_LEGALITY::pll_iostd_check(CDB_ATOM_DYNAMIC::of(p)));
    expect_messages({{23160, iostd_text("A")}, {23160, iostd_text("B")}, {23160, iostd_text("D")}});

    // Only true-differential pads, and a reference clock from a clock buffer (no pin): legal.
    CDB_ATOM_NODE* q = pll("q");
    // This PLL has external output 0 unconnected and reference clock 1 fed by a clock buffer.
    // Neither leads to a pad, and neither may be taken for an error.
    refclk_pin(q, DB_IPORT_REF_CLK0, pad("E", 1), "ib_e");
    nl.connect(clkbuf("qbuf"), DB_OPORT_CLKOUT, 0, q, DB_IPORT_REF_CLK1, 0);
    extclk_pin(q, DB_OPORT_OUT_CLK_EXTERNAL1, pad("F", 4), "ob_f");
    sim::journal().reset();
    EXPECT_TRUE(CPLL_UTIL_LEGALITY::pll_iostd_check(CDB_ATOM_DYNAMIC::of(q)));
    expect_messages({});
}

TEST_F(IoStandardLegality, BuffersWithoutTheirPadAndANullPllAreInternalErrors)
{
    // The input buffer drives the PLL but has nothing on its own input, so the step from buffer to
    // pad finds no atom. This is treated as a broken netlist, hence an internal error and not a
    // posted message.
    CDB_ATOM_NODE* p = pll("pll");
    CDB_ATOM_NODE* ibuf = nl.add_atom(CDB_ATOM_IO_IBUF_ENUM, "ib");
    nl.connect(ibuf, DB_OPORT_BUF_OUT, 0, p, DB_IPORT_REF_CLK0, 0);
    expect_internal_error([&] { CPLL_UTIL_LEGALITY::pll_iostd_check(CDB_ATOM_DYNAMIC::of(p)); },
                          "Could not find pad atom from buffer");

    // The same on the output side, with a fresh PLL so that the faulty input buffer of the first
    // one cannot raise the error first.
    CDB_ATOM_NODE* q = pll("q");
    CDB_ATOM_NODE* obuf = nl.add_atom(CDB_ATOM_IO_OBUF_ENUM, "ob");
    nl.connect(q, DB_OPORT_OUT_CLK_EXTERNAL0, 0, obuf, DB_IPORT_OBUF_IN, 0);
    expect_internal_error([&] { CPLL_UTIL_LEGALITY::pll_iostd_check(CDB_ATOM_DYNAMIC::of(q)); },
                          "Could not find pad atom from buffer");

    // A null PLL must be caught before any port is read; the expected text is the bare word the
    // assertion reports.
    expect_internal_error([&] { CPLL_UTIL_LEGALITY::pll_iostd_check(nullptr); }, "atom");
}

// ---- Used outputs ----

TEST_F(Legality, UsedOutputsComeInTheFixedCandidateOrder)
{
    // The outputs are connected in a mixed order on purpose: cascade first and vco_clk[7] before
    // vco_clk[0]. The expected list groups them by port and sorts by index inside a port, so an
    // implementation that returned them in connection order would fail.
    CDB_ATOM_NODE* p = pll("pll");
    const std::pair<DB_OUTPUT_PORT_TYPE, uint16_t> connected[] = {
        {DB_OPORT_OUT_CLK_CASCADE, 0}, {DB_OPORT_VCO_CLK, 7}, {DB_OPORT_OUT_CLK_EXTERNAL1, 0},
        {DB_OPORT_OUT_CLK, 3},         {DB_OPORT_VCO_CLK, 0}, {DB_OPORT_OUT_CLK_PERIPH0, 0},
    };
    // Each output gets a buffer of its own as fanout, because an output counts as used when
    // something is connected to it.
    int n = 0;
    for (const auto& [port, index] : connected)
        nl.connect(p, port, index, clkbuf("sink" + std::to_string(n++)), DB_IPORT_CLKIN, 0);
    // Comparing path strings instead of terminal pointers makes a wrong order readable in the
    // failure text.
    std::vector<std::string> got;
    for (const CDB_ATOM_OTERM* term : CPLL_UTIL_LEGALITY::dynamic_pll_outclks_used(CDB_ATOM_DYNAMIC::of(p)))
        got.push_back(term->get_string_hpath());
    EXPECT_EQ(got, (std::vector<std::string>{"pll|out_clk[3]", "pll|vco_clk[0]", "pll|vco_clk[7]",
                                             "pll|out_clk_periph0[0]", "pll|out_clk_external1[0]",
                                             "pll|out_clk_cascade[0]"}));
}

// Two independent switches excuse a PLL without used outputs, the settings key and the
// partial-reconfiguration flag of the design. Each is tried alone against the failing base case.
TEST_F(Legality, ZeroUsedOutputsFailsUnlessKeyOrPartialReconfiguration)
{
    CDB_ATOM_NODE* none = pll("none");
    CDB_ATOM_NODE* vco7 = pll("vco7");
    // vco_clk[7] is a high index of a less common port, so this case passes only if the search for
    // used outputs goes beyond out_clk.
    nl.connect(vco7, DB_OPORT_VCO_CLK, 7, clkbuf("sink"), DB_IPORT_CLKIN, 0);
    ZHD_DESIGN* design = ZHD_ROOT::get()->get_design("");
    struct CASE {
        CDB_ATOM_NODE* atom;
        bool key_on;
        bool pr_partition;
        bool expected;
    };
    const CASE cases[] = {
        {none, false, false, false},
        {none, true, false, true},
        {none, false, true, true},
        {vco7, false, false, true},   // one used output is enough
    };
    for (const CASE& c : cases) {
        key("pll_disable_oport_connectivity_checks", c.key_on);
        // The flag belongs to the design object and not to the settings, so key() does not clear
        // it and it is written in every round.
        design->set_pr_partition(c.pr_partition);
        EXPECT_EQ(CPLL_UTIL_LEGALITY::zero_dynamic_pll_oports_used_check(CDB_ATOM_DYNAMIC::of(c.atom)), c.expected);
        if (c.expected)
            expect_messages({});
        else
            expect_messages({{19252, "None of the output clocks of IOPLL \"none\" are connected. Please use at least one"}});
    }
    // The design comes from a global root and outlives this test, so the flag is put back for the
    // tests that follow. The loop has no ASSERT of its own, and those in expect_messages leave
    // just that helper, so this line is reached after a failed comparison too.
    design->set_pr_partition(false);
}

// ---- Downstream cascade ----

TEST_F(Legality, AnOutputReachingAnotherPllNeedsUpstreamCascadeMode)
{
    // Each case: an upstream PLL u<n> whose output clock (index given) reaches, through the
    // atoms named, the PLL d<n> (or itself, or a CDR PLL).
    enum class PATH { clkbuf, gate_mux_divider_refclk, lcell, self, cdr_pll, none };
    // The path says what lies between the output and the next PLL, out_index which output clock
    // starts it, and mode what the upstream PLL is configured as. Each row varies one of these or
    // the key against the first, failing row.
    struct CASE {
        PATH path;
        uint16_t out_index;
        const char* mode;
        bool key_on;
        bool expected;
    };
    // Only the upstream mode is accepted: downstream mode fails just as standalone does. A CDR PLL
    // at the end counts as another PLL, while a path that returns to the starting PLL does not.
    const CASE cases[] = {
        {PATH::clkbuf, 0, "CASCADE_MODE_STANDALONE", false, false},
        {PATH::clkbuf, 0, "CASCADE_MODE_UPSTREAM", false, true},
        {PATH::clkbuf, 0, "CASCADE_MODE_DOWNSTREAM", false, false},
        {PATH::clkbuf, 0, "CASCADE_MODE_STANDALONE", true, true},
        {PATH::gate_mux_divider_refclk, 0, "CASCADE_MODE_STANDALONE", false, false},
        {PATH::cdr_pll, 0, "CASCADE_MODE_STANDALONE", false, false},
        {PATH::lcell, 0, "CASCADE_MODE_STANDALONE", false, true},    // no pass-through atom
        {PATH::self, 0, "CASCADE_MODE_STANDALONE", false, true},     // only back to itself
        {PATH::clkbuf, 1, "CASCADE_MODE_STANDALONE", false, true},   // only output clock 0 is followed
        {PATH::none, 0, "CASCADE_MODE_STANDALONE", false, true},
    };
    int n = 0;
    for (const CASE& c : cases) {
        SCOPED_TRACE(n);
        const std::string id = std::to_string(n++);
        CDB_ATOM_NODE* u = pll("u" + id);
        set(u, "CASCADE_MODE", c.mode);
        // The buffer is made in every row, but in the row without a path it stays unconnected, so
        // the output has no fanout at all.
        CDB_ATOM_NODE* b = clkbuf("b" + id);
        if (c.path != PATH::none)
            nl.connect(u, DB_OPORT_OUT_CLK, c.out_index, b, DB_IPORT_CLKIN, 0);
        switch (c.path) {
        case PATH::clkbuf:
            feed_refclk0(b, DB_OPORT_CLKOUT, pll("d" + id));
            break;
        // The longest path crosses each kind of pass-through atom in turn: buffer, gate,
        // multiplexer, divider, reference-clock atom. If one of them stopped the search, this row
        // would pass where a failure is expected.
        case PATH::gate_mux_divider_refclk: {
            CDB_ATOM_NODE* gate = nl.add_atom(CDB_ATOM_CLK_GATE_ENUM, "g" + id);
            CDB_ATOM_NODE* mux = nl.add_atom(CDB_ATOM_CLK_MUX_ENUM, "m" + id);
            CDB_ATOM_NODE* div = nl.add_atom(CDB_ATOM_CLK_DIVIDER_ENUM, "v" + id);
            CDB_ATOM_NODE* refclk = nl.add_atom(CDB_ATOM_REFCLK_INPUT_ENUM, "r" + id);
            nl.connect(b, DB_OPORT_CLKOUT, 0, gate, DB_IPORT_CLKIN, 0);
            // Input 2 is used instead of 0 to show that the multiplexer is entered through
            // whichever data input the clock arrives at.
            nl.connect(gate, DB_OPORT_CLKOUT, 0, mux, DB_IPORT_CLKIN, 2);
            nl.connect(mux, DB_OPORT_CLKOUT, 0, div, DB_IPORT_CLKIN, 0);
            nl.connect(div, DB_OPORT_CLKOUT, 0, refclk, DB_IPORT_REFCLK_PIN_IN, 0);
            feed_refclk0(refclk, DB_OPORT_REFCLK_CLKOUT, pll("d" + id));
            break;
        }
        case PATH::cdr_pll:
            nl.connect(b, DB_OPORT_CLKOUT, 0, nl.add_atom(CDB_ATOM_CDR_PLL_ENUM, "cdr" + id), DB_IPORT_CLKIN, 0);
            break;
        // The PLL is really connected behind the combinational cell. The row passes because the
        // search ends at the cell, not because a PLL is missing.
        case PATH::lcell: {
            CDB_ATOM_NODE* lut = nl.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "l" + id);
            nl.connect(b, DB_OPORT_CLKOUT, 0, lut, DB_IPORT_DATAA, 0);
            feed_refclk0(lut, DB_OPORT_COMBOUT, pll("d" + id));
            break;
        }
        case PATH::self:
            // The loop closes on the upstream PLL's own reference clock: u, buffer, u. The PLL
            // found equals the one being checked, so no cascade is reported.
            feed_refclk0(b, DB_OPORT_CLKOUT, u);
            break;
        case PATH::none:
            break;
        }
        key("cpll_allow_illegal_cascade_configuration", c.key_on);
        EXPECT_EQ(CPLL_UTIL_LEGALITY::core_cascade_outclk_connectivity_check(u), c.expected);
        if (c.expected)
            expect_messages({});
        else
            expect_messages(
                {{22851, "IOPLL \"u" + id + "\" drives another IOPLL but it's not configured as a upstream IOPLL."}});
    }
}

// ---- Chains of three ----

TEST_F(Legality, AChainOfThreeNamesItsPllsUpstreamFirst)
{
    // The search runs upstream from the PLL it is given, so the same three atoms give different
    // answers: from c it sees c, b, a and fails, from b it sees two, from a one.
    CDB_ATOM_NODE* a = pll("a");
    CDB_ATOM_NODE* b = pll("b");
    CDB_ATOM_NODE* c = pll("c");
    cascade(a, b, "ab");
    // b reaches c through a reference-clock atom.
    CDB_ATOM_NODE* refclk = nl.add_atom(CDB_ATOM_REFCLK_INPUT_ENUM, "bc");
    // The second link enters the reference-clock atom through its cascade input, whereas the first
    // link uses a plain buffer, so both kinds of upstream pass-through are covered.
    nl.connect(b, DB_OPORT_OUT_CLK, 0, refclk, DB_IPORT_PLL_CASCADE_IN, 0);
    feed_refclk0(refclk, DB_OPORT_REFCLK_CLKOUT, c);

    struct CASE {
        CDB_ATOM_NODE* checked;
        bool key_on;
        bool expected;
    };
    const CASE cases[] = {{c, false, false}, {c, true, true}, {b, false, true}, {a, false, true}};
    for (const CASE& k : cases) {
        key("cpll_allow_illegal_cascade_configuration", k.key_on);
        EXPECT_EQ(CPLL_UTIL_LEGALITY::iopll_cascade_chain_too_long_check(k.checked), k.expected);
        // A passing check must be silent in the debug output as well. This includes the case where
        // the key suppresses a chain that is really there.
        if (k.expected) {
            expect_messages({});
            EXPECT_TRUE(l_debug_lines().empty());
            continue;
        }
        expect_messages({{19063,
                          "Found an IOPLL cascade chain of three or more IOPLLs. The first three IOPLLs found are "
                          "listed below.",
                          {"\"a\"", "\"b\"", "\"c\""}}});
        // The debug line identifies the atoms by id while the infos use names, but both list the
        // PLL farthest upstream first.
        const std::string line = "ERROR: 3 PLLS CASCADE IS UNSUPPORTED! " + std::to_string(a->get_id()) + "->" +
                                 std::to_string(b->get_id()) + "->" + std::to_string(c->get_id());
        EXPECT_EQ(l_debug_lines(), std::vector<std::string>{line});
    }
}

TEST_F(Legality, AChainOfFourNamesTheThreeNearestTheCheckedPll)
{
    CDB_ATOM_NODE* a = pll("a");
    CDB_ATOM_NODE* b = pll("b");
    CDB_ATOM_NODE* c = pll("c");
    CDB_ATOM_NODE* d = pll("d");
    cascade(a, b, "ab");
    cascade(b, c, "bc");
    cascade(c, d, "cd");
    // The search starts at d and ends as soon as the path holds three PLLs, so it reports b, c, d
    // and does not get as far as a. "First three" in the message therefore means the first ones
    // met from the checked PLL, listed upstream first.
    EXPECT_FALSE(CPLL_UTIL_LEGALITY::iopll_cascade_chain_too_long_check(d));
    expect_messages({{19063,
                      "Found an IOPLL cascade chain of three or more IOPLLs. The first three IOPLLs found are listed "
                      "below.",
                      {"\"b\"", "\"c\"", "\"d\""}}});
}

TEST_F(Legality, FixedFormPllsChainThroughTheirNumberedInputs)
{
    // a -> b at b's cascade input (14272), b -> c at c's dedicated reference clock 2 (3164[2]);
    // and x -> y at y's core reference clock (14261), y -> z: every upstream input is followed.
    const DB_INPUT_PORT_TYPE inputs[][2] = {{DB_IPORT_PLL_CASCADE_IN, DB_IPORT_REFCLK},
                                             {DB_IPORT_CORE_REFCLK, DB_IPORT_PLL_CASCADE_IN}};
    // Input indexes that go with the ports above, row by row. In row 0 the second link arrives at
    // dedicated reference clock 2, so a search that looked at index 0 alone would find two PLLs
    // and pass.
    const uint16_t indexes[][2] = {{0, 2}, {0, 0}};
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const std::string s = std::to_string(row);
        CDB_ATOM_NODE* a = nl.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "a" + s);
        CDB_ATOM_NODE* b = nl.add_atom(CDB_ATOM_SOLVANY_IOPLL_ENUM, "b" + s);
        CDB_ATOM_NODE* c = nl.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "c" + s);
        // The first link is direct, cascade output to the input under test, and the second goes
        // through a buffer, so both ways of linking fixed-form PLLs occur in each row.
        nl.connect(a, DB_OPORT_PLL_CASCADE_OUT, 0, b, inputs[row][0], indexes[row][0]);
        CDB_ATOM_NODE* buf = clkbuf("buf" + s);
        nl.connect(b, DB_OPORT_IOPLL_OUTCLK, 0, buf, DB_IPORT_CLKIN, 0);
        nl.connect(buf, DB_OPORT_CLKOUT, 0, c, inputs[row][1], indexes[row][1]);
        // No key is used here, so the journal is cleared by hand; without this, row 1 would also
        // see the message of row 0.
        sim::journal().reset();
        EXPECT_FALSE(CPLL_UTIL_LEGALITY::iopll_cascade_chain_too_long_check(c));
        expect_messages({{19063,
                          "Found an IOPLL cascade chain of three or more IOPLLs. The first three IOPLLs found are "
                          "listed below.",
                          {"\"a" + s + "\"", "\"b" + s + "\"", "\"c" + s + "\""}}});
    }
}

TEST_F(Legality, AChainOfTwoOrThroughOtherAtomsPasses)
{
    CDB_ATOM_NODE* a = pll("a");
    CDB_ATOM_NODE* b = pll("b");
    cascade(a, b, "ab");
    EXPECT_TRUE(CPLL_UTIL_LEGALITY::iopll_cascade_chain_too_long_check(b));
    // A clock gate is no upstream pass-through atom: x -> gate -> y -> z is a chain of two.
    CDB_ATOM_NODE* x = pll("x");
    CDB_ATOM_NODE* y = pll("y");
    CDB_ATOM_NODE* z = pll("z");
    // From z the search reaches y through its buffer, then meets the gate and goes no further, so
    // x is not counted. The downstream check does pass through gates, so the two directions have
    // different sets of pass-through atoms.
    CDB_ATOM_NODE* gate = nl.add_atom(CDB_ATOM_CLK_GATE_ENUM, "gate");
    nl.connect(x, DB_OPORT_OUT_CLK, 0, gate, DB_IPORT_CLKIN, 0);
    feed_refclk0(gate, DB_OPORT_CLKOUT, y);
    cascade(y, z, "yz");
    EXPECT_TRUE(CPLL_UTIL_LEGALITY::iopll_cascade_chain_too_long_check(z));
    // The journal was not reset between the two checks, so this one comparison covers both.
    expect_messages({});
}

// ---- Fabric cascade after placement ----

// Three PLL sites: BANK (an I/O-bank PLL, "XIOPLLA"), FAB1 and FAB2 (fabric, "XFBRPLL").
class FabricLegality : public Legality {
protected:
    // The blocks are added first, then the device is made current, and the placement info is
    // fetched last because it is taken from the current device. Whether a site is fabric shows in
    // its instance name, not in its element type, which is the same for all three.
    void SetUp() override
    {
        Legality::SetUp();
        const uint32_t top = m_device.add_block({.element = DEV_ELEMENT_IOPLL, .name = "TOP", .instance_name = "XTOP"});
        for (const char* name : {"BANK", "FAB1", "FAB2"})
            m_device.add_block({.element = DEV_ELEMENT_IOPLL, .name = name, .parent = top,
                                .instance_name = std::string(name) == "BANK" ? "XIOPLLA" : "XFBRPLL"});
        sim::set_current_device(&m_device);
        place_info = DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
        hierarchy = place_info->get_block_hierarchy();
    }
    void TearDown() override
    {
        sim::set_current_device(nullptr);
        Legality::TearDown();
    }

    // A cell for the atom, placed at the site's location (made at first use) when a site is named.
    void place(const CDB_ATOM_NODE* atom, const char* site)
    {
        // The cell carries the atom's id, which links it back to the atom. The cell exists even
        // when no site is given; that is the unplaced case, different from an atom for which
        // place() is not called.
        FPP_CELL* cell = design.create_cell("IOPLL", atom->get_string_hpath(), atom->get_id());
        if (site == nullptr)
            return;
        const unsigned gid = m_device.find_block(site)->gid;
        // The location is looked up by the block's gid before one is made, because the rows of a
        // table use the same sites again. Cells of different rows then share a location, which
        // does not matter as each check looks at its own cascade.
        FPP_LOCATION* location = fpp_device.get_location_by_payload(gid);
        if (location == nullptr)
            location = fpp_device.create_location("IOPLL", std::string("L_") + site, gid);
        cell->set_location(location);
    }

    // Members are destroyed in reverse order, so the design with its cells goes before the device
    // model whose locations the cells point to.
    sim::device m_device;
    FPP_DEVICE fpp_device;
    FPP_DESIGN design;
    DYGR_PLACE_INFO* place_info = nullptr;
    const DYGR_PLACE_BLOCK_HIERARCHY_INFO* hierarchy = nullptr;
};

TEST_F(FabricLegality, TwoPlacedFabricPllsInOneCascadeFail)
{
    struct CASE {
        const char* upstream_site;   // null: unplaced
        bool upstream_has_cell;
        const char* downstream_site;
        bool key_on;
        bool expected;
    };
    // The rows show that both ends must be placed on fabric sites: FAB1 to FAB2 fails, while one
    // end on BANK, one end without a location or one end without a cell each pass. Two PLLs
    // already suffice here, unlike the general chain check, which needs three.
    const CASE cases[] = {
        {"FAB1", true, "FAB2", false, false},
        {"FAB1", true, "FAB2", true, true},
        {"BANK", true, "FAB2", false, true},
        {"FAB1", true, "BANK", false, true},
        {nullptr, true, "FAB2", false, true},    // a cell without a location does not count
        {nullptr, false, "FAB2", false, true},   // nor does an atom without a cell
    };
    int n = 0;
    for (const CASE& c : cases) {
        SCOPED_TRACE(n);
        const std::string id = std::to_string(n++);
        CDB_ATOM_NODE* u = pll("u" + id);
        CDB_ATOM_NODE* d = pll("d" + id);
        cascade(u, d, "b" + id);
        // This flag separates an unplaced cell from no cell at all; in both rows the site is null,
        // and the difference is whether place() runs.
        if (c.upstream_has_cell)
            place(u, c.upstream_site);
        place(d, c.downstream_site);
        key("cpll_allow_illegal_cascade_configuration", c.key_on);
        EXPECT_EQ(CPLL_UTIL_LEGALITY::fabric_iopll_cascade_check(d, &design, hierarchy, place_info), c.expected);
        if (c.expected) {
            expect_messages({});
            continue;
        }
        expect_messages({{22863, "Found an IOPLL cascade chain of two or more fabric IOPLLs. Fabric IOPLLs cannot be "
                                 "cascaded together."}});
        // The debug line gives the two fabric PLLs by id, upstream one first, so a swap of the
        // pair would show here, as the message itself names no PLL.
        EXPECT_EQ(l_debug_lines(), std::vector<std::string>{"ERROR: FABRIC-FABRIC PLL CASCADING IS UNSUPPORTED! " +
                                                             std::to_string(u->get_id()) + "->" +
                                                             std::to_string(d->get_id())});
    }
}

TEST_F(FabricLegality, AnAtomReachedAgainWithAFabricPllBeforeItIsSearchedAgain)
{
    // d (an I/O-bank PLL) takes reference clock 0 from buffer x, fed by fabric PLL q, and
    // reference clock 1 from fabric PLL m, fed by x too: the path d, x, q holds one fabric PLL,
    // the path d, m, x, q two, although x was searched without a find before.
    CDB_ATOM_NODE* d = pll("d");
    CDB_ATOM_NODE* m = pll("m");
    CDB_ATOM_NODE* q = pll("q");
    CDB_ATOM_NODE* x = clkbuf("x");
    nl.connect(q, DB_OPORT_OUT_CLK, 0, x, DB_IPORT_CLKIN, 0);
    nl.connect(x, DB_OPORT_CLKOUT, 0, d, DB_IPORT_REF_CLK0, 0);
    nl.connect(x, DB_OPORT_CLKOUT, 0, m, DB_IPORT_REF_CLK0, 0);
    nl.connect(m, DB_OPORT_OUT_CLK, 0, d, DB_IPORT_REF_CLK1, 0);
    // With d on the bank site just m and q count. From d straight to x the count is zero when x is
    // searched, through m it is one, and q then makes two. A search that closed x for good after
    // the first visit would wrongly pass.
    place(d, "BANK");
    place(m, "FAB1");
    place(q, "FAB2");
    EXPECT_FALSE(CPLL_UTIL_LEGALITY::fabric_iopll_cascade_check(d, &design, hierarchy, place_info));
    expect_messages({{22863, "Found an IOPLL cascade chain of two or more fabric IOPLLs. Fabric IOPLLs cannot be "
                             "cascaded together."}});
    // The bank PLL d started the search but is left out of the line, which holds the fabric PLLs
    // alone.
    EXPECT_EQ(l_debug_lines(), std::vector<std::string>{"ERROR: FABRIC-FABRIC PLL CASCADING IS UNSUPPORTED! " +
                                                         std::to_string(q->get_id()) + "->" +
                                                         std::to_string(m->get_id())});
}

// ---- Clock to compensate ----

TEST_F(Legality, TheClockToCompensateMustHaveFanout)
{
    // Here unconnected does double duty: null means the check passes, otherwise it is the output's
    // path below the PLL. The expected result and the expected texts are both derived from it, so
    // they cannot contradict each other.
    struct CASE {
        const char* mode;     // null: not set
        const char* source;
        DB_OUTPUT_PORT_TYPE port;   // the output the source names
        uint16_t index;
        bool connect;
        bool key_on;
        const char* unconnected;   // the output's path when the check fails
    };
    // The first three rows differ in the connection and the key. The next rows show how source
    // names map to ports: EXTCLK1 to the second external output, LVDS_CLK to the first periphery
    // output. The last four have no output connected and still pass, because the mode is not
    // normal or source-synchronous, or the mode or the source is not set.
    const CASE cases[] = {
        {"COMPENSATION_MODE_NORMAL", "COMPENSATION_CLK_SOURCE_OUTCLK2", DB_OPORT_OUT_CLK, 2, false, false, "out_clk[2]"},
        {"COMPENSATION_MODE_NORMAL", "COMPENSATION_CLK_SOURCE_OUTCLK2", DB_OPORT_OUT_CLK, 2, true, false, nullptr},
        {"COMPENSATION_MODE_NORMAL", "COMPENSATION_CLK_SOURCE_OUTCLK2", DB_OPORT_OUT_CLK, 2, false, true, nullptr},
        {"COMPENSATION_MODE_SOURCE_SYNC", "COMPENSATION_CLK_SOURCE_EXTCLK1", DB_OPORT_OUT_CLK_EXTERNAL1, 0, false, false,
         "out_clk_external1[0]"},
        {"COMPENSATION_MODE_SOURCE_SYNC", "COMPENSATION_CLK_SOURCE_LVDS_CLK", DB_OPORT_OUT_CLK_PERIPH0, 0, false, false,
         "out_clk_periph0[0]"},
        {"COMPENSATION_MODE_NORMAL", "COMPENSATION_CLK_SOURCE_OUTCLK6", DB_OPORT_OUT_CLK, 6, false, false, "out_clk[6]"},
        {"COMPENSATION_MODE_ZDB", "COMPENSATION_CLK_SOURCE_OUTCLK0", DB_OPORT_OUT_CLK, 0, false, false, nullptr},
        {"COMPENSATION_MODE_EXT_FB", "COMPENSATION_CLK_SOURCE_OUTCLK0", DB_OPORT_OUT_CLK, 0, false, false, nullptr},
        {nullptr, "COMPENSATION_CLK_SOURCE_OUTCLK0", DB_OPORT_OUT_CLK, 0, false, false, nullptr},
        {"COMPENSATION_MODE_NORMAL", nullptr, DB_OPORT_OUT_CLK, 0, false, false, nullptr},
    };
    int n = 0;
    for (const CASE& c : cases) {
        SCOPED_TRACE(n);
        const std::string name = "pll" + std::to_string(n++);
        CDB_ATOM_NODE* p = pll(name);
        if (c.mode != nullptr)
            set(p, "COMPENSATION_MODE", c.mode);
        if (c.source != nullptr)
            set(p, "COMPENSATION_CLK_SOURCE", c.source);
        // The port and index columns are used just to make this connection; the check finds the
        // output itself from the source parameter.
        if (c.connect)
            nl.connect(p, c.port, c.index, clkbuf(name + "_fb"), DB_IPORT_CLKIN, 0);
        key("pll_disable_compensation_settings_checks", c.key_on);
        EXPECT_EQ(CPLL_UTIL_LEGALITY::dynamic_pll_clock_to_compensate_not_connected_check(CDB_ATOM_DYNAMIC::of(p)),
                  c.unconnected == nullptr);
        if (c.unconnected == nullptr) {
            expect_messages({});
            continue;
        }
        // The terminal's full path, for example "pll0|out_clk[2]", appears in both the message and
        // the debug line, so it is built once.
        const std::string term = name + "|" + c.unconnected;
        expect_messages({{19309, "For IOPLL \"" + name + "\" clock \"" + term + "\" on the feedback path is not connected."}});
        EXPECT_EQ(l_debug_lines(), std::vector<std::string>{"clock_to_compensate (" + term +
                                                             ") of a PLL in NORMAL or SS modes is not used/connected"});
    }
}

// ---- Reconvergent clock networks ----

// levels diamonds in a row upstream of a PLL: each level is a reference-clock atom whose pin and
// cascade inputs come from two clock buffers fed by the previous level's atom; 2^levels simple
// paths lead up to the first atom, which the PLL top drives (when given).
CDB_ATOM_NODE* l_upstream_diamonds(sim::netlist_builder& nl, const std::string& prefix, int levels, CDB_ATOM_NODE* top)
{
    // Each level adds three atoms, two buffers and a join, so the network grows by addition while
    // the paths double: 2 levels are 7 atoms and 4 paths, 60 levels are 181 atoms and 2^60 paths.
    CDB_ATOM_NODE* previous = nl.add_atom(CDB_ATOM_REFCLK_INPUT_ENUM, prefix + "r0");
    if (top != nullptr)
        nl.connect(top, DB_OPORT_OUT_CLK, 0, previous, DB_IPORT_PLL_CASCADE_IN, 0);
    for (int level = 1; level <= levels; ++level) {
        const std::string s = prefix + std::to_string(level);
        CDB_ATOM_NODE* left = nl.add_atom(CDB_ATOM_CLKBUF_ENUM, s + "a");
        CDB_ATOM_NODE* right = nl.add_atom(CDB_ATOM_CLKBUF_ENUM, s + "b");
        CDB_ATOM_NODE* join = nl.add_atom(CDB_ATOM_REFCLK_INPUT_ENUM, s + "r");
        nl.connect(previous, DB_OPORT_REFCLK_CLKOUT, 0, left, DB_IPORT_CLKIN, 0);
        nl.connect(previous, DB_OPORT_REFCLK_CLKOUT, 0, right, DB_IPORT_CLKIN, 0);
        // The join takes the two branches on different inputs, and the upstream search follows
        // both. This is what makes the paths meet again instead of staying apart.
        nl.connect(left, DB_OPORT_CLKOUT, 0, join, DB_IPORT_REFCLK_PIN_IN, 0);
        nl.connect(right, DB_OPORT_CLKOUT, 0, join, DB_IPORT_PLL_CASCADE_IN, 0);
        previous = join;
    }
    // Returns the last join, the end nearest the PLL to be checked, so the caller can feed that
    // PLL from it. With zero levels this would be the first atom itself.
    return previous;
}

// Reconvergent networks of this depth hold 2^60 simple paths: a search walking them one by one
// would not end, and the program's time limit fails it.
constexpr int k_levels = 60;

TEST_F(Legality, AReconvergentUpstreamTreeIsCheckedWithoutWalkingEveryPath)
{
    // Legal: one PLL above 60 diamonds, so no path holds three.
    CDB_ATOM_NODE* a = pll("a");
    CDB_ATOM_NODE* b = pll("b");
    // Every path from b ends at a and holds two PLLs, so there is no early find to cut the search
    // short. To answer within the time limit, it has to remember which atoms have been searched
    // already.
    feed_refclk0(l_upstream_diamonds(nl, "x", k_levels, a), DB_OPORT_REFCLK_CLKOUT, b);
    EXPECT_TRUE(CPLL_UTIL_LEGALITY::iopll_cascade_chain_too_long_check(b));
    expect_messages({});

    // Illegal: a second PLL on top.
    CDB_ATOM_NODE* top = pll("top");
    CDB_ATOM_NODE* c = pll("c");
    CDB_ATOM_NODE* d = pll("d");
    cascade(top, c, "tc");
    // The prefix keeps this network's names apart from the first one. The chain is top, c, the
    // diamonds, d, so the third PLL lies above the reconvergent part and the search must still
    // come out of it with the right names.
    feed_refclk0(l_upstream_diamonds(nl, "y", k_levels, c), DB_OPORT_REFCLK_CLKOUT, d);
    EXPECT_FALSE(CPLL_UTIL_LEGALITY::iopll_cascade_chain_too_long_check(d));
    expect_messages({{19063,
                      "Found an IOPLL cascade chain of three or more IOPLLs. The first three IOPLLs found are listed "
                      "below.",
                      {"\"top\"", "\"c\"", "\"d\""}}});
}

TEST_F(Legality, AReconvergentDownstreamTreeIsCheckedWithoutWalkingEveryPath)
{
    // 60 diamonds below the PLL's output clock 0: a clock buffer feeds two clock gates, both
    // feeding a clock multiplexer, which feeds the next level's buffer. No PLL below: legal.
    CDB_ATOM_NODE* u = pll("u");
    // No cascade mode is set on u, and the second half shows that this counts as not upstream. The
    // network below has four atoms per level, 241 with the top buffer.
    CDB_ATOM_NODE* previous = clkbuf("top");
    nl.connect(u, DB_OPORT_OUT_CLK, 0, previous, DB_IPORT_CLKIN, 0);
    for (int level = 1; level <= k_levels; ++level) {
        const std::string s = std::to_string(level);
        CDB_ATOM_NODE* left = nl.add_atom(CDB_ATOM_CLK_GATE_ENUM, "g" + s + "a");
        CDB_ATOM_NODE* right = nl.add_atom(CDB_ATOM_CLK_GATE_ENUM, "g" + s + "b");
        CDB_ATOM_NODE* mux = nl.add_atom(CDB_ATOM_CLK_MUX_ENUM, "m" + s);
        CDB_ATOM_NODE* next = clkbuf("b" + s);
        nl.connect(previous, DB_OPORT_CLKOUT, 0, left, DB_IPORT_CLKIN, 0);
        nl.connect(previous, DB_OPORT_CLKOUT, 0, right, DB_IPORT_CLKIN, 0);
        nl.connect(left, DB_OPORT_CLKOUT, 0, mux, DB_IPORT_CLKIN, 0);
        // The second branch enters at another input of the multiplexer, so both gates lead to the
        // same atom and the paths double at every level.
        nl.connect(right, DB_OPORT_CLKOUT, 0, mux, DB_IPORT_CLKIN, 1);
        nl.connect(mux, DB_OPORT_CLKOUT, 0, next, DB_IPORT_CLKIN, 0);
        previous = next;
    }
    // Without a PLL below, nothing ends this search early, so the whole network is covered before
    // the answer is known.
    EXPECT_TRUE(CPLL_UTIL_LEGALITY::core_cascade_outclk_connectivity_check(u));

    // A PLL at the bottom.
    feed_refclk0(previous, DB_OPORT_CLKOUT, pll("d"));
    // The same PLL is checked a second time after the network has grown, so the answer must come
    // from the connections as they are now. The journal was not reset in between, and the single
    // message shows that the first check posted none.
    EXPECT_FALSE(CPLL_UTIL_LEGALITY::core_cascade_outclk_connectivity_check(u));
    expect_messages({{22851, "IOPLL \"u\" drives another IOPLL but it's not configured as a upstream IOPLL."}});
}

const std::string k_chain_text =
    "Found an IOPLL cascade chain of three or more IOPLLs. The first three IOPLLs found are listed below.";

std::string l_chain_line(const CDB_ATOM_NODE* third, const CDB_ATOM_NODE* second, const CDB_ATOM_NODE* first)
{
    // The parameters run from the farthest upstream PLL to the checked one, the order in which the
    // line prints them.
    return "ERROR: 3 PLLS CASCADE IS UNSUPPORTED! " + std::to_string(third->get_id()) + "->" +
           std::to_string(second->get_id()) + "->" + std::to_string(first->get_id());
}

TEST_F(Legality, AnAtomReachedAgainWithMorePllsBeforeItIsSearchedAgain)
{
    // d's reference clock 0 comes from buffer x, fed by PLL q; its reference clock 1 from PLL m,
    // fed by x too. The path d, x, q holds two PLLs; the path d, m, x, q three, although x was
    // searched without a find before.
    CDB_ATOM_NODE* d = pll("d");
    CDB_ATOM_NODE* m = pll("m");
    CDB_ATOM_NODE* q = pll("q");
    CDB_ATOM_NODE* x = clkbuf("x");
    nl.connect(q, DB_OPORT_OUT_CLK, 0, x, DB_IPORT_CLKIN, 0);
    nl.connect(x, DB_OPORT_CLKOUT, 0, d, DB_IPORT_REF_CLK0, 0);
    nl.connect(x, DB_OPORT_CLKOUT, 0, m, DB_IPORT_REF_CLK0, 0);
    nl.connect(m, DB_OPORT_OUT_CLK, 0, d, DB_IPORT_REF_CLK1, 0);
    EXPECT_FALSE(CPLL_UTIL_LEGALITY::iopll_cascade_chain_too_long_check(d));
    expect_messages({{19063, k_chain_text, {"\"q\"", "\"m\"", "\"d\""}}});
    EXPECT_EQ(l_debug_lines(), std::vector<std::string>{l_chain_line(q, m, d)});
}

TEST_F(Legality, AClockLoopIsSearchedAlongEachPathIntoIt)
{
    // PLL a drives buffer y, y drives p's reference clock 0 and buffer v, v drives a (a loop a,
    // y, v) and PLL b, b drives p's reference clock 1. From p through y the loop holds a, but v
    // leads only back to y; from p through b, v leads on to y and a: p, b, a is a chain of three.
    CDB_ATOM_NODE* p = pll("p");
    CDB_ATOM_NODE* a = pll("a");
    CDB_ATOM_NODE* b = pll("b");
    CDB_ATOM_NODE* y = clkbuf("y");
    CDB_ATOM_NODE* v = clkbuf("v");
    nl.connect(a, DB_OPORT_OUT_CLK, 0, y, DB_IPORT_CLKIN, 0);
    nl.connect(y, DB_OPORT_CLKOUT, 0, p, DB_IPORT_REF_CLK0, 0);
    nl.connect(y, DB_OPORT_CLKOUT, 0, v, DB_IPORT_CLKIN, 0);
    nl.connect(v, DB_OPORT_CLKOUT, 0, a, DB_IPORT_REF_CLK0, 0);
    nl.connect(v, DB_OPORT_CLKOUT, 0, b, DB_IPORT_REF_CLK0, 0);
    nl.connect(b, DB_OPORT_OUT_CLK, 0, p, DB_IPORT_REF_CLK1, 0);
    EXPECT_FALSE(CPLL_UTIL_LEGALITY::iopll_cascade_chain_too_long_check(p));
    expect_messages({{19063, k_chain_text, {"\"a\"", "\"b\"", "\"p\""}}});
    EXPECT_EQ(l_debug_lines(), std::vector<std::string>{l_chain_line(a, b, p)});
}

// ---- The searches against the path-by-path walk ----

// The walk of the three checks as written out, one simple path after the other, with the host's
// search and the checks' own expansion and visit: what the checks must still find.
using ATOMS = std::vector<CDB_ATOM_NODE*>;

// Runs the host's plain backtracking search from empty path, result and on-path set. It keeps no
// record of finished atoms, so its cost follows the number of paths. That is acceptable for
// networks of a few atoms, not for the diamonds above.
template <typename EXPAND, typename VISIT>
ATOMS l_walk(CDB_ATOM_NODE* start, EXPAND expand, VISIT visit)
{
    ATOMS path;
    ATOMS found;
    std::set<CDB_ATOM_NODE*> on_path;
    ZGL::DETAIL::backtrack_traverse_recurse(start, path, found, visit, expand, on_path);
    return found;
}

ATOMS l_walk_chain(CDB_ATOM_NODE* pll)
{
    // Once a chain is found, nothing more is expanded. Buffers and reference-clock atoms lead on
    // to the drivers of their inputs, PLLs to the drivers of the inputs listed below, and other
    // atoms, such as gates and cells, end the path.
    const auto expand = [](CDB_ATOM_NODE* atom, const ATOMS& found) {
        ATOMS next;
        if (!found.empty())
            return next;
        if (atom->is_clkbuf() || atom->is_refclk_input())
            return CUT_ATOM_UTIL::EXPLORE_ITERM()(atom);
        if (!atom->is_iopll())
            return next;
        // The order matters: the first chain found is the one reported, so another order could
        // name different PLLs where several chains exist. The list serves both forms of PLL, and
        // an input without a driver yields null and is skipped.
        const std::pair<DB_INPUT_PORT_TYPE, uint16_t> inputs[] = {
            {DB_INPUT_PORT_TYPE(14272), 0}, {DB_INPUT_PORT_TYPE(14261), 0}, {DB_IPORT_REF_CLK0, 0},
            {DB_IPORT_REF_CLK1, 0},         {DB_IPORT_REFCLK, 0},           {DB_IPORT_REFCLK, 1},
            {DB_IPORT_REFCLK, 2},           {DB_IPORT_REFCLK, 3}};
        for (const auto& [port, index] : inputs)
            if (CDB_ATOM_NODE* driver =
                    CUT_ATOM_UTIL::get_atom_via_atom_iterm(atom, port, index, false, nullptr, CDB_TRAVERSE_HIERARCHY))
                next.push_back(driver);
        return next;
    };
    // The guard keeps the first chain. The path starts at the checked PLL, so the PLLs are
    // collected nearest first, the reverse of the order in the messages.
    const auto visit = [](const ATOMS& path, ATOMS& found) {
        if (!found.empty())
            return;
        ATOMS plls;
        for (CDB_ATOM_NODE* atom : path)
            if (atom->is_iopll())
                plls.push_back(atom);
        if (plls.size() >= 3)
            found = plls;
    };
    return l_walk(pll, expand, visit);
}

ATOMS l_walk_downstream(CDB_ATOM_NODE* pll)
{
    // The walk starts at the atom behind output clock 0 and not at the PLL itself. The PLL
    // therefore appears in the result only if a loop leads back to it. Without a fanout there is
    // nothing to walk.
    CDB_ATOM_NODE* start =
        CUT_ATOM_UTIL::get_atom_via_atom_oterm(pll, DB_OPORT_OUT_CLK, 0, nullptr, CDB_TRAVERSE_HIERARCHY);
    if (start == nullptr)
        return {};
    // Expansion ends at the first atom that is no pass-through, and altogether once any PLL has
    // been found, the starting one included.
    const auto expand = [](CDB_ATOM_NODE* atom, const ATOMS& found) {
        if (!found.empty() || !CPLL_UTIL::is_clock_pass_through(atom))
            return ATOMS();
        return CUT_ATOM_UTIL::EXPLORE_OTERM()(atom);
    };
    // PLLs are added at the front at each visit, so one may appear more than once. The caller asks
    // merely whether some entry differs from the starting PLL, so repeats and order do no harm.
    const auto visit = [](const ATOMS& path, ATOMS& found) {
        ATOMS plls;
        for (CDB_ATOM_NODE* atom : path)
            if (CPLL_UTIL::is_any_pll(atom))
                plls.push_back(atom);
        found.insert(found.begin(), plls.begin(), plls.end());
    };
    return l_walk(start, expand, visit);
}

// A small clock network drawn at random: four to seven atoms, mostly phase-2 and fixed-form I/O
// PLLs and clock buffers, with some reference-clock atoms, clock gates and combinational cells;
// each of a few inputs of every atom driven from some output of any atom (itself included), so
// that loops and reconvergence abound.
struct RANDOM_NETWORK {
    // What the draw needs to know of an atom type: the inputs to be driven and the outputs that
    // may drive. Every input listed gets a driver, whereas an output may end up without fanout.
    struct KIND {
        CDB_ATOM_TYPE type;
        std::vector<std::pair<DB_INPUT_PORT_TYPE, uint16_t>> inputs;
        std::vector<std::pair<DB_OUTPUT_PORT_TYPE, uint16_t>> outputs;
    };

    RANDOM_NETWORK(sim::netlist_builder& nl, unsigned seed, const std::string& prefix)
    {
        // The table is static, so the KIND pointers kept during the draw stay valid. Its order
        // must match weights, and entry 0 must remain the phase-2 PLL because the first atom is
        // taken from it.
        static const KIND kinds[] = {
            {CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, {{DB_IPORT_REF_CLK0, 0}, {DB_IPORT_REF_CLK1, 0}},
             {{DB_OPORT_OUT_CLK, 0}, {DB_OPORT_OUT_CLK, 1}}},
            {CDB_ATOM_TAMBERLIN_IOPLL_ENUM,
             {{DB_IPORT_PLL_CASCADE_IN, 0}, {DB_IPORT_CORE_REFCLK, 0}, {DB_IPORT_REFCLK, 0}, {DB_IPORT_REFCLK, 3}},
             {{DB_OPORT_IOPLL_OUTCLK, 0}, {DB_OPORT_PLL_CASCADE_OUT, 0}}},
            {CDB_ATOM_CLKBUF_ENUM, {{DB_IPORT_CLKIN, 0}}, {{DB_OPORT_CLKOUT, 0}}},
            {CDB_ATOM_REFCLK_INPUT_ENUM, {{DB_IPORT_REFCLK_PIN_IN, 0}, {DB_IPORT_PLL_CASCADE_IN, 0}},
             {{DB_OPORT_REFCLK_CLKOUT, 0}}},
            {CDB_ATOM_CLK_GATE_ENUM, {{DB_IPORT_CLKIN, 0}}, {{DB_OPORT_CLKOUT, 0}}},
            {CDB_ATOM_LCELL_COMB_ENUM, {{DB_IPORT_DATAA, 0}, {DB_IPORT_DATAB, 0}}, {{DB_OPORT_COMBOUT, 0}}},
        };
        // Each kind's index is entered as often as its weight says, giving 0, 0, 1, 2, 2, 2, 3, 4,
        // 5. An even pick among these nine makes a buffer come up three times in nine and a PLL of
        // either form also three times.
        static const size_t weights[] = {2, 1, 3, 1, 1, 1};
        std::vector<size_t> draw;
        for (size_t k = 0; k < std::size(kinds); ++k)
            draw.insert(draw.end(), weights[k], k);
        std::mt19937 random(seed);
        // The engine's sequence is fixed by the C++ standard, but that of the library's
        // distributions is not. Taking the remainder keeps a seed's network the same everywhere,
        // so a failing seed can be repeated. The slight bias of the remainder is of no concern
        // here.
        const auto below = [&](size_t n) { return static_cast<size_t>(random() % n); };
        // below(4) gives 0 to 3, hence four to seven atoms.
        const size_t count = 4 + below(4);
        std::vector<const KIND*> kind_of;
        for (size_t i = 0; i < count; ++i) {
            // The first atom is the phase-2 PLL the checks start from.
            const KIND* kind = i == 0 ? &kinds[0] : &kinds[draw[below(draw.size())]];
            kind_of.push_back(kind);
            atoms.push_back(nl.add_atom(kind->type, prefix + std::to_string(i)));
        }
        // A second pass, run after all atoms exist, so that an input can be driven from an atom
        // with a higher number and loops can form.
        for (size_t i = 0; i < count; ++i)
            for (const auto& [port, index] : kind_of[i]->inputs) {
                // The source may be atom i itself, which gives a loop of one atom. The output is
                // then drawn from the source's own kind, so the port fits its type.
                const size_t source = below(count);
                const auto& [oport, oindex] = kind_of[source]->outputs[below(kind_of[source]->outputs.size())];
                nl.connect(atoms[source], oport, oindex, atoms[i], port, index);
            }
    }

    // The atoms in the order they were drawn, the checked PLL at index 0. These are plain pointers
    // into the builder's netlist, which keeps the atoms after this object is gone.
    ATOMS atoms;
};

TEST_F(Legality, TheCascadeChecksFindWhatThePathByPathWalkFinds)
{
    // Count the failing networks for the limits at the end. Those limits, 300 and 2700, are 10 and
    // 90 percent of the 3000 seeds and should change along with the number of seeds, the weights
    // or the atom count.
    unsigned illegal_chains = 0;
    unsigned illegal_outputs = 0;
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        SCOPED_TRACE(seed);
        // All 3000 networks live in one netlist, so the seed goes into the names. No connection
        // crosses from one network to another, so each check sees just its own atoms.
        const std::string prefix = "n" + std::to_string(seed) + "_";
        const RANDOM_NETWORK network(nl, seed, prefix);
        CDB_ATOM_NODE* p = network.atoms[0];

        sim::journal().reset();
        // The walk gives the expected answer. Comparing the PLLs named and not just true or false
        // also shows that the check settles on the same chain when a network holds several.
        const ATOMS chain = l_walk_chain(p);
        EXPECT_EQ(CPLL_UTIL_LEGALITY::iopll_cascade_chain_too_long_check(p), chain.empty());
        if (chain.empty()) {
            expect_messages({});
        } else {
            ++illegal_chains;
            const auto quoted = [](const CDB_ATOM_NODE* a) { return "\"" + a->get_string_hpath() + "\""; };
            // The walk lists the checked PLL first and the messages list it last, so the indexes
            // run backwards.
            expect_messages({{19063, k_chain_text, {quoted(chain[2]), quoted(chain[1]), quoted(chain[0])}}});
            EXPECT_EQ(l_debug_lines(), std::vector<std::string>{l_chain_line(chain[2], chain[1], chain[0])});
        }

        // The chain check may have posted an error for this same network, so the journal is
        // emptied before the second check.
        sim::journal().reset();
        const ATOMS reached = l_walk_downstream(p);
        // Reaching p again through a loop is no cascade, so entries equal to p are ignored. The
        // drawn PLLs have no cascade mode set, so any other PLL in the result means that the check
        // must fail.
        const bool other = std::any_of(reached.begin(), reached.end(), [&](const CDB_ATOM_NODE* a) { return a != p; });
        EXPECT_EQ(CPLL_UTIL_LEGALITY::core_cascade_outclk_connectivity_check(p), !other);
        if (other) {
            ++illegal_outputs;
            expect_messages({{22851, "IOPLL \"" + p->get_string_hpath() +
                                         "\" drives another IOPLL but it's not configured as a upstream IOPLL."}});
        } else {
            expect_messages({});
        }
    }
    // The draw gives both answers often enough for the comparison to mean something.
    EXPECT_GT(illegal_chains, 300u);
    EXPECT_LT(illegal_chains, 2700u);
    EXPECT_GT(illegal_outputs, 300u);
    EXPECT_LT(illegal_outputs, 2700u);
}

} // namespace
