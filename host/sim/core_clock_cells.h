// What the host's core placement does for the constant cells that drive I/O PLL DPRIO clocks (the
// tie-off cells of the periphery): the placement run calls these around the module stages.
//
// Device side, after the device stages: the look-up-table sites of the current device
// (DEV_ELEMENT_LCELL_COMB blocks) become locations of type "LCELL_COMB" with their output's port
// node; the clock network's routing elements (clock tracks, spine-tap elements) become wire nodes
// (payload the gid, named after the element); each I/O PLL location that the modules made gets
// the port node of its DPRIO clock pin (469[0], payload the pin's gid); the nodes are joined as
// the device's routing graph joins their elements. Nothing without the die's route part.
//
// Design side, after the design stages: every combinational cell atom that drives the DPRIO clock
// (469[0]) of an I/O PLL that has a cell gets a cell (type "LCELL_COMB", payload its id, named
// after its path), unless a module made one, and a link from its output to the DPRIO clock of
// each such PLL's cell, in fan-out order. The cells are then placed and the links routed like any
// other: by the search, or, after a scripted placement, on the first free look-up-table
// locations when the script does not place them.
#pragma once

#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>

#include <vector>

class CDB_ATOM_NETLIST;

namespace sim {

// The device side (see above) over the current device; the number of routing nodes made.
unsigned add_core_clock_network(FPP_DEVICE& device);

// The design side (see above); the cells made (not those a module made).
std::vector<FPP_CELL*> add_tie_off_cells(CDB_ATOM_NETLIST& netlist, FPP_DESIGN& design);

// Puts each unplaced cell of the list on the first "LCELL_COMB" location without cells, in
// location order; answers the cells left unplaced (no free location).
std::vector<FPP_CELL*> place_tie_off_cells(const std::vector<FPP_CELL*>& cells, FPP_DEVICE& device);

} // namespace sim
