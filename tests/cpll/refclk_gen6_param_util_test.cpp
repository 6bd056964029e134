// The clock-tree records of reference-clock networks: whole records for worked cases of each
// network kind and size, the internal errors, the text form and the dump file.
#include "refclk_gen6_param_util.h"

#include "test_support.h"

#include "sim/journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using FIELDS = std::map<std::string, int>;

// The record a default record becomes with the named settings changed.
REFCLK_PARAM l_record(int index, const FIELDS& changed)
{
    // Starting from a default record means that a setting a case does not list is still checked:
    // it has to have kept its default.
    REFCLK_PARAM r;
    r.index = index;
    for (const auto& [name, value] : changed) {
        bool known = false;
        // Names are resolved through the same field table that l_diff walks, and the value is
        // stored through the member pointer found there.
        for (const REFCLK_PARAM_FIELD& f : k_refclk_param_fields)
            if (name == f.name) {
                r.*(f.member) = value;
                known = true;
            }
        // A misspelt name would otherwise change nothing and leave the expected record silently
        // wrong.
        EXPECT_TRUE(known) << name;
    }
    return r;
}

// Gives an empty string for equal records, and otherwise one entry per differing setting with the
// value got before the value wanted, such as " tnum 1!=0". The prefix and suffix of a record are
// not compared.
std::string l_diff(const REFCLK_PARAM& got, const REFCLK_PARAM& want)
{
    std::string out;
    if (got.index != want.index)
        out += " index " + std::to_string(got.index) + "!=" + std::to_string(want.index);
    for (const REFCLK_PARAM_FIELD& f : k_refclk_param_fields)
        if (got.*(f.member) != want.*(f.member))
            out += std::string(" ") + f.name + " " + std::to_string(got.*(f.member)) + "!=" +
                   std::to_string(want.*(f.member));
    return out;
}

struct GOLDEN_CASE {
    const char* what;
    // Tile numbers are absolute and the end is included: 4 to 5 makes two records, and driver 5 is
    // then position 5 - 4 = 1. In balanced networks pads 22 to 25 give clkpin_select 0 to 3, so
    // pad 25 gives 3 in the driver's record. The cascade rows carry 21, 26 and -1, which a
    // balanced network would refuse or has no use for.
    int start, end, driver, pad;
    REFCLK_TYPE type;
    // Matters for the cascade rows, where it turns the direction: with the same single tile, true
    // sets refclk3_btm_upen and refclk3_tp_upen and false leaves both alone. The balanced rows all
    // pass false.
    bool upstream_at_start;
    // One entry per tile, from the start tile upwards. In balanced networks tnum is the tile count
    // less one and location is the distance to the end tile: tiles 0 to 5 have tnum 5 and
    // locations 5, 4, 3, 2, 1, 0. A value of 0 is the default there and is not listed.
    std::vector<FIELDS> records; // the settings that differ from the defaults, per record
};

