/*
 * Drives the registered configuration modules over one device and netlist, and offers two helpers
 * that grow a device's block tree. The run works in passes: it collects the modules, lets each
 * create configurations for its blocks and group atoms into them, then populates, port-maps and
 * translates the configurations, and finally cleans up. Each pass finishes for all modules before
 * the next begins. The databases the modules share belong to the returned result, while the
 * bundle, atom cache and framework are installed only for the length of the run.
 */
#include "sim/configuration_run.h"

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_node.h>
#include <dbcm/dbcm_bundle.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>

#include "sim/atom_cache.h"
#include "sim/device.h"
#include "sim/journal.h"

#include <sstream>

namespace sim {

namespace {

void l_note(const std::string& text) { journal().note("config", text); }

// The block id is looked up in the given device, so it must be the one the configuration was
// created for.
std::string l_name(const DBCM_DEVICE& device, const U2B2_CONFIG* config)
{
    return device.get_block_name(config->get_bcm_block_id());
}

// Puts the bundle back however the run ends.
struct bundle_scope {
    // The earlier bundle is read in the initialiser list, before the body installs the new one;
    // the other way round the destructor would restore the wrong bundle.
    explicit bundle_scope(U2B2_PORT_MAP_DB* db) : bundle(db), previous(DBCM_BUNDLE_SINGLETON::get_bundle())
    {
        DBCM_BUNDLE_SINGLETON::set_bundle(&bundle);
    }
    ~bundle_scope() { DBCM_BUNDLE_SINGLETON::set_bundle(previous); }
    DBCM_BUNDLE bundle;
    DBCM_BUNDLE* previous;
};

// One module with the configurations it created. The module is owned and goes when the run ends;
// the configuration pointers are borrowed and not freed here.
struct module_run {
    std::unique_ptr<U2B2_MODULE> module;
    std::string name;
    std::vector<U2B2_CONFIG*> configs;
};

} // namespace

configuration_result configuration_run(const DBCM_DEVICE& device, CDB_ATOM_NETLIST& netlist, DEV_FAMILY_ENUM family,
                                       DEV_DEVICE_ENUM device_enum)
{
    // The configuration run follows fitting, when the host has the die's routing graph loaded.
    if (const DEV_DEVICE* current = DMGR_UTILITY::get_current_device())
        if (!current->get_die_info()->is_part_loaded(DEV_DIE_PART_ROUTE))
            current->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");

    configuration_result result;
    // The netlist wrapper comes first because the configuration database takes a pointer to it.
    // All four objects sit on the heap, so their addresses still hold after the result is
    // returned.
    result.netlist = std::make_unique<U2B2_NETLIST::CDB_NETLIST>(&netlist);
    result.configs = std::make_unique<U2B2_CFG_DB>(result.netlist.get());
    result.port_map = std::make_unique<U2B2_PORT_MAP_DB>();
    result.chip = std::make_unique<DBCM_CHIP>(&device);
    // Declared before the list of modules and therefore destroyed after it, so module destructors
    // still run with the bundle, atom cache and framework in place.
    const bundle_scope bundle(result.port_map.get());
    const atom_cache_scope atom_cache(&netlist);
    const compilation_framework_scope framework;
    CDB_CHIP_DB_ENTRY_WRAPPER entry(result.netlist.get(), result.chip.get(), result.port_map.get());

    // Registrars.
    std::vector<module_run> runs;
    // Copied, so the loop keeps its length and pointers even if registering a module changes the
    // registered list.
    const std::vector<U2B2_MODULE_REGISTRAR*> registrars = U2B2_MODULE_REGISTRAR::get_registrars();
    for (size_t i = 0; i < registrars.size(); ++i) {
        std::unique_ptr<U2B2_MODULE> module(registrars[i]->register_module(family, device_enum));
        const std::string name = module ? module->get_name().cname() : "";
        l_note("registrar " + std::to_string(i) + ": " + (module ? name : std::string("none")));
        // An entry is added even when no module came back, which keeps positions equal to
        // registrar indexes. If the second of three registrars answers null, registrars holds A,
        // "", C while modules holds A, C.
        result.registrars.push_back(name);
        if (module) {
            result.modules.push_back(name);
            runs.push_back(module_run{std::move(module), name, {}});
        }
    }

    // Every atom of the design, ascending.
    U2B2_ATOM_ID_SET atoms;
    for (CDB_ATOM_NODE* atom : netlist.nodes(CDB_TRAVERSE_HIERARCHY))
        atoms.insert(atom->get_id());

    const DBCM_TREE& tree = device.get_tree();
    for (module_run& run : runs) {
        U2B2_CONFIG_CREATOR_MODULE* creator = run.module->get_config_creator();
        l_note(run.name + " initialize_serial_data");
        creator->initialize_serial_data(&entry);
        for (int id = 0; id < tree.size(); ++id) {
            // A module handles the blocks whose type equals its own name. With no such block it
            // still gets initialize_serial_data, group_atoms and cleanup_serial_data.
            if (run.name != tree.get_type(id).cname())
                continue;
            l_note(run.name + " create_configs " + device.get_block_name(id));
            // One call may add no configuration, one or several, so the new ones are found as the
            // tail of the list. With 3 before the call and 5 after, entries 3 and 4 belong to this
            // module; this relies on new entries going to the end.
            const size_t before = result.configs->size();
            creator->create_configs(&device, id, result.configs.get());
            const std::vector<U2B2_CONFIG*>& all = result.configs->get_configs();
            for (size_t c = before; c < all.size(); ++c) {
                // The router's network of the block instance, when the die has one.
                if (const sim::device* die = sim::current_device()) {
                    const auto network = die->routed_networks.find(all[c]->get_symbol().cname());
                    if (network != die->routed_networks.end()) {
                        all[c]->set_routed_network(network->second);
                        l_note(run.name + " routed network " + l_name(device, all[c]));
                    }
                }
                run.configs.push_back(all[c]);
                result.configurations.push_back(l_name(device, all[c]));
            }
        }
        l_note(run.name + " group_atoms");
        // Runs once the module's own configurations exist. The atom set and the database are
        // shared, so a module also meets the configurations of those before it, but not of those
        // after it.
        run.module->get_translator()->group_atoms(&atoms, result.netlist.get(), &device, result.configs.get());
    }

    // A separate loop, so that every module has grouped its atoms before any configuration is
    // tested for emptiness or populated.
    for (module_run& run : runs) {
        U2B2_CONFIG_CREATOR_MODULE* creator = run.module->get_config_creator();
        U2B2_TRANSLATOR_MODULE* translator = run.module->get_translator();
        for (U2B2_CONFIG* config : run.configs) {
            const std::string name = l_name(device, config);
            // A skipped block stays listed in result.configurations and does not count as a failed
            // translation.
            if (config->is_empty() && !creator->run_on_empty_blocks()) {
                l_note(run.name + " skip empty " + name);
                continue;
            }
            l_note(run.name + " populate_config " + name);
            creator->populate_config(config, &entry, &device);
            l_note(run.name + " port_map_top_level " + name);
            creator->port_map_top_level(result.port_map.get(), config, result.chip.get());
            l_note(run.name + " port_map_timing " + name);
            creator->port_map_timing(result.port_map.get(), config, result.chip.get());
            l_note(run.name + " port_map_power " + name);
            creator->port_map_power(result.port_map.get(), config, result.chip.get());
            l_note(run.name + " rpi_map " + name);
            creator->rpi_map(result.port_map.get(), config, result.chip.get(), &entry);
            // Journalled after the call, unlike the steps above, because the line carries the
            // answer. A failure is recorded and the loop goes on to the remaining configurations.
            const bool translated = translator->translate(config, result.chip.get());
            l_note(run.name + " translate " + name + " = " + (translated ? "true" : "false"));
            if (!translated) {
                result.ok = false;
                result.failed_translations.push_back(name);
            }
        }
    }

    // Serial data is kept until the last translation of all modules is done, not just of the
    // module that set it up.
    for (module_run& run : runs) {
        l_note(run.name + " cleanup_serial_data");
        run.module->get_config_creator()->cleanup_serial_data();
    }
    return result;
}

// Adds a node without first looking for an existing child, unlike dbcm_add_path.
int dbcm_add_block(DBCM_DEVICE& device, int parent, const std::string& type, const std::string& instance)
{
    return device.get_tree().add_node(parent, ZSYM::use(ZSYM_NS_CONFIG_MODEL, type),
                                      ZSYM::use(ZSYM_NS_CONFIG_MODEL, instance));
}

// Walks the path from parent, reusing children that exist and adding the rest, and returns the
// last node. For "a/b/c" with a already present, only b and c are added and c is returned. Empty
// pieces are skipped, so "/a//b/" equals "a/b" and an empty path returns parent itself.
int dbcm_add_path(DBCM_DEVICE& device, int parent, const std::string& path)
{
    DBCM_TREE& tree = device.get_tree();
    int node = parent;
    std::istringstream in(path);
    std::string piece;
    while (std::getline(in, piece, '/')) {
        if (piece.empty())
            continue;
        const ZSYM symbol = ZSYM::use(ZSYM_NS_CONFIG_MODEL, piece);
        const int child = tree.get_child(node, symbol);
        // An added node gets the piece as both its type and its instance name.
        node = child != DBCM_TREE::INVALID ? child : tree.add_node(node, symbol, symbol);
    }
    return node;
}

} // namespace sim
