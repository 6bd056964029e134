// hostsim's placement run: the modules of the design's device family, the run and its report.
#pragma once

#include <sim/design_file.h>
#include <sim/device.h>

namespace hostsim {

// Registers the modules of the device's family (the I/O module, then the plug-in's I/O PLL
// module made through clockseat's exported factory), runs the placement run and prints it.
// A family without a module list here is said and skipped; false when the plug-in lacks its
// factory (reported).
bool run_placement(void* clockseat, const sim::loaded_design& design, const sim::device& device, bool quiet);

} // namespace hostsim
