// The generation-6 device model (create_device and alter_device) on generated devices.
//
// The generator's default site: one bank of four clusters of two pads; reference-clock input i
// from pad 0 of cluster i, feedback from pad 1 of cluster 3, external clocks 0 and 1 to pads 0 and
// 1 of cluster 1; every pad has flag 14 false. The translator names the ports "IPORT_REFCLK",
// "IPORT_REFCLK[n]", "IPORT_ZDB_FBCLK_IN", "OPORT_IOPLL_EXTCLK", "OPORT_IOPLL_EXTCLK[1]", and the
// buffer output "OPORT_BUFFEROUT".
#include "gen6_test_support.h"

#include <dev/dev_die_info.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace {

using PIN_LIST = std::vector<sim::gen6_pin>;

struct DEVICE_CASE {
    const char* what;
    sim::gen6_params params;
    std::vector<std::pair<std::string, std::string>> settings;
    unsigned locations;                                   // I/O PLL locations (and the counter)
    std::vector<sim::gen6_site_ref> unusable;             // PLLs without "USEABLE_IOPLL"
    // The same in every site:
    std::map<std::string, std::vector<unsigned>> inputs;  // PLL input node -> clusters feeding it
    std::vector<unsigned> refclk_clusters;                // carry "IOPLL_REFCLK_PIN" (count 10)
    bool sstl;                                            // ... and "NEED_DIFF_SSTL_BUF"
    std::map<std::string, std::vector<unsigned>> extclks; // PLL output node -> clusters it feeds
    std::vector<unsigned> all_extclk;                     // cluster nodes with "ALL_EXTCLK"
};

// The pad names "P<n>X<x>Y<y>" of one cluster's pads in every site of a device.
std::vector<std::string> l_pads_of(const sim::gen6_params& p, unsigned cluster, std::vector<unsigned> pads)
{
    std::vector<std::string> names;
    for (unsigned c = 0; c < p.columns; ++c)
        for (unsigned s = 0; s < p.sites_per_column; ++s)
            for (unsigned pad : pads)
                names.push_back("P" + std::to_string(cluster * p.pads_per_cluster + pad) + "X" +
                                std::to_string(1 + 2 * c) + "Y" + std::to_string(2 + 4 * s));
    return names;
}

sim::gen6_params l_params(unsigned columns, unsigned sites)
{
    sim::gen6_params p;
    p.columns = columns;
    p.sites_per_column = sites;
    return p;
}

