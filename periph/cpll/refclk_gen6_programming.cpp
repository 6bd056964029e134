// The programming of a reference-clock network on families other than 28 and 29: each tile's 30
// clock-tree settings into the atom on that tile, the chain inputs of lines 1 to 3 the settings
// leave unused disconnected, and the line-0 links handed to the chip database as routing-element
// paths.
#include "refclk_gen6.h"

#include "cpll_port_kinds.h"
#include "cpll_util.h"
#include "kestavon_fmt.h"
#include "msg_vdebug.h"
#include "refclk_gen6_param_util.h"

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cfg/cfg.h>
#include <cga/cga_interface.h>
#include <dev/dev_die_info.h>
#include <dygr/dygr_route_info.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_region.h>
#include <pcc/pcc_export.h>
#include <pcc/pflow_location_constraints.h>

#include <string>
#include <vector>

namespace {

constexpr const char* k_source = "periph/cpll/refclk_gen6";

// The caller passes its own __LINE__, so the report points at the failed check and not at this
// helper. Being noreturn, it lets callers use the tested pointers right after the check.
[[noreturn]] void l_internal_error(const std::string& text, int line)
{
    cpll_internal_error(text.c_str(), k_source, line);
}

// The names are seen from the tile that owns the port, so a link joins opposite names: the lower
// tile's UP_OUT drives the upper tile's DOWN_IN, and the upper tile's DOWN_OUT drives the lower
// tile's UP_IN. The index given with a port type is the line number.
constexpr DB_OUTPUT_PORT_TYPE k_up_oport = DB_OPORT_REFCLK_CHAIN_UP_OUT;     // 14953
constexpr DB_OUTPUT_PORT_TYPE k_down_oport = DB_OPORT_REFCLK_CHAIN_DOWN_OUT; // 14942
constexpr DB_INPUT_PORT_TYPE k_down_iport = DB_IPORT_REFCLK_CHAIN_DOWN_IN;   // 14331
constexpr DB_INPUT_PORT_TYPE k_up_iport = DB_IPORT_REFCLK_CHAIN_UP_IN;       // 14346
constexpr CDB_TRAVERSE k_hier = CDB_TRAVERSE_HIERARCHY;

// The atom parameter of setting k (1 to 30) of a record.
CGA_ENUM_DATA_ENUM l_param_id(int k) { return CGA_ENUM_DATA_ENUM(56419 + k); }

} // namespace

