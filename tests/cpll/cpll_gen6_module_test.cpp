// The generation-6 module itself: the single-instance factory, the settings the constructor reads,
// and every stage inside its profiling bin.
#include "gen6_test_support.h"

#include "sim/placement_run.h"

#include "cio/cio_gen6.h"

#include <pcc/pcc_env.h>
#include <pcc/pcc_translator.h>

#include <algorithm>

namespace {

// The expression of the factory's guard, as the internal error reports it; the checks for a
// refused second module compare against it.
const char* const k_second_module = "s_cpll_gen6 == NULL";

TEST(CpllGen6Factory, OneModuleAtATime)
{
    PCC_MODULE* first = CPLL::create_gen6_module();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<CPLL_GEN6*>(first), nullptr);
    EXPECT_EQ(first->name(), "CPLL_GEN6");

    // The refusal is checked twice in a row, because a failed call must leave the guard as it was
    // and not let the next call through.
    expect_internal_error([] { CPLL::create_gen6_module(); }, k_second_module, "CPLL", "periph/cpll/cpll_gen6");
    expect_internal_error([] { CPLL::create_gen6_module(); }, k_second_module, "CPLL", "periph/cpll/cpll_gen6");

    // The placement environment owns the module; deleting it makes room for a new one.
    PCC_ENV::get()->register_module(first);
    // The pointer first dangles from here on and must not be used or deleted again.
    PCC_ENV::get()->clear();
    PCC_MODULE* second = CPLL::create_gen6_module();
    ASSERT_NE(second, nullptr);
    expect_internal_error([] { CPLL::create_gen6_module(); }, k_second_module, "CPLL", "periph/cpll/cpll_gen6");
    // This module was never registered with the environment, so the test owns it. Deleting it
    // directly frees the place just as clearing the environment did.
    delete second;
    PCC_MODULE* third = CPLL::create_gen6_module();
    EXPECT_NE(third, nullptr);
    delete third;
}

// The destructor clears the pointer whichever module of the chain it ends, even one the factory
// did not make: the guard then lets a second module through while the first still lives.
TEST(CpllGen6Factory, DestroyingADerivedModuleClearsThePointer)
{
    PCC_MODULE* made = CPLL::create_gen6_module();
    { GEN6_PROBE derived; }
    PCC_MODULE* another = CPLL::create_gen6_module();
    EXPECT_NE(another, nullptr);
    // Both modules are alive at this point, so different addresses show that a new object was made
    // and not the first one handed out again.
    EXPECT_NE(another, made);
    delete made;
    delete another;
}

// The settings are key and value pairs in force while the module is constructed; the three flags
// are what its members must then hold. One flag, rotation_disabled, stands for two members.
struct SETTINGS_CASE {
    std::vector<std::pair<std::string, std::string>> settings;
    bool dump, verbose, rotation_disabled;
};

TEST(CpllGen6Module, TheConstructorReadsItsSettingsOnce)
{
    // The last row writes a key in capitals and uses "true" and "1" as values: the case of the key
    // does not matter, and "on" is not the only text that switches a setting on.
    const SETTINGS_CASE cases[] = {
        {{}, false, false, false},
        {{{"periph_pll_module_dump", "on"}}, true, false, false},
        {{{"periph_pll_module_verbose_debug_msg", "on"}}, false, true, false},
        {{{"cpll_disable_oport_rotation", "on"}}, false, false, true},
        {{{"PERIPH_PLL_MODULE_DUMP", "true"}, {"cpll_disable_oport_rotation", "1"}}, true, false, true},
    };
    for (const SETTINGS_CASE& c : cases) {
        // The first row has no settings, and front() on an empty vector is undefined, hence the
        // check.
        SCOPED_TRACE(c.settings.empty() ? "none" : c.settings.front().first);
        // The scope has to come before the module, since the constructor is what reads the
        // settings.
        const settings_scope settings(c.settings);
        // Clearing the journal just before the construction makes the reads counted below the
        // constructor's own.
        sim::journal().reset();
        GEN6_PROBE pll;
        EXPECT_EQ(pll.m_dump, c.dump);
        EXPECT_EQ(pll.m_verbose_debug_msg, c.verbose);
        EXPECT_EQ(pll.m_disable_outclk_oport_rotation, c.rotation_disabled);
        EXPECT_EQ(pll.m_disable_oport_rotation, c.rotation_disabled);
        // This flag is expected to be true in every row, whatever the settings.
        EXPECT_TRUE(pll.m_check_a2c_constraints);

        const std::vector<sim::setting_read>& reads = sim::journal().settings;
        // Four reads cover three keys: the rotation key is read once for each of its two flags.
        // The assertion stops the test before the indexing below could run past the end.
        ASSERT_EQ(reads.size(), 4u);
        EXPECT_EQ(reads[0].key, "periph_pll_module_dump");
        EXPECT_EQ(reads[0].form, "is_on_default");
        EXPECT_EQ(reads[0].default_value, "off");
        EXPECT_EQ(reads[1].key, "periph_pll_module_verbose_debug_msg");
        EXPECT_EQ(reads[1].form, "is_on");
        for (size_t i : {2u, 3u}) {
            EXPECT_EQ(reads[i].key, "cpll_disable_oport_rotation");
            EXPECT_EQ(reads[i].form, "is_on");
        }
    }
}

