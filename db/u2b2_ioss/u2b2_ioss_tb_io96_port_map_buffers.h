// Top-level maps of the TB IO96 creator for I/O buffers, and the single-terminal and named-port
// maps the other top-level and timing maps build on. Each ties an atom terminal to the top-level
// block port (BLC port) that the routing reaches from it: the configuration's routed network
// first where the map says so, else the route search; the port is the lower-case BLC port text of
// the gid found, interned in namespace 1, on the configuration's own block.
//
// Port kinds: input buffer output 114 (core side) and input 10 (pad side); output buffer inputs 9
// (data) and 22 (output enable), output 114; pseudo-differential output inputs 10 and 850. All
// at bus index 0.
//
// A terminal the atom does not have is skipped; a terminal without a top-level port gets no entry
// and one debug text (level 2). An input buffer without output 114 gets no entry for it, and still
// loses the entry of input 10. An output-buffer or pseudo-differential input without a routing
// element gets the missing-port text (output buffer) or loses its entry (pseudo-differential).
//
// Checks: "port_map_type == U2B2_PORT_MAP_TYPE_TOP_LEVEL" (input buffer of another pass) and
// "re_gid != DEV_ILLEGAL_GLOBAL_ID" (a single terminal or named port without a routing element).
#pragma once

#include <u2b2/u2b2_port_map.h>

#include <string>

class CDB_ATOM_ITERM;
class CDB_ATOM_OTERM;
class DBCM_DEVICE;
class DYGR_ROUTE_INFO;
class U2B2_CONFIG;

namespace U2B2_IOSS_UTILS {

// The route information of the current device's die.
const DYGR_ROUTE_INFO* l_get_route_info();

void l_port_map_ibuf(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, U2B2_PORT_MAP_TYPE_ENUM type,
                     const DBCM_DEVICE* device);
void l_port_map_obuf(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, U2B2_PORT_MAP_TYPE_ENUM type,
                     const DBCM_DEVICE* device);
void l_port_map_pseudo_diff_out(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                                U2B2_PORT_MAP_TYPE_ENUM type, const DBCM_DEVICE* device);

// One terminal: routed network, then the single-result search, in the terminal's direction.
void l_port_map_input_term(const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, U2B2_PORT_MAP_TYPE_ENUM type,
                           const DBCM_DEVICE* device, const CDB_ATOM_ITERM* term);
void l_port_map_output_term(const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, U2B2_PORT_MAP_TYPE_ENUM type,
                            const DBCM_DEVICE* device, const CDB_ATOM_OTERM* term);
// The terminal behind a block port of the atom's location given by name: the input form searches
// fan-in only, the output form the routed network first.
void l_port_map_input_port(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                           U2B2_PORT_MAP_TYPE_ENUM type, const DBCM_DEVICE* device, const std::string& name);
void l_port_map_output_port(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                            U2B2_PORT_MAP_TYPE_ENUM type, const DBCM_DEVICE* device, const std::string& name);

// Enters the terminal for the top-level port of the gid (l_map_term: nothing for an unconnected
// terminal).
void l_map_term_on_gid(U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device, const U2B2_CONFIG* config, unsigned atom_id,
                       const CDB_ATOM_ITERM* term, unsigned gid, U2B2_PORT_MAP_TYPE_ENUM type);
void l_map_term_on_gid(U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device, const U2B2_CONFIG* config, unsigned atom_id,
                       const CDB_ATOM_OTERM* term, unsigned gid, U2B2_PORT_MAP_TYPE_ENUM type);
// The debug text (level 2) of a terminal without a top-level port: the format filled with the gid.
void l_report_missing_port(const char* format, unsigned gid);

} // namespace U2B2_IOSS_UTILS
