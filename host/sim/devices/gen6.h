// Synthetic generation-6 devices (families 15 and 54): columns of I/O PLL sites, each site an I/O
// tile with its reference-clock element, its I/O PLL and its I/O banks of clusters of pads with
// their input and output buffers; clock pins that reach the PLL's reference-clock and feedback
// inputs, and external-clock outputs that reach output buffers.
//
// Column c has x = 1 + 2c, site s of a column y = 2 + 4s; every block of a site has the site's x
// and y and its own z (0 the site, then in creation order). Blocks are made column by column,
// bottom site first, so the place information lists PLLs in that order. Hierarchy of one site:
//
//   IO_TILE_X<x>_Y<y> (1391, "XIOTILE")
//     REFCLK_X<x>_Y<y> (1535, "XREFCLK")
//     IOPLL_X<x>_Y<y> (1381, "XIOPLL")
//       IOPLL_X<x>_Y<y>_REFCLK_SELECT (gen6_pll_refclk_select_element, "XREFCLK_SELECT")
//       IOPLL_X<x>_Y<y>_OUTPUT_COUNTER (gen6_pll_output_counter_element, "XOUTPUT_COUNTER")
//     IO_BANK_X<x>_Y<y>_B<b> (gen6_io_bank_element, "XIOBANK<b>")        one per bank
//       IO_CLUSTER_X<x>_Y<y>_C<k> (gen6_io_cluster_element, "XIOCLUSTER<k>")  k counted over the site
//         P<n>X<x>Y<y> (162, "XPAD<n>")            one per pad; n counted over the site
//         IBUF_P<n>X<x>Y<y> (646, "XIBUF<n>")      its input buffer
//         OBUF_P<n>X<x>Y<y> (647, "XOBUF<n>")      its output buffer
//     DIFFIO_X<x>_Y<y> (649, "XDIFFIO")            the site's I/O element
//     TILE_CTRL_X<x>_Y<y> (4112, "XTILECTRL")      the tile controller of its memory interfaces
//     IO_LANE_X<x>_Y<y>_L<j> (4110, or 4111 for a 3 V lane, "XIOLANE<j>")   four lanes, j = 0..3
//
// The site's kind is 1391 unless the parameters give its column another of the reference-clock
// site kinds (1393, 1838, 1840, 1394). Pads are numbered from first_pad_number (0 by default).
// The I/O element, the tile controller and the lanes stand for what the I/O and memory-interface
// modules place there (host/periph): the I/O element's location lies below every I/O cluster of
// its site; lane j of a site holds the site's clusters k (counted over the site) with
// k * 4 / clusters == j, and the lanes 2m and 2m + 1 form a pair of 18 pins.
//
// Every pad block is a pad named like its block, "P<n>X<x>Y<y>", with bool data 14 false unless
// the parameters say otherwise; a pad the parameters leave unbonded is a pad block the pad
// information does not know.
//
// Physical implementations and routing elements (RE kind in brackets):
//   I/O PLL (base DEV_PHYS_IMPL_IOPLL): inputs 3164[0..3], 14282[0]; outputs 14856[0..1]
//     [gen6_pll_port_re_element]
//   input buffer: input 10[0], output 114[0] [905]; output buffer: input 9[0], output 114[0] [903]
//   pad: output 116[0] (to its input buffer), input 25[0] (from its output buffer)
//     [gen6_pad_re_element]
// Edges: pad 116 -> input buffer 10; output buffer 114 -> pad 25; for each clock pin of a PLL input,
// input buffer 114 -> a wire [905] -> the PLL input pin; for each pad an external-clock output
// reaches, the PLL output pin -> a wire [903] -> output buffer 9. Wires are named
// "<PLL name>|<port>[<i>]_FROM_<buffer name>" and "<PLL name>|<port>[<i>]_TO_<buffer name>",
// port REs "<block name>|<port>[<i>]".
//
// The constructor refuses parameters it cannot build (std::invalid_argument, with the reason),
// layouts of more than 1,000 sites, 1,000 pads a site or 10,000 pads in all among them, and
// runs check_device on what it built.
#pragma once

