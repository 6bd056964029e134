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
