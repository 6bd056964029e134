// The IO96B creator's load-time flags on (the program runs with "u2b2_check_power_port_maps" and
// "u2b2_ioss_io96b_verbose_debug" set before the library loads): the closing power check with its
// path filter, and the flip-flop and BYTE debug texts at level 2.
#include "io96b_bench.h"

#include <cdb/db_port_type.h>
#include <u2b2/u2b2_port_map.h>

#include <sim/generic_records.h>
#include <sim/journal.h>

#include <gtest/gtest.h>

namespace {

class Io96bPortMapSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::journal().reset();
        sim::generic_map_calls_reset();
    }
    void TearDown() override
    {
        sim::debug_disable_all();
        sim::configuration_reset();
        sim::generic_map_calls_reset();
        sim::settings_clear();
        sim::set_current_device(nullptr);
        sim::clear_device_facts();
        sim::journal().reset();
    }
};

TEST_F(Io96bPortMapSettingsTest, ThePowerCheckRunsWithItsKeyAndItsFilterTakesThePhyControlAndCenterBlocks)
{
    IO96B_BENCH bench;
    bench.atom(CDB_ATOM_IO_OBUF_ENUM, sim::io96b_blc::buffer(0, 0, 0));
    U2B2_PORT_MAP_DB db;
    bench.creator->port_map_power(&db, bench.config(), &bench.chip);
    std::vector<std::string> expected = {"check_power_port_maps io96b_0"};
    // "io12phyctrl_wrp$" takes the wrapper of each lane but not the block below it;
    // "xiofbradapt/xcenter" the center and everything below it; "x_gpio_.*mux" and
    // "x_lvdsrx_mux/x_pin.*_mux" nothing of this bank.
    const std::string c = "power_check io96b_0/x0/xiofbradapt/xcenter";
    for (const std::string& tail :
         {std::string(), std::string("/xsclk_mux"), std::string("/xsclk_mux/xclk_wrap"), std::string("/xcoreclk_wrap"),
          std::string("/xphy_clk_mux_0"), std::string("/xphy_clk_mux_1")})
        expected.push_back(c + tail);
    for (int lane = 0; lane < 8; ++lane)
        expected.push_back("power_check io96b_0/x0/xio12phytop_" + std::to_string(lane) + "/io12phyctrl_wrp");
    std::vector<std::string> got;
    for (const std::string& line : sim::generic_map_calls())
        if (line.rfind("check_power_port_maps", 0) == 0 || line.rfind("power_check", 0) == 0)
            got.push_back(line);
    std::sort(expected.begin() + 1, expected.end());
    std::sort(got.begin() + (got.empty() ? 0 : 1), got.end());
    EXPECT_EQ(got, expected);
}

TEST_F(Io96bPortMapSettingsTest, FlipFlopAndByteMapsPrintTheirVerboseTextsAtLevelTwo)
{
    IO96B_BENCH bench;
    CDB_ATOM_NODE* ff = bench.atom(CDB_ATOM_IO_INPUT_FF_ENUM, sim::io96b_blc::gpio_register(1, 7, BLC::input));
    CDB_ATOM_NODE* byte = bench.atom(CDB_ATOM_ORDANE_BYTE_ENUM, sim::io96b_blc::byte(4));
    sim::initialize_messages();
    sim::debug_enable("U2B2_IOSS", 2);
    U2B2_PORT_MAP_DB db;
    bench.creator->port_map_timing(&db, bench.config(), &bench.chip);
    std::vector<std::string> texts;
    for (const sim::debug_line& line : sim::journal().debug)
        if (line.tag == "U2B2_IOSS" && line.level == 2)
            texts.push_back(line.text);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "IO_FF atom:'" + ff->get_string_hpath() + "' blc:'x0/xiophyadaptwr_1/x_gpio_7/xio_in_ff'",
                         "Buffer atom:'" + byte->get_string_hpath() + "' blc:'x0/xio12phytop_4/io12phy' lane_index:4"}));
}

} // namespace
