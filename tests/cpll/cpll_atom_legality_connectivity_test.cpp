// The connectivity rules of the atom-legality plug-in, each on small PLL netlists: legal, and
// each way of being illegal with its message. Every other rule is switched off by its key.
#include "atom_legality_test_support.h"

#include <cut/cut_atom_legality.h>

namespace {

using MSGS = std::vector<POSTED>;

// Builders for the three PLL kinds under test, each setting just a few parameters and leaving all
// ports open, so a test's own wiring decides the result. The default name "pll" is what the
// expected messages quote. Table tests call fresh_case for each row, which is why the same names
// can be used again.
class CONNECTIVITY_TEST : public ATOM_LEGALITY_TEST {
protected:
    // A solvany PLL in protocol mode 1 with nothing connected.
    CDB_ATOM_NODE* solvany(const std::string& name = "pll", const char* protocol = "PROT_MODE_1")
    {
        CDB_ATOM_NODE* pll = atom(CDB_ATOM_SOLVANY_IOPLL_ENUM, name);
        set(pll, {{"prot_mode", protocol}, {"iopll_feedback", "FEEDBACK_0"}});
        return pll;
    }
    // The PLL type is set here because the output-clock rule raises an internal error without it.
    CDB_ATOM_NODE* tamberlin(const std::string& name = "pll", const char* type = "IOPLL_TYPE_0")
    {
        CDB_ATOM_NODE* pll = atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, name);
        set(pll, {{"prot_mode", "PROT_MODE_1"}, {"iopll_type", type}});
        return pll;
    }
    // The mode selects which phase-2 rules apply; the tests below pass the UIB, LVDS and EMIF
    // modes for the rules that depend on them.
    CDB_ATOM_NODE* ph2(const std::string& name = "pll", const char* mode = "PROTOCOL_MODE_BASIC")
    {
        CDB_ATOM_NODE* pll = atom(CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, name);
        set(pll, {{"PROTOCOL_MODE", mode}});
        return pll;
    }
    CDB_ATOM_NODE* buffer(const std::string& name) { return atom(CDB_ATOM_CLKBUF_ENUM, name); }
    // A virtual pin is an ordinary clock buffer carrying the virtual-pin assignment, so it can
    // stand at either end of a connection: CLKOUT as a source, CLKIN as a sink.
    CDB_ATOM_NODE* virtual_pin(const std::string& name)
    {
        CDB_ATOM_NODE* pin = buffer(name);
        make_virtual_pin(pin);
        return pin;
    }
};

// ---- Reference clocks ----

TEST_F(CONNECTIVITY_TEST, UibPllNeedsItsCascadeInputDriven)
{
    // Both rounds drive refclk[0] from a proper clock pin, so the cascade input is the one
    // difference. The text of 16301 speaks of the reference clock, yet here it is posted for the
    // missing cascade driver.
    for (const bool driven : {true, false}) {
        SCOPED_TRACE(driven);
        fresh_case();
        CDB_ATOM_NODE* pll = solvany("pll", "PROT_MODE_3");
        connect(clock_pin("clk"), DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REFCLK, 0);
        if (driven)
            connect(buffer("core"), DB_OPORT_CLKOUT, 0, pll, DB_IPORT_PLL_CASCADE_IN);
        EXPECT_EQ(check(pll), driven);
        EXPECT_EQ(posted(), driven ? MSGS{} : MSGS{e16301()});
    }
}

// One row: which clock input the parameters select, and which input is really driven. sw_source
// picks clkin0 or clkin1, and the number at the end of that field picks the port. In these rows 0
// and 2 mean refclk[0] and refclk[2], 4 the cascade input, 5 the core input and 6 the further
// clock input.
struct SOLVANY_REFCLK_CASE {
    const char* name;
    const char* protocol;
    const char* sw_source;   // pll_sw_refclk_src
    const char* clkin0;      // pll_clkin_0_src
    const char* clkin1;      // pll_clkin_1_src
    // With the cascade input here the row adds no connection of its own, since the test drives
    // that input in every row.
    DB_INPUT_PORT_TYPE driven_port;
    uint16_t driven_index;
    bool driver_virtual;
    bool legal;
    MSGS messages;
};

