/*
 * Builds and answers questions about the device model: an acyclic graph of locations that offer
 * resources, and a graph of routing nodes that may sit at those locations. The device creates
 * locations and nodes, owns them and numbers them in order of creation; they refer to each other
 * by raw pointers, which hold only while the device lives. Walks up or down the locations share
 * visit marks drawn from the device. Lookups by type, payload and port use indexes that are
 * updated as objects are added, so changes must go through the methods here.
 */
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>

#include "fpp_internal.h"

#include <algorithm>

namespace {

constexpr const char* k_source = "host/src/fpp/fpp_device_sys";

} // namespace

// ---------------------------------------------------------------------------------------------
// FPP_LOCATION

FPP_LOCATION::FPP_LOCATION(FPP_DEVICE* device, uint32_t id, std::string name, unsigned payload)
    : m_device(device), m_id(id), m_name(std::move(name)), m_payload(payload)
{
}

// Cells placed here are taken off, so that a design may outlive its device.
FPP_LOCATION::~FPP_LOCATION()
{
    for (FPP_CELL* cell : m_cells)
        cell->m_location = nullptr;
}

void FPP_LOCATION::set_coordinates(int x, int y, int z)
{
    m_x = x;
    m_y = y;
    m_z = z;
    // The box is built from x and y alone: z has no part in it.
    m_bbox = FPP_BBOX(x, y, x, y);
}

void FPP_LOCATION::add_type(FPP_SYMBOL type)
{
    // index_type does not look for duplicates itself, so this test is what keeps a location from
    // being listed twice under one type.
    if (type.is_null() || has_type(type))
        return;
    m_types.push_back(type);
    m_device->index_type(this, type);
}

bool FPP_LOCATION::has_type(FPP_SYMBOL type) const
{
    return fpp_contains(m_types, type);
}

// Breadth-first walk in which order is both the result and the queue. The start is marked but not
// added, so a location is never its own ancestor or descendant. A location reached by two paths is
// listed once: with A over B and C, both over D, the walk down from A gives B, C, D. The marks
// live in the locations, so a second walk must not begin before this one ends.
void FPP_LOCATION::reach(std::vector<FPP_LOCATION*>& order, bool up) const
{
    order.clear();
    const uint64_t mark = m_device->next_visit();
    m_visit = mark;
    const std::vector<FPP_LOCATION*>* neighbours = up ? &m_parents : &m_children;
    for (size_t next = 0;; ++next) {
        for (FPP_LOCATION* n : *neighbours) {
            if (n->m_visit != mark) {
                n->m_visit = mark;
                order.push_back(n);
            }
        }
        if (next == order.size())
            return;
        // This points to a list inside a location, not into order, so it stays good when order
        // grows and moves its elements.
        neighbours = up ? &order[next]->m_parents : &order[next]->m_children;
    }
}

void FPP_LOCATION::add_child(FPP_LOCATION* child)
{
    if (child == nullptr)
        fpp_internal_error("child != NULL", k_source, __LINE__);
    if (child->m_device != m_device)
        fpp_internal_error("child->device() == device()", k_source, __LINE__);
    // Adding the same child again does nothing, which keeps both m_children and m_parents free of
    // duplicates.
    if (fpp_contains(m_children, child))
        return;
    // An edge that would close a loop is refused before either list changes. With A over B over C,
    // adding A below C finds C among the descendants of A. The child itself is tested apart, since
    // reach leaves out its start. The placer's recursive walks rely on there being no loops.
    std::vector<FPP_LOCATION*> below;
    child->reach(below, false);
    if (child == this || fpp_contains(below, this))
        fpp_internal_error("!child->is_ancestor_of(this)", k_source, __LINE__);
    m_children.push_back(child);
    child->m_parents.push_back(this);
}

// Looks at direct children only and returns the first match in the order they were added; a null
// type matches any child.
FPP_LOCATION* FPP_LOCATION::child(FPP_SYMBOL type) const
{
    for (FPP_LOCATION* c : m_children)
        if (type.is_null() || c->has_type(type))
            return c;
    return nullptr;
}

