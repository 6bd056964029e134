/*
 * Keeps a tree of typed, named nodes in one vector, where a node's id is its index and the root is
 * node 0. Nodes are appended under an existing parent, and each stores its parent id and its child
 * ids, so walks go both ways without pointers. Symbols are unique among siblings, which lets
 * get_path and get_id convert between an id and a path of symbols.
 */
#include <dbcm/dbcm_tree.h>

#include "dbcm_internal.h"

namespace {
constexpr const char* k_source = "dbcm_tree";

// Null symbols are let through, so a type or name may be left unset; others must belong to the bit
// model's name space.
void l_check_namespace(ZSYM symbol)
{
    if (!symbol.is_null())
        zsym_scoped_symbol_check(symbol, BCM_NAMESPACE::name_space());
}
} // namespace

std::vector<DBCM_TREE_BRANCH> DBCM_TREE_BRANCH::get_children() const
{
    std::vector<DBCM_TREE_BRANCH> children;
    for (int child : m_tree->get_children(m_id))
        children.emplace_back(m_tree, child);
    return children;
}

DBCM_TREE::DBCM_TREE(ZSYM type, ZSYM symbol)
{
    l_check_namespace(type);
    l_check_namespace(symbol);
    m_nodes.push_back(NODE{type, symbol, INVALID, {}, {}});
}

void DBCM_TREE::check(int id) const { DBCM_CHECK(is_valid_id(id), "id is a node of the tree", k_source); }

int DBCM_TREE::add_node(int parent, ZSYM type, ZSYM symbol)
{
    check(parent);
    l_check_namespace(type);
    l_check_namespace(symbol);
    DBCM_CHECK(get_child(parent, symbol) == INVALID, "child symbols are unique", k_source);
    // Taken before push_back, while the size still equals the index the new node will get.
    const int id = size();
    m_nodes.push_back(NODE{type, symbol, parent, {}, {}});
    // The parent is indexed again after push_back, which may have moved the nodes. For the same
    // reason, references from get_children and get_ports must not be held across add_node.
    m_nodes[size_t(parent)].children.push_back(id);
    return id;
}

void DBCM_TREE::add_port(int id, ZSYM port, bool rpi)
{
    check(id);
    l_check_namespace(port);
    // A port name occurs once per node: adding it again updates its rpi flag instead of appending
    // a second entry.
    for (DBCM_TREE_PORT& p : m_nodes[size_t(id)].ports) {
        if (p.name == port) {
            p.rpi = rpi;
            return;
        }
    }
    m_nodes[size_t(id)].ports.push_back(DBCM_TREE_PORT{port, rpi});
}

ZSYM DBCM_TREE::get_type(int id) const
{
    check(id);
    return m_nodes[size_t(id)].type;
}

ZSYM DBCM_TREE::get_symbol(int id) const
{
    check(id);
    return m_nodes[size_t(id)].symbol;
}

int DBCM_TREE::get_parent(int id) const
{
    check(id);
    return m_nodes[size_t(id)].parent;
}

const std::vector<int>& DBCM_TREE::get_children(int id) const
{
    check(id);
    return m_nodes[size_t(id)].children;
}

int DBCM_TREE::get_child(int id, ZSYM symbol) const
{
    check(id);
    for (int child : m_nodes[size_t(id)].children)
        if (m_nodes[size_t(child)].symbol == symbol)
            return child;
    return INVALID;
}

const std::vector<DBCM_TREE_PORT>& DBCM_TREE::get_ports(int id) const
{
    check(id);
    return m_nodes[size_t(id)].ports;
}

// The pointer refers into the node's port vector, so a later add_port or add_node can invalidate
// it.
const DBCM_TREE_PORT* DBCM_TREE::find_port(int id, ZSYM port) const
{
    for (const DBCM_TREE_PORT& p : get_ports(id))
        if (p.name == port)
            return &p;
    return nullptr;
}

ZSYM_PATH DBCM_TREE::get_path(int id, bool with_root) const
{
    check(id);
    std::vector<ZSYM> reversed;
    // Walks from the node up to the root, so the symbols come out last first and are reversed
    // below. For root -> A -> B, node B collects B, A and returns A, B; the root itself gives an
    // empty path unless with_root is set.
    for (int node = id; node != INVALID; node = m_nodes[size_t(node)].parent)
        if (node != 0 || with_root)
            reversed.push_back(m_nodes[size_t(node)].symbol);
    return ZSYM_PATH(std::vector<ZSYM>(reversed.rbegin(), reversed.rend()));
}

// Reverses get_path when with_root is the same in both calls. An empty path means the root without
// with_root, and INVALID with it.
int DBCM_TREE::get_id(const ZSYM_PATH& path, bool with_root) const
{
    size_t first = 0;
    if (with_root) {
        if (path.empty() || path[0] != m_nodes[0].symbol)
            return INVALID;
        first = 1;
    }
    int node = 0;
    // Stops at the first symbol without a matching child, since get_child must not be called with
    // INVALID.
    for (size_t i = first; i < path.size() && node != INVALID; ++i)
        node = get_child(node, path[i]);
    return node;
}
