// The atoms' location constraints of a design: for each constrained atom a fixed location of the
// placer's device model and/or boxes of device coordinates its placement must lie in.
//
// Locations are the device model's; the store is emptied (clear) before that model goes.
#pragma once

#include <fpp/fpp_region.h>

#include <cstddef>
#include <unordered_map>

class CDB_ATOM_NODE;
class FPP_LOCATION;

class PFLOW_LOCATION_CONSTRAINTS {
public:
    // Pins the atom to the location (a later add replaces the location, boxes stay). Null atoms
    // are ignored.
    void add(const CDB_ATOM_NODE* atom, FPP_LOCATION* location);
    void add_box(const CDB_ATOM_NODE* atom, const FPP_BBOX& box);
    // Fills constraint with the atom's constraint (emptied first) and answers whether it has one.
    bool get_region_constraint(const CDB_ATOM_NODE* atom, FPP_REGION_CONSTRAINT& constraint) const;
    bool has_constraint(const CDB_ATOM_NODE* atom) const { return m_constraints.count(atom) != 0; }
    size_t size() const { return m_constraints.size(); }
    void clear() { m_constraints.clear(); }

private:
    std::unordered_map<const CDB_ATOM_NODE*, FPP_REGION_CONSTRAINT> m_constraints;
};
