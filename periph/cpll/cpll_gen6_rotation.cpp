// Generation-6 port rotation: the rotators of the I/O PLL locations, the callbacks that keep an
// I/O PLL atom's parameters in step with the ports the placement moved its connections to, and the
// maps between those parameters and ports. Reports under the module's source name.
#include "cpll_gen6.h"

#include "cpll_port_kinds.h"
#include "cpll_util.h"
#include "kestavon_fmt.h"
#include "msg_vdebug.h"

#include <amm/amm_atom_mod_utility.h>
#include <cdb/cdb_atom_node.h>
#include <cfg/cfg.h>
#include <cga/cga_interface.h>
#include <dev/dev_device.h>
#include <dsym/dsym.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>
#include <hdb/hdb_instance_name.h>
#include <pcc/pcc_export.h>
#include <pcc/pcc_lutmask_remap_util.h>
#include <pcc/pcc_translator.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* k_source = "periph/cpll/cpll_gen6";

// Does not come back, so the functions below may use a pointer or an optional straight after the
// check that reports its absence.
[[noreturn]] void l_internal_error(const char* text, int line) { cpll_internal_error(text, k_source, line); }

void l_debug(const std::string& line) { msg_vdebug_impl(2, "%s", line.c_str()); }

using namespace CPLL_PORTS;   // the kinds the generation files share

constexpr CGA_ENUM_DATA_ENUM k_clkin_0_src = CGA_ENUM_DATA_ENUM(56376);
constexpr CGA_ENUM_DATA_ENUM k_clkin_1_src = CGA_ENUM_DATA_ENUM(56377);
constexpr CGA_ENUM_DATA_ENUM k_extclk_cnt_src_0 = CGA_ENUM_DATA_ENUM(1659);
constexpr CGA_ENUM_DATA_ENUM k_extclk_cnt_src_1 = CGA_ENUM_DATA_ENUM(1660);
constexpr CGA_ENUM_DATA_ENUM k_dll_src = CGA_ENUM_DATA_ENUM(56391);

// Bounds the scan over the source values, 0 to 12. Only 6 to 11 name a port, and the others decode
// to a marker that the scans pass over.
constexpr int k_num_clkin_src_values = 13;
constexpr unsigned short k_num_counters = 9;
// One DLL source parameter covers two ranges: 0 to 8 name output counters, and 10 to 13 name
// reference-clock inputs 0 to 3. The updater for inputs and the updater for outputs each leave a
// value from the other range alone.
constexpr int k_first_dll_iport_src = 10;
constexpr unsigned short k_num_dll_iport_srcs = 4;

// The families whose I/O PLL ports the atom-to-configuration mapping fixes.
bool l_is_a2c_family(DEV_FAMILY_ENUM family)
{
    // A family outside the list takes the other path throughout: its callbacks rewrite the atom's
    // parameters, and restrict_rotation answers true for it.
    switch (static_cast<int>(family)) {
    case 15:
    case 28:
    case 29:
    case 52:
    case 54:
        return true;
    default:
        return false;
    }
}

// The setting can turn this kind of rotation off for a listed family but cannot turn it on for
// another. restrict_rotation asks for the family alone, so its answer does not change with the
// setting.
bool l_use_a2c_rotation(DEV_FAMILY_ENUM family)
{
    return l_is_a2c_family(family) && cfg_is_on("pcc_use_a2c_for_rotation", true);
}

template <typename E>
std::string l_port_name(E port)
{
    return dsym_enum_to_string(port);
}

// An atom without an instance name gives an empty path, so the debug line that uses it is still
// printed.
std::string l_short_hpath(const CDB_ATOM_NODE* atom)
{
    std::string path;
    if (atom->get_instance_name() != nullptr)
        atom->get_instance_name()->get_short_hpath(&path, 1);
    return path;
}

// The family of the device being compiled, as the output callbacks keep it: taken once.
DEV_FAMILY_ENUM l_current_family()
{
    // The output callbacks keep the first answer in a static, so a device has to be current before
    // the first of them runs.
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr || device->get_basic_info() == nullptr)
        return DEV_FAMILY_INVALID;
    return device->get_basic_info()->get_family_enum();
}

// ---- Parameter updaters ----

// The atom a callback works on must be there and be an I/O PLL; the texts name the expression
// that gave it.
void l_check_iopll(const CDB_ATOM_NODE* iopll, int line, const char* null_text = "iopll != NULL",
                   const char* iopll_text = "iopll->is_iopll()")
{
    // The null test comes first because the second test calls a method on the atom. The default
    // texts suit callers whose variable is named iopll; the rotation callbacks pass the expression
    // they use.
    if (iopll == nullptr)
        l_internal_error(null_text, line);
    if (!iopll->is_iopll())
        l_internal_error(iopll_text, line);
}

