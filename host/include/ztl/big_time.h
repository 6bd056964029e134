// A time or a frequency: a signed 64-bit magnitude in a base unit.
//
// Times are held in picoseconds (unit PS), frequencies in hertz (unit HZ, number 7), so the
// magnitude of any frequency is its value in Hz whatever unit its text used ("100 MHz" holds
// 100000000 with unit HZ). A default BIG_TIME has NO_UNIT and magnitude 0.
//
// Texts: a number (sign and decimal point allowed), optional blanks, and a unit, any case:
// fs ps ns us ms s for times, Hz kHz MHz GHz for frequencies. The number must come out as a
// whole number of the base unit that fits 64 bits ("0.5 ps" and "1.5 Hz" are refused).
//
// Checks: ordering two values of different units is an internal error (tag "BIG_TIME",
// "a.get_unit() == b.get_unit()"); so is a constructor value that does not fit 64 bits or is
// not a whole number of the base unit.
#pragma once

#include <cstdint>
#include <string>

class BIG_TIME {
public:
    enum TIME_UNIT : int {
        NO_UNIT = 0,
        FS = 1,
        PS = 2,
        NS = 3,
        US = 4,
        MS = 5,
        S = 6,
        HZ = 7,
        KHZ = 8,
        MHZ = 9,
        GHZ = 10,
    };

    BIG_TIME() = default;
    // value in the given unit, converted to the base unit of its kind.
    BIG_TIME(int64_t value, TIME_UNIT unit);

    // Reads a text; answers false (and keeps the old value) when it is not a time, or when it is a
    // frequency and allow_frequency is false.
    bool set_time(const std::string& text, bool allow_frequency);
    bool set_time(const char* text, bool allow_frequency)
    {
        return set_time(std::string(text ? text : ""), allow_frequency);
    }

    TIME_UNIT get_unit() const { return m_unit; }
    int64_t get_value() const { return m_value; }
    bool is_valid() const { return m_unit != NO_UNIT; }
    bool is_frequency() const { return m_unit == HZ; }

    // "600000000 Hz", "1500 ps"; "unset" for NO_UNIT. Reading it back gives the same value.
    std::string to_string() const;

    friend bool operator==(const BIG_TIME& a, const BIG_TIME& b) { return a.m_unit == b.m_unit && a.m_value == b.m_value; }
    friend bool operator!=(const BIG_TIME& a, const BIG_TIME& b) { return !(a == b); }
    friend bool operator<(const BIG_TIME& a, const BIG_TIME& b) { return compare(a, b) < 0; }
    friend bool operator<=(const BIG_TIME& a, const BIG_TIME& b) { return compare(a, b) <= 0; }
    friend bool operator>(const BIG_TIME& a, const BIG_TIME& b) { return compare(a, b) > 0; }
    friend bool operator>=(const BIG_TIME& a, const BIG_TIME& b) { return compare(a, b) >= 0; }

private:
    static int compare(const BIG_TIME& a, const BIG_TIME& b);

    TIME_UNIT m_unit = NO_UNIT;
    int64_t m_value = 0;
};
