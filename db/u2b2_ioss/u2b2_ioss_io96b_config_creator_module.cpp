#include <cfg/cfg.h>
#include <gen/mem_initializer.h>

namespace {

const MEM_INITIALIZER s_mem_initializer("U2B2_IOSS");

// Read once when the library is loaded, in this order. This file's own verbose flag: the
// translator's flag of the same name is another object.
[[maybe_unused]] const bool s_verbose_debug_mode = cfg_is_on("u2b2_ioss_io96b_verbose_debug", false);
[[maybe_unused]] const bool s_check_power_port_maps = cfg_is_on("u2b2_check_power_port_maps", false);

} // namespace
