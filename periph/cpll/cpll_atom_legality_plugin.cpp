/*
 * Routes each PLL atom the host hands over to the rule list for its atom type and combines the
 * answers of the rules into one verdict, true for legal. The atom's protocol mode, and in one list
 * also its feedback mode, decides first whether the full list, a short one or no rule applies. The
 * full lists keep a running result and call each rule before looking at it, so one pass posts the
 * errors of several rules. Small helpers convert port names, read enum fields and post messages,
 * and four port kinds are converted once at load time for the sequencer rules.
 */
#include "cpll_atom_legality_plugin.h"

#include "cpll_atom_legality_rules.h"
#include "cpll_util.h"

#include <cfg/cfg.h>
#include <cga/cdb_atom_dynamic.h>
#include <cga/cga_interface.h>
#include <cut/cut_virtual_io_util.h>
#include <dsym/dsym.h>
#include <gen/mem_initializer.h>
#include <igb/igb_legality_util.h>
#include <msg/msg.h>

#include <memory>
#include <optional>

namespace CPLL_ATOM_LEGALITY_RULES {

// Declared noreturn, so callers go on to use the pointer they have just tested. The line number is
// a literal chosen by the caller, not __LINE__, so moving code does not change what is reported.
void l_internal_error(const char* text, int line)
{
    cpll_internal_error(text, k_source, line);
}

void l_not_initialized()
{
    // The text, file and line are fixed, whichever lookup failed. Callers dereference their
    // optional straight after this call, so control must not come back from here.
    MSG_INTERNAL_ERROR::report("this->is_initialized()", "CPLL", "boost/optional/optional", 1271);
}

DB_INPUT_PORT_TYPE l_iport(const ZSYM& name)
{
    const std::optional<DB_INPUT_PORT_TYPE> port = dsym_symbol_to_enum<DB_INPUT_PORT_TYPE>(name);
    if (!port)
        l_not_initialized();
    return *port;
}

DB_OUTPUT_PORT_TYPE l_oport(const ZSYM& name)
{
    const std::optional<DB_OUTPUT_PORT_TYPE> port = dsym_symbol_to_enum<DB_OUTPUT_PORT_TYPE>(name);
    if (!port)
        l_not_initialized();
    return *port;
}

DB_OUTPUT_PORT_TYPE l_oport(const char* name)
{
    // The temporary scoped symbol lives until the end of the full expression, so the symbol taken
    // from it stays valid during the conversion.
    return l_oport(ZSYM_SCOPED_SYMBOL<DB_OUTPUT_PORT_TYPE_NAMESPACE>(name).sym());
}

// These four are initialized when the library loads, so a name the host does not know raises the
// internal error then, before an atom is checked. They are const but have external linkage through
// the extern declarations in the rules header.
const DB_OUTPUT_PORT_TYPE s_lock_oport = l_oport(IGB_LEGALITY_UTIL::PLL_LOCK_OPORT);
const DB_INPUT_PORT_TYPE s_phyctrl_pll_lock_iport = l_iport(IGB_LEGALITY_UTIL::PHYCTRL_PLL_LOCK_IPORT);
const DB_OUTPUT_PORT_TYPE s_phyctrl_trainreset_oport = l_oport(IGB_LEGALITY_UTIL::PHYCTRL_TRAINRESET_OPORT);
const DB_INPUT_PORT_TYPE s_phy_trainreset_iport = l_iport(IGB_LEGALITY_UTIL::PHY_TRAINRESET_IPORT);

bool l_is_other_clock_source(const CDB_ATOM_NODE* a)
{
    if (a->is_internal_oscillator())
        return true;
    // This test must stay ahead of the list below: an I/O PLL is never an "other" source, even if
    // one of the broader PLL predicates would accept it too.
    if (a->is_iopll())
        return false;
    return a->is_att_cdr_pll() || a->is_cdr_pll() || a->is_fractional_pll() || a->is_logical_pll() ||
           a->is_xcvr_pll() || a->is_hps_pll() || a->is_io_serdes_dpa() || a->is_xcvr_rx_clkout() ||
           a->is_xcvr_tx_clkout() || a->is_hip_clkout() || a->is_hps_clkout() || a->is_jtag() || a->is_dll() ||
           a->is_noc_clkout() || a->is_phy_clkout();
}

bool l_is_virtual_pin(const CDB_ATOM_NODE* atom)
{
    // The decision rests on the user's assignment for the instance name, not on the kind of atom.
    return CUT_VIRTUAL_IO_UTIL::has_user_vio_assignment(atom->get_instance_name());
}

void l_post(MSG_POST* msg)
{
    // Takes ownership before posting, so the message is freed even when post() throws. The caller
    // must not touch it afterwards.
    const std::unique_ptr<MSG_POST> owned(msg);
    owned->post();
}

} // namespace CPLL_ATOM_LEGALITY_RULES

