// The placer's search (fpp_place) on generated generation-8 devices, over the models the I/O
// module and the generation-8 I/O PLL module build for a design of K I/O PLLs. Argument: K.
//
// The device has rows of twelve I/O-bank sites (six IO96 blocks, each with a bottom and a top
// bank site and a fabric-feeding site), as many rows as K PLLs need at three per IO96 block. PLL i
// is of type 3 (I/O bank), 0 (top of a tile) or 2 (fabric-feeding) by i mod 3, so every kind of
// site is used; each is fed from a dedicated clock pin of its own (pad and input buffer) and
// drives a core cell from output clock 0. Every sixth PLL (a fabric-feeding one) uses the
// external feedback path, which it shares with the bottom bank site of its IO96 block, and every
// fourth PLL asks for normal compensation. No two PLLs share a clock pin, so each is a merge group
// of its own.
//
// The models are made once by a placement run (which places them); each iteration takes every
// cell off and forgets the routes, untimed (the run hands the placer a design nothing is placed
// in), and searches again. bm_placement_search evicts the caches before each search, as a
// compile's one placement meets them long after the models were made; bm_placement_search_warm
// searches again at once, which favours the small designs, whose models stay in the caches.
//
// Counters:
//   placed   1 when every search placed the design;
//   tries    the search's tries (a unit put on a free location, a link tried on a pair of end nodes);
//   cells    the design model's cells;
//   us_per_pll  the search's time per I/O PLL, in microseconds.
// Comparing two sizes (12 and 96, 125 and 1000): 8x the PLLs should cost at most 10x the time
// (us_per_pll at most 1.25x).
#include "sim/devices/gen8.h"
#include "sim/journal.h"
#include "sim/netlist_builder.h"
#include "sim/placement_run.h"
#include "sim/promotion_rules.h"

#include "cio/cio_gen6.h"
#include "cpll_gen8.h"

#include <cga/cga_interface.h>
#include <fpp/fpp_placer.h>
#include <fpp/fpp_route.h>
#include <gen/host_header_tag.h>
#include <pcc/pcc_env.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

const char* host_header_error_tag() { return "BENCH"; }

namespace {

constexpr unsigned k_bank_sites_per_row = 12;
constexpr unsigned k_plls_per_block = 3;
constexpr unsigned k_blocks_per_row = k_bank_sites_per_row / 2;

sim::gen8_params l_device_for(unsigned plls)
{
    const unsigned blocks = (plls + k_plls_per_block - 1) / k_plls_per_block;
    const unsigned rows = (blocks + k_blocks_per_row - 1) / k_blocks_per_row;
    sim::gen8_params p;
    p.rows.assign(rows == 0 ? 1 : rows, k_bank_sites_per_row);
    return p;
}

struct DESIGN {
    sim::gen8_device device;
    sim::netlist_builder netlist;

    explicit DESIGN(unsigned plls) : device(l_device_for(plls))
    {
        const int types[k_plls_per_block] = {3, 0, 2};
        CGA_INTERFACE* cga = cga_current_interface();
        for (unsigned i = 0; i < plls; ++i) {
            const std::string n = std::to_string(i);
            CDB_ATOM_NODE* pad = netlist.add_atom(CDB_ATOM_IO_PAD_ENUM, "clk" + n + "_pad");
            CDB_ATOM_NODE* ibuf = netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, "clk" + n + "_ibuf");
            CDB_ATOM_NODE* pll = netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll" + n);
            CDB_ATOM_NODE* core = netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "pll" + n + "_core");
            netlist.connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
            netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REFCLK, 0);
            netlist.connect(pll, DB_OPORT_IOPLL_OUTCLK, 0, core, DB_IPORT_DATAA, 0);
            cga->set_enum_data(pll, CGA_ENUM_IOPLL_TYPE, types[i % k_plls_per_block]);
            cga->set_enum_data(pll, CGA_ENUM_IOPLL_FEEDBACK, i % 4 == 0 ? 1 : 4);
            cga->set_enum_data(pll, CGA_ENUM_IOPLL_EXTCLK_CNT_SRC_0, i % 6 == 5 ? 1 : 12);
            cga->set_enum_data(pll, CGA_ENUM_IOPLL_EXTCLK_CNT_SRC_1, 12);
            cga->set_enum_data(pll, CGA_ENUM_IOPLL_CLKIN_0_SRC, 0);
            cga->set_enum_data(pll, CGA_ENUM_IOPLL_CLKIN_1_SRC, 0);
        }
    }
};

// Evicts the caches (a buffer well beyond the last-level cache, touched line by line).
void l_evict_caches()
{
    static std::vector<unsigned char> buffer(size_t(64) << 20);   // twice the last-level cache here
    for (size_t i = 0; i < buffer.size(); i += 64)
        buffer[i] = static_cast<unsigned char>(buffer[i] + 1);
    benchmark::DoNotOptimize(buffer.data());
}

void l_search(benchmark::State& state, bool cold)
{
    const unsigned plls = static_cast<unsigned>(state.range(0));
    DESIGN design(plls);
    const sim::current_device_scope current(design.device);
    sim::journal().reset();
    PCC_ENV::get()->register_module(CIO::create_gen6_module());
    PCC_ENV::get()->register_module(CPLL::create_gen8_module());
    sim::placement_result run = sim::placement_run(*design.netlist.top());
    sim::promotion_rules_clear();
    bool placed = run.ok && run.placed;
    if (!placed)
        state.SkipWithError(("the placement run did not place the design: " + run.error).c_str());

    double seconds = 0;
    size_t tries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (FPP_CELL* cell : run.design->cells())
            cell->set_location(nullptr);
        fpp_clear_routes(*run.design);
        if (cold)
            l_evict_caches();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const FPP_PLACER_RESULT r = fpp_place(*run.device, *run.design);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        placed = placed && r.ok;
        tries = r.tries;
    }
    state.counters["placed"] = placed ? 1 : 0;
    state.counters["tries"] = static_cast<double>(tries);
    state.counters["cells"] = static_cast<double>(run.design->cells().size());
    state.counters["us_per_pll"] = seconds * 1e6 / (static_cast<double>(state.iterations()) * plls);
}

void bm_placement_search(benchmark::State& state) { l_search(state, true); }
void bm_placement_search_warm(benchmark::State& state) { l_search(state, false); }

BENCHMARK(bm_placement_search)->Arg(12)->Arg(96)->Arg(125)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_placement_search_warm)->Arg(12)->Arg(96)->Arg(125)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
