/*
 * Stores bits in a vector and converts them to and from text in which bit 0 is the rightmost
 * character. Assignment and to_string use the same reversed order, so text survives a round trip.
 * Runs of bits move through a uint64_t, clipped by range_count, and bad input is reported through
 * l_check.
 */
#include <msg/msg_internal_error.h>
#include <ztl/ztl_bool_vector.h>

#include <algorithm>

namespace {

void l_check(bool condition, const char* text, int line)
{
    if (!condition)
        MSG_INTERNAL_ERROR::report(text, "ZTL", "ztl_bool_vector_sys", line);
}

} // namespace

ZTL_BOOL_VECTOR& ZTL_BOOL_VECTOR::operator=(const char* bit_str)
{
    l_check(bit_str != nullptr, "bit_str != 0", __LINE__);
    const std::string text(bit_str);
    std::vector<bool> bits(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The last character becomes bit 0: "110" gives bits[0] = 0, bits[1] = 1 and bits[2] = 1.
        const char c = text[text.size() - 1 - i];
        l_check(c == '0' || c == '1', "Invalid character seen in ZTL_BOOL_VECTOR::operator =", __LINE__);
        bits[i] = c == '1';
    }
    m_bits = std::move(bits);
    return *this;
}

bool ZTL_BOOL_VECTOR::get_bit(size_t index) const
{
    l_check(index < size(), "index < size()", __LINE__);
    return m_bits[index];
}

void ZTL_BOOL_VECTOR::set_bit(size_t index, bool value)
{
    l_check(index < size(), "index < size()", __LINE__);
    m_bits[index] = value;
}

size_t ZTL_BOOL_VECTOR::range_count(size_t start_idx, size_t count) const
{
    l_check(start_idx < size(), "start_idx < size()", __LINE__);
    // Clips the run to the bits present and to the width of uint64_t: with 10 bits, start 8 and
    // count 5 give 2.
    return std::min({count, size() - start_idx, size_t(64)});
}

uint64_t ZTL_BOOL_VECTOR::get_value(size_t start_idx, size_t count) const
{
    const size_t n = range_count(start_idx, count);
    uint64_t value = 0;
    for (size_t i = 0; i < n; ++i)
        value |= uint64_t(m_bits[start_idx + i]) << i;
    return value;
}

void ZTL_BOOL_VECTOR::set_value(size_t start_idx, size_t count, uint64_t value)
{
    const size_t n = range_count(start_idx, count);
    for (size_t i = 0; i < n; ++i)
        m_bits[start_idx + i] = (value >> i) & 1;
}

std::string ZTL_BOOL_VECTOR::to_string() const
{
    std::string text(size(), '0');
    for (size_t i = 0; i < size(); ++i)
        text[size() - 1 - i] = m_bits[i] ? '1' : '0';
    return text;
}
