// The tie-off module after placement: the shared cells split per clock sector and partition, the
// sector taken from the last spine tap on each PLL's routed DPRIO clock; the PLLs left alone; the
// retry while a PLL has no cell; the keys; and the internal errors of a broken route.
#include "lcell_test_support.h"

#include "sim/location_translators.h"
#include "sim/settings.h"

#include <cdb/cdb_atom_netlist_edit.h>
#include <cdb/cdb_atom_term.h>

#include <cut/cut_atom_util.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <pcc/pcc_env.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using SECTOR = std::pair<int, int>;

// Settings, journal, debug switches, route graph form and the list of location translators live in
// the simulator, outside the objects a test builds. They are put back around a test so that one
// test's keys or translators do not decide what the next one sees.
class LcellSplit : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::settings_clear();
        sim::journal().reset();
        sim::location_translators_reset();
    }
    void TearDown() override
    {
        // Undoes what a test body may have switched on, even when an ASSERT left it early: keys
        // set to "off", the debug tag, the graph form and the translators made.
        sim::settings_clear();
        sim::debug_disable_all();
        sim::set_route_graph_udm_form(false);
        sim::location_translators_reset();
    }
};

// Takes a copy, so the caller's list keeps its order. Duplicates survive the sort, so a cell made
// twice would still fail a comparison with the expected names.
std::vector<std::string> l_sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Partition A with PLLs a0 (row 0) and a1 (row 1): sectors (3, 1) and (3, 2) with the origin
// (-50, -10); in the other origin's numbering, sectors (-5, -5) and (-5, -4).
struct ONE_PARTITION_TWO_SECTORS {
    // Stays the first member: members are initialized in declaration order, and the partition and
    // both PLLs are made through the bench.
    split_bench bench;
    CDB_ATOM_BLACKBOX* a;
    CDB_ATOM_NODE* a0;
    CDB_ATOM_NODE* a1;
    // Null until the constructor has run the insertion. The split deletes this cell, so after a
    // successful split the pointer must not be followed; tests that need its id take it
    // beforehand.
    CDB_ATOM_NODE* shared = nullptr;

    // Sectors here are 20 x 20 and counted from the origin. With the defaults, x 10 gives (10 +
    // 50) / 20 = 3 for both PLLs; y 10 gives (10 + 10) / 20 = 1 for a0 and y 30 gives (30 + 10) /
    // 20 = 2 for a1.
    explicit ONE_PARTITION_TWO_SECTORS(int origin_x = -50, int origin_y = -10)
        : bench(lcell_rows(origin_x, origin_y)), a(bench.partition("A")), a0(bench.pll("a0", a)),
          a1(bench.pll("a1", a))
    {
        // The insertion comes before placement and routing: it makes the shared cell that drives
        // both DPRIO clocks, and the split later handles the PLLs this cell drives. A is the first
        // partition met, hence the 0 in the name looked up next.
        bench.module->netlist_legalize_without_design();
        shared = bench.atom_at("A|dprio_tieoff_lutmask0");
        bench.place_and_route(a0, "IOPLL_X10_Y10_T0");
        bench.place_and_route(a1, "IOPLL_X10_Y30_T0");
    }
};

