/*
 * Stores the settings of one chip, which are attribute values and inversion bits per block plus
 * named data sections, and prints them as text. DBCM_INSTANCE and DBCM_RPI are small handles made
 * of a chip and a block id; they write into the chip's block map, so they must not outlive the
 * chip. A block's record appears with its first write, while reads go through find_block and
 * create nothing. Both text outputs are built by lines, which sorts them.
 */
#include <dbcm/dbcm_chip.h>

#include "dbcm_internal.h"
#include "sim/journal.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <sstream>

namespace {
constexpr const char* k_source = "dbcm_chip";

// Writes the size, "'b" and then the digits, so a vector of eight bits starts with "8'b".
std::string l_bits_text(const ZTL_BOOL_VECTOR& bits) { return std::to_string(bits.size()) + "'b" + bits.to_string(); }

// Packs four bytes into a word, lowest byte first, and fills a short last word with zeros: bytes
// 01 02 03 04 05 give " 04030201 00000005".
std::string l_words_text(const std::vector<uint8_t>& data)
{
    std::string text;
    for (size_t i = 0; i < data.size(); i += 4) {
        uint32_t word = 0;
        for (size_t b = 0; b < 4 && i + b < data.size(); ++b)
            word |= uint32_t(data[i + b]) << (8 * b);
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, " %08x", word);
        text += buffer;
    }
    return text;
}
} // namespace

// Instances.

ZSYM DBCM_INSTANCE::get_symbol() const { return m_chip->get_device()->get_tree().get_symbol(m_id); }

// Two trees are involved: the device's tree gives the type of this node, and the result is the
// tree belonging to that type.
const DBCM_TREE* DBCM_INSTANCE::get_tree() const
{
    const DBCM_DEVICE* device = m_chip->get_device();
    return device->get_block_type_tree(device->get_tree().get_type(m_id));
}

void DBCM_INSTANCE::set_symbol(ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> attribute, ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> value) const
{
    DBCM_CHECK(!attribute.sym().is_null(), "attribute is not null", k_source);
    DBCM_CHIP::VALUE& v = m_chip->block(m_id).attributes[attribute];
    // An attribute holds either a symbol or bits. Clearing the other form keeps an old value from
    // surviving beside the new one.
    v.is_bitvec = false;
    v.symbol = value;
    v.bits = ZTL_BOOL_VECTOR();
    sim::journal().note("chip", "set " + m_chip->get_device()->get_block_name(m_id) + " " + attribute.cname() + "=" +
                                    value.cname());
}

bool DBCM_INSTANCE::set_symbol_if_valid_and_missing(ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> attribute,
                                                    ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> value) const
{
    // An attribute that holds bits counts as missing, so set_symbol then replaces the bits.
    if (value.sym().is_null() || has_symbol(attribute))
        return false;
    set_symbol(attribute, value);
    return true;
}

// A null symbol comes back for a block without a record, an unset attribute and one that holds
// bits; has_symbol tells a stored symbol from these.
ZSYM DBCM_INSTANCE::get_symbol(ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> attribute) const
{
    const DBCM_CHIP::BLOCK* block = m_chip->find_block(m_id);
    if (block == nullptr)
        return ZSYM();
    auto it = block->attributes.find(attribute);
    return it == block->attributes.end() || it->second.is_bitvec ? ZSYM() : it->second.symbol;
}

bool DBCM_INSTANCE::has_symbol(ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> attribute) const
{
    const DBCM_CHIP::BLOCK* block = m_chip->find_block(m_id);
    if (block == nullptr)
        return false;
    auto it = block->attributes.find(attribute);
    return it != block->attributes.end() && !it->second.is_bitvec;
}

// Replaces a symbol stored under the same attribute, after which has_symbol is false for it.
void DBCM_INSTANCE::set_bitvec(ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> attribute, const ZTL_BOOL_VECTOR& value) const
{
    DBCM_CHECK(!attribute.sym().is_null(), "attribute is not null", k_source);
    DBCM_CHIP::VALUE& v = m_chip->block(m_id).attributes[attribute];
    v.is_bitvec = true;
    v.symbol = ZSYM();
    v.bits = value;
    sim::journal().note("chip", "set " + m_chip->get_device()->get_block_name(m_id) + " " + attribute.cname() + "=" +
                                    l_bits_text(value));
}

