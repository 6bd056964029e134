// Designs that cannot be placed, through the whole placement run with the I/O module and the I/O
// PLL module: each is answered by what proves it impossible (a count, the first unit that cannot
// fit, the link that cannot be routed), with the module's explanation where the module has one,
// never by the placer running out of tries.
#include "gen6_test_support.h"
#include "gen8_test_support.h"

#include "cio/cio_gen6.h"
#include "sim/placement_run.h"
#include "sim/promotion_rules.h"

#include <cga/cga_interface.h>
#include <fpp/fpp_placer.h>
#include <pcc/pcc_env.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// An I/O PLL of the design: its clock pins (a pad and its input buffer, named after the pin; two
// PLLs naming one pin share it) and the output pin its external clock 0 drives, if any.
struct PLL {
    std::string name;
    std::string pin;             // reference-clock input 0
    std::string second_pin;      // reference-clock input 1 ("": none)
    std::string output_pin;      // driven by external clock 0 ("": none)
    int type = 3;                // generation 8: the I/O PLL type (0 top, 2 fabric-feeding, 3 bank)
    int feedback = 4;            // generation 8: the feedback mode (1: normal compensation)
    int compensation = 2;        // PLLs of one pin and one compensation mode merge
};

std::vector<PLL> l_plls(const std::string& prefix, int count, int type, int feedback = 4)
{
    std::vector<PLL> plls;
    for (int i = 0; i < count; ++i) {
        const std::string n = prefix + std::to_string(i);
        plls.push_back({n, n + "_clk", "", "", type, feedback, 2});
    }
    return plls;
}

std::vector<PLL> l_join(std::vector<PLL> a, const std::vector<PLL>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct OUTCOME {
    std::string stage;               // where the run stopped
    std::vector<unsigned> errors;    // the ids of the errors posted
    std::string text;                // the first error's text
    std::string cell;                // the failed constraint's cell ("" before placement)
    int mark = 0;
};

// Builds the design on the current device and runs the placement with the I/O module and the
// I/O PLL module of the generation.
OUTCOME l_run(int generation, const std::vector<PLL>& plls)
{
    sim::netlist_builder netlist;
    CGA_INTERFACE* cga = cga_current_interface();
    std::map<std::string, CDB_ATOM_NODE*> pins;
    auto pin = [&](const std::string& name) {
        auto [it, fresh] = pins.emplace(name, nullptr);
        if (fresh) {
            CDB_ATOM_NODE* pad = netlist.add_atom(CDB_ATOM_IO_PAD_ENUM, name + "_pad");
            it->second = netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, name + "_ibuf");
            netlist.connect(pad, DB_OPORT_PAD_OUT, 0, it->second, DB_IPORT_BUF_IN, 0);
        }
        return it->second;
    };
    for (const PLL& p : plls) {
        CDB_ATOM_NODE* pll = netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, p.name);
        netlist.connect(pin(p.pin), DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REFCLK, 0);
        if (!p.second_pin.empty())
            netlist.connect(pin(p.second_pin), DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REFCLK, 1);
        CDB_ATOM_NODE* core = netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, p.name + "_core");
        netlist.connect(pll, DB_OPORT_IOPLL_OUTCLK, 0, core, DB_IPORT_DATAA, 0);
        if (!p.output_pin.empty()) {
            CDB_ATOM_NODE* obuf = netlist.add_atom(CDB_ATOM_IO_OBUF_ENUM, p.output_pin + "_obuf");
            CDB_ATOM_NODE* pad = netlist.add_atom(CDB_ATOM_IO_PAD_ENUM, p.output_pin + "_pad");
            netlist.connect(pll, DB_OPORT_IOPLL_EXTCLK, 0, obuf, DB_IPORT_OBUF_IN, 0);
            netlist.connect(obuf, DB_OPORT_BUF_OUT, 0, pad, DB_IPORT_PAD_IN, 0);
        }
        EXPECT_TRUE(cga->set_enum_data(pll, CGA_ENUM_PLL_COMPENSATION_MODE, p.compensation));
        if (generation == 8) {
            EXPECT_TRUE(cga->set_enum_data(pll, CGA_ENUM_IOPLL_TYPE, p.type));
            EXPECT_TRUE(cga->set_enum_data(pll, CGA_ENUM_IOPLL_FEEDBACK, p.feedback));
            EXPECT_TRUE(cga->set_enum_data(pll, CGA_ENUM_IOPLL_EXTCLK_CNT_SRC_0, 12));
            EXPECT_TRUE(cga->set_enum_data(pll, CGA_ENUM_IOPLL_EXTCLK_CNT_SRC_1, 12));
            EXPECT_TRUE(cga->set_enum_data(pll, CGA_ENUM_IOPLL_CLKIN_0_SRC, 0));
            EXPECT_TRUE(cga->set_enum_data(pll, CGA_ENUM_IOPLL_CLKIN_1_SRC, 0));
        }
    }
    sim::journal().reset();
    PCC_ENV::get()->register_module(CIO::create_gen6_module());
    PCC_ENV::get()->register_module(generation == 8 ? CPLL::create_gen8_module() : CPLL::create_gen6_module());
    const sim::placement_result result = sim::placement_run(*netlist.top());
    sim::promotion_rules_clear();
    OUTCOME outcome;
    outcome.stage = result.ok ? "" : result.failed_stage;
    for (const sim::posted_message& m : sim::journal().messages)
        if (m.kind == MSG_POST_TYPE_ERROR) {
            outcome.errors.push_back(m.id);
            if (outcome.text.empty())
                outcome.text = m.text;
        }
    if (result.failed_constraint) {
        outcome.cell = result.failed_constraint->cell ? result.failed_constraint->cell->name() : "(none)";
        outcome.mark = result.failed_constraint->mark;
    }
    return outcome;
}

