// The generation-8 netlist and design stages: requirements by location kind, the count check of
// alter_design, the explanations of failed placements, the cut of reference-clock inputs and the
// promotion rules.
//
// Field values: I/O PLL type 0 top of a tile, 2 fabric-feeding, 3 I/O bank; external-clock counter
// source 12 is "not in use".
#include "gen8_test_support.h"

#include "cpll_msgs.h"
#include "sim/promotion_rules.h"

#include <cdb/cdb_atom_term.h>
#include <cga/cga_interface.h>
#include <fpp/fpp_failure.h>

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace {

using TEXTS = std::vector<std::string>;
// Differs from every type, mode and counter source used in the cases, 0 included, so a missing
// parameter can be told from a parameter that is 0.
constexpr int k_unset = -2;   // gen8_bench::add_pll: no value

// The requirements of a cell, "<symbol>" or "<symbol>=<value>", in the order added.
TEXTS l_requirements(const FPP_CELL* cell)
{
    TEXTS texts;
    // A null value gives the bare symbol, such as "FBRPLL_LOCATION"; otherwise the value follows,
    // as in "ZDB_EXT_FEEDBACK=ZDB_EXT_FBR". Nothing is sorted, so comparing with an expected list
    // also checks the order in which requirements were added.
    for (const FPP_REQUIREMENT& r : cell->requirements())
        texts.push_back(r.symbol().text() + (r.value().is_null() ? std::string() : "=" + r.value().text()));
    return texts;
}

using SETTINGS = std::vector<std::pair<std::string, std::string>>;

// One setting in the form settings_scope takes. "off" is written out rather than left out, so a
// case does not depend on the default of the setting.
SETTINGS l_setting(const std::string& key, bool on) { return {{key, on ? "on" : "off"}}; }

// One IO96 block: a bottom and a top I/O-bank PLL and a fabric-feeding PLL.
sim::gen8_params l_one_block(int pll_resource_count = -1)
{
    sim::gen8_params p;
    // A row size counts I/O-bank sites, two to a block, so 2 gives one block and three PLL
    // locations with the fabric-feeding one. The rule that a row has 4, 6, 8 or 12 sites is
    // checked on design-file descriptions; parameters built in code may break it.
    p.rows = {2};
    // Lets a case make the part claim fewer or more I/O PLLs than the three locations made, for
    // example 2 or 10.
    p.pll_resource_count = pll_resource_count;
    return p;
}

// One PLL and the requirements its cell must get. The four integers go to add_pll in this order,
// and k_unset in one of them leaves that parameter without a value.
struct REQUIREMENT_CASE {
    const char* what;
    int type, feedback, extclk0, extclk1;
    bool allow_mpfe_adjacent_core_feedback;
    TEXTS requirements;   // before "USEABLE_IOPLL", which every I/O PLL cell gets last
};

TEST(Gen8Design, RequirementsByTypeFeedbackAndExternalClocks)
{
    // Together the rows fix the rule. The location kind comes first. Modes 0, 1 and 7, and mode 8
    // unless the setting allows it, add NORMAL_SS_FEEDBACK. Modes 2 and 3, or an external-clock
    // counter source other than 12, add ZDB_EXT_FEEDBACK, with the value ZDB_EXT_FBR for type 2
    // and ZDB_EXT_IO for types 0 and 3. Mode 7 with counter source 0 meets both conditions and
    // gets both, normal feedback first.
    const REQUIREMENT_CASE cases[] = {
        {"fabric, normal", 2, 0, 12, 12, false, {"FBRPLL_LOCATION", "NORMAL_SS_FEEDBACK"}},
        {"fabric, zero delay", 2, 2, 12, 12, false, {"FBRPLL_LOCATION", "ZDB_EXT_FEEDBACK=ZDB_EXT_FBR"}},
        {"fabric, external feedback", 2, 3, 12, 12, false, {"FBRPLL_LOCATION", "ZDB_EXT_FEEDBACK=ZDB_EXT_FBR"}},
        {"bank, counter 1 in use", 3, 5, 12, 3, false, {"IO48_IOPLL_LOCATION", "ZDB_EXT_FEEDBACK=ZDB_EXT_IO"}},
        {"bank, counter 0 in use", 3, 7, 0, 12, false,
         {"IO48_IOPLL_LOCATION", "NORMAL_SS_FEEDBACK", "ZDB_EXT_FEEDBACK=ZDB_EXT_IO"}},
        {"top, source synchronous", 0, 1, 12, 12, false, {"IO96_TOP_IOPLL_LOCATION", "NORMAL_SS_FEEDBACK"}},
        {"top, zero delay", 0, 2, 12, 12, false, {"IO96_TOP_IOPLL_LOCATION", "ZDB_EXT_FEEDBACK=ZDB_EXT_IO"}},
        {"bank, mode 8", 3, 8, 12, 12, false, {"IO48_IOPLL_LOCATION", "NORMAL_SS_FEEDBACK"}},
        {"bank, mode 8, MPFE-adjacent core feedback allowed", 3, 8, 12, 12, true, {"IO48_IOPLL_LOCATION"}},
        {"bank, mode 4", 3, 4, 12, 12, false, {"IO48_IOPLL_LOCATION"}},
        {"bank, mode 6", 3, 6, 12, 12, false, {"IO48_IOPLL_LOCATION"}},
        // An unreadable feedback mode is mode 0.
        {"bank, no feedback mode", 3, k_unset, 12, 12, false, {"IO48_IOPLL_LOCATION", "NORMAL_SS_FEEDBACK"}},
        // An unreadable counter source leaves its holder at 0, which is not 12: a counter in use.
        {"bank, no counter sources", 3, 4, k_unset, k_unset, false, {"IO48_IOPLL_LOCATION", "ZDB_EXT_FEEDBACK=ZDB_EXT_IO"}},
        {"fabric, counter 0 source unreadable, counter 1 unused", 2, 4, k_unset, 12, false,
         {"FBRPLL_LOCATION", "ZDB_EXT_FEEDBACK=ZDB_EXT_FBR"}},
        {"top, counter 0 unused, counter 1 source unreadable", 0, 5, 12, k_unset, false,
         {"IO96_TOP_IOPLL_LOCATION", "ZDB_EXT_FEEDBACK=ZDB_EXT_IO"}},
    };
    for (const REQUIREMENT_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the bench, so the setting is in force for the bench's whole life and is
        // dropped after it. A new bench per case also keeps requirements from piling up on one
        // cell.
        settings_scope settings(l_setting("cpll_allow_mpfe_adjacent_core_feedback", c.allow_mpfe_adjacent_core_feedback));
        gen8_bench bench(l_one_block());
        CDB_ATOM_NODE* pll = bench.add_pll("pll", c.type, c.feedback, c.extclk0, c.extclk1);
        bench.create_device();
        // The cell must exist before its requirements are added; without one the next call is an
        // internal error. Calling the two steps directly instead of create_design leaves out the
        // closing "USEABLE_IOPLL", so the table need not repeat it.
        FPP_CELL* cell = bench.pll->create_cell(pll);
        bench.pll->add_location_type_requirements(pll);
        EXPECT_EQ(l_requirements(cell), c.requirements);
    }
}

TEST(Gen8Design, CreateDesignGivesTheLocationKindsAndThenTheUsableRequirement)
{
    gen8_bench bench(l_one_block());
    CDB_ATOM_NODE* pll = bench.add_pll("pll", 2, 2, 12, 12);
    bench.create_device();
    // The whole stage this time: create_design makes the cell, adds the requirements of type 2 in
    // mode 2 and then appends "USEABLE_IOPLL".
    ASSERT_TRUE(bench.pll->create_design());
    // The payload of a cell is the id of its atom, which is how the cell made for a given PLL is
    // found again.
    EXPECT_EQ(l_requirements(bench.fpp_design.cell_with_payload(pll->get_id())),
              (TEXTS{"FBRPLL_LOCATION", "ZDB_EXT_FEEDBACK=ZDB_EXT_FBR", "USEABLE_IOPLL"}));
}

TEST(Gen8Design, TypesOtherThanTopFabricAndBankAreInternalErrors)
{
    {
        gen8_bench bench(l_one_block());
        // Type 1 can be read but has no location kind, so create_design itself stops with the
        // error.
        bench.add_pll("pll", 1);
        bench.create_device();
        expect_internal_error([&] { bench.pll->create_design(); },
                              "Only PLL types CENTER and TOP_BOTTOM are currently supported", "CPLL",
                              "periph/cpll/cpll_gen8");
    }
    {
        gen8_bench bench(l_one_block());
        // Added straight to the netlist and not through add_pll, so the atom has no PLL type at
        // all. That trips a different check from a type that is readable but unsupported.
        CDB_ATOM_NODE* pll = bench.netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll");
        bench.create_device();
        // With a cell in place, the missing type is the only thing left to fail.
        bench.pll->create_cell(pll);
        expect_internal_error([&] { bench.pll->add_location_type_requirements(pll); }, "pll_type_enum_valid", "CPLL",
                              "periph/cpll/cpll_gen8");
    }
    {
        gen8_bench bench(l_one_block());
        // The reverse of the block above: the type is good, but neither create_cell nor
        // create_design has run, so there is no cell to add requirements to.
        CDB_ATOM_NODE* pll = bench.add_pll("pll", 3);
        bench.create_device();
        expect_internal_error([&] { bench.pll->add_location_type_requirements(pll); }, "pll_cell != NULL", "CPLL",
                              "periph/cpll/cpll_gen8");
    }
}

TEST(Gen8Design, CellsOfEveryIoPllWithTheirType)
{
    gen8_bench bench(l_one_block());
    CDB_ATOM_NODE* a = bench.add_pll("a", 3);
    // Placed between the two PLLs to show that create_design passes over other atoms: three atoms
    // in the netlist, two cells in the design.
    bench.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "lut");
    CDB_ATOM_NODE* b = bench.add_pll("b", 2);
    bench.create_device();
    ASSERT_TRUE(bench.pll->create_design());
    ASSERT_EQ(bench.fpp_design.cells().size(), 2u);
    for (const CDB_ATOM_NODE* atom : {a, b}) {
        const FPP_CELL* cell = bench.fpp_design.cell_with_payload(atom->get_id());
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->type().text(), "IOPLL");
    }
}

