// The logical LVDS I/O module's port maps: every terminal of an input buffer, output buffer and
// logical PLL of a tile tied to the top-level block port its routing reaches, for the top-level
// and the timing pass.
#include <u2b2_ioss_logical_io_config_creator_module.h>

#include <cdb/cdb_atom_node.h>
#include <dbcm/dbcm_chip.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dsym/dsym.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_netlist.h>
#include <u2b2/u2b2_port_map.h>
#include <zsym/zsym.h>

#include <sim/configuration_run.h>
#include <sim/device.h>
#include <sim/journal.h>
#include <sim/netlist_builder.h>
#include <sim/routed_network.h>

#include <gtest/gtest.h>
#include <test_support.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using CREATOR = U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE;

// Builds a symbol in the first argument's group 1. The fixture uses it for the node name and for
// port names, so a name looked up in a test matches one made by the fixture.
ZSYM bcm(const std::string& text) { return ZSYM::use(1, text); }

// Width of the tile's input port and of its output port. top_in and top_out each hand out one
// index per call, so a fixture can hold at most 64 top-level ports in each direction.
constexpr unsigned k_pins = 64;

// One LVDS tile on a die: a tile block whose pins are the top-level ports, the atoms' site
// blocks inside it, and the configuration model with the tile's node holding every site.
struct ROUTE_FIXTURE {
    // The default initialisers below run in declaration order and use earlier members: the
    // implementations need die, tile needs tile_impl, node needs model, and netlist, driver and
    // sink need design. Moving a member above one it uses would read an object that is not yet
    // built.
    sim::device die;
    int tile_impl = die.add_implementation(
        {1, {{sim::port_direction::input, DB_IPORT_BUF_IN, k_pins}, {sim::port_direction::output, DB_OPORT_BUF_OUT, k_pins}}});
    int ibuf_impl = die.add_implementation(
        {1, {{sim::port_direction::input, DB_IPORT_BUF_IN, 1}, {sim::port_direction::output, DB_OPORT_BUF_OUT, 1}}});
    int obuf_impl = die.add_implementation(
        {1, {{sim::port_direction::input, DB_IPORT_OBUF_IN, 1}, {sim::port_direction::output, DB_OPORT_BUF_OUT, 1}}});
    int pll_impl = die.add_implementation({1,
                                           {{sim::port_direction::input, DB_IPORT_LOGICAL_PLL_CORE_REFCLK, 1},
                                            {sim::port_direction::input, DB_IPORT_LOGICAL_PLL_RESET, 1},
                                            {sim::port_direction::input, DB_IPORT_REFCLK, 1},
                                            {sim::port_direction::output, DB_OPORT_LOGICAL_PLL_LOCKED, 1},
                                            {sim::port_direction::output, DB_OPORT_IOPLL_OUTCLK, 3}}});
    uint32_t tile = die.add_block({.element = DEV_ELEMENT_IO48_TILE, .name = "TILE", .implementation = tile_impl});
    // The next free pin index of the tile's input port and of its output port, counted separately.
    uint16_t next_in = 0, next_out = 0;

    DBCM_DEVICE model{bcm("die")};
    // The tile's node in the configuration model. Its name "lvds_0" is also the key under which
    // run() looks for the configuration and for a routed network, so the three have to agree.
    int node = sim::dbcm_add_block(model, 0, "io48tilelvds", "lvds_0");
    sim::netlist_builder design;
    U2B2_NETLIST::CDB_NETLIST netlist{design.top()};
    U2B2_CFG_DB db{&netlist};
    // Filled by the passes but open to the tests, which can put stale entries in before a run and
    // check that the pass removes them.
    U2B2_PORT_MAP_DB port_map;
    std::unique_ptr<DBCM_CHIP> chip;
    CREATOR creator;
    // Null until the first run(), which takes that as the sign to build the chip and the
    // configuration.
    U2B2_CONFIG* config = nullptr;
    // The far ends of the nets under test. They have the same atom types as the buffers but no
    // placement, and run() keeps them out of the configuration, so they add no entries or texts of
    // their own.
    CDB_ATOM_NODE* driver = design.add_atom(1102, "driver");
    CDB_ATOM_NODE* sink = design.add_atom(1103, "sink");

