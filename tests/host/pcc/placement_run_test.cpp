// The placement run: the order of the stages, stopping on false, the models, scripted placement,
// internal errors and the journal.
#include "pcc_test_support.h"

#include "sim/journal.h"
#include "sim/placement_run.h"

namespace {

// Checks whole placement runs from the outside: a test registers modules that record their calls,
// runs sim::placement_run, and compares the call log, the returned result and the journal with
// what is expected. Expected logs are put together from the stage tables with each() and join().
// The run deletes the registered modules, so what a test needs afterwards must sit in the
// fixture's log, the result or the journal. The journal and the module environment are shared
// between tests, so the first is reset before a test and the second cleared after it.
class PlacementRun : public ::testing::Test {
protected:
    PlacementRun() { sim::journal().reset(); }
    // The body runs before the members are destroyed, so modules a failed test left registered are
    // dropped while m_log still exists.
    ~PlacementRun() override { PCC_ENV::get()->clear(); }

    // The pointer is good only for setting answers before the run. The run deletes the module, so
    // it must not be used once placement_run has returned.
    recording_module* add(const std::string& name)
    {
        auto* module = new recording_module(name, m_log);
        PCC_ENV::get()->register_module(module);
        return module;
    }
    // "<module> <stage>" for every module, in the given stage order.
    static std::vector<std::string> each(const std::vector<std::string>& modules,
                                         const std::vector<std::string>& stages)
    {
        std::vector<std::string> calls;
        // Stages form the outer loop because the run puts one stage to all modules before it
        // starts the next: modules A, B and stages s, t give "A s", "B s", "A t", "B t".
        for (const std::string& stage : stages)
            for (const std::string& module : modules)
                calls.push_back(module + " " + stage);
        return calls;
    }
    static std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts)
    {
        std::vector<std::string> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }

    // Shared by the modules of a test and outliving them, so it also holds their "deleted"
    // entries.
    stage_log m_log;
    CDB_ATOM_NETLIST m_netlist;
};

// The order is part of what is tested. "is_required" must stay first: the test of a module that is
// not required skips it with begin() + 1.
const std::vector<std::string> k_before_placement = {
    "is_required",      "netlist_read_assignments", "netlist_legalize_without_design",
    "create_device",    "alter_device",             "validate_device",
    "create_design",    "alter_design",             "validate_design",
    "pre_placement_legality_checks"};
// Expected only when placement succeeded, whether by the search or by a script.
const std::vector<std::string> k_after_placement = {"modify_placement", "post_process_legal_placement"};
// The design is cleaned up before the device, the reverse of the order in which they are created.
const std::vector<std::string> k_cleanup = {"cleanup_design", "cleanup_device"};

TEST_F(PlacementRun, WithoutAScriptThePlacerPlacesAndThePostPlacementStagesRun)
{
    add("A");
    add("B");
    const sim::placement_result result = sim::placement_run(m_netlist);
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.placed);   // nothing to place: the search succeeds at once
    // Names rather than pointers, since the modules themselves are gone by now.
    EXPECT_EQ(result.modules, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(m_log.calls, join({each({"A", "B"}, k_before_placement), each({"A", "B"}, k_after_placement),
                                 each({"A", "B"}, k_cleanup), {"A deleted", "B deleted"}}));
    EXPECT_TRUE(PCC_ENV::get()->modules().empty());
    // The result holds the models, so they can still be inspected after the modules that filled
    // them are deleted.
    EXPECT_NE(result.device, nullptr);
    EXPECT_NE(result.design, nullptr);
}

TEST_F(PlacementRun, AScriptedPlacementPlacesAndRunsThePostPlacementStages)
{
    recording_module* a = add("A");
    a->location_to_make = "site0";
    a->cell_to_make = "cell0";
    add("B");
    sim::placement_options options;
    // Each pair is the cell's name first, then the location's.
    options.scripted_placement = std::vector<std::pair<std::string, std::string>>{{"cell0", "site0"}};
    const sim::placement_result result = sim::placement_run(m_netlist, options);
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.placed);
    EXPECT_EQ(m_log.calls, join({each({"A", "B"}, k_before_placement),
                                 each({"A", "B"}, {"modify_placement", "post_process_legal_placement"}),
                                 each({"A", "B"}, k_cleanup), {"A deleted", "B deleted"}}));
    // Asserted rather than expected, because the lines after it index the list and follow the
    // location pointer.
    ASSERT_EQ(result.design->cells().size(), 1u);
    ASSERT_NE(result.design->cells()[0]->location(), nullptr);
    EXPECT_EQ(result.design->cells()[0]->location()->name(), "site0");
    EXPECT_EQ(sim::journal().events_of("placement"), std::vector<std::string>{"\"cell0\" -> \"site0\""});
}

