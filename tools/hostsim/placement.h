// hostsim's placement run: the modules of the design's device family, the run and its report.
#pragma once

#include <sim/design_file.h>
#include <sim/device.h>

namespace hostsim {

// Registers the modules of the device's family (the I/O module, then the plug-in's I/O PLL
// module made through clockseat's exported factory), runs the placement run and prints it.
// False when the family has no module list here or the plug-in lacks its factory (reported).
bool run_placement(void* clockseat, const sim::loaded_design& design, const sim::device& device, bool quiet);

} // namespace hostsim
