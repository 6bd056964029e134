// Generation-8 reference-clock input rotation and the placement-dependent index (field 482).
//
// A row of the generator: the bank PLLs of its IO96 blocks, x ascending in creation order unless
// the case gives coordinates; rows are numbered from the bottom. Placed cells are set on their
// locations by hand (FPP_CELL::set_location), as the placer leaves them.
#include "gen8_test_support.h"

#include "sim/rotation_script.h"

#include <cga/cga_interface.h>
#include <pcc/pcc_env.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Marks a row position without a cell. The selector test at the end of the rotation cases reuses
// it for a selector that is left unwritten.
constexpr int k_unplaced = -1;

// The flow environment's netlist for the length of a case.
class flow_netlist_scope {
public:
    // Declare the scope after the bench: destructors run in reverse order, so the environment lets
    // go of the netlist before the bench goes away. Scopes do not nest, since the destructor sets
    // null and does not restore the previous netlist.
    explicit flow_netlist_scope(CDB_ATOM_NETLIST* netlist) { PFLOW_ENV::get()->set_atom_netlist(netlist); }
    ~flow_netlist_scope() { PFLOW_ENV::get()->set_atom_netlist(nullptr); }
    // A copy would set the environment's netlist to null when it died, while the original scope
    // was still in use.
    flow_netlist_scope(const flow_netlist_scope&) = delete;
    flow_netlist_scope& operator=(const flow_netlist_scope&) = delete;
};

// A placed I/O PLL: its atom and its cell at the location of the block.
CDB_ATOM_NODE* l_place(gen8_bench& bench, const std::string& name, uint32_t gid, int type = 3)
{
    // Cells on bank PLL sites use the default type 3; callers pass 2 for cells on fabric PLL
    // sites.
    CDB_ATOM_NODE* atom = bench.add_pll(name, type);
    FPP_CELL* cell = bench.pll->create_cell(atom);
    // The location is set without any check for other cells, so two calls with one gid put two
    // cells on the same site, as the sharing and merge tests need.
    cell->set_location(bench.location(gid));
    return atom;
}

int l_index_of(const CDB_ATOM_NODE* atom)
{
    // A value that no case expects, so a failed read cannot pass for a correct index in the
    // caller's comparison.
    int value = -100;
    EXPECT_TRUE(cga_current_interface()->get_int_data(atom, CGA_INT_DATA_ENUM(482), &value));
    return value;
}

// The expected list may not be longer than size, because its positions index the bank PLLs
// generated for the row.
struct ROW {
    unsigned size;
    // Field 482 expected at each position of the row, x ascending; k_unplaced: no cell there.
    std::vector<int> expected;
};

// The rows are listed from the bottom up, so the first entry is the bottom row, which for some
// sizes has fewer swaps than the rows above it.
struct NUMBERING_CASE {
    const char* what;
    int base_device;   // 0: none
    std::vector<ROW> rows;
};

