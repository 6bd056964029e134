// Shared by the generation-6 rotation and post-placement tests: a generated device with the module
// attached as the placement run attaches it (netlist editor, device family), I/O PLL atoms with
// the 13 parameters of every output counter, and cells placed by hand.
#pragma once

#include "gen6_test_support.h"

#include "sim/logdb.h"
#include "sim/parameters.h"
#include "sim/rotation_script.h"

#include <amm/amm_atom_mod_utility.h>
#include <cdb/cdb_atom_node.h>
#include <cga/cga_interface.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>
#include <pcc/pcc_env.h>
#include <pcc/pcc_translator.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

using SETTINGS = std::vector<std::pair<std::string, std::string>>;

// The flow environment holds the case's netlist while the scope lives.
class pflow_scope {
public:
    explicit pflow_scope(CDB_ATOM_NETLIST* netlist) : m_previous(PFLOW_ENV::get()->get_atom_netlist())
    {
        PFLOW_ENV::get()->set_atom_netlist(netlist);
    }
    ~pflow_scope() { PFLOW_ENV::get()->set_atom_netlist(m_previous); }
    pflow_scope(const pflow_scope&) = delete;
    pflow_scope& operator=(const pflow_scope&) = delete;

private:
    CDB_ATOM_NETLIST* m_previous;
};

// The text a parameter of the atom holds ("" when it holds none).
inline std::string param(const CDB_ATOM_NODE* atom, const std::string& name)
{
    const std::string prefix = name + " = ";
    for (const std::string& line : sim::parameters_dump(atom))
        if (line.rfind(prefix, 0) == 0)
            return line.substr(prefix.size());
    return "";
}

inline int enum_param(const CDB_ATOM_NODE* atom, int id)
{
    ZTL_ENUM_BASE holder;
    if (!cga_current_interface()->get_enum_data(atom, CGA_ENUM_DATA_ENUM(id), &holder))
        return -100;
    return holder.get_int_value();
}

inline void set_enum(const CDB_ATOM_NODE* atom, int id, int value)
{
    ASSERT_TRUE(cga_current_interface()->set_enum_data(atom, CGA_ENUM_DATA_ENUM(id), value));
}

// The 13 counter parameters of counter n, by name, in the order of the rotation table.
inline std::vector<std::string> counter_parameters(unsigned n)
{
    const std::string c = std::to_string(n);
    return {"output_clock_frequency_" + c, "phase_shift_" + c,           "duty_cycle_" + c,
            "iopll_c_cnt_" + c + "_ph_mux_prst", "iopll_c_cnt_" + c + "_prst", "iopll_c_cnt_" + c + "_bypass_en",
            "iopll_c_cnt_" + c + "_even_duty_en", "iopll_c_cnt_" + c + "_hi_div", "iopll_c_cnt_" + c + "_lo_div",
            "iopll_c_cnt_" + c + "_coarse_dly", "iopll_c_cnt_" + c + "_fine_dly", "iopll_c_cnt_" + c + "_in_src",
            "iopll_c" + c + "_out_en"};
}

// The values of a counter's parameters, in the same order.
inline std::vector<std::string> counter_values(const CDB_ATOM_NODE* atom, unsigned n)
{
    std::vector<std::string> values;
    for (const std::string& name : counter_parameters(n))
        values.push_back(param(atom, name));
    return values;
}

inline const char* k_iopll_type = "IOPLL";

// A generated generation-6 device (families 15 and 54 only; `family` is what the module is told),
// its I/O and PLL modules attached with a netlist editor, and the flow environment on the netlist.
class rotation_bench {
public:
    explicit rotation_bench(int family = 15, const sim::gen6_params& params = {})
        : bench(params), m_flow(bench.netlist.top())
    {
        PCC_HOST_CONTEXT context = PCC_HOST_CONTEXT::for_current_device(bench.netlist.top(), &amm, nullptr);
        context.family = static_cast<DEV_FAMILY_ENUM>(family);
        bench.pll->attach_to_host(context);
        sim::clear_rotation_script();
        sim::logdb_clear();
        sim::initialize_messages();
    }
    ~rotation_bench() { sim::clear_rotation_script(); }
    rotation_bench(const rotation_bench&) = delete;
    rotation_bench& operator=(const rotation_bench&) = delete;

