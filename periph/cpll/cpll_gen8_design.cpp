// The generation-8 netlist and design stages: the optional cut of the reference-clock inputs, the
// promotion rules, the cells with their location-kind requirements, the count check per location
// kind, and the explanation of failed placements. Reports under the module's source name.
#include "cpll_gen8.h"

#include "cpll_msgs.h"
#include "cpll_port_kinds.h"
#include "cpll_util.h"

#include <amm/amm_atom_mod_utility.h>
#include <cclk/cclk_promotion_rule.h>
#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_oterm_sys.h>
#include <cdb/cdb_atom_term.h>
#include <cfg/cfg.h>
#include <cga/cga_interface.h>
#include <cut/cut_atom_util.h>
#include <dev/dev_device.h>
#include <dev/dev_part.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>
#include <fpp/fpp_failure.h>
#include <fpp/fpp_resource.h>
#include <gen/gen_profile_bins.h>
#include <gen/mem_initializer.h>
#include <pcc/pcc_translator.h>

#include <memory>
#include <optional>
#include <set>

namespace {

const MEM_INITIALIZER s_mem_initializer("CPLL");

constexpr const char* k_source = "periph/cpll/cpll_gen8";
constexpr const char* k_tag = "CPLL";

[[noreturn]] void l_internal_error(const char* text, int line) { cpll_internal_error(text, k_source, line); }

// Posts the message and destroys it.
void l_raise(MSG_E* message)
{
    const std::unique_ptr<MSG_E> owned(message);
    owned->post();
}

using namespace CPLL_PORTS;   // the kinds the generation files share
constexpr int k_pll_resource_kind = 10;

// I/O PLL types (field 1662), feedback modes (1655), protocol mode 4 (1650) and the value of an
// external-clock counter source (1659, 1660) that says the counter is not in use.
constexpr int k_type_top = 0;
constexpr int k_type_fabric = 2;
constexpr int k_type_io_bank = 3;
constexpr int k_protocol_mode_refclk_fanout = 4;
constexpr int k_extclk_source_unused = 12;

// The inputs that carry reference clocks into an I/O PLL, in the order they are cut.
constexpr std::pair<DB_INPUT_PORT_TYPE, unsigned short> k_refclk_inputs[] = {
    {k_core_refclk_iport, 0}, {k_refclk_iport, 0}, {k_refclk_iport, 1},
    {k_refclk_iport, 2},      {k_refclk_iport, 3}, {k_cascade_iport, 0},
};

// One promotion rule: the driving side (output-port kind, element kind), the driven side
// (input-port kind, element kind), the flag and whether the clock-type list is [-1]. 0 and nullopt
// stand for members left as created.
struct PROMOTION_RULE_ROW {
    DB_OUTPUT_PORT_TYPE oport;
    DEV_ELEMENT_ENUM oport_element;
    DB_INPUT_PORT_TYPE iport;
    DEV_ELEMENT_ENUM iport_element;
    std::optional<bool> flag;
    bool every_clock_type;
};

constexpr DB_OUTPUT_PORT_TYPE k_no_oport = DB_OUTPUT_PORT_TYPE(0);
constexpr DB_INPUT_PORT_TYPE k_no_iport = DB_INPUT_PORT_TYPE(0);
constexpr DEV_ELEMENT_ENUM k_no_element = DEV_ELEMENT_ENUM(0);

const PROMOTION_RULE_ROW k_promotion_rules[] = {
    {k_no_oport, k_no_element, k_cascade_iport, k_iopll_element, false, true},
    {k_no_oport, k_no_element, k_refclk_pin_iport, k_refclk_element, false, true},
    {k_no_oport, k_no_element, k_refclk_iport, k_iopll_element, false, true},
    {k_outclk_oport, k_iopll_element, k_no_iport, k_no_element, std::nullopt, false},
    {k_aux_clk_oport, k_iopll_element, k_no_iport, k_no_element, std::nullopt, false},
    {k_no_oport, k_no_element, k_core_refclk_iport, k_iopll_element, false, false},
};

// An enum field of the atom, `unreadable` when it cannot be read.
template <typename ENUM>
int l_enum_or(CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM field, int unreadable = 0)
{
    ZTL_ENUM_TYPE<ENUM> value;
    if (!cga_current_interface()->get_enum_data(atom, field, &value))
        return unreadable;
    return value.get_int_value();
}

FPP_SYMBOL l_lookup(const char* text, const char* check, int line)
{
    const FPP_SYMBOL symbol = FPP_SYMBOL::lookup(text);
    if (symbol == FPP_SYMBOL::NULL_VALUE())
        l_internal_error(check, line);
    return symbol;
}

} // namespace