TEST_F(LcellSplit, OnePartitionOverTwoSectorsGetsOneCellPerSectorAndLosesItsSharedCell)
{
    const struct {
        const char* what;
        int origin_x, origin_y;
        bool udm;
        const char* cell0;   // a0's
        const char* cell1;   // a1's
    } cases[] = {
        {"sectors (3, 1) and (3, 2)", -50, -10, false, "A|dprio_tieoff_lutmask_3_1__0", "A|dprio_tieoff_lutmask_3_2__0"},
        {"the same in the model's form of the graph", -50, -10, true, "A|dprio_tieoff_lutmask_3_1__0",
         "A|dprio_tieoff_lutmask_3_2__0"},
        // (10 - 100) / 20 rounds down to -5, (30 - 100) / 20 to -4: the minus signs stay.
        {"negative sectors", 100, 100, false, "A|dprio_tieoff_lutmask_-5_-5__0", "A|dprio_tieoff_lutmask_-5_-4__0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Chosen before the bench is built, so that device, route and split of a case run under
        // one form of the graph.
        sim::set_route_graph_udm_form(c.udm);
        ONE_PARTITION_TWO_SECTORS d(c.origin_x, c.origin_y);
        ASSERT_NE(d.shared, nullptr);
        // The split deletes the shared cell and leaves this pointer dangling, so its absence is
        // checked by id.
        const unsigned shared_id = d.shared->get_id();
        EXPECT_TRUE(d.bench.module->post_process_legal_placement());
        EXPECT_TRUE(d.bench.module->m_split_done);
        CDB_ATOM_NODE* c0 = d.bench.atom_at(c.cell0);
        CDB_ATOM_NODE* c1 = d.bench.atom_at(c.cell1);
        ASSERT_NE(c0, nullptr);
        ASSERT_NE(c1, nullptr);
        EXPECT_EQ(lcell_bench::dprio_driver(d.a0), c0);
        EXPECT_EQ(lcell_bench::dprio_driver(d.a1), c1);
        // Sectors are split in ascending order, whatever the hash table's: the ids repeat.
        EXPECT_LT(c0->get_id(), c1->get_id());
        // A six-input table has 2^6 = 64 rows, one bit a row, so 64 ones mean constant 1: the
        // per-sector cells carry the same function as the shared cell they replace.
        EXPECT_EQ(amm_get_lutmask(c0)->mask.bits(), ~0ull);
        EXPECT_EQ(amm_get_lutmask(c1)->inputs, 6u);
        // The shared cell drove nothing any more: deleted, its entry kept but null.
        EXPECT_EQ(d.bench.netlist.top()->get_atom_by_id(shared_id), nullptr);
        // Comparing the full list also catches a leftover shared cell or an extra cell in either
        // sector.
        EXPECT_EQ(l_sorted(d.bench.lut_paths()), l_sorted({c.cell0, c.cell1}));
        ASSERT_EQ(d.bench.module->m_partition_map.count("A"), 1u);
        EXPECT_EQ(d.bench.module->m_partition_map.at("A"), nullptr);
    }
}

// The number after the double underscore counts partitions within a sector, in the order the walk
// over the PLLs meets them, not by partition name: B gets 0 and A gets 1 although A sorts first.
TEST_F(LcellSplit, TwoPartitionsInOneSectorTakeCountersInTheOrderTheSectorMeetsThem)
{
    // B's PLL comes first in the walk, so B is the sector's partition 0.
    split_bench bench(lcell_rows(-50, -10));
    CDB_ATOM_BLACKBOX* b = bench.partition("B");
    CDB_ATOM_NODE* b0 = bench.pll("b0", b);
    CDB_ATOM_BLACKBOX* a = bench.partition("A");
    CDB_ATOM_NODE* a0 = bench.pll("a0", a);
    CDB_ATOM_NODE* a1 = bench.pll("a1", a);
    bench.module->netlist_legalize_without_design();
    bench.place_and_route(b0, "IOPLL_X10_Y10_T1");
    bench.place_and_route(a0, "IOPLL_X10_Y10_T0");
    // A second PLL of A in the same sector must reuse A's cell there. The list below has two names
    // for three PLLs, and a0 and a1 are checked against the same cell.
    bench.place_and_route(a1, "FBRPLL_X10_Y10");
    ASSERT_TRUE(bench.module->split_lcell_per_sector());
    EXPECT_EQ(l_sorted(bench.lut_paths()),
              l_sorted({"B|dprio_tieoff_lutmask_3_1__0", "A|dprio_tieoff_lutmask_3_1__1"}));
    CDB_ATOM_NODE* a_cell = bench.atom_at("A|dprio_tieoff_lutmask_3_1__1");
    EXPECT_EQ(lcell_bench::dprio_driver(b0), bench.atom_at("B|dprio_tieoff_lutmask_3_1__0"));
    EXPECT_EQ(lcell_bench::dprio_driver(a0), a_cell);
    EXPECT_EQ(lcell_bench::dprio_driver(a1), a_cell);
}

// The PLL sits in the top netlist, whose path is empty, so the cell's name has no partition
// prefix. A lookup that stopped at the first tap would name the cell dprio_tieoff_lutmask_3_2__0
// instead.
TEST_F(LcellSplit, TheLastTapOnTheRouteNamesTheSector)
{
    split_bench bench(lcell_rows(-50, -10));
    CDB_ATOM_NODE* p = bench.pll("p");
    bench.module->netlist_legalize_without_design();
    bench.place(p, "IOPLL_X10_Y10_T0");
    // A route that passes (3, 2)'s tap first and (3, 1)'s last: the PLL is in (3, 1).
    bench.route(p, {bench.tap({3, 2}), bench.tap({3, 1}, 1)});
    ASSERT_TRUE(bench.module->split_lcell_per_sector());
    EXPECT_EQ(bench.lut_paths(), std::vector<std::string>{"dprio_tieoff_lutmask_3_1__0"});
}

TEST_F(LcellSplit, PllsTheirPartitionsCellDoesNotDriveAreLeftAlone)
{
    split_bench bench(lcell_rows(-50, -10));
    // A: a0 tied off, a_user driven by a look-up table of the design, a_other driven through the
    // hierarchy by B's shared cell. B: b0 tied off.
    CDB_ATOM_BLACKBOX* a = bench.partition("A");
    CDB_ATOM_NODE* a0 = bench.pll("a0", a);
    CDB_ATOM_NODE* user = bench.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "user", a);
    CDB_ATOM_NODE* a_user = bench.pll("a_user", a);
    CDB_ATOM_NODE* a_other = bench.pll("a_other", a);
    CDB_ATOM_NODE* a_in = bench.netlist.add_port("in", a);
    CDB_ATOM_BLACKBOX* b = bench.partition("B");
    CDB_ATOM_NODE* b0 = bench.pll("b0", b);
    CDB_ATOM_NODE* b_out = bench.netlist.add_port("out", b);
    // Connected before the insertion runs, so this DPRIO clock already has a driver and is not
    // taken for a tied-off one.
    bench.netlist.connect(user, DB_OPORT_COMBOUT, 0, a_user, DB_IPORT_DPRIO_CLK, 0);
    // These four calls build the path from B's output port to A's input port and on to a_other.
    // They also come before the insertion, so a_other's terminal has a driver, the port a_in, by
    // the time the module looks at it.
    bench.netlist.bind_input(a, DB_IPORT_CLKIN, 0, a_in);
    bench.netlist.bind_output(b_out, b, DB_OPORT_CLKOUT, 0);
    bench.netlist.connect(b, DB_OPORT_CLKOUT, 0, a, DB_IPORT_CLKIN, 0);
    bench.netlist.connect(a_in, DB_OPORT_BOUNDARY_OUT, 0, a_other, DB_IPORT_DPRIO_CLK, 0);
    bench.module->netlist_legalize_without_design();
    CDB_ATOM_NODE* b_shared = bench.atom_at("B|dprio_tieoff_lutmask1");
    ASSERT_NE(b_shared, nullptr);
    // Has to wait until the insertion has made the cell. It closes the path through the hierarchy
    // and gives B's shared cell a second load that lies outside B.
    bench.netlist.connect(b_shared, DB_OPORT_COMBOUT, 0, b_out, DB_IPORT_BOUNDARY_IN, 0);
    // Precondition of the test: followed through the hierarchy, a_other's clock comes from B's
    // shared cell, while its direct driver is the port a_in. The module has to tell this apart
    // from being driven by the cell of A, a_other's own partition.
    ASSERT_EQ(CUT_ATOM_UTIL::get_atom_via_atom_iterm(a_other, DB_IPORT_DPRIO_CLK, 0, false, nullptr,
                                                    CDB_TRAVERSE_HIERARCHY),
              b_shared);

    bench.place_and_route(a0, "IOPLL_X10_Y10_T0");
    bench.place_and_route(b0, "IOPLL_X10_Y30_T0");
    // Placed, but no route is asked of them: they do not count for any sector.
    bench.place(a_user, "IOPLL_X10_Y10_T1");
    bench.place(a_other, "FBRPLL_X10_Y10");
    ASSERT_TRUE(bench.module->split_lcell_per_sector());
    EXPECT_EQ(lcell_bench::dprio_driver(a_user), user);
    EXPECT_EQ(lcell_bench::dprio_driver(a_other), a_in);
    EXPECT_EQ(lcell_bench::dprio_driver(a0), bench.atom_at("A|dprio_tieoff_lutmask_3_1__0"));
    // Partition numbers start again in each sector: B is alone in (3, 2) and gets 0, although its
    // shared cell was number 1.
    EXPECT_EQ(lcell_bench::dprio_driver(b0), bench.atom_at("B|dprio_tieoff_lutmask_3_2__0"));
    // B's shared cell still drives a_other through the hierarchy: it stays.
    EXPECT_EQ(bench.atom_at("B|dprio_tieoff_lutmask1"), b_shared);
    EXPECT_EQ(bench.atom_at("A|dprio_tieoff_lutmask0"), nullptr);
}

