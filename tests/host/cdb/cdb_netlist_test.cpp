/*
 * Checks the netlist model and its editing functions: the type catalogue, ids, names, terminals,
 * connections, boundaries and atom lists. The tests build netlists through the cdb_ functions and
 * read them back through the atoms and terminals, so each edit is judged by its visible effect on
 * both ends. THROUGH_BLACKBOX supplies one signal path into and out of a blackbox for the tests
 * about boundaries. Edits that break a rule must raise an internal error, whose text is compared
 * literally. Atom and terminal pointers are borrowed from the netlist, so ids or other facts
 * needed after a deletion are read before it.
 */
#include "test_netlist.h"

#include <cdb/cdb_atom_catalogue.h>
#include <cdb/cdb_atom_netlist_edit.h>
#include <dsym/dsym.h>
#include <msg/msg_internal_error.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using cdb_test::build_shape;
using cdb_test::leaf;
using cdb_test::make_atom;

// Answers nullptr when the atom has no such port, which the test of removed terminals relies on.
// Callers that go on to use the result must pass an atom with clock ports.
CDB_ATOM_OTERM* l_out(CDB_ATOM_NODE* atom) { return atom->get_output_term_by_type(DB_OPORT_CLKOUT, 0); }
CDB_ATOM_ITERM* l_in(CDB_ATOM_NODE* atom) { return atom->get_input_term_by_type(DB_IPORT_CLKIN, 0); }

// Follows the chain of sinks in raw mode, so hidden sinks and blackbox terminals are listed and no
// boundary is crossed. An output without sinks gives an empty string.
std::string l_fanout(CDB_ATOM_OTERM* oterm)
{
    std::string out;
    for (CDB_ATOM_ITERM* t = oterm->get_first_fanout(CDB_TRAVERSE_RAW); t != oterm->end_raw_iterm_fanout();
         t = t->get_next_fanout(CDB_TRAVERSE_RAW))
        out += (out.empty() ? "" : " ") + leaf(t->get_atom());
    return out;
}

// Returns "(none)" when f raises nothing, so a missing error shows up as a text mismatch in the
// caller. The tag is checked here once, which leaves callers only the text to compare.
template <typename F>
std::string l_internal_error_text(F&& f)
{
    try {
        f();
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.tag(), "CDB");
        return e.text();
    }
    return "(none)";
}

struct KIND_TEST {
    CDB_ATOM_KIND kind;
    // A pointer to a member function, so that one loop can put every kind's question to the same
    // atom.
    bool (CDB_ATOM_NODE::*test)() const;
    const char* name;
};

// The blackbox row is written out by hand; the others come from the .def file, where each entry
// expands X into one row and #TEST turns the function name into text. A kind added to that file is
// thus tested without a change here.
const KIND_TEST k_kind_tests[] = {
    {CDB_ATOM_KIND_BLACKBOX, &CDB_ATOM_NODE::is_blackbox, "is_blackbox"},
#define X(KIND, TEST) {CDB_ATOM_KIND_##KIND, &CDB_ATOM_NODE::TEST, #TEST},
#include <cdb/cdb_atom_kind.def>
#undef X
};

TEST(AtomNetlist, EveryAtomTypeHasACatalogueRowAndAnswersOnlyItsKindsTest)
{
    CDB_ATOM_NETLIST top;
    size_t types = 0;
#define X(NAME, NUMBER) ++types;
#include <cdb/cdb_atom_type.def>
#undef X
    EXPECT_EQ(cdb_get_atom_catalogue().size(), types);
    for (const CDB_ATOM_TYPE_INFO& info : cdb_get_atom_catalogue()) {
        SCOPED_TRACE(dsym_enum_to_string(info.type));
        // Addresses are compared: the lookup must return the catalogue's own row, not an equal
        // one.
        ASSERT_EQ(cdb_get_atom_type_info(info.type), &info);
        CDB_ATOM_NODE* atom = cdb_create_atom(&top, info.type, nullptr);
        EXPECT_EQ(atom->get_atom_type(), info.type);
        EXPECT_EQ(atom->get_basic_type(), info.basic_type);
        // Every kind's question is asked, not just the matching one, so an atom that also answers
        // to a foreign kind is caught.
        for (const KIND_TEST& k : k_kind_tests) {
            SCOPED_TRACE(k.name);
            EXPECT_EQ((atom->*k.test)(), k.kind == info.kind);
        }
        // The catalogue's terminals, bus by bus, index by index.
        size_t i = 0;
        for (const CDB_ATOM_INPUT_BUS& bus : info.inputs) {
            for (uint16_t index = 0; index < bus.width; ++index, ++i) {
                // Stops the test before the table is read beyond its end.
                ASSERT_LT(i, atom->iterms().size());
                EXPECT_EQ(atom->iterms()[i]->get_port_type(), bus.port);
                EXPECT_EQ(atom->iterms()[i]->get_port_index(), index);
                EXPECT_EQ(atom->get_input_term_by_type(bus.port, index), atom->iterms()[i]);
            }
        }
        // After the loops i is the sum of the input widths, so this rules out extra terminals
        // beyond the catalogue's.
        EXPECT_EQ(atom->iterms().size(), i);
        // For outputs only the total number is checked, not the order.
        size_t o = 0;
        for (const CDB_ATOM_OUTPUT_BUS& bus : info.outputs)
            o += bus.width;
        EXPECT_EQ(atom->oterms().size(), o);
    }
    // 7 is a number without a catalogue row; the lookup answers nullptr and raises no error.
    EXPECT_EQ(cdb_get_atom_type_info(CDB_ATOM_TYPE(7)), nullptr);
}

