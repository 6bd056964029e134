// Base physical implementations of place blocks (DYGR_BLK_PHYSICAL_IMPLEMENTATION::
// get_base_phys_impl_enum). Numbers without a name here are the device database's own (601: the
// fabric-feeding PLL).
#pragma once

enum DEV_PHYS_IMPL_ENUM : int {
    DEV_PHYS_IMPL_INVALID = 0,
    DEV_PHYS_IMPL_DEFAULT = 1,
    DEV_PHYS_IMPL_IOPLL = 600,
};
