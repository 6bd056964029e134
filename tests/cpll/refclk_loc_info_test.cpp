// The reference-clock location index over small hand-made device models: places, pairs, parities
// and zipper sides; lanes through pairs of 18 pins or through the clusters' own lanes; pads; the
// span between two PLLs; and asking without changing it.
#include "gen6_test_support.h"

#include "refclk_loc_info.h"

#include <fpp/fpp.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Source name that the tests pass to expect_internal_error along with the "CPLL" module name and
// the text of the failed condition.
const char* const k_source = "periph/cpll/refclk_loc_info";

// googletest builds a new fixture for each test, so the device, the index and the PLL map all
// start empty. Only the table-driven test that reuses the index for several cases has to clear it
// itself.
class RefclkLocInfo : public testing::Test {
protected:
    RefclkLocInfo()
    {
        // The I/O and memory-interface modules intern these before the reference-clock module asks.
        for (const char* s : {"DQ_X18", "IO_PAD", "IO_CLUSTER", "IO_LANE", "REFCLK_INPUT", "IOPLL"})
            FPP_SYMBOL::use(s);
    }

    // The coordinates default to the origin for tests in which position plays no part. Span
    // queries do read them, so sites used there need real places.
    FPP_LOCATION* make(const char* type, const std::string& name, int x = 0, int y = 0)
    {
        FPP_LOCATION* l = device.create_location(FPP_SYMBOL(type), name);
        l->set_coordinates(x, y);
        return l;
    }
    // Every call creates five new nodes, so no two sites share a wire and comparing pointers is
    // enough to tell whose wires came back.
    REFCLK_RRNODES wires()
    {
        REFCLK_RRNODES w;
        for (FPP_RR_NODE** n : {&w.w3_node, &w.w2_node, &w.w1_node, &w.w0_node, &w.n_node})
            *n = FPP_RR_NODE::create(&device, true);
        return w;
    }
    // A site at (x, y) of column col with its PLL at the same place.
    FPP_LOCATION* add_site(const std::string& name, uint16_t col, int x, int y, uint16_t block_x, int zipper_x,
                           const std::vector<FPP_LOCATION*>& ios = {})
    {
        FPP_LOCATION* refclk = make("REFCLK_INPUT", name, x, y);
        FPP_LOCATION* pll = make("IOPLL", name + "_PLL", x, y);
        plls[refclk] = pll;
        // A site's index in its column comes from the order of these calls, not from its
        // coordinates. Tests that expect ascending places must therefore add their sites in that
        // order.
        info.add_locs_and_rrnodes(refclk, pll, ios, wires(), col, block_x, zipper_x);
        return refclk;
    }

    FPP_DEVICE device;
    REFCLK_LOC_INFO info;
    // The expected site-to-PLL pairing, kept apart from the index under test. Only add_site fills
    // it, and operator[] on any other site would insert a null PLL.
    std::map<FPP_LOCATION*, FPP_LOCATION*> plls;
};

TEST_F(RefclkLocInfo, PlacePairParityAndZipperSideOfTheSitesOfAColumn)
{
    // The side is right when block_x >= zipper_x, and "at" holds only when the two are equal. Both
    // must be compared at full int width: 65536 + 5 cut to 16 bits would be 5, and block 20 would
    // then wrongly lie to the right of it. Likewise -1 would become 65535 and put block 0 on the
    // left.
    struct CASE {
        const char* what;
        uint16_t block_x;
        int zipper_x;
        bool right, at;
    };
    // Right of the zipper the even places have parity, left of it the odd ones.
    const CASE cases[] = {
        {"right of the zipper", 20, 10, true, false},
        {"left of the zipper", 5, 10, false, false},
        {"at the zipper counts as right of it", 10, 10, true, true},
        {"a row without zipper (-1) lies right of it", 0, -1, true, false},
        {"a zipper beyond every block", 65535, 70000, false, false},
        {"a zipper answer past 16 bits does not wrap onto 5", 20, 65536 + 5, false, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases use column 7. Without clearing, the second case's sites would follow the
        // first's and get indices 3 to 5 instead of 0 to 2.
        info.clear();
        std::vector<FPP_LOCATION*> sites;
        for (int i = 0; i < 3; ++i)
            sites.push_back(add_site(std::string(c.what) + std::to_string(i), 7, 7, 10 * i, c.block_x, c.zipper_x));
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(info.get_refclk_loc_index(sites[i]), i);
            EXPECT_EQ(info.get_refclk_loc_col_idx(sites[i]), 7);
            // Integer division gives pairs 0, 0, 1 for the three sites, so the last one opens a
            // pair that has no second member yet.
            EXPECT_EQ(info.get_refclk_loc_pair_index(sites[i]), i / 2);
            // The map is read directly as well, because the getter answers 0 for a site it does
            // not know. Only at(), which throws on a missing key, proves that an entry was stored.
            EXPECT_EQ(info.m_refclk_loc_to_pair_idx_map.at(sites[i]), i / 2);
            EXPECT_EQ(info.get_refclk_loc_zipper_side(sites[i]), c.right);
            EXPECT_EQ(info.get_refclk_loc_zipper_col(sites[i]), c.at);
            EXPECT_EQ(info.m_refclk_loc_to_zipper_col_map.at(sites[i]), c.at);
            // For places 0, 1, 2 this gives true, false, true on the right and false, true, false
            // on the left.
            const bool parity = c.right ? i % 2 == 0 : i % 2 == 1;
            EXPECT_EQ(info.get_refclk_loc_parity(sites[i]), parity);
            EXPECT_EQ(info.m_refclk_loc_to_parity_map.at(sites[i]), parity);
            EXPECT_EQ(info.get_pll_loc_from_refclk_loc(sites[i]), plls[sites[i]]);
            EXPECT_EQ(info.get_refclk_loc_from_pll_loc(plls[sites[i]]), sites[i]);
        }
        EXPECT_EQ(info.get_refclk_locs(7), sites);
    }
}

