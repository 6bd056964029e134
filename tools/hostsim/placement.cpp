/*
 * Places the loaded design with the modules that the roster library creates, and prints what came
 * of it. run_placement loads the legality plug-ins, creates the modules for the device's family,
 * hands the design's script and constraints to sim::placement_run, and then picks report sections
 * by the modules that registered. The print helpers read the finished result, its device and
 * design, and the debug lines that the modules left in the journal, so they come after the run. A
 * script file is read beforehand into pairs and a parallel list of sources, which lets a refused
 * entry be traced to where it was written.
 */
#include "placement.h"

#include "tie_off.h"

#include <cfg/cfg.h>
#include <zsym/zsym.h>
#include <fpp/fpp_route.h>
#include <cga/cdb_atom_dynamic.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_netlist.h>
#include <cut/cut_atom_legality.h>
#include <fpp/fpp.h>
#include <pcc/pcc_env.h>
#include <pcc/pcc_module.h>
#include <sim/netlist_text.h>
#include <sim/placement_run.h>
#include <sim/journal.h>
#include <sim/promotion_rules.h>

#include <dlfcn.h>

#include <algorithm>
#include <optional>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace hostsim {

namespace {

// A null value prints as "-", so a column in the report is never left blank.
std::string l_value(const FPP_VAL& v) { return v.is_null() ? "-" : v.text(); }

// One resource as a line of text, its shape chosen by kind: a range gives "NAME range 0..3", a
// constant its value and capacity as "NAME constant 5 x2", an option the list of its values.
std::string l_resource(const FPP_RESOURCE& r)
{
    const std::string name = r.symbol().text();
    switch (r.kind()) {
    case FPP_RESOURCE::RANGE:
        return name + " range " + std::to_string(r.low()) + ".." + std::to_string(r.high());
    case FPP_RESOURCE::CONSTANT:
        return name + " constant " + l_value(r.value()) + " x" + std::to_string(r.capacity());
    case FPP_RESOURCE::OPTION: {
        std::string text = name + " option";
        for (const FPP_VAL& o : r.options())
            text += " " + l_value(o);
        return text;
    }
    case FPP_RESOURCE::SIMPLE:
        // A simple resource leaves the switch for the plain "NAME value" form below. With no
        // default case, compilers can warn when a new kind is not handled here.
        break;
    }
    return name + " " + l_value(r.value());
}

// A port node by its port, a wire node by its name; a wire without one by its attributes.
std::string l_node_name(const FPP_RR_NODE* n)
{
    if (!n->name().empty())
        return n->name();
    // The "wire" form is left for a node with no name, no location and at least one attribute, as
    // in "wire A B". A nameless node without attributes has nothing better to show than its port.
    if (n->location() != nullptr || n->attributes().empty())
        return n->port().text();
    std::string text = "wire";
    for (const FPP_SYMBOL& a : n->attributes())
        text += " " + a.text();
    return text;
}

// Joins the nodes with commas and puts the location's name in front where a node has one, as in
// "LOC.PORT, wire A". An empty list gives "-", so "from -" in the report means no fan-in.
std::string l_node_names(const std::vector<FPP_RR_NODE*>& nodes)
{
    std::string text;
    for (const FPP_RR_NODE* n : nodes) {
        text += text.empty() ? "" : ", ";
        text += (n->location() ? n->location()->name() + "." : std::string()) + l_node_name(n);
    }
    return text.empty() ? "-" : text;
}

// Lists the locations of one type with their resources and routing nodes, and for each node its
// neighbours on both sides. Prints nothing at all when the type's symbol is null; a known type
// without locations still prints a count of 0.
void l_print_locations(const FPP_DEVICE& device, const char* type)
{
    const FPP_SYMBOL symbol = FPP_SYMBOL::lookup(type);
    if (symbol.is_null())
        return;
    const auto& locations = device.get_locations(symbol);
    std::printf("%s locations: %zu\n", type, locations.size());
    for (const FPP_LOCATION* l : locations) {
        std::printf("    %s (gid %u)\n", l->name().c_str(), l->payload());
        for (const FPP_RESOURCE* r : l->resources())
            std::printf("        resource %s\n", l_resource(*r).c_str());
        for (const FPP_RR_NODE* n : l->rr_nodes()) {
            std::string attributes;
            for (const FPP_SYMBOL& a : n->attributes())
                attributes += " [" + a.text() + "]";
            std::printf("        node %s%s: from %s; to %s\n", l_node_name(n).c_str(), attributes.c_str(),
                        l_node_names(n->fanins()).c_str(), l_node_names(n->fanouts()).c_str());
        }
    }
}

// The I/O cluster locations that carry a resource, with their resources and routing nodes.
void l_print_clusters_with(const FPP_DEVICE& device, const char* resource)
{
    const FPP_SYMBOL cluster = FPP_SYMBOL::lookup("IO_CLUSTER");
    const FPP_SYMBOL symbol = FPP_SYMBOL::lookup(resource);
    if (cluster.is_null() || symbol.is_null())
        return;
    // Collected before printing because the heading carries the number of matches.
    std::vector<const FPP_LOCATION*> with;
    for (const FPP_LOCATION* l : device.get_locations(cluster))
        if (l->has_resource(symbol))
            with.push_back(l);
    std::printf("IO_CLUSTER locations with %s: %zu\n", resource, with.size());
    for (const FPP_LOCATION* l : with) {
        std::printf("    %s (gid %u)\n", l->name().c_str(), l->payload());
        for (const FPP_RESOURCE* r : l->resources())
            std::printf("        resource %s\n", l_resource(*r).c_str());
        for (const FPP_RR_NODE* n : l->rr_nodes())
            std::printf("        node %s: from %s; to %s\n", l_node_name(n).c_str(), l_node_names(n->fanins()).c_str(),
                        l_node_names(n->fanouts()).c_str());
    }
}

// Every link of the design and every requirement of its cells, in creation order.
void l_print_links_and_requirements(const FPP_DESIGN& design)
{
    std::printf("Links: %zu\n", design.links().size());
    for (const FPP_LINK* k : design.links())
        std::printf("    %s.%s -> %s.%s%s\n", k->source_cell()->user_name().c_str(), k->source_port().c_str(),
                    k->destination_cell()->user_name().c_str(), k->destination_port().c_str(),
                    k->is_optional() ? " (optional)" : "");
    // The requirements hang on the cells and have no list of their own, so one pass adds them up
    // for the heading and a second prints them.
    size_t count = 0;
    for (const FPP_CELL* c : design.cells())
        count += c->requirements().size();
    std::printf("Requirements: %zu\n", count);
    for (const FPP_CELL* c : design.cells())
        for (const FPP_REQUIREMENT& r : c->requirements())
            std::printf("    %s: %s %s x%d\n", c->user_name().c_str(), r.symbol().c_str(), l_value(r.value()).c_str(),
                        r.count());
}

// Where every cell went, or that it was not placed; after a failed search, the constraint the
// placer reported (the posted message says why in words).
void l_print_cells(const sim::placement_result& result)
{
    // Dereferenced without a test: the caller must have checked that the result has a design,
    // which a run that stopped early may lack.
    const FPP_DESIGN& design = *result.design;
    std::printf("Cells: %zu\n", design.cells().size());
    for (const FPP_CELL* c : design.cells())
        std::printf("    %s (%s) -> %s\n", c->user_name().c_str(), c->type().c_str(),
                    c->location() ? c->location()->name().c_str() : "not placed");
    // Present when the search failed on a constraint. A link is shown by its two ends and a
    // requirement by its symbol; a cell pointer that is null prints as "-".
    if (const auto& f = result.failed_constraint) {
        std::printf("Failed constraint: %s", f->kind == FPP_FAILED_CONSTRAINT::LINK ? "link" : "requirement");
        if (f->kind == FPP_FAILED_CONSTRAINT::LINK)
            std::printf(" %s.%s -> %s.%s", f->source_cell ? f->source_cell->user_name().c_str() : "-",
                        f->source_port.c_str(), f->destination_cell ? f->destination_cell->user_name().c_str() : "-",
                        f->destination_port.c_str());
        else
            std::printf(" %s", f->symbol.c_str());
        std::printf(" of cell %s (mark %d, %zu location(s) tried)\n", f->cell ? f->cell->user_name().c_str() : "-",
                    f->mark, f->locations.size());
    }
}

// What the modules asked of each cell: requirements, port restrictions and qualifications, and
// the links that start at it.
void l_print_cell_constraints(const FPP_DESIGN& design)
{
    std::printf("Cell constraints:\n");
    for (const FPP_CELL* c : design.cells()) {
        // Cells that nothing was asked of are left out, which keeps the list short.
        if (c->requirements().empty() && c->port_restrictions().empty() && c->port_qualifications().empty() &&
            c->get_links().empty())
            continue;
        std::printf("    %s (%s)\n", c->user_name().c_str(), c->type().c_str());
        for (const FPP_REQUIREMENT& r : c->requirements())
            std::printf("        requires %s x%d\n", r.symbol().c_str(), r.count());
        for (const FPP_PORT_RESTRICTION& r : c->port_restrictions())
            std::printf("        restricts %s off %s (mode %d)\n", r.port.c_str(), r.attribute.c_str(), r.mode);
        for (const FPP_PORT_QUALIFICATION& q : c->port_qualifications())
            std::printf("        qualifies %s %s\n", q.port.c_str(), q.qualification.c_str());
        // A cell's links are filtered to those that start at it, so a link appears once, under its
        // source. A cell whose links all end at it, with no other constraint, shows just its
        // heading.
        for (const FPP_LINK* l : c->get_links())
            if (l->source_cell() == c)
                std::printf("        link %s -> %s.%s\n", l->source_port().c_str(),
                            l->destination_cell()->user_name().c_str(), l->destination_port().c_str());
    }
}

// The resources of the locations of a type that have any.
void l_print_resourced_locations(const FPP_DEVICE& device, const char* type)
{
    const FPP_SYMBOL symbol = FPP_SYMBOL::lookup(type);
    if (symbol.is_null())
        return;
    // Unlike l_print_locations this gives no count, and the heading is printed even when no
    // location of the type has a resource.
    std::printf("%s locations with resources:\n", type);
    for (const FPP_LOCATION* l : device.get_locations(symbol)) {
        if (l->resources().empty())
            continue;
        std::printf("    %s (gid %u)\n", l->name().c_str(), l->payload());
        for (const FPP_RESOURCE* r : l->resources())
            std::printf("        resource %s\n", l_resource(*r).c_str());
    }
}

// What the reference-clock module made of the device: each site as the module's index sees it
// (its debug text at create_device), the windows skipped over 3 V lanes, and every window (group
// location) with its sites, tile count and lanes.
// The reference-clock module's design side: each reference-clock cell with the atom feeding its
// pin input (or its cascade input) and its loop-back and neighbour links, each cascade group with
// its members, and each reference-clock group cell with NUM_TILES, members, lanes and location.
void l_print_refclk_design(const FPP_DESIGN& design)
{
    // The symbols are looked up once and compared with each cell's type. Without the input or
    // group symbol there is nothing to report; a null cascade-group symbol merely leaves the
    // cascade list empty.
    const FPP_SYMBOL refclk_input = FPP_SYMBOL::lookup("REFCLK_INPUT");
    const FPP_SYMBOL pll_group = FPP_SYMBOL::lookup("REFCLK_PLL_GROUP");
    const FPP_SYMBOL group_type = FPP_SYMBOL::lookup("REFCLK_GROUP");
    if (refclk_input.is_null() || group_type.is_null())
        return;
    auto where = [](const FPP_CELL* c) { return c->location() != nullptr ? c->location()->name() : std::string("-"); };
    // One pass sorts the cells into three lists, keeping the design's order within each, because
    // the sections are printed separately and two of them start with a count.
    std::vector<const FPP_CELL*> cells, groups, cascades;
    for (const FPP_CELL* c : design.cells()) {
        if (c->type() == refclk_input)
            cells.push_back(c);
        else if (c->type() == group_type)
            groups.push_back(c);
        else if (!pll_group.is_null() && c->type() == pll_group)
            cascades.push_back(c);
    }
    std::printf("Reference-clock cells: %zu\n", cells.size());
    for (const FPP_CELL* c : cells) {
        std::printf("    %s ->", c->name().c_str());
        // Goes through all links of the design for each cell and takes both directions, so a link
        // between two reference-clock cells appears under both.
        for (const FPP_LINK* l : design.links())
            if (l->source_cell() == c || l->destination_cell() == c)
                std::printf(" %s.%s>%s.%s", l->source_cell()->name().c_str(), l->source_port().c_str(), l->destination_cell()->name().c_str(),
                            l->destination_port().c_str());
        std::printf(" at %s\n", where(c).c_str());
    }
    for (const FPP_CELL* g : cascades) {
        std::printf("    group %s:", g->name().c_str());
        // Children are general design elements; the cast lets cells through and passes over other
        // kinds.
        for (const FPP_DESIGN_ELEMENT* child : g->children())
            if (const auto* cc = dynamic_cast<const FPP_CELL*>(child))
                std::printf(" %s", cc->name().c_str());
        std::printf("\n");
        // The cascade links into the group's members from outside it.
        for (const FPP_LINK* l : design.links())
            if (l->destination_cell()->parent() == g && l->source_cell()->parent() != g)
                std::printf("        link %s.%s > %s.%s\n", l->source_cell()->name().c_str(), l->source_port().c_str(),
                            l->destination_cell()->name().c_str(), l->destination_port().c_str());
    }
    std::printf("Reference-clock groups: %zu\n", groups.size());
    for (const FPP_CELL* g : groups) {
        const FPP_REQUIREMENT* tiles = g->requirement(FPP_SYMBOL::lookup("NUM_TILES"));
        // Prints -1 when the group has no NUM_TILES requirement or its value is no integer.
        std::printf("    %s NUM_TILES %d:", g->name().c_str(),
                    tiles != nullptr && tiles->value().is_int() ? tiles->value().as_int() : -1);
        for (const FPP_DESIGN_ELEMENT* child : g->children())
            if (const auto* cc = dynamic_cast<const FPP_CELL*>(child))
                std::printf(" %s", cc->name().c_str());
        size_t lanes = 0;
        // Counts the links that start at the group cell itself; links of its children do not add
        // to the lane count.
        for (const FPP_LINK* l : design.links())
            lanes += l->source_cell() == g ? 1 : 0;
        std::printf("; %zu lanes; at %s\n", lanes, where(g).c_str());
    }
}

// Puts together two sources: sites and skipped windows come from the "CPLL" debug lines in the
// journal, the windows themselves from the device's group locations. The debug level must be
// raised before the placement run, as run_placement does; text that was not recorded then cannot
// be recovered here.
void l_print_refclk(const FPP_DEVICE& device)
{
    const FPP_SYMBOL refclk_input = FPP_SYMBOL::lookup("REFCLK_INPUT");
    if (refclk_input.is_null())
        return;
    const std::string site_prefix = "REFCLK_INPUT_GEN6: site ";
    // Skipped windows span several journal lines. A "Skipping creation" line opens an empty entry,
    // and later lines that begin with a tab and a space are added to the newest entry, less those
    // two characters: "\t A" then "\t B" gives "A B". The result depends on journal order, and
    // such a line before the first opening is ignored.
    std::vector<std::string> sites, skipped;
    for (const sim::debug_line& line : sim::journal().debug) {
        if (line.tag != "CPLL")
            continue;
        if (line.text.starts_with(site_prefix))
            sites.push_back(line.text.substr(site_prefix.size()));
        else if (line.text.starts_with("Skipping creation of REFCLK_GRP"))
            skipped.emplace_back();
        else if (line.text.starts_with("\t ") && !skipped.empty())
            skipped.back() += (skipped.back().empty() ? "" : " ") + line.text.substr(2);
    }
    std::printf("Reference-clock sites: %zu\n", sites.size());
    for (const std::string& site : sites)
        std::printf("    %s\n", site.c_str());
    const FPP_SYMBOL group = FPP_SYMBOL::lookup("REFCLK_GROUP");
    // The conditional yields a temporary vector in both cases, and binding it to a const reference
    // keeps it alive to the end of the function.
    const auto& windows = group.is_null() ? std::vector<FPP_LOCATION*>() : device.get_locations(group);
    std::printf("Reference-clock windows: %zu\n", windows.size());
    for (const FPP_LOCATION* w : windows) {
        std::string members;
        // A window may have children of other types; those that have the input type are named as
        // its sites.
        for (const FPP_LOCATION* child : w->children())
            if (child->has_type(refclk_input))
                members += " " + child->name();
        const FPP_RESOURCE* tiles = w->resource(FPP_SYMBOL("NUM_TILES"));
        const FPP_RR_NODE* to_lanes = w->rr_node(FPP_SYMBOL("REFCLK2LANE"));
        const FPP_VAL count = tiles != nullptr ? tiles->value() : FPP_VAL();
        // The temporary string from to_string lives until the whole printf call is done, so its
        // c_str() stays valid there. A missing or non-integer tile count prints as "-", and a
        // window without a REFCLK2LANE node counts 0 lanes.
        std::printf("    %s NUM_TILES %s:%s; %zu lanes\n", w->name().c_str(),
                    count.is_int() ? std::to_string(count.as_int()).c_str() : "-", members.c_str(),
                    to_lanes != nullptr ? to_lanes->fanouts().size() : size_t(0));
    }
    for (const std::string& lanes : skipped)
        std::printf("    skipped (a 3V lane): %s\n", lanes.c_str());
}

// The reference-clock networks the module built after placement (its level-2 debug text): each
// with its kind, first and last tile, driver tile and pin, direction and atoms at their sites; on
// families 28 and 29 its atoms' sites with pair, parity and zipper side and the corner copies; why
// none was built, when it says so; and (with "refclk_dump_connection_created" on) every connection
// the wiring made or refused.
void l_print_refclk_networks()
{
    // These prefixes must match the module's debug text character for character. They are cut off
    // before printing, and a "CPLL" line that matches none of the tests is left out without
    // notice.
    const std::string network_prefix = "REFCLK_INPUT_GEN6: network ";
    const std::string tb_prefix = "REFCLK_INPUT_GEN6: tb ";
    const std::string not_built_prefix = "REFCLK_INPUT_GEN6: networks not built: ";
    std::vector<std::string> networks, tb, not_built, links;
    for (const sim::debug_line& line : sim::journal().debug) {
        if (line.tag != "CPLL")
            continue;
        if (line.text.starts_with(network_prefix))
            networks.push_back(line.text.substr(network_prefix.size()));
        else if (line.text.starts_with(tb_prefix))
            tb.push_back(line.text.substr(tb_prefix.size()));
        else if (line.text.starts_with(not_built_prefix))
            not_built.push_back(line.text.substr(not_built_prefix.size()));
        else if (line.text.starts_with("connecting ") || line.text.starts_with("REFCLK_INPUT: refused "))
            links.push_back(line.text);
    }
    std::printf("Reference-clock networks: %zu\n", networks.size());
    for (const std::string& n : networks)
        std::printf("    %s\n", n.c_str());
    for (const std::string& t : tb)
        std::printf("    %s\n", t.c_str());
    for (const std::string& why : not_built)
        std::printf("    not built: %s\n", why.c_str());
    // The section appears only when connection lines were recorded, so no heading with a count of
    // 0 is printed. These lines keep their full text because the opening words tell a made
    // connection from a refused one.
    if (!links.empty()) {
        std::printf("Reference-clock links: %zu\n", links.size());
        for (const std::string& l : links)
            std::printf("    %s\n", l.c_str());
    }
}

// The reference trees: the nodes marked where buffers meet, each tree's central node, the chains
// of trees, the routes of the reference-clock links, the tree atoms and the second design pass.
void l_print_reference_trees(const FPP_DEVICE& device, const FPP_DESIGN& design, CDB_ATOM_NETLIST& netlist,
                             const sim::placement_result& result)
{
    // With no such type, or no location of it, the whole section is left out, including the note
    // on the second design pass.
    const FPP_SYMBOL tree_type = FPP_SYMBOL::lookup("REFTREE_BAL");
    if (tree_type.is_null() || device.get_locations(tree_type).empty())
        return;
    const FPP_SYMBOL buffer = FPP_SYMBOL::lookup("REFTREE_BUFFER");
    std::printf("Reference-tree buffer nodes:\n");
    for (const FPP_RR_NODE* n : device.rr_nodes())
        if (!buffer.is_null() && n->has_attribute(buffer))
            std::printf("    %s\n", l_node_name(n).c_str());
    // A central node by its first input's feeder, which is named after its tree.
    std::unordered_map<const FPP_RR_NODE*, const FPP_LOCATION*> tree_of_central;
    std::printf("Reference-tree central nodes:\n");
    for (const FPP_RR_NODE* n : device.rr_nodes()) {
        // The first fan-in gives the central node its tree, so a node without fan-ins cannot be
        // assigned and is skipped.
        if (n->name() != "CENTRAL_NODE" || n->fanins().empty())
            continue;
        std::string attributes;
        for (const FPP_SYMBOL& a : n->attributes())
            attributes += (attributes.empty() ? "" : " ") + a.text();
        // Keeps the feeder's name up to the first "|": "T1|IN0" prints as "T1". Without a "|" the
        // find gives npos and the whole name is printed.
        std::printf("    %s: in %s; out %s; %s\n", n->fanins()[0]->name().substr(0, n->fanins()[0]->name().find('|')).c_str(),
                    l_node_names(n->fanins()).c_str(), l_node_names(n->fanouts()).c_str(), attributes.c_str());
        for (const FPP_LOCATION* l : device.get_locations(tree_type))
            if (n->fanins()[0]->name().rfind(l->name() + "|", 0) == 0)
                tree_of_central[n] = l;
    }
    // Chains: a tree's BTM and TP output wires lead, through a feeder, to the central node of a
    // tree further right in its row.
    std::printf("Reference-tree chains:\n");
    for (const FPP_LOCATION* l : device.get_locations(tree_type)) {
        const FPP_RR_NODE* central = nullptr;
        // The map runs from central node to tree, so finding a tree's central node means searching
        // its values. A tree that has none is skipped, as it has no chain to follow.
        for (const auto& [c, at] : tree_of_central)
            if (at == l)
                central = c;
        if (central == nullptr)
            continue;
        // Follows exactly three hops: central node to output wire, wire to feeder, feeder to the
        // next central node. A line is printed for each path found, so two wires that reach the
        // same tree give two lines.
        for (const FPP_RR_NODE* out : central->fanouts())
            for (const FPP_RR_NODE* feeder : out->fanouts())
                for (const FPP_RR_NODE* next : feeder->fanouts()) {
                    const auto it = tree_of_central.find(next);
                    // Keeps a target that is another tree with a larger x and the same y, which
                    // drops paths that lead back, to the left or into another row.
                    if (it != tree_of_central.end() && it->second != l && it->second->x() > l->x() &&
                        it->second->y() == l->y())
                        std::printf("    %s -> %s\n", l->name().c_str(), it->second->name().c_str());
                }
    }
    std::printf("Reference-clock routes%s:\n", result.second_pass ? " (first placement)" : "");
    // Routes saved from the first pass, already labelled with their link's text.
    for (const auto& [link, routes] : result.first_pass_routes)
        for (const std::vector<FPP_RR_NODE*>& route : routes)
            std::printf("    %s: %s\n", link.c_str(), l_node_names(route).c_str());
    // After a second pass the design's links are not asked, because the heading speaks of the
    // first placement; an empty list takes their place. Without a second pass the routes are read
    // from the links directly.
    for (const FPP_LINK* link : result.second_pass ? std::vector<FPP_LINK*>{} : design.links())
        for (const std::vector<FPP_RR_NODE*>& route : fpp_get_routes(*link))
            std::printf("    %s -> %s.%s: %s\n", link->source_cell()->user_name().c_str(),
                        link->destination_cell()->user_name().c_str(), link->destination_port().c_str(),
                        l_node_names(route).c_str());
    std::printf("Reference-tree atoms:\n");
    const ZSYM params = ZSYM::use_namespace(zsym_get_debug_string(7));
    for (CDB_ATOM_NODE* atom : sim::hierarchy_atoms(netlist)) {
        if (atom->get_basic_type() != CDB_ATOM_BASIC_TYPE_REFTREE_BAL)
            continue;
        const CDB_ATOM_DYNAMIC* d = CDB_ATOM_DYNAMIC::of(atom);
        const ZSYM mode_value = d->get_enum_parameter_value(ZSYM::use(params, "MODE"));
        const std::string mode = mode_value.is_null() ? "-" : mode_value.name();
        // Cells and atoms are tied by number: a cell's payload is its atom's id. An atom without a
        // cell, or with a cell that has no location, is shown at "-".
        const FPP_CELL* cell = design.cell_with_payload(atom->get_id());
        std::printf("    %s: MODE %s WIDTH %u SOURCE %u INDEX %u at %s\n", atom->get_string_hpath().c_str(),
                    mode.c_str(), d->get_uint_parameter_value(ZSYM::use(params, "WIDTH")),
                    d->get_uint_parameter_value(ZSYM::use(params, "SOURCE")),
                    d->get_uint_parameter_value(ZSYM::use(params, "INDEX")),
                    cell != nullptr && cell->location() != nullptr ? cell->location()->name().c_str() : "-");
    }
    std::printf("Second design pass: %s\n", result.second_pass ? "ran" : "not needed");
    // The cells of the second pass with the location each got, or "-", and the requirements they
    // carry.
    for (const FPP_CELL* cell : result.second_pass_cells) {
        std::printf("    cell %s (%s) at %s", cell->name().c_str(), cell->type().c_str(),
                    cell->location() != nullptr ? cell->location()->name().c_str() : "-");
        for (const FPP_REQUIREMENT& r : cell->requirements())
            std::printf(" requires %s", r.symbol().c_str());
        std::printf("\n");
    }
    for (const std::string& l : result.second_pass_optional_links)
        std::printf("    optional link %s\n", l.c_str());
}

} // namespace

