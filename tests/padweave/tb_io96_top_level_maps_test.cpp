// The TB IO96 creator's top-level maps of I/O buffers, CPA reconfiguration ports, tile
// controllers, logical PLLs, eSRAM blocks and reference-clock inputs: which atom terminal ends on
// which port of which configuration, which entries are removed, and the texts of ports without a
// top-level port.
#include "test_support.h"
#include <u2b2_ioss_tb_io96_port_map.h>
#include <u2b2_ioss_tb_io96_port_map_blocks.h>
#include <u2b2_ioss_tb_io96_port_map_buffers.h>
#include <u2b2_ioss_tb_io96_port_map_refclk.h>

#include <cdb/cdb_atom_netlist_edit.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <gen/host_header_tag.h>
#include <msg/msg_internal_error.h>
#include <u2b2/u2b2_port_map.h>

#include <sim/a2c.h>
#include <sim/routed_network.h>

#include <gtest/gtest.h>

#include "tb_translator_bench.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

// Checks which ports a set of port-map functions enters into or removes from a port-map database,
// by running them on small hand-built circuits. A test builds a MAP_BENCH, places an atom on a
// site of chosen pins, joins those pins to named top-level ports, and usually plants a stale entry
// under a terminal's key. It then runs the map and reads the database back as "path:port" strings
// through targets(). Journal, debug switches, port assignments and the tree-id cache live outside
// the bench: its destructor clears the last three, while tests that compare debug texts across
// several benches reset the journal themselves.
const char* host_header_error_tag() { return "TEST_PADWEAVE"; }

namespace {

using namespace U2B2_IOSS_UTILS;
namespace BLC = sim::tb_io96_blc;

// Turns a plain number into the port-type enum, so case tables and loops can name a port by its
// number alone.
DB_INPUT_PORT_TYPE in(unsigned n) { return DB_INPUT_PORT_TYPE(n); }
DB_OUTPUT_PORT_TYPE out(unsigned n) { return DB_OUTPUT_PORT_TYPE(n); }
constexpr auto k_top = U2B2_PORT_MAP_TYPE_TOP_LEVEL;
constexpr auto k_timing = U2B2_PORT_MAP_TYPE_TIMING;

// Runs the callable and gives back the text of the internal error it raises under the U2B2_IOSS
// tag. A run without an error yields "(none)", which the input-buffer test compares against.
std::string l_internal_error_text(const std::function<void()>& f) { return internal_error_text(f, "U2B2_IOSS"); }

// Collects the journal's debug lines with the U2B2_IOSS tag in the order they were written. The
// journal outlives a bench, so a test that builds a second bench and compares texts must reset the
// journal first, or lines of the earlier run would appear too.
std::vector<std::string> l_debug_texts()
{
    std::vector<std::string> texts;
    for (const sim::debug_line& d : sim::journal().debug)
        if (d.tag == "U2B2_IOSS")
            texts.push_back(d.text);
    return texts;
}

// Builds the database key of a terminal from atom id, port symbol and port index, with the last
// two fields zero. Stale entries are planted under this same key, so a removed one shows that the
// map under test builds an equal key.
U2B2_LOGICAL_PORT key(const CDB_ATOM_ITERM* t) { return {t->get_atom()->get_id(), t->get_port_symbol(), t->get_port_index(), 0, 0}; }
U2B2_LOGICAL_PORT key(const CDB_ATOM_OTERM* t) { return {t->get_atom()->get_id(), t->get_port_symbol(), t->get_port_index(), 0, 0}; }

// A TB bank with sites of our own making: blocks whose port pins are routing elements, top-level
// ports, paths between them and, where a case asks, the bank's routed network.
struct MAP_BENCH : TB_TRANSLATOR_BENCH {
    // Starts empty for each bench. Tests compare its entry count with exact numbers, so planted
    // stale entries that survive a run count as well.
    U2B2_PORT_MAP_DB pm;
    // Null until route() is called. The bench keeps its own reference, next to what route() hands
    // to the bank's configuration and to the tree-id cache.
    std::shared_ptr<const CDB_RE_ROUTING> network;

    // By default the device has one row of two banks. Tests override this for other bank types or
    // for the generator's core-clock pins.
    explicit MAP_BENCH(sim::tb_io96_params p = {.rows = 1, .banks_per_row = 2}) : TB_TRANSLATOR_BENCH(std::move(p))
    {
        DMGR_UTILITY::get_current_device()->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
        sim::initialize_messages();
        // Switches on debug output for the tag that l_debug_texts() filters by, which the tests on
        // missing top-level ports depend on. The destructor switches it off again.
        sim::debug_enable("U2B2_IOSS", 2);
    }
    // Undoes the settings that lie outside the bench: debug switches, the tree-id cache filled by
    // route(), and the port assignments made through a2c. Without this, one round of a
    // table-driven test would leak its routing or assignments into the next.
    ~MAP_BENCH()
    {
        sim::debug_disable_all();
        sim::reset_re_to_tree_id_cache();
        sim::a2c_reset();
    }