// The value of source parameter `id` that a move may have to follow, read into the holder of its
// enumeration; none when either end of the move has no driving atom (nothing to follow then).
template <typename ENUM>
std::optional<int> l_source_to_follow(const CDB_ATOM_NODE* iopll, CGA_ENUM_DATA_ENUM id,
                                      const AMM_CONNECTION& old_connection, const AMM_CONNECTION& new_connection,
                                      const char* valid_text)
{
    l_check_iopll(iopll, __LINE__);
    // The empty optional makes the updater return without writing, so connecting or disconnecting
    // an end does not change the parameter.
    if (old_connection.src_atom == nullptr || new_connection.src_atom == nullptr)
        return std::nullopt;
    ZTL_ENUM_TYPE<ENUM> holder;
    // A parameter that cannot be read is an error and not a reason to skip, since the atom is
    // already known to be an I/O PLL.
    if (!cga_current_interface()->get_enum_data(iopll, id, &holder))
        l_internal_error(valid_text, __LINE__);
    return holder.get_int_value();
}

// Writes the source value that names the new port or counter; a move onto one that no value names
// is a broken expectation.
void l_write_source(const CDB_ATOM_NODE* iopll, CGA_ENUM_DATA_ENUM id, int value, int invalid,
                    const char* invalid_text)
{
    // Tested before the write, so the marker for an unknown source never gets into the atom. The
    // caller passes the marker because each source enumeration has its own.
    if (value == invalid)
        l_internal_error(invalid_text, __LINE__);
    cga_current_interface()->set_enum_data(iopll, id, value);
}

// Decodes the present value to a port, compares it with the port the connection left, and encodes
// the new port. Value 7 names reference clock 1, so a move from there to reference clock 3 writes
// 9, while a move of reference clock 0 leaves the 7 in place.
void on_iopll_update_pll_refclk_select_clkin_parameter(CDB_ATOM_NODE* iopll, CGA_ENUM_DATA_ENUM id,
                                                        const AMM_CONNECTION& old_connection,
                                                        const AMM_CONNECTION& new_connection)
{
    const std::optional<int> source = l_source_to_follow<CDB_IOPLL_PLL_CLKIN_0_SRC_ENUM>(
        iopll, id, old_connection, new_connection, "clkin_src_enum_valid");
    if (!source)
        return;
    DB_INPUT_PORT_TYPE port = DB_IPORT_MAX;
    unsigned short index = 0;
    CPLL_GEN6::get_pll_refclk_select_clkin_src_iport_and_index(*source, &port, &index);
    // Both the type and the index must match. A value that names no port decodes to the maximum of
    // the enumeration, which does not match a real input, so such a parameter is left alone.
    if (port != old_connection.iport_type || index != old_connection.iport_index)
        return;
    l_write_source(iopll, id,
                   CPLL_GEN6::get_pll_refclk_select_clkin_src_enum(new_connection.iport_type, new_connection.iport_index),
                   CDB_IOPLL_PLL_CLKIN_0_SRC_INVALID, "clkin_src_enum != CDB_IOPLL_PLL_CLKIN_0_SRC_INVALID");
}

// The DLL's input sources are the four dedicated reference-clock inputs only: a move that starts
// or ends on another kind of input (the cascade or core reference clock) says nothing about them.
void on_iopll_update_pll_dll_iport_parameter(CDB_ATOM_NODE* iopll, CGA_ENUM_DATA_ENUM id,
                                             const AMM_CONNECTION& old_connection,
                                             const AMM_CONNECTION& new_connection)
{
    const std::optional<int> source =
        l_source_to_follow<CDB_IOPLL_DLL_SRC_ENUM>(iopll, id, old_connection, new_connection, "dll_src_enum_valid");
    if (!source)
        return;
    unsigned short index = 0;
    // A value outside 10 to 13 does not name an input. If it names a counter, it is handled when
    // an output moves, by on_iopll_update_pll_dll_oport_parameter.
    if (!CPLL_GEN6::get_pll_dll_iport_src_index(*source, &index))
        return;
    if (old_connection.iport_type != k_refclk_iport || index != old_connection.iport_index)
        return;
    // There is no DLL source value for the new place, so the old value stays and a debug line
    // records it. Going on to the write would end in an internal error.
    if (new_connection.iport_type != k_refclk_iport) {
        l_debug(KESTAVON::fmt_sprintf("CPLL_GEN6: DLL source of IOPLL %d left as it is: its reference clock moved to %s[%u]",
                                      static_cast<int>(iopll->get_id()), l_port_name(new_connection.iport_type).c_str(),
                                      static_cast<unsigned>(new_connection.iport_index)));
        return;
    }
    // Source 11 names reference clock 1, so a move to reference clock 2 writes 12. An index above
    // 3 has no value and is stopped in l_write_source.
    l_write_source(iopll, id, CPLL_GEN6::get_pll_dll_iport_src_enum(new_connection.iport_index),
                   CDB_IOPLL_DLL_SRC_INVALID, "dll_src_enum != CDB_IOPLL_DLL_SRC_INVALID");
}

