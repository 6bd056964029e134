// REFCLK_INPUT_GEN9: the tree device model on generated rows of trees, broken devices, the
// restrictions of the first and second design pass, and the tree atoms a whole placement run
// inserts.
#include "gen9_test_support.h"

#include "refclk_gen9.h"

#include "cio/cio_gen9.h"
#include "sim/assignments.h"
#include "sim/journal.h"
#include "sim/placement_run.h"
#include "sim/promotion_rules.h"
#include "sim/settings.h"
#include "test_support.h"

#include <cdb/cdb_atom_term.h>
#include <cga/cdb_atom_dynamic.h>
#include <cut/cut_atom_util.h>
#include <fpp/fpp.h>
#include <pcc/pcc_env.h>
#include <pcc/pcc_translator.h>
#include <zsym/zsym.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

// The host header code this test compiles in reports under this tag.
const char* host_header_error_tag() { return "CPLL_TEST"; }

namespace {

using STRINGS = std::vector<std::string>;

// One IO96 block (bank PLLs A and B, the fabric PLL: three IO96B sites), one UIB block (sites of
// another kind), banks of six pads, and the given row of trees.
sim::gen9_params l_params(const std::string& trees = "BNB")
{
    // Three clusters of two pads make the six input buffers that the module looks for above a PLL.
    // The string has one letter per tree of the row: B gives a tree whose central node is marked
    // REFTREE_BAL, N one marked REFTREE_NOT_BAL.
    sim::gen9_params p;
    p.io96_blocks = 1;
    p.uib_blocks = 1;
    p.clusters_per_bank = 3;
    p.pads_per_cluster = 2;
    p.reftrees = trees;
    return p;
}

// The generation-9 bench with the tree module beside the PLL modules.
struct tree_bench {
    // The constructor only connects the module to the bench's netlist, device and design. No stage
    // runs here: a test first sets up its atoms and options and then calls the stages itself, the
    // base before the tree module.
    explicit tree_bench(const sim::gen9_params& params = l_params()) : bench(params)
    {
        module.reset(static_cast<REFCLK_INPUT_GEN9*>(CPLL::create_refclk_input_gen9_module()));
        module->attach_to_host(PCC_HOST_CONTEXT::for_current_device(bench.netlist.top(), &bench.amm, nullptr));
        module->set_device(&bench.fpp_device);
        module->set_design(&bench.fpp_design);
    }
    // The module holds pointers to the bench's device and design, so it has to go while the bench
    // is still there.
    ~tree_bench() { module.reset(); }

    // Returns the first node of that name. Central nodes all carry the name "CENTRAL_NODE", so
    // they can't be told apart here and are taken from reftree_insts() instead. A miss marks the
    // test as failed but does not stop it, and the caller gets null.
    FPP_RR_NODE* node(const std::string& name) const
    {
        for (FPP_RR_NODE* n : bench.fpp_device.rr_nodes())
            if (n->name() == name)
                return n;
        ADD_FAILURE() << "no node " << name;
        return nullptr;
    }

    // Declared before the module, because members are destroyed in reverse order and the module
    // must go first.
    gen9_bench bench;
    std::unique_ptr<REFCLK_INPUT_GEN9> module;
};

// The node's own order and any duplicates are kept, so comparing with a list also checks order and
// count.
STRINGS l_attributes(const FPP_RR_NODE* node)
{
    STRINGS texts;
    for (const FPP_SYMBOL& a : node->attributes())
        texts.push_back(a.text());
    return texts;
}

// Keeps the order of the edges, which lets the tests check the sequence of a central node's
// fan-ins and fan-outs.
STRINGS l_names(const std::vector<FPP_RR_NODE*>& nodes)
{
    STRINGS names;
    for (const FPP_RR_NODE* n : nodes)
        names.push_back(n->name());
    return names;
}

// The simulator's journal, settings, promotion rules and assignments are process-wide, so what one
// test leaves behind would change the restrictions the next one gets.
class RefclkGen9 : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::journal().reset();
        sim::settings_clear();
        sim::promotion_rules_clear();
        sim::assignments_clear();
    }
    // Cleared again afterwards for tests in the same program that do not use this fixture.
    void TearDown() override
    {
        sim::assignments_clear();
        sim::promotion_rules_clear();
    }
};

// ---- Module ----

TEST_F(RefclkGen9, EveryFactoryCallMakesAnotherModuleWithItsOwnTrees)
{
    // Only the bench's module is given a device and built. The second one staying empty while the
    // first holds three records shows that the records belong to the module object and not to a
    // shared table.
    tree_bench t;
    std::unique_ptr<PCC_MODULE> other(CPLL::create_refclk_input_gen9_module());
    EXPECT_NE(other.get(), t.module.get());
    EXPECT_EQ(other->name(), "REFCLK_INPUT_GEN9");
    t.bench.base->create_device();
    t.module->create_device();
    EXPECT_EQ(t.module->reftree_insts().size(), 3u);
    EXPECT_TRUE(static_cast<REFCLK_INPUT_GEN9*>(other.get())->reftree_insts().empty());
}