// ---- Count check ----

struct COUNT_CASE {
    const char* what;
    // Sets both limits of a case: the locations made from the blocks, and the number of I/O PLLs
    // the part claims to have.
    sim::gen8_params device;
    std::vector<std::pair<int, int>> plls;   // (type, feedback) each, all unconnected: one group each
    std::vector<std::pair<std::string, std::string>> settings;
    unsigned id;                             // 0: no error
    // Compared in full, so the counts inside the message are checked along with its wording.
    std::string text;
};

// The only block with an MPFE element in reach is also the left-most one, so both of its bank PLLs
// lose NORMAL_SS_FEEDBACK. Of its three locations just the fabric-feeding one still serves normal
// feedback.
sim::gen8_params l_left_mpfe_block()
{
    sim::gen8_params p = l_one_block();
    // The block below is described directly, because a row size has no place for mpfe_hops.
    p.rows.clear();
    sim::gen8_io96 b;
    b.mpfe_hops = 2;
    p.io96 = {b};
    return p;
}

TEST(Gen8Design, CountCheckPostsTheFirstShortfall)
{
    // The rows also show the order of the checks. The total comes first: 3 groups against a part
    // count of 2 gives 18218. With that count ignored, the same 3 groups fit the 3 locations in
    // total, and the bank check reports 3 against 2. In the MPFE case one bank and one fabric
    // group fit their own kinds, but both need the single normal-feedback location. Four groups
    // against three locations fail on the total although the part claims 10.
    const COUNT_CASE cases[] = {
        {"three bank groups, two bank locations, the fabric location free", l_one_block(), {{3, 4}, {3, 4}, {3, 4}},
         {}, 20425,
         "Attempted to fit 3 IO Bank IOPLL merge groups into 2 locations. There are 1 free Fabric-Feeding IOPLL "
         "locations remaining."},
        {"two fabric groups, one fabric location", l_one_block(), {{2, 4}, {2, 4}}, {}, 20425,
         "Attempted to fit 2 Fabric-Feeding IOPLL merge groups into 1 locations. There are 2 free IO Bank IOPLL "
         "locations remaining."},
        {"one fabric and one bank group in normal feedback, one normal location", l_left_mpfe_block(),
         {{3, 0}, {2, 0}}, {}, 20425,
         "Attempted to fit 2 Normal and Source Synchronous Feedback IOPLL merge groups into 1 locations. There are 0 "
         "free Normal and Source Synchronous Feedback IOPLL locations remaining."},
        {"more groups than the part has I/O PLLs", l_one_block(2), {{3, 4}, {3, 4}, {3, 4}}, {}, 18218,
         "Attempted to fit 3 IOPLL merge groups in 2 locations."},
        {"the part's count ignored: the locations made are the limit", l_one_block(2), {{3, 4}, {3, 4}, {3, 4}},
         {{"cpll_allow_more_plls_than_device_ddb", "on"}}, 20425,
         "Attempted to fit 3 IO Bank IOPLL merge groups into 2 locations. There are 1 free Fabric-Feeding IOPLL "
         "locations remaining."},
        {"too many for the locations made", l_one_block(10), {{3, 4}, {3, 4}, {2, 4}, {0, 4}},
         {{"cpll_allow_more_plls_than_device_ddb", "on"}}, 18218,
         "Attempted to fit 4 IOPLL merge groups in 3 locations."},
        {"everything fits", l_one_block(), {{3, 0}, {0, 4}, {2, 0}}, {}, 0, ""},
    };
    for (const COUNT_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        settings_scope settings(c.settings);
        gen8_bench bench(c.device);
        // The name only has to be unique. Since none of these PLLs is connected, none are merged,
        // and the number of groups equals the number of PLLs.
        for (size_t i = 0; i < c.plls.size(); ++i)
            bench.add_pll("pll" + std::to_string(i), c.plls[i].first, c.plls[i].second);
        bench.create_device();
        ASSERT_TRUE(bench.pll->create_design());
        // Cleared after create_design, so whatever the journal holds below was posted by
        // alter_design.
        sim::journal().reset();
        // The return value and the message go together: false with one error, true with an empty
        // journal.
        EXPECT_EQ(bench.pll->alter_design(), c.id == 0);
        // The group count is stored even when the check fails. The explanations of failed
        // placements read the same member.
        EXPECT_EQ(bench.pll->m_num_merge_groups, c.plls.size());
        if (c.id == 0) {
            EXPECT_TRUE(sim::journal().messages.empty());
            continue;
        }
        // Exactly one message, even where more than one limit might be exceeded: the check stops
        // at the first shortfall. The assertion also guards the access to messages[0].
        ASSERT_EQ(sim::journal().messages.size(), 1u);
        EXPECT_EQ(sim::journal().messages[0].id, c.id);
        EXPECT_EQ(sim::journal().messages[0].kind, MSG_POST_TYPE_ERROR);
        EXPECT_EQ(sim::journal().messages[0].text, c.text);
    }
}

