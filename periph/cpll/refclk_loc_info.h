// The index the generation-6 reference-clock module keeps over the reference-clock part of the
// placer's device model: for each reference-clock location, the column it lies in and its place
// there, the I/O PLL location it serves, the clock-pin I/O clusters bonded to it, its five routing
// wires and its side of the device's zipper column; and the other way, which reference-clock
// location serves an I/O PLL, an I/O lane or a pad location.
//
// The device model fills it once per create_device (clear, then add_locs_and_rrnodes and
// create_pad_to_refclk_loc_map per site); the later stages only ask. Every key and value that is a
// location belongs to the placer's device model: the index neither makes nor frees one. Location
// keys are ordered by location id (FPP_LESS_PTR_BY_ID), so every walk over them follows the order
// the locations were made in.
//
// Asking never changes the index: a key the index does not hold gives the documented answer (an
// empty list, null, false or 0, or the internal error) without being entered. The four maps the
// post-placement stages read directly are public as read-only views; the get_refclk_loc_* readers
// beside them answer false or 0 for a location the index does not hold.
//
// Assumes: the placer symbols "DQ_X18", "IO_PAD", "IO_CLUSTER" and "IO_LANE" were interned before
// the first site is added (the I/O and memory-interface modules intern them).
// Checks: the internal errors below, tag "CPLL", source periph/cpll/refclk_loc_info.
#pragma once

#include <fpp/fpp_device_sys.h>
#include <fpp/fpp_symbol.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

// The five routing-wire nodes of one reference-clock location, by the attribute each carries.
struct REFCLK_RRNODES {
    FPP_RR_NODE* w3_node = nullptr;
    FPP_RR_NODE* w2_node = nullptr;
    FPP_RR_NODE* w1_node = nullptr;
    FPP_RR_NODE* w0_node = nullptr;
    FPP_RR_NODE* n_node = nullptr;
};

class REFCLK_LOC_INFO {
public:
    using LOC_LESS = FPP_LESS_PTR_BY_ID<FPP_LOCATION>;
    template <typename V>
    using LOC_MAP = std::map<FPP_LOCATION*, V, LOC_LESS>;
    using LOC_SET = std::set<FPP_LOCATION*, LOC_LESS>;

    REFCLK_LOC_INFO() = default;
    REFCLK_LOC_INFO(const REFCLK_LOC_INFO&) = delete;
    REFCLK_LOC_INFO& operator=(const REFCLK_LOC_INFO&) = delete;

    // ---- Building ----
    // Empties every map.
    void clear();
    // Registers one reference-clock location: appended to column col (made when new), its place
    // there is its index (pair index index / 2); its PLL (both ways; a later site of the same PLL
    // replaces the earlier one), wires and column key; whether block_x is the zipper's x, whether
    // it lies at or right of the zipper (block_x >= zipper_x, compared as whole numbers: a zipper
    // left of every block puts all of them on the right, one right of every block all on the left);
    // parity = even index on the right side, odd index on the left. Then each bonded cluster of
    // ios joins the location's set and maps its lanes to the location (a later site replaces an
    // earlier one): the I/O lanes below the cluster's first ancestor that carries "DQ_X18", or
    // else the cluster's I/O lane ancestors.
    // Checks: "DQ_X18 != FPP_NULL", "IO_PAD != FPP_NULL", "IO_CLUSTER != FPP_NULL",
    // "IO_LANE != FPP_NULL" (in that order), "lane_loc".
    void add_locs_and_rrnodes(FPP_LOCATION* refclk_loc, FPP_LOCATION* pll_loc, const std::vector<FPP_LOCATION*>& ios,
                              const REFCLK_RRNODES& rrnodes, uint16_t col, uint16_t block_x, int zipper_x);
    // Maps every pad of the set to refclk_loc, replacing an earlier value.
    void create_pad_to_refclk_loc_map(FPP_LOCATION* refclk_loc, const LOC_SET& pads);

