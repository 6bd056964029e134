// Merge groups of atoms: atoms of the given element kinds that the compare object finds
// equivalent share one group, and the placer puts the cells of one group on one location.
//
// add_atoms_from_design walks the netlist (through hierarchy, in the atom iterator's order) and
// takes every atom whose basic type translates to the placer type of one of the element kinds.
// Each atom joins the first group whose first atom it is equivalent to
// (CUT_COMPARE_ATOMS::are_atoms_equivalent), else starts a new one; every atom taken gets a group,
// a group of one included. Groups are numbered from 0 in the order they were started; a second
// call adds to the groups already there (an atom already taken is not taken again).
//
// add_requirement(cell, true) makes the group of the cell's atom (the cell's payload) the cell's
// merge group in its design; a cell whose atom is in no group keeps its merge group. With false
// nothing is changed for a cell that is already in a merge group.
//
// The compare object stays the caller's; the groups do not free it.
#pragma once

#include <dev/dev_element.h>

#include <map>
#include <string>
#include <vector>

class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class CUT_COMPARE_ATOMS;
class FPP_CELL;

class PCC_MERGE_ATOM_GROUPS {
public:
    PCC_MERGE_ATOM_GROUPS(const char* name, CUT_COMPARE_ATOMS* compare, const DEV_ELEMENT_ENUM* first,
                          const DEV_ELEMENT_ENUM* last);
    virtual ~PCC_MERGE_ATOM_GROUPS();
    PCC_MERGE_ATOM_GROUPS(const PCC_MERGE_ATOM_GROUPS&) = delete;
    PCC_MERGE_ATOM_GROUPS& operator=(const PCC_MERGE_ATOM_GROUPS&) = delete;

    void add_atoms_from_design(CDB_ATOM_NETLIST* netlist);
    void add_requirement(FPP_CELL* cell, bool replace) const;
    // One debug line per group (tag "PCC", level 2): "<name> merge group <g>: <atom ids>".
    void print_debug_msgs() const;

    const std::string& name() const { return m_name; }
    // The groups, each its atoms in the order they joined.
    const std::vector<std::vector<CDB_ATOM_NODE*>>& groups() const { return m_groups; }
    // The group of an atom id, or -1.
    int group_of(unsigned atom_id) const;

private:
    std::string m_name;
    CUT_COMPARE_ATOMS* m_compare;
    std::vector<DEV_ELEMENT_ENUM> m_elements;
    std::vector<std::vector<CDB_ATOM_NODE*>> m_groups;
    std::map<unsigned, int> m_group_of_atom;
};
