// The tie-off module's two stages on designs of N atoms: partitions (blackboxes) of 100 atoms
// each, 8 tied-off I/O PLLs and 92 other atoms, so N / 100 partitions and 8 N / 100 PLLs.
// Arguments: N.
//
//   bm_lcell_netlist_legalize      insertion of the shared cells and the promotion rule
//   bm_lcell_post_process          the split per clock sector: every PLL placed on a location of
//                                  its own, its DPRIO clock routed (scripted) through the spine tap
//                                  of one of the device's sectors, in turn
//
// Counters: atoms (N) and per_atom, the time per atom in nanoseconds: flat as N grows for stages
// that are linear in the design (8 times the atoms, at most 9 times the time).
#include "sim/devices/gen8.h"
#include "sim/journal.h"
#include "sim/netlist_builder.h"
#include "sim/promotion_rules.h"

#include "cpll_lcell.h"

#include <amm/amm_atom_mod_utility.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <fpp/fpp.h>
#include <gen/host_header_tag.h>
#include <pcc/pcc_module.h>
#include <pcc/pcc_translator.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

const char* host_header_error_tag() { return "BENCH"; }

namespace {

constexpr unsigned k_atoms_per_partition = 100;
constexpr unsigned k_plls_per_partition = 8;

// The design: N / 100 partitions of 8 PLLs and 92 look-up tables each.
std::unique_ptr<sim::netlist_builder> l_design(unsigned atoms)
{
    auto netlist = std::make_unique<sim::netlist_builder>();
    for (unsigned p = 0; p < atoms / k_atoms_per_partition; ++p) {
        CDB_ATOM_BLACKBOX* partition = netlist->add_blackbox("part" + std::to_string(p));
        for (unsigned a = 0; a + 1 < k_atoms_per_partition; ++a)
            netlist->add_atom(a < k_plls_per_partition ? CDB_ATOM_TAMBERLIN_IOPLL_ENUM : CDB_ATOM_LCELL_COMB_ENUM,
                              "a" + std::to_string(a), partition);
    }
    return netlist;
}

// A small device with a clock network of several sectors: the sectors the routes go through.
sim::gen8_params l_device()
{
    sim::gen8_params p;
    p.rows = {12, 12, 12, 12};
    p.clock_network = {.sector_width = 20, .sector_height = 20, .tracks = 2};
    return p;
}

void l_report(benchmark::State& state, unsigned atoms, double seconds)
{
    state.counters["atoms"] = atoms;
    state.counters["per_atom"] = seconds * 1e9 / (double(atoms) * double(state.iterations()));
}

void bm_lcell_netlist_legalize(benchmark::State& state)
{
    const unsigned atoms = static_cast<unsigned>(state.range(0));
    double seconds = 0;
    for (auto _ : state) {
        std::unique_ptr<sim::netlist_builder> netlist = l_design(atoms);
        AMM_ATOM_MOD_UTILITY amm;
        CPLL_LCELL module;
        PCC_HOST_CONTEXT context;
        context.netlist = netlist->top();
        context.amm = &amm;
        module.attach_to_host(context);
        sim::journal().reset();
        const auto start = std::chrono::steady_clock::now();
        module.netlist_legalize_without_design();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        seconds += took;
        netlist.reset();
        sim::promotion_rules_clear();
    }
    l_report(state, atoms, seconds);
}

void bm_lcell_post_process(benchmark::State& state)
{
    const unsigned atoms = static_cast<unsigned>(state.range(0));
    const sim::gen8_device device(l_device());
    const sim::current_device_scope scope(device);
    DMGR_UTILITY::get_current_device()->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
    const FPP_SYMBOL dprio = PCC_TRANSLATOR::get().port_symbol(DB_IPORT_DPRIO_CLK, 0);
    const FPP_SYMBOL out = PCC_TRANSLATOR::get().port_symbol(DB_OPORT_COMBOUT, 0);
    const std::vector<std::pair<int, int>>& sectors = device.clock_sectors_made();
    double seconds = 0;
    for (auto _ : state) {
        std::unique_ptr<sim::netlist_builder> netlist = l_design(atoms);
        AMM_ATOM_MOD_UTILITY amm;
        auto fpp_device = std::make_unique<FPP_DEVICE>();
        auto fpp_design = std::make_unique<FPP_DESIGN>();
        auto module = std::make_unique<CPLL_LCELL>();
        module->attach_to_host(PCC_HOST_CONTEXT::for_current_device(netlist->top(), &amm, nullptr));
        module->netlist_legalize_without_design();
        module->set_device(fpp_device.get());
        module->set_design(fpp_design.get());
        // The placement: the shared cells on one look-up table, each PLL on a site of its own,
        // routed through the sectors' taps in turn.
        FPP_LOCATION* lut_site = fpp_device->create_location(FPP_SYMBOL("LCELL_COMB"), "LUT");
        FPP_RR_NODE* lut_out = FPP_RR_NODE::create(lut_site, out, false, true);
        std::vector<FPP_RR_NODE*> taps;
        for (const auto& s : sectors) {
            FPP_RR_NODE* tap = FPP_RR_NODE::create(fpp_device.get(), true);
            tap->set_payload(device.spine_tap_re_gid(s, 0));
            taps.push_back(tap);
        }
        unsigned n = 0;
        for (CDB_ATOM_NODE* atom : netlist->top()->nodes(CDB_TRAVERSE_HIERARCHY)) {
            if (!atom->is_iopll())
                continue;
            const CDB_ATOM_NODE* driver =
                atom->get_input_term_by_type(DB_IPORT_DPRIO_CLK, 0)->get_source(CDB_TRAVERSE_RAW)->get_atom();
            FPP_CELL* source = fpp_design->cell_with_payload(driver->get_id());
            if (source == nullptr) {
                source = fpp_design->create_cell(FPP_SYMBOL("LCELL_COMB"), driver->get_string_hpath(), driver->get_id());
                source->set_location(lut_site);
            }
            FPP_LOCATION* site = fpp_device->create_location(FPP_SYMBOL("IOPLL"), "SITE" + std::to_string(n));
            FPP_RR_NODE* pin = FPP_RR_NODE::create(site, dprio, false, true);
            FPP_CELL* cell = fpp_design->create_cell(FPP_SYMBOL("IOPLL"), atom->get_string_hpath(), atom->get_id());
            cell->set_location(site);
            FPP_LINK* link = FPP_LINK::create(source, out, cell, dprio, false);
            link->set_routing({lut_out, pin, {{lut_out, taps[n % taps.size()], pin}}});
            ++n;
        }
        sim::journal().reset();
        const auto start = std::chrono::steady_clock::now();
        module->post_process_legal_placement();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        seconds += took;
        module->set_design(nullptr);
        module->set_device(nullptr);
        module.reset();
        fpp_design.reset();
        fpp_device.reset();
        netlist.reset();
        sim::promotion_rules_clear();
    }
    l_report(state, atoms, seconds);
}

BENCHMARK(bm_lcell_netlist_legalize)->Arg(100000)->Arg(800000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(bm_lcell_post_process)->Arg(100000)->Arg(800000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
