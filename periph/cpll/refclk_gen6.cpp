// The generation-6 reference-clock module: construction, the single-instance factory, the
// load-time settings, is_required with its two netlist predicates, and the design-stage hooks. The
// device model is in refclk_gen6_device.cpp.
#include "refclk_gen6.h"

#include "cpll_port_kinds.h"
#include "cpll_util.h"

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cfg/cfg.h>
#include <cut/cut_atom_util.h>
#include <dygr/dygr_place_info.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_failure.h>
#include <gen/gen_profile_bins.h>
#include <gen/mem_initializer.h>
#include <pcc/pcc_env.h>
#include <pcc/pcc_translator.h>

#include <vector>

namespace {

const MEM_INITIALIZER s_mem_initializer("CPLL");

constexpr const char* k_source = "periph/cpll/refclk_gen6";
constexpr const char* k_tag = "CPLL";

// Adds this module's source path to the report. Since it never returns, the code after each check
// can rely on the tested condition, such as dereferencing a pointer just found to be non-null.
[[noreturn]] void l_internal_error(const char* text, int line) { cpll_internal_error(text, k_source, line); }

using namespace CPLL_PORTS;
constexpr DB_OUTPUT_PORT_TYPE k_phy_clk_oport = DB_OPORT_IOPLL_PHOUT;    // 4359: to a memory interface's tile controller
constexpr DB_OUTPUT_PORT_TYPE k_cascade_oport = DB_OPORT_PLL_CASCADE_OUT; // 14863
constexpr DB_OUTPUT_PORT_TYPE k_refclk_clkout_oport = DB_OPORT_REFCLK_CLKOUT; // 388

} // namespace

// Null means the factory may make a module. The factory sets it and the module's destructor sets
// it back to null.
REFCLK_INPUT_GEN6* CPLL::s_refclk_input_gen6 = nullptr;
bool CPLL::s_cpll_force_disable_refclk_network_previously_rewired =
    cfg_is_on("cpll_force_disable_refclk_network_previously_rewired", false);
bool CPLL::s_cpll_enable_emif_refclk_sharing = cfg_is_on("cpll_enable_emif_refclk_sharing", true);

PCC_MODULE* CPLL::create_refclk_input_gen6_module()
{
    // Tested before anything is allocated, so a second call leaves the existing module untouched.
    if (s_refclk_input_gen6 != nullptr)
        l_internal_error("s_refclk_input_gen6 == NULL", __LINE__);
    // A constructor that throws frees the object again (new-expression semantics).
    auto* module = new REFCLK_INPUT_GEN6();
    // Stored only once the constructor has returned. If the constructor throws, its destructor
    // does not run to clear the pointer, but the pointer is still null and the factory can be
    // called again.
    s_refclk_input_gen6 = module;
    return module;
}