TEST(Gen8Design, MergedPllsCountOnce)
{
    // Two bank PLLs alike and fed by one clock: one merge group; with a third, two bank groups
    // fit the two bank locations.
    gen8_bench bench(l_one_block());
    // A single buffer drives reference-clock input 0 of both "a" and "b". With equal type and
    // feedback mode as well, that makes the two one merge group.
    CDB_ATOM_NODE* ibuf = bench.netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, "clk_ibuf");
    for (const char* name : {"a", "b"}) {
        CDB_ATOM_NODE* pll = bench.add_pll(name, 3, 0);
        bench.netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REFCLK, 0);
    }
    // Same type and mode as the others but without the common clock, so it stays a group of its
    // own.
    bench.add_pll("c", 3, 0);
    bench.create_device();
    ASSERT_TRUE(bench.pll->create_design());
    sim::journal().reset();
    // Three bank PLLs would not fit the two bank locations if each counted for itself, so success
    // here depends on the merge.
    EXPECT_TRUE(bench.pll->alter_design());
    EXPECT_EQ(bench.pll->m_num_merge_groups, 2u);
    // Groups are counted, not cells: "a", "b" and "c" all carry the requirement, but the first two
    // share a group, which gives 2.
    EXPECT_EQ(bench.pll->count_merge_groups_with_req(
                  FPP_REQUIREMENT(bench.pll->m_io48_iopll_location_sym, FPP_VAL(), 1, 0)),
              2);
    // Mode 0 asks for normal feedback in all three PLLs, so the answer is again two groups.
    EXPECT_EQ(bench.pll->count_merge_groups_with_req(
                  FPP_REQUIREMENT(bench.pll->m_normal_ss_feedback_sym, FPP_VAL(), 1, 0)),
              2);
    // A requirement that no cell has gives 0 and not an error.
    EXPECT_EQ(bench.pll->count_merge_groups_with_req(
                  FPP_REQUIREMENT(bench.pll->m_fbrpll_location_sym, FPP_VAL(), 1, 0)),
              0);
    EXPECT_TRUE(sim::journal().messages.empty());
}

