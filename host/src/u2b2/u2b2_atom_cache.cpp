/*
 * Gives access to a current atom cache that scopes install and restore. Scopes must end in reverse
 * order of creation, as each puts back the pointer it found.
 */
#include <u2b2/u2b2_atom_cache.h>

#include <cdb/cdb_atom_netlist.h>

#include "sim/atom_cache.h"

namespace {

U2B2_ATOM_CACHE*& l_current()
{
    static U2B2_ATOM_CACHE* current = nullptr;
    return current;
}

} // namespace

const CDB_ATOM_NODE* U2B2_ATOM_CACHE::get(unsigned atom_id) const
{
    return m_netlist != nullptr ? m_netlist->get_atom_by_id(atom_id) : nullptr;
}

U2B2_ATOM_CACHE* u2b2_get_atom_cache() { return l_current(); }

namespace sim {

atom_cache_scope::atom_cache_scope(CDB_ATOM_NETLIST* netlist) : m_cache(netlist), m_previous(l_current())
{
    // A null netlist hides any outer cache for the scope.
    l_current() = netlist != nullptr ? &m_cache : nullptr;
}

atom_cache_scope::~atom_cache_scope() { l_current() = m_previous; }

} // namespace sim
