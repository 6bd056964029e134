// Debug dumps of the placer's device and design models, written by the I/O PLL modules at fixed
// points of their stages when "periph_pll_module_dump" is on (CPLL_GEN6::debug_dump_device and
// debug_dump_design, defined with these helpers).
//
// A dump goes to the process's current directory, created or truncated: "dev_<tag><n>.txt" for
// the device model and "des_<tag><n>.txt" for the design model, n counting the dumps of that kind
// written by any module of the process (from 0, never reset).
#pragma once

#include <string>

namespace CPLL_DEBUG_OUTPUT {

// The tag as it goes into a file name: every character other than a letter, a digit, '_', '-'
// and '.' becomes '_', so that no tag can name a file outside the current directory.
std::string file_name_safe_tag(const char* tag);

// The file name of dump `number`: format ("dev_%s%d.txt", "des_%s%d.txt") filled with the safe
// tag and the number.
std::string dump_file_name(const char* format, const char* tag, int number);

} // namespace CPLL_DEBUG_OUTPUT
