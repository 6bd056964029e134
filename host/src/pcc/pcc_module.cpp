/*
 * Gives placement modules their common services: making placer cells from netlist atoms, making
 * placer locations and wire nodes from device blocks, and searching the routing. A
 * PCC_HOST_CONTEXT gathers the host's objects, attach_to_host stores them in the module, and the
 * methods work from those members, so attaching comes first. Ids tie the two sides together: a
 * cell carries its atom's id as payload, and a block location or wire node carries a device global
 * id. Many methods report a missing host object as an internal error, which throws.
 */
#include <pcc/pcc_module.h>

#include <cdb/cdb_chip_db_entry.h>

#include <pcc/pcc_env.h>
#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_node.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dev/dev_pad_info.h>
#include <dygr/dygr_place_block_hierarchy_info.h>
#include <dygr/dygr_place_info.h>
#include <dygr/dygr_route_info.h>
#include <dygr/dygr_route_search.h>

#include "sim/device.h"

namespace {

// The report throws, so a check that calls this guards the lines below it without a return.
[[noreturn]] void l_internal_error(const char* text, int line)
{
    MSG_INTERNAL_ERROR::report(text, "PCC", "pcc_module", line);
}

} // namespace

// Collects what the current device offers; the other arguments are passed through. Without a
// current device the device fields keep their defaults, and the methods that need them report the
// lack later.
PCC_HOST_CONTEXT PCC_HOST_CONTEXT::for_current_device(CDB_ATOM_NETLIST* netlist, AMM_ATOM_MOD_UTILITY* amm,
                                                      PFLOW_LOCATION_CONSTRAINTS* location_constraints)
{
    PCC_HOST_CONTEXT context;
    context.netlist = netlist;
    context.amm = amm;
    context.location_constraints = location_constraints;
    if (const DEV_DEVICE* device = DMGR_UTILITY::get_current_device()) {
        context.die_info = device->get_die_info();
        context.pad_info = device->get_pad_info();
        context.family = device->get_basic_info()->get_family_enum();
        // Each object is obtained from the one before it, die to place info to block hierarchy, so
        // a missing link leaves the later ones unset.
        if (context.die_info != nullptr) {
            context.place_info = context.die_info->get_place_info();
            if (context.place_info != nullptr)
                context.block_hierarchy_info = context.place_info->get_block_hierarchy();
        }
    }
    return context;
}

PCC_MODULE::~PCC_MODULE() = default;

// Stores pointers and takes no ownership here, so the host's objects must last as long as the
// module uses them. m_fpp_design and m_fpp_device are not set here, yet the methods that create
// cells and locations need them.
void PCC_MODULE::attach_to_host(const PCC_HOST_CONTEXT& context)
{
    m_netlist = context.netlist;
    m_amm = context.amm;
    m_place_info = context.place_info;
    m_block_hierarchy_info = context.block_hierarchy_info;
    m_die_info = context.die_info;
    m_pad_info = context.pad_info;
    m_location_constraints = context.location_constraints;
    m_family = context.family;
    // for_current_device does not fill chip_db_entry. The fallback to the shared design entry
    // means that m_chip_db_entry is not null once a module is attached.
    m_chip_db_entry = context.chip_db_entry != nullptr ? context.chip_db_entry : &CDB_CHIP_DB_ENTRY::design_entry();
}

// ---- Cells ----

FPP_CELL* PCC_MODULE::create_cell(CDB_ATOM_NODE* atom)
{
    if (atom == nullptr)
        l_internal_error("atom != NULL", __LINE__);
    // The atom's basic type decides the cell type; the overload called here checks m_fpp_design.
    return create_cell(PCC_TRANSLATOR::get().symbol(atom->get_basic_type()), atom);
}

FPP_CELL* PCC_MODULE::create_cell(FPP_SYMBOL type, CDB_ATOM_NODE* atom)
{
    if (m_fpp_design == nullptr)
        l_internal_error("m_fpp_design != NULL", __LINE__);
    if (atom == nullptr)
        l_internal_error("atom != NULL", __LINE__);
    // The atom's id goes in with the cell and is what get_atom_from_fpp_cell later uses to find
    // the atom again.
    FPP_CELL* cell = m_fpp_design->create_cell(type, get_atom_name(atom), atom->get_id());
    cell->add_module(this);
    return cell;
}

// For a cell that is not made from an atom: only a type and a name go to the design, with no atom
// id.
FPP_CELL* PCC_MODULE::create_cell(FPP_SYMBOL type, const std::string& name)
{
    if (m_fpp_design == nullptr)
        l_internal_error("m_fpp_design != NULL", __LINE__);
    FPP_CELL* cell = m_fpp_design->create_cell(type, name);
    cell->add_module(this);
    return cell;
}

