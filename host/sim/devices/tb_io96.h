// Synthetic TB-family devices (families 28 and 29) for the configuration run: rows of IO96 banks
// named "pio_<S>_<B>" (S the row, B the bank's place in its row), each an IO96 core block on the
// die and an intent instance of the configuration model with the whole bank block tree below it,
// plus eSRAM and CIOPIO blocks. The device facts (device, base device, traits, IO96 tiles, I/O
// banks and their VCCIO supply) are parameters.
//
// Place blocks, in creation order (gids from 1), all with z = 0:
//   pio_<S>_<B>   element 3215 (tb_io96_core_element), x = 10 + 10 B, y = 10 + 20 S
//   esram_<n>     tb_esram_element,  y = 10 + 20 rows, x = 10 + 10 n
//   ciopio_<n>    tb_ciopio_element, the same row, after the eSRAM blocks
// Banks of one row share y: the row is what the calibration master and the same-column tests
// compare; the leftmost bank of a row is its lowest B.
//
// PHY-clock routes (the only routing graph; eSRAM and CIOPIO blocks have no ports). Every bank
// has three port pins: its PHY-clock output 14812[0] (an RE of kind tb_phyclk_route_element) and
// two IO48 PHY-clock inputs (kind 3216) named at block level "IO48_PHYCLK_FROM_LEFT" and
// "IO48_PHYCLK_FROM_RIGHT". Its route runs output -> route_1 -> route_2 -> target, with a side tap
// of kind 1544 off route_1 (before route_2 in its fan-out). A zipper bank (params.zippers) targets
// the FROM_RIGHT input of the bank on its left; any other bank the FROM_LEFT input of the bank on
// its right, and the last bank of a row has no target (its route ends at route_2). So the
// PHY-clock input a route reaches is three hops from the output. With core_clock_pins, every
// bank also gets the core-clock pins of its CPA and tile-controller sites, wired to top-level
// ports of their own (tb_io96_instance::cpa_core_clock and the fields after it).
//
// Configuration model (config_model()): the die's tree has one node per place block, directly
// below the root and in the same order, named like the block (the intent instances). A bank's type
// is its block type ("tbio96fs_wr" unless the parameters say otherwise), "tbesram_bf" and
// "tbciopio_top" for the others. Each block's gid is a location of its node, and each instance
// symbol has the block's (x, y) as coordinates. Below every bank lies the same bank block tree
// (lower-case instance symbols, each node typed with its own text), among others:
//   x0/tbio96_core_inst/{iossm_inst, tbioadcpnr_config_inst, tbfbrpllwrap_top_inst/<PLL>,
//     tbio96_vio_sig_mux_{top,bot}/{lane{0..3}_sig_mux/u_tbio96_lane_sig_mux_submux, u_tbio96_48tile_mux}}
//   x0/tbio96_core_inst/tbio48tile_{bot,top}/
//     x{1..4}/u1_0/x0              a lane: data_buffer/..., ioserdesdpa_{0..5},
//                                  ioereg_top_{0..5}_/{ioereg_pnr_x2/write_path, gpio_wrapper_{0,1}/gpio_reg/...},
//                                  custom_wrapper/..., xio_dqs_lgc_top/...
//     x{1..4}/u1_2/x0              its I/O block: xiodigi, xiovref, xiobuf_x2_{0..5}/{xtx_x2, xrx_x2/xrxinbuf_dqs}
//     x5                           tile controller; u1_0/x0 its CPA (xio_phase_adjust/..., xio_phase_align_pnr),
//                                  u4_0/x0 (iophyseq_inst), u4_1/x0 the reference clock (xio_refclk_mux,
//                                  xio_ref_clk{1..3}/xio_ref_clk_base), u4_2/{x0, x1/clknet_48_misc/xio_duty_state},
//                                  u4_3/x0/<PLL>
//   x0/tbio96core_intf_fs_inst/{intf_lab4_{0..9}/xufi_18bits_{0..11}/xufi_2bits_{0..8}/xufi_{write,read}_{0,1},
//     fifo_ptr_p{0,1}/xclkmux_tile/xclkmux_..., xclkmux_slave0_clk}
//   <PLL> = xiopll_custom/{xiopll_core/{xmcnt_iopll, xncnt_iopll, xfb, xvco_iopll}, xccnt_iopll{0..8},
//           xclkin_sw/xpm_pll_so}, xfpll_ctrl, xdprio_dps_iopll
// (the full table is in tb_io96.cpp). eSRAM and CIOPIO nodes have no sub-blocks. Nodes declare no
// ports: every port name of a node has a handle; programmable-inversion ports are declared by
// the parameters (rpi_ports, mpfe_elements) or by tests with DBCM_TREE::add_port.
//
// Atoms placed in a bank: tb_io96_blc gives the upper-case block-level instance path of each kind
// of site, in the form the placement leaves it; place_atom records it for an atom with the bank's
// block as location and the location group of the bank's block type.
//
// The constructor refuses parameters it cannot build (std::invalid_argument, with the reason) and
// runs check_tb_io96_device on what it built.
#pragma once

