/*
 * Checks the parameter field tables and the enum translators against names and numbers written out
 * by hand, so that a slip in a table shows as a mismatch. Fields are looked up with
 * sim::find_parameter, by name or by kind and id, while enumerators go through ztl_get_translator
 * in both directions. The two meet in a field's values member, the translator for the values that
 * field accepts. The last two tests turn from the tables to the holder and translator classes
 * themselves. There is no shared fixture, and no test builds on the result of another.
 */
#include <cga/cga_data_enums.h>
#include <cga/cga_param_enums.h>
#include <msg/msg_internal_error.h>
#include <sim/parameters.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks one field in both directions, from name to number and back, so two swapped rows cannot
// pass. A failed ASSERT leaves only this helper: the calling test goes on to its next field, and
// the trace tells which name failed.
template <typename FIELD>
void l_expect_field(const char* name, int id)
{
    SCOPED_TRACE(name);
    const ZTL_ENUM_TRANSLATOR<FIELD>& t = ztl_get_translator<FIELD>();
    // to_enum gives an empty optional for an unknown name, so this must hold before the next line
    // dereferences it.
    ASSERT_TRUE(t.to_enum(name).has_value());
    EXPECT_EQ(int(*t.to_enum(name)), id);
    ASSERT_NE(t.to_string(static_cast<FIELD>(id)), nullptr);
    EXPECT_STREQ(t.to_string(static_cast<FIELD>(id)), name);
}

TEST(CgaTables, TheFieldTablesAreConsistent)
{
    // Building the tables checks unique ids, unique names and enumerator spelling.
    const auto& fields = sim::parameter_fields();
    ASSERT_FALSE(fields.empty());
    for (const sim::parameter_field& f : fields) {
        SCOPED_TRACE(f.name);
        // Comparing addresses, not contents, proves that both lookups return the very entry of
        // this table. The loop variable must therefore stay a reference; a copy would have another
        // address.
        EXPECT_EQ(sim::find_parameter(f.name), &f);
        EXPECT_EQ(sim::find_parameter(f.kind, f.id), &f);
    }
    EXPECT_EQ(sim::find_parameter("no_such_parameter"), nullptr);
    EXPECT_EQ(sim::find_parameter(CGA_BOOL_DATA, 557), nullptr);   // 557 is an integer field
}

TEST(CgaTables, CounterFieldsCarryTheirNamesAndNumbers)
{
    // Counter C0..C8: high and low count, bypass, output frequency, enable.
    const int hi[] = {557, 561, 565, 569, 573, 577, 581, 585, 589};
    // Each low count sits one below the high count of the same counter, and both climb by four:
    // counter 4 has 556 + 4 * 4 = 572 here and 573 for the high count.
    const int lo[] = {556, 560, 564, 568, 572, 576, 580, 584, 588};
    const int bypass[] = {1067, 1069, 1071, 1073, 1075, 1077, 1079, 1081, 1083};
    // The numbers are not one run: counters 0 to 3 have 74 to 77, then counter 4 jumps to 118.
    // Code that computes the id as 74 + n would go wrong from counter 4 on.
    const int frequency[] = {74, 75, 76, 77, 118, 119, 120, 121, 122};
    // These follow no order at all, so an enable field has to be looked up by counter, not
    // calculated.
    const int enable[] = {920, 915, 918, 942, 950, 919, 949, 941, 943};
    for (int n = 0; n < 9; ++n) {
        const std::string c = std::to_string(n);
        l_expect_field<CGA_INT_DATA_ENUM>(("iopll_c_cnt_" + c + "_hi_div").c_str(), hi[n]);
        l_expect_field<CGA_INT_DATA_ENUM>(("iopll_c_cnt_" + c + "_lo_div").c_str(), lo[n]);
        l_expect_field<CGA_BOOL_DATA_ENUM>(("iopll_c_cnt_" + c + "_bypass_en").c_str(), bypass[n]);
        l_expect_field<CGA_TIME_DATA_ENUM>(("output_clock_frequency_" + c).c_str(), frequency[n]);
        // The enable name is built differently, without "_cnt_": counter 4 is "iopll_c4_out_en",
        // number 950, while its high count is "iopll_c_cnt_4_hi_div", number 573.
        l_expect_field<CGA_BOOL_DATA_ENUM>(("iopll_c" + c + "_out_en").c_str(), enable[n]);
    }
    EXPECT_EQ(int(CGA_INT_IOPLL_C_CNT_4_HI_DIV), 573);
    l_expect_field<CGA_TIME_DATA_ENUM>("vco_frequency", 78);
    l_expect_field<CGA_TIME_DATA_ENUM>("reference_clock_frequency", 8);
    // The id comes from the enumerator itself here, so this line checks only the spelling; the
    // line below pins the number.
    l_expect_field<CGA_ENUM_DATA_ENUM>("iopll_feedback", CGA_ENUM_IOPLL_FEEDBACK);
    EXPECT_EQ(int(CGA_ENUM_IOPLL_FEEDBACK), 1655);
    EXPECT_EQ(int(CGA_ENUM_PLL_COMPENSATION_MODE), 1974);
}

