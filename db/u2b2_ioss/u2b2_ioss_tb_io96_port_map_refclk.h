// The map of a TB IO96 reference-clock input atom (basic type "REFCLK_INPUT"), both passes. No
// route search: the names follow from the configuration's block type (PLS or not), the atom's
// enum data 1665 (parity) and 1675 (clock source) and, per tile port 1 to 3, the chip's
// "a_rbrefclk_bidi_setting" of that tile's sub-configuration.
//
// Top level (type 1): the clock-network terminals 14333, 14944, 14334, 14945 and each tile port's
// chosen terminals onto fixed top-level port names of the configuration itself. Timing (any other
// type): the pin input 774 onto the pin port of the reference-clock configuration R (the atom's
// block) or of its child "xio_refclk_mux", and the tile terminals onto "ref_clk_inout_btm" /
// "ref_clk_inout_tp" of R's xio_ref_clk<i>/xio_ref_clk_base.
//
// Per tile port: "BTDN" maps the bottom output, else the bottom input; "TPDN" or "TPDIS" together
// with "REFCLKTOREFCLK" the top input, else "TPUP", "DRIVEREFCLK" or "WKUP" the top output, else
// nothing on top. An unset setting reads as "".
//
// Checks: "iface != NULL"; "success" for a failed read of 1665 or 1675; a missing R
// ("refclk_config"), "xio_refclk_mux" ("refclk_mux_config") or tile sub-configuration
// ("ref_clk_base_config <i>"). Nothing is mapped before the enum reads succeed.
#pragma once

#include <u2b2/u2b2_port_map.h>

class DBCM_CHIP;
class DBCM_DEVICE;
class U2B2_CONFIG;

namespace U2B2_IOSS_UTILS {

void l_port_map_refclk(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, U2B2_PORT_MAP_TYPE_ENUM type,
                       const DBCM_DEVICE* device, const DBCM_CHIP* chip);

} // namespace U2B2_IOSS_UTILS
