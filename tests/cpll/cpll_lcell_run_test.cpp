// The tie-off module through the whole placement run beside the I/O and generation-8 PLL modules,
// with the placer's search: the shared cells made before placement, placed and routed by the run
// through the clock network, and split per sector after placement.
#include "lcell_test_support.h"

#include "cio/cio_gen6.h"
#include "cpll_gen8.h"
#include "sim/placement_run.h"
#include "sim/promotion_rules.h"
#include "sim/settings.h"

#include <cga/cga_interface.h>
#include <pcc/pcc_env.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

class LcellRun : public ::testing::Test {
protected:
    LcellRun() : device(l_params()), m_scope(device)
    {
        sim::settings_clear();
        sim::journal().reset();
    }
    ~LcellRun() override
    {
        sim::promotion_rules_clear();
        PCC_ENV::get()->clear();
    }

    // One row of two IO96 blocks (x 10 and 30) with sectors of 40 x 40: every site is in (0, 0)
    // but the top site of the second block (x 40), in (1, 0).
    static sim::gen8_params l_params()
    {
        sim::gen8_params p;
        p.rows = {4};
        return p;
    }

    // An I/O PLL of a partition fed from a clock pin of its own, driving a core cell, pinned to
    // a site.
    CDB_ATOM_NODE* add_pll(const std::string& name, CDB_ATOM_BLACKBOX* partition, int type, const std::string& site)
    {
        CDB_ATOM_NODE* pad = netlist.add_atom(CDB_ATOM_IO_PAD_ENUM, name + "_pad", partition);
        CDB_ATOM_NODE* ibuf = netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, name + "_ibuf", partition);
        CDB_ATOM_NODE* pll = netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, name, partition);
        CDB_ATOM_NODE* core = netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, name + "_core", partition);
        netlist.connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
        netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REFCLK, 0);
        netlist.connect(pll, DB_OPORT_IOPLL_OUTCLK, 0, core, DB_IPORT_DATAA, 0);
        CGA_INTERFACE* cga = cga_current_interface();
        EXPECT_TRUE(cga->set_enum_data(pll, CGA_ENUM_IOPLL_TYPE, type));
        EXPECT_TRUE(cga->set_enum_data(pll, CGA_ENUM_IOPLL_FEEDBACK, 4));
        EXPECT_TRUE(cga->set_enum_data(pll, CGA_ENUM_IOPLL_EXTCLK_CNT_SRC_0, 12));
        EXPECT_TRUE(cga->set_enum_data(pll, CGA_ENUM_IOPLL_EXTCLK_CNT_SRC_1, 12));
        EXPECT_TRUE(cga->set_enum_data(pll, CGA_ENUM_IOPLL_CLKIN_0_SRC, 0));
        EXPECT_TRUE(cga->set_enum_data(pll, CGA_ENUM_IOPLL_CLKIN_1_SRC, 0));
        options.location_constraints.push_back({pll->get_string_hpath(), site});
        return pll;
    }

    sim::placement_result run()
    {
        PCC_ENV::get()->register_module(CIO::create_gen6_module());
        PCC_ENV::get()->register_module(CPLL::create_gen8_module());
        PCC_ENV::get()->register_module(CPLL::create_lcell_module());
        return sim::placement_run(*netlist.top(), options);
    }

    std::vector<std::string> luts()
    {
        std::vector<std::string> paths;
        for (CDB_ATOM_NODE* atom : netlist.top()->nodes(CDB_TRAVERSE_HIERARCHY))
            if (atom->is_lcell_comb() && atom->get_string_hpath().find("dprio_tieoff_lutmask") != std::string::npos)
                paths.push_back(atom->get_string_hpath());
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    CDB_ATOM_NODE* find(const std::string& path)
    {
        for (CDB_ATOM_NODE* atom : netlist.top()->nodes(CDB_TRAVERSE_HIERARCHY))
            if (atom->get_string_hpath() == path)
                return atom;
        return nullptr;
    }

    sim::gen8_device device;
    sim::netlist_builder netlist;
    sim::placement_options options;

private:
    sim::current_device_scope m_scope;
};

TEST_F(LcellRun, TwoPartitionsShareASectorAndOnePartitionSpansTwo)
{
    CDB_ATOM_BLACKBOX* a = netlist.add_blackbox("A");
    CDB_ATOM_BLACKBOX* b = netlist.add_blackbox("B");
    CDB_ATOM_NODE* a0 = add_pll("a0", a, 3, "IOPLL_X10_Y10_T0");
    CDB_ATOM_NODE* a1 = add_pll("a1", a, 0, "IOPLL_X30_Y10_T1");
    CDB_ATOM_NODE* b0 = add_pll("b0", b, 0, "IOPLL_X10_Y10_T1");
    const sim::placement_result result = run();
    ASSERT_TRUE(result.ok) << result.failed_stage << ": " << result.error;
    ASSERT_TRUE(result.placed);
    EXPECT_EQ(result.modules, (std::vector<std::string>{"CIO_GEN6", "CPLL_GEN6", "CPLL_LCELL"}));
    // Before placement: one shared cell per partition, placed and routed by the run.
    const std::vector<std::string> placed = sim::journal().events_of("placement");
    EXPECT_TRUE(std::any_of(placed.begin(), placed.end(), [](const std::string& e) {
        return e == "tie-off cells: 2 made, 3 links to DPRIO clocks";
    }));
    // After: a's sector (0, 0) is met first, so A's cell there is 0 and B's 1; a1 in (1, 0).
    EXPECT_EQ(luts(), (std::vector<std::string>{"A|dprio_tieoff_lutmask_0_0__0", "A|dprio_tieoff_lutmask_1_0__0",
                                               "B|dprio_tieoff_lutmask_0_0__1"}));
    EXPECT_EQ(lcell_bench::dprio_driver(a0), find("A|dprio_tieoff_lutmask_0_0__0"));
    EXPECT_EQ(lcell_bench::dprio_driver(a1), find("A|dprio_tieoff_lutmask_1_0__0"));
    EXPECT_EQ(lcell_bench::dprio_driver(b0), find("B|dprio_tieoff_lutmask_0_0__1"));
    EXPECT_EQ(find("A|dprio_tieoff_lutmask0"), nullptr);
    EXPECT_EQ(find("B|dprio_tieoff_lutmask1"), nullptr);
    // The gen8 module's six rules and the tie-off module's one.
    ASSERT_FALSE(sim::promotion_rules().empty());
    EXPECT_EQ(sim::describe_promotion_rule(*sim::promotion_rules().back()),
              "owner=CPLL oports=- oport_elements=- iports=469 iport_elements=1381 iterms=0 flag=false clock_types=-");
}

TEST_F(LcellRun, WithTheModuleOffTheRunHasNoTieOffCells)
{
    sim::settings_set("kv4_pll_insert_dprio_clock_tie_off_lcell", "off");
    CDB_ATOM_BLACKBOX* a = netlist.add_blackbox("A");
    add_pll("a0", a, 3, "IOPLL_X10_Y10_T0");
    const sim::placement_result result = run();
    ASSERT_TRUE(result.ok) << result.failed_stage << ": " << result.error;
    EXPECT_TRUE(luts().empty());
    for (const FPP_CELL* c : result.design->cells())
        EXPECT_NE(c->type(), FPP_SYMBOL("LCELL_COMB"));
}

} // namespace
