// Shared by the tie-off module tests: the module with its state in view, attached to a netlist of
// partitions (blackboxes) and, for the split, to a generated generation-8 device whose PLL sites
// carry their DPRIO clock nodes, with routes scripted through the spine taps.
#pragma once

#include "gen6_test_support.h"

#include "sim/devices/gen8.h"
#include "sim/netlist_builder.h"

#include "cpll_lcell.h"

#include <amm/amm_atom_mod_utility.h>
#include <fpp/fpp.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class LCELL_PROBE : public CPLL_LCELL {
public:
    using CPLL_LCELL::m_inserted;
    using CPLL_LCELL::m_partition_map;
    using CPLL_LCELL::m_split_done;
};

// The netlist and its editor with the module attached (no device needed before placement).
class lcell_bench {
public:
    lcell_bench();
    virtual ~lcell_bench();
    lcell_bench(const lcell_bench&) = delete;
    lcell_bench& operator=(const lcell_bench&) = delete;

    // A partition: a blackbox of the top netlist, or of another partition.
    CDB_ATOM_BLACKBOX* partition(const std::string& name, CDB_ATOM_BLACKBOX* inside = nullptr);
    // An I/O PLL (its DPRIO clock tied off, as every I/O PLL is made).
    CDB_ATOM_NODE* pll(const std::string& name, CDB_ATOM_BLACKBOX* inside = nullptr);
    // The atom driving the PLL's DPRIO clock directly; null when none.
    static CDB_ATOM_NODE* dprio_driver(const CDB_ATOM_NODE* pll);
    // Every combinational cell atom's path, in walk order.
    std::vector<std::string> lut_paths();
    // The atom of a path (made by anyone), found by a walk; null when none.
    CDB_ATOM_NODE* atom_at(const std::string& path);

    sim::netlist_builder netlist;
    AMM_ATOM_MOD_UTILITY amm;
    std::unique_ptr<LCELL_PROBE> module;
};

// The split: a gen8 device made current with its route part loaded, the placer's models with a
// location per PLL site (its DPRIO clock node made as the placement run makes it) and a
// look-up-table location, and the module given both models.
class split_bench : public lcell_bench {
public:
    explicit split_bench(const sim::gen8_params& params);
    ~split_bench() override;

    // The PLL's cell on the site (by block name); scripted_route: its partition's driver's cell
    // linked to the site's DPRIO node, routed through the given spine-tap elements (no route when
    // taps is empty and routed is false).
    FPP_CELL* place(CDB_ATOM_NODE* pll, const std::string& site);
    FPP_LINK* route(CDB_ATOM_NODE* pll, const std::vector<uint32_t>& tap_elements);
    // Places the PLL on the site and routes its DPRIO clock through the site's own sector's tap
    // (track 0).
    void place_and_route(CDB_ATOM_NODE* pll, const std::string& site);
    // The spine-tap element of a sector (track t).
    uint32_t tap(std::pair<int, int> sector, unsigned track = 0) const { return device.spine_tap_re_gid(sector, track); }

    sim::gen8_device device;
    FPP_DEVICE fpp_device;
    FPP_DESIGN fpp_design;

private:
    FPP_RR_NODE* node_of(uint32_t gid);
    std::unique_ptr<sim::current_device_scope> m_scope;
    FPP_LOCATION* m_lut_site = nullptr;
};

// Two rows (y 10 and 30) of two IO96 blocks each (sites at x 10, 20 and the fabric site at x 10;
// at x 30, 40 and 30), sectors of 20 x 20 from (origin_x, origin_y).
sim::gen8_params lcell_rows(int origin_x, int origin_y);
