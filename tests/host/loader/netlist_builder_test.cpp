/*
 * Builds small atom netlists through the builder and reads them back, partly through its own
 * lookups and partly through the atom, hierarchy, parameter and option calls that other code would
 * use. A test first adds atoms, blackboxes and port atoms, then joins their terminals or gives
 * them values, and last checks what the netlist holds. Names form paths with a bar between levels,
 * so "wrap|inner" is atom inner in the child netlist of blackbox wrap. The journal, parameters and
 * assignments lie outside the builder, so the fixture empties them before a test starts. Wrong use
 * is expected to raise an internal error and leave the netlist as it was.
 */
#include <sim/netlist_builder.h>

#include <cdb/cdb_atom_catalogue.h>
#include <hdb/hdb_derived_option.h>
#include <hdb/hdb_instance_name.h>
#include <msg/msg_internal_error.h>
#include <sim/assignments.h>
#include <sim/journal.h>
#include <sim/parameters.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class Builder : public ::testing::Test {
protected:
    // A new fixture object brings a new b, but the state emptied here is reached through free
    // functions and would carry over from the test before.
    void SetUp() override
    {
        sim::journal().reset();
        sim::parameters_reset();
        sim::assignments_clear();
    }
    // This runs before b is destroyed, so the assignments go while the netlist whose instances
    // they name still exists.
    void TearDown() override { sim::assignments_clear(); }

    // Passes when f throws an internal error with exactly this text and the tag SIM. The text is
    // the source of the failed condition, so renaming a variable inside a check of the builder
    // also changes what the tests must expect. An exception of another type is not caught here and
    // fails the test through the framework.
    static void expect_internal_error(const std::function<void()>& f, const std::string& text)
    {
        try {
            f();
            // Reached when f returns normally. The failure is not fatal, so the checks after this
            // call still run.
            ADD_FAILURE() << "no internal error, expected \"" << text << "\"";
        } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
            EXPECT_EQ(e.text(), text);
            EXPECT_EQ(e.tag(), "SIM");
        }
    }

    sim::netlist_builder b;
};

TEST_F(Builder, AtomsGetTheirTypeTheCatalogueTerminalsAndNamesUnderTheirBlackbox)
{
    CDB_ATOM_NODE* pll = b.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll");
    // A type may also be given as a plain number; 233 has to come out as the reference clock input
    // type, which is checked below.
    CDB_ATOM_NODE* by_number = b.add_atom(233u, "refclk");
    CDB_ATOM_BLACKBOX* wrap = b.add_blackbox("wrap");
    CDB_ATOM_NODE* inner = b.add_atom(CDB_ATOM_GENERIC_ENUM, "inner", wrap);
    // With an empty name the atom is made and counted but gets no instance name, so no path leads
    // to it.
    CDB_ATOM_NODE* unnamed = b.add_atom(CDB_ATOM_GENERIC_ENUM, "");

    EXPECT_EQ(pll->get_id(), 1u);
    EXPECT_TRUE(pll->is_iopll());
    EXPECT_EQ(pll->get_parent_netlist(), b.top());
    // The fixed-form PLL: 4 + 1 + 1 + 1 + 1 + 1 + 1 inputs, 9 + 8 + 2 + 2 + 2 + 1 + 1 + 1 outputs.
    EXPECT_EQ(pll->iterms().size(), 10u);
    EXPECT_EQ(pll->oterms().size(), 26u);
    EXPECT_EQ(by_number->get_atom_type(), CDB_ATOM_REFCLK_INPUT_ENUM);
    EXPECT_TRUE(by_number->is_refclk_input());

    ASSERT_NE(wrap->get_child_netlist(), nullptr);
    EXPECT_EQ(inner->get_parent_netlist(), wrap->get_child_netlist());
    EXPECT_EQ(inner->get_string_hpath(), "wrap|inner");
    // The count covers one level: inner belongs to wrap's child netlist and is left out.
    EXPECT_EQ(b.top()->get_atom_count(), 4u);   // pll, refclk, wrap, the unnamed one
    EXPECT_EQ(unnamed->get_instance_name(), nullptr);

    EXPECT_EQ(b.find("pll"), pll);
    EXPECT_EQ(b.find("wrap|inner"), inner);
    EXPECT_EQ(b.find("inner", wrap), inner);
    // Without a scope the search starts at the top netlist and does not descend by itself, so
    // inner needs its full path or wrap as the scope.
    EXPECT_EQ(b.find("inner"), nullptr);
    // Unlike find, which returns null on a miss, atom raises an internal error, so its result can
    // be used without a check.
    EXPECT_EQ(b.atom("refclk"), by_number);
    // Paths with an empty level name nothing.
    EXPECT_EQ(b.find("|pll"), nullptr);
    EXPECT_EQ(b.find("wrap|"), nullptr);
    EXPECT_EQ(b.find("wrap||inner"), nullptr);
    EXPECT_EQ(b.find(""), nullptr);
}

