/*
 * Checks the formatting helpers and the debug output built on them. A format that fits its
 * arguments gives the plain text; one that does not gives an error block with the format and one
 * line per argument, instead of an exception. The last test sends a formatted line through the
 * debug call and reads it back from the simulated journal.
 */
#include <kestavon_fmt.h>
#include <msg_vdebug.h>
#include <sim/journal.h>

#include <gtest/gtest.h>

namespace {

const char* const k_error_head = "ERROR: args not compatible with format string\n";

TEST(FmtSprintf, FittingFormat)
{
    EXPECT_EQ(KESTAVON::fmt_sprintf("ERROR: 3 PLLS CASCADE IS UNSUPPORTED! %d->%d->%d", 4, 5, 6),
              "ERROR: 3 PLLS CASCADE IS UNSUPPORTED! 4->5->6");
    EXPECT_EQ(KESTAVON::fmt_sprintf("%s[%d]", std::string("outclk"), 2), "outclk[2]");
    EXPECT_EQ(KESTAVON::fmt_sprintf("no arguments"), "no arguments");
}

TEST(FmtSprintf, FormatNamingMoreArgumentsGivesTheErrorBlock)
{
    EXPECT_EQ(KESTAVON::fmt_sprintf("%d->%d->%d", 4, std::string("five")),
              std::string(k_error_head) + "format: %d->%d->%d\narg[0]: 4\narg[1]: five\n");
}

TEST(FmtSprintf, NoArgumentsForAPlaceholderGivesTheTwoLinesOnly)
{
    EXPECT_EQ(KESTAVON::fmt_sprintf("%d"), std::string(k_error_head) + "format: %d\n");
}

TEST(FmtSprintf, UnprintableArgumentSpoilsOnlyItsLine)
{
    const char* null_text = nullptr;
    // Two things are wrong here: the null string and the missing third argument. Each argument is
    // then printed by itself, so the 1 still shows.
    EXPECT_EQ(KESTAVON::fmt_sprintf("%d %s %d", 1, null_text),
              std::string(k_error_head) + "format: %d %s %d\narg[0]: 1\narg[1]: (unprintable)\n");
}

TEST(FmtHelpers, HelpersNeverLeaveHalfWrittenOutput)
{
    std::string out = "old";
    EXPECT_TRUE(KESTAVON::fmt_sprintf_helper(out, "%d-%s", fmt::make_printf_args(1, "x")));
    EXPECT_EQ(out, "1-x");
    // Starting from "old" shows both kinds of mistake: a failed call that leaves the text alone,
    // and one that leaves a partial "1 ".
    out = "old";
    EXPECT_FALSE(KESTAVON::fmt_sprintf_helper(out, "%d %d", fmt::make_printf_args(1)));
    EXPECT_EQ(out, "(unprintable)");

    EXPECT_TRUE(KESTAVON::fmt_format_helper(out, "{}+{}", fmt::make_format_args(1, 2)));
    EXPECT_EQ(out, "1+2");
    EXPECT_FALSE(KESTAVON::fmt_format_helper(out, "{} {}", fmt::make_format_args(1)));
    EXPECT_EQ(out, "(unprintable)");
    EXPECT_EQ(KESTAVON::fmt_format("{} {}", 7), std::string(k_error_head) + "format: {} {}\narg[0]: 7\n");
}

TEST(MsgVdebug, ForwardsUnderTheTagAndAnswersWhetherItWouldShow)
{
    sim::journal().reset();
    sim::debug_disable_all();
    msg_initialized = false;
    // With CPLL enabled up to 3, level 2 shows and level 4 does not, but only once the message
    // system is up.
    sim::debug_enable("CPLL", 3);
    EXPECT_FALSE(msg_vdebug_is_enabled(0));   // before the message system is up
    EXPECT_FALSE(msg_vdebug_is_enabled(2));
    sim::initialize_messages();
    EXPECT_TRUE(msg_vdebug_is_enabled(2));
    EXPECT_FALSE(msg_vdebug_is_enabled(4));
    msg_vdebug_impl(2, "%s", KESTAVON::fmt_sprintf("line %d", 1).c_str());
    msg_vdebug_impl(4, "%s", "hidden");
    // Level 2 reached the journal and level 4 was dropped, hence one entry.
    ASSERT_EQ(sim::journal().debug.size(), 1u);
    EXPECT_EQ(sim::journal().debug[0].tag, "CPLL");
    EXPECT_EQ(sim::journal().debug[0].text, "line 1");
    sim::debug_disable_all();
    EXPECT_FALSE(msg_vdebug_is_enabled(2));
}

} // namespace