// An unplaced atom is judged by its type alone. Once placed, its site counts too: a PLL on a UIB
// site is refused, and an IO96B site does not turn another atom into a PLL.
TEST_F(RefclkGen9, IsPllOverPlacedAndUnplacedAtoms)
{
    tree_bench t;
    const sim::gen9_device& d = t.bench.device;
    CDB_ATOM_NODE* lut = t.bench.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "lut");
    struct CASE {
        const char* what;
        bool pll;
        uint32_t site;   // sim::no_gid: unplaced
        bool expected;
    };
    const CASE cases[] = {
        {"unplaced PLL", true, sim::no_gid, true},
        {"PLL on an IO96B bank site", true, d.bank_pll_gid(0, 1), true},
        {"PLL on the IO96B fabric site", true, d.fabric_pll_gid(0), true},
        {"PLL on a UIB site", true, d.uib_pll_gid(0, 0), false},
        {"no PLL, unplaced", false, sim::no_gid, false},
        {"no PLL on an IO96B site", false, d.bank_pll_gid(0, 0), false},
    };
    for (const CASE& c : cases) {
        // The row index (&c - cases) makes the PLL names unique, p0 to p3, as they all go into one
        // netlist. The last two rows share the one lut atom, whose location is set anew on each
        // turn.
        CDB_ATOM_NODE* atom = c.pll ? t.bench.add_pll(std::string("p") + std::to_string(&c - cases), {}, true) : lut;
        atom->set_location(c.site == sim::no_gid ? 0 : DEV_ELEMENT_IOPLL, c.site);
        EXPECT_EQ(t.module->is_pll(atom), c.expected) << c.what;
    }
}

// ---- Device model ----

TEST_F(RefclkGen9, ARowOfThreeTreesGetsBufferMarksCentralNodesResourcesAndOneChain)
{
    tree_bench t;
    t.bench.base->create_device();
    EXPECT_TRUE(t.module->create_device());

    // The node of the six input buffers above each of the three IO96B PLLs, and no other.
    for (const char* pll : {"IOPLL_X10_Y10_T0", "IOPLL_X10_Y10_T1", "FBRPLL_X10_Y10"}) {
        EXPECT_EQ(l_attributes(t.node(std::string(pll) + "|REFCLK_BUFFERS")), STRINGS{"REFTREE_BUFFER"}) << pll;
        EXPECT_TRUE(l_attributes(t.node(std::string(pll) + "|REFCLK_TREES")).empty()) << pll;
        EXPECT_TRUE(l_attributes(t.node(std::string(pll) + "|REFCLK_MEET")).empty()) << pll;
    }
    // Counting over the whole device catches marks on nodes that the loop above does not look at.
    size_t marked = 0;
    for (const FPP_RR_NODE* n : t.bench.fpp_device.rr_nodes())
        marked += n->has_attribute(FPP_SYMBOL::use("REFTREE_BUFFER"));
    EXPECT_EQ(marked, 3u);   // the UIB PLLs get none

    const auto& trees = t.module->reftree_insts();
    ASSERT_EQ(trees.size(), 3u);
    // The order follows the row "BNB" of the default parameters.
    const char* attribute[3] = {"REFTREE_BAL", "REFTREE_NOT_BAL", "REFTREE_BAL"};
    for (unsigned k = 0; k < 3; ++k) {
        // Trees stand two columns apart from X12 on, so k = 0, 1, 2 gives X12, X14 and X16.
        const std::string name = "REFTREE_X" + std::to_string(12 + 2 * k) + "_Y10";
        const REFCLK_TREE_INST& tree = *trees[k];
        ASSERT_NE(tree.location, nullptr);
        EXPECT_EQ(tree.location->name(), name);
        ASSERT_NE(tree.central_node, nullptr);
        EXPECT_EQ(tree.central_node->name(), "CENTRAL_NODE");
        EXPECT_EQ(l_attributes(tree.central_node), STRINGS{attribute[k]}) << name;
        EXPECT_EQ(l_names(tree.central_node->fanins()), (STRINGS{name + "|BTM_IN", name + "|TP_IN", name + "|SELF_IN"}));
        EXPECT_EQ(l_names(tree.central_node->fanouts()),
                  (STRINGS{name + "|BTM_OUT", name + "|TP_OUT", name + "|SELF_OUT"}));
        ASSERT_EQ(tree.input_gids.size(), 3u);
        // Every input gid must lead back to the same record, since this map is how a tree is found
        // from one of its inputs.
        for (const unsigned gid : tree.input_gids)
            EXPECT_EQ(t.module->reftree_inputs().at(gid), trees[k]);
        // The resource name also carries Z, which the location name lacks, so it is taken from the
        // device's block. With a capacity of 1, a cell that requires this resource can sit on this
        // tree only, and no second one fits beside it.
        const sim::block* b = t.bench.device.find_block(t.bench.device.reftree_gid(0, k));
        const std::string resource = "ABSOLUTE_REFTREE_LOC_X" + std::to_string(b->x) + "_Y10_Z" + std::to_string(b->z);
        const FPP_RESOURCE* r = tree.location->resource(FPP_SYMBOL::use(resource));
        ASSERT_NE(r, nullptr) << resource;
        EXPECT_EQ(r->kind(), FPP_RESOURCE::CONSTANT);
        EXPECT_EQ(r->capacity(), 1);
        // A record has no atom and is no chain source until a route through its tree has been
        // processed.
        EXPECT_EQ(tree.atom, nullptr);
        EXPECT_FALSE(tree.is_chain_source);
    }
    // Three trees with three inputs (BTM, TP, SELF) make nine entries, so no gid is shared between
    // trees.
    EXPECT_EQ(t.module->reftree_inputs().size(), 9u);
    // The records form one doubly linked row in the order of X, with null at both ends.
    EXPECT_EQ(trees[0]->prev, nullptr);
    EXPECT_EQ(trees[0]->next, trees[1]);
    EXPECT_EQ(trees[1]->prev, trees[0]);
    EXPECT_EQ(trees[1]->next, trees[2]);
    EXPECT_EQ(trees[2]->prev, trees[1]);
    EXPECT_EQ(trees[2]->next, nullptr);
}

