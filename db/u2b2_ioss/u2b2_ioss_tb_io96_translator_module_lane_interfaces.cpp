// The TB IO96 translator's lane-interface steps: the core interface each DDR lane uses (13) and
// the periphery-to-core multiplexer selects (16), found by following a lane's UFI through the
// routing graph; the UFI PHY-clock select of a bank (14), the sharing of a bank between an LVDS or EMIF interface and the hard processor's memory interface
// (15), the eSRAM's channel power modes (19) and the fixed UFI selects of the hard processor's
// memory interface (23), with the HPS EMIF test they share.
#include "u2b2_ioss_tb_io96_translator_module.h"

#include "u2b2_ioss_tb_utils.h"
#include "u2b2_ioss_zsym_auto.h"

#include <kestavon_fmt.h>

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_oterm_sys.h>
#include <cdb/cdb_atom_term.h>
#include <cdb/db_port_type.h>
#include <cfg/cfg.h>
#include <cga/cga_interface.h>
#include <cga/cga_param_enums.h>
#include <cut/cut_atom_util.h>
#include <dbcm/dbcm_chip.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dygr/dygr_route_info.h>
#include <msg_vdebug.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_generic.h>
#include <u2b2/u2b2_netlist.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_set>
#include <utility>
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
BCM_SYMBOL l_bcm(const std::string& text) { return BCM_SYMBOL(ZSYM::use(1, text)); }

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

// --- Lanes and their UFIs ------------------------------------------------------------------

template <typename... ARGS>
void l_debug(const char* format, const ARGS&... args)
{
    if (msg_vdebug_is_enabled(2))
        msg_vdebug_impl(2, "%s", KESTAVON::fmt_sprintf(format, args...).c_str());
}

// The lane inputs a UFI drives (core to periphery) and the lane outputs that drive a UFI
// (periphery to core), each examined in this order.
constexpr DB_INPUT_PORT_TYPE k_c2p_ports[] = {
    DB_INPUT_PORT_TYPE(14236), DB_INPUT_PORT_TYPE(14237), DB_INPUT_PORT_TYPE(14238), DB_INPUT_PORT_TYPE(14245),
    DB_INPUT_PORT_TYPE(14246), DB_INPUT_PORT_TYPE(14247), DB_INPUT_PORT_TYPE(14250), DB_INPUT_PORT_TYPE(14251)};
constexpr DB_OUTPUT_PORT_TYPE k_p2c_ports[] = {
    DB_OUTPUT_PORT_TYPE(14822), DB_OUTPUT_PORT_TYPE(14823), DB_OUTPUT_PORT_TYPE(14830), DB_OUTPUT_PORT_TYPE(14831),
    DB_OUTPUT_PORT_TYPE(14832), DB_OUTPUT_PORT_TYPE(14833), DB_OUTPUT_PORT_TYPE(14842)};

constexpr CGA_ENUM_DATA_ENUM k_ufi_datapath_mode = CGA_ENUM_DATA_ENUM(1814);
constexpr DB_INPUT_PORT_TYPE k_ufi_data_in = DB_INPUT_PORT_TYPE(14561);
constexpr DB_OUTPUT_PORT_TYPE k_ufi_data_out = DB_OUTPUT_PORT_TYPE(4207);
constexpr DEV_ELEMENT_ENUM k_io96core_intf_fs_re = DEV_ELEMENT_ENUM(2997);
constexpr unsigned k_walk_depth = 20;
constexpr unsigned k_no_gid = 0xFFFFFFFFu;
// The neighbours the routing graph hands out are element numbers; gids have bit 31 set.
constexpr unsigned k_route_gid_bit = 0x80000000u;

const CDB_ATOM_NODE* l_get_a_per_interface_c2p_ufi_atom_from_lane_atom(const CDB_ATOM_NODE* lane)
{
    for (DB_INPUT_PORT_TYPE port : k_c2p_ports) {
        const CDB_ATOM_ITERM* term = lane->get_input_term_by_type(port, 0);
        if (term == nullptr || !term->is_connected(false))
            continue;
        const CDB_ATOM_NODE* driver = CUT_ATOM_UTIL::get_atom_via_iterm(term, CDB_TRAVERSE_HIERARCHY);
        if (driver != nullptr && driver->is_ufi())
            return driver;
    }
    return nullptr;
}

