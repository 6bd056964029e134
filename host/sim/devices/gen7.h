// Synthetic generation-7 devices with IO48 tiles (families 28, 29, 52 and 66): the I/O PLL sites,
// clock pins and external-clock paths of the generation-6 generator (sim/devices/gen6.h tells the
// hierarchy, names and routing), with the facts of a generation-7 family: its family number as
// family and base family, IO48 tiles and no IO96 tiles, device 7000 + family and part 7100 +
// family unless the layout gives them.
//
// The HVIO variant (hvio_tiles) also has HVIO tiles (tile kind 3) beside its IO48 tiles; its
// blocks are the same.
//
// The constructor refuses a family that is not a generation-7 one and whatever the generation-6
// generator refuses (std::invalid_argument, with the reason); the layout's own family is not used.
#pragma once

#include "sim/devices/gen6.h"

namespace sim {

struct gen7_params {
    int family = 28;          // 28, 29, 52 or 66
    gen6_params layout{};     // sites, banks, pins; its family is ignored
    bool hvio_tiles = false;  // HVIO tiles (tile kind 3) as well
};

// Whether the family takes the generation-7 module list.
bool is_gen7_family(int family);

class gen7_device : public gen6_device {
public:
    explicit gen7_device(const gen7_params& params = {});
};

} // namespace sim
