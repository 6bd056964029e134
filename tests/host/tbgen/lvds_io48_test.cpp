// The logical-I/O generator's configuration side: 48-pin LVDS tile instances over I/O tiles, the
// atoms placed in them, top-level ports, routes, block-level port names and routed networks with
// embedded sub-networks; its integrity check, its refusals and the device file's keys.
#include <cdb/cdb_re_routing.h>
#include <cdb/db_port_type.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dygr/dygr_route_info.h>
#include <u2b2/u2b2_generic.h>
#include <u2b2/u2b2_netlist.h>

#include "sim/configuration_run.h"
#include "sim/devices/device_file.h"
#include "sim/devices/logical_io.h"
#include "sim/netlist_builder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using sim::logical_io_device;
using sim::logical_io_params;

// Resets simulator state that is reached through free functions rather than through the fixture,
// so a test that registers a device or places atoms leaves nothing behind for the next one.
class LvdsIo48Generator : public ::testing::Test {
protected:
    void TearDown() override
    {
        // TearDown runs after the test body has returned, when a device that was local to it is
        // already destroyed. The registered pointer has to be dropped here, or the next test could
        // reach a dead object through it.
        sim::set_current_device(nullptr);
        sim::configuration_reset();
        sim::clear_device_facts();
    }
};

// Instance and port names are looked up as symbols of the configuration-model name space, so a
// plain string has to be interned there before it can be passed to the model.
ZSYM bcm(const char* text) { return ZSYM::use(ZSYM_NS_CONFIG_MODEL, text); }

// One column of two I/O tiles (x 1, y 2 and y 6), both with an instance, a logical PLL with the
// configuration's pins on the first.
logical_io_params two_tiles()
{
    // The common starting point: tests copy it and change one or two fields. Tile {0, 0} carries
    // the blocks named X1_Y2 or X1Y2, and tile {0, 1} those at y 6.
    logical_io_params p;
    p.layout.columns = 1;
    p.layout.sites_per_column = 2;
    // The list is assigned explicitly because later tests dereference it, with p.plls->push_back
    // and (*p.plls)[0], and rely on it holding this one entry.
    p.plls = std::vector<sim::logical_pll_site>{{.tile = {0, 0}, .config_ports = true, .outclks = 2}};
    // Only lvds_a declares an inversion port; the difference between the two instances is what the
    // is_rpi_port checks rely on.
    p.lvds_tiles = {{.name = "lvds_a", .tile = {0, 0}, .rpi_ports = {"tx"}}, {.name = "lvds_b", .tile = {0, 1}}};
    return p;
}

TEST_F(LvdsIo48Generator, EveryBlockOfAnIoTileIsALocationOfItsTileInstance)
{
    const logical_io_device d(two_tiles());
    const DBCM_DEVICE& cm = d.config_model();
    const DBCM_TREE& tree = cm.get_tree();
    // Fatal on purpose, since the loop below indexes the two nodes.
    ASSERT_EQ(d.lvds_nodes().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // Both instances share one node type and hang directly below the root, so they are told
        // apart by instance name, not by type.
        EXPECT_STREQ(tree.get_type(d.lvds_nodes()[i]).cname(), "io48tilelvds");
        EXPECT_EQ(tree.get_parent(d.lvds_nodes()[i]), tree.get_root());
    }
    struct ROW {
        const char* block;
        const char* instance;
    };
    // The rows mix the tile's own block, pin buffers and both kinds of PLL block. Each must
    // resolve to the instance at its own y, so IBUF_P0 appears twice: at y 2 it belongs to lvds_a,
    // at y 6 to lvds_b.
    const ROW rows[] = {
        {"IO_TILE_X1_Y2", "lvds_a"},       {"IBUF_P0X1Y2", "lvds_a"}, {"OBUF_P3X1Y2", "lvds_a"},
        {"LOGICAL_PLL_X1_Y2_0", "lvds_a"}, {"IOPLL_X1_Y2", "lvds_a"}, {"IBUF_P0X1Y6", "lvds_b"},
        {"IO_TILE_X1_Y6", "lvds_b"},
    };
    for (const ROW& r : rows) {
        // A location is built from the block's gid alone; no instance name goes in, so the model
        // has to find the instance itself.
        const DBCM_LOCATION at{d.find_block(r.block)->gid};
        EXPECT_STREQ(cm.get_intent_instance(at).get_name(), r.instance) << r.block;
    }
    // An instance's coordinates are the x and y found in its blocks' names, not the column and
    // site of the parameters: site {0, 1} comes back as {1, 6}.
    EXPECT_TRUE(cm.get_instance_coords(bcm("lvds_a")) == (U2B2_COORD{1, 2}));
    EXPECT_TRUE(cm.get_instance_coords(bcm("lvds_b")) == (U2B2_COORD{1, 6}));
    // The inversion port is declared on its tile only.
    EXPECT_TRUE(cm.is_rpi_port(cm.get_port_handle(d.lvds_nodes()[0], bcm("tx"))));
    EXPECT_FALSE(cm.is_rpi_port(cm.get_port_handle(d.lvds_nodes()[1], bcm("tx"))));
    // A name that was never declared answers false even on the tile that does have an inversion
    // port.
    EXPECT_FALSE(cm.is_rpi_port(cm.get_port_handle(d.lvds_nodes()[0], bcm("rx"))));
}