#include "sim/device.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sim {

// Element kinds of the generated device, by their role in it.
inline constexpr DEV_ELEMENT_ENUM gen6_io_bank_element = DEV_ELEMENT_IO_BANK;
inline constexpr DEV_ELEMENT_ENUM gen6_io_cluster_element = DEV_ELEMENT_IO_CLUSTER;
inline constexpr DEV_ELEMENT_ENUM gen6_pll_refclk_select_element = DEV_ELEMENT_IOPLL_REFCLK_SELECT;
inline constexpr DEV_ELEMENT_ENUM gen6_pll_output_counter_element = DEV_ELEMENT_IOPLL_OUTPUT_COUNTER;
inline constexpr DEV_ELEMENT_ENUM gen6_pll_port_re_element = DEV_ELEMENT_IOPLL_PORT_RE;
inline constexpr DEV_ELEMENT_ENUM gen6_pad_re_element = DEV_ELEMENT_IO_PAD_RE;

// The clock pins of the generation-6 I/O clusters, which the generation-8 tiles build the same
// way: a pad with its input and output buffer, their port REs, and the edges pad -> input buffer
// and output buffer -> pad.
struct gen6_pin_implementations {
    int pad = -1, ibuf = -1, obuf = -1;
};
struct gen6_pin_blocks {
    uint32_t pad = no_gid, ibuf = no_gid, obuf = no_gid;
};

// Adds the implementations of the pad and the two buffers to the device, in the order input
// buffer, output buffer, pad.
gen6_pin_implementations gen6_add_pin_implementations(device& d);

// The blocks a site offers memory interfaces, children of the site at (x, y) with the next z:
// its I/O element "DIFFIO_<xy>", its tile controller "TILE_CTRL_<xy>" and four lanes
// "IO_LANE_<xy>_L<j>", those named in lanes_3v of kind IO_LANE_3V (their names are struck off
// the set).
struct gen6_site_io_blocks {
    uint32_t io_element = no_gid, tile_ctrl = no_gid;
    std::array<uint32_t, 4> lanes{no_gid, no_gid, no_gid, no_gid};
};
gen6_site_io_blocks gen6_add_site_io_blocks(device& d, uint32_t site, const std::string& xy, uint16_t x, uint16_t y,
                                            uint16_t& z, std::set<std::string>& lanes_3v);

// Builds one clock pin in the cluster, each block at (x, y) with the next z (z is advanced by
// three): pad_name ("XPAD<n>"), "IBUF_<pad_name>" ("XIBUF<n>") and "OBUF_<pad_name>"
// ("XOBUF<n>"). A bonded pin is made a pad of the device, its bool 14 off; an unbonded one is a
// pad block and no device pad.
gen6_pin_blocks gen6_add_clock_pin(device& d, const gen6_pin_implementations& impls, uint32_t cluster,
                                   const std::string& pad_name, const std::string& n, uint16_t x, uint16_t y,
                                   uint16_t& z, bool bonded);

// A pad of a site: its cluster, counted over the site's banks (bank 0's clusters first), and its
// position in the cluster.
struct gen6_pin {
    unsigned cluster = 0;
    unsigned pad = 0;
};

struct gen6_site_ref {
    unsigned column = 0;
    unsigned site = 0;
};

// The clock pins of each reference-clock input (index 0..3).
using gen6_refclk_map = std::array<std::vector<gen6_pin>, 4>;
// The pads each external-clock output (index 0..1) reaches.
using gen6_extclk_map = std::array<std::vector<gen6_pin>, 2>;

struct gen6_params {
    int family = 15;                     // 15 or 54
    unsigned columns = 2;
    unsigned sites_per_column = 2;
    unsigned banks_per_site = 1;
    unsigned clusters_per_bank = 4;
    unsigned pads_per_cluster = 2;

