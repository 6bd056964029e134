/*
 * Turns the contained blocks of a simulated device into a placement database. The blocks are
 * copied once, at construction, into a dense list indexed by gid. A caller goes from gid to block
 * id, from there to the block, and then asks its instance for the transform, which throws if there
 * is none to give.
 */
#include <udm/udm_db.h>

#include "sim/device.h"

#include <stdexcept>

namespace {

// What a transform the model lacks throws, by sim::transform_fault.
struct FOREIGN_FAULT {
    // It does not derive from std::exception, so only a handler for this type or a catch-all stops
    // it.
    int code;
};

[[noreturn]] void l_throw_standard()
{
    throw std::logic_error("get_transform of an unfolded instance without a transform");
}

[[noreturn]] void l_throw_foreign() { throw FOREIGN_FAULT{1}; }

// The fault is chosen when the instance is built but thrown only when the transform is asked for.
// Null means get_transform() throws its own UDM_EXCEPTION.
void (*l_missing_transform(sim::transform_fault fault))()
{
    switch (fault) {
    case sim::transform_fault::standard:
        return l_throw_standard;
    case sim::transform_fault::foreign:
        return l_throw_foreign;
    case sim::transform_fault::model:
        break;
    }
    return nullptr;
}

} // namespace

UDM_TRANSFORM UDM_UNFOLDED_INSTANCE::get_transform() const
{
    // Placement is tested first, so an unplaced instance throws this even if it has an
    // orientation.
    if (m_status != UDM_PLACEMENT_STATUS_PLACED)
        throw UDM_EXCEPTION("get_transform of an unfolded instance that is not placed");
    if (!m_has_transform) {
        if (m_missing_transform != nullptr)
            m_missing_transform();
        throw UDM_EXCEPTION("get_transform of an unfolded instance without a transform");
    }
    return UDM_TRANSFORM(m_orientation);
}

UDM_LEGACY_PLACE_INFO::UDM_LEGACY_PLACE_INFO(const sim::device& device)
{
    for (const sim::block& b : device.blocks()) {
        if (!b.contained)
            continue;
        // The size before the append is the new block's index, so this must come before
        // emplace_back. Skipped blocks use up no index.
        m_index_of_gid.emplace(b.gid, static_cast<unsigned>(m_blocks.size()));
        m_blocks.emplace_back(b.gid, UDM_UNFOLDED_INSTANCE(b.udm_status, b.udm_orientation.has_value(),
                                                           b.udm_orientation.value_or(UDM_ORIENTATION::N),
                                                           l_missing_transform(b.udm_transform_fault)));
    }
}

UDM_PLACE_BLOCK_ID UDM_LEGACY_PLACE_INFO::get_place_block_id(unsigned gid) const
{
    const auto it = m_index_of_gid.find(gid);
    return it == m_index_of_gid.end() ? UDM_PLACE_BLOCK_ID() : UDM_PLACE_BLOCK_ID(it->second);
}

const UDM_PLACE_BLOCK* UDM_LEGACY_PLACE_INFO::get_place_block(UDM_PLACE_BLOCK_ID id) const
{
    return id.is_valid() && id.get_index() < m_blocks.size() ? &m_blocks[id.get_index()] : nullptr;
}

UDM_DB::UDM_DB(const sim::device& device) : m_legacy_place_info(device) {}
