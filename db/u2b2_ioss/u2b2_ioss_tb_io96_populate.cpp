/*
 * Works out how the clock multiplexers of a TB IO96 bank are set, going backwards from the clock
 * inputs of the atoms placed there. populate_config walks the configuration's atoms and picks
 * input ports by atom kind; the two set_attribute functions turn a port into a routing gid, trace
 * it back to a top-level port and read the select index from the bracketed number in that port's
 * name. Results are symbol properties on sub-configurations found by path. The routing data is
 * that of the current device's die, so that device must be set and its routing loaded first.
 */
#include "u2b2_ioss_tb_io96_populate.h"

#include "u2b2_ioss_tb_io96_atom_classification.h"
#include "u2b2_ioss_tb_io96_config_creator_module.h"
#include "u2b2_ioss_tb_io96_config_creator_module_route_search.h"
#include "u2b2_ioss_tb_utils.h"
#include "u2b2_ioss_zsym_auto.h"

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cdb/cdb_atom_type.h>
#include <cut/cut_atom_util.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dygr/dygr_die_info.h>
#include <dygr/dygr_route_info.h>
#include <u2b2/u2b2_blc_walker.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_generic.h>
#include <u2b2/u2b2_netlist.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <stdexcept>
#include <vector>

namespace {

// Internal errors carry the creator module's path, the same text the port map registry reports,
// not the path of this file; the line number is that of the failing check here.
constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_tb_io96_config_creator_module";

[[noreturn]] void l_internal_error(const std::string& text, int line)
{
    u2b2_ioss_internal_error(text.c_str(), k_source, line);
}

namespace SYM = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols;

// Port types that populate_config hands to the setters. The 469 of the PLL's third clock is also
// the port that the port map predicates treat apart from the other PLL inputs, so the two
// constants must stay equal.
constexpr DB_INPUT_PORT_TYPE k_register_clock = DB_INPUT_PORT_TYPE(7);
constexpr DB_INPUT_PORT_TYPE k_cpa_clock = DB_INPUT_PORT_TYPE(727);
constexpr DB_INPUT_PORT_TYPE k_tile_ctrl_clock = DB_INPUT_PORT_TYPE(14543);
constexpr DB_INPUT_PORT_TYPE k_iossm_clock = DB_INPUT_PORT_TYPE(14317);
constexpr DB_INPUT_PORT_TYPE k_pll_core_refclk = DB_INPUT_PORT_TYPE(14261);
constexpr DB_INPUT_PORT_TYPE k_pll_core_avl_clk = DB_INPUT_PORT_TYPE(14267);
constexpr DB_INPUT_PORT_TYPE k_pll_dprio_clk = DB_INPUT_PORT_TYPE(469);

// The trailing slash matters: l_clk_mux_path_from_port_name appends the next component directly.
const char* const k_core_interface = "x0/tbio96core_intf_fs_inst/";

struct FIXED_MUX {
    const char* port;
    const char* path;
};

// Ports whose names the general rule cannot turn into a full path.
// "io48top_s42_19_0__core_to_iopll__coreclkin" would stop at "fifo_ptr_p0/xclkmux_tile/xclkmux_",
// since its second piece "s42" is no lane and no part holds "_clk_". The whole name is compared,
// so entries must be in lower case, as l_get_blc_port_name returns it.
constexpr FIXED_MUX k_fixed_muxes[] = {
    {"io48top_s42_19_0__core_to_iopll__coreclkin", "x0/tbio96core_intf_fs_inst/fifo_ptr_p0/xclkmux_tile/xclkmux_pll_coreclkin"},
    {"io48top_s42_19_0__core_to_iopll__fbclk_in", "x0/tbio96core_intf_fs_inst/fifo_ptr_p0/xclkmux_tile/xclkmux_pll_fbclk_in"},
    {"io48top_s42_19_0__core_to_iopll__core_avl_clk", "x0/tbio96core_intf_fs_inst/fifo_ptr_p0/xclkmux_tile/xclkmux_core_avl_clk"},
    {"io48bot_s42_19_0__core_to_iopll__coreclkin", "x0/tbio96core_intf_fs_inst/fifo_ptr_p1/xclkmux_tile/xclkmux_pll_coreclkin"},
    {"io48bot_s42_19_0__core_to_iopll__fbclk_in", "x0/tbio96core_intf_fs_inst/fifo_ptr_p1/xclkmux_tile/xclkmux_pll_fbclk_in"},
    {"io48bot_s42_19_0__core_to_iopll__core_avl_clk", "x0/tbio96core_intf_fs_inst/fifo_ptr_p1/xclkmux_tile/xclkmux_core_avl_clk"},
    {"fbrpll_fbclk_in", "x0/tbio96core_intf_fs_inst/fifo_ptr_p0/xclkmux_tile/xclkmux_fbrpll_clk"},
    {"fbrpll_core_avl_clk", "x0/tbio96core_intf_fs_inst/fifo_ptr_p1/xclkmux_tile/xclkmux_fbrpll_clk"},
    {"f2c_slave0_clk", "x0/tbio96core_intf_fs_inst/xclkmux_slave0_clk"},
};

// Keeps empty pieces, so n separators give n + 1 pieces: "x0/a" gives "x0" and "a", and an empty
// text gives one empty piece.
std::vector<std::string> l_split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::string::size_type from = 0;
    for (;;) {
        const std::string::size_type at = text.find(separator, from);
        pieces.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return pieces;
        from = at + 1;
    }
}

