/*
 * Turns the device's blocks and physical implementations into place objects once, in the
 * constructor, and serves lookups on them afterwards. Each block gets two views: the PDB one holds
 * values copied from the device, while the UDM one keeps a position and reads the device again on
 * each call. The UDM views point back at the DYGR_PLACE_INFO and through it at the device, so both
 * must stay alive and in place while blocks are in use. Port queries combine the stored port
 * descriptions with the route information passed in.
 */
#include "sim/device.h"

#include <dygr/dygr_place_block_hierarchy_info.h>
#include <dygr/dygr_place_info.h>
#include <dygr/dygr_route_info.h>

// Place information is active in the PDB flavour from the start; constant-initialised, so that a
// plug-in's load-time code may ask it.
constinit DYGR_PLACE_INFO_SINGLETON_MANAGER DYGR_PLACE_INFO_SINGLETON_MANAGER::s_place_singleton_manager;

// Asks the route information for each index below m_count and drops those without an RE. With
// m_count 3 and nothing at index 1, the result holds two gids, so a place in the result is not a
// port index.
std::vector<unsigned> DYGR_BLK_PORT_DESC::get_valid_gids(const DYGR_PLACE_BLOCK& block,
                                                         const DYGR_ROUTE_INFO& route) const
{
    std::vector<unsigned> gids;
    for (unsigned short i = 0; i < m_count; ++i) {
        const unsigned gid =
            m_kind == DYGR_PORT_KIND_INPUT
                ? route.get_input_port_re_gid(block.get_gid(), static_cast<DB_INPUT_PORT_TYPE>(m_port_type), i)
                : route.get_output_port_re_gid(block.get_gid(), static_cast<DB_OUTPUT_PORT_TYPE>(m_port_type), i);
        if (gid != DEV_ILLEGAL_GLOBAL_ID)
            gids.push_back(gid);
    }
    return gids;
}

bool DYGR_BLK_PORT_DESC::has_valid_gids(const DYGR_PLACE_BLOCK& block, const DYGR_ROUTE_INFO& route) const
{
    return !get_valid_gids(block, route).empty();
}

DEV_PHYS_IMPL_ENUM DYGR_BLK_PHYSICAL_IMPLEMENTATION_UDM::get_base_phys_impl_enum() const
{
    return static_cast<DEV_PHYS_IMPL_ENUM>(m_device->implementations()[m_index].base);
}

// The returned pointers refer to entries of m_ports, so they last only as long as this
// implementation does.
std::vector<const DYGR_BLK_PORT_DESC*>
DYGR_BLK_PHYSICAL_IMPLEMENTATION::get_port_descs_with_valid_gids(const DYGR_PLACE_BLOCK& block,
                                                                 const DYGR_ROUTE_INFO& route) const
{
    std::vector<const DYGR_BLK_PORT_DESC*> descs;
    for (const DYGR_BLK_PORT_DESC& desc : m_ports)
        if (desc.has_valid_gids(block, route))
            descs.push_back(&desc);
    return descs;
}

bool DYGR_PLACE_BLOCK_UDM::is_contained() const { return m_info->m_device->blocks()[m_position].contained; }

uint16_t DYGR_PLACE_BLOCK_UDM::get_x() const { return m_info->m_device->blocks()[m_position].x; }

uint16_t DYGR_PLACE_BLOCK_UDM::get_y() const { return m_info->m_device->blocks()[m_position].y; }

uint16_t DYGR_PLACE_BLOCK_UDM::get_z() const { return m_info->m_device->blocks()[m_position].z; }

const DYGR_BLK_PHYSICAL_IMPLEMENTATION* DYGR_PLACE_BLOCK_UDM::get_physical_implementation() const
{
    const int index = m_info->m_device->blocks()[m_position].implementation;
    // A negative index in the device marks a block without an implementation. Other indexes fit
    // m_implementations because the constructor fills it in the device's order.
    return index < 0 ? nullptr : m_info->m_implementations[index].get();
}

const std::string& DYGR_BLK_SUBBLOCK_INFO_UDM::get_instance_name() const
{
    return m_info->m_device->blocks()[m_position].instance_name;
}

