// The configuration framework's modules.
//
// A registrar (U2B2_MODULE_REGISTRAR) is made known to the host by its constructor and forgotten
// by its destructor; the host asks every known registrar, in the order they became known,
// register_module(family, device). A registrar that serves the device answers a U2B2_MODULE made
// by U2B2_MODULE::create, which owns the module's configuration creator and translator; the
// host owns the module from then on.
//
// The default operations of the two base classes are what a module gets for every operation it
// does not override: nothing done, false for the mode queries, true for translate and
// run_on_empty_blocks.
#pragma once

#include <dbcm/dbcm_device.h>
#include <dev/dev_part.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_netlist.h>

#include <vector>

class CDB_CHIP_DB_ENTRY_WRAPPER;
class CDB_RE_ROUTING_INCREMENTAL_DB;
class DBCM_CHIP;
class U2B2_CONFIG_CREATOR_MODULE;
class U2B2_MODULE;
class U2B2_PORT_MAP_DB;
class U2B2_RE_TO_TREE_ID_CACHE;
class U2B2_TRANSLATOR_MODULE;

class U2B2_MODULE_REGISTRAR {
public:
    U2B2_MODULE_REGISTRAR();
    virtual ~U2B2_MODULE_REGISTRAR();
    U2B2_MODULE_REGISTRAR(const U2B2_MODULE_REGISTRAR&) = delete;
    U2B2_MODULE_REGISTRAR& operator=(const U2B2_MODULE_REGISTRAR&) = delete;

    // The module for this device, or null when the registrar does not serve it.
    virtual U2B2_MODULE* register_module(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM device);

    // The known registrars, in the order they became known.
    static const std::vector<U2B2_MODULE_REGISTRAR*>& get_registrars();
};

class U2B2_MODULE {
public:
    // A new module of that name owning creator and translator; sets both objects' module
    // pointer. Null creator or translator is the internal error "creator != nullptr &&
    // translator != nullptr" (tag "U2B2").
    static U2B2_MODULE* create(ZSYM name, U2B2_CONFIG_CREATOR_MODULE* creator, U2B2_TRANSLATOR_MODULE* translator);
    ~U2B2_MODULE();
    U2B2_MODULE(const U2B2_MODULE&) = delete;
    U2B2_MODULE& operator=(const U2B2_MODULE&) = delete;

    ZSYM get_name() const { return m_name; }
    U2B2_CONFIG_CREATOR_MODULE* get_config_creator() const { return m_creator; }
    U2B2_TRANSLATOR_MODULE* get_translator() const { return m_translator; }

private:
    U2B2_MODULE(ZSYM name, U2B2_CONFIG_CREATOR_MODULE* creator, U2B2_TRANSLATOR_MODULE* translator)
        : m_name(name), m_creator(creator), m_translator(translator) {}
    ZSYM m_name;
    U2B2_CONFIG_CREATOR_MODULE* m_creator;     // owned
    U2B2_TRANSLATOR_MODULE* m_translator;      // owned
};

class U2B2_TRANSLATOR_MODULE {
public:
    U2B2_TRANSLATOR_MODULE() = default;
    virtual ~U2B2_TRANSLATOR_MODULE() = default;
    U2B2_TRANSLATOR_MODULE(const U2B2_TRANSLATOR_MODULE&) = delete;
    U2B2_TRANSLATOR_MODULE& operator=(const U2B2_TRANSLATOR_MODULE&) = delete;

    // Files atoms of the set into the configurations of db (atoms of other modules are left).
    virtual void group_atoms(ZTL_INT_SET_T<unsigned, std::map<unsigned, unsigned long long>>* atoms,
                             U2B2_NETLIST::NETLIST* netlist, const DBCM_DEVICE* device, const U2B2_CFG_DB* db)
    {
        (void)atoms, (void)netlist, (void)device, (void)db;
    }
    virtual void detect_blc_routing(const U2B2_RE_TO_TREE_ID_CACHE* cache, const CDB_RE_ROUTING_INCREMENTAL_DB* routing,
                                    const DBCM_DEVICE* device, const U2B2_CFG_DB* db)
    {
        (void)cache, (void)routing, (void)device, (void)db;
    }
    // Sets the chip's attributes of one configuration; false when it could not.
    virtual bool translate(U2B2_CONFIG* config, DBCM_CHIP* chip)
    {
        (void)config, (void)chip;
        return true;
    }
    virtual void postfit_work(U2B2_CONFIG* config, DBCM_CHIP* chip) { (void)config, (void)chip; }
    virtual void initialize_serial_data() {}
    virtual void cleanup_serial_data() {}
    virtual bool set_lax_mode() const { return false; }
    virtual void set_lax_mode(bool on) { (void)on; }
    virtual void set_skip_firmware_read(bool on) { (void)on; }
    virtual bool skip_firmware_read() const { return false; }

