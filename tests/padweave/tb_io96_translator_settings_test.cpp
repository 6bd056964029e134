// Runs with the translator files' load-time keys set against their defaults (see CMakeLists.txt):
// the flags take the settings that were there when the library was loaded, and keep them.
#include "load_time_reads.h"

#include <u2b2_ioss_tb_io96_translator_cpa_fb_dly_chn.h>

#include <sim/settings.h>

#include <gtest/gtest.h>

namespace {

TEST(TbIo96TranslatorLoadSettings, EveryKeyIsReadOnceAtLoadAndItsFlagKeepsIt)
{
    struct ROW {
        const char* key;
        const char* value_read;
    };
    const ROW rows[] = {
        {"u2b2_ioss_cpa_feedback_delay_chain_verbose_debug", "on"},
        {"u2b2_ioss_enable_cpa_delay_chain_setting_on_reva", "on"},
        {"U2B2_IOSS_UFI_RESET_DEBUG_VERBOSE", "on"},   // read in upper case, set here in lower case
    };
    for (const ROW& row : rows) {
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
    EXPECT_TRUE(U2B2_IOSS_BLOCK_DLY_CHN::verbose);
    EXPECT_TRUE(U2B2_IOSS_BLOCK_DLY_CHN::enable_cpa_delay_chain_setting_on_reva);

    sim::settings_set("u2b2_ioss_enable_cpa_delay_chain_setting_on_reva", "off");
    EXPECT_TRUE(U2B2_IOSS_BLOCK_DLY_CHN::enable_cpa_delay_chain_setting_on_reva);
}

} // namespace
