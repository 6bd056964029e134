// Generation-6 port rotation: the source maps, which rotators are built, the rotation veto, the
// parameter updates that follow each move, and the post-placement stage's order of steps with the
// host's rotators. The output connectivity change stays off in this program (its key is read once
// per process; cpll_gen6_connectivity_test.cpp has it on).
#include "gen6_rotation_support.h"

#include <cdb/cdb_atom_netlist_edit.h>
#include <cdb/cdb_atom_term.h>
#include <dsym/dsym.h>

#include <algorithm>

namespace {

constexpr DB_INPUT_PORT_TYPE k_refclk = DB_INPUT_PORT_TYPE(3164);
constexpr DB_INPUT_PORT_TYPE k_cascade = DB_INPUT_PORT_TYPE(14272);
constexpr DB_INPUT_PORT_TYPE k_core_refclk = DB_INPUT_PORT_TYPE(14261);
constexpr DB_OUTPUT_PORT_TYPE k_outclk = DB_OUTPUT_PORT_TYPE(4550);
constexpr DB_OUTPUT_PORT_TYPE k_lvds = DB_OUTPUT_PORT_TYPE(14862);
constexpr DB_OUTPUT_PORT_TYPE k_loaden = DB_OUTPUT_PORT_TYPE(4388);
constexpr DB_OUTPUT_PORT_TYPE k_extclk = DB_OUTPUT_PORT_TYPE(14856);
// The two input selections hold 6 to 9 for reference inputs 0 to 3, 10 for the cascade input and
// 11 for the core input. The DLL source has its own scale: 0 to 8 name a counter and 10 to 13 name
// reference inputs 0 to 3. The number 10 therefore means the cascade input in a selection but
// reference input 0 in the DLL source.
constexpr int k_clkin_0 = 56376;
constexpr int k_clkin_1 = 56377;
// The external-clock sources hold a counter number from 0 to 8. The tests use 9 as a value that
// names no counter.
constexpr int k_extclk_src_0 = 1659;
constexpr int k_extclk_src_1 = 1660;
constexpr int k_dll_src = 56391;

// ---- Source maps ----

TEST(CpllGen6SourceMaps, ReferenceClockSelections)
{
    struct CASE {
        int value;
        DB_INPUT_PORT_TYPE port;
        unsigned short index;
    };
    const CASE cases[] = {
        {6, k_refclk, 0},       {7, k_refclk, 1}, {8, k_refclk, 2}, {9, k_refclk, 3},
        {10, k_cascade, 0},     {11, k_core_refclk, 0},
        {0, DB_IPORT_MAX, 0},   {5, DB_IPORT_MAX, 0}, {12, DB_IPORT_MAX, 0}, {-1, DB_IPORT_MAX, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.value);
        // The index starts at 7, which no case expects, so a value that names no port must be seen
        // to write DB_IPORT_MAX and 0 and not merely leave the variables alone.
        DB_INPUT_PORT_TYPE port = DB_IPORT_REFCLK;
        unsigned short index = 7;
        CPLL_GEN6::get_pll_refclk_select_clkin_src_iport_and_index(c.value, &port, &index);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(index, c.index);
        // The way back is checked for values that have a port. The others (0, 5, 12 and -1) all
        // fold into DB_IPORT_MAX, so the original value cannot be recovered from it.
        if (c.port != DB_IPORT_MAX) {
            EXPECT_EQ(CPLL_GEN6::get_pll_refclk_select_clkin_src_enum(c.port, c.index), c.value);
        }
    }
    // The first value standing for no port is 0; a port of no selection has none.
    EXPECT_EQ(CPLL_GEN6::get_pll_refclk_select_clkin_src_enum(DB_IPORT_MAX, 0), 0);
    // These are the first indices past the end: the dedicated inputs go from 0 to 3 and the
    // cascade input has index 0 alone. A port without a selection answers -1, unlike DB_IPORT_MAX,
    // which answers 0.
    EXPECT_EQ(CPLL_GEN6::get_pll_refclk_select_clkin_src_enum(k_refclk, 4), -1);
    EXPECT_EQ(CPLL_GEN6::get_pll_refclk_select_clkin_src_enum(k_cascade, 1), -1);
}

TEST(CpllGen6SourceMaps, CountersOfOutputPorts)
{
    struct CASE {
        DB_OUTPUT_PORT_TYPE port;
        unsigned short index;
        unsigned short counter;
    };
    // An output clock uses the counter of its own index, while the two other kinds interleave:
    // k_lvds 0 and 1 sit on counters 0 and 2, k_loaden 0 and 1 on counters 1 and 3. Index 7 of
    // k_lvds gives 2, as index 1 does. Port kinds without a counter of their own answer 0, which
    // cannot be told apart from counter 0.
    const CASE cases[] = {
        {k_outclk, 0, 0}, {k_outclk, 5, 5}, {k_outclk, 8, 8}, {k_lvds, 0, 0},  {k_lvds, 1, 2},
        {k_lvds, 7, 2},   {k_loaden, 0, 1}, {k_loaden, 1, 3}, {k_extclk, 1, 0}, {DB_OUTPUT_PORT_TYPE(9), 4, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.port) + "[" + std::to_string(c.index) + "]");
        EXPECT_EQ(CPLL_GEN6::get_pll_outclk_src_index(c.port, c.index), c.counter);
    }
}

