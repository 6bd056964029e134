// Between the die's blocks and the configuration-bit model device: which die block stands for a
// configuration-model block.
//
// The link is the model device's locations (DBCM_DEVICE::add_location): the die block of a
// configuration-model block is the one located at that block's intent instance (the top-level
// block it belongs to). Where several die blocks are located there, the one nearest the die's
// root stands for it (the lowest gid among equals).
#pragma once

#include <dev/dev_global_id.h>

#include <memory>

class DBCM_DEVICE;
class DYGR_ROUTE_INFO;

class CUT_DEV_DYGR_DBCM_UTIL {
public:
    CUT_DEV_DYGR_DBCM_UTIL(const DYGR_ROUTE_INFO* route_info, const DBCM_DEVICE* device)
        : m_route_info(route_info), m_device(device)
    {
    }

    // The gid of the die block of the block's intent instance; DEV_ILLEGAL_GLOBAL_ID for an
    // invalid block id and for an intent instance no die block is located at.
    unsigned get_top_level_dygr_block_gid(int bcm_block_id) const;

private:
    const DYGR_ROUTE_INFO* m_route_info;
    const DBCM_DEVICE* m_device;
};

// A utility over the die's route information and the model device, shared by its holders; both
// must outlive it. Null when either is null.
std::shared_ptr<const CUT_DEV_DYGR_DBCM_UTIL> cut_dev_obtain_dygr_dbcm_util(const DYGR_ROUTE_INFO* route_info,
                                                                            const DBCM_DEVICE* device);
