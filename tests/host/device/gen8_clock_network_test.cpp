// The core clock network of generated generation-8 devices: clock sectors, one spine tap per
// sector that holds PLLs, clock tracks from the look-up-table sites, and each PLL's DPRIO clock pin
// fed by its own sector's tap only.
#include "device_test_support.h"

#include "sim/devices/gen8.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using SECTOR = std::pair<int, int>;

// Bundles the rows and the clock network into generator parameters. The network argument defaults
// to a default-constructed one, which is switched on; a test that needs another passes designated
// initializers, and the fields it leaves out keep their defaults.
sim::gen8_params l_rows(std::vector<unsigned> rows, sim::gen8_clock_network network = {})
{
    sim::gen8_params p;
    p.rows = std::move(rows);
    p.clock_network = network;
    return p;
}

// Every RE reachable from an RE along fan-outs, breadth first, with the path taken to it.
std::map<uint32_t, std::vector<uint32_t>> l_paths_from(const sim::device& d, uint32_t start)
{
    // The start enters with a path of one, itself, so a loop back to it finds it visited and the
    // search still ends.
    std::map<uint32_t, std::vector<uint32_t>> paths{{start, {start}}};
    std::deque<uint32_t> queue{start};
    while (!queue.empty()) {
        const uint32_t gid = queue.front();
        queue.pop_front();
        // An RE is looked up by gid and dereferenced at once, so the start and the fan-outs must
        // name REs of this device.
        for (const uint32_t next : d.find_re(gid)->fanout)
            if (paths.count(next) == 0) {
                // The queue is worked off in order of distance, so the first arrival has the
                // fewest steps; its path is kept and later arrivals are skipped. Between equally
                // short paths the order of the fan-outs decides.
                paths[next] = paths[gid];
                paths[next].push_back(next);
                queue.push_back(next);
            }
    }
    return paths;
}

// A sector number is the position divided by the sector size, rounded down: with a width of 40, x
// 30 gives 30 / 40 = 0 and x 40 gives 40 / 40 = 1.
TEST(Gen8ClockNetwork, TheDefaultRowHasTwoSectorsOfFortyByForty)
{
    // One row of two IO96 blocks at x 10 and 30 (y 10): the sites at x 10, 20, 10 (fabric), 30,
    // 30 (fabric) lie in sector (0, 0); the top site of the second block, at x 40, in (1, 0).
    const sim::gen8_device d(l_rows({4}));
    std::string why;
    ASSERT_TRUE(sim::check_device(d, &why)) << why;
    ASSERT_TRUE(d.clock_sectors.has_value());
    EXPECT_EQ(d.clock_sectors_made(), (std::vector<SECTOR>{{0, 0}, {1, 0}}));
    // IOPLL_X30_Y10_T1 is the one entry in another sector: its site lies at x 40, although its
    // name carries the block's x of 30.
    const std::map<std::string, SECTOR> expected = {
        {"IOPLL_X10_Y10_T0", {0, 0}}, {"IOPLL_X10_Y10_T1", {0, 0}}, {"FBRPLL_X10_Y10", {0, 0}},
        {"IOPLL_X30_Y10_T0", {0, 0}}, {"IOPLL_X30_Y10_T1", {1, 0}}, {"FBRPLL_X30_Y10", {0, 0}},
    };
    for (const uint32_t pll : d.pll_gids()) {
        const std::string& name = d.find_block(pll)->name;
        SCOPED_TRACE(name);
        // at() throws for a name the table lacks, so an unexpected PLL fails the test instead of
        // passing unseen.
        EXPECT_EQ(d.sector_of_pll(pll), expected.at(name));
    }
    // As many tracks as sector (0, 0) has sites; one look-up-table site per PLL site.
    EXPECT_NO_THROW(d.clock_track_gid(4));
    // Five sites, at x 10, 20, 10, 30 and 30, give tracks 0 to 4, so 5 is the first index out of
    // range. A missing track throws, whereas the missing tap below comes back as no_gid.
    EXPECT_THROW(d.clock_track_gid(5), std::out_of_range);
    EXPECT_EQ(d.lut_site_gids().size(), 6u);
    EXPECT_EQ(d.spine_tap_gid({2, 0}), sim::no_gid);
}

