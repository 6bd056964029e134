/*
 * Builds an in-memory device as a graph of blocks, pins and routing elements, from a plain set of
 * parameters. The constructor refuses unusable parameters first, then registers the shared port
 * layouts, makes the IO96 blocks and the UIB blocks with their wiring, and finally runs the
 * integrity check on the result. While building, it records the gids of what it makes in per-block
 * records, and the lookup methods later turn block, bank, cluster and pad numbers into those gids.
 * Pad order within a bank is the one convention that builder and lookups share. The JSON reader at
 * the end turns a design file's description into the same parameters and leaves checks across
 * several parameters to the constructor.
 */
#include "sim/devices/gen9.h"

#include "sim/devices/gen6.h"
#include "sim/devices/gen7.h"

#include <cdb/db_port_type.h>
#include <dev/dev_phys_impl.h>
#include <dsym/dsym.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace sim {

namespace {

// Marks a parameter the caller got wrong; the constructor's closing integrity check throws
// std::logic_error instead, so the two can be told apart.
[[noreturn]] void l_refuse(const std::string& what)
{
    throw std::invalid_argument("generation-9 device: " + what);
}

std::string l_xy(uint16_t x, uint16_t y) { return "X" + std::to_string(x) + "_Y" + std::to_string(y); }

std::string l_iport(uint32_t port) { return dsym_enum_to_string(static_cast<DB_INPUT_PORT_TYPE>(port)); }

constexpr uint16_t k_out_clks = 7;
// Indexed by bank number. check_gen9_device holds its own list of these names and of the UIB ones
// below, so a renamed site must be changed there too or construction fails.
const char* const k_bank_pll_names[2] = {"XIOPLLA", "XIOPLLB"};
const char* const k_uib_pll_names[3] = {"XUIBPLL", "XFBRPLL0", "XFBRPLL1"};
// Parallel to k_uib_pll_names: entry i of both describes the PLL that uib_pll_gid returns for
// which = i.
const char* const k_uib_pll_prefixes[3] = {"UIBPLL_", "UIBFBRPLL0_", "UIBFBRPLL1_"};

// Every pin a generation-9 PLL has, inputs first.
struct PLL_PIN {
    port_direction direction;
    uint32_t port;
    uint16_t count;
};
// The one source for a PLL's pins: the implementation's port list, the routing elements made for a
// PLL and the integrity check all loop over it, so a pin added here reaches all three.
const PLL_PIN k_pll_pins[] = {
    {port_direction::input, DB_IPORT_REF_CLK0, 1},      {port_direction::input, DB_IPORT_REF_CLK1, 1},
    {port_direction::input, DB_IPORT_FB_CLK_IN, 1},     {port_direction::output, DB_OPORT_OUT_CLK, k_out_clks},
    {port_direction::output, DB_OPORT_OUT_CLK_CASCADE, 1}, {port_direction::output, DB_OPORT_FB_CLK_OUT_PH2, 1},
};

// The three ports of each side of a reference tree: BTM, TP, SELF.
const uint32_t k_tree_inputs[3] = {DB_IPORT_BTM_CLK_BIDIR_IN, DB_IPORT_TP_CLK_BIDIR_IN, DB_IPORT_SELF_CLK_IN};
// Entry i is the same side as entry i of the inputs, of k_tree_sides and of the enum below;
// reordering one of them alone would cross the tree wiring.
const uint32_t k_tree_outputs[3] = {DB_OPORT_BTM_CLK_BIDIR_OUT, DB_OPORT_TP_CLK_BIDIR_OUT, DB_OPORT_SELF_CLK_OUT};
const char* const k_tree_sides[3] = {"BTM", "TP", "SELF"};
enum { k_btm = 0, k_tp = 1, k_self = 2 };

// A tap "S<k>", "B<k>" or "T<k>": (side, tree); refused when malformed or beyond the row.
std::pair<int, unsigned> l_tap(const std::string& tap, size_t trees)
{
    const std::string sides = "BTS";
    // The length test comes first so that tap[0] and the search from position 1 have something to
    // look at. The upper limit of 5 characters leaves at most four digits, which keeps std::stoul
    // from overflowing.
    if (tap.size() < 2 || sides.find(tap[0]) == std::string::npos ||
        tap.find_first_not_of("0123456789", 1) != std::string::npos || tap.size() > 5)
        l_refuse("reftree tap \"" + tap + "\" is not S<k>, B<k> or T<k>");
    const unsigned k = static_cast<unsigned>(std::stoul(tap.substr(1)));
    // The limit is the length of the row, without the extra cross-row tree. For "BNB", S2 is
    // accepted and S3 refused, even with reftree_cross_row set.
    if (k >= trees)
        l_refuse("reftree tap \"" + tap + "\" names no tree of the row");
    return {tap[0] == 'B' ? k_btm : tap[0] == 'T' ? k_tp : k_self, k};
}

} // namespace

