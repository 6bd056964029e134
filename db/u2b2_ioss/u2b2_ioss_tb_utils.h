// Questions the IO96 translators and the registrars ask about the device being compiled, and the
// configuration-model values made from the answers; the current project's hierarchy-database
// instance; the path pieces of an I/O-buffer block name; and the port-map keys of atom terminals.
//
// Also the library's internal-error entry point: every report carries the tag "U2B2_IOSS" and the
// source file that made the check.
//
// Assumes: a current device (DMGR_UTILITY::get_current_device) for the device questions; its
//          absence is the internal error "device != nullptr". The flip question also reads the
//          die's route information, so the die's route part must be loaded.
#pragma once

#include <cdb/cdb_atom_term.h>
#include <cut/cut_atom_io.h>
#include <dbcm/dbcm_device.h>
#include <dbcm/dbcm_namespace.h>
#include <dev/dev_family.h>
#include <dev/dev_voltage.h>
#include <msg/msg_internal_error.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_port_map.h>
#include <zsym/zsym.h>

#include <optional>
#include <string>
#include <vector>

class DBCM_CHIP;
class HDB_NAMESPACE;

// Reports a broken internal expectation under the library's tag; does not return. source is
// "db/u2b2_ioss/<source file>".
[[noreturn]] inline void u2b2_ioss_internal_error(const char* text, const char* source, int line)
{
    MSG_INTERNAL_ERROR::report(text, "U2B2_IOSS", source, line);
}

