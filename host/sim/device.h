// One die of the simulated world: place blocks with their hierarchy, sub-block instance names and
// physical implementations, pads, the routing-element graph, the blocks enabled on the die, and
// the device facts. The host's device classes (dev/, dygr/) serve the current device
// (set_current_device) in both place-information flavours.
//
// Gids: blocks count from 1 in creation order; routing elements (REs) are 0x80000000 | n, n
// counting from 1 in creation order. no_gid (DEV_ILLEGAL_GLOBAL_ID) means none. Block, RE and pad
// names are unique, each kind of name on its own.
//
// The builder keeps the device consistent: a child is appended to its parent's children, an edge
// goes into the fan-out of its source and the fan-in of its sink, a block port pin has at most one
// RE and only pins of the block's physical implementation have one. It refuses anything else with
// std::invalid_argument. check_device() checks all of it again: generators run it, and tests that
// break a device on purpose through the mutable accessors see what it finds.
#pragma once

#include <dev/dev_element.h>
#include <udm/udm_transform.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CDB_RE_ROUTING;

namespace sim {

inline constexpr uint32_t no_gid = 0xFFFFFFFFu;
inline constexpr uint32_t re_gid_flag = 0x80000000u;

enum class port_direction : uint8_t { input, output };

// What reading the transform of an unfolded instance without one throws: the model's own
// UDM_EXCEPTION, a standard exception of another class, or an object of no exception class, as
// the host's other layers might.
enum class transform_fault : uint8_t { model, standard, foreign };

// One port of a physical implementation: direction, port kind (a DB_INPUT_PORT_TYPE or
// DB_OUTPUT_PORT_TYPE number) and how many pins (indexes 0 .. count-1) it has.
struct impl_port {
    port_direction direction = port_direction::input;
    uint32_t port_type = 0;
    uint16_t count = 1;
};

// A physical implementation, shared by the blocks that have it.
struct implementation {
    int base = 1;                  // DEV_PHYS_IMPL_ENUM
    std::vector<impl_port> ports{};
};

struct new_block {
    DEV_ELEMENT_ENUM element = DEV_ELEMENT_INVALID;
    std::string name{};            // unique; empty gives "BLOCK_<gid>"
    uint32_t parent = no_gid;
    uint16_t x = 0, y = 0, z = 0;
    std::string instance_name{};   // the sub-block instance name ("XIOPLLA", ...)
    int implementation = -1;       // index from add_implementation; -1: none
    bool contained = true;         // a placement block of the die (PDB index, UDM is_contained)
    bool enabled = true;           // enabled on the die (DEV_DIE_INFO::is_global_id_enabled)
    // The block's unfolded instance in the unified device model (a contained block's only): its
    // placement status and its orientation. Without an orientation the instance has no transform
    // and UDM_UNFOLDED_INSTANCE::get_transform throws what udm_transform_fault says, as it throws
    // UDM_EXCEPTION for an instance not placed.
    UDM_PLACEMENT_STATUS udm_status = UDM_PLACEMENT_STATUS_PLACED;
    std::optional<UDM_ORIENTATION> udm_orientation = UDM_ORIENTATION::N;
    transform_fault udm_transform_fault = transform_fault::model;
};

struct block {
    uint32_t gid = no_gid;
    DEV_ELEMENT_ENUM element = DEV_ELEMENT_INVALID;
    std::string name;
    uint32_t parent = no_gid;
    std::vector<uint32_t> children;  // first child first; each next one is the previous one's next sibling
    uint32_t sibling_index = 0;      // the block's position among its parent's children
    uint16_t x = 0, y = 0, z = 0;
    std::string instance_name;
    int implementation = -1;
    bool contained = true;
    bool enabled = true;
    UDM_PLACEMENT_STATUS udm_status = UDM_PLACEMENT_STATUS_PLACED;
    std::optional<UDM_ORIENTATION> udm_orientation = UDM_ORIENTATION::N;
    transform_fault udm_transform_fault = transform_fault::model;
    std::vector<uint32_t> port_res;  // the REs that are ports of this block, in creation order
    int pad = -1;                    // index into pads(); -1: the block is no pad
};

// The block port an RE stands for; block == no_gid when the RE is no block port (a wire).
struct port_ref {
    uint32_t block = no_gid;
    port_direction direction = port_direction::input;
    uint32_t port_type = 0;
    uint16_t index = 0;
};

struct routing_element {
    uint32_t gid = no_gid;
    DEV_ELEMENT_ENUM element = DEV_ELEMENT_INVALID;
    std::string name;
    std::vector<uint32_t> fanin;     // RE gids, in the order the edges were made
    std::vector<uint32_t> fanout;
    port_ref port;
    // The block-level port name the routing information knows a block port pin by
    // (DYGR_ROUTE_INFO::get_blc_identifiers); "" when it has none.
    std::string blc_port;
    // The place block the RE lies in (DYGR_ROUTE_INFO::get_blc_place_block_gid): a port RE's
    // block, or the block a wire was placed in (place_re); no_gid for a wire placed nowhere.
    uint32_t owner = no_gid;
    // Device coordinates: a port RE's block's, a placed wire's block's, else (0, 0) unless set.
    uint16_t x = 0, y = 0;
    // A top-level port of the configuration model's block-level connectivity
    // (DYGR_ROUTE_INFO::is_top_level_port).
    bool top_level = false;
    // The RE's port in the unified device model (DYGR_UDM_TRANSLATOR): the unfolded instance and
    // port of its routing node. Unless set, instance 0 and the RE's element number, so the model's
    // order is the gid order.
    std::optional<std::pair<uint64_t, uint32_t>> udm_port{};
};

// How the device's clock network is cut into clock sectors (CLK::BLOCK_DB): sector (i, j) holds
// the device coordinates origin_x + i * width .. origin_x + (i + 1) * width - 1 (likewise in y),
// so every coordinate lies in one sector and sectors left of or below the origin are negative.
struct clock_sector_grid {
    int origin_x = 0, origin_y = 0;
    unsigned width = 1, height = 1;

