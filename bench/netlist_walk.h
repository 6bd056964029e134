// The yardstick the stage benchmarks measure against: one walk of the whole netlist as the modules
// walk it (every atom of the hierarchy, asked one predicate).
#pragma once

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_traverse.h>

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
