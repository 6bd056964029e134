// The periphery placer's design model: the cells to place, their links and merge groups.
//
// FPP_DESIGN owns its cells and links. Ids count from 0 in creation order, per design.
//
// FPP_DESIGN_ELEMENT is the tree of the design: every element has at most one parent and an
// ordered list of children. FPP_CELL is the element the placer places: a type symbol, a payload
// (the id of the atom it was made for, FPP_NO_PAYLOAD for a cell of no atom), the requirements
// and port restrictions it carries, the links that end on it, its merge group (-1 for none), its
// region constraint and, once placed, its location.
//
// FPP_LINK is a directed connection from a port of one cell to a port of another (or of the same)
// cell; optional links may stay unrouted, every other link must be routed.
//
// Lookups answer null (or an empty list) when there is nothing; type arguments that are the null
// symbol match every cell, values that are the null value every value. Descendant walks are
// breadth first, nearest first; ancestor(type) answers the cell itself when it has the type.
//
// Checks (internal errors): a payload used by two cells; parents, links and merge-group members
// that are null or of another design; a parent that would close a cycle.
#pragma once

#include <fpp/fpp_region.h>
#include <fpp/fpp_resource.h>
#include <fpp/fpp_symbol.h>
#include <gen/host_header_tag.h>
#include <msg/msg_internal_error.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class FPP_CELL;
class FPP_DESIGN;
class FPP_LINK;
class FPP_LOCATION;
class FPP_MODULE;
class FPP_RR_NODE;

class FPP_DESIGN_ELEMENT {
public:
    virtual ~FPP_DESIGN_ELEMENT();
    FPP_DESIGN_ELEMENT(const FPP_DESIGN_ELEMENT&) = delete;
    FPP_DESIGN_ELEMENT& operator=(const FPP_DESIGN_ELEMENT&) = delete;

    FPP_DESIGN* design() const { return m_design; }
    // Null at the top of the tree.
    FPP_DESIGN_ELEMENT* parent() const { return m_parent; }
    const std::vector<FPP_DESIGN_ELEMENT*>& children() const { return m_children; }
    // Moves the element under parent (null: to the top), as the parent's last child. Setting the
    // parent the element has already changes nothing.
    void set_parent(FPP_DESIGN_ELEMENT* parent);
    void add_child(FPP_DESIGN_ELEMENT* child);

protected:
    explicit FPP_DESIGN_ELEMENT(FPP_DESIGN* design) : m_design(design) {}

private:
    FPP_DESIGN* m_design;
    FPP_DESIGN_ELEMENT* m_parent = nullptr;
    std::vector<FPP_DESIGN_ELEMENT*> m_children;
};

// A port restriction: the route of that port of the cell keeps off every routing node that
// carries the attribute. mode is kept as given.
struct FPP_PORT_RESTRICTION {
    FPP_SYMBOL port;
    FPP_SYMBOL attribute;
    int mode = 0;
};

// A port qualification: what the port of the cell is allowed beyond the usual.
struct FPP_PORT_QUALIFICATION {
    FPP_SYMBOL port;
    FPP_SYMBOL qualification;
};

class FPP_CELL : public FPP_DESIGN_ELEMENT {
public:
    ~FPP_CELL() override;

    uint32_t id() const { return m_id; }
    const std::string& name() const { return m_name; }
    FPP_SYMBOL type() const { return m_type; }
    unsigned payload() const { return m_payload; }
    bool has_payload() const { return m_payload != FPP_NO_PAYLOAD; }

    // The name the user knows the cell by: the cell's name unless one was set. The flag is
    // accepted and does not change the answer.
    const char* user_cname(bool) const { return m_user_name.c_str(); }
    const std::string& user_name() const { return m_user_name; }
    void set_user_name(const std::string& name) { m_user_name = name; }

    // The tree, over cells only (other design elements are passed through, never answered).
    FPP_CELL* parent_cell() const;
    FPP_CELL* ancestor(FPP_SYMBOL type) const;
    // The first enclosed cell of the type, or null.
    FPP_CELL* descendant(FPP_SYMBOL type) const;
    // The outputs are emptied first, then filled.
    void get_descendants(std::vector<FPP_CELL*>& result, FPP_SYMBOL type) const;
    void get_children(std::vector<FPP_CELL*>& result, FPP_SYMBOL type) const;

