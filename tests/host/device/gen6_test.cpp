/*
 * Checks generated generation-6 devices at two levels. The plain tests read sim::gen6_device
 * itself: block and RE totals, names, coordinates, the order of children, and parameters it must
 * refuse. The DeviceTest and Gen6Routing tests make the device current and look at it through the
 * host's die, place, route and pad classes, comparing what these find with the gids the device
 * hands out. Such tests set the current device first and load the route part before they use route
 * data. A table of parameter sets with expected totals feeds several tests, which pick a set by
 * its description.
 */
#include "device_test_support.h"

#include "sim/devices/gen6.h"

#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dev/dev_pad_info.h>
#include <dygr/dygr_place_info.h>
#include <dygr/dygr_route_info.h>
#include <dygr/dygr_route_search.h>

#include <algorithm>
#include <stdexcept>

namespace {

using GIDS = std::vector<unsigned>;
using sim::gen6_device;
using sim::gen6_params;
using sim::gen6_pin;

struct PARAM_SET {
    const char* what;
    gen6_params params;
    // Expected, per kind: sites (and PLLs), banks, clusters, pads (and buffers); blocks and REs.
    unsigned sites, banks, clusters, pads, blocks, res;
};

// Every parameter set the device tests use. Per site: 11 blocks (site, refclk, PLL and its two
// children, the I/O element, the tile controller and four lanes) + banks + clusters + 3 per pad
// (pad, input and output buffer); 6 REs per pad, 7 PLL pins and one wire per clock-pin path.
const std::vector<PARAM_SET>& param_sets()
{
    // Static, so it is built once and the references that param_set returns stay valid. For the
    // default set the totals come to 4 x 40 = 160 blocks and 4 x 62 = 248 REs; the 24 and 48 in
    // them are 3 blocks and 6 REs for each of the 8 pads of a site.
    static const std::vector<PARAM_SET> sets = {
        // 2 x 2 sites; 1 bank of 4 clusters of 2 pads; 4 + 1 + 2 paths per site.
        {"default", {}, 4, 4, 16, 32, 4 * (11 + 1 + 4 + 24), 4 * (48 + 7 + 7)},
        // 3 sites; 2 banks of 2 clusters of 3 pads; default paths: 4 + 1 + 2.
        {"family 54, two banks per site",
         {.family = 54, .columns = 1, .sites_per_column = 3, .banks_per_site = 2, .clusters_per_bank = 2,
          .pads_per_cluster = 3},
         3, 6, 12, 36, 3 * (11 + 2 + 4 + 36), 3 * (72 + 7 + 7)},
        {"no PLL site", {.columns = 0}, 0, 0, 0, 0, 0, 0},
        // 2 sites; 3 clusters of 2 pads; paths 2 + 1 + 1 + 0 reference clock, 1 feedback, 2 external.
        {"shared clusters, a feedback-only cluster, a disabled PLL, marked pads",
         {.columns = 1,
          .sites_per_column = 2,
          .clusters_per_bank = 3,
          .pads_per_cluster = 2,
          .refclk_pins = sim::gen6_refclk_map{{{{0, 0}, {0, 1}}, {{0, 1}}, {{1, 0}}, {}}},
          .feedback_pins = std::vector<gen6_pin>{{2, 0}},
          .extclk_pins = sim::gen6_extclk_map{{{{1, 0}}, {{1, 1}}}},
          .disabled_plls = {{0, 1}},
          .bool14_pads = {"P2X1Y2"},
          .pads_without_bool14 = {"P3X1Y2"}},
         2, 2, 6, 12, 2 * (11 + 1 + 3 + 18), 2 * (36 + 7 + 7)},
        // 1 site of 1 pad: every path starts or ends at that pad.
        {"one pad", {.columns = 1, .sites_per_column = 1, .clusters_per_bank = 1, .pads_per_cluster = 1},
         1, 1, 1, 1, 11 + 1 + 1 + 3, 6 + 7 + 7},
    };
    return sets;
}

// Finds a set by its exact description, so a text changed in the table must be changed in the
// callers too; otherwise the exception below ends the test.
const PARAM_SET& param_set(const char* what)
{
    for (const PARAM_SET& s : param_sets())
        if (std::string(s.what) == what)
            return s;
    throw std::out_of_range(what);
}

unsigned count_blocks(const sim::device& d, DEV_ELEMENT_ENUM element)
{
    // std::count_if returns a signed count; the cast lets it be compared with the unsigned totals
    // without a sign mismatch.
    return static_cast<unsigned>(std::count_if(d.blocks().begin(), d.blocks().end(),
                                               [&](const sim::block& b) { return b.element == element; }));
}

TEST(Gen6Device, EveryParameterSetPassesTheIntegrityCheckWithTheExpectedStructure)
{
    for (const PARAM_SET& s : param_sets()) {
        SCOPED_TRACE(s.what);
        // The set with no columns is built like the others: a device without blocks must be
        // accepted and pass the integrity check.
        const gen6_device d(s.params);
        std::string why;
        EXPECT_TRUE(sim::check_device(d, &why)) << why;
        EXPECT_EQ(count_blocks(d, DEV_ELEMENT_IO_TILE_A), s.sites);
        EXPECT_EQ(count_blocks(d, DEV_ELEMENT_REFCLK), s.sites);
        EXPECT_EQ(count_blocks(d, DEV_ELEMENT_IOPLL), s.sites);
        EXPECT_EQ(count_blocks(d, sim::gen6_io_bank_element), s.banks);
        EXPECT_EQ(count_blocks(d, sim::gen6_io_cluster_element), s.clusters);
        EXPECT_EQ(count_blocks(d, DEV_ELEMENT_IO_PAD), s.pads);
        EXPECT_EQ(count_blocks(d, DEV_ELEMENT_IO_IBUF), s.pads);
        EXPECT_EQ(count_blocks(d, DEV_ELEMENT_IO_OBUF), s.pads);
        EXPECT_EQ(d.pads().size(), s.pads);
        EXPECT_EQ(d.blocks().size(), s.blocks);
        EXPECT_EQ(d.routing_elements().size(), s.res);
        // at() throws when there is no such entry, so the one for 10 must exist even in the device
        // without sites, with the value 0.
        EXPECT_EQ(d.facts.resource_counts.at(10), s.sites);
    }
}

TEST(Gen6Device, NamesCoordinatesAndFacts)
{
    const gen6_device d;
    struct CASE {
        uint32_t gid;
        const char* name;
        const char* instance;
        uint16_t x, y, z;
    };
    // Column c at x = 1 + 2c, site s at y = 2 + 4s; z counts the blocks of a site.
    const CASE cases[] = {
        {d.site_gid(0, 1), "IO_TILE_X1_Y6", "XIOTILE", 1, 6, 0},
        {d.refclk_gid(1, 0), "REFCLK_X3_Y2", "XREFCLK", 3, 2, 1},
        {d.pll_gid(1, 1), "IOPLL_X3_Y6", "XIOPLL", 3, 6, 2},
        {d.bank_gid(0, 0, 0), "IO_BANK_X1_Y2_B0", "XIOBANK0", 1, 2, 5},
        {d.cluster_gid(0, 0, 0), "IO_CLUSTER_X1_Y2_C0", "XIOCLUSTER0", 1, 2, 6},
        {d.pad_gid(0, 0, {0, 0}), "P0X1Y2", "XPAD0", 1, 2, 7},
        {d.ibuf_gid(0, 0, {0, 0}), "IBUF_P0X1Y2", "XIBUF0", 1, 2, 8},
        {d.obuf_gid(0, 0, {0, 0}), "OBUF_P0X1Y2", "XOBUF0", 1, 2, 9},
        // Each cluster takes 7 z (itself and 3 per pad): cluster 3 is at 6 + 3 * 7, its pad 1 at 4 more.
        {d.pad_gid(1, 1, {3, 1}), "P7X3Y6", "XPAD7", 3, 6, 6 + 3 * 7 + 4},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const sim::block* b = d.find_block(c.gid);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->name, c.name);
        EXPECT_EQ(b->instance_name, c.instance);
        EXPECT_EQ(b->x, c.x);
        EXPECT_EQ(b->y, c.y);
        EXPECT_EQ(b->z, c.z);
    }
    EXPECT_EQ(d.find_pad(d.pad_gid(1, 1, {3, 1}))->name, "P7X3Y6");
    // Device and part numbers move with the family: 15 gives 6015 and 6115 here, 54 gives 6054 and
    // 6154 below.
    EXPECT_EQ(d.facts.family, 15);
    EXPECT_EQ(d.facts.base_family, 15);
    EXPECT_EQ(d.facts.device, 6015);
    EXPECT_EQ(d.facts.part, 6115);
    EXPECT_EQ(d.facts.speed_grade, 1);

