// The generation-6 reference-clock module after a legal placement: the gates of the build, the
// cascade-pair test, the memory-interface and cascade networks with their copies of the
// reference-clock atoms, the network records, the deletion of originals that drive nothing, and
// the programming of every network at every call. The parameter writes are in
// refclk_gen6_programming.cpp, the wiring of families 28 and 29 in refclk_gen6_tb.cpp.
//
// Every walk is linear in the cells, the networks' atoms or the sites of a column.
#include "refclk_gen6.h"

#include "cpll_msgs.h"
#include "cpll_port_kinds.h"
#include "cpll_util.h"
#include "kestavon_fmt.h"
#include "refclk_gen6_param_util.h"

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cdb/cdb_atom_valid_oterm_iter.h>
#include <cfg/cfg.h>
#include <cga/cga_interface.h>
#include <cut/cut_atom_util.h>
#include <dygr/dygr_place_block_hierarchy_info.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_region.h>
#include <gen/gen_profile_bins.h>
#include "msg_vdebug.h"
#include <pcc/pcc_translator.h>
#include <pcc/pflow_location_constraints.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

namespace {

constexpr const char* k_source = "periph/cpll/refclk_gen6";
constexpr const char* k_tag = "CPLL";

// Does not return, so the code after a failed check may use the checked pointer without a further
// test. The line argument is the caller's __LINE__; taken inside this function it would be the
// same for every error.
[[noreturn]] void l_internal_error(const std::string& text, int line)
{
    cpll_internal_error(text.c_str(), k_source, line);
}

using namespace CPLL_PORTS;
constexpr DB_OUTPUT_PORT_TYPE k_cascade_oport = DB_OPORT_PLL_CASCADE_OUT;    // 14863
constexpr DB_OUTPUT_PORT_TYPE k_clkout_oport = DB_OPORT_REFCLK_CLKOUT;       // 388
constexpr DB_OUTPUT_PORT_TYPE k_up_oport = DB_OPORT_REFCLK_CHAIN_UP_OUT;     // 14953
constexpr DB_OUTPUT_PORT_TYPE k_down_oport = DB_OPORT_REFCLK_CHAIN_DOWN_OUT; // 14942
constexpr DB_INPUT_PORT_TYPE k_down_iport = DB_IPORT_REFCLK_CHAIN_DOWN_IN;   // 14331
constexpr DB_INPUT_PORT_TYPE k_up_iport = DB_IPORT_REFCLK_CHAIN_UP_IN;       // 14346
constexpr DEV_ELEMENT_ENUM k_io96_element = DEV_ELEMENT_ENUM(2967);
constexpr CDB_TRAVERSE k_hier = CDB_TRAVERSE_HIERARCHY;
constexpr int k_chain_lines = 4;

void l_debug(const std::string& line) { msg_vdebug_impl(2, "%s", line.c_str()); }

// Takes ownership of the message: it is posted once and deleted on return, also when post throws,
// so the caller must not keep the pointer.
template <typename M>
void l_post(M* message)
{
    const std::unique_ptr<M> owned(message);
    owned->post();
}

// A name the symbol table does not know ends in an internal error, so callers can compare the
// result with cell types without testing for the null symbol.
FPP_SYMBOL l_symbol(const char* text)
{
    const FPP_SYMBOL symbol = FPP_SYMBOL::lookup(text);
    if (symbol == FPP_SYMBOL::NULL_VALUE())
        l_internal_error(std::string(text) + " != FPP_NULL", __LINE__);
    return symbol;
}

// The atom that drives (atom, port, index); null when none.
CDB_ATOM_NODE* l_driver(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, uint16_t index = 0)
{
    return CUT_ATOM_UTIL::get_atom_via_atom_iterm(atom, port, index, false, nullptr, k_hier);
}

// Whether (sink, port, 0) is driven by (source, oport, 0).
bool l_is_driven_by(const CDB_ATOM_NODE* sink, DB_INPUT_PORT_TYPE port, const CDB_ATOM_NODE* source,
                    DB_OUTPUT_PORT_TYPE oport)
{
    // A missing input term, an input without a source, another source atom, another port type and
    // an index other than 0 all give false. Callers take false as "must be rewired".
    const CDB_ATOM_ITERM* input = sink->get_input_term_by_type(port, 0);
    const CDB_ATOM_OTERM* from = input != nullptr ? input->get_source(k_hier) : nullptr;
    return from != nullptr && from->get_atom() == source && from->get_port_type() == oport &&
           from->get_port_index() == 0;
}

// Every cell below the cell has a location.
bool l_all_placed_below(const FPP_CELL* cell)
{
    // Goes down depth first and stops at the first cell without a location. The cell passed in is
    // not tested itself, so the caller checks its location first. Children that are not cells are
    // skipped along with whatever lies below them, and a cell without children gives true.
    for (const FPP_DESIGN_ELEMENT* child : cell->children())
        if (const auto* c = dynamic_cast<const FPP_CELL*>(child))
            if (c->location() == nullptr || !l_all_placed_below(c))
                return false;
    return true;
}

std::string l_atom_name(const CDB_ATOM_NODE* atom) { return atom != nullptr ? atom->get_string_hpath() : "-"; }

} // namespace

// ---- The stage ----

