// The port-map interface over a port-map database: the A2C mappings of atom terminals, i.e. the
// port (kind, index) of the placed block that the configuration side ties a terminal to.
//
// get_instance(database, options) answers the host's interface of that database (one per
// database, owned by the host; null for a null database). A terminal without a mapping maps to
// itself. has_a2c_oterm_mapping / has_a2c_iterm_mapping tell whether any output (input) terminal
// of the atom has a mapping. The mappings are set by the simulation (sim/a2c.h); none by default.
#pragma once

#include <cstdint>

class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class U2B2_PORT_MAP_DB;

// A port of the block an atom terminal is mapped to: the port kind and its index.
struct U2B2_A2C_PORT {
    int port_type = 0;
    uint16_t index = 0;
};

class U2B2_PORT_MAP_INTERFACE {
public:
    static U2B2_PORT_MAP_INTERFACE* get_instance(U2B2_PORT_MAP_DB* database, const void* options);

    virtual ~U2B2_PORT_MAP_INTERFACE() = default;
    U2B2_PORT_MAP_INTERFACE(const U2B2_PORT_MAP_INTERFACE&) = delete;
    U2B2_PORT_MAP_INTERFACE& operator=(const U2B2_PORT_MAP_INTERFACE&) = delete;

    virtual U2B2_PORT_MAP_DB* get_database() const { return m_database; }
    virtual U2B2_A2C_PORT get_a2c_oterm_mapping(const CDB_ATOM_NODE* atom, const CDB_ATOM_OTERM* oterm) const;
    virtual U2B2_A2C_PORT get_a2c_iterm_mapping(const CDB_ATOM_NODE* atom, const CDB_ATOM_ITERM* iterm) const;
    virtual bool has_a2c_oterm_mapping(const CDB_ATOM_NODE* atom) const;
    virtual bool has_a2c_iterm_mapping(const CDB_ATOM_NODE* atom) const;

protected:
    explicit U2B2_PORT_MAP_INTERFACE(U2B2_PORT_MAP_DB* database) : m_database(database) {}

private:
    U2B2_PORT_MAP_DB* m_database;
};
