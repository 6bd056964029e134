// The TB IO96 configuration creator: one configuration per block instance of its type with its
// "UID", "MPFE_RELATION" on the two PIO instances above an MPFE, the run's atom cache built once
// per run, and the creator's settings flags.
#include "load_time_reads.h"

#include <u2b2_ioss_tb_io96_config_creator_module.h>

#include <dbcm/dbcm_chip.h>
#include <msg/msg_internal_error.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_generic.h>
#include <u2b2/u2b2_netlist.h>
#include <zsym/zsym.h>

#include <sim/configuration_run.h>
#include <sim/device.h>
#include <sim/devices/tb_io96.h>
#include <sim/journal.h>
#include <sim/netlist_builder.h>
#include <sim/settings.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using CREATOR = U2B2_TB_IO96_CONFIG_CREATOR_MODULE;
using BCM_SYMBOL = CREATOR::BCM_SYMBOL;

// Builds the symbol in namespace 1, the same one the tests use for instance names, block types and
// property keys, so results can be compared as symbols rather than as text.
BCM_SYMBOL bcm(const char* text) { return BCM_SYMBOL(ZSYM::use(1, text)); }

const ZSYM k_uid = ZSYM::use(1, "UID");
const ZSYM k_mpfe_relation = ZSYM::use(1, "MPFE_RELATION");

// The text of a property of a configuration, "" when it has none.
std::string property(const U2B2_CONFIG& config, const ZSYM& name)
{
    // Checks for presence first, so an absent property and one with empty text both come back as
    // "". Tests that must tell the two apart ask has_symbol themselves.
    return config.properties().has_symbol(name) ? config.properties().get_symbol(name).name() : "";
}

// create_configs on every intent instance of the device (the nodes directly below the root),
// then on the root itself, which is of no creator's type.
void create_all(CREATOR& creator, const sim::tb_io96_device& device, U2B2_CFG_DB& db)
{
    // The list is passed unfiltered because selecting by block type is the creator's own job.
    // Configurations enter db in the order of instances(), which tests comparing by index or as a
    // vector rely on.
    for (const sim::tb_io96_instance& instance : device.instances())
        creator.create_configs(&device.config_model(), instance.node, &db);
    creator.create_configs(&device.config_model(), device.config_model().get_tree().get_root(), &db);
}

// How many times the host's generic initialisation ran since the journal was reset.
size_t generic_initializations()
{
    // Counts journal entries whose text starts with the step's name. rfind with position 0 can
    // match at the very beginning and nowhere else, so an event merely mentioning the name further
    // on is not counted.
    const std::vector<std::string> events = sim::journal().events_of("generic");
    return size_t(std::count_if(events.begin(), events.end(), [](const std::string& e) {
        return e.rfind("initialize_serial_data", 0) == 0;
    }));
}

// Counts reads since the last journal reset. SetUp resets the journal, so reads made while the
// library was loading are not included; those are kept separately by load_time_reads().
size_t reads_of(const std::string& key)
{
    return size_t(std::count_if(sim::journal().settings.begin(), sim::journal().settings.end(),
                                [&](const sim::setting_read& r) { return r.key == key; }));
}

// Shared by the tests that drive a creator directly. Current device, registered facts, settings
// and journal live outside the fixture object, so they have to be put back explicitly between
// tests.
class TbIo96CreatorTest : public ::testing::Test {
protected:
    void SetUp() override { sim::journal().reset(); }
    void TearDown() override
    {
        // Undone here as well as in the test that turns it on, because a fatal assertion leaves
        // the test body early and the refusal would otherwise carry over into later tests.
        sim::generic_refuse_serial_data(false);
        sim::configuration_reset();
        sim::settings_clear();
        sim::set_current_device(nullptr);
        sim::clear_device_facts();
        sim::journal().reset();
    }
    // An entry with no netlist behind it. It is enough for tests about the MPFE decision, the
    // settings reads and the initialised state, none of which needs atoms in the cache.
    CDB_CHIP_DB_ENTRY_WRAPPER m_no_design{nullptr, nullptr, nullptr};
};

// One device to ask about and the instance names expected to carry a relation. Where both names
// are given, the tile C instance is the bank just before the tile AB one in row 1.
struct MPFE_CASE {
    int device;
    int base_device;            // 0: none
    const char* above_tileab;   // "" when no instance is above tile AB
    const char* above_tilec;
};

