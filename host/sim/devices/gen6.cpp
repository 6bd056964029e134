/*
 * Builds a simulated generation-6 device as a tree of blocks with ports and wires, entirely inside
 * the gen6_device constructor. The constructor first validates the parameters and fills in default
 * pin maps, then builds one site after another: clock pins, PLL, reference-clock block and lanes,
 * with wires joining the PLL to the pin buffers. The gids of each site are collected in m_sites,
 * which the accessors later index by column and site. Parameters that do not fit are refused by an
 * exception, some of them only after building, because pad and lane names are matched against the
 * blocks as these are made.
 */
#include "sim/devices/gen6.h"

#include <cdb/db_port_type.h>
#include <dev/dev_phys_impl.h>
#include <dsym/dsym.h>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace sim {

namespace {

constexpr int k_pad_bool_14 = 14;

// The largest layouts built: far beyond any device the plug-ins meet, small enough to build in
// well under a second.
constexpr uint64_t k_max_sites = 1000;
// This bound also keeps the 16-bit z counter of a site in range: each pad takes three z values, so
// 1000 pads use 3000, and clusters and banks add at most 1000 each.
constexpr uint64_t k_max_pads_per_site = 1000;
// Limits the product, which the two bounds above leave open: 1000 sites of 1000 pads would pass
// both and still mean 1,000,000 pads.
constexpr uint64_t k_max_pads = 10000;

// Leaves by std::invalid_argument, so a refusal inside the constructor means that no gen6_device
// comes into being. That type derives from std::logic_error, which the final integrity check
// throws; a caller that tells the two apart must catch std::invalid_argument first.
[[noreturn]] void l_refuse(const std::string& what)
{
    throw std::invalid_argument("generation-6 device: " + what);
}

std::string l_xy(uint16_t x, uint16_t y) { return "X" + std::to_string(x) + "_Y" + std::to_string(y); }

// Gives each reference-clock input one pin, pad 0 of a cluster, going round the clusters: inputs 0
// to 3 use clusters 0, 1, 2, 3 when there are four, and 0, 1, 0, 1 when there are two. The count
// must not be zero because of the modulo.
gen6_refclk_map l_default_refclk_pins(unsigned clusters)
{
    gen6_refclk_map pins;
    for (unsigned i = 0; i < pins.size(); ++i)
        pins[i] = {{i % clusters, 0}};
    return pins;
}

// Puts both outputs in cluster 1, or in cluster 0 when it is the only one. The modulo keeps the
// second output on an existing pad: with two pads it gets pad 1, with one pad it shares pad 0 with
// the first output.
gen6_extclk_map l_default_extclk_pins(unsigned clusters, unsigned pads)
{
    const unsigned cluster = clusters > 1 ? 1 : 0;
    return {std::vector<gen6_pin>{{cluster, 0}}, std::vector<gen6_pin>{{cluster, 1 % pads}}};
}

// Refuses pins outside the site and pins repeated within one list; the same pin may still serve
// several inputs or outputs, since each list is checked alone. An empty list passes, and its PLL
// port then gets a routing element but no wire.
void l_check_pins(const std::vector<gen6_pin>& pins, unsigned clusters, unsigned pads, const std::string& what)
{
    for (size_t i = 0; i < pins.size(); ++i) {
        if (pins[i].cluster >= clusters || pins[i].pad >= pads)
            l_refuse(what + " names cluster " + std::to_string(pins[i].cluster) + " pad " +
                     std::to_string(pins[i].pad) + ", which a site does not have");
        for (size_t j = 0; j < i; ++j)
            if (pins[j].cluster == pins[i].cluster && pins[j].pad == pins[i].pad)
                l_refuse(what + " names cluster " + std::to_string(pins[i].cluster) + " pad " +
                         std::to_string(pins[i].pad) + " twice");
    }
}

std::string l_iport(uint32_t port) { return dsym_enum_to_string(static_cast<DB_INPUT_PORT_TYPE>(port)); }
std::string l_oport(uint32_t port) { return dsym_enum_to_string(static_cast<DB_OUTPUT_PORT_TYPE>(port)); }

} // namespace

