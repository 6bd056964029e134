// Per-instance user assignments: a numbered variable holding an integer (or an enumeration value's
// number) on an instance name.
#pragma once

#include <acf/acf.h>
#include <hdb/hdb_instance_name.h>

class HDB_OPTION_VALUE {
public:
    explicit HDB_OPTION_VALUE(int value) : m_value(value) {}
    int get_value() const { return m_value; }

private:
    int m_value;
};

// The assignment of variable on name, or null. With inherit, an assignment on an enclosing
// instance applies too (the nearest wins).
const HDB_OPTION_VALUE* hdb_find_option(const HDB_INSTANCE_NAME* name, unsigned variable, bool inherit);

template <ACF_VALUE_TYPE_ENUM VALUE_TYPE, ACF_VALUE_TYPE_ENUM DEFAULT_TYPE>
class HDB_DERIVED_OPTION {
public:
    static const HDB_OPTION_VALUE* get_single_option(const HDB_INSTANCE_NAME* name, unsigned variable, bool inherit)
    {
        return hdb_find_option(name, variable, inherit);
    }
};