// Reads a script of "cell -> location" lines, all or nothing: both outputs are assigned after the
// whole file has passed, so on false they keep their old contents and *error says why, with the
// line where there is one. Pairs keep file order, and sources[i] tells where placement[i] was
// written.
bool read_placement_file(const std::string& path, std::vector<std::pair<std::string, std::string>>* placement,
                         std::vector<std::string>* sources, std::string* error)
{
    // A directory opens as a stream and reads as nothing: it is no file to read.
    std::error_code ec;
    std::ifstream in;
    // The directory test comes first because a stream opened on a directory can look open. The
    // error code is there to keep the test from throwing; a path that does not exist goes on to
    // open and fails there.
    if (!std::filesystem::is_directory(path, ec))
        in.open(path);
    if (!in.is_open()) {
        *error = path + ": cannot be read";
        return false;
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<std::string> where_read;
    std::set<std::string> cells;
    // Strips blanks, tabs and carriage returns from both ends, so files with CRLF line ends read
    // the same. A tab in the middle of a line stays and is refused below as a control character.
    auto trim = [](std::string text) {
        const size_t first = text.find_first_not_of(" \t\r");
        if (first == std::string::npos)
            return std::string();
        return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
    };
    std::string line;
    // Counts from 1 and includes blank and comment lines, so the number in a message matches what
    // an editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string text = trim(line);
        // "#" starts a comment only as the first character after trimming. In "A -> B # note" the
        // location would be "B # note".
        if (text.empty() || text[0] == '#')
            continue;
        const std::string where = path + ":" + std::to_string(number);
        // A control character would reach the messages that name the cell or location as it is.
        if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; })) {
            *error = where + ": the line has a control character";
            return false;
        }
        // Splits at the first " -> ", four characters long. In "clk_pad -> P8X1Y2" it stands at
        // position 7, so the cell is the first 7 characters and the location starts at 11.
        const size_t arrow = text.find(" -> ");
        const std::string cell = arrow == std::string::npos ? "" : trim(text.substr(0, arrow));
        const std::string location = arrow == std::string::npos ? "" : trim(text.substr(arrow + 4));
        // A second arrow is refused and not taken into the name: "a -> b -> c" would otherwise ask
        // for a location called "b -> c".
        if (cell.empty() || location.empty() || location.find("->") != std::string::npos) {
            *error = where + ": expected \"<cell name> -> <location name>\"";
            return false;
        }
        // insert reports false for a cell already seen. Even a repeat with the same location is
        // refused, and the message gives the place of the second entry.
        if (!cells.insert(cell).second) {
            *error = where + ": cell \"" + cell + "\" is placed twice";
            return false;
        }
        pairs.emplace_back(cell, location);
        where_read.push_back(where);
    }
    // getline ends the loop at the end of the file and on a read failure alike; bad() tells the
    // failure apart, so a file read halfway is not taken for a complete script.
    if (in.bad()) {
        *error = path + ": cannot be read";
        return false;
    }
    *placement = std::move(pairs);
    *sources = std::move(where_read);
    return true;
}