struct NO_FIT_CASE {
    const char* what;
    int generation;
    std::vector<PLL> plls;
    std::string stage;
    unsigned error;
    std::string text;
    std::string cell;   // the failed constraint's cell when the placer refused
    int mark;
};

void l_check(const NO_FIT_CASE& c, const OUTCOME& got)
{
    EXPECT_EQ(got.stage, c.stage);
    EXPECT_EQ(got.errors, std::vector<unsigned>{c.error});
    EXPECT_EQ(got.text, c.text);
    EXPECT_EQ(got.cell, c.cell);
    EXPECT_EQ(got.mark, c.mark);
    EXPECT_NE(got.mark, FPP_MARK_BUDGET);
}

sim::gen6_params l_gen6_sites()
{
    sim::gen6_params p;
    p.columns = 8;
    p.sites_per_column = 4;
    // The pads of cluster 1, which the external clocks reach, are output pads (flag 14): their
    // paths are no test paths.
    for (unsigned c = 0; c < p.columns; ++c)
        for (unsigned site = 0; site < p.sites_per_column; ++site)
            for (unsigned n : {2u, 3u})
                p.bool14_pads.push_back("P" + std::to_string(n) + "X" + std::to_string(1 + 2 * c) + "Y" +
                                        std::to_string(2 + 4 * site));
    return p;
}

// Generation 6: 32 sites in eight columns of four; a site's clock pins reach its own PLL only,
// and its external clocks reach the pads of its cluster 1. A search that tried the arrangements
// of alike PLLs one by one would not end on these.
TEST(CpllNoPlacement, Generation6DesignsAreAnsweredByWhatProvesThemImpossible)
{
    std::vector<PLL> shared_pin = l_plls("pll", 2, 3);
    shared_pin[1].pin = shared_pin[0].pin;
    shared_pin[1].compensation = 1;
    // One pin and one compensation mode: the two PLLs merge, and their group has two output pins
    // to drive from one site, whose external clocks reach one cluster.
    std::vector<PLL> merged = l_plls("pll", 2, 3);
    merged[1].pin = merged[0].pin;
    merged[0].output_pin = "out0";
    merged[1].output_pin = "out1";
    std::vector<PLL> two_pins = l_plls("pll", 1, 3);
    two_pins[0].second_pin = "pll0_clk_b";
    // Reference-clock inputs 0 and 1 come from the two pads of cluster 0 only: a PLL's two clock
    // pins both need that cluster.
    sim::gen6_params one_input_cluster = l_gen6_sites();
    one_input_cluster.refclk_pins = sim::gen6_refclk_map{{{{0, 0}}, {{0, 1}}, {}, {}}};
    const struct {
        NO_FIT_CASE c;
        sim::gen6_params device;
    } cases[] = {
        // 33 PLLs of 33 pins for 32 sites: the count finds the last with every site needed by the
        // others, and the module explains it by the count.
        {{"one PLL more than sites", 6, l_plls("pll", 33, 3), "placement", 18218,
          "Attempted to fit 33 IOPLL merge groups in 32 locations.", "pll32", FPP_MARK_LOCATIONS_HELD},
         l_gen6_sites()},
        // One pin for two PLLs that cannot merge: no cluster reaches two sites. The second PLL's
        // link is the failure, and the module asks for a global clock.
        {{"one dedicated pin for two PLLs", 6, shared_pin, "placement", 18515,
          "Attempted to route one dedicated refclk pin, pll0_clk_pad, to 2 IOPLLs. In order to feed "
          "multiple IOPLLs, this signal must be promoted to a global clock.",
          "pll1", FPP_MARK_CONFLICT},
         l_gen6_sites()},
        // The second output pin's cluster finds its one reachable cluster held by the first; the
        // module has no explanation of output links, so the placer's own stands.
        {{"a merge group too large for any site", 6, merged, "placement", sim::k_placer_failure_message_id,
          "Cannot place cell \"out1_pad\": the link from \"pll1\" port OPORT_IOPLL_EXTCLK to "
          "\"out1_pad\" port OPORT_IOPLL_EXTCLK cannot be routed together with the other cells and links",
          "out1_pad|IO_CLUSTER", FPP_MARK_CONFLICT},
         l_gen6_sites()},
        // The second pin's cluster cannot reach the PLL from any cluster but the first pin's. One
        // PLL and 32 banks with reference-clock pins: the module's counts explain nothing.
        {{"two clock pins for one input cluster", 6, two_pins, "placement", sim::k_placer_failure_message_id,
          "Cannot place cell \"pll0_clk_b_pad\": the link from \"pll0_clk_b_pad\" port "
          "OPORT_BUFFEROUT to \"pll0\" port IPORT_REFCLK[1] cannot be routed together with the other cells and links",
          "pll0_clk_b_pad|IO_CLUSTER", FPP_MARK_CONFLICT},
         one_input_cluster},
    };
    for (const auto& [c, params] : cases) {
        SCOPED_TRACE(c.what);
        sim::gen6_device device(params);
        const sim::current_device_scope scope(device);
        l_check(c, l_run(c.generation, c.plls));
    }
}

