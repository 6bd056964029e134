// The UFI reset entries of the I/O subsystem manager's parameter table: the load-time state.
#include "u2b2_ioss_tb_io96_translator_ufi_reset.h"

#include <cfg/cfg.h>
#include <gen/mem_initializer.h>

namespace {

const MEM_INITIALIZER s_mem_initializer("U2B2_IOSS");

// "U2B2_IOSS_UFI_RESET_DEBUG_VERBOSE", default off: one debug line per UFI reset entry written.
[[maybe_unused]] const bool l_verbose = cfg_is_on("U2B2_IOSS_UFI_RESET_DEBUG_VERBOSE", false);

} // namespace

// The entries come with the UFI reset writer's own change; until then the table keeps what the
// parameter-table builder put there.
void U2B2_IOSS_TB_IO96_TRANSLATOR_UFI_RESET::l_update_param_table_for_ufi_reset(IOSS_PARAM_TABLE*, U2B2_CONFIG*,
                                                                                DBCM_CHIP*)
{
}