    // Pads count over the site's banks: cluster 3 is bank 1's second cluster; with 3 pads per
    // cluster its pad 2 is pin 3 * 3 + 2.
    const gen6_device two_banks(param_set("family 54, two banks per site").params);
    // Site 2 lies at y = 2 + 4 * 2 = 10, which with pin 11 makes the name P11X1Y10.
    const uint32_t pad = two_banks.pad_gid(0, 2, {3, 2});
    EXPECT_EQ(two_banks.find_pad(pad)->name, "P11X1Y10");
    // Two steps up from the pad: first its cluster, then the bank. With 2 clusters per bank,
    // cluster 3 belongs to bank 3 / 2 = 1.
    EXPECT_EQ(two_banks.find_block(two_banks.find_block(pad)->parent)->parent, two_banks.bank_gid(0, 2, 1));
    EXPECT_EQ(two_banks.facts.device, 6054);
    EXPECT_EQ(two_banks.facts.part, 6154);
}

TEST(Gen6Device, ASiteHoldsItsReferenceClockItsPllItsBanksAndItsMemoryInterfaceBlocksInThisOrder)
{
    const gen6_device d(param_set("family 54, two banks per site").params);
    const sim::block& site = *d.find_block(d.site_gid(0, 1));
    EXPECT_EQ(site.parent, sim::no_gid);
    // Only the 10 blocks directly below the site are listed; the PLL's own two children, the
    // clusters and the pads hang further down the tree.
    EXPECT_EQ(site.children, (GIDS{d.refclk_gid(0, 1), d.pll_gid(0, 1), d.bank_gid(0, 1, 0), d.bank_gid(0, 1, 1),
                                   d.io_element_gid(0, 1), d.tile_ctrl_gid(0, 1), d.lane_gid(0, 1, 0),
                                   d.lane_gid(0, 1, 1), d.lane_gid(0, 1, 2), d.lane_gid(0, 1, 3)}));
    EXPECT_EQ(d.find_block(d.io_element_gid(0, 1))->element, DEV_ELEMENT_DIFF_IO_PAD);
    EXPECT_EQ(d.find_block(d.tile_ctrl_gid(0, 1))->element, DEV_ELEMENT_TILE_CTRL);
    EXPECT_EQ(d.find_block(d.lane_gid(0, 1, 3))->name, "IO_LANE_X1_Y6_L3");
    EXPECT_EQ(d.find_block(d.lane_gid(0, 1, 3))->element, DEV_ELEMENT_IO_LANE);
    const sim::block& pll = *d.find_block(d.pll_gid(0, 1));
    ASSERT_EQ(pll.children.size(), 2u);
    EXPECT_EQ(d.find_block(pll.children[0])->element, sim::gen6_pll_refclk_select_element);
    EXPECT_EQ(d.find_block(pll.children[1])->element, sim::gen6_pll_output_counter_element);
    // Clusters are numbered through the whole site, so with 2 per bank cluster 2 is the first of
    // bank 1. Its 9 children are 3 for each pad: the buffers are siblings of their pad, not
    // children of it.
    const sim::block& cluster = *d.find_block(d.cluster_gid(0, 1, 2));
    EXPECT_EQ(cluster.parent, d.bank_gid(0, 1, 1));
    EXPECT_EQ(cluster.children, (GIDS{d.pad_gid(0, 1, {2, 0}), d.ibuf_gid(0, 1, {2, 0}), d.obuf_gid(0, 1, {2, 0}),
                                      d.pad_gid(0, 1, {2, 1}), d.ibuf_gid(0, 1, {2, 1}), d.obuf_gid(0, 1, {2, 1}),
                                      d.pad_gid(0, 1, {2, 2}), d.ibuf_gid(0, 1, {2, 2}), d.obuf_gid(0, 1, {2, 2})}));
}

