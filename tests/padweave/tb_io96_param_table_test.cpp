// The I/O subsystem manager's parameter table as a firmware section of the chip: the section's
// bytes for both header sizes, its name, the first section of a name kept, and the hex file.
#include <u2b2_ioss_tb_io96_config_creator_module.h>
#include <u2b2_ioss_tb_io96_translator_module.h>
#include <u2b2_ioss_zsym_auto.h>

#include <cga/cga_interface.h>
#include <cdb/cdb_atom_node.h>
#include <dbcm/dbcm_chip.h>
#include <gen/host_header_tag.h>
#include <msg/msg_internal_error.h>
#include <u2b2/u2b2_config.h>
#include <zsym/zsym.h>

#include <sim/configuration_run.h>
#include <sim/device.h>
#include <sim/devices/tb_io96.h>
#include <sim/journal.h>
#include <sim/netlist_builder.h>
#include <sim/settings.h>

#include <gtest/gtest.h>
#include <test_support.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// Stands outside the unnamed namespace to keep external linkage. Moved inside it, this would
// become a separate internal function that code in other translation units could not link to.
const char* host_header_error_tag() { return "TEST_PADWEAVE"; }

namespace {

namespace fs = std::filesystem;
using TRANSLATOR = U2B2_TB_IO96_TRANSLATOR_MODULE;

// Each test runs in a fresh directory of its own, so the files the step writes can be listed.
class TbIo96ParamTableTest : public ::testing::Test {
protected:
    // The old directory is saved before the change so that TearDown can return to it. The process
    // id keeps test processes running side by side apart, and remove_all clears what an earlier
    // process with the same id may have left.
    void SetUp() override
    {
        sim::journal().reset();
        m_previous = fs::current_path();
        m_work = fs::temp_directory_path() / ("param_table_test_" + std::to_string(::getpid()));
        fs::remove_all(m_work);
        fs::create_directories(m_work);
        fs::current_path(m_work);
    }
    // Runs even when an ASSERT ends a test early, so process-wide state (configuration, settings,
    // current device, device facts, journal) does not reach the next test. The working directory
    // is left before it is deleted.
    void TearDown() override
    {
        fs::current_path(m_previous);
        fs::remove_all(m_work);
        sim::configuration_reset();
        sim::settings_clear();
        sim::set_current_device(nullptr);
        sim::clear_device_facts();
        sim::journal().reset();
    }

    // A configuration run of a one-row device whose bank pio_0_2 holds one atom (so that only it
    // is translated).
    sim::configuration_result run(const sim::tb_io96_device& device)
    {
        // The counter is read here and advanced only when the pad is named, so a buffer and its
        // pad share a number: a0 with pad0, then a1 with pad1. m_design keeps the atoms of earlier
        // runs in the same test, which is why the names must differ.
        CDB_ATOM_NODE* buffer = m_design.add_atom(CDB_ATOM_IO_IBUF_ENUM, "a" + std::to_string(m_runs));
        const unsigned a = buffer->get_id();
        device.place_atom(a, "pio_0_2", sim::tb_io96_blc::io_buffer(false, 1, 0, 0));
        // Its pad, of a single-ended standard: the timing pass maps a buffer by its pad's class.
        CDB_ATOM_NODE* pad = m_design.add_atom(CDB_ATOM_IO_PAD_ENUM, "pad" + std::to_string(m_runs++));
        m_design.connect(pad, DB_OPORT_PAD_OUT, 0, buffer, DB_IPORT_BUF_IN, 0);
        cga_current_interface()->set_enum_data(pad, CGA_ENUM_DATA_ENUM(15), 4);
        // The 341 repeats the device number that l_params gives the simulated device, so the two
        // have to be changed together.
        return sim::configuration_run(device.config_model(), *m_design.top(), DEV_FAMILY_ENUM(29),
                                      DEV_DEVICE_ENUM(341));
    }

