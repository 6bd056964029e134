// The generation-8 module through the whole placement run, with the I/O module and the placer's
// search: the shared external/zero-delay feedback option of an IO96 block's bottom bank site and
// its fabric-feeding site takes one value, so PLLs that need the path from different sides do not
// both sit on that pair.
#include "gen8_test_support.h"

#include "cio/cio_gen6.h"
#include "sim/placement_run.h"
#include "sim/promotion_rules.h"

#include <cga/cga_interface.h>
#include <pcc/pcc_env.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

class run_bench {
public:
    explicit run_bench(const sim::gen8_params& params) : device(params), m_scope(device) {}
    ~run_bench() { sim::promotion_rules_clear(); }

    // A PLL fed from a dedicated clock pin of its own, driving a core cell with output clock 0.
    CDB_ATOM_NODE* add_pll(const std::string& name, int type, int extclk0)
    {
        CDB_ATOM_NODE* pad = netlist.add_atom(CDB_ATOM_IO_PAD_ENUM, name + "_pad");
        CDB_ATOM_NODE* ibuf = netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, name + "_ibuf");
        CDB_ATOM_NODE* pll = netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, name);
        CDB_ATOM_NODE* core = netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, name + "_core");
        netlist.connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
        netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REFCLK, 0);
        netlist.connect(pll, DB_OPORT_IOPLL_OUTCLK, 0, core, DB_IPORT_DATAA, 0);
        CGA_INTERFACE* cga = cga_current_interface();
        EXPECT_TRUE(cga->set_enum_data(pll, CGA_ENUM_IOPLL_TYPE, type));
        EXPECT_TRUE(cga->set_enum_data(pll, CGA_ENUM_IOPLL_FEEDBACK, 4));
        EXPECT_TRUE(cga->set_enum_data(pll, CGA_ENUM_IOPLL_EXTCLK_CNT_SRC_0, extclk0));
        EXPECT_TRUE(cga->set_enum_data(pll, CGA_ENUM_IOPLL_EXTCLK_CNT_SRC_1, 12));
        EXPECT_TRUE(cga->set_enum_data(pll, CGA_ENUM_IOPLL_CLKIN_0_SRC, 0));
        EXPECT_TRUE(cga->set_enum_data(pll, CGA_ENUM_IOPLL_CLKIN_1_SRC, 0));
        return pll;
    }

    sim::placement_result run()
    {
        PCC_ENV::get()->register_module(CIO::create_gen6_module());
        PCC_ENV::get()->register_module(CPLL::create_gen8_module());
        return sim::placement_run(*netlist.top());
    }

    // Where each cell of the result went, by its user name.
    static std::map<std::string, std::string> placements(const sim::placement_result& result)
    {
        std::map<std::string, std::string> where;
        for (const FPP_CELL* c : result.design->cells())
            where[c->user_name()] = c->location() != nullptr ? c->location()->name() : "";
        return where;
    }

    sim::gen8_device device;
    sim::netlist_builder netlist;

private:
    sim::current_device_scope m_scope;
};

// One row of two IO96 blocks, at x 10 and 30.
sim::gen8_params l_row_of_four()
{
    sim::gen8_params p;
    p.rows = {4};
    return p;
}

bool l_on_top_site(const std::string& location)
{
    return location == "IOPLL_X10_Y10_T1" || location == "IOPLL_X30_Y10_T1";
}

bool l_on_bottom_site(const std::string& location)
{
    return location == "IOPLL_X10_Y10_T0" || location == "IOPLL_X30_Y10_T0";
}

TEST(Gen8Run, FeedbackPathUsersFromBothSidesSplitOverTheBlocks)
{
    // The fabric PLLs take the feedback path from the fabric side, so the bottom sites, whose
    // option each fabric site shares, cannot serve the bank PLLs that take it from the I/O side:
    // those go to the top sites, each with its own option; the bank PLLs without the path take
    // the bottom sites.
    run_bench bench(l_row_of_four());
    bench.add_pll("fabric_a", 2, 1);
    bench.add_pll("fabric_b", 2, 1);
    bench.add_pll("io_path_a", 3, 1);
    bench.add_pll("io_path_b", 3, 1);
    bench.add_pll("no_path_a", 3, 12);
    bench.add_pll("no_path_b", 3, 12);
    const sim::placement_result result = bench.run();
    ASSERT_TRUE(result.ok) << result.failed_stage << ": " << result.error;
    ASSERT_TRUE(result.placed);
    const auto where = run_bench::placements(result);
    EXPECT_NE(where.at("fabric_a").rfind("FBRPLL_X", 0), std::string::npos);
    EXPECT_NE(where.at("fabric_b").rfind("FBRPLL_X", 0), std::string::npos);
    EXPECT_TRUE(l_on_top_site(where.at("io_path_a"))) << where.at("io_path_a");
    EXPECT_TRUE(l_on_top_site(where.at("io_path_b"))) << where.at("io_path_b");
    EXPECT_TRUE(l_on_bottom_site(where.at("no_path_a"))) << where.at("no_path_a");
    EXPECT_TRUE(l_on_bottom_site(where.at("no_path_b"))) << where.at("no_path_b");
}

TEST(Gen8Run, AThirdUserOfThePathFromTheIoSideDoesNotFit)
{
    run_bench bench(l_row_of_four());
    bench.add_pll("fabric_a", 2, 1);
    bench.add_pll("fabric_b", 2, 1);
    bench.add_pll("io_path_a", 3, 1);
    bench.add_pll("io_path_b", 3, 1);
    bench.add_pll("io_path_c", 3, 1);
    sim::journal().reset();
    const sim::placement_result result = bench.run();
    // The counts fit (three bank groups for four bank sites, two fabric groups for two fabric
    // sites); the placer finds no place, and no module explains it.
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failed_stage, "placement");
    EXPECT_FALSE(result.placed);
    EXPECT_EQ(sim::journal().message_ids(), std::vector<unsigned>{sim::k_placer_failure_message_id});
}

} // namespace