// Adds route searches to the DeviceTest fixture, whose reset before and after each test clears the
// current device. The helpers reach the die through the current device and read its route data, so
// a test must call set_current_device and then load_route before it uses them.
class Gen6Routing : public DeviceTest {
protected:
    // The buffers that reach (or that are reached from) each PLL pin, by the host's searches.
    GIDS fanin_buffers(uint32_t pll, DB_INPUT_PORT_TYPE port, unsigned short index)
    {
        const DEV_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
        const unsigned pin = die.get_route_info()->get_input_port_re_gid(pll, port, index);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and so cannot be
        // used in a function that returns one.
        EXPECT_NE(pin, DEV_ILLEGAL_GLOBAL_ID);
        GIDS res, blocks;
        DYGR_ROUTE_SEARCH::collect_res_in_fanin_by_port_type(die, pin, DEV_ELEMENT_IBUF_RE, 5, res,
                                                             DEV_ELEMENT_IO_IBUF, DB_OPORT_BUF_OUT);
        // The search yields REs; each is turned into the buffer it belongs to, in the order found,
        // so the expected lists depend on that order too.
        for (const unsigned re : res)
            blocks.push_back(DYGR_ROUTE_SEARCH::get_block_gid_from_re_gid(die, re, DEV_ELEMENT_IO_IBUF));
        return blocks;
    }
    // The same in the other direction: from one external-clock output of the PLL forward to the
    // output buffers it drives.
    GIDS fanout_buffers(uint32_t pll, unsigned short index)
    {
        const DEV_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
        GIDS pins, res, blocks;
        // Both external-clock pins are fetched together and index picks one. Should that one be
        // missing, at() throws instead of reading past the end.
        DYGR_ROUTE_SEARCH::get_blk_output_re_gids(die, pll, DB_OPORT_IOPLL_EXTCLK, &pins);
        EXPECT_EQ(pins.size(), 2u);
        DYGR_ROUTE_SEARCH::collect_res_in_fanout_by_port_type(die, pins.at(index), DEV_ELEMENT_OBUF_RE, 5, res,
                                                              DEV_ELEMENT_IO_OBUF, DB_IPORT_OBUF_IN);
        for (const unsigned re : res)
            blocks.push_back(DYGR_ROUTE_SEARCH::get_block_gid_from_re_gid(die, re, DEV_ELEMENT_IO_OBUF));
        return blocks;
    }
    static void load_route() { DMGR_UTILITY::get_current_device()->get_die_info()->load_part(DEV_DIE_PART_ROUTE, ""); }
};

