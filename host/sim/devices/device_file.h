// Devices described in design files: the "device" object names a generator and its parameters.
//
//   {"generator": "gen6", "family": 15, "columns": 2, "sites_per_column": 2, "banks_per_site": 1,
//    "clusters_per_bank": 4, "pads_per_cluster": 2,
//    "disabled_plls": [[column, site], ...], "bool14_pads": ["P0X1Y2", ...],
//    "pads_without_bool14": [...], "unbonded_pads": ["P0X1Y6", ...]}
//   {"generator": "gen7", "family": 28, "hvio_tiles": false, ...}: the keys of "gen6" with a
//    generation-7 family (28, 29, 52 or 66); "hvio_tiles" adds HVIO tiles
//   {"generator": "logical_io", "family": 28, ..., "plls": [{"column": 0, "site": 0,
//    "pins": [[0, 0]], "refclk_inputs": 1}, ...]}: the keys of "gen7" (without "hvio_tiles") and
//    the logical PLL sites (sim/devices/logical_io.h)
//   {"generator": "tb_io96", "family": 29, "device": 341, "base_device": 0, "rows": 2,
//    "banks_per_row": 6, "io96_tiles": true, "traits": [64], "bank_type": "tbio96fs_wr"}
//   {"generator": "gen8", "family": 29, "rows": [4, 6], ...}   (sim/devices/gen8.h)
//   {"generator": "gen9", "family": 29, "io96_blocks": 2, ...}  (sim/devices/gen9.h)
//   {"generator": "io96b", "family": 29, "banks": 2, ...}       (sim/devices/io96b.h)
//
// Every key but "generator" is optional (the generator's defaults). Unknown keys and values of the
// wrong kind are refused with "<JSON pointer>: <what>".
#pragma once

#include <sim/device.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace sim {

// The device of the description; null with a reason when it cannot be made.
std::unique_ptr<device> make_device(const nlohmann::ordered_json& description, std::string* error);

} // namespace sim
