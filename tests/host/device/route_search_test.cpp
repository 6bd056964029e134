/*
 * Builds one small routing graph by hand and compares searches through its fan-in and fan-out, and
 * lookups between blocks and their pins, with gid lists worked out from the edges. The fixture
 * makes a new graph for each test, checks it, makes it the current device and loads the route
 * part, in that order, before a search runs. The searches take the die and a start gid and append
 * to the caller's vector, level by level and within a level in the order the edges were connected.
 * The last test leaves out the load and expects an internal error.
 */
#include "device_test_support.h"

#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dygr/dygr_route_info.h>
#include <dygr/dygr_route_search.h>

#include <vector>

namespace {

using GIDS = std::vector<unsigned>;
using sim::port_direction;

// Differs from the kinds the buffer searches ask for, so these wires only add distance between a
// start and its targets.
constexpr DEV_ELEMENT_ENUM k_other_wire = DEV_ELEMENT_ENUM(4200);
// All four PLL pins share this kind, which lets one query by kind show the order in which they
// were made.
constexpr DEV_ELEMENT_ENUM k_pll_pin = DEV_ELEMENT_ENUM(4201);

// A small graph whose answers are worked out by hand below. Edges into the PLL's reference-clock
// pin 0 (P0), in this order:
//
//   A114 -> W1 -> P0               input buffer A, output 114, two steps away
//   A115 -> P0                     input buffer A, output 115: the wrong port
//   N114 -> P0                     output 114 of an output buffer: the wrong block kind
//   C114 -> P0                     output 114 of input buffer C, but an RE of kind 903
//   B114 -> W2 -> W3 -> W4 -> W5 -> P0    input buffer B, five steps away through other wires
//   X114 -> A114                   input buffer X behind input buffer A
//
// Pin 1 (P1): W6 -> P1, B114 -> P1, A114 -> P1 and A114 -> W6.
// External-clock pin 0 (E0): E0 -> W7 -> O1_9, E0 -> O1_22, W7 -> W8 -> W9 -> O2_9 (O1, O2 output
// buffers, port 9 their data input, 22 another input).
struct SEARCH_DEVICE {
    sim::device d;
    uint32_t pll, ibuf_a, ibuf_b, ibuf_c, ibuf_x, not_ibuf, obuf1, obuf2;
    uint32_t p0, p1, e0, e1, a114, a115, b114, c114, n114, x114, o1_9, o1_22, o2_9;
    uint32_t w1, w2, w3, w4, w5, w6, w7, w8, w9;

