// hostsim's configuration run: over the configuration model of a generated TB IO96 device, with
// the registrars the loaded plug-ins made known; or of a generated IO96B device.
#pragma once

#include <sim/design_file.h>
#include <sim/device.h>

#include <string>

namespace hostsim {

// Runs and prints the configuration run; with out_dir, writes the chip (chip.txt) there.
// False when the device has no configuration model (reported).
bool run_configuration(const sim::loaded_design& design, const sim::device& device, const std::string& out_dir,
                       bool quiet);

} // namespace hostsim
