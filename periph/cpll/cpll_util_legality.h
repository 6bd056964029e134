// Netlist checks of I/O PLL atoms that the placement modules run in their netlist stage (and one
// after placement): who drives the reference clock, reference-clock switchover wiring,
// true-differential I/O standards on clock pins, unused outputs, cascades of PLLs through the
// clock network, and the feedback (compensation) clock.
//
// Every check answers true when the PLL is legal. Otherwise it posts one MSG_CPLL error (after a
// debug line for some) and answers false; pll_iostd_check posts one error per offending pad. What
// a false answer means for the run is the caller's decision. Most checks are switched off by a
// settings key, read at each call:
//   "pll_enable_refclk_from_oscillator"        an internal oscillator may drive a reference clock
//   "cpll_skip_refclk_switchover_checks"       switchover_connectivity_check passes
//   "pll_disable_oport_connectivity_checks"    zero_dynamic_pll_oports_used_check passes
//   "cpll_allow_illegal_cascade_configuration" the three cascade checks pass
//   "pll_disable_compensation_settings_checks" the clock-to-compensate check passes
//
// The cascade checks search the simple paths of the clock network from the PLL, through clock
// pass-through atoms (and, upstream, I/O PLLs) only, and answer what the first path that holds what
// they look for holds, in the order the host's path search walks them; a search stops expanding
// once it has found something. A search does not walk again below an atom where it found nothing
// before with as many PLLs on the path (for the chain and fabric checks, which need several PLLs
// on a path, outside clock loops, where the atoms on the path may bar the way), so a reconvergent network costs time linear in its connections, not one walk per
// simple path.
//
// Checks (internal errors, tag "CPLL", source periph/cpll/cpll_util_legality): a null PLL where
// the check needs one ("atom"), a port name the host does not know as a port kind
// ("this->is_initialized()"), a pad check on an atom that is no pad ("Atom is not a pad atom"),
// a clock-pin buffer without its pad ("Could not find pad atom from buffer"), no current
// device for a pad check ("DMGR_UTILITY::get_current_device() != NULL"), and no placed design
// for the fabric cascade check ("fpp_design != NULL").
#pragma once

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cga/cdb_atom_dynamic.h>

#include <vector>

class DYGR_PLACE_BLOCK_HIERARCHY_INFO;
class DYGR_PLACE_INFO;
class FPP_DESIGN;

namespace CPLL_UTIL_LEGALITY {

// False with PLL_DRIVEN_BY_ITS_OWN_OUTCLKS (PLL path) when the reference-clock driver is the PLL
// itself; a null driver passes.
bool pll_driven_by_its_own_outclks_check(CDB_ATOM_NODE* pll, CDB_ATOM_NODE* refclk_driver);

// False with PLL_DRIVEN_BY_OSCILLATOR (PLL path, driver path) when the driver is an internal
// oscillator, unless "pll_enable_refclk_from_oscillator" is on; a null driver passes.
bool pll_driven_by_oscillator_check(CDB_ATOM_NODE* pll, CDB_ATOM_NODE* refclk_driver);

// With manual or automatic switchover enabled (CLK_SWITCH_MANUAL_EN, CLK_SWITCH_AUTO_EN):
// DB_IPORT_REF_CLK1[0] must be driven (DISCONNECTED_REFCLK1 otherwise); with manual switchover,
// DB_IPORT_REF_CLK_SWITCH_N[0] must be driven, and not by a combinational ground
// (DISCONNECTED_EXTSWITCH otherwise).
bool switchover_connectivity_check(CDB_ATOM_DYNAMIC* pll);

// False with UNSUPPORTED_IOSTD_SETTING (pad path) when the default descriptor of the pad's I/O
// standard says differential (bool 14, valid and true) and not true differential (bool 15
// invalid or false). A standard without a descriptor passes.
bool check_pad_atom_iostd_is_true_diff(CDB_ATOM_NODE* pad);

// check_pad_atom_iostd_is_true_diff on the pad behind each input buffer driving
// DB_IPORT_REF_CLK0/1[0] and each output buffer fed by DB_OPORT_OUT_CLK_EXTERNAL0/1[0], every pad
// checked; the AND of the results.
bool pll_iostd_check(CDB_ATOM_DYNAMIC* pll);

// The PLL's connected clock outputs, in this order: DB_OPORT_OUT_CLK[0..6], DB_OPORT_VCO_CLK[0..7],
// then index 0 of OUT_CLK_PERIPH0, OUT_CLK_PERIPH1, OUT_CLK_EXTERNAL0, OUT_CLK_EXTERNAL1,
// VCO_CLK_PERIPH, OUT_CLK_CASCADE.
std::vector<CDB_ATOM_OTERM*> dynamic_pll_outclks_used(CDB_ATOM_DYNAMIC* pll);

// False with ZERO_PLL_OPORTS_USED (PLL path) when no clock output is connected. Passes when
// "pll_disable_oport_connectivity_checks" is on or the current design has a partial-
// reconfiguration partition.
bool zero_dynamic_pll_oports_used_check(CDB_ATOM_DYNAMIC* pll);

// False with PLL_UPSTREAM_UNSET (PLL path) when DB_OPORT_OUT_CLK[0] reaches another PLL through
// clock pass-through atoms while the PLL's CASCADE_MODE is not CASCADE_MODE_UPSTREAM.
bool core_cascade_outclk_connectivity_check(CDB_ATOM_NODE* pll);

// False with IOPLL_CASCADE_CHAIN_TOO_LONG when the PLL is the end of a chain of three or more I/O
// PLLs through reference-clock, cascade and core-clock inputs and clock buffers; its three infos
// name the first three PLLs of the chain, upstream first.
bool iopll_cascade_chain_too_long_check(CDB_ATOM_NODE* pll);

// After placement: false with IOPLL_FABRIC_FABRIC_CASCADE when an upstream path of the PLL holds
// two or more placed I/O PLLs at sites that are no I/O-bank PLL sites.
bool fabric_iopll_cascade_check(CDB_ATOM_NODE* pll, const FPP_DESIGN* placed_design,
                                const DYGR_PLACE_BLOCK_HIERARCHY_INFO* hierarchy, DYGR_PLACE_INFO* place_info);

// In COMPENSATION_MODE_NORMAL or _SOURCE_SYNC: false with PLL_CLOCK_TO_COMPENSATE_NOT_CONNECTED
// (PLL path, output path) when the output named by COMPENSATION_CLK_SOURCE exists and has no
// fan-out.
bool dynamic_pll_clock_to_compensate_not_connected_check(CDB_ATOM_DYNAMIC* pll);

} // namespace CPLL_UTIL_LEGALITY
