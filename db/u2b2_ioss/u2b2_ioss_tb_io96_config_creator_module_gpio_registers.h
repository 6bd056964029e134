// The port maps of a GPIO pad's registers, reached through the pad: the input, output and
// output-enable register on the pad's three paths (FF or DDIO, with the DDIO in front of an
// output-enable FF and the half-rate partners of a DDIO register) get, in the top-level pass
// (map type 1), their terminals entered under the top-level BLC ports the routing graph reaches
// from them and, in the timing pass (any other type), their terminals mapped onto the register
// blocks of the pad's GPIO wrapper with their registers placed on the blocks' clocks. The pad's
// modes are its enum data 313 (input DDIO), 314 (output DDIO) and 315 (output-enable FF). A
// pseudo-differential output gets its timing entries on the wrapper's output and output-enable
// register blocks by the modes of the pad its output buffer drives.
//
// Top-level entries. An input is searched for fan-in: the configuration's routed network, then
// the first (20-X order) of all top-level ports reached without crossing a lane-interface element;
// an output fan-out by the single-result search. A port the routing graph does not know (no RE)
// is unmapped; one without a top-level port keeps its entries and gets a debug text (level 2).
// The flip-flop maps walk their (routing port : atom port) pairs in the order listed below,
// whatever container holds them, so that the journal is the same on every build.
//
// Timing entries. The register maps take the register's block-level path in its GPIO form, drop
// its last two pieces (the pseudo-differential map: the last one) and look up the wrapper's
// register blocks below it.
//
// Checks: a register block the wrapper lacks is an internal error naming it ("ireg_config",
// "iddio_config", "hi0_config", "hi1_config", "oreg_config", "oddio_config", "ho0_config",
// "ho1_config", "ereg_config", "oereg_config", "he_config"); get_pad_id_from_pseudo_diff_out's
// "iterm_vec.size() == 1", "pad_atom" and "pad_atom->is_io_pad()"; the searches' own checks.
#pragma once

#include <cdb/db_port_type.h>
#include <u2b2/u2b2_port_map.h>

class CDB_ATOM_NODE;
class DBCM_DEVICE;
class U2B2_CONFIG;

namespace U2B2_IOSS_UTILS {

// Other files of the library have file-local routines of some of these names; these live in a
// namespace of their own so that no symbol is shared with them.
inline namespace TB_IO96_GPIO_REGISTERS {

// The pad-driven dispatch of both passes.
void l_map_pad_to_ddio_ff(unsigned pad_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device,
                          U2B2_PORT_MAP_TYPE_ENUM type);

// Top-level maps.
void l_port_map_ddio_in(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, U2B2_PORT_MAP_TYPE_ENUM type,
                        const DBCM_DEVICE* device, unsigned pad_id);
void l_port_map_ddio_out(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, U2B2_PORT_MAP_TYPE_ENUM type,
                         const DBCM_DEVICE* device, unsigned pad_id);
void l_port_map_ddio_oe(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, U2B2_PORT_MAP_TYPE_ENUM type,
                        const DBCM_DEVICE* device, unsigned pad_id);
void l_port_map_ff_in(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, U2B2_PORT_MAP_TYPE_ENUM type,
                      const DBCM_DEVICE* device, unsigned pad_id);
void l_port_map_ff_out(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, U2B2_PORT_MAP_TYPE_ENUM type,
                       const DBCM_DEVICE* device, unsigned pad_id);
void l_port_map_ff_oe(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, U2B2_PORT_MAP_TYPE_ENUM type,
                      const DBCM_DEVICE* device, unsigned pad_id);
// One input (output) port of a register entered under its top-level port.
void do_ddio_or_ff_iterm_port_mapping(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                                      U2B2_PORT_MAP_TYPE_ENUM type, const DBCM_DEVICE* device, DB_INPUT_PORT_TYPE port);
void do_ddio_or_ff_oterm_port_mapping(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                                      U2B2_PORT_MAP_TYPE_ENUM type, const DBCM_DEVICE* device, DB_OUTPUT_PORT_TYPE port);

// Timing maps.
void l_timing_port_map_ff_in(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                             const DBCM_DEVICE* device, unsigned pad_id);
void l_timing_port_map_ff_out(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                              const DBCM_DEVICE* device, unsigned pad_id);
void l_timing_port_map_ff_oe(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                             const DBCM_DEVICE* device, unsigned pad_id);
void l_timing_port_map_ddio_in(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                               const DBCM_DEVICE* device, unsigned pad_id);
void l_timing_port_map_ddio_out(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                                const DBCM_DEVICE* device, unsigned pad_id);
void l_timing_port_map_ddio_oe(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                               const DBCM_DEVICE* device, unsigned pad_id);
void l_timing_port_map_pseudo_diff_out(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                                       const DBCM_DEVICE* device);
// The atom id of the one pad that the output buffer fed by the pseudo-differential output's
// output (type, index 0) drives.
unsigned get_pad_id_from_pseudo_diff_out(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE type);

} // namespace TB_IO96_GPIO_REGISTERS
} // namespace U2B2_IOSS_UTILS
