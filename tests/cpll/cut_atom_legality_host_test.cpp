// The host's legality checker as the plug-in meets it: plug-in keeping, the scope of is_legal,
// the rule classes, the interface-group helpers, virtual pins, program names and the run's
// legality step.
#include "atom_legality_test_support.h"

#include "sim/atom_legality_run.h"
#include "sim/module_filename.h"

#include <cut/cut_atom_legality.h>
#include <cut/cut_virtual_io_util.h>
#include <fio/fio_path.h>
#include <gen/gen_module.h>
#include <igb/igb_legality_util.h>

namespace {

using MSGS = std::vector<POSTED>;

// A plug-in of the test's own: claims clock buffers and answers what it is told, after
// processing the rule it is given.
class PROBE_PLUGIN : public CUT_ATOM_LEGALITY_PLUGIN {
public:
    // Both members are inherited; m_num_types has to equal the length of the m_types array, so
    // claiming another type means changing the two together.
    PROBE_PLUGIN(bool answer, bool fail_a_rule) : m_answer(answer), m_fail(fail_a_rule)
    {
        m_types = new uint16_t[1]{static_cast<uint16_t>(CDB_ATOM_CLKBUF_ENUM)};
        m_num_types = 1;
    }
    // Notes is_legal() before its own rule can change it. The return value doesn't depend on the
    // rule's outcome, which lets a test make the two disagree.
    bool check_atom(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* atom) override
    {
        legal_at_start.push_back(legality->is_legal());
        if (m_fail) {
            // The result of process() is dropped on purpose: a failure can reach the checker only
            // through the legality object, not through this method's answer.
            CUT_ATOM_IPORT_MUST_BE_DRIVEN_LEGALITY_RULE rule(DB_IPORT_CLKIN, MSG_POST_TYPE_ERROR, {0, 0});
            rule.process(legality, atom);
        }
        return m_answer;
    }
    std::vector<bool> legal_at_start;

private:
    bool m_answer;
    bool m_fail;
};

class HOST_LEGALITY_TEST : public ATOM_LEGALITY_TEST {
protected:
    // The plug-in list is static and so outlives a single test. It is cleared after the base
    // SetUp, so each test here starts from an empty list and the probe is the only plug-in
    // consulted.
    void SetUp() override
    {
        ATOM_LEGALITY_TEST::SetUp();
        CUT_ATOM_LEGALITY::clear_plugins();
    }
};

TEST_F(HOST_LEGALITY_TEST, AddPluginRefusesNullAndAPluginKeptAlready)
{
    auto* plugin = new PROBE_PLUGIN(true, false);
    EXPECT_FALSE(CUT_ATOM_LEGALITY::add_plugin(nullptr));
    EXPECT_TRUE(CUT_ATOM_LEGALITY::add_plugin(plugin));
    // The same pointer a second time is refused and not stored again, which is why the size below
    // is 1 and not 2.
    EXPECT_FALSE(CUT_ATOM_LEGALITY::add_plugin(plugin));
    EXPECT_EQ(CUT_ATOM_LEGALITY::get_plugins().size(), 1u);
}

TEST_F(HOST_LEGALITY_TEST, IsLegalStartsTrueInEveryPluginCall)
{
    // The pointer is kept because the recorded legal_at_start values are read from the plug-in
    // after both checks.
    auto* failing = new PROBE_PLUGIN(true, true);
    CUT_ATOM_LEGALITY::add_plugin(failing);
    CUT_ATOM_LEGALITY legality;
    CDB_ATOM_NODE* a = atom(CDB_ATOM_CLKBUF_ENUM, "a");
    CDB_ATOM_NODE* b = atom(CDB_ATOM_CLKBUF_ENUM, "b");
    // The plug-in answers true, but its rule failed: the checker says illegal.
    EXPECT_FALSE(legality.check_atom(a));
    EXPECT_FALSE(legality.check_atom(b));
    // One entry per checked atom. If the failure on "a" carried over into the check of "b", the
    // second entry would be false.
    EXPECT_EQ(failing->legal_at_start, (std::vector<bool>{true, true}));
}

TEST_F(HOST_LEGALITY_TEST, ThePluginsAnswerCountsToo)
{
    // This probe processes no rule, so nothing marks the atom illegal except the false it returns.
    // Together with the test above: a plug-in's true cannot outweigh a failed rule, and its false
    // is enough alone.
    CUT_ATOM_LEGALITY::add_plugin(new PROBE_PLUGIN(false, false));
    CUT_ATOM_LEGALITY legality;
    EXPECT_FALSE(legality.check_atom(atom(CDB_ATOM_CLKBUF_ENUM, "a")));
}

TEST_F(HOST_LEGALITY_TEST, ANullAtomHandedToTheCheckerIsAnInternalError)
{
    CUT_ATOM_LEGALITY::add_plugin(new PROBE_PLUGIN(true, false));
    CUT_ATOM_LEGALITY legality;
    // The expected text is the failed condition itself, so rewording that condition in the checker
    // changes this string too.
    EXPECT_EQ(internal_error_text([&] { legality.check_atom(nullptr); }), "atom != nullptr");
}

TEST_F(HOST_LEGALITY_TEST, AFailingRulePostsItsOverrideInsteadOfItsOwnMessages)
{
    CDB_ATOM_NODE* a = atom(CDB_ATOM_CLK_MUX_ENUM, "mux");
    {
        CUT_ATOM_LEGALITY legality;
        // The range is inclusive at both ends: {1, 2} yields one message for clkin[1] and one for
        // clkin[2], and none for clkin[0].
        CUT_ATOM_IPORT_MUST_BE_DRIVEN_LEGALITY_RULE rule(DB_IPORT_CLKIN, MSG_POST_TYPE_ERROR, {1, 2});
        EXPECT_FALSE(rule.process(&legality, a));
        EXPECT_FALSE(legality.is_legal());
        EXPECT_EQ(posted(), (MSGS{h_not_driven("mux|clkin[1]"), h_not_driven("mux|clkin[2]")}));
        EXPECT_EQ(rules_run(),
                  (std::vector<std::string>{"CUT_ATOM_IPORT_MUST_BE_DRIVEN_LEGALITY_RULE mux DB_IPORT_CLKIN[1..2] = fail"}));
    }
    // Empties the journal so that the messages and rule runs compared below come from the second
    // block alone.
    sim::journal().reset();
    {
        CUT_ATOM_LEGALITY legality;
        // The widest range, yet a single message is expected: the override is posted once for the
        // rule, not once for each failing input.
        CUT_ATOM_IPORT_MUST_BE_DRIVEN_LEGALITY_RULE rule(DB_IPORT_CLKIN, MSG_POST_TYPE_ERROR, {0, 65535});
        auto* msg = new MSG_E();
        msg->set_id(4242);
        msg->fill_args("overridden");
        rule.set_override_msg(msg);
        EXPECT_FALSE(rule.process(&legality, a));
        EXPECT_EQ(posted(), (MSGS{{4242, "overridden"}}));
    }
    // The rule run is still recorded as a failure under the rule's own name; the override changes
    // only what is posted.
    EXPECT_EQ(rules_run(), (std::vector<std::string>{
                               "CUT_ATOM_IPORT_MUST_BE_DRIVEN_LEGALITY_RULE mux DB_IPORT_CLKIN[0..65535] = fail"}));
}

TEST_F(HOST_LEGALITY_TEST, AWarningRuleReportsAndLetsTheAtomPass)
{
    CUT_ATOM_LEGALITY legality;
    CDB_ATOM_NODE* a = atom(CDB_ATOM_CLKBUF_ENUM, "buf");
    // This connection is what breaks the rule; without it there would be nothing to warn about.
    connect(a, DB_OPORT_CLKOUT, 0, atom(CDB_ATOM_CLKBUF_ENUM, "sink"), DB_IPORT_CLKIN);
    // The severity passed here decides the outcome: as a warning, the violation is posted, but
    // process() answers true and is_legal() stays true.
    CUT_ATOM_OPORT_MUST_NOT_BE_CONNECTED_LEGALITY_RULE rule(DB_OPORT_CLKOUT, MSG_POST_TYPE_WARNING, {0, 65535});
    EXPECT_TRUE(rule.process(&legality, a));
    EXPECT_TRUE(legality.is_legal());
    ASSERT_EQ(sim::journal().messages.size(), 1u);
    EXPECT_EQ(sim::journal().messages[0].kind, MSG_POST_TYPE_WARNING);
}

TEST_F(HOST_LEGALITY_TEST, ANullOverrideIsAnInternalError)
{
    CUT_ATOM_MUST_HAVE_FANOUT_LEGALITY_RULE rule;
    // The check sits in the setter, so the error appears without the rule ever being processed.
    EXPECT_EQ(internal_error_text([&] { rule.set_override_msg(nullptr); }), "msg");
}

TEST_F(HOST_LEGALITY_TEST, TheTimeRuleChecksItsUnitsAndRange)
{
    // Despite its name it takes text in any unit, which is how the cases below obtain a "10 ns"
    // limit that is not in hertz.
    const auto hz = [](const char* text) {
        BIG_TIME t;
        t.set_time(text, true);
        return t;
    };
    // Only constructs the rule and lets it go: the constructor does the unit and range checks,
    // before any atom is involved.
    const auto make = [&](BIG_TIME min, BIG_TIME max) {
        CUT_ATOM_TIME_PARAM_VALUE_LEGALITY_RULE rule(CGA_TIME_VCO_FREQUENCY, BIG_TIME::HZ, min, max);
    };
    EXPECT_EQ(internal_error_text([&] { make(hz("10 ns"), hz("1 Hz")); }), "Time unit of range_min != specified time unit");
    EXPECT_EQ(internal_error_text([&] { make(hz("1 Hz"), hz("10 ns")); }), "Time unit of range_man != specified time unit");
    EXPECT_EQ(internal_error_text([&] { make(hz("2 Hz"), hz("1 Hz")); }), "range_min > range_max");
    // Equal limits are accepted; only a minimum strictly above the maximum is refused.
    EXPECT_EQ(internal_error_text([&] { make(hz("1 Hz"), hz("1 Hz")); }), "");

    CDB_ATOM_NODE* pll = atom(CDB_ATOM_SOLVANY_IOPLL_ENUM, "pll");
    CUT_ATOM_TIME_PARAM_VALUE_LEGALITY_RULE rule(CGA_TIME_VCO_FREQUENCY, BIG_TIME::HZ, hz("1 GHz"), hz("2 GHz"));
    CUT_ATOM_LEGALITY legality;
    EXPECT_TRUE(rule.process(&legality, pll));   // no value: not checked
    set(pll, {{"vco_frequency", "2 GHz"}});
    // 2 GHz equals the upper limit and passes, so the range includes its ends; 1 Hz more, as set
    // next, fails.
    EXPECT_TRUE(rule.process(&legality, pll));
    set(pll, {{"vco_frequency", "2000000001 Hz"}});
    EXPECT_FALSE(rule.process(&legality, pll));
    // The limits given as 1 GHz and 2 GHz are printed in hertz. A single entry also shows that the
    // two passing calls before posted nothing.
    EXPECT_EQ(posted(), (MSGS{{90006, "Parameter \"vco_frequency\" of atom \"pll\" is 2000000001 Hz; legal values are "
                                      "1000000000 Hz to 2000000000 Hz"}}));
}

TEST_F(HOST_LEGALITY_TEST, MustBeDrivenByAcceptsABusWithOneRightSource)
{
    CDB_ATOM_NODE* pll = atom(CDB_ATOM_SOLVANY_LOGICAL_PLL_ENUM, "pll");
    CUT_ATOM_IPORT_MUST_BE_DRIVEN_BY_LEGALITY_RULE rule(DB_IPORT_REFCLK, CDB_ATOM_BASIC_TYPE_IO_IBUF, DB_OPORT_BUF_OUT, 0,
                                                        0, {0, 65535});
    CUT_ATOM_LEGALITY legality;
    // No refclk input is driven yet, so no right source exists and the rule fails.
    EXPECT_FALSE(rule.process(&legality, pll));
    connect(clock_pin("clk"), DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REFCLK, 2);
    // Drops what the undriven case posted, leaving only the wrong-source message for the last
    // comparison.
    sim::journal().reset();
    EXPECT_TRUE(rule.process(&legality, pll));
    connect(atom(CDB_ATOM_CLKBUF_ENUM, "core"), DB_OPORT_CLKOUT, 0, pll, DB_IPORT_REFCLK, 3);
    // refclk[2] still has its right source, but that does not excuse refclk[3]: one right source
    // is required, and a driven input with another source fails the rule.
    EXPECT_FALSE(rule.process(&legality, pll));
    EXPECT_EQ(posted(), (MSGS{h_wrong_source("pll|refclk[3]", "core|clkout[0]")}));
}

TEST_F(HOST_LEGALITY_TEST, MustAndCanBeDrivenByCompositeDifferOnlyOnUndrivenInputs)
{
    CDB_ATOM_NODE* pll = atom(CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "pll");
    CUT_ATOM_LEGALITY legality;
    CUT_ATOM_MUST_BE_DRIVEN_BY_COMPOSITE_LEGALITY_RULE must(DB_IPORT_REF_CLK0, 0, 0);
    CUT_ATOM_CAN_BE_DRIVEN_BY_COMPOSITE_LEGALITY_RULE can(DB_IPORT_REF_CLK0, 0, 0);
    // The cast gives both list entries the same pointer type, which the loop's braced list needs
    // for its element type to be deduced.
    for (CUT_ATOM_MUST_BE_DRIVEN_BY_COMPOSITE_LEGALITY_RULE* r : {&must, static_cast<CUT_ATOM_MUST_BE_DRIVEN_BY_COMPOSITE_LEGALITY_RULE*>(&can)})
        r->add_legal_source(CDB_ATOM_BASIC_TYPE_IO_IBUF, DB_OPORT_BUF_OUT, {0, 0});
    // With the input undriven the two rules part: "must" fails and "can" passes. Once a legal
    // source is connected below, both pass.
    EXPECT_FALSE(must.process(&legality, pll));
    EXPECT_TRUE(can.process(&legality, pll));
    connect(clock_pin("clk"), DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REF_CLK0);
    EXPECT_TRUE(must.process(&legality, pll));
    EXPECT_TRUE(can.process(&legality, pll));
}

TEST_F(HOST_LEGALITY_TEST, InterfaceGroupBasicTypeLookupAnswersTheAtomTypeOfThatBasicType)
{
    EXPECT_EQ(IGB_LEGALITY_UTIL::get_basic_type_from_sym("ORDANE_BYTE_CONTROL"), CDB_ATOM_ORDANE_BYTE_CONTROL_ENUM);
    // The byte controller's basic type is "BYTE_CONTROL"; its atom type's name answers the same.
    EXPECT_EQ(IGB_LEGALITY_UTIL::get_basic_type_from_sym("BYTE_CONTROL"), CDB_ATOM_ORDANE_BYTE_CONTROL_ENUM);
    // Every I/O PLL type shares one basic type: no single atom type.
    EXPECT_EQ(IGB_LEGALITY_UTIL::get_basic_type_from_sym("IOPLL"), CDB_ATOM_MAX_ENUM);
    // An unknown name gets the same answer as an ambiguous one, so a caller cannot tell the two
    // cases apart by the result.
    EXPECT_EQ(IGB_LEGALITY_UTIL::get_basic_type_from_sym("NO_SUCH_TYPE"), CDB_ATOM_MAX_ENUM);
}

TEST_F(HOST_LEGALITY_TEST, SequencerBusCheckNeedsMatchingTables)
{
    CUT_ATOM_LEGALITY legality;
    CDB_ATOM_NODE* pll = atom(CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "pll");
    CDB_ATOM_NODE* byte = atom(CDB_ATOM_ORDANE_BYTE_ENUM, "byte");
    // One port against no widths: the lists run in parallel, so their sizes must match.
    EXPECT_EQ(internal_error_text([&] {
                  IGB_LEGALITY_UTIL::check_seq_to_atom_connectivity(
                      &legality, pll, byte, {IGB_LEGALITY_UTIL::IPORT_SYM("DB_IPORT_CAL_BUS_CLK")}, {});
              }),
              "ports.size() == widths.size()");
    // The sizes agree here, 1 and 1, so the unknown port name is what fails. The symbol is built
    // inside the lambda, so an error raised during its construction would be captured as well.
    EXPECT_EQ(internal_error_text([&] {
                  IGB_LEGALITY_UTIL::check_seq_to_atom_connectivity(
                      &legality, pll, byte, {IGB_LEGALITY_UTIL::IPORT_SYM("DB_IPORT_NO_SUCH_PORT")}, {1});
              }),
              "this->is_initialized()");
}

TEST_F(HOST_LEGALITY_TEST, AVirtualPinIsTheInstanceWithTheAssignment)
{
    CDB_ATOM_NODE* pin = atom(CDB_ATOM_CLKBUF_ENUM, "pin");
    EXPECT_FALSE(CUT_VIRTUAL_IO_UTIL::has_user_vio_assignment(pin->get_instance_name()));
    make_virtual_pin(pin);
    EXPECT_TRUE(CUT_VIRTUAL_IO_UTIL::has_user_vio_assignment(pin->get_instance_name()));
    // A null name is simply not a virtual pin; it raises no internal error.
    EXPECT_FALSE(CUT_VIRTUAL_IO_UTIL::has_user_vio_assignment(nullptr));
}

TEST_F(HOST_LEGALITY_TEST, ProgramNames)
{
    EXPECT_EQ(FIO_PATH("/opt/tools/bin/hostsim").base(), "hostsim");
    // The directory and the extension are both removed, while a leading dot, as in ".profile"
    // below, does not start an extension.
    EXPECT_EQ(FIO_PATH("lib/libclockseat.so").base(), "libclockseat");
    EXPECT_EQ(FIO_PATH(".profile").base(), ".profile");
    EXPECT_STREQ(fstr_get_exe_name(67), "hostsim");
    // This number yields a name made of "exe" and the number itself.
    EXPECT_STREQ(fstr_get_exe_name(3), "exe3");
    // Has to come before set_module_filename below, which replaces the name that this line
    // expects.
    EXPECT_EQ(FIO_PATH(gen_get_module_filename()).base(), "test_cpll_atom_legality");
    sim::set_module_filename("/x/y");
    EXPECT_EQ(gen_get_module_filename(), "/x/y");
}

// Uses the base fixture directly, so the plug-in clearing of HOST_LEGALITY_TEST does not apply.
TEST_F(ATOM_LEGALITY_TEST, TheRunCountsAnAtomWithAnErrorPostedAsIllegal)
{
    CDB_ATOM_NODE* legal = legal_solvany("good");
    CDB_ATOM_NODE* bad = legal_solvany("bad");
    // External clock 1 to a virtual pin: 20076, and the rule answers legal.
    CDB_ATOM_NODE* pin = atom(CDB_ATOM_CLKBUF_ENUM, "vpin");
    make_virtual_pin(pin);
    connect(bad, DB_OPORT_IOPLL_EXTCLK, 1, pin, DB_IPORT_CLKIN);
    // The checker's own answer is true although an error is posted; the run below must still list
    // the atom as illegal.
    EXPECT_TRUE(check(bad));
    sim::journal().reset();

    const sim::atom_legality_result result = sim::atom_legality_run(*m_netlist.top());
    EXPECT_FALSE(result.legal);
    // The clock buffer "vpin" is in the netlist as well but is not counted; only the two PLL atoms
    // are.
    EXPECT_EQ(result.atoms_checked, 2u);
    EXPECT_EQ(result.illegal, (std::vector<std::string>{"bad"}));
    EXPECT_EQ(sim::journal().events_of("legality"), (std::vector<std::string>{"good = legal", "bad = illegal"}));
    (void)legal;
}

} // namespace
