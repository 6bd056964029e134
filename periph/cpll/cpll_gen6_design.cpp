// The generation-6 design model: one cell per I/O PLL atom with its clock-pin links and
// requirements, the port restrictions of user counter assignments, LVDS use and A2C constraints,
// and the merge groups tied to one tile-lock value each. Reports under the module's source name.
#include "cpll_gen6.h"

#include "cpll_port_kinds.h"
#include "cpll_util.h"
#include "kestavon_fmt.h"
#include "msg_vdebug.h"

#include <a2c/a2c_interface.h>
#include <acf/acf.h>
#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_oterm_sys.h>
#include <cdb/cdb_atom_term.h>
#include <cfg/cfg.h>
#include <cga/cga_interface.h>
#include <cut/cut_compare_atoms.h>
#include <dbcm/dbcm_bundle.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_resource.h>
#include <gen/mem_initializer.h>
#include <hdb/hdb_derived_option.h>
#include <pcc/pcc_export.h>
#include <pcc/pcc_merge_atom_groups.h>
#include <pcc/pcc_translator.h>
#include <u2b2/u2b2_port_map_interface.h>

#include <algorithm>
#include <memory>

namespace {

// Turns the netlist's I/O PLL atoms into design cells and then narrows where those cells and their
// ports may go, by adding requirements and port restrictions to them. Cells have to exist first,
// because the later steps find them through the atom's id or by walking the design's cells. One
// pass fixes ports against rotation, another reads user assignments, LVDS use and A2C mappings,
// and the merge step ties each I/O PLL cell to its group's number. The rotation-disable flags and
// the A2C check flag are members that steer several of these steps, so their values must be
// settled before the passes run.
const MEM_INITIALIZER s_mem_initializer("CPLL");

constexpr const char* k_source = "periph/cpll/cpll_gen6";

// Does not return, so callers can use a pointer directly after its null check without an else
// branch.
[[noreturn]] void l_internal_error(const char* text, int line) { cpll_internal_error(text, k_source, line); }

// The finished text goes in as the argument of "%s", so a percent sign inside an instance or cell
// name is not read as a format.
void l_debug(const std::string& line) { msg_vdebug_impl(2, "%s", line.c_str()); }

// The element kinds whose atoms may merge into one I/O PLL.
constexpr DEV_ELEMENT_ENUM PLL_MERGEABLE_ELEMENT_TYPES[] = {DEV_ELEMENT_IOPLL};

using namespace CPLL_PORTS;   // the kinds the generation files share
// Serves both as the number of output-clock ports and as the number of counters they can rotate
// to, so valid indices for either are 0 to 8.
constexpr unsigned short k_outclk_count = 9;
constexpr unsigned short k_refclk_count = 4;
constexpr unsigned short k_lvds_counters = 4;   // an LVDS clock needs the first four counters free
constexpr unsigned k_outclk_assignment = 1192;
constexpr int k_compensation_mode_lvds = 8;

// The output ports kept from rotation by each disable flag, in the order they are restricted.
const std::pair<DB_OUTPUT_PORT_TYPE, unsigned short> k_outclk_rotation_ports[] = {
    {k_outclk_oport, 0}, {k_outclk_oport, 1}, {k_outclk_oport, 2},   {k_outclk_oport, 3},
    {k_outclk_oport, 4}, {k_outclk_oport, 5}, {k_outclk_oport, 6},   {k_outclk_oport, 7},
    {k_outclk_oport, 8}, {k_lvds_clk_oport, 0}, {k_loaden_oport, 0}, {k_lvds_clk_oport, 1},
    {k_loaden_oport, 1},
};
// The LVDS clock and load-enable ports stand in both tables, so either flag alone keeps them from
// rotating. The plain output clocks depend on the first flag only, and the external clocks on the
// second only.
const std::pair<DB_OUTPUT_PORT_TYPE, unsigned short> k_other_rotation_ports[] = {
    {k_lvds_clk_oport, 0}, {k_loaden_oport, 0}, {k_extclk_oport, 0},
    {k_lvds_clk_oport, 1}, {k_loaden_oport, 1}, {k_extclk_oport, 1},
};

// The sources the reference-clock selector can take, in the order they are restricted.
const std::pair<DB_INPUT_PORT_TYPE, unsigned short> k_refclk_sources[] = {
    {k_refclk_iport, 0},      {k_refclk_iport, 1},  {k_refclk_iport, 2},
    {k_refclk_iport, 3},      {k_core_refclk_iport, 0}, {k_cascade_iport, 0},
};

// The symbol is built for the I/O PLL type and serves in two roles: as the port being restricted
// and as the counter position it is kept away from.
FPP_SYMBOL l_oport(DB_OUTPUT_PORT_TYPE port, unsigned short index)
{
    return PCC::trans_port(PCC::trans<DEV_ELEMENT_ENUM>(DEV_ELEMENT_IOPLL), port, index);
}

FPP_SYMBOL l_iport(DB_INPUT_PORT_TYPE port, unsigned short index)
{
    return PCC::trans_port(PCC::trans<DEV_ELEMENT_ENUM>(DEV_ELEMENT_IOPLL), port, index);
}

// The user's output-counter assignment of an output-clock terminal, -1 when there is none.
int l_outclk_assignment(const CDB_ATOM_OTERM* oterm, DEV_FAMILY_ENUM family)
{
    // The variable is looked up only for a family that has it; for other families the clock counts
    // as unassigned.
    if (!acf_variable_includes_family(k_outclk_assignment, family))
        return -1;
    const HDB_OPTION_VALUE* option =
        HDB_DERIVED_OPTION<ACF_VALUE_TYPE_ENUM(4), ACF_VALUE_TYPE_ENUM(0)>::get_single_option(
            oterm->get_instance_name(), k_outclk_assignment, true);
    // Counter 0 is a real choice, so callers must compare with -1 and not test for zero.
    return option != nullptr ? option->get_value() : -1;
}

// A terminal without an instance name gives an empty string, so the debug line can be built
// without a check at the caller.
std::string l_instance_text(const CDB_ATOM_OTERM* oterm)
{
    const HDB_INSTANCE_NAME* name = oterm->get_instance_name();
    return name != nullptr ? name->get_hierarchy_path() : std::string();
}

// Accepts null, which lets callers pass the result of a port lookup straight in: a port the atom
// lacks is treated like an unconnected one.
bool l_connected(const CDB_ATOM_OTERM* oterm) { return oterm != nullptr && cdb_is_connected(oterm, CDB_TRAVERSE_HIERARCHY); }

} // namespace

