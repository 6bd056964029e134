// The cascade checks of I/O PLLs and the upstream searches of the atom-legality plug-in's rules
// on reconvergent clock networks of growing depth: n diamonds in a row, each a split into two
// branches that join again, hold 2^n simple paths. Argument: n.
//
// bm_chain_upstream    iopll_cascade_chain_too_long_check on a PLL below n diamonds of clock
//                      buffers joined by reference-clock atoms, one PLL on top (legal: nothing is
//                      found, the search covers the whole network).
// bm_cascade_downstream core_cascade_outclk_connectivity_check on a PLL above n diamonds of clock
//                      gates joined by clock multiplexers and clock buffers, no PLL below (legal).
// bm_refclk_source_upstream the plug-in's reference-clock rules of a type-101 PLL (through the
//                      host's checker, the other rule groups off) whose cascade input comes from
//                      n diamonds of clock buffers joined by clock multiplexers, an I/O PLL on top
//                      (legal: the source search finds no other clock source and covers it all).
// bm_permit_cal_upstream the plug-in's permit_cal rule of a PLL whose reference clock comes from
//                      n such diamonds with a clock pin on top, and whose permit_cal comes from
//                      another PLL's lock through n diamonds of logic cells (legal: no upstream
//                      PLL; both searches cover their trees, the logic search every atom of its
//                      tree).
//
// bm_walk_upstream     for comparison, one plain walk over the same network as bm_chain_upstream:
//                      every atom once, its drivers taken as the upstream search takes them. What
//                      a linear search cannot do better than; its time per connection grows too
//                      once the network outgrows the caches.
// bm_every_path_upstream for comparison, the upstream search as a walk of every simple path (the
//                      host's path search with the check's expansion and visit and nothing
//                      remembered) on the same networks, small ones only: its time doubles with
//                      every diamond.
// bm_every_path_permit_cal the same for the permit_cal rule's logic search (every path to its end)
//                      on the logic trees of bm_permit_cal_upstream.
//
// Counters:
//   edges      connections of the network the search covers;
//   per_edge   the time per connection: flat as n grows when the time is linear in the edges (a
//              walk path by path would double it with every diamond).
// The complexity fit (BigO, RMS) is over the edges.
#include "sim/journal.h"
#include "sim/netlist_builder.h"
#include "sim/settings.h"

#include "cpll_atom_legality_plugin.h"
#include "cpll_util_legality.h"

#include <cdb/db_port_type.h>
#include <cut/cut_atom_legality.h>
#include <gen/host_header_tag.h>

#include <benchmark/benchmark.h>

#include <cut/cut_atom_util.h>
#include <zgl/zgl_backtrack_traverse.h>

#include <initializer_list>
#include <stdexcept>
#include <set>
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

// n clock diamonds below source's output: a clock buffer split into two clock buffers joined
// again by a clock multiplexer. Answers the last multiplexer; counts the connections.
CDB_ATOM_NODE* l_clock_diamonds(sim::netlist_builder& nl, const std::string& prefix, int levels, CDB_ATOM_NODE* source,
                                DB_OUTPUT_PORT_TYPE oport, int& edges)
{
    CDB_ATOM_NODE* previous = nl.add_atom(CDB_ATOM_CLKBUF_ENUM, prefix + "0");
    nl.connect(source, oport, 0, previous, DB_IPORT_CLKIN, 0);
    ++edges;
    for (int level = 1; level <= levels; ++level) {
        const std::string s = prefix + std::to_string(level);
        CDB_ATOM_NODE* left = nl.add_atom(CDB_ATOM_CLKBUF_ENUM, s + "a");
        CDB_ATOM_NODE* right = nl.add_atom(CDB_ATOM_CLKBUF_ENUM, s + "b");
        CDB_ATOM_NODE* join = nl.add_atom(CDB_ATOM_CLK_MUX_ENUM, s + "m");
        nl.connect(previous, DB_OPORT_CLKOUT, 0, left, DB_IPORT_CLKIN, 0);
        nl.connect(previous, DB_OPORT_CLKOUT, 0, right, DB_IPORT_CLKIN, 0);
        nl.connect(left, DB_OPORT_CLKOUT, 0, join, DB_IPORT_CLKIN, 0);
        nl.connect(right, DB_OPORT_CLKOUT, 0, join, DB_IPORT_CLKIN, 1);
        edges += 4;
        previous = join;
    }
    return previous;
}