    // Requirements, in the order added; a requirement added twice is there twice.
    void add_requirement(const FPP_REQUIREMENT& requirement) { m_requirements.push_back(requirement); }
    const std::vector<FPP_REQUIREMENT>& requirements() const { return m_requirements; }
    bool has_requirement(FPP_SYMBOL symbol, const FPP_VAL& value = FPP_VAL()) const;
    // The first requirement on symbol with value (the null value: any value), or null.
    const FPP_REQUIREMENT* requirement(FPP_SYMBOL symbol, const FPP_VAL& value = FPP_VAL()) const;

    // Port restrictions and qualifications, in the order added (duplicates kept).
    void add_port_restriction(FPP_SYMBOL port, FPP_SYMBOL attribute, int mode);
    bool has_port_restriction(FPP_SYMBOL port, FPP_SYMBOL attribute) const;
    const std::vector<FPP_PORT_RESTRICTION>& port_restrictions() const { return m_port_restrictions; }
    void add_port_qualification(FPP_SYMBOL port, FPP_SYMBOL qualification);
    bool has_port_qualification(FPP_SYMBOL port, FPP_SYMBOL qualification) const;
    const std::vector<FPP_PORT_QUALIFICATION>& port_qualifications() const { return m_port_qualifications; }

    // Every link that starts or ends at the cell, in creation order (a link from the cell to
    // itself once).
    const std::vector<FPP_LINK*>& get_links() const { return m_links; }
    // The links on one port of the cell (either end), emptied first.
    void get_links(std::vector<FPP_LINK*>& result, FPP_SYMBOL port) const;
    std::vector<FPP_LINK*> get_links(FPP_SYMBOL port) const;
    // The cells at the other end of the cell's links, each once, in the order found: through links
    // that end at the cell (fanin) and that start at it (fanout); transitive: also the cells linked
    // to those, and so on. Only cells of the type are answered; the cell itself never is.
    void get_linked_cells(std::vector<FPP_CELL*>& result, bool fanin, bool fanout, bool transitive,
                          FPP_SYMBOL type) const;

    // The merge group (-1 for none); set through FPP_DESIGN::add_cell_to_merge_group.
    int merge_group() const { return m_merge_group; }

    // The modules responsible for the cell, each once.
    void add_module(FPP_MODULE* module);
    const std::vector<FPP_MODULE*>& modules() const { return m_modules; }

    const FPP_REGION_CONSTRAINT& region_constraint() const { return m_region_constraint; }
    void set_region_constraint(const FPP_REGION_CONSTRAINT& constraint) { m_region_constraint = constraint; }

    // Null before placement.
    FPP_LOCATION* location() const { return m_location; }
    // The placer's side: places the cell at location (null: takes it off), keeping the
    // location's list of cells in step.
    void set_location(FPP_LOCATION* location);

private:
    friend class FPP_DESIGN;
    friend class FPP_LINK;
    friend class FPP_LOCATION;

    FPP_CELL(FPP_DESIGN* design, uint32_t id, FPP_SYMBOL type, std::string name, unsigned payload);

    uint32_t m_id;
    FPP_SYMBOL m_type;
    std::string m_name;
    std::string m_user_name;
    unsigned m_payload;
    std::vector<FPP_REQUIREMENT> m_requirements;
    std::vector<FPP_PORT_RESTRICTION> m_port_restrictions;
    std::vector<FPP_PORT_QUALIFICATION> m_port_qualifications;
    std::vector<FPP_LINK*> m_links;
    int m_merge_group = -1;
    std::vector<FPP_MODULE*> m_modules;
    FPP_REGION_CONSTRAINT m_region_constraint;
    FPP_LOCATION* m_location = nullptr;
};

// What the router made of a link (fpp/fpp_route.h): the routing node each end landed on and the
// routes, each from the source end to the destination end. Empty until the link is routed; the
// nodes are the device model's and live as long as it does.
struct FPP_LINK_ROUTING {
    FPP_RR_NODE* source = nullptr;
    FPP_RR_NODE* destination = nullptr;
    std::vector<std::vector<FPP_RR_NODE*>> routes;

    bool is_routed() const { return !routes.empty(); }
};

class FPP_LINK {
public:
    // A new link of the cells' design; null when a cell is null. Cells of two designs are an
    // internal error.
    static FPP_LINK* create(FPP_CELL* from, FPP_SYMBOL from_port, FPP_CELL* to, FPP_SYMBOL to_port, bool optional);
    // The link with these ends and ports when there is one (whatever its flag), else a new one.
    static FPP_LINK* create_unless_exists(FPP_CELL* from, FPP_SYMBOL from_port, FPP_CELL* to, FPP_SYMBOL to_port,
                                          bool optional);
    // The first link with these ends and ports, or null.
    static FPP_LINK* find(const FPP_CELL* from, FPP_SYMBOL from_port, const FPP_CELL* to, FPP_SYMBOL to_port);