bool REFCLK_INPUT_GEN6::post_process_legal_placement()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "REFCLK_INPUT_GEN6::post_process_legal_placement");
    // Called only for the check inside l_symbol; the symbols returned are dropped. A missing group
    // name stops the stage here, before anything is changed.
    l_symbol("EMIF_GROUP");
    l_symbol("WIREDECK_GROUP");
    // Static, so the setting is read at the first call and holds for the rest of the process.
    static const bool s_dump_refclk_params = cfg_is_on("dump_refclk_input_params", false);

    // a. every I/O PLL cell placed; b. every tile controller's PLLs duplicated; c. every group
    // cell and what it holds placed; d. built neither before nor in an earlier compilation.
    const FPP_SYMBOL pll_type = PCC::trans<DEV_ELEMENT_ENUM>(k_iopll_element);
    // Holds the reason of the first gate that failed; null means that all gates so far are passed.
    // Each later gate runs only while it is null, so the debug line names the earliest obstacle.
    const char* not_built = nullptr;
    for (const FPP_CELL* cell : m_fpp_design->cells())
        if (cell->type() == pll_type && cell->location() == nullptr) {
            not_built = "an I/O PLL cell is not placed";
            break;
        }
    if (not_built == nullptr && !all_emif_wiredeck_plls_duplicated())
        not_built = "a tile controller's PLLs are not duplicated yet";
    // The group cell's own location is tested first because l_all_placed_below looks only at what
    // lies under it.
    if (not_built == nullptr)
        for (const FPP_CELL* cell : m_fpp_design->cells())
            if (cell->type() == m_sym_refclk_group && (cell->location() == nullptr || !l_all_placed_below(cell))) {
                not_built = "a reference-clock group is not placed";
                break;
            }
    const bool build = not_built == nullptr && !m_refclk_networks_built && m_previously_rewired == 0;
    if (not_built != nullptr && !m_refclk_networks_built && !m_refclk_atom_types.empty())
        // Nothing tells the user; the host may call the stage again once the placement is complete.
        l_debug(KESTAVON::fmt_sprintf("REFCLK_INPUT_GEN6: networks not built: %s", not_built));

    if (build) {
        // Tested before the built flag is set and before the netlist is touched, so a later call
        // with another placement runs the test and the build anew.
        if (!is_cascade_pair_placement_legal())
            return false;
        // Set before the first network is made. If a later step of the build fails, the next call
        // does not build a second time over the changed netlist, but goes on to the programming
        // with the networks already kept.
        m_refclk_networks_built = true;
        // Ids that really stood in the type map, that is, original atoms. Copies made during the
        // build were not in the map, so they do not become candidates for the deletion below.
        std::vector<int> consumed;
        // Each pass takes the first entry and erases it together with the other originals its
        // network absorbed, so the map shrinks by at least one and the loop ends. With originals
        // 10 and 14 in one group, the pass for 10 may give the network 10, 57, 14: both originals
        // leave the map, the copy 57 was not in it, and 14 starts no network of its own.
        while (!m_refclk_atom_types.empty()) {
            // Copies of the key and the type, not references: the entry is erased further down
            // while id is still needed.
            const auto [id, type] = *m_refclk_atom_types.begin();
            CDB_ATOM_NODE* atom = get_atom(id);
            REFCLK_NETWORK* net = nullptr;
            if (type == REFCLK_TYPE_EMIF_BALANCED) {
                net = duplicate_emif_refclk_atom(atom);
                // Families 28 and 29: a link was refused (22069); the networks so far are kept.
                if (net == nullptr)
                    return false;
            } else if (type == REFCLK_TYPE_PLL_CASCADING) {
                bool flag = false;
                net = duplicate_pll_cascading_refclk_atom(atom, &flag);
                if (net == nullptr)
                    return false;
                // A cascade is fed by a PLL and not by a clock pin, so whatever the setup stored
                // for the pin is overwritten. The value also appears in the dump file's name as
                // p-1.
                net->pin_index = -1;
                net->upstream_at_start = flag;
            } else {
                l_internal_error("Invalid refclock atom type", __LINE__);
            }
            // Ownership passes to the list here; net stays usable as a plain pointer for the rest
            // of the pass.
            m_refclk_networks.emplace_back(net);
            for (const int member : net->refclk_atom_ids)
                if (m_refclk_atom_types.erase(member) != 0)
                    consumed.push_back(member);
            // Needed when the original is not a member of its own network, as when a cascade found
            // or made another atom for each site. Without this erase the loop would pick the same
            // entry again.
            if (m_refclk_atom_types.erase(id) != 0)
                consumed.push_back(id);

            std::string atoms;
            for (const int member : net->refclk_atom_ids) {
                const FPP_LOCATION* site = get_location_of_post_process_refclk_atom(member);
                atoms += " " + l_atom_name(get_atom(member)) + "@" + (site != nullptr ? site->name() : "-");
            }
            l_debug(KESTAVON::fmt_sprintf(
                "REFCLK_INPUT_GEN6: network %d type %d start %d end %d driver %d pin %d upstream_at_start %s atoms%s",
                int(m_refclk_networks.size()), int(net->type), net->start_index, net->end_index, net->driver_index,
                net->pin_index, net->upstream_at_start ? "true" : "false", atoms.c_str()));
        }
        // Runs once all networks exist and before any original is deleted. A refusal ends the
        // stage with the originals still in the netlist.
        if (!insert_tb_corner_refclks())
            return false;
        // The rewiring moved PLL inputs from originals to the atoms at the PLLs' own sites, so an
        // original may be left without a load. One that still drives a PLL or a chain neighbour
        // has fanout and stays. An id whose atom no longer exists is passed over.
        for (const int id : consumed) {
            CDB_ATOM_NODE* atom = get_atom(id);
            if (atom == nullptr)
                continue;
            bool drives = false;
            for (CDB_ATOM_VALID_OTERM_ITER it(atom), end; it != end && !drives; ++it)
                drives = (*it)->has_fanout(k_hier);
            if (!drives)
                m_amm->delete_atom(atom, false, false);
        }
    }

    // The programming, at every call.
    bool ok = true;
    // These families take a reduced path: default records plus the clock-pin choice, then their
    // own parameter writer and wiring. The balanced tree and the contention rules are not computed
    // for them.
    const bool tb = m_family == 28 || m_family == 29;
    const REFCLK_INPUT_GEN6_PARAM_UTIL util;
    int n = 0;
    for (const std::unique_ptr<REFCLK_NETWORK>& owned : m_refclk_networks) {
        REFCLK_NETWORK* net = owned.get();
        // Numbering starts at 1, as in the debug line of the build, which prints the size of the
        // list after the insertion.
        ++n;
        const int first_id = net->refclk_atom_ids.empty() ? -1 : net->refclk_atom_ids.front();
        if (s_dump_refclk_params) {
            // The number after "col" is the count of tiles, not a column. Tiles 2 to 5 with pin 23
            // and first atom 812 give refclk_col4_p23_s2_e5_812_params.txt. The first atom's id
            // keeps networks of equal span and pin in different columns apart.
            const std::string file_name = KESTAVON::fmt_sprintf(
                "refclk_col%d_p%d_s%d_e%d_%d_params.txt", net->end_index - net->start_index + 1, net->pin_index,
                net->start_index, net->end_index, first_id);
            util.print_refclk_params(net->start_index, net->end_index, net->driver_index, net->pin_index, net->type,
                                     net->upstream_at_start, file_name.c_str(), nullptr, nullptr);
        }
        std::vector<REFCLK_PARAM> params;
        if (tb) {
            util.initialize_param_vec(net->start_index, net->end_index, net->driver_index, params, nullptr, nullptr);
            // A cascade must skip this step: its pin index is -1, and the clock-pin step ends in
            // an internal error for a pad outside 22 to 25.
            if (net->type != REFCLK_TYPE_PLL_CASCADING)
                util.set_params_for_clkpin_select(net->start_index, net->driver_index, net->pin_index, params);
            set_tb_refclk_atom_params(net, params, n);
            // Cascades are wired in any case, memory-interface networks only with sharing switched
            // on. The parameters of this network are already written at this point; a refusal
            // leaves the networks after it unprogrammed in this call.
            if ((CPLL::s_cpll_enable_emif_refclk_sharing || net->type == REFCLK_TYPE_PLL_CASCADING) &&
                !connect_tb_ref_clk1_2_3(net))
                return false;
        } else {
            // The driver, pin and direction stored at build time are all this needs, so the
            // records can be computed afresh at each call without looking at the placement.
            util.find_refclk_params(net->start_index, net->end_index, net->driver_index, net->pin_index, net->type,
                                    net->upstream_at_start, params, nullptr, nullptr);
            set_refclk_atom_params(net, params);
            remove_redundant_connections(net, params);
            add_clk0_tp_btm_res_to_fcd_network(net);
            // A memory-interface network wider than eight tiles has no balanced tree (error 20660
            // was posted): its records are written as computed, and the stage fails.
            if (net->type == REFCLK_TYPE_EMIF_BALANCED && net->end_index - net->start_index + 1 > 8)
                ok = false;
        }
    }
    return ok;
}

