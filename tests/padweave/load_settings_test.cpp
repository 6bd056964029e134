// Runs with every load-time key of the library set against its default (see CMakeLists.txt):
// the flags take the settings that were there when the library was loaded.
#include "load_time_reads.h"

#include <u2b2_ioss_io96b_translator_module.h>

#include <sim/settings.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct FLAG_ROW {
    const char* key;
    const char* value_read;
    const bool* flag;   // null for a file-local flag
    bool expected;
};

TEST(LoadTimeFlagsFromSettings, EveryFlagHoldsTheSettingReadAtLoad)
{
    const FLAG_ROW rows[] = {
        {"u2b2_generic_powerdown_debug", "on", &s_debug_powerdown, true},
        {"u2b2_ioss_set_iofbradapt_p2c_gpio_flyby", "off", &s_set_iofbradapt_p2c_gpio_flyby, false},
        {"u2b2_ioss_set_iofbradapt_io12_c2p_wrapback_mux_w", "off", &s_set_iofbradapt_io12_c2p_wrapback_mux_w, false},
        {"u2b2_ioss_set_iofbradapt_p2c_mux21_4bit", "off", &s_set_iofbradapt_p2c_mux21_4bit, false},
        {"u2b2_ioss_set_iofbradapt_sclk_wrapback_w", "off", &s_set_iofbradapt_sclk_wrapback_w, false},
        {"u2b2_ioss_set_iofbradapt_coreclk_wrapback_w", "off", &s_set_iofbradapt_coreclk_wrapback_w, false},
        {"u2b2_ioss_set_iofbradapt_ssm_wrapback_mux_w", "off", &s_set_iofbradapt_ssm_wrapback_mux_w, false},
        {"u2b2_ioss_set_iofbradapt_hmc_wrapback_mux_w", "off", &s_set_iofbradapt_hmc_wrapback_mux_w, false},
        {"u2b2_ioss_set_iofbradapt_phy_clk_mux", "off", &s_set_iofbradapt_phy_clk_mux, false},
        {"u2b2_ioss_set_iophyadaptwr_mux2to1_2b", "off", &s_set_iophyadaptwr_mux2to1_2b, false},
        {"u2b2_ioss_gh_io96_verbose_debug", "on", &s_verbose_debug_mode, true},
        {"u2b2_ioss_io96b_verbose_debug", "on", nullptr, true},
        {"u2b2_check_power_port_maps", "on", nullptr, true},
    };
    for (const FLAG_ROW& row : rows) {
        SCOPED_TRACE(row.key);
        unsigned reads = 0;
        for (const sim::setting_read& r : padweave_test::load_time_reads()) {
            if (r.key != row.key)
                continue;
            ++reads;
            EXPECT_EQ(r.value, row.value_read);
        }
        EXPECT_EQ(reads, 1u);
        if (row.flag != nullptr) {
            EXPECT_EQ(*row.flag, row.expected);
        }
    }
}

TEST(LoadTimeFlagsFromSettings, ChangingASettingAfterLoadChangesNoFlag)
{
    sim::settings_set("u2b2_ioss_set_iofbradapt_phy_clk_mux", "on");
    sim::settings_set("u2b2_ioss_gh_io96_verbose_debug", "off");
    EXPECT_FALSE(s_set_iofbradapt_phy_clk_mux);
    EXPECT_TRUE(s_verbose_debug_mode);
}

} // namespace
