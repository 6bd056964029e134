// A vector of bits, bit 0 first. Its text form writes the highest bit first, so the last
// character of a bit text is bit 0 ("110" is bits 2 and 1 set).
//
// Checks (internal errors, tag "ZTL", source ztl_bool_vector_sys): a null bit text ("bit_str != 0"),
// a character other than '0' and '1' ("Invalid character seen in ZTL_BOOL_VECTOR::operator ="),
// a bit index outside the vector ("index < size()") and a range that starts outside it
// ("start_idx < size()", so every range operation on an empty vector is an error).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ZTL_BOOL_VECTOR {
public:
    ZTL_BOOL_VECTOR() = default;
    explicit ZTL_BOOL_VECTOR(size_t size, bool value = false) : m_bits(size, value) {}

    ZTL_BOOL_VECTOR& operator=(const char* bit_str);

    size_t size() const { return m_bits.size(); }
    bool empty() const { return m_bits.empty(); }
    void resize(size_t size, bool value = false) { m_bits.resize(size, value); }

    bool get_bit(size_t index) const;
    void set_bit(size_t index, bool value);
    bool operator[](size_t index) const { return get_bit(index); }

    // Bits start_idx, start_idx + 1, ... as an unsigned number (bit start_idx lowest); count is
    // cut to the end of the vector and to 64 bits.
    uint64_t get_value(size_t start_idx, size_t count) const;
    // Sets the bits of that range from the low bits of value; bits past the end are not made.
    void set_value(size_t start_idx, size_t count, uint64_t value);

    std::string to_string() const;

    friend bool operator==(const ZTL_BOOL_VECTOR& a, const ZTL_BOOL_VECTOR& b) { return a.m_bits == b.m_bits; }
    friend bool operator!=(const ZTL_BOOL_VECTOR& a, const ZTL_BOOL_VECTOR& b) { return !(a == b); }

private:
    size_t range_count(size_t start_idx, size_t count) const;

    std::vector<bool> m_bits;
};
