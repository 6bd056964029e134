// The placer: narrowing of every cell's locations over shared location sets, counting checks,
// then a search with dynamic ordering, forward checking and conflict-directed backjumping.
//
// Why it is built this way: a periphery design repeats a few kinds of cell thousands of times
// (PLLs, their clock pins' clusters, pads and buffers) on devices that repeat a few kinds of
// location. The narrowing therefore works on interned sets of location ids and remembers every
// result by its inputs, so a thousand alike cells cost one computation. The search places the
// unit with the fewest locations left first; once a unit is placed its neighbours (linked cells,
// parent and child cells) keep only the locations that still fit it, so a clock pin's cluster
// follows its PLL at once instead of trying every cluster of the device. A dead end jumps back to
// the latest unit that caused it, never across unrelated ones, and a design that holds more units
// than its locations can take is refused by a matching before any search.
//
// Locations and routing nodes are handled by id (their index in the device model's lists), so
// that set walks touch arrays, not the model's objects.
#include <fpp/fpp_placer.h>
#include <fpp/fpp_route.h>

#include "fpp_internal.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr const char* k_source = "host/src/fpp/fpp_placer";

// The default limit of tries: the search places a generated design in about one try per cell and
// link (a placed design of 3,000 generation-8 PLLs, 12,000 cells, takes 16,000), so a hundred per
// cell and link, and never fewer than two million, is reached only by a design that needs real
// backtracking.
constexpr size_t k_least_limit = 2000000;
constexpr size_t k_tries_per_object = 100;

// The counting check builds a flow network with one edge per (kind of unit, location); beyond this
// many edges it is left out and the search alone decides.
constexpr size_t k_max_count_edges = 20000000;

using IDS = std::vector<uint32_t>;     // location ids, ascending
using SET = uint32_t;                  // an interned IDS
using KEY = std::vector<uint32_t>;
using CONFLICTS = std::set<uint32_t>;  // depths of the search blamed for a refusal
using SIGNAL = std::pair<uint32_t, uint32_t>;   // source cell id, source port symbol id

std::string l_quoted(const FPP_CELL* cell) { return cell ? "\"" + cell->user_name() + "\"" : "(none)"; }

// The text of a search that reached its limit: where it stopped and after how many tries, and that
// this says nothing about whether a placement exists.
std::string l_limit_text(const FPP_FAILED_CONSTRAINT& f, const std::string& tries)
{
    return "Search limit reached at cell " + l_quoted(f.cell) + ": the placer stopped after " + tries +
           " before finding a placement or proving that none exists";
}

bool l_has(const IDS& sorted, uint32_t id) { return std::binary_search(sorted.begin(), sorted.end(), id); }

IDS l_intersection(const IDS& a, const IDS& b)
{
    IDS result;
    result.reserve(std::min(a.size(), b.size()));
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(result));
    return result;
}

