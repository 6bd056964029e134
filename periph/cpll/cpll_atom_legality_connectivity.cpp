// The connectivity rules of the I/O PLL atom-legality plug-in: reference-clock sources, outputs
// that must or must not be connected, the cascade output, permit_cal, the external clocks, the
// LVDS outputs and the sequencer calibration bus.
#include "cpll_atom_legality_rules.h"

#include "cpll_msgs.h"
#include "cpll_util.h"
#include "cpll_util_legality_search.h"

#include <cdb/cdb_atom_oterm_sys.h>
#include <cdb/cdb_atom_term.h>
#include <cdb/cdb_traverse.h>
#include <cga/cga_interface.h>
#include <cut/cut_atom_util.h>
#include <dsym/dsym.h>
#include <gen/mem_initializer.h>
#include <igb/igb_legality_util.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace CPLL_ATOM_LEGALITY_RULES {

namespace {

const MEM_INITIALIZER s_mem_initializer("CPLL");

using ATOMS = std::vector<CDB_ATOM_NODE*>;

// Covers every value a uint16_t index can take, so a rule given this range is not limited to part
// of a bus.
constexpr CUT_PORT_INDEX_RANGE k_all_indices{0, 65535};

// Looks through the hierarchy for the atom behind one input. Callers take null to mean that
// nothing drives it.
CDB_ATOM_NODE* l_driver(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, uint16_t index = 0)
{
    return CUT_ATOM_UTIL::get_atom_via_atom_iterm(atom, port, index, false, nullptr, CDB_TRAVERSE_HIERARCHY);
}

ATOMS l_fed_atoms(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port, uint16_t index)
{
    ATOMS atoms;
    CUT_ATOM_UTIL::get_atoms_via_atom_oterm(atoms, atom, port, index, nullptr, CDB_TRAVERSE_HIERARCHY);
    return atoms;
}

// Processes a host rule with its override message (null: none) and answers the checker's state.
bool l_process(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* atom, CUT_ATOM_LEGALITY_RULE& rule, MSG_POST* override_msg)
{
    if (override_msg != nullptr)
        rule.set_override_msg(override_msg);
    rule.process(legality, atom);
    // The outcome is read from the checker, not from the rule, so callers that run several rules
    // can drop the earlier answers and use the last one.
    return legality->is_legal();
}

// The upstream searches of the reference-clock and permit_cal rules, bounded as
// cpll_util_legality_search.h describes: time linear in the connections they can reach, the
// answers of a walk of every simple path.

// Through clock pass-through atoms, to the atoms driving their inputs, expanding only while
// nothing is found; at every end of a path the atoms of the path that keep accepts are appended
// to the found list, in path order. One such atom on a path is a find.
ATOMS l_search_upstream(CDB_ATOM_NODE* start, bool (*keep)(const CDB_ATOM_NODE*))
{
    const auto next = [](CDB_ATOM_NODE* atom) {
        // An empty list ends the path at this atom; only clock pass-through atoms lead further
        // upstream.
        return CPLL_UTIL::is_clock_pass_through(atom) ? CUT_ATOM_UTIL::EXPLORE_ITERM()(atom) : ATOMS();
    };
    return CPLL_PATH_SEARCH::search(start, next, keep, 1, CPLL_PATH_SEARCH::append_counted);
}

// Through combinational logic cells, to the atoms driving their inputs, every path to its end: the
// atoms of the paths that keep accepts, each once. Every atom the walk reaches lies on a path it
// takes to an end, so these are the atoms reached that keep accepts (in the order reached; the
// rule reads them as a set).
ATOMS l_search_upstream_logic(CDB_ATOM_NODE* start, bool (*keep)(const CDB_ATOM_NODE*))
{
    const auto next = [](CDB_ATOM_NODE* atom) {
        // Anything but a combinational cell, such as a register or a PLL, ends the walk here.
        return atom->is_lcell_comb() ? CUT_ATOM_UTIL::EXPLORE_ITERM()(atom) : ATOMS();
    };
    ATOMS kept = CPLL_PATH_SEARCH::reachable(start, next);
    kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const CDB_ATOM_NODE* a) { return !keep(a); }), kept.end());
    return kept;
}

