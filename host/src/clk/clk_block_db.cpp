/*
 * Finds the clock sector of a device coordinate through a BLOCK_DB that obtain_block_db builds
 * from the model's sector grid on the first call, stores in the device and returns again on later
 * calls.
 */
#include <clk/clk_block_db.h>

#include "sim/device.h"
#include "sim/journal.h"

#include <dev/dev_device.h>

#include <string>

namespace CLK {

std::pair<int, int> BLOCK_DB::get_sector_containing_device_coord(int x, int y, bool) const
{
    const sim::clock_sector_grid grid{m_origin_x, m_origin_y, m_width, m_height};
    return grid.sector_of(x, y);
}

BLOCK_DB* obtain_block_db(const DEV_DEVICE* device, bool)
{
    // A model without a sector grid gives null too, so callers must test the result.
    if (device == nullptr || !device->m_model->clock_sectors)
        return nullptr;
    if (!device->m_clk_block_db) {
        const sim::clock_sector_grid& g = *device->m_model->clock_sectors;
        device->m_clk_block_db = std::make_unique<BLOCK_DB>(g.origin_x, g.origin_y, g.width, g.height);
        sim::journal().note("clk", "clock block database: sectors of " + std::to_string(g.width) + " x " +
                                       std::to_string(g.height) + " from (" + std::to_string(g.origin_x) + ", " +
                                       std::to_string(g.origin_y) + ")");
    }
    return device->m_clk_block_db.get();
}

} // namespace CLK