    // The sector of a device coordinate (floor division).
    std::pair<int, int> sector_of(int x, int y) const;
};

// Pad data of a pad block: its name (string data 6) and bool data by id. A bool id without an
// entry is not valid for the pad.
struct pad {
    uint32_t gid = no_gid;
    std::string name;
    std::map<int, bool> bools;
};

// An I/O bank as the device database knows it (CUT_ATOM_IO): the name of the configuration-model
// intent instance that stands for it ("pio_1_3"), its id, and the ids of its two halves
// (IO96_SUB_BANK_POSITION 0 the left, 1 the right). -1: none.
struct io_bank {
    std::string uid{};
    int id = -1;
    int left_id = -1;
    int right_id = -1;
};

// What the device database knows of the device and its part.
struct device_facts {
    int family = 0;                  // DEV_FAMILY_ENUM
    int base_family = 0;             // 0: the family is its own base family
    int device = 0;                  // DEV_DEVICE_ENUM
    int base_device = 0;             // 0: none
    int part = 0;                    // DEV_PART_ENUM
    int speed_grade = 1;             // the part's marketing speed grade
    std::map<int, unsigned> resource_counts{};  // the part's count of each resource kind
    std::set<int> traits{};          // device traits
    int speed = 0;                   // the part's speed (DEV_PART_MANAGER::get_speed_of); 0: none
    // I/O tile kinds on the device (CUT_ATOM_IO::TILE: 0 IO96B, 1 IO96, 2 IO48, 3 HVIO).
    std::set<int> tiles{};
    std::vector<io_bank> io_banks{};
    // The package's VCCIO supply (a DEV_VOLTAGE_ENUM number) by bank id: the id of a whole bank
    // or of one half, as io_banks gives them. A bank without an entry has none (0).
    std::map<int, int> vccio_voltages{};
    // The default descriptor of each I/O standard (a DEV_IO_STANDARD_ENUM number): its bool data
    // by id (DEV_IO_STANDARD_DESC_BOOL_DATA_ENUM). A standard without an entry has no descriptor;
    // a bool without an entry is not valid for it.
    std::map<int, std::map<int, bool>> io_standard_descs{};
    // The x coordinate of the zipper column of each row, by the row's y
    // (PCC_MODULE::get_zipper_x_coordinate). A row without an entry has no zipper.
    std::map<int, int> zipper_x_by_row{};
};

class device {
public:
    device() = default;
    // Generators derive from it and are held as devices.
    virtual ~device() = default;
    device(const device&) = default;
    device& operator=(const device&) = default;