// Generation 8: rows of twelve bank sites (six IO96 blocks, each a bottom and a top bank site and
// a fabric-feeding site), unless the case says otherwise.
TEST(CpllNoPlacement, Generation8DesignsAreAnsweredByWhatProvesThemImpossible)
{
    sim::gen8_params row;
    row.rows = {12};
    sim::gen8_params four_rows;
    four_rows.rows = {12, 12, 12, 12};
    sim::gen8_params part_of_ten = row;
    part_of_ten.pll_resource_count = 10;
    // Two IO96 blocks; the first reaches an MPFE element, so its two bank sites cannot serve
    // normal compensation: four such sites of six.
    sim::gen8_params mpfe;
    mpfe.io96 = {sim::gen8_io96{.row = 0, .mpfe_hops = 3}, sim::gen8_io96{.row = 0}};
    const struct {
        NO_FIT_CASE c;
        sim::gen8_params device;
    } cases[] = {
        // 25 top-of-tile PLLs for 24 top sites. The module counts bank, fabric-feeding and
        // normal-compensation sites, not top ones: the placer's count names the last.
        {{"one PLL more than top sites", 8, l_plls("top", 25, 0), "placement", sim::k_placer_failure_message_id,
          "Cannot place cell \"top24\": every location it may take holds other cells", "top24",
          FPP_MARK_LOCATIONS_HELD},
         four_rows},
        {{"one PLL more than bank sites", 8, l_plls("bank", 13, 3), "alter_design", 20425,
          "Attempted to fit 13 IO Bank IOPLL merge groups into 12 locations. There are 6 free Fabric-Feeding IOPLL "
          "locations remaining.",
          "", 0},
         row},
        {{"one PLL more than fabric-feeding sites", 8, l_plls("fabric", 7, 2), "alter_design", 20425,
          "Attempted to fit 7 Fabric-Feeding IOPLL merge groups into 6 locations. There are 12 free IO Bank IOPLL "
          "locations remaining.",
          "", 0},
         row},
        {{"one PLL more than normal-compensation sites", 8,
          l_join(l_plls("bank", 3, 3, 1), l_plls("fabric", 2, 2, 1)), "alter_design", 20425,
          "Attempted to fit 5 Normal and Source Synchronous Feedback IOPLL merge groups into 4 locations. There are 0 "
          "free Normal and Source Synchronous Feedback IOPLL locations remaining.",
          "", 0},
         mpfe},
        {{"one PLL more than the part has", 8, l_join(l_plls("top", 5, 0), l_plls("bank", 6, 3)), "alter_design",
          18218, "Attempted to fit 11 IOPLL merge groups in 10 locations.", "", 0},
         part_of_ten},
    };
    for (const auto& [c, params] : cases) {
        SCOPED_TRACE(c.what);
        sim::gen8_device device(params);
        const sim::current_device_scope scope(device);
        l_check(c, l_run(c.generation, c.plls));
    }
}

} // namespace
