/*
 * Checks what the place info says about blocks through its two flavours, PDB and UDM. The plain
 * accessors dispatch on the flavour active at the time of the call, so tests set it first and
 * compare the answers; the _pdb and _udm accessors name theirs and bypass the dispatch. With no
 * active flavour or an unknown one, dispatching accessors raise an internal error, whereas
 * element, hierarchy and sub-block lookups go on working. The fixture owns a device of four blocks
 * and makes it current before a test body runs; two tests build their own.
 */
#include "device_test_support.h"

#include "sim/devices/gen6.h"

#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dygr/dygr_place_block_hierarchy_info.h>
#include <dygr/dygr_place_info.h>

#include <functional>

namespace {

using GIDS = std::vector<unsigned>;
using sim::port_direction;

// A top block that is no placement block, two PLLs under it (one of another physical
// implementation) and a sub-block of the first PLL without implementation.
struct PLACE_DEVICE {
    sim::device d;
    uint32_t top, pll_a, pll_b, sub;

    PLACE_DEVICE()
    {
        // add_implementation returns the index that a block's implementation field refers to. This
        // one has number 600 and an input port of two reference-clock pins; the next has 601 and
        // no ports.
        const int io_pll = d.add_implementation({600, {{port_direction::input, DB_IPORT_REFCLK, 2}}});
        const int fabric_pll = d.add_implementation({601, {}});
        // Not contained, so it has a gid, a position and a name but is not valid as a place block.
        top = d.add_block({.element = DEV_ELEMENT_IO96, .name = "TOP", .x = 1, .y = 1, .instance_name = "XTOP",
                           .contained = false});
        // Blocks are added from the top down, since a child names its parent by gid.
        pll_a = d.add_block({.element = DEV_ELEMENT_IOPLL, .name = "PLL_A", .parent = top, .x = 3, .y = 4, .z = 1,
                             .instance_name = "XIOPLLA", .implementation = io_pll});
        // PLL_A's instance name is the beginning of this one, so a comparison by prefix would take
        // one for the other.
        pll_b = d.add_block({.element = DEV_ELEMENT_IOPLL, .name = "PLL_B", .parent = top, .x = 5, .y = 4, .z = 2,
                             .instance_name = "XIOPLLA_X", .implementation = fabric_pll});
        // Leaving the implementation out gives the block none, which the accessors report as null.
        sub = d.add_block({.element = DEV_ELEMENT_ENUM(4200), .name = "SUB", .parent = pll_a, .x = 3, .y = 4, .z = 3,
                           .instance_name = "XSUB"});
    }
};

class PlaceInfo : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // The device manager gets the address of a member, which lives as long as the fixture and
        // so through the whole test body.
        sim::set_current_device(&m.d);
    }
    static const DYGR_PLACE_INFO& place()
    {
        return *DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
    }

    PLACE_DEVICE m;
};

// Runs the same table once per flavour, so a difference between the two fails in one of the
// passes; the trace names the flavour and the block.
TEST_F(PlaceInfo, BothFlavoursGiveTheSameAnswers)
{
    struct CASE {
        const char* what;
        uint32_t gid;
        bool valid;
        uint16_t x, y, z;
        const char* instance;
        int base;   // 0: no physical implementation
    };
    const CASE cases[] = {
        {"a top block that is no placement block", m.top, false, 1, 1, 0, "XTOP", 0},
        {"an I/O PLL", m.pll_a, true, 3, 4, 1, "XIOPLLA", DEV_PHYS_IMPL_IOPLL},
        {"a fabric PLL", m.pll_b, true, 5, 4, 2, "XIOPLLA_X", 601},
        {"a sub-block", m.sub, true, 3, 4, 3, "XSUB", 0},
    };
    for (const int flavour : {DYGR_PLACE_INFO_PDB, DYGR_PLACE_INFO_UDM}) {
        sim::set_place_info_flavour(flavour);
        for (const CASE& c : cases) {
            SCOPED_TRACE(testing::Message() << "flavour " << flavour << ": " << c.what);
            const DYGR_PLACE_BLOCK* block = place().get_place_block(c.gid);
            // A block that is no placement block is still found. Null is kept for unknown gids,
            // and is_valid tells the others apart.
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(block->get_gid(), c.gid);
            EXPECT_EQ(block->is_valid(), c.valid);
            EXPECT_EQ(block->get_x(), c.x);
            EXPECT_EQ(block->get_y(), c.y);
            EXPECT_EQ(block->get_z(), c.z);
            EXPECT_EQ(place().get_subblock_info(c.gid)->get_instance_name(), c.instance);
            const DYGR_BLK_PHYSICAL_IMPLEMENTATION* impl = block->get_physical_implementation();
            if (c.base == 0)
                EXPECT_EQ(impl, nullptr);
            else {
                ASSERT_NE(impl, nullptr);
                // The I/O PLL was made with 600, which must equal DEV_PHYS_IMPL_IOPLL; the fabric
                // PLL's 601 is compared as a plain number.
                EXPECT_EQ(impl->get_base_phys_impl_enum(), c.base);
            }
        }
        // None of these names a block of the device: the illegal gid, 0, 99 and a number with the
        // top bit set. Both lookups must answer null and not fail.
        for (const unsigned none : {DEV_ILLEGAL_GLOBAL_ID, 0u, 99u, 0x80000001u}) {
            EXPECT_EQ(place().get_place_block(none), nullptr) << none;
            EXPECT_EQ(place().get_subblock_info(none), nullptr) << none;
        }
    }
}

