// The port kinds and element kinds that several generation files of the library use under one
// name. The numbers are the host's own (its port-kind and element-kind tables); a kind that only
// one file uses, or that a file names after the role it plays there, stays in that file.
#pragma once

#include <cdb/db_port_type.h>
#include <dev/dev_element.h>

namespace CPLL_PORTS {

// I/O PLL inputs.
inline constexpr DB_INPUT_PORT_TYPE k_refclk_iport = DB_IPORT_REFCLK;             // 3164, indices 0 to 3
inline constexpr DB_INPUT_PORT_TYPE k_cascade_iport = DB_IPORT_PLL_CASCADE_IN;    // 14272
inline constexpr DB_INPUT_PORT_TYPE k_core_refclk_iport = DB_IPORT_CORE_REFCLK;   // 14261
inline constexpr DB_INPUT_PORT_TYPE k_zdb_feedback_iport = DB_IPORT_ZDB_FBCLK_IN; // 14282

// I/O PLL outputs.
inline constexpr DB_OUTPUT_PORT_TYPE k_outclk_oport = DB_OPORT_IOPLL_OUTCLK;      // 4550, indices 0 to 8
inline constexpr DB_OUTPUT_PORT_TYPE k_extclk_oport = DB_OPORT_IOPLL_EXTCLK;      // 14856
inline constexpr DB_OUTPUT_PORT_TYPE k_aux_clk_oport = DB_OPORT_IOPLL_AUX_CLKOUT; // 14857
inline constexpr DB_OUTPUT_PORT_TYPE k_lvds_clk_oport = DB_OPORT_IOPLL_LVDS_CLK;  // 14862
inline constexpr DB_OUTPUT_PORT_TYPE k_loaden_oport = DB_OPORT_IOPLL_LOADEN;      // 4388

// Output rotation and the merge's connectivity change treat the two LVDS outputs as one pair of
// clock outputs, first and second: the same ports under the names that pairing gives them.
inline constexpr DB_OUTPUT_PORT_TYPE k_lvds_clk_0_oport = k_lvds_clk_oport;
inline constexpr DB_OUTPUT_PORT_TYPE k_lvds_clk_1_oport = k_loaden_oport;

// Reference-clock atom and I/O buffers.
inline constexpr DB_INPUT_PORT_TYPE k_refclk_pin_iport = DB_IPORT_REFCLK_PIN_IN;  // 774
inline constexpr DB_OUTPUT_PORT_TYPE k_ibuf_oport = DB_OPORT_BUF_OUT;             // 114
inline constexpr DB_INPUT_PORT_TYPE k_obuf_iport = DB_IPORT_OBUF_IN;              // 9

// Element kinds.
inline constexpr DEV_ELEMENT_ENUM k_iopll_element = DEV_ELEMENT_IOPLL;            // 1381
inline constexpr DEV_ELEMENT_ENUM k_refclk_element = DEV_ELEMENT_REFCLK;          // 1535
inline constexpr DEV_ELEMENT_ENUM k_ibuf_element = DEV_ELEMENT_IO_IBUF;           // 646

} // namespace CPLL_PORTS
