// The generation-6 reference-clock module's design side: the netlist scan, the checks of the PLLs'
// reference-clock sources, the insertion of reference-clock atoms, their classification and the
// navigation along them; then their cells, the cascade links and the group cells with the tile
// counts the placer needs.
//
// Every walk here is linear in the netlist: the chain walks are bounded or keep what they visited,
// and the network searches of families 28 and 29 visit each atom once.
#include "refclk_gen6.h"

#include "cpll_msgs.h"
#include "cpll_port_kinds.h"
#include "cpll_util.h"
#include "kestavon_fmt.h"
#include "refclk_gen6_param_util.h"

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_oterm_sys.h>
#include <cdb/cdb_atom_term.h>
#include <cfg/cfg.h>
#include <cga/cga_interface.h>
#include <cut/cut_atom_util.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_region.h>
#include <fpp/fpp_resource.h>
#include <gen/gen_profile_bins.h>
#include <gen/mem_detail.h>
#include <hdb/hdb_instance_name.h>
#include <pcc/pcc_translator.h>
#include <pcc/pflow_location_constraints.h>
#include <ztl/ztl_bool_vector.h>
#include <ztl/ztl_enum.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_set>

namespace {

constexpr const char* k_source = "periph/cpll/refclk_gen6";
constexpr const char* k_tag = "CPLL";

// Callers rely on the noreturn: code after a failed check goes straight on to use the pointer or
// value that was tested, with no branch of its own for the bad case.
[[noreturn]] void l_internal_error(const std::string& text, int line)
{
    cpll_internal_error(text.c_str(), k_source, line);
}

using namespace CPLL_PORTS;
constexpr DB_OUTPUT_PORT_TYPE k_phy_clk_oport = DB_OPORT_IOPLL_PHOUT;        // 4359
constexpr DB_OUTPUT_PORT_TYPE k_cascade_oport = DB_OPORT_PLL_CASCADE_OUT;    // 14863
constexpr DB_OUTPUT_PORT_TYPE k_clkout_oport = DB_OPORT_REFCLK_CLKOUT;       // 388
constexpr DB_OUTPUT_PORT_TYPE k_up_oport = DB_OPORT_REFCLK_CHAIN_UP_OUT;     // 14953
constexpr DB_OUTPUT_PORT_TYPE k_down_oport = DB_OPORT_REFCLK_CHAIN_DOWN_OUT; // 14942
constexpr DB_INPUT_PORT_TYPE k_down_iport = DB_IPORT_REFCLK_CHAIN_DOWN_IN;   // 14331
constexpr DB_INPUT_PORT_TYPE k_up_iport = DB_IPORT_REFCLK_CHAIN_UP_IN;       // 14346
constexpr DB_OUTPUT_PORT_TYPE k_lvds_tree_oport = DB_OPORT_LVDS_TREE_CLKOUT; // 17145
constexpr DB_OUTPUT_PORT_TYPE k_lane_oports[] = {DB_OPORT_TILE_LANE_CLK0, DB_OPORT_TILE_LANE_CLK1,
                                                 DB_OPORT_TILE_LANE_CLK2, DB_OPORT_TILE_LANE_CLK3};
constexpr int k_lanes_per_tile = 4;
constexpr int k_pins_per_lane = 12;
constexpr CDB_TRAVERSE k_hier = CDB_TRAVERSE_HIERARCHY;

// Posts the message with its infos, in order, and frees it.
template <typename M>
void l_post(M* message, std::initializer_list<MSG_BASE*> infos = {})
{
    const std::unique_ptr<M> owned(message);
    for (MSG_BASE* info : infos)
        owned->add_sub_message(info);
    owned->post();
}

// Looks at input index 0 only and gives null when no atom is found behind it. Several callers
// treat null as an ordinary answer, such as an unconnected cascade input, so it is no error here.
CDB_ATOM_NODE* l_driver(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port)
{
    return CUT_ATOM_UTIL::get_atom_via_atom_iterm(atom, port, 0, false, nullptr, k_hier);
}

std::vector<CDB_ATOM_NODE*> l_sinks(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port, uint16_t index = 0)
{
    std::vector<CDB_ATOM_NODE*> out;
    CUT_ATOM_UTIL::get_atoms_via_atom_oterm(out, atom, port, index, nullptr, k_hier);
    return out;
}

// One tile controller among the sinks of the PLL's phase output is enough. This test decides
// between the two reference-clock types in get_refclk_atom_type.
bool l_drives_tile_ctrl(const CDB_ATOM_NODE* pll)
{
    for (const CDB_ATOM_NODE* sink : l_sinks(pll, k_phy_clk_oport))
        if (sink->is_tile_ctrl())
            return true;
    return false;
}

// The result of the read is not looked at: an atom for which the interface leaves value alone
// counts as network 0. Two such atoms therefore compare as members of the same network in
// plls_in_network.
int l_network_number(const CDB_ATOM_NODE* refclk_atom)
{
    int value = 0;
    cga_current_interface()->get_int_data(refclk_atom, CGA_INT_REFCLK_NETWORK_NUMBER, &value);
    return value;
}

// Stops the run when the name is not a known symbol, so callers can use the result in requirements
// and links without testing it.
FPP_SYMBOL l_symbol(const char* text)
{
    const FPP_SYMBOL symbol = FPP_SYMBOL::lookup(text);
    if (symbol == FPP_SYMBOL::NULL_VALUE())
        l_internal_error(std::string(text) + " != FPP_NULL", __LINE__);
    return symbol;
}

// The cell's enclosing cell, or null when its parent is no cell.
FPP_CELL* l_parent_cell(const FPP_CELL* cell) { return dynamic_cast<FPP_CELL*>(cell->parent()); }

void l_adopt(FPP_CELL* group, FPP_CELL* child) { child->set_parent(group); }

} // namespace

// The atom that drives the reference-clock atom's pin input 774; empty when there is none.
std::optional<int> get_ref_clk_in_atom_id(CDB_ATOM_NODE* refclk_atom);
// Each link of the path from atom to input terminal to source terminal to atom may be missing, and
// a null argument is accepted too; all of these give the empty result.
std::optional<int> get_ref_clk_in_atom_id(CDB_ATOM_NODE* refclk_atom)
{
    const CDB_ATOM_ITERM* input = refclk_atom != nullptr ? refclk_atom->get_input_term_by_type(k_refclk_pin_iport, 0) : nullptr;
    const CDB_ATOM_OTERM* source = input != nullptr ? input->get_source(k_hier) : nullptr;
    const CDB_ATOM_NODE* atom = source != nullptr ? source->get_atom() : nullptr;
    if (atom == nullptr)
        return std::nullopt;
    return int(atom->get_id());
}

// ---- Design stages ----

bool REFCLK_INPUT_GEN6::create_design()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "REFCLK_INPUT_GEN6::create_design");
    // With this setting on, the stage writes the parameter file and then ends in the internal
    // error below, even when the writing went well. Nothing of the normal design flow runs.
    if (cfg_is_on("dump_refclk_param_files_for_simulation_and_die", false)) {
        const int start = cfg_get_int_value("refclk_param_start_index", 0);
        const int end = cfg_get_int_value("refclk_param_end_index", 0);
        const int src = cfg_get_int_value("refclk_param_src_index", 0);
        const int pin = cfg_get_int_value("refclk_param_pin_index", 0);
        const std::string file_name = cfg_get_value("refclk_param_filename");
        const std::string initial = cfg_get_value("refclk_param_initial_instance_str");
        const std::string final_str = cfg_get_value("refclk_param_final_instance_str");
        // The name comes from the settings: only its last component is used, so the file stays
        // in the current directory.
        const std::string leaf = std::filesystem::path(file_name).filename().string();
        // A name such as "out/run1.txt" has by now become "run1.txt", while "out/" leaves an empty
        // component and ".." stays "..". The last two cannot name a file, so a null name is handed
        // on in their place.
        const bool usable = !leaf.empty() && leaf != "." && leaf != "..";
        REFCLK_INPUT_GEN6_PARAM_UTIL().print_refclk_params(start, end, src, pin + 22, REFCLK_TYPE_EMIF_BALANCED,
                                                           false, usable ? leaf.c_str() : nullptr, initial.c_str(),
                                                           final_str.c_str());
        l_internal_error("Died due to use of dump_refclk_param_files_for_simulation_and_die=on INI", __LINE__);
    }
    // The order matters. The scan fills the list of PLLs that the check and the insertion read,
    // the check must pass before the netlist is rewired, and the cells are made last so that they
    // also cover the atoms just inserted. The cascade links then look up PLL cells by atom id.
    scan_netlist_for_refclk_atoms();
    if (!do_pll_input_legality_check())
        return false;
    insert_refclk_input_atoms_in_netlist();
    create_refclk_input_cells();
    return create_pll_cascade_links();
}