// The configuration model stays the same for all cases; what changes is the device and base device
// reported by the current device. A difference in the marked instances can therefore come only
// from the MPFE decision.
TEST_F(TbIo96CreatorTest, OnlyThePioInstancesAboveTheMpfeTilesGetTheirRelation)
{
    const MPFE_CASE cases[] = {
        {340, 0, "pio_1_5", "pio_1_4"},
        {341, 0, "pio_1_5", "pio_1_4"},
        {432, 0, "pio_1_3", "pio_1_2"},
        {433, 0, "pio_1_3", "pio_1_2"},
        {490, 0, "pio_1_2", "pio_1_1"},
        {509, 0, "pio_1_1", "pio_1_0"},
        {599, 0, "pio_1_3", "pio_1_2"},
        {618, 0, "pio_1_3", "pio_1_2"},
        {590, 0, "", ""},          // known to have no MPFE
        {700, 0, "", ""},          // not in the table
        {700, 432, "pio_1_3", "pio_1_2"},   // a variant behaves as its base device
        {701, 509, "pio_1_1", "pio_1_0"},
        {702, 590, "", ""},
        {509, 590, "", ""},        // the base device is asked in the device's place
    };
    // A small configuration model with every bank the cases name: two rows of six banks, each
    // a block of the creator's type without sub-blocks, and an eSRAM block. The current device
    // gives the device and base device asked.
    DBCM_DEVICE model(ZSYM::use(1, "tb_io96_die"));
    // Holds the twelve banks first, then two nodes the creator has to pass over. The tree is built
    // once and shared by the cases, since creating configurations takes the model as input and
    // writes to db.
    std::vector<int> nodes;
    for (int row = 0; row < 2; ++row)
        for (int bank = 0; bank < 6; ++bank)
            nodes.push_back(sim::dbcm_add_block(model, 0, "tbio96fs_wr",
                                                "pio_" + std::to_string(row) + "_" + std::to_string(bank)));
    nodes.push_back(sim::dbcm_add_block(model, 0, "tbesram_bf", "esram_0"));
    nodes.push_back(model.get_tree().get_root());

    for (const MPFE_CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.device) + " base " + std::to_string(c.base_device));
        // Starts each case without registered facts, so the answer comes from the current device
        // set up just below. The scope is declared after the device and so ends before the device
        // is destroyed.
        sim::clear_device_facts();
        sim::device current;
        current.facts = {.family = 29, .device = c.device, .base_device = c.base_device};
        const sim::current_device_scope scope(current);

        CREATOR creator(bcm("tbio96fs_wr"));
        // Has to come before create_configs, since this is where the relation's instance names are
        // decided. The creator is new in each case because a second initialisation without a
        // cleanup does nothing, and a shared one would keep the answer for device 340.
        creator.initialize_serial_data(&m_no_design);
        U2B2_CFG_DB db;
        for (int node : nodes)
            creator.create_configs(&model, node, &db);

        // The twelve banks are of the creator's type; the eSRAM and root nodes are not.
        ASSERT_EQ(db.size(), 12u);
        // Collects just the banks that have the property, so comparing whole maps also proves that
        // the remaining banks have none. Device 700 with base 432 must give pio_1_3 as
        // ABOVE_TILEAB and pio_1_2 as ABOVE_TILEC, and nothing else.
        std::map<std::string, std::string> relations;
        for (const U2B2_CONFIG* config : db.get_configs()) {
            const std::string name = config->get_symbol().name();
            EXPECT_EQ(property(*config, k_uid), name);
            if (config->properties().has_symbol(k_mpfe_relation))
                relations[name] = property(*config, k_mpfe_relation);
        }
        std::map<std::string, std::string> expected;
        // An empty name adds no entry. For a device without an MPFE, such as 590, the expected map
        // stays empty and the comparison requires that no bank is marked.
        if (*c.above_tileab != '\0')
            expected[c.above_tileab] = "ABOVE_TILEAB";
        if (*c.above_tilec != '\0')
            expected[c.above_tilec] = "ABOVE_TILEC";
        EXPECT_EQ(relations, expected);
    }
}