// Which cleanups run depends on how far the run got. A stop before create_device needs none, a
// stop in the device stages needs cleanup_device only, and from create_design on both are called,
// even when create_design itself answered false.
TEST_F(PlacementRun, AStageAnsweringFalseStopsTheRunAndTheCleanupStillRuns)
{
    const struct {
        const char* stage;
        std::vector<std::string> calls;   // what A and B are asked, B answering false in `stage`
    } cases[] = {
        {"netlist_read_assignments",
         join({each({"A", "B"}, {"is_required", "netlist_read_assignments"}), {"A deleted", "B deleted"}})},
        {"alter_device",
         join({each({"A", "B"}, {"is_required", "netlist_read_assignments", "netlist_legalize_without_design",
                                 "create_device", "alter_device"}),
               each({"A", "B"}, {"cleanup_device"}), {"A deleted", "B deleted"}})},
        {"create_design",
         join({each({"A", "B"}, {"is_required", "netlist_read_assignments", "netlist_legalize_without_design",
                                 "create_device", "alter_device", "validate_device", "create_design"}),
               each({"A", "B"}, k_cleanup), {"A deleted", "B deleted"}})},
        {"pre_placement_legality_checks",
         join({each({"A", "B"}, k_before_placement), each({"A", "B"}, k_cleanup), {"A deleted", "B deleted"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        // The log belongs to the fixture and would otherwise carry over the previous case. The
        // modules need no such step: the run has emptied the environment, so both are registered
        // afresh.
        m_log.calls.clear();
        add("A");
        // B is registered last, so A has already been asked when B stops the run and the failing
        // stage appears complete in the log.
        add("B")->answers[c.stage] = false;
        const sim::placement_result result = sim::placement_run(m_netlist);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.failed_stage, c.stage);
        EXPECT_EQ(result.failed_module, "B");
        EXPECT_EQ(m_log.calls, c.calls);
        EXPECT_TRUE(PCC_ENV::get()->modules().empty());
    }
}

// B is never asked to create_device, yet it is still called for cleanup_device: the cleanup goes
// to every module once the stage has begun.
TEST_F(PlacementRun, TheFirstModuleAnsweringFalseStopsTheStageForTheOthers)
{
    add("A")->answers["create_device"] = false;
    add("B");
    const sim::placement_result result = sim::placement_run(m_netlist);
    EXPECT_EQ(result.failed_module, "A");
    EXPECT_EQ(m_log.calls,
              join({each({"A", "B"}, {"is_required", "netlist_read_assignments", "netlist_legalize_without_design"}),
                    {"A create_device"}, each({"A", "B"}, {"cleanup_device"}), {"A deleted", "B deleted"}}));
}

// A false answer from a cleanup marks the run as failed but does not cut it short: B's
// cleanup_design and both calls of cleanup_device still follow.
TEST_F(PlacementRun, AFailingCleanupIsReportedAndTheOthersStillCleanUp)
{
    add("A")->answers["cleanup_design"] = false;
    add("B");
    const sim::placement_result result = sim::placement_run(m_netlist);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failed_stage, "cleanup_design");
    EXPECT_EQ(m_log.calls, join({each({"A", "B"}, k_before_placement), each({"A", "B"}, k_after_placement),
                                 each({"A", "B"}, k_cleanup),
                                 {"A deleted", "B deleted"}}));
}

// Answering false to is_required is not a failure: the run stays ok and goes on with B alone. A
// gets no cleanup call either, but is deleted along with B.
TEST_F(PlacementRun, AModuleThatIsNotRequiredTakesNoFurtherPart)
{
    add("A")->answers["is_required"] = false;
    add("B");
    const sim::placement_result result = sim::placement_run(m_netlist);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.not_required, std::vector<std::string>{"A"});
    // Drops "is_required", which both modules are asked and which is therefore listed separately.
    std::vector<std::string> b_stages(k_before_placement.begin() + 1, k_before_placement.end());
    EXPECT_EQ(m_log.calls, join({{"A is_required", "B is_required"}, each({"B"}, b_stages),
                                 each({"B"}, k_after_placement), each({"B"}, k_cleanup),
                                 {"A deleted", "B deleted"}}));
}

// What a module saw, kept past its deletion by the run.
struct seen {
    FPP_DEVICE* device = nullptr;
    FPP_DESIGN* design = nullptr;
    bool require_all = false;
    CDB_ATOM_NETLIST* flow_netlist = nullptr;
};

// Copies its findings out in the destructor, the last moment they exist, since the run deletes the
// module before the test can look at it.
class watching_module : public recording_module {
public:
    watching_module(const std::string& name, stage_log& log, seen& out) : recording_module(name, log), m_out(&out) {}
    // The braces fill the struct by position, so the order must match the order of the fields in
    // seen.
    ~watching_module() override { *m_out = {seen_device, seen_design, seen_require_all, seen_flow_netlist}; }

private:
    // Must outlive the module, because it is written through during deletion.
    seen* m_out;
};

TEST_F(PlacementRun, ModulesShareTheRunsModelsAndEnvironment)
{
    seen a, b;
    // Registered directly because add() makes plain recording modules.
    PCC_ENV::get()->register_module(new watching_module("A", m_log, a));
    PCC_ENV::get()->register_module(new watching_module("B", m_log, b));
    sim::placement_options options;
    options.require_all_modules = true;
    const sim::placement_result result = sim::placement_run(m_netlist, options);
    ASSERT_NE(result.device, nullptr);
    ASSERT_NE(result.design, nullptr);
    for (const seen* s : {&a, &b}) {
        EXPECT_EQ(s->device, result.device.get());
        EXPECT_EQ(s->design, result.design.get());
        EXPECT_TRUE(s->require_all);
        EXPECT_EQ(s->flow_netlist, &m_netlist);
    }
    // Put back after the run.
    EXPECT_FALSE(PCC_ENV::get()->is_all_modules_required());
    // The modules saw &m_netlist during the run. Resetting the pointer keeps a later test from
    // finding a netlist that died with this fixture.
    EXPECT_EQ(PFLOW_ENV::get()->get_atom_netlist(), nullptr);
}

TEST_F(PlacementRun, ABadScriptStopsTheRunBeforeThePostPlacementStages)
{
    // The first case names a cell that does not exist. The second names a real cell and a missing
    // location, so the lookup of the cell has to succeed before the error arises.
    const struct {
        const char* cell;
        const char* location;
        const char* error;
    } cases[] = {
        {"nope", "site0", "scripted placement: no cell named \"nope\""},
        {"cell0", "nowhere", "scripted placement: no location named \"nowhere\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        m_log.calls.clear();
        recording_module* a = add("A");
        a->location_to_make = "site0";
        a->cell_to_make = "cell0";
        sim::placement_options options;
        options.scripted_placement = std::vector<std::pair<std::string, std::string>>{{c.cell, c.location}};
        const sim::placement_result result = sim::placement_run(m_netlist, options);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.placed);
        EXPECT_EQ(result.failed_stage, "placement");
        // Placement is a step of the run itself, so no module is to blame.
        EXPECT_EQ(result.failed_module, "");
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(m_log.calls, join({each({"A"}, k_before_placement), each({"A"}, k_cleanup), {"A deleted"}}));
    }
}

// An error that is raised differs from a false answer: no cleanup stage is called for anyone, and
// the modules are only deleted. The environment and the flow's netlist must still be put back as
// the exception passes through.
TEST_F(PlacementRun, AnInternalErrorLeavesTheRunAndTheModulesAreDeleted)
{
    add("A")->throw_in = "create_design";
    add("B");
    expect_internal_error([&] { sim::placement_run(m_netlist); }, "test failure", "TEST");
    EXPECT_EQ(m_log.calls,
              join({each({"A", "B"}, {"is_required", "netlist_read_assignments", "netlist_legalize_without_design",
                                      "create_device", "alter_device", "validate_device"}),
                    {"A create_design", "A deleted", "B deleted"}}));
    EXPECT_TRUE(PCC_ENV::get()->modules().empty());
    EXPECT_EQ(PFLOW_ENV::get()->get_atom_netlist(), nullptr);
    const std::vector<std::string> lines = sim::journal().events_of("stage");
    // Calling back() on an empty vector is undefined, so the test stops here if nothing was
    // journalled.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "A create_design raised an internal error");
}

TEST_F(PlacementRun, EveryStageCallIsJournalledWithItsAnswer)
{
    add("A")->answers["validate_device"] = false;
    const sim::placement_result result = sim::placement_run(m_netlist);
    EXPECT_EQ(sim::journal().events_of("stage"),
              (std::vector<std::string>{"A is_required = true", "A netlist_read_assignments = true",
                                        "A netlist_legalize_without_design = true", "A create_device = true",
                                        "A alter_device = true", "A validate_device = false",
                                        "A cleanup_device = true", "run stopped at validate_device of A"}));
    // Six stages up to validate_device plus cleanup_device. The closing "run stopped" line is in
    // the journal only and is no stage record, so the journal has eight lines.
    ASSERT_EQ(result.stages.size(), 7u);
    EXPECT_EQ(result.stages[5].stage, "validate_device");
    EXPECT_FALSE(result.stages[5].result);
}

// With nobody to ask, no stage can fail, so the run counts as ok.
TEST_F(PlacementRun, NoModuleNoStage)
{
    const sim::placement_result result = sim::placement_run(m_netlist);
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.stages.empty());
    EXPECT_TRUE(result.modules.empty());
}

} // namespace
