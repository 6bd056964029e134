// The parameter table taken from the calibration code of a bank's I/O subsystem manager: the
// section, the missing parts of the code, and the text dump.
#include <u2b2_ioss_tb_io96_config_creator_module.h>
#include <u2b2_ioss_tb_io96_translator_module.h>
#include <u2b2_ioss_zsym_auto.h>

#include <cdb/cdb_atom_node.h>
#include <cga/cga_interface.h>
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
#include <sim/parameters.h>
#include <sim/settings.h>

#include <gtest/gtest.h>
#include <test_support.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

const char* host_header_error_tag() { return "TEST_PADWEAVE"; }

namespace {

namespace fs = std::filesystem;
using TRANSLATOR = U2B2_TB_IO96_TRANSLATOR_MODULE;

// The code's four parts. The table starts 64 bytes (128 hex digits) into the code, so the first
// part skips them (0xAA bytes that must not reach the table) and carries word 0; the others carry
// words 1 to 3. Word 2 is all ones so that the patch of its bits 10 to 6 shows.
const std::string k_part_0 = std::string(128, 'A') + "00000003";
const std::string k_part_1 = "1234ABCD";
const std::string k_part_2 = "FFFFFFFF";
const std::string k_part_3 = "0a0b0c0d";

// Words 0 to 3 least significant byte first; word 2 is 0xFFFFFD3F (bits 10 to 6 10100) or
// 0xFFFFFDFF (10111 on revision B); the remaining 124 words are zero: 512 bytes in all.
std::vector<uint8_t> l_expected_bytes(bool revb)
{
    std::vector<uint8_t> bytes = {0x03, 0x00, 0x00, 0x00, 0xCD, 0xAB, 0x34, 0x12,
                                  0x3F, 0xFD, 0xFF, 0xFF, 0x0D, 0x0C, 0x0B, 0x0A};
    if (revb)
        bytes[8] = 0xFF;
    bytes.resize(512, 0);
    return bytes;
}

class TbIo96ParamTableCalcodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::journal().reset();
        m_previous = fs::current_path();
        m_work = fs::temp_directory_path() / ("param_table_calcode_test_" + std::to_string(::getpid()));
        fs::remove_all(m_work);
        fs::create_directories(m_work);
        fs::current_path(m_work);
    }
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

    // A configuration run of a one-row device whose bank pio_0_2 holds one buffer; then a manager
    // atom with that code joins the bank's atoms (parts null are left without value).
    U2B2_CONFIG* bank_with_iossm(const sim::tb_io96_device& device, bool use_calcode,
                                 const std::vector<const std::string*>& parts)
    {
        CDB_ATOM_NODE* buffer = m_design.add_atom(CDB_ATOM_IO_IBUF_ENUM, "buffer");
        const unsigned a = buffer->get_id();
        device.place_atom(a, "pio_0_2", sim::tb_io96_blc::io_buffer(false, 1, 0, 0));
        // Its pad, of a single-ended standard: the timing pass maps a buffer by its pad's class.
        CDB_ATOM_NODE* pad = m_design.add_atom(CDB_ATOM_IO_PAD_ENUM, "buffer_pad");
        m_design.connect(pad, DB_OPORT_PAD_OUT, 0, buffer, DB_IPORT_BUF_IN, 0);
        cga_current_interface()->set_enum_data(pad, CGA_ENUM_DATA_ENUM(15), 4);
        m_result = sim::configuration_run(device.config_model(), *m_design.top(), DEV_FAMILY_ENUM(29),
                                          DEV_DEVICE_ENUM(341));
        EXPECT_TRUE(m_result.ok);
        U2B2_CONFIG* bank = m_result.configs->get_config(ZSYM::use(1, "pio_0_2"));
        EXPECT_NE(bank, nullptr);
        m_iossm = m_design.add_atom(CDB_ATOM_IOSSM_ENUM, "iossm");
        CGA_INTERFACE* cga = cga_current_interface();
        EXPECT_TRUE(cga->set_bool_data(m_iossm, CGA_BOOL_IOSSM_USE_CALCODE, use_calcode));
        const CGA_STRING_DATA_ENUM fields[] = {CGA_STRING_IOSSM_CALCODE_HEX, CGA_STRING_IOSSM_CALCODE_HEX_1,
                                               CGA_STRING_IOSSM_CALCODE_HEX_2, CGA_STRING_IOSSM_CALCODE_HEX_3};
        for (size_t i = 0; i < parts.size(); ++i) {
            if (parts[i]) {
                EXPECT_TRUE(cga->set_string_data(m_iossm, fields[i], *parts[i]));
            }
        }
        if (bank)
            bank->add_atom(m_iossm->get_id());
        return bank;
    }

    // The step on a chip of its own, so that the run's section of the same name does not hide it.
    std::string translate(U2B2_CONFIG* bank, DBCM_CHIP& chip)
    {
        TRANSLATOR translator(U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms::IO96FS_WR);
        return internal_error_of([&] { translator.load_iossm_data_into_vsections(bank, &chip); });
    }

    fs::path m_previous, m_work;
    sim::netlist_builder m_design;
    sim::configuration_result m_result;
    CDB_ATOM_NODE* m_iossm = nullptr;
};