TEST(CgaTables, EveryRotatedCounterParameterIsAFieldOfItsKind)
{
    // The thirteen counter parameters an output rotation moves: kind, prefix, suffix.
    struct ROW {
        CGA_DATA_KIND kind;
        const char* prefix;
        const char* suffix;
    };
    const ROW rows[] = {
        {CGA_TIME_DATA, "output_clock_frequency_", ""}, {CGA_TIME_DATA, "phase_shift_", ""},
        {CGA_INT_DATA, "duty_cycle_", ""},              {CGA_INT_DATA, "iopll_c_cnt_", "_ph_mux_prst"},
        {CGA_INT_DATA, "iopll_c_cnt_", "_prst"},        {CGA_BOOL_DATA, "iopll_c_cnt_", "_bypass_en"},
        {CGA_BOOL_DATA, "iopll_c_cnt_", "_even_duty_en"}, {CGA_INT_DATA, "iopll_c_cnt_", "_hi_div"},
        {CGA_INT_DATA, "iopll_c_cnt_", "_lo_div"},      {CGA_TIME_DATA, "iopll_c_cnt_", "_coarse_dly"},
        {CGA_TIME_DATA, "iopll_c_cnt_", "_fine_dly"},   {CGA_ENUM_DATA, "iopll_c_cnt_", "_in_src"},
        {CGA_BOOL_DATA, "iopll_c", "_out_en"},
    };
    // Thirteen rows times nine counters make 117 names, such as "iopll_c_cnt_3_hi_div". The first
    // name that is missing ends the whole test, whereas a wrong kind is reported and the loop goes
    // on.
    for (const ROW& row : rows) {
        for (int n = 0; n < 9; ++n) {
            const std::string name = row.prefix + std::to_string(n) + row.suffix;
            SCOPED_TRACE(name);
            const sim::parameter_field* f = sim::find_parameter(name);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->kind, row.kind);
        }
    }
}

TEST(CgaTables, ReferenceClockTreeFieldsAreTheirSettingNumberPlus56419)
{
    // Setting 1 gives 1 + 56419 = 56420, and the last one below, 56449, is setting 30. The four
    // samples cover both ends and the step from 56444 to 56445 in between.
    EXPECT_EQ(int(CGA_ENUM_A_RBREFCLK_PLLIN_MSEL), 56420);
    EXPECT_EQ(int(CGA_ENUM_A_RBREFCLK_3_UP_N), 56444);
    EXPECT_EQ(int(CGA_ENUM_A_TNUM), 56445);
    EXPECT_EQ(int(CGA_ENUM_A_REFCLK3_DWN), 56449);
    // Looked up by bare number to show that 56443, setting 24, is tied to the right value type:
    // the one just before CGA_ENUM_A_RBREFCLK_3_UP_N.
    const sim::parameter_field* f = sim::find_parameter(CGA_ENUM_DATA, 56443);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->values, nullptr);
    EXPECT_STREQ(f->values->type_name(), "CDB_IO_REF_CLKTREE_A_RBREFCLK_2_UP_N_ENUM");
    // The values the consistency checks name.
    EXPECT_EQ(CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK1_MUXIN_EN_DISABLE_MUXIN_1, 0);
    EXPECT_EQ(CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK1_TP_UPEN_DISABLE_TP_UP_1, 0);
    EXPECT_EQ(CDB_IO_REF_CLKTREE_A_RBREFCLK_REF3TO2_EN_DISABLE_3TO2, 0);
    EXPECT_EQ(CDB_IO_REF_CLKTREE_A_RBREFCLK_REF2TO3_EN_DISABLE_2TO3, 0);
    EXPECT_EQ(CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK2_TP_UPEN_DISABLE_TP_UP_2, 0);
    EXPECT_EQ(CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK3_TP_UPEN_DISABLE_TP_UP_3, 0);
    // For the two pull-ups the "no" value is 1, unlike the six disable values above, which are 0.
    // A check that took zero as off for every setting would misread these.
    EXPECT_EQ(CDB_IO_REF_CLKTREE_A_RBREFCLK_2_UP_N_NO_WEAK_PULLUP_2, 1);
    EXPECT_EQ(CDB_IO_REF_CLKTREE_A_RBREFCLK_3_UP_N_NO_WEAK_PULLUP_3, 1);
    // Eleven is the largest tile number and distance.
    EXPECT_TRUE(ztl_get_translator<CDB_IO_REF_CLKTREE_A_TNUM_ENUM>().to_string(CDB_IO_REF_CLKTREE_A_TNUM_ENUM(11)));
    // The two limits are probed from opposite sides: 11 must have a name as a tile number, and 12
    // must be unknown as a distance.
    EXPECT_FALSE(ztl_get_translator<CDB_IO_REF_CLKTREE_A_LOCATION_ENUM>().knows_value(12));
}