using namespace CPLL_ATOM_LEGALITY_RULES;

namespace {

const MEM_INITIALIZER s_mem_initializer("CPLL");

// A rule group is skipped when its key is on; read every time a list reaches it.
bool l_ignored(const char* key)
{
    return cfg_is_on(key, false);
}

int l_protocol_mode(const CDB_ATOM_NODE* atom)
{
    // An atom without a value reads as 0, so the tests for mode 0 in the lists below also catch
    // atoms that have no protocol mode set.
    return l_enum_value<CDB_IOPLL_PROT_MODE_ENUM>(atom, CGA_ENUM_PROT_MODE);
}

int l_feedback_mode(const CDB_ATOM_NODE* atom)
{
    return l_enum_value<CDB_IOPLL_FEEDBACK_ENUM>(atom, CGA_ENUM_IOPLL_FEEDBACK);
}

bool l_check_logical_pll(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* atom)
{
    // Either key alone switches off the one rule this list has, which makes every logical PLL
    // legal.
    if (l_ignored("cpll_checker_ignore_refclk"))
        return true;
    if (l_ignored("cpll_disconnect_tb_iopll_refclks"))
        return true;
    return l_check_logical_refclk_connectivity(legality, atom);
}

// The LVDS-output and phout step shared by the solvany and tamberlin lists.
bool l_check_lvds_outputs(CDB_ATOM_NODE* atom)
{
    // The rule call stands to the left of && on purpose. If the first check fails, result is
    // false, yet the second and third are still called and can post their errors; with the
    // operands swapped, && would skip them.
    bool result = l_check_lvds_output_connectivity(atom, DB_OPORT_IOPLL_LVDS_CLK, 2);
    result = l_check_lvds_output_connectivity(atom, DB_OPORT_IOPLL_LOADEN, 2) && result;
    return l_check_is_not_connected_to_boundary_port(atom, DB_OPORT_IOPLL_PHOUT, "phout", 8) && result;
}

bool l_check_solvany_iopll(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* atom)
{
    const int protocol = l_protocol_mode(atom);
    if (protocol == 3) {
        // Mode 3 has its own list of two rules. The first answer is stored so that the
        // reference-clock rule runs even when it is false.
        const bool uib = l_check_atom_sv_uib_pll(legality, atom);
        return l_check_solvany_refclk_connectivity(legality, atom) && uib;
    }
    // Both cases count as legal without running a rule, so nothing below sees feedback mode 6 or
    // protocol mode 0.
    if (l_feedback_mode(atom) == 6 || protocol == 0)
        return true;

    bool result = true;
    if (!l_ignored("cpll_checker_ignore_outclk"))
        result = l_check_output_connectivity(legality, atom);
    if (!l_ignored("cpll_checker_ignore_refclk"))
        result = l_check_solvany_refclk_connectivity(legality, atom) && result;
    if (!l_ignored("cpll_checker_ignore_permit_cal"))
        result = l_check_permit_cal_connectivity(atom, false) && result;
    if (!l_ignored("cpll_checker_ignore_cascade_out"))
        result = l_check_cascade_out_connectivity(legality, atom, false) && result;
    if (!l_ignored("cpll_checker_ignore_extclk_check"))
        result = l_check_extclk_connectivity(legality, atom, 0, false) && result;
    // For this atom type the key leaves the check of external clock 1 in place.
    result = l_check_extclk_connectivity(legality, atom, 1, false) && result;
    // One key covers the counter, frequency and compensation rules together; they cannot be
    // switched off singly.
    if (!l_ignored("cpll_checker_ignore_parameters")) {
        result = l_check_solvany_counter_legality(legality, atom) && result;
        result = l_check_solvany_frequency_legality(legality, atom) && result;
        result = l_check_solvany_compensation_legality(legality, atom) && result;
    }
    if (l_ignored("cpll_checker_ignore_lvds_outputs"))
        return result;
    return l_check_lvds_outputs(atom) && result;
}

bool l_check_ph2_refclk_sources(CDB_ATOM_NODE* atom)
{
    // Both ports are evaluated into locals before they are combined, so a failure on the first
    // does not hide one on the second.
    const bool ref0 = l_check_is_tamberlin_ph2_refclk_source_virtual(atom, l_iport(CPLL_UTIL::DB_IPORT_REF_CLK0));
    const bool ref1 = l_check_is_tamberlin_ph2_refclk_source_virtual(atom, l_iport(CPLL_UTIL::DB_IPORT_REF_CLK1));
    return ref0 && ref1;
}

} // namespace