bool REFCLK_INPUT_GEN6::alter_design()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "REFCLK_INPUT_GEN6::alter_design");
    // Works from the map of input buffers to reference-clock atoms that create_refclk_input_cells
    // fills, so create_design has to have run first. With an empty map it makes no groups and
    // succeeds.
    return create_refclk_group_cells();
}

// ---- Predicates ----

bool REFCLK_INPUT_GEN6::is_lvds_with_refclk_input(CDB_ATOM_NODE* iopll_atom)
{
    if (iopll_atom == nullptr)
        l_internal_error("iopll_atom", __LINE__);
    if (!iopll_atom->is_iopll())
        l_internal_error("iopll_atom->is_iopll()", __LINE__);
    std::vector<CDB_ATOM_NODE*> trees = l_sinks(iopll_atom, k_lvds_clk_oport, 0);
    CUT_ATOM_UTIL::get_atoms_via_atom_oterm(trees, iopll_atom, k_lvds_clk_oport, 1, nullptr, k_hier);
    std::vector<CDB_ATOM_NODE*> driven;
    // A clock tree counts by what it drives, not by being there: a PLL whose LVDS clock tree has
    // nothing on its own clock output gives false.
    for (const CDB_ATOM_NODE* tree : trees)
        if (tree->is_lvds_clock_tree())
            CUT_ATOM_UTIL::get_atoms_via_atom_oterm(driven, tree, k_lvds_tree_oport, 0, nullptr, k_hier);
    return !driven.empty();
}

// ---- Scan, checks, insertion ----

void REFCLK_INPUT_GEN6::scan_netlist_for_refclk_atoms()
{
    // Both containers are rebuilt from the netlist, so a repeated scan leaves no ids from the one
    // before. Without a netlist they simply stay empty.
    m_plls_needing_refclk_atom.clear();
    m_refclk_atom_types.clear();
    if (m_netlist != nullptr) {
        for (CDB_ATOM_NODE* atom : m_netlist->nodes(k_hier)) {
            if (atom->is_refclk_input()) {
                // The value 2 means undecided. The first atom whose path holds the duplicate
                // marker turns it into 1, and the test for 2 spares the path search from then on.
                if (m_previously_rewired == 2 && atom->get_string_hpath().find("~refclk_Duplicate") != std::string::npos)
                    m_previously_rewired = 1;
                m_refclk_atom_types[int(atom->get_id())] = get_refclk_atom_type(atom);
            } else if (atom->is_iopll() &&
                       (is_emif_pll_without_refclk_input(atom) || is_pll_cascade_src_without_refclk_input(atom))) {
                // Ids are kept rather than pointers; the check and the insertion turn them back
                // into atoms with get_atom. The PLLs are handled later in the order in which the
                // netlist gives them here.
                m_plls_needing_refclk_atom.push_back(int(atom->get_id()));
            }
        }
    }
    // A scan that met no duplicate settles the undecided 2 as 0. The force setting also gives 0,
    // and it overrides a 1 that the scan has just found.
    if (m_previously_rewired == 2 || CPLL::s_cpll_force_disable_refclk_network_previously_rewired)
        m_previously_rewired = 0;
}

// Goes through the whole list before it answers, so that one run reports the problems of all
// listed PLLs. One PLL can draw several messages, since the tests are independent of each other.
bool REFCLK_INPUT_GEN6::do_pll_input_legality_check()
{
    // Either setting switches the whole check off. The value is read once, at the first call, and
    // holds for the rest of the process.
    static const bool skip = cfg_is_on("refclk_skip_pll_refclk_check", false) ||
                             cfg_is_on("emif_allow_plls_without_refclk_network", false);
    if (skip)
        return true;
    bool ok = true;
    for (const int id : m_plls_needing_refclk_atom) {
        CDB_ATOM_NODE* pll = get_atom(id);
        CDB_ATOM_NODE* src = l_driver(pll, k_cascade_iport);
        if (src == nullptr || !(src->is_io_ibuf() || src->is_iopll() || src->is_refclk_input())) {
            l_post(MSG_CPLL::E::INVALID_PLL_REFCLK_CONNECTION(),
                   {MSG_CPLL::I::INVALID_PLL_REFCLK_CONNECTION_I0(pll->get_string_hpath())});
            ok = false;
            // Without a driver there is nothing left to test, and the lines below use src without
            // asking. A driver of the wrong kind does go on to the remaining tests.
            if (src == nullptr)
                continue;
        }
        // A PLL may be fed by another PLL only as a cascade; one that still needs a reference
        // clock for a memory interface may not be.
        if (is_emif_pll_without_refclk_input(pll) && src->is_iopll()) {
            l_post(MSG_CPLL::E::INVALID_EMIF_PLL_REFCLK_CONNECTION(),
                   {MSG_CPLL::I::INVALID_EMIF_PLL_REFCLK_CONNECTION_I0(src->get_string_hpath()),
                    MSG_CPLL::I::INVALID_EMIF_PLL_REFCLK_CONNECTION_I1(pll->get_string_hpath())});
            ok = false;
        }
        // The ban on LVDS use is limited to families 54 and 15, and its setting is on unless
        // switched off.
        if (is_lvds_with_refclk_input(pll) && (m_family == 54 || m_family == 15) &&
            cfg_is_on("w20_refclk_tree_prevent_usage_with_lvds", true)) {
            l_post(MSG_CPLL::E::INVALID_LVDS_PLL_REFCLK_CONNECTION(),
                   {MSG_CPLL::I::INVALID_LVDS_PLL_REFCLK_CONNECTION_I0(src->get_string_hpath()),
                    MSG_CPLL::I::INVALID_LVDS_PLL_REFCLK_CONNECTION_I1(pll->get_string_hpath())});
            ok = false;
        }
        // The PLL and its source must lie in the same netlist, whatever kind of atom the source
        // is.
        if (src->get_parent_netlist() != pll->get_parent_netlist()) {
            l_post(MSG_CPLL::E::INVALID_ZHD_PLL_REFCLK_CONNECTION(),
                   {MSG_CPLL::I::INVALID_ZHD_PLL_REFCLK_CONNECTION_I0(pll->get_string_hpath(), src->get_string_hpath())});
            ok = false;
        }
    }
    return ok;
}

void REFCLK_INPUT_GEN6::insert_refclk_input_atoms_in_netlist()
{
    for (const int id : m_plls_needing_refclk_atom) {
        CDB_ATOM_NODE* pll = get_atom(id);
        CDB_ATOM_NODE* refclk = insert_refclk_atom_at_pll_input(pll);
        if (refclk == nullptr)
            l_internal_error(KESTAVON::fmt_sprintf("Unable to connect reference clock to PLL (%s)",
                                                   pll->get_string_hpath().c_str()),
                             __LINE__);
        // Classification has to wait until the atom is wired up, because the type is found by
        // walking from it to a PLL. When two PLLs share one atom, its entry is simply written
        // again under the same id.
        m_refclk_atom_types[int(refclk->get_id())] = get_refclk_atom_type(refclk);
    }
}

// Puts a reference-clock atom between the PLL and its present source and returns it. From an input
// buffer the atom is shared with other PLLs where one exists; from another PLL a new atom is made
// and the cascade is recorded. Null means the PLL has no source, which the caller turns into an
// internal error.
CDB_ATOM_NODE* REFCLK_INPUT_GEN6::insert_refclk_atom_at_pll_input(CDB_ATOM_NODE* pll)
{
    CDB_ATOM_NODE* src = l_driver(pll, k_cascade_iport);
    if (src == nullptr)
        return nullptr;
    if (!src->is_io_ibuf() && !src->is_iopll())
        l_internal_error("src_atom->is_io_ibuf() || src_atom->is_iopll()", __LINE__);
    // Since this ends in an internal error when there is no netlist modifier or no atom comes
    // back, the code after a call uses m_amm freely.
    auto create = [&]() {
        CDB_ATOM_NODE* atom =
            m_amm != nullptr ? m_amm->create(CDB_ATOM_REFCLK_INPUT_ENUM, k_clkout_oport, pll, "refclk") : nullptr;
        if (atom == nullptr)
            l_internal_error("refclk_atom", __LINE__);
        return atom;
    };
    auto feed_pll = [&](CDB_ATOM_NODE* refclk) {
        m_amm->connect(refclk->get_output_term_by_type(k_clkout_oport, 0), pll, k_cascade_iport, 0);
    };
    if (src->is_io_ibuf()) {
        // Lets PLLs on one pin share an atom. If a buffer feeds PLLs A and B directly, handling A
        // creates an atom behind the buffer; when B's turn comes, that atom is found among the
        // sinks and B is hung on its clock output.
        for (CDB_ATOM_NODE* sink : l_sinks(src, k_ibuf_oport)) {
            if (sink->is_refclk_input()) {
                // This path does not go through create, so the modifier needs its own test before
                // it is used.
                if (m_amm == nullptr)
                    l_internal_error("refclk_atom", __LINE__);
                // The PLL's cascade input must be freed from the buffer before the shared atom's
                // clock output is connected to it.
                m_amm->disconnect(pll->get_input_term_by_type(k_cascade_iport, 0), false);
                feed_pll(sink);
                return sink;
            }
        }
        CDB_ATOM_NODE* refclk = create();
        // Moving the connection does two jobs at once: the buffer now drives the new atom's pin
        // input, and the PLL's cascade input is free for the clock output.
        m_amm->move_input(pll, k_cascade_iport, 0, refclk, k_refclk_pin_iport, 0);
        feed_pll(refclk);
        return refclk;
    }
    CDB_ATOM_NODE* refclk = create();
    // These two maps are how create_refclk_cell later learns that the atom was inserted into a
    // cascade and which PLLs lie on either side of it. They go from the new atom to the upstream
    // PLL, and from there to the downstream one.
    m_upstream_pll_to_downstream_pll_map.emplace(int(src->get_id()), int(pll->get_id()));
    m_refclk_to_cascade_src_pll.emplace(int(refclk->get_id()), int(src->get_id()));
    m_amm->connect(src->get_output_term_by_type(k_cascade_oport, 0), refclk, k_cascade_iport, 0);
    m_amm->disconnect(pll->get_input_term_by_type(k_cascade_iport, 0), false);
    feed_pll(refclk);
    return refclk;
}

