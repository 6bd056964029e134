// Generation-8 reference-clock input rotation and the placement-dependent index of placed I/O PLLs.
// Reports under the module's source name; the row-size check under the header source it has.
#include "cpll_gen8.h"

#include "cpll_port_kinds.h"
#include "cpll_util.h"
#include "kestavon_fmt.h"
#include "msg_vdebug.h"

#include <amm/amm_atom_mod_utility.h>
#include <cdb/cdb_atom_node.h>
#include <cga/cga_interface.h>
#include <cut/cut_atom_safe_set.h>
#include <dev/dev_device.h>
#include <dsym/dsym.h>
#include <dygr/dygr_place_info.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>
#include <gen/mem_initializer.h>
#include <pcc/pcc_env.h>
#include <pcc/pcc_port_rotation_util.h>
#include <pcc/pcc_translator.h>

#include <algorithm>
#include <map>
#include <utility>

namespace {

// Keeps I/O PLL atoms in step with two placer results: which reference-clock input a signal ends
// up on, and where the PLL sits. create_port_rotators hands each I/O PLL location a rotator over
// the four inputs, with update_iopll_atom_after_input_rotation as its callback; that callback
// rewrites the clock-source selectors that named the moved input.
// set_placement_dependent_attributes needs cells already on their locations. It writes 0 for
// fabric sites, then groups the other sites into rows by y, orders them by x, applies the swaps
// for the row and writes numbers derived from the final positions.
const MEM_INITIALIZER s_mem_initializer("CPLL");

constexpr const char* k_source = "periph/cpll/cpll_gen8";
// The row-size check is host header code compiled into the library.
constexpr const char* k_row_check_source = "periph/h/emif_export";

[[noreturn]] void l_internal_error(const char* text, int line) { cpll_internal_error(text, k_source, line); }

using namespace CPLL_PORTS;   // the kinds the generation files share
// Also fixes the selector range: inputs 0 to 3 stand for values 0 to 3, and a selector outside it
// is an internal error after a rotation.
constexpr unsigned short k_num_refclk_inputs = 4;
constexpr CGA_INT_DATA_ENUM k_placement_index_field = CGA_INT_DATA_ENUM(482);
constexpr int k_swap_everything_base_device = 590;

using INPUT_PORT = std::pair<DB_INPUT_PORT_TYPE, unsigned short>;

// The reference-clock inputs that rotate, 3164[0..3]; the position of each is the clock-input
// selector value that stands for it.
std::vector<INPUT_PORT> l_refclk_ports()
{
    std::vector<INPUT_PORT> ports;
    for (unsigned short i = 0; i < k_num_refclk_inputs; ++i)
        ports.emplace_back(k_refclk_iport, i);
    return ports;
}

// Which clock-input selector value stands for which reference-clock input.
std::map<INPUT_PORT, int> l_iopll_refclk_rotation_map()
{
    std::map<INPUT_PORT, int> map;
    const std::vector<INPUT_PORT> ports = l_refclk_ports();
    // The value is the position in the list, not the port index. The two agree as long as
    // l_refclk_ports lists the inputs in index order, so reordering that list would change the
    // selector values written.
    for (size_t i = 0; i < ports.size(); ++i)
        map.emplace(ports[i], static_cast<int>(i));
    return map;
}

// Translates the stored selector back to an input and, if that is the input the signal left,
// stores the number of the input it moved to. For a move from input 1 to input 3, a selector of 1
// becomes 3 and a selector of 0 stays 0.
void update_refclk_select_clkin_parameter_after_rotation(CDB_ATOM_NODE* iopll, CGA_ENUM_DATA_ENUM field,
                                                         const AMM_CONNECTION& old_connection,
                                                         const AMM_CONNECTION& new_connection)
{
    if (iopll == nullptr)
        l_internal_error("iopll != NULL", __LINE__);
    if (!iopll->is_iopll())
        l_internal_error("iopll->is_iopll()", __LINE__);
    const std::map<INPUT_PORT, int> iopll_refclk_rotation_map = l_iopll_refclk_rotation_map();
    // With no source atom on one side there is no signal whose selector must follow, so the atom
    // stays as it is and its selector is not even read.
    if (old_connection.src_atom == nullptr || new_connection.src_atom == nullptr)
        return;
    ZTL_ENUM_TYPE<CDB_IOPLL_CLKIN_SRC_ENUM> value;
    const bool enum_valid = cga_current_interface()->get_enum_data(iopll, field, &value);
    if (!enum_valid)
        l_internal_error("enum_valid", __LINE__);
    // The map is keyed by input, so the reverse question needs a scan. Its values are distinct,
    // hence at most one entry fits.
    const auto old_iter = std::find_if(iopll_refclk_rotation_map.begin(), iopll_refclk_rotation_map.end(),
                                       [&](const auto& entry) { return entry.second == value.get_int_value(); });
    if (old_iter == iopll_refclk_rotation_map.end())
        l_internal_error("old_iter != iopll_refclk_rotation_map.end()", __LINE__);
    // A selector that named another input keeps its value.
    if (old_iter->first != INPUT_PORT(old_connection.iport_type, old_connection.iport_index))
        return;
    // Reached only when the selector must change, so the new port is checked just in that case.
    const auto new_iter =
        iopll_refclk_rotation_map.find(INPUT_PORT(new_connection.iport_type, new_connection.iport_index));
    if (new_iter == iopll_refclk_rotation_map.end())
        l_internal_error("new_iter != iopll_refclk_rotation_map.end()", __LINE__);
    cga_current_interface()->set_enum_data(iopll, field, new_iter->second);
}

// Callback of the rotators made below. The PLL is the destination atom of the old connection, and
// the type check makes sure that the moved port is a reference clock before a selector is touched.
void update_iopll_atom_after_input_rotation(const AMM_CONNECTION& old_connection, const AMM_CONNECTION& new_connection)
{
    if (old_connection.dst_atom == nullptr)
        l_internal_error("old_connection.dst_atom != NULL", __LINE__);
    if (!old_connection.dst_atom->is_iopll())
        l_internal_error("old_connection.dst_atom->is_iopll()", __LINE__);
    if (old_connection.iport_type != k_refclk_iport)
        l_internal_error("old_connection.iport_type == DB_IPORT_REFCLK", __LINE__);
    msg_vdebug_impl(2, "%s",
                    KESTAVON::fmt_sprintf("CPLL_GEN8: Rotated IOPLL_REFCLK_SELECT %d iterm %s[%u] to %s[%u]",
                                          int(old_connection.dst_atom->get_id()),
                                          dsym_enum_to_string(old_connection.iport_type, 1).c_str(),
                                          unsigned(old_connection.iport_index),
                                          dsym_enum_to_string(new_connection.iport_type, 1).c_str(),
                                          unsigned(new_connection.iport_index))
                        .c_str());
    // The two source fields are handled independently: a move may change one, both or neither.
    update_refclk_select_clkin_parameter_after_rotation(old_connection.dst_atom, CGA_ENUM_IOPLL_CLKIN_0_SRC,
                                                        old_connection, new_connection);
    update_refclk_select_clkin_parameter_after_rotation(old_connection.dst_atom, CGA_ENUM_IOPLL_CLKIN_1_SRC,
                                                        old_connection, new_connection);
}

// A row's neighbour swaps before numbering: pairs (first, second) of positions, by row size.
struct ROW_SWAPS {
    // Compared for equality with the row's length; a size without an entry would be numbered in
    // plain x order.
    size_t size;
    std::vector<std::pair<size_t, size_t>> swaps;   // on every row of that size
    std::vector<std::pair<size_t, size_t>> above;   // on rows above the bottom row only
};

// Positions count from 0 in ascending x. Eight sites are taken in the order 1,0,3,2,4,5,6,7.
// Twelve sites above the bottom row give 1,0,3,2,5,4,7,6,8,9,10,11, while in the bottom row 6 and
// 7 stay in place. The pairs of an entry do not overlap, so the order in which they are applied is
// of no consequence.
const ROW_SWAPS k_row_swaps[] = {
    {4, {}, {}},
    {6, {}, {{0, 1}}},
    {8, {{0, 1}, {2, 3}}, {}},
    {12, {{0, 1}, {2, 3}, {4, 5}}, {{6, 7}}},
};
// Reaches position 3 at most, which exists in the shortest row the size check accepts.
const std::vector<std::pair<size_t, size_t>> k_base_device_590_swaps = {{0, 1}, {2, 3}};

} // namespace