// ---- Failed placements ----

class failure_bench : public gen8_bench {
public:
    // Prepares what user_error works on: one I/O-bank PLL in normal feedback whose cell
    // create_design has made. alter_design is not run, so tests that depend on m_num_merge_groups
    // set it themselves.
    explicit failure_bench(const sim::gen8_params& params = l_one_block()) : gen8_bench(params)
    {
        iopll = add_pll("pll", 3, 0);
        create_device();
        pll->create_design();
        // Works only after create_design, since before it there is no cell with this payload.
        cell = fpp_design.cell_with_payload(iopll->get_id());
    }
    // Describes a failed requirement of the bench's own cell. The set of locations stays empty; a
    // test that needs sites inserts them. The mark matters as much as the symbol, since the same
    // symbol with another mark gets no explanation.
    FPP_FAILED_CONSTRAINT requirement(const char* symbol, int mark) const
    {
        FPP_FAILED_CONSTRAINT c;
        c.kind = FPP_FAILED_CONSTRAINT::REQUIREMENT;
        c.symbol = FPP_SYMBOL::use(symbol);
        c.cell = cell;
        c.mark = mark;
        return c;
    }

    // The PLL atom and the cell made for it, both filled in by the constructor. The failed
    // constraints of the tests point to this cell unless they name another.
    CDB_ATOM_NODE* iopll = nullptr;
    FPP_CELL* cell = nullptr;
};