// Checks a configuration from three sides: its place in the database, its identity (node, block
// type, device and UID), and the child configurations built beneath it.
TEST_F(TbIo96CreatorTest, EveryConfigurationIsTheWholeBlockOfItsInstance)
{
    // Two rows of two banks are enough here, because on device 509 both marked instances, pio_1_0
    // and pio_1_1, are among them.
    const sim::tb_io96_device device({.device = 509, .rows = 2, .banks_per_row = 2});
    const sim::current_device_scope scope(device);
    device.register_facts();
    CREATOR creator(bcm("tbio96fs_wr"));
    creator.initialize_serial_data(&m_no_design);
    U2B2_CFG_DB db;
    create_all(creator, device, db);

    // Fatal on purpose: the loop below runs to db.size() and indexes the four-element names array
    // with the same counter. The count is 2 x 2 banks, with the eSRAM instance left out.
    ASSERT_EQ(db.size(), 4u);
    const char* names[] = {"pio_0_0", "pio_0_1", "pio_1_0", "pio_1_1"};
    const DBCM_TREE& tree = device.config_model().get_tree();
    for (size_t i = 0; i < db.size(); ++i) {
        SCOPED_TRACE(names[i]);
        // The same object must be reachable by position and by name, so the pointers are compared
        // rather than the contents.
        const U2B2_CONFIG* config = db.get_configs()[i];
        EXPECT_EQ(db.get_config(ZSYM::use(1, names[i])), config);
        const int node = device.instance(names[i]).node;
        EXPECT_EQ(config->get_bcm_block_id(), node);
        EXPECT_EQ(config->get_block().sym(), ZSYM::use(1, "tbio96fs_wr"));
        EXPECT_EQ(config->get_type(), ZSYM::use(1, "tbio96fs_wr"));
        EXPECT_EQ(config->get_device(), &device.config_model());
        EXPECT_EQ(property(*config, k_uid), names[i]);
        // The sub-blocks are child configurations.
        EXPECT_EQ(config->get_children().size(), tree.get_children(node).size());
        // Follows the path one level per element and must land on the node that the device model
        // finds for the slash-separated form of that path. This shows that the hierarchy goes
        // deeper than the direct children.
        const U2B2_CONFIG* iossm = config->get_descendant({"x0", "tbio96_core_inst", "iossm_inst"});
        ASSERT_NE(iossm, nullptr);
        EXPECT_EQ(iossm->get_bcm_block_id(), device.node(names[i], "x0/tbio96_core_inst/iossm_inst"));
    }
    // On 509 the instances above the MPFE tiles are pio_1_1 (tile AB) and pio_1_0 (tile C).
    EXPECT_EQ(property(*db.get_config(ZSYM::use(1, "pio_1_1")), k_mpfe_relation), "ABOVE_TILEAB");
    EXPECT_EQ(property(*db.get_config(ZSYM::use(1, "pio_1_0")), k_mpfe_relation), "ABOVE_TILEC");
    EXPECT_EQ(property(*db.get_config(ZSYM::use(1, "pio_0_0")), k_mpfe_relation), "");
    EXPECT_EQ(property(*db.get_config(ZSYM::use(1, "pio_0_1")), k_mpfe_relation), "");
}

// Runs one creator per block type over the same mixed device. An instance must appear under its
// own type and be absent from the others, and a type without instances must yield an empty
// database rather than an error.
TEST_F(TbIo96CreatorTest, EachCreatorMakesOnlyTheInstancesOfItsBlockType)
{
    // Device 509: pio_1_1 lies above tile AB whatever its block type.
    const sim::tb_io96_device device(
        {.device = 509, .bank_types = {{"pio_1_1", "tbio96pls_lt_wr"}, {"pio_0_1", "tbio96pls_wr"}}});
    const sim::current_device_scope scope(device);
    device.register_facts();

    struct ROW {
        const char* block;
        std::vector<std::string> instances;
    };
    // With two of the twelve banks given other types, ten remain for tbio96fs_wr. pio_0_1 has type
    // tbio96pls_wr, which has no row here, so it is checked through its absence from the lists.
    const ROW rows[] = {
        {"tbio96fs_wr", {"pio_0_0", "pio_0_2", "pio_0_3", "pio_0_4", "pio_0_5", "pio_1_0", "pio_1_2", "pio_1_3",
                         "pio_1_4", "pio_1_5"}},
        {"tbio96pls_lt_wr", {"pio_1_1"}},
        {"tbesram_bf", {"esram_0"}},
        {"tbciopio_top", {"ciopio_0"}},
        {"tbio96tb5fs_rt_wr", {}},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.block);
        CREATOR creator(bcm(row.block));
        creator.initialize_serial_data(&m_no_design);
        U2B2_CFG_DB db;
        create_all(creator, device, db);
        std::vector<std::string> made;
        for (const U2B2_CONFIG* config : db.get_configs()) {
            made.push_back(config->get_symbol().name());
            EXPECT_EQ(config->get_block().sym(), ZSYM::use(1, row.block));
            EXPECT_EQ(property(*config, k_uid), made.back());
        }
        // Compares vectors, so the order counts too: configurations must come out in the order in
        // which the device lists its instances.
        EXPECT_EQ(made, row.instances);
    }
    // The tile-AB instance of another block type still gets its relation.
    CREATOR pls(bcm("tbio96pls_lt_wr"));
    pls.initialize_serial_data(&m_no_design);
    U2B2_CFG_DB db;
    pls.create_configs(&device.config_model(), device.instance("pio_1_1").node, &db);
    ASSERT_EQ(db.size(), 1u);
    EXPECT_EQ(property(*db.get_configs()[0], k_mpfe_relation), "ABOVE_TILEAB");
}