CPLL_ATOM_LEGALITY_PLUGIN::CPLL_ATOM_LEGALITY_PLUGIN()
{
    const std::optional<CDB_ATOM_TYPE> ph2 = dsym_symbol_to_enum<CDB_ATOM_TYPE>(CPLL_UTIL::ORDANE_PH2_IOPLL);
    if (!ph2)
        l_not_initialized();
    // The first three types are compile-time enumerators, while the last is looked up by symbol
    // and narrowed to the 16-bit element type. The array size and m_num_types must change
    // together.
    m_types = new uint16_t[4]{CDB_ATOM_SOLVANY_LOGICAL_PLL_ENUM, CDB_ATOM_SOLVANY_IOPLL_ENUM,
                              CDB_ATOM_TAMBERLIN_IOPLL_ENUM, static_cast<uint16_t>(*ph2)};
    m_num_types = 4;
    m_reserved = 0;
}

bool CPLL_ATOM_LEGALITY_PLUGIN::check_atom(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* atom)
{
    if (atom == nullptr)
        l_internal_error("atom != 0", 149);
    // The phase-2 type is known only at run time and cannot be a case label, so it lands in
    // default. A type added to the constructor's array without a case here would be checked by the
    // phase-2 list.
    switch (static_cast<uint16_t>(atom->get_atom_type())) {
    case CDB_ATOM_SOLVANY_LOGICAL_PLL_ENUM:
        return l_check_logical_pll(legality, atom);
    case CDB_ATOM_SOLVANY_IOPLL_ENUM:
        return l_check_solvany_iopll(legality, atom);
    case CDB_ATOM_TAMBERLIN_IOPLL_ENUM:
        return check_atom_tamberlin_iopll(legality, atom);
    default:
        return check_atom_tamberlin_ph2_iopll(legality, atom);
    }
}

bool CPLL_ATOM_LEGALITY_PLUGIN::check_atom_tamberlin_iopll(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* atom)
{
    if (atom == nullptr)
        l_internal_error("atom != nullptr", 293);
    const int protocol = l_protocol_mode(atom);
    // These modes pass without a rule. Mode 3 differs from the solvany list, which still runs two
    // rules for it.
    if (protocol == 0 || protocol == 3 || protocol == 4)
        return true;

    bool result = true;
    if (!l_ignored("cpll_checker_ignore_outclk")) {
        result = l_check_output_connectivity(legality, atom);
        result = l_check_tamberlin_outclk_connectivity(legality, atom) && result;
    }
    if (!l_ignored("cpll_checker_ignore_refclk")) {
        result = l_check_tamberlin_refclk_connectivity(legality, atom) && result;
        result = l_check_tamberlin_refclk_source(atom) && result;
    }
    if (!l_ignored("cpll_checker_ignore_permit_cal"))
        result = l_check_permit_cal_connectivity(atom, false) && result;
    if (!l_ignored("cpll_checker_ignore_cascade_out"))
        result = l_check_cascade_out_connectivity(legality, atom, false) && result;
    // Here the key governs both external clocks, unlike in the solvany list, where clock 1 is
    // checked regardless.
    if (!l_ignored("cpll_checker_ignore_extclk_check")) {
        result = l_check_extclk_connectivity(legality, atom, 0, false) && result;
        result = l_check_extclk_connectivity(legality, atom, 1, false) && result;
    }
    if (l_ignored("cpll_checker_ignore_lvds_outputs"))
        return result;
    return l_check_lvds_outputs(atom) && result;
}