// ---- Classification and navigation ----

std::vector<CDB_ATOM_NODE*> REFCLK_INPUT_GEN6::plls_in_network(CDB_ATOM_NODE* refclk_atom, bool upstream) const
{
    // Every PLL some simple path of the network reaches is met by one depth-first walk that visits
    // each atom once: the PLLs are the ends of those paths, so no path need be walked twice.
    const int network = l_network_number(refclk_atom);
    std::vector<CDB_ATOM_NODE*> plls;
    // Atoms are marked when they are pushed, not when they are popped, so none can be on the stack
    // twice, and a loop back to the starting atom ends there.
    std::unordered_set<const CDB_ATOM_NODE*> visited{refclk_atom};
    std::vector<CDB_ATOM_NODE*> stack{refclk_atom};
    while (!stack.empty()) {
        CDB_ATOM_NODE* node = stack.back();
        stack.pop_back();
        if (node->is_iopll())
            plls.push_back(node);
        // The walk expands reference-clock atoms of the starting atom's own network and nothing
        // else. A PLL is noted and then treated as an end, so PLLs beyond it in a longer cascade
        // are not reported.
        if (!node->is_refclk_input() || l_network_number(node) != network)
            continue;
        const std::vector<CDB_ATOM_NODE*> next =
            upstream ? CUT_ATOM_UTIL::EXPLORE_ITERM()(node) : CUT_ATOM_UTIL::EXPLORE_OTERM()(node);
        // Pushed in reverse so that the first neighbour is popped first. The order shows in the
        // result: get_refclk_atom_type takes the front element of the downstream list.
        for (auto it = next.rbegin(); it != next.rend(); ++it)
            if (visited.insert(*it).second)
                stack.push_back(*it);
    }
    return plls;
}

// Finds one PLL that belongs to the atom and derives the type from it: memory-interface use if
// that PLL drives a tile controller, cascading otherwise. An upstream PLL is preferred where there
// is one. Finding no PLL is an internal error, so the function is of use only on atoms already
// wired to a network.
REFCLK_TYPE REFCLK_INPUT_GEN6::get_refclk_atom_type(CDB_ATOM_NODE* refclk_atom)
{
    CDB_ATOM_NODE* pll = nullptr;
    if (m_family == 28 || m_family == 29) {
        const std::vector<CDB_ATOM_NODE*> up = plls_in_network(refclk_atom, true);
        // A network may have a single clock source PLL at most. Having none is normal for a clock
        // that comes from a pin, and the downstream side then decides.
        if (up.size() > 1)
            l_internal_error("plls_upstream_of_refclk.size() == 0", __LINE__);
        if (up.size() == 1) {
            pll = up.front();
        } else {
            const std::vector<CDB_ATOM_NODE*> down = plls_in_network(refclk_atom, false);
            if (down.empty())
                l_internal_error("plls_downstream_of_refclk.size() > 0", __LINE__);
            pll = down.front();
        }
    } else {
        // Up the chain first, then down; a chain is at most 16 atoms long either way.
        auto walk = [&](CDB_ATOM_NODE* cur, DB_OUTPUT_PORT_TYPE direction, bool must_find) -> CDB_ATOM_NODE* {
            // Besides limiting the length, the budget ends the walk on a chain that loops back on
            // itself, as no record of visited atoms is kept here.
            int budget = 16;
            while (true) {
                if (cur == nullptr) {
                    if (must_find)
                        l_internal_error("Cannot find PLL atom connected to refclk_input", __LINE__);
                    return nullptr;
                }
                // The driver of the cascade input is looked at before the sink of the clock
                // output, so for an atom sitting between two PLLs the upstream one decides the
                // type.
                CDB_ATOM_NODE* p = l_driver(cur, k_cascade_iport);
                if (p == nullptr)
                    p = CUT_ATOM_UTIL::get_atom_via_atom_oterm(cur, k_clkout_oport, 0, nullptr, k_hier);
                // The next atom is fetched only while nothing has been found; at the end of the
                // chain cur becomes null and the next round handles it.
                if (p == nullptr)
                    cur = get_adjacent_refclk_atom(cur, direction);
                if (--budget == 0)
                    l_internal_error("Cannot find a refclk_input atom connected to a PLL!", __LINE__);
                if (p != nullptr)
                    return p;
            }
        };
        // The upward walk starts at the atom itself and may come back empty. The downward one can
        // therefore start at the neighbour, and since it is the last chance it must find
        // something.
        pll = walk(refclk_atom, k_up_oport, false);
        if (pll == nullptr)
            pll = walk(get_adjacent_refclk_atom(refclk_atom, k_down_oport), k_down_oport, true);
    }
    // The walk returns whatever atom sits on the cascade input or the clock output, so it still
    // has to be shown to be a PLL.
    if (pll == nullptr || !pll->is_iopll())
        l_internal_error("Cannot find PLL atom connected to refclk_input", __LINE__);
    return l_drives_tile_ctrl(pll) ? REFCLK_TYPE_EMIF_BALANCED : REFCLK_TYPE_PLL_CASCADING;
}

// Gives the next atom along the chain in the direction of the given output port, or null at the
// chain's end. The result is not checked to be a reference-clock atom; the next call with it would
// fail if it were not.
CDB_ATOM_NODE* REFCLK_INPUT_GEN6::get_adjacent_refclk_atom(CDB_ATOM_NODE* refclk_atom, DB_OUTPUT_PORT_TYPE port) const
{
    if (refclk_atom == nullptr || !refclk_atom->is_refclk_input())
        l_internal_error("refclk_atom && refclk_atom->is_refclk_input()", __LINE__);
    // The link may use any line of the port, so all indexes are tried and the lowest connected one
    // wins.
    const int width = CUT_ATOM_UTIL::get_port_size(CDB_WYSIWYG_REFCLK_INPUT, port);
    for (int index = 0; index < width; ++index)
        if (CDB_ATOM_NODE* atom = CUT_ATOM_UTIL::get_atom_via_atom_oterm(refclk_atom, port, uint16_t(index), nullptr, k_hier))
            return atom;
    return nullptr;
}

// Returns the PLL whose cascade output starts the network of this atom, and ends in an internal
// error when there is none. Callers have to know beforehand that the atom is part of a cascade, as
// create_pll_cascade_links does with its cascade test.
CDB_ATOM_NODE* REFCLK_INPUT_GEN6::find_upstream_pll(CDB_ATOM_NODE* refclk_atom)
{
    if (refclk_atom == nullptr)
        l_internal_error("refclk_atom_to_duplicate != NULL", __LINE__);
    if (CDB_ATOM_NODE* driver = l_driver(refclk_atom, k_cascade_iport); driver != nullptr && driver->is_iopll())
        return driver;
    if (m_family == 28 || m_family == 29) {
        const std::vector<CDB_ATOM_NODE*> up = plls_in_network(refclk_atom, true);
        // Unlike the classification, which accepts none, this needs exactly one upstream PLL.
        if (up.size() != 1)
            l_internal_error("plls_upstream_of_refclk.size() == 1", __LINE__);
        return up.front();
    }
    // Along the chain's line 3 towards the atom the upstream PLL feeds. A chain linked both ways
    // would lead back to an atom already seen: there is then no upstream PLL.
    std::unordered_set<const CDB_ATOM_NODE*> seen{refclk_atom};
    CDB_ATOM_NODE* cur = refclk_atom;
    while (true) {
        // The walk goes against the signal: from an input to the atom driving it. The up input is
        // tried first and the down input serves when the up one has no source. If neither is
        // driven, the chain has ended without a PLL.
        const CDB_ATOM_ITERM* up = cur->get_input_term_by_type(k_up_iport, 3);
        const CDB_ATOM_OTERM* source = up != nullptr ? up->get_source(k_hier) : nullptr;
        if (source == nullptr) {
            const CDB_ATOM_ITERM* down = cur->get_input_term_by_type(k_down_iport, 3);
            if (down == nullptr)
                l_internal_error("iterm != NULL", __LINE__);
            source = down->get_source(k_hier);
            if (source == nullptr)
                l_internal_error("source_oterm != NULL", __LINE__);
        }
        cur = source->get_atom();
        if (cur == nullptr || !seen.insert(cur).second)
            l_internal_error("upstream_pll != nullptr", __LINE__);
        if (CDB_ATOM_NODE* driver = l_driver(cur, k_cascade_iport); driver != nullptr && driver->is_iopll())
            return driver;
        // The walk can go on only from a reference-clock atom. Another kind of atom that has no
        // PLL on its cascade input is a dead end.
        if (!cur->is_refclk_input())
            l_internal_error("upstream_pll != nullptr", __LINE__);
    }
}

