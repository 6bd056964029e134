/*
 * Turns a netlist and a placed design into sorted lines of text, so the order in which atoms or
 * cells are walked does not show. netlist_text walks the hierarchy and reports connections from
 * the sink side, one input terminal at a time; placement_text writes one line per cell.
 * hierarchy_atoms keeps the walk order and hands out pointers to atoms it does not own.
 */
#include "sim/netlist_text.h"

#include "sim/parameters.h"

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <dsym/dsym.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>

#include <algorithm>

namespace sim {

namespace {

std::string l_end(const std::string& path, const std::string& port, unsigned index)
{
    return path + ":" + port + "[" + std::to_string(index) + "]";
}

} // namespace

std::vector<std::string> netlist_text(CDB_ATOM_NETLIST& top)
{
    std::vector<std::string> lines;
    for (CDB_ATOM_NODE* atom : top.nodes(CDB_TRAVERSE_HIERARCHY)) {
        const std::string path = atom->get_string_hpath();
        lines.push_back("atom " + path + " type=" + dsym_enum_to_string(atom->get_atom_type()));
        for (const std::string& p : parameters_dump(atom))
            lines.push_back("atom " + path + " " + p);
        for (const CDB_ATOM_ITERM* in : atom->iterms()) {
            // A hidden input leaves out both its conn and its tie line.
            if (in->is_hidden())
                continue;
            const std::string sink = l_end(path, in->get_port_symbol().name(), in->get_port_index());
            // Each input asks for its driver across the hierarchy, so an output feeding 3 visible
            // inputs gives three conn lines and an input without a driver gives none.
            if (const CDB_ATOM_OTERM* out = in->get_source(CDB_TRAVERSE_HIERARCHY))
                lines.push_back("conn " +
                                l_end(out->get_atom()->get_string_hpath(), out->get_port_symbol().name(),
                                      out->get_port_index()) +
                                " -> " + sink);
            if (in->has_constant_tie())
                lines.push_back("tie " + sink + " = " + (in->get_tie_value() ? "1" : "0"));
        }
    }
    // The order is by character, so atom a10 comes before atom a2.
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::string> placement_text(const FPP_DESIGN& design)
{
    std::vector<std::string> lines;
    for (const FPP_CELL* c : design.cells()) {
        const std::string& name = c->user_name().empty() ? c->name() : c->user_name();
        lines.push_back("cell " + name + " (" + c->type().c_str() + ") -> " +
                        (c->location() ? c->location()->name() : std::string("not placed")));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<CDB_ATOM_NODE*> hierarchy_atoms(CDB_ATOM_NETLIST& top)
{
    std::vector<CDB_ATOM_NODE*> atoms;
    for (CDB_ATOM_NODE* atom : top.nodes(CDB_TRAVERSE_HIERARCHY))
        atoms.push_back(atom);
    return atoms;
}

} // namespace sim
