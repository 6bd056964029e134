// What the reference-clock module asks of the host beyond the other modules: the zipper of a
// row, the search through the placer's routing graph, the I/O elements of sites, the
// memory-interface module's lanes and tile controllers, and the generators' sites.
#include "pcc_test_support.h"

#include "cio/cio_gen6.h"
#include "emif/emif.h"

#include "sim/device.h"
#include "sim/devices/device_file.h"
#include "sim/devices/gen6.h"
#include "sim/devices/gen8.h"
#include "sim/journal.h"
#include "sim/netlist_builder.h"

#include <dev/dev_device.h>
#include <fpp/fpp_resource.h>

#include <nlohmann/json.hpp>

#include <memory>

namespace {

// ---- The zipper ----

TEST(PccZipper, TheRowsZipperFromTheDeviceFactsAndMinusOneWithout)
{
    sim::device d;
    // Row 30 has its zipper at x 0 to show that 0 is a real coordinate. Only -1, given for row 20
    // below, means that nothing is known about the row.
    d.facts.zipper_x_by_row = {{10, 45}, {30, 0}};
    // for_current_device reads whichever device is current, so the scope must be open before the
    // module is attached and stay open while it is asked.
    const sim::current_device_scope scope(d);
    plain_module module;
    module.attach_to_host(PCC_HOST_CONTEXT::for_current_device(nullptr, nullptr, nullptr));
    EXPECT_EQ(module.get_zipper_x_coordinate(10), 45);
    EXPECT_EQ(module.get_zipper_x_coordinate(30), 0);
    EXPECT_EQ(module.get_zipper_x_coordinate(20), -1);
    // Without a host there is no device to ask, and the call raises an internal error instead of
    // answering -1.
    plain_module detached;
    expect_internal_error([&] { detached.get_zipper_x_coordinate(10); }, "m_place_info != NULL", "PCC", "pcc_module");
}

// The middle site is the one at place n / 2, counting from 0, and sites lie 10 apart starting at x
// 10. Four tiles give place 2 and x 30, six give place 3 and x 40, and a single tile gives place 0
// and x 10.
TEST(PccZipper, GenerationEightRowsLieAcrossTheirMiddleSitesXUnlessGiven)
{
    struct CASE {
        const char* what;
        // Number of tiles in each row, with the first row at y 10 and the second at y 30.
        std::vector<unsigned> rows;
        // One entry per row. An empty list has the x worked out for each row, while -1 leaves that
        // row out of the map altogether.
        std::vector<int> zipper_x;
        std::map<int, int> expected;   // row y -> x
    };
    const CASE cases[] = {
        // Row 0: tiles at x 10, 20, 30, 40: the site at place 2. Row 1: 10, 20, 30, 40, 50, 60.
        {"the middle sites", {4, 6}, {}, {{10, 30}, {30, 40}}},
        {"given for the first row, none for the second", {4, 6}, {25, -1}, {{10, 25}}},
        {"a row of one tile", {1}, {}, {{10, 10}}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        const sim::gen8_device d(sim::gen8_params{.rows = c.rows, .zipper_x = c.zipper_x});
        EXPECT_EQ(d.facts.zipper_x_by_row, c.expected);
    }
}

// ---- The routing-graph search ----

class PccRoutingGraphSearch : public testing::Test {
protected:
    FPP_LOCATION* make(const char* type, const char* name)
    {
        return device.create_location(FPP_SYMBOL(type), name);
    }
    FPP_RR_NODE* port(FPP_LOCATION* l, const char* p) { return FPP_RR_NODE::create(l, FPP_SYMBOL(p), false, true); }
    // Starts the result list with the source location itself. No expected list contains it, so
    // this also checks that the search replaces what the caller's vector held.
    std::vector<std::string> find(FPP_LOCATION* from, const char* from_port, const char* type, const char* to_port)
    {
        std::vector<FPP_LOCATION*> found{from};
        module.find_locs_from_fpp_rr_graph(from, FPP_SYMBOL(from_port), FPP_SYMBOL(type), FPP_SYMBOL(to_port), found,
                                           1, true);
        std::vector<std::string> names;
        for (const FPP_LOCATION* l : found)
            names.push_back(l->name());
        return names;
    }

    FPP_DEVICE device;
    // Not attached to a host: the search needs only the nodes and locations it is handed.
    plain_module module;
};

// Distance is counted in nodes from src.OUT. near.IN is two steps away; through.IN and far.IN are
// both three, and through comes first because other.X is reached before w2. beyond is missing
// because the search does not go on past an entry it has found.
TEST_F(PccRoutingGraphSearch, LocationsOfTheTypeEnteredAtThePortNearestFirstOnceEach)
{
    // src.OUT -> wire -> near.IN -> beyond.IN;  src.OUT -> w1 -> w2 -> far.IN;  wire -> other.X ->
    // through.IN (another port is walked through); wire -> wrong.IN (another type);
    // src.OUT -> w1 -> near.IN again.
    FPP_LOCATION* src = make("SRC", "src");
    FPP_LOCATION* near = make("T", "near");
    FPP_LOCATION* beyond = make("T", "beyond");
    FPP_LOCATION* far = make("T", "far");
    FPP_LOCATION* other = make("T", "other");
    FPP_LOCATION* through = make("T", "through");
    FPP_LOCATION* wrong = make("U", "wrong");
    FPP_RR_NODE* out = port(src, "OUT");
    // Created on the device rather than on a location, so these nodes are plain wiring and can
    // never be a result.
    FPP_RR_NODE* wire = FPP_RR_NODE::create(&device, true);
    FPP_RR_NODE* w1 = FPP_RR_NODE::create(&device, true);
    FPP_RR_NODE* w2 = FPP_RR_NODE::create(&device, true);
    out->add_fanout(wire);
    out->add_fanout(w1);
    w1->add_fanout(w2);
    w2->add_fanout(port(far, "IN"));
    wire->add_fanout(port(near, "IN"));
    // Looks up the port made in the line before, so that line has to come first.
    near->rr_node(FPP_SYMBOL("IN"))->add_fanout(port(beyond, "IN"));
    wire->add_fanout(port(other, "X"));
    other->rr_node(FPP_SYMBOL("X"))->add_fanout(port(through, "IN"));
    wire->add_fanout(port(wrong, "IN"));
    // A second way to the same port, which must not list near twice.
    w1->add_fanout(near->rr_node(FPP_SYMBOL("IN")));
    EXPECT_EQ(find(src, "OUT", "T", "IN"), (std::vector<std::string>{"near", "through", "far"}));
    EXPECT_EQ(find(src, "OUT", "U", "IN"), std::vector<std::string>{"wrong"});
    // A location without that port, and no location at all, find nothing.
    EXPECT_TRUE(find(src, "NONE", "T", "IN").empty());
    // Filled beforehand, so that an empty list afterwards proves the search cleared it even
    // without a starting location.
    std::vector<FPP_LOCATION*> found{src};
    module.find_locs_from_fpp_rr_graph(nullptr, FPP_SYMBOL("OUT"), FPP_SYMBOL("T"), FPP_SYMBOL("IN"), found, 1, true);
    EXPECT_TRUE(found.empty());
}

TEST_F(PccRoutingGraphSearch, AnInternalNodeOfThePortIsNoEntry)
{
    FPP_LOCATION* src = make("SRC", "src");
    FPP_LOCATION* t = make("T", "t");
    // The first flag marks the node as internal, where port() passes false. Type and port name
    // match the search, so the flag alone decides the outcome.
    FPP_RR_NODE* inside = FPP_RR_NODE::create(t, FPP_SYMBOL("IN"), true, true);
    port(src, "OUT")->add_fanout(inside);
    EXPECT_TRUE(find(src, "OUT", "T", "IN").empty());
}

// ---- The I/O elements of sites and the memory-interface module ----

// A generated device with the I/O module, the generation-6 PLL module's locations stand-in (a
// location per PLL block) and the memory-interface module attached.
struct emif_bench {
    // The scope is opened on the device here, before the body asks for the current device's
    // context.
    explicit emif_bench(const sim::gen6_params& params) : device(params), scope(device)
    {
        io.reset(CIO::create_gen6_module());
        emif.reset(EMIF::create_emif_gen6_module());
        const PCC_HOST_CONTEXT context = PCC_HOST_CONTEXT::for_current_device(netlist.top(), nullptr, nullptr);
        // The cast gives the three list entries one common pointer type; without it the loop's
        // list could not be deduced.
        for (PCC_MODULE* m : {io.get(), emif.get(), static_cast<PCC_MODULE*>(&plain)}) {
            m->attach_to_host(context);
            m->set_device(&fpp_device);
        }
    }
    // The order matters: the I/O module makes the clusters that lanes take as children, and the
    // PLL locations must exist before the memory-interface module looks for them, or it leaves the
    // tile controllers out.
    void create_device()
    {
        io->create_device();
        // The I/O PLL module's locations, as far as the memory-interface module needs them.
        for (const uint32_t pll : device.pll_gids())
            plain.create_location(pll);
        emif->create_device();
    }
    // Gives null for a block without a location, which the tests use to check that something was
    // not created.
    FPP_LOCATION* location(uint32_t gid) const { return fpp_device.get_location_by_payload(gid); }

    // Declared ahead of the scope because members are built in this order and the scope refers to
    // the device.
    sim::gen6_device device;
    sim::current_device_scope scope;
    sim::netlist_builder netlist;
    FPP_DEVICE fpp_device;
    // Declared after the device model and the netlist, so the modules are destroyed before the
    // things they point to.
    std::unique_ptr<PCC_MODULE> io, emif;
    plain_module plain;
};

TEST(CioSiteIoElements, TheElementOfASiteLiesBelowEveryClusterOfItsSite)
{
    // Two banks of two clusters make four clusters per site, numbered 0 to 3 across both banks. A
    // second site shows that an element does not pick up its neighbour's clusters.
    emif_bench bench(sim::gen6_params{.columns = 1, .sites_per_column = 2, .banks_per_site = 2,
                                      .clusters_per_bank = 2});
    // Only the I/O module is run, as the elements do not depend on the other two.
    bench.io->create_device();
    for (unsigned s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        FPP_LOCATION* element = bench.location(bench.device.io_element_gid(0, s));
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->type(), FPP_SYMBOL("DIFF_IO_PAD"));
        std::vector<FPP_LOCATION*> clusters;
        for (unsigned k = 0; k < 4; ++k)
            clusters.push_back(bench.location(bench.device.cluster_gid(0, s, k)));
        EXPECT_EQ(element->parents(), clusters);
    }
}

// The same module is asked before and after the atom is added, so its answer has to come from the
// netlist at the time of the call and not from the time it was attached.
TEST(EmifDevice, RequiredOnlyForLanesOrTileControllers)
{
    struct CASE {
        const char* what;
        CDB_ATOM_TYPE atom;
        bool required;
    };
    const CASE cases[] = {
        {"an input buffer", CDB_ATOM_IO_IBUF_ENUM, false},
        {"a 12-pin lane", CDB_ATOM_IO_12_LANE_ENUM, true},
        {"a tile controller", CDB_ATOM_TILE_CTRL_ENUM, true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        emif_bench bench(sim::gen6_params{});
        EXPECT_FALSE(bench.emif->is_required());
        bench.netlist.add_atom(c.atom, "atom");
        EXPECT_EQ(bench.emif->is_required(), c.required);
    }
}

// Keeps the order of the input, so comparisons against it also check the order of parents.
std::vector<std::string> location_names(const std::vector<FPP_LOCATION*>& locations)
{
    std::vector<std::string> names;
    for (const FPP_LOCATION* l : locations)
        names.push_back(l->name());
    return names;
}

TEST(EmifDevice, TileControllersFedFromThePllsClockAndLanesAboveTheirClusters)
{
    // One site of 2 banks x 4 clusters: lane j holds clusters 2j and 2j + 1; lane 2 is 3 V.
    sim::gen6_params params{.columns = 1, .sites_per_column = 1, .banks_per_site = 2};
    // The name is made of the site's x and y and the lane's number, here lane 2 of the only site.
    params.lanes_3v = {"IO_LANE_X1_Y2_L2"};
    emif_bench bench(params);
    // Reset after the bench is built, so that the journal line checked at the end comes from
    // create_device.
    sim::journal().reset();
    bench.create_device();
    const sim::gen6_device& d = bench.device;
    FPP_LOCATION* tile = bench.location(d.tile_ctrl_gid(0, 0));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->type(), FPP_SYMBOL("TILE_CTRL"));
    FPP_LOCATION* pll = bench.location(d.pll_gids().front());
    const FPP_RR_NODE* lvds = pll->rr_node(FPP_SYMBOL("OPORT_IOPLL_LVDS_CLK"));
    ASSERT_NE(lvds, nullptr);
    // Exactly one fanout, since the device has one site and so one tile controller for this clock
    // to feed.
    ASSERT_EQ(lvds->fanouts().size(), 1u);
    EXPECT_EQ(lvds->fanouts()[0], tile->rr_node(FPP_SYMBOL("CLK0_IN")));
    for (unsigned j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        FPP_LOCATION* lane = bench.location(d.lane_gid(0, 0, j));
        ASSERT_NE(lane, nullptr);
        EXPECT_EQ(lane->type(), FPP_SYMBOL("IO_LANE"));
        EXPECT_EQ(lane->has_resource(FPP_SYMBOL("LANE_3V")), j == 2);
        // Output j of the tile controller goes to lane j and to nothing else.
        const FPP_RR_NODE* out = tile->rr_node(FPP_SYMBOL("CLKS_OUT" + std::to_string(j)));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->fanouts(), std::vector<FPP_RR_NODE*>{lane->rr_node(FPP_SYMBOL("CLKS_IN"))});
        // Lane 0 holds clusters 0 and 1, and lane 3 holds 6 and 7, which uses up the site's eight
        // clusters.
        EXPECT_EQ(lane->children(), (std::vector<FPP_LOCATION*>{bench.location(d.cluster_gid(0, 0, 2 * j)),
                                                                bench.location(d.cluster_gid(0, 0, 2 * j + 1))}));
        // Every lane lies in the site's address/command group and x36 group and in an x4 group of
        // its own; lanes 0 and 1, 2 and 3 form pairs of 18 pins.
        const std::string site = "IO_TILE_X1_Y2_";
        // Asserted because the checks below pick the parents by position. In the last name j / 2
        // puts lanes 0 and 1 into pair 0, and lanes 2 and 3 into pair 1.
        ASSERT_EQ(location_names(lane->parents()),
                  (std::vector<std::string>{site + "ADDR_CMD_GRP", site + "DQ_X36", site + "DQ_X4_" + std::to_string(j),
                                            site + "DQ_X18_" + std::to_string(j / 2)}));
        EXPECT_TRUE(lane->parents()[1]->has_resource(FPP_SYMBOL("DQ_X36")));
        EXPECT_TRUE(lane->parents()[2]->has_resource(FPP_SYMBOL("DQ_X4")));
        EXPECT_TRUE(lane->parents()[3]->has_resource(FPP_SYMBOL("DQ_X18")));
        // A group offers the resource of its own width, so a pair of lanes must not pass for an
        // x36 group.
        EXPECT_FALSE(lane->parents()[3]->has_resource(FPP_SYMBOL("DQ_X36")));
        EXPECT_TRUE(lane->has_resource(FPP_SYMBOL("LANE_TYPE"), FPP_VAL(FPP_SYMBOL("ADDR_CMD_LANE"))));
        EXPECT_TRUE(lane->has_resource(FPP_SYMBOL("RDATA_EN_SRC_ID"), FPP_VAL(7)));
        // The site's interface location holds its groups; the die's holds every site's.
        ASSERT_EQ(location_names(lane->parents()[0]->parents()), std::vector<std::string>{site + "EMIF_GROUP"});
        // Climbs from the address/command group to the site's interface location and from there to
        // the die's.
        EXPECT_EQ(location_names(lane->parents()[0]->parents()[0]->parents()), std::vector<std::string>{"EMIF_GROUP"});
    }
    // The tile controller belongs to the site's interface location directly as well as to its
    // address/command group, while the lanes reach the former only through their groups.
    EXPECT_EQ(location_names(tile->parents()),
              (std::vector<std::string>{"IO_TILE_X1_Y2_EMIF_GROUP", "IO_TILE_X1_Y2_ADDR_CMD_GRP"}));
    EXPECT_EQ(sim::journal().events_of("module").back(), "EMIF_GEN6 create_device: 1 tile controllers, 4 lanes, 2 x18 lane pairs");
    // The symbols the reference-clock and design stages look up.
    for (const char* s : {"EMIF_GROUP", "WIREDECK_GROUP", "DQ_GRP", "CLKS_OUT3"})
        EXPECT_NE(FPP_SYMBOL::lookup(s), FPP_SYMBOL::NULL_VALUE()) << s;
}

