// The UFI reset entries of the I/O subsystem manager's parameter table.
#pragma once

class DBCM_CHIP;
class IOSS_PARAM_TABLE;
class U2B2_CONFIG;

namespace U2B2_IOSS_TB_IO96_TRANSLATOR_UFI_RESET {

// Enters the UFI reset entries of the bank's configuration into section 4 of the table.
void l_update_param_table_for_ufi_reset(IOSS_PARAM_TABLE* table, U2B2_CONFIG* config, DBCM_CHIP* chip);

} // namespace U2B2_IOSS_TB_IO96_TRANSLATOR_UFI_RESET
