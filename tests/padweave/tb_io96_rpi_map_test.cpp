// The TB IO96 creator's programmable-inversion map: what rpi_map writes for atom terminals (the
// tracer, the walker and the MPFE backtrace behind a port, the fixed and forced ports, the rpi-hack
// exception), output buffers, inferred pseudo-differential outputs, address/command lanes with
// unused UFIs, configurations above a used MPFE, and the core-interface ports UFIs drive without an
// atom. Each case reads the recorded set_rpi_for_bcm_port and unset_rpi_bit calls.
#include <u2b2_ioss_tb_io96_config_creator_module.h>
#include <u2b2_ioss_tb_io96_rpi_map.h>
#include <u2b2_ioss_zsym_auto.h>

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <dbcm/dbcm_chip.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <hdb/hdb_instance_name.h>
#include <msg/msg_internal_error.h>
#include <u2b2/u2b2_blc_walker.h>
#include <u2b2/u2b2_port_map.h>

#include <sim/re_network_tracer.h>
#include <sim/routed_network.h>

#include <gtest/gtest.h>

#include "tb_translator_bench.h"

#include <functional>
#include <string>
#include <vector>

const char* host_header_error_tag() { return "TEST_PADWEAVE"; }

namespace {

using namespace U2B2_IOSS_UTILS;
namespace COMMON = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__common;

DB_INPUT_PORT_TYPE in(unsigned n) { return DB_INPUT_PORT_TYPE(n); }
DB_OUTPUT_PORT_TYPE out(unsigned n) { return DB_OUTPUT_PORT_TYPE(n); }

constexpr DEV_ELEMENT_ENUM k_wire = DEV_ELEMENT_IO96_RE;
constexpr DEV_ELEMENT_ENUM k_mpfe = DEV_ELEMENT_ENUM(3290);
constexpr DEV_ELEMENT_ENUM k_mpfe_backtrace = DEV_ELEMENT_ENUM(3295);
constexpr DEV_ELEMENT_ENUM k_side_tap = DEV_ELEMENT_ENUM(1544);
constexpr DEV_ELEMENT_ENUM k_core_interface = DEV_ELEMENT_ENUM(2997);

// Two banks, pio_0_0 at (10, 10) and pio_0_1 at (20, 10), with the creator of their type, a
// port-map database and the routing pieces each case adds.
struct RPI_BENCH : TB_TRANSLATOR_BENCH {
    U2B2_TB_IO96_CONFIG_CREATOR_MODULE creator{U2B2_TB_IO96_CONFIG_CREATOR_MODULE::BCM_SYMBOL(ZSYM::use(1, "tbio96fs_wr"))};
    U2B2_PORT_MAP_DB port_map;
    int ufi_impl = -1;
    int lane_impl = -1;
    unsigned names = 0;

    explicit RPI_BENCH(sim::tb_io96_params params = {.rows = 1, .banks_per_row = 2})
        : TB_TRANSLATOR_BENCH(std::move(params))
    {
        ufi_impl = device.add_implementation(
            {1, {{sim::port_direction::input, 14561, 4}, {sim::port_direction::output, 4207, 4}}});
        lane_impl = device.add_implementation({1, {{sim::port_direction::input, 14245, 4},
                                                   {sim::port_direction::input, 14246, 4}}});
        for (U2B2_CONFIG* c : db.get_configs())
            c->set_blc_walker(new U2B2_BLC_WALKER());
    }