#include "sim/device.h"

#include <dbcm/dbcm_device.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace sim {

inline constexpr DEV_ELEMENT_ENUM tb_io96_core_element = DEV_ELEMENT_IO96_CORE;
inline constexpr DEV_ELEMENT_ENUM tb_esram_element = DEV_ELEMENT_TB_ESRAM;
inline constexpr DEV_ELEMENT_ENUM tb_ciopio_element = DEV_ELEMENT_TB_CIOPIO;
inline constexpr DEV_ELEMENT_ENUM tb_phyclk_route_element = DEV_ELEMENT_IO96_PHYCLK_RE;

// The device trait numbers the TB utilities test.
inline constexpr int tb_trait_revision_b = 58;
inline constexpr int tb_trait_gh = 64;

// A UFI site of its own place block (named name, in the location group of the bank bank) whose
// data port reaches, hops routing elements on, a core-interface element (kind
// DEV_ELEMENT_IO96CORE_INTF_FS_RE, block-level port port, in a block "<name>_if"). from_data_out:
// the UFI's data output drives the route; otherwise the interface's output drives the UFI's data
// input. An atom placed at "<name>[:<block-level path>]" sits in that block.
struct tb_ufi_route {
    std::string name;
    std::string bank;
    std::string port = "if0_data";
    bool from_data_out = true;
    unsigned hops = 3;  // 1 .. 20
};

// An I/O PLL site of its own place block (element DEV_ELEMENT_IOPLL, named name) below a tile block
// of the bank bank: element 1393 (DEV_ELEMENT_IO48_TILE), named "<bank>|TBIO48TILE_TOP" or
// "<bank>|TBIO48TILE_BOT" with that sub-block instance name, made with the first site that needs it
// and a child of the bank's block. implementation is the base kind of the site's physical
// implementation: 600 a tile PLL, 601 a fabric PLL. An atom placed at name sits on the site.
// element is the site's own kind (an I/O PLL by default; any kind serves a clock input's site,
// a CPA or a register in its tile).
struct tb_pll_site {
    std::string name;
    std::string bank;
    bool top = false;
    int implementation = 600;
    DEV_ELEMENT_ENUM element = DEV_ELEMENT_IOPLL;
};

// A clock input of a site (tb_pll_site): the site's input pin (port kind port, index 0, an RE of
// kind DEV_ELEMENT_IO96_RE named "<site>|clk<port>"), driven through a core-interface multiplexer
// element (kind DEV_ELEMENT_IO96CORE_INTF_FS_RE, the output pin "<site>|mux<port>" of a block of
// that name, block-level port text mux; none when mux is empty) from the pin of the bank's
// top-level port source (tb_top_level_port, from the core; none when source is empty).
//
// output: the site's output pin instead (port kind port, index 0, named "<site>|out<port>"),
// driving the pin of the bank's top-level port source (the bank's side: not from_core; none when
// source is empty); mux must then be empty.
struct tb_clock_input {
    std::string site;
    uint32_t port = 0;
    std::string mux{};
    std::string source{};
    bool output = false;
};

