#include "u2b2_ioss_tb_io96_translator_module.h"

#include "u2b2_ioss_tb_io96_config_creator_module.h"
#include "u2b2_ioss_tb_io96_translator_ufi_reset.h"
#include "u2b2_ioss_tb_utils.h"
#include "u2b2_ioss_zsym_auto.h"

#include <kestavon_fmt.h>
#include <msg_vdebug.h>

#include <cdb/cdb_atom_node.h>
#include <cdb/db_port_type.h>
#include <cfg/cfg.h>
#include <cga/cga_interface.h>
#include <cut/cut_atom_io.h>
#include <dbcm/dbcm_chip.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dev/dev_part.h>
#include <dygr/dygr_place_info.h>
#include <dygr/dygr_route_info.h>
#include <gen/mem_initializer.h>
#include <gen/mem_manager.h>
#include <ioss/ioss_param_table.h>
#include <mio/mio_file.h>
#include <u2b2/u2b2_atom_cache.h>
#include <u2b2/u2b2_generic.h>
#include <ztl/ztl_bool_vector.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <memory>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <unordered_set>
#include <vector>

namespace {

constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_tb_io96_translator_module";

const MEM_INITIALIZER s_mem_initializer("U2B2_IOSS");

[[noreturn]] void l_internal_error(const char* text, int line) { u2b2_ioss_internal_error(text, k_source, line); }

// A level-2 debug text: formatted only when that level is shown, then printed whole as "%s".
template <typename... ARGS>
void l_debug(const char* format, const ARGS&... args)
{
    if (msg_vdebug_is_enabled(2))
        msg_vdebug_impl(2, "%s", KESTAVON::fmt_sprintf(format, args...).c_str());
}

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

// The steps of translate between the parameter table and the generic translation (2 to 20), in
// order.
using STEP = void (U2B2_TB_IO96_TRANSLATOR_MODULE::*)(U2B2_CONFIG*, DBCM_CHIP*);

using T = U2B2_TB_IO96_TRANSLATOR_MODULE;

const STEP k_attribute_steps[] = {
    &T::set_io96_calib_master_attribute,
    &T::translate_32_to_1_clkmux,
    &T::translate_cpa_in_clkmux,
    &T::set_unset_tile_ctrl_cpa_bitvec,
    &T::populate_oct_block_attribute,
    &T::populate_vref_mode_attribute_from_ibufs,
    &T::populate_iocenter_avl_addr,
    &T::populate_tile_addresses_for_all_lanes,
    &T::populate_tile_addresses_for_firmware,
    &T::set_unused_bank_iob_supply,
    &T::set_xrxinbuf_dqs_attributes,
    &T::set_ddr_lane_interface,
    &T::set_io48_phyclk_ufi_sel_hack,
    &T::set_io96_sharing_between_lvds_emif_and_hps_emif,
    &T::set_vio_sig_mux_p2c_sel,
    &T::set_tile_ctrl_feedback_delay_chain,
    &T::set_cpa_feedback_delay_chain,
    &T::populate_special_attribute_from_esram,
    &T::set_rzq_pin,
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

// Text of block-level paths.
std::string l_lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Every occurrence of from by to, left to right, without overlap.
std::string l_replace_all(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string l_remove_all(const std::string& text, const std::string& what) { return l_replace_all(text, what, ""); }

// A block-level path in the form of configuration paths: lower case, every "__" a "/".
std::string l_bcm_form(const std::string& blc_path) { return l_replace_all(l_lower(blc_path), "__", "/"); }

// The same for the path of a pad or I/O buffer: the wrapper's "___" keeps one underscore with the
// register group before it (ioereg_top_3___gpio_wrapper_1 becomes ioereg_top_3_/gpio_wrapper_1).
std::string l_io_bcm_form(const std::string& blc_path)
{
    return l_replace_all(l_replace_all(l_lower(blc_path), "__gpio_wrapper", "/gpio_wrapper"), "__", "/");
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

// The tile id of the IO48 tile a path of the bank names: the key is the bank's intent instance
// followed by "_top" when the path lies in the top tile, else "_bot". A key the map lacks is
// reported at debug level and gives no id, so the caller skips that path only.
std::optional<int32_t> l_tile_id_of_path(const U2B2_IOSS_UTILS::TILE_ID_MAP& map, const std::string& instance,
                                         const std::string& path)
{
    const std::string key = instance + (path.find("io48tile_top") != std::string::npos ? "_top" : "_bot");
    const auto it = map.find(key);
    if (it == map.end()) {
        l_debug("Could not find '%s' in the tile_id_map", key);
        return std::nullopt;
    }
    return it->second;
}

// Step 24: the attributes of the configuration's block and the blocks below it, in a file of the
// current directory named after the block's instance.
void l_write_post_translate_dump(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    const int block_id = config->get_bcm_block_id();
    const std::string file_name =
        U2B2_IOSS_UTILS::get_post_translate_dump_file_name(chip->get_instance(block_id).get_symbol().cname());
    std::ofstream out(file_name, std::ios::out | std::ios::trunc);
    if (!out) {
        l_debug("Cannot write post-translate dump: %s", file_name);
        return;
    }
    chip->write_heir_debug_file(out, block_id);
    out.close();
}

} // namespace

U2B2_TB_IO96_TRANSLATOR_MODULE::U2B2_TB_IO96_TRANSLATOR_MODULE(ZSYM group)
    : m_ufi_columns(std::make_unique<U2B2_IOSS_TB_IO96_TRANSLATOR_UFI_RESET::COLUMN_INDEX>())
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
    : m_ufi_columns(std::make_unique<U2B2_IOSS_TB_IO96_TRANSLATOR_UFI_RESET::COLUMN_INDEX>())
{
    m_group_symbol = ZSYM();
    l_internal_error("Unimplemented - constructor missing a type", __LINE__);
}

// The utility belongs to the host's default segment it was made on, not to the translator.
U2B2_TB_IO96_TRANSLATOR_MODULE::~U2B2_TB_IO96_TRANSLATOR_MODULE() = default;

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
                l_debug("Instance id %u does not exists. The element at id %u is %s", id, id, m_group_symbol.cname());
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
    const std::unordered_set<ZSYM> atom_types = l_generic_atom_types();

    if (cfg_is_on("u2b2_enable_tb_iossm_to_vsection", true))
        load_iossm_data_into_vsections(config, chip);
    for (const STEP step : k_attribute_steps)
        (this->*step)(config, chip);

    // The generic translation works from the partner creator's atom cache.
    U2B2_CONFIG_CREATOR_MODULE* module_creator = get_module() != nullptr ? get_module()->get_config_creator() : nullptr;
    const auto* creator = dynamic_cast<const U2B2_TB_IO96_CONFIG_CREATOR_MODULE*>(module_creator);
    if (creator == nullptr)
        l_internal_error("config_creator", __LINE__);
    U2B2_GENERIC::translate(
        config, chip, creator->get_atom_database_accessor(), atom_types, std::shared_ptr<const UDM_DB>(),
        [](const UDM_MODULE*) { return false; }, [](const DBCM_INSTANCE&) { return false; },
        [](const CDB_ATOM_NODE*) { return false; });

    U2B2_GENERIC::run_constra(config, chip, true);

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

namespace {

// The calibration master (step 2, and word 3 and the UFI reset entries of the parameter table).

constexpr DEV_ELEMENT_ENUM k_io96_core_block = DEV_ELEMENT_ENUM(3215);
constexpr DEV_ELEMENT_ENUM k_io48_phyclk_input = DEV_ELEMENT_ENUM(3216);
constexpr DEV_ELEMENT_ENUM k_route_side_tap = DEV_ELEMENT_ENUM(1544);
constexpr DB_OUTPUT_PORT_TYPE k_io96_phyclk_port = DB_OUTPUT_PORT_TYPE(14812);
// A PHY-clock route that reaches no IO48 input within this many elements is no zipper.
constexpr int k_zipper_rounds = 10;
constexpr unsigned k_route_gid_bit = 0x80000000u;

const DEV_DEVICE* l_current_device()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        l_internal_error("device != nullptr", __LINE__);
    return device;
}

// Whether the block's PHY-clock route, followed from its output along the single element each
// step leads to (side taps left out), ends at an IO48 PHY-clock input of an IO96 core block that
// receives from the right: the block is a zipper block.
bool l_is_zipper_phyclk(unsigned block_gid)
{
    const DYGR_ROUTE_INFO* route_info = l_current_device()->get_die_info()->get_route_info();
    unsigned gid = route_info->get_output_port_re_gid(block_gid, k_io96_phyclk_port, 0);
    for (int round = 0; round < k_zipper_rounds; ++round) {
        const DYGR_ROUTE_ELEMENT* re_elem = route_info->get_route_element(gid);
        // A block without the PHY-clock output has no route to follow.
        if (re_elem == nullptr)
            return false;
        if (re_elem->get_element_enum() == k_io48_phyclk_input) {
            DEV_ELEMENT_ENUM block_type = DEV_ELEMENT_INVALID;
            std::string direction;
            std::string port;
            if (!route_info->get_blc_identifiers(k_io48_phyclk_input, re_elem->get_index(), &block_type, &direction,
                                                 &port))
                l_internal_error("route_info->get_blc_identifiers(DEV_ELEMENT_IO48_PHYCLK_INPUT, re_elem->get_index(), "
                                 "&block_type, &direction, &port)",
                                 __LINE__);
            return block_type == k_io96_core_block && port.find("FROM_RIGHT") != std::string::npos;
        }
        std::vector<unsigned> valid_fanouts;
        for (auto it = route_info->begin_fanout_gids(gid); it != route_info->end_fanout_gids(gid); ++it) {
            const unsigned fanout = *it | k_route_gid_bit;
            if (route_info->get_dev_element_from_gid(fanout) != k_route_side_tap)
                valid_fanouts.push_back(fanout);
        }
        if (valid_fanouts.size() >= 2)
            l_internal_error("valid_fanouts.size() < 2", __LINE__);
        if (valid_fanouts.empty())
            return false;
        gid = valid_fanouts.front();
    }
    return false;
}

// Whether the IO96 core block at (x, y) is the calibration master of row y: the leftmost zipper
// block of the row when it has one, else the leftmost block of the row.
bool l_is_io96_core_master(int x, int y)
{
    const DYGR_PLACE_INFO* place_info = l_current_device()->get_die_info()->get_place_info();
    const DYGR_RANGE<unsigned> blocks = place_info->get_block_gids(k_io96_core_block);
    if (blocks.empty())
        return false;
    int min_x = INT32_MAX;
    int min_zipper_x = INT32_MAX;
    for (const unsigned gid : blocks) {
        const DYGR_PLACE_BLOCK* block = place_info->get_place_block(gid);
        if (block == nullptr || int(block->get_y()) != y)
            continue;
        const int block_x = int(block->get_x());
        min_x = std::min(min_x, block_x);
        if (l_is_zipper_phyclk(gid))
            min_zipper_x = std::min(min_zipper_x, block_x);
    }
    return min_zipper_x == INT32_MAX ? x == min_x : x == min_zipper_x;
}

// Whether the configuration's own block instance is the calibration master of its row, by the
// position the chip's device gives that instance.
bool l_is_calib_master(const U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    const ZSYM instance = chip->get_instance(config->get_bcm_block_id()).get_symbol();
    const U2B2_COORD position = chip->get_device()->get_instance_coords(instance);
    return l_is_io96_core_master(position.x, position.y);
}

// The parameter table's firmware section (step 1).

constexpr const char* k_param_table_section_prefix = "IO_PARAM_TABLE_";
constexpr DEV_FAMILY_ENUM k_param_table_family = DEV_FAMILY_ENUM(29);

// The header words of a table made without calibration code.
constexpr const char* k_header_words[] = {"00000002", "00000001", "00000001", "00000000", "0003D090",
                                          "00000064", "00000000", "00000000"};
constexpr const char* k_master_word_3 = "00000010";
constexpr const char* k_larger_word_5 = "00000084";
constexpr int k_header_size = 8;
constexpr int k_larger_header_size = 33;
constexpr size_t k_section_bytes = 4096;

bool l_use_larger_param_table()
{
    return U2B2_IOSS_TB_UTILS::device_is_revb() &&
           cfg_is_on("u2b2_ioss_tb_io96_translator_use_larger_param_table_size", true);
}

// The decimal number at the start of text, 0 when it starts with no digit (the host's atoi rule).
int l_atoi(const std::string& text, size_t from)
{
    long long value = 0;
    for (size_t i = from; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), (long long)(INT32_MAX));
    return int(value);
}

} // namespace

// A "pio" name is "pio_<row>_<column>": the section carries the row and column, not the name.
// When no separator follows the row number the column is read from the start of the name, which
// holds no digits there, so it is 0.
std::string U2B2_TB_IO96_TRANSLATOR_MODULE::param_table_section_name(const std::string& instance)
{
    if (instance.rfind("pio", 0) != 0)
        return k_param_table_section_prefix + instance;
    const size_t separator_pos = instance.find('_');
    if (separator_pos == std::string::npos)
        l_internal_error("separator_pos != STL_STRING::npos", __LINE__);
    const int row = l_atoi(instance, separator_pos + 1);
    const size_t q = instance.find_first_not_of("0123456789", separator_pos + 1);
    const int column = l_atoi(instance, q + 1);   // npos + 1 wraps to the start of the name
    return std::string(k_param_table_section_prefix) + "PIO_SR" + std::to_string(row) + "_SC" + std::to_string(column);
}

// The firmware reads little-endian words: two hex digits per byte, then each group of four
// bytes reversed.
void U2B2_TB_IO96_TRANSLATOR_MODULE::reformat_param_table_data(const std::string& hex_text, std::string& bytes)
{
    if (hex_text.size() % 2 != 0)
        l_internal_error("pt_data does not have even number of bytes!", __LINE__);
    if (bytes.size() < hex_text.size() / 2)
        l_internal_error("bytes.size() >= pt_data.size() / 2", __LINE__);
    auto digit = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        l_internal_error("pt_data holds only hex digits", __LINE__);
    };
    for (size_t i = 0; i < hex_text.size(); i += 2)
        bytes[i / 2] = char(digit(hex_text[i]) * 16 + digit(hex_text[i + 1]));
    if (bytes.size() % 4 != 0)
        l_internal_error("updated_param_table_bytes is not aligned to 32b!", __LINE__);
    for (size_t i = 0; i < bytes.size(); i += 4) {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
    }
}

