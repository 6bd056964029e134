/*
 * Builds a device as linked tables of implementations, blocks, routing elements (REs) and pads,
 * answers lookups on them, and checks that the links agree. Build calls go from referred to
 * referring: an implementation before its blocks, a parent before its children, both ends before
 * an edge. Records refer to one another by gid, which encodes the position in the table, with name
 * maps leading to the same gids. Build calls test their arguments before they change a table and
 * throw on a bad one, so a refused call leaves the device as it was. The mutable_ accessors bypass
 * those tests, and check_device finds what edits through them broke. The closing functions pass a
 * device, its facts and the place-info flavour on to process-wide state.
 */
#include "sim/device.h"

#include "src/dev/dev_internal.h"

#include <dsym/dsym.h>
#include <dygr/dygr_place_info_singleton_manager.h>

#include <algorithm>
#include <stdexcept>

namespace sim {

namespace {

// Ends a build call with std::invalid_argument. As it does not return, callers may dereference the
// pointers they have just tested without a further branch.
[[noreturn]] void l_refuse(const std::string& what)
{
    throw std::invalid_argument("device: " + what);
}

// Input and output port types are separate enums, so the same number names different pins
// depending on the direction; the cast has to follow it.
std::string l_port_name(port_direction direction, uint32_t port_type)
{
    return direction == port_direction::input ? dsym_enum_to_string(static_cast<DB_INPUT_PORT_TYPE>(port_type))
                                              : dsym_enum_to_string(static_cast<DB_OUTPUT_PORT_TYPE>(port_type));
}

const char* l_direction_name(port_direction direction)
{
    return direction == port_direction::input ? "input" : "output";
}

} // namespace

// Returns the index that blocks store in their implementation field. A pin type may be listed once
// per direction: input 5 next to output 5 is accepted, input 5 twice is refused, since add_port_re
// takes the first match and a second entry would be unreachable.
int device::add_implementation(implementation impl)
{
    for (size_t i = 0; i < impl.ports.size(); ++i)
        for (size_t j = i + 1; j < impl.ports.size(); ++j)
            if (impl.ports[i].direction == impl.ports[j].direction && impl.ports[i].port_type == impl.ports[j].port_type)
                l_refuse("implementation with the " + std::string(l_direction_name(impl.ports[i].direction)) +
                         " port " + std::to_string(impl.ports[i].port_type) + " twice");
    m_implementations.push_back(std::move(impl));
    return static_cast<int>(m_implementations.size() - 1);
}

// Appends a block and returns its gid, which is its position plus one: the third block gets gid 3
// and sits at index 2. That leaves 0 free as a gid that lookup_block rejects.
uint32_t device::add_block(new_block fields)
{
    const uint32_t gid = static_cast<uint32_t>(m_blocks.size() + 1);
    if (fields.element == DEV_ELEMENT_INVALID)
        l_refuse("block without element kind");
    // The default name goes through the duplicate test below like a given one, so an earlier block
    // explicitly named BLOCK_3 makes an unnamed third block fail.
    if (fields.name.empty())
        fields.name = "BLOCK_" + std::to_string(gid);
    if (m_block_names.count(fields.name) != 0)
        l_refuse("block name \"" + fields.name + "\" twice");
    // The parent has to exist already and so has a lower gid than its child. Blocks added this way
    // therefore cannot form a parent loop.
    if (fields.parent != no_gid && lookup_block(fields.parent) == nullptr)
        l_refuse("block \"" + fields.name + "\" under the unknown parent " + std::to_string(fields.parent));
    // -1 is accepted and stands for a block without physical implementation; add_port_re refuses
    // to give such a block pins.
    if (fields.implementation < -1 || fields.implementation >= static_cast<int>(m_implementations.size()))
        l_refuse("block \"" + fields.name + "\" with the unknown implementation " + std::to_string(fields.implementation));

    block b;
    b.gid = gid;
    b.element = fields.element;
    b.name = std::move(fields.name);
    b.parent = fields.parent;
    b.x = fields.x;
    b.y = fields.y;
    b.z = fields.z;
    b.instance_name = std::move(fields.instance_name);
    b.implementation = fields.implementation;
    b.contained = fields.contained;
    b.enabled = fields.enabled;
    b.udm_status = fields.udm_status;
    b.udm_orientation = fields.udm_orientation;
    b.udm_transform_fault = fields.udm_transform_fault;
    // The block's place in the parent's child list is recorded, which lets next_sibling step on
    // without searching. The parent pointer is finished with before m_blocks grows below.
    if (fields.parent != no_gid) {
        block* parent = lookup_block(fields.parent);
        b.sibling_index = static_cast<uint32_t>(parent->children.size());
        parent->children.push_back(gid);
    }
    m_block_names.emplace(b.name, gid);
    m_blocks.push_back(std::move(b));
    return gid;
}

// Creates the RE of one pin: tests that the implementation has the pin and that it is free, lets
// add_wire create the record, then ties record and block together in both directions.
uint32_t device::add_port_re(uint32_t block_gid, port_direction direction, uint32_t port_type, uint16_t index,
                             DEV_ELEMENT_ENUM element, std::string name)
{
    block* b = lookup_block(block_gid);
    if (b == nullptr)
        l_refuse("port RE of the unknown block " + std::to_string(block_gid));
    if (b->implementation < 0)
        l_refuse("port RE of block \"" + b->name + "\", which has no physical implementation");
    const implementation& impl = m_implementations[b->implementation];
    const auto port = std::find_if(impl.ports.begin(), impl.ports.end(), [&](const impl_port& p) {
        return p.direction == direction && p.port_type == port_type;
    });
    // The count bounds the index from above: a port with count 4 has pins 0 to 3, and index 4 is
    // refused.
    if (port == impl.ports.end() || index >= port->count)
        l_refuse("block \"" + b->name + "\" has no " + l_direction_name(direction) + " pin " +
                 l_port_name(direction, port_type) + "[" + std::to_string(index) + "]");
    if (port_re(block_gid, direction, port_type, index) != no_gid)
        l_refuse("block \"" + b->name + "\" pin " + l_port_name(direction, port_type) + "[" + std::to_string(index) +
                 "] has an RE already");
    if (name.empty())
        name = b->name + "|" + l_port_name(direction, port_type) + "[" + std::to_string(index) + "]";
    // add_wire may still refuse the element kind or the name. It runs before the block is touched,
    // so a refusal leaves no pin listed without an RE.
    const uint32_t gid = add_wire(element, std::move(name));
    routing_element& re = *lookup_re(gid);
    re.port = {block_gid, direction, port_type, index};
    // A port RE lies in its own block and starts at that block's coordinates. place_re refuses to
    // move it elsewhere, and check_device insists on this owner.
    re.owner = block_gid;
    re.x = b->x;
    re.y = b->y;
    lookup_block(block_gid)->port_res.push_back(gid);
    return gid;
}

// Appends an RE that is not tied to a pin; add_port_re builds on it and fills in the port
// afterwards.
uint32_t device::add_wire(DEV_ELEMENT_ENUM element, std::string name)
{
    // The flag bit keeps RE gids apart from block gids, so a plain uint32_t shows which table it
    // belongs to. The first RE is re_gid_flag | 1, found again at index 0.
    const uint32_t gid = re_gid_flag | static_cast<uint32_t>(m_res.size() + 1);
    if (element == DEV_ELEMENT_INVALID)
        l_refuse("RE without element kind");
    if (name.empty())
        name = "RE_" + std::to_string(m_res.size() + 1);
    if (m_re_names.count(name) != 0)
        l_refuse("RE name \"" + name + "\" twice");
    routing_element re;
    re.gid = gid;
    re.element = element;
    re.name = std::move(name);
    m_re_names.emplace(re.name, gid);
    m_res.push_back(std::move(re));
    return gid;
}

// Stores a directed edge at both ends, in the source's fan-out and the sink's fan-in. The two
// lists have to stay mirror images, so searching the fan-out is enough to detect a duplicate. The
// reverse edge counts as a different one.
void device::connect(uint32_t from, uint32_t to)
{
    routing_element* source = lookup_re(from);
    routing_element* sink = lookup_re(to);
    if (source == nullptr || sink == nullptr)
        l_refuse("edge " + std::to_string(from) + " -> " + std::to_string(to) + " with an unknown end");
    if (std::find(source->fanout.begin(), source->fanout.end(), to) != source->fanout.end())
        l_refuse("edge " + source->name + " -> " + sink->name + " twice");
    source->fanout.push_back(to);
    sink->fanin.push_back(from);
}

// Puts a free RE into a block and copies the block's coordinates at this moment; later changes to
// the block's position do not reach the RE. A second call moves it.
void device::place_re(uint32_t re_gid, uint32_t block_gid)
{
    routing_element* re = lookup_re(re_gid);
    const block* b = lookup_block(block_gid);
    if (re == nullptr || b == nullptr)
        l_refuse("placing " + std::to_string(re_gid) + " in " + std::to_string(block_gid) + ": no such RE or block");
    if (re->port.block != no_gid)
        l_refuse("RE \"" + re->name + "\" is a port of its own block");
    re->owner = block_gid;
    re->x = b->x;
    re->y = b->y;
}

// Changes the position alone and leaves the owner as it is, so an RE can be given coordinates that
// differ from its block's. Calling place_re afterwards overwrites them.
void device::set_re_coordinates(uint32_t re_gid, uint16_t x, uint16_t y)
{
    routing_element* re = lookup_re(re_gid);
    if (re == nullptr)
        l_refuse("coordinates of the unknown RE " + std::to_string(re_gid));
    re->x = x;
    re->y = y;
}

// Maps a grid position to its sector, counted from the origin and negative to the left of or below
// it. Width and height must not be zero, as both are divisors; check_device reports a grid that
// breaks this.
std::pair<int, int> clock_sector_grid::sector_of(int x, int y) const
{
    // Rounds down, where plain division rounds towards zero and would merge the sectors on both
    // sides of the origin into sector 0. With width 4, offset 3 gives 0, offset -1 gives -((1 + 3)
    // / 4) = -1, offset -4 still gives -1 and offset -5 gives -2. The long long arithmetic keeps
    // the subtraction from overflowing.
    const auto floor_div = [](long long v, long long d) { return static_cast<int>(v >= 0 ? v / d : -((-v + d - 1) / d)); };
    return {floor_div(static_cast<long long>(x) - origin_x, width), floor_div(static_cast<long long>(y) - origin_y, height)};
}

// Accepted for port REs alone, the same rule check_device applies. An empty name is refused
// because an empty blc_port means that none is set.
void device::set_blc_port(uint32_t re_gid, std::string port)
{
    routing_element* re = lookup_re(re_gid);
    if (re == nullptr || re->port.block == no_gid)
        l_refuse("block-level port name of " + std::to_string(re_gid) + ", which is no block port RE");
    if (port.empty())
        l_refuse("empty block-level port name of RE \"" + re->name + "\"");
    re->blc_port = std::move(port);
}

void device::set_top_level_port(uint32_t re_gid, bool top_level)
{
    routing_element* re = lookup_re(re_gid);
    if (re == nullptr)
        l_refuse("top-level mark of " + std::to_string(re_gid) + ", which is no RE");
    re->top_level = top_level;
}

namespace {
// Packs a directed edge into one map key, source in the upper half and sink in the lower: 1 -> 2
// becomes 0x0000000100000002. Widening before the shift is essential, since shifting a 32-bit
// value by 32 is undefined. check_device unpacks the key the same way.
uint64_t l_edge_key(uint32_t from, uint32_t to) { return uint64_t(from) << 32 | to; }
} // namespace

void device::set_edge_graph(uint32_t from, uint32_t to, int graph)
{
    const routing_element* source = lookup_re(from);
    if (source == nullptr || std::find(source->fanout.begin(), source->fanout.end(), to) == source->fanout.end())
        l_refuse("graph of the edge " + std::to_string(from) + " -> " + std::to_string(to) + ", which is none");
    // Graph 0 is the default and is stored as absence, so setting it removes the entry and the map
    // holds just the edges that differ.
    if (graph == 0)
        m_edge_graphs.erase(l_edge_key(from, to));
    else
        m_edge_graphs[l_edge_key(from, to)] = graph;
}

// Returns 0 both for an edge in the default graph and for a pair of REs that is not connected;
// callers who need the difference must look at the fan-out.
int device::edge_graph(uint32_t from, uint32_t to) const
{
    const auto it = m_edge_graphs.find(l_edge_key(from, to));
    return it == m_edge_graphs.end() ? 0 : it->second;
}

void device::set_re_udm_port(uint32_t re_gid, uint64_t instance, uint32_t port)
{
    routing_element* re = lookup_re(re_gid);
    if (re == nullptr)
        l_refuse("model port of " + std::to_string(re_gid) + ", which is no RE");
    re->udm_port = std::make_pair(instance, port);
}

// Makes an existing block a pad. The block keeps the index into m_pads, where a negative value
// means no pad, while the pad and the name map keep the block's gid. Pads thus have no gid of
// their own and are looked up by block.
void device::add_pad(uint32_t block_gid, std::string name)
{
    block* b = lookup_block(block_gid);
    if (b == nullptr)
        l_refuse("pad of the unknown block " + std::to_string(block_gid));
    if (b->pad >= 0)
        l_refuse("block \"" + b->name + "\" is a pad already");
    if (name.empty())
        name = b->name;
    if (m_pad_names.count(name) != 0)
        l_refuse("pad name \"" + name + "\" twice");
    b->pad = static_cast<int>(m_pads.size());
    // The map takes a copy of the name here, before the next line moves it away.
    m_pad_names.emplace(name, block_gid);
    m_pads.push_back({block_gid, std::move(name), {}});
}

void device::set_pad_bool(uint32_t block_gid, int id, bool value)
{
    const block* b = lookup_block(block_gid);
    if (b == nullptr || b->pad < 0)
        l_refuse("bool data of " + std::to_string(block_gid) + ", which is no pad");
    m_pads[b->pad].bools[id] = value;
}

// Removes the entry, which leaves the id without a value rather than false. Clearing an id that
// was not set changes nothing.
void device::clear_pad_bool(uint32_t block_gid, int id)
{
    const block* b = lookup_block(block_gid);
    if (b == nullptr || b->pad < 0)
        l_refuse("bool data of " + std::to_string(block_gid) + ", which is no pad");
    m_pads[b->pad].bools.erase(id);
}

void device::set_enabled(uint32_t block_gid, bool enabled)
{
    block* b = lookup_block(block_gid);
    if (b == nullptr)
        l_refuse("enabling the unknown block " + std::to_string(block_gid));
    b->enabled = enabled;
}

// Turns a gid into its record, or null for 0 and for gids past the end, which includes RE gids as
// long as the table is smaller than the flag bit.
block* device::lookup_block(uint32_t gid)
{
    return gid != 0 && gid <= m_blocks.size() ? &m_blocks[gid - 1] : nullptr;
}

// Tests and strips the flag before indexing, so a block gid gives null instead of the RE that
// happens to have the same number.
routing_element* device::lookup_re(uint32_t gid)
{
    if (!is_re_gid(gid))
        return nullptr;
    const uint32_t n = gid & ~re_gid_flag;
    return n != 0 && n <= m_res.size() ? &m_res[n - 1] : nullptr;
}

// The cast lets the const and non-const lookups share one body. It changes nothing in the device,
// and the result is const again for the caller.
const block* device::find_block(uint32_t gid) const { return const_cast<device*>(this)->lookup_block(gid); }

const routing_element* device::find_re(uint32_t gid) const { return const_cast<device*>(this)->lookup_re(gid); }

// Null for an unknown block and for a block that is no pad. The upper bound matters for a pad
// index altered through mutable_block.
const pad* device::find_pad(uint32_t gid) const
{
    const block* b = find_block(gid);
    return b != nullptr && b->pad >= 0 && b->pad < static_cast<int>(m_pads.size()) ? &m_pads[b->pad] : nullptr;
}

// Goes from name to gid to record. The map is filled when a block is added, so a block renamed
// through mutable_block is still found under its old name; check_device reports that.
const block* device::find_block(const std::string& name) const
{
    const auto it = m_block_names.find(name);
    return it == m_block_names.end() ? nullptr : find_block(it->second);
}

const routing_element* device::find_re(const std::string& name) const
{
    const auto it = m_re_names.find(name);
    return it == m_re_names.end() ? nullptr : find_re(it->second);
}

const pad* device::find_pad(const std::string& name) const
{
    const auto it = m_pad_names.find(name);
    return it == m_pad_names.end() ? nullptr : find_pad(it->second);
}

// Searches the block's own port REs for the pin and returns the first match, or no_gid when the
// block is unknown or the pin has no RE. add_port_re uses it to keep pins unique, check_device to
// detect two REs on one pin.
uint32_t device::port_re(uint32_t block_gid, port_direction direction, uint32_t port_type, uint16_t index) const
{
    const block* b = find_block(block_gid);
    if (b == nullptr)
        return no_gid;
    for (const uint32_t gid : b->port_res) {
        const routing_element* re = find_re(gid);
        if (re != nullptr && re->port.direction == direction && re->port.port_type == port_type &&
            re->port.index == index)
            return gid;
    }
    return no_gid;
}

// Steps through the children of a parent in the order they were added. With children 4, 7, 9,
// block 7 leads to 9, and 9 leads to no_gid. A block without a parent has no siblings, even if
// there are other roots.
uint32_t device::next_sibling(uint32_t gid) const
{
    const block* b = find_block(gid);
    if (b == nullptr)
        return no_gid;
    const block* parent = find_block(b->parent);
    if (parent == nullptr)
        return no_gid;
    const std::vector<uint32_t>& siblings = parent->children;
    size_t index = b->sibling_index;
    // The stored position is trusted just when the list really holds this block there; otherwise
    // an edited child list could yield the wrong neighbour.
    if (index >= siblings.size() || siblings[index] != gid) {
        // A device broken on purpose: find the block the slow way.
        const auto it = std::find(siblings.begin(), siblings.end(), gid);
        if (it == siblings.end())
            return no_gid;
        index = static_cast<size_t>(it - siblings.begin());
    }
    return index + 1 < siblings.size() ? siblings[index + 1] : no_gid;
}

// Gives write access past the tests of the build calls. Changes to gids, names, parents or lists
// must be matched in the linked records by the caller; check_device tells whether they were.
// Unlike find_block, it throws for an unknown gid.
block& device::mutable_block(uint32_t gid)
{
    block* b = lookup_block(gid);
    if (b == nullptr)
        l_refuse("no block " + std::to_string(gid));
    return *b;
}

routing_element& device::mutable_re(uint32_t gid)
{
    routing_element* re = lookup_re(gid);
    if (re == nullptr)
        l_refuse("no RE " + std::to_string(gid));
    return *re;
}

namespace {

// Lets a check write its message and return false in one statement. The caller may pass null when
// the reason is of no interest.
bool l_fail(std::string* why, const std::string& text)
{
    if (why != nullptr)
        *why = text;
    return false;
}

size_t l_count(const std::vector<uint32_t>& v, uint32_t x) { return static_cast<size_t>(std::count(v.begin(), v.end(), x)); }

} // namespace

// Tests the device's cross-links in both directions and stops at the first mismatch, with its text
// in *why. On success *why is not touched. Later tests lean on earlier ones, so their order
// matters.
bool check_device(const device& d, std::string* why)
{
    const auto& blocks = d.blocks();
    for (size_t i = 0; i < blocks.size(); ++i) {
        const block& b = blocks[i];
        const std::string what = "block \"" + b.name + "\"";
        // Lookups compute the index from the gid, so a record whose gid does not match its
        // position would be returned for the wrong gid.
        if (b.gid != i + 1)
            return l_fail(why, what + " has gid " + std::to_string(b.gid) + " at position " + std::to_string(i));
        if (b.element == DEV_ELEMENT_INVALID)
            return l_fail(why, what + " has no element kind");
        // Comparing addresses also catches two blocks with one name, because the map can lead to
        // just one of them.
        const block* by_name = d.find_block(b.name);
        if (by_name != &b)
            return l_fail(why, what + " is not found by its name");
        if (b.parent != no_gid) {
            const block* parent = d.find_block(b.parent);
            if (parent == nullptr)
                return l_fail(why, what + " has the unknown parent " + std::to_string(b.parent));
            if (l_count(parent->children, b.gid) != 1)
                return l_fail(why, what + " is not once among the children of its parent \"" + parent->name + "\"");
            if (b.sibling_index >= parent->children.size() || parent->children[b.sibling_index] != b.gid)
                return l_fail(why, what + " has the wrong position among the children of \"" + parent->name + "\"");
        }
        // This covers children that do not name the block as parent. A child listed twice passes
        // here and is caught by the count when the child itself is checked.
        for (const uint32_t c : b.children) {
            const block* child = d.find_block(c);
            if (child == nullptr)
                return l_fail(why, what + " has the unknown child " + std::to_string(c));
            if (child->parent != b.gid)
                return l_fail(why, what + " has the child \"" + child->name + "\", whose parent is another block");
        }
        // Parents and children agree, so a walk up that comes back to the block is a cycle.
        size_t steps = 0;
        // The step limit ends a walk that runs into a loop further up which does not contain this
        // block; comparing gids alone would circle there forever. Without a loop, a block has
        // fewer ancestors than there are blocks.
        for (const block* a = d.find_block(b.parent); a != nullptr; a = d.find_block(a->parent))
            if (a->gid == b.gid || ++steps > blocks.size())
                return l_fail(why, what + " is its own ancestor");
        if (b.implementation < -1 || b.implementation >= static_cast<int>(d.implementations().size()))
            return l_fail(why, what + " has the unknown implementation " + std::to_string(b.implementation));
        if (b.pad >= 0 && (b.pad >= static_cast<int>(d.pads().size()) || d.pads()[b.pad].gid != b.gid))
            return l_fail(why, what + " has a pad that is not its own");
        // Covers the way from block to RE. The way back, and duplicates in this list, are tested
        // with the REs below.
        for (const uint32_t r : b.port_res) {
            const routing_element* re = d.find_re(r);
            if (re == nullptr || re->port.block != b.gid)
                return l_fail(why, what + " lists the RE " + std::to_string(r) + ", which is no port of it");
        }
    }

    const auto& res = d.routing_elements();
    for (size_t i = 0; i < res.size(); ++i) {
        const routing_element& re = res[i];
        const std::string what = "RE \"" + re.name + "\"";
        if (re.gid != (re_gid_flag | static_cast<uint32_t>(i + 1)))
            return l_fail(why, what + " has gid " + std::to_string(re.gid) + " at position " + std::to_string(i));
        if (re.element == DEV_ELEMENT_INVALID)
            return l_fail(why, what + " has no element kind");
        if (d.find_re(re.name) != &re)
            return l_fail(why, what + " is not found by its name");
        for (const uint32_t f : re.fanout) {
            const routing_element* sink = d.find_re(f);
            if (sink == nullptr)
                return l_fail(why, what + " fans out to the unknown RE " + std::to_string(f));
            // Both counts must be exactly 1: zero in the fan-in means half an edge, two in either
            // list a doubled one.
            if (l_count(re.fanout, f) != 1 || l_count(sink->fanin, re.gid) != 1)
                return l_fail(why, "the edge " + re.name + " -> " + sink->name + " is not once in the fan-out and once in the fan-in");
        }
        // The remaining case is an entry in the fan-in that its source does not know; the loop
        // above cannot see it, as it starts from fan-outs.
        for (const uint32_t f : re.fanin) {
            const routing_element* source = d.find_re(f);
            if (source == nullptr)
                return l_fail(why, what + " has the unknown RE " + std::to_string(f) + " in its fan-in");
            if (l_count(source->fanout, re.gid) != 1)
                return l_fail(why, "the edge " + source->name + " -> " + re.name + " is in the fan-in only");
        }
        // Port REs must agree with their block and its implementation. Other REs may not have a
        // block-level port name, and may lie in no block or in an existing one.
        if (re.port.block != no_gid) {
            const block* b = d.find_block(re.port.block);
            if (b == nullptr)
                return l_fail(why, what + " is a port of the unknown block " + std::to_string(re.port.block));
            if (l_count(b->port_res, re.gid) != 1)
                return l_fail(why, what + " is not once among the port REs of \"" + b->name + "\"");
            bool in_implementation = false;
            if (b->implementation >= 0 && b->implementation < static_cast<int>(d.implementations().size()))
                for (const impl_port& p : d.implementations()[b->implementation].ports)
                    in_implementation |= p.direction == re.port.direction && p.port_type == re.port.port_type &&
                                         re.port.index < p.count;
            if (!in_implementation)
                return l_fail(why, what + " is a pin that the implementation of \"" + b->name + "\" does not have");
            // port_re returns the first RE listed for a pin, so a second RE on the same pin gets a
            // foreign gid back and fails here.
            if (d.port_re(b->gid, re.port.direction, re.port.port_type, re.port.index) != re.gid)
                return l_fail(why, what + " shares its pin of \"" + b->name + "\" with another RE");
            if (re.owner != b->gid)
                return l_fail(why, what + " is a port of \"" + b->name + "\" but lies in another block");
        } else if (!re.blc_port.empty()) {
            return l_fail(why, what + " has a block-level port name but is no block port");
        } else if (re.owner != no_gid && d.find_block(re.owner) == nullptr) {
            return l_fail(why, what + " lies in the unknown block " + std::to_string(re.owner));
        }
    }

    // sector_of divides by both sizes.
    if (d.clock_sectors && (d.clock_sectors->width == 0 || d.clock_sectors->height == 0))
        return l_fail(why, "the clock sectors have no size");

    for (size_t i = 0; i < d.pads().size(); ++i) {
        const pad& p = d.pads()[i];
        const block* b = d.find_block(p.gid);
        // The block has to point back at exactly this index, so two pads for one block cannot both
        // pass.
        if (b == nullptr || b->pad != static_cast<int>(i))
            return l_fail(why, "pad \"" + p.name + "\" is not the pad of its block");
        if (d.find_pad(p.name) != &p)
            return l_fail(why, "pad \"" + p.name + "\" is not found by its name");
    }
    for (const auto& [key, graph] : d.edge_graphs()) {
        // The upper half of the key is the source, and the narrowing cast below keeps the lower
        // half, the sink. An entry outlives its edge when the fan-out is edited directly, and is
        // reported here.
        const routing_element* source = d.find_re(uint32_t(key >> 32));
        const uint32_t to = uint32_t(key);
        if (source == nullptr || std::find(source->fanout.begin(), source->fanout.end(), to) == source->fanout.end())
            return l_fail(why, "graph " + std::to_string(graph) + " of an edge the graph lacks");
    }
    return true;
}

// The device's facts are registered before it becomes current. Null skips that step, so facts
// registered earlier are not replaced by this call; clear_device_facts is the separate call for
// them.
void set_current_device(const device* d)
{
    if (d != nullptr)
        register_device_facts(d->facts);
    dev_internal::make_current(d);
}

const device* current_device() { return dev_internal::current(); }

void register_device_facts(const device_facts& facts) { dev_internal::register_facts(facts); }

void clear_device_facts() { dev_internal::clear_facts(); }

// Acts on the one place-info manager shared by the whole process, not on a particular device, so
// it is independent of set_current_device.
void set_place_info_flavour(int flavour)
{
    DYGR_PLACE_INFO_SINGLETON_MANAGER::s_place_singleton_manager.activate(flavour);
}

void deactivate_place_info() { DYGR_PLACE_INFO_SINGLETON_MANAGER::s_place_singleton_manager.deactivate(); }

} // namespace sim
