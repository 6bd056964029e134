/*
 * Checks how sim::make_device turns a parsed JSON description into a device, or into null and a
 * message. Good descriptions are built first, and the result is cast down to its generator's own
 * class so that the parameters it took, defaults included, can be read back. Layouts exactly at
 * the size limits must be built, while the table of bad descriptions holds layouts just beyond
 * them, next to wrong keys, types and values. Each test makes its own devices and error string, so
 * the tests can run in any order.
 */
#include <sim/devices/device_file.h>
#include <sim/devices/gen6.h>
#include <sim/devices/tb_io96.h>

#include <gtest/gtest.h>

namespace {

TEST(DeviceFile, GeneratorsAndTheirParameters)
{
    std::string error;
    const auto gen6 = sim::make_device(nlohmann::ordered_json::parse(
                                           R"({"generator": "gen6", "family": 54, "columns": 1, "sites_per_column": 3,
                                               "disabled_plls": [[0, 2]]})"),
                                       &error);
    ASSERT_NE(gen6, nullptr) << error;
    // The factory hands back a general device, so the cast also proves which generator ran: it
    // gives null for another class. The pointer is only borrowed, and gen6 has to outlive it.
    const auto* g = dynamic_cast<const sim::gen6_device*>(gen6.get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->params().family, 54);
    // One column of 3 sites gives 3 PLLs, so the disabled one is counted too.
    EXPECT_EQ(g->pll_gids().size(), 3u);
    ASSERT_EQ(g->params().disabled_plls.size(), 1u);
    // The pair is read as [column, site], so [0, 2] gives site 2.
    EXPECT_EQ(g->params().disabled_plls[0].site, 2u);

    const auto tb = sim::make_device(
        nlohmann::ordered_json::parse(R"({"generator": "tb_io96", "rows": 1, "banks_per_row": 2, "traits": [64]})"),
        &error);
    ASSERT_NE(tb, nullptr) << error;
    const auto* t = dynamic_cast<const sim::tb_io96_device*>(tb.get());
    ASSERT_NE(t, nullptr);
    // The description names no family, so this is the generator's default.
    EXPECT_EQ(t->params().family, 29);
    EXPECT_EQ(t->params().traits.count(64), 1u);
    // A lookup that throws is reported as a failure here, and the test goes on to the next check.
    EXPECT_NO_THROW(t->instance("pio_0_1"));
    EXPECT_FALSE(t->params().mpfe_elements);

    const auto mpfe = sim::make_device(
        nlohmann::ordered_json::parse(R"({"generator": "tb_io96", "mpfe_elements": true})"), &error);
    ASSERT_NE(mpfe, nullptr) << error;
    const auto* m = dynamic_cast<const sim::tb_io96_device*>(mpfe.get());
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->params().mpfe_elements);
    // Only the flag is given, so the 12 elements belong to the default layout.
    EXPECT_EQ(m->mpfe_elements().size(), 12u);
}

// The most sites and the most pads a site that a generation-6 layout may have are built.
TEST(DeviceFile, TheLargestGeneration6LayoutsAreBuilt)
{
    // The first layout has 1000 x 1 = 1000 sites. The second has one site with 1 x 1000 pads in
    // its only cluster of a bank; "banks_per_site" is left out, and its default must stay 1, or
    // the pads would pass the limit of 1000 a site.
    for (const char* json : {R"({"generator": "gen6", "columns": 1000, "sites_per_column": 1, "clusters_per_bank": 1,
                                 "pads_per_cluster": 1})",
                             R"({"generator": "gen6", "columns": 1, "sites_per_column": 1, "clusters_per_bank": 1,
                                 "pads_per_cluster": 1000})"}) {
        SCOPED_TRACE(json);
        std::string error;
        const auto device = sim::make_device(nlohmann::ordered_json::parse(json), &error);
        ASSERT_NE(device, nullptr) << error;
        // The cast to a reference throws on a wrong class instead of giving null. Comparing with
        // "columns" alone works because both layouts have one site per column; other layouts would
        // need the product.
        EXPECT_EQ(dynamic_cast<const sim::gen6_device&>(*device).pll_gids().size(),
                  nlohmann::ordered_json::parse(json)["columns"].get<size_t>());
    }
}

