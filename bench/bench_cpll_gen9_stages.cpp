// The netlist and design stages of the two generation-9 I/O PLL modules (CPLL_COMMON_GEN9 and
// CPLL_IO96_GEN9) on a generated generation-9 device, for a design of 16 dynamic I/O PLLs, each
// fed from its own clock pin and driving a core cell, among N other atoms (a chain of
// combinational cells). Argument: N.
//
//   BM_gen9_netlist_stages  netlist_read_assignments and netlist_legalize_without_design of both
//                           modules (the promotion rules they leave are freed between iterations,
//                           outside the timing);
//   BM_gen9_design_stages   create_design and alter_design of both modules on a fresh design model
//                           whose base cells (the host's) are made outside the timing.
//
// Counter walks: the stages' time in units of one walk of the netlist (an atom-iterator walk in
// mode 1 asking each atom is_iopll(), as the modules' own walks do); walk_ms: one such walk.
// Comparing two sizes: 8x the atoms should cost at most 9x the time, and walks stays flat (the
// walk itself may grow faster than the atoms once the netlist no longer fits the caches).
#include "netlist_walk.h"

#include "sim/devices/gen9.h"
#include "sim/netlist_builder.h"
#include "sim/promotion_rules.h"

#include "cio/cio_gen9.h"
#include "cpll_common_gen9.h"
#include "cpll_io96_gen9.h"

#include <amm/amm_atom_mod_utility.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <fpp/fpp.h>
#include <gen/host_header_tag.h>
#include <pcc/pcc_module.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

const char* host_header_error_tag() { return "BENCH"; }

namespace {

using CLOCK = std::chrono::steady_clock;
constexpr unsigned k_plls = 16;

struct DESIGN {
    explicit DESIGN(int64_t filler) : scope(device)
    {
        for (unsigned i = 0; i < k_plls; ++i) {
            const std::string n = std::to_string(i);
            CDB_ATOM_NODE* pad = netlist.add_atom(CDB_ATOM_IO_PAD_ENUM, "pad" + n);
            CDB_ATOM_NODE* ibuf = netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, "ibuf" + n);
            CDB_ATOM_NODE* pll = netlist.add_atom(CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "pll" + n);
            CDB_ATOM_NODE* core = netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "core" + n);
            for (const auto& [key, value] :
                 {std::pair<const char*, const char*>{"PROTOCOL_MODE", i % 4 == 0 ? "PROTOCOL_MODE_EMIF_MODE" : "PROTOCOL_MODE_BASIC"},
                  {"COMPENSATION_MODE", i % 3 == 0 ? "COMPENSATION_MODE_ZDB" : "COMPENSATION_MODE_DIRECT"},
                  {"CASCADE_MODE", "CASCADE_MODE_STANDALONE"},
                  {"OUT_CLK_EXTERNAL_0_SOURCE", "OUT_CLK_EXTERNAL_0_SOURCE_UNUSED"},
                  {"OUT_CLK_EXTERNAL_1_SOURCE", "OUT_CLK_EXTERNAL_1_SOURCE_UNUSED"}})
                (void)netlist.set_parameter(pll, key, value);
            netlist.connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
            netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REF_CLK0, 0);
            netlist.connect(pll, DB_OPORT_OUT_CLK, 0, core, DB_IPORT_DATAA, 0);
        }
        CDB_ATOM_NODE* previous = nullptr;
        for (int64_t i = 0; i < filler; ++i) {
            CDB_ATOM_NODE* lut = netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "lut" + std::to_string(i));
            if (previous != nullptr)
                netlist.connect(previous, DB_OPORT_COMBOUT, 0, lut, DB_IPORT_DATAA, 0);
            previous = lut;
        }
        context = PCC_HOST_CONTEXT::for_current_device(netlist.top(), &amm, nullptr);
        for (PCC_MODULE* m : modules()) {
            m->attach_to_host(context);
            m->set_device(&fpp_device);
        }
        base->create_device();
        common->create_device();
        io96->create_device();
    }

    std::vector<PCC_MODULE*> modules() { return {base.get(), common.get(), io96.get()}; }

    // The yardstick: one walk of the netlist as the modules walk it.
    double walk_seconds() { return netlist_walk_seconds(netlist.top()); }

    sim::gen9_device device;
    sim::current_device_scope scope;
    sim::netlist_builder netlist;
    AMM_ATOM_MOD_UTILITY amm;
    PCC_HOST_CONTEXT context;
    FPP_DEVICE fpp_device;
    std::unique_ptr<PCC_MODULE> base{CIO::create_gen9_module()};
    std::unique_ptr<PCC_MODULE> common{CPLL::create_common_gen9_module()};
    std::unique_ptr<PCC_MODULE> io96{CPLL::create_io96_gen9_module()};
};

void BM_gen9_netlist_stages(benchmark::State& state)
{
    DESIGN design(state.range(0));
    double seconds = 0;
    for (auto _ : state) {
        const CLOCK::time_point start = CLOCK::now();
        bool ok = design.common->netlist_read_assignments() && design.io96->netlist_read_assignments() &&
                  design.common->netlist_legalize_without_design() && design.io96->netlist_legalize_without_design();
        seconds += std::chrono::duration<double>(CLOCK::now() - start).count();
        benchmark::DoNotOptimize(ok);
        state.PauseTiming();
        sim::promotion_rules_clear();
        state.ResumeTiming();
    }
    const double walk = design.walk_seconds();
    state.counters["walks"] = seconds / double(state.iterations()) / walk;
    state.counters["walk_ms"] = walk * 1e3;
    state.counters["atoms"] = double(state.range(0) + 4 * k_plls);
}

void BM_gen9_design_stages(benchmark::State& state)
{
    DESIGN design(state.range(0));
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto fpp_design = std::make_unique<FPP_DESIGN>();
        for (PCC_MODULE* m : design.modules())
            m->set_design(fpp_design.get());
        design.base->create_design();
        state.ResumeTiming();
        const CLOCK::time_point start = CLOCK::now();
        bool ok = design.common->create_design() && design.io96->create_design() && design.common->alter_design() &&
                  design.io96->alter_design();
        seconds += std::chrono::duration<double>(CLOCK::now() - start).count();
        benchmark::DoNotOptimize(ok);
        state.PauseTiming();
        for (PCC_MODULE* m : design.modules())
            m->set_design(nullptr);
        fpp_design.reset();
        state.ResumeTiming();
    }
    const double walk = design.walk_seconds();
    state.counters["walks"] = seconds / double(state.iterations()) / walk;
    state.counters["walk_ms"] = walk * 1e3;
    state.counters["atoms"] = double(state.range(0) + 4 * k_plls);
}

} // namespace

BENCHMARK(BM_gen9_netlist_stages)->Arg(100000)->Arg(800000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gen9_design_stages)->Arg(100000)->Arg(800000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
