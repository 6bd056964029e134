/*
 * Checks a set of message factories: what each one builds (id, kind, text, key, severity) and how
 * the messages behave when suppressed, nested and posted. A single table pairs a callable for each
 * message with the values expected of it, and two tests walk that table; the others build a few
 * messages by name or look at what is registered. Suppressions live in the default message index
 * and posted messages in the simulator's journal, both shared between tests, so the fixture clears
 * them around each test. A test that needs a suppression sets it before calling the factory, and
 * one that posts reads the result back from the journal.
 */
#include <cpll_msgs.h>
#include <sim/journal.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace {

// These namespace-scope constants serve the case table, the expected registration list and the
// kind comparison in the suppression test. A local variable named e, i or w inside a test would
// hide them.
constexpr MSG_POST_TYPE e = MSG_POST_TYPE_ERROR;
constexpr MSG_POST_TYPE i = MSG_POST_TYPE_INFO;
constexpr MSG_POST_TYPE w = MSG_POST_TYPE_WARNING;

// One row per message. Sample arguments carry their own position so that a swapped or dropped
// argument shows in the text: MORE_SUB_IOPLL_MERGE_GROUPS_THAN_LOCATIONS(11, "s2", 13, 14, "s5")
// must yield "11 s2 ... 13 ... 14 free s5", and exchanging the third and fourth arguments would
// read "14 ... 13".
struct FACTORY_CASE {
    unsigned id;
    MSG_POST_TYPE kind;
    // Building is deferred to the call, so a suppression set after the table exists still precedes
    // the build. Each call yields a new message through its base type, and the tests take
    // ownership of it in a unique_ptr.
    std::function<MSG_BASE*()> make;
    const char* text;   // with the sample arguments: strings s1, s2, ..., ints 11, 12, ... by position
    // In these rows the key is the kind's letter, then CPLL_, then the factory's name: the warning
    // PLL_OUTCLKS_DISCONNECTED has WCPLL_PLL_OUTCLKS_DISCONNECTED.
    const char* key;
    // Any value of 0 or more means the message must report a level of its own, equal to this one.
    // Only 19241 does so here, with level 1.
    int severity;       // -1: left as the message kind gives it
};

