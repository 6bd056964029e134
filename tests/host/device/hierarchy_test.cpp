/*
 * Checks the block hierarchy of the current device in three directions: up to parents and
 * enclosing blocks, along child and sibling chains, and down to the children of one kind. The
 * fixture makes a small gen6 device current before a test body runs, and the queries reach it
 * through the device manager, the die info and the place info. Expected gids come from that
 * device's own gid methods, while the last test builds a tree of five blocks by hand.
 * DEV_ILLEGAL_GLOBAL_ID stands for no block and ends the walks.
 */
#include "device_test_support.h"

#include "sim/devices/gen6.h"

#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dygr/dygr_place_block_hierarchy_info.h>
#include <dygr/dygr_place_info.h>

namespace {

using GIDS = std::vector<unsigned>;
using sim::gen6_device;

class Hierarchy : public DeviceTest {
protected:
    // The hierarchy is reached through the current device, so it must be set before a test body
    // asks; d is a member and already built by then.
    void SetUp() override
    {
        DeviceTest::SetUp();
        sim::set_current_device(&d);
    }
    static const DYGR_PLACE_INFO& place()
    {
        return *DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
    }
    static const DYGR_PLACE_BLOCK_HIERARCHY_INFO& hierarchy() { return *place().get_block_hierarchy(); }

