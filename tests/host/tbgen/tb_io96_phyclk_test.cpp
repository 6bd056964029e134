// The PHY-clock routes of the TB IO96 device generator: every bank's output and two IO48 inputs,
// each route to its neighbour's input (to the left for zipper banks), as the route information
// answers them; the zipper parameter, its refusals, and the device file's "zippers".
#include "tbgen_fixture.h"

#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dygr/dygr_route_info.h>

#include "sim/devices/device_file.h"
#include "sim/devices/tb_io96.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using sim::tb_io96_device;
using sim::tb_io96_params;

class TbIo96Phyclk : public TB_GENERATOR_TEST {};

// The elements a bank's route passes, from its output, following every fan-out that is no side
// tap: their names, and the block-level port of the input it ends at ("" when it ends at a wire).
struct ROUTE {
    // The names run from the output to the last element reached, the input included.
    std::vector<std::string> names;
    std::string end_port;
    std::string end_block;
};

// The walk ends at an IO48 input or at an element with no fan-out but side taps. It keeps no
// record of visited elements, so it relies on the route having no loop.
ROUTE l_follow(const DYGR_ROUTE_INFO& info, const tb_io96_device& d, unsigned gid)
{
    ROUTE route;
    for (;;) {
        route.names.push_back(info.get_name(gid));
        const DYGR_ROUTE_ELEMENT* element = info.get_route_element(gid);
        if (element->get_element_enum() == DEV_ELEMENT_IO48_PHYCLK_INPUT) {
            // The lookup goes by element kind and index, not by gid, and writes the port name
            // straight into the result.
            DEV_ELEMENT_ENUM type = DEV_ELEMENT_INVALID;
            std::string direction;
            EXPECT_TRUE(info.get_blc_identifiers(DEV_ELEMENT_IO48_PHYCLK_INPUT, element->get_index(), &type,
                                                 &direction, &route.end_port));
            EXPECT_EQ(type, DEV_ELEMENT_IO96_CORE);
            EXPECT_EQ(direction, "input");
            route.end_block = d.find_block(info.get_input_port_of_re_gid(gid).block_gid)->name;
            return route;
        }
        unsigned next = DEV_ILLEGAL_GLOBAL_ID;
        for (auto it = info.begin_fanout_gids(gid); it != info.end_fanout_gids(gid); ++it) {
            // The iterator's gids are or-ed with re_gid_flag before they are used as element gids,
            // both for the query below and for the next step of the walk.
            const unsigned fanout = *it | sim::re_gid_flag;
            if (info.get_dev_element_from_gid(fanout) == DEV_ELEMENT_ROUTE_SIDE_TAP)
                continue;
            // The function returns a value, which rules out GoogleTest's ASSERT macros. After a
            // reported branch the walk goes on with the later fan-out, so the names then describe
            // only that arm.
            EXPECT_EQ(next, DEV_ILLEGAL_GLOBAL_ID) << "a branching route at " << info.get_name(gid);
            next = fanout;
        }
        if (next == DEV_ILLEGAL_GLOBAL_ID)
            return route;
        gid = next;
    }
}

struct ROUTE_CASE {
    const char* bank;
    std::vector<std::string> names;
    const char* end_block;
    const char* end_port;
};

