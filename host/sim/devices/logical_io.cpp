/*
 * Builds a simulated die with logical PLL sites on top of the generation-7 layout, gives it a
 * configuration model of tile instances, and verifies the result. The constructor adds the sites
 * first; build_configuration_side then adds tile nodes, top-level ports, routes, port names and
 * routed nets in that order, because later steps look up by name what earlier ones made.
 * check_logical_io_device compares the finished die with the parameters kept in the object.
 * place_atom works on a finished device and turns a block's position below its tile into an atom
 * placement. Bad parameters end in std::invalid_argument, a failed check in std::logic_error.
 */
#include "sim/devices/logical_io.h"

#include "sim/configuration_run.h"
#include "sim/routed_network.h"

#include <cdb/cdb_re_routing.h>
#include <cdb/db_port_type.h>
#include <dev/dev_phys_impl.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <stdexcept>
#include <string>
#include <utility>

namespace sim {

namespace {

// Being noreturn, this lets callers dereference a looked-up pointer right after the test that
// refuses null.
[[noreturn]] void l_refuse(const std::string& what) { throw std::invalid_argument("logical-I/O device: " + what); }

constexpr const char* k_lvds_type = "io48tilelvds";
constexpr const char* k_lvds_group = "IO_48_LVDS_TILE";
// Directions are those of the port's own block: a port that drives into the tile is an output of
// its block, so from_core ports use k_top_level_out.
constexpr uint32_t k_top_level_in = 30502;
constexpr uint32_t k_top_level_out = 30503;

ZSYM l_bcm(const std::string& text) { return ZSYM::use(ZSYM_NS_CONFIG_MODEL, text); }

// Only family and layout reach the base class; the remaining parameters are handled by this class
// after the base has built the die.
gen7_params l_gen7(const logical_io_params& params) { return {.family = params.family, .layout = params.layout}; }

// An unset list means one default site per tile, while a list that is set but empty means no sites
// at all. The default order is column by column: 2 columns of 3 sites give (0,0), (0,1), (0,2),
// (1,0), (1,1), (1,2).
std::vector<logical_pll_site> l_sites(const logical_io_params& params)
{
    if (params.plls)
        return *params.plls;
    std::vector<logical_pll_site> sites;
    for (unsigned c = 0; c < params.layout.columns; ++c)
        for (unsigned s = 0; s < params.layout.sites_per_column; ++s)
            sites.push_back({.tile = {c, s}});
    return sites;
}

} // namespace

// The base class has built its blocks before this body runs, so tiles, input buffers and occupied
// z values can be looked up here. Sites are added in parameter order, which is the order
// logical_pll_gids() reports.
logical_io_device::logical_io_device(const logical_io_params& params)
    : gen7_device(l_gen7(params)), m_params(params),
      m_config_model(std::make_unique<DBCM_DEVICE>(l_bcm("logical_io_die")))
{
    facts.traits.insert(logical_io_trait);
    // The constructor's argument hides the inherited params() method, hence the explicit this.
    const gen6_params& layout = this->params();

    // The next free z of every tile position.
    std::map<std::pair<uint16_t, uint16_t>, uint16_t> next_z;
    // Each entry ends up one above the highest z seen at that position: blocks at z 0 and 2 leave
    // 3. Gaps are not reused.
    for (const block& b : blocks()) {
        uint16_t& z = next_z[{b.x, b.y}];
        z = std::max<uint16_t>(z, static_cast<uint16_t>(b.z + 1));
    }
    std::map<uint32_t, unsigned> sites_of_tile;
    // By reference-clock pins, configuration pins and output clocks.
    std::map<std::tuple<unsigned, bool, unsigned>, int> implementations;

    for (const logical_pll_site& site : l_sites(params)) {
        if (site.tile.column >= layout.columns || site.tile.site >= layout.sites_per_column)
            l_refuse("a logical PLL site in column " + std::to_string(site.tile.column) + " site " +
                     std::to_string(site.tile.site) + ", which the layout does not have");
        // The pins are range-checked even for a site with no reference-clock input, which later
        // makes no use of them.
        for (const gen6_pin& pin : site.refclk_pins)
            if (pin.cluster >= num_clusters_per_site() || pin.pad >= layout.pads_per_cluster)
                l_refuse("a logical PLL fed from cluster " + std::to_string(pin.cluster) + " pad " +
                         std::to_string(pin.pad) + ", which a tile does not have");
        if (site.refclk_inputs > 4)
            l_refuse("more than four reference-clock pins");
        if (site.config_ports && site.outclks > 16)
            l_refuse("more than 16 output clocks of a logical PLL");

        // Sites with equal keys share one implementation. The output-clock count is zeroed without
        // config_ports because it has no effect then: sites with one pin and counts 3 and 5 both
        // get the key (1, false, 0).
        const auto key = std::make_tuple(site.refclk_inputs, site.config_ports, site.config_ports ? site.outclks : 0u);
        auto impl = implementations.find(key);
        if (impl == implementations.end()) {
            // The implementation declares the same port types and widths that the routing elements
            // below are made for, so the two lists must be changed together. Ports of width zero
            // are left out.
            implementation i{DEV_PHYS_IMPL_DEFAULT, {}};
            if (site.refclk_inputs > 0)
                i.ports.push_back({port_direction::input, DB_IPORT_REFCLK, static_cast<uint16_t>(site.refclk_inputs)});
            if (site.config_ports) {
                i.ports.push_back({port_direction::input, DB_IPORT_LOGICAL_PLL_CORE_REFCLK, 1});
                i.ports.push_back({port_direction::input, DB_IPORT_LOGICAL_PLL_RESET, 1});
                i.ports.push_back({port_direction::output, DB_OPORT_LOGICAL_PLL_LOCKED, 1});
                if (site.outclks > 0)
                    i.ports.push_back({port_direction::output, DB_OPORT_IOPLL_OUTCLK, static_cast<uint16_t>(site.outclks)});
            }
            impl = implementations.emplace(key, add_implementation(i)).first;
        }

        const uint32_t tile = site_gid(site.tile.column, site.tile.site);
        const block& t = *find_block(tile);
        const unsigned i = sites_of_tile[tile]++;
        const std::string name = "LOGICAL_PLL_X" + std::to_string(t.x) + "_Y" + std::to_string(t.y) + "_" + std::to_string(i);
        // The post-increment takes the free z and reserves it: two sites on a position whose next
        // z is 5 get 5 and 6. The name's last number is the site's index within its tile, not
        // within the die.
        const uint32_t pll = add_block({.element = DEV_ELEMENT_LOGICAL_PLL, .name = name, .parent = tile, .x = t.x,
                                        .y = t.y, .z = next_z[{t.x, t.y}]++,
                                        .instance_name = "XLOGICALPLL" + std::to_string(i),
                                        .implementation = impl->second});
        m_logical_plls.push_back(pll);
        // Stays no_gid when the site has no reference-clock input, which is how the wiring step
        // below knows to skip it.
        uint32_t pin0 = no_gid;
        for (uint16_t p = 0; p < site.refclk_inputs; ++p) {
            const uint32_t re = add_port_re(pll, port_direction::input, DB_IPORT_REFCLK, p, gen6_pll_port_re_element);
            if (p == 0)
                pin0 = re;
        }
        if (site.config_ports) {
            add_port_re(pll, port_direction::input, DB_IPORT_LOGICAL_PLL_CORE_REFCLK, 0, gen6_pll_port_re_element);
            add_port_re(pll, port_direction::input, DB_IPORT_LOGICAL_PLL_RESET, 0, gen6_pll_port_re_element);
            add_port_re(pll, port_direction::output, DB_OPORT_LOGICAL_PLL_LOCKED, 0, gen6_pll_port_re_element);
            for (uint16_t o = 0; o < site.outclks; ++o)
                add_port_re(pll, port_direction::output, DB_OPORT_IOPLL_OUTCLK, o, gen6_pll_port_re_element);
        }
        if (pin0 == no_gid)
            continue;
        // Every buffer named by the site drives pin 0, each over its own pair of wires; further
        // reference-clock pins get no driver here. The buffer's name in the wire names keeps the
        // chains of different buffers apart.
        for (const gen6_pin& pin : site.refclk_pins) {
            const block& ibuf = *find_block(ibuf_gid(site.tile.column, site.tile.site, pin));
            const std::string wire_name = name + "|DB_IPORT_REFCLK[0]_FROM_" + ibuf.name;
            const uint32_t first = add_wire(DEV_ELEMENT_IBUF_RE, wire_name);
            const uint32_t second = add_wire(DEV_ELEMENT_IBUF_RE, wire_name + "_HOP");
            connect(port_re(ibuf.gid, port_direction::output, DB_OPORT_BUF_OUT, 0), first);
            connect(first, second);
            connect(second, pin0);
        }
    }

    // Must follow the site loop: it records a tile's whole block branch as locations of the tile's
    // node, and a logical PLL added later would not be among them.
    build_configuration_side();

    std::string why;
    // By this point the parameters have been accepted, so a failure here means the generator and
    // the check disagree; that is why the exception type differs from l_refuse's.
    if (!check_logical_io_device(*this, &why))
        throw std::logic_error("logical-I/O device fails its integrity check: " + why);
}

namespace {

// A block and every block below it, the block first, depth first.
std::vector<uint32_t> l_branch(const device& d, uint32_t gid)
{
    // The vector serves as both result and work queue. Children go to its end while the loop
    // advances, so a parent comes before its children. The loop uses an index because inserting
    // may reallocate the vector.
    std::vector<uint32_t> blocks{gid};
    for (size_t i = 0; i < blocks.size(); ++i) {
        const block* b = d.find_block(blocks[i]);
        blocks.insert(blocks.end(), b->children.begin(), b->children.end());
    }
    return blocks;
}

// Returns the first entry of that name, or null. The pointer goes into the parameter list itself,
// which lets the duplicate test compare addresses: a second "lvds_0" finds the first one's address
// rather than its own.
const lvds_tile* l_find_tile(const logical_io_params& p, const std::string& name)
{
    const auto it = std::find_if(p.lvds_tiles.begin(), p.lvds_tiles.end(), [&](const lvds_tile& t) { return t.name == name; });
    return it == p.lvds_tiles.end() ? nullptr : &*it;
}

} // namespace

// Runs once, from the constructor. A refusal part-way throws out of the constructor, so a
// half-built device is not left behind.
void logical_io_device::build_configuration_side()
{
    const logical_io_params& p = m_params;
    const gen6_params& layout = params();
    std::set<std::pair<unsigned, unsigned>> tiles_taken;
    for (const lvds_tile& t : p.lvds_tiles) {
        // "|" joins tile and port names in block and routing-element names, and "/" separates the
        // levels of a block-level path, so a tile name holding either could not be told from a
        // longer name.
        if (t.name.empty() || t.name.find_first_of("/|") != std::string::npos)
            l_refuse("a tile instance named \"" + t.name + "\" (empty, or with \"/\" or \"|\")");
        if (l_find_tile(p, t.name) != &t)
            l_refuse("two tile instances named \"" + t.name + "\"");
        if (t.tile.column >= layout.columns || t.tile.site >= layout.sites_per_column)
            l_refuse("a tile instance \"" + t.name + "\" in column " + std::to_string(t.tile.column) + " site " +
                     std::to_string(t.tile.site) + ", which the layout does not have");
        // A location leads to one node, so two instances over the same tile would compete for the
        // same blocks.
        if (!tiles_taken.insert({t.tile.column, t.tile.site}).second)
            l_refuse("two tile instances over one I/O tile (\"" + t.name + "\")");
        const uint32_t tile = site_gid(t.tile.column, t.tile.site);
        // Parent 0 is the root. Nodes are added in the order of lvds_tiles, and the check compares
        // the root's children with m_lvds_nodes in that order.
        const int node = dbcm_add_block(*m_config_model, 0, k_lvds_type, t.name);
        for (const std::string& port : t.rpi_ports) {
            if (port.empty())
                l_refuse("an empty inversion port of \"" + t.name + "\"");
            // The final true asks for the inversion bit; the check reads it back through
            // is_rpi_port.
            m_config_model->get_tree().add_port(node, l_bcm(port), true);
        }
        for (uint32_t gid : l_branch(*this, tile))
            m_config_model->add_location(DBCM_LOCATION{gid}, node);
        const block& b = *find_block(tile);
        m_config_model->set_instance_coords(l_bcm(t.name), U2B2_COORD{b.x, b.y});
        m_lvds_nodes.push_back(node);
    }

    if (!p.top_level_ports.empty()) {
        // One implementation with both directions serves all top-level ports, though each port
        // block gets a routing element for just one of them.
        const int impl = add_implementation({1, {{port_direction::input, k_top_level_in, 1},
                                                 {port_direction::output, k_top_level_out, 1}}});
        for (const lvds_top_level_port& t : p.top_level_ports) {
            const lvds_tile* tile = l_find_tile(p, t.tile);
            const std::string name = t.tile + "|" + t.name;
            if (tile == nullptr)
                l_refuse("a top-level port \"" + t.name + "\" of \"" + t.tile + "\", which is no tile instance");
            // The block and its pin are given the same name, so it has to be free among blocks and
            // among routing elements.
            if (t.name.empty() || find_block(name) != nullptr || find_re(name) != nullptr)
                l_refuse("a top-level port named \"" + name + "\", which is empty or taken");
            const block& at = *find_block(site_gid(tile->tile.column, tile->tile.site));
            // The block takes the tile's coordinates but is not its child, and the tile's
            // locations are already recorded, so it belongs to no configuration node. The check
            // insists on that.
            const uint32_t port = add_block({.element = DEV_ELEMENT_IO48_TILE, .name = name, .x = at.x, .y = at.y,
                                             .implementation = impl, .contained = false});
            const uint32_t pin = t.from_core ? add_port_re(port, port_direction::output, k_top_level_out, 0, DEV_ELEMENT_IBUF_RE, name)
                                             : add_port_re(port, port_direction::input, k_top_level_in, 0, DEV_ELEMENT_IBUF_RE, name);
            set_blc_port(pin, t.name);
            set_top_level_port(pin);
        }
    }

    // Returns a gid rather than a pointer, so callers hold nothing that depends on how elements
    // are stored while they add wires.
    const auto re_named = [&](const std::string& name, const std::string& what) {
        const routing_element* re = find_re(name);
        if (re == nullptr)
            l_refuse(what + " \"" + name + "\", which is no routing element");
        return re->gid;
    };
    for (const lvds_route& r : p.routes) {
        const uint32_t from = re_named(r.from, "a route from");
        const uint32_t to = re_named(r.to, "a route to");
        if (r.hops < 1 || r.hops > 20)
            l_refuse("a route from \"" + r.from + "\" of " + std::to_string(r.hops) + " hops (1 to 20)");
        // The number of hops counts edges, so hops - 1 wires are made: 3 hops give from, wire 1,
        // wire 2, to, and 1 hop connects the two ends directly.
        uint32_t at = from;
        for (unsigned hop = 1; hop < r.hops; ++hop) {
            const uint32_t wire = add_wire(DEV_ELEMENT_IBUF_RE, r.from + "|TO|" + r.to + "|" + std::to_string(hop));
            connect(at, wire);
            at = wire;
        }
        // Only a one-hop route can meet an existing edge here, since a wire just made has no
        // fanout yet.
        const routing_element* last = find_re(at);
        if (std::find(last->fanout.begin(), last->fanout.end(), to) != last->fanout.end())
            l_refuse("a route from \"" + r.from + "\" to \"" + r.to + "\" the die has already");
        connect(at, to);
    }
    for (const auto& [re, name] : p.blc_ports) {
        const uint32_t gid = re_named(re, "a block-level port name for");
        // Wires have no owning block, so port.block tells a block's port from a plain wire.
        if (find_re(gid)->port.block == no_gid || name.empty())
            l_refuse("a block-level port name for \"" + re + "\", which is no block port, or an empty one");
        set_blc_port(gid, name);
    }

    std::map<std::string, routed_network_builder> networks;
    for (const lvds_routed_net& net : p.routed_nets) {
        if (l_find_tile(p, net.tile) == nullptr)
            l_refuse("a routed net of \"" + net.tile + "\", which is no tile instance");
        const uint32_t driver = re_named(net.driver, "a routed net driven by");
        // All nets of one tile go into one network. The first net adds node 0, a root without a
        // routing element, and the drivers of all the tile's nets hang below it.
        auto [entry, fresh] = networks.try_emplace(net.tile);
        routed_network_builder& builder = entry->second;
        if (fresh)
            builder.add_node(no_gid, -1);
        const int driver_node = builder.add_node(driver, 0);
        int parent = driver_node;
        if (net.hipi) {
            // The embedded block's routes: its root pairs with a node below the driver.
            const int outer = builder.add_node(driver, driver_node);
            // The parent -1 makes this a second root, the one of the embedded network. The chain
            // is then root, driver, outer, paired with inner, and the loads hang below inner.
            // Outer and inner both carry the driver's gid, so the pair stands for no extra step on
            // the die.
            const int inner = builder.add_node(driver, -1);
            builder.add_hipi_pair(outer, inner, true);
            builder.set_hipi_offset(find_re(driver)->element, CDB_RE_ROUTING::HIPI_OFFSET_IN_ID_MAP);
            parent = inner;
        }
        for (const std::string& load_name : net.loads) {
            const uint32_t load = re_named(load_name, "a routed net load");
            const routing_element* d = find_re(driver);
            // The edge has to exist before it can be put in a graph, so a net may be given without
            // a route for it. The driver is looked up again for each load because connect changes
            // its fanout.
            if (std::find(d->fanout.begin(), d->fanout.end(), load) == d->fanout.end())
                connect(driver, load);
            set_edge_graph(driver, load, 1);
            builder.add_node(load, parent);
        }
    }
    // The networks are taken from the builders after all nets are in, since nets of one tile may
    // be scattered through the list.
    for (const auto& [tile, builder] : networks)
        routed_networks[tile] = builder.network();
}

// False means that nothing was filed: either no block has that name, or the block is no location
// of a tile instance, as with a top-level port's block.
bool logical_io_device::place_atom(unsigned atom_id, const std::string& block_name) const
{
    const block* b = find_block(block_name);
    if (b == nullptr)
        return false;
    const int node = m_config_model->get_instance_id(DBCM_LOCATION{b->gid});
    if (node == DBCM_TREE::INVALID)
        return false;
    // The sub-block instance names from below the tile down to the block.
    std::string path;
    // Climbs as long as the parent still belongs to the same node, so the walk stops at the tile
    // block and leaves the tile's own name out. From a buffer the path grows as "XIBUF0",
    // "XIOCLUSTER0/XIBUF0", "XIOBANK0/XIOCLUSTER0/XIBUF0". An atom on the tile block itself gets
    // an empty path.
    for (const block* at = b; at != nullptr && m_config_model->get_instance_id(DBCM_LOCATION{at->parent}) == node;
         at = find_block(at->parent))
        path = at->instance_name + (path.empty() ? "" : "/") + path;
    set_atom_placement(atom_id, k_lvds_group, b->gid, path);
    return true;
}

// Stops at the first problem. check_device runs first because the steps after it follow gids and
// parent links without testing them again.
bool check_logical_io_device(const logical_io_device& d, std::string* why)
{
    const auto fail = [&](const std::string& text) {
        if (why != nullptr)
            *why = text;
        return false;
    };
    std::string base_why;
    if (!check_device(d, &base_why))
        return fail(base_why);
    const logical_io_params& p = d.logical_params();
    const DBCM_DEVICE& cm = d.config_model();
    const DBCM_TREE& tree = cm.get_tree();
    // This compares order as well as content, which lets the loop below pair tile i with node i.
    if (tree.get_children(tree.get_root()) != d.lvds_nodes() || d.lvds_nodes().size() != p.lvds_tiles.size())
        return fail("the configuration model has nodes that are no tile instance's");
    std::set<uint32_t> located;
    for (size_t i = 0; i < p.lvds_tiles.size(); ++i) {
        const lvds_tile& t = p.lvds_tiles[i];
        const int node = d.lvds_nodes()[i];
        if (std::string(tree.get_type(node).cname()) != k_lvds_type || t.name != tree.get_symbol(node).cname() ||
            tree.get_child(tree.get_root(), ZSYM::get(ZSYM_NS_CONFIG_MODEL, t.name.c_str())) != node)
            return fail(t.name + ": its node is not the tile instance's");
        const block& b = *d.find_block(d.site_gid(t.tile.column, t.tile.site));
        if (!(cm.get_instance_coords(tree.get_symbol(node)) == U2B2_COORD{b.x, b.y}))
            return fail(t.name + ": its coordinates are not its tile's");
        for (const std::string& port : t.rpi_ports)
            if (!cm.is_rpi_port(cm.get_port_handle(node, l_bcm(port))))
                return fail(t.name + ": its port " + port + " has no inversion bit");
        // Together with the loop over all blocks further down this proves both directions: each
        // block of the tile leads to its node, and a block outside the tiles leads to none.
        for (uint32_t gid : l_branch(d, b.gid)) {
            located.insert(gid);
            if (cm.get_instance_id(DBCM_LOCATION{gid}) != node ||
                cm.get_intent_instance(DBCM_LOCATION{gid}).get_instance_id() != node)
                return fail(t.name + ": block " + d.find_block(gid)->name + " is no location of its node");
        }
    }
    for (const block& b : d.blocks())
        if (located.count(b.gid) == 0 && cm.get_instance_id(DBCM_LOCATION{b.gid}) != DBCM_TREE::INVALID)
            return fail("block " + b.name + " is a location of no tile of its node");
    for (const lvds_top_level_port& t : p.top_level_ports) {
        const routing_element* pin = d.find_re(t.tile + "|" + t.name);
        // The tests are ordered so that each pointer or gid is known to be usable before the next
        // one follows it.
        if (pin == nullptr || !pin->top_level || pin->blc_port != t.name || pin->port.block == no_gid ||
            d.find_block(pin->port.block)->name != t.tile + "|" + t.name ||
            pin->port.direction != (t.from_core ? port_direction::output : port_direction::input))
            return fail("the top-level port " + t.tile + "|" + t.name + " is not as made");
    }
    // The try covers the loop body, so a std::out_of_range from a network lookup becomes a failed
    // check instead of leaving the function.
    for (const auto& [tile, network] : d.routed_networks) try {
        if (network == nullptr || network->get_root() != 0 || network->get_gid(0) != no_gid)
            return fail("the routed network of " + tile + " has no root of its own");
        for (int id = 1; id < network->size(); ++id) {
            if (d.find_re(network->get_gid(id)) == nullptr)
                return fail("the routed network of " + tile + " holds no routing element at node " + std::to_string(id));
            // HIPI nodes skip the edge test: both of a pair hold the driver's gid, so there is no
            // die edge between them, and the inner root has no parent at all. What is required is
            // that each names the other as partner.
            if (network->is_hipi_id(id)) {
                const int partner = network->get_hipi_partner(id);
                if (!network->is_node(partner) || network->get_hipi_partner(partner) != id)
                    return fail("the routed network of " + tile + " has a HIPI node without its partner");
                continue;
            }
            // A sub-network's load lies below the outer tree's driver through its root's partner.
            int parent = network->get_parent(id);
            // Parent 0 is exempt because the root has no routing element and hence no edge. A load
            // below an inner root is tested against the driver's gid, which that root carries.
            if (parent < 0 || (parent != 0 && d.edge_graph(network->get_gid(parent), network->get_gid(id)) != 1))
                return fail("the routed network of " + tile + " has a node off its graph");
        }
    } catch (const std::out_of_range&) {
        return fail("the routed network of " + tile + " names a HIPI partner it lacks");
    }
    return true;
}

} // namespace sim