// The parameters are stored before anything else because pin_position, which the body calls, reads
// them from m_params. All refusals but the one for unknown disabled PLLs come before the first
// block is made.
gen9_device::gen9_device(const gen9_params& params) : m_params(params)
{
    const gen9_params& p = m_params;
    if (!is_gen7_family(p.family))
        l_refuse("family " + std::to_string(p.family) + " is not a generation-7-list family (28, 29, 52 or 66)");
    // The wiring below takes ibufs[0] and computes "count - 1" on unsigned numbers, so both counts
    // must be at least one.
    if (p.clusters_per_bank == 0 || p.pads_per_cluster == 0)
        l_refuse("a bank needs at least one cluster with at least one pad");
    if (p.clusters_per_bank * p.pads_per_cluster > 1000)
        l_refuse("too many pads per bank");
    if (p.io96_blocks > 1000 || p.uib_blocks > 1000)
        l_refuse("too many blocks");
    if (p.far_hops == 0 || p.far_hops > 1000)
        l_refuse("far_hops must be from 1 to 1000");
    // Nine trees end at x + 18 and a cross-row tree stands at x + 19, so a row stays short of the
    // next IO96 block at x + 20.
    if (p.reftrees.find_first_not_of("BN") != std::string::npos || p.reftrees.size() > 9)
        l_refuse("reftrees must be up to nine letters B (balanced) or N (not)");
    // make_reftrees indexes a bank's input buffers up to this count. The default of 6 does not fit
    // the default bank of 2 * 2 = 4 pads, so a device with trees needs a smaller count or larger
    // banks. Without trees the number is unused and goes unchecked.
    if (!p.reftrees.empty() && p.reftree_buffers > p.clusters_per_bank * p.pads_per_cluster)
        l_refuse("reftree_buffers is more than the pads of a bank");
    if (p.reftree_mux_depth > 20)
        l_refuse("reftree_mux_depth must be from 0 to 20");
    // The double-next link uses wires[1] and the cross-row link uses wires[n - 1], so these need
    // two trees and one tree.
    if ((p.reftree_double_next && p.reftrees.size() < 2) || (p.reftree_cross_row && p.reftrees.empty()))
        l_refuse("the broken reference-tree variants need a row of trees (two for reftree_double_next)");
    // Called for its refusal alone; the parsed value is dropped and make_reftrees parses the taps
    // again. With no trees the limit is 0, so any tap at all is refused.
    for (const std::string& tap : p.reftree_taps)
        l_tap(tap, p.reftrees.size());

    facts.family = p.family;
    // Stays 29 whichever of the four families was asked for.
    facts.base_family = 29;
    facts.device = p.device != 0 ? p.device : 9000 + p.family;
    facts.part = p.part != 0 ? p.part : 9100 + p.family;
    if (p.io96b_tiles)
        facts.tiles = {0};
    facts.traits = p.traits;
    // Three PLLs for each block of either kind, disabled ones included: the default two IO96
    // blocks and one UIB block give 2 * 3 + 1 * 3 = 9.
    facts.resource_counts[10] = p.io96_blocks * 3 + p.uib_blocks * 3;

    std::vector<impl_port> pll_ports;
    for (const PLL_PIN& pin : k_pll_pins)
        pll_ports.push_back({pin.direction, pin.port, pin.count});
    const int pll_impl = add_implementation({DEV_PHYS_IMPL_IOPLL, pll_ports});
    const gen6_pin_implementations pin_impls = gen6_add_pin_implementations(*this);
    std::vector<impl_port> tree_ports;
    for (int i = 0; i < 3; ++i)
        tree_ports.push_back({port_direction::input, k_tree_inputs[i], 1});
    for (int i = 0; i < 3; ++i)
        tree_ports.push_back({port_direction::output, k_tree_outputs[i], 1});
    // The -1 is not used for a block, because trees are made only when reftrees is not empty.
    const int tree_impl = p.reftrees.empty() ? -1 : add_implementation({DEV_PHYS_IMPL_DEFAULT, tree_ports});

    // A set for lookup by name while PLLs are made. Names that match nothing can be found only
    // afterwards, by comparing with made_plls.
    const std::set<std::string> disabled(p.disabled_plls.begin(), p.disabled_plls.end());
    std::set<std::string> made_plls;

    // z is taken by reference and advanced, so the caller's next block gets the next free
    // position. A disabled PLL is built in full, with pins and wiring, and differs only in its
    // enabled flag.
    const auto make_pll = [&](const std::string& name, uint32_t parent, uint16_t x, uint16_t y, uint16_t& z,
                              const char* instance) {
        const uint32_t pll = add_block({.element = DEV_ELEMENT_IOPLL, .name = name, .parent = parent, .x = x, .y = y,
                                        .z = z++, .instance_name = instance, .implementation = pll_impl,
                                        .enabled = disabled.count(name) == 0});
        made_plls.insert(name);
        // One routing element per pin index, 12 in all: five ports of one pin and the seven
        // OUT_CLK pins. feed and make_reftrees look up the reference pins made here, so a PLL must
        // exist before it is wired.
        for (const PLL_PIN& pin : k_pll_pins)
            for (uint16_t i = 0; i < pin.count; ++i)
                add_port_re(pll, pin.direction, pin.port, i, gen9_pll_port_re_element);
        return pll;
    };
    // A path of `hops` steps from the buffer's output to the PLL's input pin.
    const auto feed = [&](uint32_t pll, uint32_t port, uint32_t ibuf, unsigned hops) {
        // The buffer's name is part of the wire name, which keeps two paths into the same pin
        // apart, as with the lone and the far buffer on the fabric PLL's REF_CLK1.
        const std::string base = find_block(pll)->name + "|" + l_iport(port) + "[0]_FROM_" + find_block(ibuf)->name;
        uint32_t from = port_re(ibuf, port_direction::output, DB_OPORT_BUF_OUT, 0);
        // Makes hops - 1 wires: none for 1 hop, so the buffer drives the pin directly; one for 2;
        // 65 for 66, named _HOP1 to _HOP65. A single wire carries no _HOP ending.
        for (unsigned h = 1; h < hops; ++h) {
            const uint32_t wire = add_wire(DEV_ELEMENT_IBUF_RE, hops == 2 ? base : base + "_HOP" + std::to_string(h));
            connect(from, wire);
            from = wire;
        }
        connect(from, port_re(pll, port_direction::input, port, 0));
    };
    // Adds one bank and appends its clusters and input buffers to the record. Both z and
    // pad_number belong to the caller and run on from bank to bank: with four pads a bank, bank 1
    // of an IO96 block starts at pad 4.
    const auto make_bank = [&](bank_parts& bank, uint32_t parent, const std::string& xy, unsigned t, uint16_t x,
                               uint16_t y, uint16_t& z, unsigned& pad_number) {
        const std::string suffix = xy + "_T" + std::to_string(t);
        const uint32_t bank_gid = add_block({.element = gen6_io_bank_element, .name = "IO_BANK_" + suffix,
                                             .parent = parent, .x = x, .y = y, .z = z++,
                                             .instance_name = "XIOBANK" + std::to_string(t)});
        for (unsigned k = 0; k < p.clusters_per_bank; ++k) {
            const uint32_t cluster = add_block({.element = gen6_io_cluster_element,
                                                .name = "IO_CLUSTER_" + suffix + "_C" + std::to_string(k),
                                                .parent = bank_gid, .x = x, .y = y, .z = z++,
                                                .instance_name = "XIOCLUSTER" + std::to_string(k)});
            bank.clusters.push_back(cluster);
            for (unsigned i = 0; i < p.pads_per_cluster; ++i) {
                const std::string n = std::to_string(pad_number++);
                const std::string pad_name = "P" + n + "X" + std::to_string(x) + "Y" + std::to_string(y);
                // Buffers are appended cluster by cluster and pad by pad, the order that
                // pin_position computes; changing these loops would make the lookups return other
                // pads.
                bank.ibufs.push_back(gen6_add_clock_pin(*this, pin_impls, cluster, pad_name, n, x, y, z, true).ibuf);
            }
        }
    };
    const auto ibuf_out = [&](uint32_t ibuf) { return port_re(ibuf, port_direction::output, DB_OPORT_BUF_OUT, 0); };
    // The row of trees of an IO96 block and the reference-clock routing of its IO96B PLLs.
    const auto make_reftrees = [&](io96_parts& ib, uint16_t x, uint16_t y, uint16_t& z) {
        // Both arrays are indexed by k_btm, k_tp and k_self, and entry k of wires belongs to entry
        // k of ib.trees.
        struct tree_wires {
            uint32_t feed[3], out[3];
        };
        std::vector<tree_wires> wires;
        const auto make_tree = [&](unsigned k, uint16_t tx, uint16_t ty, bool balanced) {
            const std::string name = "REFTREE_" + l_xy(tx, ty);
            const uint32_t gid = add_block({.element = DEV_ELEMENT_REFTREE_BAL, .name = name, .parent = ib.io96,
                                            .x = tx, .y = ty, .z = z++,
                                            .instance_name = (balanced ? "XREFTREE" : "XCLKTREE") + std::to_string(k),
                                            .implementation = tree_impl});
            ib.trees.push_back(gid);
            tree_wires w{};
            for (int i = 0; i < 3; ++i) {
                // An input gets a wire in front of its pin and an output a wire behind it, so
                // trees are linked wire to wire without touching pins. No connection is made here
                // from a tree's inputs to its own outputs.
                const uint32_t in = add_port_re(gid, port_direction::input, k_tree_inputs[i], 0,
                                                DEV_ELEMENT_REFTREE_BAL_INPUT);
                w.feed[i] = add_wire(DEV_ELEMENT_REFTREE_WIRE, name + "|" + k_tree_sides[i] + "_IN");
                connect(w.feed[i], in);
                const uint32_t out = add_port_re(gid, port_direction::output, k_tree_outputs[i], 0,
                                                 DEV_ELEMENT_REFTREE_BAL_OUTPUT);
                w.out[i] = add_wire(DEV_ELEMENT_REFTREE_WIRE, name + "|" + k_tree_sides[i] + "_OUT");
                connect(out, w.out[i]);
            }
            wires.push_back(w);
        };
        const size_t n = p.reftrees.size();
        // For the block at x = 10, trees 0, 1 and 2 stand at x = 12, 14 and 16. All trees of the
        // row must exist before the loops below link them.
        for (unsigned k = 0; k < n; ++k)
            make_tree(k, static_cast<uint16_t>(x + 2 + 2 * k), y, p.reftrees[k] == 'B');
        // With three trees this joins 0 to 1 and 1 to 2; with a single tree it does nothing.
        for (size_t k = 0; k + 1 < n; ++k)
            connect(wires[k].out[k_btm], wires[k + 1].feed[k_btm]);
        // The same links in the other direction, 1 to 0 and 2 to 1, starting at 1 because tree 0
        // has no left neighbour.
        for (size_t k = 1; k < n; ++k)
            connect(wires[k].out[k_tp], wires[k - 1].feed[k_tp]);
        if (p.reftree_double_next)
            connect(wires[0].out[k_tp], wires[1].feed[k_tp]);
        // Made after the row, so its wires land at index n while n itself stays the row's length.
        // The loops below therefore give this tree no pad on its SELF input and no default tap.
        // For three trees in the block at (10, 10) it stands at (17, 11).
        if (p.reftree_cross_row) {
            make_tree(static_cast<unsigned>(n), static_cast<uint16_t>(x + 2 + 2 * (n - 1) + 1), static_cast<uint16_t>(y + 1),
                      true);
            connect(wires[n - 1].out[k_btm], wires[n].feed[k_btm]);
        }
        const size_t bank_pads = size_t(p.clusters_per_bank) * p.pads_per_cluster;
        // Pad 0 of either bank drives both the first BTM feeder and tree 0's SELF feeder. Trees
        // past the bank's pad count get no driver on SELF: with 4 pads, tree 4 has none.
        for (unsigned t = 0; t < 2; ++t) {
            connect(ibuf_out(ib.banks[t].ibufs[0]), wires[0].feed[k_btm]);
            for (size_t k = 0; k < n && k < bank_pads; ++k)
                connect(ibuf_out(ib.banks[t].ibufs[k]), wires[k].feed[k_self]);
        }
        std::vector<std::pair<int, unsigned>> taps;
        for (const std::string& tap : p.reftree_taps)
            taps.push_back(l_tap(tap, n));
        // The order of adding decides what the cut to four drops. One tree gives S0, B0, T0; two
        // give S0, S1, B1, T0; three give S0, S1, S2, B2 and lose T0; four or more keep S0 to S3.
        if (p.reftree_taps.empty()) {
            for (unsigned k = 0; k < n; ++k)
                taps.push_back({k_self, k});
            taps.push_back({k_btm, static_cast<unsigned>(n - 1)});
            taps.push_back({k_tp, 0u});
            if (taps.size() > 4)
                taps.resize(4);
        }
        // Pairs a PLL with the bank whose pads feed its buffer node; the fabric PLL has no bank of
        // its own and shares bank 0 with the first bank PLL.
        const std::pair<uint32_t, unsigned> plls[3] = {{ib.plls[0], 0}, {ib.plls[1], 1}, {ib.fabric, 0}};
        for (const auto& [pll, bank] : plls) {
            const std::string base = find_block(pll)->name + "|REFCLK_";
            const uint32_t meet = add_wire(DEV_ELEMENT_REFTREE_WIRE, base + "MEET");
            const uint32_t buffers = add_wire(DEV_ELEMENT_REFTREE_WIRE, base + "BUFFERS");
            const uint32_t tree_side = add_wire(DEV_ELEMENT_REFTREE_WIRE, base + "TREES");
            // A count of 0 leaves the buffer node without drivers, though it is still joined to
            // the meeting node below.
            for (unsigned i = 0; i < p.reftree_buffers; ++i)
                connect(ibuf_out(ib.banks[bank].ibufs[i]), buffers);
            for (const auto& [side, k] : taps)
                connect(wires[k].out[side], tree_side);
            if (p.reftree_core)
                connect(add_wire(DEV_ELEMENT_IO96_RE, find_block(pll)->name + "|CORE"), tree_side);
            // Both nodes are connected whichever way the flag stands; the two conditions mirror
            // each other so that only the order of the fan-ins changes.
            connect(p.reftree_buffer_first ? buffers : tree_side, meet);
            connect(p.reftree_buffer_first ? tree_side : buffers, meet);
            uint32_t from = meet;
            // With depth 0 no wire is made and the meeting node drives the pin itself, the case
            // for which check_gen9_device accepts a tree wire as source.
            for (unsigned h = 1; h <= p.reftree_mux_depth; ++h) {
                const uint32_t wire = add_wire(DEV_ELEMENT_IBUF_RE, base + "MEET_HOP" + std::to_string(h));
                connect(from, wire);
                from = wire;
            }
            connect(from, port_re(pll, port_direction::input, DB_IPORT_REF_CLK0, 0));
        }
    };
    // Position 1, or 0 when clusters have a single pad; then one buffer feeds both reference
    // inputs of a bank PLL wherever the direct REF_CLK0 wire is used.
    const size_t second_pad = pin_position(0, std::min(1u, p.pads_per_cluster - 1));
    // For two clusters of two pads this is 1 * 2 + 1 = 3. far_ibuf_gid reaches the same pad by
    // cluster and pad number.
    const size_t last_pin = pin_position(p.clusters_per_bank - 1, p.pads_per_cluster - 1);

    for (unsigned b = 0; b < p.io96_blocks; ++b) {
        // With at most 1000 blocks the largest x is 10 + 20 * 999 = 19990, and the trees add at
        // most 19, so the 16-bit casts lose nothing.
        const uint16_t x = static_cast<uint16_t>(10 + 20 * b);
        const uint16_t y = 10;
        const std::string xy = l_xy(x, y);
        // z and the pad numbers restart in each block; the coordinates in the names keep them
        // distinct across the device.
        uint16_t z = 0;
        unsigned pad_number = 0;
        io96_parts ib;
        ib.io96 = add_block({.element = DEV_ELEMENT_IO96, .name = "IO96_" + xy, .x = x, .y = y, .z = z++,
                             .instance_name = "XIO96"});
        // Banks come before the PLLs because the paths start at their input buffers. The order of
        // the make_pll calls also sets the order of the PLL sites, which pll_gids repeats.
        for (unsigned t = 0; t < 2; ++t)
            make_bank(ib.banks[t], ib.io96, xy, t, x, y, z, pad_number);
        for (unsigned t = 0; t < 2; ++t)
            ib.plls[t] = make_pll("IOPLL_" + xy + "_T" + std::to_string(t), ib.io96, x, y, z, k_bank_pll_names[t]);
        ib.fabric = make_pll("FBRPLL_" + xy, ib.io96, x, y, z, "XFBRPLL");
        ib.lone = add_block({.element = DEV_ELEMENT_IO_IBUF, .name = "IBUF_LONE_" + xy, .parent = ib.io96, .x = x,
                             .y = y, .z = z++, .instance_name = "XIBUF_LONE", .implementation = pin_impls.ibuf});
        // This buffer is made without gen6_add_clock_pin, so its pins need their routing elements
        // here; feed starts from the output one.
        add_port_re(ib.lone, port_direction::input, DB_IPORT_BUF_IN, 0, DEV_ELEMENT_IBUF_RE);
        add_port_re(ib.lone, port_direction::output, DB_OPORT_BUF_OUT, 0, DEV_ELEMENT_IBUF_RE);

        const bool trees = !p.reftrees.empty();
        for (unsigned t = 0; t < 2; ++t) {
            // With trees, REF_CLK0 of the bank PLLs and the fabric PLL is left to make_reftrees,
            // since a direct wire would be a second driver. REF_CLK1 is wired the same way in both
            // cases.
            if (!trees)
                feed(ib.plls[t], DB_IPORT_REF_CLK0, ib.banks[t].ibufs[0], 2);
            feed(ib.plls[t], DB_IPORT_REF_CLK1, ib.banks[t].ibufs[second_pad], 2);
        }
        if (!trees)
            feed(ib.fabric, DB_IPORT_REF_CLK0, ib.banks[0].ibufs[0], 2);
        else
            make_reftrees(ib, x, y, z);
        feed(ib.fabric, DB_IPORT_REF_CLK1, ib.lone, 2);
        // The second driver of this pin, connected after the lone buffer. With far_hops at 1 the
        // buffer's output is joined to the pin without any wire.
        feed(ib.fabric, DB_IPORT_REF_CLK1, ib.banks[1].ibufs[last_pin], p.far_hops);
        m_io96.push_back(std::move(ib));
    }

    for (unsigned u = 0; u < p.uib_blocks; ++u) {
        const uint16_t x = static_cast<uint16_t>(10 + 20 * u);
        // UIB blocks reuse the x values of the IO96 blocks, so the different y is what keeps names
        // such as IO_BANK_X10_Y50_T0 from colliding with those of the other row.
        const uint16_t y = 50;
        const std::string xy = l_xy(x, y);
        uint16_t z = 0;
        unsigned pad_number = 0;
        uib_parts ub;
        ub.uib = add_block({.element = gen9_uib_element, .name = "UIB_" + xy, .x = x, .y = y, .z = z++,
                            .instance_name = "XUIB"});
        make_bank(ub.bank, ub.uib, xy, 0, x, y, z, pad_number);
        for (unsigned i = 0; i < 3; ++i)
            ub.plls[i] = make_pll(k_uib_pll_prefixes[i] + xy, ub.uib, x, y, z, k_uib_pll_names[i]);
        // The first two PLLs share one buffer on REF_CLK0, while the third is reached through
        // REF_CLK1 from the bank's last pad. The remaining reference input of each has no driver.
        feed(ub.plls[0], DB_IPORT_REF_CLK0, ub.bank.ibufs[0], 2);
        feed(ub.plls[1], DB_IPORT_REF_CLK0, ub.bank.ibufs[0], 2);
        feed(ub.plls[2], DB_IPORT_REF_CLK1, ub.bank.ibufs[last_pin], 2);
        m_uib.push_back(std::move(ub));
    }

    // Possible only now that the PLL names are known. A misspelt name is refused instead of
    // quietly leaving the PLL enabled; the exception leaves no half-built device behind.
    for (const std::string& name : p.disabled_plls)
        if (made_plls.count(name) == 0)
            l_refuse("disabled_plls names \"" + name + "\", which is no PLL of the device");

    std::string why;
    // The parameters have passed by this point, so a failure means the construction above broke a
    // rule, which is why this is a logic_error.
    if (!check_gen9_device(*this, &why))
        throw std::logic_error("generation-9 device fails its integrity check: " + why);
}

