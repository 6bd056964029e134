/*
 * Answers questions about the device's routing elements (REs): their neighbours, names, kinds, and
 * the block ports they sit on. Most queries go straight to the device by gid, and an unknown gid
 * yields an empty list, an empty name, an invalid kind or an illegal gid instead of an error.
 * Route element objects and the numbering within each kind are built on demand by index_elements,
 * which get_route_element and get_blc_identifiers call first. Whether the route graph is in UDM
 * form is not stored per object; it is read from a singleton manager shared by the whole process.
 */
#include "sim/device.h"

#include <dygr/dygr_route_info.h>

#include <algorithm>

namespace {

// The getters that return references need something that outlives the call when the gid is
// unknown; these two empty objects serve for that.
const std::vector<unsigned> k_no_gids;
const std::string k_no_name;

// Gives a default port when the RE is unknown, sits on no block, or sits on a port of the other
// direction. An RE has one port record, so at most one of the input and output queries can
// succeed.
DYGR_RE_PORT l_port_of(const sim::device& device, unsigned gid, sim::port_direction direction)
{
    const sim::routing_element* re = device.find_re(gid);
    if (re == nullptr || re->port.block == sim::no_gid || re->port.direction != direction)
        return {};
    return {re->port.block, re->port.port_type, re->port.index};
}

// Collects the REs of one port type on a block, ordered by their index on the port and not by
// their order in port_res. Pins with index 2 on gid 40 and index 0 on gid 41 come out as 41, 40.
std::vector<unsigned> l_block_res(const sim::device& device, unsigned block_gid, sim::port_direction direction,
                                  uint32_t port_type)
{
    std::vector<std::pair<uint16_t, unsigned>> pins;
    if (const sim::block* b = device.find_block(block_gid))
        for (const uint32_t gid : b->port_res) {
            const sim::routing_element* re = device.find_re(gid);
            if (re != nullptr && re->port.direction == direction && re->port.port_type == port_type)
                pins.emplace_back(re->port.index, gid);
        }
    // Pairs compare by index first, so the gid only decides between REs that share an index.
    std::sort(pins.begin(), pins.end());
    std::vector<unsigned> gids;
    gids.reserve(pins.size());
    for (const auto& pin : pins)
        gids.push_back(pin.second);
    return gids;
}

} // namespace

bool DYGR_ROUTE_INFO::is_re_gid(unsigned gid) const { return m_device->find_re(gid) != nullptr; }

DEV_ELEMENT_ENUM DYGR_ROUTE_INFO::get_dev_element_from_gid(unsigned gid) const
{
    const sim::routing_element* re = m_device->find_re(gid);
    return re == nullptr ? DEV_ELEMENT_INVALID : re->element;
}

const std::vector<unsigned>& DYGR_ROUTE_INFO::get_fanin_gids(unsigned gid) const
{
    const sim::routing_element* re = m_device->find_re(gid);
    return re == nullptr ? k_no_gids : re->fanin;
}

const std::vector<unsigned>& DYGR_ROUTE_INFO::get_fanout_gids(unsigned gid) const
{
    const sim::routing_element* re = m_device->find_re(gid);
    return re == nullptr ? k_no_gids : re->fanout;
}

const std::string& DYGR_ROUTE_INFO::get_name(unsigned gid) const
{
    const sim::routing_element* re = m_device->find_re(gid);
    return re == nullptr ? k_no_name : re->name;
}

// Scans all routing elements of the device on each call and returns a fresh list in device order.
std::vector<unsigned> DYGR_ROUTE_INFO::gids(DEV_ELEMENT_ENUM element) const
{
    std::vector<unsigned> result;
    for (const sim::routing_element& re : m_device->routing_elements())
        if (re.element == element)
            result.push_back(re.gid);
    return result;
}

unsigned DYGR_ROUTE_INFO::get_input_port_re_gid(unsigned block_gid, DB_INPUT_PORT_TYPE port,
                                                unsigned short index) const
{
    return m_device->port_re(block_gid, sim::port_direction::input, port, index);
}

unsigned DYGR_ROUTE_INFO::get_output_port_re_gid(unsigned block_gid, DB_OUTPUT_PORT_TYPE port,
                                                 unsigned short index) const
{
    return m_device->port_re(block_gid, sim::port_direction::output, port, index);
}

DYGR_RE_PORT DYGR_ROUTE_INFO::get_input_port_of_re_gid(unsigned gid) const
{
    return l_port_of(*m_device, gid, sim::port_direction::input);
}

DYGR_RE_PORT DYGR_ROUTE_INFO::get_output_port_of_re_gid(unsigned gid) const
{
    return l_port_of(*m_device, gid, sim::port_direction::output);
}