// Registers the three implementations once for a device; the returned indices are then shared by
// all pins passed the same struct. The port directions are seen from the block itself, so a pad
// has an output towards the input buffer and an input from the output buffer.
gen6_pin_implementations gen6_add_pin_implementations(device& d)
{
    gen6_pin_implementations impls;
    impls.ibuf = d.add_implementation(
        {DEV_PHYS_IMPL_DEFAULT, {{port_direction::input, DB_IPORT_BUF_IN, 1}, {port_direction::output, DB_OPORT_BUF_OUT, 1}}});
    impls.obuf = d.add_implementation(
        {DEV_PHYS_IMPL_DEFAULT, {{port_direction::input, DB_IPORT_OBUF_IN, 1}, {port_direction::output, DB_OPORT_BUF_OUT, 1}}});
    impls.pad = d.add_implementation(
        {DEV_PHYS_IMPL_DEFAULT, {{port_direction::output, DB_OPORT_PAD_OUT, 1}, {port_direction::input, DB_IPORT_PAD_IN, 1}}});
    return impls;
}

// Makes a pad with its two buffers under the given cluster and joins them. The caller's z moves on
// by three, in the order pad, input buffer, output buffer, so blocks added afterwards at the same
// x and y get different positions.
gen6_pin_blocks gen6_add_clock_pin(device& d, const gen6_pin_implementations& impls, uint32_t cluster,
                                   const std::string& pad_name, const std::string& n, uint16_t x, uint16_t y,
                                   uint16_t& z, bool bonded)
{
    gen6_pin_blocks pin;
    pin.pad = d.add_block({.element = DEV_ELEMENT_IO_PAD, .name = pad_name, .parent = cluster, .x = x, .y = y,
                           .z = z++, .instance_name = "XPAD" + n, .implementation = impls.pad});
    pin.ibuf = d.add_block({.element = DEV_ELEMENT_IO_IBUF, .name = "IBUF_" + pad_name, .parent = cluster, .x = x,
                            .y = y, .z = z++, .instance_name = "XIBUF" + n, .implementation = impls.ibuf});
    pin.obuf = d.add_block({.element = DEV_ELEMENT_IO_OBUF, .name = "OBUF_" + pad_name, .parent = cluster, .x = x,
                            .y = y, .z = z++, .instance_name = "XOBUF" + n, .implementation = impls.obuf});
    // An unbonded pin keeps its blocks and routing but has no pad entry, which is why the
    // constructor's later find_pad fails for it. A bonded pad starts with bool 14 present and
    // false; the constructor may then set it to true or clear it.
    if (bonded) {
        d.add_pad(pin.pad);
        d.set_pad_bool(pin.pad, k_pad_bool_14, false);
    }
    const uint32_t pad_out = d.add_port_re(pin.pad, port_direction::output, DB_OPORT_PAD_OUT, 0, gen6_pad_re_element);
    const uint32_t pad_in = d.add_port_re(pin.pad, port_direction::input, DB_IPORT_PAD_IN, 0, gen6_pad_re_element);
    const uint32_t ibuf_in = d.add_port_re(pin.ibuf, port_direction::input, DB_IPORT_BUF_IN, 0, DEV_ELEMENT_IBUF_RE);
    d.add_port_re(pin.ibuf, port_direction::output, DB_OPORT_BUF_OUT, 0, DEV_ELEMENT_IBUF_RE);
    d.add_port_re(pin.obuf, port_direction::input, DB_IPORT_OBUF_IN, 0, DEV_ELEMENT_OBUF_RE);
    const uint32_t obuf_out = d.add_port_re(pin.obuf, port_direction::output, DB_OPORT_BUF_OUT, 0, DEV_ELEMENT_OBUF_RE);
    // Only the pad side is joined here. The input buffer's output and the output buffer's input
    // stay open for the constructor, which finds them again through port_re when it wires the PLL.
    d.connect(pad_out, ibuf_in);
    d.connect(obuf_out, pad_in);
    return pin;
}