    // A block with a pin (routing element) for every (direction, port, index) of the ports.
    uint32_t site(const std::vector<sim::impl_port>& ports)
    {
        // The block's implementation declares the ports with their counts, and the loops below
        // then create one routing element per index. For example {output, 4550, 3} gives pins for
        // indexes 0, 1 and 2, so an atom terminal with index 3 has no pin here.
        const uint32_t block = device.add_block({.element = DEV_ELEMENT_IO96, .implementation = device.add_implementation({1, ports})});
        for (const sim::impl_port& p : ports)
            for (uint16_t i = 0; i < p.count; ++i)
                device.add_port_re(block, p.direction, p.port_type, i, DEV_ELEMENT_IO96_RE);
        return block;
    }
    // Finds a pin that site() made. The port has to be in the list given to site(), with an index
    // below its count.
    uint32_t pin_in(uint32_t block, unsigned port, uint16_t index = 0)
    {
        return device.port_re(block, sim::port_direction::input, port, index);
    }
    uint32_t pin_out(uint32_t block, unsigned port, uint16_t index = 0)
    {
        return device.port_re(block, sim::port_direction::output, port, index);
    }
    // Makes a named text pin that serves as a top-level port. It joins no pin by itself: a test
    // adds a path() or route() for that, with the direction following the signal, from the port to
    // an input pin or from an output pin to the port.
    uint32_t top(const std::string& name) { return sim::add_text_pin(device, name, true); }
    void path(uint32_t from, uint32_t to, unsigned hops = 2) { sim::add_path(device, from, to, hops); }
    // The atom of the bank's configuration, at the site.
    CDB_ATOM_NODE* placed(CDB_ATOM_TYPE type, uint32_t block, const std::string& blc = "")
    {
        CDB_ATOM_NODE* a = atom(type, "");
        // Puts the atom in the group of pio_0_0, the bank whose configuration run() passes on, at
        // the block index that site() returned. The atom's location index is then that block,
        // which is how its pins are found again.
        sim::set_atom_placement(a->get_id(), device.instance("pio_0_0").group, block, blc);
        return a;
    }
    // A core cell: a look-up table (the local core next to the bank).
    CDB_ATOM_NODE* core() { return design.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "core" + std::to_string(m_core++)); }
    // The bank's routed network: each (driver, load) an edge of top-level graph 1 below the root.
    void route(const std::vector<std::pair<uint32_t, uint32_t>>& nets)
    {
        // Builds a tree of depth two. For one net {out_pin, routed} the nodes are root, then
        // out_pin, then routed; further nets hang as separate branches below the same root.
        sim::routed_network_builder b;
        const int root = b.add_node(0xFFFFFFFFu, -1);
        for (const auto& [driver, load] : nets) {
            const int d = b.add_node(driver, root);
            b.add_node(load, d);
            // The device graph needs the same edge as the network. The edge is created first and
            // then given graph 1.
            device.connect(driver, load);
            device.set_edge_graph(driver, load, 1);
        }
        network = b.network();
        // The configuration and the tree-id cache must describe the same network, so both are set
        // from the one just built.
        config()->set_routed_network(network);
        sim::set_re_to_tree_id_cache(sim::make_re_to_tree_id_cache({network}));
    }
    // Every value of the key of that type, as "<configuration path>:<port>".
    std::vector<std::string> targets(const U2B2_LOGICAL_PORT& k, U2B2_PORT_MAP_TYPE_ENUM type = k_top) const
    {
        // The result is empty both for a key that is absent and for a key whose entries are all of
        // the other map type. Tests that need to tell a removed key from an unmapped one ask
        // has_key() instead.
        std::vector<std::string> out;
        const auto it = pm.entries().find(k);
        if (it == pm.entries().end())
            return out;
        for (const auto& [handle, t] : it->second)
            if (t == type)
                out.push_back(device.config_model().get_block_name(device.config_model().get_block_of_port(handle)) + ":" +
                              device.config_model().get_port_symbol(handle).cname());
        return out;
    }
    // An entry the key held before the map ran.
    void stale(const U2B2_LOGICAL_PORT& k, U2B2_PORT_MAP_TYPE_ENUM type = k_top)
    {
        // Plants a recognisable port named "stale" on the bank itself. If the key is gone after
        // the run, the map removed it; if "stale" stands in front of a new port, the map added to
        // the key without replacing what it held.
        pm.map(k, device.config_model().get_port_handle(config()->get_bcm_block_id(), ZSYM::use(1, "stale")), type);
    }
    using MAP = void (*)(unsigned, const U2B2_CONFIG*, U2B2_PORT_MAP_DB*, U2B2_PORT_MAP_TYPE_ENUM, const DBCM_DEVICE*);
    // Passes the atom by id, along with the bank's configuration and the bench's database. It fits
    // the maps that share the MAP signature; l_port_map_refclk also takes the chip, so the tests
    // call it directly.
    void run(MAP map, const CDB_ATOM_NODE* a, U2B2_PORT_MAP_TYPE_ENUM type = k_top)
    {
        map(a->get_id(), config(), &pm, type, &device.config_model());
    }

private:
    unsigned m_core = 0;
};

using TbIo96TopLevelMapTest = TB_TRANSLATOR_TEST;

const std::vector<std::string> k_none;
// Prefixes port names with the bank's path, so at({"p_a"}) is {"pio_0_0:p_a"}, the form targets()
// returns. Order matters, because the vectors are compared element by element.
std::vector<std::string> at(std::initializer_list<const char*> ports)
{
    std::vector<std::string> out;
    for (const char* p : ports)
        out.push_back(std::string("pio_0_0:") + p);
    return out;
}

// ---- input buffers

struct IBUF {
    CDB_ATOM_NODE* atom;
    uint32_t out_pin;
    CDB_ATOM_OTERM* o;
    CDB_ATOM_ITERM* pad;
};

// Builds an input buffer fed by a pad, with its output 114 joined either to a core cell or to a
// periphery atom. The pad-side input gets a stale entry, so a test can see whether the map removes
// it. Paths from the output pin are left to the caller.
IBUF l_ibuf(MAP_BENCH& b, bool core_fanout)
{
    const uint32_t s = b.site({{sim::port_direction::input, 10, 1}, {sim::port_direction::output, 114, 1}});
    CDB_ATOM_NODE* ibuf = b.placed(CDB_ATOM_IO_IBUF_ENUM, s);
    CDB_ATOM_NODE* pad = b.design.add_atom(CDB_ATOM_IO_PAD_ENUM, "pad");
    CDB_ATOM_ITERM* pad_in = b.design.connect(pad, out(DB_OPORT_PAD_OUT), 0, ibuf, in(10), 0);
    if (core_fanout)
        b.design.connect(ibuf, out(114), 0, b.core(), in(DB_IPORT_DATAA), 0);
    else   // a periphery sink: a reference-clock input's pin
        b.design.connect(ibuf, out(114), 0, b.design.add_atom(CDB_ATOM_REFCLK_INPUT_ENUM, "rc"), in(774), 0);
    b.stale(key(pad_in));
    return {ibuf, b.pin_out(s, 114), ibuf->get_output_term_by_type(out(114), 0), pad_in};
}

TEST_F(TbIo96TopLevelMapTest, AnInputBufferWithAnAssignmentTakesItsPortsAndNoSearch)
{
    // The output has both a core load and a path to a top-level port, so a search would have
    // something to find. The expected list holds only the two assigned ports, in the order they
    // were assigned, which shows that the assignment takes precedence.
    MAP_BENCH b;
    IBUF ib = l_ibuf(b, true);
    b.path(ib.out_pin, b.top("searched"));   // would be found by a search
    sim::a2c_set_bcm_ports(ib.o, {"p_a", "p_b"});
    b.run(l_port_map_ibuf, ib.atom);
    EXPECT_EQ(b.targets(key(ib.o)), at({"p_a", "p_b"}));
    EXPECT_FALSE(b.pm.has_key(key(ib.pad)));
}