DYGR_PLACE_INFO::DYGR_PLACE_INFO(const sim::device& device)
    : m_device(&device), m_hierarchy(std::make_unique<DYGR_PLACE_BLOCK_HIERARCHY_INFO>(device))
{
    // Implementations come before blocks, since the block loop below takes pointers to them. Each
    // is held by unique_ptr, so its address survives the growth of the vector.
    const auto& implementations = device.implementations();
    for (size_t i = 0; i < implementations.size(); ++i) {
        auto impl = std::make_unique<DYGR_BLK_PHYSICAL_IMPLEMENTATION>();
        impl->m_base = static_cast<DEV_PHYS_IMPL_ENUM>(implementations[i].base);
        for (const sim::impl_port& port : implementations[i].ports)
            impl->m_ports.emplace_back(port.direction == sim::port_direction::input ? DYGR_PORT_KIND_INPUT
                                                                                    : DYGR_PORT_KIND_OUTPUT,
                                       port.port_type, port.count);
        impl->m_udm.m_device = &device;
        impl->m_udm.m_index = static_cast<int>(i);
        m_implementations.push_back(std::move(impl));
    }

    const auto& blocks = device.blocks();
    // Blocks and subblocks are sized once, with entry i describing device block i. The lookups
    // hand out pointers to these entries.
    m_blocks.resize(blocks.size());
    m_subblocks.resize(blocks.size());
    m_pdb_positions.reserve(blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        const sim::block& b = blocks[i];
        DYGR_PLACE_BLOCK& block = m_blocks[i];
        block.m_gid = b.gid;
        // A block that is not contained gets the all-ones index in its PDB view, whereas its UDM
        // position below is set regardless. A contained block at position 4 has 4 in both.
        block.m_pdb.m_block_index = b.contained ? static_cast<uint32_t>(i) : 0xFFFFFFFFu;
        block.m_pdb.m_x = b.x;
        block.m_pdb.m_y = b.y;
        block.m_pdb.m_z = b.z;
        block.m_pdb.m_implementation = b.implementation < 0 ? nullptr : m_implementations[b.implementation].get();
        block.m_udm.m_info = this;
        block.m_udm.m_position = static_cast<uint32_t>(i);
        DYGR_BLK_SUBBLOCK_INFO& sub = m_subblocks[i];
        sub.m_instance_name = b.instance_name;
        sub.m_udm.m_info = this;
        sub.m_udm.m_position = static_cast<uint32_t>(i);
        m_pdb_positions.emplace(b.gid, static_cast<uint32_t>(i));
        // Gids are added in device order, which is the order get_block_gids later gives them in.
        m_gids_by_element[b.element].push_back(b.gid);
    }
}

DYGR_PLACE_INFO::~DYGR_PLACE_INFO() = default;

const DYGR_PLACE_BLOCK* DYGR_PLACE_INFO::get_place_block_pdb(unsigned gid) const
{
    // The PDB lookup uses only the map filled by the constructor and does not go back to the
    // device.
    const auto it = m_pdb_positions.find(gid);
    return it == m_pdb_positions.end() ? nullptr : &m_blocks[it->second];
}

const DYGR_PLACE_BLOCK* DYGR_PLACE_INFO::get_place_block_udm(unsigned gid) const
{
    const sim::block* b = m_device->find_block(gid);
    // Relies on block gids counting up from 1 in device order: gid 1 is entry 0, gid 5 is entry 4.
    // The same rule holds for get_subblock_info.
    return b == nullptr ? nullptr : &m_blocks[b->gid - 1];
}

const DYGR_BLK_SUBBLOCK_INFO* DYGR_PLACE_INFO::get_subblock_info(unsigned gid) const
{
    const sim::block* b = m_device->find_block(gid);
    return b == nullptr ? nullptr : &m_subblocks[b->gid - 1];
}

unsigned DYGR_PLACE_INFO::get_block_gid_at(int die, uint16_t x, uint16_t y, uint16_t z) const
{
    // Only die 0 is known here; another die number finds nothing.
    if (die != 0)
        return DEV_ILLEGAL_GLOBAL_ID;
    // A linear search in device order, so the first block at the coordinates wins.
    for (const sim::block& b : m_device->blocks())
        if (b.x == x && b.y == y && b.z == z)
            return b.gid;
    return DEV_ILLEGAL_GLOBAL_ID;
}

DYGR_RANGE<unsigned> DYGR_PLACE_INFO::get_block_gids(DEV_ELEMENT_ENUM element) const
{
    const auto it = m_gids_by_element.find(element);
    if (it == m_gids_by_element.end() || it->second.empty())
        return {};
    const unsigned* first = it->second.data();
    // The range is a pair of raw pointers into the stored list, with the end one past the last
    // gid. It stays valid because the lists are filled only in the constructor.
    return {DYGR_FORWARD_ITERATOR<unsigned>(first), DYGR_FORWARD_ITERATOR<unsigned>(first + it->second.size())};
}

DEV_ELEMENT_ENUM DYGR_PLACE_INFO::get_element_enum(unsigned gid) const
{
    const sim::block* b = m_device->find_block(gid);
    return b == nullptr ? DEV_ELEMENT_INVALID : b->element;
}
