// The logical PLL module: the single-instance factory, whether it is needed, the wire look-up
// tables on output clocks, the reference-clock detachment and promotion rules, the sites with
// their dedicated reference-clock routes and the cells with their clock-pin links.
#include "cpll_logical.h"

#include "cpll_util.h"

#include <amm/amm_atom_mod_utility.h>
#include <cclk/cclk_promotion_rule.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cfg/cfg.h>
#include <cga/cga_interface.h>
#include <dev/dev_global_id.h>
#include <dygr/dygr_place_info.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>
#include <fpp/fpp_resource.h>
#include <gen/gen_profile_bins.h>
#include <gen/mem_initializer.h>
#include <pcc/pcc_env.h>
#include <pcc/pcc_export.h>

#include <vector>

namespace {

// Logical PLLs are prepared stage by stage: their clocks are adjusted and given promotion rules in
// the netlist, their sites are built in the device model, and their atoms become cells in the
// design model. The device stage adds a routing edge from an I/O cluster to each PLL site, and the
// design stage adds links between the same two ports, so both stages must agree on the port
// symbols and the resource name. The device stage also expects the input buffers' locations to
// exist already, and the design stage expects cells for the atoms that drive the reference clocks.
// One module may live at a time, tracked by a static pointer that the factory sets and the
// destructor clears.
const MEM_INITIALIZER s_mem_initializer("CPLL");

constexpr const char* k_source = "periph/cpll/cpll_logical";
constexpr const char* k_tag = "CPLL";

[[noreturn]] void l_internal_error(const char* text, int line) { cpll_internal_error(text, k_source, line); }

// Host numbers of the logical PLL and of its reference-clock path.
constexpr DEV_ELEMENT_ENUM k_logical_pll_element = DEV_ELEMENT_ENUM(2922);
constexpr DB_INPUT_PORT_TYPE k_refclk_iport = DB_INPUT_PORT_TYPE(3164);
constexpr DB_INPUT_PORT_TYPE k_second_refclk_iport = DB_INPUT_PORT_TYPE(21581);
constexpr DB_OUTPUT_PORT_TYPE k_outclk_oport = DB_OUTPUT_PORT_TYPE(4550);
constexpr DEV_ELEMENT_ENUM k_ibuf_re_element = DEV_ELEMENT_ENUM(905);
constexpr unsigned k_ibuf_search_depth = 5;
constexpr DEV_ELEMENT_ENUM k_ibuf_element = DEV_ELEMENT_ENUM(646);
constexpr DB_OUTPUT_PORT_TYPE k_ibuf_oport = DB_OUTPUT_PORT_TYPE(114);
constexpr CGA_BOOL_DATA_ENUM k_no_refclk_link_field = CGA_BOOL_DATA_ENUM(647);
constexpr int k_refclk_pin_capacity = 10;

} // namespace

CPLL_LOGICAL* CPLL::s_cpll_logical = nullptr;

PCC_MODULE* CPLL::create_logical_module()
{
    // A second module while the first still lives is an internal error, not a request for the
    // existing one.
    if (s_cpll_logical != nullptr)
        l_internal_error("s_cpll_logical == NULL", __LINE__);
    // A constructor that throws frees the object again (new-expression semantics).
    auto* module = new CPLL_LOGICAL();
    // The pointer is set only after construction has succeeded, so a constructor that throws
    // leaves it null and the factory can be called again.
    s_cpll_logical = module;
    return module;
}

// The symbol is looked up once here; the device and design stages compare location and cell types
// with it.
CPLL_LOGICAL::CPLL_LOGICAL() : IO_CLUSTER(FPP_SYMBOL::use("IO_CLUSTER")) {}

// Clearing the pointer lets the factory make a new module later. Otherwise its check would fail on
// a pointer to a destroyed object.
CPLL_LOGICAL::~CPLL_LOGICAL() { CPLL::s_cpll_logical = nullptr; }

const std::string& CPLL_LOGICAL::name() const
{
    static const std::string s_name("CPLL_LOGICAL");
    return s_name;
}

