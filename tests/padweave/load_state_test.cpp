// What the library builds when it is loaded: its symbol table, its settings flags and its memory
// tags. Everything here was made before main() ran; the settings reads are taken from the journal
// before any test can reset it.
#include "load_time_reads.h"

#include <u2b2_ioss_io96b_registrar.h>
#include <u2b2_ioss_logical_io_translator_module.h>
#include <u2b2_ioss_tb_registrar.h>
#include <u2b2_ioss_zsym_auto.h>

#include <cdb/db_port_type.h>
#include <dsym/dsym.h>
#include <zsym/zsym.h>

#include <sim/journal.h>
#include <sim/load_state.h>
#include <sim/settings.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

namespace S = U2B2_IOSS_SYMBOLS;

// Picks the check a row gets in EveryEntryHoldsItsTextInItsNamespace, and with it which of the
// row's last three fields carry meaning. The two port kinds are kept apart because the row's
// number is cast to a different enum for each, and the number alone does not say which enum it
// belongs to.
enum class MADE_BY { numbered_namespace, named_namespace, input_port_kind, output_port_kind };

// One entry: where it sits, how it was made and what it must hold.
struct SYMBOL_ROW {
    // Name of the scope below U2B2_IOSS_SYMBOLS. Rows of one group must stand next to each other,
    // since the size test counts runs of equal names.
    const char* group;
    // The entry's identifier in the code, used for failure messages only. It can differ from the
    // symbol's text: the entry obuf has the text IO_OBUF.
    const char* name;
    // Address of the library's own object, not a copy of it. Building the table therefore reads no
    // symbol; the value is fetched when a test dereferences the pointer, long after load.
    const ZSYM* value;
    // Must agree with the fields that follow, since it decides which of them are read. The row
    // macros set it together with those fields so that the two cannot drift apart.
    MADE_BY made_by;
    // For example 11 in a numbered-namespace row, or 14525 in an input port row. Rows made through
    // a named namespace carry 0 here and their check does not look at it.
    unsigned number;         // the numbered namespace, or the port kind
    // Set for named-namespace rows only, where it is BCM or REGISTER; null in the rest.
    const char* namespace_name;
    // The exact, case-sensitive text expected from cname(). Null in port rows, whose check goes
    // through the enum value and compares no text.
    const char* text;
};

// For an entry whose text equals its identifier. ROW_NS(BCM, mode, 1) becomes the group "BCM", the
// name "mode", the address of S::BCM::mode, the number 1, no namespace name and the text "mode".
// Taking name, address and text from one token means a misspelt entry fails to compile instead of
// testing the wrong symbol.
#define ROW_NS(G, E, NS) {#G, #E, &S::G::E, MADE_BY::numbered_namespace, NS, nullptr, #E}
// For an entry whose identifier and text differ, be it only in case: cpa holds "CPA" and serdes
// holds "IO_SERDES_DPA". Using ROW_NS for such an entry would expect the identifier as the text
// and fail.
#define ROW_NS_TEXT(G, E, NS, TEXT) {#G, #E, &S::G::E, MADE_BY::numbered_namespace, NS, nullptr, TEXT}
// NSNAME is passed as a string literal and the number is filled with 0. The text is the
// identifier, so this form suits only entries where the two are equal.
#define ROW_NAMED(G, E, NSNAME) {#G, #E, &S::G::E, MADE_BY::named_namespace, 0, NSNAME, #E}
// KIND is the numeric value of a DB_INPUT_PORT_TYPE, kept as a plain unsigned and cast back in the
// check. Namespace name and text stay null because the expected symbol is derived from the enum
// value alone.
#define ROW_IPORT(G, E, KIND) {#G, #E, &S::G::E, MADE_BY::input_port_kind, KIND, nullptr, nullptr}
// Same layout as the input form, but KIND is a DB_OUTPUT_PORT_TYPE value. Choosing the wrong one
// of the two would compile, as both take a bare number, and would show up only when the test runs.
#define ROW_OPORT(G, E, KIND) {#G, #E, &S::G::E, MADE_BY::output_port_kind, KIND, nullptr, nullptr}