    void create_device()
    {
        bench.io->create_device();
        bench.pll->create_device();
        bench.io->alter_device();
    }
    // The cascade and core reference-clock inputs of every PLL location get port nodes.
    void add_cascade_and_core_refclk_nodes()
    {
        for (FPP_LOCATION* location : bench.fpp_device.get_locations(FPP_SYMBOL(k_iopll_type)))
            for (int port : {14272, 14261})
                FPP_RR_NODE::create(location, PCC_TRANSLATOR::get().port_symbol(DB_INPUT_PORT_TYPE(port), 0), false,
                                    true);
    }
    // create_device, then the PLL module's alter_device (which makes the rotators).
    void device_stages()
    {
        create_device();
        bench.pll->alter_device();
    }

    // An I/O PLL atom whose counter n parameters are numbered after n; in_use lists the counters
    // whose "iopll_c<n>_out_en" is on.
    CDB_ATOM_NODE* add_pll(const std::string& name, const std::set<unsigned>& in_use = {})
    {
        CDB_ATOM_NODE* pll = bench.netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, name);
        for (unsigned n = 0; n < 9; ++n) {
            const std::vector<std::string> names = counter_parameters(n);
            const std::string values[] = {std::to_string(100 + n) + " MHz",
                                          std::to_string(10 + n) + " ps",
                                          std::to_string(40 + n),
                                          std::to_string(n),
                                          std::to_string(10 + n),
                                          n % 2 == 0 ? "on" : "off",
                                          n % 3 == 0 ? "on" : "off",
                                          std::to_string(20 + n),
                                          std::to_string(30 + n),
                                          std::to_string(100 + n) + " ps",
                                          std::to_string(200 + n) + " ps",
                                          std::to_string(n),
                                          in_use.count(n) != 0 ? "on" : "off"};
            for (size_t row = 0; row < names.size(); ++row) {
                std::string error;
                EXPECT_TRUE(bench.netlist.set_parameter(pll, names[row], values[row], &error)) << error;
            }
        }
        // Sources that name no port or counter until a case says otherwise.
        for (const auto& [id, value] : {std::pair{56376, 0}, {56377, 0}, {1659, 9}, {1660, 9}, {56391, 9}})
            EXPECT_TRUE(cga_current_interface()->set_enum_data(pll, CGA_ENUM_DATA_ENUM(id), value));
        return pll;
    }
    CDB_ATOM_NODE* add_atom(CDB_ATOM_TYPE type, const std::string& name) { return bench.netlist.add_atom(type, name); }

    // The atom's cell, of the I/O PLL type for PLLs, placed at location (when given), in merge
    // group `group` (when not -1).
    FPP_CELL* place(CDB_ATOM_NODE* atom, FPP_LOCATION* location, int group = -1)
    {
        const FPP_SYMBOL type = atom->is_iopll() ? FPP_SYMBOL(k_iopll_type) : FPP_SYMBOL("CELL_OF_" + atom->get_string_hpath());
        FPP_CELL* cell = bench.fpp_design.create_cell(type, atom->get_string_hpath(), atom->get_id());
        if (location != nullptr)
            cell->set_location(location);
        if (group != -1)
            bench.fpp_design.add_cell_to_merge_group(group, cell);
        return cell;
    }
    FPP_LOCATION* pll_location(unsigned column, unsigned site) const { return bench.pll_location(column, site); }
    // A location of no block, for cells that need one (LVDS clock trees).
    FPP_LOCATION* spare_location(const std::string& name)
    {
        return bench.fpp_device.create_location(FPP_SYMBOL("SPARE"), name);
    }

    gen6_bench bench;
    AMM_ATOM_MOD_UTILITY amm;

private:
    pflow_scope m_flow;
};
