// The cascade checks of I/O PLLs on reconvergent clock networks of growing depth: n diamonds in a
// row, each a split into two branches that join again, hold 2^n simple paths. Argument: n.
//
// bm_chain_upstream    iopll_cascade_chain_too_long_check on a PLL below n diamonds of clock
//                      buffers joined by reference-clock atoms, one PLL on top (legal: nothing is
//                      found, the search covers the whole network).
// bm_cascade_downstream core_cascade_outclk_connectivity_check on a PLL above n diamonds of clock
//                      gates joined by clock multiplexers and clock buffers, no PLL below (legal).
//
// bm_walk_upstream     for comparison, one plain walk over the same network as bm_chain_upstream:
//                      every atom once, its drivers taken as the upstream search takes them. What
//                      a linear search cannot do better than; its time per connection grows too
//                      once the network outgrows the caches.
// bm_every_path_upstream for comparison, the upstream search as a walk of every simple path (the
//                      host's path search with the check's expansion and visit and nothing
//                      remembered) on the same networks, small ones only: its time doubles with
//                      every diamond.
//
// Counters:
//   edges      connections of the network the search covers;
//   per_edge   the time per connection: flat as n grows when the time is linear in the edges (a
//              walk path by path would double it with every diamond).
// The complexity fit (BigO, RMS) is over the edges.
#include "sim/netlist_builder.h"
#include "sim/settings.h"

#include "cpll_util_legality.h"

#include <cdb/db_port_type.h>
#include <gen/host_header_tag.h>

#include <benchmark/benchmark.h>

#include <cut/cut_atom_util.h>
#include <zgl/zgl_backtrack_traverse.h>

#include <string>
#include <unordered_set>
#include <vector>

const char* host_header_error_tag() { return "BENCH"; }

namespace {

struct UPSTREAM {
    sim::netlist_builder nl;
    CDB_ATOM_NODE* checked = nullptr;
    int edges = 0;

    explicit UPSTREAM(int levels)
    {
        CDB_ATOM_NODE* top = nl.add_atom(CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "top");
        CDB_ATOM_NODE* previous = nl.add_atom(CDB_ATOM_REFCLK_INPUT_ENUM, "r0");
        nl.connect(top, DB_OPORT_OUT_CLK, 0, previous, DB_IPORT_PLL_CASCADE_IN, 0);
        ++edges;
        for (int level = 1; level <= levels; ++level) {
            const std::string s = std::to_string(level);
            CDB_ATOM_NODE* left = nl.add_atom(CDB_ATOM_CLKBUF_ENUM, s + "a");
            CDB_ATOM_NODE* right = nl.add_atom(CDB_ATOM_CLKBUF_ENUM, s + "b");
            CDB_ATOM_NODE* join = nl.add_atom(CDB_ATOM_REFCLK_INPUT_ENUM, s + "r");
            nl.connect(previous, DB_OPORT_REFCLK_CLKOUT, 0, left, DB_IPORT_CLKIN, 0);
            nl.connect(previous, DB_OPORT_REFCLK_CLKOUT, 0, right, DB_IPORT_CLKIN, 0);
            nl.connect(left, DB_OPORT_CLKOUT, 0, join, DB_IPORT_REFCLK_PIN_IN, 0);
            nl.connect(right, DB_OPORT_CLKOUT, 0, join, DB_IPORT_PLL_CASCADE_IN, 0);
            edges += 4;
            previous = join;
        }
        checked = nl.add_atom(CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "checked");
        nl.connect(previous, DB_OPORT_REFCLK_CLKOUT, 0, checked, DB_IPORT_REF_CLK0, 0);
        ++edges;
    }
};

struct DOWNSTREAM {
    sim::netlist_builder nl;
    CDB_ATOM_NODE* checked = nullptr;
    int edges = 0;

