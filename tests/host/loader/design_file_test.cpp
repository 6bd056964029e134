/*
 * Loads design files from text and from disk and checks what results: the atom netlist with its
 * connections, the parameters, the assignments and the plain fields of loaded_design. Good files
 * are compared atom by atom, and their summaries line by line. Bad files must be refused with the
 * expected message and leave the target design as it was. Parameters, assignments, settings and
 * the journal are kept outside loaded_design, so the fixture resets them before each test, and
 * some tests clear them again between two loads.
 */
#include <sim/configuration_run.h>
#include <sim/design_file.h>

#include <cdb/cdb_atom_type.h>
#include <dsym/dsym.h>
#include <hdb/hdb_derived_option.h>
#include <hdb/hdb_instance_name.h>
#include <sim/assignments.h>
#include <sim/journal.h>
#include <sim/netlist_text.h>
#include <sim/parameters.h>
#include <sim/settings.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// The state that loading writes outside the design object is shared by the whole test program.
// SetUp clears all four stores, so a test does not depend on the one before it; TearDown clears
// the two that tests elsewhere would otherwise find filled, assignments and settings.
class DesignFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::journal().reset();
        sim::parameters_reset();
        sim::assignments_clear();
        sim::settings_clear();
    }
    void TearDown() override
    {
        sim::assignments_clear();
        sim::settings_clear();
    }
};

// "path:TYPE" of every atom, each netlist in list order, a child netlist right after its blackbox.
void l_walk(const CDB_ATOM_NETLIST* netlist, std::string& out)
{
    // The list taken with false has hidden atoms in it too: sink in k_good is hidden, and the
    // expected walk names it.
    const CDB_ATOM_LIST& list = netlist->get_atom_list(false);
    for (const CDB_ATOM_LIST_ENTRY* e = list.begin(); e != list.end(); e = e->next()) {
        const CDB_ATOM_NODE* atom = e->atom();
        // The separator depends on what has been gathered so far, not on the position in this
        // list, so it comes out right when a recursive call continues the same string.
        out += (out.empty() ? "" : " ") + atom->get_string_hpath() + ":" + dsym_enum_to_string(atom->get_atom_type());
        // A blackbox may have no child netlist at all, which is different from an empty one, so
        // the pointer is tested before the walk goes down.
        if (atom->as_blackbox() && atom->as_blackbox()->get_child_netlist())
            l_walk(atom->as_blackbox()->get_child_netlist(), out);
    }
}

// Starts the walk at the top netlist with an empty string, so two designs can be compared as two
// texts.
std::string l_walk(const sim::loaded_design& design)
{
    std::string out;
    l_walk(design.netlist.top(), out);
    return out;
}

// A clock pin's input buffer feeds the PLL inside blackbox wrap through the boundary CLKIN ->
// port atom refclk; the PLL's output clock 3 leaves through port atom outclk as wrap's CLKOUT[2]
// and drives a hidden clock buffer. Names and numbers are written in every form the loader takes.
const char* const k_good = R"({
  "description": "a test design",
  "device": {"generator": "gen6", "columns": 2},
  "settings": {"cpll_test_key": "on", "Count": 3},
  "atoms": [
    {"name": "pin", "type": "PORT"},
    {"name": "ibuf", "type": "io_ibuf"},
    {"name": "wrap", "type": "BLACKBOX",
     "inputs": {"CLKIN": "refclk"},
     "outputs": {"DB_OPORT_CLKOUT[2]": "outclk"},
     "atoms": [
       {"name": "refclk", "type": "PORT"},
       {"name": "pll", "type": 101, "location": "PLL_X0_Y1",
        "parameters": {"iopll_m_cnt_hi_div": 4, "prot_mode": "PROT_MODE_1",
                       "reference_clock_frequency": "100 MHz", "iopll_c0_out_en": true}},
       {"name": "outclk", "type": "PORT"}
     ],
     "connections": ["refclk.BOUNDARY_OUT -> pll.REFCLK[0]", "pll.iopll_outclk[3] -> outclk.30100"]},
    {"name": "sink", "type": "CLKBUF", "hidden": true}
  ],
  "connections": ["pin.BOUNDARY_OUT -> ibuf.BUF_IN", "ibuf.114->wrap.CLKIN",
                  "wrap.CLKOUT[2] -> sink.DB_IPORT_CLKIN[0]"],
  "assignments": [{"instance": "wrap|pll", "variable": 1192, "value": 3}],
  "placement": {"pll_cell": "PLL_LOC_1"}
})";

