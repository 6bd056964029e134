// The routing-element graph of a die. A routing element (RE) has a gid (0x80000000 | n), an
// element kind, a name, a fan-in and a fan-out (lists of RE gids, bit 31 set, in the order the
// device made the edges), and may stand for one pin of a block port: (block gid, input or output,
// port kind, pin index).
//
// Queries of a gid that is no RE answer DEV_ELEMENT_INVALID, empty lists, "" or
// DEV_ILLEGAL_GLOBAL_ID.
//
// Elements by kind: the REs of one element kind are numbered 0, 1, ... in gid order; that number
// is the element's index (DYGR_ROUTE_ELEMENT::get_index), and the block-level identifiers of an
// element are asked by (kind, index). An element has block-level identifiers when it is a pin of a
// block port that the device names at block level (sim::device::set_blc_port): the block type is
// the element kind of that block, the direction "input" or "output", the port text that name.
#pragma once

#include <cdb/db_port_type.h>
#include <dev/dev_element.h>
#include <dev/dev_global_id.h>
#include <dygr/dygr_route_info_singleton_manager.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

namespace sim { class device; }
class DYGR_DIE_INFO;

// A routing element as the route information hands it out.
class DYGR_ROUTE_ELEMENT {
public:
    unsigned get_gid() const { return m_gid; }
    DEV_ELEMENT_ENUM get_element_enum() const { return m_element; }
    // Its position among the elements of its kind, in gid order.
    unsigned get_index() const { return m_index; }
    // Its device coordinates in the routing graph's own form: three 16-bit numbers, x (0), y (1)
    // and z (2, the z of the block the element lies in; 0 for a wire of no block). Any other i
    // reads z.
    uint16_t get_coord(unsigned i) const { return m_coords[i < 2 ? i : 2]; }

private:
    friend class DYGR_ROUTE_INFO;
    friend class DYGR_ROUTE_ELEMENT_UDM_TG;
    unsigned m_gid = DEV_ILLEGAL_GLOBAL_ID;
    DEV_ELEMENT_ENUM m_element = DEV_ELEMENT_INVALID;
    unsigned m_index = 0;
    uint16_t m_coords[3] = {0, 0, 0};
    const sim::device* m_device = nullptr;
};

// A routing element of a graph in its unified-device-model form (DYGR_ROUTE_INFO::is_udm_form):
// the coordinates are read from the model at each question. While the graph is in that form,
// the elements get_route_element hands out are of this class.
class DYGR_ROUTE_ELEMENT_UDM_TG : public DYGR_ROUTE_ELEMENT {
public:
    int get_x() const;
    int get_y() const;
};

namespace DYGR_DETAIL {

// Iteration over the neighbours of an RE in one direction, in the order the device made the
// edges. It yields element numbers: the neighbour's gid with bit 31 clear, so a caller that
// queries the neighbour sets bit 31 again. The element number is read in the routing library's
// mode (DYGR_ROUTE_INFO_SINGLETON_MANAGER): raw records (0) and the template graph (1) give the
// same number; any other mode is the internal error "Unhandled mode" under the caller's tag, and
// an inactive library "m_active.is_valid()".
template <int DIRECTION>
class ROUTE_GID_ITER {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = unsigned;
    using difference_type = std::ptrdiff_t;
    using pointer = const unsigned*;
    using reference = unsigned;

    ROUTE_GID_ITER() = default;
    explicit ROUTE_GID_ITER(const unsigned* p) : m_p(p) {}
    __attribute__((visibility("hidden"))) unsigned operator*() const
    {
        switch (DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager.get_active_mode()) {
        case DYGR_ROUTE_INFO_RAW:
            return *m_p & 0x7FFFFFFFu;
        case DYGR_ROUTE_INFO_UDM_TG:
            return follow_to_node_id(*m_p);
        default:
            MSG_INTERNAL_ERROR::report("Unhandled mode", host_header_error_tag(), "dygr_route_graph_sys", 310);
        }
    }
    // The template graph's node id of an edge's far end: its element number.
    static unsigned follow_to_node_id(unsigned gid) { return gid & 0x7FFFFFFFu; }
    ROUTE_GID_ITER& operator++()
    {
        ++m_p;
        return *this;
    }
    ROUTE_GID_ITER operator++(int)
    {
        ROUTE_GID_ITER before = *this;
        ++m_p;
        return before;
    }
    friend bool operator==(const ROUTE_GID_ITER&, const ROUTE_GID_ITER&) = default;

private:
    const unsigned* m_p = nullptr;
};

using ROUTE_FANIN_GID_ITER = ROUTE_GID_ITER<0>;
using ROUTE_FANOUT_GID_ITER = ROUTE_GID_ITER<1>;

} // namespace DYGR_DETAIL

// The block port pin an RE stands for; block_gid DEV_ILLEGAL_GLOBAL_ID when none.
struct DYGR_RE_PORT {
    unsigned block_gid = DEV_ILLEGAL_GLOBAL_ID;
    unsigned port_type = 0;
    unsigned short index = 0;
};

class DYGR_ROUTE_INFO {
public:
    explicit DYGR_ROUTE_INFO(const sim::device& device) : m_device(&device) {}

