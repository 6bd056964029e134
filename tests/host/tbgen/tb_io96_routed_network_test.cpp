// The generator's top-level ports and routed networks: what it makes of them, what its integrity
// check finds when one is broken, and what it refuses.
#include <cdb/cdb_re_routing.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dygr/dygr_route_info.h>
#include <u2b2/u2b2_re_to_tree_id_cache.h>

#include "sim/devices/device_file.h"
#include "sim/devices/tb_io96.h"
#include "sim/routed_network.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The nets overlap on purpose: TO_CORE[0] is a load of the first net and the driver of the second,
// and TO_CORE[1] is a load of both. X is a port that no net uses. Ports are given by bank and bare
// name, whereas nets name elements in full, as bank|port.
sim::tb_io96_params two_nets()
{
    return sim::tb_io96_params{
        .rows = 1,
        .banks_per_row = 2,
        .top_level_ports = {{"pio_0_1", "CORE_CLK[3]", true}, {"pio_0_1", "TO_CORE[0]", false},
                            {"pio_0_1", "TO_CORE[1]", false}, {"pio_0_0", "X", true}},
        .routed_nets = {{"pio_0_1", "pio_0_1|CORE_CLK[3]", {"pio_0_1|TO_CORE[0]", "pio_0_1|TO_CORE[1]"}},
                        {"pio_0_1", "pio_0_1|TO_CORE[0]", {"pio_0_1|TO_CORE[1]"}}},
    };
}

TEST(TbIo96RoutedNetworks, PortsAndNetsAreMadeAsDescribed)
{
    const sim::tb_io96_device device(two_nets());
    const sim::routing_element* clk = device.find_re("pio_0_1|CORE_CLK[3]");
    const sim::routing_element* to0 = device.find_re("pio_0_1|TO_CORE[0]");
    const sim::routing_element* to1 = device.find_re("pio_0_1|TO_CORE[1]");
    ASSERT_NE(clk, nullptr);
    ASSERT_NE(to0, nullptr);
    ASSERT_NE(to1, nullptr);
    EXPECT_TRUE(clk->top_level);
    EXPECT_EQ(clk->blc_port, "CORE_CLK[3]");
    // The third field of a port decides its direction: true, from the core, makes an output that
    // can drive a net, and false makes an input.
    EXPECT_EQ(clk->port.direction, sim::port_direction::output);
    EXPECT_EQ(to0->port.direction, sim::port_direction::input);
    const sim::block* block = device.find_block(clk->port.block);
    ASSERT_NE(block, nullptr);
    // The port's block bears the full name of the port and lies at the bank's place.
    EXPECT_EQ(block->name, "pio_0_1|CORE_CLK[3]");
    EXPECT_EQ(block->x, device.instance("pio_0_1").x);
    EXPECT_EQ(block->y, device.instance("pio_0_1").y);
    // The fan-out follows the order in which the net lists its loads.
    EXPECT_EQ(clk->fanout, (std::vector<uint32_t>{to0->gid, to1->gid}));
    EXPECT_EQ(device.edge_graph(clk->gid, to0->gid), 1);
    EXPECT_EQ(device.edge_graph(to0->gid, to1->gid), 1);

    // Networks are kept by bank, and only for banks with a net: pio_0_0 has the port X but no
    // entry.
    ASSERT_EQ(device.routed_networks.count("pio_0_1"), 1u);
    EXPECT_EQ(device.routed_networks.count("pio_0_0"), 0u);
    const CDB_RE_ROUTING& net = *device.routed_networks.at("pio_0_1");
    // Root of no RE; the drivers below it in net order, each net's loads below its driver.
    ASSERT_EQ(net.size(), 6);
    EXPECT_EQ(net.get_gid(0), 0xFFFFFFFFu);
    EXPECT_EQ(net.get_gid(net.get_first_child(0)), clk->gid);
    const int second = net.get_next_sibling(net.get_first_child(0));
    EXPECT_EQ(net.get_gid(second), to0->gid);
    EXPECT_EQ(net.get_gid(net.get_first_child(second)), to1->gid);
    EXPECT_EQ(net.get_parent(net.get_first_child(0)), 0);

    // The lookups below go through the current device, so the scope has to last until the end of
    // the test.
    const sim::current_device_scope scope(device);
    // The route part is loaded before the route information is fetched from the die.
    DMGR_UTILITY::get_current_device()->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
    const DYGR_ROUTE_INFO* route_info = DMGR_UTILITY::get_current_device()->get_die_info()->get_route_info();
    EXPECT_TRUE(route_info->is_top_level_port(clk->gid));
    EXPECT_EQ(route_info->get_top_level_graph_from_edge(clk->gid, to0->gid, 0), 1);
    // The second argument selects the direction: the output CORE_CLK[3] is found under 2 and not
    // under 1, while the input TO_CORE[0] is listed under 1.
    EXPECT_EQ(route_info->get_block_icd_port_gid(clk->port.block, 2, "CORE_CLK[3]"), clk->gid);
    EXPECT_EQ(route_info->get_block_icd_port_gid(clk->port.block, 1, "CORE_CLK[3]"), DEV_ILLEGAL_GLOBAL_ID);
    EXPECT_EQ(route_info->get_block_port_names(to0->port.block, 1), std::vector<std::string>{"TO_CORE[0]"});
    // The cache over the device's networks: a load's gid finds its node (the node of its first
    // occurrence); the root is no one's node.
    const auto cache = u2b2_get_blc_re_gid_to_cdb_re_routing_id_cache();
    ASSERT_NE(cache, nullptr);
    int id = -1;
    // TO_CORE[1] has one node under each driver. The parent checked below shows that the cache
    // gives the one under CORE_CLK[3], the first driver.
    ASSERT_TRUE(cache->get_cdb_re_routing_id(to1->gid, id));
    EXPECT_EQ(net.get_gid(id), to1->gid);
    EXPECT_EQ(net.get_parent(id), net.get_first_child(0));
    EXPECT_FALSE(cache->get_cdb_re_routing_id(0xFFFFFFFFu, id));
}

