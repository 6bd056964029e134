/*
 * Finds paths through the device's routing nodes for the links of a placed design. Cell locations
 * and ports give the candidate end nodes of a link, port restrictions thin these out and add
 * attributes to avoid, and a breadth-first search joins a source to a destination. The links are
 * taken in design order, and a node used by one signal is closed to other signals. A route once
 * made is not undone to make room for a later link.
 */
#include <fpp/fpp_route.h>

#include <pcc/pcc_port_rotation_util.h>

#include "fpp_internal.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

namespace {

bool l_avoided(const FPP_RR_NODE* node, const std::vector<FPP_SYMBOL>& avoided)
{
    for (const FPP_SYMBOL& a : avoided)
        if (node->has_attribute(a))
            return true;
    return false;
}

} // namespace

std::vector<std::vector<FPP_RR_NODE*>> fpp_get_routes(const FPP_LINK& link) { return link.routing().routes; }

FPP_RR_NODE* fpp_get_source_node(const FPP_LINK& link) { return link.routing().source; }

FPP_RR_NODE* fpp_get_destination_node(const FPP_LINK& link) { return link.routing().destination; }

void fpp_add_port_group(const std::vector<FPP_RR_NODE*>& nodes)
{
    if (nodes.empty())
        return;
    if (nodes.front() == nullptr)
        fpp_internal_error("node != NULL && node->device() == this", "host/src/fpp/fpp_route", __LINE__);
    nodes.front()->device()->add_port_group(nodes);
}

// The location's own node for the port wins over one found on an ancestor. Null means that neither
// the location nor an ancestor has the port, or that there is no location.
FPP_RR_NODE* fpp_port_node(const FPP_LOCATION* location, FPP_SYMBOL port)
{
    if (location == nullptr)
        return nullptr;
    if (FPP_RR_NODE* node = location->rr_node(port))
        return node;
    for (const FPP_LOCATION* ancestor : location->get_ancestors_with_type(FPP_SYMBOL()))
        if (FPP_RR_NODE* node = ancestor->rr_node(port))
            return node;
    return nullptr;
}

// Fills result with the nodes on which a link may end at this port. It is cleared first, so it
// comes back empty when the port has no node or when restrictions rule out every candidate.
void fpp_end_candidates(const FPP_CELL& cell, FPP_SYMBOL port, const FPP_LOCATION* location,
                        std::vector<FPP_RR_NODE*>& result)
{
    result.clear();
    FPP_RR_NODE* own = fpp_port_node(location, port);
    if (own == nullptr)
        return;
    // Restrictions are rare: the source rotator's symbol is looked up only when there are some.
    const std::vector<FPP_PORT_RESTRICTION>& restrictions = cell.port_restrictions();
    const bool restricted =
        std::any_of(restrictions.begin(), restrictions.end(), [&](const FPP_PORT_RESTRICTION& r) { return r.port == port; });
    // The null symbol used otherwise is not compared with anything, since then no restriction
    // names this port.
    const FPP_SYMBOL source_rotator = restricted ? PCC_PORT_ROTATION_UTIL::source_rotator() : FPP_SYMBOL();
    // A restriction that names the source rotator pins the end to the port's own node, so the port
    // group is not consulted.
    const bool fixed = restricted && std::any_of(restrictions.begin(), restrictions.end(), [&](const FPP_PORT_RESTRICTION& r) {
                           return r.port == port && r.attribute == source_rotator;
                       });
    // A restriction (port, S) excludes the nodes of port S (unless S is the source rotator) and,
    // like every restriction, the nodes that carry the attribute S.
    auto kept = [&](const FPP_RR_NODE* node) {
        for (const FPP_PORT_RESTRICTION& r : restrictions) {
            if (r.port != port)
                continue;
            // With a restriction (A, B), a node of port B is dropped, and so is a node of port C
            // that carries the attribute B.
            if ((r.attribute != source_rotator && node->port() == r.attribute) || node->has_attribute(r.attribute))
                return false;
        }
        return true;
    };
    // A pinned port and a node without a group take the same path below: the port's own node is
    // the sole candidate.
    const std::vector<FPP_RR_NODE*>* group = fixed ? nullptr : own->device()->port_group(own);
    if (group == nullptr) {
        if (kept(own))
            result.push_back(own);
        return;
    }
    // Group order is kept, and it matters: the router tries candidates in this order and takes the
    // first that works.
    for (FPP_RR_NODE* node : *group)
        if (kept(node))
            result.push_back(node);
}

std::vector<FPP_RR_NODE*> fpp_end_candidates(const FPP_CELL& cell, FPP_SYMBOL port, const FPP_LOCATION* location)
{
    std::vector<FPP_RR_NODE*> result;
    fpp_end_candidates(cell, port, location, result);
    return result;
}

// Merges the restrictions of both ends into one list without duplicates, because the search
// applies it to every node of the path. The source rotator is left out: it pins an end and is not
// a reason to avoid nodes along the way.
std::vector<FPP_SYMBOL> fpp_avoided_attributes(const FPP_LINK& link)
{
    std::vector<FPP_SYMBOL> avoided;
    const FPP_SYMBOL source_rotator = PCC_PORT_ROTATION_UTIL::source_rotator();
    const std::pair<const FPP_CELL*, FPP_SYMBOL> ends[] = {{link.source_cell(), link.source_port()},
                                                           {link.destination_cell(), link.destination_port()}};
    for (const auto& [cell, port] : ends)
        for (const FPP_PORT_RESTRICTION& r : cell->port_restrictions())
            if (r.port == port && r.attribute != source_rotator && !fpp_contains(avoided, r.attribute))
                avoided.push_back(r.attribute);
    return avoided;
}