// ---- Gates and the cascade-pair test ----

bool REFCLK_INPUT_GEN6::all_emif_wiredeck_plls_duplicated() const
{
    const FPP_SYMBOL tile_ctrl = l_symbol("TILE_CTRL");
    for (const FPP_CELL* cell : m_fpp_design->cells()) {
        if (cell->type() != tile_ctrl)
            continue;
        // The flag starts as false, so an attribute that the call leaves unset counts as not
        // duplicated and holds the build back. A design without tile controllers passes the gate.
        const CDB_ATOM_NODE* atom = get_atom_from_fpp_cell(cell);
        bool duplicated = false;
        cga_current_interface()->get_bool_data(atom, CGA_BOOL_EMIF_PLLS_DUPLICATED, &duplicated);
        if (!duplicated)
            return false;
    }
    return true;
}

bool REFCLK_INPUT_GEN6::is_cascade_pair_placement_legal()
{
    static const bool skip_check = cfg_is_on("refclk_skip_pll_refclk_check", false);
    // A single pair has no other pair to interleave with, so the test starts at two entries.
    if (skip_check || m_upstream_pll_to_downstream_pll_map.size() < 2)
        return true;
    // Runs over ordered combinations, so both ends of each pair are tested against every other
    // pair in both roles. A pair also meets itself, which is harmless: an end does not lie
    // strictly between the two ends, and equal upstream ids are passed over. The first error found
    // ends the test, so at most one message is posted.
    for (const auto& [ua, da] : m_upstream_pll_to_downstream_pll_map)
        for (const auto& [ub, db] : m_upstream_pll_to_downstream_pll_map)
            if (error_if_pll_between_cascaded_pair(ua, da, ub) || error_if_pll_between_cascaded_pair(ua, da, db) ||
                error_if_upstream_plls_in_same_io96(ua, ub))
                return false;
    return true;
}

