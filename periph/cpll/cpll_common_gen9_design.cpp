// The generation-9 I/O PLL module: the netlist checks and promotion rules, the cells'
// requirements and reference-clock links, the dedicated-pin requirements of I/O clusters, the
// fabric-cascade check after placement and the explanation of a failed reference-clock link.
// Reports under the module's source name.
#include "cpll_common_gen9.h"

#include "cpll_common_gen9_util.h"
#include "cpll_msgs.h"
#include "cpll_port_kinds.h"
#include "cpll_util.h"
#include "cpll_util_legality.h"
#include "kestavon_fmt.h"

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cga/cdb_atom_dynamic.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_failure.h>
#include <fpp/fpp_resource.h>
#include <gen/gen_profile_bins.h>
#include <gen/mem_initializer.h>
#include <pcc/pcc_export.h>
#include <pcc/pcc_translator.h>
#include <uib/uib_utils.h>

namespace {

const MEM_INITIALIZER s_mem_initializer("CPLL");

constexpr const char* k_source = "periph/cpll/cpll_common_gen9";
constexpr const char* k_tag = "CPLL";

// Being noreturn lets callers use a pointer right after the check that guards it. The line comes
// from the caller, so a report points at the failed check and not at this wrapper.
[[noreturn]] void l_internal_error(const char* text, int line) { cpll_internal_error(text, k_source, line); }

using CPLL_GEN9_UTIL::port_kind;

// Looked up at each call and not at load time, so a kind the host does not know ends in
// port_kind's internal error at the point of use.
DB_INPUT_PORT_TYPE l_ref_clk0() { return port_kind<DB_INPUT_PORT_TYPE>(CPLL_UTIL::DB_IPORT_REF_CLK0, k_source); }
DB_INPUT_PORT_TYPE l_ref_clk1() { return port_kind<DB_INPUT_PORT_TYPE>(CPLL_UTIL::DB_IPORT_REF_CLK1, k_source); }

// The four rules, in the order they are made.
const CPLL_GEN9_UTIL::PROMOTION_RULE_ROW k_promotion_rules[] = {
    {nullptr, "DB_IPORT_REF_CLK0", true, true},
    {nullptr, "DB_IPORT_REF_CLK1", true, true},
    {"DB_OPORT_OUT_CLK", nullptr, std::nullopt, false},
    {"DB_OPORT_FB_CLK_OUT_PH2", "DB_IPORT_FB_CLK_IN", std::nullopt, false},
};

// The netlist checks of one dynamic I/O PLL, in order, to the first that fails.
bool l_check_pll(CDB_ATOM_NODE* atom)
{
    // Fetched once, because two of the checks below judge the same driver.
    CDB_ATOM_NODE* driver = CPLL_UTIL::get_dynamic_pll_refclk_driver(atom);
    CDB_ATOM_DYNAMIC* dynamic = CDB_ATOM_DYNAMIC::of(atom);
    return CPLL_UTIL_LEGALITY::iopll_cascade_chain_too_long_check(atom) &&
           CPLL_UTIL_LEGALITY::pll_driven_by_its_own_outclks_check(atom, driver) &&
           CPLL_UTIL_LEGALITY::pll_driven_by_oscillator_check(atom, driver) &&
           CPLL_UTIL_LEGALITY::zero_dynamic_pll_oports_used_check(dynamic) &&
           CPLL_UTIL_LEGALITY::dynamic_pll_clock_to_compensate_not_connected_check(dynamic) &&
           CPLL_UTIL_LEGALITY::switchover_connectivity_check(dynamic) && CPLL_UTIL_LEGALITY::pll_iostd_check(dynamic);
}

// The atom driving input (port, 0) through hierarchy, or null.
CDB_ATOM_NODE* l_source_atom(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, bool driven_only)
{
    // With driven_only an input that exists but is not connected gives null before its source is
    // sought. Without it, get_source alone decides. The link step passes false, the dedicated-pin
    // step true.
    const CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(port, 0);
    if (iterm == nullptr || (driven_only && !iterm->is_connected(false)))
        return nullptr;
    const CDB_ATOM_OTERM* source = iterm->get_source(CDB_TRAVERSE_HIERARCHY);
    return source != nullptr ? source->get_atom() : nullptr;
}

} // namespace

// ---- Netlist stages ----

bool CPLL_COMMON_GEN9::netlist_read_assignments()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_COMMON_GEN9::netlist_read_assignments");
    // Goes from true to false and never back, while the walk carries on: of three PLLs with the
    // last two failing, both are reported and the stage answers false.
    bool result = true;
    // Every PLL is checked; each reports at most its first failure.
    CPLL_GEN9_UTIL::for_each_iopll(m_netlist, k_source, [&](CDB_ATOM_NODE* atom) {
        if (!l_check_pll(atom))
            result = false;
    });
    return result;
}