// A top-level port of a bank's block-level connectivity: a place block "<bank>|<name>" whose one
// pin (an RE of kind DEV_ELEMENT_IO96_RE named "<bank>|<name>", block-level port text name) is
// marked top-level. from_core: the port drives into the bank (its pin is an output, port kind
// 30503), else the bank drives it (an input, 30502).
struct tb_top_level_port {
    std::string bank;
    std::string name;
    bool from_core = true;
};

// A routed net of a bank's routed network: the driver and its loads, REs by name (of the die as
// built, the top-level ports included). Each driver -> load edge is made when the die lacks it and
// put in top-level graph 1. The bank's network is a tree whose root (gid all ones, no RE) holds
// each net's driver, with the loads below it, in the order given.
struct tb_routed_net {
    std::string bank;
    std::string driver;
    std::vector<std::string> loads{};
};

// A programmable-inversion port of a bank: the port name declared with the rpi flag on the bank's
// node of the configuration model (DBCM_TREE::add_port).
struct tb_rpi_port {
    std::string bank;
    std::string name;
};

// A GPIO register site of its own place block (named name, at the bank's coordinates) whose
// pins are wired to top-level ports of the bank (tb_top_level_port): each input pin (port kind,
// index 0, an RE of kind DEV_ELEMENT_IO96_RE named "<site>|in<port>") is driven by the pin of the
// named port (from the core), each output pin ("<site>|out<port>") drives the named port (to the
// core); an empty name leaves the pin unwired. With clock_mux, the clock pin (port kind 7) is
// driven through a core-interface multiplexer element (as tb_clock_input's, block-level port text
// clock_mux, counted among the clock multiplexers) from its top-level port. An atom placed at name
// sits on the site and belongs to the bank's configuration. Made after the top-level ports.
struct tb_register_site {
    std::string name;
    std::string bank;
    std::vector<std::pair<uint32_t, std::string>> inputs{};
    std::vector<std::pair<uint32_t, std::string>> outputs{};
    std::string clock_mux{};
};

struct tb_io96_params {
    int family = 29;                         // 29 or 28; the base family is 29 either way
    int device = 341;                        // DEV_DEVICE_ENUM
    int base_device = 0;                     // 0: none
    int part = 0;                            // 0: 7100 + family
    std::set<int> traits{};                  // traits of the device and of its base device
    bool io96_tiles = true;                  // the device has IO96 tiles (CUT_ATOM_IO tile kind 1)
    unsigned rows = 2;                       // S of "pio_S_B", 0 .. rows-1
    unsigned banks_per_row = 6;              // B, 0 .. banks_per_row-1
    std::string bank_type = "tbio96fs_wr";   // the block type of every bank ...
    std::map<std::string, std::string> bank_types{};  // ... but these, by bank name
    unsigned esram_blocks = 1;
    unsigned ciopio_blocks = 1;
    std::map<std::string, int> vccio_voltages{};      // by bank name: the bank's and both halves' supply
    // Banks whose PHY-clock route zips into the bank on their left (so not B = 0 of a row).
    std::set<std::string> zippers{};
    std::vector<tb_ufi_route> ufi_routes{};
    std::vector<tb_pll_site> pll_sites{};
    std::vector<tb_top_level_port> top_level_ports{};
    std::vector<tb_routed_net> routed_nets{};
    std::vector<tb_clock_input> clock_inputs{};   // made after the top-level ports, before the nets
    std::vector<tb_rpi_port> rpi_ports{};
    std::vector<tb_register_site> register_sites{};   // made after the clock inputs, before the nets
    // Core-clock pins of every bank's CPA and tile-controller sites (tb_io96_instance): made after
    // the register sites, before the nets, so that routed nets can name them.
    bool core_clock_pins = false;
    // The core-to-DB elements of every bank and, on a device with banks above the MPFE, the MPFE
    // hub and the inversion multiplexers before it (tb_mpfe_elements); made last.
    bool mpfe_elements = false;
};

