// The generation-6 reference-clock module itself: the single-instance factory, what it tells the
// translator, when it is required, how it reads a failed placement, and what cleanup_design
// empties.
#include "refclk_test_support.h"

#include "sim/journal.h"

#include <cdb/cdb_atom_netlist.h>
#include <fpp/fpp_failure.h>
#include <pcc/pcc_env.h>
#include <pcc/pcc_translator.h>

#include <algorithm>
#include <functional>

namespace {

const char* const k_source = "periph/cpll/refclk_gen6";
// The text of the condition that fails when the factory is called while a module is still alive.
const char* const k_second_module = "s_refclk_input_gen6 == NULL";

// Follows the single slot through both ways of freeing it: deletion by the environment that owns
// the registered module, and a plain delete by the caller. After each of them the factory has to
// work again.
TEST(RefclkGen6Factory, OneModuleAtATimeAndAgainAfterDeletion)
{
    PCC_MODULE* first = CPLL::create_refclk_input_gen6_module();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<REFCLK_INPUT_GEN6*>(first), nullptr);
    EXPECT_EQ(first->name(), "REFCLK_INPUT_GEN6");
    // Equal addresses show that name() hands out a reference to one lasting string, so callers may
    // keep the reference while the module lives.
    EXPECT_EQ(&first->name(), &first->name());
    expect_internal_error([] { CPLL::create_refclk_input_gen6_module(); }, k_second_module, "CPLL", k_source);

    // The placement environment owns the module; once it deleted it the factory makes another.
    PCC_ENV::get()->register_module(first);
    PCC_ENV::get()->clear();
    PCC_MODULE* second = CPLL::create_refclk_input_gen6_module();
    ASSERT_NE(second, nullptr);
    // The guard has to hold for the second module too, not just for the first one made in the
    // program.
    expect_internal_error([] { CPLL::create_refclk_input_gen6_module(); }, k_second_module, "CPLL", k_source);
    delete second;
    PCC_MODULE* third = CPLL::create_refclk_input_gen6_module();
    EXPECT_NE(third, nullptr);
    // The slot is shared by the whole program, so a module left alive here would make a later
    // factory call fail.
    delete third;
}

TEST(RefclkGen6Module, TellsTheTranslatorItsTypeItsClockOutputAndTheGroupsDescription)
{
    // The object is only constructed and never called; the checks below read the translator
    // singleton, which is where its registrations have to show up.
    const REFCLK_INPUT_GEN6 module;
    const PCC_TRANSLATOR& t = PCC_TRANSLATOR::get();
    EXPECT_EQ(t.symbol(DEV_ELEMENT_REFCLK), FPP_SYMBOL("REFCLK_INPUT"));
    EXPECT_EQ(t.element(FPP_SYMBOL("REFCLK_INPUT")), DEV_ELEMENT_REFCLK);
    EXPECT_EQ(t.port_symbol(DB_OPORT_REFCLK_CLKOUT, 0), FPP_SYMBOL("CLKOUT"));
    EXPECT_EQ(t.type_description(FPP_SYMBOL("REFCLK_GROUP")), "I/O PLL reference clock network");
    for (const char* text : {"TYPE", "IO_CLUSTER", "REFCLK_GROUP", "REFCLK2LANE", "NUM_TILES", "REFCLK_INPUT_PIN",
                             "REFCLK_PLL_GROUP", "IN1", "IN2", "IN3", "OUT1", "OUT2", "OUT3", "UP", "DOWN", "CLKOUT",
                             "REF_CLKIN", "IO_CLKOUT", "W0", "W1", "W2", "W3", "N", "PLL_CASCADE_IN"}) {
        SCOPED_TRACE(text);
        // Lookup has to find each name already interned; the null symbol would mean that the name
        // is unknown.
        EXPECT_NE(FPP_SYMBOL::lookup(text), FPP_SYMBOL::NULL_VALUE());
    }
}

