// The yardstick the stage benchmarks measure against: one walk of the whole netlist as the modules
// walk it (every atom of the hierarchy, asked one predicate).
#pragma once

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <cdb/cdb_traverse.h>

#include "sim/netlist_builder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

// The best of `runs` walks, in seconds.
inline double netlist_walk_seconds(CDB_ATOM_NETLIST* netlist, int runs = 5)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        unsigned plls = 0;
        for (CDB_ATOM_ITERATOR<false> it(netlist, CDB_TRAVERSE_HIERARCHY, false); !it.at_end(); ++it)
            plls += (*it)->is_iopll() ? 1 : 0;
        benchmark::DoNotOptimize(plls);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Unnamed combinational cells, each driving the next: the bulk of a design that the periphery
// modules walk past.
inline void add_cell_chain(sim::netlist_builder& netlist, int64_t cells)
{
    CDB_ATOM_NODE* previous = nullptr;
    for (int64_t i = 0; i < cells; ++i) {
        CDB_ATOM_NODE* cell = cdb_create_atom(netlist.top(), CDB_ATOM_LCELL_COMB_ENUM, nullptr);
        if (previous != nullptr)
            netlist.connect(previous, DB_OPORT_COMBOUT, 0, cell, DB_IPORT_DATAA, 0);
        previous = cell;
    }
}