// An lvds_clk or loaden output passes only if each atom it feeds is of one of these types.
bool l_is_io96_lvds_sink(const CDB_ATOM_NODE* a)
{
    return a->is_io48_phyclk() || a->is_lvds_clock_tree() || a->is_cpa() || a->is_tile_ctrl();
}

} // namespace

// Requires a driver on the cascade input. The host rule does the test, and the reference-clock
// message replaces the rule's own text.
bool l_check_atom_sv_uib_pll(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* pll)
{
    CUT_ATOM_IPORT_MUST_BE_DRIVEN_LEGALITY_RULE rule(DB_IPORT_PLL_CASCADE_IN, MSG_POST_TYPE_ERROR, k_all_indices);
    return l_process(legality, pll, rule, MSG_CPLL::E::INVALID_PLL_REFCLK_CONNECTION());
}

// The CGA flag decides which input must be driven. With the core reference clock in use, any
// driver on the core input will do; otherwise REFCLK must be driven by the BUF_OUT output of an
// I/O input buffer.
bool l_check_logical_refclk_connectivity(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* pll)
{
    if (pll->get_atom_type() != CDB_ATOM_SOLVANY_LOGICAL_PLL_ENUM)
        l_internal_error("atom->get_atom_type() == CDB_ATOM_SOLVANY_LOGICAL_PLL_ENUM", 396);
    // Starts as false so that a flag the call does not set selects the input-buffer check.
    bool use_core_refclk = false;
    cga_current_interface()->get_bool_data(pll, CGA_BOOL_USE_CORE_REFCLK, &use_core_refclk);
    if (use_core_refclk) {
        CUT_ATOM_IPORT_MUST_BE_DRIVEN_LEGALITY_RULE rule(DB_IPORT_LOGICAL_PLL_CORE_REFCLK, MSG_POST_TYPE_ERROR,
                                                         k_all_indices);
        return l_process(legality, pll, rule, MSG_CPLL::E::PLL_CORE_REFCLK_DISCONNECTED(pll->get_string_hpath()));
    }
    CUT_ATOM_IPORT_MUST_BE_DRIVEN_BY_LEGALITY_RULE rule(DB_IPORT_REFCLK, CDB_ATOM_BASIC_TYPE_IO_IBUF, DB_OPORT_BUF_OUT,
                                                        0, 0, k_all_indices);
    return l_process(legality, pll, rule, MSG_CPLL::E::INVALID_PLL_REFCLK_CONNECTION());
}

// Leaves the test to the host's fanout rule and replaces its message with one that names the PLL's
// path.
bool l_check_output_connectivity(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* pll)
{
    CUT_ATOM_MUST_HAVE_FANOUT_LEGALITY_RULE rule;
    return l_process(legality, pll, rule, MSG_CPLL::E::ZERO_PLL_OPORTS_USED(pll->get_string_hpath()));
}

// Runs two rules on outclk: index 0 must be unconnected for every PLL type, then a range that
// depends on the type must be unconnected as well.
bool l_check_tamberlin_outclk_connectivity(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* pll)
{
    if (pll->get_atom_type() != CDB_ATOM_TAMBERLIN_IOPLL_ENUM)
        l_internal_error("atom->get_atom_type() == CDB_ATOM_TAMBERLIN_IOPLL_ENUM", 457);
    {
        CUT_ATOM_OPORT_MUST_NOT_BE_CONNECTED_LEGALITY_RULE rule(DB_OPORT_IOPLL_OUTCLK, MSG_POST_TYPE_ERROR, {0, 0});
        // The answer is dropped because the second rule runs in any case, and the checker's state
        // after both is what this method returns.
        l_process(legality, pll, rule, nullptr);
    }
    ZTL_ENUM_TYPE<CDB_IOPLL_IOPLL_TYPE_ENUM> pll_type;
    // The type must be readable, since the range of unused outputs below is chosen from it.
    if (!cga_current_interface()->get_enum_data(pll, CGA_ENUM_IOPLL_TYPE, &pll_type))
        l_internal_error("pll_type_enum_valid", 465);
    // Type value 2 leaves outclk 1 to 3 usable and bars 4 to 8; the other types may use 1 to 7 and
    // bar only 8.
    const CUT_PORT_INDEX_RANGE unused = pll_type.get_int_value() == 2 ? CUT_PORT_INDEX_RANGE{4, 8} : CUT_PORT_INDEX_RANGE{8, 8};
    CUT_ATOM_OPORT_MUST_NOT_BE_CONNECTED_LEGALITY_RULE rule(DB_OPORT_IOPLL_OUTCLK, MSG_POST_TYPE_ERROR, unused);
    return l_process(legality, pll, rule, nullptr);
}

