// CPLL_COMMON_GEN9 before and after placement: the netlist checks of every PLL to its first
// failure, the four promotion rules, the requirements and links of PLL cells, the dedicated-pin
// requirement of I/O clusters, the 23527 explanation of failed links and the fabric-cascade check.
#include "gen9_test_support.h"

#include "cio/cio_gen9.h"
#include "sim/journal.h"
#include "sim/placement_run.h"
#include "sim/promotion_rules.h"
#include "sim/settings.h"
#include "test_support.h"

#include <fpp/fpp.h>
#include <pcc/pcc_env.h>
#include <pcc/pcc_translator.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using STRINGS = std::vector<std::string>;

// The journal, the settings and the promotion rules are reached through free functions and not
// through the bench, so they would carry over from one test to the next. SetUp empties all three,
// which lets a test compare the complete list of messages, bins or rules. TearDown clears the
// settings and the rules again but leaves the journal, which the next SetUp resets.
class CommonGen9 : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::journal().reset();
        sim::settings_clear();
        sim::promotion_rules_clear();
    }
    void TearDown() override
    {
        sim::settings_clear();
        sim::promotion_rules_clear();
    }
};

// ---- Netlist checks ----

TEST_F(CommonGen9, TwoPllsFailingDifferentChecksBothReportAndTheStageFails)
{
    gen9_bench bench;
    bench.add_pll("pll_unused", {}, true);                      // no output in use: 19252
    CDB_ATOM_NODE* looped = bench.add_pll("pll_looped");        // drives its own reference clock: 19258
    // Output clock 1 of the PLL goes back into its own REF_CLK0, the shortest possible loop.
    bench.netlist.connect(looped, DB_OPORT_OUT_CLK, 1, looped, DB_IPORT_REF_CLK0, 0);
    EXPECT_FALSE(bench.common->netlist_read_assignments());
    // The ids come in the order in which the PLLs were added, one per PLL. The first failure does
    // not end the walk: pll_looped is still checked after pll_unused, and the stage answers false
    // once for both.
    EXPECT_EQ(sim::journal().message_ids(), (std::vector<unsigned>{19252, 19258}));
}

TEST_F(CommonGen9, APllFailingTheFirstCheckGetsNoLaterOneTheNextPllGetsThemAll)
{
    gen9_bench bench;
    // p1 -> p2 -> p3: p3 ends a chain of three (19063) and has no output in use either.
    CDB_ATOM_NODE* p1 = bench.add_pll("p1");
    CDB_ATOM_NODE* p2 = bench.add_pll("p2");
    CDB_ATOM_NODE* p3 = bench.add_pll("p3", {}, true);
    // The two connections make p1 drive p2 and p2 drive p3, so p3 is the third PLL in a row while
    // p2 is just the second.
    bench.netlist.connect(p1, DB_OPORT_OUT_CLK, 1, p2, DB_IPORT_REF_CLK0, 0);
    bench.netlist.connect(p2, DB_OPORT_OUT_CLK, 1, p3, DB_IPORT_REF_CLK0, 0);
    bench.add_pll("p4", {}, true);   // only the unused outputs: 19252
    EXPECT_FALSE(bench.common->netlist_read_assignments());
    // p3 would also deserve 19252, but its checks end at the chain failure, so that id appears
    // once, for p4. p1 and p2 report nothing. A 19252 between the two ids would mean that p3's
    // checks went on after the first failure.
    EXPECT_EQ(sim::journal().message_ids(), (std::vector<unsigned>{19063, 19252}));
}

TEST_F(CommonGen9, LegalPllsPassAndTheStageRunsInItsBin)
{
    gen9_bench bench;
    CDB_ATOM_NODE* pll = bench.add_pll("pll");
    bench.add_clock_pin("clk", pll, DB_IPORT_REF_CLK0);
    EXPECT_TRUE(bench.common->netlist_read_assignments());
    EXPECT_TRUE(sim::journal().messages.empty());
    // This has to be an ASSERT: front() on an empty list of bins is undefined behaviour, so the
    // test must stop here when no bin was recorded.
    ASSERT_FALSE(sim::journal().bins.empty());
    EXPECT_EQ(sim::journal().bins.front().name, "CPLL_COMMON_GEN9::netlist_read_assignments");
}

// ---- Promotion rules ----