// The expected contents of the symbol table, grouped by scope. Order matters between groups: they
// must follow k_groups, and a group may not be split. A new entry needs a row in its group's run,
// a larger size for that group in k_groups and a larger total in the size test. The same text may
// occur in several groups, and even twice in one group if the namespace differs, as io96 does
// across IO96B and IO96B__BCM.
const SYMBOL_ROW k_symbols[] = {
    ROW_NS(BCM, AC_CH0_DISABLED, 1),
    ROW_NS(BCM, AC_CH0_ENABLED, 1),
    ROW_NS(BCM, AC_CH1_DISABLED, 1),
    ROW_NS(BCM, AC_CH1_ENABLED, 1),
    ROW_NS(BCM, AC_CH2_DISABLED, 1),
    ROW_NS(BCM, AC_CH2_ENABLED, 1),
    ROW_NS(BCM, AC_CH3_DISABLED, 1),
    ROW_NS(BCM, AC_CH3_ENABLED, 1),
    ROW_NS(BCM, AC_CH4_DISABLED, 1),
    ROW_NS(BCM, AC_CH4_ENABLED, 1),
    ROW_NS(BCM, AC_CH5_DISABLED, 1),
    ROW_NS(BCM, AC_CH5_ENABLED, 1),
    ROW_NS(BCM, AC_CH6_DISABLED, 1),
    ROW_NS(BCM, AC_CH6_ENABLED, 1),
    ROW_NS(BCM, AC_CH7_DISABLED, 1),
    ROW_NS(BCM, AC_CH7_ENABLED, 1),
    ROW_NS(BCM, ASCLR_ENA_CLEAR, 1),
    ROW_NS(BCM, ASCLR_ENA_NONE, 1),
    ROW_NS(BCM, ASCLR_ENA_PRESET, 1),
    ROW_NS(BCM, DC_CH0_ENABLED, 1),
    ROW_NS(BCM, DC_CH1_ENABLED, 1),
    ROW_NS(BCM, DC_CH2_ENABLED, 1),
    ROW_NS(BCM, DC_CH3_ENABLED, 1),
    ROW_NS(BCM, DC_CH4_ENABLED, 1),
    ROW_NS(BCM, DC_CH5_ENABLED, 1),
    ROW_NS(BCM, DC_CH6_ENABLED, 1),
    ROW_NS(BCM, DC_CH7_ENABLED, 1),
    ROW_NS(BCM, MODE_SDR, 1),
    ROW_NS(BCM, PHYCLKA_MIPICLK, 1),
    ROW_NS(BCM, PHYCLKA_PCLK, 1),
    ROW_NS(BCM, PHYCLKB_MIPICLK, 1),
    ROW_NS(BCM, PHYCLKB_PCLK, 1),
    ROW_NS(BCM, POWERDOWN_CH0, 1),
    ROW_NS(BCM, POWERDOWN_CH1, 1),
    ROW_NS(BCM, POWERDOWN_CH2, 1),
    ROW_NS(BCM, POWERDOWN_CH3, 1),
    ROW_NS(BCM, POWERDOWN_CH4, 1),
    ROW_NS(BCM, POWERDOWN_CH5, 1),
    ROW_NS(BCM, POWERDOWN_CH6, 1),
    ROW_NS(BCM, POWERDOWN_CH7, 1),
    ROW_NS(BCM, SCLR_ENA_CLEAR, 1),
    ROW_NS(BCM, SCLR_ENA_NONE, 1),
    ROW_NS(BCM, SCLR_ENA_PRESET, 1),
    ROW_NS(BCM, SEL_I_BYPASS, 1),
    ROW_NS(BCM, SEL_I_C2P, 1),
    ROW_NS(BCM, SEL_I_MUXIN, 1),
    ROW_NS(BCM, SEL_I_P2C, 1),
    ROW_NS(BCM, SEL_UNUSED, 1),
    ROW_NS(BCM, X0_FAMILY_RK, 1),
    ROW_NS(BCM, X0_FAMILY_TBM, 1),
    ROW_NS(BCM, X0_FAMILY_GH, 1),
    ROW_NS(BCM, X0_FAMILY_LW, 1),
    ROW_NS(BCM, X0_FAMILY_LWPLUS, 1),
    ROW_NS(BCM, X0_IS_FLIPPED_FLIPPED, 1),
    ROW_NS(BCM, X0_IS_FLIPPED_UNFLIPPED, 1),
    ROW_NS(BCM, X0_SPEEDGRADE_DASH1, 1),
    ROW_NS(BCM, X0_SPEEDGRADE_DASH2, 1),
    ROW_NS(BCM, X0_SPEEDGRADE_DASH3, 1),
    ROW_NS(BCM, X0_SPEEDGRADE_DASH4, 1),
    ROW_NS(BCM, asclr_ena, 1),
    ROW_NS(BCM, iofbradapt_coreclk_wrapback_w, 1),
    ROW_NS(BCM, iofbradapt_hmc_wrapback_mux_w, 1),
    ROW_NS(BCM, iofbradapt_io12_c2p_wrapback_mux_w, 1),
    ROW_NS(BCM, iofbradapt_p2c_gpio_flyby, 1),
    ROW_NS(BCM, iofbradapt_p2c_mux21_4bit, 1),
    ROW_NS(BCM, iofbradapt_phy_clk_mux, 1),
    ROW_NS(BCM, iofbradapt_sclk_wrapback_w, 1),
    ROW_NS(BCM, iofbradapt_ssm_wrapback_mux_w, 1),
    ROW_NS(BCM, iophyadaptwr_mux2to1_2b, 1),
    ROW_NS(BCM, mode, 1),
    ROW_NS(BCM, powermode_ac_ch0, 1),
    ROW_NS(BCM, powermode_ac_ch1, 1),
    ROW_NS(BCM, powermode_ac_ch2, 1),
    ROW_NS(BCM, powermode_ac_ch3, 1),
    ROW_NS(BCM, powermode_ac_ch4, 1),
    ROW_NS(BCM, powermode_ac_ch5, 1),
    ROW_NS(BCM, powermode_ac_ch6, 1),
    ROW_NS(BCM, powermode_ac_ch7, 1),
    ROW_NS(BCM, powermode_dc_ch0, 1),
    ROW_NS(BCM, powermode_dc_ch1, 1),
    ROW_NS(BCM, powermode_dc_ch2, 1),
    ROW_NS(BCM, powermode_dc_ch3, 1),
    ROW_NS(BCM, powermode_dc_ch4, 1),
    ROW_NS(BCM, powermode_dc_ch5, 1),
    ROW_NS(BCM, powermode_dc_ch6, 1),
    ROW_NS(BCM, powermode_dc_ch7, 1),
    ROW_NS(BCM, sclr_ena, 1),
    ROW_NS(BCM, x0_family, 1),
    ROW_NS(BCM, x0_is_flipped, 1),
    ROW_NS(BCM, x0_speedgrade, 1),
    ROW_NAMED(IO96B, io96, "BCM"),
    ROW_NS(IO96B__ATOM, BYTE, 11),
    ROW_NS(IO96B__ATOM, BYTE_CONTROL, 11),
    ROW_NS(IO96B__ATOM, CLKGEN, 11),
    ROW_NS(IO96B__ATOM, COMPENSATION_BLOCK, 11),
    ROW_NS(IO96B__ATOM, DDIO_IN, 11),
    ROW_NS(IO96B__ATOM, DDIO_OE, 11),
    ROW_NS(IO96B__ATOM, DDIO_OUT, 11),
    ROW_NS(IO96B__ATOM, GPIO_DFM, 11),
    ROW_NS(IO96B__ATOM, GPIO_JTAG, 11),
    ROW_NS(IO96B__ATOM, HMC, 11),
    ROW_NS(IO96B__ATOM, HMC_C2P_FABRIC_ADAPTOR, 11),
    ROW_NS(IO96B__ATOM, HMC_P2C_FABRIC_ADAPTOR, 11),
    ROW_NS(IO96B__ATOM, INPUT_DELAY_CHAIN, 11),
    ROW_NS(IO96B__ATOM, IOPLL, 11),
    ROW_NS(IO96B__ATOM, IOSSM, 11),
    ROW_NS(IO96B__ATOM, IO_IBUF, 11),
    ROW_NS(IO96B__ATOM, IO_OBUF, 11),
    ROW_NS(IO96B__ATOM, IO_PAD, 11),
    ROW_NS(IO96B__ATOM, LANE_C2P_FABRIC_ADAPTOR, 11),
    ROW_NS(IO96B__ATOM, LANE_P2C_FABRIC_ADAPTOR, 11),
    ROW_NS(IO96B__ATOM, LVDS_RX, 11),
    ROW_NS(IO96B__ATOM, NOC_FABRIC_ADAPTOR, 11),
    ROW_NS(IO96B__ATOM, OE_DELAY_CHAIN, 11),
    ROW_NS(IO96B__ATOM, OUT_DELAY_CHAIN, 11),
    ROW_NS(IO96B__ATOM, PHY_ADAPTOR, 11),
    ROW_NS(IO96B__ATOM, PSEUDO_DIFF_OUT, 11),
    ROW_NS(IO96B__ATOM, REFTREE_BAL, 11),
    ROW_NS(IO96B__ATOM, SEQ, 11),
    ROW_NS(IO96B__ATOM, SSM_C2P_FABRIC_ADAPTOR, 11),
    ROW_NS(IO96B__ATOM, SSM_P2C_FABRIC_ADAPTOR, 11),
    ROW_NS(IO96B__BCM, X0_VCCNL_1P05, 1),
    ROW_NS(IO96B__BCM, X0_VCCNL_1P1, 1),
    ROW_NS(IO96B__BCM, X0_VCCNL_1P2, 1),
    ROW_NS(IO96B__BCM, X0_VCCNL_1P3, 1),
    ROW_NS(IO96B__BCM, X0_VCCNR_1P05, 1),
    ROW_NS(IO96B__BCM, X0_VCCNR_1P1, 1),
    ROW_NS(IO96B__BCM, X0_VCCNR_1P2, 1),
    ROW_NS(IO96B__BCM, X0_VCCNR_1P3, 1),
    ROW_NS(IO96B__BCM, io12phy, 1),
    ROW_NS(IO96B__BCM, io12phyctrl, 1),
    ROW_NS(IO96B__BCM, io12phyctrl_wrp, 1),
    ROW_NS(IO96B__BCM, io12phytop_vdiff_ibuf_inst, 1),
    ROW_NS(IO96B__BCM, io96, 1),
    ROW_NS(IO96B__BCM, powerdown_mode, 1),
    ROW_NS(IO96B__BCM, sel, 1),
    ROW_NS(IO96B__BCM, sel_f, 1),
    ROW_NS(IO96B__BCM, vibuf, 1),
    ROW_NS(IO96B__BCM, vobuf, 1),
    ROW_NS(IO96B__BCM, x0, 1),
    ROW_NS(IO96B__BCM, x0_vccnl, 1),
    ROW_NS(IO96B__BCM, x0_vccnr, 1),
    ROW_NS(IO96B__LOCATION, IO96, 12),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols, cpa, 11, "CPA"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols, ddio_in, 11, "DDIO_IN"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols, ddio_out, 11, "DDIO_OUT"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols, esram, 11, "ESRAM"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols, ff, 11, "FF"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols, ibuf, 11, "IO_IBUF"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols, io48_phyclk, 11, "IO48_PHYCLK"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols, io_12_lane, 11, "IO_12_LANE"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols, io_pad, 11, "IO_PAD"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols, iopll, 11, "IOPLL"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols, iossm, 11, "IOSSM"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols, logical_pll, 11, "LOGICAL_PLL"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols, obuf, 11, "IO_OBUF"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols, pseudo_diff_out, 11, "PSEUDO_DIFF_OUT"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols, refclk_input, 11, "REFCLK_INPUT"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols, serdes, 11, "IO_SERDES_DPA"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols, tile_ctrl, 11, "TILE_CTRL"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols, ufi, 11, "UFI"),
    ROW_NS(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__common, ABOVE_TILEAB, 1),
    ROW_NS(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__common, ABOVE_TILEC, 1),
    ROW_NS(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__common, ABOVE_USED_TILEAB, 1),
    ROW_NS(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__common, ABOVE_USED_TILEC, 1),
    ROW_NS(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__common, MPFE_RELATION, 1),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs, TBCIOPIO_TOP, 1, "tbciopio_top"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs, TBESRAM_BF, 1, "tbesram_bf"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs, TBIO96TB5FS_RT_WR, 1, "tbio96tb5fs_rt_wr"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs, TBIO96FS_LT_WR, 1, "tbio96fs_lt_wr"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs, TBIO96FS_RT_WR, 1, "tbio96fs_rt_wr"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs, TBIO96FS_WR, 1, "tbio96fs_wr"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs, TBIO96PLS_LT_WR, 1, "tbio96pls_lt_wr"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs, TBIO96PLS_WR, 1, "tbio96pls_wr"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs, IO48TILELVDS, 1, "io48tilelvds"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs, IOPLL_TOP, 1, "iopll_top"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs, IOSSM, 1, "iossm"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs, PIO_1_0, 1, "pio_1_0"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs, PIO_1_1, 1, "pio_1_1"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs, PIO_1_2, 1, "pio_1_2"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs, PIO_1_3, 1, "pio_1_3"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs, PIO_1_4, 1, "pio_1_4"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs, PIO_1_5, 1, "pio_1_5"),
    ROW_NS(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs, UID, 1),
    ROW_IPORT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__ibuf_timing_portmap, dqs_in_x18_0, 14525),
    ROW_IPORT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__ibuf_timing_portmap, dqs_in_x18_1, 14526),
    ROW_IPORT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__ibuf_timing_portmap, dqs_in_x36, 14527),
    ROW_IPORT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__ibuf_timing_portmap, dqs_in_x4_a_0, 14528),
    ROW_IPORT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__ibuf_timing_portmap, dqs_in_x4_a_1, 14529),
    ROW_IPORT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__ibuf_timing_portmap, dqs_in_x4_a_2, 14530),
    ROW_IPORT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__ibuf_timing_portmap, dqs_in_x4_a_3, 14531),
    ROW_IPORT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__ibuf_timing_portmap, dqs_in_x4_b_0, 14532),
    ROW_IPORT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__ibuf_timing_portmap, dqs_in_x4_b_1, 14533),
    ROW_IPORT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__ibuf_timing_portmap, dqs_in_x4_b_2, 14534),
    ROW_IPORT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__ibuf_timing_portmap, dqs_in_x4_b_3, 14535),
    ROW_IPORT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__ibuf_timing_portmap, dqs_in_x8_0, 14536),
    ROW_IPORT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__ibuf_timing_portmap, dqs_in_x8_1, 14537),
    ROW_IPORT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__ibuf_timing_portmap, dqs_in_x8_2, 14538),
    ROW_IPORT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__ibuf_timing_portmap, dqs_in_x8_3, 14539),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__ibuf_timing_portmap, tile_ctrl, 11, "TILE_CTRL"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, avl_reg, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, esram_reg, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, fifo_ptr_p0_reg, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, fifo_ptr_p1_reg, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, fifo_ptr_reg, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, fifo_ptr_reg0_0, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, fifo_ptr_reg0_1, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, fifo_ptr_reg1_0, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, fifo_ptr_reg1_1, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, fifo_ptr_reg2_0, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, fifo_ptr_reg2_1, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, fifo_ptr_reg3_0, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, fifo_ptr_reg3_1, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, fifo_ptr_reg4_0, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, fifo_ptr_reg4_1, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, fifo_ptr_reg5_0, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, fifo_ptr_reg5_1, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, fifo_ptr_reg6_0, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, fifo_ptr_reg6_1, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, fifo_ptr_reg7_0, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, fifo_ptr_reg7_1, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, fifo_ptr_reg8_0, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, fifo_ptr_reg8_1, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, fifo_ptr_reg9_0, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, fifo_ptr_reg9_1, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, iossm_tevo_reg, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, min_pulse1, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, min_pulse2, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, min_pulse3, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, phs_reg, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, phy_clk_min_pulse0, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, phy_clk_min_pulse1, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, phy_clk_min_pulse2, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, phy_clk_min_pulse3, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, phy_clk_min_pulse4, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, phy_clk_min_pulse5, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, phy_clk_min_pulse6, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, phy_clk_min_pulse7, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, phy_clk_min_pulse8, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, phy_clk_min_pulse9, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, phy_clk_min_pulse10, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, pll_dprio_reg, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, pll_feedback_reg, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, pll_vco_min_pulse, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, ufi_read_reg, "REGISTER"),
    ROW_NAMED(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register, ufi_write_reg, "REGISTER"),
    ROW_NS(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__rpi_map, IO_48_LVDS_TILE, 12),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__rpi_map, cpa, 11, "CPA"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__rpi_map, ddio_out, 11, "DDIO_OUT"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__rpi_map, ff, 11, "FF"),
    ROW_OPORT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__rpi_map, ibuf_buffer_out, 114),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__rpi_map, io_12_lane, 11, "IO_12_LANE"),
    ROW_IPORT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__rpi_map, mrnk_read_core_in, 14245),
    ROW_IPORT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__rpi_map, mrnk_write_core_in, 14246),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__rpi_map, obuf, 11, "IO_OBUF"),
    ROW_IPORT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__rpi_map, obuf_buffer_in, 9),
    ROW_IPORT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__rpi_map, obuf_oe_in, 22),
    ROW_IPORT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__rpi_map, pa_dprio_clk, 14545),
    ROW_IPORT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__rpi_map, pdo_oe_in, 850),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__rpi_map, pseudo_diff_out, 11, "PSEUDO_DIFF_OUT"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__rpi_map, tile_ctrl, 11, "TILE_CTRL"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__translate_attributes, A_IOSSM_IS_CALIB_MASTER, 1, "a_iossm_is_calib_master"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__translate_attributes, IS_MASTER, 1, "is_master"),
    ROW_NS_TEXT(U2B2_TB_IO96_CONFIG_CREATOR_MODULE__translate_attributes, NOT_MASTER, 1, "not_master"),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, DDIO_IN, 12),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, DDIO_OE, 12),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, DDIO_OUT, 12),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, ESRAM, 12),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, IO, 12),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, IO96TB5FS_RT_WR, 12),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, IO96FS_LT_WR, 12),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, IO96FS_RT_WR, 12),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, IO96FS_WR, 12),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, IO96PLS_LT_WR, 12),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, IO96PLS_WR, 12),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, IO_12_LANE, 12),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, IO_48_3V_TILE, 12),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, IO_48_DDR_TILE, 12),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, IO_48_LVDS_TILE, 12),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, IO_48_LVDS_TILE_EDGE, 12),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, IO_48_LVDS_TILE_HPS, 12),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, IO_INPUT_BUFFER, 12),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, IO_OUTPUT_BUFFER, 12),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, MP_DDIO_IN, 12),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, MP_DDIO_OE, 12),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, MP_DDIO_OUT, 12),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, io_48_3v_tile, 1),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, io_48_lvds_tile, 1),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, io_48_lvds_tile_edge, 1),
    ROW_NS(U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms, io_48_lvds_tile_hps, 1),
    ROW_NS_TEXT(U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__atom_symbols, ibuf, 11, "IO_IBUF"),
    ROW_NS_TEXT(U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__atom_symbols, io_pad, 11, "IO_PAD"),
    ROW_NS_TEXT(U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__atom_symbols, iopll, 11, "IOPLL"),
    ROW_NS_TEXT(U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__atom_symbols, logical_pll, 11, "LOGICAL_PLL"),
    ROW_NS_TEXT(U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__atom_symbols, obuf, 11, "IO_OBUF"),
    ROW_NS_TEXT(U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__create_configs, TBIO96FS_LT_WR, 1, "tbio96fs_lt_wr"),
    ROW_NS_TEXT(U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__create_configs, TBIO96FS_RT_WR, 1, "tbio96fs_rt_wr"),
    ROW_NS_TEXT(U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__create_configs, TBIO96FS_WR, 1, "tbio96fs_wr"),
    ROW_NS_TEXT(U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__create_configs, TBIO96PLS_WR, 1, "tbio96pls_wr"),
    ROW_NS_TEXT(U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__create_configs, IO48TILELVDS, 1, "io48tilelvds"),
    ROW_NS_TEXT(U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__create_configs, IOPLL_TOP, 1, "iopll_top"),
    ROW_NS(U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__create_configs, UID, 1),
    ROW_NS(U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__rpi_map, IO_48_LVDS_TILE, 12),
    ROW_NS_TEXT(U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__rpi_map, cpa, 11, "CPA"),
    ROW_NS_TEXT(U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__rpi_map, ddio_out, 11, "DDIO_OUT"),
    ROW_NS_TEXT(U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__rpi_map, ff, 11, "FF"),
    ROW_OPORT(U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__rpi_map, ibuf_buffer_out, 114),
    ROW_NS_TEXT(U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__rpi_map, io_12_lane, 11, "IO_12_LANE"),
    ROW_NS_TEXT(U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__rpi_map, obuf, 11, "IO_OBUF"),
    ROW_IPORT(U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__rpi_map, obuf_buffer_in, 9),
    ROW_NS_TEXT(U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__rpi_map, pseudo_diff_out, 11, "PSEUDO_DIFF_OUT"),
    ROW_NS_TEXT(U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__rpi_map, tile_ctrl, 11, "TILE_CTRL"),
    ROW_NS(U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms, DDIO_IN, 12),
    ROW_NS(U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms, DDIO_OE, 12),
    ROW_NS(U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms, DDIO_OUT, 12),
    ROW_NS(U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms, IO, 12),
    ROW_NS(U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms, IO96FS_LT_WR, 12),
    ROW_NS(U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms, IO96FS_RT_WR, 12),
    ROW_NS(U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms, IO96FS_WR, 12),
    ROW_NS(U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms, IO96PLS_WR, 12),
    ROW_NS(U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms, IO_12_LANE, 12),
    ROW_NS(U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms, IO_48_3V_TILE, 12),
    ROW_NS(U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms, IO_48_DDR_TILE, 12),
    ROW_NS(U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms, IO_48_LVDS_TILE, 12),
    ROW_NS(U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms, IO_48_LVDS_TILE_EDGE, 12),
    ROW_NS(U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms, IO_48_LVDS_TILE_HPS, 12),
    ROW_NS(U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms, IO_INPUT_BUFFER, 12),
    ROW_NS(U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms, IO_OUTPUT_BUFFER, 12),
    ROW_NS(U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms, MP_DDIO_IN, 12),
    ROW_NS(U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms, MP_DDIO_OE, 12),
    ROW_NS(U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms, MP_DDIO_OUT, 12),
    ROW_NS(U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms, io_48_3v_tile, 1),
    ROW_NS(U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms, io_48_lvds_tile, 1),
    ROW_NS(U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms, io_48_lvds_tile_edge, 1),
    ROW_NS(U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms, io_48_lvds_tile_hps, 1),
};

