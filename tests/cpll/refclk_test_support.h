// Shared by the reference-clock module tests: the module with its state in view, and a generated
// device with the I/O, I/O PLL and memory-interface modules and the reference-clock module
// attached as the placement run attaches them (in the roster's order).
#pragma once

#include "gen6_test_support.h"

#include "sim/devices/gen6.h"
#include "sim/devices/gen8.h"
#include "sim/netlist_builder.h"

#include "refclk_gen6.h"

#include <amm/amm_atom_mod_utility.h>
#include <fpp/fpp.h>
#include <pcc/pcc_module.h>
#include <pcc/pflow_location_constraints.h>

#include <memory>
#include <string>
#include <vector>

class REFCLK_PROBE : public REFCLK_INPUT_GEN6 {
public:
    using PCC_MODULE::m_family;
    using REFCLK_INPUT_GEN6::m_ibuf_to_refclk_atoms;
    using REFCLK_INPUT_GEN6::m_plls_needing_refclk_atom;
    using REFCLK_INPUT_GEN6::m_previously_rewired;
    using REFCLK_INPUT_GEN6::m_refclk_atom_types;
    using REFCLK_INPUT_GEN6::m_refclk_gid_columns;
    using REFCLK_INPUT_GEN6::m_refclk_loc_info;
    using REFCLK_INPUT_GEN6::m_refclk_networks;
    using REFCLK_INPUT_GEN6::m_refclk_networks_built;
    using REFCLK_INPUT_GEN6::m_refclk_to_cascade_src_pll;
    using REFCLK_INPUT_GEN6::m_sym_refclk_group;
    using REFCLK_INPUT_GEN6::m_sym_refclk_input;
    using REFCLK_INPUT_GEN6::m_upstream_pll_to_downstream_pll_map;
};

// A generated device made current, a netlist with its editor, the placer's models and the four
// modules: the I/O module, the I/O PLL module of the device's generation (CPLL_GEN6 on
// generation-6 devices, CPLL_GEN8 on generation-8 ones), the memory-interface module and the
// reference-clock module.
class refclk_bench {
public:
    explicit refclk_bench(const sim::gen6_params& params);
    explicit refclk_bench(const sim::gen8_params& params);
    ~refclk_bench();
    refclk_bench(const refclk_bench&) = delete;
    refclk_bench& operator=(const refclk_bench&) = delete;

    // create_device of the I/O, PLL and memory-interface modules, then of the reference-clock one.
    void create_device();
    // A fresh device model handed to every module (the host discards the old one between builds).
    void new_device_model();

    const sim::gen6_device& gen6() const { return dynamic_cast<const sim::gen6_device&>(*device); }
    const sim::gen8_device& gen8() const { return dynamic_cast<const sim::gen8_device&>(*device); }

    FPP_LOCATION* location(uint32_t gid) const { return fpp_device->get_location_by_payload(gid); }
    // The reference-clock location of a site's refclk element.
    FPP_LOCATION* site(uint32_t refclk_gid) const { return location(refclk_gid); }
    // A tile-controller atom in the netlist: the design has a memory interface, so groups are made.
    CDB_ATOM_NODE* add_tile_controller(const std::string& name = "tile_ctrl");

    std::unique_ptr<sim::device> device;
    sim::netlist_builder netlist;
    AMM_ATOM_MOD_UTILITY amm;
    PFLOW_LOCATION_CONSTRAINTS constraints;
    std::unique_ptr<FPP_DEVICE> fpp_device;
    FPP_DESIGN fpp_design;
    std::unique_ptr<PCC_MODULE> io, pll, emif;
    std::unique_ptr<REFCLK_PROBE> refclk;

private:
    void attach();
    std::unique_ptr<sim::current_device_scope> m_scope;
};

// Names of locations, in order.
std::vector<std::string> location_names(const std::vector<FPP_LOCATION*>& locations);
// The nodes a node fans out to, each "<location>.<port>" or, for a wire, "wire <attributes>".
std::vector<std::string> fanout_names(const FPP_RR_NODE* node);
std::string node_name(const FPP_RR_NODE* node);
