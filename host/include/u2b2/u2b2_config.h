// Configurations of the configuration run and their database.
//
// A U2B2_CONFIG stands for one block instance of the configuration model: a node of the device's
// block tree (its BCM block id) with the configurations of the node's sub-blocks as children
// (create_hier_config), a property table (BCM symbol names to BCM symbol values), the ascending
// set of the atoms filed into it, the netlist view, a block walker and a routed-network slot.
// A configuration owns its children and its walker; the database owns its top-level
// configurations.
//
// Paths below a configuration name children by instance symbol, outermost first. A piece whose
// text is empty names no level (it is passed over), so "a//b" and "a/b" name the same block.
#pragma once

#include <dbcm/dbcm_device.h>
#include <u2b2/u2b2_netlist.h>
#include <zsym/zsym_path.h>
#include <ztl/ztl_int_set.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CDB_ATOM_NODE;
class CDB_RE_ROUTING;
class U2B2_BLC_WALKER;

using U2B2_ATOM_ID_SET = ZTL_INT_SET_T<unsigned, std::map<unsigned, unsigned long long>>;

// Named symbols of a configuration (namespace 1 names and values).
class U2B2_PROPERTY_TABLE {
public:
    bool has_symbol(ZSYM name) const { return m_symbols.count(name) != 0; }
    // The null symbol when the name has no value.
    ZSYM get_symbol(ZSYM name) const;
    void set_symbol(ZSYM name, ZSYM value);
    void remove_symbol(ZSYM name) { m_symbols.erase(name); }
    const std::map<ZSYM, ZSYM>& symbols() const { return m_symbols; }

private:
    std::map<ZSYM, ZSYM> m_symbols;
};

class U2B2_CONFIG {
public:
    // A configuration of the creator's block for a node of type type of device's tree. Its
    // block id is DBCM_TREE::INVALID until create_hier_config gives it one.
    U2B2_CONFIG(ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> block, ZSYM type, const DBCM_DEVICE* device);
    ~U2B2_CONFIG();
    U2B2_CONFIG(const U2B2_CONFIG&) = delete;
    U2B2_CONFIG& operator=(const U2B2_CONFIG&) = delete;

    // Takes the branch's root as this configuration's block and makes one child configuration
    // per node below it, recursively (children in the tree's order). A second call is the
    // internal error "get_bcm_block_id() == DBCM_TREE::INVALID".
    void create_hier_config(const DBCM_TREE_BRANCH& branch);

    ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> get_block() const { return m_block; }
    ZSYM get_type() const { return m_type; }
    const DBCM_DEVICE* get_device() const { return m_device; }
    int get_bcm_block_id() const { return m_block_id; }
    // The instance symbol of the block (null before create_hier_config).
    ZSYM get_symbol() const;

    // Hierarchy.
    U2B2_CONFIG* get_parent() const { return m_parent; }
    const U2B2_CONFIG* get_top_level_parent() const;
    U2B2_CONFIG* get_top_level_parent();
    const std::vector<U2B2_CONFIG*>& get_children() const { return m_child_list; }
    // Null when there is no such child or descendant.
    U2B2_CONFIG* get_child(ZSYM symbol) const;
    U2B2_CONFIG* get_child(const ZSYM_PATH& path) const;
    U2B2_CONFIG* get_descendant(const std::vector<std::string>& pieces) const;

    // Properties.
    U2B2_PROPERTY_TABLE& properties() { return m_properties; }
    const U2B2_PROPERTY_TABLE& properties() const { return m_properties; }

    // Atoms.
    void add_atom(unsigned atom_id) { m_atoms.insert(atom_id); }
    const U2B2_ATOM_ID_SET& get_atoms() const { return m_atoms; }
    bool is_empty() const { return m_atoms.empty(); }
    // Whether an atom of the set has that basic type (namespace 11); the first such atom in
    // ascending id, null for none. Need the netlist view.
    bool has_atom_of_type(ZSYM basic_type) const { return get_atom_of_type(basic_type) != nullptr; }
    const CDB_ATOM_NODE* get_atom_of_type(ZSYM basic_type) const;

    // The netlist views: the top-level configuration's (the database sets them); null without.
    U2B2_NETLIST::NETLIST* get_netlist() const;
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* get_atom_netlist() const;
    void set_netlist(U2B2_NETLIST::NETLIST* netlist) { m_netlist = netlist; }

    // The block walker, owned; null until one is attached. Attaching replaces (and deletes)
    // the previous one.
    U2B2_BLC_WALKER* get_blc_walker() const { return m_walker.get(); }
    void set_blc_walker(U2B2_BLC_WALKER* walker);

    // The configuration's routed network; null unless the host routed one.
    const CDB_RE_ROUTING* get_routed_network() const { return m_routed_network.get(); }
    void set_routed_network(std::shared_ptr<const CDB_RE_ROUTING> network) { m_routed_network = std::move(network); }

private:
    ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> m_block;
    ZSYM m_type;
    const DBCM_DEVICE* m_device;
    int m_block_id;
    U2B2_CONFIG* m_parent = nullptr;
    std::map<ZSYM, std::unique_ptr<U2B2_CONFIG>> m_children;
    std::vector<U2B2_CONFIG*> m_child_list;
    U2B2_PROPERTY_TABLE m_properties;
    U2B2_ATOM_ID_SET m_atoms;
    U2B2_NETLIST::NETLIST* m_netlist = nullptr;
    std::unique_ptr<U2B2_BLC_WALKER> m_walker;
    std::shared_ptr<const CDB_RE_ROUTING> m_routed_network;
};

// The configurations of a run by name (the instance symbol), in the order they were added.
class U2B2_CFG_DB {
public:
    // The netlist view given to every configuration added (may be null).
    explicit U2B2_CFG_DB(U2B2_NETLIST::NETLIST* netlist = nullptr) : m_netlist(netlist) {}
    ~U2B2_CFG_DB();
    U2B2_CFG_DB(const U2B2_CFG_DB&) = delete;
    U2B2_CFG_DB& operator=(const U2B2_CFG_DB&) = delete;

    // Takes ownership. A name that is taken replaces its configuration when replace is true;
    // otherwise it is the internal error "!has_config(name)" (tag "U2B2") and the configuration
    // is deleted. A null configuration is the internal error "config != nullptr".
    void add_config(ZSYM name, U2B2_CONFIG* config, bool replace);
    // Null for a name without a configuration.
    U2B2_CONFIG* get_config(ZSYM name) const;
    bool has_config(ZSYM name) const { return m_by_name.count(name) != 0; }
    const std::vector<U2B2_CONFIG*>& get_configs() const { return m_configs; }
    size_t size() const { return m_configs.size(); }
    U2B2_NETLIST::NETLIST* get_netlist() const { return m_netlist; }

private:
    U2B2_NETLIST::NETLIST* m_netlist;
    std::map<ZSYM, std::unique_ptr<U2B2_CONFIG>> m_by_name;
    std::vector<U2B2_CONFIG*> m_configs;
};