#undef ROW_NS
#undef ROW_NS_TEXT
#undef ROW_NAMED
#undef ROW_IPORT
#undef ROW_OPORT

// The groups with their sizes, in table order.
const std::pair<const char*, size_t> k_groups[] = {
    {"BCM", 90},
    {"IO96B", 1},
    {"IO96B__ATOM", 30},
    {"IO96B__BCM", 21},
    {"IO96B__LOCATION", 1},
    {"U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols", 18},
    {"U2B2_TB_IO96_CONFIG_CREATOR_MODULE__common", 5},
    {"U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs", 18},
    {"U2B2_TB_IO96_CONFIG_CREATOR_MODULE__ibuf_timing_portmap", 16},
    {"U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register", 46},
    {"U2B2_TB_IO96_CONFIG_CREATOR_MODULE__rpi_map", 15},
    {"U2B2_TB_IO96_CONFIG_CREATOR_MODULE__translate_attributes", 3},
    {"U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms", 26},
    {"U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__atom_symbols", 5},
    {"U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__create_configs", 7},
    {"U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__rpi_map", 10},
    {"U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms", 23},
};

// Guards the expectation table itself: its total, the order of its groups and the size of each. It
// looks at no symbol value, so a failure here means rows were added, dropped or moved. It compares
// the table with k_groups, not with the library, and so an entry that has no row goes unnoticed.
TEST(SymbolTable, HoldsThreeHundredThirtyFiveEntriesInSeventeenGroups)
{
    // The seventeen sizes in k_groups add up to the same 335 (90 + 1 + 30 + 21 + 1 for the first
    // five, 192 for the next twelve), so a change to one number calls for a change to the other.
    EXPECT_EQ(std::size(k_symbols), 335u);
    std::vector<std::pair<std::string, size_t>> seen;
    // Folds the rows into runs of equal group names. With the first 91 rows the result is {BCM,
    // 90}, {IO96B, 1}.
    for (const SYMBOL_ROW& row : k_symbols) {
        // Opens a new run on the first row and at each change of group. The left side is a
        // std::string, so the names are compared by content; two equal literals need not share an
        // address. Testing for empty first keeps back() from being called on an empty vector.
        if (seen.empty() || seen.back().first != row.group)
            seen.emplace_back(row.group, 0);
        // Runs start at 0 and are counted here, so the row that opens a run is counted in the same
        // way as those after it.
        ++seen.back().second;
    }
    // Stops the test on a mismatch, because the loop below indexes k_groups with positions from
    // seen. A group whose rows are split in two yields an extra run and is caught here.
    ASSERT_EQ(seen.size(), std::size(k_groups));
    // Position by position, so groups that have the right sizes but stand in another order fail
    // too.
    for (size_t i = 0; i < seen.size(); ++i) {
        // Names are compared as text, again because one side is a std::string.
        EXPECT_EQ(seen[i].first, k_groups[i].first);
        // The group's name is added to the message, since two bare sizes would not tell which
        // group is off.
        EXPECT_EQ(seen[i].second, k_groups[i].second) << k_groups[i].first;
    }
}

