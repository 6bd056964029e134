// The generation-6 netlist stages: the eight core-clock promotion rules, the dense hash set of
// element kinds they hold, the per-PLL checks of netlist_read_assignments and the wire look-up
// tables on output clocks.
#include "gen6_stages_support.h"

#include <cdb/cdb_atom_netlist_edit.h>
#include <cdb/cdb_atom_term.h>
#include <ztl/ztl_dense_hash_set.h>

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Setting names are shared by the cases below. A test turns a feature on by passing the pair name
// and "on" to its bench, and runs with it off by leaving the pair out.
const char* const k_refclk_checks = "pll_enable_refclk_connectivity_checks";
const char* const k_wireluts = "cpll_insert_wireluts_on_outclks";

// ---- Promotion rules ----

TEST(CpllGen6PromotionRules, EightRulesWithTheirExactMembers)
{
    const stage_bench bench;
    EXPECT_TRUE(bench.pll->netlist_legalize_without_design());
    std::vector<std::string> rules;
    // Each rule is flattened to one string holding its members, so a change to one member shows up
    // as a readable difference. ElementsAre compares by position, which makes the order in which
    // the rules are created part of the expectation.
    for (const CCLK_PROMOTION_RULE* rule : sim::promotion_rules())
        rules.push_back(sim::describe_promotion_rule(*rule));
    // Owner "CPLL" everywhere; "-" members left as created (a new rule's flag is false and its
    // clock-type list empty).
    EXPECT_THAT(rules,
                ElementsAre("owner=CPLL oports=- oport_elements=- iports=14272 iport_elements=1381 iterms=0 "
                            "flag=false clock_types=-1",
                            "owner=CPLL oports=- oport_elements=- iports=774 iport_elements=1535 iterms=0 "
                            "flag=false clock_types=-1",
                            "owner=CPLL oports=- oport_elements=- iports=3164 iport_elements=1381 iterms=0 "
                            "flag=true clock_types=-",
                            "owner=CPLL oports=4550 oport_elements=1381 iports=3164 iport_elements=1381 iterms=0 "
                            "flag=true clock_types=-",
                            "owner=CPLL oports=- oport_elements=646 iports=3164 iport_elements=1381 iterms=0 "
                            "flag=true clock_types=-1",
                            "owner=CPLL oports=- oport_elements=1535 iports=3164 iport_elements=1381 iterms=0 "
                            "flag=true clock_types=-1",
                            "owner=CPLL oports=4550 oport_elements=1381 iports=- iport_elements=- iterms=0 "
                            "flag=false clock_types=-",
                            "owner=CPLL oports=14857 oport_elements=1381 iports=- iport_elements=- iterms=0 "
                            "flag=false clock_types=-"));
    // One element kind inserted into an empty set: a table of two slots.
    const CCLK_PROMOTION_RULE& fourth = *sim::promotion_rules()[3];
    // Index 3 is the rule with element kind 1381 on both its output and its input side. Two slots
    // follow from the growth rule tested below: (4 x 1 + 2) / 3 = 2. Its empty clock-type list is
    // the "clock_types=-" of the string above.
    EXPECT_EQ(fourth.m_oport_elements.size(), 1u);
    EXPECT_EQ(fourth.m_oport_elements.capacity(), 2u);
    EXPECT_TRUE(fourth.m_iport_elements.contains(DEV_ELEMENT_IOPLL));
    EXPECT_EQ(fourth.m_clock_types.size(), 0u);
    EXPECT_EQ(sim::journal().events_of("cclk").size(), 8u);
}

TEST(CpllGen6PromotionRules, MadeAgainAtEveryCallAndWithoutIoPlls)
{
    const stage_bench bench;
    EXPECT_TRUE(bench.pll->netlist_legalize_without_design());
    EXPECT_TRUE(bench.pll->netlist_legalize_without_design());
    // A second call adds eight more rules and leaves the first eight in place, hence 16. Code that
    // calls the stage twice therefore sees each rule twice. No PLL is added to the bench, so the
    // rules do not depend on what the netlist holds.
    EXPECT_EQ(sim::promotion_rules().size(), 16u);
}

// ---- Dense hash set ----

using ELEMENT_SET = ZTL::DENSE_HASH_SET<DEV_ELEMENT_ENUM, ZTL_OPS<DEV_ELEMENT_ENUM, void>>;