namespace {

// Port and index of a reference-clock input selected by a clock-input source value.
struct SELECTED_INPUT {
    DB_INPUT_PORT_TYPE port;
    uint16_t index;
};

// The selected reference-clock input: a parameter error when the protocol mode does not allow it,
// a virtual pin refused where the list asks, otherwise it must be driven.
bool l_check_selected_refclk(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* pll, bool protocol_mode_error,
                             bool refuse_virtual_pin, SELECTED_INPUT input)
{
    if (protocol_mode_error) {
        l_send_parameter_setting_error(pll->get_string_hpath(), "prot_mode");
        return false;
    }
    if (refuse_virtual_pin) {
        // An undriven input is not refused here; it falls through to the rule below, which demands
        // a driver.
        if (const CDB_ATOM_NODE* driver = l_driver(pll, input.port, input.index); driver && l_is_virtual_pin(driver)) {
            l_post(MSG_CPLL::E::ILLEGAL_IOPLL_REFCLK_SOURCE(pll->get_string_hpath(), "a virtual pin"));
            return false;
        }
    }
    // The range holds the selected index alone, so other undriven bits of the same port do not
    // matter.
    CUT_ATOM_IPORT_MUST_BE_DRIVEN_LEGALITY_RULE rule(input.port, MSG_POST_TYPE_ERROR, {input.index, input.index});
    return l_process(legality, pll, rule, nullptr);
}

} // namespace

// Finds the selected input in two steps. The switch source chooses which clock-input field to read
// (0 reads clkin_0, other values clkin_1), and that field's value v then names the port and index
// that l_check_selected_refclk examines.
bool l_check_solvany_refclk_connectivity(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* pll)
{
    if (pll->get_atom_type() != CDB_ATOM_SOLVANY_IOPLL_ENUM)
        l_internal_error("atom->get_atom_type() == CDB_ATOM_SOLVANY_IOPLL_ENUM", 758);
    // Protocol value 2 accepts only the cascade input, so v = 2 is then a prot_mode error and v =
    // 4 is not. Protocol value 3 refuses a virtual pin as the driver.
    const int protocol = l_enum_value<CDB_IOPLL_PROT_MODE_ENUM>(pll, CGA_ENUM_PROT_MODE);
    const int sw_source = l_enum_value<CDB_IOPLL_PLL_SW_REFCLK_SRC_ENUM>(pll, CGA_ENUM_PLL_SW_REFCLK_SRC);
    const int v = sw_source == 0 ? l_enum_value<CDB_IOPLL_PLL_CLKIN_0_SRC_ENUM>(pll, CGA_ENUM_PLL_CLKIN_0_SRC)
                                 : l_enum_value<CDB_IOPLL_PLL_CLKIN_1_SRC_ENUM>(pll, CGA_ENUM_PLL_CLKIN_1_SRC);
    // The default covers values outside 0 to 5. For example, v = 2 selects REFCLK[2], 4 the
    // cascade input, 5 the core input, and 6 keeps this auxiliary input.
    SELECTED_INPUT input{DB_IPORT_IOPLL_AUX_CLKIN, 0};
    if (v >= 0 && v <= 3)
        input = {DB_IPORT_REFCLK, static_cast<uint16_t>(v)};
    else if (v == 4)
        input = {DB_IPORT_PLL_CASCADE_IN, 0};
    else if (v == 5)
        input = {DB_IPORT_CORE_REFCLK, 0};
    // Values below 0 name no clock input: they are treated like the further input, as 6 and above.
    return l_check_selected_refclk(legality, pll, protocol == 2 && v != 4, protocol == 3, input);
}

