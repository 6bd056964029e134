// Synthetic generation-9 devices (a generation-7 family with IO96B tiles, tile kind 0): a row of
// IO96 blocks, each with two I/O banks, two I/O-bank PLLs and one fabric PLL, and a row of UIB
// blocks, each with one I/O bank and three UIB PLLs; input buffers whose outputs reach the PLLs'
// reference-clock inputs.
//
// IO96 block b has x = 10 + 20 b, y = 10; UIB block u has x = 10 + 20 u, y = 50. Every block of a
// block has its x and y and a z of its own. Blocks are made IO96 block by IO96 block, then UIB block
// by UIB block, so the place information lists PLL sites in that order (bank PLL A, bank PLL B,
// fabric PLL of each IO96 block; then the UIB PLLs). Hierarchy (x, y the block's own):
//
//   IO96_X<x>_Y<y> (2967, "XIO96")
//     IO_BANK_X<x>_Y<y>_T<t> (4101, "XIOBANK<t>")                      t = 0, 1
//       IO_CLUSTER_X<x>_Y<y>_T<t>_C<k> (4102, "XIOCLUSTER<k>")
//         P<n>X<x>Y<y> (162), IBUF_P<n>X<x>Y<y> (646), OBUF_P<n>X<x>Y<y> (647)   n over the block
//     IOPLL_X<x>_Y<y>_T<t> (1381, "XIOPLLA" for t = 0, "XIOPLLB" for t = 1)
//     FBRPLL_X<x>_Y<y> (1381, "XFBRPLL")
//     IBUF_LONE_X<x>_Y<y> (646, "XIBUF_LONE")   an input buffer in no cluster (no I/O location)
//   UIB_X<x>_Y<y> (4131, "XUIB")
//     IO_BANK_X<x>_Y<y>_T0 ... (as above, one bank)
//     UIBPLL_X<x>_Y<y> (1381, "XUIBPLL"), UIBFBRPLL0_X<x>_Y<y> ("XFBRPLL0"),
//     UIBFBRPLL1_X<x>_Y<y> ("XFBRPLL1")
//
// Every PLL has the inputs DB_IPORT_REF_CLK0[0], DB_IPORT_REF_CLK1[0], DB_IPORT_FB_CLK_IN[0] and
// the outputs DB_OPORT_OUT_CLK[0..6], DB_OPORT_OUT_CLK_CASCADE[0], DB_OPORT_FB_CLK_OUT_PH2[0], each
// pin with a routing element (kind DEV_ELEMENT_IOPLL_PORT_RE). Pads, buffers and their pins are
// the generation-6 clock pins (sim/devices/gen6.h): the input buffer's output 114[0] is an RE of
// kind 905. Reference-clock paths (input-buffer output -> wires of kind 905 -> PLL pin):
//   bank PLL t:  REF_CLK0 <- pad 0 of cluster 0 of bank t; REF_CLK1 <- pad 1 (the last pad when
//                there is one) of the same cluster, one wire each;
//   fabric PLL:  REF_CLK0 <- pad 0 of cluster 0 of bank 0 (the buffer that also feeds bank PLL A);
//                REF_CLK1 <- the lone buffer (one wire) and <- the far buffer, the last pad of
//                the last cluster of bank 1, far_hops steps away (far_hops - 1 wires);
//   UIB PLLs:    XUIBPLL and XFBRPLL0 REF_CLK0 <- pad 0 of cluster 0 of the UIB bank; XFBRPLL1
//                REF_CLK1 <- its last pad.
// Wires are named "<PLL name>|<port>[0]_FROM_<buffer name>" (the far path's "..._HOP<h>").
// PLLs named in disabled_plls are disabled on the die; every pad is bonded.
//
// Reference trees (reftrees not empty: one letter per tree, "B" balanced, "N" not): every IO96
// block gets a row of trees k = 0.., REFTREE_X<x>_Y<y> (4001, x = block x + 2 + 2 k, y = block y;
// "XREFTREE<k>" for a balanced tree, "XCLKTREE<k>" for another), each with the inputs
// DB_IPORT_BTM_CLK_BIDIR_IN, DB_IPORT_TP_CLK_BIDIR_IN, DB_IPORT_SELF_CLK_IN (pin REs of kind
// 4002) and the outputs DB_OPORT_BTM_CLK_BIDIR_OUT, DB_OPORT_TP_CLK_BIDIR_OUT,
// DB_OPORT_SELF_CLK_OUT (4003), index 0. Wires are of kind REFTREE_WIRE, named
// "<tree>|<BTM|TP|SELF>_<IN|OUT>" (the feeder of an input, the wire an output drives):
//   - tree k's BTM output wire feeds tree k + 1's BTM feeder (the chain runs right); its TP output
//     wire feeds tree k - 1's TP feeder (left, which no chain follows);
//   - the first tree's BTM feeder and every tree's SELF feeder are fed by input buffers: tree k's
//     SELF feeder by pad k of each bank (when there is one), the first BTM feeder by pad 0 of
//     each bank;
//   - each of the three IO96B PLLs of a block (bank PLLs, fabric PLL) reaches REF_CLK0 through a
//     meeting node "<PLL>|REFCLK_MEET" whose fan-ins are "<PLL>|REFCLK_BUFFERS", fed by the first
//     reftree_buffers pads of its bank (bank 0 for the fabric PLL), and "<PLL>|REFCLK_TREES", fed by
//     the tree output wires reftree_taps names ("S<k>", "B<k>", "T<k>": SELF, BTM, TP output of tree
//     k; empty: every SELF output, then the last tree's BTM, the first's TP, up to four) and, with
//     reftree_core, by a core element "<PLL>|CORE" (IO96_RE); reftree_buffer_first puts the
//     buffer node first among the meeting node's fan-ins; the meeting node reaches the pin through
//     reftree_mux_depth wires of kind 905. These replace the bank PLLs' and fabric PLL's direct
//     REF_CLK0 wire.
// Broken variants for the tests: reftree_double_next (tree 0's TP output also reaches tree 1's TP
// feeder), reftree_cross_row (one more tree at (last x + 1, y + 1) whose BTM feeder the last
// tree's BTM output wire feeds).
//
// The constructor refuses parameters it cannot build (std::invalid_argument, with the reason) and
// runs check_gen9_device on what it built.
#pragma once