// The name comes from the device model: every "/" and backslash becomes "_", so the file is
// always one name of the current directory.
std::string U2B2_TB_IO96_TRANSLATOR_MODULE::param_table_hex_file_name(const std::string& instance)
{
    std::string name = instance;
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\\', '_');
    return name + "_hex_file.hex";
}

namespace {

// The bank's I/O subsystem manager when its parameter table is to come from the calibration code
// the manager carries; null when the table is made from the fixed header.
const CDB_ATOM_NODE* l_iossm_with_calcode(const U2B2_CONFIG* config)
{
    const CDB_ATOM_NODE* found =
        config->get_atom_of_type(U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols::iossm);
    if (found == nullptr)
        return nullptr;
    const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node =
        config->get_atom_netlist()->get_node(found->get_id());
    const CDB_ATOM_NODE* iossm = node ? node->get_atom() : nullptr;
    if (iossm == nullptr)
        return nullptr;
    bool use_calcode = false;
    if (!cga_current_interface()->get_bool_data(iossm, CGA_BOOL_IOSSM_USE_CALCODE, &use_calcode) || !use_calcode)
        return nullptr;
    return iossm;
}

// The calibration code as hex text: the first part, then the other three in order.
std::string l_iossm_calcode(const CDB_ATOM_NODE* iossm)
{
    CGA_INTERFACE* cga = cga_current_interface();
    std::string hex_calcode;
    cga->get_string_data(iossm, CGA_STRING_IOSSM_CALCODE_HEX, &hex_calcode);
    if (hex_calcode.empty())
        l_internal_error("!hex_calcode.empty()", __LINE__);
    for (CGA_STRING_DATA_ENUM part :
         {CGA_STRING_IOSSM_CALCODE_HEX_1, CGA_STRING_IOSSM_CALCODE_HEX_2, CGA_STRING_IOSSM_CALCODE_HEX_3}) {
        std::string mem_contents;
        cga->get_string_data(iossm, part, &mem_contents);
        if (mem_contents.empty())
            l_internal_error("!mem_contents.empty()", __LINE__);
        hex_calcode += mem_contents;
    }
    return hex_calcode;
}

// The table kept for the firmware, in the text form its own dump gives, next to the run's other
// files: what the calibration code set up, after this system's changes.
void l_dump_param_table(const IOSS_PARAM_TABLE& table, const CDB_ATOM_NODE* iossm)
{
    const std::string file = "pt_ioaux_" + std::to_string(iossm->get_id()) + "_after_u2b.txt";
    std::ofstream os(file, std::ios::out | std::ios::trunc);
    if (!os)
        l_internal_error("os", __LINE__);
    table.dump_contents(os);
    os << "\n";
}

// Bits 10 to 6 of word 2.
void l_patch_param_table_word_2(IOSS_PARAM_TABLE& table)
{
    const uint32_t word2 = table.get_word(2);
    table.set_word(2, (word2 & 0xfffff83fu) | (U2B2_IOSS_TB_UTILS::device_is_revb() ? 0x5c0u : 0x500u));
}

// The first configuration that produces a name keeps its section.
void l_store_param_table(DBCM_CHIP* chip, const std::string& section, const std::string& bytes)
{
    DBCM_VSECTIONS* sis = chip->add_vsections();
    if (sis == nullptr)
        l_internal_error("sis", __LINE__);
    if (sis->has_section(section)) {
        if (!sis->has_section(section))
            l_internal_error("sis->has_section(pt_vsection)", __LINE__);
        return;
    }
    const std::vector<uint8_t> param_table(bytes.begin(), bytes.end());
    if (!sis->add_section(section, DBCM_VSECTIONS::TYPE::T_FIRMWARE, DBCM_VSECTIONS::SUBTYPE::FIRMWARE_DATA,
                          param_table, true))
        l_internal_error("sis->add_section(pt_vsection, DBCM_VSECTIONS::TYPE::T_FIRMWARE, "
                         "DBCM_VSECTIONS::SUBTYPE::FIRMWARE_DATA, param_table, true)",
                         __LINE__);
}

} // namespace