// A source that names a counter (external clock, DLL) follows the counter of a moved output.
template <typename ENUM>
void l_follow_counter_source(CDB_ATOM_NODE* iopll, CGA_ENUM_DATA_ENUM id, const AMM_CONNECTION& old_connection,
                             const AMM_CONNECTION& new_connection, bool (*to_index)(int, unsigned short*),
                             int (*to_enum)(unsigned short), int invalid, const char* valid_text,
                             const char* invalid_text)
{
    // The conversion functions come from the caller, so one routine serves both the external
    // clocks and the DLL. The steps are to read the source, decode it to a counter, compare it
    // with the counter that moved, and write the new one.
    const std::optional<int> source = l_source_to_follow<ENUM>(iopll, id, old_connection, new_connection, valid_text);
    if (!source)
        return;
    unsigned short index = 0;
    if (!to_index(*source, &index))
        return;
    // Counters are compared, not ports, because different outputs can stand for one counter:
    // output clock 2 and output 1 of the first LVDS port both give 2.
    if (index != CPLL_GEN6::get_pll_outclk_src_index(old_connection.oport_type, old_connection.oport_index))
        return;
    // With the source at 2, a move of output clock 2 to output clock 5 writes 5. A counter outside
    // 0 to 8 would give the invalid marker and be reported.
    l_write_source(iopll, id,
                   to_enum(CPLL_GEN6::get_pll_outclk_src_index(new_connection.oport_type, new_connection.oport_index)),
                   invalid, invalid_text);
}

// Called once for each of the two external-clock parameters. Each call decides for itself, so both
// follow when both name the counter that moved.
void on_iopll_update_pll_extclk_parameter(CDB_ATOM_NODE* iopll, CGA_ENUM_DATA_ENUM id, const AMM_CONNECTION& old_connection,
                                          const AMM_CONNECTION& new_connection)
{
    l_follow_counter_source<CDB_IOPLL_EXTCLK_CNT_SRC_ENUM>(
        iopll, id, old_connection, new_connection, CPLL_GEN6::get_pll_extclk_src_index,
        CPLL_GEN6::get_pll_extclk_src_enum, CDB_IOPLL_EXTCLK_CNT_SRC_INVALID, "extclk_src_enum_valid",
        "extclk_src_enum != CDB_IOPLL_EXTCLK_CNT_SRC_INVALID");
}

// A DLL source of 10 or more names an input and is turned away by the conversion, so an output
// move cannot change it.
void on_iopll_update_pll_dll_oport_parameter(CDB_ATOM_NODE* iopll, CGA_ENUM_DATA_ENUM id,
                                             const AMM_CONNECTION& old_connection,
                                             const AMM_CONNECTION& new_connection)
{
    l_follow_counter_source<CDB_IOPLL_DLL_SRC_ENUM>(iopll, id, old_connection, new_connection,
                                                    CPLL_GEN6::get_pll_dll_oport_src_index,
                                                    CPLL_GEN6::get_pll_dll_oport_src_enum, CDB_IOPLL_DLL_SRC_INVALID,
                                                    "dll_src_enum_valid", "dll_src_enum != CDB_IOPLL_DLL_SRC_INVALID");
}

// Carries the settings of the moved counter to its new number. The port and index are first turned
// into counters, because the parameter names are numbered by counter: output 1 of the first LVDS
// port uses the names with 2 in them. The setters are those of the rotation utility, not the
// copying callbacks of CPLL_GEN6.
void on_iopll_update_pll_outclks_parameter(CDB_ATOM_NODE* atom, const AMM_CONNECTION& old_connection,
                                           const AMM_CONNECTION& new_connection,
                                           const PCC_OUTPUT_PORT_ROTATION_PARAMETER_INFO* info, int count)
{
    if (atom == nullptr)
        l_internal_error("atom != NULL", __LINE__);
    const int old_index = CPLL_GEN6::get_pll_outclk_src_index(old_connection.oport_type, old_connection.oport_index);
    const int new_index = CPLL_GEN6::get_pll_outclk_src_index(new_connection.oport_type, new_connection.oport_index);
    cpll_for_each_counter_parameter(atom, info, count, old_index, new_index,
                                    PCC_PORT_ROTATION_UTIL::on_set_atom_cga_time_data,
                                    PCC_PORT_ROTATION_UTIL::on_set_atom_cga_int_data,
                                    PCC_PORT_ROTATION_UTIL::on_set_atom_cga_bool_data,
                                    PCC_PORT_ROTATION_UTIL::on_set_atom_cga_enum_data, k_source);
}

