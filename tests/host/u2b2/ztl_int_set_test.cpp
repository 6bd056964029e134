/*
 * Checks a set of unsigned numbers stored as bits of 64-bit words in an ordered map keyed by word
 * number. Inserting and erasing report whether the set changed, and iteration walks the set bits
 * in ascending order across words.
 */
#include <ztl/ztl_int_set.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using SET = ZTL_INT_SET_T<unsigned, std::map<unsigned, unsigned long long>>;

std::vector<unsigned> l_members(const SET& set) { return std::vector<unsigned>(set.begin(), set.end()); }

TEST(ZtlIntSet, MembersComeOutAscendingAcrossWords)
{
    SET set;
    for (unsigned id : {130u, 3u, 64u, 63u, 0u, 200u})
        EXPECT_TRUE(set.insert(id));
    EXPECT_FALSE(set.insert(64));
    EXPECT_EQ(l_members(set), (std::vector<unsigned>{0, 3, 63, 64, 130, 200}));
    EXPECT_EQ(set.size(), 6u);
    // Words 0 (0, 3, 63), 1 (64), 2 (130) and 3 (200).
    ASSERT_EQ(set.words().size(), 4u);
    EXPECT_EQ(set.words().at(0), (1ULL << 0) | (1ULL << 3) | (1ULL << 63));
    // 130 is 2 * 64 + 2, hence bit 2 of word 2.
    EXPECT_EQ(set.words().at(2), 1ULL << 2);
}

TEST(ZtlIntSet, AnEmptiedWordLeavesTheMap)
{
    SET set;
    set.insert(70);
    set.insert(5);
    EXPECT_TRUE(set.erase(70));
    EXPECT_FALSE(set.erase(70));
    // Erasing 70 cleared the last bit of word 1, so only word 0, holding 5, remains.
    EXPECT_EQ(set.words().size(), 1u);
    EXPECT_FALSE(set.contains(70));
    EXPECT_TRUE(set.contains(5));
    EXPECT_TRUE(set.erase(5));
    EXPECT_TRUE(set.empty());
    EXPECT_EQ(set.begin(), set.end());
}

TEST(ZtlIntSet, SkipZerosStaysOnAMemberAndCrossesWords)
{
    SET set;
    set.insert(1);
    set.insert(128);
    SET::const_iterator it = set.begin();
    EXPECT_EQ(*it, 1u);
    it.skip_zeros();   // already on a member
    EXPECT_EQ(*it, 1u);
    ++it;
    // The step from 1 passes the rest of word 0 and lands on bit 0 of word 2; word 1 has no entry.
    EXPECT_EQ(*it, 128u);
    ++it;
    EXPECT_EQ(it, set.end());
}

} // namespace
