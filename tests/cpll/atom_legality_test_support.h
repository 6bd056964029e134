// Shared by the atom-legality plug-in tests: a small PLL netlist on a current device of a chosen
// speed grade, the plug-in loaded the way the roster loads it, and what a check leaves behind
// (the messages posted and the host rules that ran).
#pragma once

#include "sim/device.h"
#include "sim/journal.h"
#include "sim/netlist_builder.h"

#include <cdb/cdb_atom_node.h>
#include <cdb/db_port_type.h>
#include <msg/msg_internal_error.h>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A posted message as the tests compare it.
struct POSTED {
    unsigned id;
    std::string text;
    bool operator==(const POSTED&) const = default;
};
std::ostream& operator<<(std::ostream& os, const POSTED& m);

class ATOM_LEGALITY_TEST : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A case of a table starts from scratch: a new netlist, settings and plug-in, the default device.
    void fresh_case()
    {
        TearDown();
        m_netlist = sim::netlist_builder();
        SetUp();
    }

    // The current device: part 1 is the generic part; other parts carry the speed grade.
    void use_device(int part, int speed_grade);

    CDB_ATOM_NODE* atom(CDB_ATOM_TYPE type, const std::string& name) { return m_netlist.add_atom(type, name); }
    CDB_ATOM_NODE* atom(unsigned type, const std::string& name) { return m_netlist.add_atom(type, name); }
    void set(const CDB_ATOM_NODE* atom, std::initializer_list<std::pair<const char*, const char*>> parameters);
    void connect(CDB_ATOM_NODE* source, DB_OUTPUT_PORT_TYPE oport, uint16_t oindex, CDB_ATOM_NODE* sink,
                 DB_INPUT_PORT_TYPE iport, uint16_t iindex = 0)
    {
        m_netlist.connect(source, oport, oindex, sink, iport, iindex);
    }
    // A clock pin: a pad driving an input buffer; answers the buffer.
    CDB_ATOM_NODE* clock_pin(const std::string& name);
    // The atom becomes a virtual pin.
    void make_virtual_pin(const CDB_ATOM_NODE* atom);
    void setting(const std::string& key, const std::string& value);

    // A solvany I/O PLL (type 256) that passes every rule: protocol mode 1, feedback mode 0,
    // reference clock from a clock pin at input 3164[0], output clock 0 to a clock buffer,
    // M = 12, N = 1, C0 = 6 at 200 MHz from a 1200 MHz VCO, C1..C8 bypassed, a 100 MHz
    // reference clock.
    CDB_ATOM_NODE* legal_solvany(const std::string& name);

    // Through the host's checker, as the run does; is_legal is scoped to this call.
    bool check(CDB_ATOM_NODE* atom);

    std::vector<POSTED> posted() const;
    std::vector<unsigned> posted_ids() const;
    // The host rules that ran, "<RULE NAME> <atom path> = pass|fail", in order.
    std::vector<std::string> rules_run() const;

    sim::netlist_builder m_netlist;
    std::unique_ptr<sim::device> m_device;
};

// The text of the internal error f raises; empty when it raises none.
std::string internal_error_text(const std::function<void()>& f);

// The messages of the catalogue as a user reads them, filled by hand.
inline POSTED e19822(const std::string& pll, const std::string& parameter)
{
    return {19822, "For IOPLL \"" + pll + "\", the following parameter was set incorrectly : " + parameter +
                       ". The IOPLL must be instantiated using Weavra, and the IOPLL IP files cannot be changed after generation."};
}
inline POSTED e20076(const std::string& pll, const std::string& pin)
{
    return {20076, "The extclk output of IOPLL \"" + pll + "\" is connected to virtual pin \"" + pin +
                       "\". IOPLL extclk outputs can not connect to virtual pins."};
}
inline POSTED e20181(const std::string& pll, const std::string& upstream)
{
    return {20181, "The permit_cal input port of IOPLL \"" + pll + "\" is not connected correctly. Enable and export the "
                   "permit_cal port of downstream IOPLL \"" + pll + "\" with the Weavra GUI and connect to the locked "
                   "output of upstream IOPLL \"" + upstream + "\""};
}
inline POSTED e20375(const std::string& port, int index, const std::string& pll)
{
    return {20375, "Invalid connection in output port \"" + port + "[" + std::to_string(index) + "]\". In IOPLL \"" + pll +
                       "\" instances, lvds_clk and loaden output ports can only connect to an LVDS Serdes IP."};
}
inline POSTED e20521(const std::string& pll, const std::string& source)
{
    return {20521, "The input refclk of IOPLL " + pll + " is driven by an illegal source: " + source +
                       ". An IOPLL refclk's source must be either another IOPLL or a dedicated refclk input pin."};
}
inline POSTED e20724(const std::string& refclk)
{
    return {20724, "No dedicated path available for refclk signal, " + refclk +
                       ". Please indicate in the IOPLL Parameter Editor that this IOPLL refclk is a global clock."};
}
inline POSTED e22883(const std::string& pll)
{
    return {22883, "The cascade_out port of IOPLL \"" + pll + "\" is connected to multiple downstream IOPLLs."};
}
inline POSTED e22892(const std::string& port, const std::string& pll)
{
    return {22892, "The signal carried by \"" + port + "\" port of IOPLL \"" + pll + "\" must remain in the FPGA."};
}
inline POSTED e19252(const std::string& pll)
{
    return {19252, "None of the output clocks of IOPLL \"" + pll + "\" are connected. Please use at least one"};
}
inline POSTED e19815(const std::string& pll)
{
    return {19815, "IOPLL \"" + pll + "\" coreclk input is selected as the refclk (use_core_refclk), but the coreclk input is disconnected."};
}
inline POSTED e16301() { return {16301, "IOPLL reference clock is not connected to a clock pin"}; }
inline POSTED e22261()
{
    return {22261, "An LVDS IP reference clock fed by a cascaded PLL. Connect the LVDS IP core reference clock to an input buffer."};
}
// The host's own rule messages.
inline POSTED h_not_driven(const std::string& terminal) { return {90001, "Input port \"" + terminal + "\" must be driven"}; }
inline POSTED h_wrong_source(const std::string& terminal, const std::string& source)
{
    return {90002, "Input port \"" + terminal + "\" is driven by \"" + source + "\", which may not drive it"};
}
inline POSTED h_wrong_destination(const std::string& terminal, const std::string& sink)
{
    return {90005, "Output port \"" + terminal + "\" drives \"" + sink + "\", which it may not drive"};
}
inline POSTED h_not_connected(const std::string& terminal) { return {90004, "Output port \"" + terminal + "\" must not be connected"}; }

// Every ignore key on except those named: the rules they guard are the only ones that run
// (besides those no key guards).
void keep_only(std::initializer_list<const char*> keys_off);