// Works like l_check_solvany_refclk_connectivity, with the multiplexer choosing between the two
// clock-input fields. Virtual pins are not refused here; l_check_tamberlin_refclk_source looks for
// one on REFCLK[0].
bool l_check_tamberlin_refclk_connectivity(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* pll)
{
    if (pll->get_atom_type() != CDB_ATOM_TAMBERLIN_IOPLL_ENUM)
        l_internal_error("atom->get_atom_type() == CDB_ATOM_TAMBERLIN_IOPLL_ENUM", 861);
    const int protocol = l_enum_value<CDB_IOPLL_PROT_MODE_ENUM>(pll, CGA_ENUM_PROT_MODE);
    const int mux = l_enum_value<CDB_IOPLL_REFCLK_SRC_MUX_ENUM>(pll, CGA_ENUM_IOPLL_REFCLK_SRC_MUX);
    const int v = mux != 0 ? l_enum_value<CDB_IOPLL_CLKIN_SRC_ENUM>(pll, CGA_ENUM_IOPLL_CLKIN_1_SRC)
                           : l_enum_value<CDB_IOPLL_CLKIN_SRC_ENUM>(pll, CGA_ENUM_IOPLL_CLKIN_0_SRC);
    // There is no auxiliary input in this mapping: v = 0, negative values and values above 5 all
    // keep REFCLK[0], while v = 3 selects REFCLK[3].
    SELECTED_INPUT input{DB_IPORT_REFCLK, 0};
    if (v >= 1 && v <= 3)
        input = {DB_IPORT_REFCLK, static_cast<uint16_t>(v)};
    else if (v == 4)
        input = {DB_IPORT_PLL_CASCADE_IN, 0};
    else if (v == 5)
        input = {DB_IPORT_CORE_REFCLK, 0};
    // Under protocol value 2 the port decides, so every selection but the cascade input is a
    // parameter error.
    return l_check_selected_refclk(legality, pll, protocol == 2 && input.port != DB_IPORT_PLL_CASCADE_IN, false, input);
}

// Judges where the reference clock comes from. A driver on REFCLK[0] settles the answer alone;
// only without one is the cascade input, and after it the core input, traced upstream for a clock
// source that is not allowed.
bool l_check_tamberlin_refclk_source(CDB_ATOM_NODE* pll)
{
    if (const CDB_ATOM_NODE* pin = l_driver(pll, DB_IPORT_REFCLK)) {
        if (l_is_virtual_pin(pin)) {
            l_post(MSG_CPLL::E::ILLEGAL_IOPLL_REFCLK_SOURCE(pll->get_string_hpath(), "a virtual pin"));
            return false;
        }
        // Only these two kinds of input buffer count as dedicated pins; any other driver that is
        // not virtual gets the message below.
        if (pin->is_io_ibuf() || pin->is_xcvr_refclk_ibuf())
            return true;
        l_post(MSG_CPLL::E::REFCLK_TIED_TO_NONDEDICATED_PIN_GUI(pll->get_string_hpath()));
        return false;
    }
    CDB_ATOM_NODE* source = l_driver(pll, DB_IPORT_PLL_CASCADE_IN);
    if (source == nullptr)
        source = l_driver(pll, DB_IPORT_CORE_REFCLK);
    // A PLL with none of the three inputs driven passes here, because
    // l_check_tamberlin_refclk_connectivity is the rule that demands a driver.
    if (source == nullptr)
        return true;
    const ATOMS found = l_search_upstream(source, l_is_other_clock_source);
    if (found.empty())
        return true;
    // Only the first atom found is named, so a PLL with several such sources gets one message.
    l_post(MSG_CPLL::E::ILLEGAL_IOPLL_REFCLK_SOURCE(pll->get_string_hpath(), found.front()->get_string_hpath()));
    return false;
}

// Looks at index 0 of the given port, and an undriven port passes.
bool l_check_is_tamberlin_ph2_refclk_source_virtual(CDB_ATOM_NODE* pll, DB_INPUT_PORT_TYPE port)
{
    const CDB_ATOM_NODE* driver = l_driver(pll, port);
    if (driver == nullptr || !l_is_virtual_pin(driver))
        return true;
    l_post(MSG_CPLL::E::ILLEGAL_IOPLL_REFCLK_SOURCE(pll->get_string_hpath(), "a virtual pin"));
    return false;
}

