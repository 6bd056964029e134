// The generation-7 I/O PLL module: the single-instance factory, the rotation defaults, the longer
// netlist check chain, the dedicated-pin links under the I/O PLL feedback mode and the VCO band
// step after placement. Everything else is the generation-6 module's.
#include "cpll_gen7.h"

#include "cpll_msgs.h"
#include "cpll_port_kinds.h"
#include "cpll_util.h"
#include "cpll_util_legality.h"
#include "kestavon_fmt.h"
#include "msg_vdebug.h"

#include <cdb/cdb_atom_netlist_sys.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cfg/cfg.h>
#include <cga/cga_interface.h>
#include <cut/cut_atom_io.h>
#include <cut/cut_atom_safe_set.h>
#include <cut/cut_atom_util.h>
#include <dev/dev_device.h>
#include <dev/dev_io_standard.h>
#include <dev/dev_pad_info.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>
#include <gen/gen_profile_bins.h>
#include <gen/mem_initializer.h>
#include <pcc/pcc_env.h>
#include <pcc/pcc_export.h>
#include <ztl/ztl_enum.h>

#include <memory>
#include <string>

namespace {

const MEM_INITIALIZER s_mem_initializer("CPLL");

constexpr const char* k_source = "periph/cpll/cpll_gen7";
constexpr const char* k_tag = "CPLL";

[[noreturn]] void l_internal_error(const char* text, int line) { cpll_internal_error(text, k_source, line); }

// Host numbers of the I/O PLL atom and of the output path to its external-clock pads.
using namespace CPLL_PORTS;   // the kinds the generation files share
constexpr DB_OUTPUT_PORT_TYPE k_buffer_oport = DB_OUTPUT_PORT_TYPE(114);
constexpr DB_OUTPUT_PORT_TYPE k_buffer_outbar_oport = DB_OUTPUT_PORT_TYPE(115);
constexpr DB_INPUT_PORT_TYPE k_pad_iport = DB_INPUT_PORT_TYPE(25);
constexpr CGA_INT_DATA_ENUM k_clock_to_compensate_field = CGA_INT_DATA_ENUM(487);
constexpr CGA_ENUM_DATA_ENUM k_vco_band_0_field = CGA_ENUM_DATA_ENUM(56370);
constexpr CGA_ENUM_DATA_ENUM k_vco_band_1_field = CGA_ENUM_DATA_ENUM(56371);

// Feedback modes: the compensated-clock check concerns the normal and source-synchronous ones;
// in the core-routing one the reference clock reaches the PLL through the core.
constexpr int k_last_compensated_feedback = 1;
constexpr int k_feedback_core_routing = 4;
// The band both VCO fields get unless the settings name a band both enumerations know.
constexpr int k_default_vco_band = 19;

// A differential standard on an external clock output must be a true differential one.
constexpr DEV_IO_STANDARD_DESC_BOOL_DATA_ENUM k_iostd_differential = DEV_IO_STANDARD_DESC_BOOL_DATA_ENUM(14);
constexpr DEV_IO_STANDARD_DESC_BOOL_DATA_ENUM k_iostd_true_differential = DEV_IO_STANDARD_DESC_BOOL_DATA_ENUM(15);

void l_debug(const std::string& line) { msg_vdebug_impl(2, "%s", line.c_str()); }

template <typename MSG>
void l_post(MSG* message)
{
    const std::unique_ptr<MSG> owned(message);
    owned->post();
}

} // namespace

CPLL_GEN7* CPLL::s_cpll_gen7 = nullptr;

PCC_MODULE* CPLL::create_gen7_module()
{
    if (s_cpll_gen7 != nullptr)
        l_internal_error("s_cpll_gen7 == NULL", __LINE__);
    // A constructor that throws frees the object again (new-expression semantics).
    auto* module = new CPLL_GEN7();
    s_cpll_gen7 = module;
    return module;
}

CPLL_GEN7::CPLL_GEN7()
{
    const bool disable = cfg_is_on("cpll_disable_oport_rotation");
    const bool enable_outclk = cfg_is_on("cpll_enable_outclk_oport_rotation");
    set_disable_pll_oport_rotation(!enable_outclk, disable);
}

CPLL_GEN7::~CPLL_GEN7() { CPLL::s_cpll_gen7 = nullptr; }

bool CPLL_GEN7::is_required()
{
    if (PCC_ENV::get()->is_all_modules_required())
        return true;
    if (m_netlist == nullptr)
        return false;
    for (CDB_ATOM_ITERATOR<false> it(m_netlist, CDB_TRAVERSE_HIERARCHY, false); !it.at_end(); ++it) {
        const CDB_ATOM_NODE* atom = *it;
        if (atom->is_iopll() || atom->is_aux_master() || atom->is_refclk_input())
            return true;
    }
    return false;
}

