/*
 * Checks interned symbols: equal text in the same namespace gives equal symbols, and namespaces
 * are symbols themselves, reachable by name or by number. use interns a text, get only looks it
 * up, and a scoped symbol accepts symbols of its own namespace or the null symbol.
 */
#include <msg/msg_internal_error.h>
#include <zsym/zsym.h>

#include <gtest/gtest.h>

namespace {

TEST(Zsym, InterningIsPerNamespaceAndStable)
{
    const ZSYM ns = ZSYM::use_namespace("TEST_NS");
    const ZSYM a = ZSYM::use(ns, "A");
    EXPECT_EQ(a, ZSYM::use(ns, "A"));
    EXPECT_NE(a, ZSYM::use(ZSYM::use_namespace("OTHER_NS"), "A"));
    EXPECT_STREQ(a.cname(), "A");
    EXPECT_EQ(a.get_namespace(), ns);
    EXPECT_EQ(a.full_name(), "TEST_NS::A");
    // A namespace symbol has no namespace of its own.
    EXPECT_TRUE(ns.get_namespace().is_null());
}

TEST(Zsym, NullSymbolAndLookupWithoutInterning)
{
    const ZSYM null;
    EXPECT_TRUE(null.is_null());
    EXPECT_STREQ(null.cname(), "");
    const ZSYM ns = ZSYM::use_namespace("LOOKUP_NS");
    EXPECT_TRUE(ZSYM::get(ns, "never_used").is_null());
    const ZSYM x = ZSYM::use(ns, "used");
    EXPECT_EQ(ZSYM::get(ns, "used"), x);
    // A null namespace makes get answer null, whereas use raises an internal error for it.
    EXPECT_TRUE(ZSYM::get(ZSYM(), "used").is_null());
}

TEST(Zsym, NumberedNamespacesAreTheNamespacesOfTheirDebugStrings)
{
    for (unsigned n : {1u, 7u, 8u, 9u, 10u, 11u, 12u, 14u}) {
        SCOPED_TRACE(n);
        const ZSYM by_number = ZSYM::use(n, "SAME");
        const ZSYM by_name = ZSYM::use(ZSYM::use_namespace(zsym_get_debug_string(n)), "SAME");
        EXPECT_EQ(by_number, by_name);
        EXPECT_EQ(ZSYM::get(n, "SAME"), by_number);
    }
    EXPECT_STRNE(zsym_get_debug_string(7), zsym_get_debug_string(14));
    // A number without a name of its own gets one built from the number.
    EXPECT_STREQ(zsym_get_debug_string(99), "ZSYM_NAMESPACE_99");
}

TEST(Zsym, UsingAPlainSymbolAsANamespaceIsAnInternalError)
{
    const ZSYM plain = ZSYM::use(8, "NOT_A_NAMESPACE");
    EXPECT_THROW(ZSYM::use(plain, "x"), MSG_INTERNAL_ERROR_EXCEPTION);
    EXPECT_THROW(ZSYM::use(ZSYM(), "x"), MSG_INTERNAL_ERROR_EXCEPTION);
}

TEST(Zsym, ScopedSymbolChecksItsNamespace)
{
    const ZSYM_SCOPED_SYMBOL<CGA_PARAM_NAMESPACE> p("IOPLL_TYPE");
    EXPECT_EQ(p.sym(), ZSYM::use(7, "IOPLL_TYPE"));
    const ZSYM_SCOPED_SYMBOL<CGA_PARAM_NAMESPACE> same(ZSYM::use(7, "OTHER"));
    EXPECT_STREQ(same.cname(), "OTHER");
    // The null symbol has no namespace to compare, yet it is accepted.
    const ZSYM_SCOPED_SYMBOL<CGA_PARAM_NAMESPACE> empty{ZSYM()};
    EXPECT_TRUE(empty.sym().is_null());
    // The exception is caught by hand because its text is compared; FAIL covers the case where
    // nothing is thrown.
    try {
        const ZSYM_SCOPED_SYMBOL<CGA_PARAM_NAMESPACE> wrong{ZSYM::use(14, "VALUE")};
        FAIL() << "a symbol of namespace 14 was taken as a parameter name";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.text(), "Symbol CGA_ENUM_VALUE::VALUE does not belong to namespace CGA_PARAM");
    }
}

} // namespace
