/*
 * Checks helpers that step from an atom to its drivers and sinks, recognise constant look-up
 * masks, report port widths and walk terminal tables. SetUp builds the same small netlist anew for
 * each Navigation test, and the tests then query it through the fixture's atom pointers, some of
 * them setting masks on lut_a or adding atoms first. The order of the connections in SetUp is part
 * of the contract, because expected sink lists are compared element by element. The last test
 * stands apart and needs no netlist.
 */
#include <amm/amm_atom_mod_utility.h>
#include <cdb/cdb_atom_netlist_edit.h>
#include <cdb/cdb_atom_valid_term_iter.h>
#include <cut/cut_atom_util.h>
#include <dev/dev_io_standard.h>
#include <hdb/hdb_instance_name.h>

#include <gtest/gtest.h>

namespace {

// pad -> ibuf -> lut_a, lut_b (in that order); lut_a -> generic's input 3164[1]; a ground cell.
class Navigation : public ::testing::Test {
protected:
    // The two connections from ibuf are made lut_a first, lut_b second. Expectations such as "the
    // first sink is lut_a" rest on that order, so swapping the lines breaks them.
    void SetUp() override
    {
        // The counter is raised before use, so the first test gets cut_test_1 and the next
        // cut_test_2. Names come from static functions, not from the netlist, so a separate root
        // keeps the paths of different tests apart.
        top = HDB_INSTANCE_NAME::from_path("cut_test_" + std::to_string(++s_case));
        pad = make(CDB_ATOM_IO_PAD_ENUM, "pad");
        ibuf = make(CDB_ATOM_IO_IBUF_ENUM, "ibuf");
        lut_a = make(CDB_ATOM_LCELL_COMB_ENUM, "lut_a");
        lut_b = make(CDB_ATOM_LCELL_COMB_ENUM, "lut_b");
        sink = make(CDB_ATOM_GENERIC_ENUM, "sink");
        cdb_connect(pad->get_output_term_by_type(DB_OPORT_PAD_OUT, 0), ibuf->get_input_term_by_type(DB_IPORT_BUF_IN, 0));
        cdb_connect(ibuf->get_output_term_by_type(DB_OPORT_BUF_OUT, 0), lut_a->get_input_term_by_type(DB_IPORT_DATAA, 0));
        cdb_connect(ibuf->get_output_term_by_type(DB_OPORT_BUF_OUT, 0), lut_b->get_input_term_by_type(DB_IPORT_DATAA, 0));
        // The generic atom's input is added here and then connected. Only index 1 exists, which
        // lets the tests tell "no terminal at index 0" from "the terminal this port kind has".
        cdb_connect(lut_a->get_output_term_by_type(DB_OPORT_COMBOUT, 0), cdb_add_input_term(sink, DB_IPORT_REFCLK, 1));
    }

    CDB_ATOM_NODE* make(CDB_ATOM_TYPE type, const char* name)
    {
        return cdb_create_atom(&netlist, type, HDB_INSTANCE_NAME::use(top, name));
    }

    // Compares only the end of the path, so the numbered root in front of the name does not
    // matter.
    static bool l_is_lut_b(const CDB_ATOM_NODE* a) { return a->get_string_hpath().ends_with("lut_b"); }

