// The core's part of tie-off cells in the placement run: the clock network's locations and nodes,
// a cell and links for every look-up table driving a PLL's DPRIO clock, their placement and
// routes through the spine tap of each PLL's clock sector; and the run's chip entry.
#include "pcc_test_support.h"

#include "sim/devices/gen8.h"
#include "sim/journal.h"
#include "sim/netlist_builder.h"
#include "sim/placement_run.h"

#include <dev/dev_die_info.h>
#include <dev/dev_device.h>
#include <fpp/fpp_route.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The chip's part as the last module saw it in create_device (the run deletes the module).
DEV_PART_ENUM s_seen_part = DEV_PART_INVALID;

// A PLL module in miniature: loads the route part, makes a location per PLL site and a cell per
// I/O PLL atom; it notes the chip's part as the run gives it.
class pll_sites_module : public PCC_MODULE {
public:
    const std::string& name() const override { return m_name; }
    bool create_device() override
    {
        m_die_info->load_part(DEV_DIE_PART_ROUTE, "");
        for (const sim::block& b : sim::current_device()->blocks())
            if (b.element == DEV_ELEMENT_IOPLL)
                create_location(b.gid);
        s_seen_part = PFLOW_ENV::get()->get_chip()->get_part_enum();
        return true;
    }
    bool create_design() override
    {
        for (CDB_ATOM_NODE* atom : m_netlist->nodes(CDB_TRAVERSE_HIERARCHY))
            if (atom->is_iopll())
                create_cell(atom);
        return true;
    }
private:
    std::string m_name = "PLL_SITES";
};

class CoreClockCells : public ::testing::Test {
protected:
    CoreClockCells() { sim::journal().reset(); }
    ~CoreClockCells() override { PCC_ENV::get()->clear(); }

    sim::placement_result run(const sim::device& device, sim::placement_options options = {})
    {
        const sim::current_device_scope scope(device);
        PCC_ENV::get()->register_module(new pll_sites_module);
        return sim::placement_run(*netlist.top(), options);
    }

    // The spine taps a link's route passes, by the names of their elements.
    static std::vector<std::string> taps_on(const FPP_LINK* link)
    {
        std::vector<FPP_RR_NODE*> route;
        fpp_get_route(link, route);
        std::vector<std::string> taps;
        for (const FPP_RR_NODE* n : route)
            if (n->name().rfind("SPINE_TAP_", 0) == 0)
                taps.push_back(n->name());
        return taps;
    }

    static const FPP_CELL* cell(const sim::placement_result& r, const std::string& name)
    {
        for (const FPP_CELL* c : r.design->cells())
            if (c->name() == name)
                return c;
        return nullptr;
    }

    sim::netlist_builder netlist;
};

// One row of two IO96 blocks, sectors of 20 x 20 from (-50, -10): the sites at x 10 lie in sector
// (3, 1), those at x 30 in (4, 1), the top site of the second block (x 40) in (4, 1) too.
sim::gen8_params l_device()
{
    sim::gen8_params p;
    p.rows = {4};
    p.clock_network = {.origin_x = -50, .origin_y = -10, .sector_width = 20, .sector_height = 20};
    return p;
}

