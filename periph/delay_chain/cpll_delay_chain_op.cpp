/*
 * Reports success without touching a delay chain, and ignores the family it is given.
 */
#include "cpll_delay_chain_op.h"

#include <gen/mem_initializer.h>

namespace {
const MEM_INITIALIZER s_mem_initializer("CPLL_DC");
}

CPLL_DELAY_CHAIN_OP::CPLL_DELAY_CHAIN_OP(DEV_FAMILY_ENUM) {}

bool CPLL_DELAY_CHAIN_OP::set_all_pll_delay_chains_for_basic_compensation() { return true; }
