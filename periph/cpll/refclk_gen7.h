// The reference-clock input module of generation-7 families: the generation-6 module under its own
// class, with a single-instance pointer and destructor of its own; every other operation, name()
// included ("REFCLK_INPUT_GEN6"), is the generation-6 module's.
#pragma once

#include "refclk_gen6.h"

class REFCLK_INPUT_GEN7 : public REFCLK_INPUT_GEN6 {
public:
    REFCLK_INPUT_GEN7() = default;
    // Clears CPLL::s_refclk_input_gen7, then the generation-6 destructor runs.
    ~REFCLK_INPUT_GEN7() override;
};

namespace CPLL {

// The module made by create_refclk_input_gen7_module, null when there is none.
extern __attribute__((visibility("hidden"))) REFCLK_INPUT_GEN7* s_refclk_input_gen7;

// A new module while none of this factory exists; a second is the internal error
// "s_refclk_input_gen7 == NULL". Nothing in the system calls it: it is exported for the host.
PCC_MODULE* create_refclk_input_gen7_module();

} // namespace CPLL

