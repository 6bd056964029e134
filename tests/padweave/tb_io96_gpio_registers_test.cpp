// The registers of a GPIO pad reached through the pad in both port-map passes: top-level entries
// under the top-level ports the routing graph reaches from each register pin, timing entries on
// the register blocks of the pad's GPIO wrapper with the registers placed on their clocks; and the
// timing entries of a pseudo-differential output by the modes of its pad.
#include "test_support.h"
#include <u2b2_ioss_tb_io96_config_creator_module_gpio_registers.h>
#include <u2b2_ioss_tb_io96_port_map.h>

#include <cdb/cdb_atom_node.h>
#include <cga/cga_interface.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <msg/msg_internal_error.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_port_map.h>

#include <sim/journal.h>

#include <gtest/gtest.h>

#include "tb_translator_bench.h"

#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace U2B2_IOSS_UTILS;
namespace BLC = sim::tb_io96_blc;
using LINES = std::vector<std::string>;

// Wraps a plain number as an input terminal type, so that the tests name terminals by the numbers
// the maps use: in(20) is the terminal that lines() prints as "in20".
DB_INPUT_PORT_TYPE in(unsigned n) { return DB_INPUT_PORT_TYPE(n); }
// Inputs and outputs are numbered apart, so in(10) and out(10) are different terminals.
DB_OUTPUT_PORT_TYPE out(unsigned n) { return DB_OUTPUT_PORT_TYPE(n); }

// One bank whose register sites have their pins wired to top-level ports: inputs from the core
// ports "clk", "ena", "d_hi", "d_lo", "c_hi", "c_lo", "oe_d", "sclr", "aclr", outputs to "rx_hi",
// "rx_lo".
sim::tb_io96_params l_params()
{
    // One row of one bank gives the bank "pio_0_0". The ports and sites below must name that bank,
    // because the device refuses a site in a bank it does not have.
    sim::tb_io96_params p{.rows = 1, .banks_per_row = 1};
    // The last field is true for a port that feeds register pins and false for one that a register
    // output feeds. A site can be wired only to ports known to its bank, so a new pin name needs
    // an entry in one of these two loops first.
    for (const char* port : {"clk", "ena", "d_hi", "d_lo", "c_hi", "c_lo", "oe_d", "sclr", "aclr"})
        p.top_level_ports.push_back({"pio_0_0", port, true});
    for (const char* port : {"rx_hi", "rx_lo"})
        p.top_level_ports.push_back({"pio_0_0", port, false});
    // Pins shared by several sites: clock 7, enable 8 and the pair 73 and 74. The port names
    // chosen here are the ones the top-level rows expect, for example "ddio in73 -> pio_0_0:d_hi".
    const std::vector<std::pair<uint32_t, std::string>> controls = {{7, "clk"}, {8, "ena"}, {73, "d_hi"}, {74, "d_lo"}};
    // The list is taken by value and extended, so each call returns its own list and the shared
    // one stays unchanged for the next site.
    auto with = [&](std::vector<std::pair<uint32_t, std::string>> more) {
        more.insert(more.end(), controls.begin(), controls.end());
        return more;
    };
    // Input registers: the DDIO and its two half-rate partners, and an input FF.
    for (const char* site : {"ireg", "ireg_a", "ireg_b"})
        p.register_sites.push_back({site, "pio_0_0", with({{20, ""}}), {{514, "rx_hi"}, {513, "rx_lo"}}});
    // The flip-flop atom drives its output 10, but this site offers routing pin 514. The map has
    // to go from one number to the other, which is why the input FF row expects "ff out10" on
    // "rx_hi".
    p.register_sites.push_back({"ff_in", "pio_0_0", controls, {{514, "rx_hi"}}});
    // Output registers: a DDIO with its partners, and an output FF; the output-enable FF.
    for (const char* site : {"oreg", "oreg_a", "oreg_b"})
        p.register_sites.push_back({site, "pio_0_0", with({{559, "c_hi"}, {558, "c_lo"}}), {{3, ""}}});
    // An empty port name creates the pin without wiring it, so a search that starts there finds no
    // top-level port.
    p.register_sites.push_back({"ff_out", "pio_0_0", with({{558, "oe_d"}}), {{10, ""}}});
    // This wiring fixes what oe_ff_top expects: pin 6 on "sclr", pin 30 on "aclr". The data pin 20
    // is wired to "oe_d", so whether an entry appears for it depends on the mode and not on the
    // routing.
    p.register_sites.push_back({"ereg", "pio_0_0", {{20, "oe_d"}, {8, "ena"}, {6, "sclr"}, {30, "aclr"}, {7, "clk"}}, {}});
    // A site apart from "ereg", so that the mode 4 row can place a DDIO and the output-enable FF
    // it feeds at the same time.
    p.register_sites.push_back({"oe_ddio", "pio_0_0", with({{559, "c_hi"}, {558, "c_lo"}}), {{3, ""}}});
    return p;
}

