/*
 * Walks a network built of joined sub-networks as if it were one tree. Pairs of HIPI nodes form
 * the joints: where a raw link lands on one, the child, sibling and parent getters cross to its
 * partner, so they return an ordinary node or a negative id. The pre-order iterator moves through
 * these getters alone, and the builder fills the node, pair and offset tables they read.
 */
#include "sim/device.h"
#include "sim/routed_network.h"

#include <cdb/cdb_re_routing.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dygr/dygr_route_info.h>

int cdb_re_route_top_level_graph(const DYGR_ROUTE_INFO* route_info, unsigned from, unsigned to)
{
    return route_info == nullptr ? 0 : route_info->get_top_level_graph_from_edge(from, to, 0);
}

int CDB_RE_ROUTING::get_hipi_partner(int id) const
{
    // This value doubles as the marker for "look in the id map". It stays when no route info is
    // loaded, when the element has no registered offset, or when the registered offset is the
    // marker itself.
    int offset = HIPI_OFFSET_IN_ID_MAP;
    if (const DYGR_ROUTE_INFO* route_info = get_dygr_route_info()) {
        const auto it = m_hipi_offsets.find(int(route_info->get_dev_element_from_gid(get_gid(id))));
        if (it != m_hipi_offsets.end())
            offset = it->second;
    }
    if (offset != HIPI_OFFSET_IN_ID_MAP)
        return id + offset;
    const auto it = m_id_map.find(id);
    if (it == m_id_map.end())
        throw std::out_of_range("Key not found");
    return it->second;
}

// An ordinary or negative id comes back unchanged. A HIPI node gives way to its partner's first
// child or, if the partner has no children, to its own next sibling, and the test repeats because
// that may be HIPI too.
int CDB_RE_ROUTING::pass_through(int id) const
{
    // Bounded by the node count: a network whose partners lead round in a circle ends as none.
    for (int steps = 0; id >= 0 && is_hipi_id(id) && steps <= 2 * size(); ++steps) {
        const int child = raw_first_child(get_hipi_partner(id));
        id = child >= 0 ? child : raw_next_sibling(id);
    }
    return id >= 0 && is_hipi_id(id) ? -1 : id;
}

int CDB_RE_ROUTING::get_first_child(int id) const { return pass_through(raw_first_child(id)); }

// Say node 0 has children 1 and 2, and 1 is paired with 3, whose only child is 4. Node 4 has no
// raw sibling and its parent 3 is HIPI, so the search moves to 1 and finds 2.
int CDB_RE_ROUTING::get_next_sibling(int id) const
{
    int sibling = raw_next_sibling(id);
    // The last child below a sub-network's root goes on beside the root's partner.
    for (int steps = 0; sibling < 0 && steps <= size(); ++steps) {
        const int parent = raw_parent(id);
        if (parent < 0 || !is_hipi_id(parent))
            break;
        id = get_hipi_partner(parent);
        sibling = raw_next_sibling(id);
    }
    return pass_through(sibling);
}

// Crosses the joint upwards: with a node whose raw parent is HIPI, the answer is the raw parent of
// that node's partner, repeated while this is HIPI as well.
int CDB_RE_ROUTING::get_parent(int id) const
{
    int parent = raw_parent(id);
    for (int steps = 0; parent >= 0 && is_hipi_id(parent) && steps <= size(); ++steps)
        parent = raw_parent(get_hipi_partner(parent));
    return parent >= 0 && is_hipi_id(parent) ? -1 : parent;
}

const DYGR_ROUTE_INFO* CDB_RE_ROUTING::get_dygr_route_info() const
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr || !device->get_die_info()->is_route_loaded())
        return nullptr;
    return device->get_die_info()->get_route_info();
}

CDB_RE_ROUTING::pre_order_id_iterator& CDB_RE_ROUTING::pre_order_id_iterator::operator++()
{
    if (m_id < 0)
        return *this;
    const int child = m_tree->get_first_child(m_id);
    if (child >= 0) {
        m_id = child;
        return *this;
    }
    int at = m_id;
    // Stopping at the start node keeps the walk inside its subtree; its siblings are not visited.
    while (at >= 0 && at != m_start) {
        const int sibling = m_tree->get_next_sibling(at);
        if (sibling >= 0) {
            m_id = sibling;
            return *this;
        }
        at = m_tree->get_parent(at);
    }
    m_id = -1;
    return *this;
}

namespace sim {

int routed_network_builder::add_node(unsigned gid, int parent)
{
    CDB_RE_ROUTING& t = *m_network;
    if (parent >= t.size() || (parent < 0 && t.size() != 0 && parent != -1))
        throw std::invalid_argument("routed network: parent " + std::to_string(parent) + " is no node");
    const int id = t.size();
    CDB_RE_ROUTING::NODE node;
    node.gid = gid;
    node.parent = parent;
    t.m_nodes.push_back(node);
    if (parent >= 0) {
        // Taken after the push_back, which may move the nodes and would leave an earlier reference
        // dangling.
        CDB_RE_ROUTING::NODE& p = t.m_nodes[size_t(parent)];
        if (p.last_child < 0)
            p.first_child = id;
        else
            t.m_nodes[size_t(p.last_child)].next_sibling = id;
        p.last_child = id;
    }
    return id;
}

// With in_id_map false the nodes are only marked as HIPI, and their partners must come from an
// element offset, or get_hipi_partner throws.
void routed_network_builder::add_hipi_pair(int outer, int inner, bool in_id_map)
{
    CDB_RE_ROUTING& t = *m_network;
    if (!t.is_node(outer) || !t.is_node(inner))
        throw std::invalid_argument("routed network: HIPI pair of no node");
    t.m_hipi.insert(outer);
    t.m_hipi.insert(inner);
    if (in_id_map) {
        t.m_id_map[outer] = inner;
        t.m_id_map[inner] = outer;
    }
}

void routed_network_builder::mark_hipi(int id) { m_network->m_hipi.insert(id); }

void routed_network_builder::set_hipi_offset(DEV_ELEMENT_ENUM element, int offset)
{
    m_network->m_hipi_offsets[int(element)] = offset;
}

void routed_network_builder::set_id_map(int id, int partner) { m_network->m_id_map[id] = partner; }

void routed_network_builder::erase_id_map(int id) { m_network->m_id_map.erase(id); }

} // namespace sim
