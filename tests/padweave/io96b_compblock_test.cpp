// The IO96B translator's compensation block: powered down without an RZQ buffer; powered up with
// one, and told per RZQ id and calibration cycle the I/O standard and terminations of the
// buffers that calibrate on it.
#include "io96b_steps_bench.h"

#include <cdb/cdb_atom_node.h>
#include <dev/dev_element.h>
#include <msg/msg_internal_error.h>

#include <map>

namespace {

namespace STEPS = U2B2_IO96B_TRANSLATOR_STEPS;

using IO96B_COMPBLOCK = IO96B_STEPS_TEST;

// Full name of the block as the chip's lines print it, configuration name first. The value()
// helper takes the path without that first piece, "x0/xiocompblock".
constexpr const char* k_block = "io96_0/x0/xiocompblock";

// Adds atoms to the steps bench in the shapes the compensation step looks for. A test first builds
// its buffers and bytes, then calls run(), then reads the chip, because run() translates the
// design as it stands at that moment.
struct COMP_BENCH : IO96B_STEPS_BENCH {
    using IO96B_STEPS_BENCH::IO96B_STEPS_BENCH;
    // Running number that keeps the generated atom names apart: a0, a1, a2 and so on.
    unsigned atoms = 0;

    CDB_ATOM_NODE* add(CDB_ATOM_TYPE type, const std::map<std::string, std::string>& parameters = {})
    {
        CDB_ATOM_NODE* a = design.add_atom(type, "a" + std::to_string(atoms++));
        for (const auto& [name, text] : parameters) {
            std::string why;
            // EXPECT is needed here because gtest's ASSERT macros return without a value, which a
            // function returning a pointer cannot do. A refused parameter is therefore reported
            // and the atom is still returned.
            EXPECT_TRUE(design.set_parameter(a, name, text, &why)) << name << ": " << why;
        }
        // Membership in the configuration is separate from existence in the netlist. An atom made
        // straight through design.add_atom is not listed in the bank and can be reached only
        // through its connections.
        config->add_atom(a->get_id());
        return a;
    }
    // The usage mode is what makes this input buffer an RZQ buffer; an input buffer with another
    // mode, or with none, leaves the block powered down.
    CDB_ATOM_NODE* rzq_buffer() { return add(CDB_ATOM_IO_IBUF_ENUM, {{"USAGE_MODE", "USAGE_MODE_RZQ"}}); }
    // A byte whose ports have the given receive / transmit calibration cycles.
    CDB_ATOM_NODE* byte(const std::string& rx_cycles, const std::string& tx_cycles = "")
    {
        // Each string is a comma-separated list of port:cycle pairs, so "0:0,2:1" puts port 0 in
        // cycle 0 and port 2 in cycle 1. An empty string leaves the parameter unset instead of
        // setting it to empty text.
        std::map<std::string, std::string> p;
        if (!rx_cycles.empty())
            p["rzq_rx_cycles"] = rx_cycles;
        if (!tx_cycles.empty())
            p["rzq_tx_cycles"] = tx_cycles;
        CDB_ATOM_NODE* b = add(CDB_ATOM_GENERIC_ENUM, p);
        // The atom is of the generic type, so its location is what marks it as a byte. Without
        // this line its cycles would be ignored.
        b->set_location(DEV_ELEMENT_BYTE, 0);
        return b;
    }
    // An input buffer driving the byte's input at port index index.
    CDB_ATOM_NODE* ibuf_on(CDB_ATOM_NODE* byte, int index, const std::map<std::string, std::string>& parameters)
    {
        CDB_ATOM_NODE* ibuf = add(CDB_ATOM_IO_IBUF_ENUM, parameters);
        // The byte is the receiver, so the port index is on its input and is looked up in the
        // receive cycles.
        design.connect(ibuf, DB_OPORT_BUF_OUT, 0, byte, DB_IPORT_DATAA, uint16_t(index));
        return ibuf;
    }
    // An output buffer driven from the byte's output at port index index.
    CDB_ATOM_NODE* obuf_on(CDB_ATOM_NODE* byte, int index, const std::map<std::string, std::string>& parameters)
    {
        CDB_ATOM_NODE* obuf = add(CDB_ATOM_IO_OBUF_ENUM, parameters);
        // The byte is the driver here, so the port index is on its output and is looked up in the
        // transmit cycles.
        design.connect(byte, DB_OPORT_COMBOUT, uint16_t(index), obuf, DB_IPORT_OBUF_IN, 0);
        return obuf;
    }
    // Calls the one step directly instead of the whole translation, so what the chip holds
    // afterwards comes from this step.
    void run() { STEPS::set_compblock_internal_attributes(config, &chip); }
    // The twelve calibration attributes: rzq<r>_cyc<c>_<kind> -> value.
    std::map<std::string, std::string> calibration() const
    {
        // Two RZQ ids times two cycles times three kinds give the twelve entries. Cycles count
        // from 1 in attribute names but from 0 in the byte's parameters, so cycle 1 of a byte is
        // read back as cyc2.
        std::map<std::string, std::string> out;
        for (int r = 0; r < 2; ++r)
            for (int c = 1; c <= 2; ++c)
                for (const char* kind : {"_io_standard", "_rx_termination", "_tx_termination"}) {
                    const std::string a = "rzq" + std::to_string(r) + "_cyc" + std::to_string(c) + kind;
                    out[a] = value("x0/xiocompblock", a);
                }
        return out;
    }
};

// The twelve attributes at their OFF values, with the given ones changed (attribute -> value
// text after the value prefix and its separator).
std::map<std::string, std::string> l_expected(const std::map<std::string, std::string>& changed = {})
{
    // Builds the same twelve keys as COMP_BENCH::calibration(), so the two maps can be compared
    // whole and an attribute changed by mistake shows up as a difference.
    std::map<std::string, std::string> out;
    for (int r = 0; r < 2; ++r)
        for (int c = 1; c <= 2; ++c) {
            const std::string a = "rzq" + std::to_string(r) + "_cyc" + std::to_string(c);
            const std::string v = "RZQ" + std::to_string(r) + "_CYC" + std::to_string(c);
            const auto text = [&](const std::string& kind, const std::string& off) {
                // Looks up the full attribute name, such as rzq0_cyc2_io_standard. A key in
                // changed that matches none of the twelve is silently ignored, so a misspelt key
                // leaves the OFF value expected.
                const auto it = changed.find(a + kind);
                return it == changed.end() ? off : it->second;
            };
            // The standard follows the prefix directly, while terminations get an RX or TX piece
            // in between. IO_STANDARD_IOSTD_SLVS on id 0, cyc2 becomes
            // RZQ0_CYC2_IO_STANDARD_IOSTD_SLVS, and an OFF receive termination becomes
            // RZQ0_CYC2_RX_TERMINATION_RT_OFF.
            out[a + "_io_standard"] = v + "_" + text("_io_standard", "IO_STANDARD_IOSTD_OFF");
            out[a + "_rx_termination"] = v + "_RX_" + text("_rx_termination", "TERMINATION_RT_OFF");
            out[a + "_tx_termination"] = v + "_TX_" + text("_tx_termination", "TERMINATION_SERIES_OFF");
        }
    return out;
}

TEST_F(IO96B_COMPBLOCK, AnEmptyBankGetsNothing)
{
    // With no atom in the bank not even the power-down attribute is written, unlike a used bank
    // that merely lacks an RZQ buffer.
    COMP_BENCH b;
    b.run();
    EXPECT_TRUE(b.chip.is_empty());
}

TEST_F(IO96B_COMPBLOCK, WithoutAnRzqBufferTheBlockIsOnlyPoweredDown)
{
    COMP_BENCH b;
    // The byte and its buffer carry all that calibration needs, with port 0 in cycle 0 and RZQ id
    // 0, so the missing RZQ buffer is the sole reason that no calibration value appears.
    CDB_ATOM_NODE* byte = b.byte("0:0");
    b.ibuf_on(byte, 0, {{"USAGE_MODE", "USAGE_MODE_GPIO"}, {"IO_STANDARD", "IO_STANDARD_IOSTD_SSTL12"},
                        {"TERMINATION", "TERMINATION_RT_50_OHM_CAL"}, {"rzq_id", "0"}});
    b.add(CDB_ATOM_IO_IBUF_ENUM);   // no USAGE_MODE at all: no RZQ buffer either
    b.run();
    EXPECT_EQ(b.all(), std::vector<std::string>{std::string(k_block) + " powerdown_mode=TRUE"});
}

TEST_F(IO96B_COMPBLOCK, AnRzqBufferAloneGivesPowerUpTheBaseAddressAndTwelveOffValues)
{
    COMP_BENCH b;
    b.rzq_buffer();
    b.run();
    std::vector<std::string> expected = {std::string(k_block) + " base_address=16'b0000000000000000",
                                         std::string(k_block) + " powerdown_mode=FALSE"};
    for (const auto& [attribute, value] : l_expected())
        expected.push_back(std::string(k_block) + " " + attribute + "=" + value);
    // The comparison below is between ordered vectors, so the expected lines are put in sorted
    // order whatever order they were added in.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(b.all(), expected);
    // These three values are spelled out in full to check the text that l_expected() assembles; a
    // wrong prefix there could otherwise go unnoticed by a reader of the tests that use it.
    EXPECT_EQ(b.value("x0/xiocompblock", "rzq0_cyc1_io_standard"), "RZQ0_CYC1_IO_STANDARD_IOSTD_OFF");
    EXPECT_EQ(b.value("x0/xiocompblock", "rzq0_cyc1_rx_termination"), "RZQ0_CYC1_RX_TERMINATION_RT_OFF");
    EXPECT_EQ(b.value("x0/xiocompblock", "rzq0_cyc1_tx_termination"), "RZQ0_CYC1_TX_TERMINATION_SERIES_OFF");
}

TEST_F(IO96B_COMPBLOCK, ACompensationBlockAtomKeepsTheBaseAddressUnwritten)
{
    COMP_BENCH b;
    b.rzq_buffer();
    // A generic atom located on the compensation block itself is enough to suppress the base
    // address; it needs no parameters.
    b.add(CDB_ATOM_GENERIC_ENUM)->set_location(DEV_ELEMENT_COMPENSATION_BLOCK, 0);
    b.run();
    ZTL_BOOL_VECTOR bits;
    // get_bitvec answers false when the attribute has no value, which tells an unwritten address
    // from one written as sixteen zeros.
    EXPECT_FALSE(b.chip.get_instance(b.config->get_child(U2B2_GENERIC::UTILS::read_path("x0/xiocompblock", "/"))
                                         ->get_bcm_block_id())
                     .get_bitvec(ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>("base_address"), &bits));
    EXPECT_EQ(b.value("x0/xiocompblock", "powerdown_mode"), "FALSE");
}

// Buffers on a byte, each (kind, RZQ id, byte port, parameters); the byte's port p has cycle
// cycle_of_port[p] on both sides.
struct BUFFER {
    // True makes an input buffer driving the byte, false an output buffer driven by it; this also
    // decides which of the byte's two cycle lists applies.
    bool input;
    // Ids 0 and 1 have attribute groups; the table uses 2 as a value out of range.
    int rzq_id;
    int port;
    // Null, here and for the termination, leaves the parameter unset on the buffer.
    const char* standard;
    const char* termination;
};

// One table row: the buffers in the order they are added, and the attributes expected to differ
// from OFF, in the form l_expected() takes.
struct SETTINGS_CASE {
    const char* name;
    std::vector<BUFFER> buffers;
    std::map<std::string, std::string> changed;
};

TEST_F(IO96B_COMPBLOCK, BuffersOnBytesSetTheGroupOfTheirRzqIdAndCycle)
{
    // Byte ports 0 and 1 calibrate in cycle 0, ports 2 and 3 in cycle 1, port 4 in none.
    const char* cycles = "0:0,1:0,2:1,3:1";
    // In the first row port 2 is in cycle 1, so RZQ id 0 gives the group rzq0_cyc2. A receive
    // termination that survives the MIPI correction goes to both cycles of its RZQ id, while the
    // standard and the series termination go to the buffer's own cycle.
    const SETTINGS_CASE cases[] = {
        {"MIPI input, differential: no RX, a calibrated series termination",
         {{true, 0, 2, "IO_STANDARD_IOSTD_SLVS", "TERMINATION_RT_DIFF"}},
         {{"rzq0_cyc2_io_standard", "IO_STANDARD_IOSTD_SLVS"},
          {"rzq0_cyc2_tx_termination", "TERMINATION_SERIES_45_OHM_CAL"}}},
        {"D-PHY input, differential",
         {{true, 1, 0, "IO_STANDARD_IOSTD_DPHY", "TERMINATION_RT_DIFF"}},
         {{"rzq1_cyc1_io_standard", "IO_STANDARD_IOSTD_DPHY"},
          {"rzq1_cyc1_tx_termination", "TERMINATION_SERIES_45_OHM_CAL"}}},
        {"RZQ 1 cycle 0, differential, another standard: RX in both cycles",
         {{true, 1, 1, "IO_STANDARD_IOSTD_LVDS", "TERMINATION_RT_DIFF"}},
         {{"rzq1_cyc1_io_standard", "IO_STANDARD_IOSTD_LVDS"},
          {"rzq1_cyc1_rx_termination", "TERMINATION_RT_DIFF"},
          {"rzq1_cyc2_rx_termination", "TERMINATION_RT_DIFF"}}},
        {"output on RZQ 1 cycle 0",
         {{false, 1, 0, "IO_STANDARD_IOSTD_SSTL12", "TERMINATION_SERIES_40_OHM_CAL"}},
         {{"rzq1_cyc1_io_standard", "IO_STANDARD_IOSTD_SSTL12"},
          {"rzq1_cyc1_tx_termination", "TERMINATION_SERIES_40_OHM_CAL"}}},
        {"the differential prototype standard is calibrated as the single-ended one",
         {{false, 0, 3, "IO_STANDARD_IOSTD_DIFF_ASICPROTO", "TERMINATION_SERIES_OFF"}},
         {{"rzq0_cyc2_io_standard", "IO_STANDARD_IOSTD_ASICPROTO"}}},
        {"a later buffer overwrites the standard; an OFF termination clears nothing",
         {{true, 0, 0, "IO_STANDARD_IOSTD_SSTL12", "TERMINATION_RT_50_OHM_CAL"},
          {true, 0, 1, "IO_STANDARD_IOSTD_HSTL12", "TERMINATION_RT_OFF"}},
         {{"rzq0_cyc1_io_standard", "IO_STANDARD_IOSTD_HSTL12"},
          {"rzq0_cyc1_rx_termination", "TERMINATION_RT_50_OHM_CAL"},
          {"rzq0_cyc2_rx_termination", "TERMINATION_RT_50_OHM_CAL"}}},
        {"a port without a cycle, an RZQ id out of range: nothing",
         {{true, 0, 4, "IO_STANDARD_IOSTD_SSTL12", "TERMINATION_RT_50_OHM_CAL"},
          {false, 2, 0, "IO_STANDARD_IOSTD_SSTL12", "TERMINATION_SERIES_34_OHM_CAL"}},
         {}},
        {"a buffer without standard and termination leaves the OFF values",
         {{true, 0, 0, nullptr, nullptr}},
         {}},
    };
    for (const SETTINGS_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        COMP_BENCH b;
        b.rzq_buffer();
        // Both cycle lists are the same, so a port number leads to the same cycle for input and
        // output buffers.
        CDB_ATOM_NODE* byte = b.byte(cycles, cycles);
        for (const BUFFER& buffer : c.buffers) {
            std::map<std::string, std::string> p = {{"rzq_id", std::to_string(buffer.rzq_id)}};
            if (buffer.standard != nullptr)
                p["IO_STANDARD"] = buffer.standard;
            if (buffer.termination != nullptr)
                p["TERMINATION"] = buffer.termination;
            if (buffer.input)
                b.ibuf_on(byte, buffer.port, p);
            else
                b.obuf_on(byte, buffer.port, p);
        }
        b.run();
        EXPECT_EQ(b.calibration(), l_expected(c.changed));
        EXPECT_EQ(b.value("x0/xiocompblock", "powerdown_mode"), "FALSE");
    }
}

TEST_F(IO96B_COMPBLOCK, ABufferOnAnAtomThatIsNoByteContributesNothing)
{
    COMP_BENCH b;
    b.rzq_buffer();
    // This atom has a valid cycle for port 0 but no byte location, so the location alone explains
    // why the buffer has no effect.
    CDB_ATOM_NODE* other = b.add(CDB_ATOM_GENERIC_ENUM, {{"rzq_rx_cycles", "0:0"}});
    b.ibuf_on(other, 0, {{"rzq_id", "0"}, {"IO_STANDARD", "IO_STANDARD_IOSTD_SSTL12"}});
    b.run();
    EXPECT_EQ(b.calibration(), l_expected());
}

TEST_F(IO96B_COMPBLOCK, AByteInsideABlackboxIsAskedAboutItsOwnPort)
{
    // The input buffer drives a blackbox whose boundary continues to the byte's port 2 (cycle
    // 1); the blackbox's own terminal has index 0, whose cycle would be 0.
    COMP_BENCH b;
    b.rzq_buffer();
    CDB_ATOM_BLACKBOX* wrap = b.design.add_blackbox("wrap");
    CDB_ATOM_NODE* boundary = b.design.add_port("in", wrap);
    // The byte is made inside the blackbox and is not added to the configuration, so the step must
    // find it by following the buffer's connection.
    CDB_ATOM_NODE* byte = b.design.add_atom(CDB_ATOM_GENERIC_ENUM, "byte", wrap);
    std::string why;
    ASSERT_TRUE(b.design.set_parameter(byte, "rzq_rx_cycles", "0:0,2:1", &why)) << why;
    byte->set_location(DEV_ELEMENT_BYTE, 0);
    // Terminal 0 of the blackbox leads to the boundary port, and the next connection leads from
    // there to the byte's input 2.
    b.design.bind_input(wrap, DB_IPORT_DATAA, 0, boundary);
    b.design.connect(boundary, DB_OPORT_BOUNDARY_OUT, 0, byte, DB_IPORT_DATAA, 2);
    CDB_ATOM_NODE* ibuf =
        b.add(CDB_ATOM_IO_IBUF_ENUM, {{"rzq_id", "0"}, {"IO_STANDARD", "IO_STANDARD_IOSTD_SSTL12"}});
    b.design.connect(ibuf, DB_OPORT_BUF_OUT, 0, wrap, DB_IPORT_DATAA, 0);
    b.run();
    // Port 2 has cycle 1, hence cyc2. Using the blackbox's terminal index 0 would have set
    // rzq0_cyc1_io_standard instead.
    EXPECT_EQ(b.calibration(), l_expected({{"rzq0_cyc2_io_standard", "IO_STANDARD_IOSTD_SSTL12"}}));
}

TEST_F(IO96B_COMPBLOCK, TheRzqTestOfANullAtomIsAnInternalError)
{
    try {
        STEPS::is_rzq_buf(nullptr);
        FAIL() << "no internal error";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        // The error text is just the name of the pointer that was null.
        EXPECT_EQ(e.text(), "ibuf");
    }
}

TEST_F(IO96B_COMPBLOCK, ABankWithoutItsCompensationBlockIsAnInternalErrorNamingThePath)
{
    // The second argument builds a bank without the compensation block, so the step's lookup of
    // its path must fail.
    COMP_BENCH b(sim::io96b_mux_params{}, false);
    b.finish();
    b.rzq_buffer();
    try {
        b.run();
        FAIL() << "no internal error";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.text(), "no block 'x0/xiocompblock' below the configuration io96_0");
    }
}