const gen9_device::io96_parts& gen9_device::io96_at(unsigned block) const
{
    if (block >= m_io96.size())
        throw std::out_of_range("generation-9 device: no IO96 block " + std::to_string(block));
    return m_io96[block];
}

const gen9_device::uib_parts& gen9_device::uib_at(unsigned block) const
{
    if (block >= m_uib.size())
        throw std::out_of_range("generation-9 device: no UIB block " + std::to_string(block));
    return m_uib[block];
}

size_t gen9_device::pin_position(unsigned cluster, unsigned pad) const
{
    // Both numbers are checked apart because the sum alone would hide a mistake: with two pads a
    // cluster, pad 2 of cluster 0 would give the position of pad 0 of cluster 1.
    if (cluster >= m_params.clusters_per_bank || pad >= m_params.pads_per_cluster)
        throw std::out_of_range("generation-9 device: no pad " + std::to_string(pad) + " in cluster " +
                                std::to_string(cluster));
    return size_t(cluster) * m_params.pads_per_cluster + pad;
}

uint32_t gen9_device::io96_gid(unsigned block) const { return io96_at(block).io96; }

uint32_t gen9_device::bank_pll_gid(unsigned block, unsigned tile) const
{
    // plls is a plain array without a range check of its own, so the tile is tested before
    // indexing; the block number is tested in io96_at.
    if (tile >= 2)
        throw std::out_of_range("generation-9 device: no bank PLL " + std::to_string(tile));
    return io96_at(block).plls[tile];
}