// Writes the lines in the order given, each ended by a newline, and replaces a file of that name.
// Sorting is left to the caller. It reports its own failure on stderr, so callers just pass the
// false on.
bool write_lines(const std::string& dir, const char* name, const std::vector<std::string>& lines)
{
    const std::filesystem::path path = std::filesystem::path(dir) / name;
    std::ofstream out(path);
    for (const std::string& line : lines)
        out << line << '\n';
    if (!out) {
        std::fprintf(stderr, "hostsim: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Returns false when the roster lacks an export or the placement file cannot be written, and the
// caller ends with bad input. A placement that fails, or a script entry that is refused, still
// returns true: the first is told by the printed outcome, the second through
// *refused_script_entry.
bool run_placement(void* roster, const sim::loaded_design& design, const sim::device& device, bool quiet,
                   const std::string& out_dir, std::optional<std::pair<size_t, std::string>>* refused_script_entry)
{
    // The roster chooses the modules and loads the legality plug-ins, as the host asks it to;
    // hostsim registers no module of its own.
    using LOADERS = void (*)();
    using CREATE_MODULES = void (*)(DEV_FAMILY_ENUM);
    // The plug-in loader is exported under a plain C name, create_modules under its mangled C++
    // name. Both signatures are restated here by hand and must be kept in step with the library,
    // since dlsym checks the name alone.
    auto load_plugins = reinterpret_cast<LOADERS>(dlsym(roster, "pfam_load_cut_atom_legality_plugins"));
    auto create_modules = reinterpret_cast<CREATE_MODULES>(dlsym(roster, "_ZN4PFAM14create_modulesE15DEV_FAMILY_ENUM"));
    if (load_plugins == nullptr || create_modules == nullptr) {
        std::fprintf(stderr, "hostsim: libkinroster does not export %s\n",
                     load_plugins == nullptr ? "pfam_load_cut_atom_legality_plugins" : "PFAM::create_modules");
        return false;
    }
    // The plug-ins go with the run, also when it ends in an internal error; so do the modules.
    struct RUN_SCOPE {
        // The guard stands ahead of load_plugins, so a throw from there on also clears both
        // registries. Locals are destroyed in reverse order, so the placement result goes before
        // the modules are cleared.
        ~RUN_SCOPE()
        {
            CUT_ATOM_LEGALITY::clear_plugins();
            PCC_ENV::get()->clear();
        }
    } run_scope;
    // Marks the end of the journal, so that the loop below sees just the events added by
    // load_plugins. For "load X" the text after the first 5 characters, "X", is kept as the
    // loader's name.
    const size_t events_before = sim::journal().events.size();
    load_plugins();
    std::vector<std::string> loaders;
    for (size_t i = events_before; i < sim::journal().events.size(); ++i) {
        const sim::event& e = sim::journal().events[i];
        if (e.category == "periph" && e.text.rfind("load ", 0) == 0)
            loaders.push_back(e.text.substr(5));
    }
    create_modules(static_cast<DEV_FAMILY_ENUM>(device.facts.family));
    std::vector<std::string> registered;
    // The names are copied right after creation; they drive both the printed roster and the choice
    // of report sections through has().
    for (const PCC_MODULE* m : PCC_ENV::get()->modules())
        registered.push_back(m->name());
    auto has = [&](const char* name) {
        return std::find(registered.begin(), registered.end(), name) != registered.end();
    };
    if (!quiet) {
        // The foreign loaders say how many plug-ins the checker kept when each ran; the I/O PLL
        // plug-in is the one that appears between two of them.
        std::printf("Legality loaders called: %zu foreign, plug-ins kept: %zu\n", loaders.size(),
                    CUT_ATOM_LEGALITY::get_plugins().size());
        for (const std::string& l : loaders)
            std::printf("    %s\n", l.c_str());
        std::printf("Roster modules:");
        for (const std::string& m : registered)
            std::printf(" %s", m.c_str());
        std::printf("\n");
    }
    // These flags select report sections by module name. They say that a module was created for
    // the family, not that the run needed it, which result.not_required tells later.
    const bool logical = has("CPLL_LOGICAL");
    const bool gen9 = has("CIO_GEN9");
    const bool refclk = has("REFCLK_INPUT_GEN6");
    // The reference-clock module says what it made of each site in level-2 debug text.
    if (refclk)
        sim::debug_enable("CPLL", 2);

    sim::placement_options options;
    // The option is left unset when the placement is empty, so an empty script means the placer's
    // search and not a script that places nothing.
    if (!design.placement.empty())
        options.scripted_placement = design.placement;
    options.location_constraints = design.locations;
    options.port_qualifications = design.port_qualifications;
    const sim::placement_result result = sim::placement_run(*design.netlist.top(), options);
    // Hands the index and reason to the caller, which knows where the entry was written. The
    // report below is still printed for what the run got done.
    if (result.refused_script_entry)
        *refused_script_entry = std::make_pair(*result.refused_script_entry, result.error);
    // Tests for a design, not for success, so a run that failed after building its design still
    // leaves placement.txt behind. This happens under --quiet too.
    if (!out_dir.empty() && result.design && !write_lines(out_dir, "placement.txt", sim::placement_text(*result.design)))
        return false;

    if (!quiet) {
        std::printf("Placement modules:");
        for (const std::string& m : result.modules)
            std::printf(" %s", m.c_str());
        std::printf("\n");
        for (const sim::stage_call& s : result.stages)
            std::printf("    %s %s: %s\n", s.module.c_str(), s.stage.c_str(), s.result ? "true" : "false");
        // The device and design are tested before each section because a run that stops at an
        // early stage may not have made them.
        if (result.device)
            l_print_locations(*result.device, logical ? "LOGICAL_PLL" : "IOPLL");
        if (result.device && logical)
            l_print_clusters_with(*result.device, "IOPLL_REFCLK_PIN");
        if (result.device && gen9)
            l_print_resourced_locations(*result.device, "IO_CLUSTER");
        // A module can be registered and still be listed as not required for this design; its
        // sections would then have nothing of its own to show, so they are left out.
        if (result.device && refclk &&
            std::find(result.not_required.begin(), result.not_required.end(), "REFCLK_INPUT_GEN6") ==
                result.not_required.end())
            l_print_refclk(*result.device);
        if (result.design)
            l_print_cells(result);
        if (result.design && refclk &&
            std::find(result.not_required.begin(), result.not_required.end(), "REFCLK_INPUT_GEN6") ==
                result.not_required.end())
            l_print_refclk_design(*result.design);
        // Also asks for result.placed, because the networks are built after placement and a failed
        // search leaves none to list.
        if (result.design && refclk && result.placed &&
            std::find(result.not_required.begin(), result.not_required.end(), "REFCLK_INPUT_GEN6") ==
                result.not_required.end())
            l_print_refclk_networks();
        if (result.design && logical)
            l_print_links_and_requirements(*result.design);
        if (result.design && gen9)
            l_print_cell_constraints(*result.design);
        if (result.device && result.design && gen9)
            l_print_reference_trees(*result.device, *result.design, *design.netlist.top(), result);
        // The core-clock promotion rules the modules left with the host, in creation order.
        if (!sim::promotion_rules().empty()) {
            std::printf("Promotion rules: %zu\n", sim::promotion_rules().size());
            for (const CCLK_PROMOTION_RULE* rule : sim::promotion_rules())
                std::printf("    %s\n", sim::describe_promotion_rule(*rule).c_str());
        }
        // Gets the placement result, the netlist and the device together; like the sections above
        // it is left out under --quiet.
        print_tie_off_cells(result, *design.netlist.top(), device);
    }
    // Said also with --quiet: the placement went on without them.
    for (const std::string& ignored : result.ignored_location_constraints)
        std::printf("Location constraint ignored: %s\n", ignored.c_str());
    for (const std::string& ignored : result.ignored_port_qualifications)
        std::printf("Port qualification ignored: %s\n", ignored.c_str());
    // Three good outcomes are told apart: the stages ran but no placement took place, the search
    // placed the cells, or the script did. Otherwise the stage that failed is named, with its
    // module and error text when they are not empty.
    if (result.ok)
        std::printf("Placement run: %s\n", !result.placed            ? "stages before placement done"
                                            : design.placement.empty() ? "placed"
                                                                       : "placed (scripted)");
    else
        std::printf("Placement run stopped at %s%s%s%s\n", result.failed_stage.c_str(),
                    result.failed_module.empty() ? "" : " of ", result.failed_module.c_str(),
                    result.error.empty() ? "" : (": " + result.error).c_str());
    return true;
}

} // namespace hostsim
