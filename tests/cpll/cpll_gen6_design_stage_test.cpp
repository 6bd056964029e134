// The generation-6 design stages: one cell per I/O PLL, the usable-location requirement, the port
// restrictions of output-counter assignments, LVDS use and A2C mappings, and the merge groups with
// their tile-lock requirement.
#include "gen6_stages_support.h"

#include <cdb/cdb_atom_netlist_edit.h>
#include <cut/cut_compare_atoms.h>
#include <pcc/pcc_merge_atom_groups.h>
#include <cdb/cdb_atom_term.h>
#include <hdb/hdb_instance_name.h>
#include <pcc/pcc_port_rotation_util.h>

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr unsigned k_outclk_assignment = 1192;

std::string l_value(const FPP_VAL& v)
{
    if (v.is_int())
        return "#" + std::to_string(v.as_int());
    return v.is_null() ? "-" : v.symbol().text();
}

// What the placer sees of a cell, in the order it was added.
struct CELL_VIEW {
    std::string type;
    std::vector<std::string> requirements;   // "<symbol>=<value>"
    std::vector<std::string> restrictions;   // "<port><-<attribute>"
    int merge_group;
};

CELL_VIEW l_view(const FPP_CELL* cell)
{
    CELL_VIEW v{cell->type().text(), {}, {}, cell->merge_group()};
    for (const FPP_REQUIREMENT& r : cell->requirements())
        v.requirements.push_back(r.symbol().text() + "=" + l_value(r.value()) + " " + std::to_string(r.count()) + "," +
                                 std::to_string(r.flags()));
    for (const FPP_PORT_RESTRICTION& r : cell->port_restrictions())
        v.restrictions.push_back(r.port.text() + "<-" + r.attribute.text() + (r.mode != 0 ? " mode" : ""));
    return v;
}

// Port texts of I/O PLL cells: the port kind's name without "DB_", "[n]" after index n > 0.
std::string outclk(int i) { return i == 0 ? "OPORT_IOPLL_OUTCLK" : "OPORT_IOPLL_OUTCLK[" + std::to_string(i) + "]"; }
std::string refclk(int i) { return i == 0 ? "IPORT_REFCLK" : "IPORT_REFCLK[" + std::to_string(i) + "]"; }

// Output clock i restricted from every counter but `keep` (-1: from counters first..last).
std::vector<std::string> outclk_from_all_but(int i, int keep)
{
    std::vector<std::string> out;
    for (int j = 0; j < 9; ++j)
        if (j != keep)
            out.push_back(outclk(i) + "<-" + outclk(j));
    return out;
}

std::vector<std::string> outclk_from_first_four(int i)
{
    std::vector<std::string> out;
    for (int j = 0; j < 4; ++j)
        out.push_back(outclk(i) + "<-" + outclk(j));
    return out;
}

