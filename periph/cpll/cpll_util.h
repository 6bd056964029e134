// Predicates and named constants shared by every I/O PLL and reference-clock source file of the
// library: what kind of PLL site a placement-block gid is, whether an external clock output of a
// PLL atom is in use, which atom drives a PLL's reference clock, and the interned symbols of the
// PLL atom parameters, their enumeration values and PLL ports.
//
// The constants are header constants: every source file that includes this header builds its own
// copy when the library is loaded (namespace-scope const objects have internal linkage). All
// copies are equal, since interning the same text in the same namespace gives the same symbol.
//
// Also the library's internal-error entry point: every report carries the tag "CPLL" and the
// source file that made the check.
#pragma once

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_type.h>
#include <cdb/db_port_type.h>
#include <dev/dev_element.h>
#include <fpp/fpp_symbol.h>
#include <msg/msg_internal_error.h>
#include <pcc/pcc_port_rotation_util.h>
#include <zsym/zsym.h>

#include <functional>
#include <vector>

class AMM_ATOM_MOD_UTILITY;
class CDB_ATOM_ITERM;
class CDB_ATOM_OTERM;
class DYGR_PLACE_BLOCK_HIERARCHY_INFO;
class DYGR_PLACE_INFO;
class FPP_DEVICE;
class FPP_MSG_OVERRIDE;

// Reports a broken internal expectation under the library's tag; does not return. source is
// "periph/cpll/<source file>".
[[noreturn]] inline void cpll_internal_error(const char* text, const char* source, int line)
{
    MSG_INTERNAL_ERROR::report(text, "CPLL", source, line);
}

// The walk over the counter parameters of a PLL output (rows of a parameter table such as
// CPLL_HJ_OPORT_ROTATION_PARAMETER_INFO_ARRAY) that both the output-rotation callbacks and the
// merge's connectivity change make: each row is handed, as (atom, prefix, suffix, from, to), to the
// handler of its parameter kind. What a handler answers is not used. A row of another kind is the
// internal error "Unsupported parameter type for output port rotation", reported under source.
template <typename INDEX, typename TIME, typename INT, typename BOOL, typename ENUM>
void cpll_for_each_counter_parameter(CDB_ATOM_NODE* atom, const PCC_OUTPUT_PORT_ROTATION_PARAMETER_INFO* rows,
                                     int count, INDEX from, INDEX to, TIME on_time, INT on_int, BOOL on_bool,
                                     ENUM on_enum, const char* source)
{
    for (int row = 0; row < count; ++row) {
        const PCC_OUTPUT_PORT_ROTATION_PARAMETER_INFO& p = rows[row];
        switch (p.kind) {
        case PCC_PARAMETER_KIND_TIME:
            on_time(atom, p.prefix, p.suffix, from, to);
            break;
        case PCC_PARAMETER_KIND_INT:
            on_int(atom, p.prefix, p.suffix, from, to);
            break;
        case PCC_PARAMETER_KIND_BOOL:
            on_bool(atom, p.prefix, p.suffix, from, to);
            break;
        case PCC_PARAMETER_KIND_ENUM:
            on_enum(atom, p.prefix, p.suffix, from, to);
            break;
        default:
            cpll_internal_error("Unsupported parameter type for output port rotation", source, __LINE__);
        }
    }
}

