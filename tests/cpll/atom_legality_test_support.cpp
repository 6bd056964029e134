/*
 * Runs one atom through the host's legality checker under controlled conditions and reads back
 * what it left. SetUp empties the process-wide state (journal, settings, assignments, plug-ins),
 * then loads the plug-in and selects a device. A test wires atoms into m_netlist and calls check.
 * The outcome is then read from the journal through posted, posted_ids or rules_run. The journal
 * is not emptied between two checks of one test, so a test that checks twice resets it itself.
 */
#include "atom_legality_test_support.h"

#include "sim/assignments.h"
#include "sim/module_filename.h"
#include "sim/parameters.h"
#include "sim/settings.h"

#include "cpll_atom_legality_plugin.h"

#include <cut/cut_atom_legality.h>
#include <cut/cut_virtual_io_util.h>

#include <ostream>

// Host header code compiled into this program reports under the program's own tag.
const char* host_header_error_tag() { return "CPLL_TEST"; }

std::ostream& operator<<(std::ostream& os, const POSTED& m)
{
    return os << m.id << " \"" << m.text << "\"";
}

void ATOM_LEGALITY_TEST::SetUp()
{
    sim::journal().reset();
    sim::settings_clear();
    sim::assignments_clear();
    sim::set_module_filename("");
    CUT_ATOM_LEGALITY::clear_plugins();
    // Loading follows clear_plugins, so a repeated SetUp from fresh_case registers into an empty
    // list. A failed load leaves SetUp here, before a device is selected.
    ASSERT_TRUE(CPLL::load_cut_atom_legality_plugin());
    use_device(6101, 1);
}

void ATOM_LEGALITY_TEST::TearDown()
{
    CUT_ATOM_LEGALITY::clear_plugins();
    // Only a raw pointer was handed over, so it is withdrawn while m_device still owns the object.
    sim::set_current_device(nullptr);
    sim::settings_clear();
    sim::assignments_clear();
    sim::set_module_filename("");
}

void ATOM_LEGALITY_TEST::use_device(int part, int speed_grade)
{
    auto d = std::make_unique<sim::device>();
    d->facts.family = 15;
    d->facts.part = part;
    d->facts.speed_grade = speed_grade;
    // The new device becomes current before the move below destroys the old one, so the current
    // pointer does not dangle in between.
    sim::set_current_device(d.get());
    m_device = std::move(d);
}

void ATOM_LEGALITY_TEST::set(const CDB_ATOM_NODE* a, std::initializer_list<std::pair<const char*, const char*>> parameters)
{
    for (const auto& [name, value] : parameters) {
        std::string error;
        // A rejected parameter ends this call and skips the rest of the list, but the calling test
        // carries on.
        ASSERT_TRUE(m_netlist.set_parameter(a, name, value, &error)) << name << ": " << error;
    }
}

CDB_ATOM_NODE* ATOM_LEGALITY_TEST::clock_pin(const std::string& name)
{
    CDB_ATOM_NODE* pad = atom(CDB_ATOM_IO_PAD_ENUM, name + "_pad");
    CDB_ATOM_NODE* ibuf = atom(CDB_ATOM_IO_IBUF_ENUM, name + "_ibuf");
    connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN);
    return ibuf;
}

void ATOM_LEGALITY_TEST::make_virtual_pin(const CDB_ATOM_NODE* a)
{
    m_netlist.assign(a, CUT_VIRTUAL_IO_ASSIGNMENT_VARIABLE, 1);
}

void ATOM_LEGALITY_TEST::setting(const std::string& key, const std::string& value)
{
    sim::settings_set(key, value);
}

CDB_ATOM_NODE* ATOM_LEGALITY_TEST::legal_solvany(const std::string& name)
{
    // Each counter is the sum of its high and low parts: M = 6 + 6 = 12, N = 1 + 0 = 1, C0 = 3 + 3
    // = 6. So 100 MHz * 12 / 1 gives the 1200 MHz VCO and 1200 / 6 gives the 200 MHz output.
    CDB_ATOM_NODE* pll = atom(CDB_ATOM_SOLVANY_IOPLL_ENUM, name);
    connect(clock_pin(name + "_clk"), DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REFCLK, 0);
    connect(pll, DB_OPORT_IOPLL_OUTCLK, 0, atom(CDB_ATOM_CLKBUF_ENUM, name + "_clkbuf"), DB_IPORT_CLKIN);
    set(pll, {{"prot_mode", "PROT_MODE_1"}, {"iopll_feedback", "FEEDBACK_0"},
              {"pll_sw_refclk_src", "PLL_SW_REFCLK_SRC_0"}, {"pll_clkin_0_src", "PLL_CLKIN_0_SRC_0"},
              {"iopll_m_cnt_hi_div", "6"}, {"iopll_m_cnt_lo_div", "6"},
              {"iopll_n_cnt_hi_div", "1"}, {"iopll_n_cnt_lo_div", "0"},
              {"vco_frequency", "1200 MHz"}, {"reference_clock_frequency", "100 MHz"},
              {"iopll_c_cnt_0_hi_div", "3"}, {"iopll_c_cnt_0_lo_div", "3"}, {"iopll_c0_out_en", "on"},
              {"output_clock_frequency_0", "200 MHz"}});
    for (int c = 1; c <= 8; ++c) {
        const std::string bypass = "iopll_c_cnt_" + std::to_string(c) + "_bypass_en";
        set(pll, {{bypass.c_str(), "on"}});
    }
    return pll;
}

bool ATOM_LEGALITY_TEST::check(CDB_ATOM_NODE* a)
{
    CUT_ATOM_LEGALITY legality;
    return legality.check_atom(a);
}

std::vector<POSTED> ATOM_LEGALITY_TEST::posted() const
{
    std::vector<POSTED> out;
    for (const sim::posted_message& m : sim::journal().messages)
        out.push_back({m.id, m.text});
    return out;
}

std::vector<unsigned> ATOM_LEGALITY_TEST::posted_ids() const
{
    return sim::journal().message_ids();
}

std::vector<std::string> ATOM_LEGALITY_TEST::rules_run() const
{
    return sim::journal().events_of("legality_rule");
}

std::string internal_error_text(const std::function<void()>& f)
{
    try {
        f();
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        return e.text();
    }
    return "";
}

void keep_only(std::initializer_list<const char*> keys_off)
{
    // Every listed key is written, on or off, so a later call fully replaces an earlier one. A
    // name in keys_off that is not in this list has no effect.
    for (const char* key :
         {"cpll_checker_ignore_refclk", "cpll_checker_ignore_outclk", "cpll_checker_ignore_permit_cal",
          "cpll_checker_ignore_cascade_out", "cpll_checker_ignore_extclk_check", "cpll_checker_ignore_parameters",
          "cpll_checker_ignore_lvds_outputs", "cpll_checker_ignore_iopll_seq_connectivity",
          "cpll_checker_ignore_cascading_pll_driving_lvds", "cpll_checker_ignore_periphery_clock_outputs",
          "cpll_checker_ignore_optimal_settings"}) {
        bool off = false;
        for (const char* k : keys_off)
            off = off || std::string(k) == key;
        sim::settings_set(key, off ? "off" : "on");
    }
}
