// hostsim's report of the tie-off cells of PLL DPRIO clocks (the tie-off module, registered with
// the generation-8 I/O PLL module).
#pragma once

#include <sim/device.h>
#include <sim/placement_run.h>

class CDB_ATOM_NETLIST;

namespace hostsim {

// Prints, when the run made any: the cells the placement run placed for them, each with the PLLs
// it drove before placement (its links); the tie-off cells of the netlist after the run with the
// PLLs each drives; and the clock sector of each PLL, from the last spine tap on its routed DPRIO
// clock ("no route" / "no spine tap" when there is none).
void print_tie_off_cells(const sim::placement_result& result, CDB_ATOM_NETLIST& netlist, const sim::device& device);

} // namespace hostsim