TEST(Gen8Failure, UnroutableDedicatedReferenceClockAsksForAGlobalClock)
{
    failure_bench bench;
    // 0 and 2 lie on either side of 1 and get no message, so the mark has to equal 1; being
    // non-zero is not enough.
    const std::pair<int, bool> marks[] = {{1, true}, {0, false}, {2, false}};
    for (const auto& [mark, message] : marks) {
        SCOPED_TRACE(mark);
        // New for each mark. The mark with a message runs first, so a shared object would still
        // hold that message when 0 and 2 are checked.
        FPP_MSG_OVERRIDE override_message;
        bench.pll->user_error(bench.requirement("IOPLL_REFCLK_PIN", mark), override_message);
        ASSERT_EQ(override_message.has_message(), message);
        if (message) {
            EXPECT_EQ(override_message.message()->id(), 20724u);
            EXPECT_EQ(override_message.message()->text(),
                      "No dedicated path available for refclk signal, " + std::string(bench.cell->user_cname(false)) +
                          ". Please indicate in the IOPLL Parameter Editor that this IOPLL refclk is a global clock.");
        }
    }
}

TEST(Gen8Failure, NormalFeedbackFailureAtOneLocationNamesIt)
{
    failure_bench bench;
    // The two bank sites of the same block. Either would do, as the explanation depends on how
    // many locations the constraint holds.
    FPP_LOCATION* one = bench.location(bench.device.bank_pll_gid(0, 0));
    FPP_LOCATION* other = bench.location(bench.device.bank_pll_gid(0, 1));
    {
        FPP_FAILED_CONSTRAINT c = bench.requirement("NORMAL_SS_FEEDBACK", 1);
        // With exactly one location in the set there is one name to report, and the message quotes
        // it.
        c.locations.insert(one);
        FPP_MSG_OVERRIDE override_message;
        bench.pll->user_error(c, override_message);
        ASSERT_TRUE(override_message.has_message());
        EXPECT_EQ(override_message.message()->id(), 20561u);
        EXPECT_EQ(override_message.message()->text(),
                  "IOPLL " + std::string(bench.cell->user_cname(false)) + " could not be placed in location " +
                      one->name() +
                      " becuase this location cannot be used by IOPLLs using Normal or Source Synchronous "
                      "Compensation.");
    }
    {
        FPP_FAILED_CONSTRAINT c = bench.requirement("NORMAL_SS_FEEDBACK", 1);
        c.locations.insert(one);
        // With two locations no single one can be blamed, so user_error leaves the override empty.
        c.locations.insert(other);
        FPP_MSG_OVERRIDE override_message;
        bench.pll->user_error(c, override_message);
        EXPECT_FALSE(override_message.has_message());
    }
    {
        // A set whose one entry is the null location names no location.
        FPP_FAILED_CONSTRAINT c = bench.requirement("NORMAL_SS_FEEDBACK", 1);
        c.locations.insert(nullptr);
        FPP_MSG_OVERRIDE override_message;
        bench.pll->user_error(c, override_message);
        EXPECT_FALSE(override_message.has_message());
    }
    {
        // One real location, as in the first block, but mark 0: the location alone does not bring
        // the message.
        FPP_FAILED_CONSTRAINT c = bench.requirement("NORMAL_SS_FEEDBACK", 0);
        c.locations.insert(one);
        FPP_MSG_OVERRIDE override_message;
        bench.pll->user_error(c, override_message);
        EXPECT_FALSE(override_message.has_message());
    }
}

