// Enumerations of the host's template library: name <-> value translators and typed value holders.
//
// A translator knows the values of one enumeration and a text for each. ztl_get_translator<E>()
// gives the one translator of E; it exists for the generic-atom field enumerations
// (CGA_*_DATA_ENUM, texts are the parameter names) and for every parameter enumeration
// (CDB_*_ENUM, texts are the value names). An enumeration without a translator does not link.
//
// A holder (ZTL_ENUM_BASE, ZTL_ENUM_TYPE<E>) is what an enumeration read fills in: a value, a flag
// saying whether a value was ever put in, and the value's text. A new holder holds 0, not valid;
// a failed read leaves it as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One enumeration's values and texts, untyped.
//
// Checks (internal error, tag "ZTL"): no two rows share a value or a text, and every row's
// enumerator name begins with the prefix that is stripped from it to make its text.
class ZTL_ENUM_TRANSLATOR_BASE {
public:
    struct ROW {
        int value;
        std::string name;
    };

    // rows: (value, enumerator name); each text is the enumerator name without strip_prefix.
    ZTL_ENUM_TRANSLATOR_BASE(const char* type_name, const char* strip_prefix,
                             std::vector<std::pair<int, const char*>> rows);
    ZTL_ENUM_TRANSLATOR_BASE(const ZTL_ENUM_TRANSLATOR_BASE&) = delete;
    ZTL_ENUM_TRANSLATOR_BASE& operator=(const ZTL_ENUM_TRANSLATOR_BASE&) = delete;

    const char* type_name() const { return m_type_name.c_str(); }
    const std::vector<ROW>& rows() const { return m_rows; }

    bool knows(std::string_view name) const { return find_value(name).has_value(); }
    bool knows_value(int value) const { return find_name(value) != nullptr; }
    std::optional<int> find_value(std::string_view name) const;
    // The text of a value; null when the enumeration has no such value.
    const char* find_name(int value) const;

private:
    std::string m_type_name;
    std::vector<ROW> m_rows;
    std::unordered_map<std::string, int> m_by_name;
    std::unordered_map<int, size_t> m_by_value;
};

template <typename E>
class ZTL_ENUM_TRANSLATOR : public ZTL_ENUM_TRANSLATOR_BASE {
public:
    using ZTL_ENUM_TRANSLATOR_BASE::ZTL_ENUM_TRANSLATOR_BASE;

    std::optional<E> to_enum(std::string_view name) const
    {
        const std::optional<int> v = find_value(name);
        return v ? std::optional<E>(static_cast<E>(*v)) : std::nullopt;
    }
    // Null when E has no such value.
    const char* to_string(E value) const { return find_name(static_cast<int>(value)); }
};

// Specialised (declared beside each enumeration, defined in the host) for every enumeration
// that has a translator.
template <typename E>
const ZTL_ENUM_TRANSLATOR<E>& ztl_get_translator();

// The holder of an enumeration value of any enumeration.
class ZTL_ENUM_BASE {
public:
    ZTL_ENUM_BASE() = default;
    ZTL_ENUM_BASE(const ZTL_ENUM_BASE&) = default;
    ZTL_ENUM_BASE& operator=(const ZTL_ENUM_BASE&) = default;
    virtual ~ZTL_ENUM_BASE();

    int get_int_value() const { return m_value; }
    void set_int_value(int value)
    {
        m_value = value;
        m_valid = true;
    }
    bool is_valid() const { return m_valid; }
    // The value's text in the holder's enumeration; "" for a plain ZTL_ENUM_BASE, an invalid
    // holder or a value the enumeration does not have.
    const char* cname() const;

protected:
    explicit ZTL_ENUM_BASE(const ZTL_ENUM_TRANSLATOR_BASE* translator) : m_translator(translator) {}

private:
    int m_value = 0;
    bool m_valid = false;
    const ZTL_ENUM_TRANSLATOR_BASE* m_translator = nullptr;
};

template <typename E>
class ZTL_ENUM_TYPE : public ZTL_ENUM_BASE {
public:
    ZTL_ENUM_TYPE() : ZTL_ENUM_BASE(&ztl_get_translator<E>()) {}
    explicit ZTL_ENUM_TYPE(E value) : ZTL_ENUM_TYPE() { set_value(value); }

    E get_value() const { return static_cast<E>(get_int_value()); }
    void set_value(E value) { set_int_value(static_cast<int>(value)); }
};