// Adds the I/O element, the tile control and the lanes of one site, continuing the caller's z.
// Names found in lanes_3v are removed from the set as their lanes are made, so whatever remains
// after the last site matches no lane.
gen6_site_io_blocks gen6_add_site_io_blocks(device& d, uint32_t site, const std::string& xy, uint16_t x, uint16_t y,
                                            uint16_t& z, std::set<std::string>& lanes_3v)
{
    gen6_site_io_blocks io;
    io.io_element = d.add_block({.element = DEV_ELEMENT_DIFF_IO_PAD, .name = "DIFFIO_" + xy, .parent = site, .x = x,
                                 .y = y, .z = z++, .instance_name = "XDIFFIO"});
    io.tile_ctrl = d.add_block({.element = DEV_ELEMENT_TILE_CTRL, .name = "TILE_CTRL_" + xy, .parent = site, .x = x,
                                .y = y, .z = z++, .instance_name = "XTILECTRL"});
    for (unsigned j = 0; j < io.lanes.size(); ++j) {
        const std::string name = "IO_LANE_" + xy + "_L" + std::to_string(j);
        const bool low_voltage = lanes_3v.erase(name) != 0;
        io.lanes[j] = d.add_block({.element = low_voltage ? DEV_ELEMENT_IO_LANE_3V : DEV_ELEMENT_IO_LANE,
                                   .name = name, .parent = site, .x = x, .y = y, .z = z++,
                                   .instance_name = "XIOLANE" + std::to_string(j)});
    }
    return io;
}