TEST_F(IO96B_COMPBLOCK, TheMipiCorrectionChangesOnlyDifferentialMipiInputs)
{
    struct CASE {
        const char* standard;
        const char* rx;
        const char* rx_after;
        const char* tx_after;
    };
    // The rows vary one condition at a time: SLVS or DPHY together with RT_DIFF is corrected, SLVS
    // with a calibrated 50 ohm termination is not, and RT_DIFF with LVDS is not.
    for (const CASE& c : {CASE{"IO_STANDARD_IOSTD_SLVS", "TERMINATION_RT_DIFF", "TERMINATION_RT_OFF",
                               "TERMINATION_SERIES_45_OHM_CAL"},
                          CASE{"IO_STANDARD_IOSTD_DPHY", "TERMINATION_RT_DIFF", "TERMINATION_RT_OFF",
                               "TERMINATION_SERIES_45_OHM_CAL"},
                          CASE{"IO_STANDARD_IOSTD_SLVS", "TERMINATION_RT_50_OHM_CAL", "TERMINATION_RT_50_OHM_CAL",
                               "TERMINATION_SERIES_OFF"},
                          CASE{"IO_STANDARD_IOSTD_LVDS", "TERMINATION_RT_DIFF", "TERMINATION_RT_DIFF",
                               "TERMINATION_SERIES_OFF"}}) {
        SCOPED_TRACE(std::string(c.standard) + " " + c.rx);
        // Both terminations are changed in place, so they are copied into local strings that the
        // call can modify and the checks can read.
        std::string rx = c.rx;
        std::string tx = "TERMINATION_SERIES_OFF";
        STEPS::modify_mipi_oct_type(c.standard, rx, tx);
        EXPECT_EQ(rx, c.rx_after);
        EXPECT_EQ(tx, c.tx_after);
    }
}

} // namespace
