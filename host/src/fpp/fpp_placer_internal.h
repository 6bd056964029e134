// The placer's machinery, shared by its sources: fpp_placer.cpp (the run, the walks of the models
// it shares, the result), fpp_placer_narrow.cpp (narrowing and the counting check) and
// fpp_placer_search.cpp (the search). Nothing here is seen outside the placer.
//
// How it works: narrowing of every cell's locations over shared location sets, a counting check,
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
// Locations and routing nodes are handled by id (their index in the device model's lists), and
// what the placer reads of the device model (its tree, types and resources) is read once into
// arrays, so that set walks touch arrays, not the model's objects.
#pragma once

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

namespace fpp_placer_detail {

inline constexpr const char* k_source = "host/src/fpp/fpp_placer";

// The default limit of tries: the search places a generated design in about one try per cell and
// link (a placed design of 3,000 generation-8 PLLs, 12,000 cells, takes 16,000), so a hundred per
// cell and link, and never fewer than two million, is reached only by a design that needs real
// backtracking.
inline constexpr size_t k_least_limit = 2000000;
inline constexpr size_t k_tries_per_object = 100;

// The counting check builds a flow network with one edge per (kind of unit, location); beyond this
// many edges it is left out and the search alone decides.
inline constexpr size_t k_max_count_edges = 20000000;

using IDS = std::vector<uint32_t>;     // location ids, ascending
using SET = uint32_t;                  // an interned IDS
using KEY = std::vector<uint32_t>;
using CONFLICTS = std::set<uint32_t>;  // depths of the search blamed for a refusal
using SIGNAL = std::pair<uint32_t, uint32_t>;   // source cell id, source port symbol id

inline bool ids_have(const IDS& sorted, uint32_t id) { return std::binary_search(sorted.begin(), sorted.end(), id); }

inline IDS ids_intersection(const IDS& a, const IDS& b)
{
    IDS result;
    result.reserve(std::min(a.size(), b.size()));
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(result));
    return result;
}

inline void ids_sort_unique(IDS& ids)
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

inline REASON requirement_reason(FPP_SYMBOL symbol, FPP_CELL* cell, int mark)
{
    REASON r;
    r.set = true;
    r.symbol = symbol;
    r.cell = cell;
    r.mark = mark;
    return r;
}

inline REASON link_reason(const FPP_LINK* link, FPP_CELL* cell, int mark)
{
    REASON r;
    r.set = true;
    r.kind = FPP_FAILED_CONSTRAINT::LINK;
    r.link = link;
    r.cell = cell;
    r.mark = mark;
    return r;
}

inline bool in_region(const FPP_REGION_CONSTRAINT& region, const FPP_LOCATION* location)
{
    if (region.location() != nullptr && region.location() != location)
        return false;
    return region.boxes().empty() || FPP_BBOX::contains(region.boxes(), location->bbox());
}

inline bool carries_avoided(const FPP_RR_NODE* node, const std::vector<FPP_SYMBOL>& avoided)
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

