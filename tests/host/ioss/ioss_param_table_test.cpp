// The host's parameter table of an I/O subsystem manager: its layout, hex text, words and
// bounds-checked sections.
#include <ioss/ioss_param_table.h>
#include <msg/msg_internal_error.h>

#include <gtest/gtest.h>
#include <test_support.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace {

// The factory returns a raw pointer that the caller owns; wrapping it here frees the table at the
// end of each test. The factory answers null for a family without a table, so the first test
// checks for that.
std::unique_ptr<IOSS_PARAM_TABLE> l_table()
{
    return std::unique_ptr<IOSS_PARAM_TABLE>(create_ioss_param_table(DEV_FAMILY_ENUM(29)));
}

TEST(IossParamTable, OnlyFamily29HasATableOf128WordsAtByte64)
{
    const auto table = l_table();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->get_offset_in_bytes(), 64);
    EXPECT_EQ(table->get_size_in_bytes(), 512);
    // 512 bytes at 4 bytes a word are 128 words, with indexes 0 to 127.
    EXPECT_EQ(table->get_num_words(), 128);
    EXPECT_EQ(create_ioss_param_table(DEV_FAMILY_ENUM(28)), nullptr);
    EXPECT_EQ(create_ioss_param_table(DEV_FAMILY_ENUM(0)), nullptr);
}

TEST(IossParamTable, HexTextIsEightDigitsPerWordMostSignificantFirst)
{
    const auto table = l_table();
    // A new table is all zeros, and 128 words of eight digits make 1024 characters.
    EXPECT_EQ(table->save_to_hex_string(), std::string(1024, '0'));
    ASSERT_TRUE(table->load_from_hex_string("000000020003d090"));
    EXPECT_EQ(table->get_word(0), 2u);
    EXPECT_EQ(table->get_word(1), 0x3D090u);
    // Three words are 24 characters. Loading took the lower-case d090, but saving writes capitals.
    EXPECT_EQ(table->save_to_hex_string().substr(0, 24), "000000020003D09000000000");
    // Words past the text keep their value.
    table->set_word(5, 0x12345678u);
    ASSERT_TRUE(table->load_from_hex_string("FFFFFFFF"));
    EXPECT_EQ(table->get_word(0), 0xFFFFFFFFu);
    EXPECT_EQ(table->get_word(1), 0x3D090u);
    // Word 5 begins at character 5 * 8 = 40.
    EXPECT_EQ(table->save_to_hex_string().substr(40, 8), "12345678");
    EXPECT_EQ(table->save_to_hex_string().size(), 1024u);
}

TEST(IossParamTable, APartOfAWordAtTheEndIsLeftOut)
{
    // Each row starts from a table holding 7 and 9 in its first two words, so a word that was not
    // written shows as its old value.
    struct ROW {
        const char* text;
        uint32_t word0, word1;
    };
    const ROW rows[] = {
        {"0000000", 7, 9},                    // no whole word: nothing changes
        {"000000020000", 2, 9},               // one whole word, four digits left out
        {"00000002000000030", 2, 3},          // two whole words and one digit
        {"000000020x0", 2, 9},                // the part is left out whatever it holds
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.text);
        const auto table = l_table();
        table->set_word(0, 7);
        table->set_word(1, 9);
        EXPECT_TRUE(table->load_from_hex_string(row.text));
        EXPECT_EQ(table->get_word(0), row.word0);
        EXPECT_EQ(table->get_word(1), row.word1);
    }
    // A table's whole text and a part word more: the part lies past the table and is left out.
    const auto table = l_table();
    // 1028 digits are 128 whole words and four digits over, which is accepted; 1032 digits would
    // be 129 whole words, which is refused.
    EXPECT_TRUE(table->load_from_hex_string(std::string(1024, '1') + "2222"));
    EXPECT_EQ(table->get_word(127), 0x11111111u);
}

