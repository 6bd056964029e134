// The look-up-table remapping that follows a moved PLL output counter. After an output rotation
// moved a counter of a PLL from one index to another, the look-up tables that the PLL's outputs
// feed and whose masks were written for the old counter are to be remapped.
//
// The stand-in records, and changes no mask: each call adds (PLL atom id -> from, to, family) to
// the caller's map and journals it (category "rotation": "lutmask remap <pll path>: counter
// <from> -> <to>"). It answers false, recording nothing, for a null editor, map or PLL.
#pragma once

#include <dev/dev_family.h>

#include <map>

class AMM_ATOM_MOD_UTILITY;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;

// One remapped counter of a PLL.
struct PCC_ROTATED_PLL_OUTPUT_COUNTER_STRUCT {
    unsigned from_index = 0;
    unsigned to_index = 0;
    DEV_FAMILY_ENUM family = DEV_FAMILY_INVALID;
};

class PCC_LUTMASK_REMAP_UTIL {
public:
    // The map is keyed by the PLL atom's id; oterm, when given, limits the remap to the tables
    // that output drives.
    static bool post_process_pll_output_counter_remap_lut_op(
        AMM_ATOM_MOD_UTILITY* amm, std::multimap<unsigned, PCC_ROTATED_PLL_OUTPUT_COUNTER_STRUCT>* rotated_counter_map,
        CDB_ATOM_NODE* pll, CDB_ATOM_OTERM* oterm, unsigned from_index, unsigned to_index, DEV_FAMILY_ENUM family);
};
