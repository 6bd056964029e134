// The generation-8 device model (the I/O module's and the I/O PLL module's create_device) of a
// generated device with N IO96 blocks in rows of six, every block's tile-0 PLL MPFE-adjacent (the
// case where every site asks whether it is a left MPFE-adjacent site). Argument: N.
//
// Counters:
//   per_site   the time per I/O PLL site, in microseconds. The left MPFE-adjacent block is looked
//              for once per device build, so this stays flat as N grows; a search per site would
//              make it grow with N.
//   sites      I/O PLL sites of the device (3 per block).
#include "sim/devices/gen8.h"
#include "sim/netlist_builder.h"

#include "cio/cio_gen6.h"
#include "cpll_gen8.h"

#include <fpp/fpp.h>
#include <gen/host_header_tag.h>
#include <pcc/pcc_module.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

const char* host_header_error_tag() { return "BENCH"; }

namespace {

void bm_gen8_create_device(benchmark::State& state)
{
    const unsigned blocks = static_cast<unsigned>(state.range(0));
    sim::gen8_params p;
    for (unsigned b = 0; b < blocks; ++b) {
        sim::gen8_io96 block;
        block.row = b / 6;
        block.mpfe_hops = 3;
        p.io96.push_back(block);
    }
    const sim::gen8_device device(p);
    const sim::current_device_scope scope(device);
    sim::netlist_builder netlist;
    double seconds = 0;
    for (auto _ : state) {
        FPP_DEVICE fpp_device;
        std::unique_ptr<PCC_MODULE> io(CIO::create_gen6_module());
        CPLL_GEN8 pll;
        const PCC_HOST_CONTEXT context = PCC_HOST_CONTEXT::for_current_device(netlist.top(), nullptr, nullptr);
        for (PCC_MODULE* m : {io.get(), static_cast<PCC_MODULE*>(&pll)}) {
            m->attach_to_host(context);
            m->set_device(&fpp_device);
        }
        const auto start = std::chrono::steady_clock::now();
        io->create_device();
        pll.create_device();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        pll.set_device(nullptr);
        io->set_device(nullptr);
    }
    const double sites = 3.0 * blocks;
    state.counters["sites"] = sites;
    state.counters["per_site"] = seconds * 1e6 / (sites * static_cast<double>(state.iterations()));
}

BENCHMARK(bm_gen8_create_device)->Arg(6)->Arg(24)->Arg(96)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
