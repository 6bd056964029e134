// The translator's built-in translations, its registrations and the header helpers.
#include "pcc_test_support.h"

#include "sim/journal.h"

namespace {

// Checks how device elements, atom basic types and ports are turned into symbols, first by the
// built-in rules and then with registrations laid over them. The translator is a process-wide
// singleton, so the fixture drops registrations before and after every test and also empties the
// journal at the start. A port translation is a pair, the type whose locations carry the port and
// the port's symbol there. Tests ask the translator directly and also through the PCC helpers,
// which must agree with it.
class PccTranslator : public ::testing::Test {
protected:
    PccTranslator()
    {
        PCC_TRANSLATOR::get().clear_registrations();
        sim::journal().reset();
    }
    ~PccTranslator() override { PCC_TRANSLATOR::get().clear_registrations(); }

    PCC_TRANSLATOR& t = PCC_TRANSLATOR::get();
    const FPP_SYMBOL iopll = FPP_SYMBOL("IOPLL");
};

TEST_F(PccTranslator, ElementKindsAndBasicTypesAreTheirNames)
{
    const struct {
        DEV_ELEMENT_ENUM element;
        const char* symbol;
    } elements[] = {
        {DEV_ELEMENT_IOPLL, "IOPLL"},
        {DEV_ELEMENT_IO_IBUF, "IO_IBUF"},
        {DEV_ELEMENT_IO_OBUF, "IO_OBUF"},
        {DEV_ELEMENT_IO_PAD, "IO_PAD"},
        {DEV_ELEMENT_REFCLK, "REFCLK"},
        {DEV_ELEMENT_ENUM(4999), "4999"},   // a kind without a name
        {DEV_ELEMENT_INVALID, ""},
    };
    for (const auto& e : elements) {
        // Names the failing row, since every pass of the loop shares the same expectation lines.
        SCOPED_TRACE(e.symbol);
        EXPECT_EQ(t.symbol(e.element).text(), e.symbol);
        EXPECT_EQ(PCC::trans<DEV_ELEMENT_ENUM>(e.element).text(), e.symbol);
        if (e.element != DEV_ELEMENT_INVALID) {
            // The way back must give the same kind. This holds for 4999 too, so a symbol made only
            // of digits is read back as a number.
            EXPECT_EQ(t.element(t.symbol(e.element)), e.element);
        }
    }
    // An unknown type gives the invalid element and not an error, so callers have to check for it.
    EXPECT_EQ(t.element(FPP_SYMBOL("NO_SUCH_TYPE")), DEV_ELEMENT_INVALID);
    EXPECT_EQ(t.element(FPP_SYMBOL()), DEV_ELEMENT_INVALID);

    EXPECT_EQ(t.symbol(CDB_ATOM_BASIC_TYPE_IOPLL).text(), "IOPLL");
    EXPECT_EQ(t.symbol(CDB_ATOM_BASIC_TYPE_IO_IBUF).text(), "IO_IBUF");
    EXPECT_EQ(PCC::trans<CDB_ATOM_BASIC_TYPE>(CDB_ATOM_BASIC_TYPE_IO_PAD).text(), "IO_PAD");
    // The cells of an element's atoms have the type of its locations.
    EXPECT_EQ(t.symbol(CDB_ATOM_BASIC_TYPE_IOPLL), t.symbol(DEV_ELEMENT_IOPLL));
}

// Index 0 adds no suffix; from index 1 on the number follows in brackets, so index 3 of the
// reference clock is IPORT_REFCLK[3].
TEST_F(PccTranslator, PortsAreTheirNamesWithoutThePrefixAndIndexedFromOne)
{
    EXPECT_EQ(t.port_symbol(DB_IPORT_REFCLK, 0).text(), "IPORT_REFCLK");
    EXPECT_EQ(t.port_symbol(DB_IPORT_REFCLK, 3).text(), "IPORT_REFCLK[3]");
    EXPECT_EQ(t.port_symbol(DB_IPORT_ZDB_FBCLK_IN, 0).text(), "IPORT_ZDB_FBCLK_IN");
    EXPECT_EQ(t.port_symbol(DB_OPORT_IOPLL_EXTCLK, 1).text(), "OPORT_IOPLL_EXTCLK[1]");
    // The symbol is not always the enumerator's spelling: DB_OPORT_BUF_OUT becomes
    // OPORT_BUFFEROUT.
    EXPECT_EQ(t.port_symbol(DB_OPORT_BUF_OUT, 0).text(), "OPORT_BUFFEROUT");
    EXPECT_EQ(t.port_symbol(DB_OPORT_BUF_OUT, 2).text(), "OPORT_BUFFEROUT[2]");
    // A port value without a name falls back to its number, and the index suffix still applies.
    EXPECT_EQ(t.port_symbol(DB_INPUT_PORT_TYPE(65000), 0).text(), "IPORT_65000");
    EXPECT_EQ(t.port_symbol(DB_OUTPUT_PORT_TYPE(65000), 1).text(), "OPORT_65000[1]");
}

TEST_F(PccTranslator, APortOfATypeIsCarriedByThatType)
{
    // With nothing registered, the carrier is simply the type that was asked about.
    EXPECT_EQ(t.translate_port(iopll, DB_IPORT_REFCLK, 2),
              PCC_TRANSLATOR::PORT_TRANSLATION(iopll, FPP_SYMBOL("IPORT_REFCLK[2]")));
    EXPECT_EQ(t.translate_port(iopll, DB_OPORT_IOPLL_EXTCLK, 0),
              PCC_TRANSLATOR::PORT_TRANSLATION(iopll, FPP_SYMBOL("OPORT_IOPLL_EXTCLK")));
    const FPP_SYMBOL cluster("IO_CLUSTER");
    EXPECT_EQ(t.translate_port(cluster, DB_OPORT_BUF_OUT, 0),
              PCC_TRANSLATOR::PORT_TRANSLATION(cluster, FPP_SYMBOL("OPORT_BUFFEROUT")));
    // Passing the element instead of its symbol leads to the same pair.
    EXPECT_EQ(t.translate_port(DEV_ELEMENT_IOPLL, DB_IPORT_CORE_REFCLK, 0),
              PCC_TRANSLATOR::PORT_TRANSLATION(iopll, FPP_SYMBOL("IPORT_CORE_REFCLK")));

    // The helper returns only the second half of the pair, the port symbol.
    EXPECT_EQ(PCC::trans_port(iopll, DB_IPORT_REFCLK, 1).text(), "IPORT_REFCLK[1]");
    EXPECT_EQ(PCC::trans_port(iopll, DB_OPORT_IOPLL_EXTCLK, 1).text(), "OPORT_IOPLL_EXTCLK[1]");
}

TEST_F(PccTranslator, DeclaringAPortWithoutSymbolsChangesNoTranslation)
{
    // Both symbols are null, so the port is listed as declared while its carrier and symbol stay
    // built in.
    EXPECT_TRUE(t.register_input_port(DEV_ELEMENT_IOPLL, DB_IPORT_PLL_CASCADE_IN, FPP_SYMBOL(), FPP_SYMBOL(), false));
    EXPECT_TRUE(t.register_input_port(DEV_ELEMENT_IOPLL, DB_IPORT_CORE_REFCLK, FPP_SYMBOL(), FPP_SYMBOL(), false));
    // Ports are listed in the order they were declared.
    EXPECT_EQ(t.declared_input_ports(DEV_ELEMENT_IOPLL),
              (std::vector<DB_INPUT_PORT_TYPE>{DB_IPORT_PLL_CASCADE_IN, DB_IPORT_CORE_REFCLK}));
    EXPECT_TRUE(t.declared_input_ports(DEV_ELEMENT_IO_IBUF).empty());
    EXPECT_EQ(PCC::trans_port(iopll, DB_IPORT_PLL_CASCADE_IN, 0).text(), "IPORT_PLL_CASCADE_IN");
    // A null symbol is written as a dash. The full list is compared, so each registration must
    // leave exactly one event.
    EXPECT_EQ(sim::journal().events_of("translator"),
              (std::vector<std::string>{"input port IOPLL DB_IPORT_PLL_CASCADE_IN carrier=- symbol=-",
                                        "input port IOPLL DB_IPORT_CORE_REFCLK carrier=- symbol=-"}));
}

TEST_F(PccTranslator, ADeclarationReplacesAnEarlierOneOnlyWhenAsked)
{
    const FPP_SYMBOL selector("REFCLK_SELECT");
    // The flag is false, but nothing was declared before, so this succeeds. The null carrier keeps
    // the port on IOPLL and only the symbol changes.
    EXPECT_TRUE(t.register_input_port(DEV_ELEMENT_IOPLL, DB_IPORT_PLL_CASCADE_IN, FPP_SYMBOL(), FPP_SYMBOL("CASCADE"),
                                      false));
    EXPECT_EQ(t.translate_port(DEV_ELEMENT_IOPLL, DB_IPORT_PLL_CASCADE_IN, 0),
              PCC_TRANSLATOR::PORT_TRANSLATION(iopll, FPP_SYMBOL("CASCADE")));
    // The registration names no index, so it covers them all, and the suffix is added to the
    // registered symbol.
    EXPECT_EQ(t.translate_port(DEV_ELEMENT_IOPLL, DB_IPORT_PLL_CASCADE_IN, 1),
              PCC_TRANSLATOR::PORT_TRANSLATION(iopll, FPP_SYMBOL("CASCADE[1]")));

    // Not replacing: the earlier declaration stays.
    EXPECT_FALSE(t.register_input_port(DEV_ELEMENT_IOPLL, DB_IPORT_PLL_CASCADE_IN, selector, FPP_SYMBOL(), false));
    EXPECT_EQ(t.translate_port(iopll, DB_IPORT_PLL_CASCADE_IN, 0).first, iopll);

    // Replacing: the port is now carried by the selector's locations.
    EXPECT_TRUE(t.register_input_port(DEV_ELEMENT_IOPLL, DB_IPORT_PLL_CASCADE_IN, selector, FPP_SYMBOL(), true));
    EXPECT_EQ(t.translate_port(iopll, DB_IPORT_PLL_CASCADE_IN, 0),
              PCC_TRANSLATOR::PORT_TRANSLATION(selector, FPP_SYMBOL("IPORT_PLL_CASCADE_IN")));
    // Replacing does not list the port a second time.
    EXPECT_EQ(t.declared_input_ports(DEV_ELEMENT_IOPLL).size(), 1u);
}

TEST_F(PccTranslator, APortCarriedByAnotherTypeIsTheCheckOfTransPort)
{
    t.register_input_port(DEV_ELEMENT_IOPLL, DB_IPORT_PLL_CASCADE_IN, FPP_SYMBOL("REFCLK_SELECT"), FPP_SYMBOL(), false);
    // The helper hands back no carrier, so a port that lives on another type would be mistaken for
    // one of IOPLL. It raises an internal error instead, under the tag this test program sets for
    // header code.
    expect_internal_error([&] { PCC::trans_port(iopll, DB_IPORT_PLL_CASCADE_IN, 0); }, "t.first == type", k_test_tag,
                          "periph/h/pcc_export");
    // Other ports of the type are unaffected.
    EXPECT_EQ(PCC::trans_port(iopll, DB_IPORT_REFCLK, 0).text(), "IPORT_REFCLK");
}

TEST_F(PccTranslator, ElementOutputPortAndDescriptionRegistrations)
{
    const FPP_SYMBOL refclk_input("REFCLK_INPUT");
    // Changes both directions at once: the element gives the new symbol, and the new symbol leads
    // back to the element.
    t.register_element(DEV_ELEMENT_REFCLK, refclk_input);
    EXPECT_EQ(PCC::trans<DEV_ELEMENT_ENUM>(DEV_ELEMENT_REFCLK), refclk_input);
    EXPECT_EQ(t.element(refclk_input), DEV_ELEMENT_REFCLK);
    // The built-in name is no longer that element's type.
    EXPECT_EQ(t.element(FPP_SYMBOL("REFCLK")), DEV_ELEMENT_INVALID);

    // An output port is registered for one index, unlike an input port. Index 0 becomes CLKOUT
    // while index 1 keeps its built-in symbol.
    t.register_output_port(DB_OPORT_IOPLL_EXTCLK, 0, FPP_SYMBOL("CLKOUT"));
    EXPECT_EQ(t.port_symbol(DB_OPORT_IOPLL_EXTCLK, 0).text(), "CLKOUT");
    EXPECT_EQ(t.port_symbol(DB_OPORT_IOPLL_EXTCLK, 1).text(), "OPORT_IOPLL_EXTCLK[1]");

    const FPP_SYMBOL group("REFCLK_GROUP");
    // Until a description is set, a type is described by its own symbol text.
    EXPECT_EQ(t.type_description(group), "REFCLK_GROUP");
    t.set_type_description(group, "I/O PLL reference clock network");
    EXPECT_EQ(t.type_description(group), "I/O PLL reference clock network");

    // Undone by the null symbol, and all of it by clear_registrations.
    t.register_element(DEV_ELEMENT_REFCLK, FPP_SYMBOL());
    EXPECT_EQ(PCC::trans<DEV_ELEMENT_ENUM>(DEV_ELEMENT_REFCLK).text(), "REFCLK");
    // The output port and the description were still registered here; one call returns both to
    // their built-in values.
    t.clear_registrations();
    EXPECT_EQ(t.port_symbol(DB_OPORT_IOPLL_EXTCLK, 0).text(), "OPORT_IOPLL_EXTCLK");
    EXPECT_EQ(t.type_description(group), "REFCLK_GROUP");
}

} // namespace