// Returns one shared table by reference. Rows are grouped as errors, infos, then warnings, which
// is not the registration order, so the registration test keeps a separate list.
const std::vector<FACTORY_CASE>& l_cases()
{
    // As a function-local static, the table is built once, on the first call, and lives until the
    // program ends. The lambdas capture nothing and the texts are literals, so no row depends on
    // an object that could go away.
    static const std::vector<FACTORY_CASE> cases = {
        {16301, e, [] { return MSG_CPLL::E::INVALID_PLL_REFCLK_CONNECTION(); }, "IOPLL reference clock is not connected to a clock pin", "ECPLL_INVALID_PLL_REFCLK_CONNECTION", -1},
        {18101, e, [] { return MSG_CPLL::E::INVALID_EMIF_PLL_REFCLK_CONNECTION(); }, "An external memory interface or Wiredeck IP core reference clock fed by a cascaded PLL. Connect the external memory interface or Wiredeck IP core reference clock to an input buffer.", "ECPLL_INVALID_EMIF_PLL_REFCLK_CONNECTION", -1},
        {22261, e, [] { return MSG_CPLL::E::INVALID_LVDS_PLL_REFCLK_CONNECTION(); }, "An LVDS IP reference clock fed by a cascaded PLL. Connect the LVDS IP core reference clock to an input buffer.", "ECPLL_INVALID_LVDS_PLL_REFCLK_CONNECTION", -1},
        {18218, e, [] { return MSG_CPLL::E::MORE_IOPLL_MERGE_GROUPS_THAN_LOCATIONS(11, 12); }, "Attempted to fit 11 IOPLL merge groups in 12 locations.", "ECPLL_MORE_IOPLL_MERGE_GROUPS_THAN_LOCATIONS", -1},
        {20425, e, [] { return MSG_CPLL::E::MORE_SUB_IOPLL_MERGE_GROUPS_THAN_LOCATIONS(11, "s2", 13, 14, "s5"); }, "Attempted to fit 11 s2 IOPLL merge groups into 13 locations. There are 14 free s5 IOPLL locations remaining.", "ECPLL_MORE_SUB_IOPLL_MERGE_GROUPS_THAN_LOCATIONS", -1},
        {18805, e, [] { return MSG_CPLL::E::REFCLK_TIED_TO_NONDEDICATED_PIN("s1"); }, "No dedicated path available for refclk signal, s1. Please promote your refclk to a global clock or move it to a dedicated IOPLL refclk pin.", "ECPLL_REFCLK_TIED_TO_NONDEDICATED_PIN", -1},
        {20724, e, [] { return MSG_CPLL::E::REFCLK_TIED_TO_NONDEDICATED_PIN_GUI("s1"); }, "No dedicated path available for refclk signal, s1. Please indicate in the IOPLL Parameter Editor that this IOPLL refclk is a global clock.", "ECPLL_REFCLK_TIED_TO_NONDEDICATED_PIN_GUI", -1},
        {18515, e, [] { return MSG_CPLL::E::IOPLL_PROMOTE_SHARED_REFCLK(11, "s2"); }, "Attempted to route one dedicated refclk pin, s2, to 11 IOPLLs. In order to feed multiple IOPLLs, this signal must be promoted to a global clock.", "ECPLL_IOPLL_PROMOTE_SHARED_REFCLK", -1},
        {18559, e, [] { return MSG_CPLL::E::INVALID_ZHD_PLL_REFCLK_CONNECTION(); }, "IOPLL Reference Clock is driven by a source from a different partition. The Reference Clock must be driven from a source in the same partition.", "ECPLL_INVALID_ZHD_PLL_REFCLK_CONNECTION", -1},
        {19063, e, [] { return MSG_CPLL::E::IOPLL_CASCADE_CHAIN_TOO_LONG(); }, "Found an IOPLL cascade chain of three or more IOPLLs. The first three IOPLLs found are listed below.", "ECPLL_IOPLL_CASCADE_CHAIN_TOO_LONG", -1},
        {22863, e, [] { return MSG_CPLL::E::IOPLL_FABRIC_FABRIC_CASCADE(); }, "Found an IOPLL cascade chain of two or more fabric IOPLLs. Fabric IOPLLs cannot be cascaded together.", "ECPLL_IOPLL_FABRIC_FABRIC_CASCADE", -1},
        {19252, e, [] { return MSG_CPLL::E::ZERO_PLL_OPORTS_USED("s1"); }, "None of the output clocks of IOPLL \"s1\" are connected. Please use at least one", "ECPLL_ZERO_PLL_OPORTS_USED", -1},
        {19258, e, [] { return MSG_CPLL::E::PLL_DRIVEN_BY_ITS_OWN_OUTCLKS("s1"); }, "IOPLL \"s1\" is driven by its own output clocks.", "ECPLL_PLL_DRIVEN_BY_ITS_OWN_OUTCLKS", -1},
        {19309, e, [] { return MSG_CPLL::E::PLL_CLOCK_TO_COMPENSATE_NOT_CONNECTED("s1", "s2"); }, "For IOPLL \"s1\" clock \"s2\" on the feedback path is not connected.", "ECPLL_PLL_CLOCK_TO_COMPENSATE_NOT_CONNECTED", -1},
        {19445, e, [] { return MSG_CPLL::E::VCO_FREQUENCY_OUT_OF_BOUNDS("s1", 12); }, "The VCO frequency for IOPLL \"s1\" is outside the allowed range (600 MHz to 12 MHz). Regenerate the IOPLL IP with a legal VCO frequency.", "ECPLL_VCO_FREQUENCY_OUT_OF_BOUNDS", -1},
        {19451, e, [] { return MSG_CPLL::E::MORE_PLLS_THAN_IO_BANKS(11, 12, 13); }, "There are 11 IOPLLs in this design, but only 12 IOPLL locations with bonded reference clock input pins are available. 13 IOPLLs must be driven from a global clock or cascaded from another IOPLL.", "ECPLL_MORE_PLLS_THAN_IO_BANKS", -1},
        {19461, e, [] { return MSG_CPLL::E::PLL_DRIVEN_BY_OSCILLATOR("s1", "s2"); }, "IOPLL \"s1\" is driven by an internal oscillator (\"s2\"). This configuration is not supported.", "ECPLL_PLL_DRIVEN_BY_OSCILLATOR", -1},
        {19815, e, [] { return MSG_CPLL::E::PLL_CORE_REFCLK_DISCONNECTED("s1"); }, "IOPLL \"s1\" coreclk input is selected as the refclk (use_core_refclk), but the coreclk input is disconnected.", "ECPLL_PLL_CORE_REFCLK_DISCONNECTED", -1},
        {19822, e, [] { return MSG_CPLL::E::ILLEGAL_IOPLL_PARAMETER("s1", "s2"); }, "For IOPLL \"s1\", the following parameter was set incorrectly : s2. The IOPLL must be instantiated using Weavra, and the IOPLL IP files cannot be changed after generation.", "ECPLL_ILLEGAL_IOPLL_PARAMETER", -1},
        {20181, e, [] { return MSG_CPLL::E::DISCONNECTED_PERMIT_CAL_ERROR("s1", "s2"); }, "The permit_cal input port of IOPLL \"s1\" is not connected correctly. Enable and export the permit_cal port of downstream IOPLL \"s1\" with the Weavra GUI and connect to the locked output of upstream IOPLL \"s2\"", "ECPLL_DISCONNECTED_PERMIT_CAL_ERROR", -1},
        {20076, e, [] { return MSG_CPLL::E::VIRTUAL_IOPLL_EXTCLK("s1", "s2"); }, "The extclk output of IOPLL \"s1\" is connected to virtual pin \"s2\". IOPLL extclk outputs can not connect to virtual pins.", "ECPLL_VIRTUAL_IOPLL_EXTCLK", -1},
        {20297, e, [] { return MSG_CPLL::E::INTERLEAVED_IOPLL_CASCADE("s1", "s2", "s3"); }, "Cascading IOPLL \"s1\" was placed between IOPLLs of a different cascade pair (\"s2\",\"s3\"). It is not possible for cascading IOPLL pairs to be interleaved. Constrain IOPLL locations so that there are no IOPLLs between other cascading IOPLL pairs.", "ECPLL_INTERLEAVED_IOPLL_CASCADE", -1},
        {22069, e, [] { return MSG_CPLL::E::TB_INTERLEAVED_IOPLL_CASCADE(); }, "A cascading IOPLL was placed between IOPLLs of a different cascade pair. It is not possible for cascading IOPLL pairs to be interleaved. Constrain IOPLL locations so that each cascading IOPLL pair does not share I/O banks with other cascading IOPLL pairs.", "ECPLL_TB_INTERLEAVED_IOPLL_CASCADE", -1},
        {20375, e, [] { return MSG_CPLL::E::ILLEGAL_IOPLL_LVDS_OUTPUT("s1", 12, "s3"); }, "Invalid connection in output port \"s1[12]\". In IOPLL \"s3\" instances, lvds_clk and loaden output ports can only connect to an LVDS Serdes IP.", "ECPLL_ILLEGAL_IOPLL_LVDS_OUTPUT", -1},
        {20521, e, [] { return MSG_CPLL::E::ILLEGAL_IOPLL_REFCLK_SOURCE("s1", "s2"); }, "The input refclk of IOPLL s1 is driven by an illegal source: s2. An IOPLL refclk's source must be either another IOPLL or a dedicated refclk input pin.", "ECPLL_ILLEGAL_IOPLL_REFCLK_SOURCE", -1},
        {20561, e, [] { return MSG_CPLL::E::UNAVAILABLE_IOPLL_FEATURE_AT_LOCATION("s1", "s2", "s3"); }, "IOPLL s1 could not be placed in location s2 becuase this location cannot be used by IOPLLs using s3.", "ECPLL_UNAVAILABLE_IOPLL_FEATURE_AT_LOCATION", -1},
        {20660, e, [] { return MSG_CPLL::E::UNSUPPORTED_REFCLK_NETWORK_SIZE(11); }, "An EMIF IP's reference clock network spans 11 adjacent I/O banks due to placement constraints. Reference clock networks can span at most eight I/O banks.", "ECPLL_UNSUPPORTED_REFCLK_NETWORK_SIZE", -1},
        {22851, e, [] { return MSG_CPLL::E::PLL_UPSTREAM_UNSET("s1"); }, "IOPLL \"s1\" drives another IOPLL but it's not configured as a upstream IOPLL.", "ECPLL_PLL_UPSTREAM_UNSET", -1},
        {22872, e, [] { return MSG_CPLL::E::DISCONNECTED_EXTSWITCH("s1"); }, "The extswitch input port of IOPLL \"s1\" is not connected in switchover manual mode.", "ECPLL_DISCONNECTED_EXTSWITCH", -1},
        {22873, e, [] { return MSG_CPLL::E::DISCONNECTED_REFCLK1("s1"); }, "The refclk1 input port of IOPLL \"s1\" is not connected in switchover mode.", "ECPLL_DISCONNECTED_REFCLK1", -1},
        {22883, e, [] { return MSG_CPLL::E::ILLEGAL_CASCADE_OUT_DOWNSTREAMS("s1"); }, "The cascade_out port of IOPLL \"s1\" is connected to multiple downstream IOPLLs.", "ECPLL_ILLEGAL_CASCADE_OUT_DOWNSTREAMS", -1},
        {22892, e, [] { return MSG_CPLL::E::CANNOT_CONNECT_TO_BOUNDARY_PORT("s1", "s2"); }, "The signal carried by \"s1\" port of IOPLL \"s2\" must remain in the FPGA.", "ECPLL_CANNOT_CONNECT_TO_BOUNDARY_PORT", -1},
        {23160, e, [] { return MSG_CPLL::E::UNSUPPORTED_IOSTD_SETTING("s1"); }, "The IO Standard setting for \"s1\" must be set to a True Differential IO Standard. Reference clocks and external clock outputs support only True Differential IO Standards", "ECPLL_UNSUPPORTED_IOSTD_SETTING", -1},
        {23227, e, [] { return MSG_CPLL::E::INVALID_PLL_REFCLK_DEDICATED_PATH_CONNECTION("s1"); }, "The IOPLL \"s1\" is used for either dedicated path for PLL cascading or for EMIF. Cannot connect the refclk to non-PLLs.", "ECPLL_INVALID_PLL_REFCLK_DEDICATED_PATH_CONNECTION", -1},
        {23527, e, [] { return MSG_CPLL::E::ILLEGAL_REFCLK_DATA_ROUTE("s1", "s2"); }, "No route for refclk connection from \"s1\" to \"s2\". Promote refclk to a global clock or use a dedicated IOPLL refclk pin.", "ECPLL_ILLEGAL_REFCLK_DATA_ROUTE", -1},
        {16302, i, [] { return MSG_CPLL::I::INVALID_PLL_REFCLK_CONNECTION_I0("s1"); }, "PLL: s1", "ICPLL_INVALID_PLL_REFCLK_CONNECTION_I0", -1},
        {18102, i, [] { return MSG_CPLL::I::INVALID_EMIF_PLL_REFCLK_CONNECTION_I0("s1"); }, "Upstream PLL: s1", "ICPLL_INVALID_EMIF_PLL_REFCLK_CONNECTION_I0", -1},
        {18103, i, [] { return MSG_CPLL::I::INVALID_EMIF_PLL_REFCLK_CONNECTION_I1("s1"); }, "Downstream PLL: s1", "ICPLL_INVALID_EMIF_PLL_REFCLK_CONNECTION_I1", -1},
        {22262, i, [] { return MSG_CPLL::I::INVALID_LVDS_PLL_REFCLK_CONNECTION_I0("s1"); }, "Upstream PLL: s1", "ICPLL_INVALID_LVDS_PLL_REFCLK_CONNECTION_I0", -1},
        {22263, i, [] { return MSG_CPLL::I::INVALID_LVDS_PLL_REFCLK_CONNECTION_I1("s1"); }, "Downstream PLL: s1", "ICPLL_INVALID_LVDS_PLL_REFCLK_CONNECTION_I1", -1},
        {18560, i, [] { return MSG_CPLL::I::INVALID_ZHD_PLL_REFCLK_CONNECTION_I0("s1", "s2"); }, "IOPLL \"s1\" REFCLK input is driven by: \"s2\"", "ICPLL_INVALID_ZHD_PLL_REFCLK_CONNECTION_I0", -1},
        {19064, i, [] { return MSG_CPLL::I::IOPLL_CASCADE_CHAIN_TOO_LONG_IOPLL_NAME("s1"); }, "\"s1\"", "ICPLL_IOPLL_CASCADE_CHAIN_TOO_LONG_IOPLL_NAME", -1},
        {19241, w, [] { return MSG_CPLL::W::IOPLL_DRIVEN_BY_CORE_REFCLK("s1"); }, "IOPLL \"s1\" is driven by a core clock. This configuration is not recommended.", "WCPLL_IOPLL_DRIVEN_BY_CORE_REFCLK", 1},
        {19816, w, [] { return MSG_CPLL::W::PLL_OUTCLKS_DISCONNECTED("s1", 12); }, "For IOPLL \"s1\", 12 outclks were exported, but one or more of these outclks is currently disconnected.", "WCPLL_PLL_OUTCLKS_DISCONNECTED", -1},
        {20075, w, [] { return MSG_CPLL::W::DISCONNECTED_PERMIT_CAL("s1", "s2"); }, "The permit_cal input port of IOPLL \"s1\" is not connected correctly. Enable and export the permit_cal port of downstream IOPLL \"s1\" with the Weavra GUI and connect to the locked output of upstream IOPLL \"s2\"", "WCPLL_DISCONNECTED_PERMIT_CAL", -1},
    };
    return cases;
}