// ---- Rotators ----

void CPLL_GEN8::create_port_rotators()
{
    if (m_fpp_device == nullptr)
        l_internal_error("m_fpp_device != NULL", __LINE__);
    // One list serves all locations, fabric sites included: there is no test for the kind of site
    // here. The locations must have been created before.
    const std::vector<INPUT_PORT> ports = l_refclk_ports();
    for (FPP_LOCATION* location : m_fpp_device->get_locations(iopll_type()))
        create_input_port_rotators(ports, location);
}

// Collects one routing node per port. The nodes are pushed in the order of the ports, so entry i
// of both lists means the same input when they go to the rotator.
void CPLL_GEN8::create_input_port_rotators(std::vector<std::pair<DB_INPUT_PORT_TYPE, unsigned short>> ports,
                                           FPP_LOCATION* location)
{
    const PCC_TRANSLATOR& translator = PCC_TRANSLATOR::get();
    std::vector<FPP_RR_NODE*> nodes;
    for (const auto& [kind, index] : ports) {
        // The translation yields a pair: which ancestor of the PLL location holds the port, and
        // the port's name there. The node therefore has to be asked of that ancestor, not of the
        // PLL location itself.
        const PCC_TRANSLATOR::PORT_TRANSLATION t = translator.translate_port(DEV_ELEMENT_IOPLL, kind, index);
        FPP_LOCATION* port_location = location->ancestor(t.first);
        if (port_location == nullptr)
            l_internal_error("port_location != NULL", __LINE__);
        FPP_RR_NODE* rr_node = port_location->rr_node(t.second);
        if (rr_node == nullptr)
            l_internal_error("rr_node", __LINE__);
        nodes.push_back(rr_node);
    }
    // The rotator covers this one location, so inputs are exchanged within a PLL and not between
    // PLLs.
    PCC_PORT_ROTATION_UTIL* rotator = PCC_PORT_ROTATION_UTIL::create_input_ports_rotator(
        m_amm, nodes, {location}, ports, update_iopll_atom_after_input_rotation);
    if (rotator == nullptr)
        l_internal_error("rotator", __LINE__);
    add_iterm_port_rotator(rotator);
}