// Returns true when an error was posted, false when the checked PLL is not in the way. Pairs in
// one column are compared by y. Pairs in one row are compared by their place in the recorded order
// of the clock column, since that order and not the coordinate decides what the cascade passes.
bool REFCLK_INPUT_GEN6::error_if_pll_between_cascaded_pair(int up_pll_id, int down_pll_id, int check_pll_id)
{
    // A PLL that the I/O PLL module merged into another after placement is gone: its cell
    // stands for no atom and it lies between nothing (the PLL it was merged into is tested
    // under its own id).
    CDB_ATOM_NODE* up = get_atom(up_pll_id);
    CDB_ATOM_NODE* down = get_atom(down_pll_id);
    CDB_ATOM_NODE* check = get_atom(check_pll_id);
    if (up == nullptr || down == nullptr || check == nullptr)
        return false;
    const FPP_CELL* up_cell = m_fpp_design->cell_with_payload(unsigned(up_pll_id));
    if (up_cell == nullptr)
        l_internal_error("up_pll_cell", __LINE__);
    const FPP_LOCATION* up_loc = up_cell->location();
    if (up_loc == nullptr)
        l_internal_error("up_pll_loc", __LINE__);
    const FPP_CELL* down_cell = m_fpp_design->cell_with_payload(unsigned(down_pll_id));
    if (down_cell == nullptr)
        l_internal_error("down_pll_cell", __LINE__);
    const FPP_LOCATION* down_loc = down_cell->location();
    if (down_loc == nullptr)
        l_internal_error("down_pll_loc", __LINE__);
    const FPP_CELL* check_cell = m_fpp_design->cell_with_payload(unsigned(check_pll_id));
    if (check_cell == nullptr)
        l_internal_error("check_pll_cell", __LINE__);
    const FPP_LOCATION* check_loc = check_cell->location();
    if (check_loc == nullptr)
        l_internal_error("check_pll_loc", __LINE__);

    // Returns true so that a branch can post and report the error in one statement.
    auto post = [&] {
        l_post(MSG_CPLL::E::INTERLEAVED_IOPLL_CASCADE(check->get_string_hpath(), up->get_string_hpath(),
                                                      down->get_string_hpath()));
        return true;
    };
    // Accepts the two ends in either order and leaves them out: 5 lies between 2 and 8 and between
    // 8 and 2, but 2 does not.
    auto strictly_between = [](int v, int a, int b) { return (a < v && v < b) || (b < v && v < a); };

    if (up_loc->x() == down_loc->x()) {
        if (check_loc->x() == up_loc->x() && strictly_between(check_loc->y(), up_loc->y(), down_loc->y()))
            return post();
        return false;
    }
    // A cascaded pair must share its column or its row; any other placement is a broken
    // expectation, not a user error.
    if (down_loc->y() != up_loc->y())
        l_internal_error("down_pll_loc->y() == up_pll_loc->y()", __LINE__);
    if (check_loc->y() != up_loc->y())
        return false;
    const unsigned up_gid = get_gid_from_fpp_location(up_loc);
    const unsigned down_gid = get_gid_from_fpp_location(down_loc);
    const unsigned check_gid = get_gid_from_fpp_location(check_loc);
    // Looks for the column whose records hold the upstream PLL. With records in the order 40, 12,
    // 33, upstream 40, downstream 33 and checked 12, the positions are 0, 2 and 1, so the error is
    // posted although 12 is not between 33 and 40 as a number.
    for (const auto& refclk_col : m_refclk_gid_columns) {
        const auto& records = refclk_col.second;
        auto find = [&](unsigned gid) {
            return std::find_if(records.begin(), records.end(),
                                [gid](const REFCLK_GID_DATA& r) { return r.pll_gid == gid; });
        };
        const auto up_it = find(up_gid);
        const auto down_it = find(down_gid);
        const auto check_it = find(check_gid);
        // The three PLLs must stand in the same column of records: a column holds all of them or
        // none. A split is an internal error, because positions in different columns cannot be
        // compared.
        if (up_it == records.end()) {
            if (!((down_it == refclk_col.second.end()) && (check_it == refclk_col.second.end())))
                l_internal_error("(down_it == refclk_col.second.end()) && (check_it == refclk_col.second.end())",
                                 __LINE__);
            continue;
        }
        if (!((down_it != refclk_col.second.end()) && (check_it != refclk_col.second.end())))
            l_internal_error("(down_it != refclk_col.second.end()) && (check_it != refclk_col.second.end())",
                             __LINE__);
        if (strictly_between(int(check_it - records.begin()), int(up_it - records.begin()),
                             int(down_it - records.begin())))
            return post();
        // The column that holds the upstream PLL decides, so the remaining ones are not searched.
        return false;
    }
    return false;
}