CDB_ATOM_NODE* PCC_MODULE::get_atom_from_fpp_cell(const FPP_CELL* cell) const
{
    if (cell == nullptr || !cell->has_payload())
        return nullptr;
    // An attached netlist has the final word: an id it does not know is not looked up in the
    // environment. PFLOW_ENV serves only modules without a netlist.
    if (m_netlist != nullptr)
        return m_netlist->get_atom_by_id(cell->payload());
    return PFLOW_ENV::get()->get_atom_by_id(cell->payload());
}

std::string PCC_MODULE::get_atom_name(const CDB_ATOM_NODE* atom) const
{
    // A null atom gives an empty name rather than an error.
    return atom != nullptr ? atom->get_string_hpath() : std::string();
}

// ---- Locations ----

FPP_LOCATION* PCC_MODULE::make_block_location(FPP_SYMBOL type, unsigned gid)
{
    // Missing host objects are errors, whereas a null type or an invalid block gives null. Callers
    // can therefore pass any block id and skip those that yield no location.
    if (m_fpp_device == nullptr)
        l_internal_error("m_fpp_device != NULL", __LINE__);
    if (m_place_info == nullptr)
        l_internal_error("m_place_info != NULL", __LINE__);
    if (type.is_null())
        return nullptr;
    const DYGR_PLACE_BLOCK* block = m_place_info->get_place_block(gid);
    if (block == nullptr || !block->is_valid())
        return nullptr;
    const sim::block* model = m_place_info->device_model().find_block(gid);
    // A block unknown to the device model gets a name from its id: 42 becomes "BLOCK_42".
    const std::string name = model != nullptr ? model->name : "BLOCK_" + std::to_string(gid);
    // The id is stored as payload, by which create_location_recursively finds the location again
    // and gid_from_location reads it back.
    FPP_LOCATION* location = m_fpp_device->create_location(type, name, gid);
    location->set_coordinates(block->get_x(), block->get_y(), block->get_z());
    make_output_re_nodes(location, gid);
    return location;
}

// An output pin's routing element is the wire the port drives: its node hangs off the port node,
// so that a search from the element's node back through its fan-in finds the port and what the
// modules route from it.
void PCC_MODULE::make_output_re_nodes(FPP_LOCATION* location, unsigned gid)
{
    // Without loaded routing the location is still made; it merely gets no wire nodes.
    if (m_die_info == nullptr || !m_die_info->is_route_loaded())
        return;
    const DYGR_PLACE_BLOCK* block = m_place_info->get_place_block(gid);
    // The block needs no null check here, because make_block_location has already found it valid
    // for the same id.
    const DYGR_BLK_PHYSICAL_IMPLEMENTATION* implementation = block->get_physical_implementation();
    if (implementation == nullptr)
        return;
    const DYGR_ROUTE_INFO* route = m_die_info->get_route_info();
    for (const DYGR_BLK_PORT_DESC& port : implementation->get_port_descs()) {
        if (port.get_port_kind() != DYGR_PORT_KIND_OUTPUT)
            continue;
        // The cast to an output port type holds only because ports of other kinds were skipped
        // above.
        const auto kind = static_cast<DB_OUTPUT_PORT_TYPE>(port.get_port_type_index());
        for (unsigned short index = 0; index < port.get_num_indices(); ++index) {
            const unsigned re = route->get_output_port_re_gid(gid, kind, index);
            // Skips a port index with no routing element, and an element that already has a node
            // on the device. The second test keeps this method from making two nodes with one
            // payload, which would make the lookup by payload ambiguous.
            if (re == DEV_ILLEGAL_GLOBAL_ID || m_fpp_device->get_rr_node_by_payload(re) != nullptr)
                continue;
            const FPP_SYMBOL symbol = PCC_TRANSLATOR::get().port_symbol(kind, index);
            // A port node that already exists on the location is reused, so that the wire joins
            // the connections made on it before.
            FPP_RR_NODE* port_node = location->rr_node(symbol);
            if (port_node == nullptr)
                port_node = FPP_RR_NODE::create(location, symbol, false, true);
            // The wire node is created on the device and not on the location, as it stands for a
            // routing element and not for a port.
            FPP_RR_NODE* wire = FPP_RR_NODE::create(m_fpp_device, true);
            wire->set_name(route->get_name(re));
            // This payload is what the test above looks up when a later port or block leads to the
            // same element.
            wire->set_payload(re);
            port_node->add_fanout(wire);
        }
    }
}