TEST(CpllGen6SourceMaps, ExternalClockAndDllSources)
{
    unsigned short index = 99;
    EXPECT_TRUE(CPLL_GEN6::get_pll_extclk_src_index(8, &index));
    EXPECT_EQ(index, 8);
    // A failed look-up still writes its out-value: the 8 left by the call before becomes 0.
    // Callers have to go by the returned flag, because 0 is also a valid counter.
    EXPECT_FALSE(CPLL_GEN6::get_pll_extclk_src_index(9, &index));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(CPLL_GEN6::get_pll_extclk_src_enum(3), 3);
    EXPECT_EQ(CPLL_GEN6::get_pll_extclk_src_enum(9), -1);

    EXPECT_TRUE(CPLL_GEN6::get_pll_dll_oport_src_index(0, &index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(CPLL_GEN6::get_pll_dll_oport_src_index(10, &index));
    EXPECT_EQ(CPLL_GEN6::get_pll_dll_oport_src_enum(8), 8);
    EXPECT_EQ(CPLL_GEN6::get_pll_dll_oport_src_enum(9), -1);

    // DLL sources 10 to 13 are the reference-clock inputs 0 to 3.
    EXPECT_TRUE(CPLL_GEN6::get_pll_dll_iport_src_index(13, &index));
    EXPECT_EQ(index, 3);
    EXPECT_FALSE(CPLL_GEN6::get_pll_dll_iport_src_index(9, &index));
    EXPECT_FALSE(CPLL_GEN6::get_pll_dll_iport_src_index(14, &index));
    EXPECT_EQ(CPLL_GEN6::get_pll_dll_iport_src_enum(0), 10);
    EXPECT_EQ(CPLL_GEN6::get_pll_dll_iport_src_enum(3), 13);
    EXPECT_EQ(CPLL_GEN6::get_pll_dll_iport_src_enum(4), -1);
}

// ---- Which rotators ----

// The output port kinds of a location that a rotator covers: the router knows their nodes as a
// group of equivalent ports.
std::vector<int> l_rotated_outputs(const FPP_LOCATION* location)
{
    std::vector<int> kinds;
    // Index 0 stands for the whole port kind. The kinds come back in the order of this list, and
    // the expected vectors in the test below must use the same order because they are compared as
    // vectors.
    for (const DB_OUTPUT_PORT_TYPE port : {k_outclk, k_lvds, k_loaden, k_extclk}) {
        const FPP_RR_NODE* node = location->rr_node(PCC_TRANSLATOR::get().port_symbol(port, 0));
        // A port without a node and a port whose node belongs to no group both count as not
        // rotated.
        if (node != nullptr && node->device()->port_group(node) != nullptr)
            kinds.push_back(port);
    }
    return kinds;
}

TEST(CpllGen6Rotators, WhichOutputRotatorsPerFamilySettingAndFlags)
{
    struct CASE {
        int family;
        bool a2c_key;
        bool disable_outclk;
        bool disable_oport;
        std::vector<int> outputs;
    };
    const std::vector<int> all = {k_outclk, k_lvds, k_loaden, k_extclk};
    const std::vector<int> classic = {k_outclk, k_lvds, k_loaden};
    // With the mapping on, families 15, 29 and 52 start from all four kinds. The first flag takes
    // away k_outclk, k_lvds and k_loaden; the second takes away k_lvds, k_loaden and k_extclk.
    // Either flag alone thus leaves one kind, and both together leave none. Families 44 and 66
    // keep the three classic kinds even with the key on.
    const CASE cases[] = {
        {15, true, false, false, all},
        {15, true, true, false, {k_extclk}},
        {15, true, false, true, {k_outclk}},
        {15, true, true, true, {}},
        {29, true, false, false, all},
        {52, true, true, false, {k_extclk}},
        // Without the configuration mapping the flags change nothing.
        {15, false, true, true, classic},
        {54, false, false, false, classic},
        {44, true, true, true, classic},
        {66, true, false, false, classic},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE("family " + std::to_string(c.family) + " a2c " + std::to_string(c.a2c_key) + " flags " +
                     std::to_string(c.disable_outclk) + std::to_string(c.disable_oport));
        // Declared before the bench, so the setting is in force while the bench is built and is
        // taken back after the bench has been destroyed.
        const settings_scope settings(SETTINGS{{"pcc_use_a2c_for_rotation", c.a2c_key ? "on" : "off"}});
        rotation_bench r(c.family);
        // The flags have to be set before the device stages run, because the rotators are created
        // there and the flags decide which kinds get one.
        r.bench.pll->set_disable_pll_oport_rotation(c.disable_outclk, c.disable_oport);
        r.device_stages();
        // Four PLL locations, each with a reference-clock rotator and one rotator per output kind.
        EXPECT_EQ(r.bench.pll->m_port_rotators.size(), 4 * (1 + c.outputs.size()));
        for (unsigned column = 0; column < 2; ++column)
            for (unsigned site = 0; site < 2; ++site)
                EXPECT_EQ(l_rotated_outputs(r.pll_location(column, site)), c.outputs);
    }
}

TEST(CpllGen6Rotators, TheReferenceClockRotatorCoversThePortsThatHaveNodes)
{
    const settings_scope settings;
    rotation_bench r;
    // The device stages are run one by one here so that the cascade and core nodes can be added in
    // between. They must be there before alter_device, which groups the nodes that exist at that
    // moment.
    r.create_device();
    r.add_cascade_and_core_refclk_nodes();
    r.bench.pll->alter_device();
    const FPP_LOCATION* location = r.pll_location(0, 0);
    const FPP_RR_NODE* refclk0 = location->rr_node("IPORT_REFCLK");
    ASSERT_NE(refclk0, nullptr);
    const std::vector<FPP_RR_NODE*>* group = r.bench.fpp_device.port_group(refclk0);
    ASSERT_NE(group, nullptr);
    std::vector<std::string> names;
    for (const FPP_RR_NODE* node : *group)
        names.push_back(node->port().text());
    // The group lists the four dedicated inputs first, then the cascade input and the core input.
    // The comparison is exact, so the order of the ports in the rotator is fixed as well.
    EXPECT_EQ(names, (std::vector<std::string>{"IPORT_REFCLK", "IPORT_REFCLK[1]", "IPORT_REFCLK[2]",
                                               "IPORT_REFCLK[3]", "IPORT_PLL_CASCADE_IN", "IPORT_CORE_REFCLK"}));
}

TEST(CpllGen6Rotators, ALocationWithoutReferenceClockNodesGetsNoInputRotator)
{
    const settings_scope settings;
    sim::gen6_params params;
    // An empty pin map leaves the locations without reference-clock nodes, and this test does not
    // add the cascade and core nodes, so an input rotator would have nothing to cover.
    params.refclk_pins = sim::gen6_refclk_map{};
    rotation_bench r(15, params);
    r.device_stages();
    // Outputs only: four kinds on each of the four locations, their missing nodes made.
    EXPECT_EQ(r.bench.pll->m_port_rotators.size(), 16u);
    EXPECT_EQ(r.pll_location(1, 1)->rr_node("IPORT_REFCLK"), nullptr);
    EXPECT_NE(r.pll_location(1, 1)->rr_node("OPORT_IOPLL_OUTCLK[8]"), nullptr);
}

TEST(CpllGen6Rotators, ADeviceWithoutPllLocationsHasNoRotatorsAndEveryStepAnswersTrue)
{
    const settings_scope settings;
    rotation_bench r;
    r.bench.pll->create_port_rotators();   // before create_device: no location yet
    // With an empty list there is nothing that could fail, so the rotation, reset and clean-up
    // steps must all answer true. A false here would fail the stage on a device that has no PLL.
    EXPECT_TRUE(r.bench.pll->m_port_rotators.empty());
    EXPECT_TRUE(r.bench.pll->rotate_iterms());
    EXPECT_TRUE(r.bench.pll->rotate_oterms());
    EXPECT_TRUE(r.bench.pll->reset_port_rotators(false));
    EXPECT_TRUE(r.bench.pll->cleanup_device());
}

// ---- The rotation veto ----

TEST(CpllGen6Rotators, RestrictRotationPerFamily)
{
    struct CASE {
        int family;
        bool a_pll, b_pll;
        bool expected;
    };
    // In families 15, 28, 29, 52 and 54 one PLL among the two cells is enough for the answer
    // false, whichever side it is on; two other cells give true. Families 44, 66 and 0 answer true
    // even for two PLLs.
    const CASE cases[] = {
        {15, true, false, false}, {28, false, true, false}, {29, true, true, false}, {52, true, false, false},
        {54, false, true, false}, {29, false, false, true}, {44, true, true, true},  {66, true, false, true},
        {0, true, true, true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.family);
        rotation_bench r(c.family);
        FPP_CELL* pll = r.bench.fpp_design.create_cell("IOPLL", "pll");
        FPP_CELL* other = r.bench.fpp_design.create_cell("IO_CLUSTER", "cluster");
        EXPECT_EQ(r.bench.pll->restrict_rotation(c.a_pll ? pll : other, c.b_pll ? pll : other), c.expected);
    }
    rotation_bench r(29);
    FPP_CELL* pll = r.bench.fpp_design.create_cell("IOPLL", "pll");
    // A null cell counts as a cell that is no PLL: the PLL beside it still decides the answer, and
    // two null cells give true.
    EXPECT_FALSE(r.bench.pll->restrict_rotation(nullptr, pll));
    EXPECT_TRUE(r.bench.pll->restrict_rotation(nullptr, nullptr));
}

// ---- Input moves ----

struct INPUT_MOVE_CASE {
    const char* name;
    bool a2c;
    DB_INPUT_PORT_TYPE from;
    unsigned short from_index;
    DB_INPUT_PORT_TYPE to;
    unsigned short to_index;
    // The three values before the move and the three after it are listed in the same order. In the
    // first case refclk 0 moves to 2: the first selection goes from 6 to 8 and the DLL source from
    // 10 to 12. The second selection also holds 10, but there it means the cascade input, so it
    // stays.
    int clkin_0, clkin_1, dll;                      // before
    int new_clkin_0, new_clkin_1, new_dll;          // after
};

TEST(CpllGen6InputRotation, EachMoveRewritesTheSelectionsThatNamedTheMovedPort)
{
    const INPUT_MOVE_CASE cases[] = {
        {"refclk 0 to 2", false, k_refclk, 0, k_refclk, 2, 6, 10, 10, 8, 10, 12},
        {"refclk 1 to 3", false, k_refclk, 1, k_refclk, 3, 7, 7, 11, 9, 9, 13},
        {"refclk 3 to 0, the DLL elsewhere", false, k_refclk, 3, k_refclk, 0, 9, 6, 12, 6, 6, 12},
        {"refclk 2 to core", false, k_refclk, 2, k_core_refclk, 0, 8, 7, 12, 11, 7, 12},
        {"refclk 0 to cascade", false, k_refclk, 0, k_cascade, 0, 6, 6, 10, 10, 10, 10},
        // The DLL follows only the dedicated inputs: a cascade input moving onto refclk 1 leaves a
        // DLL on refclk 0 where it is, and refclk 1 moving to the cascade input leaves its DLL.
        {"cascade to refclk 1", false, k_cascade, 0, k_refclk, 1, 10, 6, 10, 7, 6, 10},
        {"refclk 1 to cascade", false, k_refclk, 1, k_cascade, 0, 7, 11, 11, 10, 11, 11},
        // With the configuration mapping nothing is rewritten.
        {"refclk 0 to 2, a2c", true, k_refclk, 0, k_refclk, 2, 6, 10, 10, 6, 10, 10},
    };
    for (const INPUT_MOVE_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        sim::journal().reset();
        sim::debug_enable("CPLL", 2);
        const settings_scope settings(SETTINGS{{"pcc_use_a2c_for_rotation", c.a2c ? "on" : "off"}});
        rotation_bench r;
        r.create_device();
        // The cases also move to and from the cascade and core inputs. Their nodes have to exist
        // before alter_device builds the rotators, or those ports would not belong to the group.
        r.add_cascade_and_core_refclk_nodes();
        r.bench.pll->alter_device();

        CDB_ATOM_NODE* pll = r.add_pll("pll");
        CDB_ATOM_NODE* clock = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "clock");
        r.bench.netlist.connect(clock, DB_OPORT_CLKOUT, 0, pll, c.from, c.from_index);
        set_enum(pll, k_clkin_0, c.clkin_0);
        set_enum(pll, k_clkin_1, c.clkin_1);
        set_enum(pll, k_dll_src, c.dll);
        r.place(pll, r.pll_location(0, 0));
        // The script fixes the move for this PLL and this port, so the case does not depend on a
        // routing result. The test after this one covers the move taken from the router.
        sim::script_input_rotation(pll, c.from, c.from_index, c.to, c.to_index);

        EXPECT_TRUE(r.bench.pll->rotate_iterms());
        const CDB_ATOM_OTERM* driver = clock->get_output_term_by_type(DB_OPORT_CLKOUT, 0);
        // The connection moves in both modes, and the old port must end up without a source. The
        // configuration mapping changes just one thing: whether the three parameters below follow
        // the move.
        EXPECT_EQ(pll->get_input_term_by_type(c.to, c.to_index)->get_source(CDB_TRAVERSE_NETLIST), driver);
        EXPECT_EQ(pll->get_input_term_by_type(c.from, c.from_index)->get_source(CDB_TRAVERSE_NETLIST), nullptr);
        EXPECT_EQ(enum_param(pll, k_clkin_0), c.new_clkin_0);
        EXPECT_EQ(enum_param(pll, k_clkin_1), c.new_clkin_1);
        EXPECT_EQ(enum_param(pll, k_dll_src), c.new_dll);

        const std::string line = "CPLL_GEN6: Rotated IOPLL_REFCLK_SELECT " + std::to_string(pll->get_id()) +
                                 " iterm " + dsym_enum_to_string(c.from) + "[" + std::to_string(c.from_index) +
                                 "] to " + dsym_enum_to_string(c.to) + "[" + std::to_string(c.to_index) + "]";
        const auto& debug = sim::journal().debug;
        // Other debug lines may appear as well, so the journal is searched for this one. It is
        // expected in the mapping case too, where no parameter changes.
        EXPECT_TRUE(std::any_of(debug.begin(), debug.end(), [&](const sim::debug_line& d) { return d.text == line; }))
            << line;
        sim::debug_disable_all();
    }
}

TEST(CpllGen6InputRotation, TheRouterDecidesWithoutAScriptAndUnplacedPllsStay)
{
    const settings_scope settings(SETTINGS{{"pcc_use_a2c_for_rotation", "off"}});
    rotation_bench r;
    r.device_stages();
    CDB_ATOM_NODE* pll = r.add_pll("pll");
    CDB_ATOM_NODE* unplaced = r.add_pll("unplaced");
    CDB_ATOM_NODE* clock = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "clock");
    r.bench.netlist.connect(clock, DB_OPORT_CLKOUT, 0, pll, k_refclk, 1);
    r.bench.netlist.connect(clock, DB_OPORT_CLKOUT, 0, unplaced, k_refclk, 1);
    set_enum(pll, k_clkin_0, 7);
    FPP_CELL* cell = r.place(pll, r.pll_location(0, 1));
    // This PLL has a cell but no location. Its clock is on refclk 1 like that of the placed PLL,
    // so the two results can be compared directly at the end.
    r.place(unplaced, nullptr);

    // A link named on refclk 1 that the router landed on refclk 3.
    FPP_CELL* source = r.bench.fpp_design.create_cell("IO_CLUSTER", "pin");
    FPP_LINK* link = FPP_LINK::create(source, "OPORT_BUFFEROUT", cell, "IPORT_REFCLK[1]", false);
    FPP_LINK_ROUTING routing;
    // The link asks for refclk 1 and the routing ends on refclk 3 of the same location; this
    // difference is the move. The node has to come from the location the PLL is placed on.
    routing.destination = r.pll_location(0, 1)->rr_node("IPORT_REFCLK[3]");
    routing.routes = {{routing.destination}};
    link->set_routing(routing);

    // The reset runs after the link has its routing and before the rotation. The post-placement
    // stage keeps the same order of reset first and rotation second.
    EXPECT_TRUE(r.bench.pll->reset_port_rotators(false));
    EXPECT_TRUE(r.bench.pll->rotate_iterms());
    EXPECT_NE(pll->get_input_term_by_type(k_refclk, 3)->get_source(CDB_TRAVERSE_NETLIST), nullptr);
    // The selection follows the router's choice: 7 named refclk 1 and 9 names refclk 3.
    EXPECT_EQ(enum_param(pll, k_clkin_0), 9);
    EXPECT_NE(unplaced->get_input_term_by_type(k_refclk, 1)->get_source(CDB_TRAVERSE_NETLIST), nullptr);
}