sim::tb_io96_params l_params(bool revb)
{
    sim::tb_io96_params p{.device = 341, .rows = 1, .banks_per_row = 3};
    if (revb)
        p.traits = {sim::tb_trait_revision_b};
    return p;
}

const std::vector<const std::string*> k_whole_code = {&k_part_0, &k_part_1, &k_part_2, &k_part_3};

TEST(TbIo96ParamTableCalcodeSymbols, TheManagersBasicTypeIsTheCreatorsSymbol)
{
    const ZSYM& iossm = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols::iossm;
    EXPECT_STREQ(iossm.cname(), "IOSSM");
    sim::netlist_builder design;
    const CDB_ATOM_NODE* atom = design.add_atom(CDB_ATOM_IOSSM_ENUM, "iossm");
    EXPECT_TRUE(atom->is_iossm());
    EXPECT_EQ(atom->get_basic_type(), CDB_ATOM_BASIC_TYPE_IOSSM);
}

TEST_F(TbIo96ParamTableCalcodeTest, TheSectionIsTheTablesPartOfTheCodeHalfAsManyBytesAsItsHexText)
{
    for (const bool revb : {false, true}) {
        SCOPED_TRACE(revb ? "revision B" : "revision A");
        const sim::tb_io96_device device(l_params(revb));
        const sim::current_device_scope scope(device);
        device.register_facts();
        U2B2_CONFIG* bank = bank_with_iossm(device, true, k_whole_code);
        ASSERT_NE(bank, nullptr);
        DBCM_CHIP chip(&device.config_model());
        EXPECT_EQ(translate(bank, chip), "");
        ASSERT_NE(chip.get_vsections(), nullptr);
        const std::vector<uint8_t>* bytes = chip.get_vsections()->get_section("IO_PARAM_TABLE_PIO_SR0_SC2");
        ASSERT_NE(bytes, nullptr);
        // 128 words saved as 1024 hex digits: 512 bytes, not the 4096 of a table from the header.
        EXPECT_EQ(*bytes, l_expected_bytes(revb));
        // No dump by default.
        EXPECT_TRUE(fs::is_empty(m_work));
        sim::configuration_reset();
        m_design = sim::netlist_builder();
    }
}