TEST_F(LvdsIo48Generator, ATileWithoutAnInstanceHoldsNoLocation)
{
    logical_io_params p = two_tiles();
    // Removes lvds_b, the last entry. The I/O tile at y 6 stays in the layout, so its blocks can
    // still be found but belong to no instance.
    p.lvds_tiles.pop_back();
    const logical_io_device d(p);
    EXPECT_EQ(d.config_model().get_instance_id({d.find_block("IBUF_P0X1Y6")->gid}), DBCM_TREE::INVALID);
    // place_atom takes no netlist argument, yet its results are read through a view of this one,
    // so the builder is set up before any atom is placed.
    sim::netlist_builder netlist;
    // Two different refusals: first a block that exists but has no instance over it, then a name
    // that is no block at all. Both return false instead of throwing.
    EXPECT_FALSE(d.place_atom(7, "IBUF_P0X1Y6"));
    EXPECT_FALSE(d.place_atom(7, "NO_SUCH_BLOCK"));
    const U2B2_NETLIST::CDB_NETLIST view(netlist.top());
    // A refused placement must leave no trace: atom 7 still has no location group after both
    // attempts.
    EXPECT_TRUE(view.get_location_group_symbol(7).is_null());
}

TEST_F(LvdsIo48Generator, AnAtomPlacedInATileGetsItsGroupItsBlockAndThePathBelowTheTile)
{
    const logical_io_device d(two_tiles());
    sim::netlist_builder netlist;
    const U2B2_NETLIST::CDB_NETLIST view(netlist.top());
    struct ROW {
        unsigned atom;
        const char* block;
        const char* path;
    };
    // The path starts below the tile instance and never names it, so nothing in it says lvds_a or
    // lvds_b. IBUF_P0X1Y2 ends in XIBUF0 and OBUF_P3X1Y6 in XOBUF3, while the block of the tile
    // itself gives an empty path.
    const ROW rows[] = {
        {40, "IBUF_P0X1Y2", "XIOBANK0/XIOCLUSTER0/XIBUF0"},
        {41, "OBUF_P3X1Y6", "XIOBANK0/XIOCLUSTER1/XOBUF3"},
        {42, "LOGICAL_PLL_X1_Y2_0", "XLOGICALPLL0"},
        {43, "IO_TILE_X1_Y2", ""},
    };
    for (const ROW& r : rows) {
        // Placement must succeed before the lookups below mean anything, so a failure here ends
        // the test.
        ASSERT_TRUE(d.place_atom(r.atom, r.block)) << r.block;
        EXPECT_STREQ(view.get_location_group_symbol(r.atom).cname(), "IO_48_LVDS_TILE") << r.block;
        EXPECT_EQ(view.get_location(r.atom).gid, d.find_block(r.block)->gid) << r.block;
        EXPECT_EQ(U2B2_GENERIC::UTILS::get_blc_instance_path(r.atom), r.path) << r.block;
    }
}