// Checks each row against the library's object, in the way its made_by asks for. The checks are
// EXPECTs, so one bad entry does not hide the others and a single run lists them all.
TEST(SymbolTable, EveryEntryHoldsItsTextInItsNamespace)
{
    // Each row is checked on its own; nothing carries over from one to the next, so their order is
    // of no importance here.
    for (const SYMBOL_ROW& row : k_symbols) {
        // Every row runs through the same few lines, so without this trace a failure would not say
        // which entry it belongs to. It prints as, for example, BCM::mode.
        SCOPED_TRACE(std::string(row.group) + "::" + row.name);
        // Copies the symbol out of the library's object. By now main() has started, so the
        // load-time construction of the table is over.
        const ZSYM value = *row.value;
        // Asked for all four kinds before the switch. It reports an entry that was left unset as
        // such, apart from the mismatches that follow for the same row.
        EXPECT_FALSE(value.is_null());
        // Covers all four enumerators and has no default. A new way of making entries needs its
        // own case, or its rows would pass on the null check alone.
        switch (row.made_by) {
        case MADE_BY::numbered_namespace:
            // The number is first turned into the namespace's name and the name into a namespace
            // symbol, as get_namespace() yields a symbol and not a number. For a row with 11 this
            // is the namespace whose name zsym_get_debug_string(11) gives.
            EXPECT_EQ(value.get_namespace(), ZSYM::use_namespace(zsym_get_debug_string(row.number)));
            // Compares characters, not pointers, and separates upper from lower case:
            // io_48_lvds_tile and IO_48_LVDS_TILE are different entries.
            EXPECT_STREQ(value.cname(), row.text);
            // Beyond matching namespace and text one by one, the entry must be the very symbol
            // that a lookup by number and text returns. Code that compares symbols with == depends
            // on that.
            EXPECT_EQ(value, ZSYM::get(row.number, row.text));
            break;
        // The row knows the namespace by name only, so both parts are compared as text and the
        // number is left alone. Symbol identity for these entries is covered by the tests on BCM
        // and REGISTER below.
        case MADE_BY::named_namespace:
            EXPECT_STREQ(value.get_namespace().cname(), row.namespace_name);
            EXPECT_STREQ(value.cname(), row.text);
            break;
        // Port entries are tested in both directions, from enum value to symbol and back. For
        // obuf_buffer_in, kind 9 must give this symbol and the symbol must give kind 9 again.
        case MADE_BY::input_port_kind:
            // The cast restores the enum type, which selects the conversion for input ports; the
            // row stores a bare unsigned.
            EXPECT_EQ(value, dsym_enum_to_symbol(static_cast<DB_INPUT_PORT_TYPE>(row.number)));
            // Ties the symbol to the input port namespace, so that an output port symbol cannot
            // stand in for it.
            EXPECT_EQ(value.get_namespace(), DB_INPUT_PORT_TYPE_NAMESPACE::name_space());
            // The way back matters by itself: if two kinds were mapped to one symbol, the forward
            // check could hold for both, while this one could hold for only one of them.
            EXPECT_EQ(dsym_symbol_to_enum<DB_INPUT_PORT_TYPE>(value), static_cast<DB_INPUT_PORT_TYPE>(row.number));
            break;
        // Mirrors the input case with the output enum and its namespace. Both ibuf_buffer_out
        // entries, with kind 114, come through here.
        case MADE_BY::output_port_kind:
            EXPECT_EQ(value, dsym_enum_to_symbol(static_cast<DB_OUTPUT_PORT_TYPE>(row.number)));
            EXPECT_EQ(value.get_namespace(), DB_OUTPUT_PORT_TYPE_NAMESPACE::name_space());
            EXPECT_EQ(dsym_symbol_to_enum<DB_OUTPUT_PORT_TYPE>(value), static_cast<DB_OUTPUT_PORT_TYPE>(row.number));
            break;
        }
    }
}

