// The tie-off module after placement: each shared tie-off cell split into one cell per clock
// sector and partition, the sector of a PLL taken from the last spine tap on its routed DPRIO
// clock.
#include "cpll_lcell.h"

#include "cpll_lcell_internal.h"

#include <amm/amm_atom_mod_utility.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cfg/cfg.h>
#include <clk/clk_block_db.h>
#include <cut/cut_atom_util.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dev/dev_global_id.h>
#include <dloc/dloc.h>
#include <dygr/dygr_place_block_hierarchy_info.h>
#include <dygr/dygr_place_info.h>
#include <dygr/dygr_route_info.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>
#include <fpp/fpp_route.h>
#include <pcc/pcc_env.h>
#include <pcc/pcc_export.h>
#include <pcc/pcc_translator.h>

#include <boost/container_hash/hash.hpp>
#include <boost/range/adaptor/filtered.hpp>

#include <algorithm>

// After placement, the PLLs on a shared tie-off cell are regrouped by the clock sector their
// routed clock arrives in, and each group gets cells of its own. The stage entry calls the split,
// which first makes sure that every PLL has a placer cell, then builds the whole sector table from
// the routes, and only then edits the netlist. The table depends on m_partition_map from the
// insertion stage: a PLL whose driver is not the cell recorded there is left out. This hash lets a
// coordinate pair serve as the table's key; its order is arbitrary, so the split sorts the sectors
// before it makes cells.
size_t CPLL_LCELL::SECTOR_HASH::operator()(const SECTOR& s) const
{
    size_t seed = 0;
    boost::hash_combine(seed, s.first);
    boost::hash_combine(seed, s.second);
    return seed;
}

bool CPLL_LCELL::post_process_legal_placement()
{
    if (!cfg_is_on(k_master_key, true))
        return true;
    // The flag is tested before the call, so a finished split costs no further walk of the
    // netlist. A deferred split returns false and leaves the flag clear.
    if (cfg_is_on(k_split_key, true) && !m_split_done && split_lcell_per_sector())
        m_split_done = true;
    // While the split has not succeeded, the next call tries again.
    return true;
}

bool CPLL_LCELL::split_lcell_per_sector()
{
    // The whole netlist is checked before the first edit, so the split happens for all PLLs or for
    // none. Without this check get_sectors_for_plls could stop with an internal error on a PLL
    // that has no cell yet. PLLs that are not modifiable also hold the split back here, although
    // the later walk skips them.
    for (CDB_ATOM_NODE* atom : m_netlist->nodes(CDB_TRAVERSE_HIERARCHY))
        if (!pll_has_fpp_cell(atom)) {
            l_debug("PLL DPRIO CLK split per sector deferred: PLL %u has no placer cell", atom->get_id());
            return false;
        }
    // The table must be complete before any PLL is rewired, because it is built from the present
    // drivers and routes, and the loop below replaces those drivers.
    const SECTOR_TABLE table = get_sectors_for_plls();

    // The table's order is the hash's: ascending sectors make the new cells' ids repeat.
    std::vector<SECTOR> sectors;
    sectors.reserve(table.size());
    for (const auto& [sector, plls] : table)
        sectors.push_back(sector);
    // Pairs compare by x first and then by y, so (1, 5) comes before (2, 0).
    std::sort(sectors.begin(), sectors.end());

    for (const SECTOR& sector : sectors) {
        const auto [x, y] = sector;
        const std::string suffix = "_" + std::to_string(x) + "_" + std::to_string(y);
        // The counter and the map start afresh for each sector; the coordinates in the suffix keep
        // the names apart. A partition with PLLs in two sectors therefore gets two cells, and the
        // first cell of sector (3, 7) is named "dprio_tieoff_lutmask_3_7__0".
        unsigned k = 0;
        std::unordered_map<std::string, CDB_ATOM_NODE*> cells;   // partition key -> this sector's cell
        for (CDB_ATOM_NODE* pll : table.at(sector)) {
            const std::string key = l_partition_key(pll);
            auto entry = cells.find(key);
            if (entry == cells.end()) {
                l_debug("PLL DPRIO CLK requires new LCELL for sector_coords (%i, %i); basing off of PLL: %u; for "
                        "partition: %s",
                        x, y, pll->get_id(), key.c_str());
                entry = cells.emplace(key, create_lcell_atom(pll, suffix + "__" + std::to_string(k))).first;
                ++k;
            }
            CDB_ATOM_NODE* cell = entry->second;
            l_debug("PLL DPRIO CLK connecting PLL %u to per-sector LCELL %u for sector_coords (%i, %i)", pll->get_id(),
                    cell != nullptr ? cell->get_id() : 0u, x, y);
            disconnect_pll_dprio(pll);
            connect_lcell_to_pll(cell, pll);
        }
    }

    // A shared cell whose PLLs all went to sector cells drives nothing now. Its entry stays, null:
    // nothing may reach the deleted atom through it.
    for (auto& [key, shared] : m_partition_map) {
        // A shared cell that still drives something is kept, for example when a PLL on it was not
        // modifiable and so was not moved.
        if (shared == nullptr || shared->has_fanout(CDB_TRAVERSE_HIERARCHY))
            continue;
        if (m_amm == nullptr)
            l_internal_error("m_amm != NULL", __LINE__);
        // The entry is cleared only when the deletion reports success; otherwise it still points
        // to the cell. The loop variable is a reference, so the null is written into the map
        // itself.
        if (m_amm->delete_atom(shared, false, false))
            shared = nullptr;
    }
    return true;
}

