/*
 * Runs the fmt calls behind the header's templates and turns exceptions into a false result or a
 * readable text. A helper tries the whole format once; after a failure fmt_args_error formats the
 * arguments one by one.
 */
#include "kestavon_fmt.h"

namespace KESTAVON {

bool fmt_sprintf_helper(std::string& out, fmt::string_view format, fmt::printf_args args) noexcept
{
    try {
        out = fmt::vsprintf(format, args);
        return true;
    } catch (...) {
        out = "(unprintable)";
        return false;
    }
}

bool fmt_format_helper(std::string& out, fmt::string_view format, fmt::format_args args) noexcept
{
    try {
        out = fmt::vformat(format, args);
        return true;
    } catch (...) {
        out = "(unprintable)";
        return false;
    }
}

void fmt_args_error(std::string& out, fmt::string_view format, unsigned long count, fmt::format_args args)
{
    out = fmt::format("ERROR: args not compatible with format string\nformat: {}\n", format);
    for (unsigned long i = 0; i < count; ++i) {
        out += fmt::format("arg[{}]: ", i);
        // A brace placeholder naming argument i alone, so that one bad argument spoils only its line.
        const std::string one = fmt::sprintf("{%d}\n", i);
        // For i = 2 the format is "{2}\n"; "arg[2]: " is already in out, so the fallback text
        // completes that line.
        try {
            out += fmt::vformat(one, args);
        } catch (...) {
            out += "(unprintable)\n";
        }
    }
}

} // namespace KESTAVON
