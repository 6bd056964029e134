// Port rotators: after placement, a rotator of one placer location moves the netlist connections
// of its ports onto the ports the placement used (equivalent ports of a group: reference-clock
// inputs, output counters, ...) and reports each move to the module's callback.
//
// A rotator is made for routing nodes, one per port, all of one device; the factories declare the
// nodes a group of equivalent ports to the router (fpp_add_port_group, fpp/fpp_route.h) and answer
// null (journalled) when the nodes are missing, fewer or more than the ports, or of two devices.
//
// What a rotator moves, for each cell placed at its locations whose atom (the flow environment's,
// by the cell's payload) it finds: the moves of sim::rotation_script() for that atom on its ports
// when there are any (sim/rotation_script.h), else, for each link of the cell on one of its ports,
// from the link's port to the port node the router landed that end on (fpp_get_destination_node
// for inputs, fpp_get_source_node for outputs). A move of an input takes the terminal's driver to
// the new input; a move of an output takes every sink to the new output (both through the netlist
// editor); the callback follows each move. A destination is vacated before it is filled; a move
// whose source carries nothing is dropped; a move onto a port whose own connection stays, two moves
// from or onto one port, and moves that only form a cycle (a swap) are not made, and rotate then
// answers false. Every move and refusal is journalled (category "rotation").
//
// reset() takes stock of the cells placed at the rotator's locations: false when one of them stands
// for no atom of the flow environment's netlist or for an atom the editor may not change.
// add_placement_restrictions adds nothing (the modules' own restrictions say what may not rotate)
// and answers true.
//
// The third connection of an output move is the signal as the rotator found it before moving it
// (each signal moves once, straight to its landing port, so it is the old connection).
//
// on_set_atom_cga_*_data move one counter parameter: the value of "<prefix><old><suffix>" is
// written to "<prefix><new><suffix>"; the old counter keeps its value. False, nothing written, when
// either name is no parameter of the kind or the old one holds no value. Journalled.
#pragma once

#include <amm/amm_atom_mod_utility.h>
#include <cdb/db_port_type.h>
#include <fpp/fpp_symbol.h>

#include <utility>
#include <vector>

class CDB_ATOM_NODE;
class FPP_LOCATION;
class FPP_RR_NODE;

// One counter parameter that moves with an output counter: its kind and the prefix and suffix
// around the counter index in its name ("iopll_c_cnt_" 4 "_hi_div").
enum PCC_PARAMETER_KIND : int {
    PCC_PARAMETER_KIND_TIME = 0,
    PCC_PARAMETER_KIND_INT = 1,
    PCC_PARAMETER_KIND_BOOL = 2,
    PCC_PARAMETER_KIND_ENUM = 3,
};

struct PCC_OUTPUT_PORT_ROTATION_PARAMETER_INFO {
    int kind = PCC_PARAMETER_KIND_TIME;   // PCC_PARAMETER_KIND
    const char* prefix = "";
    const char* suffix = "";
};

// Callback of an input rotator: the connection before and after the move (dst_atom is the
// rotated atom).
using PCC_ITERM_ROTATION_CALLBACK = void (*)(const AMM_CONNECTION& old_connection,
                                             const AMM_CONNECTION& new_connection);
// Callback of an output rotator: the connection before and after the move (src_atom is the
// rotated atom), the third connection (the signal as the rotator found it, see above), the
// counter-parameter table the rotator was made with and its row count, and the netlist editor.
using PCC_OTERM_ROTATION_CALLBACK = void (*)(const AMM_CONNECTION& old_connection,
                                             const AMM_CONNECTION& new_connection,
                                             const AMM_CONNECTION& third_connection,
                                             const PCC_OUTPUT_PORT_ROTATION_PARAMETER_INFO* info, int count,
                                             AMM_ATOM_MOD_UTILITY* amm);

using PCC_INPUT_PORT = std::pair<DB_INPUT_PORT_TYPE, unsigned short>;
using PCC_OUTPUT_PORT = std::pair<DB_OUTPUT_PORT_TYPE, unsigned short>;

class PCC_PORT_ROTATION_UTIL {
public:
    virtual ~PCC_PORT_ROTATION_UTIL();
    PCC_PORT_ROTATION_UTIL(const PCC_PORT_ROTATION_UTIL&) = delete;
    PCC_PORT_ROTATION_UTIL& operator=(const PCC_PORT_ROTATION_UTIL&) = delete;

    // A rotator of the input ports `ports` (kind, index) of the cells placed at `locations`,
    // whose routing nodes are `nodes` (one per port, same order). Null when it cannot be made.
    static PCC_PORT_ROTATION_UTIL* create_input_ports_rotator(AMM_ATOM_MOD_UTILITY* amm,
                                                              const std::vector<FPP_RR_NODE*>& nodes,
                                                              const std::vector<FPP_LOCATION*>& locations,
                                                              const std::vector<PCC_INPUT_PORT>& ports,
                                                              PCC_ITERM_ROTATION_CALLBACK callback);
    // The same for output ports; the parameter table (rows entries) travels with each move.
    static PCC_PORT_ROTATION_UTIL* create_output_ports_rotator(
        AMM_ATOM_MOD_UTILITY* amm, const std::vector<FPP_RR_NODE*>& nodes,
        const std::vector<FPP_LOCATION*>& locations, const std::vector<PCC_OUTPUT_PORT>& ports,
        const PCC_OUTPUT_PORT_ROTATION_PARAMETER_INFO* table, int rows, PCC_OTERM_ROTATION_CALLBACK callback);

    // The attribute symbol of a port restriction that keeps a port where its source puts it.
    static FPP_SYMBOL source_rotator();

    // Forgets what an earlier placement left behind. Default: true.
    virtual bool reset() { return true; }
    // Moves the connections onto the placed ports. Every caller passes false. Default: true.
    virtual bool rotate(bool flag)
    {
        (void)flag;
        return true;
    }
    // Adds the rotator's port restrictions to the cells. Default: true.
    virtual bool add_placement_restrictions() { return true; }

    // Rewrites the counter parameter "<prefix><new index><suffix>" of the atom after its counter
    // moved from old_index to new_index (see above).
    static bool on_set_atom_cga_time_data(CDB_ATOM_NODE* atom, const char* prefix, const char* suffix,
                                          int old_index, int new_index);
    static bool on_set_atom_cga_int_data(CDB_ATOM_NODE* atom, const char* prefix, const char* suffix, int old_index,
                                         int new_index);
    static bool on_set_atom_cga_bool_data(CDB_ATOM_NODE* atom, const char* prefix, const char* suffix,
                                          int old_index, int new_index);
    static bool on_set_atom_cga_enum_data(CDB_ATOM_NODE* atom, const char* prefix, const char* suffix,
                                          int old_index, int new_index);

protected:
    PCC_PORT_ROTATION_UTIL() = default;
};
