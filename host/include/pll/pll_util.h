// The host's PLL settings advisor.
#pragma once

class CDB_ATOM_DYNAMIC;

namespace PLL_UTIL {

// Whether the PLL's counter and bandwidth settings are the best the host knows for its
// frequencies. This host has no advisor: it notes the question in the journal (category
// "pll_util": "are_settings_optimal <atom path>") and answers true. A null atom answers false.
bool are_settings_optimal(const CDB_ATOM_DYNAMIC* atom);

} // namespace PLL_UTIL
