/*
 * Models the multiplexers of a device: which block types are multiplexers, what ports they have
 * and which input each output is routed to. The sim functions define types and routes, and the
 * U2B2_GENERIC queries walk a configuration tree, pick out blocks of those types and return graph
 * nodes for their ports. The graph later turns a node back into its block and port. State lives in
 * two process-wide objects: the model, which can be reset, and the node table, which only grows.
 */
#include <udm/udm_routing.h>

#include "sim/udm_muxes.h"

#include <dbcm/dbcm_chip.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_generic_muxes.h>

#include <deque>
#include <map>
#include <tuple>

namespace {

using PORTS = std::vector<sim::udm_mux_port>;

// A single pin is treated as a bus of its own name, at index 0.
sim::udm_mux_port l_pin(const std::string& name, bool output) { return {name, name, 0, output}; }

// A bus of width pins named <bus>_<i>.
void l_bus(PORTS& ports, const std::string& bus, int width, bool output)
{
    // For "i_p2c" with width 4 this gives i_p2c_0 to i_p2c_3, all on bus i_p2c with indices 0 to
    // 3.
    for (int i = 0; i < width; ++i)
        ports.push_back({bus + "_" + std::to_string(i), bus, i, output});
}

std::map<std::string, PORTS> l_builtin_types()
{
    std::map<std::string, PORTS> types;
    // Wrap-back multiplexers: the core-side input or the wrapped-back one.
    for (const char* type : {"iofbradapt_sclk_wrapback_w", "iofbradapt_coreclk_wrapback_w",
                             "iofbradapt_ssm_wrapback_mux_w", "iofbradapt_hmc_wrapback_mux_w",
                             "iofbradapt_io12_c2p_wrapback_mux_w"})
        types[type] = {l_pin("i_muxin", false), l_pin("i_c2p", false), l_pin("o_dout", true)};
    // The lane's fly-by multiplexer: the core's data or the P2C path.
    types["iofbradapt_p2c_gpio_flyby"] = {l_pin("i_c2p", false), l_pin("i_p2c", false), l_pin("o_dout", true)};
    // 4-bit P2C multiplexer: the lane's P2C data or its bypass, bit by bit.
    {
        PORTS p;
        l_bus(p, "i_p2c", 4, false);
        l_bus(p, "i_bypass", 4, false);
        l_bus(p, "o_dout", 4, true);
        types["iofbradapt_p2c_mux21_4bit"] = p;
    }
    // 2-bit PHY-adaptor multiplexer.
    {
        PORTS p;
        l_bus(p, "i_din0", 2, false);
        l_bus(p, "i_din1", 2, false);
        l_bus(p, "o_dout", 2, true);
        types["iophyadaptwr_mux2to1_2b"] = p;
    }
    // PHY-clock multiplexer: PHY clock A or B, or the MIPI clock for the core.
    types["iofbradapt_phy_clk_mux"] = {l_pin("phy_clka", false),     l_pin("phy_clkb", false),
                                       l_pin("i_mipi_fclk", false),  l_pin("o_phy_clk_fr", true),
                                       l_pin("o_phy_clk_sync", true), l_pin("o_pclk_to_core", true)};
    return types;
}

struct MODEL {
    std::map<std::string, PORTS> types = l_builtin_types();
    // The input is stored as plain text and matched against the type's ports only when pairs are
    // looked up, so a route may be set before its type is defined.
    std::map<std::pair<std::string, std::string>, std::string> routes;   // (block, output) -> input
};

MODEL& l_model()
{
    static MODEL model;
    return model;
}

// The nodes handed out: one per (device, block, port), kept for the life of the process.
struct NODE_ENTRY {
    int block_id;
    UDM_PORT port;
};

struct NODE_TABLE {
    UDM_ROUTING::GRAPH graph;
    // A deque does not move its elements when it grows at the end. The port addresses handed out
    // by get_unfolded_inst_port() therefore stay valid as more nodes are added; a vector would
    // break them.
    std::deque<NODE_ENTRY> entries;
    // A port is known by all it is, so that a type redefined with other buses gets new nodes.
    std::map<std::tuple<const DBCM_DEVICE*, int, std::string, std::string, int>, uint32_t> index;

    UDM_ROUTING::NODE node(const DBCM_DEVICE* device, int block_id, const sim::udm_mux_port& p)
    {
        const auto key = std::make_tuple(device, block_id, p.name, p.bus, p.bus_index);
        auto it = index.find(key);
        if (it == index.end()) {
            entries.push_back({block_id, UDM_PORT(p.name, p.bus, p.bus_index)});
            // The id is the position of the entry just pushed, so the push has to come first.
            // Asking again for the same port finds this id and yields an equal node.
            it = index.emplace(key, uint32_t(entries.size() - 1)).first;
        }
        return UDM_ROUTING::NODE(&graph, it->second);
    }
};

NODE_TABLE& l_nodes()
{
    static NODE_TABLE table;
    return table;
}

const PORTS* l_ports_of(const DBCM_CHIP* chip, int block_id)
{
    const DBCM_DEVICE* device = chip->get_device();
    // The id is checked before the type is read, so a configuration node without a valid block
    // simply counts as no multiplexer.
    if (!device->get_tree().is_valid_id(block_id))
        return nullptr;
    return sim::udm_mux_type(device->get_tree().get_type(block_id).name());
}

// Walks the tree depth first and lists a parent before its children. Finding a multiplexer does
// not stop the descent, so nested ones are listed too. The starting configuration itself is not
// tested, and "at" is back to its original value on return.
void l_collect(const U2B2_CONFIG* config, const DBCM_CHIP* chip, ZSYM_PATH& at,
               const U2B2_GENERIC::INSTANCE_FILTER& predicate, std::vector<ZSYM_PATH>& out)
{
    for (const U2B2_CONFIG* child : config->get_children()) {
        at.push_back(child->get_symbol());
        // The type test comes first, so the predicate is asked only about multiplexers. An empty
        // predicate accepts them all.
        if (l_ports_of(chip, child->get_bcm_block_id()) != nullptr &&
            (!predicate || predicate(chip->get_instance(child->get_bcm_block_id()))))
            out.push_back(at);
        l_collect(child, chip, at, predicate, out);
        // Undoes the push_back above. Without it, the path of a sibling b visited after a would
        // come out as a, b.
        at = ZSYM_PATH(std::vector<ZSYM>(at.begin(), at.end() - 1));
    }
}

} // namespace

