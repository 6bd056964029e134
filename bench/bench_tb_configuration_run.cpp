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
//   BM_ConfigurationRunBanksWithPhyClocks/<banks>: the banks of BM_ConfigurationRunBanks on a
//     revision-B device, each also holding an IOSSM with calibration code (so every bank's
//     parameter table takes UFI reset entries, from the design's atoms in its row) and, in the
//     banks the device's tile map names, a PHY clock reaching a UFI and the CPA's feedback looped
//     back and driving a FIFO UFI (so the delay chains and the entries are written).
//   BM_ConfigurationRunBanksWithMpfeElements/<banks>: the banks of BM_ConfigurationRunBanks on a
//     device with the generator's MPFE elements: every bank's core-to-DB element fed by a UFI of
//     its own, so the inversion map's non-atom pass of each bank walks every core-to-DB element
//     of the die and sets its bank's port (the multiplexer behind it in the banks above the MPFE).
//   BM_ConfigurationRunGpioRegisters/<banks>: 12 or 96 banks, a pad at every GPIO position of
//     each (both tiles, four lanes, six register groups, two wrappers: 96 pads) with its input and
//     output buffers, an input DDIO (full rate), an output FF and an output-enable FF, each
//     register on a site whose pins reach the bank's top-level ports, so both port-map passes
//     search every register pin.
//   BM_ConfigurationRunAtoms/<atoms>: 12 banks, the design's atoms spread over the banks' lanes
//     as pad and input-buffer pairs (about 10,000 or 80,000 atoms in all).
//
// Every bank holds atoms, so the timing pass runs its two bank-wide register passes on each (the
// clocks of the unused sites, the FIFO-pointer registers of banks with a UFI, the unused GPIO
// register sites); the run must have written their entries.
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
#include <u2b2/u2b2_port_map.h>
#include <gen/host_header_tag.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <sstream>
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

// Whether device 341's tile map names the bank (rows 0 and 1 up to bank 5, but pio_0_0).
bool l_in_tile_map(const std::string& bank)
{
    return bank.size() == 7 && bank[6] <= '5' &&
           ((bank.rfind("pio_0_", 0) == 0 && bank != "pio_0_0") || bank.rfind("pio_1_", 0) == 0);
}

struct RUN_SETUP {
    std::unique_ptr<sim::tb_io96_device> device;
    sim::netlist_builder design;
    unsigned atoms = 0;

    RUN_SETUP(unsigned rows, unsigned banks_per_row, std::set<int> traits = {}, bool mpfe_elements = false)
        : device(std::make_unique<sim::tb_io96_device>(
              sim::tb_io96_params{.device = 341, .traits = std::move(traits), .rows = rows,
                                  .banks_per_row = banks_per_row, .mpfe_elements = mpfe_elements}))
    {
    }
    explicit RUN_SETUP(const sim::tb_io96_params& params) : device(std::make_unique<sim::tb_io96_device>(params)) {}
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