TEST_F(Gen6Routing, DefaultClockPinsReachTheirPllPins)
{
    const gen6_device d;
    sim::set_current_device(&d);
    load_route();
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned s = 0; s < 2; ++s) {
            SCOPED_TRACE(testing::Message() << "column " << c << " site " << s);
            const uint32_t pll = d.pll_gid(c, s);
            // Reference-clock input i from pad 0 of cluster i; feedback from the last pad of the
            // last cluster; external-clock output j to pad j of cluster 1.
            for (unsigned short i = 0; i < 4; ++i)
                EXPECT_EQ(fanin_buffers(pll, DB_IPORT_REFCLK, i), (GIDS{d.ibuf_gid(c, s, {i, 0})}));
            EXPECT_EQ(fanin_buffers(pll, DB_IPORT_ZDB_FBCLK_IN, 0), (GIDS{d.ibuf_gid(c, s, {3, 1})}));
            // Pad {1, 0} has two roles by default: its input buffer feeds reference-clock input 1
            // and its output buffer takes external-clock output 0. The two paths stay apart
            // because they use different buffers.
            EXPECT_EQ(fanout_buffers(pll, 0), (GIDS{d.obuf_gid(c, s, {1, 0})}));
            EXPECT_EQ(fanout_buffers(pll, 1), (GIDS{d.obuf_gid(c, s, {1, 1})}));
        }
}

