#include <pcc/pcc_port_rotation_util.h>

#include <cdb/cdb_atom_node.h>

#include "sim/journal.h"

#include <string>

namespace {

bool l_journal_counter_move(const char* kind, CDB_ATOM_NODE* atom, const char* prefix, const char* suffix,
                            int old_index, int new_index)
{
    const std::string p = prefix != nullptr ? prefix : "";
    const std::string s = suffix != nullptr ? suffix : "";
    sim::journal().note("rotation", std::string("on_set_atom_cga_") + kind + "_data " +
                                        (atom != nullptr ? atom->get_string_hpath() : std::string("(null atom)")) +
                                        ": " + p + std::to_string(old_index) + s + " -> " + p +
                                        std::to_string(new_index) + s + " (not applied)");
    return false;
}

} // namespace

PCC_PORT_ROTATION_UTIL::~PCC_PORT_ROTATION_UTIL() = default;

PCC_PORT_ROTATION_UTIL* PCC_PORT_ROTATION_UTIL::create_input_ports_rotator(AMM_ATOM_MOD_UTILITY*,
                                                                           const std::vector<FPP_RR_NODE*>& nodes,
                                                                           const std::vector<FPP_LOCATION*>& locations,
                                                                           const std::vector<PCC_INPUT_PORT>& ports,
                                                                           PCC_ITERM_ROTATION_CALLBACK)
{
    sim::journal().note("rotation", "create_input_ports_rotator nodes=" + std::to_string(nodes.size()) +
                                        " locations=" + std::to_string(locations.size()) +
                                        " ports=" + std::to_string(ports.size()) + " (no rotator yet)");
    return nullptr;
}

PCC_PORT_ROTATION_UTIL* PCC_PORT_ROTATION_UTIL::create_output_ports_rotator(
    AMM_ATOM_MOD_UTILITY*, const std::vector<FPP_RR_NODE*>& nodes, const std::vector<FPP_LOCATION*>& locations,
    const std::vector<PCC_OUTPUT_PORT>& ports, const PCC_OUTPUT_PORT_ROTATION_PARAMETER_INFO*, int rows,
    PCC_OTERM_ROTATION_CALLBACK)
{
    sim::journal().note("rotation", "create_output_ports_rotator nodes=" + std::to_string(nodes.size()) +
                                        " locations=" + std::to_string(locations.size()) +
                                        " ports=" + std::to_string(ports.size()) + " rows=" + std::to_string(rows) +
                                        " (no rotator yet)");
    return nullptr;
}

FPP_SYMBOL PCC_PORT_ROTATION_UTIL::source_rotator() { return FPP_SYMBOL::use("SOURCE_ROTATOR"); }

bool PCC_PORT_ROTATION_UTIL::on_set_atom_cga_time_data(CDB_ATOM_NODE* atom, const char* prefix, const char* suffix,
                                                       int old_index, int new_index)
{
    return l_journal_counter_move("time", atom, prefix, suffix, old_index, new_index);
}

bool PCC_PORT_ROTATION_UTIL::on_set_atom_cga_int_data(CDB_ATOM_NODE* atom, const char* prefix, const char* suffix,
                                                      int old_index, int new_index)
{
    return l_journal_counter_move("int", atom, prefix, suffix, old_index, new_index);
}

bool PCC_PORT_ROTATION_UTIL::on_set_atom_cga_bool_data(CDB_ATOM_NODE* atom, const char* prefix, const char* suffix,
                                                       int old_index, int new_index)
{
    return l_journal_counter_move("bool", atom, prefix, suffix, old_index, new_index);
}

bool PCC_PORT_ROTATION_UTIL::on_set_atom_cga_enum_data(CDB_ATOM_NODE* atom, const char* prefix, const char* suffix,
                                                       int old_index, int new_index)
{
    return l_journal_counter_move("enum", atom, prefix, suffix, old_index, new_index);
}