TEST_F(CommonGen9, FourPromotionRulesAndNoBin)
{
    gen9_bench bench;
    EXPECT_TRUE(bench.common->netlist_legalize_without_design());
    // The port numbers are taken from the enumerators, so the expected texts below follow the port
    // definitions and hold no copied numbers.
    const std::string ref0 = std::to_string(DB_IPORT_REF_CLK0), ref1 = std::to_string(DB_IPORT_REF_CLK1);
    const std::string out = std::to_string(DB_OPORT_OUT_CLK), fb_out = std::to_string(DB_OPORT_FB_CLK_OUT_PH2);
    const std::string fb_in = std::to_string(DB_IPORT_FB_CLK_IN);
    STRINGS rules;
    for (const CCLK_PROMOTION_RULE* r : sim::promotion_rules())
        rules.push_back(sim::describe_promotion_rule(*r));
    // The comparison covers the order as well as the text. The two reference clock inputs get a
    // rule each, with flag=true and clock_types=-1. The output clock has a rule without inputs,
    // and the feedback pair shares a single rule that names both its output and its input. These
    // last two have flag=false and an empty clock type list.
    EXPECT_EQ(rules, (STRINGS{
        "owner=CPLL oports=- oport_elements=- iports=" + ref0 + " iport_elements=1381 iterms=0 flag=true clock_types=-1",
        "owner=CPLL oports=- oport_elements=- iports=" + ref1 + " iport_elements=1381 iterms=0 flag=true clock_types=-1",
        "owner=CPLL oports=" + out + " oport_elements=1381 iports=- iport_elements=- iterms=0 flag=false clock_types=-",
        "owner=CPLL oports=" + fb_out + " oport_elements=1381 iports=" + fb_in +
            " iport_elements=1381 iterms=0 flag=false clock_types=-"}));
    // Unlike netlist_read_assignments, this stage leaves no bin in the journal.
    EXPECT_TRUE(sim::journal().bins.empty());
}

// ---- Requirements, links and cluster requirements ----

struct PLL_CASE {
    const char* what;
    // Handed to add_pll before any cell exists. An empty map is the plain PLL that the other rows
    // vary.
    std::map<std::string, std::string> parameters;
    // Makes the PLL's surroundings (clock pins, qualifications come later).
    std::function<void(gen9_bench&, CDB_ATOM_NODE*)> wire;
    // Runs after the base model's cells exist, before the design stages.
    std::function<void(gen9_bench&, CDB_ATOM_NODE*)> after_cells;
    // Compared in order. A PLL that is both cascading and in external feedback lists
    // USEABLE_IOPLL, then ZDB_EXT_FEEDBACK, then CAN_CASCADE.
    STRINGS pll_requirements;
    STRINGS links;               // "<source cell>.<port> -> <destination cell>.<port>"
    STRINGS cluster_requirements;
    STRINGS restrictions;        // "<port> <attribute> <mode>"
    // Sets cpll_allow_illegal_cascade_configuration for the case. It takes away the port
    // restrictions but not the CAN_CASCADE requirement. As the last member with a default value,
    // it can be left out of the other rows.
    bool allow_illegal_cascade = false;
};

// The usual wiring of the table: one clock pin on REF_CLK0. The pin's buffer atom is then found
// under the name "clk_ibuf", which the expected links use.
void l_pin0(gen9_bench& b, CDB_ATOM_NODE* pll) { b.add_clock_pin("clk", pll, DB_IPORT_REF_CLK0); }

void l_qualify(gen9_bench& b, CDB_ATOM_NODE* pll, DB_INPUT_PORT_TYPE port)
{
    // The qualification is put on the PLL's cell and not on its atom, so this helper can run from
    // after_cells but not from wire, where no cell exists yet.
    b.cell(pll)->add_port_qualification(PCC_TRANSLATOR::get().port_symbol(port, 0),
                                        FPP_SYMBOL::use("CAN_USE_GLOBAL_NETWORK"));
}