// ---- Rotation callbacks ----

void l_check_rotated_iterm(const AMM_CONNECTION& old_connection, const AMM_CONNECTION& new_connection)
{
    // For an input the PLL is at the destination end of the connection; for an output,
    // l_check_rotated_oterm looks at the source end.
    l_check_iopll(old_connection.dst_atom, __LINE__, "old_connection.dst_atom != NULL",
                  "old_connection.dst_atom->is_iopll()");
    l_debug(KESTAVON::fmt_sprintf("CPLL_GEN6: Rotated IOPLL_REFCLK_SELECT %d iterm %s[%u] to %s[%u]",
                                  static_cast<int>(old_connection.dst_atom->get_id()),
                                  l_port_name(old_connection.iport_type).c_str(),
                                  static_cast<unsigned>(old_connection.iport_index),
                                  l_port_name(new_connection.iport_type).c_str(),
                                  static_cast<unsigned>(new_connection.iport_index)));
}

// The move is offered to all three parameters, and each updater tests whether its own one names
// the port that was left. None, one or several may change. With the two clock inputs at 6 and 7, a
// move of reference clock 0 alters only the first.
void on_iopll_rotate_iterm_of_pll_refclk_select(const AMM_CONNECTION& old_connection,
                                                const AMM_CONNECTION& new_connection)
{
    l_check_rotated_iterm(old_connection, new_connection);
    CDB_ATOM_NODE* iopll = old_connection.dst_atom;
    on_iopll_update_pll_refclk_select_clkin_parameter(iopll, k_clkin_0_src, old_connection, new_connection);
    on_iopll_update_pll_refclk_select_clkin_parameter(iopll, k_clkin_1_src, old_connection, new_connection);
    on_iopll_update_pll_dll_iport_parameter(iopll, k_dll_src, old_connection, new_connection);
}

// With the atom-to-configuration mapping the configuration follows the ports: nothing to rewrite.
void on_iopll_rotate_iterm_of_pll_refclk_select_a2c(const AMM_CONNECTION& old_connection,
                                                    const AMM_CONNECTION& new_connection)
{
    // The check of the atom and the debug line stay, so a move leaves the same trace in both
    // modes.
    l_check_rotated_iterm(old_connection, new_connection);
}

void l_check_rotated_oterm(const AMM_CONNECTION& old_connection, const AMM_CONNECTION& new_connection)
{
    // Comes before the debug line because that line already reads the atom's id and name.
    l_check_iopll(old_connection.src_atom, __LINE__, "old_connection.src_atom != NULL",
                  "old_connection.src_atom->is_iopll()");
    l_debug(KESTAVON::fmt_sprintf("CPLL_GEN6: Rotated IOPLL %d oterm %s[%u] to %s[%u] (atom name: %s)",
                                  static_cast<int>(old_connection.src_atom->get_id()),
                                  l_port_name(old_connection.oport_type).c_str(),
                                  static_cast<unsigned>(old_connection.oport_index),
                                  l_port_name(new_connection.oport_type).c_str(),
                                  static_cast<unsigned>(new_connection.oport_index),
                                  l_short_hpath(old_connection.src_atom).c_str()));
}

// The look-up tables fed by a counter that moved follow it.
void l_remap_lutmasks(CDB_ATOM_NODE* iopll, const AMM_CONNECTION& new_connection,
                      const AMM_CONNECTION& third_connection, AMM_ATOM_MOD_UTILITY* amm,
                      std::multimap<unsigned, PCC_ROTATED_PLL_OUTPUT_COUNTER_STRUCT>& map, DEV_FAMILY_ENUM family)
{
    // The remap runs from the index of the third connection, not the old one, to the new index.
    // Equal indices need no change, and indices of different ports cannot be set against each
    // other.
    if (third_connection.oport_type != new_connection.oport_type ||
        third_connection.oport_index == new_connection.oport_index)
        return;
    // The third connection may lack a source atom, in which case -1 is printed. The remap itself
    // works on the PLL passed in and does not need that atom.
    l_debug(KESTAVON::fmt_sprintf("CPLL_GEN6: Remapping lutmask for %d oterm %s[%u] to %s[%u]",
                                  third_connection.src_atom != nullptr ? static_cast<int>(third_connection.src_atom->get_id()) : -1,
                                  l_port_name(third_connection.oport_type).c_str(),
                                  static_cast<unsigned>(third_connection.oport_index),
                                  l_port_name(new_connection.oport_type).c_str(),
                                  static_cast<unsigned>(new_connection.oport_index)));
    PCC_LUTMASK_REMAP_UTIL::post_process_pll_output_counter_remap_lut_op(amm, &map, iopll, nullptr,
                                                                        third_connection.oport_index,
                                                                        new_connection.oport_index, family);
}