// Each row becomes one rule. The two reference-clock rows fill only the driven side, set the flag
// and take any clock type; the output-clock row fills only the driving side; the feedback row
// fills both. The last two keep the flag and the clock types the rule was created with.
bool CPLL_COMMON_GEN9::netlist_legalize_without_design()
{
    // The host keeps the rules; the module neither keeps nor frees them.
    for (const auto& row : k_promotion_rules)
        CPLL_GEN9_UTIL::create_promotion_rule(row, k_source);
    return true;
}

// ---- Design stages ----

bool CPLL_COMMON_GEN9::create_design()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_COMMON_GEN9::create_design");
    CPLL_GEN9_UTIL::for_each_iopll(m_netlist, k_source, [&](CDB_ATOM_NODE* atom) {
        // Every I/O PLL atom must have its cell before this stage, since a missing one is an
        // internal error.
        FPP_CELL* cell = CPLL_GEN9_UTIL::pll_cell(m_fpp_design, atom, k_source);
        cell->add_requirement(FPP_REQUIREMENT(m_useable_iopll_sym, FPP_SYMBOL::NULL_VALUE(), 1, 0));
        // One requirement covers both external clocks: a PLL with outputs 0 and 1 enabled gets the
        // same single requirement as one with only output 0.
        if (CPLL_UTIL::is_extclk_enabled(0, atom) || CPLL_UTIL::is_extclk_enabled(1, atom))
            cell->add_requirement(FPP_REQUIREMENT(m_useable_extclks_sym, FPP_SYMBOL::NULL_VALUE(), 1, 0));
        // The answer can be dropped: the call returns true on every path that returns at all.
        add_refclk_to_pll_routing_links(atom);
    });
    return true;
}

// Links each input-buffer cell that drives a reference-clock input to the PLL's cell. These are
// the links user_error_link explains when the placer cannot satisfy them, so a change to the ports
// used here must be made there too.
bool CPLL_COMMON_GEN9::add_refclk_to_pll_routing_links(CDB_ATOM_NODE* pll_atom)
{
    if (pll_atom == nullptr)
        l_internal_error("pll_atom", __LINE__);
    if (!pll_atom->is_iopll())
        l_internal_error("pll_atom->is_iopll()", __LINE__);
    if (UIB_UTILS::is_uib_pll(pll_atom))
        return true;
    PCC_TRANSLATOR& translator = PCC_TRANSLATOR::get();
    for (const DB_INPUT_PORT_TYPE port : {l_ref_clk0(), l_ref_clk1()}) {
        CDB_ATOM_NODE* ibuf = l_source_atom(pll_atom, port, false);
        // The two inputs are judged separately: with REF_CLK0 driven by logic and REF_CLK1 by an
        // input buffer, only the second gets a link.
        if (ibuf == nullptr || !ibuf->is_io_ibuf())
            continue;
        FPP_CELL* ibuf_cell = m_fpp_design->cell_with_payload(ibuf->get_id());
        if (ibuf_cell == nullptr)
            l_internal_error(KESTAVON::fmt_sprintf("FPP could not find IBUF cell with ID %d", int(ibuf->get_id())).c_str(),
                             __LINE__);
        FPP_CELL* pll_cell = m_fpp_design->cell_with_payload(pll_atom->get_id());
        if (pll_cell == nullptr)
            l_internal_error(
                KESTAVON::fmt_sprintf("FPP could not find PLL cell with ID %d", int(pll_atom->get_id())).c_str(), __LINE__);
        // An existing link is kept, so running this again for the same PLL adds no duplicate. A
        // buffer that feeds both inputs is linked to each, as the destination ports differ.
        FPP_LINK::create_unless_exists(ibuf_cell, translator.port_symbol(CPLL_PORTS::k_ibuf_oport, 0), pll_cell,
                                       translator.port_symbol(port, 0), false);
    }
    return true;
}

bool CPLL_COMMON_GEN9::alter_design()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_COMMON_GEN9::alter_design");
    CPLL_GEN9_UTIL::for_each_iopll(m_netlist, k_source, [&](CDB_ATOM_NODE* atom) {
        const ZSYM mode = CDB_ATOM_DYNAMIC::of(atom)->get_enum_parameter_value(CPLL_UTIL::PROTOCOL_MODE);
        // A UIB-mode PLL's clock pins need no dedicated pin site.
        if (mode == CPLL_UTIL::PROTOCOL_MODE_UIB.sym() || mode == CPLL_UTIL::PROTOCOL_MODE_UIB_FABRIC.sym())
            return;
        identify_and_mark_all_iopll_dedicated_clk_pins(atom);
    });
    return true;
}

