// Synthetic generation-8 devices (families 28 and 29): rows of IO96 blocks (element kind 2967),
// each holding IO48 tiles (1393) with one I/O-bank PLL each and, beside them, one fabric-feeding
// PLL; every tile has an I/O bank of clusters of pads with their input and output buffers, whose
// pins reach the PLLs' reference-clock and feedback inputs.
//
// Coordinates: IO96 block b of a row (its place among the row's blocks) has x = 10 + 20 b unless
// given, row r has y = 10 + 20 r; the bank PLL of tile t has x + 10 t unless given, the fabric PLL
// the block's x. Every block of a tile has its PLL's x; every block has its row's y and a z of
// its own, counted over the IO96 block. Blocks are made IO96 block by IO96 block in the order of
// the description (tile 0 first, the fabric PLL last), so the place information lists PLLs in
// that order. Hierarchy of one IO96 block (x, y its own):
//
//   IO96_X<x>_Y<y> (2967, "XIO96")
//     IO96_X<x>_Y<y>_T<t> (1393, the tile's name: "TBIO48TILE_BOT" for tile 0, "TBIO48TILE_TOP"
//                          for tile 1 unless given)
//       IO_BANK_X<x>_Y<y>_T<t> (gen6_io_bank_element, "XIOBANK<t>")
//         IO_CLUSTER_X<x>_Y<y>_T<t>_C<k> (gen6_io_cluster_element, "XIOCLUSTER<k>")
//           P<n>X<x>Y<y> (162), IBUF_P<n>X<x>Y<y> (646), OBUF_P<n>X<x>Y<y> (647)
//             n counted over the IO96 block (tile 0's pads first)
//       IOPLL_X<x>_Y<y>_T<t> (1381, "XIOPLLA" / "XIOPLLB"; base implementation 600 unless given)
//         IOPLL_X<x>_Y<y>_T<t>_REFCLK_SELECT (gen6_pll_refclk_select_element, "XREFCLK_SELECT")
//       REFCLK_X<x>_Y<y>_T<t> (1535, "XREFCLK")      the tile's reference-clock element
//       DIFFIO_, TILE_CTRL_, IO_LANE_X<x>_Y<y>_T<t>_L<j>   as on a generation-6 site
//                                                     (gen6_add_site_io_blocks), at the PLL's x
//     FBRPLL_X<x>_Y<y> (1381, "XFBRPLL", base implementation 601 unless given)
//       FBRPLL_X<x>_Y<y>_REFCLK_SELECT
//
// Every pad block is a bonded pad named like its block, with bool data 14 false.
//
// Each IO48 tile is a reference-clock site; the sites of a row lie across the row's zipper column
// (device facts, zipper_x_by_row): by default the x of the row's middle site (the one at place
// n / 2 of the row's n sites in x order), so that one site lies at it.
//
// Routing (RE kind in brackets): as on generation-6 devices (sim/devices/gen6.h), per PLL:
// reference-clock input 3164[i] from pad 0 of cluster i (modulo the clusters) of its tile's bank,
// the feedback input 14282[0] from the bank's last pad, external-clock output 14856[j] to pad j of
// cluster 1 (cluster 0 when there is only one); the fabric PLL takes tile 0's pins. Every PLL also
// has output 14857[0] [gen6_pll_port_re_element]. An MPFE-adjacent IO96 block (mpfe_hops n > 0):
// 14857[0] of its tile-0 PLL -> n - 1 wires [DEV_ELEMENT_IO96_RE] -> "MPFE_X<x>_Y<y>" [3295], so
// the MPFE element is n steps from the PLL's output.
//
// The core clock network (unless clock_network.enabled is false), made after the IO96 blocks so
// that their gids stay as above: clock sectors of sector_width x sector_height device coordinates,
// sector (0, 0) starting at (origin_x, origin_y) (sim::clock_sector_grid; sectors before the origin
// are negative); every PLL gets the input pin 469[0] (its DPRIO clock) [gen6_pll_port_re_element];
// the core look-up-table sites LUT_<k> (DEV_ELEMENT_LCELL_COMB, output pin 9[0]
// [DEV_ELEMENT_LCELL_COMB_RE]) each feed every clock track CLOCK_TRACK_<t> [DEV_ELEMENT_CORE_CLOCK_RE];
// each sector that holds a PLL has a top-level spine tap SPINE_TAP_<i>_<j> (1853, at the first
// such PLL's coordinates) with one routing element per track, SPINE_TAP_<i>_<j>|T<t>
// [DEV_ELEMENT_CLOCK_SPINE_TAP_RE], placed in the tap, fed by track t and feeding the DPRIO clock
// pin of every PLL of the sector. So a route from a look-up table to a PLL's DPRIO clock passes
// exactly one spine tap, its sector's, and a sector carries at most `tracks` different signals.
// Sectors, taps and tracks are made in the order of the PLLs (pll_gids).
//
// The constructor refuses parameters it cannot build (std::invalid_argument, with the reason) and
// runs check_device on what it built.
#pragma once