// Two tracks are asked for instead of the derived number, so a pin's fan-in can be written out
// whole: its sector's tap elements for tracks 0 and 1.
TEST(Gen8ClockNetwork, EachDprioPinIsFedByTheTapsOfItsSectorOnly)
{
    const sim::gen8_device d(l_rows({4}, {.tracks = 2}));
    for (const uint32_t pll : d.pll_gids()) {
        const SECTOR sector = d.sector_of_pll(pll);
        const sim::routing_element* pin = d.find_re(d.dprio_clock_re_gid(pll));
        ASSERT_NE(pin, nullptr);
        EXPECT_EQ(pin->port.block, pll);
        EXPECT_EQ(pin->port.port_type, uint32_t(469));
        // Comparing whole vectors also fixes the order by track and rules out a further source,
        // such as a tap of the neighbouring sector.
        EXPECT_EQ(pin->fanin, (std::vector<uint32_t>{d.spine_tap_re_gid(sector, 0), d.spine_tap_re_gid(sector, 1)}));
    }
    for (const SECTOR& sector : d.clock_sectors_made()) {
        const sim::block* tap = d.find_block(d.spine_tap_gid(sector));
        ASSERT_NE(tap, nullptr);
        EXPECT_EQ(tap->element, DEV_ELEMENT_CLOCK_SPINE_TAP);
        EXPECT_EQ(tap->parent, sim::no_gid);   // a top-level block
        // The tap lies in its own sector, and so do its elements.
        EXPECT_EQ(d.clock_sectors->sector_of(tap->x, tap->y), sector);
        for (unsigned t = 0; t < 2; ++t) {
            const sim::routing_element* re = d.find_re(d.spine_tap_re_gid(sector, t));
            EXPECT_EQ(re->owner, tap->gid);
            EXPECT_EQ(d.clock_sectors->sector_of(re->x, re->y), sector);
            // Tap element t takes track t and nothing else, so a signal keeps its track number on
            // the way to the PLL's pin.
            EXPECT_EQ(re->fanin, std::vector<uint32_t>{d.clock_track_gid(t)});
        }
    }
}

// The search starts at a single look-up table and must reach the PLLs of both rows, so the tracks
// have to serve the taps of different sectors.
TEST(Gen8ClockNetwork, AShortestRouteFromALookUpTablePassesOneTapItsPllsSector)
{
    const sim::gen8_device d(l_rows({4, 4}));
    const uint32_t lut_out =
        d.port_re(d.lut_site_gids().back(), sim::port_direction::output, DB_OPORT_COMBOUT, 0);
    const auto paths = l_paths_from(d, lut_out);
    for (const uint32_t pll : d.pll_gids()) {
        SCOPED_TRACE(d.find_block(pll)->name);
        const auto it = paths.find(d.dprio_clock_re_gid(pll));
        ASSERT_NE(it, paths.end());
        std::vector<uint32_t> taps;
        // The path runs from the table's output to the pin, both included; the tap elements on it
        // are picked out by their kind.
        for (const uint32_t gid : it->second)
            if (d.find_re(gid)->element == DEV_ELEMENT_CLOCK_SPINE_TAP_RE)
                taps.push_back(gid);
        // Two taps would mean a detour through a second tap, none a way round the spine. The count
        // is asserted because taps[0] is read next.
        ASSERT_EQ(taps.size(), 1u);
        EXPECT_EQ(d.find_re(taps[0])->owner, d.spine_tap_gid(d.sector_of_pll(pll)));
    }
}