// Reference-clock input i restricted from the six selector sources but (3164, keep).
std::vector<std::string> refclk_from_all_but(int i, int keep)
{
    std::vector<std::string> out;
    for (int j = 0; j < 4; ++j)
        if (j != keep)
            out.push_back(refclk(i) + "<-" + refclk(j));
    out.push_back(refclk(i) + "<-IPORT_CORE_REFCLK");
    out.push_back(refclk(i) + "<-IPORT_PLL_CASCADE_IN");
    return out;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::string> requirements(int lock) { return {"USEABLE_IOPLL=- 1,0", "IO_TILE_LOCK_ID=#" + std::to_string(lock) + " 1,0"}; }

// Names a terminal of its own, so that an assignment can sit on it alone.
HDB_INSTANCE_NAME* l_name_terminal(CDB_ATOM_OTERM* oterm, const std::string& path)
{
    HDB_INSTANCE_NAME* name = HDB_INSTANCE_NAME::from_path(path);
    cdb_set_term_name(oterm, name);
    return name;
}

// Four I/O PLLs:
//   a: reference clock from ibuf_x; output clocks 0 and 2 used, 2 assigned counter 3; A2C maps
//      its reference clock 0 to 3164[3] and its output clock 0 to counter 5;
//   b: the same reference clock and settings as a, so it merges with a;
//   c: reference clock from ibuf_y; LVDS clock 14862[0] and output clock 1 used, compensation 0;
//   d: as c in compensation mode 8.
struct DESIGN_SCENE {
    CDB_ATOM_NODE* a;
    CDB_ATOM_NODE* b;
    CDB_ATOM_NODE* c;
    CDB_ATOM_NODE* d;
};

DESIGN_SCENE l_design_scene(stage_bench& bench, const std::string& tag)
{
    DESIGN_SCENE s{};
    s.a = bench.add_pll("pll_a");
    s.b = bench.add_pll("pll_b");
    s.c = bench.add_pll("pll_c");
    s.d = bench.add_pll("pll_d", 8);
    CDB_ATOM_NODE* ibuf_x = bench.add_ibuf_driver(s.a, DB_IPORT_REFCLK, 0, "ibuf_x");
    bench.netlist.connect(ibuf_x, DB_OPORT_BUF_OUT, 0, s.b, DB_IPORT_REFCLK, 0);
    bench.add_ibuf_driver(s.c, DB_IPORT_REFCLK, 0, "ibuf_y");
    bench.add_ibuf_driver(s.d, DB_IPORT_REFCLK, 0, "ibuf_z");
    bench.add_core_sink(s.a, DB_OPORT_IOPLL_OUTCLK, 0, "a_out0");
    bench.add_core_sink(s.a, DB_OPORT_IOPLL_OUTCLK, 2, "a_out2");
    bench.add_core_sink(s.b, DB_OPORT_IOPLL_OUTCLK, 0, "b_out0");
    for (CDB_ATOM_NODE* p : {s.c, s.d}) {
        bench.add_core_sink(p, DB_OPORT_IOPLL_LVDS_CLK, 0, p->get_string_hpath() + "_lvds");
        bench.add_core_sink(p, DB_OPORT_IOPLL_OUTCLK, 1, p->get_string_hpath() + "_out1");
    }
    HDB_INSTANCE_NAME* outclk2 =
        l_name_terminal(s.a->get_output_term_by_type(DB_OPORT_IOPLL_OUTCLK, 2), "pll_a_outclk2_" + tag);
    sim::assignment_set(outclk2, k_outclk_assignment, 3);
    sim::a2c_map_iterm(s.a, DB_IPORT_REFCLK, 0, DB_IPORT_REFCLK, 3);
    sim::a2c_map_oterm(s.a, DB_OPORT_IOPLL_OUTCLK, 0, DB_OPORT_IOPLL_OUTCLK, 5);
    return s;
}

std::vector<CELL_VIEW> l_run_design_stages(stage_bench& bench)
{
    EXPECT_TRUE(bench.pll->create_design());
    EXPECT_TRUE(bench.pll->alter_design());
    std::vector<CELL_VIEW> views;
    for (const FPP_CELL* cell : bench.design.cells())
        views.push_back(l_view(cell));
    return views;
}

void l_expect_cells(const std::vector<CELL_VIEW>& got, const std::vector<CELL_VIEW>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("cell " + std::to_string(i));
        EXPECT_EQ(got[i].type, want[i].type);
        EXPECT_EQ(got[i].requirements, want[i].requirements);
        EXPECT_EQ(got[i].restrictions, want[i].restrictions);
        EXPECT_EQ(got[i].merge_group, want[i].merge_group);
    }
}

TEST(CpllGen6DesignStages, CellsRequirementsRestrictionsAndMergeGroups)
{
    stage_bench bench;
    bench.install_bundle();
    const DESIGN_SCENE s = l_design_scene(bench, "full");
    const std::vector<CELL_VIEW> cells = l_run_design_stages(bench);
    l_expect_cells(cells, {
        // Assignment on output clock 2, then A2C: output clock 0 to counter 5, output clock 2 (no
        // mapping of its own) stays on counter 2, reference clock 0 to input 3.
        {"IOPLL", requirements(0),
         outclk_from_all_but(2, 3) + outclk_from_all_but(0, 5) + outclk_from_all_but(2, 2) + refclk_from_all_but(0, 3), 0},
        {"IOPLL", requirements(0), {}, 0},
        // LVDS clock used, no assignment, compensation not 8: output clock 1 keeps off counters 0-3.
        {"IOPLL", requirements(1), outclk_from_first_four(1), 1},
        {"IOPLL", requirements(2), {}, 2},
    });
    EXPECT_EQ(bench.pll->m_num_merge_groups, 3u);
    // b carries no A2C constraints: the gate is off from then on.
    EXPECT_FALSE(bench.pll->m_check_a2c_constraints);
    // The cells are the atoms' cells.
    EXPECT_EQ(bench.design.cells()[0]->payload(), s.a->get_id());
    EXPECT_EQ(bench.design.cells()[3]->payload(), s.d->get_id());
    EXPECT_EQ(bench.design.merge_group_cells(0).size(), 2u);
}

