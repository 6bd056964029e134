// The parameter rules of the atom-legality plug-in on a solvany I/O PLL: frequency and counter
// limits per speed grade, counter totals, the VCO consistency of enabled counters, the feedback
// multiplexers, and the optimal-settings advice of the phase-2 list.
#include "atom_legality_test_support.h"

#include "sim/module_filename.h"

#include <ztl/big_time.h>

#include <algorithm>
#include <iterator>

namespace {

using MSGS = std::vector<POSTED>;

// Fixture for the parameter rules. Tests take the legal PLL from pll_on, change a few parameters,
// run check, and compare its answer and usually the full list of posted messages, so a message too
// many fails as surely as a missing one.
class PARAMETERS_TEST : public ATOM_LEGALITY_TEST {
protected:
    void SetUp() override
    {
        // The test framework calls the most derived SetUp, so the base's has to be called here by
        // hand.
        ATOM_LEGALITY_TEST::SetUp();
        keep_only({"cpll_checker_ignore_parameters"});
    }
    // The legal PLL of the support, on a part of that speed grade (generic: part 1).
    CDB_ATOM_NODE* pll_on(int grade, bool generic = false)
    {
        // The grade is handed over for the generic part too. That lets the table pair a generic
        // part with grade 3 and expect grade 1's limits.
        use_device(generic ? 1 : 6101, grade);
        return legal_solvany("pll");
    }
};

// The expected message of an output frequency above its limit. The atom name is fixed, so the PLL
// under test must be called "pll". Texts are compared exactly: a parameter set as "1200 MHz" has
// to be expected as "1200000000 Hz".
POSTED h_time(const char* field, const std::string& value, const std::string& max)
{
    return {90006, std::string("Parameter \"") + field + "\" of atom \"pll\" is " + value + "; legal values are 0 Hz to " + max};
}

// One row per speed grade. The VCO and reference clock texts are fed in as parameter values, so
// their unit is free. counter_max and extclk_max go into expected messages, and counter_max is
// also parsed as a number, so both must stay in whole Hz.
struct GRADE_CASE {
    int grade;
    bool generic;
    const char* vco_max;
    const char* vco_over;     // 1 Hz above the maximum
    const char* refclk_max;
    const char* refclk_over;
    const char* counter_max;
    const char* extclk_max;
};

// The limits table, worked out per grade: VCO, reference clock, C counter output, external clock.
const GRADE_CASE k_grades[] = {
    {12, false, "1280 MHz", "1280000001 Hz", "750 MHz", "750000001 Hz", "750000000 Hz", "650000000 Hz"},
    {47, false, "1280 MHz", "1280000001 Hz", "750 MHz", "750000001 Hz", "750000000 Hz", "650000000 Hz"},
    {6, false, "1434 MHz", "1434000001 Hz", "900 MHz", "900000001 Hz", "900000000 Hz", "720000000 Hz"},
    {1, false, "1600 MHz", "1600000001 Hz", "1100 MHz", "1100000001 Hz", "1100000000 Hz", "800000000 Hz"},
    // A generic part takes grade 1's limits whatever grade the part database gives it.
    {3, true, "1600 MHz", "1600000001 Hz", "1100 MHz", "1100000001 Hz", "1100000000 Hz", "800000000 Hz"},
};

// Both maxima are legal themselves and 1 Hz more is not. At the low end, 599999999 Hz for the VCO
// and 9999999 Hz for the reference clock must fail on every grade in the table.
TEST_F(PARAMETERS_TEST, VcoAndReferenceClockLimitsPerSpeedGrade)
{
    for (const GRADE_CASE& g : k_grades) {
        SCOPED_TRACE("grade " + std::to_string(g.grade) + (g.generic ? " generic" : ""));
        struct ROW {
            const char* vco;
            const char* refclk;
            MSGS messages;
        };
        // An illegal row breaks one limit and keeps the other value legal, so exactly one message
        // is due. 1200 MHz serves as the legal VCO because it lies under the smallest maximum,
        // 1280 MHz. The 2 GHz row is the counterpart of the next test, where a setting makes that
        // value pass.
        const ROW rows[] = {
            {g.vco_max, g.refclk_max, {}},
            {g.vco_over, "100 MHz", {e19822("pll", "vco_frequency")}},
            {"599999999 Hz", "100 MHz", {e19822("pll", "vco_frequency")}},
            {"1200 MHz", g.refclk_over, {e19822("pll", "reference_clock_frequency")}},
            {"1200 MHz", "9999999 Hz", {e19822("pll", "reference_clock_frequency")}},
            {"2 GHz", "100 MHz", {e19822("pll", "vco_frequency")}},
        };
        for (const ROW& r : rows) {
            SCOPED_TRACE(std::string(r.vco) + ", " + r.refclk);
            // Messages of the previous row would otherwise still be in posted().
            sim::journal().reset();
            // A new netlist for each row, since the atom is named "pll" every time. Pointers into
            // the old netlist must not be used after this, which is why the PLL is built again
            // below.
            m_netlist = sim::netlist_builder();
            CDB_ATOM_NODE* pll = pll_on(g.grade, g.generic);
            // Counters 1..8 are bypassed; counter 0 is not checked against the VCO here.
            set(pll, {{"vco_frequency", r.vco}, {"reference_clock_frequency", r.refclk}, {"iopll_c0_out_en", "off"}});
            EXPECT_EQ(check(pll), r.messages.empty());
            EXPECT_EQ(posted(), r.messages);
        }
    }
}

// With the setting on, the per-grade VCO maximum gives way to one common limit: 2500 MHz passes
// and 1 Hz more fails, even on grade 12, whose own maximum is 1280 MHz.
TEST_F(PARAMETERS_TEST, TheUnverifiedVcoKeyLetsTwoGigahertzPassOnEveryGrade)
{
    setting("iopll_allow_unverified_vco_frequency", "on");
    for (const GRADE_CASE& g : k_grades) {
        SCOPED_TRACE(g.grade);
        // The three pairs must deduce to the same type, here const char* and bool, or the braced
        // list has no element type to loop over.
        for (const auto& [vco, legal] : {std::pair{"2 GHz", true}, std::pair{"2500 MHz", true}, std::pair{"2500000001 Hz", false}}) {
            sim::journal().reset();
            m_netlist = sim::netlist_builder();
            CDB_ATOM_NODE* pll = pll_on(g.grade, g.generic);
            set(pll, {{"vco_frequency", vco}, {"iopll_c0_out_en", "off"}});
            EXPECT_EQ(check(pll), legal) << vco;
        }
    }
}

// Tries the limit and 1 Hz above it on counter 4. The VCO is moved along with the counter, so the
// two stay consistent and the counter limit is the one rule that can object.
TEST_F(PARAMETERS_TEST, CounterOutputLimitPerSpeedGradeAndBypassedCounters)
{
    for (const GRADE_CASE& g : k_grades) {
        SCOPED_TRACE(g.grade);
        // stoll stops at the first character that is not part of the number, so "750000000 Hz"
        // gives 750000000. A table entry written as "750 MHz" would give 750 and spoil the test.
        const long long max = std::stoll(g.counter_max);
        for (const long long f : {max, max + 1}) {
            sim::journal().reset();
            m_netlist = sim::netlist_builder();
            CDB_ATOM_NODE* pll = pll_on(g.grade, g.generic);
            // C4 bypassed (a total of 1) runs at the VCO frequency, which is also f (within every
            // grade's VCO range).
            const std::string text = std::to_string(f) + " Hz";
            set(pll, {{"vco_frequency", text.c_str()}, {"iopll_c0_out_en", "off"}, {"iopll_c4_out_en", "on"},
                      {"output_clock_frequency_4", text.c_str()}});
            EXPECT_EQ(check(pll), f <= max);
            const MSGS expected = f <= max ? MSGS{} : MSGS{h_time("output_clock_frequency_4", text, g.counter_max)};
            EXPECT_EQ(posted(), expected) << f;
        }
    }
}

// The same 1200 MHz on counter 0 is illegal without an LVDS clock and legal with one. Grade 1
// allows a VCO of 1600 MHz, so the VCO rule stays quiet in both passes.
TEST_F(PARAMETERS_TEST, CounterZeroToThreeSkipTheirLimitWhileAnLvdsClockIsUsed)
{
    for (const bool lvds_used : {false, true}) {
        SCOPED_TRACE(lvds_used);
        sim::journal().reset();
        m_netlist = sim::netlist_builder();
        CDB_ATOM_NODE* pll = pll_on(1);
        // C0 bypassed at the VCO frequency of 1200 MHz, above grade 1's 1100 MHz.
        set(pll, {{"iopll_c_cnt_0_bypass_en", "on"}, {"output_clock_frequency_0", "1200 MHz"}});
        // One connected LVDS output is enough to lift the limit. Index 1 is used here and index 0
        // in the next test.
        if (lvds_used)
            connect(pll, DB_OPORT_IOPLL_LVDS_CLK, 1, atom(CDB_ATOM_LVDS_CLOCK_TREE_ENUM, "tree"), DB_IPORT_LVDS_CLK_IN);
        EXPECT_EQ(check(pll), lvds_used);
        EXPECT_EQ(posted(), lvds_used ? MSGS{} : MSGS{h_time("output_clock_frequency_0", "1200000000 Hz", "1100000000 Hz")});
    }
}

// Counterpart of the test above: an LVDS clock is in use, yet counter 8 at 1200 MHz is still held
// to grade 1's 1100 MHz.
TEST_F(PARAMETERS_TEST, CounterFourToEightAlwaysCheckTheirLimit)
{
    CDB_ATOM_NODE* pll = pll_on(1);
    connect(pll, DB_OPORT_IOPLL_LVDS_CLK, 0, atom(CDB_ATOM_LVDS_CLOCK_TREE_ENUM, "tree"), DB_IPORT_LVDS_CLK_IN);
    set(pll, {{"iopll_c8_out_en", "on"}, {"output_clock_frequency_8", "1200 MHz"}});
    EXPECT_FALSE(check(pll));
    EXPECT_EQ(posted(), (MSGS{h_time("output_clock_frequency_8", "1200000000 Hz", "1100000000 Hz")}));
}

// A case lists just the parameters that differ from the legal PLL. An empty message list means
// that check must answer true.
struct COUNTER_CASE {
    const char* name;
    std::vector<std::pair<const char*, const char*>> parameters;
    MSGS messages;
};

TEST_F(PARAMETERS_TEST, CounterTotalsAndTheirConsistencyWithTheVco)
{
    // A total is the high count plus the low count, so 2 and 1 make M = 3, one below the minimum
    // of 4. The tolerance on a C counter is 1 MHz times its total: at 201 MHz, 201 x 6 = 1206 is 6
    // MHz off the 1200 MHz VCO and passes, while 202 x 6 = 1212 is 12 MHz off and fails. Where two
    // messages are expected their order counts: M before N, and lower C counters first.
    const COUNTER_CASE cases[] = {
        {"M = 3", {{"iopll_m_cnt_hi_div", "2"}, {"iopll_m_cnt_lo_div", "1"}}, {e19822("pll", "M Counter")}},
        {"M = 4", {{"iopll_m_cnt_hi_div", "2"}, {"iopll_m_cnt_lo_div", "2"}}, {}},
        {"M = 160", {{"iopll_m_cnt_hi_div", "80"}, {"iopll_m_cnt_lo_div", "80"}}, {}},
        {"M = 161", {{"iopll_m_cnt_hi_div", "81"}, {"iopll_m_cnt_lo_div", "80"}}, {e19822("pll", "M Counter")}},
        // A bypassed M counts 1, below 4.
        {"M bypassed", {{"iopll_m_cnt_bypass_en", "on"}}, {e19822("pll", "M Counter")}},
        {"feedback 7 takes M from field 447", {{"iopll_feedback", "FEEDBACK_7"}, {"pll_fbclk_mux_2", "FBCLK_MUX_2_1"},
                                              {"iopll_fb_m_cnt", "20"}, {"iopll_m_cnt_hi_div", "1"}}, {}},
        {"feedback 8, field 447 at 2", {{"iopll_feedback", "FEEDBACK_8"}, {"pll_fbclk_mux_2", "FBCLK_MUX_2_1"},
                                        {"iopll_fb_m_cnt", "2"}}, {e19822("pll", "M Counter")}},
        {"N bypassed counts 1", {{"iopll_n_cnt_bypass_en", "on"}, {"iopll_n_cnt_hi_div", "0"}}, {}},
        {"N = 0", {{"iopll_n_cnt_hi_div", "0"}}, {e19822("pll", "N Counter")}},
        {"N = 111", {{"iopll_n_cnt_hi_div", "100"}, {"iopll_n_cnt_lo_div", "11"}}, {e19822("pll", "N Counter")}},
        {"M and N both wrong", {{"iopll_m_cnt_hi_div", "0"}, {"iopll_m_cnt_lo_div", "0"}, {"iopll_n_cnt_hi_div", "0"}},
         {e19822("pll", "M Counter"), e19822("pll", "N Counter")}},
        {"C3 total 0", {{"iopll_c_cnt_3_bypass_en", "off"}}, {e19822("pll", "C3 counter")}},
        {"C5 total 511", {{"iopll_c_cnt_5_bypass_en", "off"}, {"iopll_c_cnt_5_hi_div", "256"}, {"iopll_c_cnt_5_lo_div", "255"}},
         {e19822("pll", "C5 counter")}},
        {"C5 total 510, disabled", {{"iopll_c_cnt_5_bypass_en", "off"}, {"iopll_c_cnt_5_hi_div", "255"}, {"iopll_c_cnt_5_lo_div", "255"}},
         {}},
        // A disabled counter is checked for its total only: its frequency may be anything.
        {"C0 disabled, frequency inconsistent", {{"iopll_c0_out_en", "off"}, {"output_clock_frequency_0", "5 GHz"}}, {}},
        // 1200 MHz / 6 = 200 MHz; within 1 MHz either way passes.
        {"C0 at 201 MHz", {{"output_clock_frequency_0", "201 MHz"}}, {}},
        {"C0 at 199 MHz", {{"output_clock_frequency_0", "199 MHz"}}, {}},
        {"C0 at 202 MHz", {{"output_clock_frequency_0", "202 MHz"}}, {e19822("pll", "C0 counter")}},
        {"C0 at 198 MHz", {{"output_clock_frequency_0", "198 MHz"}}, {e19822("pll", "C0 counter")}},
        // Below the 1 MHz tolerance nothing wraps: 0.5 MHz x 510 is within 1 MHz x 510 of 700 MHz.
        {"C0 below 1 MHz", {{"vco_frequency", "700 MHz"}, {"iopll_c_cnt_0_hi_div", "255"}, {"iopll_c_cnt_0_lo_div", "255"},
                            {"output_clock_frequency_0", "500 kHz"}}, {}},
        {"two counters wrong, both reported", {{"iopll_c_cnt_1_bypass_en", "off"}, {"iopll_c_cnt_7_bypass_en", "off"}},
         {e19822("pll", "C1 counter"), e19822("pll", "C7 counter")}},
    };
    for (const COUNTER_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        sim::journal().reset();
        m_netlist = sim::netlist_builder();
        // Grade 1 has the highest limits of the table, which keeps the frequency limits out of the
        // way of the counter rules tested here.
        CDB_ATOM_NODE* pll = pll_on(1);
        for (const auto& [name, value] : c.parameters)
            set(pll, {{name, value}});
        EXPECT_EQ(check(pll), c.messages.empty());
        EXPECT_EQ(posted(), c.messages);
    }
}

// An external clock is limited through the counter that its source parameter selects, so the
// message names the counter's frequency parameter and not the external clock.
TEST_F(PARAMETERS_TEST, ExternalClockFrequencyOfTheCounterThatFeedsIt)
{
    struct CASE {
        int grade;
        const char* source;
        const char* frequency;   // of counter 2, enabled and consistent with the VCO
        bool legal;
    };
    // For the "EXTCLK_CNT_SRC_2" rows the frequencies sit at a grade's external clock maximum or 1
    // Hz above it, well under its VCO and counter maxima. The last row's 1000 MHz is also above
    // grade 12's counter limit of 750 MHz, so it passes only because the LVDS clock connected
    // below lifts that limit for counter 2.
    const CASE cases[] = {
        {1, "EXTCLK_CNT_SRC_2", "800 MHz", true},
        {1, "EXTCLK_CNT_SRC_2", "800000001 Hz", false},
        {6, "EXTCLK_CNT_SRC_2", "720 MHz", true},
        {6, "EXTCLK_CNT_SRC_2", "720000001 Hz", false},
        {12, "EXTCLK_CNT_SRC_2", "650 MHz", true},
        {47, "EXTCLK_CNT_SRC_2", "650000001 Hz", false},
        // Source 9 and above name no counter: nothing is checked.
        {12, "EXTCLK_CNT_SRC_9", "1000 MHz", true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.grade) + " " + c.source + " " + c.frequency);
        sim::journal().reset();
        m_netlist = sim::netlist_builder();
        CDB_ATOM_NODE* pll = pll_on(c.grade);
        // Counter 2 bypassed runs at the VCO, set to the same frequency; the counter limit does not apply to counter 2 while
        // lvds_clk is used.
        connect(pll, DB_OPORT_IOPLL_LVDS_CLK, 0, atom(CDB_ATOM_LVDS_CLOCK_TREE_ENUM, "tree"), DB_IPORT_LVDS_CLK_IN);
        set(pll, {{"iopll_c0_out_en", "off"}, {"iopll_c2_out_en", "on"}, {"output_clock_frequency_2", c.frequency},
                  {"vco_frequency", c.frequency}, {"iopll_extclk_1_en", "on"}, {"iopll_extclk_cnt_src_1", c.source}});
        EXPECT_EQ(check(pll), c.legal);
        // The result is dereferenced unchecked, so each grade used in the cases must have a row in
        // k_grades.
        const GRADE_CASE& g = *std::find_if(std::begin(k_grades), std::end(k_grades),
                                            [&](const GRADE_CASE& x) { return x.grade == c.grade; });
        // The lambda is called on the spot, and only for an illegal case. BIG_TIME turns the
        // parameter text into the spelling the message uses.
        EXPECT_EQ(posted(), c.legal ? MSGS{} : MSGS{[&] {
            BIG_TIME t;
            t.set_time(c.frequency, true);
            return h_time("output_clock_frequency_2", t.to_string(), g.extclk_max);
        }()});
    }
}