TEST_F(CommonGen9, RequirementsLinksRestrictionsAndClusterRequirementsPerPll)
{
    const STRINGS usable = {"USEABLE_IOPLL x1"};
    const STRINGS link0 = {"clk_ibuf.OPORT_BUFFEROUT -> pll.IPORT_REF_CLK0"};
    const STRINGS pin = {"IOPLL_REFCLK_PIN x1"};
    const STRINGS none;
    // The restriction is expected on both reference clock ports of a cascading PLL, although the
    // cascading rows wire REF_CLK0 alone.
    const STRINGS fbrpll = {"IPORT_REF_CLK0 FBRPLL 1", "IPORT_REF_CLK1 FBRPLL 1"};
    // A link and a pin requirement are separate results. A UIB PLL gets neither. In UIB-fabric
    // mode, with a qualified REF_CLK0, or with a buffer outside any cluster, the link is made but
    // no cluster needs a pin. Qualifying REF_CLK1 while the clock arrives on REF_CLK0 changes
    // nothing, because the qualification counts for its own port.
    const PLL_CASE cases[] = {
        {"normal", {}, l_pin0, nullptr, usable, link0, pin, none},
        {"external clock 1 in use", {{"OUT_CLK_EXTERNAL_1_SOURCE", "OUT_CLK_EXTERNAL_1_SOURCE_OUTCLK2"}}, l_pin0,
         nullptr, {"USEABLE_IOPLL x1", "USEABLE_EXTCLKS x1"}, link0, pin, none},
        {"external clock 0 as feedback only", {{"OUT_CLK_EXTERNAL_0_SOURCE", "OUT_CLK_EXTERNAL_0_SOURCE_FBCLK"}},
         l_pin0, nullptr, usable, link0, pin, none},
        {"UIB PLL", {{"PROTOCOL_MODE", "PROTOCOL_MODE_UIB"}}, l_pin0, nullptr, usable, none, none, none},
        {"UIB-fabric mode", {{"PROTOCOL_MODE", "PROTOCOL_MODE_UIB_FABRIC"}}, l_pin0, nullptr, usable, link0, none,
         none},
        {"REF_CLK0 may use the global network", {}, l_pin0,
         [](gen9_bench& b, CDB_ATOM_NODE* p) { l_qualify(b, p, DB_IPORT_REF_CLK0); }, usable, link0, none, none},
        {"only REF_CLK1 may use the global network", {}, l_pin0,
         [](gen9_bench& b, CDB_ATOM_NODE* p) { l_qualify(b, p, DB_IPORT_REF_CLK1); }, usable, link0, pin, none},
        {"clock from a non-buffer",
         {},
         [](gen9_bench& b, CDB_ATOM_NODE* p) {
             // The clock comes from logic and not from an I/O buffer, so there is neither a link
             // to make nor an I/O cluster that could need a dedicated pin. The PLL keeps its own
             // requirement.
             CDB_ATOM_NODE* lut = b.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "lut");
             b.netlist.connect(lut, DB_OPORT_COMBOUT, 0, p, DB_IPORT_REF_CLK0, 0);
         },
         nullptr, usable, none, none, none},
        {"buffer whose cell is in no cluster", {}, l_pin0,
         [](gen9_bench& b, CDB_ATOM_NODE*) { b.cell(b.netlist.atom("clk_ibuf"))->set_parent(nullptr); }, usable, link0,
         none, none},
        {"both ports on one buffer",
         {},
         [](gen9_bench& b, CDB_ATOM_NODE* p) {
             // One buffer feeds both ports. This gives two links with the same source, and the
             // buffer's cluster gets the pin requirement twice, as two entries of x1 and not as
             // one of x2.
             CDB_ATOM_NODE* ibuf = b.add_clock_pin("clk", p, DB_IPORT_REF_CLK0);
             b.netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, p, DB_IPORT_REF_CLK1, 0);
         },
         nullptr, usable, {"clk_ibuf.OPORT_BUFFEROUT -> pll.IPORT_REF_CLK0", "clk_ibuf.OPORT_BUFFEROUT -> pll.IPORT_REF_CLK1"},
         {"IOPLL_REFCLK_PIN x1", "IOPLL_REFCLK_PIN x1"}, none},
        {"REF_CLK1 only", {}, [](gen9_bench& b, CDB_ATOM_NODE* p) { b.add_clock_pin("clk", p, DB_IPORT_REF_CLK1); },
         nullptr, usable, {"clk_ibuf.OPORT_BUFFEROUT -> pll.IPORT_REF_CLK1"}, pin, none},
        {"zero-delay buffer", {{"COMPENSATION_MODE", "COMPENSATION_MODE_ZDB"}}, l_pin0, nullptr,
         {"USEABLE_IOPLL x1", "ZDB_EXT_FEEDBACK x1"}, link0, pin, none},
        {"external feedback", {{"COMPENSATION_MODE", "COMPENSATION_MODE_EXT_FB"}}, l_pin0, nullptr,
         {"USEABLE_IOPLL x1", "ZDB_EXT_FEEDBACK x1"}, link0, pin, none},
        {"source-synchronous feedback", {{"COMPENSATION_MODE", "COMPENSATION_MODE_SOURCE_SYNC"}}, l_pin0, nullptr,
         usable, link0, pin, none},
        {"cascading", {{"CASCADE_MODE", "CASCADE_MODE_UPSTREAM"}}, l_pin0, nullptr,
         {"USEABLE_IOPLL x1", "CAN_CASCADE x1"}, link0, pin, fbrpll},
        {"cascading with the allow key", {{"CASCADE_MODE", "CASCADE_MODE_DOWNSTREAM"}}, l_pin0, nullptr,
         {"USEABLE_IOPLL x1", "CAN_CASCADE x1"}, link0, pin, none, true},
        {"cascading in external feedback",
         {{"CASCADE_MODE", "CASCADE_MODE_DOWNSTREAM"}, {"COMPENSATION_MODE", "COMPENSATION_MODE_EXT_FB"}}, l_pin0,
         nullptr, {"USEABLE_IOPLL x1", "ZDB_EXT_FEEDBACK x1", "CAN_CASCADE x1"}, link0, pin, fbrpll},
    };
    for (const PLL_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole table, so the settings must be cleared here for each row.
        // Otherwise the allow key of "cascading with the allow key" would still be on for the row
        // after it, which expects the FBRPLL restrictions.
        sim::settings_clear();
        if (c.allow_illegal_cascade)
            sim::settings_set("cpll_allow_illegal_cascade_configuration", "on");
        gen9_bench bench;
        CDB_ATOM_NODE* pll = bench.add_pll("pll", c.parameters);
        // The netlist has to be complete before base_design makes the cells from it. After_cells
        // can run no earlier than that, since it changes cells. An empty std::function tests
        // false, so rows with nullptr skip that step.
        c.wire(bench, pll);
        bench.create_device();
        bench.base_design();
        if (c.after_cells)
            c.after_cells(bench, pll);
        // Both modules finish create_design before either one starts alter_design. The
        // expectations below are the joint result of these four calls, and an ASSERT ends the test
        // at the first stage that fails.
        ASSERT_TRUE(bench.common->create_design());
        ASSERT_TRUE(bench.io96->create_design());
        ASSERT_TRUE(bench.common->alter_design());
        ASSERT_TRUE(bench.io96->alter_design());

        const FPP_CELL* cell = bench.cell(pll);
        EXPECT_EQ(gen9_requirement_texts(cell), c.pll_requirements);
        STRINGS links;
        // Links are turned into text so that a mismatch prints readable names. The order of the
        // design's links is part of the comparison.
        for (const FPP_LINK* l : bench.fpp_design.links())
            links.push_back(l->source_cell()->name() + "." + l->source_port().text() + " -> " +
                            l->destination_cell()->name() + "." + l->destination_port().text());
        EXPECT_EQ(links, c.links);
        // The requirements of all I/O clusters are put into one list. The list does not tell which
        // cluster an entry belongs to, which is enough here because a row has at most one clock
        // pin.
        STRINGS cluster;
        for (const FPP_CELL* other : bench.fpp_design.cells())
            if (other->type() == FPP_SYMBOL::use("IO_CLUSTER"))
                for (const std::string& r : gen9_requirement_texts(other))
                    cluster.push_back(r);
        EXPECT_EQ(cluster, c.cluster_requirements);
        STRINGS restrictions;
        for (const FPP_PORT_RESTRICTION& r : cell->port_restrictions())
            restrictions.push_back(r.port.text() + " " + r.attribute.text() + " " + std::to_string(r.mode));
        EXPECT_EQ(restrictions, c.restrictions);
    }
}

