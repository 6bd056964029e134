/*
 * Checks which sinks a fan-out walk visits, and in what order, for the four traversal modes when
 * signals cross blackbox boundaries. Each table row builds a small netlist with the FANOUT_NETLIST
 * helpers and returns the output terminal to walk; the loop then compares the walk, and the
 * terminal's own fan-out queries, with one expected string per mode. Sinks appear in the order
 * they were connected, so the order of the builder calls is part of each case. A second test
 * checks that copied iterators advance independently.
 */
#include "test_netlist.h"

#include <cdb/cdb_atom_oterm_sys.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using cdb_test::make_atom;
using cdb_test::walk_fanout;

// Clock buffers driving each other, and blackboxes entered through port atoms.
struct FANOUT_NETLIST {
    // Owns the netlist that a builder's returned terminal belongs to, so the FANOUT_NETLIST must
    // outlive the walk.
    std::unique_ptr<CDB_ATOM_NETLIST> top = std::make_unique<CDB_ATOM_NETLIST>();

    static CDB_ATOM_OTERM* out(CDB_ATOM_NODE* atom) { return atom->get_output_term_by_type(DB_OPORT_CLKOUT, 0); }
    static CDB_ATOM_ITERM* in(CDB_ATOM_NODE* atom) { return atom->get_input_term_by_type(DB_IPORT_CLKIN, 0); }

    // The driver is optional. When given, it is connected at once, so the order of buffer calls is
    // the order of the fan-out.
    CDB_ATOM_NODE* buffer(CDB_ATOM_NETLIST* netlist, const char* name, CDB_ATOM_OTERM* driver = nullptr)
    {
        CDB_ATOM_NODE* atom = make_atom(netlist, CDB_ATOM_CLKBUF_ENUM, name);
        if (driver)
            cdb_connect(driver, in(atom));
        return atom;
    }

    // A blackbox whose input (CLKIN, 0) is driven by driver and continues inside as the output of
    // a port atom; answers that output.
    struct INTO {
        // boundary is the terminal seen from outside, inside the one that drives the child's
        // atoms. Builders connect inner sinks to inside, never to boundary, because a connection
        // may not leave its netlist.
        CDB_ATOM_BLACKBOX* blackbox;
        CDB_ATOM_NETLIST* child;
        CDB_ATOM_ITERM* boundary;
        CDB_ATOM_OTERM* inside;
    };
    INTO blackbox_in(CDB_ATOM_NETLIST* netlist, const char* name, CDB_ATOM_OTERM* driver)
    {
        CDB_ATOM_BLACKBOX* bb = make_atom(netlist, CDB_ATOM_BLACKBOX_ENUM, name)->as_blackbox();
        CDB_ATOM_NETLIST* child = cdb_create_child_netlist(bb);
        CDB_ATOM_ITERM* boundary = cdb_add_input_term(bb, DB_IPORT_CLKIN, 0);
        // The port atom is called "P" plus the blackbox name, PB for B. It drives the inner signal
        // and is no sink, so it appears in none of the expected strings.
        CDB_ATOM_NODE* port = make_atom(child, CDB_ATOM_PORT_ENUM, std::string("P") + name);
        CDB_ATOM_OTERM* inside = port->get_output_term_by_type(DB_OPORT_BOUNDARY_OUT, 0);
        // Binding needs both the blackbox terminal and a port atom in that blackbox's child
        // netlist, so it comes after all of them exist.
        cdb_bind_boundary(boundary, inside);
        if (driver)
            cdb_connect(driver, boundary);
        return {bb, child, boundary, inside};
    }
};

struct FANOUT_CASE {
    const char* what;
    std::function<CDB_ATOM_OTERM*(FANOUT_NETLIST&)> build;   // answers the output terminal walked
    // Leaf names in walk order with one blank between them; an empty string means no fan-out in
    // that mode.
    const char* expected[4];                                  // modes 0 to 3
};

