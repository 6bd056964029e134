// The IO96B-bank I/O PLL module of generation-9 devices: cascade and feedback sites, the fabric
// PLL's routing-node mark, the requirements and port restrictions of cascading and feedback PLLs,
// the cascade output check and the promotion rules.
#include "cpll_io96_gen9.h"

#include "cpll_common_gen9_util.h"
#include "cpll_port_kinds.h"
#include "cpll_util.h"
#include "cpll_util_legality.h"

#include <cfg/cfg.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cga/cdb_atom_dynamic.h>
#include <dygr/dygr_place_block_hierarchy_info.h>
#include <dygr/dygr_place_info.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>
#include <fpp/fpp_resource.h>
#include <gen/gen_profile_bins.h>
#include <gen/mem_initializer.h>
#include <pcc/pcc_translator.h>

#include <optional>

namespace {

// Describes to the placer what cascading and feedback I/O PLLs of IO96 blocks need. create_device
// marks sites and routing nodes with symbols interned by the constructor, and create_design puts
// requirements and port restrictions with the same symbols on the PLL cells, so the two stages
// only work as a pair. The netlist stages stand apart from that: one checks the cascade outputs of
// the PLL atoms, the other sets up clock promotion rules, with get_io_ip_refclks collecting the
// terminals for the last of them.
const MEM_INITIALIZER s_mem_initializer("CPLL");

constexpr const char* k_source = "periph/cpll/cpll_io96_gen9";
constexpr const char* k_tag = "CPLL";

[[noreturn]] void l_internal_error(const char* text, int line) { cpll_internal_error(text, k_source, line); }

// Read once when the library is loaded. On, the EMIF and LVDS reference clocks get no promotion
// rule of their own.
const bool enable_refclk0_routing_via_core = cfg_is_on("enable_refclk0_routing_via_core", false);

using CPLL_GEN9_UTIL::port_kind;

// Ports are given by name here and the table is walked in order by
// netlist_legalize_without_design, so a further output-to-input rule needs just another row.
const CPLL_GEN9_UTIL::PROMOTION_RULE_ROW k_promotion_rules[] = {
    {"DB_OPORT_OUT_CLK", "DB_IPORT_REF_CLK0", true, false},
    {"DB_OPORT_OUT_CLK", "DB_IPORT_REF_CLK1", true, false},
};

// Output clocks 0 to 6; together with two reference clocks and the cascade output this makes the
// ten ports marked in create_device.
constexpr unsigned short k_out_clk_count = 7;

// Yields the parameter's value as a symbol, which is why callers compare it with the .sym() of a
// named mode.
ZSYM l_enum(CDB_ATOM_NODE* atom, const ZSYM& parameter)
{
    return CDB_ATOM_DYNAMIC::of(atom)->get_enum_parameter_value(parameter);
}

} // namespace

PCC_MODULE* CPLL::create_io96_gen9_module()
{
    // A constructor that throws frees the object again (new-expression semantics).
    return new CPLL_IO96_GEN9();
}

CPLL_IO96_GEN9::CPLL_IO96_GEN9()
{
    // Interned once per module, so that a mark on a site and the requirement on a cell cannot
    // drift apart in spelling.
    m_zdb_ext_feedback_sym = FPP_SYMBOL::use("ZDB_EXT_FEEDBACK");
    m_can_cascade_sym = FPP_SYMBOL::use("CAN_CASCADE");
    m_fbrpll_sym = FPP_SYMBOL::use("FBRPLL");
    m_io_cluster_sym = FPP_SYMBOL::use("IO_CLUSTER");
}

const std::string& CPLL_IO96_GEN9::name() const
{
    static const std::string s_name("CPLL_IO96_GEN9");
    return s_name;
}

