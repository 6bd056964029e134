/*
 * Builds and searches a tree of block configurations that mirrors the device tree, and keeps
 * configurations in a by-name database that owns them. create_hier_config fills the tree once from
 * a branch; lookups then walk down by symbol. The netlist is read from the root, so a node reaches
 * it through its parents, and adding a configuration to the database supplies the database's
 * netlist if it has none.
 */
#include <u2b2/u2b2_config.h>

#include <cdb/cdb_atom_node.h>
#include <u2b2/u2b2_blc_walker.h>

#include "u2b2_internal.h"

namespace {
constexpr const char* k_source = "u2b2_config";
}

ZSYM U2B2_PROPERTY_TABLE::get_symbol(ZSYM name) const
{
    auto it = m_symbols.find(name);
    return it == m_symbols.end() ? ZSYM() : it->second;
}

void U2B2_PROPERTY_TABLE::set_symbol(ZSYM name, ZSYM value) { m_symbols[name] = value; }

U2B2_CONFIG::U2B2_CONFIG(ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> block, ZSYM type, const DBCM_DEVICE* device)
    : m_block(block), m_type(type), m_device(device), m_block_id(DBCM_TREE::INVALID)
{
}

U2B2_CONFIG::~U2B2_CONFIG() = default;

void U2B2_CONFIG::create_hier_config(const DBCM_TREE_BRANCH& branch)
{
    // A node is built once; a second call would add the children again.
    U2B2_CHECK(m_block_id == DBCM_TREE::INVALID, "get_bcm_block_id() == DBCM_TREE::INVALID", k_source);
    const DBCM_TREE* tree = branch.get_tree();
    m_block_id = branch.get_id();
    for (const DBCM_TREE_BRANCH& child_branch : branch.get_children()) {
        auto child = std::make_unique<U2B2_CONFIG>(m_block, tree->get_type(child_branch.get_id()), m_device);
        child->m_parent = this;
        child->create_hier_config(child_branch);
        // The raw pointer in m_child_list keeps the tree's order, while m_children owns the child
        // and finds it by symbol.
        m_child_list.push_back(child.get());
        m_children.emplace(tree->get_symbol(child_branch.get_id()), std::move(child));
    }
}

ZSYM U2B2_CONFIG::get_symbol() const
{
    if (m_block_id == DBCM_TREE::INVALID || m_device == nullptr)
        return ZSYM();
    return m_device->get_tree().get_symbol(m_block_id);
}

const U2B2_CONFIG* U2B2_CONFIG::get_top_level_parent() const
{
    const U2B2_CONFIG* config = this;
    while (config->m_parent != nullptr)
        config = config->m_parent;
    return config;
}

U2B2_CONFIG* U2B2_CONFIG::get_top_level_parent()
{
    U2B2_CONFIG* config = this;
    while (config->m_parent != nullptr)
        config = config->m_parent;
    return config;
}

U2B2_CONFIG* U2B2_CONFIG::get_child(ZSYM symbol) const
{
    auto it = m_children.find(symbol);
    return it == m_children.end() ? nullptr : it->second.get();
}

U2B2_CONFIG* U2B2_CONFIG::get_child(const ZSYM_PATH& path) const
{
    const U2B2_CONFIG* config = this;
    for (ZSYM piece : path) {
        // Null and empty pieces are skipped, so the path "a", "", "b" finds the same block as "a",
        // "b", and an empty path gives this configuration itself.
        if (piece.is_null() || *piece.cname() == '\0')
            continue;
        config = config->get_child(piece);
        if (config == nullptr)
            return nullptr;
    }
    return const_cast<U2B2_CONFIG*>(config);
}

U2B2_CONFIG* U2B2_CONFIG::get_descendant(const std::vector<std::string>& pieces) const
{
    const U2B2_CONFIG* config = this;
    for (const std::string& piece : pieces) {
        if (piece.empty())
            continue;
        // A text never interned names no block, so the lookup need not intern it.
        const ZSYM symbol = ZSYM::get(ZSYM_NS_CONFIG_MODEL, piece.c_str());
        config = symbol.is_null() ? nullptr : config->get_child(symbol);
        if (config == nullptr)
            return nullptr;
    }
    return const_cast<U2B2_CONFIG*>(config);
}

// Searches only this node's own atoms, in their stored order, and returns the first match. Child
// configurations are not looked at.
const CDB_ATOM_NODE* U2B2_CONFIG::get_atom_of_type(ZSYM basic_type) const
{
    const U2B2_NETLIST::NETLIST* netlist = get_netlist();
    if (netlist == nullptr)
        return nullptr;
    for (unsigned id : m_atoms) {
        U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::NODE> node = netlist->get_node(id);
        if (node && node->get_basic_type() == basic_type)
            return node->get_atom();
    }
    return nullptr;
}

U2B2_NETLIST::NETLIST* U2B2_CONFIG::get_netlist() const { return get_top_level_parent()->m_netlist; }

const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* U2B2_CONFIG::get_atom_netlist() const
{
    const U2B2_NETLIST::NETLIST* netlist = get_netlist();
    return netlist ? netlist->get_atom_netlist() : nullptr;
}

// Takes ownership of the walker and lets go of an earlier one.
void U2B2_CONFIG::set_blc_walker(U2B2_BLC_WALKER* walker) { m_walker.reset(walker); }

U2B2_CFG_DB::~U2B2_CFG_DB() = default;

void U2B2_CFG_DB::add_config(ZSYM name, U2B2_CONFIG* config, bool replace)
{
    // Ownership is taken before the checks, so the configuration is still freed if a failed check
    // leaves by throwing.
    std::unique_ptr<U2B2_CONFIG> owned(config);
    U2B2_CHECK(config != nullptr, "config != nullptr", "u2b2_cfg_db");
    auto it = m_by_name.find(name);
    if (it != m_by_name.end()) {
        U2B2_CHECK(replace, "!has_config(name)", "u2b2_cfg_db");
        // The plain list is cleaned before the owner goes, as erasing from the map destroys the
        // old configuration.
        std::erase(m_configs, it->second.get());
        m_by_name.erase(it);
    }
    // A netlist already set on the configuration is kept.
    if (config->get_netlist() == nullptr)
        config->set_netlist(m_netlist);
    m_configs.push_back(config);
    m_by_name.emplace(name, std::move(owned));
}

U2B2_CONFIG* U2B2_CFG_DB::get_config(ZSYM name) const
{
    auto it = m_by_name.find(name);
    return it == m_by_name.end() ? nullptr : it->second.get();
}