TEST_F(TbIo96TopLevelMapTest, AnInputBufferWithoutAssignmentMapsItsRoutedPortAndTheCorePortItReaches)
{
    struct CASE {
        const char* what;
        bool routed;
        bool core_fanout;
        std::vector<std::string> expected;   // empty: the key is removed
    };
    const std::vector<CASE> cases = {
        {"routed, core fan-out: the routed port and the first port not named ioclkin", true, true,
         at({"routed_port", "core_port"})},
        {"routed, no core fan-out: the routed port alone", true, false, at({"routed_port"})},
        {"not routed, core fan-out: the search's first port not named ioclkin", false, true, at({"core_port"})},
        {"not routed, no core fan-out: removed", false, false, k_none},
    };
    // Runs the four combinations of routed and core fan-out, each on a fresh bench. The routed
    // network supplies one port and the search, used only with core fan-out, supplies the other,
    // so with both present the routed port comes first.
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        sim::journal().reset();
        MAP_BENCH b;
        IBUF ib = l_ibuf(b, c.core_fanout);
        b.stale(key(ib.o));
        // Made in this order, so their gids (the 20-X order of a device without the model) put the
        // clock-input ports first.
        b.path(ib.out_pin, b.top("x_ioclkin_0"), 1);
        // Upper case here and lower case in the port before it: both have to be passed over, so
        // the test on the name must not depend on case. The hop counts 1, 3 and 2 also make the
        // skipped x_ioclkin_0 the nearest port.
        b.path(ib.out_pin, b.top("y_IOCLKIN_1"), 3);
        b.path(ib.out_pin, b.top("CORE_PORT"), 2);
        const uint32_t routed = b.top("routed_port");
        if (c.routed)
            b.route({{ib.out_pin, routed}});
        b.run(l_port_map_ibuf, ib.atom);
        // The planted entry stays in front whenever the map finds something. Routed with core
        // fan-out gives stale, routed_port, core_port; with neither, the key itself disappears and
        // the expected list stays empty.
        std::vector<std::string> expected = c.expected;
        if (c.routed || c.core_fanout)
            expected.insert(expected.begin(), "pio_0_0:stale");   // entered, not replaced
        EXPECT_EQ(b.targets(key(ib.o)), expected);
        EXPECT_FALSE(b.pm.has_key(key(ib.pad)));
    }
}

TEST_F(TbIo96TopLevelMapTest, AnInputBufferWithoutItsCoreSideOutputLosesOnlyItsPadEntry)
{
    MAP_BENCH b;
    const uint32_t s = b.site({{sim::port_direction::input, 10, 1}});
    // The atom is of the generic type and only input 10 is connected, so the map meets a buffer
    // without output 114. It must finish without an internal error and still drop the pad entry,
    // which leaves the database empty.
    CDB_ATOM_NODE* ibuf = b.placed(CDB_ATOM_GENERIC_ENUM, s);
    CDB_ATOM_ITERM* pad_in = b.design.connect(b.design.add_atom(CDB_ATOM_IO_PAD_ENUM, "pad"), out(DB_OPORT_PAD_OUT), 0, ibuf, in(10), 0);
    b.stale(key(pad_in));
    EXPECT_EQ(l_internal_error_text([&] { b.run(l_port_map_ibuf, ibuf); }), "(none)");
    EXPECT_TRUE(b.pm.empty());
    // The input-buffer map accepts the top-level type only. Asking for the timing type trips its
    // assertion, whose condition is the text compared here.
    EXPECT_EQ(l_internal_error_text([&] { b.run(l_port_map_ibuf, ibuf, k_timing); }),
              "port_map_type == U2B2_PORT_MAP_TYPE_TOP_LEVEL");
}

// ---- output buffers and pseudo-differential outputs

enum class DRIVER { core, periphery, constant_undriven };

// The inputs stand in the order of the port array given to l_buffer(), so inputs[0] belongs to the
// first port of the pair.
struct DRIVEN_BUFFER {
    CDB_ATOM_NODE* atom;
    std::vector<CDB_ATOM_ITERM*> inputs;
};

// A buffer of the type whose two inputs are driven as given, each input's pin two hops below a
// top-level port "<port>_top" (except those listed as unrouted).
DRIVEN_BUFFER l_buffer(MAP_BENCH& b, CDB_ATOM_TYPE type, const unsigned (&ports)[2], DRIVER driver,
                       std::set<unsigned> unrouted = {})
{
    // Both input pins always exist on the site. An unrouted port lacks only the path to a
    // top-level port, which is a different case from a missing pin.
    const uint32_t s = b.site({{sim::port_direction::input, ports[0], 1},
                               {sim::port_direction::input, ports[1], 1},
                               {sim::port_direction::output, 114, 1}});
    CDB_ATOM_NODE* a = b.placed(type, s);
    DRIVEN_BUFFER r{a, {}};
    // Each input gets a driver of the requested kind, then a stale entry, then its path. A
    // constant input is tied to ground and has no driving atom at all. For port 9 the top-level
    // port is named "9_top".
    for (unsigned p : ports) {
        CDB_ATOM_ITERM* t = nullptr;
        if (driver == DRIVER::core)
            t = b.design.connect(b.core(), out(DB_OPORT_COMBOUT), 0, a, in(p), 0);
        else if (driver == DRIVER::periphery)
            t = b.design.connect(b.design.add_atom(CDB_ATOM_PSEUDO_DIFF_OUT_ENUM, "pdo" + std::to_string(p)), out(114), 0, a,
                                 in(p), 0);
        else
            t = b.design.tie_off(a, in(p), 0, CDB_TIE_OFF_GND);
        r.inputs.push_back(t);
        b.stale(key(t));
        if (!unrouted.count(p))
            b.path(b.top(std::to_string(p) + "_top"), b.pin_in(s, p));
    }
    return r;
}

// The two maps differ in what they do with an input driven from the periphery: the output buffer's
// map removes its key, while the pseudo-differential map leaves the old entry alone. With a core
// driver both add the port found above the pin, behind the stale entry.
TEST_F(TbIo96TopLevelMapTest, OutputBufferAndPseudoDifferentialInputsByTheirDriver)
{
    const unsigned obuf_ports[2] = {9, 22};
    const unsigned pdo_ports[2] = {10, 850};
    struct CASE {
        const char* what;
        bool pdo;
        DRIVER driver;
        std::vector<std::string> first, second;   // the entries of the two inputs afterwards
    };
    const std::vector<CASE> cases = {
        {"output buffer, core-driven", false, DRIVER::core, at({"stale", "9_top"}), at({"stale", "22_top"})},
        {"output buffer, constant and undriven: as if core-driven", false, DRIVER::constant_undriven,
         at({"stale", "9_top"}), at({"stale", "22_top"})},
        {"output buffer, driven from the periphery: removed", false, DRIVER::periphery, k_none, k_none},
        {"pseudo-differential, core-driven", true, DRIVER::core, at({"stale", "10_top"}), at({"stale", "850_top"})},
        {"pseudo-differential, driven from the periphery: kept", true, DRIVER::periphery, at({"stale"}), at({"stale"})},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        MAP_BENCH b;
        DRIVEN_BUFFER buf = l_buffer(b, c.pdo ? CDB_ATOM_PSEUDO_DIFF_OUT_ENUM : CDB_ATOM_IO_OBUF_ENUM,
                                     c.pdo ? pdo_ports : obuf_ports, c.driver);
        // Both functions have the same signature, so one loop can choose between them and check
        // them against the same table.
        b.run(c.pdo ? l_port_map_pseudo_diff_out : l_port_map_obuf, buf.atom);
        EXPECT_EQ(b.targets(key(buf.inputs[0])), c.first);
        EXPECT_EQ(b.targets(key(buf.inputs[1])), c.second);
    }
}

