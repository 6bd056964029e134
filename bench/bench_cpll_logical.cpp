// The logical PLL module's netlist walks on large designs: is_required (the one logical PLL last
// in the walk), netlist_read_assignments with "logical_io_insert_wireluts_at_outclks_only" on
// (every logical PLL's output clock 0 drives an output buffer, so each gets a wire look-up table)
// and create_design (a cell per logical PLL and the link of its clock pin; the I/O cells made
// beforehand, outside the timing). Argument: the number of atoms, 100,000 and 800,000.
//
// The reported time is the stage's alone (manual time); building the netlist is left out.
//
// Counters:
//   ns_per_atom  the stage's time per atom of the netlist, in nanoseconds; linear stages keep it
//                flat from 100,000 to 800,000 atoms (8x the atoms, at most 9x the time).
//   atoms        atoms of the netlist before the stage.
#include "sim/devices/logical_io.h"
#include "sim/netlist_builder.h"
#include "sim/promotion_rules.h"
#include "sim/settings.h"

#include "cio/cio_logical.h"
#include "cpll_logical.h"

#include <cga/cga_interface.h>
#include <fpp/fpp.h>
#include <gen/host_header_tag.h>
#include <pcc/pcc_module.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

const char* host_header_error_tag() { return "BENCH"; }

namespace {

// Groups of four atoms (pad, input buffer, logical PLL, output buffer); with `one_pll` only the
// last group's PLL is a logical PLL, the others' a core cell.
std::unique_ptr<sim::netlist_builder> l_netlist(unsigned atoms, bool one_pll)
{
    auto n = std::make_unique<sim::netlist_builder>();
    const unsigned groups = atoms / 4;
    for (unsigned g = 0; g < groups; ++g) {
        const std::string k = std::to_string(g);
        CDB_ATOM_NODE* pad = n->add_atom(CDB_ATOM_IO_PAD_ENUM, "pad" + k);
        CDB_ATOM_NODE* ibuf = n->add_atom(CDB_ATOM_IO_IBUF_ENUM, "ibuf" + k);
        const bool pll_here = !one_pll || g + 1 == groups;
        CDB_ATOM_NODE* pll = n->add_atom(pll_here ? CDB_ATOM_SOLVANY_LOGICAL_PLL_ENUM : CDB_ATOM_LCELL_COMB_ENUM, "pll" + k);
        CDB_ATOM_NODE* obuf = n->add_atom(CDB_ATOM_IO_OBUF_ENUM, "obuf" + k);
        n->connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
        if (pll_here) {
            n->connect(ibuf, DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REFCLK, 0);
            n->connect(pll, DB_OPORT_IOPLL_OUTCLK, 0, obuf, DB_IPORT_OBUF_IN, 0);
            cga_current_interface()->set_int_data(pll, CGA_INT_IOPLL_OUTCLK_COUNT, 1);
        }
    }
    return n;
}

enum STAGE { IS_REQUIRED, WIRELUTS, CREATE_DESIGN };

void l_run(benchmark::State& state, STAGE stage)
{
    const unsigned atoms = static_cast<unsigned>(state.range(0));
    const sim::logical_io_device device({.layout = {.columns = 1, .sites_per_column = 1}});
    const sim::current_device_scope scope(device);
    sim::settings_clear();
    if (stage == WIRELUTS)
        sim::settings_set("logical_io_insert_wireluts_at_outclks_only", "on");
    double seconds = 0;
    for (auto _ : state) {
        // A new netlist for each run: the wire look-up tables change it.
        const auto netlist = l_netlist(atoms, stage == IS_REQUIRED);
        AMM_ATOM_MOD_UTILITY amm;
        FPP_DEVICE fpp_device;
        FPP_DESIGN fpp_design;
        std::unique_ptr<PCC_MODULE> io(CIO::create_logical_module());
        std::unique_ptr<PCC_MODULE> pll(CPLL::create_logical_module());
        const PCC_HOST_CONTEXT context = PCC_HOST_CONTEXT::for_current_device(netlist->top(), &amm, nullptr);
        for (PCC_MODULE* m : {io.get(), pll.get()}) {
            m->attach_to_host(context);
            m->set_device(&fpp_device);
            m->set_design(&fpp_design);
        }
        if (stage == CREATE_DESIGN)
            io->create_design();
        const auto start = std::chrono::steady_clock::now();
        bool answer = false;
        switch (stage) {
        case IS_REQUIRED:
            answer = pll->is_required();
            break;
        case WIRELUTS:
            answer = pll->netlist_read_assignments();
            break;
        case CREATE_DESIGN:
            answer = pll->create_design();
            break;
        }
        const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += dt;
        state.SetIterationTime(dt);
        benchmark::DoNotOptimize(answer);
        for (PCC_MODULE* m : {io.get(), pll.get()}) {
            m->set_design(nullptr);
            m->set_device(nullptr);
        }
    }
    sim::settings_clear();
    sim::promotion_rules_clear();
    state.counters["atoms"] = atoms;
    state.counters["ns_per_atom"] = seconds * 1e9 / (static_cast<double>(state.iterations()) * atoms);
}

void bm_is_required(benchmark::State& state) { l_run(state, IS_REQUIRED); }
void bm_netlist_read_assignments_wireluts(benchmark::State& state) { l_run(state, WIRELUTS); }
void bm_create_design(benchmark::State& state) { l_run(state, CREATE_DESIGN); }

} // namespace

BENCHMARK(bm_is_required)->Arg(100000)->Arg(800000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(bm_netlist_read_assignments_wireluts)->Arg(100000)->Arg(800000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(bm_create_design)->Arg(100000)->Arg(800000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

BENCHMARK_MAIN();
