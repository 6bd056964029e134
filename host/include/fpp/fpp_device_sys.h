// The periphery placer's device model: locations, their resources and the routing graph.
//
// FPP_DEVICE owns its locations, its routing nodes and every resource handed to one of its
// locations with add_resource(resource, true). Ids count from 0 in creation order, per device.
//
// FPP_LOCATION is a site of the placer. Locations form a DAG (a location may have several
// parents); names may repeat. A location has a set of types; type() is the one type and checks
// that there is exactly one. It carries resources (one object may sit on several locations and
// is then one shared resource), the routing node of each of its ports, and the cells the placer
// put there.
//
// FPP_RR_NODE is a node of the routing graph: the port node of a location, or a wire node that
// belongs to no location. Edges are directed (add_fanout); fan-in lists are kept with them.
// A node may carry a payload: the device routing-element gid it stands for.
//
// Lookups answer null (or an empty list) when there is nothing; type arguments that are the
// null symbol match every location. Ancestor and descendant walks are breadth first, nearest
// first, each location once; ancestor(type) answers the location itself when it has the type.
//
// Checks (internal errors): one type for type() ("m_types.size() == 1"); a payload used by two
// locations or two nodes; edges, children and resources that are null, from another device, or
// (children) that would close a cycle.
#pragma once

#include <fpp/fpp_region.h>
#include <fpp/fpp_resource.h>
#include <fpp/fpp_symbol.h>
#include <gen/host_header_tag.h>
#include <msg/msg_internal_error.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class FPP_CELL;
class FPP_DEVICE;
class FPP_LINK;
class FPP_RR_NODE;

class FPP_LOCATION {
public:
    ~FPP_LOCATION();
    FPP_LOCATION(const FPP_LOCATION&) = delete;
    FPP_LOCATION& operator=(const FPP_LOCATION&) = delete;

    uint32_t id() const { return m_id; }
    FPP_DEVICE* device() const { return m_device; }
    const std::string& name() const { return m_name; }
    // The device gid the location was made for; FPP_NO_PAYLOAD when none.
    unsigned payload() const { return m_payload; }
    bool has_payload() const { return m_payload != FPP_NO_PAYLOAD; }

    int x() const { return m_x; }
    int y() const { return m_y; }
    int z() const { return m_z; }
    // Also makes the bounding box the point (x, y).
    void set_coordinates(int x, int y, int z = 0);
    const FPP_BBOX& bbox() const { return m_bbox; }
    void set_bbox(const FPP_BBOX& box) { m_bbox = box; }

    // Types. Adding a type the location has already changes nothing.
    void add_type(FPP_SYMBOL type);
    const std::vector<FPP_SYMBOL>& types() const { return m_types; }
    bool has_type(FPP_SYMBOL type) const;
    // The location's one type. Compiled into the caller: the check reports under the caller's tag.
    __attribute__((visibility("hidden"))) FPP_SYMBOL type() const
    {
        if (m_types.size() != 1)
            MSG_INTERNAL_ERROR::report("m_types.size() == 1", host_header_error_tag(), "periph/h/fpp_device_sys",
                                       __LINE__);
        return m_types.front();
    }

    // The DAG. add_child of a child the location has already changes nothing.
    void add_child(FPP_LOCATION* child);
    const std::vector<FPP_LOCATION*>& children() const { return m_children; }
    const std::vector<FPP_LOCATION*>& parents() const { return m_parents; }
    // The first child of the type, or null.
    FPP_LOCATION* child(FPP_SYMBOL type) const;
    // The outputs are emptied first, then filled.
    void get_children(std::vector<FPP_LOCATION*>& result, FPP_SYMBOL type) const;
    FPP_LOCATION* ancestor(FPP_SYMBOL type) const;
    void get_ancestors_with_type(std::vector<FPP_LOCATION*>& result, FPP_SYMBOL type) const;
    std::vector<FPP_LOCATION*> get_ancestors_with_type(FPP_SYMBOL type) const;
    void get_ancestors_with_resource(std::vector<FPP_LOCATION*>& result, FPP_SYMBOL resource,
                                     const FPP_VAL& value = FPP_VAL()) const;
    void get_descendants(std::vector<FPP_LOCATION*>& result, FPP_SYMBOL type) const;
    std::vector<FPP_LOCATION*> get_descendants(FPP_SYMBOL type) const;
    void get_descendants_with_resource(std::vector<FPP_LOCATION*>& result, FPP_SYMBOL resource,
                                       const FPP_VAL& value = FPP_VAL()) const;