    FPP_LINK(const FPP_LINK&) = delete;
    FPP_LINK& operator=(const FPP_LINK&) = delete;

    uint32_t id() const { return m_id; }
    FPP_CELL* source_cell() const { return m_source_cell; }
    FPP_SYMBOL source_port() const { return m_source_port; }
    FPP_CELL* destination_cell() const { return m_destination_cell; }
    FPP_SYMBOL destination_port() const { return m_destination_port; }
    bool is_optional() const { return m_optional; }
    // The host's own: a link the netlist no longer has (its source atom was cut from the
    // destination) stays in the design as an optional one.
    void set_optional(bool optional) { m_optional = optional; }
    // The cell at the other end from cell (the source when cell is neither end).
    FPP_CELL* other_cell(const FPP_CELL* cell) const
    {
        return cell == m_source_cell ? m_destination_cell : m_source_cell;
    }

    // The router's side (fpp/fpp_route.h). Setting a routing also tells the device model which
    // links pass through each node (FPP_DEVICE::links_routed_through).
    const FPP_LINK_ROUTING& routing() const { return m_routing; }
    void set_routing(FPP_LINK_ROUTING routing);

private:
    friend class FPP_DESIGN;
    friend class FPP_DEVICE;

    // Adds the link to (or takes it off) the index of every node its routing passes through.
    void index_routing(bool add);

    FPP_LINK(uint32_t id, FPP_CELL* from, FPP_SYMBOL from_port, FPP_CELL* to, FPP_SYMBOL to_port, bool optional)
        : m_id(id), m_source_cell(from), m_source_port(from_port), m_destination_cell(to),
          m_destination_port(to_port), m_optional(optional) {}

    uint32_t m_id;
    FPP_CELL* m_source_cell;
    FPP_SYMBOL m_source_port;
    FPP_CELL* m_destination_cell;
    FPP_SYMBOL m_destination_port;
    bool m_optional;
    FPP_LINK_ROUTING m_routing;
};

class FPP_DESIGN {
public:
    FPP_DESIGN();
    // Takes every cell off its location first, so that the device may outlive the design.
    ~FPP_DESIGN();
    FPP_DESIGN(const FPP_DESIGN&) = delete;
    FPP_DESIGN& operator=(const FPP_DESIGN&) = delete;

    // A new cell at the top of the tree. A payload that another cell has already is an internal
    // error.
    FPP_CELL* create_cell(FPP_SYMBOL type, const std::string& name, unsigned payload = FPP_NO_PAYLOAD);
    // Every cell, in creation order.
    const std::vector<FPP_CELL*>& cells() const { return m_cells; }
    // The cell of an atom id, or null.
    FPP_CELL* cell_with_payload(unsigned payload) const;
    // Every link, in creation order.
    const std::vector<FPP_LINK*>& links() const { return m_links; }

    // Makes group the cell's merge group, leaving the group it was in; -1 takes it out of every
    // group. Members are kept in the order they joined.
    void add_cell_to_merge_group(int group, FPP_CELL* cell);
    // The groups with at least one cell, by number.
    const std::map<int, std::vector<FPP_CELL*>>& merge_groups() const { return m_merge_groups; }
    // The cells of one group (empty for a group without cells).
    const std::vector<FPP_CELL*>& merge_group_cells(int group) const;

    // The model as text, one line per cell, requirement, restriction, link and merge group; the
    // form is described in host/README.md. Equal models give equal text.
    void write(std::ostream& os) const;
    // The same into a file, created or truncated; a file that cannot be opened is the internal
    // error "os". Compiled into the caller: the check reports under the caller's tag.
    __attribute__((visibility("hidden"))) void write(const char* file_name) const
    {
        std::ofstream os(file_name, std::ios::out | std::ios::trunc);
        if (!os)
            MSG_INTERNAL_ERROR::report("os", host_header_error_tag(), "periph/h/fpp_design_sys", __LINE__);
        write(os);
        os.close();
    }

private:
    friend class FPP_LINK;

    FPP_LINK* add_link(FPP_CELL* from, FPP_SYMBOL from_port, FPP_CELL* to, FPP_SYMBOL to_port, bool optional);

    std::vector<std::unique_ptr<FPP_CELL>> m_owned_cells;
    std::vector<FPP_CELL*> m_cells;
    std::vector<std::unique_ptr<FPP_LINK>> m_owned_links;
    std::vector<FPP_LINK*> m_links;
    std::unordered_map<unsigned, FPP_CELL*> m_cells_by_payload;
    std::map<int, std::vector<FPP_CELL*>> m_merge_groups;
};
