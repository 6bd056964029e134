// Runs with the translator files' load-time keys set against their defaults (see CMakeLists.txt):
// the flags take the settings that were there when the library was loaded, and keep them.
#include "load_time_reads.h"

#include <u2b2_ioss_tb_io96_translator_cpa_fb_dly_chn.h>

#include "tb_translator_bench.h"

#include <u2b2/u2b2_blc_walker.h>

#include <sim/journal.h>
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

namespace {

// With the revision-A key on, a revision-A device gets the delay chains a revision-B one gets; the
// verbose key prints each block's classification at debug level 2.
TEST(TbIo96TranslatorLoadSettings, RevisionADevicesGetTheDelayChainsWithTheirKeyOn)
{
    TB_TRANSLATOR_BENCH b({.device = 341});
    b.load_route();
    b.config("pio_1_5")->set_blc_walker(new U2B2_BLC_WALKER());
    CDB_ATOM_NODE* t = b.atom(CDB_ATOM_TILE_CTRL_ENUM, sim::tb_io96_blc::tile_ctrl(false), "pio_1_5");
    b.design.connect(t, DB_OUTPUT_PORT_TYPE(15210), 0, t, DB_INPUT_PORT_TYPE(14543), 0);
    sim::initialize_messages();
    sim::debug_enable("U2B2_IOSS", 2);
    b.run(&TB_TRANSLATOR_BENCH::TRANSLATOR::set_tile_ctrl_feedback_delay_chain, "pio_1_5");
    std::vector<std::string> debug;
    for (const sim::debug_line& line : sim::journal().debug)
        debug.push_back(line.text);
    const std::vector<std::string> expected = {
        "CPA_FB_DLY_CHN: UFI_MODE of a0 is BYPASS", "CPA_FB_DLY_CHN: CORE_INTERFACE of pio_1_5 is MPFE",
        "CPA_FB_DLY_CHN: IO48_LOCATION of x0/tbio96_core_inst/tbio48tile_bot/x5 is BOTTOM"};
    EXPECT_EQ(debug, expected);
    sim::debug_disable_all();
    const std::string block = "pio_1_5/x0/tbio96_core_inst/tbio48tile_bot/x5/u1_0/x0/xio_phase_adjust/xio_pa_feedback_";
    EXPECT_EQ(b.lines("a_rbpa_feedback_gate"), std::vector<std::string>{block + "gate_0 a_rbpa_feedback_gate=FEEDBACK_GATE_DLY_4"});
    EXPECT_EQ(b.lines("a_rbpa_feedback_path"), std::vector<std::string>{block + "path_0 a_rbpa_feedback_path=FEEDBACK_PATH_3"});
    sim::configuration_reset();
    sim::set_current_device(nullptr);
    sim::clear_device_facts();
    sim::journal().reset();
}

} // namespace
