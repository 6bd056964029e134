#include "u2b2_ioss_logical_io_config_creator_module.h"

#include "u2b2_ioss_tb_io96_config_creator_module_route_search.h"
#include "u2b2_ioss_tb_utils.h"
#include "u2b2_ioss_zsym_auto.h"

#include <kestavon_fmt.h>
#include <msg_vdebug.h>

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_re_routing.h>
#include <cdb/cdb_atom_term.h>
#include <dbcm/dbcm_chip.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dev/dev_global_id.h>
#include <dev/dev_part.h>
#include <dygr/dygr_die_info.h>
#include <dygr/dygr_route_info.h>
#include <dygr/dygr_route_info_singleton_manager.h>
#include <dygr/dygr_udm_translator.h>
#include <u2b2/u2b2_re_to_tree_id_cache.h>
#include <gen/mem_initializer.h>
#include <u2b2/u2b2_blc_walker.h>
#include <u2b2/u2b2_port_map.h>
#include <u2b2/u2b2_re_network_tracer.h>

#include <cctype>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>

namespace {

constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_logical_io_config_creator_module";

const MEM_INITIALIZER s_mem_initializer("U2B2_IOSS");

using BCM_SYMBOL = U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE::BCM_SYMBOL;
using U2B2_NETLIST::U2B2_AUTO_PTR;

namespace CC = U2B2_IOSS_SYMBOLS::U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__create_configs;
namespace RPI = U2B2_IOSS_SYMBOLS::U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__rpi_map;

[[noreturn]] void l_internal_error(const std::string& text, int line)
{
    u2b2_ioss_internal_error(text.c_str(), k_source, line);
}

// A level-2 debug text: formatted only when that level is shown, then printed whole as "%s".
template <typename... ARGS>
void l_debug(const char* format, const ARGS&... args)
{
    if (msg_vdebug_is_enabled(2))
        msg_vdebug_impl(2, "%s", KESTAVON::fmt_sprintf(format, args...).c_str());
}

// A symbol the code reads as one of namespace name_space (any symbol of it will do); the null
// symbol passes.
void l_check_namespace(ZSYM symbol, ZSYM of_namespace, int line)
{
    const ZSYM name_space = of_namespace.get_namespace();
    if (!symbol.is_null() && symbol.get_namespace() != name_space)
        l_internal_error(KESTAVON::fmt_sprintf("Symbol %s does not belong to namespace %s", symbol.full_name().c_str(),
                                               name_space.cname()),
                         line);
}

// ---------------------------------------------------------------------------------------------
// Port maps.

namespace ATOMS = U2B2_IOSS_SYMBOLS::U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__atom_symbols;

constexpr unsigned k_no_gid = DEV_ILLEGAL_GLOBAL_ID;
constexpr unsigned k_re_flag = 0x80000000u;
// The breadth-first search looks at most this many steps away from its start.
constexpr unsigned k_max_depth = 20;
// The timing map's fixed port of a logical PLL's reference clock and its register.
constexpr const char* k_pll_refclk_port = "io_m1_0_0__gclk_seam__gclk_a_4__buffer_out";
constexpr const char* k_pll_refclk_register = "pll_e_reg";

const DYGR_ROUTE_INFO* l_get_route_info()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        l_internal_error("device != nullptr", __LINE__);
    return device->get_die_info()->get_route_info();
}

constexpr int k_top_level_graph = 1;
constexpr int k_udm_trait = 44;

// The device model's translator, which orders neighbours by their model ports, on devices with
// trait 44; none (order by gid) on the others.
std::shared_ptr<DYGR_UDM_TRANSLATOR> l_obtain_translator()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        return nullptr;
    if (!DEV_PART_MANAGER().test_device_trait_of(device->get_basic_info()->get_device_enum(), k_udm_trait))
        return nullptr;
    return DYGR_UDM_TRANSLATOR::obtain(device, nullptr);
}

