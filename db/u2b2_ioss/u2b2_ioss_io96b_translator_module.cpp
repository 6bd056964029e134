#include "u2b2_ioss_io96b_translator_module.h"

#include <cfg/cfg.h>
#include <gen/mem_initializer.h>

namespace {
const MEM_INITIALIZER s_mem_initializer("U2B2_IOSS");
}

// Read in this order when the library is loaded.
const bool s_debug_powerdown = cfg_is_on("u2b2_generic_powerdown_debug", false);
const bool s_set_iofbradapt_p2c_gpio_flyby = cfg_is_on("u2b2_ioss_set_iofbradapt_p2c_gpio_flyby", true);
const bool s_set_iofbradapt_io12_c2p_wrapback_mux_w = cfg_is_on("u2b2_ioss_set_iofbradapt_io12_c2p_wrapback_mux_w", true);
const bool s_set_iofbradapt_p2c_mux21_4bit = cfg_is_on("u2b2_ioss_set_iofbradapt_p2c_mux21_4bit", true);
const bool s_set_iofbradapt_sclk_wrapback_w = cfg_is_on("u2b2_ioss_set_iofbradapt_sclk_wrapback_w", true);
const bool s_set_iofbradapt_coreclk_wrapback_w = cfg_is_on("u2b2_ioss_set_iofbradapt_coreclk_wrapback_w", true);
const bool s_set_iofbradapt_ssm_wrapback_mux_w = cfg_is_on("u2b2_ioss_set_iofbradapt_ssm_wrapback_mux_w", true);
const bool s_set_iofbradapt_hmc_wrapback_mux_w = cfg_is_on("u2b2_ioss_set_iofbradapt_hmc_wrapback_mux_w", true);
const bool s_set_iofbradapt_phy_clk_mux = cfg_is_on("u2b2_ioss_set_iofbradapt_phy_clk_mux", true);
const bool s_set_iophyadaptwr_mux2to1_2b = cfg_is_on("u2b2_ioss_set_iophyadaptwr_mux2to1_2b", true);
const bool s_verbose_debug_mode = cfg_is_on("u2b2_ioss_gh_io96_verbose_debug", false);