TEST(Gen8PlacementIndex, RowsAreNumberedLeftToRightAfterTheirSwaps)
{
    // Position k, counted from 0 by ascending x, has the number 16 * k + 13: 13, 29, 45, 61 and so
    // on, starting again at 13 in each row. A swap exchanges two neighbours, so a row of 4 with
    // two swapped pairs reads 29, 13, 61, 45. Numbers belong to sites, not cells: with cells only
    // at positions 1 and 3 the values are still 29 and 61.
    const NUMBERING_CASE cases[] = {
        {"row of 4", 0, {{4, {13, 29, 45, 61}}}},
        {"row of 4, base device 590", 590, {{4, {29, 13, 61, 45}}}},
        {"row of 6 at the bottom: no swap", 0, {{6, {13, 29, 45, 61, 77, 93}}}},
        {"row of 6 above the bottom: the first two swap", 0,
         {{6, {13, 29, 45, 61, 77, 93}}, {6, {29, 13, 45, 61, 77, 93}}}},
        {"row of 8: two pairs, bottom or not", 0,
         {{8, {29, 13, 61, 45, 77, 93, 109, 125}}, {8, {29, 13, 61, 45, 77, 93, 109, 125}}}},
        {"row of 12 at the bottom: three pairs", 0,
         {{12, {29, 13, 61, 45, 93, 77, 109, 125, 141, 157, 173, 189}}}},
        {"row of 12 above the bottom: four pairs", 0,
         {{4, {13, 29, 45, 61}}, {12, {29, 13, 61, 45, 93, 77, 125, 109, 141, 157, 173, 189}}}},
        {"base device 590: two pairs whatever the row", 590,
         {{6, {29, 13, 61, 45, 77, 93}}, {12, {29, 13, 61, 45, 77, 93, 109, 125, 141, 157, 173, 189}}}},
        {"a site without a cell uses up its number", 0, {{4, {k_unplaced, 29, k_unplaced, 61}}}},
        {"a row without any cell", 0, {{4, {k_unplaced, k_unplaced, k_unplaced, k_unplaced}}, {4, {13, 29, 45, 61}}}},
    };
    for (const NUMBERING_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        sim::gen8_params p;
        // The parameters come with default rows, which would otherwise stay in front of the rows
        // of the case and shift their numbering from the bottom.
        p.rows.clear();
        for (const ROW& r : c.rows)
            p.rows.push_back(r.size);
        p.base_device = c.base_device;
        gen8_bench bench(p);
        flow_netlist_scope flow(bench.netlist.top());
        bench.create_device();

        // The bank PLLs of each row in x order, which is the generator's order here.
        std::map<unsigned, std::vector<uint32_t>> row_plls;
        // One cell on the fabric PLL of each block. These sites are not part of the numbered rows,
        // and their field must read 0 after the step.
        std::vector<CDB_ATOM_NODE*> fabric;
        for (unsigned b = 0; b < bench.device.io96_blocks().size(); ++b) {
            // Walking the blocks and then their tiles collects each row's sites by ascending x, so
            // index k in row_plls matches position k in the expected list.
            const sim::gen8_io96& block = bench.device.io96_blocks()[b];
            for (unsigned t = 0; t < block.tiles.size(); ++t)
                row_plls[block.row].push_back(bench.device.bank_pll_gid(b, t));
            fabric.push_back(l_place(bench, "fabric" + std::to_string(b), bench.device.fabric_pll_gid(b), 2));
        }
        // Atoms are kept with their expected values because the step runs once, over all rows,
        // after every cell has been placed.
        std::vector<std::pair<CDB_ATOM_NODE*, int>> placed;
        for (unsigned r = 0; r < c.rows.size(); ++r)
            for (size_t k = 0; k < c.rows[r].expected.size(); ++k)
                if (c.rows[r].expected[k] != k_unplaced)
                    placed.emplace_back(
                        l_place(bench, "pll_r" + std::to_string(r) + "_" + std::to_string(k), row_plls[r][k]),
                        c.rows[r].expected[k]);

        // Numbering needs the complete placement: it reads the cells' locations and writes field
        // 482 through the atoms in the flow netlist.
        EXPECT_TRUE(bench.pll->set_placement_dependent_attributes());
        for (const auto& [atom, expected] : placed)
            EXPECT_EQ(l_index_of(atom), expected) << atom->get_string_hpath();
        for (const CDB_ATOM_NODE* atom : fabric)
            EXPECT_EQ(l_index_of(atom), 0);
    }
}

