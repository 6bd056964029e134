// Synthetic devices with IO96B banks (CUT_ATOM_IO tile kind 0) for the configuration run: a row of
// IO96B banks named "io96b_<n>", each a place block on the die (element DEV_ELEMENT_IO96, x = 10 +
// 10 n, y = 10, placed in orientation N unless the parameters flip it) and an intent instance of the
// configuration model, of block type "io96", with the IO96B bank block tree below it. The device
// facts (family, device, part and speed, traits, tiles, the banks' VCCIO supply) are parameters.
//
// Bank block tree (lower-case instance symbols; a node's type is its own text unless given):
//   x0/xiofbradapt/xio12_{0..7}/xp2c/xflyby              iofbradapt_p2c_gpio_flyby
//   x0/xiofbradapt/xio12_{0..7}/xp2c/xmux/xctrl          iofbradapt_p2c_mux21_4bit
//   x0/xiofbradapt/xio12_{0..7}/xc2p/xwrapback           iofbradapt_io12_c2p_wrapback_mux_w
//   x0/xiofbradapt/xcenter/xsclk_mux/xclk_wrap           iofbradapt_sclk_wrapback_w
//   x0/xiofbradapt/xcenter/xcoreclk_wrap                 iofbradapt_coreclk_wrapback_w
//   x0/xiofbradapt/xcenter/xphy_clk_mux_{0,1}            iofbradapt_phy_clk_mux
//   x0/xiofbradapt/xssm/xwrap                            iofbradapt_ssm_wrapback_mux_w
//   x0/xiofbradapt/xhmc_{0,1}/xwrap                      iofbradapt_hmc_wrapback_mux_w
//   x0/xiocompblock
//   x0/xio12phytop_{0..7}/io12phy/{io75xddrtbxtx_txtop_{0..11},io75xddrtbxrx_rxtop_{0..11}}
//   x0/xio12phytop_{0..7}/io12phyctrl_wrp/io12phyctrl/{u_io75xddrtbxdll_mdllpitop,
//                        u_io75xddrtbxdll_clkalignphdet, u_io75xddrtbxsdll_sdlpitop_{0,1}}
//   x0/xiophyadaptwr_{0..7}/xmux2to1_2b                  iophyadaptwr_mux2to1_2b
//   x0/xiophyadaptwr_{0..7}/x_gpio_{0..11}/{xio_jtag, xio_gpio_ireg/xio_gpio_ddio_in,
//                                          xio_gpio_oreg/xio_gpio_ddio_out, xio_gpio_ereg/xio_gpio_oe_reg}
// Every node's block gid-free; the bank's place block is the location of its node. The block models
// of the multiplexer types and the compensation block are sim::io96b_define_mux_block_models'.
//
// Atoms placed in a bank: io96b_blc gives the upper-case block-level instance path of each kind of
// site, in the forms the configuration code parses; place_atom records it for an atom with the
// bank's block as location and the location group "IO96".
//
// The constructor refuses parameters it cannot build (std::invalid_argument, with the reason) and
// runs check_io96b_device on what it built.
#pragma once

#include "sim/device.h"