TEST(RefclkGen6Module, ReadsItsThreeLoadTimeSettingsWhenTheLibraryLoads)
{
    // The journal still holds what was read when the program loaded the library, before any
    // module was made.
    struct CASE {
        const char* key;
        const char* default_value;
    };
    const CASE cases[] = {
        {"cpll_force_disable_refclk_network_previously_rewired", "off"},
        {"cpll_enable_emif_refclk_sharing", "on"},
        {"refclk_dump_connection_created", "off"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.key);
        const auto& reads = sim::journal().settings;
        const auto it = std::find_if(reads.begin(), reads.end(), [&](const sim::setting_read& r) { return r.key == c.key; });
        // Asserted rather than expected, because the next lines dereference the iterator.
        ASSERT_NE(it, reads.end());
        EXPECT_EQ(it->form, "is_on_default");
        EXPECT_EQ(it->default_value, c.default_value);
        // The search above stops at the first read of the key, so the count is what shows that
        // there was no second one.
        EXPECT_EQ(std::count_if(reads.begin(), reads.end(), [&](const sim::setting_read& r) { return r.key == c.key; }),
                  1);
    }
}

// ---- is_required ----

class RefclkRequired : public testing::Test {
protected:
    // Builds a new probe for each call and attaches it to the fixture's current netlist, so no
    // answer depends on state left by an earlier one. Tests have to finish the netlist before they
    // call it.
    bool required()
    {
        REFCLK_PROBE module;
        module.attach_to_host(PCC_HOST_CONTEXT::for_current_device(netlist.top(), nullptr, nullptr));
        return module.is_required();
    }
    CDB_ATOM_NODE* pll(const std::string& name, CDB_ATOM_BLACKBOX* inside = nullptr)
    {
        return netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, name, inside);
    }
    CDB_ATOM_NODE* ibuf(const std::string& name) { return netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, name); }
    // The PLL drives a tile controller from its PHY-clock output: a memory interface's PLL.
    void drive_tile_ctrl(CDB_ATOM_NODE* p)
    {
        netlist.connect(p, DB_OPORT_IOPLL_PHOUT, 0, netlist.add_atom(CDB_ATOM_TILE_CTRL_ENUM, p->get_string_hpath() + "_tc"),
                        DB_IPORT_PHY_CLK_IN, 0);
    }
    sim::netlist_builder netlist;
};

TEST_F(RefclkRequired, AnEmptyNetlistOrNoneAtAllNeedsNoModule)
{
    // Two different situations: the first probe is attached to a netlist without atoms, the second
    // was never attached to a host at all.
    EXPECT_FALSE(required());
    REFCLK_PROBE module;
    EXPECT_FALSE(module.is_required());
}

TEST_F(RefclkRequired, APlainPllFedFromAClockPinNeedsNone)
{
    // This PLL drives no tile controller, so even an input buffer on its cascade input does not
    // call for the module.
    CDB_ATOM_NODE* p = pll("pll");
    netlist.connect(ibuf("clk_ibuf"), DB_OPORT_BUF_OUT, 0, p, DB_IPORT_REFCLK, 0);
    netlist.connect(ibuf("clk2_ibuf"), DB_OPORT_BUF_OUT, 0, p, DB_IPORT_PLL_CASCADE_IN, 0);
    EXPECT_FALSE(required());
}

TEST_F(RefclkRequired, AReferenceClockAtomAnywhereIsEnoughAlsoInsideABlackbox)
{
    // The atom sits two blackboxes deep, so a search of the top level or of one level below it
    // would miss it.
    CDB_ATOM_BLACKBOX* wrap = netlist.add_blackbox("wrap");
    CDB_ATOM_BLACKBOX* inner = netlist.add_blackbox("inner", wrap);
    netlist.add_atom(CDB_ATOM_REFCLK_INPUT_ENUM, "refclk", inner);
    EXPECT_TRUE(required());
}

