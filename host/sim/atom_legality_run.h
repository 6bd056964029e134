// The atom-legality step of the placement run: every atom of a netlist (through the child
// netlists of blackboxes) is handed to the legality checker, which runs the kept plug-ins that
// claim its type (CUT_ATOM_LEGALITY::check_atom).
//
// An atom counts as illegal when the checker answers false or when an error was posted while it
// was checked: a rule may report an error to the user and still answer legal, and such an atom is
// not passed as legal. Each checked atom is journalled (category "legality": "<path> = legal" or
// "<path> = illegal").
#pragma once

#include <string>
#include <vector>

class CDB_ATOM_NETLIST;
class CUT_ATOM_LEGALITY_PLUGIN;

namespace sim {

struct atom_legality_result {
    bool legal = true;                   // every checked atom passed
    unsigned atoms_checked = 0;          // atoms of a type some plug-in claims
    std::vector<std::string> illegal;    // paths of the illegal atoms, in walk order
};

atom_legality_result atom_legality_run(CDB_ATOM_NETLIST& netlist);

// While on, CUT_ATOM_LEGALITY::add_plugin refuses every plug-in it has not met before (answers
// false, journals it, never runs it) and owns it all the same, as it owns the plug-ins it keeps:
// a caller hands a plug-in over whatever the answer. CUT_ATOM_LEGALITY::clear_plugins frees the
// refused ones with the kept ones and switches the refusal off.
void refuse_legality_plugins(bool refuse);
// The plug-ins refused so far, in the order handed over.
const std::vector<CUT_ATOM_LEGALITY_PLUGIN*>& refused_legality_plugins();

} // namespace sim
