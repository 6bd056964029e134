// The generation-6 explanations of a failed placement: which message user_error puts in the
// override for each kind of failed constraint, and the text the placer then posts.
#include "gen6_stages_support.h"

#include <fpp/fpp_failure.h>

#include <gmock/gmock.h>

namespace {

using ::testing::IsEmpty;

// A design of I/O PLL cells and a pin cell in an I/O cluster, and a device of I/O banks whose
// clusters may carry a bonded pad and a reference-clock pin.
class failure_bench : public stage_bench {
public:
    // Makes the one pin cell that add_plls links from and that link_failure and the tests name as
    // source. Its cell name carries the suffix "|IO_CLUSTER", while the expected message texts
    // quote plain "refclk_pin", the user name set here.
    failure_bench()
    {
        // The I/O module interns these in a real run.
        FPP_SYMBOL::use("IO_BANK");
        FPP_SYMBOL::use("BONDED_IO_PAD");
        FPP_SYMBOL::use("IO_BANK_TYPE_HSSI");
        pin = design.create_cell(FPP_SYMBOL("IO_CLUSTER"), "refclk_pin|IO_CLUSTER");
        pin->set_user_name("refclk_pin");
    }

    // I/O PLL cells, each linked from the pin cell to its reference-clock input `port_index`.
    void add_plls(int count, int linked, unsigned short port_index = 2)
    {
        // Names and numbers come from plls.size(), not from i, so a second call carries on where
        // the first stopped: add_plls(1, 1) makes pll_0 with 1000, and a following add_plls(2, 2)
        // makes pll_1 and pll_2 with 1001 and 1002.
        for (int i = 0; i < count; ++i) {
            FPP_CELL* cell = design.create_cell(FPP_SYMBOL("IOPLL"), "pll_" + std::to_string(plls.size()),
                                                unsigned(1000 + plls.size()));
            // Only the first `linked` cells of this call get a link, all from the same pin and
            // port. With add_plls(4, 1) the pin feeds pll_0 alone; with two or more linked, it
            // becomes a shared pin.
            if (i < linked)
                FPP_LINK::create(pin, FPP_SYMBOL("OPORT_BUFFEROUT"), cell, iopll_iport(DB_IPORT_REFCLK, port_index),
                                 false);
            plls.push_back(cell);
        }
    }

    // An I/O bank with clusters, each (bonded pad, reference-clock pin).
    void add_bank(const std::vector<std::pair<bool, bool>>& clusters)
    {
        FPP_LOCATION* bank = device.create_location(FPP_SYMBOL("IO_BANK"), "bank" + std::to_string(m_banks++));
        for (const auto& [bonded, refclk_pin] : clusters) {
            FPP_LOCATION* cluster = device.create_location(FPP_SYMBOL("IO_CLUSTER"), "cluster");
            // The two resources are set independently, so a test can build a cluster with either
            // one alone and show that a bank needs both on the same cluster.
            if (bonded)
                cluster->add_resource(FPP_RESOURCE::create_constant(FPP_SYMBOL("BONDED_IO_PAD"), FPP_VAL(), 1), true);
            if (refclk_pin)
                cluster->add_resource(FPP_RESOURCE::create_constant(FPP_SYMBOL("IOPLL_REFCLK_PIN"), FPP_VAL(), 10), true);
            // Clusters below a lane: descendants count, not only children.
            FPP_LOCATION* lane = device.create_location(FPP_SYMBOL("IO_LANE"), "lane");
            bank->add_child(lane);
            lane->add_child(cluster);
        }
    }

    // Writes the module's two counters directly in place of running the stages. The numbers need
    // not match the cells or banks built here, which lets each test switch the merge group
    // comparison on or off by itself.
    void set_counts(uint32_t merge_groups, uint32_t locations)
    {
        pll->m_num_merge_groups = merge_groups;
        pll->m_num_iopll_locations = locations;
    }

