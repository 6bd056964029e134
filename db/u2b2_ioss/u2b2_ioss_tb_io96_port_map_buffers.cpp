/*
 * Finds the top-level block port that routing connects to a buffer's terminal, a single given
 * terminal or a named block port, and enters the pair in the port-map database. A port leads to a
 * routing element, that to a top-level element, and the latter's name is what is stored. The
 * configuration's routed network is usually asked before the routing graph is searched, so a
 * routed port wins over a merely reachable one. The buffer maps also remove entries of terminals
 * that must not keep one. Routing data comes from the current device, which has to be set before
 * any of these maps looks up an element.
 */
#include "u2b2_ioss_tb_io96_port_map_buffers.h"

#include "u2b2_ioss_tb_io96_atom_classification.h"
#include "u2b2_ioss_tb_io96_config_creator_module_route_search.h"
#include "u2b2_ioss_tb_io96_port_map.h"
#include "u2b2_ioss_tb_io96_port_map_registry.h"
#include "u2b2_ioss_tb_utils.h"

#include <kestavon_fmt.h>
#include <msg_vdebug.h>

#include <a2c/a2c_interface.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_oterm_sys.h>
#include <cdb/cdb_atom_term.h>
#include <dbcm/dbcm_device.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dygr/dygr_route_info.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_netlist.h>

#include <vector>

