// The tie-off module before placement: which I/O PLLs get a shared constant cell, one per
// partition, the cell itself, the promotion rule, the keys, and the module's factory.
#include "lcell_test_support.h"

#include "sim/promotion_rules.h"
#include "sim/settings.h"

#include <cdb/cdb_atom_netlist_edit.h>
#include <cdb/cdb_atom_term.h>
#include <cdb/cdb_lutmask.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class LcellInsertion : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::settings_clear();
        sim::promotion_rules_clear();
        sim::journal().reset();
    }
    void TearDown() override
    {
        sim::settings_clear();
        sim::promotion_rules_clear();
        sim::debug_disable_all();
    }
};

// A blackbox A holding P1, a blackbox B (with P2), P3, P4 (driven by a user's look-up table) and
// P6 (made without a DPRIO terminal); P5, not modifiable, in the top netlist. The walk meets P1,
// P2, P3, P4, P6, P5.
struct ISSUE_DESIGN {
    lcell_bench bench;
    CDB_ATOM_BLACKBOX* a = bench.partition("A");
    CDB_ATOM_NODE* p1 = bench.pll("P1", a);
    CDB_ATOM_BLACKBOX* b = bench.partition("B", a);
    CDB_ATOM_NODE* p2 = bench.pll("P2", b);
    CDB_ATOM_NODE* p3 = bench.pll("P3", a);
    CDB_ATOM_NODE* user = bench.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "user", a);
    CDB_ATOM_NODE* p4 = bench.pll("P4", a);
    CDB_ATOM_NODE* p6 = bench.pll("P6", a);
    CDB_ATOM_NODE* p5 = bench.pll("P5");

    ISSUE_DESIGN()
    {
        bench.netlist.connect(user, DB_OPORT_COMBOUT, 0, p4, DB_IPORT_DPRIO_CLK, 0);
        bench.netlist.remove_input(p6, DB_IPORT_DPRIO_CLK, 0);
        cdb_set_modifiable(p5, false);
    }
};

TEST_F(LcellInsertion, EachPartitionsTiedOffPllsShareOneConstantCell)
{
    ISSUE_DESIGN d;
    ASSERT_EQ(d.p6->get_input_term_by_type(DB_IPORT_DPRIO_CLK, 0), nullptr);
    EXPECT_TRUE(d.bench.module->netlist_legalize_without_design());

    // Partition A comes first in the walk (P1), then A|B (P2); each cell lies in its partition.
    std::vector<std::string> luts = d.bench.lut_paths();
    std::sort(luts.begin(), luts.end());
    EXPECT_EQ(luts, (std::vector<std::string>{"A|B|dprio_tieoff_lutmask1", "A|dprio_tieoff_lutmask0", "A|user"}));
    CDB_ATOM_NODE* lut0 = d.bench.atom_at("A|dprio_tieoff_lutmask0");
    CDB_ATOM_NODE* lut1 = d.bench.atom_at("A|B|dprio_tieoff_lutmask1");
    ASSERT_NE(lut0, nullptr);
    ASSERT_NE(lut1, nullptr);
    EXPECT_EQ(lcell_bench::dprio_driver(d.p1), lut0);
    EXPECT_EQ(lcell_bench::dprio_driver(d.p3), lut0);
    EXPECT_EQ(lcell_bench::dprio_driver(d.p6), lut0);   // its terminal made
    EXPECT_EQ(lcell_bench::dprio_driver(d.p2), lut1);
    // Fan-out in the order the PLLs were met, on the cell's output 9[0].
    std::vector<const CDB_ATOM_NODE*> sinks;
    const CDB_ATOM_OTERM* out = lut0->get_output_term_by_type(DB_OPORT_COMBOUT, 0);
    for (CDB_ATOM_ITERM* t = out->get_first_fanout(CDB_TRAVERSE_RAW); t != nullptr; t = t->get_next_fanout(CDB_TRAVERSE_RAW))
        sinks.push_back(t->get_atom());
    EXPECT_EQ(sinks, (std::vector<const CDB_ATOM_NODE*>{d.p1, d.p3, d.p6}));
    // The user's driver and the locked PLL are as they were.
    EXPECT_EQ(lcell_bench::dprio_driver(d.p4), d.user);
    EXPECT_EQ(lcell_bench::dprio_driver(d.p5), nullptr);
    EXPECT_TRUE(d.p5->get_input_term_by_type(DB_IPORT_DPRIO_CLK, 0)->is_logical_gnd());

    for (const CDB_ATOM_NODE* lut : {lut0, lut1}) {
        SCOPED_TRACE(lut->get_string_hpath());
        EXPECT_EQ(lut->get_atom_type(), CDB_ATOM_TYPE(210));
        EXPECT_TRUE(lut->is_lcell_comb());
        const auto mask = amm_get_lutmask(lut);
        ASSERT_TRUE(mask.has_value());
        EXPECT_EQ(mask->inputs, 6u);
        // Constant 1: all 2^6 rows of the table are 1.
        EXPECT_EQ(mask->mask.bits(), ~0ull);
        EXPECT_EQ(mask->mask.bits(), CDB_LUTMASK::get_vcc_mask(6).bits());
    }
    // The partition map: the two keys, the cells under them.
    EXPECT_EQ(d.bench.module->m_partition_map.size(), 2u);
    EXPECT_EQ(d.bench.module->m_partition_map.at("A"), lut0);
    EXPECT_EQ(d.bench.module->m_partition_map.at("A|B"), lut1);
    EXPECT_TRUE(d.bench.module->m_inserted);
}