// Tests share the process's journal and default message index, so without this fixture a result
// could depend on which test ran before.
class CpllMsgs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The posting tests expect exactly one journal entry, which holds only if entries from
        // earlier tests are dropped first.
        sim::journal().reset();
        MSG_INDEX::get_default_index()->clear_suppressions();
    }
    // Clearing again afterwards keeps suppressions from reaching tests outside this fixture. The
    // suppression test silences the id of every row, and a leftover would turn later infos and
    // warnings into null messages.
    void TearDown() override { MSG_INDEX::get_default_index()->clear_suppressions(); }
};

// No factory is called here, so the ids must already be registered when the test starts. A new
// message needs an entry in this list, a row in the table and a change to both counts of 45 in the
// factory test.
TEST_F(CpllMsgs, LoadingRegistersTheFortyFiveIdsInTableOrder)
{
    // The order is not numeric: infos follow the error they detail (16301, then 16302), and 20181
    // comes before 20076.
    const std::vector<std::pair<unsigned, MSG_POST_TYPE>> expected = {
        {16301, e}, {16302, i}, {18101, e}, {18102, i}, {18103, i}, {22261, e}, {22262, i}, {22263, i},
        {18218, e}, {20425, e}, {18805, e}, {20724, e}, {18515, e}, {18559, e}, {18560, i}, {19063, e},
        {19064, i}, {22863, e}, {19241, w}, {19252, e}, {19258, e}, {19309, e}, {19445, e}, {19451, e},
        {19461, e}, {19815, e}, {19816, w}, {19822, e}, {20075, w}, {20181, e}, {20076, e}, {20297, e},
        {22069, e}, {20375, e}, {20521, e}, {20561, e}, {20660, e}, {22851, e}, {22872, e}, {22873, e},
        {22883, e}, {22892, e}, {23160, e}, {23227, e}, {23527, e},
    };
    // Reduces the registry to pairs of id and kind, so that one vector comparison catches an
    // extra, absent, reordered or wrongly classed message.
    std::vector<std::pair<unsigned, MSG_POST_TYPE>> registered;
    for (const auto& r : sim::registered_message_ids())
        registered.emplace_back(r.id, r.kind);
    EXPECT_EQ(registered, expected);
    const auto tags = sim::live_memory_tags();
    EXPECT_NE(std::find(tags.begin(), tags.end(), "CPLL"), tags.end());
}

