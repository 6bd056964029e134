// The block walker of a configuration: translates a routing-element gid at a block port through
// the block hierarchy, backward (towards the sources) or forward (towards the sinks).
//
// The stand-in answers from one process-wide table of translations (sim::blc_walker_add) and -1
// for a gid the table does not hold; each query is journalled (category "blc_walker").
#pragma once

#include <cstdint>

class U2B2_BLC_WALKER {
public:
    static constexpr unsigned NONE = 0xFFFFFFFFu;

    U2B2_BLC_WALKER() = default;
    virtual ~U2B2_BLC_WALKER() = default;
    // The gid the port translates to, or NONE (-1).
    virtual unsigned perform_backward_port_translation(unsigned gid) const;
    virtual unsigned perform_forward_port_translation(unsigned gid) const;
};
