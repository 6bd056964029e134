// Text parameters: by field id, by text, in the dump and the journal, and their translator.
#include <cga/cga_interface.h>
#include <sim/journal.h>
#include <sim/parameters.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The parameter store and the journal are global, so this fixture clears both on each side of a
// test. Texts written by one test then cannot make a later has_data or dump expectation fail, and
// back() on the journal sees this test's events.
class CgaStringData : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::parameters_reset();
        sim::journal().reset();
    }
    void TearDown() override
    {
        sim::parameters_reset();
        sim::journal().reset();
    }
    // Atoms are only keys to the store.
    CDB_ATOM_NODE* atom() { return reinterpret_cast<CDB_ATOM_NODE*>(&m_slot); }

    CGA_INTERFACE* cga = cga_current_interface();

private:
    // Its address is the atom key and its value is never read. The key stays the same through a
    // test because the fixture object does, so a write and the following read meet at one entry.
    // The cast pointer must not be dereferenced as a node.
    int m_slot = 0;
};

TEST_F(CgaStringData, AWrittenTextIsReadBackAndAnUnwrittenOneLeavesTheOutput)
{
    // A non-empty start value tells an untouched output from one that was cleared on failure.
    std::string v = "kept";
    EXPECT_FALSE(cga->get_string_data(atom(), CGA_STRING_IOSSM_CALCODE_HEX, &v));
    EXPECT_EQ(v, "kept");
    EXPECT_FALSE(cga->has_data(atom(), CGA_STRING_IOSSM_CALCODE_HEX));
    EXPECT_TRUE(cga->set_string_data(atom(), CGA_STRING_IOSSM_CALCODE_HEX, "00000002"));
    EXPECT_TRUE(cga->get_string_data(atom(), CGA_STRING_IOSSM_CALCODE_HEX, &v));
    EXPECT_EQ(v, "00000002");
    // A field of another kind with a neighbouring id is not the text field.
    EXPECT_FALSE(cga->get_string_data(atom(), CGA_STRING_IOSSM_CALCODE_HEX_1, &v));
    // The failed read just above came after the write, yet the write is still the last parameter
    // event, so that read added none.
    EXPECT_EQ(sim::journal().events_of("parameter").back(), "atom#1: iossm_calcode_hex [string 44] = \"00000002\"");
}

TEST_F(CgaStringData, AnIdThatIsNoTextFieldIsRefused)
{
    // 962 does exist as a number, but as the bool field CGA_BOOL_IOSSM_USE_CALCODE. The kind is
    // part of the key, so the string setter must not reach it.
    EXPECT_FALSE(cga->set_string_data(atom(), CGA_STRING_DATA_ENUM(962), "x"));
    EXPECT_EQ(sim::journal().events_of("parameter").back(), "atom#1: refused string 962 = \"x\" (no such field)");
}

TEST_F(CgaStringData, TextsComeByNameVerbatimAndShowInTheDump)
{
    std::string error;
    ASSERT_TRUE(sim::parameters_set_text(atom(), "iossm_calcode_hex_3", "0a 0b", &error)) << error;
    // The text is converted to the kind of the named field: "on" becomes a bool, which the dump
    // prints as true and get_bool_data returns. A string field keeps its text, blank included.
    ASSERT_TRUE(sim::parameters_set_text(atom(), "iossm_use_calcode", "on", &error)) << error;
    EXPECT_EQ(sim::parameters_dump(atom()),
              (std::vector<std::string>{"iossm_calcode_hex_3 = \"0a 0b\"", "iossm_use_calcode = true"}));
    bool use = false;
    EXPECT_TRUE(cga->get_bool_data(atom(), CGA_BOOL_IOSSM_USE_CALCODE, &use));
    EXPECT_TRUE(use);
}

TEST(CgaStringTables, TheTextFieldsAreNamedAndNumbered)
{
    struct ROW {
        CGA_STRING_DATA_ENUM field;
        int id;
        const char* name;
    };
    const ROW rows[] = {{CGA_STRING_IOSSM_CALCODE_HEX, 44, "iossm_calcode_hex"},
                        {CGA_STRING_IOSSM_CALCODE_HEX_1, 45, "iossm_calcode_hex_1"},
                        {CGA_STRING_IOSSM_CALCODE_HEX_2, 46, "iossm_calcode_hex_2"},
                        {CGA_STRING_IOSSM_CALCODE_HEX_3, 47, "iossm_calcode_hex_3"}};
    for (const ROW& row : rows) {
        EXPECT_EQ(int(row.field), row.id);
        const sim::parameter_field* field = sim::find_parameter(row.name);
        // A missing name ends the test here, before the kind and id are read through the pointer.
        ASSERT_NE(field, nullptr) << row.name;
        EXPECT_EQ(field->kind, CGA_STRING_DATA);
        EXPECT_EQ(field->id, row.id);
    }
    EXPECT_EQ(int(CGA_BOOL_IOSSM_USE_CALCODE), 962);
    EXPECT_STREQ(sim::parameter_kind_name(CGA_STRING_DATA), "string");
}

} // namespace