std::vector<DEVICE_CASE> l_cases()
{
    std::vector<DEVICE_CASE> cases;
    const std::map<std::string, std::vector<unsigned>> default_inputs = {
        {"IPORT_REFCLK", {0}}, {"IPORT_REFCLK[1]", {1}}, {"IPORT_REFCLK[2]", {2}}, {"IPORT_REFCLK[3]", {3}},
        {"IPORT_ZDB_FBCLK_IN", {3}}};
    const std::map<std::string, std::vector<unsigned>> default_extclks = {{"OPORT_IOPLL_EXTCLK", {1}},
                                                                          {"OPORT_IOPLL_EXTCLK[1]", {1}}};

    // Both external clocks land on cluster 1's one node; cluster 3 feeds reference-clock input 3
    // and the feedback input through one node.
    cases.push_back({"the default device", l_params(2, 2), {}, 4, {}, default_inputs, {0, 1, 2, 3}, false,
                     default_extclks, {1}});

    {
        sim::gen6_params p = l_params(2, 2);
        p.family = 54;
        p.disabled_plls = {{0, 1}, {1, 0}};
        cases.push_back({"PLLs disabled on the die, family 54", p, {}, 4, {{0, 1}, {1, 0}}, default_inputs,
                         {0, 1, 2, 3}, false, default_extclks, {1}});
    }

    {
        // Inputs 0 and 1 from the two pads of cluster 0; the feedback from cluster 2 only.
        sim::gen6_params p = l_params(1, 2);
        p.refclk_pins = sim::gen6_refclk_map{PIN_LIST{{0, 0}}, PIN_LIST{{0, 1}}, PIN_LIST{}, PIN_LIST{}};
        p.feedback_pins = PIN_LIST{{2, 0}};
        const std::map<std::string, std::vector<unsigned>> inputs = {
            {"IPORT_REFCLK", {0}}, {"IPORT_REFCLK[1]", {0}}, {"IPORT_ZDB_FBCLK_IN", {2}}};
        cases.push_back({"two reference-clock pins in one cluster, key off", p, {}, 2, {}, inputs, {0}, false,
                         default_extclks, {1}});
        cases.push_back({"two reference-clock pins in one cluster, key on", p,
                         {{"cpll_allow_iostds_for_refclk", "on"}}, 2, {}, inputs, {0}, true, default_extclks, {1}});
    }

    {
        // Input 0 reached from two buffers: the index advances once per buffer, so input 1's pin
        // node takes the name of index 2.
        sim::gen6_params p = l_params(1, 1);
        p.refclk_pins = sim::gen6_refclk_map{PIN_LIST{{0, 0}, {1, 0}}, PIN_LIST{{2, 0}}, PIN_LIST{}, PIN_LIST{}};
        const std::map<std::string, std::vector<unsigned>> inputs = {
            {"IPORT_REFCLK", {0, 1}}, {"IPORT_REFCLK[2]", {2}}, {"IPORT_ZDB_FBCLK_IN", {3}}};
        cases.push_back({"a pin reached from two buffers", p, {}, 1, {}, inputs, {0, 1, 2}, false, default_extclks, {1}});
    }

    {
        // External clock 0 to cluster 1 (both pads flagged), 1 to clusters 2 (pad 0 flagged, pad 1
        // not) and 3 (no flag on either pad).
        sim::gen6_params p = l_params(2, 1);
        p.extclk_pins = sim::gen6_extclk_map{PIN_LIST{{1, 0}}, PIN_LIST{{2, 0}, {3, 0}}};
        p.bool14_pads = l_pads_of(p, 1, {0, 1});
        for (const std::string& pad : l_pads_of(p, 2, {0}))
            p.bool14_pads.push_back(pad);
        p.pads_without_bool14 = l_pads_of(p, 3, {0, 1});
        cases.push_back({"pad flags", p, {}, 2, {}, default_inputs, {0, 1, 2, 3}, false,
                         {{"OPORT_IOPLL_EXTCLK", {1}}, {"OPORT_IOPLL_EXTCLK[1]", {2, 3}}}, {2}});
    }

    cases.push_back({"external-clock test paths kept", l_params(1, 2), {{"cpll_skip_removing_extclk_test", "on"}}, 2,
                     {}, default_inputs, {0, 1, 2, 3}, false, default_extclks, {}});

    cases.push_back({"a device without I/O PLLs", l_params(0, 2), {}, 0, {}, {}, {}, false, {}, {}});
    return cases;
}

// The port names of a location's nodes.
std::set<std::string> l_node_names(const FPP_LOCATION* location)
{
    std::set<std::string> names;
    for (const FPP_RR_NODE* node : location->rr_nodes())
        names.insert(node->port().text());
    return names;
}

std::set<const FPP_RR_NODE*> l_located(const std::vector<FPP_RR_NODE*>& nodes)
{
    std::set<const FPP_RR_NODE*> located;
    for (const FPP_RR_NODE* node : nodes)
        if (node->location() != nullptr)
            located.insert(node);
    return located;
}

int l_count(const FPP_LOCATION* location, FPP_SYMBOL symbol)
{
    return static_cast<int>(std::count_if(location->resources().begin(), location->resources().end(),
                                          [&](const FPP_RESOURCE* r) { return r->symbol() == symbol; }));
}

bool l_contains(const std::vector<unsigned>& v, unsigned x) { return std::find(v.begin(), v.end(), x) != v.end(); }