// The division drops the remainder. Three values need 14 / 3 = 4 slots and still fit a table of
// four, while four values need 18 / 3 = 6 and get eight. Twelve values need 50 / 3 = 16, and the
// thirteenth needs 54 / 3 = 18, which doubles the table to 32.
TEST(ZtlDenseHashSet, GrowsToThePowerOfTwoThatKeepsTheLoadAtThreeQuarters)
{
    // Capacity after the n-th distinct insertion: smallest power of two >= (4n + 2) / 3.
    const unsigned expected[] = {2, 4, 4, 8, 8, 8, 16, 16, 16, 16, 16, 16, 32};
    ELEMENT_SET set;
    EXPECT_EQ(set.capacity(), 0u);
    for (unsigned n = 1; n <= std::size(expected); ++n) {
        // The values run from 101 upwards, which leaves 100 as a neighbour that was never inserted
        // for the negative look-up at the end.
        set.insert(DEV_ELEMENT_ENUM(100 + n));
        EXPECT_EQ(set.size(), n);
        EXPECT_EQ(set.capacity(), expected[n - 1]) << "after " << n;
    }
    // By now the table has gone through the sizes 2, 4, 8, 16 and 32. Looking up all thirteen
    // values again shows that no rebuild lost one.
    for (unsigned n = 1; n <= std::size(expected); ++n) {
        EXPECT_TRUE(set.contains(DEV_ELEMENT_ENUM(100 + n)));
    }
    EXPECT_FALSE(set.contains(DEV_ELEMENT_ENUM(100)));
}

// Room is made before the search, so inserting a value that is already present can enlarge the
// table although the count stays the same. A slot number read before such an insertion may be out
// of date after it.
TEST(ZtlDenseHashSet, ADuplicateKeepsTheCountButMakesRoomFirst)
{
    ELEMENT_SET set;
    set.insert(DEV_ELEMENT_IOPLL);
    EXPECT_EQ(set.size(), 1u);
    EXPECT_EQ(set.capacity(), 2u);
    // insert makes room for count + 1 = 2 values ((4 x 2 + 2) / 3 = 3 slots) before it finds the
    // value already there.
    set.insert(DEV_ELEMENT_IOPLL);
    EXPECT_EQ(set.size(), 1u);
    EXPECT_EQ(set.capacity(), 4u);
    // The count is still 1, so room is asked for two values again and the four slots are enough.
    // Repeated duplicates therefore enlarge the table once and not at each call.
    set.insert(DEV_ELEMENT_IOPLL);
    EXPECT_EQ(set.size(), 1u);
    EXPECT_EQ(set.capacity(), 4u);
    EXPECT_EQ(set.values(), std::vector<DEV_ELEMENT_ENUM>{DEV_ELEMENT_IOPLL});
}

// A value starts at slot (value x 37) & (capacity - 1), and each collision steps one further than
// the last, giving the offsets 0, 1, 3, 6 and so on. In a table whose size is a power of two these
// steps reach each slot, so a search cannot circle past a free one.
TEST(ZtlDenseHashSet, ProbesByGrowingStepsFromValueTimes37)
{
    ELEMENT_SET set;
    // 0, 8 and 16 all hash to slot 0 of four: 0 takes slot 0, 8 slot 0 + 1, 16 slot 0 + 1 + 2.
    for (int v : {0, 8, 16})
        set.insert(DEV_ELEMENT_ENUM(v));
    // The slot numbers below hold for a table of four, so a different capacity ends the test here.
    // Three values need (4 x 3 + 2) / 3 = 4 slots.
    ASSERT_EQ(set.capacity(), 4u);
    EXPECT_EQ(set.slot_of(DEV_ELEMENT_ENUM(0)), 0u);
    EXPECT_EQ(set.slot_of(DEV_ELEMENT_ENUM(8)), 1u);
    EXPECT_EQ(set.slot_of(DEV_ELEMENT_ENUM(16)), 3u);
    // A fourth value rebuilds the table at eight slots (old slots in order: 0, 8, 16 land on 0, 1,
    // 3 again) and 24 goes to 0 + 1 + 2 + 3 = 6.
    set.insert(DEV_ELEMENT_ENUM(24));
    // Multiples of eight still collide after the rebuild: 8 x 37 = 296, 16 x 37 = 592 and 24 x 37
    // = 888 are all divisible by eight, so each of them starts at slot 0 again.
    ASSERT_EQ(set.capacity(), 8u);
    EXPECT_EQ(set.slot_of(DEV_ELEMENT_ENUM(0)), 0u);
    EXPECT_EQ(set.slot_of(DEV_ELEMENT_ENUM(8)), 1u);
    EXPECT_EQ(set.slot_of(DEV_ELEMENT_ENUM(16)), 3u);
    EXPECT_EQ(set.slot_of(DEV_ELEMENT_ENUM(24)), 6u);
    // 1381 x 37 = 51097, slot 51097 & 7 = 1 is taken by 8: next 1 + 1 = 2.
    set.insert(DEV_ELEMENT_IOPLL);
    EXPECT_EQ(set.slot_of(DEV_ELEMENT_IOPLL), 2u);
    // The values come back in slot order (slots 0, 1, 2, 3 and 6) and not in order of insertion:
    // the element kind inserted last is third. The fifth value needs (4 x 5 + 2) / 3 = 7 slots, so
    // the table stayed at eight and the earlier values kept their places.
    EXPECT_EQ(set.values(), (std::vector<DEV_ELEMENT_ENUM>{DEV_ELEMENT_ENUM(0), DEV_ELEMENT_ENUM(8), DEV_ELEMENT_IOPLL,
                                                           DEV_ELEMENT_ENUM(16), DEV_ELEMENT_ENUM(24)}));
}