namespace {

constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_tb_io96_config_creator_module";
// Stands for "none" both as a terminal's routing element and as the result of a search.
constexpr unsigned k_no_gid = 0xFFFFFFFFu;

// Shared by input and output buffers: l_port_map_ibuf maps this port, l_port_map_obuf only removes
// its entry.
constexpr DB_OUTPUT_PORT_TYPE k_buffer_out = DB_OUTPUT_PORT_TYPE(114);
// Port type 10 also appears among the pseudo-differential inputs below. There it can be mapped,
// here it only loses its entry.
constexpr DB_INPUT_PORT_TYPE k_ibuf_pad_in = DB_INPUT_PORT_TYPE(10);
// Tried in this order, index 0 of each only.
constexpr DB_INPUT_PORT_TYPE k_obuf_inputs[] = {DB_INPUT_PORT_TYPE(9), DB_INPUT_PORT_TYPE(22)};
constexpr DB_INPUT_PORT_TYPE k_pdo_inputs[] = {DB_INPUT_PORT_TYPE(10), DB_INPUT_PORT_TYPE(850)};

constexpr const char* k_missing_fanin = "Cannot find a fanin at top level BLC port to port map to.  RE gid = %u";
constexpr const char* k_missing_term_fanin =
    "Cannot find a fanin at top level BLC port to port map to IOPLL input.  RE gid = %u";
constexpr const char* k_missing_term_fanout =
    "Cannot find a fanout at top level BLC port to port map to IOPLL output.  RE gid = %u";

[[noreturn]] void l_internal_error(const char* text, int line) { u2b2_ioss_internal_error(text, k_source, line); }

// The atom of the id, through the configuration's netlist view.
CDB_ATOM_NODE* l_atom(const U2B2_CONFIG* config, unsigned atom_id)
{
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* netlist = config->get_atom_netlist();
    // Both checks come before the atom is read, so the maps below use the result without testing
    // it.
    if (netlist == nullptr)
        l_internal_error("netlist != nullptr", __LINE__);
    const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node = netlist->get_node(atom_id);
    if (!node)
        l_internal_error("atom != nullptr", __LINE__);
    return const_cast<CDB_ATOM_NODE*>(node->get_atom());
}

// The begin and end iterators set the direction of the walk and must be of the same kind; this
// pair goes from the element towards its drivers.
unsigned l_fanin_search(unsigned gid)
{
    using namespace U2B2_IOSS_UTILS;
    return l_get_siso_top_level_port_gid(gid, &DYGR_ROUTE_INFO::begin_fanin_gids, &DYGR_ROUTE_INFO::end_fanin_gids);
}

unsigned l_fanout_search(unsigned gid)
{
    using namespace U2B2_IOSS_UTILS;
    return l_get_siso_top_level_port_gid(gid, &DYGR_ROUTE_INFO::begin_fanout_gids, &DYGR_ROUTE_INFO::end_fanout_gids);
}

// The top-level port behind a routing element: the configuration's routed network, else the
// search in that direction.
unsigned l_routed_or_searched_top(unsigned gid, const U2B2_CONFIG* config, bool fanin)
{
    const unsigned top = U2B2_IOSS_UTILS::l_get_single_top_blc_re_gid_from_cdb_re_network(gid, config, fanin);
    if (top != k_no_gid)
        return top;
    return fanin ? l_fanin_search(gid) : l_fanout_search(gid);
}

// Connected, and not a constant input without a driver.
bool l_is_constant_without_driver(const CDB_ATOM_ITERM* iterm)
{
    // Looks only at the tie and the raw source; whether the input is connected is not tested.
    return iterm->has_constant_tie() && iterm->get_source(CDB_TRAVERSE_RAW) == nullptr;
}

// The data inputs of an output buffer or a pseudo-differential output: what a core-driven (or
// constant, undriven) input maps onto: the routed network's top of fan-in, else the first port of
// the fan-in search that passes over the lane interfaces.
unsigned l_core_input_top(const U2B2_CONFIG* config, unsigned gid)
{
    using namespace U2B2_IOSS_UTILS;
    // The caller must pass a real element; both buffer maps sort out the "none" value before
    // calling.
    unsigned top = l_get_single_top_blc_re_gid_from_cdb_re_network(gid, config, true);
    if (top != k_no_gid)
        return top;
    const ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER all = l_get_all_top_level_port_gids_with_skip_predicate(
        gid, &DYGR_ROUTE_INFO::begin_fanin_gids, &DYGR_ROUTE_INFO::end_fanin_gids,
        GID_PREDICATE(&is_gid_lane_per_interface_re));
    // An empty result means no port was reached; otherwise the first in the container's order is
    // taken.
    return all.m_gids.empty() ? k_no_gid : *all.m_gids.begin();
}

// Decides which data inputs may get an entry. One driven from anywhere but the local core fails,
// and so does a constant tie that has a raw source outside it.
bool l_driven_from_core_or_undriven_constant(const CDB_ATOM_ITERM* iterm)
{
    return U2B2_IOSS_UTILS::l_oterm_is_local_core_fanin(iterm->get_source(CDB_TRAVERSE_HIERARCHY)) ||
           l_is_constant_without_driver(iterm);
}

void l_map_ibuf(const U2B2_IOSS_UTILS::PORT_MAP_ARGS& a)
{
    U2B2_IOSS_UTILS::l_port_map_ibuf(a.atom_id, a.config, a.db, a.type, a.device);
}
void l_map_obuf(const U2B2_IOSS_UTILS::PORT_MAP_ARGS& a)
{
    U2B2_IOSS_UTILS::l_port_map_obuf(a.atom_id, a.config, a.db, a.type, a.device);
}
void l_map_pseudo_diff_out(const U2B2_IOSS_UTILS::PORT_MAP_ARGS& a)
{
    U2B2_IOSS_UTILS::l_port_map_pseudo_diff_out(a.atom_id, a.config, a.db, a.type, a.device);
}

const U2B2_IOSS_UTILS::PORT_MAP_ENTRY k_entries[] = {
    {"l_port_map_ibuf", &l_map_ibuf},
    {"l_port_map_obuf", &l_map_obuf},
    {"l_port_map_pseudo_diff_out", &l_map_pseudo_diff_out},
};

} // namespace

namespace U2B2_IOSS_UTILS {

// Reads the current device rather than the DBCM device the maps are handed, so the two must
// describe the same part; otherwise gids and port handles would not belong together.
const DYGR_ROUTE_INFO* l_get_route_info()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        l_internal_error("device != nullptr", __LINE__);
    return device->get_die_info()->get_route_info();
}