    // Expected lists depend on the order of the connect calls, and the list by kind on the order
    // in which REs are made. Reordering either breaks tests that look unrelated.
    SEARCH_DEVICE()
    {
        // The last number of each port is its pin count: two reference-clock pins, 0 and 1, so a
        // request for pin 2 finds nothing.
        const int pll_impl = d.add_implementation({600,
                                                   {{port_direction::input, DB_IPORT_REFCLK, 2},
                                                    {port_direction::output, DB_OPORT_IOPLL_EXTCLK, 2}}});
        // Two outputs on one buffer let A114 and A115 agree in block and RE kind and differ in the
        // port alone.
        const int ibuf_impl = d.add_implementation(
            {1,
             {{port_direction::input, DB_IPORT_BUF_IN, 1},
              {port_direction::output, DB_OPORT_BUF_OUT, 1},
              {port_direction::output, DB_OPORT_BUF_OUTBAR, 1}}});
        // Has the same output port as the input buffers. N114 can therefore pass the port and
        // element filters and be turned down for its block's kind only.
        const int obuf_impl = d.add_implementation(
            {1,
             {{port_direction::input, DB_IPORT_OBUF_IN, 1},
              {port_direction::input, DB_INPUT_PORT_TYPE(22), 1},
              {port_direction::output, DB_OPORT_BUF_OUT, 1}}});
        pll = d.add_block({.element = DEV_ELEMENT_IOPLL, .name = "PLL", .implementation = pll_impl});
        ibuf_a = d.add_block({.element = DEV_ELEMENT_IO_IBUF, .name = "IBUF_A", .implementation = ibuf_impl});
        ibuf_b = d.add_block({.element = DEV_ELEMENT_IO_IBUF, .name = "IBUF_B", .implementation = ibuf_impl});
        ibuf_c = d.add_block({.element = DEV_ELEMENT_IO_IBUF, .name = "IBUF_C", .implementation = ibuf_impl});
        ibuf_x = d.add_block({.element = DEV_ELEMENT_IO_IBUF, .name = "IBUF_X", .implementation = ibuf_impl});
        not_ibuf = d.add_block({.element = DEV_ELEMENT_IO_OBUF, .name = "NOT_IBUF", .implementation = obuf_impl});
        obuf1 = d.add_block({.element = DEV_ELEMENT_IO_OBUF, .name = "OBUF_1", .implementation = obuf_impl});
        obuf2 = d.add_block({.element = DEV_ELEMENT_IO_OBUF, .name = "OBUF_2", .implementation = obuf_impl});

        p0 = d.add_port_re(pll, port_direction::input, DB_IPORT_REFCLK, 0, k_pll_pin);
        p1 = d.add_port_re(pll, port_direction::input, DB_IPORT_REFCLK, 1, k_pll_pin);
        // Made in the order 1, 0: the block's port lists still go by pin.
        e1 = d.add_port_re(pll, port_direction::output, DB_OPORT_IOPLL_EXTCLK, 1, k_pll_pin);
        e0 = d.add_port_re(pll, port_direction::output, DB_OPORT_IOPLL_EXTCLK, 0, k_pll_pin);
        a114 = d.add_port_re(ibuf_a, port_direction::output, DB_OPORT_BUF_OUT, 0, DEV_ELEMENT_IBUF_RE);
        a115 = d.add_port_re(ibuf_a, port_direction::output, DB_OPORT_BUF_OUTBAR, 0, DEV_ELEMENT_IBUF_RE);
        b114 = d.add_port_re(ibuf_b, port_direction::output, DB_OPORT_BUF_OUT, 0, DEV_ELEMENT_IBUF_RE);
        // The one input buffer output made with the output buffers' RE kind, so that the element
        // filter alone rejects it.
        c114 = d.add_port_re(ibuf_c, port_direction::output, DB_OPORT_BUF_OUT, 0, DEV_ELEMENT_OBUF_RE);
        x114 = d.add_port_re(ibuf_x, port_direction::output, DB_OPORT_BUF_OUT, 0, DEV_ELEMENT_IBUF_RE);
        n114 = d.add_port_re(not_ibuf, port_direction::output, DB_OPORT_BUF_OUT, 0, DEV_ELEMENT_IBUF_RE);
        o1_9 = d.add_port_re(obuf1, port_direction::input, DB_IPORT_OBUF_IN, 0, DEV_ELEMENT_OBUF_RE);
        o1_22 = d.add_port_re(obuf1, port_direction::input, DB_INPUT_PORT_TYPE(22), 0, DEV_ELEMENT_OBUF_RE);
        o2_9 = d.add_port_re(obuf2, port_direction::input, DB_IPORT_OBUF_IN, 0, DEV_ELEMENT_OBUF_RE);
        // W1 has the very kind the fan-in searches collect but is no block pin. They have to pass
        // over it and still walk through it, or A114 behind it would never be found.
        w1 = d.add_wire(DEV_ELEMENT_IBUF_RE, "W1");
        w2 = d.add_wire(k_other_wire, "W2");
        w3 = d.add_wire(k_other_wire, "W3");
        w4 = d.add_wire(k_other_wire, "W4");
        w5 = d.add_wire(k_other_wire, "W5");
        w6 = d.add_wire(k_other_wire, "W6");
        w7 = d.add_wire(k_other_wire, "W7");
        w8 = d.add_wire(k_other_wire, "W8");
        w9 = d.add_wire(k_other_wire, "W9");

        d.connect(a114, w1);
        d.connect(b114, w2);
        d.connect(w2, w3);
        d.connect(w3, w4);
        d.connect(w4, w5);
        d.connect(x114, a114);
        // These five calls fix P0's fan-in order as W1, A115, N114, C114, W5, which the route
        // information test reads back.
        d.connect(w1, p0);
        d.connect(a115, p0);
        d.connect(n114, p0);
        d.connect(c114, p0);
        d.connect(w5, p0);

        d.connect(w6, p1);
        d.connect(b114, p1);
        d.connect(a114, p1);
        // Gives A114 a second way to P1, one step longer than the direct edge above, for the test
        // on duplicates.
        d.connect(a114, w6);

        d.connect(e0, w7);
        d.connect(e0, o1_22);
        d.connect(w7, o1_9);
        d.connect(w7, w8);
        d.connect(w8, w9);
        d.connect(w9, o2_9);
    }
};

class RouteSearch : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        std::string why;
        // A fatal failure in SetUp keeps the test body from running, so no search is tried on an
        // inconsistent device.
        ASSERT_TRUE(sim::check_device(m.d, &why)) << why;
        sim::set_current_device(&m.d);
        die().load_part(DEV_DIE_PART_ROUTE, "");
    }
    // Looks up the current device on each call, so it gives this fixture's die only once SetUp has
    // made m current.
    static DEV_DIE_INFO& die() { return *DMGR_UTILITY::get_current_device()->get_die_info(); }

    // A member and not a local of SetUp, because the current device is set by address and has to
    // last through the test body.
    SEARCH_DEVICE m;
};

