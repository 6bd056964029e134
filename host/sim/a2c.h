// The simulation's side of the A2C interface and the port-map interface: which atoms carry A2C
// constraints and where their terminals are mapped. Empty unless a test or design sets them.
#pragma once

#include <cdb/db_port_type.h>

#include <cstdint>
#include <string>
#include <vector>

class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;

namespace sim {

// Whether A2C_INTERFACE::get_instance answers the instance (true) or null.
void a2c_set_available(bool available);
void a2c_set_constrained(const CDB_ATOM_NODE* atom, bool constrained);
// Terminal (port, index) of the atom is mapped to (to_port, to_index); the atom then carries
// constraints.
void a2c_map_oterm(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port, uint16_t index, int to_port, uint16_t to_index);
void a2c_map_iterm(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, uint16_t index, int to_port, uint16_t to_index);
// The BCM ports (names of namespace 1) that A2C_INTERFACE::get_atom_mapping answers for the
// output terminal, in this order; an empty list forgets them.
void a2c_set_bcm_ports(const CDB_ATOM_OTERM* oterm, std::vector<std::string> ports);
// Forgets every constraint and mapping, available again.
void a2c_reset();

} // namespace sim