// Returns the PLL fed by this atom or by a later one on its chain. Null can mean a loop, a missing
// down output, or, in families 28 and 29, a network without exactly one downstream PLL, for which
// an error message has been posted already.
CDB_ATOM_NODE* REFCLK_INPUT_GEN6::find_downstream_pll(CDB_ATOM_NODE* refclk_atom)
{
    if (refclk_atom == nullptr)
        l_internal_error("refclk_atom_to_duplicate != NULL", __LINE__);
    std::unordered_set<const CDB_ATOM_NODE*> seen;
    CDB_ATOM_NODE* cur = refclk_atom;
    while (seen.insert(cur).second) {
        // An atom whose clock output goes to a PLL's cascade input ends the search at once, ahead
        // of any look at the chain.
        CDB_ATOM_NODE* d = CUT_ATOM_UTIL::get_atom_via_atom_oterm_iterm(cur, k_clkout_oport, k_cascade_iport);
        if (d != nullptr && d->is_iopll())
            return d;
        if (m_family == 28 || m_family == 29) {
            const std::vector<CDB_ATOM_NODE*> down = plls_in_network(cur, false);
            if (down.size() == 1)
                return down.front();
            l_post(MSG_CPLL::E::TB_INTERLEAVED_IOPLL_CASCADE());
            return nullptr;
        }
        const CDB_ATOM_OTERM* oterm = cur->get_output_term_by_type(k_up_oport, 3);
        if (oterm == nullptr || !oterm->has_fanout(k_hier)) {
            oterm = cur->get_output_term_by_type(k_down_oport, 3);
            if (oterm == nullptr)
                return nullptr;
        }
        if (!oterm->has_fanout_exactly(k_hier, 1))
            l_internal_error("oterm->has_fanout_exactly(1)", __LINE__);
        const CDB_ATOM_ITERM* iterm = oterm->get_first_fanout(k_hier);
        if (iterm == nullptr)
            l_internal_error("iterm != NULL", __LINE__);
        cur = iterm->get_atom();
        if (cur == nullptr)
            l_internal_error("iterm_node != NULL", __LINE__);
    }
    // Back at an atom already walked: the chain loops without reaching a PLL.
    return nullptr;
}

CDB_ATOM_NODE* REFCLK_INPUT_GEN6::find_refclk_input_from_upstream_pll(CDB_ATOM_NODE* upstream_pll)
{
    if (upstream_pll == nullptr)
        l_internal_error("upstream_pll != NULL", __LINE__);
    CDB_ATOM_OTERM* cascade_out = upstream_pll->get_output_term_by_type(k_cascade_oport, 0);
    if (cascade_out == nullptr)
        l_internal_error("cascade_out != NULL", __LINE__);
    CDB_ATOM_NODE* last = nullptr;
    for (CDB_ATOM_FANOUT_ITERATOR<false> it(cascade_out, k_hier); !it.at_end(); ++it) {
        CDB_ATOM_NODE* node = (*it)->get_atom();
        if (node == nullptr)
            l_internal_error("destination_node != NULL", __LINE__);
        last = node;
        for (const auto& [port, index] : {std::pair{k_clkout_oport, 0}, {k_up_oport, 3}, {k_down_oport, 3}}) {
            const CDB_ATOM_OTERM* out = node->get_output_term_by_type(port, uint16_t(index));
            if (out != nullptr && out->has_fanout_exactly(k_hier, 1))
                return node;
        }
    }
    return last;
}

// Collects the ids of all reference-clock atoms linked to the seed, the seed included, by walking
// first the up and then the down direction from it. Whatever the set held before is lost.
void REFCLK_INPUT_GEN6::get_refclk_atom_chain(std::set<int>& chain, int seed_atom_id)
{
    chain.clear();
    CDB_ATOM_NODE* seed = get_atom(seed_atom_id);
    if (seed == nullptr || !seed->is_refclk_input())
        l_internal_error("seed_atom && seed_atom->is_refclk_input()", __LINE__);
    chain.insert(seed_atom_id);
    // The ports cross over: an atom's up output arrives at the down input of the next atom, and
    // its down output at the next one's up input.
    for (const auto& [oport, iport] : {std::pair{k_up_oport, k_down_iport}, {k_down_oport, k_up_iport}}) {
        CDB_ATOM_NODE* cur = seed;
        // The set ends a chain that loops back on itself.
        while (CDB_ATOM_NODE* dst = CUT_ATOM_UTIL::get_atom_via_atom_oterm_iterm(cur, oport, iport)) {
            if (!dst->is_refclk_input())
                l_internal_error("dst_atom->is_refclk_input()", __LINE__);
            // An id that is already present means the chain has closed. The downward walk on such
            // a chain stops at its first step, because the upward one has collected everything.
            if (!chain.insert(int(dst->get_id())).second)
                break;
            cur = dst;
        }
    }
}

// ---- Cells and links ----

void REFCLK_INPUT_GEN6::create_refclk_input_cells()
{
    m_ibuf_to_refclk_atoms.clear();
    // The symbols themselves are not kept. The calls serve to stop the run here if either name is
    // unknown.
    l_symbol("EMIF_GROUP");
    l_symbol("WIREDECK_GROUP");
    // The map holds the atoms found by the scan and those inserted afterwards, so each of them
    // gets its cell here.
    for (const auto& [id, type] : m_refclk_atom_types) {
        CDB_ATOM_NODE* atom = get_atom(id);
        create_refclk_cell(atom, type);
        const CDB_ATOM_ITERM* pin = atom->get_input_term_by_type(k_refclk_pin_iport, 0);
        // An atom fed by a PLL or by its neighbours has no pin connection and is passed over. A
        // pin input that is connected but has no driving atom is an internal error.
        if (pin != nullptr && pin->is_connected(false)) {
            CDB_ATOM_NODE* ibuf = l_driver(atom, k_refclk_pin_iport);
            if (ibuf == nullptr)
                l_internal_error("io_buffer_atom", __LINE__);
            // Buffers alone become keys, each with one entry per atom it feeds, and
            // create_refclk_group_cells makes one group for each key. An atom whose pin is driven
            // by something else starts no group of its own.
            if (ibuf->is_io_ibuf())
                m_ibuf_to_refclk_atoms.emplace(int(ibuf->get_id()), id);
        }
    }
}

