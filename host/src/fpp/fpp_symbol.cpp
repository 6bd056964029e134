/*
 * Gives each distinct text one id in a process-wide table and reads the text back by id. use adds
 * a text it has not met, while lookup only searches and answers the null symbol for an unknown
 * one. Null and empty texts are the null symbol.
 */
#include <fpp/fpp_symbol.h>

#include "fpp_internal.h"

#include <string>
#include <unordered_map>

namespace {

struct TABLE {
    std::deque<std::string> names{std::string()};   // id 0 is the null symbol; a deque keeps texts in place
    std::unordered_map<std::string, uint32_t> index;
};

// Built on first call, so static initializers in other files can create symbols in whatever order
// they run.
TABLE& l_table()
{
    static TABLE table;
    return table;
}

} // namespace

const std::deque<std::string>& FPP_SYMBOL::s_symbol_names = l_table().names;

FPP_SYMBOL FPP_SYMBOL::use(const char* text)
{
    FPP_SYMBOL symbol;
    if (text == nullptr || *text == '\0')
        return symbol;
    TABLE& table = l_table();
    // The new id is the size before the name is added: the first text gets 1, as slot 0 is taken.
    // Both containers must grow together.
    const auto [it, added] = table.index.try_emplace(text, uint32_t(table.names.size()));
    if (added)
        table.names.emplace_back(text);
    symbol.m_id = it->second;
    return symbol;
}

FPP_SYMBOL FPP_SYMBOL::lookup(const char* text)
{
    FPP_SYMBOL symbol;
    if (text == nullptr || *text == '\0')
        return symbol;
    const TABLE& table = l_table();
    const auto it = table.index.find(text);
    if (it != table.index.end())
        symbol.m_id = it->second;
    return symbol;
}

const std::string& FPP_SYMBOL::text() const
{
    return l_table().names[m_id];
}

int FPP_VAL::as_int() const
{
    if (m_kind != INT)
        fpp_internal_error("is_int()", "host/src/fpp/fpp_symbol", __LINE__);
    return m_int;
}

std::string FPP_VAL::text() const
{
    // The mark sets numbers apart from symbols: the integer 5 gives #5.
    if (m_kind == INT)
        return "#" + std::to_string(m_int);
    return m_symbol.is_null() ? std::string("-") : m_symbol.text();
}