    explicit DOWNSTREAM(int levels)
    {
        checked = nl.add_atom(CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "checked");
        CDB_ATOM_NODE* previous = nl.add_atom(CDB_ATOM_CLKBUF_ENUM, "b0");
        nl.connect(checked, DB_OPORT_OUT_CLK, 0, previous, DB_IPORT_CLKIN, 0);
        ++edges;
        for (int level = 1; level <= levels; ++level) {
            const std::string s = std::to_string(level);
            CDB_ATOM_NODE* left = nl.add_atom(CDB_ATOM_CLK_GATE_ENUM, "g" + s + "a");
            CDB_ATOM_NODE* right = nl.add_atom(CDB_ATOM_CLK_GATE_ENUM, "g" + s + "b");
            CDB_ATOM_NODE* mux = nl.add_atom(CDB_ATOM_CLK_MUX_ENUM, "m" + s);
            CDB_ATOM_NODE* next = nl.add_atom(CDB_ATOM_CLKBUF_ENUM, "b" + s);
            nl.connect(previous, DB_OPORT_CLKOUT, 0, left, DB_IPORT_CLKIN, 0);
            nl.connect(previous, DB_OPORT_CLKOUT, 0, right, DB_IPORT_CLKIN, 0);
            nl.connect(left, DB_OPORT_CLKOUT, 0, mux, DB_IPORT_CLKIN, 0);
            nl.connect(right, DB_OPORT_CLKOUT, 0, mux, DB_IPORT_CLKIN, 1);
            nl.connect(mux, DB_OPORT_CLKOUT, 0, next, DB_IPORT_CLKIN, 0);
            edges += 5;
            previous = next;
        }
    }
};

template <typename NETWORK, typename CHECK>
void l_run(benchmark::State& state, CHECK check)
{
    sim::settings_clear();
    const NETWORK network(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const bool legal = check(network.checked);
        benchmark::DoNotOptimize(legal);
        if (!legal)
            state.SkipWithError("the network was found illegal");
    }
    state.counters["edges"] = network.edges;
    state.counters["per_edge"] =
        benchmark::Counter(network.edges, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetComplexityN(network.edges);
}

void bm_chain_upstream(benchmark::State& state)
{
    l_run<UPSTREAM>(state, CPLL_UTIL_LEGALITY::iopll_cascade_chain_too_long_check);
}

void bm_cascade_downstream(benchmark::State& state)
{
    l_run<DOWNSTREAM>(state, CPLL_UTIL_LEGALITY::core_cascade_outclk_connectivity_check);
}

// Every atom the upstream search can reach, once; answers how many.
size_t l_walk_once(CDB_ATOM_NODE* start)
{
    std::unordered_set<CDB_ATOM_NODE*> seen{start};
    std::vector<CDB_ATOM_NODE*> queue{start};
    for (size_t q = 0; q < queue.size(); ++q) {
        CDB_ATOM_NODE* atom = queue[q];
        if (!(atom->is_clkbuf() || atom->is_refclk_input() || atom->is_iopll()))
            continue;
        for (CDB_ATOM_NODE* next : CUT_ATOM_UTIL::EXPLORE_ITERM()(atom))
            if (seen.insert(next).second)
                queue.push_back(next);
    }
    return queue.size();
}

void bm_walk_upstream(benchmark::State& state)
{
    l_run<UPSTREAM>(state, [](CDB_ATOM_NODE* start) { return l_walk_once(start) > 0; });
}

// The upstream walk of every simple path: true when no path holds three I/O PLLs.
bool l_walk_every_path(CDB_ATOM_NODE* pll)
{
    using ATOMS = std::vector<CDB_ATOM_NODE*>;
    const auto expand = [](CDB_ATOM_NODE* atom, const ATOMS& found) {
        ATOMS next;
        if (!found.empty())
            return next;
        if (atom->is_clkbuf() || atom->is_refclk_input())
            return CUT_ATOM_UTIL::EXPLORE_ITERM()(atom);
        if (atom->is_iopll())
            for (const DB_INPUT_PORT_TYPE port : {DB_IPORT_REF_CLK0, DB_IPORT_REF_CLK1})
                if (CDB_ATOM_NODE* driver =
                        CUT_ATOM_UTIL::get_atom_via_atom_iterm(atom, port, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY))
                    next.push_back(driver);
        return next;
    };
    const auto visit = [](const ATOMS& path, ATOMS& found) {
        if (!found.empty())
            return;
        ATOMS plls;
        for (CDB_ATOM_NODE* atom : path)
            if (atom->is_iopll())
                plls.push_back(atom);
        if (plls.size() >= 3)
            found = plls;
    };
    ATOMS path;
    ATOMS found;
    std::unordered_set<CDB_ATOM_NODE*> on_path;
    ZGL::DETAIL::backtrack_traverse_recurse(pll, path, found, visit, expand, on_path);
    return found.empty();
}

void bm_every_path_upstream(benchmark::State& state)
{
    l_run<UPSTREAM>(state, l_walk_every_path);
}

BENCHMARK(bm_every_path_upstream)->DenseRange(4, 16, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_walk_upstream)->RangeMultiplier(4)->Range(16, 16384)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_chain_upstream)->RangeMultiplier(4)->Range(16, 16384)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_cascade_downstream)->RangeMultiplier(4)->Range(16, 16384)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
