// The routing graph of the unified device model, as far as the plug-ins read it:
// - the nodes at the pins of multiplexer instances of the configuration-bit model, and for each
//   node the instance port it stands for, with the port's name and bus (the host's multiplexer
//   queries, u2b2/u2b2_generic_muxes.h, hand these nodes out; they stay valid for the life of the
//   process);
// - the graph of a translator (dygr/dygr_udm_translator.h), whose nodes are routing elements and
//   which gives each node's unfolded port (a 64-bit instance and a 32-bit port), by which the
//   plug-ins order routing elements. Every rank gives the same unfolded port: the device model
//   keeps one per routing element (sim::device::set_re_udm_port; unless set, instance 0 and the
//   element number).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum UDM_VIEW_TYPE_RANK : int {};

struct UDM_UNFOLDED_PORT {
    uint64_t instance = ~uint64_t(0);
    uint32_t port = ~uint32_t(0);
};

// How a port's name is written: seven option bytes (all 0: the port's name as it stands), then
// the hierarchy separator and the separator in front of a bus index. With option 0 set, a port
// on a bus is named by its bus name, the index separator and its bus index.
struct UDM_NAME_STYLE {
    uint8_t options[7] = {0, 0, 0, 0, 0, 0, 0};
    char hierarchy_separator = '/';
    char index_separator = ':';
};

class UDM_PORT_BUS {
public:
    explicit UDM_PORT_BUS(std::string name) : m_name(std::move(name)) {}
    const std::string& get_name() const { return m_name; }

private:
    std::string m_name;
};

class UDM_PORT {
public:
    UDM_PORT(std::string name, std::string bus, int bus_index)
        : m_name(std::move(name)), m_bus(std::move(bus)), m_bus_index(bus_index)
    {
    }
    std::string get_name(const UDM_NAME_STYLE& style) const;
    // The bus the port is a bit of; every port of the host's multiplexers lies on one (a single
    // pin is a bus of one bit).
    const UDM_PORT_BUS* get_bus() const { return &m_bus; }
    int get_bus_index() const { return m_bus_index; }

private:
    std::string m_name;
    UDM_PORT_BUS m_bus;
    int m_bus_index;
};

// A port of an instance.
class UDM_INST_PORT {
public:
    UDM_INST_PORT() = default;
    UDM_INST_PORT(int block_id, const UDM_PORT* port) : m_block_id(block_id), m_port(port) {}
    // The configuration-bit model block of the instance.
    int get_block_id() const { return m_block_id; }
    // Null for the port of no node.
    const UDM_PORT* get_port() const { return m_port; }

private:
    int m_block_id = -1;
    const UDM_PORT* m_port = nullptr;
};

// An instance port with its unfolded form; none (all ones) for a node that has no unfolded port.
class UDM_UNFOLDED_INST_PORT : public UDM_INST_PORT {
public:
    UDM_UNFOLDED_INST_PORT() = default;
    UDM_UNFOLDED_INST_PORT(UDM_INST_PORT port, UDM_UNFOLDED_PORT unfolded) : UDM_INST_PORT(port), m_unfolded(unfolded) {}
    UDM_UNFOLDED_PORT get_unfolded_port(UDM_VIEW_TYPE_RANK rank) const
    {
        (void)rank;
        return m_unfolded;
    }

private:
    UDM_UNFOLDED_PORT m_unfolded;
};

namespace UDM_ROUTING {

class GRAPH;

// A node: a graph id together with its graph; the default node is none.
class NODE {
public:
    NODE() = default;
    NODE(const GRAPH* graph, uint32_t id) : m_graph(graph), m_id(id) {}
    const GRAPH* get_graph() const { return m_graph; }
    uint32_t get_id() const { return m_id; }
    friend bool operator==(const NODE& a, const NODE& b) { return a.m_graph == b.m_graph && a.m_id == b.m_id; }
    friend bool operator!=(const NODE& a, const NODE& b) { return !(a == b); }

private:
    const GRAPH* m_graph = nullptr;
    uint32_t m_id = 0xFFFFFFFFu;
};

class GRAPH {
public:
    GRAPH() = default;
    // A translator's graph: the unfolded port of each node, by node id.
    explicit GRAPH(std::vector<UDM_UNFOLDED_PORT> ports) : m_ports(std::move(ports)) {}
    // The instance port a node of this graph stands for: for the multiplexer nodes the port (null
    // for a node of no graph or an id the graph does not have), for a translator's nodes the
    // unfolded port (none for a node it does not have).
    UDM_UNFOLDED_INST_PORT get_unfolded_inst_port(const NODE& node) const;

private:
    std::vector<UDM_UNFOLDED_PORT> m_ports;
};

} // namespace UDM_ROUTING

template <> struct std::hash<UDM_ROUTING::NODE> {
    size_t operator()(const UDM_ROUTING::NODE& n) const noexcept
    {
        return std::hash<uint64_t>()((uint64_t(reinterpret_cast<uintptr_t>(n.get_graph())) << 20) ^ n.get_id());
    }
};
