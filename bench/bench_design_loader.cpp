// The design loader (sim::load_design_text) on the large design of bench/large_design.h: one I/O
// PLL with its clock pin and N six-input combinational cells with about six connections each.
// Argument: N. The text is made once; each iteration loads it into a fresh design (the design's
// destruction is not timed).
//
// Counters:
//   atoms, connections  what one load makes;
//   first_ms            the first load of the text, when none of its instance names exist yet,
//                       as in a fresh process (names are interned for the life of the process, so
//                       later loads find them);
//   heap_per_atom       the heap the first load left in use per atom: the netlist, its instance
//                       names and the loader's lookups;
//   MB/s                text read per second.
// Comparing two sizes: 8x the atoms should cost at most 9x the time.
#include "large_design.h"

#include <sim/design_file.h>
#include <sim/parameters.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

size_t l_heap_in_use()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

std::unique_ptr<sim::loaded_design> l_load(const std::string& text)
{
    auto design = std::make_unique<sim::loaded_design>();
    std::string error;
    if (!sim::load_design_text(text, design.get(), &error))
        throw std::runtime_error("the benchmark's design does not load: " + error);
    return design;
}

void BM_design_loader(benchmark::State& state)
{
    const size_t cells = size_t(state.range(0));
    std::ostringstream out;
    bench::write_large_design(out, cells);
    const std::string text = out.str();

    const size_t before = l_heap_in_use();
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<sim::loaded_design> first = l_load(text);
    const double first_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double atoms = double(first->netlist.top()->get_atom_count());
    state.counters["heap_per_atom"] = double(l_heap_in_use() - before) / atoms;
    first.reset();

    for (auto _ : state) {
        std::unique_ptr<sim::loaded_design> design = l_load(text);
        state.PauseTiming();
        design.reset();
        state.ResumeTiming();
    }
    state.counters["atoms"] = atoms;
    state.counters["connections"] = double(3 + (cells > 0 ? 6 * cells - 21 : 0));
    state.counters["first_ms"] = first_seconds * 1e3;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

BENCHMARK(BM_design_loader)->Arg(100000)->Arg(800000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
