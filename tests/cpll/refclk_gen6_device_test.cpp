// The reference-clock device model on generated devices: the sites of a column with their ports,
// wires, PLL pairing, bonded clusters and windows; neighbours; the cascade routing; the order of
// the rows of families 28 and 29; and the device queries of the later stages.
#include "refclk_test_support.h"

#include "sim/journal.h"

#include <dev/dev_pad_info.h>
#include <dygr/dygr_place_info.h>
#include <fpp/fpp_resource.h>
#include <pcc/pcc_export.h>

#include <algorithm>
#include <set>

namespace {

// Expected source path of the internal errors these tests provoke. It is the last argument of
// expect_internal_error, and two calls in the tile controller test leave it out.
const char* const k_source = "periph/cpll/refclk_gen6";

// Describes one column with the given number of sites. Parameters not named here keep the defaults
// of gen6_params, so a test that needs more, such as an unbonded pad, changes the returned value
// before building its bench.
sim::gen6_params l_column(unsigned sites)
{
    return {.columns = 1, .sites_per_column = sites};
}

// Builds the symbol of a PLL port by translating the element to its PCC form and asking for the
// port at index 0. Input and output ports are different enumeration types, so the overload below
// does the same for outputs.
FPP_SYMBOL l_iopll_port(DB_INPUT_PORT_TYPE port)
{
    return PCC::trans_port(PCC::trans<DEV_ELEMENT_ENUM>(DEV_ELEMENT_IOPLL), port, 0);
}
FPP_SYMBOL l_iopll_port(DB_OUTPUT_PORT_TYPE port)
{
    return PCC::trans_port(PCC::trans<DEV_ELEMENT_ENUM>(DEV_ELEMENT_IOPLL), port, 0);
}

// The names come in the order of rr_nodes(), so comparing the result with a vector checks the
// order in which the ports were created as well as the set of them.
std::vector<std::string> l_port_names(const FPP_LOCATION* location)
{
    std::vector<std::string> names;
    for (const FPP_RR_NODE* n : location->rr_nodes())
        names.push_back(n->port().text());
    return names;
}

std::vector<FPP_LOCATION*> l_children(const FPP_LOCATION* location) { return location->children(); }

// ---- One column of three sites ----

class RefclkColumn : public testing::Test {
protected:
    // The tile controller atom has to be in the netlist before create_device, because the windows
    // are built or skipped at that moment. Without such an atom the REFCLK_GROUP expectations of
    // this fixture would find none.
    RefclkColumn() : bench(l_column(3))
    {
        bench.add_tile_controller();
        bench.create_device();
    }
    FPP_LOCATION* site(unsigned s) const { return bench.site(bench.gen6().refclk_gid(0, s)); }
    FPP_LOCATION* pll(unsigned s) const { return bench.location(bench.gen6().pll_gid(0, s)); }
    FPP_LOCATION* cluster(unsigned s, unsigned k) const { return bench.location(bench.gen6().cluster_gid(0, s, k)); }
    // Asked from the module at each use instead of being kept in the fixture, so a test that
    // builds the device a second time reads the index the module holds afterwards.
    const REFCLK_LOC_INFO& info() const { return bench.refclk->refclk_loc_info(); }
    // Tests index into this result by site number and by window number, so they rely on
    // get_locations returning the locations in a fixed order, lower sites first.
    std::vector<FPP_LOCATION*> of_type(const char* type) const
    {
        return bench.fpp_device->get_locations(FPP_SYMBOL(type));
    }

