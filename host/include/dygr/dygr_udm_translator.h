// Translates routing-element gids of a die into nodes of the unified device model's routing graph
// (udm/udm_routing.h).
//
// obtain(device, options) makes a translator of the current device's model (the device must be
// the current one; the options are accepted and not used); null without a device. The translator copies the model ports of the device's routing
// elements when it is made, so a holder may keep it after the device stops being current; it does
// not see later changes. Each obtain is counted (sim::udm_translator_obtains, sim/device.h).
#pragma once

#include <udm/udm_routing.h>

#include <memory>

class DEV_DEVICE;

class DYGR_UDM_TRANSLATOR {
public:
    static std::shared_ptr<DYGR_UDM_TRANSLATOR> obtain(const DEV_DEVICE* device, const void* options);

    explicit DYGR_UDM_TRANSLATOR(UDM_ROUTING::GRAPH graph) : m_graph(std::move(graph)) {}

    // The node of an RE gid (bit 31 set); none for a gid that is no RE.
    UDM_ROUTING::NODE get_udm_routing_node(unsigned gid) const;
    const UDM_ROUTING::GRAPH* get_udm_routing_graph() const { return &m_graph; }

private:
    UDM_ROUTING::GRAPH m_graph;
};