TEST(CpllGen6DesignStages, DisabledRotationRestrictsFromTheSourceRotatorAndSkipsTheCounterSteps)
{
    stage_bench bench(SETTINGS{{"cpll_disable_oport_rotation", "on"}});
    bench.install_bundle();
    l_design_scene(bench, "disabled");
    const std::vector<CELL_VIEW> cells = l_run_design_stages(bench);
    std::vector<std::string> source_rotator;
    for (int i = 0; i < 9; ++i)
        source_rotator.push_back(outclk(i) + "<-SOURCE_ROTATOR");
    for (const char* p : {"OPORT_IOPLL_LVDS_CLK", "OPORT_IOPLL_LOADEN", "OPORT_IOPLL_LVDS_CLK[1]", "OPORT_IOPLL_LOADEN[1]"})
        source_rotator.push_back(std::string(p) + "<-SOURCE_ROTATOR");
    for (const char* p : {"OPORT_IOPLL_LVDS_CLK", "OPORT_IOPLL_LOADEN", "OPORT_IOPLL_EXTCLK", "OPORT_IOPLL_LVDS_CLK[1]",
                          "OPORT_IOPLL_LOADEN[1]", "OPORT_IOPLL_EXTCLK[1]"})
        source_rotator.push_back(std::string(p) + "<-SOURCE_ROTATOR");
    ASSERT_EQ(source_rotator.size(), 19u);
    l_expect_cells(cells, {
        {"IOPLL", requirements(0), source_rotator + refclk_from_all_but(0, 3), 0},
        {"IOPLL", requirements(0), source_rotator, 0},
        {"IOPLL", requirements(1), source_rotator, 1},
        {"IOPLL", requirements(2), source_rotator, 2},
    });
}

TEST(CpllGen6DesignStages, AnAssignmentOutsideTheFamilyIsNotRead)
{
    stage_bench bench({}, 54);
    sim::assignment_exclude_family(k_outclk_assignment, 54);
    CDB_ATOM_NODE* p = bench.add_pll("pll_excluded");
    bench.add_ibuf_driver(p, DB_IPORT_REFCLK, 0, "ibuf_excluded");
    bench.add_core_sink(p, DB_OPORT_IOPLL_OUTCLK, 4, "out4_excluded");
    sim::assignment_set(p->get_instance_name(), k_outclk_assignment, 6);
    const std::vector<CELL_VIEW> cells = l_run_design_stages(bench);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_THAT(cells[0].restrictions, IsEmpty());
}

TEST(CpllGen6DesignStages, AnAssignmentOnThePllAppliesToEveryOutputClock)
{
    stage_bench bench;
    CDB_ATOM_NODE* p = bench.add_pll("pll_inherited");
    bench.add_ibuf_driver(p, DB_IPORT_REFCLK, 0, "ibuf_inherited");
    bench.add_core_sink(p, DB_OPORT_IOPLL_OUTCLK, 4, "out4_inherited");
    bench.add_core_sink(p, DB_OPORT_IOPLL_OUTCLK, 7, "out7_inherited");
    sim::assignment_set(p->get_instance_name(), k_outclk_assignment, 6);
    const std::vector<CELL_VIEW> cells = l_run_design_stages(bench);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].restrictions, outclk_from_all_but(4, 6) + outclk_from_all_but(7, 6));
}

// The A2C gate: p1 carries no constraints, p2 and p3 do (reference clock 0 mapped to input 2),
// p3's netlist may not be changed.
struct REVISIT_CASE {
    const char* name;
    bool revisit;
    bool bundle;
    bool p1_first;
    std::vector<bool> restricted;   // per cell, in the order p1, p2, p3
};