    // An IOSSM with calibration code and, in a bank the tile map names (rows 0 and 1 but pio_0_0),
    // a bottom PHY clock clocked by the PLL, reaching a UFI and clocking a non-CDR SERDES, and the
    // CPA's feedback looped back and driving a FIFO UFI.
    void phyclk_and_feedback(const std::string& bank, CDB_ATOM_NODE* cpa, CDB_ATOM_NODE* pll)
    {
        CGA_INTERFACE* cga = cga_current_interface();
        CDB_ATOM_NODE* iossm = atom(CDB_ATOM_IOSSM_ENUM, bank, BLC::iossm());
        cga->set_bool_data(iossm, CGA_BOOL_DATA_ENUM(962), true);
        cga->set_string_data(iossm, CGA_STRING_DATA_ENUM(44), std::string(1152, '0'));
        for (int field : {45, 46, 47})
            cga->set_string_data(iossm, CGA_STRING_DATA_ENUM(field), "00");
        if (!l_in_tile_map(bank))
            return;
        CDB_ATOM_NODE* phyclk = atom(CDB_ATOM_IO48_PHYCLK_ENUM, bank, BLC::phyclk(false));
        cga->set_enum_data(phyclk, CGA_ENUM_DATA_ENUM(1470), 4);
        cga->set_enum_data(phyclk, CGA_ENUM_DATA_ENUM(1460), 1);
        CDB_ATOM_NODE* ufi = design.add_atom(CDB_ATOM_UFI_ENUM, "u" + std::to_string(atoms++));
        cga->set_enum_data(ufi, CGA_ENUM_DATA_ENUM(1812), 4);
        design.connect(phyclk, DB_OUTPUT_PORT_TYPE(14801), 0, ufi, DB_IPORT_CLKIN, 0);
        design.connect(cpa, DB_OUTPUT_PORT_TYPE(689), 0, ufi, DB_IPORT_UFI_DATA_IN, 0);
        design.connect(cpa, DB_OUTPUT_PORT_TYPE(689), 0, cpa, DB_INPUT_PORT_TYPE(727), 0);
        design.connect(pll, DB_OUTPUT_PORT_TYPE(4388), 0, cpa, DB_INPUT_PORT_TYPE(5728), 0);
        design.connect(pll, DB_OUTPUT_PORT_TYPE(4388), 1, phyclk, DB_IPORT_CLKIN, 0);
        CDB_ATOM_NODE* serdes = atom(CDB_ATOM_IO_SERDES_DPA_ENUM, bank, BLC::serdes(false, 1, 0));
        cga->set_enum_data(serdes, CGA_ENUM_DATA_ENUM(1643), 0);
        design.connect(phyclk, DB_OUTPUT_PORT_TYPE(14797), 0, serdes, DB_IPORT_CLKIN, 0);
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
    // With the MPFE elements every bank's non-atom pass must have set its bank's port.
    bool inversions = setup.device->params().mpfe_elements;
    const sim::current_device_scope scope(*setup.device);
    setup.device->register_facts();
    sim::debug_disable_all();
    // The library's registrars make the modules; a reference keeps it linked.
    benchmark::DoNotOptimize(&U2B2_IOSS_UTILS::is_esram_or_ciopio);
    const size_t banks = size_t(setup.device->params().rows) * setup.device->params().banks_per_row;
    bool checked_passes = true;
    for (auto _ : state) {
        sim::configuration_result result = sim::configuration_run(
            setup.device->config_model(), *setup.design.top(), DEV_FAMILY_ENUM(29), DEV_DEVICE_ENUM(341));
        benchmark::DoNotOptimize(result.chip.get());
        state.PauseTiming();
        if (!result.ok || result.modules.empty()) {
            state.SkipWithError(result.modules.empty() ? "no configuration modules" : "a translation failed");
            break;
        }
        if (checked_passes) {
            // The register passes ran on every bank: no design here uses more than one of a bank's
            // 2,160 UFI write cells, each unused one giving four entries.
            size_t unregistered = 0;
            for (const auto& [key, values] : result.port_map->entries())
                if (key.unregister_flag == 1)
                    unregistered += values.size();
            if (unregistered < banks * 2159 * 4) {
                state.SkipWithError("the register passes wrote too few entries");
                break;
            }
            checked_passes = false;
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
        if (inversions) {
            size_t set = 0;
            std::istringstream dump(result.chip->dump());
            for (std::string line; std::getline(dump, line);)
                if (line.rfind("rpi ", 0) == 0 &&
                    (line.find(" dft_c2p=1") != std::string::npos || line.find(" mpfe_mux=1") != std::string::npos))
                    ++set;
            if (set != banks) {
                state.SkipWithError("a bank's core-to-DB port was not set");
                break;
            }
            inversions = false;
        }
        result = sim::configuration_result();
        sim::journal().reset();
        state.ResumeTiming();
    }
    state.counters["atoms"] = setup.atoms;
    state.counters["banks"] = double(setup.device->params().rows * setup.device->params().banks_per_row);
}

void l_run_banks(benchmark::State& state, bool lanes, bool phyclks = false, bool mpfe_elements = false)
{
    const unsigned banks = unsigned(state.range(0));
    const unsigned per_row = banks >= 96 ? 12 : 6;
    // The placements of an earlier size's design (by atom id) must not place this one's atoms.
    sim::configuration_reset();
    RUN_SETUP setup(banks / per_row, per_row, phyclks ? std::set<int>{58} : std::set<int>{}, mpfe_elements);
    for (const sim::tb_io96_instance& bank : setup.device->instances()) {
        if (bank.kind != sim::tb_io96_kind::bank)
            continue;
        for (bool top : {false, true})
            for (unsigned lane = 1; lane <= 4; ++lane)
                setup.pad_pair(bank.name, top, lane, lane, 0, true);
        cga_current_interface()->set_bool_data(
            setup.atom(CDB_ATOM_IO_PAD_ENUM, bank.name, BLC::gpio_register(false, 1, 5, 1, "PAD")), k_rzq, true);
        setup.atom(CDB_ATOM_TILE_CTRL_ENUM, bank.name, BLC::tile_ctrl(false));
        // With PHY clocks, a CPA of a tile the map does not know would answer their CPA search
        // (tile id -1, whose even part is 0) and stop the run.
        CDB_ATOM_NODE* cpa = phyclks && !l_in_tile_map(bank.name)
                                 ? nullptr
                                 : setup.atom(CDB_ATOM_CPA_ENUM, bank.name, BLC::cpa(false));
        CDB_ATOM_NODE* pll = setup.atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, bank.name, BLC::iopll(false));
        if (phyclks) {
            setup.phyclk_and_feedback(bank.name, cpa, pll);
        } else {
            // The hard blocks the timing maps visit (the PHY-clock banks hold their own IOSSM).
            setup.atom(CDB_ATOM_IOSSM_ENUM, bank.name, BLC::iossm());
            setup.atom(CDB_ATOM_IO_SERDES_DPA_ENUM, bank.name, BLC::serdes(true, 2, 1));
            setup.atom(CDB_ATOM_TILE_CTRL_ENUM, bank.name, BLC::tile_ctrl(true));
        }
        if (lanes)
            for (bool top : {false, true})
                for (unsigned lane = 1; lane <= 4; ++lane)
                    setup.lane_with_ufi(bank.name, bank.group, top, lane, lane % 2 == 0);
    }
    l_run(state, setup, lanes);
}

void BM_ConfigurationRunBanks(benchmark::State& state) { l_run_banks(state, false); }

void BM_ConfigurationRunBanksWithLanes(benchmark::State& state) { l_run_banks(state, true); }

void BM_ConfigurationRunBanksWithPhyClocks(benchmark::State& state) { l_run_banks(state, false, true); }

void BM_ConfigurationRunBanksWithMpfeElements(benchmark::State& state) { l_run_banks(state, false, false, true); }
// The register sites of every GPIO position of every bank: "<bank>|<i|o|e><n>".
sim::tb_io96_params l_gpio_params(unsigned rows, unsigned per_row)
{
    sim::tb_io96_params p{.device = 341, .rows = rows, .banks_per_row = per_row};
    for (unsigned s = 0; s < rows; ++s)
        for (unsigned b = 0; b < per_row; ++b) {
            const std::string bank = "pio_" + std::to_string(s) + "_" + std::to_string(b);
            for (const char* port : {"core_clk[1]", "ena", "d_hi", "d_lo", "o_data", "oe_d"})
                p.top_level_ports.push_back({bank, port, true});
            for (const char* port : {"rx_hi", "rx_lo"})
                p.top_level_ports.push_back({bank, port, false});
            for (unsigned n = 0; n < 96; ++n) {
                const std::string at = bank + "|";
                // The clocks through a lane-clock multiplexer, whose select population sets.
                const std::string mux = "io48bot_lane0__core_to_io12lane__core_clk_1";
                p.register_sites.push_back({at + "i" + std::to_string(n), bank,
                                            {{7, "core_clk[1]"}, {8, "ena"}, {73, "d_hi"}, {74, "d_lo"}},
                                            {{514, "rx_hi"}, {513, "rx_lo"}}, mux});
                p.register_sites.push_back({at + "o" + std::to_string(n), bank,
                                            {{7, "core_clk[1]"}, {8, "ena"}, {558, "o_data"}}, {}, mux});
                p.register_sites.push_back({at + "e" + std::to_string(n), bank,
                                            {{7, "core_clk[1]"}, {8, "ena"}, {20, "oe_d"}}, {}, mux});
            }
        }
    return p;
}

void BM_ConfigurationRunGpioRegisters(benchmark::State& state)
{
    const unsigned banks = unsigned(state.range(0));
    const unsigned per_row = banks >= 96 ? 12 : 6;
    RUN_SETUP setup(l_gpio_params(banks / per_row, per_row));
    for (const sim::tb_io96_instance& bank : setup.device->instances()) {
        if (bank.kind != sim::tb_io96_kind::bank)
            continue;
        // The bank's core logic: one driver per bank, as a design's clock and enable nets are.
        CDB_ATOM_NODE* core = setup.design.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "core_" + bank.name);
        unsigned n = 0;
        for (bool top : {false, true})
            for (unsigned lane = 1; lane <= 4; ++lane)
                for (unsigned group = 0; group < 6; ++group)
                    for (unsigned wrapper = 0; wrapper < 2; ++wrapper, ++n) {
                        const auto reg = [&](const char* leaf) { return BLC::gpio_register(top, lane, group, wrapper, leaf); };
                        CDB_ATOM_NODE* pad = setup.atom(CDB_ATOM_IO_PAD_ENUM, bank.name, reg("PAD"));
                        cga_current_interface()->set_enum_data(pad, CGA_ENUM_DATA_ENUM(313), 2);
                        cga_current_interface()->set_enum_data(pad, CGA_ENUM_DATA_ENUM(315), 3);
                        // The buffers' timing maps class the pad by its I/O standard.
                        cga_current_interface()->set_enum_data(pad, k_io_standard, 4);
                        const std::string buffer = BLC::io_buffer(top, lane, group, wrapper);
                        CDB_ATOM_NODE* ibuf = setup.atom(CDB_ATOM_IO_IBUF_ENUM, bank.name, buffer);
                        CDB_ATOM_NODE* obuf = setup.atom(CDB_ATOM_IO_OBUF_ENUM, bank.name, buffer);
                        const std::string site = bank.name + "|";
                        CDB_ATOM_NODE* ddio = setup.atom(CDB_ATOM_DDIO_IN_ENUM, site + "i" + std::to_string(n),
                                                         reg("IPATH/DDIO_IN_FR"));
                        CDB_ATOM_NODE* out_ff = setup.atom(CDB_ATOM_IO_OUTPUT_FF_ENUM, site + "o" + std::to_string(n),
                                                           reg("OPATH/FF"));
                        CDB_ATOM_NODE* oe_ff = setup.atom(CDB_ATOM_IO_OE_FF_ENUM, site + "e" + std::to_string(n),
                                                          reg("OEPATH/FF"));
                        setup.design.connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
                        setup.design.connect(ibuf, DB_OPORT_BUF_OUT, 0, ddio, DB_IPORT_REG_DATA_IN, 0);
                        setup.design.connect(obuf, DB_OPORT_BUF_OUT, 0, pad, DB_IPORT_PAD_IN, 0);
                        setup.design.connect(out_ff, DB_OPORT_REG_OUT, 0, obuf, DB_IPORT_OBUF_IN, 0);
                        setup.design.connect(oe_ff, DB_OPORT_REG_OUT, 0, obuf, DB_INPUT_PORT_TYPE(22), 0);
                        for (CDB_ATOM_NODE* r : {ddio, out_ff, oe_ff})
                            for (DB_INPUT_PORT_TYPE port : {DB_IPORT_REG_CLK, DB_IPORT_REG_ENA})
                                setup.design.connect(core, DB_OUTPUT_PORT_TYPE(9), 0, r, port, 0);
                        for (CDB_ATOM_NODE* r : {out_ff, oe_ff})
                            setup.design.connect(core, DB_OUTPUT_PORT_TYPE(9), 0, r, DB_IPORT_REG_DATA_IN, 0);
                    }
    }
    l_run(state, setup);
}

void BM_ConfigurationRunAtoms(benchmark::State& state)
{
    const unsigned wanted = unsigned(state.range(0));
    sim::configuration_reset();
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
BENCHMARK(BM_ConfigurationRunBanksWithPhyClocks)->Arg(12)->Arg(96)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfigurationRunBanksWithMpfeElements)->Arg(12)->Arg(96)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfigurationRunGpioRegisters)->Arg(12)->Arg(96)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfigurationRunAtoms)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
