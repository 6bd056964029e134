// The clock block database of a device: how the device's clock network is cut into clock sectors.
//
// A sector is named by a pair of ints (i, j); every device coordinate lies in exactly one sector,
// and sectors left of or below the device's origin of sectors have negative numbers (the device
// model's sim::clock_sector_grid).
#pragma once

#include <utility>

class DEV_DEVICE;

namespace CLK {

class BLOCK_DB {
public:
    explicit BLOCK_DB(int origin_x, int origin_y, unsigned width, unsigned height)
        : m_origin_x(origin_x), m_origin_y(origin_y), m_width(width), m_height(height) {}

    // The sector that holds the device coordinate (x, y). The flag is accepted and unused.
    std::pair<int, int> get_sector_containing_device_coord(int x, int y, bool flag) const;

private:
    int m_origin_x;
    int m_origin_y;
    unsigned m_width;
    unsigned m_height;
};

// The device's clock block database, made on its first request (journalled, category "clk") and
// kept with the device: the same object while the device is current. Null for a null device and
// for a device without clock sectors. The flag is accepted and unused.
BLOCK_DB* obtain_block_db(const DEV_DEVICE* device, bool flag);

} // namespace CLK
