/*
 * Completes the generation-6 I/O model with PLL locations and the die's whole routing graph, and
 * adds a cell for each I/O PLL atom. create_device works in a fixed order: I/O, PLL and
 * reference-tree locations first, since they bring routing nodes of their own, then a node for
 * each routing element still without one, then the edges, and last the PLL input ports, which hang
 * off those nodes. The payload of a node, its routing element's gid, is what ties these passes
 * together. create_design leaves the I/O cells to the inner generation-6 module and then makes the
 * PLL cells.
 */
#include "cio/cio_gen9.h"

#include "cio/cio_on_gen6.h"

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <cdb/cdb_atom_node.h>
#include <dev/dev_die_info.h>
#include <dygr/dygr_die_info.h>
#include <dygr/dygr_place_info.h>
#include <pcc/pcc_module.h>
#include <pcc/pcc_translator.h>

#include "sim/device.h"
#include "sim/journal.h"

#include <memory>
#include <string>

namespace {

// Being marked as not returning, it lets the code after each check rely on the pointers being set.
// The line comes from the caller so that the report points at the failed check and not at this
// helper.
[[noreturn]] void l_internal_error(const char* text, int line)
{
    MSG_INTERNAL_ERROR::report(text, host_header_error_tag(), "cio_gen9", line);
}

class CIO_GEN9 : public CIO::ON_GEN6 {
public:
    const std::string& name() const override
    {
        static const std::string s_name("CIO_GEN9");
        return s_name;
    }

    bool create_device() override;
    bool create_design() override;
};

bool CIO_GEN9::create_device()
{
    if (m_fpp_device == nullptr || m_place_info == nullptr || m_die_info == nullptr)
        l_internal_error("m_fpp_device && m_place_info && m_die_info", __LINE__);
    const sim::device* device = sim::current_device();
    if (device == nullptr)
        l_internal_error("sim::current_device()", __LINE__);
    // The inner module must have the databases before it is asked to work, because attaching this
    // module to its host does not reach it.
    share_host();
    load_route_part();
    m_io->create_device();

    unsigned plls = 0, nodes = 0, port_nodes = 0;
    for (const unsigned gid : m_place_info->get_block_gids(DEV_ELEMENT_IOPLL))
        if (create_location(gid) != nullptr)
            ++plls;

    // The reference trees: a location each whose port nodes are the routing elements of its pins,
    // so that a pin's gid finds its port node and the wires on either side are its neighbours.
    unsigned trees = 0;
    // Gids from the place information are looked up in the simulated device here, so both have to
    // describe the same die.
    for (const unsigned gid : m_place_info->get_block_gids(DEV_ELEMENT_REFTREE_BAL)) {
        const sim::block* block = device->find_block(gid);
        FPP_LOCATION* location =
            m_fpp_device->create_location(PCC_TRANSLATOR::get().symbol(DEV_ELEMENT_REFTREE_BAL), block->name, gid);
        location->set_coordinates(block->x, block->y, block->z);
        for (const uint32_t re_gid : block->port_res) {
            const sim::routing_element* re = device->find_re(re_gid);
            // The port type is a plain number whose meaning depends on direction, so the direction
            // decides which of the two port enumerations it is read as.
            const FPP_SYMBOL port =
                re->port.direction == sim::port_direction::input
                    ? PCC_TRANSLATOR::get().port_symbol(static_cast<DB_INPUT_PORT_TYPE>(re->port.port_type),
                                                        re->port.index)
                    : PCC_TRANSLATOR::get().port_symbol(static_cast<DB_OUTPUT_PORT_TYPE>(re->port.port_type),
                                                        re->port.index);
            FPP_RR_NODE* node = FPP_RR_NODE::create(location, port, false, true);
            node->set_name(re->name);
            // With the routing element's gid as payload, the next pass finds this node and makes
            // no second one for the same element.
            node->set_payload(re_gid);
        }
        ++trees;
    }

    // A node for every routing element the locations did not bring, then the die's edges.
    for (const sim::routing_element& re : device->routing_elements()) {
        if (m_fpp_device->get_rr_node_by_payload(re.gid) != nullptr)
            continue;
        FPP_RR_NODE* node = FPP_RR_NODE::create(m_fpp_device, true);
        node->set_name(re.name);
        node->set_payload(re.gid);
        ++nodes;
    }
    // Edges need a pass of their own: when the first element feeds the third, the node of the
    // third must exist before the edge can be added.
    for (const sim::routing_element& re : device->routing_elements()) {
        FPP_RR_NODE* from = m_fpp_device->get_rr_node_by_payload(re.gid);
        for (const uint32_t to : re.fanout)
            from->add_fanout(m_fpp_device->get_rr_node_by_payload(to));
    }

    // The input port nodes of the PLL locations, each fed by its pin's routing element.
    for (FPP_LOCATION* location : m_fpp_device->get_locations(PCC_TRANSLATOR::get().symbol(DEV_ELEMENT_IOPLL))) {
        // A PLL location's payload is its block's gid, which leads back to the pins of the block.
        const sim::block* block = device->find_block(location->payload());
        for (const uint32_t re_gid : block->port_res) {
            const sim::routing_element* re = device->find_re(re_gid);
            if (re->port.direction != sim::port_direction::input)
                continue;
            const FPP_SYMBOL port =
                PCC_TRANSLATOR::get().port_symbol(static_cast<DB_INPUT_PORT_TYPE>(re->port.port_type), re->port.index);
            // A port node that is already there is used again and not counted, so the journal
            // figure covers only the nodes made here.
            FPP_RR_NODE* port_node = location->rr_node(port);
            if (port_node == nullptr) {
                port_node = FPP_RR_NODE::create(location, port, false, true);
                ++port_nodes;
            }
            // The port node gets no payload, so this lookup still yields the routing element's own
            // node and the edge runs from the wire into the PLL.
            m_fpp_device->get_rr_node_by_payload(re_gid)->add_fanout(port_node);
        }
    }
    sim::journal().note("module", "CIO_GEN9 create_device: " + std::to_string(plls) + " PLL locations, " +
                                      std::to_string(nodes) + " routing nodes, " + std::to_string(port_nodes) +
                                      " PLL input port nodes" +
                                      (trees != 0 ? ", " + std::to_string(trees) + " reference-tree locations" : ""));
    return true;
}

bool CIO_GEN9::create_design()
{
    if (m_fpp_design == nullptr || m_netlist == nullptr)
        l_internal_error("m_fpp_design && m_netlist", __LINE__);
    share_host();
    // The inner module writes its own journal line for the I/O cells, so the count below covers
    // PLL cells alone.
    m_io->create_design();
    unsigned cells = 0;
    for (CDB_ATOM_NODE* atom : m_netlist->nodes(CDB_TRAVERSE_HIERARCHY))
        if (atom->is_iopll()) {
            create_cell(atom);
            ++cells;
        }
    sim::journal().note("module", "CIO_GEN9 create_design: " + std::to_string(cells) + " I/O PLL cells");
    return true;
}

} // namespace

namespace CIO {

PCC_MODULE* create_gen9_module() { return new CIO_GEN9(); }

} // namespace CIO
