// The configuration-bit model of a device: its block tree, the handles of block ports, the
// placement locations that lie in block instances, and the intent instances (the top-level
// instances the user's design is placed into: the nodes directly below the tree's root).
//
// Port handles are 64-bit numbers: block id in the high 32 bits, the port symbol's id in the low
// 32, so every (block, port name) pair of a valid block has a handle, declared as a port of the
// node or not; -1 is no handle (an invalid block id). A handle tells its block and its port.
//
// Locations are place-block gids of the device. A location belongs to at most one block.
#pragma once

#include <dbcm/dbcm_block_model.h>
#include <dbcm/dbcm_tree.h>
#include <u2b2/u2b2_coord.h>

#include <map>
#include <memory>
#include <string>

using DBCM_PORT_HANDLE = long long;
constexpr DBCM_PORT_HANDLE DBCM_INVALID_PORT = -1;

// A placement location: the gid of a place block of the device.
struct DBCM_LOCATION {
    unsigned gid = 0xFFFFFFFFu;
    bool is_valid() const { return gid != 0xFFFFFFFFu; }
    friend bool operator<(const DBCM_LOCATION& a, const DBCM_LOCATION& b) { return a.gid < b.gid; }
    friend bool operator==(const DBCM_LOCATION& a, const DBCM_LOCATION& b) { return a.gid == b.gid; }
};

// An intent instance: a node directly below the device tree's root. An invalid one has the id
// DBCM_TREE::INVALID and the null symbol.
class DBCM_INTENT_INSTANCE {
public:
    DBCM_INTENT_INSTANCE() = default;
    DBCM_INTENT_INSTANCE(int id, ZSYM symbol) : m_id(id), m_symbol(symbol) {}
    int get_instance_id() const { return m_id; }
    ZSYM get_symbol() const { return m_symbol; }
    const char* get_name() const { return m_symbol.cname(); }   // "" for an invalid instance
    bool is_valid() const { return m_id != DBCM_TREE::INVALID; }

private:
    int m_id = DBCM_TREE::INVALID;
    ZSYM m_symbol;
};

class DBCM_DEVICE {
public:
    // A device whose tree's root is a block of type die_type.
    explicit DBCM_DEVICE(ZSYM die_type);
    DBCM_DEVICE(const DBCM_DEVICE&) = delete;
    DBCM_DEVICE& operator=(const DBCM_DEVICE&) = delete;
    ~DBCM_DEVICE();

    DBCM_TREE& get_tree() { return m_tree; }
    const DBCM_TREE& get_tree() const { return m_tree; }
    // The tree of a block type (its name is the type); the same object for one type on every call.
    const DBCM_TREE* get_block_type_tree(ZSYM type) const;

    // The block model of a block type (dbcm/dbcm_block_model.h); never null, the same object for
    // one type on every call.
    const DBCM_BLOCK_MODEL* get_block_model(ZSYM type) const;
    // Defines (or redefines) an attribute of a block type's model: its name, whether it is
    // settable and its legal values, all interned in namespace 1.
    void define_attribute(const std::string& type, const std::string& attribute, bool settable,
                          const std::vector<std::string>& values = {});

    // Port handles.
    DBCM_PORT_HANDLE get_port_handle(int block_id, ZSYM port) const;
    int get_block_of_port(DBCM_PORT_HANDLE port) const;    // DBCM_TREE::INVALID for no handle
    ZSYM get_port_symbol(DBCM_PORT_HANDLE port) const;     // null for no handle
    // Whether the port has a programmable-inversion bit (declared so on its node).
    bool is_rpi_port(DBCM_PORT_HANDLE port) const;
    // The node's path texts joined by separator ("pio_1_0/x0/tbio96_core_inst"), with the
    // separator in front when leading is true; "" for an invalid id.
    std::string get_block_name(int block_id, const std::string& separator = "/", bool leading = false) const;

    // Locations.
    void add_location(DBCM_LOCATION location, int block_id);
    // The block that holds the location: DBCM_TREE::INVALID when none does.
    int get_instance_id(DBCM_LOCATION location) const;
    // The intent instance of the block that holds the location (invalid when none does).
    DBCM_INTENT_INSTANCE get_intent_instance(DBCM_LOCATION location) const;
    // The intent instance a block belongs to: its ancestor (or itself) directly below the root.
    DBCM_INTENT_INSTANCE get_intent_instance(int block_id) const;

    // Coordinates of intent instances, by instance symbol ({-1, -1} when unknown).
    void set_instance_coords(ZSYM instance, U2B2_COORD coords);
    U2B2_COORD get_instance_coords(ZSYM instance) const;

private:
    DBCM_TREE m_tree;
    std::map<DBCM_LOCATION, int> m_locations;
    std::map<ZSYM, U2B2_COORD> m_coords;
    mutable std::map<ZSYM, std::unique_ptr<DBCM_TREE>> m_block_type_trees;
    mutable std::map<ZSYM, std::unique_ptr<DBCM_BLOCK_MODEL>> m_block_models;
};