// Atoms are found by their names alone, whatever other design made the same names: each builder
// finds its own.
TEST_F(Builder, TwoDesignsOfTheSameNamesEachFindTheirOwn)
{
    // Both builders are alive at once and share the name "twin", so a lookup that mixed up their
    // netlists would return the wrong atom.
    sim::netlist_builder other;
    CDB_ATOM_NODE* mine = b.add_atom(CDB_ATOM_GENERIC_ENUM, "twin");
    CDB_ATOM_BLACKBOX* wrap = other.add_blackbox("twin_wrap");
    CDB_ATOM_NODE* theirs = other.add_atom(CDB_ATOM_GENERIC_ENUM, "twin");
    CDB_ATOM_NODE* inside = other.add_atom(CDB_ATOM_GENERIC_ENUM, "twin", wrap);
    EXPECT_EQ(b.find("twin"), mine);
    EXPECT_EQ(other.find("twin"), theirs);
    EXPECT_EQ(other.find("twin_wrap|twin"), inside);
    // The blackbox exists in the other design alone, so the first level of the path already fails
    // here.
    EXPECT_EQ(b.find("twin_wrap|twin"), nullptr);
    // Many atoms: the lookup grows with them.
    for (int i = 0; i < 5000; ++i)
        b.add_atom(CDB_ATOM_GENERIC_ENUM, "many_" + std::to_string(i));
    // A step of 499 samples eleven names, from many_0 to many_4990, spread over the whole range.
    for (int i = 0; i < 5000; i += 499)
        EXPECT_EQ(b.find("many_" + std::to_string(i))->get_string_hpath(), "many_" + std::to_string(i));
    // An entry made before the 5000 others must survive the growth of the lookup.
    EXPECT_EQ(b.find("twin"), mine);
}

TEST_F(Builder, ABlackboxMayHaveNoChildNetlistUntilAnAtomGoesInside)
{
    // The last argument, false, asks for a blackbox without a child netlist.
    CDB_ATOM_BLACKBOX* empty = b.add_blackbox("empty", nullptr, false);
    EXPECT_EQ(empty->get_child_netlist(), nullptr);
    CDB_ATOM_BLACKBOX* outer = b.add_blackbox("outer", nullptr, false);
    // Putting something inside outer has to give it the child netlist it was made without.
    CDB_ATOM_BLACKBOX* nested = b.add_blackbox("nested", outer);
    CDB_ATOM_NODE* deep = b.add_port("deep", nested);
    ASSERT_NE(outer->get_child_netlist(), nullptr);
    EXPECT_EQ(deep->get_string_hpath(), "outer|nested|deep");
    EXPECT_TRUE(deep->is_port());
    EXPECT_EQ(b.find("outer|nested|deep"), deep);
    // With a scope the path is relative to that blackbox, so "nested|deep" under outer names the
    // same atom as the full path.
    EXPECT_EQ(b.find("nested|deep", outer), deep);
}

