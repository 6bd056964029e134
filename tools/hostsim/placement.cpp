#include "placement.h"

#include <cio/cio_gen6.h>
#include <cut/cut_atom_legality.h>
#include <fpp/fpp.h>
#include <pcc/pcc_env.h>
#include <pcc/pcc_module.h>
#include <sim/netlist_text.h>
#include <sim/placement_run.h>
#include <sim/promotion_rules.h>

#include <dlfcn.h>

#include <algorithm>
#include <optional>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace hostsim {

namespace {

using MODULE_FACTORY = PCC_MODULE* (*)();

std::string l_value(const FPP_VAL& v) { return v.is_null() ? "-" : v.text(); }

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
        break;
    }
    return name + " " + l_value(r.value());
}

// A port node by its port, a wire node by its name.
std::string l_node_name(const FPP_RR_NODE* n)
{
    return n->name().empty() ? n->port().text() : n->name();
}

std::string l_node_names(const std::vector<FPP_RR_NODE*>& nodes)
{
    std::string text;
    for (const FPP_RR_NODE* n : nodes) {
        text += text.empty() ? "" : ", ";
        text += (n->location() ? n->location()->name() + "." : std::string()) + l_node_name(n);
    }
    return text.empty() ? "-" : text;
}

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

// Where every cell went, or that it was not placed; after a failed search, the constraint the
// placer reported (the posted message says why in words).
void l_print_cells(const sim::placement_result& result)
{
    const FPP_DESIGN& design = *result.design;
    std::printf("Cells: %zu\n", design.cells().size());
    for (const FPP_CELL* c : design.cells())
        std::printf("    %s (%s) -> %s\n", c->user_name().c_str(), c->type().c_str(),
                    c->location() ? c->location()->name().c_str() : "not placed");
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

} // namespace

bool read_placement_file(const std::string& path, std::vector<std::pair<std::string, std::string>>* placement,
                         std::vector<std::string>* sources, std::string* error)
{
    // A directory opens as a stream and reads as nothing: it is no file to read.
    std::error_code ec;
    std::ifstream in;
    if (!std::filesystem::is_directory(path, ec))
        in.open(path);
    if (!in.is_open()) {
        *error = path + ": cannot be read";
        return false;
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<std::string> where_read;
    std::set<std::string> cells;
    auto trim = [](std::string text) {
        const size_t first = text.find_first_not_of(" \t\r");
        if (first == std::string::npos)
            return std::string();
        return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
    };
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string text = trim(line);
        if (text.empty() || text[0] == '#')
            continue;
        const std::string where = path + ":" + std::to_string(number);
        // A control character would reach the messages that name the cell or location as it is.
        if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; })) {
            *error = where + ": the line has a control character";
            return false;
        }
        const size_t arrow = text.find(" -> ");
        const std::string cell = arrow == std::string::npos ? "" : trim(text.substr(0, arrow));
        const std::string location = arrow == std::string::npos ? "" : trim(text.substr(arrow + 4));
        if (cell.empty() || location.empty() || location.find("->") != std::string::npos) {
            *error = where + ": expected \"<cell name> -> <location name>\"";
            return false;
        }
        if (!cells.insert(cell).second) {
            *error = where + ": cell \"" + cell + "\" is placed twice";
            return false;
        }
        pairs.emplace_back(cell, location);
        where_read.push_back(where);
    }
    if (in.bad()) {
        *error = path + ": cannot be read";
        return false;
    }
    *placement = std::move(pairs);
    *sources = std::move(where_read);
    return true;
}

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

bool run_placement(void* clockseat, const sim::loaded_design& design, const sim::device& device, bool quiet,
                   const std::string& out_dir, std::optional<std::pair<size_t, std::string>>* refused_script_entry)
{
    const int family = device.facts.family;
    // The roster's choice of I/O PLL module: generation 6 on its families; generation 7 on
    // generation-7 families whose devices have IO48 tiles and no IO96 tiles.
    const bool gen7_family = family == 28 || family == 29 || family == 52 || family == 66;
    const bool gen7 = gen7_family && device.facts.tiles.count(2) != 0 && device.facts.tiles.count(1) == 0;
    // Generation 8 on generation-7 families whose devices have IO96 tiles holding I/O PLL sites
    // (IO96 blocks, element kind 2967); a device of IO96 banks without PLL sites gets none.
    const bool gen8 = gen7_family && device.facts.tiles.count(1) != 0 &&
                      std::any_of(device.blocks().begin(), device.blocks().end(),
                                  [](const sim::block& b) { return b.element == DEV_ELEMENT_IO96; });
    if (family != 15 && family != 54 && !gen7 && !gen8) {
        std::printf("Placement run: no placement modules for family %d yet\n", family);
        return true;
    }
    const int generation = gen8 ? 8 : gen7 ? 7 : 6;
    const std::string symbol = "_ZN4CPLL18create_gen" + std::to_string(generation) + "_moduleEv";
    auto factory = reinterpret_cast<MODULE_FACTORY>(dlsym(clockseat, symbol.c_str()));
    if (factory == nullptr) {
        std::fprintf(stderr, "hostsim: libclockseat does not export CPLL::create_gen%d_module\n", generation);
        return false;
    }
    // The I/O PLL atom-legality plug-in, as the roster loads it; the run checks every atom first.
    using LEGALITY_LOADER = bool (*)();
    auto load_legality = reinterpret_cast<LEGALITY_LOADER>(dlsym(clockseat, "_ZN4CPLL29load_cut_atom_legality_pluginEv"));
    if (load_legality == nullptr) {
        std::fprintf(stderr, "hostsim: libclockseat does not export CPLL::load_cut_atom_legality_plugin\n");
        return false;
    }
    load_legality();
    // The plug-ins go with the run, also when it ends in an internal error.
    struct PLUGINS_SCOPE {
        ~PLUGINS_SCOPE() { CUT_ATOM_LEGALITY::clear_plugins(); }
    } plugins_scope;
    // The I/O module first: the PLL module's device model hangs off the I/O locations.
    PCC_ENV* env = PCC_ENV::get();
    env->register_module(CIO::create_gen6_module());
    env->register_module(factory());

    sim::placement_options options;
    if (!design.placement.empty())
        options.scripted_placement = design.placement;
    options.location_constraints = design.locations;
    const sim::placement_result result = sim::placement_run(*design.netlist.top(), options);
    if (result.refused_script_entry)
        *refused_script_entry = std::make_pair(*result.refused_script_entry, result.error);
    if (!out_dir.empty() && result.design && !write_lines(out_dir, "placement.txt", sim::placement_text(*result.design)))
        return false;

    if (!quiet) {
        std::printf("Placement modules:");
        for (const std::string& m : result.modules)
            std::printf(" %s", m.c_str());
        std::printf("\n");
        for (const sim::stage_call& s : result.stages)
            std::printf("    %s %s: %s\n", s.module.c_str(), s.stage.c_str(), s.result ? "true" : "false");
        if (result.device)
            l_print_locations(*result.device, "IOPLL");
        if (result.design)
            l_print_cells(result);
        // The core-clock promotion rules the modules left with the host, in creation order.
        if (!sim::promotion_rules().empty()) {
            std::printf("Promotion rules: %zu\n", sim::promotion_rules().size());
            for (const CCLK_PROMOTION_RULE* rule : sim::promotion_rules())
                std::printf("    %s\n", sim::describe_promotion_rule(*rule).c_str());
        }
    }
    // Said also with --quiet: the placement went on without them.
    for (const std::string& ignored : result.ignored_location_constraints)
        std::printf("Location constraint ignored: %s\n", ignored.c_str());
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
