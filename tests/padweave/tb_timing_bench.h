// The bench of the timing-map tests: one TB bank (bottom and top tiles) with a port-map database,
// the builders of the atoms' surroundings, and the lines the database writes, in the form each
// test compares.
#pragma once

#include "test_support.h"
#include <amm/amm_atom_mod_utility.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cdb/cdb_lutmask.h>
#include <dsym/dsym.h>
#include <msg/msg_internal_error.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_port_map.h>

#include <gtest/gtest.h>

#include "tb_translator_bench.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace tb_timing {

using LINES = std::vector<std::string>;

// The cast takes the number as it is, so a number that names no port shows up later, in the
// netlist or in the line compared.
inline DB_INPUT_PORT_TYPE in(unsigned n) { return DB_INPUT_PORT_TYPE(n); }
inline DB_OUTPUT_PORT_TYPE out(unsigned n) { return DB_OUTPUT_PORT_TYPE(n); }

inline std::string l_internal_error_text(const std::function<void()>& f) { return internal_error_text(f, "U2B2_IOSS"); }

inline const std::string k_bank = "pio_0_0";
// The path starts with the bank's name, as the written targets do. sub() starts below the bank, so
// its paths begin at "x0" instead.
inline const std::string k_tile = k_bank + "/x0/tbio96_core_inst/tbio48tile_bot";

// One row with one bank leaves "pio_0_0" as the instance that config() and atom() take by default.
struct TIMING_BENCH : TB_TRANSLATOR_BENCH {
    TIMING_BENCH() : TB_TRANSLATOR_BENCH(sim::tb_io96_params{.rows = 1, .banks_per_row = 1}) {}
    U2B2_PORT_MAP_DB ports;
    unsigned n = 0;
    const DBCM_DEVICE* dev() const { return &device.config_model(); }

    // The database's lines, sorted.
    LINES lines() const
    {
        // The database is read through its own text output, and the lines keep the order in which
        // write puts them out.
        std::ostringstream os;
        ports.write(os, dev());
        LINES all;
        std::istringstream is(os.str());
        for (std::string line; std::getline(is, line);)
            all.push_back(line);
        return all;
    }
    // The lines of one atom.
    LINES lines_of(const CDB_ATOM_NODE* a) const
    {
        // The blank after the id matters: without it the prefix of atom 1 would also match the
        // lines of atom 12. rfind at position 0 is a starts-with test.
        const std::string prefix = "atom#" + std::to_string(a->get_id()) + " ";
        const std::string pair_prefix = "pair " + prefix;
        LINES mine;
        for (const std::string& l : lines())
            if (l.rfind(prefix, 0) == 0 || l.rfind(pair_prefix, 0) == 0)
                mine.push_back(l);
        return mine;
    }
    CDB_ATOM_NODE* core() { return design.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "core" + std::to_string(n++)); }
    // A constant cell (LUT mask all zeros or all ones).
    CDB_ATOM_NODE* constant(bool vcc)
    {
        // Both masks are built for six inputs, and the size given to set_lutmask has to agree with
        // that.
        CDB_ATOM_NODE* lut = core();
        AMM_ATOM_MOD_UTILITY editor;
        EXPECT_TRUE(editor.set_lutmask(lut, vcc ? CDB_LUTMASK::get_vcc_mask(6) : CDB_LUTMASK::get_gnd_mask(6), 6));
        return lut;
    }
    void drive(CDB_ATOM_NODE* atom, unsigned port, uint16_t index = 0, CDB_ATOM_NODE* from = nullptr)
    {
        // Without a given source each call adds a fresh cell, so two driven ports never share a
        // driver by accident. Pass from to make them share one.
        design.connect(from ? from : core(), out(9), 0, atom, in(port), index);
    }
    void feed(CDB_ATOM_NODE* atom, unsigned port, uint16_t index = 0)
    {
        design.connect(atom, out(port), index, core(), in(12), 0);
    }
    void set(const CDB_ATOM_NODE* a, const char* name, int value)
    {
        EXPECT_TRUE(design.set_parameter(a, name, std::to_string(value))) << name;
    }
    void set_bool(const CDB_ATOM_NODE* a, const char* name, bool value)
    {
        EXPECT_TRUE(design.set_parameter(a, name, value ? "true" : "false")) << name;
    }
    // A stale timing entry on the terminal, to see whether a map removes it.
    void seed(const CDB_ATOM_NODE* a, ZSYM port, uint16_t index = 0)
    {
        // The target is a port "stale" on the bank's own block; stale() builds the line to look
        // for afterwards.
        ports.map({a->get_id(), port, index, 0, 0}, dev()->get_port_handle(config()->get_bcm_block_id(), ZSYM::use(1, "stale")),
                  U2B2_PORT_MAP_TYPE_TIMING);
    }
    std::string handle(DBCM_PORT_HANDLE h) const
    {
        // Gives "<block name>:<port>", the form of the targets in the expected lines.
        return dev()->get_block_name(dev()->get_block_of_port(h)) + ":" + dev()->get_port_symbol(h).cname();
    }
    U2B2_CONFIG* sub(const std::string& path)
    {
        // "x0/tbio96_core_inst" becomes two pieces, looked up one level after the other from the
        // bank's configuration.
        std::vector<std::string> pieces;
        std::istringstream is(path);
        for (std::string piece; std::getline(is, piece, '/');)
            pieces.push_back(piece);
        return config()->get_descendant(pieces);
    }
};

inline std::string iport(unsigned n) { return "DB_IPORT::" + dsym_enum_to_string(in(n)); }
inline std::string oport(unsigned n) { return "DB_OPORT::" + dsym_enum_to_string(out(n)); }
// "atom#<id> <port>[<index>] type=0 -> <path>:<block port>"
inline std::string entry(const CDB_ATOM_NODE* a, const std::string& port, unsigned index, const std::string& target)
{
    return "atom#" + std::to_string(a->get_id()) + " " + port + "[" + std::to_string(index) + "] type=0 -> " + target;
}
// Register entries carry a name instead of a port, and the index is fixed at 0. The word
// "register" or "unregister" before the type is what tells reg() from unreg().
inline std::string reg(const CDB_ATOM_NODE* a, const std::string& name, const std::string& target)
{
    return "atom#" + std::to_string(a->get_id()) + " REGISTER::" + name + "[0] register type=0 -> " + target;
}
inline std::string unreg(const CDB_ATOM_NODE* a, const std::string& name, const std::string& target)
{
    return "atom#" + std::to_string(a->get_id()) + " REGISTER::" + name + "[0] unregister type=0 -> " + target;
}
inline std::string stale(const CDB_ATOM_NODE* a, const std::string& port, unsigned index = 0)
{
    return entry(a, port, index, k_bank + ":stale");
}

inline LINES sorted(LINES l)
{
    // The order is that of the characters, not of the ids: "atom#10 " comes before "atom#2 ".
    std::sort(l.begin(), l.end());
    return l;
}

} // namespace tb_timing
