// The IO96B translator's own steps that correct what the host's generic translation leaves
// wrong: the multiplexer selects of step 4 and the compensation block of step 5. The translator
// calls them; they are declared here so that each concern keeps a source file of its own.
//
// Multiplexers (u2b2_ioss_io96b_translator_module_muxes.cpp): nine multiplexer types of the bank's
// fabric adaptor and PHY adaptor wrappers are kept away from the generic multiplexer step or
// corrected after it. Which rows run is the translator's load-time flags (MUX_FLAGS).
//
// Compensation block (u2b2_ioss_io96b_translator_module_compblock.cpp): the OCT compensation
// block at "x0/xiocompblock" is powered down without an RZQ buffer; with one it is powered up and
// told, per RZQ id and calibration cycle, the I/O standard and terminations its buffers use.
//
// Checks (internal errors under "U2B2_IOSS", reported as the translator's): a path of the bank's
// fixed block tree that the configuration lacks, "no block '<path>' below the configuration
// <name>"; a multiplexer
// input without a bus, "bus != nullptr (<path>)"; "udm_mux_input.size() <= 1",
// "!phy_clk_setting.compare(phy_clk_sync_setting)", "Could not find a valid setting on mux
// function" with path and type; "iterm", "oterm", "ibuf"; "atom_netlist != nullptr" for a
// configuration with atoms and no netlist view.
//
// A select value "SEL_<input>" that names no symbol of namespace 1 is not written (the chip
// would get an attribute without value); a level-2 debug text says so.
#pragma once

#include <cdb/db_port_type.h>
#include <dbcm/dbcm_chip.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_generic.h>
#include <u2b2/u2b2_generic_muxes.h>
#include <zsym/zsym.h>

#include <map>
#include <memory>
#include <string>

class CDB_ATOM_NODE;
class UDM_DB;