// A clock pin's input buffer feeds blackbox wrap's input CLKIN, which continues inside as port atom
// refclk's output and drives the PLL; the PLL's output clock leaves through port atom outclk as
// wrap's output CLKOUT and reaches a clock buffer outside.
TEST_F(Builder, BoundariesCarryASignalThroughABlackbox)
{
    CDB_ATOM_NODE* ibuf = b.add_atom(CDB_ATOM_IO_IBUF_ENUM, "ibuf");
    CDB_ATOM_BLACKBOX* wrap = b.add_blackbox("wrap");
    CDB_ATOM_NODE* refclk = b.add_port("refclk", wrap);
    CDB_ATOM_NODE* pll = b.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll", wrap);
    CDB_ATOM_NODE* outclk = b.add_port("outclk", wrap);
    CDB_ATOM_NODE* clkbuf = b.add_atom(CDB_ATOM_CLKBUF_ENUM, "clkbuf");

    // Binding makes the outer terminal and the port atom's inner one two sides of the same signal.
    // For an input the blackbox comes first, for an output the port atom does, following the
    // direction of the signal.
    CDB_ATOM_ITERM* wrap_in = b.bind_input(wrap, DB_IPORT_CLKIN, 0, refclk);
    CDB_ATOM_OTERM* wrap_out = b.bind_output(outclk, wrap, DB_OPORT_CLKOUT, 0);
    b.connect(ibuf, DB_OPORT_BUF_OUT, 0, wrap, DB_IPORT_CLKIN, 0);
    CDB_ATOM_ITERM* pll_in = b.connect(refclk, DB_OPORT_BOUNDARY_OUT, 0, pll, DB_IPORT_REFCLK, 0);
    b.connect(pll, DB_OPORT_IOPLL_OUTCLK, 0, outclk, DB_IPORT_BOUNDARY_IN, 0);
    CDB_ATOM_ITERM* clkbuf_in = b.connect(wrap, DB_OPORT_CLKOUT, 0, clkbuf, DB_IPORT_CLKIN, 0);

    // The connection to CLKIN was made after the binding, so this also shows that connect reused
    // the bound terminal and did not add a second one.
    EXPECT_EQ(wrap_in, wrap->get_input_term_by_type(DB_IPORT_CLKIN, 0));
    EXPECT_EQ(cdb_hier_get_equivalent_oterm(wrap_in), refclk->get_output_term_by_type(DB_OPORT_BOUNDARY_OUT, 0));
    EXPECT_EQ(cdb_hier_get_equivalent_oterm(outclk->get_input_term_by_type(DB_IPORT_BOUNDARY_IN, 0)), wrap_out);

    const CDB_ATOM_OTERM* ibuf_out = ibuf->get_output_term_by_type(DB_OPORT_BUF_OUT, 0);
    // The netlist traversal stops at the source within the same netlist, here the port atom. The
    // hierarchy traversal crosses the boundary and goes on to the atom that really drives the
    // signal, the input buffer outside.
    EXPECT_EQ(pll_in->get_source(CDB_TRAVERSE_NETLIST), refclk->get_output_term_by_type(DB_OPORT_BOUNDARY_OUT, 0));
    EXPECT_EQ(pll_in->get_source(CDB_TRAVERSE_HIERARCHY), ibuf_out);
    // The same pair in the outward direction: the blackbox's own output first, then the PLL output
    // inside it.
    EXPECT_EQ(clkbuf_in->get_source(CDB_TRAVERSE_NETLIST), wrap_out);
    EXPECT_EQ(clkbuf_in->get_source(CDB_TRAVERSE_HIERARCHY), pll->get_output_term_by_type(DB_OPORT_IOPLL_OUTCLK, 0));
}

TEST_F(Builder, ConnectionsAddTheTerminalsAnAtomLacks)
{
    CDB_ATOM_NODE* a = b.add_atom(CDB_ATOM_GENERIC_ENUM, "a");
    CDB_ATOM_NODE* lut = b.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "lut");
    // The generic atom starts without outputs, so the one found after connecting must have been
    // made by connect.
    ASSERT_TRUE(a->oterms().empty());
    // Index 3 makes one terminal with port index 3; indices 0 to 2 are not filled in.
    CDB_ATOM_ITERM* sink = b.connect(a, DB_OPORT_CLKOUT, 3, lut, DB_IPORT_DATAB, 0);
    ASSERT_EQ(a->oterms().size(), 1u);
    EXPECT_EQ(a->oterms()[0]->get_port_index(), 3u);
    EXPECT_EQ(sink->get_source(CDB_TRAVERSE_NETLIST), a->oterms()[0]);
    // The catalogue's terminal is used, not a second one of the same kind and index.
    EXPECT_EQ(lut->iterms().size(), 6u);
    EXPECT_EQ(sink, lut->get_input_term_by_type(DB_IPORT_DATAB, 0));
}

TEST_F(Builder, TieOffsAndHiddenMarks)
{
    CDB_ATOM_NODE* lut = b.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "lut");
    EXPECT_TRUE(b.tie_off(lut, DB_IPORT_DATAA, 0, CDB_TIE_OFF_VCC)->is_logical_vcc());
    EXPECT_TRUE(b.tie_off(lut, DB_IPORT_DATAB, 0, CDB_TIE_OFF_GND)->is_logical_gnd());
    // A second tie-off on the same terminal replaces the first: DATAA was tied to VCC above and
    // has no constant after this.
    CDB_ATOM_ITERM* untied = b.tie_off(lut, DB_IPORT_DATAA, 0, CDB_TIE_OFF_NONE);
    EXPECT_FALSE(untied->has_constant_tie());
    EXPECT_FALSE(lut->is_hidden());
    b.set_hidden(lut);
    EXPECT_TRUE(lut->is_hidden());
    b.set_hidden(lut, false);
    EXPECT_FALSE(lut->is_hidden());
}