// Gives callers a list of their own, so they can edit connections without standing in a netlist
// walk. Without a netlist the list is empty, and the callers' loops do nothing.
std::vector<CDB_ATOM_NODE*> CPLL_LOGICAL::logical_pll_atoms() const
{
    std::vector<CDB_ATOM_NODE*> plls;
    if (m_netlist == nullptr)
        return plls;
    for (CDB_ATOM_ITERATOR<false> it(m_netlist, CDB_TRAVERSE_HIERARCHY, false); !it.at_end(); ++it)
        if ((*it)->is_logical_pll())
            plls.push_back(*it);
    return plls;
}

// ---- Netlist stages ----

bool CPLL_LOGICAL::is_required()
{
    // This comes before the netlist test, so the environment can demand the module even when there
    // is no netlist.
    if (PCC_ENV::get()->is_all_modules_required())
        return true;
    if (m_netlist == nullptr)
        return false;
    // Stops at the first logical PLL, where logical_pll_atoms would walk the whole netlist to
    // build a list.
    for (CDB_ATOM_ITERATOR<false> it(m_netlist, CDB_TRAVERSE_HIERARCHY, false); !it.at_end(); ++it)
        if ((*it)->is_logical_pll())
            return true;
    return false;
}

bool CPLL_LOGICAL::netlist_read_assignments()
{
    if (!cfg_is_on("logical_io_insert_wireluts_at_outclks_only", false))
        return true;
    // The PLLs are taken before the first table is made, so the walk never stands where an edit
    // happens; the new cells are no logical PLLs, so the list is what a walk during the edits
    // would find.
    CPLL_UTIL::for_each_outclk_obuf_sink(
        logical_pll_atoms(),
        [this](int n, CDB_ATOM_OTERM* oterm, CDB_ATOM_ITERM* iterm) { insert_outclk_wirelut(n, oterm, iterm); },
        k_source);
    return true;
}

void CPLL_LOGICAL::insert_outclk_wirelut(int n, CDB_ATOM_OTERM* oterm, CDB_ATOM_ITERM* iterm)
{
    CPLL_UTIL::insert_outclk_wirelut(m_amm, n, oterm, iterm, k_source);
}

void CPLL_LOGICAL::disconnect_logical_pll_iterm(DB_INPUT_PORT_TYPE kind, unsigned short index)
{
    for (CDB_ATOM_NODE* pll : logical_pll_atoms()) {
        CDB_ATOM_ITERM* iterm = pll->get_input_term_by_type(kind, index);
        // PLLs that lack the terminal or have nothing connected to it are skipped. The netlist
        // editor is therefore required only when there is something to disconnect.
        if (iterm == nullptr || !iterm->is_connected(false))
            continue;
        if (m_amm == nullptr)
            l_internal_error("m_amm != NULL", __LINE__);
        m_amm->disconnect(iterm, false);
    }
}

bool CPLL_LOGICAL::netlist_legalize_without_design()
{
    // Off unless set. A PLL whose reference clock is removed here still gets a cell in
    // create_design, but no link, because that stage skips unconnected reference clocks.
    if (cfg_is_on("cpll_disconnect_tb_iopll_refclks", false)) {
        disconnect_logical_pll_iterm(k_refclk_iport, 0);
        disconnect_logical_pll_iterm(k_second_refclk_iport, 0);
    }
    // The host's clock promotion keeps the rules; the module neither keeps nor frees them.
    CCLK_PROMOTION_RULE* into_pll = CCLK_PROMOTION_RULE::create();
    into_pll->m_iport_types.insert(k_refclk_iport);
    into_pll->m_iport_elements.insert(k_logical_pll_element);
    into_pll->m_flag = true;
    into_pll->m_owner = "CPLL";
    // This assignment replaces the whole set, so the rule holds exactly this one clock type,
    // whatever the set contained before.
    into_pll->m_clock_types = {CDB_CLKBUF_CLOCK_TYPE_ENUM(-1)};

    // The second rule covers the opposite direction and is keyed on output port types. It leaves
    // the flag and the clock types as create() set them.
    CCLK_PROMOTION_RULE* out_of_pll = CCLK_PROMOTION_RULE::create();
    out_of_pll->m_oport_types.insert(k_outclk_oport);
    out_of_pll->m_oport_elements.insert(k_logical_pll_element);
    out_of_pll->m_owner = "CPLL";
    return true;
}