TEST(TbIo96RoutedNetworks, ADeviceWithoutNetworksHasNoCache)
{
    const sim::tb_io96_device device({.rows = 1, .banks_per_row = 1});
    const sim::current_device_scope scope(device);
    // Without networks the answer is a null pointer and not an empty cache, so callers must test
    // for it.
    EXPECT_EQ(u2b2_get_blc_re_gid_to_cdb_re_routing_id_cache(), nullptr);
}

TEST(TbIo96RoutedNetworks, TheIntegrityCheckFindsABrokenPortOrNetwork)
{
    sim::tb_io96_device device(two_nets());
    std::string why;
    // The untouched device has to pass first; otherwise the failures below would prove nothing
    // about the changes.
    ASSERT_TRUE(sim::check_tb_io96_device(device, &why)) << why;
    const uint32_t clk = device.find_re("pio_0_1|CORE_CLK[3]")->gid;
    device.mutable_re(clk).top_level = false;
    EXPECT_FALSE(sim::check_tb_io96_device(device, &why));
    EXPECT_NE(why.find("CORE_CLK[3]"), std::string::npos) << why;
    // The first defect is undone so that the second is judged alone.
    device.mutable_re(clk).top_level = true;
    const uint32_t to0 = device.find_re("pio_0_1|TO_CORE[0]")->gid;
    // The edge itself stays and only its graph number changes from 1 to 2, so the check must
    // compare graphs as well as connections.
    device.set_edge_graph(clk, to0, 2);
    EXPECT_FALSE(sim::check_tb_io96_device(device, &why));
    EXPECT_NE(why.find("routed network"), std::string::npos) << why;
}

