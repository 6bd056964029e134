// Shared by the generation-8 PLL module tests: the module with its state in view and a generated
// device with the I/O module and the PLL module attached as the placement run attaches them.
#pragma once

#include "gen6_test_support.h"

#include "sim/devices/gen8.h"
#include "sim/netlist_builder.h"

#include "cpll_gen8.h"

#include <amm/amm_atom_mod_utility.h>
#include <fpp/fpp.h>
#include <pcc/pcc_module.h>

#include <memory>
#include <string>
#include <vector>

class GEN8_PROBE : public CPLL_GEN8 {
public:
    using CPLL_GEN8::m_fbrpll_location_sym;
    using CPLL_GEN8::m_io48_iopll_location_sym;
    using CPLL_GEN8::m_io96_top_iopll_location_sym;
    using CPLL_GEN8::m_normal_ss_feedback_sym;
    using CPLL_GEN8::m_num_fabric_locations;
    using CPLL_GEN8::m_num_io_bank_locations;
    using CPLL_GEN8::m_num_normal_ss_locations;
    using CPLL_GEN8::m_zdb_ext_fbr_sym;
    using CPLL_GEN8::m_zdb_ext_feedback_sym;
    using CPLL_GEN8::m_zdb_ext_io_sym;
    using CPLL_GEN6::m_disable_oport_rotation;
    using CPLL_GEN6::m_disable_outclk_oport_rotation;
    using CPLL_GEN6::m_iterm_port_rotators;
    using CPLL_GEN6::m_num_iopll_locations;
    using CPLL_GEN6::m_num_merge_groups;
    using CPLL_GEN6::m_oterm_port_rotators;
};

// A generated device made current, a netlist with its editor, the placer's models, the I/O module
// and the PLL module.
class gen8_bench {
public:
    explicit gen8_bench(const sim::gen8_params& params = {}, bool with_design = true);
    ~gen8_bench();
    gen8_bench(const gen8_bench&) = delete;
    gen8_bench& operator=(const gen8_bench&) = delete;

    // Both modules' create_device.
    void create_device();
    // The I/O module's create_design (its cells of the netlist's I/O atoms).
    void io_design();

    FPP_LOCATION* location(uint32_t gid) const { return fpp_device.get_location_by_payload(gid); }

    // An I/O PLL atom with its type (field 1662), feedback mode (1655) and both external-clock
    // counter sources (1659, 1660); -2 leaves the feedback mode or a source without value.
    CDB_ATOM_NODE* add_pll(const std::string& name, int type, int feedback = 4, int extclk0 = 12, int extclk1 = 12);

    sim::gen8_device device;
    sim::netlist_builder netlist;
    AMM_ATOM_MOD_UTILITY amm;
    FPP_DEVICE fpp_device;
    FPP_DESIGN fpp_design;
    std::unique_ptr<PCC_MODULE> io;
    std::unique_ptr<GEN8_PROBE> pll;

private:
    std::unique_ptr<sim::current_device_scope> m_scope;
};

// The resources of a location in the order they were added, each "<symbol>" with, for options,
// " {<values>}" and, when another location owns the object, " (shared)".
std::vector<std::string> resource_texts(const FPP_LOCATION* location);