// ---- Device stage ----

bool CPLL_LOGICAL::create_device()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_LOGICAL::create_device");
    if (m_place_info == nullptr)
        l_internal_error("m_place_info != NULL", __LINE__);
    if (m_fpp_device == nullptr)
        l_internal_error("m_fpp_device != NULL", __LINE__);
    // Each logical PLL block on the device gets its location first, because the routing helper
    // reads the block id back from that location.
    for (const unsigned gid : m_place_info->get_block_gids(k_logical_pll_element))
        create_iopll_refclk_routing(create_location(gid));
    return true;
}

// Works backwards from the PLL's reference-clock input to the one input buffer that can feed it,
// climbs from the buffer to its I/O cluster, and then adds an edge from the cluster to the PLL.
// Each lookup must give exactly one answer: none or several is an internal error, since the edge
// would be missing or ambiguous.
void CPLL_LOGICAL::create_iopll_refclk_routing(FPP_LOCATION* pll_location)
{
    const FPP_SYMBOL bufferout = FPP_SYMBOL::use("OPORT_BUFFEROUT");
    const FPP_SYMBOL refclk_pin = FPP_SYMBOL::use("IOPLL_REFCLK_PIN");

    const unsigned iopll_gid = get_gid_from_fpp_location(pll_location);
    if (iopll_gid == DEV_ILLEGAL_GLOBAL_ID)
        l_internal_error("iopll_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
    const std::vector<unsigned> iopll_re_gid_vec = get_iport_re_gid_from_block_gid(iopll_gid, k_refclk_iport);
    if (iopll_re_gid_vec.size() != 1)
        l_internal_error("iopll_re_gid_vec.size() == 1", __LINE__);
    std::vector<unsigned> gid_vec;
    // The search starts at the PLL's input routing element and goes through its fan-in, collecting
    // matches in gid_vec. What it finds are routing elements, so the buffer's block still has to
    // be looked up from the single result.
    collect_res_in_fanin_by_port_type(iopll_re_gid_vec[0], k_ibuf_re_element, k_ibuf_search_depth, gid_vec,
                                      k_ibuf_element, k_ibuf_oport);
    if (gid_vec.size() != 1)
        l_internal_error("gid_vec.size()==1", __LINE__);
    const unsigned ibuf_re_gid = gid_vec[0];
    if (ibuf_re_gid == DEV_ILLEGAL_GLOBAL_ID)
        l_internal_error("ibuf_re_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
    const unsigned ibuf_gid = get_block_gid_from_re_gid(ibuf_re_gid, k_ibuf_element);
    if (ibuf_gid == DEV_ILLEGAL_GLOBAL_ID)
        l_internal_error("ibuf_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
    // The buffer's location must have been created before this stage reaches the PLL; a missing
    // one stops the run.
    const FPP_LOCATION* ibuf_loc = m_fpp_device->get_location_by_payload(ibuf_gid);
    if (ibuf_loc == nullptr)
        l_internal_error("ibuf_loc != NULL", __LINE__);
    const std::vector<FPP_LOCATION*> io_cluster_locs = ibuf_loc->get_ancestors_with_type(IO_CLUSTER);
    if (io_cluster_locs.size() != 1)
        l_internal_error("io_cluster_locs.size() == 1", __LINE__);
    FPP_LOCATION* io_cluster_loc = io_cluster_locs[0];

    const FPP_SYMBOL port = PCC::trans_port(k_logical_pll_element, k_refclk_iport, 0);
    FPP_RR_NODE* pll_node = pll_location->rr_node(port);
    // The node is created only when the location has none for this port, so an existing node keeps
    // its edges.
    if (pll_node == nullptr)
        pll_node = FPP_RR_NODE::create(pll_location, port, false, true);

    if (io_cluster_loc->type() != IO_CLUSTER)
        l_internal_error("io_cluster_loc->type() == IO_CLUSTER", __LINE__);
    // Each site reached from this cluster adds the resource again; what a repeat means is the
    // placer's business.
    io_cluster_loc->add_resource(
        FPP_RESOURCE::create_constant(refclk_pin, FPP_VAL(FPP_SYMBOL::NULL_VALUE()), k_refclk_pin_capacity), true);

    // PLLs reached from the same cluster share this node. The first one creates it and later ones
    // add to its fan-out, so two PLLs give one node with two edges.
    FPP_RR_NODE* cluster_node = io_cluster_loc->rr_node(bufferout);
    if (cluster_node == nullptr)
        cluster_node = FPP_RR_NODE::create(io_cluster_loc, bufferout, false, true);
    cluster_node->add_fanout(pll_node);
}

// ---- Design stage ----

bool CPLL_LOGICAL::create_design()
{
    const FPP_SYMBOL bufferout = FPP_SYMBOL::use("OPORT_BUFFEROUT");
    const FPP_SYMBOL refclk_pin = FPP_SYMBOL::use("IOPLL_REFCLK_PIN");
    // A missing design model is an error even when there is no netlist, whereas a missing netlist
    // just means there is nothing to do.
    if (m_fpp_design == nullptr)
        l_internal_error("m_fpp_design != NULL", __LINE__);
    if (m_netlist == nullptr)
        return true;
    for (CDB_ATOM_ITERATOR<false> it(m_netlist, CDB_TRAVERSE_HIERARCHY, false); !it.at_end(); ++it) {
        CDB_ATOM_NODE* atom = *it;
        if (!atom->is_logical_pll())
            continue;
        // An earlier pass over this design made the cell, its link and its requirement.
        if (m_fpp_design->cell_with_payload(atom->get_id()) != nullptr)
            continue;
        create_cell(PCC::trans<CDB_ATOM_BASIC_TYPE>(atom->get_basic_type()), atom);
        // The new cell is fetched by atom id, which also confirms that it is registered under that
        // id. The repeat check above and the source lookup below rely on the same key.
        FPP_CELL* pll_cell = m_fpp_design->cell_with_payload(atom->get_id());
        if (pll_cell == nullptr)
            l_internal_error("pll_cell != NULL", __LINE__);

        // A PLL fed through the core keeps its reference clock off the dedicated route.
        bool no_refclk_link = false;
        cga_current_interface()->get_bool_data(atom, k_no_refclk_link_field, &no_refclk_link);
        if (no_refclk_link)
            continue;
        const CDB_ATOM_ITERM* refclk = atom->get_input_term_by_type(k_refclk_iport, 0);
        // A PLL without a connected reference clock keeps its cell, and only the link and the
        // requirement are left out.
        if (refclk == nullptr || !refclk->is_connected(false))
            continue;
        const CDB_ATOM_OTERM* source_oterm = refclk->get_source(CDB_TRAVERSE_HIERARCHY);
        if (source_oterm == nullptr)
            l_internal_error("source_oterm != NULL", __LINE__);
        const CDB_ATOM_NODE* source_node = source_oterm->get_atom();
        if (source_node == nullptr)
            l_internal_error("source_node != NULL", __LINE__);
        // The driving atom must already have a cell, so the stage that makes it has to run before
        // this one. A missing cell stops the run instead of quietly dropping the link.
        const FPP_CELL* source_cell = m_fpp_design->cell_with_payload(source_node->get_id());
        if (source_cell == nullptr)
            l_internal_error("source_cell != NULL", __LINE__);

        // Only the direct parent of the source cell is examined. The cast gives null for a missing
        // parent or one that is no cell, and such a PLL goes on without a dedicated link.
        auto* cluster = dynamic_cast<FPP_CELL*>(source_cell->parent());
        if (cluster == nullptr || cluster->type() != IO_CLUSTER)
            continue;
        const FPP_SYMBOL port = PCC::trans_port(k_logical_pll_element, k_refclk_iport, 0);
        // The link starts at the cluster, not at the source cell, and uses the same two ports as
        // the edge built in create_iopll_refclk_routing.
        FPP_LINK::create(cluster, bufferout, pll_cell, port, false);
        // The requirement names the same symbol and null value as the resource the device stage
        // put on the cluster locations. Each linked PLL adds its own, so three PLLs fed from one
        // cluster leave three requirements on it.
        cluster->add_requirement(FPP_REQUIREMENT(refclk_pin, FPP_VAL(FPP_SYMBOL::NULL_VALUE()), 1, 0));
    }
    return true;
}
