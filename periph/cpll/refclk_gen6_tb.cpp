// The reference-clock networks of families 28 and 29: their network set-up, corner copies,
// parameters and the links of lines 1 to 3 between the pairs of a network.
//
// These are the places the wiring of those families fills in. Until it does, the set-up uses the
// chain ports of the other families, no corner copy is made, and the parameters and links are
// left alone.
#include "refclk_gen6.h"

#include "refclk_gen6_param_util.h"

REFCLK_NETWORK* REFCLK_INPUT_GEN6::setup_refclk_network_tb(const std::vector<CDB_ATOM_NODE*>& refclk_atoms,
                                                           FPP_LOCATION* driver_loc,
                                                           const std::vector<FPP_LOCATION*>& refclk_input_locs,
                                                           REFCLK_TYPE type, bool upstream_at_start)
{
    return setup_refclk_network(refclk_atoms, driver_loc, refclk_input_locs, type, upstream_at_start);
}

REFCLK_NETWORK* REFCLK_INPUT_GEN6::setup_refclk_network_tb_hack(const std::vector<CDB_ATOM_NODE*>& refclk_atoms,
                                                                FPP_LOCATION* driver_loc,
                                                                const std::vector<FPP_LOCATION*>& refclk_input_locs,
                                                                REFCLK_TYPE type, bool upstream_at_start)
{
    return setup_refclk_network(refclk_atoms, driver_loc, refclk_input_locs, type, upstream_at_start);
}

bool REFCLK_INPUT_GEN6::insert_tb_corner_refclks() { return true; }

void REFCLK_INPUT_GEN6::set_tb_refclk_atom_params(REFCLK_NETWORK* /*refclk_network*/,
                                                  const std::vector<REFCLK_PARAM>& /*params*/, int /*n*/)
{
}

bool REFCLK_INPUT_GEN6::connect_tb_ref_clk1_2_3(REFCLK_NETWORK* /*refclk_network*/) { return true; }
