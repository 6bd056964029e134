// The two port-map passes of the TB IO96 creator and what they share: the predicates that steer
// the host's generic top-level step, the per-atom dispatcher that hands every atom of a
// configuration to the map of its kind, and the removal of the entries of an atom's terminals.
//
// Dispatch. The dispatcher reads each atom's basic type (ascending atom id) and takes the first
// row of its table that matches; the row names the maps of the top-level pass (map type 1) and of
// the timing pass (map type 0). A map is reached by its name through l_find_port_map; a map that
// this library does not hold yet is skipped. An atom of a type without a row, and an FF that is
// not a periphery FF, gets the debug text "Port-mapping is currently not supported for <basic
// type> atom placed in a TB IO96 tile" (level 2). A "CPA" atom of the top-level pass is mapped
// only while the setting "lvds_enable_cpa_reconfig" (default off, read for each such atom) is on.
//
// Assumes: the configuration's netlist view exists whenever the configuration holds atoms.
// Checks:  nothing of its own; every map keeps its own checks.
#pragma once

#include <u2b2/u2b2_port_map.h>
#include <zsym/zsym.h>

#include <string>
#include <vector>

class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class DBCM_CHIP;
class DBCM_DEVICE;
class U2B2_CONFIG;

namespace U2B2_IOSS_UTILS {

// The predicates of the generic top-level step, in the order the step takes them.
// N: true unless the atom is an IOSSM, IOPLL, UFI, IO48 PHY clock, CPA, IO SERDES DPA or
// termination atom: the generic step maps those seven kinds, the dispatcher the others.
bool l_port_map_node_predicate(const CDB_ATOM_NODE* atom);
// O1 / I1: the terminals of those kinds the generic step maps on the first pair.
// assume_dprio_lcell_tie_off is the creator's load-time flag
// (s_u2b2_ioss_tb_io96_config_creator_assume_dprio_lcell_tie_off): while it is on, an I/O PLL's
// DPRIO clock (469) goes to I3 rather than I1.
bool l_port_map_oterm_predicate_1(const CDB_ATOM_OTERM* oterm);
bool l_port_map_iterm_predicate_1(const CDB_ATOM_ITERM* iterm, bool assume_dprio_lcell_tie_off);
// O2: an I/O PLL's output 4361 whose every fan-out (traversal 3) is input 854 of an IO12 lane or
// input 14558 of a tile controller (an output without fan-out qualifies). I2 and O3: never.
bool l_port_map_oterm_predicate_2(const CDB_ATOM_OTERM* oterm);
bool l_port_map_iterm_predicate_2(const CDB_ATOM_ITERM* iterm);
bool l_port_map_oterm_predicate_3(const CDB_ATOM_OTERM* oterm);
// I3: an I/O PLL's input 469 while assume_dprio_lcell_tie_off is on.
bool l_port_map_iterm_predicate_3(const CDB_ATOM_ITERM* iterm, bool assume_dprio_lcell_tie_off);

// What a map is handed.
struct PORT_MAP_ARGS {
    U2B2_PORT_MAP_DB* db = nullptr;
    const U2B2_CONFIG* config = nullptr;
    const DBCM_CHIP* chip = nullptr;
    const DBCM_DEVICE* device = nullptr;   // the chip's
    unsigned atom_id = 0;
    CDB_ATOM_NODE* atom = nullptr;
    U2B2_PORT_MAP_TYPE_ENUM type = U2B2_PORT_MAP_TYPE_TOP_LEVEL;
};
using PORT_MAP_FN = void (*)(const PORT_MAP_ARGS& args);

// What the dispatcher does with one atom in one pass: the names of the maps it calls, in order
// (none: nothing), or the debug text (unsupported).
struct PORT_MAP_CHOICE {
    std::vector<std::string> maps;
    bool unsupported = false;
};
// The dispatch of an atom of that basic type (namespace 11) in the pass of that map type (1 top
// level, any other the timing pass). Reads "lvds_enable_cpa_reconfig" for a "CPA" atom of the top
// level.
PORT_MAP_CHOICE l_port_map_choice(const CDB_ATOM_NODE* atom, ZSYM basic_type, U2B2_PORT_MAP_TYPE_ENUM type);
// The map of that name ("l_port_map_ibuf", "l_timing_port_map_cpa", ...); null while this library
// holds no such map.
PORT_MAP_FN l_find_port_map(const std::string& name);

// The register passes the timing pass ends with for the configuration: "l_do_global_register_mapping"
// then "do_ddio_unused_register_mapping" for a configuration with atoms of the five IO96 bank block
// types ("tbio96fs_wr", "tbio96fs_lt_wr", "tbio96pls_wr", "tbio96pls_lt_wr", "tbio96tb5fs_rt_wr");
// none for any other. Run through l_find_port_map with no atom.
std::vector<std::string> l_register_passes(const U2B2_CONFIG* config);

// The dispatcher: every atom of the configuration, ascending id, to its maps.
void l_port_map(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip, U2B2_PORT_MAP_TYPE_ENUM type);

// Removes the entry of every connected output terminal (cdb_is_connected(term, 1)) of the atom:
// unmap for map type 1, timing_unmap for any other.
void unmap_all_oterms(U2B2_PORT_MAP_DB* db, const CDB_ATOM_NODE* atom, U2B2_PORT_MAP_TYPE_ENUM type);
// Removes the entry of one terminal the same way: an input terminal only when it exists and is
// connected (is_connected(false)), an output terminal (which must exist) only when
// cdb_is_connected(term, 1).
void l_unmap_term(U2B2_PORT_MAP_DB* db, unsigned atom_id, const CDB_ATOM_ITERM* term, U2B2_PORT_MAP_TYPE_ENUM type);
void l_unmap_term(U2B2_PORT_MAP_DB* db, unsigned atom_id, const CDB_ATOM_OTERM* term, U2B2_PORT_MAP_TYPE_ENUM type);

} // namespace U2B2_IOSS_UTILS