// Handles one moved output where the configuration lives in the atom's parameters. After the
// checks it carries over the counter settings, remaps the look-up tables, and lets the two
// external-clock sources and the DLL source follow. The sources are changed only if they still
// name the old counter.
void on_iopll_rotate_oterm_of_pll_outclks(const AMM_CONNECTION& old_connection, const AMM_CONNECTION& new_connection,
                                          const AMM_CONNECTION& third_connection,
                                          const PCC_OUTPUT_PORT_ROTATION_PARAMETER_INFO* info, int count,
                                          AMM_ATOM_MOD_UTILITY* amm)
{
    // Kept for the life of the library: the first call's device and every remapped counter.
    static const DEV_FAMILY_ENUM family = l_current_family();
    static std::multimap<unsigned, PCC_ROTATED_PLL_OUTPUT_COUNTER_STRUCT> rotated_counter_map;

    l_check_rotated_oterm(old_connection, new_connection);
    // Rotation shifts an index within one port, such as output clock 2 to output clock 5. A change
    // between ports, for example from an output clock to an LVDS clock, is not handled here.
    if (old_connection.oport_type != new_connection.oport_type)
        l_internal_error("old_connection.oport_type == new_connection.oport_type", __LINE__);
    CDB_ATOM_NODE* iopll = old_connection.src_atom;
    on_iopll_update_pll_outclks_parameter(iopll, old_connection, new_connection, info, count);
    l_remap_lutmasks(iopll, new_connection, third_connection, amm, rotated_counter_map, family);
    on_iopll_update_pll_extclk_parameter(iopll, k_extclk_cnt_src_0, old_connection, new_connection);
    on_iopll_update_pll_extclk_parameter(iopll, k_extclk_cnt_src_1, old_connection, new_connection);
    on_iopll_update_pll_dll_oport_parameter(iopll, k_dll_src, old_connection, new_connection);
}

// Has the same signature as the full callback so that create_port_rotators can hand over either
// one. Only the look-up tables are remapped here; the parameter table goes unused because no
// parameter is rewritten.
void on_iopll_rotate_oterm_of_pll_outclks_a2c(const AMM_CONNECTION& old_connection,
                                              const AMM_CONNECTION& new_connection,
                                              const AMM_CONNECTION& third_connection,
                                              const PCC_OUTPUT_PORT_ROTATION_PARAMETER_INFO* info, int count,
                                              AMM_ATOM_MOD_UTILITY* amm)
{
    static const DEV_FAMILY_ENUM family = l_current_family();
    // This map is separate from the one in the full callback, so counters recorded by one are not
    // seen by the other.
    static std::multimap<unsigned, PCC_ROTATED_PLL_OUTPUT_COUNTER_STRUCT> rotated_counter_map;

    (void)info;
    (void)count;
    l_check_rotated_oterm(old_connection, new_connection);
    l_remap_lutmasks(old_connection.src_atom, new_connection, third_connection, amm, rotated_counter_map, family);
}

// The I/O PLL locations of the device model, in the model's order.
const std::vector<FPP_LOCATION*>& l_iopll_locations(const FPP_DEVICE* device)
{
    // The function returns a reference, so the empty list must outlive the call; a local vector
    // would leave the caller with a dangling reference.
    static const std::vector<FPP_LOCATION*> s_none;
    return device != nullptr ? device->get_locations(PCC::trans<DEV_ELEMENT_ENUM>(DEV_ELEMENT_IOPLL)) : s_none;
}

} // namespace

// Each row holds a kind and the two halves of a name that enclose the counter number: the
// "_hi_div" row gives "iopll_c_cnt_3_hi_div" for counter 3. Both the rotation callbacks and
// l_copy_counter_settings work from this table, so a new row takes effect in both. The row count
// 13 is repeated in create_port_rotators_for_pll_outputs and has to change with it.
const PCC_OUTPUT_PORT_ROTATION_PARAMETER_INFO CPLL_HJ_OPORT_ROTATION_PARAMETER_INFO_ARRAY[13] = {
    {PCC_PARAMETER_KIND_TIME, "output_clock_frequency_", ""},
    {PCC_PARAMETER_KIND_TIME, "phase_shift_", ""},
    {PCC_PARAMETER_KIND_INT, "duty_cycle_", ""},
    {PCC_PARAMETER_KIND_INT, "iopll_c_cnt_", "_ph_mux_prst"},
    {PCC_PARAMETER_KIND_INT, "iopll_c_cnt_", "_prst"},
    {PCC_PARAMETER_KIND_BOOL, "iopll_c_cnt_", "_bypass_en"},
    {PCC_PARAMETER_KIND_BOOL, "iopll_c_cnt_", "_even_duty_en"},
    {PCC_PARAMETER_KIND_INT, "iopll_c_cnt_", "_hi_div"},
    {PCC_PARAMETER_KIND_INT, "iopll_c_cnt_", "_lo_div"},
    {PCC_PARAMETER_KIND_TIME, "iopll_c_cnt_", "_coarse_dly"},
    {PCC_PARAMETER_KIND_TIME, "iopll_c_cnt_", "_fine_dly"},
    {PCC_PARAMETER_KIND_ENUM, "iopll_c_cnt_", "_in_src"},
    {PCC_PARAMETER_KIND_BOOL, "iopll_c", "_out_en"},
};