// Offers three kinds of mismatch: an instance of another type, a sub-block inside a bank of the
// right type, and the root. The second shows that the node's own type decides, not that of a block
// above it.
TEST_F(TbIo96CreatorTest, ANodeOfAnotherTypeAddsNothing)
{
    const sim::tb_io96_device device({.device = 509, .rows = 2, .banks_per_row = 2});
    const sim::current_device_scope scope(device);
    device.register_facts();
    CREATOR creator(bcm("tbio96fs_wr"));
    creator.initialize_serial_data(&m_no_design);
    U2B2_CFG_DB db;
    const DBCM_DEVICE& model = device.config_model();
    creator.create_configs(&model, device.instance("esram_0").node, &db);
    creator.create_configs(&model, device.node("pio_1_1", "x0/tbio96_core_inst"), &db);
    creator.create_configs(&model, model.get_tree().get_root(), &db);
    EXPECT_EQ(db.size(), 0u);
}

TEST_F(TbIo96CreatorTest, ConfigurationsCreatedBeforeTheSerialDataCarryNoRelation)
{
    const sim::tb_io96_device device({.device = 509});
    const sim::current_device_scope scope(device);
    device.register_facts();
    CREATOR creator(bcm("tbio96fs_wr"));
    U2B2_CFG_DB before;
    // Works without serial data because the UID comes from the instance itself. The MPFE decision
    // is still in its initial state, so even the two instances that device 509 would mark get no
    // relation.
    creator.create_configs(&device.config_model(), device.instance("pio_1_1").node, &before);
    creator.create_configs(&device.config_model(), device.instance("pio_1_0").node, &before);
    ASSERT_EQ(before.size(), 2u);
    for (const U2B2_CONFIG* config : before.get_configs()) {
        EXPECT_FALSE(config->properties().has_symbol(k_mpfe_relation));
        EXPECT_EQ(property(*config, k_uid), config->get_symbol().name());
    }
    // From here on the creator knows the two instance names. pio_1_1 is created again into a
    // separate database, so the result does not depend on the unmarked configuration made earlier.
    creator.initialize_serial_data(&m_no_design);
    U2B2_CFG_DB after;
    creator.create_configs(&device.config_model(), device.instance("pio_1_1").node, &after);
    EXPECT_EQ(property(*after.get_configs().at(0), k_mpfe_relation), "ABOVE_TILEAB");
}

// The overload taking an intent instance raises an internal error instead of creating anything.
// Callers have to use the form that takes a device and a node.
TEST_F(TbIo96CreatorTest, TheIntentInstanceFormIsUnimplemented)
{
    CREATOR creator(bcm("tbio96fs_wr"));
    U2B2_CFG_DB db;
    const DBCM_INTENT_INSTANCE instance(1, ZSYM::use(1, "pio_0_0"));
    try {
        creator.create_configs(&instance, &db);
        // Reached when the call returns normally. FAIL ends the test at once, so the check of the
        // empty database below runs only after the expected exception was caught.
        FAIL() << "no internal error";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.text(), "UNIMPLEMENTED");
        EXPECT_EQ(e.tag(), "U2B2_IOSS");
        EXPECT_EQ(e.source(), "db/u2b2_ioss/u2b2_ioss_tb_io96_config_creator_module");
    }
    EXPECT_EQ(db.size(), 0u);
}

