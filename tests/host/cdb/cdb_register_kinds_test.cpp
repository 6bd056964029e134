// The register, termination and clock-burst atoms: their kinds, modal kinds, basic types and the
// I/O-register tests of the atom utilities; and the output buffer of a pad.
#include "test_netlist.h"

#include <cdb/cdb_atom_catalogue.h>
#include <cdb/cdb_atom_netlist_edit.h>
#include <cut/cut_atom_io.h>
#include <cut/cut_atom_util.h>
#include <dsym/dsym.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using cdb_test::make_atom;

// One row holds the expected answers for one atom type. The flags are compared one to one with the
// atom's own tests, so a new type needs only a new row in the table.
struct REGISTER_CASE {
    CDB_ATOM_TYPE type;
    const char* basic_type;   // the symbol text of the basic type
    bool ff, ddio_in, ddio_out, termination, clk_burst;
    // One column feeds two checks: is_modal() must be true exactly when this is not 0, and
    // get_modal_kind() must return the number itself, so 396 means modal with kind 396.
    unsigned modal_kind;      // 0: not modal
    // In the rows below, periphery is true exactly when one of the other two is, and the
    // output-enable register counts as an output register.
    bool periphery, periphery_input, periphery_output;
};

TEST(RegisterAtoms, KindsModalKindsAndTheIoRegisterTests)
{
    const REGISTER_CASE cases[] = {
        // type                         basic          ff     din    dout   term   burst  modal periph in     out
        {CDB_ATOM_FF_ENUM,           "FF",          true,  false, false, false, false, 0,   false, false, false},
        {CDB_ATOM_IO_INPUT_FF_ENUM,  "FF",          true,  false, false, false, false, 396, true,  true,  false},
        {CDB_ATOM_IO_OUTPUT_FF_ENUM, "FF",          true,  false, false, false, false, 397, true,  false, true},
        {CDB_ATOM_IO_OE_FF_ENUM,     "FF",          true,  false, false, false, false, 398, true,  false, true},
        {CDB_ATOM_DDIO_IN_ENUM,      "DDIO_IN",     false, true,  false, false, false, 0,   false, false, false},
        {CDB_ATOM_DDIO_OUT_ENUM,     "DDIO_OUT",    false, false, true,  false, false, 0,   false, false, false},
        {CDB_ATOM_TERMINATION_ENUM,  "TERMINATION", false, false, false, true,  false, 0,   false, false, false},
        {CDB_ATOM_CLK_BURST_ENUM,    "CLK_BURST",   false, false, false, false, true,  0,   false, false, false},
        // An atom of another kind is no register at all.
        {CDB_ATOM_IO_OBUF_ENUM,      "IO_OBUF",     false, false, false, false, false, 0,   false, false, false},
    };
    CDB_ATOM_NETLIST top;
    for (const REGISTER_CASE& c : cases) {
        // Four rows share the basic type "FF", so the type number is appended to tell them apart
        // in a failure message.
        SCOPED_TRACE(c.basic_type + std::to_string(c.type));
        const CDB_ATOM_NODE* atom = make_atom(&top, c.type, "r" + std::to_string(c.type));
        EXPECT_EQ(dsym_enum_to_symbol(atom->get_basic_type()).name(), c.basic_type);
        EXPECT_EQ(atom->is_ff(), c.ff);
        EXPECT_EQ(atom->is_ddio_in(), c.ddio_in);
        EXPECT_EQ(atom->is_ddio_out(), c.ddio_out);
        EXPECT_EQ(atom->is_termination(), c.termination);
        EXPECT_EQ(atom->is_clk_burst(), c.clk_burst);
        EXPECT_EQ(atom->is_modal(), c.modal_kind != 0);
        EXPECT_EQ(unsigned(atom->get_modal_kind()), c.modal_kind);
        EXPECT_EQ(CUT_ATOM_UTIL::is_periphery_ff(atom), c.periphery);
        EXPECT_EQ(CUT_ATOM_UTIL::is_periphery_input_ff(atom), c.periphery_input);
        EXPECT_EQ(CUT_ATOM_UTIL::is_periphery_output_ff(atom), c.periphery_output);
    }
    // The three periphery tests must answer false for a null atom rather than dereference it.
    EXPECT_FALSE(CUT_ATOM_UTIL::is_periphery_ff(nullptr));
    EXPECT_FALSE(CUT_ATOM_UTIL::is_periphery_input_ff(nullptr));
    EXPECT_FALSE(CUT_ATOM_UTIL::is_periphery_output_ff(nullptr));
}

