/*
 * Checks the conversions between enum values, their names and their symbols for input ports,
 * output ports, atom types, atom basic types and device elements. Each of these enums has its own
 * symbol namespace, numbered 8 to 12 in that order, and a name counts only within its own. Some
 * tests compare chosen names with literal numbers, while the round-trip test expands the .def
 * tables and so covers every row, including rows added later. The remaining tests cover the second
 * text form of a value and input that matches no row. The tests share no state and can run in any
 * order.
 */
#include <cdb/cdb_atom_catalogue.h>
#include <dsym/dsym.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The name is spelled as dsym_string_to_enum expects it: port names carry their DB_IPORT_ or
// DB_OPORT_ prefix, while atom types, basic types and elements are bare, as in "IOPLL".
struct NUMBERED {
    const char* name;
    unsigned number;
};

// E cannot be deduced from the arguments, so the caller names it, and it decides which table is
// searched: "IO_IBUF" is 203 as a basic type but 646 as an element.
template <typename E>
void l_expect_numbered(const NUMBERED* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(rows[i].name);
        const std::optional<E> value = dsym_string_to_enum<E>(rows[i].name);
        // The assertion guards the dereference below. A failure leaves only this helper, so the
        // remaining rows of that table are skipped while the calling test goes on to the next
        // table.
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(unsigned(*value), rows[i].number);
    }
}

TEST(Dsym, TheNumbersThePlugInsUse)
{
    const NUMBERED inputs[] = {
        {"DB_IPORT_REFCLK", 3164}, {"DB_IPORT_PLL_CASCADE_IN", 14272}, {"DB_IPORT_CORE_REFCLK", 14261},
        {"DB_IPORT_ZDB_FBCLK_IN", 14282}, {"DB_IPORT_REFCLK_PIN_IN", 774}, {"DB_IPORT_OBUF_IN", 9},
        {"DB_IPORT_BUF_IN", 10}, {"DB_IPORT_DATAA", 12}, {"DB_IPORT_PAD_IN", 25},
        {"DB_IPORT_IOPLL_PERMIT_CAL", 3060}, {"DB_IPORT_IOPLL_AUX_CLKIN", 3269},
        {"DB_IPORT_LOGICAL_PLL_CORE_REFCLK", 21581}, {"DB_IPORT_REFCLK_CHAIN_DOWN_IN", 14331},
        {"DB_IPORT_REFCLK_CHAIN_UP_IN", 14346}, {"DB_IPORT_REFCLK0_PAIR_IN1", 14332},
        {"DB_IPORT_REFCLK0_SIDE_IN0", 14333}, {"DB_IPORT_REFCLK0_SIDE_IN1", 14334},
        {"DB_IPORT_REFCLK0_PAIR_IN0", 14335}, {"DB_IPORT_REFCLK1_IN0", 14336}, {"DB_IPORT_REFCLK3_IN1", 14341},
    };
    l_expect_numbered<DB_INPUT_PORT_TYPE>(inputs, std::size(inputs));
    // Output ports are numbered apart from input ports, so 9 is DB_OPORT_COMBOUT here and
    // DB_IPORT_OBUF_IN above.
    const NUMBERED outputs[] = {
        {"DB_OPORT_COMBOUT", 9}, {"DB_OPORT_BUF_OUT", 114}, {"DB_OPORT_BUF_OUTBAR", 115}, {"DB_OPORT_PAD_OUT", 116},
        {"DB_OPORT_REFCLK_CLKOUT", 388}, {"DB_OPORT_IOPLL_PHOUT", 4359}, {"DB_OPORT_IOPLL_LOADEN", 4388},
        {"DB_OPORT_IOPLL_OUTCLK", 4550}, {"DB_OPORT_IOPLL_EXTCLK", 14856}, {"DB_OPORT_IOPLL_AUX_CLKOUT", 14857},
        {"DB_OPORT_IOPLL_LVDS_CLK", 14862}, {"DB_OPORT_PLL_CASCADE_OUT", 14863},
        {"DB_OPORT_REFCLK_CHAIN_DOWN_OUT", 14942}, {"DB_OPORT_REFCLK0_PAIR_OUT0", 14943},
        {"DB_OPORT_REFCLK0_SIDE_OUT0", 14944}, {"DB_OPORT_REFCLK0_SIDE_OUT1", 14945},
        {"DB_OPORT_REFCLK0_PAIR_OUT1", 14946}, {"DB_OPORT_REFCLK1_OUT0", 14947}, {"DB_OPORT_REFCLK3_OUT1", 14952},
        {"DB_OPORT_REFCLK_CHAIN_UP_OUT", 14953}, {"DB_OPORT_TILE_LANE_CLK0", 15185},
        {"DB_OPORT_TILE_LANE_CLK3", 15188}, {"DB_OPORT_LVDS_TREE_CLKOUT", 17145},
    };
    l_expect_numbered<DB_OUTPUT_PORT_TYPE>(outputs, std::size(outputs));
    const NUMBERED types[] = {
        {"PORT", 2}, {"SOLVANY_LOGICAL_PLL", 4}, {"TAMBERLIN_IOPLL", 101}, {"LCELL_COMB", 210},
        {"REFCLK_INPUT", 233}, {"SOLVANY_IOPLL", 256},
    };
    l_expect_numbered<CDB_ATOM_TYPE>(types, std::size(types));
    const NUMBERED basic_types[] = {{"BLACKBOX", 2}, {"IOPLL", 199}, {"IO_IBUF", 203}};
    l_expect_numbered<CDB_ATOM_BASIC_TYPE>(basic_types, std::size(basic_types));
    const NUMBERED elements[] = {
        {"IO_PAD", 162}, {"IO_IBUF", 646}, {"IO_OBUF", 647}, {"DIFF_IO_PAD", 649}, {"OBUF_RE", 903},
        {"IBUF_RE", 905}, {"IOPLL", 1381}, {"IO_TILE_A", 1391}, {"IO48_TILE", 1393}, {"IO_TILE_B", 1394},
        {"REFCLK", 1535}, {"IO_TILE_C", 1838}, {"IO_TILE_D", 1840}, {"IO96", 2967}, {"MPFE", 3295},
    };
    l_expect_numbered<DEV_ELEMENT_ENUM>(elements, std::size(elements));
    // The compiled enumerators must agree with the numbers found by name, since code may reach a
    // kind either way.
    EXPECT_EQ(DEV_ELEMENT_IOPLL, 1381);
    EXPECT_EQ(DB_IPORT_REFCLK, 3164u);
    EXPECT_EQ(CDB_ATOM_SOLVANY_LOGICAL_PLL_ENUM, 4);
    EXPECT_EQ(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, 101);
    EXPECT_EQ(CDB_ATOM_SOLVANY_IOPLL_ENUM, 256);
}

