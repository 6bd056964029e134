/*
 * Finds the topmost DYGR block for a DBCM block: both sides are mapped to instance ids, and of the
 * blocks sharing the id the one with the fewest ancestors wins.
 */
#include <cut/cut_dev_dygr_dbcm_util.h>

#include "sim/device.h"

#include <dbcm/dbcm_device.h>
#include <dygr/dygr_route_info.h>

namespace {

// Counts parent links until find_block finds none, so a root has depth 0 and its child 1.
unsigned l_depth(const sim::device& die, const sim::block& b)
{
    unsigned depth = 0;
    for (const sim::block* up = die.find_block(b.parent); up != nullptr; up = die.find_block(up->parent))
        ++depth;
    return depth;
}

} // namespace

unsigned CUT_DEV_DYGR_DBCM_UTIL::get_top_level_dygr_block_gid(int bcm_block_id) const
{
    const DBCM_INTENT_INSTANCE instance = m_device->get_intent_instance(bcm_block_id);
    if (!instance.is_valid())
        return DEV_ILLEGAL_GLOBAL_ID;

    const sim::device& die = m_route_info->device_model();
    // The illegal id also means "none found yet", so it is what comes back when no block matches.
    unsigned best = DEV_ILLEGAL_GLOBAL_ID;
    unsigned best_depth = 0;
    for (const sim::block& b : die.blocks()) {   // gid order: the first of equals stays
        if (m_device->get_instance_id(DBCM_LOCATION{b.gid}) != instance.get_instance_id())
            continue;
        const unsigned depth = l_depth(die, b);
        if (best == DEV_ILLEGAL_GLOBAL_ID || depth < best_depth) {
            best = b.gid;
            best_depth = depth;
        }
    }
    return best;
}

// Both pointers are tested here because get_top_level_dygr_block_gid uses them unchecked.
std::shared_ptr<const CUT_DEV_DYGR_DBCM_UTIL> cut_dev_obtain_dygr_dbcm_util(const DYGR_ROUTE_INFO* route_info,
                                                                            const DBCM_DEVICE* device)
{
    if (route_info == nullptr || device == nullptr)
        return nullptr;
    return std::make_shared<const CUT_DEV_DYGR_DBCM_UTIL>(route_info, device);
}
