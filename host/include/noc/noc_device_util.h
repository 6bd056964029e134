// Device facts of the network on chip.
#pragma once

#include <dev/dev_part.h>

namespace NOC {
namespace DEVICE_UTIL {

// Whether the device has a network on chip; false for an unknown device.
bool device_has_noc(DEV_DEVICE_ENUM device);

} // namespace DEVICE_UTIL
} // namespace NOC