void FPP_LOCATION::get_children(std::vector<FPP_LOCATION*>& result, FPP_SYMBOL type) const
{
    result.clear();
    for (FPP_LOCATION* c : m_children)
        if (type.is_null() || c->has_type(type))
            result.push_back(c);
}

FPP_LOCATION* FPP_LOCATION::ancestor(FPP_SYMBOL type) const
{
    // The search begins with the location itself, unlike get_ancestors_with_type, which leaves it
    // out.
    if (type.is_null() || has_type(type))
        return const_cast<FPP_LOCATION*>(this);
    std::vector<FPP_LOCATION*> above;
    reach(above, true);
    // Breadth-first order means the match found first is one with the fewest steps up.
    for (FPP_LOCATION* a : above)
        if (a->has_type(type))
            return a;
    return nullptr;
}

void FPP_LOCATION::get_ancestors_with_type(std::vector<FPP_LOCATION*>& result, FPP_SYMBOL type) const
{
    // The walk is filtered afterwards, not cut short: an ancestor of another type is dropped, but
    // those above it are still found. The rest keep their nearest-first order.
    reach(result, true);
    if (!type.is_null())
        std::erase_if(result, [type](const FPP_LOCATION* a) { return !a->has_type(type); });
}

std::vector<FPP_LOCATION*> FPP_LOCATION::get_ancestors_with_type(FPP_SYMBOL type) const
{
    std::vector<FPP_LOCATION*> result;
    get_ancestors_with_type(result, type);
    return result;
}

void FPP_LOCATION::get_ancestors_with_resource(std::vector<FPP_LOCATION*>& result, FPP_SYMBOL resource,
                                               const FPP_VAL& value) const
{
    // Each ancestor is judged by its own resource list; resources are not inherited along the
    // graph.
    reach(result, true);
    std::erase_if(result, [&](const FPP_LOCATION* a) { return !a->has_resource(resource, value); });
}

void FPP_LOCATION::get_descendants(std::vector<FPP_LOCATION*>& result, FPP_SYMBOL type) const
{
    reach(result, false);
    if (!type.is_null())
        std::erase_if(result, [type](const FPP_LOCATION* d) { return !d->has_type(type); });
}

std::vector<FPP_LOCATION*> FPP_LOCATION::get_descendants(FPP_SYMBOL type) const
{
    std::vector<FPP_LOCATION*> result;
    get_descendants(result, type);
    return result;
}

void FPP_LOCATION::get_descendants_with_resource(std::vector<FPP_LOCATION*>& result, FPP_SYMBOL resource,
                                                 const FPP_VAL& value) const
{
    reach(result, false);
    std::erase_if(result, [&](const FPP_LOCATION* d) { return !d->has_resource(resource, value); });
}

void FPP_LOCATION::add_resource(FPP_RESOURCE* resource, bool owns)
{
    if (resource == nullptr)
        fpp_internal_error("resource != NULL", k_source, __LINE__);
    // One resource may be listed at several locations. Listing and ownership are separate steps,
    // so a later call with owns set still records ownership of a resource that is already listed.
    if (!fpp_contains(m_resources, resource))
        m_resources.push_back(resource);
    if (owns && !owns_resource(resource)) {
        m_owned_here.push_back(resource);
        m_device->take_resource(resource);
    }
}

bool FPP_LOCATION::has_resource(FPP_SYMBOL symbol, const FPP_VAL& value) const
{
    return resource(symbol, value) != nullptr;
}

// When several resources share the symbol, the first one added that offers the value is returned.
FPP_RESOURCE* FPP_LOCATION::resource(FPP_SYMBOL symbol, const FPP_VAL& value) const
{
    for (FPP_RESOURCE* r : m_resources)
        if (r->symbol() == symbol && r->offers(value))
            return r;
    return nullptr;
}

bool FPP_LOCATION::owns_resource(const FPP_RESOURCE* resource) const
{
    return fpp_contains(m_owned_here, resource);
}