void CPLL_COMMON_GEN9::identify_and_mark_all_iopll_dedicated_clk_pins(CDB_ATOM_NODE* pll_atom)
{
    identify_and_mark_iopll_dedicated_clk_pins(pll_atom, l_ref_clk0());
    identify_and_mark_iopll_dedicated_clk_pins(pll_atom, l_ref_clk1());
}

// Walks from the PLL input to its driving atom, that atom's cell and the I/O cluster above it, and
// puts the reference-clock pin requirement on the cluster, not on the PLL. A step that finds
// nothing ends the walk quietly, since an input without a pin behind it needs no such site. Only a
// PLL atom without a cell is an internal error.
void CPLL_COMMON_GEN9::identify_and_mark_iopll_dedicated_clk_pins(CDB_ATOM_NODE* pll_atom, DB_INPUT_PORT_TYPE port)
{
    if (pll_atom == nullptr)
        return;
    const FPP_CELL* pll_cell = CPLL_GEN9_UTIL::pll_cell(m_fpp_design, pll_atom, k_source);
    const FPP_SYMBOL port_symbol = PCC::trans_port(PCC::trans(CPLL_PORTS::k_iopll_element), port, 0);
    // Such a port may be fed over the global clock network.
    if (pll_cell->has_port_qualification(port_symbol, m_can_use_global_network_sym))
        return;
    const CDB_ATOM_NODE* source = l_source_atom(pll_atom, port, true);
    if (source == nullptr)
        return;
    const FPP_CELL* source_cell = m_fpp_design->cell_with_payload(source->get_id());
    if (source_cell == nullptr)
        return;
    // The parent design element itself, which may be no cell (nothing then).
    FPP_CELL* cluster = dynamic_cast<FPP_CELL*>(source_cell->parent());
    // A source whose parent is some other kind of cell is not a pin inside an I/O cluster and gets
    // no requirement.
    if (cluster == nullptr || cluster->type() != m_io_cluster_sym)
        return;
    // Reached once per clock input, so a cluster that feeds both inputs of a PLL comes here twice.
    cluster->add_requirement(FPP_REQUIREMENT(m_iopll_refclk_pin_sym, FPP_SYMBOL::NULL_VALUE(), 1, 0));
}

// ---- After placement ----

bool CPLL_COMMON_GEN9::post_process_legal_placement()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_COMMON_GEN9::post_process_legal_placement");
    bool result = true;
    // After the first failing PLL no further PLL is checked.
    CPLL_GEN9_UTIL::for_each_iopll(m_netlist, k_source, [&](CDB_ATOM_NODE* atom) {
        // The walk has no early exit, so later atoms are still visited but skip the check. The
        // guard also keeps a later passing PLL from turning a failure back into true.
        if (result)
            result = CPLL_UTIL_LEGALITY::fabric_iopll_cascade_check(atom, m_fpp_design, m_block_hierarchy_info,
                                                                    m_place_info);
    });
    return result;
}

// ---- Failed placements ----

void CPLL_COMMON_GEN9::user_error(const FPP_FAILED_CONSTRAINT& constraint, FPP_MSG_OVERRIDE& override_message)
{
    // For other kinds of constraint the override stays untouched, and with it the placer's own
    // message.
    if (constraint.kind == FPP_FAILED_CONSTRAINT::LINK)
        user_error_link(constraint, override_message);
}

void CPLL_COMMON_GEN9::user_error_link(const FPP_FAILED_CONSTRAINT& constraint, FPP_MSG_OVERRIDE& override_message)
{
    PCC_TRANSLATOR& translator = PCC_TRANSLATOR::get();
    // Built with the same translator and index 0 as in add_refclk_to_pll_routing_links; the port
    // comparison below relies on both sides giving equal symbols.
    const FPP_SYMBOL ref_clk0 = translator.port_symbol(l_ref_clk0(), 0);
    const FPP_SYMBOL ref_clk1 = translator.port_symbol(l_ref_clk1(), 0);
    const FPP_SYMBOL ibuf_out = translator.port_symbol(CPLL_PORTS::k_ibuf_oport, 0);
    // A link without a destination cell names nobody to report: the placer's message stays.
    if (constraint.source_cell == nullptr || constraint.destination_cell == nullptr)
        return;
    // Both ends must match: a link from the buffer output to REF_CLK1 passes, while one from the
    // same output to another port keeps the placer's message.
    if (constraint.source_port != ibuf_out ||
        (constraint.destination_port != ref_clk0 && constraint.destination_port != ref_clk1))
        return;
    // Nothing is posted here; the text naming the buffer and the PLL only replaces the placer's
    // message.
    override_message.set_message(MSG_CPLL::E::ILLEGAL_REFCLK_DATA_ROUTE(constraint.source_cell->name(),
                                                                        constraint.destination_cell->name()));
}
