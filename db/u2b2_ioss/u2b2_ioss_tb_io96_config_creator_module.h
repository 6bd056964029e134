// The configuration creator of the six TB-family IO96 modules ("tbio96fs_wr", "tbio96fs_lt_wr",
// "tbio96pls_lt_wr", "tbio96tb5fs_rt_wr", "tbciopio_top", "tbesram_bf"). Each TB registrar pairs
// one creator with one U2B2_TB_IO96_TRANSLATOR_MODULE in a U2B2_MODULE; the host owns both.
//
// The creator makes one U2B2_CONFIG per block instance of its type (property "UID" = the
// instance symbol; on a die with an MPFE the two PIO instances above the MPFE tiles also get
// "MPFE_RELATION" = "ABOVE_TILEAB" / "ABOVE_TILEC"), and keeps for the whole run the atom cache
// the host's generic steps work from (the atom-database accessor). The partner translator reads
// that accessor for its generic translation step.
//
// Assumes: initialize_serial_data runs before create_configs (it decides the MPFE instances;
//          configurations created before it carry no "MPFE_RELATION") and before anything reads
//          the accessor (empty until then); a current device for initialize_serial_data.
// Checks:  "UNIMPLEMENTED" for the intent-instance form of create_configs; "this->is_initialized()"
//          when the host's generic initialisation gives no accessor (the creator stays
//          uninitialised); "device != nullptr" when the MPFE decision finds no current device; the
//          BCM symbol constructor's namespace check on the tree's types and instance symbols.
#pragma once

#include <dbcm/dbcm_namespace.h>
#include <u2b2/u2b2_coord.h>
#include <u2b2/u2b2_generic.h>
#include <u2b2/u2b2_module.h>
#include <zsym/zsym.h>

#include <memory>

class DBCM_CHIP;

namespace U2B2_IOSS_UTILS {
inline namespace TB_IO96_RPI_MAP {
class NON_ATOM_PORT_INDEX;
}
} // namespace U2B2_IOSS_UTILS

namespace U2B2_IOSS_UTILS {

// Settings flags, one copy for the library, shared by all six creators. The first three are read
// once when the library is loaded (a later change of the setting reaches them only at the next
// load).
// "u2b2_ioss_io96_verbose_debug", default off: verbose debug texts of the creator's steps.
extern const bool s_verbose_debug_mode;
// "u2b2_ioss_tb_io96_config_creator_run_on_empty", default off: run_on_empty_blocks.
extern const bool s_u2b2_ioss_tb_io96_config_creator_run_on_empty;
// "u2b2_ioss_tb_io96_config_creator_assume_dprio_lcell_tie_off", default on: top-level port-map
// predicates.
extern const bool s_u2b2_ioss_tb_io96_config_creator_assume_dprio_lcell_tie_off;
// "u2b2_enable_pa_dprio_clk_rpi_hack", default off: read again by every full run of
// initialize_serial_data (false until the first); the programmable-inversion map reads it.
extern bool g_pa_dprio_clk_rpi_hack_enabled;

// The die coordinates of the configuration's block instance: the chip's instance of the
// configuration's block id, its instance symbol (which must lie in namespace 1, else the BCM
// symbol constructor's internal error), and the coordinates the chip's device model gives that
// symbol ({-1, -1} when it gives none).
U2B2_COORD l_get_coords_from_config(const U2B2_CONFIG* config, DBCM_CHIP* chip);

} // namespace U2B2_IOSS_UTILS

class U2B2_TB_IO96_CONFIG_CREATOR_MODULE : public U2B2_CONFIG_CREATOR_MODULE {
public:
    using BCM_SYMBOL = ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>;

    // The creator of one block type (the registrars' constructor).
    explicit U2B2_TB_IO96_CONFIG_CREATOR_MODULE(BCM_SYMBOL block);
    // Block type "io48tilelvds", otherwise the same state; nothing calls it.
    U2B2_TB_IO96_CONFIG_CREATOR_MODULE();
    ~U2B2_TB_IO96_CONFIG_CREATOR_MODULE() override;

