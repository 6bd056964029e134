// REFCLK_INPUT_GEN9 with "enable_gen9_refclk_sharing" off when the library loads (its own ctest
// entry sets the setting): every PLL fed from an input buffer gets the direct restriction,
// whatever its option; a PLL fed by another PLL keeps the any-tree one.
#include "gen9_test_support.h"

#include "refclk_gen9.h"

#include "sim/assignments.h"
#include "sim/journal.h"
#include "sim/promotion_rules.h"

#include <fpp/fpp.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using STRINGS = std::vector<std::string>;

// The three buffer rows take options that give three different results in the
// FirstPassRestrictionsFollowTheDriverAndTheSharingOption test (33 balanced only, 450 any tree, 7
// no restriction), so an equal list here shows that the option no longer counts.
TEST(RefclkGen9SharingOff, EveryBufferFedPllGoesDirectWhateverItsOption)
{
    // The attributes in ref_clk0 are those the port is kept off, in the order the module adds
    // them. Both tree attributes together leave only the direct way from the buffer, while
    // REFTREE_BUFFER alone leaves the trees.
    struct CASE {
        bool from_pll;
        int option;
        STRINGS ref_clk0;
    };
    const CASE cases[] = {
        {false, 33, {"REFTREE_NOT_BAL", "REFTREE_BAL"}},
        {false, 450, {"REFTREE_NOT_BAL", "REFTREE_BAL"}},
        {false, 7, {"REFTREE_NOT_BAL", "REFTREE_BAL"}},
        {true, 33, {"REFTREE_BUFFER"}},
    };
    for (const CASE& c : cases) {
        sim::journal().reset();
        sim::assignments_clear();
        sim::gen9_params p;
        p.io96_blocks = 1;
        p.clusters_per_bank = 3;
        p.pads_per_cluster = 2;
        p.reftrees = "BNB";
        gen9_bench bench(p);
        std::unique_ptr<REFCLK_INPUT_GEN9> module(
            static_cast<REFCLK_INPUT_GEN9*>(CPLL::create_refclk_input_gen9_module()));
        module->attach_to_host(PCC_HOST_CONTEXT::for_current_device(bench.netlist.top(), &bench.amm, nullptr));
        module->set_device(&bench.fpp_device);
        module->set_design(&bench.fpp_design);
        CDB_ATOM_NODE* pll = bench.add_pll("pll");
        if (c.from_pll) {
            CDB_ATOM_NODE* up = bench.add_pll("up", {{"CASCADE_MODE", "CASCADE_MODE_UPSTREAM"}});
            bench.netlist.connect(up, DB_OPORT_OUT_CLK, 1, pll, DB_IPORT_REF_CLK0, 0);
        } else {
            bench.add_clock_pin("clk", pll, DB_IPORT_REF_CLK0);
        }
        // The option is keyed by the instance name and has to be set before create_design, which
        // makes the restrictions read below.
        sim::assignment_set(pll->get_instance_name(), 1277, c.option);
        bench.base->create_device();
        module->create_device();
        bench.base_design();
        module->create_design();
        STRINGS on0;
        for (const FPP_PORT_RESTRICTION& r : bench.cell(pll)->port_restrictions())
            if (r.port.text() == "IPORT_REF_CLK0")
                on0.push_back(r.attribute.text());
        EXPECT_EQ(on0, c.ref_clk0) << c.from_pll << " " << c.option;
        // The module points at the bench's device and design, so it goes before the bench does at
        // the end of the turn.
        module.reset();
    }
    // Assignments and promotion rules are shared by the whole process, so they must not outlive
    // the test.
    sim::assignments_clear();
    sim::promotion_rules_clear();
}

} // namespace