std::vector<unsigned> DYGR_ROUTE_INFO::get_block_input_re_gids(unsigned block_gid, DB_INPUT_PORT_TYPE port) const
{
    return l_block_res(*m_device, block_gid, sim::port_direction::input, port);
}

std::vector<unsigned> DYGR_ROUTE_INFO::get_block_output_re_gids(unsigned block_gid, DB_OUTPUT_PORT_TYPE port) const
{
    return l_block_res(*m_device, block_gid, sim::port_direction::output, port);
}

namespace {

// Makes the begin or end iterator of a neighbour list. For an empty list both are the same
// pointer, so a loop over it does not run.
template <typename ITER>
ITER l_neighbours(const std::vector<unsigned>& gids, bool end)
{
    const unsigned* first = gids.data();
    return ITER(end ? first + gids.size() : first);
}

} // namespace

// Begin and end fetch the list separately, and meet only because get_fanin_gids returns a
// reference to the same vector both times. For an unknown gid both come from k_no_gids.
DYGR_DETAIL::ROUTE_FANIN_GID_ITER DYGR_ROUTE_INFO::begin_fanin_gids(unsigned gid) const
{
    return l_neighbours<DYGR_DETAIL::ROUTE_FANIN_GID_ITER>(get_fanin_gids(gid), false);
}

DYGR_DETAIL::ROUTE_FANIN_GID_ITER DYGR_ROUTE_INFO::end_fanin_gids(unsigned gid) const
{
    return l_neighbours<DYGR_DETAIL::ROUTE_FANIN_GID_ITER>(get_fanin_gids(gid), true);
}

DYGR_DETAIL::ROUTE_FANOUT_GID_ITER DYGR_ROUTE_INFO::begin_fanout_gids(unsigned gid) const
{
    return l_neighbours<DYGR_DETAIL::ROUTE_FANOUT_GID_ITER>(get_fanout_gids(gid), false);
}

DYGR_DETAIL::ROUTE_FANOUT_GID_ITER DYGR_ROUTE_INFO::end_fanout_gids(unsigned gid) const
{
    return l_neighbours<DYGR_DETAIL::ROUTE_FANOUT_GID_ITER>(get_fanout_gids(gid), true);
}

// Catches up with the device: it starts at the number of elements already indexed, so a second
// call adds only what the device has gained since. Entries made earlier are not refreshed.
void DYGR_ROUTE_INFO::index_elements() const
{
    const std::vector<sim::routing_element>& res = m_device->routing_elements();
    for (size_t position = m_elements.size(); position < res.size(); ++position) {
        const sim::routing_element& re = res[position];
        std::vector<unsigned>& of_kind = m_gids_by_element[int(re.element)];
        DYGR_ROUTE_ELEMENT_UDM_TG element;
        element.m_gid = re.gid;
        element.m_element = re.element;
        // Taken before the gid is appended, so it is the element's zero-based rank among its own
        // kind: the third RE of a kind gets 2. get_blc_identifiers takes this same number as its
        // index.
        element.m_index = static_cast<unsigned>(of_kind.size());
        element.m_coords[0] = re.x;
        element.m_coords[1] = re.y;
        // The third coordinate comes from the owning block, as x and y come from the RE itself.
        // Without a known owner it keeps its default.
        if (const sim::block* owner = re.owner == sim::no_gid ? nullptr : m_device->find_block(re.owner))
            element.m_coords[2] = owner->z;
        element.m_device = m_device;
        of_kind.push_back(re.gid);
        m_elements.push_back(element);
    }
}

const DYGR_ROUTE_ELEMENT* DYGR_ROUTE_INFO::get_route_element(unsigned gid) const
{
    if (m_device->find_re(gid) == nullptr)
        return nullptr;
    // Must run before the position is used, since the element may not have been indexed yet.
    index_elements();
    // With the flag bits removed, RE numbers count from 1 in device order, so number 1 is position
    // 0 and number 8 is position 7.
    const size_t position = (gid & ~sim::re_gid_flag) - 1;
    return position < m_elements.size() ? &m_elements[position] : nullptr;
}

constinit DYGR_ROUTE_INFO_SINGLETON_MANAGER DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager;

namespace sim {
// Changes the form for the whole process: every DYGR_ROUTE_INFO sees the new answer from
// is_udm_form at once.
void set_route_graph_udm_form(bool udm)
{
    DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager.activate(udm ? DYGR_ROUTE_INFO_UDM_TG
                                                                              : DYGR_ROUTE_INFO_RAW);
}
void set_route_info_mode(int mode) { DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager.activate(mode); }
void deactivate_route_info() { DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager.deactivate(); }
} // namespace sim

bool DYGR_ROUTE_INFO::is_udm_form() const
{
    return DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager.mode() == DYGR_ROUTE_INFO_UDM_TG;
}

