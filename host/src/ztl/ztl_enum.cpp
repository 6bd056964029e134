/*
 * Translates between enum values and their names with a common prefix removed. The constructor
 * fills a row list and two lookup maps, refusing duplicates on either side, and cname reads a name
 * back through the translator.
 */
#include <msg/msg_internal_error.h>
#include <ztl/ztl_enum.h>

#include <cstring>

namespace {

[[noreturn]] void l_table_error(const std::string& text)
{
    MSG_INTERNAL_ERROR::report(text.c_str(), "ZTL", "host/src/ztl/ztl_enum", __LINE__);
}

} // namespace

ZTL_ENUM_TRANSLATOR_BASE::ZTL_ENUM_TRANSLATOR_BASE(const char* type_name, const char* strip_prefix,
                                                   std::vector<std::pair<int, const char*>> rows)
    : m_type_name(type_name)
{
    const size_t prefix_length = std::strlen(strip_prefix);
    m_rows.reserve(rows.size());
    for (const auto& [value, enumerator] : rows) {
        // An enumerator equal to the prefix is refused too, since it would leave an empty name.
        if (std::strncmp(enumerator, strip_prefix, prefix_length) != 0 || enumerator[prefix_length] == '\0')
            l_table_error(m_type_name + ": " + enumerator + " does not begin with " + strip_prefix);
        std::string name = enumerator + prefix_length;
        if (!m_by_name.try_emplace(name, value).second)
            l_table_error(m_type_name + ": two values named " + name);
        // The size before the push_back below is the index this row is about to get.
        if (!m_by_value.try_emplace(value, m_rows.size()).second)
            l_table_error(m_type_name + ": two names for value " + std::to_string(value));
        m_rows.push_back({value, std::move(name)});
    }
}

std::optional<int> ZTL_ENUM_TRANSLATOR_BASE::find_value(std::string_view name) const
{
    const auto it = m_by_name.find(std::string(name));
    return it == m_by_name.end() ? std::nullopt : std::optional<int>(it->second);
}

const char* ZTL_ENUM_TRANSLATOR_BASE::find_name(int value) const
{
    const auto it = m_by_value.find(value);
    // The pointer refers to text owned by m_rows, so it must not outlive the translator.
    return it == m_by_value.end() ? nullptr : m_rows[it->second].name.c_str();
}

ZTL_ENUM_BASE::~ZTL_ENUM_BASE() = default;

const char* ZTL_ENUM_BASE::cname() const
{
    // Callers get empty text, not null, here and for a value without a name.
    if (!m_valid || m_translator == nullptr)
        return "";
    const char* name = m_translator->find_name(m_value);
    return name ? name : "";
}
