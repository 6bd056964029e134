// The reference-clock module's is_required, create_device and create_design on a netlist of N atoms, none a
// reference-clock atom, a 12-pin lane or a tile controller (one in a thousand an I/O PLL fed from a
// clock pin, which the predicates look at). Both walk the netlist once: the time per atom stays
// flat as N grows (8 times the atoms in at most 9 times the time). Argument: N.
//
// Every timed walk starts from a cold cache (a buffer larger than the caches is written first,
// outside the timing): otherwise the smaller netlist stays in cache between iterations and the
// comparison measures the memory hierarchy rather than the walk.
//
// Counters (the thread's CPU time, so that other work on a shared machine does not count):
//   per_atom_ns  the time per atom of the netlist, in nanoseconds.
//   atoms        atoms of the netlist.
#include "sim/devices/gen6.h"
#include "sim/netlist_builder.h"

#include "cio/cio_gen6.h"
#include "cpll_gen6.h"
#include "emif/emif.h"
#include "refclk_gen6.h"

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <fpp/fpp.h>
#include <gen/host_header_tag.h>
#include <amm/amm_atom_mod_utility.h>
#include <pcc/pcc_env.h>
#include <pcc/pcc_module.h>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

const char* host_header_error_tag() { return "BENCH"; }

namespace {

// N atoms: generic atoms, and every thousandth a clock pin's input buffer feeding an I/O PLL.
void l_fill(sim::netlist_builder& netlist, unsigned atoms)
{
    for (unsigned i = 0; i < atoms; ++i) {
        const std::string name = "a" + std::to_string(i);
        if (i % 1000 == 999) {
            CDB_ATOM_NODE* ibuf = netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, name + "_ibuf");
            CDB_ATOM_NODE* pll = netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, name);
            netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REFCLK, 0);
            ++i;
        } else {
            netlist.add_atom(CDB_ATOM_GENERIC_ENUM, name);
        }
    }
}

// Writes a buffer larger than the caches, so that the walk that follows finds none of the netlist
// in cache.
void l_evict_caches()
{
    static std::vector<char> buffer(64u << 20);
    for (size_t i = 0; i < buffer.size(); i += 64)
        buffer[i] = static_cast<char>(buffer[i] + 1);
    benchmark::DoNotOptimize(buffer.data());
}

// The calling thread's CPU time, in seconds.
double l_cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void l_report(benchmark::State& state, double seconds, unsigned atoms)
{
    state.counters["atoms"] = atoms;
    state.counters["per_atom_ns"] = seconds * 1e9 / (atoms * static_cast<double>(state.iterations()));
}

// The bare walk over the same netlist, for comparison: what the memory of a larger netlist costs
// per atom whatever is done with it.
void bm_netlist_walk(benchmark::State& state)
{
    const unsigned atoms = static_cast<unsigned>(state.range(0));
    sim::netlist_builder netlist;
    l_fill(netlist, atoms);
    double seconds = 0;
    for (auto _ : state) {
        l_evict_caches();
        const double start = l_cpu_seconds();
        unsigned plls = 0;
        for (CDB_ATOM_NODE* atom : netlist.top()->nodes(CDB_TRAVERSE_HIERARCHY))
            plls += atom->is_iopll() ? 1 : 0;
        benchmark::DoNotOptimize(plls);
        seconds += l_cpu_seconds() - start;
    }
    l_report(state, seconds, atoms);
}

void bm_refclk_is_required(benchmark::State& state)
{
    const unsigned atoms = static_cast<unsigned>(state.range(0));
    sim::netlist_builder netlist;
    l_fill(netlist, atoms);
    REFCLK_INPUT_GEN6 module;
    module.attach_to_host(PCC_HOST_CONTEXT::for_current_device(netlist.top(), nullptr, nullptr));
    double seconds = 0;
    for (auto _ : state) {
        l_evict_caches();
        const double start = l_cpu_seconds();
        const bool required = module.is_required();
        seconds += l_cpu_seconds() - start;
        if (required)
            state.SkipWithError("a module required by a netlist without reference-clock needs");
    }
    l_report(state, seconds, atoms);
}