#include <dbcm/dbcm_device.h>

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim {

struct io96b_params {
    int family = 29;                             // any family; 29 is the GH family
    int device = 9600;                           // DEV_DEVICE_ENUM
    int part = 0;                                // 0: 9700 + family
    int speed = 0;                               // the part's speed (DEV_PART_MANAGER::get_speed_of)
    std::set<int> traits{};
    bool io96b_tiles = true;                     // tile kind 0 on the device
    unsigned banks = 2;                          // io96b_0 .. io96b_<banks-1>, at most 100
    std::map<std::string, int> vccio_voltages{}; // by bank name: the bank's and both halves' supply
    std::set<std::string> flipped{};             // banks placed in orientation FN
    // Multiplexer types whose block model has "sel" but not settable (sim::io96b_mux_params).
    std::set<std::string> without_usable_sel{};
};

struct io96b_bank {
    std::string name;        // "io96b_<n>"
    uint32_t gid = no_gid;   // its place block
    int node = -1;           // its node below the root
    uint16_t x = 0, y = 0;
    int bank_id = -1, left_id = -1, right_id = -1;   // the device database's I/O bank and its halves
};

class io96b_device : public device {
public:
    explicit io96b_device(const io96b_params& params = {});

    const io96b_params& params() const { return m_params; }
    DBCM_DEVICE& config_model() { return *m_config_model; }
    const DBCM_DEVICE& config_model() const { return *m_config_model; }
    const std::vector<io96b_bank>& banks() const { return m_banks; }
    // std::out_of_range for a name that is no bank.
    const io96b_bank& bank(const std::string& name) const;
    // The node at a "/"-separated path below a bank ("" is the bank); DBCM_TREE::INVALID for none.
    int node(const std::string& bank_name, const std::string& relative_path) const;

    // Enters the device's facts in the part database.
    void register_facts() const;
    // What the placement leaves for an atom placed in a bank: location group "IO96", the bank's
    // block, the given block-level path. std::out_of_range for a name that is no bank.
    void place_atom(unsigned atom_id, const std::string& bank_name, const std::string& blc_instance_path) const;

private:
    io96b_params m_params;
    std::unique_ptr<DBCM_DEVICE> m_config_model;
    std::vector<io96b_bank> m_banks;
};

// The integrity check: check_device passes; every bank has its place block (element, name,
// coordinates, orientation) and its node below the root (type "io96", symbol, location, intent
// instance), in the same order, and nothing else is there; every bank holds exactly the bank block
// tree with its types; the site of every block-level path io96b_blc gives resolves below the first
// bank as the configuration code derives it (register blocks, PHY blocks, buffer blocks, adaptor
// blocks); node paths round-trip; the facts are the parameters'. False with the first problem in
// *why (when why is not null).
bool check_io96b_device(const io96b_device& d, std::string* why);

// Block-level instance paths of the sites of a bank, upper case. Lanes count 0 to 7, GPIOs 0 to 11,
// buffer pairs 0 to 5 and pins 0 and 1; arguments out of range are std::out_of_range.
namespace io96b_blc {
// A single-ended buffer: X0/XIO12PHYTOP_<l>/IO12PHYTOP_VBUFF_RXTX_PAIR_<p>/IO12PHYTOP_VBUFF_RXTX_<pin>/XIOBUF
std::string buffer(unsigned lane, unsigned pair, unsigned pin);
// A differential input buffer: X0/XIO12PHYTOP_<l>/IO12PHYTOP_VBUFF_RXTX_PAIR_<p>/IO12PHYTOP_VDIFF_IBUF_INST
std::string differential_ibuf(unsigned lane, unsigned pair);
// A GPIO register: X0/XIOPHYADAPTWR_<l>/X_GPIO_<i>/XIO_IN_FF (input), XIO_OUT_FF, XIO_OE_FF.
enum class register_kind { input, output, output_enable };
std::string gpio_register(unsigned lane, unsigned gpio, register_kind kind);
// The BYTE of a lane, on the lane's PHY: X0/XIO12PHYTOP_<l>/IO12PHY.
std::string byte(unsigned lane);
// The BYTE_CONTROL of a lane: X0/XIO12PHYTOP_<l>/IO12PHYCTRL_WRP/IO12PHYCTRL.
std::string byte_control(unsigned lane);
// A lane's fabric adaptors (both directions): X0/XIOFBRADAPT/XIO12_<l>; the SSM's: X0/XIOFBRADAPT/XSSM.
std::string lane_adaptor(unsigned lane);
std::string ssm_adaptor();
// The compensation block: X0/XIOCOMPBLOCK.
std::string compensation_block();
} // namespace io96b_blc

// The element kind of the location a block-level path names when that location is one of its own:
// DEV_ELEMENT_BYTE for a lane's BYTE (".../XBYTE"), DEV_ELEMENT_COMPENSATION_BLOCK for the
// compensation block; 0 for every other site (an atom there stands on the bank).
unsigned io96b_site_element(const std::string& blc_instance_path);

// The parameters of a design file's device description:
//   {"generator": "io96b", "family": 29, "device": 9600, "part": 0, "speed": 6, "traits": [64],
//    "io96b_tiles": true, "banks": 2, "vccio_voltages": {"io96b_0": 30}, "flipped": ["io96b_1"]}
// Every key but "generator" is optional. Unknown keys and values of the wrong kind are
// io96b_description_error, whose text is "/device/<key>: <what>".
struct io96b_description_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};
io96b_params io96b_params_from_json(const nlohmann::ordered_json& description);

} // namespace sim
