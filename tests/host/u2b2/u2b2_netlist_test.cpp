/*
 * Drives the netlist view, a configuration's atom lookup and the generic configuration steps over
 * a small simulated netlist: a pad, an input buffer and an output buffer. The fixture builds the
 * atoms and one connection, and the tests read them back through the view, some after adding
 * placements or a device tree. Placements and forced results are set through sim calls rather than
 * on the view, so the fixture resets the configuration state before and after a test. Tests that
 * compare journal events reset the journal first, because they compare the whole list.
 */
#include "u2b2_test_support.h"

#include <dsym/dsym.h>
#include <u2b2/u2b2_generic.h>
#include <u2b2/u2b2_module.h>

#include "sim/configuration_run.h"
#include "sim/journal.h"
#include "sim/netlist_builder.h"

#include <gtest/gtest.h>

namespace {

using u2b2_test::bcm;
using u2b2_test::internal_error_text;

// Members are initialised in the order declared, so b must stay first: the atoms come from it and
// view is built on its top. The atom pointers are plain pointers that the fixture does not delete.
// The pad is left unconnected; the one connection runs from ibuf to obuf.
struct netlist_fixture {
    sim::netlist_builder b;
    CDB_ATOM_NODE* pad = b.add_atom(CDB_ATOM_IO_PAD_ENUM, "pad");
    CDB_ATOM_NODE* ibuf = b.add_atom(CDB_ATOM_IO_IBUF_ENUM, "ibuf");
    CDB_ATOM_NODE* obuf = b.add_atom(CDB_ATOM_IO_OBUF_ENUM, "obuf");
    CDB_ATOM_ITERM* obuf_in = b.connect(ibuf, DB_OPORT_BUF_OUT, 0, obuf, DB_IPORT_OBUF_IN, 0);
    U2B2_NETLIST::CDB_NETLIST view{b.top()};