TEST_F(Gen6Routing, ChosenClockPinsReachTheirPllPins)
{
    const gen6_device d(param_set("shared clusters, a feedback-only cluster, a disabled PLL, marked pads").params);
    sim::set_current_device(&d);
    load_route();
    // The PLL of site 1 is disabled in this set, yet the same paths are expected there: disabling
    // a PLL does not remove its routing.
    for (unsigned s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        const uint32_t pll = d.pll_gid(0, s);
        // Pad {0, 1} is given for inputs 0 and 1, so its buffer must turn up in both lists.
        EXPECT_EQ(fanin_buffers(pll, DB_IPORT_REFCLK, 0), (GIDS{d.ibuf_gid(0, s, {0, 0}), d.ibuf_gid(0, s, {0, 1})}));
        EXPECT_EQ(fanin_buffers(pll, DB_IPORT_REFCLK, 1), (GIDS{d.ibuf_gid(0, s, {0, 1})}));
        EXPECT_EQ(fanin_buffers(pll, DB_IPORT_REFCLK, 2), (GIDS{d.ibuf_gid(0, s, {1, 0})}));
        // An input without clock pins still has its pin RE, as fanin_buffers expects; only the
        // list of buffers is empty.
        EXPECT_EQ(fanin_buffers(pll, DB_IPORT_REFCLK, 3), GIDS{});
        EXPECT_EQ(fanin_buffers(pll, DB_IPORT_ZDB_FBCLK_IN, 0), (GIDS{d.ibuf_gid(0, s, {2, 0})}));
        EXPECT_EQ(fanout_buffers(pll, 0), (GIDS{d.obuf_gid(0, s, {1, 0})}));
        EXPECT_EQ(fanout_buffers(pll, 1), (GIDS{d.obuf_gid(0, s, {1, 1})}));
    }
    const DYGR_ROUTE_INFO& route = *DMGR_UTILITY::get_current_device()->get_die_info()->get_route_info();
    // The wire is named after the PLL pin and the buffer it joins. Pad {0, 1} is pin 0 * 2 + 1 =
    // 1, hence P1X1Y2.
    const sim::routing_element* wire = d.find_re("IOPLL_X1_Y2|DB_IPORT_REFCLK[0]_FROM_IBUF_P1X1Y2");
    ASSERT_NE(wire, nullptr);
    EXPECT_EQ(route.get_dev_element_from_gid(wire->gid), DEV_ELEMENT_IBUF_RE);
    // The same buffer also feeds input 1, but not over this wire, which must fan out to input 0
    // alone.
    EXPECT_EQ(route.get_fanout_gids(wire->gid),
              (GIDS{route.get_input_port_re_gid(d.pll_gid(0, 0), DB_IPORT_REFCLK, 0)}));
    // Outgoing paths are named with _TO_ instead: pad {1, 1} of site 1 is pin 1 * 2 + 1 = 3 at y =
    // 6.
    ASSERT_NE(d.find_re("IOPLL_X1_Y6|DB_OPORT_IOPLL_EXTCLK[1]_TO_OBUF_P3X1Y6"), nullptr);
}

TEST_F(DeviceTest, Gen6DisabledPllsAndMarkedPads)
{
    const gen6_device d(param_set("shared clusters, a feedback-only cluster, a disabled PLL, marked pads").params);
    sim::set_current_device(&d);
    const DEV_DEVICE& device = *DMGR_UTILITY::get_current_device();
    EXPECT_TRUE(device.get_die_info()->is_global_id_enabled(d.pll_gid(0, 0)));
    // disabled_plls holds column and site, here {0, 1}. The PLL of site 0 and the site block
    // around the disabled PLL must stay enabled.
    EXPECT_FALSE(device.get_die_info()->is_global_id_enabled(d.pll_gid(0, 1)));
    EXPECT_TRUE(device.get_die_info()->is_global_id_enabled(d.site_gid(0, 1)));

    struct CASE {
        const char* pad;
        bool valid;
        bool value;
    };
    // Validity and value are separate: P0X1Y2 and P3X1Y2 both read false, but only the first has
    // the bool at all, so the value alone cannot tell them apart.
    const CASE cases[] = {
        {"P0X1Y2", true, false},
        {"P2X1Y2", true, true},
        {"P3X1Y2", false, false},
        {"P2X1Y6", true, false},   // the same pad of the other site
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.pad);
        const DEV_PAD* pad = device.get_pad_info()->get_pad_by_global_id(d.find_pad(c.pad)->gid);
        ASSERT_NE(pad, nullptr);
        EXPECT_STREQ(pad->get_string_data(DEV_PAD_STRING_NAME), c.pad);
        EXPECT_EQ(pad->is_valid_bool_enum(14), c.valid);
        EXPECT_EQ(pad->get_bool_data(14), c.value);
    }
}

