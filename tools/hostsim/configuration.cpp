/*
 * Carries a loaded design through the device's configuration model and reports what came out. The
 * device must be one of two simulated kinds; its facts are registered first, then the atoms with a
 * location constraint are placed on its block instances, and only then does the configuration run
 * start from the top of the netlist. The result is printed, and its chip and port map go to text
 * files when an output directory is given.
 */
#include "configuration.h"

#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <sim/configuration_run.h>
#include <sim/devices/io96b.h>
#include <sim/devices/tb_io96.h>

#include <cdb/cdb_atom_node.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace hostsim {

bool run_configuration(const sim::loaded_design& design, const sim::device& device, const std::string& out_dir,
                       bool quiet)
{
    const auto* tb = dynamic_cast<const sim::tb_io96_device*>(&device);
    const auto* io96b = dynamic_cast<const sim::io96b_device*>(&device);
    // A device of neither kind counts as success, so callers can run this step on it without
    // failing. Past this point exactly one pointer is used, and a null tb means io96b is set.
    if (tb == nullptr && io96b == nullptr) {
        std::printf("Configuration run: the device has no configuration model\n");
        return true;
    }
    if (tb != nullptr)
        tb->register_facts();
    else
        io96b->register_facts();
    // An atom's location constraint "<instance>[:<block-level path>]" says where the fitter put it.
    for (const auto& [atom_path, location] : design.locations) {
        const CDB_ATOM_NODE* atom = design.netlist.find(atom_path);
        // Only the first colon splits: "A:B:C" gives instance "A" and path "B:C". Without a colon,
        // substr up to npos keeps the whole text as the instance and the path stays empty.
        const size_t colon = location.find(':');
        const std::string instance = location.substr(0, colon);
        const std::string blc_path = colon == std::string::npos ? std::string() : location.substr(colon + 1);
        bool known = false;
        if (tb != nullptr) {
            for (const sim::tb_io96_instance& i : tb->instances())
                known = known || i.name == instance;
            for (const sim::tb_ufi_route& r : tb->params().ufi_routes)
                known = known || r.name == instance;
        } else {
            for (const sim::io96b_bank& b : io96b->banks())
                known = known || b.name == instance;
        }
        // Must come before the placement below, which dereferences atom. Atoms placed in earlier
        // rounds are not taken back on this return.
        if (atom == nullptr || !known) {
            std::fprintf(stderr, "hostsim: atom %s: location \"%s\" is no block instance of the device\n",
                         atom_path.c_str(), location.c_str());
            return false;
        }
        if (tb != nullptr)
            tb->place_atom(atom->get_id(), instance, blc_path);
        else
            io96b->place_atom(atom->get_id(), instance, blc_path);
    }
    // The configuration steps read the routing graph, as the host has it loaded after fitting.
    DEV_DIE_INFO* die = DMGR_UTILITY::get_current_device()->get_die_info();
    // Skips the load when an earlier step has already brought the part in.
    if (!die->is_part_loaded(2))
        die->load_part(2, "");
    const sim::configuration_result result =
        sim::configuration_run(tb != nullptr ? tb->config_model() : io96b->config_model(), *design.netlist.top(), DEV_FAMILY_ENUM(device.facts.family),
                               DEV_DEVICE_ENUM(device.facts.device));
    if (!quiet) {
        std::printf("Configuration registrars asked: %zu\n", result.registrars.size());
        for (size_t i = 0; i < result.registrars.size(); ++i)
            std::printf("    %zu: %s\n", i, result.registrars[i].empty() ? "(none)" : result.registrars[i].c_str());
        std::printf("Configuration modules:");
        for (const std::string& m : result.modules)
            std::printf(" %s", m.c_str());
        std::printf("%s\n", result.modules.empty() ? " (none)" : "");
        std::printf("Configurations: %zu\n", result.configurations.size());
        for (const std::string& c : result.configurations)
            std::printf("    %s\n", c.c_str());
    }
    // Outside the quiet block, so failed translations are reported even in a quiet run.
    for (const std::string& c : result.failed_translations)
        std::printf("Configuration %s: translation failed\n", c.c_str());
    if (!out_dir.empty() && result.chip) {
        const std::filesystem::path path = std::filesystem::path(out_dir) / "chip.txt";
        std::ofstream out(path);
        result.chip->write(out);
        // A stream that failed to open stays failed, so this one test also catches a missing
        // output directory.
        if (!out) {
            std::fprintf(stderr, "hostsim: cannot write %s\n", path.c_str());
            return false;
        }
    }
    if (!out_dir.empty() && result.port_map) {
        const std::filesystem::path path = std::filesystem::path(out_dir) / "port_maps.txt";
        std::ofstream out(path);
        result.port_map->write(out, tb != nullptr ? &tb->config_model() : &io96b->config_model());
        if (!out) {
            std::fprintf(stderr, "hostsim: cannot write %s\n", path.c_str());
            return false;
        }
    }
    // Failed translations change only this text; the return value is still true.
    std::printf("Configuration run: %s\n", result.ok ? "done" : "done with failed translations");
    return true;
}

} // namespace hostsim
