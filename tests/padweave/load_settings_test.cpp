// Runs with every load-time key of the library set against its default (see CMakeLists.txt):
// each flag's key is read once, at load, and gets the setting that was there then. (The flags are
// their files' own; what they switch shows in the steps that read them.)
#include "load_time_reads.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FLAG_ROW {
    const char* key;
    const char* value_read;
};

TEST(LoadTimeFlagsFromSettings, EveryKeyIsReadOnceAtLoadAndGetsItsSetting)
{
    const FLAG_ROW rows[] = {
        {"u2b2_generic_powerdown_debug", "on"},
        {"u2b2_ioss_set_iofbradapt_p2c_gpio_flyby", "off"},
        {"u2b2_ioss_set_iofbradapt_io12_c2p_wrapback_mux_w", "off"},
        {"u2b2_ioss_set_iofbradapt_p2c_mux21_4bit", "off"},
        {"u2b2_ioss_set_iofbradapt_sclk_wrapback_w", "off"},
        {"u2b2_ioss_set_iofbradapt_coreclk_wrapback_w", "off"},
        {"u2b2_ioss_set_iofbradapt_ssm_wrapback_mux_w", "off"},
        {"u2b2_ioss_set_iofbradapt_hmc_wrapback_mux_w", "off"},
        {"u2b2_ioss_set_iofbradapt_phy_clk_mux", "off"},
        {"u2b2_ioss_set_iophyadaptwr_mux2to1_2b", "off"},
        {"u2b2_ioss_gh_io96_verbose_debug", "on"},
        {"u2b2_ioss_io96b_verbose_debug", "on"},
        {"u2b2_check_power_port_maps", "on"},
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
    }
}

} // namespace