TEST(AtomNetlist, KindsOfTheTypesThePlugInsNumber)
{
    struct CASE {
        CDB_ATOM_TYPE type;
        CDB_ATOM_KIND kind;
        unsigned basic_type;
    };
    // Kind and basic type are separate answers, and several types may share both: each IOPLL row
    // here expects basic type 199.
    const CASE cases[] = {
        {CDB_ATOM_TYPE(2), CDB_ATOM_KIND_PORT, CDB_ATOM_BASIC_TYPE_PORT},   // a boundary port
        {CDB_ATOM_TYPE(4), CDB_ATOM_KIND_LOGICAL_PLL, CDB_ATOM_BASIC_TYPE_LOGICAL_PLL},
        {CDB_ATOM_TYPE(101), CDB_ATOM_KIND_IOPLL, 199},
        {CDB_ATOM_TYPE(256), CDB_ATOM_KIND_IOPLL, 199},
        {CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, CDB_ATOM_KIND_IOPLL, 199},
        {CDB_ATOM_TYPE(210), CDB_ATOM_KIND_LCELL_COMB, CDB_ATOM_BASIC_TYPE_LCELL_COMB},
        {CDB_ATOM_TYPE(233), CDB_ATOM_KIND_REFCLK_INPUT, CDB_ATOM_BASIC_TYPE_REFCLK_INPUT},
        {CDB_ATOM_IO_IBUF_ENUM, CDB_ATOM_KIND_IO_IBUF, 203},
        {CDB_ATOM_BLACKBOX_ENUM, CDB_ATOM_KIND_BLACKBOX, 2},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.type);
        const CDB_ATOM_TYPE_INFO* info = cdb_get_atom_type_info(c.type);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->kind, c.kind);
        // Converted to a plain number because the table mixes named basic types with bare ones
        // such as 199.
        EXPECT_EQ(unsigned(info->basic_type), c.basic_type);
    }
    // The wire look-up table: output 9, input 12 (and five more inputs for a six-input mask).
    CDB_ATOM_NETLIST top;
    CDB_ATOM_NODE* lut = cdb_create_atom(&top, CDB_ATOM_TYPE(210), nullptr);
    EXPECT_NE(lut->get_output_term_by_type(DB_OUTPUT_PORT_TYPE(9), 0), nullptr);
    EXPECT_NE(lut->get_input_term_by_type(DB_INPUT_PORT_TYPE(12), 0), nullptr);
    EXPECT_EQ(lut->iterms().size(), 6u);
    // The reference-clock atom's chain ports are four wide.
    CDB_ATOM_NODE* refclk = cdb_create_atom(&top, CDB_ATOM_TYPE(233), nullptr);
    // Indices start at 0, so a terminal at 3 shows at least four. The nullptr at index 4 further
    // down shows that port 14331 has no more.
    for (unsigned port : {14331u, 14346u})
        EXPECT_NE(refclk->get_input_term_by_type(DB_INPUT_PORT_TYPE(port), 3), nullptr);
    for (unsigned port : {14953u, 14942u})
        EXPECT_NE(refclk->get_output_term_by_type(DB_OUTPUT_PORT_TYPE(port), 3), nullptr);
    EXPECT_EQ(refclk->get_input_term_by_type(DB_INPUT_PORT_TYPE(14331), 4), nullptr);
    EXPECT_NE(refclk->get_output_term_by_type(DB_OUTPUT_PORT_TYPE(388), 0), nullptr);
    EXPECT_NE(refclk->get_input_term_by_type(DB_INPUT_PORT_TYPE(774), 0), nullptr);
}

