// The generation-6 device model: I/O PLL locations, their usable resource, the routing from clock
// pins and to external-clock pins, and the links the design stage makes between pin cells and I/O
// PLL cells. Reports under the module's source name.
#include "cpll_gen6.h"

#include "cpll_port_kinds.h"
#include "cpll_util.h"
#include "kestavon_fmt.h"
#include "msg_vdebug.h"

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_oterm_sys.h>
#include <cdb/cdb_atom_term.h>
#include <cfg/cfg.h>
#include <cga/cga_interface.h>
#include <dev/dev_die_info.h>
#include <dev/dev_pad_info.h>
#include <dygr/dygr_place_block_hierarchy_info.h>
#include <dygr/dygr_place_info.h>
#include <dygr/dygr_route_info.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>
#include <fpp/fpp_resource.h>
#include <gen/gen_profile_bins.h>
#include <gen/mem_initializer.h>
#include <pcc/pcc_export.h>
#include <pcc/pcc_translator.h>

namespace {

// Builds the I/O PLL part of the device model and the matching links between design cells.
// Locations must be made first: the resource and routing steps fetch them from the device, and the
// routing steps find buffer locations by block id. Routing starts at a PLL's pins, searches the
// device's routing for I/O buffers and ends on nodes of the I/O clusters above them, not on the
// buffers. The design links join PLL cells and cluster cells through the same port symbols, so a
// change to the symbols or indices on one side has to be repeated on the other.
const MEM_INITIALIZER s_mem_initializer("CPLL");

constexpr const char* k_source = "periph/cpll/cpll_gen6";
constexpr const char* k_tag = "CPLL";

[[noreturn]] void l_internal_error(const char* text, int line) { cpll_internal_error(text, k_source, line); }

// The element kinds whose blocks get I/O PLL locations.
constexpr DEV_ELEMENT_ENUM PLL_ELEMENT_LOCATION_TYPES[] = {DEV_ELEMENT_IOPLL};

// Host numbers of the clock-pin paths.
using namespace CPLL_PORTS;   // the kinds the generation files share
constexpr DEV_ELEMENT_ENUM k_obuf_element = DEV_ELEMENT_ENUM(647);
constexpr DEV_ELEMENT_ENUM k_ibuf_re_element = DEV_ELEMENT_ENUM(905);
constexpr DEV_ELEMENT_ENUM k_obuf_re_element = DEV_ELEMENT_ENUM(903);
// Passed to both the fan-in search for input buffers and the fan-out search for output buffers, so
// the two directions use the same limit.
constexpr unsigned k_buffer_search_depth = 5;
constexpr int k_pad_extclk_flag = 14;
constexpr int k_compensation_mode_core_routing = 6;
constexpr int k_compensation_mode_external_feedback = 7;
// Compared with the I/O PLL feedback setting, not with the compensation mode that the two values
// above belong to; is_efb_mode picks which setting to read by family.
constexpr int k_feedback_external = 3;

// The output-port symbol of a port of `type`, checked to be carried by `type` itself.
FPP_SYMBOL l_translate_oport(FPP_SYMBOL type, DB_OUTPUT_PORT_TYPE port, unsigned short index)
{
    // The translation returns an element type together with the port symbol. The symbol is used on
    // locations and cells of the given type, so one that belongs to another element is an error
    // here.
    const PCC_TRANSLATOR::PORT_TRANSLATION t = PCC_TRANSLATOR::get().translate_port(type, port, index);
    if (t.first != type)
        l_internal_error("t.first == type", __LINE__);
    return t.second;
}

// The location's node of a port, made when it has none.
FPP_RR_NODE* l_port_node(FPP_LOCATION* location, FPP_SYMBOL port)
{
    // Reusing an existing node lets routes from several buffers or PLLs meet on the same port of a
    // location, where separate nodes would split them.
    FPP_RR_NODE* node = location->rr_node(port);
    return node != nullptr ? node : FPP_RR_NODE::create(location, port, false, true);
}

// The cell's parent when that is a cell of the given type; null otherwise.
FPP_CELL* l_parent_of_type(const FPP_CELL* cell, FPP_SYMBOL type)
{
    // The cast of a null parent gives null, so a cell without a parent needs no check of its own
    // and is reported like one with the wrong parent.
    auto* parent = dynamic_cast<FPP_CELL*>(cell->parent());
    return parent != nullptr && parent->type() == type ? parent : nullptr;
}

void l_debug(const std::string& line) { msg_vdebug_impl(2, "%s", line.c_str()); }

} // namespace