TEST_F(LcellInsertion, TheDebugTextSaysWhatHappensToEachPll)
{
    ISSUE_DESIGN d;
    sim::initialize_messages();
    sim::debug_enable("CPLL", 2);
    d.bench.module->netlist_legalize_without_design();
    std::vector<std::string> lines;
    for (const sim::debug_line& l : sim::journal().debug)
        if (l.tag == "CPLL" && l.level == 2)
            lines.push_back(l.text);
    const std::string lut0 = std::to_string(d.bench.atom_at("A|dprio_tieoff_lutmask0")->get_id());
    const std::string lut1 = std::to_string(d.bench.atom_at("A|B|dprio_tieoff_lutmask1")->get_id());
    const auto id = [](const CDB_ATOM_NODE* a) { return std::to_string(a->get_id()); };
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "PLL DPRIO CLK creating LCELL for partition: A",
                         "PLL DPRIO CLK is tied off for PLL: " + id(d.p1) + "; use common LCELL: " + lut0,
                         "PLL DPRIO CLK creating LCELL for partition: A|B",
                         "PLL DPRIO CLK is tied off for PLL: " + id(d.p2) + "; use common LCELL: " + lut1,
                         "PLL DPRIO CLK is tied off for PLL: " + id(d.p3) + "; use common LCELL: " + lut0,
                         "PLL DPRIO CLK is not tied off for PLL: " + id(d.p4) + "; do nothing",
                         "PLL DPRIO CLK is tied off for PLL: " + id(d.p6) + "; use common LCELL: " + lut0,
                     }));
}

TEST_F(LcellInsertion, ATerminalTiedToVccIsTiedOffAndAnUntiedUndrivenOneIsNot)
{
    lcell_bench bench;
    CDB_ATOM_NODE* vcc = bench.pll("vcc");
    CDB_ATOM_NODE* untied = bench.pll("untied");
    bench.netlist.tie_off(vcc, DB_IPORT_DPRIO_CLK, 0, CDB_TIE_OFF_VCC);
    bench.netlist.tie_off(untied, DB_IPORT_DPRIO_CLK, 0, CDB_TIE_OFF_NONE);
    bench.module->netlist_legalize_without_design();
    // The top netlist's partition key is the root's path, "".
    EXPECT_EQ(bench.lut_paths(), std::vector<std::string>{"dprio_tieoff_lutmask0"});
    EXPECT_NE(lcell_bench::dprio_driver(vcc), nullptr);
    EXPECT_EQ(lcell_bench::dprio_driver(untied), nullptr);
}

TEST_F(LcellInsertion, TheKeysAreReadAtEachUse)
{
    struct CASE {
        const char* what;
        const char* master;
        const char* set_global;
        size_t cells_after_first, rules_after_first;
        const char* set_global_second;   // the rule key for the second call
        size_t cells_after_second, rules_after_second;
    };
    const CASE cases[] = {
        // Master off: nothing, whatever the rule key says; on again, the second call inserts.
        {"master off", "off", "on", 0, 0, "on", 0, 0},
        {"master off, rule off", "off", "off", 0, 0, "off", 0, 0},
        {"rule key off", "on", "off", 2, 0, "off", 2, 0},
        // A second call makes no cell but one more rule.
        {"both on", "on", "on", 2, 1, "on", 2, 2},
        {"rule key on at the second call", "on", "off", 2, 0, "on", 2, 1},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        sim::settings_clear();
        sim::promotion_rules_clear();
        ISSUE_DESIGN d;
        sim::settings_set("kv4_pll_insert_dprio_clock_tie_off_lcell", c.master);
        sim::settings_set("kv4_pll_insert_dprio_clock_tie_off_lcell_set_global", c.set_global);
        EXPECT_TRUE(d.bench.module->netlist_legalize_without_design());
        EXPECT_EQ(d.bench.lut_paths().size() - 1, c.cells_after_first);   // less the user's
        EXPECT_EQ(sim::promotion_rules().size(), c.rules_after_first);
        sim::settings_set("kv4_pll_insert_dprio_clock_tie_off_lcell_set_global", c.set_global_second);
        EXPECT_TRUE(d.bench.module->netlist_legalize_without_design());
        EXPECT_EQ(d.bench.lut_paths().size() - 1, c.cells_after_second);
        EXPECT_EQ(sim::promotion_rules().size(), c.rules_after_second);
    }
    // With the master key on again, a module that has not inserted yet does it.
    sim::settings_clear();
    ISSUE_DESIGN d;
    sim::settings_set("kv4_pll_insert_dprio_clock_tie_off_lcell", "off");
    d.bench.module->netlist_legalize_without_design();
    EXPECT_FALSE(d.bench.module->m_inserted);
    sim::settings_set("kv4_pll_insert_dprio_clock_tie_off_lcell", "on");
    d.bench.module->netlist_legalize_without_design();
    EXPECT_EQ(d.bench.lut_paths().size(), 3u);
}

