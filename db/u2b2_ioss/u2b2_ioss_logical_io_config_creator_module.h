// The configuration creator of the logical LVDS I/O tile ("io48tilelvds").
//
// create_configs makes one configuration per tree node of the creator's block type, named after
// the node and with the property UID equal to that name; populate_config attaches a block walker.
// The two port maps (top level, kind 1; timing, kind 0) tie every terminal of the tile's input
// buffers, output buffers, logical PLLs and I/O PLLs to the top-level block port its routing
// reaches: through the configuration's routed network when it has a single top-level leaf, else
// by a breadth-first search of the die's routing graph of at most 20 steps. rpi_map programs the
// inversion bit behind every inverted input whose top-level entry is unique. Configurations
// without atoms are not run (run_on_empty_blocks is false).
//
// Assumes: rpi_map runs after port_map_top_level and populate_config of the same configuration;
//          the die's routing graph is loaded.
// Checks:  "UNIMPLEMENTED" (the intent-instance form of create_configs); "Symbol <s> does not
//          belong to namespace <n>" for a block type or an atom type of another namespace;
//          "curr_atom_type == obuf", "BLC_WALKER is not set!" (only when a backward translation
//          is needed) and "Trying to invert port <block>:<port>, which doesn't connect to RPI mux!"
//          in rpi_map; "re", "ptrs_valid", "re_gid != DEV_ILLEGAL_GLOBAL_ID" in the port maps.
//          A routed network that names an embedded id it lacks is the internal error
//          "Key not found" rather than an exception out of the module; "Unhandled mode" for a
//          routing library in a mode other than its raw records and the device model's graph.
#pragma once

#include <dbcm/dbcm_namespace.h>
#include <u2b2/u2b2_module.h>
#include <zsym/zsym.h>

#include <cstdint>

class U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE : public U2B2_CONFIG_CREATOR_MODULE {
public:
    using BCM_SYMBOL = ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>;

    // The creator of "io48tilelvds" configurations.
    U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE();
    explicit U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE(BCM_SYMBOL block);
    ~U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE() override = default;

    void create_configs(const DBCM_INTENT_INSTANCE* instance, U2B2_CFG_DB* db) override;
    void create_configs(const DBCM_DEVICE* device, int tree_id, U2B2_CFG_DB* db) override;
    void populate_config(U2B2_CONFIG* config, CDB_CHIP_DB_ENTRY_WRAPPER* entry, const DBCM_DEVICE* device) override;
    void port_map_timing(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip) override;
    void port_map_top_level(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip) override;
    void rpi_map(const U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, DBCM_CHIP* chip,
                 CDB_CHIP_DB_ENTRY_WRAPPER* entry) override;
    bool run_on_empty_blocks() const override { return false; }

    BCM_SYMBOL get_block_type() const { return m_block; }

private:
    uint64_t m_reserved = 0;
    BCM_SYMBOL m_block;
};