// Sorted by x, the sites are tile 1 of block a (10), tile 0 of block b (20), tile 0 of a (30) and
// tile 1 of b (40), so the row alternates between the blocks. Numbering by creation order or block
// by block would give other values.
TEST(Gen8PlacementIndex, PositionsFollowXNotTheOrderOfTheSites)
{
    // Sites at x 30, 10 (one block) and 20, 40 (the other).
    for (const int base_device : {0, 590}) {
        SCOPED_TRACE(base_device);
        sim::gen8_params p;
        p.base_device = base_device;
        sim::gen8_io96 a, b;
        a.x = 5;
        a.pll_x = {30, 10};
        b.x = 6;
        b.pll_x = {20, 40};
        // The blocks are given by hand here, because generated rows already have ascending x and
        // could not tell the two orders apart.
        p.io96 = {a, b};
        gen8_bench bench(p);
        flow_netlist_scope flow(bench.netlist.top());
        bench.create_device();
        CDB_ATOM_NODE* at30 = l_place(bench, "at30", bench.device.bank_pll_gid(0, 0));
        CDB_ATOM_NODE* at10 = l_place(bench, "at10", bench.device.bank_pll_gid(0, 1));
        CDB_ATOM_NODE* at20 = l_place(bench, "at20", bench.device.bank_pll_gid(1, 0));
        CDB_ATOM_NODE* at40 = l_place(bench, "at40", bench.device.bank_pll_gid(1, 1));
        EXPECT_TRUE(bench.pll->set_placement_dependent_attributes());
        // With base device 590 the swaps also go by x: 10 changes places with 20, and 30 with 40.
        // The PLL at x 10 then has 29 and the one at x 20 has 13.
        const std::vector<int> expected = base_device == 590 ? std::vector<int>{29, 13, 61, 45}
                                                             : std::vector<int>{13, 29, 45, 61};
        EXPECT_EQ((std::vector<int>{l_index_of(at10), l_index_of(at20), l_index_of(at30), l_index_of(at40)}), expected);
    }
}

TEST(Gen8PlacementIndex, RowsOfOtherSizesAreInternalErrors)
{
    {
        sim::gen8_params p;
        // Five is not one of the accepted row sizes (0, 4, 6, 8 and 12). No cell is placed, so the
        // check concerns the number of sites, not of cells.
        p.rows = {5};
        gen8_bench bench(p);
        bench.create_device();
        expect_internal_error([&] { bench.pll->set_placement_dependent_attributes(); },
                              "locations_list.empty() || locations_list.size() == 4 || locations_list.size() == 6 || "
                              "locations_list.size() == 8 || locations_list.size() == 12",
                              "CPLL", "periph/h/emif_export");
    }
}

// A merge group's cells sit on one site until the merge after this step: each gets the value a
// lone cell on that site gets (no internal error on a legal placement).
TEST(Gen8PlacementIndex, CellsSharingASiteEachGetItsValue)
{
    // The reference value is measured on a lone cell, not written as a literal, so this test does
    // not depend on the numbering formula.
    int alone = -1;
    {
        // The block ends the first scope before the second begins. If both were alive, the first
        // destructor would later null the netlist that the second had set.
        gen8_bench bench;
        flow_netlist_scope flow(bench.netlist.top());
        bench.create_device();
        CDB_ATOM_NODE* a = l_place(bench, "a", bench.device.bank_pll_gid(0, 0));
        EXPECT_TRUE(bench.pll->set_placement_dependent_attributes());
        alone = l_index_of(a);
    }
    gen8_bench bench;
    flow_netlist_scope flow(bench.netlist.top());
    bench.create_device();
    CDB_ATOM_NODE* a = l_place(bench, "a", bench.device.bank_pll_gid(0, 0));
    CDB_ATOM_NODE* b = l_place(bench, "b", bench.device.bank_pll_gid(0, 0));
    CDB_ATOM_NODE* f = l_place(bench, "f", bench.device.fabric_pll_gid(0), 2);
    CDB_ATOM_NODE* g = l_place(bench, "g", bench.device.fabric_pll_gid(0), 2);
    EXPECT_TRUE(bench.pll->set_placement_dependent_attributes());
    EXPECT_EQ(l_index_of(a), alone);
    EXPECT_EQ(l_index_of(b), alone);
    // Sharing a fabric site changes nothing either: both cells there read 0.
    EXPECT_EQ(l_index_of(f), 0);
    EXPECT_EQ(l_index_of(g), 0);
}