#include "sim/device.h"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace sim {

inline constexpr int gen8_bank_pll_impl = 600;     // DEV_PHYS_IMPL_IOPLL
inline constexpr int gen8_fabric_pll_impl = 601;   // the fabric-feeding PLL

struct gen8_io96 {
    unsigned row = 0;
    std::optional<uint16_t> x{};                 // unset: 10 + 20 * its place in the row
    // One bank PLL per tile, the tile's sub-block instance name; unset: "TBIO48TILE_BOT" and
    // "TBIO48TILE_TOP" (1 or 2 tiles).
    std::vector<std::string> tiles{"TBIO48TILE_BOT", "TBIO48TILE_TOP"};
    std::vector<uint16_t> pll_x{};               // x of each tile's PLL; empty: x + 10 t
    bool fabric_pll = true;
    int bank_pll_impl = gen8_bank_pll_impl;      // base physical implementation of the bank PLLs
    int fabric_pll_impl = gen8_fabric_pll_impl;
    unsigned mpfe_hops = 0;                      // 0: no MPFE element is reached
};

// The core clock network (see above). 0 for tracks gives as many as the most PLL sites one sector
// holds; 0 for lut_sites one per PLL site.
struct gen8_clock_network {
    bool enabled = true;
    int origin_x = 0, origin_y = 0;
    unsigned sector_width = 40, sector_height = 40;
    unsigned tracks = 0;
    unsigned lut_sites = 0;
};

struct gen8_params {
    int family = 29;                 // 29 or 28
    // Rows of bank PLL sites: row r gets ceil(n / 2) IO96 blocks of two tiles (the last of one
    // tile when n is odd). Used only when io96 is empty.
    std::vector<unsigned> rows{4};
    std::vector<gen8_io96> io96{};   // the blocks themselves, in creation order
    unsigned clusters_per_bank = 4;
    unsigned pads_per_cluster = 2;

    // Device facts; 0 gives the defaults: device 8000 + family, no base device, part 8100 +
    // family, resource 10 (I/O PLLs) one per PLL site.
    int device = 0;
    int base_device = 0;
    int part = 0;
    int pll_resource_count = -1;

    // The zipper column's x of each row; rows past the list get the default (the middle site's x),
    // a negative value gives the row no zipper.
    std::vector<int> zipper_x{};
    // Lanes of 3 V pins, by block name ("IO_LANE_X10_Y10_T1_L2").
    std::vector<std::string> lanes_3v{};
    gen8_clock_network clock_network{};
};

class gen8_device : public device {
public:
    explicit gen8_device(const gen8_params& params = {});

    const gen8_params& params() const { return m_params; }
    // The IO96 blocks as built (defaults filled in).
    const std::vector<gen8_io96>& io96_blocks() const { return m_params.io96; }