TEST(CpllGen6DesignStages, TheFirstPllWithoutA2cConstraintsTurnsTheGateOff)
{
    const REVISIT_CASE cases[] = {
        // Without revisiting, each PLL's own constraints decide.
        {"plain", false, true, true, {false, true, true}},
        // Revisiting: the gate is off after p1, so only the atom that may not change keeps them.
        {"revisit", true, true, true, {false, false, true}},
        // p1 last: the gate is still on when p2 comes, so p2 keeps its restrictions.
        {"revisit, p1 last", true, true, false, {false, true, true}},
        {"no bundle", false, false, true, {false, false, false}},
        {"no bundle, revisit", true, false, true, {false, false, false}},
    };
    for (const REVISIT_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> settings;
        if (c.revisit)
            settings.emplace_back("cpll_revisit_iopll_counter_rotation", "on");
        stage_bench bench(settings);
        if (c.bundle)
            bench.install_bundle();
        std::vector<CDB_ATOM_NODE*> order;
        CDB_ATOM_NODE* p1 = nullptr;
        if (c.p1_first)
            p1 = bench.add_pll("gate_p1");
        CDB_ATOM_NODE* p2 = bench.add_pll("gate_p2");
        CDB_ATOM_NODE* p3 = bench.add_pll("gate_p3");
        if (!c.p1_first)
            p1 = bench.add_pll("gate_p1");
        for (CDB_ATOM_NODE* p : {p1, p2, p3})
            bench.add_ibuf_driver(p, DB_IPORT_REFCLK, 0, p->get_string_hpath() + "_ibuf");
        sim::a2c_map_iterm(p2, DB_IPORT_REFCLK, 0, DB_IPORT_REFCLK, 2);
        sim::a2c_map_iterm(p3, DB_IPORT_REFCLK, 0, DB_IPORT_REFCLK, 2);
        cdb_set_modifiable(p3, false);

        EXPECT_TRUE(bench.pll->create_design());
        EXPECT_TRUE(bench.pll->alter_design());
        const CDB_ATOM_NODE* atoms[] = {p1, p2, p3};
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i + 1);
            const FPP_CELL* cell = bench.design.cell_with_payload(atoms[i]->get_id());
            ASSERT_NE(cell, nullptr);
            std::vector<std::string> restrictions = l_view(cell).restrictions;
            EXPECT_EQ(restrictions, c.restricted[i] ? refclk_from_all_but(0, 2) : std::vector<std::string>{});
        }
        EXPECT_FALSE(bench.pll->m_check_a2c_constraints);
    }
}

TEST(CpllGen6DesignStages, TheCoreAndCascadeInputsFollowTheirMappings)
{
    stage_bench bench;
    bench.install_bundle();
    CDB_ATOM_NODE* p = bench.add_pll("pll_core_mapped");
    CDB_ATOM_NODE* core = bench.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "core_src");
    bench.netlist.connect(core, DB_OPORT_COMBOUT, 0, p, DB_IPORT_CORE_REFCLK, 0);
    CDB_ATOM_NODE* up = bench.add_pll("pll_upstream");
    bench.netlist.connect(up, DB_OPORT_PLL_CASCADE_OUT, 0, p, DB_IPORT_PLL_CASCADE_IN, 0);
    bench.add_ibuf_driver(up, DB_IPORT_REFCLK, 0, "ibuf_upstream");
    // The core input keeps its own kind (any index of it counts); the cascade input goes to 3164[1].
    sim::a2c_map_iterm(p, DB_IPORT_CORE_REFCLK, 0, DB_IPORT_CORE_REFCLK, 7);
    sim::a2c_map_iterm(p, DB_IPORT_PLL_CASCADE_IN, 0, DB_IPORT_REFCLK, 1);
    sim::a2c_set_constrained(up, true);
    EXPECT_TRUE(bench.pll->create_design());
    EXPECT_TRUE(bench.pll->alter_design());
    const FPP_CELL* cell = bench.design.cell_with_payload(p->get_id());
    EXPECT_EQ(l_view(cell).restrictions,
              (std::vector<std::string>{
                  "IPORT_CORE_REFCLK<-IPORT_REFCLK", "IPORT_CORE_REFCLK<-IPORT_REFCLK[1]",
                  "IPORT_CORE_REFCLK<-IPORT_REFCLK[2]", "IPORT_CORE_REFCLK<-IPORT_REFCLK[3]",
                  "IPORT_CORE_REFCLK<-IPORT_PLL_CASCADE_IN", "IPORT_PLL_CASCADE_IN<-IPORT_REFCLK",
                  "IPORT_PLL_CASCADE_IN<-IPORT_REFCLK[2]", "IPORT_PLL_CASCADE_IN<-IPORT_REFCLK[3]",
                  "IPORT_PLL_CASCADE_IN<-IPORT_CORE_REFCLK", "IPORT_PLL_CASCADE_IN<-IPORT_PLL_CASCADE_IN"}));
    // Constrained but without mappings: the gate stays on and nothing is restricted.
    EXPECT_THAT(l_view(bench.design.cell_with_payload(up->get_id())).restrictions, IsEmpty());
    EXPECT_TRUE(bench.pll->m_check_a2c_constraints);
}

