// Synthetic logical-I/O devices (device trait 41): the generation-7 layout and facts
// (sim/devices/gen7.h) with logical PLL sites beside each I/O tile's blocks.
//
// A logical PLL site is a block of element kind 2922 (DEV_ELEMENT_LOGICAL_PLL), a child of its
// I/O tile, named "LOGICAL_PLL_X<x>_Y<y>_<i>" (sub-block "XLOGICALPLL<i>", i counted over the
// tile's sites) at the tile's x and y with the next free z. Its implementation has the
// reference-clock input 3164 with `refclk_inputs` pins, each pin a routing element of kind
// gen6_pll_port_re_element. The output of every input buffer the site names reaches pin 0
// through two wires of kind 905, "<site>|DB_IPORT_REFCLK[0]_FROM_<buffer>" and the same followed
// by "_HOP": the buffer's output is three steps from the pin. A sound site names exactly one
// buffer and has one pin; the other counts make the broken devices the logical PLL module
// refuses. Sites of one tile may name buffers of one cluster, so that they share it.
//
// The generation-7 I/O PLL blocks stay as the layout makes them; the logical modules do not look
// at them.
//
// The constructor refuses a site outside the layout, a pin the tile does not have and whatever
// the generation-7 generator refuses (std::invalid_argument), and runs check_device.
#pragma once

#include "sim/devices/gen7.h"

#include <optional>
#include <vector>

namespace sim {

// The trait of devices whose I/O is modelled logically.
inline constexpr int logical_io_trait = 41;

struct logical_pll_site {
    gen6_site_ref tile{};                       // the I/O tile (column, site)
    std::vector<gen6_pin> refclk_pins{{0, 0}};  // the clock pins whose input buffers reach pin 0
    unsigned refclk_inputs = 1;                 // pins of the reference-clock input 3164
};

struct logical_io_params {
    int family = 28;                   // a generation-7 family
    gen6_params layout{};              // as for gen7_params
    // Unset: one site per tile, fed from pad 0 of cluster 0.
    std::optional<std::vector<logical_pll_site>> plls{};
};

class logical_io_device : public gen7_device {
public:
    explicit logical_io_device(const logical_io_params& params = {});

    // The logical PLL sites, in the order of the parameters (the place information's order).
    const std::vector<uint32_t>& logical_pll_gids() const { return m_logical_plls; }

private:
    std::vector<uint32_t> m_logical_plls;
};

} // namespace sim
