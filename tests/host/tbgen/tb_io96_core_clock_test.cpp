// The core-clock pins of the TB IO96 generator's CPA and tile-controller sites: with
// core_clock_pins every bank's core-clock inputs are driven from top-level ports of the core, and
// the banks not above the MPFE get feedback outputs that drive top-level ports into the core, as
// the route information answers them; without it the die is as before. Also the integrity
// check's view of the pins, a name the pins need taken already, a routed net over the pins and
// the device file's "core_clock_pins".
#include "tbgen_fixture.h"

#include <cdb/cdb_re_routing.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dygr/dygr_route_info.h>

#include "sim/devices/device_file.h"
#include "sim/devices/tb_io96.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using sim::tb_io96_device;
using sim::tb_io96_params;

class TbIo96CoreClock : public TB_GENERATOR_TEST {};

// The neighbours of an RE in one direction, as RE gids.
std::vector<unsigned> l_fanin(const DYGR_ROUTE_INFO& info, unsigned gid)
{
    std::vector<unsigned> gids;
    for (auto it = info.begin_fanin_gids(gid); it != info.end_fanin_gids(gid); ++it)
        gids.push_back(*it | sim::re_gid_flag);
    return gids;
}
std::vector<unsigned> l_fanout(const DYGR_ROUTE_INFO& info, unsigned gid)
{
    std::vector<unsigned> gids;
    for (auto it = info.begin_fanout_gids(gid); it != info.end_fanout_gids(gid); ++it)
        gids.push_back(*it | sim::re_gid_flag);
    return gids;
}

// Device 341 has pio_1_5 and pio_1_4 above its MPFE.
const tb_io96_params k_device_341{.device = 341, .traits = {58}, .core_clock_pins = true};

TEST_F(TbIo96CoreClock, EveryBanksCoreClockInputsAreDrivenFromTopLevelPortsOfTheCore)
{
    const tb_io96_device d(k_device_341);
    const DYGR_ROUTE_INFO* info = route(d);
    struct ROW {
        DB_INPUT_PORT_TYPE port;
        const char* pin;
        const char* top_level;
    };
    const ROW rows[] = {
        {DB_INPUT_PORT_TYPE(727), "cpa_core_clk", "core_clk_to_cpa"},
        {DB_INPUT_PORT_TYPE(14543), "tile_ctrl_core_clk", "core_clk_to_tile_ctrl"},
    };
    for (const char* bank : {"pio_0_0", "pio_1_3", "pio_1_4", "pio_1_5"}) {
        const sim::tb_io96_instance& inst = d.instance(bank);
        for (const ROW& row : rows) {
            SCOPED_TRACE(std::string(bank) + " " + row.pin);
            const unsigned pin = info->get_input_port_re_gid(inst.gid, row.port, 0);
            ASSERT_NE(pin, DEV_ILLEGAL_GLOBAL_ID);
            EXPECT_EQ(info->get_name(pin), std::string(bank) + "|" + row.pin);
            EXPECT_FALSE(info->is_top_level_port(pin));
            // One hop back lies the top-level port, the pin of a block of its own that drives
            // into the bank.
            const std::vector<unsigned> fanin = l_fanin(*info, pin);
            ASSERT_EQ(fanin.size(), 1u);
            EXPECT_TRUE(info->is_top_level_port(fanin[0]));
            EXPECT_EQ(info->get_name(fanin[0]), std::string(bank) + "|" + row.top_level);
            EXPECT_EQ(d.find_re(fanin[0])->blc_port, row.top_level);
            EXPECT_EQ(d.find_block(info->get_blc_place_block_gid(fanin[0]))->name, std::string(bank) + "|" + row.top_level);
            EXPECT_EQ(info->get_output_port_of_re_gid(fanin[0]).port_type, 30503u);
            EXPECT_TRUE(l_fanin(*info, fanin[0]).empty());
        }
        EXPECT_EQ(inst.cpa_core_clock, info->get_input_port_re_gid(inst.gid, DB_INPUT_PORT_TYPE(727), 0));
        EXPECT_EQ(inst.tile_ctrl_core_clock, info->get_input_port_re_gid(inst.gid, DB_INPUT_PORT_TYPE(14543), 0));
    }
}