// One placement of a design on a device model: fpp_place makes one and runs it.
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

    // Places every cell and routes every link, or finds the failure (fpp_place).
    FPP_PLACER_RESULT run();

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
    // The positions in a set of the locations an end may land on from each node: those of node n
    // are positions[first[n]] up to positions[first[n + 1]].
    struct NODE_INDEX {
        std::vector<uint32_t> first;   // by node id, and one more
        IDS positions;
    };

    // ---- units -----------------------------------------------------------------------------

    void make_units();

    uint32_t unit_of(const FPP_CELL* cell) const { return uint32_t(m_unit_of[cell->id()]); }
    FPP_LOCATION* location_of(const UNIT& unit) const;

    // ---- shared walks of the models ------------------------------------------------------------

    // The location itself and its ancestors (up), or its descendants (down).
    SPAN<uint32_t> up(uint32_t id) { return lineage(id, true); }
    SPAN<uint32_t> down(uint32_t id) { return lineage(id, false); }

    void index_dag();

    SPAN<RES> resources_of(uint32_t id) const
    {
        return {&m_res, m_res_first[id], m_res_first[id + 1] - m_res_first[id]};
    }

    static bool offers(const RES& r, const FPP_VAL& value);

    SPAN<uint32_t> neighbours(uint32_t id, bool upward) const;

    SPAN<uint32_t> lineage(uint32_t id, bool upward);

    bool inside(uint32_t location, uint32_t parent);

    uint32_t end_slot(const FPP_CELL* cell, FPP_SYMBOL port);

    SPAN<FPP_RR_NODE*> ends(uint32_t slot, uint32_t location);

    const LINK_INFO& link_info(const FPP_LINK& link);

    SPAN<uint32_t> reach(uint32_t node, uint32_t avoided, bool forward);

    const NODE_INDEX& node_index(SET set, uint32_t slot);

    static SPAN<uint32_t> positions(const NODE_INDEX& index, uint32_t node)
    {
        return {&index.positions, index.first[node], index.first[node + 1] - index.first[node]};
    }

    // ---- narrowing (fpp_placer_narrow.cpp) ------------------------------------------------------

    bool narrow(REASON& failure, IDS& tried);

    SET offering(SET set, FPP_SYMBOL symbol, const FPP_VAL& value);

    std::pair<long long, long long> common_range(SET set, FPP_SYMBOL symbol);

    bool narrow_structure(REASON& failure, IDS& tried);

    std::pair<SET, SET> tree(SET child, SET parent);

    SET intersection(SET a, SET b);

    bool narrow_room(bool& changed, REASON& failure, IDS& tried);

    bool narrow_link(const FPP_LINK& link, bool& changed, REASON& failure, IDS& tried);

    std::pair<SET, SET> narrow_link_sets(const LINK_INFO& info, SET sa, SET sb, bool one_unit, bool one_cell);

    void order_units();

    // ---- the counting check (fpp_placer_narrow.cpp) ---------------------------------------------

    bool check_counts(REASON& failure, IDS& tried);

    static REASON held_reason(const UNIT& unit);

    // ---- the search (fpp_placer_search.cpp) -----------------------------------------------------

    void undo_to(size_t mark);

    void log(UNDO::KIND kind, uint32_t a = 0, uint32_t b = 0);

    bool count_try();

    size_t domain_size(uint32_t u) const { return m_filtered[u] ? m_domain[u].size() : m_sets[m_units[u].set].size(); }

    void blame(CONFLICTS* conflicts, int unit) const;

    bool search();

    bool budget_reached(uint32_t unit);

    void push_frame();

    FRAME& top_frame() { return m_frames[m_frame_count - 1]; }

    void pop_frame();

    int next_value(FRAME& f);

    bool back_jump();

    void note_dead_end(const FRAME& f, uint32_t depth);

    REASON explain(uint32_t u, uint32_t location);

    void ready_links(uint32_t u, std::vector<const FPP_LINK*>& ready) const;

    void forward_check(uint32_t u);

    void restrict(uint32_t w, IDS allowed, uint32_t by);

    bool next_routing(const std::vector<const FPP_LINK*>& links, std::vector<STEP>& steps, bool fresh, uint32_t u,
                      REASON& why, CONFLICTS* conflicts);

    long long route_link(const FPP_LINK& link, size_t start, uint32_t u, REASON& why, CONFLICTS* conflicts);

    std::vector<FPP_RR_NODE*> find_route(FPP_RR_NODE* from, FPP_RR_NODE* to, uint32_t avoided, const SIGNAL& signal,
                                         CONFLICTS* conflicts);

    void hold(const SIGNAL& signal, FPP_RR_NODE* source, const std::vector<FPP_RR_NODE*>& path, uint32_t u);

    USE& pool(const RES& r, uint32_t location);
    USE& option_value(const RES& r) { return m_uses[{r.resource, r.resource}]; }

    bool fits(const RES& r, uint32_t location, const TAKE& take);

    void take(const RES& r, uint32_t location, const TAKE& t, uint32_t unit);

    void blame_users(CONFLICTS* conflicts, FPP_SYMBOL symbol, uint32_t location);

    bool apply(uint32_t u, uint32_t id, REASON& why, CONFLICTS* conflicts);

    // ---- the result (fpp_placer.cpp) ------------------------------------------------------------

    void commit();

    void fill(FPP_PLACER_RESULT& result, const REASON& reason, const IDS& tried) const;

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

} // namespace fpp_placer_detail
