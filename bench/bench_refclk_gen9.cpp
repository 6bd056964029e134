// The reference-tree module's design passes and its insertion on a generated generation-9 device
// with a row of three trees, for a design of two IO96B PLLs fed from one clock pin (one wanting any
// tree, one a balanced tree) among N other atoms (a chain of combinational cells). Argument: N.
//
//   BM_reftree_passes  the first design pass (restrictions from the option), the insertion after a
//                      placement, and the second design pass (post-placement restrictions) of
//                      REFCLK_INPUT_GEN9; the device, the netlist, the placement and the cells of
//                      the new atoms are made outside the timing.
//
// Counter walks: the passes' time in units of one walk of the netlist (an atom-iterator walk in
// mode 1 asking each atom is_iopll()); walk_ms: one such walk. Comparing two sizes: 8x the atoms
// should cost at most 9x the time, and walks stays flat.
#include "netlist_walk.h"

#include "sim/devices/gen9.h"
#include "sim/assignments.h"
#include "sim/netlist_builder.h"
#include "sim/promotion_rules.h"

#include "cio/cio_gen9.h"
#include "cpll_common_gen9.h"
#include "refclk_gen9.h"

#include <amm/amm_atom_mod_utility.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <fpp/fpp.h>
#include <fpp/fpp_placer.h>
#include <gen/host_header_tag.h>
#include <pcc/pcc_env.h>
#include <pcc/pcc_module.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

const char* host_header_error_tag() { return "BENCH"; }

namespace {

using CLOCK = std::chrono::steady_clock;

sim::gen9_params l_params()
{
    sim::gen9_params p;
    p.io96_blocks = 1;
    p.uib_blocks = 0;
    p.clusters_per_bank = 3;
    p.pads_per_cluster = 2;
    p.reftrees = "BNB";
    return p;
}

struct DESIGN {
    explicit DESIGN(int64_t filler) : device(l_params()), scope(device)
    {
        CDB_ATOM_NODE* pad = netlist.add_atom(CDB_ATOM_IO_PAD_ENUM, "pad");
        CDB_ATOM_NODE* ibuf = netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, "ibuf");
        netlist.connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
        for (const auto& [name, option] : {std::pair<const char*, int>{"pll_a", 450}, {"pll_b", 33}}) {
            CDB_ATOM_NODE* pll = netlist.add_atom(CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, name);
            for (const auto& [key, value] :
                 {std::pair<const char*, const char*>{"PROTOCOL_MODE", "PROTOCOL_MODE_BASIC"},
                  {"COMPENSATION_MODE", "COMPENSATION_MODE_DIRECT"},
                  {"CASCADE_MODE", "CASCADE_MODE_STANDALONE"},
                  {"OUT_CLK_EXTERNAL_0_SOURCE", "OUT_CLK_EXTERNAL_0_SOURCE_UNUSED"},
                  {"OUT_CLK_EXTERNAL_1_SOURCE", "OUT_CLK_EXTERNAL_1_SOURCE_UNUSED"}})
                (void)netlist.set_parameter(pll, key, value);
            netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REF_CLK0, 0);
            CDB_ATOM_NODE* core = netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, std::string(name) + "_core");
            netlist.connect(pll, DB_OPORT_OUT_CLK, 0, core, DB_IPORT_DATAA, 0);
            sim::assignment_set(pll->get_instance_name(), 1277, option);
        }
        CDB_ATOM_NODE* previous = nullptr;
        for (int64_t i = 0; i < filler; ++i) {
            CDB_ATOM_NODE* lut = netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "lut" + std::to_string(i));
            if (previous != nullptr)
                netlist.connect(previous, DB_OPORT_COMBOUT, 0, lut, DB_IPORT_DATAA, 0);
            previous = lut;
        }
        // The flow's netlist, through which the placer's cells find their atoms.
        PFLOW_ENV::get()->set_atom_netlist(netlist.top());
        const PCC_HOST_CONTEXT context = PCC_HOST_CONTEXT::for_current_device(netlist.top(), &amm, nullptr);
        for (PCC_MODULE* m : {base.get(), common.get(), static_cast<PCC_MODULE*>(tree.get())}) {
            m->attach_to_host(context);
            m->set_device(&fpp_device);
            m->set_design(&fpp_design);
        }
        base->create_device();
        common->create_device();
        tree->create_device();
        base->create_design();
        common->create_design();
    }
    ~DESIGN()
    {
        PFLOW_ENV::get()->set_atom_netlist(nullptr);
        sim::assignments_clear();
    }

    // The yardstick: one walk of the netlist as the modules walk it.
    double walk_seconds() { return netlist_walk_seconds(netlist.top()); }

    sim::gen9_device device;
    sim::current_device_scope scope;
    sim::netlist_builder netlist;
    AMM_ATOM_MOD_UTILITY amm;
    FPP_DEVICE fpp_device;
    FPP_DESIGN fpp_design;
    std::unique_ptr<PCC_MODULE> base{CIO::create_gen9_module()};
    std::unique_ptr<PCC_MODULE> common{CPLL::create_common_gen9_module()};
    std::unique_ptr<REFCLK_INPUT_GEN9> tree{static_cast<REFCLK_INPUT_GEN9*>(CPLL::create_refclk_input_gen9_module())};
};

void BM_reftree_passes(benchmark::State& state)
{
    double seconds = 0;
    double walk = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto design = std::make_unique<DESIGN>(state.range(0));
        state.ResumeTiming();
        CLOCK::time_point start = CLOCK::now();
        design->tree->create_design();
        seconds += std::chrono::duration<double>(CLOCK::now() - start).count();
        state.PauseTiming();
        if (!fpp_place(design->fpp_device, design->fpp_design).ok)
            throw std::runtime_error("the benchmark design does not place");
        state.ResumeTiming();
        start = CLOCK::now();
        design->tree->post_process_legal_placement();
        seconds += std::chrono::duration<double>(CLOCK::now() - start).count();
        state.PauseTiming();
        if (design->tree->inserted_reftree_atoms().empty())
            throw std::runtime_error("the benchmark design passes no tree");
        for (const auto& [atom, record] : design->tree->inserted_reftree_atoms())
            design->tree->create_cell(atom);
        state.ResumeTiming();
        start = CLOCK::now();
        design->tree->create_design();
        seconds += std::chrono::duration<double>(CLOCK::now() - start).count();
        state.PauseTiming();
        walk = design->walk_seconds();
        design.reset();
        sim::promotion_rules_clear();
        state.ResumeTiming();
    }
    state.counters["walks"] = seconds / double(state.iterations()) / walk;
    state.counters["walk_ms"] = walk * 1e3;
    state.counters["atoms"] = double(state.range(0) + 6);
}

} // namespace

BENCHMARK(BM_reftree_passes)->Arg(100000)->Arg(800000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
