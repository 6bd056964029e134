// The rules of the I/O PLL atom-legality plug-in, shared by its source files only (hidden from the
// library's users). Each answers true when the atom is legal. Rules built on a host rule object
// answer the checker's state after processing it (CUT_ATOM_LEGALITY::is_legal()); the others post
// their MSG_CPLL errors themselves. Internal errors report under the plug-in's source name.
#pragma once

#include <cdb/cdb_atom_node.h>
#include <cdb/db_port_type.h>
#include <cga/cga_data_enums.h>
#include <cga/cga_interface.h>
#include <cga/cga_param_enums.h>
#include <cut/cut_atom_legality.h>
#include <zsym/zsym.h>
#include <ztl/big_time.h>
#include <ztl/ztl_enum.h>

#include <cstdint>
#include <string>

class CDB_ATOM_DYNAMIC;

#define CPLL_HIDDEN __attribute__((visibility("hidden")))

namespace CPLL_ATOM_LEGALITY_RULES {

inline constexpr const char* k_source = "periph/cpll/cpll_atom_legality_plugin";

[[noreturn]] CPLL_HIDDEN void l_internal_error(const char* text, int line);
// A port, type or symbol name the host does not know: "this->is_initialized()".
[[noreturn]] CPLL_HIDDEN void l_not_initialized();

// A port name converted to its kind; an unknown name is "this->is_initialized()".
CPLL_HIDDEN DB_INPUT_PORT_TYPE l_iport(const ZSYM& name);
CPLL_HIDDEN DB_OUTPUT_PORT_TYPE l_oport(const ZSYM& name);
CPLL_HIDDEN DB_OUTPUT_PORT_TYPE l_oport(const char* name);

// The ports of the sequencer paths, converted from the interface-group builder's tables when the
// library loads.
extern CPLL_HIDDEN const DB_OUTPUT_PORT_TYPE s_lock_oport;
extern CPLL_HIDDEN const DB_INPUT_PORT_TYPE s_phyctrl_pll_lock_iport;
extern CPLL_HIDDEN const DB_OUTPUT_PORT_TYPE s_phyctrl_trainreset_oport;
extern CPLL_HIDDEN const DB_INPUT_PORT_TYPE s_phy_trainreset_iport;

// Atom kinds of the searches (the PLL kinds and pass-through atoms are CPLL_UTIL's).
CPLL_HIDDEN bool l_is_other_clock_source(const CDB_ATOM_NODE* atom);
CPLL_HIDDEN bool l_is_virtual_pin(const CDB_ATOM_NODE* atom);

// Posts and frees a message made by a MSG_CPLL factory.
CPLL_HIDDEN void l_post(MSG_POST* msg);

// A generic-atom enum field read into a holder of its enumeration E; 0 when the atom holds no
// value for it.
template <typename E>
int l_enum_value(const CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM field)
{
    ZTL_ENUM_TYPE<E> holder;
    cga_current_interface()->get_enum_data(atom, field, &holder);
    return holder.get_int_value();
}

// Connectivity.
CPLL_HIDDEN bool l_check_atom_sv_uib_pll(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* pll);
CPLL_HIDDEN bool l_check_logical_refclk_connectivity(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* pll);
CPLL_HIDDEN bool l_check_output_connectivity(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* pll);
CPLL_HIDDEN bool l_check_tamberlin_outclk_connectivity(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* pll);
CPLL_HIDDEN bool l_check_solvany_refclk_connectivity(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* pll);
CPLL_HIDDEN bool l_check_tamberlin_refclk_connectivity(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* pll);
CPLL_HIDDEN bool l_check_tamberlin_refclk_source(CDB_ATOM_NODE* pll);
CPLL_HIDDEN bool l_check_is_tamberlin_ph2_refclk_source_virtual(CDB_ATOM_NODE* pll, DB_INPUT_PORT_TYPE port);
CPLL_HIDDEN bool l_check_lvds_pll_not_cascading(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* pll);
CPLL_HIDDEN bool l_check_extclk_connectivity(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* pll, uint16_t n, bool ph2);
CPLL_HIDDEN bool l_check_is_not_connected_to_boundary_port(CDB_ATOM_NODE* pll, DB_OUTPUT_PORT_TYPE port,
                                                            std::string name, uint16_t count);
CPLL_HIDDEN bool l_check_lvds_output_connectivity(CDB_ATOM_NODE* pll, DB_OUTPUT_PORT_TYPE port, uint16_t count);
CPLL_HIDDEN bool l_check_cascade_out_connectivity(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* pll, bool ph2);
CPLL_HIDDEN bool l_check_seq_to_pll_connectivity(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* pll);
CPLL_HIDDEN bool l_check_permit_cal_connectivity(CDB_ATOM_NODE* pll, bool ph2);

// Frequencies, counters and parameters.
CPLL_HIDDEN void l_send_parameter_setting_error(const std::string& path, const std::string& parameter);
CPLL_HIDDEN int l_get_counter_total(int high, int low, bool bypass);
CPLL_HIDDEN int l_get_speedgrade();
CPLL_HIDDEN bool l_check_solvany_frequency_legality(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* atom);
CPLL_HIDDEN bool l_check_extclk_frequency(CUT_ATOM_LEGALITY* legality, CGA_ENUM_DATA_ENUM source_field,
                                          CGA_BOOL_DATA_ENUM enable_field, CDB_ATOM_NODE* atom);
CPLL_HIDDEN bool l_check_solvany_counter_legality(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* atom);
CPLL_HIDDEN bool l_check_c_counter(CUT_ATOM_LEGALITY* legality, int min, int max, CGA_INT_DATA_ENUM high_field,
                                   CGA_INT_DATA_ENUM low_field, CGA_BOOL_DATA_ENUM bypass_field,
                                   CGA_TIME_DATA_ENUM frequency_field, CGA_BOOL_DATA_ENUM enable_field,
                                   const std::string& name, BIG_TIME vco, CDB_ATOM_NODE* atom, bool check_frequency);
CPLL_HIDDEN bool l_check_solvany_compensation_legality(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* atom);
CPLL_HIDDEN void l_check_optimal_pll_params(const CDB_ATOM_DYNAMIC* atom);

} // namespace CPLL_ATOM_LEGALITY_RULES