// ---- Output moves ----

struct OUTPUT_MOVE_CASE {
    const char* name;
    bool a2c;
    DB_OUTPUT_PORT_TYPE port;
    unsigned short from, to;
    // These must agree with the counter map tested above. For k_lvds 1 to 0 the ports sit on
    // counters 2 and 0, so the port indices cannot be used in their place.
    unsigned from_counter, to_counter;   // the counters of the two ports
    int extclk_0, extclk_1, dll;         // before
    int new_extclk_0, new_extclk_1, new_dll;
};

TEST(CpllGen6OutputRotation, EachMoveCarriesTheCounterAndTheSourcesThatNamedIt)
{
    // In the first case the move goes from counter 2 to counter 0. The first external-clock source
    // and the DLL source both hold 2 and become 0, while the other external-clock source names
    // counter 5 and stays. A source thus changes only if it named the old counter.
    const OUTPUT_MOVE_CASE cases[] = {
        {"lvds 1 to 0", false, k_lvds, 1, 0, 2, 0, 2, 5, 2, 0, 5, 0},
        {"outclk 3 to 6", false, k_outclk, 3, 6, 3, 6, 3, 3, 7, 6, 6, 7},
        {"loaden 0 to 1", false, k_loaden, 0, 1, 1, 3, 0, 1, 1, 0, 3, 3},
        // The configuration mapping keeps the parameters as they are.
        {"outclk 3 to 6, a2c", true, k_outclk, 3, 6, 3, 6, 3, 3, 3, 3, 3, 3},
    };
    for (const OUTPUT_MOVE_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        sim::journal().reset();
        const settings_scope settings(SETTINGS{{"pcc_use_a2c_for_rotation", c.a2c ? "on" : "off"}});
        rotation_bench r;
        r.device_stages();
        CDB_ATOM_NODE* pll = r.add_pll("pll");
        CDB_ATOM_NODE* sink = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "sink");
        r.bench.netlist.connect(pll, c.port, c.from, sink, DB_IPORT_CLKIN, 0);
        set_enum(pll, k_extclk_src_0, c.extclk_0);
        set_enum(pll, k_extclk_src_1, c.extclk_1);
        set_enum(pll, k_dll_src, c.dll);
        // Both sets of values are read before the rotation because it overwrites the target
        // counter; afterwards there would be nothing left to compare with.
        const std::vector<std::string> from_values = counter_values(pll, c.from_counter);
        const std::vector<std::string> to_values = counter_values(pll, c.to_counter);
        r.place(pll, r.pll_location(1, 0));
        sim::script_output_rotation(pll, c.port, c.from, c.port, c.to);

        EXPECT_TRUE(r.bench.pll->rotate_oterms());
        EXPECT_EQ(sink->get_input_term_by_type(DB_IPORT_CLKIN, 0)->get_source(CDB_TRAVERSE_NETLIST),
                  pll->get_output_term_by_type(c.port, c.to));
        // Without the mapping the target counter takes over the values of the old one. With it,
        // the target keeps what it had, although the connection has moved.
        EXPECT_EQ(counter_values(pll, c.to_counter), c.a2c ? to_values : from_values);
        // The old counter keeps its settings.
        EXPECT_EQ(counter_values(pll, c.from_counter), from_values);
        EXPECT_EQ(enum_param(pll, k_extclk_src_0), c.new_extclk_0);
        EXPECT_EQ(enum_param(pll, k_extclk_src_1), c.new_extclk_1);
        EXPECT_EQ(enum_param(pll, k_dll_src), c.new_dll);
        // Whatever the branch, the tables fed by the moved output are remapped.
        const std::vector<std::string> notes = sim::journal().events_of("rotation");
        // The note is built from the port indices. For k_lvds 1 to 0 it reads 1 -> 0, while the
        // counters involved are 2 and 0.
        const std::string remap = "lutmask remap pll: counter " + std::to_string(c.from) + " -> " + std::to_string(c.to);
        EXPECT_NE(std::find(notes.begin(), notes.end(), remap), notes.end()) << remap;
    }
}