// ---- Source maps ----

void CPLL_GEN6::get_pll_refclk_select_clkin_src_iport_and_index(int value, DB_INPUT_PORT_TYPE* port,
                                                                 unsigned short* index)
{
    *index = 0;
    // Value 8 gives reference clock 2. The cascade and core inputs keep the index 0 set above. A
    // value outside 6 to 11 yields the maximum of the enumeration, which
    // create_port_rotators_for_pll_refclk_selectors uses as the sign to skip it.
    if (value >= 6 && value <= 9) {
        *port = k_refclk_iport;
        *index = static_cast<unsigned short>(value - 6);
    } else if (value == 10) {
        *port = k_cascade_iport;
    } else if (value == 11) {
        *port = k_core_refclk_iport;
    } else {
        *port = dsym_get_max_enum<DB_INPUT_PORT_TYPE>();
    }
}

// Finds the inverse by trying the values in the forward map, so the two directions cannot drift
// apart. Reference clock 2 gives 8. A pair that no value names, such as the cascade input with
// index 1, gives the invalid marker.
int CPLL_GEN6::get_pll_refclk_select_clkin_src_enum(DB_INPUT_PORT_TYPE port, unsigned short index)
{
    for (int value = 0; value < k_num_clkin_src_values; ++value) {
        DB_INPUT_PORT_TYPE p = DB_IPORT_MAX;
        unsigned short i = 0;
        get_pll_refclk_select_clkin_src_iport_and_index(value, &p, &i);
        if (p == port && i == index)
            return value;
    }
    return CDB_IOPLL_PLL_CLKIN_0_SRC_INVALID;
}

// Reduces an output to the number of the counter behind it. Output clocks map one to one, the
// first LVDS port uses counters 0 and 2, and the second uses 1 and 3. An LVDS index other than 0
// counts as the second output.
unsigned short CPLL_GEN6::get_pll_outclk_src_index(DB_OUTPUT_PORT_TYPE port, unsigned short index)
{
    if (port == k_outclk_oport)
        return index;
    if (port == k_lvds_clk_0_oport)
        return index == 0 ? 0 : 2;
    if (port == k_lvds_clk_1_oport)
        return index == 0 ? 1 : 3;
    // Other ports answer counter 0, which is also a real counter, so the result has a meaning only
    // for the three kinds above. The rotators whose callback relies on this map are built for
    // those three alone.
    return 0;
}

namespace {

// External-clock and DLL sources 0 to 8 name the counter of the same number.
bool l_counter_source_index(int value, unsigned short* index)
{
    if (value >= 0 && value < k_num_counters) {
        *index = static_cast<unsigned short>(value);
        return true;
    }
    *index = 0;
    // The index is set to 0 on failure too, and 0 is a valid counter, so the caller has to go by
    // the returned flag.
    return false;
}

// The inverse of l_counter_source_index. An index of 9 or more has no source value and gives the
// marker of whichever enumeration the caller works with.
int l_counter_source_enum(unsigned short index, int invalid)
{
    return index < k_num_counters ? static_cast<int>(index) : invalid;
}

} // namespace

bool CPLL_GEN6::get_pll_extclk_src_index(int value, unsigned short* index)
{
    return l_counter_source_index(value, index);
}

int CPLL_GEN6::get_pll_extclk_src_enum(unsigned short index)
{
    return l_counter_source_enum(index, CDB_IOPLL_EXTCLK_CNT_SRC_INVALID);
}

// Covers only the counter range of the DLL source; the reference-clock range has its own pair of
// functions below.
bool CPLL_GEN6::get_pll_dll_oport_src_index(int value, unsigned short* index)
{
    return l_counter_source_index(value, index);
}

int CPLL_GEN6::get_pll_dll_oport_src_enum(unsigned short index)
{
    return l_counter_source_enum(index, CDB_IOPLL_DLL_SRC_INVALID);
}

bool CPLL_GEN6::get_pll_dll_iport_src_index(int value, unsigned short* index)
{
    // Value 12 gives input 2, while 9 and 14 lie just outside the range and give false.
    if (value >= k_first_dll_iport_src && value < k_first_dll_iport_src + k_num_dll_iport_srcs) {
        *index = static_cast<unsigned short>(value - k_first_dll_iport_src);
        return true;
    }
    *index = 0;
    return false;
}