TEST(ZtlDenseHashSet, GrowIfNecessaryForZeroKeepsNoTableAndACopyIsIndependent)
{
    ELEMENT_SET empty;
    // A request for zero values works out as (4 x 0 + 2) / 3 = 0 slots, so no table is made. The
    // look-up that follows must then answer false without a slot to read.
    empty.grow_if_necessary(0);
    EXPECT_EQ(empty.capacity(), 0u);
    EXPECT_FALSE(empty.contains(DEV_ELEMENT_IOPLL));
    ELEMENT_SET set;
    set.grow_if_necessary(5);   // (4 x 5 + 2) / 3 = 7: eight slots, still empty
    EXPECT_EQ(set.capacity(), 8u);
    EXPECT_EQ(set.size(), 0u);
    set.insert(DEV_ELEMENT_IOPLL);
    // The copy already has room for a second value (3 of its eight slots needed), so the insertion
    // writes into the existing table and does not build a new one. If both sets shared that table,
    // the last check would find the value in the original.
    ELEMENT_SET copy = set;
    copy.insert(DEV_ELEMENT_IO_IBUF);
    EXPECT_EQ(set.size(), 1u);
    EXPECT_EQ(copy.size(), 2u);
    EXPECT_FALSE(set.contains(DEV_ELEMENT_IO_IBUF));
}

// ---- Netlist checks ----

// Netlists of the checks, made on a bench; each answers the I/O PLLs in netlist order.
enum class SCENE {
    no_pll,
    core_driven_then_clean,
    core_driven_without_outputs,
    self_driven,
    no_outputs,
    no_outputs_pr_design,
    cascade_of_three,
    driven_by_clock_buffer,
};

