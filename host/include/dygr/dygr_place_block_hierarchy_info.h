// The block hierarchy of a die: every block has one parent (DEV_ILLEGAL_GLOBAL_ID for a top
// block) and its children in order (first child, then each child's next sibling, until
// DEV_ILLEGAL_GLOBAL_ID). Not flavoured: both place-information flavours share it.
//
// Every query answers DEV_ILLEGAL_GLOBAL_ID (or nothing) for a gid that is no block.
#pragma once

#include <dev/dev_element.h>
#include <dev/dev_global_id.h>

#include <vector>

namespace sim { class device; }

class DYGR_PLACE_BLOCK_HIERARCHY_INFO {
public:
    explicit DYGR_PLACE_BLOCK_HIERARCHY_INFO(const sim::device& device) : m_device(&device) {}

    unsigned get_parent(unsigned gid) const;
    unsigned get_first_child(unsigned gid) const;
    unsigned get_next_sibling(unsigned gid) const;
    // The enclosing block of an element kind: the nearest ancestor of that kind (the block itself
    // is not its own ancestor).
    unsigned get_ancestor_of_kind(unsigned gid, DEV_ELEMENT_ENUM element) const;
    // The top-level block above a block: its outermost ancestor, the block itself when it has no
    // parent.
    unsigned get_top_level_block(unsigned gid) const;
    // Appends the child blocks of that kind of the parent to *out, in child order; with
    // recursive, every descendant of that kind, depth first in child order (a block before its
    // own children). Answers how many were appended.
    int get_child_blocks(unsigned parent, DEV_ELEMENT_ENUM element, std::vector<unsigned>* out,
                         bool recursive = true) const;

private:
    const sim::device* m_device;
};