TEST(Gen8PlacementIndex, AFailedWriteMakesTheStepFalseAndTheNumberingGoesOn)
{
    // A failed write has to show in the return value and must not raise an internal error, so the
    // caller can report the step as failed.
    gen8_bench bench;
    bench.create_device();
    // No flow netlist: the placed cells' atoms are not found, so every write fails.
    CDB_ATOM_NODE* a = l_place(bench, "a", bench.device.bank_pll_gid(0, 0));
    {
        flow_netlist_scope flow(nullptr);
        EXPECT_FALSE(bench.pll->set_placement_dependent_attributes());
    }
    // The read fails as well, so no index can be seen on the atom afterwards.
    int value = 0;
    EXPECT_FALSE(cga_current_interface()->get_int_data(a, CGA_INT_DATA_ENUM(482), &value));
}

// ---- Rotation ----

TEST(Gen8Rotation, AlterDeviceMakesOneInputRotatorPerPllLocationAndNoOutputRotator)
{
    // Rotators are made by alter_device, not by create_device, which is why the rotation tests
    // below call both before they rotate.
    gen8_bench bench;
    bench.create_device();
    EXPECT_TRUE(bench.pll->alter_device());
    // The default row has 4 bank PLLs, so a count of 6 shows that rotators are also made for PLL
    // locations outside that row.
    EXPECT_EQ(bench.pll->m_iterm_port_rotators.size(), 6u);
    EXPECT_TRUE(bench.pll->m_oterm_port_rotators.empty());
    EXPECT_TRUE(bench.pll->cleanup_device());
}

TEST(Gen8Rotation, LocationsWithoutTheReferenceClockPortsAreInternalErrors)
{
    gen8_bench bench;
    bench.create_device();
    // All four reference clock inputs are asked for as one interchangeable group.
    const std::vector<std::pair<DB_INPUT_PORT_TYPE, unsigned short>> ports = {
        {DB_IPORT_REFCLK, 0}, {DB_IPORT_REFCLK, 1}, {DB_IPORT_REFCLK, 2}, {DB_IPORT_REFCLK, 3}};
    // An I/O PLL location without routing nodes, and a location of another type.
    FPP_LOCATION* bare = bench.fpp_device.create_location(FPP_SYMBOL::use("IOPLL"), "bare");
    // The two locations fail at different checks. This one has a type without the ports, so the
    // port lookup finds nothing; the bare one has the right type but no routing node behind its
    // port.
    FPP_LOCATION* other = bench.fpp_device.create_location(FPP_SYMBOL::use("NOT_A_PLL"), "other");
    expect_internal_error([&] { bench.pll->create_input_port_rotators(ports, bare); }, "rr_node", "CPLL",
                          "periph/cpll/cpll_gen8");
    expect_internal_error([&] { bench.pll->create_input_port_rotators(ports, other); }, "port_location != NULL",
                          "CPLL", "periph/cpll/cpll_gen8");
    // Neither failure may leave a partly built rotator in the list.
    EXPECT_TRUE(bench.pll->m_iterm_port_rotators.empty());
}

// from and to are indexes of the reference clock port, and a selector value n names input n. A
// move must therefore rewrite the selectors that equal from and leave the others alone.
struct SELECTOR_CASE {
    const char* what;
    uint16_t from, to;
    int clkin0, clkin1;          // fields 1649 and 1658 before
    int expected0, expected1;    // and after
};