    refclk_bench bench;
};

// A column of n sites has n - size + 1 windows of a given size. For three sites that is 3 of size
// 1, 2 of size 2 and 1 of size 3, hence six groups.
TEST_F(RefclkColumn, ThreeSitesThreePllPairsAndSixWindowsBySizeThenStart)
{
    EXPECT_EQ(location_names(of_type("REFCLK_INPUT")),
              (std::vector<std::string>{"REFCLK_X1_Y2", "REFCLK_X1_Y6", "REFCLK_X1_Y10"}));
    const std::vector<FPP_LOCATION*> pairs = of_type("REFCLK_PLL_GROUP");
    ASSERT_EQ(pairs.size(), 3u);
    for (unsigned s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        // The pair takes its name from the PLL, and its children are the PLL first and the site
        // second. The comparison below fixes that order too.
        EXPECT_EQ(pairs[s]->name(), pll(s)->name() + "~REFCLK_IOPLL_GROUP");
        EXPECT_EQ(l_children(pairs[s]), (std::vector<FPP_LOCATION*>{pll(s), site(s)}));
        EXPECT_EQ(info().get_refclk_loc_index(site(s)), static_cast<int>(s));
        EXPECT_EQ(info().get_refclk_loc_col_idx(site(s)), 1);   // keyed by x on family 15
    }

    struct WINDOW {
        int size;
        unsigned start;
    };
    // Expected groups in creation order: the size grows in the outer step and the start in the
    // inner one. The loop below matches entry g with group g, so reordering this table or the
    // construction breaks the test.
    const WINDOW windows[] = {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {3, 0}};
    const std::vector<FPP_LOCATION*> groups = of_type("REFCLK_GROUP");
    ASSERT_EQ(groups.size(), 6u);
    for (size_t g = 0; g < groups.size(); ++g) {
        const WINDOW& w = windows[g];
        SCOPED_TRACE(groups[g]->name());
        // The name carries the size but not the start, so the three windows of size 1 share one
        // name. What tells them apart is the list of children checked further down.
        EXPECT_EQ(groups[g]->name(), "REFCLK_GROUP_x" + std::to_string(w.size));
        const FPP_RESOURCE* tiles = groups[g]->resource(FPP_SYMBOL("NUM_TILES"));
        ASSERT_NE(tiles, nullptr);
        EXPECT_EQ(tiles->kind(), FPP_RESOURCE::SIMPLE);
        EXPECT_EQ(tiles->value(), FPP_VAL(w.size));
        // Each site of the window, then its four bonded clock-pin clusters.
        std::vector<FPP_LOCATION*> children;
        std::vector<std::string> lanes;
        // Collects what the window must contain. Window {2, 1} covers sites 1 and 2, which makes 2
        // * (1 + 4) = 10 children and 2 * 4 = 8 lane nodes, with the lower site's entries ahead of
        // the upper site's.
        for (unsigned s = w.start; s < w.start + static_cast<unsigned>(w.size); ++s) {
            children.push_back(site(s));
            for (unsigned k = 0; k < 4; ++k)
                children.push_back(cluster(s, k));
            for (unsigned j = 0; j < 4; ++j)
                lanes.push_back(bench.location(bench.gen6().lane_gid(0, s, j))->name() + ".REFCLK2LANE");
        }
        EXPECT_EQ(l_children(groups[g]), children);
        // The group's own node is named without a location prefix, while the lane nodes it drives
        // read as the lane's name, a dot and REFCLK2LANE. Both use the same symbol, so the prefix
        // is what separates the two ends of the edge.
        const FPP_RR_NODE* to_lanes = groups[g]->rr_node(FPP_SYMBOL("REFCLK2LANE"));
        ASSERT_NE(to_lanes, nullptr);
        EXPECT_EQ(to_lanes->name(), "REFCLK2LANE");
        EXPECT_EQ(fanout_names(to_lanes), lanes);
    }
    // One lane node per lane, shared by every window over it.
    const FPP_LOCATION* lane = bench.location(bench.gen6().lane_gid(0, 1, 2));
    // The middle site is the one covered by most windows. A lane of site 0 would lie under three
    // of them, {1, 0}, {2, 0} and {3, 0}, against four for site 1.
    ASSERT_NE(lane->rr_node(FPP_SYMBOL("REFCLK2LANE")), nullptr);
    EXPECT_EQ(lane->rr_node(FPP_SYMBOL("REFCLK2LANE"))->fanins().size(), 4u);   // x1 s1, x2 s0, x2 s1, x3
}

// The fourteen edges are six from the outputs (CLKOUT 3, OUT1, OUT2 and OUT3 one each) and eight
// from the wires (W1 2, W2 3, W3 2, W0 1). The edge from N to the PLL and the links to
// neighbouring sites come on top of these.
TEST_F(RefclkColumn, EverySiteHasItsTenPortsFiveWiresAndFourteenEdgesInOrder)
{
    for (unsigned s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        FPP_LOCATION* r = site(s);
        EXPECT_EQ(l_port_names(r), (std::vector<std::string>{"IN1", "IN2", "IN3", "OUT1", "OUT2", "OUT3", "CLKOUT", "UP",
                                                             "DOWN", "REF_CLKIN"}));
        const REFCLK_RRNODES& w = info().get_refclk_rrnodes(r);
        const std::pair<const FPP_RR_NODE*, const char*> attributes[] = {
            {w.w0_node, "W0"}, {w.w1_node, "W1"}, {w.w2_node, "W2"}, {w.w3_node, "W3"}, {w.n_node, "N"}};
        for (const auto& [node, attribute] : attributes) {
            SCOPED_TRACE(attribute);
            ASSERT_NE(node, nullptr);
            // The wires belong to no location, so they cannot be looked up by port symbol as the
            // site's ports are. Tests reach them through get_refclk_rrnodes, and the single
            // attribute is what identifies a wire.
            EXPECT_EQ(node->location(), nullptr);
            EXPECT_EQ(node->attributes(), std::vector<FPP_SYMBOL>{FPP_SYMBOL(attribute)});
        }
        const auto port = [&](const char* p) { return r->rr_node(FPP_SYMBOL(p)); };
        using NODES = std::vector<const FPP_RR_NODE*>;
        const auto fanouts = [](const FPP_RR_NODE* n) { return NODES(n->fanouts().begin(), n->fanouts().end()); };
        // Returns at most count leading fanouts. The clamp matters: resizing to a larger count
        // would pad the vector with null pointers, whereas a node with too few edges now gives a
        // shorter vector and a plain mismatch.
        const auto first = [&](const FPP_RR_NODE* n, size_t count) {
            NODES all = fanouts(n);
            all.resize(std::min(count, all.size()));
            return all;
        };
        // These comparisons cover the complete fanout list in order, because the output ports have
        // no edges to neighbouring sites. W1, W2 and W3 do, which is why they are compared through
        // first() instead.
        EXPECT_EQ(fanouts(port("CLKOUT")), (NODES{w.w0_node, w.w2_node, w.w3_node}));
        EXPECT_EQ(fanouts(port("OUT1")), NODES{w.w1_node});
        EXPECT_EQ(fanouts(port("OUT2")), NODES{w.w2_node});
        EXPECT_EQ(fanouts(port("OUT3")), NODES{w.w3_node});
        // The site's own edges first; the neighbours' follow (below).
        EXPECT_EQ(first(w.w1_node, 2), (NODES{port("IN1"), w.w0_node}));
        EXPECT_EQ(first(w.w2_node, 3), (NODES{port("IN2"), w.w3_node, w.w1_node}));
        EXPECT_EQ(first(w.w3_node, 2), (NODES{port("IN3"), w.w2_node}));
        EXPECT_EQ(fanouts(w.w0_node), NODES{w.n_node});
        // N reaches the PLL's cascade input.
        EXPECT_EQ(fanouts(w.n_node), NODES{pll(s)->rr_node(l_iopll_port(DB_IPORT_PLL_CASCADE_IN))});
        for (const char* p : {"IN1", "IN2", "IN3", "REF_CLKIN"})
            EXPECT_TRUE(port(p)->fanouts().empty()) << p;
    }
}

// Sites 0, 1 and 2 lie at y 2, 6 and 10. The middle one has a neighbour on both sides, so it shows
// the order of the two links: the lower neighbour first, then the upper.
TEST_F(RefclkColumn, NeighboursAreLinkedDownToUpAndOnThreeWiresBothWays)
{
    const auto port = [](FPP_LOCATION* l, const char* p) { return l->rr_node(FPP_SYMBOL(p)); };
    // b.DOWN -> a.UP for each lower a and upper b; nothing the other way.
    EXPECT_EQ(fanout_names(port(site(1), "DOWN")), std::vector<std::string>{"REFCLK_X1_Y2.UP"});
    EXPECT_EQ(fanout_names(port(site(2), "DOWN")), std::vector<std::string>{"REFCLK_X1_Y6.UP"});
    EXPECT_TRUE(port(site(0), "DOWN")->fanouts().empty());
    for (unsigned s = 0; s < 3; ++s)
        EXPECT_TRUE(port(site(s), "UP")->fanouts().empty()) << s;

    const REFCLK_RRNODES& a = info().get_refclk_rrnodes(site(0));
    const REFCLK_RRNODES& b = info().get_refclk_rrnodes(site(1));
    const REFCLK_RRNODES& c = info().get_refclk_rrnodes(site(2));
    using NODES = std::vector<const FPP_RR_NODE*>;
    // Drops the first own fanouts, which are the site's internal edges, and returns the rest. The
    // value must equal the internal edge count, 2 for W1 and W3 and 3 for W2, and must not exceed
    // the fanout count. A new internal edge means changing these numbers together with those of
    // the port test above.
    const auto neighbours = [](const FPP_RR_NODE* n, size_t own) {
        return NODES(n->fanouts().begin() + static_cast<long>(own), n->fanouts().end());
    };
    EXPECT_EQ(neighbours(a.w3_node, 2), NODES{b.w3_node});
    EXPECT_EQ(neighbours(b.w3_node, 2), (NODES{a.w3_node, c.w3_node}));
    EXPECT_EQ(neighbours(c.w3_node, 2), NODES{b.w3_node});
    EXPECT_EQ(neighbours(a.w2_node, 3), NODES{b.w2_node});
    EXPECT_EQ(neighbours(b.w2_node, 3), (NODES{a.w2_node, c.w2_node}));
    EXPECT_EQ(neighbours(a.w1_node, 2), NODES{b.w1_node});
    EXPECT_EQ(neighbours(b.w1_node, 2), (NODES{a.w1_node, c.w1_node}));
    // W0 and N stay within their site.
    EXPECT_EQ(b.w0_node->fanouts().size(), 1u);
    EXPECT_EQ(b.w0_node->fanins().size(), 2u);   // CLKOUT and W1 of the site
    EXPECT_EQ(b.n_node->fanins(), std::vector<FPP_RR_NODE*>{b.w0_node});
}

// Comparing pointers is the point here: the PLL, the site and its four clusters must refer to one
// lock object. Equal but separate resources would not exclude one another when something claims
// the tile.
TEST_F(RefclkColumn, ThePllsTileLockIsOneObjectOnThePllTheSiteAndItsBondedClusters)
{
    for (unsigned s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        FPP_RESOURCE* lock = pll(s)->resource(FPP_SYMBOL("IO_TILE_LOCK_ID"));
        ASSERT_NE(lock, nullptr);
        // Counts the entries by symbol, because resource() returns a single pointer and would hide
        // a second lock attached to the same location.
        const auto locks_of = [](const FPP_LOCATION* l) {
            return std::count_if(l->resources().begin(), l->resources().end(),
                                 [](const FPP_RESOURCE* r) { return r->symbol() == FPP_SYMBOL("IO_TILE_LOCK_ID"); });
        };
        EXPECT_EQ(site(s)->resource(FPP_SYMBOL("IO_TILE_LOCK_ID")), lock);
        // The site refers to the lock without owning it. Were it to own the object as well, its
        // lifetime would be tied to two holders.
        EXPECT_FALSE(site(s)->owns_resource(lock));
        EXPECT_EQ(locks_of(site(s)), 1);
        for (unsigned k = 0; k < 4; ++k) {
            EXPECT_EQ(cluster(s, k)->resource(FPP_SYMBOL("IO_TILE_LOCK_ID")), lock) << k;
            EXPECT_EQ(locks_of(cluster(s, k)), 1);
        }
    }
}

// Follows the clock path from the pins into a site: the IO_CLKOUT node of a cluster drives
// REF_CLKIN of the site. The path is checked from both ends, by the fanout of each cluster and by
// the fanins of the site.
TEST_F(RefclkColumn, EachBondedClusterGetsOneInputPinResourceAndFeedsTheSitesClockInput)
{
    for (unsigned s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        std::vector<FPP_LOCATION*> ios;
        info().get_refclk_ios_from_refclk_loc(ios, site(s));
        EXPECT_EQ(ios, (std::vector<FPP_LOCATION*>{cluster(s, 0), cluster(s, 1), cluster(s, 2), cluster(s, 3)}));
        std::vector<FPP_RR_NODE*> feeds;
        for (FPP_LOCATION* c : ios) {
            // Two clusters or a repeated build step could add the pin resource again, and a lookup
            // by symbol would not show it, so the entries are counted first.
            const auto pins =
                std::count_if(c->resources().begin(), c->resources().end(), [](const FPP_RESOURCE* r) {
                    return r->symbol() == FPP_SYMBOL("REFCLK_INPUT_PIN");
                });
            EXPECT_EQ(pins, 1);
            const FPP_RESOURCE* pin = c->resource(FPP_SYMBOL("REFCLK_INPUT_PIN"));
            ASSERT_NE(pin, nullptr);
            EXPECT_EQ(pin->kind(), FPP_RESOURCE::CONSTANT);
            EXPECT_EQ(pin->capacity(), 1);
            // Unlike the tile lock, which is shared, the pin resource belongs to its cluster. With
            // a constant capacity of 1 it stands for one clock input in that cluster, even where
            // the cluster holds two pads.
            EXPECT_TRUE(c->owns_resource(pin));
            ASSERT_NE(c->rr_node(FPP_SYMBOL("IO_CLKOUT")), nullptr);
            EXPECT_EQ(fanout_names(c->rr_node(FPP_SYMBOL("IO_CLKOUT"))),
                      std::vector<std::string>{site(s)->name() + ".REF_CLKIN"});
            feeds.push_back(c->rr_node(FPP_SYMBOL("IO_CLKOUT")));
        }
        // The fanins must come in cluster order 0 to 3, the same order in which
        // get_refclk_ios_from_refclk_loc lists the clusters.
        EXPECT_EQ(site(s)->rr_node(FPP_SYMBOL("REF_CLKIN"))->fanins(), feeds);
    }
}

// Checks the mapping in both directions for lanes: from the PLL to its four lanes in order, then
// from each lane back to the site. Pads are checked towards the site, for four clusters of two
// pads, eight pads per site.
TEST_F(RefclkColumn, LanesAndPadsOfEachSiteMapToIt)
{
    for (unsigned s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        std::vector<FPP_LOCATION*> lanes;
        bench.refclk->get_lane_locs_from_pll_loc(lanes, pll(s));
        std::vector<FPP_LOCATION*> expected;
        for (unsigned j = 0; j < 4; ++j)
            expected.push_back(bench.location(bench.gen6().lane_gid(0, s, j)));
        EXPECT_EQ(lanes, expected);
        for (FPP_LOCATION* lane : lanes)
            EXPECT_EQ(info().get_refclk_loc_from_lane_loc(lane), site(s)) << lane->name();
        for (unsigned k = 0; k < 4; ++k)
            for (unsigned p = 0; p < 2; ++p)
                EXPECT_EQ(info().get_refclk_loc_from_pad_loc(bench.location(bench.gen6().pad_gid(0, s, {k, p}))),
                          site(s));
    }
}

// The PLLs are passed upper first, yet the span comes out in column order with both ends included.
// Equal arguments give a span of one site.
TEST_F(RefclkColumn, TheSpanOfTwoPllsOfTheColumn)
{
    std::vector<FPP_LOCATION*> span;
    bench.refclk->refclk_loc_info().get_refclk_locs_from_pll_locs(span, pll(2), pll(0));
    EXPECT_EQ(span, (std::vector<FPP_LOCATION*>{site(0), site(1), site(2)}));
    // The vector still holds three sites from the call before. Getting exactly one back shows that
    // the call replaces the contents instead of appending.
    bench.refclk->refclk_loc_info().get_refclk_locs_from_pll_locs(span, pll(1), pll(1));
    EXPECT_EQ(span, std::vector<FPP_LOCATION*>{site(1)});
}

// The module outlives the device model here, so whatever it cached in the first build must be
// replaced in the second. Appending would show as six sites under the one column key instead of
// three.
TEST_F(RefclkColumn, ASecondDeviceBuildLeavesOneSetOfColumnsAndOneIndex)
{
    bench.new_device_model();
    bench.create_device();
    EXPECT_EQ(bench.refclk->refclk_gid_columns().size(), 1u);
    EXPECT_EQ(bench.refclk->refclk_gid_columns().begin()->second.size(), 3u);
    std::vector<int> columns;
    info().get_refclk_col_indices(columns);
    EXPECT_EQ(columns, std::vector<int>{1});
    // Comparing with the locations of the device just built also catches an index that has the
    // right size but still points into the earlier device model.
    EXPECT_EQ(info().get_refclk_locs(1), of_type("REFCLK_INPUT"));
    EXPECT_EQ(info().get_refclk_locs(1).size(), 3u);
    EXPECT_EQ(of_type("REFCLK_GROUP").size(), 6u);
}

// The windows depend on the netlist, the sites do not. One atom of either interface kind is
// enough, and three sites then give the full six windows, while an input buffer gives none.
TEST(RefclkDevice, NoWindowsWithoutALaneOrATileControllerAtom)
{
    struct CASE {
        const char* what;
        CDB_ATOM_TYPE atom;
        size_t groups;
    };
    const CASE cases[] = {
        {"no memory interface", CDB_ATOM_IO_IBUF_ENUM, 0},
        {"a 12-pin lane", CDB_ATOM_IO_12_LANE_ENUM, 6},
        {"a tile controller", CDB_ATOM_TILE_CTRL_ENUM, 6},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a bench of its own, since an atom left over from the previous case would
        // switch the windows on. The atom again goes in before create_device.
        refclk_bench bench(l_column(3));
        bench.netlist.add_atom(c.atom, "atom");
        bench.create_device();
        EXPECT_EQ(bench.fpp_device->get_locations(FPP_SYMBOL("REFCLK_INPUT")).size(), 3u);
        EXPECT_EQ(bench.fpp_device->get_locations(FPP_SYMBOL("REFCLK_GROUP")).size(), c.groups);
    }
}

TEST(RefclkDevice, With3vTilesAllowedA3vLaneTakesNoWindowAway)
{
    sim::gen6_params params = l_column(3);
    // This is the name of lane 2 of site 1. The two resource checks below confirm that the mark
    // lands on that lane and not on lane 1 beside it.
    params.lanes_3v = {"IO_LANE_X1_Y6_L2"};
    refclk_bench bench(params);
    bench.add_tile_controller();
    bench.create_device();
    FPP_LOCATION* lane = bench.location(bench.gen6().lane_gid(0, 1, 2));
    EXPECT_TRUE(lane->has_resource(FPP_SYMBOL("LANE_3V")));
    EXPECT_FALSE(bench.location(bench.gen6().lane_gid(0, 1, 1))->has_resource(FPP_SYMBOL("LANE_3V")));
    // Site 1 lies in four of the six windows. Had the 3V lane ruled out the windows over it, just
    // {1, 0} and {1, 2} would be left, so six shows that none was dropped.
    EXPECT_EQ(bench.fpp_device->get_locations(FPP_SYMBOL("REFCLK_GROUP")).size(), 6u);
}

// Follows one unbonded cluster through the places where a bonded one would appear: its pin
// resource, its tile lock, its clock node, the site's list of clusters and the fanins of
// REF_CLKIN. No atom is added, so these parts are built whether or not the netlist calls for
// windows.
TEST(RefclkDevice, AClusterWithoutABondedPadAddsNothing)
{
    // Cluster 1 of site 0 holds the pads P2 and P3, both left unbonded by the package.
    sim::gen6_params params = l_column(2);
    params.unbonded_pads = {"P2X1Y2", "P3X1Y2"};
    refclk_bench bench(params);
    bench.create_device();
    const sim::gen6_device& d = bench.gen6();
    FPP_LOCATION* site = bench.site(d.refclk_gid(0, 0));
    FPP_LOCATION* unbonded = bench.location(d.cluster_gid(0, 0, 1));
    // A precondition of the test itself. If the two pad names no longer matched pads of cluster 1,
    // the cluster would be bonded and the checks below would fail for a misleading reason.
    ASSERT_FALSE(unbonded->has_resource(FPP_SYMBOL("BONDED_IO_PAD")));
    EXPECT_FALSE(unbonded->has_resource(FPP_SYMBOL("REFCLK_INPUT_PIN")));
    EXPECT_FALSE(unbonded->has_resource(FPP_SYMBOL("IO_TILE_LOCK_ID")));
    EXPECT_EQ(unbonded->rr_node(FPP_SYMBOL("IO_CLKOUT")), nullptr);
    std::vector<FPP_LOCATION*> ios;
    bench.refclk->refclk_loc_info().get_refclk_ios_from_refclk_loc(ios, site);
    EXPECT_EQ(ios, (std::vector<FPP_LOCATION*>{bench.location(d.cluster_gid(0, 0, 0)), bench.location(d.cluster_gid(0, 0, 2)),
                                               bench.location(d.cluster_gid(0, 0, 3))}));
    EXPECT_EQ(site->rr_node(FPP_SYMBOL("REF_CLKIN"))->fanins().size(), 3u);
    // The other site keeps all four.
    bench.refclk->refclk_loc_info().get_refclk_ios_from_refclk_loc(ios, bench.site(d.refclk_gid(0, 1)));
    // The vector held three clusters before this call, so four and not seven means that it was
    // refilled.
    EXPECT_EQ(ios.size(), 4u);
}

TEST(RefclkDevice, EveryKindOfSiteIsFoundKindByKind)
{
    // Columns of the five site kinds, made in this order; collected kind by kind.
    sim::gen6_params params{.columns = 5, .sites_per_column = 1};
    // Column i gets entry i of this list. The collection goes through the kinds in another order,
    // IO_TILE_A, IO48_TILE, IO_TILE_C, IO_TILE_D, IO_TILE_B, which gives the column sequence 2, 3,
    // 4, 0, 1 expected below.
    params.site_kinds = {DEV_ELEMENT_IO_TILE_D, DEV_ELEMENT_IO_TILE_B, DEV_ELEMENT_IO_TILE_A, DEV_ELEMENT_IO48_TILE,
                         DEV_ELEMENT_IO_TILE_C};
    refclk_bench bench(params);
    std::vector<REFCLK_GID_DATA> records;
    // Called straight on the module, without create_device: collecting the gids needs the elements
    // of the die, not the locations of the device model.
    bench.refclk->cache_refclk_and_pll_gids(records);
    const sim::gen6_device& d = bench.gen6();
    // 1391 (column 2), 1393 (3), 1838 (4), 1840 (0), 1394 (1).
    const unsigned columns[] = {2, 3, 4, 0, 1};
    ASSERT_EQ(records.size(), 5u);
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].refclk_gid, d.refclk_gid(columns[i], 0));
        EXPECT_EQ(records[i].pll_gid, d.pll_gid(columns[i], 0));
        EXPECT_EQ(records[i].io_gids, std::vector<uint32_t>{d.io_element_gid(columns[i], 0)});
        // Columns are two apart starting at x 1, so the first record, from column 2, has x = 1 + 2
        // * 2 = 5.
        EXPECT_EQ(records[i].x, 1 + 2 * columns[i]);
        EXPECT_EQ(records[i].y, 2);
    }
}