// Runs the two modules by hand instead of through the bench's create_device, which skips the step
// that makes the PLL locations.
TEST(EmifDevice, ATileControllerWhosePllHasNoLocationIsLeftOut)
{
    emif_bench bench(sim::gen6_params{.columns = 1, .sites_per_column = 2});
    bench.io->create_device();
    bench.emif->create_device();
    EXPECT_EQ(bench.location(bench.device.tile_ctrl_gid(0, 0)), nullptr);
    // The lanes go with their tile controller: without it they get no location either.
    EXPECT_EQ(bench.location(bench.device.lane_gid(0, 0, 0)), nullptr);
}

// ---- The generators' sites ----

TEST(RefclkGenerators, GenerationEightTilesCarryTheirReferenceClockAndMemoryInterfaceBlocks)
{
    // One row of four tiles, addressed as two blocks of two tiles. One lane of the first tile is
    // made a 3 V lane.
    const sim::gen8_device d(sim::gen8_params{.rows = {4}, .lanes_3v = {"IO_LANE_X10_Y10_T1_L3"}});
    for (unsigned b = 0; b < 2; ++b)
        for (unsigned t = 0; t < 2; ++t) {
            SCOPED_TRACE(testing::Message() << "block " << b << " tile " << t);
            const sim::block& refclk = *d.find_block(d.refclk_gid(b, t));
            EXPECT_EQ(refclk.element, DEV_ELEMENT_REFCLK);
            EXPECT_EQ(refclk.parent, d.tile_gid(b, t));
            const sim::block& tile = *d.find_block(d.tile_gid(b, t));
            EXPECT_EQ(refclk.x, tile.x);
            EXPECT_EQ(refclk.y, tile.y);
            unsigned lanes = 0, elements = 0, tiles = 0;
            for (const uint32_t child : tile.children) {
                // Each comparison gives 0 or 1, so adding it counts the children of that kind.
                const DEV_ELEMENT_ENUM e = d.find_block(child)->element;
                // Both kinds of lane count. Otherwise the tile with the 3 V lane would come out at
                // three instead of four.
                lanes += e == DEV_ELEMENT_IO_LANE || e == DEV_ELEMENT_IO_LANE_3V;
                elements += e == DEV_ELEMENT_DIFF_IO_PAD;
                tiles += e == DEV_ELEMENT_TILE_CTRL;
            }
            EXPECT_EQ(lanes, 4u);
            EXPECT_EQ(elements, 1u);
            EXPECT_EQ(tiles, 1u);
        }
    EXPECT_EQ(d.find_block("IO_LANE_X10_Y10_T1_L3")->element, DEV_ELEMENT_IO_LANE_3V);
    // The neighbouring lane of the same tile stays an ordinary one, so the setting reaches only
    // the lane that was named.
    EXPECT_EQ(d.find_block("IO_LANE_X10_Y10_T1_L2")->element, DEV_ELEMENT_IO_LANE);
}

