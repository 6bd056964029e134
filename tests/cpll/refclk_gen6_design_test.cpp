// The reference-clock module's design side: the checks of the PLLs' reference-clock sources, the
// inserted and reused reference-clock atoms, the cascade maps, the classification and the chain
// walks, the cells with their links and group cells, and the tile counts.
#include "refclk_test_support.h"

#include "sim/journal.h"
#include "sim/settings.h"

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_term.h>
#include <cut/cut_atom_util.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_resource.h>
#include <pcc/pcc_env.h>
#include <pcc/pcc_translator.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>

namespace {

using testing::ElementsAre;

// Passed to expect_internal_error as the expected source, so the same text raised from another
// place would fail the test.
const char* const k_source = "periph/cpll/refclk_gen6";

// A bench with helpers to build netlists around its reference-clock module.
struct world {
    refclk_bench bench;

    // The module finds atoms by id in the flow environment's netlist.
    explicit world(const sim::gen6_params& params = {}) : bench(params)
    {
        // The tests compare the whole journal, so messages left by earlier tests or by building
        // the bench must not remain in it.
        sim::journal().reset();
        PFLOW_ENV::get()->set_atom_netlist(bench.netlist.top());
    }
    // This body runs before bench is destroyed, so the environment is not left pointing at a
    // netlist that is gone.
    ~world() { PFLOW_ENV::get()->set_atom_netlist(nullptr); }
    world(const world&) = delete;
    world& operator=(const world&) = delete;
    sim::netlist_builder& net() { return bench.netlist; }
    REFCLK_PROBE& module() { return *bench.refclk; }
    CDB_ATOM_NODE* pll(const std::string& name, CDB_ATOM_BLACKBOX* inside = nullptr)
    {
        return net().add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, name, inside);
    }
    CDB_ATOM_NODE* ibuf(const std::string& name, CDB_ATOM_BLACKBOX* inside = nullptr)
    {
        return net().add_atom(CDB_ATOM_IO_IBUF_ENUM, name, inside);
    }
    CDB_ATOM_NODE* refclk(const std::string& name) { return net().add_atom(CDB_ATOM_REFCLK_INPUT_ENUM, name); }
    // The PLL drives a tile controller from its PHY-clock output: a memory interface's PLL.
    CDB_ATOM_NODE* drive_tile_ctrl(CDB_ATOM_NODE* p)
    {
        // The controller goes into the PLL's own partition, so the pair never spans a partition
        // border by itself. A PLL "part|p" gets a controller named "part|p_tc" inside part.
        CDB_ATOM_NODE* tc = net().add_atom(CDB_ATOM_TILE_CTRL_ENUM, p->get_string_hpath() + "_tc",
                                           dynamic_cast<CDB_ATOM_BLACKBOX*>(
                                               p->get_parent_netlist()->get_parent_blackbox()));
        net().connect(p, DB_OPORT_IOPLL_PHOUT, 0, tc, DB_IPORT_PHY_CLK_IN, 0);
        return tc;
    }
    void feed(CDB_ATOM_NODE* src, DB_OUTPUT_PORT_TYPE port, CDB_ATOM_NODE* p)
    {
        // A PLL takes its reference clock at PLL_CASCADE_IN whatever the source is, so clock
        // buffers and upstream PLLs are both connected here. The port argument says which output
        // of the source is used.
        net().connect(src, port, 0, p, DB_IPORT_PLL_CASCADE_IN, 0);
    }
    // A -> B on the chain: A's UP output drives B's DOWN input at every line.
    void chain(CDB_ATOM_NODE* a, CDB_ATOM_NODE* b, uint16_t line = 3)
    {
        net().connect(a, DB_OPORT_REFCLK_CHAIN_UP_OUT, line, b, DB_IPORT_REFCLK_CHAIN_DOWN_IN, line);
    }
    FPP_CELL* cell_of(CDB_ATOM_NODE* atom) { return bench.pll->create_cell(atom); }
    FPP_CELL* cell(FPP_SYMBOL type, const std::string& name) { return bench.fpp_design.create_cell(type, name); }
    // cell_of creates a cell through the PLL module, while cell_with merely looks one up by atom
    // id. Tests use cell_with for the cells that the reference-clock module is expected to have
    // made, since creating one would hide that it was missing.
    FPP_CELL* cell_with(CDB_ATOM_NODE* atom) const { return bench.fpp_design.cell_with_payload(atom->get_id()); }
};

CDB_ATOM_NODE* driver(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port)
{
    // The hierarchical walk sees through partition borders, so the answer is the real driving atom
    // and not a boundary port.
    return CUT_ATOM_UTIL::get_atom_via_atom_iterm(atom, port, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY);
}

size_t l_count(CDB_ATOM_NETLIST* netlist)
{
    // Counts the atoms of all partitions, so an atom inserted anywhere changes the number.
    const auto range = netlist->nodes(CDB_TRAVERSE_HIERARCHY);
    return size_t(std::distance(range.begin(), range.end()));
}

std::vector<std::string> sub_texts(const sim::posted_message& m)
{
    std::vector<std::string> out;
    for (const sim::posted_message& sub : m.subs)
        out.push_back(sub.text);
    return out;
}

// ---- Checks ----

