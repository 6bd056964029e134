/*
 * Answers which port an atom's terminal maps to, from one process-wide store that the sim
 * functions fill and the two interface classes read. A terminal query becomes a key of atom,
 * direction, port kind and index, and an absent key gives the terminal's own port back. Keys hold
 * addresses, so an entry outlives its atom or terminal until it is replaced, erased or reset.
 */
#include <a2c/a2c_interface.h>
#include <u2b2/u2b2_port_map_interface.h>

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>

#include "sim/a2c.h"

#include <map>
#include <memory>
#include <set>
#include <tuple>

struct A2C_INTERFACE_ACCESS {
    static A2C_INTERFACE* instance()
    {
        static A2C_INTERFACE s_instance;
        return &s_instance;
    }
};

namespace {

// (atom, direction 0 output / 1 input, port kind, index) -> mapped port.
using TERM_KEY = std::tuple<const CDB_ATOM_NODE*, int, int, uint16_t>;

struct A2C_STORE {
    bool available = true;
    std::set<const CDB_ATOM_NODE*> constrained;
    std::map<TERM_KEY, U2B2_A2C_PORT> mappings;
    // Filled together with mappings by the two map functions, so asking whether an atom has a
    // mapping in one direction takes one lookup instead of a scan over its ports.
    std::set<std::pair<const CDB_ATOM_NODE*, int>> mapped_atoms;   // (atom, direction)
    std::map<const CDB_ATOM_OTERM*, std::vector<std::string>> bcm_ports;
};

A2C_STORE& l_store()
{
    static A2C_STORE s_store;
    return s_store;
}

class HOST_PORT_MAP_INTERFACE : public U2B2_PORT_MAP_INTERFACE {
public:
    explicit HOST_PORT_MAP_INTERFACE(U2B2_PORT_MAP_DB* database) : U2B2_PORT_MAP_INTERFACE(database) {}
};

// An unmapped port maps to itself: with no entry, kind 12 index 3 comes back as {12, 3}, which
// looks the same as an explicit identity mapping.
U2B2_A2C_PORT l_mapping(const CDB_ATOM_NODE* atom, int direction, int port, uint16_t index)
{
    const auto it = l_store().mappings.find(TERM_KEY(atom, direction, port, index));
    if (it != l_store().mappings.end())
        return it->second;
    return U2B2_A2C_PORT{port, index};
}

} // namespace

A2C_INTERFACE* A2C_INTERFACE::get_instance()
{
    return l_store().available ? A2C_INTERFACE_ACCESS::instance() : nullptr;
}

bool A2C_INTERFACE::atom_has_a2c_constraints(const CDB_ATOM_NODE& atom) const
{
    // Mappings count as constraints too, so clearing the constrained mark leaves the answer true
    // while the atom has a mapping in either direction.
    const A2C_STORE& store = l_store();
    return store.constrained.count(&atom) != 0 || store.mapped_atoms.count({&atom, 0}) != 0 ||
           store.mapped_atoms.count({&atom, 1}) != 0;
}

std::vector<ZSYM> A2C_INTERFACE::get_atom_mapping(const CDB_ATOM_PORT_BASE<true>& port) const
{
    std::vector<ZSYM> symbols;
    // Looking up a null terminal is harmless because the key is only compared, not followed; the
    // test below refuses null even if ports were stored under it.
    const auto it = l_store().bcm_ports.find(port.get_term());
    if (port.get_term() == nullptr || it == l_store().bcm_ports.end())
        return symbols;
    for (const std::string& name : it->second)
        symbols.push_back(ZSYM::use(1, name));
    return symbols;
}

U2B2_PORT_MAP_INTERFACE* U2B2_PORT_MAP_INTERFACE::get_instance(U2B2_PORT_MAP_DB* database, const void*)
{
    static std::map<U2B2_PORT_MAP_DB*, std::unique_ptr<U2B2_PORT_MAP_INTERFACE>> s_instances;
    if (database == nullptr)
        return nullptr;
    // One interface per database address, built on the first request and kept until the process
    // ends, so repeated calls give the same pointer, also after a2c_reset.
    auto& slot = s_instances[database];
    if (!slot)
        slot = std::make_unique<HOST_PORT_MAP_INTERFACE>(database);
    return slot.get();
}

U2B2_A2C_PORT U2B2_PORT_MAP_INTERFACE::get_a2c_oterm_mapping(const CDB_ATOM_NODE* atom, const CDB_ATOM_OTERM* oterm) const
{
    // No terminal gives a default-made port, not the identity mapping.
    if (oterm == nullptr)
        return {};
    return l_mapping(atom, 0, int(oterm->get_port_type()), oterm->get_port_index());
}

U2B2_A2C_PORT U2B2_PORT_MAP_INTERFACE::get_a2c_iterm_mapping(const CDB_ATOM_NODE* atom, const CDB_ATOM_ITERM* iterm) const
{
    if (iterm == nullptr)
        return {};
    return l_mapping(atom, 1, int(iterm->get_port_type()), iterm->get_port_index());
}

bool U2B2_PORT_MAP_INTERFACE::has_a2c_oterm_mapping(const CDB_ATOM_NODE* atom) const
{
    return l_store().mapped_atoms.count({atom, 0}) != 0;
}

bool U2B2_PORT_MAP_INTERFACE::has_a2c_iterm_mapping(const CDB_ATOM_NODE* atom) const
{
    return l_store().mapped_atoms.count({atom, 1}) != 0;
}

namespace sim {

void a2c_set_available(bool available) { l_store().available = available; }

void a2c_set_constrained(const CDB_ATOM_NODE* atom, bool constrained)
{
    if (constrained)
        l_store().constrained.insert(atom);
    else
        l_store().constrained.erase(atom);
}

void a2c_map_oterm(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port, uint16_t index, int to_port, uint16_t to_index)
{
    l_store().mappings[TERM_KEY(atom, 0, int(port), index)] = U2B2_A2C_PORT{to_port, to_index};
    l_store().mapped_atoms.insert({atom, 0});
}

void a2c_map_iterm(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, uint16_t index, int to_port, uint16_t to_index)
{
    l_store().mappings[TERM_KEY(atom, 1, int(port), index)] = U2B2_A2C_PORT{to_port, to_index};
    l_store().mapped_atoms.insert({atom, 1});
}

void a2c_set_bcm_ports(const CDB_ATOM_OTERM* oterm, std::vector<std::string> ports)
{
    if (ports.empty())
        l_store().bcm_ports.erase(oterm);
    else
        l_store().bcm_ports[oterm] = std::move(ports);
}

// Assigning a fresh store also makes the interface available again.
void a2c_reset() { l_store() = A2C_STORE(); }

} // namespace sim