TEST(AtomNetlist, IdsAreUniqueAcrossTheDesignAndNeverGivenAgain)
{
    // The walk with boundaries yields A C E D B F, six atoms. The plain hierarchy walk would leave
    // out blackboxes B and D, and their ids would go unchecked.
    auto top = build_shape("A B[C D[E]] F");
    std::set<unsigned> ids;
    for (CDB_ATOM_NODE* atom : top->nodes(CDB_TRAVERSE_HIERARCHY_WITH_BOUNDARIES)) {
        EXPECT_NE(atom->get_id(), 0u);
        // insert reports false for a number already in the set, which is how a duplicate id would
        // show.
        EXPECT_TRUE(ids.insert(atom->get_id()).second);
        // The top netlist finds atoms of child netlists by id too, such as E two levels down.
        EXPECT_EQ(top->get_atom_by_id(atom->get_id()), atom);
    }
    EXPECT_EQ(ids.size(), 6u);
    CDB_ATOM_NODE* f = nullptr;
    // Leaves f on the last atom of the top list, which the assertion then confirms to be F.
    for (CDB_ATOM_NODE* atom : top->nodes(CDB_TRAVERSE_NETLIST))
        f = atom;
    ASSERT_EQ(leaf(f), "F");
    // Read now, because f points to a deleted atom after the next line.
    const unsigned f_id = f->get_id();
    cdb_delete_atom(f);
    EXPECT_EQ(top->get_atom_by_id(f_id), nullptr);
    CDB_ATOM_NODE* g = make_atom(top.get(), CDB_ATOM_GENERIC_ENUM, "G");
    // ids still contains the number of the deleted F, so this also excludes reuse of a freed id.
    EXPECT_EQ(ids.count(g->get_id()), 0u);
    EXPECT_NE(g->get_id(), f_id);
    EXPECT_EQ(top->get_atom_by_id(0), nullptr);
    EXPECT_EQ(top->get_atom_by_id(1000), nullptr);
}

TEST(AtomNetlist, HierarchyNamesAndCounts)
{
    auto top = build_shape("A B[C D[E]] F!");
    CDB_ATOM_BLACKBOX* b = (*std::next(top->nodes(CDB_TRAVERSE_NETLIST).begin()))->as_blackbox();
    ASSERT_NE(b, nullptr);
    CDB_ATOM_NETLIST* child = b->get_child_netlist();
    CDB_ATOM_NODE* e = nullptr;
    // E is two levels down, so a hierarchy walk is needed to reach it; a walk of the top list
    // alone would see only A, B and F.
    for (CDB_ATOM_NODE* atom : top->nodes(CDB_TRAVERSE_HIERARCHY))
        if (leaf(atom) == "E")
            e = atom;
    ASSERT_NE(e, nullptr);
    // The path names each enclosing blackbox from the outside in, joined by a bar, and leaves out
    // the root.
    EXPECT_EQ(e->get_string_hpath(), "B|D|E");
    EXPECT_EQ(b->get_string_hpath(), "B");
    // From E up to its blackbox D, and from D to the netlist that holds it, which is B's child.
    EXPECT_EQ(e->get_parent_netlist()->get_parent_blackbox()->get_parent_netlist(), child);
    EXPECT_EQ(e->get_parent_netlist()->get_top_netlist(), top.get());
    EXPECT_EQ(child->get_parent_blackbox(), b);
    EXPECT_EQ(top->get_parent_blackbox(), nullptr);
    // A child netlist has no name of its own but answers with that of its blackbox, while the top
    // netlist answers with the root.
    EXPECT_EQ(child->get_instance_name(), b->get_instance_name());
    EXPECT_TRUE(top->get_instance_name()->is_root());
    // A count covers the atoms directly in a netlist: A, B and F here, C and D in the child.
    // Deeper contents are not added.
    EXPECT_EQ(top->get_atom_count(), 3u);
    EXPECT_EQ(child->get_atom_count(), 2u);
    EXPECT_EQ(b->get_basic_type(), CDB_ATOM_BASIC_TYPE(2));
    EXPECT_TRUE(b->is_blackbox());
    EXPECT_EQ(e->as_blackbox(), nullptr);
    // A blackbox keeps the child netlist it has.
    EXPECT_EQ(cdb_create_child_netlist(b), child);
    // An atom without a name has an empty path.
    EXPECT_EQ(cdb_create_atom(top.get(), CDB_ATOM_GENERIC_ENUM, nullptr)->get_string_hpath(), "");
}

TEST(AtomNetlist, ModifiableMarksOfAtomsAndNetlists)
{
    auto top = build_shape("A");
    CDB_ATOM_NODE* a = *top->nodes(CDB_TRAVERSE_NETLIST).begin();
    EXPECT_TRUE(a->is_modifiable());
    // No mark is set on a itself, yet it stops being modifiable: an atom is so only while its
    // netlist is as well.
    cdb_set_modifiable(top.get(), false);
    EXPECT_FALSE(top->is_modifiable());
    EXPECT_FALSE(a->is_modifiable());
    // Unlocked again so that the next checks show the effect of the atom's own mark alone. That
    // mark does not spread up to the netlist.
    cdb_set_modifiable(top.get(), true);
    cdb_set_modifiable(a, false);
    EXPECT_FALSE(a->is_modifiable());
    EXPECT_TRUE(top->is_modifiable());
}

