// The configuration creator of the IO96B bank module ("io96"). The io96 registrar pairs one
// creator with one U2B2_IO96B_TRANSLATOR_MODULE in a U2B2_MODULE; the host owns both.
//
// The creator is a thin layer over the host's generic configuration steps: it tells them which
// atoms (the 29 IO96B basic types, never "IO_PAD"), blocks ({io96}) and locations ({IO96})
// belong to an IO96B bank, and keeps the atom cache they build (the atom-database accessor) for
// the whole configuration run. The partner translator and the port-map steps hand that accessor
// to every generic step they call.
//
// Assumes: initialize_serial_data runs before anything reads the accessor (empty until then)
//          and before create_configs.
// Checks:  "UNIMPLEMENTED" for the intent-instance form of create_configs; "this->is_initialized()"
//          when the host's generic initialisation gives no accessor (the creator then stays
//          uninitialised and keeps its previous accessor).
#pragma once

#include <u2b2/u2b2_generic.h>
#include <u2b2/u2b2_module.h>
#include <zsym/zsym.h>

class U2B2_IO96B_CONFIG_CREATOR_MODULE : public U2B2_CONFIG_CREATOR_MODULE {
public:
    U2B2_IO96B_CONFIG_CREATOR_MODULE();
    ~U2B2_IO96B_CONFIG_CREATOR_MODULE() override;

    // Not supported: internal error "UNIMPLEMENTED".
    void create_configs(const DBCM_INTENT_INSTANCE* instance, U2B2_CFG_DB* db) override;
    // The host's generic step, for the io96 block, with the creator's accessor: one configuration
    // per io96 instance of the device tree.
    void create_configs(const DBCM_DEVICE* device, int tree_id, U2B2_CFG_DB* db) override;
    // Gives a configuration with atoms a block walker unless it has one; an empty configuration,
    // or one with a walker, is left as it is. The chip entry and the device are not read.
    void populate_config(U2B2_CONFIG* config, CDB_CHIP_DB_ENTRY_WRAPPER* entry, const DBCM_DEVICE* device) override;
    // Builds the accessor once per run: a second call before cleanup_serial_data does nothing.
    void initialize_serial_data(CDB_CHIP_DB_ENTRY_WRAPPER* entry) override;
    // Empties the accessor; the next initialize_serial_data builds it again.
    void cleanup_serial_data() override;
    // run_on_empty_blocks is the base's (true): every step sees the empty banks too.

    // The port maps and programmable inversions: the host's generic steps with this bank's
    // filters and callbacks, then the bank's own entries for buffers, I/O flip-flop registers,
    // BYTE pad data, fabric-adaptor clocks and the PHY power entries. A block path the atoms'
    // placement gives that names no block, or lacks the lane, pair or pin it must carry, is an
    // internal error naming the path.
    void port_map_top_level(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip) override;
    void port_map_timing(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip) override;
    void port_map_power(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip) override;
    void rpi_map(const U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, DBCM_CHIP* chip,
                 CDB_CHIP_DB_ENTRY_WRAPPER* entry) override;

    // The atom cache of the run, by reference. Empty before initialize_serial_data and after
    // cleanup_serial_data.
    const U2B2_GENERIC::ATOM_DATABASE_ACCESSOR& get_atom_database_accessor() const { return m_accessor; }
    bool is_serial_data_initialized() const { return m_serial_data_initialized; }
    // Always the null symbol: the block reaches the generic steps from the symbol table.
    ZSYM get_block() const { return m_block; }

private:
    ZSYM m_block;
    bool m_serial_data_initialized = false;
    U2B2_GENERIC::ATOM_DATABASE_ACCESSOR m_accessor;
};
