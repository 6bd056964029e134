// The atom cache u2b2_get_atom_cache() answers: set for the life of a scope over a netlist (the
// configuration run keeps one over its netlist), the previous one put back when the scope ends.
#pragma once

#include <u2b2/u2b2_atom_cache.h>

namespace sim {

class atom_cache_scope {
public:
    // A null netlist makes u2b2_get_atom_cache() answer null within the scope.
    explicit atom_cache_scope(CDB_ATOM_NETLIST* netlist);
    ~atom_cache_scope();
    atom_cache_scope(const atom_cache_scope&) = delete;
    atom_cache_scope& operator=(const atom_cache_scope&) = delete;

private:
    U2B2_ATOM_CACHE m_cache;
    U2B2_ATOM_CACHE* m_previous;
};

} // namespace sim
