#include <dev/dev_io_standard.h>

#include <map>
#include <string>

const char* dstr_get_debug_string(DEV_IO_STANDARD_ENUM standard)
{
    // Names are made once per value and kept, so the pointer handed out stays valid.
    static std::map<int, std::string> names;
    auto [it, added] = names.try_emplace(int(standard));
    if (added)
        it->second = standard == DEV_IO_STANDARD_NONE ? "IO_STANDARD_NONE" : "IO_STANDARD_" + std::to_string(int(standard));
    return it->second.c_str();
}
