/*
 * Enters port-map pairs for four kinds of atom by one main path: a port type, an index and the
 * atom's location give a routing element, a search from it gives a top-level block port, and
 * l_map_term_on_gid enters that port for the terminal. The maps differ in how they choose
 * terminals and in which search they ask first. The logical PLL's clock input is the exception, as
 * its port is fixed by name. The code keeps no state between calls; its results go into the
 * database it is handed. The configuration must already hold a netlist view containing the atom.
 */
#include "u2b2_ioss_tb_io96_port_map_blocks.h"

#include "u2b2_ioss_tb_io96_atom_classification.h"
#include "u2b2_ioss_tb_io96_config_creator_module_route_search.h"
#include "u2b2_ioss_tb_io96_port_map.h"
#include "u2b2_ioss_tb_io96_port_map_buffers.h"
#include "u2b2_ioss_tb_io96_port_map_registry.h"
#include "u2b2_ioss_tb_utils.h"

#include <kestavon_fmt.h>
#include <msg_vdebug.h>

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_oterm_sys.h>
#include <cdb/cdb_atom_term.h>
#include <dbcm/dbcm_device.h>
#include <dygr/dygr_route_info.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_netlist.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_tb_io96_config_creator_module";
// Marks "no routing element" in routing queries and top-level searches alike, so the same
// comparison covers a port without an element and a search that found nothing.
constexpr unsigned k_no_gid = 0xFFFFFFFFu;

// Must not return: callers use the pointer they have just checked without a second test.
[[noreturn]] void l_internal_error(const char* text, int line) { u2b2_ioss_internal_error(text, k_source, line); }

// Stops with an internal error when the netlist view or the atom is absent, so callers need no
// null test. The raw pointer outlives the local node wrapper and therefore relies on the atom
// being owned elsewhere.
CDB_ATOM_NODE* l_atom(const U2B2_CONFIG* config, unsigned atom_id)
{
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* netlist = config->get_atom_netlist();
    if (netlist == nullptr)
        l_internal_error("netlist != nullptr", __LINE__);
    const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node = netlist->get_node(atom_id);
    if (!node)
        l_internal_error("atom != nullptr", __LINE__);
    return const_cast<CDB_ATOM_NODE*>(node->get_atom());
}