// Worked out by hand from the steps: route, balanced table, contention and pull-up rules, pin
// select (type 1); pin select 0, cascading, contention rules (type 2).
const GOLDEN_CASE k_golden[] = {
    {"one tile, pad 23", 0, 0, 0, 23, REFCLK_TYPE_EMIF_BALANCED, false,
     {{{"refclk0in_msel", 1}, {"refclk1_muxin_en", 1}, {"refclk2_muxin_en", 1}, {"refclk3_muxin_en", 1},
       {"refclk_2_up_n", 0}, {"refclk_3_up_n", 0}, {"clkpin_select", 1}}}},
    {"two tiles, driver at the start", 4, 5, 4, 22, REFCLK_TYPE_EMIF_BALANCED, false,
     {{{"pllin_msel", 1}, {"refclk0in_msel", 1}, {"refclk1_muxin_en", 1}, {"refclk2_muxin_en", 1},
       {"refclk3_muxin_en", 1}, {"refclk_2_up_n", 0}, {"refclk_3_up_n", 0}, {"tnum", 1}, {"location", 1}},
      {{"pllin_msel", 3}, {"refclk1_muxin_en", 1}, {"refclk2_muxin_en", 1}, {"refclk3_muxin_en", 1},
       {"refclk_2_up_n", 0}, {"refclk_3_up_n", 0}, {"tnum", 1}}}},
    {"two tiles, driver at the end", 4, 5, 5, 25, REFCLK_TYPE_EMIF_BALANCED, false,
     {{{"pllin_msel", 1}, {"refclk0in_msel", 0}, {"refclk1in_msel", 1}, {"refclk1_muxin_en", 1},
       {"refclk1_tp_dwnen", 1}, {"refclk2_muxin_en", 1}, {"refclk_2_up_n", 0}, {"refclk3_muxin_en", 1}, {"tnum", 1},
       {"location", 1}, {"refclk3_dwn", 1}},
      {{"pllin_msel", 3}, {"refclk3in_msel", 2}, {"refclk3_muxin_en", 1}, {"refclk3_btm_dwnen", 1},
       {"refclk1_muxin_en", 1}, {"refclk2_muxin_en", 1}, {"refclk_2_up_n", 0}, {"refclk_3_up_n", 0}, {"tnum", 1},
       {"clkpin_select", 3}}}},
    {"three tiles, driver at 2", 0, 2, 2, 24, REFCLK_TYPE_EMIF_BALANCED, false,
     {{{"pllin_msel", 0}, {"refclk1_muxin_en", 1}, {"refclk2_muxin_en", 1}, {"refclk3_muxin_en", 1},
       {"refclk_2_up_n", 0}, {"refclk_3_up_n", 0}, {"tnum", 2}, {"location", 2}},
      {{"pllin_msel", 1}, {"refclk0in_msel", 0}, {"refclk1in_msel", 1}, {"refclk1_muxin_en", 1},
       {"refclk1_tp_dwnen", 1}, {"refclk2_muxin_en", 1}, {"refclk_2_up_n", 0}, {"refclk3_muxin_en", 1}, {"tnum", 2},
       {"location", 1}, {"refclk3_dwn", 1}},
      {{"pllin_msel", 3}, {"refclk3in_msel", 2}, {"refclk3_muxin_en", 1}, {"refclk3_btm_dwnen", 1},
       {"refclk1_muxin_en", 1}, {"refclk2_muxin_en", 1}, {"refclk_2_up_n", 0}, {"refclk_3_up_n", 0}, {"tnum", 2},
       {"clkpin_select", 2}}}},
    {"six tiles, driver at 0", 0, 5, 0, 22, REFCLK_TYPE_EMIF_BALANCED, false,
     {{{"pllin_msel", 0}, {"refclk3in_msel", 2}, {"refclk3_muxin_en", 1}, {"refclk3_tp_upen", 1},
       {"refclk1_muxin_en", 1}, {"refclk_2_up_n", 0}, {"refclk2_muxin_en", 1}, {"tnum", 5}, {"location", 5}},
      {{"pllin_msel", 1}, {"refclk0in_msel", 0}, {"refclk1_tp_dwnen", 1}, {"refclk3_tp_upen", 1},
       {"refclk3_btm_upen", 1}, {"refclk1_dwn", 1}, {"refclk_2_up_n", 0}, {"refclk2_muxin_en", 1}, {"tnum", 5},
       {"location", 4}},
      {{"pllin_msel", 3}, {"refclk1in_msel", 1}, {"refclk1_muxin_en", 1}, {"refclk1_tp_dwnen", 1},
       {"refclk1_btm_dwnen", 1}, {"refclk3_tp_upen", 1}, {"refclk3_btm_upen", 1}, {"refclk_2_up_n", 0},
       {"refclk2_muxin_en", 1}, {"tnum", 5}, {"location", 3}},
      {{"pllin_msel", 0}, {"refclk1_tp_upen", 1}, {"refclk1_btm_upen", 1}, {"refclk_2_up_n", 0},
       {"refclk2_muxin_en", 1}, {"refclk_3_up_n", 0}, {"refclk3_muxin_en", 1}, {"tnum", 5}, {"location", 2}},
      {{"pllin_msel", 1}, {"refclk0in_msel", 0}, {"refclk1_btm_upen", 1}, {"refclk1_muxin_en", 1},
       {"refclk_2_up_n", 0}, {"refclk2_muxin_en", 1}, {"refclk_3_up_n", 0}, {"refclk3_muxin_en", 1}, {"tnum", 5},
       {"location", 1}},
      {{"pllin_msel", 3}, {"refclk1_muxin_en", 1}, {"refclk_2_up_n", 0}, {"refclk2_muxin_en", 1},
       {"refclk_3_up_n", 0}, {"refclk3_muxin_en", 1}, {"tnum", 5}}}},
    {"cascade of one tile, up", 3, 3, 3, 21, REFCLK_TYPE_PLL_CASCADING, true,
     {{{"refclk3_btm_upen", 1}, {"refclk3_tp_upen", 1}, {"refclk1in_msel", 1}, {"refclk1_tp_dwnen", 1},
       {"refclk1_muxin_en", 1}, {"refclk0in_msel", 0}, {"refclk_2_up_n", 0}, {"refclk2_muxin_en", 1}}}},
    {"cascade of one tile, down", 3, 3, 3, 26, REFCLK_TYPE_PLL_CASCADING, false,
     {{{"refclk3_muxin_en", 1}, {"refclk1in_msel", 1}, {"refclk1_tp_dwnen", 1}, {"refclk1_muxin_en", 1},
       {"refclk0in_msel", 0}, {"refclk_2_up_n", 0}, {"refclk2_muxin_en", 1}, {"refclk_3_up_n", 0}}}},
    {"cascade of two tiles, up", 0, 1, 0, -1, REFCLK_TYPE_PLL_CASCADING, true,
     {{{"refclk3_muxin_en", 1}, {"refclk3_tp_upen", 1}, {"refclk3in_msel", 1}, {"refclk1_muxin_en", 1},
       {"refclk_2_up_n", 0}, {"refclk2_muxin_en", 1}, {"tnum", 1}, {"location", 1}},
      {{"refclk3_btm_upen", 1}, {"refclk3_tp_upen", 1}, {"refclk1in_msel", 1}, {"refclk1_tp_dwnen", 1},
       {"refclk1_muxin_en", 1}, {"refclk0in_msel", 0}, {"refclk_2_up_n", 0}, {"refclk2_muxin_en", 1}, {"tnum", 1}}}},
    {"cascade of two tiles, down", 0, 1, 0, -1, REFCLK_TYPE_PLL_CASCADING, false,
     {{{"refclk3_muxin_en", 1}, {"refclk1in_msel", 1}, {"refclk1_tp_dwnen", 1}, {"refclk1_muxin_en", 1},
       {"refclk0in_msel", 0}, {"refclk_2_up_n", 0}, {"refclk2_muxin_en", 1}, {"tnum", 1}, {"location", 1},
       {"refclk3_dwn", 1}},
      {{"refclk_3_up_n", 0}, {"refclk3_btm_dwnen", 1}, {"refclk3_muxin_en", 1}, {"refclk3in_msel", 1},
       {"refclk1_muxin_en", 1}, {"refclk_2_up_n", 0}, {"refclk2_muxin_en", 1}, {"tnum", 1}}}},
};

