// Assignment variables: numbered user settings attached to instance names.
#pragma once

#include <dev/dev_family.h>

enum ACF_VALUE_TYPE_ENUM : int {
    ACF_VALUE_TYPE_BOOL = 0,
    ACF_VALUE_TYPE_STRING = 1,
    ACF_VALUE_TYPE_INT = 4,
    ACF_VALUE_TYPE_ENUM_VALUE = 6,
};

// Whether the variable applies to designs of the family (every variable does, unless the design
// says otherwise through sim::assignment_exclude_family).
bool acf_variable_includes_family(unsigned variable, DEV_FAMILY_ENUM family);