TEST_F(RefclkGen9, ASecondDeviceBuildStartsAfreshInsteadOfKeepingRecordsOfTheOldModel)
{
    tree_bench t;
    t.bench.base->create_device();
    t.module->create_device();
    const auto first = t.module->reftree_insts();
    // A new model, as the host hands every build.
    FPP_DEVICE fresh;
    // Both modules let go of the old model before either gets the new one, and the base builds
    // first again.
    t.bench.base->set_device(nullptr);
    t.module->set_device(nullptr);
    t.bench.base->set_device(&fresh);
    t.module->set_device(&fresh);
    t.bench.base->create_device();
    EXPECT_TRUE(t.module->create_device());
    ASSERT_EQ(t.module->reftree_insts().size(), 3u);
    // Three records alone could still be the old ones. The location's device shows that they were
    // made from the new model, and the nine inputs below show that the map was not added to.
    EXPECT_EQ(t.module->reftree_insts()[0]->location->device(), &fresh);
    EXPECT_EQ(t.module->reftree_insts()[0]->next, t.module->reftree_insts()[1]);
    EXPECT_EQ(t.module->reftree_inputs().size(), 9u);
    // The local model is destroyed before the bench, so both modules are pointed back at the
    // bench's own device while it still exists.
    t.bench.base->set_device(nullptr);
    t.module->set_device(nullptr);
    t.bench.base->set_device(&t.bench.fpp_device);
    t.module->set_device(&t.bench.fpp_device);
}

// Each row changes one thing in an otherwise valid device, so the expected text belongs to that
// change alone. The lambdas capture nothing and therefore convert to plain function pointers.
TEST_F(RefclkGen9, BrokenDevicesEndInTheInternalErrorOfTheirFault)
{
    struct CASE {
        const char* what;
        void (*change)(sim::gen9_params&);
        const char* error;
    };
    const CASE cases[] = {
        {"five buffers", [](sim::gen9_params& p) { p.reftree_buffers = 5; }, "Did not find exactly 6 input buffers"},
        {"three tree outputs", [](sim::gen9_params& p) { p.reftree_taps = {"S0", "S1", "S2"}; },
         "Did not find exactly 4 connections to reftree atoms"},
        {"no core", [](sim::gen9_params& p) { p.reftree_core = false; }, "Did not find a connection to the core"},
        {"tree node first, no core", [](sim::gen9_params& p) {
             // The same missing core as in the row before, but with the tree node ahead of the
             // buffer: the check must not depend on the order of the connections.
             p.reftree_core = false;
             p.reftree_buffer_first = false;
         },
         "Did not find a connection to the core"},
        {"no multi-fan-in node in reach", [](sim::gen9_params& p) { p.reftree_mux_depth = 5; },
         "Could not find a routing node that connects to 6 input buffers. Could not add REFTREE_BUFFER attribute"},
        {"two next trees", [](sim::gen9_params& p) { p.reftree_double_next = true; },
         "next_reftree_gid_vec.size() <= 1"},
        {"a next tree in another row", [](sim::gen9_params& p) { p.reftree_cross_row = true; }, "cur_y == next_y"},
    };
    for (const CASE& c : cases) {
        sim::gen9_params p = l_params();
        c.change(p);
        // The error leaves create_device half done, so every row gets a bench of its own.
        tree_bench t(p);
        t.bench.base->create_device();
        EXPECT_EQ(internal_error_of([&] { t.module->create_device(); }), c.error) << c.what;
    }
    // Within reach and in either order the node passes.
    for (const unsigned depth : {0u, 4u})
        for (const bool buffer_first : {true, false}) {
            // Depth 4 is the last that passes, as the row with depth 5 above ends in an error.
            // Together they fix how far the search for the node with six fan-ins goes.
            sim::gen9_params p = l_params();
            p.reftree_mux_depth = depth;
            p.reftree_buffer_first = buffer_first;
            tree_bench t(p);
            t.bench.base->create_device();
            EXPECT_EQ(internal_error_of([&] { t.module->create_device(); }), "") << depth << " " << buffer_first;
        }
}

// ---- Restrictions, first pass ----