TEST(CpllGen6DesignStages, IoPllsInsideBlackboxesGetCellsToo)
{
    stage_bench bench;
    CDB_ATOM_BLACKBOX* wrap = bench.netlist.add_blackbox("pll_wrap");
    CDB_ATOM_NODE* inner = bench.netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "inner_pll", wrap);
    EXPECT_TRUE(cga_current_interface()->set_enum_data(inner, CGA_ENUM_PLL_COMPENSATION_MODE, 0));
    CDB_ATOM_NODE* outer = bench.add_pll("outer_pll");
    const std::vector<CELL_VIEW> cells = l_run_design_stages(bench);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(bench.design.cells()[0]->payload(), inner->get_id());
    EXPECT_EQ(bench.design.cells()[0]->name(), "pll_wrap|inner_pll");
    EXPECT_EQ(bench.design.cells()[1]->payload(), outer->get_id());
    // Neither has a reference clock: two groups of one.
    EXPECT_EQ(cells[0].requirements, requirements(0));
    EXPECT_EQ(cells[1].requirements, requirements(1));
    EXPECT_EQ(bench.pll->m_num_merge_groups, 2u);
}

TEST(CpllGen6DesignStages, ADesignWithoutIoPllsHasNoCellsAndNoMergeGroups)
{
    stage_bench bench;
    sim::initialize_messages();
    sim::debug_enable("CPLL", 2);
    bench.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "lonely_lut");
    const std::vector<CELL_VIEW> cells = l_run_design_stages(bench);
    std::vector<std::string> lines;
    for (const sim::debug_line& d : sim::journal().debug)
        lines.push_back(d.text);
    sim::debug_disable_all();
    EXPECT_THAT(cells, IsEmpty());
    EXPECT_EQ(bench.pll->m_num_merge_groups, 0u);
    EXPECT_THAT(lines, ::testing::Contains("CPLL_GEN6: Created 0 cells from IOPLL atoms"));
    EXPECT_THAT(lines, ::testing::Contains("CPLL_GEN6: There were 0 merge groups used!"));
}

TEST(CpllGen6DesignStages, MergeGroupDebugLinesNameEachCell)
{
    stage_bench bench(SETTINGS{{"periph_pll_module_verbose_debug_msg", "on"}});
    sim::initialize_messages();
    sim::debug_enable("CPLL", 2);
    sim::debug_enable("PCC", 2);
    CDB_ATOM_NODE* p = bench.add_pll("pll_debug");
    bench.add_ibuf_driver(p, DB_IPORT_REFCLK, 0, "ibuf_debug");
    l_run_design_stages(bench);
    std::vector<std::string> lines;
    for (const sim::debug_line& d : sim::journal().debug)
        lines.push_back(d.text);
    sim::debug_disable_all();
    const FPP_CELL* cell = bench.design.cells().front();
    EXPECT_THAT(lines, ::testing::Contains("CPLL_GEN6:: Cell IOPLL " + std::to_string(cell->id()) +
                                           "  has merge group (pll_debug) value: 0"));
    EXPECT_THAT(lines, ::testing::Contains("CPLL_GEN6: There were 1 merge groups used!"));
    EXPECT_THAT(lines, ::testing::Contains("CPLL_GEN6::add_requirements_on_mergeable_cells -- in creating requirements"));
    EXPECT_THAT(lines, ::testing::Contains("IOPLL merge group 0: " + std::to_string(p->get_id())));
}