// The PLL that comes first is placed and routed, so a split that edited as it walked would already
// have changed it before reaching the one without a cell. The snapshots of names, atom count and
// edit count show that the check for cells comes before any edit.
TEST_F(LcellSplit, APllWithoutACellDefersTheSplitUntilACallFindsEveryPllPlaced)
{
    split_bench bench(lcell_rows(-50, -10));
    CDB_ATOM_NODE* p = bench.pll("p");
    CDB_ATOM_NODE* late = bench.pll("late");
    bench.module->netlist_legalize_without_design();
    bench.place_and_route(p, "IOPLL_X10_Y10_T0");
    const std::vector<std::string> before = bench.lut_paths();
    const size_t atoms = bench.netlist.top()->get_atom_count();
    const size_t edits_before = sim::journal().events_of("netlist").size();
    // Debug text is recorded once the tag is enabled, which is done before the calls that are
    // expected to defer.
    sim::initialize_messages();
    sim::debug_enable("CPLL", 2);

    EXPECT_FALSE(bench.module->split_lcell_per_sector());
    EXPECT_TRUE(bench.module->post_process_legal_placement());   // the stage answers true all the same
    EXPECT_FALSE(bench.module->m_split_done);
    EXPECT_EQ(bench.lut_paths(), before);
    EXPECT_EQ(bench.netlist.top()->get_atom_count(), atoms);
    EXPECT_EQ(sim::journal().events_of("netlist").size(), edits_before);   // no edit at all
    const std::string deferred = "PLL DPRIO CLK split per sector deferred: PLL " + std::to_string(late->get_id()) +
                                 " has no placer cell";
    // The split is tried twice above, directly and through the stage, so the message is searched
    // for and the whole journal is not compared.
    EXPECT_TRUE(std::any_of(sim::journal().debug.begin(), sim::journal().debug.end(),
                            [&](const sim::debug_line& l) { return l.text == deferred; }));

    // The next call finds every PLL placed and splits; after that, calls change nothing.
    bench.place_and_route(late, "IOPLL_X10_Y30_T0");
    EXPECT_TRUE(bench.module->post_process_legal_placement());
    EXPECT_TRUE(bench.module->m_split_done);
    const std::vector<std::string> split = {"dprio_tieoff_lutmask_3_1__0", "dprio_tieoff_lutmask_3_2__0"};
    EXPECT_EQ(l_sorted(bench.lut_paths()), split);
    // The edit count matters besides the names: deleting the cells and making them again under the
    // same names would pass a comparison of paths alone.
    const size_t edits = sim::journal().events_of("netlist").size();
    EXPECT_TRUE(bench.module->post_process_legal_placement());
    EXPECT_EQ(l_sorted(bench.lut_paths()), split);
    EXPECT_EQ(sim::journal().events_of("netlist").size(), edits);
}