// ---- Netlist stage ----

bool CPLL_GEN8::netlist_legalize_without_design()
{
    if (cfg_is_on("cpll_disconnect_tb_iopll_refclks", false))
        for (const auto& [kind, index] : k_refclk_inputs)
            disconnect_iopll_iterm(kind, index);

    // The host's clock promotion keeps the rules; the module neither keeps nor frees them.
    for (const PROMOTION_RULE_ROW& row : k_promotion_rules) {
        CCLK_PROMOTION_RULE* rule = CCLK_PROMOTION_RULE::create();
        if (row.oport != k_no_oport)
            rule->m_oport_types.insert(row.oport);
        if (row.oport_element != k_no_element)
            rule->m_oport_elements.insert(row.oport_element);
        if (row.iport != k_no_iport)
            rule->m_iport_types.insert(row.iport);
        if (row.iport_element != k_no_element)
            rule->m_iport_elements.insert(row.iport_element);
        if (row.flag.has_value())
            rule->m_flag = *row.flag;
        if (row.every_clock_type)
            rule->m_clock_types = {CDB_CLKBUF_CLOCK_TYPE_ANY};
        rule->m_owner = "CPLL";
    }

    if (!cfg_is_on("disable_clock_promotion_to_other_fanouts_of_refclk", false))
        add_clock_promotion_to_other_fanouts_of_refclk();
    return true;
}

void CPLL_GEN8::disconnect_iopll_iterm(DB_INPUT_PORT_TYPE kind, unsigned short index)
{
    for (CDB_ATOM_ITERATOR<false> it(m_netlist, CDB_TRAVERSE_HIERARCHY, false); !it.at_end(); ++it) {
        CDB_ATOM_NODE* atom = *it;
        if (!atom->is_iopll())
            continue;
        CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(kind, index);
        if (iterm == nullptr || !iterm->is_connected(false))
            continue;
        if (m_amm == nullptr)
            l_internal_error("m_amm != NULL", __LINE__);
        m_amm->disconnect(iterm, false);
    }
}

void CPLL_GEN8::add_clock_promotion_to_other_fanouts_of_refclk()
{
    for (CDB_ATOM_ITERATOR<false> it(m_netlist, CDB_TRAVERSE_HIERARCHY, false); !it.at_end(); ++it) {
        CDB_ATOM_NODE* atom = *it;
        if (!atom->is_iopll())
            continue;
        if (l_enum_or<CDB_IOPLL_PROT_MODE_ENUM>(atom, CGA_ENUM_PROT_MODE) != k_protocol_mode_refclk_fanout)
            continue;
        const CDB_ATOM_ITERM* cascade_in = atom->get_input_term_by_type(k_cascade_iport, 0);
        if (cascade_in == nullptr)
            continue;
        CDB_ATOM_NODE* refclk_ibuf = CUT_ATOM_UTIL::get_atom_via_iterm_oterm(cascade_in, k_ibuf_oport);
        if (refclk_ibuf == nullptr)
            continue;
        if (!(refclk_ibuf && refclk_ibuf->is_io_ibuf()))
            l_internal_error("refclk_ibuf && refclk_ibuf->is_io_ibuf()", __LINE__);
        CDB_ATOM_OTERM* ibuf_oterm = refclk_ibuf->get_output_term_by_type(k_ibuf_oport, 0);
        if (ibuf_oterm == nullptr)
            l_internal_error("ibuf_oterm", __LINE__);
        for (CDB_ATOM_FANOUT_ITERATOR<false> f(ibuf_oterm, CDB_TRAVERSE_HIERARCHY); !f.at_end(); ++f) {
            CDB_ATOM_ITERM* sink = *f;
            if (!sink->is_connected(false))
                continue;
            const CDB_ATOM_NODE* ibuf_fanout_atom = sink->get_atom();
            if (ibuf_fanout_atom == nullptr)
                l_internal_error("ibuf_fanout_atom", __LINE__);
            if (ibuf_fanout_atom->is_iopll() || ibuf_fanout_atom->is_refclk_input())
                continue;
            CCLK_PROMOTION_RULE* rule = CCLK_PROMOTION_RULE::create();
            rule->m_iterms.insert(sink);
            rule->m_flag = false;
            rule->m_owner = "CPLL";
        }
    }
}