bool l_is_one_of(unsigned value, const std::vector<unsigned>& values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// A connected input counts as driven unless it is tied to a constant and has no raw source. A
// constant tie that still has a raw source passes.
bool l_driven(const CDB_ATOM_ITERM* iterm)
{
    return iterm->is_connected(false) && !(iterm->has_constant_tie() && iterm->get_source(CDB_TRAVERSE_RAW) == nullptr);
}

// The CPA's reconfiguration port.
struct DPRIO_ROW {
    unsigned port;
    uint16_t width;
};
// Each row is a port type and its bit count; the map asks for indices 0 to width - 1, so {5720, 9}
// covers indices 0 to 8. Row order is the order in which the bits are handled.
constexpr DPRIO_ROW k_dprio_inputs[] = {{5721, 1}, {5719, 1}, {5720, 9}, {5722, 1}, {5723, 8}};
constexpr DPRIO_ROW k_dprio_outputs[] = {{6671, 1}, {6672, 8}};

// The number printed is the element the search started from, not a top-level one.
constexpr const char* k_missing_fanin = "Cannot find a fanin at top level BLC port to port map to.  RE gid = %u";
constexpr const char* k_missing_fanout = "Cannot find a fanout at top level BLC port to port map to.  RE gid = %u";

// The routed network's top in the direction, else the first port of the all-ports search.
unsigned l_first_top(const U2B2_CONFIG* config, unsigned gid, bool fanin)
{
    using namespace U2B2_IOSS_UTILS;
    unsigned top = l_get_single_top_blc_re_gid_from_cdb_re_network(gid, config, fanin);
    // Without a starting element the graph search has nothing to walk from, so the answer of the
    // routed network stands, even when it is "none".
    if (top != k_no_gid || gid == k_no_gid)
        return top;
    const ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER all =
        fanin ? l_get_all_top_level_port_gids(gid, &DYGR_ROUTE_INFO::begin_fanin_gids, &DYGR_ROUTE_INFO::end_fanin_gids)
              : l_get_all_top_level_port_gids(gid, &DYGR_ROUTE_INFO::begin_fanout_gids,
                                              &DYGR_ROUTE_INFO::end_fanout_gids);
    // Only the first port in the container's own order is used; the others found are dropped.
    return all.m_gids.empty() ? k_no_gid : *all.m_gids.begin();
}

// Tile-controller and CPA port sets.
struct PORT_SETS {
    // Inputs for which a connection is enough, constant ties included.
    std::vector<unsigned> with_core_tie_off;
    // Inputs that must also pass l_driven.
    std::vector<unsigned> without_core_tie_off;
    std::vector<unsigned> outputs;
};
// A connected input 14541 tied to a constant without a raw source is mapped, while 14543 in the
// same state is skipped, because only the second set is filtered by l_driven.
const PORT_SETS k_tile_ctrl_sets = {{14541, 5721, 5727}, {14543, 14545}, {15210, 15213, 15225}};
// Never reached: the dispatcher hands this map tile controllers only.
const PORT_SETS k_cpa_sets = {{5727}, {727, 469}, {689, 6677}};

constexpr unsigned k_pll_core_clock = 21581;
constexpr unsigned k_pll_reset = 3058;
constexpr unsigned k_pll_locked = 13;
constexpr unsigned k_pll_outclk = 4550;
constexpr unsigned k_pll_clock_in = 3164;
constexpr const char* k_pll_clock_port = "io_m1_0_0__gclk_seam__gclk_a_4__buffer_out";

void l_map_cpa_dprio(const U2B2_IOSS_UTILS::PORT_MAP_ARGS& a)
{
    U2B2_IOSS_UTILS::l_port_map_cpa_dprio(a.atom_id, a.config, a.db, a.type, a.device);
}
void l_map_tile_ctrl_or_cpa(const U2B2_IOSS_UTILS::PORT_MAP_ARGS& a)
{
    U2B2_IOSS_UTILS::l_port_map_tile_ctrl_or_cpa(a.atom_id, a.config, a.db, a.type, a.device);
}
void l_map_pll(const U2B2_IOSS_UTILS::PORT_MAP_ARGS& a)
{
    U2B2_IOSS_UTILS::l_port_map_pll(a.atom_id, a.config, a.db, a.type, a.device);
}
void l_map_all_ports(const U2B2_IOSS_UTILS::PORT_MAP_ARGS& a)
{
    U2B2_IOSS_UTILS::l_port_map_all_ports(a.atom_id, a.config, a.db, a.type, a.device);
}

const U2B2_IOSS_UTILS::PORT_MAP_ENTRY k_entries[] = {
    {"l_port_map_cpa_dprio", &l_map_cpa_dprio},
    {"l_port_map_tile_ctrl_or_cpa", &l_map_tile_ctrl_or_cpa},
    {"l_port_map_pll", &l_map_pll},
    {"l_port_map_all_ports", &l_map_all_ports},
};

// The text travels as an argument of "%s", so a percent sign in it is not read as a format.
void l_debug(const char* text) { msg_vdebug_impl(2, "%s", text); }

} // namespace