TEST(CgaTables, ParameterEnumTranslatorsGoBothWays)
{
    const auto& band0 = ztl_get_translator<CDB_IOPLL_PLL_VCO_FREQ_BAND_0_ENUM>();
    const auto& band1 = ztl_get_translator<CDB_IOPLL_PLL_VCO_FREQ_BAND_1_ENUM>();
    EXPECT_EQ(band0.to_enum(std::string("PLL_FREQ_CLK0_") + "BAND3"), CDB_IOPLL_PLL_VCO_FREQ_BAND_0_ENUM(3));
    EXPECT_EQ(band1.to_enum("PLL_FREQ_CLK1_BAND3"), CDB_IOPLL_PLL_VCO_FREQ_BAND_1_ENUM(3));
    // Bands 0 and 1 share the number 3 for BAND3 but not the text, since each translator accepts
    // only names with its own clock prefix. The prefix alone is no name either, as the next line
    // shows.
    EXPECT_FALSE(band0.knows("PLL_FREQ_CLK1_BAND3"));
    EXPECT_FALSE(band0.knows("PLL_FREQ_CLK0_"));
    EXPECT_STREQ(band0.to_string(CDB_IOPLL_PLL_VCO_FREQ_BAND_0_ENUM(19)), "PLL_FREQ_CLK0_BAND19");
    // Band numbers end at 19, and a value outside the table gives a null pointer, not an empty
    // string. Callers have to test the result before printing it.
    EXPECT_EQ(band0.to_string(CDB_IOPLL_PLL_VCO_FREQ_BAND_0_ENUM(20)), nullptr);

    EXPECT_EQ(CDB_IOPLL_PLL_CLKIN_0_SRC_INVALID, -1);
    EXPECT_EQ(CDB_IOPLL_EXTCLK_CNT_SRC_INVALID, -1);
    EXPECT_EQ(CDB_IOPLL_DLL_SRC_INVALID, -1);
    const auto& clkin = ztl_get_translator<CDB_IOPLL_PLL_CLKIN_0_SRC_ENUM>();
    // The invalid value -1 has a row of its own, so it translates to a name like any other value
    // and does not come back as null.
    EXPECT_STREQ(clkin.to_string(CDB_IOPLL_PLL_CLKIN_0_SRC_INVALID), "PLL_CLKIN_0_SRC_INVALID");
    EXPECT_EQ(clkin.to_enum("PLL_CLKIN_0_SRC_12"), CDB_IOPLL_PLL_CLKIN_0_SRC_ENUM(12));
    EXPECT_STREQ(ztl_get_translator<CDB_IOPLL_FEEDBACK_ENUM>().type_name(), "CDB_IOPLL_FEEDBACK_ENUM");
}

