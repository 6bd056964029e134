#include <fpp/fpp_placer.h>
#include <fpp/fpp_route.h>

#include "fpp_internal.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

constexpr const char* k_source = "host/src/fpp/fpp_placer";

using SIGNAL = std::pair<uint32_t, FPP_SYMBOL>;   // source cell id, source port
using LOCATIONS = std::vector<FPP_LOCATION*>;

// Why a step refused: the constraint, the cell it is reported for, the mark.
struct REASON {
    bool set = false;
    int kind = FPP_FAILED_CONSTRAINT::REQUIREMENT;
    FPP_SYMBOL symbol;
    const FPP_LINK* link = nullptr;
    FPP_CELL* cell = nullptr;
    int mark = 0;
    bool taken = false;   // the location holds another unit
};

REASON l_requirement_reason(FPP_SYMBOL symbol, FPP_CELL* cell, int mark)
{
    REASON r;
    r.set = true;
    r.symbol = symbol;
    r.cell = cell;
    r.mark = mark;
    return r;
}

REASON l_link_reason(const FPP_LINK* link, FPP_CELL* cell, int mark)
{
    REASON r;
    r.set = true;
    r.kind = FPP_FAILED_CONSTRAINT::LINK;
    r.link = link;
    r.cell = cell;
    r.mark = mark;
    return r;
}

bool l_in_region(const FPP_REGION_CONSTRAINT& region, const FPP_LOCATION* location)
{
    if (region.location() != nullptr && region.location() != location)
        return false;
    return region.boxes().empty() || FPP_BBOX::contains(region.boxes(), location->bbox());
}

class PLACER {
public:
    PLACER(FPP_DEVICE& device, FPP_DESIGN& design, const FPP_PLACER_OPTIONS& options)
        : m_device(device), m_design(design), m_options(options)
    {
    }

    FPP_PLACER_RESULT run()
    {
        for (FPP_CELL* cell : m_design.cells())
            cell->set_location(nullptr);
        fpp_clear_routes(m_design);

        FPP_PLACER_RESULT result;
        make_units();
        REASON failure;
        LOCATIONS tried;
        if (!narrow(failure, tried)) {
            fill(result, failure, tried);
            return result;
        }
        order_units();
        const bool found = place(0);
        result.tries = m_tries;
        if (!found) {
            if (m_out_of_budget) {
                FPP_CELL* cell = m_deepest_unit >= 0 ? m_units[size_t(m_deepest_unit)].cells.front() : nullptr;
                fill(result, l_requirement_reason(FPP_SYMBOL("PLACER_BUDGET"), cell, FPP_MARK_BUDGET), {});
            } else {
                fill(result, m_deepest_reason, m_deepest_tried);
            }
            return result;
        }
        commit();
        result.ok = true;
        return result;
    }

private:
    struct UNIT {
        std::vector<FPP_CELL*> cells;
        LOCATIONS candidates;
        std::vector<const FPP_LINK*> links;   // links of its cells, by id, each once
        FPP_LOCATION* location = nullptr;
    };
    struct END_KEY {
        uint32_t cell, port, location;
        bool operator==(const END_KEY&) const = default;
    };
    struct END_KEY_HASH {
        size_t operator()(const END_KEY& k) const noexcept
        {
            return (size_t(k.cell) * 0x9E3779B97F4A7C15ull) ^ (size_t(k.location) * 0xC2B2AE3D27D4EB4Full) ^ k.port;
        }
    };
    struct ROUTE {
        FPP_RR_NODE* source = nullptr;
        FPP_RR_NODE* destination = nullptr;
        std::vector<FPP_RR_NODE*> path;
    };

    // ---- units and static narrowing ----------------------------------------------------------

