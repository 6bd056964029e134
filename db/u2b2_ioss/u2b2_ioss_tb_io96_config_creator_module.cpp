/*
 * Makes the configurations of the tile block type, marks those lying above an MPFE tile, and
 * manages the cached atom data. initialize_serial_data chooses the MPFE blocks through
 * set_mpfe_tile_usage and then builds the atom accessor; cleanup_serial_data drops the accessor
 * but keeps the MPFE choice. create_configs reads that choice from the members, so its marks fit
 * the current device only if set_mpfe_tile_usage ran before it.
 */
#include "u2b2_ioss_tb_io96_config_creator_module.h"

#include "u2b2_ioss_tb_io96_rpi_map.h"
#include "u2b2_ioss_tb_utils.h"
#include "u2b2_ioss_zsym_auto.h"

#include <cfg/cfg.h>
#include <dbcm/dbcm_chip.h>
#include <dev/dev_device.h>
#include <dev/dev_part.h>
#include <gen/mem_initializer.h>

#include <boost/none.hpp>

#include <memory>
#include <optional>
#include <unordered_set>

namespace {

constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_tb_io96_config_creator_module";

[[noreturn]] void l_internal_error(const char* text, int line) { u2b2_ioss_internal_error(text, k_source, line); }

// The tag first: the flags below are read while the library loads.
const MEM_INITIALIZER s_mem_initializer("U2B2_IOSS");

using BCM_SYMBOL = U2B2_TB_IO96_CONFIG_CREATOR_MODULE::BCM_SYMBOL;

// Dies with an MPFE: the PIO blocks that lie above its tiles, by device (or base device) enum.
// Device 590 is known to have none; any device not listed leaves the creator's MPFE state as it
// was.
struct MPFE_ROW {
    int device;
    // When false, create_configs compares no instance with the two blocks, which is why such a row
    // can leave both pointers null.
    bool has_mpfe;
    const ZSYM* above_tileab;   // null: unchanged
    const ZSYM* above_tilec;
};

namespace CC = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs;

// For a listed die with an MPFE, the block above tile C has a second index one lower than the
// block above tile AB: device 490 has PIO_1_2 and PIO_1_1.
const MPFE_ROW k_mpfe_rows[] = {
    {340, true, &CC::PIO_1_5, &CC::PIO_1_4},
    {341, true, &CC::PIO_1_5, &CC::PIO_1_4},
    {432, true, &CC::PIO_1_3, &CC::PIO_1_2},
    {433, true, &CC::PIO_1_3, &CC::PIO_1_2},
    {490, true, &CC::PIO_1_2, &CC::PIO_1_1},
    {509, true, &CC::PIO_1_1, &CC::PIO_1_0},
    {599, true, &CC::PIO_1_3, &CC::PIO_1_2},
    {618, true, &CC::PIO_1_3, &CC::PIO_1_2},
    {590, false, nullptr, nullptr},
};

// The atom basic types (namespace 11) whose atoms the creator's accessor caches.
std::unordered_set<ZSYM> l_serial_data_atom_types()
{
    namespace A = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols;
    return {A::io48_phyclk, A::iopll, A::io_12_lane, A::refclk_input, A::tile_ctrl,
            A::ibuf,        A::obuf,  A::io_pad,     A::ufi,          A::esram,
            ZSYM::use(ZSYM_NS_BASIC_TYPE, "TERMINATION"), A::cpa, A::serdes};
}

} // namespace

namespace U2B2_IOSS_UTILS {

// Read in this order when the library is loaded.
const bool s_verbose_debug_mode = cfg_is_on("u2b2_ioss_io96_verbose_debug", false);
// These settings are fixed at library load; a later configuration change does not reach them.
const bool s_u2b2_ioss_tb_io96_config_creator_run_on_empty =
    cfg_is_on("u2b2_ioss_tb_io96_config_creator_run_on_empty", false);
const bool s_u2b2_ioss_tb_io96_config_creator_assume_dprio_lcell_tie_off =
    cfg_is_on("u2b2_ioss_tb_io96_config_creator_assume_dprio_lcell_tie_off", true);
// Not const, because initialize_serial_data sets it from the configuration; until then it reads
// false.
bool g_pa_dprio_clk_rpi_hack_enabled = false;

// Goes from the configuration's block id to the chip instance, and from that instance's symbol to
// the device coordinates.
U2B2_COORD l_get_coords_from_config(const U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    const DBCM_INSTANCE instance = chip->get_instance(config->get_bcm_block_id());
    const BCM_SYMBOL symbol(instance.get_symbol());
    return chip->get_device()->get_instance_coords(symbol);
}

} // namespace U2B2_IOSS_UTILS

U2B2_TB_IO96_CONFIG_CREATOR_MODULE::U2B2_TB_IO96_CONFIG_CREATOR_MODULE(BCM_SYMBOL block) : m_block(block) {}

