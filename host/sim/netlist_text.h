// The netlist and the placed design in the canonical text of hostsim --out: one line per fact,
// sorted, so two runs compare as text and sorting a file changes nothing.
//
//   atom <path> type=<atom type>
//   atom <path> <parameter> = <value>                (sim::parameters_dump form)
//   conn <driver path>:<output port>[<index>] -> <sink path>:<input port>[<index>]
//   tie <sink path>:<input port>[<index>] = 0|1      (a terminal tied to a constant)
//   cell <name> (<type>) -> <location>|not placed
//
// Paths are hierarchy paths, ports the names of their kinds. Every atom of the hierarchy below
// the top netlist is written, blackboxes included; boundary objects are left out.
#pragma once

#include <string>
#include <vector>

class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class FPP_DESIGN;

namespace sim {

std::vector<std::string> netlist_text(CDB_ATOM_NETLIST& top);
std::vector<std::string> placement_text(const FPP_DESIGN& design);
// The atoms of the hierarchy below top in walk order (traverse mode 1), for reports.
std::vector<CDB_ATOM_NODE*> hierarchy_atoms(CDB_ATOM_NETLIST& top);

} // namespace sim
