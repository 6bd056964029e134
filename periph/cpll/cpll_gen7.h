// The periphery placement module of the I/O PLLs of generation-7 devices, and the base of the
// generation-8 module.
//
// It keeps the generation-6 device model, design model, rotation and post-placement machinery and
// adds no data member. What differs from CPLL_GEN6:
// - the main output-clock ports rotate only with "cpll_enable_outclk_oport_rotation" on;
// - the module is not required when the netlist holds no I/O PLL, auxiliary master or
//   reference-clock input atom (unless the placement environment requires every module);
// - each I/O PLL runs a longer chain of netlist checks (oscillator source, compensated clock in
//   use, I/O standard of the external clock outputs), stopping at its first failure; every I/O
//   PLL is checked;
// - dedicated clock pins get the "CORE_ROUTING" restriction under feedback mode 4 (read from the
//   I/O PLL feedback field) instead of compensation mode 6;
// - after placement, the two VCO frequency-band fields of every placed I/O PLL are written.
//
// name() is inherited ("CPLL_GEN6"); inherited stages keep their "CPLL_GEN6::<stage>" profiling
// bins, the overridden ones open "CPLL_GEN7::<stage>".
//
// Assumes: what CPLL_GEN6 assumes.
// Checks: the internal errors of each operation, tag "CPLL", source periph/cpll/cpll_gen7.
//
// At most one module made by CPLL::create_gen7_module exists at a time.
#pragma once

#include "cpll_gen6.h"

class CDB_ATOM_NODE;

class CPLL_GEN7 : public CPLL_GEN6 {
public:
    // The generation-6 constructor, then "cpll_disable_oport_rotation" and
    // "cpll_enable_outclk_oport_rotation" (off unless set): the main output-clock ports do not
    // rotate unless the latter is on.
    CPLL_GEN7();
    // Clears CPLL::s_cpll_gen7; the generation-6 destructor then clears CPLL::s_cpll_gen6.
    ~CPLL_GEN7() override;

    // True when the placement environment requires every module, else at the first I/O PLL,
    // auxiliary master or reference-clock input atom of the netlist.
    bool is_required() override;
    // The chain of checks of every I/O PLL (first failure of each reported), then the wire lookup
    // tables on output clocks with "cpll_insert_wireluts_on_outclks" on. False when any I/O PLL
    // failed a check.
    bool netlist_read_assignments() override;
    // The generation-6 clock-promotion rules; always true.
    bool netlist_legalize_without_design() override;
    // The generation-6 post-placement sequence with the VCO band step (unless
    // "set_pll_vco_frequency_in_fpp" is off) before the merge; every step runs.
    bool post_process_legal_placement() override;
    // As CPLL_GEN6's, except that the "CORE_ROUTING" restriction is given under feedback mode 4
    // (CGA_ENUM_IOPLL_FEEDBACK). Checks: "iopll != NULL", "source_node != NULL",
    // "destination_cell != NULL", "enum_valid", "iopll_cell != NULL".
    void create_links_between_dedicated_clk_pin_and_iopll(CDB_ATOM_NODE* iopll, unsigned short index) override;

    // ---- Checks (true: nothing wrong or nothing applies) ----
    // The pad reached from external clock output (14856, index), directly through an output
    // buffer or through a pseudo-differential output and an output buffer, must not have an I/O
    // standard whose descriptor has boolean datum 14 true and datum 15 not true; otherwise error
    // UNSUPPORTED_IOSTD_SETTING naming the pad.
    // Checks: "atom!=nullptr", "extclk_oterm", "obuf->is_io_obuf()", "pad_atom->is_io_pad()".
    bool ext_clk_io_standards_check(CDB_ATOM_NODE* pll, unsigned short index);
    // In feedback modes 0 and 1, the output clock to compensate (4550, field 487) must have
    // fan-out; otherwise error PLL_CLOCK_TO_COMPENSATE_NOT_CONNECTED. Skipped with
    // "pll_disable_compensation_settings_checks" on. Checks: "success" (the feedback mode is read).
    bool pll_clock_to_compensate_not_connected_check(CDB_ATOM_NODE* pll);

    // ---- Post-placement ----
    // Both VCO band fields (56370, 56371) of every I/O PLL placed at an I/O PLL location: the
    // bands named "PLL_FREQ_CLK0_<v>" / "PLL_FREQ_CLK1_<v>" for v = "pll_vco_frequency_in_fpp"
    // when both are known, else 19. Checks: "iopll_atom != NULL".
    bool set_pll_vco_freq_iopll_parameter();
};

namespace CPLL {

// The module made by create_gen7_module, null when there is none; destroying any generation-7
// or derived module clears it. Library state, hidden like s_cpll_gen6.
extern __attribute__((visibility("hidden"))) CPLL_GEN7* s_cpll_gen7;

// A new generation-7 module; the caller hands it to the placement environment, which owns it.
// Does not set s_cpll_gen6. Checks: no generation-7 module exists ("s_cpll_gen7 == NULL").
PCC_MODULE* create_gen7_module();

} // namespace CPLL
