/*
 * Answers where the running program's file is and what numbered executables are called. A file
 * name set through sim::set_module_filename wins over the system's answer until it is set to empty
 * again.
 */
#include <gen/gen_module.h>

#include "sim/module_filename.h"

#include <filesystem>
#include <map>
#include <system_error>

namespace {

std::string& l_override()
{
    static std::string filename;
    return filename;
}

} // namespace

std::string gen_get_module_filename()
{
    if (!l_override().empty())
        return l_override();
    std::error_code ec;
    // The error_code overload does not throw; a failed read ends as an empty string.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

const char* fstr_get_exe_name(int number)
{
    if (number == 67)
        return "hostsim";
    static std::map<int, std::string> names;
    // The map keeps each string alive, so the returned pointer stays valid; 5 gives exe5.
    return names.try_emplace(number, "exe" + std::to_string(number)).first->second.c_str();
}

void sim::set_module_filename(const std::string& filename)
{
    l_override() = filename;
}