// ---- Placement-dependent index ----

bool CPLL_GEN8::set_placement_dependent_attributes()
{
    if (m_fpp_device == nullptr)
        l_internal_error("m_fpp_device != NULL", __LINE__);
    if (m_place_info == nullptr)
        l_internal_error("m_place_info != NULL", __LINE__);
    const PFLOW_ENV* flow = PFLOW_ENV::get();
    // A cell's payload is the id of its atom.
    const auto atom_of = [flow](const FPP_CELL* cell) { return flow->get_atom_by_id(cell->payload()); };
    const auto place_block = [this](const FPP_LOCATION* location) {
        const DYGR_PLACE_BLOCK* block = m_place_info->get_place_block(get_gid_from_fpp_location(location));
        if (block == nullptr)
            l_internal_error("place_block != NULL", __LINE__);
        return block;
    };

    // Gathers the outcome of the writes. The &= form still evaluates its right side after a
    // failure, so one refused write does not keep the remaining atoms from getting their value.
    bool ok = true;
    // The ordering of the map matters: its first key is the lowest y, which is taken as the bottom
    // row below.
    std::map<uint16_t, std::vector<FPP_LOCATION*>> rows;
    for (FPP_LOCATION* location : m_fpp_device->get_locations(iopll_type())) {
        const unsigned gid = get_gid_from_fpp_location(location);
        // Fabric sites stay out of the rows, so they neither use up a number nor count towards the
        // row size.
        if (is_fabric_site(gid)) {
            // The cells of a merge group share their site until the merge that follows this step:
            // each gets the site's value, and the atom the merge keeps carries it on.
            for (const FPP_CELL* cell : location->get_cells())
                ok &= CUT_ATOM_SAFE_SET::safe_set_int_data(atom_of(cell), k_placement_index_field, 0, false);
            continue;
        }
        rows[place_block(location)->get_y()].push_back(location);
    }
    // The fallback value has no effect: without rows the numbering loop does not run.
    const uint16_t bottom = rows.empty() ? 0xFFFF : rows.begin()->first;

    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        l_internal_error("device != NULL", __LINE__);
    const bool base_device_590 = device->get_basic_info()->get_base_device_enum() == k_swap_everything_base_device;

    for (auto& [y, locations_list] : rows) {
        // The device hands out locations in its own order; the swap tables are meaningful only for
        // positions sorted from low to high x.
        std::sort(locations_list.begin(), locations_list.end(), [&](const FPP_LOCATION* a, const FPP_LOCATION* b) {
            return place_block(a)->get_x() < place_block(b)->get_x();
        });
        const size_t n = locations_list.size();
        // Must come before the swaps, which index the list without a bounds check. It calls the
        // shared error function directly because it reports under another source name.
        if (!(locations_list.empty() || n == 4 || n == 6 || n == 8 || n == 12))
            cpll_internal_error("locations_list.empty() || locations_list.size() == 4 || locations_list.size() == 6 || "
                                "locations_list.size() == 8 || locations_list.size() == 12",
                                k_row_check_source, __LINE__);
        // Exchanges entries of the list only; the sites and their cells stay where they are, and
        // just the numbers they receive change.
        const auto swap_all = [&](const std::vector<std::pair<size_t, size_t>>& swaps) {
            for (const auto& [a, b] : swaps)
                std::swap(locations_list[a], locations_list[b]);
        };
        // Takes the place of the table rather than adding to it, and makes no difference between
        // the bottom row and the others.
        if (base_device_590) {
            swap_all(k_base_device_590_swaps);   // whatever the row's size
        } else {
            for (const ROW_SWAPS& row : k_row_swaps)
                if (row.size == n) {
                    swap_all(row.swaps);
                    if (y != bottom)
                        swap_all(row.above);
                }
        }
        // Numbering starts again in each row, so sites of different rows can hold equal values.
        // The values run 13, 29, 45 and so on, up to 16 * 12 - 3 = 189. In a row of eight on other
        // base devices, the left-most site is swapped to second place and gets 29, its right
        // neighbour 13.
        int k = 1;
        for (const FPP_LOCATION* location : locations_list) {
            // Every site uses up its number, placed or not; merged cells share it.
            for (const FPP_CELL* cell : location->get_cells())
                ok &= CUT_ATOM_SAFE_SET::safe_set_int_data(atom_of(cell), k_placement_index_field, 16 * k - 3, true);
            ++k;
        }
    }
    return ok;
}