TEST_F(TbIo96TopLevelMapTest, TheOutputBufferRemovesOnlyItsOutputAndThePseudoDifferentialOutputAllItsOutputs)
{
    const unsigned obuf_ports[2] = {9, 22};
    const unsigned pdo_ports[2] = {10, 850};
    for (bool pdo : {false, true}) {
        SCOPED_TRACE(pdo ? "pseudo-differential" : "output buffer");
        MAP_BENCH b;
        DRIVEN_BUFFER buf = l_buffer(b, pdo ? CDB_ATOM_PSEUDO_DIFF_OUT_ENUM : CDB_ATOM_IO_OBUF_ENUM,
                                     pdo ? pdo_ports : obuf_ports, DRIVER::core);
        std::vector<CDB_ATOM_OTERM*> outs;
        // Output 114 may already be on the atom, so a terminal is added only if none is found. All
        // three outputs then get a core load and a stale entry, which makes their starting
        // conditions alike; a difference afterwards comes from the map.
        for (unsigned p : {114u, 115u, 727u}) {
            CDB_ATOM_OTERM* o = buf.atom->get_output_term_by_type(out(p), 0);
            if (o == nullptr)
                o = cdb_add_output_term(buf.atom, out(p), 0);
            b.design.connect(buf.atom, out(p), 0, b.core(), in(DB_IPORT_DATAA), 0);
            b.stale(key(o));
            outs.push_back(o);
        }
        b.run(pdo ? l_port_map_pseudo_diff_out : l_port_map_obuf, buf.atom);
        // Output 114 loses its entry in both maps. Outputs 115 and 727 lose theirs only in the
        // pseudo-differential map, hence the comparison with !pdo.
        EXPECT_FALSE(b.pm.has_key(key(outs[0])));
        EXPECT_EQ(b.pm.has_key(key(outs[1])), !pdo);
        EXPECT_EQ(b.pm.has_key(key(outs[2])), !pdo);
    }
}

TEST_F(TbIo96TopLevelMapTest, ABufferInputWithoutATopLevelPortGetsTheTextOrLosesItsEntry)
{
    const unsigned obuf_ports[2] = {9, 22};
    {
        MAP_BENCH b;
        // Port 22 has a pin but no path up to a top-level port. The map then reports the pin's gid
        // in a debug text and keeps the entry the key already had.
        DRIVEN_BUFFER buf = l_buffer(b, CDB_ATOM_IO_OBUF_ENUM, obuf_ports, DRIVER::core, {22});
        const unsigned g = b.device.port_re(buf.atom->get_location_index(), sim::port_direction::input, 22, 0);
        b.run(l_port_map_obuf, buf.atom);
        EXPECT_EQ(b.targets(key(buf.inputs[1])), at({"stale"}));
        EXPECT_EQ(l_debug_texts(), std::vector<std::string>{
                                       "Cannot find a fanin at top level BLC port to port map to.  RE gid = " + std::to_string(g)});
    }
    {
        // A pseudo-differential input whose pin is missing loses its entry.
        sim::journal().reset();
        MAP_BENCH b;
        // The site has a pin for port 10 only, so the terminal on port 850 has no routing element
        // to search from. Unlike the pin without a path above, this case removes the entry.
        const uint32_t s = b.site({{sim::port_direction::input, 10, 1}});
        CDB_ATOM_NODE* a = b.placed(CDB_ATOM_PSEUDO_DIFF_OUT_ENUM, s);
        CDB_ATOM_ITERM* t850 = b.design.connect(b.core(), out(DB_OPORT_COMBOUT), 0, a, in(850), 0);
        b.stale(key(t850));
        b.run(l_port_map_pseudo_diff_out, a);
        EXPECT_FALSE(b.pm.has_key(key(t850)));
    }
}

// ---- CPA reconfiguration port

TEST_F(TbIo96TopLevelMapTest, CoreDrivenDprioAddressBitsMapOnThePortFoundFromTheirOwnIndex)
{
    MAP_BENCH b;
    const uint32_t s = b.site({{sim::port_direction::input, 5720, 9}, {sim::port_direction::input, 5719, 1},
                               {sim::port_direction::output, 6672, 8}});
    CDB_ATOM_NODE* cpa = b.placed(CDB_ATOM_CPA_ENUM, s);
    std::vector<CDB_ATOM_ITERM*> bits;
    for (uint16_t i = 0; i < 9; ++i) {
        // Each address bit has its own top-level port, at 1 to 3 hops: bit 0 at one, bit 4 at two,
        // bit 8 at three. A map that looked up index 0 for each bit would put addr0 on all nine
        // keys, and the loop below would catch it.
        bits.push_back(b.design.connect(b.core(), out(DB_OPORT_COMBOUT), 0, cpa, in(5720), i));
        b.path(b.top("addr" + std::to_string(i)), b.pin_in(s, 5720, i), 1 + i % 3);
    }
    // dprio_read from the periphery, connected: loses its entry.
    CDB_ATOM_ITERM* read = b.design.connect(b.design.add_atom(CDB_ATOM_PSEUDO_DIFF_OUT_ENUM, "p"), out(114), 0, cpa, in(5719), 0);
    b.stale(key(read));
    // readdata bit 3 feeds the core; bit 4 the periphery (loses its entry).
    CDB_ATOM_OTERM* rd3 = cdb_add_output_term(cpa, out(6672), 3);
    CDB_ATOM_OTERM* rd4 = cdb_add_output_term(cpa, out(6672), 4);
    b.design.connect(cpa, out(6672), 3, b.core(), in(DB_IPORT_DATAA), 0);
    b.design.connect(cpa, out(6672), 4, b.design.add_atom(CDB_ATOM_REFCLK_INPUT_ENUM, "rc"), in(774), 0);
    b.stale(key(rd4));
    b.path(b.pin_out(s, 6672, 3), b.top("rdata3"));
    b.run(l_port_map_cpa_dprio, cpa);
    for (uint16_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        // The temporary string behind c_str() lives until the end of the full expression, and at()
        // has copied its text by then.
        EXPECT_EQ(b.targets(key(bits[i])), at({("addr" + std::to_string(i)).c_str()}));
    }
    EXPECT_FALSE(b.pm.has_key(key(read)));
    EXPECT_EQ(b.targets(key(rd3)), at({"rdata3"}));
    EXPECT_FALSE(b.pm.has_key(key(rd4)));
    // Nine address bits and read-data bit 3 make ten keys; the periphery-driven input and
    // read-data bit 4 contribute none.
    EXPECT_EQ(b.pm.entries().size(), 10u);
}