// k_good writes the same kinds of things by name and by number, so these checks cover the
// translation as well: types io_ibuf and 101 become IO_IBUF and TAMBERLIN_IOPLL, port 114 is
// BUF_OUT and port 30100 is BOUNDARY_IN. Port names work with or without their DB_IPORT_ or
// DB_OPORT_ prefix and in any case, and a port without brackets has index 0.
TEST_F(DesignFile, AGoodFileGivesExactlyItsAtomsConnectionsParametersAndAssignments)
{
    sim::loaded_design d;
    std::string error;
    ASSERT_TRUE(sim::load_design_text(k_good, &d, &error)) << error;

    EXPECT_EQ(l_walk(d), "pin:PORT ibuf:IO_IBUF wrap:BLACKBOX wrap|refclk:PORT wrap|pll:TAMBERLIN_IOPLL "
                         "wrap|outclk:PORT sink:CLKBUF");
    // Ids in file order, depth first.
    const std::vector<std::string> in_order = {"pin", "ibuf", "wrap", "wrap|refclk", "wrap|pll", "wrap|outclk", "sink"};
    // Ids start at 1 while the vector starts at 0, hence id - 1. The atoms inside wrap take 4 to
    // 6, before sink, which follows wrap in the file and gets 7.
    for (unsigned id = 1; id <= in_order.size(); ++id)
        EXPECT_EQ(d.netlist.find(in_order[id - 1])->get_id(), id);

    CDB_ATOM_NODE* pin = d.netlist.atom("pin");
    CDB_ATOM_NODE* ibuf = d.netlist.atom("ibuf");
    CDB_ATOM_BLACKBOX* wrap = d.netlist.atom("wrap")->as_blackbox();
    CDB_ATOM_NODE* refclk = d.netlist.atom("wrap|refclk");
    CDB_ATOM_NODE* pll = d.netlist.atom("wrap|pll");
    CDB_ATOM_NODE* outclk = d.netlist.atom("wrap|outclk");
    CDB_ATOM_NODE* sink = d.netlist.atom("sink");
    ASSERT_NE(wrap, nullptr);
    // Counts refclk, pll and outclk, the atoms directly inside wrap.
    EXPECT_EQ(wrap->get_child_netlist()->get_atom_count(), 3u);
    EXPECT_TRUE(sink->is_hidden());
    EXPECT_FALSE(pll->is_hidden());

    // Answers null both when the atom has no such input and when the input has no driver, so a
    // null result does not tell the two apart. The traversal mode decides whether the search stops
    // at the edge of the netlist or goes through it.
    auto source = [](CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, uint16_t index, CDB_TRAVERSE mode) {
        const CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(port, index);
        return iterm ? iterm->get_source(mode) : nullptr;
    };
    EXPECT_EQ(source(ibuf, DB_IPORT_BUF_IN, 0, CDB_TRAVERSE_NETLIST), pin->get_output_term_by_type(DB_OPORT_BOUNDARY_OUT, 0));
    // Kept in a variable because it is the answer twice: as the direct driver of wrap's CLKIN, and
    // as the driver of the PLL's reference clock seen across the hierarchy.
    const CDB_ATOM_OTERM* ibuf_out = ibuf->get_output_term_by_type(DB_OPORT_BUF_OUT, 0);
    EXPECT_EQ(source(wrap, DB_IPORT_CLKIN, 0, CDB_TRAVERSE_NETLIST), ibuf_out);
    // Within the netlist of wrap the driver is the port atom refclk. With CDB_TRAVERSE_HIERARCHY
    // the next check passes through that port atom and the CLKIN boundary, out to the input buffer
    // in the top netlist.
    EXPECT_EQ(source(pll, DB_IPORT_REFCLK, 0, CDB_TRAVERSE_NETLIST), refclk->get_output_term_by_type(DB_OPORT_BOUNDARY_OUT, 0));
    EXPECT_EQ(source(pll, DB_IPORT_REFCLK, 0, CDB_TRAVERSE_HIERARCHY), ibuf_out);
    const CDB_ATOM_OTERM* outclk3 = pll->get_output_term_by_type(DB_OPORT_IOPLL_OUTCLK, 3);
    EXPECT_EQ(source(outclk, DB_IPORT_BOUNDARY_IN, 0, CDB_TRAVERSE_NETLIST), outclk3);
    // The way out works like the way in: within the top netlist sink is driven by wrap's
    // CLKOUT[2], and across the hierarchy by output clock 3 of the PLL inside.
    EXPECT_EQ(source(sink, DB_IPORT_CLKIN, 0, CDB_TRAVERSE_NETLIST), wrap->get_output_term_by_type(DB_OPORT_CLKOUT, 2));
    EXPECT_EQ(source(sink, DB_IPORT_CLKIN, 0, CDB_TRAVERSE_HIERARCHY), outclk3);
    // Nothing else is driven: the other PLL inputs stay open.
    EXPECT_EQ(source(pll, DB_IPORT_REFCLK, 1, CDB_TRAVERSE_NETLIST), nullptr);

    // The dump is ordered by name, not as in the file, where iopll_c0_out_en comes last. Values
    // are shown in their stored form: true stays a boolean, and "100 MHz" has become 100000000 Hz.
    EXPECT_EQ(sim::parameters_dump(pll),
              (std::vector<std::string>{"iopll_c0_out_en = true", "iopll_m_cnt_hi_div = 4", "prot_mode = PROT_MODE_1",
                                        "reference_clock_frequency = 100000000 Hz"}));
    // Parameters belong to the atom that lists them, so an atom without any must not pick up the
    // PLL's four.
    EXPECT_EQ(sim::parameters_count(ibuf), 0u);

    const HDB_OPTION_VALUE* option = hdb_find_option(pll->get_instance_name(), 1192, false);
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->get_value(), 3);

    EXPECT_EQ(d.description, "a test design");
    // The device part is kept as the JSON that was read, without interpretation, so it is compared
    // with a parsed value and not with text.
    EXPECT_EQ(d.device, nlohmann::ordered_json::parse(R"({"generator": "gen6", "columns": 2})"));
    using PAIRS = std::vector<std::pair<std::string, std::string>>;
    // Pairs in a vector keep the order of the file. Keys keep their spelling, and the number 3 is
    // stored as the text "3".
    EXPECT_EQ(d.settings, (PAIRS{{"cpll_test_key", "on"}, {"Count", "3"}}));
    // The file gives the location inside the atom pll, while the design lists it under the full
    // path, as the leaf name alone would be ambiguous between netlists.
    EXPECT_EQ(d.locations, (PAIRS{{"wrap|pll", "PLL_X0_Y1"}}));
    EXPECT_EQ(d.placement, (PAIRS{{"pll_cell", "PLL_LOC_1"}}));
}

TEST_F(DesignFile, TheSummaryCountsAtomsByTypeBlackboxesConnectionsAndBoundaries)
{
    sim::loaded_design d;
    std::string error;
    ASSERT_TRUE(sim::load_design_text(k_good, &d, &error)) << error;
    // Setting keys match in any case, so this replaces the file's Count. The summary then has to
    // show the value in force, 5, next to the 3 that the design asked for.
    sim::settings_set("count", "5");   // as if the command line said otherwise
    // The seven atoms are four at the top and three inside wrap. The five connections are three at
    // the top and two inside wrap; the two boundaries, CLKIN and CLKOUT[2], are counted apart from
    // them. Counts of one use the singular, as in "1 cell".
    const std::vector<std::string> expected = {
        "Atoms: 7 (4 in the top netlist, 1 hidden)",
        "    PORT: 3 (is_port)",
        "    TAMBERLIN_IOPLL: 1 (is_iopll)",
        "    BLACKBOX: 1 (is_blackbox)",
        "    IO_IBUF: 1 (is_io_ibuf)",
        "    CLKBUF: 1 (is_clkbuf)",
        "Blackboxes: 1",
        "    wrap: 3 atoms",
        "Connections: 5",
        "Boundaries: 2",
        "Assignments: 1",
        "    wrap|pll: variable 1192 = 3",
        "Settings: 2",
        "    cpll_test_key = on",
        "    Count = 5 (the design has 3)",
        "Location constraints: 1",
        "    wrap|pll: PLL_X0_Y1",
        "Placement: 1 cell",
        "    pll_cell -> PLL_LOC_1",
        "Device: generator gen6",
    };
    EXPECT_EQ(sim::design_summary(d), expected);
}

