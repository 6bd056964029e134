// What the post-placement split of tie-off cells asks of the device database: the place block a
// routing element lies in, the top-level block above it, element coordinates in both forms of the
// routing graph, the clock block database's sectors, the location translators and the flow
// environment's chip entry.
#include "device_test_support.h"

#include "sim/location_translators.h"

#include <clk/clk_block_db.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dloc/dloc.h>
#include <dygr/dygr_place_block_hierarchy_info.h>
#include <dygr/dygr_place_info.h>
#include <dygr/dygr_route_info.h>
#include <pcc/pcc_env.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace {

using sim::port_direction;

// TOP (a top-level block) holds MID, which holds LEAF (with an output pin); TAP is a top-level
// spine tap with a wire placed in it; a loose wire lies in no block.
struct SECTOR_DEVICE {
    // Owns the blocks and wires; the numbers below are global ids within it. Code under test sees
    // it through the current-device pointer, so the struct has to outlive such use.
    sim::device d;
    uint32_t top, mid, leaf, tap, leaf_out, tap_wire, loose;

    SECTOR_DEVICE()
    {
        // Describes an implementation with one combinational output. LEAF is given it because
        // add_port_re below asks for just that port on LEAF.
        const int impl = d.add_implementation({1, {{port_direction::output, DB_OPORT_COMBOUT, 1}}});
        // Parents are added first, since a child needs the id returned for its parent. Every block
        // gets its own coordinates, so a test can tell whose position an element reports.
        top = d.add_block({.element = DEV_ELEMENT_IO96, .name = "TOP", .x = 10, .y = 10});
        mid = d.add_block({.element = DEV_ELEMENT_IO48_TILE, .name = "MID", .parent = top, .x = 20, .y = 10});
        leaf = d.add_block({.element = DEV_ELEMENT_IOPLL, .name = "LEAF", .parent = mid, .x = 30, .y = 12,
                            .implementation = impl});
        tap = d.add_block({.element = DEV_ELEMENT_CLOCK_SPINE_TAP, .name = "TAP", .x = 65, .y = 7});
        leaf_out = d.add_port_re(leaf, port_direction::output, DB_OPORT_COMBOUT, 0, DEV_ELEMENT_LCELL_COMB_RE);
        tap_wire = d.add_wire(DEV_ELEMENT_CLOCK_SPINE_TAP_RE, "TAP_T0");
        // Gives the wire an owner without making it a port. This is the second way for an element
        // to lie in a block, beside being a pin of it.
        d.place_re(tap_wire, tap);
        loose = d.add_wire(DEV_ELEMENT_CORE_CLOCK_RE, "TRACK");
        // With no block to take a position from, the loose wire has its coordinates set directly.
        d.set_re_coordinates(loose, 300, 400);
    }
};

class ClockSectorTest : public DeviceTest {
protected:
    // The graph form and the location translators are global and would leak into the next test, so
    // they are put back here. The base class still has to do its own cleanup afterwards.
    void TearDown() override
    {
        sim::set_route_graph_udm_form(false);
        sim::location_translators_reset();
        DeviceTest::TearDown();
    }

    static DEV_DIE_INFO* die(const sim::device& d)
    {
        // Only the address of the device is handed over, so the caller must keep it alive for as
        // long as the returned die is used.
        sim::set_current_device(&d);
        DEV_DIE_INFO* die = DMGR_UTILITY::get_current_device()->get_die_info();
        // Route information is available only after this load, and a freshly set device starts
        // without it.
        die->load_part(DEV_DIE_PART_ROUTE, "");
        return die;
    }
};

TEST_F(ClockSectorTest, TheSpineTapKeepsTheNumberThePlugInsUse)
{
    EXPECT_EQ(int(DEV_ELEMENT_CLOCK_SPINE_TAP), 1853);
    EXPECT_EQ(int(DB_IPORT_DPRIO_CLK), 469);
}

