// The placer's search: units onto locations with forward checking and backjumping, links onto
// routes, resources taken, every change undone on the way back.
#include "fpp_placer_internal.h"

namespace fpp_placer_detail {

// Pops entries newest first and reverses one logged change for each, so every case finds the state
// as it stood right after its change was made. A mark is an earlier m_undo.size(), and marks must
// be used in stack order; undoing to the current size does nothing. A new kind of change to the
// shared placement state needs its own entry and case here, or it survives the way back.
void PLACER::undo_to(size_t mark)
{
    while (m_undo.size() > mark) {
        const UNDO& u = m_undo.back();
        switch (u.kind) {
        case UNDO::UNPOOL:
            m_queue.insert(u.a, u.old_key);
            m_depth[u.a] = -1;
            break;
        case UNDO::CURSOR:
            --m_cursor[u.a];
            break;
        case UNDO::DOMAIN:
            // The unit is back in the pool by now even if it was drawn after this narrowing,
            // because its later UNPOOL entry has already been undone.
            m_queue.update(u.a, u.old_key);
            // A set flag means the unit had a narrowed list before; restrict saved that list on
            // m_saved_domains, and the reverse order of undoing makes it the last one there.
            // Otherwise the unit returns to its whole set, which m_filtered 0 stands for.
            if (u.flag) {
                m_domain[u.a] = std::move(m_saved_domains.back());
                m_saved_domains.pop_back();
            } else {
                m_domain[u.a].clear();
            }
            m_filtered[u.a] = u.flag ? 1 : 0;
            m_filter_blame[u.a].pop_back();
            break;
        case UNDO::TAKE_UNITS:
            u.use->units -= u.count;
            u.use->users.pop_back();
            break;
        case UNDO::TAKE_VALUE:
            // An OPTION take lists its unit a second time, on the entry that keeps the value. A
            // RANGE take lists it once, and the TAKE_UNITS entry removes that.
            if (u.flag)
                u.use->users.pop_back();
            // The value lasts as long as one taker needs it: with two takers of the same value,
            // the first undo leaves valued at 1 and the value in force, the second clears it.
            if (--u.use->valued == 0)
                u.use->value = FPP_VAL();
            break;
        case UNDO::PLACE:
            m_holder[u.a] = -1;
            m_units[u.b].location = -1;
            break;
        case UNDO::HOLD_NODE:
            if (--m_held[u.a].count == 0)
                m_held[u.a].holder = -1;
            break;
        case UNDO::HOLD_SOURCE: {
            const auto held = m_signal_source.find({u.a, u.b});
            // Once the last route of the signal is gone, its links may start from another source
            // node again.
            if (--held->second.count == 0)
                m_signal_source.erase(held);
            break;
        }
        case UNDO::ROUTE:
            m_routes[u.a] = ROUTE();
            break;
        }
        m_undo.pop_back();
    }
}

// Serves the kinds whose reversal needs no more than two numbers; UNPOOL, DOMAIN and the two TAKE
// kinds carry more and fill in their own entries.
void PLACER::log(UNDO::KIND kind, uint32_t a, uint32_t b)
{
    UNDO u;
    u.kind = kind;
    u.a = a;
    u.b = b;
    m_undo.push_back(u);
}

bool PLACER::count_try()
{
    // explain turns counting off, so working out a message neither uses up the budget nor ends the
    // search.
    if (!m_counting)
        return true;
    // With m_limit 100 the hundredth try still goes ahead and the next one sets m_out_of_budget.
    // Callers test that flag to tell a spent budget from an ordinary failure.
    if (++m_tries <= m_limit)
        return true;
    m_out_of_budget = true;
    return false;
}

// Depth-first over the units, the one with the fewest locations left first; each location in
// id order; a dead end goes back to the latest unit among those that caused it.
bool PLACER::search()
{
    m_filtered.assign(m_units.size(), 0);
    m_domain.resize(m_units.size());
    m_filter_blame.resize(m_units.size());
    // Depth -1 marks a unit still in the pool; otherwise it is the index of the unit's frame, the
    // number in which conflicts are kept.
    m_depth.assign(m_units.size(), -1);
    m_cursor.assign(m_sets.count(), 0);
    m_queue.reset(m_units.size());
    for (uint32_t u = 0; u < m_units.size(); ++u)
        m_queue.insert(u, {uint32_t(domain_size(u)), m_units[u].rank});
    if (m_queue.empty())
        return true;
    m_undo.reserve(m_units.size() * 16);
    m_frames.reserve(m_units.size() + 1);
    m_uses.reserve(m_units.size() * 4);
    push_frame();
    while (m_frame_count > 0) {
        bool descend = false;
        // A frame that is already placed comes to the top when back_jump returns to it. Its
        // location is kept while its links have another routing, and given up after that.
        if (top_frame().placed) {
            // Back after a deeper dead end that blamed this unit: another routing of its
            // links, else another location.
            FRAME& f = top_frame();
            REASON why;
            // The domains narrowed by this unit's last forward_check were logged after its routes,
            // so undoing the last route, or the whole location below, widens them again.
            if (next_routing(f.ready, f.steps, false, f.unit, why, &f.conflicts)) {
                descend = true;
            } else {
                if (m_out_of_budget)
                    return budget_reached(f.unit);
                undo_to(f.value_mark);
                f.placed = false;
            }
        }
        while (!descend) {
            FRAME& f = top_frame();
            const int location = next_value(f);
            if (location < 0)
                break;
            if (!count_try())
                return budget_reached(f.unit);
            // Taken after next_value, so the cursor entries logged there outlast a refused
            // location and go when the frame is popped. Everything apply and next_routing log lies
            // above this mark.
            f.value_mark = m_undo.size();
            REASON why;
            if (apply(f.unit, uint32_t(location), why, &f.conflicts)) {
                ready_links(f.unit, f.ready);
                // The links to units already placed are part of the test: a location counts as
                // usable once all of them have routes at the same time.
                if (next_routing(f.ready, f.steps, true, f.unit, why, &f.conflicts)) {
                    f.placed = true;
                    // Stays set for the life of the frame. A unit that fitted somewhere is not the
                    // cause of the dead end, so back_jump does not report it.
                    f.reached_next = true;
                    descend = true;
                    break;
                }
                if (m_out_of_budget)
                    return budget_reached(f.unit);
            }
            undo_to(f.value_mark);
            if (f.first_refused < 0) {
                f.first_refused = location;
                f.first_refusal = why;
            }
        }
        if (descend) {
            // Runs after each new routing as well, since the earlier narrowing was undone with the
            // old one.
            forward_check(top_frame().unit);
            // An empty pool means every unit is placed. Nothing is undone, so locations, routes
            // and takes stay in place as the result.
            if (m_queue.empty())
                return true;
            push_frame();
            continue;
        }
        if (!back_jump())
            return false;
    }
    return false;
}

bool PLACER::budget_reached(uint32_t unit)
{
    // The state is left as it was when the budget ran out; search answers false, as it does when
    // no placement exists, and m_out_of_budget tells the two apart.
    m_budget_unit = int(unit);
    return false;
}

// The next unit: fewest locations left, ties in the static order. Frames keep their storage
// for the next unit at their depth.
void PLACER::push_frame()
{
    if (m_frame_count == m_frames.size())
        m_frames.emplace_back();
    FRAME& f = m_frames[m_frame_count];
    f.unit = m_queue.top();
    // Taken before the UNPOOL entry, so that popping the frame also puts the unit back into the
    // pool under its old key.
    f.start_mark = m_undo.size();
    f.next = 0;
    f.value_mark = 0;
    f.placed = false;
    f.ready.clear();
    f.steps.clear();
    f.conflicts.clear();
    f.reached_next = false;
    f.first_refusal = REASON();
    f.first_refused = -1;
    UNDO u;
    u.kind = UNDO::UNPOOL;
    u.a = f.unit;
    // The key must be read before the erase below.
    u.old_key = m_queue.key(f.unit);
    m_undo.push_back(u);
    m_queue.erase(f.unit);
    m_depth[f.unit] = int(m_frame_count);
    ++m_frame_count;
}

void PLACER::pop_frame()
{
    undo_to(top_frame().start_mark);
    --m_frame_count;
}

// The next free location of the frame's unit, in id order; -1 when none is left. A location
// held by a placed unit blames that unit (for a unit with all its narrowed locations left, the
// blame is taken at the dead end: see back_jump).
int PLACER::next_value(FRAME& f)
{
    // The list cannot change while the frame is open, because forward_check skips units with a
    // depth; f.next therefore stays a valid index into it between calls.
    if (m_filtered[f.unit]) {
        const IDS& d = m_domain[f.unit];
        while (f.next < d.size()) {
            const uint32_t id = d[f.next++];
            if (m_holder[id] < 0)
                return int(id);
            blame(&f.conflicts, m_holder[id]);
        }
        return -1;
    }
    // Every location before the set's cursor is held: the search starts there.
    const SET set = m_units[f.unit].set;
    const IDS& s = m_sets[set];
    // For a set 4, 7, 9 with 4 and 7 held, the first call moves the cursor from 0 to 2, logs two
    // CURSOR entries and returns 9. The next frame on this set then starts at 9.
    f.next = std::max(f.next, m_cursor[set]);
    while (f.next < s.size()) {
        const uint32_t id = s[f.next];
        if (m_holder[id] < 0) {
            ++f.next;
            return int(id);
        }
        // The cursor moves over an unbroken run of held locations. Once the frame has passed a
        // free location it tried itself, f.next is ahead of the cursor and the cursor has to stay.
        if (f.next == m_cursor[set]) {
            ++m_cursor[set];
            log(UNDO::CURSOR, set);
        }
        ++f.next;
    }
    return -1;
}

// The frame on top has no location left: its conflicts (the units whose placement refused
// its locations) say how far back to go. None: no placement exists.
bool PLACER::back_jump()
{
    FRAME& f = top_frame();
    const uint32_t depth = uint32_t(m_frame_count - 1);
    CONFLICTS conflicts = std::move(f.conflicts);
    f.conflicts.clear();
    // Locations missing from a narrowed list were never tried, so nothing has blamed the units
    // that removed them; without them the jump could pass over a unit whose move would help.
    if (m_filtered[f.unit]) {
        for (uint32_t by : m_filter_blame[f.unit])
            blame(&conflicts, int(by));
    } else {
        for (uint32_t id : m_sets[m_units[f.unit].set])
            blame(&conflicts, m_holder[id]);
    }
    // Has to come before pop_frame, because the reason is worked out from the placement as it
    // stands at the dead end.
    if (!f.reached_next && int(depth) > m_deepest)
        note_dead_end(f, depth);
    // The unit can blame itself, for instance through nodes its own links hold, but a frame cannot
    // go back to itself.
    conflicts.erase(depth);
    pop_frame();
    if (conflicts.empty())
        return false;
    // With conflicts 2 and 5 at depth 9, frames 8, 7 and 6 are popped and frame 5 is on top. The
    // units between had no part in the failure, so trying their other locations would meet it
    // again.
    const uint32_t target = *conflicts.rbegin();
    while (m_frame_count - 1 > target)
        pop_frame();
    conflicts.erase(target);
    // The target inherits the remaining blame, 2 in that example. If it runs out as well, it must
    // go back at least as far as the latest of these, not past it.
    top_frame().conflicts.insert(conflicts.begin(), conflicts.end());
    return true;
}

// The deepest dead end so far: the refusal of the unit's first location that was not merely
// held by another unit, else of its first location.
void PLACER::note_dead_end(const FRAME& f, uint32_t depth)
{
    const UNIT& unit = m_units[f.unit];
    const IDS& s = m_sets[unit.set];
    const auto free = std::find_if(s.begin(), s.end(), [&](uint32_t id) { return m_holder[id] < 0; });
    REASON reason;
    // The stored refusal belongs to the first location tried, which can differ from the first free
    // one when the list was narrowed; in that case the free one is tried again to get its reason.
    if (free != s.end())
        reason = int(*free) == f.first_refused ? f.first_refusal : explain(f.unit, *free);
    if (!reason.set)
        reason = held_reason(unit);
    m_deepest = int(depth);
    m_deepest_reason = reason;
    m_deepest_tried = s;
}

// Why the unit cannot take a free location now (one its placed neighbours ruled out).
REASON PLACER::explain(uint32_t u, uint32_t location)
{
    const size_t mark = m_undo.size();
    const bool counting = m_counting;
    // The trial below changes the real state, so both the undo to the mark and the restored
    // counting flag are needed. Passing no conflicts keeps it from adding blame to a frame.
    m_counting = false;
    REASON why;
    if (apply(u, location, why, nullptr)) {
        std::vector<const FPP_LINK*> ready;
        ready_links(u, ready);
        std::vector<STEP> steps;
        next_routing(ready, steps, true, u, why, nullptr);
    }
    undo_to(mark);
    m_counting = counting;
    return why;
}

void PLACER::ready_links(uint32_t u, std::vector<const FPP_LINK*>& ready) const
{
    // A link becomes ready when the later of its two units is placed, so it is routed in that
    // unit's frame. The unit itself must have its location set first, which apply does.
    ready.clear();
    for (const FPP_LINK* link : m_units[u].links)
        if (m_units[unit_of(link->source_cell())].location >= 0 &&
            m_units[unit_of(link->destination_cell())].location >= 0)
            ready.push_back(link);
}

// Each unplaced neighbour of the unit just placed keeps the locations that fit it there.
void PLACER::forward_check(uint32_t u)
{
    const uint32_t at = uint32_t(m_units[u].location);
    for (const EDGE& e : m_units[u].edges) {
        if (m_depth[e.other] >= 0)
            continue;
        const SET set = m_units[e.other].set;
        const IDS& s = m_sets[set];
        IDS allowed;
        if (e.kind == EDGE::LINK) {
            const LINK_INFO& info = link_info(*e.link);
            const bool mine_is_source = e.mine == e.link->source_cell();
            // The index belongs to the neighbour's end of the link and gives positions in its set
            // s. The walk starts from the ends at this unit's location, forward if this unit holds
            // the source, else backward.
            const NODE_INDEX& index = node_index(set, mine_is_source ? info.destination_slot : info.source_slot);
            for (const FPP_RR_NODE* n : ends(mine_is_source ? info.source_slot : info.destination_slot, at))
                for (uint32_t r : reach(n->id(), info.avoided, mine_is_source)) {
                    for (uint32_t i : positions(index, r))
                        allowed.push_back(s[i]);
                }
            // Several nodes can lead to the same location. Duplicates would inflate the count used
            // as queue key, and the intersection in restrict works on id lists in order.
            ids_sort_unique(allowed);
        } else {
            // PARENT: the other unit holds my cell's parent, at or above my location; CHILD:
            // it holds my cell's child, at or below it.
            for (uint32_t id : e.kind == EDGE::PARENT ? up(at) : down(at))
                if (ids_have(s, id))
                    allowed.push_back(id);
        }
        restrict(e.other, std::move(allowed), u);
    }
}

void PLACER::restrict(uint32_t w, IDS allowed, uint32_t by)
{
    // The entry records the flag and key before anything changes, since undo_to restores both from
    // it.
    UNDO u;
    u.kind = UNDO::DOMAIN;
    u.a = w;
    u.flag = m_filtered[w] != 0;
    u.old_key = m_queue.key(w);
    if (u.flag) {
        IDS narrowed = ids_intersection(m_domain[w], allowed);
        m_saved_domains.push_back(std::move(m_domain[w]));
        m_domain[w] = std::move(narrowed);
    } else {
        m_domain[w] = std::move(allowed);
    }
    m_filtered[w] = 1;
    // Recorded even if nothing was removed, because undo_to pops one name per DOMAIN entry.
    m_filter_blame[w].push_back(by);
    // An empty list gives a count of 0, which moves the unit to the front of the queue. It becomes
    // the next frame, finds no location and jumps back at once, so no separate check for empty
    // domains is needed.
    m_queue.update(w, {uint32_t(m_domain[w].size()), m_units[w].rank});
    m_undo.push_back(u);
}

// Routes the ready links in turn, each over its pairs of end nodes. fresh: the first routing;
// otherwise the next one after the routing the steps hold. Answers whether every link got a
// route; why: the first link that no pair could route.
bool PLACER::next_routing(const std::vector<const FPP_LINK*>& links, std::vector<STEP>& steps, bool fresh, uint32_t u,
                          REASON& why, CONFLICTS* conflicts)
{
    // The steps form a stack with one entry per routed link: the pair it used and the mark before
    // it. If the third link fails on all pairs while the second uses pair 2, the second is undone
    // and resumes at pair 3, and the third starts again from 0.
    size_t start = 0;
    if (fresh) {
        steps.clear();
    } else {
        // With no links, the empty routing was the only one, so there is no next.
        if (steps.empty())
            return false;
        undo_to(steps.back().mark);
        start = steps.back().pair + 1;
        steps.pop_back();
    }
    while (steps.size() < links.size()) {
        const size_t mark = m_undo.size();
        const long long pair = route_link(*links[steps.size()], start, u, why, conflicts);
        if (pair >= 0) {
            steps.push_back({size_t(pair), mark});
            start = 0;
            continue;
        }
        // On a spent budget the routes in steps are still held; the caller decides what happens to
        // them.
        if (m_out_of_budget || steps.empty())
            return false;
        undo_to(steps.back().mark);
        start = steps.back().pair + 1;
        steps.pop_back();
    }
    return true;
}

// Routes one link over its pairs of end nodes from the pair start on; answers the pair used
// (the route is held) or -1.
long long PLACER::route_link(const FPP_LINK& link, size_t start, uint32_t u, REASON& why, CONFLICTS* conflicts)
{
    const LINK_INFO& info = link_info(link);
    const SIGNAL signal{link.source_cell()->id(), link.source_port().id()};
    const uint32_t su = unit_of(link.source_cell());
    const uint32_t du = unit_of(link.destination_cell());
    const SPAN<FPP_RR_NODE*> all_sources = ends(info.source_slot, uint32_t(m_units[su].location));
    std::vector<FPP_RR_NODE*>& sources = m_sources;
    sources.assign(all_sources.begin(), all_sources.end());
    // All links of a signal must leave from the same source node. Once a route holds one, the
    // choice shrinks to that node, or to nothing if this link cannot use it, and the unit that
    // fixed it is blamed.
    if (const auto it = m_signal_source.find(signal); it != m_signal_source.end()) {
        if (fpp_contains(sources, it->second.node)) {
            sources = {it->second.node};
        } else {
            sources.clear();
            blame(conflicts, it->second.holder);
        }
    }
    const SPAN<FPP_RR_NODE*> destinations = ends(info.destination_slot, uint32_t(m_units[du].location));
    // A pair number encodes both ends: with 2 sources and 3 destinations, pair 4 is source 1 and
    // destination 1. Numbers stay valid when a search resumes, because the state has been undone
    // to the same mark and the lists come out the same.
    const size_t pairs = sources.size() * destinations.size();
    for (size_t p = start; p < pairs; ++p) {
        if (!count_try())
            return -1;
        FPP_RR_NODE* s = sources[p / destinations.size()];
        FPP_RR_NODE* d = destinations[p % destinations.size()];
        std::vector<FPP_RR_NODE*> path = find_route(s, d, info.avoided, signal, conflicts);
        if (path.empty())
            continue;
        // Must precede the next line, which moves the path away.
        hold(signal, s, path, u);
        m_routes[link.id()] = ROUTE{true, s, d, std::move(path)};
        log(UNDO::ROUTE, link.id());
        return (long long)p;
    }
    // Another location for the unit at the other end would offer other end nodes, so it shares the
    // blame even if no held node was met.
    blame(conflicts, int(su == u ? du : su));
    // A start above 0 means the link did have a route earlier, so running out of pairs then is no
    // refusal to report.
    if (start == 0 && !why.set) {
        FPP_CELL* placed_now = nullptr;
        for (FPP_CELL* cell : m_units[u].cells)
            if (cell == link.source_cell() || cell == link.destination_cell())
                placed_now = cell;
        why = link_reason(&link, placed_now, FPP_MARK_CONFLICT);
    }
    return -1;
}

// fpp_find_route over the nodes no other signal holds (a held node blames its holder).
std::vector<FPP_RR_NODE*> PLACER::find_route(FPP_RR_NODE* from, FPP_RR_NODE* to, uint32_t avoided, const SIGNAL& signal,
                                             CONFLICTS* conflicts)
{
    const std::vector<FPP_SYMBOL>& avoid = m_avoided[avoided];
    auto usable = [&](const FPP_RR_NODE* n) {
        // Nodes held by the same signal stay usable, which lets its links share a common stretch.
        // Blame is added even if a way round is found; surplus blame can only shorten a jump,
        // while missing blame could skip a solution.
        if (carries_avoided(n, avoid))
            return false;
        const HOLD& h = m_held[n->id()];
        if (h.count > 0 && h.signal != signal) {
            blame(conflicts, h.holder);
            return false;
        }
        return true;
    };
    if (!usable(from) || !usable(to))
        return {};
    if (from == to)
        return {from};
    // A new stamp makes all earlier visit marks stale, which saves clearing the arrays for each
    // search.
    const uint32_t stamp = ++m_stamp;
    m_node_stamp[from->id()] = stamp;
    m_came_from[from->id()] = -1;
    m_route_queue.assign(1, from->id());
    for (size_t next = 0; next < m_route_queue.size(); ++next) {
        const FPP_RR_NODE* node = m_node[m_route_queue[next]];
        // A route passes through routable nodes only; the start is an end.
        if (node != from && !node->is_routable())
            continue;
        for (FPP_RR_NODE* f : node->fanouts()) {
            if (m_node_stamp[f->id()] == stamp || !usable(f))
                continue;
            m_node_stamp[f->id()] = stamp;
            m_came_from[f->id()] = int(node->id());
            // The target is accepted as soon as it is seen, so it need not be routable, and
            // breadth-first order makes the path one with the fewest nodes.
            if (f == to) {
                std::vector<FPP_RR_NODE*> path;
                for (int n = int(to->id()); n >= 0; n = m_came_from[size_t(n)])
                    path.push_back(m_node[size_t(n)]);
                std::reverse(path.begin(), path.end());
                return path;
            }
            m_route_queue.push_back(f->id());
        }
    }
    return {};
}

void PLACER::hold(const SIGNAL& signal, FPP_RR_NODE* source, const std::vector<FPP_RR_NODE*>& path, uint32_t u)
{
    for (const FPP_RR_NODE* n : path) {
        HOLD& h = m_held[n->id()];
        // The first unit to hold the node remains its holder while other routes of the signal add
        // to the count. Undoing in reverse order keeps that true, as the first hold is the last to
        // go.
        if (h.count++ == 0) {
            h.signal = signal;
            h.holder = int(u);
        }
        log(UNDO::HOLD_NODE, n->id());
    }
    // If the signal already has an entry, emplace leaves its source and holder alone and just the
    // count grows.
    auto [it, fresh] = m_signal_source.emplace(signal, SOURCE{source, 0, int(u)});
    (void)fresh;
    ++it->second.count;
    log(UNDO::HOLD_SOURCE, signal.first, signal.second);
}

auto PLACER::pool(const RES& r, uint32_t location) -> USE&
{
    // RANGE and OPTION resources are counted separately at each location; the other kinds share
    // one count across all locations that offer the resource. Looking up a pool creates its entry
    // if there is none.
    const bool per_location = r.kind == FPP_RESOURCE::RANGE || r.kind == FPP_RESOURCE::OPTION;
    return m_uses[{r.resource, per_location ? m_location[location] : nullptr}];
}

bool PLACER::fits(const RES& r, uint32_t location, const TAKE& take)
{
    // The take is the unit's whole demand on the resource, none of it booked yet. With capacity 4
    // and 3 units in use, a take of 2 is refused because 5 exceeds 4.
    const USE& u = pool(r, location);
    if (u.units + take.count > r.capacity)
        return false;
    if (take.value.is_null())
        return true;
    // Takers with a value must agree on it; those without one do not count in valued and get along
    // with any.
    if (r.kind == FPP_RESOURCE::RANGE)
        return u.valued == 0 || u.value == take.value;
    if (r.kind == FPP_RESOURCE::OPTION) {
        const USE& o = option_value(r);
        return o.valued == 0 || o.value == take.value;
    }
    return true;
}

void PLACER::take(const RES& r, uint32_t location, const TAKE& t, uint32_t unit)
{
    USE& u = pool(r, location);
    u.units += t.count;
    u.users.push_back(unit);
    UNDO units;
    units.kind = UNDO::TAKE_UNITS;
    // The undo entry keeps this address, so entries of m_uses must not move while it is logged,
    // even when later lookups add more.
    units.use = &u;
    units.count = t.count;
    m_undo.push_back(units);
    if (t.value.is_null() || (r.kind != FPP_RESOURCE::RANGE && r.kind != FPP_RESOURCE::OPTION))
        return;
    const bool range = r.kind == FPP_RESOURCE::RANGE;
    USE& v = range ? u : option_value(r);
    v.value = t.value;
    ++v.valued;
    // In the RANGE case v is the same entry as u, where the unit is already listed.
    if (!range)
        v.users.push_back(unit);
    UNDO value;
    value.kind = UNDO::TAKE_VALUE;
    value.use = &v;
    value.flag = !range;
    m_undo.push_back(value);
}

// The units holding resources of the symbol on the location.
void PLACER::blame_users(CONFLICTS* conflicts, FPP_SYMBOL symbol, uint32_t location)
{
    if (conflicts == nullptr)
        return;
    // Blames the users of every matching resource, whether or not it was the one that was full,
    // since any of them leaving might let the requirement fit.
    for (const RES& r : resources_of(location)) {
        if (r.symbol != symbol.id())
            continue;
        for (uint32_t user : pool(r, location).users)
            blame(conflicts, int(user));
        if (r.kind == FPP_RESOURCE::OPTION)
            for (uint32_t user : option_value(r).users)
                blame(conflicts, int(user));
    }
}

bool PLACER::apply(uint32_t u, uint32_t id, REASON& why, CONFLICTS* conflicts)
{
    UNIT& unit = m_units[u];
    // The checks come first and the state changes last, so a refusal leaves nothing to undo.
    if (m_holder[id] >= 0) {
        why = held_reason(unit);
        blame(conflicts, m_holder[id]);
        return false;
    }
    for (FPP_CELL* cell : unit.cells) {
        if (FPP_CELL* parent = m_parent[cell->id()]) {
            // Location -1 means the parent is not placed yet, or belongs to this same unit, whose
            // location is set at the end. A parent placed later makes the same check from its
            // side, in the loop over children.
            const int p = m_units[unit_of(parent)].location;
            if (p >= 0 && !inside(id, uint32_t(p))) {
                why = requirement_reason(FPP_SYMBOL("PARENT"), cell, FPP_MARK_CONFLICT);
                blame(conflicts, int(unit_of(parent)));
                return false;
            }
        }
        for (const FPP_CELL* child : m_children[cell->id()]) {
            const int c = m_units[unit_of(child)].location;
            if (c >= 0 && !inside(uint32_t(c), id)) {
                why = requirement_reason(FPP_SYMBOL("PARENT"), cell, FPP_MARK_CONFLICT);
                blame(conflicts, int(unit_of(child)));
                return false;
            }
        }
    }
    // The unit's takes, requirement by requirement: the first resource that still fits.
    m_takes.clear();
    for (FPP_CELL* cell : unit.cells)
        for (const FPP_REQUIREMENT& req : cell->requirements()) {
            bool met = false;
            for (const RES& r : resources_of(id)) {
                if (r.symbol != req.symbol().id() || !offers(r, req.value()))
                    continue;
                // Requirements that land on the same resource are merged by the larger count, not
                // the sum: 1 and 3 take 3 units, and a count of 0 is raised to 1. Two different
                // values cannot share it, so the loop moves on to the next resource.
                auto it = std::find_if(m_takes.begin(), m_takes.end(), [&](const auto& t) { return t.first == &r; });
                TAKE t = it == m_takes.end() ? TAKE{} : it->second;
                if (!req.value().is_null()) {
                    if (!t.value.is_null() && t.value != req.value())
                        continue;
                    t.value = req.value();
                }
                t.count = std::max(t.count, std::max(req.count(), 1));
                // Tests the merged take. The first resource that fits is kept, and a later
                // requirement that fails does not reopen the choice.
                if (!fits(r, id, t))
                    continue;
                if (it == m_takes.end())
                    m_takes.emplace_back(&r, t);
                else
                    it->second = t;
                met = true;
                break;
            }
            if (!met) {
                why = requirement_reason(req.symbol(), cell, FPP_MARK_CONFLICT);
                blame_users(conflicts, req.symbol(), id);
                return false;
            }
        }
    // Booked after every requirement is met, so fits never sees a part of this unit's own demand.
    for (const auto& [r, t] : m_takes)
        take(*r, id, t, u);
    m_holder[id] = int(u);
    unit.location = int(id);
    log(UNDO::PLACE, id, u);
    return true;
}

} // namespace fpp_placer_detail