TEST_F(CommonGen9, APllInsideABlackBoxIsWalkedTo)
{
    gen9_bench bench;
    CDB_ATOM_BLACKBOX* wrap = bench.netlist.add_blackbox("wrap");
    // The atom is added directly, with the black box as its parent, so the default PLL parameters
    // must be set by hand in the loop below.
    CDB_ATOM_NODE* pll = bench.netlist.add_atom(CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "pll", wrap);
    for (const auto& [key, value] : gen9_default_pll_parameters())
        ASSERT_TRUE(bench.netlist.set_parameter(pll, key, value));
    bench.create_device();
    bench.base_design();
    ASSERT_TRUE(bench.common->create_design());
    // The PLL has no clock pin, so USEABLE_IOPLL is the one requirement to expect. Its presence
    // proves that create_design reached a PLL below the top level.
    EXPECT_EQ(gen9_requirement_texts(bench.cell(pll)), STRINGS{"USEABLE_IOPLL x1"});
}

TEST_F(CommonGen9, MissingCellsAreInternalErrors)
{
    {
        gen9_bench bench;
        bench.add_pll("pll");
        // No device and no base design were made, so the atom exists without a cell. The check of
        // open bins after it makes sure that the stage closes its bin even when an internal error
        // ends it early.
        EXPECT_EQ(internal_error_of([&] { bench.common->create_design(); }), "pll_cell");
        EXPECT_TRUE(sim::open_bins().empty());
    }
    {
        // The PLL has its cell, the buffer feeding it none.
        gen9_bench bench;
        CDB_ATOM_NODE* pll = bench.add_pll("pll");
        CDB_ATOM_NODE* ibuf = bench.add_clock_pin("clk", pll, DB_IPORT_REF_CLK0);
        // The cell is made by hand under the PLL atom's id, so the lookup of the PLL succeeds and
        // the error has to come from the next lookup, that of the buffer.
        bench.fpp_design.create_cell(FPP_SYMBOL::use("IOPLL"), "pll", pll->get_id());
        EXPECT_EQ(internal_error_of([&] { bench.common->create_design(); }),
                  "FPP could not find IBUF cell with ID " + std::to_string(ibuf->get_id()));
    }
    {
        gen9_bench bench;
        // The method has two preconditions, each with its own error text: the atom must not be
        // null, and it must be a PLL. The LUT below passes the first and fails the second.
        EXPECT_EQ(internal_error_of([&] { bench.common->add_refclk_to_pll_routing_links(nullptr); }), "pll_atom");
        CDB_ATOM_NODE* lut = bench.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "lut");
        EXPECT_EQ(internal_error_of([&] { bench.common->add_refclk_to_pll_routing_links(lut); }), "pll_atom->is_iopll()");
    }
}