TEST_F(LcellSplit, WithAKeyOffNothingIsSplit)
{
    const struct {
        const char* key;
    } cases[] = {{"kv4_pll_insert_dprio_clock_tie_off_split_lcell"}, {"kv4_pll_insert_dprio_clock_tie_off_lcell"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        sim::settings_clear();
        ONE_PARTITION_TWO_SECTORS d;
        // Turned off after the design is built. With the master key off during the insertion there
        // would be no shared cell, and the test could not tell a skipped split from one with
        // nothing to do.
        sim::settings_set(c.key, "off");
        EXPECT_TRUE(d.bench.module->post_process_legal_placement());
        // A skipped split must not be marked as done, or turning the key on again would have no
        // effect.
        EXPECT_FALSE(d.bench.module->m_split_done);
        EXPECT_EQ(d.bench.lut_paths(), std::vector<std::string>{"A|dprio_tieoff_lutmask0"});
        EXPECT_EQ(lcell_bench::dprio_driver(d.a0), d.shared);
        // Read at each use: on again, the next call splits.
        sim::settings_set(c.key, "on");
        EXPECT_TRUE(d.bench.module->post_process_legal_placement());
        EXPECT_TRUE(d.bench.module->m_split_done);
    }
}

// The design has two PLLs and so two sector lookups, yet the list must hold the part once: the
// second lookup finds the translator already made.
TEST_F(LcellSplit, TheSectorLookupMakesThePartsLocationTranslatorOnce)
{
    ONE_PARTITION_TWO_SECTORS d;
    const int part = d.bench.device.facts.part;
    PFLOW_ENV::get()->get_chip()->set_part_enum(DEV_PART_ENUM(part));
    ASSERT_TRUE(d.bench.module->split_lcell_per_sector());
    PFLOW_ENV::get()->get_chip()->set_part_enum(DEV_PART_INVALID);
    EXPECT_EQ(sim::location_translator_parts(), std::vector<int>{part});
    // Without a compiled part (or the generic one), none is made.
    sim::location_translators_reset();
    ONE_PARTITION_TWO_SECTORS again;
    for (const DEV_PART_ENUM p : {DEV_PART_INVALID, DEV_PART_GENERIC}) {
        PFLOW_ENV::get()->get_chip()->set_part_enum(p);
        // An empty route has no tap, so the lookup returns no sector for either part value. What
        // the loop is after is the side effect, checked at the end: no translator was made.
        std::vector<FPP_RR_NODE*> route;
        EXPECT_EQ(again.bench.module->get_sector_from_route(route), std::nullopt);
    }
    PFLOW_ENV::get()->get_chip()->set_part_enum(DEV_PART_INVALID);
    EXPECT_TRUE(sim::location_translator_parts().empty());
}

// Each block builds a bench of its own and breaks one link in the chain from PLL to cell, site,
// DPRIO node, route and sector. The expected text names the check that must stop the split, so an
// error raised at a different step fails the test.
TEST_F(LcellSplit, ABrokenRouteOfAKeptPllIsAnInternalError)
{
    const std::string source = "periph/cpll/cpll_lcell";
    {
        SCOPED_TRACE("no link through the DPRIO node");
        split_bench bench(lcell_rows(-50, -10));
        CDB_ATOM_NODE* p = bench.pll("p");
        bench.module->netlist_legalize_without_design();
        bench.place(p, "IOPLL_X10_Y10_T0");
        expect_internal_error([&] { bench.module->split_lcell_per_sector(); }, "fanin_link", "CPLL", source);
    }
    {
        SCOPED_TRACE("no spine tap on the route");
        split_bench bench(lcell_rows(-50, -10));
        CDB_ATOM_NODE* p = bench.pll("p");
        bench.module->netlist_legalize_without_design();
        bench.place(p, "IOPLL_X10_Y10_T0");
        // An empty tap list still gives the DPRIO node its link, so the walk gets past the check
        // of the block above and fails when it ends without a sector. The message carries the
        // PLL's atom id.
        bench.route(p, {});
        expect_internal_error([&] { bench.module->split_lcell_per_sector(); },
                              "Could not find sector coords for PLL atom: " + std::to_string(p->get_id()), "CPLL",
                              source);
    }
    {
        SCOPED_TRACE("a cell not placed");
        split_bench bench(lcell_rows(-50, -10));
        CDB_ATOM_NODE* p = bench.pll("p");
        bench.module->netlist_legalize_without_design();
        // The cell exists under the PLL's id, so the split is not deferred; it goes on and fails
        // on the missing location.
        bench.fpp_design.create_cell(FPP_SYMBOL("IOPLL"), "p", p->get_id());
        expect_internal_error([&] { bench.module->split_lcell_per_sector(); }, "pll_loc", "CPLL", source);
    }
    {
        SCOPED_TRACE("a site without a DPRIO node");
        split_bench bench(lcell_rows(-50, -10));
        CDB_ATOM_NODE* p = bench.pll("p");
        bench.module->netlist_legalize_without_design();
        // A site made by hand, outside the ones the bench's device provides, has no routing node
        // for the DPRIO clock.
        FPP_LOCATION* bare = bench.fpp_device.create_location(FPP_SYMBOL("IOPLL"), "BARE");
        bench.fpp_design.create_cell(FPP_SYMBOL("IOPLL"), "p", p->get_id())->set_location(bare);
        expect_internal_error([&] { bench.module->split_lcell_per_sector(); }, "fanin_rr", "CPLL", source);
    }
    {
        SCOPED_TRACE("a device without a clock block database");
        sim::gen8_params params = lcell_rows(-50, -10);
        split_bench bench(params);
        CDB_ATOM_NODE* p = bench.pll("p");
        bench.module->netlist_legalize_without_design();
        bench.place_and_route(p, "IOPLL_X10_Y10_T0");
        // The same device without its grid: the taps are there, the sectors are not.
        sim::gen8_device copy = bench.device;
        copy.clock_sectors.reset();
        // Makes the copy current until the end of the block. It has to precede the load below,
        // which goes through the current device and would otherwise reach the bench's device.
        const sim::current_device_scope scope(copy);
        DMGR_UTILITY::get_current_device()->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
        expect_internal_error([&] { bench.module->split_lcell_per_sector(); }, "clk_block_db_ptr", "CPLL", source);
    }
}

TEST_F(LcellSplit, TheDebugTextFollowsEachPllToItsSectorsCell)
{
    ONE_PARTITION_TWO_SECTORS d;
    const auto id = [](const CDB_ATOM_NODE* a) { return std::to_string(a->get_id()); };
    // Taken before the split because the expected lines name the shared cell, which no longer
    // exists when they are compared.
    const std::string shared = id(d.shared);   // deleted by the split
    // The insertion ran while the design was being built, before debug was enabled, so its lines
    // are not among those collected below.
    sim::initialize_messages();
    sim::debug_enable("CPLL", 2);
    ASSERT_TRUE(d.bench.module->split_lcell_per_sector());
    std::vector<std::string> lines;
    for (const sim::debug_line& l : sim::journal().debug)
        if (l.tag == "CPLL")
            lines.push_back(l.text);
    // The per-sector cells exist only after the split, so their ids are read here and not next to
    // the shared one.
    const std::string c31 = id(d.bench.atom_at("A|dprio_tieoff_lutmask_3_1__0"));
    const std::string c32 = id(d.bench.atom_at("A|dprio_tieoff_lutmask_3_2__0"));
    // Builds the expected tap line for a sector: the tap's routing node id, then the id of its
    // clock block, which in this device also serves as the top-level block.
    const auto tap = [&](std::pair<int, int> s) {
        const uint32_t gid = d.bench.tap(s);
        const uint32_t block = d.bench.device.spine_tap_gid(s);
        return "PLL DPRIO CLK spine tap fanin_gid: " + std::to_string(gid) + ", place_block_gid: " +
               std::to_string(block) + ", top_level_place_block_gid: " + std::to_string(block);
    };
    // The order shows two passes: first both PLLs are matched to the shared cell and traced to
    // their taps, then the sectors are taken in turn, a cell made and its PLL connected. Merging
    // the passes would change this list and would edit the netlist before the last PLL had been
    // looked at.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "PLL DPRIO CLK found common lcell atom: " + shared + ", for PLL: " + id(d.a0),
                         tap({3, 1}),
                         "PLL DPRIO CLK found common lcell atom: " + shared + ", for PLL: " + id(d.a1),
                         tap({3, 2}),
                         "PLL DPRIO CLK requires new LCELL for sector_coords (3, 1); basing off of PLL: " + id(d.a0) +
                             "; for partition: A",
                         "PLL DPRIO CLK connecting PLL " + id(d.a0) + " to per-sector LCELL " + c31 +
                             " for sector_coords (3, 1)",
                         "PLL DPRIO CLK requires new LCELL for sector_coords (3, 2); basing off of PLL: " + id(d.a1) +
                             "; for partition: A",
                         "PLL DPRIO CLK connecting PLL " + id(d.a1) + " to per-sector LCELL " + c32 +
                             " for sector_coords (3, 2)",
                     }));
}

} // namespace