TEST(CpllGen6Module, SymbolsCountersAndTranslatorPorts)
{
    GEN6_PROBE pll;
    const std::pair<FPP_SYMBOL, const char*> symbols[] = {
        {pll.m_type_sym, "TYPE"},
        {pll.m_io_cluster_sym, "IO_CLUSTER"},
        {pll.m_iopll_sym, "IOPLL"},
        {pll.m_io_tile_lock_id_sym, "IO_TILE_LOCK_ID"},
        {pll.m_useable_iopll_sym, "USEABLE_IOPLL"},
        {pll.m_all_extclk_sym, "ALL_EXTCLK"},
    };
    // Each text is looked up again to check that the member is the registered symbol for that text
    // and not just something that prints the same.
    for (const auto& [symbol, text] : symbols) {
        EXPECT_EQ(symbol.text(), text);
        EXPECT_EQ(FPP_SYMBOL::lookup(text), symbol);
    }
    // A module that has only been constructed has counted no locations or merge groups and owns no
    // rotators.
    EXPECT_EQ(pll.m_num_iopll_locations, 0u);
    EXPECT_EQ(pll.m_num_merge_groups, 0u);
    EXPECT_TRUE(pll.m_port_rotators.empty());

    // The cascade and core reference-clock inputs are declared as ports of I/O PLL locations.
    const std::vector<DB_INPUT_PORT_TYPE> declared = PCC_TRANSLATOR::get().declared_input_ports(DEV_ELEMENT_IOPLL);
    // Only the presence of the two ports is checked, so their order and any further declared ports
    // do not matter.
    EXPECT_NE(std::find(declared.begin(), declared.end(), DB_INPUT_PORT_TYPE(14272)), declared.end());
    EXPECT_NE(std::find(declared.begin(), declared.end(), DB_INPUT_PORT_TYPE(14261)), declared.end());
    // They keep the ports on the I/O PLL's own locations.
    EXPECT_EQ(PCC::trans_port(FPP_SYMBOL("IOPLL"), DB_INPUT_PORT_TYPE(14272), 0).text(), "IPORT_PLL_CASCADE_IN");
}

TEST(CpllGen6Module, TheRotationSetterStoresBothFlags)
{
    GEN6_PROBE pll;
    // The constructor sets both flags from one setting, so they start equal. Passing opposite
    // values, then swapping them, would expose exchanged arguments or one value stored in both.
    pll.set_disable_pll_oport_rotation(true, false);
    EXPECT_TRUE(pll.m_disable_outclk_oport_rotation);
    EXPECT_FALSE(pll.m_disable_oport_rotation);
    pll.set_disable_pll_oport_rotation(false, true);
    EXPECT_FALSE(pll.m_disable_outclk_oport_rotation);
    EXPECT_TRUE(pll.m_disable_oport_rotation);
}

TEST(CpllGen6Module, CleanupDeviceWithoutRotatorsTwice)
{
    GEN6_PROBE pll;
    EXPECT_TRUE(pll.cleanup_device());
    // The second call finds the module already cleaned up and must still succeed.
    EXPECT_TRUE(pll.cleanup_device());
    EXPECT_TRUE(pll.m_port_rotators.empty());
}

// ---- Profiling bins ----

