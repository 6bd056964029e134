/*
 * Interns texts as small ids in one process-wide table, so equal text in the same namespace yields
 * the same symbol. Namespaces are entries of the same table, marked by a namespace id of 0. The
 * use() calls add what is missing, the get() calls only look it up, and the name functions read an
 * entry back by its id.
 */
#include <msg/msg_internal_error.h>
#include <zsym/zsym.h>

#include "sim/load_state.h"

#include <deque>
#include <string>
#include <unordered_map>

namespace {

struct ENTRY {
    uint32_t name_space;   // 0 for a namespace
    std::string text;
};

struct TABLE {
    std::deque<ENTRY> entries{ENTRY{0, ""}};   // id 0 is the null symbol; a deque keeps cname() stable
    std::unordered_map<std::string, uint32_t> index;

    static std::string key(uint32_t ns, const char* text)
    {
        std::string k = std::to_string(ns);
        // The separator keeps number and text apart. Without it, namespace 1 with "2x" and
        // namespace 12 with "x" would share the key "12x".
        k += '\x1f';
        k += text;
        return k;
    }

    uint32_t find(uint32_t ns, const char* text) const
    {
        // A miss gives 0, the id of the null symbol, so callers can pass the result straight to
        // from_id().
        const auto it = index.find(key(ns, text));
        return it == index.end() ? 0 : it->second;
    }

    uint32_t intern(uint32_t ns, const char* text)
    {
        // The new id is the table size before the push, so the entry must be appended at once to
        // sit at that position. The first text gets id 1.
        auto [it, added] = index.try_emplace(key(ns, text), uint32_t(entries.size()));
        if (added)
            entries.push_back({ns, text});
        return it->second;
    }
};

TABLE& l_table()
{
    static TABLE table;
    return table;
}

uint32_t l_namespace_id(ZSYM ns, const char* what)
{
    // Null needs its own test: entry 0 also has namespace 0 and would otherwise pass as a
    // namespace.
    if (ns.is_null() || l_table().entries[ns.id()].name_space != 0)
        MSG_INTERNAL_ERROR::report(what, "ZSYM", "host/src/zsym/zsym", __LINE__);
    return ns.id();
}

} // namespace

ZSYM ZSYM::use_namespace(const char* name)
{
    return from_id(l_table().intern(0, name ? name : ""));
}

ZSYM ZSYM::use(ZSYM name_space, const char* text)
{
    return from_id(l_table().intern(l_namespace_id(name_space, "name_space is a namespace"), text ? text : ""));
}

ZSYM ZSYM::use(unsigned numbered_namespace, const char* text)
{
    return use(use_namespace(zsym_get_debug_string(numbered_namespace)), text);
}

ZSYM ZSYM::get(ZSYM name_space, const char* text)
{
    // A null namespace just finds nothing here, whereas use() reports an internal error for it.
    if (name_space.is_null())
        return ZSYM();
    return from_id(l_table().find(l_namespace_id(name_space, "name_space is a namespace"), text ? text : ""));
}

ZSYM ZSYM::get(unsigned numbered_namespace, const char* text)
{
    // If the namespace was never interned, no symbol in it can exist, so the answer is null.
    const uint32_t ns = l_table().find(0, zsym_get_debug_string(numbered_namespace));
    return ns == 0 ? ZSYM() : from_id(l_table().find(ns, text ? text : ""));
}

const char* ZSYM::cname() const
{
    const TABLE& t = l_table();
    return m_id < t.entries.size() ? t.entries[m_id].text.c_str() : "";
}

std::string ZSYM::full_name() const
{
    const ZSYM ns = get_namespace();
    // A namespace prints bare, any other symbol with its prefix, such as REGISTER::clk.
    return ns.is_null() ? name() : ns.name() + "::" + name();
}

ZSYM ZSYM::get_namespace() const
{
    const TABLE& t = l_table();
    return m_id < t.entries.size() ? from_id(t.entries[m_id].name_space) : ZSYM();
}

const char* zsym_get_debug_string(unsigned numbered_namespace)
{
    switch (numbered_namespace) {
    case ZSYM_NS_CONFIG_MODEL: return "BCM";
    case ZSYM_NS_CGA_PARAM: return "CGA_PARAM";
    case ZSYM_NS_IPORT: return "DB_IPORT";
    case ZSYM_NS_OPORT: return "DB_OPORT";
    case ZSYM_NS_ATOM_TYPE: return "ATOM_TYPE";
    case ZSYM_NS_BASIC_TYPE: return "ATOM_BASIC_TYPE";
    case ZSYM_NS_LOCATION_ELEMENT: return "LOCATION_ELEMENT";
    case ZSYM_NS_CGA_ENUM_VALUE: return "CGA_ENUM_VALUE";
    default: break;
    }
    static thread_local std::string unknown;
    unknown = "ZSYM_NAMESPACE_" + std::to_string(numbered_namespace);
    // Interned so that the pointer outlives the next call.
    return ZSYM::use_namespace(unknown.c_str()).cname();
}

void zsym_scoped_symbol_check(ZSYM symbol, ZSYM name_space)
{
    if (symbol.get_namespace() != name_space) {
        const std::string text =
            "Symbol " + symbol.full_name() + " does not belong to namespace " + name_space.name();
        MSG_INTERNAL_ERROR::report(text.c_str(), "ZSYM", "host/include/zsym/zsym.h", __LINE__);
    }
}

// The null entry is counted, so the result is 1 before anything is interned.
size_t sim::interned_symbols() { return l_table().entries.size(); }