    // A port of the bank's block, declared an inversion port when rpi is set.
    DBCM_PORT_HANDLE port(const std::string& name, bool rpi = false, const std::string& bank = "pio_0_0")
    {
        const int node = device.instance(bank).node;
        if (rpi)
            device.config_model().get_tree().add_port(node, ZSYM::use(1, name), true);
        return device.config_model().get_port_handle(node, ZSYM::use(1, name));
    }
    // The atom's input (port, index), driven from a core cell, inverted as asked, with its
    // top-level entries (none, one or several).
    CDB_ATOM_ITERM* input(CDB_ATOM_NODE* atom, unsigned port, bool inverted, std::vector<DBCM_PORT_HANDLE> tops,
                          uint16_t index = 0)
    {
        CDB_ATOM_NODE* core = design.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "core" + std::to_string(names++));
        CDB_ATOM_ITERM* term = design.connect(core, out(9), 0, atom, in(port), index);
        sim::set_iterm_inverted(term, inverted);
        for (const DBCM_PORT_HANDLE top : tops)
            port_map.map(U2B2_LOGICAL_PORT{atom->get_id(), term->get_port_symbol(), term->get_port_index(), 0, 0}, top,
                         U2B2_PORT_MAP_TYPE_TOP_LEVEL);
        return term;
    }
    uint32_t wire(DEV_ELEMENT_ENUM element = k_wire) { return device.add_wire(element); }
    // A chain from -> ... -> to of hops edges.
    void path(uint32_t from, uint32_t to, unsigned hops) { sim::add_path(device, from, to, hops); }
    // A top-level port of the routing graph (a pin of its own, block-level text as given).
    uint32_t top(const std::string& text) { return sim::add_text_pin(device, text, true); }
    struct UFI {
        uint32_t block, in, out;
    };
    // A UFI block at (x, y) with its pass-through pins.
    UFI ufi(uint16_t x, uint16_t y)
    {
        const uint32_t block = device.add_block({.element = DEV_ELEMENT_IO96, .x = x, .y = y, .implementation = ufi_impl});
        return {block, device.add_port_re(block, sim::port_direction::input, 14561, 0, DEV_ELEMENT_ENUM(3130)),
                device.add_port_re(block, sim::port_direction::output, 4207, 0, DEV_ELEMENT_ENUM(3131))};
    }
    // The tracer's routing element for the port (and the port for the element).
    void trace(DBCM_PORT_HANDLE port, uint32_t gid) { sim::re_tracer_set_port_re(port, gid); }

    // Makes the device current again, so that its place information holds the blocks added since,
    // with its route part loaded.
    void refresh()
    {
        sim::set_current_device(nullptr);
        sim::set_current_device(&device);
        DMGR_UTILITY::get_current_device()->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
    }
    void run(const std::string& bank = "pio_0_0")
    {
        refresh();
        sim::journal().reset();
        creator.rpi_map(&port_map, config(bank), &chip, nullptr);
    }
    // The recorded writes, in order: "set <block>:<port> invert=<0|1> flag=<0|1>" and
    // "unset <block> <port>".
    std::vector<std::string> calls() const
    {
        std::vector<std::string> found;
        for (const sim::event& e : sim::journal().events) {
            if (e.category == "rpi" && e.text.rfind("set_rpi_for_bcm_port ", 0) == 0)
                found.push_back("set " + e.text.substr(21));
            else if (e.category == "chip" && e.text.rfind("unset rpi ", 0) == 0)
                found.push_back("unset " + e.text.substr(10));
        }
        return found;
    }
    size_t tracer_queries() const { return sim::journal().events_of("re_tracer").size(); }
};

class TbIo96RpiMapTest : public TB_TRANSLATOR_TEST {
protected:
    void TearDown() override
    {
        sim::re_tracer_reset();
        g_pa_dprio_clk_rpi_hack_enabled = false;
        TB_TRANSLATOR_TEST::TearDown();
    }
};

using V = std::vector<std::string>;

// One terminal of an atom in pio_0_0 and the writes rpi_map makes for it.
struct TERMINAL_CASE {
    const char* what;
    std::function<void(RPI_BENCH&)> build;
    V expected;
    bool asks_tracer = true;
};

