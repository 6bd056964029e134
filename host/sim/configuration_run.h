// The configuration run: drives the configuration modules of the known registrars
// (U2B2_MODULE_REGISTRAR::get_registrars()) over a configuration-model device and a design's atom
// netlist, and gives back the chip, the port maps and the configurations.
//
// Order (DESIGN 3.5):
//   with a current device, its die's route part loaded first (unless it is), as after fitting;
//   register_module(family, device) on every registrar, in the order they became known;
//   per module, in that order: initialize_serial_data(entry); create_configs(device, node, db)
//     for every node of the device tree whose type has the module's name as text (tree order);
//     the translator's group_atoms(atoms, netlist, device, db) with the ids of every atom of the
//     design (every level of hierarchy);
//   per module, per configuration it created (a configuration without atoms only when the
//     creator's run_on_empty_blocks() says so): populate_config, port_map_top_level,
//     port_map_timing, port_map_power, rpi_map, then the translator's translate;
//   per module: cleanup_serial_data.
// Every call is journalled (category "config": "<module> <operation> [<configuration>]", the
// registrars as "registrar <n>: <module name>|none", translate with "= true|false"). A
// translate answering false is noted in the result; the run goes on with the next
// configuration. Internal errors pass to the caller; the modules are deleted on the way out.
//
// While the run goes on, a compilation framework runs (compilation_framework_scope),
// DBCM_BUNDLE_SINGLETON answers a bundle over the run's port-map database
// and u2b2_get_atom_cache() a cache over its netlist.
#pragma once

#include <dbcm/dbcm_chip.h>
#include <dev/dev_part.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_module.h>
#include <u2b2/u2b2_port_map.h>

#include <memory>
#include <string>
#include <vector>

class CDB_ATOM_ITERM;
class CDB_ATOM_NETLIST;
class CMP_FACADE;
class ZCU_FRAMEWORK;

namespace sim {

struct configuration_result {
    bool ok = true;                                  // every translate answered true
    std::vector<std::string> registrars;            // per registrar: its module's name, "" for none
    std::vector<std::string> modules;               // names of the modules created, in order
    std::vector<std::string> configurations;        // names of the configurations, in creation order
    std::vector<std::string> failed_translations;   // configurations whose translate answered false
    std::unique_ptr<U2B2_NETLIST::NETLIST> netlist;
    std::unique_ptr<U2B2_CFG_DB> configs;
    std::unique_ptr<U2B2_PORT_MAP_DB> port_map;
    std::unique_ptr<DBCM_CHIP> chip;
};

configuration_result configuration_run(const DBCM_DEVICE& device, CDB_ATOM_NETLIST& netlist, DEV_FAMILY_ENUM family,
                                       DEV_DEVICE_ENUM device_enum);

// Block trees for tests and generators: a block of type below parent (the tree's root is 0),
// named instance, and a "/"-separated path of blocks below parent, each piece made when missing
// with the piece itself as its type. Both answer the id of the (last) block.
int dbcm_add_block(DBCM_DEVICE& device, int parent, const std::string& type, const std::string& instance);
int dbcm_add_path(DBCM_DEVICE& device, int parent, const std::string& path);

// What the placement left for the configuration run, by atom id: the location group (a symbol
// text of namespace 12), the location (a place-block gid) and the block-level instance path.
void set_atom_placement(unsigned atom_id, const std::string& group, unsigned location_gid,
                        const std::string& blc_instance_path);
// The inversion flag of an input terminal (U2B2_NETLIST::ITERM::is_inverted).
void set_iterm_inverted(const CDB_ATOM_ITERM* term, bool inverted);
// Translations the block walkers answer.
void blc_walker_add_backward(unsigned from_gid, unsigned to_gid);
void blc_walker_add_forward(unsigned from_gid, unsigned to_gid);
// U2B2_GENERIC::initialize_serial_data answers no accessor while refused; run_constra answers
// the given result.
void generic_refuse_serial_data(bool refuse);
void generic_set_run_constra_result(bool result);
// Forgets all of the above.
void configuration_reset();

// The compilation framework ZCU_FRAMEWORK::get_zcu_instance() answers (null for none).
void set_zcu_instance(ZCU_FRAMEWORK* framework);

// The compilation framework a configuration run works in, as the host's always does: while the
// scope lives, and unless a framework is set already, get_zcu_instance() answers one whose facade
// gives the hierarchy-database namespace "top". configuration_run holds one.
class compilation_framework_scope {
public:
    compilation_framework_scope();
    ~compilation_framework_scope();
    compilation_framework_scope(const compilation_framework_scope&) = delete;
    compilation_framework_scope& operator=(const compilation_framework_scope&) = delete;

private:
    std::unique_ptr<CMP_FACADE> m_facade;
    std::unique_ptr<ZCU_FRAMEWORK> m_framework;
};

// Counts of the host's mutex calls since the last reset.
struct mutex_counts_t {
    unsigned created = 0;
    unsigned destroyed = 0;
    unsigned locks = 0;
    unsigned unlocks = 0;
};
mutex_counts_t mutex_counts();
void mutex_counts_reset();

} // namespace sim
