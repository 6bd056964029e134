// The TB IO96 creator's top-level port search: the routed-network lookup, the breadth-first
// searches of the routing graph (single result and all ports, both directions, the UFI
// pass-through, the skip test, the 20-X order with and without the device model's translator)
// and the gid predicates.
#include <u2b2_ioss_tb_io96_config_creator_module_route_search.h>

#include <dbcm/dbcm_device.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <gen/host_header_tag.h>
#include <msg/msg_internal_error.h>
#include <u2b2/u2b2_config.h>
#include <zsym/zsym.h>

#include <sim/device.h>
#include <sim/routed_network.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

const char* host_header_error_tag() { return "TEST_PADWEAVE"; }

namespace {

using namespace U2B2_IOSS_UTILS;

constexpr unsigned k_none = 0xFFFFFFFFu;
constexpr DEV_ELEMENT_ENUM k_wire = DEV_ELEMENT_IO96_RE;
constexpr DEV_ELEMENT_ENUM k_ufi_in = DEV_ELEMENT_ENUM(3130);
constexpr DEV_ELEMENT_ENUM k_ufi_out = DEV_ELEMENT_ENUM(3131);
constexpr uint32_t k_ufi_data_in = 14561;
constexpr uint32_t k_ufi_data_out = 4207;
constexpr uint32_t k_port_out = 114;

unsigned fanin_single(unsigned start)
{
    return l_get_siso_top_level_port_gid(start, &DYGR_ROUTE_INFO::begin_fanin_gids, &DYGR_ROUTE_INFO::end_fanin_gids);
}
unsigned fanout_single(unsigned start)
{
    return l_get_siso_top_level_port_gid(start, &DYGR_ROUTE_INFO::begin_fanout_gids,
                                         &DYGR_ROUTE_INFO::end_fanout_gids);
}
std::vector<unsigned> to_vector(const ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER& set)
{
    return std::vector<unsigned>(set.m_gids.begin(), set.m_gids.end());
}
std::vector<unsigned> fanout_all(unsigned start)
{
    return to_vector(l_get_all_top_level_port_gids(start, &DYGR_ROUTE_INFO::begin_fanout_gids,
                                                   &DYGR_ROUTE_INFO::end_fanout_gids));
}
std::vector<unsigned> fanin_all(unsigned start)
{
    return to_vector(l_get_all_top_level_port_gids(start, &DYGR_ROUTE_INFO::begin_fanin_gids,
                                                   &DYGR_ROUTE_INFO::end_fanin_gids));
}
std::vector<unsigned> fanin_all_skip(unsigned start)
{
    return to_vector(l_get_all_top_level_port_gids_with_skip_predicate(
        start, &DYGR_ROUTE_INFO::begin_fanin_gids, &DYGR_ROUTE_INFO::end_fanin_gids,
        GID_PREDICATE(&is_gid_lane_per_interface_re)));
}

// A die with routing elements made one by one: plain wires, top-level ports (pins of a block of
// their own, with a block-level port text), UFI blocks with their pass-through pins.
struct ROUTES {
    sim::device d;
    int pin_impl = -1;
    int ufi_impl = -1;
    std::optional<sim::current_device_scope> scope;

    explicit ROUTES(std::set<int> traits = {})
    {
        d.facts.family = 29;
        d.facts.device = 9100;
        d.facts.traits = std::move(traits);
        pin_impl = d.add_implementation({1, {{sim::port_direction::input, 10, 1}, {sim::port_direction::output, k_port_out, 1}}});
        ufi_impl = d.add_implementation(
            {1, {{sim::port_direction::input, k_ufi_data_in, 4}, {sim::port_direction::output, k_ufi_data_out, 4}}});
    }