// Takes the type from the block's element kind; a kind that translates to a null symbol gives
// null.
FPP_LOCATION* PCC_MODULE::create_location(unsigned gid)
{
    if (m_place_info == nullptr)
        l_internal_error("m_place_info != NULL", __LINE__);
    return make_block_location(PCC_TRANSLATOR::get().symbol(m_place_info->get_element_enum(gid)), gid);
}

// Here the caller's type is used as given, whatever the element kind of the block.
FPP_LOCATION* PCC_MODULE::create_location_with_gid(FPP_SYMBOL type, unsigned gid)
{
    return make_block_location(type, gid);
}

// Makes a location with no device block behind it, so this method sets no coordinates and adds no
// wire nodes.
FPP_LOCATION* PCC_MODULE::create_location(FPP_SYMBOL type, const std::string& name)
{
    if (m_fpp_device == nullptr)
        l_internal_error("m_fpp_device != NULL", __LINE__);
    return m_fpp_device->create_location(type, name);
}

// Builds the location of a block and those of all blocks below it, depth first, with each child
// hung under its parent.
FPP_LOCATION* PCC_MODULE::create_location_recursively(unsigned gid)
{
    if (m_fpp_device == nullptr)
        l_internal_error("m_fpp_device != NULL", __LINE__);
    // A location already made for this id is returned as it stands, and its children are not
    // walked again. Repeated calls therefore do not duplicate locations.
    if (FPP_LOCATION* existing = m_fpp_device->get_location_by_payload(gid))
        return existing;
    FPP_LOCATION* location = create_location(gid);
    // A block that yields no location ends the descent: the blocks below it are not visited from
    // here.
    if (location == nullptr)
        return nullptr;
    // m_place_info may be used without a check, since create_location above throws when it is
    // null.
    const DYGR_PLACE_BLOCK_HIERARCHY_INFO* hierarchy =
        m_block_hierarchy_info != nullptr ? m_block_hierarchy_info : m_place_info->get_block_hierarchy();
    if (hierarchy == nullptr)
        l_internal_error("m_block_hierarchy_info != NULL", __LINE__);
    // Children form a chain from the first child through next siblings, ended by the illegal id.
    // If block 1 has children 5 and 6, then 5 is built with all below it before 6 is.
    for (unsigned child = hierarchy->get_first_child(gid); child != DEV_ILLEGAL_GLOBAL_ID;
         child = hierarchy->get_next_sibling(child))
        if (FPP_LOCATION* child_location = create_location_recursively(child))
            location->add_child(child_location);
    return location;
}

unsigned PCC_MODULE::get_gid_from_fpp_location(const FPP_LOCATION* location)
{
    return PCC::gid_from_location(location);
}

// ---- Routing-element searches ----

namespace {

// Gives the searches below one place to check the die: they get a reference, or the error is
// thrown before the search starts.
const DYGR_DIE_INFO& l_die(const DEV_DIE_INFO* die)
{
    if (die == nullptr)
        l_internal_error("m_die_info != NULL", __LINE__);
    return *die;
}

} // namespace

// Returns its own list by value, unlike get_blk_input_re_gids, which runs the same search with the
// caller's list.
std::vector<unsigned> PCC_MODULE::get_iport_re_gid_from_block_gid(unsigned block_gid, DB_INPUT_PORT_TYPE port) const
{
    std::vector<unsigned> gids;
    DYGR_ROUTE_SEARCH::get_blk_input_re_gids(l_die(m_die_info), block_gid, port, &gids);
    return gids;
}

std::vector<unsigned>& PCC_MODULE::get_blk_output_re_gids(unsigned block_gid, DB_OUTPUT_PORT_TYPE port,
                                                          std::vector<unsigned>* out) const
{
    return DYGR_ROUTE_SEARCH::get_blk_output_re_gids(l_die(m_die_info), block_gid, port, out);
}

std::vector<unsigned>& PCC_MODULE::get_blk_input_re_gids(unsigned block_gid, DB_INPUT_PORT_TYPE port,
                                                         std::vector<unsigned>* out) const
{
    return DYGR_ROUTE_SEARCH::get_blk_input_re_gids(l_die(m_die_info), block_gid, port, out);
}

unsigned PCC_MODULE::get_block_gid_from_re_gid(unsigned re_gid, DEV_ELEMENT_ENUM element) const
{
    return DYGR_ROUTE_SEARCH::get_block_gid_from_re_gid(l_die(m_die_info), re_gid, element);
}

std::vector<unsigned>& PCC_MODULE::collect_res_in_fanin_by_port_type(unsigned re_gid, DEV_ELEMENT_ENUM element,
                                                                     unsigned depth, std::vector<unsigned>& out,
                                                                     DEV_ELEMENT_ENUM target,
                                                                     DB_OUTPUT_PORT_TYPE target_port) const
{
    return DYGR_ROUTE_SEARCH::collect_res_in_fanin_by_port_type(l_die(m_die_info), re_gid, element, depth, out, target,
                                                                target_port);
}