TEST_F(RefclkGen9, FirstPassRestrictionsFollowTheDriverAndTheSharingOption)
{
    // What drives REF_CLK0: a clock pin's input buffer, another PLL, a lut, or nothing.
    enum DRIVER { BUFFER, PLL, OTHER, NONE };
    struct CASE {
        DRIVER driver;
        int option;   // -1: none
        unsigned kind;
        STRINGS ref_clk0;
    };
    // A restriction names what the port is kept off, so the lists read as exclusions. Keeping off
    // unbalanced trees and the direct buffer node leaves only balanced trees; keeping off the
    // buffer node alone leaves any tree; keeping off both kinds of tree leaves only the direct
    // way.
    const STRINGS balanced{"REFTREE_NOT_BAL", "REFTREE_BUFFER"};
    const STRINGS any{"REFTREE_BUFFER"};
    const STRINGS direct{"REFTREE_NOT_BAL", "REFTREE_BAL"};
    // For a buffer, option 33 gives balanced and 450 any tree, but only with some connection
    // kinds: with kinds 2 and 31 both fall back to direct. Option 163 or none gives direct, and 7
    // gives no restriction. Behind another PLL the option does not matter: 163 and none both give
    // any tree. A lut or an open input gets nothing on this port.
    const CASE cases[] = {
        {BUFFER, 33, 0, balanced},  {BUFFER, 450, 0, any},    {BUFFER, 163, 0, direct}, {BUFFER, -1, 0, direct},
        {BUFFER, 7, 0, {}},         {BUFFER, 33, 1, balanced}, {BUFFER, 33, 3, balanced}, {BUFFER, 450, 4, any},
        {BUFFER, 33, 2, direct},    {BUFFER, 450, 31, direct}, {PLL, 163, 0, any},      {PLL, -1, 9, any},
        {OTHER, 33, 0, {}},         {NONE, 33, 0, {}},
    };
    for (const CASE& c : cases) {
        tree_bench t;
        CDB_ATOM_NODE* pll = t.bench.add_pll("pll");
        if (c.driver == BUFFER) {
            t.bench.add_clock_pin("clk", pll, DB_IPORT_REF_CLK0);
        } else if (c.driver == PLL) {
            CDB_ATOM_NODE* up = t.bench.add_pll("up", {{"CASCADE_MODE", "CASCADE_MODE_UPSTREAM"}});
            t.bench.netlist.connect(up, DB_OPORT_OUT_CLK, 1, pll, DB_IPORT_REF_CLK0, 0);
        } else if (c.driver == OTHER) {
            CDB_ATOM_NODE* lut = t.bench.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "lut");
            t.bench.netlist.connect(lut, DB_OPORT_COMBOUT, 0, pll, DB_IPORT_REF_CLK0, 0);
        }
        // The kind is set on the input term itself, which is there even when nothing drives it, as
        // in the row without a driver.
        pll->get_input_term_by_type(DB_IPORT_REF_CLK0, 0)->set_connection_kind(c.kind);
        if (c.option >= 0)
            sim::assignment_set(pll->get_instance_name(), 1277, c.option);
        t.bench.base->create_device();
        t.module->create_device();
        t.bench.base_design();
        EXPECT_TRUE(t.module->create_design());
        STRINGS on0, on1;
        // The restrictions are split by port, and a port other than the two reference clocks fails
        // the test.
        for (const FPP_PORT_RESTRICTION& r : t.bench.cell(pll)->port_restrictions()) {
            EXPECT_EQ(r.mode, 0);
            (r.port.text() == "IPORT_REF_CLK0" ? on0 : on1).push_back(r.attribute.text());
            if (r.port.text() != "IPORT_REF_CLK0") {
                EXPECT_EQ(r.port.text(), "IPORT_REF_CLK1");
            }
        }
        const std::string what = "driver " + std::to_string(c.driver) + " option " + std::to_string(c.option) +
                                 " kind " + std::to_string(c.kind);
        EXPECT_EQ(on0, c.ref_clk0) << what;
        // REF_CLK1 is never connected here, yet it gets the direct restriction whatever the
        // driver, option or kind of REF_CLK0.
        EXPECT_EQ(on1, direct) << what;
    }
}

// A buffer driver with option 33 would give the balanced restriction on an IO96B site. On the UIB
// site the cell gets nothing at all, not even the direct restriction that REF_CLK1 has otherwise,
// in line with is_pll refusing such a site.
TEST_F(RefclkGen9, APllOnASiteOfAnotherKindGetsNoRestriction)
{
    tree_bench t;
    CDB_ATOM_NODE* pll = t.bench.add_pll("pll");
    t.bench.add_clock_pin("clk", pll, DB_IPORT_REF_CLK0);
    sim::assignment_set(pll->get_instance_name(), 1277, 33);
    // The site has to be set before create_design, which makes the restrictions.
    pll->set_location(DEV_ELEMENT_IOPLL, t.bench.device.uib_pll_gid(0, 0));
    t.bench.base->create_device();
    t.module->create_device();
    t.bench.base_design();
    t.module->create_design();
    EXPECT_TRUE(t.bench.cell(pll)->port_restrictions().empty());
}

// ---- The whole run: insertion and the second pass ----

class RefclkGen9Run : public RefclkGen9 {
protected:
    // Hands the four modules to the environment and lets the placement run call their stages,
    // instead of calling them by hand as the tests above do. The tree module is registered last,
    // matching the base-first order used there.
    sim::placement_result run(gen9_bench& bench, const sim::placement_options& options)
    {
        PCC_ENV::get()->register_module(CIO::create_gen9_module());
        PCC_ENV::get()->register_module(CPLL::create_common_gen9_module());
        PCC_ENV::get()->register_module(CPLL::create_io96_gen9_module());
        PCC_ENV::get()->register_module(CPLL::create_refclk_input_gen9_module());
        return sim::placement_run(*bench.netlist.top(), options);
    }

    // The result comes in the order of the netlist walk, which need not be the order along the
    // chain. Tests that need the chain order follow the connections instead.
    static std::vector<CDB_ATOM_NODE*> trees_of(gen9_bench& bench)
    {
        std::vector<CDB_ATOM_NODE*> trees;
        for (CDB_ATOM_NODE* a : bench.netlist.top()->nodes(CDB_TRAVERSE_HIERARCHY))
            if (a->get_basic_type() == CDB_ATOM_BASIC_TYPE_REFTREE_BAL)
                trees.push_back(a);
        return trees;
    }
    // Parameter names are looked up within a namespace, so the plain name alone would not find the
    // value.
    static unsigned uint_of(CDB_ATOM_NODE* a, const char* name)
    {
        return CDB_ATOM_DYNAMIC::of(a)->get_uint_parameter_value(ZSYM::use(ZSYM::use_namespace(zsym_get_debug_string(7)), name));
    }
    // A parameter that is not set reads as an empty string, so a comparison fails with a readable
    // message instead of using a null symbol.
    static std::string mode_of(CDB_ATOM_NODE* a)
    {
        const ZSYM v = CDB_ATOM_DYNAMIC::of(a)->get_enum_parameter_value(
            ZSYM::use(ZSYM::use_namespace(zsym_get_debug_string(7)), "MODE"));
        return v.is_null() ? "" : v.name();
    }
    // Follows bit 0 of the input port back to the atom that drives it, across hierarchy borders.
    static CDB_ATOM_NODE* driver(CDB_ATOM_NODE* a, DB_INPUT_PORT_TYPE port)
    {
        return CUT_ATOM_UTIL::get_atom_via_atom_iterm(a, port, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY);
    }
};