// Traced back from P0, level 1 is W1, A115, N114, C114 and W5, level 2 is A114 and W4, then come
// W3, W2 and, at level 5, B114. X114 would pass every filter at level 3, so its absence at depths
// 5 and 9 shows that the walk ends at a collected RE.
TEST_F(RouteSearch, FaninByPortTypeCollectsTargetPortsWithinTheDepth)
{
    struct CASE {
        const char* what;
        unsigned depth;
        GIDS expected;
    };
    // A114 is two steps from P0 and B114 five; A115, N114 and C114 fail the port, block and
    // element filters; X114 lies behind A114, which the walk does not go through.
    const CASE cases[] = {
        {"depth 0: nothing", 0, {}},
        {"depth 1: only rejected REs", 1, {}},
        {"depth 2", 2, {m.a114}},
        {"depth 4", 4, {m.a114}},
        {"depth 5 reaches B114 through wires of another kind", 5, {m.a114, m.b114}},
        {"depth 9", 9, {m.a114, m.b114}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        GIDS out;
        DYGR_ROUTE_SEARCH::collect_res_in_fanin_by_port_type(die(), m.p0, DEV_ELEMENT_IBUF_RE, c.depth, out,
                                                             DEV_ELEMENT_IO_IBUF, DB_OPORT_BUF_OUT);
        EXPECT_EQ(out, c.expected);
    }
}

// The first three rows each change one filter of the search for A114 and B114, and each brings out
// an RE that search rejected. In the last row the device does have a PLL, but none of its pins
// drives P0.
TEST_F(RouteSearch, FiltersSelectElementKindPortAndBlockKind)
{
    struct CASE {
        const char* what;
        DEV_ELEMENT_ENUM element;
        DEV_ELEMENT_ENUM target;
        DB_OUTPUT_PORT_TYPE port;
        GIDS expected;
    };
    const CASE cases[] = {
        {"the other output of the input buffers", DEV_ELEMENT_IBUF_RE, DEV_ELEMENT_IO_IBUF, DB_OPORT_BUF_OUTBAR,
         {m.a115}},
        {"output 114 of output buffers", DEV_ELEMENT_IBUF_RE, DEV_ELEMENT_IO_OBUF, DB_OPORT_BUF_OUT, {m.n114}},
        {"REs of kind 903 at output 114 of input buffers", DEV_ELEMENT_OBUF_RE, DEV_ELEMENT_IO_IBUF,
         DB_OPORT_BUF_OUT, {m.c114}},
        {"a block kind nothing has", DEV_ELEMENT_IBUF_RE, DEV_ELEMENT_IOPLL, DB_OPORT_BUF_OUT, {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        GIDS out;
        DYGR_ROUTE_SEARCH::collect_res_in_fanin_by_port_type(die(), m.p0, c.element, 5, out, c.target, c.port);
        EXPECT_EQ(out, c.expected);
    }
}

TEST_F(RouteSearch, EachReIsCollectedOnceNearestFirstInListOrder)
{
    // P1's fan-in is W6, B114, A114 (in this order); A114 is met again through W6.
    GIDS out;
    // Depth 5 leaves ample room to meet A114 again at level 2, so its single entry comes from
    // dropping duplicates and not from the limit. B114 stands first although A114 was made
    // earlier: the edge order decides, not the gid.
    DYGR_ROUTE_SEARCH::collect_res_in_fanin_by_port_type(die(), m.p1, DEV_ELEMENT_IBUF_RE, 5, out, DEV_ELEMENT_IO_IBUF,
                                                         DB_OPORT_BUF_OUT);
    EXPECT_EQ(out, (GIDS{m.b114, m.a114}));
}

TEST_F(RouteSearch, ResultsAreAppendedAndTheVectorIsReturned)
{
    // The 42 stands for what a caller has already gathered; a search that cleared the vector would
    // lose it.
    GIDS out{42};
    GIDS& result = DYGR_ROUTE_SEARCH::collect_res_in_fanin_by_port_type(die(), m.p0, DEV_ELEMENT_IBUF_RE, 2, out,
                                                                        DEV_ELEMENT_IO_IBUF, DB_OPORT_BUF_OUT);
    EXPECT_EQ(&result, &out);
    EXPECT_EQ(out, (GIDS{42, m.a114}));
}

TEST_F(RouteSearch, AStartThatIsNoRoutingElementCollectsNothing)
{
    // The starts are the illegal gid, a block's gid and a gid with the RE flag whose number, 0x999
    // or 2457, is far past the 22 REs of this device.
    for (const unsigned start : {DEV_ILLEGAL_GLOBAL_ID, m.pll, 0x80000999u}) {
        GIDS out;
        DYGR_ROUTE_SEARCH::collect_res_in_fanin_by_port_type(die(), start, DEV_ELEMENT_IBUF_RE, 5, out,
                                                             DEV_ELEMENT_IO_IBUF, DB_OPORT_BUF_OUT);
        // Appends to the same vector as the search before it, so the one check below covers both
        // directions.
        DYGR_ROUTE_SEARCH::collect_res_in_fanout_by_type(die(), start, DEV_ELEMENT_OBUF_RE, 5, out);
        EXPECT_TRUE(out.empty()) << start;
    }
}

TEST_F(RouteSearch, FanoutByPortTypeFindsOutputBufferInputs)
{
    // O1_9 is two steps from E0 (through W7), O2_9 four; O1_22 is the wrong port.
    struct CASE {
        unsigned depth;
        GIDS expected;
    };
    // Depth 3 ends at W9, one step short of O2_9, and so finds no more than depth 2.
    const CASE cases[] = {{1, {}}, {2, {m.o1_9}}, {3, {m.o1_9}}, {4, {m.o1_9, m.o2_9}}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.depth);
        GIDS out;
        DYGR_ROUTE_SEARCH::collect_res_in_fanout_by_port_type(die(), m.e0, DEV_ELEMENT_OBUF_RE, c.depth, out,
                                                              DEV_ELEMENT_IO_OBUF, DB_IPORT_OBUF_IN);
        EXPECT_EQ(out, c.expected);
    }
    // Pin 1 has no edges at all. The empty result shows that the walk starts from the given pin
    // and not from the PLL's whole port.
    GIDS from_pin1;
    DYGR_ROUTE_SEARCH::collect_res_in_fanout_by_port_type(die(), m.e1, DEV_ELEMENT_OBUF_RE, 5, from_pin1,
                                                          DEV_ELEMENT_IO_OBUF, DB_IPORT_OBUF_IN);
    EXPECT_TRUE(from_pin1.empty());
}

TEST_F(RouteSearch, FanoutByTypeCollectsEveryReOfTheKind)
{
    // Level 1: W7 (walked through), O1_22; level 2: O1_9, W8; level 3: W9; level 4: O2_9.
    struct CASE {
        unsigned depth;
        GIDS expected;
    };
    // There is no port filter here, so O1_22 counts too. It stands before O1_9 because it is one
    // step from E0 and O1_9 two.
    const CASE cases[] = {{1, {m.o1_22}}, {3, {m.o1_22, m.o1_9}}, {4, {m.o1_22, m.o1_9, m.o2_9}}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.depth);
        GIDS out;
        DYGR_ROUTE_SEARCH::collect_res_in_fanout_by_type(die(), m.e0, DEV_ELEMENT_OBUF_RE, c.depth, out);
        EXPECT_EQ(out, c.expected);
    }
    // A collected RE is not walked through: W8 and W9 lie only behind W7, which is collected.
    GIDS wires;
    // The depth of 5 would reach W8 at level 2 and W9 at level 3, so only the stop at W7 keeps
    // them out.
    DYGR_ROUTE_SEARCH::collect_res_in_fanout_by_type(die(), m.e0, k_other_wire, 5, wires);
    EXPECT_EQ(wires, (GIDS{m.w7}));
}

TEST_F(RouteSearch, BlockGidOfAPortReOfTheGivenKind)
{
    struct CASE {
        const char* what;
        unsigned re;
        // The kind of the block that owns the pin, not of the RE as in the collecting searches.
        // A114 is asked for with the input buffer's kind.
        DEV_ELEMENT_ENUM element;
        unsigned expected;
    };
    // Input and output pins both lead to their block. The gid of a block gives the illegal gid
    // even when the block is of the kind asked for, since only a pin's RE is accepted.
    const CASE cases[] = {
        {"output pin of an input buffer", m.a114, DEV_ELEMENT_IO_IBUF, m.ibuf_a},
        {"input pin of an output buffer", m.o1_9, DEV_ELEMENT_IO_OBUF, m.obuf1},
        {"a block of another kind", m.a114, DEV_ELEMENT_IO_OBUF, DEV_ILLEGAL_GLOBAL_ID},
        {"a wire", m.w1, DEV_ELEMENT_IO_IBUF, DEV_ILLEGAL_GLOBAL_ID},
        {"a block gid", m.ibuf_a, DEV_ELEMENT_IO_IBUF, DEV_ILLEGAL_GLOBAL_ID},
        {"the illegal gid", DEV_ILLEGAL_GLOBAL_ID, DEV_ELEMENT_IO_IBUF, DEV_ILLEGAL_GLOBAL_ID},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DYGR_ROUTE_SEARCH::get_block_gid_from_re_gid(die(), c.re, c.element), c.expected);
    }
}

