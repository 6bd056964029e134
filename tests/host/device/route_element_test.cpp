// The route information's elements and block-level identifiers, and its neighbour iteration by
// element number.
#include "device_test_support.h"

#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dygr/dygr_route_info.h>

#include <string>
#include <vector>

namespace {

using sim::port_direction;

// W1 and W2 share this kind while the tap has another, so the tap's place between them in the
// creation order takes no index from the wires.
constexpr DEV_ELEMENT_ENUM k_wire = DEV_ELEMENT_ENUM(4200);

// Two IO96 core blocks, A and B, each with a PHY-clock output and an IO48 input from the right;
// B's input has a block-level name, A's has none. Wires, in creation order:
//   A.out -> W1 -> tap, W1 -> W2, W2 -> B.right
// and an input of kind 3216 on an eSRAM block named "IO48_PHYCLK_FROM_RIGHT" too.
struct ROUTE_DEVICE {
    sim::device d;
    uint32_t a, b, esram, a_out, a_right, b_out, b_right, esram_in, w1, tap, w2;

    // The order of the calls is part of the fixture: an element's index counts the earlier
    // elements of its kind, and a neighbour list keeps the order of the connect calls. Moving a
    // line here changes the numbers the tests expect.
    ROUTE_DEVICE()
    {
        // All three blocks share this implementation, so the eSRAM block has the same IO48 input
        // port as the IO96 blocks. Only the block's kind can then tell their inputs apart.
        const int impl = d.add_implementation({1,
                                               {{port_direction::output, DB_OPORT_IO96_PHYCLK_OUT, 1},
                                                {port_direction::input, DB_IPORT_IO48_PHYCLK_FROM_RIGHT, 1}}});
        a = d.add_block({.element = DEV_ELEMENT_IO96_CORE, .name = "A", .implementation = impl});
        b = d.add_block({.element = DEV_ELEMENT_IO96_CORE, .name = "B", .implementation = impl});
        esram = d.add_block({.element = DEV_ELEMENT_TB_ESRAM, .name = "E", .implementation = impl});
        a_out = d.add_port_re(a, port_direction::output, DB_OPORT_IO96_PHYCLK_OUT, 0, DEV_ELEMENT_IO96_PHYCLK_RE);
        a_right = d.add_port_re(a, port_direction::input, DB_IPORT_IO48_PHYCLK_FROM_RIGHT, 0,
                                DEV_ELEMENT_IO48_PHYCLK_INPUT);
        b_out = d.add_port_re(b, port_direction::output, DB_OPORT_IO96_PHYCLK_OUT, 0, DEV_ELEMENT_IO96_PHYCLK_RE);
        b_right = d.add_port_re(b, port_direction::input, DB_IPORT_IO48_PHYCLK_FROM_RIGHT, 0,
                                DEV_ELEMENT_IO48_PHYCLK_INPUT);
        // The third IO48 input made, after A's and B's, hence index 2 of its kind although it is
        // the eSRAM block's first.
        esram_in = d.add_port_re(esram, port_direction::input, DB_IPORT_IO48_PHYCLK_FROM_RIGHT, 0,
                                 DEV_ELEMENT_IO48_PHYCLK_INPUT);
        w1 = d.add_wire(k_wire, "W1");
        tap = d.add_wire(DEV_ELEMENT_ROUTE_SIDE_TAP, "TAP");
        w2 = d.add_wire(k_wire, "W2");
        // A's input gets no name on purpose. It has the same kind and port as B's, so a lookup
        // that fails for it can only fail for want of a name.
        d.set_blc_port(b_right, "IO48_PHYCLK_FROM_RIGHT");
        d.set_blc_port(esram_in, "IO48_PHYCLK_FROM_RIGHT");
        d.set_blc_port(a_out, "PHYCLK_OUT");
        d.connect(a_out, w1);
        // The tap is connected before W2, which puts it first in W1's fan-out.
        d.connect(w1, tap);
        d.connect(w1, w2);
        d.connect(w2, b_right);
    }
};

class RouteElementTest : public DeviceTest {
protected:
    // The device is handed over by address and stays in use: a test below adds wires after this
    // call and finds them through the returned pointer. The caller therefore keeps the device
    // alive as long as it uses the result.
    const DYGR_ROUTE_INFO* route(const sim::device& d)
    {
        sim::set_current_device(&d);
        DEV_DIE_INFO* die = DMGR_UTILITY::get_current_device()->get_die_info();
        die->load_part(DEV_DIE_PART_ROUTE, "");
        return die->get_route_info();
    }
};

// The other tests use the enumerators by name and would still pass if their values shifted; this
// one fails then.
TEST_F(RouteElementTest, TheNumbersOfTheKindsArePinned)
{
    EXPECT_EQ(int(DEV_ELEMENT_IO48_PHYCLK_INPUT), 3216);
    EXPECT_EQ(int(DEV_ELEMENT_ROUTE_SIDE_TAP), 1544);
    EXPECT_EQ(int(DB_OPORT_IO96_PHYCLK_OUT), 14812);
}

TEST_F(RouteElementTest, AnElementHasItsKindAndItsIndexAmongTheElementsOfThatKind)
{
    const ROUTE_DEVICE r;
    const DYGR_ROUTE_INFO* info = route(r.d);
    struct ROW {
        const char* what;
        uint32_t gid;
        DEV_ELEMENT_ENUM kind;
        unsigned index;
    };
    // The index runs across blocks and not within one: the IO48 inputs of A, B and the eSRAM block
    // are 0, 1 and 2.
    const ROW rows[] = {
        {"A's output, the first PHY-clock route element", r.a_out, DEV_ELEMENT_IO96_PHYCLK_RE, 0},
        {"B's output, the second", r.b_out, DEV_ELEMENT_IO96_PHYCLK_RE, 1},
        {"A's input, the first IO48 input", r.a_right, DEV_ELEMENT_IO48_PHYCLK_INPUT, 0},
        {"B's input", r.b_right, DEV_ELEMENT_IO48_PHYCLK_INPUT, 1},
        {"the eSRAM's input", r.esram_in, DEV_ELEMENT_IO48_PHYCLK_INPUT, 2},
        {"W2, the second wire", r.w2, k_wire, 1},
        {"the tap, alone of its kind", r.tap, DEV_ELEMENT_ROUTE_SIDE_TAP, 0},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.what);
        const DYGR_ROUTE_ELEMENT* element = info->get_route_element(row.gid);
        // The lines below read through the pointer, so a null one has to end the test here.
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->get_gid(), row.gid);
        EXPECT_EQ(element->get_element_enum(), row.kind);
        EXPECT_EQ(element->get_index(), row.index);
    }
    // Gids of no element: a block, none and an RE number past the last.
    EXPECT_EQ(info->get_route_element(r.a), nullptr);
    EXPECT_EQ(info->get_route_element(DEV_ILLEGAL_GLOBAL_ID), nullptr);
    // The flag marks the gid as an RE's, but the device has only 8 REs (five pins and three
    // wires), so number 99 lies past the last.
    EXPECT_EQ(info->get_route_element(sim::re_gid_flag | 99), nullptr);
    // The same object on every call.
    EXPECT_EQ(info->get_route_element(r.w1), info->get_route_element(r.w1));
}

