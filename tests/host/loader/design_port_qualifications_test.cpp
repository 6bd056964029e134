// The design file's "port_qualifications" and the generation-9 device description: what is kept
// and what is refused, with the place in the file.
#include <sim/design_file.h>
#include <sim/devices/device_file.h>
#include <sim/devices/gen9.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Pastes the text unquoted after the key, so it must be valid JSON but need not be an array: "[]"
// gives a file ending in "port_qualifications": []}. The single atom "pll" is there for entries to
// name, and any other atom name is refused.
std::string l_design(const std::string& qualifications)
{
    return R"({"atoms": [{"name": "pll", "type": "ORDANE_PH2_IOPLL"}], "port_qualifications": )" + qualifications + "}";
}

TEST(DesignPortQualifications, EntriesAreKeptInFileOrder)
{
    sim::loaded_design design;
    std::string error;
    ASSERT_TRUE(sim::load_design_text(
        l_design(R"([{"atom": "pll", "port": "DB_IPORT_REF_CLK0", "qualification": "CAN_USE_GLOBAL_NETWORK"},
                     {"atom": "pll", "port": "DB_IPORT_REF_CLK1[0]", "qualification": "OTHER"}])"),
        &design, &error))
        << error;
    ASSERT_EQ(design.port_qualifications.size(), 2u);
    EXPECT_EQ(design.port_qualifications[0].atom, "pll");
    EXPECT_EQ(design.port_qualifications[0].port, "DB_IPORT_REF_CLK0");
    // The port is written without brackets here, and its index then reads as 0.
    EXPECT_EQ(design.port_qualifications[0].index, 0);
    EXPECT_EQ(design.port_qualifications[0].qualification, "CAN_USE_GLOBAL_NETWORK");
    // The "[0]" of the file is split off, so the port is kept under its bare name.
    EXPECT_EQ(design.port_qualifications[1].port, "DB_IPORT_REF_CLK1");
}

TEST(DesignPortQualifications, BadEntriesAreRefusedWithTheirPlace)
{
    // Each row breaks one thing and keeps the rest valid, so its message can come from that fault
    // alone. The colour row, for example, has its three needed keys in order.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"atom": "pll"})", "/port_qualifications: expected an array of port qualifications, got an object"},
        {R"([{"atom": "ghost", "port": "DB_IPORT_REF_CLK0", "qualification": "Q"}])",
         "/port_qualifications/0/atom: no atom of path \"ghost\""},
        {R"([{"atom": "pll", "port": "DB_IPORT_NOTHING", "qualification": "Q"}])",
         "/port_qualifications/0/port: unknown port kind \"DB_IPORT_NOTHING\""},
        {R"([{"atom": "pll", "port": "DB_IPORT_REF_CLK0"}])", "/port_qualifications/0: the entry has no \"qualification\""},
        {R"([{"atom": "pll", "port": "DB_IPORT_REF_CLK0", "qualification": ""}])",
         "/port_qualifications/0/qualification: expected a non-empty string, got \"\""},
        {R"([{"atom": "pll", "port": "DB_IPORT_REF_CLK0", "qualification": "Q", "colour": 1}])",
         "/port_qualifications/0/colour: unknown key (expected one of atom, port, qualification)"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        sim::loaded_design design;
        std::string error;
        EXPECT_FALSE(sim::load_design_text(l_design(text), &design, &error));
        // The whole message is compared, so any rewording in the loader has to be followed in the
        // table.
        EXPECT_EQ(error, expected);
        EXPECT_TRUE(design.port_qualifications.empty());
    }
}

TEST(Gen9DeviceFile, KeysAreReadAndBadOnesRefused)
{
    // Shared by the good call and all the bad ones below, without being cleared in between.
    std::string error;
    const auto device = sim::make_device(
        nlohmann::ordered_json::parse(R"({"generator": "gen9", "family": 28, "io96_blocks": 1, "uib_blocks": 0,
                                          "far_hops": 65, "disabled_plls": ["FBRPLL_X10_Y10"]})"),
        &error);
    ASSERT_NE(device, nullptr) << error;
    EXPECT_EQ(device->facts.family, 28);
    // A disabled PLL is still found by name; only its enabled flag is off.
    EXPECT_FALSE(device->find_block("FBRPLL_X10_Y10")->enabled);
    // With "uib_blocks" at 0 no such block is built, and looking up an absent name gives null.
    EXPECT_EQ(device->find_block("UIB_X10_Y50"), nullptr);

    // The first three rows name the offending key in their place. The last gives only /device, and
    // the unknown PLL is named in the text instead.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"generator": "gen9", "family": 15})", "/device/family: generation-9 devices are of family 28, 29, 52 or 66"},
        {R"({"generator": "gen9", "rows": 2})", "/device/rows: unknown key for generator \"gen9\""},
        {R"({"generator": "gen9", "far_hops": 0})", "/device/far_hops: expected a whole number from 1 to 1000"},
        {R"({"generator": "gen9", "disabled_plls": ["NOPE"]})",
         "/device: generation-9 device: disabled_plls names \"NOPE\", which is no PLL of the device"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        // As the string still holds the previous row's message, a refusal has to replace it;
        // appending would fail the exact comparison below.
        EXPECT_EQ(sim::make_device(nlohmann::ordered_json::parse(text), &error), nullptr);
        EXPECT_EQ(error, expected);
    }
}

} // namespace