// The params vector runs parallel to refclk_atom_ids: entry i belongs to atom i and must carry
// index start_index + i. With start_index 4, the third atom needs params[2].index == 6.
void REFCLK_INPUT_GEN6::set_refclk_atom_params(REFCLK_NETWORK* refclk_network, const std::vector<REFCLK_PARAM>& params)
{
    // Settings 26 to 30 (the tile's place in the network and the drive from above) first.
    static constexpr int k_order[k_refclk_param_count] = {26, 27, 28, 29, 30, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                          11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
    for (size_t i = 0; i < refclk_network->refclk_atom_ids.size(); ++i) {
        CDB_ATOM_NODE* atom = get_atom(refclk_network->refclk_atom_ids[i]);
        if (!(atom && atom->is_refclk_input()))
            l_internal_error("atom && atom->is_refclk_input()", __LINE__);
        // This skip comes before the record check, so an atom that may not be changed is passed
        // over even if its record is absent or misnumbered.
        if (!atom->is_modifiable())
            continue;
        // The size test must stay first, as it guards the read of params[i].
        if (i >= params.size() || !((refclk_network->start_index + int(i)) == params[i].index))
            l_internal_error("(refclk_network->start_index+i) == params.index", __LINE__);
        const REFCLK_PARAM& record = params[i];
        for (const int k : k_order) {
            // Settings count from 1 but the field table from 0: k = 26 reads the member in entry
            // 25 and writes it to parameter 56419 + 26 = 56445.
            const int32_t value = record.*(k_refclk_param_fields[k - 1].member);
            // A refused write would leave the tile's tree half programmed without a word.
            if (!cga_current_interface()->set_enum_data(atom, l_param_id(k), value))
                l_internal_error("set_status", __LINE__);
        }
    }
}

// Each pass handles the link between an atom and the next one up. The upper tile's record decides
// both directions, through its btm settings: upen governs the upper atom's input from below, dwnen
// the lower atom's input from above. With three atoms, records 1 and 2 are consulted, while record
// 0 is only checked for its index.
void REFCLK_INPUT_GEN6::remove_redundant_connections(REFCLK_NETWORK* refclk_network,
                                                     const std::vector<REFCLK_PARAM>& params)
{
    const std::vector<int>& ids = refclk_network->refclk_atom_ids;
    // Writing i + 1 < size() keeps an empty list from wrapping the unsigned size, as size() - 1
    // would. A single atom has no neighbour, so nothing is checked or dropped.
    for (size_t i = 0; i + 1 < ids.size(); ++i) {
        CDB_ATOM_NODE* curr = get_atom(ids[i]);
        CDB_ATOM_NODE* up = get_atom(ids[i + 1]);
        if (!(curr && up))
            l_internal_error("curr_atom && up_atom", __LINE__);
        if (i >= params.size() || !((refclk_network->start_index + int(i)) == params[i].index))
            l_internal_error("(refclk_network->start_index+i) == curr_params.index", __LINE__);
        if (i + 1 >= params.size() || !((refclk_network->start_index + int(i) + 1) == params[i + 1].index))
            l_internal_error("(refclk_network->start_index+i+1) == up_params.index", __LINE__);
        const REFCLK_PARAM& u = params[i + 1];
        // An atom that may not be changed keeps its connections, as it keeps its settings.
        auto drop = [this](CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, uint16_t index) {
            // Each end is tested by itself, so one side of a link can be disconnected while the
            // other stays as it was.
            if (!atom->is_modifiable())
                return;
            if (CDB_ATOM_ITERM* input = atom->get_input_term_by_type(port, index); input != nullptr)
                m_amm->disconnect(input, false);
        };
        if (u.refclk3_btm_upen == 0)
            drop(up, k_down_iport, 3);
        if (u.refclk3_btm_dwnen == 0)
            drop(curr, k_up_iport, 3);
        if (u.refclk2_btm_upen == 0)
            drop(up, k_down_iport, 2);
        if (u.refclk2_btm_dwnen == 0)
            drop(curr, k_up_iport, 2);
        if (u.refclk1_btm_upen == 0)
            drop(up, k_down_iport, 1);
        if (u.refclk1_btm_dwnen == 0)
            drop(curr, k_up_iport, 1);
    }
}

void REFCLK_INPUT_GEN6::add_clk0_tp_btm_res_to_fcd_network(REFCLK_NETWORK* refclk_network)
{
    // A function-local static is set on the first call, so the configuration is read once and a
    // later change to it has no effect here.
    static const bool add_clk0_fcd_edges = cfg_is_on("refclk_add_clk0_fcd_edges_in_fpp", true);
    if (!add_clk0_fcd_edges)
        return;
    // Gives null when neither the cell nor a region constraint supplies a location; add_path turns
    // that into an internal error.
    auto site_of = [this](const CDB_ATOM_NODE* atom) -> FPP_LOCATION* {
        if (const FPP_CELL* cell = m_fpp_design->cell_with_payload(atom->get_id()); cell != nullptr &&
                                                                                    cell->location() != nullptr)
            return cell->location();
        FPP_REGION_CONSTRAINT constraint;
        if (m_location_constraints != nullptr && m_location_constraints->get_region_constraint(atom, constraint))
            return constraint.location();
        return nullptr;
    };
    // Fetched when the first path is built and then reused, so a network with no connected line-0
    // link never needs m_die_info.
    const DYGR_ROUTE_INFO* route = nullptr;
    auto route_info = [&]() -> const DYGR_ROUTE_INFO& {
        if (route == nullptr) {
            if (m_die_info == nullptr)
                l_internal_error("m_die_info != NULL", __LINE__);
            route = m_die_info->get_route_info();
        }
        return *route;
    };
    std::vector<std::vector<unsigned>> paths;
    // Both formats must take name, id, name, id in that order, source first, because the same four
    // arguments serve either direction.
    auto add_path = [&](const CDB_ATOM_NODE* from, DB_OUTPUT_PORT_TYPE oport, const CDB_ATOM_NODE* to,
                        DB_INPUT_PORT_TYPE iport, const char* format) {
        FPP_LOCATION* src_loc = site_of(from);
        FPP_LOCATION* dst_loc = site_of(to);
        if (!(src_loc && dst_loc))
            l_internal_error("src_loc && dst_loc", __LINE__);
        const DYGR_ROUTE_INFO& r = route_info();
        const unsigned src_re = r.get_output_port_re_gid(PCC::gid_from_location(src_loc), oport, 0);
        const unsigned dst_re = r.get_input_port_re_gid(PCC::gid_from_location(dst_loc), iport, 0);
        std::string line;
        // The c_str() pointers come from temporary strings that live only to the end of this full
        // expression, so the arguments must be built inside the call and not stored beforehand.
        if (!KESTAVON::fmt_sprintf_helper(line, format,
                                          fmt::make_printf_args(r.get_name(src_re).c_str(), src_re,
                                                                r.get_name(dst_re).c_str(), dst_re)))
            KESTAVON::fmt_args_error(line, format, 4,
                                     fmt::make_format_args(r.get_name(src_re), src_re, r.get_name(dst_re), dst_re));
        // The finished text goes through "%s" so that a percent sign in a routing-element name is
        // not read as a format.
        msg_vdebug_impl(2, "%s", line.c_str());
        paths.push_back({src_re, dst_re});
    };
    const std::vector<int>& ids = refclk_network->refclk_atom_ids;
    // The two directions of a pair are tested separately, so each pair adds zero, one or two
    // paths; four atoms give at most six.
    for (size_t i = 0; i + 1 < ids.size(); ++i) {
        CDB_ATOM_NODE* curr = get_atom(ids[i]);
        CDB_ATOM_NODE* up = get_atom(ids[i + 1]);
        if (!(curr && up))
            l_internal_error("curr_atom && up_atom", __LINE__);
        // A path needs a connected input on the lower atom and a connected output on the upper
        // one; a lower atom without this input term is skipped quietly.
        const CDB_ATOM_ITERM* curr_up_in = curr->get_input_term_by_type(k_up_iport, 0);
        if (curr_up_in != nullptr && curr_up_in->is_connected(false) &&
            cdb_is_connected(up->get_output_term_by_type(k_down_oport, 0), k_hier))
            add_path(up, k_down_oport, curr, k_up_iport,
                     "REFCLK_INPUT: adding re path(DOWN_OUT->UP_IN): %s(%u) to  %s(%u)");
        const CDB_ATOM_ITERM* up_down_in = up->get_input_term_by_type(k_down_iport, 0);
        if (up_down_in != nullptr && up_down_in->is_connected(false) &&
            cdb_is_connected(curr->get_output_term_by_type(k_up_oport, 0), k_hier))
            add_path(curr, k_up_oport, up, k_down_iport,
                     "REFCLK_INPUT: adding re path(UP_OUT->DOWN_IN): %s(%u) to  %s(%u)");
    }
    // The paths are handed over in one call after the loop, so an internal error on a later pair
    // leaves the chip database without any of them.
    PCC::extract_simple_re_paths(paths, m_chip_db_entry);
}
