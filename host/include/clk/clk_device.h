// Device facts of the clock network.
#pragma once

class DEV_DEVICE;

// Whether the device's clock network is programmable; false for a null device.
bool clk_device_has_programmable_clock_network(const DEV_DEVICE* device);