// The order matters: counts are checked before the defaults that divide by them, pin maps before
// they index buffers, and names from the parameters after all blocks exist.
gen6_device::gen6_device(const gen6_params& params) : m_params(params)
{
    // A reference to the member, not to the argument: the defaults filled in below must land in
    // m_params, which the wiring and the accessors read.
    gen6_params& p = m_params;
    if (p.family != 15 && p.family != 54)
        l_refuse("family " + std::to_string(p.family) + " is not a generation-6 family (15 or 54)");
    const unsigned clusters = num_clusters_per_site();
    if (clusters == 0 || p.pads_per_cluster == 0)
        l_refuse("a site needs at least one cluster with at least one pad");
    // Each count is bounded by itself, but what the device costs (about 3 KB a pad) is their
    // product: checked before anything is built, so that no layout runs out of memory or time.
    const uint64_t sites = uint64_t(p.columns) * p.sites_per_column;
    const uint64_t pads_per_site = uint64_t(clusters) * p.pads_per_cluster;
    if (sites > k_max_sites)
        l_refuse(std::to_string(sites) + " I/O PLL sites (columns x sites per column), more than " +
                 std::to_string(k_max_sites));
    if (pads_per_site > k_max_pads_per_site)
        l_refuse(std::to_string(pads_per_site) + " pads a site (banks x clusters x pads), more than " +
                 std::to_string(k_max_pads_per_site));
    // Both factors are at most 1000 by now, so this 64-bit product cannot overflow.
    if (sites * pads_per_site > k_max_pads)
        l_refuse(std::to_string(sites * pads_per_site) + " pads (sites x pads a site), more than " +
                 std::to_string(k_max_pads));
    if (!p.refclk_pins)
        p.refclk_pins = l_default_refclk_pins(clusters);
    // By default the feedback comes from the last pad of the last cluster: cluster 3, pad 1 in a
    // site of four clusters with two pads each.
    if (!p.feedback_pins)
        p.feedback_pins = std::vector<gen6_pin>{{clusters - 1, p.pads_per_cluster - 1}};
    if (!p.extclk_pins)
        p.extclk_pins = l_default_extclk_pins(clusters, p.pads_per_cluster);
    for (size_t i = 0; i < p.refclk_pins->size(); ++i)
        l_check_pins((*p.refclk_pins)[i], clusters, p.pads_per_cluster, "reference-clock input " + std::to_string(i));
    l_check_pins(*p.feedback_pins, clusters, p.pads_per_cluster, "the feedback input");
    for (size_t j = 0; j < p.extclk_pins->size(); ++j)
        l_check_pins((*p.extclk_pins)[j], clusters, p.pads_per_cluster, "external-clock output " + std::to_string(j));
    for (const gen6_site_ref& s : p.disabled_plls)
        if (s.column >= p.columns || s.site >= p.sites_per_column)
            l_refuse("disabled PLL of column " + std::to_string(s.column) + " site " + std::to_string(s.site) +
                     ", which the device does not have");

    // Each name is struck off when its pad is made; what is left names no pad of the device.
    std::set<std::string> unbonded(p.unbonded_pads.begin(), p.unbonded_pads.end());
    // The set drops duplicates, so a smaller size than the list reveals a repeated name.
    if (unbonded.size() != p.unbonded_pads.size())
        l_refuse("an unbonded pad is named twice");
    // The working set is emptied while pads are made; this copy lets later messages tell an
    // unbonded pad from an unknown one.
    const std::set<std::string> all_unbonded = unbonded;
    std::set<std::string> lanes_3v(p.lanes_3v.begin(), p.lanes_3v.end());
    // Checks each entry, including those beyond the last column, which the building loop does not
    // use.
    for (const DEV_ELEMENT_ENUM kind : p.site_kinds)
        if (kind != DEV_ELEMENT_IO_TILE_A && kind != DEV_ELEMENT_IO48_TILE && kind != DEV_ELEMENT_IO_TILE_B &&
            kind != DEV_ELEMENT_IO_TILE_C && kind != DEV_ELEMENT_IO_TILE_D)
            l_refuse("site kind " + std::to_string(kind) + " is no reference-clock site kind (1391, 1393, 1838, "
                     "1840 or 1394)");
    if (p.first_pad_number > 100000)
        l_refuse("the first pad number " + std::to_string(p.first_pad_number) + " is too large");

    facts.family = p.family;
    facts.base_family = p.family;
    // Zero stands for "not given": family 15 then gets device 6015 and part 6115.
    facts.device = p.device != 0 ? p.device : 6000 + p.family;
    facts.part = p.part != 0 ? p.part : 6100 + p.family;
    facts.speed_grade = p.speed_grade;
    // A negative count selects the number of sites, so 2 columns of 2 sites give 4. Disabled PLLs
    // are included in that default.
    facts.resource_counts[10] =
        p.pll_resource_count >= 0 ? static_cast<unsigned>(p.pll_resource_count) : p.columns * p.sites_per_column;

    // The widths must agree with the wiring loops below: four reference-clock inputs, one feedback
    // input and two external-clock outputs.
    const int pll_impl = add_implementation({DEV_PHYS_IMPL_IOPLL,
                                             {{port_direction::input, DB_IPORT_REFCLK, 4},
                                              {port_direction::input, DB_IPORT_ZDB_FBCLK_IN, 1},
                                              {port_direction::output, DB_OPORT_IOPLL_EXTCLK, 2}}});
    const gen6_pin_implementations pin_impls = gen6_add_pin_implementations(*this);
    // The chain ports of a reference-clock block: line 0 of each has a named routing element,
    // which the reference-clock module hands on as the path of a link between neighbours.
    const int refclk_impl = add_implementation({DEV_PHYS_IMPL_DEFAULT,
                                                {{port_direction::output, DB_OPORT_REFCLK_CHAIN_DOWN_OUT, 4},
                                                 {port_direction::output, DB_OPORT_REFCLK_CHAIN_UP_OUT, 4},
                                                 {port_direction::input, DB_IPORT_REFCLK_CHAIN_UP_IN, 4},
                                                 {port_direction::input, DB_IPORT_REFCLK_CHAIN_DOWN_IN, 4}}});

    for (unsigned c = 0; c < p.columns; ++c)
        for (unsigned s = 0; s < p.sites_per_column; ++s) {
            // Sites lie on odd x and on y in steps of 4 from 2: column 1, site 1 is at X3, Y6. Pad
            // names contain these coordinates, so changing the formula breaks descriptions that
            // name pads.
            const uint16_t x = static_cast<uint16_t>(1 + 2 * c);
            const uint16_t y = static_cast<uint16_t>(2 + 4 * s);
            const std::string xy = l_xy(x, y);
            // One counter runs through the whole site and is handed by reference to the helpers,
            // since all blocks of a site share x and y and differ in z.
            uint16_t z = 0;
            site_blocks sb;
            // The kind is chosen per column; columns past the end of the list get
            // DEV_ELEMENT_IO_TILE_A.
            const DEV_ELEMENT_ENUM site_kind = c < p.site_kinds.size() ? p.site_kinds[c] : DEV_ELEMENT_IO_TILE_A;
            sb.site = add_block({.element = site_kind, .name = "IO_TILE_" + xy, .x = x, .y = y, .z = z++,
                                 .instance_name = "XIOTILE"});
            sb.refclk = add_block({.element = DEV_ELEMENT_REFCLK, .name = "REFCLK_" + xy, .parent = sb.site, .x = x,
                                   .y = y, .z = z++, .instance_name = "XREFCLK", .implementation = refclk_impl});
            if (p.refclk_chain_res) {
                add_port_re(sb.refclk, port_direction::output, DB_OPORT_REFCLK_CHAIN_DOWN_OUT, 0,
                            gen6_pll_port_re_element);
                add_port_re(sb.refclk, port_direction::output, DB_OPORT_REFCLK_CHAIN_UP_OUT, 0,
                            gen6_pll_port_re_element);
                add_port_re(sb.refclk, port_direction::input, DB_IPORT_REFCLK_CHAIN_UP_IN, 0, gen6_pll_port_re_element);
                add_port_re(sb.refclk, port_direction::input, DB_IPORT_REFCLK_CHAIN_DOWN_IN, 0,
                            gen6_pll_port_re_element);
            }
            // A disabled PLL is still built with its sub-blocks, ports and wires, only marked as
            // not enabled, so its gid exists like the others.
            const bool disabled = std::any_of(p.disabled_plls.begin(), p.disabled_plls.end(),
                                              [&](const gen6_site_ref& d) { return d.column == c && d.site == s; });
            const std::string pll_name = "IOPLL_" + xy;
            sb.pll = add_block({.element = DEV_ELEMENT_IOPLL, .name = pll_name, .parent = sb.site, .x = x, .y = y,
                                .z = z++, .instance_name = "XIOPLL", .implementation = pll_impl, .enabled = !disabled});
            add_block({.element = gen6_pll_refclk_select_element, .name = pll_name + "_REFCLK_SELECT", .parent = sb.pll,
                       .x = x, .y = y, .z = z++, .instance_name = "XREFCLK_SELECT"});
            add_block({.element = gen6_pll_output_counter_element, .name = pll_name + "_OUTPUT_COUNTER",
                       .parent = sb.pll, .x = x, .y = y, .z = z++, .instance_name = "XOUTPUT_COUNTER"});

            for (unsigned b = 0; b < p.banks_per_site; ++b) {
                const uint32_t bank =
                    add_block({.element = gen6_io_bank_element, .name = "IO_BANK_" + xy + "_B" + std::to_string(b),
                               .parent = sb.site, .x = x, .y = y, .z = z++,
                               .instance_name = "XIOBANK" + std::to_string(b)});
                sb.banks.push_back(bank);
                for (unsigned kb = 0; kb < p.clusters_per_bank; ++kb) {
                    // Clusters are numbered through the site, not within the bank: with four
                    // clusters a bank, the first cluster of bank 1 is number 4. Pin maps and
                    // cluster_gid use this number.
                    const unsigned k = b * p.clusters_per_bank + kb;
                    const uint32_t cluster = add_block(
                        {.element = gen6_io_cluster_element, .name = "IO_CLUSTER_" + xy + "_C" + std::to_string(k),
                         .parent = bank, .x = x, .y = y, .z = z++, .instance_name = "XIOCLUSTER" + std::to_string(k)});
                    sb.clusters.push_back(cluster);
                    for (unsigned i = 0; i < p.pads_per_cluster; ++i) {
                        // Pad numbers start again at each site, and the coordinates make the name
                        // unique. With first number 0 and two pads a cluster, cluster 1 pad 0 of
                        // the first site is P2X1Y2.
                        const std::string n = std::to_string(p.first_pad_number + k * p.pads_per_cluster + i);
                        const std::string pad_name = "P" + n + "X" + std::to_string(x) + "Y" + std::to_string(y);
                        // Striking the name off answers whether the pad is bonded and also marks
                        // the name as matched.
                        const bool bonded = unbonded.erase(pad_name) == 0;
                        const gen6_pin_blocks pin =
                            gen6_add_clock_pin(*this, pin_impls, cluster, pad_name, n, x, y, z, bonded);
                        sb.pads.push_back(pin.pad);
                        sb.ibufs.push_back(pin.ibuf);
                        sb.obufs.push_back(pin.obuf);
                    }
                }
            }

            // The PLL's pins and the clock-pin paths.
            const auto pll_input = [&](uint32_t port, uint16_t index, const std::vector<gen6_pin>& pins) {
                const uint32_t pin = add_port_re(sb.pll, port_direction::input, port, index, gen6_pll_port_re_element);
                for (const gen6_pin& from : pins) {
                    const block& ibuf = *find_block(sb.ibufs[pin_position(from)]);
                    const uint32_t wire = add_wire(DEV_ELEMENT_IBUF_RE, pll_name + "|" + l_iport(port) + "[" +
                                                                            std::to_string(index) + "]_FROM_" + ibuf.name);
                    connect(port_re(ibuf.gid, port_direction::output, DB_OPORT_BUF_OUT, 0), wire);
                    connect(wire, pin);
                }
            };
            for (uint16_t i = 0; i < 4; ++i)
                pll_input(DB_IPORT_REFCLK, i, (*p.refclk_pins)[i]);
            pll_input(DB_IPORT_ZDB_FBCLK_IN, 0, *p.feedback_pins);
            for (uint16_t j = 0; j < 2; ++j) {
                const uint32_t pin =
                    add_port_re(sb.pll, port_direction::output, DB_OPORT_IOPLL_EXTCLK, j, gen6_pll_port_re_element);
                // The mirror image of the inputs: one output port fans out through a wire of its
                // own to each listed output buffer.
                for (const gen6_pin& to : (*p.extclk_pins)[j]) {
                    const block& obuf = *find_block(sb.obufs[pin_position(to)]);
                    const uint32_t wire =
                        add_wire(DEV_ELEMENT_OBUF_RE, pll_name + "|" + l_oport(DB_OPORT_IOPLL_EXTCLK) + "[" +
                                                          std::to_string(j) + "]_TO_" + obuf.name);
                    connect(pin, wire);
                    connect(wire, port_re(obuf.gid, port_direction::input, DB_IPORT_OBUF_IN, 0));
                }
            }
            sb.io = gen6_add_site_io_blocks(*this, sb.site, xy, x, y, z, lanes_3v);
            m_sites.push_back(std::move(sb));
        }

    // Names are struck off only while blocks are made, so leftovers can be judged no earlier than
    // here. The message gives the first leftover in sorted order.
    if (!lanes_3v.empty())
        l_refuse("the 3 V lane \"" + *lanes_3v.begin() + "\" is no lane of the device");
    if (!unbonded.empty())
        l_refuse("the unbonded pad \"" + *unbonded.begin() + "\" is no pad of the device");
    const auto pad_kind = [&](const std::string& name) { return all_unbonded.count(name) ? "unbonded" : "unknown"; };
    for (const std::string& name : p.bool14_pads) {
        const pad* pd = find_pad(name);
        if (pd == nullptr)
            l_refuse(std::string("bool 14 of the ") + pad_kind(name) + " pad \"" + name + "\"");
        set_pad_bool(pd->gid, k_pad_bool_14, true);
    }
    // Runs after the loop that sets the bool, so a pad named in both lists ends up cleared.
    for (const std::string& name : p.pads_without_bool14) {
        const pad* pd = find_pad(name);
        if (pd == nullptr)
            l_refuse(std::string("no bool 14 on the ") + pad_kind(name) + " pad \"" + name + "\"");
        clear_pad_bool(pd->gid, k_pad_bool_14);
    }

    std::string why;
    // By this point the parameters have been accepted, so a failure here is reported as
    // std::logic_error rather than as a refused argument.
    if (!check_device(*this, &why))
        throw std::logic_error("generation-6 device fails its integrity check: " + why);
}

