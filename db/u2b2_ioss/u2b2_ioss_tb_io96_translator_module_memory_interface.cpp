// The TB IO96 translator's memory-interface steps: the UFI PHY-clock select of a bank (14), the
// sharing of a bank between an LVDS or EMIF interface and the hard processor's memory interface
// (15), the eSRAM's channel power modes (19) and the fixed UFI selects of the hard processor's
// memory interface (23), with the HPS EMIF test they share.
#include "u2b2_ioss_tb_io96_translator_module.h"

#include "u2b2_ioss_tb_utils.h"
#include "u2b2_ioss_zsym_auto.h"

#include <kestavon_fmt.h>

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cdb/db_port_type.h>
#include <cfg/cfg.h>
#include <cga/cga_interface.h>
#include <cga/cga_param_enums.h>
#include <dbcm/dbcm_chip.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_generic.h>
#include <u2b2/u2b2_netlist.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Internal errors of these steps are the translator's.
constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_tb_io96_translator_module";

[[noreturn]] void l_internal_error(const std::string& text, int line)
{
    u2b2_ioss_internal_error(text.c_str(), k_source, line);
}

using BCM_SYMBOL = U2B2_TB_IO96_TRANSLATOR_MODULE::BCM_SYMBOL;
namespace ATOMS = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols;

constexpr CGA_ENUM_DATA_ENUM k_tile_ctrl_mode = CGA_ENUM_DATA_ENUM(1691);
constexpr CGA_ENUM_DATA_ENUM k_ufi_phy_clk_sel = CGA_ENUM_DATA_ENUM(1470);

constexpr const char* k_fifo_ptr_p0 = "x0/tbio96core_intf_fs_inst/fifo_ptr_p0";
constexpr const char* k_fifo_ptr_p1 = "x0/tbio96core_intf_fs_inst/fifo_ptr_p1";
constexpr const char* k_pio_1_3 = "pio_1_3";

BCM_SYMBOL l_bcm(const char* text) { return BCM_SYMBOL(ZSYM::use(1, text)); }

std::string l_lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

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

bool l_block_type_is(U2B2_CONFIG* config, DBCM_CHIP* chip, const char* type)
{
    const DBCM_TREE* tree = chip->get_instance(config->get_bcm_block_id()).get_tree();
    return BCM_SYMBOL(tree->name()) == BCM_SYMBOL(type);
}

bool l_bank_is_pio_1_3(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    const std::string name = U2B2_IOSS_UTILS::get_top_level_ip_instance_name_from_config(config, chip);
    return name.find(k_pio_1_3) != std::string::npos;
}

const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* l_atom_netlist(U2B2_CONFIG* config)
{
    const U2B2_NETLIST::NETLIST* bridge = config->get_netlist();
    if (bridge == nullptr)
        l_internal_error("bridge != NULL", __LINE__);
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* atom_netlist = bridge->get_atom_netlist();
    if (atom_netlist == nullptr)
        l_internal_error("atom_netlist != NULL", __LINE__);
    return atom_netlist;
}

// The configuration's atoms of one basic type, in atom-id order. Held by value: nothing outlives
// the step.
std::vector<const CDB_ATOM_NODE*> l_collect_atoms_in_config_by_basic_type(ZSYM type, U2B2_CONFIG* config)
{
    std::vector<const CDB_ATOM_NODE*> atoms;
    if (config->is_empty())
        return atoms;
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* netlist = l_atom_netlist(config);
    for (unsigned id : config->get_atoms()) {
        const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node = netlist->get_node(id);
        if (node && node->get_basic_type() == type && node->get_atom() != nullptr)
            atoms.push_back(node->get_atom());
    }
    return atoms;
}

int l_enum_field(const CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM field, int fallback)
{
    ZTL_ENUM_BASE holder;
    if (!cga_current_interface()->get_enum_data(atom, field, &holder))
        return fallback;
    return holder.get_int_value();
}

// Whether the atom sits in the top IO48 tile of its bank; an atom outside both tiles is a broken
// grouping.
bool l_atom_is_top(const CDB_ATOM_NODE* atom)
{
    const std::string path = U2B2_IOSS_UTILS::get_bcm_path(atom);
    if (path.find("tbio48tile") == std::string::npos)
        l_internal_error(KESTAVON::fmt_sprintf("Cannot determine whether this atom is in IO48TOP or IO48BOT %s",
                                               path.c_str()),
                         __LINE__);
    return path.find("tbio48tile_top") != std::string::npos;
}