// The table from the manager's calibration code: the table's part of the code, patched, with the
// UFI reset entries of every bank (the code's own firmware calibrates each bank).
std::string U2B2_TB_IO96_TRANSLATOR_MODULE::param_table_bytes_from_calcode(
    U2B2_CONFIG* config, DBCM_CHIP* chip, const CDB_ATOM_NODE* iossm,
    U2B2_IOSS_TB_IO96_TRANSLATOR_UFI_RESET::COLUMN_INDEX* columns)
{
    if (!(iossm && iossm->is_iossm()))
        l_internal_error("iossm && iossm->is_iossm()", __LINE__);
    const std::string hex_calcode = l_iossm_calcode(iossm);
    std::unique_ptr<IOSS_PARAM_TABLE> table(create_ioss_param_table(k_param_table_family));
    if (!table)
        l_internal_error("param_table != nullptr", __LINE__);
    // A code that ends before the table starts is a broken calibration code, not a host exception.
    const size_t start = 2 * size_t(table->get_offset_in_bytes());
    if (hex_calcode.size() < start)
        l_internal_error("the calibration code reaches the parameter table", __LINE__);
    // The table's part of the code; a code that ends part-way through it gives the shorter text,
    // whose whole words the table loads.
    const std::string text = hex_calcode.substr(start, 2 * size_t(table->get_size_in_bytes()));
    table->load_from_hex_string(text);
    l_patch_param_table_word_2(*table);
    if (columns != nullptr)
        U2B2_IOSS_TB_IO96_TRANSLATOR_UFI_RESET::l_update_param_table_for_ufi_reset(table.get(), config, chip, *columns);
    else
        U2B2_IOSS_TB_IO96_TRANSLATOR_UFI_RESET::l_update_param_table_for_ufi_reset(table.get(), config, chip);
    const std::string saved = table->save_to_hex_string();
    std::string bytes(saved.size() / 2, '\0');
    reformat_param_table_data(saved, bytes);
    if (cfg_is_on("emif_dump_parameter_table", false))
        l_dump_param_table(*table, iossm);
    return bytes;
}