// Adds one scene to the bench's netlist. The order in which PLLs are added is the order in which
// the checks meet them, and the atom names appear in the expected messages, so both have to match
// the case table. Nothing is cleared first, so each scene needs a new bench.
void build(stage_bench& b, SCENE scene)
{
    sim::netlist_builder& n = b.netlist;
    switch (scene) {
    case SCENE::no_pll:
        n.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "lut");
        break;
    case SCENE::core_driven_then_clean: {
        CDB_ATOM_NODE* reg = n.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "core_reg");
        CDB_ATOM_NODE* first = b.add_pll("pll_core");
        n.connect(reg, DB_OPORT_COMBOUT, 0, first, DB_IPORT_REFCLK, 0);
        // This connected output matters when the reference-clock checks are off. The core driver
        // then goes unreported, and a PLL without a used output would still fail with 19252, as
        // the scene without outputs shows.
        b.add_core_sink(first, DB_OPORT_IOPLL_OUTCLK, 0, "sink_a");
        CDB_ATOM_NODE* second = b.add_pll("pll_clean");
        b.add_ibuf_driver(second, DB_IPORT_REFCLK, 0, "ibuf");
        b.add_core_sink(second, DB_OPORT_IOPLL_OUTCLK, 0, "sink_b");
        break;
    }
    case SCENE::core_driven_without_outputs: {
        // Driven from the core through the core reference-clock input; no output used.
        CDB_ATOM_NODE* reg = n.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "core_reg");
        CDB_ATOM_NODE* pll = b.add_pll("pll_core");
        n.connect(reg, DB_OPORT_COMBOUT, 0, pll, DB_IPORT_CORE_REFCLK, 0);
        break;
    }
    case SCENE::self_driven: {
        CDB_ATOM_NODE* pll = b.add_pll("pll_loop");
        n.connect(pll, DB_OPORT_IOPLL_OUTCLK, 0, pll, DB_IPORT_REFCLK, 0);
        break;
    }
    case SCENE::no_outputs:
    case SCENE::no_outputs_pr_design: {
        CDB_ATOM_NODE* pll = b.add_pll("pll_idle");
        b.add_ibuf_driver(pll, DB_IPORT_REFCLK, 0, "ibuf");
        // The two scenes share one netlist and differ in this flag alone, so their different
        // answers (false with 19252, true without a message) come from the partial-reconfiguration
        // setting.
        if (scene == SCENE::no_outputs_pr_design)
            ZHD_ROOT::get()->get_design("")->set_pr_partition(true);
        break;
    }
    case SCENE::cascade_of_three: {
        CDB_ATOM_NODE* a = b.add_pll("pll_a");
        CDB_ATOM_NODE* bb = b.add_pll("pll_b");
        CDB_ATOM_NODE* c = b.add_pll("pll_c");
        b.add_ibuf_driver(a, DB_IPORT_REFCLK, 0, "ibuf");
        // The cascade outputs of the first two PLLs count as used outputs and the last PLL drives
        // a core sink, so 19252 is not expected for any of the three and the chain is the one
        // finding.
        n.connect(a, DB_OPORT_PLL_CASCADE_OUT, 0, bb, DB_IPORT_PLL_CASCADE_IN, 0);
        n.connect(bb, DB_OPORT_PLL_CASCADE_OUT, 0, c, DB_IPORT_PLL_CASCADE_IN, 0);
        b.add_core_sink(c, DB_OPORT_IOPLL_OUTCLK, 0, "sink");
        break;
    }
    case SCENE::driven_by_clock_buffer: {
        CDB_ATOM_NODE* clkbuf = n.add_atom(CDB_ATOM_CLKBUF_ENUM, "gclk");
        CDB_ATOM_NODE* pll = b.add_pll("pll_gclk");
        n.connect(clkbuf, DB_OPORT_CLKOUT, 0, pll, DB_IPORT_REFCLK, 0);
        // Output 3 is the one connected, which shows that a single used output is enough and that
        // it need not be output 0.
        b.add_core_sink(pll, DB_OPORT_IOPLL_OUTCLK, 3, "sink");
        break;
    }
    }
}

// One scene with the answer and the messages it must give. When refclk_checks is false the key is
// left out of the settings. The posted list is compared whole and in order, so an empty list
// asserts that nothing at all was said.
struct CHECK_CASE {
    const char* name;
    SCENE scene;
    bool refclk_checks;
    bool result;
    std::vector<std::string> posted;   // "<id> <text>", sub-messages indented
};

