// The placer's narrowing of every cell's locations, and the counting check that refuses a design
// whose units cannot each have a location.
#include "fpp_placer_internal.h"

namespace fpp_placer_detail {

// Narrows the locations of every cell: type, location constraint, the cell tree and merge
// groups, requirements, the tree and groups again, then links until nothing changes. The
// first step that leaves a cell without a location is the failure. Every step is computed
// once per distinct input (sets, symbols, ports) and shared by the cells that meet it.
bool PLACER::narrow(REASON& failure, IDS& tried)
{
    std::unordered_map<uint32_t, SET> by_type;
    for (FPP_CELL* cell : m_design.cells()) {
        auto it = by_type.find(cell->type().id());
        if (it == by_type.end()) {
            IDS all;
            if (cell->type().is_null()) {
                for (uint32_t id = 0; id < m_location.size(); ++id)
                    all.push_back(id);
            } else {
                // Both lists are in creation order, which is id order: the ids follow from the
                // pointers without reading the locations.
                size_t id = 0;
                for (const FPP_LOCATION* l : m_device.get_locations(cell->type())) {
                    while (id < m_location.size() && m_location[id] != l)
                        ++id;
                    if (id == m_location.size())
                        fpp_internal_error("get_locations(type) in creation order", k_source, __LINE__);
                    all.push_back(uint32_t(id++));
                }
            }
            it = by_type.emplace(cell->type().id(), m_sets.intern(std::move(all))).first;
        }
        SET c = it->second;
        if (m_sets[c].empty()) {
            failure = requirement_reason(cell->type(), cell, FPP_MARK_NO_TYPE);
            return false;
        }
        FPP_REGION_CONSTRAINT caller;
        const bool has_caller = m_options.region_of && m_options.region_of(*cell, caller) && !caller.is_empty();
        const FPP_REGION_CONSTRAINT& own = cell->region_constraint();
        if (has_caller || !own.is_empty()) {
            IDS kept;
            auto keep = [&](uint32_t id) {
                const FPP_LOCATION* l = m_location[id];
                if (in_region(own, l) && (!has_caller || in_region(caller, l)))
                    kept.push_back(id);
            };
            const FPP_LOCATION* fixed = own.location() != nullptr ? own.location()
                                        : has_caller              ? caller.location()
                                                                  : nullptr;
            if (fixed != nullptr) {
                if (fixed->device() == &m_device && ids_have(m_sets[c], fixed->id()))
                    keep(fixed->id());
            } else {
                for (uint32_t id : m_sets[c])
                    keep(id);
            }
            if (kept.empty()) {
                failure = requirement_reason(FPP_SYMBOL("LOCATION_CONSTRAINT"), cell, FPP_MARK_REGION);
                tried = m_sets[c];
                return false;
            }
            c = m_sets.intern(std::move(kept));
        }
        m_cell_set[cell->id()] = c;
    }
    if (!narrow_structure(failure, tried))
        return false;
    for (FPP_CELL* cell : m_design.cells()) {
        for (const FPP_REQUIREMENT& r : cell->requirements()) {
            const SET before = m_cell_set[cell->id()];
            const SET after = offering(before, r.symbol(), r.value());
            if (m_sets[after].empty()) {
                failure = requirement_reason(r.symbol(), cell, FPP_MARK_NOT_OFFERED);
                tried = m_sets[before];
                return false;
            }
            m_cell_set[cell->id()] = after;
        }
    }
    if (!narrow_structure(failure, tried))
        return false;
    for (int round = 0; round < 8; ++round) {
        bool changed = false;
        for (const FPP_LINK* link : m_design.links())
            if (!link->is_optional() && !narrow_link(*link, changed, failure, tried))
                return false;
        if (!changed)
            break;
        if (!narrow_structure(failure, tried))
            return false;
    }
    for (UNIT& unit : m_units)
        unit.set = m_cell_set[unit.cells.front()->id()];
    return true;
}

// The locations of the set that offer the requirement at all.
SET PLACER::offering(SET set, FPP_SYMBOL symbol, const FPP_VAL& value)
{
    // An integer inside a range every location of the set has is offered everywhere: the
    // lock ids of merge groups, one value per group, need no walk each.
    if (value.is_int()) {
        const auto [low, high] = common_range(set, symbol);
        if (low <= value.as_int() && value.as_int() <= high)
            return set;
    }
    const std::array<uint32_t, 5> key{set, symbol.id(), uint32_t(value.kind()), value.symbol().id(),
                                      uint32_t(value.is_int() ? value.as_int() : 0)};
    auto it = m_offering.find(key);
    if (it == m_offering.end()) {
        IDS kept;
        for (uint32_t id : m_sets[set])
            for (const RES& r : resources_of(id))
                if (r.symbol == symbol.id() && offers(r, value)) {
                    kept.push_back(id);
                    break;
                }
        it = m_offering.emplace(key, m_sets.intern(std::move(kept))).first;
    }
    return it->second;
}

// The integers that the first range of that symbol of every location of the set offers
// (none: low > high).
std::pair<long long, long long> PLACER::common_range(SET set, FPP_SYMBOL symbol)
{
    const uint64_t key = (uint64_t(set) << 32) | symbol.id();
    auto it = m_common_range.find(key);
    if (it == m_common_range.end()) {
        long long low = LLONG_MIN;
        long long high = LLONG_MAX;
        for (uint32_t id : m_sets[set]) {
            const SPAN<RES> resources = resources_of(id);
            const RES* r = std::find_if(resources.begin(), resources.end(), [&](const RES& x) {
                return x.symbol == symbol.id() && x.kind == FPP_RESOURCE::RANGE;
            });
            if (r == resources.end()) {
                low = 1;
                high = 0;
                break;
            }
            low = std::max<long long>(low, r->low);
            high = std::min<long long>(high, r->high);
        }
        it = m_common_range.emplace(key, std::make_pair(low, high)).first;
    }
    return it->second;
}

// The tree (a child's locations below some of its parent's, a parent's above some of each
// child's), the room of each parent location for its children, and merge groups (the
// members' common locations), until nothing changes.
bool PLACER::narrow_structure(REASON& failure, IDS& tried)
{
    for (bool changed = true; changed;) {
        changed = false;
        for (FPP_CELL* cell : m_design.cells()) {
            FPP_CELL* parent = m_parent[cell->id()];
            if (parent == nullptr)
                continue;
            SET& c = m_cell_set[cell->id()];
            SET& p = m_cell_set[parent->id()];
            const auto [c2, p2] = tree(c, p);
            if (m_sets[c2].empty() || m_sets[p2].empty()) {
                FPP_CELL* emptied = m_sets[c2].empty() ? cell : parent;
                failure = requirement_reason(FPP_SYMBOL("PARENT"), emptied, FPP_MARK_TREE);
                tried = m_sets[m_sets[c2].empty() ? c : p];
                return false;
            }
            changed = changed || c2 != c || p2 != p;
            c = c2;
            p = p2;
        }
        if (!narrow_room(changed, failure, tried))
            return false;
        for (UNIT& unit : m_units) {
            if (unit.cells.size() < 2)
                continue;
            SET common = m_cell_set[unit.cells.front()->id()];
            for (FPP_CELL* cell : unit.cells) {
                const SET before = common;
                common = intersection(common, m_cell_set[cell->id()]);
                if (m_sets[common].empty()) {
                    failure = requirement_reason(FPP_SYMBOL("MERGE_GROUP"), cell, FPP_MARK_MERGE_GROUP);
                    tried = m_sets[before];
                    return false;
                }
            }
            for (FPP_CELL* cell : unit.cells)
                if (m_cell_set[cell->id()] != common) {
                    m_cell_set[cell->id()] = common;
                    changed = true;
                }
        }
    }
    return true;
}

std::pair<SET, SET> PLACER::tree(SET child, SET parent)
{
    const auto key = std::make_pair(child, parent);
    auto it = m_tree.find(key);
    if (it != m_tree.end())
        return it->second;
    const uint32_t in_parent = ++m_stamp;
    for (uint32_t id : m_sets[parent])
        m_mark[id] = in_parent;
    IDS c2;
    for (uint32_t id : m_sets[child]) {
        const SPAN<uint32_t> above = up(id);
        if (std::any_of(above.begin(), above.end(), [&](uint32_t a) { return m_mark[a] == in_parent; }))
            c2.push_back(id);
    }
    const uint32_t covered = ++m_stamp;
    for (uint32_t id : c2)
        for (uint32_t a : up(id))
            m_mark[a] = covered;
    IDS p2;
    for (uint32_t id : m_sets[parent])
        if (m_mark[id] == covered)
            p2.push_back(id);
    const std::pair<SET, SET> result{m_sets.intern(std::move(c2)), m_sets.intern(std::move(p2))};
    m_tree.emplace(key, result);
    return result;
}

SET PLACER::intersection(SET a, SET b)
{
    if (a == b)
        return a;
    const auto key = std::minmax(a, b);
    auto it = m_intersection.find(key);
    if (it == m_intersection.end())
        it = m_intersection.emplace(key, m_sets.intern(ids_intersection(m_sets[a], m_sets[b]))).first;
    return it->second;
}

// A parent cell's location must hold its child units: for each set of locations the children
// take, as many locations of it below the parent's location as there are child units with
// that set. Counted only where two or more child units share a set.
bool PLACER::narrow_room(bool& changed, REASON& failure, IDS& tried)
{
    for (FPP_CELL* parent : m_design.cells()) {
        const std::vector<FPP_CELL*>& children = m_children[parent->id()];
        if (children.size() < 2)
            continue;
        std::map<SET, std::set<uint32_t>> units_by_set;
        for (const FPP_CELL* child : children)
            if (unit_of(child) != unit_of(parent))
                units_by_set[m_cell_set[child->id()]].insert(unit_of(child));
        if (std::none_of(units_by_set.begin(), units_by_set.end(),
                         [](const auto& e) { return e.second.size() > 1; }))
            continue;
        SET& p = m_cell_set[parent->id()];
        KEY key{p};
        for (const auto& [set, units] : units_by_set) {
            key.push_back(set);
            key.push_back(uint32_t(units.size()));
        }
        auto it = m_room.find(key);
        if (it == m_room.end()) {
            IDS kept;
            for (uint32_t id : m_sets[p]) {
                const SPAN<uint32_t> below = down(id);
                bool room = true;
                for (const auto& [set, units] : units_by_set) {
                    const IDS& allowed = m_sets[set];
                    const size_t n = size_t(
                        std::count_if(below.begin(), below.end(), [&](uint32_t d) { return ids_have(allowed, d); }));
                    room = room && n >= units.size();
                }
                if (room)
                    kept.push_back(id);
            }
            it = m_room.emplace(std::move(key), m_sets.intern(std::move(kept))).first;
        }
        if (m_sets[it->second].empty()) {
            failure = requirement_reason(FPP_SYMBOL("PARENT"), parent, FPP_MARK_TREE);
            tried = m_sets[p];
            return false;
        }
        if (it->second != p) {
            p = it->second;
            changed = true;
        }
    }
    return true;
}

// Keeps the locations of each end from which the link can be routed to some location of the
// other end (the same location when both cells are one unit), occupancy left aside.
bool PLACER::narrow_link(const FPP_LINK& link, bool& changed, REASON& failure, IDS& tried)
{
    FPP_CELL* a = link.source_cell();
    FPP_CELL* b = link.destination_cell();
    SET& sa = m_cell_set[a->id()];
    SET& sb = m_cell_set[b->id()];
    const LINK_INFO& info = link_info(link);
    const bool one_unit = unit_of(a) == unit_of(b);
    const std::array<uint32_t, 6> key{sa, sb, info.source_slot, info.destination_slot, info.avoided,
                                      uint32_t(one_unit ? 1 : 0) + uint32_t(a == b ? 2 : 0)};
    auto it = m_link_result.find(key);
    if (it == m_link_result.end())
        it = m_link_result.emplace(key, narrow_link_sets(info, sa, sb, one_unit, a == b)).first;
    const auto [na, nb] = it->second;
    if (m_sets[na].empty() || m_sets[nb].empty()) {
        FPP_CELL* emptied = m_sets[na].empty() ? a : b;
        failure = link_reason(&link, emptied, FPP_MARK_NOT_OFFERED);
        tried = m_sets[m_sets[na].empty() ? sa : sb];
        return false;
    }
    changed = changed || na != sa || nb != sb;
    sa = na;
    sb = nb;
    return true;
}

std::pair<SET, SET> PLACER::narrow_link_sets(const LINK_INFO& info, SET sa, SET sb, bool one_unit,
                                             bool one_cell)
{
    const IDS& ca = m_sets[sa];
    const IDS& cb = m_sets[sb];
    if (one_unit) {
        // Both ends at one location.
        IDS kept;
        for (uint32_t id : ca) {
            const SPAN<FPP_RR_NODE*> destinations = ends(info.destination_slot, id);
            bool any = false;
            for (const FPP_RR_NODE* s : ends(info.source_slot, id))
                for (uint32_t n : reach(s->id(), info.avoided, true))
                    any = any || std::any_of(destinations.begin(), destinations.end(),
                                             [&](const FPP_RR_NODE* d) { return d->id() == n; });
            if (any)
                kept.push_back(id);
        }
        IDS other = one_cell ? kept : ids_intersection(cb, kept);
        return {m_sets.intern(std::move(kept)), m_sets.intern(std::move(other))};
    }
    // From each destination's end nodes back to the source ends that reach them.
    const NODE_INDEX& sources = node_index(sa, info.source_slot);
    std::vector<char> source_kept(ca.size(), 0);
    IDS kept_b;
    for (uint32_t id : cb) {
        bool any = false;
        for (const FPP_RR_NODE* d : ends(info.destination_slot, id))
            for (uint32_t n : reach(d->id(), info.avoided, false)) {
                for (uint32_t i : positions(sources, n)) {
                    any = true;
                    source_kept[i] = 1;
                }
            }
        if (any)
            kept_b.push_back(id);
    }
    IDS kept_a;
    for (size_t i = 0; i < ca.size(); ++i)
        if (source_kept[i])
            kept_a.push_back(ca[i]);
    return {m_sets.intern(std::move(kept_a)), m_sets.intern(std::move(kept_b))};
}

// Fewest locations first; ties in design order.
void PLACER::order_units()
{
    for (uint32_t u = 0; u < m_units.size(); ++u)
        m_order.push_back(u);
    std::stable_sort(m_order.begin(), m_order.end(), [&](uint32_t x, uint32_t y) {
        return m_sets[m_units[x].set].size() < m_sets[m_units[y].set].size();
    });
    for (uint32_t r = 0; r < m_order.size(); ++r)
        m_units[m_order[r]].rank = r;
}

// Every unit needs a location of its own: the units of each kind (units with the same
// locations) against the locations they may take. First-fit in the search order settles
// most designs; otherwise a flow decides. When the units cannot all have one, the failure is
// the first unit, in search order, that cannot have a location together with the units
// before it: every location it may take is then needed by other units.
bool PLACER::check_counts(REASON& failure, IDS& tried)
{
    {
        std::vector<char> taken(m_location.size(), 0);
        std::vector<size_t> cursor(m_sets.count(), 0);
        bool all = true;
        for (uint32_t u : m_order) {
            const IDS& s = m_sets[m_units[u].set];
            size_t& c = cursor[m_units[u].set];
            while (c < s.size() && taken[s[c]])
                ++c;
            if (c == s.size()) {
                all = false;
                break;
            }
            taken[s[c++]] = 1;
        }
        if (all)
            return true;
    }
    std::map<SET, uint32_t> kind_of_set;
    std::vector<uint32_t> kind_of_rank;
    std::vector<SET> kinds;
    size_t edges = 0;
    for (uint32_t u : m_order) {
        auto [it, fresh] = kind_of_set.emplace(m_units[u].set, uint32_t(kinds.size()));
        if (fresh) {
            kinds.push_back(m_units[u].set);
            edges += m_sets[m_units[u].set].size();
        }
        kind_of_rank.push_back(it->second);
    }
    if (edges > k_max_count_edges)
        return true;
    // Flow nodes: 0 source, 1 sink, the kinds, then the locations in use.
    std::vector<uint32_t> node_of_location(m_location.size(), 0);
    uint32_t nodes = 2 + uint32_t(kinds.size());
    for (SET s : kinds)
        for (uint32_t id : m_sets[s])
            if (node_of_location[id] == 0)
                node_of_location[id] = nodes++;
    auto feasible = [&](size_t prefix) {
        std::vector<int64_t> demand(kinds.size(), 0);
        for (size_t r = 0; r < prefix; ++r)
            ++demand[kind_of_rank[r]];
        FLOW flow(nodes);
        std::vector<char> used(nodes, 0);
        for (uint32_t k = 0; k < kinds.size(); ++k) {
            if (demand[k] == 0)
                continue;
            flow.add(0, 2 + k, demand[k]);
            for (uint32_t id : m_sets[kinds[k]]) {
                const uint32_t n = node_of_location[id];
                flow.add(2 + k, n, demand[k]);
                if (!used[n]) {
                    used[n] = 1;
                    flow.add(n, 1, 1);
                }
            }
        }
        return flow.run(0, 1) == int64_t(prefix);
    };
    if (feasible(m_order.size()))
        return true;
    size_t low = 1;   // the smallest prefix that fails lies in low..high
    size_t high = m_order.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (feasible(mid))
            low = mid + 1;
        else
            high = mid;
    }
    const UNIT& unit = m_units[m_order[low - 1]];
    failure = held_reason(unit);
    tried = m_sets[unit.set];
    return false;
}

REASON PLACER::held_reason(const UNIT& unit)
{
    return requirement_reason(unit.cells.front()->type(), unit.cells.front(), FPP_MARK_LOCATIONS_HELD);
}

} // namespace fpp_placer_detail
