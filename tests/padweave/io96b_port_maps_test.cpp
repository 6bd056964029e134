// The IO96B creator's port maps (top level, timing, power), its programmable inversions and the
// unregistering of unused DDIO register halves, on the generated IO96B device.
#include "io96b_bench.h"

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cdb/db_port_type.h>
#include <cga/cdb_atom_dynamic.h>
#include <dsym/dsym.h>
#include <dygr/dygr_route_info.h>
#include <msg/msg_internal_error.h>
#include <u2b2/u2b2_port_map.h>

#include <sim/generic_records.h>
#include <sim/journal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using IN = DB_INPUT_PORT_TYPE;
using OUT = DB_OUTPUT_PORT_TYPE;

// Runs the callable and turns a thrown internal error into its what() text, so that a test can
// search it for a fragment of the failed condition. Only MSG_INTERNAL_ERROR_EXCEPTION is caught
// here; an exception of another type passes through to gtest and fails the test.
std::string internal_error_text(const std::function<void()>& f)
{
    try {
        f();
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        return e.what();
    }
    // This text contains none of the fragments the callers search for, so a run that does not
    // throw fails their find() check and prints this as the reason.
    return "(no internal error)";
}

// The journal, the call log, the settings and the current device are reached through free
// functions, so they outlive a test. SetUp empties the two logs the tests read; TearDown also
// drops the configuration, the settings and the device, so that nothing reaches the next test.
class Io96bPortMapsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::journal().reset();
        sim::generic_map_calls_reset();
    }
    void TearDown() override
    {
        // TearDown runs once per test, not once per table row. Tests that build a new bench for
        // each row therefore call this reset themselves at the end of each pass.
        sim::configuration_reset();
        sim::generic_map_calls_reset();
        sim::settings_clear();
        sim::set_current_device(nullptr);
        sim::clear_device_facts();
        sim::journal().reset();
    }
};

// "<atom name> <port symbol>[<index>] -> <block path>:<block port>" for every entry of the type.
std::vector<std::string> entries(const IO96B_BENCH& bench, const U2B2_PORT_MAP_DB& db, U2B2_PORT_MAP_TYPE_ENUM type)
{
    // Flattens the map database into text: a key is an atom, a port and a port index, and it can
    // hold several block port handles, each with its own map type. A key with two handles of the
    // asked type gives two lines that differ only after the arrow.
    std::vector<std::string> out;
    const DBCM_DEVICE& device = bench.device.config_model();
    for (const auto& [key, values] : db.entries())
        for (const auto& [handle, t] : values) {
            // One database can hold timing and power entries side by side, so the type is tested
            // for each handle and not for each key.
            if (t != type)
                continue;
            // The key holds only the atom's id. An id that the design does not know is printed as
            // "?", which shows up as a mismatch in the test instead of a null dereference.
            const CDB_ATOM_NODE* atom = bench.design.top()->get_atom_by_id(key.atom_id);
            out.push_back(std::string(atom ? atom->get_string_hpath() : "?") + " " + key.port.cname() + "[" +
                          std::to_string(key.port_index) + "] -> " +
                          device.get_block_name(device.get_block_of_port(handle)) + ":" +
                          device.get_port_symbol(handle).cname());
        }
    // The order is that of the text, not of the port numbers: "[11]" comes before "[2]". Callers
    // must sort their expected lines too, or write them in this order.
    std::sort(out.begin(), out.end());
    return out;
}

// Selects the logged calls that begin with the prefix. The log's order is kept, so comparing the
// result with a list also checks the order of the calls.
std::vector<std::string> calls_with(const std::string& prefix)
{
    std::vector<std::string> out;
    // rfind with position 0 can match only at the start of the line. "register_unmap" therefore
    // does not pick up "gh_iopll_register_unmap" or "do_unused_atom_register_unmap".
    for (const std::string& line : sim::generic_map_calls())
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

// The two overloads spell a port kind the way entries() prints it. The tables can then use bare
// numbers such as IN(22) without repeating the symbol's text.
std::string port(IN kind) { return dsym_enum_to_symbol<DB_INPUT_PORT_TYPE>(kind).cname(); }
std::string port(OUT kind) { return dsym_enum_to_symbol<DB_OUTPUT_PORT_TYPE>(kind).cname(); }

// Root of the expected block paths. It ends with a slash, so the lane or adaptor block is appended
// directly.
const std::string k_bank = "io96b_0/x0/";

// ---- Steps ----

TEST_F(Io96bPortMapsTest, TimingRunsItsFiveStepsInOrderAndAnEmptyBankSkipsTheThreeUnmaps)
{
    // The only atom is a pad in io96b_0, which leaves io96b_1 empty. The same database and device
    // serve both banks, so the difference in steps comes from the bank's content alone.
    IO96B_BENCH bench;
    bench.atom(CDB_ATOM_IO_PAD_ENUM, sim::io96b_blc::buffer(0, 0, 0));
    U2B2_PORT_MAP_DB db;
    for (const char* bank : {"io96b_0", "io96b_1"}) {
        bench.creator->port_map_top_level(&db, bench.config(bank), &bench.chip);
        bench.creator->port_map_timing(&db, bench.config(bank), &bench.chip);
    }
    std::vector<std::string> steps;
    // Keeps the lines that name a bank after a space. An atom's line, such as "register_map atom#7
    // io96b_0/x0/...", would match as well, so the exact list below depends on the pad causing no
    // such line.
    for (const std::string& line : sim::generic_map_calls())
        if (line.find(" io96b_") != std::string::npos)
            steps.push_back(line);
    // The pad is the first atom made (id of the bench's first atom); the top-level filter takes it
    // and the six terminal filters take nothing.
    const std::string pad = std::to_string(bench.config()->get_atoms().begin() == bench.config()->get_atoms().end()
                                               ? 0u
                                               : *bench.config()->get_atoms().begin());
    // The list is compared unsorted, which fixes the order: both maps come before their unmaps.
    // The bank with the pad gives seven lines; the empty one stops after gh_iopll_register_map and
    // gives four.
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "port_map_top_level io96b_0 nodes: " + pad + " terms=0",
                         "port_map_timing io96b_0 nodes: none terms=0",
                         "register_map io96b_0",
                         "gh_iopll_register_map io96b_0",
                         "register_unmap io96b_0",
                         "gh_iopll_register_unmap io96b_0",
                         "do_unused_atom_register_unmap io96b_0",
                         "port_map_top_level io96b_1 nodes: none terms=0",
                         "port_map_timing io96b_1 nodes: none terms=0",
                         "register_map io96b_1",
                         "gh_iopll_register_map io96b_1",
                     }));
}