TEST_F(RefclkLocInfo, ColumnsInAscendingKeyOrderAndWiresPerSite)
{
    const REFCLK_RRNODES w = wires();
    FPP_LOCATION* high = make("REFCLK_INPUT", "high");
    // Added without add_site so that the test keeps hold of the wires it passed in. Column 9 goes
    // in before column 3, so insertion order cannot produce the ascending result by accident.
    info.add_locs_and_rrnodes(high, make("IOPLL", "high_pll"), {}, w, 9, 0, 0);
    FPP_LOCATION* low = add_site("low", 3, 0, 0, 0, 0);
    std::vector<int> columns{42};
    // The vector starts with a stale 42, which shows that the call replaces the contents rather
    // than appending.
    info.get_refclk_col_indices(columns);
    EXPECT_EQ(columns, (std::vector<int>{3, 9}));
    const REFCLK_RRNODES& got = info.get_refclk_rrnodes(high);
    EXPECT_EQ(got.w3_node, w.w3_node);
    EXPECT_EQ(got.w2_node, w.w2_node);
    EXPECT_EQ(got.w1_node, w.w1_node);
    EXPECT_EQ(got.w0_node, w.w0_node);
    EXPECT_EQ(got.n_node, w.n_node);
    EXPECT_NE(info.get_refclk_rrnodes(low).w3_node, w.w3_node);

    info.clear();
    info.get_refclk_col_indices(columns);
    EXPECT_TRUE(columns.empty());
    EXPECT_TRUE(info.m_refclk_loc_to_parity_map.empty());
    // The location still exists in the device after the clear; only the index has forgotten it.
    expect_internal_error([&] { info.get_refclk_loc_index(low); }, "it != m_refclk_loc_to_index_map.end()");
}

TEST_F(RefclkLocInfo, LanesOfBondedClustersThroughAPairOf18PinsOrTheirOwnLanes)
{
    // Lane L1 holds clusters A and B; the pair group G (DQ_X18) holds lanes L2 and L3, and L2
    // holds cluster C; lane L4 holds cluster D.
    FPP_LOCATION* a = make("IO_CLUSTER", "A");
    FPP_LOCATION* b = make("IO_CLUSTER", "B");
    FPP_LOCATION* c = make("IO_CLUSTER", "C");
    FPP_LOCATION* d = make("IO_CLUSTER", "D");
    FPP_LOCATION* l1 = make("IO_LANE", "L1");
    FPP_LOCATION* l2 = make("IO_LANE", "L2");
    FPP_LOCATION* l3 = make("IO_LANE", "L3");
    FPP_LOCATION* l4 = make("IO_LANE", "L4");
    FPP_LOCATION* g = make("DQ_GRP", "G");
    // The group's type is DQ_GRP; DQ_X18 is attached to it as a resource. L1 and L4 are given no
    // such group, so their clusters lead only to their own lanes.
    g->add_resource(FPP_RESOURCE::create_constant(FPP_SYMBOL("DQ_X18"), FPP_VAL(), 1), true);
    l1->add_child(a);
    l1->add_child(b);
    g->add_child(l2);
    g->add_child(l3);
    l2->add_child(c);
    l4->add_child(d);

    FPP_LOCATION* r1 = add_site("r1", 1, 1, 0, 0, 0, {b, a});
    FPP_LOCATION* r2 = add_site("r2", 1, 1, 10, 0, 0, {c});
    EXPECT_EQ(info.get_refclk_loc_from_lane_loc(l1), r1);
    // The pair's lanes, both of them, not only the one that holds the cluster.
    EXPECT_EQ(info.get_refclk_loc_from_lane_loc(l2), r2);
    EXPECT_EQ(info.get_refclk_loc_from_lane_loc(l3), r2);
    // No site has bonded cluster D yet, and an unclaimed lane gives null rather than an error.
    EXPECT_EQ(info.get_refclk_loc_from_lane_loc(l4), nullptr);
    // The bonded clusters come back in id order, not in the order given.
    std::vector<FPP_LOCATION*> ios{d};
    info.get_refclk_ios_from_refclk_loc(ios, r1);
    EXPECT_EQ(ios, (std::vector<FPP_LOCATION*>{a, b}));

    // A lane claimed by a later site maps to that site.
    FPP_LOCATION* r3 = add_site("r3", 1, 1, 20, 0, 0, {d, a});
    // One shared cluster is enough to move the lane: r3 bonds A but not B, yet all of L1 now
    // belongs to r3.
    EXPECT_EQ(info.get_refclk_loc_from_lane_loc(l1), r3);
    EXPECT_EQ(info.get_refclk_loc_from_lane_loc(l4), r3);
    // Losing the lane does not touch r1's own list of bonded clusters, so A is now listed by both
    // r1 and r3.
    info.get_refclk_ios_from_refclk_loc(ios, r1);
    EXPECT_EQ(ios, (std::vector<FPP_LOCATION*>{a, b}));
}