// Creates the cell, links it to chain neighbours that have cells, adds the links from the cell to
// itself that its type calls for, and in an inserted cascade groups it with the downstream PLL.
// That last step needs the PLL cells to exist already.
void REFCLK_INPUT_GEN6::create_refclk_cell(CDB_ATOM_NODE* refclk_atom, REFCLK_TYPE type)
{
    if (refclk_atom == nullptr)
        l_internal_error("refclk_atom", __LINE__);
    if (!refclk_atom->is_refclk_input())
        l_internal_error("refclk_atom->is_refclk_input()", __LINE__);
    FPP_CELL* cell = create_cell(PCC_TRANSLATOR::get().symbol(k_refclk_element), refclk_atom);
    if (cell == nullptr)
        l_internal_error("refclk_cell", __LINE__);
    if (!cfg_is_on("tb_refclk_port_hack", false)) {
        // Cells are made one at a time, so a neighbour may not have one yet. Nothing is lost by
        // skipping it: when its turn comes it looks in both directions too and makes the link
        // then. Both branches run the link from the upper cell's down symbol to the lower cell's
        // up symbol.
        if (CDB_ATOM_NODE* up = CUT_ATOM_UTIL::get_atom_via_atom_oterm_iterm(refclk_atom, k_up_oport, k_down_iport)) {
            if (!up->is_refclk_input())
                l_internal_error("refclk_up_atom->is_refclk_input()", __LINE__);
            if (FPP_CELL* up_cell = m_fpp_design->cell_with_payload(up->get_id()))
                FPP_LINK::create_unless_exists(up_cell, m_sym_down, cell, m_sym_up, false);
        }
        if (CDB_ATOM_NODE* down = CUT_ATOM_UTIL::get_atom_via_atom_oterm_iterm(refclk_atom, k_down_oport, k_up_iport)) {
            if (!down->is_refclk_input())
                l_internal_error("refclk_down_atom->is_refclk_input()", __LINE__);
            if (FPP_CELL* down_cell = m_fpp_design->cell_with_payload(down->get_id()))
                FPP_LINK::create_unless_exists(cell, m_sym_down, down_cell, m_sym_up, false);
        }
    }
    if (type == REFCLK_TYPE_EMIF_BALANCED) {
        FPP_LINK::create_unless_exists(cell, m_sym_out3, cell, m_sym_in3, false);
        FPP_LINK::create_unless_exists(cell, m_sym_out2, cell, m_sym_in2, false);
        FPP_LINK::create_unless_exists(cell, m_sym_out1, cell, m_sym_in1, false);
    } else if (type == REFCLK_TYPE_PLL_CASCADING) {
        FPP_LINK::create_unless_exists(cell, m_sym_out3, cell, m_sym_in3, false);
        const auto source = m_refclk_to_cascade_src_pll.find(int(refclk_atom->get_id()));
        // Applies to an atom that insert_refclk_atom_at_pll_input placed behind an upstream PLL
        // and that feeds a PLL directly. Cascading atoms that were in the netlist from the start
        // are not in the map and get no group.
        if (CUT_ATOM_UTIL::get_atom_via_atom_oterm_iterm(refclk_atom, k_clkout_oport, k_cascade_iport) != nullptr &&
            source != m_refclk_to_cascade_src_pll.end()) {
            if (m_fpp_design->cell_with_payload(unsigned(source->second)) == nullptr)
                l_internal_error("upstream_pll_cell", __LINE__);
            const auto downstream = m_upstream_pll_to_downstream_pll_map.find(source->second);
            if (downstream == m_upstream_pll_to_downstream_pll_map.end())
                l_internal_error("downstream_pll_query != m_upstream_pll_to_downstream_pll_map.end()", __LINE__);
            FPP_CELL* downstream_cell = m_fpp_design->cell_with_payload(unsigned(downstream->second));
            if (downstream_cell == nullptr)
                l_internal_error("downstream_pll_cell", __LINE__);
            // The atom's cell and the downstream PLL's cell become children of one new group; the
            // upstream PLL stays outside it.
            FPP_CELL* group = create_cell(m_sym_refclk_pll_group, get_atom_name(refclk_atom) + "~REFCLK_PLL_GROUP");
            l_adopt(group, cell);
            l_adopt(group, downstream_cell);
        }
    }
}

// Links the cells of each upstream and downstream PLL pair, whether reference-clock atoms lie
// between them or the PLLs are wired directly. False means that a downstream PLL could not be
// found for a cascading atom, and it makes create_design fail.
bool REFCLK_INPUT_GEN6::create_pll_cascade_links()
{
    if (m_netlist == nullptr)
        return true;
    const PCC_TRANSLATOR& t = PCC_TRANSLATOR::get();
    const FPP_SYMBOL cascade_out = t.port_symbol(k_cascade_oport, 0);
    const FPP_SYMBOL cascade_in = t.port_symbol(k_cascade_iport, 0);
    const FPP_SYMBOL pin_in = t.port_symbol(k_refclk_pin_iport, 0);
    // Both the cascade input and the pin input of the lower PLL are linked. Several atoms of one
    // chain lead to the same pair of PLLs, and the check for an existing link absorbs the repeats.
    auto link = [&](FPP_CELL* up, FPP_CELL* down) {
        FPP_LINK::create_unless_exists(up, cascade_out, down, cascade_in, false);
        FPP_LINK::create_unless_exists(up, cascade_out, down, pin_in, false);
    };
    for (CDB_ATOM_NODE* atom : m_netlist->nodes(k_hier)) {
        if (atom->is_refclk_input()) {
            if (get_refclk_atom_type(atom) != REFCLK_TYPE_PLL_CASCADING)
                continue;
            // A plain reference clock to a PLL (fed from a clock pin, not a chain) has no
            // upstream PLL: it takes no part in a cascade.
            auto chained = [&](DB_INPUT_PORT_TYPE port) {
                const CDB_ATOM_ITERM* input = atom->get_input_term_by_type(port, 3);
                return input != nullptr && input->get_source(k_hier) != nullptr;
            };
            const bool cascade = l_driver(atom, k_cascade_iport) != nullptr || chained(k_up_iport) ||
                                 chained(k_down_iport) ||
                                 ((m_family == 28 || m_family == 29) && !plls_in_network(atom, true).empty());
            CDB_ATOM_NODE* upstream = cascade ? find_upstream_pll(atom) : nullptr;
            CDB_ATOM_NODE* downstream = find_downstream_pll(atom);
            // The downstream PLL is required even for an atom fed from a pin, although no link is
            // made for it without an upstream one.
            if (downstream == nullptr)
                return false;
            FPP_CELL* up_cell = upstream != nullptr ? m_fpp_design->cell_with_payload(upstream->get_id()) : nullptr;
            FPP_CELL* down_cell = m_fpp_design->cell_with_payload(downstream->get_id());
            if (up_cell != nullptr && down_cell != nullptr)
                link(up_cell, down_cell);
        } else if (atom->is_iopll()) {
            const CDB_ATOM_ITERM* input = atom->get_input_term_by_type(k_cascade_iport, 0);
            const CDB_ATOM_OTERM* source = input != nullptr ? input->get_source(k_hier) : nullptr;
            CDB_ATOM_NODE* upstream = source != nullptr ? source->get_atom() : nullptr;
            // Keeps the direct case apart: the source must be another PLL's cascade output.
            // Reading source is allowed here because upstream could not be non-null without it.
            if (upstream == nullptr || upstream->is_refclk_input() || source->get_port_type() != k_cascade_oport ||
                !upstream->is_iopll())
                continue;
            FPP_CELL* up_cell = m_fpp_design->cell_with_payload(upstream->get_id());
            if (up_cell == nullptr)
                l_internal_error("upstream_pll_cell != NULL", __LINE__);
            FPP_CELL* down_cell = m_fpp_design->cell_with_payload(atom->get_id());
            if (down_cell == nullptr)
                l_internal_error("downstream_pll_cell != NULL", __LINE__);
            link(up_cell, down_cell);
        }
    }
    return true;
}