    void make_units()
    {
        m_unit_of.assign(m_design.cells().size(), -1);
        for (const auto& [group, cells] : m_design.merge_groups()) {
            (void)group;
            UNIT unit;
            unit.cells = cells;
            for (FPP_CELL* cell : cells)
                m_unit_of[cell->id()] = int(m_units.size());
            m_units.push_back(std::move(unit));
        }
        for (FPP_CELL* cell : m_design.cells())
            if (m_unit_of[cell->id()] < 0) {
                m_unit_of[cell->id()] = int(m_units.size());
                m_units.push_back(UNIT{{cell}, {}, {}, nullptr});
            }
        // Groups first by number, then single cells: put the units in the order of their first
        // cell, so that equal candidates break ties by design order.
        std::stable_sort(m_units.begin(), m_units.end(), [](const UNIT& a, const UNIT& b) {
            return min_id(a) < min_id(b);
        });
        for (size_t u = 0; u < m_units.size(); ++u)
            for (FPP_CELL* cell : m_units[u].cells)
                m_unit_of[cell->id()] = int(u);
        for (FPP_LINK* link : m_design.links()) {
            if (link->source_cell()->design() != &m_design || link->destination_cell()->design() != &m_design)
                fpp_internal_error("link->source_cell()->design() == &design", k_source, __LINE__);
            // An optional link may stay unrouted: the search leaves it out.
            if (link->is_optional())
                continue;
            const size_t a = unit_of(link->source_cell());
            const size_t b = unit_of(link->destination_cell());
            m_units[a].links.push_back(link);
            if (b != a)
                m_units[b].links.push_back(link);
        }
        m_candidates.resize(m_design.cells().size());
    }

    static uint32_t min_id(const UNIT& unit)
    {
        uint32_t id = UINT32_MAX;
        for (const FPP_CELL* cell : unit.cells)
            id = std::min(id, cell->id());
        return id;
    }

    size_t unit_of(const FPP_CELL* cell) const { return size_t(m_unit_of[cell->id()]); }
    LOCATIONS& candidates(const FPP_CELL* cell) { return m_candidates[cell->id()]; }