TEST(CpllGen6OutputRotation, HandWorkedCounterValues)
{
    const settings_scope settings(SETTINGS{{"pcc_use_a2c_for_rotation", "off"}});
    rotation_bench r;
    r.device_stages();
    // Counter 2 is the one in use because it is the counter behind k_lvds 1, the port connected
    // and moved below. The target, k_lvds 0, is on counter 0.
    CDB_ATOM_NODE* pll = r.add_pll("pll", {2});
    CDB_ATOM_NODE* sink = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "sink");
    r.bench.netlist.connect(pll, k_lvds, 1, sink, DB_IPORT_CLKIN, 0);
    r.place(pll, r.pll_location(0, 0));
    sim::script_output_rotation(pll, k_lvds, 1, k_lvds, 0);
    ASSERT_TRUE(r.bench.pll->rotate_oterms());
    // Counter 2 (hi 22, lo 32, duty 42, 102 MHz, in use) now also describes counter 0.
    EXPECT_EQ(param(pll, "iopll_c_cnt_0_hi_div"), "22");
    EXPECT_EQ(param(pll, "iopll_c_cnt_0_lo_div"), "32");
    EXPECT_EQ(param(pll, "duty_cycle_0"), "42");
    // The remaining settings are compared with those of counter 2, which keeps its own values
    // through the move and so still serves as the reference.
    EXPECT_EQ(param(pll, "iopll_c0_out_en"), param(pll, "iopll_c2_out_en"));
    EXPECT_EQ(param(pll, "iopll_c_cnt_0_bypass_en"), param(pll, "iopll_c_cnt_2_bypass_en"));
    EXPECT_EQ(param(pll, "output_clock_frequency_0"), param(pll, "output_clock_frequency_2"));
    // Two empty strings would also be equal, so this check makes sure that the frequency just
    // compared was really set.
    EXPECT_NE(param(pll, "output_clock_frequency_0"), "");
}