TEST(RegisterAtoms, TerminalsTheIoConfigurationMapsAddress)
{
    CDB_ATOM_NETLIST top;
    const CDB_ATOM_NODE* ff = make_atom(&top, CDB_ATOM_IO_INPUT_FF_ENUM, "ff");
    // Ports are addressed by raw number through a cast, so the check holds for the numbers
    // themselves, whatever the enumerators are called. Index 0 asks for the first terminal of each
    // port, which must exist although this test connects nothing.
    for (unsigned port : {20u, 7u, 8u, 6u, 30u})
        EXPECT_NE(ff->get_input_term_by_type(DB_INPUT_PORT_TYPE(port), 0), nullptr) << port;
    EXPECT_NE(ff->get_output_term_by_type(DB_OUTPUT_PORT_TYPE(10), 0), nullptr);
    const CDB_ATOM_NODE* ddio_in = make_atom(&top, CDB_ATOM_DDIO_IN_ENUM, "din");
    for (unsigned port : {20u, 7u, 8u, 73u, 74u})
        EXPECT_NE(ddio_in->get_input_term_by_type(DB_INPUT_PORT_TYPE(port), 0), nullptr) << port;
    for (unsigned port : {514u, 513u})
        EXPECT_NE(ddio_in->get_output_term_by_type(DB_OUTPUT_PORT_TYPE(port), 0), nullptr) << port;
    const CDB_ATOM_NODE* ddio_out = make_atom(&top, CDB_ATOM_DDIO_OUT_ENUM, "dout");
    // The numbers 7, 8, 73 and 74 are asked of both DDIO kinds, while 20 is expected only on the
    // input kind and the input register above.
    for (unsigned port : {7u, 8u, 73u, 74u, 559u, 558u})
        EXPECT_NE(ddio_out->get_input_term_by_type(DB_INPUT_PORT_TYPE(port), 0), nullptr) << port;
    EXPECT_NE(ddio_out->get_output_term_by_type(DB_OUTPUT_PORT_TYPE(3), 0), nullptr);
    const CDB_ATOM_NODE* term = make_atom(&top, CDB_ATOM_TERMINATION_ENUM, "oct");
    EXPECT_NE(term->get_input_term_by_type(DB_INPUT_PORT_TYPE(14512), 0), nullptr);
    EXPECT_NE(term->get_output_term_by_type(DB_OUTPUT_PORT_TYPE(15170), 0), nullptr);
    const CDB_ATOM_NODE* burst = make_atom(&top, CDB_ATOM_CLK_BURST_ENUM, "burst");
    for (unsigned port : {3622u, 179u})
        EXPECT_NE(burst->get_input_term_by_type(DB_INPUT_PORT_TYPE(port), 0), nullptr) << port;
}

// The steps build on one netlist and their order matters: the pad is first undriven, then driven
// by obuf alone, then shares obuf with a second pad.
TEST(RegisterAtoms, TheOutputBufferOfAPadAndWhenItIsAmbiguous)
{
    CDB_ATOM_NETLIST top;
    CDB_ATOM_NODE* obuf = make_atom(&top, CDB_ATOM_IO_OBUF_ENUM, "obuf");
    CDB_ATOM_NODE* pad = make_atom(&top, CDB_ATOM_IO_PAD_ENUM, "pad");
    CDB_ATOM_NODE* lonely = make_atom(&top, CDB_ATOM_IO_PAD_ENUM, "lonely");
    // Starts as true so that the first EXPECT_FALSE proves the call writes the flag even when it
    // returns null.
    bool flag = true;
    EXPECT_EQ(CUT_ATOM_IO::get_output_buffer(pad, &flag), nullptr);   // undriven
    EXPECT_FALSE(flag);
    cdb_connect(obuf->get_output_term_by_type(DB_OPORT_BUF_OUT, 0), pad->get_input_term_by_type(DB_IPORT_PAD_IN, 0));
    EXPECT_EQ(CUT_ATOM_IO::get_output_buffer(pad, &flag), obuf);
    EXPECT_FALSE(flag);
    // The flag is optional: a null pointer must still give the buffer.
    EXPECT_EQ(CUT_ATOM_IO::get_output_buffer(pad, nullptr), obuf);
    EXPECT_EQ(CUT_ATOM_IO::get_output_buffer(obuf, &flag), nullptr);   // no pad
    EXPECT_EQ(CUT_ATOM_IO::get_output_buffer(nullptr, &flag), nullptr);
    // One buffer feeding two pads: still that buffer, but ambiguous.
    cdb_connect(obuf->get_output_term_by_type(DB_OPORT_BUF_OUT, 0), lonely->get_input_term_by_type(DB_IPORT_PAD_IN, 0));
    // The question is again about pad, whose own driver has not changed. The flag turns true
    // because obuf now feeds lonely as well.
    EXPECT_EQ(CUT_ATOM_IO::get_output_buffer(pad, &flag), obuf);
    EXPECT_TRUE(flag);
    // A pad driven by something that is no output buffer has none.
    CDB_ATOM_NODE* ff = make_atom(&top, CDB_ATOM_IO_OUTPUT_FF_ENUM, "ff");
    // The driver counts as a periphery output register in the table above, yet it is not an output
    // buffer, so the pad has none.
    CDB_ATOM_NODE* direct = make_atom(&top, CDB_ATOM_IO_PAD_ENUM, "direct");
    cdb_connect(ff->get_output_term_by_type(DB_OPORT_REG_OUT, 0), direct->get_input_term_by_type(DB_IPORT_PAD_IN, 0));
    EXPECT_EQ(CUT_ATOM_IO::get_output_buffer(direct, &flag), nullptr);
    // The flag was left true by the shared buffer, so this shows that a null result resets it.
    EXPECT_FALSE(flag);
}

} // namespace
