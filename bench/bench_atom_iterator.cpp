// The atom iterator against a plain vector walk over the same atoms: a netlist of 1,000
// blackboxes, each with a child netlist of 1,000 atoms, walked in traversal mode 1 (which yields
// the 1,000,000 atoms of the child netlists). Argument 0: the atoms are combinational cells (six
// inputs, one output); 1: generic atoms without terminals, packed closer in memory. Counters:
// atoms per walk, and the heap bytes the netlist takes per atom (terminals included; instance
// names are interned apart from the netlist and are left out here).
#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_netlist_edit.h>
#include <gen/host_header_tag.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <vector>

const char* host_header_error_tag() { return "BENCH"; }

namespace {

constexpr int k_blackboxes = 1000;
constexpr int k_atoms_per_blackbox = 1000;

size_t l_heap_in_use()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

struct DESIGN {
    std::unique_ptr<CDB_ATOM_NETLIST> top;
    std::vector<CDB_ATOM_NODE*> atoms;   // the cells, in walk order
    double bytes_per_atom = 0;

    explicit DESIGN(CDB_ATOM_TYPE type)
    {
        const size_t before = l_heap_in_use();
        top = std::make_unique<CDB_ATOM_NETLIST>();
        for (int b = 0; b < k_blackboxes; ++b) {
            CDB_ATOM_NODE* bb = cdb_create_atom(top.get(), CDB_ATOM_BLACKBOX_ENUM, nullptr);
            CDB_ATOM_NETLIST* child = cdb_create_child_netlist(bb->as_blackbox());
            for (int a = 0; a < k_atoms_per_blackbox; ++a)
                cdb_create_atom(child, type, nullptr);
        }
        const size_t after = l_heap_in_use();
        bytes_per_atom = double(after - before) / double(k_blackboxes * (k_atoms_per_blackbox + 1));

        atoms.reserve(size_t(k_blackboxes) * k_atoms_per_blackbox);
        for (CDB_ATOM_NODE* atom : top->nodes(CDB_TRAVERSE_HIERARCHY))
            atoms.push_back(atom);
    }
};

DESIGN& l_design(int64_t which)
{
    // Left to the end of the process: tearing a million atoms down at exit measures nothing.
    if (which == 0) {
        static DESIGN* cells = new DESIGN(CDB_ATOM_LCELL_COMB_ENUM);
        return *cells;
    }
    static DESIGN* bare = new DESIGN(CDB_ATOM_GENERIC_ENUM);
    return *bare;
}

void BM_atom_iterator_mode_1(benchmark::State& state)
{
    DESIGN& d = l_design(state.range(0));
    size_t atoms = 0;
    for (auto _ : state) {
        unsigned sum = 0;
        atoms = 0;
        for (CDB_ATOM_NODE* atom : d.top->nodes(CDB_TRAVERSE_HIERARCHY)) {
            sum += atom->get_id();
            ++atoms;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(atoms));
    state.counters["atoms"] = double(atoms);
    state.counters["bytes_per_atom"] = d.bytes_per_atom;
}
BENCHMARK(BM_atom_iterator_mode_1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_vector_walk(benchmark::State& state)
{
    DESIGN& d = l_design(state.range(0));
    for (auto _ : state) {
        unsigned sum = 0;
        for (CDB_ATOM_NODE* atom : d.atoms)
            sum += atom->get_id();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(d.atoms.size()));
    state.counters["atoms"] = double(d.atoms.size());
}
BENCHMARK(BM_vector_walk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