TEST(AtomNetlist, TerminalsByKindAndIndex)
{
    CDB_ATOM_NETLIST top;
    CDB_ATOM_NODE* pll = make_atom(&top, CDB_ATOM_TYPE(256), "pll");
    CDB_ATOM_ITERM* refclk3 = pll->get_input_term_by_type(DB_IPORT_REFCLK, 3);
    ASSERT_NE(refclk3, nullptr);
    EXPECT_EQ(refclk3->get_port_type(), DB_INPUT_PORT_TYPE(3164));
    EXPECT_EQ(refclk3->get_port_index(), 3);
    EXPECT_EQ(refclk3->get_atom(), pll);
    EXPECT_EQ(refclk3->get_port_symbol(), ZSYM::use(8, "DB_IPORT_REFCLK"));
    // The port is four wide, so 3 is the last index and 4 answers nullptr.
    EXPECT_EQ(pll->get_input_term_by_type(DB_IPORT_REFCLK, 4), nullptr);
    EXPECT_EQ(pll->get_input_term_by_type(DB_IPORT_REF_CLK0, 0), nullptr);   // a phase-2 port
    CDB_ATOM_OTERM* outclk8 = pll->get_output_term_by_type(DB_OUTPUT_PORT_TYPE(4550), 8);
    ASSERT_NE(outclk8, nullptr);
    EXPECT_EQ(outclk8->get_port_symbol(), ZSYM::use(9, "DB_OPORT_IOPLL_OUTCLK"));
    // Without a name of its own, a terminal's path is the atom's path, a bar, the port name in
    // lower case without its prefix, and the index in brackets. Once cdb_set_term_name has been
    // called, the given name replaces all of it.
    EXPECT_EQ(outclk8->get_string_hpath(), "pll|iopll_outclk[8]");
    EXPECT_EQ(outclk8->get_instance_name(), pll->get_instance_name());
    cdb_set_term_name(outclk8, HDB_INSTANCE_NAME::from_path("pll~outclk8"));
    EXPECT_EQ(outclk8->get_string_hpath(), "pll~outclk8");
    EXPECT_EQ(refclk3->get_string_hpath(), "pll|refclk[3]");

    // Terminals added on demand come after the catalogue's; asking again gives the same one.
    CDB_ATOM_NODE* generic = make_atom(&top, CDB_ATOM_GENERIC_ENUM, "g");
    EXPECT_TRUE(generic->iterms().empty());
    // Only the requested index is created: the atom then has one terminal, not three, although
    // indices 0 and 1 are absent.
    CDB_ATOM_ITERM* added = cdb_add_input_term(generic, DB_IPORT_DATAA, 2);
    EXPECT_EQ(cdb_add_input_term(generic, DB_IPORT_DATAA, 2), added);
    EXPECT_EQ(generic->iterms().size(), 1u);
    EXPECT_EQ(generic->get_input_term_by_type(DB_IPORT_DATAA, 2), added);
    CDB_ATOM_OTERM* lock = cdb_add_output_term(pll, DB_OPORT_LOCK, 0);
    EXPECT_EQ(lock, pll->get_output_term_by_type(DB_OPORT_LOCK, 0));   // the catalogue's own
    // The catalogue gives the PLL a lock output at index 0 only, so index 1 is a new terminal at
    // the end of the table.
    CDB_ATOM_OTERM* extra = cdb_add_output_term(pll, DB_OPORT_LOCK, 1);
    EXPECT_EQ(pll->oterms().back(), extra);
}