// With option 450 the PLL is kept off the direct buffer node, so the first placement has to route
// through trees. Each tree the route passes then becomes an atom in the netlist, and a second pass
// places these atoms.
TEST_F(RefclkGen9Run, ARouteThroughTwoChainedTreesGetsTwoNumberedAtoms)
{
    // The first tree's outputs reach the PLL only through the second tree.
    sim::gen9_params p = l_params("BBB");
    p.reftree_taps = {"S1", "S2", "B2", "T2"};
    gen9_bench bench(p);
    CDB_ATOM_NODE* pll = bench.add_pll("pll");
    CDB_ATOM_NODE* ibuf = bench.add_clock_pin("clk", pll, DB_IPORT_REF_CLK0);
    sim::assignment_set(pll->get_instance_name(), 1277, 450);
    sim::placement_options options;
    // Fixing the pad and the PLL fixes the trees between them, which makes the locations checked
    // below predictable.
    options.location_constraints = {{"clk_pad", "P0X10Y10"}, {"pll", "IOPLL_X10_Y10_T0"}};
    const sim::placement_result result = run(bench, options);
    ASSERT_TRUE(result.ok) << result.failed_stage << " " << result.error;

    const std::vector<CDB_ATOM_NODE*> trees = trees_of(bench);
    ASSERT_EQ(trees.size(), 2u);
    CDB_ATOM_NODE* t1 = driver(pll, DB_IPORT_REF_CLK0);
    ASSERT_NE(t1, nullptr);
    ASSERT_EQ(t1->get_basic_type(), CDB_ATOM_BASIC_TYPE_REFTREE_BAL);
    // Of the two atoms, the one that does not drive the PLL must be the first in the chain.
    CDB_ATOM_NODE* t0 = t1 == trees[0] ? trees[1] : trees[0];
    // buffer -> first tree -> (BTM) second tree -> PLL
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_atom_oterm(t0, DB_OPORT_BTM_CLK_BIDIR_OUT, 0, nullptr, CDB_TRAVERSE_HIERARCHY),
              t1);
    EXPECT_EQ(driver(t1, DB_IPORT_BTM_CLK_BIDIR_IN), t0);
    // The buffer may enter the first tree by its bottom or its self input, so the test accepts
    // either.
    EXPECT_TRUE(driver(t0, DB_IPORT_BTM_CLK_BIDIR_IN) == ibuf || driver(t0, DB_IPORT_SELF_CLK_IN) == ibuf);
    // WIDTH is the number of atoms in the chain, SOURCE the position of the last atom fed from
    // outside it, and INDEX the atom's own position, counted from 1. The buffer enters at the
    // first atom only, so both atoms have WIDTH 2 and SOURCE 1, with INDEX 1 and 2.
    EXPECT_EQ(uint_of(t0, "WIDTH"), 2u);
    EXPECT_EQ(uint_of(t1, "WIDTH"), 2u);
    EXPECT_EQ(uint_of(t0, "SOURCE"), 1u);
    EXPECT_EQ(uint_of(t1, "SOURCE"), 1u);
    EXPECT_EQ(uint_of(t0, "INDEX"), 1u);
    EXPECT_EQ(uint_of(t1, "INDEX"), 2u);
    // Option 450 accepts any tree, so the mode is direct although this row has only balanced
    // trees: the mode follows the PLL's option, not the kind of tree.
    EXPECT_EQ(mode_of(t0), "MODE_DIRECT");
    EXPECT_EQ(mode_of(t1), "MODE_DIRECT");

    // The second pass: a cell per atom pinned to its tree, the PLL and tree inputs kept off the
    // central nodes, and placed again.
    ASSERT_TRUE(result.second_pass);
    EXPECT_EQ(result.second_pass_cells.size(), 2u);
    // Cells carry the atom's id as their payload, which is how the new atoms are matched to their
    // cells.
    const FPP_CELL* c0 = result.design->cell_with_payload(t0->get_id());
    const FPP_CELL* c1 = result.design->cell_with_payload(t1->get_id());
    EXPECT_EQ(std::set<const FPP_CELL*>(result.second_pass_cells.begin(), result.second_pass_cells.end()),
              (std::set<const FPP_CELL*>{c0, c1}));
    // The first placement's route passed both trees' central nodes.
    ASSERT_EQ(result.first_pass_routes.size(), 1u);
    ASSERT_EQ(result.first_pass_routes[0].second.size(), 1u);
    // The number of central nodes on the route equals the number of atoms inserted: two trees
    // passed, two atoms.
    EXPECT_EQ(std::count_if(result.first_pass_routes[0].second[0].begin(), result.first_pass_routes[0].second[0].end(),
                            [](const FPP_RR_NODE* n) { return n->name() == "CENTRAL_NODE"; }),
              2);
    ASSERT_NE(c0, nullptr);
    ASSERT_NE(c1, nullptr);
    ASSERT_NE(c0->location(), nullptr);
    // Tree k stands at X = 12 + 2k, so the first atom is on tree 0 and the second on tree 1, the
    // trees that the first route used.
    EXPECT_EQ(c0->location()->name(), "REFTREE_X12_Y10");
    EXPECT_EQ(c1->location()->name(), "REFTREE_X14_Y10");
    const sim::block* b0 = bench.device.find_block(bench.device.reftree_gid(0, 0));
    // The cell asks for one unit of a resource that only its tree offers, which pins it there in
    // the second pass.
    EXPECT_EQ(gen9_requirement_texts(c0), STRINGS{"ABSOLUTE_REFTREE_LOC_X12_Y10_Z" + std::to_string(b0->z) + " x1"});
    const FPP_CELL* pll_cell = result.design->cell_with_payload(pll->get_id());
    // Now that the trees are atoms, a route must end at a tree atom's input and start again at its
    // output. Keeping the inputs off both kinds of central node stops the router from running
    // through a tree a second time.
    for (const char* attribute : {"REFTREE_NOT_BAL", "REFTREE_BAL"}) {
        EXPECT_TRUE(pll_cell->has_port_restriction(FPP_SYMBOL::use("IPORT_REF_CLK0"), FPP_SYMBOL::use(attribute)));
        for (const char* port : {"I_BTM_CLK_BIDIR_IN[0]", "I_TP_CLK_BIDIR_IN[0]", "I_SELF_CLK_IN[0]"})
            EXPECT_TRUE(c1->has_port_restriction(FPP_SYMBOL::use(port), FPP_SYMBOL::use(attribute))) << port;
    }
}

