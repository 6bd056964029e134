// The periphery placement module of what is peculiar to the I/O PLLs of IO96B banks on
// generation-9 devices; CPLL_COMMON_GEN9 does what the banks share and runs before it.
//
// Device: every I/O PLL site of an IO96 block (element IO96) gets the simple resource
// "CAN_CASCADE", its I/O-bank PLL sites also "ZDB_EXT_FEEDBACK"; the ten port nodes of the block's
// fabric PLL (REF_CLK0, REF_CLK1, OUT_CLK[0..6], OUT_CLK_CASCADE) carry the attribute "FBRPLL".
// Design: a PLL in zero-delay-buffer or external-feedback compensation requires
// "ZDB_EXT_FEEDBACK"; a PLL that is not standalone requires "CAN_CASCADE" and, unless
// "cpll_allow_illegal_cascade_configuration" is on (read for each such PLL), its REF_CLK0 and
// REF_CLK1 ports are kept off FBRPLL nodes (port restriction, mode 1).
// Netlist: the cascade output check of every I/O PLL (22851); promotion rules PLL output to PLL
// REF_CLK0 and to REF_CLK1 and, unless "enable_refclk0_routing_via_core" was on at load, one rule
// for the REF_CLK0 terminals of the PLLs in EMIF or LVDS protocol mode (when there are any).
//
// The stages run inside the profiling bins "CPLL_IO96_GEN9::<stage>" (tag "CPLL"), but for
// netlist_legalize_without_design. Placement failures keep the placer's messages.
//
// Assumes: the I/O PLL locations exist (payload the block gid) and the fabric PLL's location has
// its ten port nodes before create_device; I/O PLL cells exist before create_design.
// Checks: "pll_location", "rr_node", "pll_cell", "this->is_initialized()" (tag "CPLL", source
// periph/cpll/cpll_io96_gen9).
//
// Every call of CPLL::create_io96_gen9_module makes another module: no single-instance check.
#pragma once

#include <fpp/fpp_symbol.h>
#include <pcc/pcc_module.h>

#include <string>
#include <vector>

class CDB_ATOM_ITERM;

class CPLL_IO96_GEN9 : public PCC_MODULE {
public:
    // Interns the four placer symbols.
    CPLL_IO96_GEN9();
    ~CPLL_IO96_GEN9() override = default;

    // "CPLL_IO96_GEN9".
    const std::string& name() const override;

    // ---- Stages ----
    bool create_device() override;
    bool alter_device() override;
    bool create_design() override;
    bool alter_design() override;
    // False when any I/O PLL failed the cascade output check (each posts its own error).
    bool netlist_read_assignments() override;
    bool netlist_legalize_without_design() override;
    bool post_process_legal_placement() override;

    // The DB_IPORT_REF_CLK0[0] terminals of the I/O PLLs in PROTOCOL_MODE_EMIF_MODE or
    // PROTOCOL_MODE_LVDS_MODE, in walk order, connected or not; a PLL without the terminal adds
    // nothing.
    std::vector<CDB_ATOM_ITERM*> get_io_ip_refclks();

protected:
    FPP_SYMBOL m_zdb_ext_feedback_sym;
    FPP_SYMBOL m_can_cascade_sym;
    FPP_SYMBOL m_fbrpll_sym;
    FPP_SYMBOL m_io_cluster_sym;
};

namespace CPLL {

// A new IO96B-bank module; the caller hands it to the placement environment, which owns it.
PCC_MODULE* create_io96_gen9_module();

} // namespace CPLL
