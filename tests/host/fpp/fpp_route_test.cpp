// The router: shortest routes over fan-outs, attributes kept off, port nodes of ancestors, port
// groups and the routes left on links after a placement made by hand.
#include "fpp_test_support.h"

#include <fpp/fpp.h>
#include <fpp/fpp_route.h>

#include <memory>
#include <vector>

namespace {

using PATH = std::vector<FPP_RR_NODE*>;

// a -> b -> d, a -> c -> d, a -> e -> f -> d (three ways, two of length 2).
struct graph {
    // The device comes first because members are initialised in this order and each create call
    // below takes its address.
    FPP_DEVICE device;
    FPP_RR_NODE* a = FPP_RR_NODE::create(&device, true);
    FPP_RR_NODE* b = FPP_RR_NODE::create(&device, true);
    FPP_RR_NODE* c = FPP_RR_NODE::create(&device, true);
    FPP_RR_NODE* d = FPP_RR_NODE::create(&device, true);
    FPP_RR_NODE* e = FPP_RR_NODE::create(&device, true);
    FPP_RR_NODE* f = FPP_RR_NODE::create(&device, true);
    graph()
    {
        // The order of these three calls matters. Since b goes in before c, the search must settle
        // the tie between the two short ways in favour of b.
        a->add_fanout(b);
        a->add_fanout(c);
        a->add_fanout(e);
        b->add_fanout(d);
        c->add_fanout(d);
        e->add_fanout(f);
        f->add_fanout(d);
    }
};

TEST(FppRoute, TheShortestRouteInFanoutOrderIsFound)
{
    graph g;
    // Both a, b, d and a, c, d take two edges, so the length alone does not decide; b wins as the
    // earlier fan-out of a. The way over e and f takes three edges and loses.
    EXPECT_EQ(fpp_find_route(g.a, g.d, {}), (PATH{g.a, g.b, g.d}));
    // A node reaches itself by a route of one node, which keeps this case apart from the empty
    // result for no route.
    EXPECT_EQ(fpp_find_route(g.a, g.a, {}), (PATH{g.a}));
    EXPECT_TRUE(fpp_find_route(g.d, g.a, {}).empty());   // edges are directed
    EXPECT_TRUE(fpp_find_route(nullptr, g.a, {}).empty());
}

TEST(FppRoute, AttributesAndBlockedNodesAreKeptOff)
{
    graph g;
    g.b->add_attribute("CORE_ROUTING");
    EXPECT_EQ(fpp_find_route(g.a, g.d, {FPP_SYMBOL("CORE_ROUTING")}), (PATH{g.a, g.c, g.d}));
    auto blocked = [&](const FPP_RR_NODE* n) { return n == g.c; };
    // The attribute takes b out and the predicate takes c out, so both filters apply in one search
    // and the three-edge way is what remains.
    EXPECT_EQ(fpp_find_route(g.a, g.d, {FPP_SYMBOL("CORE_ROUTING")}, blocked), (PATH{g.a, g.e, g.f, g.d}));
    // An end that carries the attribute is kept off too.
    g.d->add_attribute("ALL_EXTCLK");
    // Only ALL_EXTCLK is avoided here, so b is open again despite its attribute. The empty result
    // comes from d alone, which every way must end on.
    EXPECT_TRUE(fpp_find_route(g.a, g.d, {FPP_SYMBOL("ALL_EXTCLK")}).empty());
}

TEST(FppRoute, RoutesPassOnlyThroughRoutableNodes)
{
    FPP_DEVICE device;
    FPP_RR_NODE* start = FPP_RR_NODE::create(&device, false);
    FPP_RR_NODE* inner = FPP_RR_NODE::create(&device, false);
    FPP_RR_NODE* end = FPP_RR_NODE::create(&device, false);
    start->add_fanout(inner);
    inner->add_fanout(end);
    // The same unroutable node passes as an end here and fails as a step in the middle in the next
    // check.
    EXPECT_EQ(fpp_find_route(start, inner, {}), (PATH{start, inner}));   // ends need not be routable
    EXPECT_TRUE(fpp_find_route(start, end, {}).empty());
}

TEST(FppRoute, APortIsCarriedByTheLocationOrItsNearestAncestor)
{
    FPP_DEVICE device;
    FPP_LOCATION* top = device.create_location("TOP", "top");
    FPP_LOCATION* mid = device.create_location("MID", "mid");
    FPP_LOCATION* leaf = device.create_location("LEAF", "leaf");
    top->add_child(mid);
    mid->add_child(leaf);
    FPP_RR_NODE* on_top = FPP_RR_NODE::create(top, "P", false, true);
    FPP_RR_NODE* on_mid = FPP_RR_NODE::create(mid, "Q", false, true);
    FPP_RR_NODE* on_leaf = FPP_RR_NODE::create(leaf, "Q", false, true);
    // Neither leaf nor mid carries P, so the search climbs two levels to top.
    EXPECT_EQ(fpp_port_node(leaf, "P"), on_top);
    // Both leaf and mid carry a Q; the nearer one hides the other.
    EXPECT_EQ(fpp_port_node(leaf, "Q"), on_leaf);
    EXPECT_EQ(fpp_port_node(mid, "Q"), on_mid);
    // The search only goes upwards: top finds no Q although mid and leaf below it have one.
    EXPECT_EQ(fpp_port_node(top, "Q"), nullptr);
    EXPECT_EQ(fpp_port_node(nullptr, "Q"), nullptr);
}

TEST(FppRoute, AnEndMayLandOnEveryNodeOfItsGroupUnlessRestricted)
{
    FPP_DEVICE device;
    FPP_LOCATION* pll = device.create_location("PLL", "pll");
    std::vector<FPP_RR_NODE*> counters;
    for (const char* port : {"C0", "C1", "C2", "C3"})
        counters.push_back(FPP_RR_NODE::create(pll, port, false, true));
    // The group keeps the order C0 to C3, and the expectations below compare whole vectors, so
    // they depend on that order.
    fpp_add_port_group(counters);
    FPP_DESIGN design;
    FPP_CELL* cell = design.create_cell("PLL", "p");
    EXPECT_EQ(fpp_end_candidates(*cell, "C2", pll), counters);
    // Each restriction naming a port of the group removes that node. From C0, C1, C2, C3 the two
    // calls take C0 and C2, which leaves indexes 1 and 3. The port asked for can itself be
    // removed, so C2 may then land only on C1 or C3.
    cell->add_port_restriction("C2", "C0", 0);
    cell->add_port_restriction("C2", "C2", 0);
    EXPECT_EQ(fpp_end_candidates(*cell, "C2", pll), (PATH{counters[1], counters[3]}));
    // Another port of the cell is not concerned.
    EXPECT_EQ(fpp_end_candidates(*cell, "C1", pll), counters);
    // SOURCE_ROTATOR names no port of the group. It ties the end to its own node, so C1 goes from
    // four candidates to counters[1].
    cell->add_port_restriction("C1", "SOURCE_ROTATOR", 0);
    EXPECT_EQ(fpp_end_candidates(*cell, "C1", pll), (PATH{counters[1]}));
    EXPECT_TRUE(fpp_end_candidates(*cell, "NONE", pll).empty());
}

TEST(FppRoute, ALaterGroupTakesItsNodesOutOfTheEarlierOne)
{
    FPP_DEVICE device;
    FPP_LOCATION* pll = device.create_location("PLL", "pll");
    FPP_RR_NODE* x = FPP_RR_NODE::create(pll, "X", false, true);
    FPP_RR_NODE* y = FPP_RR_NODE::create(pll, "Y", false, true);
    FPP_RR_NODE* z = FPP_RR_NODE::create(pll, "Z", false, true);
    fpp_add_port_group({x, y});
    // y is in both calls and can belong to one group only. The first group shrinks from x, y to x
    // and is kept with its one node, while z's group holds y and z.
    fpp_add_port_group({y, z});
    // An ASSERT, since the next line dereferences the pointer and must not run on null.
    ASSERT_NE(device.port_group(x), nullptr);
    EXPECT_EQ(*device.port_group(x), (PATH{x}));
    EXPECT_EQ(*device.port_group(z), (PATH{y, z}));
    FPP_DEVICE other;
    // x was made on the first device, so the ownership half of the condition fails. The error text
    // is the condition as written, so rewording the check breaks this line.
    expect_internal_error([&] { other.add_port_group({x}); }, "node != NULL && node->device() == this", "FPP");
}

TEST(FppRoute, LinksOfAHandMadePlacementAreRoutedInOrder)
{
    FPP_DEVICE device;
    FPP_LOCATION* src = device.create_location("SRC", "src");
    FPP_LOCATION* src2 = device.create_location("SRC", "src2");
    FPP_LOCATION* dst = device.create_location("DST", "dst");
    FPP_RR_NODE* out = FPP_RR_NODE::create(src, "OUT", false, true);
    FPP_RR_NODE* out2 = FPP_RR_NODE::create(src2, "OUT", false, true);
    FPP_RR_NODE* wire = FPP_RR_NODE::create(&device, true);
    FPP_RR_NODE* in0 = FPP_RR_NODE::create(dst, "IN0", false, true);
    FPP_RR_NODE* in1 = FPP_RR_NODE::create(dst, "IN1", false, true);
    // Both sources drive the one wire and the wire feeds both inputs, so links from src and src2
    // compete for it while links of one source can share it.
    out->add_fanout(wire);
    out2->add_fanout(wire);
    wire->add_fanout(in0);
    wire->add_fanout(in1);
    FPP_DESIGN design;
    FPP_CELL* s = design.create_cell("SRC", "s");
    FPP_CELL* s2 = design.create_cell("SRC", "s2");
    FPP_CELL* d = design.create_cell("DST", "d");
    FPP_CELL* d2 = design.create_cell("DST", "d2");   // never placed
    FPP_LINK* first = FPP_LINK::create(s, "OUT", d, "IN0", false);
    FPP_LINK* same_signal = FPP_LINK::create(s, "OUT", d, "IN1", false);
    FPP_LINK* other_signal = FPP_LINK::create(s2, "OUT", d, "IN1", false);
    // Only the source cell of this link gets a location, which tests a link with one placed end.
    FPP_LINK* unplaced = FPP_LINK::create(s, "OUT", d2, "IN0", false);
    EXPECT_TRUE(fpp_get_routes(*first).empty());
    s->set_location(src);
    s2->set_location(src2);
    d->set_location(dst);
    // The two links of s come before the link of s2, so they hold the wire by the time s2 needs
    // it. The result lists the links that were tried and found no way.
    const std::vector<FPP_LINK*> unrouted = fpp_route_placed_links(design);
    EXPECT_EQ(fpp_get_routes(*first), (std::vector<PATH>{{out, wire, in0}}));
    EXPECT_EQ(fpp_get_routes(*same_signal), (std::vector<PATH>{{out, wire, in1}}));
    // The wire is the first signal's: the second cannot pass.
    EXPECT_EQ(unrouted, std::vector<FPP_LINK*>{other_signal});
    // A link with an unplaced end gets no route and is not reported as unrouted either, as the
    // exact comparison above shows.
    EXPECT_TRUE(fpp_get_routes(*unplaced).empty());
    // The failed attempt leaves no source end behind on the link.
    EXPECT_EQ(fpp_get_source_node(*other_signal), nullptr);
    fpp_clear_routes(design);
    EXPECT_TRUE(fpp_get_routes(*first).empty());
}

TEST(FppRoute, AvoidedAttributesComeFromBothEnds)
{
    FPP_DESIGN design;
    FPP_CELL* a = design.create_cell("A", "a");
    FPP_CELL* b = design.create_cell("B", "b");
    FPP_LINK* link = FPP_LINK::create(a, "OUT", b, "IN", false);
    a->add_port_restriction("OUT", "ALL_EXTCLK", 0);
    a->add_port_restriction("OTHER", "X", 0);
    b->add_port_restriction("IN", "SOURCE_ROTATOR", 0);
    b->add_port_restriction("IN", "CORE_ROUTING", 0);
    b->add_port_restriction("IN", "ALL_EXTCLK", 0);
    // X is absent because its restriction is on port OTHER, which the link does not use.
    // SOURCE_ROTATOR is dropped as it limits the choice of end nodes and is no attribute to avoid.
    // ALL_EXTCLK is set at both ends and appears once.
    EXPECT_EQ(fpp_avoided_attributes(*link), (std::vector<FPP_SYMBOL>{"ALL_EXTCLK", "CORE_ROUTING"}));
}

} // namespace
