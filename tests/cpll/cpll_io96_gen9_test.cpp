// CPLL_IO96_GEN9's netlist stages: the cascade output check of every PLL, the promotion rules of
// PLL-to-PLL clocks and of the reference clocks of EMIF and LVDS PLLs, and the stages that only
// open their bins. Its device and design marks are in cpll_gen9_device_test.cpp and in the table
// of cpll_common_gen9_test.cpp.
#include "gen9_test_support.h"

#include "sim/journal.h"
#include "sim/promotion_rules.h"
#include "sim/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using STRINGS = std::vector<std::string>;

class Io96Gen9 : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::journal().reset();
        sim::settings_clear();
        sim::promotion_rules_clear();
    }
    void TearDown() override
    {
        sim::settings_clear();
        sim::promotion_rules_clear();
    }

    static STRINGS rules()
    {
        STRINGS texts;
        for (const CCLK_PROMOTION_RULE* r : sim::promotion_rules())
            texts.push_back(sim::describe_promotion_rule(*r));
        return texts;
    }
};

std::string l_pll_to_pll(DB_INPUT_PORT_TYPE port)
{
    return "owner=CPLL oports=" + std::to_string(DB_OPORT_OUT_CLK) + " oport_elements=1381 iports=" +
           std::to_string(port) + " iport_elements=1381 iterms=0 flag=true clock_types=-";
}