TEST(CpllGen6OutputRotation, EachMoveAndRemapIsADebugLine)
{
    const settings_scope settings(SETTINGS{{"pcc_use_a2c_for_rotation", "off"}});
    sim::debug_enable("CPLL", 2);
    rotation_bench r;
    r.device_stages();
    CDB_ATOM_NODE* pll = r.add_pll("pll");
    CDB_ATOM_NODE* sink = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "sink");
    r.bench.netlist.connect(pll, k_outclk, 2, sink, DB_IPORT_CLKIN, 0);
    r.place(pll, r.pll_location(0, 0));
    sim::script_output_rotation(pll, k_outclk, 2, k_outclk, 7);
    // The journal is emptied right before the rotation, so that lines from building the device and
    // placing the PLL do not get into the exact comparison below.
    sim::journal().reset();
    ASSERT_TRUE(r.bench.pll->rotate_oterms());
    const std::string id = std::to_string(pll->get_id());
    const std::string port = dsym_enum_to_string(k_outclk);
    const std::vector<std::string> expected = {
        "CPLL_GEN6: Rotated IOPLL " + id + " oterm " + port + "[2] to " + port + "[7] (atom name: pll)",
        "CPLL_GEN6: Remapping lutmask for " + id + " oterm " + port + "[2] to " + port + "[7]",
    };
    std::vector<std::string> lines;
    for (const sim::debug_line& d : sim::journal().debug)
        if (d.tag == "CPLL")
            lines.push_back(d.text);
    // The whole list is compared, so the move must be reported before the remap and neither may be
    // reported twice. Lines with another tag were filtered out above.
    EXPECT_EQ(lines, expected);
    sim::debug_disable_all();
}

