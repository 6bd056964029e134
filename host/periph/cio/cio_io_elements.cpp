/*
 * Gives each DIFF_IO_PAD block that has no location a single one, shared as a child by the located
 * I/O clusters of its parent site. The clusters must therefore be made first, and elements placed
 * by an earlier call are skipped.
 */
#include "cio/cio_io_elements.h"

#include <dygr/dygr_place_block_hierarchy_info.h>
#include <dygr/dygr_place_info.h>
#include <fpp/fpp_device_sys.h>
#include <pcc/pcc_module.h>

#include <vector>

namespace CIO {

unsigned create_site_io_element_locations(PCC_MODULE& module)
{
    FPP_DEVICE* device = module.get_device();
    const DYGR_PLACE_INFO* place_info = module.get_place_info();
    if (device == nullptr || place_info == nullptr)
        return 0;
    const DYGR_PLACE_BLOCK_HIERARCHY_INFO* hierarchy = place_info->get_block_hierarchy();
    unsigned made = 0;
    std::vector<unsigned> clusters;
    for (const unsigned gid : place_info->get_block_gids(DEV_ELEMENT_DIFF_IO_PAD)) {
        if (device->get_location_by_payload(gid) != nullptr)
            continue;
        const unsigned site = hierarchy->get_parent(gid);
        if (site == DEV_ILLEGAL_GLOBAL_ID)
            continue;
        clusters.clear();
        hierarchy->get_child_blocks(site, DEV_ELEMENT_IO_CLUSTER, &clusters, true);
        std::vector<FPP_LOCATION*> cluster_locations;
        for (const unsigned c : clusters)
            if (FPP_LOCATION* l = device->get_location_by_payload(c))
                cluster_locations.push_back(l);
        // Tested before the location is made, so that no element is left in the device model
        // without a cluster above it.
        if (cluster_locations.empty())
            continue;
        FPP_LOCATION* element = module.create_location(gid);
        if (element == nullptr)
            continue;
        ++made;
        // One location goes below several parents, so the element can be reached from whichever
        // cluster a search starts at.
        for (FPP_LOCATION* cluster : cluster_locations)
            cluster->add_child(element);
    }
    return made;
}

} // namespace CIO