TEST(DeviceFile, BadDescriptionsNameTheirPlace)
{
    struct CASE {
        const char* json;
        const char* error;
    };
    // A misspelt key such as "colums" is refused, so a typing error cannot quietly leave the
    // default in place. Of the large numbers, 4294967325 is 2^32 + 29 and would pass as family 29
    // if cut to 32 bits, and 18446744073709551615 is 2^64 - 1, which would turn into -1 as a
    // signed number. In the last row, 11 x 10 = 110 sites and 100 pads a site each keep their own
    // limit, but together make 11000 pads, over 10000.
    const CASE cases[] = {
        {R"("gen6")", "/device: expected an object"},
        {R"({"generator": "io96b", "banks": -1})", "/device/banks: expected a count"},
        {R"({"generator": "io96b", "flipped": "io96b_0"})", "/device/flipped: expected an array of bank names"},
        {R"({"generator": "io96b", "rows": 2})", "/device/rows: unknown key for generator \"io96b\""},
        {R"({"generator": "io96b", "banks": 1, "flipped": ["io96b_1"]})",
         "/device: IO96B device: \"io96b_1\" flipped, which is no bank of the device"},
        {R"({})",
         "/device/generator: expected the name of a device generator (\"gen6\", \"gen7\", \"gen8\", \"gen9\", \"logical_io\", \"tb_io96\" or \"io96b\")"},
        {R"({"generator": "gen99"})", "/device/generator: unknown generator \"gen99\""},
        {R"({"generator": "gen6", "family": 29})", "/device/family: generation-6 devices are of family 15 or 54"},
        {R"({"generator": "tb_io96", "family": 15})", "/device/family: TB IO96 devices are of family 28 or 29"},
        {R"({"generator": "gen6", "colums": 2})", "/device/colums: unknown key for generator \"gen6\""},
        {R"({"generator": "gen6", "columns": -1})", "/device/columns: expected a whole number from 0 to 1000"},
        {R"({"generator": "gen6", "disabled_plls": [[0]]})", "/device/disabled_plls/0: expected [column, site]"},
        {R"({"generator": "gen6", "bool14_pads": [3]})", "/device/bool14_pads/0: expected a pad name"},
        {R"({"generator": "tb_io96", "io96_tiles": 1})", "/device/io96_tiles: expected true or false"},
        {R"({"generator": "tb_io96", "mpfe_elements": "yes"})", "/device/mpfe_elements: expected true or false"},
        // Whole numbers are checked as written, never cut to an int first: 4294967311 is 2^32 + 15.
        {R"({"generator": "gen6", "family": 4294967311})", "/device/family: generation-6 devices are of family 15 or 54"},
        {R"({"generator": "gen7", "family": 4294967324})",
         "/device/family: generation-7 devices are of family 28, 29, 52 or 66"},
        {R"({"generator": "gen8", "family": 4294967325})", "/device/family: generation-8 devices are of family 28 or 29"},
        {R"({"generator": "gen8", "family": 18446744073709551613})",
         "/device/family: generation-8 devices are of family 28 or 29"},
        {R"({"generator": "tb_io96", "family": 4294967325})", "/device/family: TB IO96 devices are of family 28 or 29"},
        {R"({"generator": "tb_io96", "device": 18446744073709551615})", "/device/device: expected a whole number"},
        {R"({"generator": "gen6", "columns": 18446744073709551615})",
         "/device/columns: expected a whole number from 0 to 1000"},
        {R"({"generator": "gen6", "family": 15.0})", "/device/family: generation-6 devices are of family 15 or 54"},
        // Each count is bounded, and so is what they make together.
        {R"({"generator": "gen6", "columns": 1000, "sites_per_column": 1000})",
         "/device: generation-6 device: 1000000 I/O PLL sites (columns x sites per column), more than 1000"},
        {R"({"generator": "gen6", "columns": 1, "sites_per_column": 1, "banks_per_site": 2, "clusters_per_bank": 1, "pads_per_cluster": 501})",
         "/device: generation-6 device: 1002 pads a site (banks x clusters x pads), more than 1000"},
        {R"({"generator": "gen6", "columns": 11, "sites_per_column": 10, "pads_per_cluster": 25})",
         "/device: generation-6 device: 11000 pads (sites x pads a site), more than 10000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        std::string error;
        // The parser throws on malformed text before make_device is reached, so each row has to be
        // valid JSON, as the bare string "gen6" is.
        EXPECT_EQ(sim::make_device(nlohmann::ordered_json::parse(c.json), &error), nullptr);
        // Compared in full, so the place, the wording and the listed choices all count; a new
        // generator, for example, changes the row for a missing "generator".
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