TEST(RefclkDesignChecks, PostTheirIdsAndInfosInOrder)
{
    struct CASE {
        const char* what;
        std::function<void(world&)> build;
        std::vector<unsigned> ids;
        // infos runs parallel to ids: infos[i] holds the sub-messages of the message ids[i]. An
        // empty ids means that create_design has to succeed.
        std::vector<std::vector<std::string>> infos;
    };
    const CASE cases[] = {
        {"a memory-interface PLL without any source", [](world& w) { w.drive_tile_ctrl(w.pll("p")); },
         {16301}, {{"PLL: p"}}},
        {"a memory-interface PLL fed from a tile controller",
         [](world& w) {
             CDB_ATOM_NODE* p = w.pll("p");
             w.drive_tile_ctrl(p);
             // The source is a generic atom, neither a clock buffer nor a PLL. It is answered with
             // the same 16301 as no source at all.
             w.feed(w.net().add_atom(CDB_ATOM_GENERIC_ENUM, "odd"), DB_OPORT_PLL_CASCADE_OUT, p);
         },
         {16301}, {{"PLL: p"}}},
        {"a memory-interface PLL fed by a cascade: upstream first, then downstream",
         [](world& w) {
             CDB_ATOM_NODE* p = w.pll("p");
             w.drive_tile_ctrl(p);
             // Driving a tile controller makes p a memory-interface PLL, and for such a PLL any
             // cascade is refused. The LVDS cases below leave the controller out, so 18101 stays
             // away there.
             w.feed(w.pll("up"), DB_OPORT_PLL_CASCADE_OUT, p);
         },
         {18101}, {{"Upstream PLL: up", "Downstream PLL: p"}}},
        {"a cascade whose downstream PLL drives a used LVDS clock tree",
         [](world& w) {
             CDB_ATOM_NODE* p = w.pll("p");
             w.feed(w.pll("up"), DB_OPORT_PLL_CASCADE_OUT, p);
             CDB_ATOM_NODE* tree = w.net().add_atom(CDB_ATOM_LVDS_CLOCK_TREE_ENUM, "tree");
             // The tree hangs on LVDS output 1 here and on output 0 in the other cases, so both
             // indexes are seen to count.
             w.net().connect(p, DB_OPORT_IOPLL_LVDS_CLK, 1, tree, DB_IPORT_LVDS_CLK_IN, 0);
             w.net().connect(tree, DB_OPORT_LVDS_TREE_CLKOUT, 0, w.net().add_atom(CDB_ATOM_GENERIC_ENUM, "serdes"),
                             DB_IPORT_CLKIN, 0);
         },
         {22261}, {{"Upstream PLL: up", "Downstream PLL: p"}}},
        {"an LVDS clock tree driving nothing is no LVDS use",
         [](world& w) {
             CDB_ATOM_NODE* p = w.pll("p");
             w.feed(w.pll("up"), DB_OPORT_PLL_CASCADE_OUT, p);
             CDB_ATOM_NODE* tree = w.net().add_atom(CDB_ATOM_LVDS_CLOCK_TREE_ENUM, "tree");
             w.net().connect(p, DB_OPORT_IOPLL_LVDS_CLK, 0, tree, DB_IPORT_LVDS_CLK_IN, 0);
         },
         {}, {}},
        {"a source in another partition: the PLL first, then the source",
         [](world& w) {
             CDB_ATOM_BLACKBOX* part = w.net().add_blackbox("part");
             CDB_ATOM_NODE* p = w.pll("p", part);
             w.drive_tile_ctrl(p);
             // The clock enters through the partition's boundary: clk drives the blackbox input,
             // which is bound to the port atom inside, which feeds the PLL. The message must name
             // clk and not clk_port.
             CDB_ATOM_NODE* port = w.net().add_port("clk_port", part);
             w.net().bind_input(part, DB_IPORT_BOUNDARY_IN, 0, port);
             w.net().connect(port, DB_OPORT_BOUNDARY_OUT, 0, p, DB_IPORT_PLL_CASCADE_IN, 0);
             w.net().connect(w.ibuf("clk"), DB_OPORT_BUF_OUT, 0, part, DB_IPORT_BOUNDARY_IN, 0);
         },
         {18559}, {{"IOPLL \"part|p\" REFCLK input is driven by: \"clk\""}}},
        {"one PLL raises several errors",
         [](world& w) {
             // This PLL breaks three rules at once: a cascade into a memory interface (18101), a
             // used LVDS tree (22261) and a source outside its partition (18559). All three must
             // be posted, in this order, so the check may not stop at the first.
             CDB_ATOM_BLACKBOX* part = w.net().add_blackbox("part");
             CDB_ATOM_NODE* p = w.pll("p", part);
             w.drive_tile_ctrl(p);
             CDB_ATOM_NODE* tree = w.net().add_atom(CDB_ATOM_LVDS_CLOCK_TREE_ENUM, "tree", part);
             w.net().connect(p, DB_OPORT_IOPLL_LVDS_CLK, 0, tree, DB_IPORT_LVDS_CLK_IN, 0);
             w.net().connect(tree, DB_OPORT_LVDS_TREE_CLKOUT, 0, w.net().add_atom(CDB_ATOM_GENERIC_ENUM, "s", part),
                             DB_IPORT_CLKIN, 0);
             CDB_ATOM_NODE* port = w.net().add_port("casc", part);
             w.net().bind_input(part, DB_IPORT_BOUNDARY_IN, 0, port);
             w.net().connect(port, DB_OPORT_BOUNDARY_OUT, 0, p, DB_IPORT_PLL_CASCADE_IN, 0);
             w.net().connect(w.pll("up"), DB_OPORT_PLL_CASCADE_OUT, 0, part, DB_IPORT_BOUNDARY_IN, 0);
         },
         {18101, 22261, 18559},
         {{"Upstream PLL: up", "Downstream PLL: part|p"},
          {"Upstream PLL: up", "Downstream PLL: part|p"},
          {"IOPLL \"part|p\" REFCLK input is driven by: \"up\""}}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world per case gives each one its own netlist and an emptied journal.
        world w;
        c.build(w);
        for (CDB_ATOM_NODE* atom : w.net().top()->nodes(CDB_TRAVERSE_HIERARCHY))
            if (atom->is_iopll())
                w.cell_of(atom);
        const size_t atoms_before = l_count(w.net().top());
        const bool ok = w.module().create_design();
        EXPECT_EQ(ok, c.ids.empty());
        // Read this as an implication: where errors are expected, no reference-clock atom may have
        // been classified. Cases without errors pass whatever the map holds.
        ASSERT_EQ(w.module().m_refclk_atom_types.empty() || c.ids.empty(), true);
        EXPECT_EQ(sim::journal().message_ids(), c.ids);
        // Both sizes bound the loop, because a wrong number of messages is reported above without
        // ending the test and must not lead to a read past the end.
        for (size_t i = 0; i < c.ids.size() && i < sim::journal().messages.size(); ++i)
            EXPECT_EQ(sub_texts(sim::journal().messages[i]), c.infos[i]);
        if (!ok) {
            // Stopped before inserting: no reference-clock atom was made.
            EXPECT_EQ(l_count(w.net().top()), atoms_before);
        }
    }
}

TEST(RefclkDesignChecks, TheLvdsErrorOnlyOnFamilies15And54)
{
    for (const int family : {15, 54, 28, 52}) {
        SCOPED_TRACE(family);
        world w;
        // The netlist is the same in every round, so a different answer can come only from the
        // family. It is overridden before the scan and the check run.
        w.module().m_family = DEV_FAMILY_ENUM(family);
        CDB_ATOM_NODE* p = w.pll("p");
        w.feed(w.pll("up"), DB_OPORT_PLL_CASCADE_OUT, p);
        CDB_ATOM_NODE* tree = w.net().add_atom(CDB_ATOM_LVDS_CLOCK_TREE_ENUM, "tree");
        w.net().connect(p, DB_OPORT_IOPLL_LVDS_CLK, 0, tree, DB_IPORT_LVDS_CLK_IN, 0);
        w.net().connect(tree, DB_OPORT_LVDS_TREE_CLKOUT, 0, w.net().add_atom(CDB_ATOM_GENERIC_ENUM, "s"),
                        DB_IPORT_CLKIN, 0);
        // The two steps are called directly instead of through create_design, so the insertion
        // step is not reached when the check passes.
        w.module().scan_netlist_for_refclk_atoms();
        const bool ok = w.module().do_pll_input_legality_check();
        EXPECT_EQ(ok, !(family == 15 || family == 54));
        EXPECT_EQ(sim::journal().message_ids(), ok ? std::vector<unsigned>{} : std::vector<unsigned>{22261});
    }
}

// ---- Insertion ----

TEST(RefclkDesignInsertion, AClockPinGetsANewAtomAndASecondPllReusesIt)
{
    world w;
    CDB_ATOM_NODE* clk = w.ibuf("clk");
    CDB_ATOM_NODE* p1 = w.pll("p1");
    CDB_ATOM_NODE* p2 = w.pll("p2");
    w.drive_tile_ctrl(p1);
    w.drive_tile_ctrl(p2);
    w.feed(clk, DB_OPORT_BUF_OUT, p1);
    w.feed(clk, DB_OPORT_BUF_OUT, p2);
    for (CDB_ATOM_NODE* atom : {p1, p2, clk})
        w.cell_of(atom);
    ASSERT_TRUE(w.module().create_design());
    // The expected netlist is clk -> r at REFCLK_PIN_IN, then r -> PLL_CASCADE_IN of both p1 and
    // p2. Both direct connections from clk to the PLLs have to be gone.
    CDB_ATOM_NODE* r = driver(p1, DB_IPORT_PLL_CASCADE_IN);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->is_refclk_input());
    EXPECT_NE(r->get_string_hpath().find("refclk"), std::string::npos);
    EXPECT_EQ(driver(r, DB_IPORT_REFCLK_PIN_IN), clk);
    EXPECT_EQ(driver(p2, DB_IPORT_PLL_CASCADE_IN), r);
    // The buffer drives the one atom only.
    std::vector<CDB_ATOM_NODE*> sinks;
    CUT_ATOM_UTIL::get_atoms_via_atom_oterm(sinks, clk, DB_OPORT_BUF_OUT, 0, nullptr, CDB_TRAVERSE_HIERARCHY);
    EXPECT_THAT(sinks, ElementsAre(r));
    // The map is keyed by reference-clock atom and not by PLL, so two PLLs on one atom give one
    // entry.
    EXPECT_EQ(w.module().m_refclk_atom_types.size(), 1u);
    EXPECT_EQ(w.module().m_refclk_atom_types.at(int(r->get_id())), REFCLK_TYPE_EMIF_BALANCED);
    // The field starts at 2, and a scan that meets a duplicated atom sets it to 1. Here no such
    // atom exists and it ends at 0.
    EXPECT_EQ(w.module().m_previously_rewired, 0);
    // The cell: three loop-backs, and the pin's buffer noted.
    const FPP_CELL* rc = w.cell_with(r);
    ASSERT_NE(rc, nullptr);
    // A loop-back is a link whose source and sink are the same cell: OUT1 to IN1, OUT2 to IN2 and
    // OUT3 to IN3. An atom fed by a pin has all three, an atom of a cascade just the third.
    for (const char* port : {"1", "2", "3"})
        EXPECT_NE(FPP_LINK::find(rc, FPP_SYMBOL((std::string("OUT") + port).c_str()), rc,
                                 FPP_SYMBOL((std::string("IN") + port).c_str())),
                  nullptr)
            << port;
    // The map is keyed by the buffer's atom id; the group tests below start from a pin's buffer in
    // the same way.
    EXPECT_EQ(w.module().m_ibuf_to_refclk_atoms.count(int(clk->get_id())), 1u);
}

