// CPLL_IO96_GEN9 with "enable_refclk0_routing_via_core" on when the library was loaded (this
// program's environment): the EMIF and LVDS reference clocks get no rule of their own, only the
// two PLL-to-PLL rules are made. The key's name suggests the opposite; this is the direction the
// module is built to.
#include "gen9_test_support.h"

#include "sim/promotion_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(Io96Gen9RefclkViaCore, OnlyThePllToPllRulesAreMade)
{
    sim::promotion_rules_clear();
    gen9_bench bench;
    bench.add_pll("emif", {{"PROTOCOL_MODE", "PROTOCOL_MODE_EMIF_MODE"}});
    bench.add_pll("lvds", {{"PROTOCOL_MODE", "PROTOCOL_MODE_LVDS_MODE"}});
    EXPECT_TRUE(bench.io96->netlist_legalize_without_design());
    ASSERT_EQ(sim::promotion_rules().size(), 2u);
    for (const CCLK_PROMOTION_RULE* r : sim::promotion_rules()) {
        EXPECT_TRUE(r->m_iterms.empty());
        EXPECT_TRUE(r->m_flag);
    }
    // The terminals are still there to be found.
    EXPECT_EQ(bench.io96->get_io_ip_refclks().size(), 2u);
    sim::promotion_rules_clear();
}

} // namespace