TEST(RefclkParamUtil, GoldenRecords)
{
    for (const GOLDEN_CASE& c : k_golden) {
        SCOPED_TRACE(c.what);
        std::vector<REFCLK_PARAM> got;
        REFCLK_INPUT_GEN6_PARAM_UTIL().find_refclk_params(c.start, c.end, c.driver, c.pad, c.type,
                                                          c.upstream_at_start, got, nullptr, nullptr);
        // Asserted because the loop uses the position in the result as an index into the expected
        // records.
        ASSERT_EQ(got.size(), c.records.size());
        for (size_t k = 0; k < got.size(); ++k)
            EXPECT_EQ(l_diff(got[k], l_record(c.start + int(k), c.records[k])), "") << "record " << k;
    }
}

TEST(RefclkParamUtil, NineTilesPost20660AndRouteDownToTheFirstTile)
{
    // Messages of earlier tests would otherwise be counted in the size check below.
    sim::journal().reset();
    std::vector<REFCLK_PARAM> got;
    REFCLK_INPUT_GEN6_PARAM_UTIL().find_refclk_params(0, 8, 4, 22, REFCLK_TYPE_EMIF_BALANCED, false, got, nullptr,
                                                      nullptr);
    ASSERT_EQ(sim::journal().messages.size(), 1u);
    EXPECT_EQ(sim::journal().messages[0].id, 20660u);
    EXPECT_NE(sim::journal().messages[0].text.find("spans 9 adjacent I/O banks"), std::string::npos);
    // The message does not end the computation: all nine records are still produced.
    ASSERT_EQ(got.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        // The settings shared by all nine tiles. The location falls from 8 at tile 0 to 0 at tile
        // 8, while tnum is 9 - 1 = 8 throughout.
        FIELDS want = {{"refclk1_muxin_en", 1}, {"refclk_2_up_n", 0}, {"refclk2_muxin_en", 1}, {"tnum", 8},
                       {"location", 8 - i}};
        // Tiles 0 to 3 lie below the driver and pass the clock on downwards, so the top and bottom
        // down enables are both set. The keys added in each branch are new to the map; insert
        // would not replace one that is already there.
        if (i < 4) {
            want.insert({{"refclk3_tp_dwnen", 1}, {"refclk3_btm_dwnen", 1}, {"refclk3_dwn", 1}});
        } else if (i == 4) {
            // Driver tile 4 takes the clock in and sends it out through the bottom only. Pad 22
            // selects clock pin 0, which is the default, so no clkpin_select is listed.
            want.insert({{"refclk3in_msel", 2}, {"refclk3_muxin_en", 1}, {"refclk3_btm_dwnen", 1}, {"refclk_3_up_n", 0}});
        } else {
            want.insert({{"refclk_3_up_n", 0}, {"refclk3_muxin_en", 1}});
        }
        EXPECT_EQ(l_diff(got[size_t(i)], l_record(i, want)), "");
    }
}