// ---- Buffers ----

TEST_F(Io96bPortMapsTest, BuffersMapTheirDataAndPadOnTheTransmitOrReceiveBlockOfTheirNumber)
{
    // One row places a buffer at a block path, chooses what drives its data input and whether its
    // output enable is driven, and lists the entries that must result. The atom's name is left out
    // because it is known only after the atom exists.
    struct CASE {
        const char* what;
        CDB_ATOM_TYPE type;
        std::string blc;
        int driver;   // 0 none, 1 a BYTE atom, 2 a look-up table
        bool oe;
        std::vector<std::string> expected;   // "<port> -> <block below the bank>:<block port>"
    };
    // The block number is twice the pair plus the pin. Pair 2 of lane 1 gives 2*2 + 0 = 4, a
    // receive block; buffer(2, 1, 1) is lane 2, pair 1, pin 1 and gives 2*1 + 1 = 3, a transmit
    // block.
    const std::string rx4 = k_bank + "xio12phytop_1/io12phy/io75xddrtbxrx_rxtop_4:";
    const std::string tx3 = k_bank + "xio12phytop_2/io12phy/io75xddrtbxtx_txtop_3:";
    const CASE cases[] = {
        {"differential input buffer, pair 2", CDB_ATOM_IO_IBUF_ENUM, sim::io96b_blc::differential_ibuf(1, 2), 2, false,
         {port(IN(10)) + "[0] -> " + rx4 + "padsig", port(OUT(114)) + "[0] -> " + rx4 + "padsig"}},
        {"output buffer fed by a BYTE atom", CDB_ATOM_IO_OBUF_ENUM, sim::io96b_blc::buffer(2, 1, 1), 1, false,
         {port(IN(9)) + "[0] -> " + tx3 + "i_tx_clkpi", port(OUT(114)) + "[0] -> " + tx3 + "padsig"}},
        {"output buffer fed by a look-up table, its output enable driven", CDB_ATOM_IO_OBUF_ENUM,
         sim::io96b_blc::buffer(2, 1, 1), 2, true,
         {port(IN(22)) + "[0] -> " + tx3 + "i_tx_drven_ovrd_val", port(IN(9)) + "[0] -> " + tx3 + "i_tx_data_ovrd_val",
          port(OUT(114)) + "[0] -> " + tx3 + "padsig"}},
        {"output buffer with nothing on its data input", CDB_ATOM_IO_OBUF_ENUM, sim::io96b_blc::buffer(2, 1, 1), 0, false,
         {port(OUT(114)) + "[0] -> " + tx3 + "padsig"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        IO96B_BENCH bench;
        CDB_ATOM_NODE* buffer = bench.atom(c.type, c.blc);
        // Output 114 is connected in every row, which is why each expected list has an entry for
        // it on padsig, even the row with no data driver.
        bench.design.connect(buffer, OUT(114), 0, bench.driver(), DB_IPORT_DATAA, 0);
        // The data input has a different number on each kind of buffer: 9 on an output buffer, 10
        // on an input buffer.
        const IN data = c.type == CDB_ATOM_IO_OBUF_ENUM ? IN(9) : IN(10);
        // The kind of the driving atom decides the block port of an output buffer's data: a BYTE
        // atom leads to i_tx_clkpi, a look-up table to i_tx_data_ovrd_val. The BYTE atom is added
        // to the design by name only, without a block path, since it matters here just as the
        // driver.
        if (c.driver == 1) {
            CDB_ATOM_NODE* byte = bench.design.add_atom(CDB_ATOM_ORDANE_BYTE_ENUM, "byte");
            bench.design.connect(byte, DB_OPORT_PHY_GPIO_DIN, 0, buffer, data, 0);
        } else if (c.driver == 2) {
            bench.design.connect(bench.driver(), DB_OPORT_COMBOUT, 0, buffer, data, 0);
        }
        if (c.oe)
            bench.design.connect(bench.driver(), DB_OPORT_COMBOUT, 0, buffer, IN(22), 0);
        U2B2_PORT_MAP_DB db;
        bench.creator->port_map_timing(&db, bench.config(), &bench.chip);
        std::vector<std::string> expected;
        for (const std::string& e : c.expected)
            expected.push_back(buffer->get_string_hpath() + " " + e);
        std::sort(expected.begin(), expected.end());
        // The whole list is compared, so an entry for an unconnected terminal would fail the row
        // as surely as a missing one.
        EXPECT_EQ(entries(bench, db, U2B2_PORT_MAP_TYPE_TIMING), expected);
        sim::configuration_reset();
    }
}

TEST_F(Io96bPortMapsTest, ABufferPathWithoutItsPairOrPinIsAnInternalErrorNamingThePath)
{
    // The first path has no pair part at all. The second names pair 2 but has "X" where the pin
    // part belongs, so it fails only after the pair has been found.
    for (const char* blc : {"X0/XIO12PHYTOP_1/SOMEWHERE/XIOBUF", "X0/XIO12PHYTOP_1/IO12PHYTOP_VBUFF_RXTX_PAIR_2/X/XIOBUF"}) {
        SCOPED_TRACE(blc);
        IO96B_BENCH bench;
        bench.atom(CDB_ATOM_IO_OBUF_ENUM, blc);
        U2B2_PORT_MAP_DB db;
        const std::string text =
            internal_error_text([&] { bench.creator->port_map_timing(&db, bench.config(), &bench.chip); });
        EXPECT_NE(text.find("no match of"), std::string::npos) << text;
        // Both paths begin with the same 16 characters, "X0/XIO12PHYTOP_1", so for both the
        // lower-case form is searched: the message quotes the path after it has been lowered.
        EXPECT_NE(text.find(std::string(blc).substr(0, 16) == "X0/XIO12PHYTOP_1" ? "x0/xio12phytop_1" : blc),
                  std::string::npos)
            << text;
        sim::configuration_reset();
    }
}

// ---- Registers, pad data, adaptors ----

TEST_F(Io96bPortMapsTest, FlipFlopsMapOnTheirRegisterBlockAndRegisterTheirClock)
{
    // One row per register kind, with the block that stands for the atom's site and that block's
    // port names. The output field brings its own separator: ":" for a port of the register block
    // itself, "/" for a port of a block below it.
    struct CASE {
        CDB_ATOM_TYPE type;
        BLC site;
        const char* block;
        const char* data;
        const char* clock;
        const char* enable;
        std::string output;   // block below the register block and port
        const char* clear;
    };
    const CASE cases[] = {
        {CDB_ATOM_IO_INPUT_FF_ENUM, BLC::input, "xio_gpio_ireg", "ireg_din", "fr_in_clk", "ncein", ":dout_ddio_in1", "naclr"},
        {CDB_ATOM_IO_OUTPUT_FF_ENUM, BLC::output, "xio_gpio_oreg", "iodout0", "fr_out_clk", "nceout",
         "/xio_gpio_ddio_out:sdr_wo_dly", "naclr"},
        {CDB_ATOM_IO_OE_FF_ENUM, BLC::output_enable, "xio_gpio_ereg", "noe", "fr_out_clk", "nceout", ":ddr_oe", "naclr"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.block);
        IO96B_BENCH bench;
        CDB_ATOM_NODE* ff = bench.atom(c.type, sim::io96b_blc::gpio_register(3, 5, c.site));
        // Connects data (20), clock (7), enable (8) and the two clears (6 and 33), because the
        // expected list has one entry for each connected terminal. Inputs 6 and 33 end on naclr
        // and nsclr for all three register kinds.
        for (IN kind : {IN(20), IN(7), IN(8), IN(6), IN(33)})
            bench.design.connect(bench.driver(), DB_OPORT_COMBOUT, 0, ff, kind, 0);
        bench.design.connect(ff, OUT(10), 0, bench.driver(), DB_IPORT_DATAA, 0);
        U2B2_PORT_MAP_DB db;
        bench.creator->port_map_timing(&db, bench.config(), &bench.chip);
        // gpio_register(3, 5, site) supplies both numbers of this path: adaptor wrapper 3 and
        // x_gpio_5 below it.
        const std::string reg = k_bank + "xiophyadaptwr_3/x_gpio_5/" + c.block;
        const std::string a = ff->get_string_hpath() + " ";
        std::vector<std::string> expected = {
            a + port(IN(20)) + "[0] -> " + reg + ":" + c.data,    a + port(IN(7)) + "[0] -> " + reg + ":" + c.clock,
            a + port(IN(8)) + "[0] -> " + reg + ":" + c.enable,   a + port(OUT(10)) + "[0] -> " + reg + c.output,
            a + port(IN(6)) + "[0] -> " + reg + ":naclr",         a + port(IN(33)) + "[0] -> " + reg + ":nsclr",
        };
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(entries(bench, db, U2B2_PORT_MAP_TYPE_TIMING), expected);
        // Exactly one clock registration is expected, on the same block port as the timing entry
        // of input 7 and with an empty register name. The "atom#" in the prefix leaves out the
        // bank's own "register_map io96b_0" line.
        EXPECT_EQ(calls_with("register_map atom#"),
                  (std::vector<std::string>{"register_map atom#" + std::to_string(ff->get_id()) + " " + reg + ":" +
                                            c.clock + " reg="}));
        sim::generic_map_calls_reset();
        sim::configuration_reset();
    }
}

TEST_F(Io96bPortMapsTest, AByteWithPadDataOutputsThreeAndSevenGetsTwoEntriesBelowItsLanesAdaptor)
{
    IO96B_BENCH bench;
    CDB_ATOM_NODE* byte = bench.atom(CDB_ATOM_ORDANE_BYTE_ENUM, sim::io96b_blc::byte(6));
    // Only two of the pad data outputs are connected. The output's index picks the x_gpio block
    // and the atom's lane picks the wrapper, so output 3 of lane 6 ends at
    // xiophyadaptwr_6/x_gpio_3. The exact comparison below also shows that unconnected outputs add
    // nothing.
    for (uint16_t i : {3, 7})
        bench.design.connect(byte, DB_OPORT_PHY_GPIO_DIN, i, bench.driver(), DB_IPORT_DATAA, 0);
    U2B2_PORT_MAP_DB db;
    bench.creator->port_map_timing(&db, bench.config(), &bench.chip);
    const std::string a = byte->get_string_hpath() + " " + port(DB_OPORT_PHY_GPIO_DIN);
    EXPECT_EQ(entries(bench, db, U2B2_PORT_MAP_TYPE_TIMING),
              (std::vector<std::string>{a + "[3] -> " + k_bank + "xiophyadaptwr_6/x_gpio_3/xio_jtag:datovr",
                                        a + "[7] -> " + k_bank + "xiophyadaptwr_6/x_gpio_7/xio_jtag:datovr"}));
}

TEST_F(Io96bPortMapsTest, AdaptorClocksAreRegisteredOrUnregisteredByKindConnectionAndDivider)
{
    // One row picks the adaptor type and its site (the SSM block or lane 2), whether the PHY clock
    // is connected, and the divider mode of the forwarded clock. Where that clock is unconnected,
    // no line for the two delay clocks is expected.
    struct CASE {
        const char* what;
        CDB_ATOM_TYPE type;
        bool ssm;
        bool clock;
        const char* divide;   // null: forwarded clock unconnected
        std::vector<std::string> expected;   // "<op> <port> reg=<name>" with the block left out
    };
    const CASE cases[] = {
        {"lane P2C, DIV2", CDB_ATOM_ORDANE_LANE_P2C_FABRIC_ADAPTOR_ENUM, false, true, "FWD_CLOCK_DIVIDE_DATA_MODE_DIV2",
         {"register_map i_phy_clk_fr reg=div_reg", "register_unmap phy_core_clk_delay",
          "register_map phy_clk_by_2_delay reg=lane_mipi_reg"}},
        {"lane P2C, BYPASS", CDB_ATOM_ORDANE_LANE_P2C_FABRIC_ADAPTOR_ENUM, false, true, "FWD_CLOCK_DIVIDE_DATA_MODE_BYPASS",
         {"register_map i_phy_clk_fr reg=div_reg", "register_map phy_core_clk_delay reg=lane_mipi_reg",
          "register_unmap phy_clk_by_2_delay"}},
        {"lane P2C, divider unused", CDB_ATOM_ORDANE_LANE_P2C_FABRIC_ADAPTOR_ENUM, false, true,
         "FWD_CLOCK_DIVIDE_DATA_MODE_UNUSED",
         {"register_map i_phy_clk_fr reg=div_reg", "register_unmap phy_core_clk_delay", "register_unmap phy_clk_by_2_delay"}},
        {"lane C2P never touches the delay clocks", CDB_ATOM_ORDANE_LANE_C2P_FABRIC_ADAPTOR_ENUM, false, true,
         "FWD_CLOCK_DIVIDE_DATA_MODE_DIV2", {"register_map i_phy_clk_fr reg=div_reg"}},
        {"lane adaptor, clock unconnected", CDB_ATOM_ORDANE_LANE_C2P_FABRIC_ADAPTOR_ENUM, false, false, nullptr,
         {"register_unmap i_phy_clk_fr"}},
        {"SSM adaptor, clock connected", CDB_ATOM_ORDANE_SSM_P2C_FABRIC_ADAPTOR_ENUM, true, true, nullptr,
         {"register_map i_phy_clk_fr reg=ssm_periph_fa_div_reg"}},
        {"SSM adaptor, clock unconnected", CDB_ATOM_ORDANE_SSM_C2P_FABRIC_ADAPTOR_ENUM, true, false, nullptr, {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        IO96B_BENCH bench;
        const std::string blc = c.ssm ? sim::io96b_blc::ssm_adaptor() : sim::io96b_blc::lane_adaptor(2);
        CDB_ATOM_NODE* adaptor = bench.atom(c.type, blc);
        if (c.clock)
            bench.design.connect(bench.driver(), DB_OPORT_COMBOUT, 0, adaptor, DB_IPORT_PHY_CLK_FR, 0);
        // A mode in the row also connects the forwarded clock. FA_CORE_PERIPH_CLK_SEL_DATA_MODE is
        // held at its UNUSED value throughout, so that the divider mode is the only parameter that
        // varies. The ASSERTs end the test if a parameter cannot be set, as the row would then
        // prove nothing.
        if (c.divide != nullptr) {
            bench.design.connect(bench.driver(), DB_OPORT_COMBOUT, 0, adaptor, DB_IPORT_MIPI_FWD_CLK, 0);
            ASSERT_TRUE(bench.design.set_parameter(adaptor, "FA_CORE_PERIPH_CLK_SEL_DATA_MODE",
                                                   "FA_CORE_PERIPH_CLK_SEL_DATA_MODE_UNUSED"));
            ASSERT_TRUE(bench.design.set_parameter(adaptor, "FWD_CLOCK_DIVIDE_DATA_MODE", c.divide));
        }
        U2B2_PORT_MAP_DB db;
        bench.creator->port_map_timing(&db, bench.config(), &bench.chip);
        const std::string block = " " + k_bank + (c.ssm ? "xiofbradapt/xssm" : "xiofbradapt/xio12_2") + ":";
        const std::string atom = " atom#" + std::to_string(adaptor->get_id());
        std::vector<std::string> got;
        // The prefix takes maps and unmaps alike, and lines without this atom, such as the bank's
        // own, are skipped. The line is copied because it is edited: "register_map atom#5
        // io96b_0/x0/xiofbradapt/xio12_2:i_phy_clk_fr reg=div_reg" becomes "register_map
        // i_phy_clk_fr reg=div_reg".
        for (std::string line : calls_with("register_")) {
            if (line.find(atom) == std::string::npos)
                continue;
            line.replace(line.find(atom), atom.size(), "");
            // If the call named another block, find() would return npos and replace() would throw
            // std::out_of_range, so a wrong block fails the test here and not in the comparison.
            line.replace(line.find(block), block.size(), " ");
            got.push_back(line);
        }
        // Not sorted on either side: the PHY clock must be handled first, then phy_core_clk_delay,
        // then phy_clk_by_2_delay. An empty list means that the adaptor caused no call at all, as
        // for the SSM adaptor without its clock.
        EXPECT_EQ(got, c.expected);
        sim::generic_map_calls_reset();
        sim::configuration_reset();
    }
}

TEST_F(Io96bPortMapsTest, ThePathConverterReplacesTheFirstMarkerFoundAndLowersTheCase)
{
    struct CASE {
        const char* blc;
        const char* converted;   // null: nothing
    };
    // A converted path has its marker replaced by the register block's name and everything else
    // lowered. In the row with two markers only XIO_IN_FF is replaced; XIO_OE_FF merely becomes
    // lower case. A path without an upper-case marker gives no conversion.
    const CASE cases[] = {
        {"X0/XIOPHYADAPTWR_1/X_GPIO_2/XIO_IN_FF", "x0/xiophyadaptwr_1/x_gpio_2/xio_gpio_ireg"},
        {"X0/XIOPHYADAPTWR_1/X_GPIO_2/XIO_OUT_FF", "x0/xiophyadaptwr_1/x_gpio_2/xio_gpio_oreg"},
        {"X0/XIOPHYADAPTWR_1/X_GPIO_2/XIO_OE_FF", "x0/xiophyadaptwr_1/x_gpio_2/xio_gpio_ereg"},
        {"X0/A/XIO_IN_FF/XIO_OE_FF", "x0/a/xio_gpio_ireg/xio_oe_ff"},
        {"x0/a/xio_in_ff", nullptr},   // the markers are upper case
        {"X0/XIOCOMPBLOCK", nullptr},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.blc);
        IO96B_BENCH bench;
        // The same atom type carries every path, whatever register the path names, so the outcome
        // depends on the path text alone.
        bench.atom(CDB_ATOM_ORDANE_COMPENSATION_BLOCK_ENUM, c.blc);
        U2B2_PORT_MAP_DB db;
        bench.creator->port_map_timing(&db, bench.config(), &bench.chip);
        const std::vector<std::string> converted = calls_with("converted ");
        std::vector<std::string> expected;
        if (c.converted != nullptr)   // once by each of the two register unmaps
            expected.assign(2, std::string("converted ") + c.blc + " -> " + c.converted);
        EXPECT_EQ(converted, expected);
        sim::generic_map_calls_reset();
        sim::configuration_reset();
    }
}

TEST_F(Io96bPortMapsTest, UnusedDdioHalvesUnregisterTheClockOfTheirChildOnlyForTheExactBlockName)
{
    IO96B_BENCH bench;
    CDB_ATOM_NODE* ff = bench.atom(CDB_ATOM_IO_INPUT_FF_ENUM, sim::io96b_blc::gpio_register(0, 1, BLC::input));
    const unsigned id = ff->get_id();
    const std::string path = "X0/XIOPHYADAPTWR_0/X_GPIO_1/XIO_GPIO_IREG";
    // Each record is a path, a block name and an atom id. All share one id, so the block name
    // decides: the three lower-case register names lead to an unmap, while the upper-case spelling
    // and xio_gpio_jtag are passed over.
    sim::generic_set_unused_registers({{path, "XIO_GPIO_IREG", id},
                                       {path, "xio_gpio_ireg", id},
                                       {"X0/XIOPHYADAPTWR_0/X_GPIO_1/XIO_GPIO_OREG", "xio_gpio_oreg", id},
                                       {"X0/XIOPHYADAPTWR_0/X_GPIO_1/XIO_GPIO_EREG", "xio_gpio_ereg", id},
                                       {path, "xio_gpio_jtag", id}});
    U2B2_PORT_MAP_DB db;
    bench.creator->port_map_timing(&db, bench.config(), &bench.chip);
    const std::string g = k_bank + "xiophyadaptwr_0/x_gpio_1/";
    const std::string a = "register_unmap atom#" + std::to_string(id) + " ";
    // The unmapped port lies on a child of the register block, and each half has its own child and
    // clock name. The bank's own unmap comes first, which shows that the unused halves are handled
    // after it.
    EXPECT_EQ(calls_with("register_unmap"),
              (std::vector<std::string>{"register_unmap io96b_0", a + g + "xio_gpio_ireg/xio_gpio_ddio_in:capt_pej_clk",
                                        a + g + "xio_gpio_oreg/xio_gpio_ddio_out:clk",
                                        a + g + "xio_gpio_ereg/xio_gpio_oe_reg:fr_clk_buf"}));
}

// ---- Power ----

TEST_F(Io96bPortMapsTest, BufferPowerEntriesDependOnTheLanesByteAtomAndTheOutputEnable)
{
    // byte_in_lane tells whether the lane's BYTE atom exists, and oe whether the output enable is
    // driven. Together they decide whether the buffer adds the drive enable entries itself and
    // from which terminal.
    struct CASE {
        const char* what;
        CDB_ATOM_TYPE type;
        std::string blc;
        bool byte_in_lane;
        bool oe;
        std::vector<std::string> expected;
    };
    const std::string phy2 = k_bank + "xio12phytop_2/io12phy";
    const std::string phy1 = k_bank + "xio12phytop_1/io12phy";
    // Without a BYTE atom in its lane, an output buffer adds the two drive enable entries: on
    // input 22 if that is driven, otherwise on output 114. With one, both are absent. The buffer
    // number, 2*1 + 1 = 3, appears as a suffix, as a bus index and in the transmit block's name.
    const CASE cases[] = {
        {"output buffer, its lane with a BYTE atom", CDB_ATOM_IO_OBUF_ENUM, sim::io96b_blc::buffer(2, 1, 1), true, true,
         {port(IN(22)) + "[0] -> " + phy2 + ":o_phy_io_pad_doe_3", port(IN(9)) + "[0] -> " + phy2 + ":io_phy_pad_sig[3]"}},
        {"output buffer, no BYTE atom, output enable driven", CDB_ATOM_IO_OBUF_ENUM, sim::io96b_blc::buffer(2, 1, 1),
         false, true,
         {port(IN(22)) + "[0] -> " + phy2 + ":o_phy_io_pad_doe_3",
          port(IN(22)) + "[0] -> " + phy2 + "/io75xddrtbxtx_txtop_3:i_tx_drven_ovrd_en",
          port(IN(22)) + "[0] -> " + phy2 + "/io75xddrtbxtx_txtop_3:i_tx_drven_ph0",
          port(IN(9)) + "[0] -> " + phy2 + ":io_phy_pad_sig[3]"}},
        {"output buffer, no BYTE atom, output enable unconnected: output 114", CDB_ATOM_IO_OBUF_ENUM,
         sim::io96b_blc::buffer(2, 1, 1), false, false,
         {port(IN(9)) + "[0] -> " + phy2 + ":io_phy_pad_sig[3]",
          port(OUT(114)) + "[0] -> " + phy2 + "/io75xddrtbxtx_txtop_3:i_tx_drven_ovrd_en",
          port(OUT(114)) + "[0] -> " + phy2 + "/io75xddrtbxtx_txtop_3:i_tx_drven_ph0"}},
        {"differential input buffer in pair 2, no BYTE atom", CDB_ATOM_IO_IBUF_ENUM,
         sim::io96b_blc::differential_ibuf(1, 2), false, false,
         {port(OUT(114)) + "[0] -> " + phy1 + ":io_phy_pad_sig[4]",
          port(OUT(114)) + "[0] -> " + phy1 + "/io75xddrtbxrx_rxtop_4:i_rx_senseampen"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        IO96B_BENCH bench;
        CDB_ATOM_NODE* buffer = bench.atom(c.type, c.blc);
        const bool obuf = c.type == CDB_ATOM_IO_OBUF_ENUM;
        bench.design.connect(bench.driver(), DB_OPORT_COMBOUT, 0, buffer, obuf ? IN(9) : IN(10), 0);
        bench.design.connect(buffer, OUT(114), 0, bench.driver(), DB_IPORT_DATAA, 0);
        if (c.oe)
            bench.design.connect(bench.driver(), DB_OPORT_COMBOUT, 0, buffer, IN(22), 0);
        // A BYTE atom of another lane never stops the buffer's own entries.
        bench.atom(CDB_ATOM_ORDANE_BYTE_ENUM, sim::io96b_blc::byte(c.byte_in_lane ? 2 : 5));
        U2B2_PORT_MAP_DB db;
        bench.creator->port_map_power(&db, bench.config(), &bench.chip);
        std::vector<std::string> expected;
        for (const std::string& e : c.expected)
            expected.push_back(buffer->get_string_hpath() + " " + e);
        // The power map also holds the buffer map's entries (kind 2); only the power-only ports
        // and the sense and drive enables are counted here.
        std::vector<std::string> got;
        // The colon in front matters: ":padsig" drops the buffer's pad entry but keeps
        // ":io_phy_pad_sig[3]". Likewise ":i_tx_drven_ovrd_val" is dropped while
        // ":i_tx_drven_ovrd_en" stays. The lines come sorted from entries(), so what is left needs
        // no second sort.
        for (const std::string& e : entries(bench, db, U2B2_PORT_MAP_TYPE_POWER))
            if (e.find(":padsig") == std::string::npos && e.find(":i_tx_clkpi") == std::string::npos &&
                    e.find(":i_tx_data_ovrd_val") == std::string::npos && e.find(":i_tx_drven_ovrd_val") == std::string::npos)
                    got.push_back(e);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
        sim::configuration_reset();
    }
}

TEST_F(Io96bPortMapsTest, ByteAndByteControlPowerEntriesNameTheirLanesPhyBlocks)
{
    IO96B_BENCH bench;
    CDB_ATOM_NODE* byte = bench.atom(CDB_ATOM_ORDANE_BYTE_ENUM, sim::io96b_blc::byte(3));
    CDB_ATOM_NODE* control = bench.atom(CDB_ATOM_ORDANE_BYTE_CONTROL_ENUM, sim::io96b_blc::byte_control(3));
    // Four connected inputs give five entries, because DB_IPORT_PHY_SDLL1_DQSP[2] maps twice: to
    // receive block 8 and to o_piclk[13] under the lane's control wrapper. For
    // DB_IPORT_PHY_GPIO_OE the index is the block number (11), while DB_IPORT_PHY_TX_WR_DQS_EN5
    // carries its block number, 5, in the name.
    for (auto [kind, index] : std::vector<std::pair<IN, uint16_t>>{{DB_IPORT_PHY_TX_WR_DQS_EN5, 0},
                                                                     {DB_IPORT_PHY_GPIO_OE, 11},
                                                                     {DB_IPORT_PHY_SDLL1_DQSP, 2},
                                                                     {DB_IPORT_PHY_RX_SENSEAMPEN, 0}})
        bench.design.connect(bench.driver(), DB_OPORT_COMBOUT, 0, byte, kind, index);
    bench.design.connect(control, DB_OPORT_PHYCTRL_SDLL1_DQSP, 5, bench.driver(), DB_IPORT_DATAA, 0);
    // The index of this enable selects the SDLL block: 1 goes to u_io75xddrtbxsdll_sdlpitop_1, 0
    // to u_io75xddrtbxsdll_sdlpitop_0. For the strobe outputs the block comes from the port's name
    // and the index goes to the bus bit.
    bench.design.connect(bench.driver(), DB_OPORT_COMBOUT, 0, control, DB_IPORT_PHYCTRL_RDDATA_EN, 1);
    U2B2_PORT_MAP_DB db;
    bench.creator->port_map_power(&db, bench.config(), &bench.chip);
    const std::string p = k_bank + "xio12phytop_3/io12phy/";
    const std::string c = k_bank + "xio12phytop_3/io12phyctrl_wrp/io12phyctrl/";
    const std::string b = byte->get_string_hpath() + " ";
    const std::string k = control->get_string_hpath() + " ";
    std::vector<std::string> expected = {
        b + port(DB_IPORT_PHY_TX_WR_DQS_EN5) + "[0] -> " + p + "io75xddrtbxtx_txtop_5:i_tx_drven_ph0",
        b + port(DB_IPORT_PHY_GPIO_OE) + "[11] -> " + p + "io75xddrtbxtx_txtop_11:i_tx_drven_ovrd_en",
        b + port(DB_IPORT_PHY_SDLL1_DQSP) + "[2] -> " + p + "io75xddrtbxrx_rxtop_8:i_rx_clkrx0dqsp",
        b + port(DB_IPORT_PHY_SDLL1_DQSP) + "[2] -> " + c + "u_io75xddrtbxdll_mdllpitop:o_piclk[13]",
        b + port(DB_IPORT_PHY_RX_SENSEAMPEN) + "[0] -> " + p + "io75xddrtbxrx_rxtop_0:i_rx_senseampen",
        k + port(DB_OPORT_PHYCTRL_SDLL1_DQSP) + "[5] -> " + c + "u_io75xddrtbxsdll_sdlpitop_1:o_clkdqspi_p[5]",
        k + port(DB_IPORT_PHYCTRL_RDDATA_EN) + "[1] -> " + c + "u_io75xddrtbxsdll_sdlpitop_1:i_rcvenpiclk",
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(bench, db, U2B2_PORT_MAP_TYPE_POWER), expected);
}

TEST_F(Io96bPortMapsTest, AByteControlWithEveryTerminalConnectedGetsItsTwentyNineEntries)
{
    IO96B_BENCH bench;
    CDB_ATOM_NODE* control = bench.atom(CDB_ATOM_ORDANE_BYTE_CONTROL_ENUM, sim::io96b_blc::byte_control(7));
    for (uint16_t i = 0; i < 12; ++i)
        bench.design.connect(control, DB_OPORT_PHYCTRL_TX_CLKPI, i, bench.driver(), DB_IPORT_DATAA, 0);
    for (OUT kind : {DB_OPORT_PHYCTRL_TX_CLKREFDIVBY2, DB_OPORT_PHYCTRL_U_IO12PHYCTRL_LOGIC_O_PHY_CLK_GATED})
        bench.design.connect(control, kind, 0, bench.driver(), DB_IPORT_DATAA, 0);
    bench.design.connect(bench.driver(), DB_OPORT_COMBOUT, 0, control, DB_IPORT_PHYCTRL_PLLVCOCLK, 0);
    for (uint16_t i = 0; i < 6; ++i)
        for (OUT kind : {DB_OPORT_PHYCTRL_SDLL0_DQSP, DB_OPORT_PHYCTRL_SDLL1_DQSP})
            bench.design.connect(control, kind, i, bench.driver(), DB_IPORT_DATAA, 0);
    for (uint16_t s : {0, 1})
        bench.design.connect(bench.driver(), DB_OPORT_COMBOUT, 0, control, DB_IPORT_PHYCTRL_RDDATA_EN, s);
    U2B2_PORT_MAP_DB db;
    bench.creator->port_map_power(&db, bench.config(), &bench.chip);
    const std::vector<std::string> got = entries(bench, db, U2B2_PORT_MAP_TYPE_POWER);
    // One entry per connected terminal: 12 transmit clocks, 2 single outputs, 1 VCO clock, 2*6
    // strobes and 2 read enables make 12 + 2 + 1 + 12 + 2 = 29.
    EXPECT_EQ(got.size(), 29u);
    const std::string c = k_bank + "xio12phytop_7/io12phyctrl_wrp/io12phyctrl/";
    const std::string k = control->get_string_hpath() + " ";
    // Samples rather than the full list. The indexed outputs are checked at their last index, 11
    // and 5, where a loop that ends too early would show.
    for (const std::string& e : {k + port(DB_OPORT_PHYCTRL_TX_CLKPI) + "[11] -> " + c + "u_io75xddrtbxdll_mdllpitop:o_piclk[11]",
                                 k + port(DB_OPORT_PHYCTRL_TX_CLKREFDIVBY2) + "[0] -> " + c + "u_io75xddrtbxdll_mdllpitop:o_refpiclk",
                                 k + port(DB_IPORT_PHYCTRL_PLLVCOCLK) + "[0] -> " + c + "u_io75xddrtbxdll_mdllpitop:i_vcoclk",
                                 k + port(DB_OPORT_PHYCTRL_U_IO12PHYCTRL_LOGIC_O_PHY_CLK_GATED) + "[0] -> " + c +
                                     "u_io75xddrtbxdll_clkalignphdet:i_phyclk",
                                 k + port(DB_OPORT_PHYCTRL_SDLL0_DQSP) + "[5] -> " + c + "u_io75xddrtbxsdll_sdlpitop_0:o_clkdqspi_p[5]",
                                 k + port(DB_IPORT_PHYCTRL_RDDATA_EN) + "[0] -> " + c + "u_io75xddrtbxsdll_sdlpitop_0:i_rcvenpiclk"})
        EXPECT_NE(std::find(got.begin(), got.end(), e), got.end()) << e;
}

TEST_F(Io96bPortMapsTest, TheIdCallbacksAnswerNoneOffTheirBufferKindAndTheCheckNeedsItsKey)
{
    IO96B_BENCH bench;
    CDB_ATOM_NODE* in = bench.atom(CDB_ATOM_IO_IBUF_ENUM, sim::io96b_blc::buffer(0, 0, 0));
    CDB_ATOM_NODE* out = bench.atom(CDB_ATOM_IO_OBUF_ENUM, sim::io96b_blc::buffer(0, 0, 1));
    // One net joins the two buffers, from output 114 of the input buffer to data input 9 of the
    // output buffer, so the bank holds both buffer kinds connected, next to a flip-flop that is
    // neither.
    bench.design.connect(in, OUT(114), 0, out, IN(9), 0);
    bench.atom(CDB_ATOM_IO_INPUT_FF_ENUM, sim::io96b_blc::gpio_register(0, 0, BLC::input));
    U2B2_PORT_MAP_DB db;
    bench.creator->port_map_power(&db, bench.config(), &bench.chip);
    // The unified device model gives the I/O-PHY no gid here: every answer is none, so nothing
    // is recorded, and the key of the closing check is off in this program.
    EXPECT_TRUE(calls_with("power_gid").empty());
    // Confirms that the power map did run for the bank; without this, the two checks for empty
    // lists would also pass if nothing had happened.
    EXPECT_EQ(calls_with("port_map_power"), (std::vector<std::string>{"port_map_power io96b_0"}));
    EXPECT_TRUE(calls_with("check_power_port_maps").empty());
}

TEST_F(Io96bPortMapsTest, TheRoutingGraphAnswersNoneForAnInvalidBlockGid)
{
    // The bench has to come first: nothing else in this test sets up a current device, and the
    // TearDown of an earlier test leaves it null.
    IO96B_BENCH bench;
    const DYGR_ROUTE_INFO* route = DMGR_UTILITY::get_current_device()->get_die_info()->get_route_info();
    // 0xFFFFFFFF, the largest 32-bit value, is both the invalid gid passed in and the expected
    // answer for none, so a caller can hand on a failed lookup and get none again.
    EXPECT_EQ(route->get_block_icd_port_gid(0xFFFFFFFFu, 2, "o_phytop_gpio_din[0]"), 0xFFFFFFFFu);
}

// ---- Inversions ----

struct OE_PATH {
    CDB_ATOM_NODE* reg;
    CDB_ATOM_NODE* chain;
    // With more than one output buffer this is the last one made, since oe_path overwrites it on
    // each pass.
    CDB_ATOM_NODE* obuf;
};

// A DDIO output-enable register whose output 3 feeds an output-enable delay chain whose output
// drives the output enable of the given number of output buffers.
OE_PATH oe_path(IO96B_BENCH& bench, bool reg_inverted, bool chain_inverted, bool obuf_inverted, int obufs = 1)
{
    OE_PATH p{};
    p.reg = bench.atom(CDB_ATOM_ORDANE_DDIO_OE_ENUM, sim::io96b_blc::gpio_register(0, 2, BLC::output_enable));
    p.chain = bench.atom(CDB_ATOM_ORDANE_OE_DELAY_CHAIN_ENUM, "X0/XIOPHYADAPTWR_0/X_GPIO_2/XOE_DLY");
    // connect() returns the input terminal it has joined, and the inversion flag is set on that.
    // Each of the three links has its own flag: the register's input 22, the chain's input and the
    // buffer's input 22.
    sim::set_iterm_inverted(bench.design.connect(bench.driver(), DB_OPORT_COMBOUT, 0, p.reg, IN(22), 0), reg_inverted);
    sim::set_iterm_inverted(bench.design.connect(p.reg, OUT(3), 0, p.chain, DB_IPORT_OE_DELAY_CHAIN_IN, 0),
                            chain_inverted);
    for (int i = 0; i < obufs; ++i) {
        // Only the pin changes, so every buffer gets a site of its own. Pin 0 of pair 1 is number
        // 2*1 + 0 = 2, matching the X_GPIO_2 of the register and the chain.
        p.obuf = bench.atom(CDB_ATOM_IO_OBUF_ENUM, sim::io96b_blc::buffer(0, 1, i));
        sim::set_iterm_inverted(bench.design.connect(p.chain, DB_OPORT_EREG_DOUT, 0, p.obuf, IN(22), 0), obuf_inverted);
    }
    return p;
}

// Builds the text that one programmed inversion leaves in the journal, so that expected and
// recorded lines compare as plain strings. The port index is fixed at 0, as the tests connect
// these inputs at that index only.
std::string rpi_line(const CDB_ATOM_NODE* atom, IN kind, bool invert)
{
    return "rpi_map_iterm io96b_0 atom#" + std::to_string(atom->get_id()) + " " + port(kind) + "[0] invert=" +
           (invert ? "1" : "0");
}

// What was programmed of the atom's inputs.
std::vector<std::string> rpi_lines(const CDB_ATOM_NODE* atom)
{
    std::vector<std::string> out;
    // The space at the end belongs to the match: without it, the lines of atom#12 would be taken
    // for atom#1 as well.
    const std::string head = "rpi_map_iterm io96b_0 atom#" + std::to_string(atom->get_id()) + " ";
    for (const std::string& text : sim::journal().events_of("generic"))
        if (text.rfind(head, 0) == 0)
            out.push_back(text);
    return out;
}

TEST_F(Io96bPortMapsTest, AnOutputEnableTakesTheParityOfTheRegisterChainAndBufferInversions)
{
    // The expected flag is the exclusive or of the three inversions: 1,1,1 gives 1 and 1,1,0 gives
    // 0. Six of the eight combinations are listed, among them each single inversion and none at
    // all.
    struct CASE {
        bool reg, chain, obuf;
        bool invert;
    };
    const CASE cases[] = {
        {false, true, false, true},  {true, true, true, true},   {false, false, false, false},
        {true, false, false, true},  {false, false, true, true}, {true, true, false, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "register " << c.reg << " chain " << c.chain << " buffer " << c.obuf);
        IO96B_BENCH bench;
        const OE_PATH p = oe_path(bench, c.reg, c.chain, c.obuf);
        // Clears what earlier rows left in the journal. A new bench may give the same ids again,
        // and rpi_lines() would then count old lines as this row's.
        sim::journal().reset();
        bench.creator->rpi_map(nullptr, bench.config(), &bench.chip, nullptr);
        // The register's output enable with the parity; the chain's own input 82 carries only the
        // chain's and the buffer's flags.
        EXPECT_EQ(rpi_lines(p.reg), (std::vector<std::string>{rpi_line(p.reg, IN(22), c.invert)}));
        // Two flags that differ give 1. With register 1, chain 1, buffer 0 the register is
        // programmed with 0 but the chain with 1, so the two results cannot be mixed up unnoticed.
        EXPECT_EQ(rpi_lines(p.chain),
                  (std::vector<std::string>{rpi_line(p.chain, DB_IPORT_OE_DELAY_CHAIN_IN, c.chain != c.obuf)}));
        // The buffer's own output enable is the generic step's, with its own flag.
        EXPECT_EQ(rpi_lines(p.obuf), (std::vector<std::string>{rpi_line(p.obuf, IN(22), c.obuf)}));
        sim::configuration_reset();
    }
}

TEST_F(Io96bPortMapsTest, RegisterControlsGetTheNegatedFlagAndTheFiltersLeaveThemToTheCreator)
{
    IO96B_BENCH bench;
    CDB_ATOM_NODE* ddio = bench.atom(CDB_ATOM_DDIO_IN_ENUM, sim::io96b_blc::gpio_register(1, 0, BLC::input));
    CDB_ATOM_NODE* ff = bench.atom(CDB_ATOM_IO_INPUT_FF_ENUM, sim::io96b_blc::gpio_register(1, 1, BLC::input));
    // The only inverted terminal of this test. Its negated flag is 0, while the uninverted
    // controls 73 and 74 come out as 1; having both values shows that the flag is really negated
    // and not just set.
    sim::set_iterm_inverted(bench.design.connect(bench.driver(), DB_OPORT_COMBOUT, 0, ddio, IN(8), 0), true);
    bench.design.connect(bench.driver(), DB_OPORT_COMBOUT, 0, ddio, IN(73), 0);
    bench.design.connect(bench.driver(), DB_OPORT_COMBOUT, 0, ddio, IN(74), 0);
    bench.design.connect(bench.driver(), DB_OPORT_COMBOUT, 0, ff, IN(8), 0);
    bench.design.connect(bench.driver(), DB_OPORT_COMBOUT, 0, ff, IN(7), 0);
    bench.creator->rpi_map(nullptr, bench.config(), &bench.chip, nullptr);
    // The creator programs the controls with the negated flag; the generic step the flip-flop's
    // clock with its own.
    EXPECT_EQ(rpi_lines(ddio), (std::vector<std::string>{rpi_line(ddio, IN(8), false), rpi_line(ddio, IN(73), true),
                                                         rpi_line(ddio, IN(74), true)}));
    // The order counts: clock 7 is expected before control 8 although 8 was connected first.
    EXPECT_EQ(rpi_lines(ff), (std::vector<std::string>{rpi_line(ff, IN(7), false), rpi_line(ff, IN(8), true)}));
    const std::string d = "rpi_map left atom#" + std::to_string(ddio->get_id()) + " ";
    const std::string f = "rpi_map left atom#" + std::to_string(ff->get_id()) + " ";
    // These are the terminals that the generic step leaves to the creator. The flip-flop's clock,
    // input 7, is missing from the list because the generic step programs it.
    EXPECT_EQ(calls_with("rpi_map left"), (std::vector<std::string>{d + port(IN(8)) + "[0]", d + port(IN(73)) + "[0]",
                                                                    d + port(IN(74)) + "[0]", f + port(IN(8)) + "[0]"}));
}

TEST_F(Io96bPortMapsTest, AnOutputEnablePathReachingTwoOutputBuffersIsAnInternalError)
{
    IO96B_BENCH bench;
    // The last argument makes the one delay chain drive two output buffers, so the path from the
    // register ends at two buffers instead of one.
    oe_path(bench, false, false, false, 2);
    const std::string text = internal_error_text([&] { bench.creator->rpi_map(nullptr, bench.config(), &bench.chip, nullptr); });
    // The chain's own fan-out of two would break its check as well. That the message names the
    // register's condition shows that this one is reached first.
    EXPECT_NE(text.find("(ddio_oe_fanout_obuf.size() == 1)"), std::string::npos) << text;
}

TEST_F(Io96bPortMapsTest, ADelayChainFeedingTwoOutputBuffersIsItsOwnInternalError)
{
    IO96B_BENCH bench;
    // No DDIO register exists here and a plain driver feeds the chain, so the register's check has
    // nothing to examine and the chain's own condition is the one that fails.
    CDB_ATOM_NODE* chain = bench.atom(CDB_ATOM_ORDANE_OE_DELAY_CHAIN_ENUM, "X0/XIOPHYADAPTWR_0/X_GPIO_2/XOE_DLY");
    bench.design.connect(bench.driver(), DB_OPORT_COMBOUT, 0, chain, DB_IPORT_OE_DELAY_CHAIN_IN, 0);
    for (unsigned pin : {0u, 1u})
        bench.design.connect(chain, DB_OPORT_EREG_DOUT, 0, bench.atom(CDB_ATOM_IO_OBUF_ENUM, sim::io96b_blc::buffer(0, 1, pin)),
                             IN(22), 0);
    const std::string text = internal_error_text([&] { bench.creator->rpi_map(nullptr, bench.config(), &bench.chip, nullptr); });
    EXPECT_NE(text.find("(oe_dly_fanout_obuf.size() == 1)"), std::string::npos) << text;
}

} // namespace
