// Which links a routing node carries: the index the device model keeps as links are routed,
// rerouted and unrouted, and the route of one link.
#include <fpp/fpp.h>
#include <fpp/fpp_route.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using PATH = std::vector<FPP_RR_NODE*>;

// Cells s, t, u on locations S, T, U; wires w1, w2 from S's port to T's and U's.
struct routed {
    std::unique_ptr<FPP_DEVICE> device = std::make_unique<FPP_DEVICE>();
    std::unique_ptr<FPP_DESIGN> design = std::make_unique<FPP_DESIGN>();
    FPP_LOCATION* S = device->create_location(FPP_SYMBOL("LUT"), "S");
    FPP_LOCATION* T = device->create_location(FPP_SYMBOL("PLL"), "T");
    FPP_LOCATION* U = device->create_location(FPP_SYMBOL("PLL"), "U");
    FPP_RR_NODE* out = FPP_RR_NODE::create(S, FPP_SYMBOL("OUT"), false, true);
    FPP_RR_NODE* w1 = FPP_RR_NODE::create(device.get(), true);
    FPP_RR_NODE* w2 = FPP_RR_NODE::create(device.get(), true);
    FPP_RR_NODE* t_in = FPP_RR_NODE::create(T, FPP_SYMBOL("IN"), false, true);
    FPP_RR_NODE* u_in = FPP_RR_NODE::create(U, FPP_SYMBOL("IN"), false, true);
    FPP_CELL* s = design->create_cell(FPP_SYMBOL("LUT"), "s");
    FPP_CELL* t = design->create_cell(FPP_SYMBOL("PLL"), "t");
    FPP_CELL* u = design->create_cell(FPP_SYMBOL("PLL"), "u");
    FPP_LINK* to_t = FPP_LINK::create(s, FPP_SYMBOL("OUT"), t, FPP_SYMBOL("IN"), false);
    FPP_LINK* to_u = FPP_LINK::create(s, FPP_SYMBOL("OUT"), u, FPP_SYMBOL("IN"), false);
};

TEST(FppRouteQuery, EveryNodeOfARouteKnowsTheLinksThroughIt)
{
    routed r;
    r.to_u->set_routing({r.out, r.u_in, {{r.out, r.w1, r.w2, r.u_in}}});
    r.to_t->set_routing({r.out, r.t_in, {{r.out, r.w1, r.t_in}}});
    EXPECT_EQ(fpp_get_a_link_routed_through(r.t_in), r.to_t);
    EXPECT_EQ(fpp_get_a_link_routed_through(r.u_in), r.to_u);
    EXPECT_EQ(fpp_get_a_link_routed_through(r.w2), r.to_u);
    // Two links share the source end and w1: the one of the lowest id, whatever the routing order.
    EXPECT_EQ(fpp_get_a_link_routed_through(r.w1), r.to_t);
    EXPECT_EQ(fpp_get_a_link_routed_through(r.out), r.to_t);
    EXPECT_EQ(r.device->links_routed_through(r.w1), (std::vector<FPP_LINK*>{r.to_u, r.to_t}));
    EXPECT_EQ(fpp_get_a_link_routed_through(nullptr), nullptr);

    PATH route{r.w2};   // emptied first
    fpp_get_route(r.to_u, route);
    EXPECT_EQ(route, (PATH{r.out, r.w1, r.w2, r.u_in}));
    fpp_get_route(nullptr, route);
    EXPECT_TRUE(route.empty());
}

TEST(FppRouteQuery, ReroutingAndUnroutingKeepTheIndex)
{
    routed r;
    r.to_t->set_routing({r.out, r.t_in, {{r.out, r.w1, r.w2, r.t_in}}});
    EXPECT_EQ(fpp_get_a_link_routed_through(r.w2), r.to_t);
    r.to_t->set_routing({r.out, r.t_in, {{r.out, r.w1, r.t_in}}});   // w2 no longer
    EXPECT_EQ(fpp_get_a_link_routed_through(r.w2), nullptr);
    EXPECT_EQ(fpp_get_a_link_routed_through(r.w1), r.to_t);
    r.to_t->set_routing({});
    EXPECT_EQ(fpp_get_a_link_routed_through(r.w1), nullptr);
    PATH route;
    fpp_get_route(r.to_t, route);
    EXPECT_TRUE(route.empty());
    // A route through one node twice is counted once.
    r.to_t->set_routing({r.out, r.t_in, {{r.out, r.w1, r.t_in}, {r.out, r.w1, r.t_in}}});
    EXPECT_EQ(r.device->links_routed_through(r.w1).size(), 1u);
}

TEST(FppRouteQuery, EitherModelMayGoFirst)
{
    {
        routed r;
        r.to_t->set_routing({r.out, r.t_in, {{r.out, r.w1, r.t_in}}});
        r.design.reset();   // the links leave the device's index
        EXPECT_TRUE(r.device->links_routed_through(r.w1).empty());
    }
    {
        routed r;
        r.to_t->set_routing({r.out, r.t_in, {{r.out, r.w1, r.t_in}}});
        r.device.reset();   // the links lose their routes with the device's nodes
        EXPECT_FALSE(r.to_t->routing().is_routed());
        EXPECT_EQ(r.to_t->routing().source, nullptr);
        r.design.reset();   // and nothing is left for the design to undo
    }
}

TEST(FppRouteQuery, TheRouterFillsTheIndex)
{
    routed r;
    r.out->add_fanout(r.w1);
    r.w1->add_fanout(r.t_in);
    r.w1->add_fanout(r.w2);
    r.w2->add_fanout(r.u_in);
    r.s->set_location(r.S);
    r.t->set_location(r.T);
    r.u->set_location(r.U);
    EXPECT_TRUE(fpp_route_placed_links(*r.design).empty());
    EXPECT_EQ(fpp_get_a_link_routed_through(r.u_in), r.to_u);
    EXPECT_EQ(fpp_get_a_link_routed_through(r.t_in), r.to_t);
    fpp_clear_routes(*r.design);
    EXPECT_EQ(fpp_get_a_link_routed_through(r.u_in), nullptr);
}

} // namespace