void l_sort_unique(IDS& ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// A run of a pool that grows: read through the pool each time it is walked, so that the pool may
// grow between walks (never during one).
template <typename T>
struct SPAN {
    const std::vector<T>* pool = nullptr;
    uint32_t offset = 0;
    uint32_t count = 0;
    const T* begin() const { return pool->data() + offset; }
    const T* end() const { return begin() + count; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const T& operator[](size_t i) const { return (*pool)[offset + i]; }
};

// Why a step refused: the constraint, the cell it is reported for, the mark.
struct REASON {
    bool set = false;
    int kind = FPP_FAILED_CONSTRAINT::REQUIREMENT;
    FPP_SYMBOL symbol;
    const FPP_LINK* link = nullptr;
    FPP_CELL* cell = nullptr;
    int mark = 0;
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

bool l_avoided(const FPP_RR_NODE* node, const std::vector<FPP_SYMBOL>& avoided)
{
    for (const FPP_SYMBOL& a : avoided)
        if (node->has_attribute(a))
            return true;
    return false;
}

// Sets of location ids, interned: equal contents get one number.
class LOCATION_SETS {
public:
    SET intern(IDS ids)
    {
        uint64_t hash = 1469598103934665603ull ^ ids.size();
        for (uint32_t id : ids)
            hash = (hash ^ id) * 1099511628211ull;
        auto [first, last] = m_by_hash.equal_range(hash);
        for (auto it = first; it != last; ++it)
            if (m_sets[it->second] == ids)
                return it->second;
        const SET set = static_cast<SET>(m_sets.size());
        m_sets.push_back(std::move(ids));
        m_by_hash.emplace(hash, set);
        return set;
    }
    const IDS& operator[](SET set) const { return m_sets[set]; }
    size_t count() const { return m_sets.size(); }

private:
    std::vector<IDS> m_sets;
    std::unordered_multimap<uint64_t, SET> m_by_hash;
};

// Maximum flow (Dinic), for the counting check: kinds of units on one side, locations on the
// other.
class FLOW {
public:
    explicit FLOW(size_t nodes) : m_adjacent(nodes), m_level(nodes), m_next(nodes) {}

    void add(uint32_t from, uint32_t to, int64_t capacity)
    {
        m_adjacent[from].push_back(static_cast<uint32_t>(m_edges.size()));
        m_edges.push_back({to, capacity});
        m_adjacent[to].push_back(static_cast<uint32_t>(m_edges.size()));
        m_edges.push_back({from, 0});
    }

    int64_t run(uint32_t source, uint32_t sink)
    {
        int64_t total = 0;
        while (levels(source, sink))
            total += blocking_flow(source, sink);
        return total;
    }

private:
    struct EDGE {
        uint32_t to;
        int64_t capacity;
    };

    bool levels(uint32_t source, uint32_t sink)
    {
        std::fill(m_level.begin(), m_level.end(), -1);
        std::fill(m_next.begin(), m_next.end(), 0);
        std::vector<uint32_t> queue{source};
        m_level[source] = 0;
        for (size_t i = 0; i < queue.size(); ++i)
            for (uint32_t e : m_adjacent[queue[i]])
                if (m_edges[e].capacity > 0 && m_level[m_edges[e].to] < 0) {
                    m_level[m_edges[e].to] = m_level[queue[i]] + 1;
                    queue.push_back(m_edges[e].to);
                }
        return m_level[sink] >= 0;
    }

    // Paths along the level graph, found without recursion (paths may be long).
    int64_t blocking_flow(uint32_t source, uint32_t sink)
    {
        int64_t total = 0;
        std::vector<uint32_t> path;
        uint32_t at = source;
        while (true) {
            if (at == sink) {
                int64_t least = INT64_MAX;
                for (uint32_t e : path)
                    least = std::min(least, m_edges[e].capacity);
                for (uint32_t e : path) {
                    m_edges[e].capacity -= least;
                    m_edges[e ^ 1u].capacity += least;
                }
                total += least;
                path.clear();
                at = source;
                continue;
            }
            bool advanced = false;
            for (; m_next[at] < m_adjacent[at].size(); ++m_next[at]) {
                const uint32_t e = m_adjacent[at][m_next[at]];
                if (m_edges[e].capacity > 0 && m_level[m_edges[e].to] == m_level[at] + 1) {
                    path.push_back(e);
                    at = m_edges[e].to;
                    advanced = true;
                    break;
                }
            }
            if (advanced)
                continue;
            if (at == source)
                return total;
            m_level[at] = -1;
            const uint32_t e = path.back();
            path.pop_back();
            at = m_edges[e ^ 1u].to;
            ++m_next[at];
        }
    }

    std::vector<EDGE> m_edges;
    std::vector<std::vector<uint32_t>> m_adjacent;
    std::vector<int> m_level;
    std::vector<size_t> m_next;
};

// The units waiting to be placed, least key (locations left, rank) first; a waiting unit's key may
// change.
class UNIT_QUEUE {
public:
    using ORDER = std::pair<uint32_t, uint32_t>;   // (locations left, rank)

    void reset(size_t units)
    {
        m_heap.clear();
        m_position.assign(units, -1);
        m_key.assign(units, ORDER());
    }
    bool empty() const { return m_heap.empty(); }
    uint32_t top() const { return m_heap.front(); }
    const ORDER& key(uint32_t u) const { return m_key[u]; }

    void insert(uint32_t u, const ORDER& key)
    {
        m_key[u] = key;
        m_position[u] = int(m_heap.size());
        m_heap.push_back(u);
        rise(m_heap.size() - 1);
    }
    void erase(uint32_t u)
    {
        const size_t at = size_t(m_position[u]);
        const uint32_t last = m_heap.back();
        m_heap.pop_back();
        m_position[u] = -1;
        if (last == u)
            return;
        m_heap[at] = last;
        m_position[last] = int(at);
        rise(at);
        sink(size_t(m_position[last]));
    }
    void update(uint32_t u, const ORDER& key)
    {
        m_key[u] = key;
        if (m_position[u] < 0)
            return;
        rise(size_t(m_position[u]));
        sink(size_t(m_position[u]));
    }

private:
    bool less(size_t a, size_t b) const { return m_key[m_heap[a]] < m_key[m_heap[b]]; }
    void swap_at(size_t a, size_t b)
    {
        std::swap(m_heap[a], m_heap[b]);
        m_position[m_heap[a]] = int(a);
        m_position[m_heap[b]] = int(b);
    }
    void rise(size_t at)
    {
        while (at > 0 && less(at, (at - 1) / 2)) {
            swap_at(at, (at - 1) / 2);
            at = (at - 1) / 2;
        }
    }
    void sink(size_t at)
    {
        while (true) {
            size_t least = at;
            for (size_t child : {2 * at + 1, 2 * at + 2})
                if (child < m_heap.size() && less(child, least))
                    least = child;
            if (least == at)
                return;
            swap_at(at, least);
            at = least;
        }
    }

    std::vector<uint32_t> m_heap;
    std::vector<int> m_position;   // by unit, -1 when not waiting
    std::vector<ORDER> m_key;      // by unit
};

class PLACER {
public:
    PLACER(FPP_DEVICE& device, FPP_DESIGN& design, const FPP_PLACER_OPTIONS& options)
        : m_device(device), m_design(design), m_options(options), m_location(device.locations()),
          m_node(device.rr_nodes()),
          m_limit(options.budget != 0 ? options.budget
                                      : std::max(k_least_limit, k_tries_per_object * (design.cells().size() +
                                                                                       design.links().size())))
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
        IDS tried;
        if (!narrow(failure, tried)) {
            fill(result, failure, tried);
            return result;
        }
        order_units();
        if (!check_counts(failure, tried)) {
            fill(result, failure, tried);
            return result;
        }
        const bool found = search();
        result.tries = m_tries;
        if (!found) {
            if (m_out_of_budget) {
                FPP_CELL* cell = m_budget_unit >= 0 ? m_units[size_t(m_budget_unit)].cells.front() : nullptr;
                fill(result, l_requirement_reason(FPP_SYMBOL("PLACER_BUDGET"), cell, FPP_MARK_BUDGET), {});
            } else if (m_deepest_reason.set) {
                fill(result, m_deepest_reason, m_deepest_tried);
            } else {
                const UNIT& unit = m_units[m_order.front()];
                fill(result, held_reason(unit), m_sets[unit.set]);
            }
            return result;
        }
        commit();
        result.ok = true;
        return result;
    }

private:
    // A constraint between a unit and another: what the other unit's cell is to this one's.
    struct EDGE {
        enum KIND { LINK, PARENT, CHILD } kind;
        uint32_t other;
        FPP_CELL* mine;
        FPP_CELL* theirs;
        const FPP_LINK* link;
    };
    struct UNIT {
        std::vector<FPP_CELL*> cells;
        SET set = 0;                          // its locations after narrowing
        std::vector<const FPP_LINK*> links;   // links of its cells, by id, each once
        std::vector<EDGE> edges;              // links and parent-child pairs with other units
        int location = -1;                    // where it is placed, -1: nowhere
        uint32_t rank = 0;                    // place in the static order
    };
    // What the search needs of a link, worked out once.
    struct LINK_INFO {
        bool known = false;
        uint32_t source_slot = 0, destination_slot = 0;   // end slots (restriction signature, port)
        uint32_t avoided = 0;                             // the attributes its routes keep off (interned)
    };
    struct ROUTE {
        bool set = false;
        FPP_RR_NODE* source = nullptr;
        FPP_RR_NODE* destination = nullptr;
        std::vector<FPP_RR_NODE*> path;
    };
    // A step of routing a unit's links: the pair of end nodes (index) used by one link.
    struct STEP {
        size_t pair;
        size_t mark;
    };
    // A unit being placed at some depth of the search.
    struct FRAME {
        uint32_t unit = 0;
        size_t start_mark = 0;         // the undo log when the frame began
        size_t next = 0;               // next position in its locations
        size_t value_mark = 0;         // the undo log before its current location
        bool placed = false;           // it holds a location now
        std::vector<const FPP_LINK*> ready;
        std::vector<STEP> steps;
        CONFLICTS conflicts;
        bool reached_next = false;     // some location passed every check of the unit itself
        REASON first_refusal;          // of the first free location refused
        int first_refused = -1;
    };
    // What a resource holds so far.
    struct USE {
        int units = 0;
        FPP_VAL value;                 // range: per location; option: per object
        int valued = 0;                // how many units asked for the value
        std::vector<uint32_t> users;   // the units that took it, in order
    };
    struct USE_KEY_HASH {
        size_t operator()(const std::pair<const void*, const void*>& k) const noexcept
        {
            return std::hash<const void*>()(k.first) * 31 + std::hash<const void*>()(k.second);
        }
    };
    // The unit's own take of one resource while it is being put on a location.
    struct TAKE {
        int count = 0;
        FPP_VAL value;
    };
    // A resource of a location as the search reads it, copied once from the model.
    struct RES {
        const FPP_RESOURCE* resource;
        uint32_t symbol;
        FPP_RESOURCE::KIND kind;
        int capacity;
        int low, high;
    };
    struct HOLD {
        SIGNAL signal;
        int count = 0;
        int holder = -1;   // the unit whose placement routed it first
    };
    struct SOURCE {
        FPP_RR_NODE* node;
        int count;
        int holder;
    };
    // One change of the search state, as it is taken back.
    struct UNDO {
        enum KIND : uint8_t { UNPOOL, CURSOR, DOMAIN, TAKE_UNITS, TAKE_VALUE, PLACE, HOLD_NODE, HOLD_SOURCE, ROUTE };
        KIND kind;
        bool flag = false;
        uint32_t a = 0, b = 0;
        int count = 0;
        USE* use = nullptr;
        UNIT_QUEUE::ORDER old_key{};
    };
    using NODE_INDEX = std::vector<std::pair<uint32_t, uint32_t>>;   // (node id, position in a set), sorted

    // ---- units -----------------------------------------------------------------------------

    void make_units()
    {
        // A merge group is one unit, every other cell is one: in the order of their first cell, so
        // that equal candidates break ties by design order.
        m_unit_of.assign(m_design.cells().size(), -1);
        for (FPP_CELL* cell : m_design.cells()) {
            if (m_unit_of[cell->id()] >= 0)
                continue;
            UNIT unit;
            const std::vector<FPP_CELL*>& group =
                cell->merge_group() >= 0 ? m_design.merge_group_cells(cell->merge_group()) : std::vector<FPP_CELL*>{};
            if (fpp_contains(group, cell))
                unit.cells = group;
            else
                unit.cells = {cell};
            for (FPP_CELL* member : unit.cells)
                m_unit_of[member->id()] = int(m_units.size());
            m_units.push_back(std::move(unit));
        }
        for (FPP_LINK* link : m_design.links()) {
            if (link->source_cell()->design() != &m_design || link->destination_cell()->design() != &m_design)
                fpp_internal_error("link->source_cell()->design() == &design", k_source, __LINE__);
            // An optional link may stay unrouted: the search leaves it out.
            if (link->is_optional())
                continue;
            const uint32_t a = unit_of(link->source_cell());
            const uint32_t b = unit_of(link->destination_cell());
            m_units[a].links.push_back(link);
            if (b != a) {
                m_units[b].links.push_back(link);
                m_units[a].edges.push_back({EDGE::LINK, b, link->source_cell(), link->destination_cell(), link});
                m_units[b].edges.push_back({EDGE::LINK, a, link->destination_cell(), link->source_cell(), link});
            }
        }
        m_children.resize(m_design.cells().size());
        m_parent.assign(m_design.cells().size(), nullptr);
        for (FPP_CELL* cell : m_design.cells())
            if (FPP_CELL* parent = cell->parent_cell()) {
                m_parent[cell->id()] = parent;
                m_children[parent->id()].push_back(cell);
                const uint32_t c = unit_of(cell);
                const uint32_t p = unit_of(parent);
                if (c != p) {
                    m_units[c].edges.push_back({EDGE::PARENT, p, cell, parent, nullptr});
                    m_units[p].edges.push_back({EDGE::CHILD, c, parent, cell, nullptr});
                }
            }
        m_cell_set.assign(m_design.cells().size(), 0);
        m_holder.assign(m_location.size(), -1);
        m_mark.assign(m_location.size(), 0);
        index_dag();
        m_up_offset.assign(m_location.size(), UINT32_MAX);
        m_up_count.assign(m_location.size(), 0);
        m_down_offset.assign(m_location.size(), UINT32_MAX);
        m_down_count.assign(m_location.size(), 0);
        m_held.resize(m_node.size());
        m_node_stamp.assign(m_node.size(), 0);
        m_came_from.assign(m_node.size(), -1);
        m_link_info.resize(m_design.links().size());
        m_routes.resize(m_design.links().size());
    }

    uint32_t unit_of(const FPP_CELL* cell) const { return uint32_t(m_unit_of[cell->id()]); }
    FPP_LOCATION* location_of(const UNIT& unit) const
    {
        return unit.location < 0 ? nullptr : m_location[size_t(unit.location)];
    }

    // ---- shared walks of the models ------------------------------------------------------------

    // The location itself and its ancestors (up), or its descendants (down).
    SPAN<uint32_t> up(uint32_t id) { return lineage(id, true); }
    SPAN<uint32_t> down(uint32_t id) { return lineage(id, false); }

    // The parents and children of every location by id, and the locations of each type, read in
    // one pass over the device model (in id order, the order the model made them), so that the
    // walks below read arrays.
    void index_dag()
    {
        m_dag_first.assign(2 * m_location.size() + 1, 0);
        m_dag.clear();
        m_res_first.assign(m_location.size() + 1, 0);
        m_res.clear();
        for (const FPP_LOCATION* l : m_location) {
            for (const FPP_SYMBOL& type : l->types())
                m_locations_of_type[type.id()].push_back(l->id());
            m_res_first[l->id()] = uint32_t(m_res.size());
            for (const FPP_RESOURCE* r : l->resources())
                m_res.push_back({r, r->symbol().id(), r->kind(), r->capacity(), r->low(), r->high()});
            m_dag_first[2 * l->id()] = uint32_t(m_dag.size());
            for (const FPP_LOCATION* parent : l->parents())
                m_dag.push_back(parent->id());
            m_dag_first[2 * l->id() + 1] = uint32_t(m_dag.size());
            for (const FPP_LOCATION* child : l->children())
                m_dag.push_back(child->id());
        }
        m_dag_first.back() = uint32_t(m_dag.size());
        m_res_first.back() = uint32_t(m_res.size());
    }

    SPAN<RES> resources_of(uint32_t id) const { return {&m_res, m_res_first[id], m_res_first[id + 1] - m_res_first[id]}; }

    static bool offers(const RES& r, const FPP_VAL& value)
    {
        if (value.is_null())
            return true;
        if (r.kind == FPP_RESOURCE::RANGE)
            return value.is_int() && r.low <= value.as_int() && value.as_int() <= r.high;
        return r.resource->offers(value);
    }

    SPAN<uint32_t> neighbours(uint32_t id, bool upward) const
    {
        const uint32_t first = m_dag_first[2 * id + (upward ? 0 : 1)];
        return {&m_dag, first, m_dag_first[2 * id + (upward ? 1 : 2)] - first};
    }

    SPAN<uint32_t> lineage(uint32_t id, bool upward)
    {
        std::vector<uint32_t>& offset = upward ? m_up_offset : m_down_offset;
        std::vector<uint32_t>& count = upward ? m_up_count : m_down_count;
        if (offset[id] == UINT32_MAX) {
            const SPAN<uint32_t> next = neighbours(id, upward);
            for (uint32_t n : next)
                lineage(n, upward);
            // The lists of the neighbours are known now: the pool only grows below.
            const uint32_t start = uint32_t(m_lineage_pool.size());
            m_lineage_pool.push_back(id);
            for (uint32_t n : next) {
                const uint32_t from = offset[n];
                for (uint32_t i = 0; i < count[n]; ++i)
                    m_lineage_pool.push_back(m_lineage_pool[from + i]);
            }
            const auto first = m_lineage_pool.begin() + start;
            std::sort(first, m_lineage_pool.end());
            m_lineage_pool.erase(std::unique(first, m_lineage_pool.end()), m_lineage_pool.end());
            offset[id] = start;
            count[id] = uint32_t(m_lineage_pool.size()) - start;
        }
        return {&m_lineage_pool, offset[id], count[id]};
    }

    bool inside(uint32_t location, uint32_t parent)
    {
        const SPAN<uint32_t> above = up(location);
        return std::binary_search(above.begin(), above.end(), parent);
    }

    // The cell's port restrictions on one port decide its end candidates there: cells that have
    // the same restrictions on a port share an end slot, whose candidates are kept per location.
    uint32_t end_slot(const FPP_CELL* cell, FPP_SYMBOL port)
    {
        const uint64_t known = (uint64_t(cell->id()) << 32) | port.id();
        if (const auto it = m_slot_of.find(known); it != m_slot_of.end())
            return it->second;
        KEY key{port.id()};
        for (const FPP_PORT_RESTRICTION& r : cell->port_restrictions())
            if (r.port == port)
                key.push_back(r.attribute.id());
        auto [it, fresh] = m_slots.emplace(std::move(key), uint32_t(m_slot_cells.size()));
        if (fresh) {
            m_slot_cells.emplace_back(cell, port);
            m_end_offset.emplace_back(m_location.size(), UINT32_MAX);
            m_end_count.emplace_back(m_location.size(), 0);
        }
        m_slot_of.emplace(known, it->second);
        return it->second;
    }

    SPAN<FPP_RR_NODE*> ends(uint32_t slot, uint32_t location)
    {
        uint32_t& offset = m_end_offset[slot][location];
        if (offset == UINT32_MAX) {
            const auto& [cell, port] = m_slot_cells[slot];
            fpp_end_candidates(*cell, port, m_location[location], m_scratch_ends);
            offset = uint32_t(m_end_pool.size());
            m_end_count[slot][location] = uint32_t(m_scratch_ends.size());
            m_end_pool.insert(m_end_pool.end(), m_scratch_ends.begin(), m_scratch_ends.end());
        }
        return {&m_end_pool, offset, m_end_count[slot][location]};
    }

    const LINK_INFO& link_info(const FPP_LINK& link)
    {
        LINK_INFO& info = m_link_info[link.id()];
        if (!info.known) {
            info.known = true;
            info.source_slot = end_slot(link.source_cell(), link.source_port());
            info.destination_slot = end_slot(link.destination_cell(), link.destination_port());
            std::vector<FPP_SYMBOL> avoided = fpp_avoided_attributes(link);
            KEY key;
            for (const FPP_SYMBOL& s : avoided)
                key.push_back(s.id());
            auto [it, fresh] = m_avoided_ids.emplace(std::move(key), uint32_t(m_avoided.size()));
            if (fresh)
                m_avoided.push_back(std::move(avoided));
            info.avoided = it->second;
        }
        return info;
    }

    // Every node reachable from node along usable paths (avoided attributes kept off, inner
    // nodes routable), node included (forward); or every node from which node is so reachable
    // (backward). Kept per node, direction and attribute list.
    SPAN<uint32_t> reach(uint32_t node, uint32_t avoided, bool forward)
    {
        const size_t slot = 2 * size_t(avoided) + (forward ? 1 : 0);
        if (slot >= m_reach.size())
            m_reach.resize(slot + 1);
        std::vector<std::pair<uint32_t, uint32_t>>& known = m_reach[slot];
        if (known.empty())
            known.assign(m_node.size(), {UINT32_MAX, 0});
        std::pair<uint32_t, uint32_t>& found = known[node];
        if (found.first == UINT32_MAX) {
            const std::vector<FPP_SYMBOL>& avoid = m_avoided[avoided];
            const uint32_t offset = uint32_t(m_reach_pool.size());
            if (!l_avoided(m_node[node], avoid)) {
                const uint32_t stamp = ++m_stamp;
                m_node_stamp[node] = stamp;
                m_reach_pool.push_back(node);
                for (size_t next = offset; next < m_reach_pool.size(); ++next) {
                    const FPP_RR_NODE* n = m_node[m_reach_pool[next]];
                    if (n->id() != node && !n->is_routable())
                        continue;
                    for (const FPP_RR_NODE* f : forward ? n->fanouts() : n->fanins())
                        if (m_node_stamp[f->id()] != stamp && !l_avoided(f, avoid)) {
                            m_node_stamp[f->id()] = stamp;
                            m_reach_pool.push_back(f->id());
                        }
                }
            }
            found = {offset, uint32_t(m_reach_pool.size()) - offset};
        }
        return {&m_reach_pool, found.first, found.second};
    }

    // For the locations of a set: which of them (positions in the set) an end slot may land on from
    // each node.
    const NODE_INDEX& node_index(SET set, uint32_t slot)
    {
        const uint64_t key = (uint64_t(set) << 32) | slot;
        auto it = m_node_index.find(key);
        if (it == m_node_index.end()) {
            NODE_INDEX index;
            const IDS& ids = m_sets[set];
            for (uint32_t i = 0; i < ids.size(); ++i)
                for (const FPP_RR_NODE* n : ends(slot, ids[i]))
                    index.emplace_back(n->id(), i);
            std::sort(index.begin(), index.end());
            index.erase(std::unique(index.begin(), index.end()), index.end());
            it = m_node_index.emplace(key, std::move(index)).first;
        }
        return it->second;
    }

    // The positions the index gives for a node.
    static std::pair<NODE_INDEX::const_iterator, NODE_INDEX::const_iterator> positions(const NODE_INDEX& index,
                                                                                       uint32_t node)
    {
        const auto first = std::lower_bound(index.begin(), index.end(), std::make_pair(node, 0u));
        auto last = first;
        while (last != index.end() && last->first == node)
            ++last;
        return {first, last};
    }

    // ---- narrowing ---------------------------------------------------------------------------

    // Narrows the locations of every cell: type, location constraint, the cell tree and merge
    // groups, requirements, the tree and groups again, then links until nothing changes. The
    // first step that leaves a cell without a location is the failure. Every step is computed
    // once per distinct input (sets, symbols, ports) and shared by the cells that meet it.
    bool narrow(REASON& failure, IDS& tried)
    {
        std::unordered_map<uint32_t, SET> by_type;
        for (FPP_CELL* cell : m_design.cells()) {
            auto it = by_type.find(cell->type().id());
            if (it == by_type.end()) {
                IDS all;
                if (cell->type().is_null()) {
                    for (uint32_t id = 0; id < m_location.size(); ++id)
                        all.push_back(id);
                } else if (const auto of = m_locations_of_type.find(cell->type().id()); of != m_locations_of_type.end()) {
                    all = std::move(of->second);
                }
                it = by_type.emplace(cell->type().id(), m_sets.intern(std::move(all))).first;
            }
            SET c = it->second;
            if (m_sets[c].empty()) {
                failure = l_requirement_reason(cell->type(), cell, FPP_MARK_NO_TYPE);
                return false;
            }
            FPP_REGION_CONSTRAINT caller;
            const bool has_caller = m_options.region_of && m_options.region_of(*cell, caller) && !caller.is_empty();
            const FPP_REGION_CONSTRAINT& own = cell->region_constraint();
            if (has_caller || !own.is_empty()) {
                IDS kept;
                auto keep = [&](uint32_t id) {
                    const FPP_LOCATION* l = m_location[id];
                    if (l_in_region(own, l) && (!has_caller || l_in_region(caller, l)))
                        kept.push_back(id);
                };
                const FPP_LOCATION* fixed = own.location() != nullptr ? own.location()
                                            : has_caller              ? caller.location()
                                                                      : nullptr;
                if (fixed != nullptr) {
                    if (fixed->device() == &m_device && l_has(m_sets[c], fixed->id()))
                        keep(fixed->id());
                } else {
                    for (uint32_t id : m_sets[c])
                        keep(id);
                }
                if (kept.empty()) {
                    failure = l_requirement_reason(FPP_SYMBOL("LOCATION_CONSTRAINT"), cell, FPP_MARK_REGION);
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
                    failure = l_requirement_reason(r.symbol(), cell, FPP_MARK_NOT_OFFERED);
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
    SET offering(SET set, FPP_SYMBOL symbol, const FPP_VAL& value)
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
    std::pair<long long, long long> common_range(SET set, FPP_SYMBOL symbol)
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
    bool narrow_structure(REASON& failure, IDS& tried)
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
                    failure = l_requirement_reason(FPP_SYMBOL("PARENT"), emptied, FPP_MARK_TREE);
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
                        failure = l_requirement_reason(FPP_SYMBOL("MERGE_GROUP"), cell, FPP_MARK_MERGE_GROUP);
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

    std::pair<SET, SET> tree(SET child, SET parent)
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

    SET intersection(SET a, SET b)
    {
        if (a == b)
            return a;
        const auto key = std::minmax(a, b);
        auto it = m_intersection.find(key);
        if (it == m_intersection.end())
            it = m_intersection.emplace(key, m_sets.intern(l_intersection(m_sets[a], m_sets[b]))).first;
        return it->second;
    }

    // A parent cell's location must hold its child units: for each set of locations the children
    // take, as many locations of it below the parent's location as there are child units with
    // that set. Counted only where two or more child units share a set.
    bool narrow_room(bool& changed, REASON& failure, IDS& tried)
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
                            std::count_if(below.begin(), below.end(), [&](uint32_t d) { return l_has(allowed, d); }));
                        room = room && n >= units.size();
                    }
                    if (room)
                        kept.push_back(id);
                }
                it = m_room.emplace(std::move(key), m_sets.intern(std::move(kept))).first;
            }
            if (m_sets[it->second].empty()) {
                failure = l_requirement_reason(FPP_SYMBOL("PARENT"), parent, FPP_MARK_TREE);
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
    bool narrow_link(const FPP_LINK& link, bool& changed, REASON& failure, IDS& tried)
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
            failure = l_link_reason(&link, emptied, FPP_MARK_NOT_OFFERED);
            tried = m_sets[m_sets[na].empty() ? sa : sb];
            return false;
        }
        changed = changed || na != sa || nb != sb;
        sa = na;
        sb = nb;
        return true;
    }

    std::pair<SET, SET> narrow_link_sets(const LINK_INFO& info, SET sa, SET sb, bool one_unit, bool one_cell)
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
            IDS other = one_cell ? kept : l_intersection(cb, kept);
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
                    const auto [first, last] = positions(sources, n);
                    for (auto p = first; p != last; ++p) {
                        any = true;
                        source_kept[p->second] = 1;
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
    void order_units()
    {
        for (uint32_t u = 0; u < m_units.size(); ++u)
            m_order.push_back(u);
        std::stable_sort(m_order.begin(), m_order.end(), [&](uint32_t x, uint32_t y) {
            return m_sets[m_units[x].set].size() < m_sets[m_units[y].set].size();
        });
        for (uint32_t r = 0; r < m_order.size(); ++r)
            m_units[m_order[r]].rank = r;
    }

    // ---- the counting check ------------------------------------------------------------------

    // Every unit needs a location of its own: the units of each kind (units with the same
    // locations) against the locations they may take. First-fit in the search order settles
    // most designs; otherwise a flow decides. When the units cannot all have one, the failure is
    // the first unit, in search order, that cannot have a location together with the units
    // before it: every location it may take is then needed by other units.
    bool check_counts(REASON& failure, IDS& tried)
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

    static REASON held_reason(const UNIT& unit)
    {
        return l_requirement_reason(unit.cells.front()->type(), unit.cells.front(), FPP_MARK_LOCATIONS_HELD);
    }

    // ---- the search ----------------------------------------------------------------------------

    void undo_to(size_t mark)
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
                m_queue.update(u.a, u.old_key);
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
                if (u.flag)
                    u.use->users.pop_back();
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

    void log(UNDO::KIND kind, uint32_t a = 0, uint32_t b = 0)
    {
        UNDO u;
        u.kind = kind;
        u.a = a;
        u.b = b;
        m_undo.push_back(u);
    }

    bool count_try()
    {
        if (!m_counting)
            return true;
        if (++m_tries <= m_limit)
            return true;
        m_out_of_budget = true;
        return false;
    }

    size_t domain_size(uint32_t u) const { return m_filtered[u] ? m_domain[u].size() : m_sets[m_units[u].set].size(); }

    void blame(CONFLICTS* conflicts, int unit) const
    {
        if (conflicts != nullptr && unit >= 0 && m_depth[size_t(unit)] >= 0)
            conflicts->insert(uint32_t(m_depth[size_t(unit)]));
    }

    // Depth-first over the units, the one with the fewest locations left first; each location in
    // id order; a dead end goes back to the latest unit among those that caused it.
    bool search()
    {
        m_filtered.assign(m_units.size(), 0);
        m_domain.resize(m_units.size());
        m_filter_blame.resize(m_units.size());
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
            if (top_frame().placed) {
                // Back after a deeper dead end that blamed this unit: another routing of its
                // links, else another location.
                FRAME& f = top_frame();
                REASON why;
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
                f.value_mark = m_undo.size();
                REASON why;
                if (apply(f.unit, uint32_t(location), why, &f.conflicts)) {
                    ready_links(f.unit, f.ready);
                    if (next_routing(f.ready, f.steps, true, f.unit, why, &f.conflicts)) {
                        f.placed = true;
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
                forward_check(top_frame().unit);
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

    bool budget_reached(uint32_t unit)
    {
        m_budget_unit = int(unit);
        return false;
    }

    // The next unit: fewest locations left, ties in the static order. Frames keep their storage
    // for the next unit at their depth.
    void push_frame()
    {
        if (m_frame_count == m_frames.size())
            m_frames.emplace_back();
        FRAME& f = m_frames[m_frame_count];
        f.unit = m_queue.top();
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
        u.old_key = m_queue.key(f.unit);
        m_undo.push_back(u);
        m_queue.erase(f.unit);
        m_depth[f.unit] = int(m_frame_count);
        ++m_frame_count;
    }

    FRAME& top_frame() { return m_frames[m_frame_count - 1]; }

    void pop_frame()
    {
        undo_to(top_frame().start_mark);
        --m_frame_count;
    }

    // The next free location of the frame's unit, in id order; -1 when none is left. A location
    // held by a placed unit blames that unit (for a unit with all its narrowed locations left, the
    // blame is taken at the dead end: see back_jump).
    int next_value(FRAME& f)
    {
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
        f.next = std::max(f.next, m_cursor[set]);
        while (f.next < s.size()) {
            const uint32_t id = s[f.next];
            if (m_holder[id] < 0) {
                ++f.next;
                return int(id);
            }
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
    bool back_jump()
    {
        FRAME& f = top_frame();
        const uint32_t depth = uint32_t(m_frame_count - 1);
        CONFLICTS conflicts = std::move(f.conflicts);
        f.conflicts.clear();
        if (m_filtered[f.unit]) {
            for (uint32_t by : m_filter_blame[f.unit])
                blame(&conflicts, int(by));
        } else {
            for (uint32_t id : m_sets[m_units[f.unit].set])
                blame(&conflicts, m_holder[id]);
        }
        if (!f.reached_next && int(depth) > m_deepest)
            note_dead_end(f, depth);
        conflicts.erase(depth);
        pop_frame();
        if (conflicts.empty())
            return false;
        const uint32_t target = *conflicts.rbegin();
        while (m_frame_count - 1 > target)
            pop_frame();
        conflicts.erase(target);
        top_frame().conflicts.insert(conflicts.begin(), conflicts.end());
        return true;
    }

    // The deepest dead end so far: the refusal of the unit's first location that was not merely
    // held by another unit, else of its first location.
    void note_dead_end(const FRAME& f, uint32_t depth)
    {
        const UNIT& unit = m_units[f.unit];
        const IDS& s = m_sets[unit.set];
        const auto free = std::find_if(s.begin(), s.end(), [&](uint32_t id) { return m_holder[id] < 0; });
        REASON reason;
        if (free != s.end())
            reason = int(*free) == f.first_refused ? f.first_refusal : explain(f.unit, *free);
        if (!reason.set)
            reason = held_reason(unit);
        m_deepest = int(depth);
        m_deepest_reason = reason;
        m_deepest_tried = s;
    }

    // Why the unit cannot take a free location now (one its placed neighbours ruled out).
    REASON explain(uint32_t u, uint32_t location)
    {
        const size_t mark = m_undo.size();
        const bool counting = m_counting;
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

    void ready_links(uint32_t u, std::vector<const FPP_LINK*>& ready) const
    {
        ready.clear();
        for (const FPP_LINK* link : m_units[u].links)
            if (m_units[unit_of(link->source_cell())].location >= 0 &&
                m_units[unit_of(link->destination_cell())].location >= 0)
                ready.push_back(link);
    }

    // Each unplaced neighbour of the unit just placed keeps the locations that fit it there.
    void forward_check(uint32_t u)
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
                const NODE_INDEX& index = node_index(set, mine_is_source ? info.destination_slot : info.source_slot);
                for (const FPP_RR_NODE* n : ends(mine_is_source ? info.source_slot : info.destination_slot, at))
                    for (uint32_t r : reach(n->id(), info.avoided, mine_is_source)) {
                        const auto [first, last] = positions(index, r);
                        for (auto p = first; p != last; ++p)
                            allowed.push_back(s[p->second]);
                    }
                l_sort_unique(allowed);
            } else {
                // PARENT: the other unit holds my cell's parent, at or above my location; CHILD:
                // it holds my cell's child, at or below it.
                for (uint32_t id : e.kind == EDGE::PARENT ? up(at) : down(at))
                    if (l_has(s, id))
                        allowed.push_back(id);
            }
            restrict(e.other, std::move(allowed), u);
        }
    }

    void restrict(uint32_t w, IDS allowed, uint32_t by)
    {
        UNDO u;
        u.kind = UNDO::DOMAIN;
        u.a = w;
        u.flag = m_filtered[w] != 0;
        u.old_key = m_queue.key(w);
        if (u.flag) {
            IDS narrowed = l_intersection(m_domain[w], allowed);
            m_saved_domains.push_back(std::move(m_domain[w]));
            m_domain[w] = std::move(narrowed);
        } else {
            m_domain[w] = std::move(allowed);
        }
        m_filtered[w] = 1;
        m_filter_blame[w].push_back(by);
        m_queue.update(w, {uint32_t(m_domain[w].size()), m_units[w].rank});
        m_undo.push_back(u);
    }

    // Routes the ready links in turn, each over its pairs of end nodes. fresh: the first routing;
    // otherwise the next one after the routing the steps hold. Answers whether every link got a
    // route; why: the first link that no pair could route.
    bool next_routing(const std::vector<const FPP_LINK*>& links, std::vector<STEP>& steps, bool fresh, uint32_t u,
                      REASON& why, CONFLICTS* conflicts)
    {
        size_t start = 0;
        if (fresh) {
            steps.clear();
        } else {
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
    long long route_link(const FPP_LINK& link, size_t start, uint32_t u, REASON& why, CONFLICTS* conflicts)
    {
        const LINK_INFO& info = link_info(link);
        const SIGNAL signal{link.source_cell()->id(), link.source_port().id()};
        const uint32_t su = unit_of(link.source_cell());
        const uint32_t du = unit_of(link.destination_cell());
        const SPAN<FPP_RR_NODE*> all_sources = ends(info.source_slot, uint32_t(m_units[su].location));
        std::vector<FPP_RR_NODE*>& sources = m_sources;
        sources.assign(all_sources.begin(), all_sources.end());
        if (const auto it = m_signal_source.find(signal); it != m_signal_source.end()) {
            if (fpp_contains(sources, it->second.node)) {
                sources = {it->second.node};
            } else {
                sources.clear();
                blame(conflicts, it->second.holder);
            }
        }
        const SPAN<FPP_RR_NODE*> destinations = ends(info.destination_slot, uint32_t(m_units[du].location));
        const size_t pairs = sources.size() * destinations.size();
        for (size_t p = start; p < pairs; ++p) {
            if (!count_try())
                return -1;
            FPP_RR_NODE* s = sources[p / destinations.size()];
            FPP_RR_NODE* d = destinations[p % destinations.size()];
            std::vector<FPP_RR_NODE*> path = find_route(s, d, info.avoided, signal, conflicts);
            if (path.empty())
                continue;
            hold(signal, s, path, u);
            m_routes[link.id()] = ROUTE{true, s, d, std::move(path)};
            log(UNDO::ROUTE, link.id());
            return (long long)p;
        }
        blame(conflicts, int(su == u ? du : su));
        if (start == 0 && !why.set) {
            FPP_CELL* placed_now = nullptr;
            for (FPP_CELL* cell : m_units[u].cells)
                if (cell == link.source_cell() || cell == link.destination_cell())
                    placed_now = cell;
            why = l_link_reason(&link, placed_now, FPP_MARK_CONFLICT);
        }
        return -1;
    }

    // fpp_find_route over the nodes no other signal holds (a held node blames its holder).
    std::vector<FPP_RR_NODE*> find_route(FPP_RR_NODE* from, FPP_RR_NODE* to, uint32_t avoided, const SIGNAL& signal,
                                         CONFLICTS* conflicts)
    {
        const std::vector<FPP_SYMBOL>& avoid = m_avoided[avoided];
        auto usable = [&](const FPP_RR_NODE* n) {
            if (l_avoided(n, avoid))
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

    void hold(const SIGNAL& signal, FPP_RR_NODE* source, const std::vector<FPP_RR_NODE*>& path, uint32_t u)
    {
        for (const FPP_RR_NODE* n : path) {
            HOLD& h = m_held[n->id()];
            if (h.count++ == 0) {
                h.signal = signal;
                h.holder = int(u);
            }
            log(UNDO::HOLD_NODE, n->id());
        }
        auto [it, fresh] = m_signal_source.emplace(signal, SOURCE{source, 0, int(u)});
        (void)fresh;
        ++it->second.count;
        log(UNDO::HOLD_SOURCE, signal.first, signal.second);
    }

    USE& pool(const RES& r, uint32_t location)
    {
        const bool per_location = r.kind == FPP_RESOURCE::RANGE || r.kind == FPP_RESOURCE::OPTION;
        return m_uses[{r.resource, per_location ? m_location[location] : nullptr}];
    }
    USE& option_value(const RES& r) { return m_uses[{r.resource, r.resource}]; }

    bool fits(const RES& r, uint32_t location, const TAKE& take)
    {
        const USE& u = pool(r, location);
        if (u.units + take.count > r.capacity)
            return false;
        if (take.value.is_null())
            return true;
        if (r.kind == FPP_RESOURCE::RANGE)
            return u.valued == 0 || u.value == take.value;
        if (r.kind == FPP_RESOURCE::OPTION) {
            const USE& o = option_value(r);
            return o.valued == 0 || o.value == take.value;
        }
        return true;
    }

    void take(const RES& r, uint32_t location, const TAKE& t, uint32_t unit)
    {
        USE& u = pool(r, location);
        u.units += t.count;
        u.users.push_back(unit);
        UNDO units;
        units.kind = UNDO::TAKE_UNITS;
        units.use = &u;
        units.count = t.count;
        m_undo.push_back(units);
        if (t.value.is_null() || (r.kind != FPP_RESOURCE::RANGE && r.kind != FPP_RESOURCE::OPTION))
            return;
        const bool range = r.kind == FPP_RESOURCE::RANGE;
        USE& v = range ? u : option_value(r);
        v.value = t.value;
        ++v.valued;
        if (!range)
            v.users.push_back(unit);
        UNDO value;
        value.kind = UNDO::TAKE_VALUE;
        value.use = &v;
        value.flag = !range;
        m_undo.push_back(value);
    }

    // The units holding resources of the symbol on the location.
    void blame_users(CONFLICTS* conflicts, FPP_SYMBOL symbol, uint32_t location)
    {
        if (conflicts == nullptr)
            return;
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

    bool apply(uint32_t u, uint32_t id, REASON& why, CONFLICTS* conflicts)
    {
        UNIT& unit = m_units[u];
        if (m_holder[id] >= 0) {
            why = held_reason(unit);
            blame(conflicts, m_holder[id]);
            return false;
        }
        for (FPP_CELL* cell : unit.cells) {
            if (FPP_CELL* parent = m_parent[cell->id()]) {
                const int p = m_units[unit_of(parent)].location;
                if (p >= 0 && !inside(id, uint32_t(p))) {
                    why = l_requirement_reason(FPP_SYMBOL("PARENT"), cell, FPP_MARK_CONFLICT);
                    blame(conflicts, int(unit_of(parent)));
                    return false;
                }
            }
            for (const FPP_CELL* child : m_children[cell->id()]) {
                const int c = m_units[unit_of(child)].location;
                if (c >= 0 && !inside(uint32_t(c), id)) {
                    why = l_requirement_reason(FPP_SYMBOL("PARENT"), cell, FPP_MARK_CONFLICT);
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
                    auto it = std::find_if(m_takes.begin(), m_takes.end(), [&](const auto& t) { return t.first == &r; });
                    TAKE t = it == m_takes.end() ? TAKE{} : it->second;
                    if (!req.value().is_null()) {
                        if (!t.value.is_null() && t.value != req.value())
                            continue;
                        t.value = req.value();
                    }
                    t.count = std::max(t.count, std::max(req.count(), 1));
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
                    why = l_requirement_reason(req.symbol(), cell, FPP_MARK_CONFLICT);
                    blame_users(conflicts, req.symbol(), id);
                    return false;
                }
            }
        for (const auto& [r, t] : m_takes)
            take(*r, id, t, u);
        m_holder[id] = int(u);
        unit.location = int(id);
        log(UNDO::PLACE, id, u);
        return true;
    }

    void commit()
    {
        for (FPP_CELL* cell : m_design.cells())
            cell->set_location(location_of(m_units[unit_of(cell)]));
        for (FPP_LINK* link : m_design.links()) {
            const ROUTE& route = m_routes[link->id()];
            if (route.set)
                link->set_routing({route.source, route.destination, {route.path}});
        }
    }

    void fill(FPP_PLACER_RESULT& result, const REASON& reason, const IDS& tried) const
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
        for (uint32_t id : tried)
            f.locations.insert(m_location[id]);
        result.ok = false;
        result.tries = m_tries;
        result.limit_reached = reason.mark == FPP_MARK_BUDGET;
        result.message = result.limit_reached
                             ? l_limit_text(f, std::to_string(m_limit) + " tries (its limit)")
                             : fpp_failure_text(f);
    }

    FPP_DEVICE& m_device;
    FPP_DESIGN& m_design;
    const FPP_PLACER_OPTIONS& m_options;
    const std::vector<FPP_LOCATION*>& m_location;   // by id
    const std::vector<FPP_RR_NODE*>& m_node;        // by id
    std::vector<UNIT> m_units;
    std::vector<int> m_unit_of;                        // by cell id
    std::vector<std::vector<FPP_CELL*>> m_children;    // by cell id
    std::vector<FPP_CELL*> m_parent;                   // by cell id
    std::vector<uint32_t> m_order;                     // units by rank

    // Narrowing.
    LOCATION_SETS m_sets;
    std::vector<SET> m_cell_set;                       // by cell id
    std::map<std::array<uint32_t, 5>, SET> m_offering;
    std::unordered_map<uint64_t, std::pair<long long, long long>> m_common_range;
    std::map<std::pair<SET, SET>, std::pair<SET, SET>> m_tree;
    std::map<std::pair<SET, SET>, SET> m_intersection;
    std::map<KEY, SET> m_room;
    std::map<std::array<uint32_t, 6>, std::pair<SET, SET>> m_link_result;
    std::vector<uint32_t> m_mark;                      // by location id, for set walks
    uint32_t m_stamp = 0;

    // Shared walks.
    std::vector<uint32_t> m_up_offset, m_up_count, m_down_offset, m_down_count;   // by location id
    std::vector<uint32_t> m_lineage_pool;
    std::vector<uint32_t> m_dag_first, m_dag;           // by 2 id: parents, by 2 id + 1: children
    std::unordered_map<uint32_t, IDS> m_locations_of_type;   // by type symbol id
    std::vector<uint32_t> m_res_first;                  // by location id: its first of m_res
    std::vector<RES> m_res;
    std::map<KEY, uint32_t> m_slots;                   // (port, restrictions) -> end slot
    std::unordered_map<uint64_t, uint32_t> m_slot_of;  // (cell id, port) -> end slot
    std::vector<std::pair<const FPP_CELL*, FPP_SYMBOL>> m_slot_cells;
    std::vector<std::vector<uint32_t>> m_end_offset, m_end_count;   // by slot, location id
    std::vector<FPP_RR_NODE*> m_end_pool;
    std::vector<FPP_RR_NODE*> m_scratch_ends;
    std::vector<FPP_RR_NODE*> m_sources;
    std::vector<LINK_INFO> m_link_info;                // by link id
    std::map<KEY, uint32_t> m_avoided_ids;
    std::vector<std::vector<FPP_SYMBOL>> m_avoided;
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> m_reach;   // by (avoided, direction), node id:
                                                                       // run of m_reach_pool
    std::vector<uint32_t> m_reach_pool;
    std::unordered_map<uint64_t, NODE_INDEX> m_node_index;
    std::vector<uint32_t> m_node_stamp;                // by node id, for walks
    std::vector<int> m_came_from;
    std::vector<uint32_t> m_route_queue;

    // Search state; every change is undone through m_undo.
    std::vector<UNDO> m_undo;
    std::vector<FRAME> m_frames;                       // the first m_frame_count are in use
    size_t m_frame_count = 0;
    UNIT_QUEUE m_queue;                                // unplaced units: (locations left, rank)
    std::vector<char> m_filtered;                      // by unit: m_domain holds its locations
    std::vector<IDS> m_domain;
    std::vector<IDS> m_saved_domains;
    std::vector<std::vector<uint32_t>> m_filter_blame; // the placed units that narrowed them
    std::vector<int> m_depth;                          // by unit: its frame, -1 when none
    std::vector<size_t> m_cursor;                      // by set: every location before it is held
    std::vector<int> m_holder;                         // by location id: the unit there, -1
    std::unordered_map<std::pair<const void*, const void*>, USE, USE_KEY_HASH> m_uses;
    std::vector<std::pair<const RES*, TAKE>> m_takes;
    std::vector<HOLD> m_held;                          // by node id
    std::map<SIGNAL, SOURCE> m_signal_source;
    std::vector<ROUTE> m_routes;                       // by link id
    const size_t m_limit;                              // of tries
    size_t m_tries = 0;
    bool m_counting = true;
    bool m_out_of_budget = false;
    int m_budget_unit = -1;

    int m_deepest = -1;
    REASON m_deepest_reason;
    IDS m_deepest_tried;
};

} // namespace

FPP_PLACER_RESULT fpp_place(FPP_DEVICE& device, FPP_DESIGN& design, const FPP_PLACER_OPTIONS& options)
{
    return PLACER(device, design, options).run();
}

std::string fpp_failure_text(const FPP_FAILED_CONSTRAINT& f)
{
    if (f.kind != FPP_FAILED_CONSTRAINT::LINK && f.mark == FPP_MARK_BUDGET)
        return l_limit_text(f, "its limit of tries");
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
    case FPP_MARK_LOCATIONS_HELD:
        return text + "every location it may take holds other cells";
    default:
        break;
    }
    if (f.symbol.text() == "PARENT")
        return text + "no free location inside its parent cell's location fits the other cells";
    return text + "the requirement " + f.symbol.text() + " cannot be met together with the other cells";
}
