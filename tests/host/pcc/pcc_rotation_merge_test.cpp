// The port rotators, the counter-parameter and look-up-table hooks that follow a rotation, the
// editor's output moves, and the merging of atoms placed together with its log.
#include "pcc_test_support.h"

#include "sim/journal.h"
#include "sim/logdb.h"
#include "sim/parameters.h"
#include "sim/rotation_script.h"

#include <amm/amm_atom_mod_utility.h>
#include <cga/cga_interface.h>
#include <cut/cut_compare_atoms.h>
#include <fpp/fpp_route.h>
#include <logdb/logdb_database.h>
#include <pcc/pcc_logdb_merge_log.h>
#include <pcc/pcc_lutmask_remap_util.h>

#include <algorithm>
#include <map>

namespace {

// Drives port rotation and atom merging on a small hand-built device, design and netlist, then
// checks both the netlist connections and what was reported about them. ROTATION_SCENE builds the
// rotation fixture, and its rotators report moves through two callbacks that append to static
// vectors. A move starts either from a routed link or from an entry in the process-wide rotation
// script, so the scene clears script and vectors before each use. The parameter, look-up-table and
// output-move tests need no scene and call the hooks directly. MERGE_SCENE places PLL atoms on
// locations and lets a module merge them, with the result read from the netlist, the caller's log,
// the log database and the journal.
constexpr DB_INPUT_PORT_TYPE k_refclk = DB_INPUT_PORT_TYPE(3164);
constexpr DB_OUTPUT_PORT_TYPE k_outclk = DB_OUTPUT_PORT_TYPE(4550);

// What the callbacks were told, in order.
std::vector<std::pair<AMM_CONNECTION, AMM_CONNECTION>>& l_input_moves()
{
    // The vector lives as long as the program because the callback is a plain function with no
    // object to write to. Moves from one test would be seen by the next if ROTATION_SCENE did not
    // clear it.
    static std::vector<std::pair<AMM_CONNECTION, AMM_CONNECTION>> moves;
    return moves;
}

// One call of the output callback. The connections are copied, so an entry can be read after the
// rotator has gone.
struct OUTPUT_MOVE {
    AMM_CONNECTION old_connection, new_connection, third_connection;
    int rows;
};

std::vector<OUTPUT_MOVE>& l_output_moves()
{
    static std::vector<OUTPUT_MOVE> moves;
    return moves;
}

void l_on_input(const AMM_CONNECTION& old_connection, const AMM_CONNECTION& new_connection)
{
    l_input_moves().emplace_back(old_connection, new_connection);
}

// The table pointer and the utility are dropped; only the row count is kept, which is enough to
// check that the table given at creation comes back.
void l_on_output(const AMM_CONNECTION& old_connection, const AMM_CONNECTION& new_connection,
                 const AMM_CONNECTION& third_connection, const PCC_OUTPUT_PORT_ROTATION_PARAMETER_INFO*, int rows,
                 AMM_ATOM_MOD_UTILITY*)
{
    l_output_moves().push_back({old_connection, new_connection, third_connection, rows});
}

// A row holds the text before and after the counter number, so for counter 2 this one spells
// iopll_c_cnt_2_hi_div.
const PCC_OUTPUT_PORT_ROTATION_PARAMETER_INFO k_table[1] = {{PCC_PARAMETER_KIND_INT, "iopll_c_cnt_", "_hi_div"}};

// A PLL location with two reference-clock nodes and two output-clock nodes; a cluster location
// whose buffer output reaches only the second reference-clock node.
struct ROTATION_SCENE {
    // The in-class initializers below have already run here, so flow is set and the netlist,
    // device and design exist before the body uses them.
    ROTATION_SCENE()
    {
        l_input_moves().clear();
        l_output_moves().clear();
        sim::clear_rotation_script();
        // The flow environment is a singleton that only borrows the netlist, which is why the
        // destructor has to take it back.
        flow->set_atom_netlist(&netlist);
        pll_location = device.create_location("IOPLL", "pll_site");
        cluster_location = device.create_location("IO_CLUSTER", "cluster_site");
        refclk0 = FPP_RR_NODE::create(pll_location, "IPORT_REFCLK", false, true);
        refclk1 = FPP_RR_NODE::create(pll_location, "IPORT_REFCLK[1]", false, true);
        outclk0 = FPP_RR_NODE::create(pll_location, "OPORT_IOPLL_OUTCLK", false, true);
        outclk1 = FPP_RR_NODE::create(pll_location, "OPORT_IOPLL_OUTCLK[1]", false, true);
        FPP_RR_NODE* bufferout = FPP_RR_NODE::create(cluster_location, "OPORT_BUFFEROUT", false, true);
        // The only fanout of the buffer output. A link from the cluster to the PLL can therefore
        // end on index 1 and never on index 0, which forces a rotation.
        bufferout->add_fanout(refclk1);

        pll = make_atom(netlist, CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll");
        clock = make_atom(netlist, CDB_ATOM_CLKBUF_ENUM, "clock");
        sink_a = make_atom(netlist, CDB_ATOM_CLKBUF_ENUM, "sink_a");
        sink_b = make_atom(netlist, CDB_ATOM_CLKBUF_ENUM, "sink_b");
        // Starting state for the input tests: the clock drives index 0 and index 1 is free.
        cdb_connect(clock->get_output_term_by_type(DB_OPORT_CLKOUT, 0), pll->get_input_term_by_type(k_refclk, 0));
        // Two sinks on output index 0, so a move that carried over just one of them would be
        // noticed.
        cdb_connect(pll->get_output_term_by_type(k_outclk, 0), sink_a->get_input_term_by_type(DB_IPORT_CLKIN, 0));
        cdb_connect(pll->get_output_term_by_type(k_outclk, 0), sink_b->get_input_term_by_type(DB_IPORT_CLKIN, 0));

        // The atom id is the cell's tie to its atom; the ghost cell in the reset test uses an id
        // with no atom behind it.
        pll_cell = design.create_cell("IOPLL", "pll", pll->get_id());
        pll_cell->set_location(pll_location);
    }
    // The body runs before the members are destroyed, so the environment lets go of the netlist
    // while it still exists.
    ~ROTATION_SCENE()
    {
        sim::clear_rotation_script();
        flow->set_atom_netlist(nullptr);
    }

    // Nodes and ports are matched by position: refclk0 stands for index 0 and refclk1 for index 1,
    // so both lists must keep the same length and order. The caller owns the returned object.
    PCC_PORT_ROTATION_UTIL* input_rotator()
    {
        return PCC_PORT_ROTATION_UTIL::create_input_ports_rotator(&amm, {refclk0, refclk1}, {pll_location},
                                                                  {{k_refclk, 0}, {k_refclk, 1}}, l_on_input);
    }
    // Pairs nodes with ports by position as the input rotator does, and also hands over the
    // parameter table with its length of 1.
    PCC_PORT_ROTATION_UTIL* output_rotator()
    {
        return PCC_PORT_ROTATION_UTIL::create_output_ports_rotator(&amm, {outclk0, outclk1}, {pll_location},
                                                                   {{k_outclk, 0}, {k_outclk, 1}}, k_table, 1,
                                                                   l_on_output);
    }

    PFLOW_ENV* flow = PFLOW_ENV::get();
    // Members are destroyed in reverse order, so the design goes before the device, and the
    // netlist goes last of these.
    CDB_ATOM_NETLIST netlist;
    AMM_ATOM_MOD_UTILITY amm;
    FPP_DEVICE device;
    FPP_DESIGN design;
    FPP_LOCATION* pll_location;
    FPP_LOCATION* cluster_location;
    FPP_RR_NODE *refclk0, *refclk1, *outclk0, *outclk1;
    CDB_ATOM_NODE *pll, *clock, *sink_a, *sink_b;
    FPP_CELL* pll_cell;
};

// Takes the whole path without a script: create the rotator, route a link, then let the rotator
// bring the netlist in line with the route.
TEST(PccPortRotators, TheRouterLandsALinkOnAnEquivalentPortAndTheRotatorFollows)
{
    ROTATION_SCENE s;
    std::unique_ptr<PCC_PORT_ROTATION_UTIL> rotator(s.input_rotator());
    ASSERT_NE(rotator, nullptr);
    // Creating the rotator has put the nodes into a port group on the device, so this must come
    // before routing if the two ports are to count as equivalent.
    EXPECT_NE(s.device.port_group(s.refclk0), nullptr);

    FPP_CELL* pin = s.design.create_cell("IO_CLUSTER", "pin");
    pin->set_location(s.cluster_location);
    // The link asks for the port of index 0, but the wiring reaches only refclk1, so the route is
    // expected to end on index 1.
    FPP_LINK* link = FPP_LINK::create(pin, "OPORT_BUFFEROUT", s.pll_cell, "IPORT_REFCLK", false);
    EXPECT_TRUE(fpp_route_placed_links(s.design).empty());
    ASSERT_EQ(fpp_get_destination_node(*link), s.refclk1);

    EXPECT_TRUE(rotator->reset());
    // Nothing is scripted, so the move from index 0 to 1 can come only from where the link landed.
    // The clock must then drive index 1 and index 0 must have no source.
    EXPECT_TRUE(rotator->rotate(false));
    const CDB_ATOM_OTERM* driver = s.clock->get_output_term_by_type(DB_OPORT_CLKOUT, 0);
    EXPECT_EQ(s.pll->get_input_term_by_type(k_refclk, 1)->get_source(CDB_TRAVERSE_NETLIST), driver);
    EXPECT_EQ(s.pll->get_input_term_by_type(k_refclk, 0)->get_source(CDB_TRAVERSE_NETLIST), nullptr);
    ASSERT_EQ(l_input_moves().size(), 1u);
    // These are references into the vector. A later rotation that appended a move could leave them
    // dangling, so they are read before the next call.
    const auto& [old_connection, new_connection] = l_input_moves().front();
    EXPECT_EQ(old_connection.src_atom, s.clock);
    EXPECT_EQ(old_connection.dst_atom, s.pll);
    EXPECT_EQ(old_connection.iport_type, k_refclk);
    EXPECT_EQ(old_connection.iport_index, 0);
    EXPECT_EQ(new_connection.src_atom, s.clock);
    EXPECT_EQ(new_connection.iport_index, 1);

    // A second rotation finds the connection where it belongs: nothing more moves.
    EXPECT_TRUE(rotator->rotate(false));
    EXPECT_EQ(l_input_moves().size(), 1u);
}

TEST(PccPortRotators, AnOutputMoveTakesEverySinkAndTheThirdConnectionIsTheOldOne)
{
    ROTATION_SCENE s;
    std::unique_ptr<PCC_PORT_ROTATION_UTIL> rotator(s.output_rotator());
    ASSERT_NE(rotator, nullptr);
    // The script stands in for a routed link here: it asks for output index 0 of the PLL to go to
    // index 1.
    sim::script_output_rotation(s.pll, k_outclk, 0, k_outclk, 1);
    EXPECT_TRUE(rotator->rotate(false));
    const CDB_ATOM_OTERM* moved = s.pll->get_output_term_by_type(k_outclk, 1);
    EXPECT_EQ(s.sink_a->get_input_term_by_type(DB_IPORT_CLKIN, 0)->get_source(CDB_TRAVERSE_NETLIST), moved);
    EXPECT_EQ(s.sink_b->get_input_term_by_type(DB_IPORT_CLKIN, 0)->get_source(CDB_TRAVERSE_NETLIST), moved);
    // One callback for the whole port, not one for each sink, although two sinks were moved.
    ASSERT_EQ(l_output_moves().size(), 1u);
    const OUTPUT_MOVE& m = l_output_moves().front();
    EXPECT_EQ(m.old_connection.src_atom, s.pll);
    EXPECT_EQ(m.old_connection.oport_index, 0);
    EXPECT_EQ(m.new_connection.oport_index, 1);
    // The third connection names index 0, the port that was left, not index 1.
    EXPECT_EQ(m.third_connection.oport_type, k_outclk);
    EXPECT_EQ(m.third_connection.oport_index, 0);
    // With two sinks on the port, the reported destination is sink_a, the one connected first.
    EXPECT_EQ(m.old_connection.dst_atom, s.sink_a);
    // The row count is the table length passed to the factory, 1.
    EXPECT_EQ(m.rows, 1);
}

TEST(PccPortRotators, MovesOntoAUsedPortOrOfOtherPortsAreNotMade)
{
    ROTATION_SCENE s;
    std::unique_ptr<PCC_PORT_ROTATION_UTIL> rotator(s.input_rotator());
    CDB_ATOM_NODE* other = make_atom(s.netlist, CDB_ATOM_CLKBUF_ENUM, "other");
    // Occupies index 1 with a different clock, so moving index 0 onto it would have to displace
    // that driver.
    cdb_connect(other->get_output_term_by_type(DB_OPORT_CLKOUT, 0), s.pll->get_input_term_by_type(k_refclk, 1));
    sim::script_input_rotation(s.pll, k_refclk, 0, k_refclk, 1);
    // A refused move is a failed rotation with no side effects: no callback, and index 0 keeps its
    // clock.
    EXPECT_FALSE(rotator->rotate(false));
    EXPECT_TRUE(l_input_moves().empty());
    EXPECT_EQ(s.pll->get_input_term_by_type(k_refclk, 0)->get_source(CDB_TRAVERSE_NETLIST),
              s.clock->get_output_term_by_type(DB_OPORT_CLKOUT, 0));

    // A script entry naming a port the rotator does not have is left to other rotators.
    sim::clear_rotation_script();
    sim::script_input_rotation(s.pll, k_refclk, 0, k_refclk, 3);
    // The rotator was built for indexes 0 and 1. An entry for index 3 is passed over and the call
    // still succeeds, unlike the blocked move above.
    EXPECT_TRUE(rotator->rotate(false));
    EXPECT_TRUE(l_input_moves().empty());
}

TEST(PccPortRotators, ResetFailsForACellOfNoAtomOrOfALockedAtom)
{
    ROTATION_SCENE s;
    std::unique_ptr<PCC_PORT_ROTATION_UTIL> rotator(s.input_rotator());
    // The baseline: with one unlocked PLL at the location, reset succeeds, so the failures below
    // come from what each step changes.
    EXPECT_TRUE(rotator->reset());
    cdb_set_modifiable(s.pll, false);
    EXPECT_FALSE(rotator->reset());
    cdb_set_modifiable(s.pll, true);
    // No atom in this netlist has id 100000, so the cell at the rotator's location cannot be
    // resolved to an atom.
    FPP_CELL* ghost = s.design.create_cell("IOPLL", "ghost", 100000);
    ghost->set_location(s.pll_location);
    EXPECT_FALSE(rotator->reset());
    // The ghost cell stays in the design but leaves the location. That reset succeeds again shows
    // that it looks at the cells on the rotator's own locations and not at the whole design.
    ghost->set_location(nullptr);
    EXPECT_TRUE(rotator->reset());
}

// Three refusals, each answered with null: one node for two ports, a null node in the list, and a
// node that belongs to another device.
TEST(PccPortRotators, NoRotatorForMissingOrMismatchedNodes)
{
    ROTATION_SCENE s;
    FPP_DEVICE other;
    FPP_RR_NODE* foreign = FPP_RR_NODE::create(other.create_location("IOPLL", "x"), "IPORT_REFCLK", false, true);
    EXPECT_EQ(PCC_PORT_ROTATION_UTIL::create_input_ports_rotator(&s.amm, {s.refclk0}, {s.pll_location},
                                                                 {{k_refclk, 0}, {k_refclk, 1}}, l_on_input),
              nullptr);
    EXPECT_EQ(PCC_PORT_ROTATION_UTIL::create_input_ports_rotator(&s.amm, {s.refclk0, nullptr}, {s.pll_location},
                                                                 {{k_refclk, 0}, {k_refclk, 1}}, l_on_input),
              nullptr);
    EXPECT_EQ(PCC_PORT_ROTATION_UTIL::create_input_ports_rotator(&s.amm, {s.refclk0, foreign}, {s.pll_location},
                                                                 {{k_refclk, 0}, {k_refclk, 1}}, l_on_input),
              nullptr);
    // The valid refclk0 was in all three lists, yet it has no group: a refused creation leaves the
    // device as it was.
    EXPECT_EQ(s.device.port_group(s.refclk0), nullptr);
}

// The hooks are static and need no rotator. Each joins prefix, counter number and suffix into a
// parameter name, reads it for the old counter and writes it for the new one.
TEST(PccPortRotators, ACounterParameterMovesToTheNewCounter)
{
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE* pll = make_atom(netlist, CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll");
    ASSERT_TRUE(sim::parameters_set_text(pll, "iopll_c_cnt_2_hi_div", "7"));
    ASSERT_TRUE(sim::parameters_set_text(pll, "iopll_c_cnt_2_coarse_dly", "15 ps"));
    ASSERT_TRUE(sim::parameters_set_text(pll, "iopll_c2_out_en", "on"));
    ASSERT_TRUE(sim::parameters_set_text(pll, "iopll_c_cnt_2_in_src", "3"));
    // Reads iopll_c_cnt_2_hi_div, which is 7, and writes 7 to iopll_c_cnt_5_hi_div.
    EXPECT_TRUE(PCC_PORT_ROTATION_UTIL::on_set_atom_cga_int_data(pll, "iopll_c_cnt_", "_hi_div", 2, 5));
    EXPECT_TRUE(PCC_PORT_ROTATION_UTIL::on_set_atom_cga_time_data(pll, "iopll_c_cnt_", "_coarse_dly", 2, 5));
    // The prefix is shorter here because the name is iopll_c2_out_en; where the number goes
    // depends entirely on the two pieces the caller passes.
    EXPECT_TRUE(PCC_PORT_ROTATION_UTIL::on_set_atom_cga_bool_data(pll, "iopll_c", "_out_en", 2, 5));
    EXPECT_TRUE(PCC_PORT_ROTATION_UTIL::on_set_atom_cga_enum_data(pll, "iopll_c_cnt_", "_in_src", 2, 5));
    int hi = 0;
    EXPECT_TRUE(cga_current_interface()->get_int_data(pll, CGA_INT_IOPLL_C_CNT_5_HI_DIV, &hi));
    EXPECT_EQ(hi, 7);
    // The old counter still holds 7, so the value is copied and the source is not cleared.
    EXPECT_TRUE(cga_current_interface()->get_int_data(pll, CGA_INT_IOPLL_C_CNT_2_HI_DIV, &hi));
    EXPECT_EQ(hi, 7);
    BIG_TIME delay;
    // The enumerator is looked up by its text. A name the translator does not know would make
    // value() throw and end the test.
    EXPECT_TRUE(cga_current_interface()->get_time_data(pll, CGA_TIME_DATA_ENUM(
                                                                ztl_get_translator<CGA_TIME_DATA_ENUM>()
                                                                    .find_value("iopll_c_cnt_5_coarse_dly")
                                                                    .value()),
                                                       &delay));
    bool on = false;
    EXPECT_TRUE(cga_current_interface()->get_bool_data(pll, CGA_BOOL_IOPLL_C5_OUT_EN, &on));
    EXPECT_TRUE(on);
    // Nothing to move: the old counter holds no value, or the name is no parameter.
    EXPECT_FALSE(PCC_PORT_ROTATION_UTIL::on_set_atom_cga_int_data(pll, "iopll_c_cnt_", "_lo_div", 2, 5));
    EXPECT_FALSE(PCC_PORT_ROTATION_UTIL::on_set_atom_cga_int_data(pll, "iopll_c_cnt_", "_hi_div", 2, 9));
    // A null atom is answered with false as well, so a caller need not test for it first.
    EXPECT_FALSE(PCC_PORT_ROTATION_UTIL::on_set_atom_cga_int_data(nullptr, "iopll_c_cnt_", "_hi_div", 2, 5));
}

// Remaps of one PLL are kept as separate steps under its atom id: 1 to 4 and then 4 to 6 give two
// entries, not a single 1 to 6.
TEST(PccLutmaskRemap, EachRemapIsRecordedInTheCallersMap)
{
    // The journal is shared by the whole program, so notes from earlier tests are removed before
    // this one searches it.
    sim::journal().reset();
    CDB_ATOM_NETLIST netlist;
    AMM_ATOM_MOD_UTILITY amm;
    CDB_ATOM_NODE* pll = make_atom(netlist, CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll");
    std::multimap<unsigned, PCC_ROTATED_PLL_OUTPUT_COUNTER_STRUCT> map;
    EXPECT_TRUE(PCC_LUTMASK_REMAP_UTIL::post_process_pll_output_counter_remap_lut_op(&amm, &map, pll, nullptr, 1, 4,
                                                                                    DEV_FAMILY_ENUM(15)));
    EXPECT_TRUE(PCC_LUTMASK_REMAP_UTIL::post_process_pll_output_counter_remap_lut_op(&amm, &map, pll, nullptr, 4, 6,
                                                                                    DEV_FAMILY_ENUM(15)));
    ASSERT_EQ(map.count(pll->get_id()), 2u);
    EXPECT_EQ(map.find(pll->get_id())->second.from_index, 1u);
    EXPECT_EQ(map.find(pll->get_id())->second.to_index, 4u);
    // Without a utility the call fails before it records anything, so the map stays at two
    // entries.
    EXPECT_FALSE(PCC_LUTMASK_REMAP_UTIL::post_process_pll_output_counter_remap_lut_op(nullptr, &map, pll, nullptr, 1,
                                                                                     4, DEV_FAMILY_ENUM(15)));
    EXPECT_EQ(map.size(), 2u);
    const std::vector<std::string> notes = sim::journal().events_of("rotation");
    // A search and not a comparison of the full list, so further rotation notes would not break
    // the test.
    EXPECT_NE(std::find(notes.begin(), notes.end(), "lutmask remap pll: counter 1 -> 4"), notes.end());
}

TEST(AmmOutputMoves, MoveConnectionsAndNamingAnOutput)
{
    CDB_ATOM_NETLIST netlist;
    AMM_ATOM_MOD_UTILITY amm;
    CDB_ATOM_NODE* pll = make_atom(netlist, CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll");
    CDB_ATOM_NODE* sink = make_atom(netlist, CDB_ATOM_CLKBUF_ENUM, "sink");
    cdb_connect(pll->get_output_term_by_type(k_outclk, 2), sink->get_input_term_by_type(DB_IPORT_CLKIN, 0));
    // Moves the sink from index 2 to index 6 of the same atom. Source and destination atoms are
    // separate arguments, so they may be the same one.
    EXPECT_TRUE(amm.move_connections(pll, k_outclk, 2, pll, k_outclk, 6, false));
    EXPECT_EQ(sink->get_input_term_by_type(DB_IPORT_CLKIN, 0)->get_source(CDB_TRAVERSE_NETLIST),
              pll->get_output_term_by_type(k_outclk, 6));
    // A port the atom lacks is added.
    EXPECT_TRUE(amm.move_connections(pll, k_outclk, 6, pll, DB_OUTPUT_PORT_TYPE(4359), 3, false));
    EXPECT_NE(pll->get_output_term_by_type(DB_OUTPUT_PORT_TYPE(4359), 3), nullptr);
    // The source is a clock buffer on which no such PLL output was set up, so there is nothing to
    // move and the call reports false.
    EXPECT_FALSE(amm.move_connections(sink, k_outclk, 0, pll, k_outclk, 0, false));

    HDB_INSTANCE_NAME* name = HDB_INSTANCE_NAME::use(pll->get_instance_name(), "outclk_2");
    CDB_ATOM_OTERM* holder = pll->get_output_term_by_type(k_outclk, 2);
    // The pointer is passed by address so the call can change it. Afterwards it must still be the
    // terminal of index 2, which now bears the name.
    EXPECT_TRUE(amm.prepare_named_output(&holder, pll, k_outclk, 2, name));
    EXPECT_EQ(holder, pll->get_output_term_by_type(k_outclk, 2));
    EXPECT_EQ(holder->get_instance_name(), name);
}

// ---- Merging ----

struct MERGE_SCENE {
    // Clears the log database and the journal first, since both outlive a test and the tests count
    // database entries exactly.
    MERGE_SCENE()
    {
        sim::logdb_clear();
        sim::journal().reset();
        flow->set_atom_netlist(&netlist);
        site = device.create_location("IOPLL", "site");
        PCC_HOST_CONTEXT context;
        context.netlist = &netlist;
        context.amm = &amm;
        // The module gets its netlist and utility through the context, while device and design are
        // set separately. It borrows all four from this scene.
        module.attach_to_host(context);
        module.set_device(&device);
        module.set_design(&design);
        clock = make_atom(netlist, CDB_ATOM_CLKBUF_ENUM, "clock");
    }
    // Detaches the module and the environment while the design, device and netlist still exist.
    ~MERGE_SCENE()
    {
        module.set_design(nullptr);
        module.set_device(nullptr);
        flow->set_atom_netlist(nullptr);
    }
    // Every PLL made here has the same clock on reference input 0, so two of them differ only in
    // what a test adds afterwards. The location decides which ones are candidates for each other.
    CDB_ATOM_NODE* pll(const std::string& name, FPP_LOCATION* at)
    {
        CDB_ATOM_NODE* atom = make_atom(netlist, CDB_ATOM_TAMBERLIN_IOPLL_ENUM, name);
        cdb_connect(clock->get_output_term_by_type(DB_OPORT_CLKOUT, 0), atom->get_input_term_by_type(k_refclk, 0));
        design.create_cell("IOPLL", name, atom->get_id())->set_location(at);
        return atom;
    }

    PFLOW_ENV* flow = PFLOW_ENV::get();
    CDB_ATOM_NETLIST netlist;
    AMM_ATOM_MOD_UTILITY amm;
    FPP_DEVICE device;
    FPP_DESIGN design;
    plain_module module;
    FPP_LOCATION* site;
    CDB_ATOM_NODE* clock;
};

TEST(PccMergeAtoms, EquivalentAtomsPlacedTogetherBecomeOne)
{
    MERGE_SCENE s;
    CDB_ATOM_NODE* a = s.pll("a", s.site);
    CDB_ATOM_NODE* b = s.pll("b", s.site);
    CDB_ATOM_NODE* elsewhere = s.pll("elsewhere", s.device.create_location("IOPLL", "other_site"));
    CDB_ATOM_NODE* sink = make_atom(s.netlist, CDB_ATOM_CLKBUF_ENUM, "sink");
    // Only b drives something, from index 4. After the merge the sink must hang on the same index
    // of a.
    cdb_connect(b->get_output_term_by_type(k_outclk, 4), sink->get_input_term_by_type(DB_IPORT_CLKIN, 0));
    // The merge deletes b, so its path and id are saved now; reading them through the pointer
    // afterwards would be use of a dead object.
    const std::string a_path = a->get_string_hpath();
    const std::string b_path = b->get_string_hpath();
    const unsigned b_id = b->get_id();

    CUT_BRASMOREV_PLL_MERGE_LEGALITY checker;
    PCC_LOGDB_MERGE_LOG log;
    // A null location list puts no limit on the merge. The atom at other_site survives because it
    // has no partner there.
    EXPECT_TRUE(s.module.merge_atoms_with_custom_checker("IOPLL", &checker, &log, nullptr, false));
    EXPECT_EQ(s.flow->get_atom_by_id(b_id), nullptr);
    EXPECT_NE(s.flow->get_atom_by_id(elsewhere->get_id()), nullptr);
    EXPECT_EQ(sink->get_input_term_by_type(DB_IPORT_CLKIN, 0)->get_source(CDB_TRAVERSE_NETLIST),
              a->get_output_term_by_type(k_outclk, 4));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].kind, 10);
    EXPECT_EQ(log.entries()[0].element, "IOPLL");
    // The first atom created, a, survives and b is absorbed; the log records both by full path.
    EXPECT_EQ(log.entries()[0].absorbed, b_path);
    EXPECT_EQ(log.entries()[0].into, a_path);
    ASSERT_EQ(LOGDB_DATABASE::get_database()->size(), 1u);
    EXPECT_EQ(LOGDB_DATABASE::get_database()->entries()[0].absorbed, b_path);
    const std::vector<std::string> notes = sim::journal().events_of("merge");
    EXPECT_NE(std::find(notes.begin(), notes.end(), "merged at site: " + b_path + " into " + a_path), notes.end());
}

TEST(PccMergeAtoms, AtomsTheCheckerRefusesStayAndOnlyTheGivenLocationsAreMerged)
{
    MERGE_SCENE s;
    CDB_ATOM_NODE* a = s.pll("a", s.site);
    CDB_ATOM_NODE* b = s.pll("b", s.site);
    const unsigned b_id = b->get_id();
    // Only b has the divider set, so the two atoms now differ and the checker turns the pair down.
    ASSERT_TRUE(sim::parameters_set_text(b, "iopll_c_cnt_1_hi_div", "3"));
    CUT_BRASMOREV_PLL_MERGE_LEGALITY checker;
    // A refusal is not a failure: the call returns true, both atoms stay and nothing is logged.
    // The log may be null.
    EXPECT_TRUE(s.module.merge_atoms_with_custom_checker("IOPLL", &checker, nullptr, nullptr, false));
    EXPECT_NE(s.flow->get_atom_by_id(b_id), nullptr);
    EXPECT_EQ(LOGDB_DATABASE::get_database()->size(), 0u);

    // Gives a the same divider, 3, so from here on only the location list can keep the atoms
    // apart.
    ASSERT_TRUE(sim::parameters_set_text(a, "iopll_c_cnt_1_hi_div", "3"));
    const std::vector<FPP_LOCATION*> none;
    // An empty list is not the same as a null one: it means no locations at all, so even a legal
    // pair is left alone.
    EXPECT_TRUE(s.module.merge_atoms_with_custom_checker("IOPLL", &checker, nullptr, &none, false));
    EXPECT_NE(s.flow->get_atom_by_id(b_id), nullptr);
    const std::vector<FPP_LOCATION*> here = {s.site};
    PCC_LOGDB_MERGE_LOG log;
    EXPECT_TRUE(s.module.merge_atoms_with_custom_checker("IOPLL", &checker, &log, &here, false));
    EXPECT_EQ(s.flow->get_atom_by_id(b_id), nullptr);
    // One entry after three runs, so the two runs that merged nothing added none.
    EXPECT_EQ(LOGDB_DATABASE::get_database()->size(), 1u);
}

} // namespace
