/*
 * Gives the placer what it needs to place and route constant cells that drive I/O PLL DPRIO
 * clocks: sites and a routing graph on the device, cells and links in the design, then a
 * first-free placement for cells still without a site. The steps share no variables and meet
 * through the device and design: the same type and port symbols name both sides, and payloads
 * carry gids or atom ids. The network must be added before cells are placed, since it creates the
 * look-up-table locations searched there.
 */
#include "sim/core_clock_cells.h"

#include "sim/device.h"
#include "sim/journal.h"

#include <cdb/cdb_atom_netlist_sys.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_oterm_sys.h>
#include <cdb/cdb_atom_term.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <pcc/pcc_translator.h>

#include <string>
#include <unordered_map>

namespace sim {

namespace {

FPP_SYMBOL l_lut_type() { return PCC_TRANSLATOR::get().symbol(DEV_ELEMENT_LCELL_COMB); }

// Decides which elements become free-standing wires; fan-out into an element without a node here
// is dropped, not bridged.
bool l_is_clock_network_wire(const routing_element& re)
{
    return re.element == DEV_ELEMENT_CORE_CLOCK_RE || re.element == DEV_ELEMENT_CLOCK_SPINE_TAP_RE;
}

} // namespace

unsigned add_core_clock_network(FPP_DEVICE& device)
{
    const sim::device* model = current_device();
    const DEV_DEVICE* dev = DMGR_UTILITY::get_current_device();
    if (model == nullptr || dev == nullptr || !dev->get_die_info()->is_part_loaded(DEV_DIE_PART_ROUTE))
        return 0;
    const PCC_TRANSLATOR& translator = PCC_TRANSLATOR::get();
    const FPP_SYMBOL out_port = translator.port_symbol(DB_OPORT_COMBOUT, 0);
    const FPP_SYMBOL dprio_port = translator.port_symbol(DB_IPORT_DPRIO_CLK, 0);
    // Holds just the nodes made in this call, so ones the device already had are neither counted
    // nor joined again.
    std::unordered_map<uint32_t, FPP_RR_NODE*> node_of;   // RE gid -> its node
    for (const block& b : model->blocks()) {
        if (b.element == DEV_ELEMENT_LCELL_COMB) {
            const uint32_t out = model->port_re(b.gid, port_direction::output, DB_OPORT_COMBOUT, 0);
            if (out == no_gid || device.get_location_by_payload(b.gid) != nullptr)
                continue;
            FPP_LOCATION* location = device.create_location(l_lut_type(), b.name, b.gid);
            location->set_coordinates(b.x, b.y, b.z);
            FPP_RR_NODE* node = FPP_RR_NODE::create(location, out_port, false, true);
            // The node carries the routing element's gid while its location carries the block's
            // gid; the joining pass matches on the former.
            node->set_payload(out);
            node_of[out] = node;
        } else if (b.element == DEV_ELEMENT_IOPLL) {
            const uint32_t pin = model->port_re(b.gid, port_direction::input, DB_IPORT_DPRIO_CLK, 0);
            FPP_LOCATION* location = device.get_location_by_payload(b.gid);
            // PLL locations are looked up, not created, so a PLL the modules left out gets no pin
            // node.
            if (pin == no_gid || location == nullptr || location->rr_node(dprio_port) != nullptr)
                continue;
            FPP_RR_NODE* node = FPP_RR_NODE::create(location, dprio_port, false, true);
            node->set_payload(pin);
            node_of[pin] = node;
        }
    }
    for (const routing_element& re : model->routing_elements())
        if (l_is_clock_network_wire(re) && device.get_rr_node_by_payload(re.gid) == nullptr) {
            FPP_RR_NODE* node = FPP_RR_NODE::create(&device, true);
            node->set_payload(re.gid);
            node->set_name(re.name);
            node_of[re.gid] = node;
        }
    // Joining needs a second pass because a fan-out may name an element listed later. With nodes
    // for 5 and 9 only, element 5 with fan-out {9, 12} gets the single edge 5 -> 9.
    for (const routing_element& re : model->routing_elements()) {
        const auto from = node_of.find(re.gid);
        if (from == node_of.end())
            continue;
        for (const uint32_t next : re.fanout)
            if (const auto to = node_of.find(next); to != node_of.end())
                from->second->add_fanout(to->second);
    }
    if (!node_of.empty())
        journal().note("placement", "core clock network: " + std::to_string(node_of.size()) + " routing nodes");
    return static_cast<unsigned>(node_of.size());
}

std::vector<FPP_CELL*> add_tie_off_cells(CDB_ATOM_NETLIST& netlist, FPP_DESIGN& design)
{
    const PCC_TRANSLATOR& translator = PCC_TRANSLATOR::get();
    const FPP_SYMBOL out_port = translator.port_symbol(DB_OPORT_COMBOUT, 0);
    const FPP_SYMBOL dprio_port = translator.port_symbol(DB_IPORT_DPRIO_CLK, 0);
    std::vector<FPP_CELL*> made;
    unsigned links = 0;
    for (CDB_ATOM_NODE* atom : netlist.nodes(CDB_TRAVERSE_HIERARCHY)) {
        if (!atom->is_lcell_comb())
            continue;
        FPP_CELL* cell = design.cell_with_payload(atom->get_id());
        for (const CDB_ATOM_OTERM* out : atom->oterms())
            for (CDB_ATOM_FANOUT_ITERATOR<false> it(const_cast<CDB_ATOM_OTERM*>(out), CDB_TRAVERSE_HIERARCHY);
                 !it.at_end(); ++it) {
                const CDB_ATOM_ITERM* sink = *it;
                const CDB_ATOM_NODE* pll = sink->get_atom();
                if (!pll->is_iopll() || sink->get_port_type() != DB_IPORT_DPRIO_CLK || sink->get_port_index() != 0)
                    continue;
                FPP_CELL* pll_cell = design.cell_with_payload(pll->get_id());
                // Tested before the driver's cell is created, so an atom whose PLLs all lack cells
                // gets none itself.
                if (pll_cell == nullptr)
                    continue;
                if (cell == nullptr) {
                    cell = design.create_cell(translator.symbol(atom->get_basic_type()), atom->get_string_hpath(),
                                              atom->get_id());
                    made.push_back(cell);
                }
                FPP_LINK::create_unless_exists(cell, out_port, pll_cell, dprio_port, false);
                // Counts qualifying connections, including those whose link existed already. One
                // new cell driving two PLLs is journalled as 1 made, 2 links.
                ++links;
            }
    }
    if (links != 0)
        journal().note("placement", "tie-off cells: " + std::to_string(made.size()) + " made, " +
                                        std::to_string(links) + " links to DPRIO clocks");
    return made;
}

std::vector<FPP_CELL*> place_tie_off_cells(const std::vector<FPP_CELL*>& cells, FPP_DEVICE& device)
{
    std::vector<FPP_CELL*> left;
    const std::vector<FPP_LOCATION*>& sites = device.get_locations(l_lut_type());
    // Moves only forward, relying on a placed cell showing up in its site's list. With site A
    // taken and B and C free, cells x, y, z give x -> B, y -> C, and z is left over.
    size_t next = 0;
    for (FPP_CELL* cell : cells) {
        if (cell->location() != nullptr)
            continue;
        while (next < sites.size() && !sites[next]->get_cells().empty())
            ++next;
        if (next == sites.size()) {
            left.push_back(cell);
            continue;
        }
        cell->set_location(sites[next]);
        journal().note("placement", "\"" + cell->name() + "\" -> \"" + sites[next]->name() + "\" (tie-off cell)");
    }
    return left;
}

} // namespace sim