TEST_F(TbIo96RpiMapTest, AtomTerminalsProgramTheMultiplexerBehindTheirOneTopLevelPort)
{
    const TERMINAL_CASE cases[] = {
        {"an inverted input on an inversion port is set there, without the tracer",
         [](RPI_BENCH& b) {
             b.input(b.atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, ""), 14261, true, {b.port("c2p_pll", true)});
         },
         {"set pio_0_0:c2p_pll invert=1 flag=0"}, false},
        {"an inverted input behind the tracer's multiplexer sets the multiplexer",
         [](RPI_BENCH& b) {
             const DBCM_PORT_HANDLE q = b.port("c2p_q");
             sim::re_tracer_set_rpi_mux(q, b.port("mux_q", true));
             b.input(b.atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, ""), 14261, true, {q});
         },
         {"set pio_0_0:mux_q invert=1 flag=0"}},
        {"the tracer naming the port itself: the walker's element names the multiplexer",
         [](RPI_BENCH& b) {
             const DBCM_PORT_HANDLE q = b.port("c2p_q");
             const DBCM_PORT_HANDLE m = b.port("mux_w", true);
             const uint32_t gq = b.wire();
             const uint32_t gm = b.wire();
             b.trace(q, gq);
             b.trace(m, gm);
             sim::blc_walker_add_backward(gq, gm);
             b.input(b.atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, ""), 14261, true, {q});
         },
         {"set pio_0_0:mux_w invert=1 flag=0"}},
        {"the walker finding nothing: the MPFE backtrace's top-level port",
         [](RPI_BENCH& b) {
             const DBCM_PORT_HANDLE q = b.port("c2p_q");
             const DBCM_PORT_HANDLE m = b.port("mux_b", true);
             const uint32_t gq = b.wire();
             const uint32_t f1 = b.wire(k_mpfe_backtrace);
             const uint32_t f2 = b.wire();
             const uint32_t f3 = b.wire();
             const uint32_t t = b.top("T_B");
             b.device.connect(f1, gq);
             b.device.connect(f2, f1);
             b.device.connect(f3, f2);
             b.path(t, f3, 2);
             b.trace(q, gq);
             b.trace(m, t);
             b.input(b.atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, ""), 14261, true, {q});
         },
         {"set pio_0_0:mux_b invert=1 flag=0"}},
        {"a first fan-in of another kind: the port itself, which is no inversion port: nothing",
         [](RPI_BENCH& b) {
             const DBCM_PORT_HANDLE q = b.port("c2p_q");
             const uint32_t gq = b.wire();
             b.device.connect(b.wire(), gq);
             b.trace(q, gq);
             b.input(b.atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, ""), 14261, true, {q});
         },
         {}},
        {"a multiplexer that is no inversion port: nothing",
         [](RPI_BENCH& b) {
             const DBCM_PORT_HANDLE q = b.port("c2p_q");
             sim::re_tracer_set_rpi_mux(q, b.port("mux_plain"));
             b.input(b.atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, ""), 14261, true, {q});
         },
         {}},
        {"two top-level values: nothing",
         [](RPI_BENCH& b) {
             b.input(b.atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, ""), 14261, true,
                     {b.port("c2p_a", true), b.port("c2p_b", true)});
         },
         {}, false},
        {"no top-level value: nothing",
         [](RPI_BENCH& b) { b.input(b.atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, ""), 14261, true, {}); }, {}, false},
        {"a non-inverted ordinary input: nothing",
         [](RPI_BENCH& b) {
             b.input(b.atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, ""), 14261, false, {b.port("c2p_pll", true)});
         },
         {}, false},
        {"a non-inverted TILE_CTRL 14543: programmed not inverted",
         [](RPI_BENCH& b) { b.input(b.atom(CDB_ATOM_TILE_CTRL_ENUM, ""), 14543, false, {b.port("c2p_tc", true)}); },
         {"set pio_0_0:c2p_tc invert=0 flag=0"}, false},
        {"a non-inverted CPA 727 and UFI 14563: programmed not inverted",
         [](RPI_BENCH& b) {
             b.input(b.atom(CDB_ATOM_CPA_ENUM, ""), 727, false, {b.port("c2p_cpa", true)});
             b.input(b.atom(CDB_ATOM_UFI_ENUM, ""), 14563, false, {b.port("c2p_ufi", true)});
         },
         {"set pio_0_0:c2p_cpa invert=0 flag=0", "set pio_0_0:c2p_ufi invert=0 flag=0"}, false},
        {"a non-inverted UFI input outside the fixed four: nothing",
         [](RPI_BENCH& b) { b.input(b.atom(CDB_ATOM_UFI_ENUM, ""), 14561, false, {b.port("c2p_ufi", true)}); },
         {}, false},
        {"eSRAM 5732 on a port that is no inversion port: set on it, nothing asked",
         [](RPI_BENCH& b) { b.input(b.atom(CDB_ATOM_ESRAM_ENUM, ""), 5732, false, {b.port("c2p_esram")}); },
         {"set pio_0_0:c2p_esram invert=0 flag=0"}, false},
        {"the rpi-hack flag on: an inverted pa_dprio_clk skipped",
         [](RPI_BENCH& b) {
             g_pa_dprio_clk_rpi_hack_enabled = true;
             b.input(b.atom(CDB_ATOM_TILE_CTRL_ENUM, ""), 14545, true, {b.port("c2p_dprio", true)});
         },
         {}, false},
        {"the rpi-hack flag off: pa_dprio_clk like any other input",
         [](RPI_BENCH& b) { b.input(b.atom(CDB_ATOM_TILE_CTRL_ENUM, ""), 14545, true, {b.port("c2p_dprio", true)}); },
         {"set pio_0_0:c2p_dprio invert=1 flag=0"}, false},
    };
    for (const TERMINAL_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        sim::re_tracer_reset();
        sim::configuration_reset();
        RPI_BENCH b;
        c.build(b);
        b.run();
        EXPECT_EQ(b.calls(), c.expected);
        if (!c.asks_tracer) {
            EXPECT_EQ(b.tracer_queries(), 0u);
        }
        g_pa_dprio_clk_rpi_hack_enabled = false;
    }
}

