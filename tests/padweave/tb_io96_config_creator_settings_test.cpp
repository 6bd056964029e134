// Runs with the creator's keys set against their defaults (see CMakeLists.txt): the load-time
// flags hold what was set when the library was loaded; the programmable-inversion key waits for
// the first initialize_serial_data.
#include "load_time_reads.h"

#include <u2b2_ioss_tb_io96_config_creator_module.h>

#include <sim/devices/tb_io96.h>
#include <sim/journal.h>
#include <sim/settings.h>

#include <gtest/gtest.h>

namespace {

using CREATOR = U2B2_TB_IO96_CONFIG_CREATOR_MODULE;

TEST(TbIo96CreatorFlagsFromSettings, TheLoadTimeFlagsHoldTheSettingsReadAtLoad)
{
    EXPECT_TRUE(U2B2_IOSS_UTILS::s_verbose_debug_mode);
    EXPECT_TRUE(U2B2_IOSS_UTILS::s_u2b2_ioss_tb_io96_config_creator_run_on_empty);
    EXPECT_FALSE(U2B2_IOSS_UTILS::s_u2b2_ioss_tb_io96_config_creator_assume_dprio_lcell_tie_off);
    unsigned reads = 0;
    for (const sim::setting_read& r : padweave_test::load_time_reads())
        if (r.key == "u2b2_ioss_tb_io96_config_creator_run_on_empty") {
            ++reads;
            EXPECT_EQ(r.value, "on");
        }
    EXPECT_EQ(reads, 1u);
}

TEST(TbIo96CreatorFlagsFromSettings, EmptyBlocksAreRunByEveryCreator)
{
    EXPECT_TRUE(CREATOR(CREATOR::BCM_SYMBOL(ZSYM::use(1, "tbio96fs_wr"))).run_on_empty_blocks());
    EXPECT_TRUE(CREATOR(CREATOR::BCM_SYMBOL(ZSYM::use(1, "tbciopio_top"))).run_on_empty_blocks());
}

TEST(TbIo96CreatorFlagsFromSettings, TheRpiHackFlagIsSetByTheSerialData)
{
    EXPECT_FALSE(U2B2_IOSS_UTILS::g_pa_dprio_clk_rpi_hack_enabled);
    const sim::tb_io96_device device({.rows = 1, .banks_per_row = 1});
    const sim::current_device_scope scope(device);
    device.register_facts();
    CREATOR creator(CREATOR::BCM_SYMBOL(ZSYM::use(1, "tbio96fs_wr")));
    CDB_CHIP_DB_ENTRY_WRAPPER entry(nullptr, nullptr, nullptr);
    creator.initialize_serial_data(&entry);
    EXPECT_TRUE(U2B2_IOSS_UTILS::g_pa_dprio_clk_rpi_hack_enabled);
    sim::clear_device_facts();
}

} // namespace
