// The UFI reset entries of the I/O subsystem manager's parameter table: the load-time state.
#include <cfg/cfg.h>
#include <gen/mem_initializer.h>

namespace {

const MEM_INITIALIZER s_mem_initializer("U2B2_IOSS");

// "U2B2_IOSS_UFI_RESET_DEBUG_VERBOSE", default off: one debug line per UFI reset entry written.
[[maybe_unused]] const bool l_verbose = cfg_is_on("U2B2_IOSS_UFI_RESET_DEBUG_VERBOSE", false);

} // namespace
