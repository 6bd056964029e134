// Shared by the generation-9 PLL module tests: a generated generation-9 device made current, a
// netlist, the placer's models, the base-model module (CIO_GEN9) and the two generation-9 PLL
// modules, attached as the placement run attaches them; and the atoms a case needs.
#pragma once

#include "sim/devices/gen9.h"
#include "sim/netlist_builder.h"

#include "cpll_common_gen9.h"
#include "cpll_io96_gen9.h"

#include <amm/amm_atom_mod_utility.h>
#include <fpp/fpp.h>
#include <pcc/pcc_module.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// The PLL parameters a dynamic PLL of our design files has unless a case says otherwise:
// standalone, direct compensation, basic protocol, both external clocks unused.
std::map<std::string, std::string> gen9_default_pll_parameters();

class gen9_bench {
public:
    explicit gen9_bench(const sim::gen9_params& params = {});
    ~gen9_bench();
    gen9_bench(const gen9_bench&) = delete;
    gen9_bench& operator=(const gen9_bench&) = delete;

    // The base model's create_device, then each PLL module's.
    void create_device();
    // The base model's create_design (I/O and PLL cells).
    void base_design();

    FPP_LOCATION* location(uint32_t gid) const { return fpp_device.get_location_by_payload(gid); }
    FPP_CELL* cell(const CDB_ATOM_NODE* atom) const { return fpp_design.cell_with_payload(atom->get_id()); }

    // A phase-2 I/O PLL with the default parameters, those given replacing them ("" drops one),
    // driving a core cell from OUT_CLK[0] unless without_output.
    CDB_ATOM_NODE* add_pll(const std::string& name, const std::map<std::string, std::string>& parameters = {},
                           bool without_output = false);
    // A clock pin (pad -> input buffer) feeding the PLL's port; answers the buffer.
    CDB_ATOM_NODE* add_clock_pin(const std::string& name, CDB_ATOM_NODE* pll, DB_INPUT_PORT_TYPE port);

    sim::gen9_device device;
    sim::netlist_builder netlist;
    AMM_ATOM_MOD_UTILITY amm;
    FPP_DEVICE fpp_device;
    FPP_DESIGN fpp_design;
    std::unique_ptr<PCC_MODULE> base;
    std::unique_ptr<CPLL_COMMON_GEN9> common;
    std::unique_ptr<CPLL_IO96_GEN9> io96;

private:
    std::unique_ptr<sim::current_device_scope> m_scope;
};

// The resources of a location in the order they were added, by symbol.
std::vector<std::string> gen9_resource_texts(const FPP_LOCATION* location);
// The requirements of a cell, "<symbol> x<count>", in the order added.
std::vector<std::string> gen9_requirement_texts(const FPP_CELL* cell);