TEST_F(LcellInsertion, TheRuleLetsTheHostPromoteTheDprioClocksOfIoPlls)
{
    lcell_bench bench;
    bench.module->netlist_legalize_without_design();
    bench.module->netlist_legalize_without_design();
    ASSERT_EQ(sim::promotion_rules().size(), 2u);
    for (const CCLK_PROMOTION_RULE* rule : sim::promotion_rules())
        EXPECT_EQ(sim::describe_promotion_rule(*rule),
                  "owner=CPLL oports=- oport_elements=- iports=469 iport_elements=1381 iterms=0 flag=false "
                  "clock_types=-");
    // Reading the keys: with the two-argument form, default on.
    for (const char* key : {"kv4_pll_insert_dprio_clock_tie_off_lcell", "kv4_pll_insert_dprio_clock_tie_off_lcell_set_global"}) {
        const auto& reads = sim::journal().settings;
        EXPECT_EQ(std::count_if(reads.begin(), reads.end(), [&](const sim::setting_read& r) {
                      return r.key == key && r.form == "is_on_default" && r.default_value == "on";
                  }),
                  2)
            << key;
    }
}

TEST_F(LcellInsertion, TheCellOperationsCheckTheirArguments)
{
    lcell_bench bench;
    CDB_ATOM_NODE* pll = bench.pll("p");
    const std::string source = "periph/cpll/cpll_lcell";
    expect_internal_error([&] { bench.module->disconnect_pll_dprio(nullptr); }, "pll_atom", "CPLL", source);
    expect_internal_error([&] { bench.module->connect_lcell_to_pll(nullptr, pll); }, "lcell_atom", "CPLL", source);
    // An atom without output 9[0] is no cell to drive from.
    CDB_ATOM_NODE* other = bench.pll("other");
    expect_internal_error([&] { bench.module->connect_lcell_to_pll(other, pll); }, "oterm", "CPLL", source);

    // A PLL made without the terminal: nothing to disconnect.
    bench.netlist.remove_input(pll, DB_IPORT_DPRIO_CLK, 0);
    EXPECT_NO_THROW(bench.module->disconnect_pll_dprio(pll));
    CDB_ATOM_NODE* lut = bench.module->create_lcell_atom(pll, "_x");
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->get_string_hpath(), "dprio_tieoff_lutmask_x");
    bench.module->connect_lcell_to_pll(lut, pll);
    EXPECT_EQ(lcell_bench::dprio_driver(pll), lut);
    bench.module->disconnect_pll_dprio(pll);
    EXPECT_EQ(lcell_bench::dprio_driver(pll), nullptr);
}

TEST_F(LcellInsertion, APllHasAPlacerCellWhenTheDesignHoldsOneWithItsId)
{
    lcell_bench bench;
    FPP_DESIGN design;
    bench.module->set_design(&design);
    CDB_ATOM_NODE* with = bench.pll("with");
    CDB_ATOM_NODE* without = bench.pll("without");
    CDB_ATOM_NODE* lut = bench.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "lut");
    design.create_cell(FPP_SYMBOL("IOPLL"), "with", with->get_id());
    const struct {
        const char* what;
        CDB_ATOM_NODE* atom;
        bool has;
    } cases[] = {
        {"no atom", nullptr, true},
        {"no I/O PLL", lut, true},
        {"an I/O PLL with a cell", with, true},
        {"an I/O PLL without", without, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bench.module->pll_has_fpp_cell(c.atom), c.has);
    }
    bench.module->set_design(nullptr);
}

TEST_F(LcellInsertion, TheFactoryMakesANewModuleOnEveryCall)
{
    std::unique_ptr<PCC_MODULE> a(CPLL::create_lcell_module());
    std::unique_ptr<PCC_MODULE> b(CPLL::create_lcell_module());
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->name(), "CPLL_LCELL");
    EXPECT_EQ(&a->name(), &b->name());   // one function-level string
    EXPECT_NE(dynamic_cast<CPLL_LCELL*>(a.get()), nullptr);
    // The host's defaults for every other stage.
    EXPECT_TRUE(a->is_required());
    EXPECT_TRUE(a->create_device());
    EXPECT_TRUE(a->create_design());
}

} // namespace