TEST_F(TbIo96RpiMapTest, APortThatLeadsToNoMultiplexerOrNeedsAMissingWalkerIsAnInternalError)
{
    {
        RPI_BENCH b;
        const DBCM_PORT_HANDLE q = b.port("c2p_q");
        sim::re_tracer_set_rpi_mux(q, DBCM_INVALID_PORT);
        b.input(b.atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, ""), 14261, true, {q});
        try {
            b.run();
            ADD_FAILURE() << "no internal error";
        } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
            EXPECT_EQ(e.text(), "Trying to invert port pio_0_0:c2p_q, which doesn't connect to RPI mux!");
        }
    }
    sim::re_tracer_reset();
    {
        RPI_BENCH b;
        b.config()->set_blc_walker(nullptr);
        b.input(b.atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, ""), 14261, true, {b.port("c2p_q")});
        try {
            b.run();
            ADD_FAILURE() << "no internal error";
        } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
            EXPECT_EQ(e.text(), "BLC_WALKER is not set!");
        }
    }
}

TEST_F(TbIo96RpiMapTest, AConfigurationWithoutAtomsIsLeftAlone)
{
    // The generator's core-to-DB element of each bank, fed by a UFI of the bank with the inversion
    // port dft_c2p behind it, which a configuration with atoms would set.
    RPI_BENCH b({.rows = 1, .banks_per_row = 2, .mpfe_elements = true});
    b.run();
    EXPECT_EQ(b.calls(), V{});
}