// Input 3 gives 13, and input 4 already gives the invalid marker, which l_write_source reports.
int CPLL_GEN6::get_pll_dll_iport_src_enum(unsigned short index)
{
    return index < k_num_dll_iport_srcs ? k_first_dll_iport_src + index : CDB_IOPLL_DLL_SRC_INVALID;
}

// ---- The rotators ----

bool CPLL_GEN6::restrict_rotation(const FPP_CELL* a, const FPP_CELL* b) const
{
    // Outside the listed families the answer is true for every pair of cells. Within them it is
    // true only when neither cell is an I/O PLL.
    if (!l_is_a2c_family(get_family_code()))
        return true;
    // A null cell counts as not being a PLL, so one end may be missing without any special case.
    const bool a_is_iopll = a != nullptr && a->type() == m_iopll_sym;
    const bool b_is_iopll = b != nullptr && b->type() == m_iopll_sym;
    return !(a_is_iopll || b_is_iopll);
}

// The rotator goes into the list for its direction, which rotating and resetting walk, and into
// the common list. Both hold the same pointer, so code that frees the rotators may do so through
// one list only.
void CPLL_GEN6::add_iterm_port_rotator(PCC_PORT_ROTATION_UTIL* rotator)
{
    m_iterm_port_rotators.push_back(rotator);
    m_port_rotators.push_back(rotator);
}

// The order of these calls is the order in which rotate_oterms later runs the rotators.
void CPLL_GEN6::add_oterm_port_rotator(PCC_PORT_ROTATION_UTIL* rotator)
{
    m_oterm_port_rotators.push_back(rotator);
    m_port_rotators.push_back(rotator);
}

// Input rotators are built in every case. For outputs under the configuration mapping the two
// flags combine: with both clear, all four ports get rotators; with only the output-clock flag
// set, just the external clocks do; with only the general flag set, just the output clocks do;
// with both set, none do.
void CPLL_GEN6::create_port_rotators()
{
    create_port_rotators_for_pll_refclk_selectors();
    if (l_use_a2c_rotation(get_family_code())) {
        // The configuration mapping pins some ports; the two flags say which groups may still move.
        if (!m_disable_outclk_oport_rotation) {
            // The LVDS ports are reached only inside this branch, so disabling the output clocks
            // disables them as well.
            create_port_rotators_for_pll_outputs(k_outclk_oport, 9, on_iopll_rotate_oterm_of_pll_outclks_a2c);
            if (m_disable_oport_rotation)
                return;
            create_port_rotators_for_pll_outputs(k_lvds_clk_0_oport, 2, on_iopll_rotate_oterm_of_pll_outclks_a2c);
            create_port_rotators_for_pll_outputs(k_lvds_clk_1_oport, 2, on_iopll_rotate_oterm_of_pll_outclks_a2c);
        }
        if (!m_disable_oport_rotation)
            create_port_rotators_for_pll_outputs(k_extclk_oport, 2, on_iopll_rotate_oterm_of_pll_outclks_a2c);
        return;
    }
    // The external-clock outputs get no rotator on this path. Their source parameters follow the
    // counters instead, through the callback given here.
    create_port_rotators_for_pll_outputs(k_outclk_oport, 9, on_iopll_rotate_oterm_of_pll_outclks);
    create_port_rotators_for_pll_outputs(k_lvds_clk_0_oport, 2, on_iopll_rotate_oterm_of_pll_outclks);
    create_port_rotators_for_pll_outputs(k_lvds_clk_1_oport, 2, on_iopll_rotate_oterm_of_pll_outclks);
}