// On false the caller's vector is left as it was.
bool DBCM_INSTANCE::get_bitvec(ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> attribute, ZTL_BOOL_VECTOR* value) const
{
    const DBCM_CHIP::BLOCK* block = m_chip->find_block(m_id);
    if (block == nullptr)
        return false;
    auto it = block->attributes.find(attribute);
    if (it == block->attributes.end() || !it->second.is_bitvec)
        return false;
    *value = it->second.bits;
    return true;
}

// Programmable inversions.

bool DBCM_RPI::has_rpi_setting(DBCM_PORT_HANDLE port) const
{
    const DBCM_CHIP::BLOCK* block = m_chip->find_block(m_id);
    // Asks whether the bit was set at all, so a stored 0 counts as a setting.
    return block != nullptr && block->rpi.count(m_chip->get_device()->get_port_symbol(port)) != 0;
}

// False covers both a stored 0 and no setting; has_rpi_setting tells them apart.
bool DBCM_RPI::get_rpi_bit(DBCM_PORT_HANDLE port) const
{
    const DBCM_CHIP::BLOCK* block = m_chip->find_block(m_id);
    if (block == nullptr)
        return false;
    auto it = block->rpi.find(m_chip->get_device()->get_port_symbol(port));
    return it != block->rpi.end() && it->second;
}

void DBCM_RPI::set_rpi_bit(DBCM_PORT_HANDLE port, bool invert) const
{
    const DBCM_DEVICE* device = m_chip->get_device();
    // Bits are filed under the port's symbol, which doesn't name the block. Without this check a
    // port of another block could be recorded under this one.
    DBCM_CHECK(device->get_block_of_port(port) == m_id, "port is a port of the block", k_source);
    m_chip->block(m_id).rpi[device->get_port_symbol(port)] = invert;
    sim::journal().note("chip", "rpi " + device->get_block_name(m_id) + " " + device->get_port_symbol(port).cname() +
                                    "=" + (invert ? "1" : "0"));
}

void DBCM_RPI::unset_rpi_bit(DBCM_PORT_HANDLE port) const
{
    const DBCM_DEVICE* device = m_chip->get_device();
    // Uses find_block because block() would create a record merely to erase from it; the cast
    // makes the result writable.
    DBCM_CHIP::BLOCK* block = const_cast<DBCM_CHIP::BLOCK*>(m_chip->find_block(m_id));
    // Nothing is journalled when there was no setting to remove.
    if (block == nullptr || block->rpi.erase(device->get_port_symbol(port)) == 0)
        return;
    sim::journal().note("chip", "unset rpi " + device->get_block_name(m_id) + " " + device->get_port_symbol(port).cname());
}

// Sections.

bool DBCM_VSECTIONS::add_section(const std::string& name, int type, int subtype, const std::vector<uint8_t>& data,
                                 bool compress)
{
    (void)compress;   // the stand-in keeps every section as it came
    // The first section of a name stays; a second one is refused and its data dropped.
    if (has_section(name))
        return false;
    m_sections.emplace(name, SECTION{type, subtype, data});
    sim::journal().note("chip", "section " + name + " bytes=" + std::to_string(data.size()));
    return true;
}

// Points into the stored section, with no copy made; null means there is no such name.
const std::vector<uint8_t>* DBCM_VSECTIONS::get_section(const std::string& name) const
{
    auto it = m_sections.find(name);
    return it == m_sections.end() ? nullptr : &it->second.data;
}

// The chip.

DBCM_CHIP::DBCM_CHIP(const DBCM_DEVICE* device) : m_device(device)
{
    // The device is borrowed, so it must outlive the chip.
    DBCM_CHECK(device != nullptr, "device != nullptr", k_source);
}

DBCM_CHIP::~DBCM_CHIP() = default;

