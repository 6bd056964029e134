// The periphery placement module of the I/O PLLs of HVIO tiles.
//
// It takes part in every placement stage of the run but gives the placer nothing: the device and
// design models and the atom netlist are the same after each of its stages as before. On devices
// with HVIO tiles the generation-9 module covers the I/O PLL sites and atoms; this module only
// has to be present and answer true.
//
// Stages: create_device, alter_device, create_design, alter_design, netlist_read_assignments and
// post_process_legal_placement each run inside the profiling bin "CPLL_HVIO::<stage>" (tag
// "CPLL"); netlist_legalize_without_design answers at once, without a bin. Every other operation
// is the host's default.
//
// Assumes: nothing. Checks: nothing.
//
// Any number of modules may exist at a time: the factory makes a new one on every call.
#pragma once

#include <fpp/fpp_symbol.h>
#include <pcc/pcc_module.h>

#include <string>

class CPLL_HVIO : public PCC_MODULE {
public:
    CPLL_HVIO();
    ~CPLL_HVIO() override = default;

    // "CPLL_HVIO".
    const std::string& name() const override;

    // ---- Stages (all true, nothing changed) ----
    bool create_device() override;
    bool alter_device() override;
    bool create_design() override;
    bool alter_design() override;
    bool netlist_read_assignments() override;
    bool netlist_legalize_without_design() override;
    bool post_process_legal_placement() override;

private:
    FPP_SYMBOL m_symbol;   // never set or read
};

namespace CPLL {

// A new HVIO module; the caller hands it to the placement environment, which owns it.
PCC_MODULE* create_hvio_module();

} // namespace CPLL
