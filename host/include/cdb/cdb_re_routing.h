// A routed network of the design: a tree of routing elements (REs) the router used, by node id
// (0, 1, ...; node 0 the root). Each node holds an RE gid (bit 31 set), its parent, first child
// and next sibling; -1 is none.
//
// Embedded sub-networks (HIPI nodes). A network may hold the routes of an embedded block as a
// sub-network of its own: a node of the outer tree and the root of the sub-network are HIPI ids
// (is_hipi_id), each the other's partner. The navigation passes through them:
// - get_first_child and get_next_sibling: when the child or sibling found is a HIPI id, the result
//   is the first child of its partner (again passed through); a HIPI node whose partner has no
//   child is passed over along its sibling chain; the last child below a sub-network's root goes on
//   with the next sibling of the root's partner;
// - get_parent: when the parent found is a HIPI id, the result is its partner's parent (again
//   passed through).
// The partner of a HIPI id lies at an offset kept for the element kind of its gid or, when the
// kind has none or its offset is the marker 0x8000, in the tree's id map; an id missing from that
// map throws std::out_of_range "Key not found", which the navigation lets through.
//
// The view (CDB_RE_NETWORK_VIEW<CDB_RE_ROUTING, CDB_RE_ROUTING::DYGR_SUBGRAPH_PRED>) is the part of
// the tree whose edges lie in one top-level graph of the route information; it is header code
// compiled into its callers.
//
// Networks are built with sim::routed_network_builder (sim/routed_network.h).
#pragma once

#include <cstdint>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <vector>

class DYGR_ROUTE_INFO;
namespace sim { class routed_network_builder; }

class CDB_RE_ROUTING {
public:
    // The view predicate: an edge lies in the view when it lies in the view's top-level graph.
    struct DYGR_SUBGRAPH_PRED {};

    static constexpr int HIPI_OFFSET_IN_ID_MAP = 0x8000;

    int size() const { return static_cast<int>(m_nodes.size()); }
    // -1 for an empty network.
    int get_root() const { return m_nodes.empty() ? -1 : 0; }
    // The RE gid of a node; all ones for an id that is no node.
    unsigned get_gid(int id) const { return is_node(id) ? m_nodes[size_t(id)].gid : ~0u; }
    bool is_node(int id) const { return id >= 0 && id < size(); }
    bool is_hipi_id(int id) const { return m_hipi.count(id) != 0; }

    // Navigation through HIPI nodes (above).
    int get_first_child(int id) const;
    int get_next_sibling(int id) const;
    int get_parent(int id) const;
    // The partner of a HIPI id.
    int get_hipi_partner(int id) const;

    // The route information of the die the network was routed on: the current device's.
    const DYGR_ROUTE_INFO* get_dygr_route_info() const;

    // Pre-order over the subtree of a start node: the start, then depth first (first child, else
    // next sibling, else the next sibling of the nearest ancestor that has one), ending where the
    // walk would leave the start's subtree.
    class pre_order_id_iterator {
    public:
        pre_order_id_iterator() = default;
        pre_order_id_iterator(const CDB_RE_ROUTING* tree, int start) : m_tree(tree), m_start(start), m_id(start) {}
        int operator*() const { return m_id; }
        pre_order_id_iterator& operator++();
        bool at_end() const { return m_id < 0; }
        friend bool operator==(const pre_order_id_iterator& a, const pre_order_id_iterator& b) { return a.m_id == b.m_id; }

    private:
        const CDB_RE_ROUTING* m_tree = nullptr;
        int m_start = -1;
        int m_id = -1;
    };
    pre_order_id_iterator begin_pre_order_ids(int start) const { return {this, is_node(start) ? start : -1}; }
    pre_order_id_iterator end_pre_order_ids() const { return {}; }

private:
    friend class sim::routed_network_builder;

    struct NODE {
        unsigned gid = ~0u;
        int parent = -1;
        int first_child = -1;
        int next_sibling = -1;
        int last_child = -1;
    };

    // A node's stored links (no HIPI passing).
    int raw_parent(int id) const { return is_node(id) ? m_nodes[size_t(id)].parent : -1; }
    int raw_first_child(int id) const { return is_node(id) ? m_nodes[size_t(id)].first_child : -1; }
    int raw_next_sibling(int id) const { return is_node(id) ? m_nodes[size_t(id)].next_sibling : -1; }
    // The first node at or after id along a sibling chain, HIPI nodes passed through.
    int pass_through(int id) const;

    std::vector<NODE> m_nodes;
    std::set<int> m_hipi;
    std::unordered_map<int, int> m_hipi_offsets;  // by element kind
    std::unordered_map<int, int> m_id_map;        // HIPI id -> partner
};