// Step 1: the I/O subsystem manager's parameter table as a firmware section.
void U2B2_TB_IO96_TRANSLATOR_MODULE::load_iossm_data_into_vsections(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    if (!cfg_is_on("emif_enable_fw_insertion_in_sof", true))
        return;
    if (U2B2_IOSS_UTILS::is_esram_or_ciopio(config, chip))
        return;
    const std::string instance = chip->get_instance(config->get_top_level_parent()->get_bcm_block_id()).get_symbol().name();
    const std::string section = param_table_section_name(instance);

    if (config->get_netlist() == nullptr)
        l_internal_error("bridge != nullptr", __LINE__);
    if (config->get_atom_netlist() == nullptr)
        l_internal_error("atom_netlist != nullptr", __LINE__);
    if (const CDB_ATOM_NODE* iossm = l_iossm_with_calcode(config)) {
        l_store_param_table(chip, section, param_table_bytes_from_calcode(config, chip, iossm, m_ufi_columns.get()));
        return;
    }

    // Without calibration code the table starts from the fixed header; only the calibration
    // master's firmware calibrates the row, so only its header says so and carries the UFI resets.
    const bool master = l_is_calib_master(config, chip);
    const bool larger = l_use_larger_param_table();
    const int words = larger ? k_larger_header_size : k_header_size;
    std::vector<std::string> header(size_t(words), "00000000");
    std::copy(std::begin(k_header_words), std::end(k_header_words), header.begin());
    if (master)
        header[3] = k_master_word_3;
    if (larger)
        header[5] = k_larger_word_5;

    std::unique_ptr<IOSS_PARAM_TABLE> table(create_ioss_param_table(k_param_table_family));
    if (!table)
        l_internal_error("param_table != nullptr", __LINE__);
    std::string text(2 * size_t(table->get_size_in_bytes()), '0');
    if (text.size() < 8 * header.size())
        l_internal_error("the header fits the parameter table", __LINE__);
    for (size_t i = 0; i < header.size(); ++i)
        text.replace(8 * i, 8, header[i]);
    if (!table->load_from_hex_string(text))
        l_internal_error("param_table->load_from_hex_string(pt_data)", __LINE__);

    l_patch_param_table_word_2(*table);
    if (master)
        U2B2_IOSS_TB_IO96_TRANSLATOR_UFI_RESET::l_update_param_table_for_ufi_reset(table.get(), config, chip,
                                                                                   *m_ufi_columns);

    std::string saved = table->save_to_hex_string();
    table.reset();
    std::string header_text = saved.substr(0, std::min(saved.size(), 8 * size_t(words)));
    if (header_text.size() < 48)
        l_internal_error("the saved parameter table holds word 5", __LINE__);
    header_text.replace(40, 8, header[5]);

    if (cfg_is_on("emif_dump_parameter_table", false)) {
        MIO_FILE hex(true);
        hex.set_file_type(0);
        hex.set_word_size(32);
        hex.set_memory_radix(3);
        hex.set_address_radix(3);
        hex.set_memory_initial_value("0");
        hex.set_number_of_words(l_use_larger_param_table() ? 34 : 12);
        const std::string file = param_table_hex_file_name(instance);
        hex.set_file_name(file);
        std::vector<std::string> data;
        for (size_t i = 0; i + 8 <= header_text.size(); i += 8)
            data.push_back(header_text.substr(i, 8));
        hex.set_data(data);
        if (!hex.write_file())
            l_internal_error(("Cannot write hex file: " + file).c_str(), __LINE__);
    }

    std::string bytes(k_section_bytes, '\0');
    reformat_param_table_data(header_text, bytes);
    l_store_param_table(chip, section, bytes);
}
// Step 2: the calibration-master attribute of the bank's core.
void U2B2_TB_IO96_TRANSLATOR_MODULE::set_io96_calib_master_attribute(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    if (U2B2_IOSS_UTILS::is_esram_or_ciopio(config, chip))
        return;
    namespace ATTRIBUTES = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__translate_attributes;
    const bool master = l_is_calib_master(config, chip);
    set_bcm_val_on_config_path(config, chip, "x0/tbio96_core_inst", BCM_SYMBOL(ATTRIBUTES::A_IOSSM_IS_CALIB_MASTER),
                               BCM_SYMBOL(master ? ATTRIBUTES::IS_MASTER : ATTRIBUTES::NOT_MASTER));
}
// Steps 3 and 4: the clock-multiplexer selects the creator recorded while it populated the
// configuration, copied onto the multiplexers' chip instances.

namespace {

// A sub-configuration the bank's block tree always holds; one it lacks is a broken model, reported
// with its path rather than followed into a crash.
U2B2_CONFIG* l_required_sub_config(U2B2_CONFIG* config, const char* path)
{
    U2B2_CONFIG* sub = config->get_descendant(l_split_path(path));
    if (sub == nullptr)
        l_internal_error((std::string("sub-configuration ") + path + " != nullptr").c_str(), __LINE__);
    return sub;
}

// Copies one property of a sub-configuration onto its chip instance under the same name; a
// property the creator did not set leaves the model's default.
void l_copy_property_to_attribute(U2B2_CONFIG* sub, DBCM_CHIP* chip, const char* name)
{
    const ZSYM attribute = ZSYM::use(1, name);
    DBCM_INSTANCE instance = chip->get_instance(sub->get_bcm_block_id());
    if (!sub->properties().has_symbol(attribute))
        return;
    // The conversion checks that the value is a configuration-model symbol.
    const U2B2_TB_IO96_TRANSLATOR_MODULE::BCM_SYMBOL value(sub->properties().get_symbol(attribute));
    instance.set_symbol(U2B2_TB_IO96_TRANSLATOR_MODULE::BCM_SYMBOL(attribute), value);
}

} // namespace

void U2B2_TB_IO96_TRANSLATOR_MODULE::read_zsym_property_and_set_attribute_on_clkmux(U2B2_CONFIG* mux,
                                                                                   DBCM_CHIP* chip)
{
    l_copy_property_to_attribute(mux, chip, "a_clksel");
}

void U2B2_TB_IO96_TRANSLATOR_MODULE::translate_32_to_1_clkmux(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    if (U2B2_IOSS_UTILS::is_esram_or_ciopio(config, chip))
        return;
    U2B2_CONFIG* tiles[] = {l_required_sub_config(config, "x0/tbio96core_intf_fs_inst/fifo_ptr_p0/xclkmux_tile"),
                            l_required_sub_config(config, "x0/tbio96core_intf_fs_inst/fifo_ptr_p1/xclkmux_tile")};
    for (U2B2_CONFIG* tile : tiles)
        for (U2B2_CONFIG* mux : tile->get_children())
            read_zsym_property_and_set_attribute_on_clkmux(mux, chip);
    if (U2B2_IOSS_TB_UTILS::device_is_revb())
        read_zsym_property_and_set_attribute_on_clkmux(
            l_required_sub_config(config, "x0/tbio96core_intf_fs_inst/xclkmux_slave0_clk"), chip);
}

void U2B2_TB_IO96_TRANSLATOR_MODULE::translate_cpa_in_clkmux(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    if (U2B2_IOSS_UTILS::is_esram_or_ciopio(config, chip))
        return;
    // Only the first FIFO pointer block carries the CPA selects.
    U2B2_CONFIG* fifo_ptr = l_required_sub_config(config, "x0/tbio96core_intf_fs_inst/fifo_ptr_p0");
    l_copy_property_to_attribute(fifo_ptr, chip, "a_rb_top_cpa_core_clk_in_sel");
    l_copy_property_to_attribute(fifo_ptr, chip, "a_rb_bot_cpa_core_clk_in_sel");
}

// Step 5: a tile in which the bank has neither a CPA nor a tile controller gets its CPA phase-clock
// frequency cleared.
void U2B2_TB_IO96_TRANSLATOR_MODULE::set_unset_tile_ctrl_cpa_bitvec(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    if (U2B2_IOSS_UTILS::is_esram_or_ciopio(config, chip))
        return;
    namespace ATOMS = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols;
    // Keys are block-level paths as the placement leaves them, compared exactly.
    std::map<std::string, bool> occupied = {{"X0/TBIO96_CORE_INST/TBIO48TILE_BOT/X5", false},
                                            {"X0/TBIO96_CORE_INST/TBIO48TILE_TOP/X5", false}};
    struct ATTRIBUTE {
        const char* name;
        const char* bits;   // the last character is bit 0
    };
    static constexpr ATTRIBUTE k_cleared[] = {{"a_cpa_freq_hz_phs_clk", "0000000000000000000000000000000"}};

    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* atoms = config->get_atom_netlist();
    if (!config->is_empty() && atoms == nullptr)
        l_internal_error("atom_netlist != nullptr", __LINE__);
    for (unsigned id : config->get_atoms()) {
        const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node = atoms->get_node(id);
        if (!node)
            continue;
        const ZSYM type = node->get_basic_type();
        if (type == ATOMS::cpa)
            occupied[l_remove_all(U2B2_GENERIC::UTILS::get_blc_instance_path(id), "__U1_0__X0")] = true;
        else if (type == ATOMS::tile_ctrl)
            occupied[U2B2_GENERIC::UTILS::get_blc_instance_path(id)] = true;
    }
    for (const auto& [key, used] : occupied) {
        if (used)
            continue;
        const DBCM_INSTANCE instance = l_descendant_instance(config, chip, l_split_path(l_bcm_form(key)));
        for (const ATTRIBUTE& a : k_cleared) {
            ZTL_BOOL_VECTOR bits;
            bits = a.bits;
            DBCM_INSTANCE(instance).set_bitvec(BCM_SYMBOL(ZSYM::use(1, a.name)), bits);
        }
    }
}

