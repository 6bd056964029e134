// Timing maps of the TB IO96 bank's I/O buffers, DQ/DQS strobe inputs and hard blocks (IOSSM,
// SERDES with DPA, CPA, UFI, I/O PLL, tile controller). Each maps an atom's terminals onto ports of
// the sub-block that implements it and tells the port-map database which clock ports of that
// sub-block drive an internal register of the atom (register keys) and which drive none
// (unregister entries). All entries are timing entries (map type 0) unless a map is given a type.
//
// I/O-standard classes. The class of a pad's I/O standard (enum data 15) decides the buffer ports:
//   "SE_NON_VREF"    4, 5, 9, 10, 13 to 17
//   "SE_WITH_VREF"   33 to 38, 41, 44, 48, 49, 52 to 57, 120
//   "DIFF_WITH_VREF" 78 to 85, 89 to 94, 97, 100, 122
//   "LVDS"           59, 66, 71, 103, 128
// Any other value (0 included) is the internal error "Unknown I/O Standard", after a level-2 debug
// line with the standard's debug name.
//
// Assumes: the atoms stand in the configuration's netlist with their block-level instance paths
//          (U2B2_GENERIC::UTILS::get_blc_instance_path).
// Checks:  every sub-configuration a map goes on with must exist (internal error naming it:
//          "iobuf_config", "read_samplers_config", "iossm_config", "serdes_dpa_config",
//          "ioereg_config", "data_buffer_config", "io48tile_config", "iohmc_config", "cpa_config",
//          "ufi_config", "ufi_write_config", "ufi_read_config", "iopll_config",
//          "clock_network_config", "memory_controller_config"); an index digit missing from a path
//          (the register primitives' check); a DQ/DQS term without a driving atom ("dqs_driver");
//          the atoms and terminals the maps name ("it", "ot", "pad_atom", "atom"); a pad that is
//          no I/O pad behind an output buffer ("pad_atom->is_io_pad()").
#pragma once

#include <u2b2/u2b2_netlist.h>
#include <u2b2/u2b2_port_map.h>

#include <string>

class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class DBCM_DEVICE;
class U2B2_CONFIG;

namespace U2B2_IOSS_UTILS {
inline namespace TB_IO96_TIMING_MAPS {

// The class name of the I/O standard of the atom (its enum data 15) in the netlist.
std::string categorize_io_standards(U2B2_NETLIST::NETLIST* netlist, int atom_id);

// An input buffer: input 10 on the buffer pair's block (xiobuf_x2_<g>), output 114 on its receive
// half (xrx_x2), both "pad_resout<wrapper digit>" for single-ended standards; "pad_resout0_dqs"
// ("DIFF_WITH_VREF") or "pad_resout0" ("LVDS") with input 11's entry removed.
void l_timing_port_map_ibuf(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                            const DBCM_DEVICE* device);
// An output buffer, on its transmit half (xtx_x2): inputs 9 and 22 and output 114 on "din<k>",
// "oe<k>", "padsig<k>"; on an LVDS pad input 9 on "diff_din" (pad enum data 309 = 1) or "din0",
// output 114 on "padsig0", output 115's entry removed and input 22 left alone.
void l_timing_port_map_obuf(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                            const DBCM_DEVICE* device);

// One DQ/DQS input of a tile controller or lane onto the buffer block of the pad driver behind it:
// "pad_resout0_dqs" when the driver's input 11 is connected, else "pad_resout<driver's wrapper
// digit>".
void l_timing_port_map_dq_dqs_iterms_helper(const CDB_ATOM_NODE* atom, const CDB_ATOM_ITERM* term,
                                            const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                                            const DBCM_DEVICE* device);
// Every strobe input (14525 to 14539) of a tile controller: driven ones through the helper, the
// others' entries removed.
void l_timing_port_map_tile_ctrl_dqs_iterms(const CDB_ATOM_NODE* atom, const U2B2_CONFIG* config,
                                            U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device);
// The read samplers of the DQS input's driver (below config: custom_wrapper/xioereg_x2_<g>/
// xioereg_x1_<w>/xread_samplers) hold no register of the atom: eight clock/data pairs, and eight
// more on the other wrapper of the pair when the driver's input 11 is connected.
void l_unregister_map_dqs_iterms(const CDB_ATOM_NODE* atom, const CDB_ATOM_ITERM* term, const U2B2_CONFIG* config,
                                 U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device);

// The hard blocks, each on the sub-configuration its block-level path names.
void l_timing_port_map_iossm(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                             const DBCM_DEVICE* device);
void l_timing_port_map_serdes_dpa(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                                  const DBCM_DEVICE* device);
// Also run for tile controllers: their CPA is the block u1_0/x0 below their site.
void l_timing_port_map_cpa(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                           const DBCM_DEVICE* device);
void l_timing_port_map_ufi(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                           const DBCM_DEVICE* device);
void l_timing_port_map_iopll(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                             const DBCM_DEVICE* device);
// The tile controller's clock outputs (with the given map type), its DLL and memory-controller
// registers and its strobe inputs.
void l_timing_port_map_tile_ctrl(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                                 U2B2_PORT_MAP_TYPE_ENUM type, const DBCM_DEVICE* device);

} // namespace TB_IO96_TIMING_MAPS
} // namespace U2B2_IOSS_UTILS