U2B2_TB_IO96_CONFIG_CREATOR_MODULE::U2B2_TB_IO96_CONFIG_CREATOR_MODULE()
    : m_block(U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs::IO48TILELVDS)
{
}

U2B2_TB_IO96_CONFIG_CREATOR_MODULE::~U2B2_TB_IO96_CONFIG_CREATOR_MODULE() = default;

void U2B2_TB_IO96_CONFIG_CREATOR_MODULE::create_configs(const DBCM_INTENT_INSTANCE*, U2B2_CFG_DB*)
{
    l_internal_error("UNIMPLEMENTED", __LINE__);
}

void U2B2_TB_IO96_CONFIG_CREATOR_MODULE::create_configs(const DBCM_DEVICE* device, int tree_id, U2B2_CFG_DB* db)
{
    namespace COMMON = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__common;
    const DBCM_TREE& tree = device->get_tree();
    const BCM_SYMBOL type(tree.get_type(tree_id));
    // Tree nodes of another block type are passed over silently.
    if (!(type == m_block))
        return;
    const BCM_SYMBOL instance(tree.get_symbol(tree_id));

    // Held until the database takes it, so that an error on the way frees it.
    auto config = std::make_unique<U2B2_CONFIG>(m_block, type, device);
    config->properties().set_symbol(CC::UID, instance);
    // A configuration gets at most one relation. On device 340, PIO_1_5 is marked ABOVE_TILEAB,
    // PIO_1_4 is marked ABOVE_TILEC, and the other instances have no MPFE_RELATION property at
    // all.
    if (m_has_mpfe) {
        if (instance == m_pio_above_tileab)
            config->properties().set_symbol(COMMON::MPFE_RELATION, COMMON::ABOVE_TILEAB);
        else if (instance == m_pio_above_tilec)
            config->properties().set_symbol(COMMON::MPFE_RELATION, COMMON::ABOVE_TILEC);
    }
    config->create_hier_config(tree.get_branch(tree_id));
    // The instance symbol is the key, the same symbol as in the UID property. After release the
    // database owns the configuration, so it must not be used here any more.
    db->add_config(instance, config.release(), false);
}

bool U2B2_TB_IO96_CONFIG_CREATOR_MODULE::run_on_empty_blocks() const
{
    return U2B2_IOSS_UTILS::s_u2b2_ioss_tb_io96_config_creator_run_on_empty;
}

void U2B2_TB_IO96_CONFIG_CREATOR_MODULE::initialize_serial_data(CDB_CHIP_DB_ENTRY_WRAPPER* entry)
{
    // Repeated calls do nothing until cleanup_serial_data lowers the flag.
    if (m_serial_data_initialized)
        return;
    U2B2_IOSS_UTILS::g_pa_dprio_clk_rpi_hack_enabled = cfg_is_on("u2b2_enable_pa_dprio_clk_rpi_hack", false);

    ZSYM::use(ZSYM::use_namespace("REG_CLK_DATA"), "");

    const std::unordered_set<ZSYM> atom_types = l_serial_data_atom_types();
    set_mpfe_tile_usage();

    std::optional<U2B2_GENERIC::ATOM_DATABASE_ACCESSOR> accessor = U2B2_GENERIC::initialize_serial_data(
        entry, atom_types, {}, {}, true, "ioss", boost::none, "");
    if (!accessor)
        l_internal_error("this->is_initialized()", __LINE__);
    m_accessor = std::move(*accessor);
    // Set last, so an error while building the accessor leaves the object marked as not
    // initialized.
    m_serial_data_initialized = true;
}

void U2B2_TB_IO96_CONFIG_CREATOR_MODULE::cleanup_serial_data()
{
    // The flag is lowered along with the data, so the next initialize_serial_data builds the
    // accessor anew.
    m_accessor.clear();
    m_non_atom_ports.reset();
    m_serial_data_initialized = false;
}

void U2B2_TB_IO96_CONFIG_CREATOR_MODULE::set_mpfe_tile_usage()
{
    const DEV_DEVICE* current = DMGR_UTILITY::get_current_device();
    if (current == nullptr)
        l_internal_error("device != nullptr", __LINE__);
    const DEV_DEVICE_ENUM device = current->get_basic_info()->get_device_enum();
    const DEV_DEVICE_ENUM base = DEV_PART_MANAGER().get_base_device_of(device);
    // A derived device takes the row of its base: one whose base is 340 uses row 340. Without a
    // valid base the device's own enum is looked up.
    const int looked_up = base != DEV_DEVICE_INVALID ? base : device;

    for (const MPFE_ROW& row : k_mpfe_rows) {
        if (row.device != looked_up)
            continue;
        // For device 590 this turns the marking off, while block symbols from an earlier call stay
        // in place unread.
        m_has_mpfe = row.has_mpfe;
        if (row.above_tileab != nullptr)
            m_pio_above_tileab = BCM_SYMBOL(*row.above_tileab);
        if (row.above_tilec != nullptr)
            m_pio_above_tilec = BCM_SYMBOL(*row.above_tilec);
        return;
    }
}