namespace U2B2_IOSS_UTILS {

// A bit the atom lacks is passed over. Any other bit ends in one of three ways: its entry is
// removed when the local core is not at its other end, it is reported when no top-level port is
// found, or it is mapped.
void l_port_map_cpa_dprio(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                          U2B2_PORT_MAP_TYPE_ENUM type, const DBCM_DEVICE* device)
{
    const CDB_ATOM_NODE* atom = l_atom(config, atom_id);
    const DYGR_ROUTE_INFO* route = l_get_route_info();
    for (const DPRIO_ROW& row : k_dprio_inputs) {
        for (uint16_t i = 0; i < row.width; ++i) {
            const CDB_ATOM_ITERM* in = atom->get_input_term_by_type(DB_INPUT_PORT_TYPE(row.port), i);
            if (in == nullptr)
                continue;
            if (!l_oterm_is_local_core_fanin(in->get_source(CDB_TRAVERSE_HIERARCHY))) {
                l_unmap_term(db, atom_id, in, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
                continue;
            }
            const unsigned gid = route->get_input_port_re_gid(atom->get_location_index(), DB_INPUT_PORT_TYPE(row.port), i);
            // The element is not tested here, since l_first_top does not start its graph search
            // without one. If the routed network gives nothing either, the bit is reported with
            // gid 4294967295.
            const unsigned top = l_first_top(config, gid, true);
            if (top == k_no_gid) {
                // A report leaves the database alone: an entry this bit already had stays.
                l_report_missing_port(k_missing_fanin, gid);
                continue;
            }
            l_map_term_on_gid(db, device, config, atom_id, in, top, type);
        }
    }
    for (const DPRIO_ROW& row : k_dprio_outputs) {
        for (uint16_t i = 0; i < row.width; ++i) {
            const CDB_ATOM_OTERM* out = atom->get_output_term_by_type(DB_OUTPUT_PORT_TYPE(row.port), i);
            if (out == nullptr)
                continue;
            // Outputs mirror the inputs: the test looks at the fan-out, and the search below runs
            // with fanin false.
            if (!l_oterm_has_local_core_fanout(out)) {
                l_unmap_term(db, atom_id, out, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
                continue;
            }
            const unsigned gid =
                route->get_output_port_re_gid(atom->get_location_index(), DB_OUTPUT_PORT_TYPE(row.port), i);
            const unsigned top = l_first_top(config, gid, false);
            if (top == k_no_gid) {
                l_report_missing_port(k_missing_fanout, gid);
                continue;
            }
            l_map_term_on_gid(db, device, config, atom_id, out, top, type);
        }
    }
}

// Filters the atom's own terminal list by port type instead of asking for each port, so every
// index of a listed port is covered. The single-terminal maps raise an internal error for a
// terminal without a routing element, where the other maps here only report it.
void l_port_map_tile_ctrl_or_cpa(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                                 U2B2_PORT_MAP_TYPE_ENUM type, const DBCM_DEVICE* device)
{
    const CDB_ATOM_NODE* atom = l_atom(config, atom_id);
    // The basic type is read from the netlist node, which l_atom does not hand back. No null test
    // is needed, as l_atom has just checked both the view and this node.
    const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node =
        config->get_atom_netlist()->get_node(atom_id);
    const PORT_SETS& sets = node->get_basic_type() == ZSYM::use(11, "TILE_CTRL") ? k_tile_ctrl_sets : k_cpa_sets;

    // Three walks over the terminals keep the groups apart: entries follow the group order first
    // and the atom's terminal order within a group.
    l_debug("with core tieoff");
    for (const CDB_ATOM_ITERM* in : atom->iterms())
        if (in != nullptr && in->is_connected(false) && l_is_one_of(in->get_port_type(), sets.with_core_tie_off))
            l_port_map_input_term(config, db, type, device, in);
    l_debug("without core tieoff");
    for (const CDB_ATOM_ITERM* in : atom->iterms())
        if (in != nullptr && l_driven(in) && l_is_one_of(in->get_port_type(), sets.without_core_tie_off))
            l_port_map_input_term(config, db, type, device, in);
    l_debug("out_types");
    for (const CDB_ATOM_OTERM* out : atom->oterms())
        if (out != nullptr && cdb_is_connected(out, CDB_TRAVERSE_HIERARCHY) &&
            l_is_one_of(out->get_port_type(), sets.outputs))
            l_port_map_output_term(config, db, type, device, out);
}

// No terminal is tested for a connection here; for the searched ports, a routing element that
// leads to a top-level port decides. The clock input comes last because the top-level pass returns
// right after it.
void l_port_map_pll(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, U2B2_PORT_MAP_TYPE_ENUM type,
                    const DBCM_DEVICE* device)
{
    const CDB_ATOM_NODE* atom = l_atom(config, atom_id);
    const DYGR_ROUTE_INFO* route = l_get_route_info();
    const unsigned location = atom->get_location_index();

    struct FANIN_PORT {
        unsigned port;
        const char* missing;
    };
    const FANIN_PORT fanin_ports[] = {
        {k_pll_core_clock,
         "Cannot find a fanin at top level BLC port to port map to logical PLL coreclk input.  RE gid = %u"},
        {k_pll_reset, "Cannot find a fanin at top level BLC port to port map to logical PLL reset input.  RE gid = %u"},
    };
    for (const FANIN_PORT& p : fanin_ports) {
        const unsigned gid = route->get_input_port_re_gid(location, DB_INPUT_PORT_TYPE(p.port), 0);
        // A port without an element skips the search and is reported like a failed one, with gid
        // 4294967295.
        const unsigned top = gid == k_no_gid ? k_no_gid
                                             : l_get_siso_top_level_port_gid(gid, &DYGR_ROUTE_INFO::begin_fanin_gids,
                                                                             &DYGR_ROUTE_INFO::end_fanin_gids);
        if (top == k_no_gid)
            l_report_missing_port(p.missing, gid);
        else
            l_map_term_on_gid(db, device, config, atom_id, atom->get_input_term_by_type(DB_INPUT_PORT_TYPE(p.port), 0),
                              top, type);
    }

    {
        const unsigned gid = route->get_output_port_re_gid(location, DB_OUTPUT_PORT_TYPE(k_pll_locked), 0);
        const unsigned top = gid == k_no_gid ? k_no_gid
                                             : l_get_siso_top_level_port_gid(gid, &DYGR_ROUTE_INFO::begin_fanout_gids,
                                                                             &DYGR_ROUTE_INFO::end_fanout_gids);
        const CDB_ATOM_OTERM* out = atom->get_output_term_by_type(DB_OUTPUT_PORT_TYPE(k_pll_locked), 0);
        // The missing port is reported before the terminal is looked at. An absent terminal whose
        // port was found gives neither an entry nor a text.
        if (top == k_no_gid)
            l_report_missing_port(
                "Cannot find a fanout at top level BLC port to port map to logical PLL locked output.  RE gid = %u", gid);
        else if (out != nullptr)
            l_map_term_on_gid(db, device, config, atom_id, out, top, type);
    }

    // Every output clock the route information knows, index by index; the 16-bit index ends the
    // walk at 65535 rather than wrapping round to 0.
    for (uint32_t i = 0; i <= 0xFFFFu; ++i) {
        const uint16_t index = uint16_t(i);
        const unsigned gid = route->get_output_port_re_gid(location, DB_OUTPUT_PORT_TYPE(k_pll_outclk), index);
        // The walk needs contiguous indices: with elements at 0, 1 and 3 it stops at 2, and output
        // 3 is never looked at.
        if (gid == k_no_gid)
            break;
        unsigned top = l_get_single_top_blc_re_gid_from_cdb_re_network(gid, config, false);
        if (top == k_no_gid)
            top = l_get_siso_top_level_port_gid(gid, &DYGR_ROUTE_INFO::begin_fanout_gids,
                                                &DYGR_ROUTE_INFO::end_fanout_gids);
        if (top == k_no_gid) {
            // Formatted on the spot because l_report_missing_port takes only the gid, and this
            // text names the clock's index as well.
            msg_vdebug_impl(2, "%s",
                            KESTAVON::fmt_sprintf("Cannot find a fanout at top level BLC port to port map to logical PLL "
                                                  "outclk%d output.  RE gid = %u",
                                                  int(index), gid)
                                .c_str());
            // Unlike a missing element, a missing top-level port costs just this clock; the
            // following indices are still tried.
            continue;
        }
        if (const CDB_ATOM_OTERM* out = atom->get_output_term_by_type(DB_OUTPUT_PORT_TYPE(k_pll_outclk), index))
            l_map_term_on_gid(db, device, config, atom_id, out, top, type);
    }

    const CDB_ATOM_ITERM* clock_in = atom->get_input_term_by_type(DB_INPUT_PORT_TYPE(k_pll_clock_in), 0);
    if (type == U2B2_PORT_MAP_TYPE_TOP_LEVEL) {
        l_unmap_term(db, atom_id, clock_in, type);
        return;
    }
    // No search is made for the clock input. The same symbol serves the terminal's entry and the
    // register's entry, so the two stay on one port.
    const ZSYM port = ZSYM::use(1, k_pll_clock_port);
    U2B2_IOSS_TB_UTILS::l_map_term(db, device, config, atom_id, clock_in, U2B2_IOSS_TB_UTILS::BCM_SYMBOL(port), type);
    db->map(U2B2_LOGICAL_PORT_FACTORY::create_register_port(atom_id, "pll_e_reg", 0),
            device->get_port_handle(config->get_bcm_block_id(), port), type);
}

// The codes 1 for inputs and 2 for outputs are the ones the by-name maps use to look the names up
// again. A name listed under one code must resolve under the same code, or those maps stop with an
// internal error.
void l_port_map_all_ports(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                          U2B2_PORT_MAP_TYPE_ENUM type, const DBCM_DEVICE* device)
{
    const CDB_ATOM_NODE* atom = l_atom(config, atom_id);
    const DYGR_ROUTE_INFO* route = l_get_route_info();
    for (const std::string& name : route->get_block_port_names(atom->get_location_index(), 1))
        l_port_map_input_port(atom_id, config, db, type, device, name);
    for (const std::string& name : route->get_block_port_names(atom->get_location_index(), 2))
        l_port_map_output_port(atom_id, config, db, type, device, name);
}

} // namespace U2B2_IOSS_UTILS