    uint32_t wire() { return d.add_wire(k_wire); }
    // A pin with a block-level port text, in a block of its own at (x, y); top-level when asked.
    uint32_t pin(const std::string& text, bool top_level = true, DEV_ELEMENT_ENUM element = k_wire, uint16_t x = 0,
                 uint16_t y = 0)
    {
        const uint32_t block = d.add_block({.element = DEV_ELEMENT_IO96, .x = x, .y = y, .implementation = pin_impl});
        const uint32_t gid = d.add_port_re(block, sim::port_direction::output, k_port_out, 0, element);
        d.set_blc_port(gid, text);
        d.set_top_level_port(gid, top_level);
        return gid;
    }
    uint32_t top(const std::string& text) { return pin(text); }
    // from -> (hops - 1 wires) -> to.
    void path(uint32_t from, uint32_t to, unsigned hops)
    {
        uint32_t at = from;
        for (unsigned i = 1; i < hops; ++i) {
            const uint32_t next = wire();
            d.connect(at, next);
            at = next;
        }
        d.connect(at, to);
    }
    struct UFI {
        uint32_t block, in, out;
    };
    // A UFI block at (x, y) whose pass-through pair is input 14561[index] and output 4207[index].
    UFI ufi(uint16_t index = 0, uint16_t x = 0, uint16_t y = 0)
    {
        const uint32_t block = d.add_block({.element = DEV_ELEMENT_IO96, .x = x, .y = y, .implementation = ufi_impl});
        return {block, d.add_port_re(block, sim::port_direction::input, k_ufi_data_in, index, k_ufi_in),
                d.add_port_re(block, sim::port_direction::output, k_ufi_data_out, index, k_ufi_out)};
    }

    void activate()
    {
        std::string why;
        ASSERT_TRUE(sim::check_device(d, &why)) << why;
        scope.emplace(d);
        DMGR_UTILITY::get_current_device()->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
    }
};

class TbIo96RouteSearchTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        sim::set_route_graph_udm_form(false);
        sim::reset_re_to_tree_id_cache();
    }
};

TEST_F(TbIo96RouteSearchTest, AStartThatIsATopLevelPortAnswersItself)
{
    ROUTES r;
    const uint32_t t = r.top("T");
    const uint32_t other = r.top("U");
    r.d.connect(other, t);
    r.d.connect(t, other);
    r.activate();
    EXPECT_EQ(fanin_single(t), t);
    EXPECT_EQ(fanout_single(t), t);
    EXPECT_EQ(fanout_all(t), std::vector<unsigned>{t});
    EXPECT_EQ(fanin_all(t), std::vector<unsigned>{t});
}

TEST_F(TbIo96RouteSearchTest, APortTwentyHopsAwayIsFoundAndOneTwentyOneHopsAwayIsNot)
{
    struct CASE {
        unsigned hops;
        bool found;
    };
    for (const CASE c : {CASE{1, true}, CASE{19, true}, CASE{20, true}, CASE{21, false}}) {
        SCOPED_TRACE(c.hops);
        ROUTES r;
        const uint32_t start = r.wire();
        const uint32_t up = r.top("UP");
        const uint32_t down = r.top("DOWN");
        r.path(up, start, c.hops);
        r.path(start, down, c.hops);
        r.activate();
        EXPECT_EQ(fanin_single(start), c.found ? up : k_none);
        EXPECT_EQ(fanout_single(start), c.found ? down : k_none);
        EXPECT_EQ(fanout_all(start), c.found ? std::vector<unsigned>{down} : std::vector<unsigned>{});
        EXPECT_EQ(fanin_all(start), c.found ? std::vector<unsigned>{up} : std::vector<unsigned>{});
    }
}

// start -> b, a (b made first, so b < a and 20-X order queues b first); b -> big, a -> small with
// small < big. At depth 2 both are top-level ports: b was queued first, so big wins.
TEST_F(TbIo96RouteSearchTest, TheParentQueuedFirstWinsAndSiblingsGoIn20XOrder)
{
    ROUTES r;
    const uint32_t start = r.wire();
    const uint32_t b = r.wire();  // made first: the smaller gid, so queued first
    const uint32_t a = r.wire();
    const uint32_t small = r.top("SMALL");
    const uint32_t big = r.top("BIG");
    // Edges made in the order a then b: the fan-out lists a before b, but 20-X order queues b first.
    r.d.connect(start, a);
    r.d.connect(start, b);
    r.d.connect(a, small);
    r.d.connect(b, big);
    r.activate();
    ASSERT_LT(b, a);
    ASSERT_LT(small, big);
    // b's child big is met before a's child small although small is smaller.
    EXPECT_EQ(fanout_single(start), big);
    // Every port of the all-ports form, in 20-X order.
    EXPECT_EQ(fanout_all(start), (std::vector<unsigned>{small, big}));
}

