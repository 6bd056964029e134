// Top-level marks and graphs of edges, the model order of routing elements, and routed networks:
// their navigation through embedded sub-networks (HIPI pairs by id map and by kind offset), the
// pre-order walk and the view of one top-level graph.
#include <cdb/cdb_re_routing.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dygr/dygr_route_info.h>
#include <dygr/dygr_udm_translator.h>

#include "sim/device.h"
#include "sim/routed_network.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<int> pre_order(const CDB_RE_ROUTING& net, int start)
{
    std::vector<int> ids;
    for (auto it = net.begin_pre_order_ids(start); it != net.end_pre_order_ids(); ++it)
        ids.push_back(*it);
    return ids;
}

TEST(RoutedNetwork, TopLevelMarksAndEdgeGraphsAreKeptAndChecked)
{
    sim::device d;
    const uint32_t a = d.add_wire(DEV_ELEMENT_IO96_RE);
    const uint32_t b = d.add_wire(DEV_ELEMENT_IO96_RE);
    d.connect(a, b);
    d.set_top_level_port(b);
    d.set_edge_graph(a, b, 1);
    EXPECT_TRUE(d.find_re(b)->top_level);
    EXPECT_FALSE(d.find_re(a)->top_level);
    EXPECT_EQ(d.edge_graph(a, b), 1);
    EXPECT_EQ(d.edge_graph(b, a), 0);
    EXPECT_THROW(d.set_edge_graph(b, a, 1), std::invalid_argument);
    EXPECT_THROW(d.set_top_level_port(0xFFFFFFFFu), std::invalid_argument);
    EXPECT_THROW(d.set_re_udm_port(0x80000077u, 1, 1), std::invalid_argument);
    std::string why;
    EXPECT_TRUE(sim::check_device(d, &why)) << why;
    d.mutable_re(a).fanout.clear();
    d.mutable_re(b).fanin.clear();
    EXPECT_FALSE(sim::check_device(d, &why));
    EXPECT_NE(why.find("graph 1"), std::string::npos) << why;
    EXPECT_THROW(d.set_edge_graph(a, b, 0), std::invalid_argument);  // the edge is gone
}

TEST(RoutedNetwork, TheTranslatorGivesEachElementItsModelPort)
{
    sim::device d;
    const uint32_t a = d.add_wire(DEV_ELEMENT_IO96_RE);
    const uint32_t b = d.add_wire(DEV_ELEMENT_IO96_RE);
    d.set_re_udm_port(b, uint64_t(1) << 40, 7);
    const sim::current_device_scope scope(d);
    const auto translator = DYGR_UDM_TRANSLATOR::obtain(DMGR_UTILITY::get_current_device(), nullptr);
    ASSERT_NE(translator, nullptr);
    const auto port = [&](unsigned gid) {
        return translator->get_udm_routing_graph()
            ->get_unfolded_inst_port(translator->get_udm_routing_node(gid))
            .get_unfolded_port(UDM_VIEW_TYPE_RANK(5));
    };
    EXPECT_EQ(port(a).instance, 0u);
    EXPECT_EQ(port(a).port, 1u);  // element number of the first RE
    EXPECT_EQ(port(b).instance, uint64_t(1) << 40);
    EXPECT_EQ(port(b).port, 7u);
    EXPECT_EQ(port(0x80000009u).port, 0xFFFFFFFFu);
    EXPECT_EQ(DYGR_UDM_TRANSLATOR::obtain(nullptr, nullptr), nullptr);
}

// root(0) -> x(1) -> h(2, HIPI), y(6); the sub-network root r(3, HIPI, h's partner) -> p(4), q(5).
// Through the pair, x's children are p, q, then y. The partners find each other through the id
// map or, by_offset, by the offsets of their kinds (h's kind +1, r's kind -1).
struct HIPI_NET {
    sim::device d;
    uint32_t g[7];
    sim::routed_network_builder b;

    explicit HIPI_NET(bool by_offset)
    {
        for (int i = 0; i < 7; ++i)
            g[i] = d.add_wire(i == 3 ? DEV_ELEMENT_IO96_PHYCLK_RE : DEV_ELEMENT_IO96_RE);
        const int root = b.add_node(g[0], -1);
        const int x = b.add_node(g[1], root);
        const int h = b.add_node(g[2], x);
        const int r = b.add_node(g[3], -1);
        b.add_node(g[4], r);
        b.add_node(g[5], r);
        b.add_node(g[6], x);
        b.add_hipi_pair(h, r, !by_offset);
        if (by_offset) {
            b.set_hipi_offset(DEV_ELEMENT_IO96_RE, 1);
            b.set_hipi_offset(DEV_ELEMENT_IO96_PHYCLK_RE, -1);
        }
    }
};

