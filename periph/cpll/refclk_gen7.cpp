// The generation-7 reference-clock input module: its factory and destructor.
#include "refclk_gen7.h"

#include "cpll_util.h"

#include <gen/mem_initializer.h>

namespace {

const MEM_INITIALIZER s_mem_initializer("CPLL");

constexpr const char* k_source = "periph/cpll/refclk_gen7";

} // namespace

REFCLK_INPUT_GEN7* CPLL::s_refclk_input_gen7 = nullptr;

PCC_MODULE* CPLL::create_refclk_input_gen7_module()
{
    // Only one module may exist at a time; asking for a second while the first lives is an
    // internal error.
    if (s_refclk_input_gen7 != nullptr)
        cpll_internal_error("s_refclk_input_gen7 == NULL", k_source, __LINE__);
    REFCLK_INPUT_GEN7* module = new REFCLK_INPUT_GEN7();
    s_refclk_input_gen7 = module;
    return module;
}

// Clearing the shared pointer lets the factory make a new module after this one is gone.
REFCLK_INPUT_GEN7::~REFCLK_INPUT_GEN7() { CPLL::s_refclk_input_gen7 = nullptr; }