    // The same in every site. Unset: reference-clock input i from pad 0 of cluster i (modulo the
    // site's clusters); feedback from the last pad of the last cluster; external-clock output j
    // to pad j (modulo the pads per cluster) of cluster 1 (cluster 0 when there is only one).
    std::optional<gen6_refclk_map> refclk_pins{};
    std::optional<std::vector<gen6_pin>> feedback_pins{};
    std::optional<gen6_extclk_map> extclk_pins{};

    std::vector<gen6_site_ref> disabled_plls{};      // PLLs disabled on the die
    std::vector<std::string> bool14_pads{};          // pads whose bool 14 is true
    std::vector<std::string> pads_without_bool14{};  // pads without bool 14
    // Pads the package leaves unbonded: their blocks, buffers and clock-pin paths are made as for
    // any pad, but the pad information does not know them. A cluster of unbonded pads only is no
    // bonded cluster to the I/O module, so a bank whose reference-clock pins are all unbonded
    // offers no bonded reference-clock pin. Bool 14 cannot be set or cleared on them.
    std::vector<std::string> unbonded_pads{};
    // The site kind of each column (1391, 1393, 1838, 1840 or 1394); columns past the list are 1391.
    std::vector<DEV_ELEMENT_ENUM> site_kinds{};
    // The number of a site's first pad: pad n of a site is "P<first_pad_number + n>X<x>Y<y>".
    unsigned first_pad_number = 0;
    // Each reference-clock block gets named routing elements for line 0 of its chain ports
    // (outputs 14942 and 14953, inputs 14346 and 14331): "<block>|<port kind>[0]". Off by default,
    // since the chain outputs then also appear as port nodes of the block's placer location.
    bool refclk_chain_res = false;
    // Lanes of 3 V pins, by block name ("IO_LANE_X1_Y6_L2").
    std::vector<std::string> lanes_3v{};

    // Device facts; 0 gives the defaults: device 6000 + family, part 6100 + family, resource 10
    // (I/O PLLs) one per site.
    int device = 0;
    int part = 0;
    int speed_grade = 1;
    int pll_resource_count = -1;
};

class gen6_device : public device {
public:
    explicit gen6_device(const gen6_params& params = {});

    const gen6_params& params() const { return m_params; }
    unsigned num_clusters_per_site() const { return m_params.banks_per_site * m_params.clusters_per_bank; }

    // Gids of the blocks of one site; out-of-range arguments are std::out_of_range.
    uint32_t site_gid(unsigned column, unsigned site) const;
    uint32_t refclk_gid(unsigned column, unsigned site) const;
    uint32_t pll_gid(unsigned column, unsigned site) const;
    uint32_t bank_gid(unsigned column, unsigned site, unsigned bank) const;
    uint32_t cluster_gid(unsigned column, unsigned site, unsigned cluster) const;
    uint32_t pad_gid(unsigned column, unsigned site, gen6_pin pin) const;
    uint32_t ibuf_gid(unsigned column, unsigned site, gen6_pin pin) const;
    uint32_t obuf_gid(unsigned column, unsigned site, gen6_pin pin) const;
    uint32_t io_element_gid(unsigned column, unsigned site) const;
    uint32_t tile_ctrl_gid(unsigned column, unsigned site) const;
    uint32_t lane_gid(unsigned column, unsigned site, unsigned lane) const;
    // Every PLL, in the host's order.
    std::vector<uint32_t> pll_gids() const;

private:
    struct site_blocks {
        uint32_t site = no_gid, refclk = no_gid, pll = no_gid;
        std::vector<uint32_t> banks, clusters;
        std::vector<uint32_t> pads, ibufs, obufs;   // by cluster * pads_per_cluster + pad
        gen6_site_io_blocks io;
    };

    const site_blocks& site_at(unsigned column, unsigned site) const;
    size_t pin_position(gen6_pin pin) const;

    gen6_params m_params;
    std::vector<site_blocks> m_sites;   // column by column, bottom site first
};

} // namespace sim