    // Two banks of two clusters of two pads per site.
    const gen6_device d{{.columns = 1, .sites_per_column = 2, .banks_per_site = 2, .clusters_per_bank = 2}};
};

TEST_F(Hierarchy, TheTopBlocksParentIsNoBlock)
{
    const unsigned site = d.site_gid(0, 0);
    EXPECT_EQ(hierarchy().get_parent(site), DEV_ILLEGAL_GLOBAL_ID);
    EXPECT_EQ(hierarchy().get_parent(d.pll_gid(0, 0)), site);
    EXPECT_EQ(hierarchy().get_parent(DEV_ILLEGAL_GLOBAL_ID), DEV_ILLEGAL_GLOBAL_ID);
    // The parent of a top block has to be a gid that finds no place block in either flavour, as a
    // walk upwards stops on that null.
    for (const int flavour : {DYGR_PLACE_INFO_PDB, DYGR_PLACE_INFO_UDM}) {
        sim::set_place_info_flavour(flavour);
        EXPECT_EQ(place().get_place_block(hierarchy().get_parent(site)), nullptr);
    }
}

TEST_F(Hierarchy, AWalkUpFromAnyBlockEndsAtAGidWithoutPlaceBlock)
{
    for (const sim::block& b : d.blocks()) {
        unsigned g = b.gid;
        unsigned steps = 0;
        // The limit of 10 steps turns a cycle in the parent links into a failed expectation
        // instead of an endless loop.
        while (place().get_place_block(g) != nullptr && steps < 10) {
            g = hierarchy().get_parent(g);
            ++steps;
        }
        EXPECT_EQ(g, DEV_ILLEGAL_GLOBAL_ID) << b.name;
        EXPECT_LE(steps, 5u) << b.name;   // pad, cluster, bank, site: at most four blocks up
    }
}

TEST_F(Hierarchy, ChildrenInOrderByFirstChildAndNextSibling)
{
    struct CASE {
        const char* what;
        unsigned parent;
        GIDS children;
    };
    // Clusters are numbered through the site, not within their bank: with two per bank, bank 1
    // holds clusters 2 and 3. A pad is named by its cluster and its place there, so {1, 0} is the
    // first pad of cluster 1.
    const CASE cases[] = {
        {"a site",
         d.site_gid(0, 1),
         {d.refclk_gid(0, 1), d.pll_gid(0, 1), d.bank_gid(0, 1, 0), d.bank_gid(0, 1, 1), d.io_element_gid(0, 1),
          d.tile_ctrl_gid(0, 1), d.lane_gid(0, 1, 0), d.lane_gid(0, 1, 1), d.lane_gid(0, 1, 2), d.lane_gid(0, 1, 3)}},
        {"a bank", d.bank_gid(0, 0, 1), {d.cluster_gid(0, 0, 2), d.cluster_gid(0, 0, 3)}},
        {"a cluster",
         d.cluster_gid(0, 0, 1),
         {d.pad_gid(0, 0, {1, 0}), d.ibuf_gid(0, 0, {1, 0}), d.obuf_gid(0, 0, {1, 0}), d.pad_gid(0, 0, {1, 1}),
          d.ibuf_gid(0, 0, {1, 1}), d.obuf_gid(0, 0, {1, 1})}},
        {"a pad", d.pad_gid(0, 0, {0, 0}), {}},
        {"no block", DEV_ILLEGAL_GLOBAL_ID, {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        GIDS children;
        // The bound of 20, twice the longest list expected, stops a chain of siblings linked in a
        // ring.
        for (unsigned g = hierarchy().get_first_child(c.parent); g != DEV_ILLEGAL_GLOBAL_ID && children.size() < 20;
             g = hierarchy().get_next_sibling(g))
            children.push_back(g);
        EXPECT_EQ(children, c.children);
    }
    // Top blocks have no siblings.
    EXPECT_EQ(hierarchy().get_next_sibling(d.site_gid(0, 0)), DEV_ILLEGAL_GLOBAL_ID);
}

// The search starts at the parent, so a block does not match itself. For the buffer at {3, 1} it
// passes cluster 3 and finds bank 3 / 2 = 1.
TEST_F(Hierarchy, EnclosingBlockOfAKind)
{
    struct CASE {
        const char* what;
        unsigned gid;
        DEV_ELEMENT_ENUM kind;
        unsigned expected;
    };
    const CASE cases[] = {
        {"the site of a pad", d.pad_gid(0, 1, {3, 1}), DEV_ELEMENT_IO_TILE_A, d.site_gid(0, 1)},
        {"the bank of an input buffer", d.ibuf_gid(0, 1, {3, 1}), sim::gen6_io_bank_element, d.bank_gid(0, 1, 1)},
        {"the cluster of an output buffer", d.obuf_gid(0, 0, {0, 1}), sim::gen6_io_cluster_element,
         d.cluster_gid(0, 0, 0)},
        {"a block is not its own enclosing block", d.site_gid(0, 0), DEV_ELEMENT_IO_TILE_A, DEV_ILLEGAL_GLOBAL_ID},
        {"no enclosing block of the kind", d.pad_gid(0, 0, {0, 0}), DEV_ELEMENT_IO96, DEV_ILLEGAL_GLOBAL_ID},
        {"no block", DEV_ILLEGAL_GLOBAL_ID, DEV_ELEMENT_IO_TILE_A, DEV_ILLEGAL_GLOBAL_ID},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hierarchy().get_ancestor_of_kind(c.gid, c.kind), c.expected);
    }
}

TEST_F(Hierarchy, ChildBlocksOfAKind)
{
    const unsigned site = d.site_gid(0, 0);
    GIDS ibufs;
    // The gids go into the list and their number is returned; recursion is the default, and 2
    // banks * 2 clusters * 2 pads give 8 input buffers.
    EXPECT_EQ(hierarchy().get_child_blocks(site, DEV_ELEMENT_IO_IBUF, &ibufs), 8);
    EXPECT_EQ(ibufs, (GIDS{d.ibuf_gid(0, 0, {0, 0}), d.ibuf_gid(0, 0, {0, 1}), d.ibuf_gid(0, 0, {1, 0}),
                           d.ibuf_gid(0, 0, {1, 1}), d.ibuf_gid(0, 0, {2, 0}), d.ibuf_gid(0, 0, {2, 1}),
                           d.ibuf_gid(0, 0, {3, 0}), d.ibuf_gid(0, 0, {3, 1})}));

    // Only the direct children without recursion; the results are appended.
    GIDS plls{7};
    // The list already holds 7, so the count of 1 is what this call added, not the list's size of
    // 2.
    EXPECT_EQ(hierarchy().get_child_blocks(site, DEV_ELEMENT_IOPLL, &plls, false), 1);
    EXPECT_EQ(plls, (GIDS{7, d.pll_gid(0, 0)}));
    GIDS none;
    // The input buffers hang below the clusters, so none is a direct child of the site.
    EXPECT_EQ(hierarchy().get_child_blocks(site, DEV_ELEMENT_IO_IBUF, &none, false), 0);
    EXPECT_EQ(hierarchy().get_child_blocks(DEV_ILLEGAL_GLOBAL_ID, DEV_ELEMENT_IO_IBUF, &none), 0);
    EXPECT_TRUE(none.empty());
}

// A match does not stop the descent: A is of the kind, and B and C below it are still reported. D
// is added before B, so neither gid order nor a breadth-first walk, both A, D, B, C, would pass.
TEST_F(DeviceTest, ChildBlocksComeDepthFirstABlockBeforeItsOwnChildren)
{
    // R holds A and D; A holds B, B holds C; A to D all of one kind.
    constexpr DEV_ELEMENT_ENUM k_kind = DEV_ELEMENT_ENUM(4200);
    sim::device d;
    const uint32_t r = d.add_block({.element = DEV_ELEMENT_IO96, .name = "R"});
    // A parent is named by its gid, so it has to be added before its children.
    const uint32_t a = d.add_block({.element = k_kind, .name = "A", .parent = r});
    const uint32_t dd = d.add_block({.element = k_kind, .name = "D", .parent = r});
    const uint32_t b = d.add_block({.element = k_kind, .name = "B", .parent = a});
    const uint32_t c = d.add_block({.element = k_kind, .name = "C", .parent = b});
    sim::set_current_device(&d);
    const DYGR_PLACE_BLOCK_HIERARCHY_INFO& h =
        *DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info()->get_block_hierarchy();
    GIDS all, direct;
    EXPECT_EQ(h.get_child_blocks(r, k_kind, &all, true), 4);
    EXPECT_EQ(all, (GIDS{a, b, c, dd}));
    EXPECT_EQ(h.get_child_blocks(r, k_kind, &direct, false), 2);
    EXPECT_EQ(direct, (GIDS{a, dd}));
}

} // namespace
