// Where a reference-clock atom stands after placement.
#include "refclk_gen6.h"

#include "cpll_util.h"

#include <cdb/cdb_atom_node.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_region.h>
#include <pcc/pflow_location_constraints.h>

// Sources are tried from most to least settled: the location of the cell holding the atom, then
// the location in its region constraint, then the placement data.
FPP_LOCATION* REFCLK_INPUT_GEN6::get_location_of_post_process_refclk_atom(int atom_id)
{
    if (const FPP_CELL* cell = m_fpp_design != nullptr ? m_fpp_design->cell_with_payload(atom_id) : nullptr)
        if (cell->location() != nullptr)
            return cell->location();
    // A null atom only skips the constraint step; the placement query below still runs on the id.
    CDB_ATOM_NODE* atom = get_atom(atom_id);
    FPP_REGION_CONSTRAINT constraint;
    if (atom != nullptr && m_location_constraints != nullptr &&
        m_location_constraints->get_region_constraint(atom, constraint) && constraint.location() != nullptr)
        return constraint.location();
    std::vector<FPP_LOCATION*> sites;
    std::map<FPP_LOCATION*, CDB_ATOM_NODE*, FPP_LESS_PTR_BY_ID<FPP_LOCATION>> plls;
    get_refclk_placement_data(sites, plls, {atom_id});
    // One atom was asked for, so zero or several sites is an internal error, raised before front()
    // reads the list.
    if (sites.size() != 1)
        cpll_internal_error("refclk_locs.size()==1", "periph/cpll/refclk_gen6", __LINE__);
    return sites.front();
}