TEST_F(DesignFile, ConnectionKindsSetTheFiveBitKindOfTheirInputAndRefuseWhatCannotBe)
{
    // An unfinished JSON text: it stops right after the last key, so each use adds a list and the
    // closing brace. Both atoms and their connection are good, which leaves the list as the part
    // under test.
    const std::string head = R"({"atoms": [{"name": "b", "type": "IO_IBUF"}, {"name": "p", "type": "ORDANE_PH2_IOPLL"}],
                                 "connections": ["b.BUF_OUT -> p.REF_CLK0"], "connection_kinds": )";
    {
        sim::loaded_design d;
        std::string error;
        // 31 is the largest value that five bits hold, so it must be kept in full; the first bad
        // case uses 32, one more.
        ASSERT_TRUE(sim::load_design_text(head + R"([{"input": "p.REF_CLK0[0]", "kind": 31}]})", &d, &error)) << error;
        const CDB_ATOM_NODE* p = d.netlist.find("p");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->get_input_term_by_type(DB_IPORT_REF_CLK0, 0)->get_connection_kind(), 31u);
        // A neighbouring input of the same atom, not named in the list, keeps kind 0, which shows
        // that the kind goes to one input and not to the atom.
        EXPECT_EQ(p->get_input_term_by_type(DB_IPORT_REF_CLK1, 0)->get_connection_kind(), 0u);
    }
    struct CASE {
        const char* list;
        const char* error;
    };
    // One row for each way to fail: a kind out of range, a port name that does not exist, an index
    // that this atom does not have although the port exists, and an entry with no kind.
    const CASE cases[] = {
        {R"([{"input": "p.REF_CLK0[0]", "kind": 32}])", "/connection_kinds/0/kind: expected a whole number from 0 to 31"},
        {R"([{"input": "p.NO_PORT[0]", "kind": 1}])", "/connection_kinds/0/input: unknown input port"},
        {R"([{"input": "p.REF_CLK0[5]", "kind": 1}])", "/connection_kinds/0/input: the atom has no such input"},
        {R"([{"input": "p.REF_CLK0[0]"}])", "/connection_kinds/0: a connection kind needs"},
    };
    for (const CASE& c : cases) {
        sim::loaded_design d;
        std::string error;
        EXPECT_FALSE(sim::load_design_text(head + c.list + "}", &d, &error)) << c.list;
        // Searches for the text instead of comparing the whole message, because the rows give the
        // place and the reason but not the rest of the wording.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST_F(DesignFile, InvertedInputsSetTheInversionFlagOfTheirInputAndRefuseWhatCannotBe)
{
    // Built like the text for connection kinds: it stops after the key, and each use supplies the
    // list and the closing brace.
    const std::string head = R"({"atoms": [{"name": "b", "type": "IO_IBUF"}, {"name": "p", "type": "ORDANE_PH2_IOPLL"}],
                                 "connections": ["b.BUF_OUT -> p.REF_CLK0"], "inverted_inputs": )";
    {
        sim::loaded_design d;
        std::string error;
        ASSERT_TRUE(sim::load_design_text(head + R"(["p.REF_CLK0[0]"]})", &d, &error)) << error;
        const CDB_ATOM_NODE* p = d.netlist.find("p");
        ASSERT_NE(p, nullptr);
        // The inversion is recorded as flag 0x20 on the input term itself. REF_CLK1 is checked as
        // well, so that a flag set on all inputs of the atom would be noticed.
        EXPECT_TRUE(p->get_input_term_by_type(DB_IPORT_REF_CLK0, 0)->has_flag(0x20));
        EXPECT_FALSE(p->get_input_term_by_type(DB_IPORT_REF_CLK1, 0)->has_flag(0x20));
        sim::configuration_reset();
    }
    struct CASE {
        const char* list;
        const char* error;
    };
    // An entry here is a plain string and not an object, so the message points at the entry
    // itself, /inverted_inputs/0, with no member name after it.
    const CASE cases[] = {
        {R"(["p.NO_PORT[0]"])", "/inverted_inputs/0: unknown input port"},
        {R"(["p.REF_CLK0[5]"])", "/inverted_inputs/0: the atom has no such input"},
        {R"([3])", "/inverted_inputs/0: expected \"atom.port[index]\""},
    };
    for (const CASE& c : cases) {
        sim::loaded_design d;
        std::string error;
        EXPECT_FALSE(sim::load_design_text(head + c.list + "}", &d, &error)) << c.list;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST_F(DesignFile, AnEmptyObjectIsAnEmptyDesign)
{
    sim::loaded_design d;
    std::string error;
    ASSERT_TRUE(sim::load_design_text("{}", &d, &error)) << error;
    EXPECT_EQ(d.netlist.top()->get_atom_count(), 0u);
    // No device part leaves a null JSON value, which can be told from a device given as an empty
    // object.
    EXPECT_TRUE(d.device.is_null());
    // The counts of atoms, blackboxes, connections, boundaries and assignments are printed even
    // when they are zero. The hidden count and the settings, location, placement and device lines
    // are left out when there is nothing to show.
    EXPECT_EQ(sim::design_summary(d),
              (std::vector<std::string>{"Atoms: 0 (0 in the top netlist)", "Blackboxes: 0", "Connections: 0",
                                        "Boundaries: 0", "Assignments: 0"}));
}

// A "~" before a sink inverts that input: it is connected as any other and listed, once, in file
// order; the other inputs of the same atom and of the file are not.
TEST_F(DesignFile, ATildeBeforeTheSinkMakesThatInputAnInvertedOne)
{
    sim::loaded_design d;
    std::string error;
    // One driver feeds three inputs: one plain, one with spaces around the "~" and one with none.
    // Both spellings have to give an inverted input.
    ASSERT_TRUE(sim::load_design_text(R"({
      "atoms": [{"name": "src", "type": "LCELL_COMB"}, {"name": "a", "type": "LCELL_COMB"},
                {"name": "b", "type": "IO_OBUF"}],
      "connections": ["src.COMBOUT -> a.DATAA", "src.COMBOUT -> ~ b.OBUF_IN", "src.COMBOUT->~a.DATAB"]
    })", &d, &error)) << error;
    const CDB_ATOM_NODE* a = d.netlist.find("a");
    const CDB_ATOM_NODE* b = d.netlist.find("b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const CDB_ATOM_ITERM* obuf_in = b->get_input_term_by_type(DB_IPORT_OBUF_IN, 0);
    const CDB_ATOM_ITERM* datab = a->get_input_term_by_type(DB_IPORT_DATAB, 0);
    ASSERT_NE(obuf_in, nullptr);
    ASSERT_NE(datab, nullptr);
    // The order is that of the connections, so b comes before a although atom a is listed first.
    // The plain input a.DATAA must be missing.
    EXPECT_EQ(d.inverted_inputs, (std::vector<const CDB_ATOM_ITERM*>{obuf_in, datab}));
    // The "~" must not become part of the sink's name or replace the connection: both inverted
    // inputs still have a driver.
    EXPECT_NE(obuf_in->get_source(CDB_TRAVERSE_RAW), nullptr);
    EXPECT_NE(datab->get_source(CDB_TRAVERSE_RAW), nullptr);

    sim::loaded_design plain;
    ASSERT_TRUE(sim::load_design_text(k_good, &plain, &error)) << error;
    EXPECT_TRUE(plain.inverted_inputs.empty());
    // A "~" with no sink after it is an error, not an inversion of nothing.
    EXPECT_FALSE(sim::load_design_text(R"({"atoms": [{"name": "s", "type": "LCELL_COMB"}],
                                            "connections": ["s.COMBOUT -> ~"]})", &plain, &error));
}

// Only control characters are refused: names may have any other character, UTF-8 included, and
// the description may have line breaks.
TEST_F(DesignFile, NamesMayHaveAnyOtherCharacter)
{
    sim::loaded_design d;
    std::string error;
    // Has brackets, braces and even "~", which mean something in a connection, but no quote or
    // backslash, which JSON would need escaped, and no "|", which separates levels and is refused
    // in an atom name.
    const std::string name = "gr\u00fc\u00dfe_\u03a9_~!@#$%^&*()[]{}<>?,;'` x";
    ASSERT_TRUE(sim::load_design_text(R"({"description": "two\nlines", "atoms": [{"name": ")" + name +
                                          R"(", "type": "GENERIC"}]})",
                                      &d, &error))
        << error;
    // In the raw string above, the backslash and n are a JSON escape; the loader turns them into
    // the real line break expected here.
    EXPECT_EQ(d.description, "two\nlines");
    ASSERT_NE(d.netlist.find("gr\xc3\xbc\xc3\x9f" "e_\xce\xa9_~!@#$%^&*()[]{}<>?,;'` x"), nullptr);
}