TEST_F(Builder, ParametersAreSetFromTextAndForgottenWithTheDesign)
{
    std::string error;
    {
        // The design has a scope of its own because the last check needs it destroyed, while b
        // would live until the test is over.
        sim::netlist_builder design;
        CDB_ATOM_NODE* pll = design.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll");
        ASSERT_TRUE(design.set_parameter(pll, "iopll_m_cnt_hi_div", "6"));
        ASSERT_TRUE(design.set_parameter(pll, "reference_clock_frequency", "100 MHz"));
        // A refused value leaves the old one in place: the dump below still shows 6.
        EXPECT_FALSE(design.set_parameter(pll, "iopll_m_cnt_hi_div", "six", &error));
        EXPECT_EQ(error, "\"six\" is not an integer");
        EXPECT_FALSE(design.set_parameter(pll, "no_such_parameter", "1", &error));
        EXPECT_EQ(error, "no parameter named \"no_such_parameter\"");
        // Values are kept in base units, so "100 MHz" reads back as 100000000 Hz, and the unknown
        // name has left no entry.
        EXPECT_EQ(sim::parameters_dump(pll),
                  (std::vector<std::string>{"iopll_m_cnt_hi_div = 6", "reference_clock_frequency = 100000000 Hz"}));
    }
    const auto lines = sim::journal().events_of("parameter");
    ASSERT_FALSE(lines.empty());
    // The 2 in brackets counts the parameters that were dropped with atom 1.
    EXPECT_EQ(lines.back(), "atom#1: parameters forgotten (2)");
}

TEST_F(Builder, AssignmentsGoToTheInstanceNameAndAreRecorded)
{
    CDB_ATOM_BLACKBOX* wrap = b.add_blackbox("wrap");
    CDB_ATOM_NODE* pll = b.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll", wrap);
    // The target may be given as an atom or as a path; both end up recorded under the instance
    // path.
    b.assign(pll, 1192, 4);
    b.assign("wrap", 1277, 33);

    const HDB_OPTION_VALUE* on_pll = hdb_find_option(pll->get_instance_name(), 1192, false);
    ASSERT_NE(on_pll, nullptr);
    EXPECT_EQ(on_pll->get_value(), 4);
    // With true as the last argument the search also takes values from enclosing instances: 1277
    // was set on wrap and is found from wrap|pll.
    const HDB_OPTION_VALUE* inherited = hdb_find_option(pll->get_instance_name(), 1277, true);
    ASSERT_NE(inherited, nullptr);
    EXPECT_EQ(inherited->get_value(), 33);

    ASSERT_EQ(b.assignments().size(), 2u);
    EXPECT_EQ(b.assignments()[0].instance, "wrap|pll");
    EXPECT_EQ(b.assignments()[0].variable, 1192u);
    EXPECT_EQ(b.assignments()[1].instance, "wrap");
    EXPECT_EQ(b.assignments()[1].value, 33);
}

TEST_F(Builder, ADeletedAtomIsNoLongerFound)
{
    CDB_ATOM_NODE* a = b.add_atom(CDB_ATOM_GENERIC_ENUM, "a");
    // The atom is deleted through the database and not through the builder, which must still stop
    // finding it.
    cdb_delete_atom(a);
    EXPECT_EQ(b.find("a"), nullptr);
    // Its name may be given again.
    CDB_ATOM_NODE* again = b.add_atom(CDB_ATOM_GENERIC_ENUM, "a");
    EXPECT_EQ(b.find("a"), again);
}

TEST_F(Builder, MisuseIsAnInternalError)
{
    b.add_atom(CDB_ATOM_GENERIC_ENUM, "a");
    // A name already in use is refused even for another atom type, since the check looks at the
    // path alone.
    expect_internal_error([&] { b.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "a"); }, "find(path) == nullptr");
    expect_internal_error([&] { b.add_atom(9999u, "x"); }, "cdb_get_atom_type_info(type) != nullptr");
    expect_internal_error([&] { b.atom("missing"); }, "find(name) != nullptr");
    // The unnamed atom is made before assign refuses it for having no instance name, so it counts
    // in the total below.
    expect_internal_error([&] { b.assign(b.add_atom(CDB_ATOM_GENERIC_ENUM, ""), 1, 1); },
                          "atom != nullptr && atom->get_instance_name() != nullptr");
    // The refused atoms were not made: a, and the unnamed one.
    EXPECT_EQ(b.top()->get_atom_count(), 2u);
}

} // namespace