TEST(AtomNetlist, ConnectionsKeepTheirOrderAndAnInputHasOneDriver)
{
    CDB_ATOM_NETLIST top;
    CDB_ATOM_NODE* d1 = make_atom(&top, CDB_ATOM_CLKBUF_ENUM, "D1");
    CDB_ATOM_NODE* d2 = make_atom(&top, CDB_ATOM_CLKBUF_ENUM, "D2");
    CDB_ATOM_NODE* x = make_atom(&top, CDB_ATOM_CLKBUF_ENUM, "X");
    CDB_ATOM_NODE* y = make_atom(&top, CDB_ATOM_CLKBUF_ENUM, "Y");
    CDB_ATOM_NODE* z = make_atom(&top, CDB_ATOM_CLKBUF_ENUM, "Z");
    // Sinks are kept in the order of these calls, which the expected strings below spell out.
    for (CDB_ATOM_NODE* sink : {x, y, z})
        cdb_connect(l_out(d1), l_in(sink));
    EXPECT_EQ(l_fanout(l_out(d1)), "X Y Z");
    EXPECT_EQ(l_in(y)->get_source(CDB_TRAVERSE_RAW), l_out(d1));
    cdb_connect(l_out(d1), l_in(x));   // already driven by d1: stays first
    EXPECT_EQ(l_fanout(l_out(d1)), "X Y Z");
    // A different driver takes the input over: Y leaves D1's list, the order of X and Z there is
    // kept, and both ends agree on the new driver.
    cdb_connect(l_out(d2), l_in(y));   // moved
    EXPECT_EQ(l_fanout(l_out(d1)), "X Z");
    EXPECT_EQ(l_fanout(l_out(d2)), "Y");
    EXPECT_EQ(l_in(y)->get_source(CDB_TRAVERSE_HIERARCHY), l_out(d2));
    cdb_disconnect(l_in(z));
    cdb_disconnect(l_in(z));   // nothing left to do
    EXPECT_EQ(l_fanout(l_out(d1)), "X");
    EXPECT_EQ(l_in(z)->get_source(CDB_TRAVERSE_RAW), nullptr);
    EXPECT_FALSE(l_in(z)->is_connected(false));
    // Z had been taken out of the list, so it is appended again behind X; its old place is not
    // remembered.
    cdb_connect(l_out(d1), l_in(z));
    EXPECT_EQ(l_fanout(l_out(d1)), "X Z");

    // Deleting an atom disconnects both sides.
    cdb_delete_atom(d1);
    EXPECT_EQ(l_in(x)->get_source(CDB_TRAVERSE_RAW), nullptr);
    EXPECT_EQ(l_in(z)->get_source(CDB_TRAVERSE_RAW), nullptr);
    // Now the sink is deleted instead of the driver, and Y's list must not keep a pointer to Z's
    // terminal.
    cdb_connect(l_out(y), l_in(z));
    cdb_delete_atom(z);
    EXPECT_EQ(l_fanout(l_out(y)), "");
    // Five buffers were made and D1 and Z deleted, which leaves D2, X and Y.
    EXPECT_EQ(top.get_atom_count(), 3u);
}

TEST(AtomNetlist, TieOffsCountAsConnectionsUnlessOnlyDriversAsked)
{
    CDB_ATOM_NETLIST top;
    CDB_ATOM_ITERM* in = l_in(make_atom(&top, CDB_ATOM_CLKBUF_ENUM, "X"));
    // value is false both for no tie and for a tie to ground, so has_constant_tie is what tells
    // the two apart.
    struct CASE {
        CDB_TIE_OFF tie;
        bool constant, value, vcc, gnd, connected;
    };
    const CASE cases[] = {
        {CDB_TIE_OFF_NONE, false, false, false, false, false},
        {CDB_TIE_OFF_GND, true, false, false, true, true},
        {CDB_TIE_OFF_VCC, true, true, true, false, true},
    };
    // The rows use one and the same terminal, so each setting must fully replace the one before.
    for (const CASE& c : cases) {
        SCOPED_TRACE(int(c.tie));
        cdb_set_tie_off(in, c.tie);
        EXPECT_EQ(in->has_constant_tie(), c.constant);
        EXPECT_EQ(in->get_tie_value(), c.value);
        EXPECT_EQ(in->is_logical_vcc(), c.vcc);
        EXPECT_EQ(in->is_logical_gnd(), c.gnd);
        EXPECT_EQ(in->is_connected(false), c.connected);
        // With true as the argument only a real driver counts, and a tie-off is not one.
        // cdb_is_connected takes the same view.
        EXPECT_FALSE(in->is_connected(true));
        EXPECT_FALSE(cdb_is_connected(in, CDB_TRAVERSE_HIERARCHY));
    }
}

TEST(AtomNetlist, EveryIoPllTypeIsMadeWithItsDprioClockTiedToGnd)
{
    // The host ties off an input a design leaves unconnected; the tie-off module tells such an
    // input from a driven one. Other inputs start untied.
    CDB_ATOM_NETLIST top;
    for (const CDB_ATOM_TYPE type : {CDB_ATOM_TAMBERLIN_IOPLL_ENUM, CDB_ATOM_SOLVANY_IOPLL_ENUM,
                                     CDB_ATOM_ORDANE_PH2_IOPLL_ENUM}) {
        SCOPED_TRACE(dsym_enum_to_string(type));
        CDB_ATOM_NODE* pll = make_atom(&top, type, "pll" + std::to_string(type));
        ASSERT_TRUE(pll->is_iopll());
        const CDB_ATOM_ITERM* dprio = pll->get_input_term_by_type(DB_INPUT_PORT_TYPE(469), 0);
        ASSERT_NE(dprio, nullptr);
        EXPECT_TRUE(dprio->is_logical_gnd());
        // A tie to ground is a property of the input, so there is still no driving terminal to
        // return.
        EXPECT_EQ(dprio->get_source(CDB_TRAVERSE_RAW), nullptr);
        // The port has index 0 only, so dprio is the one terminal the loop below has to leave out.
        EXPECT_EQ(pll->get_input_term_by_type(DB_INPUT_PORT_TYPE(469), 1), nullptr);
        for (const CDB_ATOM_ITERM* t : pll->iterms())
            if (t != dprio) {
                EXPECT_FALSE(t->has_constant_tie()) << dsym_enum_to_string(t->get_port_type());
            }
    }
    const CDB_ATOM_NODE* lut = make_atom(&top, CDB_ATOM_LCELL_COMB_ENUM, "lut");
    for (const CDB_ATOM_ITERM* t : lut->iterms())
        EXPECT_FALSE(t->has_constant_tie());
}