TEST_F(TbIo96CoreClock, FeedbackOutputsDriveTheCoreExceptAboveTheMpfe)
{
    const tb_io96_device d(k_device_341);
    const DYGR_ROUTE_INFO* info = route(d);
    struct ROW {
        DB_OUTPUT_PORT_TYPE port;
        const char* pin;
        const char* top_level;
    };
    const ROW rows[] = {
        {DB_OUTPUT_PORT_TYPE(689), "cpa_feedback", "cpa_feedback_to_core"},
        {DB_OUTPUT_PORT_TYPE(15210), "tile_ctrl_feedback", "tile_ctrl_feedback_to_core"},
    };
    for (const char* bank : {"pio_0_0", "pio_1_3"}) {
        const sim::tb_io96_instance& inst = d.instance(bank);
        EXPECT_EQ(inst.cpa_feedback, sim::no_gid);
        for (const ROW& row : rows) {
            SCOPED_TRACE(std::string(bank) + " " + row.pin);
            const unsigned pin = info->get_output_port_re_gid(inst.gid, row.port, 0);
            ASSERT_NE(pin, DEV_ILLEGAL_GLOBAL_ID);
            EXPECT_EQ(info->get_name(pin), std::string(bank) + "|" + row.pin);
            const std::vector<unsigned> fanout = l_fanout(*info, pin);
            ASSERT_EQ(fanout.size(), 1u);
            EXPECT_TRUE(info->is_top_level_port(fanout[0]));
            EXPECT_EQ(info->get_name(fanout[0]), std::string(bank) + "|" + row.top_level);
            EXPECT_EQ(d.find_re(fanout[0])->blc_port, row.top_level);
            EXPECT_EQ(info->get_input_port_of_re_gid(fanout[0]).port_type, 30502u);
            EXPECT_TRUE(l_fanout(*info, fanout[0]).empty());
        }
        EXPECT_EQ(inst.cpa_core_feedback, info->get_output_port_re_gid(inst.gid, DB_OUTPUT_PORT_TYPE(689), 0));
        EXPECT_EQ(inst.tile_ctrl_core_feedback,
                  info->get_output_port_re_gid(inst.gid, DB_OUTPUT_PORT_TYPE(15210), 0));
    }
    // Above the MPFE the feedback pins stay the MPFE's: no edges, no second pin, no top-level port.
    for (const char* bank : {"pio_1_4", "pio_1_5"}) {
        SCOPED_TRACE(bank);
        const sim::tb_io96_instance& inst = d.instance(bank);
        EXPECT_EQ(inst.cpa_core_feedback, sim::no_gid);
        EXPECT_EQ(inst.tile_ctrl_core_feedback, sim::no_gid);
        EXPECT_EQ(info->get_output_port_re_gid(inst.gid, DB_OUTPUT_PORT_TYPE(689), 0), inst.cpa_feedback);
        EXPECT_EQ(info->get_output_port_re_gid(inst.gid, DB_OUTPUT_PORT_TYPE(15210), 0), inst.tile_ctrl_feedback);
        EXPECT_TRUE(l_fanout(*info, inst.cpa_feedback).empty());
        EXPECT_TRUE(l_fanout(*info, inst.tile_ctrl_feedback).empty());
        EXPECT_EQ(d.find_block(std::string(bank) + "|cpa_feedback_to_core"), nullptr);
    }
}

// Twelve banks, two of them above the MPFE: 6 PHY-clock elements a bank, 2 feedback pins a bank
// above the MPFE and the MPFE wire; the key adds 2 core-clock pins and 2 top-level pins a bank,
// and 2 feedback pins and 2 top-level pins a bank not above the MPFE; one block a top-level port.
TEST_F(TbIo96CoreClock, TheKeyAloneAddsThePinsAndWithoutItTheDieIsAsBefore)
{
    tb_io96_params without = k_device_341;
    without.core_clock_pins = false;
    const tb_io96_device before(without);
    EXPECT_EQ(before.routing_elements().size(), 12u * 6 + 2 * 2 + 1);
    EXPECT_EQ(before.blocks().size(), 12u + 2);
    EXPECT_EQ(before.core_clock_ports(), 0u);
    for (const sim::tb_io96_instance& inst : before.instances()) {
        EXPECT_EQ(inst.cpa_core_clock, sim::no_gid);
        EXPECT_EQ(inst.tile_ctrl_core_clock, sim::no_gid);
        EXPECT_EQ(inst.cpa_core_feedback, sim::no_gid);
        EXPECT_EQ(inst.tile_ctrl_core_feedback, sim::no_gid);
    }
    const DYGR_ROUTE_INFO* info = route(before);
    EXPECT_EQ(info->get_input_port_re_gid(before.instance("pio_1_3").gid, DB_INPUT_PORT_TYPE(14543), 0),
              DEV_ILLEGAL_GLOBAL_ID);

    const tb_io96_device after(k_device_341);
    EXPECT_EQ(after.routing_elements().size(), 12u * 6 + 2 * 2 + 1 + 12 * 4 + 10 * 4);
    EXPECT_EQ(after.blocks().size(), 12u + 2 + 12 * 2 + 10 * 2);
    EXPECT_EQ(after.core_clock_ports(), 12u * 2 + 10 * 2);
    // The pins come after everything else, so the elements made before keep their gids.
    for (size_t i = 0; i < before.routing_elements().size(); ++i)
        EXPECT_EQ(after.routing_elements()[i].name, before.routing_elements()[i].name);
}