void bm_refclk_create_device(benchmark::State& state)
{
    const unsigned atoms = static_cast<unsigned>(state.range(0));
    const sim::gen6_device device(sim::gen6_params{.columns = 2, .sites_per_column = 4});
    const sim::current_device_scope scope(device);
    sim::netlist_builder netlist;
    l_fill(netlist, atoms);
    double seconds = 0;
    for (auto _ : state) {
        FPP_DEVICE fpp_device;
        std::unique_ptr<PCC_MODULE> io(CIO::create_gen6_module());
        CPLL_GEN6 pll;
        std::unique_ptr<PCC_MODULE> emif(EMIF::create_emif_gen6_module());
        REFCLK_INPUT_GEN6 refclk;
        const PCC_HOST_CONTEXT context = PCC_HOST_CONTEXT::for_current_device(netlist.top(), nullptr, nullptr);
        PCC_MODULE* modules[] = {io.get(), &pll, emif.get(), &refclk};
        for (PCC_MODULE* m : modules) {
            m->attach_to_host(context);
            m->set_device(&fpp_device);
        }
        for (PCC_MODULE* m : {io.get(), static_cast<PCC_MODULE*>(&pll), emif.get()})
            m->create_device();
        l_evict_caches();
        const double start = l_cpu_seconds();
        refclk.create_device();
        seconds += l_cpu_seconds() - start;
        pll.cleanup_device();
        for (PCC_MODULE* m : modules)
            m->set_device(nullptr);
    }
    l_report(state, seconds, atoms);
}

// create_design on N atoms holding 16 memory-interface PLLs, each fed straight from a clock pin:
// the scan, the checks, the 16 inserted atoms and their cells. A fresh netlist per iteration (the
// stage edits it), built outside the timing.
void bm_refclk_create_design(benchmark::State& state)
{
    const unsigned atoms = static_cast<unsigned>(state.range(0));
    double seconds = 0;
    for (auto _ : state) {
        sim::netlist_builder netlist;
        l_fill(netlist, atoms - 48);
        for (int k = 0; k < 16; ++k) {
            const std::string name = "emif" + std::to_string(k);
            CDB_ATOM_NODE* ibuf = netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, name + "_ibuf");
            CDB_ATOM_NODE* pll = netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, name + "_pll");
            CDB_ATOM_NODE* tc = netlist.add_atom(CDB_ATOM_TILE_CTRL_ENUM, name + "_tc");
            netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_PLL_CASCADE_IN, 0);
            netlist.connect(pll, DB_OPORT_IOPLL_PHOUT, 0, tc, DB_IPORT_PHY_CLK_IN, 0);
        }
        AMM_ATOM_MOD_UTILITY amm;
        FPP_DESIGN design;
        PFLOW_ENV::get()->set_atom_netlist(netlist.top());
        FPP_SYMBOL::use("EMIF_GROUP");
        FPP_SYMBOL::use("WIREDECK_GROUP");
        REFCLK_INPUT_GEN6 refclk;
        refclk.attach_to_host(PCC_HOST_CONTEXT::for_current_device(netlist.top(), &amm, nullptr));
        refclk.set_design(&design);
        l_evict_caches();
        const double start = l_cpu_seconds();
        const bool ok = refclk.create_design();
        seconds += l_cpu_seconds() - start;
        if (!ok || design.cells().size() != 16)
            state.SkipWithError("the 16 memory-interface PLLs did not get their reference-clock cells");
        refclk.set_design(nullptr);
        PFLOW_ENV::get()->set_atom_netlist(nullptr);
    }
    l_report(state, seconds, atoms);
}

BENCHMARK(bm_netlist_walk)->Arg(100000)->Arg(800000)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_refclk_is_required)->Arg(100000)->Arg(800000)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_refclk_create_device)->Arg(100000)->Arg(800000)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_refclk_create_design)->Arg(100000)->Arg(800000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