bool REFCLK_INPUT_GEN6::error_if_upstream_plls_in_same_io96(int upstream_pll_a, int upstream_pll_b)
{
    // Equal ids are the same PLL met twice by the double loop of the caller; without this exit it
    // would share its parent with itself and each cascade would be reported. The setting is read
    // at each call here, unlike the static one that skips the whole pair test.
    if (!cfg_is_on("do_refclk_pll_cascade_two_upstream_per_io96_check", true) || !keyed_by_rows() ||
        upstream_pll_a == upstream_pll_b)
        return false;
    const FPP_CELL* cell_a = m_fpp_design->cell_with_payload(unsigned(upstream_pll_a));
    if (cell_a == nullptr)
        l_internal_error("up_pll_cell_a", __LINE__);
    FPP_LOCATION* loc_a = cell_a->location();
    if (loc_a == nullptr)
        l_internal_error("up_pll_loc_a", __LINE__);
    const FPP_CELL* cell_b = m_fpp_design->cell_with_payload(unsigned(upstream_pll_b));
    if (cell_b == nullptr)
        l_internal_error("up_pll_cell_b", __LINE__);
    FPP_LOCATION* loc_b = cell_b->location();
    if (loc_b == nullptr)
        l_internal_error("up_pll_loc_b", __LINE__);
    if (locations_share_parent(loc_a, loc_b, k_io96_element)) {
        l_post(MSG_CPLL::E::TB_INTERLEAVED_IOPLL_CASCADE());
        return true;
    }
    return false;
}

bool REFCLK_INPUT_GEN6::locations_share_parent(FPP_LOCATION* a, FPP_LOCATION* b, DEV_ELEMENT_ENUM kind) const
{
    if (a == nullptr || b == nullptr)
        return false;
    // Compares ancestors in the device hierarchy, not coordinates, so two sites match when the
    // nearest answer for the given kind is the same element.
    return hierarchy()->get_ancestor_of_kind(get_gid_from_fpp_location(a), kind) ==
           hierarchy()->get_ancestor_of_kind(get_gid_from_fpp_location(b), kind);
}

// ---- Networks ----