TEST_F(DesignFile, ABlackboxWithoutAtomsHasNoChildNetlist)
{
    sim::loaded_design d;
    std::string error;
    ASSERT_TRUE(sim::load_design_text(R"({"atoms": [{"name": "bare", "type": "BLACKBOX"},
                                                    {"name": "empty", "type": "BLACKBOX", "atoms": []}]})",
                                      &d, &error))
        << error;
    // Leaving out "atoms" means that the contents are unknown and gives a null netlist; an empty
    // list gives a netlist that exists with no atoms in it.
    EXPECT_EQ(d.netlist.atom("bare")->as_blackbox()->get_child_netlist(), nullptr);
    ASSERT_NE(d.netlist.atom("empty")->as_blackbox()->get_child_netlist(), nullptr);
    const auto summary = sim::design_summary(d);
    EXPECT_EQ(summary[3], "    bare: no child netlist");
    EXPECT_EQ(summary[4], "    empty: 0 atoms");
}

TEST_F(DesignFile, FilesAreReadFromDisk)
{
    const std::string path = ::testing::TempDir() + "loader_test_design.json";
    {
        // The inner block closes the stream before the load; without it the text could still sit
        // in the buffer and the loader would read a shorter file.
        std::ofstream out(path);
        out << k_good;
    }
    sim::loaded_design d;
    std::string error;
    EXPECT_TRUE(sim::load_design_file(path, &d, &error)) << error;
    EXPECT_EQ(d.netlist.top()->get_atom_count(), 4u);
    // With the file gone, the same path tests the unreadable case.
    std::remove(path.c_str());
    EXPECT_FALSE(sim::load_design_file(path, &d, &error));
    EXPECT_EQ(error, "cannot be read");
    // A directory opens as a stream and reads as nothing; it is no empty design.
    error.clear();
    EXPECT_FALSE(sim::load_design_file(::testing::TempDir(), &d, &error));
    EXPECT_EQ(error, "cannot be read");
    // Both failed loads were given the design that is already filled. Its four top atoms show that
    // a failure does not empty the target.
    EXPECT_EQ(d.netlist.top()->get_atom_count(), 4u);
}

TEST_F(DesignFile, AParseErrorInAFileSaysItsLineAndColumn)
{
    const std::string path = ::testing::TempDir() + "loader_test_malformed.json";
    {
        std::ofstream out(path);
        out << "{\n  \"atoms\": [\n    {\"name\": \"a\" \"type\": 1}\n  ]\n}";
    }
    sim::loaded_design d;
    std::string error;
    EXPECT_FALSE(sim::load_design_file(path, &d, &error));
    // 49 characters take in the place and the start of the reason and stop within the word
    // "object"; the rest is the parser's own wording and is not checked.
    EXPECT_EQ(error.substr(0, 49), "line 3, column 23: syntax error while parsing obj") << error;
    std::remove(path.c_str());
}

// The same design as k_good with every object's members in another order: connections before
// the atoms they join, a blackbox's child netlist and boundaries before its name and type, an
// atom's parameters before its name. The loader holds what must wait and makes the same design,
// atoms in file order, depth first.
const char* const k_good_reordered = R"({
  "placement": {"pll_cell": "PLL_LOC_1"},
  "assignments": [{"instance": "wrap|pll", "variable": 1192, "value": 3}],
  "connections": ["pin.BOUNDARY_OUT -> ibuf.BUF_IN", "ibuf.114->wrap.CLKIN",
                  "wrap.CLKOUT[2] -> sink.DB_IPORT_CLKIN[0]"],
  "settings": {"cpll_test_key": "on", "Count": 3},
  "atoms": [
    {"type": "PORT", "name": "pin"},
    {"name": "ibuf", "type": "io_ibuf"},
    {"connections": ["refclk.BOUNDARY_OUT -> pll.REFCLK[0]", "pll.iopll_outclk[3] -> outclk.30100"],
     "outputs": {"DB_OPORT_CLKOUT[2]": "outclk"},
     "atoms": [
       {"name": "refclk", "type": "PORT"},
       {"parameters": {"iopll_m_cnt_hi_div": 4, "prot_mode": "PROT_MODE_1",
                       "reference_clock_frequency": "100 MHz", "iopll_c0_out_en": true},
        "location": "PLL_X0_Y1", "name": "pll", "type": 101},
       {"name": "outclk", "type": "PORT"}
     ],
     "inputs": {"CLKIN": "refclk"},
     "type": "BLACKBOX", "name": "wrap"},
    {"hidden": true, "name": "sink", "type": "CLKBUF"}
  ],
  "device": {"generator": "gen6", "columns": 2},
  "description": "a test design"
})";