TEST_F(PlaceInfo, EachFlavourHasItsOwnValidity)
{
    // PDB: the block index, all ones when the block is no placement block; UDM: is_contained.
    const DYGR_PLACE_BLOCK& top = *place().get_place_block_pdb(m.top);
    // The accessor's name picks the flavour of the lookup, but the block it returns can be read
    // through either view, as pll is through pdb() below.
    const DYGR_PLACE_BLOCK& pll = *place().get_place_block_udm(m.pll_b);
    EXPECT_EQ(top.pdb().get_block_index(), 0xFFFFFFFFu);
    EXPECT_FALSE(top.udm().is_contained());
    EXPECT_NE(pll.pdb().get_block_index(), 0xFFFFFFFFu);
    EXPECT_TRUE(pll.udm().is_contained());
    // Pointers are compared, not contents: both lookups lead to one and the same object.
    EXPECT_EQ(place().get_place_block_pdb(m.sub), place().get_place_block_udm(m.sub));
    EXPECT_EQ(pll.pdb().get_physical_implementation(), pll.udm().get_physical_implementation());
    EXPECT_EQ(pll.udm().get_physical_implementation()->udm().get_base_phys_impl_enum(), 601);
    EXPECT_EQ(place().get_subblock_info(m.pll_a)->udm().get_instance_name(), "XIOPLLA");
}