// ---- Cells ----

bool CPLL_GEN6::create_atom_cells()
{
    int count = 0;
    for (CDB_ATOM_NODE* atom : iopll_atoms()) {
        const FPP_SYMBOL type = PCC::trans<CDB_ATOM_BASIC_TYPE>(atom->get_basic_type());
        ++count;
        // The cell must be made before the calls below, since they look it up by the atom's id and
        // some stop with an internal error when it is missing. The pin cells must be in the design
        // by now too: a pin without a cell is passed over silently and gets no link.
        create_cell(type, atom);
        create_links_between_all_dedicated_clk_pins_and_iopll(atom);
        create_links_between_extclk_pin_and_iopll(atom, 0);
        create_links_between_extclk_pin_and_iopll(atom, 1);
        create_links_between_zdbfb_pin_and_iopll(atom, 0);
        add_pll_requirements(atom);
    }
    l_debug(KESTAVON::fmt_sprintf("CPLL_GEN6: Created %d cells from IOPLL atoms", count));
    // A netlist without I/O PLL atoms is no failure: the result is still true and the message
    // reports 0 cells.
    return true;
}

void CPLL_GEN6::add_pll_requirements(CDB_ATOM_NODE* pll)
{
    if (m_fpp_design == nullptr)
        l_internal_error("m_fpp_design != NULL", __LINE__);
    FPP_CELL* pll_cell = m_fpp_design->cell_with_payload(pll->get_id());
    if (pll_cell == nullptr)
        l_internal_error("pll_cell != NULL", __LINE__);
    // A port restricted from the source rotator stays where the netlist connects it.
    const FPP_SYMBOL source_rotator = PCC_PORT_ROTATION_UTIL::source_rotator();
    // With this flag set, alter_pll_requirements skips its own output-clock restrictions, the
    // user's assignments and the A2C output mappings included, because the clocks no longer rotate
    // and have no counter to choose.
    if (m_disable_outclk_oport_rotation)
        for (const auto& [port, index] : k_outclk_rotation_ports)
            pll_cell->add_port_restriction(l_oport(port, index), source_rotator, 0);
    if (m_disable_oport_rotation)
        for (const auto& [port, index] : k_other_rotation_ports)
            pll_cell->add_port_restriction(l_oport(port, index), source_rotator, 0);
}