TEST_F(RouteElementTest, ElementsHandedOutStayValidWhenTheDeviceGainsElements)
{
    ROUTE_DEVICE r;
    const DYGR_ROUTE_INFO* info = route(r.d);
    const DYGR_ROUTE_ELEMENT* w2 = info->get_route_element(r.w2);
    ASSERT_NE(w2, nullptr);
    // Enough new REs to move any array that held the first ones.
    std::vector<uint32_t> added;
    for (int n = 0; n < 64; ++n)
        added.push_back(r.d.add_wire(k_wire, "N" + std::to_string(n)));
    const DYGR_ROUTE_ELEMENT* last = info->get_route_element(added.back());
    ASSERT_NE(last, nullptr);
    // W1 and W2 are wires 0 and 1 of their kind, so the new ones are 2 to 65.
    EXPECT_EQ(last->get_index(), 65u);
    // Comparing addresses shows that the element was not moved or made anew. The two reads after
    // it go through the pointer taken before the device grew.
    EXPECT_EQ(info->get_route_element(r.w2), w2);
    EXPECT_EQ(w2->get_gid(), r.w2);
    EXPECT_EQ(w2->get_index(), 1u);
    // The new elements are asked by (kind, index) like the old ones.
    DEV_ELEMENT_ENUM block_type = DEV_ELEMENT_INVALID;
    // Wire 65 exists, as the check of its index above shows; the answer is false because a wire
    // carries no block-level name.
    EXPECT_FALSE(info->get_blc_identifiers(k_wire, 65, &block_type, nullptr, nullptr));
    EXPECT_TRUE(info->get_blc_identifiers(DEV_ELEMENT_IO48_PHYCLK_INPUT, 1, &block_type, nullptr, nullptr));
    EXPECT_EQ(block_type, DEV_ELEMENT_IO96_CORE);
}

