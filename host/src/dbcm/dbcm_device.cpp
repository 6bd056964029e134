/*
 * Answers queries about one die through its block tree, m_tree, whose node ids serve as block ids.
 * A port travels as one 64-bit handle packed from a block id and a port symbol id; the port
 * queries unpack it and go back to the tree. Locations and instance coordinates sit in maps beside
 * the tree, filled by add_location and set_instance_coords and read by the getters.
 */
#include <dbcm/dbcm_device.h>

#include "dbcm_internal.h"

DBCM_DEVICE::DBCM_DEVICE(ZSYM die_type) : m_tree(die_type) {}

DBCM_DEVICE::~DBCM_DEVICE() = default;

// Builds the tree for a type on the first request and hands out the same one afterwards. The map
// owns it through a unique_ptr, so callers must not delete the pointer.
const DBCM_TREE* DBCM_DEVICE::get_block_type_tree(ZSYM type) const
{
    std::unique_ptr<DBCM_TREE>& tree = m_block_type_trees[type];
    if (!tree)
        tree = std::make_unique<DBCM_TREE>(type);
    return tree.get();
}

DBCM_PORT_HANDLE DBCM_DEVICE::get_port_handle(int block_id, ZSYM port) const
{
    if (!m_tree.is_valid_id(block_id) || port.is_null())
        return DBCM_INVALID_PORT;
    // The block id fills the high 32 bits and the symbol id the low 32: block 3 with symbol id 7
    // gives 3 * 4294967296 + 7 = 12884901895. The port is not looked up among the block's ports
    // here; is_rpi_port does that.
    return (static_cast<DBCM_PORT_HANDLE>(block_id) << 32) | static_cast<DBCM_PORT_HANDLE>(port.id());
}

int DBCM_DEVICE::get_block_of_port(DBCM_PORT_HANDLE port) const
{
    // Negative handles are turned away before the shift, so the block id taken from the high half
    // is not negative.
    if (port < 0)
        return DBCM_TREE::INVALID;
    const int block = static_cast<int>(port >> 32);
    return m_tree.is_valid_id(block) ? block : DBCM_TREE::INVALID;
}

ZSYM DBCM_DEVICE::get_port_symbol(DBCM_PORT_HANDLE port) const
{
    if (get_block_of_port(port) == DBCM_TREE::INVALID)
        return ZSYM();
    return ZSYM::from_id(static_cast<uint32_t>(port & 0xFFFFFFFFLL));
}

bool DBCM_DEVICE::is_rpi_port(DBCM_PORT_HANDLE port) const
{
    const int block = get_block_of_port(port);
    if (block == DBCM_TREE::INVALID)
        return false;
    // A handle can name a port its block does not have, so a failed lookup counts as not rpi.
    const DBCM_TREE_PORT* p = m_tree.find_port(block, get_port_symbol(port));
    return p != nullptr && p->rpi;
}

std::string DBCM_DEVICE::get_block_name(int block_id, const std::string& separator, bool leading) const
{
    if (!m_tree.is_valid_id(block_id))
        return "";
    return m_tree.get_path(block_id).to_string(separator, leading);
}

void DBCM_DEVICE::add_location(DBCM_LOCATION location, int block_id)
{
    DBCM_CHECK(m_tree.is_valid_id(block_id), "id is a node of the tree", "dbcm_device");
    DBCM_CHECK(location.is_valid(), "location.is_valid()", "dbcm_device");
    // Adding a location again replaces its block id.
    m_locations[location] = block_id;
}

int DBCM_DEVICE::get_instance_id(DBCM_LOCATION location) const
{
    auto it = m_locations.find(location);
    return it == m_locations.end() ? DBCM_TREE::INVALID : it->second;
}

DBCM_INTENT_INSTANCE DBCM_DEVICE::get_intent_instance(DBCM_LOCATION location) const
{
    return get_intent_instance(get_instance_id(location));
}

DBCM_INTENT_INSTANCE DBCM_DEVICE::get_intent_instance(int block_id) const
{
    // The root belongs to no instance and has no parent, so the climb below could not end properly
    // from it.
    if (!m_tree.is_valid_id(block_id) || block_id == m_tree.get_root())
        return DBCM_INTENT_INSTANCE();
    // Climbs to the ancestor directly below the root. With parents 9 -> 5 -> 2 -> root, block 9
    // yields node 2 and its symbol; block 2 yields itself.
    int node = block_id;
    while (m_tree.get_parent(node) != m_tree.get_root())
        node = m_tree.get_parent(node);
    return DBCM_INTENT_INSTANCE(node, m_tree.get_symbol(node));
}

void DBCM_DEVICE::set_instance_coords(ZSYM instance, U2B2_COORD coords) { m_coords[instance] = coords; }

U2B2_COORD DBCM_DEVICE::get_instance_coords(ZSYM instance) const
{
    auto it = m_coords.find(instance);
    return it == m_coords.end() ? U2B2_COORD{} : it->second;
}