// Pins that symbols are shared across groups: entries declared separately compare equal when
// namespace and text agree, whatever their identifiers or scopes. Code that gets a symbol from one
// module's scope can then compare it with another module's entry. The last two checks show the
// opposite case, where the text agrees and the namespace does not.
TEST(SymbolTable, EntriesOfTheSameTextAndNamespaceAreOneSymbol)
{
    // Both are IO_48_LVDS_TILE in namespace 12, one from the TB config creator and one from the TB
    // translator.
    EXPECT_EQ(S::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__rpi_map::IO_48_LVDS_TILE,
              S::U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms::IO_48_LVDS_TILE);
    // The same pairing on the logical I/O side, config creator against translator.
    EXPECT_EQ(S::U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__rpi_map::IO_48_LVDS_TILE,
              S::U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms::IO_48_LVDS_TILE);
    // Joins the two pairs above across the TB and logical I/O modules, so all four entries are
    // shown to be one symbol.
    EXPECT_EQ(S::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__rpi_map::IO_48_LVDS_TILE,
              S::U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms::IO_48_LVDS_TILE);
    // Two scopes of one module; both entries are TILE_CTRL in namespace 11.
    EXPECT_EQ(S::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols::tile_ctrl,
              S::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__ibuf_timing_portmap::tile_ctrl);
    // The shared text here is IO_OBUF, not the identifier obuf.
    EXPECT_EQ(S::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols::obuf,
              S::U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__atom_symbols::obuf);
    // UID in namespace 1, once for each config creator.
    EXPECT_EQ(S::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs::UID,
              S::U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__create_configs::UID);
    // Port symbols are shared as well: both entries come from input port kind 9.
    EXPECT_EQ(S::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__rpi_map::obuf_buffer_in,
              S::U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__rpi_map::obuf_buffer_in);
    // Same text, other namespace: the location element and the block type are two symbols.
    EXPECT_NE(S::U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms::IO_12_LANE,
              S::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols::io_12_lane);
    // The same split as above for DDIO_IN, with 12 on the left and 11 on the right. Here even the
    // identifiers are equal, so only the namespace tells the two apart.
    EXPECT_NE(S::U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms::DDIO_IN, S::IO96B__ATOM::DDIO_IN);
}