// The format must contain exactly one conversion, for an unsigned value. The finished text is
// passed through "%s", so it is not interpreted a second time.
void l_report_missing_port(const char* format, unsigned gid)
{
    msg_vdebug_impl(2, "%s", KESTAVON::fmt_sprintf(format, gid).c_str());
}

// Expects the gid of the top-level port, not that of the terminal's own element: its port name, as
// a symbol of namespace 1, is what enters the database.
void l_map_term_on_gid(U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device, const U2B2_CONFIG* config, unsigned atom_id,
                       const CDB_ATOM_ITERM* term, unsigned gid, U2B2_PORT_MAP_TYPE_ENUM type)
{
    U2B2_IOSS_TB_UTILS::l_map_term(db, device, config, atom_id, term, U2B2_IOSS_TB_UTILS::BCM_SYMBOL(ZSYM::use(1, l_get_blc_port_name(gid))),
                                   type);
}

void l_map_term_on_gid(U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device, const U2B2_CONFIG* config, unsigned atom_id,
                       const CDB_ATOM_OTERM* term, unsigned gid, U2B2_PORT_MAP_TYPE_ENUM type)
{
    // The cast is needed because the callers hold const output terminals, while the mapping call
    // is given a non-const one.
    U2B2_IOSS_TB_UTILS::l_map_term(db, device, config, atom_id, const_cast<CDB_ATOM_OTERM*>(term),
                                   U2B2_IOSS_TB_UTILS::BCM_SYMBOL(ZSYM::use(1, l_get_blc_port_name(gid))), type);
}

// Ports assigned through A2C take precedence: when there are any, routing is not consulted at all.
// Calling it for another map type is an internal error.
void l_port_map_ibuf(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, U2B2_PORT_MAP_TYPE_ENUM type,
                     const DBCM_DEVICE* device)
{
    if (type != U2B2_PORT_MAP_TYPE_TOP_LEVEL)
        l_internal_error("port_map_type == U2B2_PORT_MAP_TYPE_TOP_LEVEL", __LINE__);
    CDB_ATOM_NODE* atom = l_atom(config, atom_id);
    // A buffer without its core-side output has nothing to map; its pad input still loses its
    // entry below.
    if (CDB_ATOM_OTERM* out = atom->get_output_term_by_type(k_buffer_out, 0)) {
        const A2C_INTERFACE* a2c = A2C_INTERFACE::get_instance();
        // A missing A2C instance is treated like an empty assignment and leads to the routing
        // branch.
        const std::vector<ZSYM> assigned =
            a2c != nullptr ? a2c->get_atom_mapping(CDB_ATOM_PORT_BASE<true>(out)) : std::vector<ZSYM>();
        if (!assigned.empty()) {
            // Every assigned port is entered for the same output terminal, not just the first.
            for (const ZSYM port : assigned)
                U2B2_IOSS_TB_UTILS::l_map_term(db, device, config, atom_id, out, U2B2_IOSS_TB_UTILS::BCM_SYMBOL(port), type);
        } else {
            const unsigned gid = l_get_route_info()->get_output_port_re_gid(atom->get_location_index(), k_buffer_out, 0);
            const unsigned top = l_get_single_top_blc_re_gid_from_cdb_re_network(gid, config, false);
            const bool core_fanout = l_oterm_has_local_core_fanout(out);
            // Three cases: a routed top is mapped; without one, an output that does not feed the
            // core loses its entry; one that does is left to the search below. A core-feeding
            // output with a routed top goes through both mappings.
            if (top != k_no_gid)
                l_map_term_on_gid(db, device, config, atom_id, out, top, type);
            else if (!core_fanout)
                l_unmap_term(db, atom_id, out, type);
            // A buffer that feeds the core also reaches the core's top-level port; the clock-input
            // ports ("ioclkin") it reaches as well are not that port.
            if (core_fanout && gid != k_no_gid) {
                const ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER all = l_get_all_top_level_port_gids(
                    gid, &DYGR_ROUTE_INFO::begin_fanout_gids, &DYGR_ROUTE_INFO::end_fanout_gids);
                // If the names found are, in order, one containing "ioclkin" and two without it,
                // the second is mapped and the break leaves the third alone. If all contain it,
                // nothing is added here.
                for (const unsigned g : all.m_gids) {
                    if (l_get_blc_port_name(g).find("ioclkin") != std::string::npos)
                        continue;
                    l_map_term_on_gid(db, device, config, atom_id, out, g, type);
                    break;
                }
            }
        }
    }
    // Runs for every buffer, whichever branch was taken above; an absent or unconnected pad input
    // is ignored by l_unmap_term.
    l_unmap_term(db, atom_id, atom->get_input_term_by_type(k_ibuf_pad_in, 0), type);
}

