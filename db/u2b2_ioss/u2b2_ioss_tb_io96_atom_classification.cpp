/*
 * Finds the register behind each side of an I/O pad and sorts netlist terminals into core-side and
 * periphery ones. The two output-side lookups share one backward walk from the output buffer and
 * differ in port numbers and accepted register kinds, while the input side scans the input
 * buffer's fan-out forwards. The core-side tests are deny lists: a terminal counts as core-side
 * unless a rule on its atom kind and port number excludes it. PLL questions are answered from the
 * current device's place information. Nothing is cached between calls.
 */
#include "u2b2_ioss_tb_io96_atom_classification.h"

#include "u2b2_ioss_tb_utils.h"

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_oterm_sys.h>
#include <cdb/cdb_atom_term.h>
#include <cga/cga_interface.h>
#include <cut/cut_atom_io.h>
#include <cut/cut_atom_util.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dygr/dygr_die_info.h>
#include <dygr/dygr_place_block_hierarchy_info.h>
#include <dygr/dygr_place_info.h>
#include <hdb/hdb_instance_name.h>
#include <ztl/ztl_enum.h>

namespace {

constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_tb_io96_atom_classification";

// Being noreturn, it lets the code after a failed check use the pointer without another branch.
[[noreturn]] void l_internal_error(const char* text, int line) { u2b2_ioss_internal_error(text, k_source, line); }

// Port kinds on the pad paths.
constexpr DB_INPUT_PORT_TYPE k_obuf_data_in = DB_INPUT_PORT_TYPE(9);
constexpr DB_INPUT_PORT_TYPE k_obuf_oe_in = DB_INPUT_PORT_TYPE(22);
constexpr DB_INPUT_PORT_TYPE k_pdo_data_in = DB_INPUT_PORT_TYPE(10);
constexpr DB_INPUT_PORT_TYPE k_pdo_oe_in = DB_INPUT_PORT_TYPE(850);
constexpr DB_INPUT_PORT_TYPE k_register_data_in = DB_INPUT_PORT_TYPE(20);
constexpr DB_OUTPUT_PORT_TYPE k_ibuf_out = DB_OUTPUT_PORT_TYPE(114);
constexpr DB_OUTPUT_PORT_TYPE k_pdo_data_out_bar = DB_OUTPUT_PORT_TYPE(115);
constexpr DB_OUTPUT_PORT_TYPE k_pdo_oe_out_bar = DB_OUTPUT_PORT_TYPE(726);

constexpr CGA_ENUM_DATA_ENUM k_ufi_datapath_mode = CGA_ENUM_DATA_ENUM(1814);
constexpr CGA_ENUM_DATA_ENUM k_io_12_lane_interface_kind = CGA_ENUM_DATA_ENUM(1505);
constexpr DEV_PHYS_IMPL_ENUM k_fabric_pll_implementation = DEV_PHYS_IMPL_ENUM(601);
constexpr DEV_ELEMENT_ENUM k_io48_tile_element = DEV_ELEMENT_ENUM(1393);
constexpr unsigned k_inferred_name_flag = 16384;

// The atom driving input port of atom, index 0, through the hierarchy.
CDB_ATOM_NODE* l_driver(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port)
{
    return CUT_ATOM_UTIL::get_atom_via_atom_iterm(atom, port, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY);
}

// The register in front of an output buffer's input, through the true side of a
// pseudo-differential output: buffer_in is the buffer's input, pdo_in the pseudo-differential
// output's input on the same path, bar_out its complement output. Null when the path runs
// through the complement side or has no atom.
CDB_ATOM_NODE* l_atom_before_output_buffer(const CDB_ATOM_NODE* pad, DB_INPUT_PORT_TYPE buffer_in,
                                           DB_INPUT_PORT_TYPE pdo_in, DB_OUTPUT_PORT_TYPE bar_out)
{
    // A missing buffer and a raised ambiguity flag both end the walk with null, so no register is
    // reported for a buffer that was not clearly identified.
    bool ambiguous = false;
    const CDB_ATOM_NODE* buffer = CUT_ATOM_IO::get_output_buffer(pad, &ambiguous);
    if (buffer == nullptr || ambiguous)
        return nullptr;
    CDB_ATOM_NODE* atom = l_driver(buffer, buffer_in);
    // Any driver other than a pseudo-differential output is returned as it is, null included;
    // checking that it is a register is left to the callers.
    if (atom == nullptr || !atom->is_pseudo_diff_out())
        return atom;
    // l_driver yields only the atom, so the source terminal is fetched separately to learn which
    // output of the pseudo-differential atom feeds the buffer. Without a source terminal the walk
    // goes on as for the true side.
    const CDB_ATOM_ITERM* in = buffer->get_input_term_by_type(buffer_in, 0);
    const CDB_ATOM_OTERM* source = in != nullptr ? in->get_source(CDB_TRAVERSE_HIERARCHY) : nullptr;
    if (source != nullptr && source->get_any_usage_as(bar_out))
        return nullptr;
    return l_driver(atom, pdo_in);
}

bool l_is_modal_ff_of_kind(const CDB_ATOM_NODE* atom, CDB_ATOM_MODAL_KIND kind)
{
    // The modal kind is read only after is_modal has passed, so an FF without a modal kind never
    // matches.
    return atom->is_ff() && atom->is_modal() && atom->get_modal_kind() == kind;
}

const DYGR_PLACE_INFO* l_place_info()
{
    // The device is looked up on each call, so the answer follows a change of the current device.
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        l_internal_error("device != nullptr", __LINE__);
    return device->get_die_info()->get_place_info();
}

} // namespace