TEST(CpllGen6OutputRotation, ARotatedOutputOfANonPllIsAnInternalError)
{
    const settings_scope settings(SETTINGS{{"pcc_use_a2c_for_rotation", "off"}});
    rotation_bench r;
    r.device_stages();
    // A cell of the PLL type whose atom is a clock buffer with an output clock terminal.
    CDB_ATOM_NODE* clock = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "clock");
    CDB_ATOM_NODE* sink = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "sink");
    r.bench.netlist.connect(clock, k_outclk, 0, sink, DB_IPORT_CLKIN, 0);
    // The cell's type says PLL and its atom id leads to the clock buffer. The rotator works by
    // location and cell, so the move gets as far as the callback, and the callback is where the
    // atom's own type is checked.
    FPP_CELL* cell = r.bench.fpp_design.create_cell("IOPLL", "clock-cell", clock->get_id());
    cell->set_location(r.pll_location(0, 0));
    sim::script_output_rotation(clock, k_outclk, 0, k_outclk, 1);
    expect_internal_error([&] { r.bench.pll->rotate_oterms(); }, "old_connection.src_atom->is_iopll()");
}

// ---- Broken expectations of the callbacks ----

// A PLL atom that holds no value for one source parameter (the others as add_pll sets them),
// or a clock buffer in a PLL's cell: the callback that follows the move reports it.
struct CALLBACK_ERROR_CASE {
    const char* name;
    bool output;            // an output move (else a reference-clock input move)
    bool pll;               // the cell's atom is an I/O PLL (else a clock buffer)
    // The cases with a clock buffer put 0 here because the check on the atom's type fails before a
    // source parameter matters.
    int missing;            // the source parameter left without a value
    const char* expected;
};

TEST(CpllGen6RotationErrors, EachCallbackChecksItsAtomAndTheSourcesItReads)
{
    const CALLBACK_ERROR_CASE cases[] = {
        {"input of a clock buffer", false, false, 0, "old_connection.dst_atom->is_iopll()"},
        {"no first selection", false, true, k_clkin_0, "clkin_src_enum_valid"},
        {"no second selection", false, true, k_clkin_1, "clkin_src_enum_valid"},
        {"no DLL source on an input move", false, true, k_dll_src, "dll_src_enum_valid"},
        {"no external-clock source", true, true, k_extclk_src_1, "extclk_src_enum_valid"},
        {"no DLL source on an output move", true, true, k_dll_src, "dll_src_enum_valid"},
    };
    for (const CALLBACK_ERROR_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const settings_scope settings(SETTINGS{{"pcc_use_a2c_for_rotation", "off"}});
        rotation_bench r;
        r.device_stages();
        CDB_ATOM_NODE* atom = nullptr;
        if (c.pll) {
            // Sources that name no port or counter, one of them left without a value.
            atom = r.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll");
            // The values 0 and 9 name no port and no counter, so no source would be rewritten and
            // the one left out is the sole reason for the error. The callbacks therefore have to
            // read a valid value even from sources that the move does not concern.
            for (const auto& [id, value] : {std::pair{k_clkin_0, 0}, {k_clkin_1, 0}, {k_extclk_src_0, 9},
                                            {k_extclk_src_1, 9}, {k_dll_src, 9}})
                if (id != c.missing)
                    set_enum(atom, id, value);
        } else {
            atom = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "clock");
        }
        CDB_ATOM_NODE* other = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "other");
        if (c.output)
            r.bench.netlist.connect(atom, k_outclk, 0, other, DB_IPORT_CLKIN, 0);
        else
            r.bench.netlist.connect(other, DB_OPORT_CLKOUT, 0, atom, k_refclk, 0);
        // The cell is of the PLL type in all cases, including those where the atom is a clock
        // buffer, so that it can sit at a PLL location and take part in the rotation.
        FPP_CELL* cell = r.bench.fpp_design.create_cell("IOPLL", "cell", atom->get_id());
        cell->set_location(r.pll_location(0, 0));
        // Each case calls the rotation of its own direction, so the expected text can come from
        // one callback alone. The DLL check exists in both directions and is therefore tested once
        // for each.
        if (c.output) {
            sim::script_output_rotation(atom, k_outclk, 0, k_outclk, 4);
            expect_internal_error([&] { r.bench.pll->rotate_oterms(); }, c.expected);
        } else {
            sim::script_input_rotation(atom, k_refclk, 0, k_refclk, 1);
            expect_internal_error([&] { r.bench.pll->rotate_iterms(); }, c.expected);
        }
    }
}

