// Atom netlists.
//
// A design is a top netlist and the child netlists of its blackbox atoms, recursively. Every
// netlist holds two atom lists: the primary list, where new atoms go, and the alternative list,
// which the atom iterator walks instead when asked to and the netlist is not modifiable (a locked
// netlist shows the atoms kept there). An atom stands in exactly one of the two; the atom count
// counts both. Ids are unique across the design and looked up from any netlist of it.
//
// The top netlist is owned by whoever made it; a child netlist by its blackbox. Destroying a
// netlist destroys its atoms and their child netlists.
#pragma once

#include <cdb/cdb_atom_list.h>
#include <cdb/cdb_traverse.h>

#include <boost/range/iterator_range.hpp>

class CDB_ATOM_BLACKBOX;
class CDB_ATOM_NODE;
class HDB_INSTANCE_NAME;
struct CDB_ATOM_DESIGN;
struct CDB_ATOM_EDIT_ACCESS;
template <bool IS_CONST>
class CDB_ATOM_ITERATOR;

class CDB_ATOM_NETLIST {
public:
    // The top netlist of a new design.
    CDB_ATOM_NETLIST();
    ~CDB_ATOM_NETLIST();
    CDB_ATOM_NETLIST(const CDB_ATOM_NETLIST&) = delete;
    CDB_ATOM_NETLIST& operator=(const CDB_ATOM_NETLIST&) = delete;

    bool is_modifiable() const { return m_modifiable; }
    unsigned get_atom_count() const { return unsigned(m_primary.size() + m_alternative.size()); }
    CDB_ATOM_LIST& get_atom_list(bool alternative) { return alternative ? m_alternative : m_primary; }
    const CDB_ATOM_LIST& get_atom_list(bool alternative) const { return alternative ? m_alternative : m_primary; }

    // The blackbox whose child this netlist is; null for the top netlist.
    CDB_ATOM_BLACKBOX* get_parent_blackbox() const { return m_parent; }
    CDB_ATOM_NETLIST* get_top_netlist();
    // The instance name under which the netlist's atoms are named: the parent blackbox's name,
    // the root name for the top netlist (or a blackbox without a name).
    HDB_INSTANCE_NAME* get_instance_name() const;

    // The atom of that id anywhere in the design; null for an id never given or of a deleted atom.
    CDB_ATOM_NODE* get_atom_by_id(unsigned id) const;

    // Every atom of the netlist in the order of the atom iterator in that mode, primary lists
    // (cdb/cdb_atom_netlist_sys.h, where it is defined).
    boost::iterator_range<CDB_ATOM_ITERATOR<false>> nodes(CDB_TRAVERSE mode);

private:
    friend struct CDB_ATOM_EDIT_ACCESS;
    CDB_ATOM_NETLIST(CDB_ATOM_BLACKBOX* parent, CDB_ATOM_DESIGN* design);

    CDB_ATOM_LIST m_primary;
    CDB_ATOM_LIST m_alternative;
    CDB_ATOM_BLACKBOX* m_parent;
    CDB_ATOM_DESIGN* m_design;   // owned by the top netlist
    bool m_modifiable = true;
};

#include <cdb/cdb_atom_netlist_sys.h>