// The first top-level port in breadth-first order from gid within k_max_depth steps, towards
// fan-ins or fan-outs, the neighbours of one node in 20-X order; k_no_gid for none. A gid is
// expanded only where it is first reached: every later occurrence lies behind the first in the
// queue, and so does everything reached through it, so the first port found is the same, and
// reconverging routes no longer grow the queue exponentially with the depth.
template <typename ITER>
unsigned l_get_siso_top_level_port_gid(unsigned gid, ITER (DYGR_ROUTE_INFO::*begin)(unsigned) const,
                                       ITER (DYGR_ROUTE_INFO::*end)(unsigned) const)
{
    const DYGR_ROUTE_INFO* route_info = l_get_route_info();
    // One translator serves the whole search: it answers the same order at every expansion.
    const std::shared_ptr<DYGR_UDM_TRANSLATOR> translator = l_obtain_translator();
    std::deque<std::pair<unsigned, unsigned>> queue{{gid, 0}};
    std::unordered_set<unsigned> expanded;
    while (!queue.empty()) {
        const auto [current, depth] = queue.front();
        queue.pop_front();
        if (route_info->is_top_level_port(current))
            return current;
        if (depth >= k_max_depth || !expanded.insert(current).second)
            continue;
        ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER next(translator);
        for (ITER it = (route_info->*begin)(current), stop = (route_info->*end)(current); it != stop; ++it)
            next.m_gids.insert(*it | k_re_flag);
        for (unsigned n : next.m_gids)
            queue.emplace_back(n, depth + 1);
    }
    return k_no_gid;
}

unsigned l_fanin_search(unsigned gid)
{
    return l_get_siso_top_level_port_gid(gid, &DYGR_ROUTE_INFO::begin_fanin_gids, &DYGR_ROUTE_INFO::end_fanin_gids);
}

unsigned l_fanout_search(unsigned gid)
{
    return l_get_siso_top_level_port_gid(gid, &DYGR_ROUTE_INFO::begin_fanout_gids, &DYGR_ROUTE_INFO::end_fanout_gids);
}

// The one top-level leaf below gid's node in the configuration's routed network (the routing of
// the design's signal on the tile); k_no_gid when there is no cache, no network, the network has
// no top-level edge or several leaves below the node, or does not hold the gid.
unsigned l_get_single_top_blc_re_gid_from_cdb_re_network(unsigned gid, const U2B2_CONFIG* config)
{
    const std::shared_ptr<const U2B2_RE_TO_TREE_ID_CACHE> cache = u2b2_get_blc_re_gid_to_cdb_re_routing_id_cache();
    if (cache == nullptr)
        return k_no_gid;
    const CDB_RE_ROUTING* network = config->get_routed_network();
    if (network == nullptr)
        return k_no_gid;
    const CDB_RE_NETWORK_VIEW<CDB_RE_ROUTING, CDB_RE_ROUTING::DYGR_SUBGRAPH_PRED> view(
        *network, network->get_dygr_route_info(), k_top_level_graph);
    int id = -1;
    if (!cache->get_cdb_re_routing_id(gid, id))
        return k_no_gid;
    // The cache covers the networks of every configuration: its node must be this network's.
    if (!network->is_node(id) || (network->get_gid(id) | k_re_flag) != (gid | k_re_flag))
        return k_no_gid;
    try {
        bool has_top_level_edge = false;
        for (auto it = network->begin_pre_order_ids(network->get_root()); !it.at_end(); ++it)
            if (view.get_first_child(*it) >= 0) {
                has_top_level_edge = true;
                break;
            }
        if (!has_top_level_edge)
            return k_no_gid;
        int leaf = id;
        for (int steps = 0; !view.is_leaf(leaf); ++steps) {
            if (steps > network->size())
                l_internal_error("routed network children form a cycle", __LINE__);
            leaf = view.get_first_child(leaf);
        }
        if (leaf != id) {
            auto it = view.leaf_ids_from(id, leaf);
            ++it;
            if (it != view.end_leaf_ids())
                return k_no_gid;
        }
        return network->get_gid(leaf) | k_re_flag;
    } catch (const std::out_of_range& e) {
        // A network naming an embedded sub-network it does not hold lets std::out_of_range out of
        // its navigation; nothing of it may reach the host that called the creator.
        l_internal_error(e.what(), __LINE__);
    }
}

// The top level of an output: the routed network's single leaf, else the search.
unsigned l_output_top_level(unsigned gid, const U2B2_CONFIG* config)
{
    const unsigned top = l_get_single_top_blc_re_gid_from_cdb_re_network(gid, config);
    return top != k_no_gid ? top : l_fanout_search(gid);
}