// ---- Sites of a hand-made die ----

TEST(RefclkDevice, ASiteWithoutItsReferenceClockOrItsPllTakesNoOtherSitesElements)
{
    // Sites A (both), B (reference clock only), C (PLL only), D (both, with I/O elements of both
    // kinds and a bank among its children).
    sim::device d;
    // Adds a block at y 7 and returns its gid. A parent of sim::no_gid makes it a top-level block;
    // passing the gid of an earlier block makes it a child of that site, so the parent has to be
    // added first.
    const auto block = [&](DEV_ELEMENT_ENUM e, const std::string& name, uint32_t parent, uint16_t x) {
        return d.add_block({.element = e, .name = name, .parent = parent, .x = x, .y = 7});
    };
    const uint32_t a = block(DEV_ELEMENT_IO_TILE_A, "A", sim::no_gid, 1);
    const uint32_t a_refclk = block(DEV_ELEMENT_REFCLK, "A_REFCLK", a, 1);
    const uint32_t a_pll = block(DEV_ELEMENT_IOPLL, "A_PLL", a, 1);
    const uint32_t b = block(DEV_ELEMENT_IO_TILE_A, "B", sim::no_gid, 2);
    // B's reference clock and C's PLL are added with just the site block C between them. A search
    // that ran on past the children of B would join the two into a site that does not exist.
    block(DEV_ELEMENT_REFCLK, "B_REFCLK", b, 2);
    const uint32_t c = block(DEV_ELEMENT_IO_TILE_A, "C", sim::no_gid, 3);
    block(DEV_ELEMENT_IOPLL, "C_PLL", c, 3);
    const uint32_t dd = block(DEV_ELEMENT_IO_TILE_A, "D", sim::no_gid, 4);
    // D's children are added in another order than A's: the PLL comes before the reference clock,
    // with pads and a bank around them. The pairing must not depend on that order, and the bank
    // must stay out of the I/O gids.
    const uint32_t d_pad = block(DEV_ELEMENT_IO_PAD, "D_PAD", dd, 4);
    const uint32_t d_pll = block(DEV_ELEMENT_IOPLL, "D_PLL", dd, 4);
    block(DEV_ELEMENT_IO_BANK, "D_BANK", dd, 4);
    const uint32_t d_diff = block(DEV_ELEMENT_DIFF_IO_PAD, "D_DIFF", dd, 4);
    const uint32_t d_refclk = block(DEV_ELEMENT_REFCLK, "D_REFCLK", dd, 4);
    const sim::current_device_scope scope(d);
    REFCLK_PROBE module;
    module.attach_to_host(PCC_HOST_CONTEXT::for_current_device(nullptr, nullptr, nullptr));
    // The journal is emptied before debugging is enabled, so the lines compared at the end come
    // from this one collection and not from an earlier test in the same process.
    sim::journal().reset();
    sim::initialize_messages();
    sim::debug_enable("CPLL", 2);
    std::vector<REFCLK_GID_DATA> records;
    module.cache_refclk_and_pll_gids(records);
    // Debugging goes off before the first ASSERT, since a failing ASSERT leaves the test at once
    // and would otherwise leave it enabled for the tests that follow.
    sim::debug_disable_all();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].refclk_gid, a_refclk);
    EXPECT_EQ(records[0].pll_gid, a_pll);
    EXPECT_TRUE(records[0].io_gids.empty());
    EXPECT_EQ(records[0].x, 1);
    EXPECT_EQ(records[1].refclk_gid, d_refclk);
    EXPECT_EQ(records[1].pll_gid, d_pll);
    // Pads and differential pads share one list, in the order in which they were added as
    // children.
    EXPECT_EQ(records[1].io_gids, (std::vector<uint32_t>{d_pad, d_diff}));
    EXPECT_EQ(records[1].y, 7);
    std::vector<std::string> lines;
    for (const sim::debug_line& l : sim::journal().debug)
        lines.push_back(l.text);
    // Two lines for four sites: the complete sites A and D are silent, and each skipped site names
    // the element it lacks. The order follows that of the sites.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "REFCLK_INPUT_GEN6: site gid " + std::to_string(b) +
                             " has no I/O PLL element; it is no reference-clock site",
                         "REFCLK_INPUT_GEN6: site gid " + std::to_string(c) +
                             " has no reference-clock element; it is no reference-clock site"}));
}