// The configuration-model value of a PHY clock's UFI PHY-clock select: the name of its value.
// A value the enumeration does not know has no name to write: an internal error.
BCM_SYMBOL l_phy_clk_sel_value(const CDB_ATOM_NODE* phyclk)
{
    const int value = l_enum_field(phyclk, k_ufi_phy_clk_sel, 0);
    const char* name = ztl_get_translator<CDB_IO48_PHYCLK_A_RB_UFI_PHY_CLK_SEL_ENUM>().to_string(
        CDB_IO48_PHYCLK_A_RB_UFI_PHY_CLK_SEL_ENUM(value));
    if (name == nullptr)
        l_internal_error("a_rb_ufi_phy_clk_sel value " + std::to_string(value) + " has a name", __LINE__);
    return l_bcm(name);
}

const BCM_SYMBOL& l_phy_clk_sel_attribute()
{
    static const BCM_SYMBOL attribute = l_bcm("a_rb_ufi_phy_clk_sel");
    return attribute;
}

// One eSRAM channel: its enable input and its attribute's name and values.
struct ESRAM_CHANNEL {
    DB_INPUT_PORT_TYPE input;
    const char* attribute;
    const char* enabled;
    const char* disabled;
};
constexpr ESRAM_CHANNEL k_esram_channels[] = {
    {DB_INPUT_PORT_TYPE(5753), "powermode_dc_ch0", "DC_CH0_ENABLED", "POWERDOWN_CH0"},
    {DB_INPUT_PORT_TYPE(5761), "powermode_dc_ch2", "DC_CH2_ENABLED", "POWERDOWN_CH2"},
    {DB_INPUT_PORT_TYPE(5769), "powermode_dc_ch4", "DC_CH4_ENABLED", "POWERDOWN_CH4"},
    {DB_INPUT_PORT_TYPE(5777), "powermode_dc_ch6", "DC_CH6_ENABLED", "POWERDOWN_CH6"},
};

// A channel is enabled when its input is driven by the design or tied to logic 1; an absent,
// unconnected or grounded input leaves it powered down.
bool l_esram_channel_enabled(const CDB_ATOM_ITERM* term)
{
    if (term == nullptr || !term->is_connected(false))
        return false;
    const bool tied_to_gnd = term->has_constant_tie() && term->get_source(CDB_TRAVERSE(0)) == nullptr &&
                             !term->get_tie_value();
    return !tied_to_gnd;
}

// The hard processor's memory-interface UFI selects: one UFI site of the core interface.
struct PFDEN_SELECT {
    const char* path;
    const char* attribute;
    const char* value;
};
constexpr PFDEN_SELECT k_pfden_selects[] = {
    {"x0/tbio96core_intf_fs_inst/intf_lab4_6/xufi_18bits_5/xufi_2bits_2", "a_pin1_ufi_clk_sel", "PIN1_UFI_SEL_CLK1"},
    {"x0/tbio96core_intf_fs_inst/intf_lab4_6/xufi_18bits_5/xufi_2bits_2", "a_pin1_ufi_mode",
     "PIN1_UFI_USE_DELAY_FIFO_OUT_REG"},
    {"x0/tbio96core_intf_fs_inst/intf_lab4_6/xufi_18bits_5/xufi_2bits_2/xufi_read_1", "a_rb_ufi_clk_sel", "SEL_CLK1"},
    {"x0/tbio96core_intf_fs_inst/intf_lab4_6/xufi_18bits_5/xufi_2bits_2/xufi_read_1", "a_rb_ufi_mode_sel",
     "DELAY_FIFO_OUT_REG"},
    {"x0/tbio96core_intf_fs_inst/intf_lab4_6/xufi_18bits_5/xufi_2bits_2/xufi_write_1", "a_rb_ufi_clk_sel", "SEL_CLK1"},
    {"x0/tbio96core_intf_fs_inst/intf_lab4_6/xufi_18bits_5/xufi_2bits_2/xufi_write_1", "a_rb_ufi_mode_sel",
     "DELAY_FIFO_OUT_REG"},
};

