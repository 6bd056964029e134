// The canonical netlist and placement text of hostsim --out.
#include "sim/netlist_builder.h"
#include "sim/netlist_text.h"
#include "sim/parameters.h"

#include <cdb/cdb_atom_netlist_edit.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The whole vector is compared, so an extra, missing or misplaced line fails the test as much as a
// wrong one.
TEST(NetlistText, AtomsParametersConnectionsAndTiesAsSortedLines)
{
    sim::netlist_builder nl;
    CDB_ATOM_NODE* pad = nl.add_atom(CDB_ATOM_IO_PAD_ENUM, "pad");
    CDB_ATOM_NODE* ibuf = nl.add_atom(CDB_ATOM_IO_IBUF_ENUM, "ibuf");
    CDB_ATOM_NODE* pll = nl.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll");
    CDB_ATOM_NODE* lut = nl.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "lut");
    nl.connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
    // The numbers after the terminals are indexes and need not match: output 0 drives REFCLK index
    // 1, which gives "BUF_OUT[0] -> pll:DB_IPORT_REFCLK[1]".
    nl.connect(ibuf, DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REFCLK, 1);
    nl.tie_off(lut, DB_IPORT_DATAA, 0, CDB_TIE_OFF_VCC);
    ASSERT_TRUE(nl.set_parameter(pll, "pll_compensation_mode", "COMPENSATION_MODE_2"));

    // Plain string order sets the sequence: atom, conn, tie, and within one atom
    // "pll_compensation_mode" comes before "type=" because 'p' sorts before 't'.
    const std::vector<std::string> expected = {
        "atom ibuf type=IO_IBUF",
        "atom lut type=LCELL_COMB",
        "atom pad type=IO_PAD",
        "atom pll pll_compensation_mode = COMPENSATION_MODE_2",
        "atom pll type=TAMBERLIN_IOPLL",
        "conn ibuf:DB_OPORT_BUF_OUT[0] -> pll:DB_IPORT_REFCLK[1]",
        "conn pad:DB_OPORT_PAD_OUT[0] -> ibuf:DB_IPORT_BUF_IN[0]",
        "tie lut:DB_IPORT_DATAA[0] = 1",
        "tie pll:DB_IPORT_DPRIO_CLK[0] = 0",   // an I/O PLL is made with its DPRIO clock tied off
    };
    EXPECT_EQ(sim::netlist_text(*nl.top()), expected);
    // The reset takes no netlist, so the value set on pll has to be cleared here or it could
    // outlast the builder.
    sim::parameters_reset();
}

TEST(NetlistText, AtomsInsideBlackboxesGoByTheirHierarchyPath)
{
    sim::netlist_builder nl;
    CDB_ATOM_BLACKBOX* wrap = nl.add_blackbox("wrap");
    nl.add_atom(CDB_ATOM_CLKBUF_ENUM, "inner", wrap);
    const std::vector<std::string> lines = sim::netlist_text(*nl.top());
    // Only this line is looked up, which leaves open what is written for the wrapper itself.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "atom wrap|inner type=CLKBUF"), lines.end());
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
}

TEST(PlacementText, EveryCellAndItsLocationOrNotPlaced)
{
    FPP_DEVICE device;
    FPP_DESIGN design;
    const FPP_SYMBOL type("IOPLL");
    FPP_LOCATION* site = device.create_location(type, "IOPLL_X1_Y2");
    // Created before "a" but expected after it, so the text cannot simply follow creation order.
    FPP_CELL* b = design.create_cell(type, "b", 2);
    design.create_cell(type, "a", 1);
    b->set_location(site);
    const std::vector<std::string> expected = {"cell a (IOPLL) -> not placed", "cell b (IOPLL) -> IOPLL_X1_Y2"};
    EXPECT_EQ(sim::placement_text(design), expected);
}

} // namespace