// Changes nothing in the netlist. Each sector's list follows the order of the netlist walk, which
// in turn decides the numbers of the new cells.
CPLL_LCELL::SECTOR_TABLE CPLL_LCELL::get_sectors_for_plls()
{
    SECTOR_TABLE table;
    const FPP_SYMBOL dprio_port = PCC_TRANSLATOR::get().port_symbol(k_dprio_clk, 0);
    const auto plls = m_netlist->nodes(CDB_TRAVERSE_HIERARCHY) | boost::adaptors::filtered(&l_is_pll);
    for (CDB_ATOM_NODE* pll : plls) {
        if (!pll->is_modifiable())
            continue;
        CDB_ATOM_NODE* driver = CUT_ATOM_UTIL::get_atom_via_atom_iterm(pll, k_dprio_clk, 0, false, nullptr,
                                                                      CDB_TRAVERSE_HIERARCHY);
        const auto shared_entry = m_partition_map.find(l_partition_key(pll));
        // A partition without an entry and an entry cleared by an earlier deletion both end up as
        // null here, and the test below rejects both.
        CDB_ATOM_NODE* shared = shared_entry == m_partition_map.end() ? nullptr : shared_entry->second;
        const auto is_modifiable_lut = [](const CDB_ATOM_NODE* a) {
            return a != nullptr && a->is_lcell_comb() && a->is_modifiable();
        };
        // Only PLLs that their own partition's shared cell drives are split.
        if (!is_modifiable_lut(driver) || !is_modifiable_lut(shared) || driver->get_id() != shared->get_id())
            continue;
        l_debug("PLL DPRIO CLK found common lcell atom: %u, for PLL: %u", shared->get_id(), pll->get_id());

        if (m_fpp_design == nullptr)
            l_internal_error("m_fpp_design != NULL", __LINE__);
        // From here the path runs from the atom to its placed cell, the cell's location, the
        // routing node of the clock port, a link through that node and that link's route. A gap at
        // any step is an internal error, since skipping the PLL would leave it on the shared cell
        // unnoticed.
        const FPP_CELL* pll_cell = m_fpp_design->cell_with_payload(pll->get_id());
        if (pll_cell == nullptr)
            l_internal_error("pll_cell", __LINE__);
        const FPP_LOCATION* pll_loc = pll_cell->location();
        if (pll_loc == nullptr)
            l_internal_error("pll_loc", __LINE__);
        FPP_RR_NODE* fanin_rr = pll_loc->rr_node(dprio_port);
        if (fanin_rr == nullptr)
            l_internal_error("fanin_rr", __LINE__);
        const FPP_LINK* link = fpp_get_a_link_routed_through(fanin_rr);
        if (link == nullptr)
            l_internal_error("fanin_link", __LINE__);
        std::vector<FPP_RR_NODE*> fanin_rrs;
        fpp_get_route(link, fanin_rrs);
        if (fanin_rrs.empty())
            l_internal_error("fanin_rrs.size() > 0", __LINE__);
        const std::optional<SECTOR> sector = get_sector_from_route(fanin_rrs);
        if (!sector) {
            const std::string text = KESTAVON::fmt_sprintf("Could not find sector coords for PLL atom: %u", pll->get_id());
            l_internal_error(text.c_str(), __LINE__);
        }
        // Indexing creates the sector's list at its first PLL, so no sector in the table has an
        // empty list.
        table[*sector].push_back(pll);
    }
    return table;
}

