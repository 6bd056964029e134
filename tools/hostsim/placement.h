// hostsim's placement run: the modules of the design's device family, the run and its report.
#pragma once

#include <sim/design_file.h>
#include <sim/device.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hostsim {

// Runs the placement run through the periphery roster (libkinroster, loaded by the caller): its
// legality loaders, then PFAM::create_modules with the device's family, which registers every
// module; hostsim registers none itself. Prints the loaders called and the modules in registration
// order, then the run: on a logical-I/O device (the logical PLL module registered) also the I/O
// clusters carrying "IOPLL_REFCLK_PIN", the links and the requirements; with the generation-9 base
// model, the I/O clusters, cell constraints and reference trees; with the reference-clock module
// of generation 6, its sites and cells; the tie-off cells.
// False when the roster lacks its entry points (reported) or when the placed design cannot be
// written (out_dir/placement.txt, when out_dir is given). A scripted placement entry that names no
// cell or no location of the models stops the run; its index and what is wrong are left in
// refused_script_entry (the caller says where the entry was written).
bool run_placement(void* roster, const sim::loaded_design& design, const sim::device& device, bool quiet,
                   const std::string& out_dir, std::optional<std::pair<size_t, std::string>>* refused_script_entry);

// Writes lines, one a line, into dir/name; false (reported) when the file cannot be written.
bool write_lines(const std::string& dir, const char* name, const std::vector<std::string>& lines);

// Reads a scripted placement (hostsim --placement FILE): one "<cell name> -> <location name>" a
// line, blank lines and lines starting with "#" skipped, each cell once, no control characters.
// sources gets "FILE:LINE" of each entry. False with the file, line and what is wrong in error; a
// directory or a file that cannot be read is "FILE: cannot be read".
bool read_placement_file(const std::string& path, std::vector<std::pair<std::string, std::string>>* placement,
                         std::vector<std::string>* sources, std::string* error);

} // namespace hostsim
