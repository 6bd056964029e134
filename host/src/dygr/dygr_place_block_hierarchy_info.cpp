/*
 * Answers questions about the device's block tree: parent, children, siblings, ancestors and
 * top-level block. It keeps no tree of its own, so each query looks gids up in the device again.
 * An unknown gid gives DEV_ILLEGAL_GLOBAL_ID when climbing the tree and a count of zero when
 * collecting children.
 */
#include "sim/device.h"

#include <dygr/dygr_place_block_hierarchy_info.h>

unsigned DYGR_PLACE_BLOCK_HIERARCHY_INFO::get_parent(unsigned gid) const
{
    const sim::block* b = m_device->find_block(gid);
    return b == nullptr ? DEV_ILLEGAL_GLOBAL_ID : b->parent;
}

unsigned DYGR_PLACE_BLOCK_HIERARCHY_INFO::get_first_child(unsigned gid) const
{
    const sim::block* b = m_device->find_block(gid);
    return b == nullptr || b->children.empty() ? DEV_ILLEGAL_GLOBAL_ID : b->children.front();
}

unsigned DYGR_PLACE_BLOCK_HIERARCHY_INFO::get_next_sibling(unsigned gid) const { return m_device->next_sibling(gid); }

// The climb starts at the parent, so a block that is itself of the wanted kind is not its own
// answer.
unsigned DYGR_PLACE_BLOCK_HIERARCHY_INFO::get_ancestor_of_kind(unsigned gid, DEV_ELEMENT_ENUM element) const
{
    const sim::block* b = m_device->find_block(gid);
    for (b = b == nullptr ? nullptr : m_device->find_block(b->parent); b != nullptr; b = m_device->find_block(b->parent))
        if (b->element == element)
            return b->gid;
    return DEV_ILLEGAL_GLOBAL_ID;
}

unsigned DYGR_PLACE_BLOCK_HIERARCHY_INFO::get_top_level_block(unsigned gid) const
{
    const sim::block* b = m_device->find_block(gid);
    if (b == nullptr)
        return DEV_ILLEGAL_GLOBAL_ID;
    // A broken device may loop: a walk longer than the device is no hierarchy.
    for (size_t steps = 0; b->parent != sim::no_gid && steps <= m_device->blocks().size(); ++steps) {
        const sim::block* parent = m_device->find_block(b->parent);
        // A parent gid the device cannot resolve ends the climb, and the last block found counts
        // as the top.
        if (parent == nullptr)
            break;
        b = parent;
    }
    return b->gid;
}

namespace {

// Appends to out without clearing it and returns only the number added by this call.
int l_append_children(const sim::device& device, const sim::block& parent, DEV_ELEMENT_ENUM element,
                      std::vector<unsigned>& out, bool recursive)
{
    int count = 0;
    for (const uint32_t gid : parent.children) {
        const sim::block* child = device.find_block(gid);
        if (child == nullptr)
            continue;
        if (child->element == element) {
            out.push_back(gid);
            ++count;
        }
        // Matching children are descended into as well, so nested blocks of the same kind are all
        // collected, an outer one ahead of those inside it.
        if (recursive)
            count += l_append_children(device, *child, element, out, true);
    }
    return count;
}

} // namespace

int DYGR_PLACE_BLOCK_HIERARCHY_INFO::get_child_blocks(unsigned parent, DEV_ELEMENT_ENUM element,
                                                      std::vector<unsigned>* out, bool recursive) const
{
    const sim::block* b = m_device->find_block(parent);
    if (b == nullptr || out == nullptr)
        return 0;
    return l_append_children(*m_device, *b, element, *out, recursive);
}
