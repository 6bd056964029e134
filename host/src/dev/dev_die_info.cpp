/*
 * Tracks which parts of the die data count as loaded and tells whether a global id is enabled. The
 * place part counts as loaded from the start, while the route part does once load_part has set its
 * flag; each load is noted in the journal.
 */
#include "sim/device.h"
#include "sim/journal.h"

#include <dev/dev_die_info.h>
#include <dygr/dygr_place_info.h>
#include <msg/msg_internal_error.h>

#include <string>

namespace {

// Anything but the place part is called "route", so the part number has to be checked before.
const char* l_part_name(int part) { return part == DEV_DIE_PART_PLACE ? "place" : "route"; }

} // namespace

DEV_DIE_INFO::DEV_DIE_INFO(const sim::device& device) : DYGR_DIE_INFO(device) {}

DEV_DIE_INFO::~DEV_DIE_INFO() = default;

bool DEV_DIE_INFO::is_part_loaded(int part) const
{
    return part == DEV_DIE_PART_PLACE || (part == DEV_DIE_PART_ROUTE && is_route_loaded());
}

void DEV_DIE_INFO::load_part(int part, const char* options)
{
    if (part != DEV_DIE_PART_PLACE && part != DEV_DIE_PART_ROUTE)
        MSG_INTERNAL_ERROR::report("part == DEV_DIE_PART_PLACE || part == DEV_DIE_PART_ROUTE", "DEV", "dev_die_info",
                                   __LINE__);
    // Read before the flag is set; otherwise a first load of the route part would be noted as
    // "loaded already".
    const bool was_loaded = is_part_loaded(part);
    if (part == DEV_DIE_PART_ROUTE)
        set_route_loaded();
    sim::journal().note("device", "load die part " + std::to_string(part) + " (" + l_part_name(part) +
                                      ") options \"" + (options != nullptr ? options : "") + "\"" +
                                      (was_loaded ? ": loaded already" : ""));
}

bool DEV_DIE_INFO::is_global_id_enabled(unsigned gid) const
{
    const sim::device& device = get_place_info()->device_model();
    // A block found under the id decides by its own flag, so a disabled block gives false without
    // trying find_re.
    if (const sim::block* b = device.find_block(gid))
        return b->enabled;
    return device.find_re(gid) != nullptr;
}