// ---- The order of a column or row ----

struct ROW {
    // The coordinate that groups the sites: y for the rows of families 28 and 29, x for the
    // columns of family 15.
    uint16_t key;
    // For family 15 these are y values despite the name, because there the sites of one x are
    // sorted by y.
    std::vector<uint16_t> x;          // as the sites come
    std::vector<uint16_t> expected;   // after sorting and swapping
};

struct ORDER_CASE {
    const char* what;
    int family;
    int base_device;
    std::vector<ROW> rows;
};

// Sorting comes first, then neighbours are exchanged in whole pairs. A first row of 8 swaps
// positions 0-1 and 2-3, so sorted 10, 20, 30, 40, 50 becomes 20, 10, 40, 30, 50. A later row of 6
// swaps just 0-1. A row of 12 swaps three pairs when it is first and four when it is second.
TEST(RefclkDeviceOrder, RowsOfFamilies28And29AreSortedByXAndSwappedByTheirSize)
{
    const std::vector<uint16_t> twelve = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    const ORDER_CASE cases[] = {
        {"a row of 8", 29, 0, {{10, {50, 10, 80, 30, 20, 70, 40, 60}, {20, 10, 40, 30, 50, 60, 70, 80}}}},
        {"a row of 6 is swapped only past the first row", 29, 0,
         {{10, {10, 20, 30, 40, 50, 60}, {10, 20, 30, 40, 50, 60}}, {30, {60, 50, 40, 30, 20, 10}, {20, 10, 30, 40, 50, 60}}}},
        {"rows of 8 and 6", 29, 0,
         {{10, {10, 20, 30, 40, 50, 60, 70, 80}, {20, 10, 40, 30, 50, 60, 70, 80}},
          {30, {10, 20, 30, 40, 50, 60}, {20, 10, 30, 40, 50, 60}}}},
        {"rows of 12, family 28", 28, 0,
         {{10, twelve, {20, 10, 40, 30, 60, 50, 70, 80, 90, 100, 110, 120}},
          {30, twelve, {20, 10, 40, 30, 60, 50, 80, 70, 90, 100, 110, 120}}}},
        {"a row of 4 is never swapped", 29, 0, {{10, {40, 30, 20, 10}, {10, 20, 30, 40}}, {30, {40, 30, 20, 10}, {10, 20, 30, 40}}}},
        {"base device 590 swaps 0-1 and 2-3 whatever the size", 29, 590,
         {{10, {10, 20, 30, 40}, {20, 10, 40, 30}},
          {30, twelve, {20, 10, 40, 30, 50, 60, 70, 80, 90, 100, 110, 120}},
          {50, {10, 20, 30, 40, 50, 60}, {20, 10, 40, 30, 50, 60}}}},
        {"family 15: columns by y, never swapped", 15, 590, {{3, {50, 10, 40, 20, 30}, {10, 20, 30, 40, 50}}}},
    };
    for (const ORDER_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        sim::device die;
        // The family is set twice because nothing attaches the module to a host here: m_family is
        // written directly, while the base device is taken from the die that the scope makes
        // current.
        die.facts.family = c.family;
        die.facts.base_device = c.base_device;
        const sim::current_device_scope scope(die);
        REFCLK_PROBE module;
        module.m_family = static_cast<DEV_FAMILY_ENUM>(c.family);
        std::vector<REFCLK_GID_DATA> records;
        for (const ROW& row : c.rows)
            for (const uint16_t x : row.x) {
                const bool rows = c.family == 28 || c.family == 29;
                // Puts the row's key and the listed value into the coordinates the family expects.
                // Key 10 and value 50 become x 50, y 10 on family 29, whereas key 3 and value 50
                // become x 3, y 50 on family 15.
                records.push_back({.x = rows ? x : row.key, .y = rows ? row.key : x});
            }
        // Insertion groups the records by key, and the sort then works in place within each group.
        // The sort has nothing to work on until the insertion has run.
        module.insert_refclk_gid_data_into_columns(records);
        module.sort_refclk_gids_within_column();
        ASSERT_EQ(module.m_refclk_gid_columns.size(), c.rows.size());
        for (const ROW& row : c.rows) {
            SCOPED_TRACE(row.key);
            std::vector<uint16_t> order;
            // Reads back the coordinate that was sorted, not the one that is the key, which is
            // equal for the whole group.
            for (const REFCLK_GID_DATA& r : module.m_refclk_gid_columns.at(row.key))
                order.push_back(c.family == 15 ? r.y : r.x);
            EXPECT_EQ(order, row.expected);
        }
    }
}