REFCLK_NETWORK* REFCLK_INPUT_GEN6::duplicate_emif_refclk_atom(CDB_ATOM_NODE* refclk_atom)
{
    // A null atom gives a null cell, so both cases end in the same internal error.
    FPP_CELL* refclk_cell = refclk_atom != nullptr ? m_fpp_design->cell_with_payload(refclk_atom->get_id()) : nullptr;
    if (refclk_cell == nullptr)
        l_internal_error("refclk_cell", __LINE__);
    FPP_CELL* group_cell = refclk_cell->ancestor(m_sym_refclk_group);
    if (group_cell == nullptr)
        l_internal_error("refclk_grp_cell", __LINE__);
    FPP_LOCATION* group_loc = group_cell->location();
    if (group_loc == nullptr)
        l_internal_error("refclk_grp_loc", __LINE__);

    std::vector<FPP_LOCATION*> sites;
    group_loc->get_children(sites, m_sym_refclk_input);
    if (sites.empty())
        l_internal_error("!refclk_input_locs.empty()", __LINE__);
    // Sorted by tile index because the trimming below works from both ends, the setup links
    // neighbours in this order, and the first and last site become the network's start and end.
    std::stable_sort(sites.begin(), sites.end(), [this](FPP_LOCATION* a, FPP_LOCATION* b) {
        return m_refclk_loc_info->get_refclk_loc_index(a) < m_refclk_loc_info->get_refclk_loc_index(b);
    });

    // PLLs of the whole group keyed by their site, gathered from the clock output of each
    // reference-clock cell. It is filled before any rewiring, so the loop over the span can hand
    // each PLL to the atom at its own site, whichever atom drove it before.
    std::map<FPP_LOCATION*, CDB_ATOM_NODE*, FPP_LESS_PTR_BY_ID<FPP_LOCATION>> pll_at;
    std::vector<FPP_CELL*> refclk_cells;
    group_cell->get_children(refclk_cells, m_sym_refclk_input);
    if (refclk_cells.empty())
        l_internal_error("!refclk_input_cells.empty()", __LINE__);
    for (const FPP_CELL* cell : refclk_cells) {
        CDB_ATOM_NODE* atom = get_atom_from_fpp_cell(cell);
        std::vector<CDB_ATOM_NODE*> plls;
        CUT_ATOM_UTIL::get_atoms_via_atom_oterm(plls, atom, k_clkout_oport, 0, nullptr, k_hier);
        for (CDB_ATOM_NODE* pll : plls) {
            if (!pll->is_iopll())
                l_internal_error("atom->is_iopll()", __LINE__);
            const FPP_CELL* pll_cell = m_fpp_design->cell_with_payload(pll->get_id());
            FPP_LOCATION* loc = pll_cell != nullptr ? pll_cell->location() : nullptr;
            // A PLL whose cell is missing or has no location is located by its location constraint
            // instead; one with neither is an internal error.
            if (loc == nullptr) {
                FPP_REGION_CONSTRAINT constraint;
                m_location_constraints->get_region_constraint(pll, constraint);
                if (constraint.location() == nullptr)
                    l_internal_error("constraint.location()", __LINE__);
                loc = constraint.location();
            }
            pll_at[loc] = pll;
        }
    }

    FPP_CELL* io_cell = group_cell->descendant(m_sym_io_cluster);
    if (io_cell == nullptr)
        l_internal_error("refclk_io_cell", __LINE__);
    FPP_LOCATION* io_loc = io_cell->location();
    if (io_loc == nullptr)
        l_internal_error("refclk_io_loc", __LINE__);
    int driver_tile = -1;
    int pin = -1;
    get_clkio_tile_and_pin_index(&driver_tile, &pin, io_loc);

    // The span: the sites from the first to the last that feeds a PLL of the atom, and never
    // without the clock pin's own tile, where the clock enters the network.
    auto has_pll = [&](FPP_LOCATION* site) {
        return pll_at.count(m_refclk_loc_info->get_pll_loc_from_refclk_loc(site)) != 0;
    };
    // The range is half open, from first up to but not including last. With tiles 0 to 5, PLLs at
    // 2 and 3 and the pin at tile 4, first stops at 2 because of the PLL, last drops tile 5 and
    // stops at 4, the driver, so the span is tiles 2, 3 and 4. With the pin at tile 1 it would be
    // 1, 2 and 3.
    size_t first = 0;
    size_t last = sites.size();
    while (first < last && !has_pll(sites[first]) &&
           m_refclk_loc_info->get_refclk_loc_index(sites[first]) < driver_tile)
        ++first;
    while (last > first && !has_pll(sites[last - 1]) &&
           m_refclk_loc_info->get_refclk_loc_index(sites[last - 1]) > driver_tile)
        --last;
    const std::vector<FPP_LOCATION*> span(sites.begin() + long(first), sites.begin() + long(last));

    // One atom per site of the span in the same order, also for sites without a PLL: these carry
    // the clock on to the next tile, and a gap would break the chain.
    std::vector<CDB_ATOM_NODE*> atoms;
    for (FPP_LOCATION* site : span) {
        const auto found = pll_at.find(m_refclk_loc_info->get_pll_loc_from_refclk_loc(site));
        CDB_ATOM_NODE* pll = found != pll_at.end() ? found->second : nullptr;
        const std::vector<FPP_CELL*>& cells = site->get_cells();
        // Only a cell directly under this group counts as an atom of the network already in place.
        // Any other content of the site does not, and the site gets a copy.
        const bool held = std::any_of(cells.begin(), cells.end(),
                                      [group_cell](const FPP_CELL* c) { return c->parent() == group_cell; });
        CDB_ATOM_NODE* atom = nullptr;
        if (held) {
            if (cells.size() != 1)
                l_internal_error("cells.size() == 1", __LINE__);
            atom = get_atom_from_fpp_cell(cells.front());
            // The PLL may still hang on an atom of another tile. Its input has one source, so the
            // old connection is removed before the new one is made; a PLL already on its own
            // tile's atom is left alone.
            if (pll != nullptr && !l_is_driven_by(pll, k_cascade_iport, atom, k_clkout_oport)) {
                m_amm->disconnect(pll->get_input_term_by_type(k_cascade_iport, 0), false);
                m_amm->connect(AMM_CONNECTION{.src_atom = atom, .oport_type = k_clkout_oport, .dst_atom = pll,
                                              .iport_type = k_cascade_iport},
                               false);
            }
        } else {
            // The copy is made after placement and so has no placed cell; the constraint ties it
            // to the site. get_location_of_post_process_refclk_atom later reads the site back from
            // there.
            m_amm->duplicate(refclk_atom, &atom, 0);
            m_location_constraints->add(atom, site);
            if (pll != nullptr) {
                m_amm->disconnect(pll->get_input_term_by_type(k_cascade_iport, 0), false);
                m_amm->connect(AMM_CONNECTION{.src_atom = atom, .oport_type = k_clkout_oport, .dst_atom = pll,
                                              .iport_type = k_cascade_iport},
                               false);
            }
        }
        atoms.push_back(atom);
    }

    REFCLK_NETWORK* net = nullptr;
    if (keyed_by_rows()) {
        net = cfg_is_on("tb_refclk_port_hack", false)
                  ? setup_refclk_network_tb_hack(atoms, io_loc, span, REFCLK_TYPE_EMIF_BALANCED, false)
                  : setup_refclk_network_tb(atoms, io_loc, span, REFCLK_TYPE_EMIF_BALANCED, false);
        // None only after the wiring refused a link with 22069: a design error the stage reports
        // by failing, not a broken expectation.
        return net;
    }
    net = setup_refclk_network(atoms, io_loc, span, REFCLK_TYPE_EMIF_BALANCED, false);
    if (net == nullptr)
        l_internal_error("refclk_network != NULL", __LINE__);
    return net;
}