bool CPLL_GEN7::netlist_read_assignments()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_GEN7::netlist_read_assignments");
    bool ok = true;
    if (m_netlist == nullptr)
        return ok;
    for (CDB_ATOM_ITERATOR<false> it(m_netlist, CDB_TRAVERSE_HIERARCHY, false); !it.at_end(); ++it) {
        CDB_ATOM_NODE* pll = *it;
        if (!pll->is_iopll())
            continue;
        CDB_ATOM_NODE* driver = get_pll_refclk_driver(pll);
        // One problem per I/O PLL: the first check that fails hides the later ones.
        const bool legal = iopll_driven_by_core_refclk_check(pll, driver) &&
                           pll_driven_by_its_own_outclks_check(pll, driver) &&
                           CPLL_UTIL_LEGALITY::pll_driven_by_oscillator_check(pll, driver) &&
                           zero_pll_oports_used_check(pll) && pll_clock_to_compensate_not_connected_check(pll) &&
                           CPLL_UTIL_LEGALITY::iopll_cascade_chain_too_long_check(pll) &&
                           ext_clk_io_standards_check(pll, 0) && ext_clk_io_standards_check(pll, 1);
        if (!legal)
            ok = false;
    }
    if (cfg_is_on("cpll_insert_wireluts_on_outclks", false))
        insert_wireluts_on_all_iopll_outclks();
    return ok;
}

bool CPLL_GEN7::netlist_legalize_without_design()
{
    // The promotion rules cannot fail; the generation-6 stage's answer is not passed on.
    CPLL_GEN6::netlist_legalize_without_design();
    return true;
}

bool CPLL_GEN7::post_process_legal_placement()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_GEN7::post_process_legal_placement");
    // Every step runs whatever the ones before answered.
    const bool relinked = alter_pll_connectivity();
    const bool reset = reset_port_rotators(relinked);
    const bool iterms = rotate_iterms();
    const bool oterms = relinked ? true : rotate_oterms();
    const bool attributes = set_post_placement_and_routing_attributes();
    const bool vco = cfg_is_on("set_pll_vco_frequency_in_fpp", true) ? set_pll_vco_freq_iopll_parameter() : true;
    const bool merged = merge_atoms_after_placement();
    return reset && iterms && oterms && attributes && vco && merged;
}

void CPLL_GEN7::create_links_between_dedicated_clk_pin_and_iopll(CDB_ATOM_NODE* iopll, unsigned short index)
{
    FPP_SYMBOL::use("OPORT_BUFFEROUT");
    const FPP_SYMBOL refclk_pin = FPP_SYMBOL::use("IOPLL_REFCLK_PIN");
    const FPP_SYMBOL core_routing = FPP_SYMBOL::use("CORE_ROUTING");
    if (iopll == nullptr)
        l_internal_error("iopll != NULL", __LINE__);
    if (m_fpp_design == nullptr)
        l_internal_error("m_fpp_design != NULL", __LINE__);

    if (FPP_CELL* cluster = link_clock_pin_to_iopll(iopll, k_refclk_iport, index, k_source))
        cluster->add_requirement(FPP_REQUIREMENT(refclk_pin, FPP_VAL(), 1, 0));

    // Whether or not a pin drives the input: in this feedback mode the reference clock comes
    // through the core, so the input must be reached by core routing.
    ZTL_ENUM_TYPE<CDB_PLL_COMPENSATION_MODE_ENUM> feedback;
    const bool enum_valid = cga_current_interface()->get_enum_data(iopll, CGA_ENUM_IOPLL_FEEDBACK, &feedback);
    if (!enum_valid)
        l_internal_error("enum_valid", __LINE__);
    if (feedback.get_int_value() == k_feedback_core_routing) {
        const FPP_SYMBOL port = PCC::trans_port(iopll_type(), k_refclk_iport, index);
        FPP_CELL* iopll_cell = m_fpp_design->cell_with_payload(iopll->get_id());
        if (iopll_cell == nullptr)
            l_internal_error("iopll_cell != NULL", __LINE__);
        iopll_cell->add_port_restriction(port, core_routing, 0);
    }
}

bool CPLL_GEN7::pll_clock_to_compensate_not_connected_check(CDB_ATOM_NODE* pll)
{
    if (cfg_is_on("pll_disable_compensation_settings_checks"))
        return true;
    ZTL_ENUM_TYPE<CDB_IOPLL_FEEDBACK_ENUM> feedback;
    const bool success = cga_current_interface()->get_enum_data(pll, CGA_ENUM_IOPLL_FEEDBACK, &feedback);
    if (!success)
        l_internal_error("success", __LINE__);
    if (feedback.get_int_value() > k_last_compensated_feedback)
        return true;

    // An unset index reads as 0: the first output clock.
    int clock_to_compensate = 0;
    cga_current_interface()->get_int_data(pll, k_clock_to_compensate_field, &clock_to_compensate);
    const auto index = static_cast<uint16_t>(clock_to_compensate & 0xffff);
    const CDB_ATOM_OTERM* oterm = pll->get_output_term_by_type(k_outclk_oport, index);
    if (oterm == nullptr || oterm->has_fanout(CDB_TRAVERSE_HIERARCHY))
        return true;

    const std::string clock = oterm->get_string_hpath();
    l_debug(KESTAVON::fmt_sprintf("clock_to_compensate (%s) of a PLL in NORMAL or SS modes is not used/connected",
                                  clock.c_str()));
    l_post(MSG_CPLL::E::PLL_CLOCK_TO_COMPENSATE_NOT_CONNECTED(pll->get_string_hpath(), clock));
    return false;
}