TEST(CpllGen6NetlistReadAssignments, ChecksEveryIoPllAndAnswersFalseWhenOneFails)
{
    const CHECK_CASE cases[] = {
        {"no I/O PLL", SCENE::no_pll, true, true, {}},
        // A warning fails its check and the stage; the clean PLL after it is still checked.
        {"core-driven, then clean", SCENE::core_driven_then_clean, true, false,
         {"19241 IOPLL \"pll_core\" is driven by a core clock. This configuration is not recommended."}},
        {"core-driven, checks off", SCENE::core_driven_then_clean, false, true, {}},
        // The warning ends the PLL's checks: its unused outputs are not reported.
        {"core-driven without outputs", SCENE::core_driven_without_outputs, true, false,
         {"19241 IOPLL \"pll_core\" is driven by a core clock. This configuration is not recommended."}},
        {"core-driven without outputs, checks off", SCENE::core_driven_without_outputs, false, false,
         {"19252 None of the output clocks of IOPLL \"pll_core\" are connected. Please use at least one"}},
        // Its own output drives it: an I/O PLL driver passes the core check, 19258 ends the checks.
        {"self-driven", SCENE::self_driven, true, false,
         {"19258 IOPLL \"pll_loop\" is driven by its own output clocks."}},
        {"no outputs", SCENE::no_outputs, false, false,
         {"19252 None of the output clocks of IOPLL \"pll_idle\" are connected. Please use at least one"}},
        {"no outputs, partial reconfiguration", SCENE::no_outputs_pr_design, false, true, {}},
        {"cascade of three", SCENE::cascade_of_three, true, false,
         {"19063 Found an IOPLL cascade chain of three or more IOPLLs. The first three IOPLLs found are listed below.",
          "  19064 \"pll_a\"", "  19064 \"pll_b\"", "  19064 \"pll_c\""}},
        {"driven by a clock buffer", SCENE::driven_by_clock_buffer, true, true, {}},
    };
    // Each case builds its own bench, because both the netlist and the recorded messages must
    // start empty: a line left over from the case before would break the exact comparison. The
    // settings go to the constructor, so they are in force before the scene is built and the stage
    // runs.
    for (const CHECK_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> settings;
        if (c.refclk_checks)
            settings.emplace_back(k_refclk_checks, "on");
        stage_bench bench(settings);
        build(bench, c.scene);
        EXPECT_EQ(bench.pll->netlist_read_assignments(), c.result);
        EXPECT_EQ(posted_lines(), c.posted);
    }
}

TEST(CpllGen6NetlistReadAssignments, AModuleWithoutANetlistHasNoIoPllToCheck)
{
    // Both keys are on, so the checks and the wire look-up tables alike have to cope with a module
    // that has no netlist. No bench is made here, which is why the test installs the settings and
    // resets the journal itself.
    const settings_scope settings({{k_refclk_checks, "on"}, {k_wireluts, "on"}});
    sim::journal().reset();
    GEN6_PROBE module;
    EXPECT_TRUE(module.netlist_read_assignments());
    EXPECT_THAT(sim::journal().messages, IsEmpty());
}

TEST(CpllGen6NetlistReadAssignments, TheWarningIsAWarningAndFailsTheStageEvenWhenSuppressed)
{
    {
        stage_bench bench(SETTINGS{{k_refclk_checks, "on"}});
        build(bench, SCENE::core_driven_then_clean);
        EXPECT_FALSE(bench.pll->netlist_read_assignments());
        // The next check reads element 0, so the test must stop here if no message was posted.
        ASSERT_EQ(sim::journal().messages.size(), 1u);
        EXPECT_EQ(sim::journal().messages[0].kind, MSG_POST_TYPE_WARNING);
        EXPECT_EQ(sim::journal().count(MSG_POST_TYPE_ERROR), 0u);
    }
    {
        stage_bench bench(SETTINGS{{k_refclk_checks, "on"}});
        // With the message suppressed the journal stays empty, yet the stage still answers false.
        // The result follows from the finding itself and not from the number of messages that came
        // out.
        MSG_INDEX::get_default_index()->suppress(19241);
        build(bench, SCENE::core_driven_then_clean);
        EXPECT_FALSE(bench.pll->netlist_read_assignments());
        EXPECT_THAT(sim::journal().messages, IsEmpty());
    }
}

TEST(CpllGen6NetlistReadAssignments, TheCoreDriverIsNamedInADebugLine)
{
    stage_bench bench(SETTINGS{{k_refclk_checks, "on"}});
    sim::initialize_messages();
    sim::debug_enable("CPLL", 2);
    build(bench, SCENE::core_driven_then_clean);
    // The answer is ignored because the trace alone is under test. The expected text contains atom
    // ids, so both atoms are looked up by name instead of relying on fixed numbers.
    bench.pll->netlist_read_assignments();
    const CDB_ATOM_NODE* pll = bench.netlist.atom("pll_core");
    const CDB_ATOM_NODE* reg = bench.netlist.atom("core_reg");
    std::vector<std::string> lines;
    for (const sim::debug_line& d : sim::journal().debug)
        lines.push_back(d.text);
    // The lines have been copied by now, so tracing can be switched off before the comparison and
    // does not stay on for the tests that run later in the program.
    sim::debug_disable_all();
    EXPECT_THAT(lines, ::testing::Contains("PLL " + std::to_string(pll->get_id()) +
                                           " is driven by a coreclk, the driver atom is core_reg (" +
                                           std::to_string(reg->get_id()) + ")"));
}