// ---- Locations and resources ----

void CPLL_GEN6::create_element_locations()
{
    // Looked up and not created, so the symbol must have been registered before locations are
    // built. The merge step of the design model uses the same name for its group numbers.
    const FPP_SYMBOL lock_id = FPP_SYMBOL::lookup("IO_TILE_LOCK_ID");
    if (lock_id == FPP_SYMBOL::NULL_VALUE())
        l_internal_error("IO_TILE_LOCK_ID != FPP_NULL", __LINE__);
    if (m_place_info == nullptr)
        l_internal_error("m_place_info != NULL", __LINE__);
    // Reset here so that a repeated call counts the blocks anew.
    m_num_iopll_locations = 0;
    for (const DEV_ELEMENT_ENUM element_type : PLL_ELEMENT_LOCATION_TYPES) {
        if (element_type == DEV_ELEMENT_INVALID)
            l_internal_error("element_type != DEV_ELEMENT_INVALID", __LINE__);
        for (const unsigned gid : m_place_info->get_block_gids(element_type)) {
            ++m_num_iopll_locations;
            FPP_LOCATION* location = create_location(gid);
            if (location == nullptr)
                l_internal_error("location != NULL", __LINE__);
            // The range covers each non-negative int, so any real merge group number fits, while
            // -1, the mark for no group, lies outside it.
            location->add_resource(FPP_RESOURCE::create_range(lock_id, 0, 0x7fffffff, 1), true);
            // Children form a chain of siblings that ends at the illegal id. A PLL block must
            // yield a location, but a child that yields none is left out without an error.
            for (unsigned child = hierarchy()->get_first_child(gid); child != DEV_ILLEGAL_GLOBAL_ID;
                 child = hierarchy()->get_next_sibling(child))
                if (FPP_LOCATION* child_location = create_location_recursively(child))
                    location->add_child(child_location);
        }
    }
}

void CPLL_GEN6::create_useable_resource_for_unblacklisted_iopll_locations()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_GEN6::create_resource_for_unblacklisted_ioplls");
    if (m_fpp_device == nullptr)
        l_internal_error("m_fpp_device != NULL", __LINE__);
    if (m_die_info == nullptr)
        l_internal_error("m_die_info != NULL", __LINE__);
    for (FPP_LOCATION* location : m_fpp_device->get_locations(iopll_type())) {
        if (location == nullptr)
            l_internal_error("location != NULL", __LINE__);
        // Disabled blocks keep their locations but get no unit. As each PLL cell requires one, of
        // three locations with one disabled only two can satisfy a cell.
        if (m_die_info->is_global_id_enabled(get_gid_from_fpp_location(location)))
            location->add_resource(FPP_RESOURCE::create_constant(m_useable_iopll_sym, FPP_VAL(), 1), true);
    }
}

// ---- Routing ----

void CPLL_GEN6::connect_dedicated_clk_feedback_pins()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_GEN6::connect_dedicated_clk_feedback_pins");
    if (m_fpp_device == nullptr)
        l_internal_error("m_fpp_device != NULL", __LINE__);
    for (FPP_LOCATION* location : m_fpp_device->get_locations(iopll_type())) {
        if (location == nullptr)
            l_internal_error("location != NULL", __LINE__);
        // Only the reference-clock call passes true, which also gives the clusters their
        // reference-clock resources; feedback pins get the routes alone.
        create_iopll_iport_routings(location, k_refclk_iport, true);
        create_iopll_iport_routings(location, k_zdb_feedback_iport, false);
    }
}

// The mirror image of the input side: here the PLL's port node drives nodes of the I/O clusters.
void CPLL_GEN6::connect_extclk_pins()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_GEN6::connect_extclk_pins");
    if (m_fpp_device == nullptr)
        l_internal_error("m_fpp_device != NULL", __LINE__);
    for (FPP_LOCATION* location : m_fpp_device->get_locations(iopll_type())) {
        if (location == nullptr)
            l_internal_error("location != NULL", __LINE__);
        create_iopll_oport_routings(location, k_extclk_oport);
    }
}

