#include "sim/atom_legality_run.h"

#include "sim/journal.h"

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <cdb/cdb_atom_node.h>
#include <cut/cut_atom_legality.h>

namespace sim {

namespace {

bool l_claimed(const CDB_ATOM_NODE* atom)
{
    for (const CUT_ATOM_LEGALITY_PLUGIN* plugin : CUT_ATOM_LEGALITY::get_plugins())
        if (plugin->claims(atom->get_atom_type()))
            return true;
    return false;
}

} // namespace

atom_legality_result atom_legality_run(CDB_ATOM_NETLIST& netlist)
{
    atom_legality_result result;
    // The claimed atoms are taken first, in netlist order, so that a check may look around the
    // netlist while the walk is over; one walk of the netlist, whatever its size.
    std::vector<CDB_ATOM_NODE*> atoms;
    for (CDB_ATOM_NODE* atom : netlist.nodes(CDB_TRAVERSE_HIERARCHY))
        if (l_claimed(atom))
            atoms.push_back(atom);

    CUT_ATOM_LEGALITY legality;
    for (CDB_ATOM_NODE* atom : atoms) {
        ++result.atoms_checked;
        const size_t errors_before = journal().count(MSG_POST_TYPE_ERROR);
        const bool answer = legality.check_atom(atom);
        const bool legal = answer && journal().count(MSG_POST_TYPE_ERROR) == errors_before;
        journal().note("legality", atom->get_string_hpath() + " = " + (legal ? "legal" : "illegal"));
        if (!legal) {
            result.legal = false;
            result.illegal.push_back(atom->get_string_hpath());
        }
    }
    return result;
}

} // namespace sim