TEST_F(CommonGen9, ADesignWithoutPllsMakesNothingButTheRules)
{
    gen9_bench bench;
    bench.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "lut");
    EXPECT_TRUE(bench.common->netlist_read_assignments());
    EXPECT_TRUE(bench.common->netlist_legalize_without_design());
    bench.create_device();
    bench.base_design();
    EXPECT_TRUE(bench.common->create_design());
    EXPECT_TRUE(bench.common->alter_design());
    EXPECT_TRUE(bench.fpp_design.links().empty());
    // The rules are made per device family and not per PLL: the four of them are there even though
    // the netlist holds just a LUT.
    EXPECT_EQ(sim::promotion_rules().size(), 4u);
}

// ---- Failed placements ----

TEST_F(CommonGen9, AFailedReferenceClockLinkBecomes23527WithBothCellNames)
{
    gen9_bench bench;
    CDB_ATOM_NODE* pll = bench.add_pll("pll");
    CDB_ATOM_NODE* ibuf = bench.add_clock_pin("clk", pll, DB_IPORT_REF_CLK0);
    bench.create_device();
    bench.base_design();
    FPP_CELL* ibuf_cell = bench.cell(ibuf);
    FPP_CELL* pll_cell = bench.cell(pll);
    const PCC_TRANSLATOR& t = PCC_TRANSLATOR::get();
    const FPP_SYMBOL buffer_out = t.port_symbol(DB_OPORT_BUF_OUT, 0);
    struct CASE {
        const char* what;
        int kind;
        FPP_CELL* source;
        FPP_SYMBOL source_port;
        FPP_CELL* destination;
        FPP_SYMBOL destination_port;
        // Whether user_error is expected to supply its own message for the constraint.
        bool rewritten;
    };
    // A rewrite needs a failed LINK from a buffer output to one of the two reference clock ports,
    // with both cells known, since the message names both. The rows that expect no rewrite each
    // miss at least one of these conditions.
    const CASE cases[] = {
        {"REF_CLK0", FPP_FAILED_CONSTRAINT::LINK, ibuf_cell, buffer_out, pll_cell, t.port_symbol(DB_IPORT_REF_CLK0, 0), true},
        {"REF_CLK1", FPP_FAILED_CONSTRAINT::LINK, ibuf_cell, buffer_out, pll_cell, t.port_symbol(DB_IPORT_REF_CLK1, 0), true},
        {"a feedback port", FPP_FAILED_CONSTRAINT::LINK, ibuf_cell, buffer_out, pll_cell,
         t.port_symbol(DB_IPORT_FB_CLK_IN, 0), false},
        {"another source port", FPP_FAILED_CONSTRAINT::LINK, pll_cell, t.port_symbol(DB_OPORT_OUT_CLK, 0), pll_cell,
         t.port_symbol(DB_IPORT_REF_CLK0, 0), false},
        {"a requirement", FPP_FAILED_CONSTRAINT::REQUIREMENT, ibuf_cell, buffer_out, pll_cell,
         t.port_symbol(DB_IPORT_REF_CLK0, 0), false},
        {"no destination cell", FPP_FAILED_CONSTRAINT::LINK, ibuf_cell, buffer_out, nullptr,
         t.port_symbol(DB_IPORT_REF_CLK0, 0), false},
        {"no source cell", FPP_FAILED_CONSTRAINT::LINK, nullptr, buffer_out, pll_cell,
         t.port_symbol(DB_IPORT_REF_CLK0, 0), false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        FPP_FAILED_CONSTRAINT constraint;
        constraint.kind = c.kind;
        constraint.source_cell = c.source;
        constraint.source_port = c.source_port;
        constraint.destination_cell = c.destination;
        constraint.destination_port = c.destination_port;
        FPP_MSG_OVERRIDE override_message;
        bench.common->user_error(constraint, override_message);
        // The ASSERT guards the reads below: a case without a message has none to ask for its id
        // or text.
        ASSERT_EQ(override_message.has_message(), c.rewritten);
        if (!c.rewritten)
            continue;
        EXPECT_EQ(override_message.message()->id(), 23527u);
        EXPECT_EQ(override_message.message()->text(),
                  "No route for refclk connection from \"clk_ibuf\" to \"pll\". Promote refclk to a global clock or "
                  "use a dedicated IOPLL refclk pin.");
    }
}

// ---- The whole run ----

class CommonGen9Run : public CommonGen9 {
protected:
    // Registers the three modules, then takes the whole netlist from its top block through the
    // run. A failing stage is reported in the result and does not end the test, so the callers can
    // check which stage and which module failed.
    sim::placement_result run(gen9_bench& bench, const sim::placement_options& options)
    {
        // The bench's own modules stay out of the run: the run gets modules of its own.
        PCC_ENV::get()->register_module(CIO::create_gen9_module());
        PCC_ENV::get()->register_module(CPLL::create_common_gen9_module());
        PCC_ENV::get()->register_module(CPLL::create_io96_gen9_module());
        return sim::placement_run(*bench.netlist.top(), options);
    }
};

TEST_F(CommonGen9Run, TwoCascadedFabricPllsGive22863OnceAfterAScriptedPlacement)
{
    gen9_bench bench;
    // Two cascades, each of two PLLs, all four on sites that are no I/O-bank PLL sites.
    const auto cascade = [&](const std::string& up, const std::string& down) {
        CDB_ATOM_NODE* a = bench.add_pll(up, {{"CASCADE_MODE", "CASCADE_MODE_UPSTREAM"}});
        CDB_ATOM_NODE* b = bench.add_pll(down, {{"CASCADE_MODE", "CASCADE_MODE_DOWNSTREAM"}});
        bench.netlist.connect(a, DB_OPORT_OUT_CLK, 1, b, DB_IPORT_REF_CLK0, 0);
    };
    cascade("up0", "down0");
    cascade("up1", "down1");
    sim::placement_options options;
    // Pairs of cell name and site name. The first cascade sits on two FBRPLL sites and the second
    // on two UIBFBRPLL sites, so either pair would be illegal by itself.
    options.scripted_placement = std::vector<std::pair<std::string, std::string>>{
        {"up0", "FBRPLL_X10_Y10"}, {"down0", "FBRPLL_X30_Y10"}, {"up1", "UIBFBRPLL0_X10_Y50"},
        {"down1", "UIBFBRPLL1_X10_Y50"}};
    const sim::placement_result result = run(bench, options);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failed_stage, "post_process_legal_placement");
    EXPECT_EQ(result.failed_module, "CPLL_COMMON_GEN9");
    // The walk stops at the first failing PLL: the second cascade reports nothing.
    EXPECT_EQ(sim::journal().message_ids(), std::vector<unsigned>{22863});
}