uint32_t gen9_device::fabric_pll_gid(unsigned block) const { return io96_at(block).fabric; }

uint32_t gen9_device::cluster_gid(unsigned block, unsigned tile, unsigned cluster) const
{
    if (tile >= 2)
        throw std::out_of_range("generation-9 device: no bank " + std::to_string(tile));
    // A cluster out of range is caught by at(), which throws the library's own std::out_of_range
    // text.
    return io96_at(block).banks[tile].clusters.at(cluster);
}

uint32_t gen9_device::ibuf_gid(unsigned block, unsigned tile, unsigned cluster, unsigned pad) const
{
    if (tile >= 2)
        throw std::out_of_range("generation-9 device: no bank " + std::to_string(tile));
    return io96_at(block).banks[tile].ibufs[pin_position(cluster, pad)];
}

uint32_t gen9_device::lone_ibuf_gid(unsigned block) const { return io96_at(block).lone; }

uint32_t gen9_device::far_ibuf_gid(unsigned block) const
{
    return ibuf_gid(block, 1, m_params.clusters_per_bank - 1, m_params.pads_per_cluster - 1);
}

uint32_t gen9_device::reftree_gid(unsigned block, unsigned k) const
{
    const io96_parts& b = io96_at(block);
    // The list includes the cross-row tree when there is one, so "BNB" with reftree_cross_row
    // accepts k from 0 to 3. Without trees any k throws.
    if (k >= b.trees.size())
        throw std::out_of_range("generation-9 device: no reference tree " + std::to_string(k));
    return b.trees[k];
}