bool l_check_lvds_pll_not_cascading(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* pll)
{
    if (pll == nullptr)
        l_internal_error("pll_atom", 583);
    // The atom type is looked up by name at run time, so an unknown name has to be caught before
    // the value is used below.
    const std::optional<CDB_ATOM_BASIC_TYPE> reftree = dsym_string_to_enum<CDB_ATOM_BASIC_TYPE>("REFTREE_BAL");
    if (!reftree)
        l_not_initialized();
    const DB_OUTPUT_PORT_TYPE self_clk_out = l_oport("DB_OPORT_SELF_CLK_OUT");
    // Either reference input may come from an I/O input buffer or from the REFTREE_BAL atom's own
    // clock output. Both inputs are checked even if the first fails, and the checker's state is
    // read after the loop.
    for (const ZSYM& port : {CPLL_UTIL::DB_IPORT_REF_CLK0.sym(), CPLL_UTIL::DB_IPORT_REF_CLK1.sym()}) {
        CUT_ATOM_CAN_BE_DRIVEN_BY_COMPOSITE_LEGALITY_RULE rule(l_iport(port), 0, 56);
        rule.add_legal_source(CDB_ATOM_BASIC_TYPE_IO_IBUF, DB_OPORT_BUF_OUT, k_all_indices);
        rule.add_legal_source(*reftree, self_clk_out, k_all_indices);
        l_process(legality, pll, rule, MSG_CPLL::E::INVALID_LVDS_PLL_REFCLK_CONNECTION());
    }
    return legality->is_legal();
}

bool l_check_extclk_connectivity(CUT_ATOM_LEGALITY*, CDB_ATOM_NODE* pll, uint16_t n, bool ph2)
{
    // With ph2 each external clock is a port of its own, so n = 1 gives DB_OPORT_OUT_CLK_EXTERNAL1
    // at index 0. Otherwise n is the index within the single EXTCLK port.
    const ATOMS destinations =
        ph2 ? l_fed_atoms(pll, l_oport(("DB_OPORT_OUT_CLK_EXTERNAL" + std::to_string(n)).c_str()), 0)
            : l_fed_atoms(pll, DB_OPORT_IOPLL_EXTCLK, n);
    for (const CDB_ATOM_NODE* dest : destinations) {
        if (dest == nullptr)
            l_internal_error("dest", 635);
        if (l_is_virtual_pin(dest))
            l_post(MSG_CPLL::E::VIRTUAL_IOPLL_EXTCLK(pll->get_string_hpath(), dest->get_string_hpath()));
    }
    // The error is the user's to see; the rule itself never fails the atom.
    return true;
}

bool l_check_is_not_connected_to_boundary_port(CDB_ATOM_NODE* pll, DB_OUTPUT_PORT_TYPE port, std::string name,
                                               uint16_t count)
{
    bool result = true;
    for (uint16_t i = 0; i < count; ++i) {
        // An index without an output terminal has nothing to trace and cannot break the rule.
        if (pll->get_output_term_by_type(port, i) == nullptr)
            continue;
        const ATOMS fed = l_fed_atoms(pll, port, i);
        // The loop goes on after a hit, so each offending index posts its own message; the text
        // names the port and the PLL but not the index.
        if (std::any_of(fed.begin(), fed.end(), [](const CDB_ATOM_NODE* a) { return a->get_atom_type() == CDB_ATOM_PORT_ENUM; })) {
            l_post(MSG_CPLL::E::CANNOT_CONNECT_TO_BOUNDARY_PORT(name, pll->get_string_hpath()));
            result = false;
        }
    }
    return result;
}

bool l_check_lvds_output_connectivity(CDB_ATOM_NODE* pll, DB_OUTPUT_PORT_TYPE port, uint16_t count)
{
    // The name serves the message only: any port other than LVDS_CLK is shown as loaden.
    const std::string name = port == DB_OPORT_IOPLL_LVDS_CLK ? "lvds_clk" : "loaden";
    bool result = true;
    for (uint16_t i = 0; i < count; ++i) {
        if (pll->get_output_term_by_type(port, i) == nullptr)
            continue;
        const ATOMS fed = l_fed_atoms(pll, port, i);
        // all_of is true for an empty list, so an output that feeds nothing passes. One foreign
        // atom among valid ones is enough to fail the index.
        if (!std::all_of(fed.begin(), fed.end(), l_is_io96_lvds_sink)) {
            l_post(MSG_CPLL::E::ILLEGAL_IOPLL_LVDS_OUTPUT(name, i, pll->get_string_hpath()));
            result = false;
        }
    }
    return result;
}

