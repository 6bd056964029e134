/*
 * Describes the terminals a new atom of each type gets, and the kind, basic type and modal kind it
 * carries. Small constant tables list buses as a port and a width; a catalogue row joins one type
 * to an input and an output table, and types with equal terminals share them. A lookup by type
 * goes through an index built on first use, and the whole catalogue can also be walked as a span.
 * The data is constant and lives as long as the program, so pointers and spans into it stay valid.
 * Atom creation follows table order, so the order of entries becomes the order of an atom's
 * terminals.
 */
#include <cdb/cdb_atom_catalogue.h>

#include <unordered_map>

namespace {

using IN = CDB_ATOM_INPUT_BUS;
using OUT = CDB_ATOM_OUTPUT_BUS;

// An entry gives one terminal for each index from 0 to width - 1, so a width of 1 gives index 0
// alone. A third value of true, as on DB_IPORT_DPRIO_CLK below, ties all terminals of that bus to
// ground when the atom is created.
constexpr IN k_port_in[] = {{DB_IPORT_BOUNDARY_IN, 1}};
// A port atom needs both sides: a boundary pairs its output with a blackbox's input, or its input
// with a blackbox's output.
constexpr OUT k_port_out[] = {{DB_OPORT_BOUNDARY_OUT, 1}};

// The I/O PLL types that the plug-ins address by port number. Every I/O PLL has a DPRIO clock,
// tied off until a design drives it.
constexpr IN k_fixed_pll_in[] = {
    {DB_IPORT_REFCLK, 4},       {DB_IPORT_PLL_CASCADE_IN, 1}, {DB_IPORT_CORE_REFCLK, 1},
    {DB_IPORT_IOPLL_AUX_CLKIN, 1}, {DB_IPORT_ZDB_FBCLK_IN, 1}, {DB_IPORT_IOPLL_PERMIT_CAL, 1},
    {DB_IPORT_DPRIO_CLK, 1, true},
};
// Makes 9 + 8 + 2 + 2 + 2 + 1 + 1 + 1 = 26 terminals. An index counts within its own bus, so
// DB_OPORT_IOPLL_PHOUT index 0 is the atom's tenth output. Two catalogue rows use this table, and
// a change here reaches both types.
constexpr OUT k_fixed_pll_out[] = {
    {DB_OPORT_IOPLL_OUTCLK, 9},  {DB_OPORT_IOPLL_PHOUT, 8},     {DB_OPORT_IOPLL_LVDS_CLK, 2},
    {DB_OPORT_IOPLL_LOADEN, 2},  {DB_OPORT_IOPLL_EXTCLK, 2},    {DB_OPORT_PLL_CASCADE_OUT, 1},
    {DB_OPORT_IOPLL_AUX_CLKOUT, 1}, {DB_OPORT_LOCK, 1},
};

// The core reference clock has its own port type here, so a search for DB_IPORT_CORE_REFCLK finds
// nothing on a logical PLL. DB_IPORT_REFCLK keeps the same port and width as in the fixed PLL
// table.
constexpr IN k_logical_pll_in[] = {{DB_IPORT_REFCLK, 4}, {DB_IPORT_LOGICAL_PLL_CORE_REFCLK, 1}};
// DB_OPORT_IOPLL_OUTCLK is 9 wide here as in the fixed PLL table, so an output clock index that is
// valid on one is valid on the other.
constexpr OUT k_logical_pll_out[] = {{DB_OPORT_IOPLL_OUTCLK, 9}, {DB_OPORT_LOCK, 1}};

// The phase-2 I/O PLL, addressed by port name; the calibration bus has the sequencer's widths.
constexpr IN k_ph2_pll_in[] = {
    {DB_IPORT_REF_CLK0, 1},         {DB_IPORT_REF_CLK1, 1},     {DB_IPORT_REF_CLK_SWITCH_N, 1},
    {DB_IPORT_PERMIT_CAL, 1},       {DB_IPORT_CAL_BUS_ADDRESS, 22}, {DB_IPORT_CAL_BUS_CLK, 1},
    {DB_IPORT_CAL_BUS_READ, 1},     {DB_IPORT_CAL_BUS_RST_N, 1}, {DB_IPORT_CAL_BUS_WRITE, 1},
    {DB_IPORT_CAL_BUS_WRITEDATA, 32}, {DB_IPORT_DPRIO_CLK, 1, true},
};
// Makes 7 + 8 + 7 single terminals = 22. The output clocks use DB_OPORT_OUT_CLK with indices 0 to
// 6, not DB_OPORT_IOPLL_OUTCLK with 0 to 8, so code that handles all PLL types must choose the
// port by atom type. DB_OPORT_LOCK is common to the three PLL output tables.
constexpr OUT k_ph2_pll_out[] = {
    {DB_OPORT_OUT_CLK, 7},          {DB_OPORT_VCO_CLK, 8},           {DB_OPORT_OUT_CLK_PERIPH0, 1},
    {DB_OPORT_OUT_CLK_PERIPH1, 1},  {DB_OPORT_OUT_CLK_EXTERNAL0, 1}, {DB_OPORT_OUT_CLK_EXTERNAL1, 1},
    {DB_OPORT_VCO_CLK_PERIPH, 1},   {DB_OPORT_OUT_CLK_CASCADE, 1},   {DB_OPORT_LOCK, 1},
};

// Paired with k_no_out: a new atom of this type can receive a signal but has no output to drive
// one.
constexpr IN k_byte_in[] = {{DB_IPORT_PHY_TRAINRESET, 1}};
constexpr IN k_byte_control_in[] = {{DB_IPORT_PHYCTRL_PLL_LOCK, 1}};
// Not the same enumerator as the byte's DB_IPORT_PHY_TRAINRESET: inputs and outputs have separate
// port types, and cdb_connect joins terminals without comparing their ports.
constexpr OUT k_byte_control_out[] = {{DB_OPORT_PHYCTRL_TRAINRESET, 1}};

// Three ports of width 1 rather than one bus of width 3, so the port type tells the inputs apart
// and the index is 0 for each. The outputs follow the same pattern.
constexpr IN k_reftree_in[] = {{DB_IPORT_BTM_CLK_BIDIR_IN, 1}, {DB_IPORT_TP_CLK_BIDIR_IN, 1}, {DB_IPORT_SELF_CLK_IN, 1}};
constexpr OUT k_reftree_out[] = {{DB_OPORT_BTM_CLK_BIDIR_OUT, 1}, {DB_OPORT_TP_CLK_BIDIR_OUT, 1}, {DB_OPORT_SELF_CLK_OUT, 1}};

// All six inputs are created whether or not a design uses them; an unused one simply has no
// source.
constexpr IN k_lcell_in[] = {{DB_IPORT_DATAA, 1}, {DB_IPORT_DATAB, 1}, {DB_IPORT_DATAC, 1},
                             {DB_IPORT_DATAD, 1}, {DB_IPORT_DATAE, 1}, {DB_IPORT_DATAF, 1}};
constexpr OUT k_lcell_out[] = {{DB_OPORT_COMBOUT, 1}};

// The reference-clock atom: pin and cascade inputs, the four-line chain and the line links.
constexpr IN k_refclk_in[] = {
    {DB_IPORT_REFCLK_PIN_IN, 1},    {DB_IPORT_PLL_CASCADE_IN, 1},  {DB_IPORT_REFCLK_CHAIN_DOWN_IN, 4},
    {DB_IPORT_REFCLK_CHAIN_UP_IN, 4}, {DB_IPORT_REFCLK0_PAIR_IN0, 1}, {DB_IPORT_REFCLK0_PAIR_IN1, 1},
    {DB_IPORT_REFCLK0_SIDE_IN0, 1}, {DB_IPORT_REFCLK0_SIDE_IN1, 1}, {DB_IPORT_REFCLK1_IN0, 1},
    {DB_IPORT_REFCLK1_IN1, 1},      {DB_IPORT_REFCLK2_IN0, 1},     {DB_IPORT_REFCLK2_IN1, 1},
    {DB_IPORT_REFCLK3_IN0, 1},      {DB_IPORT_REFCLK3_IN1, 1},
};
constexpr OUT k_refclk_out[] = {
    {DB_OPORT_REFCLK_CLKOUT, 1},    {DB_OPORT_REFCLK_CHAIN_UP_OUT, 4}, {DB_OPORT_REFCLK_CHAIN_DOWN_OUT, 4},
    {DB_OPORT_REFCLK0_PAIR_OUT0, 1}, {DB_OPORT_REFCLK0_PAIR_OUT1, 1}, {DB_OPORT_REFCLK0_SIDE_OUT0, 1},
    {DB_OPORT_REFCLK0_SIDE_OUT1, 1}, {DB_OPORT_REFCLK1_OUT0, 1},      {DB_OPORT_REFCLK1_OUT1, 1},
    {DB_OPORT_REFCLK2_OUT0, 1},     {DB_OPORT_REFCLK2_OUT1, 1},      {DB_OPORT_REFCLK3_OUT0, 1},
    {DB_OPORT_REFCLK3_OUT1, 1},
};

// Also used by XCVR_REFCLK_IBUF, whose output is DB_OPORT_CLKOUT and not DB_OPORT_BUF_OUT.
constexpr IN k_ibuf_in[] = {{DB_IPORT_BUF_IN, 1}};
constexpr IN k_obuf_in[] = {{DB_IPORT_OBUF_IN, 1}};
// Shared by input and output buffers: a search for the output works on both, while the input port
// depends on the buffer's kind.
constexpr OUT k_buf_out[] = {{DB_OPORT_BUF_OUT, 1}};
// CDB_ATOM_NODE::is_bidir() looks up this port and DB_OPORT_PAD_OUT at index 0; if either were
// missing, it would answer false for each pad.
constexpr IN k_pad_in[] = {{DB_IPORT_PAD_IN, 1}};
constexpr OUT k_pad_out[] = {{DB_OPORT_PAD_OUT, 1}};
// A pseudo-differential output: data and output enable, each with a true and a complement side.
constexpr IN k_pseudo_diff_in[] = {{DB_IPORT_BUF_IN, 1}, {DB_IPORT_PDO_OE_IN, 1}, {DB_IPORT_PDO_BAR_IN, 1},
                                   {DB_IPORT_PDO_BAR_OE_IN, 1}};
// DB_OPORT_BUF_OUT is also the output of the plain buffers, so finding that port does not prove
// which kind of atom it belongs to.
constexpr OUT k_pseudo_diff_out[] = {{DB_OPORT_BUF_OUT, 1}, {DB_OPORT_BUF_OUTBAR, 1}, {DB_OPORT_PDO_OE_OUT, 1},
                                     {DB_OPORT_PDO_OE_OUTBAR, 1}};

// Shared by clock buffers, gates, dividers and several PLL types, so an entry added here gives the
// terminal to all of them. A type with other needs takes a table of its own, as CLK_MUX does.
constexpr IN k_clk_in[] = {{DB_IPORT_CLKIN, 1}};
// One port of width 4: the mux inputs are DB_IPORT_CLKIN at index 0 to 3, and code that asks only
// for index 0 sees one of the four.
constexpr IN k_clk_mux_in[] = {{DB_IPORT_CLKIN, 4}};
// Together with k_no_in it describes types that only start a clock, such as INTERNAL_OSCILLATOR,
// where a walk back towards the source ends.
constexpr OUT k_clk_out[] = {{DB_OPORT_CLKOUT, 1}};
constexpr IN k_lvds_tree_in[] = {{DB_IPORT_LVDS_CLK_IN, 1}, {DB_IPORT_LOADEN_IN, 1}};
// The tree has its own output port type, so a search for DB_OPORT_CLKOUT finds nothing on it.
constexpr OUT k_lvds_tree_out[] = {{DB_OPORT_LVDS_TREE_CLKOUT, 1}};
// A tile controller: its PHY clock, the phase aligner's core clocks, the memory controller's two
// clocks, the strobe inputs from its lanes' buffers and the inputs through which the core drives
// it; the DLL clocks (15185 to 15188) with the PHY-clock phases of each side, and the outputs to
// the core.
constexpr IN k_tile_ctrl_in[] = {
    {DB_IPORT_PHY_CLK_IN, 1},        {DB_IPORT_TILE_CTRL_14551, 1},   {DB_IPORT_TILE_CTRL_CORE_CLK, 2},
    {DB_IPORT_TILE_CTRL_HMC_CLK, 2}, {DB_IPORT_DQS_IN_X18_0, 1},      {DB_IPORT_DQS_IN_X18_1, 1},
    {DB_IPORT_DQS_IN_X36, 1},        {DB_IPORT_DQS_IN_X4_A_0, 1},     {DB_IPORT_DQS_IN_X4_A_1, 1},
    {DB_IPORT_DQS_IN_X4_A_2, 1},     {DB_IPORT_DQS_IN_X4_A_3, 1},     {DB_IPORT_DQS_IN_X4_B_0, 1},
    {DB_IPORT_DQS_IN_X4_B_1, 1},     {DB_IPORT_DQS_IN_X4_B_2, 1},     {DB_IPORT_DQS_IN_X4_B_3, 1},
    {DB_IPORT_DQS_IN_X8_0, 1},       {DB_IPORT_DQS_IN_X8_1, 1},       {DB_IPORT_DQS_IN_X8_2, 1},
    {DB_IPORT_DQS_IN_X8_3, 1},       {DB_IPORT_TILE_CTRL_14540, 1},   {DB_IPORT_MRNK_READ_CORE_IN, 1},
    {DB_IPORT_LANE_C2P_CTRL_0, 1},   {DB_IPORT_TILE_CTRL_14513, 1},   {DB_IPORT_TILE_CTRL_14515, 1},
    {DB_IPORT_TILE_CTRL_14516, 1},   {DB_IPORT_TILE_CTRL_14517, 1},   {DB_IPORT_TILE_CTRL_14542, 1},
};
// Makes 4 lane clocks, 4 x 8 phase terminals and 5 single ones, 41 in all. The four phase buses
// are separate ports, each with indices 0 to 7.
constexpr OUT k_tile_ctrl_out[] = {
    {DB_OPORT_TILE_LANE_CLK0, 1},                 {DB_OPORT_TILE_LANE_CLK1, 1},
    {DB_OPORT_TILE_LANE_CLK2, 1},                 {DB_OPORT_TILE_LANE_CLK3, 1},
    {DB_OPORT_TILE_CTRL_PHY_CLK_PHS_15219, 8},    {DB_OPORT_TILE_CTRL_PHY_CLK_PHS_15220, 8},
    {DB_OPORT_TILE_CTRL_PHY_CLK_PHS_15221, 8},    {DB_OPORT_TILE_CTRL_PHY_CLK_PHS_15222, 8},
    {DB_OPORT_TILE_CTRL_15173, 1},                {DB_OPORT_TILE_CTRL_15179, 1},
    {DB_OPORT_TILE_CTRL_15180, 1},                {DB_OPORT_TILE_CTRL_15181, 1},
    {DB_OPORT_TILE_CTRL_15209, 1},
};
// A CPA: its phase-aligner clock and its two core clocks.
constexpr IN k_cpa_in[] = {{DB_IPORT_CLKIN, 1}, {DB_IPORT_CPA_5725, 1}, {DB_IPORT_CPA_CORE_CLK, 2}};
// The I/O subsystem manager's core-side slave port: address, byte enables, clock, read, write and
// write data in; read data, its valid flag and the wait request out.
constexpr IN k_iossm_in[] = {{DB_IPORT_IOSSM_14315, 27}, {DB_IPORT_IOSSM_14316, 4}, {DB_IPORT_IOSSM_14317, 1},
                             {DB_IPORT_IOSSM_14319, 1},  {DB_IPORT_IOSSM_14320, 1}, {DB_IPORT_IOSSM_14321, 32}};
// The 32-bit bus stands between two single terminals, so its index 0 is the second output and its
// index 31 the thirty-third. Look terminals up by port and index, not by position.
constexpr OUT k_iossm_out[] = {{DB_OPORT_IOSSM_14932, 1}, {DB_OPORT_IOSSM_14933, 32}, {DB_OPORT_IOSSM_14934, 1}};
// DB_IPORT_MRNK_READ_CORE_IN and DB_IPORT_LANE_C2P_CTRL_0 also occur in the tile controller's
// table, so a port type means little without the atom's type.
constexpr IN k_lane_in[] = {
    {DB_IPORT_LANE_CLK_IN, 1},     {DB_IPORT_LANE_C2P_DATA_0, 1}, {DB_IPORT_LANE_C2P_DATA_1, 1},
    {DB_IPORT_LANE_C2P_DATA_2, 1}, {DB_IPORT_MRNK_READ_CORE_IN, 1}, {DB_IPORT_MRNK_WRITE_CORE_IN, 1},
    {DB_IPORT_LANE_C2P_OE_2, 1},   {DB_IPORT_LANE_C2P_CTRL_0, 1}, {DB_IPORT_LANE_C2P_CTRL_1, 1},
};
// Each port starts with index 0 alone; a design that needs a higher index adds it with
// cdb_add_output_term.
constexpr OUT k_lane_out[] = {
    {DB_OPORT_LANE_P2C_DATA_0, 1}, {DB_OPORT_LANE_P2C_DATA_1, 1}, {DB_OPORT_LANE_P2C_DATA_2, 1},
    {DB_OPORT_LANE_P2C_DATA_3, 1}, {DB_OPORT_LANE_P2C_DATA_4, 1}, {DB_OPORT_LANE_P2C_DATA_5, 1},
    {DB_OPORT_LANE_P2C_CTRL_0, 1},
};
// An IO48 PHY clock: its clock input and the clocks of its minimum-pulse checks; its local early
// and late clocks to the lanes (two copies for each lane pair; the early ones four phases wide),
// its clocks to the tile's SERDES (indices 0 to 4) and to UFIs.
constexpr IN k_phyclk_in[] = {
    {DB_IPORT_CLKIN, 1},         {DB_IPORT_PHYCLK_14200, 1}, {DB_IPORT_PHYCLK_14201, 1}, {DB_IPORT_PHYCLK_14212, 1},
    {DB_IPORT_PHYCLK_14213, 1}, {DB_IPORT_PHYCLK_14214, 1}, {DB_IPORT_PHYCLK_14215, 1},
};
// Makes 4 x 4 early, 4 late, 4 x 5 SERDES and 3 UFI terminals, 43 in all.
constexpr OUT k_phyclk_out[] = {
    {DB_OPORT_PHYCLK_LOCAL_EARLY_0, 4}, {DB_OPORT_PHYCLK_LOCAL_EARLY_1, 4}, {DB_OPORT_PHYCLK_LOCAL_EARLY_2, 4},
    {DB_OPORT_PHYCLK_LOCAL_EARLY_3, 4}, {DB_OPORT_PHYCLK_LOCAL_LATE_0, 1},  {DB_OPORT_PHYCLK_LOCAL_LATE_1, 1},
    {DB_OPORT_PHYCLK_LOCAL_LATE_2, 1},  {DB_OPORT_PHYCLK_LOCAL_LATE_3, 1},  {DB_OPORT_PHYCLK_SERDES_CLK_0, 5},
    {DB_OPORT_PHYCLK_SERDES_CLK_1, 5},  {DB_OPORT_PHYCLK_SERDES_CLK_2, 5},  {DB_OPORT_PHYCLK_SERDES_CLK_3, 5},
    {DB_OPORT_PHYCLK_UFI_CLK_0, 1},     {DB_OPORT_PHYCLK_UFI_CLK_1, 1},     {DB_OPORT_PHYCLK_UFI_CLK_2, 1},
};
// A UFI: its data. The clocks of its read (14562, 14563) and write (14564, 14565) sides are
// terminals a design adds when it connects them: a UFI site has pins for none of them.
constexpr IN k_ufi_in[] = {{DB_IPORT_UFI_DATA_IN, 1}};
constexpr OUT k_ufi_out[] = {{DB_OPORT_UFI_DATA_OUT, 1}};
// The channel is part of the port type, so each enable has index 0 and a loop over channels must
// step through ports, not indices.
constexpr IN k_esram_in[] = {{DB_IPORT_ESRAM_CH0_ENABLE, 1}, {DB_IPORT_ESRAM_CH2_ENABLE, 1},
                             {DB_IPORT_ESRAM_CH4_ENABLE, 1}, {DB_IPORT_ESRAM_CH6_ENABLE, 1}};

// Registers: a flip-flop's data, clock, enable and clears; an input DDIO register's two data
// outputs; an output DDIO register's two data inputs, its cascade inputs and its data output.
constexpr IN k_ff_in[] = {{DB_IPORT_REG_DATA_IN, 1}, {DB_IPORT_REG_CLK, 1}, {DB_IPORT_REG_ENA, 1},
                          {DB_IPORT_REG_ACLR, 1},    {DB_IPORT_REG_SCLR, 1}};
// The flip-flop tables serve FF and the three I/O register types alike; the type and the modal
// kind in their rows tell them apart.
constexpr OUT k_ff_out[] = {{DB_OPORT_REG_OUT, 1}};
// The DDIO data ports are in this table as well as in the output register's, so their presence
// does not tell an input register from an output one.
constexpr IN k_ddio_in_in[] = {{DB_IPORT_REG_DATA_IN, 1}, {DB_IPORT_REG_CLK, 1}, {DB_IPORT_REG_ENA, 1},
                               {DB_IPORT_DDIO_DATA_HI, 1}, {DB_IPORT_DDIO_DATA_LO, 1}};
constexpr OUT k_ddio_in_out[] = {{DB_OPORT_DDIO_REG_OUT_HI, 1}, {DB_OPORT_DDIO_REG_OUT_LO, 1}};
// There is no DB_IPORT_REG_DATA_IN here, so a search for the usual register data port returns null
// on an output DDIO register.
constexpr IN k_ddio_out_in[] = {{DB_IPORT_REG_CLK, 1},         {DB_IPORT_REG_ENA, 1},
                                {DB_IPORT_DDIO_DATA_HI, 1},    {DB_IPORT_DDIO_DATA_LO, 1},
                                {DB_IPORT_DDIO_CASCADE_HI, 1}, {DB_IPORT_DDIO_CASCADE_LO, 1}};
constexpr OUT k_ddio_out_out[] = {{DB_OPORT_DDIO_DATA_OUT, 1}};
constexpr IN k_termination_in[] = {{DB_IPORT_TERMINATION_CAL_IN, 1}};
constexpr OUT k_termination_out[] = {{DB_OPORT_TERMINATION_CTRL_OUT, 1}};
// The clock arrives on a port of its own, not DB_IPORT_CLKIN, although the output is the shared
// DB_OPORT_CLKOUT.
constexpr IN k_clk_burst_in[] = {{DB_IPORT_CLK_BURST_CLKIN, 1}, {DB_IPORT_CLK_BURST_ENA, 1}};

// Empty spans: the creation loops run zero times, and such an atom starts without terminals on
// that side.
constexpr std::span<const IN> k_no_in;
constexpr std::span<const OUT> k_no_out;

// Pastes the prefixes, so a misspelt name fails to compile. TYPE and KIND are separate because
// several types can share a kind: the three IOPLL rows all give IOPLL. KIND selects the C++ class
// that atom creation uses, and NONE gives a plain atom.
#define ROW(TYPE, KIND, BASIC, INPUTS, OUTPUTS) \
    {CDB_ATOM_##TYPE##_ENUM, CDB_ATOM_KIND_##KIND, CDB_ATOM_BASIC_TYPE_##BASIC, INPUTS, OUTPUTS, CDB_ATOM_MODAL_KIND_NONE}
// For types that share a kind and basic type but differ in role: IO_INPUT_FF and IO_OE_FF are both
// FF and differ here only in type and modal kind.
#define MODAL_ROW(TYPE, KIND, BASIC, INPUTS, OUTPUTS, MODAL)                                        \
    {CDB_ATOM_##TYPE##_ENUM, CDB_ATOM_KIND_##KIND, CDB_ATOM_BASIC_TYPE_##BASIC, INPUTS, OUTPUTS, \
     CDB_ATOM_MODAL_KIND_##MODAL}

// In the order of cdb_atom_type.def; every type has its row (the tests check).
constexpr CDB_ATOM_TYPE_INFO k_catalogue[] = {
    ROW(PORT, PORT, PORT, k_port_in, k_port_out),
    ROW(SOLVANY_LOGICAL_PLL, LOGICAL_PLL, LOGICAL_PLL, k_logical_pll_in, k_logical_pll_out),
    ROW(MPFE, NONE, GENERIC, k_no_in, k_no_out),
    ROW(TAMBERLIN_IOPLL, IOPLL, IOPLL, k_fixed_pll_in, k_fixed_pll_out),
    ROW(LCELL_COMB, LCELL_COMB, LCELL_COMB, k_lcell_in, k_lcell_out),
    ROW(REFCLK_INPUT, REFCLK_INPUT, REFCLK_INPUT, k_refclk_in, k_refclk_out),
    ROW(SOLVANY_IOPLL, IOPLL, IOPLL, k_fixed_pll_in, k_fixed_pll_out),
    ROW(ORDANE_PH2_IOPLL, IOPLL, IOPLL, k_ph2_pll_in, k_ph2_pll_out),
    ROW(ORDANE_BYTE, NONE, BYTE, k_byte_in, k_no_out),
    ROW(ORDANE_BYTE_CONTROL, NONE, BYTE_CONTROL, k_byte_control_in, k_byte_control_out),
    ROW(REFTREE_BAL, NONE, REFTREE_BAL, k_reftree_in, k_reftree_out),
    ROW(BLACKBOX, BLACKBOX, BLACKBOX, k_no_in, k_no_out),
    ROW(GENERIC, NONE, GENERIC, k_no_in, k_no_out),
    ROW(IO_IBUF, IO_IBUF, IO_IBUF, k_ibuf_in, k_buf_out),
    ROW(IO_OBUF, IO_OBUF, IO_OBUF, k_obuf_in, k_buf_out),
    ROW(IO_PAD, IO_PAD, IO_PAD, k_pad_in, k_pad_out),
    ROW(PSEUDO_DIFF_OUT, PSEUDO_DIFF_OUT, PSEUDO_DIFF_OUT, k_pseudo_diff_in, k_pseudo_diff_out),
    ROW(CLKBUF, CLKBUF, CLKBUF, k_clk_in, k_clk_out),
    ROW(CLK_GATE, CLK_GATE, CLK_GATE, k_clk_in, k_clk_out),
    ROW(CLK_MUX, CLK_MUX, CLK_MUX, k_clk_mux_in, k_clk_out),
    ROW(CLK_DIVIDER, CLK_DIVIDER, CLK_DIVIDER, k_clk_in, k_clk_out),
    ROW(LVDS_CLOCK_TREE, LVDS_CLOCK_TREE, LVDS_CLOCK_TREE, k_lvds_tree_in, k_lvds_tree_out),
    ROW(TILE_CTRL, TILE_CTRL, TILE_CTRL, k_tile_ctrl_in, k_tile_ctrl_out),
    ROW(IO_12_LANE, IO_12_LANE, IO_12_LANE, k_lane_in, k_lane_out),
    ROW(IO48_PHYCLK, IO48_PHYCLK, IO48_PHYCLK, k_phyclk_in, k_phyclk_out),
    ROW(CPA, CPA, CPA, k_cpa_in, k_no_out),
    ROW(AUX_MASTER, AUX_MASTER, AUX_MASTER, k_clk_in, k_clk_out),
    ROW(CDR_PLL, CDR_PLL, CDR_PLL, k_clk_in, k_clk_out),
    ROW(ATT_CDR_PLL, ATT_CDR_PLL, ATT_CDR_PLL, k_clk_in, k_clk_out),
    ROW(FRACTIONAL_PLL, FRACTIONAL_PLL, FRACTIONAL_PLL, k_clk_in, k_clk_out),
    ROW(XCVR_PLL, XCVR_PLL, XCVR_PLL, k_clk_in, k_clk_out),
    ROW(HPS_PLL, HPS_PLL, HPS_PLL, k_clk_in, k_clk_out),
    ROW(INTERNAL_OSCILLATOR, INTERNAL_OSCILLATOR, INTERNAL_OSCILLATOR, k_no_in, k_clk_out),
    ROW(XCVR_REFCLK_IBUF, XCVR_REFCLK_IBUF, XCVR_REFCLK_IBUF, k_ibuf_in, k_clk_out),
    ROW(IO_SERDES_DPA, IO_SERDES_DPA, IO_SERDES_DPA, k_clk_in, k_clk_out),
    ROW(XCVR_RX_CLKOUT, XCVR_RX_CLKOUT, XCVR_RX_CLKOUT, k_no_in, k_clk_out),
    ROW(XCVR_TX_CLKOUT, XCVR_TX_CLKOUT, XCVR_TX_CLKOUT, k_no_in, k_clk_out),
    ROW(HIP_CLKOUT, HIP_CLKOUT, HIP_CLKOUT, k_no_in, k_clk_out),
    ROW(HPS_CLKOUT, HPS_CLKOUT, HPS_CLKOUT, k_no_in, k_clk_out),
    ROW(JTAG, JTAG, JTAG, k_no_in, k_clk_out),
    ROW(DLL, DLL, DLL, k_clk_in, k_clk_out),
    ROW(NOC_CLKOUT, NOC_CLKOUT, NOC_CLKOUT, k_no_in, k_clk_out),
    ROW(PHY_CLKOUT, PHY_CLKOUT, PHY_CLKOUT, k_no_in, k_clk_out),
    ROW(IOSSM, IOSSM, IOSSM, k_iossm_in, k_iossm_out),
    ROW(UFI, UFI, UFI, k_ufi_in, k_ufi_out),
    ROW(ESRAM, NONE, ESRAM, k_esram_in, k_no_out),
    ROW(FF, FF, FF, k_ff_in, k_ff_out),
    MODAL_ROW(IO_INPUT_FF, FF, FF, k_ff_in, k_ff_out, INPUT_REGISTER),
    MODAL_ROW(IO_OUTPUT_FF, FF, FF, k_ff_in, k_ff_out, OUTPUT_REGISTER),
    MODAL_ROW(IO_OE_FF, FF, FF, k_ff_in, k_ff_out, OE_REGISTER),
    ROW(DDIO_IN, DDIO_IN, DDIO_IN, k_ddio_in_in, k_ddio_in_out),
    ROW(DDIO_OUT, DDIO_OUT, DDIO_OUT, k_ddio_out_in, k_ddio_out_out),
    ROW(TERMINATION, TERMINATION, TERMINATION, k_termination_in, k_termination_out),
    ROW(CLK_BURST, CLK_BURST, CLK_BURST, k_clk_burst_in, k_clk_out),
    // The further blocks of an IO96B bank: terminals are added as a design needs them.
    ROW(ORDANE_CLKGEN, NONE, CLKGEN, k_no_in, k_no_out),
    ROW(ORDANE_COMPENSATION_BLOCK, NONE, COMPENSATION_BLOCK, k_no_in, k_no_out),
    ROW(ORDANE_DDIO_OE, NONE, DDIO_OE, k_no_in, k_no_out),
    ROW(ORDANE_GPIO_DFM, NONE, GPIO_DFM, k_no_in, k_no_out),
    ROW(ORDANE_GPIO_JTAG, NONE, GPIO_JTAG, k_no_in, k_no_out),
    ROW(ORDANE_HMC, NONE, HMC, k_no_in, k_no_out),
    ROW(ORDANE_HMC_C2P_FABRIC_ADAPTOR, NONE, HMC_C2P_FABRIC_ADAPTOR, k_no_in, k_no_out),
    ROW(ORDANE_HMC_P2C_FABRIC_ADAPTOR, NONE, HMC_P2C_FABRIC_ADAPTOR, k_no_in, k_no_out),
    ROW(ORDANE_INPUT_DELAY_CHAIN, NONE, INPUT_DELAY_CHAIN, k_no_in, k_no_out),
    ROW(ORDANE_LANE_C2P_FABRIC_ADAPTOR, NONE, LANE_C2P_FABRIC_ADAPTOR, k_no_in, k_no_out),
    ROW(ORDANE_LANE_P2C_FABRIC_ADAPTOR, NONE, LANE_P2C_FABRIC_ADAPTOR, k_no_in, k_no_out),
    ROW(ORDANE_LVDS_RX, NONE, LVDS_RX, k_no_in, k_no_out),
    ROW(ORDANE_NOC_FABRIC_ADAPTOR, NONE, NOC_FABRIC_ADAPTOR, k_no_in, k_no_out),
    ROW(ORDANE_OE_DELAY_CHAIN, NONE, OE_DELAY_CHAIN, k_no_in, k_no_out),
    ROW(ORDANE_OUT_DELAY_CHAIN, NONE, OUT_DELAY_CHAIN, k_no_in, k_no_out),
    ROW(ORDANE_PHY_ADAPTOR, NONE, PHY_ADAPTOR, k_no_in, k_no_out),
    ROW(ORDANE_SEQ, NONE, SEQ, k_no_in, k_no_out),
    ROW(ORDANE_SSM_C2P_FABRIC_ADAPTOR, NONE, SSM_C2P_FABRIC_ADAPTOR, k_no_in, k_no_out),
    ROW(ORDANE_SSM_P2C_FABRIC_ADAPTOR, NONE, SSM_P2C_FABRIC_ADAPTOR, k_no_in, k_no_out),
};

#undef MODAL_ROW
#undef ROW

} // namespace

// Returns null for a type without a row; atom creation treats that as an internal error. The
// result points into the catalogue itself, so callers neither free it nor need to copy it.
const CDB_ATOM_TYPE_INFO* cdb_get_atom_type_info(CDB_ATOM_TYPE type)
{
    // Filled once, on the first call, which C++ guarantees even when threads race for it; later
    // calls only read the map.
    static const std::unordered_map<unsigned, const CDB_ATOM_TYPE_INFO*> by_type = [] {
        std::unordered_map<unsigned, const CDB_ATOM_TYPE_INFO*> m;
        // The loop variable must be a reference: the address of a copy would dangle after each
        // pass. If a type had two rows, emplace would keep the first.
        for (const CDB_ATOM_TYPE_INFO& info : k_catalogue)
            m.emplace(info.type, &info);
        return m;
    }();
    const auto it = by_type.find(type);
    return it == by_type.end() ? nullptr : it->second;
}

std::span<const CDB_ATOM_TYPE_INFO> cdb_get_atom_catalogue()
{
    // The array converts to a span that carries its length, so a new row is included without any
    // count to update.
    return k_catalogue;
}