    // Not supported: internal error "UNIMPLEMENTED".
    void create_configs(const DBCM_INTENT_INSTANCE* instance, U2B2_CFG_DB* db) override;
    // The configuration of node tree_id of the device's tree when the node is of the creator's
    // block type (nothing otherwise); the database owns it under the node's instance symbol.
    void create_configs(const DBCM_DEVICE* device, int tree_id, U2B2_CFG_DB* db) override;

    // The load-time flag "u2b2_ioss_tb_io96_config_creator_run_on_empty".
    bool run_on_empty_blocks() const override;
    // Fills the accessor and the MPFE fields once per run: a second call before
    // cleanup_serial_data does nothing at all.
    void initialize_serial_data(CDB_CHIP_DB_ENTRY_WRAPPER* entry) override;
    // Empties the accessor; the next initialize_serial_data runs in full again.
    void cleanup_serial_data() override;

    // The block walker and the clock-multiplexer selects of a configuration with atoms. See
    // u2b2_ioss_tb_io96_populate.h.
    void populate_config(U2B2_CONFIG* config, CDB_CHIP_DB_ENTRY_WRAPPER* entry, const DBCM_DEVICE* device) override;
    // The top-level pass: the host's generic step with the creator's predicates, then the
    // dispatcher (map type 1). See u2b2_ioss_tb_io96_port_map.h.
    void port_map_top_level(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip) override;
    // The timing pass: the generic step leaving nothing out, the dispatcher (map type 0), then the
    // register passes of a bank configuration with atoms.
    void port_map_timing(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip) override;

    // The programmable inversions of a configuration with atoms: its atoms' inputs, then the ports
    // UFIs drive without an atom. See u2b2_ioss_tb_io96_rpi_map.h.
    void rpi_map(const U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, DBCM_CHIP* chip,
                 CDB_CHIP_DB_ENTRY_WRAPPER* entry) override;
    // Whether the configuration's "MPFE_RELATION" is "ABOVE_USED_TILEAB" or "ABOVE_USED_TILEC".
    bool is_above_used_mpfe(const U2B2_CONFIG* config, DBCM_CHIP* chip, CDB_CHIP_DB_ENTRY_WRAPPER* entry) const;

    // Decides the MPFE flag and the two PIO symbols from the current device (or its base
    // device); a device the table does not name leaves them as they are. Called only by
    // initialize_serial_data.
    void set_mpfe_tile_usage();

    // The atom cache of the run, by reference: the host's generic steps and the partner
    // translator's generic translation read it. Empty (not initialised) before
    // initialize_serial_data and after cleanup_serial_data.
    const U2B2_GENERIC::ATOM_DATABASE_ACCESSOR& get_atom_database_accessor() const { return m_accessor; }
    U2B2_GENERIC::ATOM_DATABASE_ACCESSOR& get_atom_database_accessor() { return m_accessor; }

    BCM_SYMBOL get_block_type() const { return m_block; }
    bool is_serial_data_initialized() const { return m_serial_data_initialized; }
    bool has_mpfe() const { return m_has_mpfe; }
    // Instance symbols of the PIO blocks above MPFE tile AB and tile C; null until decided.
    BCM_SYMBOL get_pio_above_tileab() const { return m_pio_above_tileab; }
    BCM_SYMBOL get_pio_above_tilec() const { return m_pio_above_tilec; }

private:
    BCM_SYMBOL m_block;
    bool m_serial_data_initialized = false;
    U2B2_GENERIC::ATOM_DATABASE_ACCESSOR m_accessor;
    bool m_has_mpfe = false;
    BCM_SYMBOL m_pio_above_tileab;
    BCM_SYMBOL m_pio_above_tilec;
    // The die's core-to-DB interface elements by UFI coordinates, found at the first rpi_map of
    // the run and kept until cleanup_serial_data.
    std::shared_ptr<const U2B2_IOSS_UTILS::NON_ATOM_PORT_INDEX> m_non_atom_ports;
};
