// The library's interned symbols, built when the library is loaded and read-only afterwards.
//
// Each group is a namespace: a kind of symbol (BCM, IO96B__ATOM, ...) or the class and operation
// that reads it (<class>__<operation>). An entry interns its own name unless its comment gives
// the text; the namespace is the group's unless the comment names another. Namespace 1 holds
// configuration-model names (block types, instances, attributes and their values), 11 atom basic
// types, 12 device location elements. Port-kind entries are the host's symbols of those input or
// output port kinds.
//
// Entries of several groups that intern the same text in the same namespace are equal symbols.
// Values are plain symbols: other files' static initialisers must not read them (they may run
// first); everything after load may.
#pragma once

#include <dbs/dbs_translator.h>
#include <zsym/zsym.h>

namespace U2B2_IOSS_SYMBOLS {

extern DBS_TRANSLATOR translator;

// Namespace 1.
namespace BCM {
extern const ZSYM AC_CH0_DISABLED;
extern const ZSYM AC_CH0_ENABLED;
extern const ZSYM AC_CH1_DISABLED;
extern const ZSYM AC_CH1_ENABLED;
extern const ZSYM AC_CH2_DISABLED;
extern const ZSYM AC_CH2_ENABLED;
extern const ZSYM AC_CH3_DISABLED;
extern const ZSYM AC_CH3_ENABLED;
extern const ZSYM AC_CH4_DISABLED;
extern const ZSYM AC_CH4_ENABLED;
extern const ZSYM AC_CH5_DISABLED;
extern const ZSYM AC_CH5_ENABLED;
extern const ZSYM AC_CH6_DISABLED;
extern const ZSYM AC_CH6_ENABLED;
extern const ZSYM AC_CH7_DISABLED;
extern const ZSYM AC_CH7_ENABLED;
extern const ZSYM ASCLR_ENA_CLEAR;
extern const ZSYM ASCLR_ENA_NONE;
extern const ZSYM ASCLR_ENA_PRESET;
extern const ZSYM DC_CH0_ENABLED;
extern const ZSYM DC_CH1_ENABLED;
extern const ZSYM DC_CH2_ENABLED;
extern const ZSYM DC_CH3_ENABLED;
extern const ZSYM DC_CH4_ENABLED;
extern const ZSYM DC_CH5_ENABLED;
extern const ZSYM DC_CH6_ENABLED;
extern const ZSYM DC_CH7_ENABLED;
extern const ZSYM MODE_SDR;
extern const ZSYM PHYCLKA_MIPICLK;
extern const ZSYM PHYCLKA_PCLK;
extern const ZSYM PHYCLKB_MIPICLK;
extern const ZSYM PHYCLKB_PCLK;
extern const ZSYM POWERDOWN_CH0;
extern const ZSYM POWERDOWN_CH1;
extern const ZSYM POWERDOWN_CH2;
extern const ZSYM POWERDOWN_CH3;
extern const ZSYM POWERDOWN_CH4;
extern const ZSYM POWERDOWN_CH5;
extern const ZSYM POWERDOWN_CH6;
extern const ZSYM POWERDOWN_CH7;
extern const ZSYM SCLR_ENA_CLEAR;
extern const ZSYM SCLR_ENA_NONE;
extern const ZSYM SCLR_ENA_PRESET;
extern const ZSYM SEL_I_BYPASS;
extern const ZSYM SEL_I_C2P;
extern const ZSYM SEL_I_MUXIN;
extern const ZSYM SEL_I_P2C;
extern const ZSYM SEL_UNUSED;
extern const ZSYM X0_FAMILY_RK;
extern const ZSYM X0_FAMILY_TBM;
extern const ZSYM X0_FAMILY_GH;
extern const ZSYM X0_FAMILY_LW;
extern const ZSYM X0_FAMILY_LWPLUS;
extern const ZSYM X0_IS_FLIPPED_FLIPPED;
extern const ZSYM X0_IS_FLIPPED_UNFLIPPED;
extern const ZSYM X0_SPEEDGRADE_DASH1;
extern const ZSYM X0_SPEEDGRADE_DASH2;
extern const ZSYM X0_SPEEDGRADE_DASH3;
extern const ZSYM X0_SPEEDGRADE_DASH4;
extern const ZSYM asclr_ena;
extern const ZSYM iofbradapt_coreclk_wrapback_w;
extern const ZSYM iofbradapt_hmc_wrapback_mux_w;
extern const ZSYM iofbradapt_io12_c2p_wrapback_mux_w;
extern const ZSYM iofbradapt_p2c_gpio_flyby;
extern const ZSYM iofbradapt_p2c_mux21_4bit;
extern const ZSYM iofbradapt_phy_clk_mux;
extern const ZSYM iofbradapt_sclk_wrapback_w;
extern const ZSYM iofbradapt_ssm_wrapback_mux_w;
extern const ZSYM iophyadaptwr_mux2to1_2b;
extern const ZSYM mode;
extern const ZSYM powermode_ac_ch0;
extern const ZSYM powermode_ac_ch1;
extern const ZSYM powermode_ac_ch2;
extern const ZSYM powermode_ac_ch3;
extern const ZSYM powermode_ac_ch4;
extern const ZSYM powermode_ac_ch5;
extern const ZSYM powermode_ac_ch6;
extern const ZSYM powermode_ac_ch7;
extern const ZSYM powermode_dc_ch0;
extern const ZSYM powermode_dc_ch1;
extern const ZSYM powermode_dc_ch2;
extern const ZSYM powermode_dc_ch3;
extern const ZSYM powermode_dc_ch4;
extern const ZSYM powermode_dc_ch5;
extern const ZSYM powermode_dc_ch6;
extern const ZSYM powermode_dc_ch7;
extern const ZSYM sclr_ena;
extern const ZSYM x0_family;
extern const ZSYM x0_is_flipped;
extern const ZSYM x0_speedgrade;
} // namespace BCM

// The namespace named "BCM".
namespace IO96B {
extern const ZSYM io96;
} // namespace IO96B

// Namespace 11.
namespace IO96B__ATOM {
extern const ZSYM BYTE;
extern const ZSYM BYTE_CONTROL;
extern const ZSYM CLKGEN;
extern const ZSYM COMPENSATION_BLOCK;
extern const ZSYM DDIO_IN;
extern const ZSYM DDIO_OE;
extern const ZSYM DDIO_OUT;
extern const ZSYM GPIO_DFM;
extern const ZSYM GPIO_JTAG;
extern const ZSYM HMC;
extern const ZSYM HMC_C2P_FABRIC_ADAPTOR;
extern const ZSYM HMC_P2C_FABRIC_ADAPTOR;
extern const ZSYM INPUT_DELAY_CHAIN;
extern const ZSYM IOPLL;
extern const ZSYM IOSSM;
extern const ZSYM IO_IBUF;
extern const ZSYM IO_OBUF;
extern const ZSYM IO_PAD;
extern const ZSYM LANE_C2P_FABRIC_ADAPTOR;
extern const ZSYM LANE_P2C_FABRIC_ADAPTOR;
extern const ZSYM LVDS_RX;
extern const ZSYM NOC_FABRIC_ADAPTOR;
extern const ZSYM OE_DELAY_CHAIN;
extern const ZSYM OUT_DELAY_CHAIN;
extern const ZSYM PHY_ADAPTOR;
extern const ZSYM PSEUDO_DIFF_OUT;
extern const ZSYM REFTREE_BAL;
extern const ZSYM SEQ;
extern const ZSYM SSM_C2P_FABRIC_ADAPTOR;
extern const ZSYM SSM_P2C_FABRIC_ADAPTOR;
} // namespace IO96B__ATOM

// Namespace 1.
namespace IO96B__BCM {
extern const ZSYM X0_VCCNL_1P05;
extern const ZSYM X0_VCCNL_1P1;
extern const ZSYM X0_VCCNL_1P2;
extern const ZSYM X0_VCCNL_1P3;
extern const ZSYM X0_VCCNR_1P05;
extern const ZSYM X0_VCCNR_1P1;
extern const ZSYM X0_VCCNR_1P2;
extern const ZSYM X0_VCCNR_1P3;
extern const ZSYM io12phy;
extern const ZSYM io12phyctrl;
extern const ZSYM io12phyctrl_wrp;
extern const ZSYM io12phytop_vdiff_ibuf_inst;
extern const ZSYM io96;
extern const ZSYM powerdown_mode;
extern const ZSYM sel;
extern const ZSYM sel_f;
extern const ZSYM vibuf;
extern const ZSYM vobuf;
extern const ZSYM x0;
extern const ZSYM x0_vccnl;
extern const ZSYM x0_vccnr;
} // namespace IO96B__BCM

// Namespace 12.
namespace IO96B__LOCATION {
extern const ZSYM IO96;
} // namespace IO96B__LOCATION

// Namespace 11.
namespace U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols {
extern const ZSYM cpa;              // "CPA"
extern const ZSYM ddio_in;          // "DDIO_IN"
extern const ZSYM ddio_out;         // "DDIO_OUT"
extern const ZSYM esram;            // "ESRAM"
extern const ZSYM ff;               // "FF"
extern const ZSYM ibuf;             // "IO_IBUF"
extern const ZSYM io48_phyclk;      // "IO48_PHYCLK"
extern const ZSYM io_12_lane;       // "IO_12_LANE"
extern const ZSYM io_pad;           // "IO_PAD"
extern const ZSYM iopll;            // "IOPLL"
extern const ZSYM iossm;            // "IOSSM"
extern const ZSYM logical_pll;      // "LOGICAL_PLL"
extern const ZSYM obuf;             // "IO_OBUF"
extern const ZSYM pseudo_diff_out;  // "PSEUDO_DIFF_OUT"
extern const ZSYM refclk_input;     // "REFCLK_INPUT"
extern const ZSYM serdes;           // "IO_SERDES_DPA"
extern const ZSYM tile_ctrl;        // "TILE_CTRL"
extern const ZSYM ufi;              // "UFI"
} // namespace U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols

// Namespace 1.
namespace U2B2_TB_IO96_CONFIG_CREATOR_MODULE__common {
extern const ZSYM ABOVE_TILEAB;
extern const ZSYM ABOVE_TILEC;
extern const ZSYM ABOVE_USED_TILEAB;
extern const ZSYM ABOVE_USED_TILEC;
extern const ZSYM MPFE_RELATION;
} // namespace U2B2_TB_IO96_CONFIG_CREATOR_MODULE__common

// Namespace 1.
namespace U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs {
extern const ZSYM TBCIOPIO_TOP;       // "tbciopio_top"
extern const ZSYM TBESRAM_BF;         // "tbesram_bf"
extern const ZSYM TBIO96TB5FS_RT_WR;  // "tbio96tb5fs_rt_wr"
extern const ZSYM TBIO96FS_LT_WR;     // "tbio96fs_lt_wr"
extern const ZSYM TBIO96FS_RT_WR;     // "tbio96fs_rt_wr"
extern const ZSYM TBIO96FS_WR;        // "tbio96fs_wr"
extern const ZSYM TBIO96PLS_LT_WR;    // "tbio96pls_lt_wr"
extern const ZSYM TBIO96PLS_WR;       // "tbio96pls_wr"
extern const ZSYM IO48TILELVDS;       // "io48tilelvds"
extern const ZSYM IOPLL_TOP;          // "iopll_top"
extern const ZSYM IOSSM;              // "iossm"
extern const ZSYM PIO_1_0;            // "pio_1_0"
extern const ZSYM PIO_1_1;            // "pio_1_1"
extern const ZSYM PIO_1_2;            // "pio_1_2"
extern const ZSYM PIO_1_3;            // "pio_1_3"
extern const ZSYM PIO_1_4;            // "pio_1_4"
extern const ZSYM PIO_1_5;            // "pio_1_5"
extern const ZSYM UID;
} // namespace U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs

// Port kinds and namespace 11.
namespace U2B2_TB_IO96_CONFIG_CREATOR_MODULE__ibuf_timing_portmap {
extern const ZSYM dqs_in_x18_0;   // input port kind 14525
extern const ZSYM dqs_in_x18_1;   // input port kind 14526
extern const ZSYM dqs_in_x36;     // input port kind 14527
extern const ZSYM dqs_in_x4_a_0;  // input port kind 14528
extern const ZSYM dqs_in_x4_a_1;  // input port kind 14529
extern const ZSYM dqs_in_x4_a_2;  // input port kind 14530
extern const ZSYM dqs_in_x4_a_3;  // input port kind 14531
extern const ZSYM dqs_in_x4_b_0;  // input port kind 14532
extern const ZSYM dqs_in_x4_b_1;  // input port kind 14533
extern const ZSYM dqs_in_x4_b_2;  // input port kind 14534
extern const ZSYM dqs_in_x4_b_3;  // input port kind 14535
extern const ZSYM dqs_in_x8_0;    // input port kind 14536
extern const ZSYM dqs_in_x8_1;    // input port kind 14537
extern const ZSYM dqs_in_x8_2;    // input port kind 14538
extern const ZSYM dqs_in_x8_3;    // input port kind 14539
extern const ZSYM tile_ctrl;      // namespace 11, "TILE_CTRL"
} // namespace U2B2_TB_IO96_CONFIG_CREATOR_MODULE__ibuf_timing_portmap

// The namespace named "REGISTER".
namespace U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register {
extern const ZSYM avl_reg;
extern const ZSYM esram_reg;
extern const ZSYM fifo_ptr_p0_reg;
extern const ZSYM fifo_ptr_p1_reg;
extern const ZSYM fifo_ptr_reg;
extern const ZSYM fifo_ptr_reg0_0;
extern const ZSYM fifo_ptr_reg0_1;
extern const ZSYM fifo_ptr_reg1_0;
extern const ZSYM fifo_ptr_reg1_1;
extern const ZSYM fifo_ptr_reg2_0;
extern const ZSYM fifo_ptr_reg2_1;
extern const ZSYM fifo_ptr_reg3_0;
extern const ZSYM fifo_ptr_reg3_1;
extern const ZSYM fifo_ptr_reg4_0;
extern const ZSYM fifo_ptr_reg4_1;
extern const ZSYM fifo_ptr_reg5_0;
extern const ZSYM fifo_ptr_reg5_1;
extern const ZSYM fifo_ptr_reg6_0;
extern const ZSYM fifo_ptr_reg6_1;
extern const ZSYM fifo_ptr_reg7_0;
extern const ZSYM fifo_ptr_reg7_1;
extern const ZSYM fifo_ptr_reg8_0;
extern const ZSYM fifo_ptr_reg8_1;
extern const ZSYM fifo_ptr_reg9_0;
extern const ZSYM fifo_ptr_reg9_1;
extern const ZSYM iossm_tevo_reg;
extern const ZSYM min_pulse1;
extern const ZSYM min_pulse2;
extern const ZSYM min_pulse3;
extern const ZSYM phs_reg;
extern const ZSYM phy_clk_min_pulse0;
extern const ZSYM phy_clk_min_pulse1;
extern const ZSYM phy_clk_min_pulse2;
extern const ZSYM phy_clk_min_pulse3;
extern const ZSYM phy_clk_min_pulse4;
extern const ZSYM phy_clk_min_pulse5;
extern const ZSYM phy_clk_min_pulse6;
extern const ZSYM phy_clk_min_pulse7;
extern const ZSYM phy_clk_min_pulse8;
extern const ZSYM phy_clk_min_pulse9;
extern const ZSYM phy_clk_min_pulse10;
extern const ZSYM pll_dprio_reg;
extern const ZSYM pll_feedback_reg;
extern const ZSYM pll_vco_min_pulse;
extern const ZSYM ufi_read_reg;
extern const ZSYM ufi_write_reg;
} // namespace U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register

// Namespace 12, namespace 11 and port kinds.
namespace U2B2_TB_IO96_CONFIG_CREATOR_MODULE__rpi_map {
extern const ZSYM IO_48_LVDS_TILE;     // namespace 12
extern const ZSYM cpa;                 // namespace 11, "CPA"
extern const ZSYM ddio_out;            // namespace 11, "DDIO_OUT"
extern const ZSYM ff;                  // namespace 11, "FF"
extern const ZSYM ibuf_buffer_out;     // output port kind 114
extern const ZSYM io_12_lane;          // namespace 11, "IO_12_LANE"
extern const ZSYM mrnk_read_core_in;   // input port kind 14245
extern const ZSYM mrnk_write_core_in;  // input port kind 14246
extern const ZSYM obuf;                // namespace 11, "IO_OBUF"
extern const ZSYM obuf_buffer_in;      // input port kind 9
extern const ZSYM obuf_oe_in;          // input port kind 22
extern const ZSYM pa_dprio_clk;        // input port kind 14545
extern const ZSYM pdo_oe_in;           // input port kind 850
extern const ZSYM pseudo_diff_out;     // namespace 11, "PSEUDO_DIFF_OUT"
extern const ZSYM tile_ctrl;           // namespace 11, "TILE_CTRL"
} // namespace U2B2_TB_IO96_CONFIG_CREATOR_MODULE__rpi_map

// Namespace 1.
namespace U2B2_TB_IO96_CONFIG_CREATOR_MODULE__translate_attributes {
extern const ZSYM A_IOSSM_IS_CALIB_MASTER;  // "a_iossm_is_calib_master"
extern const ZSYM IS_MASTER;                // "is_master"
extern const ZSYM NOT_MASTER;               // "not_master"
} // namespace U2B2_TB_IO96_CONFIG_CREATOR_MODULE__translate_attributes

// Namespace 12 and namespace 1.
namespace U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms {
extern const ZSYM DDIO_IN;               // namespace 12
extern const ZSYM DDIO_OE;               // namespace 12
extern const ZSYM DDIO_OUT;              // namespace 12
extern const ZSYM ESRAM;                 // namespace 12
extern const ZSYM IO;                    // namespace 12
extern const ZSYM IO96TB5FS_RT_WR;       // namespace 12
extern const ZSYM IO96FS_LT_WR;          // namespace 12
extern const ZSYM IO96FS_RT_WR;          // namespace 12
extern const ZSYM IO96FS_WR;             // namespace 12
extern const ZSYM IO96PLS_LT_WR;         // namespace 12
extern const ZSYM IO96PLS_WR;            // namespace 12
extern const ZSYM IO_12_LANE;            // namespace 12
extern const ZSYM IO_48_3V_TILE;         // namespace 12
extern const ZSYM IO_48_DDR_TILE;        // namespace 12
extern const ZSYM IO_48_LVDS_TILE;       // namespace 12
extern const ZSYM IO_48_LVDS_TILE_EDGE;  // namespace 12
extern const ZSYM IO_48_LVDS_TILE_HPS;   // namespace 12
extern const ZSYM IO_INPUT_BUFFER;       // namespace 12
extern const ZSYM IO_OUTPUT_BUFFER;      // namespace 12
extern const ZSYM MP_DDIO_IN;            // namespace 12
extern const ZSYM MP_DDIO_OE;            // namespace 12
extern const ZSYM MP_DDIO_OUT;           // namespace 12
extern const ZSYM io_48_3v_tile;         // namespace 1
extern const ZSYM io_48_lvds_tile;       // namespace 1
extern const ZSYM io_48_lvds_tile_edge;  // namespace 1
extern const ZSYM io_48_lvds_tile_hps;   // namespace 1
} // namespace U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms

// Namespace 11.
namespace U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__atom_symbols {
extern const ZSYM ibuf;         // "IO_IBUF"
extern const ZSYM io_pad;       // "IO_PAD"
extern const ZSYM iopll;        // "IOPLL"
extern const ZSYM logical_pll;  // "LOGICAL_PLL"
extern const ZSYM obuf;         // "IO_OBUF"
} // namespace U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__atom_symbols

// Namespace 1.
namespace U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__create_configs {
extern const ZSYM TBIO96FS_LT_WR;  // "tbio96fs_lt_wr"
extern const ZSYM TBIO96FS_RT_WR;  // "tbio96fs_rt_wr"
extern const ZSYM TBIO96FS_WR;     // "tbio96fs_wr"
extern const ZSYM TBIO96PLS_WR;    // "tbio96pls_wr"
extern const ZSYM IO48TILELVDS;    // "io48tilelvds"
extern const ZSYM IOPLL_TOP;       // "iopll_top"
extern const ZSYM UID;
} // namespace U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__create_configs

// Namespace 12, namespace 11 and port kinds.
namespace U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__rpi_map {
extern const ZSYM IO_48_LVDS_TILE;  // namespace 12
extern const ZSYM cpa;              // namespace 11, "CPA"
extern const ZSYM ddio_out;         // namespace 11, "DDIO_OUT"
extern const ZSYM ff;               // namespace 11, "FF"
extern const ZSYM ibuf_buffer_out;  // output port kind 114
extern const ZSYM io_12_lane;       // namespace 11, "IO_12_LANE"
extern const ZSYM obuf;             // namespace 11, "IO_OBUF"
extern const ZSYM obuf_buffer_in;   // input port kind 9
extern const ZSYM pseudo_diff_out;  // namespace 11, "PSEUDO_DIFF_OUT"
extern const ZSYM tile_ctrl;        // namespace 11, "TILE_CTRL"
} // namespace U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__rpi_map

// Namespace 12 and namespace 1.
namespace U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms {
extern const ZSYM DDIO_IN;               // namespace 12
extern const ZSYM DDIO_OE;               // namespace 12
extern const ZSYM DDIO_OUT;              // namespace 12
extern const ZSYM IO;                    // namespace 12
extern const ZSYM IO96FS_LT_WR;          // namespace 12
extern const ZSYM IO96FS_RT_WR;          // namespace 12
extern const ZSYM IO96FS_WR;             // namespace 12
extern const ZSYM IO96PLS_WR;            // namespace 12
extern const ZSYM IO_12_LANE;            // namespace 12
extern const ZSYM IO_48_3V_TILE;         // namespace 12
extern const ZSYM IO_48_DDR_TILE;        // namespace 12
extern const ZSYM IO_48_LVDS_TILE;       // namespace 12
extern const ZSYM IO_48_LVDS_TILE_EDGE;  // namespace 12
extern const ZSYM IO_48_LVDS_TILE_HPS;   // namespace 12
extern const ZSYM IO_INPUT_BUFFER;       // namespace 12
extern const ZSYM IO_OUTPUT_BUFFER;      // namespace 12
extern const ZSYM MP_DDIO_IN;            // namespace 12
extern const ZSYM MP_DDIO_OE;            // namespace 12
extern const ZSYM MP_DDIO_OUT;           // namespace 12
extern const ZSYM io_48_3v_tile;         // namespace 1
extern const ZSYM io_48_lvds_tile;       // namespace 1
extern const ZSYM io_48_lvds_tile_edge;  // namespace 1
extern const ZSYM io_48_lvds_tile_hps;   // namespace 1
} // namespace U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms

} // namespace U2B2_IOSS_SYMBOLS