void l_check_site(const DEVICE_CASE& c, const gen6_bench& bench, unsigned column, unsigned site)
{
    SCOPED_TRACE("column " + std::to_string(column) + " site " + std::to_string(site));
    const FPP_LOCATION* pll = bench.pll_location(column, site);
    ASSERT_NE(pll, nullptr);
    EXPECT_EQ(pll->types(), std::vector<FPP_SYMBOL>{FPP_SYMBOL("IOPLL")});

    // The tile lock on every PLL; the usable mark on the enabled ones.
    ASSERT_EQ(l_count(pll, "IO_TILE_LOCK_ID"), 1);
    const FPP_RESOURCE* lock = pll->resource("IO_TILE_LOCK_ID");
    EXPECT_EQ(lock->kind(), FPP_RESOURCE::RANGE);
    EXPECT_EQ(lock->low(), 0);
    EXPECT_EQ(lock->high(), 0x7fffffff);
    const bool unusable = std::any_of(c.unusable.begin(), c.unusable.end(), [&](const sim::gen6_site_ref& r) {
        return r.column == column && r.site == site;
    });
    EXPECT_EQ(l_count(pll, "USEABLE_IOPLL"), unusable ? 0 : 1);
    if (const FPP_RESOURCE* usable = pll->resource("USEABLE_IOPLL")) {
        EXPECT_EQ(usable->kind(), FPP_RESOURCE::CONSTANT);
        EXPECT_TRUE(usable->value().is_null());
        EXPECT_EQ(usable->capacity(), 1);
    }
    // The reference-clock selector and the output counter below the PLL.
    EXPECT_EQ(pll->children().size(), 2u);

    // Input nodes and the cluster nodes feeding them; besides them the two external-clock ports
    // and the output ports the counter rotators of alter_device give nodes to.
    std::set<std::string> names = {"OPORT_IOPLL_EXTCLK", "OPORT_IOPLL_EXTCLK[1]", "OPORT_IOPLL_LVDS_CLK",
                                   "OPORT_IOPLL_LVDS_CLK[1]", "OPORT_IOPLL_LOADEN", "OPORT_IOPLL_LOADEN[1]",
                                   "OPORT_IOPLL_OUTCLK"};
    for (int i = 1; i < 9; ++i)
        names.insert("OPORT_IOPLL_OUTCLK[" + std::to_string(i) + "]");
    for (const auto& [name, clusters] : c.inputs) {
        SCOPED_TRACE(name);
        names.insert(name);
        const FPP_RR_NODE* node = pll->rr_node(name);
        ASSERT_NE(node, nullptr);
        std::set<const FPP_RR_NODE*> expected;
        for (unsigned k : clusters)
            expected.insert(bench.cluster_location(column, site, k)->rr_node("OPORT_BUFFEROUT"));
        EXPECT_EQ(std::set<const FPP_RR_NODE*>(node->fanins().begin(), node->fanins().end()), expected);
    }
    EXPECT_EQ(l_node_names(pll), names);

    // External-clock outputs and the clusters' nodes of index 0.
    for (const auto& [name, clusters] : c.extclks) {
        SCOPED_TRACE(name);
        std::set<const FPP_RR_NODE*> expected;
        for (unsigned k : clusters)
            expected.insert(bench.cluster_location(column, site, k)->rr_node("OPORT_IOPLL_EXTCLK"));
        EXPECT_EQ(l_located(pll->rr_node(name)->fanouts()), expected);
    }

    for (unsigned k = 0; k < bench.device.num_clusters_per_site(); ++k) {
        SCOPED_TRACE("cluster " + std::to_string(k));
        const FPP_LOCATION* cluster = bench.cluster_location(column, site, k);
        const bool refclk = l_contains(c.refclk_clusters, k);
        ASSERT_EQ(l_count(cluster, "IOPLL_REFCLK_PIN"), refclk ? 1 : 0);
        if (refclk) {
            EXPECT_EQ(cluster->resource("IOPLL_REFCLK_PIN")->kind(), FPP_RESOURCE::CONSTANT);
            EXPECT_EQ(cluster->resource("IOPLL_REFCLK_PIN")->capacity(), 10);
        }
        EXPECT_EQ(l_count(cluster, "NEED_DIFF_SSTL_BUF"), refclk && c.sstl ? 1 : 0);

        // One node per name at most; the output node gets the pad verdict.
        std::vector<std::string> ports;
        for (const FPP_RR_NODE* node : cluster->rr_nodes())
            ports.push_back(node->port().text());
        EXPECT_EQ(std::set<std::string>(ports.begin(), ports.end()).size(), ports.size());
        const bool feeds_extclk = std::any_of(c.extclks.begin(), c.extclks.end(),
                                              [&](const auto& e) { return l_contains(e.second, k); });
        const FPP_RR_NODE* out = cluster->rr_node("OPORT_IOPLL_EXTCLK");
        ASSERT_EQ(out != nullptr, feeds_extclk);
        if (out != nullptr) {
            EXPECT_EQ(out->has_attribute("ALL_EXTCLK"), l_contains(c.all_extclk, k));
        }
    }
}

TEST(CpllGen6Device, CreateAndAlterDeviceOnGeneratedDevices)
{
    for (const DEVICE_CASE& c : l_cases()) {
        SCOPED_TRACE(c.what);
        const settings_scope settings(c.settings);
        gen6_bench bench(c.params);
        std::string why;
        ASSERT_TRUE(sim::check_device(bench.device, &why)) << why;
        bench.device_stages();

        EXPECT_EQ(bench.pll->m_num_iopll_locations, c.locations);
        EXPECT_EQ(bench.fpp_device.get_locations("IOPLL").size(), c.locations);
        for (unsigned column = 0; column < c.params.columns; ++column)
            for (unsigned site = 0; site < c.params.sites_per_column; ++site)
                l_check_site(c, bench, column, site);
    }
}