// The logical PLL's configuration pins, and the reference-clock pins alone without them.
TEST_F(LvdsIo48Generator, ALogicalPllWithConfigurationPortsHasThePinsThePortMapsRead)
{
    logical_io_params p = two_tiles();
    // The second PLL goes on the tile at y 6 and leaves config_ports at its default, which makes
    // it the counterpart without configuration pins.
    p.plls->push_back({.tile = {0, 1}});
    const logical_io_device d(p);
    const uint32_t with = d.find_block("LOGICAL_PLL_X1_Y2_0")->gid;
    const uint32_t without = d.find_block("LOGICAL_PLL_X1_Y6_0")->gid;
    using sim::port_direction;
    // Each row is checked twice, present on the first PLL and absent on the second. The outclks
    // value of 2 gives output clock indexes 0 and 1.
    for (const auto& [direction, kind, index] :
         std::vector<std::tuple<port_direction, uint32_t, uint16_t>>{{port_direction::input, DB_IPORT_LOGICAL_PLL_CORE_REFCLK, 0},
                                                                   {port_direction::input, DB_IPORT_LOGICAL_PLL_RESET, 0},
                                                                   {port_direction::output, DB_OPORT_LOGICAL_PLL_LOCKED, 0},
                                                                   {port_direction::output, DB_OPORT_IOPLL_OUTCLK, 0},
                                                                   {port_direction::output, DB_OPORT_IOPLL_OUTCLK, 1}}) {
        EXPECT_NE(d.port_re(with, direction, kind, index), sim::no_gid) << kind << "[" << index << "]";
        EXPECT_EQ(d.port_re(without, direction, kind, index), sim::no_gid) << kind << "[" << index << "]";
    }
    // Two output clocks: no third.
    EXPECT_EQ(d.port_re(with, port_direction::output, DB_OPORT_IOPLL_OUTCLK, 2), sim::no_gid);
    // The PLL without configuration pins still has its reference clock, so the missing pins above
    // do not come from a block that has no ports at all.
    EXPECT_NE(d.port_re(without, port_direction::input, DB_IPORT_REFCLK, 0), sim::no_gid);
}

// Top-level ports and routes as the route information answers them: marked top level, named at
// block level, and the route's end hops steps along the fan-out.
TEST_F(LvdsIo48Generator, TopLevelPortsAndRoutesAreWhatTheRouteInformationAnswers)
{
    logical_io_params p = two_tiles();
    // from_core gives the direction as seen at the port: a port driven from the core becomes an
    // output that feeds the tile, and the other one an input that the tile drives.
    p.top_level_ports = {{.tile = "lvds_a", .name = "TX", .from_core = true}, {.tile = "lvds_a", .name = "rx", .from_core = false}};
    // Endpoints are written as block|port, with a top-level port under its instance name. A route
    // of n hops has n edges and so n - 1 wires between its ends: 3 hops make two wires, 1 hop
    // joins the ends directly.
    p.routes = {{.from = "lvds_a|TX", .to = "OBUF_P0X1Y2|DB_IPORT_OBUF_IN[0]", .hops = 3},
                {.from = "IBUF_P1X1Y2|DB_OPORT_BUF_OUT[0]", .to = "lvds_a|rx", .hops = 1}};
    p.blc_ports = {{"IOPLL_X1_Y2|DB_IPORT_REFCLK[0]", "refclk_in"}};
    const logical_io_device d(p);
    // Must come before the die is fetched, because get_current_device below answers with the
    // device registered here.
    sim::set_current_device(&d);
    DEV_DIE_INFO* die = DMGR_UTILITY::get_current_device()->get_die_info();
    // The route part is loaded before the route information is asked for.
    die->load_part(DEV_DIE_PART_ROUTE, "");
    const DYGR_ROUTE_INFO* route = die->get_route_info();

    const sim::routing_element* tx = d.find_re("lvds_a|TX");
    const sim::routing_element* rx = d.find_re("lvds_a|rx");
    ASSERT_NE(tx, nullptr);
    ASSERT_NE(rx, nullptr);
    EXPECT_TRUE(route->is_top_level_port(tx->gid));
    EXPECT_TRUE(route->is_top_level_port(rx->gid));
    EXPECT_EQ(tx->port.direction, sim::port_direction::output);
    EXPECT_EQ(rx->port.direction, sim::port_direction::input);
    EXPECT_EQ(tx->blc_port, "TX");
    // The port is also a block of its own under the same name, and that block is not marked as
    // contained.
    EXPECT_FALSE(d.find_block("lvds_a|TX")->contained);

    // TX -> wire -> wire -> the output buffer's data input.
    uint32_t at = tx->gid;
    // Follows one edge per step, so three steps cross both wires and end on the buffer's input.
    // Requiring exactly one fan-out each time keeps the walk unambiguous and shows that the route
    // does not branch.
    for (int step = 0; step < 3; ++step) {
        const sim::routing_element* re = d.find_re(at);
        ASSERT_EQ(re->fanout.size(), 1u) << step;
        at = re->fanout[0];
    }
    EXPECT_EQ(at, d.find_re("OBUF_P0X1Y2|DB_IPORT_OBUF_IN[0]")->gid);
    const sim::routing_element* ibuf_out = d.find_re("IBUF_P1X1Y2|DB_OPORT_BUF_OUT[0]");
    // The single-hop route puts the port straight into the buffer's fan-out. Only membership is
    // tested, not the size of the fan-out.
    EXPECT_NE(std::find(ibuf_out->fanout.begin(), ibuf_out->fanout.end(), rx->gid), ibuf_out->fanout.end());

    const uint32_t iopll = d.find_block("IOPLL_X1_Y2")->gid;
    EXPECT_EQ(route->get_block_port_names(iopll, 1), std::vector<std::string>{"refclk_in"});
    // The reverse lookup: the block-level name leads back to the routing element it was given to.
    EXPECT_EQ(route->get_block_icd_port_gid(iopll, 1, "refclk_in"), d.find_re("IOPLL_X1_Y2|DB_IPORT_REFCLK[0]")->gid);
}

