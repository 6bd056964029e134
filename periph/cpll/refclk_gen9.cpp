// The reference-tree module of IO96B I/O PLLs: the module, its factory and its stages; the device
// model, the restrictions and the atom insertion follow in that order.
#include "refclk_gen9.h"

#include "cpll_util.h"
#include "kestavon_fmt.h"
#include "msg_vdebug.h"

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cfg/cfg.h>
#include <cga/cdb_atom_dynamic.h>
#include <cut/cut_atom_util.h>
#include <dsym/dsym.h>
#include <dygr/dygr_place_info.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>
#include <fpp/fpp_resource.h>
#include <fpp/fpp_route.h>
#include <gen/gen_profile_bins.h>
#include <gen/mem_initializer.h>
#include <hdb/hdb_derived_option.h>
#include <hdb/hdb_instance_name.h>
#include <pcc/pcc_export.h>
#include <pcc/pcc_translator.h>
#include <zsym/zsym.h>

#include <optional>

namespace {

const MEM_INITIALIZER s_mem_initializer("CPLL");

constexpr const char* k_source = "periph/cpll/refclk_gen9";
constexpr const char* k_optional_source = "optional";
constexpr const char* k_tag = "CPLL";

// Read once when the library is loaded.
const bool s_reftree_debug = cfg_is_on("reftree_debug", false);
// On by default. When it is off, set_refclk_sharing_restrictions treats every PLL it is given as
// direct, whatever the sharing option says.
const bool s_enable_refclk_sharing = cfg_is_on("enable_gen9_refclk_sharing", true);

constexpr unsigned k_sharing_option = 1277;
constexpr unsigned k_option_balanced = 33;
constexpr unsigned k_option_any = 450;
constexpr unsigned k_option_direct = 163;

// Never returns, so the code after a failed check can use the checked pointer or iterator without
// a second test.
[[noreturn]] void l_internal_error(const char* text, int line) { cpll_internal_error(text, k_source, line); }

// Turns a symbol name into its enum value for the four lookups below. A name without a value ends
// in an internal error, so callers get a valid value and need no test of their own.
template <typename E>
E l_enum(ZSYM name_space, const char* name)
{
    const std::optional<E> value = dsym_symbol_to_enum<E>(ZSYM::use(name_space, name));
    if (!value)
        cpll_internal_error("this->is_initialized()", k_optional_source, 1271);
    return *value;
}

DEV_ELEMENT_ENUM l_element(const char* name) { return l_enum<DEV_ELEMENT_ENUM>(ZSYM::use_namespace(zsym_get_debug_string(12)), name); }
DB_INPUT_PORT_TYPE l_iport(const char* name)
{
    return l_enum<DB_INPUT_PORT_TYPE>(ZSYM::use_namespace(zsym_get_debug_string(8)), name);
}
DB_OUTPUT_PORT_TYPE l_oport(const char* name)
{
    return l_enum<DB_OUTPUT_PORT_TYPE>(ZSYM::use_namespace(zsym_get_debug_string(9)), name);
}
CDB_ATOM_BASIC_TYPE l_basic_type(const char* name)
{
    return l_enum<CDB_ATOM_BASIC_TYPE>(ZSYM::use_namespace(zsym_get_debug_string(11)), name);
}

// The line goes through "%s" so that a percent sign in a hierarchy path is printed as text and not
// read as a format.
void l_debug(const std::string& line) { msg_vdebug_impl(2, "%s", line.c_str()); }
// Tested before most messages are built, so that the string formatting costs nothing when the
// output is off.
bool l_reftree_debug() { return s_reftree_debug && msg_vdebug_is_enabled(2); }

// Gives an empty string for a null atom or one without an instance name, so it can be used in
// messages without a check.
std::string l_path(const CDB_ATOM_NODE* atom)
{
    return atom != nullptr && atom->get_instance_name() != nullptr ? atom->get_instance_name()->get_hierarchy_path()
                                                                    : std::string();
}

// The text is the only tie between a tree location and the atom pinned to it: add_central_nodes
// puts it on the location as a resource and add_post_placement_iopll_restrictions requires it of
// the cell. For x 12, y 0, z 3 both sides must produce "ABSOLUTE_REFTREE_LOC_X12_Y0_Z3".
std::string l_reftree_loc_str(int x, int y, int z)
{
    return "ABSOLUTE_REFTREE_LOC_X" + std::to_string(x) + "_Y" + std::to_string(y) + "_Z" + std::to_string(z);
}

// The first neighbour that is no central node: what feeds a tree input, what a tree output feeds.
FPP_RR_NODE* l_first_not_central(const FPP_RR_NODE* node, bool fanin, int node_line, int end_line, int entry_line)
{
    if (node == nullptr)
        l_internal_error("node", node_line);
    const std::vector<FPP_RR_NODE*> f = fanin ? node->fanins() : node->fanouts();
    auto f_iter = f.begin();
    // Null entries are passed over along with central nodes, which are known only by the name
    // add_central_nodes gives them. Changing that name in one place would make this search return
    // a central node as if it were a real route node.
    while (f_iter != f.end() && (*f_iter == nullptr || (*f_iter)->name() == "CENTRAL_NODE"))
        ++f_iter;
    if (f_iter != f.end() && *f_iter == nullptr)
        l_internal_error("port_node", entry_line);
    if (f_iter == f.end())
        l_internal_error("f_iter != f.end()", end_line);
    return *f_iter;
}

FPP_RR_NODE* l_get_prev_from_input(const FPP_RR_NODE* node) { return l_first_not_central(node, true, 71, 79, 81); }
FPP_RR_NODE* l_get_next_from_output(const FPP_RR_NODE* node) { return l_first_not_central(node, false, 87, 95, 97); }

// The first neighbour that carries a port symbol: the tree port a route passed.
FPP_RR_NODE* l_first_port_node(const FPP_RR_NODE* node, bool fanin, int node_line, int end_line, int entry_line)
{
    if (node == nullptr)
        l_internal_error("node", node_line);
    const std::vector<FPP_RR_NODE*> f = fanin ? node->fanins() : node->fanouts();
    auto f_iter = f.begin();
    // The loop also stops at a null entry, so that a null neighbour is reported apart from a list
    // with no port node in it. Central nodes get no port symbol in add_central_nodes, and are
    // passed over for that reason.
    while (f_iter != f.end() && *f_iter != nullptr && (*f_iter)->port().is_null())
        ++f_iter;
    if (f_iter == f.end())
        l_internal_error("f_iter != f.end()", end_line);
    if (*f_iter == nullptr)
        l_internal_error("port_node", entry_line);
    return *f_iter;
}

// The port-kind name of a tree port node: its symbol is "<one character><kind after DB_xPORT>[i]".
std::string l_refclk_node_to_string(const FPP_RR_NODE* node, const std::string& io)
{
    const std::string name = node->port().is_null() ? std::string() : node->port().text();
    std::vector<std::string> res;
    size_t start = 0;
    for (size_t at = name.find('['); at != std::string::npos; at = name.find('[', start)) {
        res.push_back(name.substr(start, at - start));
        start = at + 1;
    }
    res.push_back(name.substr(start));
    // A node without a port yields one empty piece and fails here, as does a symbol with a single
    // character before the bracket, since nothing would be left for the kind.
    if (!(res.size() > 0 && res[0].size() > 1))
        l_internal_error("res.size() > 0 && res[0].size() > 1", 137);
    const std::string result = "DB_" + io + "PORT" + res[0].substr(1);
    if (l_reftree_debug())
        l_debug(KESTAVON::fmt_sprintf("connecting reftree port %s (%s) [%s]", result.c_str(), name.c_str(),
                                      node->name().c_str()));
    return result;
}

bool l_is_reftree(CDB_ATOM_NODE* atom)
{
    if (atom == nullptr)
        return false;
    return atom->get_basic_type() == l_basic_type("REFTREE_BAL");
}

// A placer link into the REF_CLK0 port of a placed I/O PLL from a placed cell.
bool l_is_ref_clk(const FPP_LINK& link)
{
    const FPP_CELL* src = link.source_cell();
    const FPP_CELL* dst = link.destination_cell();
    if (src == nullptr || dst == nullptr || src->location() == nullptr || dst->location() == nullptr)
        return false;
    CDB_ATOM_NODE* atom = PCC::atom_from_cell(dst);
    if (atom == nullptr || !atom->is_iopll())
        return false;
    const CDB_ATOM_ITERM* term = atom->get_input_term_by_type(l_iport("DB_IPORT_REF_CLK0"), 0);
    if (term == nullptr)
        return false;
    return link.destination_port() == PCC_TRANSLATOR::get().port_symbol(term->get_port_type(), term->get_port_index());
}

// Opens the profile bin for as long as the object lives, so the bin is closed on each way out of
// the scope. Copying is deleted because a copy would close the same bin twice. Only the pointer to
// the name is kept, so the text must outlive the object; the uses here pass string literals.
struct PROFILE_BIN {
    explicit PROFILE_BIN(const char* name) : m_name(name)
    {
        GEN_PROFILE_BINS::open_with_tag(k_tag, m_name, 0x7fffffff, nullptr);
    }
    ~PROFILE_BIN() { GEN_PROFILE_BINS::close(m_name); }
    PROFILE_BIN(const PROFILE_BIN&) = delete;
    PROFILE_BIN& operator=(const PROFILE_BIN&) = delete;
    const char* m_name;
};

} // namespace

