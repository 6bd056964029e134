// Searches of a die's routing-element (RE) graph, the ones the placement module base offers its
// modules. Each needs the die's route part loaded (DYGR_DIE_INFO::get_route_info).
//
// Block ports:
// - get_blk_output_re_gids / get_blk_input_re_gids append the REs of a block's output (input)
//   port of one kind to *out, pin 0 first; pins without an RE are left out. A null out is the
//   internal error "out != nullptr" (tag "DYGR").
// - get_block_gid_from_re_gid answers the block whose port pin the RE is, when that block is of
//   the element kind; DEV_ILLEGAL_GLOBAL_ID for a block of another kind, an RE that is no block
//   port, and a gid that is no RE.
//
// Graph searches start at one RE and walk its fan-in (or fan-out) breadth first: nearest REs
// first, neighbours in list order, each RE looked at once, at its smallest distance. The start
// is at depth 0 and is never collected; REs 1 to `depth` steps away are looked at. An RE that
// matches is appended to `out` and the walk does not go on through it; every other RE is walked
// through, whatever its kind. The results are appended (out keeps what it held); a start that is
// no RE collects nothing. Matches:
// - collect_res_in_fanin_by_port_type(start, element, depth, out, target, oport): an RE of kind
//   `element` that is a pin of the output port `oport` of a block of kind `target`;
// - collect_res_in_fanout_by_port_type(start, element, depth, out, target, iport): an RE of kind
//   `element` that is a pin of the input port `iport` of a block of kind `target`;
// - collect_res_in_fanout_by_type(start, element, depth, out): an RE of kind `element`;
// - collect_res_in_fanin_by_type(start, element, depth, out): the same over the fan-in.
// So collect_res_in_fanin_by_port_type(pll_refclk_pin, 905, 5, out, 646, 114) gives the
// input-buffer outputs (RE kind 905) that reach the pin within 5 steps, and
// get_block_gid_from_re_gid(each, 646) their input buffers.
//
// Each returns the vector it appended to.
#pragma once

#include <cdb/db_port_type.h>
#include <dev/dev_element.h>

#include <vector>

class DYGR_DIE_INFO;

namespace DYGR_ROUTE_SEARCH {

std::vector<unsigned>& get_blk_output_re_gids(const DYGR_DIE_INFO& die, unsigned block_gid, DB_OUTPUT_PORT_TYPE port,
                                              std::vector<unsigned>* out);
std::vector<unsigned>& get_blk_input_re_gids(const DYGR_DIE_INFO& die, unsigned block_gid, DB_INPUT_PORT_TYPE port,
                                             std::vector<unsigned>* out);
unsigned get_block_gid_from_re_gid(const DYGR_DIE_INFO& die, unsigned re_gid, DEV_ELEMENT_ENUM element);

std::vector<unsigned>& collect_res_in_fanin_by_port_type(const DYGR_DIE_INFO& die, unsigned re_gid,
                                                         DEV_ELEMENT_ENUM element, unsigned depth,
                                                         std::vector<unsigned>& out, DEV_ELEMENT_ENUM target,
                                                         DB_OUTPUT_PORT_TYPE target_port);
std::vector<unsigned>& collect_res_in_fanout_by_port_type(const DYGR_DIE_INFO& die, unsigned re_gid,
                                                          DEV_ELEMENT_ENUM element, unsigned depth,
                                                          std::vector<unsigned>& out, DEV_ELEMENT_ENUM target,
                                                          DB_INPUT_PORT_TYPE target_port);
std::vector<unsigned>& collect_res_in_fanout_by_type(const DYGR_DIE_INFO& die, unsigned re_gid,
                                                     DEV_ELEMENT_ENUM element, unsigned depth,
                                                     std::vector<unsigned>& out);
std::vector<unsigned>& collect_res_in_fanin_by_type(const DYGR_DIE_INFO& die, unsigned re_gid,
                                                    DEV_ELEMENT_ENUM element, unsigned depth,
                                                    std::vector<unsigned>& out);

} // namespace DYGR_ROUTE_SEARCH