// ---- The post-placement stage ----

TEST(CpllGen6PostPlacement, WithoutTheConnectivityChangeBothKindsOfRotatorRun)
{
    const settings_scope settings(SETTINGS{{"pcc_use_a2c_for_rotation", "off"}});
    sim::journal().reset();
    sim::debug_enable("CPLL", 2);
    rotation_bench r;
    r.device_stages();
    CDB_ATOM_NODE* pll = r.add_pll("pll", {1});
    CDB_ATOM_NODE* clock = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "clock");
    CDB_ATOM_NODE* sink = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "sink");
    r.bench.netlist.connect(clock, DB_OPORT_CLKOUT, 0, pll, k_refclk, 0);
    r.bench.netlist.connect(pll, k_outclk, 1, sink, DB_IPORT_CLKIN, 0);
    set_enum(pll, k_clkin_0, 6);
    r.place(pll, r.pll_location(0, 0));
    sim::script_input_rotation(pll, k_refclk, 0, k_refclk, 1);
    sim::script_output_rotation(pll, k_outclk, 1, k_outclk, 5);

    // The answer false means that nothing was changed. The stage must then rotate inputs and
    // outputs alike, and one scripted move of each kind shows that both ran.
    EXPECT_FALSE(r.bench.pll->alter_pll_connectivity());
    EXPECT_TRUE(r.bench.pll->post_process_legal_placement());
    EXPECT_EQ(enum_param(pll, k_clkin_0), 7);
    EXPECT_EQ(sink->get_input_term_by_type(DB_IPORT_CLKIN, 0)->get_source(CDB_TRAVERSE_NETLIST),
              pll->get_output_term_by_type(k_outclk, 5));
    // The value 21 belongs to counter 1, the one the PLL was created with, and has arrived at
    // counter 5 together with the connection. On the input side the selection went from 6 to 7 for
    // refclk 0 to 1.
    EXPECT_EQ(param(pll, "iopll_c_cnt_5_hi_div"), "21");
    // The merge step ran and found nothing to merge.
    const auto& debug = sim::journal().debug;
    EXPECT_TRUE(std::any_of(debug.begin(), debug.end(),
                            [](const sim::debug_line& d) { return d.text == "Log DB has 0 entries"; }));
    sim::debug_disable_all();
}

TEST(CpllGen6PostPlacement, AFailingResetFailsTheStageButEveryStepStillRuns)
{
    const settings_scope settings(SETTINGS{{"pcc_use_a2c_for_rotation", "off"}});
    sim::journal().reset();
    sim::debug_enable("CPLL", 2);
    rotation_bench r;
    r.device_stages();
    // The first location holds a PLL the editor may not change: its rotators cannot reset.
    CDB_ATOM_NODE* locked = r.add_pll("locked");
    // Locking the atom is what makes the reset of its location's rotators fail. The second PLL
    // stays editable and sits on another location, so its move can still be carried out.
    cdb_set_modifiable(locked, false);
    r.place(locked, r.pll_location(0, 0));
    CDB_ATOM_NODE* pll = r.add_pll("pll");
    CDB_ATOM_NODE* clock = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "clock");
    r.bench.netlist.connect(clock, DB_OPORT_CLKOUT, 0, pll, k_refclk, 0);
    set_enum(pll, k_clkin_1, 6);
    r.place(pll, r.pll_location(1, 1));
    sim::script_input_rotation(pll, k_refclk, 0, k_refclk, 3);

    // The reset is first called alone to show that it is the step that fails. The stage then has
    // to pass that failure on in its own answer although the later steps succeed.
    EXPECT_FALSE(r.bench.pll->reset_port_rotators(false));
    EXPECT_FALSE(r.bench.pll->post_process_legal_placement());
    // The rotation went on, and so did the merge step after it.
    EXPECT_EQ(enum_param(pll, k_clkin_1), 9);
    const auto& debug = sim::journal().debug;
    EXPECT_TRUE(std::any_of(debug.begin(), debug.end(),
                            [](const sim::debug_line& d) { return d.text == "Log DB has 0 entries"; }));
    const std::vector<std::string> notes = sim::journal().events_of("rotation");
    // The position 0 asks for the text at the very start of the note; the rest, which tells where
    // the reset failed, is left open.
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(),
                            [](const std::string& n) { return n.find("reset failed at") == 0; }));
    sim::debug_disable_all();
}

TEST(CpllGen6PostPlacement, TheFirstFailingResetEndsTheResets)
{
    const settings_scope settings(SETTINGS{{"pcc_use_a2c_for_rotation", "off"}});
    rotation_bench r;
    r.device_stages();
    // Every rotator of the first location (its input rotator first) would fail to reset.
    CDB_ATOM_NODE* locked = r.add_pll("locked");
    cdb_set_modifiable(locked, false);
    r.place(locked, r.pll_location(0, 0));
    // Counts the failure notes recorded since the last journal reset. The journal is emptied
    // before each of the two calls below, so each count belongs to one call.
    const auto failures = [] {
        const std::vector<std::string> notes = sim::journal().events_of("rotation");
        return std::count_if(notes.begin(), notes.end(),
                             [](const std::string& n) { return n.find("reset failed at") == 0; });
    };
    sim::journal().reset();
    EXPECT_FALSE(r.bench.pll->reset_port_rotators(false));
    // With the mapping off the location has four rotators, one for the inputs and three for the
    // outputs, and each of them would fail. A single note therefore shows that the loop stopped at
    // the first.
    EXPECT_EQ(failures(), 1);
    sim::journal().reset();
    // The other value of the argument changes nothing here: the resets again end at the first
    // failure.
    EXPECT_FALSE(r.bench.pll->reset_port_rotators(true));
    EXPECT_EQ(failures(), 1);
}