TEST_F(Io96Gen9, EveryPllIsCheckedForItsCascadeOutput)
{
    struct CASE {
        const char* what;
        const char* first_mode;
        const char* second_mode;
        std::vector<unsigned> ids;
    };
    // Two pairs, each a PLL driving another through a clock buffer.
    const CASE cases[] = {
        {"both drivers standalone", "CASCADE_MODE_STANDALONE", "CASCADE_MODE_STANDALONE", {22851, 22851}},
        {"the first driver upstream", "CASCADE_MODE_UPSTREAM", "CASCADE_MODE_STANDALONE", {22851}},
        {"both drivers upstream", "CASCADE_MODE_UPSTREAM", "CASCADE_MODE_UPSTREAM", {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        sim::journal().reset();
        gen9_bench bench;
        int n = 0;
        for (const char* mode : {c.first_mode, c.second_mode}) {
            const std::string k = std::to_string(n++);
            CDB_ATOM_NODE* up = bench.add_pll("up" + k, {{"CASCADE_MODE", mode}}, true);
            CDB_ATOM_NODE* buf = bench.netlist.add_atom(CDB_ATOM_CLKBUF_ENUM, "buf" + k);
            CDB_ATOM_NODE* down = bench.add_pll("down" + k, {{"CASCADE_MODE", "CASCADE_MODE_DOWNSTREAM"}});
            bench.netlist.connect(up, DB_OPORT_OUT_CLK, 0, buf, DB_IPORT_CLKIN, 0);
            bench.netlist.connect(buf, DB_OPORT_CLKOUT, 0, down, DB_IPORT_REF_CLK0, 0);
        }
        EXPECT_EQ(bench.io96->netlist_read_assignments(), c.ids.empty());
        EXPECT_EQ(sim::journal().message_ids(), c.ids);
    }
}

TEST_F(Io96Gen9, RuleThreeHoldsTheReferenceClocksOfEmifAndLvdsPlls)
{
    gen9_bench bench;
    CDB_ATOM_NODE* emif = bench.add_pll("emif", {{"PROTOCOL_MODE", "PROTOCOL_MODE_EMIF_MODE"}});
    bench.add_clock_pin("clk", emif, DB_IPORT_REF_CLK0);
    bench.add_pll("basic");
    // Not connected: its terminal is taken all the same.
    CDB_ATOM_NODE* lvds = bench.add_pll("lvds", {{"PROTOCOL_MODE", "PROTOCOL_MODE_LVDS_MODE"}});
    bench.add_pll("uib", {{"PROTOCOL_MODE", "PROTOCOL_MODE_UIB"}});
    EXPECT_TRUE(bench.io96->netlist_legalize_without_design());
    EXPECT_EQ(bench.io96->get_io_ip_refclks(),
              (std::vector<CDB_ATOM_ITERM*>{emif->get_input_term_by_type(DB_IPORT_REF_CLK0, 0),
                                            lvds->get_input_term_by_type(DB_IPORT_REF_CLK0, 0)}));
    EXPECT_EQ(rules(), (STRINGS{l_pll_to_pll(DB_IPORT_REF_CLK0), l_pll_to_pll(DB_IPORT_REF_CLK1),
                                "owner=CPLL oports=- oport_elements=- iports=- iport_elements=- iterms=2 flag=false "
                                "clock_types=-1"}));
    ASSERT_EQ(sim::promotion_rules().size(), 3u);
    const CCLK_PROMOTION_RULE& third = *sim::promotion_rules()[2];
    EXPECT_EQ(third.m_iterms.count(emif->get_input_term_by_type(DB_IPORT_REF_CLK0, 0)), 1u);
    EXPECT_EQ(third.m_iterms.count(lvds->get_input_term_by_type(DB_IPORT_REF_CLK0, 0)), 1u);
    // No bin for this stage.
    EXPECT_TRUE(sim::journal().bins.empty());
}

TEST_F(Io96Gen9, WithoutEmifOrLvdsPllsOnlyThePllToPllRules)
{
    gen9_bench bench;
    bench.add_pll("basic");
    bench.add_pll("uib_fabric", {{"PROTOCOL_MODE", "PROTOCOL_MODE_UIB_FABRIC"}});
    EXPECT_TRUE(bench.io96->netlist_legalize_without_design());
    EXPECT_EQ(rules(), (STRINGS{l_pll_to_pll(DB_IPORT_REF_CLK0), l_pll_to_pll(DB_IPORT_REF_CLK1)}));
}

TEST_F(Io96Gen9, AnEmifPllWithoutAReferenceClockTerminalAddsNothing)
{
    gen9_bench bench;
    // A generic atom is no I/O PLL; the PLL type has the terminal from its catalogue, so a PLL
    // without it is one whose terminal was never made: a blackbox child is not needed, only a
    // PLL type whose catalogue lacks REF_CLK0.
    CDB_ATOM_NODE* fixed = bench.netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "fixed");
    ASSERT_TRUE(bench.netlist.set_parameter(fixed, "PROTOCOL_MODE", "PROTOCOL_MODE_EMIF_MODE"));
    ASSERT_EQ(fixed->get_input_term_by_type(DB_IPORT_REF_CLK0, 0), nullptr);
    EXPECT_TRUE(bench.io96->get_io_ip_refclks().empty());
    EXPECT_TRUE(bench.io96->netlist_legalize_without_design());
    EXPECT_EQ(sim::promotion_rules().size(), 2u);
}

TEST_F(Io96Gen9, StagesWithNothingToDoOpenTheirBinsAndAnswerTrue)
{
    gen9_bench bench;
    EXPECT_TRUE(bench.io96->alter_device());
    EXPECT_TRUE(bench.io96->alter_design());
    EXPECT_TRUE(bench.io96->post_process_legal_placement());
    STRINGS opened;
    for (const sim::bin_event& b : sim::journal().bins)
        if (b.open)
            opened.push_back(b.name);
    EXPECT_EQ(opened, (STRINGS{"CPLL_IO96_GEN9::alter_device", "CPLL_IO96_GEN9::alter_design",
                               "CPLL_IO96_GEN9::post_process_legal_placement"}));
    EXPECT_EQ(bench.io96->name(), "CPLL_IO96_GEN9");
    EXPECT_EQ(bench.common->name(), "CPLL_COMMON_GEN9");
}

TEST_F(Io96Gen9, EveryFactoryCallMakesAnotherModule)
{
    std::unique_ptr<PCC_MODULE> a(CPLL::create_io96_gen9_module());
    std::unique_ptr<PCC_MODULE> b(CPLL::create_io96_gen9_module());
    std::unique_ptr<PCC_MODULE> c(CPLL::create_common_gen9_module());
    std::unique_ptr<PCC_MODULE> d(CPLL::create_common_gen9_module());
    EXPECT_NE(a.get(), b.get());
    EXPECT_NE(c.get(), d.get());
}

} // namespace