// Collects the routing ids of one input port of a block, in the order of the port descriptors. The
// caller numbers the port from this order, so sorting the result would change which index a pin
// gets. A port without a match gives an empty list.
std::vector<unsigned> CPLL_GEN6::get_iport_re_gid_from_block_gid(unsigned block_gid, DB_INPUT_PORT_TYPE port) const
{
    if (block_gid == DEV_ILLEGAL_GLOBAL_ID)
        l_internal_error("Expect a valid block GID argument.", __LINE__);
    if (m_place_info == nullptr)
        l_internal_error("m_place_info != NULL", __LINE__);
    const DYGR_PLACE_BLOCK* place_block = m_place_info->get_place_block(block_gid);
    if (place_block == nullptr)
        l_internal_error("place_block != NULL", __LINE__);
    const DYGR_BLK_PHYSICAL_IMPLEMENTATION* phys_impl = place_block->get_physical_implementation();
    if (phys_impl == nullptr)
        l_internal_error("phys_impl != NULL", __LINE__);
    if (m_die_info == nullptr)
        l_internal_error("m_die_info != NULL", __LINE__);
    const DYGR_ROUTE_INFO& route = *m_die_info->get_route_info();

    std::vector<unsigned> gids;
    for (const DYGR_BLK_PORT_DESC* desc : phys_impl->get_port_descs_with_valid_gids(*place_block, route)) {
        // Both tests are needed, since input and output port types are separate enums and a type
        // number alone does not tell the direction.
        if (desc->get_port_kind() != DYGR_PORT_KIND_INPUT || desc->get_port_type_index() != port)
            continue;
        // Illegal ids are dropped at this point, which is why the caller can search from a
        // returned pin without testing it.
        for (const unsigned gid : desc->get_valid_gids(*place_block, route))
            if (gid != DEV_ILLEGAL_GLOBAL_ID)
                gids.push_back(gid);
    }
    return gids;
}

