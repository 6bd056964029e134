/*
 * Checks a value type that holds either a time or a frequency as a whole number of one base unit,
 * picoseconds or hertz. Texts and constructor arguments are converted on the way in, so equality,
 * ordering and printing work on the converted number. Most tests go through l_time, which parses a
 * text and reports a failure itself.
 */
#include <msg/msg_internal_error.h>
#include <ztl/big_time.h>

#include <gtest/gtest.h>

namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failure
// the caller still gets t.
BIG_TIME l_time(const char* text)
{
    BIG_TIME t;
    EXPECT_TRUE(t.set_time(text, true)) << text;
    return t;
}

TEST(BigTime, HertzTextsHoldTheirValueInHertzWithUnitSeven)
{
    EXPECT_EQ(int(BIG_TIME::HZ), 7);
    struct CASE {
        const char* text;
        BIG_TIME::TIME_UNIT unit;
        int64_t value;
    };
    // Each text ends up in its base unit: 1.434 GHz is 1434000000 Hz, and 3000 fs is 3 ps.
    const CASE cases[] = {
        {"600000000 Hz", BIG_TIME::HZ, 600000000},
        {"1280000000 Hz", BIG_TIME::HZ, 1280000000},
        {"2500000000 Hz", BIG_TIME::HZ, 2500000000},
        {"0 Hz", BIG_TIME::HZ, 0},
        {"100 MHz", BIG_TIME::HZ, 100000000},
        {"10MHz", BIG_TIME::HZ, 10000000},
        {"1.434 GHz", BIG_TIME::HZ, 1434000000},
        {"  7 kHz  ", BIG_TIME::HZ, 7000},
        {"1.5 ns", BIG_TIME::PS, 1500},
        {"-250 ps", BIG_TIME::PS, -250},
        {"3000 fs", BIG_TIME::PS, 3},
        {"2 us", BIG_TIME::PS, 2000000},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.text);
        const BIG_TIME t = l_time(c.text);
        EXPECT_EQ(t.get_unit(), c.unit);
        EXPECT_EQ(t.get_value(), c.value);
    }
}

TEST(BigTime, TextsThatAreNoTimeAreRefusedAndKeepTheOldValue)
{
    // "0.5 ps" and "1.5 Hz" are refused because they are not whole in the base unit, while 1.5 ns
    // passes as 1500 ps. The twenty-digit number does not fit 64 bits.
    for (const char* text : {"", "Hz", "12", "12 parsecs", "0.5 ps", "1.5 Hz", "99999999999999999999 Hz", "1..2 ns"}) {
        SCOPED_TRACE(text);
        BIG_TIME t = l_time("5 Hz");
        EXPECT_FALSE(t.set_time(text, true));
        EXPECT_EQ(t, l_time("5 Hz"));
    }
    BIG_TIME t;
    // With false as second argument a frequency is refused, but a time is still accepted.
    EXPECT_FALSE(t.set_time("1 Hz", false));
    EXPECT_TRUE(t.set_time("1 ns", false));
    EXPECT_FALSE(t.set_time(static_cast<const char*>(nullptr), true));
}

TEST(BigTime, ComparesWithinAUnitAndRefusesToOrderAcrossUnits)
{
    EXPECT_LT(l_time("600000000 Hz"), l_time("1280000000 Hz"));
    EXPECT_GE(l_time("1100000000 Hz"), l_time("1100000000 Hz"));
    EXPECT_GT(l_time("800000001 Hz"), l_time("800000000 Hz"));
    EXPECT_EQ(l_time("600 MHz"), l_time("600000000 Hz"));
    // Equality across units is simply false; only ordering raises the internal error checked
    // below.
    EXPECT_NE(l_time("1 Hz"), l_time("1 ps"));
    try {
        (void)(l_time("1 Hz") < l_time("1 ps"));
        FAIL() << "no internal error";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.text(), "a.get_unit() == b.get_unit()");
    }
}

TEST(BigTime, TextFormReadsBack)
{
    EXPECT_EQ(BIG_TIME().to_string(), "unset");
    EXPECT_FALSE(BIG_TIME().is_valid());
    for (const char* text : {"100 MHz", "1.5 ns", "0 Hz", "-3 ps"}) {
        SCOPED_TRACE(text);
        const BIG_TIME t = l_time(text);
        // Values are compared, not texts, since "100 MHz" is printed as "100000000 Hz".
        EXPECT_EQ(l_time(t.to_string().c_str()), t);
    }
    EXPECT_EQ(l_time("100 MHz").to_string(), "100000000 Hz");
    EXPECT_EQ(l_time("1.5 ns").to_string(), "1500 ps");
}

TEST(BigTime, ConstructorConvertsToTheBaseUnit)
{
    EXPECT_EQ(BIG_TIME(100, BIG_TIME::MHZ), l_time("100 MHz"));
    EXPECT_EQ(BIG_TIME(2, BIG_TIME::NS), l_time("2000 ps"));
    EXPECT_TRUE(BIG_TIME(1, BIG_TIME::GHZ).is_frequency());
    // 1 fs is only a fraction of the picosecond base unit, and NO_UNIT has no base to convert to;
    // both raise an internal error.
    EXPECT_THROW(BIG_TIME(1, BIG_TIME::FS), MSG_INTERNAL_ERROR_EXCEPTION);
    EXPECT_THROW(BIG_TIME(1, BIG_TIME::NO_UNIT), MSG_INTERNAL_ERROR_EXCEPTION);
}

} // namespace