// Handles each data input on its own, so a failure on one does not keep the other from being
// mapped.
void l_port_map_obuf(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, U2B2_PORT_MAP_TYPE_ENUM type,
                     const DBCM_DEVICE* device)
{
    CDB_ATOM_NODE* atom = l_atom(config, atom_id);
    for (const DB_INPUT_PORT_TYPE port : k_obuf_inputs) {
        const CDB_ATOM_ITERM* in = atom->get_input_term_by_type(port, 0);
        if (in == nullptr)
            continue;
        // An input driven from elsewhere must not keep an entry, so it is removed here;
        // l_port_map_pseudo_diff_out leaves such an input untouched.
        if (!l_driven_from_core_or_undriven_constant(in)) {
            l_unmap_term(db, atom_id, in, type);
            continue;
        }
        const unsigned gid = l_get_route_info()->get_input_port_re_gid(atom->get_location_index(), port, 0);
        // An input without a routing element has no top-level port; the search would take the
        // missing element for a broken graph.
        const unsigned top = gid == k_no_gid ? k_no_gid : l_core_input_top(config, gid);
        // Covers both a missing element and a fruitless search; the printed gid tells them apart,
        // being 4294967295 in the first case. An existing entry stays.
        if (top == k_no_gid) {
            l_report_missing_port(k_missing_fanin, gid);
            continue;
        }
        l_map_term_on_gid(db, device, config, atom_id, in, top, type);
    }
    // The output never gets an entry from this map, whatever happened to the inputs.
    if (const CDB_ATOM_OTERM* out = atom->get_output_term_by_type(k_buffer_out, 0))
        l_unmap_term(db, atom_id, out, type);
}

void l_port_map_pseudo_diff_out(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                                U2B2_PORT_MAP_TYPE_ENUM type, const DBCM_DEVICE* device)
{
    CDB_ATOM_NODE* atom = l_atom(config, atom_id);
    for (const DB_INPUT_PORT_TYPE port : k_pdo_inputs) {
        const CDB_ATOM_ITERM* in = atom->get_input_term_by_type(port, 0);
        // Absent inputs and inputs driven from outside the local core are skipped together, and
        // any entry they have is kept.
        if (in == nullptr || !l_driven_from_core_or_undriven_constant(in))
            continue;
        const unsigned gid = l_get_route_info()->get_input_port_re_gid(atom->get_location_index(), port, 0);
        // Here a missing element removes the entry without a text, whereas l_port_map_obuf reports
        // it and removes nothing.
        if (gid == k_no_gid) {
            l_unmap_term(db, atom_id, in, type);
            continue;
        }
        const unsigned top = l_core_input_top(config, gid);
        if (top == k_no_gid) {
            l_report_missing_port(k_missing_fanin, gid);
            continue;
        }
        l_map_term_on_gid(db, device, config, atom_id, in, top, type);
    }
    // No path above returns early, so the outputs lose their entries even when no input could be
    // mapped.
    unmap_all_oterms(db, atom, type);
}