// The sub-configuration at a "/"-separated path below the configuration. The computed paths come
// from port names of the routing graph, so a path that names nothing is reported rather than
// written through.
U2B2_CONFIG* l_descendant(const U2B2_CONFIG* config, const std::string& path)
{
    // The descendant comes back non-const from a const configuration, which is how the setters
    // below can write properties although they take a const pointer.
    U2B2_CONFIG* found = config->get_descendant(l_split(path, '/'));
    if (found == nullptr)
        l_internal_error("No clock multiplexer configuration " + path, __LINE__);
    return found;
}

const DYGR_ROUTE_INFO* l_route_info()
{
    // Fetched anew on each call, so no pointer to an earlier device's routing is kept.
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        l_internal_error("device != nullptr", __LINE__);
    return device->get_die_info()->get_route_info();
}

unsigned l_input_port_re_gid(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port)
{
    // Index 0 of the port is the one looked up. The location index must be that of a placed atom,
    // and callers compare the result with 0xFFFFFFFF before using it.
    return l_route_info()->get_input_port_re_gid(atom->get_location_index(), port, 0);
}

// A constant input without a driver; a PLL without the input counts as one (it has nothing that
// could drive a select).
bool l_is_undriven_constant(const CDB_ATOM_ITERM* iterm)
{
    // The null test must come first, because populate_config passes the looked-up term straight
    // in. A constant tie that still has a source in the raw traversal counts as driven.
    return iterm == nullptr || (iterm->has_constant_tie() && iterm->get_source(CDB_TRAVERSE_RAW) == nullptr);
}

