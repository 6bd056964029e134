/*
 * Checks how settings are stored, read and reported. Values go in as single keys, as key=value
 * pairs or from ini files, and come out through the cfg_ readers, while the journal records the
 * reads. Store and journal are reached through free functions and outlive a test, so the fixture
 * empties both first; the absent keys and the exact journal indexes below depend on that.
 */
#include <cfg/cfg.h>
#include <sim/journal.h>
#include <sim/settings.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

class CfgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::settings_clear();
        sim::journal().reset();
    }
};

TEST_F(CfgTest, BooleanValuesAndDefaults)
{
    struct CASE {
        const char* value;
        bool expected;
    };
    const CASE cases[] = {{"on", true}, {"ON", true}, {"true", true}, {"1", true},
                          {"off", false}, {"false", false}, {"0", false}, {"maybe", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        sim::settings_set("flag", c.value);
        EXPECT_EQ(cfg_is_on("flag"), c.expected);
        // This holds for "maybe" too: it reads false even with a default of true, so the default
        // serves absent keys, not unreadable values.
        EXPECT_EQ(cfg_is_on("flag", true), c.expected);   // a set value beats the default
    }
    EXPECT_FALSE(cfg_is_on("absent"));
    EXPECT_TRUE(cfg_is_on("absent", true));
    EXPECT_FALSE(cfg_is_on("absent", false));
    // The unreadable value was said.
    EXPECT_FALSE(sim::journal().events_of("settings").empty());
}

TEST_F(CfgTest, KeysMatchWithoutCase)
{
    sim::settings_set("PFAM_Skip", "on");
    EXPECT_TRUE(cfg_is_on("pfam_skip"));
    EXPECT_TRUE(cfg_is_on("PFAM_SKIP"));
}

TEST_F(CfgTest, ValuesAndIntegers)
{
    EXPECT_EQ(cfg_get_value("missing"), "");
    sim::settings_set("name", "abc");
    EXPECT_EQ(cfg_get_value("name"), "abc");
    EXPECT_EQ(cfg_get_int_value("missing", 7), 7);
    sim::settings_set("n", "-3");
    EXPECT_EQ(cfg_get_int_value("n", 7), -3);
    // The 0x prefix is honoured, so the text reads as hexadecimal 16.
    sim::settings_set("n", "0x10");
    EXPECT_EQ(cfg_get_int_value("n", 7), 16);
    // Trailing letters spoil the whole value: the result is the default 7, not the leading 12.
    sim::settings_set("n", "12abc");
    EXPECT_EQ(cfg_get_int_value("n", 7), 7);
    // Too large for a 32-bit int; the default comes back instead of a wrapped or clamped number.
    sim::settings_set("n", "99999999999");
    EXPECT_EQ(cfg_get_int_value("n", 7), 7);
}

TEST_F(CfgTest, EveryReadIsJournalledWithItsFormAndDefault)
{
    sim::settings_set("k", "on");
    cfg_is_on("k");
    cfg_is_on("other", true);
    cfg_get_value("k");
    cfg_get_int_value("count", 4);
    const auto& reads = sim::journal().settings;
    // One entry per read, in call order; the settings_set above adds none to this list.
    ASSERT_EQ(reads.size(), 4u);
    EXPECT_EQ(reads[0].form, "is_on");
    EXPECT_EQ(reads[0].value, "on");
    EXPECT_EQ(reads[1].form, "is_on_default");
    EXPECT_EQ(reads[1].default_value, "on");
    EXPECT_EQ(reads[2].form, "get_value");
    EXPECT_EQ(reads[3].form, "get_int_value");
    EXPECT_EQ(reads[3].default_value, "4");
    // For an absent key the journal holds what the caller received, here the default 4 as text.
    EXPECT_EQ(reads[3].value, "4");
}

TEST_F(CfgTest, IniFilesLoadWhole)
{
    const std::string good = ::testing::TempDir() + "cfg_good.ini";
    std::ofstream(good) << "; comment\n[x]\nalpha = on\nbeta=2\n";
    std::string error;
    ASSERT_TRUE(sim::settings_load_ini(good, &error)) << error;
    EXPECT_TRUE(cfg_is_on("alpha"));
    EXPECT_EQ(cfg_get_int_value("beta", 0), 2);

    const std::string bad = ::testing::TempDir() + "cfg_bad.ini";
    std::ofstream(bad) << "gamma=on\nthis line has no equals\n";
    EXPECT_FALSE(sim::settings_load_ini(bad, &error));
    // The first line is valid and the second is not, so the message must carry line number 2.
    EXPECT_NE(error.find(":2:"), std::string::npos) << error;
    EXPECT_FALSE(cfg_is_on("gamma"));   // nothing of a bad file is taken

    EXPECT_FALSE(sim::settings_load_ini(::testing::TempDir() + "no_such.ini", &error));
    std::remove(good.c_str());
    std::remove(bad.c_str());
}

TEST_F(CfgTest, PairsAreCheckedWhenSet)
{
    std::string error;
    // The split is at the first '=', so the value may contain more of them. An empty key, as in
    // "=x", is refused.
    EXPECT_TRUE(sim::settings_set_pair("a=b=c", &error));
    EXPECT_EQ(cfg_get_value("a"), "b=c");
    EXPECT_FALSE(sim::settings_set_pair("novalue", &error));
    EXPECT_FALSE(sim::settings_set_pair("=x", &error));
}

} // namespace
