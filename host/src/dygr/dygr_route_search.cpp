/*
 * Searches the routing graph outwards from one RE, and translates between blocks and the REs on
 * their ports. The collect functions share one breadth-first walk, l_collect, and differ only in
 * its direction and in the test that picks REs. Route data comes from the die's route information,
 * which must be loaded first, and block kinds come from its place information. Results are
 * appended to the caller's vector, which is also returned, so calls can be chained.
 */
#include <dygr/dygr_die_info.h>
#include <dygr/dygr_place_info.h>
#include <dygr/dygr_route_info.h>
#include <dygr/dygr_route_search.h>
#include <msg/msg_internal_error.h>

#include <unordered_set>

namespace {

// The breadth-first walk of every collect_*: `matches` decides which REs are collected (and not
// walked through).
template <typename MATCH>
std::vector<unsigned>& l_collect(const DYGR_ROUTE_INFO& route, unsigned start, bool fanin, unsigned depth,
                                 std::vector<unsigned>& out, MATCH matches)
{
    // An unknown start leaves out as it was.
    if (!route.is_re_gid(start))
        return out;
    // The start counts as seen, so a cycle leading back to it neither collects it nor walks it
    // again.
    std::unordered_set<unsigned> seen{start};
    std::vector<unsigned> frontier{start};
    std::vector<unsigned> next;
    // Each level is one step away from the start, so depth 0 collects nothing. If A leads to B and
    // C, only B matches, and C leads to a matching D, then depth 1 gives B and depth 2 gives B and
    // D.
    for (unsigned level = 1; level <= depth && !frontier.empty(); ++level) {
        next.clear();
        for (const unsigned gid : frontier)
            for (const unsigned neighbour : fanin ? route.get_fanin_gids(gid) : route.get_fanout_gids(gid)) {
                // An RE reached by several paths is handled once, at its shortest distance. Only
                // this walk is tracked: gids already in out from an earlier call can be added
                // again.
                if (!seen.insert(neighbour).second)
                    continue;
                // A match ends its branch, so an RE that lies only behind a match is not reached.
                if (matches(neighbour))
                    out.push_back(neighbour);
                else
                    next.push_back(neighbour);
            }
        // Swapping lets the two vectors reuse their storage; the old frontier is cleared at the
        // start of the next level.
        frontier.swap(next);
    }
    return out;
}

DEV_ELEMENT_ENUM l_block_element(const DYGR_DIE_INFO& die, unsigned block_gid)
{
    return die.get_place_info()->get_element_enum(block_gid);
}

} // namespace