TEST(CpllGen6DesignStages, ACellTheMergeFacilityLeftOutIsAnInternalError)
{
    stage_bench bench;
    CDB_ATOM_NODE* p = bench.add_pll("pll_grouped");
    bench.add_ibuf_driver(p, DB_IPORT_REFCLK, 0, "ibuf_grouped");
    EXPECT_TRUE(bench.pll->create_design());
    const FPP_CELL* extra = bench.pll->create_cell(FPP_SYMBOL("IOPLL"), std::string("extra_pll_cell"));
    expect_internal_error([&] { bench.pll->create_merge_group(); },
                          "Mergeable cell IOPLL " + std::to_string(extra->id()) +
                              " is not part of a merge group constraint! (extra_pll_cell)",
                          "CPLL", "periph/cpll/cpll_gen6");
}

TEST(CpllGen6DesignStages, NoA2cInterfaceIsAnInternalError)
{
    stage_bench bench;
    CDB_ATOM_NODE* p = bench.add_pll("pll_no_a2c");
    bench.add_ibuf_driver(p, DB_IPORT_REFCLK, 0, "ibuf_no_a2c");
    EXPECT_TRUE(bench.pll->create_design());
    sim::a2c_set_available(false);
    expect_internal_error([&] { bench.pll->alter_pll_requirements(); }, "a2c_interface != NULL", "CPLL",
                          "periph/cpll/cpll_gen6");
}

TEST(CpllGen6DesignStages, ABundleWithoutPortMapDatabaseIsAnInternalErrorForAConstrainedPll)
{
    stage_bench bench;
    DBCM_BUNDLE bundle(nullptr);
    DBCM_BUNDLE_SINGLETON::set_bundle(&bundle);
    CDB_ATOM_NODE* free_pll = bench.add_pll("pll_unconstrained");
    bench.add_ibuf_driver(free_pll, DB_IPORT_REFCLK, 0, "ibuf_unconstrained");
    EXPECT_TRUE(bench.pll->create_design());
    // A PLL without A2C constraints never reaches the port map.
    bench.pll->alter_pll_requirements();
    CDB_ATOM_NODE* p = bench.add_pll("pll_constrained");
    bench.add_ibuf_driver(p, DB_IPORT_REFCLK, 0, "ibuf_constrained");
    sim::a2c_set_constrained(p, true);
    bench.pll->create_cell(FPP_SYMBOL("IOPLL"), p);
    expect_internal_error([&] { bench.pll->alter_pll_requirements(); }, "port_map_db", "CPLL", "periph/cpll/cpll_gen6");
}

TEST(CpllGen6DesignStages, WithoutADesignModelTheStepsReportIt)
{
    stage_bench bench;
    bench.pll->set_design(nullptr);
    CDB_ATOM_NODE* p = bench.add_pll("pll_no_design");
    expect_internal_error([&] { bench.pll->alter_pll_requirements(); }, "m_fpp_design != NULL");
    expect_internal_error([&] { bench.pll->add_pll_requirements(p); }, "m_fpp_design != NULL");
    bench.pll->set_design(&bench.design);
    expect_internal_error([&] { bench.pll->add_pll_requirements(p); }, "pll_cell != NULL");
    expect_internal_error([&] { bench.pll->create_useable_requirements_for_all_ioplls(); }, "pll_cell != NULL");
}

// A rotator that notes, when asked for its placement restrictions, what the cell already carries.
class RECORDING_ROTATOR : public PCC_PORT_ROTATION_UTIL {
public:
    RECORDING_ROTATOR(std::string name, const FPP_CELL* const* cell, std::vector<std::string>* log)
        : m_name(std::move(name)), m_cell(cell), m_log(log)
    {
    }
    bool add_placement_restrictions() override
    {
        const CELL_VIEW v = l_view(*m_cell);
        m_log->push_back(m_name + ": " + std::to_string(v.restrictions.size()) + " restrictions, merge group " +
                         std::to_string(v.merge_group));
        return false;   // the stage does not look at the answer
    }

private:
    std::string m_name;
    const FPP_CELL* const* m_cell;
    std::vector<std::string>* m_log;
};

