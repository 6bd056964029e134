/*
 * Reports settings as optimal for a dynamic atom that has an atom behind it, noting its path in
 * the journal.
 */
#include <pll/pll_util.h>

#include "sim/journal.h"

#include <cdb/cdb_atom_node.h>
#include <cga/cdb_atom_dynamic.h>

bool PLL_UTIL::are_settings_optimal(const CDB_ATOM_DYNAMIC* atom)
{
    if (atom == nullptr || atom->get_atom() == nullptr)
        return false;
    sim::journal().note("pll_util", "are_settings_optimal " + atom->get_atom()->get_string_hpath());
    return true;
}
