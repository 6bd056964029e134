// The router over the placer's routing graph (FPP_RR_NODE), and what it leaves on each link.
//
// A link's end lands on a port node: for a cell placed at a location, the node of the port on
// that location, or else on its nearest ancestor that has one (breadth first). When that node is
// in a group of equivalent ports (fpp_add_port_group, the port rotators' groups), the end may land
// on any node of the group, in the group's order, less the nodes the cell's port restrictions on
// that port exclude:
//   - a restriction (port, PCC_PORT_ROTATION_UTIL::source_rotator()) keeps the end on the port's
//     own node (no rotation);
//   - a restriction (port, S) excludes every candidate node whose port is S (the port's own node
//     included when S is the port itself);
//   - every restriction (port, A) of either end also keeps the whole route off nodes that carry
//     the attribute A.
// A route is a path from the source end's node to the destination end's node along fan-outs,
// found breadth first (fan-out order, so the shortest and, among those, the first): its inner
// nodes must be routable; its ends need not be.
//
// Results live on the links (FPP_LINK::routing()) and refer to the device model's nodes: they are
// valid while the device lives. Routing again replaces them.
#pragma once

#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>
#include <fpp/fpp_symbol.h>

#include <cstddef>
#include <functional>
#include <vector>

// The routes of a link after placement, each a vector of routing nodes from the source end to the
// destination end; empty when the link was not routed. The placer makes one route per link.
std::vector<std::vector<FPP_RR_NODE*>> fpp_get_routes(const FPP_LINK& link);

// The port node each end of the link landed on; null when the link was not routed. The port is
// the node's port() (FPP_RR_NODE::port()), which differs from the link's port when the end was
// rotated.
FPP_RR_NODE* fpp_get_source_node(const FPP_LINK& link);
FPP_RR_NODE* fpp_get_destination_node(const FPP_LINK& link);

// Declares the nodes equivalent ports (all of one device; internal error "node != NULL &&
// node->device() == this" otherwise). See FPP_DEVICE::add_port_group.
void fpp_add_port_group(const std::vector<FPP_RR_NODE*>& nodes);

// The node that carries port for a cell placed at location: the location's own port node, else
// the first ancestor's (breadth first); null when none has one.
FPP_RR_NODE* fpp_port_node(const FPP_LOCATION* location, FPP_SYMBOL port);

// The nodes an end of a link on (cell, port) may land on when the cell is at location, in order
// (see above). Empty when the port has no node there or every node is excluded.
std::vector<FPP_RR_NODE*> fpp_end_candidates(const FPP_CELL& cell, FPP_SYMBOL port, const FPP_LOCATION* location);
// The same into result (emptied first), for callers that ask often.
void fpp_end_candidates(const FPP_CELL& cell, FPP_SYMBOL port, const FPP_LOCATION* location,
                        std::vector<FPP_RR_NODE*>& result);

// The attributes a route of the link keeps off: those of the port restrictions of both ends, each
// once, in order (source end first).
std::vector<FPP_SYMBOL> fpp_avoided_attributes(const FPP_LINK& link);

// A shortest path from `from` to `to` (both included; a single node when they are one), or empty.
// Nodes carrying an avoided attribute and nodes for which `blocked` answers true are never used;
// inner nodes must be routable.
std::vector<FPP_RR_NODE*> fpp_find_route(FPP_RR_NODE* from, FPP_RR_NODE* to, const std::vector<FPP_SYMBOL>& avoided,
                                         const std::function<bool(const FPP_RR_NODE*)>& blocked = {});

// Routes every link of the design whose two cells are placed, in creation order, taking for each
// the first pair of end candidates (source first) that routes without using a node another signal
// holds (a signal is a source cell and port; its links share nodes). Links with an unplaced cell
// are left unrouted. Answers the links that could not be routed. Used after a scripted placement.
std::vector<FPP_LINK*> fpp_route_placed_links(FPP_DESIGN& design);

// Forgets the routing of every link of the design.
void fpp_clear_routes(FPP_DESIGN& design);

// ---- Queries of what was routed ----

// A link whose route passes through the node (its ends included): of the links routed through it,
// the one of the lowest id (FPP_DEVICE::links_routed_through). Null for a null node and a node no
// routed link uses.
FPP_LINK* fpp_get_a_link_routed_through(const FPP_RR_NODE* node);

// The link's route, from its source end to its destination end: route is emptied, then filled with
// the first route of the link (none for a null link or one not routed).
void fpp_get_route(const FPP_LINK* link, std::vector<FPP_RR_NODE*>& route);
