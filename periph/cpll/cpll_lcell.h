// The module of tie-off cells for I/O PLL reconfiguration (DPRIO) clocks.
//
// Before placement (netlist_legalize_without_design), every modifiable I/O PLL whose DPRIO clock
// input (469[0]) is tied off (no terminal, or a terminal tied to a constant without a driver) is
// driven from a constant-1 look-up-table cell, "dprio_tieoff_lutmask<k>", one per partition (the
// netlist instance the PLL lies in), k counting partitions in walk order; a core-clock promotion
// rule {469} / {1381} lets the host promote that clock. After a legal placement
// (post_process_legal_placement) the shared cells are split: every PLL that its partition's cell
// drives is moved to a cell "dprio_tieoff_lutmask_<x>_<y>__<k>" of its clock sector (x, y), found
// from the last spine tap (1853) on the routed DPRIO clock, k counting the partitions of that
// sector in the order its PLLs are met; shared cells left without fan-out are deleted.
//
// Settings, each read with cfg_is_on(key, true) at every use: "kv4_pll_insert_dprio_clock_tie_off_lcell"
// (master switch of both stages), "..._lcell_set_global" (the promotion rule),
// "kv4_pll_insert_dprio_clock_tie_off_split_lcell" (the split).
//
// Where the run asks again: insertion happens once per module; the promotion rule is made at every
// netlist-stage call that reaches it (the host owns the rules); the split is retried at every
// post-placement call while some I/O PLL has no placer cell, and done at most once.
//
// Decisions of ours: sectors are split in ascending (x, y) order, so the new cells' ids repeat from
// run to run; a shared cell deleted by the split leaves its partition's entry null, not dangling;
// a deferred split says so in the debug text.
//
// Assumes: the module is attached to the host (netlist, netlist editor) and, after placement, has
// the design model with placed cells, the current device with its route part loaded, links
// routed into each PLL's DPRIO clock node and a clock block database.
// Checks: internal errors, tag "CPLL", source periph/cpll/cpll_lcell: "pll_atom", "lcell_atom",
// "oterm", "m_amm != NULL", "m_fpp_design != NULL"; after placement, for a PLL its partition's cell
// drives: "pll_cell", "pll_loc", "fanin_rr", "fanin_link", "fanin_rrs.size() > 0", "Could not find
// sector coords for PLL atom: <id>"; and "DMGR_UTILITY::get_current_device()",
// "top_level_place_block", "re_elem", "clk_block_db_ptr" on the way to a sector.
//
// A new module per CPLL::create_lcell_module call; the placement environment owns it. The cells
// stay in the netlist when the module goes.
#pragma once

#include <pcc/pcc_module.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CDB_ATOM_NODE;
class FPP_RR_NODE;

class CPLL_LCELL : public PCC_MODULE {
public:
    // Clock-sector coordinates (CLK::BLOCK_DB::get_sector_containing_device_coord).
    using SECTOR = std::pair<int, int>;
    // Combines the hashes of x and then y.
    struct SECTOR_HASH {
        size_t operator()(const SECTOR& s) const;
    };
    // Sector -> its I/O PLLs, in the order they were found.
    using SECTOR_TABLE = std::unordered_map<SECTOR, std::vector<CDB_ATOM_NODE*>, SECTOR_HASH>;

    CPLL_LCELL() = default;
    // Forgets the partition map; the cells stay in the netlist.
    ~CPLL_LCELL() override;

    // "CPLL_LCELL".
    const std::string& name() const override;

    // Insertion (once per module) and the promotion rule, under the keys above. True.
    bool netlist_legalize_without_design() override;
    // The split, under the keys above, until it has succeeded once. True.
    bool post_process_legal_placement() override;

    // ---- Insertion ----
    // Drives the DPRIO clock of every tied-off, modifiable I/O PLL from its partition's shared
    // cell, making the cell at the partition's first PLL. True.
    bool insert_pll_dprio_clock_tie_off_lcell();
    // A constant-1 look-up table of six inputs named "dprio_tieoff_lutmask" + suffix, made beside
    // pll (its netlist).
    CDB_ATOM_NODE* create_lcell_atom(CDB_ATOM_NODE* pll, std::string suffix);
    // Disconnects the PLL's DPRIO clock input when it has one. Checks: "pll_atom".
    void disconnect_pll_dprio(CDB_ATOM_NODE* pll);
    // Drives the PLL's DPRIO clock from the cell's output 9[0]. Checks: "lcell_atom", "oterm".
    void connect_lcell_to_pll(CDB_ATOM_NODE* lcell, CDB_ATOM_NODE* pll);
    // True for a null atom, an atom that is no I/O PLL and an I/O PLL whose id is the payload of
    // a cell of the design.
    bool pll_has_fpp_cell(CDB_ATOM_NODE* atom);

    // ---- Split per clock sector ----
    // False, with nothing changed, while some I/O PLL has no placer cell; else splits (above)
    // and answers true.
    bool split_lcell_per_sector();
    // The sector of every modifiable I/O PLL whose DPRIO clock its partition's shared cell drives.
    SECTOR_TABLE get_sectors_for_plls();
    // The sector of the last spine tap on a routed DPRIO clock path; none without one.
    std::optional<SECTOR> get_sector_from_route(std::vector<FPP_RR_NODE*>& route);

protected:
    // Partition key (the short path of the PLL's netlist's instance name) -> its shared cell.
    std::unordered_map<std::string, CDB_ATOM_NODE*> m_partition_map;
    bool m_inserted = false;
    bool m_split_done = false;
};

namespace CPLL {

// A new tie-off module on every call; the caller hands it to the placement environment.
PCC_MODULE* create_lcell_module();

} // namespace CPLL