TEST(CpllGen6DesignStages, OutputRotatorsAddTheirRestrictionsBetweenTheRequirementsAndTheMergeGroups)
{
    stage_bench bench;
    CDB_ATOM_NODE* p = bench.add_pll("pll_rotated");
    bench.add_ibuf_driver(p, DB_IPORT_REFCLK, 0, "ibuf_rotated");
    bench.add_core_sink(p, DB_OPORT_IOPLL_OUTCLK, 1, "out1_rotated");
    sim::assignment_set(p->get_instance_name(), k_outclk_assignment, 4);
    const FPP_CELL* cell = nullptr;
    std::vector<std::string> log;
    // Input rotators are not asked; output rotators are, in the order they were made.
    bench.pll->add_iterm_port_rotator(new RECORDING_ROTATOR("in", &cell, &log));
    bench.pll->add_oterm_port_rotator(new RECORDING_ROTATOR("out a", &cell, &log));
    bench.pll->add_oterm_port_rotator(new RECORDING_ROTATOR("out b", &cell, &log));
    EXPECT_TRUE(bench.pll->create_design());
    cell = bench.design.cell_with_payload(p->get_id());
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(bench.pll->alter_design());
    // Output clock 1 assigned counter 4: eight restrictions made before; no merge group yet.
    EXPECT_EQ(log, (std::vector<std::string>{"out a: 8 restrictions, merge group -1",
                                             "out b: 8 restrictions, merge group -1"}));
    EXPECT_EQ(cell->merge_group(), 0);
    EXPECT_TRUE(bench.pll->cleanup_device());
}

// ---- The merge facility of the host, as the module uses it ----

TEST(PccMergeAtomGroups, EquivalentPllsShareAGroupAndEveryPllHasOne)
{
    stage_bench bench;
    CDB_ATOM_NODE* a = bench.add_pll("merge_a");
    CDB_ATOM_NODE* b = bench.add_pll("merge_b");
    CDB_ATOM_NODE* c = bench.add_pll("merge_c");
    CDB_ATOM_NODE* d = bench.add_pll("merge_d");
    CDB_ATOM_NODE* e = bench.add_pll("merge_e");
    CDB_ATOM_NODE* f = bench.add_pll("merge_f");
    CDB_ATOM_NODE* ibuf = bench.add_ibuf_driver(a, DB_IPORT_REFCLK, 0, "merge_ibuf");
    for (CDB_ATOM_NODE* p : {b, c, d})
        bench.netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, p, DB_IPORT_REFCLK, 0);
    // c differs in a parameter, d is not modifiable, e has no reference clock, f is fed on
    // another reference-clock input.
    EXPECT_TRUE(cga_current_interface()->set_int_data(c, CGA_INT_IOPLL_OUTCLK_COUNT, 3));
    cdb_set_modifiable(d, false);
    bench.netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, f, DB_IPORT_REFCLK, 1);

    CUT_BRASMOREV_PLL_MERGE_LEGALITY compare;
    const DEV_ELEMENT_ENUM elements[] = {DEV_ELEMENT_IOPLL};
    PCC_MERGE_ATOM_GROUPS groups("IOPLL", &compare, std::begin(elements), std::end(elements));
    groups.add_atoms_from_design(bench.netlist.top());
    EXPECT_EQ(groups.group_of(a->get_id()), 0);
    EXPECT_EQ(groups.group_of(b->get_id()), 0);
    EXPECT_EQ(groups.group_of(c->get_id()), 1);
    EXPECT_EQ(groups.group_of(d->get_id()), 2);
    EXPECT_EQ(groups.group_of(e->get_id()), 3);
    EXPECT_EQ(groups.group_of(f->get_id()), 4);
    EXPECT_EQ(groups.group_of(ibuf->get_id()), -1);
    EXPECT_EQ(groups.groups().size(), 5u);
}

} // namespace
