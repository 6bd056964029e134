// The host's generic queries about the multiplexers of a configuration: which multiplexer
// instances lie below it, and for one of them which of its outputs the design routes from which
// input.
//
// A multiplexer instance is a node of the configuration-bit model whose block type the host
// knows the pins of (sim::udm_define_mux_type; the IO96B bank's multiplexer types are built in).
// The design's routes through a multiplexer are sim::udm_route_mux's (the design file's
// "mux_routes").
#pragma once

#include <u2b2/u2b2_generic.h>
#include <udm/udm_routing.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace U2B2_GENERIC {

using MUX_OUT_TO_IN_PAIRS = std::unordered_map<UDM_ROUTING::NODE, std::optional<UDM_ROUTING::NODE>>;

// Every output node of the multiplexer at path below config, each with the input node the design
// routes it from (none when it is not routed). Empty when the path names no descendant of
// config, its block is no multiplexer, or the kind is not "mux".
MUX_OUT_TO_IN_PAIRS find_mux_out_to_in_pair(const U2B2_CONFIG* config, const DBCM_CHIP* chip, const ZSYM_PATH& path,
                                            const ATOM_DATABASE_ACCESSOR& accessor,
                                            std::shared_ptr<const UDM_DB> udm, const std::string& kind);

// The paths (relative to config) of the multiplexer instances below config for which the
// predicate holds, in the order of the configuration tree (a parent before its children,
// children in their order). Empty when the kind is not "mux".
std::vector<ZSYM_PATH> find_mux_paths(const U2B2_CONFIG* config, const DBCM_CHIP* chip,
                                      const ATOM_DATABASE_ACCESSOR& accessor, std::shared_ptr<const UDM_DB> udm,
                                      const INSTANCE_FILTER& predicate, const std::string& kind);

} // namespace U2B2_GENERIC
