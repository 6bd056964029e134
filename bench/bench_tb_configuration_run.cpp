// The whole configuration run (the TB IO96 modules' creators and translators over every bank
// that holds atoms) on generated TB-family devices (family 29, device 341).
//
//   BM_ConfigurationRunBanks/<banks>: 12 or 96 banks (rows of 6 or 12), every bank holding the
//     same atoms: in each of its eight lanes a bidirectional pad of the DQS receiver standard with
//     its input and output buffers (OCT block and Vref mode set, one pad the RZQ pin), a tile
//     controller, a CPA and an I/O PLL in its bottom tile, a tile controller and a SERDES in its top
//     tile and an I/O subsystem manager.
//   BM_ConfigurationRunBanksWithLanes/<banks>: the same banks, each of their eight lanes also
//     holding a lane atom with a UFI of its own place block: a UFI driving the lane (odd lanes)
//     or driven by it (even lanes), whose data port reaches a core-interface element three hops
//     away (interface 0 for lanes 1 and 2, interface 1 for lanes 3 and 4), so the lane-interface and periphery-to-core steps walk each UFI's route.
//   BM_ConfigurationRunAtoms/<atoms>: 12 banks, the design's atoms spread over the banks' lanes
//     as pad and input-buffer pairs (about 10,000 or 80,000 atoms in all).
//
// Only the run is timed: the device and the design are built once per size. Comparing two sizes:
// 8x the banks or the atoms should cost at most 9x the time.
#include "sim/configuration_run.h"
#include "sim/device.h"
#include "sim/devices/tb_io96.h"
#include "sim/journal.h"
#include "sim/netlist_builder.h"

#include <u2b2_ioss_tb_io96_translator_module.h>

#include <cdb/cdb_atom_node.h>
#include <cga/cga_interface.h>
#include <gen/host_header_tag.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

const char* host_header_error_tag() { return "BENCH"; }

namespace {

namespace BLC = sim::tb_io96_blc;

constexpr CGA_ENUM_DATA_ENUM k_io_standard = CGA_ENUM_DATA_ENUM(15);
constexpr CGA_ENUM_DATA_ENUM k_oct_block = CGA_ENUM_DATA_ENUM(311);
constexpr CGA_ENUM_DATA_ENUM k_vref_mode = CGA_ENUM_DATA_ENUM(41);
constexpr CGA_ENUM_DATA_ENUM k_ctle = CGA_ENUM_DATA_ENUM(302);
constexpr CGA_BOOL_DATA_ENUM k_rzq = CGA_BOOL_DATA_ENUM(653);
constexpr CGA_BOOL_DATA_ENUM k_offset_cal = CGA_BOOL_DATA_ENUM(650);

struct RUN_SETUP {
    std::unique_ptr<sim::tb_io96_device> device;
    sim::netlist_builder design;
    unsigned atoms = 0;