// Finds only nodes that were not created as internal, because add_rr_node leaves internal ones out
// of m_ports.
FPP_RR_NODE* FPP_LOCATION::rr_node(FPP_SYMBOL port) const
{
    for (const auto& [p, node] : m_ports)
        if (p == port)
            return node;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// FPP_RR_NODE

FPP_RR_NODE::FPP_RR_NODE(FPP_DEVICE* device, uint32_t id, FPP_LOCATION* location, FPP_SYMBOL port, bool internal,
                         bool routable)
    : m_device(device), m_id(id), m_location(location), m_port(port), m_internal(internal), m_routable(routable)
{
}

// Creation goes through the device, which gives the node its id, owns it and enters it in the
// location's lists.
FPP_RR_NODE* FPP_RR_NODE::create(FPP_LOCATION* location, FPP_SYMBOL port, bool internal, bool routable)
{
    if (location == nullptr)
        return nullptr;
    return location->m_device->add_rr_node(location, port, internal, routable);
}

FPP_RR_NODE* FPP_RR_NODE::create(FPP_DEVICE* device, bool routable)
{
    if (device == nullptr)
        return nullptr;
    // A node without a location has a null port and appears only in the device's own list.
    return device->add_rr_node(nullptr, FPP_SYMBOL(), false, routable);
}

void FPP_RR_NODE::set_payload(unsigned gid)
{
    if (gid == m_payload)
        return;
    auto& by_payload = m_device->m_rr_nodes_by_payload;
    // Payloads are unique among nodes. The test comes before any change, so a refused payload
    // leaves the map and the node as they were.
    if (gid != FPP_NO_PAYLOAD && by_payload.count(gid) != 0)
        fpp_internal_error("get_rr_node_by_payload(gid) == NULL", k_source, __LINE__);
    // The old entry goes before m_payload is overwritten, as it is the key: a change from 7 to 9
    // erases 7 and enters 9, and a change to FPP_NO_PAYLOAD only erases.
    if (has_payload())
        by_payload.erase(m_payload);
    m_payload = gid;
    if (has_payload())
        by_payload.emplace(gid, this);
}

// Records the edge at both ends, so that paths can be followed forward and backward. Loops are
// allowed here, unlike among locations; a walk over nodes must mark what it has visited.
void FPP_RR_NODE::add_fanout(FPP_RR_NODE* node)
{
    if (node == nullptr)
        fpp_internal_error("node != NULL", k_source, __LINE__);
    if (node->m_device != m_device)
        fpp_internal_error("node->device() == device()", k_source, __LINE__);
    if (fpp_contains(m_fanouts, node))
        return;
    m_fanouts.push_back(node);
    node->m_fanins.push_back(this);
}

void FPP_RR_NODE::add_attribute(FPP_SYMBOL attribute)
{
    if (!attribute.is_null() && !has_attribute(attribute))
        m_attributes.push_back(attribute);
}

bool FPP_RR_NODE::has_attribute(FPP_SYMBOL attribute) const
{
    return fpp_contains(m_attributes, attribute);
}

// ---------------------------------------------------------------------------------------------
// FPP_DEVICE

FPP_DEVICE::FPP_DEVICE() = default;

// Nodes first (they point at locations), then locations (which take their cells off), then the
// resources the locations referred to.
FPP_DEVICE::~FPP_DEVICE()
{
    // Links that outlive the device lose their routes with it (fpp_route_query.cpp).
    unroute_links();
    m_owned_rr_nodes.clear();
    m_owned_locations.clear();
    m_owned_resources.clear();
}

FPP_LOCATION* FPP_DEVICE::create_location(FPP_SYMBOL type, const std::string& name, unsigned payload)
{
    if (payload != FPP_NO_PAYLOAD && m_locations_by_payload.count(payload) != 0)
        fpp_internal_error("get_location_by_payload(payload) == NULL", k_source, __LINE__);
    // The id equals the position in m_locations, which lets the placer index its arrays by id.
    auto* location = new FPP_LOCATION(this, uint32_t(m_locations.size()), name, payload);
    m_owned_locations.emplace_back(location);
    m_locations.push_back(location);
    if (payload != FPP_NO_PAYLOAD)
        m_locations_by_payload.emplace(payload, location);
    // Comes last because indexing by type orders by id. A null type is ignored, leaving the
    // location out of every type list.
    location->add_type(type);
    return location;
}

const std::vector<FPP_LOCATION*>& FPP_DEVICE::get_locations(FPP_SYMBOL type) const
{
    // Gives a reference something lasting to refer to when no location has the type.
    static const std::vector<FPP_LOCATION*> none;
    const auto it = m_locations_by_type.find(type);
    return it == m_locations_by_type.end() ? none : it->second;
}

FPP_LOCATION* FPP_DEVICE::get_location_by_payload(unsigned gid) const
{
    const auto it = m_locations_by_payload.find(gid);
    return it == m_locations_by_payload.end() ? nullptr : it->second;
}

FPP_RR_NODE* FPP_DEVICE::get_rr_node_by_payload(unsigned gid) const
{
    const auto it = m_rr_nodes_by_payload.find(gid);
    return it == m_rr_nodes_by_payload.end() ? nullptr : it->second;
}

void FPP_DEVICE::add_port_group(const std::vector<FPP_RR_NODE*>& nodes)
{
    auto group = std::make_unique<std::vector<FPP_RR_NODE*>>();
    for (FPP_RR_NODE* node : nodes) {
        if (node == nullptr || node->device() != this)
            fpp_internal_error("node != NULL && node->device() == this", k_source, __LINE__);
        // Without this a repeated node would be taken out of the new group and put back at its
        // end; the first mention keeps its place.
        if (fpp_contains(*group, node))
            continue;
        // A node is in one group at most: joining a new one takes it out of the old.
        if (node->m_port_group != nullptr)
            std::erase(*node->m_port_group, node);
        group->push_back(node);
        // The pointer stays good when the unique_ptr is moved into m_port_groups, since the vector
        // it owns does not move.
        node->m_port_group = group.get();
    }
    if (!group->empty())
        m_port_groups.push_back(std::move(group));
}

const std::vector<FPP_RR_NODE*>* FPP_DEVICE::port_group(const FPP_RR_NODE* node) const
{
    return node != nullptr && node->device() == this ? node->m_port_group : nullptr;
}

FPP_RR_NODE* FPP_DEVICE::add_rr_node(FPP_LOCATION* location, FPP_SYMBOL port, bool internal, bool routable)
{
    auto* node = new FPP_RR_NODE(this, uint32_t(m_rr_nodes.size()), location, port, internal, routable);
    m_owned_rr_nodes.emplace_back(node);
    m_rr_nodes.push_back(node);
    if (location != nullptr) {
        location->m_rr_nodes.push_back(node);
        // The first node that is not internal becomes the one rr_node finds for the port. Later
        // ones for the same port are still listed at the location.
        if (!internal)
            if (location->rr_node(port) == nullptr)
                location->m_ports.emplace_back(port, node);
    }
    return node;
}

// Keeps the list in creation order: a type given to an older location goes in before the newer.
void FPP_DEVICE::index_type(FPP_LOCATION* location, FPP_SYMBOL type)
{
    std::vector<FPP_LOCATION*>& list = m_locations_by_type[type];
    // In a list with ids 2 and 7, a location with id 5 goes between them.
    const auto at = std::upper_bound(list.begin(), list.end(), location, FPP_LESS_PTR_BY_ID<FPP_LOCATION>());
    list.insert(at, location);
}

void FPP_DEVICE::take_resource(FPP_RESOURCE* resource)
{
    // Several locations may each claim the same resource; the set lets only the first claim
    // through, so it is not deleted twice.
    if (m_owned_resource_set.insert(resource).second)
        m_owned_resources.emplace_back(resource);
}
