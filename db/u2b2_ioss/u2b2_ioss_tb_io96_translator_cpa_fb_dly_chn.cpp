#include "u2b2_ioss_tb_io96_translator_cpa_fb_dly_chn.h"

#include "u2b2_ioss_tb_io96_translator_module.h"
#include "u2b2_ioss_tb_utils.h"

#include <cfg/cfg.h>
#include <gen/mem_initializer.h>

namespace {

const MEM_INITIALIZER s_mem_initializer("U2B2_IOSS");

} // namespace

// Built at load in this order: the two settings, the texts, then the records' suffixes.
const bool U2B2_IOSS_BLOCK_DLY_CHN::verbose = cfg_is_on("u2b2_ioss_cpa_feedback_delay_chain_verbose_debug", false);
const bool U2B2_IOSS_BLOCK_DLY_CHN::enable_cpa_delay_chain_setting_on_reva =
    cfg_is_on("u2b2_ioss_enable_cpa_delay_chain_setting_on_reva", false);

const std::string U2B2_IOSS_BLOCK_DLY_CHN::cpa_hier = "u1_0/x0";
const std::string U2B2_IOSS_BLOCK_DLY_CHN::gate_str = "xio_phase_adjust/xio_pa_feedback_gate_0";
const std::string U2B2_IOSS_BLOCK_DLY_CHN::path_str = "xio_phase_adjust/xio_pa_feedback_path_0";
const std::string U2B2_IOSS_BLOCK_DLY_CHN::gate_attr_str = "a_rbpa_feedback_gate";
const std::string U2B2_IOSS_BLOCK_DLY_CHN::gate_sel_attr_str = "a_rbpa_feedback_gate_sel";
const std::string U2B2_IOSS_BLOCK_DLY_CHN::path_attr_str = "a_rbpa_feedback_path";
const std::string U2B2_IOSS_BLOCK_DLY_CHN::gate_sel_value = "GATE_SKEW_PERIPHERY";

// A tile controller's phase adjuster lies below its CPA; a CPA's directly below the CPA.
const U2B2_IOSS_BLOCK_DLY_CHN::BLOCK_DELAY_CHAIN_INFO U2B2_IOSS_BLOCK_DLY_CHN::tile_ctrl_info{
    {}, {}, nullptr, U2B2_IOSS_BLOCK_DLY_CHN::cpa_hier + "/"};
const U2B2_IOSS_BLOCK_DLY_CHN::BLOCK_DELAY_CHAIN_INFO U2B2_IOSS_BLOCK_DLY_CHN::cpa_info{{}, {}, nullptr, ""};

void U2B2_TB_IO96_TRANSLATOR_MODULE::set_tile_ctrl_feedback_delay_chain(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    set_block_feedback_delay_chain(config, chip, U2B2_IOSS_BLOCK_DLY_CHN::tile_ctrl_info);
}

void U2B2_TB_IO96_TRANSLATOR_MODULE::set_cpa_feedback_delay_chain(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    set_block_feedback_delay_chain(config, chip, U2B2_IOSS_BLOCK_DLY_CHN::cpa_info);
}

void U2B2_TB_IO96_TRANSLATOR_MODULE::set_block_feedback_delay_chain(
    U2B2_CONFIG* config, DBCM_CHIP* chip, const U2B2_IOSS_BLOCK_DLY_CHN::BLOCK_DELAY_CHAIN_INFO& info)
{
    (void)info;
    if (U2B2_IOSS_UTILS::is_esram_or_ciopio(config, chip))
        return;
    // Revision-A silicon keeps its default delay chains unless asked otherwise.
    if (!U2B2_IOSS_TB_UTILS::device_is_revb() && !U2B2_IOSS_BLOCK_DLY_CHN::enable_cpa_delay_chain_setting_on_reva)
        return;
    // The delay-chain settings of the record's blocks are written with the delay-chain tables'
    // own change; until then nothing is written.
}
