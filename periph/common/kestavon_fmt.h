// Formatting into strings through fmt, printf-style (fmt_sprintf) or brace-style. A format that
// does not fit its arguments never throws: the result is a text that starts with
// "ERROR: args not compatible with format string" and lists the format and every argument.
//
// Each plug-in carries its own copy (hidden visibility).
#pragma once

#include <fmt/format.h>
#include <fmt/printf.h>

#include <string>

#define KESTAVON_LOCAL __attribute__((visibility("hidden")))

namespace KESTAVON {

// out = the printf-style result and true; or out = "(unprintable)" and false. Never throws.
KESTAVON_LOCAL bool fmt_sprintf_helper(std::string& out, fmt::string_view format, fmt::printf_args args) noexcept;
// The same for brace-style ("{}") formats.
KESTAVON_LOCAL bool fmt_format_helper(std::string& out, fmt::string_view format, fmt::format_args args) noexcept;
// Rebuilds out as the error block for a format that did not fit its count arguments.
KESTAVON_LOCAL void fmt_args_error(std::string& out, fmt::string_view format, unsigned long count,
                                   fmt::format_args args);

template <typename... ARGS>
std::string fmt_sprintf(fmt::string_view format, const ARGS&... args)
{
    std::string out;
    if (!fmt_sprintf_helper(out, format, fmt::make_printf_args(args...)))
        fmt_args_error(out, format, sizeof...(ARGS), fmt::make_format_args(args...));
    return out;
}

// Brace-style counterpart of fmt_sprintf.
template <typename... ARGS>
std::string fmt_format(fmt::string_view format, const ARGS&... args)
{
    std::string out;
    if (!fmt_format_helper(out, format, fmt::make_format_args(args...)))
        fmt_args_error(out, format, sizeof...(ARGS), fmt::make_format_args(args...));
    return out;
}

} // namespace KESTAVON