// Walks the I/O PLLs block by block. Their locations must exist already: this stage adds marks but
// creates no location.
bool CPLL_IO96_GEN9::create_device()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_IO96_GEN9::create_device");
    if (m_place_info == nullptr)
        l_internal_error("m_place_info != NULL", __LINE__);
    if (m_fpp_device == nullptr)
        l_internal_error("m_fpp_device != NULL", __LINE__);
    if (m_block_hierarchy_info == nullptr)
        l_internal_error("m_block_hierarchy_info != NULL", __LINE__);
    // The element is resolved by name at run time; an unknown name stops here rather than leaving
    // the sites unmarked.
    const std::optional<DEV_ELEMENT_ENUM> io96 = dsym_symbol_to_enum<DEV_ELEMENT_ENUM>(CPLL_UTIL::IO96);
    if (!io96)
        l_internal_error("this->is_initialized()", __LINE__);
    // The mark has the null value, and the requirements in create_design ask for that same null
    // value.
    const auto mark = [](FPP_LOCATION* location, FPP_SYMBOL symbol) {
        location->add_resource(FPP_RESOURCE::create_simple(symbol, FPP_SYMBOL::NULL_VALUE(), 1, 1), true);
    };

    // The fabric PLL's ten ports: its two reference-clock inputs, its seven output clocks and its
    // cascade output.
    PCC_TRANSLATOR& translator = PCC_TRANSLATOR::get();
    // Translated once before the walk, since the port symbols are the same for each fabric PLL.
    std::vector<FPP_SYMBOL> fabric_ports = {
        translator.port_symbol(port_kind<DB_INPUT_PORT_TYPE>(CPLL_UTIL::DB_IPORT_REF_CLK0, k_source), 0),
        translator.port_symbol(port_kind<DB_INPUT_PORT_TYPE>(CPLL_UTIL::DB_IPORT_REF_CLK1, k_source), 0)};
    const DB_OUTPUT_PORT_TYPE out_clk = port_kind<DB_OUTPUT_PORT_TYPE>("DB_OPORT_OUT_CLK", k_source);
    for (unsigned short i = 0; i < k_out_clk_count; ++i)
        fabric_ports.push_back(translator.port_symbol(out_clk, i));
    fabric_ports.push_back(translator.port_symbol(port_kind<DB_OUTPUT_PORT_TYPE>("DB_OPORT_OUT_CLK_CASCADE", k_source), 0));

    for (const unsigned io96_gid : m_place_info->get_block_gids(*io96)) {
        std::vector<unsigned> plls;
        // A block without I/O PLLs leaves the list empty and is passed over without an error.
        m_block_hierarchy_info->get_child_blocks(io96_gid, CPLL_PORTS::k_iopll_element, &plls, true);
        for (const unsigned id : plls) {
            FPP_LOCATION* pll_location = m_fpp_device->get_location_by_payload(id);
            if (pll_location == nullptr)
                l_internal_error("pll_location", __LINE__);
            // Comes before the test for the bank, so the fabric PLL can take part in a cascade as
            // well.
            mark(pll_location, m_can_cascade_sym);
            // Whatever is not an I/O-bank PLL is treated as the block's fabric PLL: it gets no
            // feedback mark and must have all ten port nodes, or the build stops.
            if (CPLL_UTIL::is_gid_io96_io_bank_pll(id, m_block_hierarchy_info, m_place_info)) {
                mark(pll_location, m_zdb_ext_feedback_sym);
                continue;
            }
            for (const FPP_SYMBOL port : fabric_ports) {
                FPP_RR_NODE* rr_node = pll_location->rr_node(port);
                if (rr_node == nullptr)
                    l_internal_error("rr_node", __LINE__);
                // The attribute sits on single nodes, not on the location, because the
                // restrictions in create_design are set per port.
                rr_node->add_attribute(m_fbrpll_sym);
            }
        }
    }
    return true;
}

bool CPLL_IO96_GEN9::alter_device()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_IO96_GEN9::alter_device");
    return true;
}

