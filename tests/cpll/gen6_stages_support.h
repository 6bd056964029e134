// Shared by the tests of the generation-6 netlist, design and failure stages: a netlist, an
// editor, the placer's models and the PLL module, attached as the placement run attaches them,
// with every process-wide store these stages touch emptied before and after each case.
#pragma once

#include "gen6_test_support.h"

#include "sim/a2c.h"
#include "sim/assignments.h"
#include "sim/parameters.h"
#include "sim/promotion_rules.h"

#include <amm/amm_atom_mod_utility.h>
#include <cga/cga_interface.h>
#include <dbcm/dbcm_bundle.h>
#include <fpp/fpp.h>
#include <msg/msg.h>
#include <pcc/pcc_env.h>
#include <pcc/pcc_translator.h>
#include <u2b2/u2b2_port_map.h>
#include <zhd/zhd.h>

#include <string>
#include <vector>

using SETTINGS = std::vector<std::pair<std::string, std::string>>;

class stage_bench {
public:
    explicit stage_bench(const SETTINGS& settings = {}, int family = 15)
        : m_settings(settings)
    {
        l_reset_stores();
        PCC_HOST_CONTEXT context;
        context.netlist = netlist.top();
        context.amm = &amm;
        context.family = DEV_FAMILY_ENUM(family);
        pll = std::make_unique<GEN6_PROBE>();
        pll->attach_to_host(context);
        pll->set_device(&device);
        pll->set_design(&design);
        PFLOW_ENV::get()->set_atom_netlist(netlist.top());
    }
    ~stage_bench()
    {
        PFLOW_ENV::get()->set_atom_netlist(nullptr);
        DBCM_BUNDLE_SINGLETON::set_bundle(nullptr);
        pll->set_design(nullptr);
        pll->set_device(nullptr);
        pll.reset();
        l_reset_stores();
    }
    stage_bench(const stage_bench&) = delete;
    stage_bench& operator=(const stage_bench&) = delete;

    // An I/O PLL atom whose compensation mode is set (the link steps read it).
    CDB_ATOM_NODE* add_pll(const std::string& name, int compensation_mode = 0)
    {
        CDB_ATOM_NODE* atom = netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, name);
        EXPECT_TRUE(cga_current_interface()->set_enum_data(atom, CGA_ENUM_PLL_COMPENSATION_MODE, compensation_mode));
        return atom;
    }
    // A core cell driven by the PLL's output (port, index).
    CDB_ATOM_NODE* add_core_sink(CDB_ATOM_NODE* pll_atom, DB_OUTPUT_PORT_TYPE port, uint16_t index, const std::string& name)
    {
        CDB_ATOM_NODE* lut = netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, name);
        netlist.connect(pll_atom, port, index, lut, DB_IPORT_DATAA, 0);
        return lut;
    }
    // An input buffer driving the PLL's input (port, index).
    CDB_ATOM_NODE* add_ibuf_driver(CDB_ATOM_NODE* pll_atom, DB_INPUT_PORT_TYPE port, uint16_t index, const std::string& name)
    {
        CDB_ATOM_NODE* ibuf = netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, name);
        netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, pll_atom, port, index);
        return ibuf;
    }

    // The bundle of a configuration run, for the A2C steps.
    void install_bundle() { DBCM_BUNDLE_SINGLETON::set_bundle(&m_bundle); }

    sim::netlist_builder netlist;
    AMM_ATOM_MOD_UTILITY amm;
    FPP_DEVICE device;
    FPP_DESIGN design;
    std::unique_ptr<GEN6_PROBE> pll;

private:
    static void l_reset_stores()
    {
        sim::journal().reset();
        sim::promotion_rules_clear();
        sim::a2c_reset();
        sim::assignments_clear();
        MSG_INDEX::get_default_index()->clear_suppressions();
        ZHD_ROOT::get()->get_design("")->set_pr_partition(false);
    }

    settings_scope m_settings;
    U2B2_PORT_MAP_DB m_port_map_db;
    DBCM_BUNDLE m_bundle{&m_port_map_db};
};

// The posted messages as "<id> <text>" lines, sub-messages indented by two blanks.
inline std::vector<std::string> posted_lines()
{
    std::vector<std::string> lines;
    for (const sim::posted_message& m : sim::journal().messages) {
        lines.push_back(std::to_string(m.id) + " " + m.text);
        for (const sim::posted_message& s : m.subs)
            lines.push_back("  " + std::to_string(s.id) + " " + s.text);
    }
    return lines;
}

// Port symbols of I/O PLL cells.
inline FPP_SYMBOL iopll_oport(DB_OUTPUT_PORT_TYPE port, uint16_t index)
{
    return PCC_TRANSLATOR::get().translate_port(FPP_SYMBOL("IOPLL"), port, index).second;
}
inline FPP_SYMBOL iopll_iport(DB_INPUT_PORT_TYPE port, uint16_t index)
{
    return PCC_TRANSLATOR::get().translate_port(FPP_SYMBOL("IOPLL"), port, index).second;
}