TEST(RefclkDesignInsertion, ACascadeGetsAnAtomBetweenThePllsWithBothMapsAndTheirLinks)
{
    world w;
    CDB_ATOM_NODE* up = w.pll("up");
    CDB_ATOM_NODE* down = w.pll("down");
    w.feed(w.ibuf("clk"), DB_OPORT_BUF_OUT, up);
    w.feed(up, DB_OPORT_PLL_CASCADE_OUT, down);
    w.cell_of(up);
    w.cell_of(down);
    ASSERT_TRUE(w.module().create_design());
    CDB_ATOM_NODE* r = driver(down, DB_IPORT_PLL_CASCADE_IN);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->is_refclk_input());
    // An upstream PLL enters the new atom at PLL_CASCADE_IN, whereas a clock pin enters at
    // REFCLK_PIN_IN. The port therefore tells a cascade from a plain reference clock.
    EXPECT_EQ(driver(r, DB_IPORT_PLL_CASCADE_IN), up);
    EXPECT_EQ(w.module().m_upstream_pll_to_downstream_pll_map,
              (std::map<int, int>{{int(up->get_id()), int(down->get_id())}}));
    EXPECT_EQ(w.module().m_refclk_to_cascade_src_pll, (std::map<int, int>{{int(r->get_id()), int(up->get_id())}}));
    EXPECT_EQ(w.module().m_refclk_atom_types.at(int(r->get_id())), REFCLK_TYPE_PLL_CASCADING);
    // The searches must agree with the maps in both directions: from r to the PLL on each side,
    // and from the upstream PLL back to r.
    EXPECT_EQ(w.module().find_upstream_pll(r), up);
    EXPECT_EQ(w.module().find_downstream_pll(r), down);
    EXPECT_EQ(w.module().find_refclk_input_from_upstream_pll(up), r);

    FPP_CELL* rc = w.cell_with(r);
    FPP_CELL* uc = w.cell_with(up);
    FPP_CELL* dc = w.cell_with(down);
    ASSERT_NE(rc, nullptr);
    EXPECT_NE(FPP_LINK::find(rc, FPP_SYMBOL("OUT3"), rc, FPP_SYMBOL("IN3")), nullptr);
    // Loop-backs 1 and 2 have to be absent, which sets this cell apart from that of a clock pin's
    // atom.
    EXPECT_EQ(FPP_LINK::find(rc, FPP_SYMBOL("OUT2"), rc, FPP_SYMBOL("IN2")), nullptr);
    EXPECT_EQ(FPP_LINK::find(rc, FPP_SYMBOL("OUT1"), rc, FPP_SYMBOL("IN1")), nullptr);
    const FPP_CELL* group = dynamic_cast<FPP_CELL*>(rc->parent());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->type(), FPP_SYMBOL("REFCLK_PLL_GROUP"));
    EXPECT_EQ(group->name(), r->get_string_hpath() + "~REFCLK_PLL_GROUP");
    // The group ties the reference-clock cell to the PLL it feeds. The upstream PLL is no member
    // and is held by the links checked next.
    EXPECT_THAT(group->children(), ElementsAre(rc, dc));
    const PCC_TRANSLATOR& t = PCC_TRANSLATOR::get();
    const FPP_SYMBOL out = t.port_symbol(DB_OPORT_PLL_CASCADE_OUT, 0);
    // In the netlist r sits between the PLLs, yet the placer links them directly. The upstream
    // cell's one output goes to two ports of the downstream cell, PLL_CASCADE_IN and
    // REFCLK_PIN_IN, and both links must exist.
    EXPECT_NE(FPP_LINK::find(uc, out, dc, t.port_symbol(DB_IPORT_PLL_CASCADE_IN, 0)), nullptr);
    EXPECT_NE(FPP_LINK::find(uc, out, dc, t.port_symbol(DB_IPORT_REFCLK_PIN_IN, 0)), nullptr);
}

TEST(RefclkDesignInsertion, TheCascadeMapsKeepTheirFirstEntry)
{
    world w;
    CDB_ATOM_NODE* up = w.pll("up");
    CDB_ATOM_NODE* d1 = w.pll("d1");
    CDB_ATOM_NODE* d2 = w.pll("d2");
    w.feed(w.ibuf("clk"), DB_OPORT_BUF_OUT, up);
    w.feed(up, DB_OPORT_PLL_CASCADE_OUT, d1);
    w.feed(up, DB_OPORT_PLL_CASCADE_OUT, d2);
    // The value -7 serves as a marker. Both d1 and d2 would write to the key of up, and the entry
    // already there has to survive both attempts.
    w.module().m_upstream_pll_to_downstream_pll_map[int(up->get_id())] = -7;
    w.module().scan_netlist_for_refclk_atoms();
    // up is missing from the list: it is fed by a clock pin and drives no tile controller, so it
    // needs no atom. The two downstream PLLs are listed in the order they were made.
    ASSERT_THAT(w.module().m_plls_needing_refclk_atom, ElementsAre(int(d1->get_id()), int(d2->get_id())));
    w.module().insert_refclk_input_atoms_in_netlist();
    EXPECT_EQ(w.module().m_upstream_pll_to_downstream_pll_map.at(int(up->get_id())), -7);
    // This map is keyed by the inserted atoms, so the two cascades do not collide and both entries
    // are kept.
    EXPECT_EQ(w.module().m_refclk_to_cascade_src_pll.size(), 2u);
}

// ---- Scan and classification ----

TEST(RefclkDesignScan, ADuplicatedAtomMarksTheNetlistRewiredOnce)
{
    world w;
    CDB_ATOM_NODE* p = w.pll("p");
    CDB_ATOM_NODE* r = w.net().add_atom(CDB_ATOM_REFCLK_INPUT_ENUM, "refclk~refclk_Duplicate");
    w.net().connect(r, DB_OPORT_REFCLK_CLKOUT, 0, p, DB_IPORT_PLL_CASCADE_IN, 0);
    // The value before any scan is 2, which is neither of the answers a scan gives.
    EXPECT_EQ(w.module().m_previously_rewired, 2);
    w.module().scan_netlist_for_refclk_atoms();
    EXPECT_EQ(w.module().m_previously_rewired, 1);
    // p drives no tile controller, so its atom is classified as cascading although no upstream PLL
    // exists.
    EXPECT_EQ(w.module().m_refclk_atom_types.at(int(r->get_id())), REFCLK_TYPE_PLL_CASCADING);
    // A second scan must leave the mark at 1: scanning again neither counts on nor takes it back.
    w.module().scan_netlist_for_refclk_atoms();
    EXPECT_EQ(w.module().m_previously_rewired, 1);
}

TEST(RefclkDesignScan, AChainWalkFindsThePllWithinFifteenAtoms)
{
    struct CASE {
        int links;   // chain links from the classified atom up to the atom feeding the PLL
        bool found;
    };
    // With 14 links the walk covers r0 to r14, fifteen atoms, and still finds the PLL. With 15
    // links the PLL hangs on the sixteenth atom and the walk gives up with an internal error. With
    // 0 links the classified atom feeds the PLL itself.
    for (const CASE c : {CASE{0, true}, CASE{14, true}, CASE{15, false}}) {
        SCOPED_TRACE(c.links);
        world w;
        std::vector<CDB_ATOM_NODE*> atoms{w.refclk("r0")};
        for (int i = 1; i <= c.links; ++i) {
            atoms.push_back(w.refclk("r" + std::to_string(i)));
            w.chain(atoms[i - 1], atoms[i], uint16_t(i % 4));
        }
        CDB_ATOM_NODE* p = w.pll("p");
        // The tile controller makes the expected type EMIF_BALANCED; without it the atom would be
        // classified as cascading.
        w.drive_tile_ctrl(p);
        w.net().connect(atoms.back(), DB_OPORT_REFCLK_CLKOUT, 0, p, DB_IPORT_PLL_CASCADE_IN, 0);
        if (c.found)
            EXPECT_EQ(w.module().get_refclk_atom_type(atoms.front()), REFCLK_TYPE_EMIF_BALANCED);
        else
            expect_internal_error([&] { w.module().get_refclk_atom_type(atoms.front()); },
                                  "Cannot find a refclk_input atom connected to a PLL!", "CPLL", k_source);
    }
}