TEST(Gen8Rotation, RotatedReferenceClockInputsRewriteTheSelectorsThatNamedThem)
{
    // In the first case the clock moves from input 1 to 3: selector 0 held 1 and becomes 3, while
    // selector 1 held 2 and stays. In the second both selectors held 0, so both become 2. In the
    // third no selector held 2, so the clock moves and the selectors remain 0 and 3.
    const SELECTOR_CASE cases[] = {
        {"input 1 to 3", 1, 3, 1, 2, 3, 2},
        {"input 0 to 2, both selectors on 0", 0, 2, 0, 0, 2, 2},
        {"input 2 to 1, neither selector on 2", 2, 1, 0, 3, 0, 3},
        {"input 3 to 0", 3, 0, 3, 1, 0, 1},
    };
    for (const SELECTOR_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        gen8_bench bench;
        flow_netlist_scope flow(bench.netlist.top());
        bench.create_device();
        // Must come before rotate_iterms, which works through the rotators made here.
        ASSERT_TRUE(bench.pll->alter_device());
        CDB_ATOM_NODE* pll = l_place(bench, "pll", bench.device.bank_pll_gid(0, 0));
        CDB_ATOM_NODE* lut = bench.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "clk");
        // Only input from is connected, so the checks after the rotation can tell that the
        // connection itself has moved and not just the selectors.
        bench.netlist.connect(lut, DB_OPORT_COMBOUT, 0, pll, DB_IPORT_REFCLK, c.from);
        ASSERT_TRUE(cga_current_interface()->set_enum_data(pll, CGA_ENUM_IOPLL_CLKIN_0_SRC, c.clkin0));
        ASSERT_TRUE(cga_current_interface()->set_enum_data(pll, CGA_ENUM_IOPLL_CLKIN_1_SRC, c.clkin1));
        // The script supplies the move that the rotation is to apply, so the case does not depend
        // on a routing result.
        sim::script_input_rotation(pll, DB_IPORT_REFCLK, c.from, DB_IPORT_REFCLK, c.to);

        EXPECT_TRUE(bench.pll->rotate_iterms());
        EXPECT_FALSE(pll->get_input_term_by_type(DB_IPORT_REFCLK, c.from)->is_connected(false));
        EXPECT_TRUE(pll->get_input_term_by_type(DB_IPORT_REFCLK, c.to)->is_connected(false));
        ZTL_ENUM_TYPE<CDB_IOPLL_CLKIN_SRC_ENUM> clkin0, clkin1;
        ASSERT_TRUE(cga_current_interface()->get_enum_data(pll, CGA_ENUM_IOPLL_CLKIN_0_SRC, &clkin0));
        ASSERT_TRUE(cga_current_interface()->get_enum_data(pll, CGA_ENUM_IOPLL_CLKIN_1_SRC, &clkin1));
        EXPECT_EQ(clkin0.get_int_value(), c.expected0);
        EXPECT_EQ(clkin1.get_int_value(), c.expected1);
        // The script outlives the bench and refers to this case's atom, so it is cleared before
        // the next case builds a new one.
        sim::clear_rotation_script();
        bench.pll->cleanup_device();
    }
}

TEST(Gen8Rotation, EachMoveIsADebugLineNamingTheAtomAndBothInputs)
{
    gen8_bench bench;
    flow_netlist_scope flow(bench.netlist.top());
    bench.create_device();
    ASSERT_TRUE(bench.pll->alter_device());
    CDB_ATOM_NODE* pll = l_place(bench, "pll", bench.device.bank_pll_gid(0, 0));
    CDB_ATOM_NODE* lut = bench.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "clk");
    bench.netlist.connect(lut, DB_OPORT_COMBOUT, 0, pll, DB_IPORT_REFCLK, 1);
    ASSERT_TRUE(cga_current_interface()->set_enum_data(pll, CGA_ENUM_IOPLL_CLKIN_0_SRC, 1));
    ASSERT_TRUE(cga_current_interface()->set_enum_data(pll, CGA_ENUM_IOPLL_CLKIN_1_SRC, 0));
    sim::script_input_rotation(pll, DB_IPORT_REFCLK, 1, DB_IPORT_REFCLK, 3);
    // Messages and the journal are reset after the setup, so only lines written by the rotation
    // itself are collected.
    sim::initialize_messages();
    sim::debug_enable("CPLL", 2);
    sim::journal().reset();

    EXPECT_TRUE(bench.pll->rotate_iterms());
    std::vector<std::string> lines;
    // Other tags and levels are dropped, and the full list is compared, so one move must give
    // exactly one line however many selectors it touches.
    for (const sim::debug_line& d : sim::journal().debug)
        if (d.tag == "CPLL" && d.level == 2)
            lines.push_back(d.text);
    // The port kinds by their names in code, the indexes in brackets.
    EXPECT_EQ(lines, std::vector<std::string>{"CPLL_GEN8: Rotated IOPLL_REFCLK_SELECT " +
                                              std::to_string(pll->get_id()) +
                                              " iterm DB_IPORT_REFCLK[1] to DB_IPORT_REFCLK[3]"});
    // Debug output and the script are shared between tests; left on, they would affect the ones
    // that run later.
    sim::debug_disable_all();
    sim::clear_rotation_script();
    bench.pll->cleanup_device();
}