TEST_F(RefclkRequired, AMemoryInterfacePllWithoutAReferenceClockAtom)
{
    struct CASE {
        const char* what;
        std::function<void(CDB_ATOM_NODE*)> feed;   // what drives the PLL's cascade input, or more
        bool required;
    };
    // The lambdas reach the fixture's netlist member through this, so they build into whatever
    // netlist the loop has just put there. In the last row the driven core reference clock turns
    // the answer to false, although the cascade input is fed exactly as in the first row.
    const CASE cases[] = {
        {"fed from an input buffer", [&](CDB_ATOM_NODE* p) {
             netlist.connect(ibuf("b"), DB_OPORT_BUF_OUT, 0, p, DB_IPORT_PLL_CASCADE_IN, 0);
         }, true},
        {"with nothing at its reference-clock input", [](CDB_ATOM_NODE*) {}, true},
        {"fed from a clock buffer", [&](CDB_ATOM_NODE* p) {
             netlist.connect(netlist.add_atom(CDB_ATOM_CLKBUF_ENUM, "cb"), DB_OPORT_BUF_OUT, 0, p,
                             DB_IPORT_PLL_CASCADE_IN, 0);
         }, false},
        {"with its core reference clock driven", [&](CDB_ATOM_NODE* p) {
             netlist.connect(ibuf("b"), DB_OPORT_BUF_OUT, 0, p, DB_IPORT_PLL_CASCADE_IN, 0);
             netlist.connect(ibuf("core"), DB_OPORT_BUF_OUT, 0, p, DB_IPORT_CORE_REFCLK, 0);
         }, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty netlist; a PLL left over from an earlier row could keep
        // the answer true.
        netlist = sim::netlist_builder();
        CDB_ATOM_NODE* p = pll("emif_pll");
        drive_tile_ctrl(p);
        c.feed(p);
        EXPECT_EQ(required(), c.required);
    }
}

TEST_F(RefclkRequired, APllDrivingATileControllerFromAnotherOutputIsNoMemoryInterfacePll)
{
    // Apart from the output port this is the first row of the table above, which needs the module,
    // so the port alone turns the answer to false.
    CDB_ATOM_NODE* p = pll("pll");
    netlist.connect(p, DB_OPORT_IOPLL_OUTCLK, 0, netlist.add_atom(CDB_ATOM_TILE_CTRL_ENUM, "tc"), DB_IPORT_PHY_CLK_IN,
                    0);
    netlist.connect(ibuf("b"), DB_OPORT_BUF_OUT, 0, p, DB_IPORT_PLL_CASCADE_IN, 0);
    EXPECT_FALSE(required());
}

TEST_F(RefclkRequired, APllFedFromAnotherPllsCascadeOutput)
{
    struct CASE {
        const char* what;
        DB_OUTPUT_PORT_TYPE from;
        bool required;
    };
    // The rows differ only in the output that drives the downstream PLL. Neither PLL drives a tile
    // controller, so the memory-interface rule cannot be what makes the first row true.
    const CASE cases[] = {
        {"the cascade output", DB_OPORT_PLL_CASCADE_OUT, true},
        {"an output clock is no cascade", DB_OPORT_IOPLL_OUTCLK, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        netlist = sim::netlist_builder();
        CDB_ATOM_NODE* up = pll("up");
        CDB_ATOM_NODE* down = pll("down");
        // The upstream PLL has an ordinary clock source of its own, which leaves the link between
        // the two PLLs as the only thing under test.
        netlist.connect(ibuf("b"), DB_OPORT_BUF_OUT, 0, up, DB_IPORT_REFCLK, 0);
        netlist.connect(up, c.from, 0, down, DB_IPORT_PLL_CASCADE_IN, 0);
        EXPECT_EQ(required(), c.required);
    }
}

TEST_F(RefclkRequired, ThePredicatesTakeOnlyPlls)
{
    // The probe is not attached to a host: the argument checks have to come before any use of the
    // design. Null fails the first check and a non-PLL atom the second, each with its own text.
    REFCLK_PROBE module;
    CDB_ATOM_NODE* buffer = ibuf("b");
    expect_internal_error([&] { module.is_emif_pll_without_refclk_input(nullptr); }, "pll_atom", "CPLL", k_source);
    expect_internal_error([&] { module.is_emif_pll_without_refclk_input(buffer); }, "pll_atom->is_iopll()");
    expect_internal_error([&] { module.is_pll_cascade_src_without_refclk_input(nullptr); }, "pll_atom");
    expect_internal_error([&] { module.is_pll_cascade_src_without_refclk_input(buffer); }, "pll_atom->is_iopll()");
}

TEST_F(RefclkRequired, ThePllsCascadeInputFedFromAReferenceClockAtomIsTaken)
{
    // The downstream PLL of a cascade that already has its reference-clock atom: the atom itself
    // makes the module required, and neither predicate holds for the PLL.
    CDB_ATOM_NODE* up = pll("up");
    CDB_ATOM_NODE* down = pll("down");
    CDB_ATOM_NODE* refclk = netlist.add_atom(CDB_ATOM_REFCLK_INPUT_ENUM, "refclk");
    netlist.connect(up, DB_OPORT_PLL_CASCADE_OUT, 0, refclk, DB_IPORT_PLL_CASCADE_IN, 0);
    netlist.connect(refclk, DB_OPORT_REFCLK_CLKOUT, 0, down, DB_IPORT_PLL_CASCADE_IN, 0);
    // Driving a tile controller makes the downstream PLL a memory interface's as well, so both
    // predicates have a reason to look at it and both must stop at the reference-clock atom on its
    // cascade input.
    drive_tile_ctrl(down);
    REFCLK_PROBE module;
    EXPECT_FALSE(module.is_pll_cascade_src_without_refclk_input(down));
    EXPECT_FALSE(module.is_emif_pll_without_refclk_input(down));
    EXPECT_TRUE(required());
}

// ---- user_error, cleanup_design, bins ----

TEST(RefclkGen6Module, AFailedLinkOfAGroupCellIsFlaggedAsTheModulesOwn)
{
    REFCLK_PROBE module;
    FPP_DESIGN design;
    FPP_CELL* group = design.create_cell(FPP_SYMBOL("REFCLK_GROUP"), "REFCLK_GRP", FPP_NO_PAYLOAD);
    FPP_CELL* pll = design.create_cell(FPP_SYMBOL("IOPLL"), "pll", FPP_NO_PAYLOAD);
    struct CASE {
        const char* what;
        int kind;
        FPP_CELL* cell;
        bool flag;
    };
    // The flag needs both a LINK failure and a cell of type REFCLK_GROUP; each of the middle rows
    // breaks one of the two. The last row has no cell, so the type may be read only after a null
    // check.
    const CASE cases[] = {
        {"a link of a group cell", FPP_FAILED_CONSTRAINT::LINK, group, true},
        {"a link of a PLL cell", FPP_FAILED_CONSTRAINT::LINK, pll, false},
        {"a requirement of a group cell", FPP_FAILED_CONSTRAINT::REQUIREMENT, group, false},
        {"a link reported for no cell", FPP_FAILED_CONSTRAINT::LINK, nullptr, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        FPP_FAILED_CONSTRAINT constraint;
        constraint.kind = c.kind;
        constraint.cell = c.cell;
        // A new override per case, since a flag set by the first row would otherwise carry over to
        // the rest.
        FPP_MSG_OVERRIDE override_message;
        module.user_error(constraint, override_message);
        EXPECT_EQ(override_message.flag(), c.flag);
        // The module only raises the flag; it supplies no message text, not even for its own group
        // cells.
        EXPECT_FALSE(override_message.has_message());
    }
}

TEST(RefclkGen6Module, CleanupDesignEmptiesThePerDesignStateAndKeepsTheRest)
{
    REFCLK_PROBE module;
    // The ids form one small design: input buffer 2 feeds reference-clock atom 7, and PLL 4 is
    // upstream of PLL 5. Every member gets content, so that what survives the cleanup can be told
    // from what was empty before.
    module.m_plls_needing_refclk_atom = {4, 5};
    module.m_refclk_atom_types = {{7, REFCLK_TYPE_EMIF_BALANCED}};
    module.m_ibuf_to_refclk_atoms = {{2, 7}};
    module.m_upstream_pll_to_downstream_pll_map = {{4, 5}};
    module.m_refclk_to_cascade_src_pll = {{7, 4}};
    module.m_refclk_networks.push_back(std::make_unique<REFCLK_NETWORK>());
    module.m_refclk_networks_built = true;
    module.m_previously_rewired = 0;
    // Leaves only the bins of the two cleanup calls below in the journal.
    sim::journal().reset();

    EXPECT_TRUE(module.cleanup_design());
    EXPECT_TRUE(module.m_plls_needing_refclk_atom.empty());
    EXPECT_TRUE(module.m_refclk_atom_types.empty());
    EXPECT_TRUE(module.m_ibuf_to_refclk_atoms.empty());
    EXPECT_TRUE(module.m_refclk_networks.empty());
    // The two cascade maps, the built mark and the rewired value outlive the cleanup, although the
    // network list itself is emptied.
    EXPECT_EQ(module.m_upstream_pll_to_downstream_pll_map.size(), 1u);
    EXPECT_EQ(module.m_refclk_to_cascade_src_pll.size(), 1u);
    EXPECT_TRUE(module.m_refclk_networks_built);
    EXPECT_EQ(module.m_previously_rewired, 0);
    // Without anything to empty it answers true all the same.
    EXPECT_TRUE(module.cleanup_design());

    const std::vector<sim::bin_event>& bins = sim::journal().bins;
    // Two calls, each with one opening and one closing event, make 4. The size is asserted first
    // because the entries are then read by index.
    ASSERT_EQ(bins.size(), 4u);
    EXPECT_TRUE(bins[0].open);
    EXPECT_EQ(bins[0].tag, "CPLL");
    EXPECT_EQ(bins[0].name, "REFCLK_INPUT_GEN6::cleanup_design");
    EXPECT_FALSE(bins[1].open);
    EXPECT_EQ(bins[1].name, "REFCLK_INPUT_GEN6::cleanup_design");
}

TEST(RefclkGen6Module, TheDesignStagesRunInTheirBinsAndAnswerTrue)
{
    // The memory-interface module interns the group symbols the design stage looks up.
    FPP_SYMBOL::use("EMIF_GROUP");
    FPP_SYMBOL::use("WIREDECK_GROUP");
    REFCLK_PROBE module;
    // The value before any scan is 2, distinct from the 0 that other tests set or expect.
    EXPECT_EQ(module.m_previously_rewired, 2);
    EXPECT_FALSE(module.m_refclk_networks_built);
    sim::journal().reset();
    EXPECT_TRUE(module.create_design());
    EXPECT_TRUE(module.pre_placement_legality_checks());
    const std::vector<sim::bin_event>& bins = sim::journal().bins;
    // Each stage adds an opening and a closing event, so the second stage's opening is entry 2.
    // The empty list of open bins then shows that both were closed again.
    ASSERT_EQ(bins.size(), 4u);
    EXPECT_EQ(bins[0].name, "REFCLK_INPUT_GEN6::create_design");
    EXPECT_EQ(bins[2].name, "REFCLK_INPUT_GEN6::pre_placement_legality_checks");
    EXPECT_TRUE(sim::open_bins().empty());
}

} // namespace
