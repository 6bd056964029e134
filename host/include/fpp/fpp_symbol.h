// Symbols and values of the periphery placer.
//
// FPP_SYMBOL is a 32-bit handle of a text interned in the placer's own table (apart from the
// ZSYM namespaces). Id 0 is the null symbol, whose text is empty; interning the empty text gives
// it. Symbols live for the life of the process, so text() references stay valid. Texts match
// case-sensitively. A symbol converts implicitly from a text, interning it, so that a caller may
// write rr_node("OPORT_BUFFEROUT").
//
// FPP_VAL is the value of a resource or a requirement: a symbol or an integer. The null value is
// the null symbol; the lookups of the models take it as "any value".
//
// FPP_LESS_PTR_BY_ID orders pointers to placer objects (locations, routing nodes, cells, links)
// by their id, null first: the key order of every location- or cell-keyed container.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

// The payload of a placer object that was made for no device element or atom.
inline constexpr unsigned FPP_NO_PAYLOAD = 0xFFFFFFFFu;

class FPP_SYMBOL {
public:
    constexpr FPP_SYMBOL() = default;
    FPP_SYMBOL(const char* text) : m_id(use(text).m_id) {}                // NOLINT: implicit by design
    FPP_SYMBOL(const std::string& text) : m_id(use(text).m_id) {}         // NOLINT: implicit by design

    // Interns the text (the empty text and a null pointer give the null symbol).
    static FPP_SYMBOL use(const char* text);
    static FPP_SYMBOL use(const std::string& text) { return use(text.c_str()); }
    // Finds the symbol of a text without interning it: NULL_VALUE() when it was never interned.
    static FPP_SYMBOL lookup(const char* text);
    static FPP_SYMBOL lookup(const std::string& text) { return lookup(text.c_str()); }
    static constexpr FPP_SYMBOL NULL_VALUE() { return FPP_SYMBOL(); }
    static const FPP_SYMBOL FPP_NULL;

    // The texts of all symbols, indexed by id (entry 0 is the null symbol's empty text).
    static const std::deque<std::string>& s_symbol_names;

    constexpr uint32_t id() const { return m_id; }
    constexpr bool is_null() const { return m_id == 0; }
    constexpr explicit operator bool() const { return m_id != 0; }
    const std::string& text() const;
    const char* c_str() const { return text().c_str(); }

    friend constexpr bool operator==(FPP_SYMBOL a, FPP_SYMBOL b) { return a.m_id == b.m_id; }
    friend constexpr bool operator!=(FPP_SYMBOL a, FPP_SYMBOL b) { return a.m_id != b.m_id; }
    // Interning order, not text order.
    friend constexpr bool operator<(FPP_SYMBOL a, FPP_SYMBOL b) { return a.m_id < b.m_id; }

private:
    uint32_t m_id = 0;
};

inline constexpr FPP_SYMBOL FPP_SYMBOL::FPP_NULL{};

template <> struct std::hash<FPP_SYMBOL> {
    size_t operator()(FPP_SYMBOL s) const noexcept { return std::hash<uint32_t>()(s.id()); }
};

class FPP_VAL {
public:
    enum KIND : int { SYMBOL = 0, INT = 1 };

    constexpr FPP_VAL() = default;                                   // the null value
    constexpr FPP_VAL(FPP_SYMBOL symbol) : m_symbol(symbol) {}       // NOLINT: implicit by design
    constexpr explicit FPP_VAL(int value) : m_kind(INT), m_int(value) {}

    constexpr KIND kind() const { return m_kind; }
    constexpr bool is_symbol() const { return m_kind == SYMBOL; }
    constexpr bool is_int() const { return m_kind == INT; }
    constexpr bool is_null() const { return m_kind == SYMBOL && m_symbol.is_null(); }
    // The null symbol for an integer value.
    constexpr FPP_SYMBOL symbol() const { return m_kind == SYMBOL ? m_symbol : FPP_SYMBOL(); }
    // Checks: the value is an integer (internal error "is_int()" otherwise).
    int as_int() const;
    // The symbol's text ("-" for the null value) or "#" and the integer in decimal.
    std::string text() const;

    friend constexpr bool operator==(const FPP_VAL& a, const FPP_VAL& b)
    {
        return a.m_kind == b.m_kind && (a.m_kind == SYMBOL ? a.m_symbol == b.m_symbol : a.m_int == b.m_int);
    }
    friend constexpr bool operator!=(const FPP_VAL& a, const FPP_VAL& b) { return !(a == b); }
    // Symbols (in interning order) before integers (in numeric order).
    friend constexpr bool operator<(const FPP_VAL& a, const FPP_VAL& b)
    {
        if (a.m_kind != b.m_kind)
            return a.m_kind < b.m_kind;
        return a.m_kind == SYMBOL ? a.m_symbol < b.m_symbol : a.m_int < b.m_int;
    }

private:
    KIND m_kind = SYMBOL;
    FPP_SYMBOL m_symbol;
    int m_int = 0;
};

template <typename T>
struct FPP_LESS_PTR_BY_ID {
    bool operator()(const T* a, const T* b) const
    {
        if (a == nullptr || b == nullptr)
            return a == nullptr && b != nullptr;
        return a->id() < b->id();
    }
};