TEST(Gen8Rotation, SelectorsOutsideTheMapAreInternalErrors)
{
    // The value 5 is written but has no entry in the map of inputs 0 to 3, so the lookup fails.
    // With k_unplaced nothing is written, and the check that the selector has a value fails first.
    const std::pair<int, const char*> cases[] = {{5, "old_iter != iopll_refclk_rotation_map.end()"},
                                                 {k_unplaced, "enum_valid"}};
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        gen8_bench bench;
        flow_netlist_scope flow(bench.netlist.top());
        bench.create_device();
        ASSERT_TRUE(bench.pll->alter_device());
        CDB_ATOM_NODE* pll = l_place(bench, "pll", bench.device.bank_pll_gid(0, 0));
        CDB_ATOM_NODE* lut = bench.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "clk");
        bench.netlist.connect(lut, DB_OPORT_COMBOUT, 0, pll, DB_IPORT_REFCLK, 1);
        if (value != k_unplaced) {
            ASSERT_TRUE(cga_current_interface()->set_enum_data(pll, CGA_ENUM_IOPLL_CLKIN_0_SRC, value));
        }
        // The move is valid in itself. It is there because the selectors are only examined when an
        // input is rotated.
        sim::script_input_rotation(pll, DB_IPORT_REFCLK, 1, DB_IPORT_REFCLK, 3);
        expect_internal_error([&] { bench.pll->rotate_iterms(); }, text, "CPLL", "periph/cpll/cpll_gen8");
        // The internal error leaves rotate_iterms early, so the script and the rotators still have
        // to be cleared here.
        sim::clear_rotation_script();
        bench.pll->cleanup_device();
    }
}

TEST(Gen8Rotation, RotationAfterTheMergeMovesOnlyTheAtomThatStays)
{
    // Two PLLs alike, fed by one clock and placed on one site: the merge absorbs the second into
    // the first; the rotation that follows moves the first only.
    gen8_bench bench;
    flow_netlist_scope flow(bench.netlist.top());
    bench.create_device();
    ASSERT_TRUE(bench.pll->alter_device());
    CDB_ATOM_NODE* lut = bench.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "clk");
    std::vector<CDB_ATOM_NODE*> plls;
    // Both PLLs get the same clock, site and selectors and differ only in name, since the merge is
    // only expected for atoms that are alike.
    for (const char* name : {"stays", "absorbed"}) {
        CDB_ATOM_NODE* pll = l_place(bench, name, bench.device.bank_pll_gid(0, 0));
        bench.netlist.connect(lut, DB_OPORT_COMBOUT, 0, pll, DB_IPORT_REFCLK, 0);
        ASSERT_TRUE(cga_current_interface()->set_enum_data(pll, CGA_ENUM_IOPLL_CLKIN_0_SRC, 0));
        ASSERT_TRUE(cga_current_interface()->set_enum_data(pll, CGA_ENUM_IOPLL_CLKIN_1_SRC, 1));
        plls.push_back(pll);
    }
    // Saved before the merge, because afterwards the atom is gone and its pointer must not be
    // used. The lookup by this number shows that it was removed.
    const unsigned absorbed_id = plls[1]->get_id();
    // Only the atom that stays has a scripted move. Its selector 0 names input 0 and must follow
    // the clock to input 2.
    sim::script_input_rotation(plls[0], DB_IPORT_REFCLK, 0, DB_IPORT_REFCLK, 2);

    EXPECT_TRUE(bench.pll->merge_atoms_after_placement());
    EXPECT_EQ(PFLOW_ENV::get()->get_atom_by_id(absorbed_id), nullptr);
    // Empties the journal between the two steps, so it holds only what the rotation records.
    sim::journal().reset();
    EXPECT_TRUE(bench.pll->rotate_iterms());
    EXPECT_TRUE(plls[0]->get_input_term_by_type(DB_IPORT_REFCLK, 2)->is_connected(false));
    ZTL_ENUM_TYPE<CDB_IOPLL_CLKIN_SRC_ENUM> clkin0;
    ASSERT_TRUE(cga_current_interface()->get_enum_data(plls[0], CGA_ENUM_IOPLL_CLKIN_0_SRC, &clkin0));
    EXPECT_EQ(clkin0.get_int_value(), 2);
    sim::clear_rotation_script();
    bench.pll->cleanup_device();
}