TEST(TbIo96RoutedNetworks, WhatCannotBeBuiltIsRefused)
{
    struct CASE {
        const char* what;
        sim::tb_io96_params params;
    };
    // Each case is wrong in one respect. The repeated port differs in direction, which shows that
    // the name alone must be unique within a bank. The net of no bank names a driver that does
    // exist, and the unknown load has a valid driver.
    const CASE cases[] = {
        {"port of no bank", {.rows = 1, .banks_per_row = 1, .top_level_ports = {{"pio_0_5", "A", true}}}},
        {"port named twice", {.rows = 1, .banks_per_row = 1, .top_level_ports = {{"pio_0_0", "A", true}, {"pio_0_0", "A", false}}}},
        {"empty port name", {.rows = 1, .banks_per_row = 1, .top_level_ports = {{"pio_0_0", "", true}}}},
        {"net of no bank", {.rows = 1, .banks_per_row = 1, .routed_nets = {{"pio_1_0", "pio_0_0|phyclk_route_1", {}}}}},
        {"unknown driver", {.rows = 1, .banks_per_row = 1, .routed_nets = {{"pio_0_0", "nothing", {}}}}},
        {"unknown load", {.rows = 1, .banks_per_row = 1, .top_level_ports = {{"pio_0_0", "A", true}},
                          .routed_nets = {{"pio_0_0", "pio_0_0|A", {"nothing"}}}}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the type of the exception is fixed here, not its message.
        EXPECT_THROW(sim::tb_io96_device{c.params}, std::invalid_argument);
    }
}

// The device file's "top_level_ports" and "routed_nets": their fields, the default direction, and
// a wrong field naming itself.
TEST(TbIo96RoutedNetworks, ADeviceFileGivesItsPortsAndNets)
{
    std::string error;
    const auto device = sim::make_device(nlohmann::ordered_json::parse(R"({"generator": "tb_io96", "rows": 1,
        "banks_per_row": 1, "top_level_ports": [{"bank": "pio_0_0", "name": "A"},
        {"bank": "pio_0_0", "name": "B", "from_core": false}],
        "routed_nets": [{"bank": "pio_0_0", "driver": "pio_0_0|A", "loads": ["pio_0_0|B"]}]})"),
                                         &error);
    ASSERT_NE(device, nullptr) << error;
    const auto* tb = dynamic_cast<const sim::tb_io96_device*>(device.get());
    ASSERT_NE(tb, nullptr);
    ASSERT_EQ(tb->params().top_level_ports.size(), 2u);
    // A leaves out from_core and gets true; B shows that false is taken over.
    EXPECT_TRUE(tb->params().top_level_ports[0].from_core);
    EXPECT_FALSE(tb->params().top_level_ports[1].from_core);
    ASSERT_EQ(tb->params().routed_nets.size(), 1u);
    EXPECT_EQ(tb->params().routed_nets[0].loads, std::vector<std::string>{"pio_0_0|B"});
    // The root, the driver and its one load make 3 nodes.
    EXPECT_EQ(tb->routed_networks.at("pio_0_0")->size(), 3);

    struct ROW {
        const char* json;
        const char* error;
    };
    // The last row has no "loads", and the reader accepts that: the error is the generator's,
    // about the driver it cannot find. The rows above it fail while the file is read and name the
    // exact field.
    const ROW rows[] = {
        {R"({"generator": "tb_io96", "top_level_ports": {}})", "/device/top_level_ports: expected an array of top-level ports"},
        {R"({"generator": "tb_io96", "top_level_ports": [{"bank": "pio_0_0", "name": "A", "from_core": 1}]})",
         "/device/top_level_ports/0/from_core: expected true or false"},
        {R"({"generator": "tb_io96", "top_level_ports": [{"bank": "pio_0_0", "nam": "A"}]})",
         "/device/top_level_ports/0/nam: unknown key for a top-level port"},
        {R"({"generator": "tb_io96", "routed_nets": [{"bank": "pio_0_0", "driver": "x", "loads": "y"}]})",
         "/device/routed_nets/0/loads: expected an array of routing element names"},
        {R"({"generator": "tb_io96", "routed_nets": [{"bank": "pio_0_0", "driver": "x"}]})",
         "/device: TB IO96 device: a routed net driven by \"x\", which is no routing element"},
    };
    for (const ROW& row : rows) {
        EXPECT_EQ(sim::make_device(nlohmann::ordered_json::parse(row.json), &error), nullptr) << row.json;
        EXPECT_EQ(error, row.error);
    }
}

} // namespace