TEST_F(DesignFile, MembersInAnyOrderMakeTheSameDesign)
{
    sim::loaded_design in_order, reordered;
    std::string error;
    ASSERT_TRUE(sim::load_design_text(k_good, &in_order, &error)) << error;
    // The first design's netlist is turned into text before the second is loaded, to be compared
    // line by line once the other exists.
    const std::vector<std::string> text = sim::netlist_text(*in_order.netlist.top());
    const std::vector<std::string> summary = sim::design_summary(in_order);
    // Both designs name their atom wrap|pll and share one assignment store. Clearing it means that
    // the value 3 found at the end was made by the second load and is not left from the first.
    sim::assignments_clear();
    ASSERT_TRUE(sim::load_design_text(k_good_reordered, &reordered, &error)) << error;

    EXPECT_EQ(l_walk(reordered), l_walk(in_order));
    const std::vector<std::string> in_file_order = {"pin", "ibuf", "wrap", "wrap|refclk", "wrap|pll", "wrap|outclk", "sink"};
    // In this text wrap's name and type come after its child atoms, yet wrap must still get id 3
    // and its children 4 to 6, so ids cannot follow the order in which the names are read.
    for (unsigned id = 1; id <= in_file_order.size(); ++id)
        EXPECT_EQ(reordered.netlist.find(in_file_order[id - 1])->get_id(), id);
    EXPECT_EQ(sim::netlist_text(*reordered.netlist.top()), text);
    EXPECT_EQ(sim::design_summary(reordered), summary);
    EXPECT_EQ(reordered.description, "a test design");
    EXPECT_EQ(reordered.device, in_order.device);
    const HDB_OPTION_VALUE* option = hdb_find_option(reordered.netlist.atom("wrap|pll")->get_instance_name(), 1192, false);
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->get_value(), 3);
}

// n blackboxes b0 .. b<n-1>, each inside the one before, the last holding cell "leaf".
std::string l_nested_blackboxes(size_t n)
{
    // Starts with the innermost cell; each pass of the loop wraps the text so far in one more
    // blackbox.
    std::string atom = R"({"name": "leaf", "type": "LCELL_COMB"})";
    // Counts from n - 1 down to 0. The test comes before the decrement, so the unsigned index is
    // not used after it passes zero, and n = 0 leaves the bare cell.
    for (size_t i = n; i-- > 0;)
        atom = R"({"name": "b)" + std::to_string(i) + R"(", "type": "BLACKBOX", "atoms": [)" + atom + "]}";
    return R"({"atoms": [)" + atom + "]}";
}

// Values nest at most 256 deep (the file's object is level 1). A blackbox level takes two, its
// object and its "atoms": the cell inside 126 blackboxes is at level 255, inside 127 at 257.
TEST_F(DesignFile, NestingStopsAt256Levels)
{
    sim::loaded_design d;
    std::string error;
    // The deepest nesting that fits: the file's object is level 1, its atoms list level 2 and b0
    // level 3, so the cell inside 126 blackboxes is at 3 + 2 * 126 = 255.
    ASSERT_TRUE(sim::load_design_text(l_nested_blackboxes(126), &d, &error)) << error;
    std::string path = "b0";
    for (int i = 1; i < 126; ++i)
        path += "|b" + std::to_string(i);
    // Looking the cell up by its full path shows that every level was built and joined to the one
    // above, not just that the text was accepted.
    const CDB_ATOM_NODE* leaf = d.netlist.find(path + "|leaf");
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->get_string_hpath(), path + "|leaf");
    const std::vector<std::string> summary = sim::design_summary(d);
    // 126 blackboxes and the cell make 127 atoms, of which b0 alone is in the top netlist.
    EXPECT_EQ(summary[0], "Atoms: 127 (1 in the top netlist)");
    EXPECT_EQ(summary[3], "Blackboxes: 126");
    EXPECT_EQ(summary[4 + 125], "    " + path + ": 1 atom");

    std::string pointer;   // the cell's: b0 is /atoms/0, the cell in b126 the 128th level of atoms
    // The cell is the first member of the list at each level, so its pointer is one step repeated:
    // 127 times for the blackboxes and once for the cell.
    for (int i = 0; i < 128; ++i)
        pointer += "/atoms/0";
    EXPECT_FALSE(sim::load_design_text(l_nested_blackboxes(127), &d, &error));
    EXPECT_EQ(error, pointer + ": nested deeper than 256 levels");
    // The refused text did not replace the design loaded before it, whose top netlist holds just
    // b0.
    EXPECT_EQ(d.netlist.top()->get_atom_count(), 1u);

    // Anywhere: arrays in the device, the level that would be the 257th is named.
    const std::string device = R"({"device": {"x": )" + std::string(300, '[') + std::string(300, ']') + "}}";
    // 300 nested arrays are well past the limit, so the error has to name the first level that is
    // too deep, not the innermost one.
    EXPECT_FALSE(sim::load_design_text(device, &d, &error));
    pointer = "/device/x";
    // The device object is level 2 and the outermost array, x, is level 3. Each "/0" goes one
    // level further, so the loop adds 254 of them to reach level 257.
    for (int level = 4; level <= 257; ++level)
        pointer += "/0";
    EXPECT_EQ(error, pointer + ": nested deeper than 256 levels");
}

// ---- bad files

// Most cases are the base design with something added: atoms a and b (combinational cells, a with
// a parameter) at /atoms/0 and /atoms/1, more atoms from /atoms/2, a connection, and an assignment
// at /assignments/0. A file with an error must leave none of that behind.
std::string l_file(const std::string& atoms, const std::string& connections = "", const std::string& assignments = "",
                   const std::string& more = "")
{
    // Each argument goes behind the base's own entries, with a comma added only when there is
    // something to add, so that the defaults still give valid JSON. The first added atom is
    // therefore /atoms/2, the first added connection /connections/1 and the first added assignment
    // /assignments/1. Whole top-level members go in through the last argument.
    return R"({"atoms": [{"name": "a", "type": "LCELL_COMB", "parameters": {"iopll_m_cnt_hi_div": 3}},
                        {"name": "b", "type": "LCELL_COMB"})" +
           (atoms.empty() ? "" : ", " + atoms) + R"(],
              "connections": ["a.COMBOUT -> b.DATAA")" + (connections.empty() ? "" : ", " + connections) + R"(],
              "assignments": [{"instance": "a", "variable": 7, "value": 1})" +
           (assignments.empty() ? "" : ", " + assignments) + "]" + (more.empty() ? "" : ", " + more) + "}";
}