namespace DYGR_ROUTE_SEARCH {

// Appends the REs in order of their index on the port and keeps what out already holds. A null out
// is reported as an internal error.
std::vector<unsigned>& get_blk_output_re_gids(const DYGR_DIE_INFO& die, unsigned block_gid, DB_OUTPUT_PORT_TYPE port,
                                              std::vector<unsigned>* out)
{
    if (out == nullptr)
        MSG_INTERNAL_ERROR::report("out != nullptr", "DYGR", "dygr_route_search", __LINE__);
    const std::vector<unsigned> gids = die.get_route_info()->get_block_output_re_gids(block_gid, port);
    out->insert(out->end(), gids.begin(), gids.end());
    return *out;
}

// The input counterpart of get_blk_output_re_gids, with the same order and the same rule for out.
std::vector<unsigned>& get_blk_input_re_gids(const DYGR_DIE_INFO& die, unsigned block_gid, DB_INPUT_PORT_TYPE port,
                                             std::vector<unsigned>* out)
{
    if (out == nullptr)
        MSG_INTERNAL_ERROR::report("out != nullptr", "DYGR", "dygr_route_search", __LINE__);
    const std::vector<unsigned> gids = die.get_route_info()->get_block_input_re_gids(block_gid, port);
    out->insert(out->end(), gids.begin(), gids.end());
    return *out;
}

// Tries the RE as an input pin and then as an output pin. The block found must be of the requested
// kind, otherwise the result is the same illegal gid as for an RE on no block.
unsigned get_block_gid_from_re_gid(const DYGR_DIE_INFO& die, unsigned re_gid, DEV_ELEMENT_ENUM element)
{
    const DYGR_ROUTE_INFO& route = *die.get_route_info();
    DYGR_RE_PORT port = route.get_input_port_of_re_gid(re_gid);
    if (port.block_gid == DEV_ILLEGAL_GLOBAL_ID)
        port = route.get_output_port_of_re_gid(re_gid);
    if (port.block_gid == DEV_ILLEGAL_GLOBAL_ID || l_block_element(die, port.block_gid) != element)
        return DEV_ILLEGAL_GLOBAL_ID;
    return port.block_gid;
}

// Walks against the signal flow to the output pins that feed re_gid. An RE matches only if it is
// of kind element and is an output of type target_port on a block of kind target; others are
// walked through.
std::vector<unsigned>& collect_res_in_fanin_by_port_type(const DYGR_DIE_INFO& die, unsigned re_gid,
                                                         DEV_ELEMENT_ENUM element, unsigned depth,
                                                         std::vector<unsigned>& out, DEV_ELEMENT_ENUM target,
                                                         DB_OUTPUT_PORT_TYPE target_port)
{
    const DYGR_ROUTE_INFO& route = *die.get_route_info();
    return l_collect(route, re_gid, true, depth, out, [&](unsigned gid) {
        // The kind test comes first, so the port and block lookups run only for REs that can still
        // match.
        if (route.get_dev_element_from_gid(gid) != element)
            return false;
        const DYGR_RE_PORT port = route.get_output_port_of_re_gid(gid);
        return port.block_gid != DEV_ILLEGAL_GLOBAL_ID && port.port_type == target_port &&
               l_block_element(die, port.block_gid) == target;
    });
}

// The mirror of the fan-in search: it follows the signal forward and looks for input pins on the
// target blocks.
std::vector<unsigned>& collect_res_in_fanout_by_port_type(const DYGR_DIE_INFO& die, unsigned re_gid,
                                                          DEV_ELEMENT_ENUM element, unsigned depth,
                                                          std::vector<unsigned>& out, DEV_ELEMENT_ENUM target,
                                                          DB_INPUT_PORT_TYPE target_port)
{
    const DYGR_ROUTE_INFO& route = *die.get_route_info();
    return l_collect(route, re_gid, false, depth, out, [&](unsigned gid) {
        if (route.get_dev_element_from_gid(gid) != element)
            return false;
        const DYGR_RE_PORT port = route.get_input_port_of_re_gid(gid);
        return port.block_gid != DEV_ILLEGAL_GLOBAL_ID && port.port_type == target_port &&
               l_block_element(die, port.block_gid) == target;
    });
}

// Here the kind of the RE alone decides, so an RE that sits on no block port can match too.
std::vector<unsigned>& collect_res_in_fanout_by_type(const DYGR_DIE_INFO& die, unsigned re_gid,
                                                     DEV_ELEMENT_ENUM element, unsigned depth,
                                                     std::vector<unsigned>& out)
{
    const DYGR_ROUTE_INFO& route = *die.get_route_info();
    return l_collect(route, re_gid, false, depth, out,
                     [&](unsigned gid) { return route.get_dev_element_from_gid(gid) == element; });
}

// Same test as the fan-out version, walking towards the drivers.
std::vector<unsigned>& collect_res_in_fanin_by_type(const DYGR_DIE_INFO& die, unsigned re_gid,
                                                    DEV_ELEMENT_ENUM element, unsigned depth,
                                                    std::vector<unsigned>& out)
{
    const DYGR_ROUTE_INFO& route = *die.get_route_info();
    return l_collect(route, re_gid, true, depth, out,
                     [&](unsigned gid) { return route.get_dev_element_from_gid(gid) == element; });
}

} // namespace DYGR_ROUTE_SEARCH
