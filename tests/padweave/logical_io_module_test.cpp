// The logical LVDS I/O module: its registrar, the translator's group_atoms and translate, the
// creator's configurations and block walker, and the programmable inversions of inverted inputs.
#include <u2b2_ioss_logical_io_config_creator_module.h>
#include <u2b2_ioss_logical_io_translator_module.h>
#include <u2b2_ioss_zsym_auto.h>

#include <cdb/cdb_atom_node.h>
#include <dbcm/dbcm_chip.h>
#include <dsym/dsym.h>
#include <gen/host_header_tag.h>
#include <u2b2/u2b2_blc_walker.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_module.h>
#include <u2b2/u2b2_netlist.h>
#include <u2b2/u2b2_port_map.h>
#include <zsym/zsym.h>

#include <sim/configuration_run.h>
#include <sim/device.h>
#include <sim/journal.h>
#include <sim/netlist_builder.h>
#include <sim/re_network_tracer.h>

#include <gtest/gtest.h>
#include <test_support.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

// Builds small simulated devices, chip models and netlists, runs the logical LVDS I/O module on
// them and compares the resulting configurations, debug output, internal errors and inversion
// bits. Data follows the module's own path: blocks of the model become configurations, placed
// atoms are filed into them, and inverted atom inputs end as bits in the chip. One fixture serves
// the grouping tests and another the inversion tests, and in both the configurations must exist
// before atoms are put into them. The simulation keeps its journal, device facts and tracer
// answers globally, so these are reset around every test and, where a loop needs it, between
// cases.
const char* host_header_error_tag() { return "TEST_PADWEAVE"; }