uint32_t gen9_device::uib_gid(unsigned block) const { return uib_at(block).uib; }

uint32_t gen9_device::uib_pll_gid(unsigned block, unsigned which) const
{
    if (which >= 3)
        throw std::out_of_range("generation-9 device: no UIB PLL " + std::to_string(which));
    return uib_at(block).plls[which];
}

uint32_t gen9_device::uib_cluster_gid(unsigned block, unsigned cluster) const
{
    return uib_at(block).bank.clusters.at(cluster);
}

uint32_t gen9_device::uib_ibuf_gid(unsigned block, unsigned cluster, unsigned pad) const
{
    // UIB banks are made by the same make_bank with the same counts, so pin_position holds for
    // them too.
    return uib_at(block).bank.ibufs[pin_position(cluster, pad)];
}

std::vector<uint32_t> gen9_device::pll_gids() const
{
    // Follows the order in which the constructor made the PLLs, disabled ones included.
    std::vector<uint32_t> gids;
    for (const io96_parts& b : m_io96) {
        gids.push_back(b.plls[0]);
        gids.push_back(b.plls[1]);
        gids.push_back(b.fabric);
    }
    for (const uib_parts& u : m_uib)
        gids.insert(gids.end(), std::begin(u.plls), std::end(u.plls));
    return gids;
}