TEST(RefclkDesignScan, OnRowFamiliesTwoPllsDownstreamAreAnInterleavedCascade)
{
    world w;
    w.module().m_family = DEV_FAMILY_ENUM(29);
    CDB_ATOM_NODE* r = w.refclk("r");
    CDB_ATOM_NODE* n1 = w.refclk("n1");
    CDB_ATOM_NODE* n2 = w.refclk("n2");
    // r has one neighbour on its UP output and one on its DOWN output, and each neighbour feeds a
    // PLL of its own. Looking both ways therefore finds a and b. The search picks neither, but
    // answers null and posts 22069.
    w.chain(r, n1, 0);
    w.net().connect(r, DB_OPORT_REFCLK_CHAIN_DOWN_OUT, 0, n2, DB_IPORT_REFCLK_CHAIN_UP_IN, 0);
    // The two neighbours also feed each other both ways: the search must still end.
    w.chain(n1, n2, 1);
    w.net().connect(n2, DB_OPORT_REFCLK_CHAIN_DOWN_OUT, 1, n1, DB_IPORT_REFCLK_CHAIN_UP_IN, 1);
    w.net().connect(n1, DB_OPORT_REFCLK_CLKOUT, 0, w.pll("a"), DB_IPORT_PLL_CASCADE_IN, 0);
    w.net().connect(n2, DB_OPORT_REFCLK_CLKOUT, 0, w.pll("b"), DB_IPORT_PLL_CASCADE_IN, 0);
    EXPECT_EQ(w.module().find_downstream_pll(r), nullptr);
    EXPECT_EQ(sim::journal().message_ids(), std::vector<unsigned>{22069});
}

TEST(RefclkDesignScan, AChainLinkedBothWaysEndsTheUpstreamAndDownstreamWalks)
{
    world w;
    CDB_ATOM_NODE* a = w.refclk("a");
    CDB_ATOM_NODE* b = w.refclk("b");
    // The two atoms form a ring without any PLL. Both walks have to end instead of circling, but
    // with different results: downstream answers null, while upstream treats a missing PLL as an
    // internal error.
    w.net().connect(a, DB_OPORT_REFCLK_CHAIN_UP_OUT, 3, b, DB_IPORT_REFCLK_CHAIN_UP_IN, 3);
    w.net().connect(b, DB_OPORT_REFCLK_CHAIN_UP_OUT, 3, a, DB_IPORT_REFCLK_CHAIN_UP_IN, 3);
    EXPECT_EQ(w.module().find_downstream_pll(a), nullptr);
    expect_internal_error([&] { w.module().find_upstream_pll(a); }, "upstream_pll != nullptr", "CPLL", k_source);
}

TEST(RefclkDesignScan, TheChainOfAnAtomHoldsItsNeighboursBothWays)
{
    world w;
    CDB_ATOM_NODE* a = w.refclk("a");
    CDB_ATOM_NODE* b = w.refclk("b");
    CDB_ATOM_NODE* c = w.refclk("c");
    w.refclk("alone");
    // b drives both neighbours and neither drives it back, so one direction of connection is
    // enough to count as a neighbour.
    w.net().connect(b, DB_OPORT_REFCLK_CHAIN_UP_OUT, 0, a, DB_IPORT_REFCLK_CHAIN_DOWN_IN, 0);
    w.net().connect(b, DB_OPORT_REFCLK_CHAIN_DOWN_OUT, 0, c, DB_IPORT_REFCLK_CHAIN_UP_IN, 0);
    // The 99 is not an atom of the chain and must be gone afterwards: the method replaces the
    // set's contents instead of adding to them. The atom "alone" has no connection and must not
    // appear.
    std::set<int> chain{99};
    w.module().get_refclk_atom_chain(chain, int(b->get_id()));
    EXPECT_EQ(chain, (std::set<int>{int(a->get_id()), int(b->get_id()), int(c->get_id())}));
}

// ---- Tile counting ----

// Lane cells under data groups, for the counts that only read the placer's design.
struct lanes_world : world {
    // Makes one data group and adds its lanes to set, the input of the counting methods. A null
    // width adds no width requirement, so the group counts among the others. An rdata_src of -1
    // leaves the read-enable source out.
    FPP_CELL* group(const char* width, int lanes, int pads_per_lane = 0, int rdata_src = -1)
    {
        FPP_CELL* g = cell(FPP_SYMBOL("DQ_GRP"), "g" + std::to_string(made++));
        if (width != nullptr)
            g->add_requirement(FPP_REQUIREMENT(FPP_SYMBOL(width), FPP_VAL(), 1, 0));
        for (int i = 0; i < lanes; ++i) {
            FPP_CELL* lane = cell(FPP_SYMBOL("IO_LANE"), "lane" + std::to_string(made++));
            if (rdata_src != -1)
                lane->add_requirement(FPP_REQUIREMENT(FPP_SYMBOL("RDATA_EN_SRC_ID"), FPP_VAL(rdata_src), 1, 0));
            lane->set_parent(g);
            for (int k = 0; k < pads_per_lane; ++k)
                cell(FPP_SYMBOL("IO_PAD"), "pad" + std::to_string(made++))->set_parent(lane);
            set.insert(lane);
        }
        return g;
    }
    void addr_cmd(int lanes)
    {
        FPP_CELL* g = cell(FPP_SYMBOL("ADDR_CMD_GRP"), "ac" + std::to_string(made++));
        for (int i = 0; i < lanes; ++i) {
            FPP_CELL* lane = cell(FPP_SYMBOL("IO_LANE"), "aclane" + std::to_string(made++));
            // The lane type is carried by the lane and not just by its group, so each lane of this
            // group is marked.
            lane->add_requirement(FPP_REQUIREMENT(FPP_SYMBOL("LANE_TYPE"), FPP_VAL(FPP_SYMBOL("ADDR_CMD_LANE")), 1, 0));
            lane->set_parent(g);
            set.insert(lane);
        }
    }
    // One counter numbers all cells of the world, which keeps their names distinct across groups,
    // lanes and pads.
    int made = 0;
    REFCLK_INPUT_GEN6::LANE_SET set;
};

TEST(RefclkTileCount, TilesOfOnePllsLanes)
{
    struct CASE {
        int x36_lanes, x18_groups, other_groups, addr_cmd;
        // Three x36 lanes and one x18 group make 3 + 2 = 5 lanes: two tiles, the last holding 1.
        // Two other lanes with three address/command lanes also make 5, again 2 and 1. One
        // address/command lane with one other lane leaves two lanes of its tile free, which comes
        // back as -2.
        int tiles, partial;
    };
    // x18 groups count two lanes each; x36 groups count their lanes.
    const CASE cases[] = {
        {0, 2, 0, 3, 2, 0}, {0, 0, 2, 3, 2, 1}, {0, 0, 3, 0, 1, 3}, {4, 0, 0, 0, 1, 0},
        {0, 0, 0, 4, 1, 0}, {0, 0, 1, 1, 1, -2}, {0, 0, 0, 0, 0, 0}, {3, 1, 0, 0, 2, 1},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x36_lanes << " " << c.x18_groups << " " << c.other_groups << " "
                                        << c.addr_cmd);
        lanes_world w;
        if (c.x36_lanes > 0)
            w.group("DQ_X36", c.x36_lanes);
        // One lane cell per group is enough, because x18 groups are counted by group: two of them
        // stand for four lanes.
        for (int i = 0; i < c.x18_groups; ++i)
            w.group("DQ_X18", 1);
        for (int i = 0; i < c.other_groups; ++i)
            w.group(nullptr, 1);
        w.addr_cmd(c.addr_cmd);
        // The outputs start at -1, which no case expects, so a value left unwritten shows up even
        // where 0 is right.
        int tiles = -1, partial = -1;
        w.module().get_tile_count(&tiles, &partial, w.set);
        EXPECT_EQ(tiles, c.tiles);
        EXPECT_EQ(partial, c.partial);
    }
    lanes_world w;
    // Five address/command lanes do not fit a tile of four. They are not spread over a second tile
    // but end in an internal error.
    w.addr_cmd(5);
    int tiles = 0, partial = 0;
    expect_internal_error([&] { w.module().get_tile_count(&tiles, &partial, w.set); },
                          "lanes_in_addr_cmd_tile <= LANES_PER_TILE", "CPLL", k_source);
}

TEST(RefclkTileCount, X4GroupsShareOneRunningPadSumThatRestartsPastALane)
{
    struct CASE {
        std::vector<std::pair<int, int>> groups;   // (pads, read-enable source)
        int lanes;
    };
    const CASE cases[] = {
        {{{6, 1}, {6, 1}}, 1},
        {{{6, 1}, {6, 1}, {6, 1}}, 1},    // the sum reaches 18, counts a lane and restarts at 0
        {{{6, 1}, {6, 1}, {6, 1}, {6, 1}}, 2},
        {{{13, 1}}, 1},                   // past a lane at once, nothing left over
        {{{6, 1}, {6, 2}}, 1},            // sources share the running sum
        {{{4, 2}, {10, 1}, {4, 2}}, 2},   // source 1 first: 10, then 14 counts a lane, then 4
    };
    // A lane takes 12 pads. Two groups of 6 make exactly 12, which does not yet close a lane, and
    // the remainder counts as one. The third makes 18, counts a lane and restarts the sum, and a
    // fourth leaves 6 for a second lane.
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.lanes);
        lanes_world w;
        for (const auto& [pads, src] : c.groups)
            w.group("DQ_X4", 1, pads, src);
        int a = -1, b = -1, other = -1, d = -1;
        w.module().get_lane_cells_info(&a, &b, &other, &d, w.set);
        // The x4 lanes must show up in the third output alone, so the other three are checked to
        // be 0.
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 0);
        EXPECT_EQ(other, c.lanes);
        EXPECT_EQ(d, 0);
    }
}

