/*
 * Turns a description of rows of IO96 blocks into a simulated device, and reads such a description
 * from JSON. The reader checks types, ranges and row sizes and names the path of a bad value; the
 * constructor completes its own copy of the parameters, refuses what it cannot build and then
 * makes blocks, wires and edges. In a tile the bank of pads precedes the PLL, whose wires start or
 * end at the bank's buffers; the clock network follows all IO96 blocks, since it gathers their
 * PLLs. The accessors read the gids recorded on the way.
 */
#include "sim/devices/gen8.h"

#include "sim/devices/gen6.h"

#include <cdb/db_port_type.h>
#include <dev/dev_phys_impl.h>
#include <dsym/dsym.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>

namespace sim {

namespace {

// The constructor refuses a block with more tiles than this, which keeps the lookup of a PLL
// instance name by tile index inside the array.
constexpr unsigned k_max_tiles = 2;
const char* const k_pll_instance_names[k_max_tiles] = {"XIOPLLA", "XIOPLLB"};

// For parameters that cannot be built. A bad index given to an accessor throws std::out_of_range
// instead, and a failed integrity check std::logic_error.
[[noreturn]] void l_refuse(const std::string& what)
{
    throw std::invalid_argument("generation-8 device: " + what);
}

// The coordinate part of block names: x 10 and y 30 give "X10_Y30".
std::string l_xy(uint16_t x, uint16_t y) { return "X" + std::to_string(x) + "_Y" + std::to_string(y); }

// The port's dsym name, used to build wire names such as "<PLL name>|<port>[<i>]_FROM_<buffer
// name>".
std::string l_iport(uint32_t port) { return dsym_enum_to_string(static_cast<DB_INPUT_PORT_TYPE>(port)); }
std::string l_oport(uint32_t port) { return dsym_enum_to_string(static_cast<DB_OUTPUT_PORT_TYPE>(port)); }

// The blocks of the rows of the description, two tiles each (the last of a row with an odd count
// has one).
std::vector<gen8_io96> l_blocks_of_rows(const std::vector<unsigned>& rows)
{
    // Rows {4, 0, 3} give two blocks of two tiles in row 0, none in row 1, and in row 2 one block
    // of two tiles followed by one of a single tile.
    std::vector<gen8_io96> blocks;
    // The step is 1 for a last single tile because left is unsigned: taking 2 from 1 would wrap
    // round and the loop would go on.
    for (unsigned r = 0; r < rows.size(); ++r)
        for (unsigned left = rows[r]; left > 0; left -= left >= 2 ? 2 : 1) {
            gen8_io96 b;
            b.row = r;
            if (left == 1)
                b.tiles.resize(1);
            blocks.push_back(b);
        }
    return blocks;
}

} // namespace

gen8_device::gen8_device(const gen8_params& params) : m_params(params)
{
    // A reference to the member, not to the argument: the defaults filled in below are what the
    // rest of the constructor, pin_position and build_clock_network read.
    gen8_params& p = m_params;
    if (p.family != 28 && p.family != 29)
        l_refuse("family " + std::to_string(p.family) + " is not a generation-8 family (28 or 29)");
    if (p.clusters_per_bank == 0 || p.pads_per_cluster == 0)
        l_refuse("a bank needs at least one cluster with at least one pad");
    if (p.clusters_per_bank * p.pads_per_cluster > 1000)
        l_refuse("too many pads per bank");
    // Explicit blocks win: rows counts only when io96 is empty.
    if (p.io96.empty())
        p.io96 = l_blocks_of_rows(p.rows);
    if (p.io96.size() > 1000)
        l_refuse("too many IO96 blocks");

    // Coordinates left open: the block's place in its row.
    std::map<unsigned, unsigned> placed_in_row;
    // Completes and checks the blocks in one pass. The check for two blocks in one place looks
    // back at earlier blocks only, whose x is set by then.
    for (size_t i = 0; i < p.io96.size(); ++i) {
        gen8_io96& b = p.io96[i];
        const std::string which = "IO96 block " + std::to_string(i);
        // Row 1000 gives y = 10 + 20 * 1000 = 20010, so the cast of y to 16 bits further down
        // loses nothing.
        if (b.row > 1000)
            l_refuse(which + ": row " + std::to_string(b.row) + " is too far up");
        if (b.tiles.empty() || b.tiles.size() > k_max_tiles)
            l_refuse(which + " has " + std::to_string(b.tiles.size()) + " tiles (1 or 2)");
        // Counts blocks that bring their own x too, so the second block of a row defaults to x 30
        // wherever the first one stands.
        const unsigned place = placed_in_row[b.row]++;
        // With at most 1000 blocks the place is at most 999 and x at most 19990, which fits 16
        // bits.
        if (!b.x)
            b.x = static_cast<uint16_t>(10 + 20 * place);
        // Tiles default to 10 apart, half the distance between blocks: a block at x 10 has its
        // PLLs at 10 and 20, the next one at 30 and 40.
        if (b.pll_x.empty())
            for (unsigned t = 0; t < b.tiles.size(); ++t) {
                // A coordinate that does not fit 16 bits would wrap onto another block's.
                const unsigned px = *b.x + 10u * t;
                if (px > 0xFFFFu)
                    l_refuse(which + ": the PLL of tile " + std::to_string(t) + " would be at x " +
                             std::to_string(px) + ", beyond 65535");
                b.pll_x.push_back(static_cast<uint16_t>(px));
            }
        // The build loop below indexes pll_x by tile without a check of its own, so the two lists
        // must have the same length.
        if (b.pll_x.size() != b.tiles.size())
            l_refuse(which + " gives " + std::to_string(b.pll_x.size()) + " PLL coordinates for " +
                     std::to_string(b.tiles.size()) + " tiles");
        if (b.mpfe_hops > 100)
            l_refuse(which + ": an MPFE element more than 100 steps away");
        // Block, tile and pad names are made from the block's x and y, so two blocks in one place
        // would produce the same names twice.
        for (size_t j = 0; j < i; ++j)
            if (p.io96[j].row == b.row && *p.io96[j].x == *b.x)
                l_refuse("IO96 blocks " + std::to_string(j) + " and " + std::to_string(i) + " are both at x " +
                         std::to_string(*b.x) + " of row " + std::to_string(b.row));
    }

    facts.family = p.family;
    // The base family is 29 for family 28 as well, unlike gen7_device, where it equals the family.
    facts.base_family = 29;
    facts.device = p.device != 0 ? p.device : 8000 + p.family;
    facts.base_device = p.base_device;
    facts.part = p.part != 0 ? p.part : 8100 + p.family;
    facts.tiles = {1};
    unsigned sites = 0;
    // One bank PLL per tile plus the fabric PLL where there is one: two blocks of two tiles, one
    // of them with a fabric PLL, make 5 sites.
    for (const gen8_io96& b : p.io96)
        sites += static_cast<unsigned>(b.tiles.size()) + (b.fabric_pll ? 1 : 0);
    // Only a negative count asks for the number of sites; a given 0 stands as 0.
    facts.resource_counts[10] = p.pll_resource_count >= 0 ? static_cast<unsigned>(p.pll_resource_count) : sites;

    // One implementation per base kind in use: every PLL has the same ports.
    std::map<int, int> pll_impls;
    // Returns the index of the implementation for a base kind and adds it on first use, so bank
    // and fabric PLLs with the same base kind share one.
    const auto pll_impl = [&](int base) {
        const auto it = pll_impls.find(base);
        if (it != pll_impls.end())
            return it->second;
        // The port widths here must cover the port elements that make_pll and build_clock_network
        // create: four reference clocks, one feedback input, two external clocks, one auxiliary
        // output and, with a clock network, the DPRIO clock.
        implementation impl{static_cast<DEV_PHYS_IMPL_ENUM>(base),
                            {{port_direction::input, DB_IPORT_REFCLK, 4},
                             {port_direction::input, DB_IPORT_ZDB_FBCLK_IN, 1},
                             {port_direction::output, DB_OPORT_IOPLL_EXTCLK, 2},
                             {port_direction::output, DB_OPORT_IOPLL_AUX_CLKOUT, 1}}};
        // The DPRIO clock pin, which only the core clock network reaches.
        if (p.clock_network.enabled)
            impl.ports.push_back({port_direction::input, DB_IPORT_DPRIO_CLK, 1});
        return pll_impls[base] = add_implementation(std::move(impl));
    };
    const gen6_pin_implementations pin_impls = gen6_add_pin_implementations(*this);

    const unsigned clusters = p.clusters_per_bank;
    const unsigned pads = p.pads_per_cluster;
    // A working copy: each lane that is built strikes its name off, and whatever is left after the
    // last block names no lane of this device.
    std::set<std::string> lanes_3v(p.lanes_3v.begin(), p.lanes_3v.end());
    std::map<unsigned, std::vector<uint16_t>> site_x_by_row;
    for (const gen8_io96& spec : p.io96) {
        const uint16_t x = *spec.x;
        // Rows are 20 apart: row 0 is at y 10, row 3 at y 70.
        const uint16_t y = static_cast<uint16_t>(10 + 20 * spec.row);
        const std::string xy = l_xy(x, y);
        // One count for the whole IO96 block, shared with make_pll and the gen6 helpers, which
        // advance it. Adding or moving a block therefore changes the z of those made after it.
        uint16_t z = 0;
        io96_parts ib;
        ib.io96 = add_block({.element = DEV_ELEMENT_IO96, .name = "IO96_" + xy, .x = x, .y = y, .z = z++,
                             .instance_name = "XIO96"});

        // The PLL, its selector and its pins: reference-clock input i from pad 0 of cluster i, the
        // feedback input from the last pad, the external clocks to cluster 1 (or 0).
        const auto make_pll = [&](const std::string& name, uint32_t parent, uint16_t px, const char* instance,
                                  int base, const tile_parts& pins) {
            // The name passed in also begins the names of the selector and of the PLL's wires, so
            // it has to be unique in the device.
            const uint32_t pll = add_block({.element = DEV_ELEMENT_IOPLL, .name = name, .parent = parent, .x = px,
                                            .y = y, .z = z++, .instance_name = instance,
                                            .implementation = pll_impl(base)});
            add_block({.element = gen6_pll_refclk_select_element, .name = name + "_REFCLK_SELECT", .parent = pll,
                       .x = px, .y = y, .z = z++, .instance_name = "XREFCLK_SELECT"});
            // Makes one PLL input pin and its path: input buffer output, then a wire, then the
            // pin. The argument from is a position in pins.ibufs as pin_position counts it.
            const auto input = [&](uint32_t port, uint16_t index, size_t from) {
                const uint32_t pin = add_port_re(pll, port_direction::input, port, index, gen6_pll_port_re_element);
                const block& ibuf = *find_block(pins.ibufs[from]);
                const uint32_t wire = add_wire(DEV_ELEMENT_IBUF_RE, name + "|" + l_iport(port) + "[" +
                                                                        std::to_string(index) + "]_FROM_" + ibuf.name);
                // The buffer's output element already exists, made by gen6_add_clock_pin; only the
                // wire and the PLL pin are new.
                connect(port_re(ibuf.gid, port_direction::output, DB_OPORT_BUF_OUT, 0), wire);
                connect(wire, pin);
            };
            // The modulo lets banks with fewer than four clusters serve all four inputs: with two
            // clusters, inputs 0 to 3 come from clusters 0, 1, 0, 1.
            for (uint16_t i = 0; i < 4; ++i)
                input(DB_IPORT_REFCLK, i, pin_position(i % clusters, 0));
            // With four clusters of two pads this is position 3 * 2 + 1 = 7.
            input(DB_IPORT_ZDB_FBCLK_IN, 0, pin_position(clusters - 1, pads - 1));
            const unsigned out_cluster = clusters > 1 ? 1 : 0;
            // With four clusters of two pads the outputs go to positions 2 and 3. With one pad per
            // cluster, j % pads is 0 for both, and they reach the same output buffer over two
            // wires.
            for (uint16_t j = 0; j < 2; ++j) {
                const uint32_t pin = add_port_re(pll, port_direction::output, DB_OPORT_IOPLL_EXTCLK, j,
                                                 gen6_pll_port_re_element);
                const block& obuf = *find_block(pins.obufs[pin_position(out_cluster, j % pads)]);
                const uint32_t wire = add_wire(DEV_ELEMENT_OBUF_RE, name + "|" + l_oport(DB_OPORT_IOPLL_EXTCLK) + "[" +
                                                                        std::to_string(j) + "]_TO_" + obuf.name);
                connect(pin, wire);
                connect(wire, port_re(obuf.gid, port_direction::input, DB_IPORT_OBUF_IN, 0));
            }
            // Made for bank and fabric PLLs alike and left without an edge here; the MPFE chain
            // below starts from the one of tile 0.
            add_port_re(pll, port_direction::output, DB_OPORT_IOPLL_AUX_CLKOUT, 0, gen6_pll_port_re_element);
            return pll;
        };

        // Runs on across the block's tiles, since pad names carry the block's x and not the
        // tile's. If it started over, tile 1 would repeat tile 0's names; with eight pads per
        // tile, tile 1 begins at P8.
        unsigned pad_number = 0;
        for (unsigned t = 0; t < spec.tiles.size(); ++t) {
            const uint16_t px = spec.pll_x[t];
            const std::string tile_name = "IO96_" + xy + "_T" + std::to_string(t);
            // Built from the block's x, while the blocks themselves are placed at the PLL's px.
            // The _T suffix keeps the two tiles' names apart.
            const std::string tile_suffix = xy + "_T" + std::to_string(t);
            tile_parts tb;
            tb.tile = add_block({.element = DEV_ELEMENT_IO48_TILE, .name = tile_name, .parent = ib.io96, .x = px,
                                 .y = y, .z = z++, .instance_name = spec.tiles[t]});
            // The bank before the PLL: the PLL's pins come from the bank's buffers.
            const uint32_t bank = add_block({.element = gen6_io_bank_element, .name = "IO_BANK_" + tile_suffix,
                                             .parent = tb.tile, .x = px, .y = y, .z = z++,
                                             .instance_name = "XIOBANK" + std::to_string(t)});
            for (unsigned k = 0; k < clusters; ++k) {
                // k starts again at 0 in each tile, so cluster instance names repeat between tiles
                // and only the block names tell them apart.
                const uint32_t cluster = add_block(
                    {.element = gen6_io_cluster_element, .name = "IO_CLUSTER_" + tile_suffix + "_C" + std::to_string(k),
                     .parent = bank, .x = px, .y = y, .z = z++, .instance_name = "XIOCLUSTER" + std::to_string(k)});
                tb.clusters.push_back(cluster);
                for (unsigned i = 0; i < pads; ++i) {
                    const std::string n = std::to_string(pad_number++);
                    const std::string pad_name = "P" + n + "X" + std::to_string(x) + "Y" + std::to_string(y);
                    // Every pad of a generation-8 tile is bonded.
                    const gen6_pin_blocks pin =
                        gen6_add_clock_pin(*this, pin_impls, cluster, pad_name, n, px, y, z, true);
                    // The three lists grow cluster by cluster, pad by pad. pin_position counts on
                    // exactly this order, for the PLL wiring as well as for the accessors.
                    tb.pads.push_back(pin.pad);
                    tb.ibufs.push_back(pin.ibuf);
                    tb.obufs.push_back(pin.obuf);
                }
            }
            // tb is passed as the source of pins, so its buffer lists must be complete by now.
            tb.pll = make_pll("IOPLL_" + tile_suffix, tb.tile, px, k_pll_instance_names[t], spec.bank_pll_impl, tb);
            tb.refclk = add_block({.element = DEV_ELEMENT_REFCLK, .name = "REFCLK_" + tile_suffix, .parent = tb.tile,
                                   .x = px, .y = y, .z = z++, .instance_name = "XREFCLK"});
            // Called for its effect on the device and on lanes_3v; the gids it returns are not
            // kept. The suffix enters the lane names, so a 3 V lane is asked for as, say,
            // "IO_LANE_X10_Y10_T1_L2".
            gen6_add_site_io_blocks(*this, tb.tile, tile_suffix, px, y, z, lanes_3v);
            // Bank PLL sites only: a fabric PLL does not shift the row's default zipper position.
            site_x_by_row[spec.row].push_back(px);
            ib.tiles.push_back(std::move(tb));
        }
        // The fabric PLL has no bank of its own and is wired to tile 0's pads, whose buffers then
        // feed both PLLs. It is made after the tiles, so ib.tiles.front() exists.
        if (spec.fabric_pll)
            ib.fabric = make_pll("FBRPLL_" + xy, ib.io96, x, "XFBRPLL", spec.fabric_pll_impl, ib.tiles.front());

        // mpfe_hops is the number of edges from the auxiliary output of tile 0's PLL to the MPFE
        // element. With 3 there are two wires, _1 and _2, and then the element; with 1 the output
        // connects to it directly; with 0 nothing is made.
        if (spec.mpfe_hops > 0) {
            const std::string name = "IOPLL_" + xy + "_T0";
            uint32_t from = port_re(ib.tiles.front().pll, port_direction::output, DB_OPORT_IOPLL_AUX_CLKOUT, 0);
            for (unsigned h = 1; h < spec.mpfe_hops; ++h) {
                const uint32_t wire = add_wire(DEV_ELEMENT_IO96_RE, name + "|" + l_oport(DB_OPORT_IOPLL_AUX_CLKOUT) +
                                                                        "_TO_MPFE_" + std::to_string(h));
                connect(from, wire);
                from = wire;
            }
            ib.mpfe = add_wire(DEV_ELEMENT_MPFE, "MPFE_" + xy);
            connect(from, ib.mpfe);
        }
        // Kept in the order of p.io96, so the block index the accessors take is the index in the
        // parameters.
        m_io96.push_back(std::move(ib));
    }
    if (p.clock_network.enabled)
        build_clock_network();

    // Can only be judged once all tiles are built. One leftover is reported, the first in
    // alphabetical order.
    if (!lanes_3v.empty())
        l_refuse("the 3 V lane \"" + *lanes_3v.begin() + "\" is no lane of the device");
    for (auto& [row, xs] : site_x_by_row) {
        std::sort(xs.begin(), xs.end());
        // The default is the upper middle of the row's sorted bank PLL positions: 10, 20, 30, 40
        // give xs[2] = 30. The sort matters because blocks of a row may be listed in any order of
        // x.
        const int given = row < p.zipper_x.size() ? p.zipper_x[row] : xs[xs.size() / 2];
        // Keyed by the row's y, not its number. A negative zipper_x leaves the row without an
        // entry.
        if (given >= 0)
            facts.zipper_x_by_row[10 + 20 * static_cast<int>(row)] = given;
    }

    // The parameters have passed the refusals by now, so a failure here is reported as a logic
    // error of the generator and not as a bad argument.
    std::string why;
    if (!check_device(*this, &why))
        throw std::logic_error("generation-8 device fails its integrity check: " + why);
}

// Lays the path look-up-table output, clock track, spine-tap wire, DPRIO clock pin. Runs once,
// from the constructor, after the PLLs exist and with the DPRIO port already in their
// implementations.
void gen8_device::build_clock_network()
{
    const gen8_clock_network& n = m_params.clock_network;
    if (n.sector_width == 0 || n.sector_height == 0)
        l_refuse("clock sectors need a width and a height");
    // Each look-up-table site is joined to each track, so the number of edges is the product:
    // 640,000 with both values at their limits.
    if (n.tracks > 64 || n.lut_sites > 10000)
        l_refuse("at most 64 clock tracks and 10000 look-up-table sites");
    const clock_sector_grid grid{n.origin_x, n.origin_y, n.sector_width, n.sector_height};
    // Kept on the device because sector_of_pll must place PLLs with the same grid as the taps.
    clock_sectors = grid;

    // The PLLs of each sector, sectors in the order their first PLL comes.
    const std::vector<uint32_t> plls = pll_gids();
    // The map sorts by sector, whereas m_sectors keeps the order of first appearance. The taps are
    // made in the latter order, so it decides their z.
    std::map<std::pair<int, int>, std::vector<uint32_t>> in_sector;
    for (const uint32_t pll : plls) {
        const block& b = *find_block(pll);
        const std::pair<int, int> sector = grid.sector_of(b.x, b.y);
        auto& list = in_sector[sector];
        // An empty list means that the sector has just been seen for the first time.
        if (list.empty())
            m_sectors.push_back(sector);
        list.push_back(pll);
    }
    size_t most = 0;
    for (const auto& [sector, list] : in_sector)
        most = std::max(most, list.size());
    // By default there are as many tracks as PLLs in the fullest sector, so each of them can have
    // a clock of its own: sectors with 3 and 5 PLLs give 5 tracks. A device without PLLs still
    // gets one.
    const unsigned tracks = n.tracks != 0 ? n.tracks : static_cast<unsigned>(std::max<size_t>(most, 1));
    // One site per PLL by default, and at least one.
    const unsigned luts = n.lut_sites != 0 ? n.lut_sites : static_cast<unsigned>(std::max<size_t>(plls.size(), 1));

    const int lut_impl = add_implementation({1, {{port_direction::output, DB_OPORT_COMBOUT, 1}}});
    for (unsigned t = 0; t < tracks; ++t)
        m_tracks.push_back(add_wire(DEV_ELEMENT_CORE_CLOCK_RE, "CLOCK_TRACK_" + std::to_string(t)));
    for (unsigned k = 0; k < luts; ++k) {
        // The sites are given no x or y; z, set to k, tells them apart.
        const uint32_t lut = add_block({.element = DEV_ELEMENT_LCELL_COMB, .name = "LUT_" + std::to_string(k),
                                        .z = static_cast<uint16_t>(k), .implementation = lut_impl});
        const uint32_t out = add_port_re(lut, port_direction::output, DB_OPORT_COMBOUT, 0, DEV_ELEMENT_LCELL_COMB_RE);
        for (const uint32_t track : m_tracks)
            connect(out, track);
        m_lut_sites.push_back(lut);
    }
    // One pin element per PLL, made before the taps because the wires of all tracks in a sector
    // end at the same pin.
    std::map<uint32_t, uint32_t> dprio_pins;
    for (const uint32_t pll : plls)
        dprio_pins[pll] = add_port_re(pll, port_direction::input, DB_IPORT_DPRIO_CLK, 0, gen6_pll_port_re_element);
    // Counts on from tap to tap and does not start over in each sector.
    uint16_t z = 1000;
    for (const std::pair<int, int>& sector : m_sectors) {
        const std::vector<uint32_t>& list = in_sector[sector];
        // The tap takes the coordinates of the sector's first PLL, which puts it inside the sector
        // it serves.
        const block& first = *find_block(list.front());
        const std::string name = "SPINE_TAP_" + std::to_string(sector.first) + "_" + std::to_string(sector.second);
        const uint32_t tap = add_block({.element = DEV_ELEMENT_CLOCK_SPINE_TAP, .name = name, .x = first.x,
                                        .y = first.y, .z = z++});
        std::vector<uint32_t> res;
        for (unsigned t = 0; t < tracks; ++t) {
            const uint32_t re = add_wire(DEV_ELEMENT_CLOCK_SPINE_TAP_RE, name + "|T" + std::to_string(t));
            // add_wire names no block, so this is what ties the wire to its tap.
            place_re(re, tap);
            connect(m_tracks[t], re);
            // Each track's wire reaches all PLLs of the sector, so any of them can be clocked from
            // any track.
            for (const uint32_t pll : list)
                connect(re, dprio_pins[pll]);
            // Wire t must land at index t: spine_tap_re_gid uses the track number as the index.
            res.push_back(re);
        }
        m_taps[sector] = {tap, std::move(res)};
    }
}

std::pair<int, int> gen8_device::sector_of_pll(uint32_t pll_gid) const
{
    const block* b = find_block(pll_gid);
    // Without a clock network there is no grid, and even a valid PLL is refused.
    if (b == nullptr || b->element != DEV_ELEMENT_IOPLL || !clock_sectors)
        throw std::out_of_range("generation-8 device: " + std::to_string(pll_gid) + " is no PLL of a clock sector");
    return clock_sectors->sector_of(b->x, b->y);
}

uint32_t gen8_device::spine_tap_gid(std::pair<int, int> sector) const
{
    const auto it = m_taps.find(sector);
    // Taps exist only for sectors that hold a PLL; for others the answer is no_gid, not an
    // exception.
    return it == m_taps.end() ? no_gid : it->second.first;
}

uint32_t gen8_device::spine_tap_re_gid(std::pair<int, int> sector, unsigned track) const
{
    // This also bounds the index into the tap's wires, as each tap has one wire per track. Without
    // a clock network there are no tracks and every number throws.
    if (track >= m_tracks.size())
        throw std::out_of_range("generation-8 device: no clock track " + std::to_string(track));
    const auto it = m_taps.find(sector);
    return it == m_taps.end() ? no_gid : it->second.second[track];
}

uint32_t gen8_device::clock_track_gid(unsigned track) const
{
    if (track >= m_tracks.size())
        throw std::out_of_range("generation-8 device: no clock track " + std::to_string(track));
    return m_tracks[track];
}

uint32_t gen8_device::dprio_clock_re_gid(uint32_t pll_gid) const
{
    return port_re(pll_gid, port_direction::input, DB_IPORT_DPRIO_CLK, 0);
}

const gen8_device::io96_parts& gen8_device::block_at(unsigned block) const
{
    if (block >= m_io96.size())
        throw std::out_of_range("generation-8 device: no IO96 block " + std::to_string(block));
    return m_io96[block];
}

const gen8_device::tile_parts& gen8_device::tile_at(unsigned block, unsigned tile) const
{
    const io96_parts& b = block_at(block);
    if (tile >= b.tiles.size())
        throw std::out_of_range("generation-8 device: no tile " + std::to_string(tile) + " in IO96 block " +
                                std::to_string(block));
    return b.tiles[tile];
}

size_t gen8_device::pin_position(unsigned cluster, unsigned pad) const
{
    // Both parts are checked because a pad number that is too large would otherwise slip into the
    // next cluster: with two pads each, cluster 0 pad 2 would be read as cluster 1 pad 0.
    if (cluster >= m_params.clusters_per_bank || pad >= m_params.pads_per_cluster)
        throw std::out_of_range("generation-8 device: no pad " + std::to_string(pad) + " in cluster " +
                                std::to_string(cluster));
    // With two pads per cluster, cluster 2 pad 1 is at position 5.
    return size_t(cluster) * m_params.pads_per_cluster + pad;
}

uint32_t gen8_device::io96_gid(unsigned block) const { return block_at(block).io96; }

uint32_t gen8_device::tile_gid(unsigned block, unsigned tile) const { return tile_at(block, tile).tile; }

uint32_t gen8_device::bank_pll_gid(unsigned block, unsigned tile) const { return tile_at(block, tile).pll; }

uint32_t gen8_device::refclk_gid(unsigned block, unsigned tile) const { return tile_at(block, tile).refclk; }

// Gives no_gid for a block without a fabric PLL; pll_gids relies on that to leave it out.
uint32_t gen8_device::fabric_pll_gid(unsigned block) const { return block_at(block).fabric; }

uint32_t gen8_device::cluster_gid(unsigned block, unsigned tile, unsigned cluster) const
{
    // at() makes a bad cluster number std::out_of_range, like the other index checks.
    return tile_at(block, tile).clusters.at(cluster);
}

uint32_t gen8_device::ibuf_gid(unsigned block, unsigned tile, unsigned cluster, unsigned pad) const
{
    return tile_at(block, tile).ibufs[pin_position(cluster, pad)];
}

uint32_t gen8_device::mpfe_re_gid(unsigned block) const { return block_at(block).mpfe; }

std::string gen8_device::pad_name(unsigned block, unsigned tile, unsigned cluster, unsigned pad) const
{
    return find_block(tile_at(block, tile).pads[pin_position(cluster, pad)])->name;
}

std::vector<uint32_t> gen8_device::pll_gids() const
{
    std::vector<uint32_t> gids;
    for (const io96_parts& b : m_io96) {
        // Bank PLLs by tile and then the fabric PLL, the order in which the constructor made them.
        // build_clock_network takes its sector order and each tap's position from this list.
        for (const tile_parts& t : b.tiles)
            gids.push_back(t.pll);
        if (b.fabric != no_gid)
            gids.push_back(b.fabric);
    }
    return gids;
}

} // namespace sim