// Each call makes a separate module, and no single-instance pointer is kept here.
PCC_MODULE* CPLL::create_refclk_input_gen9_module() { return new REFCLK_INPUT_GEN9(); }

// Resolves the names once, so the later stages compare and pass ready values. The order matters: a
// port symbol is translated for an element, so the element and the port type must be set before
// the trans_port call that reads them.
REFCLK_INPUT_GEN9::REFCLK_INPUT_GEN9()
{
    // These three symbols are attributes put on routing nodes by create_device. The restriction
    // methods name the same symbols to keep a port's route away from nodes that carry them.
    m_sym_reftree_not_bal = FPP_SYMBOL::use("REFTREE_NOT_BAL");
    m_sym_reftree_bal = FPP_SYMBOL::use("REFTREE_BAL");
    m_sym_reftree_buffer = FPP_SYMBOL::use("REFTREE_BUFFER");
    m_reftree_bal_element = l_element("REFTREE_BAL");
    m_reftree_atom_type = l_basic_type("REFTREE_BAL");
    const FPP_SYMBOL tree = PCC::trans<DEV_ELEMENT_ENUM>(m_reftree_bal_element);
    m_btm_clk_in_port = l_iport("DB_IPORT_BTM_CLK_BIDIR_IN");
    m_tp_clk_in_port = l_iport("DB_IPORT_TP_CLK_BIDIR_IN");
    m_self_clk_in_port = l_iport("DB_IPORT_SELF_CLK_IN");
    m_btm_clk_out_port = l_oport("DB_OPORT_BTM_CLK_BIDIR_OUT");
    m_tp_clk_out_port = l_oport("DB_OPORT_TP_CLK_BIDIR_OUT");
    m_self_clk_out_port = l_oport("DB_OPORT_SELF_CLK_OUT");
    m_sym_btm_clk_in = PCC::trans_port(tree, m_btm_clk_in_port, 0);
    m_sym_tp_clk_in = PCC::trans_port(tree, m_tp_clk_in_port, 0);
    m_sym_self_clk_in = PCC::trans_port(tree, m_self_clk_in_port, 0);
    m_sym_btm_clk_out = PCC::trans_port(tree, m_btm_clk_out_port, 0);
    m_sym_tp_clk_out = PCC::trans_port(tree, m_tp_clk_out_port, 0);
    m_sym_self_clk_out = PCC::trans_port(tree, m_self_clk_out_port, 0);
    const FPP_SYMBOL pll = PCC::trans<DEV_ELEMENT_ENUM>(l_element("IOPLL"));
    m_ref_clk0_port = l_iport("DB_IPORT_REF_CLK0");
    m_ref_clk1_port = l_iport("DB_IPORT_REF_CLK1");
    m_sym_ref_clk0 = PCC::trans_port(pll, m_ref_clk0_port, 0);
    m_sym_ref_clk1 = PCC::trans_port(pll, m_ref_clk1_port, 0);
    m_reftree_bal_input_element = l_element("REFTREE_BAL_INPUT");
    m_reftree_bal_output_element = l_element("REFTREE_BAL_OUTPUT");
    m_iopll_element = l_element("IOPLL");
    m_io96_re_element = l_element("IO96_RE");
}