template <typename TREE, typename PRED>
class CDB_RE_NETWORK_VIEW;

int cdb_re_route_top_level_graph(const DYGR_ROUTE_INFO* route_info, unsigned from, unsigned to);

// The part of a routed network whose edges lie in one top-level graph: an edge from a parent node
// to a child lies in the view when the child's gid is an RE gid (0x80000000 to 0xFFFFFFFE) and the
// route information puts the edge from the parent's gid to the child's in the view's graph.
template <>
class CDB_RE_NETWORK_VIEW<CDB_RE_ROUTING, CDB_RE_ROUTING::DYGR_SUBGRAPH_PRED> {
public:
    CDB_RE_NETWORK_VIEW(const CDB_RE_ROUTING& tree, const DYGR_ROUTE_INFO* route_info, int graph)
        : m_tree(&tree), m_route_info(route_info), m_graph(graph)
    {
    }

    const CDB_RE_ROUTING& tree() const { return *m_tree; }

    bool is_edge_in_view(int parent, int child) const
    {
        const unsigned child_gid = m_tree->get_gid(child);
        if (child_gid < 0x80000000u || child_gid == 0xFFFFFFFFu)
            return false;
        return cdb_re_route_top_level_graph(m_route_info, m_tree->get_gid(parent), child_gid) == m_graph;
    }
    // True when no child of the node lies in the view.
    bool is_leaf(int node) const { return get_first_child(node) < 0; }
    // The first child of the node that lies in the view, or -1.
    int get_first_child(int node) const { return next_in_view(node, m_tree->get_first_child(node)); }
    // The node's next sibling that lies in the view, or -1.
    int get_next_sibling(int node) const
    {
        const int parent = m_tree->get_parent(node);
        return parent < 0 ? -1 : next_in_view(parent, m_tree->get_next_sibling(node));
    }
    // The node's parent, or -1 when it has none, when the parent's gid is no RE gid or when the
    // edge from the parent is not in the view. Lets "Key not found" through.
    int get_parent(int node) const
    {
        const int parent = m_tree->get_parent(node);
        if (parent < 0)
            return -1;
        const unsigned parent_gid = m_tree->get_gid(parent);
        if (parent_gid < 0x80000000u || parent_gid == 0xFFFFFFFFu)
            return -1;
        return is_edge_in_view(parent, node) ? parent : -1;
    }

    // The view's leaves below a start node: the nodes of the start's subtree, in the tree's
    // pre-order, that have no child in the view; ends where the walk would leave the subtree.
    class leaf_id_iterator {
    public:
        leaf_id_iterator() = default;
        // On the first leaf at or after `at` of start's subtree.
        leaf_id_iterator(const CDB_RE_NETWORK_VIEW* view, int start, int at) : m_view(view), m_it(&view->tree(), start)
        {
            while (!m_it.at_end() && *m_it != at)
                ++m_it;
            skip_inner();
        }
        int operator*() const { return *m_it; }
        leaf_id_iterator& operator++()
        {
            ++m_it;
            skip_inner();
            return *this;
        }
        friend bool operator==(const leaf_id_iterator& a, const leaf_id_iterator& b) { return a.m_it == b.m_it; }

    private:
        void skip_inner()
        {
            while (!m_it.at_end() && !m_view->is_leaf(*m_it))
                ++m_it;
        }
        const CDB_RE_NETWORK_VIEW* m_view = nullptr;
        CDB_RE_ROUTING::pre_order_id_iterator m_it;
    };

    // The leaves of the whole network (from its root) and of one node's subtree.
    leaf_id_iterator begin_leaf_ids() const { return begin_leaf_ids(m_tree->get_root()); }
    leaf_id_iterator begin_leaf_ids(int start) const
    {
        return m_tree->is_node(start) ? leaf_id_iterator(this, start, start) : leaf_id_iterator();
    }
    // A leaf iterator of start's subtree placed on the leaf `at` (which must lie in that subtree).
    leaf_id_iterator leaf_ids_from(int start, int at) const { return leaf_id_iterator(this, start, at); }
    leaf_id_iterator end_leaf_ids() const { return leaf_id_iterator(); }

private:
    // The first node along child's sibling chain whose edge from parent lies in the view.
    int next_in_view(int parent, int child) const
    {
        while (child >= 0 && !is_edge_in_view(parent, child))
            child = m_tree->get_next_sibling(child);
        return child;
    }

    const CDB_RE_ROUTING* m_tree;
    const DYGR_ROUTE_INFO* m_route_info;
    int m_graph;
};