// Rows may have 0, 4, 6, 8 or 12 sites, since the swaps are defined by these sizes. The rule is
// for rows: the family 15 case above sorts a column of five without an error.
TEST(RefclkDeviceOrder, ARowOfFiveIsAnInternalError)
{
    REFCLK_PROBE module;
    module.m_family = static_cast<DEV_FAMILY_ENUM>(29);
    module.insert_refclk_gid_data_into_columns(
        {{.x = 10, .y = 10}, {.x = 20, .y = 10}, {.x = 30, .y = 10}, {.x = 40, .y = 10}, {.x = 50, .y = 10}});
    expect_internal_error([&] { module.sort_refclk_gids_within_column(); },
                          "locations_list.empty() || locations_list.size() == 4 || locations_list.size() == 6 || "
                          "locations_list.size() == 8 || locations_list.size() == 12",
                          "CPLL", k_source);
}

// Requires a stable sort. On family 15 all four records have x 1 and y 5. On family 29 they have x
// 10, 10, 20, 20, and a row of four is not swapped, so the gids must come out as they went in.
TEST(RefclkDeviceOrder, SitesOfEqualKeysKeepTheOrderTheyCameIn)
{
    for (const int family : {15, 29}) {
        SCOPED_TRACE(family);
        REFCLK_PROBE module;
        module.m_family = static_cast<DEV_FAMILY_ENUM>(family);
        std::vector<REFCLK_GID_DATA> records;
        // Four sites of one key, one after the other; on family 29 four sites of one x each pair.
        for (uint32_t i = 0; i < 4; ++i)
            records.push_back({.refclk_gid = 100 + i, .x = uint16_t(family == 15 ? 1 : 10 + 10 * (i / 2)), .y = 5});
        // Starts each round from an empty map with the same records, so the outcome has to repeat
        // and not just be right once.
        for (int round = 0; round < 3; ++round) {
            module.m_refclk_gid_columns.clear();
            module.insert_refclk_gid_data_into_columns(records);
            module.sort_refclk_gids_within_column();
            std::vector<uint32_t> gids;
            for (const REFCLK_GID_DATA& r : module.m_refclk_gid_columns.begin()->second)
                gids.push_back(r.refclk_gid);
            EXPECT_EQ(gids, (std::vector<uint32_t>{100, 101, 102, 103}));
        }
    }
}

