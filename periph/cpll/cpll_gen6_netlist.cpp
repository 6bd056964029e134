// The generation-6 netlist stages: the core-clock promotion rules, the per-PLL netlist checks and
// the wire look-up tables on output clocks. Reports under the module's source name.
#include "cpll_gen6.h"

#include "cpll_msgs.h"
#include "cpll_port_kinds.h"
#include "cpll_util.h"
#include "cpll_util_legality.h"
#include "kestavon_fmt.h"
#include "msg_vdebug.h"

#include <cclk/cclk_promotion_rule.h>
#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cfg/cfg.h>
#include <cut/cut_atom_util.h>
#include <gen/gen_profile_bins.h>
#include <gen/mem_initializer.h>
#include <zhd/zhd.h>

#include <memory>
#include <optional>

namespace {

const MEM_INITIALIZER s_mem_initializer("CPLL");

constexpr const char* k_source = "periph/cpll/cpll_gen6";
constexpr const char* k_tag = "CPLL";

void l_debug(const std::string& line) { msg_vdebug_impl(2, "%s", line.c_str()); }

// Posts the message and destroys it (a suppressed warning is the host's null message, used alike).
template <typename M>
void l_raise(M* message)
{
    const std::unique_ptr<M> owned(message);
    owned->post();
}

// Host numbers of the I/O PLL's ports and of the atoms around it.
using namespace CPLL_PORTS;   // the kinds the generation files share
constexpr DB_OUTPUT_PORT_TYPE k_phout_oport = DB_OUTPUT_PORT_TYPE(4359);
constexpr DB_OUTPUT_PORT_TYPE k_cascade_oport = DB_OUTPUT_PORT_TYPE(14863);


constexpr int k_no_clock_type_list = -2;   // the rule keeps the clock-type list it was made with

// One promotion rule: the driving side (output-port kind, element kinds), the driven side
// (input-port kind, element kind), the flag and the clock-type list. 0 stands for a member left
// as created.
struct PROMOTION_RULE_ROW {
    DB_OUTPUT_PORT_TYPE oport;
    DEV_ELEMENT_ENUM oport_element;
    DB_INPUT_PORT_TYPE iport;
    DEV_ELEMENT_ENUM iport_element;
    std::optional<bool> flag;
    int clock_type;   // -1: the list [-1]; k_no_clock_type_list: left as created
};

const PROMOTION_RULE_ROW k_promotion_rules[] = {
    {DB_OUTPUT_PORT_TYPE(0), DEV_ELEMENT_ENUM(0), k_cascade_iport, k_iopll_element, false, -1},
    {DB_OUTPUT_PORT_TYPE(0), DEV_ELEMENT_ENUM(0), k_refclk_pin_iport, k_refclk_element, false, -1},
    {DB_OUTPUT_PORT_TYPE(0), DEV_ELEMENT_ENUM(0), k_refclk_iport, k_iopll_element, true, k_no_clock_type_list},
    {k_outclk_oport, k_iopll_element, k_refclk_iport, k_iopll_element, true, k_no_clock_type_list},
    {DB_OUTPUT_PORT_TYPE(0), k_ibuf_element, k_refclk_iport, k_iopll_element, true, -1},
    {DB_OUTPUT_PORT_TYPE(0), k_refclk_element, k_refclk_iport, k_iopll_element, true, -1},
    {k_outclk_oport, k_iopll_element, DB_INPUT_PORT_TYPE(0), DEV_ELEMENT_ENUM(0), std::nullopt, k_no_clock_type_list},
    {k_aux_clk_oport, k_iopll_element, DB_INPUT_PORT_TYPE(0), DEV_ELEMENT_ENUM(0), std::nullopt, k_no_clock_type_list},
};

// The output terminals whose use counts as a used PLL, in the order they are looked at.
struct OUTPUT_CANDIDATES {
    std::vector<std::pair<DB_OUTPUT_PORT_TYPE, uint16_t>> list;
    OUTPUT_CANDIDATES()
    {
        for (uint16_t i = 0; i < 9; ++i)
            list.emplace_back(k_outclk_oport, i);
        for (uint16_t i = 0; i < 8; ++i)
            list.emplace_back(k_phout_oport, i);
        for (uint16_t i = 0; i < 2; ++i)
            for (DB_OUTPUT_PORT_TYPE port : {k_lvds_clk_oport, k_loaden_oport, k_extclk_oport})
                list.emplace_back(port, i);
        list.emplace_back(k_cascade_oport, 0);
    }
};

} // namespace

std::vector<CDB_ATOM_NODE*> CPLL_GEN6::iopll_atoms() const
{
    if (m_stage_iopll_atoms != nullptr)
        return *m_stage_iopll_atoms;
    std::vector<CDB_ATOM_NODE*> plls;
    if (m_netlist == nullptr)
        return plls;
    for (CDB_ATOM_ITERATOR<false> it(m_netlist, CDB_TRAVERSE_HIERARCHY, false),
         end = CDB_ATOM_ITERATOR<false>::end(m_netlist);
         it != end; ++it) {
        if ((*it)->is_iopll())
            plls.push_back(*it);
    }
    return plls;
}

// ---- Stages ----

