#include "sim/devices/logical_io.h"

#include <cdb/db_port_type.h>
#include <dev/dev_phys_impl.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace sim {

namespace {

[[noreturn]] void l_refuse(const std::string& what) { throw std::invalid_argument("logical-I/O device: " + what); }

gen7_params l_gen7(const logical_io_params& params) { return {.family = params.family, .layout = params.layout}; }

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

logical_io_device::logical_io_device(const logical_io_params& params) : gen7_device(l_gen7(params))
{
    facts.traits.insert(logical_io_trait);
    const gen6_params& layout = this->params();

    // The next free z of every tile position.
    std::map<std::pair<uint16_t, uint16_t>, uint16_t> next_z;
    for (const block& b : blocks()) {
        uint16_t& z = next_z[{b.x, b.y}];
        z = std::max<uint16_t>(z, static_cast<uint16_t>(b.z + 1));
    }
    std::map<uint32_t, unsigned> sites_of_tile;
    std::map<unsigned, int> implementations;   // by number of reference-clock pins

    for (const logical_pll_site& site : l_sites(params)) {
        if (site.tile.column >= layout.columns || site.tile.site >= layout.sites_per_column)
            l_refuse("a logical PLL site in column " + std::to_string(site.tile.column) + " site " +
                     std::to_string(site.tile.site) + ", which the layout does not have");
        for (const gen6_pin& pin : site.refclk_pins)
            if (pin.cluster >= num_clusters_per_site() || pin.pad >= layout.pads_per_cluster)
                l_refuse("a logical PLL fed from cluster " + std::to_string(pin.cluster) + " pad " +
                         std::to_string(pin.pad) + ", which a tile does not have");
        if (site.refclk_inputs > 4)
            l_refuse("more than four reference-clock pins");

        auto impl = implementations.find(site.refclk_inputs);
        if (impl == implementations.end()) {
            implementation i{DEV_PHYS_IMPL_DEFAULT, {}};
            if (site.refclk_inputs > 0)
                i.ports.push_back({port_direction::input, DB_IPORT_REFCLK, static_cast<uint16_t>(site.refclk_inputs)});
            impl = implementations.emplace(site.refclk_inputs, add_implementation(i)).first;
        }

        const uint32_t tile = site_gid(site.tile.column, site.tile.site);
        const block& t = *find_block(tile);
        const unsigned i = sites_of_tile[tile]++;
        const std::string name = "LOGICAL_PLL_X" + std::to_string(t.x) + "_Y" + std::to_string(t.y) + "_" + std::to_string(i);
        const uint32_t pll = add_block({.element = DEV_ELEMENT_LOGICAL_PLL, .name = name, .parent = tile, .x = t.x,
                                        .y = t.y, .z = next_z[{t.x, t.y}]++,
                                        .instance_name = "XLOGICALPLL" + std::to_string(i),
                                        .implementation = impl->second});
        m_logical_plls.push_back(pll);
        uint32_t pin0 = no_gid;
        for (uint16_t p = 0; p < site.refclk_inputs; ++p) {
            const uint32_t re = add_port_re(pll, port_direction::input, DB_IPORT_REFCLK, p, gen6_pll_port_re_element);
            if (p == 0)
                pin0 = re;
        }
        if (pin0 == no_gid)
            continue;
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

    std::string why;
    if (!check_device(*this, &why))
        throw std::logic_error("logical-I/O device fails its integrity check: " + why);
}

} // namespace sim