// The chip instance of a fixed path: its parent sub-configuration, then the child the last piece
// names. Either missing is a broken block tree, reported with the path.
DBCM_INSTANCE l_fixed_path_instance(U2B2_CONFIG* config, DBCM_CHIP* chip, const std::string& path)
{
    std::vector<std::string> pieces = l_split_path(path);
    const std::string last = pieces.back();
    pieces.pop_back();
    const U2B2_CONFIG* parent = config->get_descendant(pieces);
    const U2B2_CONFIG* child = parent ? parent->get_child(ZSYM::use(1, last)) : nullptr;
    if (child == nullptr)
        l_internal_error("sub-configuration " + path + " != nullptr", __LINE__);
    return chip->get_instance(child->get_bcm_block_id());
}

} // namespace

bool U2B2_TB_IO96_TRANSLATOR_MODULE::is_hps_emif(U2B2_CONFIG* config)
{
    // A configuration without atoms holds no tile controller, with or without its netlist view.
    if (config->is_empty())
        return false;
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* atom_netlist = l_atom_netlist(config);
    const ZSYM basic_types = ATOMS::tile_ctrl.get_namespace();
    bool hps_emif = false;
    // Every atom is visited: the namespace check covers them all.
    for (unsigned id : config->get_atoms()) {
        const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node = atom_netlist->get_node(id);
        if (!node)
            continue;
        const ZSYM type = node->get_basic_type();
        if (!type.is_null() && type.get_namespace() != basic_types)
            l_internal_error(KESTAVON::fmt_sprintf("Symbol %s does not belong to namespace %s", type.cname(),
                                                   basic_types.cname()),
                             __LINE__);
        int mode = -1;
        if (type == ATOMS::tile_ctrl && node->get_enum_data(k_tile_ctrl_mode, &mode) && mode == 0)
            hps_emif = true;
    }
    return hps_emif;
}

// Step 14: on the bank "pio_1_3", unless it serves the hard processor's memory interface, the
// UFIs take the PHY clock its PHY-clock atoms select.
void U2B2_TB_IO96_TRANSLATOR_MODULE::set_io48_phyclk_ufi_sel_hack(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    if (cfg_is_on("undo_emif_timing_change_on_tile_3D", false) || U2B2_IOSS_TB_UTILS::device_is_revb() ||
        U2B2_IOSS_UTILS::is_esram_or_ciopio(config, chip) || !l_bank_is_pio_1_3(config, chip) || is_hps_emif(config))
        return;
    std::vector<const CDB_ATOM_NODE*> phyclks;
    if (!config->is_empty()) {
        const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* atom_netlist = l_atom_netlist(config);
        for (unsigned id : config->get_atoms()) {
            const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node = atom_netlist->get_node(id);
            const CDB_ATOM_NODE* atom = node ? node->get_atom() : nullptr;
            if (atom != nullptr && atom->is_io48_phyclk())
                phyclks.push_back(atom);
        }
    }
    if (phyclks.empty())
        return;
    if (phyclks.size() > 2)
        l_internal_error("phyclks_in_an_io96.size() <= 2", __LINE__);
    const auto in_top = [](const CDB_ATOM_NODE* atom) {
        return l_lower(U2B2_GENERIC::UTILS::get_blc_instance_path(atom->get_id())).find("tbio48tile_top") !=
               std::string::npos;
    };
    if (phyclks.size() == 1) {
        set_bcm_val_on_config_path(config, chip, in_top(phyclks[0]) ? k_fifo_ptr_p1 : k_fifo_ptr_p0,
                                   l_phy_clk_sel_attribute(), l_phy_clk_sel_value(phyclks[0]));
        return;
    }
    const BCM_SYMBOL first = l_phy_clk_sel_value(phyclks[0]);
    const BCM_SYMBOL second = l_phy_clk_sel_value(phyclks[1]);
    // Only the first clock's tile is examined: the other one is taken to lie in the other tile.
    const bool first_top = in_top(phyclks[0]);
    set_bcm_val_on_config_path(config, chip, k_fifo_ptr_p0, l_phy_clk_sel_attribute(), first_top ? second : first);
    set_bcm_val_on_config_path(config, chip, k_fifo_ptr_p1, l_phy_clk_sel_attribute(), first_top ? first : second);
}

