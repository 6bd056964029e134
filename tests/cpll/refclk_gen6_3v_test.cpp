// Windows over 3 V lanes with "emif_allow_placement_in_3v_tiles" off. The key is read once per
// process, so this program runs as one test entry with its environment set.
#include "refclk_test_support.h"

#include "sim/journal.h"

namespace {

TEST(RefclkDevice3v, AWindowOverA3vLaneIsSkippedWithItsLanesSaid)
{
    // Three sites; lane 2 of the middle site is a 3 V lane: every window over the middle site is
    // skipped, the two windows of one outer site each stay.
    sim::gen6_params params{.columns = 1, .sites_per_column = 3};
    params.lanes_3v = {"IO_LANE_X1_Y6_L2"};
    refclk_bench bench(params);
    bench.add_tile_controller();
    sim::journal().reset();
    sim::initialize_messages();
    sim::debug_enable("CPLL", 2);
    bench.create_device();
    const sim::gen6_device& d = bench.gen6();

    const std::vector<FPP_LOCATION*>& groups = bench.fpp_device->get_locations(FPP_SYMBOL("REFCLK_GROUP"));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->name(), "REFCLK_GROUP_x1");
    EXPECT_EQ(groups[0]->children().front(), bench.site(d.refclk_gid(0, 0)));
    EXPECT_EQ(groups[1]->name(), "REFCLK_GROUP_x1");
    EXPECT_EQ(groups[1]->children().front(), bench.site(d.refclk_gid(0, 2)));

    // The lanes of each skipped window, in window order: x1 at 1, x2 at 0, x2 at 1, x3.
    const auto lanes = [&](std::initializer_list<unsigned> sites) {
        std::vector<std::string> lines{"Skipping creation of REFCLK_GRP location containing following lanes (one of "
                                       "the lanes is a 3V lane)"};
        for (const unsigned s : sites)
            for (unsigned j = 0; j < 4; ++j)
                lines.push_back("\t " + d.find_block(d.lane_gid(0, s, j))->name);
        return lines;
    };
    std::vector<std::string> expected;
    for (const auto& window : {lanes({1}), lanes({0, 1}), lanes({1, 2}), lanes({0, 1, 2})})
        expected.insert(expected.end(), window.begin(), window.end());
    std::vector<std::string> debug;
    for (const sim::debug_line& l : sim::journal().debug)
        if (l.text.starts_with("Skipping") || l.text.starts_with("\t"))
            debug.push_back(l.text);
    EXPECT_EQ(debug, expected);
    for (const sim::debug_line& l : sim::journal().debug) {
        EXPECT_EQ(l.tag, "CPLL");
        EXPECT_EQ(l.level, 2);
    }
}

} // namespace
