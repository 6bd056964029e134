// Design files: the JSON form of a design that hostsim and the examples use (the format is
// described in host/README.md, "Design files").
//
// A load is all or nothing: the netlist is built into a fresh design that is thrown away, with the
// parameters of its atoms, when anything in the file is wrong, and assignments are made only once
// everything else has been read. On failure *out is left as it was and *error holds one line,
// "<JSON pointer>: <what is wrong>" ("/atoms/3/type: unknown atom type \"FOO\""), or
// "line L, column C: <what>" for text that is no JSON, or "cannot be read" for a file that cannot
// be (a directory too).
//
// The text is parsed as it is read, straight into the netlist, never held whole as a parsed
// document (load_design_file does not hold the text either): time and memory grow linearly with
// the design. Nesting past 256 levels, control characters in keys and strings (but for the
// description) and numbers a double cannot hold are refused like any other error.
//
// Settings are read, not applied: the caller decides their order against its own (hostsim applies
// them before it loads the plug-ins).
#pragma once

#include <sim/netlist_builder.h>
#include <sim/placement_run.h>

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace sim {

// A route of the design through a multiplexer instance (sim::udm_route_mux): its block path in the
// configuration-bit model, the output and the input it is routed from.
struct mux_route {
    std::string block;
    std::string output;
    std::string input;
};

struct loaded_design {
    netlist_builder netlist;          // atoms, hierarchy, connections; the assignments made
    std::string description;          // "description", empty when none
    nlohmann::ordered_json device;    // "device" as written (an object), null when none
    std::vector<std::pair<std::string, std::string>> settings;    // key, value as text; file order
    std::vector<std::pair<std::string, std::string>> locations;   // atom path, location-constraint text
    std::vector<std::pair<std::string, std::string>> placement;   // cell name, location name
    std::vector<port_qualification> port_qualifications;          // "port_qualifications", file order
    std::vector<mux_route> mux_routes;                            // "mux_routes", file order
    // Inputs a connection "source.port -> ~sink.port" inverts, in file order.
    std::vector<const CDB_ATOM_ITERM*> inverted_inputs;
};

bool load_design_file(const std::string& path, loaded_design* out, std::string* error);
bool load_design_text(const std::string& text, loaded_design* out, std::string* error);

// What hostsim prints of a loaded design: atom counts (by type, with the kind the type has),
// blackboxes and their child netlists, connections, boundaries, assignments, settings (with the
// value in effect now, when that differs), location constraints and placement entries.
std::vector<std::string> design_summary(const loaded_design& design);

} // namespace sim