TEST_F(RouteSearch, BlockPortReGidsGoByPin)
{
    // The 7 has to survive, as these lookups append too. E0 comes before E1 although E1 was made
    // first, because the list goes by pin number.
    GIDS outputs{7};
    GIDS& result = DYGR_ROUTE_SEARCH::get_blk_output_re_gids(die(), m.pll, DB_OPORT_IOPLL_EXTCLK, &outputs);
    EXPECT_EQ(&result, &outputs);
    EXPECT_EQ(outputs, (GIDS{7, m.e0, m.e1}));

    GIDS inputs;
    DYGR_ROUTE_SEARCH::get_blk_input_re_gids(die(), m.pll, DB_IPORT_REFCLK, &inputs);
    EXPECT_EQ(inputs, (GIDS{m.p0, m.p1}));

    // Two ways to get nothing without an error: the PLL's implementation lacks the first port, and
    // the second gid is a wire, not a block.
    GIDS none;
    DYGR_ROUTE_SEARCH::get_blk_input_re_gids(die(), m.pll, DB_IPORT_ZDB_FBCLK_IN, &none);
    DYGR_ROUTE_SEARCH::get_blk_output_re_gids(die(), m.w1, DB_OPORT_IOPLL_EXTCLK, &none);
    EXPECT_TRUE(none.empty());

    // Unlike an unknown port or block, a null vector is an internal error, recognised here by the
    // failed condition and the subsystem name.
    expect_internal_error([&] { DYGR_ROUTE_SEARCH::get_blk_output_re_gids(die(), m.pll, DB_OPORT_IOPLL_EXTCLK, nullptr); },
                          "out != nullptr", "DYGR");
}