std::string UDM_PORT::get_name(const UDM_NAME_STYLE& style) const
{
    // Only the first option is looked at. When it is set, the name is built from the bus, the
    // separator and the index; otherwise the port's own name is used, such as i_p2c_2.
    if (style.options[0] != 0)
        return m_bus.get_name() + style.index_separator + std::to_string(m_bus_index);
    return m_name;
}

UDM_UNFOLDED_INST_PORT UDM_ROUTING::GRAPH::get_unfolded_inst_port(const NODE& node) const
{
    NODE_TABLE& table = l_nodes();
    // The shared node table has its own graph, recognised by address, and its nodes resolve to a
    // block and port. A graph of any other origin resolves ids in its own port list and fills the
    // other half of the result. A node from a different graph, or an id out of range, gives an
    // empty result in both cases.
    if (this != &table.graph) {
        if (node.get_graph() != this || node.get_id() >= m_ports.size())
            return UDM_UNFOLDED_INST_PORT();
        return UDM_UNFOLDED_INST_PORT(UDM_INST_PORT(), m_ports[node.get_id()]);
    }
    if (node.get_graph() != this || node.get_id() >= table.entries.size())
        return UDM_UNFOLDED_INST_PORT();
    const NODE_ENTRY& e = table.entries[node.get_id()];
    return UDM_UNFOLDED_INST_PORT(UDM_INST_PORT(e.block_id, &e.port), UDM_UNFOLDED_PORT{});
}

namespace sim {

void udm_define_mux_type(const std::string& type, const std::vector<udm_mux_port>& ports)
{
    // Replaces the whole port list of the type. Nodes already handed out keep describing the old
    // ports.
    l_model().types[type] = ports;
}

const std::vector<udm_mux_port>* udm_mux_type(const std::string& type)
{
    const auto it = l_model().types.find(type);
    return it == l_model().types.end() ? nullptr : &it->second;
}

std::vector<std::string> udm_io96b_mux_types()
{
    return {"iofbradapt_sclk_wrapback_w",  "iofbradapt_coreclk_wrapback_w",      "iofbradapt_ssm_wrapback_mux_w",
            "iofbradapt_hmc_wrapback_mux_w", "iofbradapt_phy_clk_mux",           "iophyadaptwr_mux2to1_2b",
            "iofbradapt_p2c_gpio_flyby",   "iofbradapt_io12_c2p_wrapback_mux_w", "iofbradapt_p2c_mux21_4bit"};
}

void udm_route_mux(const std::string& block_path, const std::string& output, const std::string& input)
{
    l_model().routes[{block_path, output}] = input;
}

// Brings back the built-in types and drops all routes. The node table is left alone, so nodes
// handed out earlier still resolve.
void udm_mux_reset() { l_model() = MODEL(); }

} // namespace sim

namespace U2B2_GENERIC {

MUX_OUT_TO_IN_PAIRS find_mux_out_to_in_pair(const U2B2_CONFIG* config, const DBCM_CHIP* chip, const ZSYM_PATH& path,
                                            const ATOM_DATABASE_ACCESSOR&, std::shared_ptr<const UDM_DB>,
                                            const std::string& kind)
{
    MUX_OUT_TO_IN_PAIRS pairs;
    // A null argument or a kind other than "mux" gives an empty result and no error.
    if (config == nullptr || chip == nullptr || kind != "mux")
        return pairs;
    const U2B2_CONFIG* mux = config->get_child(path);
    if (mux == nullptr)
        return pairs;
    const int block = mux->get_bcm_block_id();
    const PORTS* ports = l_ports_of(chip, block);
    if (ports == nullptr)
        return pairs;
    const DBCM_DEVICE* device = chip->get_device();
    const std::string block_path = device->get_block_name(block);
    for (const sim::udm_mux_port& out : *ports) {
        if (!out.output)
            continue;
        std::optional<UDM_ROUTING::NODE> in;
        // Each output ends up in the result. One without a route, or whose route names no input of
        // this type, is paired with an empty input.
        const auto route = l_model().routes.find({block_path, out.name});
        if (route != l_model().routes.end()) {
            for (const sim::udm_mux_port& p : *ports)
                if (!p.output && p.name == route->second)
                    in = l_nodes().node(device, block, p);
        }
        pairs.emplace(l_nodes().node(device, block, out), in);
    }
    return pairs;
}

std::vector<ZSYM_PATH> find_mux_paths(const U2B2_CONFIG* config, const DBCM_CHIP* chip,
                                      const ATOM_DATABASE_ACCESSOR&, std::shared_ptr<const UDM_DB>,
                                      const INSTANCE_FILTER& predicate, const std::string& kind)
{
    std::vector<ZSYM_PATH> paths;
    if (config == nullptr || chip == nullptr || kind != "mux")
        return paths;
    // Starting from an empty path makes the results relative to config, without its own symbol.
    ZSYM_PATH at;
    l_collect(config, chip, at, predicate, paths);
    return paths;
}

} // namespace U2B2_GENERIC
