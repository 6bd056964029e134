/*
 * Checks who frees the message held by FPP_MSG_OVERRIDE, by way of a message that adds one to a
 * counter in its destructor, and then the defaults of FPP_FAILED_CONSTRAINT and the order of its
 * location set. The counter is a local declared before the override, so it is still alive when the
 * last message goes. An inner block ends the override early, so that the count can be read after
 * its destructor has run.
 */
#include "fpp_test_support.h"

#include <fpp/fpp_failure.h>

#include <vector>

namespace {

// An error message that counts its own destruction.
class COUNTED_MESSAGE : public MSG_E {
public:
    explicit COUNTED_MESSAGE(int* destroyed) : m_destroyed(destroyed) {}
    ~COUNTED_MESSAGE() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

TEST(FppMsgOverride, ALaterMessageReplacesAndFreesTheEarlierOne)
{
    int destroyed = 0;
    auto* first = new COUNTED_MESSAGE(&destroyed);
    auto* second = new COUNTED_MESSAGE(&destroyed);
    {
        FPP_MSG_OVERRIDE override;
        EXPECT_FALSE(override.has_message());
        override = first;
        EXPECT_EQ(override.message(), first);
        override = first;   // the message it holds: kept, not freed
        EXPECT_EQ(destroyed, 0);
        override = second;
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(override.message(), second);
    }
    EXPECT_EQ(destroyed, 2);   // what was left went with the override
}

TEST(FppMsgOverride, ReleaseHandsTheMessageOverAndNullClears)
{
    int destroyed = 0;
    std::unique_ptr<MSG_POST> taken;
    {
        FPP_MSG_OVERRIDE override;
        override.set_message(new COUNTED_MESSAGE(&destroyed));
        // release gives up ownership, so the message must go straight into another owner. Here
        // taken frees it at the end, which brings the count from 1 to 2.
        taken.reset(override.release());
        EXPECT_FALSE(override.has_message());
        override = new COUNTED_MESSAGE(&destroyed);
        override = nullptr;
        EXPECT_EQ(destroyed, 1);
        EXPECT_FALSE(override.has_message());
    }
    EXPECT_EQ(destroyed, 1);
    taken.reset();
    EXPECT_EQ(destroyed, 2);
}

TEST(FppMsgOverride, TheFlagStartsOff)
{
    FPP_MSG_OVERRIDE override;
    EXPECT_FALSE(override.flag());
    override.set_flag(true);
    EXPECT_TRUE(override.flag());
    EXPECT_FALSE(override.has_message());
}

TEST(FppFailedConstraint, DefaultsAndLocationsInIdOrder)
{
    const FPP_FAILED_CONSTRAINT none;
    EXPECT_EQ(none.kind, FPP_FAILED_CONSTRAINT::REQUIREMENT);
    // Comparing with plain numbers pins the enum's values, so reordering them fails here.
    EXPECT_EQ(none.kind, 0);
    EXPECT_EQ(FPP_FAILED_CONSTRAINT::LINK, 1);
    EXPECT_TRUE(none.symbol.is_null());
    EXPECT_EQ(none.cell, nullptr);
    EXPECT_EQ(none.source_cell, nullptr);
    EXPECT_EQ(none.destination_cell, nullptr);
    EXPECT_EQ(none.mark, 0);

    FPP_DEVICE device;
    FPP_LOCATION* first = device.create_location("FAIT_IOPLL", "pll_0");
    FPP_LOCATION* second = device.create_location("FAIT_IOPLL", "pll_1");
    FPP_FAILED_CONSTRAINT failed;
    // Inserted as second, first, second: the set drops the repeat and yields pll_0 before pll_1.
    failed.locations.insert(second);
    failed.locations.insert(first);
    failed.locations.insert(second);
    EXPECT_EQ(std::vector<FPP_LOCATION*>(failed.locations.begin(), failed.locations.end()),
              (std::vector<FPP_LOCATION*>{first, second}));
    EXPECT_EQ((*failed.locations.begin())->name(), "pll_0");
}

} // namespace