// ---- Design stages ----

bool CPLL_GEN8::create_design()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_GEN8::create_design");
    // Cells, links and requirements only: the atoms stay as they are.
    const IOPLL_ATOMS_SCOPE plls(*this);
    for (CDB_ATOM_NODE* atom : plls.atoms()) {
        create_cell(PCC_TRANSLATOR::get().symbol(atom->get_basic_type()), atom);
        create_links_between_all_dedicated_clk_pins_and_iopll(atom);
        create_links_between_all_extclk_pins_and_iopll(atom);
        create_links_between_zdbfb_pin_and_iopll(atom, 0);
        add_location_type_requirements(atom);
    }
    create_useable_requirements_for_all_ioplls();
    debug_dump_design("pll_create_design");
    return true;
}

void CPLL_GEN8::add_location_type_requirements(CDB_ATOM_NODE* pll)
{
    if (m_fpp_design == nullptr)
        l_internal_error("m_fpp_design != NULL", __LINE__);
    FPP_CELL* pll_cell = m_fpp_design->cell_with_payload(pll->get_id());
    if (pll_cell == nullptr)
        l_internal_error("pll_cell != NULL", __LINE__);
    const auto require = [pll_cell](FPP_SYMBOL symbol, FPP_VAL value) {
        pll_cell->add_requirement(FPP_REQUIREMENT(symbol, value, 1, 0));
    };

    ZTL_ENUM_TYPE<CDB_IOPLL_IOPLL_TYPE_ENUM> type_value;
    const bool pll_type_enum_valid = cga_current_interface()->get_enum_data(pll, CGA_ENUM_IOPLL_TYPE, &type_value);
    if (!pll_type_enum_valid)
        l_internal_error("pll_type_enum_valid", __LINE__);
    const int type = type_value.get_int_value();
    if (type == k_type_fabric)
        require(m_fbrpll_location_sym, FPP_VAL());
    else if (type == k_type_io_bank)
        require(m_io48_iopll_location_sym, FPP_VAL());
    else if (type == k_type_top)
        require(m_io96_top_iopll_location_sym, FPP_VAL());
    else
        l_internal_error("Only PLL types CENTER and TOP_BOTTOM are currently supported", __LINE__);

    const int mode = l_enum_or<CDB_IOPLL_FEEDBACK_ENUM>(pll, CGA_ENUM_IOPLL_FEEDBACK);
    const bool normal_or_ss = mode == 0 || mode == 1 || mode == 7 || mode == 8;
    if (normal_or_ss && !cfg_is_on("cpll_allow_mpfe_adjacent_core_feedback", false))
        require(m_normal_ss_feedback_sym, FPP_VAL());

    // A source that cannot be read leaves its holder at 0, a counter in use: the PLL then claims
    // the external or zero-delay feedback path rather than risk sharing it unknowingly.
    const int e0 = l_enum_or<CDB_IOPLL_EXTCLK_CNT_SRC_ENUM>(pll, CGA_ENUM_IOPLL_EXTCLK_CNT_SRC_0);
    const int e1 = l_enum_or<CDB_IOPLL_EXTCLK_CNT_SRC_ENUM>(pll, CGA_ENUM_IOPLL_EXTCLK_CNT_SRC_1);
    if (mode == 2 || mode == 3 || e0 != k_extclk_source_unused || e1 != k_extclk_source_unused)
        require(m_zdb_ext_feedback_sym, type == k_type_fabric ? m_zdb_ext_fbr_sym : m_zdb_ext_io_sym);
}

bool CPLL_GEN8::alter_design()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_GEN8::alter_design");
    if (!create_merge_group())
        return false;
    return !check_resource_counts();
}

int CPLL_GEN8::count_merge_groups_with_req(const FPP_REQUIREMENT& req)
{
    if (m_fpp_design == nullptr)
        l_internal_error("m_fpp_design != NULL", __LINE__);
    const FPP_SYMBOL type = iopll_type();
    std::set<int> groups;
    for (const FPP_CELL* cell : m_fpp_design->cells())
        if (cell->type() == type && cell->has_requirement(req.symbol(), FPP_VAL()))
            groups.insert(cell->merge_group());
    return static_cast<int>(groups.size());
}