    // Resources, in the order added. owns: the device takes the resource over (once, however
    // often it is added); otherwise the caller keeps it alive, normally because another location
    // of the device owns it. Adding a resource the location has already changes nothing, except
    // that owns = true still hands it over.
    void add_resource(FPP_RESOURCE* resource, bool owns);
    const std::vector<FPP_RESOURCE*>& resources() const { return m_resources; }
    // Whether a resource of that symbol offers the value (the null value: any value).
    bool has_resource(FPP_SYMBOL symbol, const FPP_VAL& value = FPP_VAL()) const;
    // The first such resource, or null.
    FPP_RESOURCE* resource(FPP_SYMBOL symbol, const FPP_VAL& value = FPP_VAL()) const;
    // Whether this location handed the resource to the device (add_resource with true).
    bool owns_resource(const FPP_RESOURCE* resource) const;

    // The node of a port (the first made for it), or null.
    FPP_RR_NODE* rr_node(FPP_SYMBOL port) const;
    // Every node that belongs to the location, in creation order.
    const std::vector<FPP_RR_NODE*>& rr_nodes() const { return m_rr_nodes; }

    // The cells placed here, in the order they were placed.
    const std::vector<FPP_CELL*>& get_cells() const { return m_cells; }

private:
    friend class FPP_DEVICE;
    friend class FPP_RR_NODE;
    friend class FPP_CELL;

    FPP_LOCATION(FPP_DEVICE* device, uint32_t id, std::string name, unsigned payload);
    // The proper ancestors (up) or descendants, breadth first, each once.
    void reach(std::vector<FPP_LOCATION*>& order, bool up) const;

    FPP_DEVICE* m_device;
    uint32_t m_id;
    std::string m_name;
    unsigned m_payload;
    int m_x = 0;
    int m_y = 0;
    int m_z = 0;
    FPP_BBOX m_bbox;
    std::vector<FPP_SYMBOL> m_types;
    std::vector<FPP_LOCATION*> m_parents;
    std::vector<FPP_LOCATION*> m_children;
    std::vector<FPP_RESOURCE*> m_resources;
    std::vector<const FPP_RESOURCE*> m_owned_here;
    std::vector<std::pair<FPP_SYMBOL, FPP_RR_NODE*>> m_ports;   // port nodes, the first of each port
    std::vector<FPP_RR_NODE*> m_rr_nodes;
    std::vector<FPP_CELL*> m_cells;
    mutable uint64_t m_visit = 0;   // the walk that last reached the location
};

class FPP_RR_NODE {
public:
    // A node of the location. internal = false: the port node of port, found by rr_node(port);
    // internal = true: a node inside the location that is no port of it. routable: whether a
    // route may pass through the node (a node that is not routable only starts or ends routes).
    // Null when the location is null.
    static FPP_RR_NODE* create(FPP_LOCATION* location, FPP_SYMBOL port, bool internal, bool routable);
    // A wire node of the device, at no location. Null when the device is null.
    static FPP_RR_NODE* create(FPP_DEVICE* device, bool routable);

    FPP_RR_NODE(const FPP_RR_NODE&) = delete;
    FPP_RR_NODE& operator=(const FPP_RR_NODE&) = delete;

    uint32_t id() const { return m_id; }
    FPP_DEVICE* device() const { return m_device; }
    // Null for a wire node.
    FPP_LOCATION* location() const { return m_location; }
    // The port symbol of a location's node; the null symbol for a wire node.
    FPP_SYMBOL port() const { return m_port; }
    bool is_internal() const { return m_internal; }
    bool is_routable() const { return m_routable; }
    // Empty until set.
    const std::string& name() const { return m_name; }
    void set_name(const std::string& name) { m_name = name; }

    unsigned payload() const { return m_payload; }
    bool has_payload() const { return m_payload != FPP_NO_PAYLOAD; }
    // Makes the node the device's node of the routing-element gid (FPP_NO_PAYLOAD: of none).
    void set_payload(unsigned gid);

    // A directed edge from this node to node. An edge that exists already is not added again.
    void add_fanout(FPP_RR_NODE* node);
    const std::vector<FPP_RR_NODE*>& fanouts() const { return m_fanouts; }
    const std::vector<FPP_RR_NODE*>& fanins() const { return m_fanins; }

    // Attributes, in the order added, each once.
    void add_attribute(FPP_SYMBOL attribute);
    bool has_attribute(FPP_SYMBOL attribute) const;
    const std::vector<FPP_SYMBOL>& attributes() const { return m_attributes; }

private:
    friend class FPP_DEVICE;

    FPP_RR_NODE(FPP_DEVICE* device, uint32_t id, FPP_LOCATION* location, FPP_SYMBOL port, bool internal,
                bool routable);