// Steps 6 and 7 (OCT blocks and Vref modes of the lanes) live with the other pad steps below.
// Step 8: IO-center tile addresses. Each IO48 tile owns eight configuration-bus ids from 8t: the
// lanes, then the I/O centre and its hard memory controller.
void U2B2_TB_IO96_TRANSLATOR_MODULE::populate_iocenter_avl_addr(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    if (U2B2_IOSS_UTILS::is_esram_or_ciopio(config, chip))
        return;
    const std::string instance = U2B2_IOSS_UTILS::get_top_level_ip_instance_name_from_config(config, chip);
    const U2B2_IOSS_UTILS::TILE_ID_MAP& map = U2B2_IOSS_UTILS::get_device_specific_tile_id_map();
    const char* const paths[] = {"x0/tbio96_core_inst/tbio48tile_top/x5/u4_0/x0/iophyseq_inst",
                                 "x0/tbio96_core_inst/tbio48tile_bot/x5/u4_0/x0/iophyseq_inst"};
    for (const char* path : paths) {
        const std::optional<int32_t> t = l_tile_id_of_path(map, instance, path);
        if (!t)
            continue;
        set_bitvec_on_config_path(config, chip, path, BCM_SYMBOL(ZSYM::use(1, "a_rb_tile_id")), 9, 8 * *t + 4);
        set_bitvec_on_config_path(config, chip, path, BCM_SYMBOL(ZSYM::use(1, "a_rb_hmc_id")), 9, 8 * *t + 5);
        set_bcm_val_on_config_path(config, chip, path, BCM_SYMBOL(ZSYM::use(1, "a_rb_avl_ena")),
                                   BCM_SYMBOL(ZSYM::use(1, "AVL_ENABLE")));
    }
}

// Step 9: lane tile addresses.
void U2B2_TB_IO96_TRANSLATOR_MODULE::populate_tile_addresses_for_all_lanes(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    if (U2B2_IOSS_UTILS::is_esram_or_ciopio(config, chip))
        return;
    const std::string instance = U2B2_IOSS_UTILS::get_top_level_ip_instance_name_from_config(config, chip);
    const U2B2_IOSS_UTILS::TILE_ID_MAP& map = U2B2_IOSS_UTILS::get_device_specific_tile_id_map();
    for (const char* tile : {"tbio48tile_bot", "tbio48tile_top"}) {
        for (int lane = 0; lane < 4; ++lane) {
            const std::string path = std::string("x0/tbio96_core_inst/") + tile + "/x" + std::to_string(lane + 1) +
                                     "/u1_0/x0/data_buffer/avl_lane_inst";
            const std::optional<int32_t> t = l_tile_id_of_path(map, instance, path);
            if (!t)
                continue;
            set_bitvec_on_config_path(config, chip, path, BCM_SYMBOL(ZSYM::use(1, "a_rb_tile_id")), 9,
                                      8 * *t + lane);
            set_bcm_val_on_config_path(config, chip, path, BCM_SYMBOL(ZSYM::use(1, "a_rb_avl_ena")),
                                       BCM_SYMBOL(ZSYM::use(1, "AVL_ENABLE")));
        }
    }
}

// Step 10: firmware base addresses, on a scale of two tile ids: 16t + 12 and 16t + 13.
void U2B2_TB_IO96_TRANSLATOR_MODULE::populate_tile_addresses_for_firmware(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    if (U2B2_IOSS_UTILS::is_esram_or_ciopio(config, chip))
        return;
    set_bitvec_on_config_path(config, chip, "x0/tbio96_core_inst/tbioadcpnr_config_inst",
                              BCM_SYMBOL(ZSYM::use(1, "a_avl_base_address")), 10,
                              int(get_adc_avl_base_address(config, chip)));
    set_bitvec_on_config_path(config, chip, "x0/tbio96_core_inst/tbfbrpllwrap_top_inst/xdprio_dps_iopll",
                              BCM_SYMBOL(ZSYM::use(1, "uc_channel_base_addr")), 8, 0);

    const std::string instance = U2B2_IOSS_UTILS::get_top_level_ip_instance_name_from_config(config, chip);
    const U2B2_IOSS_UTILS::TILE_ID_MAP& map = U2B2_IOSS_UTILS::get_device_specific_tile_id_map();
    for (const char* path : {"x0/tbio96_core_inst/tbio48tile_bot/x5/u4_2/x1/clknet_48_misc/xio_duty_state",
                             "x0/tbio96_core_inst/tbio48tile_top/x5/u4_2/x1/clknet_48_misc/xio_duty_state"}) {
        if (const std::optional<int32_t> t = l_tile_id_of_path(map, instance, path))
            set_bitvec_on_config_path(config, chip, path, BCM_SYMBOL(ZSYM::use(1, "a_rb_avl_base_address")), 10,
                                      16 * *t + 12);
    }
    for (const char* path : {"x0/tbio96_core_inst/tbio48tile_bot/x5/u4_3/x0/xdprio_dps_iopll",
                             "x0/tbio96_core_inst/tbio48tile_top/x5/u4_3/x0/xdprio_dps_iopll"}) {
        if (const std::optional<int32_t> t = l_tile_id_of_path(map, instance, path))
            set_bitvec_on_config_path(config, chip, path, BCM_SYMBOL(ZSYM::use(1, "uc_channel_base_addr")), 8,
                                      16 * *t + 13);
    }
}

uint32_t U2B2_TB_IO96_TRANSLATOR_MODULE::get_adc_avl_base_address(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    constexpr uint32_t k_base = 448;        // 0x1C0
    constexpr uint32_t k_no_phyclk = 1023;  // 0x3FF
    if (!U2B2_IOSS_TB_UTILS::device_is_revb())
        return k_base;
    if (!config->has_atom_of_type(U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols::io48_phyclk))
        return k_no_phyclk;
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* atoms = config->get_atom_netlist();
    if (atoms == nullptr)
        l_internal_error("atom_netlist != nullptr", __LINE__);
    for (unsigned id : config->get_atoms()) {
        const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node = atoms->get_node(id);
        const CDB_ATOM_NODE* atom = node ? node->get_atom() : nullptr;
        if (atom == nullptr || !atom->is_io48_phyclk())
            continue;
        const int32_t t = U2B2_IOSS_UTILS::get_tile_id_from_atom(atom, config, chip);
        // Halving -1 as an unsigned number would give an address far outside the 10-bit field; a
        // PHY clock in a tile the device's map does not know addresses no ADC, as if there were none.
        if (t < 0) {
            l_debug("Cannot find tile ID for PHYCLK atom %u", id);
            return k_no_phyclk;
        }
        return k_base + uint32_t(t) / 2;
    }
    l_internal_error("Cannot find phyclk atom while has_phyclk == true", __LINE__);
}
// Steps 11 and 12 live with the other pad steps below.
// Steps 13, 14, 15, 16, 19 and 23 live with the lane-interface steps
// (u2b2_ioss_tb_io96_translator_module_lane_interfaces).
// Steps 17 and 18 live with the delay-chain tables (u2b2_ioss_tb_io96_translator_cpa_fb_dly_chn).
// Step 20 lives with the other pad steps below.

// ---------------------------------------------------------------------------------------------
// The pad and I/O-buffer steps: OCT blocks and Vref modes of the lanes (6, 7), the supply of an
// unused bank and the receivers' DQS settings (11, 12), the RZQ pin (20).