// Checks that a cascade output used for cascading reaches only allowed PLL inputs. Without ph2 the
// host rule settles it; with ph2 the output must also feed exactly one PLL.
bool l_check_cascade_out_connectivity(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* pll, bool ph2)
{
    // An output that feeds nothing gives an empty list, which does not count as plain clock use
    // below and goes on to the rules.
    const DB_OUTPUT_PORT_TYPE port = ph2 ? l_oport("DB_OPORT_OUT_CLK_CASCADE") : DB_OPORT_PLL_CASCADE_OUT;
    const ATOMS destinations = l_fed_atoms(pll, port, 0);
    // A cascade output that also feeds something other than an I/O PLL is used as a plain clock.
    if (std::any_of(destinations.begin(), destinations.end(), [](const CDB_ATOM_NODE* a) { return !a->is_iopll(); }))
        return true;
    // Here the only legal destination is the cascade input of an I/O PLL.
    if (!ph2) {
        CUT_ATOM_OPORT_CAN_ONLY_DRIVE_LEGALITY_RULE rule(DB_OPORT_PLL_CASCADE_OUT, CDB_ATOM_BASIC_TYPE_IOPLL,
                                                         DB_IPORT_PLL_CASCADE_IN, 0, k_all_indices);
        return l_process(legality, pll, rule, nullptr);
    }
    {
        // With ph2 the legal destinations are the two reference inputs, so the composite rule is
        // needed to accept either.
        CUT_ATOM_OPORT_CAN_ONLY_DRIVE_COMPOSITE_LEGALITY_RULE rule(port, 0, k_all_indices);
        rule.add_legal_destination(CDB_ATOM_BASIC_TYPE_IOPLL, l_iport(CPLL_UTIL::DB_IPORT_REF_CLK0));
        rule.add_legal_destination(CDB_ATOM_BASIC_TYPE_IOPLL, l_iport(CPLL_UTIL::DB_IPORT_REF_CLK1));
        if (!l_process(legality, pll, rule, nullptr))
            return false;
    }
    CDB_ATOM_OTERM* term = pll->get_output_term_by_type(port, 0);
    // The terminal must exist before the fanout is walked, and an output without fanout has no
    // downstream PLL to count.
    if (term == nullptr || !term->has_fanout(CDB_TRAVERSE_HIERARCHY))
        return true;
    // Atoms are counted, not connections: one PLL fed on both REF_CLK0 and REF_CLK1 is one entry
    // and passes, while two PLLs make two entries and fail.
    std::set<const CDB_ATOM_NODE*> distinct;
    for (CDB_ATOM_FANOUT_ITERATOR<false> it(term, CDB_TRAVERSE_RAW); !it.at_end(); ++it) {
        const CDB_ATOM_NODE* dest = (*it)->get_atom();
        if (dest == nullptr)
            l_internal_error("dest_node", 517);
        distinct.insert(dest);
    }
    if (distinct.size() == 1)
        return true;
    l_post(MSG_CPLL::E::ILLEGAL_CASCADE_OUT_DOWNSTREAMS(pll->get_string_hpath()));
    return false;
}