// Each I/O PLL cell asks for one unit of the usable symbol. The device model gives one unit to
// enabled locations only, so this pairing keeps cells off disabled ones; the two symbols must stay
// the same.
void CPLL_GEN6::create_useable_requirements_for_all_ioplls()
{
    for (CDB_ATOM_NODE* atom : iopll_atoms()) {
        // A missing design is folded into a null cell here, so both cases end in the one check
        // below.
        FPP_CELL* pll_cell = m_fpp_design != nullptr ? m_fpp_design->cell_with_payload(atom->get_id()) : nullptr;
        if (pll_cell == nullptr)
            l_internal_error("pll_cell != NULL", __LINE__);
        pll_cell->add_requirement(FPP_REQUIREMENT(m_useable_iopll_sym, FPP_VAL(), 1, 0));
    }
}

// ---- Port restrictions ----

void CPLL_GEN6::alter_pll_requirements()
{
    if (m_fpp_design == nullptr)
        l_internal_error("m_fpp_design != NULL", __LINE__);
    const FPP_SYMBOL iopll = PCC::trans<DEV_ELEMENT_ENUM>(DEV_ELEMENT_IOPLL);

    for (FPP_CELL* cell : m_fpp_design->cells()) {
        if (cell == nullptr)
            l_internal_error("cell != NULL", __LINE__);
        // Other cell types leave before the atom lookup, because a cell without an atom is treated
        // as an error from there on.
        if (cell->type() != iopll)
            continue;
        CDB_ATOM_NODE* atom = PCC::atom_from_cell(cell);
        if (atom == nullptr)
            l_internal_error("atom != NULL", __LINE__);

        // Counters the user chose, and the counters an LVDS clock needs for itself.
        if (!m_disable_outclk_oport_rotation) {
            // Unconnected output clocks are left unrestricted, as there is nothing to keep on a
            // particular counter.
            for (unsigned short i = 0; i < k_outclk_count; ++i) {
                const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(k_outclk_oport, i);
                if (!l_connected(oterm))
                    continue;
                l_debug(KESTAVON::fmt_sprintf("Checking %s for relinking based on output clock restriction",
                                              l_instance_text(oterm).c_str()));
                // The two outcomes are exclusive: an assigned clock is held to its counter whether
                // or not LVDS is in use, and only an unassigned one is tested for the LVDS rule.
                const int v = l_outclk_assignment(oterm, get_family_code());
                if (v == -1) {
                    // With LVDS clock 0 connected and the compensation mode not LVDS, an
                    // unassigned output clock is barred from counters 0 to 3, which leaves it 4 to
                    // 8.
                    if (l_connected(atom->get_output_term_by_type(k_lvds_clk_oport, 0))) {
                        ZTL_ENUM_TYPE<CDB_PLL_COMPENSATION_MODE_ENUM> mode;
                        const bool read =
                            cga_current_interface()->get_enum_data(atom, CGA_ENUM_PLL_COMPENSATION_MODE, &mode);
                        // A failed read counts as a mode other than LVDS, so the counters are
                        // reserved in that case too. The order of the test matters, since the mode
                        // value is looked at only after a successful read.
                        if (!read || mode.get_int_value() != k_compensation_mode_lvds)
                            for (unsigned short j = 0; j < k_lvds_counters; ++j)
                                cell->add_port_restriction(l_oport(k_outclk_oport, i), l_oport(k_outclk_oport, j), 0);
                    }
                } else {
                    // Choosing a counter means forbidding the others: for an assignment of 3, the
                    // clock is restricted from 0, 1, 2 and 4 to 8, and 3 remains.
                    for (unsigned short j = 0; j < k_outclk_count; ++j)
                        if (int(j) != v)
                            cell->add_port_restriction(l_oport(k_outclk_oport, i), l_oport(k_outclk_oport, j), 0);
                }
            }
        }

        // Ports the configuration side has already tied (A2C). The first PLL without constraints
        // turns the check off for every later PLL.
        const A2C_INTERFACE* a2c_interface = A2C_INTERFACE::get_instance();
        if (a2c_interface == nullptr)
            l_internal_error("a2c_interface != NULL", __LINE__);
        // The flag is a member and is not set again in this pass, so the order of the cells
        // decides which PLLs still see it on.
        if (m_check_a2c_constraints && !a2c_interface->atom_has_a2c_constraints(*atom))
            m_check_a2c_constraints = false;
        const bool revisit = cfg_is_on("cpll_revisit_iopll_counter_rotation");
        const DBCM_BUNDLE* bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
        // With the option on, a PLL uses the mappings if it cannot be modified or if the flag is
        // still set; with it off, its own constraints decide. Either way a bundle is needed,
        // because the port map comes from it.
        const bool mapped = revisit ? bundle != nullptr && (!atom->is_modifiable() || m_check_a2c_constraints)
                                    : bundle != nullptr && a2c_interface->atom_has_a2c_constraints(*atom);
        // Only the A2C part is skipped; restrictions added above for this cell stay in force.
        if (!mapped)
            continue;

        U2B2_PORT_MAP_DB* port_map_db = bundle->get_port_map_db();
        if (port_map_db == nullptr)
            l_internal_error("port_map_db", __LINE__);
        const U2B2_PORT_MAP_INTERFACE* port_map_iface = U2B2_PORT_MAP_INTERFACE::get_instance(port_map_db, nullptr);
        if (port_map_iface == nullptr)
            l_internal_error("port_map_iface", __LINE__);

        // The mappings are asked for only when the atom has some, and outputs are left alone when
        // their rotation is already disabled.
        if (!m_disable_outclk_oport_rotation && port_map_iface->has_a2c_oterm_mapping(atom)) {
            for (unsigned short i = 0; i < k_outclk_count; ++i) {
                const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(k_outclk_oport, i);
                if (!l_connected(oterm))
                    continue;
                const U2B2_A2C_PORT to = port_map_iface->get_a2c_oterm_mapping(atom, oterm);
                l_debug(KESTAVON::fmt_sprintf("for pll %s, found an A2C restriction from for outclk index %d to index %d",
                                              cell->user_cname(true), int(i), int(to.index)));
                // A clock at index 2 mapped to index 5 is restricted from 0 to 4 and from 6 to 8.
                // The forbidden ports are built from the mapped port type, so that type and index
                // are read together.
                for (unsigned short j = 0; j < k_outclk_count; ++j)
                    if (j != to.index)
                        cell->add_port_restriction(l_oport(k_outclk_oport, i),
                                                   l_oport(DB_OUTPUT_PORT_TYPE(to.port_type), j), 0);
            }
        }

        if (port_map_iface->has_a2c_iterm_mapping(atom)) {
            // Restricts the input from every source of the selector but the one it is mapped to.
            auto restrict_input = [&](DB_INPUT_PORT_TYPE port, unsigned short index, const std::string& debug_format,
                                      bool with_index) {
                // An absent or unconnected input returns before the mapping is queried, so it gets
                // neither a message nor a restriction.
                const CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(port, index);
                if (iterm == nullptr || !iterm->is_connected(false))
                    return;
                const U2B2_A2C_PORT to = port_map_iface->get_a2c_iterm_mapping(atom, iterm);
                // The number of arguments has to match the format: the reference-clock text has
                // places for both indices, while the other two texts have index 0 written in and
                // take only the target.
                l_debug(with_index ? KESTAVON::fmt_sprintf(debug_format.c_str(), cell->user_cname(true), int(index),
                                                           int(to.index))
                                   : KESTAVON::fmt_sprintf(debug_format.c_str(), cell->user_cname(true), int(to.index)));
                for (const auto& [source_port, source_index] : k_refclk_sources) {
                    // The core reference clock and the cascade input have a single entry each in
                    // the source table, so the port type alone identifies them and the mapped
                    // index is ignored. Reference clocks must match in both: input 1 mapped to
                    // reference clock 3 is restricted from reference clocks 0, 1 and 2, from the
                    // core reference clock and from the cascade input.
                    const bool single = source_port == k_core_refclk_iport || source_port == k_cascade_iport;
                    const bool is_mapped = int(source_port) == to.port_type && (single || source_index == to.index);
                    if (!is_mapped)
                        cell->add_port_restriction(l_iport(port, index), l_iport(source_port, source_index), 0);
                }
            };
            for (unsigned short i = 0; i < k_refclk_count; ++i)
                restrict_input(k_refclk_iport, i, "for pll %s, found an A2C restriction from for refclk index %d to index %d",
                               true);
            restrict_input(k_core_refclk_iport, 0,
                           "for pll %s, found an A2C restriction from for CORE_REFCLK index 0 to index %d", false);
            restrict_input(k_cascade_iport, 0,
                           "for pll %s, found an A2C restriction from for PLL_CASCADE_IN index 0 to index %d", false);
        }
    }
}

