// The generation-6 I/O PLL module: construction, the single-instance factory and the stages.
// The device-model steps are in cpll_gen6_device.cpp, the dumps in cpll_debug_output.cpp.
#include "cpll_gen6.h"

#include "cpll_util.h"
#include "kestavon_fmt.h"
#include "msg_vdebug.h"

#include <cfg/cfg.h>
#include <dev/dev_die_info.h>
#include <dygr/dygr_place_info.h>
#include <gen/gen_profile_bins.h>
#include <gen/mem_initializer.h>
#include <pcc/pcc_translator.h>

#include <memory>

namespace {

const MEM_INITIALIZER s_mem_initializer("CPLL");

constexpr const char* k_source = "periph/cpll/cpll_gen6";
constexpr const char* k_tag = "CPLL";

[[noreturn]] void l_internal_error(const char* text, int line) { cpll_internal_error(text, k_source, line); }

} // namespace

CPLL_GEN6* CPLL::s_cpll_gen6 = nullptr;

PCC_MODULE* CPLL::create_gen6_module()
{
    if (s_cpll_gen6 != nullptr)
        l_internal_error("s_cpll_gen6 == NULL", __LINE__);
    // A constructor that throws frees the object again (new-expression semantics).
    auto* module = new CPLL_GEN6();
    s_cpll_gen6 = module;
    return module;
}

CPLL_GEN6::CPLL_GEN6()
{
    m_dump = cfg_is_on("periph_pll_module_dump", false);
    m_verbose_debug_msg = cfg_is_on("periph_pll_module_verbose_debug_msg");
    // Stored directly, not through the virtual setter: a derived module's constructor sets its own.
    m_disable_outclk_oport_rotation = cfg_is_on("cpll_disable_oport_rotation");
    m_disable_oport_rotation = cfg_is_on("cpll_disable_oport_rotation");
    m_check_a2c_constraints = true;

    // Interning makes the symbols known to the placer; later steps look some of them up by text.
    m_type_sym = FPP_SYMBOL::use("TYPE");
    m_io_cluster_sym = FPP_SYMBOL::use("IO_CLUSTER");
    m_iopll_sym = FPP_SYMBOL::use("IOPLL");
    m_io_tile_lock_id_sym = FPP_SYMBOL::use("IO_TILE_LOCK_ID");
    m_useable_iopll_sym = FPP_SYMBOL::use("USEABLE_IOPLL");
    m_all_extclk_sym = FPP_SYMBOL::use("ALL_EXTCLK");

    // The cascade and core reference-clock inputs are sources of the reference-clock selector
    // besides the four dedicated inputs: I/O PLL locations offer them as ports of their own.
    PCC_TRANSLATOR& translator = PCC_TRANSLATOR::get();
    translator.register_input_port(DEV_ELEMENT_IOPLL, DB_INPUT_PORT_TYPE(14272), FPP_SYMBOL(), FPP_SYMBOL(), false);
    translator.register_input_port(DEV_ELEMENT_IOPLL, DB_INPUT_PORT_TYPE(14261), FPP_SYMBOL(), FPP_SYMBOL(), false);
}

CPLL_GEN6::~CPLL_GEN6()
{
    // The rotators belong to cleanup_device; only the vectors' storage goes with the module.
    CPLL::s_cpll_gen6 = nullptr;
}

const std::string& CPLL_GEN6::name() const
{
    static const std::string s_name("CPLL_GEN6");
    return s_name;
}

const DYGR_PLACE_BLOCK_HIERARCHY_INFO* CPLL_GEN6::hierarchy() const
{
    if (m_block_hierarchy_info != nullptr)
        return m_block_hierarchy_info;
    if (m_place_info == nullptr || m_place_info->get_block_hierarchy() == nullptr)
        l_internal_error("m_block_hierarchy_info != NULL", __LINE__);
    return m_place_info->get_block_hierarchy();
}

FPP_SYMBOL CPLL_GEN6::iopll_type() { return PCC::trans<DEV_ELEMENT_ENUM>(DEV_ELEMENT_IOPLL); }

void CPLL_GEN6::set_disable_pll_oport_rotation(bool disable_outclk, bool disable_oport)
{
    m_disable_outclk_oport_rotation = disable_outclk;
    m_disable_oport_rotation = disable_oport;
}

// ---- Device stages ----

bool CPLL_GEN6::create_device()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_GEN6::create_device");
    if (m_die_info == nullptr)
        l_internal_error("m_die_info != NULL", __LINE__);
    // The clock-pin searches walk the routing-element graph, which lives in the route part.
    if (!m_die_info->is_part_loaded(DEV_DIE_PART_ROUTE)) {
        msg_vdebug_impl(2, "%s", KESTAVON::fmt_sprintf("CPLL_GEN6: Loading ROUTE info...").c_str());
        m_die_info->load_part(DEV_DIE_PART_ROUTE, "");
    }
    create_element_locations();
    connect_dedicated_clk_feedback_pins();
    connect_extclk_pins();
    create_useable_resource_for_unblacklisted_iopll_locations();
    debug_dump_device("pll_create_device");
    return true;
}

bool CPLL_GEN6::alter_device()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_GEN6::alter_device");
    create_port_rotators();
    remove_extclk_dft();
    debug_dump_device("pll_alter_device");
    return true;
}

bool CPLL_GEN6::cleanup_device()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_GEN6::cleanup_device");
    // Entries are cleared as they go, so that a second cleanup deletes nothing twice.
    for (PCC_PORT_ROTATION_UTIL*& rotator : m_port_rotators) {
        if (rotator != nullptr) {
            delete rotator;
            rotator = nullptr;
        }
    }
    m_port_rotators.clear();
    m_iterm_port_rotators.clear();
    m_oterm_port_rotators.clear();
    return true;
}

// ---- Design stages ----

bool CPLL_GEN6::create_design()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_GEN6::create_design");
    // Cells, links and requirements only: the atoms stay as they are.
    const IOPLL_ATOMS_SCOPE plls(*this);
    const bool result = create_atom_cells();
    create_useable_requirements_for_all_ioplls();
    debug_dump_design("pll_create_design");
    return result;
}

bool CPLL_GEN6::validate_design()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_GEN6::validate_design");
    return true;
}

bool CPLL_GEN6::alter_design()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_GEN6::alter_design");
    alter_pll_requirements();
    for (PCC_PORT_ROTATION_UTIL* rotator : m_oterm_port_rotators)
        rotator->add_placement_restrictions();
    return create_merge_group();
}

bool CPLL_GEN6::cleanup_design()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_GEN6::cleanup_design");
    return true;
}

// ---- Netlist stages ----
// netlist_read_assignments and netlist_legalize_without_design are in cpll_gen6_netlist.cpp.

// ---- Placement stages ----

bool CPLL_GEN6::pre_placement_legality_checks()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_GEN6::pre_placement_legality_checks");
    return true;
}

bool CPLL_GEN6::modify_placement()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_GEN6::modify_placement");
    return true;
}

bool CPLL_GEN6::post_process_legal_placement()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_GEN6::post_process_legal_placement");
    // Outputs the connectivity change has moved stay where it put them: the output rotators
    // neither reset nor run after it.
    const bool altered = alter_pll_connectivity();
    const bool reset = reset_port_rotators(altered);
    // The rotations run even after a failed reset, so the netlist follows as much of the
    // placement as it can.
    bool rotated = rotate_iterms();
    if (!altered)
        rotated = rotate_oterms() && rotated;
    const bool attributes = set_post_placement_and_routing_attributes();
    const bool merged = merge_atoms_after_placement();
    return reset && rotated && attributes && merged;
}