bool CPLL_GEN8::check_resource_counts()
{
    l_lookup("IOPLL", "IOPLL != FPP_NULL", __LINE__);
    l_lookup("BONDED_IO_PAD", "BONDED_IO_PAD != FPP_NULL", __LINE__);
    l_lookup("IO_BANK_TYPE_HSSI", "IO_BANK_TYPE_HSSI != FPP_NULL", __LINE__);
    l_lookup("IO_BANK", "IO_BANK != FPP_NULL", __LINE__);

    const int fabric = count_merge_groups_with_req(FPP_REQUIREMENT(m_fbrpll_location_sym, FPP_VAL(), 1, 0));
    const int io_bank = count_merge_groups_with_req(FPP_REQUIREMENT(m_io48_iopll_location_sym, FPP_VAL(), 1, 0));
    const int normal_ss = count_merge_groups_with_req(FPP_REQUIREMENT(m_normal_ss_feedback_sym, FPP_VAL(), 1, 0));

    int limit = 0;
    if (cfg_is_on("cpll_allow_more_plls_than_device_ddb", false)) {
        limit = static_cast<int>(m_num_iopll_locations);
    } else {
        const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
        if (device == nullptr)
            l_internal_error("device != NULL", __LINE__);
        limit = static_cast<int>(
            DEV_PART_MANAGER().get_device_resource_count_of(device->get_basic_info()->get_part_enum(), k_pll_resource_kind));
    }

    const int merge_groups = static_cast<int>(m_num_merge_groups);
    if (merge_groups > limit) {
        l_raise(MSG_CPLL::E::MORE_IOPLL_MERGE_GROUPS_THAN_LOCATIONS(merge_groups, limit));
        return true;
    }
    if (m_num_io_bank_locations < io_bank) {
        l_raise(MSG_CPLL::E::MORE_SUB_IOPLL_MERGE_GROUPS_THAN_LOCATIONS(
            io_bank, "IO Bank", m_num_io_bank_locations, m_num_fabric_locations - fabric, "Fabric-Feeding"));
        return true;
    }
    if (m_num_fabric_locations < fabric) {
        l_raise(MSG_CPLL::E::MORE_SUB_IOPLL_MERGE_GROUPS_THAN_LOCATIONS(
            fabric, "Fabric-Feeding", m_num_fabric_locations, m_num_io_bank_locations - io_bank, "IO Bank"));
        return true;
    }
    if (m_num_normal_ss_locations < normal_ss) {
        l_raise(MSG_CPLL::E::MORE_SUB_IOPLL_MERGE_GROUPS_THAN_LOCATIONS(
            normal_ss, "Normal and Source Synchronous Feedback", m_num_normal_ss_locations, 0,
            "Normal and Source Synchronous Feedback"));
        return true;
    }
    return false;
}

// ---- Placement failures ----

void CPLL_GEN8::user_error(const FPP_FAILED_CONSTRAINT& constraint, FPP_MSG_OVERRIDE& override_message)
{
    l_lookup("IOPLL", "IOPLL != FPP_NULL", __LINE__);
    const FPP_SYMBOL refclk_pin = FPP_SYMBOL::use("IOPLL_REFCLK_PIN");

    if (refclk_connection_caused_nofit(constraint) && !check_refclk_source(override_message, constraint))
        check_bonded_bank_count(override_message);

    if (constraint.kind != FPP_FAILED_CONSTRAINT::REQUIREMENT || constraint.mark != 1)
        return;
    const std::string cell_name = constraint.cell != nullptr ? constraint.cell->user_cname(false) : "";
    if (constraint.symbol == refclk_pin)
        override_message = MSG_CPLL::E::REFCLK_TIED_TO_NONDEDICATED_PIN_GUI(cell_name);
    // A set holding only the null location names no location: nothing to say about it.
    if (constraint.symbol == m_normal_ss_feedback_sym && constraint.locations.size() == 1 &&
        *constraint.locations.begin() != nullptr)
        override_message = MSG_CPLL::E::UNAVAILABLE_IOPLL_FEATURE_AT_LOCATION(
            cell_name, (*constraint.locations.begin())->name(), "Normal or Source Synchronous Compensation");
}

bool CPLL_GEN8::check_bonded_bank_count(FPP_MSG_OVERRIDE& override_message)
{
    // Each bank with a bonded reference-clock pin serves up to three merge groups.
    return CPLL_UTIL::check_bonded_bank_count(override_message, m_fpp_device, m_io_cluster_sym,
                                              static_cast<int>(m_num_merge_groups), 3, k_source);
}