TEST(RefclkParamUtil, WiderThanTheTilePlaceTablesStaysInsideThem)
{
    std::vector<REFCLK_PARAM> got;
    // Tiles 0 to 13 are fourteen, so the plain values would be tnum 13 and locations from 13 down
    // to 0, more than the limit of 11 allows.
    REFCLK_INPUT_GEN6_PARAM_UTIL().find_refclk_params(0, 13, 0, 22, REFCLK_TYPE_EMIF_BALANCED, false, got, nullptr,
                                                      nullptr);
    ASSERT_EQ(got.size(), 14u);
    for (const REFCLK_PARAM& r : got) {
        EXPECT_LE(r.tnum, 11);
        EXPECT_LE(r.location, 11);
    }
    EXPECT_EQ(got[13].location, 0);
    // Tile 2 is the first whose plain location fits, 13 - 2 = 11; tiles 0 and 1 would have 13 and
    // 12 and are held to the limit. The last tile still gets 13 - 13 = 0.
    EXPECT_EQ(got[2].location, 11);
}

struct ERROR_CASE {
    const char* what;
    int start, end, driver, pad;
    REFCLK_TYPE type;
    // The full text of the error, compared for equality and not as a part of it.
    const char* text;
};

TEST(RefclkParamUtil, InternalErrors)
{
    // Pads 21 and 26 are the nearest values outside the accepted 22 to 25. The rows also show
    // which check speaks first: a negative tile number is reported as such even for a cascade, and
    // a driver past the end is reported with the range. In the last row driver 3 less start 5
    // gives position -2, which has no record.
    const ERROR_CASE cases[] = {
        {"pad 21", 0, 0, 0, 21, REFCLK_TYPE_EMIF_BALANCED, "Invalid pad index (pad: 21)!"},
        {"pad 26", 0, 1, 1, 26, REFCLK_TYPE_EMIF_BALANCED, "Invalid pad index (pad: 26)!"},
        {"driver past the end", 2, 4, 5, 22, REFCLK_TYPE_EMIF_BALANCED, "start: 2, end: 4, driver: 5"},
        {"negative start", -1, 2, 0, 22, REFCLK_TYPE_EMIF_BALANCED,
         "(start_tile_index>=0) && (end_tile_index>=0) && (driver_tile_index>=0)"},
        {"negative driver", 0, 2, -3, 22, REFCLK_TYPE_PLL_CASCADING,
         "(start_tile_index>=0) && (end_tile_index>=0) && (driver_tile_index>=0)"},
        {"end before start", 3, 2, 2, 22, REFCLK_TYPE_EMIF_BALANCED, "start_tile_index <= end_tile_index"},
        {"another type", 0, 1, 0, 22, REFCLK_TYPE(3), "Invalid REFCLK_TYPE"},
        // The pin's tile left of the network: the route falls back to position 1, but the pin
        // select's plain difference -1 has no record.
        {"driver below the start", 2, 3, 1, 22, REFCLK_TYPE_EMIF_BALANCED,
         "(driver_pos >= 0) && (driver_pos < (int)param_vec.size())"},
        {"driver position past a cascade's records", 5, 6, 3, 22, REFCLK_TYPE_PLL_CASCADING,
         "(driver_pos >= 0) && (driver_pos < (int)param_vec.size())"},
    };
    for (const ERROR_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<REFCLK_PARAM> v;
        try {
            REFCLK_INPUT_GEN6_PARAM_UTIL().find_refclk_params(c.start, c.end, c.driver, c.pad, c.type, false, v,
                                                              nullptr, nullptr);
            // Reached only when the call returns normally; without it a case that raises no error
            // would pass unnoticed.
            ADD_FAILURE() << "no internal error";
        } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
            EXPECT_EQ(e.text(), c.text);
            EXPECT_EQ(e.tag(), "CPLL");
            EXPECT_EQ(e.source(), "periph/cpll/refclk_gen6_param_util");
        }
    }
}