TEST_F(TbIo96RouteSearchTest, SiblingsOfOneParentAreTakenInGidOrderWithoutTheTrait)
{
    ROUTES r;
    const uint32_t start = r.wire();
    const uint32_t low = r.top("LOW");
    const uint32_t high = r.top("HIGH");
    r.d.connect(start, high);  // the graph lists high first
    r.d.connect(start, low);
    r.d.set_re_udm_port(low, 9, 0);  // the model would put high first; unused without trait 44
    r.d.set_re_udm_port(high, 1, 0);
    r.activate();
    EXPECT_EQ(fanout_single(start), low);
    EXPECT_EQ(fanout_all(start), (std::vector<unsigned>{low, high}));
}

// With trait 44 the model's (instance, port) orders: instance first, then port.
TEST_F(TbIo96RouteSearchTest, WithTheTraitTheModelPortsOrderSiblings)
{
    struct CASE {
        const char* what;
        std::pair<uint64_t, uint32_t> low, high;
        bool high_first;
    };
    const CASE cases[] = {
        {"smaller instance first", {9, 0}, {1, 7}, true},
        {"same instance, smaller port first", {4, 3}, {4, 2}, true},
        {"model agrees with the gids", {1, 1}, {2, 0}, false},
        {"instance is a 64-bit field", {uint64_t(1) << 40, 0}, {uint64_t(1) << 33, 0}, true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        ROUTES r({44});
        const uint32_t start = r.wire();
        const uint32_t low = r.top("LOW");
        const uint32_t high = r.top("HIGH");
        r.d.connect(start, low);
        r.d.connect(start, high);
        r.d.set_re_udm_port(low, c.low.first, c.low.second);
        r.d.set_re_udm_port(high, c.high.first, c.high.second);
        r.activate();
        const std::vector<unsigned> order = c.high_first ? std::vector<unsigned>{high, low} : std::vector<unsigned>{low, high};
        EXPECT_EQ(fanout_single(start), order.front());
        EXPECT_EQ(fanout_all(start), order);
    }
}

// Two neighbours on one model port: both are searched (the gid breaks the tie), so the port behind
// the second is still found.
TEST_F(TbIo96RouteSearchTest, TwoNeighboursOnOneModelPortAreBothSearched)
{
    ROUTES r({44});
    const uint32_t start = r.wire();
    const uint32_t a = r.wire();
    const uint32_t b = r.wire();
    const uint32_t t = r.top("T");
    r.d.connect(start, a);
    r.d.connect(start, b);
    r.d.connect(b, t);  // only b leads on
    r.d.set_re_udm_port(a, 5, 5);
    r.d.set_re_udm_port(b, 5, 5);
    r.activate();
    EXPECT_EQ(fanout_single(start), t);
    ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER set(DYGR_UDM_TRANSLATOR::obtain(DMGR_UTILITY::get_current_device(), nullptr));
    set.m_gids.insert(b);
    set.m_gids.insert(a);
    EXPECT_EQ(to_vector(set), (std::vector<unsigned>{a, b}));
}

TEST_F(TbIo96RouteSearchTest, TheTranslatorIsObtainedOncePerSearchAndOnlyWithTheTrait)
{
    for (const bool trait : {false, true}) {
        SCOPED_TRACE(trait);
        ROUTES r(trait ? std::set<int>{44} : std::set<int>{});
        const uint32_t start = r.wire();
        const uint32_t t = r.top("T");
        r.path(start, t, 5);
        r.activate();
        const unsigned before = sim::udm_translator_obtains();
        EXPECT_EQ(fanout_single(start), t);
        EXPECT_EQ(sim::udm_translator_obtains() - before, trait ? 1u : 0u);
        EXPECT_EQ(fanout_all(start), std::vector<unsigned>{t});
        EXPECT_EQ(sim::udm_translator_obtains() - before, trait ? 2u : 0u);
    }
}

// A walk reaching either side of a UFI's pass-through pair goes on from the other side; neither
// side is ever the answer, even when marked top-level beyond the first.
TEST_F(TbIo96RouteSearchTest, AUfiPassThroughPairIsCrossedInBothDirections)
{
    struct CASE {
        const char* what;
        bool start_on_ufi;
    };
    for (const CASE c : {CASE{"walk reaches the UFI", false}, CASE{"start on the UFI", true}}) {
        SCOPED_TRACE(c.what);
        ROUTES r;
        const ROUTES::UFI u = r.ufi(2);
        const ROUTES::UFI other_index = r.ufi(1);  // its pins do not pair with index 2
        const uint32_t fabric_in = r.top("FABRIC_IN");
        const uint32_t fabric_out = r.top("FABRIC_OUT");
        const uint32_t core_a = r.wire();
        const uint32_t core_b = r.wire();
        // fabric_in -> u.in ... u.out -> core_a (fan-out side); core_b -> u.in (fan-in side):
        // from core_a backwards the walk reaches u.out, crosses to u.in and finds fabric_in.
        r.path(fabric_in, u.in, 2);
        r.d.connect(u.out, core_a);
        // Forwards: core_b -> u.in, crossing to u.out and on to fabric_out.
        r.d.connect(core_b, u.in);
        r.path(u.out, fabric_out, 3);
        (void)other_index;
        r.activate();
        const unsigned in_start = c.start_on_ufi ? u.out : core_a;
        const unsigned out_start = c.start_on_ufi ? u.in : core_b;
        EXPECT_EQ(fanin_single(in_start), fabric_in);
        EXPECT_EQ(fanout_single(out_start), fabric_out);
        EXPECT_EQ(fanin_all(in_start), std::vector<unsigned>{fabric_in});
        EXPECT_EQ(fanout_all(out_start), std::vector<unsigned>{fabric_out});
        // The partner itself is not tested: a predicate search for UFI outputs from the input side
        // crosses to the output and looks at its fan-outs, never at the output.
        EXPECT_EQ(l_get_siso_top_level_port_gid_with_predicate(u.in, &DYGR_ROUTE_INFO::begin_fanout_gids,
                                                               &DYGR_ROUTE_INFO::end_fanout_gids,
                                                               GID_PREDICATE(&l_is_ufi_out_re)),
                  k_none);
    }
}

// A UFI input pin of another port kind is expanded from itself.
TEST_F(TbIo96RouteSearchTest, AUfiInputOfAnotherPortIsNotCrossed)
{
    ROUTES r;
    const uint32_t block = r.d.add_block({.element = DEV_ELEMENT_IO96, .implementation = r.pin_impl});
    const uint32_t in = r.d.add_port_re(block, sim::port_direction::input, 10, 0, k_ufi_in);
    const uint32_t t = r.top("T");
    r.d.connect(t, in);
    r.activate();
    EXPECT_EQ(fanin_single(in), t);
}

TEST_F(TbIo96RouteSearchTest, TheSkipFormDropsSkippedElements)
{
    ROUTES r;
    const uint32_t start = r.pin("XX_LANE_IF0_DATA", false);
    const uint32_t t = r.top("T");
    r.d.connect(t, start);
    const uint32_t via = r.wire();
    const uint32_t lane = r.pin("LANE_IF1_CLK", false);
    const uint32_t t2 = r.top("T2");
    const uint32_t t3 = r.top("T3");
    r.d.connect(t2, lane);
    r.d.connect(lane, via);
    r.d.connect(t3, via);
    r.activate();
    EXPECT_EQ(fanin_all_skip(start), std::vector<unsigned>{});
    EXPECT_EQ(fanin_all(start), std::vector<unsigned>{t});
    // Behind the skipped lane element nothing is reached; the other branch still is.
    EXPECT_EQ(fanin_all_skip(via), std::vector<unsigned>{t3});
    EXPECT_EQ(fanin_all(via), (std::vector<unsigned>{t2, t3}));
}

// Reconvergent routes: ten diamonds in a row (2^10 paths to the far end) with a cycle back, and a
// ladder of twenty layers of two elements each joined to both of the next (2^20 paths to the last
// layer). Each element is searched once, at its first depth, so the answers are the tree's and
// come at once.
TEST_F(TbIo96RouteSearchTest, ReconvergentRoutesAnswerAsTheirTreeAtOnce)
{
    {
        ROUTES r;
        const uint32_t start = r.wire();
        uint32_t at = start;
        for (int i = 0; i < 10; ++i) {
            const uint32_t left = r.wire();
            const uint32_t right = r.wire();
            const uint32_t join = r.wire();
            r.d.connect(at, left);
            r.d.connect(at, right);
            r.d.connect(left, join);
            r.d.connect(right, join);
            at = join;
        }
        // at is 20 hops from start on every path; t is 22 hops away, and at leads back to start.
        const uint32_t t = r.top("T");
        r.d.connect(at, start);
        const uint32_t side = r.wire();
        r.d.connect(at, side);
        r.d.connect(side, t);
        const uint32_t edge_port = r.top("EDGE");
        r.d.connect(at, edge_port);  // 21 hops: tested never
        r.activate();
        EXPECT_EQ(fanout_single(start), k_none);
        EXPECT_EQ(fanout_all(start), std::vector<unsigned>{});
        EXPECT_EQ(fanin_single(at), k_none);
    }
    for (const bool reachable : {false, true}) {
        SCOPED_TRACE(reachable);
        ROUTES r;
        const uint32_t start = r.wire();
        std::vector<uint32_t> layer{start};
        for (int depth = 1; depth <= 20; ++depth) {
            std::vector<uint32_t> next{r.wire(), r.wire()};
            for (const uint32_t from : layer)
                for (const uint32_t to : next)
                    r.d.connect(from, to);
            layer = next;
        }
        // A port beside the last layer: at depth 20 from the layer before it, 21 from the last.
        const uint32_t t = r.top("T");
        const uint32_t u = r.top("U");
        if (reachable) {
            r.d.connect(r.d.find_re(layer[0])->fanin[0], t);
            r.d.connect(r.d.find_re(layer[1])->fanin[1], u);
        } else {
            r.d.connect(layer[0], t);
        }
        r.activate();
        EXPECT_EQ(fanout_single(start), reachable ? t : k_none);
        EXPECT_EQ(fanout_all(start), reachable ? (std::vector<unsigned>{t, u}) : std::vector<unsigned>{});
    }
}

// The walk does not go through a top-level port in the all-ports form; the single-result form
// answers the first.
TEST_F(TbIo96RouteSearchTest, TheAllPortsFormStopsAtEachPort)
{
    ROUTES r;
    const uint32_t start = r.wire();
    const uint32_t near = r.top("NEAR");
    const uint32_t far = r.top("FAR");
    const uint32_t other = r.top("OTHER");
    r.d.connect(start, near);
    r.d.connect(near, far);
    r.path(start, other, 3);
    r.activate();
    EXPECT_EQ(fanout_all(start), (std::vector<unsigned>{near, other}));
    EXPECT_EQ(fanout_single(start), near);
}

TEST_F(TbIo96RouteSearchTest, TheNeighbourIteratorsReportAnUnhandledMode)
{
    ROUTES r;
    const uint32_t start = r.wire();
    const uint32_t t = r.top("T");
    r.d.connect(start, t);
    r.activate();
    sim::set_route_graph_udm_form(true);
    EXPECT_EQ(fanout_single(start), t);
    sim::set_route_info_mode(2);
    try {
        fanout_single(start);
        ADD_FAILURE() << "no internal error";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_NE(std::string(e.what()).find("Unhandled mode"), std::string::npos) << e.what();
    }
}

// --- routed networks ---

struct NETWORK_CASE {
    ROUTES r;
    DBCM_DEVICE model{ZSYM::use(1, "die")};
    std::unique_ptr<U2B2_CONFIG> config;

    NETWORK_CASE() : config(std::make_unique<U2B2_CONFIG>(ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>(ZSYM::use(1, "tbio96fs_wr")),
                                                          ZSYM::use(1, "tbio96fs_wr"), &model))
    {
    }
    void attach(const sim::routed_network_builder& b)
    {
        r.d.routed_networks["pio_0_0"] = b.network();
        config->set_routed_network(b.network());
    }
};

unsigned from_network(NETWORK_CASE& c, unsigned gid, bool fanin)
{
    return l_get_single_top_blc_re_gid_from_cdb_re_network(gid, c.config.get(), fanin);
}

// top -> m -> a -> off -> below, all on graph 1 but a -> off (graph 2).
TEST_F(TbIo96RouteSearchTest, FanInClimbsTheViewToItsTop)
{
    NETWORK_CASE c;
    const uint32_t top = c.r.wire(), m = c.r.wire(), a = c.r.wire(), off = c.r.wire(), below = c.r.wire();
    c.r.d.connect(top, m);
    c.r.d.connect(m, a);
    c.r.d.connect(a, off);
    c.r.d.connect(off, below);
    c.r.d.set_edge_graph(top, m, 1);
    c.r.d.set_edge_graph(m, a, 1);
    c.r.d.set_edge_graph(off, below, 1);
    c.r.d.set_edge_graph(a, off, 2);  // another graph
    sim::routed_network_builder b;
    const int n_top = b.add_node(top & 0x7FFFFFFF, -1);  // gids stored without bit 31 come back with it
    const int n_m = b.add_node(m, n_top);
    const int n_a = b.add_node(a, n_m);
    const int n_off = b.add_node(off, n_a);
    b.add_node(below, n_off);
    c.attach(b);
    c.r.activate();
    // The root's gid was stored without bit 31: no RE gid, so the climb stops below it; the root
    // itself answers with bit 31 set.
    EXPECT_EQ(from_network(c, a, true), m);
    EXPECT_EQ(from_network(c, m, true), m);
    EXPECT_EQ(from_network(c, top, true), top);
    // The edge a -> off is not on graph 1: the climb from below stops at off.
    EXPECT_EQ(from_network(c, below, true), off);
    EXPECT_EQ(from_network(c, off, true), off);
}

TEST_F(TbIo96RouteSearchTest, FanInClimbsToTheRootOfTheNetwork)
{
    NETWORK_CASE c;
    const uint32_t top = c.r.wire(), m = c.r.wire(), a = c.r.wire();
    c.r.d.connect(top, m);
    c.r.d.connect(m, a);
    c.r.d.set_edge_graph(top, m, 1);
    c.r.d.set_edge_graph(m, a, 1);
    sim::routed_network_builder b;
    b.add_node(a, b.add_node(m, b.add_node(top, -1)));
    c.attach(b);
    c.r.activate();
    EXPECT_EQ(from_network(c, a, true), top);
    EXPECT_EQ(from_network(c, m, true), top);
    EXPECT_EQ(from_network(c, top, true), top);
    EXPECT_EQ(from_network(c, top, false), a);
}

TEST_F(TbIo96RouteSearchTest, FanOutNeedsOneLeaf)
{
    NETWORK_CASE c;
    const uint32_t s = c.r.wire(), x = c.r.wire(), l1 = c.r.wire(), l2 = c.r.wire(), lone = c.r.wire(),
                   one = c.r.wire();
    for (auto [f, t] : {std::pair{s, x}, std::pair{x, l1}, std::pair{x, l2}, std::pair{s, lone}, std::pair{lone, one}}) {
        c.r.d.connect(f, t);
        c.r.d.set_edge_graph(f, t, 1);
    }
    sim::routed_network_builder b;
    const int n_s = b.add_node(s, -1);
    const int n_x = b.add_node(x, n_s);
    b.add_node(l1, n_x);
    b.add_node(l2, n_x);
    const int n_lone = b.add_node(lone, n_s);
    b.add_node(one, n_lone);
    c.attach(b);
    c.r.activate();
    EXPECT_EQ(from_network(c, lone, false), one);  // one leaf below
    EXPECT_EQ(from_network(c, one, false), one);   // itself a leaf
    EXPECT_EQ(from_network(c, x, false), k_none);  // two leaves
    EXPECT_EQ(from_network(c, s, false), k_none);  // three
    EXPECT_EQ(from_network(c, l2, false), l2);
}

TEST_F(TbIo96RouteSearchTest, WithoutACacheOrForAnUnknownGidTheNetworkAnswersNone)
{
    NETWORK_CASE c;
    const uint32_t s = c.r.wire(), t = c.r.wire(), stranger = c.r.wire();
    c.r.d.connect(s, t);
    c.r.d.set_edge_graph(s, t, 1);
    sim::routed_network_builder plain;
    const int root = plain.add_node(s, -1);
    plain.add_node(t, root);
    c.attach(plain);
    c.r.activate();
    EXPECT_EQ(from_network(c, t, true), s);
    EXPECT_EQ(from_network(c, stranger, true), k_none);
    EXPECT_EQ(from_network(c, stranger, false), k_none);
    sim::set_re_to_tree_id_cache(nullptr);
    EXPECT_EQ(from_network(c, t, true), k_none);
    EXPECT_EQ(from_network(c, s, false), k_none);
    sim::reset_re_to_tree_id_cache();
    // A configuration without a network.
    c.config->set_routed_network(nullptr);
    EXPECT_EQ(from_network(c, t, true), k_none);
}

// Embedded sub-networks: a HIPI pair joins the outer node h to the sub-network root r; the climb
// passes through it. Without the pair in the id map the network throws "Key not found", which
// comes out as an internal error.
TEST_F(TbIo96RouteSearchTest, EmbeddedSubNetworksAreCrossedAndAMissingIdIsAnInternalError)
{
    NETWORK_CASE c;
    const uint32_t top = c.r.wire(), h = c.r.wire(), r = c.r.wire(), leaf = c.r.wire();
    c.r.d.connect(top, h);
    c.r.d.connect(h, leaf);
    c.r.d.connect(top, leaf);
    c.r.d.set_edge_graph(top, h, 1);
    c.r.d.set_edge_graph(top, leaf, 1);
    c.r.d.set_edge_graph(h, leaf, 1);
    sim::routed_network_builder b;
    const int n_top = b.add_node(top, -1);
    const int n_h = b.add_node(h, n_top);
    const int n_r = b.add_node(r, n_top);  // stand-in position of the sub-network's root
    const int n_leaf = b.add_node(leaf, n_r);
    b.add_hipi_pair(n_h, n_r);
    c.attach(b);
    c.r.activate();
    const CDB_RE_ROUTING& net = *b.network();
    EXPECT_EQ(net.get_first_child(n_top), n_leaf);
    EXPECT_EQ(net.get_parent(n_leaf), n_top);
    EXPECT_EQ(from_network(c, leaf, true), top);
    EXPECT_EQ(from_network(c, top, false), leaf);

    b.erase_id_map(n_r);
    try {
        from_network(c, leaf, true);
        ADD_FAILURE() << "no internal error";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_NE(std::string(e.what()).find("Key not found"), std::string::npos) << e.what();
    }
}

// --- predicates ---

TEST_F(TbIo96RouteSearchTest, LanePerInterfaceNeedsTheUpperCaseText)
{
    struct CASE {
        const char* text;
        bool expected;
    };
    const CASE cases[] = {
        {"X_LANE_IF1_Y", true}, {"LANE_IF0_", true}, {"lane_if0_x", false}, {"LANE_IF2_", false}, {"LANE_IF", false},
    };
    ROUTES r;
    std::vector<uint32_t> gids;
    for (const CASE& c : cases)
        gids.push_back(r.pin(c.text, false));
    const uint32_t bare = r.wire();
    r.activate();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_EQ(is_gid_lane_per_interface_re(gids[i]), cases[i].expected);
    }
    EXPECT_FALSE(is_gid_lane_per_interface_re(bare));
    EXPECT_THROW(is_gid_lane_per_interface_re(k_none), MSG_INTERNAL_ERROR_EXCEPTION);
}

