// The memory-interface stand-in's design side: the cells it makes for a tile controller's lanes as
// the "emif_lane_groups" setting sorts them.
#include "refclk_test_support.h"

#include <cdb/cdb_atom_netlist.h>
#include <cga/cga_interface.h>
#include <fpp/fpp_design_sys.h>
#include <gtest/gtest.h>

#include "sim/settings.h"

#include <string>
#include <vector>

namespace {

// "<cell> <type> < <parent> [<requirement>=<value> ...]" per cell of the design, in its order.
std::vector<std::string> cell_lines(const FPP_DESIGN& design)
{
    std::vector<std::string> lines;
    for (const FPP_CELL* cell : design.cells()) {
        std::string line = cell->name() + " " + cell->type().text();
        const FPP_CELL* parent = cell->parent_cell();
        line += " < " + (parent != nullptr ? parent->name() : std::string("-"));
        for (const FPP_REQUIREMENT& r : cell->requirements())
            line += std::string(" ") + r.symbol().text() + "=" + r.value().text();
        lines.push_back(line);
    }
    return lines;
}

struct emif_case {
    const char* groups;
    std::vector<std::string> cells;
};

TEST(EmifDesign, LaneRolesMakeInterfaceGroupAndPadCells)
{
    const std::vector<emif_case> cases = {
        // Without the setting: x18 pairs, no interface cell, the pad stays in its own cluster.
        {"",
         {"dq0|IO_CLUSTER IO_CLUSTER < -", "dq0 IO_PAD < dq0|IO_CLUSTER", "tc TILE_CTRL < -", "l0~DQ_GRP DQ_GRP < - DQ_X18=-",
          "l0 IO_LANE < l0~DQ_GRP", "l1 IO_LANE < l0~DQ_GRP", "l2~DQ_GRP DQ_GRP < - DQ_X18=-",
          "l2 IO_LANE < l2~DQ_GRP", "l3 IO_LANE < l2~DQ_GRP"}},
        // An address/command lane holds the tile controller in its group; the pad's cluster joins l1.
        {"l0=ADDR_CMD l1=X18:dq0 l2=X18",
         {"dq0|IO_CLUSTER IO_CLUSTER < l1", "dq0 IO_PAD < dq0|IO_CLUSTER", "tc TILE_CTRL < tc~ADDR_CMD_GRP",
          "pll~EMIF_GROUP EMIF_GROUP < -", "tc~ADDR_CMD_GRP ADDR_CMD_GRP < pll~EMIF_GROUP",
          "l0 IO_LANE < tc~ADDR_CMD_GRP LANE_TYPE=ADDR_CMD_LANE", "l1~DQ_GRP DQ_GRP < pll~EMIF_GROUP DQ_X18=-",
          "l1 IO_LANE < l1~DQ_GRP", "l2 IO_LANE < l1~DQ_GRP", "l3~DQ_GRP DQ_GRP < pll~EMIF_GROUP DQ_X18=-",
          "l3 IO_LANE < l3~DQ_GRP"}},
        // x4 lanes each in a group of their own with their read-enable source; x36 lanes share one.
        {"l0=X4.7:dq0 l1=X36 l2=X4.2 l3=X36 bogus=X9 l9=X4.",
         {"dq0|IO_CLUSTER IO_CLUSTER < l0", "dq0 IO_PAD < dq0|IO_CLUSTER", "tc TILE_CTRL < pll~EMIF_GROUP",
          "pll~EMIF_GROUP EMIF_GROUP < -", "l0~DQ_GRP DQ_GRP < pll~EMIF_GROUP DQ_X4=-",
          "l0 IO_LANE < l0~DQ_GRP RDATA_EN_SRC_ID=#7", "l1~DQ_GRP DQ_GRP < pll~EMIF_GROUP DQ_X36=-",
          "l1 IO_LANE < l1~DQ_GRP", "l2~DQ_GRP DQ_GRP < pll~EMIF_GROUP DQ_X4=-",
          "l2 IO_LANE < l2~DQ_GRP RDATA_EN_SRC_ID=#2", "l3 IO_LANE < l1~DQ_GRP"}},
    };
    for (const emif_case& c : cases) {
        SCOPED_TRACE(c.groups);
        sim::settings_clear();
        sim::settings_set("emif_lane_groups", c.groups);
        refclk_bench bench(sim::gen6_params{.columns = 1, .sites_per_column = 2});
        bench.netlist.add_atom(CDB_ATOM_IO_PAD_ENUM, "dq0");
        CDB_ATOM_NODE* pll = bench.netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll");
        CDB_ATOM_NODE* tc = bench.add_tile_controller("tc");
        bench.netlist.connect(pll, DB_OPORT_IOPLL_PHOUT, 0, tc, DB_IPORT_PHY_CLK_IN, 0);
        for (int i = 0; i < 4; ++i) {
            CDB_ATOM_NODE* lane = bench.netlist.add_atom(CDB_ATOM_IO_12_LANE_ENUM, "l" + std::to_string(i));
            bench.netlist.connect(tc, DB_OUTPUT_PORT_TYPE(DB_OPORT_TILE_LANE_CLK0 + i), 0, lane, DB_IPORT_LANE_CLK_IN, 0);
        }
        bench.create_device();
        ASSERT_TRUE(bench.io->create_design());
        ASSERT_TRUE(bench.emif->create_design());
        EXPECT_EQ(cell_lines(bench.fpp_design), c.cells);
    }
    sim::settings_clear();
}

} // namespace