// A routed net per tile; with hipi its loads lie in an embedded sub-network, which the
// navigation passes through from the driver, the partner found through the id map.
TEST_F(LvdsIo48Generator, ARoutedNetThroughAnEmbeddedSubNetworkLeadsFromTheDriverToItsLoads)
{
    // Both variants must give the same driver, loads and sibling order; only the answers about the
    // embedded part may differ.
    for (const bool hipi : {false, true}) {
        SCOPED_TRACE(hipi ? "embedded" : "flat");
        logical_io_params p = two_tiles();
        p.top_level_ports = {{.tile = "lvds_a", .name = "rx", .from_core = false},
                             {.tile = "lvds_a", .name = "rx2", .from_core = false}};
        p.routed_nets = {{.tile = "lvds_a", .driver = "IBUF_P0X1Y2|DB_OPORT_BUF_OUT[0]",
                          .loads = {"lvds_a|rx", "lvds_a|rx2"}, .hipi = hipi}};
        const logical_io_device d(p);
        // Checked first because at() below would throw if the tile had no network. lvds_b, for
        // which no net was given, must have no entry.
        ASSERT_EQ(d.routed_networks.count("lvds_a"), 1u);
        EXPECT_EQ(d.routed_networks.count("lvds_b"), 0u);
        const CDB_RE_ROUTING& net = *d.routed_networks.at("lvds_a");
        const uint32_t driver = d.find_re("IBUF_P0X1Y2|DB_OPORT_BUF_OUT[0]")->gid;
        // Id 0 stands for no routing element and the driver sits at id 1, so navigation starts
        // from 1.
        EXPECT_EQ(net.get_gid(0), sim::no_gid);
        ASSERT_EQ(net.get_gid(1), driver);
        const int first = net.get_first_child(1);
        ASSERT_GE(first, 0);
        // Children come in the order of the loads list: rx first, then rx2, then -1 for no further
        // sibling.
        EXPECT_EQ(net.get_gid(first), d.find_re("lvds_a|rx")->gid);
        const int second = net.get_next_sibling(first);
        ASSERT_GE(second, 0);
        EXPECT_EQ(net.get_gid(second), d.find_re("lvds_a|rx2")->gid);
        EXPECT_EQ(net.get_next_sibling(second), -1);
        // Even when the loads lie in the sub-network, their parent is reported as the driver's id,
        // not as an id on the boundary.
        EXPECT_EQ(net.get_parent(first), 1);
        EXPECT_EQ(net.is_hipi_id(2), hipi);
        if (hipi) {
            // Partners must be mutual: going from id 2 to its partner and back has to end at 2
            // again.
            EXPECT_EQ(net.get_hipi_partner(net.get_hipi_partner(2)), 2);
        }
        // No routes were given in these parameters, so this edge in the device's graph comes from
        // the routed net itself.
        EXPECT_EQ(d.edge_graph(driver, d.find_re("lvds_a|rx")->gid), 1);
    }
}