// ---- Rows of a generated TB device ----

TEST(RefclkDevice, PlacePairParityAndZipperSideOfTheSitesOfARow)
{
    // A row of four sites at x 10, 20 | 30, 40 (two IO96 blocks); the zipper is at the middle
    // site's x, 30, unless the device gives the row none.
    struct CASE {
        const char* what;
        std::vector<int> zipper_x;
        const char* sides[4];
        // Left of the zipper the second site of a pair has parity true; at the zipper or right of
        // it the first one has. With the zipper at 30, site 1 (left, second) and site 2 (at,
        // first) are both true, so the pattern is mirrored about the zipper.
        bool parity[4];
    };
    // An empty list leaves the zipper at its default place and -1 takes it out of the row. A row
    // without a zipper is treated like one lying wholly to the right of it, in side and in parity.
    const CASE cases[] = {
        {"across the zipper", {}, {"left", "left", "at", "right"}, {false, true, true, false}},
        {"no zipper in the row", {-1}, {"right", "right", "right", "right"}, {true, false, true, false}},
        {"a zipper left of every site", {5}, {"right", "right", "right", "right"}, {true, false, true, false}},
        {"a zipper right of every site", {45}, {"left", "left", "left", "left"}, {false, true, false, true}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        refclk_bench bench(sim::gen8_params{.rows = {4}, .zipper_x = c.zipper_x});
        bench.create_device();
        const REFCLK_LOC_INFO& info = bench.refclk->refclk_loc_info();
        // Listed as block and tile so that entry i is the i-th site by x. The check of x against
        // 10 + 10 * i confirms this before the index and pair are compared.
        const uint32_t refclks[] = {bench.gen8().refclk_gid(0, 0), bench.gen8().refclk_gid(0, 1),
                                    bench.gen8().refclk_gid(1, 0), bench.gen8().refclk_gid(1, 1)};
        std::vector<int> rows;
        info.get_refclk_col_indices(rows);
        EXPECT_EQ(rows, std::vector<int>{10});   // keyed by y on family 29
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            FPP_LOCATION* site = bench.site(refclks[i]);
            ASSERT_NE(site, nullptr);
            EXPECT_EQ(site->x(), 10 + 10 * i);
            EXPECT_EQ(info.get_refclk_loc_index(site), i);
            EXPECT_EQ(info.get_refclk_loc_pair_index(site), i / 2);
            // The query for the zipper column has to come first, as the side is a plain yes or no
            // and cannot express a site that lies exactly at the zipper.
            const std::string side = info.get_refclk_loc_zipper_col(site)    ? "at"
                                     : info.get_refclk_loc_zipper_side(site) ? "right"
                                                                              : "left";
            EXPECT_EQ(side, c.sides[i]);
            EXPECT_EQ(info.get_refclk_loc_parity(site), c.parity[i]);
        }
    }
}