TEST(Gen8ClockNetwork, TheOriginNumbersTheSectorsAndMayMakeThemNegative)
{
    const struct {
        const char* what;
        sim::gen8_clock_network network;
        std::vector<SECTOR> sectors;   // row 0 (y 10), then row 1 (y 30); sites at x 10, 20, 30, 40
    } cases[] = {
        // x: (10 + 50) / 20 = 3, (20 + 50) / 20 = 3, (30 + 50) / 20 = 4, (40 + 50) / 20 = 4;
        // y: (10 + 10) / 20 = 1, (30 + 10) / 20 = 2.
        {"sectors (3, 1) and (3, 2) among others",
         {.origin_x = -50, .origin_y = -10, .sector_width = 20, .sector_height = 20},
         {{3, 1}, {4, 1}, {3, 2}, {4, 2}}},
        // x: (10 - 100) / 20 = -4.5, down to -5; (20 - 100) / 20 = -4; (30 - 100) / 20 = -3.5, down
        // to -4; (40 - 100) / 20 = -3. y: -5 and -4 likewise.
        {"negative sectors", {.origin_x = 100, .origin_y = 100, .sector_width = 20, .sector_height = 20},
         {{-5, -5}, {-4, -5}, {-3, -5}, {-5, -4}, {-4, -4}, {-3, -4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const sim::gen8_device d(l_rows({4, 4}, c.network));
        // The order counts: row by row, and by x within a row. This is not how std::pair sorts, as
        // (4, 1) stands before (3, 2).
        EXPECT_EQ(d.clock_sectors_made(), c.sectors);
        for (const SECTOR& s : c.sectors) {
            const sim::block* tap = d.find_block(d.spine_tap_gid(s));
            ASSERT_NE(tap, nullptr);
            // A negative number keeps its sign in the name, as in SPINE_TAP_-5_-5.
            EXPECT_EQ(tap->name, "SPINE_TAP_" + std::to_string(s.first) + "_" + std::to_string(s.second));
        }
    }
}

// The two devices are built from the same row and differ in the enabled flag, so whatever else
// differs comes from the network.
TEST(Gen8ClockNetwork, WithoutTheNetworkTheRestOfTheDeviceIsTheSame)
{
    const sim::gen8_device with(l_rows({4}));
    const sim::gen8_device without(l_rows({4}, {.enabled = false}));
    EXPECT_FALSE(without.clock_sectors.has_value());
    EXPECT_TRUE(without.lut_site_gids().empty());
    EXPECT_EQ(without.dprio_clock_re_gid(without.pll_gids().front()), sim::no_gid);
    // The network comes after everything else: every other block keeps its gid and name.
    ASSERT_LT(without.blocks().size(), with.blocks().size());
    // The smaller device sets the bound. Equal names at equal indices show that the network's
    // blocks were appended and not mixed in.
    for (size_t i = 0; i < without.blocks().size(); ++i)
        EXPECT_EQ(without.blocks()[i].name, with.blocks()[i].name);
    for (size_t i = 0; i < without.routing_elements().size(); ++i)
        EXPECT_EQ(without.routing_elements()[i].name, with.routing_elements()[i].name);
    for (const sim::block& b : without.blocks())
        EXPECT_NE(b.element, DEV_ELEMENT_CLOCK_SPINE_TAP);
}

TEST(Gen8ClockNetwork, DesignFilesDescribeTheNetwork)
{
    const auto parse = [](const char* text) {
        return sim::gen8_params_from_json(nlohmann::ordered_json::parse(text));
    };
    // The six numbers differ from each other, so two fields swapped or read from the wrong key
    // would show.
    const sim::gen8_params p = parse(
        R"({"generator": "gen8", "clock_network": {"origin": [-50, -10], "sector_size": [20, 30], "tracks": 3, "lut_sites": 7}})");
    EXPECT_TRUE(p.clock_network.enabled);
    EXPECT_EQ(p.clock_network.origin_x, -50);
    EXPECT_EQ(p.clock_network.origin_y, -10);
    EXPECT_EQ(p.clock_network.sector_width, 20u);
    EXPECT_EQ(p.clock_network.sector_height, 30u);
    EXPECT_EQ(p.clock_network.tracks, 3u);
    EXPECT_EQ(p.clock_network.lut_sites, 7u);
    EXPECT_FALSE(parse(R"({"clock_network": false})").clock_network.enabled);
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {R"({"clock_network": 3})", "/device/clock_network: expected false or an object describing the clock network"},
        {R"({"clock_network": {"origin": [1]}})", "/device/clock_network/origin: expected two whole numbers"},
        {R"({"clock_network": {"sector_size": [0, 4]}})",
         "/device/clock_network/sector_size/0: expected a whole number from 1 to 65536"},
        {R"({"clock_network": {"tracks": 65}})", "/device/clock_network/tracks: expected a whole number from 0 to 64"},
        {R"({"clock_network": {"spines": 1}})", "/device/clock_network/spines: unknown key of the clock network"},
    };
    // An error names the JSON path of the offending value, down to the array index: [0, 4] fails
    // at sector_size/0, its first number. The limits are probed just outside, with 0 below 1 and
    // 65 above 64.
    for (const auto& c : bad) {
        SCOPED_TRACE(c.text);
        // ADD_FAILURE is reached when parse returns, that is, when the bad text was accepted. The
        // whole message is compared, so rewording it in the parser breaks this test.
        try {
            parse(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const sim::gen8_description_error& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

} // namespace