TEST(RefclkTileCount, ConservativeAndRelaxedPackings)
{
    // PLL cells with merge groups, keyed by their atom ids in the lane map.
    struct PLL {
        int merge_group;
        int x36_lanes;   // lanes of one x36 group
        int addr_cmd;
    };
    struct CASE {
        const char* what;
        std::vector<PLL> plls;
        // Take 5 and 3 lanes in one merge group. The relaxed count adds each PLL's own tiles, 2 +
        // 1 = 3. The conservative count packs the leftovers: one full tile, and the remaining 1 +
        // 3 lanes share another, giving 2. Leftovers of 3 and 3 exceed a tile and stay apart.
        int conservative, relaxed;
    };
    const CASE cases[] = {
        {"(2, 1) and (1, 3) in one merge group", {{0, 5, 0}, {0, 3, 0}}, 2, 3},
        {"(1, 3) twice in two merge groups", {{0, 3, 0}, {1, 3, 0}}, 2, 2},
        {"{3, 3} in one merge group: two bins", {{0, 3, 0}, {0, 3, 0}}, 2, 2},
        {"a PLL without lanes still counts its merge group", {{0, 0, 0}, {1, 0, 0}}, 2, 0},
        {"an address/command tile holding everything is a whole tile", {{0, 0, 1}, {0, 3, 0}}, 2, 2},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        lanes_world w;
        REFCLK_INPUT_GEN6::LANE_MAP map;
        int n = 0;
        for (const PLL& p : c.plls) {
            CDB_ATOM_NODE* atom = w.pll("p" + std::to_string(n++));
            FPP_CELL* pc = w.cell_of(atom);
            // The lane map holds atom ids and no merge groups, so the PLL's cell has to be in its
            // group before the counts run.
            w.bench.fpp_design.add_cell_to_merge_group(p.merge_group, pc);
            // The group helpers collect lanes in w.set. Without emptying it, the second PLL would
            // also be given the lanes of the first.
            w.set.clear();
            if (p.x36_lanes > 0)
                w.group("DQ_X36", p.x36_lanes);
            w.addr_cmd(p.addr_cmd);
            // One address/command and one other lane give one tile with -2 left over. The
            // conservative count takes that as a whole tile, so the other PLL's three lanes need a
            // second one.
            if (p.addr_cmd > 0)
                w.group(nullptr, 1);
            map[int(atom->get_id())] = w.set;
        }
        EXPECT_EQ(w.module().get_conservative_tile_count_from_lanes(map), c.conservative);
        EXPECT_EQ(w.module().get_relaxed_tile_count_from_lanes(map), c.relaxed);
    }
}

// ---- Group cells ----

// A clock pin's buffer in its I/O cluster cell, feeding memory-interface PLLs whose tile
// controllers clock lanes of one x18 data group of one interface.
struct pin_world : world {
    // The device stage runs before a test makes any cell, so the site tables behind
    // refclk_loc_info are there when the tests ask for them.
    pin_world() { bench.create_device(); }
    CDB_ATOM_NODE* pin(const std::string& name, FPP_CELL* cluster = nullptr)
    {
        CDB_ATOM_NODE* b = ibuf(name);
        FPP_CELL* bc = cell_of(b);
        // Each pin gets a cluster of its own unless a test passes one to make two pins share it.
        if (cluster == nullptr)
            cluster = cell(FPP_SYMBOL("IO_CLUSTER"), name + "_cluster");
        bc->set_parent(cluster);
        return b;
    }
    // Builds the whole path of a memory interface: clk -> PLL -> tile controller -> lanes. The
    // PLL's cell joins the merge group, and the lane cells sit in an x18 data group inside an
    // interface cell. The lanes are also kept in lane_cells for the link checks.
    CDB_ATOM_NODE* emif_pll(const std::string& name, CDB_ATOM_NODE* clk, int merge_group, int lanes)
    {
        CDB_ATOM_NODE* p = pll(name);
        feed(clk, DB_OPORT_BUF_OUT, p);
        bench.fpp_design.add_cell_to_merge_group(merge_group, cell_of(p));
        CDB_ATOM_NODE* tc = drive_tile_ctrl(p);
        FPP_CELL* iface = cell(FPP_SYMBOL("EMIF_GROUP"), name + "_emif");
        FPP_CELL* grp = cell(FPP_SYMBOL("DQ_GRP"), name + "_dq");
        grp->set_parent(iface);
        grp->add_requirement(FPP_REQUIREMENT(FPP_SYMBOL("DQ_X18"), FPP_VAL(), 1, 0));
        for (int i = 0; i < lanes; ++i) {
            CDB_ATOM_NODE* lane = net().add_atom(CDB_ATOM_IO_12_LANE_ENUM, name + "_lane" + std::to_string(i));
            // Adding i to the first lane clock relies on the output ports having consecutive
            // values, one per lane of the controller.
            net().connect(tc, DB_OUTPUT_PORT_TYPE(DB_OPORT_TILE_LANE_CLK0 + i), 0, lane, DB_IPORT_LANE_CLK_IN, 0);
            // The field must be present: a lane in an interface that lacks it raises an internal
            // error when tiles are counted.
            EXPECT_TRUE(net().set_parameter(lane, "lane_tile_group", "000000000"));
            FPP_CELL* lc = bench.pll->create_cell(FPP_SYMBOL("IO_LANE"), lane);
            lc->set_parent(grp);
            lane_cells.push_back(lc);
        }
        return p;
    }
    std::vector<FPP_CELL*> groups() const
    {
        std::vector<FPP_CELL*> out;
        for (FPP_CELL* c : bench.fpp_design.cells())
            if (c->type() == FPP_SYMBOL("REFCLK_GROUP"))
                out.push_back(c);
        return out;
    }
    std::vector<FPP_CELL*> lane_cells;
};

int l_num_tiles(const FPP_CELL* group)
{
    const FPP_REQUIREMENT* r = group->requirement(FPP_SYMBOL("NUM_TILES"));
    // The answer -100 marks a missing requirement, so it cannot be mistaken for a count of 0 or a
    // negative leftover.
    return r != nullptr ? r->value().as_int() : -100;
}

TEST(RefclkDesignGroups, APinOfOneMemoryInterfacePllGetsItsGroupCell)
{
    pin_world w;
    CDB_ATOM_NODE* clk = w.pin("clk");
    CDB_ATOM_NODE* p = w.emif_pll("p", clk, 7, 1);
    ASSERT_TRUE(w.module().create_design());
    // create_design makes the reference-clock atoms and cells, and alter_design then builds the
    // group cells from them, so the order is fixed.
    ASSERT_TRUE(w.module().alter_design());
    CDB_ATOM_NODE* r = driver(p, DB_IPORT_PLL_CASCADE_IN);
    FPP_CELL* rc = w.cell_with(r);
    FPP_CELL* cluster = w.cell_with(clk)->ancestor(FPP_SYMBOL("IO_CLUSTER"));
    const std::vector<FPP_CELL*> groups = w.groups();
    ASSERT_EQ(groups.size(), 1u);
    const FPP_CELL* g = groups[0];
    EXPECT_EQ(g->name(), "REFCLK_GRP");
    // The group holds the pin's cluster and the reference-clock cell, in that order. The PLL is no
    // member and is tied in through the merge group and the lock.
    EXPECT_THAT(g->children(), ElementsAre(cluster, rc));
    EXPECT_TRUE(cluster->has_requirement(FPP_SYMBOL("REFCLK_INPUT_PIN")));
    // One atom for the pin: it shares its PLL's merge group and tile lock.
    EXPECT_EQ(rc->merge_group(), 7);
    const FPP_REQUIREMENT* lock = rc->requirement(FPP_SYMBOL("IO_TILE_LOCK_ID"));
    ASSERT_NE(lock, nullptr);
    // The lock id is the number of the PLL's merge group. The test uses 7 so that a default of 0
    // or -1 could not pass.
    EXPECT_EQ(lock->value().as_int(), 7);
    ASSERT_EQ(w.lane_cells.size(), 1u);
    // The group cell itself is the source of the lane link, at a port of the same name on both
    // ends.
    EXPECT_NE(FPP_LINK::find(g, FPP_SYMBOL("REFCLK2LANE"), w.lane_cells[0], FPP_SYMBOL("REFCLK2LANE")), nullptr);
    // One x18 group: two lanes in one partial tile.
    EXPECT_EQ(l_num_tiles(g), 1);
}