TEST_F(RouteElementTest, BlockLevelIdentifiersAreThoseOfANamedBlockPortPin)
{
    const ROUTE_DEVICE r;
    const DYGR_ROUTE_INFO* info = route(r.d);
    struct ROW {
        const char* what;
        DEV_ELEMENT_ENUM kind;
        unsigned index;
        bool found;
        DEV_ELEMENT_ENUM block_type;
        const char* direction;
        const char* port;
    };
    const ROW rows[] = {
        {"A's input has no block-level name", DEV_ELEMENT_IO48_PHYCLK_INPUT, 0, false, DEV_ELEMENT_INVALID, "-", "-"},
        {"B's input", DEV_ELEMENT_IO48_PHYCLK_INPUT, 1, true, DEV_ELEMENT_IO96_CORE, "input", "IO48_PHYCLK_FROM_RIGHT"},
        {"the eSRAM's input: its block's kind", DEV_ELEMENT_IO48_PHYCLK_INPUT, 2, true, DEV_ELEMENT_TB_ESRAM, "input",
         "IO48_PHYCLK_FROM_RIGHT"},
        {"an index past the kind's elements", DEV_ELEMENT_IO48_PHYCLK_INPUT, 3, false, DEV_ELEMENT_INVALID, "-", "-"},
        {"A's output", DEV_ELEMENT_IO96_PHYCLK_RE, 0, true, DEV_ELEMENT_IO96_CORE, "output", "PHYCLK_OUT"},
        {"a wire", k_wire, 0, false, DEV_ELEMENT_INVALID, "-", "-"},
        {"a kind without elements", DEV_ELEMENT_IOPLL, 0, false, DEV_ELEMENT_INVALID, "-", "-"},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.what);
        // The outputs start with values that no successful lookup gives. Where a row expects
        // false, finding them unchanged proves that a failed lookup writes none of the three.
        DEV_ELEMENT_ENUM block_type = DEV_ELEMENT_INVALID;
        std::string direction = "-";
        std::string port = "-";
        EXPECT_EQ(info->get_blc_identifiers(row.kind, row.index, &block_type, &direction, &port), row.found);
        EXPECT_EQ(block_type, row.block_type);
        EXPECT_EQ(direction, row.direction);
        EXPECT_EQ(port, row.port);
    }
    // Null outputs are not written.
    EXPECT_TRUE(info->get_blc_identifiers(DEV_ELEMENT_IO48_PHYCLK_INPUT, 1, nullptr, nullptr, nullptr));
}

TEST_F(RouteElementTest, NeighboursComeAsElementNumbersInEdgeOrder)
{
    const ROUTE_DEVICE r;
    const DYGR_ROUTE_INFO* info = route(r.d);
    const auto fanouts = [&](uint32_t gid) {
        return std::vector<unsigned>(info->begin_fanout_gids(gid), info->end_fanout_gids(gid));
    };
    const auto fanins = [&](uint32_t gid) {
        return std::vector<unsigned>(info->begin_fanin_gids(gid), info->end_fanin_gids(gid));
    };
    // An RE's gid is its element number with this flag set. The iterators give the bare number, so
    // the flag is cleared from each expected gid.
    const unsigned bit31 = sim::re_gid_flag;
    EXPECT_EQ(fanouts(r.w1), (std::vector<unsigned>{r.tap & ~bit31, r.w2 & ~bit31}));
    EXPECT_EQ(fanouts(r.a_out), (std::vector<unsigned>{r.w1 & ~bit31}));
    EXPECT_EQ(fanins(r.b_right), (std::vector<unsigned>{r.w2 & ~bit31}));
    // B's input ends the chain and A's output starts it, so each has an empty list on one side
    // although it is a real element.
    EXPECT_TRUE(fanouts(r.b_right).empty());
    EXPECT_TRUE(fanins(r.a_out).empty());
    // A gid of no element has no neighbours.
    EXPECT_TRUE(fanouts(r.a).empty());
    // Begin and end have to be equal for such a gid, or the vector would be built from a range
    // that does not exist.
    EXPECT_TRUE(fanins(DEV_ILLEGAL_GLOBAL_ID).empty());
}

TEST_F(RouteElementTest, OnlyABlockPortPinTakesABlockLevelName)
{
    ROUTE_DEVICE r;
    EXPECT_THROW(r.d.set_blc_port(r.w1, "X"), std::invalid_argument);
    // A's input is a pin that may take a name, so here the empty string alone causes the throw.
    EXPECT_THROW(r.d.set_blc_port(r.a_right, ""), std::invalid_argument);
    EXPECT_THROW(r.d.set_blc_port(DEV_ILLEGAL_GLOBAL_ID, "X"), std::invalid_argument);
    std::string why;
    // The three refused calls must leave the device as it was, still consistent.
    EXPECT_TRUE(sim::check_device(r.d, &why)) << why;
    // Writing the field directly goes round the check in set_blc_port, which leaves check_device
    // to notice the name on a wire.
    r.d.mutable_re(r.w2).blc_port = "W2";
    EXPECT_FALSE(sim::check_device(r.d, &why));
    EXPECT_EQ(why, "RE \"W2\" has a block-level port name but is no block port");
}

} // namespace