    // Gids of one IO96 block's blocks; out-of-range arguments are std::out_of_range, a block it
    // does not have (no fabric PLL, no MPFE) no_gid.
    uint32_t io96_gid(unsigned block) const;
    uint32_t tile_gid(unsigned block, unsigned tile) const;
    uint32_t bank_pll_gid(unsigned block, unsigned tile) const;
    uint32_t refclk_gid(unsigned block, unsigned tile) const;
    uint32_t fabric_pll_gid(unsigned block) const;
    uint32_t cluster_gid(unsigned block, unsigned tile, unsigned cluster) const;
    uint32_t ibuf_gid(unsigned block, unsigned tile, unsigned cluster, unsigned pad) const;
    // The RE of the MPFE element the block's tile-0 PLL reaches.
    uint32_t mpfe_re_gid(unsigned block) const;
    // The name of a pad of a tile ("P<n>X<x>Y<y>").
    std::string pad_name(unsigned block, unsigned tile, unsigned cluster, unsigned pad) const;
    // Every PLL, in the host's order.
    std::vector<uint32_t> pll_gids() const;

    // The clock network (empty or no_gid without one). Sectors in the order made; a sector's tap
    // and its element of a track are no_gid for a sector without PLLs; out-of-range tracks are
    // std::out_of_range.
    const std::vector<std::pair<int, int>>& clock_sectors_made() const { return m_sectors; }
    std::pair<int, int> sector_of_pll(uint32_t pll_gid) const;
    uint32_t spine_tap_gid(std::pair<int, int> sector) const;
    uint32_t spine_tap_re_gid(std::pair<int, int> sector, unsigned track) const;
    uint32_t clock_track_gid(unsigned track) const;
    const std::vector<uint32_t>& lut_site_gids() const { return m_lut_sites; }
    // The RE of a PLL's DPRIO clock input pin.
    uint32_t dprio_clock_re_gid(uint32_t pll_gid) const;

private:
    struct tile_parts {
        uint32_t tile = no_gid, pll = no_gid, refclk = no_gid;
        std::vector<uint32_t> clusters, pads, ibufs, obufs;   // by cluster * pads_per_cluster + pad
    };
    struct io96_parts {
        uint32_t io96 = no_gid, fabric = no_gid, mpfe = no_gid;
        std::vector<tile_parts> tiles;
    };

    const io96_parts& block_at(unsigned block) const;
    const tile_parts& tile_at(unsigned block, unsigned tile) const;
    size_t pin_position(unsigned cluster, unsigned pad) const;

    void build_clock_network();

    gen8_params m_params;
    std::vector<io96_parts> m_io96;
    std::vector<std::pair<int, int>> m_sectors;
    std::map<std::pair<int, int>, std::pair<uint32_t, std::vector<uint32_t>>> m_taps;   // tap, its REs
    std::vector<uint32_t> m_tracks;
    std::vector<uint32_t> m_lut_sites;
};

// The parameters of a design file's device description (sim/devices/device_file.h):
//   {"generator": "gen8", "family": 29, "device": 0, "base_device": 590, "part": 0,
//    "pll_resource_count": 8, "clusters_per_bank": 4, "pads_per_cluster": 2, "rows": [4, 6],
//    "zipper_x": [45, -1], "lanes_3v": ["IO_LANE_X10_Y10_T1_L2"],
//    "io96": [{"row": 0, "x": 10, "tiles": ["TBIO48TILE_BOT", "TBIO48TILE_TOP"], "pll_x": [10, 20],
//              "fabric_pll": true, "bank_pll_impl": 600, "fabric_pll_impl": 601, "mpfe_hops": 3}],
//    "clock_network": {"origin": [-50, -10], "sector_size": [20, 20], "tracks": 4, "lut_sites": 8}}
// ("clock_network": false: none).
// Every key but "generator" is optional. Unknown keys and values of the wrong kind are
// gen8_description_error, whose text is "/device/<JSON pointer>: <what>".
struct gen8_description_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};
gen8_params gen8_params_from_json(const nlohmann::ordered_json& description);

} // namespace sim
