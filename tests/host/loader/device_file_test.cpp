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
    const auto* g = dynamic_cast<const sim::gen6_device*>(gen6.get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->params().family, 54);
    EXPECT_EQ(g->pll_gids().size(), 3u);
    ASSERT_EQ(g->params().disabled_plls.size(), 1u);
    EXPECT_EQ(g->params().disabled_plls[0].site, 2u);

    const auto tb = sim::make_device(
        nlohmann::ordered_json::parse(R"({"generator": "tb_io96", "rows": 1, "banks_per_row": 2, "traits": [64]})"),
        &error);
    ASSERT_NE(tb, nullptr) << error;
    const auto* t = dynamic_cast<const sim::tb_io96_device*>(tb.get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->params().family, 29);
    EXPECT_EQ(t->params().traits.count(64), 1u);
    EXPECT_NO_THROW(t->instance("pio_0_1"));
}

TEST(DeviceFile, BadDescriptionsNameTheirPlace)
{
    struct CASE {
        const char* json;
        const char* error;
    };
    const CASE cases[] = {
        {R"("gen6")", "/device: expected an object"},
        {R"({})", "/device/generator: expected the name of a device generator (\"gen6\" or \"tb_io96\")"},
        {R"({"generator": "gen99"})", "/device/generator: unknown generator \"gen99\""},
        {R"({"generator": "gen6", "family": 29})", "/device/family: generation-6 devices are of family 15 or 54"},
        {R"({"generator": "tb_io96", "family": 15})", "/device/family: TB IO96 devices are of family 28 or 29"},
        {R"({"generator": "gen6", "colums": 2})", "/device/colums: unknown key for generator \"gen6\""},
        {R"({"generator": "gen6", "columns": -1})", "/device/columns: expected a whole number from 0 to 1000"},
        {R"({"generator": "gen6", "disabled_plls": [[0]]})", "/device/disabled_plls/0: expected [column, site]"},
        {R"({"generator": "gen6", "bool14_pads": [3]})", "/device/bool14_pads/0: expected a pad name"},
        {R"({"generator": "tb_io96", "io96_tiles": 1})", "/device/io96_tiles: expected true or false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        std::string error;
        EXPECT_EQ(sim::make_device(nlohmann::ordered_json::parse(c.json), &error), nullptr);
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