TEST_F(RouteSearch, RouteInfoAnswersElementsListsNamesAndPorts)
{
    const DYGR_ROUTE_INFO& route = *die().get_route_info();
    EXPECT_EQ(route.get_dev_element_from_gid(m.a114), DEV_ELEMENT_IBUF_RE);
    EXPECT_EQ(route.get_dev_element_from_gid(m.pll), DEV_ELEMENT_INVALID);
    EXPECT_EQ(route.get_fanin_gids(m.p0), (GIDS{m.w1, m.a115, m.n114, m.c114, m.w5}));
    // A114's edges were connected to W1, then P1, then W6, with calls for other REs in between;
    // the list keeps that order.
    EXPECT_EQ(route.get_fanout_gids(m.a114), (GIDS{m.w1, m.p1, m.w6}));
    EXPECT_TRUE(route.get_fanin_gids(DEV_ILLEGAL_GLOBAL_ID).empty());
    EXPECT_EQ(route.get_name(m.w1), "W1");
    // A pin's name is put together from its block's name, its port's enumerator and, in brackets,
    // its pin number, whereas a wire has the name it was given.
    EXPECT_EQ(route.get_name(m.p1), "PLL|DB_IPORT_REFCLK[1]");
    EXPECT_EQ(route.get_name(m.pll), "");
    // Listed by creation, so E1 stands before E0, the reverse of the block's own port list.
    EXPECT_EQ(route.gids(k_pll_pin), (GIDS{m.p0, m.p1, m.e1, m.e0}));
    EXPECT_EQ(route.get_input_port_re_gid(m.pll, DB_IPORT_REFCLK, 1), m.p1);
    EXPECT_EQ(route.get_input_port_re_gid(m.pll, DB_IPORT_REFCLK, 2), DEV_ILLEGAL_GLOBAL_ID);
    EXPECT_EQ(route.get_output_port_re_gid(m.pll, DB_OPORT_IOPLL_EXTCLK, 0), m.e0);

    const DYGR_RE_PORT in = route.get_input_port_of_re_gid(m.o1_22);
    EXPECT_EQ(in.block_gid, m.obuf1);
    EXPECT_EQ(in.port_type, 22u);
    EXPECT_EQ(in.index, 0);
    // Each direction has its own query, and a pin asked for on the wrong side answers with the
    // illegal block gid, just as a wire does on the next line.
    EXPECT_EQ(route.get_output_port_of_re_gid(m.o1_22).block_gid, DEV_ILLEGAL_GLOBAL_ID);
    EXPECT_EQ(route.get_input_port_of_re_gid(m.w1).block_gid, DEV_ILLEGAL_GLOBAL_ID);
}

// Based on DeviceTest, since the SetUp of RouteSearch would load the route part and hide the error
// wanted here.
TEST_F(DeviceTest, SearchesNeedTheRoutePartLoaded)
{
    SEARCH_DEVICE m;
    sim::set_current_device(&m.d);
    const DEV_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
    GIDS out;
    // The die, the start pin and the vector are all usable, so the route part that was not loaded
    // is the only cause left. The lookup of a block's pins below has the same precondition as the
    // walk.
    expect_internal_error(
        [&] {
            DYGR_ROUTE_SEARCH::collect_res_in_fanin_by_port_type(die, m.p0, DEV_ELEMENT_IBUF_RE, 5, out,
                                                                 DEV_ELEMENT_IO_IBUF, DB_OPORT_BUF_OUT);
        },
        "is_route_loaded()", "DYGR");
    expect_internal_error([&] { DYGR_ROUTE_SEARCH::get_blk_input_re_gids(die, m.pll, DB_IPORT_REFCLK, &out); },
                          "is_route_loaded()", "DYGR");
}

} // namespace
