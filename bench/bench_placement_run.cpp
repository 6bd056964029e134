// The whole placement run (module stages, placement, post-placement) of a generated
// generation-7 device (family 28, IO48 tiles) with 16 I/O PLL sites in 4 columns of 4, on a design
// of 16 I/O PLLs, each fed from its own dedicated clock pin (pad and input buffer) and driving a
// core cell with output clock 0, among N other atoms (a chain of combinational cells). Argument:
// N. Modules: the I/O module and the generation-7 I/O PLL module, as the roster registers them.
//
// Counters:
//   walks       the run's time in units of one walk of the netlist (an atom-iterator walk in mode
//               1 asking each atom is_iopll(), as the module's own walks do);
//   pll_walks   the same for the time spent inside the I/O PLL module's stages alone;
//   w_<stage>   the same for one stage of the I/O PLL module (those of 0.05 walks or more);
//   placed      1 when the run placed the design (a run that stops early measures nothing);
//   walk_ms, pll_ms  one walk and the I/O PLL module's stages of one run, in milliseconds (the
//               difference of two sizes gives the stages' walks without their fixed cost).
// Comparing two sizes: 8x the atoms should cost at most 9x the time, and pll_walks should stay at
// or below 5.
#include "netlist_walk.h"

#include "sim/devices/gen7.h"
#include "sim/journal.h"
#include "sim/netlist_builder.h"
#include "sim/placement_run.h"

#include "cio/cio_gen6.h"
#include "cpll_gen7.h"

#include <cdb/cdb_atom_netlist_sys.h>
#include <cga/cga_interface.h>
#include <gen/host_header_tag.h>
#include <pcc/pcc_env.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>

const char* host_header_error_tag() { return "BENCH"; }

namespace {

using CLOCK = std::chrono::steady_clock;

constexpr unsigned k_columns = 4;
constexpr unsigned k_sites_per_column = 4;
constexpr unsigned k_plls = k_columns * k_sites_per_column;

// The time spent inside the I/O PLL module's stages, over every module of this kind: in all and
// per stage.
double s_stage_seconds = 0;
std::map<std::string, double> s_seconds_by_stage;

// The generation-7 module with a stopwatch around every stage the run calls.
class TIMED_GEN7 : public CPLL_GEN7 {
public:
#define TIMED_STAGE(stage)                                                                                   \
    bool stage() override                                                                                    \
    {                                                                                                        \
        const CLOCK::time_point start = CLOCK::now();                                                        \
        const bool answer = CPLL_GEN7::stage();                                                              \
        const double seconds = std::chrono::duration<double>(CLOCK::now() - start).count();                 \
        s_stage_seconds += seconds;                                                                          \
        s_seconds_by_stage[#stage] += seconds;                                                               \
        return answer;                                                                                       \
    }
    TIMED_STAGE(is_required)
    TIMED_STAGE(netlist_read_assignments)
    TIMED_STAGE(netlist_legalize_without_design)
    TIMED_STAGE(create_device)
    TIMED_STAGE(alter_device)
    TIMED_STAGE(validate_device)
    TIMED_STAGE(create_design)
    TIMED_STAGE(alter_design)
    TIMED_STAGE(validate_design)
    TIMED_STAGE(pre_placement_legality_checks)
    TIMED_STAGE(modify_placement)
    TIMED_STAGE(post_process_legal_placement)
    TIMED_STAGE(cleanup_design)
    TIMED_STAGE(cleanup_device)
#undef TIMED_STAGE
};

struct DESIGN {
    sim::gen7_device device{sim::gen7_params{
        .family = 28, .layout = {.columns = k_columns, .sites_per_column = k_sites_per_column}}};
    sim::netlist_builder netlist;

    explicit DESIGN(int64_t others)
    {
        for (unsigned i = 0; i < k_plls; ++i) {
            const std::string n = std::to_string(i);
            CDB_ATOM_NODE* pad = netlist.add_atom(CDB_ATOM_IO_PAD_ENUM, "clk" + n + "_pad");
            CDB_ATOM_NODE* ibuf = netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, "clk" + n + "_ibuf");
            CDB_ATOM_NODE* pll = netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll" + n);
            CDB_ATOM_NODE* core = netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "pll" + n + "_core");
            cga_current_interface()->set_enum_data(pll, CGA_ENUM_IOPLL_FEEDBACK, 2);
            cga_current_interface()->set_enum_data(pll, CGA_ENUM_PLL_COMPENSATION_MODE, 2);
            netlist.connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
            netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REFCLK, 0);
            netlist.connect(pll, DB_OPORT_IOPLL_OUTCLK, 0, core, DB_IPORT_DATAA, 0);
        }
        add_cell_chain(netlist, others);
    }
};

void BM_placement_run(benchmark::State& state)
{
    DESIGN design(state.range(0));
    const sim::current_device_scope current(design.device);
    const double walk = netlist_walk_seconds(design.netlist.top());

    double run_seconds = 0;
    bool placed = true;
    s_stage_seconds = 0;
    s_seconds_by_stage.clear();
    for (auto _ : state) {
        sim::journal().reset();
        PCC_ENV::get()->register_module(CIO::create_gen6_module());
        PCC_ENV::get()->register_module(new TIMED_GEN7());
        const CLOCK::time_point start = CLOCK::now();
        const sim::placement_result result = sim::placement_run(*design.netlist.top());
        run_seconds += std::chrono::duration<double>(CLOCK::now() - start).count();
        placed = placed && result.ok && result.placed;
    }
    const double iterations = double(state.iterations());
    state.counters["walks"] = run_seconds / iterations / walk;
    state.counters["pll_walks"] = s_stage_seconds / iterations / walk;
    state.counters["placed"] = placed ? 1 : 0;
    state.counters["walk_ms"] = walk * 1e3;
    state.counters["pll_ms"] = s_stage_seconds / iterations * 1e3;
    // The stages that take a noticeable share, in walks.
    for (const auto& [stage, seconds] : s_seconds_by_stage)
        if (seconds / iterations / walk >= 0.05)
            state.counters["w_" + stage] = seconds / iterations / walk;
    state.counters["atoms"] = double(state.range(0) + 4 * k_plls);
}

BENCHMARK(BM_placement_run)->Arg(100000)->Arg(800000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