    // Static because gtest constructs a new fixture object for each test; an ordinary member would
    // start from 0 every time.
    static inline int s_case = 0;
    // The atoms are created in this netlist; the raw pointers below only refer to them and must
    // not be used after it is gone.
    CDB_ATOM_NETLIST netlist;
    HDB_INSTANCE_NAME* top = nullptr;
    CDB_ATOM_NODE *pad = nullptr, *ibuf = nullptr, *lut_a = nullptr, *lut_b = nullptr, *sink = nullptr;
};

TEST_F(Navigation, DriversAndSinks)
{
    using namespace CUT_ATOM_UTIL;
    EXPECT_EQ(get_atom_via_atom_iterm(ibuf, DB_IPORT_BUF_IN, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY), pad);
    EXPECT_EQ(get_atom_via_atom_iterm(pad, DB_IPORT_PAD_IN, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY), nullptr);
    // Index 0 was never added to sink, and a missing terminal answers nullptr, just as the
    // undriven pad input does above.
    EXPECT_EQ(get_atom_via_atom_iterm(sink, DB_IPORT_REFCLK, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY), nullptr);
    EXPECT_EQ(get_atom_via_atom_iterm(sink, DB_IPORT_REFCLK, 1, false, nullptr, CDB_TRAVERSE_HIERARCHY), lut_a);
    // This form takes no index: it finds the terminal at index 1 although there is none at index
    // 0.
    EXPECT_EQ(get_input_term_by_type(sink, DB_IPORT_REFCLK), sink->get_input_term_by_type(DB_IPORT_REFCLK, 1));
    EXPECT_EQ(get_input_term_by_type(sink, DB_IPORT_DATAA), nullptr);

    EXPECT_EQ(get_atom_via_atom_oterm(ibuf, DB_OPORT_BUF_OUT, 0, nullptr, CDB_TRAVERSE_HIERARCHY), lut_a);
    // The predicate is applied along the fan-out: lut_a is refused and the search goes on to lut_b
    // instead of giving up at the first sink.
    EXPECT_EQ(get_atom_via_atom_oterm(ibuf, DB_OPORT_BUF_OUT, 0, &l_is_lut_b, CDB_TRAVERSE_HIERARCHY), lut_b);
    std::vector<CDB_ATOM_NODE*> sinks{pad};   // appended to, not replaced
    get_atoms_via_atom_oterm(sinks, ibuf, DB_OPORT_BUF_OUT, 0, nullptr, CDB_TRAVERSE_HIERARCHY);
    EXPECT_EQ(sinks, (std::vector<CDB_ATOM_NODE*>{pad, lut_a, lut_b}));
}

TEST_F(Navigation, PortKindMatchedForms)
{
    using namespace CUT_ATOM_UTIL;
    EXPECT_EQ(get_atom_via_atom_iterm_oterm(ibuf, DB_IPORT_BUF_IN, DB_OPORT_PAD_OUT), pad);
    // ibuf does have a driver, but it drives from PAD_OUT. The far port kind must match too, so
    // asking for BUF_OUT gives nullptr.
    EXPECT_EQ(get_atom_via_atom_iterm_oterm(ibuf, DB_IPORT_BUF_IN, DB_OPORT_BUF_OUT), nullptr);
    EXPECT_EQ(get_atom_via_atom_oterm_iterm(lut_a, DB_OPORT_COMBOUT, DB_IPORT_REFCLK), sink);
    EXPECT_EQ(get_atom_via_atom_oterm_iterm(lut_a, DB_OPORT_COMBOUT, DB_IPORT_DATAA), nullptr);
    std::vector<CDB_ATOM_NODE*> typed;
    get_atoms_via_atom_oterm_iterm_type(typed, ibuf, DB_OPORT_BUF_OUT, DB_IPORT_DATAA, CDB_ATOM_LCELL_COMB_ENUM);
    EXPECT_EQ(typed, (std::vector<CDB_ATOM_NODE*>{lut_a, lut_b}));
    // Without this, lut_a and lut_b would still be in the vector and the emptiness check below
    // could not tell whether anything was matched.
    typed.clear();
    // Same terminals and port kinds as before, only the atom type differs, so both sinks are
    // dropped by the type test alone.
    get_atoms_via_atom_oterm_iterm_type(typed, ibuf, DB_OPORT_BUF_OUT, DB_IPORT_DATAA, CDB_ATOM_GENERIC_ENUM);
    EXPECT_TRUE(typed.empty());
}

TEST_F(Navigation, ExploreFunctorsFollowEveryTerminalInOrder)
{
    // Only DATAA of lut_a is connected; inputs without a driver add no null entry, so the result
    // is ibuf alone.
    EXPECT_EQ(CUT_ATOM_UTIL::EXPLORE_ITERM()(lut_a), std::vector<CDB_ATOM_NODE*>{ibuf});
    EXPECT_TRUE(CUT_ATOM_UTIL::EXPLORE_ITERM()(pad).empty());
    EXPECT_EQ(CUT_ATOM_UTIL::EXPLORE_OTERM()(ibuf), (std::vector<CDB_ATOM_NODE*>{lut_a, lut_b}));
}

TEST_F(Navigation, CombinationalGroundIsAZeroMaskCell)
{
    AMM_ATOM_MOD_UTILITY amm;
    const CDB_ATOM_OTERM* a_out = lut_a->get_output_term_by_type(DB_OPORT_COMBOUT, 0);
    EXPECT_FALSE(CUT_LCELL_UTIL::oterm_is_comb_gnd(a_out));   // no mask given
    amm.set_lutmask(lut_a, CDB_LUTMASK::get_gnd_mask(6), 6);
    EXPECT_TRUE(CUT_LCELL_UTIL::oterm_is_comb_gnd(a_out));
    // A later mask replaces the earlier one, so the same terminal stops counting as ground at
    // once.
    amm.set_lutmask(lut_a, CDB_LUTMASK::imask(6, 0), 6);
    EXPECT_FALSE(CUT_LCELL_UTIL::oterm_is_comb_gnd(a_out));
    // An output of another kind of atom, and a null terminal, answer false rather than raising an
    // error.
    EXPECT_FALSE(CUT_LCELL_UTIL::oterm_is_comb_gnd(ibuf->get_output_term_by_type(DB_OPORT_BUF_OUT, 0)));
    EXPECT_FALSE(CUT_LCELL_UTIL::oterm_is_comb_gnd(nullptr));
}

TEST_F(Navigation, GroundOrPowerCellsAreConstantMaskCells)
{
    AMM_ATOM_MOD_UTILITY amm;
    EXPECT_FALSE(CUT_LCELL_UTIL::node_is_comb_gnd_or_vcc(lut_a));   // no mask given
    amm.set_lutmask(lut_a, CDB_LUTMASK::get_gnd_mask(6), 6);
    EXPECT_TRUE(CUT_LCELL_UTIL::node_is_comb_gnd_or_vcc(lut_a));
    // Here the vcc mask counts as well, and the question is put to the atom itself instead of its
    // output terminal.
    amm.set_lutmask(lut_a, CDB_LUTMASK::get_vcc_mask(6), 6);
    EXPECT_TRUE(CUT_LCELL_UTIL::node_is_comb_gnd_or_vcc(lut_a));
    amm.set_lutmask(lut_a, CDB_LUTMASK::imask(6, 0), 6);
    EXPECT_FALSE(CUT_LCELL_UTIL::node_is_comb_gnd_or_vcc(lut_a));
    EXPECT_FALSE(CUT_LCELL_UTIL::node_is_comb_gnd_or_vcc(ibuf));
    EXPECT_FALSE(CUT_LCELL_UTIL::node_is_comb_gnd_or_vcc(nullptr));
}

TEST_F(Navigation, PortWidthsComeFromTheCatalogueByPrimitiveType)
{
    // The port is a plain number because input and output ports are different enum types; the
    // input flag decides which one it is cast to.
    struct CASE {
        CDB_ATOM_TYPE type;
        unsigned port;
        bool input;
        int width;
    };
    const CASE cases[] = {
        {CDB_ATOM_IOSSM_ENUM, 14321, true, 32},       // write data
        {CDB_ATOM_IOSSM_ENUM, 14317, true, 1},        // clock
        {CDB_ATOM_IOSSM_ENUM, 14933, false, 32},      // read data
        {CDB_ATOM_TILE_CTRL_ENUM, 15219, false, 8},   // PHY-clock phases
        {CDB_ATOM_TILE_CTRL_ENUM, 15185, false, 1},   // DLL clock
        {CDB_ATOM_TILE_CTRL_ENUM, 14556, true, 2},
        {CDB_ATOM_IOSSM_ENUM, 14556, true, 0},        // a port the type does not have
        {CDB_ATOM_REFCLK_INPUT_ENUM, 14953, false, 4},
        {CDB_ATOM_REFCLK_INPUT_ENUM, DB_OPORT_REFCLK_CLKOUT, false, 1},
        {CDB_ATOM_IO48_PHYCLK_ENUM, 14789, false, 4},   // local early clock, four phases
        {CDB_ATOM_IO48_PHYCLK_ENUM, 14796, false, 1},   // local late clock
        {CDB_ATOM_IO48_PHYCLK_ENUM, 14800, false, 5},   // SERDES clock, indices 0 to 4
        {CDB_ATOM_IO48_PHYCLK_ENUM, 14803, false, 1},   // UFI clock
        {CDB_ATOM_IO48_PHYCLK_ENUM, 14215, true, 1},    // minimum-pulse clock
        {CDB_ATOM_IO48_PHYCLK_ENUM, 14804, false, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.port));
        // Type and port go into the name, so each row's atom has its own. The temporary string
        // lives until the end of the full expression, which keeps c_str() valid during the call.
        const CDB_ATOM_NODE* atom = make(c.type, ("w" + std::to_string(c.type) + "_" + std::to_string(c.port)).c_str());
        const CDB_WYSIWYG_TYPE w = CUT_ATOM_UTIL::get_wysiwyg_type(atom);
        // The cast selects the overload for input or output ports. A width of 0 is the answer for
        // a port the type lacks, as with 14556 on the IOSSM row.
        EXPECT_EQ(c.input ? CUT_ATOM_UTIL::get_port_size(w, DB_INPUT_PORT_TYPE(c.port))
                          : CUT_ATOM_UTIL::get_port_size(w, DB_OUTPUT_PORT_TYPE(c.port)),
                  c.width);
    }
    EXPECT_EQ(CUT_ATOM_UTIL::get_wysiwyg_type(make(CDB_ATOM_REFCLK_INPUT_ENUM, "r")), CDB_WYSIWYG_REFCLK_INPUT);
    // A type number outside the catalogue also gives width 0 and no error.
    EXPECT_EQ(CUT_ATOM_UTIL::get_port_size(CDB_WYSIWYG_TYPE(9999), DB_OUTPUT_PORT_TYPE(114)), 0);
}