TEST(RefclkDesignGroups, TwoAtomsOfOnePinTakeNoMergeGroup)
{
    pin_world w;
    CDB_ATOM_NODE* clk = w.pin("clk");
    CDB_ATOM_NODE* p = w.emif_pll("p", clk, 2, 1);
    CDB_ATOM_NODE* r = w.refclk("r");
    CDB_ATOM_NODE* other = w.refclk("other");
    // The chain is already complete: the pin feeds r, r feeds the PLL, and r and other are
    // connected both ways. create_design therefore has nothing to insert and works with the atoms
    // it finds.
    w.net().connect(clk, DB_OPORT_BUF_OUT, 0, r, DB_IPORT_REFCLK_PIN_IN, 0);
    w.net().connect(r, DB_OPORT_REFCLK_CLKOUT, 0, p, DB_IPORT_PLL_CASCADE_IN, 0);
    w.net().connect(r, DB_OPORT_REFCLK_CHAIN_UP_OUT, 0, other, DB_IPORT_REFCLK_CHAIN_DOWN_IN, 0);
    w.net().connect(other, DB_OPORT_REFCLK_CHAIN_DOWN_OUT, 0, r, DB_IPORT_REFCLK_CHAIN_UP_IN, 0);
    ASSERT_TRUE(w.module().create_design());
    ASSERT_TRUE(w.module().alter_design());
    for (CDB_ATOM_NODE* atom : {r, other}) {
        const FPP_CELL* c = w.cell_with(atom);
        ASSERT_NE(c, nullptr);
        // The PLL is in merge group 2, but with two atoms on the pin neither is bound to the PLL's
        // tile: no merge group and no lock.
        EXPECT_EQ(c->merge_group(), -1);
        EXPECT_FALSE(c->has_requirement(FPP_SYMBOL("IO_TILE_LOCK_ID")));
    }
    // other lies above r on the chain (r's UP output feeds it): other.DOWN -> r.UP, whichever cell
    // was made first, and no link the other way.
    EXPECT_NE(FPP_LINK::find(w.cell_with(other), FPP_SYMBOL("DOWN"), w.cell_with(r), FPP_SYMBOL("UP")), nullptr);
    EXPECT_EQ(FPP_LINK::find(w.cell_with(r), FPP_SYMBOL("DOWN"), w.cell_with(other), FPP_SYMBOL("UP")), nullptr);
    ASSERT_EQ(w.groups().size(), 1u);
    // The three members are the pin's cluster and the cells of r and other.
    EXPECT_EQ(w.groups()[0]->children().size(), 3u);
}

TEST(RefclkDesignGroups, TwoPinsSharingAClusterAreError23227)
{
    pin_world w;
    CDB_ATOM_NODE* a = w.pin("a");
    FPP_CELL* cluster = w.cell_with(a)->ancestor(FPP_SYMBOL("IO_CLUSTER"));
    // Both buffers now sit in one cluster while their PLLs are in different merge groups.
    // create_design still accepts this. alter_design fails at the second pin, since the cluster is
    // in use for a, and the message names pb, the PLL behind b.
    CDB_ATOM_NODE* b = w.pin("b", cluster);
    w.emif_pll("pa", a, 0, 1);
    w.emif_pll("pb", b, 1, 1);
    ASSERT_TRUE(w.module().create_design());
    EXPECT_FALSE(w.module().alter_design());
    ASSERT_EQ(sim::journal().message_ids(), std::vector<unsigned>{23227});
    EXPECT_EQ(sim::journal().messages[0].text,
              "The IOPLL \"pb\" is used for either dedicated path for PLL cascading or for EMIF. Cannot connect the "
              "refclk to non-PLLs.");
}

TEST(RefclkDesignGroups, AnInputBufferWithoutACellIsAMissingCluster)
{
    pin_world w;
    // ibuf makes just the atom, whereas pin would also make its cell and cluster. This shows up
    // when alter_design looks for the cluster.
    CDB_ATOM_NODE* clk = w.ibuf("clk");
    w.emif_pll("p", clk, 0, 1);
    ASSERT_TRUE(w.module().create_design());
    expect_internal_error([&] { w.module().alter_design(); }, "io_cluster_cell", "CPLL", k_source);
}

TEST(RefclkDesignPlacementData, APinnedPllGivesItsSiteAndAnUnpinnedUnplacedOneIsAnError)
{
    pin_world w;
    CDB_ATOM_NODE* clk = w.pin("clk");
    CDB_ATOM_NODE* p = w.emif_pll("p", clk, 0, 1);
    ASSERT_TRUE(w.module().create_design());
    CDB_ATOM_NODE* r = driver(p, DB_IPORT_PLL_CASCADE_IN);
    const std::set<int> ids{int(r->get_id())};
    std::vector<FPP_LOCATION*> sites;
    std::map<FPP_LOCATION*, CDB_ATOM_NODE*, FPP_LESS_PTR_BY_ID<FPP_LOCATION>> plls;
    // So far p has neither a placement nor a constraint, so there is no PLL location to derive a
    // site from.
    expect_internal_error([&] { w.module().get_refclk_placement_data(sites, plls, ids); }, "pll_loc", "CPLL",
                          k_source);
    const REFCLK_LOC_INFO& info = w.module().refclk_loc_info();
    std::vector<int> columns;
    info.get_refclk_col_indices(columns);
    ASSERT_FALSE(columns.empty());
    // The last site of the last column is taken, and the table gives the PLL location belonging to
    // it. Pinning p there must lead back to the same site.
    FPP_LOCATION* site = info.get_refclk_locs(columns.back()).back();
    FPP_LOCATION* pll_loc = info.get_pll_loc_from_refclk_loc(site);
    w.bench.constraints.add(p, pll_loc);
    // The three null entries check that the method replaces the vector's contents: one site must
    // remain, not four.
    sites.assign(3, nullptr);
    w.module().get_refclk_placement_data(sites, plls, ids);
    EXPECT_THAT(sites, ElementsAre(site));
    // The map is keyed by PLL location and answers the PLL atom. After the failed call above it
    // must hold just this one pair.
    ASSERT_EQ(plls.size(), 1u);
    EXPECT_EQ(plls.begin()->first, pll_loc);
    EXPECT_EQ(plls.begin()->second, p);
}

// ---- Netlist tile groups ----

// Interfaces of data groups whose lanes carry the tile-group field.
struct rtl_world : world {
    // An interface cell (or none) holding one data group per entry, of that many lanes, each group
    // numbered in the field above its lowest three bits.
    FPP_CELL* iface(std::vector<int> group_sizes, bool in_emif_group = true)
    {
        // Without an interface cell the groups stay without a parent, which makes lanes that
        // belong to no interface.
        FPP_CELL* top = in_emif_group ? cell(FPP_SYMBOL("EMIF_GROUP"), "if" + std::to_string(made++)) : nullptr;
        int number = 0;
        for (const int size : group_sizes) {
            FPP_CELL* g = cell(FPP_SYMBOL("DQ_GRP"), "g" + std::to_string(made++));
            if (top != nullptr)
                g->set_parent(top);
            for (int i = 0; i < size; ++i)
                lanes.push_back(lane(g, number, i));
            ++number;
        }
        return top;
    }
    // An address/command group with its tile controller in the interface.
    void addr_cmd(FPP_CELL* top, int lane_count, const char* mode)
    {
        // The lanes are numbered as group 7, apart from the small data group numbers counted up
        // from 0. The tile controller's cell goes into the same group, where its mode can be found
        // from the lanes.
        FPP_CELL* g = cell(FPP_SYMBOL("ADDR_CMD_GRP"), "ac" + std::to_string(made++));
        g->set_parent(top);
        CDB_ATOM_NODE* tc = net().add_atom(CDB_ATOM_TILE_CTRL_ENUM, "tc" + std::to_string(made++));
        EXPECT_TRUE(net().set_parameter(tc, "tile_ctrl_mode_gen6", mode));
        bench.pll->create_cell(FPP_SYMBOL("TILE_CTRL"), tc)->set_parent(g);
        for (int i = 0; i < lane_count; ++i)
            lanes.push_back(lane(g, 7, i));
    }
    FPP_CELL* lane(FPP_CELL* parent, int group_number, int index)
    {
        CDB_ATOM_NODE* atom = net().add_atom(CDB_ATOM_IO_12_LANE_ENUM, "lane" + std::to_string(made++));
        // Bit 0 last: the group number sits above the lowest three bits, the lane's index below.
        std::string bits(9, '0');
        // Group 1 with lane 2 gives 1 * 8 + 2 = 10, written "000001010". The index has three bits,
        // so a value above 7 would spill into the group number.
        const int v = group_number * 8 + index;
        for (int b = 0; b < 9; ++b)
            bits[8 - b] = (v >> b) & 1 ? '1' : '0';
        EXPECT_TRUE(net().set_parameter(atom, "lane_tile_group", bits));
        FPP_CELL* c = bench.pll->create_cell(FPP_SYMBOL("IO_LANE"), atom);
        c->set_parent(parent);
        return c;
    }
    std::pair<int, bool> count() const
    {
        // The start values differ from what a count that finds tiles reports, so an unwritten tile
        // number shows.
        int tiles = -1;
        bool valid = false;
        bench.refclk->get_tile_count_from_rtl_connectivity(&tiles, &valid, lanes);
        return {tiles, valid};
    }
    std::vector<FPP_CELL*> lanes;
    int made = 0;
};