TEST_F(CoreClockCells, TheDeviceModelGetsTheLookUpTablesTheTracksTheTapsAndEachPllsDprioNode)
{
    const sim::gen8_device device(l_device());
    const sim::placement_result r = run(device);
    ASSERT_TRUE(r.ok) << r.failed_stage;
    const FPP_SYMBOL lut = FPP_SYMBOL::lookup("LCELL_COMB");
    ASSERT_FALSE(lut.is_null());
    const auto& sites = r.device->get_locations(lut);
    ASSERT_EQ(sites.size(), device.lut_site_gids().size());
    EXPECT_EQ(sites.front()->name(), "LUT_0");
    const FPP_RR_NODE* out = sites.front()->rr_node(FPP_SYMBOL("OPORT_COMBOUT"));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->fanouts().size(), 3u);   // the three tracks: sector (3, 1) has three sites
    for (const uint32_t pll : device.pll_gids()) {
        const FPP_LOCATION* site = r.device->get_location_by_payload(pll);
        SCOPED_TRACE(site->name());
        const FPP_RR_NODE* dprio = site->rr_node(FPP_SYMBOL("IPORT_DPRIO_CLK"));
        ASSERT_NE(dprio, nullptr);
        EXPECT_EQ(dprio->payload(), device.dprio_clock_re_gid(pll));
        // Fed by every track's element of its own sector's tap.
        ASSERT_EQ(dprio->fanins().size(), 3u);
        const std::pair<int, int> sector = device.sector_of_pll(pll);
        for (unsigned t = 0; t < 3; ++t)
            EXPECT_EQ(dprio->fanins()[t]->payload(), device.spine_tap_re_gid(sector, t));
    }
    EXPECT_EQ(s_seen_part, DEV_PART_ENUM(device.facts.part));
    EXPECT_EQ(PFLOW_ENV::get()->get_chip()->get_part_enum(), DEV_PART_INVALID);   // put back
}

TEST_F(CoreClockCells, ALookUpTableDrivingDprioClocksGetsACellAndALinkToEachPll)
{
    const sim::gen8_device device(l_device());
    CDB_ATOM_NODE* tie = netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "tie");
    CDB_ATOM_NODE* other = netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "other");   // drives a reference clock
    CDB_ATOM_NODE* a = netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "a");
    CDB_ATOM_NODE* b = netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "b");
    netlist.connect(tie, DB_OPORT_COMBOUT, 0, a, DB_IPORT_DPRIO_CLK, 0);
    netlist.connect(tie, DB_OPORT_COMBOUT, 0, b, DB_IPORT_DPRIO_CLK, 0);
    netlist.connect(other, DB_OPORT_COMBOUT, 0, b, DB_IPORT_REFCLK, 2);
    // Pin a and b to sites of two sectors.
    sim::placement_options options;
    options.location_constraints = {{"a", "IOPLL_X10_Y10_T0"}, {"b", "IOPLL_X30_Y10_T1"}};
    const sim::placement_result r = run(device, options);
    ASSERT_TRUE(r.ok) << r.failed_stage << ": " << r.error;
    const FPP_CELL* tie_cell = cell(r, "tie");
    ASSERT_NE(tie_cell, nullptr);
    EXPECT_EQ(cell(r, "other"), nullptr);
    EXPECT_EQ(tie_cell->type(), FPP_SYMBOL("LCELL_COMB"));
    EXPECT_EQ(tie_cell->payload(), tie->get_id());
    ASSERT_NE(tie_cell->location(), nullptr);
    ASSERT_EQ(r.design->links().size(), 2u);
    const FPP_LINK* to_a = r.design->links()[0];
    const FPP_LINK* to_b = r.design->links()[1];
    EXPECT_EQ(to_a->destination_cell(), cell(r, "a"));
    EXPECT_EQ(to_a->destination_port(), FPP_SYMBOL("IPORT_DPRIO_CLK"));
    EXPECT_EQ(to_a->source_port(), FPP_SYMBOL("OPORT_COMBOUT"));
    EXPECT_EQ(taps_on(to_a), std::vector<std::string>{"SPINE_TAP_3_1|T0"});
    EXPECT_EQ(taps_on(to_b), std::vector<std::string>{"SPINE_TAP_4_1|T0"});
    // Each PLL's DPRIO node leads back to its link.
    EXPECT_EQ(fpp_get_a_link_routed_through(cell(r, "a")->location()->rr_node(FPP_SYMBOL("IPORT_DPRIO_CLK"))), to_a);
    EXPECT_EQ(fpp_get_a_link_routed_through(cell(r, "b")->location()->rr_node(FPP_SYMBOL("IPORT_DPRIO_CLK"))), to_b);
}