// The caller chooses the terminal and must pass a non-null one; this map tests neither its
// connection nor its driver.
void l_port_map_input_term(const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, U2B2_PORT_MAP_TYPE_ENUM type,
                           const DBCM_DEVICE* device, const CDB_ATOM_ITERM* term)
{
    const CDB_ATOM_NODE* atom = term->get_atom();
    const unsigned gid =
        l_get_route_info()->get_input_port_re_gid(atom->get_location_index(), term->get_port_type(), term->get_port_index());
    // A terminal handed over must have a routing element, so its absence is an error, while a
    // missing top-level port further down is only reported.
    if (gid == k_no_gid)
        l_internal_error("re_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
    const unsigned top = l_routed_or_searched_top(gid, config, true);
    if (top == k_no_gid) {
        l_report_missing_port(k_missing_term_fanin, gid);
        return;
    }
    l_map_term_on_gid(db, device, config, atom->get_id(), term, top, type);
}

// Same steps as for an input, but the routed network and the search are followed along the
// fan-out.
void l_port_map_output_term(const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, U2B2_PORT_MAP_TYPE_ENUM type,
                            const DBCM_DEVICE* device, const CDB_ATOM_OTERM* term)
{
    const CDB_ATOM_NODE* atom = term->get_atom();
    const unsigned gid = l_get_route_info()->get_output_port_re_gid(atom->get_location_index(), term->get_port_type(),
                                                                     term->get_port_index());
    if (gid == k_no_gid)
        l_internal_error("re_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
    const unsigned top = l_routed_or_searched_top(gid, config, false);
    if (top == k_no_gid) {
        l_report_missing_port(k_missing_term_fanout, gid);
        return;
    }
    l_map_term_on_gid(db, device, config, atom->get_id(), term, top, type);
}

// Works back from a block port name to a terminal: the name gives the element, the element gives
// port type and index, and these select the terminal of the atom.
void l_port_map_input_port(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                           U2B2_PORT_MAP_TYPE_ENUM type, const DBCM_DEVICE* device, const std::string& name)
{
    const DYGR_ROUTE_INFO* route = l_get_route_info();
    const CDB_ATOM_NODE* atom = l_atom(config, atom_id);
    const unsigned gid = route->get_block_icd_port_gid(atom->get_location_index(), 1, name);
    if (gid == k_no_gid)
        l_internal_error("re_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
    const DYGR_RE_PORT port = route->get_input_port_of_re_gid(gid);
    // Only the fan-in search is used; the routed network is not asked, unlike in
    // l_port_map_input_term and l_port_map_output_port.
    const unsigned top = l_fanin_search(gid);
    if (top == k_no_gid) {
        l_report_missing_port(k_missing_term_fanin, gid);
        return;
    }
    l_map_term_on_gid(db, device, config, atom_id,
                      atom->get_input_term_by_type(DB_INPUT_PORT_TYPE(port.port_type), port.index), top, type);
}

void l_port_map_output_port(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                            U2B2_PORT_MAP_TYPE_ENUM type, const DBCM_DEVICE* device, const std::string& name)
{
    const DYGR_ROUTE_INFO* route = l_get_route_info();
    const CDB_ATOM_NODE* atom = l_atom(config, atom_id);
    // The code 2 selects output ports and has to agree with the list the name was taken from; a
    // name without an element is an internal error.
    const unsigned gid = route->get_block_icd_port_gid(atom->get_location_index(), 2, name);
    if (gid == k_no_gid)
        l_internal_error("re_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
    const DYGR_RE_PORT port = route->get_output_port_of_re_gid(gid);
    // The routed network comes first here, and the fan-out search runs only if it has no answer.
    const unsigned top = l_routed_or_searched_top(gid, config, false);
    if (top == k_no_gid) {
        l_report_missing_port(k_missing_term_fanout, gid);
        return;
    }
    // A named output port whose terminal the atom does not have gets no entry.
    if (const CDB_ATOM_OTERM* out = atom->get_output_term_by_type(DB_OUTPUT_PORT_TYPE(port.port_type), port.index))
        l_map_term_on_gid(db, device, config, atom_id, out, top, type);
}

} // namespace U2B2_IOSS_UTILS
