// The IO96B translator's load-time settings: each flag is read once when the library is loaded,
// so a later change of its setting takes effect only at the next load. The flags are this file's
// own (internal linkage): nothing outside it, in the library or in the host process, reaches or
// replaces them by name.
#include <cfg/cfg.h>
#include <gen/mem_initializer.h>

namespace {

const MEM_INITIALIZER s_mem_initializer("U2B2_IOSS");

// Read in this order when the library is loaded.
// "u2b2_generic_powerdown_debug", default off: debug text of the power-down settings.
[[maybe_unused]] const bool s_debug_powerdown = cfg_is_on("u2b2_generic_powerdown_debug", false);
// Corrections of multiplexers the generic translation leaves wrong; each defaults to on.
[[maybe_unused]] const bool s_set_iofbradapt_p2c_gpio_flyby = cfg_is_on("u2b2_ioss_set_iofbradapt_p2c_gpio_flyby", true);
[[maybe_unused]] const bool s_set_iofbradapt_io12_c2p_wrapback_mux_w =
    cfg_is_on("u2b2_ioss_set_iofbradapt_io12_c2p_wrapback_mux_w", true);
[[maybe_unused]] const bool s_set_iofbradapt_p2c_mux21_4bit = cfg_is_on("u2b2_ioss_set_iofbradapt_p2c_mux21_4bit", true);
[[maybe_unused]] const bool s_set_iofbradapt_sclk_wrapback_w = cfg_is_on("u2b2_ioss_set_iofbradapt_sclk_wrapback_w", true);
[[maybe_unused]] const bool s_set_iofbradapt_coreclk_wrapback_w =
    cfg_is_on("u2b2_ioss_set_iofbradapt_coreclk_wrapback_w", true);
[[maybe_unused]] const bool s_set_iofbradapt_ssm_wrapback_mux_w =
    cfg_is_on("u2b2_ioss_set_iofbradapt_ssm_wrapback_mux_w", true);
[[maybe_unused]] const bool s_set_iofbradapt_hmc_wrapback_mux_w =
    cfg_is_on("u2b2_ioss_set_iofbradapt_hmc_wrapback_mux_w", true);
[[maybe_unused]] const bool s_set_iofbradapt_phy_clk_mux = cfg_is_on("u2b2_ioss_set_iofbradapt_phy_clk_mux", true);
[[maybe_unused]] const bool s_set_iophyadaptwr_mux2to1_2b = cfg_is_on("u2b2_ioss_set_iophyadaptwr_mux2to1_2b", true);
// "u2b2_ioss_gh_io96_verbose_debug", default off: debug text of the I/O flip-flop registers. The
// configuration creators keep verbose flags of their own.
[[maybe_unused]] const bool s_verbose_debug_mode = cfg_is_on("u2b2_ioss_gh_io96_verbose_debug", false);

} // namespace
