// The generation-8 generator and device model (create_device) on generated devices.
//
// An IO96 block of the generator: tile 0 ("TBIO48TILE_BOT") and tile 1 ("TBIO48TILE_TOP"), each
// with one I/O-bank PLL (base implementation 600), and a fabric-feeding PLL (601); PLLs are listed
// tile 0, tile 1, fabric, block by block. With mpfe_hops n the tile-0 PLL's output 14857 reaches
// an MPFE element (3295) n steps away.
#include "gen8_test_support.h"

#include "sim/devices/device_file.h"

#include <dev/dev_die_info.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using TEXTS = std::vector<std::string>;

// The resource names as resource_texts prints them. The tests compare whole lists, so the order of
// the resources at a location is checked along with their presence.
const std::string k_lock = "IO_TILE_LOCK_ID";
const std::string k_bank = "IO48_IOPLL_LOCATION";
const std::string k_top = "IO96_TOP_IOPLL_LOCATION";
const std::string k_fabric = "FBRPLL_LOCATION";
const std::string k_normal = "NORMAL_SS_FEEDBACK";
// An option is printed with its choices in braces, in the order they were added.
const std::string k_zdb = "ZDB_EXT_FEEDBACK {ZDB_EXT_IO ZDB_EXT_FBR}";
// The suffix marks a location that has the option without owning it, as the fabric-feeding PLL
// does with the option of its block's bottom bank PLL.
const std::string k_zdb_shared = k_zdb + " (shared)";
const std::string k_useable = "USEABLE_IOPLL";

// A block in row 0 with the generator's default tiles and fabric-feeding PLL. At the default of 0
// hops no PLL of the block is MPFE-adjacent.
sim::gen8_io96 l_block(uint16_t x, unsigned mpfe_hops = 0)
{
    sim::gen8_io96 b;
    b.x = x;
    b.mpfe_hops = mpfe_hops;
    return b;
}

// Describes the device by its blocks instead of by row sizes. The order of the list is the index
// used by bank_pll_gid and fabric_pll_gid, whatever the x coordinates are.
sim::gen8_params l_blocks(std::vector<sim::gen8_io96> blocks)
{
    sim::gen8_params p;
    p.io96 = std::move(blocks);
    return p;
}

TEST(Gen8Generator, EveryParameterSetPassesTheIntegrityCheck)
{
    // Picked for their shapes: the defaults, blocks listed against their x order, MPFE distances
    // on both sides of the 20-step reach, rows including one of odd size, and the other family
    // with the smallest banks.
    const std::vector<sim::gen8_params> sets = {
        {}, l_blocks({l_block(10, 3), l_block(4, 3)}), l_blocks({l_block(10, 20), l_block(30, 21)}),
        [] {
            sim::gen8_params p;
            p.rows = {4, 6, 8, 12, 5};
            return p;
        }(),
        [] {
            sim::gen8_params p;
            p.family = 28;
            p.clusters_per_bank = 1;
            p.pads_per_cluster = 1;
            return p;
        }(),
    };
    for (const sim::gen8_params& p : sets) {
        const sim::gen8_device d(p);
        std::string why;
        // check_device gives its reason through "why", which is printed only when the check fails.
        EXPECT_TRUE(sim::check_device(d, &why)) << why;
    }
}

