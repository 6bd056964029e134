/*
 * Hands out one shared default segment and formats printf-style text into a string.
 */
#include <gen/mem_manager.h>

class MEM_SEGMENT {};

MEM_SEGMENT* MEM_MANAGER::get_default_segment()
{
    static MEM_SEGMENT segment;
    return &segment;
}

#include <gen/mem_detail.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

std::string MEM_DETAIL::stl_raw_sprintf(const char* format, ...)
{
    if (format == nullptr)
        return {};
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up its argument list, so it works on a copy and leaves args for the
    // second pass.
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    // The size excludes the terminator: abc measures 3 and needs 4 bytes. A formatting error is
    // negative and gives an empty string.
    if (size > 0) {
        std::vector<char> buffer(size_t(size) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        out.assign(buffer.data(), size_t(size));
    }
    va_end(args);
    return out;
}