namespace {

// Neighbouring records own each other through prev and next, so a chain of two or more would keep
// itself alive after the module's lists are gone. Both links must be cut before the lists are
// cleared or destroyed.
void l_unchain(std::vector<REFCLK_INPUT_GEN9::TREE>& trees)
{
    for (const REFCLK_INPUT_GEN9::TREE& tree : trees) {
        tree->prev.reset();
        tree->next.reset();
    }
}

} // namespace

REFCLK_INPUT_GEN9::~REFCLK_INPUT_GEN9() { l_unchain(m_reftree_insts); }

const std::string& REFCLK_INPUT_GEN9::name() const
{
    static const std::string s_name("REFCLK_INPUT_GEN9");
    return s_name;
}

// An atom with no location element is judged by its type alone, as its place is not known yet.
// Once it has one, it counts only if its location index belongs to an IO96B PLL, so the same atom
// can be accepted before placement and refused after it.
bool REFCLK_INPUT_GEN9::is_pll(CDB_ATOM_NODE* atom) const
{
    if (atom->get_location_element() == 0)
        return atom->is_iopll();
    if (!atom->is_iopll())
        return false;
    return CPLL_UTIL::is_gid_io96b_pll(atom->get_location_index(), m_block_hierarchy_info, m_place_info);
}

bool REFCLK_INPUT_GEN9::create_device()
{
    const PROFILE_BIN bin("REFCLK_INPUT_GEN9::create_device");
    // The host hands a new device model to every build: the records of an earlier build point
    // into the old one and go.
    l_unchain(m_reftree_insts);
    m_reftree_insts.clear();
    m_reftree_inputs.clear();
    // Runs before the central nodes exist, because its search relies on exact fan-in counts and
    // the central nodes add new edges to the routing graph. It also checks the place info and
    // device pointers that the next two steps use unchecked.
    add_attributes_to_rr_to_buffer_nodes();
    add_central_nodes();
    // Needs the full set of tree records and the input map, both filled by connect_central_node
    // during the step before.
    identify_refclk_chains();
    return true;
}

// Works in two phases. Until tree atoms are inserted, the restrictions decide what kind of route
// each PLL may take; afterwards they keep routes off the central nodes and tie each inserted atom
// to the location its route went through.
bool REFCLK_INPUT_GEN9::create_design()
{
    const PROFILE_BIN bin("REFCLK_INPUT_GEN9::create_design");
    if (!m_reftree_atoms_inserted)
        add_zsf_iopll_restrictions();
    else
        add_post_placement_iopll_restrictions();
    return true;
}