TEST_F(TbIo96ParamTableCalcodeTest, CodePastTheTableIsLeftOutAndCodeEndingBeforeItIsOutOfRange)
{
    const sim::tb_io96_device device(l_params(false));
    const sim::current_device_scope scope(device);
    device.register_facts();
    // The table's 1024 digits are the second part exactly: word 0 is 3, the rest zero; the last
    // two parts lie past the table.
    const std::string skipped(128, 'A');
    const std::string table = "00000003" + std::string(1016, '0');
    const std::string past = "FFFFFFFF";
    U2B2_CONFIG* bank = bank_with_iossm(device, true, {&skipped, &table, &past, &past});
    ASSERT_NE(bank, nullptr);
    DBCM_CHIP chip(&device.config_model());
    EXPECT_EQ(translate(bank, chip), "");
    std::vector<uint8_t> expected = {0x03, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x05, 0, 0};   // word 2: 0x500
    expected.resize(512, 0);
    EXPECT_EQ(*chip.get_vsections()->get_section("IO_PARAM_TABLE_PIO_SR0_SC2"), expected);

    // A code of 26 digits ends before the table's start at digit 128.
    const std::string short_part = "00";
    DBCM_CHIP other(&device.config_model());
    const CDB_ATOM_NODE* iossm = m_iossm;
    for (CGA_STRING_DATA_ENUM field : {CGA_STRING_IOSSM_CALCODE_HEX, CGA_STRING_IOSSM_CALCODE_HEX_1,
                                       CGA_STRING_IOSSM_CALCODE_HEX_2, CGA_STRING_IOSSM_CALCODE_HEX_3})
        ASSERT_TRUE(cga_current_interface()->set_string_data(
            iossm, field, field == CGA_STRING_IOSSM_CALCODE_HEX ? short_part : past));
    try {
        TRANSLATOR::param_table_bytes_from_calcode(bank, &other, iossm);
        FAIL() << "a code that ends before the table was taken";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.text(), "the calibration code reaches the parameter table");
        EXPECT_EQ(e.tag(), "U2B2_IOSS");
    }
}

TEST_F(TbIo96ParamTableCalcodeTest, ACodeEndingPartWayThroughAWordGivesTheTableItsWholeWords)
{
    const sim::tb_io96_device device(l_params(false));
    const sim::current_device_scope scope(device);
    device.register_facts();
    // The last part stops four digits into word 3: the table takes words 0 to 2, word 3 stays 0.
    const std::string part_word = "0a0b";
    U2B2_CONFIG* bank = bank_with_iossm(device, true, {&k_part_0, &k_part_1, &k_part_2, &part_word});
    ASSERT_NE(bank, nullptr);
    DBCM_CHIP chip(&device.config_model());
    EXPECT_EQ(translate(bank, chip), "");
    ASSERT_NE(chip.get_vsections(), nullptr);
    const std::vector<uint8_t>* bytes = chip.get_vsections()->get_section("IO_PARAM_TABLE_PIO_SR0_SC2");
    ASSERT_NE(bytes, nullptr);
    std::vector<uint8_t> expected = l_expected_bytes(false);
    std::fill(expected.begin() + 12, expected.begin() + 16, 0);
    EXPECT_EQ(*bytes, expected);
}

TEST_F(TbIo96ParamTableCalcodeTest, AManagerWhoseFlagIsOffGetsTheTableFromTheHeader)
{
    const sim::tb_io96_device device(l_params(false));
    const sim::current_device_scope scope(device);
    device.register_facts();
    U2B2_CONFIG* bank = bank_with_iossm(device, false, k_whole_code);
    ASSERT_NE(bank, nullptr);
    DBCM_CHIP chip(&device.config_model());
    EXPECT_EQ(translate(bank, chip), "");
    const std::vector<uint8_t>* bytes = chip.get_vsections()->get_section("IO_PARAM_TABLE_PIO_SR0_SC2");
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(bytes->size(), 4096u);
    // Header word 0 is 2.
    EXPECT_EQ(std::vector<uint8_t>(bytes->begin(), bytes->begin() + 4), (std::vector<uint8_t>{0x02, 0, 0, 0}));
}