// Both external-clock pins of a PLL feed the one cluster node named after index 0.
TEST(CpllGen6Device, TwoExternalClockPinsShareTheClusterNodeOfIndexZero)
{
    gen6_bench bench(l_params(1, 1));
    bench.device_stages();
    const FPP_LOCATION* pll = bench.pll_location(0, 0);
    const FPP_RR_NODE* node = bench.cluster_location(0, 0, 1)->rr_node("OPORT_IOPLL_EXTCLK");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->fanins(), (std::vector<FPP_RR_NODE*>{pll->rr_node("OPORT_IOPLL_EXTCLK"),
                                                          pll->rr_node("OPORT_IOPLL_EXTCLK[1]")}));
    EXPECT_EQ(bench.cluster_location(0, 0, 1)->rr_node("OPORT_IOPLL_EXTCLK[1]"), nullptr);
}

// The route part is loaded by the first device build, with a debug line; a later build finds it.
int l_route_load_lines(bool route_loaded_before)
{
    gen6_bench bench(l_params(1, 1));
    if (route_loaded_before)
        bench.pll->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
    bench.io->create_device();
    sim::journal().reset();
    sim::initialize_messages();
    sim::debug_enable("CPLL", 2);
    bench.pll->create_device();
    sim::debug_disable_all();
    EXPECT_TRUE(bench.pll->get_die_info()->is_part_loaded(DEV_DIE_PART_ROUTE));
    int lines = 0;
    for (const sim::debug_line& d : sim::journal().debug)
        lines += d.text == "CPLL_GEN6: Loading ROUTE info..." && d.tag == "CPLL" && d.level == 2;
    return lines;
}

TEST(CpllGen6Device, TheRoutePartIsLoadedWhenMissing)
{
    EXPECT_EQ(l_route_load_lines(false), 1);
    EXPECT_EQ(l_route_load_lines(true), 0);
}

// An input buffer without a location is a debug line, and does not use up an index: input 0's
// buffer has none, so input 1's pin node takes the name of index 0.
TEST(CpllGen6Device, AMissingBufferLocationIsADebugLineOnly)
{
    sim::gen6_params p = l_params(1, 1);
    p.refclk_pins = sim::gen6_refclk_map{PIN_LIST{{0, 0}}, PIN_LIST{{1, 0}}, PIN_LIST{}, PIN_LIST{}};
    gen6_bench bench(p);
    // Only cluster 1's input buffer has a location (no I/O module runs).
    FPP_LOCATION* cluster = bench.fpp_device.create_location("IO_CLUSTER", "C1", bench.device.cluster_gid(0, 0, 1));
    cluster->add_child(bench.fpp_device.create_location("IO_IBUF", "B1", bench.device.ibuf_gid(0, 0, {1, 0})));
    bench.pll->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
    sim::journal().reset();
    sim::initialize_messages();
    sim::debug_enable("CPLL", 2);
    bench.pll->create_element_locations();
    bench.pll->connect_dedicated_clk_feedback_pins();
    sim::debug_disable_all();

    const FPP_LOCATION* pll = bench.pll_location(0, 0);
    EXPECT_EQ(l_node_names(pll),
              (std::set<std::string>{"IPORT_REFCLK", "OPORT_IOPLL_EXTCLK", "OPORT_IOPLL_EXTCLK[1]"}));
    EXPECT_EQ(pll->rr_node("IPORT_REFCLK")->fanins(), std::vector<FPP_RR_NODE*>{cluster->rr_node("OPORT_BUFFEROUT")});
    EXPECT_EQ(l_count(cluster, "IOPLL_REFCLK_PIN"), 1);
    std::vector<std::string> lines;
    for (const sim::debug_line& d : sim::journal().debug)
        if (d.text.starts_with("GID of missing refclk ibuf location: "))
            lines.push_back(d.text);
    const std::vector<std::string> expected = {
        "GID of missing refclk ibuf location: " + std::to_string(bench.device.ibuf_gid(0, 0, {0, 0})),
        // The feedback pin (cluster 3, pad 1) is looked for too.
        "GID of missing refclk ibuf location: " + std::to_string(bench.device.ibuf_gid(0, 0, {3, 1})),
    };
    EXPECT_EQ(lines, expected);
}

