/*
 * Reports on tie-off cells in two views, the placement run's own cells and links and the atom
 * netlist as it stands after the run. Both are gathered first, and if neither holds a tie-off cell
 * nothing is printed. The links collected while listing the placed cells are kept for the last
 * section, where each link's route is traced back to a clock sector. Everything goes to standard
 * output.
 */
#include "tie_off.h"

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_oterm_sys.h>
#include <cdb/cdb_atom_term.h>
#include <fpp/fpp.h>
#include <fpp/fpp_route.h>
#include <gen/host_header_tag.h>

#include <cstdio>
#include <string>
#include <vector>

// hostsim walks the netlist with the host's header iterators, which report under the program's tag.
const char* host_header_error_tag() { return "HOSTSIM"; }

namespace hostsim {

namespace {

constexpr const char* k_prefix = "dprio_tieoff_lutmask";

// Tests only the last "|"-separated part of the path, so "top|u1|dprio_tieoff_lutmask_0" matches
// when the atom is a combinational cell, while a parent of that name does not count. The 20 is the
// length of k_prefix and must change with it.
bool l_is_tie_off(const CDB_ATOM_NODE* atom)
{
    const std::string path = atom->get_string_hpath();
    const size_t bar = path.rfind('|');
    return atom->is_lcell_comb() && path.compare(bar == std::string::npos ? 0 : bar + 1, 20, k_prefix) == 0;
}

// Gives "a, b" for two names and "-" for none, so a report line never ends in a bare arrow.
std::string l_join(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& n : names)
        text += (text.empty() ? "" : ", ") + n;
    return text.empty() ? "-" : text;
}

// The sector of the last spine tap on the link's route, as "(x, y) through <tap>".
std::string l_sector_of_route(const FPP_LINK* link, const sim::device& device)
{
    std::vector<FPP_RR_NODE*> route;
    fpp_get_route(link, route);
    if (route.empty())
        return "no route";
    // Walks from the end of the route, so the first spine tap found is the last one on it. Nodes
    // with no payload, routing element or owning block are skipped.
    for (auto it = route.rbegin(); it != route.rend(); ++it) {
        const FPP_RR_NODE* node = *it;
        const sim::routing_element* re = node->has_payload() ? device.find_re(node->payload()) : nullptr;
        const sim::block* tap = re != nullptr ? device.find_block(re->owner) : nullptr;
        if (tap == nullptr || tap->element != DEV_ELEMENT_CLOCK_SPINE_TAP || !device.clock_sectors)
            continue;
        const auto [x, y] = device.clock_sectors->sector_of(re->x, re->y);
        return "sector (" + std::to_string(x) + ", " + std::to_string(y) + ") through " + tap->name;
    }
    return "no spine tap";
}

} // namespace

void print_tie_off_cells(const sim::placement_result& result, CDB_ATOM_NETLIST& netlist, const sim::device& device)
{
    // Before placement: the run's cells of tie-off cells, and their links.
    std::vector<const FPP_CELL*> cells;
    // The design can be absent, in which case only the netlist view can have entries.
    if (result.design)
        for (const FPP_CELL* c : result.design->cells())
            if (c->type() == FPP_SYMBOL::lookup("LCELL_COMB") && c->name().find(k_prefix) != std::string::npos)
                cells.push_back(c);
    std::vector<const CDB_ATOM_NODE*> after;
    for (const CDB_ATOM_NODE* atom : netlist.nodes(CDB_TRAVERSE_HIERARCHY))
        if (l_is_tie_off(atom))
            after.push_back(atom);
    if (cells.empty() && after.empty())
        return;

    std::printf("Tie-off cells before placement: %zu\n", cells.size());
    std::vector<const FPP_LINK*> links;
    for (const FPP_CELL* c : cells) {
        std::vector<std::string> plls;
        // Keeps just the links this cell drives.
        for (const FPP_LINK* l : c->get_links())
            if (l->source_cell() == c) {
                plls.push_back(l->destination_cell()->user_name());
                links.push_back(l);
            }
        std::printf("    %s (%s) -> %s\n", c->user_name().c_str(),
                    c->location() ? c->location()->name().c_str() : "not placed", l_join(plls).c_str());
    }
    std::printf("Tie-off cells after placement: %zu\n", after.size());
    for (const CDB_ATOM_NODE* atom : after) {
        std::vector<std::string> plls;
        // Counts only fanouts that reach an I/O PLL on its DPRIO clock port; the list from the
        // links above has no such filter.
        for (const CDB_ATOM_OTERM* out : atom->oterms())
            for (CDB_ATOM_FANOUT_ITERATOR<false> it(const_cast<CDB_ATOM_OTERM*>(out), CDB_TRAVERSE_HIERARCHY);
                 !it.at_end(); ++it)
                if ((*it)->get_atom()->is_iopll() && (*it)->get_port_type() == DB_IPORT_DPRIO_CLK)
                    plls.push_back((*it)->get_atom()->get_string_hpath());
        std::printf("    %s -> %s\n", atom->get_string_hpath().c_str(), l_join(plls).c_str());
    }
    // Counts links, one line each, so a PLL reached by two links appears twice.
    std::printf("PLL clock sectors: %zu\n", links.size());
    for (const FPP_LINK* l : links) {
        const FPP_CELL* pll = l->destination_cell();
        std::printf("    %s (%s): %s\n", pll->user_name().c_str(),
                    pll->location() ? pll->location()->name().c_str() : "not placed",
                    l_sector_of_route(l, device).c_str());
    }
}

} // namespace hostsim