TEST_F(TbIo96Phyclk, EveryBankRoutesItsPhyClockToTheRightUnlessItIsAZipper)
{
    // Two zippers in different places: pio_0_2 has a bank on both sides, while pio_1_3 is the last
    // of its row.
    const tb_io96_device d({.rows = 2, .banks_per_row = 4, .zippers = {"pio_0_2", "pio_1_3"}});
    const DYGR_ROUTE_INFO* info = route(d);
    // pio_0_1 is the end of two routes, from pio_0_0 on its left and from the zipper pio_0_2 on
    // its right. They do not collide because each side has an input of its own. pio_0_3 and
    // pio_1_3 share a column, yet only the zipper reaches an input.
    const ROUTE_CASE cases[] = {
        {"pio_0_0",
         {"pio_0_0|DB_OPORT_IO96_PHYCLK_OUT[0]", "pio_0_0|phyclk_route_1", "pio_0_0|phyclk_route_2",
          "pio_0_1|DB_IPORT_IO48_PHYCLK_FROM_LEFT[0]"},
         "pio_0_1", "IO48_PHYCLK_FROM_LEFT"},
        // A zipper reaches the input of the bank on its left that receives from the right.
        {"pio_0_2",
         {"pio_0_2|DB_OPORT_IO96_PHYCLK_OUT[0]", "pio_0_2|phyclk_route_1", "pio_0_2|phyclk_route_2",
          "pio_0_1|DB_IPORT_IO48_PHYCLK_FROM_RIGHT[0]"},
         "pio_0_1", "IO48_PHYCLK_FROM_RIGHT"},
        // The last bank of a row that is no zipper has nothing on its right: its route ends.
        {"pio_0_3",
         {"pio_0_3|DB_OPORT_IO96_PHYCLK_OUT[0]", "pio_0_3|phyclk_route_1", "pio_0_3|phyclk_route_2"},
         "", ""},
        {"pio_1_3",
         {"pio_1_3|DB_OPORT_IO96_PHYCLK_OUT[0]", "pio_1_3|phyclk_route_1", "pio_1_3|phyclk_route_2",
          "pio_1_2|DB_IPORT_IO48_PHYCLK_FROM_RIGHT[0]"},
         "pio_1_2", "IO48_PHYCLK_FROM_RIGHT"},
    };
    for (const ROUTE_CASE& c : cases) {
        SCOPED_TRACE(c.bank);
        const sim::tb_io96_instance& bank = d.instance(c.bank);
        EXPECT_EQ(bank.zipper, std::string(c.bank) == "pio_0_2" || std::string(c.bank) == "pio_1_3");
        // The output is the bank's pin 14812[0].
        EXPECT_EQ(info->get_output_port_re_gid(bank.gid, DB_OUTPUT_PORT_TYPE(14812), 0), bank.phyclk_out);
        // Starting from the stored phyclk_out is justified by the check above, which finds the
        // same gid through the route information.
        const ROUTE r = l_follow(*info, d, bank.phyclk_out);
        EXPECT_EQ(r.names, c.names);
        EXPECT_EQ(r.end_block, c.end_block);
        EXPECT_EQ(r.end_port, c.end_port);
    }
}

TEST_F(TbIo96Phyclk, TheFirstRouteElementAlsoFeedsASideTapFirst)
{
    const tb_io96_device d({.rows = 1, .banks_per_row = 2});
    const DYGR_ROUTE_INFO* info = route(d);
    const unsigned route_1 = d.find_re("pio_0_0|phyclk_route_1")->gid;
    // The copy keeps the order of the fan-out list, which is what this test is about: the tap
    // comes first and the continuing route second. Code that takes the first fan-out would
    // therefore leave the route.
    const std::vector<unsigned> fanouts(info->begin_fanout_gids(route_1), info->end_fanout_gids(route_1));
    // Fatal, because the lines below index both entries.
    ASSERT_EQ(fanouts.size(), 2u);
    EXPECT_EQ(info->get_dev_element_from_gid(fanouts[0] | sim::re_gid_flag), DEV_ELEMENT_ROUTE_SIDE_TAP);
    EXPECT_EQ(info->get_name(fanouts[0] | sim::re_gid_flag), "pio_0_0|phyclk_tap");
    EXPECT_EQ(info->get_name(fanouts[1] | sim::re_gid_flag), "pio_0_0|phyclk_route_2");
    // Six route elements per bank and nothing else on the die.
    EXPECT_EQ(d.routing_elements().size(), 12u);
    // eSRAM and CIOPIO blocks have no PHY-clock pins.
    EXPECT_EQ(d.instance("esram_0").phyclk_out, sim::no_gid);
    EXPECT_EQ(d.find_block(d.instance("ciopio_0").gid)->port_res.size(), 0u);
}

TEST_F(TbIo96Phyclk, ZipperParameterSetsPassTheIntegrityCheck)
{
    // The second set puts five zippers next to each other, so that in row 1 every bank but the
    // first sends to the left. The last two are the limits: a single bank without neighbours, and
    // a device without banks.
    const tb_io96_params cases[] = {
        {.zippers = {"pio_0_1"}},
        {.zippers = {"pio_0_5", "pio_1_1", "pio_1_2", "pio_1_3", "pio_1_4", "pio_1_5"}},
        {.rows = 1, .banks_per_row = 1},
        {.rows = 0, .banks_per_row = 0},
    };
    for (const tb_io96_params& p : cases) {
        const tb_io96_device d(p);
        std::string why;
        EXPECT_TRUE(sim::check_tb_io96_device(d, &why)) << why;
    }
}