    bool is_re_gid(unsigned gid) const;
    DEV_ELEMENT_ENUM get_dev_element_from_gid(unsigned gid) const;
    const std::vector<unsigned>& get_fanin_gids(unsigned gid) const;
    const std::vector<unsigned>& get_fanout_gids(unsigned gid) const;
    const std::string& get_name(unsigned gid) const;
    // Every RE of an element kind, in gid order.
    std::vector<unsigned> gids(DEV_ELEMENT_ENUM element) const;

    // The neighbours of an RE as element numbers (bit 31 clear); an empty range for a gid that
    // is no RE.
    DYGR_DETAIL::ROUTE_FANIN_GID_ITER begin_fanin_gids(unsigned gid) const;
    DYGR_DETAIL::ROUTE_FANIN_GID_ITER end_fanin_gids(unsigned gid) const;
    DYGR_DETAIL::ROUTE_FANOUT_GID_ITER begin_fanout_gids(unsigned gid) const;
    DYGR_DETAIL::ROUTE_FANOUT_GID_ITER end_fanout_gids(unsigned gid) const;

    // The element of an RE gid (bit 31 set); null for a gid that is no RE. The object lives as
    // long as this route information.
    const DYGR_ROUTE_ELEMENT* get_route_element(unsigned gid) const;
    // Whether the graph is in its unified-device-model form, whose elements are
    // DYGR_ROUTE_ELEMENT_UDM_TG (sim::set_route_graph_udm_form, sim/device.h; off by default).
    bool is_udm_form() const;
    // The place block a routing element lies in: a block port pin's block, or the block a wire
    // was placed in; DEV_ILLEGAL_GLOBAL_ID for a wire of no block and a gid that is no RE.
    unsigned get_blc_place_block_gid(unsigned gid) const;
    // The block-level identifiers of the element of that kind and index (see above). False, the
    // outputs left as they were, when there is no such element or it has none; a null output is
    // not written.
    bool get_blc_identifiers(DEV_ELEMENT_ENUM element, unsigned index, DEV_ELEMENT_ENUM* block_type,
                             std::string* direction, std::string* port) const;

    // The RE of a block port pin.
    unsigned get_input_port_re_gid(unsigned block_gid, DB_INPUT_PORT_TYPE port, unsigned short index) const;
    unsigned get_output_port_re_gid(unsigned block_gid, DB_OUTPUT_PORT_TYPE port, unsigned short index) const;
    // The block input (output) pin an RE stands for; none when it is no input (output) pin.
    DYGR_RE_PORT get_input_port_of_re_gid(unsigned gid) const;
    DYGR_RE_PORT get_output_port_of_re_gid(unsigned gid) const;
    // The REs of a block's input (output) port of that kind, pin 0 first; pins without an RE are
    // left out.
    std::vector<unsigned> get_block_input_re_gids(unsigned block_gid, DB_INPUT_PORT_TYPE port) const;
    std::vector<unsigned> get_block_output_re_gids(unsigned block_gid, DB_OUTPUT_PORT_TYPE port) const;

    // Top-level ports and edges. An RE may be marked a top-level port of the configuration
    // model's block-level connectivity (sim::device::set_top_level_port); an edge lies in a
    // top-level graph (sim::device::set_edge_graph; 0, none, unless set). from, to: RE gids; an
    // edge the graph lacks lies in graph 0. The last argument is accepted and not used.
    bool is_top_level_port(unsigned gid) const;
    int get_top_level_graph_from_edge(unsigned from, unsigned to, int flags) const;

    // The block-level port identifiers of the element of that kind and index: for every element
    // with a block-level port text (sim::device::set_blc_port), block type the element kind of
    // its block, direction "input" or "output", the text. False, the outputs left as they were,
    // otherwise; a null output is not written. (The same answers as get_blc_identifiers.)
    bool get_blc_port_identifiers(DEV_ELEMENT_ENUM element, unsigned index, DEV_ELEMENT_ENUM* block_type,
                                  std::string* direction, std::string* port) const;
    // The RE of the block's pin whose block-level port text is the name, among its input pins
    // (direction 1) or output pins (2); DEV_ILLEGAL_GLOBAL_ID when none.
    unsigned get_block_icd_port_gid(unsigned block_gid, int direction, const std::string& name) const;
    // The block-level port texts of the block's input (1) or output (2) pins, in the order the
    // pins were made; empty for another direction.
    std::vector<std::string> get_block_port_names(unsigned block_gid, int direction) const;

    // The die this route information belongs to (null for one made on its own).
    DYGR_DIE_INFO* get_dygr_die_info() const { return m_die; }
    void set_dygr_die_info(DYGR_DIE_INFO* die) { m_die = die; }

    const sim::device& device_model() const { return *m_device; }

private:
    // Numbers the REs not numbered yet (all of them on first use). A device only ever appends
    // REs, in gid order, so the elements already handed out keep their address and index.
    void index_elements() const;

    const sim::device* m_device;
    DYGR_DIE_INFO* m_die = nullptr;
    mutable std::deque<DYGR_ROUTE_ELEMENT_UDM_TG> m_elements;                         // by position (gid - 0x80000001)
    mutable std::unordered_map<int, std::vector<unsigned>> m_gids_by_element;  // by kind, in gid order
};
