/*
 * Records which device ports the logical ports of atoms map to, each mapping tagged with a type,
 * and keeps a separate list of clock and data register pairs. Mapping calls append, the two unmap
 * calls divide the types between them, and lookups hand back a filtered copy in a container. Each
 * change is also noted in the simulation journal, so the journal gives the history while write()
 * gives the contents at one moment in sorted order.
 */
#include <u2b2/u2b2_port_map.h>

#include "sim/journal.h"
#include "u2b2_internal.h"

#include <algorithm>
#include <ostream>

namespace {


const char* l_type_name(U2B2_PORT_MAP_TYPE_ENUM type)
{
    switch (type) {
    case U2B2_PORT_MAP_TYPE_TIMING: return "timing";
    case U2B2_PORT_MAP_TYPE_TOP_LEVEL: return "top_level";
    case U2B2_PORT_MAP_TYPE_POWER: return "power";
    }
    return "unknown";
}

std::string l_type_text(U2B2_PORT_MAP_TYPE_ENUM type)
{
    // A value outside the enum still shows its number, followed by "(unknown)".
    return std::to_string(int(type)) + "(" + l_type_name(type) + ")";
}

ZSYM l_register_symbol(const std::string& name)
{
    return ZSYM::use(ZSYM::use_namespace("REGISTER"), name);
}

void l_note(const std::string& text) { sim::journal().note("port_map", text); }

std::string l_handle_text(DBCM_PORT_HANDLE handle, const DBCM_DEVICE* device)
{
    // Without a device, or for a handle that belongs to no block, the bare number is all that can
    // be printed.
    if (device == nullptr || device->get_block_of_port(handle) == DBCM_TREE::INVALID)
        return std::to_string(handle);
    std::string block = device->get_block_name(device->get_block_of_port(handle));
    // A block with an empty name is shown as ".", so there is text on both sides of the colon to
    // tell it from a bare handle.
    return (block.empty() ? std::string(".") : block) + ":" + device->get_port_symbol(handle).cname();
}
} // namespace

std::string U2B2_LOGICAL_PORT::to_string() const
{
    std::string text = "atom#" + std::to_string(atom_id) + " " + port.full_name() + "[" + std::to_string(port_index) + "]";
    if (register_flag)
        text += " register";
    if (unregister_flag)
        text += " unregister";
    return text;
}

U2B2_LOGICAL_PORT U2B2_LOGICAL_PORT_FACTORY::create_register_port(unsigned atom_id, const std::string& name,
                                                                  uint16_t index)
{
    return U2B2_LOGICAL_PORT{atom_id, l_register_symbol(name), index, 1, 0};
}

U2B2_LOGICAL_PORT U2B2_LOGICAL_PORT_FACTORY::create_unregister_port(unsigned atom_id, const std::string& name,
                                                                    uint16_t index)
{
    return U2B2_LOGICAL_PORT{atom_id, l_register_symbol(name), index, 0, 1};
}

DBCM_PORT_HANDLE U2B2_PORT_MAP_CONTAINER::storage_to_value(size_t index) const
{
    U2B2_CHECK(index < m_values.size(), "index < num_stores()", "u2b2_port_map_container");
    return m_values[index].first;
}

bool U2B2_PORT_MAP_CONTAINER::has_type(U2B2_PORT_MAP_TYPE_ENUM type) const
{
    return std::any_of(m_values.begin(), m_values.end(), [type](const auto& v) { return v.second == type; });
}

void U2B2_PORT_MAP_DB::map(const U2B2_LOGICAL_PORT& key, DBCM_PORT_HANDLE value, U2B2_PORT_MAP_TYPE_ENUM type)
{
    // operator[] creates the list on the first mapping of a key. Later calls append without
    // looking for duplicates, so mapping the same handle and type twice stores it twice.
    m_entries[key].emplace_back(value, type);
    l_note("map " + key.to_string() + " -> " + std::to_string(value) + " type " + l_type_text(type));
}