TEST_F(CpllMsgs, EveryFactoryBuildsItsMessage)
{
    // Together with the count of distinct ids after the loop, this rules out duplicates: a copied
    // row that kept its old id would still give 45 rows but only 44 ids.
    ASSERT_EQ(l_cases().size(), 45u);
    std::set<unsigned> ids;
    for (const auto& c : l_cases()) {
        // Adds the id to any failure reported in this iteration; otherwise all rows would fail at
        // the same source lines with nothing to tell them apart.
        SCOPED_TRACE(c.id);
        ids.insert(c.id);
        std::unique_ptr<MSG_BASE> m(c.make());
        // Must be fatal, because the checks below dereference the pointer. The unique_ptr still
        // frees the message when an assertion leaves the test early.
        ASSERT_NE(m, nullptr);
        EXPECT_FALSE(m->is_null());
        EXPECT_EQ(m->id(), c.id);
        EXPECT_EQ(m->kind(), c.kind);
        EXPECT_EQ(m->text(), c.text);
        EXPECT_EQ(m->key(), c.key);
        // Checks both directions: a row with -1 must report that no level was set, and 19241 that
        // one was. The level itself is compared only in the second case.
        EXPECT_EQ(m->severity_level_set(), c.severity >= 0);
        if (c.severity >= 0) {
            EXPECT_EQ(m->severity_level(), c.severity);
        }
    }
    EXPECT_EQ(ids.size(), 45u);
}

