// Text formatting on the host's allocators.
#pragma once

#include <string>

namespace MEM_DETAIL {

// The printf-style text of format and its arguments (a null format gives "").
std::string stl_raw_sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace MEM_DETAIL