bool CPLL_GEN7::ext_clk_io_standards_check(CDB_ATOM_NODE* pll, unsigned short index)
{
    if (pll == nullptr)
        l_internal_error("atom!=nullptr", __LINE__);
    CDB_ATOM_NODE* sink =
        CUT_ATOM_UTIL::get_atom_via_atom_oterm(pll, k_extclk_oport, index, nullptr, CDB_TRAVERSE_HIERARCHY);
    if (sink == nullptr)
        return true;

    CDB_ATOM_NODE* pad = nullptr;
    if (sink->is_io_obuf()) {
        pad = CUT_ATOM_UTIL::get_atom_via_atom_oterm_iterm(sink, k_buffer_oport, k_pad_iport);
    } else if (sink->is_pseudo_diff_out()) {
        const CDB_ATOM_OTERM* extclk_oterm = sink->get_output_term_by_type(k_buffer_oport, 0);
        if (extclk_oterm == nullptr)
            extclk_oterm = sink->get_output_term_by_type(k_buffer_outbar_oport, 0);
        if (extclk_oterm == nullptr)
            l_internal_error("extclk_oterm", __LINE__);
        const CDB_ATOM_NODE* obuf = CUT_ATOM_UTIL::get_atom_via_oterm_iterm(extclk_oterm, k_obuf_iport);
        if (obuf == nullptr || !obuf->is_io_obuf())
            l_internal_error("obuf->is_io_obuf()", __LINE__);
        pad = CUT_ATOM_UTIL::get_atom_via_atom_oterm_iterm(obuf, k_buffer_oport, k_pad_iport);
    } else {
        return true;
    }
    if (pad == nullptr)
        return true;
    if (!pad->is_io_pad())
        l_internal_error("pad_atom->is_io_pad()", __LINE__);

    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_PAD_INFO* pad_info = device != nullptr ? device->get_pad_info() : nullptr;
    if (pad_info == nullptr)
        return true;
    const DEV_IO_STANDARD_DESC* desc = pad_info->get_default_desc_for_io_standard(CUT_ATOM_IO::get_atom_io_std_using_cga(pad));
    if (desc == nullptr)
        return true;
    if (!desc->is_valid_bool_enum(k_iostd_differential) || !desc->get_bool_data(k_iostd_differential))
        return true;
    if (desc->is_valid_bool_enum(k_iostd_true_differential) && desc->get_bool_data(k_iostd_true_differential))
        return true;
    l_post(MSG_CPLL::E::UNSUPPORTED_IOSTD_SETTING(pad->get_string_hpath()));
    return false;
}

bool CPLL_GEN7::set_pll_vco_freq_iopll_parameter()
{
    const std::string suffix = cfg_get_value("pll_vco_frequency_in_fpp");
    int band0 = k_default_vco_band;
    int band1 = k_default_vco_band;
    if (!suffix.empty()) {
        const auto value0 = ztl_get_translator<CDB_IOPLL_PLL_VCO_FREQ_BAND_0_ENUM>().find_value("PLL_FREQ_CLK0_" + suffix);
        const auto value1 = ztl_get_translator<CDB_IOPLL_PLL_VCO_FREQ_BAND_1_ENUM>().find_value("PLL_FREQ_CLK1_" + suffix);
        // Only a band both enumerations know is taken; otherwise both keep the default.
        if (value0 && value1) {
            band0 = *value0;
            band1 = *value1;
        }
    }

    bool ok = true;
    if (m_fpp_device == nullptr)
        return ok;
    for (const FPP_LOCATION* location : m_fpp_device->get_locations(iopll_type())) {
        for (const FPP_CELL* cell : location->get_cells()) {
            CDB_ATOM_NODE* iopll_atom = PFLOW_ENV::get()->get_atom_by_id(cell->payload());
            if (iopll_atom == nullptr)
                l_internal_error("iopll_atom != NULL", __LINE__);
            // Both fields are written even when the first write fails.
            const bool set0 = CUT_ATOM_SAFE_SET::safe_set_enum_data(iopll_atom, k_vco_band_0_field, band0, true);
            const bool set1 = CUT_ATOM_SAFE_SET::safe_set_enum_data(iopll_atom, k_vco_band_1_field, band1, true);
            ok = ok && set0 && set1;
        }
    }
    return ok;
}