// The output buffer clears its top-level ports' earlier settings and programs the output enable
// negated.
TEST_F(TbIo96RpiMapTest, OutputBuffersClearTheirPortsAndInvertTheOutputEnable)
{
    struct CASE {
        const char* what;
        bool data_inverted, oe_inverted;
        V expected;
    };
    const CASE cases[] = {
        {"neither inverted: data cleared only, output enable cleared then inverted", false, false,
         {"unset pio_0_0 c2p_data", "unset pio_0_0 c2p_oe", "set pio_0_0:c2p_oe invert=1 flag=0"}},
        {"both inverted: data cleared then inverted, output enable cleared only", true, true,
         {"unset pio_0_0 c2p_data", "set pio_0_0:c2p_data invert=1 flag=0", "unset pio_0_0 c2p_oe"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        RPI_BENCH b;
        const DBCM_PORT_HANDLE data = b.port("c2p_data", true);
        const DBCM_PORT_HANDLE oe = b.port("c2p_oe", true);
        // Settings from before the pass.
        b.chip.get_rpi(b.device.instance("pio_0_0").node).set_rpi_bit(data, true);
        b.chip.get_rpi(b.device.instance("pio_0_0").node).set_rpi_bit(oe, false);
        CDB_ATOM_NODE* obuf = b.atom(CDB_ATOM_IO_OBUF_ENUM, "");
        b.input(obuf, 9, c.data_inverted, {data});
        b.input(obuf, 22, c.oe_inverted, {oe});
        b.run();
        EXPECT_EQ(b.calls(), c.expected);
    }
}

TEST_F(TbIo96RpiMapTest, AnOutputBufferKeepsABitAnEarlierTerminalOfThePassWrote)
{
    RPI_BENCH b;
    const DBCM_PORT_HANDLE shared = b.port("c2p_shared", true);
    // The PLL comes first (smaller atom id) and inverts the port; the buffer's data input on the
    // same port is not inverted and must not take the PLL's bit away.
    b.input(b.atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, ""), 14261, true, {shared});
    b.input(b.atom(CDB_ATOM_IO_OBUF_ENUM, ""), 9, false, {shared});
    b.run();
    EXPECT_EQ(b.calls(), V{"set pio_0_0:c2p_shared invert=1 flag=0"});
    EXPECT_TRUE(b.chip.get_rpi(b.device.instance("pio_0_0").node).get_rpi_bit(shared));
}

TEST_F(TbIo96RpiMapTest, InferredPseudoDifferentialOutputsProgramTheirOutputEnableASecondTime)
{
    struct CASE {
        const char* what;
        bool inferred;
        bool oe_inverted;
        V expected;
    };
    const CASE cases[] = {
        {"inferred, not inverted: nothing in the ordinary pass, then negated with the flag", true, false,
         {"set pio_0_0:c2p_pdo invert=1 flag=1"}},
        // The negated flag is false and pdo_oe_in is no fixed port: the second visit writes nothing.
        {"inferred, inverted: inverted in the ordinary pass only", true, true, {"set pio_0_0:c2p_pdo invert=1 flag=0"}},
        {"without the name flag an ordinary atom", false, true, {"set pio_0_0:c2p_pdo invert=1 flag=0"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        RPI_BENCH b;
        CDB_ATOM_NODE* pdo = b.atom(CDB_ATOM_PSEUDO_DIFF_OUT_ENUM, "");
        if (c.inferred)
            pdo->get_instance_name()->set_flags(HDB_INSTANCE_NAME_FLAG::INFERRED_BY_SYNTHESIS);
        b.input(pdo, 850, c.oe_inverted, {b.port("c2p_pdo", true)});
        b.run();
        EXPECT_EQ(b.calls(), c.expected);
    }
}

// An address/command lane: its core read input 14245[i] is fed through UFIs; the top-level port
// behind each UFI that carries no atom is inverted with the flag.
TEST_F(TbIo96RpiMapTest, AddressCommandLanesInvertThePortsBehindTheirUnusedUfis)
{
    struct CASE {
        const char* what;
        const char* interface_kind;
        bool ufi_used;
        V expected;
    };
    const CASE cases[] = {
        {"kind 8, UFI without an atom", "8", false, {"set pio_0_0:c2p_ac invert=1 flag=1"}},
        {"kind 8, UFI with an atom", "8", true, {}},
        {"kind 7: an ordinary atom", "7", false, {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        sim::re_tracer_reset();
        sim::configuration_reset();
        RPI_BENCH b;
        const uint32_t lane_block =
            b.device.add_block({.element = DEV_ELEMENT_IO96, .x = 300, .y = 300, .implementation = b.lane_impl});
        const uint32_t g = b.device.add_port_re(lane_block, sim::port_direction::input, 14245, 1, k_wire);
        const RPI_BENCH::UFI u = b.ufi(200, 200);
        // g <- s <- wire <- UFI out ... UFI in <- f <- top-level port.
        const uint32_t s = b.wire();
        b.device.connect(s, g);
        b.path(u.out, s, 2);
        const uint32_t f = b.wire();
        b.device.connect(f, u.in);
        const uint32_t t = b.top("C2P_AC");
        b.path(t, f, 1);
        b.trace(b.port("c2p_ac", true), t);

        CDB_ATOM_NODE* lane = b.atom(CDB_ATOM_IO_12_LANE_ENUM, "");
        ASSERT_TRUE(b.design.set_parameter(lane, "io_12_lane_interface_kind", c.interface_kind));
        lane->set_location(DEV_ELEMENT_IO96, lane_block);
        b.input(lane, 14245, false, {}, 1);
        if (c.ufi_used) {
            CDB_ATOM_NODE* ufi_atom = b.atom(CDB_ATOM_UFI_ENUM, "");
            sim::set_atom_placement(ufi_atom->get_id(), "", u.block, "");
        }
        b.run();
        EXPECT_EQ(b.calls(), c.expected);
    }
}

TEST_F(TbIo96RpiMapTest, TheUfiInputSearchLooksAtEachElementOnceOnReconvergentFanIn)
{
    RPI_BENCH b;
    // Nine diamonds in a row: 2^9 paths lead from the start to the UFI 19 hops behind them.
    const RPI_BENCH::UFI u = b.ufi(200, 200);
    uint32_t at = b.wire();
    const uint32_t start = at;
    for (int i = 0; i < 9; ++i) {
        const uint32_t left = b.wire(), right = b.wire(), join = b.wire();
        b.device.connect(left, at);
        b.device.connect(right, at);
        b.device.connect(join, left);
        b.device.connect(join, right);
        at = join;
    }
    b.device.connect(u.out, at);
    b.refresh();
    EXPECT_EQ(l_get_ufi_inputs_feeding(start), std::set<unsigned>{u.in});
    // Past 20 hops nothing is collected.
    const RPI_BENCH::UFI far = b.ufi(210, 200);
    const uint32_t far_start = b.wire();
    b.path(far.out, far_start, 20);
    EXPECT_EQ(l_get_ufi_inputs_feeding(far_start), std::set<unsigned>{});
    const uint32_t near_start = b.wire();
    b.path(far.out, near_start, 19);
    EXPECT_EQ(l_get_ufi_inputs_feeding(near_start), std::set<unsigned>{far.in});
}

// Above a used MPFE: a multiplexer the tracer names is left alone when the MPFE (3290) lies
// within 5 fan-out hops of it; an inversion port itself is set whatever lies beyond it.
TEST_F(TbIo96RpiMapTest, MultiplexersFeedingAUsedMpfeKeepTheirBitUnset)
{
    struct CASE {
        const char* what;
        ZSYM relation;   // null: no property
        unsigned hops;   // from the multiplexer's element to the MPFE
        bool through_side_tap;
        bool direct;     // the top-level port is the inversion port itself
        V expected;
    };
    const V set_mux{"set pio_0_0:mux_m invert=1 flag=0"};
    const CASE cases[] = {
        {"above used tile AB, 5 hops", COMMON::ABOVE_USED_TILEAB, 5, false, false, {}},
        {"above used tile C, 1 hop", COMMON::ABOVE_USED_TILEC, 1, false, false, {}},
        {"above used tile AB, 6 hops", COMMON::ABOVE_USED_TILEAB, 6, false, false, set_mux},
        {"above used tile AB, 5 hops through a side tap", COMMON::ABOVE_USED_TILEAB, 5, true, false, set_mux},
        {"above tile AB, not used, 5 hops", COMMON::ABOVE_TILEAB, 5, false, false, set_mux},
        {"no relation, 1 hop", ZSYM(), 1, false, false, set_mux},
        {"above used tile AB, the inversion port itself", COMMON::ABOVE_USED_TILEAB, 1, false, true,
         {"set pio_0_0:mux_m invert=1 flag=0"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        sim::re_tracer_reset();
        RPI_BENCH b;
        if (!c.relation.is_null())
            b.config()->properties().set_symbol(COMMON::MPFE_RELATION, c.relation);
        const DBCM_PORT_HANDLE q = b.port("c2p_q");
        const DBCM_PORT_HANDLE m = b.port("mux_m", true);
        const uint32_t gm = b.wire();
        const uint32_t mpfe = b.wire(k_mpfe);
        if (c.through_side_tap) {
            const uint32_t tap = b.wire(k_side_tap);
            b.device.connect(gm, tap);
            b.path(tap, mpfe, c.hops - 1);
        } else {
            b.path(gm, mpfe, c.hops);
        }
        b.trace(m, gm);
        sim::re_tracer_set_rpi_mux(q, m);
        b.input(b.atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, ""), 14261, true, {c.direct ? m : q});
        b.run();
        EXPECT_EQ(b.calls(), c.expected);
    }
}

TEST_F(TbIo96RpiMapTest, TheForwardSearchCountsHopsAndIgnoresSideTaps)
{
    RPI_BENCH b;
    const DBCM_PORT_HANDLE p = b.port("p");
    const uint32_t g = b.wire();
    // A side branch reaches the MPFE in 2 hops through a tap (not entered); the main one in 4.
    const uint32_t tap = b.wire(k_side_tap);
    const uint32_t mpfe = b.wire(k_mpfe);
    b.device.connect(g, tap);
    b.device.connect(tap, mpfe);
    b.path(g, mpfe, 4);
    b.trace(p, g);
    b.refresh();
    EXPECT_TRUE(l_forwardtrace_to_mpfe_atom(p, 5));
    EXPECT_TRUE(l_forwardtrace_to_mpfe_atom(p, 4));
    EXPECT_FALSE(l_forwardtrace_to_mpfe_atom(p, 3));
    // A port without an element: nothing found.
    EXPECT_FALSE(l_forwardtrace_to_mpfe_atom(b.port("none"), 5));
}

// The core-interface ports UFIs drive without an atom: two banks, each with a "dft_core2db"
// element fed by a UFI of its own.
struct NON_ATOM_BENCH : RPI_BENCH {
    using UFI = RPI_BENCH::UFI;
    // A core-interface element with the text, fed by a UFI at (x, y), with the top-level port top
    // behind the UFI (none when top is empty).
    uint32_t element(const std::string& text, uint16_t x, uint16_t y, const std::string& top_text)
    {
        const RPI_BENCH::UFI u = ufi(x, y);
        const uint32_t e = sim::add_text_pin(device, text, false, k_core_interface);
        path(u.out, e, 2);
        if (!top_text.empty())
            path(existing_top(top_text), u.in, 2);
        return e;
    }
    uint32_t existing_top(const std::string& text)
    {
        auto it = tops.find(text);
        if (it == tops.end())
            it = tops.emplace(text, top(text)).first;
        return it->second;
    }
    std::map<std::string, uint32_t> tops;
    // An atom without inputs, so that the configuration holds one.
    void some_atom(const std::string& bank = "pio_0_0") { atom(CDB_ATOM_TILE_CTRL_ENUM, "", bank); }
};

TEST_F(TbIo96RpiMapTest, CoreInterfacePortsOfTheBanksOwnUfisAreInverted)
{
    NON_ATOM_BENCH b;
    b.element("ufi_a_dft_core2db_0", 10, 10, "C2P_A");
    b.element("ufi_b_dft_core2db_0", 20, 10, "C2P_B");        // the bank beside it
    b.element("ufi_c_core2ab", 10, 10, "C2P_C");              // no "dft_core2db"
    b.element("ufi_d_dft_core2db_1", 10, 10, "C2P_A");        // the same port a second time
    b.element("ufi_e_dft_core2db_2", 10, 10, "");             // no top-level port
    b.element("ufi_f_dft_core2db_3", 10, 10, "C2P_F");        // a port that is no inversion port
    b.port("c2p_a", true);
    b.port("c2p_b", true);
    b.port("c2p_b", true, "pio_0_1");
    b.port("c2p_c", true);
    b.some_atom();
    b.run();
    EXPECT_EQ(b.calls(), (V{"set pio_0_0:c2p_a invert=1 flag=0", "set pio_0_0:c2p_a invert=1 flag=0"}));

    b.some_atom("pio_0_1");
    b.run("pio_0_1");
    EXPECT_EQ(b.calls(), V{"set pio_0_1:c2p_b invert=1 flag=0"});
}

TEST_F(TbIo96RpiMapTest, CoreInterfacePortsReachedThroughTheMpfeBacktrace)
{
    struct CASE {
        const char* what;
        ZSYM relation;
        unsigned hops_to_mpfe;   // 0: no MPFE
        V expected;
    };
    const CASE cases[] = {
        {"not above a used MPFE", ZSYM(), 1, {"set pio_0_0:mux_n invert=1 flag=0"}},
        {"above a used MPFE, the multiplexer 5 hops before it", COMMON::ABOVE_USED_TILEC, 5, {}},
        {"above a used MPFE, the multiplexer 6 hops before it", COMMON::ABOVE_USED_TILEC, 6,
         {"set pio_0_0:mux_n invert=1 flag=0"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        sim::re_tracer_reset();
        NON_ATOM_BENCH b;
        if (!c.relation.is_null())
            b.config()->properties().set_symbol(COMMON::MPFE_RELATION, c.relation);
        b.element("ufi_a_dft_core2db_0", 10, 10, "C2P_N");
        // The named port is no inversion port: its element's first fan-ins lead through a 3295
        // element to the multiplexer's top-level port.
        const DBCM_PORT_HANDLE named = b.port("c2p_n");
        const DBCM_PORT_HANDLE mux = b.port("mux_n", true);
        const uint32_t gn = b.wire();
        const uint32_t f1 = b.wire(k_mpfe_backtrace);
        const uint32_t f2 = b.wire();
        const uint32_t f3 = b.wire();
        const uint32_t t = b.top("MUX_N");
        b.device.connect(f1, gn);
        b.device.connect(f2, f1);
        b.device.connect(f3, f2);
        b.device.connect(t, f3);
        b.trace(named, gn);
        b.trace(mux, t);
        if (c.hops_to_mpfe > 0)
            b.path(t, b.wire(k_mpfe), c.hops_to_mpfe);
        b.some_atom();
        b.run();
        EXPECT_EQ(b.calls(), c.expected);
    }
}

TEST_F(TbIo96RpiMapTest, AnEsramConfigurationGetsNoNonAtomPorts)
{
    RPI_BENCH b;
    const RPI_BENCH::UFI u = b.ufi(b.device.instance("esram_0").x, b.device.instance("esram_0").y);
    const uint32_t e = sim::add_text_pin(b.device, "ufi_dft_core2db_0", false, k_core_interface);
    b.device.connect(u.out, e);
    b.path(b.top("C2P_E"), u.in, 1);
    b.port("c2p_e", true, "esram_0");
    b.atom(CDB_ATOM_ESRAM_ENUM, "", "esram_0");
    b.run("esram_0");
    EXPECT_EQ(b.calls(), V{});
}

TEST_F(TbIo96RpiMapTest, TheNonAtomIndexIsBuiltOncePerDieAndReadPerBank)
{
    NON_ATOM_BENCH b;
    const uint32_t a = b.element("ufi_a_dft_core2db_0", 10, 10, "C2P_A");
    const uint32_t c = b.element("ufi_c_dft_core2db_0", 20, 10, "C2P_C");
    const uint32_t a2 = b.element("ufi_a2_dft_core2db_1", 10, 10, "C2P_A");
    b.refresh();
    const std::shared_ptr<const NON_ATOM_PORT_INDEX> index = l_non_atom_port_index(nullptr);
    EXPECT_EQ(l_non_atom_port_index(index), index);
    EXPECT_EQ(l_get_non_atom_port_re_gids(b.config("pio_0_0"), &b.chip, *index), (std::vector<unsigned>{a, a2}));
    EXPECT_EQ(l_get_non_atom_port_re_gids(b.config("pio_0_1"), &b.chip, *index), std::vector<unsigned>{c});
    EXPECT_EQ(l_get_non_atom_port_top_level_port_strings_by_traversal_for_rpi(b.config("pio_0_0"), &b.chip, *index),
              (std::vector<std::string>{"c2p_a", "c2p_a"}));
}

// The generator's MPFE elements on device 341 (pio_1_5 above tile AB, pio_1_4 above tile C): each
// bank's core-to-DB element is fed by its own UFI with the port dft_c2p behind it; above the MPFE
// that port is none of the inversion ports and its element's first fan-in (3295) leads back to the
// multiplexer mpfe_mux, four hops before the hub (3290).
TEST_F(TbIo96RpiMapTest, TheGeneratorsMpfeElementsGiveTheNonAtomPortsAndTheBacktraceAboveTheMpfe)
{
    struct CASE {
        const char* what;
        const char* bank;
        ZSYM relation;   // null: no property
        bool terminal;   // an inverted PLL input entered under dft_c2p as well
        V expected;
    };
    const V mux_5{"set pio_1_5:mpfe_mux invert=1 flag=0"};
    const CASE cases[] = {
        {"an ordinary bank: its own port", "pio_0_0", ZSYM(), false, {"set pio_0_0:dft_c2p invert=1 flag=0"}},
        {"an ordinary bank, with the terminal: the port twice", "pio_0_0", ZSYM(), true,
         {"set pio_0_0:dft_c2p invert=1 flag=0", "set pio_0_0:dft_c2p invert=1 flag=0"}},
        {"above tile AB, not used: the multiplexer", "pio_1_5", COMMON::ABOVE_TILEAB, false, mux_5},
        {"above tile AB, not used, with the terminal: the multiplexer from both passes", "pio_1_5",
         COMMON::ABOVE_TILEAB, true, {mux_5[0], mux_5[0]}},
        {"above used tile AB: nothing", "pio_1_5", COMMON::ABOVE_USED_TILEAB, false, {}},
        {"above used tile AB, with the terminal: nothing", "pio_1_5", COMMON::ABOVE_USED_TILEAB, true, {}},
        {"above used tile C: nothing", "pio_1_4", COMMON::ABOVE_USED_TILEC, false, {}},
        {"above tile C, not used: the multiplexer", "pio_1_4", COMMON::ABOVE_TILEC, false,
         {"set pio_1_4:mpfe_mux invert=1 flag=0"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        sim::re_tracer_reset();
        sim::configuration_reset();
        RPI_BENCH b({.mpfe_elements = true});
        if (!c.relation.is_null())
            b.config(c.bank)->properties().set_symbol(COMMON::MPFE_RELATION, c.relation);
        if (c.terminal)
            b.input(b.atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "", c.bank), 14261, true, {b.port("dft_c2p", false, c.bank)});
        else
            b.atom(CDB_ATOM_TILE_CTRL_ENUM, "", c.bank);
        b.run(c.bank);
        EXPECT_EQ(b.calls(), c.expected);
    }
}

TEST(TbIo96RpiMapNames, TheHardcodedNamesAreTheTwoFixedRanges)
{
    const std::vector<std::string> names = l_get_hardcoded_non_atom_port_top_level_port_strings_for_rpi();
    ASSERT_EQ(names.size(), 16u);
    EXPECT_EQ(names.front(), "s235_0_34__vio_mlab_core_periphery__c2p[11]");
    EXPECT_EQ(names[7], "s235_0_34__vio_mlab_core_periphery__c2p[18]");
    EXPECT_EQ(names[8], "s235_0_38__vio_mlab_core_periphery__c2p[6]");
    EXPECT_EQ(names.back(), "s235_0_38__vio_mlab_core_periphery__c2p[13]");
}

} // namespace
