// REFCLK_INPUT_GEN7: one module at a time, the generation-6 name, and the pointer cleared when the
// module goes.
#include "refclk_gen7.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(RefclkGen7, OneModuleAtATimeNamedAfterGeneration6AndThePointerGoesWithIt)
{
    // The single-instance pointers are the library's own: seen here through the factories.
    std::unique_ptr<PCC_MODULE> module(CPLL::create_refclk_input_gen7_module());
    EXPECT_NE(dynamic_cast<REFCLK_INPUT_GEN7*>(module.get()), nullptr);
    EXPECT_EQ(module->name(), "REFCLK_INPUT_GEN6");
    EXPECT_EQ(internal_error_of([] { delete CPLL::create_refclk_input_gen7_module(); }), "s_refclk_input_gen7 == NULL");
    module.reset();
    // Gone, another may be made, and a generation-6 module beside it.
    EXPECT_EQ(internal_error_of([&] { module.reset(CPLL::create_refclk_input_gen7_module()); }), "");
    std::unique_ptr<PCC_MODULE> gen6;
    EXPECT_EQ(internal_error_of([&] { gen6.reset(CPLL::create_refclk_input_gen6_module()); }), "");
    gen6.reset();
    module.reset();
}

} // namespace