TEST(RefclkParamUtil, ClockPinSelectUsesThePlainDifference)
{
    std::vector<REFCLK_PARAM> v;
    const REFCLK_INPUT_GEN6_PARAM_UTIL util;
    // The steps work on records that already exist, so the vector is first filled with one record
    // for each of tiles 3 to 5.
    util.initialize_param_vec(3, 5, 3, v, nullptr, nullptr);
    // Pad 24 selects 24 - 22 = 2, and driver 5 less start 3 is position 2, so only the third
    // record changes.
    util.set_params_for_clkpin_select(3, 5, 24, v);
    EXPECT_EQ(v[2].clkpin_select, 2);
    EXPECT_EQ(v[0].clkpin_select, 0);
    // Driver 2 lies below start 3. The difference of -1 is used as it is and not moved into range,
    // so the position check fails.
    EXPECT_EQ(internal_error_of([&] { util.set_params_for_clkpin_select(3, 2, 24, v); }),
              "(driver_pos >= 0) && (driver_pos < (int)param_vec.size())");
}

TEST(RefclkParamUtil, StepsCheckTheRecordCount)
{
    const REFCLK_INPUT_GEN6_PARAM_UTIL util;
    // Two records suit none of the calls below. Tiles 0 to 2 need three, the three-tile step takes
    // no range and insists on exactly three, and the cascade of tile 0 alone needs one, so both
    // too few and too many are refused.
    std::vector<REFCLK_PARAM> v(2);
    EXPECT_EQ(internal_error_of([&] { util.set_params_for_balanced_network(0, 2, 0, v); }),
              "num_tiles == param_vec.size()");
    EXPECT_EQ(internal_error_of([&] { util.set_params_for_input_to_starting_point_route(0, 2, 0, v); }),
              "num_tiles == (int)param_vec.size()");
    EXPECT_EQ(internal_error_of([&] { util.set_params_for_balanced_network_3_tiles(v); }), "param_vec.size() == 3");
    EXPECT_EQ(internal_error_of([&] { util.set_params_for_pll_cascading(0, 0, 0, true, v); }),
              "num_tiles == param_vec.size()");
}

TEST(RefclkParamUtil, TextFormLeads)
{
    // With a prefix and a suffix set, the lead of a line is prefix, index, suffix: "a", 4 and "b"
    // give "a4b". Once the suffix is null the lead falls back to "Tile 4: ", even though the
    // prefix is still set.
    REFCLK_PARAM r;
    r.index = 4;
    r.prefix = "a";
    r.suffix = "b";
    std::ostringstream framed;
    framed << r;
    // Cuts the text after its first newline, so only the lead and the first setting are compared;
    // the other settings are covered by the dump test.
    EXPECT_EQ(framed.str().substr(0, framed.str().find('\n') + 1), "a4bpllin_msel = \"PLLIN_MSEL_2\";\n");
    r.suffix = nullptr;
    std::ostringstream plain;
    plain << r;
    EXPECT_EQ(plain.str().substr(0, plain.str().find('\n') + 1), "Tile 4: pllin_msel = \"PLLIN_MSEL_2\";\n");
}