// ---- tile controller

TEST_F(TbIo96TopLevelMapTest, ATileControllerMapsItsSetsAndPassesOverAnUndrivenConstantClock)
{
    MAP_BENCH b;
    const uint32_t s = b.site({{sim::port_direction::input, 14543, 1}, {sim::port_direction::input, 5727, 1},
                               {sim::port_direction::input, 14545, 1}, {sim::port_direction::input, 14541, 1},
                               {sim::port_direction::output, 15210, 1}, {sim::port_direction::output, 15225, 1}});
    CDB_ATOM_NODE* tc = b.placed(CDB_ATOM_TILE_CTRL_ENUM, s);
    // Both this clock input and the next input are tied to ground without a driver, yet only the
    // second may be mapped. The pair shows that the input's set decides whether a constant counts,
    // not the tie-off alone.
    CDB_ATOM_ITERM* clk = b.design.tie_off(tc, in(14543), 0, CDB_TIE_OFF_GND);
    CDB_ATOM_ITERM* tie = b.design.tie_off(tc, in(5727), 0, CDB_TIE_OFF_GND);
    CDB_ATOM_ITERM* pa = b.design.connect(b.core(), out(DB_OPORT_COMBOUT), 0, tc, in(14545), 0);
    cdb_add_input_term(tc, in(14541), 0);   // unconnected: nothing
    cdb_add_output_term(tc, out(15210), 0);
    CDB_ATOM_OTERM* o = tc->get_output_term_by_type(out(15210), 0);
    b.design.connect(tc, out(15210), 0, b.core(), in(DB_IPORT_DATAA), 0);
    cdb_add_output_term(tc, out(15225), 0);   // unconnected: nothing
    // All four inputs get a path, including the constant clock and the unconnected input. Their
    // missing entries therefore cannot be explained by a missing route.
    for (unsigned p : {14543u, 5727u, 14545u, 14541u})
        b.path(b.top("t" + std::to_string(p)), b.pin_in(s, p));
    b.path(b.pin_out(s, 15210), b.top("t15210"));
    b.run(l_port_map_tile_ctrl_or_cpa, tc);
    EXPECT_FALSE(b.pm.has_key(key(clk)));
    EXPECT_EQ(b.targets(key(tie)), at({"t5727"}));
    EXPECT_EQ(b.targets(key(pa)), at({"t14545"}));
    EXPECT_EQ(b.targets(key(o)), at({"t15210"}));
    EXPECT_EQ(b.pm.entries().size(), 3u);
    // The texts name the terminal sets in the order the map works through them, one line per set:
    // inputs that may be tied off, inputs that may not, then outputs.
    EXPECT_EQ(l_debug_texts(), (std::vector<std::string>{"with core tieoff", "without core tieoff", "out_types"}));
}

// A tile controller whose feedback clock drives its own core-clock input, standing on a bank of
// the generated device: with the generator's core-clock pins both ends reach their top-level
// ports (the loop runs through the core); without them the input has no routing element, which
// the single-terminal map reports as a broken device.
TEST_F(TbIo96TopLevelMapTest, ASelfDrivenTileControllerClockMapsOnTheGeneratorsCoreClockPorts)
{
    // The same atom is driver and load of one net, from output 15210 to input 14543. It sits on a
    // named block of the generated bank instead of a site() block, so its pins are those the
    // generator made.
    const auto self_driven = [](MAP_BENCH& b) {
        CDB_ATOM_NODE* tc = b.atom(CDB_ATOM_TILE_CTRL_ENUM, BLC::tile_ctrl(true));
        CDB_ATOM_ITERM* clk = b.design.connect(tc, out(15210), 0, tc, in(14543), 0);
        return std::pair{tc, clk};
    };
    {
        MAP_BENCH b({.rows = 1, .banks_per_row = 2, .core_clock_pins = true});
        const auto [tc, clk] = self_driven(b);
        b.run(l_port_map_tile_ctrl_or_cpa, tc);
        EXPECT_EQ(b.targets(key(clk)), at({"core_clk_to_tile_ctrl"}));
        EXPECT_EQ(b.targets(key(tc->get_output_term_by_type(out(15210), 0))), at({"tile_ctrl_feedback_to_core"}));
        EXPECT_EQ(b.pm.entries().size(), 2u);
    }
    {
        MAP_BENCH b;
        const auto [tc, clk] = self_driven(b);
        // Without the generator's core-clock pins the input has no routing element, and the map
        // stops with an internal error. The clock input must not have received an entry by then.
        EXPECT_EQ(l_internal_error_text([&] { b.run(l_port_map_tile_ctrl_or_cpa, tc); }),
                  "re_gid != DEV_ILLEGAL_GLOBAL_ID");
        EXPECT_FALSE(b.pm.has_key(key(clk)));
    }
}

// ---- logical PLL

struct PLL {
    CDB_ATOM_NODE* atom;
    uint32_t site;
};

// A logical PLL whose site has pins for output clocks 0 to 2 (of the atom's nine), core clock,
// reset, locked and clock input; tops for the output clocks listed.
PLL l_pll(MAP_BENCH& b, std::set<uint16_t> outclk_tops)
{
    // The site offers three output-clock pins while the atom below gets nine connected output
    // clocks. Indexes 3 to 8 are therefore connected terminals without a pin, which the map has to
    // pass over.
    const uint32_t s = b.site({{sim::port_direction::output, 4550, 3}, {sim::port_direction::input, 21581, 1},
                               {sim::port_direction::input, 3058, 1}, {sim::port_direction::output, 13, 1},
                               {sim::port_direction::input, 3164, 1}});
    CDB_ATOM_NODE* pll = b.placed(CDB_ATOM_SOLVANY_LOGICAL_PLL_ENUM, s);
    for (uint16_t i = 0; i < 9; ++i)
        b.design.connect(pll, out(4550), i, b.core(), in(DB_IPORT_DATAA), 0);
    // A listed index gets a top-level port. An index below 3 that is left out still has its pin,
    // which is the case that produces the debug text.
    for (uint16_t i : outclk_tops)
        b.path(b.pin_out(s, 4550, i), b.top("outclk" + std::to_string(i)));
    b.design.connect(b.core(), out(DB_OPORT_COMBOUT), 0, pll, in(21581), 0);
    b.design.connect(b.core(), out(DB_OPORT_COMBOUT), 0, pll, in(3058), 0);
    b.design.connect(pll, out(13), 0, b.core(), in(DB_IPORT_DATAA), 0);
    b.path(b.top("coreclk"), b.pin_in(s, 21581));
    b.path(b.top("reset"), b.pin_in(s, 3058));
    b.path(b.pin_out(s, 13), b.top("locked"));
    return {pll, s};
}

