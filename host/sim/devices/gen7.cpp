#include "sim/devices/gen7.h"

#include <stdexcept>
#include <string>

namespace sim {

namespace {

// The generation-6 generator checks its own family; the layout is built under one of its families
// and the facts are made generation-7 afterwards.
gen6_params l_layout(const gen7_params& params)
{
    if (!is_gen7_family(params.family))
        throw std::invalid_argument("family " + std::to_string(params.family) +
                                    " is not a generation-7 family (28, 29, 52 or 66)");
    gen6_params layout = params.layout;
    layout.family = 15;
    if (layout.device == 0)
        layout.device = 7000 + params.family;
    if (layout.part == 0)
        layout.part = 7100 + params.family;
    return layout;
}

} // namespace

bool is_gen7_family(int family) { return family == 28 || family == 29 || family == 52 || family == 66; }

gen7_device::gen7_device(const gen7_params& params) : gen6_device(l_layout(params))
{
    facts.family = params.family;
    facts.base_family = params.family;
    facts.tiles = {2};   // IO48 (CUT_ATOM_IO::TILE_IO48)
    if (params.hvio_tiles)
        facts.tiles.insert(3);   // HVIO (CUT_ATOM_IO::TILE_HVIO)
}

} // namespace sim
