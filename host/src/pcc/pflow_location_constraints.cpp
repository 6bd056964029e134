/*
 * Gathers a location and boxes per atom into one region constraint; a null atom is ignored when
 * adding.
 */
#include <pcc/pflow_location_constraints.h>

void PFLOW_LOCATION_CONSTRAINTS::add(const CDB_ATOM_NODE* atom, FPP_LOCATION* location)
{
    if (atom != nullptr)
        m_constraints[atom].set_location(location);
}

void PFLOW_LOCATION_CONSTRAINTS::add_box(const CDB_ATOM_NODE* atom, const FPP_BBOX& box)
{
    if (atom != nullptr)
        m_constraints[atom].add_box(box);
}

bool PFLOW_LOCATION_CONSTRAINTS::get_region_constraint(const CDB_ATOM_NODE* atom,
                                                       FPP_REGION_CONSTRAINT& constraint) const
{
    // Cleared first, so a caller that gets false is not left with an earlier result.
    constraint.clear();
    const auto it = m_constraints.find(atom);
    if (it == m_constraints.end())
        return false;
    constraint = it->second;
    return true;
}
