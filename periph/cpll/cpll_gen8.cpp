// The generation-8 I/O PLL module: construction, the single-instance factory and the device and
// post-placement stages. The device model is in cpll_gen8_device.cpp, the netlist and design
// stages in cpll_gen8_design.cpp, rotation and the placement-dependent index in
// cpll_gen8_rotation.cpp.
#include "cpll_gen8.h"

#include "cpll_util.h"
#include "kestavon_fmt.h"
#include "msg_vdebug.h"

#include <dev/dev_die_info.h>
#include <gen/gen_profile_bins.h>
#include <gen/mem_initializer.h>

namespace {

const MEM_INITIALIZER s_mem_initializer("CPLL");

constexpr const char* k_source = "periph/cpll/cpll_gen8";
constexpr const char* k_tag = "CPLL";

[[noreturn]] void l_internal_error(const char* text, int line) { cpll_internal_error(text, k_source, line); }

} // namespace

CPLL_GEN8* CPLL::s_cpll_gen8 = nullptr;

PCC_MODULE* CPLL::create_gen8_module()
{
    if (s_cpll_gen8 != nullptr)
        l_internal_error("s_cpll_gen8 == NULL", __LINE__);
    // A constructor that throws frees the object again (new-expression semantics).
    auto* module = new CPLL_GEN8();
    s_cpll_gen8 = module;
    return module;
}

CPLL_GEN8::CPLL_GEN8()
{
    m_fbrpll_location_sym = FPP_SYMBOL::use("FBRPLL_LOCATION");
    m_zdb_ext_feedback_sym = FPP_SYMBOL::use("ZDB_EXT_FEEDBACK");
    m_zdb_ext_fbr_sym = FPP_SYMBOL::use("ZDB_EXT_FBR");
    m_zdb_ext_io_sym = FPP_SYMBOL::use("ZDB_EXT_IO");
    m_io48_iopll_location_sym = FPP_SYMBOL::use("IO48_IOPLL_LOCATION");
    m_io96_top_iopll_location_sym = FPP_SYMBOL::use("IO96_TOP_IOPLL_LOCATION");
    m_normal_ss_feedback_sym = FPP_SYMBOL::use("NORMAL_SS_FEEDBACK");
}

CPLL_GEN8::~CPLL_GEN8() { CPLL::s_cpll_gen8 = nullptr; }

bool CPLL_GEN8::create_device()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_GEN8::create_device");
    if (m_die_info == nullptr)
        l_internal_error("m_die_info != NULL", __LINE__);
    // The clock-pin and MPFE searches walk the routing-element graph, which lives in the route part.
    if (!m_die_info->is_part_loaded(DEV_DIE_PART_ROUTE)) {
        msg_vdebug_impl(2, "%s", KESTAVON::fmt_sprintf("CPLL_GEN8: Loading ROUTE info...").c_str());
        m_die_info->load_part(DEV_DIE_PART_ROUTE, "");
    }
    create_all_iopll_locations();
    connect_dedicated_clk_feedback_pins();
    connect_extclk_pins();
    create_useable_resource_for_unblacklisted_iopll_locations();
    debug_dump_device("pll_create_device");
    return true;
}

bool CPLL_GEN8::alter_device()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_GEN8::alter_device");
    remove_extclk_dft();
    create_port_rotators();
    return true;
}

bool CPLL_GEN8::post_process_legal_placement()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_GEN8::post_process_legal_placement");
    // Every step runs whatever an earlier one answered. The input rotation comes last, after the
    // merge: it moves only the connections of atoms still in the netlist (see rotate_iterms).
    const bool a = set_post_placement_and_routing_attributes();
    const bool b = set_placement_dependent_attributes();
    const bool c = set_post_placement_and_routing_attributes();
    const bool d = merge_atoms_after_placement();
    const bool e = rotate_iterms();
    return a && b && c && d && e;
}