// Finds the input buffers that can reach each pin of the port and makes a route from their I/O
// clusters to that pin.
void CPLL_GEN6::create_iopll_iport_routings(FPP_LOCATION* location, DB_INPUT_PORT_TYPE port, bool is_refclk)
{
    const unsigned iopll_gid = get_gid_from_fpp_location(location);
    if (iopll_gid == DEV_ILLEGAL_GLOBAL_ID)
        l_internal_error("iopll_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
    const FPP_SYMBOL bufferout = FPP_SYMBOL::use("OPORT_BUFFEROUT");
    const FPP_SYMBOL refclk_pin = FPP_SYMBOL::use("IOPLL_REFCLK_PIN");
    const FPP_SYMBOL need_diff_sstl_buf = FPP_SYMBOL::use("NEED_DIFF_SSTL_BUF");
    const FPP_SYMBOL type = iopll_type();

    const std::vector<unsigned> pins = get_iport_re_gid_from_block_gid(iopll_gid, port);
    // The index runs on across all pins and is not reset for each one.
    unsigned short index = 0;
    for (const unsigned pin : pins) {
        // Taken once, before the buffers are walked, so the buffers of one pin share this symbol.
        // A pin at index 0 with two located buffers connects both to port 0 and the next pin
        // starts at 2; a pin with none leaves the index as it was.
        const FPP_SYMBOL port_sym = PCC::trans_port(type, port, index);
        std::vector<unsigned> buffers;
        collect_res_in_fanin_by_port_type(pin, k_ibuf_re_element, k_buffer_search_depth, buffers, k_ibuf_element,
                                          k_ibuf_oport);
        for (const unsigned ibuf_re_gid : buffers) {
            if (ibuf_re_gid == DEV_ILLEGAL_GLOBAL_ID)
                l_internal_error("ibuf_re_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
            // The search returns ids of routing elements, while device locations are keyed by
            // block id, so the id is converted before the lookup.
            const unsigned ibuf_gid = get_block_gid_from_re_gid(ibuf_re_gid, k_ibuf_element);
            if (ibuf_gid == DEV_ILLEGAL_GLOBAL_ID)
                l_internal_error("ibuf_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
            const FPP_LOCATION* ibuf_loc = m_fpp_device->get_location_by_payload(ibuf_gid);
            if (ibuf_loc == nullptr) {
                // Not an error: the pin simply gets no route from this buffer.
                l_debug(KESTAVON::fmt_sprintf("GID of missing refclk ibuf location: %u", ibuf_gid));
                continue;
            }
            // Requested only once a buffer location is known, so a pin without a usable buffer
            // does not gain a node here.
            FPP_RR_NODE* pin_node = l_port_node(location, port_sym);
            for (FPP_LOCATION* io_cluster_loc : ibuf_loc->get_ancestors_with_type(m_io_cluster_sym)) {
                if (io_cluster_loc->type() != m_io_cluster_sym)
                    l_internal_error("io_cluster_loc->type() == IO_CLUSTER", __LINE__);
                if (is_refclk) {
                    // A cluster can be reached from several pins, and the test makes sure it
                    // receives the resource once. The amount is 10 and each linked reference clock
                    // takes 1, so three such links use 3 of it.
                    if (!io_cluster_loc->has_resource(refclk_pin))
                        io_cluster_loc->add_resource(FPP_RESOURCE::create_constant(refclk_pin, FPP_VAL(), 10), true);
                    // Added only when the configuration option is switched on; its default is off.
                    if (!io_cluster_loc->has_resource(need_diff_sstl_buf) &&
                        cfg_is_on("cpll_allow_iostds_for_refclk", false))
                        io_cluster_loc->add_resource(FPP_RESOURCE::create_constant(need_diff_sstl_buf, FPP_VAL(), 1),
                                                     true);
                }
                // The edge runs from the cluster's buffer output to the PLL pin, the same
                // direction and port symbols as the links made by link_clock_pin_to_iopll.
                l_port_node(io_cluster_loc, bufferout)->add_fanout(pin_node);
            }
            // One index per buffer that has a location, as the device's port order has it.
            ++index;
        }
    }
}

void CPLL_GEN6::create_iopll_oport_routings(FPP_LOCATION* location, DB_OUTPUT_PORT_TYPE port)
{
    const unsigned iopll_gid = get_gid_from_fpp_location(location);
    if (iopll_gid == DEV_ILLEGAL_GLOBAL_ID)
        l_internal_error("iopll_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
    const FPP_SYMBOL type = iopll_type();

    std::vector<unsigned> pins;
    get_blk_output_re_gids(iopll_gid, port, &pins);
    unsigned short index = 0;
    for (const unsigned pin : pins) {
        // The index here counts only pins that reach an output buffer. If the first and third of
        // three pins do and the second does not, they become ports 0 and 1, because the second
        // leaves the loop before the increment.
        const FPP_SYMBOL port_sym = l_translate_oport(type, port, index);
        std::vector<unsigned> buffers;
        collect_res_in_fanout_by_port_type(pin, k_obuf_re_element, k_buffer_search_depth, buffers, k_obuf_element,
                                           k_obuf_iport);
        if (buffers.empty())
            continue;
        // Made after the empty test, so a pin with no buffer in reach leaves no unconnected node
        // on the location.
        FPP_RR_NODE* pin_node = l_port_node(location, port_sym);
        for (const unsigned obuf_re_gid : buffers) {
            if (obuf_re_gid == DEV_ILLEGAL_GLOBAL_ID)
                l_internal_error("ibuf_re_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
            const unsigned obuf_gid = get_block_gid_from_re_gid(obuf_re_gid, k_obuf_element);
            if (obuf_gid == DEV_ILLEGAL_GLOBAL_ID)
                l_internal_error("ibuf_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
            const FPP_LOCATION* obuf_loc = m_fpp_device->get_location_by_payload(obuf_gid);
            // Stricter than the input side: a missing input buffer location is logged and skipped,
            // whereas a missing output buffer location stops with an internal error.
            if (obuf_loc == nullptr)
                l_internal_error("ibuf_loc != NULL", __LINE__);
            for (FPP_LOCATION* io_cluster_loc : obuf_loc->get_ancestors_with_type(m_io_cluster_sym)) {
                if (io_cluster_loc->type() != m_io_cluster_sym)
                    l_internal_error("io_cluster_loc->type() == IO_CLUSTER", __LINE__);
                // Every pin of the port lands on the cluster's one node of the port.
                pin_node->add_fanout(l_port_node(io_cluster_loc, l_translate_oport(type, port, 0)));
            }
        }
        ++index;
    }
}

// No route is deleted here. Cluster nodes are marked with an attribute, and
// create_links_between_extclk_pin_and_iopll restricts PLL ports against that attribute, so the
// effect needs both halves. Both read the same configuration option and must go on doing so.
void CPLL_GEN6::remove_extclk_dft()
{
    // The symbols are checked ahead of the configuration option, so a missing one is an error even
    // when the marking is switched off.
    const FPP_SYMBOL io_cluster = FPP_SYMBOL::lookup("IO_CLUSTER");
    const FPP_SYMBOL io_pad = FPP_SYMBOL::lookup("IO_PAD");
    if (io_cluster == FPP_SYMBOL::NULL_VALUE())
        l_internal_error("IO_CLUSTER != FPP_NULL", __LINE__);
    if (io_pad == FPP_SYMBOL::NULL_VALUE())
        l_internal_error("IO_PAD != FPP_NULL", __LINE__);
    if (cfg_is_on("cpll_skip_removing_extclk_test", false))
        return;
    if (m_place_info == nullptr)
        l_internal_error("m_place_info != NULL", __LINE__);
    if (m_fpp_device == nullptr)
        l_internal_error("m_fpp_device != NULL", __LINE__);

    for (const unsigned gid : m_place_info->get_block_gids(DEV_ELEMENT_IOPLL)) {
        std::vector<unsigned> outputs;
        get_blk_output_re_gids(gid, k_extclk_oport, &outputs);
        for (const unsigned re_gid : outputs) {
            if (re_gid == DEV_ILLEGAL_GLOBAL_ID)
                continue;
            // An output without a node in the device graph has nothing to mark and is passed over,
            // as is one with an illegal id.
            const FPP_RR_NODE* node = m_fpp_device->get_rr_node_by_payload(re_gid);
            if (node == nullptr)
                continue;
            // Steps back to whatever drives the node and then forward to all that the driver
            // feeds. This reaches cluster nodes that are not direct fan-outs of the node itself;
            // sinks outside an I/O cluster are ignored.
            for (const FPP_RR_NODE* driver : node->fanins()) {
                for (FPP_RR_NODE* sink : driver->fanouts()) {
                    const FPP_LOCATION* sink_loc = sink->location();
                    if (sink_loc == nullptr || sink_loc->type() != io_cluster)
                        continue;
                    std::vector<FPP_LOCATION*> pads;
                    sink_loc->get_children(pads, io_pad);
                    for (const FPP_LOCATION* pad_loc : pads) {
                        if (m_pad_info == nullptr)
                            l_internal_error("m_pad_info != NULL", __LINE__);
                        const DEV_PAD* pad = m_pad_info->get_pad_by_global_id(get_gid_from_fpp_location(pad_loc));
                        // The flag has to be present and false. A pad that does not carry the flag
                        // is not taken as a false one, and a single matching pad is enough to mark
                        // the cluster's node.
                        if (pad != nullptr && pad->is_valid_bool_enum(k_pad_extclk_flag) &&
                            !pad->get_bool_data(k_pad_extclk_flag))
                            sink->add_attribute(m_all_extclk_sym);
                    }
                }
            }
        }
    }
}

// ---- Links of the design model ----

void CPLL_GEN6::create_links_between_all_dedicated_clk_pins_and_iopll(CDB_ATOM_NODE* iopll)
{
    if (iopll == nullptr)
        l_internal_error("iopll != NULL", __LINE__);
    for (unsigned short i = 0; i < 4; ++i)
        create_links_between_dedicated_clk_pin_and_iopll(iopll, i);
}

// Links the I/O cluster that drives a PLL input to that input and returns the cluster's cell. Null
// means that no link was made: the input is unconnected, its driver has no cell, or that cell does
// not sit directly in an I/O cluster. The design pointer is used without a check, so callers test
// it first.
FPP_CELL* CPLL_GEN6::link_clock_pin_to_iopll(CDB_ATOM_NODE* iopll, DB_INPUT_PORT_TYPE port, unsigned short index,
                                             const char* source_file)
{
    // Failures are reported under the caller's source name when one is given, and under this
    // module's name otherwise.
    const auto fail = [source_file](const char* text, int line) {
        cpll_internal_error(text, source_file != nullptr ? source_file : k_source, line);
    };
    const CDB_ATOM_ITERM* iterm = iopll->get_input_term_by_type(port, index);
    // The source is searched through the hierarchy, so the atom found is the one that drives the
    // net, even across hierarchy boundaries.
    const CDB_ATOM_OTERM* source = iterm != nullptr && iterm->is_connected(false)
                                       ? iterm->get_source(CDB_TRAVERSE_HIERARCHY)
                                       : nullptr;
    if (source == nullptr)
        return nullptr;
    const CDB_ATOM_NODE* source_node = source->get_atom();
    if (source_node == nullptr)
        fail("source_node != NULL", __LINE__);
    // A driver without a cell is an ordinary case and ends quietly, whereas the PLL's own cell,
    // looked up below, must exist because create_atom_cells makes it first.
    const FPP_CELL* source_cell = m_fpp_design->cell_with_payload(source_node->get_id());
    if (source_cell == nullptr)
        return nullptr;
    FPP_CELL* destination_cell = m_fpp_design->cell_with_payload(iopll->get_id());
    if (destination_cell == nullptr)
        fail("destination_cell != NULL", __LINE__);
    // The link starts at the cluster, not at the buffer's own cell, because the device routes
    // start at cluster nodes as well.
    FPP_CELL* cluster = l_parent_of_type(source_cell, m_io_cluster_sym);
    if (cluster != nullptr)
        FPP_LINK::create(cluster, FPP_SYMBOL::use("OPORT_BUFFEROUT"), destination_cell,
                         PCC::trans_port(iopll_type(), port, index), false);
    return cluster;
}

void CPLL_GEN6::create_links_between_dedicated_clk_pin_and_iopll(CDB_ATOM_NODE* iopll, unsigned short index)
{
    const FPP_SYMBOL refclk_pin = FPP_SYMBOL::use("IOPLL_REFCLK_PIN");
    const FPP_SYMBOL core_routing = FPP_SYMBOL::use("CORE_ROUTING");
    if (iopll == nullptr)
        l_internal_error("iopll != NULL", __LINE__);
    if (m_fpp_design == nullptr)
        l_internal_error("m_fpp_design != NULL", __LINE__);

    // The requirement goes on the cluster only when a link was really made. It takes one of the
    // units that create_iopll_iport_routings placed on cluster locations.
    if (FPP_CELL* cluster = link_clock_pin_to_iopll(iopll, k_refclk_iport, index))
        cluster->add_requirement(FPP_REQUIREMENT(refclk_pin, FPP_VAL(), 1, 0));

    // Whether or not a pin drives the input: in this mode the reference clock comes through the
    // core, so the input must be reached by core routing.
    ZTL_ENUM_TYPE<CDB_PLL_COMPENSATION_MODE_ENUM> compensation_mode;
    // The mode has to be readable here, unlike in alter_pll_requirements, where a failed read is
    // accepted and treated as a mode other than LVDS.
    const bool enum_valid =
        cga_current_interface()->get_enum_data(iopll, CGA_ENUM_PLL_COMPENSATION_MODE, &compensation_mode);
    if (!enum_valid)
        l_internal_error("enum_valid", __LINE__);
    if (compensation_mode.get_int_value() == k_compensation_mode_core_routing) {
        FPP_CELL* iopll_cell = m_fpp_design->cell_with_payload(iopll->get_id());
        if (iopll_cell == nullptr)
            l_internal_error("iopll_cell != NULL", __LINE__);
        iopll_cell->add_port_restriction(PCC::trans_port(iopll_type(), k_refclk_iport, index), core_routing, 0);
    }
}

void CPLL_GEN6::create_links_between_zdbfb_pin_and_iopll(CDB_ATOM_NODE* iopll, unsigned short index)
{
    if (iopll == nullptr)
        l_internal_error("iopll != NULL", __LINE__);
    if (m_fpp_design == nullptr)
        l_internal_error("m_fpp_design != NULL", __LINE__);
    // The returned cluster is not used: a feedback pin takes none of the reference-clock units, so
    // no requirement follows the link.
    link_clock_pin_to_iopll(iopll, k_zdb_feedback_iport, index);
}

void CPLL_GEN6::create_links_between_all_extclk_pins_and_iopll(CDB_ATOM_NODE* iopll)
{
    if (iopll == nullptr)
        l_internal_error("iopll != NULL", __LINE__);
    // create_atom_cells makes these same two calls itself, so using this method on a PLL it has
    // handled would run the link creation a second time.
    create_links_between_extclk_pin_and_iopll(iopll, 0);
    create_links_between_extclk_pin_and_iopll(iopll, 1);
}

void CPLL_GEN6::create_links_between_extclk_pin_and_iopll(CDB_ATOM_NODE* iopll, unsigned short index)
{
    if (iopll == nullptr)
        l_internal_error("iopll != NULL", __LINE__);
    CDB_ATOM_OTERM* oterm = iopll->get_output_term_by_type(k_extclk_oport, index);
    // An absent or unconnected output returns before the design is looked at, so a missing design
    // is an error only when there is something to link.
    if (oterm == nullptr || !cdb_is_connected(oterm, CDB_TRAVERSE_HIERARCHY))
        return;
    if (m_fpp_design == nullptr)
        l_internal_error("m_fpp_design != NULL", __LINE__);

    // One external clock can feed several destinations, and each whose cell sits in an I/O cluster
    // gets its own link. The default-made iterator marks the end.
    for (CDB_ATOM_FANOUT_ITERATOR<false> it(oterm, CDB_TRAVERSE_HIERARCHY), end; it != end; ++it) {
        const CDB_ATOM_NODE* destination_node = (*it)->get_atom();
        if (destination_node == nullptr)
            l_internal_error("destination_node != NULL", __LINE__);
        const FPP_CELL* destination_cell = m_fpp_design->cell_with_payload(destination_node->get_id());
        // Destinations without a cell, and further down those whose parent is not an I/O cluster,
        // are skipped one by one; the rest of the fan-out is still visited.
        if (destination_cell == nullptr)
            continue;
        FPP_CELL* source_cell = m_fpp_design->cell_with_payload(iopll->get_id());
        if (source_cell == nullptr)
            l_internal_error("source_cell != NULL", __LINE__);
        FPP_CELL* cluster = l_parent_of_type(destination_cell, m_io_cluster_sym);
        if (cluster == nullptr)
            continue;
        const FPP_SYMBOL from_port = l_translate_oport(iopll_type(), k_extclk_oport, index);
        // The cluster end uses index 0 whatever the PLL's index is: external clock 1 links from
        // port 1 of the PLL to port 0 of the cluster. This matches create_iopll_oport_routings,
        // which brings all pins of the port to that one node.
        const FPP_SYMBOL to_port = l_translate_oport(iopll_type(), k_extclk_oport, 0);
        // The restriction that follows sits inside the loop, so an external clock that reaches no
        // I/O cluster gets neither a link nor a restriction.
        FPP_LINK::create(source_cell, from_port, cluster, to_port, false);
        // The test paths of external clocks stay open to a PLL in external-feedback mode: its
        // feedback leaves through them.
        if (!cfg_is_on("cpll_skip_removing_extclk_test", false) && !is_efb_mode(iopll))
            source_cell->add_port_restriction(from_port, m_all_extclk_sym, 0);
    }
}

// Tells whether the PLL's feedback comes from outside, which decides if its external-clock ports
// are restricted from the marked nodes.
bool CPLL_GEN6::is_efb_mode(CDB_ATOM_NODE* iopll)
{
    if (iopll == nullptr)
        l_internal_error("iopll", __LINE__);
    const int family = get_family_code();
    // These two families are judged by the compensation mode and the others by the feedback
    // setting. A new family falls through to the feedback setting unless it is added here.
    if (family == 15 || family == 54) {
        ZTL_ENUM_TYPE<CDB_PLL_COMPENSATION_MODE_ENUM> compensation_mode;
        if (!::cga_current_interface()->get_enum_data(iopll, CGA_ENUM_PLL_COMPENSATION_MODE, &compensation_mode))
            l_internal_error("::cga_current_interface()->get_enum_data( iopll, CGA_ENUM_PLL_COMPENSATION_MODE, "
                             "&compensation_mode)",
                             __LINE__);
        // Only the exact value counts: a mode of 7 gives true, while 6, the core-routing mode,
        // gives false.
        return compensation_mode.get_int_value() == k_compensation_mode_external_feedback;
    }
    ZTL_ENUM_TYPE<CDB_IOPLL_FEEDBACK_ENUM> feedback_mode;
    // As in the branch above, an unreadable setting is an internal error and is not taken as
    // false, since false would let the caller add the restriction.
    if (!::cga_current_interface()->get_enum_data(iopll, CGA_ENUM_IOPLL_FEEDBACK, &feedback_mode))
        l_internal_error("::cga_current_interface()->get_enum_data( iopll, CGA_ENUM_IOPLL_FEEDBACK, &feedback_mode)",
                         __LINE__);
    return feedback_mode.get_int_value() == k_feedback_external;
}