TEST(Gen8Generator, RowsGiveTwoTilesPerBlockAndCoordinatesByPlace)
{
    sim::gen8_params p;
    p.rows = {4, 5};
    const sim::gen8_device d(p);
    // Row 0: two blocks at x 10 and 30; row 1: three blocks, the last with one tile.
    ASSERT_EQ(d.io96_blocks().size(), 5u);
    // Pairs of row and x. Blocks stand 20 apart, starting at x 10 in each row, and rows are 20
    // apart as well: y is 10 in row 0 and 10 + 20 * 1 = 30 in row 1.
    const std::vector<std::pair<unsigned, uint16_t>> expected = {{0, 10}, {0, 30}, {1, 10}, {1, 30}, {1, 50}};
    for (unsigned i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const sim::block* io96 = d.find_block(d.io96_gid(i));
        EXPECT_EQ(io96->element, DEV_ELEMENT_IO96);
        EXPECT_EQ(io96->x, expected[i].second);
        EXPECT_EQ(io96->y, 10 + 20 * expected[i].first);
        EXPECT_EQ(d.find_block(d.bank_pll_gid(i, 0))->x, expected[i].second);
        EXPECT_EQ(d.find_block(d.tile_gid(i, 0))->instance_name, "TBIO48TILE_BOT");
        EXPECT_EQ(d.find_block(d.fabric_pll_gid(i))->instance_name, "XFBRPLL");
    }
    // The PLL of tile 1 stands 10 to the right of the one in tile 0: 10 + 10 = 20.
    EXPECT_EQ(d.find_block(d.bank_pll_gid(0, 1))->x, 20);
    EXPECT_EQ(d.find_block(d.tile_gid(0, 1))->instance_name, "TBIO48TILE_TOP");
    EXPECT_EQ(d.io96_blocks()[4].tiles.size(), 1u);
    // The last site of a row of 5 has no partner, so block 4 has no tile 1. Asking for it throws
    // instead of returning the id of some other element.
    EXPECT_THROW(d.bank_pll_gid(4, 1), std::out_of_range);
    // 9 bank PLLs and 5 fabric PLLs: the part's I/O PLL count by default.
    EXPECT_EQ(d.pll_gids().size(), 14u);
    EXPECT_EQ(d.facts.resource_counts.at(10), 14u);
    EXPECT_EQ(d.facts.family, 29);
}

TEST(Gen8Generator, MpfeElementSitsTheGivenNumberOfStepsFromTheTileZeroPll)
{
    const sim::gen8_device d(l_blocks({l_block(10, 3)}));
    // The walk starts at the routing element of the tile-0 PLL's output and follows the fanout
    // from there.
    uint32_t re = d.port_re(d.bank_pll_gid(0, 0), sim::port_direction::output, DB_OPORT_IOPLL_AUX_CLKOUT, 0);
    for (int step = 0; step < 3; ++step) {
        // A single fanout at each step leaves one possible path, so the distance is exact. The
        // assertion also keeps front() from being called on an empty list.
        ASSERT_EQ(d.find_re(re)->fanout.size(), 1u);
        re = d.find_re(re)->fanout.front();
    }
    // After three steps the walk stands on the MPFE element itself, which is what mpfe_hops 3
    // promises.
    EXPECT_EQ(re, d.mpfe_re_gid(0));
    EXPECT_EQ(d.find_re(re)->element, DEV_ELEMENT_MPFE);
}

TEST(Gen8Generator, RefusesWhatItCannotBuild)
{
    sim::gen8_params family;
    family.family = 15;
    EXPECT_THROW(sim::gen8_device{family}, std::invalid_argument);
    sim::gen8_io96 three_tiles;
    // One tile more than a block can have.
    three_tiles.tiles = {"A", "B", "C"};
    EXPECT_THROW(sim::gen8_device{l_blocks({three_tiles})}, std::invalid_argument);
    sim::gen8_io96 coordinates;
    // A single PLL coordinate, while the block has its two default tiles.
    coordinates.pll_x = {1};
    EXPECT_THROW(sim::gen8_device{l_blocks({coordinates})}, std::invalid_argument);
    // Two blocks at one x of one row. The same x in different rows is accepted; the device model
    // tests use that for a tie.
    EXPECT_THROW(sim::gen8_device{l_blocks({l_block(10), l_block(10)})}, std::invalid_argument);
    // The second tile's PLL would sit at x 65535 + 10: beyond 16 bits.
    EXPECT_THROW(sim::gen8_device{l_blocks({l_block(65535)})}, std::invalid_argument);
    sim::gen8_io96 last;
    last.x = 65525;   // tile 1 at 65535 still fits
    EXPECT_NO_THROW(sim::gen8_device{l_blocks({last})});
}

