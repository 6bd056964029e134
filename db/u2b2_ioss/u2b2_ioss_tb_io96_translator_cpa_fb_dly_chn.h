// Feedback delay chains of the CPAs and tile controllers of an IO96 bank: the load-time settings,
// the path and attribute texts, and one record per kind of block with a feedback delay chain.
// The translator's steps 17 and 18 hand one record each to
// U2B2_TB_IO96_TRANSLATOR_MODULE::set_block_feedback_delay_chain.
//
// Everything here is built once when the library is loaded, in declaration order (the two flags
// first, then the texts, then the records' hierarchy suffixes), and never written again.
//
// A block of a record's kind gets its feedback gate delay and feedback path from how its feedback
// input is driven (UFI mode), which core interface its bank serves and which IO48 tile holds it.
//
// Assumes: the configuration's block walker is attached (the creator's populate_config) before a
//          configuration with atoms is asked for its core interface.
// Checks:  "enum_valid" when a UFI's mode (field 1812) or a SERDES's mode (1643) cannot be read;
//          "blc_walker != nullptr" when the walker is missing (rather than a null dereference).
#pragma once

#include <cdb/db_port_type.h>
#include <dbcm/dbcm_namespace.h>
#include <zsym/zsym.h>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class DBCM_CHIP;
class U2B2_CONFIG;

class U2B2_IOSS_BLOCK_DLY_CHN {
public:
    using BCM_SYMBOL = ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>;
    using ATOM_SET = std::unordered_set<const CDB_ATOM_NODE*>;

    enum UFI_MODE : int32_t { NO_UFI = 0, BYPASS = 1, FIFO = 2 };
    enum CORE_INTERFACE : int32_t { NONE = 0, MPFE = 1, IO_SPACER = 2 };
    enum IO48_LOCATION : int32_t { TOP = 0, BOTTOM = 1 };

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

    // (gate delay, feedback path), interned as configuration-model symbols.
    static std::pair<BCM_SYMBOL, BCM_SYMBOL> get_feedback_delay_chain_settings(UFI_MODE mode, CORE_INTERFACE interface,
                                                                               IO48_LOCATION location);
    // FIFO or BYPASS when the block's feedback input is driven by its own feedback output (FIFO
    // when output 0 or 1 reaches a FIFO-mode UFI), else NO_UFI.
    static UFI_MODE get_ufi_mode_from_block(const CDB_ATOM_NODE* atom, const BLOCK_DELAY_CHAIN_INFO& info);
    // NONE for a bank whose intent instance contains "pio_0_"; else MPFE when the feedback output
    // leads to the MPFE element, IO_SPACER otherwise.
    static CORE_INTERFACE get_core_interface_from_block(U2B2_CONFIG* config, DBCM_CHIP* chip, const CDB_ATOM_NODE* atom,
                                                        const BLOCK_DELAY_CHAIN_INFO& info);
    static IO48_LOCATION get_io48_loc_from_block(const CDB_ATOM_NODE* atom);
    static bool block_placed_in_mpfe_location(U2B2_CONFIG* config, const CDB_ATOM_NODE* atom,
                                              const BLOCK_DELAY_CHAIN_INFO& info);
    static bool atom_input_driven_by_itself(const CDB_ATOM_NODE* atom, const BLOCK_DELAY_CHAIN_INFO& info);
    static bool atom_oport_drives_fifo_ufi(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port,
                                           const std::vector<uint16_t>& indexes);
    // Whether the fan-out of the terminal (through hierarchy) holds a FIFO-mode UFI.
    static bool oterm_drives_fifo_ufi(CDB_ATOM_OTERM* oterm);
    static bool iterm_is_fifo_ufi(CDB_ATOM_ITERM* iterm);
    static bool ufi_is_fifo_mode(CDB_ATOM_NODE* atom);
    static bool is_non_cdr_cpa(const CDB_ATOM_NODE* atom);
    static bool cpa_has_non_cdr_serdes(const CDB_ATOM_NODE* cpa);
    static const CDB_ATOM_NODE* get_pll_atom_from_cpa(const CDB_ATOM_NODE* cpa);
    static ATOM_SET get_phyclk_atoms_from_pll(const CDB_ATOM_NODE* pll);
    static ATOM_SET get_serdes_atoms_from_phyclk(const CDB_ATOM_NODE* phyclk);
    static bool phyclk_drives_non_cdr_serdes(const CDB_ATOM_NODE* phyclk);
    static bool serdes_is_non_cdr(const CDB_ATOM_NODE* serdes);
    static void insert_atoms_from_atom_oport_and_indexes(const CDB_ATOM_NODE* atom,
                                                         const std::vector<DB_OUTPUT_PORT_TYPE>& ports,
                                                         const std::vector<uint16_t>& indexes, ATOM_SET& atoms);

    // "NO_UFI", "BYPASS", "FIFO"; "NONE", "MPFE", "IO_SPACER"; "TOP", "BOTTOM"; "UNKNOWN" otherwise.
    static std::string get_string(UFI_MODE mode);
    static std::string get_string(CORE_INTERFACE interface);
    static std::string get_string(IO48_LOCATION location);
};