    // Narrows the locations of every cell: type, location constraint, the cell tree and merge
    // groups, requirements, the tree and groups again, then links until nothing changes. The
    // first step that leaves a cell without a location is the failure.
    bool narrow(REASON& failure, LOCATIONS& tried)
    {
        for (FPP_CELL* cell : m_design.cells()) {
            LOCATIONS& c = candidates(cell);
            c = cell->type().is_null() ? m_device.locations() : m_device.get_locations(cell->type());
            if (c.empty()) {
                failure = l_requirement_reason(cell->type(), cell, FPP_MARK_NO_TYPE);
                return false;
            }
            FPP_REGION_CONSTRAINT caller;
            const bool has_caller = m_options.region_of && m_options.region_of(*cell, caller);
            const LOCATIONS before = c;
            std::erase_if(c, [&](const FPP_LOCATION* l) {
                return !l_in_region(cell->region_constraint(), l) || (has_caller && !l_in_region(caller, l));
            });
            if (c.empty()) {
                failure = l_requirement_reason(FPP_SYMBOL("LOCATION_CONSTRAINT"), cell, FPP_MARK_REGION);
                tried = before;
                return false;
            }
        }
        if (!narrow_structure(failure, tried))
            return false;
        for (FPP_CELL* cell : m_design.cells()) {
            LOCATIONS& c = candidates(cell);
            for (const FPP_REQUIREMENT& r : cell->requirements()) {
                const LOCATIONS before = c;
                std::erase_if(c, [&](const FPP_LOCATION* l) { return !l->has_resource(r.symbol(), r.value()); });
                if (c.empty()) {
                    failure = l_requirement_reason(r.symbol(), cell, FPP_MARK_NOT_OFFERED);
                    tried = before;
                    return false;
                }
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
            unit.candidates = candidates(unit.cells.front());
        return true;
    }

    // The location itself and its ancestors.
    const std::unordered_set<const FPP_LOCATION*>& up(const FPP_LOCATION* location)
    {
        auto it = m_up.find(location);
        if (it == m_up.end()) {
            std::unordered_set<const FPP_LOCATION*> set{location};
            for (const FPP_LOCATION* a : location->get_ancestors_with_type(FPP_SYMBOL()))
                set.insert(a);
            it = m_up.emplace(location, std::move(set)).first;
        }
        return it->second;
    }

    bool inside(const FPP_LOCATION* location, const FPP_LOCATION* parent) { return up(location).count(parent) != 0; }

    bool narrow_structure(REASON& failure, LOCATIONS& tried)
    {
        for (bool changed = true; changed;) {
            changed = false;
            for (FPP_CELL* cell : m_design.cells()) {
                FPP_CELL* parent = cell->parent_cell();
                if (parent == nullptr)
                    continue;
                LOCATIONS& c = candidates(cell);
                LOCATIONS& p = candidates(parent);
                const LOCATIONS before_c = c;
                const LOCATIONS before_p = p;
                std::unordered_set<const FPP_LOCATION*> parents(p.begin(), p.end());
                std::erase_if(c, [&](const FPP_LOCATION* l) {
                    for (const FPP_LOCATION* a : up(l))
                        if (parents.count(a) != 0)
                            return false;
                    return true;
                });
                std::unordered_set<const FPP_LOCATION*> covered;
                for (const FPP_LOCATION* l : c)
                    for (const FPP_LOCATION* a : up(l))
                        covered.insert(a);
                std::erase_if(p, [&](const FPP_LOCATION* l) { return covered.count(l) == 0; });
                if (c.empty() || p.empty()) {
                    FPP_CELL* emptied = c.empty() ? cell : parent;
                    failure = l_requirement_reason(FPP_SYMBOL("PARENT"), emptied, FPP_MARK_TREE);
                    tried = c.empty() ? before_c : before_p;
                    return false;
                }
                changed = changed || c.size() != before_c.size() || p.size() != before_p.size();
            }
            for (UNIT& unit : m_units) {
                if (unit.cells.size() < 2)
                    continue;
                LOCATIONS common = candidates(unit.cells.front());
                for (FPP_CELL* cell : unit.cells) {
                    const LOCATIONS before = common;
                    const LOCATIONS& mine = candidates(cell);
                    std::erase_if(common, [&](FPP_LOCATION* l) { return !fpp_contains(mine, l); });
                    if (common.empty()) {
                        failure = l_requirement_reason(FPP_SYMBOL("MERGE_GROUP"), cell, FPP_MARK_MERGE_GROUP);
                        tried = before;
                        return false;
                    }
                }
                for (FPP_CELL* cell : unit.cells)
                    if (candidates(cell).size() != common.size()) {
                        candidates(cell) = common;
                        changed = true;
                    }
            }
        }
        return true;
    }

    // Every node reachable from node along usable paths (avoided attributes kept off, inner
    // nodes routable), node included; kept per node and attribute list.
    const std::vector<const FPP_RR_NODE*>& reach(FPP_RR_NODE* node, const std::vector<FPP_SYMBOL>& avoided)
    {
        auto key = std::make_pair(static_cast<const FPP_RR_NODE*>(node), avoided);
        auto found = m_reach.find(key);
        if (found != m_reach.end())
            return found->second;
        std::vector<const FPP_RR_NODE*> order;
        auto usable = [&](const FPP_RR_NODE* n) {
            for (const FPP_SYMBOL& a : avoided)
                if (n->has_attribute(a))
                    return false;
            return true;
        };
        if (usable(node)) {
            std::unordered_set<const FPP_RR_NODE*> seen{node};
            std::vector<FPP_RR_NODE*> queue{node};
            order.push_back(node);
            for (size_t next = 0; next < queue.size(); ++next) {
                if (queue[next] != node && !queue[next]->is_routable())
                    continue;
                for (FPP_RR_NODE* f : queue[next]->fanouts())
                    if (usable(f) && seen.insert(f).second) {
                        queue.push_back(f);
                        order.push_back(f);
                    }
            }
        }
        return m_reach.emplace(std::move(key), std::move(order)).first->second;
    }

    // fpp_end_candidates, kept per cell, port and location.
    const std::vector<FPP_RR_NODE*>& ends(const FPP_CELL* cell, FPP_SYMBOL port, const FPP_LOCATION* location)
    {
        const END_KEY key{cell->id(), port.id(), location->id()};
        auto it = m_ends.find(key);
        if (it == m_ends.end())
            it = m_ends.emplace(key, fpp_end_candidates(*cell, port, location)).first;
        return it->second;
    }

    // Keeps the locations of each end from which the link can be routed to some location of the
    // other end (the same location when both cells are one unit), occupancy left aside.
    bool narrow_link(const FPP_LINK& link, bool& changed, REASON& failure, LOCATIONS& tried)
    {
        FPP_CELL* a = link.source_cell();
        FPP_CELL* b = link.destination_cell();
        LOCATIONS& ca = candidates(a);
        LOCATIONS& cb = candidates(b);
        // Nothing changed at either end since the link was last looked at.
        auto& last = m_link_sizes[link.id()];
        if (last == std::make_pair(ca.size(), cb.size()))
            return true;
        const std::vector<FPP_SYMBOL> avoided = fpp_avoided_attributes(link);
        const LOCATIONS before_a = ca;
        const LOCATIONS before_b = cb;
        if (unit_of(a) == unit_of(b)) {
            std::erase_if(ca, [&](const FPP_LOCATION* l) {
                const std::vector<FPP_RR_NODE*>& destinations = ends(b, link.destination_port(), l);
                for (FPP_RR_NODE* s : ends(a, link.source_port(), l))
                    for (const FPP_RR_NODE* n : reach(s, avoided))
                        if (fpp_contains(destinations, const_cast<FPP_RR_NODE*>(n)))
                            return false;
                return true;
            });
            if (a != b)
                std::erase_if(cb, [&](FPP_LOCATION* l) { return !fpp_contains(ca, l); });
        } else {
            // Destination nodes -> the destination locations (by index) that may land on them.
            std::unordered_map<const FPP_RR_NODE*, std::vector<size_t>> landing;
            for (size_t j = 0; j < cb.size(); ++j)
                for (const FPP_RR_NODE* d : ends(b, link.destination_port(), cb[j]))
                    landing[d].push_back(j);
            std::vector<char> reached(cb.size(), 0);
            std::erase_if(ca, [&](const FPP_LOCATION* l) {
                bool any = false;
                for (FPP_RR_NODE* s : ends(a, link.source_port(), l))
                    for (const FPP_RR_NODE* n : reach(s, avoided))
                        if (const auto it = landing.find(n); it != landing.end()) {
                            any = true;
                            for (size_t j : it->second)
                                reached[j] = 1;
                        }
                return !any;
            });
            size_t j = 0;
            std::erase_if(cb, [&](const FPP_LOCATION*) { return reached[j++] == 0; });
        }
        if (ca.empty() || cb.empty()) {
            FPP_CELL* emptied = ca.empty() ? a : b;
            failure = l_link_reason(&link, emptied, FPP_MARK_NOT_OFFERED);
            tried = ca.empty() ? before_a : before_b;
            return false;
        }
        changed = changed || ca.size() != before_a.size() || cb.size() != before_b.size();
        last = std::make_pair(ca.size(), cb.size());
        return true;
    }

    // Fewest locations first; ties in design order.
    void order_units()
    {
        for (size_t u = 0; u < m_units.size(); ++u)
            m_order.push_back(u);
        std::stable_sort(m_order.begin(), m_order.end(), [&](size_t x, size_t y) {
            return m_units[x].candidates.size() < m_units[y].candidates.size();
        });
    }

    // ---- the search ----------------------------------------------------------------------------

    using UNDO = std::vector<std::function<void()>>;

    void undo_to(size_t mark)
    {
        while (m_undo.size() > mark) {
            m_undo.back()();
            m_undo.pop_back();
        }
    }

    bool place(size_t k)
    {
        if (k == m_order.size())
            return true;
        UNIT& unit = m_units[m_order[k]];
        std::vector<REASON> refused;
        bool reached_next = false;
        for (FPP_LOCATION* location : unit.candidates) {
            if (++m_tries > m_options.budget) {
                m_out_of_budget = true;
                return false;
            }
            const size_t mark = m_undo.size();
            REASON why;
            if (apply(unit, location, why)) {
                std::vector<const FPP_LINK*> ready;
                for (const FPP_LINK* link : unit.links)
                    if (m_units[unit_of(link->source_cell())].location != nullptr &&
                        m_units[unit_of(link->destination_cell())].location != nullptr)
                        ready.push_back(link);
                bool routed_all = false;
                if (route(ready, 0, k, why, routed_all))
                    return true;
                reached_next = reached_next || routed_all;
            }
            undo_to(mark);
            if (m_out_of_budget)
                return false;
            refused.push_back(why);
        }
        if (!reached_next && int(k) > m_deepest && !refused.empty() && refused.front().set) {
            // A location held by another unit says little: the first other refusal is the reason.
            const auto it = std::find_if(refused.begin(), refused.end(), [](const REASON& r) { return !r.taken; });
            m_deepest = int(k);
            m_deepest_unit = int(m_order[k]);
            m_deepest_reason = it == refused.end() ? refused.front() : *it;
            m_deepest_tried = unit.candidates;
        }
        return false;
    }

    // Routes links[i..] in turn, each over its pairs of end candidates, then goes on with the next
    // unit. routed_all: every link got a route at least once (the refusal lies deeper).
    bool route(const std::vector<const FPP_LINK*>& links, size_t i, size_t k, REASON& why, bool& routed_all)
    {
        if (i == links.size()) {
            routed_all = true;
            return place(k + 1);
        }
        const FPP_LINK& link = *links[i];
        const SIGNAL signal{link.source_cell()->id(), link.source_port()};
        std::vector<FPP_RR_NODE*> sources =
            ends(link.source_cell(), link.source_port(), m_units[unit_of(link.source_cell())].location);
        if (const auto it = m_signal_source.find(signal); it != m_signal_source.end())
            sources = fpp_contains(sources, it->second.first) ? std::vector<FPP_RR_NODE*>{it->second.first}
                                                              : std::vector<FPP_RR_NODE*>{};
        const std::vector<FPP_RR_NODE*>& destinations =
            ends(link.destination_cell(), link.destination_port(), m_units[unit_of(link.destination_cell())].location);
        const std::vector<FPP_SYMBOL> avoided = fpp_avoided_attributes(link);
        auto blocked = [&](const FPP_RR_NODE* n) {
            const auto it = m_held.find(n);
            return it != m_held.end() && it->second.first != signal;
        };
        bool any = false;
        for (FPP_RR_NODE* s : sources)
            for (FPP_RR_NODE* d : destinations) {
                if (++m_tries > m_options.budget) {
                    m_out_of_budget = true;
                    return false;
                }
                std::vector<FPP_RR_NODE*> path = fpp_find_route(s, d, avoided, blocked);
                if (path.empty())
                    continue;
                any = true;
                const size_t mark = m_undo.size();
                hold(signal, s, path);
                m_routes[link.id()] = ROUTE{s, d, path};
                m_undo.push_back([this, id = link.id()] { m_routes.erase(id); });
                if (route(links, i + 1, k, why, routed_all))
                    return true;
                undo_to(mark);
                if (m_out_of_budget)
                    return false;
            }
        if (!any && !why.set) {
            FPP_CELL* placed_now = nullptr;
            for (FPP_CELL* cell : m_units[m_order[k]].cells)
                if (cell == link.source_cell() || cell == link.destination_cell())
                    placed_now = cell;
            why = l_link_reason(&link, placed_now, FPP_MARK_CONFLICT);
        }
        return false;
    }

    void hold(const SIGNAL& signal, FPP_RR_NODE* source, const std::vector<FPP_RR_NODE*>& path)
    {
        for (const FPP_RR_NODE* n : path) {
            auto [it, fresh] = m_held.emplace(n, std::make_pair(signal, 0));
            (void)fresh;
            ++it->second.second;
            m_undo.push_back([this, n] {
                auto held = m_held.find(n);
                if (--held->second.second == 0)
                    m_held.erase(held);
            });
        }
        auto [it, fresh] = m_signal_source.emplace(signal, std::make_pair(source, 0));
        (void)fresh;
        ++it->second.second;
        m_undo.push_back([this, signal] {
            auto held = m_signal_source.find(signal);
            if (--held->second.second == 0)
                m_signal_source.erase(held);
        });
    }

    // What a resource holds so far.
    struct USE {
        int units = 0;
        FPP_VAL value;   // range: per location; option: per object
        int valued = 0;  // how many units asked for the value
    };

    USE& pool(const FPP_RESOURCE* r, const FPP_LOCATION* l)
    {
        const bool per_location = r->kind() == FPP_RESOURCE::RANGE || r->kind() == FPP_RESOURCE::OPTION;
        return m_uses[{r, per_location ? l : nullptr}];
    }
    USE& option_value(const FPP_RESOURCE* r) { return m_uses[{r, reinterpret_cast<const FPP_LOCATION*>(r)}]; }

    // The unit's own take of one resource while it is being put on a location.
    struct TAKE {
        int count = 0;
        FPP_VAL value;
    };

    bool fits(const FPP_RESOURCE* r, const FPP_LOCATION* l, const TAKE& take)
    {
        const USE& u = pool(r, l);
        if (u.units + take.count > r->capacity())
            return false;
        if (take.value.is_null())
            return true;
        if (r->kind() == FPP_RESOURCE::RANGE)
            return u.valued == 0 || u.value == take.value;
        if (r->kind() == FPP_RESOURCE::OPTION) {
            const USE& o = option_value(r);
            return o.valued == 0 || o.value == take.value;
        }
        return true;
    }

    void take(const FPP_RESOURCE* r, const FPP_LOCATION* l, const TAKE& t)
    {
        USE& u = pool(r, l);
        u.units += t.count;
        const int count = t.count;
        m_undo.push_back([this, r, l, count] { pool(r, l).units -= count; });
        if (t.value.is_null() || (r->kind() != FPP_RESOURCE::RANGE && r->kind() != FPP_RESOURCE::OPTION))
            return;
        USE& v = r->kind() == FPP_RESOURCE::RANGE ? u : option_value(r);
        v.value = t.value;
        ++v.valued;
        const bool range = r->kind() == FPP_RESOURCE::RANGE;
        m_undo.push_back([this, r, l, range] {
            USE& back = range ? pool(r, l) : option_value(r);
            if (--back.valued == 0)
                back.value = FPP_VAL();
        });
    }

    bool apply(UNIT& unit, FPP_LOCATION* location, REASON& why)
    {
        if (m_taken.count(location) != 0) {
            why = l_requirement_reason(unit.cells.front()->type(), unit.cells.front(), FPP_MARK_LOCATIONS_HELD);
            why.taken = true;
            return false;
        }
        for (FPP_CELL* cell : unit.cells) {
            if (FPP_CELL* parent = cell->parent_cell()) {
                const FPP_LOCATION* p = m_units[unit_of(parent)].location;
                if (p != nullptr && !inside(location, p)) {
                    why = l_requirement_reason(FPP_SYMBOL("PARENT"), cell, FPP_MARK_CONFLICT);
                    return false;
                }
            }
            std::vector<FPP_CELL*> children;
            cell->get_children(children, FPP_SYMBOL());
            for (const FPP_CELL* child : children) {
                const FPP_LOCATION* c = m_units[unit_of(child)].location;
                if (c != nullptr && !inside(c, location)) {
                    why = l_requirement_reason(FPP_SYMBOL("PARENT"), cell, FPP_MARK_CONFLICT);
                    return false;
                }
            }
        }
        // The unit's takes, requirement by requirement: the first resource that still fits.
        std::vector<std::pair<const FPP_RESOURCE*, TAKE>> takes;
        for (FPP_CELL* cell : unit.cells)
            for (const FPP_REQUIREMENT& req : cell->requirements()) {
                bool met = false;
                for (const FPP_RESOURCE* r : location->resources()) {
                    if (r->symbol() != req.symbol() || !r->offers(req.value()))
                        continue;
                    auto it = std::find_if(takes.begin(), takes.end(), [&](const auto& t) { return t.first == r; });
                    TAKE t = it == takes.end() ? TAKE{} : it->second;
                    if (!req.value().is_null()) {
                        if (!t.value.is_null() && t.value != req.value())
                            continue;
                        t.value = req.value();
                    }
                    t.count = std::max(t.count, std::max(req.count(), 1));
                    if (!fits(r, location, t))
                        continue;
                    if (it == takes.end())
                        takes.emplace_back(r, t);
                    else
                        it->second = t;
                    met = true;
                    break;
                }
                if (!met) {
                    why = l_requirement_reason(req.symbol(), cell, FPP_MARK_CONFLICT);
                    return false;
                }
            }
        for (const auto& [r, t] : takes)
            take(r, location, t);
        m_taken.insert(location);
        unit.location = location;
        m_undo.push_back([this, &unit, location] {
            m_taken.erase(location);
            unit.location = nullptr;
        });
        return true;
    }

    void commit()
    {
        for (FPP_CELL* cell : m_design.cells())
            cell->set_location(m_units[unit_of(cell)].location);
        for (FPP_LINK* link : m_design.links()) {
            const auto it = m_routes.find(link->id());
            if (it != m_routes.end())
                link->set_routing({it->second.source, it->second.destination, {it->second.path}});
        }
    }

    void fill(FPP_PLACER_RESULT& result, const REASON& reason, const LOCATIONS& tried) const
    {
        FPP_FAILED_CONSTRAINT& f = result.failure;
        f.kind = reason.kind;
        f.symbol = reason.symbol;
        f.cell = reason.cell;
        f.mark = reason.mark;
        if (reason.link != nullptr) {
            f.source_cell = reason.link->source_cell();
            f.source_port = reason.link->source_port();
            f.destination_cell = reason.link->destination_cell();
            f.destination_port = reason.link->destination_port();
        }
        f.locations.insert(tried.begin(), tried.end());
        result.ok = false;
        result.tries = m_tries;
        result.message = fpp_failure_text(f);
        if (reason.mark == FPP_MARK_BUDGET)
            result.message += " (after " + std::to_string(m_tries) + " tries)";
    }

    FPP_DEVICE& m_device;
    FPP_DESIGN& m_design;
    const FPP_PLACER_OPTIONS& m_options;
    std::vector<UNIT> m_units;
    std::vector<int> m_unit_of;                      // by cell id
    std::vector<LOCATIONS> m_candidates;             // by cell id
    std::vector<size_t> m_order;
    std::unordered_map<const FPP_LOCATION*, std::unordered_set<const FPP_LOCATION*>> m_up;
    std::map<std::pair<const FPP_RR_NODE*, std::vector<FPP_SYMBOL>>, std::vector<const FPP_RR_NODE*>> m_reach;
    std::unordered_map<END_KEY, std::vector<FPP_RR_NODE*>, END_KEY_HASH> m_ends;
    std::unordered_map<uint32_t, std::pair<size_t, size_t>> m_link_sizes;   // by link id

    UNDO m_undo;
    std::unordered_set<const FPP_LOCATION*> m_taken;
    std::map<std::pair<const FPP_RESOURCE*, const FPP_LOCATION*>, USE> m_uses;
    std::unordered_map<const FPP_RR_NODE*, std::pair<SIGNAL, int>> m_held;
    std::map<SIGNAL, std::pair<FPP_RR_NODE*, int>> m_signal_source;
    std::unordered_map<uint32_t, ROUTE> m_routes;    // by link id
    size_t m_tries = 0;
    bool m_out_of_budget = false;

    int m_deepest = -1;
    int m_deepest_unit = -1;
    REASON m_deepest_reason;
    LOCATIONS m_deepest_tried;
};

std::string l_quoted(const FPP_CELL* cell) { return cell ? "\"" + cell->user_name() + "\"" : "(none)"; }

} // namespace

FPP_PLACER_RESULT fpp_place(FPP_DEVICE& device, FPP_DESIGN& design, const FPP_PLACER_OPTIONS& options)
{
    return PLACER(device, design, options).run();
}

std::string fpp_failure_text(const FPP_FAILED_CONSTRAINT& f)
{
    std::string text = "Cannot place cell " + l_quoted(f.cell) + ": ";
    if (f.kind == FPP_FAILED_CONSTRAINT::LINK) {
        text += "the link from " + l_quoted(f.source_cell) + " port " + f.source_port.text() + " to " +
                l_quoted(f.destination_cell) + " port " + f.destination_port.text() + " cannot be routed";
        if (f.mark == FPP_MARK_CONFLICT)
            text += " together with the other cells and links";
        return text;
    }
    switch (f.mark) {
    case FPP_MARK_NO_TYPE:
        return text + "no location has its type " + f.symbol.text();
    case FPP_MARK_REGION:
        return text + "its location constraint leaves no location of its type";
    case FPP_MARK_TREE:
        return text + "no location lies inside its parent cell's location or holds its child cells' locations";
    case FPP_MARK_MERGE_GROUP:
        return text + "the cells of its merge group share no location";
    case FPP_MARK_NOT_OFFERED:
        return text + "no location it may take offers the requirement " + f.symbol.text();
    case FPP_MARK_BUDGET:
        return text + "the placer gave up searching";
    case FPP_MARK_LOCATIONS_HELD:
        return text + "every location it may take holds other cells";
    default:
        break;
    }
    if (f.symbol.text() == "PARENT")
        return text + "no free location inside its parent cell's location fits the other cells";
    return text + "the requirement " + f.symbol.text() + " cannot be met together with the other cells";
}