// Checks both indices before computing the position: with two sites a column, site 2 of column 0
// would otherwise land on site 0 of column 1.
const gen6_device::site_blocks& gen6_device::site_at(unsigned column, unsigned site) const
{
    if (column >= m_params.columns || site >= m_params.sites_per_column)
        throw std::out_of_range("generation-6 device: no site " + std::to_string(site) + " in column " +
                                std::to_string(column));
    // Matches the building order, where the site loop runs inside the column loop: with two sites
    // a column, column 1 site 0 is entry 2.
    return m_sites[column * m_params.sites_per_column + site];
}

// Turns cluster and pad into the index shared by the pads, ibufs and obufs of a site, which are
// filled together: cluster 3, pad 1 with two pads a cluster is 7. Its range check lets the callers
// index without one of their own.
size_t gen6_device::pin_position(gen6_pin pin) const
{
    if (pin.cluster >= num_clusters_per_site() || pin.pad >= m_params.pads_per_cluster)
        throw std::out_of_range("generation-6 device: no pad " + std::to_string(pin.pad) + " in cluster " +
                                std::to_string(pin.cluster));
    return pin.cluster * m_params.pads_per_cluster + pin.pad;
}

uint32_t gen6_device::site_gid(unsigned column, unsigned site) const { return site_at(column, site).site; }