    // ---- Queries ----
    // Place of the location in its column (0 first). Checks: "it != m_refclk_loc_to_index_map.end()".
    int get_refclk_loc_index(FPP_LOCATION* refclk_loc) const;
    // Column key of the location. Checks: "it != m_refclk_loc_to_col_idx_map.end()".
    int get_refclk_loc_col_idx(FPP_LOCATION* refclk_loc) const;
    // out is emptied, then every column key in ascending order.
    void get_refclk_col_indices(std::vector<int>& out) const;
    // The column's locations in the order they were added.
    // Checks: "m_iocol_to_refclk_loc_map.find(col_idx) != m_iocol_to_refclk_loc_map.end()".
    const std::vector<FPP_LOCATION*>& get_refclk_locs(int col_idx) const;
    // Checks: "m_pll_to_refclk_loc_map.find(pll_loc) != m_pll_to_refclk_loc_map.end()".
    FPP_LOCATION* get_refclk_loc_from_pll_loc(FPP_LOCATION* pll_loc) const;
    // Checks: "m_refclk_to_pll_loc_map.find(refclk_loc) != m_refclk_to_pll_loc_map.end()".
    FPP_LOCATION* get_pll_loc_from_refclk_loc(FPP_LOCATION* refclk_loc) const;
    // Checks: "m_refclk_loc_to_rrnodes_map.find(refclk_loc) != m_refclk_loc_to_rrnodes_map.end()".
    const REFCLK_RRNODES& get_refclk_rrnodes(FPP_LOCATION* refclk_loc) const;
    // Null when the lane (pad) is not in the index.
    FPP_LOCATION* get_refclk_loc_from_lane_loc(FPP_LOCATION* lane_loc) const;
    FPP_LOCATION* get_refclk_loc_from_pad_loc(FPP_LOCATION* pad_loc) const;
    // out is emptied, then the clusters bonded to the location in id order (none for a location
    // without any, or one the index does not hold).
    void get_refclk_ios_from_refclk_loc(std::vector<FPP_LOCATION*>& out, FPP_LOCATION* refclk_loc) const;
    // The reference-clock locations between two I/O PLLs of one column (same x: ordered by y) or
    // of one row (same y: ordered by x): out is emptied, then the column's locations from the
    // start (the PLL of the smaller coordinate; the destination's on a tie) to the end, both
    // included, in column order; empty when the end comes first in the column.
    // Checks: "src_pll_loc->y() == dst_pll_loc->y()" (neither x nor y shared), the PLL lookups
    // above, "start && end", "!refclk_col_locs.empty()" (no column of that key).
    void get_refclk_locs_from_pll_locs(std::vector<FPP_LOCATION*>& out, FPP_LOCATION* src_pll_loc,
                                       FPP_LOCATION* dst_pll_loc) const;

    // Readers of the four public maps: the map's value, or false / 0 for a location the index
    // does not hold.
    bool get_refclk_loc_parity(FPP_LOCATION* refclk_loc) const;
    bool get_refclk_loc_zipper_col(FPP_LOCATION* refclk_loc) const;
    bool get_refclk_loc_zipper_side(FPP_LOCATION* refclk_loc) const;
    int get_refclk_loc_pair_index(FPP_LOCATION* refclk_loc) const;

private:
    std::map<int, std::vector<FPP_LOCATION*>> m_iocol_to_refclk_loc_map;
    LOC_MAP<FPP_LOCATION*> m_refclk_to_pll_loc_map;
    LOC_MAP<FPP_LOCATION*> m_pll_to_refclk_loc_map;
    LOC_MAP<REFCLK_RRNODES> m_refclk_loc_to_rrnodes_map;
    LOC_MAP<int> m_refclk_loc_to_index_map;
    LOC_MAP<int> m_refclk_loc_to_col_idx_map;
    LOC_MAP<FPP_LOCATION*> m_lane_to_refclk_loc_map;
    LOC_MAP<LOC_SET> m_refclk_loc_to_ios_map;
    LOC_MAP<FPP_LOCATION*> m_pad_to_refclk_loc_map;
    LOC_MAP<bool> m_parity;
    LOC_MAP<bool> m_zipper_col;
    LOC_MAP<bool> m_zipper_side;
    LOC_MAP<int> m_pair_idx;

public:
    // Read-only, so that a reader's subscript cannot enter a location the index does not hold.
    // True when the location's index is even on the right of the zipper, odd on its left.
    const LOC_MAP<bool>& m_refclk_loc_to_parity_map = m_parity;
    // True when the x of the site's block is the zipper column's x.
    const LOC_MAP<bool>& m_refclk_loc_to_zipper_col_map = m_zipper_col;
    // True when the site's block lies at or right of the zipper column.
    const LOC_MAP<bool>& m_refclk_loc_to_zipper_side_map = m_zipper_side;
    // The location's index in its column divided by 2.
    const LOC_MAP<int>& m_refclk_loc_to_pair_idx_map = m_pair_idx;
};