    // The module that owns the translator (set by U2B2_MODULE::create); null before.
    U2B2_MODULE* get_module() const { return m_module; }

private:
    friend class U2B2_MODULE;
    U2B2_MODULE* m_module = nullptr;
};

class U2B2_CONFIG_CREATOR_MODULE {
public:
    U2B2_CONFIG_CREATOR_MODULE() = default;
    virtual ~U2B2_CONFIG_CREATOR_MODULE() = default;
    U2B2_CONFIG_CREATOR_MODULE(const U2B2_CONFIG_CREATOR_MODULE&) = delete;
    U2B2_CONFIG_CREATOR_MODULE& operator=(const U2B2_CONFIG_CREATOR_MODULE&) = delete;

    virtual void create_configs(const DBCM_INTENT_INSTANCE* instance, U2B2_CFG_DB* db) { (void)instance, (void)db; }
    // Creates the configuration of node tree_id of device's tree when it is of the creator's type.
    virtual void create_configs(const DBCM_DEVICE* device, int tree_id, U2B2_CFG_DB* db)
    {
        (void)device, (void)tree_id, (void)db;
    }
    virtual void populate_config(U2B2_CONFIG* config, CDB_CHIP_DB_ENTRY_WRAPPER* entry, const DBCM_DEVICE* device)
    {
        (void)config, (void)entry, (void)device;
    }
    virtual void port_map_power(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip)
    {
        (void)db, (void)config, (void)chip;
    }
    virtual void port_map_timing(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip)
    {
        (void)db, (void)config, (void)chip;
    }
    virtual void port_map_top_level(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip)
    {
        (void)db, (void)config, (void)chip;
    }
    virtual void rpi_map(const U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, DBCM_CHIP* chip,
                         CDB_CHIP_DB_ENTRY_WRAPPER* entry)
    {
        (void)db, (void)config, (void)chip, (void)entry;
    }
    // Whether the host runs the per-configuration steps on configurations without atoms too.
    virtual bool run_on_empty_blocks() const { return true; }
    virtual void initialize_serial_data(CDB_CHIP_DB_ENTRY_WRAPPER* entry) { (void)entry; }
    virtual void cleanup_serial_data() {}

    // Sets the programmable-inversion bit of a port of the chip's device to invert (journalled,
    // category "rpi", with the flag). A handle of no block is the internal error
    // "chip != nullptr && port is a port handle" (tag "U2B2").
    static void set_rpi_for_bcm_port(bool invert, long long port, DBCM_CHIP* chip, bool flag);
    // The inversion flag of the node's terminal (U2B2_NETLIST::ITERM::is_inverted).
    static bool is_iterm_inverted(const U2B2_NETLIST::NODE& node, const U2B2_NETLIST::ITERM& term);
    static bool is_iterm_inverted(const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::NODE>& node,
                                  const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ITERM>& term);

    // The module that owns the creator (set by U2B2_MODULE::create); null before.
    U2B2_MODULE* get_module() const { return m_module; }

private:
    friend class U2B2_MODULE;
    U2B2_MODULE* m_module = nullptr;
};

// The entry of the chip database that the configuration run works on: the netlist, the chip and
// the port-map database. Opaque to the plug-ins, who only pass it on.
class CDB_CHIP_DB_ENTRY_WRAPPER {
public:
    CDB_CHIP_DB_ENTRY_WRAPPER(U2B2_NETLIST::NETLIST* netlist, DBCM_CHIP* chip, U2B2_PORT_MAP_DB* port_map)
        : m_netlist(netlist), m_chip(chip), m_port_map(port_map) {}
    U2B2_NETLIST::NETLIST* get_netlist() const { return m_netlist; }
    DBCM_CHIP* get_chip() const { return m_chip; }
    U2B2_PORT_MAP_DB* get_port_map_db() const { return m_port_map; }

private:
    U2B2_NETLIST::NETLIST* m_netlist;
    DBCM_CHIP* m_chip;
    U2B2_PORT_MAP_DB* m_port_map;
};