// The handle can write even when the chip is const here, as the cast shows.
DBCM_INSTANCE DBCM_CHIP::get_instance(int block_id) const
{
    DBCM_CHECK(m_device->get_tree().is_valid_id(block_id), "id is a node of the tree", k_source);
    return DBCM_INSTANCE(const_cast<DBCM_CHIP*>(this), block_id);
}

DBCM_RPI DBCM_CHIP::get_rpi(int block_id) const
{
    DBCM_CHECK(m_device->get_tree().is_valid_id(block_id), "id is a node of the tree", k_source);
    return DBCM_RPI(const_cast<DBCM_CHIP*>(this), block_id);
}

// Made on the first call; later calls return the same object. Until then m_vsections is null,
// which is_empty and lines both test for.
DBCM_VSECTIONS* DBCM_CHIP::add_vsections()
{
    if (!m_vsections)
        m_vsections = std::make_unique<DBCM_VSECTIONS>();
    return m_vsections.get();
}

// Indexing creates a missing record, so this is for writers; readers use find_block.
DBCM_CHIP::BLOCK& DBCM_CHIP::block(int id) { return m_blocks[id]; }

const DBCM_CHIP::BLOCK* DBCM_CHIP::find_block(int id) const
{
    auto it = m_blocks.find(id);
    return it == m_blocks.end() ? nullptr : &it->second;
}

bool DBCM_CHIP::is_empty() const
{
    // The records themselves must be looked into, since unset_rpi_bit can leave one behind with
    // nothing in it.
    for (const auto& [id, block] : m_blocks)
        if (!block.attributes.empty() || !block.rpi.empty())
            return false;
    return !m_vsections || m_vsections->m_sections.empty();
}

std::vector<std::string> DBCM_CHIP::lines(int below_block, bool with_sections) const
{
    const DBCM_TREE& tree = m_device->get_tree();
    // Climbs from the block through its parents, so a block counts as below itself. INVALID as
    // below_block selects the whole chip.
    auto is_below = [&](int id) {
        if (below_block == DBCM_TREE::INVALID)
            return true;
        for (int node = id; node != DBCM_TREE::INVALID; node = tree.get_parent(node))
            if (node == below_block)
                return true;
        return false;
    };
    std::vector<std::string> out;
    for (const auto& [id, block] : m_blocks) {
        if (!is_below(id))
            continue;
        std::string path = m_device->get_block_name(id);
        if (path.empty())
            path = ".";   // the device's root block
        // A symbol prints as "path ATTR=VALUE"; bits print through l_bits_text in the same place.
        for (const auto& [attribute, value] : block.attributes)
            out.push_back(path + " " + attribute.cname() + "=" +
                          (value.is_bitvec ? l_bits_text(value.bits) : std::string(value.symbol.cname())));
        for (const auto& [port, invert] : block.rpi)
            out.push_back("rpi " + path + " " + port.cname() + "=" + (invert ? "1" : "0"));
    }
    // Sections belong to the chip and not to a block, so a caller limited to one block leaves them
    // out.
    if (with_sections && m_vsections) {
        for (const auto& [name, section] : m_vsections->m_sections)
            out.push_back("section " + name + " type=" + std::to_string(section.type) + " subtype=" +
                          std::to_string(section.subtype) + " bytes=" + std::to_string(section.data.size()) +
                          l_words_text(section.data));
    }
    // Sorting makes the text independent of the order in which values were set. It runs over all
    // lines together, so "rpi" and "section" lines fall among the block paths.
    std::sort(out.begin(), out.end());
    return out;
}

void DBCM_CHIP::write(std::ostream& os) const
{
    for (const std::string& line : lines(DBCM_TREE::INVALID, true))
        os << line << '\n';
}

std::string DBCM_CHIP::dump() const
{
    std::ostringstream os;
    write(os);
    return os.str();
}

// Writes the given block and those under it, without sections; the root's id gives each block that
// has settings.
void DBCM_CHIP::write_heir_debug_file(std::ostream& os, int block_id) const
{
    DBCM_CHECK(m_device->get_tree().is_valid_id(block_id), "id is a node of the tree", k_source);
    for (const std::string& line : lines(block_id, false))
        os << line << '\n';
}
