// The port-map database of the configuration run: which block ports of the configuration model
// (BCM port handles) stand for which atom ports, for timing (0), top-level (1) and power (2)
// analysis.
//
// A key (U2B2_LOGICAL_PORT) holds any number of values, each tagged with its map type, in the
// order they were mapped; mapping one (handle, type) pair twice keeps both. unmap(key) removes
// the key's top-level values, timing_unmap(key) every other value (timing and power), so that
// removing an entry of kind 1 is unmap and of any other kind timing_unmap. A key left without
// values is gone.
//
// Register pairs (register_map, unregister_map) are a table of their own: atom id, clock handle,
// data handle and whether the pair holds a register of the atom, in the order entered.
//
// Every change is journalled (category "port_map").
#pragma once

#include <dbcm/dbcm_device.h>
#include <zsym/zsym.h>

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <utility>
#include <vector>

enum U2B2_PORT_MAP_TYPE_ENUM : int {
    U2B2_PORT_MAP_TYPE_TIMING = 0,
    U2B2_PORT_MAP_TYPE_TOP_LEVEL = 1,
    U2B2_PORT_MAP_TYPE_POWER = 2,
};

// The key of an atom port. Terminal keys carry the terminal's port symbol and bus index with
// both flags 0; register keys (U2B2_LOGICAL_PORT_FACTORY) a name of the namespace "REGISTER"
// with one flag set.
struct U2B2_LOGICAL_PORT {
    unsigned atom_id = 0;
    ZSYM port;
    uint16_t port_index = 0;
    uint8_t register_flag = 0;
    uint8_t unregister_flag = 0;

    friend std::strong_ordering operator<=>(const U2B2_LOGICAL_PORT&, const U2B2_LOGICAL_PORT&) = default;
    friend bool operator==(const U2B2_LOGICAL_PORT&, const U2B2_LOGICAL_PORT&) = default;

    // "atom#<id> <port symbol's full name>[<index>]", then " register" or " unregister" for
    // register keys.
    std::string to_string() const;
};

class U2B2_LOGICAL_PORT_FACTORY {
public:
    // Keys of a named register of an atom: the name interned in the namespace "REGISTER",
    // register flag 1 (create_register_port) or unregister flag 1 (create_unregister_port).
    static U2B2_LOGICAL_PORT create_register_port(unsigned atom_id, const std::string& name, uint16_t index);
    static U2B2_LOGICAL_PORT create_unregister_port(unsigned atom_id, const std::string& name, uint16_t index);
};

// The values of one key of one type, in the order they were mapped.
class U2B2_PORT_MAP_CONTAINER {
public:
    U2B2_PORT_MAP_CONTAINER() = default;
    explicit U2B2_PORT_MAP_CONTAINER(std::vector<std::pair<DBCM_PORT_HANDLE, U2B2_PORT_MAP_TYPE_ENUM>> values)
        : m_values(std::move(values)) {}

    bool empty() const { return m_values.empty(); }
    bool is_single_elem() const { return m_values.size() == 1; }
    size_t num_stores() const { return m_values.size(); }
    // The index-th value; an index past the end is the internal error "index < num_stores()"
    // (tag "U2B2").
    DBCM_PORT_HANDLE storage_to_value(size_t index) const;
    bool has_type(U2B2_PORT_MAP_TYPE_ENUM type) const;

private:
    std::vector<std::pair<DBCM_PORT_HANDLE, U2B2_PORT_MAP_TYPE_ENUM>> m_values;
};

class U2B2_PORT_MAP_DB {
public:
    struct REGISTER_PAIR {
        unsigned atom_id;
        DBCM_PORT_HANDLE clock;
        DBCM_PORT_HANDLE data;
        bool registered;
    };

    void map(const U2B2_LOGICAL_PORT& key, DBCM_PORT_HANDLE value, U2B2_PORT_MAP_TYPE_ENUM type);
    void unmap(const U2B2_LOGICAL_PORT& key);
    void timing_unmap(const U2B2_LOGICAL_PORT& key);
    U2B2_PORT_MAP_CONTAINER get(const U2B2_LOGICAL_PORT& key, U2B2_PORT_MAP_TYPE_ENUM type) const;
    bool has_key(const U2B2_LOGICAL_PORT& key) const { return m_entries.count(key) != 0; }

    // A clock/data pair that holds a register of the atom, or (unregister_map) holds none.
    void register_map(unsigned atom_id, DBCM_PORT_HANDLE clock, DBCM_PORT_HANDLE data);
    void unregister_map(unsigned atom_id, DBCM_PORT_HANDLE clock, DBCM_PORT_HANDLE data);
    const std::vector<REGISTER_PAIR>& register_pairs() const { return m_register_pairs; }

    // Every key with its values, in key order: (value, type) in mapping order.
    const std::map<U2B2_LOGICAL_PORT, std::vector<std::pair<DBCM_PORT_HANDLE, U2B2_PORT_MAP_TYPE_ENUM>>>&
    entries() const { return m_entries; }
    bool empty() const { return m_entries.empty() && m_register_pairs.empty(); }

    // One line per value, sorted: "<key> type=<t> -> <block path>:<port>" (or the bare handle
    // without a device), then "pair atom#<id> <clock> <data> register|unregister".
    void write(std::ostream& os, const DBCM_DEVICE* device) const;

private:
    std::map<U2B2_LOGICAL_PORT, std::vector<std::pair<DBCM_PORT_HANDLE, U2B2_PORT_MAP_TYPE_ENUM>>> m_entries;
    std::vector<REGISTER_PAIR> m_register_pairs;
};
