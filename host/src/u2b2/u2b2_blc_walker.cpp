/*
 * Translates block ids backward and forward through the u2b2_detail lookups and notes each step in
 * the journal. The NONE id is written as "-1", both as input and as result.
 */
#include <u2b2/u2b2_blc_walker.h>

#include "sim/journal.h"
#include "u2b2_internal.h"

namespace {
std::string l_gid(unsigned gid) { return gid == U2B2_BLC_WALKER::NONE ? "-1" : std::to_string(gid); }
}

unsigned U2B2_BLC_WALKER::perform_backward_port_translation(unsigned gid) const
{
    const unsigned to = u2b2_detail::walker_backward(gid);
    sim::journal().note("blc_walker", "backward " + l_gid(gid) + " -> " + l_gid(to));
    return to;
}

unsigned U2B2_BLC_WALKER::perform_forward_port_translation(unsigned gid) const
{
    const unsigned to = u2b2_detail::walker_forward(gid);
    sim::journal().note("blc_walker", "forward " + l_gid(gid) + " -> " + l_gid(to));
    return to;
}