// Legality depends on the selected input being driven, not on some input being driven. In the
// fifth row the core input is driven and clkin0 names it, but software source 1 selects clkin1 =
// 0, so refclk[0] is reported. The last two rows have the same wiring and differ in protocol: a
// virtual pin is refused in protocol 3 and accepted in protocol 1.
TEST_F(CONNECTIVITY_TEST, SolvanyReferenceClockFollowsTheSelectedClockInput)
{
    const SOLVANY_REFCLK_CASE cases[] = {
        {"input 0 driven", "PROT_MODE_1", "PLL_SW_REFCLK_SRC_0", "PLL_CLKIN_0_SRC_0", "PLL_CLKIN_1_SRC_0",
         DB_IPORT_REFCLK, 0, false, true, {}},
        {"input 2 selected, 2 driven", "PROT_MODE_1", "PLL_SW_REFCLK_SRC_0", "PLL_CLKIN_0_SRC_2", "PLL_CLKIN_1_SRC_0",
         DB_IPORT_REFCLK, 2, false, true, {}},
        {"input 2 selected, 0 driven", "PROT_MODE_1", "PLL_SW_REFCLK_SRC_0", "PLL_CLKIN_0_SRC_2", "PLL_CLKIN_1_SRC_0",
         DB_IPORT_REFCLK, 0, false, false, {h_not_driven("pll|refclk[2]")}},
        {"software source 1 takes clock input 1: core", "PROT_MODE_1", "PLL_SW_REFCLK_SRC_1", "PLL_CLKIN_0_SRC_0",
         "PLL_CLKIN_1_SRC_5", DB_IPORT_CORE_REFCLK, 0, false, true, {}},
        {"software source 1, core undriven", "PROT_MODE_1", "PLL_SW_REFCLK_SRC_1", "PLL_CLKIN_0_SRC_5",
         "PLL_CLKIN_1_SRC_0", DB_IPORT_CORE_REFCLK, 0, false, false, {h_not_driven("pll|refclk[0]")}},
        {"source 6 is the further clock input", "PROT_MODE_1", "PLL_SW_REFCLK_SRC_0", "PLL_CLKIN_0_SRC_6",
         "PLL_CLKIN_1_SRC_0", DB_IPORT_IOPLL_AUX_CLKIN, 0, false, true, {}},
        {"protocol 2 with the cascade input", "PROT_MODE_2", "PLL_SW_REFCLK_SRC_0", "PLL_CLKIN_0_SRC_4",
         "PLL_CLKIN_1_SRC_0", DB_IPORT_PLL_CASCADE_IN, 0, false, true, {}},
        {"protocol 2 with input 0", "PROT_MODE_2", "PLL_SW_REFCLK_SRC_0", "PLL_CLKIN_0_SRC_0", "PLL_CLKIN_1_SRC_0",
         DB_IPORT_REFCLK, 0, false, false, {e19822("pll", "prot_mode")}},
        {"protocol 3 from a virtual pin", "PROT_MODE_3", "PLL_SW_REFCLK_SRC_0", "PLL_CLKIN_0_SRC_0",
         "PLL_CLKIN_1_SRC_0", DB_IPORT_REFCLK, 0, true, false, {e20521("pll", "a virtual pin")}},
        {"protocol 1 from a virtual pin", "PROT_MODE_1", "PLL_SW_REFCLK_SRC_0", "PLL_CLKIN_0_SRC_0",
         "PLL_CLKIN_1_SRC_0", DB_IPORT_REFCLK, 0, true, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_case();
        // This has to come after fresh_case, whose SetUp clears all settings and would wipe the
        // keys.
        keep_only({"cpll_checker_ignore_refclk"});
        CDB_ATOM_NODE* pll = solvany("pll", c.protocol);
        set(pll, {{"pll_sw_refclk_src", c.sw_source}, {"pll_clkin_0_src", c.clkin0}, {"pll_clkin_1_src", c.clkin1}});
        // Protocol 3 also runs the UIB rule on the cascade input.
        connect(buffer("cascade"), DB_OPORT_CLKOUT, 0, pll, DB_IPORT_PLL_CASCADE_IN);
        // Both kinds of driver are clock buffers, so the connection below is the same for either.
        // In the cascade row the driver stays unconnected.
        CDB_ATOM_NODE* driver = c.driver_virtual ? virtual_pin("vpin") : buffer("driver");
        if (c.driven_port != DB_IPORT_PLL_CASCADE_IN)
            connect(driver, DB_OPORT_CLKOUT, 0, pll, c.driven_port, c.driven_index);
        EXPECT_EQ(check(pll), c.legal);
        EXPECT_EQ(posted(), c.messages);
    }
}

// Same idea as the solvany rows, but the mux parameter makes the choice: mux 0 reads clkin0 and
// mux 1 reads clkin1.
struct TAMBERLIN_REFCLK_CASE {
    const char* name;
    const char* protocol;
    const char* mux;
    const char* clkin0;   // field 1649
    const char* clkin1;   // field 1658
    DB_INPUT_PORT_TYPE driven_port;
    uint16_t driven_index;
    bool legal;
    MSGS messages;
};

// Rows one and two show that the field the mux does not select is ignored: in row two clkin0 names
// the driven refclk[3], yet mux 1 reads clkin1 = 2 and refclk[2] is reported. Source 6 falls back
// to refclk[0] here, unlike on a solvany PLL. Protocol 2 wants source 4, so source 5 is an error
// on prot_mode even though its input is driven.
TEST_F(CONNECTIVITY_TEST, TamberlinReferenceClockSourceComesFromTheMuxSelectedField)
{
    const TAMBERLIN_REFCLK_CASE cases[] = {
        {"mux 1 takes field 1658", "PROT_MODE_1", "REFCLK_SRC_MUX_1", "CLKIN_SRC_0", "CLKIN_SRC_3", DB_IPORT_REFCLK, 3,
         true, {}},
        {"mux 1, field 1658 input undriven", "PROT_MODE_1", "REFCLK_SRC_MUX_1", "CLKIN_SRC_3", "CLKIN_SRC_2",
         DB_IPORT_REFCLK, 3, false, {h_not_driven("pll|refclk[2]")}},
        {"mux 0 takes field 1649", "PROT_MODE_1", "REFCLK_SRC_MUX_0", "CLKIN_SRC_5", "CLKIN_SRC_1",
         DB_IPORT_CORE_REFCLK, 0, true, {}},
        {"source 0 and 6 are input 0", "PROT_MODE_1", "REFCLK_SRC_MUX_0", "CLKIN_SRC_6", "CLKIN_SRC_1",
         DB_IPORT_REFCLK, 0, true, {}},
        {"protocol 2 wants the cascade input", "PROT_MODE_2", "REFCLK_SRC_MUX_0", "CLKIN_SRC_4", "CLKIN_SRC_0",
         DB_IPORT_PLL_CASCADE_IN, 0, true, {}},
        {"protocol 2 with another input", "PROT_MODE_2", "REFCLK_SRC_MUX_0", "CLKIN_SRC_5", "CLKIN_SRC_0",
         DB_IPORT_CORE_REFCLK, 0, false, {e19822("pll", "prot_mode")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_case();
        keep_only({"cpll_checker_ignore_refclk"});
        // The builder sets protocol mode 1; the set call below overwrites it with the row's
        // protocol.
        CDB_ATOM_NODE* pll = tamberlin();
        set(pll, {{"prot_mode", c.protocol}, {"iopll_refclk_src_mux", c.mux}, {"iopll_clkin_0_src", c.clkin0},
                  {"iopll_clkin_1_src", c.clkin1}});
        // Sources the source rule that runs beside accepts: a clock pin at the dedicated inputs,
        // an upstream I/O PLL at the others.
        if (c.driven_port == DB_IPORT_REFCLK)
            connect(clock_pin("clk"), DB_OPORT_BUF_OUT, 0, pll, c.driven_port, c.driven_index);
        else
            connect(solvany("up"), DB_OPORT_PLL_CASCADE_OUT, 0, pll, c.driven_port, c.driven_index);
        EXPECT_EQ(check(pll), c.legal);
        EXPECT_EQ(posted(), c.messages);
    }
}

// Here the selected input is driven in every case, and what is tested is where the clock comes
// from. The search looks through a clock buffer to what feeds it, so the buffer itself is neither
// accepted nor named in the message.
TEST_F(CONNECTIVITY_TEST, TamberlinReferenceClockSourceMustBeAClockPinOrAnotherPll)
{
    struct CASE {
        const char* name;
        // Selects a case of the switch below; each number is one complete wiring.
        int wiring;
        bool legal;
        MSGS messages;
    };
    const CASE cases[] = {
        {"clock pin", 0, true, {}},
        {"virtual pin", 1, false, {e20521("pll", "a virtual pin")}},
        {"core clock at the dedicated input", 2, false, {e20724("pll")}},
        {"oscillator through a clock buffer at the cascade input", 3, false, {e20521("pll", "osc")}},
        {"upstream PLL through a clock buffer", 4, true, {}},
        {"oscillator at the core input", 5, false, {e20521("pll", "osc")}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_case();
        keep_only({"cpll_checker_ignore_refclk"});
        CDB_ATOM_NODE* pll = tamberlin();
        // Made in every case, but cases 0, 1 and 5 leave it unconnected.
        CDB_ATOM_NODE* buf = buffer("buf");
        switch (c.wiring) {
        case 0: connect(clock_pin("clk"), DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REFCLK); break;
        case 1: connect(virtual_pin("vpin"), DB_OPORT_CLKOUT, 0, pll, DB_IPORT_REFCLK); break;
        // A buffer with nothing behind it at the dedicated input gets 20724, the missing dedicated
        // path, where a virtual pin at the same input gets 20521.
        case 2: connect(buf, DB_OPORT_CLKOUT, 0, pll, DB_IPORT_REFCLK); break;
        case 3:
            set(pll, {{"iopll_clkin_0_src", "CLKIN_SRC_4"}});
            // The path is osc to buf to the cascade input. The expected message names "osc", which
            // shows that the search went past the buffer.
            connect(atom(CDB_ATOM_INTERNAL_OSCILLATOR_ENUM, "osc"), DB_OPORT_CLKOUT, 0, buf, DB_IPORT_CLKIN);
            connect(buf, DB_OPORT_CLKOUT, 0, pll, DB_IPORT_PLL_CASCADE_IN);
            break;
        case 4:
            set(pll, {{"iopll_clkin_0_src", "CLKIN_SRC_4"}});
            // Same path as case 3 with a PLL in place of the oscillator, so the difference in
            // result comes from the origin of the clock alone.
            connect(solvany("up"), DB_OPORT_IOPLL_OUTCLK, 0, buf, DB_IPORT_CLKIN);
            connect(buf, DB_OPORT_CLKOUT, 0, pll, DB_IPORT_PLL_CASCADE_IN);
            break;
        case 5:
            set(pll, {{"iopll_clkin_0_src", "CLKIN_SRC_5"}});
            // No buffer this time: an oscillator wired straight to the core input is refused just
            // as it is behind one.
            connect(atom(CDB_ATOM_INTERNAL_OSCILLATOR_ENUM, "osc"), DB_OPORT_CLKOUT, 0, pll, DB_IPORT_CORE_REFCLK);
            break;
        }
        EXPECT_EQ(check(pll), c.legal);
        EXPECT_EQ(posted(), c.messages);
    }
}

TEST_F(CONNECTIVITY_TEST, Phase2UibReferenceClocksMustNotComeFromVirtualPins)
{
    // Bit 0 makes the driver of REF_CLK0 a virtual pin and bit 1 that of REF_CLK1, so the four
    // values cover every combination.
    for (int mask = 0; mask < 4; ++mask) {
        SCOPED_TRACE(mask);
        fresh_case();
        CDB_ATOM_NODE* pll = ph2("pll", "PROTOCOL_MODE_UIB");
        connect((mask & 1) ? virtual_pin("v0") : buffer("b0"), DB_OPORT_CLKOUT, 0, pll, DB_IPORT_REF_CLK0);
        connect((mask & 2) ? virtual_pin("v1") : buffer("b1"), DB_OPORT_CLKOUT, 0, pll, DB_IPORT_REF_CLK1);
        // One message is due per offending input. The text does not name the input, so mask 3
        // expects the same message twice; folding duplicates together would fail this test.
        MSGS expected;
        if (mask & 1)
            expected.push_back(e20521("pll", "a virtual pin"));
        if (mask & 2)
            expected.push_back(e20521("pll", "a virtual pin"));
        EXPECT_EQ(check(pll), mask == 0);
        EXPECT_EQ(posted(), expected);
    }
}

// The parameter use_core_refclk decides which input counts. With it off, a refclk input must come
// from a clock pin, and index 1 will do as well as index 0. With it on, the core input must be
// driven: the last case has a good clock pin at refclk[1] and still gets 19815.
TEST_F(CONNECTIVITY_TEST, LogicalPllReferenceClock)
{
    struct CASE {
        const char* name;
        bool use_core_refclk;
        int wiring;   // 0 none, 1 clock pin at refclk[1], 2 clock buffer at refclk[0], 3 core input driven
        bool legal;
        MSGS messages;
    };
    const CASE cases[] = {
        {"clock pin", false, 1, true, {}},
        {"core clock at a clock-pin input", false, 2, false, {e16301()}},
        {"nothing", false, 0, false, {e16301()}},
        {"core input selected and driven", true, 3, true, {}},
        {"core input selected, undriven", true, 1, false, {e19815("pll")}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_case();
        CDB_ATOM_NODE* pll = atom(CDB_ATOM_SOLVANY_LOGICAL_PLL_ENUM, "pll");
        set(pll, {{"use_core_refclk", c.use_core_refclk ? "on" : "off"}});
        // The three conditions exclude each other, and wiring 0 matches none of them, which leaves
        // the PLL without any clock.
        if (c.wiring == 1)
            connect(clock_pin("clk"), DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REFCLK, 1);
        if (c.wiring == 2)
            connect(buffer("core"), DB_OPORT_CLKOUT, 0, pll, DB_IPORT_REFCLK, 0);
        if (c.wiring == 3)
            connect(buffer("core"), DB_OPORT_CLKOUT, 0, pll, DB_IPORT_LOGICAL_PLL_CORE_REFCLK);
        EXPECT_EQ(check(pll), c.legal);
        EXPECT_EQ(posted(), c.messages);
    }
}

// ---- Outputs ----

TEST_F(CONNECTIVITY_TEST, TamberlinOutputClocksThatMustStayUnconnected)
{
    struct CASE {
        const char* type;
        uint16_t index;
        bool legal;
    };
    // The allowed outputs depend on the PLL type: type 0 may use index 5 but not 0, type 2 may use
    // 3 but not 4, and index 8 is refused for both.
    const CASE cases[] = {
        {"IOPLL_TYPE_0", 0, false}, {"IOPLL_TYPE_0", 5, true},  {"IOPLL_TYPE_0", 8, false},
        {"IOPLL_TYPE_2", 4, false}, {"IOPLL_TYPE_2", 3, true},  {"IOPLL_TYPE_2", 8, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " index " + std::to_string(c.index));
        fresh_case();
        keep_only({"cpll_checker_ignore_outclk"});
        CDB_ATOM_NODE* pll = tamberlin("pll", c.type);
        // Exactly one output is connected per case, so the expected message can name its index,
        // for example "pll|iopll_outclk[8]".
        connect(pll, DB_OPORT_IOPLL_OUTCLK, c.index, buffer("sink"), DB_IPORT_CLKIN);
        EXPECT_EQ(check(pll), c.legal);
        EXPECT_EQ(posted(), c.legal ? MSGS{} : MSGS{h_not_connected("pll|iopll_outclk[" + std::to_string(c.index) + "]")});
    }
}

// A missing type is raised as an internal error and not posted as a user message, so the test
// looks at the exception text instead of the journal.
TEST_F(CONNECTIVITY_TEST, TamberlinPllWithoutItsPllTypeIsAnInternalError)
{
    keep_only({"cpll_checker_ignore_outclk"});
    // Made with atom and not with tamberlin, because that builder would supply the type this test
    // needs to be absent.
    CDB_ATOM_NODE* pll = atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll");
    set(pll, {{"prot_mode", "PROT_MODE_1"}});
    EXPECT_EQ(internal_error_text([&] { check(pll); }), "pll_type_enum_valid");
}

// This rule posts errors without making the atom illegal, so the result of check alone would not
// reveal them. Both sinks of extclk[0] are virtual pins and each gets its own message; the
// ordinary buffer on extclk[1] gets none.
TEST_F(CONNECTIVITY_TEST, ExternalClockToAVirtualPinPostsAnErrorAndStaysLegal)
{
    keep_only({"cpll_checker_ignore_extclk_check"});
    CDB_ATOM_NODE* pll = tamberlin();
    connect(pll, DB_OPORT_IOPLL_EXTCLK, 0, virtual_pin("vpin_a"), DB_IPORT_CLKIN);
    connect(pll, DB_OPORT_IOPLL_EXTCLK, 0, virtual_pin("vpin_b"), DB_IPORT_CLKIN);
    connect(pll, DB_OPORT_IOPLL_EXTCLK, 1, buffer("real"), DB_IPORT_CLKIN);
    EXPECT_TRUE(check(pll));
    EXPECT_EQ(posted(), (MSGS{e20076("pll", "vpin_a"), e20076("pll", "vpin_b")}));
}

// On a phase-2 PLL each external clock is a port of its own, used at index 0, instead of one port
// with several indices. The rule must therefore find the clock by port.
TEST_F(CONNECTIVITY_TEST, Phase2ExternalClocksAreFoundByName)
{
    keep_only({"cpll_checker_ignore_extclk_check"});
    CDB_ATOM_NODE* pll = ph2();
    connect(pll, DB_OPORT_OUT_CLK_EXTERNAL1, 0, virtual_pin("vpin"), DB_IPORT_CLKIN);
    EXPECT_TRUE(check(pll));
    EXPECT_EQ(posted(), (MSGS{e20076("pll", "vpin")}));
}

// Unlike the external-clock rule, this one makes the atom illegal. Outputs 1 and 6 reach a pin and
// output 3 stays inside, so two messages are due. They read the same because the text gives the
// port name without its index. The key is the one that also guards the LVDS outputs.
TEST_F(CONNECTIVITY_TEST, OutputsThatReachAPinPostOneErrorPerIndex)
{
    keep_only({"cpll_checker_ignore_lvds_outputs"});
    CDB_ATOM_NODE* pll = solvany();
    CDB_ATOM_NODE* pin = atom(CDB_ATOM_PORT_ENUM, "pin");
    connect(pll, DB_OPORT_IOPLL_PHOUT, 1, pin, DB_IPORT_BOUNDARY_IN);
    connect(pll, DB_OPORT_IOPLL_PHOUT, 6, atom(CDB_ATOM_PORT_ENUM, "pin2"), DB_IPORT_BOUNDARY_IN);
    connect(pll, DB_OPORT_IOPLL_PHOUT, 3, buffer("inside"), DB_IPORT_CLKIN);
    EXPECT_FALSE(check(pll));
    EXPECT_EQ(posted(), (MSGS{e22892("phout", "pll"), e22892("phout", "pll")}));
}

// The names in the messages are not the port names: OUT_CLK_PERIPH1 at index 0 is reported as
// "outclk_periph[1]", the 1 coming from the port and not from the index, and VCO_CLK_PERIPH as
// "phout_periph".
TEST_F(CONNECTIVITY_TEST, Phase2PeripheryOutputsMustStayInside)
{
    keep_only({"cpll_checker_ignore_periphery_clock_outputs"});
    CDB_ATOM_NODE* pll = ph2();
    connect(pll, DB_OPORT_OUT_CLK_PERIPH1, 0, atom(CDB_ATOM_PORT_ENUM, "pin"), DB_IPORT_BOUNDARY_IN);
    connect(pll, DB_OPORT_VCO_CLK_PERIPH, 0, atom(CDB_ATOM_PORT_ENUM, "pin2"), DB_IPORT_BOUNDARY_IN);
    EXPECT_FALSE(check(pll));
    EXPECT_EQ(posted(), (MSGS{e22892("outclk_periph[1]", "pll"), e22892("phout_periph", "pll")}));
}

// The type of the sink decides: a clock tree, a CPA and a tile control are accepted, a clock
// buffer is refused. The message carries the index, so lvds_clk output 1 is reported as
// "lvds_clk[1]".
TEST_F(CONNECTIVITY_TEST, LvdsOutputsMayOnlyFeedLvdsSerdesBlocks)
{
    struct CASE {
        const char* name;
        DB_OUTPUT_PORT_TYPE port;
        uint16_t index;
        CDB_ATOM_TYPE sink;
        DB_INPUT_PORT_TYPE sink_port;
        MSGS messages;
    };
    const CASE cases[] = {
        {"lvds_clk to a clock tree", DB_OPORT_IOPLL_LVDS_CLK, 1, CDB_ATOM_LVDS_CLOCK_TREE_ENUM, DB_IPORT_LVDS_CLK_IN, {}},
        {"loaden to a CPA", DB_OPORT_IOPLL_LOADEN, 0, CDB_ATOM_CPA_ENUM, DB_IPORT_CLKIN, {}},
        {"lvds_clk to a tile control", DB_OPORT_IOPLL_LVDS_CLK, 0, CDB_ATOM_TILE_CTRL_ENUM, DB_IPORT_PHY_CLK_IN, {}},
        {"lvds_clk to a clock buffer", DB_OPORT_IOPLL_LVDS_CLK, 1, CDB_ATOM_CLKBUF_ENUM, DB_IPORT_CLKIN,
         {e20375("lvds_clk", 1, "pll")}},
        {"loaden to a clock buffer", DB_OPORT_IOPLL_LOADEN, 0, CDB_ATOM_CLKBUF_ENUM, DB_IPORT_CLKIN,
         {e20375("loaden", 0, "pll")}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_case();
        keep_only({"cpll_checker_ignore_lvds_outputs"});
        CDB_ATOM_NODE* pll = solvany();
        connect(pll, c.port, c.index, atom(c.sink, "sink"), c.sink_port);
        // These errors do make the atom illegal, so the expected result follows from whether the
        // row expects a message.
        EXPECT_EQ(check(pll), c.messages.empty());
        EXPECT_EQ(posted(), c.messages);
    }
}

// ---- Cascade output ----

TEST_F(CONNECTIVITY_TEST, FixedCascadeOutputMayOnlyFeedTheCascadeInputOfPlls)
{
    // down_port is the input of the downstream PLL that is driven; also_buffer adds a clock buffer
    // as a second destination of the same output.
    struct CASE {
        const char* name;
        DB_INPUT_PORT_TYPE down_port;
        bool also_buffer;
        MSGS messages;
    };
    const CASE cases[] = {
        {"cascade input", DB_IPORT_PLL_CASCADE_IN, false, {}},
        {"reference-clock input", DB_IPORT_REFCLK, false, {h_wrong_destination("pll|pll_cascade_out[0]", "down|refclk[0]")}},
        // A destination that is no I/O PLL makes the rule pass at once.
        {"reference-clock input and a clock buffer", DB_IPORT_REFCLK, true, {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_case();
        keep_only({"cpll_checker_ignore_cascade_out"});
        CDB_ATOM_NODE* pll = solvany();
        connect(pll, DB_OPORT_PLL_CASCADE_OUT, 0, solvany("down"), c.down_port);
        // The connection to the refclk input stays in place, so this row differs from the one
        // before it by the buffer alone, and the error of that row disappears.
        if (c.also_buffer)
            connect(pll, DB_OPORT_PLL_CASCADE_OUT, 0, buffer("buf"), DB_IPORT_CLKIN);
        EXPECT_EQ(check(pll), c.messages.empty());
        EXPECT_EQ(posted(), c.messages);
    }
}

// The limit counts downstream PLLs, not connections. Driving REF_CLK0 and REF_CLK1 of the same PLL
// makes two connections and passes, while one connection to each of two PLLs gives 22883, which
// names the upstream PLL.
TEST_F(CONNECTIVITY_TEST, Phase2CascadeOutputFeedsOneDownstreamPll)
{
    struct CASE {
        const char* name;
        int wiring;
        MSGS messages;
    };
    const CASE cases[] = {
        {"one PLL", 0, {}},
        {"both reference clocks of one PLL", 1, {}},
        {"two PLLs", 2, {e22883("pll")}},
        {"a port it may not drive", 3, {h_wrong_destination("pll|out_clk_cascade[0]", "down|permit_cal[0]")}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_case();
        keep_only({"cpll_checker_ignore_cascade_out"});
        CDB_ATOM_NODE* pll = ph2();
        CDB_ATOM_NODE* down = ph2("down");
        // Case 3 uses permit_cal in place of a reference clock, not in addition to one, so the
        // wrong destination is the single error expected.
        connect(pll, DB_OPORT_OUT_CLK_CASCADE, 0, down, c.wiring == 3 ? DB_IPORT_PERMIT_CAL : DB_IPORT_REF_CLK0);
        if (c.wiring == 1)
            connect(pll, DB_OPORT_OUT_CLK_CASCADE, 0, down, DB_IPORT_REF_CLK1);
        if (c.wiring == 2)
            connect(pll, DB_OPORT_OUT_CLK_CASCADE, 0, ph2("down2"), DB_IPORT_REF_CLK1);
        EXPECT_EQ(check(pll), c.messages.empty());
        EXPECT_EQ(posted(), c.messages);
    }
}

// ---- permit_cal ----

TEST_F(CONNECTIVITY_TEST, PermitCalMustComeFromTheUpstreamPllOfTheReferenceClock)
{
    // permit_cal matters once the reference clock comes from another PLL: it must then lead back
    // to the lock output of that same PLL. In case 0 there is no upstream PLL, and an undriven
    // permit_cal is legal.
    struct CASE {
        const char* name;
        int wiring;
        MSGS messages;
    };
    const CASE cases[] = {
        {"reference clock from a clock pin", 0, {}},
        {"upstream PLL, permit_cal from its lock through logic", 1, {}},
        {"upstream PLL, permit_cal undriven", 2, {e20181("pll", "up")}},
        {"upstream PLL, permit_cal from another PLL", 3, {e20181("pll", "up")}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_case();
        keep_only({"cpll_checker_ignore_permit_cal"});
        CDB_ATOM_NODE* pll = solvany();
        if (c.wiring == 0) {
            connect(clock_pin("clk"), DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REFCLK);
        } else {
            CDB_ATOM_NODE* up = solvany("up");
            connect(up, DB_OPORT_PLL_CASCADE_OUT, 0, pll, DB_IPORT_PLL_CASCADE_IN);
            CDB_ATOM_NODE* lut1 = atom(CDB_ATOM_LCELL_COMB_ENUM, "lut1");
            CDB_ATOM_NODE* lut2 = atom(CDB_ATOM_LCELL_COMB_ENUM, "lut2");
            // Two cells in a row make the search follow logic for more than one step. In case 1 it
            // goes from permit_cal through lut2 and lut1 to the lock of "up". Case 2 leaves the
            // chain unconnected at both ends.
            connect(lut1, DB_OPORT_COMBOUT, 0, lut2, DB_IPORT_DATAA);
            if (c.wiring == 1) {
                connect(up, DB_OPORT_LOCK, 0, lut1, DB_IPORT_DATAA);
                connect(lut2, DB_OPORT_COMBOUT, 0, pll, DB_IPORT_IOPLL_PERMIT_CAL);
            }
            if (c.wiring == 3) {
                // The chain ends at a lock output, but of the wrong PLL. The message still names
                // "up", the PLL that feeds the reference clock, and not "other", where permit_cal
                // came from.
                connect(solvany("other"), DB_OPORT_LOCK, 0, lut1, DB_IPORT_DATAA);
                connect(lut2, DB_OPORT_COMBOUT, 0, pll, DB_IPORT_IOPLL_PERMIT_CAL);
            }
        }
        EXPECT_EQ(check(pll), c.messages.empty());
        EXPECT_EQ(posted(), c.messages);
    }
}

// permit_cal stays undriven, so an error is certain and the question is which upstream PLL it
// names.
TEST_F(CONNECTIVITY_TEST, PermitCalNamesTheUpstreamPllOfLowestIdWhateverTheMemoryOrder)
{
    keep_only({"cpll_checker_ignore_permit_cal"});
    // Two upstream PLLs reach the reference clock through a clock mux; made "zeta" first.
    CDB_ATOM_NODE* zeta = solvany("zeta");
    CDB_ATOM_NODE* alpha = solvany("alpha");
    CDB_ATOM_NODE* pll = solvany();
    CDB_ATOM_NODE* mux = atom(CDB_ATOM_CLK_MUX_ENUM, "mux");
    // "alpha" comes first both by name and by mux input, while "zeta" was made first. Choosing by
    // either of the other orders would name "alpha" and fail the test.
    connect(alpha, DB_OPORT_IOPLL_OUTCLK, 0, mux, DB_IPORT_CLKIN, 0);
    connect(zeta, DB_OPORT_IOPLL_OUTCLK, 0, mux, DB_IPORT_CLKIN, 1);
    connect(mux, DB_OPORT_CLKOUT, 0, pll, DB_IPORT_PLL_CASCADE_IN);
    EXPECT_FALSE(check(pll));
    // Both are found (the search stops expanding, not visiting); the message names the one made
    // first, whatever their order at the mux or in memory.
    EXPECT_EQ(posted(), (MSGS{e20181("pll", "zeta")}));
}

// Checks the same netlist twice: first with permit_cal undriven, then with the lock of the
// upstream PLL routed to it through one logic cell. The wiring added in between is all that turns
// the error into a pass.
TEST_F(CONNECTIVITY_TEST, Phase2PermitCalUsesTheNamedPorts)
{
    keep_only({"cpll_checker_ignore_permit_cal"});
    CDB_ATOM_NODE* pll = ph2();
    CDB_ATOM_NODE* up = ph2("up");
    connect(up, DB_OPORT_OUT_CLK_CASCADE, 0, pll, DB_IPORT_REF_CLK0);
    EXPECT_FALSE(check(pll));
    EXPECT_EQ(posted(), (MSGS{e20181("pll", "up")}));

    // Messages pile up in the journal, so without this reset the 20181 of the first check would
    // still be there when the second one is compared with an empty list.
    sim::journal().reset();
    CDB_ATOM_NODE* lut = atom(CDB_ATOM_LCELL_COMB_ENUM, "lut");
    connect(up, DB_OPORT_LOCK, 0, lut, DB_IPORT_DATAA);
    connect(lut, DB_OPORT_COMBOUT, 0, pll, DB_IPORT_PERMIT_CAL);
    EXPECT_TRUE(check(pll));
    EXPECT_EQ(posted(), MSGS{});
}

// ---- Phase-2 EMIF and LVDS modes ----

TEST_F(CONNECTIVITY_TEST, LvdsPllReferenceClocksMustNotComeFromACascadedPll)
{
    // Clock pins, a reference tree and an undriven input all pass, so this rule objects to an
    // upstream PLL and does not ask for a driver.
    struct CASE {
        const char* name;
        int wiring;
        MSGS messages;
    };
    const CASE cases[] = {
        {"clock pins", 0, {}},
        {"reference tree", 1, {}},
        {"undriven", 2, {}},
        {"upstream PLL on REF_CLK0", 3, {e22261()}},
        {"upstream PLLs on both", 4, {e22261(), e22261()}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_case();
        keep_only({"cpll_checker_ignore_cascading_pll_driving_lvds"});
        CDB_ATOM_NODE* pll = ph2("pll", "PROTOCOL_MODE_LVDS_MODE");
        if (c.wiring == 0) {
            connect(clock_pin("c0"), DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REF_CLK0);
            connect(clock_pin("c1"), DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REF_CLK1);
        }
        if (c.wiring == 1)
            connect(atom(CDB_ATOM_REFTREE_BAL_ENUM, "tree"), DB_OPORT_SELF_CLK_OUT, 0, pll, DB_IPORT_REF_CLK0);
        // Cases 3 and 4 share this connection, and case 4 adds a second PLL on the other input.
        // Each input posts its own message, and the text names no input, so case 4 expects 22261
        // twice.
        if (c.wiring >= 3)
            connect(ph2("up"), DB_OPORT_OUT_CLK_CASCADE, 0, pll, DB_IPORT_REF_CLK0);
        if (c.wiring == 4)
            connect(ph2("up2"), DB_OPORT_OUT_CLK_CASCADE, 0, pll, DB_IPORT_REF_CLK1);
        EXPECT_EQ(check(pll), c.messages.empty());
        EXPECT_EQ(posted(), c.messages);
    }
}

// The calibration bus has to be driven once a byte is reachable from the lock output, along lock,
// byte control and byte. Without the byte the undriven bus is legal.
TEST_F(CONNECTIVITY_TEST, SequencerCalibrationBusOfAnEmifPll)
{
    struct CASE {
        const char* name;
        bool with_byte;
        bool bus_driven;
        // Expected number of error messages, one per undriven bus input; zero also means the atom
        // is legal.
        size_t errors;
    };
    const CASE cases[] = {
        {"no byte behind the lock", false, false, 0},
        {"byte, bus driven", true, true, 0},
        // 22 + 1 + 1 + 1 + 1 + 32 inputs of the six bus ports.
        {"byte, bus undriven", true, false, 58},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_case();
        keep_only({"cpll_checker_ignore_iopll_seq_connectivity"});
        CDB_ATOM_NODE* pll = ph2("pll", "PROTOCOL_MODE_EMIF_MODE");
        CDB_ATOM_NODE* control = atom(CDB_ATOM_ORDANE_BYTE_CONTROL_ENUM, "control");
        // The byte control is connected in every case, so the lock output having a load is not
        // what brings the bus rule into play.
        connect(pll, DB_OPORT_LOCK, 0, control, DB_IPORT_PHYCTRL_PLL_LOCK);
        if (c.with_byte)
            connect(control, DB_OPORT_PHYCTRL_TRAINRESET, 0, atom(CDB_ATOM_ORDANE_BYTE_ENUM, "byte"), DB_IPORT_PHY_TRAINRESET);
        if (c.bus_driven) {
            CDB_ATOM_NODE* seq = atom(CDB_ATOM_GENERIC_ENUM, "seq");
            const std::pair<DB_INPUT_PORT_TYPE, int> bus[] = {
                {DB_IPORT_CAL_BUS_ADDRESS, 22}, {DB_IPORT_CAL_BUS_CLK, 1},   {DB_IPORT_CAL_BUS_READ, 1},
                {DB_IPORT_CAL_BUS_RST_N, 1},    {DB_IPORT_CAL_BUS_WRITE, 1}, {DB_IPORT_CAL_BUS_WRITEDATA, 32}};
            // Runs on across all six ports while the input index restarts at 0 for each, giving
            // every input its own source output. The first five ports use outputs 0 to 25, so
            // write data bit 0 takes output 26 and bit 31 takes output 57, the last of the 58.
            uint16_t out = 0;
            for (const auto& [port, width] : bus)
                for (int i = 0; i < width; ++i)
                    connect(seq, DB_OPORT_CLKOUT, out++, pll, port, static_cast<uint16_t>(i));
        }
        EXPECT_EQ(check(pll), c.errors == 0);
        // With 58 messages due, the test compares their number and then the text of the first one,
        // instead of listing them all.
        EXPECT_EQ(sim::journal().count(MSG_POST_TYPE_ERROR), c.errors);
        if (c.errors != 0) {
            // The first message must be for address bit 0, which fixes where the walk over the bus
            // begins. It names "byte", the atom found behind the lock, and not the byte control in
            // between.
            EXPECT_EQ(posted().front(), (POSTED{90007, "Calibration bus input \"pll|cal_bus_address[0]\" is not driven; "
                                                       "the sequencer of \"byte\" calibrates through it"}));
        }
    }
}

} // namespace
