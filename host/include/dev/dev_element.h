// Device element kinds: the table dev_element.def. The symbol of a kind is its name in the
// location-element namespace (12), converted with dsym_* (dsym/dsym.h).
#pragma once

#include <zsym/zsym.h>

#include <cstdint>

enum DEV_ELEMENT_ENUM : uint16_t {
    DEV_ELEMENT_INVALID = 0,
#define X(NAME, NUMBER) DEV_ELEMENT_##NAME = NUMBER,
#include <dev/dev_element.def>
#undef X
    // Larger than every kind (dsym_get_max_enum).
    DEV_ELEMENT_MAX = 65535,
};

using DEV_LOCATION_ELEMENT_NAMESPACE = ZSYM_NUMBERED_NAMESPACE<ZSYM_NS_LOCATION_ELEMENT>;