// PLL A accepts any tree (450) and PLL B only balanced ones (33). Both routes pass the same tree,
// and the stricter need decides its mode.
TEST_F(RefclkGen9Run, TwoPllsSharingATreeShareItsAtomAndABalancedOneMakesItBalanced)
{
    gen9_bench bench(l_params("BNB"));
    CDB_ATOM_NODE* a = bench.add_pll("pll_a");
    CDB_ATOM_NODE* b = bench.add_pll("pll_b");
    CDB_ATOM_NODE* ibuf = bench.add_clock_pin("clk", a, DB_IPORT_REF_CLK0);
    // The same buffer output drives both PLLs, so this is one clock net with two sinks.
    bench.netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, b, DB_IPORT_REF_CLK0, 0);
    sim::assignment_set(a->get_instance_name(), 1277, 450);
    sim::assignment_set(b->get_instance_name(), 1277, 33);
    sim::placement_options options;
    // PLL B's bank has other buffers: pad 0 of bank 0 reaches it only through a tree.
    options.location_constraints = {{"clk_pad", "P0X10Y10"}, {"pll_a", "IOPLL_X10_Y10_T0"},
                                    {"pll_b", "IOPLL_X10_Y10_T1"}};
    const sim::placement_result result = run(bench, options);
    ASSERT_TRUE(result.ok) << result.failed_stage << " " << result.error;
    const std::vector<CDB_ATOM_NODE*> trees = trees_of(bench);
    // The second route must reuse the atom made for the first. Two atoms for one tree could not be
    // placed, as its location resource has a capacity of 1.
    ASSERT_EQ(trees.size(), 1u);
    EXPECT_EQ(driver(a, DB_IPORT_REF_CLK0), trees[0]);
    EXPECT_EQ(driver(b, DB_IPORT_REF_CLK0), trees[0]);
    EXPECT_EQ(mode_of(trees[0]), "MODE_BALANCED");
    // A chain of one atom: width, index and source are all 1, no matter how many PLLs it feeds.
    EXPECT_EQ(uint_of(trees[0], "WIDTH"), 1u);
    EXPECT_EQ(uint_of(trees[0], "INDEX"), 1u);
    EXPECT_EQ(uint_of(trees[0], "SOURCE"), 1u);
    EXPECT_EQ(result.design->cell_with_payload(trees[0]->get_id())->location()->name(), "REFTREE_X12_Y10");
}

// Option 163 keeps the PLL off both kinds of tree, and the pad belongs to the PLL's own bank, so
// the buffer reaches it directly. With no atom inserted there is nothing to place again.
TEST_F(RefclkGen9Run, NoTreeOnTheRouteChangesNothingAndRunsNoSecondPass)
{
    gen9_bench bench(l_params("BNB"));
    CDB_ATOM_NODE* pll = bench.add_pll("pll");
    CDB_ATOM_NODE* ibuf = bench.add_clock_pin("clk", pll, DB_IPORT_REF_CLK0);
    sim::assignment_set(pll->get_instance_name(), 1277, 163);
    sim::placement_options options;
    options.location_constraints = {{"clk_pad", "P0X10Y10"}, {"pll", "IOPLL_X10_Y10_T0"}};
    const sim::placement_result result = run(bench, options);
    ASSERT_TRUE(result.ok) << result.failed_stage << " " << result.error;
    EXPECT_TRUE(trees_of(bench).empty());
    EXPECT_EQ(driver(pll, DB_IPORT_REF_CLK0), ibuf);
    EXPECT_FALSE(result.second_pass);
}

// Option 33 keeps the PLL off unbalanced trees and off the direct buffer node. Without a balanced
// tree in the row no way is left, and this shows only when placement looks for a route, not in the
// design stage.
TEST_F(RefclkGen9Run, ABalancedOnlyPllOnABankWithoutBalancedReachFails)
{
    // Every tree unbalanced: a balanced-only PLL has no route.
    gen9_bench bench(l_params("NNN"));
    CDB_ATOM_NODE* pll = bench.add_pll("pll");
    bench.add_clock_pin("clk", pll, DB_IPORT_REF_CLK0);
    sim::assignment_set(pll->get_instance_name(), 1277, 33);
    sim::placement_options options;
    options.location_constraints = {{"clk_pad", "P0X10Y10"}, {"pll", "IOPLL_X10_Y10_T0"}};
    const sim::placement_result result = run(bench, options);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failed_stage, "placement");
}

} // namespace

