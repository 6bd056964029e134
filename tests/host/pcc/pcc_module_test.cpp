// The module base: the host's defaults, the model checks, locations of device blocks, cells of
// atoms and the routing-element searches.
#include "pcc_test_support.h"

#include <dev/dev_device.h>
#include <dev/dev_die_info.h>

#include "sim/device.h"
#include "sim/devices/gen6.h"
#include "sim/journal.h"

#include <algorithm>
#include <memory>

namespace {

using STAGE = bool (PCC_MODULE::*)();

// Pointers to members let one loop call every stage that takes no argument and answers a bool. A
// stage added to the base with that signature needs a row here to be covered.
TEST(PccModuleDefaults, EveryDefaultStageAnswersTrue)
{
    const struct {
        const char* name;
        STAGE stage;
    } stages[] = {
        {"is_required", &PCC_MODULE::is_required},
        {"netlist_read_assignments", &PCC_MODULE::netlist_read_assignments},
        {"netlist_legalize_without_design", &PCC_MODULE::netlist_legalize_without_design},
        {"netlist_legalize_with_design", &PCC_MODULE::netlist_legalize_with_design},
        {"netlist_flush", &PCC_MODULE::netlist_flush},
        {"create_device", &PCC_MODULE::create_device},
        {"alter_device", &PCC_MODULE::alter_device},
        {"validate_device", &PCC_MODULE::validate_device},
        {"cleanup_device", &PCC_MODULE::cleanup_device},
        {"design_read_assignments", &PCC_MODULE::design_read_assignments},
        {"create_design", &PCC_MODULE::create_design},
        {"alter_design", &PCC_MODULE::alter_design},
        {"validate_design", &PCC_MODULE::validate_design},
        {"cleanup_design", &PCC_MODULE::cleanup_design},
        {"pre_placement_legality_checks", &PCC_MODULE::pre_placement_legality_checks},
        {"add_optional_constraints", &PCC_MODULE::add_optional_constraints},
        {"modify_placement", &PCC_MODULE::modify_placement},
        {"post_process_legal_placement", &PCC_MODULE::post_process_legal_placement},
        {"failed_placement_postop", &PCC_MODULE::failed_placement_postop},
        {"create_pr_rcf_for_global_signals", &PCC_MODULE::create_pr_rcf_for_global_signals},
        {"publish_routing", &PCC_MODULE::publish_routing},
        {"post_placement_annotation_op", &PCC_MODULE::post_placement_annotation_op},
        {"generate_post_placement_report", &PCC_MODULE::generate_post_placement_report},
        {"auto_promote_io_std", &PCC_MODULE::auto_promote_io_std},
        {"post_placement_convergence_operations", &PCC_MODULE::post_placement_convergence_operations},
        {"post_core_clock_planning_op", &PCC_MODULE::post_core_clock_planning_op},
    };
    plain_module module;
    for (const auto& s : stages) {
        SCOPED_TRACE(s.name);
        // The parentheses around the member access are required, since a call binds tighter than
        // the .* operator. The call is still a virtual one.
        EXPECT_TRUE((module.*s.stage)());
    }
    // These two take arguments and so do not fit the STAGE type; they are called apart from the
    // table, with null for each argument.
    EXPECT_TRUE(module.lock_placed_cells(nullptr));
    EXPECT_TRUE(module.restrict_rotation(nullptr, nullptr));
}

TEST(PccModuleDefaults, HooksLeaveTheirArgumentsAlone)
{
    plain_module module;
    FPP_FAILED_CONSTRAINT constraint;
    FPP_MSG_OVERRIDE override_message;
    // The default hook must leave the message unset, with neither text nor flag, so that a caller
    // can tell that the module had nothing to say.
    module.user_error(constraint, override_message);
    EXPECT_FALSE(override_message.has_message());
    EXPECT_FALSE(override_message.flag());

    PCC_NON_ATOM_CELL_MAP cells;
    module.get_non_atom_cells(&cells);
    EXPECT_TRUE(cells.empty());
}

TEST(PccModuleDefaults, ANewModuleHoldsNothing)
{
    // Neither attached to a host nor given a model. The getters must answer null in that state
    // instead of raising an internal error, and the family code falls back to the invalid one.
    plain_module module;
    EXPECT_EQ(module.get_device(), nullptr);
    EXPECT_EQ(module.get_design(), nullptr);
    EXPECT_EQ(module.get_netlist(), nullptr);
    EXPECT_EQ(module.get_amm(), nullptr);
    EXPECT_EQ(module.get_place_info(), nullptr);
    EXPECT_EQ(module.get_die_info(), nullptr);
    EXPECT_EQ(module.get_pad_info(), nullptr);
    EXPECT_EQ(module.get_location_constraints(), nullptr);
    EXPECT_EQ(module.get_family_code(), DEV_FAMILY_INVALID);
    EXPECT_FALSE(module.verbose_debug_msg());
}

// ---- set_device / set_design ----

TEST(PccModuleModels, BothPointersOfAPairAreSetAndCleared)
{
    // The module keeps each model in two pointers, as the condition texts of the next test show
    // (m_device and m_fpp_device). Both have to change together, so each step reads the getter and
    // the pair's other accessor.
    plain_module module;
    FPP_DEVICE device;
    FPP_DESIGN design;
    module.set_device(&device);
    module.set_design(&design);
    EXPECT_EQ(module.get_device(), &device);
    EXPECT_EQ(module.device_pair_first(), &device);
    EXPECT_EQ(module.get_design(), &design);
    EXPECT_EQ(module.design_pair_first(), &design);

    // Null passes the check whatever is held, which makes it the only way to exchange a model:
    // clear first, then set the other.
    module.set_device(nullptr);
    module.set_design(nullptr);
    EXPECT_EQ(module.get_device(), nullptr);
    EXPECT_EQ(module.device_pair_first(), nullptr);
    EXPECT_EQ(module.get_design(), nullptr);
    EXPECT_EQ(module.design_pair_first(), nullptr);

    // Cleared, a model may be set again.
    FPP_DEVICE other;
    module.set_device(&other);
    EXPECT_EQ(module.get_device(), &other);
}

// The check asks only whether a model is held, not which one. Setting the same device or design
// again is therefore refused just like setting another.
TEST(PccModuleModels, ASecondModelOverTheFirstIsAnInternalError)
{
    FPP_DEVICE first_device, second_device;
    FPP_DESIGN first_design, second_design;
    const struct {
        const char* name;
        FPP_DEVICE* device;   // the second device set (null: design case)
        FPP_DESIGN* design;
        const char* text;
    } cases[] = {
        {"another device", &second_device, nullptr, "!device || (!m_device && !m_fpp_device)"},
        {"the same device", &first_device, nullptr, "!device || (!m_device && !m_fpp_device)"},
        {"another design", nullptr, &second_design, "!design || (!m_design && !m_fpp_design)"},
        {"the same design", nullptr, &first_design, "!design || (!m_design && !m_fpp_design)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh module holding both first models, so a refusal in one row cannot
        // influence the next.
        plain_module module;
        module.set_device(&first_device);
        module.set_design(&first_design);
        // Each row fills exactly one of device and design; a null device selects the design
        // branch.
        if (c.device != nullptr)
            expect_internal_error([&] { module.set_device(c.device); }, c.text, k_test_tag,
                                  "periph/h/pcc_module_export");
        else
            expect_internal_error([&] { module.set_design(c.design); }, c.text, k_test_tag,
                                  "periph/h/pcc_module_export");
        // The first model stays.
        EXPECT_EQ(module.get_device(), &first_device);
        // The check comes before the assignment, so a refused call changes nothing.
        EXPECT_EQ(module.get_design(), &first_design);
    }
}

// ---- Locations on a generated device ----

// One site: 1 bank of 2 clusters of 1 pad (so 2 pads, 2 input and 2 output buffers).
sim::gen6_params one_site()
{
    sim::gen6_params p;
    p.columns = 1;
    p.sites_per_column = 1;
    p.banks_per_site = 1;
    p.clusters_per_bank = 2;
    // With one pad per cluster the cluster index alone tells the pads apart: the pair {1, 0} used
    // below is pad 0 of cluster 1.
    p.pads_per_cluster = 1;
    return p;
}

// Gives each test a module attached to a generated one-site device and an empty device model. The
// order of the members matters: m_gen6 has to exist before m_scope makes it the current device,
// and the constructor's body then takes the host context from that current device. On the way out
// the scope ends before the generated device is destroyed.
class PccModuleOnDevice : public ::testing::Test {
protected:
    explicit PccModuleOnDevice(const sim::gen6_params& params = one_site())
        : m_gen6(params), m_scope(m_gen6)
    {
        sim::journal().reset();
        m_module.attach_to_host(PCC_HOST_CONTEXT::for_current_device(&m_netlist, nullptr, nullptr));
        m_module.set_device(&m_device);
    }
    // The module drops the device model while both still exist.
    ~PccModuleOnDevice() override { m_module.set_device(nullptr); }

    // Not part of the constructor, because some tests check locations made without routing data. A
    // test that wants routing nodes calls this before create_location, as the nodes are made along
    // with the location.
    void load_route() { DMGR_UTILITY::get_current_device()->get_die_info()->load_part(2, ""); }
    uint32_t pll() const { return m_gen6.pll_gid(0, 0); }

    sim::gen6_device m_gen6;
    sim::current_device_scope m_scope;
    CDB_ATOM_NETLIST m_netlist;
    FPP_DEVICE m_device;
    plain_module m_module;
};

TEST_F(PccModuleOnDevice, AttachingGivesTheCurrentDevicesDatabases)
{
    EXPECT_NE(m_module.get_place_info(), nullptr);
    EXPECT_NE(m_module.get_block_hierarchy_info(), nullptr);
    EXPECT_NE(m_module.get_die_info(), nullptr);
    EXPECT_NE(m_module.get_pad_info(), nullptr);
    EXPECT_EQ(m_module.get_netlist(), &m_netlist);
    EXPECT_EQ(int(m_module.get_family_code()), 15);
}

TEST_F(PccModuleOnDevice, ABlocksLocationIsTypedAfterItsElementAndPlacedWhereTheBlockIs)
{
    // Only the block's global id is passed; type, name and coordinates all come from the device's
    // databases. For the PLL of site (0, 0) that gives type IOPLL, name IOPLL_X1_Y2, x 1 and y 2.
    FPP_LOCATION* location = m_module.create_location(pll());
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->types(), std::vector<FPP_SYMBOL>{FPP_SYMBOL("IOPLL")});
    EXPECT_EQ(location->payload(), pll());
    EXPECT_EQ(location->name(), "IOPLL_X1_Y2");
    EXPECT_EQ(location->x(), 1);
    EXPECT_EQ(location->y(), 2);
    EXPECT_EQ(location->z(), m_gen6.find_block(pll())->z);
    // The global id is the location's payload, which allows the way in both directions: from id to
    // location through the device model, and from location back to id.
    EXPECT_EQ(m_device.get_location_by_payload(pll()), location);
    EXPECT_EQ(PCC_MODULE::get_gid_from_fpp_location(location), pll());
    // Without the route part, no routing node.
    EXPECT_TRUE(location->rr_nodes().empty());
    EXPECT_TRUE(m_device.rr_nodes().empty());
}

TEST_F(PccModuleOnDevice, WithTheRoutePartOutputPinsGetPortAndRoutingElementNodes)
{
    load_route();
    FPP_LOCATION* location = m_module.create_location(pll());
    ASSERT_NE(location, nullptr);
    // The PLL's outputs are the external clocks 14856[0..1]; its inputs get no node.
    const char* ports[] = {"OPORT_IOPLL_EXTCLK", "OPORT_IOPLL_EXTCLK[1]"};
    // Two nodes, one for each pin of the clock output. Pin 0 goes by the bare port name, pin 1
    // gets the suffix [1].
    ASSERT_EQ(location->rr_nodes().size(), 2u);
    for (unsigned short i = 0; i < 2; ++i) {
        SCOPED_TRACE(ports[i]);
        FPP_RR_NODE* port = location->rr_node(FPP_SYMBOL(ports[i]));
        ASSERT_NE(port, nullptr);
        // Each output pin is modelled by two linked nodes: a port node that belongs to the
        // location and is found by its symbol, and a wire node that belongs to the device and is
        // found by the id of its routing element. The edge runs from port to wire, the direction
        // of the signal.
        const uint32_t re = m_gen6.port_re(pll(), sim::port_direction::output, DB_OPORT_IOPLL_EXTCLK, i);
        FPP_RR_NODE* wire = m_device.get_rr_node_by_payload(re);
        ASSERT_NE(wire, nullptr);
        EXPECT_EQ(port->fanouts(), std::vector<FPP_RR_NODE*>{wire});
        EXPECT_EQ(wire->fanins(), std::vector<FPP_RR_NODE*>{port});
        EXPECT_EQ(wire->location(), nullptr);
        EXPECT_EQ(wire->name(), m_gen6.find_re(re)->name);
        EXPECT_EQ(PCC::gid_from_rr_node(wire), re);
        // Only the wire stands for a routing element; the port node has no id to give and answers
        // with the illegal one.
        EXPECT_EQ(PCC::gid_from_rr_node(port), DEV_ILLEGAL_GLOBAL_ID);
    }
}

TEST_F(PccModuleOnDevice, AGidOfNoBlockGetsNoLocation)
{
    // The first id is the reserved illegal value, the second a number that no block of this device
    // has. Both answer null without an error, and the device model stays empty.
    EXPECT_EQ(m_module.create_location(DEV_ILLEGAL_GLOBAL_ID), nullptr);
    EXPECT_EQ(m_module.create_location(0x7FFFFFu), nullptr);
    EXPECT_EQ(m_module.create_location_recursively(0x7FFFFFu), nullptr);
    EXPECT_TRUE(m_device.locations().empty());
}

// The plain call makes a new location each time, and the device model refuses a second one with
// the same payload. A caller that may meet a block twice needs create_location_recursively, which
// returns the existing location.
TEST_F(PccModuleOnDevice, ASecondLocationOfABlockIsTheDeviceModelsInternalError)
{
    ASSERT_NE(m_module.create_location(pll()), nullptr);
    try {
        m_module.create_location(pll());
        ADD_FAILURE() << "no internal error";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION&) {
    }
    // The refused call leaves no half-made location behind.
    EXPECT_EQ(m_device.locations().size(), 1u);
}

TEST_F(PccModuleOnDevice, ALocationWithAGivenTypeOrOfNoBlock)
{
    // Here the caller chooses the type instead of having it derived from the block's element; the
    // global id still becomes the payload.
    FPP_LOCATION* cluster = m_module.create_location_with_gid(FPP_SYMBOL("IO_CLUSTER"), m_gen6.cluster_gid(0, 0, 0));
    ASSERT_NE(cluster, nullptr);
    EXPECT_EQ(cluster->types(), std::vector<FPP_SYMBOL>{FPP_SYMBOL("IO_CLUSTER")});
    EXPECT_EQ(cluster->payload(), m_gen6.cluster_gid(0, 0, 0));

    FPP_LOCATION* free_site = m_module.create_location(FPP_SYMBOL("SPARE"), "spare");
    ASSERT_NE(free_site, nullptr);
    EXPECT_EQ(free_site->name(), "spare");
    // Made from a type and a name alone, the location has no payload, so asking for its global id
    // gives the illegal one, the same answer as for a null location.
    EXPECT_FALSE(free_site->has_payload());
    EXPECT_EQ(PCC_MODULE::get_gid_from_fpp_location(free_site), DEV_ILLEGAL_GLOBAL_ID);
    EXPECT_EQ(PCC_MODULE::get_gid_from_fpp_location(nullptr), DEV_ILLEGAL_GLOBAL_ID);
}

TEST_F(PccModuleOnDevice, RecursiveLocationsFollowTheBlockHierarchy)
{
    // The site and everything below it: the reference clock, the PLL and its two parts, the bank,
    // two clusters, and per cluster a pad with its input and output buffer; the I/O element, the
    // tile controller and four lanes.
    FPP_LOCATION* site = m_module.create_location_recursively(m_gen6.site_gid(0, 0));
    ASSERT_NE(site, nullptr);
    // The terms follow the list above: site, reference clock, PLL, its two parts, bank, two
    // clusters, three blocks in each of the two clusters, and six for the I/O element, the tile
    // controller and the four lanes. That makes 20.
    EXPECT_EQ(m_device.locations().size(), 1u + 1 + 1 + 2 + 1 + 2 + 2 * 3 + 6);
    EXPECT_EQ(site->children().size(), 9u);   // reference clock, PLL, bank, I/O element, tile controller, lanes

    FPP_LOCATION* pll_location = m_device.get_location_by_payload(pll());
    ASSERT_NE(pll_location, nullptr);
    EXPECT_EQ(pll_location->parents(), std::vector<FPP_LOCATION*>{site});
    ASSERT_EQ(pll_location->children().size(), 2u);
    // Children keep the order in which the block hierarchy lists them.
    EXPECT_EQ(pll_location->children()[0]->payload(), m_gen6.find_block(pll())->children[0]);
    EXPECT_EQ(pll_location->children()[1]->payload(), m_gen6.find_block(pll())->children[1]);

    FPP_LOCATION* ibuf = m_device.get_location_by_payload(m_gen6.ibuf_gid(0, 0, {1, 0}));
    ASSERT_NE(ibuf, nullptr);
    EXPECT_EQ(ibuf->type(), FPP_SYMBOL("IO_IBUF"));
    EXPECT_EQ(ibuf->parents().size(), 1u);
    // The buffer hangs directly below its cluster, beside the pad and not under it.
    EXPECT_EQ(ibuf->parents()[0]->payload(), m_gen6.cluster_gid(0, 0, 1));

    // Asked again, the block keeps its location and nothing new is made.
    EXPECT_EQ(m_module.create_location_recursively(pll()), pll_location);
    // Still the 20 counted above: a walk that starts again at the PLL adds neither it nor its two
    // parts a second time.
    EXPECT_EQ(m_device.locations().size(), 20u);
}

TEST_F(PccModuleOnDevice, ARecursiveWalkReusesLocationsMadeBefore)
{
    // Made on its own, before the cluster above it has a location. The later walk has to find it
    // by its payload and link it below the cluster; making it anew would run into the device
    // model's refusal of a second location.
    FPP_LOCATION* ibuf = m_module.create_location(m_gen6.ibuf_gid(0, 0, {0, 0}));
    FPP_LOCATION* cluster = m_module.create_location_recursively(m_gen6.cluster_gid(0, 0, 0));
    ASSERT_NE(cluster, nullptr);
    // The cluster, its pad and its output buffer are new; the input buffer's location is kept.
    EXPECT_EQ(m_device.locations().size(), 4u);
    // Reuse alone is not enough: the earlier location must also have become a child of the
    // cluster.
    EXPECT_NE(std::find(cluster->children().begin(), cluster->children().end(), ibuf), cluster->children().end());
}

TEST(PccModuleLocations, ABlockThatIsNoPlacementBlockGetsNoLocation)
{
    sim::gen6_device gen6(one_site());
    const uint32_t lost = gen6.obuf_gid(0, 0, {0, 0});
    // The block stays in the generated device and keeps its global id, but no longer counts as a
    // placement block. This is a different case from an id that names no block, with the same
    // answer, null.
    gen6.mutable_block(lost).contained = false;
    const sim::current_device_scope scope(gen6);
    CDB_ATOM_NETLIST netlist;
    FPP_DEVICE device;
    plain_module module;
    module.attach_to_host(PCC_HOST_CONTEXT::for_current_device(&netlist, nullptr, nullptr));
    module.set_device(&device);
    EXPECT_EQ(module.create_location(lost), nullptr);
    // Below its cluster it is left out.
    FPP_LOCATION* cluster = module.create_location_recursively(gen6.cluster_gid(0, 0, 0));
    ASSERT_NE(cluster, nullptr);
    // A cluster of this device has three blocks below it; the walk skips the output buffer and
    // goes on with the others instead of giving up on the cluster.
    EXPECT_EQ(cluster->children().size(), 2u);   // the pad and the input buffer
    EXPECT_EQ(device.get_location_by_payload(lost), nullptr);
    module.set_device(nullptr);
}

TEST(PccModuleLocations, ServicesWithoutTheirModelOrDatabaseAreInternalErrors)
{
    plain_module module;
    // This module lacks both the placement database and the device model, and the error names the
    // database: a location for a block id needs the block's data first. The variant with a type
    // and a name looks up no block, so what it misses is the device model.
    expect_internal_error([&] { module.create_location(1); }, "m_place_info != NULL", "PCC", "pcc_module");
    expect_internal_error([&] { module.create_location(FPP_SYMBOL("T"), "t"); }, "m_fpp_device != NULL", "PCC");
    expect_internal_error([&] { module.create_cell(FPP_SYMBOL("T"), "t"); }, "m_fpp_design != NULL", "PCC");
    expect_internal_error([&] { module.get_iport_re_gid_from_block_gid(1, DB_IPORT_REFCLK); }, "m_die_info != NULL",
                          "PCC");
}

// ---- Cells ----

TEST(PccModuleCells, AnAtomsCellCarriesItsIdItsPathAndTheModule)
{
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE* pll = make_atom(netlist, CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll");
    CDB_ATOM_NODE* ibuf = make_atom(netlist, CDB_ATOM_IO_IBUF_ENUM, "clk_in");
    FPP_DESIGN design;
    plain_module module;
    // The netlist is all that cells need from the host; the other members of the context keep
    // their defaults, and no current device is required.
    module.attach_to_host(PCC_HOST_CONTEXT{.netlist = &netlist});
    module.set_design(&design);

    // The cell takes its type and name from the atom and the atom's id as payload. The way back
    // from cell to atom goes through that id and the netlist, not through a stored pointer.
    FPP_CELL* pll_cell = module.create_cell(pll);
    ASSERT_NE(pll_cell, nullptr);
    EXPECT_EQ(pll_cell->type(), FPP_SYMBOL("IOPLL"));
    EXPECT_EQ(pll_cell->payload(), pll->get_id());
    EXPECT_EQ(pll_cell->name(), "pll");
    EXPECT_EQ(pll_cell->modules(), std::vector<FPP_MODULE*>{&module});
    EXPECT_EQ(design.cell_with_payload(pll->get_id()), pll_cell);
    EXPECT_EQ(module.get_atom_from_fpp_cell(pll_cell), pll);

    // Giving a type replaces only the type derived from the atom; the cell still leads back to its
    // atom.
    FPP_CELL* typed = module.create_cell(FPP_SYMBOL("SPECIAL"), ibuf);
    EXPECT_EQ(typed->type(), FPP_SYMBOL("SPECIAL"));
    EXPECT_EQ(module.get_atom_from_fpp_cell(typed), ibuf);

    FPP_CELL* group = module.create_cell(FPP_SYMBOL("GROUP"), "grp");
    EXPECT_EQ(group->name(), "grp");
    EXPECT_FALSE(group->has_payload());
    // A cell made from a name has no atom id to look up, so the answer is null, as it is for a
    // null cell.
    EXPECT_EQ(module.get_atom_from_fpp_cell(group), nullptr);
    EXPECT_EQ(module.get_atom_from_fpp_cell(nullptr), nullptr);

    expect_internal_error([&] { module.create_cell(nullptr); }, "atom != NULL", "PCC");
    // The cast selects the overload that takes an atom rather than a name.
    expect_internal_error([&] { module.create_cell(FPP_SYMBOL("T"), static_cast<CDB_ATOM_NODE*>(nullptr)); },
                          "atom != NULL", "PCC");
    module.set_design(nullptr);
}

TEST(PccModuleCells, WithoutANetlistTheFlowEnvironmentFindsTheAtom)
{
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE* pll = make_atom(netlist, CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll");
    FPP_DESIGN design;
    FPP_CELL* cell = design.create_cell(FPP_SYMBOL("IOPLL"), "pll", pll->get_id());
    // Never attached to a host, so it has no netlist of its own and depends on the one of the flow
    // environment. Until that is set, the cell's id leads to no atom and the answer is null.
    plain_module module;
    EXPECT_EQ(module.get_atom_from_fpp_cell(cell), nullptr);
    EXPECT_EQ(PCC::atom_from_cell(cell), nullptr);
    PFLOW_ENV::get()->set_atom_netlist(&netlist);
    EXPECT_EQ(module.get_atom_from_fpp_cell(cell), pll);
    EXPECT_EQ(PCC::atom_from_cell(cell), pll);
    // The netlist is local to the test while the flow environment is shared, so the pointer is
    // taken back before the netlist goes away.
    PFLOW_ENV::get()->set_atom_netlist(nullptr);
}

// ---- Routing-element searches ----

TEST_F(PccModuleOnDevice, TheSearchesAnswerWhatTheDieSays)
{
    load_route();
    // Reference-clock input 0 comes from pad 0 of cluster 0, input 1 from pad 0 of cluster 1.
    const std::vector<unsigned> pins = m_module.get_iport_re_gid_from_block_gid(pll(), DB_IPORT_REFCLK);
    // One routing element for each pin of the port, in pin order; the index in the vector is the
    // pin number.
    ASSERT_EQ(pins.size(), 4u);
    for (unsigned short i = 0; i < 4; ++i)
        EXPECT_EQ(pins[i], m_gen6.port_re(pll(), sim::port_direction::input, DB_IPORT_REFCLK, i));

    // The search runs against the signal, from a pin of the PLL back to the elements of the given
    // type that are the named port of an input buffer. From pin 1 it must end at the buffer of
    // cluster 1, and at that one alone.
    std::vector<unsigned> buffers;
    m_module.collect_res_in_fanin_by_port_type(pins[1], DEV_ELEMENT_IBUF_RE, 5, buffers, DEV_ELEMENT_IO_IBUF,
                                               DB_OPORT_BUF_OUT);
    const uint32_t ibuf = m_gen6.ibuf_gid(0, 0, {1, 0});
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_EQ(buffers[0], m_gen6.port_re(ibuf, sim::port_direction::output, DB_OPORT_BUF_OUT, 0));
    EXPECT_EQ(m_module.get_block_gid_from_re_gid(buffers[0], DEV_ELEMENT_IO_IBUF), ibuf);
    // The block is looked up for a given element type: the same routing element belongs to an
    // input buffer, so asking for an output buffer gives the illegal id.
    EXPECT_EQ(m_module.get_block_gid_from_re_gid(buffers[0], DEV_ELEMENT_IO_OBUF), DEV_ILLEGAL_GLOBAL_ID);

    std::vector<unsigned> extclk;
    m_module.get_blk_output_re_gids(pll(), DB_OPORT_IOPLL_EXTCLK, &extclk);
    ASSERT_EQ(extclk.size(), 2u);
    // The same search in the direction of the signal, from a clock output of the PLL to the input
    // pins of output buffers.
    std::vector<unsigned> obufs;
    m_module.collect_res_in_fanout_by_port_type(extclk[0], DEV_ELEMENT_OBUF_RE, 5, obufs, DEV_ELEMENT_IO_OBUF,
                                                DB_IPORT_OBUF_IN);
    // External clock 0 reaches pad 0 of cluster 1.
    const uint32_t obuf = m_gen6.obuf_gid(0, 0, {1, 0});
    // The indexes cross here: clock 0 ends at cluster 1, whereas reference input 1 came from
    // cluster 1. An expectation that simply reuses the pin index as the cluster index would be
    // wrong.
    ASSERT_EQ(obufs.size(), 1u);
    EXPECT_EQ(m_module.get_block_gid_from_re_gid(obufs[0], DEV_ELEMENT_IO_OBUF), obuf);
}

} // namespace
