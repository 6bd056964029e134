// Population of a TB IO96 configuration: the block walker and the clock-multiplexer selects.
//
// populate_config (U2B2_TB_IO96_CONFIG_CREATOR_MODULE) attaches a block walker to a configuration
// that holds atoms and, for every atom clock input that arrives through one of the bank's clock
// multiplexers, records the select as a property of the multiplexer's sub-configuration:
// "a_clksel" = "SEL_CLK<n>" (n the bus index of the top-level port that drives the input) on the
// 32-to-1 multiplexers, and the top or bottom CPA core-clock select (SELF for index 0, OTHER
// otherwise) on "x0/tbio96core_intf_fs_inst/fifo_ptr_p0". The translator copies them to the chip.
//
// Assumes: the configuration's netlist view; the die's route information (the atoms' locations
//          are their place blocks).
// Checks:  "bridge != NULL", "atom_netlist != NULL"; "Could not get the gid for
//          DEV_ELEMENT_IO96CORE_INTF_FS_RE"; the two index errors ("Top level port map:<name> index
//          [] is not in the range range 0 to 31", also for a name without a bracketed index or
//          with more digits than an int holds; "Not able to retrive bcm symbol for a_clk_sel.
//          Index:<n> not in the range 0 to 31"); "No clock multiplexer configuration <path>"
//          when a computed multiplexer path, or "x0/tbio96core_intf_fs_inst/fifo_ptr_p0", names no
//          sub-configuration; the basic type's namespace check.
#pragma once

#include <cdb/db_port_type.h>
#include <zsym/zsym.h>

#include <string>

class CDB_ATOM_NODE;
class U2B2_CONFIG;

namespace U2B2_IOSS_UTILS {

// "a_clksel" on the multiplexer that feeds input port (index 0) of the atom; nothing when the
// input has no routing element or no top-level port on its fan-in side.
void set_attribute_on_32_to_1_clkmux(const CDB_ATOM_NODE* atom, const U2B2_CONFIG* config, DB_INPUT_PORT_TYPE port);
// The top (atom placed below "io48tile_top") or bottom CPA core-clock select for input port of
// the atom: SELF when its routed network gives index 0 or no port, OTHER otherwise.
void set_attribute_on_cpa_in_clkmux(const CDB_ATOM_NODE* atom, const U2B2_CONFIG* config, DB_INPUT_PORT_TYPE port);

// The multiplexer path below the configuration for the top-level port of that gid.
std::string get_bcm_path_for_clk_mux_from_gid(unsigned gid);
// The bus index (0 to 31) of the top-level port of that gid.
int get_index_from_top_level_port_gid(unsigned gid);
// "SEL_CLK<i>" in namespace 1, for i from 0 to 31.
ZSYM get_clksel_bcm_value_from_index(int index);

// The same from the port's (lower-case) name, without the routing graph.
std::string l_clk_mux_path_from_port_name(const std::string& name);
int l_index_from_top_level_port_name(const std::string& name);

} // namespace U2B2_IOSS_UTILS