// Terminal names as the key shows them, by the numbers the maps use.
const std::pair<const char*, const char*> k_port_names[] = {
    {"DB_IPORT::DB_IPORT_REG_CLK", "in7"},           {"DB_IPORT::DB_IPORT_REG_ENA", "in8"},
    {"DB_IPORT::DB_IPORT_REG_DATA_IN", "in20"},      {"DB_IPORT::DB_IPORT_DDIO_DATA_HI", "in73"},
    {"DB_IPORT::DB_IPORT_DDIO_DATA_LO", "in74"},     {"DB_IPORT::DB_IPORT_REG_ACLR", "in6"},
    {"DB_IPORT::DB_IPORT_REG_SCLR", "in30"},         {"DB_IPORT::DB_IPORT_REG_APRE", "in1"},
    {"DB_IPORT::DB_IPORT_REG_SPRE", "in33"},     {"DB_IPORT::DB_IPORT_DDIO_CASCADE_LO", "in558"},
    {"DB_IPORT::DB_IPORT_DDIO_CASCADE_HI", "in559"}, {"DB_IPORT::DB_IPORT_BUF_IN", "in10"},
    {"DB_IPORT::DB_IPORT_PDO_OE_IN", "in850"},       {"DB_OPORT::DB_OPORT_DDIO_DATA_OUT", "out3"},
    {"DB_OPORT::DB_OPORT_REG_OUT", "out10"},         {"DB_OPORT::DB_OPORT_DDIO_REG_OUT_LO", "out513"},
    {"DB_OPORT::DB_OPORT_DDIO_REG_OUT_HI", "out514"}, {"DB_OPORT::DB_OPORT_BUF_OUT", "out114"},
    {"DB_OPORT::DB_OPORT_PDO_OE_OUT", "out727"},
};

// Placement path of the wrapper: upper case, with "__" between the lower levels. The three
// underscores after TOP_0 are the trailing one of "ioereg_top_0_" plus a separator. It must name
// the same wrapper as k_gpio, or lines() would not shorten the paths.
const std::string k_wrapper = "X0/TBIO96_CORE_INST/TBIO48TILE_BOT/X1__U1_0__X0__IOEREG_TOP_0___GPIO_WRAPPER_0";
// Configuration path of the same wrapper's register block, as the port map prints it. lines() uses
// it as a regular expression, which works because it holds no special characters; the final slash
// is part of what "G/" replaces.
const std::string k_gpio = "pio_0_0/x0/tbio96_core_inst/tbio48tile_bot/x1/u1_0/x0/ioereg_top_0_/gpio_wrapper_0/gpio_reg/";

// A translator bench around one pad. A scenario sets the pad's modes, places registers with reg(),
// links them to the pad with input_path() or output_path(), and connects the remaining terminals
// with drive() and load(). The port-map passes then fill the database, and lines() turns it into
// text that can be compared.
struct GPIO_BENCH : TB_TRANSLATOR_BENCH {
    U2B2_PORT_MAP_DB ports;
    // Readable names by atom id. An atom that is not registered here keeps its "atom#" text in
    // lines(), which makes an entry on an unexpected atom easy to spot.
    std::map<unsigned, std::string> names;
    CDB_ATOM_NODE* pad = nullptr;
    CDB_ATOM_NODE* ibuf = nullptr;
    // Null until output_path() has run, so code that connects to it directly, such as
    // l_pseudo_diff_out(), must call that first.
    CDB_ATOM_NODE* obuf = nullptr;
    CDB_ATOM_NODE* core = nullptr;
    // Counts the sinks made by load(), which gives each its own name even when one output is
    // loaded twice.
    unsigned sinks = 0;