namespace {

namespace ATOMS = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols;

constexpr CGA_ENUM_DATA_ENUM k_oct_block_field = CGA_ENUM_DATA_ENUM(311);
constexpr CGA_ENUM_DATA_ENUM k_vref_mode_field = CGA_ENUM_DATA_ENUM(41);
constexpr CGA_ENUM_DATA_ENUM k_ctle_field = CGA_ENUM_DATA_ENUM(302);
constexpr CGA_BOOL_DATA_ENUM k_rzq_field = CGA_BOOL_DATA_ENUM(653);
constexpr CGA_BOOL_DATA_ENUM k_offset_cal_field = CGA_BOOL_DATA_ENUM(650);
constexpr DEV_IO_STANDARD_ENUM k_dqs_receiver_standard = DEV_IO_STANDARD_ENUM(122);

// The atom of a node of the configuration's netlist view; null for an id of no atom.
const CDB_ATOM_NODE* l_atom_of(const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* atoms, unsigned id)
{
    const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node = atoms->get_node(id);
    return node ? node->get_atom() : nullptr;
}

// The configuration's netlist view; a configuration with atoms has one.
const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* l_atom_netlist(U2B2_CONFIG* config)
{
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* atoms = config->get_atom_netlist();
    if (atoms == nullptr && !config->is_empty())
        l_internal_error("atom_netlist != nullptr", __LINE__);
    return atoms;
}

// One lane path map: which atoms, where their paths end and what the lane path ends with. The
// input buffers' pattern also takes a buffer's own path ("..._/gpio_wrapper_<k>"), which is the
// form the receiver step and the placement give it: a path "…/gpio_reg/ibuf" below the buffer
// is matched whole all the same.
struct LANE_MAP_KIND {
    bool (CDB_ATOM_NODE::*takes)() const;
    const char* suffix;
    const char* pattern;
    const char* missing_lane;
};

const LANE_MAP_KIND k_pad_lanes = {&CDB_ATOM_NODE::is_io_pad, "/u1_2/x0/xiodigi",
                                   "/u1_0/x0/ioereg_top_._/gpio_wrapper_./gpio_reg/pad",
                                   "iobuffer_dig_to_pads_map.find(blc_name) != iobuffer_dig_to_pads_map.end()"};
const LANE_MAP_KIND k_ibuf_lanes = {&CDB_ATOM_NODE::is_io_ibuf, "/u1_2/x0/xiovref",
                                    "/u1_0/x0/ioereg_top_._/gpio_wrapper_.(/gpio_reg/ibuf)?",
                                    "iobuffer_vref_ibufs_map.find(blc_name) != iobuffer_vref_ibufs_map.end()"};

const std::regex& l_lane_pattern(const LANE_MAP_KIND& kind)
{
    static const std::regex pads(k_pad_lanes.pattern);
    static const std::regex ibufs(k_ibuf_lanes.pattern);
    return &kind == &k_pad_lanes ? pads : ibufs;
}

U2B2_TB_IO96_TRANSLATOR_MODULE::LANE_PATH_MAP l_populate_lane_map(U2B2_CONFIG* config, const LANE_MAP_KIND& kind)
{
    U2B2_TB_IO96_TRANSLATOR_MODULE::LANE_PATH_MAP map =
        U2B2_TB_IO96_TRANSLATOR_MODULE::create_config_path_map_with_empty_set(kind.suffix);
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* atoms = l_atom_netlist(config);
    for (unsigned id : config->get_atoms()) {
        const CDB_ATOM_NODE* atom = l_atom_of(atoms, id);
        if (atom == nullptr || !(atom->*kind.takes)())
            continue;
        const std::string blc_name = std::regex_replace(
            l_io_bcm_form(U2B2_GENERIC::UTILS::get_blc_instance_path(id)), l_lane_pattern(kind), kind.suffix);
        const auto lane = map.find(blc_name);
        if (lane == map.end())
            l_internal_error(kind.missing_lane, __LINE__);
        lane->second.insert(id);
    }
    return map;
}

// One lane reduction: the field read, its neutral value, the default and the conflict text.
struct LANE_VALUE_KIND {
    CGA_ENUM_DATA_ENUM field;
    int neutral;
    const char* conflict;
};

const LANE_VALUE_KIND k_oct_values = {k_oct_block_field, 0,
                                      "Not all pads in the lane are connected to the same OCT BLOCK"};
const LANE_VALUE_KIND k_vref_values = {k_vref_mode_field, 3, "Not all ibufs in the lane have the same Vref Mode"};

// The one value of the lane's atoms that is not the neutral one (the neutral value when there is
// none); two different ones are an internal error. An atom without the field has the neutral
// value: it asks for no OCT block and no internal reference.
int l_lane_value(U2B2_CONFIG* config, const std::unordered_set<unsigned>& atoms, const LANE_VALUE_KIND& kind)
{
    if (atoms.empty())
        return kind.neutral;
    const U2B2_NETLIST::NETLIST* bridge = config->get_netlist();
    if (bridge == nullptr)
        l_internal_error("bridge != NULL", __LINE__);
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* atom_netlist = bridge->get_atom_netlist();
    if (atom_netlist == nullptr)
        l_internal_error("atom_netlist != NULL", __LINE__);
    const auto value_of = [&](unsigned id) {
        int value = kind.neutral;
        if (const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node = atom_netlist->get_node(id))
            node->get_enum_data(kind.field, &value);
        return value;
    };
    int chosen = kind.neutral;
    for (unsigned id : atoms) {
        const int value = value_of(id);
        if (value != kind.neutral) {
            chosen = value;
            break;
        }
    }
    for (unsigned id : atoms) {
        const int value = value_of(id);
        if (value != kind.neutral && value != chosen)
            l_internal_error(kind.conflict, __LINE__);
    }
    return chosen;
}

} // namespace

U2B2_TB_IO96_TRANSLATOR_MODULE::LANE_PATH_MAP
U2B2_TB_IO96_TRANSLATOR_MODULE::create_config_path_map_with_empty_set(const char* suffix)
{
    LANE_PATH_MAP map;
    std::istringstream tiles("tbio48tile_bot tbio48tile_top");
    for (std::string tile; tiles >> tile;)
        for (int lane = 1; lane <= 4; ++lane)
            map.emplace("x0/tbio96_core_inst/" + tile + "/x" + std::to_string(lane) + suffix,
                        std::unordered_set<unsigned>());
    return map;
}

U2B2_TB_IO96_TRANSLATOR_MODULE::LANE_PATH_MAP
U2B2_TB_IO96_TRANSLATOR_MODULE::initialize_and_populate_dig_top_map(U2B2_CONFIG* config)
{
    return l_populate_lane_map(config, k_pad_lanes);
}

U2B2_TB_IO96_TRANSLATOR_MODULE::LANE_PATH_MAP
U2B2_TB_IO96_TRANSLATOR_MODULE::initialize_and_populate_iobuffer_vref_map(U2B2_CONFIG* config)
{
    return l_populate_lane_map(config, k_ibuf_lanes);
}

U2B2_TB_IO96_TRANSLATOR_MODULE::BCM_SYMBOL
U2B2_TB_IO96_TRANSLATOR_MODULE::get_oct_block_bcm_value_from_pad_set(U2B2_CONFIG* config,
                                                                   std::unordered_set<unsigned> pads)
{
    return get_bcm_symbol_from_cdb_oct_block(CDB_OCT_BLOCK_ENUM(l_lane_value(config, pads, k_oct_values)));
}

