// The unified device model (UDM) of the current device, as far as the plug-ins read it: its
// legacy place information, which gives each placement block of the die (by gid) a place block,
// and each place block's unfolded instance with its placement status and transform.
//
// DEV_DEVICE::get_udm_db() shares one UDM_DB per current device. The model is copied from the
// device when first asked for, so a holder may keep it after the device stops being current; it
// does not see later changes of the device.
#pragma once

#include <udm/udm_transform.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace sim { class device; }

class UDM_UNFOLDED_INSTANCE {
public:
    // missing_transform: what a read of a transform the model lacks throws; null throws
    // UDM_EXCEPTION.
    UDM_UNFOLDED_INSTANCE(UDM_PLACEMENT_STATUS status, bool has_transform, UDM_ORIENTATION orientation,
                          void (*missing_transform)() = nullptr)
        : m_status(status), m_has_transform(has_transform), m_orientation(orientation),
          m_missing_transform(missing_transform)
    {
    }

    UDM_PLACEMENT_STATUS get_placement_status() const { return m_status; }
    // Throws UDM_EXCEPTION for an instance that is not placed; for a placed one whose transform
    // the model lacks, UDM_EXCEPTION or what the model was made to throw there.
    UDM_TRANSFORM get_transform() const;

private:
    UDM_PLACEMENT_STATUS m_status;
    bool m_has_transform;
    UDM_ORIENTATION m_orientation;
    void (*m_missing_transform)();
};

class UDM_PLACE_BLOCK {
public:
    UDM_PLACE_BLOCK(unsigned gid, UDM_UNFOLDED_INSTANCE instance) : m_gid(gid), m_instance(instance) {}
    unsigned get_gid() const { return m_gid; }
    const UDM_UNFOLDED_INSTANCE* get_unfolded_instance() const { return &m_instance; }

private:
    unsigned m_gid;
    UDM_UNFOLDED_INSTANCE m_instance;
};

// The id of a place block in the legacy place information; invalid for a gid that is no
// placement block of the die.
class UDM_PLACE_BLOCK_ID {
public:
    static constexpr unsigned INVALID = 0xFFFFFFFFu;
    UDM_PLACE_BLOCK_ID() = default;
    explicit UDM_PLACE_BLOCK_ID(unsigned index) : m_index(index) {}
    bool is_valid() const { return m_index != INVALID; }
    unsigned get_index() const { return m_index; }

private:
    unsigned m_index = INVALID;
};

// The place blocks of the die's placement blocks (sim::new_block::contained), in gid order.
class UDM_LEGACY_PLACE_INFO {
public:
    explicit UDM_LEGACY_PLACE_INFO(const sim::device& device);

    // Invalid for DEV_ILLEGAL_GLOBAL_ID, routing elements, gids of nothing and blocks that are
    // no placement blocks.
    UDM_PLACE_BLOCK_ID get_place_block_id(unsigned gid) const;
    // Null for an invalid id.
    const UDM_PLACE_BLOCK* get_place_block(UDM_PLACE_BLOCK_ID id) const;

private:
    std::vector<UDM_PLACE_BLOCK> m_blocks;
    std::unordered_map<unsigned, unsigned> m_index_of_gid;
};

// A module of the unified device model. This host's modules stand for the block instances of the
// configuration model a generic step works on, each named by its block path.
class UDM_MODULE {
public:
    explicit UDM_MODULE(std::string name) : m_name(std::move(name)) {}
    const std::string& get_name() const { return m_name; }

private:
    std::string m_name;
};

class UDM_DB {
public:
    explicit UDM_DB(const sim::device& device);
    const UDM_LEGACY_PLACE_INFO* get_legacy_place_info() const { return &m_legacy_place_info; }

private:
    UDM_LEGACY_PLACE_INFO m_legacy_place_info;
};