// Tells a full initialisation from a skipped one by two counters, the host's generic step and the
// read of the settings key. Both accumulate from SetUp, so they go 1, 1 after the repeated call,
// and 2 after cleanup and a new call.
TEST_F(TbIo96CreatorTest, TheSerialDataIsBuiltOncePerRun)
{
    const sim::tb_io96_device device({.device = 509, .rows = 1, .banks_per_row = 1});
    const sim::current_device_scope scope(device);
    device.register_facts();
    CREATOR creator(bcm("tbio96fs_wr"));

    creator.initialize_serial_data(&m_no_design);
    EXPECT_EQ(generic_initializations(), 1u);
    EXPECT_TRUE(creator.is_serial_data_initialized());
    EXPECT_TRUE(creator.get_atom_database_accessor().is_initialized());
    EXPECT_EQ(reads_of("u2b2_enable_pa_dprio_clk_rpi_hack"), 1u);

    // A second call changes nothing: no generic step, no settings read.
    creator.initialize_serial_data(&m_no_design);
    EXPECT_EQ(generic_initializations(), 1u);
    EXPECT_EQ(reads_of("u2b2_enable_pa_dprio_clk_rpi_hack"), 1u);

    creator.cleanup_serial_data();
    // Cleanup must reset both the creator's own flag and the accessor. The event count stays at 1,
    // which shows that cleaning up does not run the generic step itself.
    EXPECT_FALSE(creator.is_serial_data_initialized());
    EXPECT_FALSE(creator.get_atom_database_accessor().is_initialized());
    EXPECT_EQ(generic_initializations(), 1u);

    // After the cleanup the next call runs in full again.
    creator.initialize_serial_data(&m_no_design);
    EXPECT_EQ(generic_initializations(), 2u);
    EXPECT_EQ(reads_of("u2b2_enable_pa_dprio_clk_rpi_hack"), 2u);
    EXPECT_TRUE(creator.is_serial_data_initialized());
    EXPECT_TRUE(creator.get_atom_database_accessor().is_initialized());
}

TEST_F(TbIo96CreatorTest, TheGenericStepIsAskedForTheThirteenAtomTypesOfTheBank)
{
    const sim::tb_io96_device device({.device = 341, .rows = 1, .banks_per_row = 2});
    const sim::current_device_scope scope(device);
    device.register_facts();
    // Two atoms of requested types and one logic cell that is not requested. The cell is there to
    // show that the cache filters by type instead of taking the whole netlist.
    sim::netlist_builder netlist;
    const CDB_ATOM_NODE* lane = netlist.add_atom(CDB_ATOM_IO_12_LANE_ENUM, "lane");
    const CDB_ATOM_NODE* cpa = netlist.add_atom(CDB_ATOM_CPA_ENUM, "cpa");
    netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "lut");
    // The entry refers to the bridge by address, and the bridge wraps the top of the netlist. They
    // are therefore declared in this order and stay alive for the whole test.
    U2B2_NETLIST::CDB_NETLIST bridge(netlist.top());
    CDB_CHIP_DB_ENTRY_WRAPPER entry(&bridge, nullptr, nullptr);

    CREATOR creator(bcm("tbio96fs_wr"));
    creator.initialize_serial_data(&entry);

    const U2B2_GENERIC::ATOM_DATABASE_ACCESSOR& accessor = creator.get_atom_database_accessor();
    // A set makes the comparison independent of the order in which types were requested, but it
    // would also hide a duplicate. The atom_types=13 in the journal event checked below covers the
    // number requested.
    std::set<std::string> types;
    for (const ZSYM& type : accessor.get_atom_types()) {
        EXPECT_EQ(type.get_namespace(), ZSYM::use_namespace(zsym_get_debug_string(11)));
        types.insert(type.name());
    }
    EXPECT_EQ(types, (std::set<std::string>{"IO48_PHYCLK", "IOPLL", "IO_12_LANE", "REFCLK_INPUT", "TILE_CTRL",
                                            "IO_IBUF", "IO_OBUF", "IO_PAD", "UFI", "ESRAM", "TERMINATION", "CPA",
                                            "IO_SERDES_DPA"}));
    // No block types or locations are given, so neither narrows the search. The atom types alone
    // decide what enters the cache.
    EXPECT_TRUE(accessor.get_block_types().empty());
    EXPECT_TRUE(accessor.get_locations().empty());
    EXPECT_EQ(accessor.get_tag(), "ioss");
    // The cache holds the atoms of those types only.
    std::vector<unsigned> atoms(accessor.get_atoms().begin(), accessor.get_atoms().end());
    // Ids are compared after sorting both lists, because the order inside the cache is not part of
    // what this test promises. The logic cell's id must be missing.
    std::vector<unsigned> expected = {lane->get_id(), cpa->get_id()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(atoms, expected);

    const std::vector<std::string> events = sim::journal().events_of("generic");
    // Fatal because the next check reads events[0]. It also shows that initialisation produced a
    // single generic event. Of the three atoms in the netlist, that event reports 2.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "initialize_serial_data tag=ioss flag=1 atom_types=13 block_types=0 locations=0 "
                         "accessor=new text=\"\" -> 2 atoms");
    // The register-clock namespace is there, with its empty name.
    EXPECT_FALSE(ZSYM::get(ZSYM::use_namespace("REG_CLK_DATA"), "").is_null());
}