    GPIO_BENCH() : TB_TRANSLATOR_BENCH(l_params())
    {
        // The top-level pass searches the routing graph from the register pins, and that graph is
        // a part of the die that has to be loaded before there is anything to walk.
        DMGR_UTILITY::get_current_device()->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
        core = design.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "core");
        // The pad sits below the wrapper's register block, whereas the buffers made later are
        // placed at the wrapper itself.
        pad = named(atom(CDB_ATOM_IO_PAD_ENUM, k_wrapper + "__GPIO_REG/PAD"), "pad");
        // The timing maps of its buffers class the pad by its I/O standard.
        cga_current_interface()->set_enum_data(pad, CGA_ENUM_IO_STANDARD, 4);
    }
    CDB_ATOM_NODE* named(CDB_ATOM_NODE* a, const std::string& name)
    {
        // Returning the atom lets a caller create, register and store it in one expression.
        names[a->get_id()] = name;
        return a;
    }
    void modes(int ddio_in, int ddio_out, int oe_ff)
    {
        // The modes are stored on the pad, not on the registers, and the maps choose their entries
        // by them. They must therefore be set before a pass runs. The scenarios give 0 for a path
        // they do not exercise.
        cga_current_interface()->set_enum_data(pad, CGA_ENUM_DATA_ENUM(313), ddio_in);
        cga_current_interface()->set_enum_data(pad, CGA_ENUM_DATA_ENUM(314), ddio_out);
        cga_current_interface()->set_enum_data(pad, CGA_ENUM_DATA_ENUM(315), oe_ff);
    }
    // A register of the configuration on a site, at a leaf below the wrapper's register block.
    CDB_ATOM_NODE* reg(CDB_ATOM_TYPE type, const std::string& name, const std::string& site, const std::string& leaf)
    {
        CDB_ATOM_NODE* a = design.add_atom(type, name);
        // The two places serve different passes. The site supplies the routing pins from which
        // top-level ports are searched; the leaf puts the atom below the wrapper, where the timing
        // pass finds the register blocks. A register placed elsewhere ends in an internal error,
        // as the stray register test shows.
        device.place_atom(a->get_id(), site, k_wrapper + "__GPIO_REG/" + leaf);
        // The atom has to join the configuration as well as the netlist, since the passes are
        // given the configuration to work on.
        config()->add_atom(a->get_id());
        return named(a, name);
    }
    void drive(CDB_ATOM_NODE* a, std::initializer_list<unsigned> ports)
    {
        // One core output drives all the listed inputs. The list also decides which inputs count
        // as connected: the mode 4 enable row drives just 7 and 8 of its FF, and so expects no
        // entries for in6 and in30.
        for (unsigned p : ports)
            design.connect(core, out(9), 0, a, in(p), 0);
    }
    void load(CDB_ATOM_NODE* a, unsigned port)
    {
        // An output without a fan-out gets no entry in these rows, so a scenario loads those it
        // wants to see mapped.
        CDB_ATOM_NODE* sink = design.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "sink" + std::to_string(sinks++));
        design.connect(a, out(port), 0, sink, in(12), 0);
    }
    // The pad's input buffer feeding r's input 20.
    void input_path(CDB_ATOM_NODE* r)
    {
        // This chain from pad to buffer to register is what makes r a register of the pad, so that
        // the pad's modes apply to it.
        ibuf = named(atom(CDB_ATOM_IO_IBUF_ENUM, k_wrapper), "ibuf");
        design.connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
        design.connect(ibuf, DB_OPORT_BUF_OUT, 0, r, in(20), 0);
    }
    // The pad's output buffer, its data input (9) driven by r's output and, with e, its output
    // enable (22) by e's output 10.
    void output_path(CDB_ATOM_NODE* r, unsigned r_out, CDB_ATOM_NODE* e = nullptr)
    {
        obuf = named(atom(CDB_ATOM_IO_OBUF_ENUM, k_wrapper), "obuf");
        design.connect(obuf, DB_OPORT_BUF_OUT, 0, pad, DB_IPORT_PAD_IN, 0);
        // Without r the data input 9 stays free, for rows that test the enable path alone or
        // connect another driver later; r_out then has no effect.
        if (r != nullptr)
            design.connect(r, out(r_out), 0, obuf, in(9), 0);
        // The enable is taken from output 10, so e has to be a flip-flop. A DDIO, which drives
        // output 3, can reach the enable only through one.
        if (e != nullptr)
            design.connect(e, out(10), 0, obuf, in(22), 0);
    }
    // The database's lines of one map type, sorted, with atom names for ids and "G/" for the
    // register block's path.
    LINES lines(U2B2_PORT_MAP_TYPE_ENUM type) const
    {
        // The database is read through its text dump, so the checks cover what it holds after a
        // pass, including entries that should have been removed.
        std::ostringstream os;
        ports.write(os, &device.config_model());
        LINES result;
        std::istringstream is(os.str());
        // The spaces on both sides make the number match as a whole; without them type 1 would
        // also select a type 10.
        const std::string marker = " type=" + std::to_string(int(type)) + " ";
        for (std::string line; std::getline(is, line);) {
            if (line.find(marker) == std::string::npos)
                continue;
            // The space after the id is part of the pattern, so "atom#1 " does not match the start
            // of "atom#12 ".
            for (const auto& [id, name] : names)
                line = std::regex_replace(line, std::regex("atom#" + std::to_string(id) + " "), name + " ");
            line = std::regex_replace(line, std::regex(k_gpio), "G/");
            // The type is the same on all lines kept, so it is dropped. One space is put back to
            // keep the fields apart.
            line = std::regex_replace(line, std::regex(" type=[0-9] "), " ");
            // Requiring "[0]" after the name keeps a short name from matching the start of a
            // longer one. A terminal with another index would keep its full text and so fail the
            // comparison.
            for (const auto& [name, number] : k_port_names)
                line = std::regex_replace(line, std::regex(std::string(" ") + name + "\\[0\\]"), std::string(" ") + number);
            result.push_back(line);
        }
        // Sorting makes the result independent of the order in which the database writes its
        // entries; expected lists go through l_sorted() for the same reason.
        std::sort(result.begin(), result.end());
        return result;
    }
};

using TbIo96GpioRegisters = TB_TRANSLATOR_TEST;

// The lines of the registers and pads: those of the input and output buffers left out.
LINES l_registers_only(LINES lines)
{
    // Lines start with the atom's name. The space in the prefix ties the match to the whole name,
    // so an atom called "obuf2" would stay.
    std::erase_if(lines, [](const std::string& l) { return l.starts_with("ibuf ") || l.starts_with("obuf "); });
    return lines;
}

// A row of the scenario table: the registers around the pad, and the entries each pass leaves.
struct SCENARIO {
    const char* name;
    // Runs on a new bench, before either pass; both passes then work on what it built.
    std::function<void(GPIO_BENCH&)> build;
    LINES top_level;
    // Entries of the timing pass without those of the buffers. Some of them lie on top-level ports
    // all the same, because the timing pass places a DDIO's control inputs there.
    LINES timing;
};