TEST(CpllGen6PostPlacement, ASwapIsNotRotatedAndFailsTheStage)
{
    const settings_scope settings(SETTINGS{{"pcc_use_a2c_for_rotation", "off"}});
    rotation_bench r;
    r.device_stages();
    CDB_ATOM_NODE* pll = r.add_pll("pll");
    CDB_ATOM_NODE* a = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "a");
    CDB_ATOM_NODE* b = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "b");
    r.bench.netlist.connect(a, DB_OPORT_CLKOUT, 0, pll, k_refclk, 0);
    r.bench.netlist.connect(b, DB_OPORT_CLKOUT, 0, pll, k_refclk, 2);
    set_enum(pll, k_clkin_0, 6);
    set_enum(pll, k_clkin_1, 8);
    r.place(pll, r.pll_location(0, 0));
    sim::script_input_rotation(pll, k_refclk, 0, k_refclk, 2);
    // The two moves form a ring, 0 to 2 and 2 to 0, so neither target becomes free for the other
    // to go first. Neither move is carried out and the rotation answers false.
    sim::script_input_rotation(pll, k_refclk, 2, k_refclk, 0);
    EXPECT_FALSE(r.bench.pll->rotate_iterms());
    // Left as the netlist named them, the selections still right.
    EXPECT_EQ(pll->get_input_term_by_type(k_refclk, 0)->get_source(CDB_TRAVERSE_NETLIST),
              a->get_output_term_by_type(DB_OPORT_CLKOUT, 0));
    // The connections did not move, so the selections must not move either: 6 still names refclk 0
    // and 8 still names refclk 2.
    EXPECT_EQ(enum_param(pll, k_clkin_0), 6);
    EXPECT_EQ(enum_param(pll, k_clkin_1), 8);
}

TEST(CpllGen6PostPlacement, AChainIsRotatedDestinationFirst)
{
    const settings_scope settings(SETTINGS{{"pcc_use_a2c_for_rotation", "off"}});
    rotation_bench r;
    r.device_stages();
    CDB_ATOM_NODE* pll = r.add_pll("pll");
    CDB_ATOM_NODE* a = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "a");
    CDB_ATOM_NODE* b = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "b");
    r.bench.netlist.connect(a, DB_OPORT_CLKOUT, 0, pll, k_refclk, 0);
    r.bench.netlist.connect(b, DB_OPORT_CLKOUT, 0, pll, k_refclk, 1);
    set_enum(pll, k_clkin_0, 6);   // refclk 0
    set_enum(pll, k_clkin_1, 7);   // refclk 1
    r.place(pll, r.pll_location(0, 0));
    // 0 -> 1 and 1 -> 3: refclk 1 is vacated first.
    sim::script_input_rotation(pll, k_refclk, 0, k_refclk, 1);
    // The moves are scripted in the unsuitable order, so the rotator has to turn them round. If 0
    // to 1 ran first, the first selection would go from 6 to 7, and the second move would then
    // take both selections from 7 to 9. Run the other way, the second selection goes from 7 to 9
    // first and the first from 6 to 7 after it.
    sim::script_input_rotation(pll, k_refclk, 1, k_refclk, 3);
    EXPECT_TRUE(r.bench.pll->rotate_iterms());
    EXPECT_EQ(pll->get_input_term_by_type(k_refclk, 1)->get_source(CDB_TRAVERSE_NETLIST),
              a->get_output_term_by_type(DB_OPORT_CLKOUT, 0));
    EXPECT_EQ(pll->get_input_term_by_type(k_refclk, 3)->get_source(CDB_TRAVERSE_NETLIST),
              b->get_output_term_by_type(DB_OPORT_CLKOUT, 0));
    EXPECT_EQ(enum_param(pll, k_clkin_0), 7);
    EXPECT_EQ(enum_param(pll, k_clkin_1), 9);
}

TEST(CpllGen6PostPlacement, WithTheKeyOffTheConnectivityChangeTouchesNothing)
{
    const settings_scope settings;
    rotation_bench r;
    r.device_stages();
    CDB_ATOM_NODE* a = r.add_pll("a", {1});
    CDB_ATOM_NODE* b = r.add_pll("b", {1});
    CDB_ATOM_NODE* buf_a = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "buf_a");
    CDB_ATOM_NODE* buf_b = r.add_atom(CDB_ATOM_CLKBUF_ENUM, "buf_b");
    r.bench.netlist.connect(a, k_outclk, 1, buf_a, DB_IPORT_CLKIN, 0);
    r.bench.netlist.connect(b, k_outclk, 1, buf_b, DB_IPORT_CLKIN, 0);
    // Both PLLs are put on the same location, each with counter 1 in use and output clock 1
    // connected to a buffer of its own.
    r.place(a, r.pll_location(0, 0), 0);
    r.place(b, r.pll_location(0, 0), 0);
    // The connections made above are netlist edits too, so the journal is emptied here and the
    // check for netlist events covers the call alone.
    sim::journal().reset();
    EXPECT_FALSE(r.bench.pll->alter_pll_connectivity());
    EXPECT_TRUE(sim::journal().events_of("netlist").empty());
    // The buffer of the second PLL must still be driven by its own PLL and not by the first one,
    // which has the same output in use.
    EXPECT_EQ(buf_b->get_input_term_by_type(DB_IPORT_CLKIN, 0)->get_source(CDB_TRAVERSE_NETLIST),
              b->get_output_term_by_type(k_outclk, 1));
}

} // namespace