TEST_F(TbIo96CreatorTest, NoAccessorFromTheHostIsAnInternalError)
{
    const sim::tb_io96_device device({.device = 509, .rows = 1, .banks_per_row = 1});
    const sim::current_device_scope scope(device);
    device.register_facts();
    CREATOR creator(bcm("tbio96fs_wr"));
    // Makes the host's generic step leave the accessor uninitialised. The creator must notice this
    // and raise an internal error instead of carrying on with an empty cache.
    sim::generic_refuse_serial_data(true);
    try {
        creator.initialize_serial_data(&m_no_design);
        FAIL() << "no internal error";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.text(), "this->is_initialized()");
        EXPECT_EQ(e.tag(), "U2B2_IOSS");
    }
    // A failed attempt must leave the creator as if it had not been called. If the done flag were
    // set before the check, the retry below would return early and the cache would never be built.
    EXPECT_FALSE(creator.is_serial_data_initialized());
    EXPECT_FALSE(creator.get_atom_database_accessor().is_initialized());

    // Nothing was marked done: once the host answers, the next call runs in full.
    sim::generic_refuse_serial_data(false);
    creator.initialize_serial_data(&m_no_design);
    EXPECT_TRUE(creator.is_serial_data_initialized());
    // The refused attempt reached the host too and was journalled, so the successful retry makes
    // the count 2, not 1.
    EXPECT_EQ(generic_initializations(), 2u);
}

// Changes the key between calls to show when it is read: on gives true, off without a cleanup
// leaves true, and off after a cleanup gives false.
TEST_F(TbIo96CreatorTest, TheRpiHackKeyIsReadAtEveryFullInitialisation)
{
    const sim::tb_io96_device device({.device = 341, .rows = 1, .banks_per_row = 1});
    const sim::current_device_scope scope(device);
    device.register_facts();
    CREATOR creator(bcm("tbio96fs_wr"));

    sim::settings_set("u2b2_enable_pa_dprio_clk_rpi_hack", "on");
    creator.initialize_serial_data(&m_no_design);
    EXPECT_TRUE(U2B2_IOSS_UTILS::g_pa_dprio_clk_rpi_hack_enabled);

    sim::settings_set("u2b2_enable_pa_dprio_clk_rpi_hack", "off");
    creator.initialize_serial_data(&m_no_design);
    EXPECT_TRUE(U2B2_IOSS_UTILS::g_pa_dprio_clk_rpi_hack_enabled);   // not read again

    creator.cleanup_serial_data();
    creator.initialize_serial_data(&m_no_design);
    EXPECT_FALSE(U2B2_IOSS_UTILS::g_pa_dprio_clk_rpi_hack_enabled);

    // Looks at the first recorded read of the key to check how it was asked: as an on/off question
    // with "off" as the answer when the key is not set.
    const auto& reads = sim::journal().settings;
    const auto read = std::find_if(reads.begin(), reads.end(), [](const sim::setting_read& r) {
        return r.key == "u2b2_enable_pa_dprio_clk_rpi_hack";
    });
    ASSERT_NE(read, reads.end());
    EXPECT_EQ(read->form, "is_on_default");
    EXPECT_EQ(read->default_value, "off");
}

// Calls set_mpfe_tile_usage directly on one creator, bypassing the once-per-run guard of the
// serial data. This exposes what is carried from one device to the next, which a new creator per
// device would hide.
TEST_F(TbIo96CreatorTest, ADeviceTheTableDoesNotNameLeavesTheMpfeDecisionAsItWas)
{
    const sim::tb_io96_device d509({.device = 509, .rows = 1, .banks_per_row = 1});
    const sim::tb_io96_device d700({.device = 700, .rows = 1, .banks_per_row = 1});
    const sim::tb_io96_device d590({.device = 590, .rows = 1, .banks_per_row = 1});
    CREATOR creator(bcm("tbio96fs_wr"));

    sim::set_current_device(&d700);
    // Asked first, while nothing has been decided yet, so "left as it was" means the initial
    // state: no MPFE and two null symbols.
    creator.set_mpfe_tile_usage();
    EXPECT_FALSE(creator.has_mpfe());
    EXPECT_TRUE(creator.get_pio_above_tileab().sym().is_null());
    EXPECT_TRUE(creator.get_pio_above_tilec().sym().is_null());

    sim::set_current_device(&d509);
    creator.set_mpfe_tile_usage();
    EXPECT_TRUE(creator.has_mpfe());
    EXPECT_EQ(creator.get_pio_above_tileab().sym(), ZSYM::use(1, "pio_1_1"));
    EXPECT_EQ(creator.get_pio_above_tilec().sym(), ZSYM::use(1, "pio_1_0"));

    sim::set_current_device(&d700);
    // The same unlisted device now inherits the answer for 509. A caller that switches devices on
    // one creator cannot take has_mpfe() as a statement about the current device unless the table
    // lists it.
    creator.set_mpfe_tile_usage();
    EXPECT_TRUE(creator.has_mpfe());
    EXPECT_EQ(creator.get_pio_above_tileab().sym(), ZSYM::use(1, "pio_1_1"));

    // 590 has no MPFE: the flag goes, the symbols stay.
    sim::set_current_device(&d590);
    creator.set_mpfe_tile_usage();
    // The symbols still name the instances of 509, so they mean something only while has_mpfe() is
    // true. Code that reads them has to check the flag first.
    EXPECT_FALSE(creator.has_mpfe());
    EXPECT_EQ(creator.get_pio_above_tileab().sym(), ZSYM::use(1, "pio_1_1"));
    EXPECT_EQ(creator.get_pio_above_tilec().sym(), ZSYM::use(1, "pio_1_0"));
}