// A removed terminal must also leave its driver's sink list, or that list would hold a dangling
// pointer. The terminal is looked up again by l_in after each removal and no old pointer is kept.
TEST(AtomNetlist, AnInputTerminalTakenAwayIsDisconnectedFirst)
{
    CDB_ATOM_NETLIST top;
    CDB_ATOM_NODE* d = make_atom(&top, CDB_ATOM_CLKBUF_ENUM, "D");
    CDB_ATOM_NODE* x = make_atom(&top, CDB_ATOM_CLKBUF_ENUM, "X");
    CDB_ATOM_NODE* y = make_atom(&top, CDB_ATOM_CLKBUF_ENUM, "Y");
    cdb_connect(l_out(d), l_in(x));
    cdb_connect(l_out(d), l_in(y));
    cdb_remove_input_term(x, DB_IPORT_CLKIN, 0);
    EXPECT_EQ(l_in(x), nullptr);
    EXPECT_TRUE(x->iterms().empty());
    EXPECT_EQ(l_fanout(l_out(d)), "Y");
    cdb_remove_input_term(x, DB_IPORT_CLKIN, 0);   // none left: nothing happens
    cdb_remove_input_term(y, DB_IPORT_CLKIN, 1);   // no such index
    EXPECT_EQ(l_fanout(l_out(d)), "Y");
}