const std::vector<SCENARIO>& l_scenarios()
{
    // The control inputs of a DDIO atom, searched on the bank's top-level ports in the timing pass.
    const auto controls = [](const std::string& atom) {
        // Input 7 is missing on purpose: the timing pass places a DDIO's clock on the register
        // block, as in "ddio in7 -> G/xio_gpio_ireg:fr_in_clk", and each row lists it where it
        // applies.
        return LINES{atom + " in73 -> pio_0_0:d_hi", atom + " in74 -> pio_0_0:d_lo", atom + " in8 -> pio_0_0:ena"};
    };
    const auto cat = [](std::initializer_list<LINES> parts) {
        LINES all;
        for (const LINES& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // Builds a full-rate DDIO whose two outputs each feed a half-rate partner: 514 feeds a, 513
    // feeds b. The four bits that reach the core come from the partners: b gives bits 0 and 2, a
    // gives bits 1 and 3 of ireg_cdatain, the lower of each pair from output 513.
    const auto ddio_in_mode_4 = [](GPIO_BENCH& b, bool with_b) {
        b.modes(4, 0, 0);
        CDB_ATOM_NODE* r = b.reg(CDB_ATOM_DDIO_IN_ENUM, "ddio", "ireg", "IPATH/DDIO_IN_FR");
        CDB_ATOM_NODE* a = b.reg(CDB_ATOM_DDIO_IN_ENUM, "a", "ireg_a", "IPATH/DDIO_IN_HR0");
        CDB_ATOM_NODE* p = b.reg(CDB_ATOM_DDIO_IN_ENUM, "b", "ireg_b", "IPATH/DDIO_IN_HR1");
        b.input_path(r);
        b.load(r, 514);   // a core load besides the partner
        b.design.connect(r, out(514), 0, a, in(20), 0);
        // Without this link b is still placed and driven, but nothing leads to it from r. The row
        // then expects no top-level entries at all and only r's control inputs in the timing pass,
        // so one partner alone is not enough for mode 4.
        if (with_b)
            b.design.connect(r, out(513), 0, p, in(20), 0);
        for (CDB_ATOM_NODE* x : {r, a, p}) {
            b.drive(x, {7, 8, 73, 74});
            // The partners' outputs go to the core. r's own outputs end inside the block, at
            // xio_gpio_ddio_in:dout, and get no top-level entry even though 514 also has a core
            // load.
            if (x != r) {
                b.load(x, 514);
                b.load(x, 513);
            }
        }
    };
    const auto oe_ff = [](GPIO_BENCH& b, int mode) {
        b.modes(0, 0, mode);
        CDB_ATOM_NODE* e = b.reg(CDB_ATOM_IO_OE_FF_ENUM, "oe", "ereg", "OEPATH/FF");
        // No data register is given, so the FF is reached through the buffer's enable input alone.
        b.output_path(nullptr, 0, e);
        b.drive(e, {20, 8, 6, 30, 7});
        // A top-level entry of the data input that mode 3 and 4 keep and the others remove.
        b.ports.map(U2B2_LOGICAL_PORT{e->get_id(), e->get_input_term_by_type(in(20), 0)->get_port_symbol(), 0, 0, 0},
                    b.device.config_model().get_port_handle(b.config()->get_bcm_block_id(), ZSYM::use(1, "seed")),
                    U2B2_PORT_MAP_TYPE_TOP_LEVEL);
    };
    // Input 20 is left out because it depends on the mode: modes 5 and 1 expect no entry for it,
    // while mode 3 expects "oe_d" and also keeps the seeded one.
    const LINES oe_ff_top = {"oe in30 -> pio_0_0:aclr", "oe in6 -> pio_0_0:sclr", "oe in7 -> pio_0_0:clk",
                             "oe in8 -> pio_0_0:ena"};
    // Common to modes 5, 1 and 3. Only the target of input 20 differs: hrate_ereg_data for 5 and
    // 1, noe[0] for 3, so each row adds that line itself.
    const LINES oe_ff_timing = {"oe REGISTER::[0] register -> G/xio_gpio_ereg:fr_out_clk",
                                "oe REGISTER::[0] unregister -> G/xio_gpio_ereg:hr_out_clk",
                                "oe in30 -> G/xio_gpio_ereg:nsclr",
                                "oe in6 -> G/xio_gpio_ereg:naclr",
                                "oe in7 -> G/xio_gpio_ereg:fr_out_clk",
                                "oe in8 -> G/xio_gpio_ereg:nceout",
                                "oe out10 -> G/xio_gpio_ereg:oeb"};

    // The table is static and outlives this call, so the builders capture the helper lambdas by
    // value. A capture by reference would dangle by the time a test runs the builder.
    static const std::vector<SCENARIO> rows = {
        {"input DDIO, mode 2",
         [](GPIO_BENCH& b) {
             // In mode 2 one DDIO serves the pad alone, so its outputs 513 and 514 are themselves
             // bits 0 and 1 of ireg_cdatain. In mode 4 the same outputs stop at the half-rate
             // stage.
             b.modes(2, 0, 0);
             CDB_ATOM_NODE* r = b.reg(CDB_ATOM_DDIO_IN_ENUM, "ddio", "ireg", "IPATH/DDIO_IN_FR");
             b.input_path(r);
             b.drive(r, {7, 8, 73, 74});
             b.load(r, 514);
             b.load(r, 513);
         },
         // Input 20 is neither mapped nor removed at the top level.
         {"ddio in73 -> pio_0_0:d_hi", "ddio in74 -> pio_0_0:d_lo", "ddio in7 -> pio_0_0:clk", "ddio in8 -> pio_0_0:ena",
          "ddio out513 -> pio_0_0:rx_lo", "ddio out514 -> pio_0_0:rx_hi"},
         cat({{"ddio REGISTER::[0] unregister -> G/xio_gpio_ireg/xio_gpio_hrate_in0:hrate_clk",
               "ddio REGISTER::[0] unregister -> G/xio_gpio_ireg/xio_gpio_hrate_in1:hrate_clk",
               "ddio REGISTER::ddio_in_fr[0] register -> G/xio_gpio_ireg:fr_in_clk",
               "ddio in20 -> G/xio_gpio_ireg:ireg_din0", "ddio in7 -> G/xio_gpio_ireg:fr_in_clk",
               "ddio out513 -> G/xio_gpio_ireg:ireg_cdatain[0]", "ddio out514 -> G/xio_gpio_ireg:ireg_cdatain[1]"},
              controls("ddio")})},
        {"input DDIO, mode 4, both half-rate partners", [=](GPIO_BENCH& b) { ddio_in_mode_4(b, true); },
         {"a in73 -> pio_0_0:d_hi", "a in74 -> pio_0_0:d_lo", "a in7 -> pio_0_0:clk", "a in8 -> pio_0_0:ena",
          "a out513 -> pio_0_0:rx_lo", "a out514 -> pio_0_0:rx_hi",
          "b in73 -> pio_0_0:d_hi", "b in74 -> pio_0_0:d_lo", "b in7 -> pio_0_0:clk", "b in8 -> pio_0_0:ena",
          "b out513 -> pio_0_0:rx_lo", "b out514 -> pio_0_0:rx_hi",
          "ddio in73 -> pio_0_0:d_hi", "ddio in74 -> pio_0_0:d_lo", "ddio in7 -> pio_0_0:clk", "ddio in8 -> pio_0_0:ena"},
         cat({{"a REGISTER::ddio_in_hr[0] register -> G/xio_gpio_ireg:hr_in_clk",
               "a in20 -> G/xio_gpio_ireg/xio_gpio_hrate_in1:din", "a in7 -> G/xio_gpio_ireg:hr_in_clk",
               "a out513 -> G/xio_gpio_ireg:ireg_cdatain[1]", "a out514 -> G/xio_gpio_ireg:ireg_cdatain[3]",
               "b REGISTER::ddio_in_hr[0] register -> G/xio_gpio_ireg:hr_in_clk",
               "b in20 -> G/xio_gpio_ireg/xio_gpio_hrate_in0:din", "b in7 -> G/xio_gpio_ireg:hr_in_clk",
               "b out513 -> G/xio_gpio_ireg:ireg_cdatain[0]", "b out514 -> G/xio_gpio_ireg:ireg_cdatain[2]",
               "ddio REGISTER::ddio_in_fr[0] register -> G/xio_gpio_ireg:fr_in_clk",
               "ddio in20 -> G/xio_gpio_ireg:ireg_din0", "ddio in7 -> G/xio_gpio_ireg:fr_in_clk",
               "ddio out513 -> G/xio_gpio_ireg/xio_gpio_ddio_in:dout[0]",
               "ddio out514 -> G/xio_gpio_ireg/xio_gpio_ddio_in:dout[1]"},
              controls("a"), controls("b"), controls("ddio")})},
        {"input DDIO, mode 4, no partner on 513", [=](GPIO_BENCH& b) { ddio_in_mode_4(b, false); }, {},
         controls("ddio")},
        {"output DDIO, mode 4, fed on 559 by a flip-flop",
         [](GPIO_BENCH& b) {
             b.modes(0, 4, 0);
             CDB_ATOM_NODE* r = b.reg(CDB_ATOM_DDIO_OUT_ENUM, "ddio", "oreg", "OPATH/DDIO_OUT_FR");
             b.output_path(r, 3);
             // The driver of 559 is a flip-flop where the enable path of a later row has a DDIO
             // feeding on. In mode 4 this leaves the register without block entries, and just the
             // control inputs are expected in the timing pass.
             CDB_ATOM_NODE* ff = b.design.add_atom(CDB_ATOM_FF_ENUM, "ff");
             b.design.connect(ff, out(10), 0, r, in(559), 0);
             // 559 is not in the list because the flip-flop drives it already.
             b.drive(r, {558, 7, 8, 73, 74});
             // An entry no step of the top level may remove.
             b.ports.map(U2B2_LOGICAL_PORT{r->get_id(), r->get_output_term_by_type(out(3), 0)->get_port_symbol(), 0, 0, 0},
                         b.device.config_model().get_port_handle(b.config()->get_bcm_block_id(), ZSYM::use(1, "seed")),
                         U2B2_PORT_MAP_TYPE_TOP_LEVEL);
         },
         {"ddio out3 -> pio_0_0:seed"}, controls("ddio")},
        {"output-enable FF, mode 5", [=](GPIO_BENCH& b) { oe_ff(b, 5); }, oe_ff_top,
         cat({oe_ff_timing, {"oe in20 -> G/xio_gpio_ereg/xio_gpio_oe_reg:hrate_ereg_data"}})},
        {"output-enable FF, mode 1", [=](GPIO_BENCH& b) { oe_ff(b, 1); }, oe_ff_top,
         cat({oe_ff_timing, {"oe in20 -> G/xio_gpio_ereg/xio_gpio_oe_reg:hrate_ereg_data"}})},
        {"output-enable FF, mode 3", [=](GPIO_BENCH& b) { oe_ff(b, 3); },
         cat({oe_ff_top, {"oe in20 -> pio_0_0:oe_d", "oe in20 -> pio_0_0:seed"}}),
         cat({oe_ff_timing, {"oe in20 -> G/xio_gpio_ereg:noe[0]"}})},
        {"output-enable FF fed by an output DDIO, mode 4",
         [](GPIO_BENCH& b) {
             b.modes(0, 0, 4);
             CDB_ATOM_NODE* e = b.reg(CDB_ATOM_IO_OE_FF_ENUM, "oe", "ereg", "OEPATH/FF");
             CDB_ATOM_NODE* d = b.reg(CDB_ATOM_DDIO_OUT_ENUM, "ddio", "oe_ddio", "OEPATH/DDIO_OUT");
             b.output_path(nullptr, 0, e);
             // The enable path has two stages: the DDIO's output 3 feeds the FF, and the FF feeds
             // the buffer. The expected clocks differ accordingly, hr_out_clk for the DDIO and
             // fr_out_clk for the FF.
             b.design.connect(d, out(3), 0, e, in(20), 0);
             b.drive(d, {559, 558, 7, 8, 73, 74});
             // Input 20 is driven by the DDIO and not by the core, yet the top-level pass still
             // expects it on "oe_d", because the search starts at the site's pin.
             b.drive(e, {7, 8});
         },
         {"ddio in558 -> pio_0_0:c_lo", "ddio in559 -> pio_0_0:c_hi", "ddio in73 -> pio_0_0:d_hi",
          "ddio in74 -> pio_0_0:d_lo", "ddio in7 -> pio_0_0:clk", "ddio in8 -> pio_0_0:ena",
          "oe in20 -> pio_0_0:oe_d", "oe in7 -> pio_0_0:clk", "oe in8 -> pio_0_0:ena"},
         cat({{"ddio REGISTER::ddio_oe[0] register -> G/xio_gpio_ereg:hr_out_clk",
               "ddio in558 -> G/xio_gpio_ereg:noe[1]", "ddio in559 -> G/xio_gpio_ereg:noe[0]",
               "ddio in7 -> G/xio_gpio_ereg:hr_out_clk",
               "ddio out3 -> G/xio_gpio_ereg/xio_gpio_halfrate_oreg_ereg:hrate_out_data",
               "oe REGISTER::[0] register -> G/xio_gpio_ereg:fr_out_clk", "oe in20 -> G/xio_gpio_ereg:noe[0]",
               "oe in7 -> G/xio_gpio_ereg:fr_out_clk", "oe in8 -> G/xio_gpio_ereg:nceout",
               "oe out10 -> G/xio_gpio_ereg:oeb"},
              controls("ddio")})},
        {"input FF whose clock the routed network does not reach",
         [](GPIO_BENCH& b) {
             CDB_ATOM_NODE* f = b.reg(CDB_ATOM_IO_INPUT_FF_ENUM, "ff", "ff_in", "IPATH/FF");
             b.input_path(f);
             b.drive(f, {7, 8});
             // Timing places this output on ireg_cdatain[1], the same bit that output 514 of the
             // mode 2 DDIO takes.
             b.load(f, 10);
         },
         // The clock is passed over; the enable is searched; the data output through routing port 514.
         {"ff in8 -> pio_0_0:ena", "ff out10 -> pio_0_0:rx_hi"},
         {"ff REGISTER::[0] register -> G/xio_gpio_ireg:fr_in_clk",
          "ff REGISTER::[0] unregister -> G/xio_gpio_ireg/xio_gpio_hrate_in0:hrate_clk",
          "ff REGISTER::[0] unregister -> G/xio_gpio_ireg/xio_gpio_hrate_in1:hrate_clk",
          "ff in20 -> G/xio_gpio_ireg:ireg_din0", "ff in7 -> G/xio_gpio_ireg:fr_in_clk",
          "ff in8 -> G/xio_gpio_ireg:ncein", "ff out10 -> G/xio_gpio_ireg:ireg_cdatain[1]"}},
    };
    return rows;
}

// Rows are grouped for reading, while lines() returns sorted text and vectors compare in order, so
// expected lists are sorted here first.
LINES l_sorted(LINES lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Runs both passes for each row on one database, the top-level pass first. lines() filters by
// type, so entries of one pass do not show up in the check of the other.
TEST_F(TbIo96GpioRegisters, EachPadReachesItsRegistersInBothPasses)
{
    for (const SCENARIO& row : l_scenarios()) {
        SCOPED_TRACE(row.name);
        // The journal is cleared for each row; otherwise a debug line left by an earlier row would
        // fail this one.
        sim::journal().reset();
        sim::initialize_messages();
        // The search for "Cannot find" below means something only while this debug output is being
        // recorded.
        sim::debug_enable("U2B2_IOSS", 2);
        GPIO_BENCH b;
        row.build(b);
        l_port_map(&b.ports, b.config(), &b.chip, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
        EXPECT_EQ(b.lines(U2B2_PORT_MAP_TYPE_TOP_LEVEL), l_sorted(row.top_level));
        // Every port of these registers reaches a top-level port, or is passed over silently.
        for (const sim::debug_line& d : sim::journal().debug)
            EXPECT_EQ(d.text.find("Cannot find"), std::string::npos) << d.text;
        l_port_map(&b.ports, b.config(), &b.chip, U2B2_PORT_MAP_TYPE_TIMING);
        // The buffers' own timing entries (their maps are tested with the buffers) are left out.
        EXPECT_EQ(l_registers_only(b.lines(U2B2_PORT_MAP_TYPE_TIMING)), l_sorted(row.timing));
    }
}

std::string l_internal_error_text(const std::function<void()>& f) { return internal_error_text(f, "U2B2_IOSS"); }

// A pseudo-differential output below the wrapper's register block, its data (114) and enable
// (727) outputs into the pad's output buffer, its inputs 10 and 850 driven by the core.
CDB_ATOM_NODE* l_pseudo_diff_out(GPIO_BENCH& b)
{
    CDB_ATOM_NODE* pdo = b.named(b.atom(CDB_ATOM_PSEUDO_DIFF_OUT_ENUM, k_wrapper + "__GPIO_REG/PDO"), "pdo");
    // Creates the output buffer with neither input driven, which leaves 9 and 22 free for the two
    // connections below.
    b.output_path(nullptr, 0);
    b.design.connect(pdo, out(114), 0, b.obuf, in(9), 0);
    b.design.connect(pdo, out(727), 0, b.obuf, in(22), 0);
    b.drive(pdo, {10, 850});
    return pdo;
}

// The pad, and through it the modes, is found by following the output buffer. Input 10 is mapped
// in output mode 1, input 850 in enable modes 1 and 2. For 3/2 that leaves 850 alone, for 1/3 it
// leaves 10 alone.
TEST_F(TbIo96GpioRegisters, APseudoDifferentialOutputMapsItsInputsByItsPadsModes)
{
    struct CASE {
        int ddio_out_mode, oe_ff_mode;
        LINES timing;
    };
    const CASE cases[] = {
        {1, 1, {"pdo in10 -> G/xio_gpio_oreg:iodout[0]", "pdo in850 -> G/xio_gpio_ereg:noe[0]"}},
        {1, 2, {"pdo in10 -> G/xio_gpio_oreg:iodout[0]", "pdo in850 -> G/xio_gpio_ereg:noe[0]"}},
        {3, 2, {"pdo in850 -> G/xio_gpio_ereg:noe[0]"}},
        {1, 3, {"pdo in10 -> G/xio_gpio_oreg:iodout[0]"}},
        // Both inputs and every connected output removed.
        {2, 0, {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.ddio_out_mode) + "/" + std::to_string(c.oe_ff_mode));
        GPIO_BENCH b;
        b.modes(0, c.ddio_out_mode, c.oe_ff_mode);
        CDB_ATOM_NODE* pdo = l_pseudo_diff_out(b);
        // Entries the map must remove where the modes do not map the terminal.
        const DBCM_PORT_HANDLE seed =
            b.device.config_model().get_port_handle(b.config()->get_bcm_block_id(), ZSYM::use(1, "seed"));
        // Each terminal gets an entry beforehand, so that a removal is visible; without it, a map
        // that did nothing would look the same as one that removed.
        for (unsigned p : {10u, 850u})
            b.ports.map(U2B2_LOGICAL_PORT{pdo->get_id(), pdo->get_input_term_by_type(in(p), 0)->get_port_symbol(), 0, 0, 0},
                        seed, U2B2_PORT_MAP_TYPE_TIMING);
        // No expected list has a line for 114 or 727, so these two entries must be gone in all the
        // cases, whatever the modes.
        for (unsigned p : {114u, 727u})
            b.ports.map(U2B2_LOGICAL_PORT{pdo->get_id(), pdo->get_output_term_by_type(out(p), 0)->get_port_symbol(), 0, 0, 0},
                        seed, U2B2_PORT_MAP_TYPE_TIMING);
        // Through the dispatcher: the pad finds no register; the PDO row maps the PDO.
        l_port_map(&b.ports, b.config(), &b.chip, U2B2_PORT_MAP_TYPE_TIMING);
        LINES expected = c.timing;
        // Mapping a terminal adds an entry and keeps the earlier one. Case 1/1 therefore expects
        // four lines: two on the register blocks and two on the seed.
        if (c.ddio_out_mode == 1)
            expected.push_back("pdo in10 -> pio_0_0:seed");
        if (c.oe_ff_mode == 1 || c.oe_ff_mode == 2)
            expected.push_back("pdo in850 -> pio_0_0:seed");
        EXPECT_EQ(l_registers_only(b.lines(U2B2_PORT_MAP_TYPE_TIMING)), l_sorted(expected));
    }
}

// Covers the three ways the search from the output to the pad can fail: two buffers, no buffer,
// and a buffer without a pad, with the working case among them.
TEST_F(TbIo96GpioRegisters, APseudoDifferentialOutputNeedsExactlyOneOutputBufferWithAPad)
{
    {
        GPIO_BENCH b;
        CDB_ATOM_NODE* pdo = l_pseudo_diff_out(b);
        CDB_ATOM_NODE* second = b.design.add_atom(CDB_ATOM_IO_OBUF_ENUM, "obuf2");
        // Output 114 now feeds two buffers, so the collected input terminals number two and the
        // pad is ambiguous.
        b.design.connect(pdo, out(114), 0, second, in(9), 0);
        EXPECT_EQ(l_internal_error_text([&] { get_pad_id_from_pseudo_diff_out(pdo, DB_OPORT_BUF_OUT); }),
                  "iterm_vec.size() == 1");
        // The timing map runs into the same check before it maps anything, although this bench has
        // no modes set.
        EXPECT_EQ(l_internal_error_text([&] {
                      l_timing_port_map_pseudo_diff_out(pdo->get_id(), b.config(), &b.ports, &b.device.config_model());
                  }),
                  "iterm_vec.size() == 1");
    }
    {
        GPIO_BENCH b;
        CDB_ATOM_NODE* pdo = l_pseudo_diff_out(b);
        // DB_OPORT_BUF_OUT is number 114, the data output of the pseudo-differential atom, so the
        // search goes from there over the buffer to the pad.
        EXPECT_EQ(get_pad_id_from_pseudo_diff_out(pdo, DB_OPORT_BUF_OUT), b.pad->get_id());
        // No buffer behind the output: none collected.
        EXPECT_EQ(l_internal_error_text([&] { get_pad_id_from_pseudo_diff_out(pdo, DB_OUTPUT_PORT_TYPE(115)); }),
                  "iterm_vec.size() == 1");
    }
    {
        // A buffer that drives no pad.
        GPIO_BENCH b;
        // Built by hand, because l_pseudo_diff_out() would connect a buffer that does drive the
        // pad.
        CDB_ATOM_NODE* pdo = b.atom(CDB_ATOM_PSEUDO_DIFF_OUT_ENUM, k_wrapper + "__GPIO_REG/PDO");
        CDB_ATOM_NODE* lone = b.design.add_atom(CDB_ATOM_IO_OBUF_ENUM, "lone");
        b.design.connect(pdo, out(114), 0, lone, in(9), 0);
        // One buffer is found, so the count check passes and the error comes from the later check
        // of the pad.
        EXPECT_EQ(l_internal_error_text([&] { get_pad_id_from_pseudo_diff_out(pdo, DB_OPORT_BUF_OUT); }), "pad_atom");
    }
}

TEST_F(TbIo96GpioRegisters, ARegisterOutsideAGpioWrapperNamesTheMissingBlock)
{
    GPIO_BENCH b;
    b.modes(2, 0, 0);
    CDB_ATOM_NODE* r = b.design.add_atom(CDB_ATOM_DDIO_IN_ENUM, "stray");
    // The site and the end of the path are those of a good register; only the part before them
    // lies in a lane and not in a GPIO wrapper. No input register block can be found from there.
    b.device.place_atom(r->get_id(), "ireg", BLC::lane(false, 1) + "/IPATH/DDIO_IN_FR");
    // Called directly with the pad's id, since the stray register is linked to no pad and a pass
    // would not come to it.
    EXPECT_EQ(l_internal_error_text([&] {
                  l_timing_port_map_ddio_in(r, b.config(), &b.ports, &b.device.config_model(), b.pad->get_id());
              }),
              "ireg_config");
}

// Checks the simulated device itself, on which the expected top-level ports of the tests above
// rest.
TEST(TbIo96RegisterSites, PinsAreWiredToTheirTopLevelPortsAndBadSitesAreRefused)
{
    sim::tb_io96_params p{.rows = 1, .banks_per_row = 1};
    p.top_level_ports = {{"pio_0_0", "core_clk[1]", true}, {"pio_0_0", "ena", true}, {"pio_0_0", "rx", false}};
    // The fifth field puts a multiplexer element into the clock's path. Pin 7 is then fed by
    // "r|mux7", which in turn is fed by the core port, while pin 8 stays wired directly.
    p.register_sites = {{"r", "pio_0_0", {{7, "core_clk[1]"}, {8, "ena"}, {20, ""}}, {{514, "rx"}}, "lane_clk_mux"}};
    const sim::tb_io96_device d(p);
    // Routing elements are looked up as block and pin joined by "|", and edges are compared by
    // element id.
    const auto gid = [&](const std::string& name) { return d.find_re(name)->gid; };
    const auto fanin = [&](const std::string& name) { return d.find_re(name)->fanin; };
    EXPECT_EQ(fanin("r|in8"), std::vector<uint32_t>{gid("pio_0_0|ena")});
    EXPECT_TRUE(fanin("r|in20").empty());
    // The clock through its multiplexer element.
    EXPECT_EQ(fanin("r|in7"), std::vector<uint32_t>{gid("r|mux7")});
    EXPECT_EQ(fanin("r|mux7"), std::vector<uint32_t>{gid("pio_0_0|core_clk[1]")});
    EXPECT_EQ(d.clock_muxes(), 1u);
    // An output is checked from its own side, by fan-out, because here the register pin is the
    // source of the edge.
    EXPECT_EQ(d.find_re("r|out514")->fanout, std::vector<uint32_t>{gid("pio_0_0|rx")});

    struct CASE {
        sim::tb_register_site site;
        const char* why;
    };
    const CASE cases[] = {
        {{"s", "pio_9_9", {}, {}}, "a register site \"s\" in \"pio_9_9\", which is no bank of the device"},
        {{"", "pio_0_0", {}, {}}, "a register site named \"\", which is empty or names a block already"},
        {{"pio_0_0", "pio_0_0", {}, {}}, "a register site named \"pio_0_0\", which is empty or names a block already"},
        {{"s", "pio_0_0", {{7, "nowhere"}}, {}}, "a register site wired to \"nowhere\", which is no top-level port of \"pio_0_0\""},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.why);
        // Starts from the parameters that were accepted above and replaces just the sites, so a
        // refusal can come only from the site under test.
        sim::tb_io96_params bad = p;
        bad.register_sites = {c.site};
        try {
            sim::tb_io96_device refused(bad);
            // Reached only when the constructor did not throw. An exception of another type is not
            // caught here and fails the test as well.
            ADD_FAILURE() << "not refused";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), std::string("TB IO96 device: ") + c.why);
        }
    }
}

} // namespace
