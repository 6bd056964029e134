// Small read-only questions on the atom netlist that the TB IO96 port maps, timing maps and
// programmable-inversion maps share: the register on each path of an I/O pad, whether a terminal
// is a local core-side connection, a UFI's datapath mode, where an I/O PLL is placed, and two atom
// tests. None of them changes anything, and none posts a message.
//
// Pad paths. The output path runs pad <- output buffer (input 9) <- [pseudo-differential output,
// true side 114, through its input 10] <- register; the output-enable path the same through
// input 22 and the pseudo-differential output's 727 / input 850; the input path pad -> input
// buffer (output 114) -> registers on their input 20. A path through the complement side of a
// pseudo-differential output (115, 726) has no register.
//
// Assumes: the placed I/O PLLs carry their placement block as location index (is_fabric_pll,
//          is_top_pll) and the current device has its die information loaded.
// Checks:  "ufi_atom->is_ufi()" for a UFI question on another atom; "ibuf_fanout_atom" for an
//          input-buffer fan-out term without an atom; the place information's flavour checks
//          ("Unhandled", "m_active.is_valid()") and the fan-out iterator's own check.
#pragma once

class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;

namespace U2B2_IOSS_UTILS {

// The output DDIO, or output FF (modal kind 397), that drives the pad's output buffer; null for
// none, for a pad whose buffer lookup is ambiguous, and for the complement side of a
// pseudo-differential output.
CDB_ATOM_NODE* get_atom_on_output_path_of_pad(const CDB_ATOM_NODE* pad);
// The FF (any kind) on the pad's output-enable path; null for none.
CDB_ATOM_NODE* get_atom_on_output_enable_path_of_pad(const CDB_ATOM_NODE* pad);
// The input DDIO, or input FF (modal kind 396), fed on input 20 by the pad's input buffer: the
// last one in fan-out order; null for none.
CDB_ATOM_NODE* get_atom_on_input_path_of_pad(const CDB_ATOM_NODE* pad);

// Whether an output terminal is a core-side source rather than the output of a periphery block.
// False for a null or global terminal.
bool l_oterm_is_local_core_fanin(const CDB_ATOM_OTERM* oterm);
// l_oterm_is_local_core_fanin of the terminal's source (traversal 1); false for a null terminal.
bool l_iterm_has_local_core_fanin(const CDB_ATOM_ITERM* iterm);
// Whether an input terminal is a core-side sink rather than the input of a periphery block.
// False for a null terminal and one of global routing kind.
bool l_iterm_is_local_core_fanout(const CDB_ATOM_ITERM* iterm);
// Whether some fan-out (traversal 1, through hierarchy) of the output terminal passes
// l_iterm_is_local_core_fanout.
bool l_oterm_has_local_core_fanout(const CDB_ATOM_OTERM* oterm);

// The UFI's datapath mode (enum data 1814; 0 when not set).
unsigned get_ufi_datapath_mode(const CDB_ATOM_NODE* ufi_atom);

// Whether the placed PLL sits on a block of physical implementation 601 (a fabric PLL). False
// for a PLL whose location is no block.
bool is_fabric_pll(const CDB_ATOM_NODE* pll);
// Whether the placed PLL, not a fabric PLL, lies inside the top IO48 tile: its enclosing block
// of kind 1393 has the sub-block instance name "TBIO48TILE_TOP". False for a PLL outside any such
// block.
bool is_top_pll(const CDB_ATOM_NODE* pll);

// Whether the atom is a pseudo-differential output that synthesis inferred (instance-name flag
// 16384).
bool l_is_inferred_pdo(const CDB_ATOM_NODE* atom);
// Whether the atom is an IO12 lane whose enum data 1505 reads 8.
bool l_is_nvdl_ac_io_12_lane(const CDB_ATOM_NODE* atom);

} // namespace U2B2_IOSS_UTILS