TEST_F(ClockSectorTest, AnElementLiesInItsPortsBlockOrInTheBlockItWasPlacedIn)
{
    const SECTOR_DEVICE s;
    const DYGR_ROUTE_INFO* route = die(s.d)->get_route_info();
    const struct {
        const char* what;
        uint32_t gid;
        uint32_t block;
    } cases[] = {
        {"a pin of a block", s.leaf_out, s.leaf},
        {"a wire placed in a block", s.tap_wire, s.tap},
        {"a wire of no block", s.loose, DEV_ILLEGAL_GLOBAL_ID},
        {"a block gid is no element", s.leaf, DEV_ILLEGAL_GLOBAL_ID},
        {"no gid at all", DEV_ILLEGAL_GLOBAL_ID, DEV_ILLEGAL_GLOBAL_ID},
    };
    // Ids that are not routing elements, a block's own id among them, give DEV_ILLEGAL_GLOBAL_ID
    // and raise no error, so callers can pass any id and test the result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(route->get_blc_place_block_gid(c.gid), c.block);
    }
}

TEST_F(ClockSectorTest, TheTopLevelBlockIsTheOutermostAncestor)
{
    const SECTOR_DEVICE s;
    const DYGR_PLACE_BLOCK_HIERARCHY_INFO* h = die(s.d)->get_place_info()->get_block_hierarchy();
    // LEAF is two levels down, so the walk has to pass MID and not stop at the direct parent. A
    // block without a parent is its own answer.
    EXPECT_EQ(h->get_top_level_block(s.leaf), s.top);
    EXPECT_EQ(h->get_top_level_block(s.mid), s.top);
    EXPECT_EQ(h->get_top_level_block(s.top), s.top);
    EXPECT_EQ(h->get_top_level_block(s.tap), s.tap);
    // The wire lies in TAP, but the hierarchy knows blocks only. To get from a wire to its
    // top-level block, first ask the route info for its place block.
    EXPECT_EQ(h->get_top_level_block(s.tap_wire), DEV_ILLEGAL_GLOBAL_ID);
    EXPECT_EQ(h->get_top_level_block(DEV_ILLEGAL_GLOBAL_ID), DEV_ILLEGAL_GLOBAL_ID);
}

TEST_F(ClockSectorTest, CoordinatesAreTheSameInBothFormsOfTheGraph)
{
    const SECTOR_DEVICE s;
    const DYGR_ROUTE_INFO* route = die(s.d)->get_route_info();
    const struct {
        uint32_t gid;
        int x, y;
    } cases[] = {
        {s.leaf_out, 30, 12},   // its block's
        {s.tap_wire, 65, 7},    // the block it was placed in
        {s.loose, 300, 400},    // set
    };
    // The form is switched while the same device and route info stay in use. Elements are fetched
    // again inside the loop, so no pointer is carried from one form into the other.
    for (const bool udm : {false, true}) {
        sim::set_route_graph_udm_form(udm);
        EXPECT_EQ(route->is_udm_form(), udm);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.gid) + (udm ? " udm" : " own form"));
            const DYGR_ROUTE_ELEMENT* e = route->get_route_element(c.gid);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->get_coord(0), c.x);
            EXPECT_EQ(e->get_coord(1), c.y);
            // The same element is read through both interfaces, get_coord by axis and get_x and
            // get_y by name, and the two must agree in either form.
            const auto* u = static_cast<const DYGR_ROUTE_ELEMENT_UDM_TG*>(e);
            EXPECT_EQ(u->get_x(), c.x);
            EXPECT_EQ(u->get_y(), c.y);
        }
    }
}

TEST_F(ClockSectorTest, TheBuilderRefusesToPlaceAPortOrToPlaceInNothing)
{
    SECTOR_DEVICE s;
    // A pin already belongs to its block and cannot be placed elsewhere. The other two calls fail
    // because 999 names no block and because a block is not a routing element.
    EXPECT_THROW(s.d.place_re(s.leaf_out, s.tap), std::invalid_argument);
    EXPECT_THROW(s.d.place_re(s.loose, 999), std::invalid_argument);
    EXPECT_THROW(s.d.set_re_coordinates(s.leaf, 1, 1), std::invalid_argument);
    std::string why;
    EXPECT_TRUE(sim::check_device(s.d, &why)) << why;
    // The builder would refuse this owner, so the field is written directly to give check_device a
    // broken device to find. The passing check just before shows that this change alone causes the
    // failure.
    s.d.mutable_re(s.loose).owner = 999;
    EXPECT_FALSE(sim::check_device(s.d, &why));
    EXPECT_NE(why.find("lies in the unknown block"), std::string::npos) << why;
}

