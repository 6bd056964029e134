/*
 * Keeps one process-wide list of port moves in script order; input and output moves share it, told
 * apart by a flag, and readers see later additions and clears through the reference they hold.
 */
#include "sim/rotation_script.h"

#include <cdb/cdb_atom_node.h>

namespace sim {

namespace {

std::vector<scripted_rotation>& l_script()
{
    static std::vector<scripted_rotation> script;
    return script;
}

} // namespace

void script_input_rotation(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE from, uint16_t from_index, DB_INPUT_PORT_TYPE to,
                           uint16_t to_index)
{
    // The id is read now, so it stays in the entry whatever later happens to the atom; null gives
    // 0.
    l_script().push_back({atom, atom != nullptr ? atom->get_id() : 0u, false, static_cast<int>(from), from_index,
                          static_cast<int>(to), to_index});
}

void script_output_rotation(CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE from, uint16_t from_index, DB_OUTPUT_PORT_TYPE to,
                            uint16_t to_index)
{
    l_script().push_back({atom, atom != nullptr ? atom->get_id() : 0u, true, static_cast<int>(from), from_index,
                          static_cast<int>(to), to_index});
}

const std::vector<scripted_rotation>& rotation_script() { return l_script(); }

void clear_rotation_script() { l_script().clear(); }

} // namespace sim
