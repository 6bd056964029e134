// Scripted port moves for the port rotators (pcc/pcc_port_rotation_util.h): in tests, and wherever
// the router's landing ports are not to decide, a script says on which port a connection of an
// atom ended up after placement. A rotator that finds script entries for an atom placed at one of
// its locations, with both ports among its own, makes those moves for the atom instead of the
// ones the router's landing ports give; entries naming ports of other rotators are left to them.
//
// The script is process-wide and stays until cleared.
#pragma once

#include <cdb/db_port_type.h>

#include <cstdint>
#include <vector>

class CDB_ATOM_NODE;

namespace sim {

struct scripted_rotation {
    CDB_ATOM_NODE* atom = nullptr;
    unsigned atom_id = 0;
    bool output = false;        // an output move (port kinds are DB_OUTPUT_PORT_TYPE values)
    int from_port = 0;
    uint16_t from_index = 0;
    int to_port = 0;
    uint16_t to_index = 0;
};

// The connection on input (from, from_index) of atom ended up on (to, to_index).
void script_input_rotation(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE from, uint16_t from_index, DB_INPUT_PORT_TYPE to,
                           uint16_t to_index);
// The fan-out of output (from, from_index) of atom ended up on (to, to_index).
void script_output_rotation(CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE from, uint16_t from_index, DB_OUTPUT_PORT_TYPE to,
                            uint16_t to_index);
const std::vector<scripted_rotation>& rotation_script();
void clear_rotation_script();

} // namespace sim
