// The part database: facts of parts, devices and families that do not depend on the current
// device. DEV_PART_MANAGER is built on the stack where it is needed; both managers answer from the
// same process-wide tables, which every device entered as it became current (and tests directly).
//
// Unknown parts, devices and families answer 0, false, or (base family) the family itself.
#pragma once

#include <dev/dev_family.h>

enum DEV_PART_ENUM : int {
    DEV_PART_INVALID = 0,
    DEV_PART_GENERIC = 1,
};

enum DEV_DEVICE_ENUM : int {
    DEV_DEVICE_INVALID = 0,
};

// Speeds of parts, by number (the speed grade a part is sold at, as the device database numbers
// it); 0 is none.
// Die locations of a part, by number; the host's names are "UIB_00", "UIB_01", "UIB_10" and
// "UIB_11" (dstr_get_dev_die_location_enum_by_string).
enum DEV_DIE_LOCATION_ENUM : int {
    DEV_DIE_LOCATION_INVALID = 0,
    DEV_DIE_LOCATION_UIB_00 = 1,
    DEV_DIE_LOCATION_UIB_01 = 2,
    DEV_DIE_LOCATION_UIB_10 = 3,
    DEV_DIE_LOCATION_UIB_11 = 4,
};

// The die type the part database gives a location that holds no die.
constexpr int DEV_DIE_TYPE_NONE = 63;

// The location of a name (exact text); DEV_DIE_LOCATION_INVALID for any other text and for null.
DEV_DIE_LOCATION_ENUM dstr_get_dev_die_location_enum_by_string(const char* text);

enum DEV_SPEED_ENUM : int {
    DEV_SPEED_INVALID = 0,
};

class DEV_PART_MANAGER {
public:
    // Speed kind 1 is the part's marketing speed grade; other kinds are unknown (0).
    int get_marketing_speed_of(DEV_PART_ENUM part, int speed_kind) const;
    // The part's speed in the device database's numbering (not the marketing grade above).
    DEV_SPEED_ENUM get_speed_of(DEV_PART_ENUM part) const;
    // The part's count of a resource kind (10: I/O PLLs); 0 when the part has none of the kind.
    unsigned get_device_resource_count_of(DEV_PART_ENUM part, int resource_kind) const;
    bool test_device_trait_of(DEV_DEVICE_ENUM device, int trait) const;
    // The device's base family; DEV_FAMILY_INVALID (0) for an unknown device.
    DEV_FAMILY_ENUM get_base_family_of(DEV_DEVICE_ENUM device) const;
    // The type of the die at a location of the part; DEV_DIE_TYPE_NONE (63) where the part has no
    // die, for an unknown part and for an invalid location.
    int get_device_die_type_of(DEV_PART_ENUM part, DEV_DIE_LOCATION_ENUM location) const;
    // DEV_DEVICE_INVALID (0) when the device has no base device.
    DEV_DEVICE_ENUM get_base_device_of(DEV_DEVICE_ENUM device) const;
};

// The debug name of a device enum: "DEVICE_<n>" (n in decimal) for every value, known or not. The
// text is owned by the host and lives as long as the process.
const char* dstr_get_debug_string(DEV_DEVICE_ENUM device);

class DEV_FAMILY_MANAGER {
public:
    static DEV_FAMILY_ENUM get_base_family_enum(DEV_FAMILY_ENUM family);
};