TEST_F(Navigation, ValidTermWalksVisitTheTablesInOrder)
{
    std::vector<const CDB_ATOM_OTERM*> outs;
    for (CDB_ATOM_VALID_OTERM_ITER it(ibuf); it.valid(); ++it)
        outs.push_back(*it);
    // The table is copied into a vector of const pointers so that both sides have the same type
    // for the comparison.
    EXPECT_EQ(outs, (std::vector<const CDB_ATOM_OTERM*>(ibuf->oterms().begin(), ibuf->oterms().end())));
    std::vector<const CDB_ATOM_ITERM*> ins;
    for (CDB_ATOM_VALID_ITERM_ITER it(sink); it.valid(); ++it)
        ins.push_back(*it);
    // ASSERT, not EXPECT, because ins[0] is read next and would be out of range for an empty walk.
    ASSERT_EQ(ins.size(), 1u);   // the one input added to the generic atom
    EXPECT_EQ(ins[0]->get_port_type(), DB_IPORT_REFCLK);
    // An atom without output terminals: the walk is at its end from the start.
    CDB_ATOM_VALID_OTERM_ITER end(sink);
    EXPECT_FALSE(end.valid());
    EXPECT_EQ(*end, nullptr);
}

TEST(IoStandardNames, DebugNamesOfStandards)
{
    // The number 120 itself appears in the text, while the NONE value has a word of its own.
    EXPECT_STREQ(dstr_get_debug_string(DEV_IO_STANDARD_ENUM(120)), "IO_STANDARD_120");
    EXPECT_STREQ(dstr_get_debug_string(DEV_IO_STANDARD_NONE), "IO_STANDARD_NONE");
}

} // namespace