TEST_F(TbIo96CoreClock, TheIntegrityCheckFindsPinsThatAreNotTheGenerators)
{
    std::string why;
    tb_io96_device unmarked({.rows = 1, .banks_per_row = 2, .core_clock_pins = true});
    ASSERT_TRUE(sim::check_tb_io96_device(unmarked, &why)) << why;
    unmarked.set_top_level_port(unmarked.find_re("pio_0_1|core_clk_to_tile_ctrl")->gid, false);
    EXPECT_FALSE(sim::check_tb_io96_device(unmarked, &why));
    EXPECT_EQ(why, "pio_0_1: its core-clock pin tile_ctrl_core_clk is not wired to its top-level port "
                   "core_clk_to_tile_ctrl");

    tb_io96_device renamed({.rows = 1, .banks_per_row = 2, .core_clock_pins = true});
    renamed.mutable_re(renamed.instance("pio_0_0").cpa_core_feedback).element = DEV_ELEMENT_IO96CORE_INTF_FS_RE;
    EXPECT_FALSE(sim::check_tb_io96_device(renamed, &why));
    EXPECT_EQ(why, "pio_0_0: its core-clock pin cpa_feedback is not the generator's");

    tb_io96_device stray({.rows = 1, .banks_per_row = 2, .core_clock_pins = true});
    stray.add_wire(DEV_ELEMENT_IO96_RE, "stray");
    EXPECT_FALSE(sim::check_tb_io96_device(stray, &why));
    EXPECT_EQ(why, "the die has routing elements that are no bank's PHY-clock pins or route");
}

TEST_F(TbIo96CoreClock, ANameThePinsNeedMustBeFree)
{
    const tb_io96_params taken{.rows = 1,
                               .banks_per_row = 2,
                               .top_level_ports = {{.bank = "pio_0_1", .name = "core_clk_to_cpa"}},
                               .core_clock_pins = true};
    try {
        const tb_io96_device d(taken);
        FAIL() << "a taken name was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(),
                     "TB IO96 device: \"pio_0_1|core_clk_to_cpa\" is taken, and the core-clock pins need the name");
    }
}

// The pins are made before the routed nets, so a bank's network can run over them.
TEST_F(TbIo96CoreClock, ARoutedNetCanNameThePins)
{
    const tb_io96_device d({.rows = 1,
                            .banks_per_row = 2,
                            .routed_nets = {{.bank = "pio_0_0",
                                             .driver = "pio_0_0|core_clk_to_tile_ctrl",
                                             .loads = {"pio_0_0|tile_ctrl_core_clk"}}},
                            .core_clock_pins = true});
    const auto network = d.routed_networks.find("pio_0_0");
    ASSERT_NE(network, d.routed_networks.end());
    ASSERT_EQ(network->second->size(), 3);
    EXPECT_EQ(network->second->get_gid(1), d.find_re("pio_0_0|core_clk_to_tile_ctrl")->gid);
    EXPECT_EQ(network->second->get_gid(2), d.instance("pio_0_0").tile_ctrl_core_clock);
    // The edge the generator made serves the net: no second one.
    EXPECT_EQ(d.find_re(d.instance("pio_0_0").tile_ctrl_core_clock)->fanin.size(), 1u);
    EXPECT_EQ(d.edge_graph(network->second->get_gid(1), network->second->get_gid(2)), 1);
}

TEST_F(TbIo96CoreClock, ADeviceFileAsksForThePins)
{
    std::string error;
    const auto device = sim::make_device(
        nlohmann::ordered_json::parse(R"({"generator": "tb_io96", "rows": 1, "banks_per_row": 2,
                                          "core_clock_pins": true})"),
        &error);
    ASSERT_NE(device, nullptr) << error;
    const auto* tb = dynamic_cast<const tb_io96_device*>(device.get());
    ASSERT_NE(tb, nullptr);
    EXPECT_TRUE(tb->params().core_clock_pins);
    EXPECT_NE(tb->instance("pio_0_1").tile_ctrl_core_clock, sim::no_gid);

    EXPECT_EQ(sim::make_device(nlohmann::ordered_json::parse(R"({"generator": "tb_io96", "core_clock_pins": 1})"),
                               &error),
              nullptr);
    EXPECT_EQ(error, "/device/core_clock_pins: expected true or false");
}

} // namespace
