// Generation-6 pads the package leaves unbonded: the die keeps their blocks and clock-pin paths,
// the pad information does not know them; the design-file key that names them.
#include "device_test_support.h"

#include "sim/devices/device_file.h"
#include "sim/devices/gen6.h"
#include "sim/devices/gen7.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace {

using sim::gen6_device;
using sim::gen6_params;

// One column of two sites, four clusters of one pad each: site y 6 has pads P0X1Y6 .. P3X1Y6,
// the reference-clock pins of its PLL (pad 0 of clusters 0 .. 3).
gen6_params l_two_sites(std::vector<std::string> unbonded)
{
    // The names are not checked here; building the device does that. With one pad per cluster the
    // pin number equals the cluster number, so P2X1Y6 is pad 0 of cluster 2 in site 1.
    return {.columns = 1, .sites_per_column = 2, .pads_per_cluster = 1, .unbonded_pads = std::move(unbonded)};
}

TEST(Gen6Unbonded, UnbondedPadsKeepTheirBlocksButHaveNoPadInformation)
{
    const gen6_device d(l_two_sites({"P0X1Y6", "P2X1Y6"}));
    EXPECT_EQ(d.pads().size(), 6u);   // eight pad blocks, two of them unbonded
    // P0X1Y2 has the same pin number as an unbonded pad but lies in the other site, so it must
    // stay bonded.
    const struct {
        const char* name;
        bool bonded;
    } cases[] = {{"P0X1Y6", false}, {"P1X1Y6", true}, {"P2X1Y6", false}, {"P3X1Y6", true}, {"P0X1Y2", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const sim::block* b = d.find_block(c.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->element, DEV_ELEMENT_IO_PAD);
        EXPECT_EQ(d.find_pad(c.name) != nullptr, c.bonded);
        // The block's own pad field must agree with the lookup by name; a negative value means
        // that the block has no pad data.
        EXPECT_EQ(b->pad >= 0, c.bonded);
        if (c.bonded) {
            // Bonded pads keep their bool 14, false by default.
            ASSERT_EQ(d.find_pad(c.name)->bools.count(14), 1u);
            EXPECT_FALSE(d.find_pad(c.name)->bools.at(14));
        }
    }
}

TEST(Gen6Unbonded, AnUnbondedClockPinStillReachesItsPll)
{
    // P0X1Y6 is the pad for reference-clock input 0 of site 1, so its input buffer starts the path
    // checked below.
    const gen6_device d(l_two_sites({"P0X1Y6"}));
    // Input buffer output 114[0] -> a wire of kind 905 -> PLL reference-clock pin 3164[0].
    const uint32_t ibuf_out = d.port_re(d.ibuf_gid(0, 1, {0, 0}), sim::port_direction::output, DB_OPORT_BUF_OUT, 0);
    const uint32_t pll_in = d.port_re(d.pll_gid(0, 1), sim::port_direction::input, DB_IPORT_REFCLK, 0);
    ASSERT_NE(ibuf_out, sim::no_gid);
    ASSERT_NE(pll_in, sim::no_gid);
    const sim::routing_element* wire = d.find_re("IOPLL_X1_Y6|DB_IPORT_REFCLK[0]_FROM_IBUF_P0X1Y6");
    ASSERT_NE(wire, nullptr);
    EXPECT_EQ(wire->element, DEV_ELEMENT_IBUF_RE);
    // Comparing whole lists also shows that nothing else is attached: one source, the buffer
    // output, and one target, the PLL pin.
    EXPECT_EQ(wire->fanin, std::vector<uint32_t>{ibuf_out});
    EXPECT_EQ(wire->fanout, std::vector<uint32_t>{pll_in});
    std::string why;
    EXPECT_TRUE(sim::check_device(d, &why)) << why;
}

TEST(Gen6Unbonded, AGeneration7LayoutTakesThemToo)
{
    sim::gen7_params p;
    // The generation-7 parameters carry a generation-6 layout, and the unbonded names travel
    // inside it.
    p.layout = l_two_sites({"P1X1Y2"});
    const sim::gen7_device d(p);
    EXPECT_EQ(d.find_pad("P1X1Y2"), nullptr);
    EXPECT_NE(d.find_block("P1X1Y2"), nullptr);
    EXPECT_NE(d.find_pad("P0X1Y2"), nullptr);
}

TEST(Gen6Unbonded, RefusesNamesItCannotHonour)
{
    // These refusals share one exception type, so the text is what tells them apart. The last case
    // puts an unknown pad next to a valid unbonded one: it must be reported as unknown, not as
    // unbonded.
    const struct {
        const char* what;
        gen6_params params;
        const char* message;
    } cases[] = {
        {"no such pad", l_two_sites({"P9X1Y2"}),
         "generation-6 device: the unbonded pad \"P9X1Y2\" is no pad of the device"},
        {"a pad twice", l_two_sites({"P1X1Y2", "P1X1Y2"}), "generation-6 device: an unbonded pad is named twice"},
        {"bool 14 of an unbonded pad",
         {.pads_per_cluster = 1, .bool14_pads = {"P0X1Y2"}, .unbonded_pads = {"P0X1Y2"}},
         "generation-6 device: bool 14 of the unbonded pad \"P0X1Y2\""},
        {"no bool 14 on an unbonded pad",
         {.pads_per_cluster = 1, .pads_without_bool14 = {"P0X1Y2"}, .unbonded_pads = {"P0X1Y2"}},
         "generation-6 device: no bool 14 on the unbonded pad \"P0X1Y2\""},
        {"bool 14 of an unknown pad still says unknown", {.bool14_pads = {"P99X1Y2"}, .unbonded_pads = {"P0X1Y2"}},
         "generation-6 device: bool 14 of the unknown pad \"P99X1Y2\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A try block instead of EXPECT_THROW, to get at the text. Reaching ADD_FAILURE means that
        // the parameters were accepted; an exception of an unrelated type is not caught here and
        // fails the test.
        try {
            const gen6_device d(c.params);
            ADD_FAILURE() << "built";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(Gen6Unbonded, TheDesignFileKeyNamesThem)
{
    std::string error;
    // No pads_per_cluster is given, so the default of 2 applies and P4X1Y6 is pad 0 of cluster 2,
    // since 4 = 2 * 2 + 0.
    const auto device = sim::make_device(
        nlohmann::ordered_json::parse(
            R"({"generator": "gen6", "columns": 1, "sites_per_column": 2, "unbonded_pads": ["P0X1Y6", "P4X1Y6"]})"),
        &error);
    ASSERT_NE(device, nullptr) << error;
    EXPECT_EQ(device->find_pad("P0X1Y6"), nullptr);
    EXPECT_EQ(device->find_pad("P4X1Y6"), nullptr);
    EXPECT_NE(device->find_pad("P1X1Y6"), nullptr);
    EXPECT_EQ(device->pads().size(), 14u);   // 2 sites x 4 clusters x 2 pads, less two

    // For gen7 the key stands at the same level of the JSON, although the parameter itself sits in
    // the layout.
    const auto gen7 = sim::make_device(
        nlohmann::ordered_json::parse(R"({"generator": "gen7", "family": 28, "unbonded_pads": ["P0X1Y2"]})"), &error);
    ASSERT_NE(gen7, nullptr) << error;
    EXPECT_EQ(gen7->find_pad("P0X1Y2"), nullptr);

    // A value of the wrong JSON type is reported at its own path, so the number 7 in the first
    // place gives /0. A name the device refuses is reported at /device, followed by the device's
    // own message.
    const struct {
        const char* json;
        const char* message;
    } bad[] = {
        {R"({"generator": "gen6", "unbonded_pads": "P0X1Y2"})", "/device/unbonded_pads: expected an array of pad names"},
        {R"({"generator": "gen6", "unbonded_pads": [7]})", "/device/unbonded_pads/0: expected a pad name"},
        {R"({"generator": "gen6", "unbonded_pads": ["P0X1Y2", "nowhere"]})",
         "/device: generation-6 device: the unbonded pad \"nowhere\" is no pad of the device"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.json);
        // Cleared so that a text left by the case before cannot pass for this one's.
        error.clear();
        EXPECT_EQ(sim::make_device(nlohmann::ordered_json::parse(c.json), &error), nullptr);
        EXPECT_EQ(error, c.message);
    }
}

} // namespace
