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
// A site with config_ports also has the pins the logical LVDS I/O configuration maps: core
// reference clock 21581[0], reset 3058[0], locked 13[0] and the output clocks 4550[0..outclks-1]
// (kind gen6_pll_port_re_element, named like every port RE).
//
// Configuration side (config_model()): one node below the root per entry of lvds_tiles, of type
// "io48tilelvds", named as the entry says, whose locations are the I/O tile's block and every
// block below it (buffers, I/O PLL, logical PLL sites), with the tile's (x, y) as coordinates and
// the entry's inversion ports declared on it. place_atom files an atom at one of those blocks
// with the location group IO_48_LVDS_TILE and the block's sub-block instance names below the
// tile ("XIOBANK0/XIOCLUSTER0/XIBUF0") as block-level path. Top-level ports are place blocks
// "<tile>|<name>" outside the placement (element DEV_ELEMENT_IO48_TILE) whose one pin (an RE of
// kind 905 of the same name, block-level port text name) is marked top-level: an output (30503)
// when from_core, the tile's way in, else an input (30502). Routes join two REs by name through
// hops - 1 wires of kind 905; block-level port names go on port REs by name (an I/O PLL's ports).
// Routed nets are those of the TB devices (driver, loads, each edge made when missing and put in
// top-level graph 1), per tile; a HIPI net holds its loads in an embedded sub-network: a HIPI
// node below the driver (the driver's gid) paired through the id map with the sub-network's root
// (the same gid), the offset of the driver's element kind the id-map marker 0x8000.
//
// The constructor refuses a site outside the layout, a pin the tile does not have and whatever
// the generation-7 generator refuses (std::invalid_argument), and runs check_logical_io_device.
// The constructor refuses a site outside the layout, a pin the tile does not have and whatever
// the generation-7 generator refuses (std::invalid_argument), and runs check_device.
#pragma once

#include "sim/devices/gen7.h"

#include <dbcm/dbcm_device.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// The trait of devices whose I/O is modelled logically.
inline constexpr int logical_io_trait = 41;

struct logical_pll_site {
    gen6_site_ref tile{};                       // the I/O tile (column, site)
    std::vector<gen6_pin> refclk_pins{{0, 0}};  // the clock pins whose input buffers reach pin 0
    unsigned refclk_inputs = 1;                 // pins of the reference-clock input 3164
    bool config_ports = false;                  // the configuration's pins (above)
    unsigned outclks = 3;                       // output clocks with config_ports, 0 .. 16
};

// A tile instance of the configuration model over one I/O tile.
struct lvds_tile {
    std::string name;                    // its node ("lvds_0")
    gen6_site_ref tile{};                // the I/O tile (column, site)
    std::vector<std::string> rpi_ports{};  // ports of the node with an inversion bit
};

struct lvds_top_level_port {
    std::string tile;      // a tile instance's name
    std::string name;      // its block-level port name
    bool from_core = true;
};

struct lvds_route {
    std::string from, to;  // RE names
    unsigned hops = 1;     // 1 .. 20
};

struct lvds_routed_net {
    std::string tile;
    std::string driver;
    std::vector<std::string> loads{};
    bool hipi = false;
};

struct logical_io_params {
    int family = 28;                   // a generation-7 family
    gen6_params layout{};              // as for gen7_params
    // Unset: one site per tile, fed from pad 0 of cluster 0.
    std::optional<std::vector<logical_pll_site>> plls{};
    std::vector<lvds_tile> lvds_tiles{};
    std::vector<lvds_top_level_port> top_level_ports{};
    std::vector<lvds_route> routes{};
    std::map<std::string, std::string> blc_ports{};   // RE name -> block-level port name
    std::vector<lvds_routed_net> routed_nets{};
};

class logical_io_device : public gen7_device {
public:
    explicit logical_io_device(const logical_io_params& params = {});

    // The logical PLL sites, in the order of the parameters (the place information's order).
    const std::vector<uint32_t>& logical_pll_gids() const { return m_logical_plls; }

    const logical_io_params& logical_params() const { return m_params; }
    const DBCM_DEVICE& config_model() const { return *m_config_model; }
    // The tile instances' nodes, in the order of lvds_tiles.
    const std::vector<int>& lvds_nodes() const { return m_lvds_nodes; }

    // What the placement leaves for an atom at the block named block_name (sim::set_atom_placement);
    // false, and nothing filed, for a block of no tile instance.
    bool place_atom(unsigned atom_id, const std::string& block_name) const;

private:
    void build_configuration_side();

    logical_io_params m_params;
    std::vector<uint32_t> m_logical_plls;
    std::unique_ptr<DBCM_DEVICE> m_config_model;
    std::vector<int> m_lvds_nodes;
};

// The integrity check: check_device passes; every tile instance's node lies below the root with
// its type, symbol, coordinates and inversion ports, and holds as locations exactly its tile's
// blocks; every top-level port's pin is marked and named as made; every routed network's nodes
// hold REs of the die, each edge below a node of the outer tree or of a sub-network in graph 1, a
// HIPI node finding its partner. False with the first problem in *why (when why is not null).
bool check_logical_io_device(const logical_io_device& d, std::string* why);

} // namespace sim