// The block-level name of a top-level port, lower case.
std::string l_get_blc_port_name(unsigned gid)
{
    const DYGR_ROUTE_INFO* route_info = l_get_route_info();
    const DYGR_ROUTE_ELEMENT* re = route_info->get_route_element(gid);
    if (re == nullptr)
        l_internal_error("re", __LINE__);
    DEV_ELEMENT_ENUM element = DEV_ELEMENT_INVALID;
    unsigned index = 0;
    switch (DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager.get_active_mode()) {
    case DYGR_ROUTE_INFO_RAW:
        element = re->get_element_enum();
        index = re->get_index();
        break;
    case DYGR_ROUTE_INFO_UDM_TG: {
        const auto* udm = static_cast<const DYGR_ROUTE_ELEMENT_UDM_TG*>(re);
        element = udm->get_element_enum();
        index = udm->get_index();
        break;
    }
    default:
        l_internal_error("Unhandled mode", __LINE__);
    }
    std::string name;
    if (!route_info->get_blc_port_identifiers(element, index, nullptr, nullptr, &name))
        l_internal_error("ptrs_valid", __LINE__);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

BCM_SYMBOL l_port_symbol(unsigned top) { return BCM_SYMBOL(ZSYM::use(ZSYM_NS_CONFIG_MODEL, l_get_blc_port_name(top))); }

// The terminal of an input (output) to the top-level port found, or the debug text naming the
// gid searched from. A terminal the atom lacks gets no entry.
struct PORT_MAP_CONTEXT {
    U2B2_PORT_MAP_DB* db;
    const U2B2_CONFIG* config;
    const DBCM_DEVICE* device;
    U2B2_PORT_MAP_TYPE_ENUM kind;
    unsigned atom_id;
    const CDB_ATOM_NODE* atom;
};

void l_map_input(const PORT_MAP_CONTEXT& c, DB_INPUT_PORT_TYPE port, uint16_t index, unsigned gid, unsigned top,
                 const char* missing)
{
    if (top == k_no_gid) {
        l_debug(missing, gid);
        return;
    }
    U2B2_IOSS_TB_UTILS::l_map_term(c.db, c.device, c.config, c.atom_id, c.atom->get_input_term_by_type(port, index),
                                   l_port_symbol(top), c.kind);
}

void l_map_output(const PORT_MAP_CONTEXT& c, DB_OUTPUT_PORT_TYPE port, uint16_t index, unsigned gid, unsigned top,
                  const char* missing)
{
    if (top == k_no_gid) {
        l_debug(missing, gid);
        return;
    }
    CDB_ATOM_OTERM* term = c.atom->get_output_term_by_type(port, index);
    if (term != nullptr)
        U2B2_IOSS_TB_UTILS::l_map_term(c.db, c.device, c.config, c.atom_id, term, l_port_symbol(top), c.kind);
}

void l_unmap_input(const PORT_MAP_CONTEXT& c, DB_INPUT_PORT_TYPE port)
{
    CDB_ATOM_ITERM* term = c.atom->get_input_term_by_type(port, 0);
    if (term != nullptr)
        U2B2_IOSS_TB_UTILS::unmap_term(c.db, c.atom_id, term, c.kind);
}

void l_unmap_output(const PORT_MAP_CONTEXT& c, DB_OUTPUT_PORT_TYPE port)
{
    CDB_ATOM_OTERM* term = c.atom->get_output_term_by_type(port, 0);
    if (term != nullptr)
        U2B2_IOSS_TB_UTILS::unmap_term(c.db, c.atom_id, term, c.kind);
}

void l_port_map_pll(const PORT_MAP_CONTEXT& c)
{
    const DYGR_ROUTE_INFO* route_info = l_get_route_info();
    const unsigned location = c.atom->get_location_index();

    const unsigned core = route_info->get_input_port_re_gid(location, DB_IPORT_LOGICAL_PLL_CORE_REFCLK, 0);
    l_map_input(c, DB_IPORT_LOGICAL_PLL_CORE_REFCLK, 0, core, l_fanin_search(core),
                "Cannot find a fanin at top level BLC port to port map to logical PLL coreclk input.  RE gid = %u");
    const unsigned reset = route_info->get_input_port_re_gid(location, DB_IPORT_LOGICAL_PLL_RESET, 0);
    l_map_input(c, DB_IPORT_LOGICAL_PLL_RESET, 0, reset, l_fanin_search(reset),
                "Cannot find a fanin at top level BLC port to port map to logical PLL reset input.  RE gid = %u");
    const unsigned locked = route_info->get_output_port_re_gid(location, DB_OPORT_LOGICAL_PLL_LOCKED, 0);
    l_map_output(c, DB_OPORT_LOGICAL_PLL_LOCKED, 0, locked, l_fanout_search(locked),
                 "Cannot find a fanout at top level BLC port to port map to logical PLL locked output.  RE gid = %u");

    // Output clocks while their pins have routing elements. Port indexes are 16 bits wide: the
    // count stops there rather than wrap to index 0 again.
    for (unsigned i = 0; i <= 0xFFFFu; ++i) {
        const uint16_t index = static_cast<uint16_t>(i);
        const unsigned gid = route_info->get_output_port_re_gid(location, DB_OPORT_IOPLL_OUTCLK, index);
        if (gid == k_no_gid)
            break;
        const unsigned top = l_output_top_level(gid, c.config);
        if (top == k_no_gid) {
            l_debug("Cannot find a fanout at top level BLC port to port map to logical PLL outclk%d output.  RE gid = %u",
                    static_cast<int>(i), gid);
            continue;
        }
        l_map_output(c, DB_OPORT_IOPLL_OUTCLK, index, gid, top, "");
    }

    // The reference clock: no top-level entry; in the other maps the fixed port and its register.
    CDB_ATOM_ITERM* refclk = c.atom->get_input_term_by_type(DB_IPORT_REFCLK, 0);
    if (c.kind == U2B2_PORT_MAP_TYPE_TOP_LEVEL) {
        if (refclk != nullptr)
            U2B2_IOSS_TB_UTILS::unmap_term(c.db, c.atom_id, refclk, c.kind);
        return;
    }
    const BCM_SYMBOL fixed(ZSYM::use(ZSYM_NS_CONFIG_MODEL, k_pll_refclk_port));
    U2B2_IOSS_TB_UTILS::l_map_term(c.db, c.device, c.config, c.atom_id, refclk, fixed, c.kind);
    const U2B2_LOGICAL_PORT key = U2B2_LOGICAL_PORT_FACTORY::create_register_port(c.atom_id, k_pll_refclk_register, 0);
    c.db->map(key, c.device->get_port_handle(c.config->get_bcm_block_id(), fixed), c.kind);
}

// An I/O PLL's ports are those its block names at block level.
void l_port_map_iopll(const PORT_MAP_CONTEXT& c)
{
    const DYGR_ROUTE_INFO* route_info = l_get_route_info();
    const unsigned location = c.atom->get_location_index();
    for (const std::string& name : route_info->get_block_port_names(location, 1)) {
        const unsigned gid = route_info->get_block_icd_port_gid(location, 1, name);
        if (gid == k_no_gid)
            l_internal_error("re_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
        const DYGR_RE_PORT port = route_info->get_input_port_of_re_gid(gid);
        l_map_input(c, DB_INPUT_PORT_TYPE(port.port_type), port.index, gid, l_fanin_search(gid),
                    "Cannot find a fanin at top level BLC port to port map to IOPLL input.  RE gid = %u");
    }
    for (const std::string& name : route_info->get_block_port_names(location, 2)) {
        const unsigned gid = route_info->get_block_icd_port_gid(location, 2, name);
        if (gid == k_no_gid)
            l_internal_error("re_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
        const DYGR_RE_PORT port = route_info->get_output_port_of_re_gid(gid);
        l_map_output(c, DB_OUTPUT_PORT_TYPE(port.port_type), port.index, gid, l_output_top_level(gid, c.config),
                     "Cannot find a fanout at top level BLC port to port map to IOPLL output.  RE gid = %u");
    }
}

void l_port_map(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip, U2B2_PORT_MAP_TYPE_ENUM kind)
{
    if (config->is_empty())
        return;
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* netlist = config->get_atom_netlist();
    if (netlist == nullptr)
        l_internal_error("atom_netlist != nullptr", __LINE__);
    const DYGR_ROUTE_INFO* route_info = l_get_route_info();
    for (unsigned id : config->get_atoms()) {
        const U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node = netlist->get_node(id);
        if (!node || node->get_atom() == nullptr)
            continue;
        const ZSYM type = node->get_basic_type();
        const PORT_MAP_CONTEXT c{db, config, chip->get_device(), kind, id, node->get_atom()};
        const unsigned location = c.atom->get_location_index();
        if (type == ATOMS::ibuf) {
            const unsigned gid = route_info->get_output_port_re_gid(location, DB_OPORT_BUF_OUT, 0);
            l_map_output(c, DB_OPORT_BUF_OUT, 0, gid, l_output_top_level(gid, config),
                         "Cannot find a fanout at top level BLC port to port map to.  RE gid = %u");
            l_unmap_input(c, DB_IPORT_BUF_IN);
        } else if (type == ATOMS::obuf) {
            const unsigned gid = route_info->get_input_port_re_gid(location, DB_IPORT_OBUF_IN, 0);
            l_map_input(c, DB_IPORT_OBUF_IN, 0, gid, l_fanin_search(gid),
                        "Cannot find a fanin at top level BLC port to port map to.  RE gid = %u");
            l_unmap_output(c, DB_OPORT_BUF_OUT);
        } else if (type == ATOMS::logical_pll) {
            l_port_map_pll(c);
        } else if (type == ATOMS::iopll) {
            l_port_map_iopll(c);
        } else if (type != ATOMS::io_pad) {
            l_debug("Port-mapping is currently not supported for %s atom placed in an IO48 tile", type.cname());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Programmable inversions.

// The one top-level port of a terminal's key; -1 when it has none or several.
DBCM_PORT_HANDLE l_single_top_level_port(const U2B2_PORT_MAP_DB* db, unsigned atom_id,
                                         const U2B2_NETLIST::ITERM& term)
{
    const U2B2_LOGICAL_PORT key{atom_id, term.get_port_symbol(), term.get_port_index(), 0, 0};
    const U2B2_PORT_MAP_CONTAINER values = db->get(key, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
    if (!values.is_single_elem())
        return DBCM_INVALID_PORT;
    return values.storage_to_value(0);
}

void l_rpi_map_iterm(unsigned atom_id, const U2B2_AUTO_PTR<U2B2_NETLIST::ITERM>& term, bool invert,
                     const U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, DBCM_CHIP* chip, CDB_CHIP_DB_ENTRY_WRAPPER*)
{
    if (!term || term->get_cdb_iterm() == nullptr)
        return;
    const DBCM_PORT_HANDLE port = l_single_top_level_port(db, atom_id, *term);
    if (port == DBCM_INVALID_PORT || !invert)
        return;
    const DBCM_DEVICE* device = chip->get_device();
    if (device->is_rpi_port(port)) {
        U2B2_CONFIG_CREATOR_MODULE::set_rpi_for_bcm_port(true, port, chip, false);
        return;
    }
    const U2B2_RE_NETWORK_TRACER* tracer = get_re_network_tracer();
    DBCM_PORT_HANDLE mux = tracer->get_port_connect_to_rpi_mux(port);
    if (mux == port) {
        // The tracer found no other port: the block walker knows what drives it.
        const U2B2_BLC_WALKER* walker = config->get_blc_walker();
        if (walker == nullptr)
            l_internal_error("BLC_WALKER is not set!", __LINE__);
        const unsigned gid = tracer->get_port_re_gid(port);
        mux = tracer->get_re_port_id(walker->perform_backward_port_translation(gid));
    }
    if (mux == DBCM_INVALID_PORT) {
        const int block = device->get_block_of_port(port);
        l_internal_error(KESTAVON::fmt_sprintf("Trying to invert port %s:%s, which doesn't connect to RPI mux!",
                                               device->get_tree().get_path(block).to_string("/").c_str(),
                                               device->get_port_symbol(port).cname()),
                         __LINE__);
    }
    if (device->is_rpi_port(mux))
        U2B2_CONFIG_CREATOR_MODULE::set_rpi_for_bcm_port(true, mux, chip, false);
}

void l_rpi_map_default(unsigned atom_id, const U2B2_NETLIST::NODE& node, const U2B2_PORT_MAP_DB* db,
                       const U2B2_CONFIG* config, DBCM_CHIP* chip, CDB_CHIP_DB_ENTRY_WRAPPER* entry)
{
    for (U2B2_AUTO_PTR<U2B2_NETLIST::ITERATOR<U2B2_AUTO_PTR<U2B2_NETLIST::ITERM>>> it = node.get_iterms();
         it && it->valid(); it->next()) {
        const U2B2_AUTO_PTR<U2B2_NETLIST::ITERM> term = it->get();
        const bool inverted = term && U2B2_CONFIG_CREATOR_MODULE::is_iterm_inverted(node, *term);
        l_rpi_map_iterm(atom_id, term, inverted, db, config, chip, entry);
    }
}

void l_rpi_map_obuf(unsigned atom_id, const U2B2_NETLIST::NODE& node, const U2B2_PORT_MAP_DB* db,
                    const U2B2_CONFIG* config, DBCM_CHIP* chip, CDB_CHIP_DB_ENTRY_WRAPPER* entry)
{
    if (node.get_basic_type() != RPI::obuf)
        l_internal_error("curr_atom_type == obuf", __LINE__);
    const U2B2_AUTO_PTR<U2B2_NETLIST::ITERM> term = node.get_iterm(RPI::obuf_buffer_in, 0);
    if (!term)
        return;
    const bool inverted = term->is_inverted();
    const DBCM_PORT_HANDLE port = l_single_top_level_port(db, atom_id, *term);
    if (port == DBCM_INVALID_PORT)
        return;
    // A setting an earlier pass left on the data input goes first; it comes back only when the
    // input is inverted now.
    const DBCM_RPI rpi = chip->get_rpi(chip->get_device()->get_block_of_port(port));
    if (rpi.has_rpi_setting(port))
        rpi.unset_rpi_bit(port);
    l_rpi_map_iterm(atom_id, term, inverted, db, config, chip, entry);
}

} // namespace

U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE::U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE() : m_block(CC::IO48TILELVDS) {}

U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE::U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE(BCM_SYMBOL block) : m_block(block) {}

void U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE::create_configs(const DBCM_INTENT_INSTANCE*, U2B2_CFG_DB*)
{
    l_internal_error("UNIMPLEMENTED", __LINE__);
}

void U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE::create_configs(const DBCM_DEVICE* device, int tree_id, U2B2_CFG_DB* db)
{
    const DBCM_TREE& tree = device->get_tree();
    const ZSYM type = tree.get_type(tree_id);
    l_check_namespace(type, CC::UID, __LINE__);
    if (type != m_block.sym())
        return;
    const ZSYM symbol = tree.get_symbol(tree_id);
    l_check_namespace(symbol, CC::UID, __LINE__);
    const BCM_SYMBOL instance(symbol);

    // Held until the database takes it, so that an error on the way frees it.
    auto config = std::make_unique<U2B2_CONFIG>(m_block, type, device);
    config->properties().set_symbol(CC::UID, instance);
    config->create_hier_config(tree.get_branch(tree_id));
    db->add_config(instance, config.release(), false);
}

void U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE::populate_config(U2B2_CONFIG* config, CDB_CHIP_DB_ENTRY_WRAPPER*,
                                                            const DBCM_DEVICE*)
{
    if (config->get_blc_walker() == nullptr)
        config->set_blc_walker(new U2B2_BLC_WALKER());
}

void U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE::port_map_timing(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config,
                                                            const DBCM_CHIP* chip)
{
    l_port_map(db, config, chip, U2B2_PORT_MAP_TYPE_TIMING);
}

void U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE::port_map_top_level(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config,
                                                               const DBCM_CHIP* chip)
{
    l_port_map(db, config, chip, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
}

void U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE::rpi_map(const U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config,
                                                    DBCM_CHIP* chip, CDB_CHIP_DB_ENTRY_WRAPPER* entry)
{
    if (config->is_empty())
        return;
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* netlist = config->get_atom_netlist();
    if (netlist == nullptr)
        l_internal_error("atom_netlist != nullptr", __LINE__);
    for (unsigned id : config->get_atoms()) {
        const U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node = netlist->get_node(id);
        if (!node)
            continue;
        const ZSYM type = node->get_basic_type();
        l_check_namespace(type, RPI::obuf, __LINE__);
        if (type == RPI::obuf)
            l_rpi_map_obuf(id, *node, db, config, chip, entry);
        else
            l_rpi_map_default(id, *node, db, config, chip, entry);
    }
}
