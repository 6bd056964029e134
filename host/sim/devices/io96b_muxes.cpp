/*
 * Describes a bank's multiplexers and compensation block to a configuration model, in two
 * separable halves: block models, which belong to a type and serve every node of it, and the nodes
 * themselves. A device that builds its own tree calls io96b_define_mux_block_models alone, as
 * io96b_device does once for all its banks. io96b_add_mux_blocks suits a bare bank node: it adds
 * the nodes and then defines the models itself.
 */
#include "sim/devices/io96b_muxes.h"

#include "sim/configuration_run.h"

#include <dbcm/dbcm_device.h>
#include <zsym/zsym.h>

#include <string>
#include <vector>

namespace sim {

namespace {

// The block below parent at the "/"-separated path, its last piece of that type.
void l_block(DBCM_DEVICE& device, int bank, const std::string& path, const std::string& type)
{
    // The path needs a slash: without one, the whole text would serve as both the parent path and
    // the leaf.
    const size_t slash = path.rfind('/');
    const int parent = dbcm_add_path(device, bank, path.substr(0, slash));
    const std::string leaf = path.substr(slash + 1);
    // A leaf that already exists is left as it is, including its type, so repeating a call adds no
    // second block.
    if (device.get_tree().get_child(parent, ZSYM::use(ZSYM_NS_CONFIG_MODEL, leaf)) == DBCM_TREE::INVALID)
        dbcm_add_block(device, parent, type, leaf);
}

// One list shared by the "sel" attribute of all nine multiplexer types.
const std::vector<std::string> k_sel_values = {"SEL_UNUSED", "SEL_I_C2P",  "SEL_I_MUXIN", "SEL_I_P2C",
                                               "SEL_I_BYPASS", "SEL_I_DIN0", "SEL_I_DIN1"};

} // namespace

// A type listed in without_usable_sel still gets "sel" with its values, but with the flag false.
// Names there that match none of these types have no effect.
void io96b_define_mux_block_models(DBCM_DEVICE& device, const io96b_mux_params& params)
{
    for (const char* type : {"iofbradapt_sclk_wrapback_w", "iofbradapt_coreclk_wrapback_w",
                             "iofbradapt_ssm_wrapback_mux_w", "iofbradapt_hmc_wrapback_mux_w", "iofbradapt_phy_clk_mux",
                             "iophyadaptwr_mux2to1_2b", "iofbradapt_p2c_gpio_flyby",
                             "iofbradapt_io12_c2p_wrapback_mux_w", "iofbradapt_p2c_mux21_4bit"})
        device.define_attribute(type, "sel", params.without_usable_sel.count(type) == 0, k_sel_values);
    device.define_attribute("iofbradapt_phy_clk_mux", "sel_f", true,
                            {"PHYCLKA_MIPICLK", "PHYCLKB_MIPICLK", "PHYCLKA_PCLK", "PHYCLKB_PCLK"});
    device.define_attribute("xiocompblock", "powerdown_mode", true, {"TRUE", "FALSE"});
    device.define_attribute("xiocompblock", "base_address", true);
    // The row counts from 0 and the cycle from 1, giving rzq0_cyc1 to rzq1_cyc2, four prefixes
    // with three attributes each.
    for (int r = 0; r < 2; ++r)
        for (int c = 1; c <= 2; ++c) {
            const std::string p = "rzq" + std::to_string(r) + "_cyc" + std::to_string(c);
            device.define_attribute("xiocompblock", p + "_io_standard", true);
            device.define_attribute("xiocompblock", p + "_rx_termination", true);
            device.define_attribute("xiocompblock", p + "_tx_termination", true);
        }
}

void io96b_add_mux_blocks(DBCM_DEVICE& device, int bank_node, const io96b_mux_params& params)
{
    for (int n = 0; n < 8; ++n) {
        const std::string lane = "x0/xiofbradapt/xio12_" + std::to_string(n);
        l_block(device, bank_node, lane + "/xp2c/xflyby", "iofbradapt_p2c_gpio_flyby");
        l_block(device, bank_node, lane + "/xc2p/xwrapback", "iofbradapt_io12_c2p_wrapback_mux_w");
        l_block(device, bank_node, lane + "/xp2c/xmux/xctrl", "iofbradapt_p2c_mux21_4bit");
    }
    l_block(device, bank_node, "x0/xiofbradapt/xcenter/xsclk_mux/xclk_wrap", "iofbradapt_sclk_wrapback_w");
    l_block(device, bank_node, "x0/xiofbradapt/xcenter/xcoreclk_wrap", "iofbradapt_coreclk_wrapback_w");
    l_block(device, bank_node, "x0/xiofbradapt/xssm/xwrap", "iofbradapt_ssm_wrapback_mux_w");
    l_block(device, bank_node, "x0/xiofbradapt/xhmc_0/xwrap", "iofbradapt_hmc_wrapback_mux_w");
    l_block(device, bank_node, "x0/xiofbradapt/xhmc_1/xwrap", "iofbradapt_hmc_wrapback_mux_w");
    // A count of zero adds no adaptors. These blocks sit under x0/xphyadapt_<k>, not at the paths
    // io96b_device uses, but share the same types and therefore the same models.
    for (int k = 0; k < params.phy_adaptors; ++k) {
        const std::string adaptor = "x0/xphyadapt_" + std::to_string(k);
        l_block(device, bank_node, adaptor + "/xphy_clk_mux", "iofbradapt_phy_clk_mux");
        l_block(device, bank_node, adaptor + "/xmux2to1_2b", "iophyadaptwr_mux2to1_2b");
    }
    l_block(device, bank_node, "x0/xiocompblock", "xiocompblock");
    io96b_define_mux_block_models(device, params);
}

} // namespace sim