#include "sim/device.h"

#include <nlohmann/json_fwd.hpp>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim {

inline constexpr DEV_ELEMENT_ENUM gen9_uib_element = DEV_ELEMENT_UIB;
inline constexpr DEV_ELEMENT_ENUM gen9_pll_port_re_element = DEV_ELEMENT_IOPLL_PORT_RE;

struct gen9_params {
    int family = 29;                  // a generation-7 family: 28, 29, 52 or 66
    unsigned io96_blocks = 2;
    unsigned uib_blocks = 1;
    unsigned clusters_per_bank = 2;
    unsigned pads_per_cluster = 2;
    unsigned far_hops = 66;           // steps from the fabric PLL's REF_CLK1 pin to the far buffer
    std::vector<std::string> disabled_plls{};   // PLL block names
    bool io96b_tiles = true;          // tile kind 0 on the device (facts.tiles = {0}); false: none
    std::set<int> traits{};           // device traits
    std::string reftrees{};           // reference trees of each IO96 block, "B"/"N" each
    unsigned reftree_buffers = 6;
    unsigned reftree_mux_depth = 1;
    std::vector<std::string> reftree_taps{};
    bool reftree_core = true;
    bool reftree_buffer_first = true;
    bool reftree_double_next = false;
    bool reftree_cross_row = false;
    // Device facts; 0 gives device 9000 + family and part 9100 + family.
    int device = 0;
    int part = 0;
};

class gen9_device : public device {
public:
    explicit gen9_device(const gen9_params& params = {});

    const gen9_params& params() const { return m_params; }

    // Gids; arguments out of range are std::out_of_range.
    uint32_t io96_gid(unsigned block) const;
    uint32_t bank_pll_gid(unsigned block, unsigned tile) const;
    uint32_t fabric_pll_gid(unsigned block) const;
    uint32_t cluster_gid(unsigned block, unsigned tile, unsigned cluster) const;
    uint32_t ibuf_gid(unsigned block, unsigned tile, unsigned cluster, unsigned pad) const;
    uint32_t lone_ibuf_gid(unsigned block) const;
    uint32_t far_ibuf_gid(unsigned block) const;
    uint32_t uib_gid(unsigned block) const;
    // 0 "XUIBPLL", 1 "XFBRPLL0", 2 "XFBRPLL1".
    uint32_t uib_pll_gid(unsigned block, unsigned which) const;
    uint32_t uib_cluster_gid(unsigned block, unsigned cluster) const;
    uint32_t uib_ibuf_gid(unsigned block, unsigned cluster, unsigned pad) const;
    // Every PLL, in the host's order.
    std::vector<uint32_t> pll_gids() const;
    // Reference tree k of an IO96 block (the cross-row tree is k = reftrees.size()).
    uint32_t reftree_gid(unsigned block, unsigned k) const;

private:
    struct bank_parts {
        std::vector<uint32_t> clusters, ibufs;   // ibufs by cluster * pads_per_cluster + pad
    };
    struct io96_parts {
        uint32_t io96 = no_gid, fabric = no_gid, lone = no_gid;
        uint32_t plls[2] = {no_gid, no_gid};
        bank_parts banks[2];
        std::vector<uint32_t> trees;
    };
    struct uib_parts {
        uint32_t uib = no_gid;
        uint32_t plls[3] = {no_gid, no_gid, no_gid};
        bank_parts bank;
    };

    const io96_parts& io96_at(unsigned block) const;
    const uib_parts& uib_at(unsigned block) const;
    size_t pin_position(unsigned cluster, unsigned pad) const;

    gen9_params m_params;
    std::vector<io96_parts> m_io96;
    std::vector<uib_parts> m_uib;
};

// The integrity check of a generated generation-9 device: check_device, then every PLL site
// (1381) has a sub-block instance name of its kind and a routing element on each of its pins
// (REF_CLK0, REF_CLK1, FB_CLK_IN, OUT_CLK[0..6], OUT_CLK_CASCADE, FB_CLK_OUT_PH2), and every
// reference-clock pin's fan-in is wires or input-buffer outputs only. False with the first
// problem in *why (when why is not null).
bool check_gen9_device(const device& d, std::string* why);

// The parameters of a design file's device description (sim/devices/device_file.h):
//   {"generator": "gen9", "family": 29, "device": 0, "part": 0, "io96_blocks": 2, "uib_blocks": 1,
//    "clusters_per_bank": 2, "pads_per_cluster": 2, "far_hops": 66,
//    "disabled_plls": ["IOPLL_X10_Y10_T0"], "io96b_tiles": true, "traits": [64], "reftrees": "BNB",
//    "reftree_buffers": 6, "reftree_mux_depth": 1, "reftree_taps": ["S0", "B2"], "reftree_core": true,
//    "reftree_buffer_first": true, "reftree_double_next": false, "reftree_cross_row": false}
// Every key but "generator" is optional. Unknown keys and values of the wrong kind are
// gen9_description_error, whose text is "/device/<JSON pointer>: <what>".
struct gen9_description_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};
gen9_params gen9_params_from_json(const nlohmann::ordered_json& description);

} // namespace sim