TEST(Gen8Failure, FailedReferenceClockLinkAllowsThreeMergeGroupsPerBondedBank)
{
    // One IO96 block with one tile: one bank, its clusters bonded and reference-clock pins.
    sim::gen8_params p;
    sim::gen8_io96 b;
    // A top tile is chosen because its PLL holds a feedback option of its own. The PLL of a bottom
    // tile needs the fabric-feeding PLL of its block, which is left out here, and create_device
    // would stop with an internal error.
    b.tiles = {"TBIO48TILE_TOP"};
    b.fabric_pll = false;
    p.io96 = {b};
    // One bonded bank allows 3 groups. 3 is the last count without a message, 4 is one too many
    // and 5 is two too many, which is the second number in the text.
    const std::pair<unsigned, bool> counts[] = {{5, true}, {3, false}, {4, true}};
    for (const auto& [groups, message] : counts) {
        SCOPED_TRACE(groups);
        failure_bench bench(p);
        FPP_CELL* pin = bench.fpp_design.create_cell(FPP_SYMBOL::use("IO_CLUSTER"), "pin_cluster");
        // The constraint is filled in by hand and no FPP_LINK is created. The pin therefore does
        // not feed several PLLs, and the shared-pin explanation tested further down does not come
        // up.
        FPP_FAILED_CONSTRAINT c;
        c.kind = FPP_FAILED_CONSTRAINT::LINK;
        c.source_cell = pin;
        c.source_port = FPP_SYMBOL::use("OPORT_BUFFEROUT");
        c.destination_cell = bench.cell;
        // An indexed port is recognised as a reference-clock input too; the shared-pin test uses
        // the bare name.
        c.destination_port = FPP_SYMBOL::use("IPORT_REFCLK[2]");
        c.cell = bench.cell;
        // Set by hand in place of alter_design. The design has a single PLL, so the number in the
        // message comes from this member and not from counting cells.
        bench.pll->m_num_merge_groups = groups;
        FPP_MSG_OVERRIDE override_message;
        bench.pll->user_error(c, override_message);
        ASSERT_EQ(override_message.has_message(), message);
        if (message) {
            EXPECT_EQ(override_message.message()->id(), 19451u);
            EXPECT_EQ(override_message.message()->text(),
                      "There are " + std::to_string(groups) +
                          " IOPLLs in this design, but only 3 IOPLL locations with bonded reference clock input pins "
                          "are available. " +
                          std::to_string(groups - 3) +
                          " IOPLLs must be driven from a global clock or cascaded from another IOPLL.");
        }
    }
}

TEST(Gen8Failure, ADedicatedPinLinkedToTwoPllsAsksForAGlobalClock)
{
    failure_bench bench;
    CDB_ATOM_NODE* second = bench.add_pll("second", 3, 0);
    // create_design already ran in the constructor, before this PLL was added, so its cell has to
    // be made separately.
    FPP_CELL* second_cell = bench.pll->create_cell(second);
    FPP_CELL* pin = bench.fpp_design.create_cell(FPP_SYMBOL::use("IO_CLUSTER"), "shared_pin");
    // The message names the pin by its user name, which is therefore set explicitly.
    pin->set_user_name("shared_pin");
    const FPP_SYMBOL bufferout = FPP_SYMBOL::use("OPORT_BUFFEROUT");
    // Two links leave the same port of the same pin, one to each PLL; they give the "2 IOPLLs" of
    // the message.
    FPP_LINK::create(pin, bufferout, bench.cell, FPP_SYMBOL::use("IPORT_REFCLK"), false);
    FPP_LINK::create(pin, bufferout, second_cell, FPP_SYMBOL::use("IPORT_REFCLK"), false);
    FPP_FAILED_CONSTRAINT c;
    c.kind = FPP_FAILED_CONSTRAINT::LINK;
    c.source_cell = pin;
    c.source_port = bufferout;
    // The constraint names just one of the two links. The other PLL has to be found through the
    // links of the pin.
    c.destination_cell = second_cell;
    c.destination_port = FPP_SYMBOL::use("IPORT_REFCLK");
    c.cell = second_cell;
    // Enough merge groups for the bank count to object too: the shared pin is the explanation.
    bench.pll->m_num_merge_groups = 10;
    FPP_MSG_OVERRIDE override_message;
    bench.pll->user_error(c, override_message);
    ASSERT_TRUE(override_message.has_message());
    EXPECT_EQ(override_message.message()->id(), 18515u);
    EXPECT_EQ(override_message.message()->text(),
              "Attempted to route one dedicated refclk pin, shared_pin, to 2 IOPLLs. In order to feed multiple IOPLLs, "
              "this signal must be promoted to a global clock.");
}

