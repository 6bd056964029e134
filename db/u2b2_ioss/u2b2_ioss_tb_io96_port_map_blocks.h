// Top-level maps of the TB IO96 creator for CPAs (their reconfiguration port), tile controllers,
// logical PLLs and eSRAM blocks. Each ties atom terminals to the top-level block ports the routing
// reaches from them (u2b2_ioss_tb_io96_port_map_buffers.h) and enters the pairs with the given
// map type; all take (atom id, configuration, database, map type, device).
//
// - l_port_map_cpa_dprio (top level): the DPRIO inputs 5721 "dprio_rst_n", 5719 "dprio_read",
//   5720 "dprio_reg_addr" (9 bits), 5722 "dprio_write", 5723 "dprio_writedata" (8), then the
//   outputs 6671 "dprio_block_select", 6672 "dprio_readdata" (8), every bit. A bit driven from
//   (or, an output, feeding) the core next to the bank maps onto the routed network's top or else
//   the first port of the all-ports search; any other connected bit loses its entry.
// - l_port_map_tile_ctrl_or_cpa: a tile controller's connected inputs 14541, 5721, 5727, its
//   driven inputs 14543, 14545 and its connected outputs 15210, 15213, 15225, each through the
//   single-terminal maps, in the atom's terminal order. Another atom (which the dispatcher never
//   hands over) takes the CPA sets 5727; 727, 469; 689, 6677.
// - l_port_map_pll: a logical PLL's core clock 21581 and reset 3058 (fan-in search), locked 13
//   (fan-out search), output clocks 4550 of every index 0, 1, ... up to the first one without a
//   routing element (routed network, then fan-out search; index 65535 is the last asked for);
//   its clock input 3164 loses its top-level entry, and in any other pass maps onto
//   "io_m1_0_0__gclk_seam__gclk_a_4__buffer_out" of the configuration's block, which also clocks
//   the register "pll_e_reg" (placed whether the input is connected or not).
// - l_port_map_all_ports: every input, then every output block port of the atom's location, by
//   name (l_port_map_input_port, l_port_map_output_port).
//
// A port without a top-level port gets no entry and a debug text (level 2).
#pragma once

#include <u2b2/u2b2_port_map.h>

class DBCM_DEVICE;
class U2B2_CONFIG;

namespace U2B2_IOSS_UTILS {

void l_port_map_cpa_dprio(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                          U2B2_PORT_MAP_TYPE_ENUM type, const DBCM_DEVICE* device);
void l_port_map_tile_ctrl_or_cpa(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                                 U2B2_PORT_MAP_TYPE_ENUM type, const DBCM_DEVICE* device);
void l_port_map_pll(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, U2B2_PORT_MAP_TYPE_ENUM type,
                    const DBCM_DEVICE* device);
void l_port_map_all_ports(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                          U2B2_PORT_MAP_TYPE_ENUM type, const DBCM_DEVICE* device);

} // namespace U2B2_IOSS_UTILS