namespace {

// ---- Chain numbering ----

TEST_F(RefclkGen9, ChainNumberingCountsJoinedAtomsAndTakesTheLastChainSource)
{
    // Neighbouring records are always linked by prev and next. joined_to_next says whether their
    // atoms are also connected in the netlist, and only that makes them one chain.
    struct CASE {
        const char* what;
        std::vector<bool> has_atom, source, joined_to_next;   // per record; joined: to the next record
        std::vector<int> width, src, index;                   // per record; 0: no parameters
    };
    // In the second row the first and third of three joined atoms are sources: all three get WIDTH
    // 3, and SOURCE is 3 because the later source replaces the earlier one. In the third row the
    // records are linked but the atoms are not joined, so both start again with 1, 1, 1.
    const CASE cases[] = {
        {"two joined, first a source", {true, true}, {true, false}, {true, false}, {2, 2}, {1, 1}, {1, 2}},
        {"three joined, sources first and last", {true, true, true}, {true, false, true}, {true, true, false},
         {3, 3, 3}, {3, 3, 3}, {1, 2, 3}},
        {"not joined: two chains", {true, true}, {true, true}, {false, false}, {1, 1}, {1, 1}, {1, 1}},
        {"a record without atom ends the chain", {true, false, true}, {true, false, true}, {false, false, false},
         {1, 0, 1}, {1, 0, 1}, {1, 0, 1}},
    };
    for (const CASE& c : cases) {
        sim::netlist_builder netlist;
        std::vector<std::shared_ptr<REFCLK_TREE_INST>> trees;
        for (size_t i = 0; i < c.has_atom.size(); ++i) {
            auto t = std::make_shared<REFCLK_TREE_INST>();
            if (c.has_atom[i])
                t->atom = netlist.add_atom(CDB_ATOM_REFTREE_BAL_ENUM, "t" + std::to_string(i));
            t->is_chain_source = c.source[i];
            if (!trees.empty()) {
                t->prev = trees.back();
                trees.back()->next = t;
            }
            trees.push_back(t);
        }
        // Only pairs in which both records have an atom are marked as joined, so the connection
        // never meets a null atom.
        for (size_t i = 0; i + 1 < trees.size(); ++i)
            if (c.joined_to_next[i])
                netlist.connect(trees[i]->atom, DB_OPORT_BTM_CLK_BIDIR_OUT, 0, trees[i + 1]->atom,
                                DB_IPORT_BTM_CLK_BIDIR_IN, 0);
        REFTREE_UTIL::l_set_inserted_reftree_atom_params(trees);
        const ZSYM ns = ZSYM::use_namespace(zsym_get_debug_string(7));
        for (size_t i = 0; i < trees.size(); ++i) {
            // The zeros in the table stand for such records and are not compared.
            if (trees[i]->atom == nullptr)
                continue;
            const CDB_ATOM_DYNAMIC* d = CDB_ATOM_DYNAMIC::of(trees[i]->atom);
            EXPECT_EQ(int(d->get_uint_parameter_value(ZSYM::use(ns, "WIDTH"))), c.width[i]) << c.what << " " << i;
            EXPECT_EQ(int(d->get_uint_parameter_value(ZSYM::use(ns, "SOURCE"))), c.src[i]) << c.what << " " << i;
            EXPECT_EQ(int(d->get_uint_parameter_value(ZSYM::use(ns, "INDEX"))), c.index[i]) << c.what << " " << i;
        }
        // The records own each other through prev and next. Without breaking these cycles their
        // shared pointers would never free them.
        for (auto& t : trees) {
            t->prev.reset();
            t->next.reset();
        }
    }
}

// The two atoms are joined, which gives a width of 2, but neither record is marked as a chain
// source, so the source position stays 0 and the check on both values fails.
TEST_F(RefclkGen9, AChainWithoutSourceIsAnInternalError)
{
    sim::netlist_builder netlist;
    auto a = std::make_shared<REFCLK_TREE_INST>();
    auto b = std::make_shared<REFCLK_TREE_INST>();
    a->atom = netlist.add_atom(CDB_ATOM_REFTREE_BAL_ENUM, "a");
    b->atom = netlist.add_atom(CDB_ATOM_REFTREE_BAL_ENUM, "b");
    a->next = b;
    b->prev = a;
    netlist.connect(a->atom, DB_OPORT_TP_CLK_BIDIR_OUT, 0, b->atom, DB_IPORT_TP_CLK_BIDIR_IN, 0);
    std::vector<std::shared_ptr<REFCLK_TREE_INST>> trees{a, b};
    EXPECT_EQ(internal_error_of([&] { REFTREE_UTIL::l_set_inserted_reftree_atom_params(trees); }),
              "width > 0 && source > 0");
    // Breaks the ownership cycle between the two records so that they can be freed.
    a->next.reset();
    b->prev.reset();
}

// ---- Insertion on given paths ----

TEST_F(RefclkGen9, ATreeAtTheEndOfARouteIsAnInternalErrorAndARouteWithoutTreeChangesNothing)
{
    // A tree on a path takes three nodes in a row: its input feeder, its central node and one of
    // its outputs. Three benches are used because an insertion that ended in an error may leave
    // its module and netlist partly changed.
    tree_bench t;
    CDB_ATOM_NODE* pll = t.bench.add_pll("pll");
    CDB_ATOM_NODE* ibuf = t.bench.add_clock_pin("clk", pll, DB_IPORT_REF_CLK0);
    t.bench.base->create_device();
    t.module->create_device();
    t.bench.base_design();
    FPP_RR_NODE* feeder = t.node("REFTREE_X12_Y10|SELF_IN");
    FPP_RR_NODE* central = t.module->reftree_insts()[0]->central_node;
    FPP_RR_NODE* out = t.node("REFTREE_X12_Y10|SELF_OUT");
    FPP_RR_NODE* meet = t.node("IOPLL_X10_Y10_T0|REFCLK_MEET");
    // No tree node: nothing happens.
    t.module->insert_reftree_atoms_into_refclk_path({t.node("IOPLL_X10_Y10_T0|REFCLK_BUFFERS"), meet}, ibuf, pll);
    EXPECT_TRUE(t.module->inserted_reftree_atoms().empty());
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_atom_iterm(pll, DB_IPORT_REF_CLK0, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY),
              ibuf);
    // A tree feeder second to last, and last.
    const std::string error = "(node_it + 1) != path.end() && (node_it + 2) != path.end()";
    // From the feeder, one step on is the central node and two steps on is the end of the path, so
    // the second half of the condition fails.
    EXPECT_EQ(internal_error_of([&] { t.module->insert_reftree_atoms_into_refclk_path({feeder, central}, ibuf, pll); }),
              error);
    tree_bench u;
    CDB_ATOM_NODE* pll2 = u.bench.add_pll("pll");
    CDB_ATOM_NODE* ibuf2 = u.bench.add_clock_pin("clk", pll2, DB_IPORT_REF_CLK0);
    u.bench.base->create_device();
    u.module->create_device();
    u.bench.base_design();
    // With the feeder as the only node, the first half already fails: one step on is the end.
    EXPECT_EQ(internal_error_of([&] {
                  u.module->insert_reftree_atoms_into_refclk_path({u.node("REFTREE_X12_Y10|SELF_IN")}, ibuf2, pll2);
              }),
              error);
    // A whole pass through the tree: buffer -> tree (SELF in, SELF out) -> PLL.
    tree_bench v;
    CDB_ATOM_NODE* pll3 = v.bench.add_pll("pll");
    CDB_ATOM_NODE* ibuf3 = v.bench.add_clock_pin("clk", pll3, DB_IPORT_REF_CLK0);
    v.bench.base->create_device();
    v.module->create_device();
    v.bench.base_design();
    // The feeder tells which input of the tree is used and the node after the central node which
    // output. Here both are SELF, so the buffer is connected to the self input and the PLL to the
    // self output.
    v.module->insert_reftree_atoms_into_refclk_path(
        {v.node("REFTREE_X12_Y10|SELF_IN"), v.module->reftree_insts()[0]->central_node, v.node("REFTREE_X12_Y10|SELF_OUT"),
         v.node("IOPLL_X10_Y10_T0|REFCLK_TREES")},
        ibuf3, pll3);
    ASSERT_EQ(v.module->inserted_reftree_atoms().size(), 1u);
    CDB_ATOM_NODE* tree = v.module->inserted_reftree_atoms()[0].first;
    // The tree is fed by the buffer and not by another tree, which makes it a chain source, the
    // mark that the chain numbering needs.
    EXPECT_TRUE(v.module->reftree_insts()[0]->is_chain_source);
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_atom_iterm(tree, DB_IPORT_SELF_CLK_IN, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY),
              ibuf3);
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_atom_iterm(pll3, DB_IPORT_REF_CLK0, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY),
              tree);
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_atom_oterm(tree, DB_OPORT_SELF_CLK_OUT, 0, nullptr, CDB_TRAVERSE_HIERARCHY),
              pll3);
    (void)out;
}