REFCLK_INPUT_GEN6::REFCLK_INPUT_GEN6()
{
    // Interning makes the symbols known to the placer; later steps and other modules look some of
    // them up by text.
    m_sym_type = FPP_SYMBOL::use("TYPE");
    m_sym_io_cluster = FPP_SYMBOL::use("IO_CLUSTER");
    m_sym_refclk_group = FPP_SYMBOL::use("REFCLK_GROUP");
    m_sym_refclk2lane = FPP_SYMBOL::use("REFCLK2LANE");
    m_sym_num_tiles = FPP_SYMBOL::use("NUM_TILES");
    m_sym_refclk_input_pin = FPP_SYMBOL::use("REFCLK_INPUT_PIN");
    m_sym_refclk_pll_group = FPP_SYMBOL::use("REFCLK_PLL_GROUP");
    m_sym_in1 = FPP_SYMBOL::use("IN1");
    m_sym_in2 = FPP_SYMBOL::use("IN2");
    m_sym_in3 = FPP_SYMBOL::use("IN3");
    m_sym_out1 = FPP_SYMBOL::use("OUT1");
    m_sym_out2 = FPP_SYMBOL::use("OUT2");
    m_sym_out3 = FPP_SYMBOL::use("OUT3");
    m_sym_up = FPP_SYMBOL::use("UP");
    m_sym_down = FPP_SYMBOL::use("DOWN");
    m_sym_clkout = FPP_SYMBOL::use("CLKOUT");
    m_sym_ref_clkin = FPP_SYMBOL::use("REF_CLKIN");
    m_sym_io_clkout = FPP_SYMBOL::use("IO_CLKOUT");
    m_sym_w0 = FPP_SYMBOL::use("W0");
    m_sym_w1 = FPP_SYMBOL::use("W1");
    m_sym_w2 = FPP_SYMBOL::use("W2");
    m_sym_w3 = FPP_SYMBOL::use("W3");
    m_sym_n = FPP_SYMBOL::use("N");
    m_sym_pll_cascade_in = FPP_SYMBOL::use("PLL_CASCADE_IN");
    m_sym_refclk_input = FPP_SYMBOL::use("REFCLK_INPUT");

    m_refclk_loc_info = std::make_unique<REFCLK_LOC_INFO>();

    // The registrations below pass symbols interned above, so they have to come after those
    // assignments.
    PCC_TRANSLATOR& translator = PCC_TRANSLATOR::get();
    translator.register_element(k_refclk_element, m_sym_refclk_input);
    translator.register_output_port(k_refclk_clkout_oport, 0, m_sym_clkout);
    translator.set_type_description(m_sym_refclk_group, "I/O PLL reference clock network");

    m_refclk_networks_built = false;
    // 2 stands for not settled yet: the first netlist scan replaces it with 0 or 1.
    m_previously_rewired = 2;
}

REFCLK_INPUT_GEN6::~REFCLK_INPUT_GEN6()
{
    m_refclk_loc_info.reset();
    // Lets the factory make another module after this one is gone.
    CPLL::s_refclk_input_gen6 = nullptr;
    m_refclk_networks.clear();
}

const std::string& REFCLK_INPUT_GEN6::name() const
{
    // A function-local static, so the returned reference stays valid even after the module is
    // deleted.
    static const std::string s_name("REFCLK_INPUT_GEN6");
    return s_name;
}

// The module's own hierarchy wins, and the place information is consulted only when there is none.
// The internal error is raised only when both sources are missing, although its text names just
// the first.
const DYGR_PLACE_BLOCK_HIERARCHY_INFO* REFCLK_INPUT_GEN6::hierarchy() const
{
    if (m_block_hierarchy_info != nullptr)
        return m_block_hierarchy_info;
    if (m_place_info == nullptr || m_place_info->get_block_hierarchy() == nullptr)
        l_internal_error("m_block_hierarchy_info != NULL", __LINE__);
    return m_place_info->get_block_hierarchy();
}

bool REFCLK_INPUT_GEN6::keyed_by_rows() const { return m_family == 28 || m_family == 29; }

CDB_ATOM_NODE* REFCLK_INPUT_GEN6::get_atom(int id)
{
    return PFLOW_ENV::get()->get_atom_by_id(static_cast<unsigned>(id));
}

// ---- is_required and its predicates ----

bool REFCLK_INPUT_GEN6::is_required()
{
    if (m_netlist == nullptr)
        return false;
    for (CDB_ATOM_NODE* atom : m_netlist->nodes(CDB_TRAVERSE_HIERARCHY)) {
        // A reference-clock atom settles the answer by itself, so the costlier connection lookups
        // below run only for I/O PLLs met before one.
        if (atom->is_refclk_input())
            return true;
        // The PLL test must stay first: both predicates raise an internal error for an atom of
        // another kind. Either one is enough, and the second is not asked when the first holds.
        if (atom->is_iopll() &&
            (is_emif_pll_without_refclk_input(atom) || is_pll_cascade_src_without_refclk_input(atom)))
            return true;
    }
    return false;
}

