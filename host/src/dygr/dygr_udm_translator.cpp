/*
 * Builds a UDM routing graph from the current device, with one unfolded port per routing element,
 * and maps RE gids to its nodes. Ports are added in the device's RE order, which
 * get_udm_routing_node relies on.
 */
#include "sim/device.h"

#include <dygr/dygr_udm_translator.h>

namespace {
unsigned& l_obtains()
{
    static unsigned count = 0;
    return count;
}
} // namespace

namespace sim {
unsigned udm_translator_obtains() { return l_obtains(); }
} // namespace sim

std::shared_ptr<DYGR_UDM_TRANSLATOR> DYGR_UDM_TRANSLATOR::obtain(const DEV_DEVICE* device, const void* options)
{
    (void)options;
    // Counted before the checks, so calls that return null count too.
    ++l_obtains();
    const sim::device* model = sim::current_device();
    if (device == nullptr || model == nullptr)
        return nullptr;
    std::vector<UDM_UNFOLDED_PORT> ports;
    ports.reserve(model->routing_elements().size());
    for (const sim::routing_element& re : model->routing_elements()) {
        // An RE without a UDM port of its own gets instance 0 and its RE number as port: RE 7
        // becomes (0, 7).
        const auto port = re.udm_port.value_or(std::make_pair(uint64_t(0), re.gid & ~sim::re_gid_flag));
        ports.push_back({port.first, port.second});
    }
    return std::make_shared<DYGR_UDM_TRANSLATOR>(UDM_ROUTING::GRAPH(std::move(ports)));
}

UDM_ROUTING::NODE DYGR_UDM_TRANSLATOR::get_udm_routing_node(unsigned gid) const
{
    // Node ids follow the routing elements' creation order: RE n is node n - 1.
    if (gid == sim::no_gid || (gid & sim::re_gid_flag) == 0 || (gid & ~sim::re_gid_flag) == 0)
        return {};
    const uint32_t id = (gid & ~sim::re_gid_flag) - 1;
    // A port and instance that are both all ones mark an RE with no UDM counterpart, which gives
    // an empty node.
    if (m_graph.get_unfolded_inst_port({id}).get_unfolded_port(UDM_VIEW_TYPE_RANK(5)).port == ~uint32_t(0) &&
        m_graph.get_unfolded_inst_port({id}).get_unfolded_port(UDM_VIEW_TYPE_RANK(5)).instance == ~uint64_t(0))
        return {};
    return {id};
}