TEST_F(LvdsIo48Generator, TheIntegrityCheckFindsABrokenTopLevelPort)
{
    logical_io_params p = two_tiles();
    p.top_level_ports = {{.tile = "lvds_a", .name = "rx", .from_core = false}};
    logical_io_device d(p);
    std::string why;
    // The untouched device has to pass first; otherwise the failure below could not be put down to
    // the one flag that is changed.
    ASSERT_TRUE(sim::check_logical_io_device(d, &why)) << why;
    // Clears only the mark. The element, its name and its block stay, so the check has to notice
    // that the port and its mark disagree.
    d.mutable_re(d.find_re("lvds_a|rx")->gid).top_level = false;
    EXPECT_FALSE(sim::check_logical_io_device(d, &why));
    EXPECT_NE(why.find("top-level port lvds_a|rx"), std::string::npos) << why;
}

struct REFUSED {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing;
    // whatever a case needs must be written inside it.
    void (*change)(logical_io_params&);
    const char* says;   // a piece of the reason given
};

TEST_F(LvdsIo48Generator, ConfigurationParametersItCannotBuildAreRefused)
{
    // Limits are probed just outside the allowed range: site 2 where the layout has sites 0 and 1,
    // hops 0 and 21 for a range of 1 to 20, and 17 output clocks where 16 are allowed.
    const REFUSED cases[] = {
        {"a tile outside the layout", [](logical_io_params& p) { p.lvds_tiles[1].tile.site = 2; }, "which the layout does not have"},
        {"two instances of one name", [](logical_io_params& p) { p.lvds_tiles[1].name = "lvds_a"; }, "two tile instances named \"lvds_a\""},
        {"two instances over one tile", [](logical_io_params& p) { p.lvds_tiles[1].tile = {0, 0}; }, "two tile instances over one I/O tile"},
        {"an instance name with a slash", [](logical_io_params& p) { p.lvds_tiles[1].name = "a/b"; }, "a tile instance named \"a/b\""},
        {"a top-level port of no instance", [](logical_io_params& p) { p.top_level_ports = {{.tile = "lvds_c", .name = "x"}}; }, "which is no tile instance"},
        {"a top-level port twice",
         [](logical_io_params& p) { p.top_level_ports = {{.tile = "lvds_a", .name = "x"}, {.tile = "lvds_a", .name = "x"}}; }, "which is empty or taken"},
        {"a route to no element", [](logical_io_params& p) { p.routes = {{.from = "IBUF_P0X1Y2|DB_OPORT_BUF_OUT[0]", .to = "nowhere"}}; }, "a route to \"nowhere\", which is no routing element"},
        {"a route of no hops",
         [](logical_io_params& p) { p.routes = {{.from = "IBUF_P0X1Y2|DB_OPORT_BUF_OUT[0]", .to = "OBUF_P0X1Y2|DB_IPORT_OBUF_IN[0]", .hops = 0}}; }, "of 0 hops (1 to 20)"},
        {"a route of 21 hops",
         [](logical_io_params& p) { p.routes = {{.from = "IBUF_P0X1Y2|DB_OPORT_BUF_OUT[0]", .to = "OBUF_P0X1Y2|DB_IPORT_OBUF_IN[0]", .hops = 21}}; }, "of 21 hops (1 to 20)"},
        {"a block-level name on a wire", [](logical_io_params& p) {
             // Two hops are needed so that a wire exists. It is named after both ends of the route
             // plus its number, here 1, and the refusal must be about its kind, not about an
             // unknown name.
             p.routes = {{.from = "IBUF_P0X1Y2|DB_OPORT_BUF_OUT[0]", .to = "OBUF_P0X1Y2|DB_IPORT_OBUF_IN[0]", .hops = 2}};
             p.blc_ports = {{"IBUF_P0X1Y2|DB_OPORT_BUF_OUT[0]|TO|OBUF_P0X1Y2|DB_IPORT_OBUF_IN[0]|1", "w"}};
         }, "which is no block port"},
        {"a routed net of no instance", [](logical_io_params& p) { p.routed_nets = {{.tile = "lvds_c", .driver = "IBUF_P0X1Y2|DB_OPORT_BUF_OUT[0]"}}; }, "a routed net of \"lvds_c\", which is no tile instance"},
        {"a routed net load of no element",
         [](logical_io_params& p) { p.routed_nets = {{.tile = "lvds_a", .driver = "IBUF_P0X1Y2|DB_OPORT_BUF_OUT[0]", .loads = {"x"}}}; }, "a routed net load \"x\", which is no routing element"},
        {"17 output clocks", [](logical_io_params& p) { (*p.plls)[0].outclks = 17; }, "more than 16 output clocks"},
    };
    for (const REFUSED& c : cases) {
        // Every case starts from fresh parameters, so one change cannot hide or cause the refusal
        // of another.
        logical_io_params p = two_tiles();
        c.change(p);
        try {
            const logical_io_device d(p);
            // Not fatal, so the remaining cases still run. An exception of another type is not
            // caught here and fails the test.
            ADD_FAILURE() << c.what << ": built";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST_F(LvdsIo48Generator, TheDeviceFileGivesTheConfigurationSide)
{
    // The PLL entry names no tile, yet its block is looked up at X1_Y2 below, so it lands on the
    // first tile by default. The routed net uses the top-level port t0|tx as its driver.
    const nlohmann::ordered_json description = nlohmann::ordered_json::parse(R"({
        "generator": "logical_io", "family": 28, "columns": 1, "sites_per_column": 1,
        "plls": [{"config_ports": true, "outclks": 1}],
        "lvds_tiles": [{"name": "t0", "column": 0, "site": 0, "rpi_ports": ["tx"]}],
        "top_level_ports": [{"tile": "t0", "name": "tx", "from_core": true}],
        "routes": [{"from": "t0|tx", "to": "OBUF_P0X1Y2|DB_IPORT_OBUF_IN[0]", "hops": 2}],
        "blc_ports": {"IOPLL_X1_Y2|DB_IPORT_REFCLK[0]": "refclk_in"},
        "routed_nets": [{"tile": "t0", "driver": "t0|tx", "loads": ["OBUF_P0X1Y2|DB_IPORT_OBUF_IN[0]"], "hipi": true}]
    })");
    std::string error;
    const std::unique_ptr<sim::device> made = sim::make_device(description, &error);
    ASSERT_NE(made, nullptr) << error;
    // make_device returns the base type, so the cast also proves that the "generator" key selected
    // the logical-I/O device.
    const auto* d = dynamic_cast<const logical_io_device*>(made.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->lvds_nodes().size(), 1u);
    EXPECT_TRUE(d->find_re("t0|tx")->top_level);
    EXPECT_EQ(d->find_re("IOPLL_X1_Y2|DB_IPORT_REFCLK[0]")->blc_port, "refclk_in");
    EXPECT_TRUE(d->routed_networks.at("t0")->is_hipi_id(2));
    EXPECT_NE(d->port_re(d->find_block("LOGICAL_PLL_X1_Y2_0")->gid, sim::port_direction::output, DB_OPORT_IOPLL_OUTCLK, 0),
              sim::no_gid);

    // A copy of the description that was just accepted, with one key added, so the refusal can
    // only come from that key.
    nlohmann::ordered_json bad = description;
    bad["lvds_tiles"][0]["colour"] = 1;
    EXPECT_EQ(sim::make_device(bad, &error), nullptr);
    // The message gives the path to the offending key, including the array index: entry 0 of
    // lvds_tiles, below /device.
    EXPECT_EQ(error, "/device/lvds_tiles/0/colour: unknown key for a tile instance");
}

} // namespace
