// Port rotators: after placement, a rotator of one placer location moves the netlist connections
// of its ports onto the ports the placement used (equivalent ports of a group: reference-clock
// inputs, output counters, ...) and reports each move to the module's callback.
//
// This is the interface the modules build against. The factories answer null until rotation is
// provided (a module reports a null rotator itself); reset, rotate and add_placement_restrictions
// of the base do nothing and answer true. The counter-parameter hooks (on_set_atom_cga_*_data)
// journal the move they were asked for (category "rotation") and change nothing yet.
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
// rotated atom), the connection that held the new port before, the counter-parameter table the
// rotator was made with and its row count, and the netlist editor.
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
    // Adds the rotator's port restrictions to the cells placed at its locations. Default: true.
    virtual bool add_placement_restrictions() { return true; }

    // Rewrites the counter parameter "<prefix><old index><suffix>" of the atom after its counter
    // moved from old_index to new_index. Journalled; not applied yet (answers false).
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