TEST(Gen8Generator, DesignFileDescriptionsAndTheirMistakes)
{
    // Row 1 gets four bank sites: one tile, two, then one.
    const auto params = sim::gen8_params_from_json(nlohmann::ordered_json::parse(
        R"({"generator": "gen8", "family": 28, "base_device": 590, "io96": [{"row": 1, "x": 4,
            "tiles": ["TBIO48TILE_TOP"], "fabric_pll": false, "mpfe_hops": 2}, {"row": 1, "x": 40},
            {"row": 1, "x": 70, "tiles": ["TBIO48TILE_BOT"]}]})"));
    EXPECT_EQ(params.family, 28);
    EXPECT_EQ(params.base_device, 590);
    ASSERT_EQ(params.io96.size(), 3u);
    EXPECT_EQ(params.io96[0].row, 1u);
    // The x of the description is taken as given; the even spacing applies to devices described by
    // rows.
    EXPECT_EQ(params.io96[0].x, 4);
    EXPECT_EQ(params.io96[0].tiles, std::vector<std::string>{"TBIO48TILE_TOP"});
    EXPECT_FALSE(params.io96[0].fabric_pll);
    EXPECT_EQ(params.io96[0].mpfe_hops, 2u);

    // Each message begins with the path of the offending value, array index included: in [4, 5]
    // the 4 is accepted and the error points to rows/1. In the last description row 0 has 2 + 2 =
    // 4 sites and passes, while row 2 has a single one.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"family": 29, "colour": 1})", "/device/colour: unknown key for generator \"gen8\""},
        {R"({"family": 15})", "/device/family: generation-8 devices are of family 28 or 29"},
        {R"({"io96": [{"tiles": [1]}]})", "/device/io96/0/tiles/0: expected a tile name"},
        {R"({"io96": [{"mpfe_hops": 101}]})", "/device/io96/0/mpfe_hops: expected a whole number from 0 to 100"},
        {R"({"rows": 4})", "/device/rows: expected an array of row sizes"},
        // The I/O PLL module numbers the bank sites of rows of 4, 6, 8 or 12 only.
        {R"({"rows": [4, 5]})", "/device/rows/1: the row has 5 I/O-bank PLL sites; a generation-8 row has 4, 6, 8 or 12"},
        {R"({"rows": [24]})", "/device/rows/0: the row has 24 I/O-bank PLL sites; a generation-8 row has 4, 6, 8 or 12"},
        {R"({"io96": [{"row": 0}, {"row": 0}, {"row": 2, "tiles": ["TBIO48TILE_BOT"]}]})",
         "/device/io96: row 2 (one site per tile of its IO96 blocks) has 1 I/O-bank PLL sites; a generation-8 row has "
         "4, 6, 8 or 12"},
    };
    for (const auto& [text, message] : bad) {
        SCOPED_TRACE(text);
        try {
            sim::gen8_params_from_json(nlohmann::ordered_json::parse(text));
            // Reached only when the description was accepted. The failure is recorded and the
            // remaining descriptions are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const sim::gen8_description_error& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST(Gen8Generator, DesignFilesNameTheGenerator)
{
    std::string error;
    // The "generator" key decides which kind of device make_device builds. One row of 6 sites
    // gives three blocks.
    const std::unique_ptr<sim::device> made = sim::make_device(
        nlohmann::ordered_json::parse(R"({"generator": "gen8", "rows": [6], "base_device": 590})"), &error);
    ASSERT_NE(made, nullptr) << error;
    // make_device returns the base class, so the cast checks that the gen8 generator made the
    // device and gives access to its blocks.
    const auto* d = dynamic_cast<const sim::gen8_device*>(made.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->io96_blocks().size(), 3u);
    EXPECT_EQ(d->facts.base_device, 590);

    // A faulty description gives a null pointer and a text in "error", not an exception, although
    // the functions underneath throw.
    EXPECT_EQ(sim::make_device(nlohmann::ordered_json::parse(R"({"generator": "gen8", "io96": [{"pll": 1}]})"), &error),
              nullptr);
    EXPECT_EQ(error, "/device/io96/0/pll: unknown key of an IO96 block");
    // The generator refuses what it cannot build, with the reason.
    EXPECT_EQ(sim::make_device(nlohmann::ordered_json::parse(
                                   R"({"generator": "gen8", "io96": [{"x": 4}, {"x": 4}]})"),
                               &error),
              nullptr);
    EXPECT_EQ(error, "/device: generation-8 device: IO96 blocks 0 and 1 are both at x 4 of row 0");
}

// ---- The device model ----

// Two IO96 blocks, both with an MPFE-adjacent PLL: the block at x 4 is the left one.
TEST(Gen8DeviceModel, ResourcesOfEveryLocationOfTwoIo96Blocks)
{
    // The left block is listed second, so taking the first adjacent block instead of the left-most
    // one would show up as an error.
    gen8_bench bench(l_blocks({l_block(10, 3), l_block(4, 3)}));
    bench.create_device();
    const sim::gen8_device& d = bench.device;

    struct CASE {
        const char* what;
        uint32_t gid;
        TEXTS resources;
    };
    const CASE cases[] = {
        {"x10 bottom", d.bank_pll_gid(0, 0), {k_lock, k_bank, k_normal, k_zdb, k_useable}},
        {"x10 top", d.bank_pll_gid(0, 1), {k_lock, k_top, k_bank, k_normal, k_zdb, k_useable}},
        {"x10 fabric", d.fabric_pll_gid(0), {k_lock, k_fabric, k_normal, k_zdb_shared, k_useable}},
        {"x4 bottom", d.bank_pll_gid(1, 0), {k_lock, k_bank, k_zdb, k_useable}},
        {"x4 top", d.bank_pll_gid(1, 1), {k_lock, k_top, k_bank, k_zdb, k_useable}},
        {"x4 fabric", d.fabric_pll_gid(1), {k_lock, k_fabric, k_normal, k_zdb_shared, k_useable}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // A site of the generated device and its location in the placer's device are tied together
        // by the element id.
        const FPP_LOCATION* location = bench.location(c.gid);
        ASSERT_NE(location, nullptr);
        EXPECT_EQ(resource_texts(location), c.resources);
    }
    EXPECT_EQ(bench.pll->m_num_iopll_locations, 6u);
    EXPECT_EQ(bench.pll->m_num_io_bank_locations, 4);
    EXPECT_EQ(bench.pll->m_num_fabric_locations, 2);
    // Six locations less the two bank PLLs of the block at x 4, which have no k_normal in the
    // table above.
    EXPECT_EQ(bench.pll->m_num_normal_ss_locations, 4);
}

TEST(Gen8DeviceModel, BottomBankPllAndFabricPllHoldOneFeedbackOption)
{
    gen8_bench bench(l_blocks({l_block(10), l_block(30)}));
    bench.create_device();
    const FPP_SYMBOL zdb = bench.pll->m_zdb_ext_feedback_sym;
    for (unsigned b = 0; b < 2; ++b) {
        SCOPED_TRACE(b);
        FPP_LOCATION* bottom = bench.location(bench.device.bank_pll_gid(b, 0));
        FPP_LOCATION* top = bench.location(bench.device.bank_pll_gid(b, 1));
        FPP_LOCATION* fabric = bench.location(bench.device.fabric_pll_gid(b));
        // The pointer itself is compared below: both locations must hold one and the same option,
        // not two alike.
        FPP_RESOURCE* shared = bottom->resource(zdb);
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(shared->kind(), FPP_RESOURCE::OPTION);
        EXPECT_EQ(fabric->resource(zdb), shared);
        EXPECT_TRUE(bottom->owns_resource(shared));
        // Only the bottom location owns the option; the fabric-feeding one refers to it. A second
        // owner would break the rule that a resource belongs to one location.
        EXPECT_FALSE(fabric->owns_resource(shared));
        ASSERT_NE(top->resource(zdb), nullptr);
        // The top PLL takes no part in the sharing and owns a separate option.
        EXPECT_NE(top->resource(zdb), shared);
        EXPECT_TRUE(top->owns_resource(top->resource(zdb)));
    }
}

struct MPFE_CASE {
    // One device and the blocks expected to lose normal feedback. The blocks are named by their
    // place in the list, not by x.
    const char* what;
    std::vector<sim::gen8_io96> blocks;
    std::vector<unsigned> left_blocks;   // blocks whose bank PLLs lack NORMAL_SS_FEEDBACK
};

TEST(Gen8DeviceModel, OnlyTheBankPllsOfTheLeftMostMpfeAdjacentBlockLackNormalFeedback)
{
    // The left-most block is chosen among the adjacent ones only. With 21 hops the block at x 10
    // is out of reach, so the one at x 30 becomes the left one although it is further right. With
    // 20 hops x 10 still counts and wins.
    const MPFE_CASE cases[] = {
        {"x 10 and x 4, both adjacent", {l_block(10, 3), l_block(4, 3)}, {1}},
        {"x 4 not adjacent", {l_block(10, 3), l_block(4)}, {0}},
        {"no MPFE anywhere", {l_block(10), l_block(4)}, {}},
        {"tie on x: the first block found", {l_block(8, 2), [] {
             sim::gen8_io96 b = l_block(8, 5);
             b.row = 1;
             return b;
         }()},
         {0}},
        {"20 steps is within reach", {l_block(10, 20), l_block(30, 2)}, {0}},
        {"21 steps is not", {l_block(10, 21), l_block(30, 2)}, {1}},
    };
    for (const MPFE_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        gen8_bench bench(l_blocks(c.blocks));
        bench.create_device();
        int expected_normal = 0;
        for (unsigned b = 0; b < c.blocks.size(); ++b) {
            const bool left = std::find(c.left_blocks.begin(), c.left_blocks.end(), b) != c.left_blocks.end();
            // Both bank PLLs of the left block are affected, although the MPFE element is reached
            // from the tile-0 PLL alone.
            for (unsigned t = 0; t < 2; ++t) {
                const uint32_t gid = bench.device.bank_pll_gid(b, t);
                EXPECT_EQ(bench.location(gid)->has_resource(bench.pll->m_normal_ss_feedback_sym), !left);
                EXPECT_EQ(bench.pll->is_left_mpfe_adjacent_iopll(gid), left);
                // Builds the expected counter from the same decision. With two blocks and one of
                // them left: 0 + 1 for the left block and 2 + 1 for the other, 4 in all.
                expected_normal += left ? 0 : 1;
            }
            // Fabric-feeding sites always serve normal feedback.
            const uint32_t fabric = bench.device.fabric_pll_gid(b);
            EXPECT_TRUE(bench.location(fabric)->has_resource(bench.pll->m_normal_ss_feedback_sym));
            EXPECT_FALSE(bench.pll->is_left_mpfe_adjacent_iopll(fabric));
            ++expected_normal;
        }
        EXPECT_EQ(bench.pll->m_num_normal_ss_locations, expected_normal);
        if (c.left_blocks.empty()) {
            // Without an adjacent block every location serves normal feedback, so the two counters
            // agree.
            EXPECT_EQ(unsigned(bench.pll->m_num_normal_ss_locations), bench.pll->m_num_iopll_locations);
        }
    }
}

TEST(Gen8DeviceModel, IsMpfeAdjacentLooksAtOutput14857Only)
{
    gen8_bench bench(l_blocks({l_block(10, 4)}));
    bench.create_device();
    // Adjacency is a property of the single PLL: only the one in tile 0 has an output leading to
    // the MPFE element. is_left_mpfe_adjacent_iopll is wider and holds for the tile-1 PLL of such
    // a block too.
    EXPECT_TRUE(bench.pll->is_mpfe_adjacent(bench.device.bank_pll_gid(0, 0)));
    EXPECT_FALSE(bench.pll->is_mpfe_adjacent(bench.device.bank_pll_gid(0, 1)));
    EXPECT_FALSE(bench.pll->is_mpfe_adjacent(bench.device.fabric_pll_gid(0)));
}

TEST(Gen8DeviceModel, TopPllIsNamedByItsTileExactly)
{
    // The three wrong names differ in case, by a suffix and by a prefix, so neither a caseless nor
    // a partial comparison would pass.
    const std::pair<const char*, bool> names[] = {
        {"TBIO48TILE_TOP", true}, {"TBIO48TILE_top", false}, {"TBIO48TILE_TOP_", false}, {"XTBIO48TILE_TOP", false}};
    for (const auto& [name, top] : names) {
        SCOPED_TRACE(name);
        sim::gen8_io96 b;
        b.tiles = {name};
        // Needed for the three names that are not a top tile: such a PLL shares its feedback
        // option with the fabric-feeding PLL and cannot do without it.
        b.fabric_pll = true;
        gen8_bench bench(l_blocks({b}));
        bench.create_device();
        const uint32_t gid = bench.device.bank_pll_gid(0, 0);
        EXPECT_EQ(bench.pll->is_top_pll(gid), top);
        EXPECT_EQ(bench.location(gid)->has_resource(bench.pll->m_io96_top_iopll_location_sym), top);
        // The bank resource is there for each name; being a top PLL only adds a resource to it.
        EXPECT_TRUE(bench.location(gid)->has_resource(bench.pll->m_io48_iopll_location_sym));
    }
}

TEST(Gen8DeviceModel, SiteKindsComeFromTheBasePhysicalImplementation)
{
    sim::gen8_io96 b;
    b.bank_pll_impl = 1;   // DEV_PHYS_IMPL_DEFAULT: an I/O-bank PLL as well
    gen8_bench bench(l_blocks({b}));
    bench.create_device();
    EXPECT_TRUE(bench.location(bench.device.bank_pll_gid(0, 0))->has_resource(bench.pll->m_io48_iopll_location_sym));
    // Both tiles use the changed implementation and both are still counted as bank sites.
    EXPECT_EQ(bench.pll->m_num_io_bank_locations, 2);
    EXPECT_EQ(bench.pll->m_num_fabric_locations, 1);
}

TEST(Gen8DeviceModel, BrokenDevicesAreInternalErrors)
{
    sim::gen8_io96 unknown_kind;
    // Stands for neither a bank nor a fabric-feeding PLL, so create_device cannot tell what kind
    // of site it is.
    unknown_kind.bank_pll_impl = 5;
    sim::gen8_io96 no_fabric;
    // The default tiles include a bottom one, whose PLL then looks in vain for its fabric-feeding
    // sibling.
    no_fabric.fabric_pll = false;
    sim::gen8_io96 top_only;
    top_only.tiles = {"TBIO48TILE_TOP"};
    top_only.fabric_pll = false;
    const std::pair<sim::gen8_io96, const char*> cases[] = {
        {unknown_kind, "base_phys_impl == DEV_PHYS_IMPL_IOPLL || base_phys_impl == DEV_PHYS_IMPL_DEFAULT"},
        {no_fabric, "sibling_fbrpll != sibling_plls.end()"},
    };
    for (const auto& [block, text] : cases) {
        SCOPED_TRACE(text);
        gen8_bench bench(l_blocks({block}));
        expect_internal_error([&] { bench.create_device(); }, text, "CPLL", "periph/cpll/cpll_gen8");
    }
    // A top PLL holds its own option: no partner needed.
    gen8_bench fine(l_blocks({top_only}));
    EXPECT_NO_THROW(fine.create_device());
}

TEST(Gen8DeviceModel, DeviceWithoutPllSitesHasNoLocationsAndZeroCounters)
{
    sim::gen8_params p;
    p.rows = {};
    gen8_bench bench(p);
    // The two steps are called one by one here, I/O first, so that the result of the PLL module's
    // own create_device can be checked.
    bench.io->create_device();
    EXPECT_TRUE(bench.pll->create_device());
    EXPECT_TRUE(bench.fpp_device.get_locations(FPP_SYMBOL::use("IOPLL")).empty());
    EXPECT_EQ(bench.pll->m_num_iopll_locations, 0u);
    EXPECT_EQ(bench.pll->m_num_io_bank_locations, 0);
    EXPECT_EQ(bench.pll->m_num_fabric_locations, 0);
    EXPECT_EQ(bench.pll->m_num_normal_ss_locations, 0);
}

// The debug lines of the CPLL tag at level 2 since the journal was reset.
std::vector<std::string> l_cpll_debug_lines()
{
    // Filtering by tag and level keeps lines of other modules, or of other levels, out of the
    // comparison.
    std::vector<std::string> lines;
    for (const sim::debug_line& d : sim::journal().debug)
        if (d.tag == "CPLL" && d.level == 2)
            lines.push_back(d.text);
    return lines;
}

TEST(Gen8DeviceModel, LoadingTheRoutePartIsADebugLineOnlyWhenItIsMissing)
{
    sim::initialize_messages();
    // The loading line is looked for at this tag and level, so both are enabled before the first
    // round.
    sim::debug_enable("CPLL", 2);
    for (const bool loaded : {false, true}) {
        SCOPED_TRACE(loaded);
        gen8_bench bench;
        bench.io->create_device();
        // Loading the part beforehand imitates a part that is already there when create_device
        // runs.
        if (loaded)
            bench.pll->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
        // Cleared after the I/O model and the optional loading, so only what the PLL module's
        // create_device prints is compared.
        sim::journal().reset();
        ASSERT_TRUE(bench.pll->create_device());
        EXPECT_EQ(l_cpll_debug_lines(), loaded ? TEXTS{} : TEXTS{"CPLL_GEN8: Loading ROUTE info..."});
        // The part is loaded afterwards in both rounds; only the debug line differs.
        EXPECT_TRUE(bench.pll->get_die_info()->is_part_loaded(DEV_DIE_PART_ROUTE));
    }
    // Debug output is enabled for the whole process, so it is switched off again for the tests
    // that follow.
    sim::debug_disable_all();
}

TEST(Gen8DeviceModel, CreateDeviceLoadsTheRoutePartAndRebuildsTheCounters)
{
    // The default parameters make two blocks without an MPFE element: 2 * 2 bank and 2
    // fabric-feeding sites.
    gen8_bench bench;
    EXPECT_FALSE(bench.pll->get_die_info()->is_part_loaded(DEV_DIE_PART_ROUTE));
    bench.create_device();
    EXPECT_TRUE(bench.pll->get_die_info()->is_part_loaded(DEV_DIE_PART_ROUTE));
    EXPECT_EQ(bench.pll->m_num_iopll_locations, 6u);
    EXPECT_EQ(bench.pll->m_num_io_bank_locations, 4);
    EXPECT_EQ(bench.pll->m_num_fabric_locations, 2);
    // With no adjacent block nothing is subtracted, so all six locations serve normal feedback.
    EXPECT_EQ(bench.pll->m_num_normal_ss_locations, 6);
}

TEST(Gen8DeviceModel, UdmFlavourGivesTheSameModel)
{
    // Set before the bench is built, so the device model is made under this flavour from the
    // start.
    sim::set_place_info_flavour(DYGR_PLACE_INFO_UDM);
    {
        gen8_bench bench(l_blocks({l_block(10, 3), l_block(4, 3)}));
        bench.create_device();
        // The same device and the same list as for "x4 top" in the test of the two blocks, which
        // runs under the usual flavour.
        EXPECT_EQ(resource_texts(bench.location(bench.device.bank_pll_gid(1, 1))),
                  (TEXTS{k_lock, k_top, k_bank, k_zdb, k_useable}));
        EXPECT_EQ(bench.pll->m_num_normal_ss_locations, 4);
    }
    // The flavour is a global choice that outlives the bench, so it is set back for later tests.
    sim::set_place_info_flavour(DYGR_PLACE_INFO_PDB);
}

} // namespace