namespace sim {

namespace {

[[noreturn]] void l_bad(const std::string& at, const std::string& what)
{
    // at is the path below the device object, so a bad row number in the first block reads
    // "/device/io96/0/row: ...".
    throw gen8_description_error("/device/" + at + ": " + what);
}

long long l_number(const nlohmann::ordered_json& v, const std::string& at, long long low, long long high)
{
    // The JSON type must be integer: 3.0 is refused just as 3.5 is. Callers pick ranges that fit
    // the type they cast the result to.
    if (!v.is_number_integer() || v.get<long long>() < low || v.get<long long>() > high)
        l_bad(at, "expected a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    return v.get<long long>();
}

bool l_flag(const nlohmann::ordered_json& v, const std::string& at)
{
    // No conversion: 0, 1 and "true" are refused.
    if (!v.is_boolean())
        l_bad(at, "expected true or false");
    return v.get<bool>();
}

const nlohmann::ordered_json& l_array(const nlohmann::ordered_json& v, const std::string& at, const char* of)
{
    // Hands the array back so that a caller can check it in its loop condition; a value of the
    // wrong type is thus refused before any element is read.
    if (!v.is_array())
        l_bad(at, std::string("expected an array of ") + of);
    return v;
}

// The I/O PLL module numbers the bank sites of a row only for rows of these sizes (and finds
// nothing to number in an empty row); any other row stops a placed design on its internal error,
// so a description asks for no such device.
constexpr unsigned k_bank_sites_per_row[] = {0, 4, 6, 8, 12};

void l_check_row(unsigned sites, const std::string& at, const std::string& row)
{
    // An empty row passes because 0 is in the table. Only descriptions are held to these sizes;
    // parameters passed straight to the constructor are not.
    if (std::find(std::begin(k_bank_sites_per_row), std::end(k_bank_sites_per_row), sites) ==
        std::end(k_bank_sites_per_row))
        l_bad(at, row + " has " + std::to_string(sites) + " I/O-bank PLL sites; a generation-8 row has 4, 6, 8 or 12");
}

gen8_io96 l_io96(const nlohmann::ordered_json& d, const std::string& at)
{
    if (!d.is_object())
        l_bad(at, "expected an object describing an IO96 block");
    gen8_io96 b;
    // Keys may come in any order and those left out keep their defaults. Rules that join two keys,
    // such as the lengths of tiles and pll_x, are therefore left to the constructor.
    for (const auto& [key, v] : d.items()) {
        const std::string here = at + "/" + key;
        if (key == "row") {
            b.row = static_cast<unsigned>(l_number(v, here, 0, 1000));
        } else if (key == "x") {
            b.x = static_cast<uint16_t>(l_number(v, here, 0, 65535));
        } else if (key == "tiles") {
            // The names given replace the default ones. An empty array passes here and is refused
            // by the constructor.
            b.tiles.clear();
            for (size_t i = 0; i < l_array(v, here, "tile names").size(); ++i) {
                if (!v[i].is_string())
                    l_bad(here + "/" + std::to_string(i), "expected a tile name");
                b.tiles.push_back(v[i].get<std::string>());
            }
        } else if (key == "pll_x") {
            for (size_t i = 0; i < l_array(v, here, "x coordinates").size(); ++i)
                b.pll_x.push_back(static_cast<uint16_t>(l_number(v[i], here + "/" + std::to_string(i), 0, 65535)));
        } else if (key == "fabric_pll") {
            b.fabric_pll = l_flag(v, here);
        } else if (key == "bank_pll_impl") {
            b.bank_pll_impl = static_cast<int>(l_number(v, here, 0, 100000));
        } else if (key == "fabric_pll_impl") {
            b.fabric_pll_impl = static_cast<int>(l_number(v, here, 0, 100000));
        } else if (key == "mpfe_hops") {
            b.mpfe_hops = static_cast<unsigned>(l_number(v, here, 0, 100));
        } else {
            l_bad(here, "unknown key of an IO96 block");
        }
    }
    return b;
}

// false (no network) or an object of its parameters.
gen8_clock_network l_clock_network(const nlohmann::ordered_json& d, const std::string& at)
{
    gen8_clock_network n;
    if (d.is_boolean()) {
        // A bare true or false sets the switch alone; the other values keep their defaults.
        n.enabled = d.get<bool>();
        return n;
    }
    if (!d.is_object())
        l_bad(at, "expected false or an object describing the clock network");
    // Reads a two-element array and extends the path with /0 or /1, so an error points at the
    // number that is wrong.
    const auto pair = [&](const nlohmann::ordered_json& v, const std::string& here, long long low, long long high) {
        if (!v.is_array() || v.size() != 2)
            l_bad(here, "expected two whole numbers");
        return std::pair<long long, long long>{l_number(v[0], here + "/0", low, high),
                                               l_number(v[1], here + "/1", low, high)};
    };
    for (const auto& [key, v] : d.items()) {
        const std::string here = at + "/" + key;
        if (key == "origin") {
            const auto [x, y] = pair(v, here, -1000000, 1000000);
            n.origin_x = static_cast<int>(x);
            n.origin_y = static_cast<int>(y);
        } else if (key == "sector_size") {
            // Starting at 1 rules out the empty sectors that build_clock_network refuses. 65536 is
            // enough for one sector to span the whole range of 16-bit coordinates.
            const auto [w, h] = pair(v, here, 1, 65536);
            n.sector_width = static_cast<unsigned>(w);
            n.sector_height = static_cast<unsigned>(h);
        } else if (key == "tracks") {
            // 0 is allowed and leaves the number to build_clock_network, as it does for lut_sites.
            n.tracks = static_cast<unsigned>(l_number(v, here, 0, 64));
        } else if (key == "lut_sites") {
            n.lut_sites = static_cast<unsigned>(l_number(v, here, 0, 10000));
        } else {
            l_bad(here, "unknown key of the clock network");
        }
    }
    return n;
}

} // namespace

gen8_params gen8_params_from_json(const nlohmann::ordered_json& d)
{
    gen8_params p;
    for (const auto& [key, v] : d.items()) {
        // Accepted so that it does not count as an unknown key; its value is not looked at here.
        if (key == "generator")
            continue;
        if (key == "family") {
            // Checked on the number as written (4294967325 is no 29; one past the range of
            // long long reads negative).
            const long long f = v.is_number_integer() ? v.get<long long>() : -1;
            if (f != 28 && f != 29)
                l_bad(key, "generation-8 devices are of family 28 or 29");
            p.family = static_cast<int>(f);
        } else if (key == "device") {
            p.device = static_cast<int>(l_number(v, key, 0, 1000000));
        } else if (key == "base_device") {
            p.base_device = static_cast<int>(l_number(v, key, 0, 1000000));
        } else if (key == "part") {
            p.part = static_cast<int>(l_number(v, key, 0, 1000000));
        } else if (key == "pll_resource_count") {
            // Negative numbers are refused, so the default of one per PLL site is had by leaving
            // the key out.
            p.pll_resource_count = static_cast<int>(l_number(v, key, 0, 1000000));
        } else if (key == "clusters_per_bank") {
            // 0 passes here and is refused by the constructor, in a message without a JSON path.
            p.clusters_per_bank = static_cast<unsigned>(l_number(v, key, 0, 1000));
        } else if (key == "pads_per_cluster") {
            p.pads_per_cluster = static_cast<unsigned>(l_number(v, key, 0, 1000));
        } else if (key == "rows") {
            // The rows given replace the default ones and are not added to them.
            p.rows.clear();
            for (size_t i = 0; i < l_array(v, key, "row sizes").size(); ++i) {
                const std::string at = key + "/" + std::to_string(i);
                p.rows.push_back(static_cast<unsigned>(l_number(v[i], at, 0, 1000)));
                // Each entry is the row's number of tiles, and so of bank PLL sites. It is checked
                // even if an io96 list later makes the rows unused.
                l_check_row(p.rows.back(), at, "the row");
            }
        } else if (key == "zipper_x") {
            // -1 is let through as the mark for a row without a zipper position.
            for (size_t i = 0; i < l_array(v, key, "x coordinates").size(); ++i)
                p.zipper_x.push_back(static_cast<int>(l_number(v[i], key + "/" + std::to_string(i), -1, 65535)));
        } else if (key == "lanes_3v") {
            for (size_t i = 0; i < l_array(v, key, "lane names").size(); ++i) {
                if (!v[i].is_string())
                    l_bad(key + "/" + std::to_string(i), "expected a lane name");
                p.lanes_3v.push_back(v[i].get<std::string>());
            }
        } else if (key == "io96") {
            for (size_t i = 0; i < l_array(v, key, "IO96 blocks").size(); ++i)
                p.io96.push_back(l_io96(v[i], key + "/" + std::to_string(i)));
            // Each block brings one bank site per tile to its row.
            std::map<unsigned, unsigned> sites_of_row;
            // Summed over the whole list first, since blocks of one row need not stand next to
            // each other.
            for (const gen8_io96& b : p.io96)
                sites_of_row[b.row] += static_cast<unsigned>(b.tiles.size());
            // A row with a single block of two tiles has 2 sites and is refused; two such blocks
            // make 4 and pass. The path names the whole list, because the sum belongs to no single
            // block.
            for (const auto& [row, sites] : sites_of_row)
                l_check_row(sites, key, "row " + std::to_string(row) + " (one site per tile of its IO96 blocks)");
        } else if (key == "clock_network") {
            p.clock_network = l_clock_network(v, key);
        } else {
            // Refusing unknown keys keeps a misspelt one from being dropped silently in favour of
            // a default.
            l_bad(key, "unknown key for generator \"gen8\"");
        }
    }
    return p;
}

} // namespace sim