TEST(Gen8Failure, CountsAreNotComparedWhenPlacementFails)
{
    failure_bench bench;
    // Far more groups than the three locations, yet a failed "USEABLE_IOPLL" gets no explanation.
    // Comparing totals with locations is left to alter_design.
    bench.pll->m_num_merge_groups = 50;
    FPP_MSG_OVERRIDE override_message;
    bench.pll->user_error(bench.requirement("USEABLE_IOPLL", 1), override_message);
    EXPECT_FALSE(override_message.has_message());
}

// ---- Netlist stage ----

TEST(Gen8Netlist, DisconnectKeyCutsTheSixReferenceClockInputsOfEveryPll)
{
    // REFCLK takes part with its indexes 0 to 3; with the core and the cascade input that makes
    // six.
    const std::pair<DB_INPUT_PORT_TYPE, uint16_t> inputs[] = {
        {DB_IPORT_CORE_REFCLK, 0}, {DB_IPORT_REFCLK, 0}, {DB_IPORT_REFCLK, 1},
        {DB_IPORT_REFCLK, 2},      {DB_IPORT_REFCLK, 3}, {DB_IPORT_PLL_CASCADE_IN, 0},
    };
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        // Both values are tried, so the test also shows that the inputs stay connected when the
        // setting is off.
        settings_scope settings(l_setting("cpll_disconnect_tb_iopll_refclks", on));
        gen8_bench bench(l_one_block());
        CDB_ATOM_NODE* lut = bench.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "lut");
        // One bank and one fabric-feeding PLL, since the cut does not depend on the PLL type.
        std::vector<CDB_ATOM_NODE*> plls = {bench.add_pll("a", 3), bench.add_pll("b", 2)};
        for (CDB_ATOM_NODE* pll : plls)
            for (const auto& [port, index] : inputs)
                bench.netlist.connect(lut, DB_OPORT_COMBOUT, 0, pll, port, index);
        // An input left unconnected stays so; the feedback input is none of the six.
        bench.netlist.connect(lut, DB_OPORT_COMBOUT, 0, plls[0], DB_IPORT_ZDB_FBCLK_IN, 0);
        // Called without create_device or create_design: this stage works on the netlist alone. It
        // succeeds whether or not it cuts anything.
        EXPECT_TRUE(bench.pll->netlist_legalize_without_design());
        for (CDB_ATOM_NODE* pll : plls)
            for (const auto& [port, index] : inputs)
                EXPECT_EQ(pll->get_input_term_by_type(port, index)->is_connected(false), !on);
        EXPECT_TRUE(plls[0]->get_input_term_by_type(DB_IPORT_ZDB_FBCLK_IN, 0)->is_connected(false));
    }
    // The call above also registers promotion rules, in a list that outlives the bench. Left
    // there, they would be counted by later tests.
    sim::promotion_rules_clear();
}

TEST(Gen8Netlist, SixPromotionRules)
{
    // The list is shared by all tests, so it is emptied before the call as well as after it.
    sim::promotion_rules_clear();
    gen8_bench bench(l_one_block());
    // The netlist holds no atom at all, so these six rules are registered whether or not the
    // design has PLLs.
    EXPECT_TRUE(bench.pll->netlist_legalize_without_design());
    TEXTS rules;
    for (const CCLK_PROMOTION_RULE* r : sim::promotion_rules())
        rules.push_back(sim::describe_promotion_rule(*r));
    const TEXTS expected = {
        "owner=CPLL oports=- oport_elements=- iports=14272 iport_elements=1381 iterms=0 flag=false clock_types=-1",
        "owner=CPLL oports=- oport_elements=- iports=774 iport_elements=1535 iterms=0 flag=false clock_types=-1",
        "owner=CPLL oports=- oport_elements=- iports=3164 iport_elements=1381 iterms=0 flag=false clock_types=-1",
        "owner=CPLL oports=4550 oport_elements=1381 iports=- iport_elements=- iterms=0 flag=false clock_types=-",
        "owner=CPLL oports=14857 oport_elements=1381 iports=- iport_elements=- iterms=0 flag=false clock_types=-",
        "owner=CPLL oports=- oport_elements=- iports=14261 iport_elements=1381 iterms=0 flag=false clock_types=-",
    };
    // The order is compared too. The next test relies on it when it takes the additional rules
    // from positions 6 and 7.
    EXPECT_EQ(rules, expected);
    sim::promotion_rules_clear();
}