TEST(CgaTables, DynamicPllParametersAndValuesAreThoseTheUtilitySymbolsName)
{
    struct NAMED {
        const char* parameter;
        CGA_DATA_KIND kind;
        // Stays empty for the bool and unsigned parameters, which have no named values; the inner
        // loop is then skipped.
        std::vector<const char*> values;
    };
    const NAMED named[] = {
        {"PROTOCOL_MODE", CGA_ENUM_DATA,
         {"PROTOCOL_MODE_UIB", "PROTOCOL_MODE_UIB_FABRIC", "PROTOCOL_MODE_EMIF_MODE", "PROTOCOL_MODE_LVDS_MODE"}},
        {"COMPENSATION_MODE", CGA_ENUM_DATA,
         {"COMPENSATION_MODE_ZDB", "COMPENSATION_MODE_EXT_FB", "COMPENSATION_MODE_NORMAL", "COMPENSATION_MODE_SOURCE_SYNC"}},
        {"COMPENSATION_CLK_SOURCE", CGA_ENUM_DATA,
         {"COMPENSATION_CLK_SOURCE_EXTCLK0", "COMPENSATION_CLK_SOURCE_EXTCLK1", "COMPENSATION_CLK_SOURCE_LVDS_CLK",
          "COMPENSATION_CLK_SOURCE_OUTCLK0", "COMPENSATION_CLK_SOURCE_OUTCLK6"}},
        {"CASCADE_MODE", CGA_ENUM_DATA, {"CASCADE_MODE_STANDALONE", "CASCADE_MODE_UPSTREAM", "CASCADE_MODE_DOWNSTREAM"}},
        {"OUT_CLK_CASCADING_SOURCE", CGA_ENUM_DATA, {"OUT_CLK_CASCADING_SOURCE_UNUSED"}},
        {"OUT_CLK_EXTERNAL_0_SOURCE", CGA_ENUM_DATA,
         {"OUT_CLK_EXTERNAL_0_SOURCE_UNUSED", "OUT_CLK_EXTERNAL_0_SOURCE_FBCLK"}},
        {"OUT_CLK_EXTERNAL_1_SOURCE", CGA_ENUM_DATA,
         {"OUT_CLK_EXTERNAL_1_SOURCE_UNUSED", "OUT_CLK_EXTERNAL_1_SOURCE_FBCLK"}},
        {"CLK_SWITCH_MANUAL_EN", CGA_BOOL_DATA, {}},
        {"CLK_SWITCH_AUTO_EN", CGA_BOOL_DATA, {}},
        {"MODE", CGA_ENUM_DATA, {"MODE_DIRECT", "MODE_BALANCED"}},
        {"WIDTH", CGA_UINT_DATA, {}},
        {"SOURCE", CGA_UINT_DATA, {}},
        {"INDEX", CGA_UINT_DATA, {}},
    };
    for (const NAMED& n : named) {
        SCOPED_TRACE(n.parameter);
        const sim::parameter_field* f = sim::find_parameter(n.parameter);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->kind, n.kind);
        for (const char* value : n.values) {
            SCOPED_TRACE(value);
            // Asserted inside the loop because a translator is required only where the row lists
            // values.
            ASSERT_NE(f->values, nullptr);
            EXPECT_TRUE(f->values->knows(value));
        }
    }
}

TEST(CgaTables, HoldersStartAtZeroNotValidAndNameTheirValue)
{
    ZTL_ENUM_TYPE<CDB_IOPLL_FEEDBACK_ENUM> feedback;
    // Value and validity are kept apart: a fresh holder already reads 0, so get_value alone cannot
    // tell whether anything was set. Ask is_valid first.
    EXPECT_EQ(feedback.get_value(), CDB_IOPLL_FEEDBACK_ENUM(0));
    EXPECT_FALSE(feedback.is_valid());
    EXPECT_STREQ(feedback.cname(), "");
    feedback.set_value(CDB_IOPLL_FEEDBACK_3);
    EXPECT_TRUE(feedback.is_valid());
    EXPECT_STREQ(feedback.cname(), "FEEDBACK_3");

    const ZTL_ENUM_TYPE<CDB_DYNAMIC_REFTREE_MODE_ENUM> mode(CDB_DYNAMIC_REFTREE_MODE_BALANCED);
    EXPECT_STREQ(mode.cname(), "MODE_BALANCED");

    // The base holder has no enum type to take names from, so cname stays empty even after a value
    // is set.
    ZTL_ENUM_BASE plain;
    plain.set_int_value(3);
    EXPECT_EQ(plain.get_int_value(), 3);
    EXPECT_STREQ(plain.cname(), "");
}

TEST(CgaTables, ATranslatorRefusesAmbiguousRows)
{
    // Builds a translator from the given rows and returns the text of the internal error it
    // raises, or an empty string if the rows are accepted. The explicit return type is needed
    // because the return statements differ in type.
    const auto error_of = [](std::vector<std::pair<int, const char*>> rows) -> std::string {
        try {
            const ZTL_ENUM_TRANSLATOR_BASE t("TEST_ENUM", "TEST_", std::move(rows));
        } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
            return e.text();
        }
        return "";
    };
    EXPECT_EQ(error_of({{0, "TEST_A"}, {1, "TEST_B"}}), "");
    EXPECT_EQ(error_of({{0, "TEST_A"}, {0, "TEST_B"}}), "TEST_ENUM: two names for value 0");
    // The message says A, not TEST_A: the prefix is taken off before names are compared and
    // reported. The missing-prefix case below therefore has to quote the full name.
    EXPECT_EQ(error_of({{0, "TEST_A"}, {1, "TEST_A"}}), "TEST_ENUM: two values named A");
    EXPECT_EQ(error_of({{0, "OTHER_A"}}), "TEST_ENUM: OTHER_A does not begin with TEST_");
}

} // namespace
