// The IO96B translator's load-time settings: each flag is read once when the library is loaded,
// so a later change of its setting takes effect only at the next load.
#pragma once

// "u2b2_generic_powerdown_debug", default off: debug text of the power-down settings.
extern const bool s_debug_powerdown;
// Corrections of multiplexers the generic translation leaves wrong; each defaults to on.
extern const bool s_set_iofbradapt_p2c_gpio_flyby;           // "u2b2_ioss_set_iofbradapt_p2c_gpio_flyby"
extern const bool s_set_iofbradapt_io12_c2p_wrapback_mux_w;  // "u2b2_ioss_set_iofbradapt_io12_c2p_wrapback_mux_w"
extern const bool s_set_iofbradapt_p2c_mux21_4bit;           // "u2b2_ioss_set_iofbradapt_p2c_mux21_4bit"
extern const bool s_set_iofbradapt_sclk_wrapback_w;          // "u2b2_ioss_set_iofbradapt_sclk_wrapback_w"
extern const bool s_set_iofbradapt_coreclk_wrapback_w;       // "u2b2_ioss_set_iofbradapt_coreclk_wrapback_w"
extern const bool s_set_iofbradapt_ssm_wrapback_mux_w;       // "u2b2_ioss_set_iofbradapt_ssm_wrapback_mux_w"
extern const bool s_set_iofbradapt_hmc_wrapback_mux_w;       // "u2b2_ioss_set_iofbradapt_hmc_wrapback_mux_w"
extern const bool s_set_iofbradapt_phy_clk_mux;              // "u2b2_ioss_set_iofbradapt_phy_clk_mux"
extern const bool s_set_iophyadaptwr_mux2to1_2b;             // "u2b2_ioss_set_iophyadaptwr_mux2to1_2b"
// "u2b2_ioss_gh_io96_verbose_debug", default off: debug text of the I/O flip-flop registers. The
// configuration creators keep verbose flags of their own.
extern const bool s_verbose_debug_mode;