REFCLK_NETWORK* REFCLK_INPUT_GEN6::duplicate_pll_cascading_refclk_atom(CDB_ATOM_NODE* refclk_atom,
                                                                       bool* upstream_at_start)
{
    if (refclk_atom == nullptr)
        l_internal_error("refclk_atom_to_duplicate != NULL", __LINE__);
    CDB_ATOM_NODE* up = nullptr;
    // The recorded upstream PLL is preferred and the netlist is searched only as a fallback.
    // Having none at all is an internal error, whereas a missing downstream PLL further down
    // returns null and makes the stage fail.
    if (const auto it = m_refclk_to_cascade_src_pll.find(int(refclk_atom->get_id()));
        it != m_refclk_to_cascade_src_pll.end())
        up = get_atom(it->second);
    // A recorded PLL that was merged away since is looked for again in the netlist.
    if (up == nullptr)
        up = find_upstream_pll(refclk_atom);
    if (up == nullptr)
        l_internal_error("upstream_pll != NULL", __LINE__);
    const FPP_CELL* up_cell = m_fpp_design->cell_with_payload(up->get_id());
    if (up_cell == nullptr)
        l_internal_error("upstream_pll_cell", __LINE__);
    FPP_LOCATION* up_loc = up_cell->location();
    if (up_loc == nullptr)
        l_internal_error("upstream_pll_loc", __LINE__);

    CDB_ATOM_NODE* down = nullptr;
    if (const auto it = m_upstream_pll_to_downstream_pll_map.find(int(up->get_id()));
        it != m_upstream_pll_to_downstream_pll_map.end())
        down = get_atom(it->second);
    if (down == nullptr)
        down = find_downstream_pll(refclk_atom);
    if (down == nullptr)
        return nullptr;
    const FPP_CELL* down_cell = m_fpp_design->cell_with_payload(down->get_id());
    if (down_cell == nullptr)
        l_internal_error("downstream_pll_cell", __LINE__);
    FPP_LOCATION* down_loc = down_cell->location();
    if (down_loc == nullptr)
        l_internal_error("downstream_pll_loc", __LINE__);

    std::vector<FPP_LOCATION*> sites;
    // The sites that join the two PLLs. A reference-clock site belongs to a PLL when x and y are
    // equal, and the first site tells the direction: upstream_at_start is true if it shares the
    // upstream PLL's coordinates, false if the run begins at the other end.
    m_refclk_loc_info->get_refclk_locs_from_pll_locs(sites, up_loc, down_loc);
    if (!(sites.begin() != sites.end()))
        l_internal_error("refclk_input_locs.begin() != refclk_input_locs.end()", __LINE__);
    *upstream_at_start = sites.front()->x() == up_loc->x() && sites.front()->y() == up_loc->y();

    auto connect = [this](CDB_ATOM_NODE* src, DB_OUTPUT_PORT_TYPE oport, CDB_ATOM_NODE* dst, DB_INPUT_PORT_TYPE iport) {
        m_amm->connect(AMM_CONNECTION{.src_atom = src, .oport_type = oport, .dst_atom = dst, .iport_type = iport},
                       false);
    };
    auto disconnect = [this](CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port) {
        m_amm->disconnect(atom->get_input_term_by_type(port, 0), false);
    };

    FPP_LOCATION* driver_site = nullptr;
    std::vector<CDB_ATOM_NODE*> atoms;
    // Makes sure each site has one atom and gives it its role. For four sites with the upstream
    // PLL at the first and the downstream PLL at the last, the first atom is fed by the upstream
    // PLL, the two in the middle lose their direct input and only pass the clock on, and the last
    // drives the downstream PLL.
    for (FPP_LOCATION* site : sites) {
        const std::vector<FPP_CELL*>& cells = site->get_cells();
        // An atom found at a site is reused whatever cell it belongs to, unlike in the
        // memory-interface case; more than one cell would leave the choice open.
        if (!cells.empty() && cells.size() != 1)
            l_internal_error("cells.size() == 1", __LINE__);
        CDB_ATOM_NODE* atom = cells.empty() ? nullptr : get_atom_from_fpp_cell(cells.front());
        const bool at_up = site->x() == up_loc->x() && site->y() == up_loc->y();
        const bool at_down = site->x() == down_loc->x() && site->y() == down_loc->y();
        if (at_up) {
            driver_site = site;
            if (atom == nullptr) {
                m_amm->duplicate(refclk_atom, &atom, 0);
                // The direct input is cleared before the connection to the upstream PLL's cascade
                // output, so that a source carried over from the original cannot remain.
                disconnect(atom, k_cascade_iport);
                connect(up, k_cascade_oport, atom, k_cascade_iport);
                m_location_constraints->add(atom, site);
            } else if (!l_is_driven_by(atom, k_cascade_iport, up, k_cascade_oport)) {
                disconnect(atom, k_cascade_iport);
                connect(up, k_cascade_oport, atom, k_cascade_iport);
            }
        } else if (at_down) {
            if (down == nullptr)
                l_internal_error("downstream_pll != NULL", __LINE__);
            if (atom == nullptr) {
                m_amm->duplicate(refclk_atom, &atom, 0);
                // This atom receives the clock over the chain from its neighbour, so its direct
                // input stays open. The downstream PLL is then moved from its former driver to
                // this atom.
                disconnect(atom, k_cascade_iport);
                disconnect(down, k_cascade_iport);
                connect(atom, k_clkout_oport, down, k_cascade_iport);
                m_location_constraints->add(atom, site);
            } else {
                disconnect(atom, k_cascade_iport);
                if (!l_is_driven_by(down, k_cascade_iport, atom, k_clkout_oport)) {
                    disconnect(down, k_cascade_iport);
                    connect(atom, k_clkout_oport, down, k_cascade_iport);
                }
            }
        } else if (atom == nullptr) {
            m_amm->duplicate(refclk_atom, &atom, 0);
            disconnect(atom, k_cascade_iport);
            m_location_constraints->add(atom, site);
        } else {
            disconnect(atom, k_cascade_iport);
        }
        atoms.push_back(atom);
    }

    REFCLK_NETWORK* net = nullptr;
    if (keyed_by_rows()) {
        // No pin site is passed because a cascade has none; the driver index is set below from the
        // upstream PLL's site instead.
        net = cfg_is_on("tb_refclk_port_hack", false)
                  ? setup_refclk_network_tb_hack(atoms, nullptr, sites, REFCLK_TYPE_PLL_CASCADING, *upstream_at_start)
                  : setup_refclk_network_tb(atoms, nullptr, sites, REFCLK_TYPE_PLL_CASCADING, *upstream_at_start);
        // The upstream PLL's site drives the network with either wiring: the chain-port variant's
        // tile 0 would leave a network whose sites exclude tile 0 without a source.
        if (net != nullptr && driver_site != nullptr)
            net->driver_index = m_refclk_loc_info->get_refclk_loc_index(driver_site);
        // None only after the wiring refused a link with 22069; the stage fails.
        return net;
    } else {
        net = setup_refclk_network(atoms, nullptr, sites, REFCLK_TYPE_PLL_CASCADING, *upstream_at_start);
    }
    if (net == nullptr)
        l_internal_error("refclk_network != NULL", __LINE__);
    return net;
}

