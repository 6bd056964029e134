// I/O standards as the device database knows them: a standard is a number (DEV_IO_STANDARD_ENUM),
// and the device has a default descriptor for some of them, whose bool data say what kind of
// standard it is.
//
// A descriptor answers is_valid_bool_enum(id) false for a bool it has no value of, and then
// get_bool_data(id) false. Descriptors are the current device's (DEV_PAD_INFO) and live as long as
// its pad information.
#pragma once

#include <map>
#include <utility>

// The numbers are the device database's; only the absence of a standard has a name here.
enum DEV_IO_STANDARD_ENUM : int {
    DEV_IO_STANDARD_NONE = 0,   // an atom without an I/O standard; no device has a descriptor of it
};

// The debug name of an I/O standard: "IO_STANDARD_NONE" for 0, else "IO_STANDARD_" and the number
// in decimal (the device database's names are not ours). The text lives as long as the process.
const char* dstr_get_debug_string(DEV_IO_STANDARD_ENUM standard);

// Bool data of an I/O-standard descriptor.
enum DEV_IO_STANDARD_DESC_BOOL_DATA_ENUM : int {
    DEV_IO_STANDARD_DESC_BOOL_DIFFERENTIAL = 14,        // a differential standard of any kind
    DEV_IO_STANDARD_DESC_BOOL_TRUE_DIFFERENTIAL = 15,   // a differential standard with a true differential buffer
};

class DEV_IO_STANDARD_DESC {
public:
    DEV_IO_STANDARD_DESC(DEV_IO_STANDARD_ENUM standard, std::map<int, bool> bools)
        : m_standard(standard), m_bools(std::move(bools)) {}

    DEV_IO_STANDARD_ENUM get_io_standard_enum() const { return m_standard; }
    bool is_valid_bool_enum(DEV_IO_STANDARD_DESC_BOOL_DATA_ENUM id) const { return m_bools.count(id) != 0; }
    bool get_bool_data(DEV_IO_STANDARD_DESC_BOOL_DATA_ENUM id) const
    {
        const auto it = m_bools.find(id);
        return it != m_bools.end() && it->second;
    }

private:
    DEV_IO_STANDARD_ENUM m_standard;
    std::map<int, bool> m_bools;
};