TEST(CpllGen6NetlistReadAssignments, UsedOutputsInTheirOrder)
{
    stage_bench bench;
    CDB_ATOM_NODE* pll = bench.add_pll("pll");
    EXPECT_THAT(bench.pll->pll_outclks_used(pll), IsEmpty());
    // Connected in another order than the one looked at.
    bench.add_core_sink(pll, DB_OPORT_PLL_CASCADE_OUT, 0, "s1");
    bench.add_core_sink(pll, DB_OPORT_IOPLL_EXTCLK, 1, "s2");
    bench.add_core_sink(pll, DB_OPORT_IOPLL_LVDS_CLK, 0, "s3");
    bench.add_core_sink(pll, DB_OPORT_IOPLL_PHOUT, 7, "s4");
    bench.add_core_sink(pll, DB_OPORT_IOPLL_OUTCLK, 8, "s5");
    bench.add_core_sink(pll, DB_OPORT_IOPLL_LOADEN, 1, "s6");
    bench.add_core_sink(pll, DB_OPORT_IOPLL_AUX_CLKOUT, 0, "s7");   // not an output that counts
    std::vector<std::pair<int, int>> used;
    for (const CDB_ATOM_OTERM* t : bench.pll->pll_outclks_used(pll))
        used.emplace_back(int(t->get_port_type()), int(t->get_port_index()));
    // Six of the seven connected outputs come back, grouped by port kind in a fixed order: the
    // output clock comes first and the cascade output last, although the cascade output was
    // connected first. Indices 8 and 7 show that the search goes well beyond index 0 of a kind.
    EXPECT_EQ(used, (std::vector<std::pair<int, int>>{{4550, 8}, {4359, 7}, {14862, 0}, {4388, 1}, {14856, 1}, {14863, 0}}));
}

TEST(CpllGen6NetlistReadAssignments, TheReferenceClockDriverPrefersTheDedicatedInput)
{
    stage_bench bench;
    CDB_ATOM_NODE* pll = bench.add_pll("pll");
    // The same PLL is asked three times as it gains inputs: null with nothing connected, then the
    // core atom, then the input buffer. The core input stays connected throughout, so the last
    // answer shows the dedicated input winning over it.
    EXPECT_EQ(bench.pll->get_pll_refclk_driver(pll), nullptr);
    CDB_ATOM_NODE* core = bench.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "core");
    bench.netlist.connect(core, DB_OPORT_COMBOUT, 0, pll, DB_IPORT_CORE_REFCLK, 0);
    EXPECT_EQ(bench.pll->get_pll_refclk_driver(pll), core);
    CDB_ATOM_NODE* ibuf = bench.add_ibuf_driver(pll, DB_IPORT_REFCLK, 0, "ibuf");
    EXPECT_EQ(bench.pll->get_pll_refclk_driver(pll), ibuf);
    // Only index 0 of the dedicated inputs counts.
    stage_bench other;
    CDB_ATOM_NODE* pll2 = other.add_pll("pll");
    other.add_ibuf_driver(pll2, DB_IPORT_REFCLK, 1, "ibuf1");
    EXPECT_EQ(other.pll->get_pll_refclk_driver(pll2), nullptr);
}

// ---- Wire look-up tables ----

struct LUT_SCENE {
    CDB_ATOM_NODE* pll;
    CDB_ATOM_NODE* obuf0a;
    CDB_ATOM_NODE* obuf0b;
    CDB_ATOM_NODE* reg0;
    CDB_ATOM_NODE* obuf1;
};