    RUN_SETUP(unsigned rows, unsigned banks_per_row)
        : device(std::make_unique<sim::tb_io96_device>(
              sim::tb_io96_params{.device = 341, .rows = rows, .banks_per_row = banks_per_row}))
    {
    }
    CDB_ATOM_NODE* atom(CDB_ATOM_TYPE type, const std::string& bank, const std::string& blc)
    {
        CDB_ATOM_NODE* a = design.add_atom(type, "a" + std::to_string(atoms++));
        device->place_atom(a->get_id(), bank, blc);
        return a;
    }
    // A lane atom of the bank with a UFI in a place block of its own whose data port reaches, three
    // wires on, a core-interface element (interface 0 for lanes 1 and 2, else 1); the UFI drives the lane or, when
    // to_core, the lane drives it (the UFI then sends to the core).
    void lane_with_ufi(const std::string& bank, const std::string& group, bool top, unsigned lane, bool to_core)
    {
        if (m_ufi_impl < 0) {
            m_ufi_impl = device->add_implementation(
                {1, {{sim::port_direction::input, 14561, 1}, {sim::port_direction::output, 4207, 1}}});
            m_target_impl = device->add_implementation(
                {1, {{sim::port_direction::input, 30500, 1}, {sim::port_direction::output, 30501, 1}}});
        }
        const std::string name = "bench_ufi_" + std::to_string(m_ufis++);
        const uint32_t block = device->add_block({.element = DEV_ELEMENT_IO96, .name = name, .implementation = m_ufi_impl});
        const uint32_t target =
            device->add_block({.element = DEV_ELEMENT_IO96, .name = name + "_if", .implementation = m_target_impl});
        uint32_t at = to_core ? device->add_port_re(block, sim::port_direction::input, 14561, 0, DEV_ELEMENT_IO96_RE)
                              : device->add_port_re(block, sim::port_direction::output, 4207, 0, DEV_ELEMENT_IO96_RE);
        const uint32_t end = to_core ? device->add_port_re(target, sim::port_direction::output, 30501, 0,
                                                           DEV_ELEMENT_IO96CORE_INTF_FS_RE)
                                     : device->add_port_re(target, sim::port_direction::input, 30500, 0,
                                                           DEV_ELEMENT_IO96CORE_INTF_FS_RE);
        device->set_blc_port(end, lane <= 2 ? "if0_data" : "if1_data");
        for (unsigned hop = 1; hop <= 3; ++hop) {
            const uint32_t next = hop == 3 ? end : device->add_wire(DEV_ELEMENT_IO96_RE);
            if (to_core)
                device->connect(next, at);
            else
                device->connect(at, next);
            at = next;
        }
        CDB_ATOM_NODE* lane_atom = atom(CDB_ATOM_IO_12_LANE_ENUM, bank, BLC::lane(top, lane));
        CDB_ATOM_NODE* ufi = atom(CDB_ATOM_UFI_ENUM, bank, BLC::ufi(0, 0, 0, 0));
        sim::set_atom_placement(ufi->get_id(), group, block, BLC::ufi(0, 0, 0, 0));
        if (to_core) {
            cga_current_interface()->set_enum_data(ufi, CGA_ENUM_DATA_ENUM(1814), 1);
            design.connect(lane_atom, DB_OUTPUT_PORT_TYPE(14842), 0, ufi, DB_IPORT_UFI_DATA_IN, 0);
        } else {
            design.connect(ufi, DB_OPORT_UFI_DATA_OUT, 0, lane_atom, DB_INPUT_PORT_TYPE(14236), 0);
        }
    }
    // A pad of the lane with its input buffer (and, bidirectional, an output buffer), in register
    // group group and wrapper wrapper.
    void pad_pair(const std::string& bank, bool top, unsigned lane, unsigned group, unsigned wrapper, bool bidir)
    {
        CDB_ATOM_NODE* pad = atom(CDB_ATOM_IO_PAD_ENUM, bank, BLC::gpio_register(top, lane, group, wrapper, "PAD"));
        CDB_ATOM_NODE* ibuf = atom(CDB_ATOM_IO_IBUF_ENUM, bank, BLC::io_buffer(top, lane, group, wrapper));
        design.connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
        cga_current_interface()->set_enum_data(pad, k_oct_block, 1 + int(lane));
        cga_current_interface()->set_enum_data(pad, k_io_standard, 4);
        cga_current_interface()->set_enum_data(ibuf, k_vref_mode, 9);
        if (bidir) {
            CDB_ATOM_NODE* obuf = atom(CDB_ATOM_IO_OBUF_ENUM, bank, BLC::io_buffer(top, lane, group, wrapper));
            design.connect(obuf, DB_OPORT_BUF_OUT, 0, pad, DB_IPORT_PAD_IN, 0);
            cga_current_interface()->set_enum_data(pad, k_io_standard, 122);
            cga_current_interface()->set_bool_data(ibuf, k_offset_cal, true);
            cga_current_interface()->set_enum_data(ibuf, k_ctle, 2);
        }
    }

private:
    int m_ufi_impl = -1;
    int m_target_impl = -1;
    unsigned m_ufis = 0;
};

// lanes: the run must have written each lane multiplexer's interface select and the
// periphery-to-core selects, so a silently skipped route walk does not pass for a fast one.
void l_run(benchmark::State& state, RUN_SETUP& setup, bool lanes = false)
{
    const sim::current_device_scope scope(*setup.device);
    setup.device->register_facts();
    sim::debug_disable_all();
    // The library's registrars make the modules; a reference keeps it linked.
    benchmark::DoNotOptimize(&U2B2_IOSS_UTILS::is_esram_or_ciopio);
    for (auto _ : state) {
        sim::configuration_result result = sim::configuration_run(
            setup.device->config_model(), *setup.design.top(), DEV_FAMILY_ENUM(29), DEV_DEVICE_ENUM(341));
        benchmark::DoNotOptimize(result.chip.get());
        state.PauseTiming();
        if (!result.ok || result.modules.empty()) {
            state.SkipWithError(result.modules.empty() ? "no configuration modules" : "a translation failed");
            break;
        }
        if (lanes) {
            const std::string dump = result.chip->dump();
            if (dump.find("a_rb_if_sel=SEL_IF0") == std::string::npos ||
                dump.find("a_rb_if_sel=SEL_IF1") == std::string::npos ||
                dump.find("a_rb_lane_p2c_if0_sel=") == std::string::npos ||
                dump.find("a_rb_lane_p2c_if1_sel=") == std::string::npos) {
                state.SkipWithError("the lanes' interface selects are missing");
                break;
            }
            lanes = false;
        }
        result = sim::configuration_result();
        sim::journal().reset();
        state.ResumeTiming();
    }
    state.counters["atoms"] = setup.atoms;
    state.counters["banks"] = double(setup.device->params().rows * setup.device->params().banks_per_row);
}

void l_run_banks(benchmark::State& state, bool lanes)
{
    const unsigned banks = unsigned(state.range(0));
    const unsigned per_row = banks >= 96 ? 12 : 6;
    RUN_SETUP setup(banks / per_row, per_row);
    for (const sim::tb_io96_instance& bank : setup.device->instances()) {
        if (bank.kind != sim::tb_io96_kind::bank)
            continue;
        for (bool top : {false, true})
            for (unsigned lane = 1; lane <= 4; ++lane)
                setup.pad_pair(bank.name, top, lane, lane, 0, true);
        cga_current_interface()->set_bool_data(
            setup.atom(CDB_ATOM_IO_PAD_ENUM, bank.name, BLC::gpio_register(false, 1, 5, 1, "PAD")), k_rzq, true);
        setup.atom(CDB_ATOM_TILE_CTRL_ENUM, bank.name, BLC::tile_ctrl(false));
        setup.atom(CDB_ATOM_CPA_ENUM, bank.name, BLC::cpa(false));
        setup.atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, bank.name, BLC::iopll(false));
        setup.atom(CDB_ATOM_IOSSM_ENUM, bank.name, BLC::iossm());
        setup.atom(CDB_ATOM_IO_SERDES_DPA_ENUM, bank.name, BLC::serdes(true, 2, 1));
        setup.atom(CDB_ATOM_TILE_CTRL_ENUM, bank.name, BLC::tile_ctrl(true));
        if (lanes)
            for (bool top : {false, true})
                for (unsigned lane = 1; lane <= 4; ++lane)
                    setup.lane_with_ufi(bank.name, bank.group, top, lane, lane % 2 == 0);
    }
    l_run(state, setup, lanes);
}

void BM_ConfigurationRunBanks(benchmark::State& state) { l_run_banks(state, false); }

void BM_ConfigurationRunBanksWithLanes(benchmark::State& state) { l_run_banks(state, true); }

void BM_ConfigurationRunAtoms(benchmark::State& state)
{
    const unsigned wanted = unsigned(state.range(0));
    RUN_SETUP setup(2, 6);
    unsigned n = 0;
    while (setup.atoms + 2 <= wanted) {
        for (const sim::tb_io96_instance& bank : setup.device->instances()) {
            if (bank.kind != sim::tb_io96_kind::bank || setup.atoms + 2 > wanted)
                continue;
            const bool top = n % 2 == 1;
            const unsigned lane = 1 + (n / 2) % 4;
            setup.pad_pair(bank.name, top, lane, (n / 8) % 6, (n / 48) % 2, false);
        }
        ++n;
    }
    l_run(state, setup);
}

BENCHMARK(BM_ConfigurationRunBanks)->Arg(12)->Arg(96)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfigurationRunBanksWithLanes)->Arg(12)->Arg(96)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfigurationRunAtoms)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
