// The TB IO96 creator's search for the top-level block-level-connectivity (BLC) port behind an
// atom port: first the configuration's routed network, then a bounded breadth-first walk of the
// die's routing graph, with the small gid queries around it.
//
// Gids are RE gids (element number | 0x80000000); 0xFFFFFFFF (-1) is none in every result. The
// route information is the current device's die's (which must have its route part loaded).
//
// Searches (start gid, the route information's begin and end members of the direction:
// begin_fanin_gids/end_fanin_gids walk backwards, begin_fanout_gids/end_fanout_gids forwards):
// - breadth first from the start (depth 0); elements up to 20 hops away are tested, up to 19
//   expanded. An element on either side of a UFI's pass-through pair (input 14561, output 4207
//   of one index) is expanded from the other side, which is itself never tested.
// - single-result: the first element in queue order that is a top-level port (or passes the
//   caller's test); the neighbours of one element are queued in 20-X order.
// - all-ports: every top-level port so reached along paths that cross no other top-level port (and,
//   in the skip form, no element whose pass-through side passes the skip test), in 20-X order.
// 20-X order: by gid value, or on a device with trait 44 by the unfolded instance, then the
// unfolded port, of each gid's routing node in the unified device model, gids breaking a tie.
// Each gid is queued once, at its first breadth-first occurrence (its smallest depth): a later
// occurrence can neither be tested earlier nor reach anything the first does not, so the answers
// are those of a walk that queues every path, at a cost linear in the elements within reach.
//
// Checks: "re" (no route element) and "ptrs_valid" (no BLC port) from l_get_blc_port_name;
// "re_elem" from the kind and text predicates; the routing library's "m_active.is_valid()",
// "Unhandled" and "Unhandled mode"; "Key not found" when a routed network's embedded sub-network
// id is missing (the network's std::out_of_range is reported, never passed on).
#pragma once

#include <dygr/dygr_route_info.h>
#include <dygr/dygr_udm_translator.h>
#include <u2b2/u2b2_coord.h>

#include <memory>
#include <set>
#include <string>

class U2B2_CONFIG;

// Top-level port gids in 20-X order, with the device's model translator the order uses (empty
// unless the device has trait 44).
struct ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER {
    struct SORTER {
        std::shared_ptr<DYGR_UDM_TRANSLATOR> m_translator;
        bool operator()(unsigned a, unsigned b) const;
    };

    explicit ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER(std::shared_ptr<DYGR_UDM_TRANSLATOR> translator = nullptr)
        : m_translator(translator), m_gids(SORTER{std::move(translator)})
    {
    }
    ~ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER();
    ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER(ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER&&) = default;
    ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER& operator=(ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER&&) = default;

    std::shared_ptr<DYGR_UDM_TRANSLATOR> m_translator;
    std::set<unsigned, SORTER> m_gids;
};

namespace U2B2_IOSS_UTILS {

// Other parts of the library have file-local routines of some of these names with other
// behaviour; these live in a namespace of their own so that no symbol is shared with them.
inline namespace TB_IO96_ROUTE_SEARCH {

using FANIN_BEGIN = DYGR_DETAIL::ROUTE_FANIN_GID_ITER (DYGR_ROUTE_INFO::*)(unsigned) const;
using FANOUT_BEGIN = DYGR_DETAIL::ROUTE_FANOUT_GID_ITER (DYGR_ROUTE_INFO::*)(unsigned) const;
using GID_PREDICATE = bool (*)(unsigned);

// The top-level element the configuration's routed network reaches from the gid: fan-in climbs
// the view of top-level graph 1 to its top; fan-out descends to a leaf of that view, -1 when the
// gid's subtree has more than one. -1 without the host's id cache, without a routed network on
// the configuration, for a gid the cache lacks (or gives a node of another network) and, fan-out,
// for a network without leaves. The result has bit 31 set.
unsigned l_get_single_top_blc_re_gid_from_cdb_re_network(unsigned gid, const U2B2_CONFIG* config, bool fanin);

// The searches; instantiated for both directions (the skip form for fan-in, the all-ports form
// for fan-out are what the creator uses; the others are there too).
template <typename B, typename E>
unsigned l_get_siso_top_level_port_gid(unsigned start, B begin, E end);
template <typename B, typename E, typename P>
unsigned l_get_siso_top_level_port_gid_with_predicate(unsigned start, B begin, E end, P target);
template <typename B, typename E>
ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER l_get_all_top_level_port_gids(unsigned start, B begin, E end);
template <typename B, typename E, typename P>
ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER l_get_all_top_level_port_gids_with_skip_predicate(unsigned start, B begin,
                                                                                         E end, P skip);

// Gid predicates.
bool l_is_top_level_port(unsigned gid);
// A UFI's input element (kind 3130) on its input 14561; its output element (3131) on output 4207.
bool l_is_ufi_in_re(unsigned gid);
bool l_is_ufi_out_re(unsigned gid);
// An element of kind 2997.
bool is_gid_lane_per_io96_core_interface_fs_re(unsigned gid);
// An element whose block-level identifiers' port text holds "LANE_IF0_" or "LANE_IF1_" (as
// written); false without identifiers.
bool is_gid_lane_per_interface_re(unsigned gid);
// An element whose BLC port text holds "dft_core2db" (as written).
bool l_is_dft_core2db(unsigned gid);

// The BLC port text of the element, lower case.
std::string l_get_blc_port_name(unsigned gid);

// The block of the UFI output element that drives the gid within 20 hops of fan-in; -1 when none.
unsigned l_get_ufi_from_core2db_re(unsigned gid);
// Whether the gid is a "dft_core2db" element driven by a UFI whose block lies at the coordinates.
bool l_is_core2db_re_in_this_io96(unsigned gid, U2B2_COORD coord);
// Whether the place block of the gid lies at the coordinates (false without a place block).
bool l_gid_in_this_ip(unsigned gid, U2B2_COORD coord);

} // namespace TB_IO96_ROUTE_SEARCH
} // namespace U2B2_IOSS_UTILS