// Breadth-first search along fanouts. It returns a path with the fewest nodes, both ends included,
// or an empty vector when there is none. If from and to are the same node, the path is that one
// node.
std::vector<FPP_RR_NODE*> fpp_find_route(FPP_RR_NODE* from, FPP_RR_NODE* to, const std::vector<FPP_SYMBOL>& avoided,
                                         const std::function<bool(const FPP_RR_NODE*)>& blocked)
{
    // An empty blocked function means nothing is blocked. It has to be tested first, since calling
    // an empty std::function throws.
    auto usable = [&](const FPP_RR_NODE* n) { return !l_avoided(n, avoided) && !(blocked && blocked(n)); };
    if (from == nullptr || to == nullptr || !usable(from) || !usable(to))
        return {};
    if (from == to)
        return {from};
    // Serves both as the visited set and as the way back. The start maps to null, which ends the
    // walk that rebuilds the path.
    std::unordered_map<const FPP_RR_NODE*, FPP_RR_NODE*> came_from{{from, nullptr}};
    std::vector<FPP_RR_NODE*> queue{from};
    // The vector is a queue whose head is next. An index is used because push_back may reallocate
    // and would invalidate iterators.
    for (size_t next = 0; next < queue.size(); ++next) {
        FPP_RR_NODE* node = queue[next];
        // A route passes through routable nodes only; the start is an end.
        if (node != from && !node->is_routable())
            continue;
        for (FPP_RR_NODE* f : node->fanouts()) {
            if (came_from.count(f) != 0 || !usable(f))
                continue;
            came_from.emplace(f, node);
            // The target is recognised when it is discovered, before it is queued, so it need not
            // be routable itself.
            if (f == to) {
                std::vector<FPP_RR_NODE*> path;
                // If A led to B and B to C, the walk visits C, B, A and inserting at the front
                // yields A, B, C.
                for (FPP_RR_NODE* n = to; n != nullptr; n = came_from[n])
                    path.insert(path.begin(), n);
                return path;
            }
            queue.push_back(f);
        }
    }
    return {};
}

// Reroutes the whole design and returns the links for which no path was found. A link with an
// unplaced end is skipped and is not reported in that list.
std::vector<FPP_LINK*> fpp_route_placed_links(FPP_DESIGN& design)
{
    using SIGNAL = std::pair<uint32_t, FPP_SYMBOL>;
    // Maps each used node to its signal, the source cell's id with the source port. Links that fan
    // out from one port therefore count as one signal and may share nodes.
    std::unordered_map<const FPP_RR_NODE*, SIGNAL> held;
    std::map<SIGNAL, FPP_RR_NODE*> signal_source;
    std::vector<FPP_LINK*> unrouted;
    // Must come first: held starts empty, so routes left from before would occupy nodes unseen by
    // the search.
    fpp_clear_routes(design);
    for (FPP_LINK* link : design.links()) {
        const FPP_LOCATION* from = link->source_cell()->location();
        const FPP_LOCATION* to = link->destination_cell()->location();
        if (from == nullptr || to == nullptr)
            continue;
        const SIGNAL signal{link->source_cell()->id(), link->source_port()};
        auto blocked = [&](const FPP_RR_NODE* n) {
            const auto it = held.find(n);
            return it != held.end() && it->second != signal;
        };
        std::vector<FPP_RR_NODE*> sources = fpp_end_candidates(*link->source_cell(), link->source_port(), from);
        // Once a signal has a source node, its later links must start from it too. If that node is
        // not a candidate for this link, the emptied list leaves the link unrouted.
        if (const auto it = signal_source.find(signal); it != signal_source.end())
            sources = fpp_contains(sources, it->second) ? std::vector<FPP_RR_NODE*>{it->second}
                                                        : std::vector<FPP_RR_NODE*>{};
        const std::vector<FPP_RR_NODE*> destinations =
            fpp_end_candidates(*link->destination_cell(), link->destination_port(), to);
        const std::vector<FPP_SYMBOL> avoided = fpp_avoided_attributes(*link);
        bool routed = false;
        // The first pair of ends with a path wins, even if a later pair would give a shorter one.
        for (FPP_RR_NODE* s : sources) {
            for (FPP_RR_NODE* d : destinations) {
                std::vector<FPP_RR_NODE*> path = fpp_find_route(s, d, avoided, blocked);
                if (path.empty())
                    continue;
                // emplace leaves nodes the signal already holds as they are; nodes of other
                // signals cannot occur here, as blocked kept them off the path.
                for (const FPP_RR_NODE* n : path)
                    held.emplace(n, signal);
                signal_source.emplace(signal, s);
                link->set_routing({s, d, {std::move(path)}});
                routed = true;
                break;
            }
            if (routed)
                break;
        }
        if (!routed)
            unrouted.push_back(link);
    }
    return unrouted;
}

// Setting an empty routing also takes the link out of the device's index of links by node, which
// set_routing maintains.
void fpp_clear_routes(FPP_DESIGN& design)
{
    for (FPP_LINK* link : design.links())
        link->set_routing({});
}