    device_facts facts;
    // The clock sectors of the device's clock network; none: the device has no clock block
    // database (CLK::obtain_block_db answers null).
    std::optional<clock_sector_grid> clock_sectors;
    // The routed networks of the design on this die, by the name of the configuration-model intent
    // instance whose configuration carries them (sim::configuration_run attaches each to the
    // configuration of that instance; sim/routed_network.h builds them).
    std::map<std::string, std::shared_ptr<const CDB_RE_ROUTING>> routed_networks;

    // Building.
    int add_implementation(implementation impl);
    uint32_t add_block(new_block fields);
    // The RE of one pin of a block port; the port must be one of the block's implementation and
    // the pin must have no RE yet. An empty name gives "<block name>|<port kind name>[<index>]".
    uint32_t add_port_re(uint32_t block_gid, port_direction direction, uint32_t port_type, uint16_t index,
                         DEV_ELEMENT_ENUM element, std::string name = {});
    // An RE that is no block port. An empty name gives "RE_<n>".
    uint32_t add_wire(DEV_ELEMENT_ENUM element, std::string name = {});
    // The edge from -> to; an edge made twice is refused.
    void connect(uint32_t from, uint32_t to);
    // Puts a wire in a place block: its owner and its coordinates become the block's. A port RE
    // (which lies in its own block) and an unknown block are refused.
    void place_re(uint32_t re_gid, uint32_t block_gid);
    void set_re_coordinates(uint32_t re_gid, uint16_t x, uint16_t y);
    // The block-level port name of a block port pin's RE; an RE that is no block port, or an
    // empty name, is refused.
    void set_blc_port(uint32_t re_gid, std::string port);
    // Marks an RE a top-level port (or no longer one); an unknown RE is refused.
    void set_top_level_port(uint32_t re_gid, bool top_level = true);
    // Puts the edge from -> to in a top-level graph (DYGR_ROUTE_INFO::get_top_level_graph_from_edge;
    // 0 is none, every edge's graph unless set); an edge the graph lacks is refused.
    void set_edge_graph(uint32_t from, uint32_t to, int graph);
    // The graph of an edge; 0 for an edge in none and for an edge the graph lacks.
    int edge_graph(uint32_t from, uint32_t to) const;
    const std::unordered_map<uint64_t, int>& edge_graphs() const { return m_edge_graphs; }
    // The RE's unfolded instance and port in the unified device model; an unknown RE is refused.
    void set_re_udm_port(uint32_t re_gid, uint64_t instance, uint32_t port);
    // Makes a block a pad; an empty name gives the block's name.
    void add_pad(uint32_t block_gid, std::string name = {});
    void set_pad_bool(uint32_t block_gid, int id, bool value);
    // The pad has no value of that bool any more.
    void clear_pad_bool(uint32_t block_gid, int id);
    void set_enabled(uint32_t block_gid, bool enabled);

    // Lookups: null for a gid or name that is none of the kind.
    const block* find_block(uint32_t gid) const;
    const routing_element* find_re(uint32_t gid) const;
    const pad* find_pad(uint32_t gid) const;
    const block* find_block(const std::string& name) const;
    const routing_element* find_re(const std::string& name) const;
    const pad* find_pad(const std::string& name) const;
    // The RE of a block port pin; no_gid when none.
    uint32_t port_re(uint32_t block_gid, port_direction direction, uint32_t port_type, uint16_t index) const;
    // The block's next sibling in its parent's children; no_gid for the last one and for blocks
    // without a parent.
    uint32_t next_sibling(uint32_t gid) const;