TEST_F(TbIo96Phyclk, AZipperMustBeABankWithABankOnItsLeft)
{
    struct ROW {
        const char* zipper;
        const char* error;
    };
    // pio_1_0 shows that the left neighbour is sought within the row; the last bank of row 0 does
    // not count as one. pio_2_1 lies beyond the two default rows, and pio_0_01 shows that a name
    // must match as spelled, with no leading zero accepted. Names that are no bank get a different
    // message from banks without a left neighbour.
    const ROW rows[] = {
        {"pio_0_0", "TB IO96 device: a zipper \"pio_0_0\", which has no bank on its left to zip into"},
        {"pio_1_0", "TB IO96 device: a zipper \"pio_1_0\", which has no bank on its left to zip into"},
        {"pio_2_1", "TB IO96 device: a zipper \"pio_2_1\", which is no bank of the device"},
        {"esram_0", "TB IO96 device: a zipper \"esram_0\", which is no bank of the device"},
        {"pio_0_01", "TB IO96 device: a zipper \"pio_0_01\", which is no bank of the device"},
    };
    for (const ROW& row : rows) {
        try {
            // The parameters are refused in the constructor, so the failure on the next line is
            // reached only when no exception was thrown.
            const tb_io96_device d({.zippers = {row.zipper}});
            ADD_FAILURE() << row.zipper << " was accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), row.error);
        }
    }
}

TEST_F(TbIo96Phyclk, TheIntegrityCheckFindsARouteThatIsNotTheGenerators)
{
    tb_io96_device renamed({.rows = 1, .banks_per_row = 2});
    // Only the port name changes and every edge stays as made, so the check has to compare the pin
    // itself and not just the wiring.
    renamed.mutable_re(renamed.instance("pio_0_1").phyclk_from_right).blc_port = "IO48_PHYCLK_FROM_LEFT";
    std::string why;
    EXPECT_FALSE(sim::check_tb_io96_device(renamed, &why));
    EXPECT_EQ(why, "pio_0_1: its PHY-clock pin 30112 is not the generator's");

    // A second edge out of the last route element of pio_0_1, made consistently in both lists.
    tb_io96_device extra({.rows = 1, .banks_per_row = 2});
    // pio_0_1 is the last bank and no zipper, so its route should end at phyclk_route_2. The added
    // edge leads where a zipper's route would go, and is wrong only because the parameters name no
    // zipper.
    extra.connect(extra.find_re("pio_0_1|phyclk_route_2")->gid, extra.instance("pio_0_0").phyclk_from_right);
    EXPECT_FALSE(sim::check_tb_io96_device(extra, &why));
    EXPECT_EQ(why, "pio_0_1: its PHY-clock route does not end where the parameters say");

    tb_io96_device more({.rows = 1, .banks_per_row = 2});
    // The stray element is connected to nothing, so following the banks' routes would not meet it;
    // the check must also account for elements that belong to no bank.
    more.add_wire(DEV_ELEMENT_IO96_PHYCLK_RE, "stray");
    EXPECT_FALSE(sim::check_tb_io96_device(more, &why));
    EXPECT_EQ(why, "the die has routing elements that are no bank's PHY-clock pins or route");
}