// Takes the base class, so it depends on what the device contains and not on gen9_device's own
// records. It stops at the first problem.
bool check_gen9_device(const device& d, std::string* why)
{
    if (!check_device(d, why))
        return false;
    const auto fail = [&](const std::string& what) {
        if (why != nullptr)
            *why = what;
        return false;
    };
    // Must hold each instance name the constructor gives a PLL, from both bank entries, the fabric
    // PLL and the three UIB entries.
    const std::set<std::string> site_names = {"XIOPLLA", "XIOPLLB", "XFBRPLL", "XUIBPLL", "XFBRPLL0", "XFBRPLL1"};
    for (const block& b : d.blocks()) {
        if (b.element != DEV_ELEMENT_IOPLL)
            continue;
        if (site_names.count(b.instance_name) == 0)
            return fail("PLL " + b.name + " has the instance name \"" + b.instance_name + "\", no PLL site's");
        for (const PLL_PIN& pin : k_pll_pins)
            for (uint16_t i = 0; i < pin.count; ++i)
                if (d.port_re(b.gid, pin.direction, pin.port, i) == no_gid)
                    return fail("PLL " + b.name + " has no routing element on a pin of port " +
                                std::to_string(pin.port) + "[" + std::to_string(i) + "]");
        // Looks one step back from the pin, not along the whole path. The loop above has already
        // returned if either pin had no routing element, so the lookup has a gid to work with.
        for (const uint32_t port : {uint32_t(DB_IPORT_REF_CLK0), uint32_t(DB_IPORT_REF_CLK1)}) {
            const routing_element* pin = d.find_re(d.port_re(b.gid, port_direction::input, port, 0));
            // A pin with no fan-in passes, as the unused reference inputs of the UIB PLLs do.
            for (const uint32_t in : pin->fanin) {
                const routing_element* source = d.find_re(in);
                const bool ibuf_out = source->port.block != no_gid &&
                                      d.find_block(source->port.block)->element == DEV_ELEMENT_IO_IBUF &&
                                      source->port.direction == port_direction::output;
                const bool tree_meet = source->element == DEV_ELEMENT_REFTREE_WIRE && source->port.block == no_gid;
                // A source must be of the buffer-wire kind or a free tree wire, and if it belongs
                // to a block it must be an input buffer's output. The second half matters because
                // a buffer's input pin has the same kind as the wires and would otherwise pass.
                if ((source->element != DEV_ELEMENT_IBUF_RE && !tree_meet) ||
                    (source->port.block != no_gid && !ibuf_out))
                    return fail("reference-clock pin " + pin->name + " is fed by " + source->name +
                                ", neither a wire nor an input-buffer output");
            }
        }
    }
    return true;
}

} // namespace sim

