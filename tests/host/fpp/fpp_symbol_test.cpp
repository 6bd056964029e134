/*
 * Checks interned symbols, the values that hold either a symbol or an integer, and the ordering of
 * pointers by id. Symbols are interned in a table shared by the whole test program, so the tests
 * use texts with their own SYMT_ prefix, and some rely on a text not having been interned earlier.
 * Values build on symbols: a null symbol makes a null value, and the kind of a value counts before
 * its content when values are compared.
 */
#include "fpp_test_support.h"

#include <fpp/fpp_symbol.h>

#include <set>
#include <unordered_set>

namespace {

TEST(FppSymbol, UseInternsOnceAndLookupNeverInterns)
{
    EXPECT_TRUE(FPP_SYMBOL::lookup("SYMT_NEVER_USED").is_null());
    // The second lookup would find the text if the first had added it to the table.
    EXPECT_TRUE(FPP_SYMBOL::lookup("SYMT_NEVER_USED").is_null());   // looking up did not intern it

    const FPP_SYMBOL a = FPP_SYMBOL::use("SYMT_A");
    EXPECT_FALSE(a.is_null());
    EXPECT_EQ(FPP_SYMBOL::use("SYMT_A"), a);
    EXPECT_EQ(FPP_SYMBOL::lookup("SYMT_A"), a);
    EXPECT_EQ(FPP_SYMBOL::lookup(std::string("SYMT_A")), a);
    EXPECT_EQ(a.text(), "SYMT_A");
    EXPECT_STREQ(a.c_str(), "SYMT_A");
    // The id of a symbol is its index in the name table.
    EXPECT_EQ(FPP_SYMBOL::s_symbol_names[a.id()], "SYMT_A");
    EXPECT_NE(FPP_SYMBOL::use("SYMT_B"), a);
}

TEST(FppSymbol, EveryFormOfTheNullSymbolIsTheSame)
{
    const FPP_SYMBOL nulls[] = {FPP_SYMBOL(), FPP_SYMBOL::NULL_VALUE(), FPP_SYMBOL::FPP_NULL, FPP_SYMBOL::use(""),
                                FPP_SYMBOL::use(static_cast<const char*>(nullptr)), FPP_SYMBOL::lookup("")};
    for (const FPP_SYMBOL& s : nulls) {
        EXPECT_TRUE(s.is_null());
        EXPECT_FALSE(static_cast<bool>(s));
        EXPECT_EQ(s.id(), 0u);
        EXPECT_EQ(s.text(), "");
    }
    // Slot 0 is reserved for the empty text, so the null symbol's id can index the table like any
    // other.
    EXPECT_EQ(FPP_SYMBOL::s_symbol_names[0], "");
}

TEST(FppSymbol, TextsMatchCaseSensitivelyAndConvertImplicitly)
{
    EXPECT_NE(FPP_SYMBOL::use("symt_case"), FPP_SYMBOL::use("SYMT_CASE"));
    const FPP_SYMBOL implicit = "SYMT_IMPLICIT";
    EXPECT_EQ(implicit, FPP_SYMBOL::lookup("SYMT_IMPLICIT"));
    const FPP_SYMBOL from_string = std::string("SYMT_IMPLICIT");
    EXPECT_EQ(from_string, implicit);
}

TEST(FppSymbol, OrdersByInterningAndHashes)
{
    // The texts sort alphabetically the other way round, so the order checked below can only come
    // from the ids. Neither text may be interned before this point.
    const FPP_SYMBOL first = FPP_SYMBOL::use("SYMT_ZZ_FIRST");
    const FPP_SYMBOL second = FPP_SYMBOL::use("SYMT_AA_SECOND");
    EXPECT_LT(first, second);
    EXPECT_LT(FPP_SYMBOL(), first);
    // The third element repeats the first text and gives an equal symbol, so two remain.
    const std::unordered_set<FPP_SYMBOL> set{first, second, FPP_SYMBOL::use("SYMT_ZZ_FIRST")};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(set.count(FPP_SYMBOL::lookup("SYMT_AA_SECOND")), 1u);
}

struct VAL_CASE {
    const char* what;
    FPP_VAL value;
    bool is_null;
    bool is_int;
    const char* text;
};

TEST(FppVal, KindsNullAndText)
{
    const VAL_CASE cases[] = {
        {"default", FPP_VAL(), true, false, "-"},
        {"null symbol", FPP_VAL(FPP_SYMBOL::NULL_VALUE()), true, false, "-"},
        {"symbol", FPP_VAL(FPP_SYMBOL::use("SYMT_VAL")), false, false, "SYMT_VAL"},
        {"zero", FPP_VAL(0), false, true, "#0"},
        {"negative", FPP_VAL(-1), false, true, "#-1"},
        {"largest", FPP_VAL(0x7FFFFFFF), false, true, "#2147483647"},
    };
    for (const VAL_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.value.is_null(), c.is_null);
        EXPECT_EQ(c.value.is_int(), c.is_int);
        // A null value counts as a symbol, so is_symbol() is the exact opposite of is_int() in
        // every row.
        EXPECT_EQ(c.value.is_symbol(), !c.is_int);
        EXPECT_EQ(c.value.text(), c.text);
    }
    EXPECT_EQ(FPP_VAL(42).as_int(), 42);
    // Asking an integer for its symbol quietly gives the null symbol, whereas as_int() on a symbol
    // raises an internal error.
    EXPECT_TRUE(FPP_VAL(42).symbol().is_null());
    EXPECT_EQ(FPP_VAL(FPP_SYMBOL::use("SYMT_VAL")).symbol(), FPP_SYMBOL::use("SYMT_VAL"));
}