// Turns the compensation and cascade modes of each PLL atom into conditions on its cell. A PLL may
// get both kinds of requirement, one of them or none. The cells must have been created before.
bool CPLL_IO96_GEN9::create_design()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_IO96_GEN9::create_design");
    PCC_TRANSLATOR& translator = PCC_TRANSLATOR::get();
    const FPP_SYMBOL ref_clk0 =
        translator.port_symbol(port_kind<DB_INPUT_PORT_TYPE>(CPLL_UTIL::DB_IPORT_REF_CLK0, k_source), 0);
    const FPP_SYMBOL ref_clk1 =
        translator.port_symbol(port_kind<DB_INPUT_PORT_TYPE>(CPLL_UTIL::DB_IPORT_REF_CLK1, k_source), 0);
    CPLL_GEN9_UTIL::for_each_iopll(m_netlist, k_source, [&](CDB_ATOM_NODE* atom) {
        FPP_CELL* cell = CPLL_GEN9_UTIL::pll_cell(m_fpp_design, atom, k_source);
        const ZSYM compensation = l_enum(atom, CPLL_UTIL::COMPENSATION_MODE);
        // Of the sites this module marks, the I/O-bank ones alone carry this resource, so the
        // requirement keeps these PLLs off the fabric PLL.
        if (compensation == CPLL_UTIL::COMPENSATION_MODE_ZDB.sym() ||
            compensation == CPLL_UTIL::COMPENSATION_MODE_EXT_FB.sym())
            cell->add_requirement(FPP_REQUIREMENT(m_zdb_ext_feedback_sym, FPP_SYMBOL::NULL_VALUE(), 1, 0));
        if (l_enum(atom, CPLL_UTIL::CASCADE_MODE) != CPLL_UTIL::CASCADE_MODE_STANDALONE.sym()) {
            cell->add_requirement(FPP_REQUIREMENT(m_can_cascade_sym, FPP_SYMBOL::NULL_VALUE(), 1, 0));
            // The fabric site also has the cascade mark, so the requirement alone would admit it.
            // The restriction on both reference clocks is what holds a cascading PLL off the
            // fabric PLL's inputs. Turning the setting on lifts the restriction but leaves the
            // requirement.
            if (!cfg_is_on("cpll_allow_illegal_cascade_configuration", false)) {
                cell->add_port_restriction(ref_clk0, m_fbrpll_sym, 1);
                cell->add_port_restriction(ref_clk1, m_fbrpll_sym, 1);
            }
        }
    });
    return true;
}

bool CPLL_IO96_GEN9::alter_design()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_IO96_GEN9::alter_design");
    return true;
}

bool CPLL_IO96_GEN9::netlist_read_assignments()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_IO96_GEN9::netlist_read_assignments");
    // Goes from true to false and not back. The walk carries on after a failure, so one run
    // reports the PLLs that fail together.
    bool result = true;
    CPLL_GEN9_UTIL::for_each_iopll(m_netlist, k_source, [&](CDB_ATOM_NODE* atom) {
        if (!CPLL_UTIL_LEGALITY::core_cascade_outclk_connectivity_check(atom))
            result = false;
    });
    return result;
}

// Creates the rules from the table first, whatever the setting; the setting decides just about the
// extra rule for the memory and LVDS reference clocks. The answer is true on each path.
bool CPLL_IO96_GEN9::netlist_legalize_without_design()
{
    for (const auto& row : k_promotion_rules)
        CPLL_GEN9_UTIL::create_promotion_rule(row, k_source);
    // Leaves before the terminals are collected, so the netlist walk is skipped too.
    if (enable_refclk0_routing_via_core)
        return true;
    const std::vector<CDB_ATOM_ITERM*> refclks = get_io_ip_refclks();
    // Tested before the rule is created: otherwise a rule without terminals would be left behind.
    if (refclks.empty())
        return true;
    CCLK_PROMOTION_RULE* rule = CCLK_PROMOTION_RULE::create();
    // One rule covers the collected terminals together, rather than one rule for each PLL.
    rule->m_iterms.insert(refclks.begin(), refclks.end());
    rule->m_clock_types = {CDB_CLKBUF_CLOCK_TYPE_ANY};
    rule->m_flag = false;
    rule->m_owner = "CPLL";
    return true;
}

// Selects by the protocol mode of the PLL. Just input 0 of the first reference-clock port is
// taken; a second reference clock of such a PLL does not enter the list.
std::vector<CDB_ATOM_ITERM*> CPLL_IO96_GEN9::get_io_ip_refclks()
{
    const DB_INPUT_PORT_TYPE ref_clk0 = port_kind<DB_INPUT_PORT_TYPE>(CPLL_UTIL::DB_IPORT_REF_CLK0, k_source);
    std::vector<CDB_ATOM_ITERM*> refclks;
    CPLL_GEN9_UTIL::for_each_iopll(m_netlist, k_source, [&](CDB_ATOM_NODE* atom) {
        const ZSYM protocol = l_enum(atom, CPLL_UTIL::PROTOCOL_MODE);
        // Returning here leaves the walk's callback for this atom only; the walk goes on with the
        // next PLL.
        if (protocol != CPLL_UTIL::PROTOCOL_MODE_EMIF_MODE.sym() && protocol != CPLL_UTIL::PROTOCOL_MODE_LVDS_MODE.sym())
            return;
        // Connected or not: the rule names the PLL's input, whatever drives it.
        if (CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(ref_clk0, 0))
            refclks.push_back(iterm);
    });
    return refclks;
}

bool CPLL_IO96_GEN9::post_process_legal_placement()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_IO96_GEN9::post_process_legal_placement");
    return true;
}
