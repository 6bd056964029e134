// Interned symbols. A ZSYM is a 32-bit handle of a text interned in a namespace; namespaces are
// themselves symbols. The host's numbered namespaces are the named namespaces whose names are
// their debug strings (zsym_get_debug_string), so ZSYM::use(8, "x") and
// ZSYM::use(ZSYM::use_namespace(zsym_get_debug_string(8)), "x") are the same symbol.
//
// Symbols live for the life of the process; cname() pointers stay valid.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class ZSYM {
public:
    constexpr ZSYM() = default;

    static ZSYM use_namespace(const char* name);
    static ZSYM use(ZSYM name_space, const char* text);
    static ZSYM use(unsigned numbered_namespace, const char* text);
    static ZSYM use(ZSYM name_space, const std::string& text) { return use(name_space, text.c_str()); }
    static ZSYM use(unsigned numbered_namespace, const std::string& text) { return use(numbered_namespace, text.c_str()); }
    // Looks a symbol up without interning it: the null symbol when the text is not there.
    static ZSYM get(ZSYM name_space, const char* text);
    static ZSYM get(unsigned numbered_namespace, const char* text);
    static ZSYM from_id(uint32_t id) { ZSYM s; s.m_id = id; return s; }

    bool is_null() const { return m_id == 0; }
    explicit operator bool() const { return m_id != 0; }
    uint32_t id() const { return m_id; }
    const char* cname() const;              // "" for the null symbol
    std::string name() const { return cname(); }
    std::string full_name() const;          // "namespace::text"
    ZSYM get_namespace() const;             // null for a namespace and for the null symbol

    friend bool operator==(ZSYM a, ZSYM b) { return a.m_id == b.m_id; }
    friend bool operator!=(ZSYM a, ZSYM b) { return a.m_id != b.m_id; }
    friend bool operator<(ZSYM a, ZSYM b) { return a.m_id < b.m_id; }

private:
    uint32_t m_id = 0;
};

template <> struct std::hash<ZSYM> {
    size_t operator()(ZSYM s) const noexcept { return std::hash<uint32_t>()(s.id()); }
};

// The name of a numbered namespace of the host (an unknown number gives "ZSYM_NAMESPACE_<n>").
const char* zsym_get_debug_string(unsigned numbered_namespace);

// Numbered namespaces of the host.
enum ZSYM_NAMESPACE_ENUM : unsigned {
    ZSYM_NS_CONFIG_MODEL = 1,
    ZSYM_NS_CGA_PARAM = 7,
    ZSYM_NS_IPORT = 8,
    ZSYM_NS_OPORT = 9,
    ZSYM_NS_ATOM_TYPE = 10,
    ZSYM_NS_BASIC_TYPE = 11,
    ZSYM_NS_LOCATION_ELEMENT = 12,
    ZSYM_NS_CGA_ENUM_VALUE = 14,
};

// A symbol bound to one namespace. TAG names the namespace: TAG::name_space() returns it.
// Building one from a symbol of another namespace is an internal error.
void zsym_scoped_symbol_check(ZSYM symbol, ZSYM name_space);

template <typename TAG>
class ZSYM_SCOPED_SYMBOL {
public:
    ZSYM_SCOPED_SYMBOL() = default;
    explicit ZSYM_SCOPED_SYMBOL(const char* text) : m_sym(ZSYM::use(TAG::name_space(), text)) {}
    explicit ZSYM_SCOPED_SYMBOL(const ZSYM& sym) : m_sym(sym)
    {
        if (!sym.is_null())
            zsym_scoped_symbol_check(sym, TAG::name_space());
    }
    const ZSYM& sym() const { return m_sym; }
    operator const ZSYM&() const { return m_sym; }
    const char* cname() const { return m_sym.cname(); }
    friend bool operator==(const ZSYM_SCOPED_SYMBOL& a, const ZSYM_SCOPED_SYMBOL& b) { return a.m_sym == b.m_sym; }

private:
    ZSYM m_sym;
};

// Namespace tags found through the debug strings of the host's numbered namespaces.
template <unsigned N>
struct ZSYM_NUMBERED_NAMESPACE {
    static ZSYM name_space()
    {
        static const ZSYM ns = ZSYM::use_namespace(zsym_get_debug_string(N));
        return ns;
    }
};
using CGA_PARAM_NAMESPACE = ZSYM_NUMBERED_NAMESPACE<ZSYM_NS_CGA_PARAM>;
using CGA_ENUM_DATA_VALUE_NAMESPACE = ZSYM_NUMBERED_NAMESPACE<ZSYM_NS_CGA_ENUM_VALUE>;
