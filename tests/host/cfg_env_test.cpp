// Runs with HOSTSIM_INI and HOSTSIM_SETTINGS set by its test entry.
#include <cfg/cfg.h>

#include <gtest/gtest.h>

TEST(CfgEnvironment, StoreFillsItselfFromTheEnvironmentOnFirstUse)
{
    EXPECT_TRUE(cfg_is_on("from_ini"));
    EXPECT_TRUE(cfg_is_on("from_env"));
    EXPECT_EQ(cfg_get_int_value("number", 0), 42);
    // The pairs are applied after the file.
    EXPECT_EQ(cfg_get_value("shared"), "env");
}
