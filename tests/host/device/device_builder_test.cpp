/*
 * Builds a three-block device with the builder calls of sim::device and tests it from three sides.
 * One test reads back gids, names, edges and lookups; one makes bad builder calls and expects
 * std::invalid_argument with the device still intact; one goes around the builder through
 * mutable_block and mutable_re and expects sim::check_device to report the damage. SMALL_DEVICE is
 * the common starting point, and the case tables build a fresh one per case so that edits do not
 * add up.
 */
#include "device_test_support.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

using GIDS = std::vector<uint32_t>;
using sim::port_direction;

// A buffer with a pad, their two port REs and the edge between them.
struct SMALL_DEVICE {
    sim::device d;
    // Blocks and REs are numbered apart, in the order they are added: top, pad and ibuf are 1, 2
    // and 3, while pad_out, ibuf_in and wire are 0x80000001, 0x80000002 and 0x80000003. The
    // expected gids and texts below depend on that order.
    uint32_t top, pad, ibuf, pad_out, ibuf_in, wire;

    SMALL_DEVICE()
    {
        const int pad_impl = d.add_implementation({1, {{port_direction::output, DB_OPORT_PAD_OUT, 1}}});
        // The last number is the pin count of the port. With two pins and an RE on pin 0 only, the
        // tests have three cases: pin 0 is taken, pin 1 exists without an RE, and pin 2 does not
        // exist.
        const int ibuf_impl = d.add_implementation({1, {{port_direction::input, DB_IPORT_BUF_IN, 2}}});
        top = d.add_block({.element = DEV_ELEMENT_IO96, .name = "TOP"});
        pad = d.add_block({.element = DEV_ELEMENT_IO_PAD, .name = "PAD", .parent = top, .implementation = pad_impl});
        ibuf = d.add_block({.element = DEV_ELEMENT_IO_IBUF, .name = "IBUF", .parent = top, .implementation = ibuf_impl});
        d.add_pad(pad, "P0X0Y0");
        pad_out = d.add_port_re(pad, port_direction::output, DB_OPORT_PAD_OUT, 0, DEV_ELEMENT_ENUM(4200));
        ibuf_in = d.add_port_re(ibuf, port_direction::input, DB_IPORT_BUF_IN, 0, DEV_ELEMENT_IBUF_RE);
        // Left without edges, so that a raw edit can add a single end of an edge to it. As no name
        // is given, it is called RE_3 after its number.
        wire = d.add_wire(DEV_ELEMENT_IBUF_RE);
        d.connect(pad_out, ibuf_in);
    }
};

TEST(DeviceBuilder, GidsNamesAndLookups)
{
    const SMALL_DEVICE m;
    EXPECT_EQ(m.top, 1u);
    EXPECT_EQ(m.ibuf, 3u);
    EXPECT_EQ(m.pad_out, 0x80000001u);
    EXPECT_EQ(m.wire, 0x80000003u);
    EXPECT_EQ(m.d.find_re(m.ibuf_in)->name, "IBUF|DB_IPORT_BUF_IN[0]");
    EXPECT_EQ(m.d.find_re(m.wire)->name, "RE_3");
    EXPECT_EQ(m.d.find_block("IBUF")->gid, m.ibuf);
    EXPECT_EQ(m.d.find_pad("P0X0Y0")->gid, m.pad);
    EXPECT_EQ(m.d.find_pad(m.ibuf), nullptr);
    // Block and RE gids do not overlap, so 0 or a gid of the other kind finds nothing instead of a
    // wrong object.
    EXPECT_EQ(m.d.find_block(0), nullptr);
    EXPECT_EQ(m.d.find_block(m.pad_out), nullptr);
    EXPECT_EQ(m.d.find_re(m.top), nullptr);
    EXPECT_EQ(m.d.port_re(m.ibuf, port_direction::input, DB_IPORT_BUF_IN, 0), m.ibuf_in);
    // Pin 1 is within the port's two pins but has no RE, so the answer is no_gid and not an error.
    EXPECT_EQ(m.d.port_re(m.ibuf, port_direction::input, DB_IPORT_BUF_IN, 1), sim::no_gid);
    EXPECT_EQ(m.d.next_sibling(m.pad), m.ibuf);
    EXPECT_EQ(m.d.next_sibling(m.ibuf), sim::no_gid);
    EXPECT_EQ(m.d.find_re(m.pad_out)->fanout, (GIDS{m.ibuf_in}));
    EXPECT_EQ(m.d.find_re(m.ibuf_in)->fanin, (GIDS{m.pad_out}));
    std::string why;
    EXPECT_TRUE(sim::check_device(m.d, &why)) << why;
}

