// The reference-clock module's design side with its once-read keys set for the whole program (see
// the test entry's environment): the source checks skipped, the rewired mark forced off, a tile
// count offset of -3, pinned lanes counted without the tiles between them and the netlist's tile
// grouping left out.
#include "refclk_test_support.h"

#include "sim/journal.h"

#include <cut/cut_atom_util.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_resource.h>
#include <pcc/pcc_env.h>

namespace {

const char* const k_source = "periph/cpll/refclk_gen6";

// The constructor publishes the bench's netlist in the global PFLOW_ENV and the destructor takes
// it out again. The destructor body runs before the bench member is destroyed, so the environment
// is not left pointing at a netlist that is gone.
struct keyed_world {
    explicit keyed_world(unsigned sites_per_column = 2) : bench(params(sites_per_column))
    {
        sim::journal().reset();
        PFLOW_ENV::get()->set_atom_netlist(bench.netlist.top());
    }
    ~keyed_world() { PFLOW_ENV::get()->set_atom_netlist(nullptr); }
    // A copy's destructor would clear the environment's netlist while the other object still
    // relied on it.
    keyed_world(const keyed_world&) = delete;
    keyed_world& operator=(const keyed_world&) = delete;
    static sim::gen6_params params(unsigned sites)
    {
        sim::gen6_params p;
        p.sites_per_column = sites;
        return p;
    }
    // The tile controller on the PHY-clock output is what makes this a memory interface's PLL. The
    // cascade input is left open, for the test to drive or not.
    CDB_ATOM_NODE* emif_pll(const std::string& name)
    {
        CDB_ATOM_NODE* p = bench.netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, name);
        CDB_ATOM_NODE* tc = bench.netlist.add_atom(CDB_ATOM_TILE_CTRL_ENUM, name + "_tc");
        bench.netlist.connect(p, DB_OPORT_IOPLL_PHOUT, 0, tc, DB_IPORT_PHY_CLK_IN, 0);
        return p;
    }
    refclk_bench bench;
};

TEST(RefclkKeys, WithTheChecksSkippedAPllWithoutSourceEndsTheRun)
{
    keyed_world w;
    w.emif_pll("p");
    expect_internal_error([&] { w.bench.refclk->create_design(); }, "Unable to connect reference clock to PLL (p)",
                          "CPLL", k_source);
    EXPECT_TRUE(sim::journal().message_ids().empty());
}

TEST(RefclkKeys, TheForceKeyKeepsTheRewiredMarkOff)
{
    keyed_world w;
    CDB_ATOM_NODE* p = w.emif_pll("p");
    CDB_ATOM_NODE* r = w.bench.netlist.add_atom(CDB_ATOM_REFCLK_INPUT_ENUM, "refclk~refclk_Duplicate");
    w.bench.netlist.connect(r, DB_OPORT_REFCLK_CLKOUT, 0, p, DB_IPORT_PLL_CASCADE_IN, 0);
    w.bench.refclk->scan_netlist_for_refclk_atoms();
    // The module test finds 2 in a fresh module, so 0 is a settled answer and not the starting
    // value.
    EXPECT_EQ(w.bench.refclk->m_previously_rewired, 0);
}

