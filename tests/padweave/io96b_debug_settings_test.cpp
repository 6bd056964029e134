// The IO96B translator's load-time debug flags on (the program runs with
// "u2b2_generic_powerdown_debug" and "u2b2_ioss_gh_io96_verbose_debug" set before the library
// loads): the power-down and flip-flop debug texts at level 2, and nothing else changed.
#include "io96b_bench.h"

#include <u2b2_ioss_tb_io96_config_creator_module.h>

#include <cdb/db_port_type.h>

#include <sim/journal.h>

#include <gtest/gtest.h>

namespace {

std::vector<std::string> debug_texts()
{
    std::vector<std::string> texts;
    for (const sim::debug_line& line : sim::journal().debug)
        if (line.tag == "U2B2_IOSS" && line.level == 2)
            texts.push_back(line.text);
    return texts;
}

class Io96bDebugSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { sim::journal().reset(); }
    void TearDown() override
    {
        sim::debug_disable_all();
        sim::configuration_reset();
        sim::settings_clear();
        sim::set_current_device(nullptr);
        sim::clear_device_facts();
        sim::journal().reset();
    }
};

TEST_F(Io96bDebugSettingsTest, RegistersAndPhyPowerUpAreTextsAtLevelTwo)
{
    IO96B_BENCH bench;
    only_steps({"u2b2_ioss_gh_io96_translate_atoms", "u2b2_ioss_gh_io96_powerdown"});
    CDB_ATOM_NODE* ff = bench.atom(CDB_ATOM_IO_OUTPUT_FF_ENUM, sim::io96b_blc::gpio_register(1, 7, BLC::output));
    bench.atom(CDB_ATOM_IO_OBUF_ENUM, sim::io96b_blc::buffer(1, 3, 0));
    // Not shown without level 2.
    bench.translate();
    EXPECT_TRUE(debug_texts().empty());
    const std::vector<std::string> chip = bench.lines();
    sim::initialize_messages();
    sim::debug_enable("U2B2_IOSS", 2);
    bench.translate();
    EXPECT_EQ(debug_texts(),
              (std::vector<std::string>{
                  "Translating IO_FF atom:'" + ff->get_string_hpath() + "' blc:'x0/xiophyadaptwr_1/x_gpio_7/xio_out_ff'",
                  "U2B2_IOSS Powerdown: x0/xio12phytop_1/io12phy set to False\n",
                  "U2B2_IOSS Powerdown: x0/xio12phytop_1/io12phyctrl_wrp/io12phyctrl set to False\n"}));
    EXPECT_EQ(bench.lines(), chip);
}

TEST_F(Io96bDebugSettingsTest, TheTranslatorsVerboseFlagIsItsOwn)
{
    // Three files have a verbose flag of that name under three keys; only the IO96B translator's
    // key is on here, and the TB creators' flag, the one the library exports, stays off.
    EXPECT_FALSE(U2B2_IOSS_UTILS::s_verbose_debug_mode);
    IO96B_BENCH bench;
    only_steps({"u2b2_ioss_gh_io96_translate_atoms"});
    bench.atom(CDB_ATOM_IO_INPUT_FF_ENUM, sim::io96b_blc::gpio_register(0, 0, BLC::input));
    sim::initialize_messages();
    sim::debug_enable("U2B2_IOSS", 2);
    bench.translate();
    ASSERT_EQ(debug_texts().size(), 1u);
    EXPECT_EQ(debug_texts()[0].rfind("Translating IO_FF atom:", 0), 0u);
}

} // namespace