// ---- Merge groups ----

bool CPLL_GEN6::create_merge_group()
{
    // The groups live only for this step; their effect stays in the cells' merge groups and
    // tile-lock requirements.
    auto compare = std::make_unique<CUT_BRASMOREV_PLL_MERGE_LEGALITY>();
    // The groups receive a bare pointer to the comparison object, which stays owned here, so the
    // groups are released first below.
    auto groups = std::make_unique<PCC_MERGE_ATOM_GROUPS>(
        "IOPLL", compare.get(), std::begin(PLL_MERGEABLE_ELEMENT_TYPES), std::end(PLL_MERGEABLE_ELEMENT_TYPES));
    // Atoms have to be loaded before the next call, which asks the groups for a requirement on
    // each mergeable cell.
    groups->add_atoms_from_design(m_netlist);
    add_requirements_on_mergeable_cells(*groups);
    groups.reset();
    compare.reset();
    return true;
}

void CPLL_GEN6::add_requirements_on_mergeable_cells(const PCC_MERGE_ATOM_GROUPS& groups)
{
    // The symbol must already exist. The device model offers it on I/O PLL locations as a range
    // starting at 0, and the cells here ask for their group's number within that range.
    const FPP_SYMBOL io_tile_lock_id = FPP_SYMBOL::lookup("IO_TILE_LOCK_ID");
    if (io_tile_lock_id.is_null())
        l_internal_error("IO_TILE_LOCK_ID != FPP_NULL", __LINE__);
    if (m_fpp_design == nullptr)
        l_internal_error("m_fpp_design != NULL", __LINE__);
    const FPP_SYMBOL iopll = PCC::trans<DEV_ELEMENT_ENUM>(DEV_ELEMENT_IOPLL);

    for (DEV_ELEMENT_ENUM element : PLL_MERGEABLE_ELEMENT_TYPES) {
        const FPP_SYMBOL type = PCC::trans<DEV_ELEMENT_ENUM>(element);
        for (FPP_CELL* cell : m_fpp_design->cells()) {
            // This comes before the tile-lock requirement because that one reads the cell's merge
            // group. Two cells in group 7 then both ask for value 7, while a cell in group 8 asks
            // for another value.
            if (cell->type() == type)
                groups.add_requirement(cell, true);
            // Cells of one group must land on one tile-lock value, i.e. one location.
            if (cell->type() == iopll)
                cell->add_requirement(FPP_REQUIREMENT(io_tile_lock_id, FPP_VAL(cell->merge_group()), 1, 0));
        }
    }

    // A second pass over the finished cells checks the result and collects distinct group numbers:
    // cells in groups 4, 4 and 9 give a count of 2.
    std::vector<int> numbers;
    for (DEV_ELEMENT_ENUM element : PLL_MERGEABLE_ELEMENT_TYPES) {
        const FPP_SYMBOL type = PCC::trans<DEV_ELEMENT_ENUM>(element);
        for (const FPP_CELL* cell : m_fpp_design->cells()) {
            if (cell->type() != type)
                continue;
            // Here -1 means that no group was set. It is an error for a mergeable cell, since its
            // tile-lock requirement has by then been made from that number.
            if (cell->merge_group() == -1)
                l_internal_error(KESTAVON::fmt_sprintf("Mergeable cell %s %d is not part of a merge group constraint! (%s)",
                                                       type.c_str(), int(cell->id()), cell->name().c_str())
                                     .c_str(),
                                 __LINE__);
            l_debug(KESTAVON::fmt_sprintf("CPLL_GEN6:: Cell %s %d  has merge group (%s) value: %d", type.c_str(),
                                          int(cell->id()), cell->name().c_str(), cell->merge_group()));
            if (std::find(numbers.begin(), numbers.end(), cell->merge_group()) == numbers.end())
                numbers.push_back(cell->merge_group());
        }
    }
    m_num_merge_groups = uint32_t(numbers.size());
    l_debug(KESTAVON::fmt_sprintf("CPLL_GEN6: There were %d merge groups used!", int(m_num_merge_groups)));

    if (m_verbose_debug_msg) {
        l_debug("CPLL_GEN6::add_requirements_on_mergeable_cells -- in creating requirements");
        groups.print_debug_msgs();
    }
}