TEST_F(CommonGen9Run, ACascadeThroughAnIoBankSiteIsLegal)
{
    gen9_bench bench;
    CDB_ATOM_NODE* a = bench.add_pll("up", {{"CASCADE_MODE", "CASCADE_MODE_UPSTREAM"}});
    CDB_ATOM_NODE* b = bench.add_pll("down", {{"CASCADE_MODE", "CASCADE_MODE_DOWNSTREAM"}});
    bench.netlist.connect(a, DB_OPORT_OUT_CLK, 1, b, DB_IPORT_REF_CLK0, 0);
    sim::placement_options options;
    // The upstream PLL takes an I/O-bank site while the downstream one stays on a fabric site. One
    // I/O-bank site in the pair is enough to make the cascade legal.
    options.scripted_placement =
        std::vector<std::pair<std::string, std::string>>{{"up", "IOPLL_X10_Y10_T0"}, {"down", "FBRPLL_X30_Y10"}};
    const sim::placement_result result = run(bench, options);
    EXPECT_TRUE(result.ok) << result.failed_stage;
    EXPECT_TRUE(sim::journal().messages.empty());
}

TEST_F(CommonGen9Run, AnUnroutableReferenceClockIsReportedAs23527)
{
    gen9_bench bench;
    CDB_ATOM_NODE* pll = bench.add_pll("pll");
    bench.add_clock_pin("clk", pll, DB_IPORT_REF_CLK0);
    sim::placement_options options;
    // The pad reaches no PLL; the port may use the global network, so its cluster needs no pin
    // site, and the link alone cannot be routed.
    options.location_constraints = {{"clk_pad", "P2X10Y10"}, {"pll", "IOPLL_X10_Y10_T0"}};
    // The qualified port is the one the clock pin drives. As in the table of requirements above,
    // this leaves the link in place and drops the pin requirement of the cluster.
    options.port_qualifications = {{"pll", "DB_IPORT_REF_CLK0", 0, "CAN_USE_GLOBAL_NETWORK"}};
    const sim::placement_result result = run(bench, options);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failed_stage, "placement");
    // Exactly one message may be there: the explanation takes the place of a general placement
    // message and does not come on top of it.
    ASSERT_EQ(sim::journal().messages.size(), 1u);
    EXPECT_EQ(sim::journal().messages[0].id, 23527u);
    EXPECT_EQ(sim::journal().messages[0].text,
              "No route for refclk connection from \"clk_ibuf\" to \"pll\". Promote refclk to a global clock or use a "
              "dedicated IOPLL refclk pin.");
}