TEST_F(CoreClockCells, TwoSignalsInOneSectorTakeTwoTracks)
{
    const sim::gen8_device device(l_device());
    CDB_ATOM_NODE* one = netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "one");
    CDB_ATOM_NODE* two = netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "two");
    CDB_ATOM_NODE* a = netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "a");
    CDB_ATOM_NODE* b = netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "b");
    netlist.connect(one, DB_OPORT_COMBOUT, 0, a, DB_IPORT_DPRIO_CLK, 0);
    netlist.connect(two, DB_OPORT_COMBOUT, 0, b, DB_IPORT_DPRIO_CLK, 0);
    sim::placement_options options;
    options.location_constraints = {{"a", "IOPLL_X10_Y10_T0"}, {"b", "IOPLL_X10_Y10_T1"}};
    const sim::placement_result r = run(device, options);
    ASSERT_TRUE(r.ok) << r.failed_stage << ": " << r.error;
    EXPECT_EQ(taps_on(r.design->links()[0]), std::vector<std::string>{"SPINE_TAP_3_1|T0"});
    EXPECT_EQ(taps_on(r.design->links()[1]), std::vector<std::string>{"SPINE_TAP_3_1|T1"});
}

TEST_F(CoreClockCells, AScriptThatLeavesTheTieOffCellOutPutsItOnTheFirstFreeLookUpTable)
{
    const sim::gen8_device device(l_device());
    CDB_ATOM_NODE* tie = netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "tie");
    CDB_ATOM_NODE* a = netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "a");
    netlist.connect(tie, DB_OPORT_COMBOUT, 0, a, DB_IPORT_DPRIO_CLK, 0);
    sim::placement_options options;
    options.scripted_placement = std::vector<std::pair<std::string, std::string>>{{"a", "IOPLL_X30_Y10_T1"}};
    const sim::placement_result r = run(device, options);
    ASSERT_TRUE(r.ok) << r.failed_stage << ": " << r.error;
    ASSERT_NE(cell(r, "tie")->location(), nullptr);
    EXPECT_EQ(cell(r, "tie")->location()->name(), "LUT_0");
    EXPECT_EQ(taps_on(r.design->links()[0]), std::vector<std::string>{"SPINE_TAP_4_1|T0"});

    // A script may place it itself.
    netlist = sim::netlist_builder();
    CDB_ATOM_NODE* tie2 = netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "tie");
    CDB_ATOM_NODE* a2 = netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "a");
    netlist.connect(tie2, DB_OPORT_COMBOUT, 0, a2, DB_IPORT_DPRIO_CLK, 0);
    options.scripted_placement->push_back({"tie", "LUT_3"});
    const sim::placement_result again = run(device, options);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(cell(again, "tie")->location()->name(), "LUT_3");
}

TEST_F(CoreClockCells, ADeviceWithoutANetworkGetsNothing)
{
    sim::gen8_params p = l_device();
    p.clock_network.enabled = false;
    const sim::gen8_device device(p);
    CDB_ATOM_NODE* tie = netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "tie");
    CDB_ATOM_NODE* a = netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "a");
    netlist.connect(tie, DB_OPORT_COMBOUT, 0, a, DB_IPORT_DPRIO_CLK, 0);
    sim::placement_options options;
    options.scripted_placement = std::vector<std::pair<std::string, std::string>>{{"a", "IOPLL_X30_Y10_T1"}};
    const sim::placement_result r = run(device, options);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.device->get_locations(FPP_SYMBOL("LCELL_COMB")).empty());
    // The cell and its link are made; with no place to go, the link stays unrouted.
    ASSERT_NE(cell(r, "tie"), nullptr);
    EXPECT_EQ(cell(r, "tie")->location(), nullptr);
    EXPECT_FALSE(r.design->links()[0]->routing().is_routed());
}

} // namespace