// The input ports of a block from its physical implementation.
TEST(CpllGen6Device, InputPortRoutingElementsOfABlock)
{
    gen6_bench bench(l_params(1, 1));
    bench.pll->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
    const unsigned pll = bench.device.pll_gid(0, 0);
    std::vector<unsigned> expected;
    for (uint16_t i = 0; i < 4; ++i)
        expected.push_back(bench.device.port_re(pll, sim::port_direction::input, DB_IPORT_REFCLK, i));
    EXPECT_EQ(bench.pll->get_iport_re_gid_from_block_gid(pll, DB_IPORT_REFCLK), expected);
    EXPECT_EQ(bench.pll->get_iport_re_gid_from_block_gid(pll, DB_IPORT_ZDB_FBCLK_IN),
              std::vector<unsigned>{bench.device.port_re(pll, sim::port_direction::input, DB_IPORT_ZDB_FBCLK_IN, 0)});
    // An output port kind, and an input kind the PLL does not have, give nothing.
    EXPECT_TRUE(bench.pll->get_iport_re_gid_from_block_gid(pll, DB_INPUT_PORT_TYPE(14856)).empty());
    EXPECT_TRUE(bench.pll->get_iport_re_gid_from_block_gid(pll, DB_IPORT_CORE_REFCLK).empty());

    expect_internal_error([&] { bench.pll->get_iport_re_gid_from_block_gid(DEV_ILLEGAL_GLOBAL_ID, DB_IPORT_REFCLK); },
                          "Expect a valid block GID argument.", "CPLL", "periph/cpll/cpll_gen6");
    expect_internal_error([&] { bench.pll->get_iport_re_gid_from_block_gid(99999, DB_IPORT_REFCLK); },
                          "place_block != NULL", "CPLL", "periph/cpll/cpll_gen6");
    // A cluster block has no physical implementation.
    expect_internal_error(
        [&] { bench.pll->get_iport_re_gid_from_block_gid(bench.device.cluster_gid(0, 0, 0), DB_IPORT_REFCLK); },
        "phys_impl != NULL", "CPLL", "periph/cpll/cpll_gen6");
    sim::deactivate_place_info();
    expect_internal_error([&] { bench.pll->get_iport_re_gid_from_block_gid(pll, DB_IPORT_REFCLK); },
                          "m_active.is_valid()", "CPLL");
    sim::set_place_info_flavour(2);
    expect_internal_error([&] { bench.pll->get_iport_re_gid_from_block_gid(pll, DB_IPORT_REFCLK); }, "Unhandled",
                          "CPLL");
    sim::set_place_info_flavour(DYGR_PLACE_INFO_UDM);
    EXPECT_EQ(bench.pll->get_iport_re_gid_from_block_gid(pll, DB_IPORT_REFCLK), expected);
    sim::set_place_info_flavour(DYGR_PLACE_INFO_PDB);
}

// A later device build starts the counter again.
TEST(CpllGen6Device, ALaterDeviceBuildRestartsTheCounter)
{
    gen6_bench bench(l_params(1, 3));
    bench.io->create_device();
    bench.pll->create_device();
    EXPECT_EQ(bench.pll->m_num_iopll_locations, 3u);
    FPP_DEVICE second;
    bench.pll->set_device(nullptr);
    bench.pll->set_device(&second);
    bench.pll->create_element_locations();
    EXPECT_EQ(bench.pll->m_num_iopll_locations, 3u);
    EXPECT_EQ(second.get_locations("IOPLL").size(), 3u);
    bench.pll->set_device(nullptr);
    bench.pll->set_device(&bench.fpp_device);
}

// A PLL block that is no placement block gets no location.
TEST(CpllGen6Device, APllBlockWithoutLocationIsAnInternalError)
{
    sim::gen6_device device(l_params(1, 1));
    device.mutable_block(device.pll_gid(0, 0)).contained = false;
    const sim::current_device_scope scope(device);
    GEN6_PROBE pll;
    FPP_DEVICE fpp_device;
    pll.attach_to_host(PCC_HOST_CONTEXT::for_current_device(nullptr, nullptr, nullptr));
    pll.set_device(&fpp_device);
    expect_internal_error([&] { pll.create_device(); }, "location != NULL", "CPLL", "periph/cpll/cpll_gen6");
    EXPECT_TRUE(sim::open_bins().empty());
}

} // namespace