TEST_F(CommonGen9Run, APortQualificationNamingNoCellIsLeftOut)
{
    gen9_bench bench;
    bench.add_pll("pll");
    bench.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "lut");
    sim::placement_options options;
    // Three entries that fail at different points: an atom without a cell, a path that names no
    // atom, and a port name that does not exist on a PLL that does. The run reports them in the
    // order given and does not stop at the first.
    options.port_qualifications = {{"lut", "DB_IPORT_DATAA", 0, "CAN_USE_GLOBAL_NETWORK"},
                                   {"ghost", "DB_IPORT_REF_CLK0", 0, "CAN_USE_GLOBAL_NETWORK"},
                                   {"pll", "NO_SUCH_PORT", 0, "CAN_USE_GLOBAL_NETWORK"}};
    const sim::placement_result result = run(bench, options);
    EXPECT_EQ(result.ignored_port_qualifications,
              (STRINGS{"lut.DB_IPORT_DATAA[0] CAN_USE_GLOBAL_NETWORK: the atom has no cell",
                       "ghost.DB_IPORT_REF_CLK0[0] CAN_USE_GLOBAL_NETWORK: no atom of that path",
                       "pll.NO_SUCH_PORT[0] CAN_USE_GLOBAL_NETWORK: no port kind of that name"}));
}

} // namespace