TEST(DeviceBuilder, RefusesWhatWouldBreakTheDevice)
{
    struct CASE {
        const char* what;
        std::function<void(SMALL_DEVICE&)> edit;
    };
    const CASE cases[] = {
        {"a block without kind", [](SMALL_DEVICE& m) { m.d.add_block({.name = "X"}); }},
        {"a block name twice", [](SMALL_DEVICE& m) { m.d.add_block({.element = DEV_ELEMENT_IOPLL, .name = "PAD"}); }},
        {"an unknown parent", [](SMALL_DEVICE& m) { m.d.add_block({.element = DEV_ELEMENT_IOPLL, .parent = 77}); }},
        {"an unknown implementation",
         [](SMALL_DEVICE& m) { m.d.add_block({.element = DEV_ELEMENT_IOPLL, .implementation = 5}); }},
        {"a pin the implementation lacks",
         [](SMALL_DEVICE& m) { m.d.add_port_re(m.ibuf, port_direction::input, DB_IPORT_BUF_IN, 2, DEV_ELEMENT_IBUF_RE); }},
        {"a port the implementation lacks",
         [](SMALL_DEVICE& m) { m.d.add_port_re(m.ibuf, port_direction::output, DB_OPORT_BUF_OUT, 0, DEV_ELEMENT_IBUF_RE); }},
        {"a port of a block without implementation",
         [](SMALL_DEVICE& m) { m.d.add_port_re(m.top, port_direction::input, DB_IPORT_BUF_IN, 0, DEV_ELEMENT_IBUF_RE); }},
        {"a pin with an RE already",
         [](SMALL_DEVICE& m) { m.d.add_port_re(m.ibuf, port_direction::input, DB_IPORT_BUF_IN, 0, DEV_ELEMENT_IBUF_RE); }},
        {"an RE name twice", [](SMALL_DEVICE& m) { m.d.add_wire(DEV_ELEMENT_IBUF_RE, "RE_3"); }},
        {"an edge twice", [](SMALL_DEVICE& m) { m.d.connect(m.pad_out, m.ibuf_in); }},
        {"an edge to a block", [](SMALL_DEVICE& m) { m.d.connect(m.pad_out, m.ibuf); }},
        {"a pad twice", [](SMALL_DEVICE& m) { m.d.add_pad(m.pad); }},
        {"a pad name twice", [](SMALL_DEVICE& m) { m.d.add_pad(m.ibuf, "P0X0Y0"); }},
        {"bool data of no pad", [](SMALL_DEVICE& m) { m.d.set_pad_bool(m.ibuf, 14, true); }},
        {"an implementation with one port twice",
         [](SMALL_DEVICE& m) {
             // The same direction and port number twice is refused even though the pin counts, 1
             // and 2, differ.
             m.d.add_implementation({1, {{port_direction::input, 9, 1}, {port_direction::input, 9, 2}}});
         }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        SMALL_DEVICE m;
        EXPECT_THROW(c.edit(m), std::invalid_argument);
        std::string why;
        // A refused call must not leave half of its work behind: a block or edge added before the
        // throw could show up here.
        EXPECT_TRUE(sim::check_device(m.d, &why)) << why;
    }
}

TEST(DeviceIntegrity, FindsWhatARawEditBroke)
{
    struct CASE {
        const char* what;
        std::function<void(SMALL_DEVICE&)> edit;
        // The whole text, compared exactly. Gids appear in decimal: 0x80000099 as 2147483801, and
        // ibuf_in, 0x80000002, as 2147483650.
        const char* reason;
    };
    const CASE cases[] = {
        {"an edge in the fan-out only",
         [](SMALL_DEVICE& m) { m.d.mutable_re(m.wire).fanout.push_back(m.ibuf_in); },
         "the edge RE_3 -> IBUF|DB_IPORT_BUF_IN[0] is not once in the fan-out and once in the fan-in"},
        {"an edge in the fan-in only",
         [](SMALL_DEVICE& m) { m.d.mutable_re(m.ibuf_in).fanin.push_back(m.wire); },
         "the edge RE_3 -> IBUF|DB_IPORT_BUF_IN[0] is in the fan-in only"},
        {"a fan-out to nothing",
         [](SMALL_DEVICE& m) { m.d.mutable_re(m.wire).fanout.push_back(0x80000099u); },
         "RE \"RE_3\" fans out to the unknown RE 2147483801"},
        {"a child whose parent is another block",
         [](SMALL_DEVICE& m) { m.d.mutable_block(m.ibuf).children.push_back(m.pad); },
         "block \"IBUF\" has the child \"PAD\", whose parent is another block"},
        {"a block missing from its parent's children",
         [](SMALL_DEVICE& m) {
             // IBUF still names TOP as its parent, so the link now holds in one direction only.
             auto& children = m.d.mutable_block(m.top).children;
             children.erase(std::find(children.begin(), children.end(), m.ibuf));
         },
         "block \"IBUF\" is not once among the children of its parent \"TOP\""},
        {"children out of their order",
         [](SMALL_DEVICE& m) {
             auto& children = m.d.mutable_block(m.top).children;
             // Both children stay listed under the right parent; only their order changes, from
             // PAD, IBUF to IBUF, PAD.
             std::swap(children[0], children[1]);
         },
         "block \"PAD\" has the wrong position among the children of \"TOP\""},
        {"a cycle",
         [](SMALL_DEVICE& m) {
             // Parent and child links are changed together, so they agree with each other; only
             // following the parents upward shows the loop, from TOP to PAD and back to TOP.
             m.d.mutable_block(m.top).parent = m.pad;
             m.d.mutable_block(m.pad).children.push_back(m.top);
         },
         "block \"TOP\" is its own ancestor"},
        {"a renamed block", [](SMALL_DEVICE& m) { m.d.mutable_block(m.ibuf).name = "OTHER"; },
         "block \"OTHER\" is not found by its name"},
        {"a renamed RE", [](SMALL_DEVICE& m) { m.d.mutable_re(m.wire).name = "W"; },
         "RE \"W\" is not found by its name"},
        {"a port of another block", [](SMALL_DEVICE& m) { m.d.mutable_re(m.ibuf_in).port.block = m.top; },
         "block \"IBUF\" lists the RE 2147483650, which is no port of it"},
        {"a pin outside the implementation", [](SMALL_DEVICE& m) { m.d.mutable_re(m.ibuf_in).port.index = 4; },
         "RE \"IBUF|DB_IPORT_BUF_IN[0]\" is a pin that the implementation of \"IBUF\" does not have"},
        {"two REs on one pin",
         [](SMALL_DEVICE& m) {
             // The wire becomes a port of IBUF in its own port field and in port_res, so what is
             // left to find is that pin 0 already belongs to ibuf_in.
             m.d.mutable_re(m.wire).port = {m.ibuf, port_direction::input, DB_IPORT_BUF_IN, 0};
             m.d.mutable_block(m.ibuf).port_res.push_back(m.wire);
         },
         "RE \"RE_3\" shares its pin of \"IBUF\" with another RE"},
        {"a pad that is not its block's", [](SMALL_DEVICE& m) { m.d.mutable_block(m.ibuf).pad = 0; },
         "block \"IBUF\" has a pad that is not its own"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        SMALL_DEVICE m;
        c.edit(m);
        std::string why;
        EXPECT_FALSE(sim::check_device(m.d, &why));
        EXPECT_EQ(why, c.reason);
        // The verdict must be the same when the caller does not ask for the reason.
        EXPECT_FALSE(sim::check_device(m.d, nullptr));
    }
}

} // namespace