U2B2_TB_IO96_TRANSLATOR_MODULE::BCM_SYMBOL
U2B2_TB_IO96_TRANSLATOR_MODULE::get_vref_mode_bcm_value_from_ibuf_set(U2B2_CONFIG* config,
                                                                    std::unordered_set<unsigned> ibufs)
{
    switch (l_lane_value(config, ibufs, k_vref_values)) {
    case 3: return BCM_SYMBOL(ZSYM::use(1, "A_VREF_EXT_VREF"));
    case 7: return BCM_SYMBOL(ZSYM::use(1, "A_VREF_DDR4_CAL"));
    case 8: return BCM_SYMBOL(ZSYM::use(1, "A_VREF_HALF_NOCAL"));
    case 9: return BCM_SYMBOL(ZSYM::use(1, "A_VREF_DDR4_NOCAL"));
    case 10: return BCM_SYMBOL(ZSYM::use(1, "A_VREF_DDR4_CAL_RANGE2"));
    default: break;
    }
    l_internal_error("Illegal Vref type", __LINE__);
}

U2B2_TB_IO96_TRANSLATOR_MODULE::BCM_SYMBOL
U2B2_TB_IO96_TRANSLATOR_MODULE::get_bcm_symbol_from_cdb_oct_block(CDB_OCT_BLOCK_ENUM block)
{
    if (block == CDB_OCT_BLOCK_NONE)
        return BCM_SYMBOL(ZSYM::use(1, "A_IOB_OCT_BLOCK_NONE"));
    if (block >= 1 && block <= 16)
        return BCM_SYMBOL(ZSYM::use(1, ("A_IOB_OCT_BLOCK_" + std::to_string(int(block) - 1)).c_str()));
    return BCM_SYMBOL();
}

// Step 6: the OCT block of each lane's pads on its I/O digital block.
void U2B2_TB_IO96_TRANSLATOR_MODULE::populate_oct_block_attribute(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    if (U2B2_IOSS_UTILS::is_esram_or_ciopio(config, chip))
        return;
    const BCM_SYMBOL attribute(ZSYM::use(1, "a_iob_oct_block"));
    for (const auto& [path, pads] : initialize_and_populate_dig_top_map(config)) {
        const BCM_SYMBOL value = get_oct_block_bcm_value_from_pad_set(config, pads);
        // A value outside the OCT blocks has no setting to write; writing an attribute without a
        // value would lose the lane's termination silently.
        if (value.sym().is_null())
            l_internal_error("Illegal OCT block", __LINE__);
        set_bcm_val_on_config_path(config, chip, path, attribute, value);
    }
}

// Step 7: the Vref mode of each lane's input buffers on its Vref block.
void U2B2_TB_IO96_TRANSLATOR_MODULE::populate_vref_mode_attribute_from_ibufs(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    if (U2B2_IOSS_UTILS::is_esram_or_ciopio(config, chip))
        return;
    const BCM_SYMBOL attribute(ZSYM::use(1, "a_vref_mode"));
    for (const auto& [path, ibufs] : initialize_and_populate_iobuffer_vref_map(config))
        set_bcm_val_on_config_path(config, chip, path, attribute, get_vref_mode_bcm_value_from_ibuf_set(config, ibufs));
}

int U2B2_TB_IO96_TRANSLATOR_MODULE::get_bank_id_from_pad_db(BCM_SYMBOL name)
{
    // A symbol without text names no bank; the host must not see the string's own exception.
    const char* text = name.cname();
    if (text == nullptr)
        l_internal_error("name.cname() != nullptr", __LINE__);
    return CUT_ATOM_IO::get_bank_id_from_uid(std::string(text));
}

// Step 11: a bank without pads and I/O buffers still gets the supply level of its buffers, from
// the VCCIO of the bank.
void U2B2_TB_IO96_TRANSLATOR_MODULE::set_unused_bank_iob_supply(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    if (U2B2_IOSS_UTILS::is_esram_or_ciopio(config, chip))
        return;
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* atoms = l_atom_netlist(config);
    for (unsigned id : config->get_atoms()) {
        const CDB_ATOM_NODE* atom = l_atom_of(atoms, id);
        if (atom != nullptr && (atom->is_io_pad() || atom->is_io_ibuf() || atom->is_io_obuf()))
            return;   // a used bank: its buffers' supply comes with them
    }
    const BCM_SYMBOL instance(
        ZSYM::use(1, U2B2_IOSS_UTILS::get_top_level_ip_instance_name_from_config(config, chip)));
    const int bank_id = get_bank_id_from_pad_db(instance);
    if (bank_id < 0)
        l_internal_error("bank_id >= 0", __LINE__);
    HDB_NAMESPACE* hdb = U2B2_IOSS_TB_UTILS::get_hdb_instance();
    const DEV_VOLTAGE_ENUM voltage = m_cut_io->get_vccio_voltage_at_io_bank(bank_id, l_current_device()->get_pkg_info(), hdb);
    const char* supply = nullptr;
    switch (int(voltage)) {
    case 1:    // the host's enumeration leaves this value open; it is taken as 1.2 V
    case 34:   // 1.2 V
        supply = "A_IOB_SUPPLY_1P2V";
        break;
    case 40:
        supply = "A_IOB_SUPPLY_1P5V";
        break;
    default:
        return;
    }
    const BCM_SYMBOL attribute(ZSYM::use(1, "a_iob_supply"));
    const BCM_SYMBOL value(ZSYM::use(1, supply));
    for (const char* tile : {"tbio48tile_bot", "tbio48tile_top"})
        for (int lane = 1; lane <= 4; ++lane)
            set_bcm_val_on_config_path(config, chip,
                                       std::string("x0/tbio96_core_inst/") + tile + "/x" + std::to_string(lane) +
                                           "/u1_2/x0",
                                       attribute, value);
}

// Step 12: a bidirectional pad of the DQS receiver standard passes its input buffer's offset
// calibration and CTLE settings on to the receiver's DQS input buffer.
void U2B2_TB_IO96_TRANSLATOR_MODULE::set_xrxinbuf_dqs_attributes(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    if (U2B2_IOSS_UTILS::is_esram_or_ciopio(config, chip) || cfg_is_on("disable_xrxinbuf_dqs_setting", false))
        return;
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* atoms = l_atom_netlist(config);
    for (unsigned id : config->get_atoms()) {
        const CDB_ATOM_NODE* pad = l_atom_of(atoms, id);
        if (pad == nullptr || !pad->is_io_pad() || !pad->is_bidir() ||
            CUT_ATOM_IO::get_atom_io_std_using_cga(pad) != k_dqs_receiver_standard)
            continue;
        const CDB_ATOM_NODE* ibuf = CUT_ATOM_IO::get_input_buffer(pad, nullptr);
        if (!(ibuf && ibuf->is_io_ibuf()))
            l_internal_error("ibuf && ibuf->is_io_ibuf()", __LINE__);
        std::string path;
        const std::vector<std::string> pieces = U2B2_IOSS_TB_UTILS::parse_iobuf_blc_name(
            l_lower(U2B2_GENERIC::UTILS::get_blc_instance_path(ibuf->get_id())), true);
        for (size_t i = 0; i < pieces.size(); ++i)
            path += (i == 0 ? "" : "/") + pieces[i];
        path += "/xrxinbuf_dqs";

        bool offset_cal = false;
        if (cga_current_interface()->get_bool_data(ibuf, k_offset_cal_field, &offset_cal) && offset_cal)
            set_bcm_val_on_config_path(config, chip, path, BCM_SYMBOL(ZSYM::use(1, "a_iob_hprx_offset_cal")),
                                       BCM_SYMBOL(ZSYM::use(1, "A_IOB_HPRX_OFFSET_CAL_ON")));
        ZTL_ENUM_BASE ctle;
        if (cga_current_interface()->get_enum_data(ibuf, k_ctle_field, &ctle) && ctle.get_int_value() == 2)
            set_bcm_val_on_config_path(config, chip, path, BCM_SYMBOL(ZSYM::use(1, "a_iob_hprx_ctle_en")),
                                       BCM_SYMBOL(ZSYM::use(1, "A_IOB_HPRX_CTLE_ON")));
    }
}