// Output clock 0 drives two output buffers and a core register, output clock 1 one output buffer,
// output clock 2 another (left out when parameter 419 is 2).
// Instance names live for the process: each case names its PLL so that its LUT names are new.
LUT_SCENE l_lut_scene(stage_bench& b, int outclk_count, const std::string& pll_name)
{
    sim::netlist_builder& n = b.netlist;
    LUT_SCENE s{};
    s.pll = b.add_pll(pll_name);
    if (outclk_count >= 0) {
        EXPECT_TRUE(cga_current_interface()->set_int_data(s.pll, CGA_INT_IOPLL_OUTCLK_COUNT, outclk_count));
    }
    b.add_ibuf_driver(s.pll, DB_IPORT_REFCLK, 0, "ibuf");
    s.obuf0a = n.add_atom(CDB_ATOM_IO_OBUF_ENUM, "obuf0a");
    s.reg0 = n.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "reg0");
    s.obuf0b = n.add_atom(CDB_ATOM_IO_OBUF_ENUM, "obuf0b");
    s.obuf1 = n.add_atom(CDB_ATOM_IO_OBUF_ENUM, "obuf1");
    CDB_ATOM_NODE* obuf2 = n.add_atom(CDB_ATOM_IO_OBUF_ENUM, "obuf2");
    // The register is connected between the two buffers of output clock 0. Moving the first buffer
    // behind a table must not stop the walk over the sinks before it reaches the second, and the
    // register must not use up a number.
    n.connect(s.pll, DB_OPORT_IOPLL_OUTCLK, 0, s.obuf0a, DB_IPORT_OBUF_IN, 0);
    n.connect(s.pll, DB_OPORT_IOPLL_OUTCLK, 0, s.reg0, DB_IPORT_DATAA, 0);
    n.connect(s.pll, DB_OPORT_IOPLL_OUTCLK, 0, s.obuf0b, DB_IPORT_OBUF_IN, 0);
    n.connect(s.pll, DB_OPORT_IOPLL_OUTCLK, 1, s.obuf1, DB_IPORT_OBUF_IN, 0);
    n.connect(s.pll, DB_OPORT_IOPLL_OUTCLK, 2, obuf2, DB_IPORT_OBUF_IN, 0);
    return s;
}

// The atom driving the output buffer's data input.
CDB_ATOM_NODE* l_driver_of(const CDB_ATOM_NODE* obuf)
{
    // The terminal itself must exist, since it is used without a check; that holds for a buffer
    // whose input has been connected. A terminal that has no source gives null.
    const CDB_ATOM_OTERM* source = obuf->get_input_term_by_type(DB_IPORT_OBUF_IN, 0)->get_source(CDB_TRAVERSE_HIERARCHY);
    return source != nullptr ? source->get_atom() : nullptr;
}

TEST(CpllGen6WireLuts, ALutBetweenEachOutputClockAndEachOutputBufferItDrives)
{
    stage_bench bench(SETTINGS{{k_wireluts, "on"}});
    // A count of 2 covers output clocks 0 and 1. Clock 2 is connected as well, so its buffer shows
    // where the insertion stops.
    const LUT_SCENE s = l_lut_scene(bench, 2, "lut_pll_each");
    EXPECT_TRUE(bench.pll->netlist_read_assignments());

    const std::string base = s.pll->get_string_hpath();
    const struct {
        const CDB_ATOM_NODE* obuf;
        uint16_t outclk;
        // The numbers run on through the whole PLL and do not restart at each output clock: clock
        // 0 uses 0 and 1 for its two buffers, and clock 1 goes on with 2.
        const char* suffix;
    } rows[] = {{s.obuf0a, 0, "~lcell_0"}, {s.obuf0b, 0, "~lcell_1"}, {s.obuf1, 1, "~lcell_2"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.suffix);
        const CDB_ATOM_NODE* lut = l_driver_of(r.obuf);
        // The pointer is used in the lines that follow, so a missing driver has to end the test;
        // rows after the failing one are then not looked at.
        ASSERT_NE(lut, nullptr);
        EXPECT_EQ(lut->get_atom_type(), CDB_ATOM_LCELL_COMB_ENUM);
        EXPECT_EQ(lut->get_string_hpath(), base + r.suffix);
        EXPECT_EQ(lut->get_parent_netlist(), r.obuf->get_parent_netlist());
        // Each table takes its data A input straight from the PLL's output terminal. The two
        // tables of clock 0 are thus fed side by side and not one from the other.
        const CDB_ATOM_OTERM* in = lut->get_input_term_by_type(DB_IPORT_DATAA, 0)->get_source(CDB_TRAVERSE_HIERARCHY);
        EXPECT_EQ(in, s.pll->get_output_term_by_type(DB_OPORT_IOPLL_OUTCLK, r.outclk));
        const std::optional<AMM_LUTMASK_SETTING> mask = amm_get_lutmask(lut);
        ASSERT_TRUE(mask.has_value());
        EXPECT_EQ(mask->mask, CDB_LUTMASK::imask(6, 0));
        EXPECT_EQ(mask->inputs, 6u);
    }
    // The core register stays on the PLL; output clock 2 is beyond the parameter's count.
    EXPECT_EQ(s.reg0->get_input_term_by_type(DB_IPORT_DATAA, 0)->get_source(CDB_TRAVERSE_HIERARCHY),
              s.pll->get_output_term_by_type(DB_OPORT_IOPLL_OUTCLK, 0));
    EXPECT_EQ(l_driver_of(bench.netlist.atom("obuf2")), s.pll);
}