// Makes one group per input buffer, holding the buffer's I/O cluster and all reference-clock atoms
// of the chains it feeds, links it to the lanes concerned and states how many tiles the network
// needs. False means that a cluster already belonged to another cell.
bool REFCLK_INPUT_GEN6::create_refclk_group_cells()
{
    const FPP_SYMBOL refclk2lane = l_symbol("REFCLK2LANE");
    const FPP_SYMBOL io_tile_lock_id = l_symbol("IO_TILE_LOCK_ID");
    static const bool no_merge_group = cfg_is_on("refclk_dont_add_merge_grp_req_on_refclk_grp_cell", false);
    for (auto it = m_ibuf_to_refclk_atoms.begin(); it != m_ibuf_to_refclk_atoms.end();
         it = m_ibuf_to_refclk_atoms.upper_bound(it->first)) {
        const int ibuf_id = it->first;
        std::set<int> ids;
        const auto [first, last] = m_ibuf_to_refclk_atoms.equal_range(ibuf_id);
        for (auto entry = first; entry != last; ++entry) {
            // A buffer can feed several atoms, and they may lie on the same chain. Uniting the
            // chains in a set counts each atom once.
            std::set<int> chain;
            get_refclk_atom_chain(chain, entry->second);
            ids.insert(chain.begin(), chain.end());
        }
        if (ids.empty())
            l_internal_error("!refclk_atom_ids.empty()", __LINE__);
        // A network of one single atom can be tied to its PLL's merge group. With more atoms that
        // would force atoms meant for different tiles into one, so they are left free.
        const bool merge_mode = ids.size() == 1 && !no_merge_group;

        std::vector<CDB_ATOM_NODE*> dsts;
        // Takes the sinks of the lowest atom id that has any on its clock output; atoms that
        // merely pass the clock along the chain have none. Some atom of the network must feed a
        // PLL.
        for (const int id : ids) {
            dsts = l_sinks(get_atom(id), k_clkout_oport);
            if (!dsts.empty())
                break;
        }
        if (dsts.empty())
            l_internal_error("refclk_dsts.size() > 0", __LINE__);
        CDB_ATOM_NODE* pll = dsts.front();
        if (pll == nullptr || !pll->is_iopll())
            l_internal_error("pll_atom && pll_atom->is_iopll()", __LINE__);
        FPP_CELL* pll_cell = m_fpp_design->cell_with_payload(pll->get_id());
        if (pll_cell == nullptr)
            l_internal_error("pll_cell", __LINE__);
        // The first PLL found stands for the network. The value is used in merge mode alone, where
        // there is just one atom.
        const int merge_group = pll_cell->merge_group();

        // An input buffer the design gave no cell has no cluster either.
        FPP_CELL* ibuf_cell = m_fpp_design->cell_with_payload(unsigned(ibuf_id));
        FPP_CELL* cluster = ibuf_cell != nullptr ? ibuf_cell->ancestor(m_sym_io_cluster) : nullptr;
        if (cluster == nullptr)
            l_internal_error("io_cluster_cell", __LINE__);
        FPP_CELL* group = create_cell(m_sym_refclk_group, MEM_DETAIL::stl_raw_sprintf("REFCLK_GRP"));
        // Each cluster can have one parent. If two buffers of the same cluster both feed
        // reference-clock atoms, the second finds the cluster already adopted by the first one's
        // group. That is reported to the user with the PLL's short path instead of ending in an
        // internal error.
        if (l_parent_cell(cluster) != nullptr) {
            std::string short_path;
            if (pll->get_instance_name() != nullptr)
                pll->get_instance_name()->get_short_hpath(&short_path, 0);
            l_post(MSG_CPLL::E::INVALID_PLL_REFCLK_DEDICATED_PATH_CONNECTION(short_path));
            return false;
        }
        l_adopt(group, cluster);
        cluster->add_requirement(FPP_REQUIREMENT(m_sym_refclk_input_pin, FPP_VAL(), 1, 0));
        cluster->add_module(this);

        int count = 0;
        for (const int id : ids) {
            FPP_CELL* cell = m_fpp_design->cell_with_payload(unsigned(id));
            if (cell == nullptr)
                l_internal_error("refclk_cell", __LINE__);
            // In merge mode the atom joins the PLL's merge group and also carries that group's
            // number as its tile lock id.
            if (merge_mode) {
                cell->design()->add_cell_to_merge_group(merge_group, cell);
                cell->add_requirement(FPP_REQUIREMENT(io_tile_lock_id, FPP_VAL(merge_group), 1, 0));
            }
            l_adopt(group, cell);
            ++count;
        }
        std::vector<FPP_CELL*> lane_cells;
        const int tiles = get_related_lane_cells_and_tile_count(lane_cells, ids);
        for (FPP_CELL* lane : lane_cells) {
            if (lane == nullptr)
                l_internal_error("lane_cell", __LINE__);
            // The link uses the same symbol at both ends and ties the group to every lane cell the
            // network's PLLs serve.
            FPP_LINK::create_unless_exists(group, refclk2lane, lane, refclk2lane, false);
        }
        // A network spans at least the tile of its own site, whatever a negative offset or a pin
        // without lanes makes of the count.
        const int num_tiles = std::max(1, (m_family == 28 || m_family == 29) ? std::max(count, tiles) : tiles);
        // In families 28 and 29 the count is also raised to the number of atoms in the network, so
        // 3 atoms with lanes for 2 tiles ask for 3. Elsewhere the tile count from the lanes stands
        // alone. In both cases the result is at least 1: one tile with an offset of -1 still gives
        // 1.
        group->add_requirement(FPP_REQUIREMENT(m_sym_num_tiles, FPP_VAL(num_tiles), 1, 0));
    }
    return true;
}

// ---- Tile counting ----

int REFCLK_INPUT_GEN6::get_related_lane_cells_and_tile_count(std::vector<FPP_CELL*>& lane_cells,
                                                             const std::set<int>& refclk_ids)
{
    // The default is relaxed except in families 15, 52 and 54. Being static, the choice is made
    // with the family of the first caller and then kept for the whole process.
    static const bool use_relaxed_tile_count =
        cfg_is_on("refclk_relaxed_tile_count", !(m_family == 15 || m_family == 52 || m_family == 54));
    static const int tile_count_offset = cfg_get_int_value("refclk_tile_count_offset", 0);

    lane_cells.clear();
    LANE_MAP lane_map;
    for (const int id : refclk_ids) {
        for (CDB_ATOM_NODE* dst : l_sinks(get_atom(id), k_clkout_oport)) {
            // The entry is made before any lane is found, so a PLL without lanes still appears
            // with an empty set. The relaxed count gives it 0 tiles, while the conservative count
            // still sees its merge group.
            LANE_SET& lanes = lane_map[int(dst->get_id())];
            if (!dst->is_iopll())
                continue;
            for (const CDB_ATOM_NODE* tile_ctrl : l_sinks(dst, k_phy_clk_oport)) {
                if (!tile_ctrl->is_tile_ctrl())
                    continue;
                for (const DB_OUTPUT_PORT_TYPE port : k_lane_oports) {
                    const CDB_ATOM_NODE* lane = CUT_ATOM_UTIL::get_atom_via_atom_oterm(tile_ctrl, port, 0, nullptr, k_hier);
                    if (lane == nullptr)
                        continue;
                    if (!lane->is_io_12_lane())
                        l_internal_error("tile_ctrl_dst->is_io_12_lane()", __LINE__);
                    // Lanes without a cell are left out of both the list and the set, and so count
                    // for nothing below.
                    if (FPP_CELL* cell = m_fpp_design->cell_with_payload(lane->get_id())) {
                        lane_cells.push_back(cell);
                        lanes.insert(cell);
                    }
                }
            }
        }
    }
    const int relaxed = get_relaxed_tile_count_from_lanes(lane_map);
    const int conservative = get_conservative_tile_count_from_lanes(lane_map);
    const int packed = use_relaxed_tile_count ? relaxed : conservative;

    bool all_constrained = false;
    int col = -1;
    const int constrained = get_tile_count_from_constrained_lanes(all_constrained, col, lane_cells);
    // If each lane has a location, the constrained count is taken as it is; otherwise it can only
    // raise the packed count, so 2 packed and 3 constrained give 3. With no lanes at all,
    // all_constrained is true and the result is 0, which the caller lifts to 1.
    int tiles = all_constrained ? constrained : std::max(packed, constrained);

    int rtl = -1;
    bool valid = false;
    get_tile_count_from_rtl_connectivity(&rtl, &valid, lane_cells);
    // The grouping in the design can raise the count and never lowers it.
    if (valid)
        tiles = std::max(tiles, rtl);

    std::vector<int> columns;
    m_refclk_loc_info->get_refclk_col_indices(columns);
    if (columns.empty())
        l_internal_error("!refclk_col_indices.empty()", __LINE__);
    // With the lanes constrained to one column, its number of sites is the limit. While col is
    // still -1, the column with the most sites sets it.
    size_t tallest = 0;
    for (const int key : columns)
        if (col == -1 || key == col)
            tallest = std::max(tallest, m_refclk_loc_info->get_refclk_locs(key).size());
    // The cap comes first and the offset after it: 9 tiles in a column of 7 sites become 7, and an
    // offset of 1 then makes 8.
    return std::min(int(tallest), tiles) + tile_count_offset;
}