TEST(RefclkRtlGrouping, InterfacesWhoseSmallestGroupsFitOneTileMerge)
{
    {
        SCOPED_TRACE("minimums 3 and 1: one merge");
        rtl_world w;
        w.iface({3});
        w.iface({1});
        // The smallest groups have 3 and 1 lanes, together 4, which just fits a tile. The two tile
        // groups become one. The flag stays false because no tile controller has mode 3.
        EXPECT_EQ(w.count(), std::make_pair(1, false));
    }
    {
        SCOPED_TRACE("minimums 2, 2, 2: the first two merge, the third stays alone");
        rtl_world w;
        w.iface({2});
        w.iface({2});
        w.iface({2});
        // Three tile groups less one merge make 2. The merged pair already fills its tile with 2 +
        // 2 lanes, so the third interface cannot join.
        EXPECT_EQ(w.count(), std::make_pair(2, false));
    }
    {
        SCOPED_TRACE("the smallest data group of an interface sets its minimum");
        rtl_world w;
        w.iface({4, 1});
        w.iface({3});
        // There are three tile groups, of 4, 1 and 3 lanes. The first interface's minimum is 1,
        // and 1 + 3 fits a tile, so one merge leaves 2. Had its larger group counted, 4 + 3 would
        // not fit and the answer would be 3.
        EXPECT_EQ(w.count(), std::make_pair(2, false));
    }
    {
        SCOPED_TRACE("lanes outside any interface take no part");
        rtl_world w;
        w.iface({2});
        w.iface({2}, false);
        EXPECT_EQ(w.count(), std::make_pair(1, false));
    }
}

TEST(RefclkRtlGrouping, AnAddressCommandOnlyInterfaceNeverMergesAndMode3MakesTheCountValid)
{
    rtl_world w;
    // The interface starts without data groups, so it has no smallest group of its own and enters
    // the comparison with a full tile of 4.
    FPP_CELL* top = w.iface({});
    w.addr_cmd(top, 2, "3");
    w.iface({1});
    // Two tile groups, no merge (4 + 1 lanes exceed a tile); the tile controller's mode 3 makes the
    // grouping count.
    EXPECT_EQ(w.count(), std::make_pair(2, true));

    rtl_world other;
    FPP_CELL* t2 = other.iface({});
    // Mode 2 leaves the flag false although the count of 1 is still delivered, so a caller has to
    // look at both.
    other.addr_cmd(t2, 1, "2");
    EXPECT_EQ(other.count(), std::make_pair(1, false));
}

TEST(RefclkRtlGrouping, ALaneWithoutTheFieldIsAnInternalError)
{
    rtl_world w;
    FPP_CELL* top = w.iface({1});
    // The atom is made without the lane helper, which would have set the field. The other lane in
    // the interface is a good one, so a single bare lane is enough for the error.
    CDB_ATOM_NODE* atom = w.net().add_atom(CDB_ATOM_IO_12_LANE_ENUM, "bare");
    FPP_CELL* c = w.bench.pll->create_cell(FPP_SYMBOL("IO_LANE"), atom);
    c->set_parent(top);
    w.lanes.push_back(c);
    expect_internal_error([&] { w.count(); }, "enum_valid", "CPLL", k_source);
}

// ---- Pinned lanes ----

sim::gen6_params l_four_sites_a_column()
{
    sim::gen6_params params;
    // With four sites a column, index 3 exists and the pins can leave a gap between them.
    params.sites_per_column = 4;
    return params;
}

struct pinned_world : world {
    pinned_world() : world(l_four_sites_a_column()) { bench.create_device(); }
    const REFCLK_LOC_INFO& info() const { return bench.refclk->refclk_loc_info(); }
    // A pad location of the site at that index of the column.
    FPP_LOCATION* pad_of(int column, int index)
    {
        FPP_LOCATION* site = info().get_refclk_locs(column)[size_t(index)];
        // The first pad that maps back to the site is taken. If none does, the failure is recorded
        // and null returned, which lane would then treat as an unpinned lane.
        for (FPP_LOCATION* pad : bench.fpp_device->get_locations(FPP_SYMBOL("IO_PAD")))
            if (info().get_refclk_loc_from_pad_loc(pad) == site)
                return pad;
        ADD_FAILURE() << "no pad at " << column << "/" << index;
        return nullptr;
    }
    // A lane in a data group of its own whose one pad is pinned to the site (or none).
    void lane(FPP_LOCATION* pad_loc)
    {
        // The number of lanes so far names the new cells, so every call has to append to lanes.
        const std::string n = std::to_string(lanes.size());
        FPP_CELL* g = cell(FPP_SYMBOL("DQ_GRP"), "g" + n);
        FPP_CELL* l = cell(FPP_SYMBOL("IO_LANE"), "lane" + n);
        l->set_parent(g);
        CDB_ATOM_NODE* pad = net().add_atom(CDB_ATOM_IO_PAD_ENUM, "pad" + n);
        bench.pll->create_cell(FPP_SYMBOL("IO_PAD"), pad)->set_parent(l);
        if (pad_loc != nullptr)
            bench.constraints.add(pad, pad_loc);
        lanes.push_back(l);
    }
    std::vector<FPP_CELL*> lanes;
};

TEST(RefclkPinnedLanes, PinsAtOneAndThreeOfAColumnSpanThreeTiles)
{
    pinned_world w;
    std::vector<int> columns;
    w.info().get_refclk_col_indices(columns);
    ASSERT_EQ(columns.size(), 2u);
    w.lane(w.pad_of(columns[0], 1));
    w.lane(w.pad_of(columns[0], 3));
    // Both outputs start with the opposite of the expected answer, so each must really be written.
    bool all = false;
    int col = -1;
    // Two sites are pinned, but the count is the span from index 1 to 3, that is 3 - 1 + 1 = 3.
    // The site between them is included.
    EXPECT_EQ(w.module().get_tile_count_from_constrained_lanes(all, col, w.lanes), 3);
    EXPECT_TRUE(all);
    EXPECT_EQ(col, columns[0]);

    // An unpinned lane more: not all lanes are pinned.
    w.lane(nullptr);
    // all goes back to true because the earlier call left it so, and this time the method has to
    // clear it. The unpinned lane does not change the count of 3.
    all = true;
    col = -1;
    EXPECT_EQ(w.module().get_tile_count_from_constrained_lanes(all, col, w.lanes), 3);
    EXPECT_FALSE(all);
}

TEST(RefclkPinnedLanes, PinsInTwoColumnsCountTheirSitesAndNoColumn)
{
    pinned_world w;
    std::vector<int> columns;
    w.info().get_refclk_col_indices(columns);
    w.lane(w.pad_of(columns[0], 0));
    w.lane(w.pad_of(columns[1], 3));
    w.lane(w.pad_of(columns[1], 3));
    bool all = false;
    int col = -1;
    // Across columns there is no span, so distinct sites are counted. Two lanes share one site,
    // which makes 2 out of three lanes, and col stays -1 because no single column holds them.
    EXPECT_EQ(w.module().get_tile_count_from_constrained_lanes(all, col, w.lanes), 2);
    EXPECT_TRUE(all);
    EXPECT_EQ(col, -1);
}