TEST(Gen8PostPlacement, EveryStepRunsAndInputRotationComesLast)
{
    gen8_bench bench;
    flow_netlist_scope flow(bench.netlist.top());
    bench.create_device();
    ASSERT_TRUE(bench.pll->alter_device());
    // Tile 1 of the first block is at position 1 of its row, which gives 16 * 1 + 13 = 29 for the
    // index checked below.
    CDB_ATOM_NODE* pll = l_place(bench, "pll", bench.device.bank_pll_gid(0, 1));
    CDB_ATOM_NODE* lut = bench.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "clk");
    bench.netlist.connect(lut, DB_OPORT_COMBOUT, 0, pll, DB_IPORT_REFCLK, 1);
    ASSERT_TRUE(cga_current_interface()->set_enum_data(pll, CGA_ENUM_IOPLL_CLKIN_0_SRC, 1));
    ASSERT_TRUE(cga_current_interface()->set_enum_data(pll, CGA_ENUM_IOPLL_CLKIN_1_SRC, 1));
    sim::script_input_rotation(pll, DB_IPORT_REFCLK, 1, DB_IPORT_REFCLK, 0);
    // Drops the events of the setup, whose selector writes would otherwise be in the journal
    // together with those of the stage.
    sim::journal().reset();

    EXPECT_TRUE(bench.pll->post_process_legal_placement());
    EXPECT_EQ(l_index_of(pll), 29);   // the top site of the first block: second in its row of 4
    ZTL_ENUM_TYPE<CDB_IOPLL_CLKIN_SRC_ENUM> clkin0;
    ASSERT_TRUE(cga_current_interface()->get_enum_data(pll, CGA_ENUM_IOPLL_CLKIN_0_SRC, &clkin0));
    EXPECT_EQ(clkin0.get_int_value(), 0);
    // The index is written before the rotation's moves.
    const std::vector<std::string> parameters = sim::journal().events_of("parameter");
    const std::vector<std::string> rotations = sim::journal().events_of("rotation");
    EXPECT_FALSE(parameters.empty());
    EXPECT_FALSE(rotations.empty());
    // The filter keeps writes that mention field 482 and completed input moves. With one placed
    // cell and one scripted move, the exact comparison proves both the order and that each happens
    // once.
    std::vector<std::string> order;
    for (const sim::event& e : sim::journal().events)
        if ((e.category == "parameter" && e.text.find("482") != std::string::npos) ||
            (e.category == "rotation" && e.text.find("rotated input") != std::string::npos))
            order.push_back(e.category);
    EXPECT_EQ(order, (std::vector<std::string>{"parameter", "rotation"}));
    sim::clear_rotation_script();
    bench.pll->cleanup_device();
}

} // namespace