// Two entries are called io96, and each is checked against the way it was made: one through a
// namespace looked up by the name BCM, the other through namespace number 1. The test does not
// compare the two with each other.
TEST(SymbolTable, TheBankBlockTypeIsInternedThroughTheNamespaceNamedBcm)
{
    // Adds symbol identity to what the table check does for this row, which compares only the
    // texts of namespace and symbol.
    EXPECT_EQ(S::IO96B::io96, ZSYM::use(ZSYM::use_namespace("BCM"), "io96"));
    // The counterpart by number, the same form in which the steps bench obtains its io96 symbol.
    EXPECT_EQ(S::IO96B__BCM::io96, ZSYM::use(1, "io96"));
}

// Samples two of the 46 register entries for identity; the table check compares the namespace name
// and text of them all.
TEST(SymbolTable, RegisterNamesLiveInTheirOwnNamespace)
{
    // The namespace is itself a symbol, which is why it can be passed to the lookups below and
    // compared with another namespace at the end.
    const ZSYM registers = ZSYM::use_namespace("REGISTER");
    // A lookup by namespace symbol and text must return the library's own entry, not merely one
    // that reads alike.
    EXPECT_EQ(S::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register::fifo_ptr_reg7_1, ZSYM::get(registers, "fifo_ptr_reg7_1"));
    // The entry with the two-digit suffix, whose text must not be confused with that of
    // phy_clk_min_pulse1.
    EXPECT_EQ(S::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__map_register::phy_clk_min_pulse10,
              ZSYM::get(registers, "phy_clk_min_pulse10"));
    // Shows that register names are kept out of namespace 1, which holds the configuration names.
    // A register and an attribute with the same text would therefore remain two symbols.
    EXPECT_NE(registers, ZSYM::use_namespace(zsym_get_debug_string(1)));
}

