// The register primitives of the timing maps and the sub-block lookup by which a timing map finds
// the configuration that holds an atom's block.
//
// Register entries. A register key names an internal register of an atom: {atom id, the register
// name in the symbol namespace "REGISTER", index 0, register flag 1, unregister flag 0}. The
// unregister key of an atom is the same record with the empty name and the flags swapped; every
// unregister entry of the atom shares it and adds one clock port to the set of clock ports that
// drive no register of the atom. Clock/data pairs go to the database's register-pair table, and
// only ever as pairs that hold no register. Every entry is a timing entry (map type 0) whose value
// is the BCM port handle of (a configuration's BCM block id, a port name of namespace 1).
//
// Sub-block lookup. The block-level instance path of an atom, lower-cased, becomes a list of
// pieces: the split form turns every "__" into "/" (left to right, no overlap: three underscores
// leave one behind on the piece before) and splits at "/", a run of separators counting as one;
// the GPIO form first turns every "__gpio_wrapper" into "/gpio_wrapper". A map then trims or
// extends the pieces and takes the descendant configuration they name.
//
// Checks: "sub_bcm_id != DBCM_TREE::INVALID" (a block path of do_register_map that names no
// block); a missing sub-configuration is an internal error whose text names it
// (l_get_sub_config); an index pattern that does not occur in the path is an internal error
// (l_index_digit), since a name built without the digit would silently address another port.
// Nothing else: a port name the block lacks is handed to the device unchanged.
#pragma once

#include <u2b2/u2b2_netlist.h>
#include <u2b2/u2b2_port_map.h>
#include <zsym/zsym.h>

#include <string>
#include <vector>

class CDB_ATOM_NODE;
class DBCM_DEVICE;
class U2B2_CONFIG;

namespace U2B2_IOSS_UTILS {

// Other files of the library have file-local routines of some of these names; these live in a
// namespace of their own so that no symbol is shared with them.
inline namespace TB_IO96_REGISTER_MAP {

// Places the named register of the atom on a clock port of the configuration's block.
void l_map_register(U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device, unsigned atom_id, const U2B2_CONFIG* config,
                    const char* clock_port, const char* register_name);
// Records that a clock port of the configuration's block drives no register of the atom (adds an
// unregister entry; removes nothing).
void l_unmap_register(U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device, unsigned atom_id, const U2B2_CONFIG* config,
                      ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> clock_port);
// Places (do_register) or unregisters (otherwise) the named register of the node's atom on a port
// addressed by "block/block/port" below the block tree node block_id ("port" alone: a port of
// that block). The unregister form keeps the name in its key (flags 0 and 1).
void do_register_map(std::string register_name, std::string port_path,
                     const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::NODE>& node, int block_id, U2B2_PORT_MAP_DB* db,
                     const DBCM_DEVICE* device, bool do_register);
// Records that the clock/data pair of a data port and a clock port holds no register of the atom.
void l_map_clock_data_register(U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device, const CDB_ATOM_NODE* atom,
                               const U2B2_CONFIG* data_config, const char* data_port, const U2B2_CONFIG* clock_config,
                               const char* clock_port);
// The register of an eSRAM atom: "esram_reg" on "clk" of the configuration.
void l_register_map_esram(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device);

// The atom's block-level instance path, lower-cased.
std::string l_lower_blc_path(unsigned atom_id);
// The split form and the GPIO form of a (lower-case) path text.
std::vector<std::string> l_split_blc_path(const std::string& path);
std::vector<std::string> l_split_gpio_blc_path(const std::string& path);
// The descendant of config the pieces name; null is the internal error with the text what (the
// missing configuration's name, such as "iossm_config").
U2B2_CONFIG* l_get_sub_config(const U2B2_CONFIG* config, const std::vector<std::string>& pieces, const char* what);
// The digit captured by the first match of pattern (word, underscore, "(\d)") in the text; no
// match is the internal error "<pattern> in <text>".
std::string l_index_digit(const std::string& text, const char* pattern);

// The atom's node in the configuration's netlist; no netlist, no node or a node without atom is
// the internal error "atom".
U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::NODE> l_get_atom_node(const U2B2_CONFIG* config, unsigned atom_id);
// The value of the node's enumeration parameter; 0 when it has none.
int l_get_enum(const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::NODE>& node, unsigned id);

} // namespace TB_IO96_REGISTER_MAP
} // namespace U2B2_IOSS_UTILS