    fs::path m_previous, m_work;
    sim::netlist_builder m_design;
    unsigned m_runs = 0;
};

// Three banks in the single row give columns 0 to 2. The bank used by run(), pio_0_2, is the last
// of them, so a smaller banks_per_row would take it away.
sim::tb_io96_params l_params(bool revb)
{
    sim::tb_io96_params p{.device = 341, .rows = 1, .banks_per_row = 3};
    if (revb)
        p.traits = {sim::tb_trait_revision_b};
    return p;
}

// A 4096-byte section whose first bytes are these and the rest zero.
std::vector<uint8_t> l_section(std::vector<uint8_t> first)
{
    // The vector is taken by value, so padding it leaves the shared header constants as they are.
    // A 24-byte header gets 4072 zero bytes after it.
    first.resize(4096, 0);
    return first;
}

// Header words 0 to 5 as the firmware reads them: each word least significant byte first.
// Word 2 carries 10111 (revision B) or 10100 in bits 10 to 6 over its value 1.
const std::vector<uint8_t> k_reva_header = {0x02, 0, 0, 0, 0x01, 0, 0, 0, 0x01, 0x05, 0, 0,
                                            0x00, 0, 0, 0, 0x90, 0xD0, 0x03, 0, 0x64, 0, 0, 0};
// Bytes C1 05 00 00 are word 2 as 0x000005C1: binary 10111 is 0x17, shifted left by 6 it is 0x5C0,
// plus the value 1. In the revision A header 0x14 shifted by 6 is 0x500, hence 01 05.
const std::vector<uint8_t> k_revb_small_header = {0x02, 0, 0, 0, 0x01, 0, 0, 0, 0xC1, 0x05, 0, 0,
                                                  0x00, 0, 0, 0, 0x90, 0xD0, 0x03, 0, 0x64, 0, 0, 0};
// Differs from the small header in byte 20 alone, the low byte of word 5 (0x84 against 0x64). The
// further words of the 33-word table are zero and look just like the section's padding, so in the
// section's bytes word 5 is what tells the two sizes apart.
const std::vector<uint8_t> k_revb_large_header = {0x02, 0, 0, 0, 0x01, 0, 0, 0, 0xC1, 0x05, 0, 0,
                                                  0x00, 0, 0, 0, 0x90, 0xD0, 0x03, 0, 0x84, 0, 0, 0};

// One row of the section test: the settings and revision to run with, and the non-zero start of
// the section expected from them. The header is held by pointer to a constant above, and l_section
// extends a copy of it.
struct SECTION_CASE {
    const char* what;
    bool revb;
    const char* larger;   // the larger-table key, null: default
    const std::vector<uint8_t>* header;
};

TEST_F(TbIo96ParamTableTest, ANonMasterBanksSectionIsItsHeaderAsLittleEndianWordsIn4096Bytes)
{
    const SECTION_CASE cases[] = {
        {"revision A: 8 words", false, nullptr, &k_reva_header},
        {"revision A, larger key on: still 8 words", false, "on", &k_reva_header},
        {"revision B: 33 words, word 5 0x84", true, nullptr, &k_revb_large_header},
        {"revision B, larger key off: 8 words", true, "off", &k_revb_small_header},
    };
    for (const SECTION_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // A key set by the previous row must not carry over. Without this the third row, which
        // relies on the default, would still run with the "on" of the second.
        sim::settings_clear();
        if (c.larger)
            sim::settings_set("u2b2_ioss_tb_io96_translator_use_larger_param_table_size", c.larger);
        const sim::tb_io96_device device(l_params(c.revb));
        // Declared after the device, so it is destroyed before it at the end of each pass, and the
        // scope never outlives the device it refers to.
        const sim::current_device_scope scope(device);
        device.register_facts();
        const sim::configuration_result result = run(device);
        // Has to be an ASSERT, because the lines below dereference the chip of the result.
        ASSERT_TRUE(result.ok);
        const DBCM_VSECTIONS* sections = result.chip->get_vsections();
        ASSERT_NE(sections, nullptr);
        const std::vector<uint8_t>* bytes = sections->get_section("IO_PARAM_TABLE_PIO_SR0_SC2");
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(*bytes, l_section(*c.header));
        // Only the translated bank has a section; nothing is written to a file by default.
        EXPECT_EQ(result.chip->dump().find("section IO_PARAM_TABLE_PIO_SR0_SC0"), std::string::npos);
        // The current directory is m_work, so a file written under a relative name would show up
        // here.
        EXPECT_TRUE(fs::is_empty(m_work));
        // Reset within the loop because TearDown runs once, after the last row, while the next row
        // configures a new device.
        sim::configuration_reset();
    }
}

// The dump prints whole words with the most significant digit first, so the bytes 90 D0 03 00 of
// word 4 appear as 0003d090. The text searched for goes one word past the 24 header bytes, to show
// that zeros follow.
TEST_F(TbIo96ParamTableTest, TheSectionIsAFirmwareDataSectionInTheChipsText)
{
    const sim::tb_io96_device device(l_params(false));
    const sim::current_device_scope scope(device);
    device.register_facts();
    const sim::configuration_result result = run(device);
    const std::string dump = result.chip->dump();
    EXPECT_NE(dump.find("section IO_PARAM_TABLE_PIO_SR0_SC2 type=0 subtype=1 bytes=4096 00000002 00000001 "
                        "00000501 00000000 0003d090 00000064 00000000 "),
              std::string::npos)
        << dump;
}

TEST_F(TbIo96ParamTableTest, WithTheFirmwareKeyOffOrOnAnEsramBlockNothingIsStored)
{
    sim::settings_set("emif_enable_fw_insertion_in_sof", "off");
    const sim::tb_io96_device device(l_params(false));
    const sim::current_device_scope scope(device);
    device.register_facts();
    const sim::configuration_result result = run(device);
    // Two outcomes pass: a chip without a section collection at all, or one that lacks this name.
    // The null test comes first so that the lookup is not made through a null pointer.
    EXPECT_TRUE(result.chip->get_vsections() == nullptr || !result.chip->get_vsections()->has_section(
                                                               "IO_PARAM_TABLE_PIO_SR0_SC2"));
}

TEST_F(TbIo96ParamTableTest, TheFirstSectionOfANameIsKept)
{
    // Revision B with the 8-word header first; the second table of the same bank, with the larger
    // header, finds the name taken and is dropped.
    sim::settings_set("u2b2_ioss_tb_io96_translator_use_larger_param_table_size", "off");
    const sim::tb_io96_device device(l_params(true));
    const sim::current_device_scope scope(device);
    device.register_facts();
    const sim::configuration_result result = run(device);
    U2B2_CONFIG* bank = result.configs->get_config(ZSYM::use(1, "pio_0_2"));
    ASSERT_NE(bank, nullptr);
    // Switched on only after the run has stored the small table. The second table would then carry
    // 0x84 in word 5, so replacing the first one would be visible in the comparison below.
    sim::settings_set("u2b2_ioss_tb_io96_translator_use_larger_param_table_size", "on");
    TRANSLATOR translator(U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms::IO96FS_WR);
    // The empty string means that no internal error was raised: a name already taken is passed
    // over quietly and not treated as a fault.
    EXPECT_EQ(internal_error_of([&] { translator.load_iossm_data_into_vsections(bank, result.chip.get()); }), "");
    EXPECT_EQ(*result.chip->get_vsections()->get_section("IO_PARAM_TABLE_PIO_SR0_SC2"),
              l_section(k_revb_small_header));
}

TEST_F(TbIo96ParamTableTest, AChipWithoutTheConfigurationsNetlistBridgeIsAnInternalError)
{
    const sim::tb_io96_device device(l_params(false));
    const sim::current_device_scope scope(device);
    device.register_facts();
    const sim::configuration_result result = run(device);
    U2B2_CONFIG* bank = result.configs->get_config(ZSYM::use(1, "pio_0_2"));
    ASSERT_NE(bank, nullptr);
    // The run has to finish first, since it creates the bank's configuration. The netlist is then
    // taken from the top-level parent, which is where the translator's lookup for the bridge ends
    // up empty.
    bank->get_top_level_parent()->set_netlist(nullptr);
    DBCM_CHIP chip(&device.config_model());
    TRANSLATOR translator(U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms::IO96FS_WR);
    EXPECT_EQ(internal_error_of([&] { translator.load_iossm_data_into_vsections(bank, &chip); }), "bridge != nullptr");
    // The check fires before anything is stored, so the chip is left untouched by the failed call.
    EXPECT_TRUE(chip.is_empty());
}

// A hex record of one word at a word address (":04", the address, type 00, the word, the
// checksum), as worked out by hand.
struct HEX_CASE {
    // Printed by SCOPED_TRACE when a row fails, since both rows run through the same expectations.
    const char* what;
    bool revb;
    std::vector<std::string> records;
};

TEST_F(TbIo96ParamTableTest, TheHexFileDeclaresTwelveOr34WordsPaddedWithTheInitialValue)
{
    // Word 4 shows the checksum: 04 + 04 + 03 + D0 + 90 is 0x16B, its low byte is 6B, and 0x100 -
    // 0x6B is 0x95. The data digits stand most significant first here, unlike the bytes of the
    // section.
    std::vector<std::string> reva = {
        ":0400000000000002FA", ":0400010000000001FA", ":0400020000000501F4", ":0400030000000000F9",
        ":040004000003D09095", ":040005000000006493", ":0400060000000000F6", ":0400070000000000F5",
        ":0400080000000000F4", ":0400090000000000F3", ":04000A0000000000F2", ":04000B0000000000F1",
    };
    std::vector<std::string> revb = {
        ":0400000000000002FA", ":0400010000000001FA", ":04000200000005C134", ":0400030000000000F9",
        ":040004000003D09095", ":040005000000008473",
    };
    // Words 6 to 33 are zero: checksum 0x100 - (4 + address).
    for (unsigned a = 6; a < 34; ++a) {
        char record[32];
        // For address 6 this gives 0x100 - 4 - 6 = 0xF6, the same record as in the revision A
        // list. Addresses stay below 256, so two digits are enough, and the 19 characters with
        // their terminator fit the buffer.
        std::snprintf(record, sizeof record, ":0400%02X0000000000%02X", a, (0x100u - 4u - a) & 0xffu);
        revb.push_back(record);
    }
    const HEX_CASE cases[] = {{"revision A: 8 data words, 12 declared", false, reva},
                              {"revision B: 33 data words, 34 declared", true, revb}};
    for (const HEX_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // The table size key is left alone, so the revision B row gets the larger table by
        // default.
        sim::settings_set("emif_dump_parameter_table", "on");
        const sim::tb_io96_device device(l_params(c.revb));
        const sim::current_device_scope scope(device);
        device.register_facts();
        const sim::configuration_result result = run(device);
        ASSERT_TRUE(result.ok);
        std::string expected;
        for (const std::string& r : c.records)
            expected += r + "\n";
        // The end record closes the file: no data bytes, address 0, type 01, and the checksum
        // 0x100 - 1 = 0xFF.
        expected += ":00000001FF\n";
        EXPECT_EQ(read_file(m_work / "pio_0_2_hex_file.hex"), expected);
        // With the expected file gone, the emptiness check proves that the run wrote nothing else,
        // and the next row starts from an empty directory.
        fs::remove(m_work / "pio_0_2_hex_file.hex");
        EXPECT_TRUE(fs::is_empty(m_work));
        sim::configuration_reset();
    }
}

// A number is read up to its first non-digit: pio_10_2 gives row 10 and column 2, and the _top of
// pio_0_11_top is dropped. Where no digit is found the number is 0, so pio_x_4 yields column 0 and
// not 4.
TEST(TbIo96ParamTableNames, ThePioNamesCarryRowAndColumnOthersTheWholeName)
{
    struct ROW {
        const char* instance;
        const char* section;
    };
    const ROW rows[] = {
        {"pio_1_3", "IO_PARAM_TABLE_PIO_SR1_SC3"},
        {"pio_10_2", "IO_PARAM_TABLE_PIO_SR10_SC2"},
        {"pio_0_11_top", "IO_PARAM_TABLE_PIO_SR0_SC11"},
        {"io96_a", "IO_PARAM_TABLE_io96_a"},
        {"esram_0", "IO_PARAM_TABLE_esram_0"},
        {"PIO_1_3", "IO_PARAM_TABLE_PIO_1_3"},   // the test is case-sensitive
        // No separator after the row: the column is read from the name's start, which is no digit.
        {"pio_1", "IO_PARAM_TABLE_PIO_SR1_SC0"},
        {"pio_", "IO_PARAM_TABLE_PIO_SR0_SC0"},
        {"pio_x_4", "IO_PARAM_TABLE_PIO_SR0_SC0"},
    };
    for (const ROW& row : rows)
        EXPECT_EQ(TRANSLATOR::param_table_section_name(row.instance), row.section) << row.instance;
    // The pio prefix alone selects the row and column form. A name that has it but no underscore
    // is therefore an error and does not fall back to the whole name, and digits directly after
    // the prefix, as in pio12, do not help.
    EXPECT_EQ(internal_error_of([] { TRANSLATOR::param_table_section_name("pio"); }),
              "separator_pos != STL_STRING::npos");
    EXPECT_EQ(internal_error_of([] { TRANSLATOR::param_table_section_name("pio12"); }),
              "separator_pos != STL_STRING::npos");
}

// Slashes and backslashes turn into underscores while dots stay, so ../x becomes the plain file
// name .._x with no directory part left.
TEST(TbIo96ParamTableNames, TheHexFileStaysInTheCurrentDirectory)
{
    EXPECT_EQ(TRANSLATOR::param_table_hex_file_name("pio_1_3"), "pio_1_3_hex_file.hex");
    EXPECT_EQ(TRANSLATOR::param_table_hex_file_name("../x"), ".._x_hex_file.hex");
    EXPECT_EQ(TRANSLATOR::param_table_hex_file_name("/a\\b"), "_a_b_hex_file.hex");
}

TEST(TbIo96ParamTableBytes, EachWordIsStoredLeastSignificantByteFirst)
{
    // Filled with 0x55 so that a zero byte the function failed to write would be noticed.
    std::string bytes(8, '\x55');
    TRANSLATOR::reformat_param_table_data("000000020003d090", bytes);
    // The explicit length is needed because the text contains zero bytes, at which a plain C
    // string would end. The digits 00000002 become 02 00 00 00, and 0003d090 becomes 90 D0 03 00.
    EXPECT_EQ(bytes, std::string("\x02\x00\x00\x00\x90\xD0\x03\x00", 8));
    // A larger buffer keeps zero past the text.
    std::string wide(8, '\0');
    // Also shows that upper-case hex digits are accepted like lower-case ones.
    TRANSLATOR::reformat_param_table_data("0003D090", wide);
    EXPECT_EQ(wide, std::string("\x90\xD0\x03\x00\x00\x00\x00\x00", 8));
}

TEST(TbIo96ParamTableBytes, BadTextsAndBuffersAreInternalErrors)
{
    struct ROW {
        const char* text;
        size_t bytes;
        const char* error;
    };
    // Each row breaks one rule: 7 digits are odd, 4 digits make 2 bytes and no whole 32-bit word,
    // 8 digits need 4 bytes but the buffer has 2, and g is no hex digit.
    const ROW rows[] = {
        {"0000000", 4, "pt_data does not have even number of bytes!"},
        {"0002", 2, "updated_param_table_bytes is not aligned to 32b!"},
        {"00000002", 2, "bytes.size() >= pt_data.size() / 2"},
        {"0000000g", 4, "pt_data holds only hex digits"},
    };
    for (const ROW& row : rows) {
        std::string bytes(row.bytes, '\0');
        EXPECT_EQ(internal_error_of([&] { TRANSLATOR::reformat_param_table_data(row.text, bytes); }), row.error)
            << row.text;
    }
}

} // namespace
