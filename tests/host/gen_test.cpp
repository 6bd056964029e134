/*
 * Opens and closes profile bins and memory tags, then reads back what the sim journal and the
 * lists of open bins and live tags hold. Scopes and MEM_INITIALIZER objects work by lifetime,
 * GEN_PROFILE_BINS by explicit calls. The journal is shared, so a test that checks its records
 * resets it first.
 */
#include <gen/gen_profile_bins.h>
#include <gen/mem_initializer.h>
#include <msg/msg_internal_error.h>
#include <sim/journal.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(ProfileBins, ScopeClosesOnEveryWayOut)
{
    sim::journal().reset();
    try {
        const PROFILE_BIN_SCOPE outer("CPLL", "OUTER::stage");
        const PROFILE_BIN_SCOPE inner("CPLL", "INNER::stage");
        MSG_INTERNAL_ERROR::report("x", "CPLL", "src", 1);
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION&) {
    }
    EXPECT_TRUE(sim::open_bins().empty());
    const auto& bins = sim::journal().bins;
    // Two opens, then two closes made while the exception unwinds: inner is destroyed before
    // outer, so records 2 and 3 are INNER and OUTER.
    ASSERT_EQ(bins.size(), 4u);
    EXPECT_TRUE(bins[0].open);
    EXPECT_EQ(bins[0].tag, "CPLL");
    EXPECT_EQ(bins[0].level, 0x7fffffff);
    EXPECT_EQ(bins[2].name, "INNER::stage");
    EXPECT_FALSE(bins[2].open);
    EXPECT_EQ(bins[3].name, "OUTER::stage");
}

TEST(ProfileBins, ClosingABinThatIsNotInnermostIsAnInternalError)
{
    GEN_PROFILE_BINS::open_with_tag("T", "A", 0, nullptr);
    EXPECT_THROW(GEN_PROFILE_BINS::close("B"), MSG_INTERNAL_ERROR_EXCEPTION);
    // The refused close of B left A open, so this one succeeds and the next finds nothing to
    // close.
    GEN_PROFILE_BINS::close("A");
    EXPECT_THROW(GEN_PROFILE_BINS::close("A"), MSG_INTERNAL_ERROR_EXCEPTION);
}

TEST(MemoryTags, LiveFromConstructionToDestruction)
{
    sim::journal().reset();
    auto live = [] {
        const auto tags = sim::live_memory_tags();
        return std::count(tags.begin(), tags.end(), "TEST_TAG");
    };
    {
        const MEM_INITIALIZER tag("TEST_TAG");
        EXPECT_EQ(live(), 1);
    }
    EXPECT_EQ(live(), 0);
    EXPECT_EQ(sim::journal().events_of("memory_tag"),
              (std::vector<std::string>{"create TEST_TAG", "destroy TEST_TAG"}));
}

} // namespace