namespace sim {

namespace {

// at is a key, or key/index for an array entry, so a bad second trait is reported at
// /device/traits/1.
[[noreturn]] void l_bad(const std::string& at, const std::string& what)
{
    throw gen9_description_error("/device/" + at + ": " + what);
}

unsigned l_number(const nlohmann::ordered_json& v, const std::string& at, long long low, long long high)
{
    // The type is tested first, so a text or a fraction such as 2.0 is refused before any
    // conversion. All callers pass a low limit of 0 or 1, so the cast to unsigned keeps the value.
    if (!v.is_number_integer() || v.get<long long>() < low || v.get<long long>() > high)
        l_bad(at, "expected a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    return static_cast<unsigned>(v.get<long long>());
}

} // namespace

// Keys that are absent keep the defaults of gen9_params. Limits here are per value; combinations
// are left to the constructor, which throws std::invalid_argument instead. For example, 1000
// clusters of 1000 pads pass here and are refused there for exceeding 1000 pads a bank.
gen9_params gen9_params_from_json(const nlohmann::ordered_json& d)
{
    gen9_params p;
    for (const auto& [key, v] : d.items()) {
        if (key == "generator")
            continue;
        if (key == "family") {
            // Checked on the number as written (4294967325 is no 29).
            const long long f = v.is_number_integer() ? v.get<long long>() : -1;
            // A value that is no whole number was turned into -1 and is refused here as well. The
            // range test runs before the cast to int, so the cast cannot change the number.
            if (f < 0 || f > 1000 || !is_gen7_family(static_cast<int>(f)))
                l_bad(key, "generation-9 devices are of family 28, 29, 52 or 66");
            p.family = static_cast<int>(f);
        } else if (key == "device") {
            p.device = static_cast<int>(l_number(v, key, 0, 1000000));
        } else if (key == "part") {
            p.part = static_cast<int>(l_number(v, key, 0, 1000000));
        } else if (key == "io96_blocks") {
            p.io96_blocks = l_number(v, key, 0, 1000);
        } else if (key == "uib_blocks") {
            p.uib_blocks = l_number(v, key, 0, 1000);
        } else if (key == "clusters_per_bank") {
            p.clusters_per_bank = l_number(v, key, 1, 1000);
        } else if (key == "pads_per_cluster") {
            p.pads_per_cluster = l_number(v, key, 1, 1000);
        } else if (key == "far_hops") {
            p.far_hops = l_number(v, key, 1, 1000);
        } else if (key == "io96b_tiles") {
            if (!v.is_boolean())
                l_bad(key, "expected true or false");
            p.io96b_tiles = v.get<bool>();
        } else if (key == "traits") {
            if (!v.is_array())
                l_bad(key, "expected an array of trait numbers");
            // Traits go into a set, so a repeated number counts once.
            for (size_t i = 0; i < v.size(); ++i)
                p.traits.insert(static_cast<int>(l_number(v[i], key + "/" + std::to_string(i), 0, 1000000)));
        } else if (key == "reftrees") {
            if (!v.is_string())
                l_bad(key, "expected a text of B (balanced) and N (other) trees");
            // Letters and length are not looked at here; the constructor refuses anything but up
            // to nine of B and N.
            p.reftrees = v.get<std::string>();
        } else if (key == "reftree_buffers") {
            p.reftree_buffers = l_number(v, key, 0, 1000);
        } else if (key == "reftree_mux_depth") {
            p.reftree_mux_depth = l_number(v, key, 0, 20);
        } else if (key == "reftree_taps") {
            if (!v.is_array())
                l_bad(key, "expected an array of tree outputs such as \"S0\"");
            for (size_t i = 0; i < v.size(); ++i) {
                if (!v[i].is_string())
                    l_bad(key + "/" + std::to_string(i), "expected a tree output such as \"S0\"");
                p.reftree_taps.push_back(v[i].get<std::string>());
            }
        } else if (key == "reftree_core" || key == "reftree_buffer_first" || key == "reftree_double_next" ||
                   key == "reftree_cross_row") {
            // The chain below yields the member itself, which then takes the value. Its last
            // branch is the fallback, so a key added to the condition above also needs a branch
            // here, or it would set reftree_cross_row.
            if (!v.is_boolean())
                l_bad(key, "expected true or false");
            (key == "reftree_core"           ? p.reftree_core
             : key == "reftree_buffer_first" ? p.reftree_buffer_first
             : key == "reftree_double_next"  ? p.reftree_double_next
                                             : p.reftree_cross_row) = v.get<bool>();
        } else if (key == "disabled_plls") {
            if (!v.is_array())
                l_bad(key, "expected an array of PLL block names");
            for (size_t i = 0; i < v.size(); ++i) {
                if (!v[i].is_string())
                    l_bad(key + "/" + std::to_string(i), "expected a PLL block name");
                p.disabled_plls.push_back(v[i].get<std::string>());
            }
        } else {
            // Refusing unknown keys makes a misspelt one an error rather than a silent default.
            l_bad(key, "unknown key for generator \"gen9\"");
        }
    }
    return p;
}

} // namespace sim