std::optional<CPLL_LCELL::SECTOR> CPLL_LCELL::get_sector_from_route(std::vector<FPP_RR_NODE*>& route)
{
    DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        l_internal_error("DMGR_UTILITY::get_current_device()", __LINE__);
    const DEV_DIE_INFO* die = device->get_die_info();
    const DYGR_PLACE_INFO* place_info = die->get_place_info();
    const DYGR_ROUTE_INFO* route_info = die->get_route_info();
    const DEV_PART_ENUM part = PFLOW_ENV::get()->get_chip()->get_part_enum();
    // A location translator is created only for a real part that has none yet; the invalid and
    // generic part values are passed over.
    if (part != DEV_PART_INVALID && part != DEV_PART_GENERIC && dloc_get_translator(part) == nullptr)
        dloc_create_translator(part);

    // The last tap before the PLL is the one of the PLL's own sector.
    for (auto it = route.rbegin(); it != route.rend(); ++it) {
        // A node without a routing element, a place block or a top-level block is merely passed
        // over, and the scan goes on towards the source. With spine taps at positions 2 and 5 of
        // an eight-node route, the scan starts at 7 and stops at 5.
        const unsigned gid = PCC::gid_from_rr_node(*it);
        if (gid == DEV_ILLEGAL_GLOBAL_ID)
            continue;
        const unsigned block = route_info->get_blc_place_block_gid(gid);
        if (block == DEV_ILLEGAL_GLOBAL_ID)
            continue;
        const unsigned top = place_info->get_block_hierarchy()->get_top_level_block(block);
        if (top == DEV_ILLEGAL_GLOBAL_ID)
            continue;
        if (place_info->get_place_block(top) == nullptr)
            l_internal_error("top_level_place_block", __LINE__);
        if (place_info->get_element_enum(top) != k_spine_tap_element)
            continue;
        l_debug("PLL DPRIO CLK spine tap fanin_gid: %u, place_block_gid: %u, top_level_place_block_gid: %u", gid, block,
                top);
        const DYGR_ROUTE_ELEMENT* re_elem = route_info->get_route_element(gid);
        if (re_elem == nullptr)
            l_internal_error("re_elem", __LINE__);
        const CLK::BLOCK_DB* clk_block_db_ptr = CLK::obtain_block_db(device, false);
        if (clk_block_db_ptr == nullptr)
            l_internal_error("clk_block_db_ptr", __LINE__);
        int x = 0;
        int y = 0;
        // The static cast is not checked at run time, so this flag alone decides which form the
        // element has. Both branches yield device coordinates, not yet a sector.
        if (route_info->is_udm_form()) {
            const auto* udm = static_cast<const DYGR_ROUTE_ELEMENT_UDM_TG*>(re_elem);
            x = udm->get_x();
            y = udm->get_y();
        } else {
            x = re_elem->get_coord(0);
            y = re_elem->get_coord(1);
        }
        // The clock block database turns the tap's device coordinates into those of the sector
        // around it. Returning here ends the scan, so taps nearer the source are never looked at.
        return clk_block_db_ptr->get_sector_containing_device_coord(x, y, true);
    }
    return std::nullopt;
}