TEST(FanoutIterator, EachNetlistYieldsTheSinksOfEachModeInOrder)
{
    using F = FANOUT_NETLIST;
    const FANOUT_CASE cases[] = {
        {"no fan-out", [](F& f) { return F::out(f.buffer(f.top.get(), "D")); }, {"", "", "", ""}},
        {"X, boundary B into Y and Z, W",
         [](F& f) {
             // Modes 0 and 3 treat B as an ordinary sink: X B W. Mode 1 puts its inner sinks in
             // its place: X Y Z W. Mode 2 does the same and then names the boundary after them: X
             // Y Z B W.
             CDB_ATOM_OTERM* d = F::out(f.buffer(f.top.get(), "D"));
             f.buffer(f.top.get(), "X", d);
             const F::INTO b = f.blackbox_in(f.top.get(), "B", d);
             f.buffer(b.child, "Y", b.inside);
             f.buffer(b.child, "Z", b.inside);
             f.buffer(f.top.get(), "W", d);
             return d;
         },
         {"X B W", "X Y Z W", "X Y Z B W", "X B W"}},
        {"hidden starting terminal",
         [](F& f) {
             CDB_ATOM_OTERM* d = F::out(f.buffer(f.top.get(), "D"));
             f.buffer(f.top.get(), "X", d);
             const F::INTO b = f.blackbox_in(f.top.get(), "B", d);
             f.buffer(b.child, "Y", b.inside);
             f.buffer(f.top.get(), "W", d);
             // Hiding the driving terminal empties modes 0 to 2, while mode 3 disregards the mark.
             cdb_set_hidden(d, true);
             return d;
         },
         {"", "", "", "X B W"}},
        {"boundary whose inner side drives nothing",
         [](F& f) {
             CDB_ATOM_OTERM* d = F::out(f.buffer(f.top.get(), "D"));
             f.buffer(f.top.get(), "X", d);
             // Nothing is connected inside, so mode 1 has nothing to put in B's place and skips
             // it; mode 2 still reports the boundary itself.
             f.blackbox_in(f.top.get(), "B", d);
             f.buffer(f.top.get(), "W", d);
             return d;
         },
         {"X B W", "X W", "X B W", "X B W"}},
        {"hidden sink",
         [](F& f) {
             CDB_ATOM_OTERM* d = F::out(f.buffer(f.top.get(), "D"));
             f.buffer(f.top.get(), "X", d);
             // The mark is set on the input terminal, not on the atom H.
             cdb_set_hidden(F::in(f.buffer(f.top.get(), "H", d)), true);
             f.buffer(f.top.get(), "W", d);
             return d;
         },
         {"X W", "X W", "X W", "X H W"}},
        {"hidden boundary terminal is still entered",
         [](F& f) {
             CDB_ATOM_OTERM* d = F::out(f.buffer(f.top.get(), "D"));
             f.buffer(f.top.get(), "X", d);
             const F::INTO b = f.blackbox_in(f.top.get(), "B", d);
             f.buffer(b.child, "Y", b.inside);
             // Hiding removes B from modes 0 and 2 as a sink of its own, yet modes 1 and 2 still
             // pass through it to Y.
             cdb_set_hidden(b.boundary, true);
             f.buffer(f.top.get(), "W", d);
             return d;
         },
         {"X W", "X Y W", "X Y W", "X B W"}},
        {"nested boundaries",
         [](F& f) {
             CDB_ATOM_OTERM* d = F::out(f.buffer(f.top.get(), "D"));
             f.buffer(f.top.get(), "X", d);
             const F::INTO b = f.blackbox_in(f.top.get(), "B", d);
             f.buffer(b.child, "Y", b.inside);
             // B2 is driven by B's inner signal, so the walk descends twice. On the way out mode 2
             // names the inner boundary first: Y Q B2 B W.
             const F::INTO b2 = f.blackbox_in(b.child, "B2", b.inside);
             f.buffer(b2.child, "Q", b2.inside);
             f.buffer(f.top.get(), "W", d);
             return d;
         },
         {"X B W", "X Y Q W", "X Y Q B2 B W", "X B W"}},
        {"only a boundary",
         [](F& f) {
             CDB_ATOM_OTERM* d = F::out(f.buffer(f.top.get(), "D"));
             const F::INTO b = f.blackbox_in(f.top.get(), "B", d);
             // With no sink before the boundary, a mode 1 walk must already stand on Y when it
             // starts.
             f.buffer(b.child, "Y", b.inside);
             return d;
         },
         {"B", "Y", "Y B", "B"}},
        {"boundaries side by side",
         [](F& f) {
             CDB_ATOM_OTERM* d = F::out(f.buffer(f.top.get(), "D"));
             const F::INTO b1 = f.blackbox_in(f.top.get(), "B1", d);
             f.buffer(b1.child, "Y", b1.inside);
             const F::INTO b2 = f.blackbox_in(f.top.get(), "B2", d);
             // Each boundary follows its own contents in mode 2: Y B1, then Z B2, not both
             // boundaries at the end.
             f.buffer(b2.child, "Z", b2.inside);
             return d;
         },
         {"B1 B2", "Y Z", "Y B1 Z B2", "B1 B2"}},
        {"out of a child netlist through a port atom",
         [](F& f) {
             CDB_ATOM_BLACKBOX* bb = make_atom(f.top.get(), CDB_ATOM_BLACKBOX_ENUM, "B")->as_blackbox();
             CDB_ATOM_NETLIST* child = cdb_create_child_netlist(bb);
             CDB_ATOM_NODE* s = f.buffer(child, "S");
             f.buffer(child, "T", F::out(s));
             CDB_ATOM_NODE* port = make_atom(child, CDB_ATOM_PORT_ENUM, "PO");
             CDB_ATOM_ITERM* port_in = port->get_input_term_by_type(DB_IPORT_BOUNDARY_IN, 0);
             cdb_connect(F::out(s), port_in);
             CDB_ATOM_OTERM* bb_out = cdb_add_output_term(bb, DB_OPORT_CLKOUT, 0);
             // The opposite direction to blackbox_in: here the input belongs to the port atom and
             // the output to the blackbox. A walk from S therefore climbs out at PO and continues
             // with U and V in the top netlist.
             cdb_bind_boundary(port_in, bb_out);
             f.buffer(f.top.get(), "U", bb_out);
             f.buffer(f.top.get(), "V", bb_out);
             return F::out(s);
         },
         {"T PO", "T U V", "T U V PO", "T PO"}},
    };
    for (const FANOUT_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        FANOUT_NETLIST f;
        CDB_ATOM_OTERM* oterm = c.build(f);
        for (int mode = 0; mode < 4; ++mode) {
            SCOPED_TRACE("mode " + std::to_string(mode));
            EXPECT_EQ(walk_fanout(oterm, CDB_TRAVERSE(mode)), c.expected[mode]);
            // The output terminal's own fan-out queries agree with the walk.
            const std::string expected = c.expected[mode];
            EXPECT_EQ(oterm->has_fanout(CDB_TRAVERSE(mode)), !expected.empty());
            EXPECT_EQ(cdb_is_connected(oterm, CDB_TRAVERSE(mode)), !expected.empty());
            CDB_ATOM_ITERM* first = oterm->get_first_fanout(CDB_TRAVERSE(mode));
            // For "X B W" the text up to the first blank is X. Without a blank find gives npos and
            // substr keeps the whole string, so "B" and "" work as well.
            EXPECT_EQ(first ? cdb_test::leaf(first->get_atom()) : "", expected.substr(0, expected.find(' ')));
        }
    }
}

