#include "sim/device.h"

#include <dygr/dygr_route_info.h>

#include <algorithm>

namespace {

const std::vector<unsigned> k_no_gids;
const std::string k_no_name;

DYGR_RE_PORT l_port_of(const sim::device& device, unsigned gid, sim::port_direction direction)
{
    const sim::routing_element* re = device.find_re(gid);
    if (re == nullptr || re->port.block == sim::no_gid || re->port.direction != direction)
        return {};
    return {re->port.block, re->port.port_type, re->port.index};
}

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