TEST(RefclkGenerators, SiteKindsPadNumbersAndThreeVoltLanesOfGenerationSix)
{
    // Two sites but only one site kind: the first site gets it, and the second falls back to
    // IO_TILE_A as the next checks show.
    const sim::gen6_device d(sim::gen6_params{.columns = 2, .sites_per_column = 1, .pads_per_cluster = 1,
                                              .site_kinds = {DEV_ELEMENT_IO_TILE_C}, .first_pad_number = 22,
                                              .lanes_3v = {"IO_LANE_X3_Y2_L0"}});
    EXPECT_EQ(d.find_block(d.site_gid(0, 0))->element, DEV_ELEMENT_IO_TILE_C);
    EXPECT_EQ(d.find_block(d.site_gid(1, 0))->element, DEV_ELEMENT_IO_TILE_A);
    // With one pad per cluster the number is 22 plus the cluster's place, so cluster 3 gets 22 + 3
    // = 25. The count starts again in the second column, where only the x in the name changes.
    EXPECT_EQ(d.find_pad(d.pad_gid(0, 0, {0, 0}))->name, "P22X1Y2");
    EXPECT_EQ(d.find_pad(d.pad_gid(1, 0, {3, 0}))->name, "P25X3Y2");
    // X3 is the x of the second column, so its lane 0 becomes the 3 V lane and lane 0 of the first
    // column does not.
    EXPECT_EQ(d.find_block(d.lane_gid(1, 0, 0))->element, DEV_ELEMENT_IO_LANE_3V);
    EXPECT_EQ(d.find_block(d.lane_gid(0, 0, 0))->element, DEV_ELEMENT_IO_LANE);

    struct REFUSED {
        const char* what;
        sim::gen6_params params;
    };
    // Both sets of parameters are well formed but do not fit the device, so the constructor itself
    // has to refuse them.
    const REFUSED refused[] = {
        {"a site kind of no reference-clock site", {.site_kinds = {DEV_ELEMENT_IO_BANK}}},
        {"a 3 V lane the device lacks", {.lanes_3v = {"IO_LANE_X9_Y9_L0"}}},
    };
    for (const REFUSED& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_THROW(sim::gen6_device{r.params}, std::invalid_argument);
    }
    EXPECT_THROW(sim::gen8_device(sim::gen8_params{.lanes_3v = {"IO_LANE_X9_Y9_L0"}}), std::invalid_argument);
}