TEST_F(TbIo96TopLevelMapTest, ALogicalPllMapsEveryOutputClockItsSiteHasAndGoesOnPastAMissingOne)
{
    for (bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "index 1 without a top" : "all three");
        sim::journal().reset();
        MAP_BENCH b;
        PLL p = l_pll(b, missing ? std::set<uint16_t>{0, 2} : std::set<uint16_t>{0, 1, 2});
        b.run(l_port_map_pll, p.atom);
        for (uint16_t i = 0; i < 9; ++i) {
            SCOPED_TRACE(i);
            // An output clock is mapped if its site has the pin and the pin has a top-level port.
            // With index 1 missing, 0 and 2 are mapped, so the map goes on after the failed
            // search.
            const bool mapped = i < 3 && !(missing && i == 1);
            EXPECT_EQ(b.targets(key(p.atom->get_output_term_by_type(out(4550), i))),
                      mapped ? at({("outclk" + std::to_string(i)).c_str()}) : k_none);
        }
        EXPECT_EQ(b.targets(key(p.atom->get_input_term_by_type(in(21581), 0))), at({"coreclk"}));
        EXPECT_EQ(b.targets(key(p.atom->get_input_term_by_type(in(3058), 0))), at({"reset"}));
        EXPECT_EQ(b.targets(key(p.atom->get_output_term_by_type(out(13), 0))), at({"locked"}));
        const std::vector<std::string> texts = l_debug_texts();
        // Exactly one text is expected, for index 1, with the gid of its pin. Indexes 3 to 8,
        // which have no pin, stay silent.
        if (missing)
            EXPECT_EQ(texts, std::vector<std::string>{
                                 "Cannot find a fanout at top level BLC port to port map to logical PLL outclk1 output.  RE gid = " +
                                 std::to_string(b.pin_out(p.site, 4550, 1))});
        else
            EXPECT_TRUE(texts.empty());
    }
}

TEST_F(TbIo96TopLevelMapTest, ALogicalPllsClockInputLosesItsTopLevelEntryAndClocksItsRegisterInTiming)
{
    for (bool connected : {true, false}) {
        SCOPED_TRACE(connected ? "clock input connected" : "clock input unconnected");
        MAP_BENCH b;
        PLL p = l_pll(b, {});
        // The terminal is already on the atom before anything is connected to it, so its key can
        // be formed in the unconnected round too.
        CDB_ATOM_ITERM* clk = p.atom->get_input_term_by_type(in(3164), 0);
        if (connected)
            b.design.connect(b.core(), out(DB_OPORT_COMBOUT), 0, p.atom, in(3164), 0);
        b.stale(key(clk));
        b.run(l_port_map_pll, p.atom);
        // This constrains the connected round only: there the stale top-level entry must be gone.
        // In the unconnected round the condition is met whether or not the key remains.
        EXPECT_FALSE(b.pm.has_key(key(clk)) && connected);
        const U2B2_LOGICAL_PORT reg = U2B2_LOGICAL_PORT_FACTORY::create_register_port(p.atom->get_id(), "pll_e_reg", 0);
        // The register key belongs to the timing pass. It must still be absent here, because the
        // same database is used for the second run below.
        EXPECT_FALSE(b.pm.has_key(reg));

        b.run(l_port_map_pll, p.atom, k_timing);
        // The register gets its clock source in timing whether or not the clock input is
        // connected. The input itself shares that target only when connected. A stale entry left
        // from the first pass is of the top-level type, so it does not show up in this query.
        EXPECT_EQ(b.targets(reg, k_timing), at({"io_m1_0_0__gclk_seam__gclk_a_4__buffer_out"}));
        EXPECT_EQ(b.targets(key(clk), k_timing),
                  connected ? at({"io_m1_0_0__gclk_seam__gclk_a_4__buffer_out"}) : k_none);
    }
}

// ---- eSRAM: every block port by name

TEST_F(TbIo96TopLevelMapTest, AnEsramMapsEveryNamedBlockPortOfItsLocation)
{
    MAP_BENCH b;
    const uint32_t s = b.site({{sim::port_direction::input, DB_IPORT_ESRAM_CH0_ENABLE, 1},
                               {sim::port_direction::input, DB_IPORT_ESRAM_CH2_ENABLE, 1}});
    // The eSRAM map goes by the block-port names of the pins at the atom's location, so the bare
    // pins of the site have to be given those names first.
    b.device.set_blc_port(b.pin_in(s, DB_IPORT_ESRAM_CH0_ENABLE), "ch0_pwr_en");
    b.device.set_blc_port(b.pin_in(s, DB_IPORT_ESRAM_CH2_ENABLE), "ch2_pwr_en");
    CDB_ATOM_NODE* esram = b.placed(CDB_ATOM_ESRAM_ENUM, s);
    CDB_ATOM_ITERM* ch0 = b.design.connect(b.core(), out(DB_OPORT_COMBOUT), 0, esram, in(DB_IPORT_ESRAM_CH0_ENABLE), 0);
    b.path(b.top("esram_ch0"), b.pin_in(s, DB_IPORT_ESRAM_CH0_ENABLE));
    b.path(b.top("esram_ch2"), b.pin_in(s, DB_IPORT_ESRAM_CH2_ENABLE));   // its input unconnected
    b.run(l_port_map_all_ports, esram);
    EXPECT_EQ(b.targets(key(ch0)), at({"esram_ch0"}));
    // Both channels have named pins and top-level ports, but only the first has a connected input.
    // One entry in all shows that the second was passed over.
    EXPECT_EQ(b.pm.entries().size(), 1u);

    MAP_BENCH empty;
    // A site without ports has no named block port to walk, so even a connected input yields no
    // entry.
    CDB_ATOM_NODE* bare = empty.placed(CDB_ATOM_ESRAM_ENUM, empty.site({}));
    empty.design.connect(empty.core(), out(DB_OPORT_COMBOUT), 0, bare, in(DB_IPORT_ESRAM_CH0_ENABLE), 0);
    empty.run(l_port_map_all_ports, bare);
    EXPECT_TRUE(empty.pm.empty());
}

// ---- reference-clock inputs

struct REFCLK {
    CDB_ATOM_NODE* atom;
};

// Places a reference-clock input on the generated bank's own block and connects all the terminals
// it has, so that a missing entry cannot come from an unconnected terminal. A null parity or
// source leaves that parameter unset, which the internal-error test uses.
REFCLK l_refclk(MAP_BENCH& b, const char* parity, const char* source)
{
    CDB_ATOM_NODE* a = b.atom(CDB_ATOM_REFCLK_INPUT_ENUM, BLC::refclk(false));
    if (parity != nullptr) {
        EXPECT_TRUE(b.design.set_parameter(a, "refclk_tb_parity", parity));
    }
    if (source != nullptr) {
        EXPECT_TRUE(b.design.set_parameter(a, "refclk_tb_clkpin_select", source));
    }
    for (const CDB_ATOM_ITERM* t : a->iterms())
        b.design.connect(b.core(), out(DB_OPORT_COMBOUT), 0, a, t->get_port_type(), t->get_port_index());
    for (const CDB_ATOM_OTERM* t : a->oterms())
        b.design.connect(a, t->get_port_type(), t->get_port_index(), b.core(), in(DB_IPORT_DATAA), 0);
    return {a};
}