// Checks the order of construction at load through symbol ids: the translator's record holds a
// symbol count, and entries interned later must have ids no lower than it. That rests on ids being
// handed out in ascending order. The counts of one also depend on no other test in the program
// making a translator.
TEST(SymbolTable, OneTranslatorIsBuiltAtLoadBeforeTheEntries)
{
    // The library's translator is the only one made and it lives on; the test makes none.
    EXPECT_EQ(sim::live_dbs_translators(), 1u);
    // An ASSERT, since element 0 of the same list is read next and would not exist if no
    // translator had been recorded.
    ASSERT_EQ(sim::dbs_translators_made().size(), 1u);
    // Made before the table's first and last entries were interned.
    const size_t symbols_before = sim::dbs_translators_made()[0];
    // Equality is allowed: with a count of N and ids that start at 0, the next symbol to be
    // interned gets id N.
    EXPECT_GE(S::BCM::AC_CH0_DISABLED.id(), symbols_before);
    // This entry shares text and namespace 1 with the TB translator group's entry of the same
    // name, so the id is the one given when the first of the two was interned. The check holds all
    // the same, as that too must come after the translator.
    EXPECT_GE(S::U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms::io_48_lvds_tile_hps.id(), symbols_before);
}

// The flags of the IO96B files: key, default and the flag's name in its file.
struct FLAG_ROW {
    // The settings key as it appears in the journal. Each key occurs once in the table, which the
    // read-once and order tests rely on.
    const char* key;
    // The value passed as default when the flag is read. The journal keeps it as text, so the
    // tests translate true to "on" and false to "off".
    bool default_value;
    // Used for the lookup by name only. It need not be unique: s_verbose_debug_mode stands for two
    // flags in two files, told apart by their keys.
    const char* flag;
};

// Row order is part of the expectation, because TheKeysAreReadInTableOrder compares it with the
// order of the reads at load. The mux flags default to on, the debug and check flags to off;
// load_settings_test.cpp expects the opposite value for each of the same thirteen keys.
const FLAG_ROW k_flags[] = {
    {"u2b2_generic_powerdown_debug", false, "s_debug_powerdown"},
    {"u2b2_ioss_set_iofbradapt_p2c_gpio_flyby", true, "s_set_iofbradapt_p2c_gpio_flyby"},
    {"u2b2_ioss_set_iofbradapt_io12_c2p_wrapback_mux_w", true, "s_set_iofbradapt_io12_c2p_wrapback_mux_w"},
    {"u2b2_ioss_set_iofbradapt_p2c_mux21_4bit", true, "s_set_iofbradapt_p2c_mux21_4bit"},
    {"u2b2_ioss_set_iofbradapt_sclk_wrapback_w", true, "s_set_iofbradapt_sclk_wrapback_w"},
    {"u2b2_ioss_set_iofbradapt_coreclk_wrapback_w", true, "s_set_iofbradapt_coreclk_wrapback_w"},
    {"u2b2_ioss_set_iofbradapt_ssm_wrapback_mux_w", true, "s_set_iofbradapt_ssm_wrapback_mux_w"},
    {"u2b2_ioss_set_iofbradapt_hmc_wrapback_mux_w", true, "s_set_iofbradapt_hmc_wrapback_mux_w"},
    {"u2b2_ioss_set_iofbradapt_phy_clk_mux", true, "s_set_iofbradapt_phy_clk_mux"},
    {"u2b2_ioss_set_iophyadaptwr_mux2to1_2b", true, "s_set_iophyadaptwr_mux2to1_2b"},
    {"u2b2_ioss_gh_io96_verbose_debug", false, "s_verbose_debug_mode"},
    {"u2b2_ioss_io96b_verbose_debug", false, "s_verbose_debug_mode"},
    {"u2b2_check_power_port_maps", false, "s_check_power_port_maps"},
};

// Works on the reads recorded at load, so it sees what the flags were given then and is unaffected
// by tests that reset the journal. Reads of keys that are not in the table are ignored.
TEST(LoadTimeFlags, EachKeyIsReadOnceWithItsDefault)
{
    // Taken by reference from the shared helper; the test only reads it.
    const std::vector<sim::setting_read>& reads = padweave_test::load_time_reads();
    // An ASSERT that fails inside this loop ends the whole test, so the rows after a missing or
    // repeated key are not looked at in that run.
    for (const FLAG_ROW& row : k_flags) {
        // Names the key in the message, as all rows fail on the same lines.
        SCOPED_TRACE(row.key);
        // Collects every read of this key and not just the first, so that a second read shows up
        // as a size of two.
        std::vector<sim::setting_read> of_key;
        std::copy_if(reads.begin(), reads.end(), std::back_inserter(of_key),
                     [&](const sim::setting_read& r) { return r.key == row.key; });
        // Zero means the flag was not read at load, two or more that it was read again. It must be
        // an ASSERT because element 0 is used below.
        ASSERT_EQ(of_key.size(), 1u);
        // Pins the kind of call as well: the read has to be the on/off form that supplies a
        // default, or there would be no default to compare next.
        EXPECT_EQ(of_key[0].form, "is_on_default");
        // For u2b2_ioss_set_iofbradapt_phy_clk_mux the table has true, so the recorded default
        // must be "on"; for u2b2_check_power_port_maps it must be "off".
        EXPECT_EQ(of_key[0].default_value, row.default_value ? "on" : "off");
        // No settings are given to this program: every flag holds its default.
        EXPECT_EQ(of_key[0].value, row.default_value ? "on" : "off");
    }
}