std::string l_lower(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char may hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

namespace U2B2_IOSS_UTILS {

// Tries the fixed table, then builds the path from the parts between double underscores.
// "io48bot_lane2__core_clk_1" gives the core interface prefix, then
// "fifo_ptr_p1/xclkmux_tile/xclkmux_", "lane2_" and "core_clk_1". A part that fits no case adds
// nothing, so an unexpected name yields a shorter path, reported by l_descendant if it names no
// configuration.
std::string l_clk_mux_path_from_port_name(const std::string& name)
{
    for (const FIXED_MUX& mux : k_fixed_muxes)
        if (name == mux.port)
            return mux.path;
    std::string path = k_core_interface;
    static const std::regex separator("__");
    // Submatch -1 makes the iterator yield the text between the separators instead of the
    // separators.
    for (std::sregex_token_iterator it(name.begin(), name.end(), separator, -1), end; it != end; ++it) {
        const std::string part = *it;
        // Tested first, so a part with this text adds nothing even if it would also fit a case
        // below.
        if (part.find("core_to_io12lane") != std::string::npos)
            continue;
        const bool top = part.find("io48top") != std::string::npos;
        if (top || part.find("io48bot") != std::string::npos) {
            path += top ? "fifo_ptr_p0/xclkmux_tile/xclkmux_" : "fifo_ptr_p1/xclkmux_tile/xclkmux_";
            const std::vector<std::string> pieces = l_split(part, '_');
            if (pieces.size() > 1 && pieces[1].find("lane") != std::string::npos)
                path += pieces[1] + "_";
        } else if (part.find("_clk_") != std::string::npos) {
            path += part;
        }
    }
    return path;
}

// Uses the first bracket pair that holds nothing but digits: "clk[12]" gives "[12]", then "12",
// then 12. "clk[32]" converts as well but fails the range check.
int l_index_from_top_level_port_name(const std::string& name)
{
    static const std::regex bracketed(R"(\[(\d)+\])");
    std::smatch match;
    std::string digits = std::regex_search(name, match, bracketed) ? match.str(0) : std::string();
    digits.erase(std::remove_if(digits.begin(), digits.end(), [](char c) { return c == '[' || c == ']'; }),
                 digits.end());
    const std::string error = "Top level port map:" + name + " index [] is not in the range range 0 to 31";
    int index = -1;
    try {
        // An empty text, left when nothing matched, makes std::stoi throw std::invalid_argument,
        // and too many digits std::out_of_range; both derive from std::logic_error, so one handler
        // covers them.
        index = std::stoi(digits);
    } catch (const std::logic_error&) {
        // No bracketed index, or more digits than an int holds: no index either way.
        l_internal_error(error, __LINE__);
    }
    if (index < 0 || index > 31)
        l_internal_error(error, __LINE__);
    return index;
}

std::string get_bcm_path_for_clk_mux_from_gid(unsigned gid)
{
    return l_clk_mux_path_from_port_name(l_get_blc_port_name(gid));
}

int get_index_from_top_level_port_gid(unsigned gid)
{
    return l_index_from_top_level_port_name(l_get_blc_port_name(gid));
}

ZSYM get_clksel_bcm_value_from_index(int index)
{
    // Checked again because a caller may pass an index that did not come from a port name.
    if (index < 0 || index > 31)
        l_internal_error("Not able to retrive bcm symbol for a_clk_sel. Index:" + std::to_string(index) +
                             " not in the range 0 to 31",
                         __LINE__);
    return ZSYM::use(1, "SEL_CLK" + std::to_string(index));
}

// Needs two answers from the fan-in of the port: the top-level port that drives it gives the
// select value, and the core interface element on the way gives the multiplexer to write to. The
// configuration's routed network is asked first, and the routing graph is searched only when that
// gives no port.
void set_attribute_on_32_to_1_clkmux(const CDB_ATOM_NODE* atom, const U2B2_CONFIG* config, DB_INPUT_PORT_TYPE port)
{
    const unsigned gid = l_input_port_re_gid(atom, port);
    if (gid == 0xFFFFFFFFu)
        return;
    unsigned top = l_get_single_top_blc_re_gid_from_cdb_re_network(gid, config, true);
    if (top == 0xFFFFFFFFu) {
        // Paths through a lane interface element are cut off by the skip test. Several ports may
        // remain, and the first in 20-X order is taken: of 0x80000005 and 0x80000009 on a device
        // without trait 44, the former.
        const ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER all = l_get_all_top_level_port_gids_with_skip_predicate(
            gid, &DYGR_ROUTE_INFO::begin_fanin_gids, &DYGR_ROUTE_INFO::end_fanin_gids, is_gid_lane_per_interface_re);
        if (all.m_gids.empty())
            return;
        top = *all.m_gids.begin();
    }
    const ZSYM value = get_clksel_bcm_value_from_index(get_index_from_top_level_port_gid(top));
    // Breadth first, so this is a matching element with the fewest hops. A driving port is already
    // known here, so finding no element is an internal error and not an unrouted input.
    const unsigned mux = l_get_siso_top_level_port_gid_with_predicate(
        gid, &DYGR_ROUTE_INFO::begin_fanin_gids, &DYGR_ROUTE_INFO::end_fanin_gids,
        is_gid_lane_per_io96_core_interface_fs_re);
    if (mux == 0xFFFFFFFFu)
        l_internal_error("Could not get the gid for DEV_ELEMENT_IO96CORE_INTF_FS_RE", __LINE__);
    // The path comes from the name of the multiplexer element, not from the port that supplied the
    // index.
    l_descendant(config, get_bcm_path_for_clk_mux_from_gid(mux))->properties().set_symbol(ZSYM::use(1, "a_clksel"), value);
}

// Has no graph search to fall back on: without a port from the routed network the index stays 0
// and SELF is still written. A port ending in "[5]" gives OTHER.
void set_attribute_on_cpa_in_clkmux(const CDB_ATOM_NODE* atom, const U2B2_CONFIG* config, DB_INPUT_PORT_TYPE port)
{
    const unsigned gid = l_input_port_re_gid(atom, port);
    if (gid == 0xFFFFFFFFu)
        return;
    int index = 0;
    const unsigned top = l_get_single_top_blc_re_gid_from_cdb_re_network(gid, config, true);
    if (top != 0xFFFFFFFFu)
        index = get_index_from_top_level_port_gid(top);
    // The top and the bottom select both live on fifo_ptr_p0, so the bottom branch writes here too
    // and not to fifo_ptr_p1.
    U2B2_CONFIG* fifo = l_descendant(config, "x0/tbio96core_intf_fs_inst/fifo_ptr_p0");
    const bool self = index == 0;
    if (l_lower(U2B2_GENERIC::UTILS::get_blc_instance_path(atom->get_id())).find("io48tile_top") != std::string::npos)
        fifo->properties().set_symbol(ZSYM::use(1, "a_rb_top_cpa_core_clk_in_sel"),
                                      ZSYM::use(1, self ? "TOP_CPA_CORE_CLK_IN_SEL_CORECLK_SELF"
                                                        : "TOP_CPA_CORE_CLK_IN_SEL_CORECLK_OTHER"));
    else
        fifo->properties().set_symbol(ZSYM::use(1, "a_rb_bot_cpa_core_clk_in_sel"),
                                      ZSYM::use(1, self ? "BOT_CPA_CORE_CLK_IN_SEL_CORECLK_SELF"
                                                        : "BOT_CPA_CORE_CLK_IN_SEL_CORECLK_OTHER"));
}

} // namespace U2B2_IOSS_UTILS

void U2B2_TB_IO96_CONFIG_CREATOR_MODULE::populate_config(U2B2_CONFIG* config, CDB_CHIP_DB_ENTRY_WRAPPER*,
                                                         const DBCM_DEVICE*)
{
    using namespace U2B2_IOSS_UTILS;
    // Leaves before the netlist checks, so a configuration without atoms needs no netlist.
    if (config->is_empty())
        return;
    // Created only when absent, so a repeated call keeps the walker already attached.
    if (config->get_blc_walker() == nullptr)
        config->set_blc_walker(new U2B2_BLC_WALKER());
    const U2B2_NETLIST::NETLIST* bridge = config->get_netlist();
    if (bridge == nullptr)
        l_internal_error("bridge != NULL", __LINE__);
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* atom_netlist = bridge->get_atom_netlist();
    if (atom_netlist == nullptr)
        l_internal_error("atom_netlist != NULL", __LINE__);
    for (unsigned id : config->get_atoms()) {
        const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node = atom_netlist->get_node(id);
        if (!node)
            continue;
        const CDB_ATOM_NODE* atom = node->get_atom();
        const ZSYM type = ZSYM_SCOPED_SYMBOL<CDB_ATOM_BASIC_TYPE_NAMESPACE>(node->get_basic_type());
        if (CUT_ATOM_UTIL::is_periphery_ff(atom) || type == SYM::ddio_in || type == SYM::ddio_out) {
            set_attribute_on_32_to_1_clkmux(atom, config, k_register_clock);
        } else if (type == SYM::iopll) {
            // On a PLL that is not a top PLL, a reference clock that is missing or tied to a
            // constant without a driver is left alone; a top PLL is tried either way. The setter
            // still writes nothing if the port has no routing element.
            if (is_top_pll(atom) || !l_is_undriven_constant(atom->get_input_term_by_type(k_pll_core_refclk, 0)))
                set_attribute_on_32_to_1_clkmux(atom, config, k_pll_core_refclk);
            set_attribute_on_32_to_1_clkmux(atom, config, k_pll_core_avl_clk);
            set_attribute_on_32_to_1_clkmux(atom, config, k_pll_dprio_clk);
        } else if (type == SYM::cpa) {
            set_attribute_on_cpa_in_clkmux(atom, config, k_cpa_clock);
        } else if (type == SYM::tile_ctrl) {
            // Tile control shares the CPA select and differs only in the port traced.
            set_attribute_on_cpa_in_clkmux(atom, config, k_tile_ctrl_clock);
        } else if (type == SYM::iossm && U2B2_IOSS_TB_UTILS::device_is_revb()) {
            // The device test is part of the branch condition, so on other devices an iossm atom
            // fits no branch and gets no select.
            set_attribute_on_32_to_1_clkmux(atom, config, k_iossm_clock);
        }
    }
}
