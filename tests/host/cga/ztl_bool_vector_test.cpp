/*
 * Pins down how ZTL_BOOL_VECTOR maps text and numbers to bits, and which misuse raises an internal
 * error. l_bits builds vectors from text, and l_error_text turns a raised error into a string that
 * can be compared with the violated condition.
 */
#include <msg/msg_internal_error.h>
#include <ztl/ztl_bool_vector.h>

#include <gtest/gtest.h>

#include <string>

namespace {

ZTL_BOOL_VECTOR l_bits(const char* text)
{
    ZTL_BOOL_VECTOR v;
    v = text;
    return v;
}

// Takes a plain function pointer, so the lambdas passed in cannot capture and must build their own
// vectors.
std::string l_error_text(void (*f)())
{
    try {
        f();
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        return e.text();
    }
    return "no internal error";
}

TEST(ZtlBoolVector, TheLastCharacterOfABitTextIsBitZero)
{
    ZTL_BOOL_VECTOR v;
    v = "110";
    ASSERT_EQ(v.size(), 3u);
    EXPECT_FALSE(v[0]);
    EXPECT_TRUE(v[1]);
    EXPECT_TRUE(v[2]);
    EXPECT_EQ(v.to_string(), "110");
    const std::string zeros(31, '0');
    v = zeros.c_str();
    EXPECT_EQ(v, ZTL_BOOL_VECTOR(31));
}

TEST(ZtlBoolVector, BadBitTextsAreInternalErrors)
{
    EXPECT_EQ(l_error_text([] { ZTL_BOOL_VECTOR v; v = static_cast<const char*>(nullptr); }), "bit_str != 0");
    EXPECT_EQ(l_error_text([] { ZTL_BOOL_VECTOR v; v = "0102"; }),
              "Invalid character seen in ZTL_BOOL_VECTOR::operator =");
    EXPECT_EQ(l_error_text([] { (void)ZTL_BOOL_VECTOR(2).get_bit(2); }), "index < size()");
}

TEST(ZtlBoolVector, RangesReadAndWriteNumbersFromTheirFirstBit)
{
    // Bits 8 down to 0 of "1011010110101" are its last nine characters, 010110101.
    const ZTL_BOOL_VECTOR v = l_bits("1011010110101");
    EXPECT_EQ(v.get_value(0, 9), 0b010110101u);
    EXPECT_EQ(l_bits("10110").get_value(0, 9), 22u);   // fewer bits than asked
    // Bits 6 down to 3 of the text are 0, 1, 1, 0, which gives 6.
    EXPECT_EQ(v.get_value(3, 4), 0b0110u);

    ZTL_BOOL_VECTOR w(40);
    // The number has 40 one bits, but the width of 32 cuts it off.
    w.set_value(0, 32, 0xFFFFFFFFFFull);
    EXPECT_EQ(w.get_value(0, 40), 0xFFFFFFFFull);   // bits 32 and up stay 0
}

TEST(ZtlBoolVector, ARangeOfAnEmptyVectorIsAnInternalError)
{
    // Even start 0 fails, because 0 < 0 is false.
    EXPECT_EQ(l_error_text([] { (void)ZTL_BOOL_VECTOR().get_value(0, 9); }), "start_idx < size()");
    EXPECT_EQ(l_error_text([] { ZTL_BOOL_VECTOR(0).set_value(0, 32, 5); }), "start_idx < size()");
}

} // namespace