TEST_F(ClockSectorTest, SectorsCountFromTheOriginAndGoNegativeBeforeIt)
{
    SECTOR_DEVICE s;
    // A sector is the distance from the origin divided by the size, rounded down: x = -31 gives 19
    // / 20, sector 0, and x = -51 gives -1 / 20, sector -1. Plain C++ integer division rounds
    // toward zero and would put -51 in sector 0 as well.
    s.d.clock_sectors = sim::clock_sector_grid{.origin_x = -50, .origin_y = -10, .width = 20, .height = 20};
    sim::set_current_device(&s.d);
    CLK::BLOCK_DB* db = CLK::obtain_block_db(DMGR_UTILITY::get_current_device(), false);
    ASSERT_NE(db, nullptr);
    const struct {
        int x, y;
        std::pair<int, int> sector;
    } cases[] = {
        {10, 10, {3, 1}},     // (10 + 50) / 20, (10 + 10) / 20
        {10, 30, {3, 2}},
        {-50, -10, {0, 0}},   // the origin itself
        {-31, 9, {0, 0}},     // the last coordinate of sector 0
        {-51, -11, {-1, -1}}, // just before the origin
        {-71, -31, {-2, -2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(db->get_sector_containing_device_coord(c.x, c.y, true), c.sector);
    }
    // One database per device while it is current.
    EXPECT_EQ(CLK::obtain_block_db(DMGR_UTILITY::get_current_device(), true), db);
    // Two requests were made, but only one event was journalled: the second returned the existing
    // database, even with the other flag value.
    EXPECT_EQ(sim::journal().events_of("clk").size(), 1u);
}

TEST_F(ClockSectorTest, ADeviceWithoutSectorsHasNoClockBlockDatabase)
{
    const SECTOR_DEVICE s;
    sim::set_current_device(&s.d);
    // A null result is the normal answer for a device that sets no sector grid, so callers must
    // check before asking for a sector. A null device is answered in the same way.
    EXPECT_EQ(CLK::obtain_block_db(DMGR_UTILITY::get_current_device(), false), nullptr);
    EXPECT_EQ(CLK::obtain_block_db(nullptr, false), nullptr);
}

TEST_F(ClockSectorTest, AGridWithoutSizeFailsTheIntegrityCheck)
{
    SECTOR_DEVICE s;
    s.d.clock_sectors = sim::clock_sector_grid{.width = 0};
    std::string why;
    EXPECT_FALSE(sim::check_device(s.d, &why));
    EXPECT_EQ(why, "the clock sectors have no size");
}

TEST_F(ClockSectorTest, ALocationTranslatorIsMadeOncePerPart)
{
    // The getter only looks up and never creates, so it gives null until the create call below has
    // run.
    EXPECT_EQ(dloc_get_translator(DEV_PART_ENUM(8129)), nullptr);
    DLOC_TRANSLATOR* made = dloc_create_translator(DEV_PART_ENUM(8129));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->get_part_enum(), DEV_PART_ENUM(8129));
    EXPECT_EQ(dloc_get_translator(DEV_PART_ENUM(8129)), made);
    // Creating again returns the existing translator and adds no journal line, so pointers handed
    // out earlier stay valid.
    EXPECT_EQ(dloc_create_translator(DEV_PART_ENUM(8129)), made);
    EXPECT_EQ(dloc_get_translator(DEV_PART_ENUM(8128)), nullptr);
    // The failed lookup of 8128 just above left no entry behind.
    EXPECT_EQ(sim::location_translator_parts(), std::vector<int>{8129});
    EXPECT_EQ(sim::journal().events_of("dloc"), std::vector<std::string>{"location translator created for part 8129"});
}

TEST_F(ClockSectorTest, TheChipEntryHasNoPartOutsideARun)
{
    EXPECT_EQ(PFLOW_ENV::get()->get_chip()->get_part_enum(), DEV_PART_INVALID);
}

} // namespace