    FPP_DEVICE* m_device;
    uint32_t m_id;
    FPP_LOCATION* m_location;
    FPP_SYMBOL m_port;
    bool m_internal;
    bool m_routable;
    std::string m_name;
    unsigned m_payload = FPP_NO_PAYLOAD;
    std::vector<FPP_RR_NODE*> m_fanouts;
    std::vector<FPP_RR_NODE*> m_fanins;
    std::vector<FPP_SYMBOL> m_attributes;
    std::vector<FPP_RR_NODE*>* m_port_group = nullptr;   // the device's group holding the node
};

class FPP_DEVICE {
public:
    FPP_DEVICE();
    ~FPP_DEVICE();
    FPP_DEVICE(const FPP_DEVICE&) = delete;
    FPP_DEVICE& operator=(const FPP_DEVICE&) = delete;

    // A new location with that type (none when type is the null symbol). A payload that another
    // location has already is an internal error.
    FPP_LOCATION* create_location(FPP_SYMBOL type, const std::string& name, unsigned payload = FPP_NO_PAYLOAD);

    // Every location, in creation order.
    const std::vector<FPP_LOCATION*>& locations() const { return m_locations; }
    // The locations that have the type, in creation order (empty for an unknown type).
    const std::vector<FPP_LOCATION*>& get_locations(FPP_SYMBOL type) const;
    FPP_LOCATION* get_location_by_payload(unsigned gid) const;

    const std::vector<FPP_RR_NODE*>& rr_nodes() const { return m_rr_nodes; }
    FPP_RR_NODE* get_rr_node_by_payload(unsigned gid) const;

    // Groups of equivalent port nodes (fpp/fpp_route.h, fpp_add_port_group): a link named on one
    // node of a group may land on any of them. A node is in one group at most; a later group
    // takes its nodes out of the earlier ones. Null for a node of no group.
    void add_port_group(const std::vector<FPP_RR_NODE*>& nodes);
    const std::vector<FPP_RR_NODE*>* port_group(const FPP_RR_NODE* node) const;

    // The links whose routes (FPP_LINK::routing) pass through the node, ends included, in the
    // order they were routed; kept as links are routed and unrouted (fpp_get_a_link_routed_through).
    const std::vector<FPP_LINK*>& links_routed_through(const FPP_RR_NODE* node) const;

    // The model as text, one line per location, resource and (with_routing) routing node; the
    // form is described in host/README.md. Equal models give equal text.
    void write(std::ostream& os, bool with_routing) const;
    // The same into a file, created or truncated; a file that cannot be opened is the internal
    // error "os". Compiled into the caller: the check reports under the caller's tag.
    __attribute__((visibility("hidden"))) void write(const char* file_name, bool with_routing) const
    {
        std::ofstream os(file_name, std::ios::out | std::ios::trunc);
        if (!os)
            MSG_INTERNAL_ERROR::report("os", host_header_error_tag(), "periph/h/fpp_device_sys", __LINE__);
        write(os, with_routing);
        os.close();
    }

private:
    friend class FPP_LOCATION;
    friend class FPP_RR_NODE;
    friend class FPP_LINK;

    FPP_RR_NODE* add_rr_node(FPP_LOCATION* location, FPP_SYMBOL port, bool internal, bool routable);
    // Forgets the routing of every link routed through the device's nodes.
    void unroute_links();
    void index_type(FPP_LOCATION* location, FPP_SYMBOL type);
    void take_resource(FPP_RESOURCE* resource);
    uint64_t next_visit() const { return ++m_visit_count; }

    std::vector<std::unique_ptr<FPP_LOCATION>> m_owned_locations;
    std::vector<FPP_LOCATION*> m_locations;
    std::vector<std::unique_ptr<FPP_RR_NODE>> m_owned_rr_nodes;
    std::vector<FPP_RR_NODE*> m_rr_nodes;
    std::vector<std::unique_ptr<FPP_RESOURCE>> m_owned_resources;
    std::unordered_set<const FPP_RESOURCE*> m_owned_resource_set;
    std::unordered_map<FPP_SYMBOL, std::vector<FPP_LOCATION*>> m_locations_by_type;
    std::unordered_map<unsigned, FPP_LOCATION*> m_locations_by_payload;
    std::unordered_map<unsigned, FPP_RR_NODE*> m_rr_nodes_by_payload;
    std::vector<std::unique_ptr<std::vector<FPP_RR_NODE*>>> m_port_groups;
    // Node -> the links routed through it. A device that goes first unroutes them, so that no
    // link keeps nodes of a device that is gone.
    std::unordered_map<const FPP_RR_NODE*, std::vector<FPP_LINK*>> m_links_through;
    mutable uint64_t m_visit_count = 0;
};