    // The failed link into the first PLL's reference-clock input.
    FPP_FAILED_CONSTRAINT link_failure(unsigned short port_index = 2) const
    {
        // Needs an earlier add_plls, because front() of an empty vector is undefined. The default
        // port index is the same as in add_plls, so the failed link matches one that exists in the
        // design.
        FPP_FAILED_CONSTRAINT c;
        c.kind = 1;
        c.source_cell = pin;
        c.source_port = FPP_SYMBOL("OPORT_BUFFEROUT");
        c.destination_cell = plls.front();
        c.destination_port = iopll_iport(DB_IPORT_REFCLK, port_index);
        c.cell = plls.front();
        return c;
    }

    // user_error, then what the placer does with the override: post it, or nothing.
    std::vector<std::string> report(const FPP_FAILED_CONSTRAINT& constraint)
    {
        // The override starts empty, so an empty result from a fresh bench means that user_error
        // found no explanation. It holds a single message: a later explanation replaces an earlier
        // one, and only the last is posted.
        FPP_MSG_OVERRIDE override_message;
        pll->user_error(constraint, override_message);
        if (override_message.has_message())
            override_message.message()->post();
        return posted_lines();
    }

    FPP_CELL* pin = nullptr;
    std::vector<FPP_CELL*> plls;

private:
    int m_banks = 0;
};

// The constant names give the message number and then the figures in the text: here 3 merge groups
// and 2 locations.
const std::string k_18218_3_2 = "18218 Attempted to fit 3 IOPLL merge groups in 2 locations.";
const std::string k_18515_2 = "18515 Attempted to route one dedicated refclk pin, refclk_pin, to 2 IOPLLs. In order to "
                              "feed multiple IOPLLs, this signal must be promoted to a global clock.";
// The last figure is the shortfall, 4 - 3 = 1. The first is the merge group count set by
// set_counts, not the number of PLL cells in the design.
const std::string k_19451_4_3_1 = "19451 There are 4 IOPLLs in this design, but only 3 IOPLL locations with bonded "
                                  "reference clock input pins are available. 1 IOPLLs must be driven from a global "
                                  "clock or cascaded from another IOPLL.";
const std::string k_18805 = "18805 No dedicated path available for refclk signal, refclk_pin. Please promote your "
                            "refclk to a global clock or move it to a dedicated IOPLL refclk pin.";

TEST(CpllGen6UserError, MoreMergeGroupsThanLocations)
{
    failure_bench bench;
    bench.add_plls(3, 0);
    bench.set_counts(3, 2);
    FPP_FAILED_CONSTRAINT c;
    c.symbol = FPP_SYMBOL("USEABLE_IOPLL");
    c.cell = bench.plls.front();
    EXPECT_EQ(bench.report(c), std::vector<std::string>{k_18218_3_2});
    ASSERT_EQ(sim::journal().messages.size(), 1u);
    EXPECT_EQ(sim::journal().messages[0].kind, MSG_POST_TYPE_ERROR);
}

TEST(CpllGen6UserError, AsManyMergeGroupsAsLocationsIsNoExplanation)
{
    failure_bench bench;
    bench.add_plls(2, 0);
    // Equal counts are the boundary: 2 groups in 2 locations fit, so only a strictly larger group
    // count gives 18218.
    bench.set_counts(2, 2);
    FPP_FAILED_CONSTRAINT c;
    c.cell = bench.plls.front();
    EXPECT_THAT(bench.report(c), IsEmpty());
}

TEST(CpllGen6UserError, ASharedDedicatedPinReplacesTheMergeGroupCount)
{
    failure_bench bench;
    bench.add_plls(3, 2);
    // 3 groups against 2 locations would give 18218 on its own. Two of the PLLs share the pin, so
    // the failed link puts 18515 in its place.
    bench.set_counts(3, 2);
    EXPECT_EQ(bench.report(bench.link_failure()), std::vector<std::string>{k_18515_2});
}

TEST(CpllGen6UserError, OnePllPerPinButTooFewBondedBanks)
{
    failure_bench bench;
    bench.add_plls(4, 1);
    // 4 groups in 8 locations rule out 18218, and the single linked PLL rules out 18515, which
    // leaves only the bank count to explain the failure.
    bench.set_counts(4, 8);
    // The first three banks count and the last two do not, so 3 banks stand against 4 merge groups
    // and 1 is short. In the second bank one good cluster is enough, although its other cluster
    // has neither resource.
    bench.add_bank({{true, true}});
    bench.add_bank({{false, false}, {true, true}});
    bench.add_bank({{true, true}, {true, true}});   // counts once
    bench.add_bank({{true, false}, {false, true}});   // the two resources on different clusters
    bench.add_bank({});
    EXPECT_EQ(bench.report(bench.link_failure()), std::vector<std::string>{k_19451_4_3_1});
}

TEST(CpllGen6UserError, EnoughBondedBanksLeaveTheEarlierMessage)
{
    failure_bench bench;
    bench.add_plls(3, 1);
    bench.set_counts(3, 2);
    // Three good banks for 3 groups leave no shortfall, so 19451 is not set and the 18218 from the
    // count comparison (3 over 2) stays in the override.
    for (int i = 0; i < 3; ++i)
        bench.add_bank({{true, true}});
    EXPECT_EQ(bench.report(bench.link_failure()), std::vector<std::string>{k_18218_3_2});
}

TEST(CpllGen6UserError, OnlyFailedLinksIntoReferenceClockPortsOfIoPllsCount)
{
    struct CASE {
        const char* name;
        int kind;
        FPP_SYMBOL port;
        bool to_pll;
    };
    // Each row departs in one respect from a failure that would count: the port in the first two,
    // the destination cell in the third, the kind in the last.
    const CASE cases[] = {
        {"feedback port", 1, iopll_iport(DB_IPORT_ZDB_FBCLK_IN, 0), true},
        {"core reference clock", 1, iopll_iport(DB_IPORT_CORE_REFCLK, 0), true},
        {"into a cluster cell", 1, iopll_iport(DB_IPORT_REFCLK, 0), false},
        {"a requirement", 0, iopll_iport(DB_IPORT_REFCLK, 0), true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        failure_bench bench;
        bench.add_plls(4, 2, 0);
        bench.set_counts(4, 8);   // no bank at all: a refclk failure would give 18515 or 19451
        FPP_FAILED_CONSTRAINT constraint = bench.link_failure(0);
        constraint.kind = c.kind;
        constraint.destination_port = c.port;
        if (!c.to_pll)
            constraint.destination_cell = bench.pin;
        EXPECT_FALSE(bench.pll->refclk_connection_caused_nofit(constraint));
        EXPECT_THAT(bench.report(constraint), IsEmpty());
    }
}

TEST(CpllGen6UserError, EveryReferenceClockPortCountsAndTheCellStandsInForAMissingEnd)
{
    // Covers reference-clock inputs 0 to 3. One merge group in one location keeps 18218 out of the
    // result.
    for (unsigned short port = 0; port < 4; ++port) {
        SCOPED_TRACE(port);
        failure_bench bench;
        bench.add_plls(2, 2, port);
        bench.set_counts(1, 1);
        FPP_FAILED_CONSTRAINT c = bench.link_failure(port);
        EXPECT_TRUE(bench.pll->refclk_connection_caused_nofit(c));
        // Without a source cell the constraint's cell is the source: the first PLL links to no
        // I/O PLL, and without a bank every merge group lacks one.
        c.source_cell = nullptr;
        EXPECT_EQ(bench.report(c), std::vector<std::string>{
                                       "19451 There are 1 IOPLLs in this design, but only 0 IOPLL locations with "
                                       "bonded reference clock input pins are available. 1 IOPLLs must be driven "
                                       "from a global clock or cascaded from another IOPLL."});
    }
}

TEST(CpllGen6UserError, AReferenceClockWithoutADedicatedPath)
{
    struct CASE {
        const char* name;
        const char* symbol;
        int mark;
        std::vector<std::string> posted;
    };
    // 18805 needs both the IOPLL_REFCLK_PIN symbol and a mark of exactly 1. The other rows miss
    // one of the two and keep the 18218 that the counts produce.
    const CASE cases[] = {
        {"marked", "IOPLL_REFCLK_PIN", 1, {k_18805}},
        {"unmarked", "IOPLL_REFCLK_PIN", 0, {k_18218_3_2}},
        {"other mark", "IOPLL_REFCLK_PIN", 2, {k_18218_3_2}},
        {"other requirement", "USEABLE_IOPLL", 1, {k_18218_3_2}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        failure_bench bench;
        bench.add_plls(3, 1);
        bench.set_counts(3, 2);   // 18218 first, replaced by 18805 when that applies
        FPP_FAILED_CONSTRAINT constraint;
        constraint.symbol = FPP_SYMBOL(c.symbol);
        constraint.mark = c.mark;
        constraint.cell = bench.pin;
        EXPECT_EQ(bench.report(constraint), c.posted);
    }
}

TEST(CpllGen6UserError, CheckBondedBankCountAnswersWhetherItSetAMessage)
{
    failure_bench bench;
    bench.add_bank({{true, true}});
    bench.add_bank({{true, true}});
    FPP_MSG_OVERRIDE override_message;
    // The 9 locations play no part in this direct call; groups are compared with banks. Two groups
    // match the two banks and leave the override untouched, while three exceed them and set 19451.
    bench.set_counts(2, 9);
    EXPECT_FALSE(bench.pll->check_bonded_bank_count(override_message));
    EXPECT_FALSE(override_message.has_message());
    bench.set_counts(3, 9);
    EXPECT_TRUE(bench.pll->check_bonded_bank_count(override_message));
    ASSERT_TRUE(override_message.has_message());
    override_message.message()->post();
    EXPECT_EQ(sim::journal().messages.back().id, 19451u);
}

TEST(CpllGen6UserError, CheckRefclkSourceCountsLinkedIoPllCellsOnly)
{
    failure_bench bench;
    bench.add_plls(1, 1);
    // A cluster cell linked from the pin does not count as an I/O PLL.
    FPP_CELL* other = bench.design.create_cell(FPP_SYMBOL("IO_CLUSTER"), "other");
    FPP_LINK::create(bench.pin, FPP_SYMBOL("OPORT_BUFFEROUT"), other, FPP_SYMBOL("IPORT_BUF_IN"), false);
    FPP_MSG_OVERRIDE override_message;
    EXPECT_FALSE(bench.pll->check_refclk_source(override_message, bench.link_failure()));
    // Brings the PLLs linked from the pin from 1 to 3, the figure in the message below. The
    // cluster cell is linked too, and would make it 4 if it counted.
    bench.add_plls(2, 2);
    EXPECT_TRUE(bench.pll->check_refclk_source(override_message, bench.link_failure()));
    override_message.message()->post();
    EXPECT_EQ(posted_lines(),
              std::vector<std::string>{"18515 Attempted to route one dedicated refclk pin, refclk_pin, to 3 IOPLLs. In "
                                       "order to feed multiple IOPLLs, this signal must be promoted to a global clock."});
}

TEST(CpllGen6UserError, ALinkFailureWithoutCellsIsAnInternalError)
{
    failure_bench bench;
    FPP_FAILED_CONSTRAINT c;
    // Kind 1 sends the constraint down the link path. With no source, no destination and no
    // constraint cell to stand in for them, the check on both ends fails.
    c.kind = 1;
    FPP_MSG_OVERRIDE override_message;
    expect_internal_error([&] { bench.pll->user_error(c, override_message); }, "src && dst", "CPLL",
                          "periph/cpll/cpll_gen6");
}

} // namespace
