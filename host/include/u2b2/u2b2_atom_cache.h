// The host's cache of the atoms of the design being configured, by atom id. The configuration run
// keeps one over its netlist while it runs (u2b2_get_atom_cache() is null before and after it).
#pragma once

class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;

class U2B2_ATOM_CACHE {
public:
    explicit U2B2_ATOM_CACHE(CDB_ATOM_NETLIST* netlist) : m_netlist(netlist) {}

    // The atom of that id anywhere in the design (every level of hierarchy); null for an id of no
    // atom (never given, or of a deleted atom).
    const CDB_ATOM_NODE* get(unsigned atom_id) const;
    CDB_ATOM_NETLIST* get_netlist() const { return m_netlist; }

private:
    CDB_ATOM_NETLIST* m_netlist;
};

// The cache of the configuration run under way; null when none runs (tests install one with
// sim::atom_cache_scope, sim/atom_cache.h).
U2B2_ATOM_CACHE* u2b2_get_atom_cache();