// The mangled name in the first check is U2B2_IOSS_SYMBOLS::translator. That check proves the
// lookup can see into the library at all; without it, the null results for the flags would also
// appear if the library were not visible to dlsym. The flags are looked up by plain name, which is
// how a variable at global scope is exported.
TEST(LoadTimeFlags, NoFlagCanBeReachedByNameInTheProcess)
{
    // The library's own exports are found by name (the symbol table's translator object)...
    EXPECT_NE(dlsym(RTLD_DEFAULT, "_ZN17U2B2_IOSS_SYMBOLS10translatorE"), nullptr);
    // ...its files' load-time flags are not, so nothing else in the process can replace them.
    for (const FLAG_ROW& row : k_flags)
        EXPECT_EQ(dlsym(RTLD_DEFAULT, row.flag), nullptr) << row.flag;
}

// Compares the sequence of flag reads at load with k_flags. Reads of other keys may lie in
// between, as they are filtered out first.
TEST(LoadTimeFlags, TheKeysAreReadInTableOrder)
{
    // The reads stand in the order in which they were recorded, which is what gives the comparison
    // its meaning.
    const std::vector<sim::setting_read>& reads = padweave_test::load_time_reads();
    std::vector<std::string> order;
    // The reads must be the outer loop. With the loops swapped, the keys would be collected in
    // table order whatever the library did, and the test could not fail on order.
    for (const sim::setting_read& r : reads)
        for (const FLAG_ROW& row : k_flags)
            if (r.key == row.key)
                order.push_back(r.key);
    // Built from the same table, so a new flag needs only its row, placed where its read happens.
    std::vector<std::string> expected;
    for (const FLAG_ROW& row : k_flags)
        expected.push_back(row.key);
    // Vector equality covers length as well as order: a key read twice makes the left side longer,
    // a key not read makes it shorter.
    EXPECT_EQ(order, expected);
}

// Pins which registrars the host's list holds and in what order. The objects are recognised by
// dynamic type alone; none of their methods is called.
TEST(Registrars, EightAreKnownToTheHostInLoadOrder)
{
    // The list belongs to the host and is filled before the tests run, by registrars that enter it
    // when they are constructed at load.
    const std::vector<U2B2_MODULE_REGISTRAR*>& registrars = U2B2_MODULE_REGISTRAR::get_registrars();
    // Holds pointers because type_info objects cannot be copied. The pointers stay valid, as
    // typeid refers to objects that live until the program ends.
    const std::vector<const std::type_info*> expected = {
        &typeid(U2B2_LOGICAL_IO_REGISTRAR),
        &typeid(U2B2_IOSS_TB_IO96FS_REGISTRAR),
        &typeid(U2B2_IOSS_TB_IO96FSLT_REGISTRAR),
        &typeid(U2B2_IOSS_TB_ESRAM_REGISTRAR),
        &typeid(U2B2_IOSS_TB_TBCIOPIO_TOP_REGISTRAR),
        &typeid(U2B2_IOSS_TB_IO96PLSLT_REGISTRAR),
        &typeid(U2B2_IOSS_TB_IO96TB5FSRT_REGISTRAR),
        &typeid(U2B2_IOSS_IO96B_REGISTRAR),
    };
    // Has to stop the test on a mismatch, since the loop indexes registrars by positions of
    // expected. It also catches a ninth registrar, which the loop would not reach.
    ASSERT_EQ(registrars.size(), expected.size());
    // Compares by position, so two registrars that changed places both fail.
    for (size_t i = 0; i < expected.size(); ++i) {
        // Prints the implementation's name for the type, which may be the mangled form.
        SCOPED_TRACE(expected[i]->name());
        // Must come before the typeid below: applied to a dereferenced null pointer of a
        // polymorphic type, typeid throws std::bad_typeid.
        ASSERT_NE(registrars[i], nullptr);
        // Dereferencing makes typeid report the derived class and not U2B2_MODULE_REGISTRAR. The
        // type_info objects are compared with ==, not by address, since a type may have more than
        // one of them when shared libraries are involved.
        EXPECT_EQ(typeid(*registrars[i]), *expected[i]);
    }
}

// The TB registrars' modules are tested in tb_registrar_test.cpp.
TEST(Registrars, TheLogicalIoAndIo96bRegistrarsCreateNoModuleYet)
{
    // Goes over the host's whole list and picks out the two types by filter. That both are present
    // is established by the test above, not here.
    for (U2B2_MODULE_REGISTRAR* registrar : U2B2_MODULE_REGISTRAR::get_registrars()) {
        // Bound by reference, as a type_info cannot be copied, and read from the dereferenced
        // pointer to get the dynamic type.
        const std::type_info& type = typeid(*registrar);
        // Skips the six TB registrars, which may return a module for a device.
        if (type != typeid(U2B2_LOGICAL_IO_REGISTRAR) && type != typeid(U2B2_IOSS_IO96B_REGISTRAR))
            continue;
        // Says which of the two registrars returned a module when the check fails.
        SCOPED_TRACE(typeid(*registrar).name());
        // Family and device are given as numbers cast to the enums, and null means that no module
        // was created. Only this one pair is tried, so the result says nothing about other
        // devices.
        EXPECT_EQ(registrar->register_module(static_cast<DEV_FAMILY_ENUM>(29), static_cast<DEV_DEVICE_ENUM>(341)),
                  nullptr);
    }
}

// Counts the tags still alive while the test runs and looks at one tag only, so tags of other
// libraries do not disturb it. A source file added to the library with its own tag raises the
// count, and the expected number has to follow.
TEST(LoadTimeState, EverySourceFileHoldsTheLibraryMemoryTag)
{
    // A tag appears once for each live holder, so the list is counted and not searched: finding
    // the name once would not show that all twelve are there.
    const std::vector<std::string> tags = sim::live_memory_tags();
    // One for each of the library's twelve source files, none more.
    EXPECT_EQ(std::count(tags.begin(), tags.end(), "U2B2_IOSS"), 12);
}

} // namespace
