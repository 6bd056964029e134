// The multiplexer blocks of an IO96B bank's block tree and their block models: what the IO96B
// translator's multiplexer and compensation-block steps address below a bank, for the IO96B
// device and for tests that build a bank tree of their own.
//
// Below the bank's node: per lane n (0 to 7) "x0/xiofbradapt/xio12_<n>/xp2c/xflyby" (fly-by),
// ".../xc2p/xwrapback" (C2P wrap-back) and ".../xp2c/xmux/xctrl" (4-bit P2C);
// "x0/xiofbradapt/xcenter/xsclk_mux/xclk_wrap", ".../xcenter/xcoreclk_wrap", "x0/xiofbradapt/xssm/xwrap",
// "x0/xiofbradapt/xhmc_0/xwrap" and ".../xhmc_1/xwrap" (wrap-backs); per PHY adaptor k (0 to
// phy_adaptors - 1) "x0/xphyadapt_<k>/xphy_clk_mux" (PHY clock) and ".../xmux2to1_2b" (2-bit);
// and the compensation block "x0/xiocompblock" (type "xiocompblock"). Paths that exist already are
// kept (pieces are made only when missing).
//
// Block models: every multiplexer type has "sel" with the select values its rules write, settable
// unless the type is in without_usable_sel; the PHY-clock type also has "sel_f". The compensation
// block has "powerdown_mode" (TRUE, FALSE), "base_address" and its twelve calibration attributes.
#pragma once

#include <set>
#include <string>

class DBCM_DEVICE;

namespace sim {

struct io96b_mux_params {
    int phy_adaptors = 2;
    // Multiplexer types whose model defines "sel" as not settable (the device-model version whose
    // system-clock wrap-back has no usable select lists "iofbradapt_sclk_wrapback_w").
    std::set<std::string> without_usable_sel;
};

void io96b_add_mux_blocks(DBCM_DEVICE& device, int bank_node, const io96b_mux_params& params = {});
// The block models alone (once per device is enough).
void io96b_define_mux_block_models(DBCM_DEVICE& device, const io96b_mux_params& params = {});

} // namespace sim