void U2B2_PORT_MAP_DB::unmap(const U2B2_LOGICAL_PORT& key)
{
    auto it = m_entries.find(key);
    size_t removed = 0;
    if (it != m_entries.end()) {
        // Only top-level mappings are removed here. A key holding one timing, one top-level and
        // one power mapping keeps two of them, and the note ends in "(1)".
        removed = std::erase_if(it->second, [](const auto& v) { return v.second == U2B2_PORT_MAP_TYPE_TOP_LEVEL; });
        // A key whose last mapping is gone is dropped, so no empty list lingers in the map.
        if (it->second.empty())
            m_entries.erase(it);
    }
    // The note is written even when the key was not found, with a count of 0.
    l_note("unmap " + key.to_string() + " (" + std::to_string(removed) + ")");
}

void U2B2_PORT_MAP_DB::timing_unmap(const U2B2_LOGICAL_PORT& key)
{
    auto it = m_entries.find(key);
    size_t removed = 0;
    if (it != m_entries.end()) {
        // The exact complement of unmap(): everything that is not top level goes, which includes
        // power mappings as well as timing ones.
        removed = std::erase_if(it->second, [](const auto& v) { return v.second != U2B2_PORT_MAP_TYPE_TOP_LEVEL; });
        if (it->second.empty())
            m_entries.erase(it);
    }
    l_note("timing_unmap " + key.to_string() + " (" + std::to_string(removed) + ")");
}

U2B2_PORT_MAP_CONTAINER U2B2_PORT_MAP_DB::get(const U2B2_LOGICAL_PORT& key, U2B2_PORT_MAP_TYPE_ENUM type) const
{
    std::vector<std::pair<DBCM_PORT_HANDLE, U2B2_PORT_MAP_TYPE_ENUM>> values;
    auto it = m_entries.find(key);
    // An unmapped key gives an empty container, not an error. Matching values keep the order in
    // which they were mapped.
    if (it != m_entries.end())
        for (const auto& v : it->second)
            if (v.second == type)
                values.push_back(v);
    return U2B2_PORT_MAP_CONTAINER(std::move(values));
}

void U2B2_PORT_MAP_DB::register_map(unsigned atom_id, DBCM_PORT_HANDLE clock, DBCM_PORT_HANDLE data)
{
    m_register_pairs.push_back(REGISTER_PAIR{atom_id, clock, data, true});
    l_note("register_map atom#" + std::to_string(atom_id) + " " + std::to_string(clock) + " " + std::to_string(data));
}

void U2B2_PORT_MAP_DB::unregister_map(unsigned atom_id, DBCM_PORT_HANDLE clock, DBCM_PORT_HANDLE data)
{
    // This does not remove an earlier registered pair. It appends a second record with the flag
    // cleared, so write() shows both.
    m_register_pairs.push_back(REGISTER_PAIR{atom_id, clock, data, false});
    l_note("unregister_map atom#" + std::to_string(atom_id) + " " + std::to_string(clock) + " " + std::to_string(data));
}

void U2B2_PORT_MAP_DB::write(std::ostream& os, const DBCM_DEVICE* device) const
{
    std::vector<std::string> lines;
    for (const auto& [key, values] : m_entries)
        for (const auto& [value, type] : values)
            lines.push_back(key.to_string() + " type=" + std::to_string(int(type)) + " -> " + l_handle_text(value, device));
    for (const REGISTER_PAIR& pair : m_register_pairs)
        lines.push_back("pair atom#" + std::to_string(pair.atom_id) + " " + l_handle_text(pair.clock, device) + " " +
                        l_handle_text(pair.data, device) + (pair.registered ? " register" : " unregister"));
    // Sorting the finished lines makes the output independent of key order and of the order of the
    // calls. Equal lines are all kept.
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines)
        os << line << '\n';
}

