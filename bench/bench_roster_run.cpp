// The whole placement run through the roster on the typical road's device: a TB-family device
// (family 29, IO96 tiles; the generation-8 generator's row of two IO96 blocks) with one I/O PLL in
// an IO96 bank, fed from a dedicated clock pin, its DPRIO clock tied off, driving a core cell, among
// N other atoms (a chain of combinational cells). Each iteration loads the legality plug-ins
// through the roster, lets PFAM::create_modules(29) register the generation-7 list (the host's
// stand-in modules, CPLL_GEN8, REFCLK_INPUT_GEN6, CPLL_LCELL) and runs every stage of every module,
// placement and post-placement included; the run deletes the modules.
//
// Counters:
//   run_ms   one run, in milliseconds (the roster's calls and the run);
//   walks    the run's time in units of one walk of the netlist (netlist_walk.h);
//   placed   1 when every run placed the design.
// Comparing two sizes: 8x the atoms should cost at most 9x the time; a million atoms should go
// through in under a second in the release build.
#include "netlist_walk.h"

#include "sim/devices/gen8.h"
#include "sim/journal.h"
#include "sim/netlist_builder.h"
#include "sim/placement_run.h"

#include <pfam_lists.h>

#include <cdb/cdb_atom_netlist_sys.h>
#include <cga/cga_interface.h>
#include <cut/cut_atom_legality.h>
#include <gen/host_header_tag.h>
#include <pcc/pcc_env.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

const char* host_header_error_tag() { return "BENCH"; }

namespace {

using CLOCK = std::chrono::steady_clock;

struct DESIGN {
    sim::gen8_device device{sim::gen8_params{}};
    sim::netlist_builder netlist;

    explicit DESIGN(int64_t others)
    {
        CDB_ATOM_NODE* pad = netlist.add_atom(CDB_ATOM_IO_PAD_ENUM, "clk_pad");
        CDB_ATOM_NODE* ibuf = netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, "clk_ibuf");
        CDB_ATOM_NODE* pll = netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll");
        CDB_ATOM_NODE* core = netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "core");
        cga_current_interface()->set_enum_data(pll, CGA_ENUM_IOPLL_TYPE, 3);
        cga_current_interface()->set_enum_data(pll, CGA_ENUM_IOPLL_FEEDBACK, 4);
        cga_current_interface()->set_enum_data(pll, CGA_ENUM_IOPLL_EXTCLK_CNT_SRC_0, 12);
        cga_current_interface()->set_enum_data(pll, CGA_ENUM_IOPLL_EXTCLK_CNT_SRC_1, 12);
        netlist.connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
        netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REFCLK, 0);
        netlist.connect(pll, DB_OPORT_IOPLL_OUTCLK, 0, core, DB_IPORT_DATAA, 0);
        add_cell_chain(netlist, others);
    }
};

void BM_roster_run(benchmark::State& state)
{
    DESIGN design(state.range(0));
    const sim::current_device_scope current(design.device);
    const double walk = netlist_walk_seconds(design.netlist.top());
    double run_seconds = 0;
    bool placed = true;
    for (auto _ : state) {
        sim::journal().reset();
        const CLOCK::time_point start = CLOCK::now();
        pfam_load_cut_atom_legality_plugins();
        PFAM::create_modules(static_cast<DEV_FAMILY_ENUM>(29));
        const sim::placement_result result = sim::placement_run(*design.netlist.top());
        run_seconds += std::chrono::duration<double>(CLOCK::now() - start).count();
        placed = placed && result.ok && result.placed;
        CUT_ATOM_LEGALITY::clear_plugins();
        PCC_ENV::get()->clear();
    }
    const double iterations = double(state.iterations());
    state.counters["run_ms"] = run_seconds / iterations * 1e3;
    state.counters["walks"] = run_seconds / iterations / walk;
    state.counters["placed"] = placed ? 1 : 0;
    state.counters["atoms"] = double(state.range(0) + 4);
}

BENCHMARK(BM_roster_run)->Arg(100000)->Arg(800000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