TEST(RefclkGenerators, DesignFileKeys)
{
    // Shared by the calls below; streamed into the assertions, it tells why a device was not made.
    std::string error;
    const auto gen6 = sim::make_device(nlohmann::ordered_json::parse(R"({"generator": "gen6", "columns": 1,
        "sites_per_column": 1, "site_kinds": [1394], "first_pad_number": 70, "lanes_3v": ["IO_LANE_X1_Y2_L1"]})"),
                                       &error);
    ASSERT_NE(gen6, nullptr) << error;
    EXPECT_NE(gen6->find_pad("P70X1Y2"), nullptr);
    // The file gives site kinds as numbers, and 1394 comes out as IO_TILE_B.
    EXPECT_EQ(gen6->find_block("IO_TILE_X1_Y2")->element, DEV_ELEMENT_IO_TILE_B);
    EXPECT_EQ(gen6->find_block("IO_LANE_X1_Y2_L1")->element, DEV_ELEMENT_IO_LANE_3V);
    const auto gen8 = sim::make_device(
        nlohmann::ordered_json::parse(R"({"generator": "gen8", "rows": [4], "zipper_x": [15], "lanes_3v": []})"), &error);
    ASSERT_NE(gen8, nullptr) << error;
    // The given 15 takes the place of the middle site's x, which would be 30 for a row of four
    // tiles.
    EXPECT_EQ(gen8->facts.zipper_x_by_row, (std::map<int, int>{{10, 15}}));

    struct BAD {
        const char* json;
        const char* error;
    };
    // A value of the wrong type or range is reported with the path of the key and, in an array,
    // its index: "x" is the second entry, hence site_kinds/1. A number that only the generator can
    // judge is reported under "/device" with the generator's own text. -2 is refused because the
    // range ends at -1, the mark for a row without a zipper.
    const BAD bad[] = {
        {R"({"generator": "gen6", "site_kinds": [1391, "x"]})", "/device/site_kinds/1: expected a whole number"},
        {R"({"generator": "gen6", "lanes_3v": "IO_LANE_X1_Y2_L1"})", "/device/lanes_3v: expected an array of lane names"},
        {R"({"generator": "gen6", "site_kinds": [4101]})",
         "/device: generation-6 device: site kind 4101 is no reference-clock site kind (1391, 1393, 1838, 1840 or 1394)"},
        {R"({"generator": "gen8", "zipper_x": [-2]})", "/device/zipper_x/0: expected a whole number from -1 to 65535"},
    };
    for (const BAD& b : bad) {
        SCOPED_TRACE(b.json);
        // A refused description gives no device and replaces the text of the previous case, so
        // each message is compared in full.
        EXPECT_EQ(sim::make_device(nlohmann::ordered_json::parse(b.json), &error), nullptr);
        EXPECT_EQ(error, b.error);
    }
}

} // namespace