namespace U2B2_IO96B_TRANSLATOR_STEPS {

// --- Paths of the bank's block tree (the translator's) ----------------------------------------

// The chip instance of the configuration's child at the path; a path that names no block below
// the configuration is an internal error naming it and the configuration.
DBCM_INSTANCE get_instance_at_path(const U2B2_CONFIG* config, const DBCM_CHIP* chip, const ZSYM_PATH& path);
// A symbol attribute / a bit vector (width bits from the low bits of value) on the block at the
// "/"-separated path below the configuration.
void set_bcm_val_on_config_path(const U2B2_CONFIG* config, DBCM_CHIP* chip, const std::string& path,
                                ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> attribute, ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> value);
void set_bitvec_on_config_path(const U2B2_CONFIG* config, DBCM_CHIP* chip, const std::string& path,
                               ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> attribute, unsigned width, unsigned value);

// --- Multiplexers ----------------------------------------------------------------------------

// Which correction rows of set_broken_muxes run (the translator's load-time flags; all on by
// default).
struct MUX_FLAGS {
    bool set_iofbradapt_p2c_gpio_flyby = true;
    bool set_iofbradapt_io12_c2p_wrapback_mux_w = true;
    bool set_iofbradapt_p2c_mux21_4bit = true;
    bool set_iofbradapt_sclk_wrapback_w = true;
    bool set_iofbradapt_coreclk_wrapback_w = true;
    bool set_iofbradapt_ssm_wrapback_mux_w = true;
    bool set_iofbradapt_hmc_wrapback_mux_w = true;
    bool set_iofbradapt_phy_clk_mux = true;
    bool set_iophyadaptwr_mux2to1_2b = true;
};

// Whether the instance's block model defines a settable "sel".
bool has_usable_sel(const DBCM_INSTANCE& instance);
// Whether the bank's device model is the version whose system-clock wrap-back multiplexer
// ("x0/xiofbradapt/xcenter/xsclk_mux/xclk_wrap") has a usable "sel".
bool is_lw_0p8_di(const U2B2_CONFIG* config, DBCM_CHIP* chip);
// The generic multiplexer step's skip predicates: all nine corrected types, or only the PHY-clock
// and 4-bit P2C multiplexers.
bool skip_mux_fn(const DBCM_INSTANCE& instance);
bool skip_mux_fn_lw_fc_1p0_hack(const DBCM_INSTANCE& instance);

// The corrections, in their fixed order.
void set_broken_muxes(U2B2_CONFIG* config, DBCM_CHIP* chip, const U2B2_GENERIC::ATOM_DATABASE_ACCESSOR& accessor,
                      std::shared_ptr<const UDM_DB> udm, const MUX_FLAGS& flags);
// Sets "sel" of the multiplexer at path to value when the design routes any of its outputs,
// else to "SEL_UNUSED"; nothing without a usable "sel".
void set_mux_gate_if_used(U2B2_CONFIG* config, DBCM_CHIP* chip, const U2B2_GENERIC::ATOM_DATABASE_ACCESSOR& accessor,
                          std::shared_ptr<const UDM_DB> udm, const std::string& path, ZSYM value);

// The value rules: each writes the multiplexer's instance from its output-to-input pairs.
void set_bcm_val_for_iofbradapt_p2c_mux21_4bit_mux(const U2B2_GENERIC::MUX_OUT_TO_IN_PAIRS& pairs,
                                                   const ZSYM_PATH& path, const DBCM_INSTANCE& instance);
void set_bcm_val_for_iophyadaptwr_mux2to1_2b_mux(const U2B2_GENERIC::MUX_OUT_TO_IN_PAIRS& pairs,
                                                 const ZSYM_PATH& path, const DBCM_INSTANCE& instance);
void set_bcm_val_for_phy_clk_mux(const U2B2_GENERIC::MUX_OUT_TO_IN_PAIRS& pairs, const ZSYM_PATH& path,
                                 const DBCM_INSTANCE& instance);
// The first 8 characters of the input name mapped to the output (all of a shorter one); "" when
// the output is not in the map.
std::string get_phy_clk_mux_setting(const std::map<std::string, std::string>& outputs_to_inputs,
                                    const std::string& output);
// Upper case of ASCII letters, the same under every process locale.
std::string to_upper(const std::string& text);

// --- Compensation block ----------------------------------------------------------------------

// The settings of one bank: per (RZQ id, calibration cycle) group, (0,0), (0,1), (1,0), (1,1),
// the I/O standard and the receive and transmit terminations, as parameter value texts.
struct COMPENSATION_SETTINGS {
    struct GROUP {
        std::string io_standard = "IO_STANDARD_IOSTD_OFF";
        std::string rx_termination = "TERMINATION_RT_OFF";
        std::string tx_termination = "TERMINATION_SERIES_OFF";
    };
    GROUP groups[4];
    GROUP& group(int rzq_id, int cycle) { return groups[rzq_id * 2 + cycle]; }
};

void set_compblock_internal_attributes(U2B2_CONFIG* config, DBCM_CHIP* chip);
// Whether the buffer's "USAGE_MODE" is "USAGE_MODE_RZQ" (false without one).
bool is_rzq_buf(const CDB_ATOM_NODE* ibuf);
// An input buffer's receive side (port kind: its data output) / an output buffer's transmit side
// (port kind: its data input), recorded when the buffer sits on a byte whose port has a
// calibration cycle.
void get_rzq_settings_from_byte(const CDB_ATOM_NODE* ibuf, COMPENSATION_SETTINGS& settings, DB_OUTPUT_PORT_TYPE port);
void get_rzq_settings_from_byte(const CDB_ATOM_NODE* obuf, COMPENSATION_SETTINGS& settings, DB_INPUT_PORT_TYPE port);
void set_comp_settings(COMPENSATION_SETTINGS& settings, const CDB_ATOM_NODE* buffer, int cycle);
// MIPI input buffers with differential termination calibrate a series termination instead.
void modify_mipi_oct_type(const std::string& io_standard, std::string& rx_termination, std::string& tx_termination);
// Writes the three attributes of one group; cycle_number is the calibration cycle plus one.
void set_bcm_val_for_comp_block(U2B2_CONFIG* config, DBCM_CHIP* chip, int rzq_id, int cycle_number,
                                const std::string& io_standard, const std::string& rx_termination,
                                const std::string& tx_termination);

} // namespace U2B2_IO96B_TRANSLATOR_STEPS