TEST(RefclkKeys, ANegativeOffsetLowersTheCountAndTheGroupStillSpansOneTile)
{
    keyed_world w;
    w.bench.create_device();
    CDB_ATOM_NODE* clk = w.bench.netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, "clk");
    FPP_CELL* cluster = w.bench.fpp_design.create_cell(FPP_SYMBOL("IO_CLUSTER"), "cluster");
    w.bench.pll->create_cell(clk)->set_parent(cluster);
    CDB_ATOM_NODE* p = w.emif_pll("p");
    w.bench.netlist.connect(clk, DB_OPORT_BUF_OUT, 0, p, DB_IPORT_PLL_CASCADE_IN, 0);
    w.bench.fpp_design.add_cell_to_merge_group(0, w.bench.pll->create_cell(p));
    ASSERT_TRUE(w.bench.refclk->create_design());
    // The driver of the PLL's cascade input is looked up only after create_design, because its id
    // is what the count below is asked for.
    CDB_ATOM_NODE* r =
        CUT_ATOM_UTIL::get_atom_via_atom_iterm(p, DB_IPORT_PLL_CASCADE_IN, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY);
    ASSERT_NE(r, nullptr);
    std::vector<FPP_CELL*> lanes;
    // No lanes: 0 tiles, plus the offset.
    EXPECT_EQ(w.bench.refclk->get_related_lane_cells_and_tile_count(lanes, {int(r->get_id())}), -3);
    ASSERT_TRUE(w.bench.refclk->alter_design());
    // The raw count cannot serve as a group size: no lanes give 0 + (-3) = -3, yet the NUM_TILES
    // requirement has to be 1.
    for (const FPP_CELL* c : w.bench.fpp_design.cells())
        if (c->type() == FPP_SYMBOL("REFCLK_GROUP")) {
            const FPP_REQUIREMENT* tiles = c->requirement(FPP_SYMBOL("NUM_TILES"));
            ASSERT_NE(tiles, nullptr);
            EXPECT_EQ(tiles->value().as_int(), 1);
        }
}

TEST(RefclkKeys, PinnedLanesWithoutTheTilesBetweenThem)
{
    // Four sites per column make indices 1 and 3 exist, with site 2 left empty between them.
    keyed_world w(4);
    w.bench.create_device();
    const REFCLK_LOC_INFO& info = w.bench.refclk->refclk_loc_info();
    std::vector<int> columns;
    info.get_refclk_col_indices(columns);
    std::vector<FPP_CELL*> lanes;
    for (const int index : {1, 3}) {
        FPP_LOCATION* site = info.get_refclk_locs(columns[0])[size_t(index)];
        FPP_LOCATION* pad_loc = nullptr;
        // The search runs from pad to site, and the null test keeps the first pad that maps to the
        // wanted site.
        for (FPP_LOCATION* pad : w.bench.fpp_device->get_locations(FPP_SYMBOL("IO_PAD")))
            if (pad_loc == nullptr && info.get_refclk_loc_from_pad_loc(pad) == site)
                pad_loc = pad;
        ASSERT_NE(pad_loc, nullptr);
        const std::string n = std::to_string(index);
        FPP_CELL* g = w.bench.fpp_design.create_cell(FPP_SYMBOL("DQ_GRP"), "g" + n);
        FPP_CELL* l = w.bench.fpp_design.create_cell(FPP_SYMBOL("IO_LANE"), "lane" + n);
        l->set_parent(g);
        CDB_ATOM_NODE* pad = w.bench.netlist.add_atom(CDB_ATOM_IO_PAD_ENUM, "pad" + n);
        w.bench.pll->create_cell(FPP_SYMBOL("IO_PAD"), pad)->set_parent(l);
        // The location is given to the pad atom and not to the lane, so the lane is pinned only
        // through its child cell.
        w.bench.constraints.add(pad, pad_loc);
        lanes.push_back(l);
    }
    bool all = false;
    int col = -1;
    // Sites 1 and 3 give 2; counting the empty site between them as well would give 3. The offset
    // of -3 does not show in this count.
    EXPECT_EQ(w.bench.refclk->get_tile_count_from_constrained_lanes(all, col, lanes), 2);
    EXPECT_TRUE(all);
    EXPECT_EQ(col, -1);
}

TEST(RefclkKeys, TheNetlistGroupingOffTakesNoPart)
{
    keyed_world w;
    // Start values other than the expected -1 and false show that the method writes both results.
    int tiles = 5;
    bool valid = true;
    w.bench.refclk->get_tile_count_from_rtl_connectivity(&tiles, &valid, {});
    EXPECT_EQ(tiles, -1);
    EXPECT_FALSE(valid);
}

} // namespace
