// Feedback delay chains of the CPAs and tile controllers of an IO96 bank: the load-time settings,
// the path and attribute texts, and one record per kind of block with a feedback delay chain.
// The translator's steps 17 and 18 hand one record each to
// U2B2_TB_IO96_TRANSLATOR_MODULE::set_block_feedback_delay_chain.
//
// Everything here is built once when the library is loaded, in declaration order (the two flags
// first, then the texts, then the records' hierarchy suffixes), and never written again.
#pragma once

#include <cdb/db_port_type.h>

#include <string>

class CDB_ATOM_NODE;

class U2B2_IOSS_BLOCK_DLY_CHN {
public:
    // One kind of block with a feedback delay chain.
    struct BLOCK_DELAY_CHAIN_INFO {
        DB_OUTPUT_PORT_TYPE output_port{};                    // the block's feedback-clock output
        DB_INPUT_PORT_TYPE input_port{};                      // the block's feedback-clock input
        bool (*predicate)(const CDB_ATOM_NODE*) = nullptr;    // which atoms are of this kind
        std::string hierarchy_suffix;                         // between the atom's path and the phase adjuster
    };

    // "u2b2_ioss_cpa_feedback_delay_chain_verbose_debug", default off.
    static const bool verbose;
    // "u2b2_ioss_enable_cpa_delay_chain_setting_on_reva", default off: the delay chains are also
    // set on devices that are not revision B.
    static const bool enable_cpa_delay_chain_setting_on_reva;

    static const std::string cpa_hier;            // "u1_0/x0"
    static const std::string gate_str;            // "xio_phase_adjust/xio_pa_feedback_gate_0"
    static const std::string path_str;            // "xio_phase_adjust/xio_pa_feedback_path_0"
    static const std::string gate_attr_str;       // "a_rbpa_feedback_gate"
    static const std::string gate_sel_attr_str;   // "a_rbpa_feedback_gate_sel"
    static const std::string path_attr_str;       // "a_rbpa_feedback_path"
    static const std::string gate_sel_value;      // "GATE_SKEW_PERIPHERY"

    // Tile controllers: suffix cpa_hier + "/" ("u1_0/x0/"). CPAs: the empty suffix.
    static const BLOCK_DELAY_CHAIN_INFO tile_ctrl_info;
    static const BLOCK_DELAY_CHAIN_INFO cpa_info;
};