bool CPLL_GEN6::netlist_legalize_without_design()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_GEN6::netlist_legalize_without_design");
    // The host's clock promotion keeps the rules; the module neither keeps nor frees them.
    for (const PROMOTION_RULE_ROW& row : k_promotion_rules) {
        CCLK_PROMOTION_RULE* rule = CCLK_PROMOTION_RULE::create();
        if (row.oport != DB_OUTPUT_PORT_TYPE(0))
            rule->m_oport_types.insert(row.oport);
        if (row.oport_element != DEV_ELEMENT_ENUM(0))
            rule->m_oport_elements.insert(row.oport_element);
        if (row.iport != DB_INPUT_PORT_TYPE(0))
            rule->m_iport_types.insert(row.iport);
        if (row.iport_element != DEV_ELEMENT_ENUM(0))
            rule->m_iport_elements.insert(row.iport_element);
        if (row.flag.has_value())
            rule->m_flag = *row.flag;
        if (row.clock_type != k_no_clock_type_list) {
            const std::vector<CDB_CLKBUF_CLOCK_TYPE_ENUM> every_type{CDB_CLKBUF_CLOCK_TYPE_ENUM(row.clock_type)};
            rule->m_clock_types = every_type;
        }
        rule->m_owner = "CPLL";
    }
    return true;
}

bool CPLL_GEN6::netlist_read_assignments()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_GEN6::netlist_read_assignments");
    bool result = true;
    for (CDB_ATOM_NODE* pll : iopll_atoms()) {
        CDB_ATOM_NODE* driver = get_pll_refclk_driver(pll);
        // The first failing check ends this PLL's checks; the next PLL is checked all the same.
        const bool legal = iopll_driven_by_core_refclk_check(pll, driver) &&
                           pll_driven_by_its_own_outclks_check(pll, driver) && zero_pll_oports_used_check(pll) &&
                           CPLL_UTIL_LEGALITY::iopll_cascade_chain_too_long_check(pll);
        if (!legal)
            result = false;
    }
    if (cfg_is_on("cpll_insert_wireluts_on_outclks", false))
        insert_wireluts_on_all_iopll_outclks();
    return result;
}

// ---- Checks ----

CDB_ATOM_NODE* CPLL_GEN6::get_pll_refclk_driver(CDB_ATOM_NODE* pll)
{
    if (CUT_ATOM_UTIL::get_input_term_by_type(pll, k_refclk_iport) != nullptr) {
        if (CDB_ATOM_NODE* driver =
                CUT_ATOM_UTIL::get_atom_via_atom_iterm(pll, k_refclk_iport, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY))
            return driver;
    }
    if (CUT_ATOM_UTIL::get_input_term_by_type(pll, k_core_refclk_iport) != nullptr)
        return CUT_ATOM_UTIL::get_atom_via_atom_iterm(pll, k_core_refclk_iport, 0, false, nullptr,
                                                      CDB_TRAVERSE_HIERARCHY);
    return nullptr;
}

bool CPLL_GEN6::iopll_driven_by_core_refclk_check(CDB_ATOM_NODE* pll, CDB_ATOM_NODE* driver) const
{
    if (!cfg_is_on("pll_enable_refclk_connectivity_checks") || driver == nullptr)
        return true;
    if (driver->is_iopll() || driver->is_clkbuf() || driver->is_refclk_input() || driver->is_io_ibuf())
        return true;
    l_debug(KESTAVON::fmt_sprintf("PLL %d is driven by a coreclk, the driver atom is %s (%d)", int(pll->get_id()),
                                  driver->get_string_hpath().c_str(), int(driver->get_id())));
    l_raise(MSG_CPLL::W::IOPLL_DRIVEN_BY_CORE_REFCLK(pll->get_string_hpath()));
    return false;
}

bool CPLL_GEN6::pll_driven_by_its_own_outclks_check(CDB_ATOM_NODE* pll, CDB_ATOM_NODE* driver) const
{
    if (driver == nullptr || driver != pll)
        return true;
    l_raise(MSG_CPLL::E::PLL_DRIVEN_BY_ITS_OWN_OUTCLKS(pll->get_string_hpath()));
    return false;
}

bool CPLL_GEN6::zero_pll_oports_used_check(CDB_ATOM_NODE* pll)
{
    if (cfg_is_on("pll_disable_oport_connectivity_checks"))
        return true;
    // A partial-reconfiguration design may leave a PLL's outputs to another persona.
    if (ZHD_DESIGN_UTILS::has_pr_partition(ZHD_ROOT::get()->get_design("")))
        return true;
    if (!pll_outclks_used(pll).empty())
        return true;
    l_raise(MSG_CPLL::E::ZERO_PLL_OPORTS_USED(pll->get_string_hpath()));
    return false;
}

std::vector<CDB_ATOM_OTERM*> CPLL_GEN6::pll_outclks_used(CDB_ATOM_NODE* pll)
{
    static const OUTPUT_CANDIDATES s_candidates;
    std::vector<CDB_ATOM_OTERM*> used;
    for (const auto& [port, index] : s_candidates.list) {
        CDB_ATOM_OTERM* oterm = pll->get_output_term_by_type(port, index);
        if (oterm != nullptr && cdb_is_connected(oterm, CDB_TRAVERSE_HIERARCHY))
            used.push_back(oterm);
    }
    return used;
}

// ---- Wire look-up tables ----

void CPLL_GEN6::insert_wireluts_on_all_iopll_outclks()
{
    // The PLLs are taken before the first LUT is made: the new atoms are no I/O PLLs anyway.
    CPLL_UTIL::for_each_outclk_obuf_sink(
        iopll_atoms(),
        [this](int k, CDB_ATOM_OTERM* outclk, CDB_ATOM_ITERM* sink) { insert_iopll_outclk_wirelut(k, outclk, sink); },
        k_source);
}

void CPLL_GEN6::insert_iopll_outclk_wirelut(int k, CDB_ATOM_OTERM* outclk, CDB_ATOM_ITERM* sink)
{
    CPLL_UTIL::insert_outclk_wirelut(m_amm, k, outclk, sink, k_source);
}