// Follows the PLL's lock output to the byte controls, then each control's training reset to a byte
// atom. The first byte found is the one whose sequencer bus is compared with the PLL's.
bool l_check_seq_to_pll_connectivity(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* pll)
{
    if (pll == nullptr)
        l_internal_error("pll_atom", 551);
    const CDB_ATOM_TYPE control_type = IGB_LEGALITY_UTIL::get_basic_type_from_sym("ORDANE_BYTE_CONTROL");
    const CPLL_UTIL::ATOM_TYPE_SYM byte_symbol("ORDANE_BYTE");

    ATOMS controls;
    CUT_ATOM_UTIL::get_atoms_via_atom_oterm_iterm_type(controls, pll, s_lock_oport, s_phyctrl_pll_lock_iport, control_type);
    CDB_ATOM_NODE* byte = nullptr;
    for (const CDB_ATOM_NODE* control : controls) {
        CDB_ATOM_OTERM* reset = control->get_output_term_by_type(s_phyctrl_trainreset_oport, 0);
        // A control without a reset output leads to no byte, so the next control is tried.
        if (reset == nullptr)
            continue;
        // The test on byte stops the walk at the first match, and the break after the loop stops
        // the search through the other controls.
        for (CDB_ATOM_FANOUT_ITERATOR<false> it(reset, CDB_TRAVERSE_HIERARCHY); !it.at_end() && byte == nullptr; ++it)
            if ((*it)->get_port_type() == s_phy_trainreset_iport &&
                dsym_enum_to_symbol((*it)->get_atom()->get_atom_type()) == byte_symbol.sym())
                byte = (*it)->get_atom();
        if (byte != nullptr)
            break;
    }
    // Without such a chain there is no byte to compare with, so the rule does not apply and the
    // PLL passes.
    if (byte == nullptr)
        return true;
    return IGB_LEGALITY_UTIL::check_seq_to_atom_connectivity(legality, pll, byte, CPLL_UTIL::SEQ_TO_IOPLL_TAMBERLIN_PH2_IPORTS,
                                                             CPLL_UTIL::SEQ_TO_IOPLL_TAMBERLIN_PH2_WIDTH);
}

// Each PLL upstream of the reference clock must also be found in the logic that drives permit_cal.
// The two sets are collected by separate searches, and whatever is in the first but not in the
// second is an error.
bool l_check_permit_cal_connectivity(CDB_ATOM_NODE* pll, bool ph2)
{
    CDB_ATOM_NODE* reference = nullptr;
    if (ph2) {
        // Only REF_CLK0 is traced with ph2; the older ports below are tried in order, and the
        // first one driven is used.
        reference = l_driver(pll, l_iport(CPLL_UTIL::DB_IPORT_REF_CLK0));
    } else {
        reference = l_driver(pll, DB_IPORT_REFCLK);
        if (reference == nullptr)
            reference = l_driver(pll, DB_IPORT_PLL_CASCADE_IN);
        if (reference == nullptr)
            reference = l_driver(pll, DB_IPORT_CORE_REFCLK);
    }
    // Stays empty when nothing drives the reference inputs, and the rule then passes whatever
    // permit_cal is connected to.
    ATOMS upstream;
    if (reference != nullptr)
        upstream = l_search_upstream(reference, CPLL_UTIL::is_any_pll);

    const DB_INPUT_PORT_TYPE permit_port = ph2 ? l_iport(ZSYM_SCOPED_SYMBOL<DB_INPUT_PORT_TYPE_NAMESPACE>("DB_IPORT_PERMIT_CAL"))
                                               : DB_IPORT_IOPLL_PERMIT_CAL;
    // Stays empty when permit_cal is undriven, so any PLL found upstream is then an error.
    ATOMS permit;
    if (CDB_ATOM_NODE* driver = l_driver(pll, permit_port))
        permit = l_search_upstream_logic(driver, CPLL_UTIL::is_any_pll);

    // Atom ids order the lists, so that the PLL a message names does not depend on where atoms
    // sit in memory.
    const auto by_id = [](const CDB_ATOM_NODE* a, const CDB_ATOM_NODE* b) { return a->get_id() < b->get_id(); };
    // set_difference needs both lists sorted by the same order. Repeats must go as well: it
    // matches entries one for one, so a PLL found twice upstream and once behind permit_cal would
    // otherwise be left over.
    const auto sorted = [&](ATOMS& atoms) {
        std::sort(atoms.begin(), atoms.end(), by_id);
        atoms.erase(std::unique(atoms.begin(), atoms.end()), atoms.end());
    };
    sorted(upstream);
    sorted(permit);
    ATOMS left;
    // With upstream ids 5 and 9 and permit id 9, left holds 5, and the message names that PLL.
    std::set_difference(upstream.begin(), upstream.end(), permit.begin(), permit.end(), std::back_inserter(left), by_id);
    if (left.empty())
        return true;
    // The list is sorted, so the PLL named is the missing one with the lowest id.
    l_post(MSG_CPLL::E::DISCONNECTED_PERMIT_CAL_ERROR(pll->get_string_hpath(), left.front()->get_string_hpath()));
    return false;
}

} // namespace CPLL_ATOM_LEGALITY_RULES