// Sorts the lanes into four counts for l_tiles_of_lanes. Address and command lanes are counted one
// by one; data lanes are counted by their DQ group, so several lanes of one group do not count it
// twice. A lane that is neither adds nothing.
void REFCLK_INPUT_GEN6::get_lane_cells_info(int* x36_lanes, int* x18_lanes, int* other_lanes, int* addr_cmd_lanes,
                                            const LANE_SET& lanes) const
{
    const FPP_SYMBOL dq_grp = l_symbol("DQ_GRP");
    const FPP_SYMBOL io_lane = l_symbol("IO_LANE");
    const FPP_SYMBOL dq_x18 = l_symbol("DQ_X18");
    const FPP_SYMBOL dq_x36 = l_symbol("DQ_X36");
    const FPP_SYMBOL lane_type = l_symbol("LANE_TYPE");
    const FPP_SYMBOL addr_cmd_lane = l_symbol("ADDR_CMD_LANE");
    const FPP_SYMBOL dq_x4 = l_symbol("DQ_X4");
    const FPP_SYMBOL rdata_en_src_id = l_symbol("RDATA_EN_SRC_ID");
    const FPP_SYMBOL io_pad = l_symbol("IO_PAD");

    int x36 = 0, x18 = 0, others = 0, addr_cmd = 0;
    // Ordered by id and not by address, which keeps the order of the x4 packing the same from run
    // to run.
    std::set<FPP_CELL*, FPP_LESS_PTR_BY_ID<FPP_CELL>> groups;
    for (FPP_CELL* lane : lanes) {
        if (lane->has_requirement(lane_type, FPP_VAL(addr_cmd_lane)))
            ++addr_cmd;
        else if (FPP_CELL* group = lane->ancestor(dq_grp))
            groups.insert(group);
    }
    std::map<int, std::vector<int>> x4_pads;
    for (FPP_CELL* group : groups) {
        if (group->has_requirement(dq_x36, FPP_VAL())) {
            std::vector<FPP_CELL*> children;
            // Takes the lanes the group really has as children, including any that are not in the
            // given set.
            group->get_children(children, io_lane);
            x36 += int(children.size());
        } else if (group->has_requirement(dq_x18, FPP_VAL())) {
            // An x18 group counts as two lanes, without looking at its children.
            x18 += 2;
        } else if (group->has_requirement(dq_x4, FPP_VAL())) {
            FPP_CELL* lane = group->descendant(io_lane);
            if (lane == nullptr)
                l_internal_error("lane_cell", __LINE__);
            // The x4 groups are gathered by read-enable source, with -1 for those that have none.
            // The key sets the order in which they are packed.
            const FPP_REQUIREMENT* source = lane->requirement(rdata_en_src_id, FPP_VAL());
            const int key = source != nullptr ? source->value().as_int() : -1;
            std::vector<FPP_CELL*> pads;
            group->get_descendants(pads, io_pad);
            x4_pads[key].push_back(int(pads.size()));
        } else {
            ++others;
        }
    }
    // x4 groups share 12-pin lanes through one running pad sum, across read-enable sources; a lane
    // is counted once the sum passes a lane's pins, and the sum then starts again.
    int sum = 0, packed = 0;
    for (const auto& [key, list] : x4_pads) {
        for (const int pads : list) {
            sum += pads;
            // Exactly 12 pads do not close a lane yet: two groups of 6 leave the sum at 12, and
            // the check after the loop counts their single lane.
            if (sum > k_pins_per_lane) {
                ++packed;
                sum = 0;
            }
        }
    }
    if (sum > 0)
        ++packed;
    *x36_lanes = x36;
    *x18_lanes = x18;
    *other_lanes = packed + others;
    *addr_cmd_lanes = addr_cmd;
}

namespace {

// Tiles and the lanes of the partial tile for a, b, c, d lanes (x36, x18, other, address/command).
// When the address/command tile holds everything the sum of the other tiles is negative: no
// further tile is needed then, and the partial tile is the address/command tile itself.
void l_tiles_of_lanes(int* tiles, int* partial, int a, int b, int c, int d)
{
    int sum = 0;
    // Other lanes may fill the free places of the address/command tile. With b=2, c=3, d=3, one
    // other lane goes there and sum is 2+(3+3-4)=4, giving 1+1=2 tiles and no partial one. With
    // c=1, d=2 the sum is -1: 1 tile, and partial is -1 because the remainder keeps the sign.
    if (d >= 1 && d <= 3 && c > 0) {
        sum = a + b + (c + d - k_lanes_per_tile);
        d = k_lanes_per_tile;
    } else if (d >= 1 && d <= 3) {
        // Without other lanes the free places stay empty, as x36 and x18 lanes do not go there.
        // With b=2 and d=3 the result is 2 tiles, and the partial one holds 2 lanes.
        sum = a + b;
    } else {
        if (d > k_lanes_per_tile)
            l_internal_error("lanes_in_addr_cmd_tile <= LANES_PER_TILE", __LINE__);
        // Here d is 0 or a full 4, so the rounding below adds no tile or exactly one for it, and
        // all other lanes need tiles of their own.
        sum = a + b + c;
    }
    *tiles = (d + 3) / 4 + (sum + 3) / 4;
    *partial = sum % 4;
}

} // namespace

void REFCLK_INPUT_GEN6::get_tile_count(int* tiles, int* lanes_in_partial_tile, const LANE_SET& lanes) const
{
    int a = 0, b = 0, c = 0, d = 0;
    get_lane_cells_info(&a, &b, &c, &d, lanes);
    l_tiles_of_lanes(tiles, lanes_in_partial_tile, a, b, c, d);
}

// Rounds each PLL up to whole tiles and shares none between them. PLLs with 5 and 3 data lanes
// need 2+1=3 tiles here, while the conservative count can bring them down to 2 when they are in
// one merge group.
int REFCLK_INPUT_GEN6::get_relaxed_tile_count_from_lanes(const LANE_MAP& lanes) const
{
    int total = 0;
    for (const auto& [pll, set] : lanes) {
        int tiles = 0, partial = 0;
        get_tile_count(&tiles, &partial, set);
        total += tiles;
    }
    return total;
}

// Counts the full tiles of each PLL and then lets the partly used ones share, within one merge
// group. For PLLs with 5 and 3 data lanes there is 1 full tile, and the rests of 1 and 3 lanes fit
// into one more, so the result is 2.
int REFCLK_INPUT_GEN6::get_conservative_tile_count_from_lanes(const LANE_MAP& lanes) const
{
    int total = 0;
    std::set<int> merge_groups;
    std::map<int, std::multiset<int>> partials;
    for (const auto& [pll_id, set] : lanes) {
        const FPP_CELL* pll_cell = m_fpp_design->cell_with_payload(unsigned(pll_id));
        if (pll_cell == nullptr)
            l_internal_error("pll_cell", __LINE__);
        const int group = pll_cell->merge_group();
        // The rests are shared by merge group, so each PLL must have been given one before this
        // runs.
        if (group == -1)
            l_internal_error("pll_merge_group_id != -1", __LINE__);
        merge_groups.insert(group);
        int tiles = 0, part = 0;
        get_tile_count(&tiles, &part, set);
        if (part == 0) {
            total += tiles;
            continue;
        }
        if (part < 0) {
            // The address/command tile holds every lane: it is a whole tile of this PLL's own,
            // shared with nobody.
            total += tiles;
            continue;
        }
        // The partly used tile is taken out of the total here because it comes back as a bin,
        // alone or shared.
        total += tiles - 1;
        if (part >= k_lanes_per_tile)
            l_internal_error("lane_count_for_partially_used_tile < LANES_PER_TILE", __LINE__);
        partials[group].insert(part);
    }
    // Pairs the largest rest with the smallest, with at most two rests to a bin. Rests 1, 1 and 3
    // give 3+1 in one bin and 1 in another, so 2; rests 2 and 3 exceed 4 together and need a bin
    // each.
    int bins = 0;
    for (auto& [group, parts] : partials) {
        while (!parts.empty()) {
            ++bins;
            if (parts.size() == 1) {
                parts.clear();
                continue;
            }
            // There are at least two elements here, so the two iterators differ, and erasing one
            // leaves the other valid.
            const auto largest = std::prev(parts.end());
            const auto smallest = parts.begin();
            if (*largest + *smallest <= k_lanes_per_tile) {
                parts.erase(largest);
                parts.erase(smallest);
            } else {
                parts.erase(largest);
            }
        }
    }
    // PLLs of different merge groups share no tile, so there is at least one tile per group, even
    // where the PLLs have no lanes.
    return std::max(total + bins, int(merge_groups.size()));
}

// Works out how many tiles the lanes with pad locations already take up. Sets all_constrained when
// no lane lacks a location, and col when the span lies in one column; otherwise col keeps the
// caller's value.
int REFCLK_INPUT_GEN6::get_tile_count_from_constrained_lanes(bool& all_constrained, int& col,
                                                             const std::vector<FPP_CELL*>& lane_cells) const
{
    static const bool include_intermediate =
        cfg_is_on("refclk_include_intermediat_unused_tiles_in_constrained_tile_count", true);
    const FPP_SYMBOL io_pad = l_symbol("IO_PAD");
    int lowest = INT_MAX, highest = -1;
    FPP_LOCATION* lowest_pll = nullptr;
    FPP_LOCATION* highest_pll = nullptr;
    size_t count = 0;
    std::set<FPP_LOCATION*, FPP_LESS_PTR_BY_ID<FPP_LOCATION>> sites;
    for (const FPP_CELL* lane : lane_cells) {
        FPP_CELL* grp = l_parent_cell(lane);
        if (grp == nullptr)
            l_internal_error("grp_cell", __LINE__);
        std::vector<FPP_CELL*> pads;
        grp->get_descendants(pads, io_pad);
        FPP_LOCATION* site = nullptr;
        // The first constrained pad found anywhere in the lane's enclosing group gives the site,
        // so one located pad is enough for all lanes of that group.
        for (FPP_CELL* pad : pads)
            if ((site = get_refclk_input_loc_from_constrained_pad(pad)) != nullptr)
                break;
        // A lane without a site is not counted, which makes the comparison at the end clear
        // all_constrained.
        if (site == nullptr)
            continue;
        sites.insert(site);
        const int index = m_refclk_loc_info->get_refclk_loc_index(site);
        FPP_LOCATION* pll_loc = m_refclk_loc_info->get_pll_loc_from_refclk_loc(site);
        if (index < lowest) {
            lowest = index;
            lowest_pll = pll_loc;
        }
        if (index > highest) {
            highest = index;
            highest_pll = pll_loc;
        }
        ++count;
    }
    int result = int(sites.size());
    // Tiles between the outermost sites count as used too: sites 2 and 5 give 5-2+1=4 rather than
    // 2. This works within one column only; across columns the number of distinct sites stands.
    if (include_intermediate && lowest_pll != nullptr && highest_pll != nullptr) {
        FPP_LOCATION* s1 = m_refclk_loc_info->get_refclk_loc_from_pll_loc(lowest_pll);
        FPP_LOCATION* s2 = m_refclk_loc_info->get_refclk_loc_from_pll_loc(highest_pll);
        const int c1 = m_refclk_loc_info->get_refclk_loc_col_idx(s1);
        if (c1 == m_refclk_loc_info->get_refclk_loc_col_idx(s2)) {
            result = m_refclk_loc_info->get_refclk_loc_index(s2) - m_refclk_loc_info->get_refclk_loc_index(s1) + 1;
            col = c1;
        }
    }
    // An empty list also counts as fully constrained, since 0 equals 0.
    all_constrained = lane_cells.size() == count;
    return result;
}