bool DYGR_ROUTE_INFO::is_top_level_port(unsigned gid) const
{
    const sim::routing_element* re = m_device->find_re(gid);
    return re != nullptr && re->top_level;
}

int DYGR_ROUTE_INFO::get_top_level_graph_from_edge(unsigned from, unsigned to, int flags) const
{
    (void)flags;
    return m_device->edge_graph(from, to);
}

// Gives the same answer as get_blc_identifiers, including its index rule and its optional outputs.
bool DYGR_ROUTE_INFO::get_blc_port_identifiers(DEV_ELEMENT_ENUM element, unsigned index, DEV_ELEMENT_ENUM* block_type,
                                               std::string* direction, std::string* port) const
{
    return get_blc_identifiers(element, index, block_type, direction, port);
}

// Finds the first RE of the block whose port has the given name. Direction 1 means input and 2
// means output; another value finds nothing.
unsigned DYGR_ROUTE_INFO::get_block_icd_port_gid(unsigned block_gid, int direction, const std::string& name) const
{
    const sim::block* b = m_device->find_block(block_gid);
    if (b == nullptr || (direction != 1 && direction != 2))
        return DEV_ILLEGAL_GLOBAL_ID;
    const sim::port_direction wanted = direction == 1 ? sim::port_direction::input : sim::port_direction::output;
    for (const uint32_t gid : b->port_res) {
        const sim::routing_element* re = m_device->find_re(gid);
        // The test for an empty port name keeps unnamed REs from matching when the caller passes
        // an empty name.
        if (re != nullptr && re->port.direction == wanted && !re->blc_port.empty() && re->blc_port == name)
            return gid;
    }
    return DEV_ILLEGAL_GLOBAL_ID;
}

// Lists names in port_res order, with the direction codes of get_block_icd_port_gid. Unnamed REs
// are skipped and repeated names are kept, so positions do not correspond to those in port_res.
std::vector<std::string> DYGR_ROUTE_INFO::get_block_port_names(unsigned block_gid, int direction) const
{
    std::vector<std::string> names;
    const sim::block* b = m_device->find_block(block_gid);
    if (b == nullptr || (direction != 1 && direction != 2))
        return names;
    const sim::port_direction wanted = direction == 1 ? sim::port_direction::input : sim::port_direction::output;
    for (const uint32_t gid : b->port_res) {
        const sim::routing_element* re = m_device->find_re(gid);
        if (re != nullptr && re->port.direction == wanted && !re->blc_port.empty())
            names.push_back(re->blc_port);
    }
    return names;
}

// Reads the coordinate from the device on each call and not from m_coords. An element without a
// device, or whose gid is unknown, reports 0, which cannot be told from a real 0.
int DYGR_ROUTE_ELEMENT_UDM_TG::get_x() const
{
    const sim::routing_element* re = m_device != nullptr ? m_device->find_re(m_gid) : nullptr;
    return re != nullptr ? re->x : 0;
}

int DYGR_ROUTE_ELEMENT_UDM_TG::get_y() const
{
    const sim::routing_element* re = m_device != nullptr ? m_device->find_re(m_gid) : nullptr;
    return re != nullptr ? re->y : 0;
}

// Returns the block that owns the RE, which is recorded apart from the block whose port the RE
// sits on.
unsigned DYGR_ROUTE_INFO::get_blc_place_block_gid(unsigned gid) const
{
    const sim::routing_element* re = m_device->find_re(gid);
    return re == nullptr || re->owner == sim::no_gid ? DEV_ILLEGAL_GLOBAL_ID : re->owner;
}

// Translates a kind and a rank within that kind into block kind, direction and port name. Each
// output pointer may be null if not wanted, and on a false result none of them is written.
bool DYGR_ROUTE_INFO::get_blc_identifiers(DEV_ELEMENT_ENUM element, unsigned index, DEV_ELEMENT_ENUM* block_type,
                                          std::string* direction, std::string* port) const
{
    // The per-kind lists are filled lazily, so without this call a valid index could look out of
    // range.
    index_elements();
    const auto of_kind = m_gids_by_element.find(int(element));
    if (of_kind == m_gids_by_element.end() || index >= of_kind->second.size())
        return false;
    const sim::routing_element* re = m_device->find_re(of_kind->second[index]);
    if (re == nullptr || re->blc_port.empty())
        return false;
    // Uses the block of the port, not the owner, because the direction and name below describe
    // that port.
    const sim::block* b = m_device->find_block(re->port.block);
    if (b == nullptr)
        return false;
    if (block_type != nullptr)
        *block_type = b->element;
    if (direction != nullptr)
        *direction = re->port.direction == sim::port_direction::input ? "input" : "output";
    if (port != nullptr)
        *port = re->blc_port;
    return true;
}