TEST(FanoutIterator, IsAForwardIteratorAndCopiesWalkOnByThemselves)
{
    static_assert(std::forward_iterator<CDB_ATOM_FANOUT_ITERATOR<false>>);
    FANOUT_NETLIST f;
    CDB_ATOM_OTERM* d = FANOUT_NETLIST::out(f.buffer(f.top.get(), "D"));
    const FANOUT_NETLIST::INTO b = f.blackbox_in(f.top.get(), "B", d);
    f.buffer(b.child, "Y", b.inside);
    f.buffer(b.child, "Z", b.inside);
    f.buffer(f.top.get(), "W", d);
    // The constructor enters B straight away, so the full walk is Y Z W.
    CDB_ATOM_FANOUT_ITERATOR<false> it(d, CDB_TRAVERSE_HIERARCHY);
    ASSERT_EQ(cdb_test::leaf((*it)->get_atom()), "Y");
    CDB_ATOM_FANOUT_ITERATOR<false> copy(it);
    // Two steps take the original past Z and out of the child netlist to W. The copy must keep its
    // own way back, or it could not go on to Z and W later.
    ++it;
    ++it;
    EXPECT_EQ(cdb_test::leaf((*it)->get_atom()), "W");
    EXPECT_EQ(cdb_test::leaf((*copy)->get_atom()), "Y");
    ++copy;
    EXPECT_EQ(cdb_test::leaf((*copy)->get_atom()), "Z");
    ++copy;
    EXPECT_TRUE(copy == it);
    ++copy;
    EXPECT_TRUE(copy.at_end());
    // A default-constructed iterator serves as the end to compare with.
    EXPECT_TRUE(copy == CDB_ATOM_FANOUT_ITERATOR<false>());
    EXPECT_TRUE(d->has_fanout_exactly(CDB_TRAVERSE_HIERARCHY, 3));
    // Three sinks are more than two, so the count must match exactly, not merely be reached. Raw
    // mode counts B and W only.
    EXPECT_FALSE(d->has_fanout_exactly(CDB_TRAVERSE_HIERARCHY, 2));
    EXPECT_TRUE(d->has_fanout_exactly(CDB_TRAVERSE_RAW, 2));
}

} // namespace