// The same in combinational logic cells below source's lock output.
CDB_ATOM_NODE* l_logic_diamonds(sim::netlist_builder& nl, int levels, CDB_ATOM_NODE* source, int& edges)
{
    CDB_ATOM_NODE* previous = nl.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "l0");
    nl.connect(source, DB_OPORT_LOCK, 0, previous, DB_IPORT_DATAA, 0);
    ++edges;
    for (int level = 1; level <= levels; ++level) {
        const std::string s = "l" + std::to_string(level);
        CDB_ATOM_NODE* left = nl.add_atom(CDB_ATOM_LCELL_COMB_ENUM, s + "a");
        CDB_ATOM_NODE* right = nl.add_atom(CDB_ATOM_LCELL_COMB_ENUM, s + "b");
        CDB_ATOM_NODE* join = nl.add_atom(CDB_ATOM_LCELL_COMB_ENUM, s + "j");
        nl.connect(previous, DB_OPORT_COMBOUT, 0, left, DB_IPORT_DATAA, 0);
        nl.connect(previous, DB_OPORT_COMBOUT, 0, right, DB_IPORT_DATAA, 0);
        nl.connect(left, DB_OPORT_COMBOUT, 0, join, DB_IPORT_DATAA, 0);
        nl.connect(right, DB_OPORT_COMBOUT, 0, join, DB_IPORT_DATAB, 0);
        edges += 4;
        previous = join;
    }
    return previous;
}

void l_set(sim::netlist_builder& nl, const CDB_ATOM_NODE* atom,
           std::initializer_list<std::pair<const char*, const char*>> parameters)
{
    for (const auto& [name, value] : parameters) {
        std::string error;
        if (!nl.set_parameter(atom, name, value, &error))
            throw std::runtime_error(std::string(name) + ": " + error);
    }
}

// A type-101 PLL whose cascade input (clock input source 4) comes from n clock diamonds with an
// I/O PLL on top.
struct REFCLK_SOURCE {
    sim::netlist_builder nl;
    CDB_ATOM_NODE* checked = nullptr;
    int edges = 0;

    explicit REFCLK_SOURCE(int levels)
    {
        CDB_ATOM_NODE* up = nl.add_atom(CDB_ATOM_SOLVANY_IOPLL_ENUM, "up");
        checked = nl.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "checked");
        l_set(nl, checked, {{"prot_mode", "PROT_MODE_1"}, {"iopll_type", "IOPLL_TYPE_0"}, {"iopll_clkin_0_src", "CLKIN_SRC_4"}});
        CDB_ATOM_NODE* bottom = l_clock_diamonds(nl, "d", levels, up, DB_OPORT_IOPLL_OUTCLK, edges);
        nl.connect(bottom, DB_OPORT_CLKOUT, 0, checked, DB_IPORT_PLL_CASCADE_IN, 0);
        ++edges;
    }
};

// A PLL whose reference clock comes from n clock diamonds with a clock pin on top and whose
// permit_cal comes from another PLL's lock through n logic diamonds.
struct PERMIT_CAL {
    sim::netlist_builder nl;
    CDB_ATOM_NODE* checked = nullptr;
    CDB_ATOM_NODE* permit_driver = nullptr;
    int edges = 0;

    explicit PERMIT_CAL(int levels)
    {
        checked = nl.add_atom(CDB_ATOM_SOLVANY_IOPLL_ENUM, "checked");
        l_set(nl, checked, {{"prot_mode", "PROT_MODE_1"}, {"iopll_feedback", "FEEDBACK_0"}});
        CDB_ATOM_NODE* pad = nl.add_atom(CDB_ATOM_IO_PAD_ENUM, "clk_pad");
        CDB_ATOM_NODE* pin = nl.add_atom(CDB_ATOM_IO_IBUF_ENUM, "clk");
        nl.connect(pad, DB_OPORT_PAD_OUT, 0, pin, DB_IPORT_BUF_IN, 0);
        CDB_ATOM_NODE* reference = l_clock_diamonds(nl, "d", levels, pin, DB_OPORT_BUF_OUT, edges);
        nl.connect(reference, DB_OPORT_CLKOUT, 0, checked, DB_IPORT_REFCLK, 0);
        permit_driver = l_logic_diamonds(nl, levels, nl.add_atom(CDB_ATOM_SOLVANY_IOPLL_ENUM, "other"), edges);
        nl.connect(permit_driver, DB_OPORT_COMBOUT, 0, checked, DB_IPORT_IOPLL_PERMIT_CAL, 0);
        edges += 2;
    }
};

