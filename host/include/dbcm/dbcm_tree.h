// The block tree of the configuration-bit model. A tree is the tree of one block type: node 0
// is a block of that type (the tree's name is that type), every other node a sub-block instance
// with a type, an instance symbol and a parent, and each node lists its ports. The device's tree
// is the tree of the die's top block; a bank instance is a node below it, its sub-blocks are its
// branch. Ids count from 0 in the order nodes were added and never change.
//
// Paths name a node by the instance symbols from the root down, the root's own symbol left out
// unless with_root is asked for.
//
// Checks: an id that is no node of the tree is the internal error "id is a node of the tree"
// (tag "DBCM"); symbols must lie in namespace 1.
#pragma once

#include <dbcm/dbcm_namespace.h>
#include <zsym/zsym_path.h>

#include <vector>

class DBCM_TREE;

// A node of a tree and everything below it.
class DBCM_TREE_BRANCH {
public:
    DBCM_TREE_BRANCH(const DBCM_TREE* tree, int id) : m_tree(tree), m_id(id) {}
    const DBCM_TREE* get_tree() const { return m_tree; }
    int get_id() const { return m_id; }
    // The branches of the node's children, in the order they were added.
    std::vector<DBCM_TREE_BRANCH> get_children() const;

private:
    const DBCM_TREE* m_tree;
    int m_id;
};

struct DBCM_TREE_PORT {
    ZSYM name;          // namespace 1
    bool rpi = false;   // has a programmable-inversion bit
};

class DBCM_TREE {
public:
    static constexpr int INVALID = -1;

    // A tree with its root node: a block of that type, named by symbol.
    explicit DBCM_TREE(ZSYM type, ZSYM symbol = ZSYM());

    // The tree's name: the type of its root block.
    ZSYM name() const { return get_type(0); }
    int get_root() const { return 0; }
    int size() const { return int(m_nodes.size()); }
    bool is_valid_id(int id) const { return id >= 0 && id < size(); }

    // A new node below parent; answers its id. Two children of one node may not share a symbol
    // (internal error "child symbols are unique").
    int add_node(int parent, ZSYM type, ZSYM symbol);
    // A port of the node (adding it again updates its rpi flag).
    void add_port(int id, ZSYM port, bool rpi = false);

    ZSYM get_type(int id) const;
    ZSYM get_symbol(int id) const;
    int get_parent(int id) const;                          // INVALID for the root
    const std::vector<int>& get_children(int id) const;
    int get_child(int id, ZSYM symbol) const;              // INVALID when there is none
    DBCM_TREE_BRANCH get_branch(int id) const { check(id); return DBCM_TREE_BRANCH(this, id); }
    const std::vector<DBCM_TREE_PORT>& get_ports(int id) const;
    const DBCM_TREE_PORT* find_port(int id, ZSYM port) const;   // null when the node has none

    ZSYM_PATH get_path(int id, bool with_root = false) const;
    // The node a path names; INVALID when no node has that path.
    int get_id(const ZSYM_PATH& path, bool with_root = false) const;

private:
    struct NODE {
        ZSYM type;
        ZSYM symbol;
        int parent = INVALID;
        std::vector<int> children;
        std::vector<DBCM_TREE_PORT> ports;
    };
    void check(int id) const;
    std::vector<NODE> m_nodes;
};
