#include "placement.h"

#include <cio/cio_gen6.h>
#include <fpp/fpp.h>
#include <pcc/pcc_env.h>
#include <pcc/pcc_module.h>
#include <sim/placement_run.h>

#include <dlfcn.h>

#include <cstdio>
#include <string>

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

} // namespace

bool run_placement(void* clockseat, const sim::loaded_design& design, const sim::device& device, bool quiet)
{
    const int family = device.facts.family;
    if (family != 15 && family != 54) {
        std::printf("Placement run: no placement modules for family %d yet\n", family);
        return true;
    }
    auto factory = reinterpret_cast<MODULE_FACTORY>(dlsym(clockseat, "_ZN4CPLL18create_gen6_moduleEv"));
    if (factory == nullptr) {
        std::fprintf(stderr, "hostsim: libclockseat does not export CPLL::create_gen6_module\n");
        return false;
    }
    // The I/O module first: the PLL module's device model hangs off the I/O locations.
    PCC_ENV* env = PCC_ENV::get();
    env->register_module(CIO::create_gen6_module());
    env->register_module(factory());

    sim::placement_options options;
    if (!design.placement.empty())
        options.scripted_placement = design.placement;
    const sim::placement_result result = sim::placement_run(*design.netlist.top(), options);

    if (!quiet) {
        std::printf("Placement modules:");
        for (const std::string& m : result.modules)
            std::printf(" %s", m.c_str());
        std::printf("\n");
        for (const sim::stage_call& s : result.stages)
            std::printf("    %s %s: %s\n", s.module.c_str(), s.stage.c_str(), s.result ? "true" : "false");
        if (result.device)
            l_print_locations(*result.device, "IOPLL");
    }
    if (result.ok)
        std::printf("Placement run: %s\n", result.placed ? "placed (scripted)" : "stages before placement done");
    else
        std::printf("Placement run stopped at %s%s%s%s\n", result.failed_stage.c_str(),
                    result.failed_module.empty() ? "" : " of ", result.failed_module.c_str(),
                    result.error.empty() ? "" : (": " + result.error).c_str());
    return true;
}

} // namespace hostsim