namespace U2B2_IOSS_TB_UTILS {

using BCM_SYMBOL = ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>;

// Whether the family's base family is the TB family (29).
bool is_family_based_on_tb(DEV_FAMILY_ENUM family);
// Whether the current device is revision-B silicon (device trait 58) or the GH device (trait 64).
// A device with a base device is asked through its base device only.
bool device_is_revb();
bool device_is_gh();

// The x0_family value of the current device's family: GH (29), LW (66), RK (23), else empty.
std::optional<BCM_SYMBOL> get_family_symbol();

// The x0_speedgrade value of the current device's part speed (DEV_PART_MANAGER::get_speed_of):
// DASH1 (1), DASH2 (6), DASH3 (12), DASH4 (16), else empty.
std::optional<BCM_SYMBOL> get_speedgrade_symbol();

// The hierarchy-database instance of the current project or, without an open project, of the
// compilation framework's facade. Never null: a missing framework is the internal error
// "zcu_inst != nullptr", a missing facade "cmp_facade != nullptr", a missing instance "cap_inst".
// Reads the project under the library's project lock, which it releases on every way out.
HDB_NAMESPACE* get_hdb_instance();

// The supply value of a bank voltage (1.05, 1.1, 1.2 or 1.3 V) for one side of an IO96 bank: an
// x0_vccnl value at position 0, an x0_vccnr value at any other. Any other voltage gives the 1.2 V
// value, with a level-2 debug text. Always present.
std::optional<BCM_SYMBOL> get_vccn_symbol_via_voltage_enum(DEV_VOLTAGE_ENUM voltage, IO96_SUB_BANK_POSITION position);

// The supply value of one side of the IO96 bank that the configuration's intent instance stands
// for, from the VCCIO voltage the current device's package gives that half of the bank (as
// get_vccn_symbol_via_voltage_enum turns it into a value). Always present.
// Internal errors: "bank_id >= 0" when the instance names no bank with that half,
// "m_cut_io != nullptr" when the current family has no I/O utility, and those of
// get_hdb_instance. The I/O utility lives for the call only.
std::optional<BCM_SYMBOL> get_vccn_symbol(U2B2_CONFIG* config, DBCM_CHIP* chip, IO96_SUB_BANK_POSITION position);

// The x0_is_flipped value of the die block that stands for the configuration's intent instance:
// FLIPPED when it is placed in orientation FN or S, UNFLIPPED in any other orientation; empty
// when it is not placed, or when reading its transform throws, whatever it throws (with a
// level-2 debug text).
// A die block without a place block in the device model is the internal error "pb_id".
std::optional<BCM_SYMBOL> get_is_flipped_symbol(U2B2_CONFIG* config, DBCM_CHIP* chip);

// The path pieces from an IO96 bank configuration to the I/O-buffer block of a lower-case block
// instance path: "___" and then "__" become "/", "u1_0" becomes "u1_2", "ioereg_top_<d>" becomes
// "xiobuf_x2_<d>", "gpio_wrapper_<d>" becomes "xrx_x2" (receive side) or "xtx_x2", and the text
// is split at every "/" (empty pieces kept).
std::vector<std::string> parse_iobuf_blc_name(std::string name, bool is_rx);

// Port-map keys. The key of an atom terminal is {atom id, the terminal's port symbol, its bus
// index, 0, 0}. An input terminal takes part when it exists and is connected
// (is_connected(false)); an output terminal, which must exist, when it is connected through the
// hierarchy (cdb_is_connected(term, 1)). Others are neither mapped nor removed.
//
// l_map_term maps the key of a terminal that takes part to the handle of bcm_port of the
// configuration's block, with the map type. Defined for CDB_ATOM_ITERM*, const CDB_ATOM_ITERM*
// and CDB_ATOM_OTERM*.
template <typename T>
void l_map_term(U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device, const U2B2_CONFIG* config, unsigned atom_id, T term,
                BCM_SYMBOL bcm_port, U2B2_PORT_MAP_TYPE_ENUM type);

// Removes the entries of a terminal that takes part from the map of that type: unmap for the top
// level, timing_unmap for the others. Defined for the same terminal types.
template <typename T>
void unmap_term(U2B2_PORT_MAP_DB* db, unsigned atom_id, T term, U2B2_PORT_MAP_TYPE_ENUM type);

U2B2_LOGICAL_PORT get_term_key(unsigned atom_id, const CDB_ATOM_ITERM* term);
U2B2_LOGICAL_PORT get_term_key(unsigned atom_id, const CDB_ATOM_OTERM* term);

extern template void l_map_term<CDB_ATOM_ITERM*>(U2B2_PORT_MAP_DB*, const DBCM_DEVICE*, const U2B2_CONFIG*, unsigned,
                                                 CDB_ATOM_ITERM*, BCM_SYMBOL, U2B2_PORT_MAP_TYPE_ENUM);
extern template void l_map_term<const CDB_ATOM_ITERM*>(U2B2_PORT_MAP_DB*, const DBCM_DEVICE*, const U2B2_CONFIG*,
                                                       unsigned, const CDB_ATOM_ITERM*, BCM_SYMBOL,
                                                       U2B2_PORT_MAP_TYPE_ENUM);
extern template void l_map_term<CDB_ATOM_OTERM*>(U2B2_PORT_MAP_DB*, const DBCM_DEVICE*, const U2B2_CONFIG*, unsigned,
                                                 CDB_ATOM_OTERM*, BCM_SYMBOL, U2B2_PORT_MAP_TYPE_ENUM);
extern template void unmap_term<CDB_ATOM_ITERM*>(U2B2_PORT_MAP_DB*, unsigned, CDB_ATOM_ITERM*, U2B2_PORT_MAP_TYPE_ENUM);
extern template void unmap_term<const CDB_ATOM_ITERM*>(U2B2_PORT_MAP_DB*, unsigned, const CDB_ATOM_ITERM*,
                                                       U2B2_PORT_MAP_TYPE_ENUM);
extern template void unmap_term<CDB_ATOM_OTERM*>(U2B2_PORT_MAP_DB*, unsigned, CDB_ATOM_OTERM*, U2B2_PORT_MAP_TYPE_ENUM);

} // namespace U2B2_IOSS_TB_UTILS
