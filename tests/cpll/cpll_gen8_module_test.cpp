// The generation-8 module itself: the single-instance factory, construction and the profiling bins
// of its stages.
#include "gen8_test_support.h"

#include "cpll_gen7.h"
#include "sim/promotion_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The factory guards a static pointer. While the first module lives, a second call must trip the
// assertion, and destroying the first must null the pointer so that the factory works again.
TEST(Gen8Module, OneModuleAtATime)
{
    std::unique_ptr<PCC_MODULE> first(CPLL::create_gen8_module());
    ASSERT_NE(first, nullptr);
    expect_internal_error([] { CPLL::create_gen8_module(); }, "s_cpll_gen8 == NULL", "CPLL", "periph/cpll/cpll_gen8");
    // Without this reset the next call would trip the same assertion, because the pointer still
    // names the first module.
    first.reset();
    std::unique_ptr<PCC_MODULE> second(CPLL::create_gen8_module());
    EXPECT_NE(second, nullptr);
}

TEST(Gen8Module, DestroyingItClearsTheGenerationSixAndSevenModulesToo)
{
    std::unique_ptr<PCC_MODULE> gen6(CPLL::create_gen6_module());
    std::unique_ptr<PCC_MODULE> gen7(CPLL::create_gen7_module());
    // The generation-8 factory sets neither of the other two pointers.
    std::unique_ptr<PCC_MODULE> gen8(CPLL::create_gen8_module());
    // These two failures show that creating the generation-8 module left both older pointers set.
    // The success after its destruction can therefore only come from its destructor.
    expect_internal_error([] { CPLL::create_gen6_module(); }, "s_cpll_gen6 == NULL", "CPLL", "periph/cpll/cpll_gen6");
    expect_internal_error([] { CPLL::create_gen7_module(); }, "s_cpll_gen7 == NULL", "CPLL", "periph/cpll/cpll_gen7");
    // gen6 and gen7 are still alive here, yet their pointers become null. That is why the two
    // factory calls that follow succeed while older instances exist.
    gen8.reset();
    std::unique_ptr<PCC_MODULE> another6(CPLL::create_gen6_module());
    std::unique_ptr<PCC_MODULE> another7(CPLL::create_gen7_module());
    EXPECT_NE(another6, nullptr);
    EXPECT_NE(another7, nullptr);
    // Destroy in an order that leaves the pointers null for the next test.
    another6.reset();
    another7.reset();
    gen6.reset();
    gen7.reset();
}

TEST(Gen8Module, ConstructionInternsTheLocationKindsAndKeepsTheGenerationSevenFlags)
{
    settings_scope settings;
    // The probe is constructed directly, not through the factory, so that the test can read the
    // module's members.
    GEN8_PROBE module;
    const std::pair<FPP_SYMBOL, const char*> symbols[] = {
        {module.m_fbrpll_location_sym, "FBRPLL_LOCATION"},
        {module.m_io48_iopll_location_sym, "IO48_IOPLL_LOCATION"},
        {module.m_normal_ss_feedback_sym, "NORMAL_SS_FEEDBACK"},
        {module.m_io96_top_iopll_location_sym, "IO96_TOP_IOPLL_LOCATION"},
        {module.m_zdb_ext_feedback_sym, "ZDB_EXT_FEEDBACK"},
        {module.m_zdb_ext_io_sym, "ZDB_EXT_IO"},
        {module.m_zdb_ext_fbr_sym, "ZDB_EXT_FBR"},
    };
    // Checked both ways: the symbol gives the text, and looking up the text gives the same symbol,
    // so the constructor has interned it.
    for (const auto& [symbol, text] : symbols) {
        SCOPED_TRACE(text);
        EXPECT_EQ(symbol.text(), text);
        EXPECT_EQ(FPP_SYMBOL::lookup(text), symbol);
    }
    // The generation-8 module reports the generation-6 name, so the name cannot tell the
    // generations apart.
    EXPECT_EQ(module.name(), "CPLL_GEN6");
    EXPECT_TRUE(module.m_disable_outclk_oport_rotation);
    EXPECT_FALSE(module.m_disable_oport_rotation);
    // The location counts start at zero because no device has been created yet.
    EXPECT_EQ(module.m_num_io_bank_locations, 0);
    EXPECT_EQ(module.m_num_fabric_locations, 0);
    EXPECT_EQ(module.m_num_normal_ss_locations, 0);
}

// The names of the profiling bins a call opened, in order.
template <typename F>
std::vector<std::string> l_bins_of(F f)
{
    // The journal is shared, so it is emptied first. Otherwise bins opened by earlier stages would
    // be returned with those of this call.
    sim::journal().reset();
    f();
    std::vector<std::string> names;
    for (const sim::bin_event& e : sim::journal().bins)
        if (e.open)
            names.push_back(e.name);
    return names;
}

TEST(Gen8Module, StagesOpenTheirOwnProfilingBins)
{
    gen8_bench bench;
    bench.io->create_device();
    // Only the first bin is compared: it is the one the stage opens before any others, which may
    // follow from nested steps.
    EXPECT_EQ(l_bins_of([&] { bench.pll->create_device(); }).front(), "CPLL_GEN8::create_device");
    EXPECT_EQ(l_bins_of([&] { bench.pll->alter_device(); }).front(), "CPLL_GEN8::alter_device");
    // This stage must open no bin at all, so the whole list is compared, not its front.
    EXPECT_EQ(l_bins_of([&] { bench.pll->netlist_legalize_without_design(); }), std::vector<std::string>{});
    sim::promotion_rules_clear();
    EXPECT_EQ(l_bins_of([&] { bench.pll->create_design(); }).front(), "CPLL_GEN8::create_design");
    EXPECT_EQ(l_bins_of([&] { bench.pll->alter_design(); }).front(), "CPLL_GEN8::alter_design");
    EXPECT_EQ(l_bins_of([&] { bench.pll->post_process_legal_placement(); }).front(),
              "CPLL_GEN8::post_process_legal_placement");
    // Inherited stages keep their generation-6 and generation-7 names.
    EXPECT_EQ(l_bins_of([&] { bench.pll->netlist_read_assignments(); }).front(),
              "CPLL_GEN7::netlist_read_assignments");
    EXPECT_EQ(l_bins_of([&] { bench.pll->cleanup_device(); }).front(), "CPLL_GEN6::cleanup_device");
}

} // namespace