std::vector<unsigned>& PCC_MODULE::collect_res_in_fanout_by_port_type(unsigned re_gid, DEV_ELEMENT_ENUM element,
                                                                      unsigned depth, std::vector<unsigned>& out,
                                                                      DEV_ELEMENT_ENUM target,
                                                                      DB_INPUT_PORT_TYPE target_port) const
{
    return DYGR_ROUTE_SEARCH::collect_res_in_fanout_by_port_type(l_die(m_die_info), re_gid, element, depth, out,
                                                                 target, target_port);
}

std::vector<unsigned>& PCC_MODULE::collect_res_in_fanout_by_type(unsigned re_gid, DEV_ELEMENT_ENUM element,
                                                                 unsigned depth, std::vector<unsigned>& out) const
{
    return DYGR_ROUTE_SEARCH::collect_res_in_fanout_by_type(l_die(m_die_info), re_gid, element, depth, out);
}

// ---- Zipper and the placer's routing graph ----

int PCC_MODULE::get_zipper_x_coordinate(int y) const
{
    // The rows come from the device model behind the place info, so no die is needed.
    if (m_place_info == nullptr)
        l_internal_error("m_place_info != NULL", __LINE__);
    const std::map<int, int>& zippers = m_place_info->device_model().facts.zipper_x_by_row;
    const auto it = zippers.find(y);
    // A row without an entry gives -1, which callers must test before using the result as a
    // coordinate.
    return it != zippers.end() ? it->second : -1;
}

// Searches breadth first along the fan-out from one port and collects the locations of to_type
// that are reached at to_port. Results come in order of distance, counted in nodes, with the
// nearest first.
void PCC_MODULE::find_locs_from_fpp_rr_graph(FPP_LOCATION* from, FPP_SYMBOL from_port, FPP_SYMBOL to_type,
                                             FPP_SYMBOL to_port, std::vector<FPP_LOCATION*>& result, int mode,
                                             bool stop_at_match) const
{
    (void)mode;
    // Cleared before the early return, so a null location or an unknown port gives an empty result
    // and not the caller's old content.
    result.clear();
    const FPP_RR_NODE* start = from != nullptr ? from->rr_node(from_port) : nullptr;
    if (start == nullptr)
        return;
    // Both tables are indexed by id, which requires node and location ids to be below the sizes of
    // the device's lists.
    std::vector<char> seen(start->device()->rr_nodes().size(), 0);
    std::vector<char> answered(start->device()->locations().size(), 0);
    std::vector<const FPP_RR_NODE*> frontier{start};
    // The start is marked as seen, so a loop in the graph that leads back to it does not report
    // it.
    seen[start->id()] = 1;
    // The list grows while it is walked, so it is read by index; push_back may move the storage
    // and would invalidate iterators.
    for (size_t next = 0; next < frontier.size(); ++next) {
        for (const FPP_RR_NODE* node : frontier[next]->fanouts()) {
            if (seen[node->id()])
                continue;
            seen[node->id()] = 1;
            FPP_LOCATION* location = node->location();
            // A node matches only if it is the one its location gives for to_port. Internal nodes
            // and nodes without a location do not match, but the search still goes on through
            // them.
            const bool match = location != nullptr && !node->is_internal() && node->port() == to_port &&
                               location->has_type(to_type) && location->rr_node(to_port) == node;
            if (match && !answered[location->id()]) {
                answered[location->id()] = 1;
                result.push_back(location);
            }
            // With stop_at_match the search ends at a match on that branch only, and other
            // branches go on. On a chain from the start to matching nodes B and then C, the result
            // is B alone; without the flag it is B and C.
            if (!match || !stop_at_match)
                frontier.push_back(node);
        }
    }
}

unsigned PCC_MODULE::get_num_connections_to_res_in_fanin(const FPP_RR_NODE* node, DEV_ELEMENT_ENUM element,
                                                         unsigned depth) const
{
    // A node without a payload names no routing element, so there is nothing to search from and
    // the count is 0.
    if (node == nullptr || !node->has_payload())
        return 0;
    std::vector<unsigned> found;
    // The fan-in is that of the device's routing, entered at the element in the payload, and not
    // that of the placer's graph around the node.
    DYGR_ROUTE_SEARCH::collect_res_in_fanin_by_type(l_die(m_die_info), node->payload(), element, depth, found);
    return static_cast<unsigned>(found.size());
}