    // The member initialisers have run by now, so this reset happens with the netlist already
    // built and must leave its atoms and connection in place.
    netlist_fixture() { sim::configuration_reset(); }
    ~netlist_fixture() { sim::configuration_reset(); }
};

TEST(U2b2Netlist, NodesOfAtomsAreOwnedByThePointer)
{
    netlist_fixture f;
    U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::NODE> node = f.view.get_node(f.obuf->get_id());
    ASSERT_TRUE(node);
    EXPECT_TRUE(node.is_owned());
    EXPECT_EQ(node->get_atom(), f.obuf);
    EXPECT_EQ(node->get_id(), f.obuf->get_id());
    EXPECT_EQ(node->get_basic_type(), ZSYM::use(ZSYM_NS_BASIC_TYPE, "IO_OBUF"));
    EXPECT_EQ(node->get_atom_type(), ZSYM::use(ZSYM_NS_ATOM_TYPE, "IO_OBUF"));
    // An id without an atom gives an empty pointer, not an error.
    EXPECT_FALSE(f.view.get_node(9999));

    U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> atom_node =
        f.view.get_atom_netlist()->get_node(f.ibuf->get_id());
    ASSERT_TRUE(atom_node);
    EXPECT_EQ(atom_node->get_basic_type(), ZSYM::use(ZSYM_NS_BASIC_TYPE, "IO_IBUF"));
    // The odd start value shows that a failed lookup leaves the output untouched; with 0 an
    // overwrite could go unnoticed.
    int value = -7;
    EXPECT_FALSE(atom_node->get_enum_data(CGA_ENUM_DATA_ENUM(41), &value));   // no such parameter on the atom
    EXPECT_EQ(value, -7);

    // Moving hands the ownership over; the moved-from pointer owns nothing.
    U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::NODE> moved = std::move(node);
    EXPECT_TRUE(moved.is_owned());
    EXPECT_FALSE(node);
}

TEST(U2b2Netlist, TerminalsBySymbolWithConnectionAndInversion)
{
    netlist_fixture f;
    U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::NODE> node = f.view.get_node(f.obuf->get_id());
    const ZSYM obuf_in = dsym_enum_to_symbol(DB_IPORT_OBUF_IN);
    // A terminal is found by port symbol and index together, so the port enum is turned into its
    // symbol first.
    U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ITERM> term = node->get_iterm(obuf_in, 0);
    ASSERT_TRUE(term);
    EXPECT_EQ(term->get_cdb_iterm(), f.obuf_in);
    EXPECT_EQ(term->get_port_symbol(), obuf_in);
    EXPECT_EQ(term->get_port_type(), DB_IPORT_OBUF_IN);
    EXPECT_EQ(term->get_port_index(), 0);
    EXPECT_TRUE(term->is_connected());
    EXPECT_FALSE(U2B2_CONFIG_CREATOR_MODULE::is_iterm_inverted(node, term));
    // node and term were fetched before this change, yet the next check sees it: the inversion is
    // read at the time of the call, not kept from when the wrappers were made.
    sim::set_iterm_inverted(f.obuf_in, true);
    EXPECT_TRUE(U2B2_CONFIG_CREATOR_MODULE::is_iterm_inverted(node, term));
    // The port exists but has nothing at index 5, which gives an empty pointer.
    EXPECT_FALSE(node->get_iterm(obuf_in, 5));

    size_t walked = 0;
    for (auto it = node->get_iterms(); it->valid(); it->next()) {
        EXPECT_EQ(it->get()->get_cdb_iterm(), f.obuf->iterms()[walked]);
        ++walked;
    }
    // The loop compares only the terminals it reaches, so this count is what catches a walk that
    // ends too early.
    EXPECT_EQ(walked, f.obuf->iterms().size());
}

TEST(U2b2Netlist, PlacementsComeFromWhatThePlacementLeft)
{
    netlist_fixture f;
    // An unplaced atom is a normal case: it answers with a null symbol, an invalid location and an
    // empty path.
    EXPECT_TRUE(f.view.get_location_group_symbol(f.ibuf->get_id()).is_null());
    EXPECT_FALSE(f.view.get_location(f.ibuf->get_id()).is_valid());
    EXPECT_EQ(U2B2_GENERIC::UTILS::get_blc_instance_path(f.ibuf->get_id()), "");
    // The placement is set after the view was built and already queried, so the lookups below must
    // read the current state. The instance path is asked for by atom id alone, without the view.
    sim::set_atom_placement(f.ibuf->get_id(), "IO96FS_WR", 42, "X0/TBIO96_CORE_INST/TBIO48TILE_TOP/X3__U1_0__X0");
    EXPECT_EQ(f.view.get_location_group_symbol(f.ibuf->get_id()), ZSYM::use(ZSYM_NS_LOCATION_ELEMENT, "IO96FS_WR"));
    EXPECT_EQ(f.view.get_location(f.ibuf->get_id()).gid, 42u);
    EXPECT_EQ(U2B2_GENERIC::UTILS::get_blc_instance_path(f.ibuf->get_id()),
              "X0/TBIO96_CORE_INST/TBIO48TILE_TOP/X3__U1_0__X0");
}

TEST(U2b2Config, AtomsOfATypeThroughTheNetlistView)
{
    netlist_fixture f;
    DBCM_DEVICE device(bcm("die"));
    // The returned number is the block's node in the device tree, used below to fetch its branch.
    const int bank = sim::dbcm_add_block(device, 0, "io96", "bank");
    U2B2_CFG_DB db(&f.view);
    auto* config = new U2B2_CONFIG(ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>("io96"), bcm("io96"), &device);
    config->create_hier_config(device.get_tree().get_branch(bank));
    db.add_config(bcm("bank"), config, false);
    // The constructor was given no netlist; the configuration gets it by being added to db, whose
    // view then resolves atom ids to types.
    EXPECT_EQ(config->get_netlist(), &f.view);
    // Only ids are filed, with obuf first, so finding ibuf below depends on its type and not on
    // its position.
    config->add_atom(f.obuf->get_id());
    config->add_atom(f.ibuf->get_id());
    EXPECT_TRUE(config->has_atom_of_type(ZSYM::use(ZSYM_NS_BASIC_TYPE, "IO_OBUF")));
    EXPECT_EQ(config->get_atom_of_type(ZSYM::use(ZSYM_NS_BASIC_TYPE, "IO_IBUF")), f.ibuf);
    EXPECT_FALSE(config->has_atom_of_type(ZSYM::use(ZSYM_NS_BASIC_TYPE, "IO_PAD")));   // the pad is not filed here
}

TEST(U2b2Generic, SerialDataCachesTheAtomsOfTheTypesAsked)
{
    netlist_fixture f;
    // Chip and port map may be null here, since this step works from the netlist alone.
    CDB_CHIP_DB_ENTRY_WRAPPER entry(&f.view, nullptr, nullptr);
    const std::unordered_set<ZSYM> types = {ZSYM::use(ZSYM_NS_BASIC_TYPE, "IO_IBUF"),
                                            ZSYM::use(ZSYM_NS_BASIC_TYPE, "IO_PAD")};
    sim::journal().reset();
    std::optional<U2B2_GENERIC::ATOM_DATABASE_ACCESSOR> accessor =
        U2B2_GENERIC::initialize_serial_data(&entry, types, {}, {}, true, "ioss", {}, "");
    ASSERT_TRUE(accessor);
    EXPECT_TRUE(accessor->is_initialized());
    EXPECT_EQ(accessor->get_tag(), "ioss");
    EXPECT_TRUE(accessor->has_atom(f.pad->get_id()));
    EXPECT_TRUE(accessor->has_atom(f.ibuf->get_id()));
    EXPECT_FALSE(accessor->has_atom(f.obuf->get_id()));
    // The two atoms counted are the pad and ibuf; obuf is of a type not asked for. The event says
    // accessor=new because the call passed no accessor to fill.
    EXPECT_EQ(sim::journal().events_of("generic"),
              (std::vector<std::string>{"initialize_serial_data tag=ioss flag=1 atom_types=2 block_types=0 locations=0 "
                                        "accessor=new text=\"\" -> 2 atoms"}));

    // Moved, the accessor keeps its atoms; cleared, it is empty again.
    U2B2_GENERIC::ATOM_DATABASE_ACCESSOR kept = std::move(*accessor);
    EXPECT_TRUE(kept.has_atom(f.pad->get_id()));
    kept.clear();
    EXPECT_FALSE(kept.is_initialized());
    EXPECT_TRUE(kept.get_atoms().empty());

    // Given an accessor, the step fills it and answers none.
    U2B2_GENERIC::ATOM_DATABASE_ACCESSOR given;
    EXPECT_FALSE(U2B2_GENERIC::initialize_serial_data(&entry, types, {}, {}, false, "cdfi",
                                                      boost::optional<U2B2_GENERIC::ATOM_DATABASE_ACCESSOR&>(given), ""));
    EXPECT_TRUE(given.is_initialized());
    EXPECT_EQ(given.get_atoms().size(), 2u);

    // A host that refuses gives no accessor.
    sim::generic_refuse_serial_data(true);
    // This is the same empty result as with a given accessor, so a caller that passes its own must
    // look at is_initialized() to tell success from refusal.
    EXPECT_FALSE(U2B2_GENERIC::initialize_serial_data(&entry, types, {}, {}, true, "ioss", {}, ""));
}

TEST(U2b2Generic, StepsAreRecorded)
{
    netlist_fixture f;
    DBCM_DEVICE device(bcm("die"));
    const int bank = sim::dbcm_add_block(device, 0, "io96", "bank");
    // A block of another type gives create_configs a node to pass over; without it the count of
    // one configuration below would prove less.
    sim::dbcm_add_block(device, 0, "other", "elsewhere");
    // Location 9 ties the two sides together: the bank holds it and ibuf is placed on it, so
    // grouping can lead from the atom to the bank's configuration.
    device.add_location(DBCM_LOCATION{9}, bank);
    sim::set_atom_placement(f.ibuf->get_id(), "IO96", 9, "");
    DBCM_CHIP chip(&device);
    U2B2_CFG_DB db(&f.view);
    U2B2_PORT_MAP_DB port_map;
    CDB_CHIP_DB_ENTRY_WRAPPER entry(&f.view, &chip, &port_map);
    std::optional<U2B2_GENERIC::ATOM_DATABASE_ACCESSOR> accessor = U2B2_GENERIC::initialize_serial_data(
        &entry, {ZSYM::use(ZSYM_NS_BASIC_TYPE, "IO_IBUF")}, {bcm("io96")}, {}, false, "cdfi", {}, "");
    ASSERT_TRUE(accessor);
    // The reset comes after the accessor is made, which keeps the event of initialize_serial_data
    // out of the list compared at the end.
    sim::journal().reset();

    // create_configs makes the configuration of a node of the block; another node makes none.
    for (int id = 0; id < device.get_tree().size(); ++id)
        U2B2_GENERIC::create_configs(&device, id, &db, ZSYM::use(ZSYM::use_namespace("BCM"), "io96"), *accessor);
    ASSERT_EQ(db.size(), 1u);
    // The configuration carries the block's instance name, "bank", not its type "io96". It has to
    // exist before group_atoms, which files atoms into configurations already in db.
    U2B2_CONFIG* config = db.get_config(bcm("bank"));
    ASSERT_NE(config, nullptr);
    // Both atoms are offered but only ibuf is filed: obuf has no placement and is not among the
    // accessor's atoms.
    U2B2_ATOM_ID_SET atoms;
    atoms.insert(f.ibuf->get_id());
    atoms.insert(f.obuf->get_id());
    U2B2_GENERIC::group_atoms(&atoms, &f.view, &device, &db, *accessor);
    EXPECT_EQ(std::vector<unsigned>(config->get_atoms().begin(), config->get_atoms().end()),
              (std::vector<unsigned>{f.ibuf->get_id()}));

    // The generic parameter lets one predicate serve whatever pointer type a step passes. One
    // predicate of translate takes a reference instead and so needs its own lambda.
    const auto never = [](const auto*) { return false; };
    U2B2_GENERIC::port_map_top_level(&port_map, config, &chip, *accessor, never, never, never, never, never, never, never, false);
    U2B2_GENERIC::port_map_timing(&port_map, config, &chip, *accessor, never, never, never, never, never, false);
    U2B2_GENERIC::register_map(&port_map, config, &chip, *accessor);
    U2B2_GENERIC::rpi_map(&port_map, config, &chip, &entry, never, never);
    EXPECT_TRUE(U2B2_GENERIC::translate(config, &chip, *accessor, {}, nullptr, never,
                                        [](const DBCM_INSTANCE&) { return false; }, never));
    U2B2_GENERIC::set_shared_mux_group(config, &chip, *accessor);
    EXPECT_TRUE(U2B2_GENERIC::run_constra(config, &chip, true));
    // Until this call run_constra answers true; the journal below shows the flag and the answer
    // separately.
    sim::generic_set_run_constra_result(false);
    EXPECT_FALSE(U2B2_GENERIC::run_constra(config, &chip, false));
    // Events stand in call order. create_configs ran for each tree node but appears once, because
    // a node that makes no configuration leaves no event.
    EXPECT_EQ(sim::journal().events_of("generic"),
              (std::vector<std::string>{"create_configs bank", "group_atoms 1 atoms filed", "port_map_top_level bank",
                                        "port_map_timing bank", "register_map bank", "rpi_map bank",
                                        "translate bank atom_types=0", "set_shared_mux_group bank",
                                        "run_constra bank flag=1 = true", "run_constra bank flag=0 = false"}));
    // With these arguments the steps are recorded but add nothing to the port map or the chip.
    EXPECT_TRUE(port_map.empty());
    EXPECT_TRUE(chip.is_empty());
}

} // namespace
