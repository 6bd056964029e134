/*
 * Holds a design as a tree of elements, with cells joined by links, grouped for merging and placed
 * on locations. FPP_DESIGN creates and owns the cells and links; the other lists hold plain
 * pointers to them. Several relations are stored on both sides, such as parent and children, cell
 * and location, or link and its end cells, so they must be changed through the methods here, which
 * update both. Broken preconditions, such as mixing two designs, are reported through
 * fpp_internal_error.
 */
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>

#include "fpp_internal.h"

#include <algorithm>

namespace {

constexpr const char* k_source = "host/src/fpp/fpp_design_sys";

// A null type accepts any cell, and a null cell is refused, so the result of a failed dynamic_cast
// can be passed straight in.
bool l_is_of(const FPP_CELL* cell, FPP_SYMBOL type)
{
    return cell != nullptr && (type.is_null() || cell->type() == type);
}

// The enclosed cells of element, breadth first (a tree: no element is met twice).
void l_enclosed_cells(const FPP_DESIGN_ELEMENT* element, std::vector<FPP_CELL*>& order, FPP_SYMBOL type,
                      bool first_only)
{
    // Clears the caller's vector first. The starting element itself is not part of the result.
    order.clear();
    std::vector<const FPP_DESIGN_ELEMENT*> queue{element};
    // The queue grows inside the loop, so it is walked by index; iterators would be invalidated by
    // push_back.
    for (size_t next = 0; next < queue.size(); ++next) {
        for (FPP_DESIGN_ELEMENT* child : queue[next]->children()) {
            auto* cell = dynamic_cast<FPP_CELL*>(child);
            if (l_is_of(cell, type)) {
                order.push_back(cell);
                if (first_only)
                    return;
            }
            // Elements that are not matching cells are queued as well, so cells nested below them
            // are still found.
            queue.push_back(child);
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// FPP_DESIGN_ELEMENT

FPP_DESIGN_ELEMENT::~FPP_DESIGN_ELEMENT() = default;

// Moves this element, with everything below it, to another parent, or detaches it when parent is
// null. Setting the current parent again changes nothing, so its place among its siblings is kept.
void FPP_DESIGN_ELEMENT::set_parent(FPP_DESIGN_ELEMENT* parent)
{
    if (parent == m_parent)
        return;
    // Both checks come before anything is modified. The walk starts at the new parent itself, so
    // making an element its own parent is caught along with longer cycles.
    if (parent != nullptr) {
        if (parent->m_design != m_design)
            fpp_internal_error("parent->design() == design()", k_source, __LINE__);
        for (const FPP_DESIGN_ELEMENT* p = parent; p != nullptr; p = p->m_parent)
            if (p == this)
                fpp_internal_error("!is_ancestor_of(parent)", k_source, __LINE__);
    }
    // The old parent must let go first, or the element would be listed as a child of two parents.
    if (m_parent != nullptr)
        std::erase(m_parent->m_children, this);
    m_parent = parent;
    if (parent != nullptr)
        parent->m_children.push_back(this);
}

void FPP_DESIGN_ELEMENT::add_child(FPP_DESIGN_ELEMENT* child)
{
    if (child == nullptr)
        fpp_internal_error("child != NULL", k_source, __LINE__);
    // A child that already has a parent is moved, not shared.
    child->set_parent(this);
}

// ---------------------------------------------------------------------------------------------
// FPP_CELL

FPP_CELL::FPP_CELL(FPP_DESIGN* design, uint32_t id, FPP_SYMBOL type, std::string name, unsigned payload)
    : FPP_DESIGN_ELEMENT(design), m_id(id), m_type(type), m_name(std::move(name)), m_user_name(m_name),
      m_payload(payload)
{
}

// Off its location, so that the location's list never names a freed cell.
FPP_CELL::~FPP_CELL()
{
    set_location(nullptr);
}

FPP_CELL* FPP_CELL::parent_cell() const
{
    // Null both at the root and when the parent is an element that is not a cell.
    return dynamic_cast<FPP_CELL*>(parent());
}

// The search includes this cell, so a cell of the wanted type, or a null type, returns the cell
// itself. Parents that are not cells are passed over.
FPP_CELL* FPP_CELL::ancestor(FPP_SYMBOL type) const
{
    if (l_is_of(this, type))
        return const_cast<FPP_CELL*>(this);
    for (FPP_DESIGN_ELEMENT* p = parent(); p != nullptr; p = p->parent()) {
        auto* cell = dynamic_cast<FPP_CELL*>(p);
        if (l_is_of(cell, type))
            return cell;
    }
    return nullptr;
}

// Unlike ancestor, this leaves the cell itself out. The search is breadth first, so the match is
// one at the smallest depth.
FPP_CELL* FPP_CELL::descendant(FPP_SYMBOL type) const
{
    std::vector<FPP_CELL*> found;
    l_enclosed_cells(this, found, type, true);
    return found.empty() ? nullptr : found.front();
}

void FPP_CELL::get_descendants(std::vector<FPP_CELL*>& result, FPP_SYMBOL type) const
{
    l_enclosed_cells(this, result, type, false);
}

// Looks one level down only; cells below a child that is not a cell are not listed.
void FPP_CELL::get_children(std::vector<FPP_CELL*>& result, FPP_SYMBOL type) const
{
    result.clear();
    for (FPP_DESIGN_ELEMENT* child : children()) {
        auto* cell = dynamic_cast<FPP_CELL*>(child);
        if (l_is_of(cell, type))
            result.push_back(cell);
    }
}

bool FPP_CELL::has_requirement(FPP_SYMBOL symbol, const FPP_VAL& value) const
{
    return requirement(symbol, value) != nullptr;
}

// The first match in list order wins. The pointer refers into m_requirements, so a change to that
// list can invalidate it.
const FPP_REQUIREMENT* FPP_CELL::requirement(FPP_SYMBOL symbol, const FPP_VAL& value) const
{
    for (const FPP_REQUIREMENT& r : m_requirements)
        if (r.matches(symbol, value))
            return &r;
    return nullptr;
}

void FPP_CELL::add_port_restriction(FPP_SYMBOL port, FPP_SYMBOL attribute, int mode)
{
    m_port_restrictions.push_back({port, attribute, mode});
}

bool FPP_CELL::has_port_restriction(FPP_SYMBOL port, FPP_SYMBOL attribute) const
{
    // The mode plays no part in the match: a restriction on the same port and attribute counts
    // whatever its mode.
    return std::any_of(m_port_restrictions.begin(), m_port_restrictions.end(),
                       [&](const FPP_PORT_RESTRICTION& r) { return r.port == port && r.attribute == attribute; });
}

void FPP_CELL::add_port_qualification(FPP_SYMBOL port, FPP_SYMBOL qualification)
{
    m_port_qualifications.push_back({port, qualification});
}

bool FPP_CELL::has_port_qualification(FPP_SYMBOL port, FPP_SYMBOL qualification) const
{
    return std::any_of(m_port_qualifications.begin(), m_port_qualifications.end(),
                       [&](const FPP_PORT_QUALIFICATION& q) {
                           return q.port == port && q.qualification == qualification;
                       });
}

// A link counts if either of its ends is this cell at this port. A link from the cell to itself is
// listed once, because add_link records it once.
void FPP_CELL::get_links(std::vector<FPP_LINK*>& result, FPP_SYMBOL port) const
{
    result.clear();
    for (FPP_LINK* link : m_links)
        if ((link->source_cell() == this && link->source_port() == port) ||
            (link->destination_cell() == this && link->destination_port() == port))
            result.push_back(link);
}

std::vector<FPP_LINK*> FPP_CELL::get_links(FPP_SYMBOL port) const
{
    std::vector<FPP_LINK*> result;
    get_links(result, port);
    return result;
}

// Follows links from this cell, forwards with fanout and backwards with fanin, and lists each cell
// met once. For links A to B and B to C, a fanout search from A gives B, or B and C when
// transitive. With both directions on, a transitive walk may turn round: for A to C and B to C, it
// reaches B from A through C.
void FPP_CELL::get_linked_cells(std::vector<FPP_CELL*>& result, bool fanin, bool fanout, bool transitive,
                                FPP_SYMBOL type) const
{
    result.clear();
    std::vector<const FPP_CELL*> reached{this};
    for (size_t next = 0; next < reached.size(); ++next) {
        const FPP_CELL* cell = reached[next];
        for (const FPP_LINK* link : cell->m_links) {
            FPP_CELL* other = nullptr;
            if (fanout && link->source_cell() == cell)
                other = link->destination_cell();
            else if (fanin && link->destination_cell() == cell)
                other = link->source_cell();
            // The start is in reached from the beginning, so cycles and links to itself never put
            // it in the result.
            if (other == nullptr || fpp_contains(reached, static_cast<const FPP_CELL*>(other)))
                continue;
            reached.push_back(other);
            // The type filters only what is reported. Cells of other types are already in reached
            // and are walked through.
            if (l_is_of(other, type))
                result.push_back(other);
        }
        // Without transitive, only the start's own links are followed.
        if (!transitive)
            break;
    }
}

void FPP_CELL::add_module(FPP_MODULE* module)
{
    if (module != nullptr && !fpp_contains(m_modules, module))
        m_modules.push_back(module);
}

// Keeps the location's cell list in step with m_location. The cell leaves the old list before it
// joins the new one, and a null location only takes it off.
void FPP_CELL::set_location(FPP_LOCATION* location)
{
    if (location == m_location)
        return;
    if (m_location != nullptr)
        std::erase(m_location->m_cells, this);
    m_location = location;
    if (location != nullptr)
        location->m_cells.push_back(this);
}

// ---------------------------------------------------------------------------------------------
// FPP_LINK

FPP_LINK* FPP_LINK::create(FPP_CELL* from, FPP_SYMBOL from_port, FPP_CELL* to, FPP_SYMBOL to_port, bool optional)
{
    // A missing end gives null quietly, while ends in different designs are an internal error.
    if (from == nullptr || to == nullptr)
        return nullptr;
    if (from->design() != to->design())
        fpp_internal_error("from->design() == to->design()", k_source, __LINE__);
    return from->design()->add_link(from, from_port, to, to_port, optional);
}

FPP_LINK* FPP_LINK::create_unless_exists(FPP_CELL* from, FPP_SYMBOL from_port, FPP_CELL* to, FPP_SYMBOL to_port,
                                         bool optional)
{
    // An existing link is returned as it is; the optional argument does not change it.
    if (FPP_LINK* existing = find(from, from_port, to, to_port))
        return existing;
    return create(from, from_port, to, to_port, optional);
}

FPP_LINK* FPP_LINK::find(const FPP_CELL* from, FPP_SYMBOL from_port, const FPP_CELL* to, FPP_SYMBOL to_port)
{
    if (from == nullptr || to == nullptr)
        return nullptr;
    // Searching the source's links is enough, since add_link records each link on its source cell.
    // Ports must match exactly at both ends.
    for (FPP_LINK* link : from->m_links)
        if (link->m_source_cell == from && link->m_source_port == from_port && link->m_destination_cell == to &&
            link->m_destination_port == to_port)
            return link;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// FPP_DESIGN

FPP_DESIGN::FPP_DESIGN() = default;

// Takes the design apart in order: cells leave their locations and links drop their routing while
// all objects still exist, then links are freed ahead of the cells they point to. The set_location
// call in each cell's destructor then finds nothing left to do.
FPP_DESIGN::~FPP_DESIGN()
{
    for (FPP_CELL* cell : m_cells)
        cell->set_location(nullptr);
    for (const auto& link : m_owned_links)
        link->set_routing({});
    m_owned_links.clear();
    m_owned_cells.clear();
}

FPP_CELL* FPP_DESIGN::create_cell(FPP_SYMBOL type, const std::string& name, unsigned payload)
{
    // A payload identifies at most one cell. FPP_NO_PAYLOAD is exempt, so many cells can go
    // without one.
    if (payload != FPP_NO_PAYLOAD && m_cells_by_payload.count(payload) != 0)
        fpp_internal_error("cell_with_payload(payload) == NULL", k_source, __LINE__);
    // The id is the cell's position in m_cells: the first cell gets 0.
    auto* cell = new FPP_CELL(this, uint32_t(m_cells.size()), type, name, payload);
    m_owned_cells.emplace_back(cell);
    m_cells.push_back(cell);
    if (payload != FPP_NO_PAYLOAD)
        m_cells_by_payload.emplace(payload, cell);
    return cell;
}

// Cells created with FPP_NO_PAYLOAD are not entered in the map, so looking up that value gives
// null.
FPP_CELL* FPP_DESIGN::cell_with_payload(unsigned payload) const
{
    const auto it = m_cells_by_payload.find(payload);
    return it == m_cells_by_payload.end() ? nullptr : it->second;
}

FPP_LINK* FPP_DESIGN::add_link(FPP_CELL* from, FPP_SYMBOL from_port, FPP_CELL* to, FPP_SYMBOL to_port, bool optional)
{
    auto* link = new FPP_LINK(uint32_t(m_links.size()), from, from_port, to, to_port, optional);
    m_owned_links.emplace_back(link);
    m_links.push_back(link);
    from->m_links.push_back(link);
    // A link from a cell to itself is recorded once, so that walks over m_links do not meet it
    // twice.
    if (to != from)
        to->m_links.push_back(link);
    return link;
}

// Moves a cell to a merge group; -1 means no group, so passing it takes the cell out. A cell is in
// one group at most.
void FPP_DESIGN::add_cell_to_merge_group(int group, FPP_CELL* cell)
{
    if (cell == nullptr)
        fpp_internal_error("cell != NULL", k_source, __LINE__);
    if (cell->design() != this)
        fpp_internal_error("cell->design() == this", k_source, __LINE__);
    if (cell->m_merge_group == group)
        return;
    if (cell->m_merge_group != -1) {
        const auto it = m_merge_groups.find(cell->m_merge_group);
        std::erase(it->second, cell);
        // Groups left empty are removed, so moving the only cell of group 3 to group 5 leaves no
        // entry for 3.
        if (it->second.empty())
            m_merge_groups.erase(it);
    }
    cell->m_merge_group = group;
    if (group != -1)
        m_merge_groups[group].push_back(cell);
}

const std::vector<FPP_CELL*>& FPP_DESIGN::merge_group_cells(int group) const
{
    // Gives an unknown group an empty list that outlives the call. The reference to a real group's
    // list ends when its last cell leaves.
    static const std::vector<FPP_CELL*> none;
    const auto it = m_merge_groups.find(group);
    return it == m_merge_groups.end() ? none : it->second;
}