TEST_F(TbIo96ParamTableCalcodeTest, AMissingPartOfTheCodeIsAnInternalError)
{
    const std::string empty;
    struct ROW {
        const char* what;
        std::vector<const std::string*> parts;
        const char* error;
    };
    const ROW rows[] = {
        {"first part without value", {nullptr, &k_part_1, &k_part_2, &k_part_3}, "!hex_calcode.empty()"},
        {"first part empty", {&empty, &k_part_1, &k_part_2, &k_part_3}, "!hex_calcode.empty()"},
        {"second part missing", {&k_part_0, nullptr, &k_part_2, &k_part_3}, "!mem_contents.empty()"},
        {"third part empty", {&k_part_0, &k_part_1, &empty, &k_part_3}, "!mem_contents.empty()"},
        {"last part missing", {&k_part_0, &k_part_1, &k_part_2, nullptr}, "!mem_contents.empty()"},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.what);
        const sim::tb_io96_device device(l_params(false));
        const sim::current_device_scope scope(device);
        device.register_facts();
        U2B2_CONFIG* bank = bank_with_iossm(device, true, row.parts);
        ASSERT_NE(bank, nullptr);
        DBCM_CHIP chip(&device.config_model());
        EXPECT_EQ(translate(bank, chip), row.error);
        EXPECT_TRUE(chip.get_vsections() == nullptr ||
                    !chip.get_vsections()->has_section("IO_PARAM_TABLE_PIO_SR0_SC2"));
        sim::configuration_reset();
        m_design = sim::netlist_builder();
    }
}

TEST_F(TbIo96ParamTableCalcodeTest, AnAtomThatIsNoManagerIsAnInternalError)
{
    const sim::tb_io96_device device(l_params(false));
    const sim::current_device_scope scope(device);
    device.register_facts();
    U2B2_CONFIG* bank = bank_with_iossm(device, true, k_whole_code);
    ASSERT_NE(bank, nullptr);
    const CDB_ATOM_NODE* buffer = m_design.add_atom(CDB_ATOM_IO_IBUF_ENUM, "other");
    DBCM_CHIP chip(&device.config_model());
    EXPECT_EQ(internal_error_of([&] { TRANSLATOR::param_table_bytes_from_calcode(bank, &chip, buffer); }),
              "iossm && iossm->is_iossm()");
    EXPECT_EQ(internal_error_of([&] { TRANSLATOR::param_table_bytes_from_calcode(bank, &chip, nullptr); }),
              "iossm && iossm->is_iossm()");
}

TEST_F(TbIo96ParamTableCalcodeTest, WithTheDumpKeyOnTheTableIsDumpedUnderTheManagersId)
{
    sim::settings_set("emif_dump_parameter_table", "on");
    const sim::tb_io96_device device(l_params(false));
    const sim::current_device_scope scope(device);
    device.register_facts();
    U2B2_CONFIG* bank = bank_with_iossm(device, true, k_whole_code);
    ASSERT_NE(bank, nullptr);
    // The run wrote the header table's hex file; only the dump is looked at here.
    fs::remove(m_work / "pio_0_2_hex_file.hex");
    DBCM_CHIP chip(&device.config_model());
    EXPECT_EQ(translate(bank, chip), "");
    std::string expected = "word 0 0x00000003\nword 1 0x1234ABCD\nword 2 0xFFFFFD3F\nword 3 0x0A0B0C0D\n";
    for (int i = 4; i < 128; ++i)
        expected += "word " + std::to_string(i) + " 0x00000000\n";
    expected += "\n";
    const fs::path dump = m_work / ("pt_ioaux_" + std::to_string(m_iossm->get_id()) + "_after_u2b.txt");
    EXPECT_EQ(read_file(dump), expected);
    // Path B writes no hex file.
    fs::remove(dump);
    EXPECT_TRUE(fs::is_empty(m_work));
    EXPECT_EQ(*chip.get_vsections()->get_section("IO_PARAM_TABLE_PIO_SR0_SC2"), l_expected_bytes(false));
}

} // namespace