// Step 15: a bank that serves the hard processor's memory interface, with one PHY clock per tile
// and its mode-0 tile controllers in one tile, gives each tile's FIFO pointer its PHY clock's
// select.
void U2B2_TB_IO96_TRANSLATOR_MODULE::set_io96_sharing_between_lvds_emif_and_hps_emif(U2B2_CONFIG* config,
                                                                                    DBCM_CHIP* chip)
{
    if (U2B2_IOSS_UTILS::is_esram_or_ciopio(config, chip) || !is_hps_emif(config))
        return;
    const std::vector<const CDB_ATOM_NODE*> phyclks =
        l_collect_atoms_in_config_by_basic_type(ATOMS::io48_phyclk, config);
    if (phyclks.size() != 2)
        return;
    const std::vector<const CDB_ATOM_NODE*> tile_ctrls = l_collect_atoms_in_config_by_basic_type(ATOMS::tile_ctrl, config);
    if (tile_ctrls.empty())
        return;
    bool top = false;
    bool bottom = false;
    for (const CDB_ATOM_NODE* tile_ctrl : tile_ctrls) {
        if (l_enum_field(tile_ctrl, k_tile_ctrl_mode, -1) != 0)
            continue;
        (l_atom_is_top(tile_ctrl) ? top : bottom) = true;
    }
    if (top == bottom)
        return;
    for (const CDB_ATOM_NODE* phyclk : phyclks)
        set_bcm_val_on_config_path(config, chip, l_atom_is_top(phyclk) ? k_fifo_ptr_p1 : k_fifo_ptr_p0,
                                   l_phy_clk_sel_attribute(), l_phy_clk_sel_value(phyclk));
}

// Step 19: the eSRAM's four channels are powered by how the design drives their enable inputs,
// and the block is powered down when no channel is enabled.
void U2B2_TB_IO96_TRANSLATOR_MODULE::populate_special_attribute_from_esram(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    if (config->get_bcm_block_id() == -1 || !l_block_type_is(config, chip, "tbesram_bf"))
        return;
    DBCM_INSTANCE instance = chip->get_instance(config->get_bcm_block_id());
    const BCM_SYMBOL powerdown_mode = l_bcm("powerdown_mode");
    if (config->is_empty()) {
        instance.set_symbol(powerdown_mode, l_bcm("TRUE"));
        return;
    }
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* atom_netlist = l_atom_netlist(config);
    const ZSYM esram = ZSYM::use(ZSYM_NS_BASIC_TYPE, "ESRAM");
    for (unsigned id : config->get_atoms()) {
        const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node = atom_netlist->get_node(id);
        const CDB_ATOM_NODE* atom = node ? node->get_atom() : nullptr;
        if (atom == nullptr || node->get_basic_type() != esram)
            continue;
        // A block with an enabled channel stays powered: the block's mode follows its channels, so
        // a channel tied to 1 keeps the block up and one tied to 0 lets it go down.
        bool any_enabled = false;
        for (const ESRAM_CHANNEL& channel : k_esram_channels) {
            const bool enabled = l_esram_channel_enabled(atom->get_input_term_by_type(channel.input, 0));
            any_enabled = any_enabled || enabled;
            instance.set_symbol(l_bcm(channel.attribute), l_bcm(enabled ? channel.enabled : channel.disabled));
        }
        instance.set_symbol(powerdown_mode, l_bcm(any_enabled ? "FALSE" : "TRUE"));
    }
}

// Step 23: the bank "pio_1_3" serving the hard processor's memory interface clocks one UFI site
// from its delay FIFO.
void U2B2_TB_IO96_TRANSLATOR_MODULE::populate_hps_emif_pfden(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    if (U2B2_IOSS_UTILS::is_esram_or_ciopio(config, chip) || U2B2_IOSS_TB_UTILS::device_is_revb() ||
        !l_bank_is_pio_1_3(config, chip) || !is_hps_emif(config))
        return;
    for (const PFDEN_SELECT& select : k_pfden_selects)
        l_fixed_path_instance(config, chip, select.path).set_symbol(l_bcm(select.attribute), l_bcm(select.value));
}