void CPLL_GEN6::create_port_rotators_for_pll_refclk_selectors()
{
    // Chosen once for all locations, with the same test that create_port_rotators uses for the
    // outputs, so that both directions work in the same mode.
    const PCC_ITERM_ROTATION_CALLBACK callback = l_use_a2c_rotation(get_family_code())
                                                     ? on_iopll_rotate_iterm_of_pll_refclk_select_a2c
                                                     : on_iopll_rotate_iterm_of_pll_refclk_select;
    const PCC_TRANSLATOR& translator = PCC_TRANSLATOR::get();
    for (FPP_LOCATION* iopll : l_iopll_locations(m_fpp_device)) {
        if (iopll == nullptr)
            l_internal_error("iopll != NULL", __LINE__);
        // The two lists are filled in step: entry k of the nodes belongs to entry k of the ports.
        // A port that is skipped must be left out of both.
        std::vector<FPP_RR_NODE*> nodes;
        std::vector<PCC_INPUT_PORT> ports;
        for (int value = 0; value < k_num_clkin_src_values; ++value) {
            DB_INPUT_PORT_TYPE port = DB_IPORT_MAX;
            unsigned short index = 0;
            get_pll_refclk_select_clkin_src_iport_and_index(value, &port, &index);
            // The value names no input, so there is nothing to translate.
            if (port == dsym_get_max_enum<DB_INPUT_PORT_TYPE>())
                continue;
            const PCC_TRANSLATOR::PORT_TRANSLATION t = translator.translate_port(DEV_ELEMENT_IOPLL, port, index);
            FPP_LOCATION* port_location = iopll->ancestor(t.first);
            if (port_location == nullptr)
                l_internal_error("port_location != NULL", __LINE__);
            FPP_RR_NODE* node = port_location->rr_node(t.second);
            // An input without a routing node at this location is left out of the rotation. The
            // output builder differs here, as it creates the node it misses.
            if (node == nullptr)
                continue;
            nodes.push_back(node);
            ports.emplace_back(port, index);
        }
        // A PLL with none of these inputs gets no rotator, and the remaining locations are still
        // handled.
        if (nodes.empty())
            continue;
        PCC_PORT_ROTATION_UTIL* rotator =
            PCC_PORT_ROTATION_UTIL::create_input_ports_rotator(m_amm, nodes, {iopll}, ports, callback);
        if (rotator == nullptr)
            l_internal_error("rotator", __LINE__);
        add_iterm_port_rotator(rotator);
    }
}

// Builds one rotator per PLL location for a single port, with count as the port's width. Each
// rotator covers one PLL only, so an output changes its index but not its PLL.
void CPLL_GEN6::create_port_rotators_for_pll_outputs(DB_OUTPUT_PORT_TYPE port, int count,
                                                     PCC_OTERM_ROTATION_CALLBACK callback)
{
    const PCC_TRANSLATOR& translator = PCC_TRANSLATOR::get();
    for (FPP_LOCATION* iopll : l_iopll_locations(m_fpp_device)) {
        if (iopll == nullptr)
            l_internal_error("iopll != NULL", __LINE__);
        std::vector<FPP_RR_NODE*> nodes;
        std::vector<PCC_OUTPUT_PORT> ports;
        for (int i = 0; i < count; ++i) {
            const auto index = static_cast<unsigned short>(i);
            const PCC_TRANSLATOR::PORT_TRANSLATION t = translator.translate_port(DEV_ELEMENT_IOPLL, port, index);
            FPP_LOCATION* port_location = iopll->ancestor(t.first);
            if (port_location == nullptr)
                l_internal_error("port_location != NULL", __LINE__);
            FPP_RR_NODE* node = port_location->rr_node(t.second);
            // A missing node is created so that every index takes part. Entry i of the list is
            // then always output i, which would not hold if indices were skipped.
            if (node == nullptr)
                node = FPP_RR_NODE::create(port_location, t.second, false, true);
            nodes.push_back(node);
            ports.emplace_back(port, index);
        }
        // Every index adds a node, so the list is empty only for a count of zero.
        if (nodes.empty())
            continue;
        // The number after the table is its row count. The rotator passes both on to the callback,
        // which needs them to carry the counter settings over.
        PCC_PORT_ROTATION_UTIL* rotator = PCC_PORT_ROTATION_UTIL::create_output_ports_rotator(
            m_amm, nodes, {iopll}, ports, CPLL_HJ_OPORT_ROTATION_PARAMETER_INFO_ARRAY, 13, callback);
        if (rotator == nullptr)
            l_internal_error("rotator", __LINE__);
        add_oterm_port_rotator(rotator);
    }
}

namespace {

// Rotates (or resets) each rotator in order; the first that answers false ends the walk.
bool l_rotate_all(const std::vector<PCC_PORT_ROTATION_UTIL*>& rotators)
{
    // Rotators after the one that failed stay as they were, and those before it are not turned
    // back here. An empty list answers true.
    return std::all_of(rotators.begin(), rotators.end(),
                       [](PCC_PORT_ROTATION_UTIL* rotator) { return rotator->rotate(false); });
}

bool l_reset_all(const std::vector<PCC_PORT_ROTATION_UTIL*>& rotators)
{
    return std::all_of(rotators.begin(), rotators.end(), [](PCC_PORT_ROTATION_UTIL* rotator) { return rotator->reset(); });
}

} // namespace

bool CPLL_GEN6::rotate_iterms() { return l_rotate_all(m_iterm_port_rotators); }

bool CPLL_GEN6::rotate_oterms() { return l_rotate_all(m_oterm_port_rotators); }

// Inputs come first. If one of them fails to reset, the output rotators are not touched and the
// answer is false.
bool CPLL_GEN6::reset_port_rotators(bool skip_oterm_rotators)
{
    if (!l_reset_all(m_iterm_port_rotators))
        return false;
    // Skipping counts as success, so with the flag set the result depends on the input rotators
    // alone.
    return skip_oterm_rotators || l_reset_all(m_oterm_port_rotators);
}