TEST_F(TbIo96CreatorTest, WithoutSettingsEmptyBlocksAreNotRun)
{
    // Neither serial data nor a current device is needed: the answer comes from the flag read when
    // the library was loaded, which is off by default.
    const CREATOR creator(bcm("tbesram_bf"));
    EXPECT_FALSE(creator.run_on_empty_blocks());
}

// Without an argument the creator gets a block type of its own rather than a null symbol, and
// starts with no serial data and no MPFE decision.
TEST_F(TbIo96CreatorTest, TheDefaultCreatorServesTheLogicalLvdsTile)
{
    const CREATOR creator;
    EXPECT_EQ(creator.get_block_type().sym(), ZSYM::use(1, "io48tilelvds"));
    EXPECT_FALSE(creator.is_serial_data_initialized());
    EXPECT_FALSE(creator.has_mpfe());
}

TEST_F(TbIo96CreatorTest, TheCoordinatesOfAConfigurationAreThoseOfItsInstance)
{
    const sim::tb_io96_device device({.device = 341});
    const sim::current_device_scope scope(device);
    device.register_facts();
    CREATOR creator(bcm("tbio96fs_wr"));
    U2B2_CFG_DB db;
    // No serial data is initialised here, because the coordinates come from the instance's place
    // on the chip and not from the creator's state. The two are created out of name order, so the
    // lookup by name matters.
    creator.create_configs(&device.config_model(), device.instance("pio_1_3").node, &db);
    creator.create_configs(&device.config_model(), device.instance("pio_0_0").node, &db);
    DBCM_CHIP chip(&device.config_model());
    // Bank B of row S lies at x = 10 + 10 B, y = 10 + 20 S.
    EXPECT_EQ(U2B2_IOSS_UTILS::l_get_coords_from_config(db.get_config(ZSYM::use(1, "pio_1_3")), &chip),
              (U2B2_COORD{40, 30}));
    EXPECT_EQ(U2B2_IOSS_UTILS::l_get_coords_from_config(db.get_config(ZSYM::use(1, "pio_0_0")), &chip),
              (U2B2_COORD{10, 10}));
}

// Covers the creators as the library registers them, not one constructed by the test, so it also
// checks that a run calls initialisation, creation and cleanup in a working order.
TEST_F(TbIo96CreatorTest, InAConfigurationRunTheLibrarysCreatorsMarkTheMpfeInstances)
{
    // Device 509 with no atoms: every configuration is empty, so the run stops after grouping.
    const sim::tb_io96_device device({.device = 509});
    const sim::current_device_scope scope(device);
    device.register_facts();
    sim::netlist_builder netlist;
    const sim::configuration_result result =
        sim::configuration_run(device.config_model(), *netlist.top(), DEV_FAMILY_ENUM(29), DEV_DEVICE_ENUM(509));

    EXPECT_TRUE(result.ok);
    // The list is compared in order and includes types that have no instance on this device, so a
    // module is present in the run whether or not it finds anything to create.
    EXPECT_EQ(result.modules, (std::vector<std::string>{"tbio96fs_wr", "tbio96fs_lt_wr", "tbesram_bf",
                                                        "tbciopio_top", "tbio96pls_lt_wr", "tbio96tb5fs_rt_wr"}));
    // Twelve banks, one eSRAM and one CIOPIO instance make 14. The six creators work on one shared
    // database, so an instance claimed by two of them, or by none, would show up in this count or
    // in the relations.
    ASSERT_EQ(result.configs->size(), 14u);
    std::map<std::string, std::string> relations;
    for (const U2B2_CONFIG* config : result.configs->get_configs()) {
        EXPECT_EQ(property(*config, k_uid), config->get_symbol().name());
        if (config->properties().has_symbol(k_mpfe_relation))
            relations[config->get_symbol().name()] = property(*config, k_mpfe_relation);
    }
    EXPECT_EQ(relations, (std::map<std::string, std::string>{{"pio_1_1", "ABOVE_TILEAB"}, {"pio_1_0", "ABOVE_TILEC"}}));
    // Each creator built its serial data once, and every configuration was skipped as empty.
    EXPECT_EQ(generic_initializations(), 6u);
    // The skip events must number 14, the same as the configurations, so none was silently dropped
    // or processed further. Cleanup is checked on one module, where it must happen exactly once.
    const std::vector<std::string> events = sim::journal().events_of("config");
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const std::string& e) { return e.find(" skip empty ") != std::string::npos; }),
              14);
    EXPECT_EQ(std::count(events.begin(), events.end(), "tbesram_bf cleanup_serial_data"), 1);
}