// Only the presence of these names is checked, not their numbers, so they may be renumbered
// without breaking this test.
TEST(Dsym, NamesThePlugInsLookUpResolveInTheirNamespaces)
{
    for (const char* name : {"DB_IPORT_REF_CLK0", "DB_IPORT_REF_CLK1", "DB_IPORT_REF_CLK_SWITCH_N", "DB_IPORT_PERMIT_CAL",
                             "DB_IPORT_CAL_BUS_ADDRESS", "DB_IPORT_CAL_BUS_CLK", "DB_IPORT_CAL_BUS_READ",
                             "DB_IPORT_CAL_BUS_RST_N", "DB_IPORT_CAL_BUS_WRITE", "DB_IPORT_CAL_BUS_WRITEDATA",
                             "DB_IPORT_PHYCTRL_PLL_LOCK", "DB_IPORT_PHY_TRAINRESET", "DB_IPORT_BTM_CLK_BIDIR_IN",
                             "DB_IPORT_TP_CLK_BIDIR_IN", "DB_IPORT_SELF_CLK_IN"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(dsym_symbol_to_enum<DB_INPUT_PORT_TYPE>(ZSYM::use(8, name)).has_value());
    }
    for (const char* name : {"DB_OPORT_OUT_CLK", "DB_OPORT_VCO_CLK", "DB_OPORT_OUT_CLK_PERIPH0",
                             "DB_OPORT_OUT_CLK_PERIPH1", "DB_OPORT_OUT_CLK_EXTERNAL0", "DB_OPORT_OUT_CLK_EXTERNAL1",
                             "DB_OPORT_VCO_CLK_PERIPH", "DB_OPORT_OUT_CLK_CASCADE", "DB_OPORT_SELF_CLK_OUT",
                             "DB_OPORT_LOCK", "DB_OPORT_PHYCTRL_TRAINRESET", "DB_OPORT_BTM_CLK_BIDIR_OUT",
                             "DB_OPORT_TP_CLK_BIDIR_OUT"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(dsym_symbol_to_enum<DB_OUTPUT_PORT_TYPE>(ZSYM::use(9, name)).has_value());
    }
    EXPECT_TRUE(dsym_symbol_to_enum<CDB_ATOM_TYPE>(ZSYM::use(10, "ORDANE_PH2_IOPLL")).has_value());
    EXPECT_TRUE(dsym_symbol_to_enum<CDB_ATOM_TYPE>(ZSYM::use(10, "ORDANE_BYTE")).has_value());
    EXPECT_TRUE(dsym_symbol_to_enum<CDB_ATOM_BASIC_TYPE>(ZSYM::use(11, "REFTREE_BAL")).has_value());
    EXPECT_TRUE(dsym_symbol_to_enum<CDB_ATOM_BASIC_TYPE>(ZSYM::use(11, "BYTE_CONTROL")).has_value());
    // The byte and its controller: atom types "ORDANE_BYTE" and "ORDANE_BYTE_CONTROL" of the basic
    // types "BYTE" and "BYTE_CONTROL", the names the IO96B atom set uses.
    EXPECT_EQ(cdb_get_atom_type_info(CDB_ATOM_ORDANE_BYTE_ENUM)->basic_type, CDB_ATOM_BASIC_TYPE_BYTE);
    EXPECT_EQ(cdb_get_atom_type_info(CDB_ATOM_ORDANE_BYTE_CONTROL_ENUM)->basic_type, CDB_ATOM_BASIC_TYPE_BYTE_CONTROL);
    // An atom type name is not a basic type name: the same text resolves in namespace 10 above and
    // must not resolve in 11.
    EXPECT_FALSE(dsym_symbol_to_enum<CDB_ATOM_BASIC_TYPE>(ZSYM::use(11, "ORDANE_BYTE")).has_value());
    for (const char* name : {"REFTREE_BAL", "REFTREE_BAL_INPUT", "REFTREE_BAL_OUTPUT", "IOPLL", "IO96_RE"})
        EXPECT_TRUE(dsym_symbol_to_enum<DEV_ELEMENT_ENUM>(ZSYM::use(12, name)).has_value()) << name;
    // The optional is compared with the value directly. An empty one is unequal to any value, so a
    // failed lookup fails the check without being dereferenced.
    EXPECT_EQ(dsym_symbol_to_enum<DEV_ELEMENT_ENUM>(ZSYM::use(12, "IOPLL")), DEV_ELEMENT_IOPLL);
    // Named kinds are kinds of their own: the phase-2 ports are not the fixed-form numbers.
    EXPECT_NE(DB_IPORT_REF_CLK0, DB_IPORT_REFCLK);
    EXPECT_NE(DB_OPORT_OUT_CLK_EXTERNAL0, DB_OPORT_IOPLL_EXTCLK);
    EXPECT_NE(DB_OPORT_OUT_CLK_CASCADE, DB_OPORT_PLL_CASCADE_OUT);
    EXPECT_NE(DB_IPORT_PERMIT_CAL, DB_IPORT_IOPLL_PERMIT_CAL);
}

// The two arrays run in parallel: names[i] and numbers[i] must come from the same row. name_space
// must be the one that belongs to E, otherwise the symbol comparison fails.
template <typename E>
void l_expect_round_trips(unsigned name_space, const char* const* names, const unsigned* numbers, size_t count)
{
    std::set<unsigned> seen;
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(names[i]);
        // insert() reports false in second when the number is already in the set, so the later of
        // two rows with equal numbers is the one named in the failure. The set lives for one call,
        // so different tables may reuse a number.
        EXPECT_TRUE(seen.insert(numbers[i]).second) << "number given twice";
        const E value = static_cast<E>(numbers[i]);
        // The maximum is an exclusive bound: a row numbered at or above it fails here.
        EXPECT_LT(numbers[i], unsigned(dsym_get_max_enum<E>()));
        EXPECT_EQ(dsym_enum_to_string(value), names[i]);
        const ZSYM symbol = dsym_enum_to_symbol(value);
        EXPECT_EQ(symbol, ZSYM::use(name_space, names[i]));
        EXPECT_EQ(dsym_symbol_to_enum<E>(symbol), value);
        EXPECT_EQ(dsym_string_to_enum<E>(names[i]), value);
    }
}

TEST(Dsym, EveryRowRoundTripsAndNoNumberIsGivenTwice)
{
    {
        // The table is included twice, first with X turning each row into its quoted name, then
        // into its number. Both passes read the same rows in the same order, which keeps the
        // arrays parallel. X is undefined after each pass because the next one defines it
        // differently.
        const char* names[] = {
#define X(NAME, NUMBER) #NAME,
#include <cdb/db_input_port_type.def>
#undef X
        };
        const unsigned numbers[] = {
#define X(NAME, NUMBER) NUMBER,
#include <cdb/db_input_port_type.def>
#undef X
        };
        l_expect_round_trips<DB_INPUT_PORT_TYPE>(8, names, numbers, std::size(names));
    }
    {
        const char* names[] = {
#define X(NAME, NUMBER) #NAME,
#include <cdb/db_output_port_type.def>
#undef X
        };
        const unsigned numbers[] = {
#define X(NAME, NUMBER) NUMBER,
#include <cdb/db_output_port_type.def>
#undef X
        };
        l_expect_round_trips<DB_OUTPUT_PORT_TYPE>(9, names, numbers, std::size(names));
    }
    {
        // The rows hold the bare name, such as TAMBERLIN_IOPLL, without the CDB_ATOM_ prefix and
        // _ENUM suffix of the enumerator.
        const char* names[] = {
#define X(NAME, NUMBER) #NAME,
#include <cdb/cdb_atom_type.def>
#undef X
        };
        const unsigned numbers[] = {
#define X(NAME, NUMBER) NUMBER,
#include <cdb/cdb_atom_type.def>
#undef X
        };
        l_expect_round_trips<CDB_ATOM_TYPE>(10, names, numbers, std::size(names));
    }
    {
        const char* names[] = {
#define X(NAME, NUMBER) #NAME,
#include <cdb/cdb_atom_basic_type.def>
#undef X
        };
        const unsigned numbers[] = {
#define X(NAME, NUMBER) NUMBER,
#include <cdb/cdb_atom_basic_type.def>
#undef X
        };
        l_expect_round_trips<CDB_ATOM_BASIC_TYPE>(11, names, numbers, std::size(names));
    }
    {
        const char* names[] = {
#define X(NAME, NUMBER) #NAME,
#include <dev/dev_element.def>
#undef X
        };
        const unsigned numbers[] = {
#define X(NAME, NUMBER) NUMBER,
#include <dev/dev_element.def>
#undef X
        };
        l_expect_round_trips<DEV_ELEMENT_ENUM>(12, names, numbers, std::size(names));
    }
}

// Representation 1 adds what the enumerator has around the row name: IOPLL becomes
// DEV_ELEMENT_IOPLL, and atom types gain both a prefix and a suffix. Port rows already hold the
// full name. Leaving the argument out gives the bare row name, as 0 does.
TEST(Dsym, RepresentationOneIsTheNameInCode)
{
    EXPECT_EQ(dsym_enum_to_string(DB_IPORT_REFCLK, 1), "DB_IPORT_REFCLK");
    EXPECT_EQ(dsym_enum_to_string(DEV_ELEMENT_IOPLL, 1), "DEV_ELEMENT_IOPLL");
    EXPECT_EQ(dsym_enum_to_string(DEV_ELEMENT_IOPLL, 0), "IOPLL");
    EXPECT_EQ(dsym_enum_to_string(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, 1), "CDB_ATOM_TAMBERLIN_IOPLL_ENUM");
    EXPECT_EQ(dsym_enum_to_string(CDB_ATOM_TAMBERLIN_IOPLL_ENUM), "TAMBERLIN_IOPLL");
    EXPECT_EQ(dsym_enum_to_string(CDB_ATOM_BASIC_TYPE_REFTREE_BAL, 1), "CDB_ATOM_BASIC_TYPE_REFTREE_BAL");
}

TEST(Dsym, WhatIsNoRowConvertsToNothing)
{
    EXPECT_FALSE(dsym_string_to_enum<DB_INPUT_PORT_TYPE>("DB_IPORT_NO_SUCH_PORT").has_value());
    EXPECT_FALSE(dsym_string_to_enum<DB_INPUT_PORT_TYPE>(nullptr).has_value());
    EXPECT_FALSE(dsym_string_to_enum<DB_INPUT_PORT_TYPE>("db_iport_refclk").has_value());   // names match exactly
    EXPECT_FALSE(dsym_symbol_to_enum<DB_INPUT_PORT_TYPE>(ZSYM()).has_value());
    // A symbol of another namespace is no row, even with the right text.
    EXPECT_FALSE(dsym_symbol_to_enum<DB_INPUT_PORT_TYPE>(ZSYM::use(9, "DB_IPORT_REFCLK")).has_value());
    EXPECT_FALSE(dsym_symbol_to_enum<DEV_ELEMENT_ENUM>(ZSYM::use(11, "IOPLL")).has_value());
    // For a number without a row the two conversions differ: the symbol is null, but the string is
    // the decimal number, so only the symbol shows that the row is missing.
    EXPECT_TRUE(dsym_enum_to_symbol(DB_INPUT_PORT_TYPE(3)).is_null());
    EXPECT_EQ(dsym_enum_to_string(DB_INPUT_PORT_TYPE(3)), "3");
    // The sentinels and the invalid element kind are no rows.
    EXPECT_TRUE(dsym_enum_to_symbol(dsym_get_max_enum<DB_INPUT_PORT_TYPE>()).is_null());
    EXPECT_TRUE(dsym_enum_to_symbol(DEV_ELEMENT_INVALID).is_null());
    EXPECT_FALSE(dsym_string_to_enum<DEV_ELEMENT_ENUM>("INVALID").has_value());
}

} // namespace