const CDB_ATOM_NODE* l_get_a_per_interface_p2c_ufi_atom_from_lane_atom(const CDB_ATOM_NODE* lane)
{
    for (DB_OUTPUT_PORT_TYPE port : k_p2c_ports) {
        CDB_ATOM_OTERM* term = lane->get_output_term_by_type(port, 0);
        if (term == nullptr || !cdb_is_connected(term, CDB_TRAVERSE_HIERARCHY))
            continue;
        for (CDB_ATOM_FANOUT_ITERATOR<false> it(term, CDB_TRAVERSE_HIERARCHY), end; it != end; ++it) {
            const CDB_ATOM_NODE* sink = (*it)->get_atom();
            if (sink != nullptr && sink->is_ufi())
                return sink;
        }
    }
    return nullptr;
}

const DYGR_ROUTE_INFO* l_route_info()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        l_internal_error("device != nullptr", __LINE__);
    return device->get_die_info()->get_route_info();
}

bool is_gid_lane_per_io96_core_interface_fs_re(const DYGR_ROUTE_INFO* route_info, unsigned gid)
{
    const DYGR_ROUTE_ELEMENT* re_elem = route_info->get_route_element(gid);
    if (re_elem == nullptr)
        l_internal_error("re_elem", __LINE__);
    return re_elem->get_element_enum() == k_io96core_intf_fs_re;
}

// The first core-interface element in breadth-first order within the depth bound, towards fan-ins
// or fan-outs. Each gid is examined once, at the depth it is first reached: a graph whose paths
// reconverge would otherwise grow the queue exponentially with the depth, and the first match in
// breadth-first order is the same either way.
unsigned l_get_siso_top_level_port_gid_with_predicate(const DYGR_ROUTE_INFO* route_info, unsigned start, bool fanins)
{
    std::deque<std::pair<unsigned, unsigned>> queue{{start, 0}};
    std::unordered_set<unsigned> seen{start};
    while (!queue.empty()) {
        const auto [gid, depth] = queue.front();
        queue.pop_front();
        if (is_gid_lane_per_io96_core_interface_fs_re(route_info, gid))
            return gid;
        if (depth >= k_walk_depth)
            continue;
        const auto push = [&](unsigned next) {
            next |= k_route_gid_bit;
            if (seen.insert(next).second)
                queue.emplace_back(next, depth + 1);
        };
        if (fanins) {
            for (auto it = route_info->begin_fanin_gids(gid); it != route_info->end_fanin_gids(gid); ++it)
                push(*it);
        } else {
            for (auto it = route_info->begin_fanout_gids(gid); it != route_info->end_fanout_gids(gid); ++it)
                push(*it);
        }
    }
    return k_no_gid;
}

unsigned l_get_io96_core_fs_re_gid_from_ufi_data_path(const CDB_ATOM_NODE* ufi)
{
    const DYGR_ROUTE_INFO* route_info = l_route_info();
    const int mode = l_enum_field(ufi, k_ufi_datapath_mode, 0);
    const unsigned location = ufi->get_location_index();
    const unsigned start = mode != 0 ? route_info->get_input_port_re_gid(location, k_ufi_data_in, 0)
                                     : route_info->get_output_port_re_gid(location, k_ufi_data_out, 0);
    const unsigned gid =
        start == k_no_gid ? k_no_gid : l_get_siso_top_level_port_gid_with_predicate(route_info, start, mode != 0);
    if (gid == k_no_gid)
        l_internal_error(KESTAVON::fmt_sprintf("Could not get the gid for DEV_ELEMENT_IO96CORE_INTF_FS_RE for ufi:'%u'",
                                               location),
                         __LINE__);
    return gid;
}

// Interface 0 is the one whose element's block-level port name holds "if0", as written.
bool l_is_io96_core_intf_fs_re_if0(unsigned gid)
{
    const DYGR_ROUTE_INFO* route_info = l_route_info();
    const DYGR_ROUTE_ELEMENT* re_elem = route_info->get_route_element(gid);
    if (re_elem == nullptr)
        l_internal_error("re_elem", __LINE__);
    std::string port;
    route_info->get_blc_identifiers(re_elem->get_element_enum(), re_elem->get_index(), nullptr, nullptr, &port);
    return port.find("if0") != std::string::npos;
}

std::vector<const CDB_ATOM_NODE*> l_lane_atoms(U2B2_CONFIG* config)
{
    std::vector<const CDB_ATOM_NODE*> lanes;
    if (config->is_empty())
        return lanes;
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* atom_netlist = l_atom_netlist(config);
    for (unsigned id : config->get_atoms()) {
        const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node = atom_netlist->get_node(id);
        const CDB_ATOM_NODE* atom = node ? node->get_atom() : nullptr;
        if (atom != nullptr && atom->is_io_12_lane())
            lanes.push_back(atom);
    }
    return lanes;
}