bool CPLL_ATOM_LEGALITY_PLUGIN::check_atom_tamberlin_ph2_iopll(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* atom)
{
    if (atom == nullptr)
        l_internal_error("atom != nullptr", 224);
    const CDB_ATOM_DYNAMIC* dynamic = CDB_ATOM_DYNAMIC::of(atom);
    // This list compares the mode as a symbol read from the dynamic atom's parameter, not as the
    // integer the other two lists use.
    const ZSYM mode = dynamic->get_enum_parameter_value(CPLL_UTIL::PROTOCOL_MODE);

    // In the two UIB modes the reference-clock sources are the only thing checked, so with that
    // key on the atom is legal at once.
    if (mode == CPLL_UTIL::PROTOCOL_MODE_UIB.sym() || mode == CPLL_UTIL::PROTOCOL_MODE_UIB_FABRIC.sym()) {
        if (l_ignored("cpll_checker_ignore_refclk"))
            return true;
        return l_check_ph2_refclk_sources(atom);
    }
    // EMIF and LVDS modes replace the general list with two rules, each under its own key; with
    // both keys on the result stays true.
    if (mode == CPLL_UTIL::PROTOCOL_MODE_EMIF_MODE.sym() || mode == CPLL_UTIL::PROTOCOL_MODE_LVDS_MODE.sym()) {
        bool result = true;
        if (!l_ignored("cpll_checker_ignore_iopll_seq_connectivity"))
            result = l_check_seq_to_pll_connectivity(legality, atom);
        if (!l_ignored("cpll_checker_ignore_cascading_pll_driving_lvds"))
            result = l_check_lvds_pll_not_cascading(legality, atom) && result;
        return result;
    }

    // The names are converted before the keys are read, so an unknown one is an internal error
    // even when the periphery-output group is switched off. Atoms in the UIB, EMIF and LVDS modes
    // return earlier and never get here.
    const DB_OUTPUT_PORT_TYPE periph0 = l_oport("DB_OPORT_OUT_CLK_PERIPH0");
    const DB_OUTPUT_PORT_TYPE periph1 = l_oport("DB_OPORT_OUT_CLK_PERIPH1");
    const DB_OUTPUT_PORT_TYPE vco = l_oport("DB_OPORT_VCO_CLK");
    const DB_OUTPUT_PORT_TYPE vco_periph = l_oport("DB_OPORT_VCO_CLK_PERIPH");

    bool result = true;
    if (!l_ignored("cpll_checker_ignore_refclk"))
        result = l_check_ph2_refclk_sources(atom);
    if (!l_ignored("cpll_checker_ignore_outclk"))
        result = l_check_output_connectivity(legality, atom) && result;
    if (!l_ignored("cpll_checker_ignore_permit_cal"))
        result = l_check_permit_cal_connectivity(atom, true) && result;
    if (!l_ignored("cpll_checker_ignore_cascade_out"))
        result = l_check_cascade_out_connectivity(legality, atom, true) && result;
    if (!l_ignored("cpll_checker_ignore_extclk_check")) {
        result = l_check_extclk_connectivity(legality, atom, 0, true) && result;
        result = l_check_extclk_connectivity(legality, atom, 1, true) && result;
    }
    if (!l_ignored("cpll_checker_ignore_periphery_clock_outputs")) {
        result = l_check_is_not_connected_to_boundary_port(atom, periph0, "outclk_periph[0]", 1) && result;
        result = l_check_is_not_connected_to_boundary_port(atom, periph1, "outclk_periph[1]", 1) && result;
        result = l_check_is_not_connected_to_boundary_port(atom, vco, "phout", 8) && result;
        result = l_check_is_not_connected_to_boundary_port(atom, vco_periph, "phout_periph", 1) && result;
    }
    if (!l_ignored("cpll_checker_ignore_iopll_seq_connectivity"))
        result = l_check_seq_to_pll_connectivity(legality, atom) && result;
    // This check returns nothing, so it cannot make the atom illegal; its key only decides whether
    // it runs.
    if (!l_ignored("cpll_checker_ignore_optimal_settings"))
        l_check_optimal_pll_params(dynamic);
    return result;
}

bool CPLL::load_cut_atom_legality_plugin()
{
    // The host's checker owns the plug-in from here on, whatever it answers.
    return CUT_ATOM_LEGALITY::add_plugin(new CPLL_ATOM_LEGALITY_PLUGIN());
}