    // Makes a site block inside the tile and adds its gid to the locations of the tile's node, so
    // that an atom placed on that gid belongs to the configuration "lvds_0".
    uint32_t site(DEV_ELEMENT_ENUM element, int impl, const std::string& name)
    {
        const uint32_t gid = die.add_block({.element = element, .name = name, .parent = tile, .implementation = impl});
        model.add_location({gid}, node);
        return gid;
    }
    // A top-level input (output) pin of the tile named at block level.
    uint32_t top_in(const std::string& name)
    {
        // The post-increment gives every port its own pin index on the tile. Gids follow the order
        // of the calls, which the tie-break test relies on.
        const uint32_t re = die.add_port_re(tile, sim::port_direction::input, DB_IPORT_BUF_IN, next_in++, DEV_ELEMENT_IBUF_RE);
        die.set_blc_port(re, name);
        // The block-level name and the top-level mark are separate facts. The I/O PLL test names
        // pins of its own block without this mark, and the search passes on from them to the
        // marked port.
        die.set_top_level_port(re);
        return re;
    }
    uint32_t top_out(const std::string& name)
    {
        const uint32_t re = die.add_port_re(tile, sim::port_direction::output, DB_OPORT_BUF_OUT, next_out++, DEV_ELEMENT_IBUF_RE);
        die.set_blc_port(re, name);
        die.set_top_level_port(re);
        return re;
    }
    // from -> steps - 1 wires -> to: to lies steps steps after from.
    void route(uint32_t from, uint32_t to, unsigned steps)
    {
        uint32_t at = from;
        // The loop makes steps - 1 wires. With 3 steps it runs for i = 1 and 2, giving from, wire,
        // wire, to; with 1 step it does not run and from is connected straight to to.
        for (unsigned i = 1; i < steps; ++i) {
            const uint32_t wire = die.add_wire(DEV_ELEMENT_IBUF_RE);
            die.connect(at, wire);
            at = wire;
        }
        die.connect(at, to);
    }
    uint32_t wire() { return die.add_wire(DEV_ELEMENT_IBUF_RE); }
    // An edge of the die in top-level graph 1.
    void top_edge(uint32_t from, uint32_t to)
    {
        die.connect(from, to);
        // Plain connect() does not put the edge in graph 1, and the no_top_level_edge case depends
        // on that difference, so edges meant to count for the routed network have to be made here.
        die.set_edge_graph(from, to, 1);
    }
    uint32_t pin(uint32_t block, sim::port_direction direction, uint32_t kind, uint16_t index = 0)
    {
        return die.add_port_re(block, direction, kind, index, DEV_ELEMENT_IBUF_RE);
    }
    CDB_ATOM_NODE* atom(unsigned type, const std::string& name, uint32_t location)
    {
        // The atom is placed by the gid of its site block. That is how a pass gets from a netlist
        // terminal to the pins made with pin() on the same block.
        CDB_ATOM_NODE* a = design.add_atom(type, name);
        sim::set_atom_placement(a->get_id(), "IO_48_LVDS_TILE", location, "");
        return a;
    }
    // Runs one pass over the configuration of every atom made so far.
    void run(U2B2_PORT_MAP_TYPE_ENUM kind)
    {
        // Only the first call builds the configuration, and later calls run another pass over the
        // same one. Atoms, placements and the routed network therefore have to be in place before
        // the first run; an atom made afterwards would not be added.
        if (config == nullptr) {
            chip = std::make_unique<DBCM_CHIP>(&model);
            creator.create_configs(&model, node, &db);
            config = db.get_config(bcm("lvds_0"));
            // A network is optional. Without an entry for "lvds_0" the configuration keeps none,
            // and the mapping has to come from the search through the die's routing.
            const auto network = die.routed_networks.find("lvds_0");
            if (network != die.routed_networks.end())
                config->set_routed_network(network->second);
            for (CDB_ATOM_NODE* a : design.top()->nodes(CDB_TRAVERSE_HIERARCHY))
                if (a != driver && a != sink)
                    config->add_atom(a->get_id());
        }
        // Any kind other than top level runs the timing pass.
        if (kind == U2B2_PORT_MAP_TYPE_TOP_LEVEL)
            creator.port_map_top_level(&port_map, config, chip.get());
        else
            creator.port_map_timing(&port_map, config, chip.get());
    }
    // The port names under a terminal's key in a map, in mapping order.
    template <typename KIND>
    std::vector<std::string> mapped(const CDB_ATOM_NODE* a, KIND kind, uint16_t index, U2B2_PORT_MAP_TYPE_ENUM type) const
    {
        // The key is the atom's id, the terminal kind as a symbol, and the index, with the last
        // two fields 0. Tests that seed entries by hand must build the same key, or mapped() would
        // not see them.
        const U2B2_LOGICAL_PORT key{a->get_id(), dsym_enum_to_symbol(kind), index, 0, 0};
        const U2B2_PORT_MAP_CONTAINER values = port_map.get(key, type);
        std::vector<std::string> names;
        // A key without entries gives an empty vector, so a comparison with NAMES{} checks that
        // nothing is mapped, and a longer result exposes a surplus entry.
        for (size_t i = 0; i < values.num_stores(); ++i)
            names.push_back(model.get_port_symbol(values.storage_to_value(i)).name());
        return names;
    }
};

using NAMES = std::vector<std::string>;

// Keeps the simulator's global state from leaking between tests. Each test builds its own
// ROUTE_FIXTURE, completes the routing, calls make_current, and then runs the passes.
class LogicalIoPortMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::journal().reset();
        sim::configuration_reset();
        sim::initialize_messages();
        // The tests compare the module's debug texts, so its debug output has to be on before a
        // pass runs; otherwise the journal would hold none of them.
        sim::debug_enable("U2B2_IOSS", 2);
    }
    void TearDown() override
    {
        // The current device is a die inside a ROUTE_FIXTURE local to the test body, which is
        // already destroyed when TearDown runs, so the global pointer to it is cleared first.
        sim::set_current_device(nullptr);
        sim::reset_re_to_tree_id_cache();
        sim::configuration_reset();
        sim::debug_disable_all();
        sim::journal().reset();
    }
    // Makes the die the current device and loads its routing part through the global accessor. The
    // die is taken by address, so it must outlive the passes, and a test that builds a new fixture
    // has to call this again for it.
    static void make_current(const sim::device& die)
    {
        sim::set_current_device(&die);
        DMGR_UTILITY::get_current_device()->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
    }
    // Returns the texts in the order they were written. Comparing the whole vector also proves
    // that no other text was given.
    static std::vector<std::string> debug_texts()
    {
        std::vector<std::string> texts;
        for (const auto& line : sim::journal().debug)
            texts.push_back(line.text);
        return texts;
    }
};

// How far an input buffer's output (or an output buffer's input) lies from its top-level
// ports, and what the map gives.
struct SEARCH_CASE {
    const char* what;
    bool output_buffer;
    std::vector<std::pair<std::string, unsigned>> tops;   // block-level name and distance
    // Empty means that the search fails: no entry is made and one debug text is expected in its
    // place.
    NAMES expected;
};