struct STAGE {
    // Must match the method's name exactly, because l_expect_stage_bin puts "CPLL_GEN6::" in front
    // of it to get the name of the bin.
    const char* name;
    bool (CPLL_GEN6::*operation)();
};

// The order matters: EveryStageRunsInItsBin runs the stages one after another on a single bench,
// so the device steps come before the design steps and the cleanups come last. It is the same
// order that the placement run is expected to follow.
const STAGE k_stages[] = {
    {"netlist_read_assignments", &CPLL_GEN6::netlist_read_assignments},
    {"netlist_legalize_without_design", &CPLL_GEN6::netlist_legalize_without_design},
    {"create_device", &CPLL_GEN6::create_device},
    {"alter_device", &CPLL_GEN6::alter_device},
    {"create_design", &CPLL_GEN6::create_design},
    {"alter_design", &CPLL_GEN6::alter_design},
    {"validate_design", &CPLL_GEN6::validate_design},
    {"pre_placement_legality_checks", &CPLL_GEN6::pre_placement_legality_checks},
    {"modify_placement", &CPLL_GEN6::modify_placement},
    {"post_process_legal_placement", &CPLL_GEN6::post_process_legal_placement},
    {"cleanup_design", &CPLL_GEN6::cleanup_design},
    {"cleanup_device", &CPLL_GEN6::cleanup_device},
};

// The bin events of one stage: its own open first, its close last.
void l_expect_stage_bin(const std::vector<sim::bin_event>& bins, const std::string& stage)
{
    const std::string name = "CPLL_GEN6::" + stage;
    // front() and back() need a non-empty list. A failure here leaves only this helper, not the
    // test that called it.
    ASSERT_GE(bins.size(), 2u);
    EXPECT_TRUE(bins.front().open);
    EXPECT_EQ(bins.front().tag, "CPLL");
    EXPECT_EQ(bins.front().name, name);
    EXPECT_EQ(bins.front().level, 0x7fffffff);
    EXPECT_FALSE(bins.back().open);
    EXPECT_EQ(bins.back().name, name);
    // Events between the first and the last are not looked at, so a stage may nest bins of its
    // own, but none may remain open.
    EXPECT_TRUE(sim::open_bins().empty());
}

TEST(CpllGen6Bins, EveryStageRunsInItsBin)
{
    gen6_bench bench(sim::gen6_params{.columns = 1, .sites_per_column = 1});
    // The I/O module's device step comes before any stage of the PLL module, whose create_device
    // connects clock pins to the PLLs.
    bench.io->create_device();
    for (const STAGE& s : k_stages) {
        SCOPED_TRACE(s.name);
        // Without a reset for each stage, the first event would still be the opening of an earlier
        // stage's bin.
        sim::journal().reset();
        EXPECT_TRUE((bench.pll.get()->*s.operation)());
        l_expect_stage_bin(sim::journal().bins, s.name);
    }
}

TEST(CpllGen6Bins, CreateDeviceNestsTheBinsOfItsSteps)
{
    gen6_bench bench(sim::gen6_params{.columns = 1, .sites_per_column = 1});
    bench.io->create_device();
    // Reset after the I/O module's step, so that only the events of the PLL module's create_device
    // are listed.
    sim::journal().reset();
    bench.pll->create_device();
    std::vector<std::string> events;
    for (const sim::bin_event& e : sim::journal().bins)
        events.push_back((e.open ? "open " : "close ") + e.name);
    // The three steps run one after another: each bin closes before the next opens, and all of
    // them lie within the bin of create_device.
    const std::vector<std::string> expected = {
        "open CPLL_GEN6::create_device",
        "open CPLL_GEN6::connect_dedicated_clk_feedback_pins",
        "close CPLL_GEN6::connect_dedicated_clk_feedback_pins",
        "open CPLL_GEN6::connect_extclk_pins",
        "close CPLL_GEN6::connect_extclk_pins",
        "open CPLL_GEN6::create_resource_for_unblacklisted_ioplls",
        "close CPLL_GEN6::create_resource_for_unblacklisted_ioplls",
        "close CPLL_GEN6::create_device",
    };
    EXPECT_EQ(events, expected);
}