TEST(Gen8Netlist, OtherSinksOfTheReferenceClockBufferGetARuleEach)
{
    for (const bool disabled : {false, true}) {
        SCOPED_TRACE(disabled);
        settings_scope settings(l_setting("disable_clock_promotion_to_other_fanouts_of_refclk", disabled));
        sim::promotion_rules_clear();
        gen8_bench bench(l_one_block());
        CDB_ATOM_NODE* ibuf = bench.netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, "clk_ibuf");
        CDB_ATOM_NODE* pll = bench.add_pll("pll", 3);
        // Mode 4 selects the PLL whose reference-clock buffer is examined for other sinks.
        ASSERT_TRUE(cga_current_interface()->set_enum_data(pll, CGA_ENUM_PROT_MODE, 4));
        CDB_ATOM_NODE* other_pll = bench.add_pll("other_pll", 3);   // protocol mode unset: not 4
        CDB_ATOM_NODE* refclk = bench.netlist.add_atom(CDB_ATOM_REFCLK_INPUT_ENUM, "refclk");
        CDB_ATOM_NODE* lut_a = bench.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "lut_a");
        CDB_ATOM_NODE* lut_b = bench.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "lut_b");
        bench.netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_PLL_CASCADE_IN, 0);
        bench.netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, other_pll, DB_IPORT_PLL_CASCADE_IN, 0);
        // The buffer ends up with five sinks. The two PLL inputs and this one get no rule of their
        // own, which leaves the two LUT inputs: 6 fixed rules and 2 more make 8.
        bench.netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, refclk, DB_IPORT_REFCLK_PIN_IN, 0);
        // connect returns the input terminal it joined. The two terminals are kept because the
        // additional rules are recognised by them.
        CDB_ATOM_ITERM* sink_a = bench.netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, lut_a, DB_IPORT_DATAA, 0);
        CDB_ATOM_ITERM* sink_b = bench.netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, lut_b, DB_IPORT_DATAA, 0);
        EXPECT_TRUE(bench.pll->netlist_legalize_without_design());
        const auto& rules = sim::promotion_rules();
        // Asserted and not just expected, because positions 6 and 7 are read below and exist only
        // when there are 8 rules.
        ASSERT_EQ(rules.size(), disabled ? 6u : 8u);
        if (!disabled) {
            // Each sink has a rule to itself, and the rules follow the order in which the sinks
            // were connected.
            EXPECT_EQ(rules[6]->m_iterms, std::unordered_set<CDB_ATOM_ITERM*>{sink_a});
            EXPECT_EQ(rules[7]->m_iterms, std::unordered_set<CDB_ATOM_ITERM*>{sink_b});
            // These rules pick their sink by terminal alone, so the sets of port types and clock
            // types stay empty.
            for (const CCLK_PROMOTION_RULE* r : {rules[6], rules[7]}) {
                EXPECT_EQ(r->m_owner, "CPLL");
                EXPECT_FALSE(r->m_flag);
                EXPECT_TRUE(r->m_iport_types.empty());
                EXPECT_TRUE(r->m_clock_types.empty());
            }
        }
        // Emptied in each round, and only after the checks, since "rules" refers to the shared
        // list itself.
        sim::promotion_rules_clear();
    }
}

TEST(Gen8Netlist, ReferenceClockFromAnythingButAnInputBufferIsAnInternalError)
{
    gen8_bench bench(l_one_block());
    // The cascade input has a driver, but an output buffer, so it is the second half of the
    // asserted condition that fails.
    CDB_ATOM_NODE* obuf = bench.netlist.add_atom(CDB_ATOM_IO_OBUF_ENUM, "not_an_ibuf");
    CDB_ATOM_NODE* pll = bench.add_pll("pll", 3);
    // Without mode 4 the step would pass over this PLL and never look at its driver.
    ASSERT_TRUE(cga_current_interface()->set_enum_data(pll, CGA_ENUM_PROT_MODE, 4));
    bench.netlist.connect(obuf, DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_PLL_CASCADE_IN, 0);
    expect_internal_error([&] { bench.pll->add_clock_promotion_to_other_fanouts_of_refclk(); },
                          "refclk_ibuf && refclk_ibuf->is_io_ibuf()", "CPLL", "periph/cpll/cpll_gen8");
    // Needed although the step failed, so that nothing it may have registered reaches another
    // test.
    sim::promotion_rules_clear();
}

} // namespace