TEST_F(TbIo96RouteSearchTest, PortNamesComeOutInLowerCase)
{
    ROUTES r;
    const uint32_t t = r.top("IO96_A__B[3]");
    const uint32_t bare = r.wire();
    r.activate();
    EXPECT_EQ(l_get_blc_port_name(t), "io96_a__b[3]");
    auto text_of = [](unsigned gid) {
        try {
            l_get_blc_port_name(gid);
        } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_NE(text_of(k_none).find("re"), std::string::npos);
    EXPECT_NE(text_of(bare).find("ptrs_valid"), std::string::npos);
}

TEST_F(TbIo96RouteSearchTest, KindPredicates)
{
    ROUTES r;
    const ROUTES::UFI u = r.ufi();
    const uint32_t intf = r.d.add_wire(DEV_ELEMENT_IO96CORE_INTF_FS_RE);
    const uint32_t wrong_in = r.d.add_port_re(
        r.d.add_block({.element = DEV_ELEMENT_IO96, .implementation = r.pin_impl}), sim::port_direction::input, 10, 0,
        k_ufi_in);
    r.activate();
    EXPECT_TRUE(l_is_ufi_in_re(u.in));
    EXPECT_FALSE(l_is_ufi_in_re(u.out));
    EXPECT_FALSE(l_is_ufi_in_re(wrong_in));
    EXPECT_TRUE(l_is_ufi_out_re(u.out));
    EXPECT_FALSE(l_is_ufi_out_re(u.in));
    EXPECT_TRUE(is_gid_lane_per_io96_core_interface_fs_re(intf));
    EXPECT_FALSE(is_gid_lane_per_io96_core_interface_fs_re(u.in));
    EXPECT_THROW(is_gid_lane_per_io96_core_interface_fs_re(k_none), MSG_INTERNAL_ERROR_EXCEPTION);
}

// A "dft_core2db" element driven through a UFI of the bank at (10, 30) lies in that bank and not in
// the bank beside it; an element without the text, or without a UFI behind it, lies in none.
TEST_F(TbIo96RouteSearchTest, CoreToDbElementsBelongToTheBankOfTheirUfi)
{
    ROUTES r;
    const ROUTES::UFI u = r.ufi(0, 10, 30);
    const uint32_t db = r.pin("x_dft_core2db_y", false);
    const uint32_t upper = r.pin("X_DFT_CORE2DB", false);
    const uint32_t lonely = r.pin("dft_core2db_alone", false);
    r.path(u.out, db, 3);
    r.path(u.out, upper, 2);
    r.activate();
    EXPECT_EQ(l_get_ufi_from_core2db_re(db), u.block);
    EXPECT_EQ(l_get_ufi_from_core2db_re(lonely), k_none);
    EXPECT_TRUE(l_is_core2db_re_in_this_io96(db, {10, 30}));
    EXPECT_FALSE(l_is_core2db_re_in_this_io96(db, {20, 30}));
    EXPECT_FALSE(l_is_core2db_re_in_this_io96(db, {10, 10}));
    EXPECT_FALSE(l_is_core2db_re_in_this_io96(upper, {10, 30}));
    EXPECT_FALSE(l_is_core2db_re_in_this_io96(lonely, {10, 30}));
    EXPECT_TRUE(l_gid_in_this_ip(u.block, {10, 30}));
    EXPECT_FALSE(l_gid_in_this_ip(k_none, {10, 30}));
}

} // namespace