TEST(IossParamTable, NonHexWordsOrMoreWordsThanTheTableChangeNothing)
{
    const auto table = l_table();
    table->set_word(0, 7);
    // The second text has a good first word, 00000002. Word 0 must still be 7 afterwards, so the
    // whole text has to be checked before a word is stored.
    const char* const bad[] = {"0000000g", "00000002000g0000"};
    for (const char* text : bad) {
        EXPECT_FALSE(table->load_from_hex_string(text)) << text;
        EXPECT_EQ(table->get_word(0), 7u) << text;
    }
    EXPECT_FALSE(table->load_from_hex_string(std::string(1032, '1')));
    EXPECT_EQ(table->get_word(0), 7u);
    EXPECT_TRUE(table->load_from_hex_string(std::string(1024, '1')));
    EXPECT_EQ(table->get_word(127), 0x11111111u);
}

TEST(IossParamTable, AWordOutsideTheTableIsAnInternalError)
{
    const auto table = l_table();
    // The two nearest indexes outside 0 to 127. A negative index gives the same message as one
    // that is too large.
    for (int index : {-1, 128}) {
        EXPECT_EQ(internal_error_of([&] { table->get_word(index); }), "index < get_num_words()") << index;
        EXPECT_EQ(internal_error_of([&] { table->set_word(index, 1); }), "index < get_num_words()") << index;
    }
}

TEST(IossParamTable, SectionEntriesAreBoundsChecked)
{
    const auto table = l_table();
    // Section 4 is words 72 to 87.
    EXPECT_TRUE(table->set(4, 0, 0xA));
    // A section has 16 entries and section 0 starts at word 8, so an entry is word 8 + 16 *
    // section + index: section 4 entry 15 is 8 + 64 + 15 = 87, and section 6 entry 15 is 119.
    EXPECT_TRUE(table->set(4, 15, 0xB));
    EXPECT_EQ(table->get_word(72), 0xAu);
    EXPECT_EQ(table->get_word(87), 0xBu);
    EXPECT_TRUE(table->set(0, 0, 0xC));
    EXPECT_EQ(table->get_word(8), 0xCu);
    EXPECT_TRUE(table->set(6, 15, 0xD));
    EXPECT_EQ(table->get_word(119), 0xDu);
    const std::string before = table->save_to_hex_string();
    struct ROW {
        int section, index;
    };
    // These need their own checks, as the word index alone would not stop them all: section 4
    // index 16 would fall on word 88 in section 5, index -1 on word 71 in section 3, and section 7
    // on word 120, still inside the table.
    for (const ROW& r : {ROW{4, 16}, ROW{4, -1}, ROW{7, 0}, ROW{-1, 0}})
        EXPECT_FALSE(table->set(r.section, r.index, 0xFFFFFFFFu)) << r.section << " " << r.index;
    EXPECT_EQ(table->save_to_hex_string(), before);
}

TEST(IossParamTable, TheDumpListsTheWordsAndATableWithoutOneWritesTheNotice)
{
    const auto table = l_table();
    table->set_word(1, 0x3D090u);
    std::ostringstream os;
    table->dump_contents(os);
    const std::string dump = os.str();
    // A line such as "word 0 0x00000000" is 18 characters with its newline, so 36 characters are
    // the first two lines.
    EXPECT_EQ(dump.substr(0, 36), "word 0 0x00000000\nword 1 0x0003D090\n");
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 128);

    // Overrides what it must but not dump_contents, so the call below reaches the base class's own
    // version, which writes the notice without a newline.
    struct BARE : IOSS_PARAM_TABLE {
        BARE() : IOSS_PARAM_TABLE(2) {}
        int get_offset_in_bytes() const override { return 0; }
        int get_size_in_bytes() const override { return 8; }
        bool set(int, int, uint32_t) override { return false; }
    };
    std::ostringstream bare_os;
    BARE().dump_contents(bare_os);
    EXPECT_EQ(bare_os.str(), "Cannot show the contents of the parameter table!");
}

} // namespace