namespace {

using CREATOR = U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE;
using TRANSLATOR = U2B2_LOGICAL_IO_TRANSLATOR_MODULE;
namespace GROUP = U2B2_IOSS_SYMBOLS::U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms;

// Symbols compared with the model's names are made here, so the first argument of ZSYM::use is the
// same for all of them.
ZSYM bcm(const std::string& text) { return ZSYM::use(1, text); }

// Searches the global registrar list by exact dynamic type, so a class derived from the wanted one
// does not match. The result is null if the registrar was never registered, which callers have to
// check before use.
U2B2_MODULE_REGISTRAR* logical_io_registrar()
{
    for (U2B2_MODULE_REGISTRAR* registrar : U2B2_MODULE_REGISTRAR::get_registrars())
        if (typeid(*registrar) == typeid(U2B2_LOGICAL_IO_REGISTRAR))
            return registrar;
    return nullptr;
}

// Copies the ids in the set's own iteration order. Comparisons with an expected vector therefore
// depend on order as well as on content.
std::vector<unsigned> atoms_of(const U2B2_CONFIG& config)
{
    return std::vector<unsigned>(config.get_atoms().begin(), config.get_atoms().end());
}

class LogicalIoModuleTest : public ::testing::Test {
protected:
    // Resets before the test as well as after it, so state left by code that ran outside this
    // fixture cannot reach the first assertion.
    void SetUp() override
    {
        sim::journal().reset();
        sim::configuration_reset();
        sim::re_tracer_reset();
    }
    // Also drops the device facts and debug switches, which single tests turn on and SetUp does
    // not touch.
    void TearDown() override
    {
        sim::clear_device_facts();
        sim::configuration_reset();
        sim::re_tracer_reset();
        sim::debug_disable_all();
        sim::journal().reset();
    }
};

// ---------------------------------------------------------------------------------------------
// Registrar

struct REGISTRAR_CASE {
    // Label given to SCOPED_TRACE, so that a failure in the loop names its case.
    const char* what;
    int family;
    std::set<int> traits;
    // Whether register_module must return a module; false expects a null pointer.
    bool module;
};

// Family 29 appears both with and without trait 41 and gives opposite results, while families 28,
// 15 and 29 all give a module once the trait is there. That separates the trait from the family as
// the deciding input.
TEST_F(LogicalIoModuleTest, OnlyTrait41GivesTheModuleWhateverTheFamily)
{
    U2B2_MODULE_REGISTRAR* registrar = logical_io_registrar();
    ASSERT_NE(registrar, nullptr);
    const REGISTRAR_CASE cases[] = {
        {"trait 41, a generation-7 family", 28, {41}, true},
        {"trait 41, a family of no TB base", 15, {41, 58}, true},
        {"trait 41 on a TB device", 29, {41, 64}, true},
        {"a TB device without the trait", 29, {58, 64}, false},
        {"no traits at all", 28, {}, false},
    };
    for (const REGISTRAR_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // Facts of the previous case must go first, or its traits could still answer for device
        // 777.
        sim::clear_device_facts();
        // The device number has to equal the one passed to register_module below, since that is
        // how the case's traits are found.
        sim::register_device_facts({.family = c.family, .device = 777, .part = 7777, .traits = c.traits});
        // The family argument is not read: the other family gives the same answer.
        for (int family : {c.family, 0}) {
            // The registrar hands back a raw pointer that the caller owns; the unique_ptr frees it
            // after each family.
            std::unique_ptr<U2B2_MODULE> module(registrar->register_module(static_cast<DEV_FAMILY_ENUM>(family),
                                                                           static_cast<DEV_DEVICE_ENUM>(777)));
            // An ASSERT leaves the whole test on a mismatch, so past this point a null module is
            // an expected one and the loop just moves on.
            ASSERT_EQ(module != nullptr, c.module);
            if (!module)
                continue;
            EXPECT_EQ(module->get_name(), bcm("io48tilelvds"));
            const auto* translator = dynamic_cast<const TRANSLATOR*>(module->get_translator());
            ASSERT_NE(translator, nullptr);
            EXPECT_EQ(translator->get_group_symbol(), GROUP::IO_48_LVDS_TILE);
            const auto* creator = dynamic_cast<const CREATOR*>(module->get_config_creator());
            ASSERT_NE(creator, nullptr);
            EXPECT_EQ(creator->get_block_type().sym(), bcm("io48tilelvds"));
            EXPECT_FALSE(creator->run_on_empty_blocks());
            // The translator must point back to the module that holds it, not to one made in an
            // earlier pass.
            EXPECT_EQ(translator->get_module(), module.get());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Configurations and grouping

// A configuration model with two LVDS tiles (each with one sub-block), an IO96 bank and an
// LVDS tile below the bank; place blocks 100 + n lie in them.
struct TILE_FIXTURE {
    // Members are initialised in declaration order, and the block ids below are results of calls
    // on the model, so it has to stay first. In the same way the design precedes the netlist, and
    // the netlist precedes the database that takes its address.
    DBCM_DEVICE model{bcm("die")};
    int tile0 = sim::dbcm_add_block(model, 0, "io48tilelvds", "lvds_0");
    int tile1 = sim::dbcm_add_block(model, 0, "io48tilelvds", "lvds_1");
    int bank = sim::dbcm_add_block(model, 0, "tbio96fs_wr", "pio_0_0");
    // The second argument is the parent's id: 0 for the blocks above, the bank for this one. It is
    // given no location, so no atom can be placed in it.
    int nested = sim::dbcm_add_block(model, bank, "io48tilelvds", "lvds_in_bank");
    int sub0 = sim::dbcm_add_path(model, tile0, "x0/ioereg");
    int sub1 = sim::dbcm_add_path(model, tile1, "x0/ioereg");
    sim::netlist_builder design;
    U2B2_NETLIST::CDB_NETLIST netlist{design.top()};
    U2B2_CFG_DB db{&netlist};
    CREATOR creator;
    TRANSLATOR translator;

    TILE_FIXTURE()
    {
        model.add_location({100}, tile0);
        model.add_location({101}, sub1);   // a sub-block's location: the tile's configuration
        model.add_location({102}, bank);
    }
    // Offers every node id to the creator and leaves the choice to it, so the bank, the sub-blocks
    // and node 0 are passed in too and must be ignored.
    void create_all()
    {
        for (int id = 0; id < model.get_tree().size(); ++id)
            creator.create_configs(&model, id, &db);
    }
    // The placement is stored under the atom's id, so the atom has to be added first. The group
    // name decides which translator takes the atom, the location which instance it belongs to.
    unsigned atom(const std::string& name, const std::string& group, unsigned location, unsigned type = 1102)
    {
        const unsigned id = design.add_atom(type, name)->get_id();
        sim::set_atom_placement(id, group, location, "");
        return id;
    }
    // Collects the atoms of the whole hierarchy, whatever their group or placement, so the
    // translator has to do the filtering.
    U2B2_ATOM_ID_SET all_atoms() const
    {
        U2B2_ATOM_ID_SET ids;
        for (CDB_ATOM_NODE* a : design.top()->nodes(CDB_TRAVERSE_HIERARCHY))
            ids.insert(a->get_id());
        return ids;
    }
    U2B2_CONFIG* config(const char* name) const { return db.get_config(bcm(name)); }
};

// Configurations are expected in the order of the node ids that create_all walks: index 0 is
// lvds_0, 1 is lvds_1 and 2 is lvds_in_bank.
TEST_F(LogicalIoModuleTest, EveryNodeOfTheBlockTypeGetsOneConfigurationNamedAfterIt)
{
    TILE_FIXTURE f;
    f.create_all();
    // The bank creates nothing; the tile inside the bank is a node of the type all the same.
    ASSERT_EQ(f.db.size(), 3u);
    const char* names[] = {"lvds_0", "lvds_1", "lvds_in_bank"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        const U2B2_CONFIG* config = f.db.get_configs()[i];
        EXPECT_EQ(config->get_symbol(), bcm(names[i]));
        EXPECT_EQ(f.db.get_config(bcm(names[i])), config);
        EXPECT_EQ(config->properties().get_symbol(bcm("UID")), bcm(names[i]));
        // UID is the only symbol property, so a further one added by the creator fails here.
        EXPECT_EQ(config->properties().symbols().size(), 1u);
        EXPECT_EQ(config->get_type(), bcm("io48tilelvds"));
        EXPECT_TRUE(config->is_empty());
    }
    // The node's branch became the configuration's children.
    ASSERT_EQ(f.config("lvds_0")->get_children().size(), 1u);
    // The path added as x0/ioereg is looked up as two symbols, one for each step.
    EXPECT_NE(f.config("lvds_0")->get_child(ZSYM_PATH({bcm("x0"), bcm("ioereg")})), nullptr);

    // A creator of another block serves that block only.
    U2B2_CFG_DB other(&f.netlist);
    // Runs over the same tree with the other block type: the three tiles are now the ones passed
    // over, including the one below the bank, and a single configuration remains.
    CREATOR bank_creator(CREATOR::BCM_SYMBOL(bcm("tbio96fs_wr")));
    for (int id = 0; id < f.model.get_tree().size(); ++id)
        bank_creator.create_configs(&f.model, id, &other);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other.get_configs()[0]->get_symbol(), bcm("pio_0_0"));
}

// The instance is a valid one for an existing tile, so the error comes from this form of the call
// and not from its argument. The database must still be empty afterwards.
TEST_F(LogicalIoModuleTest, TheInstanceFormOfCreateConfigsIsNotSupported)
{
    TILE_FIXTURE f;
    const DBCM_INTENT_INSTANCE instance(f.tile0, bcm("lvds_0"));
    EXPECT_EQ(internal_error_of([&] { f.creator.create_configs(&instance, &f.db); }), "UNIMPLEMENTED");
    EXPECT_EQ(f.db.size(), 0u);
}

// Traced by location: 100 leads to lvds_0 and takes a and c, 101 leads through the sub-block to
// lvds_1 and takes b. The atom at 102 has another group, 555 matches no instance, and the last
// atom has no placement at all.
TEST_F(LogicalIoModuleTest, TheTilesAtomsAreFiledIntoTheirInstancesConfigurations)
{
    TILE_FIXTURE f;
    f.create_all();
    const unsigned a = f.atom("a", "IO_48_LVDS_TILE", 100);
    const unsigned b = f.atom("b", "IO_48_LVDS_TILE", 101);       // in a sub-block of lvds_1
    const unsigned c = f.atom("c", "IO_48_LVDS_TILE", 100);
    const unsigned lane = f.atom("lane", "IO_12_LANE", 102);      // another module's group, in the bank
    const unsigned nowhere = f.atom("nowhere", "IO_48_LVDS_TILE", 555);
    const unsigned unplaced = f.design.add_atom(1102, "unplaced")->get_id();
    U2B2_ATOM_ID_SET atoms = f.all_atoms();

    sim::initialize_messages();
    sim::debug_enable("U2B2_IOSS", 2);
    // Cleared after the set-up and just before the call, so the count of debug entries below
    // covers group_atoms alone.
    sim::journal().reset();
    f.translator.group_atoms(&atoms, &f.netlist, &f.model, &f.db);

    EXPECT_EQ(atoms_of(*f.config("lvds_0")), (std::vector<unsigned>{a, c}));
    EXPECT_EQ(atoms_of(*f.config("lvds_1")), (std::vector<unsigned>{b}));
    EXPECT_TRUE(f.config("lvds_in_bank")->is_empty());
    (void)unplaced;
    // Exactly one message: the atom at location 555 is reported, while the one of another group
    // and the unplaced one are passed over silently.
    ASSERT_EQ(sim::journal().debug.size(), 1u);
    EXPECT_EQ(sim::journal().debug[0].tag, "U2B2_IOSS");
    EXPECT_EQ(sim::journal().debug[0].level, 2);
    EXPECT_EQ(sim::journal().debug[0].format, "%s");
    // The atom's id fills both places in the text, and the wording is compared literally, so it
    // must match the translator's string character for character.
    EXPECT_EQ(sim::journal().debug[0].text, "Instance id " + std::to_string(nowhere) +
                                                " does not exists. The element at id " + std::to_string(nowhere) +
                                                " is IO_48_LVDS_TILE");

    // Atoms of another group are left: a translator of that group takes them.
    TRANSLATOR lanes(GROUP::IO_12_LANE);
    // A separate database holds just the bank's configuration. The same atom set is passed again,
    // and this time only the lane atom has the translator's group.
    U2B2_CFG_DB bank_db(&f.netlist);
    CREATOR bank_creator(CREATOR::BCM_SYMBOL(bcm("tbio96fs_wr")));
    bank_creator.create_configs(&f.model, f.bank, &bank_db);
    lanes.group_atoms(&atoms, &f.netlist, &f.model, &bank_db);
    EXPECT_EQ(atoms_of(*bank_db.get_config(bcm("pio_0_0"))), (std::vector<unsigned>{lane}));
}

// Location 100 resolves to lvds_0, which exists in the model but has no configuration. Unlike an
// unknown location, which only gives a debug message, this stops with an internal error.
TEST_F(LogicalIoModuleTest, AnInstanceWithoutItsConfigurationIsAnInternalError)
{
    TILE_FIXTURE f;
    // Only lvds_1 has its configuration.
    f.creator.create_configs(&f.model, f.tile1, &f.db);
    f.atom("a", "IO_48_LVDS_TILE", 100);
    U2B2_ATOM_ID_SET atoms = f.all_atoms();
    EXPECT_EQ(internal_error_of([&] { f.translator.group_atoms(&atoms, &f.netlist, &f.model, &f.db); }),
              "config != nullptr");
}

TEST_F(LogicalIoModuleTest, PopulatingTwiceKeepsOneWalkerAndTranslateWritesNothing)
{
    TILE_FIXTURE f;
    f.create_all();
    U2B2_CONFIG* config = f.config("lvds_0");
    EXPECT_EQ(config->get_blc_walker(), nullptr);
    // The walker is made on the first call even with no model given. The second call passes one
    // and must keep the same object, since pointers to it may already be held.
    f.creator.populate_config(config, nullptr, nullptr);
    const U2B2_BLC_WALKER* walker = config->get_blc_walker();
    ASSERT_NE(walker, nullptr);
    f.creator.populate_config(config, nullptr, &f.model);
    EXPECT_EQ(config->get_blc_walker(), walker);

    DBCM_CHIP chip(&f.model);
    f.atom("a", "IO_48_LVDS_TILE", 100);
    U2B2_ATOM_ID_SET atoms = f.all_atoms();
    f.translator.group_atoms(&atoms, &f.netlist, &f.model, &f.db);
    // lvds_0 holds an atom, lvds_1 has neither atoms nor a walker; translate must succeed for both
    // and leave the chip empty.
    for (const char* name : {"lvds_0", "lvds_1"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(f.translator.translate(f.config(name), &chip));
    }
    EXPECT_TRUE(chip.is_empty());
}

// ---------------------------------------------------------------------------------------------
// Programmable inversions

// One tile configuration with its walker and atoms whose top-level entries a case writes itself,
// as port_map_top_level would have.
struct RPI_FIXTURE {
    DBCM_DEVICE model{bcm("die")};
    int tile = sim::dbcm_add_block(model, 0, "io48tilelvds", "lvds_0");
    // Lies below the tile, so a port here stands for a multiplexer in a different block from the
    // tile's own ports.
    int mux_block = sim::dbcm_add_path(model, tile, "x0/rpi_mux");
    sim::netlist_builder design;
    U2B2_NETLIST::CDB_NETLIST netlist{design.top()};
    U2B2_CFG_DB db{&netlist};
    U2B2_PORT_MAP_DB port_map;
    DBCM_CHIP chip{&model};
    CREATOR creator;
    // Set by the constructor, because the configuration does not exist until the creator has run.
    U2B2_CONFIG* config = nullptr;

    // The order matters: the configuration is created from the tile, then looked up by name, then
    // populated so that it has its walker. Tests that need it without a walker remove it
    // afterwards.
    RPI_FIXTURE()
    {
        model.add_location({100}, tile);
        creator.create_configs(&model, tile, &db);
        config = db.get_config(bcm("lvds_0"));
        creator.populate_config(config, nullptr, &model);
    }
    // With rpi set, the port is first added to the tree as one that has an inversion bit;
    // otherwise only its handle is fetched. A negative block means the tile itself.
    DBCM_PORT_HANDLE port(const std::string& name, bool rpi, int block = -1)
    {
        const int b = block < 0 ? tile : block;
        if (rpi)
            model.get_tree().add_port(b, bcm(name), true);
        return model.get_port_handle(b, bcm(name));
    }
    // Adds the atom straight to the configuration, so these tests do not depend on group_atoms.
    CDB_ATOM_NODE* atom(const std::string& name, unsigned type)
    {
        CDB_ATOM_NODE* a = design.add_atom(type, name);
        sim::set_atom_placement(a->get_id(), "IO_48_LVDS_TILE", 100, "");
        config->add_atom(a->get_id());
        return a;
    }
    // The key is the atom, the input kind and three zero indexes. Calling this twice for one input
    // with different handles gives that input two entries, which is how the ambiguous cases are
    // made.
    void top_level(const CDB_ATOM_NODE* a, DB_INPUT_PORT_TYPE kind, DBCM_PORT_HANDLE handle)
    {
        const U2B2_LOGICAL_PORT key{a->get_id(), dsym_enum_to_symbol(kind), 0, 0, 0};
        port_map.map(key, handle, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
    }
    // Returns whether the port has a setting at all; the value is meaningful only then. The
    // setting is looked up under the block that owns the port, which for the multiplexer is not
    // the tile.
    bool bit(DBCM_PORT_HANDLE p, bool* value) const
    {
        const DBCM_RPI rpi = chip.get_rpi(model.get_block_of_port(p));
        *value = rpi.get_rpi_bit(p);
        return rpi.has_rpi_setting(p);
    }
    void run() { creator.rpi_map(&port_map, config, &chip, nullptr); }
};


// What a case sets up around one atom input: the port its top-level entry names (rpi or not),
// a second entry, the tracer's multiplexer and the walker's translation.
enum class MUX { none, other_rpi, other_plain, same_walker, no_mux };

// Each row is one combination of input, port and earlier state, with the two settings expected
// after the run.
struct RPI_CASE {
    const char* what;
    unsigned atom_type;          // 1102 input buffer (data input 10), 1103 output buffer (9)
    bool inverted;
    bool top_is_rpi;
    // Maps the same input to another inversion port as well, so there is no single port to invert.
    bool second_entry;
    MUX mux;
    bool earlier_setting;        // the top-level port already holds an inversion setting
    const char* expected_top;    // the top port's setting afterwards: "-", "0" or "1"
    const char* expected_mux;    // the multiplexer port's: "-", "0" or "1"
    // Whether the run must consult the tracer. It must not when the port takes the bit itself, or
    // when nothing is to be inverted.
    bool tracer_asked;
};

// Read together, the rows give the rules. An input with two entries is left alone. For an output
// buffer an earlier setting is cleared first, so 1 becomes - when the input is no longer inverted,
// while an input buffer keeps its 1. An inverted input then sets its own port if that has an
// inversion bit, and otherwise the multiplexer port, provided that one has a bit.
const RPI_CASE k_rpi_cases[] = {
    {"inverted input on an inversion port", 1102, true, true, false, MUX::other_rpi, false, "1", "-", false},
    {"inverted input behind the tracer's multiplexer", 1102, true, false, false, MUX::other_rpi, false, "-", "1", true},
    {"a multiplexer port without an inversion bit", 1102, true, false, false, MUX::other_plain, false, "-", "-", true},
    {"the tracer names the port itself: the walker decides", 1102, true, false, false, MUX::same_walker, false, "-",
     "1", true},
    {"two top-level entries", 1102, true, true, true, MUX::other_rpi, false, "-", "-", false},
    {"not inverted", 1102, false, true, false, MUX::other_rpi, false, "-", "-", false},
    {"an input buffer keeps an earlier setting", 1102, false, true, false, MUX::none, true, "1", "-", false},
    {"output buffer, inverted", 1103, true, true, false, MUX::none, false, "1", "-", false},
    {"output buffer, earlier setting cleared, not inverted now", 1103, false, true, false, MUX::none, true, "-", "-",
     false},
    {"output buffer, earlier setting cleared and set again", 1103, true, true, false, MUX::none, true, "1", "-",
     false},
    {"output buffer, not inverted, behind a multiplexer", 1103, false, false, false, MUX::other_rpi, true, "-", "-",
     false},
    {"output buffer, inverted, behind a multiplexer", 1103, true, false, false, MUX::other_rpi, false, "-", "1",
     true},
    {"output buffer with two entries keeps its setting", 1103, false, true, true, MUX::none, true, "1", "-", false},
};

// Keeps three states apart: "-" for no setting, "0" for one that is present but false, "1" for an
// inversion. A cleared bit and a false bit would otherwise look alike.
std::string setting(const RPI_FIXTURE& f, DBCM_PORT_HANDLE p)
{
    bool value = false;
    if (!f.bit(p, &value))
        return "-";
    return value ? "1" : "0";
}

TEST_F(LogicalIoModuleTest, InvertedInputsSetTheBitOfTheirPortOrOfTheMultiplexerBehindIt)
{
    for (const RPI_CASE& c : k_rpi_cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole table, so each row has to clear the previous row's
        // configuration and tracer answers itself, before its fixture is built.
        sim::configuration_reset();
        sim::re_tracer_reset();
        RPI_FIXTURE f;
        const DB_INPUT_PORT_TYPE kind = c.atom_type == 1103 ? DB_IPORT_OBUF_IN : DB_IPORT_BUF_IN;
        CDB_ATOM_NODE* a = f.atom("a", c.atom_type);
        CDB_ATOM_NODE* driver = f.design.add_atom(1102, "driver");
        // The inversion belongs to the connected input terminal, so the atom needs a driver before
        // it can be marked.
        const CDB_ATOM_ITERM* term = f.design.connect(driver, DB_OPORT_BUF_OUT, 0, a, kind, 0);
        sim::set_iterm_inverted(term, c.inverted);

        const DBCM_PORT_HANDLE top = f.port("i_data", c.top_is_rpi);
        // The multiplexer port has an inversion bit in every variant except other_plain, where the
        // tracer finds the port but there is no bit to set.
        const DBCM_PORT_HANDLE mux = f.port("i_sel", c.mux != MUX::other_plain, f.mux_block);
        f.top_level(a, kind, top);
        if (c.second_entry)
            f.top_level(a, kind, f.port("i_other", true));
        // Written directly into the chip, as if an earlier run had left it.
        if (c.earlier_setting)
            f.chip.get_rpi(f.tile).set_rpi_bit(top, true);
        switch (c.mux) {
        case MUX::other_rpi:
        case MUX::other_plain:
            sim::re_tracer_set_rpi_mux(top, mux);
            break;
        case MUX::same_walker:
            // No multiplexer is named to the tracer here. The two ports only get routing ids, and
            // the walker a backward step from 0x80000010 to 0x80000020, so i_sel can be reached
            // only through that translation.
            sim::re_tracer_set_port_re(top, 0x80000010u);
            sim::re_tracer_set_port_re(mux, 0x80000020u);
            sim::blc_walker_add_backward(0x80000010u, 0x80000020u);
            break;
        case MUX::none:
        case MUX::no_mux:
            break;
        }
        // Drops the events of the set-up, so any tracer event found below comes from the run.
        sim::journal().reset();
        f.run();
        EXPECT_EQ(setting(f, top), c.expected_top);
        EXPECT_EQ(setting(f, mux), c.expected_mux);
        EXPECT_EQ(!sim::journal().events_of("re_tracer").empty(), c.tracer_asked);
    }
}

TEST_F(LogicalIoModuleTest, EveryInvertedInputOfAnAtomIsLookedAtAndAnOutputBufferWithoutDataInputIsLeft)
{
    RPI_FIXTURE f;
    // A logical PLL with two inverted inputs, each with its own inversion port.
    CDB_ATOM_NODE* pll = f.atom("pll", 4);
    CDB_ATOM_NODE* driver = f.design.add_atom(1102, "driver");
    // Both inputs belong to one atom and have different ports, so a loop that stopped after the
    // first inverted input would leave one of the two bits unset.
    sim::set_iterm_inverted(f.design.connect(driver, DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_LOGICAL_PLL_CORE_REFCLK, 0), true);
    sim::set_iterm_inverted(f.design.connect(driver, DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_LOGICAL_PLL_RESET, 0), true);
    const DBCM_PORT_HANDLE core = f.port("pll_coreclk", true);
    const DBCM_PORT_HANDLE reset = f.port("pll_reset", true);
    f.top_level(pll, DB_IPORT_LOGICAL_PLL_CORE_REFCLK, core);
    f.top_level(pll, DB_IPORT_LOGICAL_PLL_RESET, reset);
    // An output buffer made without its data input: its key's setting stays.
    CDB_ATOM_NODE* obuf = f.atom("obuf", 1103);
    // Takes away the input that an output buffer's clearing step is keyed on; the run has to cope
    // with its absence.
    f.design.remove_input(obuf, DB_IPORT_OBUF_IN, 0);
    const DBCM_PORT_HANDLE left = f.port("obuf_data", true);
    f.chip.get_rpi(f.tile).set_rpi_bit(left, true);
    f.run();
    EXPECT_EQ(setting(f, core), "1");
    EXPECT_EQ(setting(f, reset), "1");
    EXPECT_EQ(setting(f, left), "1");
    // A configuration without atoms is not looked at.
    RPI_FIXTURE empty;
    empty.run();
    EXPECT_TRUE(empty.chip.is_empty());
}

// The three parts go from no tracing needed, to tracing without a walker, to tracing that finds
// nothing. Only the first may finish without an internal error.
TEST_F(LogicalIoModuleTest, TheWalkerIsNeededOnlyForABackwardTranslationAndAPortWithoutMultiplexerIsAnError)
{
    {
        // No walker, but the port takes its own bit: no error.
        RPI_FIXTURE f;
        // Undoes what the fixture's constructor set up through populate_config.
        f.config->set_blc_walker(nullptr);
        CDB_ATOM_NODE* a = f.atom("a", 1102);
        sim::set_iterm_inverted(f.design.connect(f.design.add_atom(1102, "d"), DB_OPORT_BUF_OUT, 0, a, DB_IPORT_BUF_IN, 0), true);
        const DBCM_PORT_HANDLE top = f.port("i_data", true);
        f.top_level(a, DB_IPORT_BUF_IN, top);
        f.run();
        EXPECT_EQ(setting(f, top), "1");
    }
    {
        RPI_FIXTURE f;
        f.config->set_blc_walker(nullptr);
        CDB_ATOM_NODE* a = f.atom("a", 1102);
        sim::set_iterm_inverted(f.design.connect(f.design.add_atom(1102, "d"), DB_OPORT_BUF_OUT, 0, a, DB_IPORT_BUF_IN, 0), true);
        // The port has no inversion bit and the tracer has no answer prepared for it, so the run
        // has to turn to the walker, which is gone.
        f.top_level(a, DB_IPORT_BUF_IN, f.port("i_data", false));
        EXPECT_EQ(internal_error_of([&] { f.run(); }), "BLC_WALKER is not set!");
    }
    {
        // The walker translates to nothing the tracer knows, or the tracer names no multiplexer.
        for (bool through_walker : {true, false}) {
            SCOPED_TRACE(through_walker);
            // Clears what the tracer was told in the previous pass, which would otherwise decide
            // this one.
            sim::re_tracer_reset();
            RPI_FIXTURE f;
            CDB_ATOM_NODE* a = f.atom("a", 1102);
            sim::set_iterm_inverted(
                f.design.connect(f.design.add_atom(1102, "d"), DB_OPORT_BUF_OUT, 0, a, DB_IPORT_BUF_IN, 0), true);
            // Placed in the sub-block so that the message has to spell the full path: lvds_0, then
            // x0/rpi_mux, then the port name.
            const DBCM_PORT_HANDLE top = f.port("i_data", false, f.mux_block);
            f.top_level(a, DB_IPORT_BUF_IN, top);
            // An explicit invalid port makes the tracer answer that there is no multiplexer. In
            // the other pass nothing is prepared, and the search ends in the walker. Both must
            // give the same error.
            if (!through_walker)
                sim::re_tracer_set_rpi_mux(top, DBCM_INVALID_PORT);
            EXPECT_EQ(internal_error_of([&] { f.run(); }),
                      "Trying to invert port lvds_0/x0/rpi_mux:i_data, which doesn't connect to RPI mux!");
        }
    }
}

} // namespace