TEST_F(PlaceInfo, DispatchingAccessorsReportInactiveAndUnknownFlavours)
{
    // The objects are fetched while a flavour is active, because get_place_block dispatches too
    // and would itself raise the error once inactive.
    const DYGR_PLACE_BLOCK& block = *place().get_place_block(m.pll_a);
    const DYGR_BLK_SUBBLOCK_INFO& sub = *place().get_subblock_info(m.pll_a);
    const DYGR_BLK_PHYSICAL_IMPLEMENTATION& impl = *block.get_physical_implementation();
    struct CASE {
        const char* what;
        // Held as a callable so that it runs later, and three times over, under the state set in
        // the loop.
        std::function<void()> query;
    };
    const CASE cases[] = {
        {"get_place_block", [&] { (void)place().get_place_block(m.pll_a); }},
        {"is_valid", [&] { (void)block.is_valid(); }},
        {"get_x", [&] { (void)block.get_x(); }},
        {"get_y", [&] { (void)block.get_y(); }},
        {"get_z", [&] { (void)block.get_z(); }},
        {"get_physical_implementation", [&] { (void)block.get_physical_implementation(); }},
        {"get_base_phys_impl_enum", [&] { (void)impl.get_base_phys_impl_enum(); }},
        {"get_instance_name", [&] { (void)sub.get_instance_name(); }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        sim::deactivate_place_info();
        expect_internal_error(c.query, "m_active.is_valid()", k_test_tag, "dygr_route_info_singleton_manager_sys");
        // Flavour 2 counts as active, so the first check passes and the query fails at the choice
        // between flavours, with another message and from another subsystem.
        sim::set_place_info_flavour(2);
        expect_internal_error(c.query, "Unhandled", k_test_tag, "dygr_place_info_sys");
        // With a known flavour the same query must work again, so the two errors may leave no
        // lasting state behind.
        sim::set_place_info_flavour(DYGR_PLACE_INFO_UDM);
        EXPECT_NO_THROW(c.query());
    }
}

TEST_F(PlaceInfo, QueriesThatAreNotFlavouredWorkWhileInactive)
{
    sim::deactivate_place_info();
    EXPECT_FALSE(DYGR_PLACE_INFO_SINGLETON_MANAGER::s_place_singleton_manager.is_active());
    const DYGR_RANGE<unsigned> plls = place().get_block_gids(DEV_ELEMENT_IOPLL);
    // The range is copied into a vector for the comparison. The gids come in the order the blocks
    // were added.
    EXPECT_EQ(GIDS(plls.begin(), plls.end()), (GIDS{m.pll_a, m.pll_b}));
    EXPECT_EQ(plls.size(), 2u);
    EXPECT_TRUE(place().get_block_gids(DEV_ELEMENT_IO_IBUF).empty());
    EXPECT_EQ(place().get_element_enum(m.top), DEV_ELEMENT_IO96);
    EXPECT_EQ(place().get_element_enum(DEV_ILLEGAL_GLOBAL_ID), DEV_ELEMENT_INVALID);
    EXPECT_NE(place().get_subblock_info(m.sub), nullptr);
    EXPECT_EQ(place().get_block_hierarchy()->get_parent(m.sub), m.pll_a);
}

TEST_F(PlaceInfo, PortDescriptionsWithValidGidsLeaveOutPortsWithoutRoutingElements)
{
    // PLL_A has reference-clock pins 0 and 1 in its implementation; only pin 1 gets an RE.
    PLACE_DEVICE local;
    // The routing element is added before the device is made current below. Pin 0 gets none, which
    // leaves a gap in the port.
    const unsigned pin1 = local.d.add_port_re(local.pll_a, port_direction::input, DB_IPORT_REFCLK, 1,
                                              DEV_ELEMENT_ENUM(4201));
    // Index 0 is the implementation added first, that of PLL_A, so the two blocks share it.
    const sim::new_block other{.element = DEV_ELEMENT_IOPLL, .name = "PLL_C", .implementation = 0};
    const uint32_t pll_c = local.d.add_block(other);
    sim::set_current_device(&local.d);
    DEV_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
    // Port gids are looked up in the route info, so the route part has to be loaded before
    // get_route_info is used.
    die.load_part(DEV_DIE_PART_ROUTE, "");
    const DYGR_PLACE_INFO& info = *die.get_place_info();

    const DYGR_PLACE_BLOCK& a = *info.get_place_block(local.pll_a);
    const DYGR_BLK_PHYSICAL_IMPLEMENTATION& impl = *a.get_physical_implementation();
    ASSERT_EQ(impl.get_port_descs().size(), 1u);
    EXPECT_EQ(impl.get_port_descs()[0].get_num_indices(), 2);
    // The list is made for one block: a description is kept if an index of it has a routing
    // element there. For PLL_A pin 1 is enough; get_valid_gids then skips pin 0 and gives one gid,
    // not two.
    const auto with_gids = impl.get_port_descs_with_valid_gids(a, *die.get_route_info());
    ASSERT_EQ(with_gids.size(), 1u);
    EXPECT_EQ(with_gids[0]->get_valid_gids(a, *die.get_route_info()), (GIDS{pin1}));

    // PLL_C shares the implementation but has no routing element at all.
    const DYGR_PLACE_BLOCK& c = *info.get_place_block(pll_c);
    // The implementation is the same object, so the empty list below comes from the block passed
    // in and not from other port descriptions.
    EXPECT_EQ(c.get_physical_implementation(), &impl);
    EXPECT_TRUE(impl.get_port_descs_with_valid_gids(c, *die.get_route_info()).empty());
}

// Holds the answers for a whole generated device against its own block records, where the
// fixture's device has four blocks made by hand.
TEST_F(DeviceTest, Gen6BlocksAnswerAlikeInBothFlavours)
{
    const sim::gen6_device d;
    sim::set_current_device(&d);
    const DYGR_PLACE_INFO& place = *DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
    for (const sim::block& b : d.blocks())
        for (const int flavour : {DYGR_PLACE_INFO_PDB, DYGR_PLACE_INFO_UDM}) {
            SCOPED_TRACE(testing::Message() << b.name << " flavour " << flavour);
            sim::set_place_info_flavour(flavour);
            const DYGR_PLACE_BLOCK* block = place.get_place_block(b.gid);
            ASSERT_NE(block, nullptr);
            // Unlike the fixture's TOP, the blocks of this device are all placement blocks.
            EXPECT_TRUE(block->is_valid());
            EXPECT_EQ(block->get_x(), b.x);
            EXPECT_EQ(block->get_y(), b.y);
            EXPECT_EQ(block->get_z(), b.z);
            EXPECT_EQ(place.get_subblock_info(b.gid)->get_instance_name(), b.instance_name);
            // A negative index in the record means no implementation and must come back as null,
            // while 0 is a real index.
            EXPECT_EQ(block->get_physical_implementation() != nullptr, b.implementation >= 0);
        }
}

} // namespace