// The bound is inclusive: a port 20 steps away is mapped and one 21 steps away is not, in both
// directions. Names such as "Far_Port" come back as "far_port", and of ports at 5 and 4 steps the
// one at 4 wins.
TEST_F(LogicalIoPortMapTest, TheNearestTopLevelPortWithin20StepsIsMappedInLowerCase)
{
    const SEARCH_CASE cases[] = {
        {"input buffer, one port 3 steps away", false, {{"IBUF_0_OUT", 3}}, {"ibuf_0_out"}},
        {"input buffer, a port 20 steps away", false, {{"Far_Port", 20}}, {"far_port"}},
        {"input buffer, a port 21 steps away", false, {{"too_far", 21}}, {}},
        {"the nearer of two ports", false, {{"far", 5}, {"near", 4}}, {"near"}},
        {"a port at step 1", false, {{"next", 1}}, {"next"}},
        {"output buffer, one port 2 steps before", true, {{"OBUF_0_IN", 2}}, {"obuf_0_in"}},
        {"output buffer, a port 20 steps before", true, {{"far_in", 20}}, {"far_in"}},
        {"output buffer, a port 21 steps before", true, {{"too_far_in", 21}}, {}},
    };
    for (const SEARCH_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp clears the journal once per test, but the texts are compared per case, so a text
        // from an earlier case has to be dropped here.
        sim::journal().reset();
        ROUTE_FIXTURE f;
        const uint32_t block = c.output_buffer ? f.site(DEV_ELEMENT_IO_OBUF, f.obuf_impl, "BUF")
                                               : f.site(DEV_ELEMENT_IO_IBUF, f.ibuf_impl, "BUF");
        // The search starts at the core side of the buffer: the input pin of an output buffer,
        // followed backwards, or the output pin of an input buffer, followed forwards.
        const uint32_t start = c.output_buffer ? f.pin(block, sim::port_direction::input, DB_IPORT_OBUF_IN)
                                               : f.pin(block, sim::port_direction::output, DB_OPORT_BUF_OUT);
        for (const auto& [name, steps] : c.tops) {
            // The argument order sets the direction of the edges. For an output buffer the
            // top-level input is the source and start the end, so the port lies in the fan-in of
            // start.
            if (c.output_buffer)
                f.route(f.top_in(name), start, steps);
            else
                f.route(start, f.top_out(name), steps);
        }
        make_current(f.die);
        CDB_ATOM_NODE* buffer = f.atom(c.output_buffer ? 1103 : 1102, "buffer", block);
        // The terminal under test gets a net, with driver or sink at its other end. The pad side
        // of the buffer stays unconnected here.
        if (c.output_buffer)
            f.design.connect(f.driver, DB_OPORT_BUF_OUT, 0, buffer, DB_IPORT_OBUF_IN, 0);
        else
            f.design.connect(buffer, DB_OPORT_BUF_OUT, 0, f.sink, DB_IPORT_OBUF_IN, 0);
        f.run(U2B2_PORT_MAP_TYPE_TOP_LEVEL);
        const NAMES got = c.output_buffer ? f.mapped(buffer, DB_IPORT_OBUF_IN, 0, U2B2_PORT_MAP_TYPE_TOP_LEVEL)
                                          : f.mapped(buffer, DB_OPORT_BUF_OUT, 0, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
        EXPECT_EQ(got, c.expected);
        // A failed search gives exactly one text, with the gid of the pin where the search began
        // and not of the last element reached; a successful one gives none.
        if (c.expected.empty()) {
            const std::string direction = c.output_buffer ? "fanin" : "fanout";
            EXPECT_EQ(debug_texts(), NAMES{"Cannot find a " + direction +
                                           " at top level BLC port to port map to.  RE gid = " + std::to_string(start)});
        } else {
            EXPECT_TRUE(debug_texts().empty());
        }
    }
}

// Two ties are tested. In the first block both ports lie 2 steps from start under different
// parents, and the order in which the parents were queued decides. In the second both hang below
// one wire, and the smaller gid decides.
TEST_F(LogicalIoPortMapTest, AmongPortsAtOneDepthTheParentQueuedFirstWinsThenTheSmallerGid)
{
    // start -> a, b (a made first: smaller gid); a -> x -> top "via_a"; b -> top "via_b" at
    // step 2 already, so b's port is nearer. Then two ports at one depth below one parent.
    {
        ROUTE_FIXTURE f;
        const uint32_t block = f.site(DEV_ELEMENT_IO_IBUF, f.ibuf_impl, "BUF");
        const uint32_t start = f.pin(block, sim::port_direction::output, DB_OPORT_BUF_OUT);
        const uint32_t via_b = f.top_out("via_b");   // made first: the smaller gid, reached later
        const uint32_t a = f.die.add_wire(DEV_ELEMENT_IBUF_RE);
        const uint32_t b = f.die.add_wire(DEV_ELEMENT_IBUF_RE);
        // via_a has the larger gid of the two ports, made after via_b. It still wins, because its
        // parent a has a smaller gid than b and is queued first, so the port's own gid does not
        // decide across parents.
        const uint32_t via_a = f.top_out("via_a");
        f.die.connect(start, b);   // fan-out order b first; the sorted order queues a first
        f.die.connect(start, a);
        f.die.connect(a, via_a);
        f.die.connect(b, via_b);
        make_current(f.die);
        CDB_ATOM_NODE* buffer = f.atom(1102, "buffer", block);
        f.design.connect(buffer, DB_OPORT_BUF_OUT, 0, f.sink, DB_IPORT_OBUF_IN, 0);
        f.run(U2B2_PORT_MAP_TYPE_TOP_LEVEL);
        EXPECT_EQ(f.mapped(buffer, DB_OPORT_BUF_OUT, 0, U2B2_PORT_MAP_TYPE_TOP_LEVEL), NAMES{"via_a"});
    }
    {
        ROUTE_FIXTURE f;
        const uint32_t block = f.site(DEV_ELEMENT_IO_IBUF, f.ibuf_impl, "BUF");
        const uint32_t start = f.pin(block, sim::port_direction::output, DB_OPORT_BUF_OUT);
        const uint32_t low = f.top_out("low");
        const uint32_t high = f.top_out("high");
        const uint32_t w = f.die.add_wire(DEV_ELEMENT_IBUF_RE);
        // high is connected before low, so taking the first fan-out as connected would give
        // "high". The expected "low" shows that the fan-outs of one parent are ordered by gid.
        f.die.connect(start, w);
        f.die.connect(w, high);
        f.die.connect(w, low);
        make_current(f.die);
        CDB_ATOM_NODE* buffer = f.atom(1102, "buffer", block);
        f.design.connect(buffer, DB_OPORT_BUF_OUT, 0, f.sink, DB_IPORT_OBUF_IN, 0);
        f.run(U2B2_PORT_MAP_TYPE_TOP_LEVEL);
        EXPECT_EQ(f.mapped(buffer, DB_OPORT_BUF_OUT, 0, U2B2_PORT_MAP_TYPE_TOP_LEVEL), NAMES{"low"});
    }
}

// Checks that reconverging routes do not change the distance or multiply the work. With 9 diamonds
// there are 512 routes and the port is 20 steps away, so it is found; with 10 there are 1024
// routes and it is 22 steps away, past the limit.
TEST_F(LogicalIoPortMapTest, AChainOfDiamondsIsSearchedAtOnce)
{
    // 20 diamonds: 2^20 routes reach the last node; the answer is the port 21 steps on, found or
    // not found without enumerating them.
    for (unsigned diamonds : {9u, 10u}) {
        SCOPED_TRACE(diamonds);
        ROUTE_FIXTURE f;
        const uint32_t block = f.site(DEV_ELEMENT_IO_IBUF, f.ibuf_impl, "BUF");
        const uint32_t start = f.pin(block, sim::port_direction::output, DB_OPORT_BUF_OUT);
        uint32_t at = start;
        // Each round splits into two wires that meet again at join, which doubles the number of
        // routes but adds just 2 steps. A search that visits an element once handles join a single
        // time.
        for (unsigned i = 0; i < diamonds; ++i) {
            const uint32_t up = f.die.add_wire(DEV_ELEMENT_IBUF_RE);
            const uint32_t down = f.die.add_wire(DEV_ELEMENT_IBUF_RE);
            const uint32_t join = f.die.add_wire(DEV_ELEMENT_IBUF_RE);
            f.die.connect(at, up);
            f.die.connect(at, down);
            f.die.connect(up, join);
            f.die.connect(down, join);
            at = join;
        }
        // 2 steps per diamond, then 2 more: 20 steps with 9 diamonds, 22 with 10.
        f.route(at, f.top_out("end"), 2);
        make_current(f.die);
        CDB_ATOM_NODE* buffer = f.atom(1102, "buffer", block);
        f.design.connect(buffer, DB_OPORT_BUF_OUT, 0, f.sink, DB_IPORT_OBUF_IN, 0);
        f.run(U2B2_PORT_MAP_TYPE_TOP_LEVEL);
        EXPECT_EQ(f.mapped(buffer, DB_OPORT_BUF_OUT, 0, U2B2_PORT_MAP_TYPE_TOP_LEVEL),
                  diamonds == 9 ? NAMES{"end"} : NAMES{});
    }
}

// A buffer is mapped on its core side only: the output of the input buffer and the input of the
// output buffer. Entries already present for the pad sides must be gone after the pass, in the map
// of the kind that was run.
TEST_F(LogicalIoPortMapTest, EachPassRemovesTheOtherSideOfABufferFromItsMap)
{
    ROUTE_FIXTURE f;
    const uint32_t in_block = f.site(DEV_ELEMENT_IO_IBUF, f.ibuf_impl, "IBUF");
    const uint32_t out_block = f.site(DEV_ELEMENT_IO_OBUF, f.obuf_impl, "OBUF");
    f.route(f.pin(in_block, sim::port_direction::output, DB_OPORT_BUF_OUT), f.top_out("rx"), 2);
    f.route(f.top_in("tx"), f.pin(out_block, sim::port_direction::input, DB_IPORT_OBUF_IN), 2);
    make_current(f.die);
    // The pad shares the input buffer's site block, so the pass meets it as an atom of the same
    // configuration and has to ignore it without a text.
    CDB_ATOM_NODE* pad = f.atom(1104, "pad", in_block);
    CDB_ATOM_NODE* ibuf = f.atom(1102, "ibuf", in_block);
    CDB_ATOM_NODE* obuf = f.atom(1103, "obuf", out_block);
    f.design.connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
    f.design.connect(ibuf, DB_OPORT_BUF_OUT, 0, f.sink, DB_IPORT_OBUF_IN, 0);
    f.design.connect(f.driver, DB_OPORT_BUF_OUT, 0, obuf, DB_IPORT_OBUF_IN, 0);
    f.design.connect(obuf, DB_OPORT_BUF_OUT, 0, f.design.add_atom(1104, "out_pad"), DB_IPORT_PAD_IN, 0);

    const std::vector<std::pair<U2B2_PORT_MAP_TYPE_ENUM, const char*>> passes = {
        {U2B2_PORT_MAP_TYPE_TOP_LEVEL, "top level"}, {U2B2_PORT_MAP_TYPE_TIMING, "timing"}};
    for (const auto& [kind, what] : passes) {
        SCOPED_TRACE(what);
        // Entries an earlier step left under the pad sides of both buffers.
        f.port_map.map({ibuf->get_id(), dsym_enum_to_symbol(DB_IPORT_BUF_IN), 0, 0, 0},
                       f.model.get_port_handle(f.node, bcm("old")), kind);
        f.port_map.map({obuf->get_id(), dsym_enum_to_symbol(DB_OPORT_BUF_OUT), 0, 0, 0},
                       f.model.get_port_handle(f.node, bcm("old")), kind);
        // The second round reuses the configuration built in the first. The two kinds keep
        // separate entries in one port map, which is why the stale ones are put in again for each
        // kind.
        f.run(kind);
        EXPECT_EQ(f.mapped(ibuf, DB_OPORT_BUF_OUT, 0, kind), NAMES{"rx"});
        EXPECT_EQ(f.mapped(obuf, DB_IPORT_OBUF_IN, 0, kind), NAMES{"tx"});
        EXPECT_EQ(f.mapped(ibuf, DB_IPORT_BUF_IN, 0, kind), NAMES{});
        EXPECT_EQ(f.mapped(obuf, DB_OPORT_BUF_OUT, 0, kind), NAMES{});
    }
    // The pad gives no entry and no text.
    EXPECT_TRUE(debug_texts().empty());
    // Looks at the top-level map only; the text check above covers both passes, since the journal
    // is not cleared between them.
    EXPECT_EQ(f.mapped(pad, DB_OPORT_PAD_OUT, 0, U2B2_PORT_MAP_TYPE_TOP_LEVEL), NAMES{});
}

// Each output clock is judged by itself: index 0 is mapped, index 1 has a pin but no route and
// gives a text, and index 2 is still mapped after it. Index 3 has a net but no pin and is passed
// over without a text.
TEST_F(LogicalIoPortMapTest, ALogicalPllMapsItsPortsAndItsOutputClocksUpToTheFirstWithoutARoute)
{
    ROUTE_FIXTURE f;
    const uint32_t block = f.site(DEV_ELEMENT_LOGICAL_PLL, f.pll_impl, "PLL");
    f.route(f.top_in("PLL_CORECLK"), f.pin(block, sim::port_direction::input, DB_IPORT_LOGICAL_PLL_CORE_REFCLK), 2);
    f.route(f.top_in("pll_reset"), f.pin(block, sim::port_direction::input, DB_IPORT_LOGICAL_PLL_RESET), 3);
    f.route(f.pin(block, sim::port_direction::output, DB_OPORT_LOGICAL_PLL_LOCKED), f.top_out("pll_locked"), 2);
    f.route(f.pin(block, sim::port_direction::output, DB_OPORT_IOPLL_OUTCLK, 0), f.top_out("outclk0"), 2);
    // Index 1 has its pin but no way to a top-level port; index 2 has one; the catalogue's
    // indexes 3 and up have no pin at all.
    const uint32_t clk1 = f.pin(block, sim::port_direction::output, DB_OPORT_IOPLL_OUTCLK, 1);
    f.route(f.pin(block, sim::port_direction::output, DB_OPORT_IOPLL_OUTCLK, 2), f.top_out("outclk2"), 4);
    make_current(f.die);
    CDB_ATOM_NODE* pll = f.atom(4, "pll", block);
    for (DB_INPUT_PORT_TYPE kind : {DB_IPORT_LOGICAL_PLL_CORE_REFCLK, DB_IPORT_LOGICAL_PLL_RESET, DB_IPORT_REFCLK})
        f.design.connect(f.driver, DB_OPORT_BUF_OUT, 0, pll, kind, 0);
    f.design.connect(pll, DB_OPORT_LOGICAL_PLL_LOCKED, 0, f.sink, DB_IPORT_OBUF_IN, 0);
    // Indexes 0 to 4 are connected although the block has three output clock pins, so nets without
    // a pin are covered too. The sink index is i + 1 because input 0 of the sink already takes the
    // locked signal.
    for (uint16_t i = 0; i < 5; ++i)
        f.design.connect(pll, DB_OPORT_IOPLL_OUTCLK, i, f.sink, DB_IPORT_OBUF_IN, static_cast<uint16_t>(i + 1));
    // What an earlier step left under the reference clock.
    const U2B2_LOGICAL_PORT refclk_key{pll->get_id(), dsym_enum_to_symbol(DB_IPORT_REFCLK), 0, 0, 0};
    f.port_map.map(refclk_key, f.model.get_port_handle(f.node, bcm("old")), U2B2_PORT_MAP_TYPE_TOP_LEVEL);

    // The timing pass also files the reference clock under a register port of the PLL atom, a
    // different kind of key from the terminal's own, so it is read back with this key and not
    // through mapped().
    const U2B2_LOGICAL_PORT register_key = U2B2_LOGICAL_PORT_FACTORY::create_register_port(pll->get_id(), "pll_e_reg", 0);
    for (U2B2_PORT_MAP_TYPE_ENUM kind : {U2B2_PORT_MAP_TYPE_TOP_LEVEL, U2B2_PORT_MAP_TYPE_TIMING}) {
        SCOPED_TRACE(kind);
        // Cleared per pass, so the exact comparison below shows that each pass gives the text for
        // output clock 1 once.
        sim::journal().reset();
        f.run(kind);
        EXPECT_EQ(f.mapped(pll, DB_IPORT_LOGICAL_PLL_CORE_REFCLK, 0, kind), NAMES{"pll_coreclk"});
        EXPECT_EQ(f.mapped(pll, DB_IPORT_LOGICAL_PLL_RESET, 0, kind), NAMES{"pll_reset"});
        EXPECT_EQ(f.mapped(pll, DB_OPORT_LOGICAL_PLL_LOCKED, 0, kind), NAMES{"pll_locked"});
        EXPECT_EQ(f.mapped(pll, DB_OPORT_IOPLL_OUTCLK, 0, kind), NAMES{"outclk0"});
        EXPECT_EQ(f.mapped(pll, DB_OPORT_IOPLL_OUTCLK, 1, kind), NAMES{});
        EXPECT_EQ(f.mapped(pll, DB_OPORT_IOPLL_OUTCLK, 2, kind), NAMES{"outclk2"});
        EXPECT_EQ(f.mapped(pll, DB_OPORT_IOPLL_OUTCLK, 3, kind), NAMES{});
        EXPECT_EQ(debug_texts(), NAMES{"Cannot find a fanout at top level BLC port to port map to logical PLL outclk1 "
                                       "output.  RE gid = " + std::to_string(clk1)});
        const U2B2_PORT_MAP_CONTAINER reg = f.port_map.get(register_key, kind);
        if (kind == U2B2_PORT_MAP_TYPE_TOP_LEVEL) {
            // Only unmapped, and no register entry.
            EXPECT_EQ(f.mapped(pll, DB_IPORT_REFCLK, 0, kind), NAMES{});
            EXPECT_EQ(reg.num_stores(), 0u);
        } else {
            // No pin or route was made for the reference clock in this test, so this name does not
            // come from a search. The timing pass gives the terminal and the register port the
            // same fixed port.
            EXPECT_EQ(f.mapped(pll, DB_IPORT_REFCLK, 0, kind), NAMES{"io_m1_0_0__gclk_seam__gclk_a_4__buffer_out"});
            // An ASSERT and not an EXPECT, so that the test stops before the next check reads
            // entry 0 of an empty container.
            ASSERT_EQ(reg.num_stores(), 1u);
            EXPECT_EQ(reg.storage_to_value(0),
                      f.model.get_port_handle(f.node, bcm("io_m1_0_0__gclk_seam__gclk_a_4__buffer_out")));
        }
    }
}

// The PLL here has no nets and no pins at all. The register entry must not depend on the reference
// clock being connected, while the terminal's own entry does.
TEST_F(LogicalIoPortMapTest, AnUnconnectedReferenceClockStillGetsItsRegisterEntryAndOtherTypesATextPerPass)
{
    ROUTE_FIXTURE f;
    const uint32_t block = f.site(DEV_ELEMENT_LOGICAL_PLL, f.pll_impl, "PLL");
    make_current(f.die);
    CDB_ATOM_NODE* pll = f.atom(4, "pll", block);
    CDB_ATOM_NODE* lut = f.atom(1101, "lut", block);   // a type the tile's map knows nothing of
    (void)lut;
    const U2B2_LOGICAL_PORT register_key = U2B2_LOGICAL_PORT_FACTORY::create_register_port(pll->get_id(), "pll_e_reg", 0);
    f.run(U2B2_PORT_MAP_TYPE_TIMING);
    EXPECT_EQ(f.port_map.get(register_key, U2B2_PORT_MAP_TYPE_TIMING).num_stores(), 1u);
    EXPECT_EQ(f.mapped(pll, DB_IPORT_REFCLK, 0, U2B2_PORT_MAP_TYPE_TIMING), NAMES{});
    const NAMES texts = debug_texts();
    // Counts this one text instead of comparing the whole list, so other texts of the pass do not
    // matter. One timing pass over one such atom gives it once.
    EXPECT_EQ(std::count(texts.begin(), texts.end(),
                         "Port-mapping is currently not supported for " +
                             std::string(ZSYM::use(11, "GENERIC").cname()) + " atom placed in an IO48 tile"),
              1);
}

// The input buffer's routed network, against a routing-graph port "graph_top" 1 step away.
enum class NETWORK { one_leaf, two_leaves, itself_a_leaf, no_top_level_edge, through_hipi, hipi_missing, none,
                     no_cache };

struct NETWORK_CASE {
    const char* what;
    NETWORK network;
    NAMES expected;
    // An empty string means that the run succeeds and expected is checked. Otherwise it is the
    // text of the internal error that ends the run, and expected is not looked at.
    const char* error;
};

// The routed network goes before the search: with one leaf, "net_leaf" at 2 steps beats
// "graph_top" at 1 step. When the network gives no single top-level leaf, the search decides and
// finds "graph_top". An inconsistent network is an error and does not fall back.
TEST_F(LogicalIoPortMapTest, AnInputBufferTakesTheSingleTopLevelLeafOfItsRoutedNetwork)
{
    const NETWORK_CASE cases[] = {
        {"one leaf", NETWORK::one_leaf, {"net_leaf"}, ""},
        {"two leaves: the search decides", NETWORK::two_leaves, {"graph_top"}, ""},
        {"the element itself a leaf of the view", NETWORK::itself_a_leaf, {"ibuf_self"}, ""},
        {"no edge of the network in the top-level graph", NETWORK::no_top_level_edge, {"graph_top"}, ""},
        {"the leaf inside an embedded sub-network", NETWORK::through_hipi, {"net_leaf"}, ""},
        {"an embedded id the network lacks", NETWORK::hipi_missing, {}, "Key not found"},
        {"no network", NETWORK::none, {"graph_top"}, ""},
        {"no cache", NETWORK::no_cache, {"graph_top"}, ""},
    };
    for (const NETWORK_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // The cache is global and outlives the fixture of a case, so each case starts from a reset
        // one. Without this, entries for the previous die could answer for this one.
        sim::reset_re_to_tree_id_cache();
        ROUTE_FIXTURE f;
        const uint32_t block = f.site(DEV_ELEMENT_IO_IBUF, f.ibuf_impl, "BUF");
        const uint32_t out = f.pin(block, sim::port_direction::output, DB_OPORT_BUF_OUT);
        f.die.connect(out, f.top_out("graph_top"));
        sim::routed_network_builder b;
        switch (c.network) {
        case NETWORK::one_leaf:
        // Shares the build of one_leaf on purpose: die and network are equal, and only the missing
        // cache turns the answer from "net_leaf" into "graph_top".
        case NETWORK::no_cache: {
            const uint32_t w = f.wire(), leaf = f.top_out("NET_LEAF");
            f.top_edge(out, w);
            f.top_edge(w, leaf);
            // The second argument is the parent's node index, with -1 for the root, and the call
            // returns the new index. The innermost call runs first, so the nodes are made in the
            // order out, w, leaf.
            b.add_node(leaf, b.add_node(w, b.add_node(out, -1)));
            break;
        }
        case NETWORK::two_leaves: {
            // Two leaves below the same root leave the network without a single answer, so neither
            // "leaf_a" nor "leaf_b" may appear in the map.
            const uint32_t a = f.wire(), leaf_a = f.top_out("leaf_a"), b_wire = f.wire(), leaf_b = f.top_out("leaf_b");
            f.top_edge(out, a);
            f.top_edge(a, leaf_a);
            f.top_edge(out, b_wire);
            f.top_edge(b_wire, leaf_b);
            const int root = b.add_node(out, -1);
            b.add_node(leaf_a, b.add_node(a, root));
            b.add_node(leaf_b, b.add_node(b_wire, root));
            break;
        }
        case NETWORK::itself_a_leaf: {
            // Here out is fed by another wire and has no child in the network, so it is the leaf
            // itself. Its own block-level name is the answer, although "graph_top" still lies 1
            // step further on in the die.
            const uint32_t driver = f.wire();
            f.die.set_blc_port(out, "IBUF_SELF");
            f.top_edge(driver, out);
            b.add_node(out, b.add_node(driver, -1));
            break;
        }
        case NETWORK::no_top_level_edge: {
            const uint32_t w = f.wire(), leaf = f.top_out("net_leaf");
            // The same three nodes as in one_leaf, but the edges are made with plain connect and
            // so stay out of top-level graph 1. With no edge left to follow, the network gives no
            // leaf.
            f.die.connect(out, w);
            f.die.connect(w, leaf);
            b.add_node(leaf, b.add_node(w, b.add_node(out, -1)));
            break;
        }
        case NETWORK::through_hipi:
        case NETWORK::hipi_missing: {
            // The leaf hangs below r in the network, and r has no edge in the die. It belongs to
            // the route from out only through the pair that ties n_h to n_r, so the walk has to
            // enter the sub-network at h to find it.
            const uint32_t h = f.wire(), r = f.wire(), leaf = f.top_out("net_leaf");
            f.top_edge(out, h);
            f.top_edge(out, leaf);
            const int root = b.add_node(out, -1);
            const int n_h = b.add_node(h, root);
            const int n_r = b.add_node(r, root);
            b.add_node(leaf, n_r);
            b.add_hipi_pair(n_h, n_r);
            // Takes away the id entry of n_h after the pair was made, so the pair refers to an id
            // the network cannot resolve and the run ends with "Key not found".
            if (c.network == NETWORK::hipi_missing)
                b.erase_id_map(n_h);
            break;
        }
        case NETWORK::none:
            break;
        }
        // For none the table keeps no "lvds_0" entry, so run() sets no network. This has to come
        // before run(), which reads the table once when it builds the configuration.
        if (c.network != NETWORK::none)
            f.die.routed_networks["lvds_0"] = b.network();
        make_current(f.die);
        if (c.network == NETWORK::no_cache)
            sim::set_re_to_tree_id_cache(nullptr);
        CDB_ATOM_NODE* buffer = f.atom(1102, "buffer", block);
        f.design.connect(buffer, DB_OPORT_BUF_OUT, 0, f.sink, DB_IPORT_OBUF_IN, 0);
        if (*c.error != 0) {
            // The error leaves the pass unfinished, so the case ends here without reading the port
            // map.
            EXPECT_EQ(internal_error_of([&] { f.run(U2B2_PORT_MAP_TYPE_TOP_LEVEL); }), c.error);
            continue;
        }
        f.run(U2B2_PORT_MAP_TYPE_TOP_LEVEL);
        EXPECT_EQ(f.mapped(buffer, DB_OPORT_BUF_OUT, 0, U2B2_PORT_MAP_TYPE_TOP_LEVEL), c.expected);
    }
}

// The pins of the block carry block-level names of their own, yet the map must hold the name of
// the top-level port that the route reaches: "iopll_refclk_top" for the pin named "refclk_a".
TEST_F(LogicalIoPortMapTest, AnIoPllMapsThePortsItsBlockNamesAtBlockLevel)
{
    ROUTE_FIXTURE f;
    // Two pins per port, so that one can differ from the other: the second reference clock has no
    // route, and the first output clock has neither a pin nor a net.
    const int impl = f.die.add_implementation({1,
                                               {{sim::port_direction::input, DB_IPORT_REFCLK, 2},
                                                {sim::port_direction::output, DB_OPORT_IOPLL_OUTCLK, 2}}});
    const uint32_t block = f.site(DEV_ELEMENT_IOPLL, impl, "IOPLL");
    const uint32_t in0 = f.pin(block, sim::port_direction::input, DB_IPORT_REFCLK, 0);
    const uint32_t in1 = f.pin(block, sim::port_direction::input, DB_IPORT_REFCLK, 1);
    const uint32_t out1 = f.pin(block, sim::port_direction::output, DB_OPORT_IOPLL_OUTCLK, 1);
    f.die.set_blc_port(in0, "refclk_a");
    f.die.set_blc_port(in1, "refclk_b");     // no way from a top-level port
    f.die.set_blc_port(out1, "outclk_b");
    f.route(f.top_in("IOPLL_REFCLK_TOP"), in0, 2);
    f.route(out1, f.top_out("IOPLL_OUT_TOP"), 3);
    make_current(f.die);
    CDB_ATOM_NODE* pll = f.atom(101, "iopll", block);
    for (uint16_t i = 0; i < 2; ++i)
        f.design.connect(f.driver, DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REFCLK, i);
    f.design.connect(pll, DB_OPORT_IOPLL_OUTCLK, 1, f.sink, DB_IPORT_OBUF_IN, 0);
    f.run(U2B2_PORT_MAP_TYPE_TOP_LEVEL);
    EXPECT_EQ(f.mapped(pll, DB_IPORT_REFCLK, 0, U2B2_PORT_MAP_TYPE_TOP_LEVEL), NAMES{"iopll_refclk_top"});
    EXPECT_EQ(f.mapped(pll, DB_IPORT_REFCLK, 1, U2B2_PORT_MAP_TYPE_TOP_LEVEL), NAMES{});
    EXPECT_EQ(f.mapped(pll, DB_OPORT_IOPLL_OUTCLK, 1, U2B2_PORT_MAP_TYPE_TOP_LEVEL), NAMES{"iopll_out_top"});
    // The text comes from the second reference clock alone and carries the gid of its pin. Output
    // clock 0 has nothing to map and adds no text.
    EXPECT_EQ(debug_texts(),
              NAMES{"Cannot find a fanin at top level BLC port to port map to IOPLL input.  RE gid = " + std::to_string(in1)});
}

// The whole configuration run on a trait-41 die with two tiles: the module is made, both tiles
// get their configurations, the tile without atoms is skipped, and the inverted data input of
// an output buffer on an inversion port ends as the chip's rpi line.
TEST_F(LogicalIoPortMapTest, TheConfigurationRunMapsATileAndSkipsTheEmptyOne)
{
    ROUTE_FIXTURE f;
    // The family and device numbers are the same as those given to configuration_run below, so the
    // die's facts and the run's arguments describe one part.
    f.die.facts = {.family = 28, .device = 761, .part = 7761, .traits = {41}};
    // The second tile gets no site and no atom. It still has to appear among the configurations
    // and be reported as skipped.
    const int other = sim::dbcm_add_block(f.model, 0, "io48tilelvds", "lvds_1");
    const uint32_t block = f.site(DEV_ELEMENT_IO_OBUF, f.obuf_impl, "OBUF");
    const uint32_t in = f.pin(block, sim::port_direction::input, DB_IPORT_OBUF_IN);
    f.route(f.top_in("TX_DATA"), in, 3);
    // The port is added to the tile's node in lower case, since the top-level name "TX_DATA" is
    // lowered when it is mapped and the two have to meet as one port.
    f.model.get_tree().add_port(f.node, bcm("tx_data"), true);
    (void)other;
    make_current(f.die);
    CDB_ATOM_NODE* obuf = f.atom(1103, "obuf", block);
    // Marks the data input of the output buffer as inverted. This mark is what the "tx_data=1" in
    // the chip's rpi line checked at the end comes from.
    sim::set_iterm_inverted(f.design.connect(f.driver, DB_OPORT_BUF_OUT, 0, obuf, DB_IPORT_OBUF_IN, 0), true);

    // Replaces f.run(): the run makes its own module, configurations, port map and chip, so the
    // results are read from result and the fixture's port_map and chip stay unused.
    const sim::configuration_result result = sim::configuration_run(f.model, *f.design.top(), DEV_FAMILY_ENUM(28),
                                                                    DEV_DEVICE_ENUM(761));
    EXPECT_TRUE(result.ok);
    EXPECT_NE(std::find(result.modules.begin(), result.modules.end(), "io48tilelvds"), result.modules.end());
    EXPECT_EQ(result.configurations, (NAMES{"lvds_0", "lvds_1"}));
    const NAMES config_events = sim::journal().events_of("config");
    // The events are searched for one by one, as the run writes other config events too; the skip
    // of lvds_1 and the translation of lvds_0 are both required.
    EXPECT_NE(std::find(config_events.begin(), config_events.end(), "io48tilelvds skip empty lvds_1"),
              config_events.end());
    EXPECT_NE(std::find(config_events.begin(), config_events.end(), "io48tilelvds translate lvds_0 = true"),
              config_events.end());
    const U2B2_LOGICAL_PORT key{obuf->get_id(), dsym_enum_to_symbol(DB_IPORT_OBUF_IN), 0, 0, 0};
    const U2B2_PORT_MAP_CONTAINER top = result.port_map->get(key, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
    const U2B2_PORT_MAP_CONTAINER timing = result.port_map->get(key, U2B2_PORT_MAP_TYPE_TIMING);
    // Both passes have to leave exactly one entry for the data input, which also makes the read of
    // entry 0 below valid.
    ASSERT_EQ(top.num_stores(), 1u);
    ASSERT_EQ(timing.num_stores(), 1u);
    EXPECT_EQ(top.storage_to_value(0), f.model.get_port_handle(f.node, bcm("tx_data")));
    EXPECT_NE(result.chip->dump().find("rpi lvds_0 tx_data=1"), std::string::npos) << result.chip->dump();
}

} // namespace
