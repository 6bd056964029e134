// The routing graph of the unified device model, as far as the plug-ins order routing elements
// by it: a routing node's unfolded instance port and, at a view rank, its unfolded port (a 64-bit
// instance and a 32-bit port). DYGR_UDM_TRANSLATOR (dygr/dygr_udm_translator.h) gives the nodes
// of routing-element gids and their graph.
//
// Every rank gives the same unfolded port: the device model keeps one per routing element
// (sim::device::set_re_udm_port; unless set, instance 0 and the element number).
#pragma once

#include <cstdint>
#include <vector>

enum UDM_VIEW_TYPE_RANK : int {};

struct UDM_UNFOLDED_PORT {
    uint64_t instance = ~uint64_t(0);
    uint32_t port = ~uint32_t(0);
};

class UDM_UNFOLDED_INST_PORT {
public:
    explicit UDM_UNFOLDED_INST_PORT(UDM_UNFOLDED_PORT port) : m_port(port) {}
    UDM_UNFOLDED_PORT get_unfolded_port(UDM_VIEW_TYPE_RANK rank) const
    {
        (void)rank;
        return m_port;
    }

private:
    UDM_UNFOLDED_PORT m_port;
};

namespace UDM_ROUTING {

// A node of the graph; id ~0 is none (a gid that is no routing element).
struct NODE {
    uint32_t id = ~uint32_t(0);
};

class GRAPH {
public:
    explicit GRAPH(std::vector<UDM_UNFOLDED_PORT> ports) : m_ports(std::move(ports)) {}
    // The node's unfolded instance port; none (all ones) for no node.
    UDM_UNFOLDED_INST_PORT get_unfolded_inst_port(NODE node) const
    {
        return UDM_UNFOLDED_INST_PORT(node.id < m_ports.size() ? m_ports[node.id] : UDM_UNFOLDED_PORT{});
    }

private:
    std::vector<UDM_UNFOLDED_PORT> m_ports;  // by node id
};

} // namespace UDM_ROUTING
