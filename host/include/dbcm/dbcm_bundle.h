// The configuration-model bundle of the compilation: the port-map database of the configuration
// run, for the placement modules that ask what the configuration run mapped. Null outside a
// configuration run (sim::configuration_run installs it while it runs).
#pragma once

class U2B2_PORT_MAP_DB;

class DBCM_BUNDLE {
public:
    explicit DBCM_BUNDLE(U2B2_PORT_MAP_DB* port_map_db) : m_port_map_db(port_map_db) {}
    U2B2_PORT_MAP_DB* get_port_map_db() const { return m_port_map_db; }

private:
    U2B2_PORT_MAP_DB* m_port_map_db;
};

class DBCM_BUNDLE_SINGLETON {
public:
    static DBCM_BUNDLE* get_bundle();
    static void set_bundle(DBCM_BUNDLE* bundle);   // the host's own, for the run
};