// The lookup works in both directions within a block. A null location gives null, and so does a
// site that belongs to no IO96 block, so callers must be ready for a null result.
TEST(RefclkDevice, TheOppositeSiteIsTheOtherOneOfItsIo96Block)
{
    refclk_bench bench(sim::gen8_params{.rows = {4}});
    bench.create_device();
    const sim::gen8_device& d = bench.gen8();
    const auto site = [&](unsigned block, unsigned tile) { return bench.site(d.refclk_gid(block, tile)); };
    EXPECT_EQ(bench.refclk->find_opposite_refclk_location(site(0, 0)), site(0, 1));
    EXPECT_EQ(bench.refclk->find_opposite_refclk_location(site(0, 1)), site(0, 0));
    EXPECT_EQ(bench.refclk->find_opposite_refclk_location(site(1, 1)), site(1, 0));
    EXPECT_EQ(bench.refclk->find_opposite_refclk_location(nullptr), nullptr);

    // Generation-6 sites lie in no IO96 block: none has an opposite.
    refclk_bench gen6(l_column(2));
    gen6.create_device();
    EXPECT_EQ(gen6.refclk->find_opposite_refclk_location(gen6.site(gen6.gen6().refclk_gid(0, 0))), nullptr);
}

// ---- Cascade routing ----

TEST(RefclkDevice, CascadeOutputsReachTheirWiresAndThePllsOfTheColumnWithinFiveSites)
{
    refclk_bench bench(l_column(8));
    bench.create_device();
    const sim::gen6_device& d = bench.gen6();
    const REFCLK_LOC_INFO& info = bench.refclk->refclk_loc_info();
    const FPP_SYMBOL out = l_iopll_port(DB_OPORT_PLL_CASCADE_OUT);
    const FPP_SYMBOL pin_in = l_iopll_port(DB_IPORT_REFCLK_PIN_IN);
    struct CASE {
        unsigned site;
        std::vector<unsigned> reached;
    };
    // A PLL reaches those at most five positions away, itself excluded. From site 1 that is 0 and
    // 2 to 6, since site 7 is six away; from site 7 it is 2 to 6.
    const CASE cases[] = {
        {0, {1, 2, 3, 4, 5}},
        {1, {0, 2, 3, 4, 5, 6}},
        {7, {2, 3, 4, 5, 6}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.site);
        FPP_LOCATION* pll = bench.location(d.pll_gid(0, c.site));
        const REFCLK_RRNODES& w = info.get_refclk_rrnodes(bench.site(d.refclk_gid(0, c.site)));
        const FPP_RR_NODE* cascade = pll->rr_node(out);
        ASSERT_NE(cascade, nullptr);
        // The cascade output first drives the W3 and W2 wires of its own site, then the pin inputs
        // of the reachable PLLs in column order. The comparison covers this complete order.
        std::vector<const FPP_RR_NODE*> expected{w.w3_node, w.w2_node};
        for (const unsigned s : c.reached)
            expected.push_back(bench.location(d.pll_gid(0, s))->rr_node(pin_in));
        EXPECT_EQ(std::vector<const FPP_RR_NODE*>(cascade->fanouts().begin(), cascade->fanouts().end()), expected);
    }
}

// Position p belongs to pair p / 2, and the swaps stay inside a pair, so this holds after sorting
// too. A PLL reaches the pairs one or two away but not its own: position 6 is in pair 3 and
// reaches pairs 1, 2, 4 and 5, which are positions 2 to 5 and 8 to 11.
TEST(RefclkDevice, OnTbRowsNoCascadeWithinOneIo96BlockOrBeyondTwoPairs)
{
    // A row of 12 sites at x 10..120 in six IO96 blocks; the first row is ordered
    // 20, 10, 40, 30, 60, 50, 70, 80, 90, 100, 110, 120.
    refclk_bench bench(sim::gen8_params{.rows = {12}});
    bench.create_device();
    const sim::gen8_device& d = bench.gen8();
    const REFCLK_LOC_INFO& info = bench.refclk->refclk_loc_info();
    const std::vector<FPP_LOCATION*>& row = info.get_refclk_locs(10);
    // Stops the test if the row is short, because the lambda and the cases below index into it
    // without a check of their own.
    ASSERT_EQ(row.size(), 12u);
    std::vector<int> xs;
    for (const FPP_LOCATION* l : row)
        xs.push_back(l->x());
    EXPECT_EQ(xs, (std::vector<int>{20, 10, 40, 30, 60, 50, 70, 80, 90, 100, 110, 120}));
    const FPP_SYMBOL out = l_iopll_port(DB_OPORT_PLL_CASCADE_OUT);
    const FPP_SYMBOL pin_in = l_iopll_port(DB_IPORT_REFCLK_PIN_IN);
    const auto pll_at = [&](size_t position) { return info.get_pll_loc_from_refclk_loc(row[position]); };
    struct CASE {
        size_t position;
        std::vector<size_t> reached;   // positions
    };
    // Position 1 (x 10) shares its IO96 block with position 0 and is three pairs from position 6.
    const CASE cases[] = {
        {1, {2, 3, 4, 5}},
        {0, {2, 3, 4, 5}},
        {6, {2, 3, 4, 5, 8, 9, 10, 11}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.position);
        const FPP_RR_NODE* cascade = pll_at(c.position)->rr_node(out);
        ASSERT_NE(cascade, nullptr);
        const REFCLK_RRNODES& w = info.get_refclk_rrnodes(row[c.position]);
        std::vector<const FPP_RR_NODE*> expected{w.w3_node, w.w2_node};
        for (const size_t p : c.reached)
            expected.push_back(pll_at(p)->rr_node(pin_in));
        EXPECT_EQ(std::vector<const FPP_RR_NODE*>(cascade->fanouts().begin(), cascade->fanouts().end()), expected);
    }
    (void)d;
}

// ---- Queries ----

TEST(RefclkDevice, TheTileAndPinOfAClockPinCluster)
{
    struct CASE {
        const char* what;
        unsigned first_pad_number;
        unsigned site;
        int tile, pin;
    };
    const CASE cases[] = {
        {"pad 50 is pin 2 of its tile", 50, 1, 1, 2},
        {"pad 5 is pin 5", 5, 0, 0, 5},
        {"pad 22", 22, 2, 2, 22},
        {"pad 100 of a second tile is pin 4", 100, 0, 0, 4},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // With a single pad in the cluster there is no question which pad the answer is taken
        // from, so the result depends on first_pad_number alone.
        refclk_bench bench(sim::gen6_params{.columns = 1, .sites_per_column = 3, .pads_per_cluster = 1,
                                            .first_pad_number = c.first_pad_number});
        bench.create_device();
        // Neither 0 nor -1 serves as the starting value, because those are the answers for a null
        // cluster. Starting from -7 shows that both outputs are really written.
        int tile = -7, pin = -7;
        bench.refclk->get_clkio_tile_and_pin_index(&tile, &pin, bench.location(bench.gen6().cluster_gid(0, c.site, 0)));
        EXPECT_EQ(tile, c.tile);
        EXPECT_EQ(pin, c.pin);
    }
    refclk_bench bench(l_column(1));
    bench.create_device();
    int tile = -7, pin = -7;
    bench.refclk->get_clkio_tile_and_pin_index(&tile, &pin, nullptr);
    EXPECT_EQ(tile, 0);
    EXPECT_EQ(pin, -1);
}