TEST_F(TbIo96Phyclk, ADeviceFileNamesItsZipperBanks)
{
    std::string error;
    const auto device = sim::make_device(
        nlohmann::ordered_json::parse(R"({"generator": "tb_io96", "rows": 1, "banks_per_row": 3,
                                          "zippers": ["pio_0_2"]})"),
        &error);
    ASSERT_NE(device, nullptr) << error;
    // make_device returns a general device; the cast proves that the file chose this generator and
    // gives access to its instances.
    const auto* tb = dynamic_cast<const tb_io96_device*>(device.get());
    ASSERT_NE(tb, nullptr);
    EXPECT_TRUE(tb->instance("pio_0_2").zipper);
    EXPECT_FALSE(tb->instance("pio_0_1").zipper);

    struct ROW {
        const char* json;
        const char* error;
    };
    // The first two errors come from reading the file and give the path down to the wrong value.
    // The third file is well formed and is refused by the generator, so its path stops at /device
    // and the generator's own message follows.
    const ROW rows[] = {
        {R"({"generator": "tb_io96", "zippers": "pio_0_2"})", "/device/zippers: expected an array of bank names"},
        {R"({"generator": "tb_io96", "zippers": [3]})", "/device/zippers/0: expected a bank name"},
        {R"({"generator": "tb_io96", "zippers": ["pio_0_0"]})",
         "/device: TB IO96 device: a zipper \"pio_0_0\", which has no bank on its left to zip into"},
    };
    for (const ROW& row : rows) {
        EXPECT_EQ(sim::make_device(nlohmann::ordered_json::parse(row.json), &error), nullptr) << row.json;
        EXPECT_EQ(error, row.error);
    }
}

// The device file's "ufi_routes": its fields become the routes, its defaults those of
// tb_ufi_route, and a wrong field names itself.
TEST_F(TbIo96Phyclk, ADeviceFileGivesItsUfiRoutes)
{
    std::string error;
    const auto device = sim::make_device(
        nlohmann::ordered_json::parse(R"({"generator": "tb_io96", "rows": 1, "banks_per_row": 2, "ufi_routes": [
            {"name": "u0", "bank": "pio_0_1", "port": "if1_data", "from": "data_in", "hops": 5},
            {"name": "u1", "bank": "pio_0_0"}]})"),
        &error);
    ASSERT_NE(device, nullptr) << error;
    const auto* tb = dynamic_cast<const tb_io96_device*>(device.get());
    ASSERT_NE(tb, nullptr);
    // The routes keep the order of the file. The first sets every field to something other than
    // its default, the second gives only name and bank and so shows the defaults.
    const std::vector<sim::tb_ufi_route>& routes = tb->params().ufi_routes;
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_EQ(routes[0].name, "u0");
    EXPECT_EQ(routes[0].bank, "pio_0_1");
    EXPECT_EQ(routes[0].port, "if1_data");
    // The file's "from" is a word but the parameter is a flag: data_in becomes false, and
    // data_out, also the default, becomes true.
    EXPECT_FALSE(routes[0].from_data_out);
    EXPECT_EQ(routes[0].hops, 5u);
    EXPECT_EQ(routes[1].port, "if0_data");
    EXPECT_TRUE(routes[1].from_data_out);
    EXPECT_EQ(routes[1].hops, 3u);
    // The block shows that the route was built into the device and not merely stored in its
    // parameters.
    EXPECT_NE(tb->find_block("u0_if"), nullptr);

    struct ROW {
        const char* json;
        const char* error;
    };
    // An unknown key such as "length" is an error and is not skipped. Only the last row gets as
    // far as the generator, which knows which banks exist.
    const ROW rows[] = {
        {R"({"generator": "tb_io96", "ufi_routes": {}})", "/device/ufi_routes: expected an array of UFI routes"},
        {R"({"generator": "tb_io96", "ufi_routes": [{"name": "u", "bank": "pio_0_0", "from": "core"}]})",
         "/device/ufi_routes/0/from: expected \"data_out\" or \"data_in\""},
        {R"({"generator": "tb_io96", "ufi_routes": [{"name": "u", "bank": 3}]})",
         "/device/ufi_routes/0/bank: expected a string"},
        {R"({"generator": "tb_io96", "ufi_routes": [{"name": "u", "bank": "pio_0_0", "length": 3}]})",
         "/device/ufi_routes/0/length: unknown key for a UFI route"},
        {R"({"generator": "tb_io96", "ufi_routes": [{"name": "u", "bank": "esram_0"}]})",
         "/device: TB IO96 device: a UFI route \"u\" in \"esram_0\", which is no bank of the device"},
    };
    for (const ROW& row : rows) {
        EXPECT_EQ(sim::make_device(nlohmann::ordered_json::parse(row.json), &error), nullptr) << row.json;
        // The same string serves every row, so each refusal has to replace the text left by the
        // one before.
        EXPECT_EQ(error, row.error);
    }
}

} // namespace
