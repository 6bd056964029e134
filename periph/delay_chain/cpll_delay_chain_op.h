// The PLL delay-chain operation the host calls after placement. Basic compensation needs no
// delay-chain change on any family, so the operation leaves the design alone and succeeds.
#pragma once

#include <dev/dev_family.h>

class CPLL_DELAY_CHAIN_OP {
public:
    explicit CPLL_DELAY_CHAIN_OP(DEV_FAMILY_ENUM family);
    bool set_all_pll_delay_chains_for_basic_compensation();
};