// The block that holds the reference-clock tiles and the multiplexer. It is the same chain of
// names that l_tile() descends, and the timing tests append the port or sub-block they expect.
const std::string k_refclk_path = "pio_0_0/x0/tbio96_core_inst/tbio48tile_bot/x5/u4_1/x0";

U2B2_CONFIG* l_tile(MAP_BENCH& b, unsigned i)
{
    return b.config()->get_descendant(
        {"x0", "tbio96_core_inst", "tbio48tile_bot", "x5", "u4_1", "x0", "xio_ref_clk" + std::to_string(i), "xio_ref_clk_base"});
}

void l_bidi(MAP_BENCH& b, unsigned i, const char* setting)
{
    // The setting is stored on the chip's instance of the tile block, not on the atom, and the map
    // reads it through the chip argument. It therefore has to be set before the map is called.
    b.chip.get_instance(l_tile(b, i)->get_bcm_block_id())
        .set_symbol(ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>(ZSYM::use(1, "a_rbrefclk_bidi_setting")),
                    ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>(ZSYM::use(1, setting)));
}

TEST_F(TbIo96TopLevelMapTest, ReferenceClockTopLevelNamesFollowBlockTypeAndParity)
{
    struct CASE {
        const char* bank_type;
        const char* parity;
        const char* net_in_1;      // input 14334
        const char* tile3_bottom;  // bottom input of tile port 3
        const char* net_in_0;      // input 14333
    };
    const CASE cases[] = {
        {"tbio96pls_lt_wr", "0", "m2_0_56__clknet48_to_clknet48__ref0_from",
         "m441_0_0__ioclknet48_tile_inout__ref_clk3_inout", "s2_0_0__clknet48_to_clknet48__ref0_to"},
        {"tbio96fs_wr", "1", "m1_0_55__clknet48_to_clknet48__ref0_from",
         "m440_0_0__ioclknet48_tile_inout__ref_clk3_inout", "s1_0_0__clknet48_to_clknet48__ref0_to"},
        {"tbio96pls_wr", "7", "m1_0_56__clknet48_to_clknet48__ref0_from",
         "m440_0_0__ioclknet48_tile_inout__ref_clk3_inout", "s1_0_0__clknet48_to_clknet48__ref0_to"},
    };
    // In these cases parity "0" gives the m2, s2 and m441 names, while "1" and "7" both give m1,
    // s1 and m440. The last number of the input 14334 name follows the bank type instead: 55 for
    // tbio96fs_wr and 56 for the other two.
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.bank_type);
        MAP_BENCH b({.rows = 1, .banks_per_row = 2, .bank_types = {{"pio_0_0", c.bank_type}}});
        REFCLK r = l_refclk(b, c.parity, "REFCLK_REFCLK_SRC_CLKIN_PIN1");
        l_port_map_refclk(r.atom->get_id(), b.config(), &b.pm, k_top, &b.device.config_model(), &b.chip);
        EXPECT_EQ(b.targets(key(r.atom->get_input_term_by_type(in(14334), 0))), at({c.net_in_1}));
        EXPECT_EQ(b.targets(key(r.atom->get_input_term_by_type(in(14341), 0))), at({c.tile3_bottom}));
        EXPECT_EQ(b.targets(key(r.atom->get_input_term_by_type(in(14333), 0))), at({c.net_in_0}));
        // The pin input gets no top-level entry; no setting: bottom inputs only, nothing on top.
        EXPECT_FALSE(b.pm.has_key(key(r.atom->get_input_term_by_type(in(774), 0))));
        EXPECT_EQ(b.pm.entries().size(), 7u);   // four clock-network terminals, three bottom inputs
    }
}

TEST_F(TbIo96TopLevelMapTest, ReferenceClockTileSidesFollowTheirBidirectionalSetting)
{
    struct CASE {
        const char* setting;
        unsigned bottom;   // the terminal mapped on the bottom side (an input or an output kind)
        unsigned top;      // on the top side; 0: none
    };
    // Tile port 2: top side input 14338 / output 14949, bottom side input 14339 / output 14950.
    const CASE cases[] = {
        {"TPDN_REFCLKTOREFCLK", 14339, 14338}, {"TPDIS_REFCLKTOREFCLK", 14339, 14338}, {"TPDN", 14339, 0},
        {"TPUP", 14339, 14949},                {"DRIVEREFCLK", 14339, 14949},         {"WKUP", 14339, 14949},
        {"BTDN", 14950, 0},                    {"BTDN_TPUP", 14950, 14949},           {"OTHER", 14339, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.setting);
        MAP_BENCH b;
        REFCLK r = l_refclk(b, "0", "REFCLK_REFCLK_SRC_CLKIN_PIN1");
        // Only tile port 2 gets a setting. The unknown value OTHER behaves like no setting: the
        // bottom side maps its input and the top side maps nothing.
        l_bidi(b, 2, c.setting);
        l_port_map_refclk(r.atom->get_id(), b.config(), &b.pm, k_top, &b.device.config_model(), &b.chip);
        const std::string bottom = "m441_0_0__ioclknet48_tile_inout__ref_clk2_inout";
        const std::string top = "s441_0_55__ioclknet48_tile_inout__ref_clk2_inout";
        std::vector<std::string> expected;
        // Here "expected" gathers what the map actually entered and "wanted" what the case asks
        // for. The whole database is scanned and filtered by ref_clk2_, so an extra entry on
        // either side of the tile under a wrong terminal also fails the comparison.
        for (const auto& [k, values] : b.pm.entries())
            for (const std::string& t : b.targets(k))
                if (t.find("ref_clk2_") != std::string::npos)
                    expected.push_back(std::string(k.port.cname()) + " " + t);
        std::vector<std::string> wanted;
        // The case table mixes input and output port numbers, so the name is looked up among the
        // inputs first and then among the outputs. For BTDN_TPUP, both 14950 on the bottom and
        // 14949 on top are outputs.
        const auto name = [&](unsigned port) {
            const CDB_ATOM_ITERM* i = r.atom->get_input_term_by_type(in(port), 0);
            return std::string(i != nullptr ? i->get_port_symbol().cname()
                                            : r.atom->get_output_term_by_type(out(port), 0)->get_port_symbol().cname());
        };
        wanted.push_back(name(c.bottom) + " pio_0_0:" + bottom);
        if (c.top != 0)
            wanted.push_back(name(c.top) + " pio_0_0:" + top);
        // The database's key order need not match the order of the case's fields, so both lists
        // are sorted before they are compared.
        std::sort(wanted.begin(), wanted.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, wanted);
    }
}