// Step 20: every pad of the bank says on its buffer pair's transmit half whether it is the RZQ pin.
void U2B2_TB_IO96_TRANSLATOR_MODULE::set_rzq_pin(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    if (U2B2_IOSS_UTILS::is_esram_or_ciopio(config, chip) || cfg_is_on("disable_u2b2_rzq_pin_setting", false))
        return;
    static const std::regex index_expression("/u1_0/x0/ioereg_top_(\\d)", std::regex::ECMAScript);
    static const std::regex pad_pattern(k_pad_lanes.pattern);
    const BCM_SYMBOL attribute(ZSYM::use(1, "a_iob_rzq"));
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* atoms = l_atom_netlist(config);
    for (unsigned id : config->get_atoms()) {
        const CDB_ATOM_NODE* pad = l_atom_of(atoms, id);
        if (pad == nullptr || !pad->is_io_pad())
            continue;
        const std::string path = l_io_bcm_form(U2B2_GENERIC::UTILS::get_blc_instance_path(id));
        std::smatch index;
        // A pad outside the register groups has no buffer pair to mark; the host must not see the
        // conversion's exception for it.
        if (!std::regex_search(path, index, index_expression))
            l_internal_error(KESTAVON::fmt_sprintf("pad %u has an I/O buffer index in '%s'", id, path).c_str(),
                             __LINE__);
        const std::string target = std::regex_replace(
            path, pad_pattern, "/u1_2/x0/xiobuf_x2_" + std::to_string(std::stoi(index[1].str())) + "/xtx_x2");
        bool rzq = false;
        cga_current_interface()->get_bool_data(pad, k_rzq_field, &rzq);
        set_bcm_val_on_config_path(config, chip, target, attribute,
                                   BCM_SYMBOL(ZSYM::use(1, rzq ? "A_IOB_RZQ_ON" : "A_IOB_RZQ_OFF")));
    }
}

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

// The maps, top tile then bottom tile of each bank; banks a device does not have are absent.
const TILE_ID_MAP io96_bank_to_tile_id_tb5 = {
    {"pio_0_1_top", 0}, {"pio_0_1_bot", 1}, {"pio_0_2_top", 2}, {"pio_0_2_bot", 3},
    {"pio_0_3_top", 4}, {"pio_0_3_bot", 5},
    {"pio_1_0_top", 1}, {"pio_1_0_bot", 0}, {"pio_1_1_top", 2}, {"pio_1_1_bot", 3},
    {"pio_1_2_top", 4}, {"pio_1_2_bot", 5},
};
const TILE_ID_MAP io96_bank_to_tile_id_tb6_tb4 = {
    {"pio_0_0_top", 1}, {"pio_0_0_bot", 0}, {"pio_0_1_top", 3}, {"pio_0_1_bot", 2},
    {"pio_0_2_top", 4}, {"pio_0_2_bot", 5}, {"pio_0_3_top", 6}, {"pio_0_3_bot", 7},
    {"pio_1_0_top", 1}, {"pio_1_0_bot", 0}, {"pio_1_1_top", 3}, {"pio_1_1_bot", 2},
    {"pio_1_2_top", 4}, {"pio_1_2_bot", 5}, {"pio_1_3_top", 6}, {"pio_1_3_bot", 7},
};
const TILE_ID_MAP io96_bank_to_tile_id_tb7 = {
    {"pio_0_2_top", 2}, {"pio_0_2_bot", 3}, {"pio_0_3_top", 4}, {"pio_0_3_bot", 5},
    {"pio_0_5_top", 0}, {"pio_0_5_bot", 1},
    {"pio_1_0_top", 0}, {"pio_1_0_bot", 1}, {"pio_1_1_top", 2}, {"pio_1_1_bot", 3},
};
const TILE_ID_MAP io96_bank_to_tile_id_tb8 = {
    {"pio_0_1_top", 1},  {"pio_0_1_bot", 0},  {"pio_0_2_top", 3},  {"pio_0_2_bot", 2},
    {"pio_0_3_top", 5},  {"pio_0_3_bot", 4},  {"pio_0_4_top", 6},  {"pio_0_4_bot", 7},
    {"pio_0_5_top", 8},  {"pio_0_5_bot", 9},  {"pio_0_6_top", 10}, {"pio_0_6_bot", 11},
    {"pio_1_0_top", 1},  {"pio_1_0_bot", 0},  {"pio_1_1_top", 3},  {"pio_1_1_bot", 2},
    {"pio_1_2_top", 5},  {"pio_1_2_bot", 4},  {"pio_1_3_top", 7},  {"pio_1_3_bot", 6},
    {"pio_1_4_top", 8},  {"pio_1_4_bot", 9},  {"pio_1_5_top", 10}, {"pio_1_5_bot", 11},
};
const TILE_ID_MAP io96_bank_to_tile_id_tb9 = {
    {"pio_0_0_top", 1}, {"pio_0_0_bot", 0}, {"pio_0_1_top", 3}, {"pio_0_1_bot", 2},
    {"pio_0_2_top", 4}, {"pio_0_2_bot", 5},
    {"pio_1_0_top", 1}, {"pio_1_0_bot", 0}, {"pio_1_1_top", 3}, {"pio_1_1_bot", 2},
    {"pio_1_2_top", 4}, {"pio_1_2_bot", 5},
};
const TILE_ID_MAP empty_map = {};

const TILE_ID_MAP& get_device_specific_tile_id_map()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        l_internal_error("device != nullptr", __LINE__);
    const DEV_DEVICE_ENUM own = device->get_basic_info()->get_device_enum();
    DEV_DEVICE_ENUM base = DEV_PART_MANAGER().get_base_device_of(own);
    if (base == DEV_DEVICE_INVALID)
        base = own;
    switch (int(base)) {
    case 341:
        return io96_bank_to_tile_id_tb8;
    case 432:
    case 433:
    case 599:
    case 618:
        return io96_bank_to_tile_id_tb6_tb4;
    case 490:
        return io96_bank_to_tile_id_tb5;
    case 509:
        return io96_bank_to_tile_id_tb7;
    case 590:
        return io96_bank_to_tile_id_tb9;
    default:
        break;
    }
    l_debug("Could not find the io96_bank_to_tile_id map for the following base_device: '%ss'",
            dstr_get_debug_string(base));
    return empty_map;
}

std::string get_bcm_path(const CDB_ATOM_NODE* atom)
{
    std::string path = U2B2_GENERIC::UTILS::get_blc_instance_path(atom->get_id());
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    std::string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '_' && i + 1 < path.size() && path[i + 1] == '_') {
            out += '/';
            ++i;
        } else {
            out += path[i];
        }
    }
    return out;
}

int32_t get_tile_id_from_atom(const CDB_ATOM_NODE* atom, U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    const U2B2_NETLIST::NETLIST* netlist = config->get_netlist();
    if (netlist == nullptr)
        l_internal_error("bridge != nullptr", __LINE__);
    const DBCM_LOCATION location = netlist->get_location(atom->get_id(), true);
    const std::string name = chip->get_device()->get_intent_instance(location).get_name();
    const std::string key = name + (get_bcm_path(atom).find("io48tile_top") != std::string::npos ? "_top" : "_bot");
    const TILE_ID_MAP& map = get_device_specific_tile_id_map();
    const auto it = map.find(key);
    return it == map.end() ? -1 : it->second;
}

std::string get_post_translate_dump_file_name(const std::string& instance_name)
{
    std::string name = instance_name;
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\\', '_');
    return name + ".post_translate.attr.dump";
}

} // namespace U2B2_IOSS_UTILS