// Covers texts that do not use their arguments once each in call order, where filling placeholders
// by order of appearance would give a wrong sentence.
TEST_F(CpllMsgs, PlaceholdersOutOfOrderAndRepeated)
{
    // The count is the first argument but appears second in the text, after the pin name.
    std::unique_ptr<MSG_E> shared(MSG_CPLL::E::IOPLL_PROMOTE_SHARED_REFCLK(3, "pin_a"));
    EXPECT_EQ(shared->text(), "Attempted to route one dedicated refclk pin, pin_a, to 3 IOPLLs. In order to feed "
                              "multiple IOPLLs, this signal must be promoted to a global clock.");
    // The first argument is used twice and the second once. Filling by order of appearance would
    // put "up" in the second place, where "down" belongs.
    std::unique_ptr<MSG_E> permit(MSG_CPLL::E::DISCONNECTED_PERMIT_CAL_ERROR("down", "up"));
    const std::string t = permit->text();
    // Counts occurrences by restarting the search one character past each match, until find
    // returns npos.
    auto count = [&t](const std::string& what) {
        size_t n = 0;
        for (size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + 1))
            ++n;
        return n;
    };
    // The quotes are part of the search. Without them "down" would also match inside "downstream"
    // and "up" inside "upstream", and the counts would be too high.
    EXPECT_EQ(count("\"down\""), 2u);
    EXPECT_EQ(count("\"up\""), 1u);
    // The counts alone would not show which role each name got; this ties "up" to the upstream
    // IOPLL.
    EXPECT_NE(t.find("upstream IOPLL \"up\""), std::string::npos);
}