TEST(RoutedNetwork, NavigationPassesThroughEmbeddedSubNetworks)
{
    for (const bool by_offset : {false, true}) {
        SCOPED_TRACE(by_offset);
        HIPI_NET n(by_offset);
        const sim::current_device_scope scope(n.d);
        DMGR_UTILITY::get_current_device()->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
        const CDB_RE_ROUTING& net = *n.b.network();
        EXPECT_TRUE(net.is_hipi_id(2));
        EXPECT_TRUE(net.is_hipi_id(3));
        EXPECT_EQ(net.get_first_child(1), 4);
        EXPECT_EQ(net.get_next_sibling(4), 5);
        EXPECT_EQ(net.get_next_sibling(5), 6);  // the sub-network's last child goes on beside h
        EXPECT_EQ(net.get_parent(4), 1);
        EXPECT_EQ(net.get_parent(6), 1);
        EXPECT_EQ(pre_order(net, 0), (std::vector<int>{0, 1, 4, 5, 6}));
        EXPECT_EQ(pre_order(net, 1), (std::vector<int>{1, 4, 5, 6}));
        EXPECT_EQ(pre_order(net, 4), (std::vector<int>{4}));
    }
}

TEST(RoutedNetwork, AKindOffsetFindsThePartnerWithoutTheMap)
{
    HIPI_NET n(true);
    const sim::current_device_scope scope(n.d);
    DMGR_UTILITY::get_current_device()->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
    const CDB_RE_ROUTING& net = *n.b.network();
    EXPECT_EQ(net.get_hipi_partner(2), 3);  // by the offsets of the kinds
    EXPECT_EQ(net.get_hipi_partner(3), 2);
    EXPECT_EQ(net.get_first_child(1), 4);
    // The marker offset sends the kind to the id map, which has no entry.
    n.b.set_hipi_offset(DEV_ELEMENT_IO96_RE, CDB_RE_ROUTING::HIPI_OFFSET_IN_ID_MAP);
    EXPECT_THROW(net.get_first_child(1), std::out_of_range);
    n.b.set_id_map(2, 3);
    EXPECT_EQ(net.get_first_child(1), 4);
}

TEST(RoutedNetwork, AMissingIdThrowsKeyNotFound)
{
    HIPI_NET n(false);
    n.b.erase_id_map(2);
    const sim::current_device_scope scope(n.d);
    DMGR_UTILITY::get_current_device()->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
    const CDB_RE_ROUTING& net = *n.b.network();
    try {
        net.get_first_child(1);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Key not found");
    }
    EXPECT_EQ(net.get_parent(4), 1);  // r's own entry is still in the map
}

// The view of graph 1: a(0) -> b(1) on graph 1, a -> c(2) on graph 0, b -> d(3) on graph 1, and a
// child e(4) of c whose gid is no RE gid.
TEST(RoutedNetwork, TheViewKeepsTheEdgesOfItsGraph)
{
    sim::device d;
    uint32_t g[4];
    for (uint32_t& gid : g)
        gid = d.add_wire(DEV_ELEMENT_IO96_RE);
    d.connect(g[0], g[1]);
    d.connect(g[0], g[2]);
    d.connect(g[1], g[3]);
    d.set_edge_graph(g[0], g[1], 1);
    d.set_edge_graph(g[1], g[3], 1);
    sim::routed_network_builder b;
    b.add_node(g[0], -1);
    b.add_node(g[1], 0);
    b.add_node(g[2], 0);
    b.add_node(g[3], 1);
    b.add_node(0x12u, 2);
    const sim::current_device_scope scope(d);
    DMGR_UTILITY::get_current_device()->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
    const CDB_RE_ROUTING& net = *b.network();
    const CDB_RE_NETWORK_VIEW<CDB_RE_ROUTING, CDB_RE_ROUTING::DYGR_SUBGRAPH_PRED> view(net, net.get_dygr_route_info(), 1);
    EXPECT_EQ(view.get_first_child(0), 1);
    EXPECT_EQ(view.get_next_sibling(1), -1);
    EXPECT_FALSE(view.is_leaf(0));
    EXPECT_TRUE(view.is_leaf(2));
    EXPECT_TRUE(view.is_leaf(3));
    EXPECT_EQ(view.get_parent(3), 1);
    EXPECT_EQ(view.get_parent(1), 0);
    EXPECT_EQ(view.get_parent(2), -1);  // edge on graph 0
    EXPECT_EQ(view.get_parent(0), -1);
    EXPECT_EQ(view.get_parent(4), -1);  // no RE gid below
    std::vector<int> leaves;
    for (auto it = view.begin_leaf_ids(); it != view.end_leaf_ids(); ++it)
        leaves.push_back(*it);
    // Pre-order a, b, d, c, e: c's only child e is not in the view, so c is a leaf as e is.
    EXPECT_EQ(leaves, (std::vector<int>{3, 2, 4}));
    std::vector<int> below_b;
    for (auto it = view.begin_leaf_ids(1); it != view.end_leaf_ids(); ++it)
        below_b.push_back(*it);
    EXPECT_EQ(below_b, std::vector<int>{3});
    const sim::routed_network_builder empty;
    const CDB_RE_NETWORK_VIEW<CDB_RE_ROUTING, CDB_RE_ROUTING::DYGR_SUBGRAPH_PRED> none(*empty.network(), nullptr, 1);
    EXPECT_TRUE(none.begin_leaf_ids() == none.end_leaf_ids());
}

} // namespace
