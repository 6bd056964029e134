// The periphery placement module of the I/O PLLs of generation-9 devices, for what every bank kind
// shares (CPLL_IO96_GEN9 adds what is peculiar to IO96B banks).
//
// Device stages: "USEABLE_IOPLL" on the I/O PLL sites enabled on the die, "USEABLE_EXTCLKS" on the
// I/O-bank PLL sites of IO96 blocks (on every site with "tb_ph2_enable_extclks_on_all_ioplls"), and
// the constant "IOPLL_REFCLK_PIN" (count 10, once) on every I/O cluster one of whose input buffers
// reaches a reference-clock input of a PLL site that is no UIB PLL over dedicated routing (kind-905
// elements driven from output 114 of a kind-646 block, at most 65 steps up the fan-in).
// Netlist stages: the netlist checks of every dynamic I/O PLL (each PLL to its first failure, all
// PLLs checked) and four promotion rules. Design stages: every I/O PLL cell requires
// "USEABLE_IOPLL" and, with an external clock output in use, "USEABLE_EXTCLKS"; the input buffers
// that drive a PLL's reference-clock inputs are linked to the PLL cell (not for UIB PLLs), and
// their I/O cluster cells require "IOPLL_REFCLK_PIN" unless the PLL is in a UIB protocol mode or
// the port is qualified "CAN_USE_GLOBAL_NETWORK". After placement the fabric-cascade check, to the
// first failing PLL. A failed reference-clock link becomes message 23527.
//
// Every stage but netlist_legalize_without_design runs inside the profiling bin
// "CPLL_COMMON_GEN9::<stage>" (tag "CPLL"), closed on every way out.
//
// Assumes: the host has made, before the device stages, the I/O PLL locations (payload the block
// gid), the I/O cluster locations ("IO_CLUSTER", exactly one type) with the input-buffer locations
// below them; before the design stages the cells of every I/O PLL and input-buffer atom (payload
// the atom id), input-buffer cells inside I/O cluster cells. The module only looks these up.
// Checks: the internal errors of each operation, tag "CPLL", source periph/cpll/cpll_common_gen9.
//
// Every call of CPLL::create_common_gen9_module makes another module: no single-instance check.
#pragma once

#include <cdb/db_port_type.h>
#include <fpp/fpp_symbol.h>
#include <pcc/pcc_module.h>

#include <string>

class CDB_ATOM_NODE;
class FPP_LOCATION;
struct FPP_FAILED_CONSTRAINT;
class FPP_MSG_OVERRIDE;

class CPLL_COMMON_GEN9 : public PCC_MODULE {
public:
    // Interns the eight placer symbols.
    CPLL_COMMON_GEN9();
    ~CPLL_COMMON_GEN9() override = default;

    // "CPLL_COMMON_GEN9".
    const std::string& name() const override;
    // A failed link from an input buffer's output 114 to a PLL's reference-clock input sets the
    // override to ILLEGAL_REFCLK_DATA_ROUTE (23527) with both cell names; anything else, and a link
    // without a source or destination cell, leaves the override untouched.
    void user_error(const FPP_FAILED_CONSTRAINT& constraint, FPP_MSG_OVERRIDE& override_message) override;

    // ---- Stages ----
    bool create_device() override;
    // Opens and closes its bin. True.
    bool alter_device() override;
    bool create_design() override;
    bool alter_design() override;
    // False when any I/O PLL failed a netlist check (each posts its own error).
    bool netlist_read_assignments() override;
    // Four promotion rules. True.
    bool netlist_legalize_without_design() override;
    // The fabric-cascade check on each I/O PLL until the first failure; false after one.
    bool post_process_legal_placement() override;

    // ---- Device model ----
    // Marks the I/O clusters whose input buffers reach input `port` of the PLL site.
    // Checks: "iopll_gid != DEV_ILLEGAL_GLOBAL_ID", "ibuf_re_gid != DEV_ILLEGAL_GLOBAL_ID",
    // "ibuf_gid != DEV_ILLEGAL_GLOBAL_ID", "io_cluster_loc->type() == IO_CLUSTER".
    void identify_iopll_refclk_pins(FPP_LOCATION* pll_location, DB_INPUT_PORT_TYPE port);

    // ---- Design model ----
    // Links each input buffer driving DB_IPORT_REF_CLK0/1[0] to the PLL cell (none for a UIB PLL).
    // True. Checks: "pll_atom", "pll_atom->is_iopll()", "FPP could not find IBUF cell with ID %d",
    // "FPP could not find PLL cell with ID %d".
    bool add_refclk_to_pll_routing_links(CDB_ATOM_NODE* pll_atom);
    // Both reference-clock ports, REF_CLK0 first.
    void identify_and_mark_all_iopll_dedicated_clk_pins(CDB_ATOM_NODE* pll_atom);
    // The IOPLL_REFCLK_PIN requirement on the I/O cluster cell of the buffer driving the port,
    // unless the port is qualified CAN_USE_GLOBAL_NETWORK. Checks: "pll_cell", "t.first == type".
    void identify_and_mark_iopll_dedicated_clk_pins(CDB_ATOM_NODE* pll_atom, DB_INPUT_PORT_TYPE port);
    void user_error_link(const FPP_FAILED_CONSTRAINT& constraint, FPP_MSG_OVERRIDE& override_message);

protected:
    FPP_SYMBOL m_io_cluster_sym;
    FPP_SYMBOL m_iopll_sym;
    FPP_SYMBOL m_useable_iopll_sym;
    FPP_SYMBOL m_all_extclk_sym;
    FPP_SYMBOL m_useable_extclks_sym;
    FPP_SYMBOL m_iopll_refclk_pin_sym;
    FPP_SYMBOL m_io_tile_lock_id_sym;
    FPP_SYMBOL m_can_use_global_network_sym;
};

namespace CPLL {

// A new generation-9 module; the caller hands it to the placement environment, which owns it.
PCC_MODULE* create_common_gen9_module();

} // namespace CPLL