bool REFCLK_INPUT_GEN9::post_process_legal_placement()
{
    const PROFILE_BIN bin("REFCLK_INPUT_GEN9::post_process_legal_placement");
    if (!m_reftree_atoms_inserted) {
        insert_reftree_atoms();
        // Set only after the insertion is complete. It makes a second call do nothing, which
        // avoids duplicate tree atoms, and switches create_design to its post-placement
        // restrictions.
        m_reftree_atoms_inserted = true;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Device model

void REFCLK_INPUT_GEN9::add_attributes_to_rr_to_buffer_nodes()
{
    if (m_place_info == nullptr || m_fpp_device == nullptr)
        l_internal_error("m_place_info && m_fpp_device", __LINE__);
    for (const unsigned g : m_place_info->get_block_gids(m_iopll_element)) {
        if (!CPLL_UTIL::is_gid_io96b_pll(g, m_block_hierarchy_info, m_place_info))
            continue;
        FPP_LOCATION* location = m_fpp_device->get_location_by_payload(g);
        if (location == nullptr)
            continue;
        FPP_RR_NODE* refclk0 = location->rr_node(m_sym_ref_clk0);
        if (refclk0 == nullptr)
            l_internal_error("refclk0", 840);
        // A limit of 5 lets the walk examine up to seven nodes, as the start counts as level -1
        // and its first fan-in as level 0.
        const auto [found, buffer] = get_rr_to_buffer_node(refclk0, 5);
        if (!found)
            l_internal_error("Could not find a routing node that connects to 6 input buffers. Could not add "
                             "REFTREE_BUFFER attribute",
                             844);
        buffer->add_attribute(m_sym_reftree_buffer);
    }
}

// Climbs from the start until it meets a node with several fan-ins, and that node alone decides
// the result. A node with no fan-in is an internal error. When the chain is longer than the limit,
// the result is false with a null node.
std::pair<bool, FPP_RR_NODE*> REFCLK_INPUT_GEN9::get_rr_to_buffer_node(FPP_RR_NODE* start, int max_level) const
{
    // Every queued node has a single fan-in, so the walk follows one chain upward.
    std::vector<std::pair<FPP_RR_NODE*, int>> queue{{start, -1}};
    for (size_t i = 0; i < queue.size(); ++i) {
        const auto [node, level] = queue[i];
        // A node one past the limit may already be queued, but it is dropped here without reading
        // its fan-ins, which ends the walk.
        if (level > max_level)
            continue;
        const std::vector<FPP_RR_NODE*> fanins = node->fanins();
        if (fanins.empty())
            l_internal_error("Did not find any fanins from routing node. Expecting atleast 1 fanin.", 870);
        if (fanins.size() == 1) {
            queue.emplace_back(fanins[0], level + 1);
            continue;
        }
        return fanin_meets_connection_requirement(fanins);
    }
    return {false, nullptr};
}

// Looks among the fan-ins for two different nodes: one with exactly 6 input-buffer connections,
// and one with exactly 4 tree outputs and at least one core connection. The order does not matter,
// and the search stops once both are found. The node returned with false may be non-null, so
// callers must test the flag.
std::pair<bool, FPP_RR_NODE*> REFCLK_INPUT_GEN9::fanin_meets_connection_requirement(std::vector<FPP_RR_NODE*> fanins) const
{
    FPP_RR_NODE* buffer = nullptr;
    bool core = false;
    for (FPP_RR_NODE* node : fanins) {
        const unsigned c = get_num_connections_to_res_in_fanin(node, DEV_ELEMENT_ENUM(905), 30);
        // The first node with any input-buffer connection is taken as the buffer node, and a count
        // other than 6 is an error, not a reason to try the next node. While the core node is
        // missing, any other fan-in must pass the tree and core checks below.
        if (buffer == nullptr && c != 0) {
            if (c != 6)
                l_internal_error("Did not find exactly 6 input buffers", 902);
            buffer = node;
        } else if (!core) {
            if (get_num_connections_to_res_in_fanin(node, m_reftree_bal_output_element, 30) != 4)
                l_internal_error("Did not find exactly 4 connections to reftree atoms", 910);
            if (get_num_connections_to_res_in_fanin(node, m_io96_re_element, 40) == 0)
                l_internal_error("Did not find a connection to the core", 916);
            core = true;
        }
        if (buffer != nullptr && core)
            return {true, buffer};
    }
    return {false, buffer};
}

// Gives each tree location one extra routing node that stands for passing through the tree. The
// router can then use a tree before any tree atom exists in the netlist, and insert_reftree_atoms
// later reads from the route which trees were used.
void REFCLK_INPUT_GEN9::add_central_nodes()
{
    for (const unsigned g : m_place_info->get_block_gids(m_reftree_bal_element)) {
        if (l_reftree_debug())
            l_debug(KESTAVON::fmt_sprintf("getting reftree loc with gid: %d", int(g)));
        FPP_LOCATION* location = m_fpp_device->get_location_by_payload(g);
        if (location == nullptr)
            l_internal_error("reftree_loc", 713);
        FPP_RR_NODE* central = FPP_RR_NODE::create(m_fpp_device, true);
        if (central == nullptr)
            l_internal_error("central_node", 46);
        central->set_name("CENTRAL_NODE");
        connect_central_node(location, central);
        add_attributes_to_central_node(location, central);
        const FPP_SYMBOL s = FPP_SYMBOL::use(l_reftree_loc_str(location->x(), location->y(), location->z()));
        // Publishes the location's coordinates as a resource of its own, so that a cell requiring
        // the same symbol can go to this location only.
        location->add_resource(FPP_RESOURCE::create_constant(s, FPP_VAL(FPP_SYMBOL::NULL_VALUE()), 1), true);
    }
}

// Links the three nodes that feed the tree to the central node, and the central node to the three
// nodes the tree feeds, so any input can reach any output. A route through a tree is therefore
// three nodes in a row: input, central, output. insert_reftree_atoms_into_refclk_path depends on
// that spacing.
void REFCLK_INPUT_GEN9::connect_central_node(FPP_LOCATION* location, FPP_RR_NODE* central_node)
{
    // The outer route nodes are linked, not the tree's own port nodes. The ports are found again
    // later by l_first_port_node, as neighbours of these route nodes.
    FPP_RR_NODE* inputs[3] = {l_get_prev_from_input(location->rr_node(m_sym_btm_clk_in)),
                              l_get_prev_from_input(location->rr_node(m_sym_tp_clk_in)),
                              l_get_prev_from_input(location->rr_node(m_sym_self_clk_in))};
    FPP_RR_NODE* outputs[3] = {l_get_next_from_output(location->rr_node(m_sym_btm_clk_out)),
                               l_get_next_from_output(location->rr_node(m_sym_tp_clk_out)),
                               l_get_next_from_output(location->rr_node(m_sym_self_clk_out))};
    for (FPP_RR_NODE* in : inputs)
        in->add_fanout(central_node);
    for (FPP_RR_NODE* out : outputs)
        central_node->add_fanout(out);
    auto tree = std::make_shared<REFCLK_TREE_INST>();
    tree->central_node = central_node;
    tree->location = location;
    for (FPP_RR_NODE* in : inputs)
        tree->input_gids.push_back(PCC::gid_from_rr_node(in));
    m_reftree_insts.push_back(tree);
    // All three inputs lead to the same record, so a route can be matched to its tree whichever
    // input it enters by.
    for (const unsigned gid : tree->input_gids)
        m_reftree_inputs[gid] = tree;
}

void REFCLK_INPUT_GEN9::add_attributes_to_central_node(FPP_LOCATION* location, FPP_RR_NODE* central_node)
{
    // The node carries exactly one of the two attributes. That lets a port refuse unbalanced trees
    // alone, or both kinds together to avoid trees altogether.
    const bool balanced = CPLL_UTIL::is_io96_reftree_balanced(PCC_MODULE::get_gid_from_fpp_location(location),
                                                              m_place_info);
    central_node->add_attribute(balanced ? m_sym_reftree_bal : m_sym_reftree_not_bal);
}

// Links the records into chains that run towards larger x. A tree may have one successor at most
// and one predecessor at most; two trees leading to the same next one are an internal error. Those
// links later define the order in which width, source and index are counted.
void REFCLK_INPUT_GEN9::identify_refclk_chains()
{
    for (const TREE& tree : m_reftree_insts) {
        const std::optional<TREE> next = find_next_reftree_inst(tree);
        if (!next)
            continue;
        if (l_reftree_debug())
            l_debug(KESTAVON::fmt_sprintf("Adding reftree chain link: %u -> %u",
                                          PCC_MODULE::get_gid_from_fpp_location(tree->location),
                                          PCC_MODULE::get_gid_from_fpp_location((*next)->location)));
        if ((*next)->prev)
            l_internal_error("!next_reftree_inst->prev", 817);
        (*next)->prev = tree;
        tree->next = *next;
    }
}

// Looks through both the bottom and the top output, since either may lead to the next tree, but
// only one candidate in total is allowed. The last tree of a chain has none and gives an empty
// result. It must run once per record, before next is set.
std::optional<REFCLK_INPUT_GEN9::TREE> REFCLK_INPUT_GEN9::find_next_reftree_inst(const TREE& tree)
{
    if (tree->next)
        l_internal_error("!reftree_inst->next", 774);
    std::vector<unsigned> next_reftree_gid_vec;
    append_next_reftree_input_gids(tree, m_sym_btm_clk_out, next_reftree_gid_vec);
    append_next_reftree_input_gids(tree, m_sym_tp_clk_out, next_reftree_gid_vec);
    if (!(next_reftree_gid_vec.size() <= 1))
        l_internal_error("next_reftree_gid_vec.size() <= 1", 780);
    if (next_reftree_gid_vec.empty())
        return std::nullopt;
    // The list holds the tree's input nodes, while m_reftree_inputs is keyed by the route node in
    // front of them, so one step back is needed before the lookup.
    const unsigned next_gid =
        PCC::gid_from_rr_node(l_get_prev_from_input(m_fpp_device->get_rr_node_by_payload(next_reftree_gid_vec[0])));
    if (m_reftree_inputs.count(next_gid) == 0)
        l_internal_error("m_reftree_inputs.count(next_gid) != 0", 786);
    return m_reftree_inputs.at(next_gid);
}

void REFCLK_INPUT_GEN9::append_next_reftree_input_gids(const TREE& tree, FPP_SYMBOL output_port,
                                                       std::vector<unsigned>& gids)
{
    const int x = tree->location->x();
    const int y = tree->location->y();
    const FPP_RR_NODE* out_node = tree->location->rr_node(output_port);
    if (out_node == nullptr)
        l_internal_error("out_node", 735);
    std::vector<unsigned> inputs;
    collect_res_in_fanout_by_type(PCC::gid_from_rr_node(out_node), m_reftree_bal_input_element, 50, inputs);
    for (const unsigned e : inputs) {
        const unsigned route_gid = PCC::gid_from_rr_node(l_get_prev_from_input(m_fpp_device->get_rr_node_by_payload(e)));
        if (m_reftree_inputs.count(route_gid) == 0)
            l_internal_error("m_reftree_inputs.count(route_gid) != 0", 747);
        const TREE& next = m_reftree_inputs.at(route_gid);
        const int cur_y = y;
        const int next_y = next->location->y();
        // A chain stays within one row: a reachable tree with another y is an internal error, not
        // a candidate to skip.
        if (cur_y != next_y)
            l_internal_error("cur_y == next_y", 752);
        // Only trees with a larger x are kept, which drops the tree itself and those behind it and
        // so prevents loops in the chain. From x 10, with inputs found at x 4 and x 20, only the
        // one at 20 is added.
        if (x < next->location->x())
            gids.push_back(e);
    }
}

// ---------------------------------------------------------------------------------------------
// Restrictions

void REFCLK_INPUT_GEN9::use_balanced_reftree(FPP_CELL* cell, FPP_SYMBOL port) const
{
    cell->add_port_restriction(port, m_sym_reftree_not_bal, 0);
    cell->add_port_restriction(port, m_sym_reftree_buffer, 0);
}

// Forbids only the direct buffer route, so that a tree of either kind may be used.
void REFCLK_INPUT_GEN9::use_any_reftree(FPP_CELL* cell, FPP_SYMBOL port) const
{
    cell->add_port_restriction(port, m_sym_reftree_buffer, 0);
}

// Forbids both kinds of tree, so the port is left with the route that passes no central node.
void REFCLK_INPUT_GEN9::dont_use_reftree(FPP_CELL* cell, FPP_SYMBOL port) const
{
    cell->add_port_restriction(port, m_sym_reftree_not_bal, 0);
    cell->add_port_restriction(port, m_sym_reftree_bal, 0);
}

// Reads the choice back from the restrictions themselves. The pair is found together only after
// use_balanced_reftree: use_any_reftree sets just the buffer one, and dont_use_reftree does not
// set the buffer one. Changing any of those three sets must keep this test distinct.
bool REFCLK_INPUT_GEN9::uses_balanced_reftree(const FPP_CELL* cell, FPP_SYMBOL port) const
{
    return cell->has_port_restriction(port, m_sym_reftree_not_bal) &&
           cell->has_port_restriction(port, m_sym_reftree_buffer);
}

// Chooses by what drives REF_CLK0. A PLL driver requires a tree, and an input buffer leaves the
// choice to the sharing option. With another driver or none, REF_CLK0 gets no restriction here.
// REF_CLK1 is kept off the trees in every case.
void REFCLK_INPUT_GEN9::add_zsf_iopll_restrictions()
{
    if (l_reftree_debug())
        l_debug("set refclk tree restrictions based on design");
    for (CDB_ATOM_NODE* atom : m_netlist->nodes(CDB_TRAVERSE_HIERARCHY)) {
        if (!is_pll(atom))
            continue;
        FPP_CELL* cell = m_fpp_design->cell_with_payload(atom->get_id());
        if (cell == nullptr)
            l_internal_error("pll_cell", 946);
        const CDB_ATOM_NODE* driver =
            CUT_ATOM_UTIL::get_atom_via_atom_iterm(atom, m_ref_clk0_port, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY);
        if (driver != nullptr && driver->is_iopll())
            use_any_reftree(cell, m_sym_ref_clk0);
        else if (driver != nullptr && driver->is_io_ibuf())
            set_refclk_sharing_restrictions(cell);
        dont_use_reftree(cell, m_sym_ref_clk1);
    }
}

// Translates the PLL's sharing option into restrictions on REF_CLK0. The direct route is the
// fallback when sharing is switched off, the option is absent or says direct, or the connection
// kind is not one of the four accepted.
void REFCLK_INPUT_GEN9::set_refclk_sharing_restrictions(FPP_CELL* cell)
{
    CDB_ATOM_NODE* atom = get_atom_from_fpp_cell(cell);
    const std::string path = l_path(atom);
    const CDB_ATOM_ITERM* term = atom->get_input_term_by_type(m_ref_clk0_port, 0);
    const HDB_OPTION_VALUE* option =
        HDB_DERIVED_OPTION<(ACF_VALUE_TYPE_ENUM)6, (ACF_VALUE_TYPE_ENUM)0>::get_single_option(
            atom->get_instance_name(), k_sharing_option, true);
    // A missing terminal counts as kind 0, which is among the accepted kinds, so it does not by
    // itself force the direct route.
    const unsigned kind = term != nullptr ? term->get_connection_kind() : 0;
    const bool local_kind = kind == 0 || kind == 1 || kind == 3 || kind == 4;
    const bool honoured =
        s_enable_refclk_sharing && option != nullptr && unsigned(option->get_value()) != k_option_direct && local_kind;
    if (honoured) {
        const unsigned value = unsigned(option->get_value());
        if (value == k_option_balanced) {
            l_debug(KESTAVON::fmt_sprintf(
                "Balanced Reftree - Adding REFTREE_BUFFER and REFTREE_NOT_BAL restrictions to PLL: %s", path.c_str()));
            use_balanced_reftree(cell, m_sym_ref_clk0);
        } else if (value == k_option_any) {
            l_debug(KESTAVON::fmt_sprintf("Not Balanced Reftree - Adding REFTREE_BUFFER restriction to PLL: %s",
                                          path.c_str()));
            use_any_reftree(cell, m_sym_ref_clk0);
        }
        // An honoured option with a value other than balanced or any also leaves here, with no
        // restriction added, so the router stays free to choose.
        return;
    }
    l_debug(KESTAVON::fmt_sprintf("Direct Reftree - Adding REFTREE_BAL and REFTREE_NOT_BAL restrictions to PLL: %s",
                                  path.c_str()));
    dont_use_reftree(cell, m_sym_ref_clk0);
}

// Once the trees are real atoms, a route through a central node would bypass them. The PLLs'
// REF_CLK0 and all three clock inputs of every tree atom are therefore barred from both kinds of
// central node.
void REFCLK_INPUT_GEN9::add_post_placement_iopll_restrictions()
{
    if (l_reftree_debug())
        l_debug("restricting use of central reftree nodes");
    const auto walk = m_netlist->nodes(CDB_TRAVERSE_HIERARCHY);
    for (CDB_ATOM_NODE* atom : walk) {
        if (!is_pll(atom))
            continue;
        FPP_CELL* cell = m_fpp_design->cell_with_payload(atom->get_id());
        if (cell == nullptr)
            l_internal_error("pll_cell", 1004);
        dont_use_reftree(cell, m_sym_ref_clk0);
    }
    for (CDB_ATOM_NODE* atom : m_netlist->nodes(CDB_TRAVERSE_HIERARCHY)) {
        if (!l_is_reftree(atom))
            continue;
        FPP_CELL* cell = m_fpp_design->cell_with_payload(atom->get_id());
        if (cell == nullptr)
            l_internal_error("reftree_cell", 1012);
        dont_use_reftree(cell, m_sym_btm_clk_in);
        dont_use_reftree(cell, m_sym_tp_clk_in);
        dont_use_reftree(cell, m_sym_self_clk_in);
    }
    if (l_reftree_debug())
        l_debug("restricting location of new refclk trees");
    for (const auto& [atom, tree] : m_inserted_reftree_atoms) {
        FPP_CELL* cell = m_fpp_design->cell_with_payload(atom->get_id());
        if (cell == nullptr)
            l_internal_error("reftree_cell", 1024);
        const FPP_SYMBOL sym =
            FPP_SYMBOL::use(l_reftree_loc_str(tree->location->x(), tree->location->y(), tree->location->z()));
        if (sym.is_null())
            l_internal_error("sym != FPP_SYMBOL::FPP_NULL", 1031);
        // Matches the resource that add_central_nodes put on the tree's location, so the atom is
        // placed where the earlier route went through. Without it the placer could choose a tree
        // that the route never used.
        cell->add_requirement(FPP_REQUIREMENT(sym, FPP_VAL(FPP_SYMBOL::NULL_VALUE()), 1, 0));
    }
}

// ---------------------------------------------------------------------------------------------
// Insertion

void REFCLK_INPUT_GEN9::insert_reftree_atoms()
{
    for (CDB_ATOM_NODE* pll : m_netlist->nodes(CDB_TRAVERSE_HIERARCHY)) {
        if (!is_pll(pll))
            continue;
        FPP_CELL* cell = m_fpp_design->cell_with_payload(pll->get_id());
        if (cell == nullptr)
            l_internal_error("pll_cell", 465);
        // A copy: inserting edits the netlist, never the cell's links, but stay independent of it.
        const std::vector<FPP_LINK*> links = cell->get_links();
        for (const FPP_LINK* link : links) {
            if (!l_is_ref_clk(*link))
                continue;
            CDB_ATOM_NODE* src = get_atom_from_fpp_cell(link->source_cell());
            if (src == nullptr || !(src->is_iopll() || src->is_io_ibuf()))
                continue;
            CDB_ATOM_NODE* dst = get_atom_from_fpp_cell(link->destination_cell());
            // A cell's links are not limited to those that end at it: when this PLL drives another
            // PLL, the link belongs to the other one and is handled on its turn.
            if (dst == nullptr || dst->get_id() != pll->get_id())
                continue;
            for (const std::vector<FPP_RR_NODE*>& route : fpp_get_routes(*link))
                insert_reftree_atoms_into_refclk_path(route, src, dst);
        }
    }
    REFTREE_UTIL::l_set_inserted_reftree_atom_params(m_reftree_insts);
}

// Replays one route and puts a tree atom into the netlist wherever the route entered a tree. With
// two trees on the way, the first pass gives source, tree 1, PLL, and the second gives source,
// tree 1, tree 2, PLL, since each new tree goes in directly before the PLL.
void REFCLK_INPUT_GEN9::insert_reftree_atoms_into_refclk_path(const std::vector<FPP_RR_NODE*>& path,
                                                              CDB_ATOM_NODE* src_atom, CDB_ATOM_NODE* dst_atom)
{
    if (!(src_atom->is_iopll() || src_atom->is_io_ibuf()))
        l_internal_error("src_atom->is_iopll() || src_atom->is_io_ibuf()", 524);
    if (!dst_atom->is_iopll())
        l_internal_error("dst_atom->is_iopll()", 525);
    const FPP_CELL* dst_cell = m_fpp_design->cell_with_payload(dst_atom->get_id());
    if (dst_cell == nullptr)
        l_internal_error("dst_cell", 528);
    if (l_reftree_debug())
        l_debug(KESTAVON::fmt_sprintf("working on reftree addition for path from %s to %s", l_path(src_atom).c_str(),
                                      l_path(dst_atom).c_str()));
    static const CPLL_UTIL::PARAM_SYM s_mode("MODE");
    static const CPLL_UTIL::ENUM_VALUE_SYM s_mode_direct("MODE_DIRECT");
    static const CPLL_UTIL::ENUM_VALUE_SYM s_mode_balanced("MODE_BALANCED");
    const bool balanced = uses_balanced_reftree(dst_cell, m_sym_ref_clk0);

    const CDB_ATOM_NODE* prev = src_atom;
    for (auto node_it = path.begin(); node_it != path.end();) {
        const unsigned g = PCC::gid_from_rr_node(*node_it);
        if (l_reftree_debug())
            l_debug(KESTAVON::fmt_sprintf("  rr_node in refclk path with gid: %u", g));
        const auto found = m_reftree_inputs.find(g);
        if (found == m_reftree_inputs.end()) {
            ++node_it;
            continue;
        }
        const TREE tree = found->second;
        // A tree already used by an earlier route keeps its atom, which is how several PLLs come
        // to share one tree. A new atom is a chain source when the step before it on this route
        // was not a tree atom.
        if (tree->atom == nullptr) {
            CDB_ATOM_NODE* created =
                create_new_retree_atom(tree, dst_atom, prev->get_basic_type() != m_reftree_atom_type);
            l_debug(KESTAVON::fmt_sprintf("inserted reftree %s", l_path(created).c_str()));
            CDB_ATOM_DYNAMIC* dynamic = CDB_ATOM_DYNAMIC::of(created);
            if (dynamic == nullptr)
                l_internal_error("dynamic_atom", 183);
            // Direct is only the starting value. If any PLL routed through the tree asked for a
            // balanced one, the mode becomes balanced below, and a later PLL that did not ask
            // leaves it so.
            dynamic->set_enum_parameter_value(s_mode, s_mode_direct);
        } else if (l_reftree_debug()) {
            l_debug(KESTAVON::fmt_sprintf("using existing reftree atom %s", l_path(tree->atom).c_str()));
        }
        CDB_ATOM_NODE* atom = tree->atom;
        prev = atom;
        if (balanced) {
            CDB_ATOM_DYNAMIC* dynamic = CDB_ATOM_DYNAMIC::of(atom);
            if (dynamic == nullptr)
                l_internal_error("dynamic_atom", 191);
            dynamic->set_enum_parameter_value(s_mode, s_mode_balanced);
        }
        // Both the central node and the output node must follow the tree input, as the code below
        // reads the node two steps on. A route that ends inside a tree is an internal error.
        if (!((node_it + 1) != path.end() && (node_it + 2) != path.end()))
            l_internal_error("(node_it + 1) != path.end() && (node_it + 2) != path.end()", 582);
        // The route holds only the outer nodes, so the real ports are read from the graph: the
        // input port among what the entry node feeds, and the output port among what feeds the
        // exit node.
        const FPP_RR_NODE* in = l_first_port_node(*node_it, false, 103, 111, 113);
        const DB_INPUT_PORT_TYPE in_kind = l_iport(l_refclk_node_to_string(in, "I").c_str());
        const FPP_RR_NODE* out = l_first_port_node(*(node_it + 2), true, 119, 127, 129);
        const DB_OUTPUT_PORT_TYPE out_kind = l_oport(l_refclk_node_to_string(out, "O").c_str());

        const CDB_ATOM_ITERM* tree_in = atom->get_input_term_by_type(in_kind, 0);
        // When an earlier route has connected this tree input, the clock is already there and the
        // PLL only lets go of its own connection. Otherwise the PLL's connection is moved to the
        // tree input. Either way REF_CLK0 is free when the tree output is connected to it.
        if (tree_in != nullptr && tree_in->is_connected(false)) {
            CDB_ATOM_ITERM* dst_iterm = dst_atom->get_input_term_by_type(m_ref_clk0_port, 0);
            if (dst_iterm == nullptr)
                l_internal_error("dst_iterm", 592);
            m_amm->disconnect(dst_iterm, false);
        } else {
            m_amm->move_input(dst_atom, m_ref_clk0_port, 0, atom, in_kind, 0);
        }
        m_amm->connect(atom->get_output_term_by_type(out_kind, 0), dst_atom, m_ref_clk0_port, 0);
        // The node after the one the tree's output feeds (path.end() when that one is the last).
        node_it = (node_it + 2) + 1;
    }
}

// Creates the atom and records it twice: in the tree record, so that later routes reuse it, and in
// m_inserted_reftree_atoms, so that the next create_design can pin it. The tree must not have an
// atom yet, or the earlier one would be lost from its record.
CDB_ATOM_NODE* REFCLK_INPUT_GEN9::create_new_retree_atom(const TREE& tree, CDB_ATOM_NODE* dst_atom,
                                                         bool is_chain_source)
{
    static const CPLL_UTIL::ATOM_TYPE_SYM s_type("REFTREE_BAL");
    const std::optional<CDB_ATOM_TYPE> type = dsym_symbol_to_enum<CDB_ATOM_TYPE>(s_type.sym());
    if (!type)
        cpll_internal_error("this->is_initialized()", k_optional_source, 1271);
    CDB_ATOM_NODE* atom = m_amm->create(*type, int(m_btm_clk_out_port), dst_atom, "refclk");
    if (atom == nullptr)
        l_internal_error("new_reftree_atom", 616);
    tree->atom = atom;
    tree->is_chain_source = is_chain_source;
    m_inserted_reftree_atoms.emplace_back(atom, tree);
    return atom;
}

namespace REFTREE_UTIL {

namespace {

// True if either atom drives the other through its top or bottom output. Being neighbours in the
// device chain is not enough, because the netlist may use both trees for separate clocks.
bool l_joined(const CDB_ATOM_NODE* a, const CDB_ATOM_NODE* b)
{
    const DB_OUTPUT_PORT_TYPE tp = l_oport("DB_OPORT_TP_CLK_BIDIR_OUT");
    const DB_OUTPUT_PORT_TYPE btm = l_oport("DB_OPORT_BTM_CLK_BIDIR_OUT");
    const auto drives = [&](const CDB_ATOM_NODE* from, const CDB_ATOM_NODE* to) {
        for (const DB_OUTPUT_PORT_TYPE port : {tp, btm}) {
            const CDB_ATOM_NODE* driven =
                CUT_ATOM_UTIL::get_atom_via_atom_oterm(from, port, 0, nullptr, CDB_TRAVERSE_HIERARCHY);
            if (driven != nullptr && driven->get_id() == to->get_id())
                return true;
        }
        return false;
    };
    return drives(a, b) || drives(b, a);
}

} // namespace

// Splits the device chains into runs of trees that are really connected, and gives each run its
// numbers. If three trees are joined and the clock enters at the second, all get width 3 and
// source 2, and their indexes are 1, 2 and 3.
void l_set_inserted_reftree_atom_params(std::vector<std::shared_ptr<REFCLK_TREE_INST>>& trees)
{
    static const CPLL_UTIL::PARAM_SYM s_width("WIDTH");
    static const CPLL_UTIL::PARAM_SYM s_source("SOURCE");
    static const CPLL_UTIL::PARAM_SYM s_index("INDEX");
    for (const std::shared_ptr<REFCLK_TREE_INST>& head : trees) {
        if (head->atom == nullptr)
            continue;
        // A tree joined to its predecessor is inside a run and is numbered from that run's first
        // tree, so each run is handled once.
        if (head->prev && head->prev->atom != nullptr && l_joined(head->prev->atom, head->atom))
            continue;
        unsigned width = 0, source = 0;
        for (REFCLK_TREE_INST* t = head.get(); t != nullptr;) {
            ++width;
            // The position counts from 1, so 0 is left to mean that no source was found, which the
            // check after the loop reports. If a run held several sources, the last one would
            // count.
            if (t->is_chain_source)
                source = width;
            REFCLK_TREE_INST* next = t->next.get();
            // The run ends at the end of the device chain, at a tree that was not used, or at one
            // that is used but not connected to this one.
            if (next == nullptr || next->atom == nullptr || !l_joined(t->atom, next->atom))
                break;
            t = next;
        }
        if (!(width > 0 && source > 0))
            l_internal_error("width > 0 && source > 0", 265);
        REFCLK_TREE_INST* t = head.get();
        // A second pass is needed because the first tree must already carry the final width and
        // source. After the last tree, t may become null, but the index then exceeds the width and
        // t is not read.
        for (unsigned index = 1; index <= width; ++index, t = t->next.get()) {
            if (l_reftree_debug())
                l_debug(KESTAVON::fmt_sprintf("Setting param <width: %d, source: %d, index: %d> to reftree atom: %s",
                                              int(width), int(source), int(index), l_path(t->atom).c_str()));
            CDB_ATOM_DYNAMIC* dynamic = CDB_ATOM_DYNAMIC::of(t->atom);
            if (dynamic == nullptr)
                l_internal_error("dynamic_atom", 173);
            dynamic->set_uint_parameter_value(s_width, width);
            dynamic->set_uint_parameter_value(s_source, source);
            dynamic->set_uint_parameter_value(s_index, index);
        }
    }
}

} // namespace REFTREE_UTIL