// What tb_io96_params::mpfe_elements gives a bank, all REs.
//
// Every bank: a UFI block "<bank>|dft_ufi" at the bank's coordinates with its input pin 14561[0]
// (kind DEV_ELEMENT_UFI_IN_RE) and output pin 4207[0] (DEV_ELEMENT_UFI_OUT_RE); a top-level port
// pin "<bank>|dft_c2p" (block-level port text "DFT_C2P", a block of its own) driving the UFI's
// input; a core-interface element "<bank>|dft_core2db" (kind DEV_ELEMENT_IO96CORE_INTF_FS_RE,
// block-level port text "ufi_dft_core2db_0", a block of its own) driven by the UFI's output. So
// the core-to-DB element of a bank is fed by a UFI of that bank, and the top-level port behind it
// is the bank's port "dft_c2p", which every bank not above the MPFE declares an inversion port.
//
// A bank above the MPFE instead declares "mpfe_mux" its inversion port: a top-level port pin
// "<bank>|mpfe_mux" (text "MPFE_MUX") -> "<bank>|mpfe_route_1" -> "<bank>|mpfe_route_2" ->
// "<bank>|mpfe_backtrace" (kind DEV_ELEMENT_MPFE, 3295) -> the dft_c2p pin, so the 3295 element is
// the first fan-in of the port's pin and the multiplexer lies three first fan-ins behind it; the
// 3295 element also drives the die's MPFE hub "mpfe_hub" (kind DEV_ELEMENT_MPFE_HUB, 3290), four
// hops from the multiplexer. register_facts enters the tracer's routing elements of both ports
// (dft_c2p and mpfe_mux) of such a bank.
struct tb_mpfe_elements {
    uint32_t ufi = no_gid, ufi_in = no_gid, ufi_out = no_gid;
    uint32_t dft_c2p = no_gid, core2db = no_gid;
    // Banks above the MPFE only; no_gid for the others.
    uint32_t mux = no_gid, route_1 = no_gid, route_2 = no_gid, backtrace = no_gid;
};

enum class tb_io96_kind { bank, esram, ciopio };

// One block instance of the device: its place block and its node of the configuration model.
struct tb_io96_instance {
    tb_io96_kind kind = tb_io96_kind::bank;
    std::string name;        // "pio_1_3", "esram_0", "ciopio_0"
    std::string type;        // its block type
    std::string group;       // the location group of its atoms (symbol text of namespace 12)
    unsigned row = 0;        // S of a bank; 0 for the others
    unsigned index = 0;      // B of a bank; n of the others
    uint32_t gid = no_gid;   // its place block
    int node = -1;           // its node below the root
    uint16_t x = 0, y = 0;
    int bank_id = -1;        // the device database's I/O bank (banks only) and its two halves
    int left_id = -1, right_id = -1;
    // A bank's PHY-clock output and its two IO48 PHY-clock inputs (REs); no_gid for the others.
    uint32_t phyclk_out = no_gid, phyclk_from_left = no_gid, phyclk_from_right = no_gid;
    bool zipper = false;     // its PHY-clock route ends at the FROM_RIGHT input of its left neighbour
    // A bank above the MPFE: its CPA and tile-controller feedback outputs (689[0] and 15210[0],
    // REs of kind DEV_ELEMENT_IO96_RE), which the block walker translates forward to the MPFE
    // element (register_facts); no_gid for the other banks.
    uint32_t cpa_feedback = no_gid, tile_ctrl_feedback = no_gid;
    // With tb_io96_params::core_clock_pins, every bank: the core-clock inputs of its CPA and tile
    // controller (727[0] and 14543[0], REs of kind DEV_ELEMENT_IO96_RE named "<bank>|cpa_core_clk"
    // and "<bank>|tile_ctrl_core_clk"), each driven by the pin of a top-level port from the core
    // ("<bank>|core_clk_to_cpa", "<bank>|core_clk_to_tile_ctrl"). A bank not above the MPFE also
    // gets the feedback outputs 689[0] and 15210[0] ("<bank>|cpa_feedback",
    // "<bank>|tile_ctrl_feedback"), each driving a top-level port into the core
    // ("<bank>|cpa_feedback_to_core", "<bank>|tile_ctrl_feedback_to_core"), so that a feedback
    // clock looped back through the core leaves and enters the bank at top-level ports; a bank above
    // the MPFE keeps its feedback pins as they are (no edges). no_gid where not made. An atom stands
    // on its bank's block, so the top and bottom tiles' sites of a bank share these pins.
    uint32_t cpa_core_clock = no_gid, tile_ctrl_core_clock = no_gid;
    uint32_t cpa_core_feedback = no_gid, tile_ctrl_core_feedback = no_gid;
};