bool REFCLK_INPUT_GEN6::is_emif_pll_without_refclk_input(CDB_ATOM_NODE* pll_atom)
{
    if (pll_atom == nullptr)
        l_internal_error("pll_atom", __LINE__);
    if (!pll_atom->is_iopll())
        l_internal_error("pll_atom->is_iopll()", __LINE__);
    std::vector<CDB_ATOM_NODE*> sinks;
    CUT_ATOM_UTIL::get_atoms_via_atom_oterm(sinks, pll_atom, k_phy_clk_oport, 0, nullptr, CDB_TRAVERSE_HIERARCHY);
    // One tile controller among the sinks is enough: a lane, a tile controller and another lane
    // give true. With no sinks it stays false and the PLL is not counted as a memory-interface
    // PLL.
    bool drives_tile_ctrl = false;
    for (const CDB_ATOM_NODE* sink : sinks)
        drives_tile_ctrl = drives_tile_ctrl || sink->is_tile_ctrl();
    if (!drives_tile_ctrl)
        return false;
    // Whatever atom drives this input, its presence alone ends the test with false; only the
    // cascade input below looks at the driver's kind.
    if (CUT_ATOM_UTIL::get_atom_via_atom_iterm(pll_atom, k_core_refclk_iport, 0, false, nullptr,
                                               CDB_TRAVERSE_HIERARCHY) != nullptr)
        return false;
    const CDB_ATOM_NODE* driver =
        CUT_ATOM_UTIL::get_atom_via_atom_iterm(pll_atom, k_cascade_iport, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY);
    // An undriven input gives true, and so does one driven by another I/O PLL; a clock buffer or a
    // reference-clock atom gives false. The null test must come first because the others
    // dereference the driver.
    return driver == nullptr || (!driver->is_refclk_input() && !driver->is_clkbuf());
}

// Works from the input terminal rather than asking directly for the driving atom, because the port
// type of the source matters: an I/O PLL feeding this input from an output other than its cascade
// output does not count.
bool REFCLK_INPUT_GEN6::is_pll_cascade_src_without_refclk_input(CDB_ATOM_NODE* pll_atom)
{
    if (pll_atom == nullptr)
        l_internal_error("pll_atom", __LINE__);
    if (!pll_atom->is_iopll())
        l_internal_error("pll_atom->is_iopll()", __LINE__);
    const CDB_ATOM_ITERM* input = pll_atom->get_input_term_by_type(k_cascade_iport, 0);
    // The PLL may lack this terminal altogether. A terminal that exists but is undriven is a
    // separate case, caught by the null source below.
    if (input == nullptr)
        return false;
    const CDB_ATOM_OTERM* source = input->get_source(CDB_TRAVERSE_HIERARCHY);
    const CDB_ATOM_NODE* driver = source != nullptr ? source->get_atom() : nullptr;
    // A non-null driver implies a non-null source, so testing the driver first also protects the
    // port type call on the source.
    return driver != nullptr && !driver->is_refclk_input() && source->get_port_type() == k_cascade_oport &&
           driver->is_iopll();
}

// ---- Design stages ----

bool REFCLK_INPUT_GEN6::cleanup_design()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "REFCLK_INPUT_GEN6::cleanup_design");
    m_plls_needing_refclk_atom.clear();
    m_refclk_atom_types.clear();
    m_ibuf_to_refclk_atoms.clear();
    // Destroys the network records themselves, since the list owns them; pointers taken earlier
    // from refclk_networks() must not be used after this.
    m_refclk_networks.clear();
    return true;
}

// Nothing is tested at this stage, so it cannot fail; the PLL input checks belong to
// create_design.
bool REFCLK_INPUT_GEN6::pre_placement_legality_checks()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "REFCLK_INPUT_GEN6::pre_placement_legality_checks");
    return true;
}

void REFCLK_INPUT_GEN6::user_error(const FPP_FAILED_CONSTRAINT& constraint, FPP_MSG_OVERRIDE& override_message)
{
    // Looks the symbol up by its text without creating it. The constructor has interned it, so a
    // null symbol here is an internal error and not a user's mistake.
    const FPP_SYMBOL refclk_group = FPP_SYMBOL::lookup("REFCLK_GROUP");
    if (refclk_group == FPP_SYMBOL::NULL_VALUE())
        l_internal_error("REFCLK_GROUP != FPP_NULL", __LINE__);
    // The placer's own message stands; the flag tells it the failure is this module's.
    if (constraint.kind == FPP_FAILED_CONSTRAINT::LINK && constraint.cell != nullptr &&
        constraint.cell->type() == refclk_group)
        override_message.set_flag(true);
}