std::string l_replace_double_underscores(std::string text)
{
    for (size_t at = text.find("__"); at != std::string::npos; at = text.find("__", at + 1))
        text.replace(at, 2, "/");
    return text;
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

const CDB_ATOM_NODE* U2B2_TB_IO96_TRANSLATOR_MODULE::get_per_interface_ufi_atom_from_lane_atom(const CDB_ATOM_NODE* lane)
{
    if (const CDB_ATOM_NODE* c2p = l_get_a_per_interface_c2p_ufi_atom_from_lane_atom(lane))
        return c2p;
    return l_get_a_per_interface_p2c_ufi_atom_from_lane_atom(lane);
}

// Step 13: each lane's signal multiplexer selects the core interface its UFI joins.
void U2B2_TB_IO96_TRANSLATOR_MODULE::set_ddr_lane_interface(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    if (U2B2_IOSS_UTILS::is_esram_or_ciopio(config, chip))
        return;
    for (const CDB_ATOM_NODE* lane : l_lane_atoms(config)) {
        const std::string path = U2B2_IOSS_UTILS::get_bcm_path(lane);
        const CDB_ATOM_NODE* ufi = get_per_interface_ufi_atom_from_lane_atom(lane);
        if (ufi == nullptr) {
            l_debug("Could not find a per interface ufi from lane:'%s'", lane->get_string_hpath().c_str());
            continue;
        }
        const bool if0 = l_is_io96_core_intf_fs_re_if0(l_get_io96_core_fs_re_gid_from_ufi_data_path(ufi));
        const char* side = path.find("tbio48tile_top") != std::string::npos ? "top/" : "bot/";
        // The fourth piece names the lane, x1 to x4; a shorter path or another piece names no
        // multiplexer, and the lane is left without a select.
        const std::vector<std::string> pieces = l_split_path(path);
        if (pieces.size() < 4)
            continue;
        static const char* const k_lanes[] = {"x1", "x2", "x3", "x4"};
        const auto lane_at = std::find(std::begin(k_lanes), std::end(k_lanes), pieces[3]);
        if (lane_at == std::end(k_lanes))
            continue;
        const std::string mux = std::string("x0/tbio96_core_inst/tbio96_vio_sig_mux_") + side + "lane" +
                                std::to_string(lane_at - std::begin(k_lanes)) + "_sig_mux/u_tbio96_lane_sig_mux_submux";
        set_bcm_val_on_config_path(config, chip, mux, l_bcm("a_rb_if_sel"), l_bcm(if0 ? "SEL_IF0" : "SEL_IF1"));
    }
}

// Step 16: a lane that sends data to the core picks its interface on its tile's 48-tile
// multiplexer, and the bottom tile's multiplexer picks which tile feeds that interface.
void U2B2_TB_IO96_TRANSLATOR_MODULE::set_vio_sig_mux_p2c_sel(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    if (U2B2_IOSS_UTILS::is_esram_or_ciopio(config, chip))
        return;
    static const char* const k_markers[] = {"x1__u1_0__x0", "x2__u1_0__x0", "x3__u1_0__x0", "x4__u1_0__x0"};
    for (const CDB_ATOM_NODE* lane : l_lane_atoms(config)) {
        const CDB_ATOM_NODE* ufi = l_get_a_per_interface_p2c_ufi_atom_from_lane_atom(lane);
        if (ufi == nullptr)
            continue;
        const std::string p = l_lower(U2B2_GENERIC::UTILS::get_blc_instance_path(lane->get_id()));
        int index = -1;
        for (int i = 0; i < 4 && index < 0; ++i)
            if (p.find(k_markers[i]) != std::string::npos)
                index = i;
        const size_t q = p.find("tbio48tile_");
        if (index < 0 || q == std::string::npos)
            continue;
        const std::string own = l_replace_double_underscores(p.substr(0, q) + "tbio96_vio_sig_mux_" +
                                                            p.substr(q + 11, 4) + "u_tbio96_48tile_mux");
        const std::string bottom =
            l_replace_double_underscores(p.substr(0, q) + "tbio96_vio_sig_mux_bot/u_tbio96_48tile_mux");
        const bool if0 = l_is_io96_core_intf_fs_re_if0(l_get_io96_core_fs_re_gid_from_ufi_data_path(ufi));
        const std::string n = if0 ? "0" : "1";
        set_bcm_val_on_config_path(config, chip, own, l_bcm("a_rb_lane_p2c_if" + n + "_sel"),
                                   l_bcm("IF" + n + "_SEL_LANE" + std::to_string(index)));
        set_bcm_val_on_config_path(config, chip, bottom, l_bcm("a_rb_if" + n + "_lane_sel"),
                                   l_bcm("IF" + n + (l_atom_is_top(lane) ? "_SEL_OTHER_48TILE_LANE" : "_SEL_OWN_48TILE_LANE")));
    }
}
