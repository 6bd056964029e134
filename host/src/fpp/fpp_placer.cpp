// The placer: the run over a design (narrowing, counting, search, the result) and the walks of
// the device model that narrowing and search share. How it works: fpp_placer_internal.h.
#include "fpp_placer_internal.h"

#include <string>

namespace {

// A null cell gives (none) without quotes, so failure texts can be built even when no cell is
// known.
std::string l_quoted(const FPP_CELL* cell) { return cell ? "\"" + cell->user_name() + "\"" : "(none)"; }

// The text of a search that reached its limit: where it stopped and after how many tries, and that
// this says nothing about whether a placement exists.
std::string l_limit_text(const FPP_FAILED_CONSTRAINT& f, const std::string& tries)
{
    return "Search limit reached at cell " + l_quoted(f.cell) + ": the placer stopped after " + tries +
           " before finding a placement or proving that none exists";
}

} // namespace

namespace fpp_placer_detail {

// Clears old locations and routes, then goes through the stages in a fixed order: make_units sizes
// the arrays the others use, narrow and check_counts can fail before any search, and commit writes
// to the design only after search has succeeded. The early returns carry the reason and the
// locations tried, through fill.
FPP_PLACER_RESULT PLACER::run()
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
        // The limit is looked at first, because a search that was cut off proves nothing and a
        // reason met on the way must not be given as the cause. Next comes the deepest reason
        // recorded, and failing that the first unit in the search order is reported as having its
        // locations held.
        if (m_out_of_budget) {
            FPP_CELL* cell = m_budget_unit >= 0 ? m_units[size_t(m_budget_unit)].cells.front() : nullptr;
            fill(result, requirement_reason(FPP_SYMBOL("PLACER_BUDGET"), cell, FPP_MARK_BUDGET), {});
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

void PLACER::make_units()
{
    // A merge group is one unit, every other cell is one: in the order of their first cell, so
    // that equal candidates break ties by design order.
    m_unit_of.assign(m_design.cells().size(), -1);
    for (FPP_CELL* cell : m_design.cells()) {
        // The first cell of a group has already entered all its members, so the later ones are
        // skipped.
        if (m_unit_of[cell->id()] >= 0)
            continue;
        UNIT unit;
        const std::vector<FPP_CELL*>& group =
            cell->merge_group() >= 0 ? m_design.merge_group_cells(cell->merge_group()) : std::vector<FPP_CELL*>{};
        // The cell is looked up in its group: if the list does not hold it, it still gets a unit
        // of its own and no cell is left without one.
        if (fpp_contains(group, cell))
            unit.cells = group;
        else
            unit.cells = {cell};
        for (FPP_CELL* member : unit.cells)
            m_unit_of[member->id()] = int(m_units.size());
        m_units.push_back(std::move(unit));
    }
    for (FPP_LINK* link : m_design.links()) {
        // Must come before unit_of, which goes by cell id: the id of a cell from another design
        // would pick an unrelated unit.
        if (link->source_cell()->design() != &m_design || link->destination_cell()->design() != &m_design)
            fpp_internal_error("link->source_cell()->design() == &design", k_source, __LINE__);
        // An optional link may stay unrouted: the search leaves it out.
        if (link->is_optional())
            continue;
        const uint32_t a = unit_of(link->source_cell());
        const uint32_t b = unit_of(link->destination_cell());
        m_units[a].links.push_back(link);
        // A link inside one unit is listed once and makes no edge. Between two units it is listed
        // in both, with an edge each way whose cells are swapped, so that the first cell of an
        // edge belongs to the unit that holds it.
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
            // Parent and child cells merged into one unit make no edge, though m_parent and
            // m_children still record the pair.
            if (c != p) {
                m_units[c].edges.push_back({EDGE::PARENT, p, cell, parent, nullptr});
                m_units[p].edges.push_back({EDGE::CHILD, c, parent, cell, nullptr});
            }
        }
    m_cell_set.assign(m_design.cells().size(), 0);
    m_holder.assign(m_location.size(), -1);
    m_mark.assign(m_location.size(), 0);
    index_dag();
    // UINT32_MAX marks a list that has not been worked out yet; 0 could not, as it is a valid
    // offset into the pool.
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

FPP_LOCATION* PLACER::location_of(const UNIT& unit) const
{
    return unit.location < 0 ? nullptr : m_location[size_t(unit.location)];
}

// The parents, children and resources of every location by id, read in one pass over the device
// model (in id order, the order the model made them), so that the walks below read arrays.
void PLACER::index_dag()
{
    // Each location has two entries, the start of its parents at 2 * id and of its children at 2 *
    // id + 1, and every run ends where the next begins. For location 0 over 1 and 2, m_dag is 1,
    // 2, 0, 0 and m_dag_first is 0, 0, 2, 3, 3, 4, 4. This works only if m_location is in id order
    // without gaps.
    m_dag_first.assign(2 * m_location.size() + 1, 0);
    m_dag.clear();
    m_res_first.assign(m_location.size() + 1, 0);
    m_res.clear();
    for (const FPP_LOCATION* l : m_location) {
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
    // The extra last entry closes the run of the last location, so readers need no special case
    // for it.
    m_dag_first.back() = uint32_t(m_dag.size());
    m_res_first.back() = uint32_t(m_res.size());
}

// A null value asks only that the resource be there. Ranges are tested on the copied bounds, both
// included: 0 to 3 takes 3 but not 4, nor any value that is not an integer. Other kinds are left
// to the resource itself.
bool PLACER::offers(const RES& r, const FPP_VAL& value)
{
    if (value.is_null())
        return true;
    if (r.kind == FPP_RESOURCE::RANGE)
        return value.is_int() && r.low <= value.as_int() && value.as_int() <= r.high;
    return r.resource->offers(value);
}

SPAN<uint32_t> PLACER::neighbours(uint32_t id, bool upward) const
{
    // Upward the run lies between entries 2 * id and 2 * id + 1, downward between 2 * id + 1 and 2
    // * id + 2.
    const uint32_t first = m_dag_first[2 * id + (upward ? 0 : 1)];
    return {&m_dag, first, m_dag_first[2 * id + (upward ? 1 : 2)] - first};
}

// Gives the sorted, distinct ids of the location itself and everything above or below it, worked
// out once per direction by joining the lists of its neighbours. The recursion ends because
// add_child refuses loops.
SPAN<uint32_t> PLACER::lineage(uint32_t id, bool upward)
{
    std::vector<uint32_t>& offset = upward ? m_up_offset : m_down_offset;
    std::vector<uint32_t>& count = upward ? m_up_count : m_down_count;
    if (offset[id] == UINT32_MAX) {
        const SPAN<uint32_t> next = neighbours(id, upward);
        // Must finish before start is taken: these calls append their own lists to the same pool,
        // and the list of this location has to be one unbroken run.
        for (uint32_t n : next)
            lineage(n, upward);
        // The lists of the neighbours are known now: the pool only grows below.
        const uint32_t start = uint32_t(m_lineage_pool.size());
        m_lineage_pool.push_back(id);
        for (uint32_t n : next) {
            // Positions are used instead of iterators, because push_back may move the pool while
            // it is being read.
            const uint32_t from = offset[n];
            for (uint32_t i = 0; i < count[n]; ++i)
                m_lineage_pool.push_back(m_lineage_pool[from + i]);
        }
        // Taken only after the last push_back. For location 3 under 1 and 2, both under 0, the run
        // 3, 0, 1, 0, 2 becomes 0, 1, 2, 3. Only the tail is sorted, so earlier lists keep their
        // offsets.
        const auto first = m_lineage_pool.begin() + start;
        std::sort(first, m_lineage_pool.end());
        m_lineage_pool.erase(std::unique(first, m_lineage_pool.end()), m_lineage_pool.end());
        offset[id] = start;
        count[id] = uint32_t(m_lineage_pool.size()) - start;
    }
    return {&m_lineage_pool, offset[id], count[id]};
}

// A location counts as inside itself, since its lineage includes it. The binary search needs the
// sorted order that lineage leaves.
bool PLACER::inside(uint32_t location, uint32_t parent)
{
    const SPAN<uint32_t> above = up(location);
    return std::binary_search(above.begin(), above.end(), parent);
}

// The cell's port restrictions on one port decide its end candidates there: cells that have
// the same restrictions on a port share an end slot, whose candidates are kept per location.
uint32_t PLACER::end_slot(const FPP_CELL* cell, FPP_SYMBOL port)
{
    // Cell id in the upper half and port id in the lower give each pair its own key: cell 2 with
    // port 5 is 0x200000005.
    const uint64_t known = (uint64_t(cell->id()) << 32) | port.id();
    if (const auto it = m_slot_of.find(known); it != m_slot_of.end())
        return it->second;
    // The port comes first, then the attributes in the order the cell lists them. The same
    // restrictions in another order make a separate slot, which costs a second computation but
    // gives no wrong sharing.
    KEY key{port.id()};
    for (const FPP_PORT_RESTRICTION& r : cell->port_restrictions())
        if (r.port == port)
            key.push_back(r.attribute.id());
    // The size is the next free slot number and is used only if the key is new. The three arrays
    // below must grow together, as all are indexed by slot.
    auto [it, fresh] = m_slots.emplace(std::move(key), uint32_t(m_slot_cells.size()));
    if (fresh) {
        m_slot_cells.emplace_back(cell, port);
        m_end_offset.emplace_back(m_location.size(), UINT32_MAX);
        m_end_count.emplace_back(m_location.size(), 0);
    }
    m_slot_of.emplace(known, it->second);
    return it->second;
}

SPAN<FPP_RR_NODE*> PLACER::ends(uint32_t slot, uint32_t location)
{
    uint32_t& offset = m_end_offset[slot][location];
    if (offset == UINT32_MAX) {
        // The cell that opened the slot stands for all cells that share it. A location without
        // candidates is remembered too: its offset is set and its count is 0, so it is not asked
        // again.
        const auto& [cell, port] = m_slot_cells[slot];
        fpp_end_candidates(*cell, port, m_location[location], m_scratch_ends);
        offset = uint32_t(m_end_pool.size());
        m_end_count[slot][location] = uint32_t(m_scratch_ends.size());
        m_end_pool.insert(m_end_pool.end(), m_scratch_ends.begin(), m_scratch_ends.end());
    }
    return {&m_end_pool, offset, m_end_count[slot][location]};
}

auto PLACER::link_info(const FPP_LINK& link) -> const LINK_INFO&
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
        // Links whose avoided lists are equal get the same number, so they also share the results
        // that reach keeps under it.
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
SPAN<uint32_t> PLACER::reach(uint32_t node, uint32_t avoided, bool forward)
{
    // Each attribute list has two slots, backward then forward: list 3 uses 6 and 7.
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
        // A start that itself carries an avoided attribute gets an empty list, which is kept like
        // any other result.
        if (!carries_avoided(m_node[node], avoid)) {
            const uint32_t stamp = ++m_stamp;
            m_node_stamp[node] = stamp;
            m_reach_pool.push_back(node);
            // The new tail of the pool serves as the queue, so its size is read again on each
            // pass. A fresh stamp stands in for clearing the marks.
            for (size_t next = offset; next < m_reach_pool.size(); ++next) {
                const FPP_RR_NODE* n = m_node[m_reach_pool[next]];
                // A node that is not routable stays in the result, as it may be the end of a path,
                // but nothing is reached through it. The start is exempt, being an end itself.
                if (n->id() != node && !n->is_routable())
                    continue;
                for (const FPP_RR_NODE* f : forward ? n->fanouts() : n->fanins())
                    if (m_node_stamp[f->id()] != stamp && !carries_avoided(f, avoid)) {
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
// each node, by node id.
auto PLACER::node_index(SET set, uint32_t slot) -> const NODE_INDEX&
{
    const uint64_t key = (uint64_t(set) << 32) | slot;
    auto it = m_node_index.find(key);
    if (it == m_node_index.end()) {
        NODE_INDEX index;
        const IDS& ids = m_sets[set];
        // Counting sort by node. Counts are kept one place up, so that after summing, the entries
        // for node n lie from first[n] to first[n + 1]. With three nodes, position 0 landing on
        // node 1 and position 1 on nodes 1 and 2, first becomes 0, 0, 2, 3 and positions 0, 1, 1.
        index.first.assign(m_node.size() + 1, 0);
        for (uint32_t i = 0; i < ids.size(); ++i)
            for (const FPP_RR_NODE* n : ends(slot, ids[i]))
                ++index.first[n->id() + 1];
        for (size_t n = 1; n < index.first.size(); ++n)
            index.first[n] += index.first[n - 1];
        index.positions.resize(index.first.back());
        // A copy of the starts is moved along while filling, so that first keeps its values. As i
        // rises, the positions of each node come out in ascending order.
        std::vector<uint32_t> next(index.first.begin(), index.first.end() - 1);
        for (uint32_t i = 0; i < ids.size(); ++i)
            for (const FPP_RR_NODE* n : ends(slot, ids[i]))
                index.positions[next[n->id()]++] = i;
        it = m_node_index.emplace(key, std::move(index)).first;
    }
    return it->second;
}

// Records the depth of the unit, not its number. A null set means the caller wants no conflicts
// collected; a negative unit or depth adds nothing.
void PLACER::blame(CONFLICTS* conflicts, int unit) const
{
    if (conflicts != nullptr && unit >= 0 && m_depth[size_t(unit)] >= 0)
        conflicts->insert(uint32_t(m_depth[size_t(unit)]));
}

void PLACER::commit()
{
    // All cells of a merge group take the one location of their unit.
    for (FPP_CELL* cell : m_design.cells())
        cell->set_location(location_of(m_units[unit_of(cell)]));
    for (FPP_LINK* link : m_design.links()) {
        const ROUTE& route = m_routes[link->id()];
        // A link with no route set, such as an optional one left out of the search, is passed over
        // and stays unrouted.
        if (route.set)
            link->set_routing({route.source, route.destination, {route.path}});
    }
}

void PLACER::fill(FPP_PLACER_RESULT& result, const REASON& reason, const IDS& tried) const
{
    FPP_FAILED_CONSTRAINT& f = result.failure;
    f.kind = reason.kind;
    f.symbol = reason.symbol;
    f.cell = reason.cell;
    f.mark = reason.mark;
    // The end cells and ports are filled in only when the reason names a link; otherwise they keep
    // their defaults.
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
    // The limit text is made here because the failure record does not hold the number of tries;
    // fpp_failure_text, which sees only that record, words it without the number.
    result.message = result.limit_reached
                         ? l_limit_text(f, std::to_string(m_limit) + " tries (its limit)")
                         : fpp_failure_text(f);
}

} // namespace fpp_placer_detail

FPP_PLACER_RESULT fpp_place(FPP_DEVICE& device, FPP_DESIGN& design, const FPP_PLACER_OPTIONS& options)
{
    // Every call makes its own PLACER, so the lists kept for reuse last for one run and cannot go
    // stale when the device or design changes between calls.
    return fpp_placer_detail::PLACER(device, design, options).run();
}

std::string fpp_failure_text(const FPP_FAILED_CONSTRAINT& f)
{
    if (f.kind != FPP_FAILED_CONSTRAINT::LINK && f.mark == FPP_MARK_BUDGET)
        return l_limit_text(f, "its limit of tries");
    std::string text = "Cannot place cell " + l_quoted(f.cell) + ": ";
    // Link failures are worded by their kind, before the marks are looked at; the mark only
    // decides whether other cells and links are named as part of the cause.
    if (f.kind == FPP_FAILED_CONSTRAINT::LINK) {
        text += "the link from " + l_quoted(f.source_cell) + " port " + f.source_port.text() + " to " +
                l_quoted(f.destination_cell) + " port " + f.destination_port.text() + " cannot be routed";
        if (f.mark == FPP_MARK_CONFLICT)
            text += " together with the other cells and links";
        return text;
    }
    // Marks with their own sentence return at once. The rest fall through to a text built from the
    // symbol, with PARENT worded apart because it speaks of a location and not of a requirement by
    // name.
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
