/*
 * Writes numbered text dumps of the placer's device and design models when dumping is switched on.
 * Both dump methods build a file name from the cleaned tag and their own counter, announce it as a
 * debug message, then have the model write itself. With dumping off they return at once and use up
 * no number.
 */
#include "cpll_debug_output.h"

#include "cpll_gen6.h"
#include "cpll_util.h"
#include "kestavon_fmt.h"
#include "msg_vdebug.h"

#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>
#include <gen/mem_initializer.h>

namespace {

const MEM_INITIALIZER s_mem_initializer("CPLL");

// Plain ranges keep the answer independent of the locale; bytes outside ASCII are refused.
bool l_is_file_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

} // namespace

namespace CPLL_DEBUG_OUTPUT {

// A null tag counts as empty. Both "a/b" and "a b" become "a_b"; the dump number keeps such files
// apart.
std::string file_name_safe_tag(const char* tag)
{
    std::string safe = tag != nullptr ? tag : "";
    for (char& c : safe)
        if (!l_is_file_name_char(c))
            c = '_';
    return safe;
}

std::string dump_file_name(const char* format, const char* tag, int number)
{
    return KESTAVON::fmt_sprintf(format, file_name_safe_tag(tag), number);
}

} // namespace CPLL_DEBUG_OUTPUT

void CPLL_GEN6::debug_dump_device(const char* tag) const
{
    static int dump_num = 0;
    if (!m_dump)
        return;
    const std::string file_name = CPLL_DEBUG_OUTPUT::dump_file_name("dev_%s%d.txt", tag, dump_num);
    msg_vdebug_impl(2, "%s", KESTAVON::fmt_sprintf("CPLL_GEN6: Dumping device into %s", file_name).c_str());
    if (m_fpp_device == nullptr)
        cpll_internal_error("m_fpp_device != NULL", "periph/cpll/cpll_debug_output", __LINE__);
    m_fpp_device->write(file_name.c_str(), true);
    // Advanced only after the write, so a dump that ends in the internal error above takes no
    // number.
    ++dump_num;
}

void CPLL_GEN6::debug_dump_design(const char* tag) const
{
    static int dump_num = 0;
    if (!m_dump)
        return;
    const std::string file_name = CPLL_DEBUG_OUTPUT::dump_file_name("des_%s%d.txt", tag, dump_num);
    msg_vdebug_impl(2, "%s", KESTAVON::fmt_sprintf("CPLL_GEN6: Dumping design into %s", file_name).c_str());
    if (m_fpp_design == nullptr)
        cpll_internal_error("m_fpp_design != NULL", "periph/cpll/cpll_debug_output", __LINE__);
    m_fpp_design->write(file_name.c_str());
    ++dump_num;
}