TEST_F(RefclkLocInfo, PadsMapToTheSiteOfTheirTileAndALaterMapReplacesAnEarlierOne)
{
    FPP_LOCATION* p1 = make("IO_PAD", "P1");
    FPP_LOCATION* p2 = make("IO_PAD", "P2");
    FPP_LOCATION* r1 = add_site("r1", 1, 1, 0, 0, 0);
    FPP_LOCATION* r2 = add_site("r2", 1, 1, 10, 0, 0);
    info.create_pad_to_refclk_loc_map(r1, {p1, p2});
    EXPECT_EQ(info.get_refclk_loc_from_pad_loc(p1), r1);
    info.create_pad_to_refclk_loc_map(r2, {p2});
    // Replacement works pad by pad: mapping P2 to r2 leaves P1 with r1.
    EXPECT_EQ(info.get_refclk_loc_from_pad_loc(p1), r1);
    EXPECT_EQ(info.get_refclk_loc_from_pad_loc(p2), r2);
    EXPECT_EQ(info.get_refclk_loc_from_pad_loc(make("IO_PAD", "P3")), nullptr);
}

TEST_F(RefclkLocInfo, TheSpanBetweenTwoPllsOfAColumnOrOfARow)
{
    // A column at x 5, sites 0..3 from the bottom; a row at y 40, sites 0..2 from the left.
    std::vector<FPP_LOCATION*> column, row;
    // The column key equals the sites' x, and for the row below it equals their y. The span query
    // finds its column through the PLLs' shared coordinate, so the keys must match it.
    for (int i = 0; i < 4; ++i)
        column.push_back(add_site("c" + std::to_string(i), 5, 5, 10 * i, 5, 0));
    for (int i = 0; i < 3; ++i)
        row.push_back(add_site("r" + std::to_string(i), 40, 100 + 10 * i, 40, 0, 0));
    const auto pll = [&](FPP_LOCATION* site) { return plls[site]; };
    struct CASE {
        const char* what;
        FPP_LOCATION* src;
        FPP_LOCATION* dst;
        std::vector<FPP_LOCATION*> expected;
    };
    // Both ends are included and their order does not matter: PLLs at y 30 and y 10 give the sites
    // at y 10, 20 and 30, the same as when asked from 10 to 30.
    const CASE cases[] = {
        {"positions 1 to 3", pll(column[1]), pll(column[3]), {column[1], column[2], column[3]}},
        {"positions 3 to 1, the same", pll(column[3]), pll(column[1]), {column[1], column[2], column[3]}},
        {"one PLL: its own site", pll(column[2]), pll(column[2]), {column[2]}},
        {"a row, by x", pll(row[2]), pll(row[0]), {row[0], row[1], row[2]}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FPP_LOCATION*> out{row[0]};
        info.get_refclk_locs_from_pll_locs(out, c.src, c.dst);
        EXPECT_EQ(out, c.expected);
    }
    std::vector<FPP_LOCATION*> out;
    // The PLLs lie at (5, 10) and (100, 40), sharing neither x nor y, so no single column or row
    // can hold both.
    expect_internal_error([&] { info.get_refclk_locs_from_pll_locs(out, pll(column[1]), pll(row[0])); },
                          "src_pll_loc->y() == dst_pll_loc->y()", "CPLL", k_source);
}

TEST_F(RefclkLocInfo, AnEndBeforeTheStartInTheColumnGivesNothing)
{
    // Added top first: the column's order runs against the coordinates.
    FPP_LOCATION* top = add_site("top", 5, 5, 20, 0, 0);
    FPP_LOCATION* bottom = add_site("bottom", 5, 5, 10, 0, 0);
    std::vector<FPP_LOCATION*> out{top};
    // The ends are put in order by coordinate, so the span starts at bottom (y 10) and stops at
    // top (y 20). In the column, bottom has index 1 and top index 0, so the stop comes before the
    // start and the stale entry in the vector is cleared with nothing added.
    info.get_refclk_locs_from_pll_locs(out, plls[bottom], plls[top]);
    EXPECT_TRUE(out.empty());
}

TEST_F(RefclkLocInfo, AskingNeverEntersALocationTheIndexDoesNotHold)
{
    FPP_LOCATION* known = add_site("known", 5, 5, 0, 0, 0);
    // Registered in column 5 but lying at x 9: its span looks for a column 9 there is none of.
    FPP_LOCATION* stray = make("REFCLK_INPUT", "stray", 9, 0);
    FPP_LOCATION* stray_pll = make("IOPLL", "stray_pll", 9, 0);
    info.add_locs_and_rrnodes(stray, stray_pll, {}, wires(), 5, 0, 0);
    FPP_LOCATION* unknown = make("REFCLK_INPUT", "unknown");
    // Taken before any question is asked. Each of the two sites has one entry in each per-site
    // map, so this one size serves for all four maps below.
    const size_t sizes = info.m_refclk_loc_to_parity_map.size();

    std::vector<FPP_LOCATION*> ios{known};
    info.get_refclk_ios_from_refclk_loc(ios, unknown);
    EXPECT_TRUE(ios.empty());
    // An unknown site gets false, 0 or null here. A lookup through operator[] would give the same
    // answers but insert an entry, which only the size checks at the end would reveal.
    EXPECT_FALSE(info.get_refclk_loc_parity(unknown));
    EXPECT_FALSE(info.get_refclk_loc_zipper_side(unknown));
    EXPECT_FALSE(info.get_refclk_loc_zipper_col(unknown));
    EXPECT_EQ(info.get_refclk_loc_pair_index(unknown), 0);
    EXPECT_EQ(info.get_refclk_loc_from_lane_loc(unknown), nullptr);
    std::vector<FPP_LOCATION*> out;
    expect_internal_error([&] { info.get_refclk_locs_from_pll_locs(out, stray_pll, stray_pll); },
                          "!refclk_col_locs.empty()", "CPLL", k_source);
    std::vector<int> columns;
    info.get_refclk_col_indices(columns);
    // The failed span query for column 9 must not leave an empty column behind under that key.
    EXPECT_EQ(columns, std::vector<int>{5});
    EXPECT_EQ(info.m_refclk_loc_to_parity_map.size(), sizes);
    EXPECT_EQ(info.m_refclk_loc_to_zipper_side_map.size(), sizes);
    EXPECT_EQ(info.m_refclk_loc_to_zipper_col_map.size(), sizes);
    EXPECT_EQ(info.m_refclk_loc_to_pair_idx_map.size(), sizes);
}

// Unlike parity, pair and zipper questions, which fall back to a default, these lookups have no
// neutral answer and must fail.
TEST_F(RefclkLocInfo, LookupsOfAbsentKeysAreInternalErrors)
{
    // One site is registered so that the lookups fail on the key, not merely because the maps are
    // empty.
    add_site("known", 5, 5, 0, 0, 0);
    FPP_LOCATION* unknown = make("REFCLK_INPUT", "unknown");
    struct CASE {
        const char* text;
        std::function<void()> ask;
    };
    // Each text is the condition of that lookup's own check, so a case passes only if the intended
    // check fired. The column case asks for 6 while only 5 is filled.
    const CASE cases[] = {
        {"it != m_refclk_loc_to_index_map.end()", [&] { info.get_refclk_loc_index(unknown); }},
        {"it != m_refclk_loc_to_col_idx_map.end()", [&] { info.get_refclk_loc_col_idx(unknown); }},
        {"m_iocol_to_refclk_loc_map.find(col_idx) != m_iocol_to_refclk_loc_map.end()",
         [&] { info.get_refclk_locs(6); }},
        {"m_pll_to_refclk_loc_map.find(pll_loc) != m_pll_to_refclk_loc_map.end()",
         [&] { info.get_refclk_loc_from_pll_loc(unknown); }},
        {"m_refclk_to_pll_loc_map.find(refclk_loc) != m_refclk_to_pll_loc_map.end()",
         [&] { info.get_pll_loc_from_refclk_loc(unknown); }},
        {"m_refclk_loc_to_rrnodes_map.find(refclk_loc) != m_refclk_loc_to_rrnodes_map.end()",
         [&] { info.get_refclk_rrnodes(unknown); }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.text);
        expect_internal_error(c.ask, c.text, "CPLL", k_source);
    }
}

} // namespace