namespace {

// On a TB row as on generation 6: the tile controllers and lanes of the IO96 banks, and after
// placement field 967 on every tile controller with a cell, unless the knob keeps it unset.
TEST(EmifDesign, TbRowsGetTileControllersLanesAndTheDuplicatedMarkAfterPlacement)
{
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        sim::settings_clear();
        if (keep)
            sim::settings_set("emif_stand_in_keep_plls_unduplicated", "on");
        refclk_bench bench(sim::gen8_params{.rows = {4}});
        CDB_ATOM_NODE* pll = bench.netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll");
        CDB_ATOM_NODE* tc = bench.add_tile_controller("tc");
        CDB_ATOM_NODE* idle = bench.add_tile_controller("idle");   // no PLL drives it: no cell
        bench.netlist.connect(pll, DB_OPORT_IOPLL_PHOUT, 0, tc, DB_IPORT_PHY_CLK_IN, 0);
        CDB_ATOM_NODE* lane = bench.netlist.add_atom(CDB_ATOM_IO_12_LANE_ENUM, "l0");
        bench.netlist.connect(tc, DB_OPORT_TILE_LANE_CLK0, 0, lane, DB_IPORT_LANE_CLK_IN, 0);
        bench.create_device();
        // Four sites: four tile controllers, each with its lanes.
        EXPECT_EQ(bench.fpp_device->get_locations(FPP_SYMBOL("TILE_CTRL")).size(), 4u);
        EXPECT_FALSE(bench.fpp_device->get_locations(FPP_SYMBOL("IO_LANE")).empty());
        ASSERT_TRUE(bench.emif->create_design());
        ASSERT_NE(bench.fpp_design.cell_with_payload(tc->get_id()), nullptr);
        ASSERT_TRUE(bench.emif->post_process_legal_placement());
        bool duplicated = false;
        EXPECT_EQ(cga_current_interface()->get_bool_data(tc, CGA_BOOL_EMIF_PLLS_DUPLICATED, &duplicated), !keep);
        EXPECT_EQ(duplicated, !keep);
        EXPECT_FALSE(cga_current_interface()->has_data(idle, CGA_BOOL_EMIF_PLLS_DUPLICATED));
    }
    sim::settings_clear();
}

} // namespace