// The one-tile record of pad 23, every line as the dump writes it.
const char* const k_one_tile_dump =
    "Tile 7: pllin_msel = \"PLLIN_MSEL_2\";\n"
    "Tile 7: refclk0in_msel = \"REFCLK0IN_MSEL_1\";\n"
    "Tile 7: refclk1in_msel = \"REFCLK1IN_MSEL_2\";\n"
    "Tile 7: refclk2in_msel = \"REFCLK2IN_MSEL_0\";\n"
    "Tile 7: refclk3in_msel = \"REFCLK3IN_MSEL_0\";\n"
    "Tile 7: refclk1_muxin_en = \"REFCLK1_MUXIN_EN_ENABLE_MUXIN_1\";\n"
    "Tile 7: refclk2_muxin_en = \"REFCLK2_MUXIN_EN_ENABLE_MUXIN_2\";\n"
    "Tile 7: refclk3_muxin_en = \"REFCLK3_MUXIN_EN_ENABLE_MUXIN_3\";\n"
    "Tile 7: refclk1_tp_upen = \"REFCLK1_TP_UPEN_DISABLE_TP_UP_1\";\n"
    "Tile 7: refclk1_tp_dwnen = \"REFCLK1_TP_DWNEN_DISABLE_TP_DWN_1\";\n"
    "Tile 7: refclk1_btm_upen = \"REFCLK1_BTM_UPEN_DISABLE_BTM_UP_1\";\n"
    "Tile 7: refclk1_btm_dwnen = \"REFCLK1_BTM_DWNEN_DISABLE_BTM_DWN_1\";\n"
    "Tile 7: refclk2_tp_upen = \"REFCLK2_TP_UPEN_DISABLE_TP_UP_2\";\n"
    "Tile 7: refclk2_tp_dwnen = \"REFCLK2_TP_DWNEN_DISABLE_TP_DWN_2\";\n"
    "Tile 7: refclk2_btm_upen = \"REFCLK2_BTM_UPEN_DISABLE_BTM_UP_2\";\n"
    "Tile 7: refclk2_btm_dwnen = \"REFCLK2_BTM_DWNEN_DISABLE_BTM_DWN_2\";\n"
    "Tile 7: refclk3_tp_upen = \"REFCLK3_TP_UPEN_DISABLE_TP_UP_3\";\n"
    "Tile 7: refclk3_tp_dwnen = \"REFCLK3_TP_DWNEN_DISABLE_TP_DWN_3\";\n"
    "Tile 7: refclk3_btm_upen = \"REFCLK3_BTM_UPEN_DISABLE_BTM_UP_3\";\n"
    "Tile 7: refclk3_btm_dwnen = \"REFCLK3_BTM_DWNEN_DISABLE_BTM_DWN_3\";\n"
    "Tile 7: ref2to3_en = \"REF2TO3_EN_DISABLE_2TO3\";\n"
    "Tile 7: ref3to2_en = \"REF3TO2_EN_DISABLE_3TO2\";\n"
    "Tile 7: clkpin_select = \"CLKPIN_SELECT_1\";\n"
    "Tile 7: refclk_2_up_n = \"2_UP_N_WEAK_PULLUP_2\";\n"
    "Tile 7: refclk_3_up_n = \"3_UP_N_WEAK_PULLUP_3\";\n"
    "Tile 7: tnum = \"TNUM_0\";\n"
    "Tile 7: location = \"LOCATION_0\";\n"
    "Tile 7: refclk1_dwn = \"REFCLK1_DWN_0\";\n"
    "Tile 7: refclk2_dwn = \"REFCLK2_DWN_0\";\n"
    "Tile 7: refclk3_dwn = \"REFCLK3_DWN_0\";\n"
    "\n"
    "\n";

TEST(RefclkParamUtil, DumpFileBytes)
{
    // The dump goes to a fixed name in the temporary directory, and the file is removed again at
    // the end of the test.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "refclk_param_util_dump_test.txt";
    {
        // The inner scope closes the stream, and so flushes the old text to disk, before the dump
        // opens the same file. The dump has to replace that text and not append to it.
        std::ofstream old(file);
        old << "an earlier run's text that must go\n";
    }
    // One tile with number 7 and pad 23: each line leads with "Tile 7: " and clkpin_select is 23 -
    // 22 = 1.
    REFCLK_INPUT_GEN6_PARAM_UTIL().print_refclk_params(7, 7, 7, 23, REFCLK_TYPE_EMIF_BALANCED, false,
                                                       file.string().c_str(), nullptr, nullptr);
    // Compares the whole file, so the order of the settings and the two empty lines at the end are
    // fixed as well.
    EXPECT_EQ(read_file(file), k_one_tile_dump);
    std::filesystem::remove(file);
}

TEST(RefclkParamUtil, DumpIntoAnUnopenableFileComputesAll)
{
    sim::journal().reset();
    // The directory does not exist, so the file cannot be opened. The call must still return
    // without an internal error.
    REFCLK_INPUT_GEN6_PARAM_UTIL().print_refclk_params(0, 9, 0, 22, REFCLK_TYPE_EMIF_BALANCED, false,
                                                       "/nonexistent-dir/x/params.txt", nullptr, nullptr);
    // The message about the width of tiles 0 to 9 comes from working out the records, so its
    // presence shows that this was done although nothing could be written. It is also the only
    // message: the failed opening posts none.
    EXPECT_EQ(sim::journal().message_ids(), std::vector<unsigned>{20660});
}

} // namespace