TEST(RefclkDevice, APadNameThatDoesNotReadIsAnInternalError)
{
    // A die of one pad named otherwise, in a cluster whose site the index knows.
    sim::device d;
    const uint32_t pad = d.add_block({.element = DEV_ELEMENT_IO_PAD, .name = "PAD_BLOCK"});
    // The name ends in a digit, yet that alone does not make it readable as a pin index. The error
    // quotes this pad name and not the name of the block.
    d.add_pad(pad, "CLKPIN_7");
    const sim::current_device_scope scope(d);
    REFCLK_PROBE module;
    module.attach_to_host(PCC_HOST_CONTEXT::for_current_device(nullptr, nullptr, nullptr));
    for (const char* s : {"DQ_X18", "IO_PAD", "IO_CLUSTER", "IO_LANE"})
        FPP_SYMBOL::use(s);
    FPP_DEVICE device;
    FPP_LOCATION* cluster = device.create_location(FPP_SYMBOL("IO_CLUSTER"), "cluster");
    FPP_LOCATION* pad_loc = device.create_location(FPP_SYMBOL("IO_PAD"), "pad", pad);
    cluster->add_child(pad_loc);
    FPP_LOCATION* site = device.create_location(FPP_SYMBOL("REFCLK_INPUT"), "site");
    module.m_refclk_loc_info->add_locs_and_rrnodes(site, device.create_location(FPP_SYMBOL("IOPLL"), "pll"), {},
                                                   REFCLK_RRNODES{}, 1, 0, 0);
    // Mapping the pad to the site lets the site lookup succeed, so the call gets as far as reading
    // the pad name and fails there and not earlier.
    module.m_refclk_loc_info->create_pad_to_refclk_loc_map(site, {pad_loc});
    int tile = 0, pin = 0;
    expect_internal_error([&] { module.get_clkio_tile_and_pin_index(&tile, &pin, cluster); },
                          "Unable to read the pin index of pad CLKPIN_7", "CPLL", k_source);
}

TEST(RefclkDevice, ThePadCellsConstraintPointsAtItsSite)
{
    refclk_bench bench(sim::gen6_params{.columns = 2, .sites_per_column = 2});
    bench.create_device();
    const sim::gen6_device& d = bench.gen6();
    CDB_ATOM_NODE* atom = bench.netlist.add_atom(CDB_ATOM_IO_PAD_ENUM, "pad");
    // The cell carries the id of the atom. That link is how a constraint stored for the atom is
    // found when the query is given the cell.
    FPP_CELL* pad = bench.fpp_design.create_cell(FPP_SYMBOL("IO_PAD"), "pad", atom->get_id());
    FPP_LOCATION* site_1_1 = bench.site(d.refclk_gid(1, 1));
    struct CASE {
        const char* what;
        // A function and not a value, so that the constraint is applied during its own case, after
        // the previous one has been cleared.
        std::function<void()> constrain;
        FPP_LOCATION* expected;
    };
    const CASE cases[] = {
        {"no constraint", [] {}, nullptr},
        {"a fixed pad location", [&] {
             pad->set_region_constraint(FPP_REGION_CONSTRAINT(bench.location(d.pad_gid(1, 1, {2, 1}))));
         }, site_1_1},
        {"a fixed location of the store", [&] {
             bench.constraints.add(atom, bench.location(d.pad_gid(0, 1, {0, 0})));
         }, bench.site(d.refclk_gid(0, 1))},
        {"a box around column 1's upper site", [&] {
             FPP_REGION_CONSTRAINT r;
             // Column 1 lies at x 1 + 2 * 1 = 3 and its upper site at y 6, so this box takes in
             // that site's clusters and leaves out the lower site at y 2.
             r.add_box(FPP_BBOX(3, 5, 3, 7));
             pad->set_region_constraint(r);
         }, site_1_1},
        {"a box around no site's cluster", [&] {
             FPP_REGION_CONSTRAINT r;
             r.add_box(FPP_BBOX(10, 10, 20, 20));
             pad->set_region_constraint(r);
         }, nullptr},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // The cell and the constraint store are shared by the cases, so both are emptied first.
        // Otherwise the fixed location of one case would still decide the next.
        pad->set_region_constraint(FPP_REGION_CONSTRAINT());
        bench.constraints.clear();
        c.constrain();
        EXPECT_EQ(bench.refclk->get_refclk_input_loc_from_constrained_pad(pad), c.expected);
    }
    // A cell of another type is a caller's error and is reported as one, whereas a pad without a
    // usable constraint gives a null location.
    FPP_CELL* other = bench.fpp_design.create_cell(FPP_SYMBOL("IOPLL"), "pll");
    expect_internal_error([&] { bench.refclk->get_refclk_input_loc_from_constrained_pad(other); },
                          "pad->type() == IO_PAD", "CPLL", k_source);
}

// Getting the lanes of a PLL goes by way of its tile controller, so the argument must be a PLL
// location and must lead to exactly one controller. A null pointer and a location of another type
// fail the same check.
TEST(RefclkDevice, ThePllsLanesNeedExactlyOneTileController)
{
    refclk_bench bench(l_column(1));
    bench.create_device();
    FPP_LOCATION* pll = bench.location(bench.gen6().pll_gid(0, 0));
    std::vector<FPP_LOCATION*> lanes;
    expect_internal_error([&] { bench.refclk->get_lane_locs_from_pll_loc(lanes, nullptr); },
                          "pll_loc && pll_loc->type()==t.symbol(DEV_ELEMENT_IOPLL)", "CPLL", k_source);
    expect_internal_error(
        [&] { bench.refclk->get_lane_locs_from_pll_loc(lanes, bench.site(bench.gen6().refclk_gid(0, 0))); },
        "pll_loc && pll_loc->type()==t.symbol(DEV_ELEMENT_IOPLL)");
    // A second tile controller reached from the PLL's LVDS clock output.
    FPP_LOCATION* second = bench.fpp_device->create_location(FPP_SYMBOL("TILE_CTRL"), "second");
    // The generated device already leads from this PLL to one controller, so the extra edge makes
    // two destinations. It changes the device for good, which is why it comes after the argument
    // checks.
    pll->rr_node(l_iopll_port(DB_OPORT_IOPLL_LVDS_CLK))
        ->add_fanout(FPP_RR_NODE::create(second, FPP_SYMBOL("CLK0_IN"), false, true));
    expect_internal_error([&] { bench.refclk->get_lane_locs_from_pll_loc(lanes, pll); }, "dst_locs.size()==1");
}

} // namespace
