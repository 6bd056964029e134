// The I/O PLL atom-legality plug-in: the host's legality checker hands it every atom of the PLL
// types it claims (the logical PLL, the solvany and tamberlin I/O PLLs and the phase-2 I/O PLL),
// and check_atom runs the rule list of the atom's type. Rules post MSG_CPLL errors or the host's
// own rule messages; every rule of a list runs even after an earlier one failed, unless the list
// returns early; each rule group can be switched off by its "cpll_checker_ignore_..." key, read
// every time a list runs.
//
// Assumes: the host calls check_atom one atom at a time, with a current device (the parameter
//          rules read its speed grade).
// Checks:  a null atom (internal error "atom != 0" in check_atom, "atom != nullptr" in the two
//          list operations); a port or type name the host does not know ("this->is_initialized()");
//          a speed grade the limit tables lack.
#pragma once

#include <cdb/cdb_atom_node.h>
#include <cut/cut_atom_legality.h>

class CPLL_ATOM_LEGALITY_PLUGIN : public CUT_ATOM_LEGALITY_PLUGIN {
public:
    // Claims, in this order, atom types 4 (logical PLL), 256 (solvany I/O PLL), 101 (tamberlin
    // I/O PLL) and the type of "ORDANE_PH2_IOPLL".
    CPLL_ATOM_LEGALITY_PLUGIN();
    ~CPLL_ATOM_LEGALITY_PLUGIN() override = default;

    // Dispatch by atom type: 4 the logical-PLL list, 256 the solvany list, 101
    // check_atom_tamberlin_iopll, every other type check_atom_tamberlin_ph2_iopll.
    bool check_atom(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* atom) override;
    bool check_atom_tamberlin_iopll(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* atom);
    bool check_atom_tamberlin_ph2_iopll(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* atom);
};

namespace CPLL {

// Creates the plug-in and hands it to CUT_ATOM_LEGALITY::add_plugin, whose answer it passes back
// (the roster ignores it). The plug-in belongs to the host from then on, refused or kept.
bool load_cut_atom_legality_plugin();

} // namespace CPLL