TEST(AtomNetlist, AnAtomHasFanOutWhenAnyOfItsOutputsHas)
{
    CDB_ATOM_NETLIST top;
    CDB_ATOM_NODE* pll = make_atom(&top, CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll");
    CDB_ATOM_NODE* x = make_atom(&top, CDB_ATOM_CLKBUF_ENUM, "X");
    EXPECT_FALSE(pll->has_fanout(CDB_TRAVERSE_HIERARCHY));
    EXPECT_FALSE(x->has_fanout(CDB_TRAVERSE_HIERARCHY));
    // The last output of the PLL is enough.
    cdb_connect(pll->oterms().back(), l_in(x));
    EXPECT_TRUE(pll->has_fanout(CDB_TRAVERSE_HIERARCHY));
    EXPECT_TRUE(pll->has_fanout(CDB_TRAVERSE_RAW));
    cdb_disconnect(l_in(x));
    EXPECT_FALSE(pll->has_fanout(CDB_TRAVERSE_HIERARCHY));
    // A hidden sink is no fan-out in the hierarchy mode (the terminal's own rule).
    CDB_ATOM_NODE* hidden = make_atom(&top, CDB_ATOM_CLKBUF_ENUM, "H");
    cdb_connect(l_out(x), l_in(hidden));
    cdb_set_hidden(l_in(hidden), true);
    // Compared with the terminal's own answer, not with a fixed value, so the atom has to follow
    // whatever rule its outputs apply.
    EXPECT_EQ(x->has_fanout(CDB_TRAVERSE_HIERARCHY), l_out(x)->has_fanout(CDB_TRAVERSE_HIERARCHY));
    EXPECT_TRUE(x->has_fanout(CDB_TRAVERSE_RAW));
}

// D drives blackbox B's input; inside, port P drives S, and S drives port Q, which is B's output;
// B's output drives Y in the top netlist.
struct THROUGH_BLACKBOX {
    // Members are initialised in the order they are declared, and later ones use earlier ones: d
    // and b need top, child needs b, p, s and q need child, and the terminals need their atoms.
    // Reordering these lines would read pointers that are not yet set.
    std::unique_ptr<CDB_ATOM_NETLIST> top = std::make_unique<CDB_ATOM_NETLIST>();
    CDB_ATOM_NODE* d = make_atom(top.get(), CDB_ATOM_CLKBUF_ENUM, "D");
    CDB_ATOM_BLACKBOX* b = make_atom(top.get(), CDB_ATOM_BLACKBOX_ENUM, "B")->as_blackbox();
    CDB_ATOM_NETLIST* child = cdb_create_child_netlist(b);
    CDB_ATOM_NODE* p = make_atom(child, CDB_ATOM_PORT_ENUM, "P");
    CDB_ATOM_NODE* s = make_atom(child, CDB_ATOM_CLKBUF_ENUM, "S");
    CDB_ATOM_NODE* q = make_atom(child, CDB_ATOM_PORT_ENUM, "Q");
    CDB_ATOM_NODE* y = make_atom(top.get(), CDB_ATOM_CLKBUF_ENUM, "Y");
    CDB_ATOM_ITERM* b_in = cdb_add_input_term(b, DB_IPORT_CLKIN, 0);
    CDB_ATOM_OTERM* b_out = cdb_add_output_term(b, DB_OPORT_CLKOUT, 0);
    CDB_ATOM_OTERM* p_out = p->get_output_term_by_type(DB_OPORT_BOUNDARY_OUT, 0);
    CDB_ATOM_ITERM* q_in = q->get_input_term_by_type(DB_IPORT_BOUNDARY_IN, 0);

    // Each of the four connections stays within one netlist. The two bindings carry the signal
    // across: b_in continues as p_out inside, and q_in continues as b_out outside.
    THROUGH_BLACKBOX()
    {
        cdb_bind_boundary(b_in, p_out);
        cdb_bind_boundary(q_in, b_out);
        cdb_connect(l_out(d), b_in);
        cdb_connect(p_out, l_in(s));
        cdb_connect(l_out(s), q_in);
        cdb_connect(b_out, l_in(y));
    }
};

TEST(AtomNetlist, SourcesAcrossHierarchyBoundariesInBothDirections)
{
    THROUGH_BLACKBOX n;
    // The function maps an input to the output that carries its signal on the other side, inwards
    // for b_in and outwards for q_in. An input that is no boundary, or nullptr, gives nullptr.
    EXPECT_EQ(cdb_hier_get_equivalent_oterm(n.b_in), n.p_out);
    EXPECT_EQ(cdb_hier_get_equivalent_oterm(n.q_in), n.b_out);
    EXPECT_EQ(cdb_hier_get_equivalent_oterm(l_in(n.s)), nullptr);
    EXPECT_EQ(cdb_hier_get_equivalent_oterm(nullptr), nullptr);
    EXPECT_EQ(n.p_out->get_boundary_iterm(), n.b_in);
    // Into the blackbox: S is driven by the port atom in its netlist, by D across the boundary.
    EXPECT_EQ(l_in(n.s)->get_source(CDB_TRAVERSE_NETLIST), n.p_out);
    EXPECT_EQ(l_in(n.s)->get_source(CDB_TRAVERSE_RAW), n.p_out);
    // The walk goes from S to p_out, over the binding to b_in, and from there to its driver D.
    // Netlist and raw modes stop at p_out, in the same netlist as S.
    EXPECT_EQ(l_in(n.s)->get_source(CDB_TRAVERSE_HIERARCHY), l_out(n.d));
    EXPECT_EQ(l_in(n.s)->get_source(CDB_TRAVERSE_HIERARCHY_WITH_BOUNDARIES), l_out(n.d));
    // Out of it: Y is driven by B's output, by S across the boundary.
    EXPECT_EQ(l_in(n.y)->get_source(CDB_TRAVERSE_RAW), n.b_out);
    // The same steps outwards: from Y to b_out, over the binding to q_in, and on to S.
    EXPECT_EQ(l_in(n.y)->get_source(CDB_TRAVERSE_HIERARCHY), l_out(n.s));
    EXPECT_TRUE(cdb_is_connected(l_in(n.y), CDB_TRAVERSE_HIERARCHY));
    // D's only sink is the boundary: connected through the hierarchy, not as a sink of its own.
    EXPECT_EQ(l_out(n.d)->get_first_fanout(CDB_TRAVERSE_HIERARCHY), l_in(n.s));
    // Without a driver outside, the signal has no source across the hierarchy.
    cdb_disconnect(n.b_in);
    EXPECT_EQ(l_in(n.s)->get_source(CDB_TRAVERSE_HIERARCHY), nullptr);
    EXPECT_FALSE(cdb_is_connected(l_in(n.s), CDB_TRAVERSE_HIERARCHY));
    EXPECT_TRUE(cdb_is_connected(l_in(n.s), CDB_TRAVERSE_RAW));
    // Port atoms of the top netlist are no boundaries.
    CDB_ATOM_NODE* pin = make_atom(n.top.get(), CDB_ATOM_PORT_ENUM, "pin");
    EXPECT_EQ(cdb_hier_get_equivalent_oterm(pin->get_input_term_by_type(DB_IPORT_BOUNDARY_IN, 0)), nullptr);
}

TEST(AtomNetlist, DeletingABlackboxReleasesItsBoundariesAndItsChildNetlist)
{
    THROUGH_BLACKBOX n;
    // Deleting B deletes its child netlist with S in it, so the id must be read before. Of the
    // fixture's atoms only D and Y may be used afterwards.
    const unsigned s_id = n.s->get_id();
    cdb_delete_atom(n.b);
    EXPECT_EQ(n.top->get_atom_by_id(s_id), nullptr);
    // D and Y lose their connections to B's terminals in the same step, and they are the two atoms
    // that remain.
    EXPECT_EQ(l_out(n.d)->get_first_fanout(CDB_TRAVERSE_RAW), nullptr);
    EXPECT_EQ(l_in(n.y)->get_source(CDB_TRAVERSE_RAW), nullptr);
    EXPECT_EQ(n.top->get_atom_count(), 2u);
}

TEST(AtomNetlist, RebindingABoundaryReleasesTheFormerPartner)
{
    THROUGH_BLACKBOX n;
    CDB_ATOM_ITERM* b_in2 = cdb_add_input_term(n.b, DB_IPORT_CLKIN, 1);
    // A port atom's output has one partner at most, so binding it to the second input releases
    // b_in first. Otherwise two boundaries would lead to the same inner signal.
    cdb_bind_boundary(b_in2, n.p_out);
    EXPECT_EQ(cdb_hier_get_equivalent_oterm(n.b_in), nullptr);
    EXPECT_EQ(cdb_hier_get_equivalent_oterm(b_in2), n.p_out);
    EXPECT_EQ(n.p_out->get_boundary_iterm(), b_in2);
    // Passing nullptr ends a binding, and the port atom's side is cleared along with it.
    cdb_bind_boundary(b_in2, nullptr);
    EXPECT_EQ(n.p_out->get_boundary_iterm(), nullptr);
}

TEST(AtomNetlist, BrokenEditsAreInternalErrors)
{
    THROUGH_BLACKBOX n;
    // D is in the top netlist and S in B's child, so a direct connection would skip the boundary
    // and is refused.
    EXPECT_EQ(l_internal_error_text([&] { cdb_connect(l_out(n.d), l_in(n.s)); }),
              "source->get_atom()->get_parent_netlist() == sink->get_atom()->get_parent_netlist()");
    EXPECT_EQ(l_internal_error_text([&] { cdb_connect(nullptr, l_in(n.s)); }), "source != nullptr && sink != nullptr");
    // A boundary must join a blackbox and a port atom of its own child netlist.
    const char* boundary_text = "a boundary joins a blackbox terminal and a port atom of its child netlist";
    // Y's input belongs to a clock buffer, not to a blackbox. The next call has a proper blackbox
    // input, but S is no port atom.
    EXPECT_EQ(l_internal_error_text([&] { cdb_bind_boundary(l_in(n.y), n.p_out); }), boundary_text);
    EXPECT_EQ(l_internal_error_text([&] { cdb_bind_boundary(n.b_in, l_out(n.s)); }), boundary_text);
    // A real port atom, but in the top netlist and not in B's child, so only the check on the
    // netlist can refuse it.
    CDB_ATOM_NODE* top_port = make_atom(n.top.get(), CDB_ATOM_PORT_ENUM, "pin");
    EXPECT_EQ(l_internal_error_text([&] {
                  cdb_bind_boundary(n.b_in, top_port->get_output_term_by_type(DB_OPORT_BOUNDARY_OUT, 0));
              }),
              boundary_text);
    // The arguments are checked before anything is released, so b_in keeps its partner through
    // both failed attempts on it.
    EXPECT_EQ(cdb_hier_get_equivalent_oterm(n.b_in), n.p_out);   // a refused binding changes nothing
    EXPECT_EQ(l_internal_error_text([&] { cdb_create_atom(n.top.get(), CDB_ATOM_TYPE(7), nullptr); }),
              "cdb_get_atom_type_info(type) != nullptr");
    EXPECT_EQ(l_internal_error_text([&] { cdb_create_atom(nullptr, CDB_ATOM_GENERIC_ENUM, nullptr); }),
              "netlist != nullptr");
    EXPECT_EQ(l_internal_error_text([] { cdb_delete_atom(nullptr); }), "atom != nullptr");
}

TEST(AtomNetlist, AtomsMoveBetweenTheTwoLists)
{
    auto top = build_shape("A B C");
    CDB_ATOM_NODE* b = *std::next(top->nodes(CDB_TRAVERSE_NETLIST).begin());
    // The atom changes lists but stays in the netlist: 2 in the primary list and 1 in the
    // alternative one still make 3.
    cdb_set_atom_list(b, true);
    EXPECT_TRUE(b->is_in_alternative_list());
    EXPECT_EQ(top->get_atom_list(false).size(), 2u);
    EXPECT_EQ(top->get_atom_list(true).size(), 1u);
    EXPECT_EQ(top->get_atom_count(), 3u);
    EXPECT_EQ(cdb_test::walk_atoms(top.get(), CDB_TRAVERSE_RAW, false), "A C");
    // Moving back appends B at the end and does not restore its old place, so the walk gives A C B
    // where it was A B C.
    cdb_set_atom_list(b, false);
    EXPECT_EQ(cdb_test::walk_atoms(top.get(), CDB_TRAVERSE_RAW, false), "A C B");
    cdb_delete_atom(b);
    EXPECT_EQ(top->get_atom_count(), 2u);
}

} // namespace