TEST_F(CpllMsgs, SuppressedInfosAndWarningsComeBackAsNullMessages)
{
    // Every id is suppressed before any message is built, errors included, so the loop below sees
    // both outcomes.
    for (const auto& c : l_cases())
        MSG_INDEX::get_default_index()->suppress(c.id);
    for (const auto& c : l_cases()) {
        SCOPED_TRACE(c.id);
        std::unique_ptr<MSG_BASE> m(c.make());
        // A suppressed factory still returns an object, never a null pointer, so callers can use
        // the result without a check.
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->kind(), c.kind);
        if (c.kind == e) {
            // Errors are never suppressed.
            EXPECT_FALSE(m->is_null());
            EXPECT_EQ(m->id(), c.id);
            EXPECT_EQ(m->text(), c.text);
        } else {
            // A null message keeps its kind, checked above, but not its severity: 19241 sets level
            // 1 normally and reports none here.
            EXPECT_TRUE(m->is_null());
            EXPECT_FALSE(m->severity_level_set());
        }
    }
}

// Callers need no branch for suppression: the same attach, post and delete steps run on null
// messages, and these leave no trace in the journal.
TEST_F(CpllMsgs, NullMessagesAreAttachedPostedAndDeletedLikeAnyOther)
{
    // 19064 is the info attached below and 19241 the warning; the error, 19063, is left
    // unsuppressed so that something reaches the journal.
    MSG_INDEX::get_default_index()->suppress(19064);
    MSG_INDEX::get_default_index()->suppress(19241);
    std::unique_ptr<MSG_E> error(MSG_CPLL::E::IOPLL_CASCADE_CHAIN_TOO_LONG());
    // Attaches three null infos. The test does not delete them after handing them over.
    for (const char* pll : {"pll_a", "pll_b", "pll_c"})
        error->add_sub_message(MSG_CPLL::I::IOPLL_CASCADE_CHAIN_TOO_LONG_IOPLL_NAME(pll));
    error->post();
    // The message is gone before the journal is read, so the checks rely on what posting recorded
    // and not on the live object.
    error.reset();
    std::unique_ptr<MSG_W> warning(MSG_CPLL::W::IOPLL_DRIVEN_BY_CORE_REFCLK("pll_a"));
    EXPECT_TRUE(warning->is_null());
    warning->post();
    warning.reset();

    // Two messages were posted but one entry is expected, since the null warning adds none. The
    // size check is fatal because the next lines index the first entry.
    ASSERT_EQ(sim::journal().messages.size(), 1u);
    EXPECT_EQ(sim::journal().messages[0].id, 19063u);
    // The three null infos must not appear as empty sub-messages.
    EXPECT_TRUE(sim::journal().messages[0].subs.empty());
}

// The unsuppressed counterpart of the previous test: attached infos are recorded under their error
// in the order they were added, upstream first and downstream second.
TEST_F(CpllMsgs, RaisingAttachesInfosInOrder)
{
    std::unique_ptr<MSG_E> error(MSG_CPLL::E::INVALID_EMIF_PLL_REFCLK_CONNECTION());
    error->add_sub_message(MSG_CPLL::I::INVALID_EMIF_PLL_REFCLK_CONNECTION_I0("up"));
    error->add_sub_message(MSG_CPLL::I::INVALID_EMIF_PLL_REFCLK_CONNECTION_I1("down"));
    error->post();
    error.reset();
    ASSERT_EQ(sim::journal().messages.size(), 1u);
    // Refers into the journal itself, so it is valid only while nothing resets it or posts another
    // message.
    const auto& m = sim::journal().messages[0];
    ASSERT_EQ(m.subs.size(), 2u);
    EXPECT_EQ(m.subs[0].id, 18102u);
    EXPECT_EQ(m.subs[0].text, "Upstream PLL: up");
    EXPECT_EQ(m.subs[1].id, 18103u);
    EXPECT_EQ(m.subs[1].text, "Downstream PLL: down");
}

} // namespace