// The banks above the MPFE of a device (looked up by its base device, else itself): the banks
// above its tile AB and its tile C, as the configuration creator's table has them; empty for a
// device without an MPFE.
std::vector<std::string> tb_io96_mpfe_banks(int device, int base_device);

class tb_io96_device : public device {
public:
    explicit tb_io96_device(const tb_io96_params& params = {});

    const tb_io96_params& params() const { return m_params; }
    DBCM_DEVICE& config_model() { return *m_config_model; }
    const DBCM_DEVICE& config_model() const { return *m_config_model; }

    // Banks first (row by row), then eSRAM and CIOPIO blocks: the order of the root's children.
    const std::vector<tb_io96_instance>& instances() const { return m_instances; }
    // An instance by name; std::out_of_range for a name the device does not have.
    const tb_io96_instance& instance(const std::string& name) const;
    // The node at a "/"-separated path below an instance ("" is the instance itself);
    // DBCM_TREE::INVALID when there is none.
    int node(const std::string& instance_name, const std::string& relative_path) const;

    // Enters the device's facts in the part database and, with a base device, the base device's
    // (same family and traits), which the TB utilities test in its place. set_current_device
    // enters only the device's own. It also enters the block walker's forward translations of the
    // banks above the MPFE (sim::blc_walker_add_forward), which sim::configuration_reset forgets.
    void register_facts() const;
    // The MPFE element (kind DEV_ELEMENT_MPFE, a wire named "mpfe") of a device with banks above
    // the MPFE; no_gid otherwise.
    uint32_t mpfe_element() const { return m_mpfe_element; }
    // The MPFE hub (tb_mpfe_elements); no_gid without the elements or without banks above the MPFE.
    uint32_t mpfe_hub() const { return m_mpfe_hub; }
    // A bank's elements of tb_io96_params::mpfe_elements; none (empty) without them.
    const std::map<std::string, tb_mpfe_elements>& mpfe_elements() const { return m_mpfe_elements; }
    // How many tile blocks the PLL sites made.
    size_t tile_blocks() const;
    // How many multiplexer blocks the clock inputs made.
    size_t clock_muxes() const;
    // How many top-level port blocks the core-clock pins made (tb_io96_params::core_clock_pins).
    size_t core_clock_ports() const { return m_core_clock_ports; }

    // What the placement leaves for an atom placed in an instance (sim::set_atom_placement): the
    // instance's location group, its block as location, and the given block-level path.
    // instance_name may also name a UFI route's block (tb_io96_params::ufi_routes) or a PLL site
    // (tb_io96_params::pll_sites) or a register site (tb_io96_params::register_sites): its bank's
    // group, that block as location. std::out_of_range for
    // any other name.
    void place_atom(unsigned atom_id, const std::string& instance_name, const std::string& blc_instance_path) const;

private:
    // The pins of tb_io96_params::core_clock_pins and their top-level ports.
    void add_core_clock_pins();
    void add_mpfe_elements();
    void register_mpfe_tracer() const;