TEST_F(TbIo96TopLevelMapTest, ReferenceClockTimingPinPortFollowsTheSource)
{
    struct CASE {
        const char* source;
        std::string target;
    };
    const CASE cases[] = {
        {"REFCLK_REFCLK_SRC_CLKIN_PIN2", k_refclk_path + ":ref_clkin_pin[2]"},
        {"REFCLK_REFCLK_SRC_CLKIN_PIN1", k_refclk_path + ":ref_clkin_pin[1]"},
        {"REFCLK_REFCLK_SRC_CORE", k_refclk_path + ":ref_clkin_pin[3]"},
        {"REFCLK_REFCLK_SRC_CLKIN_PIN0", k_refclk_path + "/xio_refclk_mux:clkpin_mux_o"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.source);
        MAP_BENCH b;
        REFCLK r = l_refclk(b, "0", c.source);
        // With TPUP, tile 1 has its bottom input 14337 and its top output 14947 mapped, so the
        // timing pass is checked for both directions at once.
        l_bidi(b, 1, "TPUP");
        l_port_map_refclk(r.atom->get_id(), b.config(), &b.pm, k_timing, &b.device.config_model(), &b.chip);
        // Three of the sources lead to an index of ref_clkin_pin: PIN1 to 1, PIN2 to 2 and CORE to
        // 3. PIN0 leads to the output of the multiplexer block instead.
        EXPECT_EQ(b.targets(key(r.atom->get_input_term_by_type(in(774), 0)), k_timing), std::vector<std::string>{c.target});
        // The clock-network terminals get no timing entry; the tiles map on their own blocks.
        for (unsigned p : {14333u, 14334u})
            EXPECT_FALSE(b.pm.has_key(key(r.atom->get_input_term_by_type(in(p), 0))));
        for (unsigned p : {14944u, 14945u})
            EXPECT_FALSE(b.pm.has_key(key(r.atom->get_output_term_by_type(out(p), 0))));
        const std::string tile1 = k_refclk_path + "/xio_ref_clk1/xio_ref_clk_base";
        EXPECT_EQ(b.targets(key(r.atom->get_input_term_by_type(in(14337), 0)), k_timing),
                  std::vector<std::string>{tile1 + ":ref_clk_inout_btm"});
        EXPECT_EQ(b.targets(key(r.atom->get_output_term_by_type(out(14947), 0)), k_timing),
                  std::vector<std::string>{tile1 + ":ref_clk_inout_tp"});
        EXPECT_EQ(b.pm.entries().size(), 5u);   // pin, tile 1 bottom and top, tiles 2 and 3 bottom
    }
}

TEST_F(TbIo96TopLevelMapTest, AReferenceClockWithoutItsEnumDataOrItsBlockIsAnInternalError)
{
    {
        MAP_BENCH b;
        // With either parameter unset, here the parity and below the source, the map stops at its
        // "success" check. The database is still empty afterwards, so both are read before any
        // entry is made.
        REFCLK r = l_refclk(b, nullptr, "REFCLK_REFCLK_SRC_CLKIN_PIN1");
        EXPECT_EQ(l_internal_error_text([&] {
                      l_port_map_refclk(r.atom->get_id(), b.config(), &b.pm, k_top, &b.device.config_model(), &b.chip);
                  }),
                  "success");
        EXPECT_TRUE(b.pm.empty());
    }
    {
        MAP_BENCH b;
        REFCLK r = l_refclk(b, "0", nullptr);
        EXPECT_EQ(l_internal_error_text([&] {
                      l_port_map_refclk(r.atom->get_id(), b.config(), &b.pm, k_top, &b.device.config_model(), &b.chip);
                  }),
                  "success");
        EXPECT_TRUE(b.pm.empty());
    }
    {
        // Placed at a block without reference-clock sub-blocks (a lane).
        MAP_BENCH b;
        // Both parameters are valid here, so the map gets past the enum check and fails only when
        // it looks for tile block 1 below a lane.
        CDB_ATOM_NODE* a = b.atom(CDB_ATOM_REFCLK_INPUT_ENUM, BLC::lane(false, 1));
        EXPECT_TRUE(b.design.set_parameter(a, "refclk_tb_parity", "0"));
        EXPECT_TRUE(b.design.set_parameter(a, "refclk_tb_clkpin_select", "REFCLK_REFCLK_SRC_CLKIN_PIN0"));
        EXPECT_EQ(l_internal_error_text([&] {
                      l_port_map_refclk(a->get_id(), b.config(), &b.pm, k_top, &b.device.config_model(), &b.chip);
                  }),
                  "ref_clk_base_config 1");
        // The pin-0 source asks for the multiplexer first, in the timing pass.
        EXPECT_EQ(l_internal_error_text([&] {
                      l_port_map_refclk(a->get_id(), b.config(), &b.pm, k_timing, &b.device.config_model(), &b.chip);
                  }),
                  "refclk_mux_config");
        // The name matches no block of the bank, so the lookup of the atom's own configuration
        // fails, one step before the sub-blocks are looked for.
        CDB_ATOM_NODE* nowhere = b.atom(CDB_ATOM_REFCLK_INPUT_ENUM, "X9/NOWHERE");
        EXPECT_EQ(l_internal_error_text([&] {
                      l_port_map_refclk(nowhere->get_id(), b.config(), &b.pm, k_top, &b.device.config_model(), &b.chip);
                  }),
                  "refclk_config");
    }
}

// ---- through the dispatcher

TEST_F(TbIo96TopLevelMapTest, TheDispatcherReachesTheseMapsByName)
{
    // The dispatcher finds map functions by their names as strings. A name missing from its table
    // would give null here.
    for (const char* name : {"l_port_map_ibuf", "l_port_map_obuf", "l_port_map_pseudo_diff_out", "l_port_map_cpa_dprio",
                             "l_port_map_tile_ctrl_or_cpa", "l_port_map_pll", "l_port_map_all_ports", "l_port_map_refclk"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(l_find_port_map(name), nullptr);
    }
    MAP_BENCH b;
    REFCLK r = l_refclk(b, "0", "REFCLK_REFCLK_SRC_CLKIN_PIN2");
    // Runs the dispatcher over the bank instead of calling one map for one atom. The
    // reference-clock input must end on the same port as in the direct call with the PIN2 source,
    // which shows that the atom and the chip reach that map.
    l_port_map(&b.pm, b.config(), &b.chip, k_timing);
    EXPECT_EQ(b.targets(key(r.atom->get_input_term_by_type(in(774), 0)), k_timing),
              std::vector<std::string>{k_refclk_path + ":ref_clkin_pin[2]"});
}

} // namespace