// The creator's load-time flags: key, default and the flag.
struct FLAG_ROW {
    const char* key;
    bool default_value;
    // A pointer, so a check sees the flag's value at that moment and not a copy taken when the
    // table was built.
    const bool* flag;
};

// The order of the rows is itself under test: it must match the order in which the keys are read
// at load. A new load-time flag belongs at the position where it is read.
const FLAG_ROW k_flags[] = {
    {"u2b2_ioss_io96_verbose_debug", false, &U2B2_IOSS_UTILS::s_verbose_debug_mode},
    {"u2b2_ioss_tb_io96_config_creator_run_on_empty", false,
     &U2B2_IOSS_UTILS::s_u2b2_ioss_tb_io96_config_creator_run_on_empty},
    {"u2b2_ioss_tb_io96_config_creator_assume_dprio_lcell_tie_off", true,
     &U2B2_IOSS_UTILS::s_u2b2_ioss_tb_io96_config_creator_assume_dprio_lcell_tie_off},
};

TEST(TbIo96CreatorLoadTimeFlags, EachKeyIsReadOnceAtLoadWithItsDefaultInTableOrder)
{
    // Taken from the record kept for load time and not from sim::journal(), which the fixture
    // tests reset and which would no longer hold these reads.
    const std::vector<sim::setting_read>& reads = padweave_test::load_time_reads();
    // Adds one entry for each read that matches a row. A key read twice would give a fourth entry
    // and a key not read would leave two, so the single comparison below covers number and order
    // together.
    std::vector<std::string> order;
    for (const sim::setting_read& r : reads)
        for (const FLAG_ROW& row : k_flags)
            if (r.key == row.key)
                order.push_back(r.key);
    EXPECT_EQ(order, (std::vector<std::string>{k_flags[0].key, k_flags[1].key, k_flags[2].key}));
    for (const FLAG_ROW& row : k_flags) {
        SCOPED_TRACE(row.key);
        const auto read = std::find_if(reads.begin(), reads.end(), [&](const sim::setting_read& r) {
            return r.key == row.key;
        });
        ASSERT_NE(read, reads.end());
        EXPECT_EQ(read->form, "is_on_default");
        EXPECT_EQ(read->default_value, row.default_value ? "on" : "off");
        // This program sets none of the keys before loading, so each flag must equal its default.
        EXPECT_EQ(*row.flag, row.default_value);
    }
    // The programmable-inversion key is read by the serial data, not at load.
    EXPECT_TRUE(std::none_of(reads.begin(), reads.end(), [](const sim::setting_read& r) {
        return r.key == "u2b2_enable_pa_dprio_clk_rpi_hack";
    }));
}

// Sets both keys to the opposite of their defaults. The flags must not move, and a creator
// constructed afterwards must still answer from the value read at load.
TEST(TbIo96CreatorLoadTimeFlags, ASettingChangedAfterLoadDoesNotReachTheFlags)
{
    sim::settings_set("u2b2_ioss_tb_io96_config_creator_run_on_empty", "on");
    sim::settings_set("u2b2_ioss_tb_io96_config_creator_assume_dprio_lcell_tie_off", "off");
    EXPECT_FALSE(U2B2_IOSS_UTILS::s_u2b2_ioss_tb_io96_config_creator_run_on_empty);
    EXPECT_TRUE(U2B2_IOSS_UTILS::s_u2b2_ioss_tb_io96_config_creator_assume_dprio_lcell_tie_off);
    EXPECT_FALSE(U2B2_TB_IO96_CONFIG_CREATOR_MODULE(bcm("tbio96fs_wr")).run_on_empty_blocks());
    // This test has no fixture to restore the settings, so it does so itself. The checks above are
    // non-fatal, so this line is reached even when one of them fails.
    sim::settings_clear();
}

} // namespace