TEST_F(PARAMETERS_TEST, AnExternalClockThatIsNotEnabledIsNotChecked)
{
    CDB_ATOM_NODE* pll = pll_on(12);
    set(pll, {{"iopll_extclk_0_en", "off"}, {"iopll_extclk_cnt_src_0", "EXTCLK_CNT_SRC_0"}});
    EXPECT_TRUE(check(pll));
}

TEST_F(PARAMETERS_TEST, FeedbackMultiplexersFollowTheFeedbackMode)
{
    struct CASE {
        const char* feedback;
        const char* mux1;
        const char* mux2;
        MSGS messages;
    };
    // The first multiplexer has to be at 1 for feedback modes 2 and 3 and at 2 for mode 4. The
    // second has to be at 0 for mode 4 and at 1 for mode 5. The two are judged separately, so one
    // case can post both messages, the first multiplexer's before the second's.
    const CASE cases[] = {
        {"FEEDBACK_0", "FBCLK_MUX_1_0", "FBCLK_MUX_2_0", {}},
        {"FEEDBACK_1", "FBCLK_MUX_1_1", "FBCLK_MUX_2_0", {e19822("pll", "pll_fbclk_mux_1")}},
        {"FEEDBACK_2", "FBCLK_MUX_1_1", "FBCLK_MUX_2_0", {}},
        {"FEEDBACK_3", "FBCLK_MUX_1_1", "FBCLK_MUX_2_0", {}},
        {"FEEDBACK_3", "FBCLK_MUX_1_2", "FBCLK_MUX_2_0", {e19822("pll", "pll_fbclk_mux_1")}},
        {"FEEDBACK_4", "FBCLK_MUX_1_2", "FBCLK_MUX_2_0", {}},
        {"FEEDBACK_4", "FBCLK_MUX_1_0", "FBCLK_MUX_2_1", {e19822("pll", "pll_fbclk_mux_1"), e19822("pll", "pll_fbclk_mux_2")}},
        {"FEEDBACK_5", "FBCLK_MUX_1_0", "FBCLK_MUX_2_1", {}},
        {"FEEDBACK_5", "FBCLK_MUX_1_0", "FBCLK_MUX_2_0", {e19822("pll", "pll_fbclk_mux_2")}},
        // Feedback mode 6 returns before any rule (the dispatch); 7 and 8 take M from field 447.
        {"FEEDBACK_8", "FBCLK_MUX_1_0", "FBCLK_MUX_2_1", {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::string(c.feedback) + " " + c.mux1 + " " + c.mux2);
        sim::journal().reset();
        m_netlist = sim::netlist_builder();
        // The M count of 12 set below is needed by the mode 8 case. It lies within 4 to 160, so
        // the M rule adds no message to those of the multiplexers.
        CDB_ATOM_NODE* pll = pll_on(1);
        set(pll, {{"iopll_feedback", c.feedback}, {"pll_fbclk_mux_1", c.mux1}, {"pll_fbclk_mux_2", c.mux2},
                  {"iopll_fb_m_cnt", "12"}});
        EXPECT_EQ(check(pll), c.messages.empty());
        EXPECT_EQ(posted(), c.messages);
    }
}

// Grade 2 has no limits. Two rules look the grade up and word their internal error differently, so
// the text shows which of them got there first.
TEST_F(PARAMETERS_TEST, AGradeOutsideTheTableIsAnInternalErrorOfTheRuleThatNeedsIt)
{
    // The counter rule runs first and needs the grade for the enabled counter 0.
    CDB_ATOM_NODE* pll = pll_on(2);
    EXPECT_EQ(internal_error_text([&] { check(pll); }), "Invalid part speed grade in IOPLL legality checks");

    // With every counter disabled the frequency rule is the first to need it.
    m_netlist = sim::netlist_builder();
    // The earlier pointer belongs to the netlist just replaced, so the PLL has to be made again
    // before its counter 0 is switched off.
    pll = pll_on(2);
    set(pll, {{"iopll_c0_out_en", "off"}});
    EXPECT_EQ(internal_error_text([&] { check(pll); }), "Invalid device speedgrade");
}

// Built on the base fixture, because PARAMETERS_TEST would have narrowed the rules to the
// parameter ones and this test needs the optimal-settings rule.
TEST_F(ATOM_LEGALITY_TEST, OptimalSettingsAreAskedOnlyUnderTheHostExecutable)
{
    for (const char* module : {"/opt/tools/bin/hostsim", "/work/build/bin/test_cpll_atom_legality"}) {
        SCOPED_TRACE(module);
        sim::journal().reset();
        m_netlist = sim::netlist_builder();
        keep_only({"cpll_checker_ignore_optimal_settings"});
        // The module name has to be in place before check runs, since it decides whether the
        // advice is asked for.
        sim::set_module_filename(module);
        CDB_ATOM_NODE* pll = atom(CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "pll");
        set(pll, {{"PROTOCOL_MODE", "PROTOCOL_MODE_BASIC"}});
        // Its answer does not change the result.
        EXPECT_TRUE(check(pll));
        // Only the end of the path counts: "/opt/tools/bin/hostsim" qualifies and the test
        // program's own path does not.
        const bool asked = std::string(module).ends_with("hostsim");
        // The whole event list is compared, so asking twice would fail as well as not asking.
        EXPECT_EQ(sim::journal().events_of("pll_util"),
                  asked ? std::vector<std::string>{"are_settings_optimal pll"} : std::vector<std::string>{});
    }
}

} // namespace
