// The placement environment's ownership of modules, its queries, and the flow environment.
#include "pcc_test_support.h"

#include "sim/journal.h"

namespace {

// The environment and the journal are shared by the whole process, so the fixture brackets each
// test: the journal is reset before the first registration is noted, and the environment is
// cleared afterwards, so no module stays registered into the next test.
class PccEnv : public ::testing::Test {
protected:
    PccEnv() { sim::journal().reset(); }
    // A destructor's body runs before the members are destroyed, so modules deleted here can still
    // write their line to `log`.
    ~PccEnv() override { PCC_ENV::get()->clear(); }

    stage_log log;   // outlives the modules the fixture deletes
};

TEST_F(PccEnv, ModulesAreKeptAndDeletedInRegistrationOrder)
{
    PCC_ENV* env = PCC_ENV::get();
    EXPECT_EQ(env, PCC_ENV::get());
    auto* a = new recording_module("A", log);
    auto* b = new recording_module("B", log);
    auto* c = new recording_module("C", log);
    // The order B, A, C differs from both the order of creation and that of the names, so the
    // expected lists below hold only if registration order is what counts.
    env->register_module(b);
    env->register_module(a);
    env->register_module(c);
    EXPECT_EQ(env->modules(), (std::vector<PCC_MODULE*>{b, a, c}));
    EXPECT_TRUE(env->is_registered(a));

    // The environment owns the modules: after this call a, b and c dangle, and the checks that
    // follow read only the log and the journal.
    env->clear();
    EXPECT_TRUE(env->modules().empty());
    EXPECT_EQ(log.calls, (std::vector<std::string>{"B deleted", "A deleted", "C deleted"}));
    EXPECT_EQ(sim::journal().events_of("pcc"), (std::vector<std::string>{"register B", "register A", "register C",
                                                                         "delete B", "delete A", "delete C"}));
    // Nothing is deleted twice.
    env->clear();
    EXPECT_EQ(log.calls.size(), 3u);
}

TEST_F(PccEnv, ANullModuleIsIgnoredAndASecondRegistrationRefused)
{
    PCC_ENV* env = PCC_ENV::get();
    env->register_module(nullptr);
    EXPECT_TRUE(env->modules().empty());
    auto* a = new recording_module("A", log);
    env->register_module(a);
    // The refused call leaves the list at one entry. A second entry for the same pointer would
    // have it deleted twice when the fixture clears the environment.
    expect_internal_error([&] { env->register_module(a); }, "!is_registered(module)", "PCC");
    EXPECT_EQ(env->modules().size(), 1u);
}

TEST_F(PccEnv, TheTwoQueriesAreSettingsOfTheRun)
{
    PCC_ENV* env = PCC_ENV::get();
    EXPECT_FALSE(env->is_all_modules_required());
    EXPECT_FALSE(env->is_relaxed_tile_count_default());
    // One setting is changed while the other is checked, to show that they do not share a value.
    env->set_all_modules_required(true);
    EXPECT_TRUE(env->is_all_modules_required());
    EXPECT_FALSE(env->is_relaxed_tile_count_default());
    env->set_relaxed_tile_count_default(true);
    EXPECT_TRUE(env->is_relaxed_tile_count_default());
    // Set back by hand, because the environment outlives this test and later ones may read the
    // settings.
    env->set_all_modules_required(false);
    env->set_relaxed_tile_count_default(false);
}

TEST(PflowEnv, TheFlowNetlistGivesAtomsById)
{
    PFLOW_ENV* flow = PFLOW_ENV::get();
    EXPECT_EQ(flow->get_atom_netlist(), nullptr);
    EXPECT_EQ(flow->get_atom_by_id(1), nullptr);
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE* pll = make_atom(netlist, CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll");
    flow->set_atom_netlist(&netlist);
    EXPECT_EQ(flow->get_atom_by_id(pll->get_id()), pll);
    // The netlist holds a single atom, so its id plus 100 belongs to none and the answer is null.
    EXPECT_EQ(flow->get_atom_by_id(pll->get_id() + 100), nullptr);
    // The netlist is a local of this test; the flow environment must let go of it before it is
    // destroyed.
    flow->set_atom_netlist(nullptr);
}

TEST(PflowLocationConstraints, AnAtomsConstraintIsItsLocationAndBoxes)
{
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE* a = make_atom(netlist, CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "a");
    CDB_ATOM_NODE* b = make_atom(netlist, CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "b");
    FPP_DEVICE device;
    FPP_LOCATION* site = device.create_location(FPP_SYMBOL("IOPLL"), "site");
    PFLOW_LOCATION_CONSTRAINTS store;
    store.add(a, site);
    store.add_box(b, FPP_BBOX(0, 0, 3, 3));
    // An entry without an atom is dropped: three additions leave a size of 2 at the end.
    store.add(nullptr, site);

    // Starts out filled with the site and is reused for each lookup, so every answer must replace
    // what the one before left. For b the location goes back to null and only the box remains.
    FPP_REGION_CONSTRAINT constraint(site);
    EXPECT_TRUE(store.get_region_constraint(a, constraint));
    EXPECT_EQ(constraint.location(), site);
    EXPECT_TRUE(constraint.boxes().empty());
    EXPECT_TRUE(store.get_region_constraint(b, constraint));
    EXPECT_EQ(constraint.location(), nullptr);
    EXPECT_EQ(constraint.boxes(), std::vector<FPP_BBOX>{FPP_BBOX(0, 0, 3, 3)});

    CDB_ATOM_NODE* c = make_atom(netlist, CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "c");
    // An atom without an entry answers false and also empties the constraint, here of the box left
    // from b.
    EXPECT_FALSE(store.get_region_constraint(c, constraint));
    EXPECT_TRUE(constraint.is_empty());
    EXPECT_EQ(store.size(), 2u);
}

TEST(PccPortRotationUtil, NoRotatorWithoutNodesAndTheBaseAnswersTrue)
{
    sim::journal().reset();
    EXPECT_EQ(PCC_PORT_ROTATION_UTIL::create_input_ports_rotator(nullptr, {}, {}, {{DB_IPORT_REFCLK, 0}}, nullptr),
              nullptr);
    EXPECT_EQ(PCC_PORT_ROTATION_UTIL::create_output_ports_rotator(nullptr, {}, {}, {}, nullptr, 13, nullptr),
              nullptr);
    EXPECT_FALSE(PCC_PORT_ROTATION_UTIL::source_rotator().is_null());

    // Overrides nothing, so the three answers below are those of the base class.
    struct scripted : PCC_PORT_ROTATION_UTIL {};
    scripted rotator;
    EXPECT_TRUE(rotator.reset());
    EXPECT_TRUE(rotator.rotate(false));
    EXPECT_TRUE(rotator.add_placement_restrictions());

    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE* pll = make_atom(netlist, CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll");
    // The parameter names are put together from prefix, index and suffix: indexes 2 and 5 give
    // iopll_c_cnt_2_hi_div and iopll_c_cnt_5_hi_div. The atom has no such value, so the call
    // answers false but still leaves its note, the third one of the rotation journal.
    EXPECT_FALSE(PCC_PORT_ROTATION_UTIL::on_set_atom_cga_int_data(pll, "iopll_c_cnt_", "_hi_div", 2, 5));
    const std::vector<std::string> lines = sim::journal().events_of("rotation");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "on_set_atom_cga_int_data #" + std::to_string(pll->get_id()) +
                            " pll: iopll_c_cnt_2_hi_div -> iopll_c_cnt_5_hi_div (not applied: no such parameter value)");
}

} // namespace
