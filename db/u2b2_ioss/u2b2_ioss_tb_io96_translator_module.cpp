#include "u2b2_ioss_tb_io96_translator_module.h"

#include "u2b2_ioss_tb_io96_config_creator_module.h"
#include "u2b2_ioss_tb_utils.h"
#include "u2b2_ioss_zsym_auto.h"

#include <msg_vdebug.h>

#include <cdb/cdb_atom_node.h>
#include <cfg/cfg.h>
#include <cga/cga_interface.h>
#include <cut/cut_atom_io.h>
#include <dbcm/dbcm_chip.h>
#include <dev/dev_device.h>
#include <gen/gen_trace.h>
#include <gen/mem_initializer.h>
#include <gen/mem_manager.h>
#include <u2b2/u2b2_atom_cache.h>
#include <u2b2/u2b2_generic.h>
#include <ztl/ztl_bool_vector.h>

#include <algorithm>
#include <fstream>
#include <unordered_set>
#include <vector>

namespace {

constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_tb_io96_translator_module";

const MEM_INITIALIZER s_mem_initializer("U2B2_IOSS");

[[noreturn]] void l_internal_error(const char* text, int line) { u2b2_ioss_internal_error(text, k_source, line); }

namespace COMMON = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__common;

// The atom type of the MPFE and its two tile-usage fields.
constexpr CDB_ATOM_TYPE k_mpfe_atom_type = CDB_ATOM_TYPE(97);
constexpr CGA_ENUM_DATA_ENUM k_mpfe_tileab_used = CGA_ENUM_DATA_ENUM(1452);
constexpr CGA_ENUM_DATA_ENUM k_mpfe_tilec_used = CGA_ENUM_DATA_ENUM(1453);

// The atom basic types the generic translation works on for an IO96 bank.
constexpr const char* k_generic_atom_types[] = {
    "IO_IBUF", "IO_OBUF", "UFI",           "IO48_PHYCLK", "IOPLL", "IO_12_LANE",
    "REFCLK_INPUT", "IO_PAD", "TILE_CTRL", "IO_SERDES_DPA", "ESRAM", "TERMINATION",
};

std::unordered_set<ZSYM> l_generic_atom_types()
{
    std::unordered_set<ZSYM> types;
    for (const char* text : k_generic_atom_types)
        types.insert(ZSYM::use(ZSYM_NS_BASIC_TYPE, text));
    return types;
}

// The configuration's block as the steps' trace names it.
std::string l_block_name(const U2B2_CONFIG* config, const DBCM_CHIP* chip)
{
    return chip->get_device()->get_block_name(config->get_bcm_block_id());
}

// Every step call goes on the host's trace, so the order the steps ran in can be read back.
void l_trace_step(int number, const char* step, const U2B2_CONFIG* config, const DBCM_CHIP* chip)
{
    gen_trace_note("translate", std::to_string(number) + " " + step + " " + l_block_name(config, chip));
}

// The steps of translate between the parameter table and the generic translation, in order.
using STEP = void (U2B2_TB_IO96_TRANSLATOR_MODULE::*)(U2B2_CONFIG*, DBCM_CHIP*);

struct STEP_ROW {
    int number;
    const char* name;
    STEP step;
};

using T = U2B2_TB_IO96_TRANSLATOR_MODULE;

const STEP_ROW k_attribute_steps[] = {
    {2, "set_io96_calib_master_attribute", &T::set_io96_calib_master_attribute},
    {3, "translate_32_to_1_clkmux", &T::translate_32_to_1_clkmux},
    {4, "translate_cpa_in_clkmux", &T::translate_cpa_in_clkmux},
    {5, "set_unset_tile_ctrl_cpa_bitvec", &T::set_unset_tile_ctrl_cpa_bitvec},
    {6, "populate_oct_block_attribute", &T::populate_oct_block_attribute},
    {7, "populate_vref_mode_attribute_from_ibufs", &T::populate_vref_mode_attribute_from_ibufs},
    {8, "populate_iocenter_avl_addr", &T::populate_iocenter_avl_addr},
    {9, "populate_tile_addresses_for_all_lanes", &T::populate_tile_addresses_for_all_lanes},
    {10, "populate_tile_addresses_for_firmware", &T::populate_tile_addresses_for_firmware},
    {11, "set_unused_bank_iob_supply", &T::set_unused_bank_iob_supply},
    {12, "set_xrxinbuf_dqs_attributes", &T::set_xrxinbuf_dqs_attributes},
    {13, "set_ddr_lane_interface", &T::set_ddr_lane_interface},
    {14, "set_io48_phyclk_ufi_sel_hack", &T::set_io48_phyclk_ufi_sel_hack},
    {15, "set_io96_sharing_between_lvds_emif_and_hps_emif", &T::set_io96_sharing_between_lvds_emif_and_hps_emif},
    {16, "set_vio_sig_mux_p2c_sel", &T::set_vio_sig_mux_p2c_sel},
    {17, "set_tile_ctrl_feedback_delay_chain", &T::set_tile_ctrl_feedback_delay_chain},
    {18, "set_cpa_feedback_delay_chain", &T::set_cpa_feedback_delay_chain},
    {19, "populate_special_attribute_from_esram", &T::populate_special_attribute_from_esram},
    {20, "set_rzq_pin", &T::set_rzq_pin},
};

// The pieces of a configuration path: split at every "/", so that adjacent separators (and a
// leading or trailing one) give empty pieces.
std::vector<std::string> l_split_path(const std::string& path)
{
    std::vector<std::string> pieces(1);
    for (char c : path) {
        if (c == '/')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

// The chip instance of the descendant a path names. The steps pass only paths of the bank's
// fixed block tree, so a path the tree lacks is a broken model, not bad input.
DBCM_INSTANCE l_descendant_instance(U2B2_CONFIG* config, DBCM_CHIP* chip, const std::vector<std::string>& pieces)
{
    const U2B2_CONFIG* descendant = config->get_descendant(pieces);
    if (descendant == nullptr)
        l_internal_error("descendant != nullptr", __LINE__);
    return chip->get_instance(descendant->get_bcm_block_id());
}

// Step 24: the attributes of the configuration's block and the blocks below it, in a file of the
// current directory named after the block's instance.
void l_write_post_translate_dump(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    const int block_id = config->get_bcm_block_id();
    const std::string file_name =
        U2B2_IOSS_UTILS::get_post_translate_dump_file_name(chip->get_instance(block_id).get_symbol().cname());
    gen_trace_note("translate", "24 post_translate_dump " + l_block_name(config, chip) + " " + file_name);
    std::ofstream out(file_name, std::ios::out | std::ios::trunc);
    if (!out) {
        msg_vdebug_impl(2, "Cannot write post-translate dump: %s", file_name.c_str());
        return;
    }
    chip->write_heir_debug_file(out, block_id);
    out.close();
}

} // namespace

U2B2_TB_IO96_TRANSLATOR_MODULE::U2B2_TB_IO96_TRANSLATOR_MODULE(ZSYM group)
{
    m_group_symbol = ZSYM();
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_FAMILY_ENUM family = device != nullptr ? device->get_basic_info()->get_family_enum() : DEV_FAMILY_INVALID;
    m_cut_io = CUT_ATOM_IO::create_util(MEM_MANAGER::get_default_segment(), family, false);
    if (m_cut_io == nullptr)
        l_internal_error("m_cut_io != nullptr", __LINE__);
    m_group_symbol = group;
}

U2B2_TB_IO96_TRANSLATOR_MODULE::U2B2_TB_IO96_TRANSLATOR_MODULE()
{
    m_group_symbol = ZSYM();
    l_internal_error("Unimplemented - constructor missing a type", __LINE__);
}

// The utility is made on the host's default segment, which this host does not reclaim as a
// whole, so the translator gives it back itself.
U2B2_TB_IO96_TRANSLATOR_MODULE::~U2B2_TB_IO96_TRANSLATOR_MODULE() { delete m_cut_io; }

void U2B2_TB_IO96_TRANSLATOR_MODULE::group_atoms(ZTL_INT_SET_T<unsigned, std::map<unsigned, unsigned long long>>* atoms,
                                                 U2B2_NETLIST::NETLIST* netlist, const DBCM_DEVICE* device,
                                                 const U2B2_CFG_DB* configs)
{
    const U2B2_ATOM_CACHE* atom_cache = u2b2_get_atom_cache();
    if (atom_cache == nullptr)
        l_internal_error("atom_cache", __LINE__);
    if (atoms == nullptr)
        return;
    if (netlist == nullptr)
        l_internal_error("netlist != nullptr", __LINE__);
    if (device == nullptr)
        l_internal_error("device != nullptr", __LINE__);
    if (configs == nullptr)
        l_internal_error("configs != nullptr", __LINE__);

    // A configuration is listed once per atom filed into it; raising is idempotent.
    std::vector<U2B2_CONFIG*> mpfe_configs;
    bool tileab_used = false;
    bool tilec_used = false;
    for (unsigned id : *atoms) {
        if (netlist->get_location_group_symbol(id, true) == m_group_symbol) {
            const DBCM_LOCATION location = netlist->get_location(id, true);
            if (device->get_instance_id(location) == DBCM_TREE::INVALID) {
                msg_vdebug_impl(2, "Instance id %u does not exists. The element at id %u is %s", id, id,
                                m_group_symbol.cname());
            } else {
                const DBCM_INTENT_INSTANCE instance = device->get_intent_instance(location);
                if (instance.get_instance_id() == DBCM_TREE::INVALID)
                    l_internal_error("instance.get_instance_id() != DBCM_TREE::INVALID", __LINE__);
                U2B2_CONFIG* config = configs->get_config(instance.get_symbol());
                // The creator makes a configuration for every instance of the block.
                if (config == nullptr)
                    l_internal_error("config != nullptr", __LINE__);
                config->add_atom(id);
                if (config->properties().has_symbol(COMMON::MPFE_RELATION))
                    mpfe_configs.push_back(config);
            }
        }

        // Whether the design uses an MPFE tile is a fact of the whole design, not of this group.
        const CDB_ATOM_NODE* atom = atom_cache->get(id);
        if (atom != nullptr && atom->get_atom_type() == k_mpfe_atom_type) {
            ZTL_ENUM_BASE tileab;
            if (!cga_current_interface()->get_enum_data(atom, k_mpfe_tileab_used, &tileab))
                l_internal_error("valid_tileab_setting", __LINE__);
            ZTL_ENUM_BASE tilec;
            if (!cga_current_interface()->get_enum_data(atom, k_mpfe_tilec_used, &tilec))
                l_internal_error("valid_tilec_setting", __LINE__);
            tileab_used = tileab_used || tileab.get_int_value() == 1;
            tilec_used = tilec_used || tilec.get_int_value() == 1;
        }
    }

    for (U2B2_CONFIG* config : mpfe_configs) {
        if (!config->properties().has_symbol(COMMON::MPFE_RELATION))
            l_internal_error("config->properties().has_symbol(MPFE_RELATION)", __LINE__);
        const ZSYM relation = config->properties().get_symbol(COMMON::MPFE_RELATION);
        if (relation == COMMON::ABOVE_TILEAB && tileab_used)
            config->properties().set_symbol(COMMON::MPFE_RELATION, COMMON::ABOVE_USED_TILEAB);
        else if (relation == COMMON::ABOVE_TILEC && tilec_used)
            config->properties().set_symbol(COMMON::MPFE_RELATION, COMMON::ABOVE_USED_TILEC);
    }
}

bool U2B2_TB_IO96_TRANSLATOR_MODULE::translate(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    l_trace_step(0, "atom_types", config, chip);
    const std::unordered_set<ZSYM> atom_types = l_generic_atom_types();

    if (cfg_is_on("u2b2_enable_tb_iossm_to_vsection", true)) {
        l_trace_step(1, "load_iossm_data_into_vsections", config, chip);
        load_iossm_data_into_vsections(config, chip);
    }
    for (const STEP_ROW& row : k_attribute_steps) {
        l_trace_step(row.number, row.name, config, chip);
        (this->*row.step)(config, chip);
    }

    // The generic translation works from the partner creator's atom cache.
    U2B2_CONFIG_CREATOR_MODULE* module_creator = get_module() != nullptr ? get_module()->get_config_creator() : nullptr;
    const auto* creator = dynamic_cast<const U2B2_TB_IO96_CONFIG_CREATOR_MODULE*>(module_creator);
    if (creator == nullptr)
        l_internal_error("config_creator", __LINE__);
    l_trace_step(21, "U2B2_GENERIC::translate", config, chip);
    U2B2_GENERIC::translate(
        config, chip, creator->get_atom_database_accessor(), atom_types, std::shared_ptr<const UDM_DB>(),
        [](const UDM_MODULE*) { return false; }, [](const DBCM_INSTANCE&) { return false; },
        [](const CDB_ATOM_NODE*) { return false; });

    l_trace_step(22, "U2B2_GENERIC::run_constra", config, chip);
    U2B2_GENERIC::run_constra(config, chip, true);

    l_trace_step(23, "populate_hps_emif_pfden", config, chip);
    populate_hps_emif_pfden(config, chip);

    if (cfg_is_on("u2b2_generic_debug", false))
        l_write_post_translate_dump(config, chip);
    return true;
}

void U2B2_TB_IO96_TRANSLATOR_MODULE::set_bcm_val_on_config_path(U2B2_CONFIG* config, DBCM_CHIP* chip,
                                                                const std::string& path, BCM_SYMBOL attribute,
                                                                BCM_SYMBOL value)
{
    const std::vector<std::string> pieces = l_split_path(path);
    l_descendant_instance(config, chip, pieces).set_symbol(attribute, value);
}

void U2B2_TB_IO96_TRANSLATOR_MODULE::set_bitvec_on_config_path(U2B2_CONFIG* config, DBCM_CHIP* chip,
                                                               const std::string& path, BCM_SYMBOL attribute,
                                                               int width, int value)
{
    const std::vector<std::string> pieces = l_split_path(path);
    // A width of 0 (or less) leaves an empty vector, whose range write the vector refuses.
    ZTL_BOOL_VECTOR bits(width > 0 ? size_t(width) : 0);
    bits.set_value(0, size_t(std::clamp(width, 0, 32)), uint32_t(value));
    l_descendant_instance(config, chip, pieces).set_bitvec(attribute, bits);
}

// The attribute steps. Each one tests for itself the block types and settings it does not serve;
// the work of a step that writes nothing here yet comes with that step's own change.

// Step 1: the I/O subsystem manager's parameter table as a firmware section.
void U2B2_TB_IO96_TRANSLATOR_MODULE::load_iossm_data_into_vsections(U2B2_CONFIG*, DBCM_CHIP*) {}
// Step 2: the calibration-master attribute.
void U2B2_TB_IO96_TRANSLATOR_MODULE::set_io96_calib_master_attribute(U2B2_CONFIG*, DBCM_CHIP*) {}
// Step 3: clock-multiplexer selects of the core interface.
void U2B2_TB_IO96_TRANSLATOR_MODULE::translate_32_to_1_clkmux(U2B2_CONFIG*, DBCM_CHIP*) {}
// Step 4: CPA core-clock input selects.
void U2B2_TB_IO96_TRANSLATOR_MODULE::translate_cpa_in_clkmux(U2B2_CONFIG*, DBCM_CHIP*) {}
// Step 5: CPA phase-clock frequency bits of unused tiles.
void U2B2_TB_IO96_TRANSLATOR_MODULE::set_unset_tile_ctrl_cpa_bitvec(U2B2_CONFIG*, DBCM_CHIP*) {}
// Step 6: OCT block attribute.
void U2B2_TB_IO96_TRANSLATOR_MODULE::populate_oct_block_attribute(U2B2_CONFIG*, DBCM_CHIP*) {}
// Step 7: Vref mode attribute.
void U2B2_TB_IO96_TRANSLATOR_MODULE::populate_vref_mode_attribute_from_ibufs(U2B2_CONFIG*, DBCM_CHIP*) {}
// Step 8: IO-center tile addresses.
void U2B2_TB_IO96_TRANSLATOR_MODULE::populate_iocenter_avl_addr(U2B2_CONFIG*, DBCM_CHIP*) {}
// Step 9: lane tile addresses.
void U2B2_TB_IO96_TRANSLATOR_MODULE::populate_tile_addresses_for_all_lanes(U2B2_CONFIG*, DBCM_CHIP*) {}
// Step 10: firmware base addresses.
void U2B2_TB_IO96_TRANSLATOR_MODULE::populate_tile_addresses_for_firmware(U2B2_CONFIG*, DBCM_CHIP*) {}
// Step 11: supply of unused banks.
void U2B2_TB_IO96_TRANSLATOR_MODULE::set_unused_bank_iob_supply(U2B2_CONFIG*, DBCM_CHIP*) {}
// Step 12: receiver DQS attributes.
void U2B2_TB_IO96_TRANSLATOR_MODULE::set_xrxinbuf_dqs_attributes(U2B2_CONFIG*, DBCM_CHIP*) {}
// Step 13: lane interface selects.
void U2B2_TB_IO96_TRANSLATOR_MODULE::set_ddr_lane_interface(U2B2_CONFIG*, DBCM_CHIP*) {}
// Step 14: UFI PHY-clock select.
void U2B2_TB_IO96_TRANSLATOR_MODULE::set_io48_phyclk_ufi_sel_hack(U2B2_CONFIG*, DBCM_CHIP*) {}
// Step 15: LVDS and HPS memory-interface sharing of the bank.
void U2B2_TB_IO96_TRANSLATOR_MODULE::set_io96_sharing_between_lvds_emif_and_hps_emif(U2B2_CONFIG*, DBCM_CHIP*) {}
// Step 16: periphery-to-core signal-multiplexer selects.
void U2B2_TB_IO96_TRANSLATOR_MODULE::set_vio_sig_mux_p2c_sel(U2B2_CONFIG*, DBCM_CHIP*) {}
// Steps 17 and 18 live with the delay-chain tables (u2b2_ioss_tb_io96_translator_cpa_fb_dly_chn).
// Step 19: eSRAM power attributes.
void U2B2_TB_IO96_TRANSLATOR_MODULE::populate_special_attribute_from_esram(U2B2_CONFIG*, DBCM_CHIP*) {}
// Step 20: RZQ pin attribute.
void U2B2_TB_IO96_TRANSLATOR_MODULE::set_rzq_pin(U2B2_CONFIG*, DBCM_CHIP*) {}
// Step 23: HPS memory-interface UFI selects, after the generic translation so its values are final.
void U2B2_TB_IO96_TRANSLATOR_MODULE::populate_hps_emif_pfden(U2B2_CONFIG*, DBCM_CHIP*) {}

namespace U2B2_IOSS_UTILS {

bool is_esram_or_ciopio(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    const DBCM_TREE* tree = chip->get_instance(config->get_bcm_block_id()).get_tree();
    const ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> type(tree->name());
    return type == ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>("tbesram_bf") ||
           type == ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>("tbciopio_top");
}

const char* get_top_level_ip_instance_name_from_config(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    return chip->get_device()->get_intent_instance(config->get_bcm_block_id()).get_name();
}

std::string get_post_translate_dump_file_name(const std::string& instance_name)
{
    std::string name = instance_name;
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\\', '_');
    return name + ".post_translate.attr.dump";
}

} // namespace U2B2_IOSS_UTILS
