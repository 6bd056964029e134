// The host's memory-initialisation file: a hex record file with a data record of every declared
// word and the end record.
#include <mio/mio_file.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives each test an empty directory. The process id in its name keeps test programs running at
// the same time apart, and removing it in SetUp too clears what an interrupted run with the same
// id left.
class MioFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("mio_file_test_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Returns a file object with settings that write_file accepts, so a test that changes one
    // setting afterwards knows which one caused the refusal.
    MIO_FILE file(bool overwrite, const std::string& name, int words, const std::vector<std::string>& data) const
    {
        MIO_FILE f(overwrite);
        f.set_file_type(0);
        f.set_word_size(32);
        f.set_memory_radix(3);
        f.set_address_radix(3);
        f.set_memory_initial_value("0");
        f.set_number_of_words(words);
        f.set_file_name((m_dir / name).string());
        f.set_data(data);
        return f;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(m_dir / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path m_dir;
};

TEST_F(MioFileTest, EveryDeclaredWordHasARecordThoseWithoutDataTheInitialValue)
{
    // Two data words for three declared ones, so the third record holds the initial value 0. For
    // the second record the bytes 04, 01, 03, D0 and 90 sum to 0x168; the low byte is 0x68, and
    // 0x100 - 0x68 gives the checksum 98.
    ASSERT_TRUE(file(true, "m.hex", 3, {"00000002", "0003D090"}).write_file());
    // Checksums by hand: 0x100 - (4 + address + the word's bytes), low byte.
    EXPECT_EQ(read("m.hex"), ":0400000000000002FA\n:040001000003D09098\n:0400020000000000FA\n:00000001FF\n");

    MIO_FILE padded = file(true, "p.hex", 2, {});
    padded.set_memory_initial_value("A");
    ASSERT_TRUE(padded.write_file());
    EXPECT_EQ(read("p.hex"), ":040000000000000AF2\n:040001000000000AF1\n:00000001FF\n");
}

TEST_F(MioFileTest, WhatItCannotWriteAnswersFalseAndWritesNothing)
{
    EXPECT_FALSE(file(true, "more.hex", 1, {"0", "1"}).write_file());
    EXPECT_FALSE(file(true, "bad.hex", 2, {"xyz"}).write_file());
    // Nine hex digits do not fit a 32-bit word, which takes eight.
    EXPECT_FALSE(file(true, "long.hex", 2, {"123456789"}).write_file());
    MIO_FILE other_type = file(true, "type.hex", 1, {"0"});
    other_type.set_file_type(1);
    EXPECT_FALSE(other_type.write_file());
    MIO_FILE other_size = file(true, "size.hex", 1, {"0"});
    other_size.set_word_size(16);
    EXPECT_FALSE(other_size.write_file());
    // Checked before the last case: the refusals above must not leave even an empty file behind.
    EXPECT_TRUE(fs::is_empty(m_dir));
    EXPECT_FALSE(file(true, "missing/dir.hex", 1, {"0"}).write_file());
}

TEST_F(MioFileTest, WithoutOverwriteAnExistingFileIsKept)
{
    std::ofstream(m_dir / "old.hex") << "kept\n";
    EXPECT_FALSE(file(false, "old.hex", 1, {"1"}).write_file());
    EXPECT_EQ(read("old.hex"), "kept\n");
    // The same name and data as the refused call; the overwrite flag alone makes the difference.
    EXPECT_TRUE(file(true, "old.hex", 1, {"1"}).write_file());
    EXPECT_EQ(read("old.hex"), ":0400000000000001FB\n:00000001FF\n");
}

} // namespace
