// What a location offers (FPP_RESOURCE) and what a cell asks of it (FPP_REQUIREMENT).
//
// A resource is named by a symbol and has one of four kinds:
//   simple    one value;                     create_simple(symbol, value, capacity, weight)
//   constant  one value, served count times;  create_constant(symbol, value, count)
//   range     the integers low..high, one of them per location;  create_range(symbol, low, high, capacity)
//   option    a set of values, one of them across every location that shares the object;
//             create_option(symbol, options, capacity)
// The integers are kept as given; capacity() is the third (the count of a constant), weight()
// the fourth integer of a simple resource (0 for the other kinds). The placer reads them.
//
// A factory gives a new object that nobody owns yet: FPP_LOCATION::add_resource(resource, true)
// hands it to the location's device. One object may sit on several locations (the others add it
// with false); it is then one shared resource, not a copy.
//
// A requirement FPP_REQUIREMENT(symbol, value, count, flags) asks for a resource of that symbol
// offering that value (the null value: any value of it); count and flags are kept as given.
#pragma once

#include <fpp/fpp_symbol.h>

#include <vector>

class FPP_RESOURCE {
public:
    enum KIND : int { SIMPLE = 0, CONSTANT = 1, RANGE = 2, OPTION = 3 };

    static FPP_RESOURCE* create_simple(FPP_SYMBOL symbol, FPP_VAL value, int capacity, int weight);
    static FPP_RESOURCE* create_constant(FPP_SYMBOL symbol, FPP_VAL value, int count);
    static FPP_RESOURCE* create_range(FPP_SYMBOL symbol, int low, int high, int capacity);
    static FPP_RESOURCE* create_option(FPP_SYMBOL symbol, const std::vector<FPP_VAL>& options, int capacity);

    FPP_RESOURCE(const FPP_RESOURCE&) = delete;
    FPP_RESOURCE& operator=(const FPP_RESOURCE&) = delete;

    KIND kind() const { return m_kind; }
    FPP_SYMBOL symbol() const { return m_symbol; }
    // The value of a simple or constant resource; the null value for the other kinds.
    const FPP_VAL& value() const { return m_value; }
    // The values of an option resource, as given; empty for the other kinds.
    const std::vector<FPP_VAL>& options() const { return m_options; }
    int low() const { return m_low; }
    int high() const { return m_high; }
    int capacity() const { return m_capacity; }
    int weight() const { return m_weight; }

    // Whether a requirement of this value can be met by the resource: the null value always; a
    // simple or constant resource its own value; a range an integer from low to high; an option
    // resource one of its options.
    bool offers(const FPP_VAL& value) const;

private:
    FPP_RESOURCE(KIND kind, FPP_SYMBOL symbol) : m_kind(kind), m_symbol(symbol) {}

    KIND m_kind;
    FPP_SYMBOL m_symbol;
    FPP_VAL m_value;
    std::vector<FPP_VAL> m_options;
    int m_low = 0;
    int m_high = 0;
    int m_capacity = 0;
    int m_weight = 0;
};

class FPP_REQUIREMENT {
public:
    FPP_REQUIREMENT(FPP_SYMBOL symbol, FPP_VAL value, int count, int flags)
        : m_symbol(symbol), m_values{value}, m_count(count), m_flags(flags) {}

    FPP_SYMBOL symbol() const { return m_symbol; }
    const FPP_VAL& value() const { return m_values.front(); }
    // The requirement's values (one).
    const std::vector<FPP_VAL>& values() const { return m_values; }
    int count() const { return m_count; }
    int flags() const { return m_flags; }

    // Whether this requirement is on symbol with value (the null value matches every value).
    bool matches(FPP_SYMBOL symbol, const FPP_VAL& value) const
    {
        return m_symbol == symbol && (value.is_null() || m_values.front() == value);
    }

private:
    FPP_SYMBOL m_symbol;
    std::vector<FPP_VAL> m_values;
    int m_count;
    int m_flags;
};