TEST_F(DeviceTest, Gen6PllsInHostOrderWithTheirPorts)
{
    const gen6_device d;
    sim::set_current_device(&d);
    DEV_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
    die.load_part(DEV_DIE_PART_ROUTE, "");
    const DYGR_PLACE_INFO& place = *die.get_place_info();
    const DYGR_RANGE<unsigned> plls = place.get_block_gids(DEV_ELEMENT_IOPLL);
    // Column first, then site: both PLLs of column 0 come before those of column 1, and pll_gids
    // must give the same order.
    EXPECT_EQ(GIDS(plls.begin(), plls.end()), (GIDS{d.pll_gid(0, 0), d.pll_gid(0, 1), d.pll_gid(1, 0), d.pll_gid(1, 1)}));
    EXPECT_EQ(GIDS(plls.begin(), plls.end()), d.pll_gids());

    const DYGR_PLACE_BLOCK& block = *place.get_place_block(d.pll_gid(1, 0));
    const DYGR_BLK_PHYSICAL_IMPLEMENTATION& impl = *block.get_physical_implementation();
    EXPECT_EQ(impl.get_base_phys_impl_enum(), DEV_PHYS_IMPL_IOPLL);
    const std::vector<const DYGR_BLK_PORT_DESC*> ports = impl.get_port_descs_with_valid_gids(block, *die.get_route_info());
    // The three ports cover the 7 PLL pins counted per site: 4 reference-clock inputs, 1 pin on
    // the second port and 2 on the output port. ASSERT protects the indexing that follows.
    ASSERT_EQ(ports.size(), 3u);
    const DYGR_ROUTE_INFO& route = *die.get_route_info();
    const uint32_t pll = d.pll_gid(1, 0);
    EXPECT_EQ(ports[0]->get_port_kind(), DYGR_PORT_KIND_INPUT);
    EXPECT_EQ(ports[0]->get_port_type_index(), 3164u);
    EXPECT_EQ(ports[0]->get_valid_gids(block, route),
              (GIDS{route.get_input_port_re_gid(pll, DB_IPORT_REFCLK, 0), route.get_input_port_re_gid(pll, DB_IPORT_REFCLK, 1),
                    route.get_input_port_re_gid(pll, DB_IPORT_REFCLK, 2), route.get_input_port_re_gid(pll, DB_IPORT_REFCLK, 3)}));
    EXPECT_EQ(ports[1]->get_port_type_index(), 14282u);
    EXPECT_EQ(ports[1]->get_valid_gids(block, route).size(), 1u);
    EXPECT_EQ(ports[2]->get_port_kind(), DYGR_PORT_KIND_OUTPUT);
    EXPECT_EQ(ports[2]->get_port_type_index(), 14856u);
    EXPECT_EQ(ports[2]->get_valid_gids(block, route).size(), 2u);
}

TEST(Gen6Device, RefusesParametersItCannotBuild)
{
    struct CASE {
        const char* what;
        gen6_params params;
    };
    // The default layout has clusters 0 to 3, pads 0 and 1 in each, columns 0 and 1 (x of 1 and 3)
    // and pins P0 to P7 per site, so cluster 4, pad 2, column 2, P99 and X9 all fall outside. A
    // pad twice in the list of one output is refused, while the set above may use one pad for two
    // different inputs.
    const CASE cases[] = {
        {"family 16", {.family = 16}},
        {"no cluster", {.clusters_per_bank = 0}},
        {"a clock pin outside the site",
         {.refclk_pins = sim::gen6_refclk_map{{{{4, 0}}, {}, {}, {}}}}},
        {"a pad outside its cluster", {.feedback_pins = std::vector<gen6_pin>{{0, 2}}}},
        {"a clock pin twice", {.extclk_pins = sim::gen6_extclk_map{{{{1, 0}, {1, 0}}, {}}}}},
        {"a disabled PLL outside the device", {.disabled_plls = {{2, 0}}}},
        {"an unknown pad for bool 14", {.bool14_pads = {"P99X1Y2"}}},
        {"an unknown pad without bool 14", {.pads_without_bool14 = {"P0X9Y2"}}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(gen6_device{c.params}, std::invalid_argument);
    }
    const gen6_device d;
    // A bad coordinate in a lookup throws std::out_of_range, unlike bad parameters, which throw
    // std::invalid_argument. The cast drops the unused result.
    EXPECT_THROW((void)d.pll_gid(2, 0), std::out_of_range);
    EXPECT_THROW((void)d.pad_gid(0, 0, {0, 2}), std::out_of_range);
}

} // namespace