namespace U2B2_IOSS_UTILS {

CDB_ATOM_NODE* get_atom_on_output_path_of_pad(const CDB_ATOM_NODE* pad)
{
    CDB_ATOM_NODE* atom = l_atom_before_output_buffer(pad, k_obuf_data_in, k_pdo_data_in, k_pdo_data_out_bar);
    if (atom == nullptr)
        return nullptr;
    // A DDIO output is accepted outright, but an FF must have the output-register modal kind; any
    // other FF driving the buffer gives null.
    if (atom->is_ddio_out() || l_is_modal_ff_of_kind(atom, CDB_ATOM_MODAL_KIND_OUTPUT_REGISTER))
        return atom;
    return nullptr;
}

CDB_ATOM_NODE* get_atom_on_output_enable_path_of_pad(const CDB_ATOM_NODE* pad)
{
    CDB_ATOM_NODE* atom = l_atom_before_output_buffer(pad, k_obuf_oe_in, k_pdo_oe_in, k_pdo_oe_out_bar);
    return atom != nullptr && atom->is_ff() ? atom : nullptr;
}

CDB_ATOM_NODE* get_atom_on_input_path_of_pad(const CDB_ATOM_NODE* pad)
{
    bool ambiguous = false;
    const CDB_ATOM_NODE* buffer = CUT_ATOM_IO::get_input_buffer(pad, &ambiguous);
    if (buffer == nullptr || ambiguous)
        return nullptr;
    CDB_ATOM_OTERM* out = buffer->get_output_term_by_type(k_ibuf_out, 0);
    if (out == nullptr)
        return nullptr;
    CDB_ATOM_NODE* found = nullptr;
    for (CDB_ATOM_FANOUT_ITERATOR<false> it(out, CDB_TRAVERSE_RAW), end; it != end; ++it) {
        const CDB_ATOM_ITERM* sink = *it;
        // The filter runs before the atom is fetched, so a terminal without an atom is an internal
        // error only when it is connected and used as port 20.
        if (!sink->is_connected(false) || !sink->is_used_as(k_register_data_in))
            continue;
        CDB_ATOM_NODE* atom = sink->get_atom();
        if (atom == nullptr)
            l_internal_error("ibuf_fanout_atom", __LINE__);
        if (atom->is_ddio_in() || l_is_modal_ff_of_kind(atom, CDB_ATOM_MODAL_KIND_INPUT_REGISTER))
            found = atom;   // the last one met is the answer
    }
    return found;
}

// Each rule pairs an atom kind with the ports it excludes: an I/O PLL's port 388 answers false,
// while a port no rule names, on an atom that is neither a UFI nor a pseudo-differential output,
// answers true. Port numbers mean nothing without the atom kind.
bool l_oterm_is_local_core_fanin(const CDB_ATOM_OTERM* oterm)
{
    if (oterm == nullptr || oterm->is_global())
        return false;
    const unsigned t = oterm->get_port_type();
    const CDB_ATOM_NODE* a = oterm->get_atom();
    if (a->is_iopll() && (t == 388 || t == 14856))
        return false;
    if (CUT_ATOM_UTIL::is_periphery_output_ff(a) && (t == 3 || t == 10))
        return false;
    if (a->is_ddio_out() && (t == 3 || t == 14828))
        return false;
    if (a->is_io_12_lane() && (t == 3 || t == 14828))
        return false;
    if (a->is_io_serdes_dpa() && t == 4640)
        return false;
    // This rule ignores the port, so both the true and the complement outputs are excluded.
    if (a->is_pseudo_diff_out())
        return false;
    // Mode 0 is also what an unset mode reads, so a UFI without a mode is not a core source.
    // Together with l_iterm_is_local_core_fanout: mode 0 makes only the inputs core-side, mode 1
    // only the outputs, and other values both.
    if (a->is_ufi())
        return get_ufi_datapath_mode(a) != 0;
    return true;
}

bool l_iterm_has_local_core_fanin(const CDB_ATOM_ITERM* iterm)
{
    if (iterm == nullptr)
        return false;
    // An undriven input has a null source, which the called test answers with false.
    return l_oterm_is_local_core_fanin(iterm->get_source(CDB_TRAVERSE_HIERARCHY));
}

bool l_iterm_is_local_core_fanout(const CDB_ATOM_ITERM* iterm)
{
    if (iterm == nullptr || iterm->has_global_connection_kind())
        return false;
    const unsigned t = iterm->get_port_type();
    const CDB_ATOM_NODE* a = iterm->get_atom();
    if (a->is_iopll() && (t == 3164 || t == 14282 || t == 14272))
        return false;
    if (a->is_refclk_input() && t == 774)
        return false;
    // Port 20 is the data input shared by these three periphery kinds; on an ordinary core FF the
    // same port still counts as a core sink.
    if (t == 20 && (CUT_ATOM_UTIL::is_periphery_input_ff(a) || a->is_ddio_in() || a->is_io_12_lane()))
        return false;
    if (a->is_io_serdes_dpa() && t == 3385)
        return false;
    // Both ranges are inclusive and the gap between them is not excluded: 14527 answers false,
    // 14528 answers true.
    if (a->is_tile_ctrl() && ((t >= 14525 && t <= 14527) || (t >= 14536 && t <= 14539)))
        return false;
    if (a->is_ufi() && get_ufi_datapath_mode(a) == 1)
        return false;
    if ((a->is_clk_burst() || a->is_clk_gate()) && (t == 3622 || t == 179))
        return false;
    if (a->is_termination() && t == 14512)
        return false;
    return true;
}

// Stops at the first core-side sink; a terminal without fan-out gives false. The const_cast only
// satisfies the iterator's parameter type.
bool l_oterm_has_local_core_fanout(const CDB_ATOM_OTERM* oterm)
{
    if (oterm == nullptr)
        return false;
    for (CDB_ATOM_FANOUT_ITERATOR<false> it(const_cast<CDB_ATOM_OTERM*>(oterm), CDB_TRAVERSE_HIERARCHY), end;
         it != end; ++it)
        if (l_iterm_is_local_core_fanout(*it))
            return true;
    return false;
}

unsigned get_ufi_datapath_mode(const CDB_ATOM_NODE* ufi_atom)
{
    if (ufi_atom == nullptr || !ufi_atom->is_ufi())
        l_internal_error("ufi_atom->is_ufi()", __LINE__);
    ZTL_ENUM_BASE value;
    value.set_int_value(0);
    cga_current_interface()->get_enum_data(ufi_atom, k_ufi_datapath_mode, &value);   // unset reads 0
    return unsigned(value.get_int_value());
}

bool is_fabric_pll(const CDB_ATOM_NODE* pll)
{
    // The PLL's location index is used as a block index, so the answer has meaning only after
    // placement.
    const DYGR_PLACE_BLOCK* block = l_place_info()->get_place_block(pll->get_location_index());
    if (block == nullptr)
        return false;
    const DYGR_BLK_PHYSICAL_IMPLEMENTATION* implementation = block->get_physical_implementation();
    return implementation != nullptr && implementation->get_base_phys_impl_enum() == k_fabric_pll_implementation;
}

bool is_top_pll(const CDB_ATOM_NODE* pll)
{
    // Fabric PLLs are ruled out first, so one is never reported as a top PLL wherever it is
    // placed.
    if (is_fabric_pll(pll))
        return false;
    const DYGR_PLACE_INFO* place_info = l_place_info();
    const unsigned tile = place_info->get_block_hierarchy()->get_ancestor_of_kind(pll->get_location_index(),
                                                                                 k_io48_tile_element);
    // A PLL outside any IO48 tile (or not placed) is no top PLL.
    const DYGR_BLK_SUBBLOCK_INFO* info = place_info->get_subblock_info(tile);
    // The name must match exactly; a PLL in an IO48 tile of another name is not a top PLL.
    return info != nullptr && info->get_instance_name() == "TBIO48TILE_TOP";
}

bool l_is_inferred_pdo(const CDB_ATOM_NODE* atom)
{
    if (atom == nullptr || !atom->is_pseudo_diff_out())
        return false;
    const HDB_INSTANCE_NAME* name = atom->get_instance_name();
    // An atom without an instance name counts as not inferred.
    return name != nullptr && name->get_flags().test_flag(k_inferred_name_flag);
}

bool l_is_nvdl_ac_io_12_lane(const CDB_ATOM_NODE* atom)
{
    if (atom == nullptr || !atom->is_io_12_lane())
        return false;
    ZTL_ENUM_BASE value;
    // The return value is tested here, unlike in get_ufi_datapath_mode, because value has not been
    // preset; it is read only after a successful lookup.
    if (!cga_current_interface()->get_enum_data(atom, k_io_12_lane_interface_kind, &value))
        return false;
    return value.get_int_value() == 8;
}

} // namespace U2B2_IOSS_UTILS
