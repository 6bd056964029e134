// Shared by the two source files of the tie-off module: its host numbers, keys and file-local
// helpers (each source file gets its own copy). Both report internal errors under one source name.
#pragma once

#include "cpll_util.h"
#include "kestavon_fmt.h"
#include "msg_vdebug.h"

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_node.h>
#include <hdb/hdb_instance_name.h>

#include <cdb/cdb_atom_type.h>
#include <cdb/db_port_type.h>
#include <dev/dev_element.h>

#include <string>

namespace {

inline constexpr const char* k_source = "periph/cpll/cpll_lcell";

inline constexpr const char* k_master_key = "kv4_pll_insert_dprio_clock_tie_off_lcell";
inline constexpr const char* k_set_global_key = "kv4_pll_insert_dprio_clock_tie_off_lcell_set_global";
inline constexpr const char* k_split_key = "kv4_pll_insert_dprio_clock_tie_off_split_lcell";

inline constexpr DB_INPUT_PORT_TYPE k_dprio_clk = DB_INPUT_PORT_TYPE(469);   // index 0
inline constexpr DEV_ELEMENT_ENUM k_iopll_element = DEV_ELEMENT_ENUM(1381);
inline constexpr DEV_ELEMENT_ENUM k_spine_tap_element = DEV_ELEMENT_ENUM(1853);
inline constexpr CDB_ATOM_TYPE k_lcell_type = CDB_ATOM_TYPE(210);
inline constexpr int k_lcell_kind_code = 9;
inline constexpr DB_OUTPUT_PORT_TYPE k_lcell_out = DB_OUTPUT_PORT_TYPE(9);   // index 0
inline constexpr unsigned k_lcell_inputs = 6;
inline constexpr const char* k_lcell_prefix = "dprio_tieoff_lutmask";

[[noreturn]] inline void l_internal_error(const char* text, int line) { cpll_internal_error(text, k_source, line); }

// The filter of the walks over I/O PLLs: not null and an I/O PLL.
inline bool l_is_pll(CDB_ATOM_NODE* atom) { return atom != nullptr && atom->is_iopll(); }

// The partition key: the short hierarchy path of the instance name of the atom's netlist.
inline std::string l_partition_key(const CDB_ATOM_NODE* atom)
{
    std::string key;
    atom->get_parent_netlist()->get_instance_name()->get_short_hpath(&key, 0);
    return key;
}

// Formatted first, then written whole at level 2, only when that level is shown.
template <typename... ARGS>
void l_debug(const char* format, const ARGS&... args)
{
    if (!msg_vdebug_is_enabled(2))
        return;
    const std::string text = KESTAVON::fmt_sprintf(format, args...);
    msg_vdebug_impl(2, "%s", text.c_str());
}

} // namespace