// Links neighbouring atoms through the chain ports and returns a new record that the caller owns.
// The atoms must come in site order, atom i standing at site i, since links, start, end and the id
// list all follow from that order.
REFCLK_NETWORK* REFCLK_INPUT_GEN6::setup_refclk_network(const std::vector<CDB_ATOM_NODE*>& refclk_atoms,
                                                        FPP_LOCATION* driver_loc,
                                                        const std::vector<FPP_LOCATION*>& refclk_input_locs,
                                                        REFCLK_TYPE type, bool /*upstream_at_start*/)
{
    if (refclk_atoms.size() != refclk_input_locs.size())
        l_internal_error("refclk_atoms.size() == refclk_input_locs.size()", __LINE__);
    // Links n atoms with n - 1 steps. The sum on the left side keeps an empty list from wrapping
    // around, which size() - 1 would do.
    for (size_t i = 0; i + 1 < refclk_atoms.size(); ++i) {
        CDB_ATOM_NODE* a = refclk_atoms[i];
        CDB_ATOM_NODE* b = refclk_atoms[i + 1];
        bool linked = false;
        // One line found in either direction marks the pair as linked and leaves it as it is; this
        // keeps existing connections from being made twice.
        for (uint16_t k = 0; k < k_chain_lines && !linked; ++k)
            linked = l_driver(a, k_up_iport, k) == b || l_driver(b, k_down_iport, k) == a;
        if (linked)
            continue;
        CDB_ATOM_OTERM* named = nullptr;
        m_amm->prepare_named_output(&named, a, "_UP_OUT", k_up_oport, 0);
        const uint16_t from = type == REFCLK_TYPE_PLL_CASCADING ? 3 : 0;
        for (uint16_t k = from; k < k_chain_lines; ++k) {
            // The up output of the lower-positioned atom enters its successor through the down
            // input, and the next call makes the way back. Both ends use the same index, so a
            // clock keeps its line number from tile to tile.
            m_amm->connect(AMM_CONNECTION{.src_atom = a, .oport_type = k_up_oport, .oport_index = k, .dst_atom = b,
                                          .iport_type = k_down_iport, .iport_index = k},
                           false);
            m_amm->connect(AMM_CONNECTION{.src_atom = b, .oport_type = k_down_oport, .oport_index = k, .dst_atom = a,
                                          .iport_type = k_up_iport, .iport_index = k},
                           false);
        }
    }
    int tile = -1;
    int pin = -1;
    get_clkio_tile_and_pin_index(&tile, &pin, driver_loc);
    auto* net = new REFCLK_NETWORK();
    net->type = type;
    // The record count is later computed as end - start + 1, so the first site must have the
    // smallest index and the last the largest.
    if (!refclk_input_locs.empty()) {
        net->start_index = m_refclk_loc_info->get_refclk_loc_index(refclk_input_locs.front());
        net->end_index = m_refclk_loc_info->get_refclk_loc_index(refclk_input_locs.back());
    }
    net->driver_index = tile;
    net->pin_index = pin;
    // Ids are stored instead of pointers, since the programming runs again at later calls and
    // looks the atoms up then. Their order is that of the sites.
    for (const CDB_ATOM_NODE* atom : refclk_atoms)
        net->refclk_atom_ids.push_back(int(atom->get_id()));
    return net;
}

// Asks three sources in turn: the placed cell, which serves originals; the location constraint,
// which serves the copies made by the build; and last the collected placement data for this one
// id, which must then give exactly one site.
FPP_LOCATION* REFCLK_INPUT_GEN6::get_location_of_post_process_refclk_atom(int atom_id)
{
    if (const FPP_CELL* cell = m_fpp_design->cell_with_payload(unsigned(atom_id)); cell != nullptr &&
                                                                                   cell->location() != nullptr)
        return cell->location();
    CDB_ATOM_NODE* atom = get_atom(atom_id);
    FPP_REGION_CONSTRAINT constraint;
    if (atom != nullptr && m_location_constraints->get_region_constraint(atom, constraint) &&
        constraint.location() != nullptr)
        return constraint.location();
    std::vector<FPP_LOCATION*> refclk_locs;
    std::map<FPP_LOCATION*, CDB_ATOM_NODE*, FPP_LESS_PTR_BY_ID<FPP_LOCATION>> plls;
    get_refclk_placement_data(refclk_locs, plls, std::set<int>{atom_id});
    if (refclk_locs.size() != 1)
        l_internal_error("refclk_locs.size()==1", __LINE__);
    return refclk_locs.front();
}
