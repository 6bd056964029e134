/*
 * Sorts the atoms of chosen element types into groups of equivalent atoms and passes the group
 * numbers on to placer cells. add_atoms_from_design has to run first: it fills m_groups and the
 * map from atom id to group, which the lookups, add_requirement and the debug print then read. A
 * group's number is its index in m_groups, so groups must not be reordered or removed.
 */
#include <pcc/pcc_merge_atom_groups.h>

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <cdb/cdb_atom_node.h>
#include <cut/cut_compare_atoms.h>
#include <fpp/fpp_design_sys.h>
#include <msg/msg.h>
#include <pcc/pcc_translator.h>

#include "sim/journal.h"

#include <cstdarg>
#include <unordered_map>

namespace {

// Sends its text at level 2 under the tag PCC; msg_local_vdebug decides whether it is formatted at
// all.
void l_debug(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    msg_local_vdebug("PCC", MSG_D_LEVEL(2), format, args);
    va_end(args);
}

} // namespace

PCC_MERGE_ATOM_GROUPS::PCC_MERGE_ATOM_GROUPS(const char* name, CUT_COMPARE_ATOMS* compare,
                                             const DEV_ELEMENT_ENUM* first, const DEV_ELEMENT_ENUM* last)
    : m_name(name != nullptr ? name : ""), m_compare(compare), m_elements(first, last)
{
}

PCC_MERGE_ATOM_GROUPS::~PCC_MERGE_ATOM_GROUPS() = default;

void PCC_MERGE_ATOM_GROUPS::add_atoms_from_design(CDB_ATOM_NETLIST* netlist)
{
    if (netlist == nullptr)
        return;
    std::vector<FPP_SYMBOL> types;
    for (DEV_ELEMENT_ENUM element : m_elements)
        types.push_back(PCC_TRANSLATOR::get().symbol(element));
    // Whether atoms of a basic type are wanted, asked of the translator once per basic type: the
    // walk passes every atom of the design and most are of a handful of types.
    std::unordered_map<unsigned, bool> wanted_basic_types;
    const auto is_wanted = [&](CDB_ATOM_BASIC_TYPE basic_type) {
        const auto [it, added] = wanted_basic_types.try_emplace(unsigned(basic_type), false);
        if (added) {
            const FPP_SYMBOL type = PCC_TRANSLATOR::get().symbol(basic_type);
            // Null symbols are passed over, so an element without a symbol cannot match a basic
            // type that has none either.
            for (FPP_SYMBOL t : types)
                it->second = it->second || (!t.is_null() && t == type);
        }
        return it->second;
    };
    size_t taken = 0;
    for (CDB_ATOM_ITERATOR<false> it(netlist, CDB_TRAVERSE_HIERARCHY, false),
         end = CDB_ATOM_ITERATOR<false>::end(netlist);
         it != end; ++it) {
        CDB_ATOM_NODE* atom = *it;
        // The id check lets a second call over the same netlist add only atoms not yet grouped.
        if (!is_wanted(atom->get_basic_type()) || m_group_of_atom.count(atom->get_id()) != 0)
            continue;
        int group = -1;
        // An atom is compared with the first member of each group, and the first match wins. This
        // relies on equivalence carrying over from that member to the rest. Without a comparer no
        // group matches and each atom gets a group of its own.
        for (size_t g = 0; g < m_groups.size() && group < 0; ++g)
            if (m_compare != nullptr && m_compare->are_atoms_equivalent(m_groups[g].front(), atom))
                group = int(g);
        if (group < 0) {
            // The size before the insertion is the new group's index: with groups 0 and 1 present,
            // the new one is 2.
            group = int(m_groups.size());
            m_groups.emplace_back();
        }
        m_groups[size_t(group)].push_back(atom);
        m_group_of_atom[atom->get_id()] = group;
        ++taken;
    }
    // The atom count is for this call, while the group count covers all calls so far.
    sim::journal().note("merge", m_name + ": " + std::to_string(taken) + " atoms in " +
                                     std::to_string(m_groups.size()) + " merge groups");
}

int PCC_MERGE_ATOM_GROUPS::group_of(unsigned atom_id) const
{
    const auto it = m_group_of_atom.find(atom_id);
    return it == m_group_of_atom.end() ? -1 : it->second;
}

void PCC_MERGE_ATOM_GROUPS::add_requirement(FPP_CELL* cell, bool replace) const
{
    if (cell == nullptr || !cell->has_payload() || cell->design() == nullptr)
        return;
    // A cell's payload is its atom's id, the key under which the atom was grouped.
    const int group = group_of(cell->payload());
    if (group < 0)
        return;
    // A negative merge group means the cell has none. Unless replace is set, a group the cell
    // already has is kept.
    if (!replace && cell->merge_group() >= 0)
        return;
    cell->design()->add_cell_to_merge_group(group, cell);
}

void PCC_MERGE_ATOM_GROUPS::print_debug_msgs() const
{
    for (size_t g = 0; g < m_groups.size(); ++g) {
        std::string ids;
        for (const CDB_ATOM_NODE* atom : m_groups[g])
            ids += (ids.empty() ? "" : " ") + std::to_string(atom->get_id());
        l_debug("%s merge group %d: %s", m_name.c_str(), int(g), ids.c_str());
    }
}