namespace CPLL_UTIL {

using PARAM_SYM = ZSYM_SCOPED_SYMBOL<CGA_PARAM_NAMESPACE>;
using ENUM_VALUE_SYM = ZSYM_SCOPED_SYMBOL<CGA_ENUM_DATA_VALUE_NAMESPACE>;
using IPORT_SYM = ZSYM_SCOPED_SYMBOL<DB_INPUT_PORT_TYPE_NAMESPACE>;
using OPORT_SYM = ZSYM_SCOPED_SYMBOL<DB_OUTPUT_PORT_TYPE_NAMESPACE>;
using LOCATION_ELEMENT_SYM = ZSYM_SCOPED_SYMBOL<DEV_LOCATION_ELEMENT_NAMESPACE>;
using ATOM_TYPE_SYM = ZSYM_SCOPED_SYMBOL<CDB_ATOM_TYPE_NAMESPACE>;

// Parameter names of the dynamic (phase-2) PLL atom.
const PARAM_SYM COMPENSATION_MODE("COMPENSATION_MODE");
const PARAM_SYM COMPENSATION_CLK_SOURCE("COMPENSATION_CLK_SOURCE");
const PARAM_SYM CASCADE_MODE("CASCADE_MODE");
const PARAM_SYM OUT_CLK_CASCADING_SOURCE("OUT_CLK_CASCADING_SOURCE");
const PARAM_SYM PROTOCOL_MODE("PROTOCOL_MODE");
const PARAM_SYM CLK_SWITCH_MANUAL_EN("CLK_SWITCH_MANUAL_EN");
const PARAM_SYM CLK_SWITCH_AUTO_EN("CLK_SWITCH_AUTO_EN");

// Their enumeration values.
const ENUM_VALUE_SYM PROTOCOL_MODE_UIB("PROTOCOL_MODE_UIB");
const ENUM_VALUE_SYM PROTOCOL_MODE_UIB_FABRIC("PROTOCOL_MODE_UIB_FABRIC");
const ENUM_VALUE_SYM PROTOCOL_MODE_EMIF_MODE("PROTOCOL_MODE_EMIF_MODE");
const ENUM_VALUE_SYM PROTOCOL_MODE_LVDS_MODE("PROTOCOL_MODE_LVDS_MODE");

const ENUM_VALUE_SYM COMPENSATION_MODE_ZDB("COMPENSATION_MODE_ZDB");
const ENUM_VALUE_SYM COMPENSATION_MODE_EXT_FB("COMPENSATION_MODE_EXT_FB");
const ENUM_VALUE_SYM COMPENSATION_MODE_NORMAL("COMPENSATION_MODE_NORMAL");
const ENUM_VALUE_SYM COMPENSATION_MODE_SOURCE_SYNC("COMPENSATION_MODE_SOURCE_SYNC");

const ENUM_VALUE_SYM COMPENSATION_CLK_SOURCE_EXTCLK0("COMPENSATION_CLK_SOURCE_EXTCLK0");
const ENUM_VALUE_SYM COMPENSATION_CLK_SOURCE_EXTCLK1("COMPENSATION_CLK_SOURCE_EXTCLK1");
const ENUM_VALUE_SYM COMPENSATION_CLK_SOURCE_LVDS_CLK("COMPENSATION_CLK_SOURCE_LVDS_CLK");
const ENUM_VALUE_SYM COMPENSATION_CLK_SOURCE_OUTCLK0("COMPENSATION_CLK_SOURCE_OUTCLK0");
const ENUM_VALUE_SYM COMPENSATION_CLK_SOURCE_OUTCLK1("COMPENSATION_CLK_SOURCE_OUTCLK1");
const ENUM_VALUE_SYM COMPENSATION_CLK_SOURCE_OUTCLK2("COMPENSATION_CLK_SOURCE_OUTCLK2");
const ENUM_VALUE_SYM COMPENSATION_CLK_SOURCE_OUTCLK3("COMPENSATION_CLK_SOURCE_OUTCLK3");
const ENUM_VALUE_SYM COMPENSATION_CLK_SOURCE_OUTCLK4("COMPENSATION_CLK_SOURCE_OUTCLK4");
const ENUM_VALUE_SYM COMPENSATION_CLK_SOURCE_OUTCLK5("COMPENSATION_CLK_SOURCE_OUTCLK5");
const ENUM_VALUE_SYM COMPENSATION_CLK_SOURCE_OUTCLK6("COMPENSATION_CLK_SOURCE_OUTCLK6");

const ENUM_VALUE_SYM CASCADE_MODE_STANDALONE("CASCADE_MODE_STANDALONE");
const ENUM_VALUE_SYM CASCADE_MODE_UPSTREAM("CASCADE_MODE_UPSTREAM");
const ENUM_VALUE_SYM CASCADE_MODE_DOWNSTREAM("CASCADE_MODE_DOWNSTREAM");
const ENUM_VALUE_SYM OUT_CLK_CASCADING_SOURCE_UNUSED("OUT_CLK_CASCADING_SOURCE_UNUSED");

// Ports of the dynamic PLL atom.
const IPORT_SYM DB_IPORT_REF_CLK0("DB_IPORT_REF_CLK0");
const IPORT_SYM DB_IPORT_REF_CLK1("DB_IPORT_REF_CLK1");
const OPORT_SYM DB_OPORT_OUT_CLK_EXTERNAL0("DB_OPORT_OUT_CLK_EXTERNAL0");
const OPORT_SYM DB_OPORT_OUT_CLK_EXTERNAL1("DB_OPORT_OUT_CLK_EXTERNAL1");

const LOCATION_ELEMENT_SYM IO96("IO96");
const ATOM_TYPE_SYM ORDANE_PH2_IOPLL("ORDANE_PH2_IOPLL");

// The calibration bus from the sequencer to the phase-2 PLL: its ports and, in the same order,
// their bus widths.
const std::vector<IPORT_SYM> SEQ_TO_IOPLL_TAMBERLIN_PH2_IPORTS = {
    IPORT_SYM("DB_IPORT_CAL_BUS_ADDRESS"), IPORT_SYM("DB_IPORT_CAL_BUS_CLK"),   IPORT_SYM("DB_IPORT_CAL_BUS_READ"),
    IPORT_SYM("DB_IPORT_CAL_BUS_RST_N"),   IPORT_SYM("DB_IPORT_CAL_BUS_WRITE"), IPORT_SYM("DB_IPORT_CAL_BUS_WRITEDATA"),
};
const std::vector<int> SEQ_TO_IOPLL_TAMBERLIN_PH2_WIDTH = {22, 1, 1, 1, 1, 32};

// Every source file of the library interns this namespace at load; nothing reads it.
const ZSYM PROPERTIES_NAMESPACE = ZSYM::use_namespace("Properties");

// Site kinds of a placement-block gid. Each climbs from the block to its ancestors (through the
// hierarchy's parents) and answers true at the first block whose sub-block instance name is one
// of the kind's names, compared whole; false once it meets a gid without a valid block (the
// parent of a top block is none):
//   is_gid_io96_io_bank_pll  "XIOPLLA", "XIOPLLB"       (an I/O-bank PLL of an IO96 block)
//   is_gid_uib_block_pll     "XUIBPLL", "XFBRPLL0", "XFBRPLL1"
//   is_gid_io96b_pll         "XIOPLLA", "XIOPLLB", "XFBRPLL"
// Checks: inactive place information is the internal error "m_active.is_valid()", a flavour
// other than PDB and UDM "Unhandled" (both from the place information's accessors); a null
// place information or hierarchy "place_info != NULL" / "hierarchy != NULL".
bool is_gid_io96_io_bank_pll(unsigned gid, const DYGR_PLACE_BLOCK_HIERARCHY_INFO* hierarchy, DYGR_PLACE_INFO* place_info);
bool is_gid_uib_block_pll(unsigned gid, const DYGR_PLACE_BLOCK_HIERARCHY_INFO* hierarchy, DYGR_PLACE_INFO* place_info);
bool is_gid_io96b_pll(unsigned gid, const DYGR_PLACE_BLOCK_HIERARCHY_INFO* hierarchy, DYGR_PLACE_INFO* place_info);

// Whether the block's own sub-block instance name begins with "XREFTREE" (no climb and no
// validity test; a gid without sub-block information answers false). Same flavour checks.
bool is_io96_reftree_balanced(unsigned gid, DYGR_PLACE_INFO* place_info);

// Atom kinds of the searches between PLLs, shared by the netlist checks and the atom-legality
// plug-in. is_any_pll: a PLL of any kind (I/O, CDR, fractional, transceiver or HPS PLL).
// is_clock_pass_through: an atom a clock passes through unchanged on its way from one PLL to
// another (clock buffer, reference-clock input, clock gate, clock multiplexer or divider).
bool is_any_pll(const CDB_ATOM_NODE* atom);
bool is_clock_pass_through(const CDB_ATOM_NODE* atom);

// Whether external clock output n of a dynamic PLL atom is in use: its source parameter
// "OUT_CLK_EXTERNAL_<n>_SOURCE" is neither "..._UNUSED" nor "..._FBCLK". False, reading nothing,
// for n outside 0..1 and for a null atom.
bool is_extclk_enabled(int n, CDB_ATOM_NODE* pll);

// The atom driving input DB_IPORT_REF_CLK0[0] of a dynamic PLL atom, looking through blackbox
// boundaries; null when the PLL (or the atom) has no such input or nothing drives it.
// Checks: the port name converts to a port kind ("this->is_initialized()").
CDB_ATOM_NODE* get_dynamic_pll_refclk_driver(CDB_ATOM_NODE* pll);

// The bonded-bank explanation of a failed placement, the same in every generation but for how
// many merge groups one I/O bank serves. A bank counts when one of its I/O clusters (locations of
// type io_cluster) has both a bonded pad ("BONDED_IO_PAD") and a reference-clock pin
// ("IOPLL_REFCLK_PIN"). With more merge groups than groups_per_bank times the banks that count,
// sets MORE_PLLS_THAN_IO_BANKS (merge groups, the groups those banks serve, the difference) and
// answers true; otherwise false, the override untouched.
// Checks: the placer symbols "BONDED_IO_PAD", "IO_BANK_TYPE_HSSI" and "IO_BANK" are interned
// ("<name> != FPP_NULL"), the device model is there ("m_fpp_device != NULL"); each is reported
// under source, the calling module's source name.
bool check_bonded_bank_count(FPP_MSG_OVERRIDE& override_message, const FPP_DEVICE* device, FPP_SYMBOL io_cluster,
                             int merge_groups, int groups_per_bank, const char* source);

// ---- Wire look-up tables on PLL output clocks ----
// The I/O PLL modules (under "cpll_insert_wireluts_on_outclks") and the logical PLL module (under
// "logical_io_insert_wireluts_at_outclks_only") put the same pass-through cell between a PLL's
// output clock and each I/O output buffer it drives.

// For each PLL, in the order given: its output clocks 4550[i] for i below its integer field 419
// (none when the field is unset, 0 or negative) that are connected through hierarchy; of each,
// the inputs of I/O output buffers that it drives, collected over the whole fan-out walk (through
// hierarchy) before the first is handed on, then handed to insert(n, output clock, input) in
// visit order, n counting from 0 per PLL over all its output clocks. insert may edit the netlist.
// Checks: a fan-out input without an atom ("dest_node != nullptr"), reported under source.
using OUTCLK_SINK_HANDLER = std::function<void(int n, CDB_ATOM_OTERM* outclk, CDB_ATOM_ITERM* sink)>;
void for_each_outclk_obuf_sink(const std::vector<CDB_ATOM_NODE*>& plls, const OUTCLK_SINK_HANDLER& insert,
                               const char* source);

// One wire look-up table between outclk and the output-buffer input sink that it drives, through
// the editor: the cell (type 210, kind code 9) named by the host's synthesized name "lcell_<n>"
// beside the output clock's instance name, in the buffer's netlist, with the mask imask(6, 0) of
// six inputs (its output follows input 0); the buffer's input is disconnected, outclk drives the
// cell's 12[0] and the cell's 9[0] drives the buffer's 9[0]. When the buffer lies in a child
// netlist below the output clock, the cell's input is driven by the buffer's driver in that
// netlist (the boundary that carries outclk there) instead, so no connection crosses netlists.
// Checks: the sink's atom is an output buffer ("dest_node->is_io_obuf()"), an editor is given
// ("m_amm != NULL"), reported under source.
void insert_outclk_wirelut(AMM_ATOM_MOD_UTILITY* amm, int n, CDB_ATOM_OTERM* outclk, CDB_ATOM_ITERM* sink,
                           const char* source);

} // namespace CPLL_UTIL