// Left open after the atoms list, so that a case can add connections, inputs or outputs before it
// closes the object with a brace. It has two port atoms, to bind the same thing twice, and g,
// which is no port atom, to be refused as a boundary.
const std::string k_wrap_start = R"({"name": "wrap", "type": "BLACKBOX", "atoms": [{"name": "p", "type": "PORT"},
                                     {"name": "q", "type": "PORT"}, {"name": "g", "type": "GENERIC"}])";

// One row of the table below: what labels the row when a check fails, text is the complete file,
// and error is the exact message unless prefix is set.
struct BAD_CASE {
    const char* what;
    std::string text;
    std::string error;
    bool prefix = false;   // the error starts with this (the rest is the JSON parser's wording)
};

// Also pins down that a failed load is undone. l_file's base sets a parameter and makes an
// assignment before or around the broken part, so there is something to take back.
TEST_F(DesignFile, ABadFileGivesOneMessageWithItsPlaceAndLeavesNothingBuilt)
{
    // The pointers follow from where l_file puts its additions. A key is escaped as in JSON
    // Pointer: "x/y~" is shown as x~1y~0. Duplicates are reported at the second place, with the
    // first named in brackets where two atoms or two assignments clash. In the truncated text the
    // 11 characters of {"atoms": [ are fine, so the error is at column 12. The last rows put a
    // part before the one it needs, such as connections before atoms; the message must still give
    // its place in the file, not the place where reading had got to.
    const BAD_CASE cases[] = {
        // The file as a whole.
        {"malformed", R"({"atoms": [})", "line 1, column 12: syntax error while parsing value", true},
        {"malformed on a later line", "{\n  \"atoms\": [\n    {\"name\": \"a\" \"type\": 1}\n  ]\n}",
         "line 3, column 23: syntax error while parsing object", true},
        {"truncated", "{\"atoms\": [", "line 1, column 12: syntax error while parsing value", true},
        {"not an object", "[]", "a design file holds a JSON object, not an array"},
        {"unknown key", R"({"atom": []})",
         "/atom: unknown key (expected one of description, device, settings, atoms, connections, assignments, "
         "placement, port_qualifications, connection_kinds, mux_routes, inverted_inputs)"},
        {"duplicate key", l_file(R"({"name": "c", "type": "GENERIC", "name": "d"})"),
         "/atoms/2/name: duplicate key \"name\""},
        {"device not an object", l_file("", "", "", R"("device": "gen6")"), "/device: expected an object, got \"gen6\""},
        {"description not a string", l_file("", "", "", R"("description": 1)"),
         "/description: expected a string, got 1"},
        {"bad setting value", l_file("", "", "", R"("settings": {"k": [1]})"),
         "/settings/k: expected a string, a number or true/false, got an array"},
        {"setting twice", l_file("", "", "", R"("settings": {"Key": 1, "key": 2})"),
         "/settings/key: the same setting as \"Key\" (keys match in any case)"},
        // Atoms.
        {"atoms not an array", R"({"atoms": {}})", "/atoms: expected an array of atoms, got an object"},
        {"atom not an object", l_file("\"c\""), "/atoms/2: expected an atom (an object), got \"c\""},
        {"unknown atom type", l_file(R"({"name": "c", "type": "FOO"})"), "/atoms/2/type: unknown atom type \"FOO\""},
        {"unknown atom type number", l_file(R"({"name": "c", "type": 9999})"), "/atoms/2/type: unknown atom type 9999"},
        {"atom type of the wrong kind", l_file(R"({"name": "c", "type": true})"),
         "/atoms/2/type: expected an atom type (its name or number), got true"},
        {"no type", l_file(R"({"name": "c"})"), "/atoms/2: the atom has no \"type\""},
        {"no name", l_file(R"({"type": "GENERIC"})"), "/atoms/2: the atom has no \"name\""},
        {"name not a string", l_file(R"({"name": 5, "type": "GENERIC"})"), "/atoms/2/name: expected a string, got 5"},
        {"empty name", l_file(R"({"name": "", "type": "GENERIC"})"), "/atoms/2/name: an atom name is not empty"},
        {"name with a level", l_file(R"({"name": "x|y", "type": "GENERIC"})"),
         "/atoms/2/name: atom name \"x|y\" contains \"|\""},
        {"duplicate name", l_file(R"({"name": "a", "type": "GENERIC"})"),
         "/atoms/2/name: duplicate atom name \"a\" (also /atoms/0/name)"},
        {"duplicate name inside a blackbox", l_file(k_wrap_start + R"(, "connections": []},
                                                    {"name": "w2", "type": "BLACKBOX", "atoms": [
                                                      {"name": "p", "type": "PORT"}, {"name": "p", "type": "PORT"}]})"),
         "/atoms/3/atoms/1/name: duplicate atom name \"p\" (also /atoms/3/atoms/0/name)"},
        {"unknown atom key", l_file(R"({"name": "c", "type": "GENERIC", "colour": "red"})"),
         "/atoms/2/colour: unknown key (expected one of name, type, parameters, hidden, location, atoms, connections, "
         "inputs, outputs)"},
        {"child atoms of no blackbox", l_file(R"({"name": "c", "type": "GENERIC", "atoms": []})"),
         "/atoms/2/atoms: only a blackbox has a child netlist (this atom's type is GENERIC)"},
        {"hidden not a boolean", l_file(R"({"name": "c", "type": "GENERIC", "hidden": "yes"})"),
         "/atoms/2/hidden: expected true or false, got \"yes\""},
        {"location not a text", l_file(R"({"name": "c", "type": "GENERIC", "location": 3})"),
         "/atoms/2/location: expected a location-constraint text, got 3"},
        // Parameters.
        {"unknown parameter", l_file(R"({"name": "c", "type": "GENERIC", "parameters": {"x/y~": 1}})"),
         "/atoms/2/parameters/x~1y~0: no parameter named \"x/y~\""},
        {"parameter value of the wrong kind",
         l_file(R"({"name": "c", "type": "GENERIC", "parameters": {"iopll_m_cnt_hi_div": 1.5}})"),
         "/atoms/2/parameters/iopll_m_cnt_hi_div: expected a string, a whole number or true/false, got 1.5"},
        {"bad parameter value", l_file(R"({"name": "c", "type": "GENERIC", "parameters": {"iopll_m_cnt_hi_div": "x"}})"),
         "/atoms/2/parameters/iopll_m_cnt_hi_div: \"x\" is not an integer"},
        {"parameters not an object", l_file(R"({"name": "c", "type": "GENERIC", "parameters": [1]})"),
         "/atoms/2/parameters: expected an object of name -> value, got an array"},
        // Connections.
        {"connection not a string", l_file("", "5"),
         "/connections/1: expected a connection \"source.port[index] -> sink.port[index]\", got 5"},
        {"connection without arrow", l_file("", R"("a.COMBOUT b.DATAB")"),
         "/connections/1: expected \"source.port[index] -> sink.port[index]\", got \"a.COMBOUT b.DATAB\""},
        {"connection end without port", l_file("", R"("a -> b.DATAB")"), "/connections/1: \"a\" is not atom.port[index]"},
        {"connection to a missing atom", l_file("", R"("a.COMBOUT -> nobody.DATAB")"),
         "/connections/1: no atom named \"nobody\""},
        {"connection from a missing atom", l_file("", R"("nobody.COMBOUT -> b.DATAB")"),
         "/connections/1: no atom named \"nobody\""},
        {"connection to an atom of another netlist", l_file(k_wrap_start + R"(, "connections": ["a.COMBOUT -> g.CLKIN"]})"),
         "/atoms/2/connections/0: no atom named \"a\" inside \"wrap\""},
        {"connection to a path", l_file(k_wrap_start + "}", R"("a.COMBOUT -> wrap|g.CLKIN")"),
         "/connections/1: no atom named \"wrap|g\""},
        {"unknown output port", l_file("", R"("a.NOPORT -> b.DATAB")"), "/connections/1: unknown output port \"NOPORT\""},
        {"input port as output", l_file("", R"("a.DATAA -> b.DATAB")"), "/connections/1: unknown output port \"DATAA\""},
        {"unknown input port number", l_file("", R"("a.COMBOUT -> b.99999")"),
         "/connections/1: unknown input port \"99999\""},
        {"bad index", l_file("", R"("a.COMBOUT[x] -> b.DATAB")"),
         "/connections/1: bad index in \"a.COMBOUT[x]\" (an index is a number from 0 to 65535)"},
        {"index too large", l_file("", R"("a.COMBOUT -> b.DATAB[65536]")"),
         "/connections/1: bad index in \"b.DATAB[65536]\" (an index is a number from 0 to 65535)"},
        {"index not closed", l_file("", R"("a.COMBOUT -> b.DATAB[1")"),
         "/connections/1: bad index in \"b.DATAB[1\" (an index is a number from 0 to 65535)"},
        {"stray bracket", l_file("", R"("a.COMBOUT -> b.DATAB]")"), "/connections/1: bad index in \"b.DATAB]\""},
        {"input driven twice", l_file("", R"("b.COMBOUT -> b.dataa[0]")"),
         "/connections/1: \"b.dataa[0]\" is driven already (by a.COMBOUT[0])"},
        // Boundaries.
        {"boundary to a missing port atom", l_file(k_wrap_start + R"(, "inputs": {"CLKIN": "nope"}})"),
         "/atoms/2/inputs/CLKIN: no atom named \"nope\" inside \"wrap\""},
        {"boundary to no port atom", l_file(k_wrap_start + R"(, "inputs": {"CLKIN": "g"}})"),
         "/atoms/2/inputs/CLKIN: atom \"g\" is not a port atom (its type is GENERIC)"},
        {"blackbox input bound twice", l_file(k_wrap_start + R"(, "inputs": {"CLKIN": "p", "CLKIN[0]": "q"}})"),
         "/atoms/2/inputs/CLKIN[0]: the blackbox's input \"CLKIN[0]\" is bound already"},
        {"port atom bound twice", l_file(k_wrap_start + R"(, "outputs": {"CLKOUT[0]": "p", "CLKOUT[1]": "p"}})"),
         "/atoms/2/outputs/CLKOUT[1]: port atom \"p\" is bound already"},
        {"boundary with an unknown port", l_file(k_wrap_start + R"(, "outputs": {"CLKIN": "p"}})"),
         "/atoms/2/outputs/CLKIN: unknown output port \"CLKIN\""},
        {"boundary with a bad index", l_file(k_wrap_start + R"(, "inputs": {"CLKIN[-1]": "p"}})"),
         "/atoms/2/inputs/CLKIN[-1]: bad index in \"CLKIN[-1]\" (an index is a number from 0 to 65535)"},
        {"boundaries not an object", l_file(k_wrap_start + R"(, "inputs": ["CLKIN"]})"),
         "/atoms/2/inputs: expected an object of blackbox port -> port atom, got an array"},
        {"boundaries of no blackbox", l_file(R"({"name": "c", "type": "GENERIC", "outputs": {}})"),
         "/atoms/2/outputs: only a blackbox has boundaries (this atom's type is GENERIC)"},
        // Assignments and placement.
        {"assignment to a missing atom", l_file("", "", R"({"instance": "zz", "variable": 1, "value": 1})"),
         "/assignments/1/instance: no atom named \"zz\""},
        {"assignment without value", l_file("", "", R"({"instance": "a", "variable": 1})"),
         "/assignments/1: the assignment has no \"value\""},
        {"bad assignment variable", l_file("", "", R"({"instance": "a", "variable": -1, "value": 1})"),
         "/assignments/1/variable: expected a variable number (a whole number, 0 or more), got -1"},
        {"bad assignment value", l_file("", "", R"({"instance": "a", "variable": 1, "value": "on"})"),
         "/assignments/1/value: expected a whole number or true/false, got \"on\""},
        {"assignment value too large", l_file("", "", R"({"instance": "a", "variable": 1, "value": 2147483648})"),
         "/assignments/1/value: expected a whole number or true/false, got 2147483648"},
        {"assignment made twice", l_file("", "", R"({"instance": "a", "variable": 7, "value": 2})"),
         "/assignments/1: variable 7 of \"a\" is assigned already (/assignments/0)"},
        {"placement not a name", l_file("", "", "", R"("placement": {"cell": 3})"),
         "/placement/cell: expected a location name, got 3"},
        // Numbers a double cannot hold, wherever they are.
        {"number out of range", l_file("", "", "", R"("settings": {"k": 1e400})"),
         "/settings/k: the number 1e400 is out of range"},
        {"negative number out of range",
         l_file(R"({"name": "c", "type": "GENERIC", "parameters": {"iopll_m_cnt_hi_div": -1e999}})"),
         "/atoms/2/parameters/iopll_m_cnt_hi_div: the number -1e999 is out of range"},
        {"the file a number out of range", "1e400", "the number 1e400 is out of range"},
        {"the file a number", "5", "a design file holds a JSON object, not 5"},
        // Control characters, which would reach messages as they are.
        {"newline in a name", l_file(R"({"name": "c\nError (1): d", "type": "GENERIC"})"),
         "/atoms/2/name: \"c\\nError (1): d\" contains a control character"},
        {"NUL in a connection", l_file("", R"("a.COMBOUT -> b.DATAB\u0000")"),
         "/connections/1: \"a.COMBOUT -> b.DATAB\\u0000\" contains a control character"},
        {"control character in a key", l_file(R"({"name": "c", "type": "GENERIC", "parameters": {"x\u0001": 1}})"),
         "/atoms/2/parameters/x\\u0001: the key \"x\\u0001\" contains a control character"},
        {"tab in a location", l_file(R"({"name": "c", "type": "GENERIC", "location": "P1\tX"})"),
         "/atoms/2/location: \"P1\\tX\" contains a control character"},
        {"DEL inside a long name", l_file(R"({"name": "abcdefghij\u007fklmnopqrstuvwxyz", "type": "GENERIC"})"),
         "/atoms/2/name: \"abcdefghij\u007fklmnopqrstuvwxyz\" contains a control character"},
        // Parts of the wrong kind, found as they are read.
        {"atoms a text", R"({"atoms": "a"})", "/atoms: expected an array of atoms, got \"a\""},
        {"connections not a list after the atoms", R"({"atoms": [], "connections": 5})",
         "/connections: expected an array of connections, got 5"},
        {"connections not a list before the atoms", R"({"connections": {}, "atoms": []})",
         "/connections: expected an array of connections, got an object"},
        {"a connection that is an object", l_file("", R"({"from": "a"})"),
         "/connections/1: expected a connection \"source.port[index] -> sink.port[index]\", got an object"},
        {"an atom that is a list", l_file("[]"), "/atoms/2: expected an atom (an object), got an array"},
        {"child atoms an object", l_file(R"({"name": "w", "type": "BLACKBOX", "atoms": {}})"),
         "/atoms/2/atoms: expected an array of atoms, got an object"},
        // Parts that had to wait for what they need still say where they are.
        {"connection before its atoms", R"({"connections": ["a.COMBOUT -> nobody.DATAA"],
                                            "atoms": [{"name": "a", "type": "LCELL_COMB"}]})",
         "/connections/0: no atom named \"nobody\""},
        {"child atom before its blackbox's type",
         l_file(R"({"name": "w", "atoms": [{"name": "p", "type": "PORT"}, {"name": "q", "type": "NOPE"}], "type": "BLACKBOX"})"),
         "/atoms/2/atoms/1/type: unknown atom type \"NOPE\""},
        {"child atoms before a type that has none", l_file(R"({"name": "c", "atoms": [], "type": "GENERIC"})"),
         "/atoms/2/atoms: only a blackbox has a child netlist (this atom's type is GENERIC)"},
        {"hidden after the child atoms", l_file(R"({"name": "w", "type": "BLACKBOX", "atoms": [], "hidden": 3})"),
         "/atoms/2/hidden: expected true or false, got 3"},
        {"duplicate name after a blackbox made late",
         l_file(R"({"atoms": [], "name": "w", "type": "BLACKBOX"}, {"name": "w", "type": "GENERIC"})"),
         "/atoms/3/name: duplicate atom name \"w\" (also /atoms/2/name)"},
        {"connection inside a blackbox before its atoms",
         l_file(R"({"name": "w", "type": "BLACKBOX", "connections": ["p.BOUNDARY_OUT -> nobody.CLKIN"],
                    "atoms": [{"name": "p", "type": "PORT"}]})"),
         "/atoms/2/connections/0: no atom named \"nobody\" inside \"w\""},
    };

    // What the target holds before: a design of one atom, which a failed load must keep.
    sim::loaded_design d;
    std::string error;
    // If the base itself failed to load, every row built on it would be refused for the wrong
    // reason, so it is tried first.
    ASSERT_TRUE(sim::load_design_text(l_file(""), &d, &error)) << error;   // the base is good
    // The good load has just assigned variable 7 of a, the very assignment that the loop expects
    // not to find. Left in place, it would make that check fail.
    sim::assignments_clear();
    // Loading into the same variable replaces its contents, so d now holds the single atom keep,
    // whose name occurs in none of the bad files.
    ASSERT_TRUE(sim::load_design_text(R"({"atoms": [{"name": "keep", "type": "GENERIC"}]})", &d, &error)) << error;

    for (const BAD_CASE& c : cases) {
        // The rows share one loop body; the label tells which of them a failed check belongs to.
        SCOPED_TRACE(c.what);
        // The parameter events read at the end of the pass must come from this file alone, not
        // from the good loads or from an earlier row.
        sim::journal().reset();
        // Without this, a load that failed silently could pass with the message of the row before.
        error.clear();
        EXPECT_FALSE(sim::load_design_text(c.text, &d, &error));
        // For syntax errors just the beginning is compared, as the tail is the JSON parser's text.
        // The full message is still printed when the check fails.
        if (c.prefix)
            EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
        else
            EXPECT_EQ(error, c.error);

        // Nothing half-built: the target is untouched, no assignment was made, and every atom
        // that got parameters had them forgotten.
        EXPECT_EQ(d.netlist.top()->get_atom_count(), 1u);
        // The count of one would also fit a design with some other single atom, so the name is
        // checked too.
        EXPECT_NE(d.netlist.find("keep"), nullptr);
        // from_path gives the name even when no atom a exists, so the lookup is valid for texts
        // that never got as far as making the atom.
        EXPECT_EQ(hdb_find_option(HDB_INSTANCE_NAME::from_path("a"), 7, false), nullptr);
        // Sets and not counts: an atom with several parameters has an event for each, while the
        // sets hold its path once.
        std::set<std::string> written, forgotten;
        for (const std::string& line : sim::journal().events_of("parameter")) {
            // An event starts with the atom's path and a colon; what comes before the colon
            // identifies the atom in both kinds of event.
            const std::string atom = line.substr(0, line.find(':'));
            (line.find("parameters forgotten") != std::string::npos ? forgotten : written).insert(atom);
        }
        // Equality works in both directions: no atom keeps parameters after the failure, and none
        // is reported forgotten that had not been given any. A file refused before its first
        // parameter leaves both sets empty, which is also right.
        EXPECT_EQ(written, forgotten);
    }
}

} // namespace