    tb_io96_params m_params;
    std::unique_ptr<DBCM_DEVICE> m_config_model;
    std::vector<tb_io96_instance> m_instances;
    std::map<std::string, std::pair<std::string, uint32_t>> m_ufi_blocks;  // name -> (group, block), PLL sites too
    uint32_t m_mpfe_element = no_gid;
    uint32_t m_mpfe_hub = no_gid;
    std::map<std::string, tb_mpfe_elements> m_mpfe_elements;
    size_t m_tile_blocks = 0;
    size_t m_clock_muxes = 0;
    size_t m_core_clock_ports = 0;   // top-level port blocks add_core_clock_pins made
};

// The integrity check: check_device passes; every instance has its place block (element, name,
// coordinates) and its node below the root (type, symbol, location, intent instance, coordinates
// of the configuration model equal to the block's), in the same order, and nothing else is there;
// every bank has its PHY-clock pins and route as described above, and the die no other RE
// but those the parameters ask for (routes, ports, sites, MPFE elements, each checked as made);
// block names, instance symbols and node paths round-trip; every path of the bank block tree
// resolves below every bank, and so does the site of every block-level path tb_io96_blc gives,
// looked up as the configuration code looks it up; the facts are those of the parameters. False
// with the first problem in *why (when why is not null).
bool check_tb_io96_device(const tb_io96_device& d, std::string* why);

// Block-level instance paths of the sites of a bank, upper case, levels joined by "/" and "__" as
// the placement leaves them. top picks TBIO48TILE_TOP, else TBIO48TILE_BOT; lanes count 1 to 4,
// SERDES and I/O register groups 0 to 5, GPIO wrappers 0 and 1. Arguments out of range are
// std::out_of_range.
namespace tb_io96_blc {
std::string lane(bool top, unsigned lane);                       // .../TBIO48TILE_BOT/X1__U1_0__X0
std::string serdes(bool top, unsigned lane, unsigned serdes);    // ...X1__U1_0__X0__IOSERDESDPA_0
std::string tile_ctrl(bool top);                                 // .../TBIO48TILE_BOT/X5
std::string cpa(bool top);                                       // .../X5__U1_0__X0
std::string iopll(bool top);                                     // .../X5__U4_3__X0
std::string fabric_pll();                                        // X0/TBIO96_CORE_INST/TBFBRPLLWRAP_TOP_INST
std::string iossm();                                             // X0/TBIO96_CORE_INST/IOSSM_INST
std::string phyclk(bool top);                                    // .../X5__U4_2
std::string refclk(bool top);                                    // .../X5__U4_1__X0
// An I/O buffer: ...X1__U1_0__X0__IOEREG_TOP_3___GPIO_WRAPPER_1.
std::string io_buffer(bool top, unsigned lane, unsigned group, unsigned wrapper);
// A site below a GPIO wrapper's register block: the I/O buffer's path, "__GPIO_REG/" and leaf
// ("PAD", "IPATH/DDIO_IN_FR", "OPATH/DDIO_OUT_FR", "OEPATH/FF", ...).
std::string gpio_register(bool top, unsigned lane, unsigned group, unsigned wrapper, const std::string& leaf);
// A UFI write cell: X0/TBIO96CORE_INTF_FS_INST/INTF_LAB4_<c>/XUFI_18BITS_<n>__XUFI_2BITS_<d>__XUFI_WRITE_<w>
// (c 0 to 9, n 0 to 11, d 0 to 8, w 0 or 1).
std::string ufi(unsigned block, unsigned group18, unsigned group2, unsigned side);
} // namespace tb_io96_blc

} // namespace sim