uint32_t gen6_device::refclk_gid(unsigned column, unsigned site) const { return site_at(column, site).refclk; }

uint32_t gen6_device::pll_gid(unsigned column, unsigned site) const { return site_at(column, site).pll; }

uint32_t gen6_device::bank_gid(unsigned column, unsigned site, unsigned bank) const
{
    // at() throws std::out_of_range for a bad bank, the same type site_at throws for a bad site.
    return site_at(column, site).banks.at(bank);
}

uint32_t gen6_device::cluster_gid(unsigned column, unsigned site, unsigned cluster) const
{
    return site_at(column, site).clusters.at(cluster);
}

uint32_t gen6_device::pad_gid(unsigned column, unsigned site, gen6_pin pin) const
{
    return site_at(column, site).pads[pin_position(pin)];
}

uint32_t gen6_device::ibuf_gid(unsigned column, unsigned site, gen6_pin pin) const
{
    return site_at(column, site).ibufs[pin_position(pin)];
}

uint32_t gen6_device::obuf_gid(unsigned column, unsigned site, gen6_pin pin) const
{
    return site_at(column, site).obufs[pin_position(pin)];
}

uint32_t gen6_device::io_element_gid(unsigned column, unsigned site) const { return site_at(column, site).io.io_element; }

uint32_t gen6_device::tile_ctrl_gid(unsigned column, unsigned site) const { return site_at(column, site).io.tile_ctrl; }

uint32_t gen6_device::lane_gid(unsigned column, unsigned site, unsigned lane) const
{
    return site_at(column, site).io.lanes.at(lane);
}

// Lists the PLLs column by column, disabled ones included, so entry i belongs to column i /
// sites_per_column.
std::vector<uint32_t> gen6_device::pll_gids() const
{
    std::vector<uint32_t> gids;
    for (const site_blocks& s : m_sites)
        gids.push_back(s.pll);
    return gids;
}

} // namespace sim