TEST(CpllGen6WireLuts, NoLutWithoutTheKeyOrWithoutCountedOutputs)
{
    const struct {
        const char* name;
        bool key;
        int count;   // -1: parameter unset
    } cases[] = {{"key off", false, 3}, {"count 0", true, 0}, {"count unset", true, -1}, {"count negative", true, -4}};
    // The first case has a count of 3, so with the key on its buffers would get tables: it is the
    // missing key that holds them back. All cases may use the same PLL name because none of them
    // creates a table and so no table name is taken twice.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> settings;
        if (c.key)
            settings.emplace_back(k_wireluts, "on");
        stage_bench bench(settings);
        const LUT_SCENE s = l_lut_scene(bench, c.count, "lut_pll_none");
        EXPECT_TRUE(bench.pll->netlist_read_assignments());
        EXPECT_EQ(l_driver_of(s.obuf0a), s.pll);
        EXPECT_EQ(l_driver_of(s.obuf1), s.pll);
    }
}

TEST(CpllGen6WireLuts, InsertedAlsoWhenAChecksFailsAndNumberedPerPll)
{
    stage_bench bench(SETTINGS{{k_wireluts, "on"}});
    const LUT_SCENE s = l_lut_scene(bench, 1, "lut_pll_failing");
    // A second PLL without outputs fails its check; a third gets its own numbering.
    bench.add_pll("pll_idle");
    // This PLL comes after the failing one in the netlist, so a table on its buffer shows that the
    // insertion went on past the failure. Its count of 9 covers output clocks 0 to 8, which
    // includes the connected clock 5, and its numbering starts at 0 again.
    CDB_ATOM_NODE* third = bench.add_pll("lut_pll_third");
    EXPECT_TRUE(cga_current_interface()->set_int_data(third, CGA_INT_IOPLL_OUTCLK_COUNT, 9));
    CDB_ATOM_NODE* obuf = bench.netlist.add_atom(CDB_ATOM_IO_OBUF_ENUM, "obuf_third");
    bench.netlist.connect(third, DB_OPORT_IOPLL_OUTCLK, 5, obuf, DB_IPORT_OBUF_IN, 0);
    EXPECT_FALSE(bench.pll->netlist_read_assignments());
    EXPECT_EQ(l_driver_of(s.obuf0a)->get_string_hpath(), s.pll->get_string_hpath() + "~lcell_0");
    EXPECT_EQ(l_driver_of(s.obuf0b)->get_string_hpath(), s.pll->get_string_hpath() + "~lcell_1");
    // The count is 1 for this PLL, so output clock 1 is outside it and its buffer stays on the
    // PLL.
    EXPECT_EQ(l_driver_of(s.obuf1), s.pll);
    EXPECT_EQ(l_driver_of(obuf)->get_string_hpath(), third->get_string_hpath() + "~lcell_0");
    EXPECT_EQ(sim::journal().message_ids(), std::vector<unsigned>{19252});
}

TEST(CpllGen6WireLuts, ASinkThatIsNoOutputBufferIsAnInternalError)
{
    stage_bench bench;
    CDB_ATOM_NODE* pll = bench.add_pll("pll");
    CDB_ATOM_NODE* reg = bench.add_core_sink(pll, DB_OPORT_IOPLL_OUTCLK, 0, "reg");
    // The method is called directly because the stage leaves sinks that are not output buffers
    // alone, as the core register in the first test of this group shows, and so would not reach
    // this check.
    expect_internal_error(
        [&] {
            bench.pll->insert_iopll_outclk_wirelut(0, pll->get_output_term_by_type(DB_OPORT_IOPLL_OUTCLK, 0),
                                                   reg->get_input_term_by_type(DB_IPORT_DATAA, 0));
        },
        "dest_node->is_io_obuf()", "CPLL", "periph/cpll/cpll_gen6");
}

} // namespace