TEST(RefclkPinnedLanes, ALaneWithoutAGroupIsAnInternalError)
{
    pinned_world w;
    // The lane cell has no parent. The method needs the data group around each lane and raises an
    // internal error without it.
    std::vector<FPP_CELL*> lanes{w.cell(FPP_SYMBOL("IO_LANE"), "loose")};
    bool all = false;
    int col = -1;
    expect_internal_error([&] { w.module().get_tile_count_from_constrained_lanes(all, col, lanes); }, "grp_cell",
                          "CPLL", k_source);
}

// ---- Keys read at every use ----

TEST(RefclkDesignKeys, ThePortHackLeavesOutTheNeighbourLinksAndTheLvdsKeyTheLvdsError)
{
    for (const bool hack : {false, true}) {
        SCOPED_TRACE(hack);
        world w;
        // The key is set while the world already exists and before the cells are made, so it has
        // to be read when a cell is created.
        sim::settings_set("tb_refclk_port_hack", hack ? "on" : "off");
        CDB_ATOM_NODE* a = w.refclk("a");
        CDB_ATOM_NODE* b = w.refclk("b");
        w.net().connect(a, DB_OPORT_REFCLK_CHAIN_UP_OUT, 0, b, DB_IPORT_REFCLK_CHAIN_DOWN_IN, 0);
        // b lies above a: a's cell, made once b has one, links b.DOWN to a.UP.
        w.module().create_refclk_cell(b, REFCLK_TYPE_EMIF_BALANCED);
        w.module().create_refclk_cell(a, REFCLK_TYPE_EMIF_BALANCED);
        // The comparison asks for both outcomes: with the hack off the link must exist, with it on
        // the link must be missing.
        EXPECT_EQ(FPP_LINK::find(w.cell_with(b), FPP_SYMBOL("DOWN"), w.cell_with(a), FPP_SYMBOL("UP")) != nullptr, !hack);
        sim::settings_set("tb_refclk_port_hack", "off");
    }
    world w;
    sim::settings_set("w20_refclk_tree_prevent_usage_with_lvds", "off");
    CDB_ATOM_NODE* p = w.pll("p");
    w.feed(w.pll("up"), DB_OPORT_PLL_CASCADE_OUT, p);
    CDB_ATOM_NODE* tree = w.net().add_atom(CDB_ATOM_LVDS_CLOCK_TREE_ENUM, "tree");
    w.net().connect(p, DB_OPORT_IOPLL_LVDS_CLK, 0, tree, DB_IPORT_LVDS_CLK_IN, 0);
    w.net().connect(tree, DB_OPORT_LVDS_TREE_CLKOUT, 0, w.net().add_atom(CDB_ATOM_GENERIC_ENUM, "s"), DB_IPORT_CLKIN, 0);
    w.module().scan_netlist_for_refclk_atoms();
    // The same netlist and the same scan give opposite answers below, so the key must be read on
    // each check and not kept from the first.
    EXPECT_TRUE(w.module().do_pll_input_legality_check());
    sim::settings_set("w20_refclk_tree_prevent_usage_with_lvds", "on");
    EXPECT_FALSE(w.module().do_pll_input_legality_check());
    sim::settings_set("w20_refclk_tree_prevent_usage_with_lvds", "");
}

TEST(RefclkDesignCascade, AUserAtomBeforeAPlainPllIsNoCascade)
{
    // A clock pin into a user's reference-clock atom into a PLL that drives no tile controller:
    // a plain reference clock, classified as type 2 but with no upstream PLL to link from.
    world w;
    CDB_ATOM_NODE* clk = w.ibuf("clk");
    CDB_ATOM_NODE* r = w.refclk("user_refclk");
    CDB_ATOM_NODE* p = w.pll("p");
    w.net().connect(clk, DB_OPORT_BUF_OUT, 0, r, DB_IPORT_REFCLK_PIN_IN, 0);
    w.net().connect(r, DB_OPORT_REFCLK_CLKOUT, 0, p, DB_IPORT_PLL_CASCADE_IN, 0);
    w.cell_of(p);
    ASSERT_TRUE(w.module().create_design());
    // The classification looks at the PLL's use and not at the atom's source, so this type alone
    // does not prove a cascade. The cell must still come out without a group and without links
    // from another PLL.
    EXPECT_EQ(w.module().m_refclk_atom_types.at(int(r->get_id())), REFCLK_TYPE_PLL_CASCADING);
    const FPP_CELL* rc = w.cell_with(r);
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->parent(), nullptr);   // no REFCLK_PLL_GROUP without a cascade
    // Every link of the design has to start at the reference-clock cell, so a link from some PLL
    // would fail here.
    for (const FPP_LINK* l : w.bench.fpp_design.links())
        EXPECT_EQ(l->source_cell(), rc);   // only the loop-back
    EXPECT_EQ(w.module().m_ibuf_to_refclk_atoms.count(int(clk->get_id())), 1u);
}

TEST(RefclkDesignGroups, OnRowFamiliesTheGroupSpansAtLeastItsReferenceClockCells)
{
    struct CASE {
        int family;
        int num_tiles;
    };
    // Three chained atoms of one pin whose PLL's eight lanes need two tiles.
    for (const CASE c : {CASE{15, 2}, CASE{28, 3}}) {
        SCOPED_TRACE(c.family);
        pin_world w;
        w.module().m_family = DEV_FAMILY_ENUM(c.family);
        CDB_ATOM_NODE* clk = w.pin("clk");
        CDB_ATOM_NODE* p = w.pll("p");
        w.bench.fpp_design.add_cell_to_merge_group(0, w.cell_of(p));
        for (int t = 0; t < 2; ++t) {
            CDB_ATOM_NODE* tc = w.net().add_atom(CDB_ATOM_TILE_CTRL_ENUM, "tc" + std::to_string(t));
            w.net().connect(p, DB_OPORT_IOPLL_PHOUT, 0, tc, DB_IPORT_PHY_CLK_IN, 0);
            FPP_CELL* grp = nullptr;
            for (int j = 0; j < 4; ++j) {
                // Every second lane opens a new group, so each controller clocks two x18 groups of
                // two lanes.
                if (j % 2 == 0) {
                    grp = w.cell(FPP_SYMBOL("DQ_GRP"), "dq" + std::to_string(t) + std::to_string(j));
                    grp->add_requirement(FPP_REQUIREMENT(FPP_SYMBOL("DQ_X18"), FPP_VAL(), 1, 0));
                }
                CDB_ATOM_NODE* lane =
                    w.net().add_atom(CDB_ATOM_IO_12_LANE_ENUM, "lane" + std::to_string(t) + std::to_string(j));
                w.net().connect(tc, DB_OUTPUT_PORT_TYPE(DB_OPORT_TILE_LANE_CLK0 + j), 0, lane, DB_IPORT_LANE_CLK_IN, 0);
                EXPECT_TRUE(w.net().set_parameter(lane, "lane_tile_group", "000000000"));
                w.bench.pll->create_cell(FPP_SYMBOL("IO_LANE"), lane)->set_parent(grp);
            }
        }
        CDB_ATOM_NODE* r0 = w.refclk("r0");
        CDB_ATOM_NODE* r1 = w.refclk("r1");
        CDB_ATOM_NODE* r2 = w.refclk("r2");
        w.net().connect(clk, DB_OPORT_BUF_OUT, 0, r0, DB_IPORT_REFCLK_PIN_IN, 0);
        w.net().connect(r0, DB_OPORT_REFCLK_CLKOUT, 0, p, DB_IPORT_PLL_CASCADE_IN, 0);
        // Each neighbouring pair is connected in both directions, up from a to b and back down
        // from b to a. Just r0 is fed by the pin and feeds the PLL.
        for (const auto& [a, b] : {std::pair{r0, r1}, {r1, r2}}) {
            w.net().connect(a, DB_OPORT_REFCLK_CHAIN_UP_OUT, 0, b, DB_IPORT_REFCLK_CHAIN_DOWN_IN, 0);
            w.net().connect(b, DB_OPORT_REFCLK_CHAIN_DOWN_OUT, 0, a, DB_IPORT_REFCLK_CHAIN_UP_IN, 0);
        }
        ASSERT_TRUE(w.module().create_design());
        ASSERT_TRUE(w.module().alter_design());
        ASSERT_EQ(w.groups().size(), 1u);
        EXPECT_EQ(l_num_tiles(w.groups()[0]), c.num_tiles);
        // The four members are the pin's cluster and the three chained reference-clock cells, on
        // both families.
        EXPECT_EQ(w.groups()[0]->children().size(), 4u);
    }
}

} // namespace