TEST(FppVal, AnIntegerIsNeverEqualToASymbol)
{
    const FPP_SYMBOL s = FPP_SYMBOL::use("SYMT_EQ");
    EXPECT_EQ(FPP_VAL(s), FPP_VAL(s));
    EXPECT_EQ(FPP_VAL(3), FPP_VAL(3));
    EXPECT_NE(FPP_VAL(3), FPP_VAL(4));
    EXPECT_NE(FPP_VAL(0), FPP_VAL());                                  // integer 0 is not the null value
    // Both sides carry the same number, the id of s, and differ in kind alone.
    EXPECT_NE(FPP_VAL(static_cast<int>(s.id())), FPP_VAL(s));
    EXPECT_LT(FPP_VAL(s), FPP_VAL(-100));                              // symbols before integers
    // Inserted as 2, s, 1 and sorted as s, 1, 2.
    const std::set<FPP_VAL> ordered{FPP_VAL(2), FPP_VAL(s), FPP_VAL(1)};
    EXPECT_EQ(*ordered.begin(), FPP_VAL(s));
    EXPECT_EQ(*ordered.rbegin(), FPP_VAL(2));
}

TEST(FppVal, ReadingASymbolAsAnIntegerIsAnInternalError)
{
    expect_internal_error([] { (void)FPP_VAL(FPP_SYMBOL::use("SYMT_NOT_INT")).as_int(); }, "is_int()", "FPP");
    // A null value is no integer either, so it does not read as 0.
    expect_internal_error([] { (void)FPP_VAL().as_int(); }, "is_int()", "FPP");
}

// The least the comparator needs: a type with an id() method.
struct WITH_ID {
    uint32_t m_id;
    uint32_t id() const { return m_id; }
};

TEST(FppLessPtrById, NullFirstThenById)
{
    const WITH_ID a{5}, b{2}, c{9};
    // The ids go in as 5, null, 9, 2 and come out as null, 2, 5, 9, whatever the addresses are.
    const std::set<const WITH_ID*, FPP_LESS_PTR_BY_ID<WITH_ID>> set{&a, nullptr, &c, &b};
    const std::vector<const WITH_ID*> expected{nullptr, &b, &a, &c};
    EXPECT_EQ(std::vector<const WITH_ID*>(set.begin(), set.end()), expected);
    const FPP_LESS_PTR_BY_ID<WITH_ID> less;
    // A strict ordering must never put an element before itself, null included, or the set would
    // misbehave.
    EXPECT_FALSE(less(nullptr, nullptr));
    EXPECT_FALSE(less(&a, nullptr));
    EXPECT_TRUE(less(nullptr, &a));
}

} // namespace