TEST(CpllGen6Bins, AnInternalErrorLeavesTheBinClosed)
{
    {
        // A PLL block that is no placement block gets no location.
        sim::gen6_device device(sim::gen6_params{.columns = 1, .sites_per_column = 1});
        device.mutable_block(device.pll_gid(0, 0)).contained = false;
        const sim::current_device_scope scope(device);
        GEN6_PROBE pll;
        FPP_DEVICE fpp_device;
        pll.attach_to_host(PCC_HOST_CONTEXT::for_current_device(nullptr, nullptr, nullptr));
        pll.set_device(&fpp_device);
        sim::journal().reset();
        expect_internal_error([&] { pll.create_device(); }, "location != NULL", "CPLL", "periph/cpll/cpll_gen6");
        // The stage was left halfway, yet the check is the same as for a stage that succeeds: its
        // close must be the last event and nothing may remain open.
        l_expect_stage_bin(sim::journal().bins, "create_device");
    }
    {
        // A cluster location with a second type, met by the external-clock test paths.
        gen6_bench bench(sim::gen6_params{.columns = 1, .sites_per_column = 1});
        bench.io->create_device();
        bench.pll->create_device();
        // The cluster location must exist before it can be given a second type, so this follows
        // both create_device calls and precedes alter_device.
        bench.cluster_location(0, 0, 1)->add_type("SECOND_TYPE");
        sim::journal().reset();
        // The failing check lies in the device classes and not in the PLL module, as the expected
        // source shows; the tag is still "CPLL".
        expect_internal_error([&] { bench.pll->alter_device(); }, "m_types.size() == 1", "CPLL",
                              "periph/h/fpp_device_sys");
        l_expect_stage_bin(sim::journal().bins, "alter_device");
    }
}

// In the host's run, the module's stages follow the run's order, each inside its bin.
TEST(CpllGen6Bins, APlacementRunOpensTheStageBinsInTheRunsOrder)
{
    sim::gen6_device device(sim::gen6_params{.columns = 1, .sites_per_column = 1});
    const sim::current_device_scope scope(device);
    sim::netlist_builder netlist;
    PCC_ENV::get()->register_module(CIO::create_gen6_module());
    PCC_ENV::get()->register_module(CPLL::create_gen6_module());
    // Reset after both modules are constructed and registered, so the journal holds the run alone.
    sim::journal().reset();
    sim::placement_options options;
    // The netlist has no atoms, so the scripted placement is left at its default.
    options.scripted_placement.emplace();
    const sim::placement_result result = sim::placement_run(*netlist.top(), options);
    EXPECT_TRUE(result.ok) << result.failed_stage << " " << result.error;
    // The run deleted the module: the factory makes a new one.
    delete CPLL::create_gen6_module();

    std::vector<std::string> opened;
    int depth = 0;
    for (const sim::bin_event& e : sim::journal().bins) {
        // Only bins opened at depth 0 are kept. create_device opens at depth 0 and is recorded;
        // connect_extclk_pins then opens at depth 1 and is skipped. The test of e.open comes
        // first, so depth grows on openings only.
        if (e.open && depth++ == 0)
            opened.push_back(e.name);
        if (!e.open)
            --depth;
    }
    // Back at zero, every opening in the run has had its close.
    EXPECT_EQ(depth, 0);
    const std::vector<std::string> expected = {
        "CPLL_GEN6::netlist_read_assignments",
        "CPLL_GEN6::netlist_legalize_without_design",
        "CPLL_GEN6::create_device",
        "CPLL_GEN6::alter_device",
        "CPLL_GEN6::create_design",
        "CPLL_GEN6::alter_design",
        "CPLL_GEN6::validate_design",
        "CPLL_GEN6::pre_placement_legality_checks",
        "CPLL_GEN6::modify_placement",
        "CPLL_GEN6::post_process_legal_placement",
        "CPLL_GEN6::cleanup_design",
        "CPLL_GEN6::cleanup_device",
    };
    // The comparison covers all outermost bins, whichever module opened them, so an extra one from
    // the I/O module would fail it too.
    EXPECT_EQ(opened, expected);
    for (const sim::stage_call& call : result.stages)
        if (call.module == "CPLL_GEN6") {
            // Each stage's own result is checked besides the overall one, and a failure names the
            // stage.
            EXPECT_TRUE(call.result) << call.stage;
        }
}

} // namespace
