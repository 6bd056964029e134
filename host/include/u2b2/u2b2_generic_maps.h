// The host's generic port-map, register-map and programmable-inversion steps that take callbacks
// from a configuration creator, and the I/O PLL register steps of the IO96B bank.
//
// Each step is recorded: it journals its call (category "generic") and appends one line per call,
// and one per thing it did or asked, to sim::generic_map_calls() (sim/generic_records.h), whose
// texts tests compare. What each step asks of its callbacks is written beside it and in
// host/README.md; none of them writes the chip.
#pragma once

#include <u2b2/u2b2_generic.h>
#include <u2b2/u2b2_port_map.h>

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace U2B2_GENERIC {

// Converts a block-level instance path into the paths of the register blocks behind it, added
// to the set.
using BLC_PATH_CONVERTER = std::function<void(std::string, std::unordered_set<std::string>&)>;
// Unregisters the clock of an unused register half: (db, config, chip, path, register block, atom).
using UNUSED_REGISTER_CALLBACK = std::function<void(U2B2_PORT_MAP_DB*, const U2B2_CONFIG*, const DBCM_CHIP*,
                                                    std::string, std::string, unsigned)>;
// The routing-graph id behind a buffer terminal; 0xFFFFFFFF for none. The flag tells the host the
// terminal's direction as the callback sees it.
using ITERM_ID_CALLBACK = std::function<unsigned(const CDB_ATOM_ITERM*, U2B2_PORT_MAP_DB*, const U2B2_CONFIG*,
                                                 const DBCM_CHIP*, bool&)>;
using OTERM_ID_CALLBACK = std::function<unsigned(const CDB_ATOM_OTERM*, U2B2_PORT_MAP_DB*, const U2B2_CONFIG*,
                                                 const DBCM_CHIP*, bool&)>;
using PATH_FILTER = std::function<bool(const std::string&)>;

// Unregisters the registers the generic register map made: asks the converter about the
// block-level path of every atom of the configuration (ascending id) and records the paths it
// gives.
void register_unmap(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip,
                    const ATOM_DATABASE_ACCESSOR& accessor, const BLC_PATH_CONVERTER& converter);

// The generic programmable-inversion step in the form that leaves inputs to the caller: asks both
// filters about every input terminal of every atom of the configuration (ascending id, terminal
// order) and programs, through rpi_map_iterm with the terminal's inversion flag, the connected
// inputs both filters answer false for. A true answer leaves the input to the caller.
void rpi_map(const U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, DBCM_CHIP* chip, CDB_CHIP_DB_ENTRY_WRAPPER* entry,
             const ITERM_FILTER& first_filter, const ITERM_FILTER& second_filter);

// The generic power map: asks the first node filter about every atom of the configuration
// (ascending id); for an atom it answers true, asks the input-terminal callback about each input
// terminal and the output-terminal callback about each output terminal, and records every id
// other than 0xFFFFFFFF with the flag the callback left. The other filters are asked nothing
// (this host has no modules or terminals of its own to offer them).
void port_map_power(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip,
                    const ATOM_DATABASE_ACCESSOR& accessor, const NODE_FILTER& node_filter_1,
                    const NODE_FILTER& node_filter_2, const OTERM_FILTER& oterm_filter,
                    const ITERM_FILTER& iterm_filter, const UDM_MODULE_FILTER& module_filter,
                    const ITERM_ID_CALLBACK& iterm_id, const OTERM_ID_CALLBACK& oterm_id);

// Checks the power entries: asks the path filter about the block path of the configuration and of
// every block below it and records those it answers true for.
void check_power_port_maps(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip,
                           const ATOM_DATABASE_ACCESSOR& accessor, const PATH_FILTER& path_filter,
                           const UDM_MODULE_FILTER& module_filter);

namespace UTILS {
// Registers (a register pair of the atom) or unregisters the clock port of a block: enters the
// pair into the database with the clock port's handle as clock and the block's own handle
// (DBCM_PORT_HANDLE of the null port) as data, and records the register name. A null block is the
// internal error "block != nullptr" (tag "U2B2").
void do_register_map(U2B2_PORT_MAP_DB* db, const DBCM_CHIP* chip, unsigned atom_id, const U2B2_CONFIG* block,
                     const std::string& clock_port, const std::string& register_name);
void do_register_unmap(U2B2_PORT_MAP_DB* db, const DBCM_CHIP* chip, unsigned atom_id, const U2B2_CONFIG* block,
                       const std::string& clock_port);
// For every (path, register block, atom) the simulation gives (sim::generic_set_unused_registers),
// in that order: the converter is asked about the path, and the callback is called with the path
// and register block as given.
void do_unused_atom_register_unmap(const U2B2_CONFIG* config, const DBCM_CHIP* chip, U2B2_PORT_MAP_DB* db,
                                   const ATOM_DATABASE_ACCESSOR& accessor, const BLC_PATH_CONVERTER& converter,
                                   const UNUSED_REGISTER_CALLBACK& callback);
// The routing-graph id of the block at path below the configuration: what the simulation gives
// for the path's "/"-joined text (sim::generic_set_udm_gid), 0xFFFFFFFF otherwise. The output
// path is set to that text.
unsigned get_gid_from_udm(const U2B2_CONFIG* config, std::shared_ptr<const UDM_DB> udm,
                          const ATOM_DATABASE_ACCESSOR& accessor, const ZSYM_PATH& path, ZSYM_PATH& out_path,
                          const UDM_MODULE* module);
} // namespace UTILS

} // namespace U2B2_GENERIC

// The I/O PLL register steps of the IO96B bank; recorded like the steps above.
namespace U2B2_GH_IOPLL {
void register_map(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip);
void register_unmap(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip,
                    const U2B2_GENERIC::ATOM_DATABASE_ACCESSOR& accessor,
                    const U2B2_GENERIC::BLC_PATH_CONVERTER& converter);
} // namespace U2B2_GH_IOPLL