    const std::vector<block>& blocks() const { return m_blocks; }
    const std::vector<routing_element>& routing_elements() const { return m_res; }
    const std::vector<pad>& pads() const { return m_pads; }
    const std::vector<implementation>& implementations() const { return m_implementations; }

    // Raw access for tests that break a device on purpose; nothing is kept consistent.
    block& mutable_block(uint32_t gid);
    routing_element& mutable_re(uint32_t gid);

    static bool is_re_gid(uint32_t gid) { return gid != no_gid && (gid & re_gid_flag) != 0; }

private:
    block* lookup_block(uint32_t gid);
    routing_element* lookup_re(uint32_t gid);

    std::vector<block> m_blocks;
    std::vector<routing_element> m_res;
    std::vector<pad> m_pads;
    std::vector<implementation> m_implementations;
    std::unordered_map<std::string, uint32_t> m_block_names;
    std::unordered_map<std::string, uint32_t> m_re_names;
    std::unordered_map<std::string, uint32_t> m_pad_names;
    std::unordered_map<uint64_t, int> m_edge_graphs;  // (from << 32 | to) -> graph, graphs not 0
};

// The integrity check: every parent, child, fan-in, fan-out and port block exists; fan-in and
// fan-out agree edge for edge; parents and children agree; the hierarchy has no cycle; block
// ports are pins of the block's implementation, one RE each; names are unique and find their own
// element again (blocks, REs, pads); pad and implementation references hold. False with the
// first problem in *why (when why is not null).
bool check_device(const device& d, std::string* why);

// The current device, which the host's device classes serve (DMGR_UTILITY::get_current_device).
// The device must stay alive and unchanged while it is current. Setting a device builds the host's
// view of it afresh: the die's route part is not loaded, and every host object of the previous
// device is gone. Null clears it. The device's facts are also entered in the part database
// (register_device_facts).
void set_current_device(const device* d);
const device* current_device();

class current_device_scope {
public:
    explicit current_device_scope(const device& d) : m_previous(current_device()) { set_current_device(&d); }
    ~current_device_scope() { set_current_device(m_previous); }
    current_device_scope(const current_device_scope&) = delete;
    current_device_scope& operator=(const current_device_scope&) = delete;

private:
    const device* m_previous;
};

// The part database behind DEV_PART_MANAGER and DEV_FAMILY_MANAGER: facts by part, by device and
// by family. A later entry for the same part, device or family replaces the earlier one.
void register_device_facts(const device_facts& facts);
void clear_device_facts();

// The I/O utilities (CUT_ATOM_IO::create_util) alive now, those left to their segment included.
unsigned live_io_utilities();
// Releases the segments' utilities that their holders left to them (as the process's end does);
// only when no holder will use its utility again.
void release_segment_utilities();

// The place-information singleton (DYGR_PLACE_INFO_SINGLETON_MANAGER): active in a flavour
// (0 PDB, 1 UDM; tests set other numbers to see "Unhandled"), or inactive. The process starts
// with PDB active.
void set_place_info_flavour(int flavour);
void deactivate_place_info();

// The form of every die's routing graph (DYGR_ROUTE_INFO::is_udm_form): the graph's own form
// (false, as the process starts) or the unified device model's, whose routing elements are
// DYGR_ROUTE_ELEMENT_UDM_TG. Both give the same coordinates.
void set_route_graph_udm_form(bool udm);
// The routing library's mode (DYGR_ROUTE_INFO_SINGLETON_MANAGER): 0 raw records, 1 the template
// graph (set_route_graph_udm_form's two), any other number for the "Unhandled mode" tests; and an
// inactive library. Process-wide, like the place flavour.
void set_route_info_mode(int mode);
void deactivate_route_info();
// How many times DYGR_UDM_TRANSLATOR::obtain was called in the process.
unsigned udm_translator_obtains();

} // namespace sim
