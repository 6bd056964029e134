// Runs with the creator's keys set against their defaults (see CMakeLists.txt): the load-time
// flags hold what was set when the library was loaded; the programmable-inversion key waits for
// the first initialize_serial_data.
#include "load_time_reads.h"

#include <u2b2_ioss_tb_io96_config_creator_module.h>

#include <sim/devices/tb_io96.h>
#include <sim/journal.h>
#include <sim/settings.h>

#include <gtest/gtest.h>

#include <sim/generic_records.h>

#include "tb_translator_bench.h"

const char* host_header_error_tag() { return "TEST_PADWEAVE"; }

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

namespace {

using TbIo96CreatorFlagsPortMapTest = TB_TRANSLATOR_TEST;

// With the tie-off flag off, a driven DPRIO clock of an I/O PLL goes to the first predicate pair
// of the generic top-level step rather than the third.
TEST_F(TbIo96CreatorFlagsPortMapTest, ADrivenDprioClockGoesToTheFirstPairWhenTheTieOffFlagIsOff)
{
    TB_TRANSLATOR_BENCH bench(sim::tb_io96_params{.rows = 1, .banks_per_row = 2});
    CREATOR creator(CREATOR::BCM_SYMBOL(ZSYM::use(1, "tbio96fs_wr")));
    CDB_ATOM_NODE* pll = bench.atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "");
    CDB_ATOM_NODE* core = bench.design.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "core");
    bench.design.connect(core, DB_OUTPUT_PORT_TYPE(9), 0, pll, DB_INPUT_PORT_TYPE(469), 0);
    sim::generic_port_map_calls_reset();
    U2B2_PORT_MAP_DB db;
    creator.port_map_top_level(&db, bench.config(), &bench.chip);
    ASSERT_EQ(sim::generic_port_map_calls().size(), 1u);
    const std::vector<sim::generic_port_map_term>& mapped = sim::generic_port_map_calls()[0].mapped;
    ASSERT_EQ(mapped.size(), 1u);
    EXPECT_EQ(mapped[0].term, "DB_IPORT_DPRIO_CLK[0]");
    EXPECT_EQ(mapped[0].pair, 1u);
}

} // namespace
