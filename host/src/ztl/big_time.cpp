/*
 * Holds a time as whole picoseconds or a frequency as whole hertz, and refuses rather than rounds
 * what does not fit. The constructor and set_time() both look up the unit's row and scale by its
 * power of ten. On failure the constructor reports an internal error, while set_time() returns
 * false and leaves the object unchanged.
 */
#include <msg/msg_internal_error.h>
#include <ztl/big_time.h>

#include <cctype>
#include <limits>
#include <optional>
#include <string_view>

namespace {

struct UNIT_ROW {
    const char* text;   // lower case
    BIG_TIME::TIME_UNIT unit;
    BIG_TIME::TIME_UNIT base;
    int power;          // value in the unit = value in the base x 10^power
};

constexpr UNIT_ROW k_units[] = {
    {"fs", BIG_TIME::FS, BIG_TIME::PS, -3},   {"ps", BIG_TIME::PS, BIG_TIME::PS, 0},
    {"ns", BIG_TIME::NS, BIG_TIME::PS, 3},    {"us", BIG_TIME::US, BIG_TIME::PS, 6},
    {"ms", BIG_TIME::MS, BIG_TIME::PS, 9},    {"s", BIG_TIME::S, BIG_TIME::PS, 12},
    {"hz", BIG_TIME::HZ, BIG_TIME::HZ, 0},    {"khz", BIG_TIME::KHZ, BIG_TIME::HZ, 3},
    {"mhz", BIG_TIME::MHZ, BIG_TIME::HZ, 6},  {"ghz", BIG_TIME::GHZ, BIG_TIME::HZ, 9},
};

const UNIT_ROW* l_unit_row(BIG_TIME::TIME_UNIT unit)
{
    for (const UNIT_ROW& row : k_units)
        if (row.unit == unit)
            return &row;
    return nullptr;
}

// Matching ignores case, so "MHz" and "mhz" are the same unit. Empty text matches none.
const UNIT_ROW* l_unit_row(std::string_view text)
{
    std::string lower;
    for (char c : text)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    for (const UNIT_ROW& row : k_units)
        if (lower == row.text)
            return &row;
    return nullptr;
}

// mantissa x 10^power as a whole 64-bit number, or nothing.
std::optional<int64_t> l_scale(__int128 mantissa, int power)
{
    // The limit is symmetric, so the lowest int64_t value is refused as well.
    constexpr __int128 limit = std::numeric_limits<int64_t>::max();
    // Checking after every step stops the product long before it could overflow 128 bits.
    for (; power > 0; --power) {
        mantissa *= 10;
        if (mantissa > limit || mantissa < -limit)
            return std::nullopt;
    }
    // Only exact divisions pass. 2000 fs becomes 2 ps, but 1500 fs is reduced to 15 and then
    // refused.
    for (; power < 0; ++power) {
        if (mantissa % 10 != 0)
            return std::nullopt;
        mantissa /= 10;
    }
    if (mantissa > limit || mantissa < -limit)
        return std::nullopt;
    return int64_t(mantissa);
}

} // namespace

BIG_TIME::BIG_TIME(int64_t value, TIME_UNIT unit)
{
    const UNIT_ROW* row = l_unit_row(unit);
    if (row == nullptr)
        MSG_INTERNAL_ERROR::report("unit is a time or frequency unit", "BIG_TIME", "host/src/ztl/big_time", __LINE__);
    const std::optional<int64_t> scaled = l_scale(value, row->power);
    if (!scaled)
        MSG_INTERNAL_ERROR::report("value is a whole number of the base unit within 64 bits", "BIG_TIME",
                                   "host/src/ztl/big_time", __LINE__);
    m_unit = row->base;
    m_value = *scaled;
}

bool BIG_TIME::set_time(const std::string& text, bool allow_frequency)
{
    size_t i = 0;
    const auto skip_blanks = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
    };
    skip_blanks();
    bool negative = false;
    // Blanks are not skipped after the sign, so "- 5 ns" has no digits and fails.
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    __int128 mantissa = 0;
    int power = 0;
    int digits = 0;
    bool point = false;
    // A second point ends the number and becomes part of the unit text, which then matches no
    // unit.
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        // With at most 36 digits the mantissa stays below 10^36, leaving room for the first
        // multiplication in l_scale(). Leading zeros count too.
        if (++digits > 36)
            return false;
        mantissa = mantissa * 10 + (c - '0');
        if (point)
            --power;
    }
    if (digits == 0)
        return false;
    skip_blanks();
    size_t end = text.size();
    while (end > i && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    const UNIT_ROW* row = l_unit_row(std::string_view(text).substr(i, end - i));
    if (row == nullptr || (row->base == HZ && !allow_frequency))
        return false;
    // "1.25 ns" arrives as mantissa 125 and power -2. The unit adds 3, so 125 x 10^1 gives 1250
    // ps.
    const std::optional<int64_t> value = l_scale(negative ? -mantissa : mantissa, power + row->power);
    if (!value)
        return false;
    // The members are written only after every check has passed.
    m_unit = row->base;
    m_value = *value;
    return true;
}

std::string BIG_TIME::to_string() const
{
    if (m_unit == NO_UNIT)
        return "unset";
    return std::to_string(m_value) + (m_unit == HZ ? " Hz" : " ps");
}

int BIG_TIME::compare(const BIG_TIME& a, const BIG_TIME& b)
{
    // Picoseconds and hertz have no common order, so mixed units are reported as an error.
    if (a.get_unit() != b.get_unit())
        MSG_INTERNAL_ERROR::report("a.get_unit() == b.get_unit()", "BIG_TIME", "host/src/ztl/big_time", __LINE__);
    return a.m_value < b.m_value ? -1 : a.m_value > b.m_value ? 1 : 0;
}