// Derives a tile count from the lane grouping stored on the lane atoms: one tile per tile group
// and interface, less those that two interfaces can share. The valid flag tells the caller whether
// to use it.
void REFCLK_INPUT_GEN6::get_tile_count_from_rtl_connectivity(int* tile_count, bool* valid,
                                                             const std::vector<FPP_CELL*>& lane_cells) const
{
    const FPP_SYMBOL addr_cmd_grp = l_symbol("ADDR_CMD_GRP");
    const FPP_SYMBOL tile_ctrl = l_symbol("TILE_CTRL");
    const FPP_SYMBOL emif_group = l_symbol("EMIF_GROUP");
    static const bool preserve_rtl_lane_tile_grouping = cfg_is_on("emif_preserve_rtl_lane_tile_grouping", true);
    if (!preserve_rtl_lane_tile_grouping) {
        *tile_count = -1;
        *valid = false;
        return;
    }
    const bool tb = m_family == 28 || m_family == 29;
    std::set<FPP_CELL*, FPP_LESS_PTR_BY_ID<FPP_CELL>> tile_ctrls;
    std::map<int, int> minimum;   // interface cell id -> smallest data tile group
    std::map<std::pair<int, int>, LANE_SET> tile_groups;
    for (FPP_CELL* lane : lane_cells) {
        const CDB_ATOM_NODE* atom = get_atom_from_fpp_cell(lane);
        FPP_CELL* parent = l_parent_cell(lane);
        if (parent != nullptr && parent->type() == addr_cmd_grp) {
            FPP_CELL* tc = parent->descendant(tile_ctrl);
            if (tc == nullptr)
                l_internal_error("tile_ctrl_cell", __LINE__);
            tile_ctrls.insert(tc);
        }
        // Climbs to the outermost enclosing cell. Its id names the interface if it is an EMIF
        // group; a lane with no parent or with another kind of top cell gets -1.
        FPP_CELL* outer = lane;
        while (FPP_CELL* up = l_parent_cell(outer))
            outer = up;
        const int interface = outer != lane && outer->type() == emif_group ? int(outer->id()) : -1;
        ZTL_BOOL_VECTOR bits;
        // If the first field cannot be read, a second one chosen by family is tried. When both
        // fail, the run stops.
        bool read = cga_current_interface()->get_bitvec_data(atom, CGA_BITVEC_LANE_TILE_GROUP, &bits);
        if (!read)
            read = cga_current_interface()->get_bitvec_data(
                atom, tb ? CGA_BITVEC_LANE_TILE_GROUP_TB : CGA_BITVEC_LANE_TILE_GROUP_ALT, &bits);
        if (!read)
            l_internal_error("enum_valid", __LINE__);
        if (bits.empty())
            l_internal_error("!empty()", __LINE__);
        int v = 0;
        // Builds a number from at most the lowest 9 bits. The key below drops the last three of
        // them, so lanes with 16 to 23 all fall into tile group 2 of their interface.
        for (size_t bit = 0; bit < std::min<size_t>(9, bits.size()); ++bit)
            if (bits.get_bit(bit))
                v |= 1 << bit;
        // Lanes outside an interface add no tile group, though their stored grouping has been read
        // and checked like the others.
        if (interface == -1)
            continue;
        // Starts at a full tile. An interface that has nothing but address/command groups keeps
        // the 4 and so can never be merged with another one.
        minimum[interface] = k_lanes_per_tile;
        tile_groups[{v >> 3, interface}].insert(lane);
    }
    for (const auto& [key, lanes] : tile_groups) {
        if (lanes.empty())
            l_internal_error("!lanes.empty()", __LINE__);
        // The first lane speaks for its whole tile group. Address/command groups do not lower the
        // minimum, so the value left is the size of the interface's smallest data group.
        const FPP_CELL* parent = l_parent_cell(*lanes.begin());
        if (parent == nullptr || parent->type() != addr_cmd_grp)
            minimum[key.second] = std::min(minimum[key.second], int(lanes.size()));
    }
    int merges = 0;
    // Pairs interfaces whose smallest groups fit into one tile, choosing the tightest fit. With
    // minima 1, 2 and 3 in that order, 1 goes with 3 at slack 0 and not with 2 at slack 1, which
    // makes one merge and leaves 2 alone.
    while (minimum.size() > 1) {
        const auto a = minimum.begin();
        auto best = minimum.end();
        int best_slack = INT_MAX;
        for (auto b = std::next(a); b != minimum.end(); ++b) {
            const int slack = k_lanes_per_tile - a->second - b->second;
            if (slack >= 0 && slack < best_slack) {
                best_slack = slack;
                best = b;
            }
        }
        if (best != minimum.end()) {
            ++merges;
            minimum.erase(best);
        }
        // The first interface goes whether or not it found a partner, so the loop always ends and
        // each interface is merged at most once.
        minimum.erase(a);
    }
    const int count = int(tile_groups.size()) - merges;
    for (const FPP_CELL* tc : tile_ctrls) {
        // In families 28 and 29 no tile controller is examined, so the count is delivered but
        // never marked valid.
        if (tb)
            continue;
        ZTL_ENUM_BASE mode;
        const CGA_ENUM_DATA_ENUM field =
            (m_family == 15 || m_family == 54) ? CGA_ENUM_TILE_CTRL_MODE_GEN6 : CGA_ENUM_TILE_CTRL_MODE;
        if (!cga_current_interface()->get_enum_data(get_atom_from_fpp_cell(tc), field, &mode))
            l_internal_error("enum_valid", __LINE__);
        // One tile controller in mode 3 is enough to make the count valid. Otherwise the same
        // count is returned with valid false.
        if (mode.get_int_value() == 3) {
            *tile_count = count;
            *valid = true;
            return;
        }
    }
    *tile_count = count;
    *valid = false;
}

// Gives, for each PLL that the atoms feed, the reference-clock site belonging to the PLL's
// location, and notes which PLL sits at that location. Each PLL must have a location by constraint
// or by placement, or the run stops.
void REFCLK_INPUT_GEN6::get_refclk_placement_data(
    std::vector<FPP_LOCATION*>& sites, std::map<FPP_LOCATION*, CDB_ATOM_NODE*, FPP_LESS_PTR_BY_ID<FPP_LOCATION>>& plls,
    const std::set<int>& refclk_ids)
{
    // Only sites is emptied; entries the caller already has in plls stay unless the same location
    // is written again.
    sites.clear();
    for (const int id : refclk_ids) {
        CDB_ATOM_NODE* refclk = get_atom(id);
        if (refclk == nullptr)
            l_internal_error("refclk_atom", __LINE__);
        for (CDB_ATOM_NODE* dst : l_sinks(refclk, k_clkout_oport)) {
            FPP_LOCATION* pll_loc = nullptr;
            FPP_REGION_CONSTRAINT constraint;
            // A location constraint comes before the cell's present location, which is consulted
            // only when the constraint is missing or names no single location.
            if (m_location_constraints != nullptr && m_location_constraints->get_region_constraint(dst, constraint))
                pll_loc = constraint.location();
            if (pll_loc == nullptr) {
                const FPP_CELL* cell = m_fpp_design->cell_with_payload(dst->get_id());
                if (cell == nullptr)
                    l_internal_error("pll_cell", __LINE__);
                pll_loc = cell->location();
                if (pll_loc == nullptr)
                    l_internal_error("pll_loc", __LINE__);
            }
            FPP_LOCATION* site = m_refclk_loc_info->get_refclk_loc_from_pll_loc(pll_loc);
            if (site == nullptr)
                l_internal_error("refclk_loc", __LINE__);
            // One site is added per PLL connection, so the list can hold a site twice if two PLL
            // locations map to it. The map is keyed by PLL location and keeps the last PLL seen
            // there.
            sites.push_back(site);
            plls[pll_loc] = dst;
        }
    }
}