// Through the host's checker with the plug-in loaded and every rule group but one off.
class PLUGIN_CHECK {
public:
    explicit PLUGIN_CHECK(const char* kept_key)
    {
        CUT_ATOM_LEGALITY::clear_plugins();
        CPLL::load_cut_atom_legality_plugin();
        for (const char* key :
             {"cpll_checker_ignore_refclk", "cpll_checker_ignore_outclk", "cpll_checker_ignore_permit_cal",
              "cpll_checker_ignore_cascade_out", "cpll_checker_ignore_extclk_check", "cpll_checker_ignore_parameters",
              "cpll_checker_ignore_lvds_outputs", "cpll_checker_ignore_iopll_seq_connectivity",
              "cpll_checker_ignore_cascading_pll_driving_lvds", "cpll_checker_ignore_periphery_clock_outputs",
              "cpll_checker_ignore_optimal_settings"})
            sim::settings_set(key, std::string(key) == kept_key ? "off" : "on");
    }
    ~PLUGIN_CHECK() { CUT_ATOM_LEGALITY::clear_plugins(); }

    bool operator()(CDB_ATOM_NODE* atom)
    {
        // The journal keeps every settings read; cleared now and then so that it stays small.
        if (++m_calls % 256 == 0)
            sim::journal().reset();
        CUT_ATOM_LEGALITY legality;
        return legality.check_atom(atom) && sim::journal().messages.empty();
    }

private:
    unsigned m_calls = 0;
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

template <typename NETWORK>
void l_run_plugin(benchmark::State& state, const char* kept_key)
{
    sim::settings_clear();
    sim::journal().reset();
    const NETWORK network(static_cast<int>(state.range(0)));
    PLUGIN_CHECK check(kept_key);
    for (auto _ : state) {
        const bool legal = check(network.checked);
        benchmark::DoNotOptimize(legal);
        if (!legal)
            state.SkipWithError("the network was found illegal");
    }
    sim::settings_clear();
    sim::journal().reset();
    state.counters["edges"] = network.edges;
    state.counters["per_edge"] =
        benchmark::Counter(network.edges, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetComplexityN(network.edges);
}

void bm_refclk_source_upstream(benchmark::State& state)
{
    l_run_plugin<REFCLK_SOURCE>(state, "cpll_checker_ignore_refclk");
}

void bm_permit_cal_upstream(benchmark::State& state)
{
    l_run_plugin<PERMIT_CAL>(state, "cpll_checker_ignore_permit_cal");
}

// The permit_cal rule's logic search as a walk of every simple path to its end: the PLLs its
// paths hold, with their repeats.
void bm_every_path_permit_cal(benchmark::State& state)
{
    using ATOMS = std::vector<CDB_ATOM_NODE*>;
    const PERMIT_CAL network(static_cast<int>(state.range(0)));
    const auto expand = [](CDB_ATOM_NODE* atom) {
        return atom->is_lcell_comb() ? CUT_ATOM_UTIL::EXPLORE_ITERM()(atom) : ATOMS();
    };
    const auto visit = [](const ATOMS& path, ATOMS& found) {
        for (CDB_ATOM_NODE* atom : path)
            if (atom->is_iopll())
                found.push_back(atom);
    };
    for (auto _ : state) {
        ATOMS path;
        ATOMS found;
        std::set<CDB_ATOM_NODE*> on_path;
        ZGL::DETAIL::backtrack_traverse_recurse(network.permit_driver, path, found, visit, expand, on_path);
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["edges"] = network.edges;
    state.counters["per_edge"] =
        benchmark::Counter(network.edges, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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
BENCHMARK(bm_every_path_permit_cal)->DenseRange(4, 16, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_refclk_source_upstream)->RangeMultiplier(4)->Range(16, 16384)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_permit_cal_upstream)->RangeMultiplier(4)->Range(16, 16384)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