// The first post-processing switches the module to its second-pass behaviour, even when no atom
// was inserted. From then on create_design ignores the sharing option.
TEST_F(RefclkGen9, AfterPostProcessingTheDesignStageSetsThePostPlacementRestrictionsAndASecondPostProcessDoesNothing)
{
    tree_bench t;
    CDB_ATOM_NODE* pll = t.bench.add_pll("pll");
    t.bench.add_clock_pin("clk", pll, DB_IPORT_REF_CLK0);
    sim::assignment_set(pll->get_instance_name(), 1277, 450);
    t.bench.base->create_device();
    t.module->create_device();
    t.bench.base_design();
    // Unplaced cells have no reference-clock links to follow: nothing is inserted.
    EXPECT_TRUE(t.module->post_process_legal_placement());
    EXPECT_TRUE(t.module->reftree_atoms_inserted());
    // The flag is already set here, so the second call must return true without touching the
    // netlist, which the equal atom count shows.
    const size_t atoms = t.bench.netlist.top()->get_atom_count();
    EXPECT_TRUE(t.module->post_process_legal_placement());
    EXPECT_EQ(t.bench.netlist.top()->get_atom_count(), atoms);
    // The same call before post-processing would give only REFTREE_BUFFER for option 450. Now it
    // gives the two tree attributes.
    EXPECT_TRUE(t.module->create_design());
    STRINGS on0;
    for (const FPP_PORT_RESTRICTION& r : t.bench.cell(pll)->port_restrictions())
        if (r.port.text() == "IPORT_REF_CLK0")
            on0.push_back(r.attribute.text());
    // The option's "any tree" is not set: the second pass keeps the PLL off every central node.
    EXPECT_EQ(on0, (STRINGS{"REFTREE_NOT_BAL", "REFTREE_BAL"}));
}

} // namespace

namespace {

// The output port of a tree is read from the symbol of the node after the central node. A symbol
// that does not name a known port must stop the insertion instead of connecting some other port.
TEST_F(RefclkGen9, APortSymbolOfAnotherShapeIsAClearInternalErrorNeverAWrongPort)
{
    tree_bench t;
    CDB_ATOM_NODE* pll = t.bench.add_pll("pll");
    CDB_ATOM_NODE* ibuf = t.bench.add_clock_pin("clk", pll, DB_IPORT_REF_CLK0);
    t.bench.base->create_device();
    t.module->create_device();
    t.bench.base_design();
    // The node after the central node is fed by the I/O cluster's "OPORT_BUFFEROUT" port node,
    // which reads back as no port kind.
    EXPECT_EQ(internal_error_of([&] {
                  // The path has the three nodes that a tree needs, so the check on the path's
                  // length passes and the error comes from the port alone.
                  t.module->insert_reftree_atoms_into_refclk_path(
                      {t.node("REFTREE_X12_Y10|SELF_IN"), t.module->reftree_insts()[0]->central_node,
                       t.node("IBUF_P0X10Y10|DB_OPORT_BUF_OUT[0]")},
                      ibuf, pll);
              }),
              "this->is_initialized()");
}

} // namespace
