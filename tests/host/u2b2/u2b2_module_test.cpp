/*
 * Checks how registrars, modules and the configuration run work together, using test modules that
 * mostly just record that they were called. The run asks the known registrars for modules, lets
 * each creator make configurations, has the translator file atoms into them, and then takes each
 * configuration through populating, port mapping, rpi mapping and translation. The record in
 * l_calls() is shared by the tests and has to be cleared before one compares it. counted::alive()
 * shows whether creators and translators are deleted with their module, also when a run ends in an
 * internal error.
 */
#include "u2b2_test_support.h"

#include <dbcm/dbcm_bundle.h>
#include <u2b2/u2b2_blc_walker.h>
#include <u2b2/u2b2_module.h>
#include <u2b2/u2b2_port_map.h>

#include "sim/configuration_run.h"
#include "sim/journal.h"
#include "sim/netlist_builder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using u2b2_test::bcm;
using u2b2_test::internal_error_text;

// Calls of the test modules, in order: "<module> <operation> [<configuration>]".
std::vector<std::string>& l_calls()
{
    // A function-local static is made at first use and lives until the program ends, so calls of
    // earlier tests stay in it until someone clears them.
    static std::vector<std::string> calls;
    return calls;
}

// The name comes from the block id, so the configuration must already have its hierarchy.
std::string l_cfg(const U2B2_CONFIG* config) { return config->get_device()->get_block_name(config->get_bcm_block_id()); }

// Base of both the test creator and the test translator, with one common count: a live module
// accounts for two.
struct counted {
    static int& alive()
    {
        static int n = 0;
        return n;
    }
    counted() { ++alive(); }
    ~counted() { --alive(); }
};

// A creator of one block type that records every call and, like the real creators, makes one
// configuration per node of its type.
class test_creator : public U2B2_CONFIG_CREATOR_MODULE, counted {
public:
    // The name serves twice: it starts each recorded call, and it is the block name of the
    // configurations made, by which the translator recognises them.
    test_creator(std::string name, bool run_on_empty) : m_name(std::move(name)), m_run_on_empty(run_on_empty) {}
    void create_configs(const DBCM_DEVICE* device, int tree_id, U2B2_CFG_DB* db) override
    {
        l_calls().push_back(m_name + " create_configs " + device->get_block_name(tree_id));
        const DBCM_TREE& tree = device->get_tree();
        // The database takes over the new configuration and files it under the node's symbol, such
        // as pio_1_0, not under its type. With false as the last argument a second one of the same
        // name would be an internal error.
        auto* config = new U2B2_CONFIG(ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>(m_name.c_str()), tree.get_type(tree_id), device);
        config->create_hier_config(tree.get_branch(tree_id));
        db->add_config(tree.get_symbol(tree_id), config, false);
    }
    void populate_config(U2B2_CONFIG* config, CDB_CHIP_DB_ENTRY_WRAPPER*, const DBCM_DEVICE*) override
    {
        l_calls().push_back(m_name + " populate_config " + l_cfg(config));
    }
    void port_map_power(U2B2_PORT_MAP_DB*, const U2B2_CONFIG* config, const DBCM_CHIP*) override
    {
        l_calls().push_back(m_name + " port_map_power " + l_cfg(config));
    }
    void port_map_timing(U2B2_PORT_MAP_DB*, const U2B2_CONFIG* config, const DBCM_CHIP*) override
    {
        l_calls().push_back(m_name + " port_map_timing " + l_cfg(config));
    }
    void port_map_top_level(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP*) override
    {
        l_calls().push_back(m_name + " port_map_top_level " + l_cfg(config));
        // The run's database is the bundle's.
        EXPECT_EQ(DBCM_BUNDLE_SINGLETON::get_bundle()->get_port_map_db(), db);
    }
    void rpi_map(const U2B2_PORT_MAP_DB*, const U2B2_CONFIG* config, DBCM_CHIP*, CDB_CHIP_DB_ENTRY_WRAPPER*) override
    {
        l_calls().push_back(m_name + " rpi_map " + l_cfg(config));
    }
    // Decides whether configurations that received no atoms are taken through the steps after
    // group_atoms.
    bool run_on_empty_blocks() const override { return m_run_on_empty; }
    void initialize_serial_data(CDB_CHIP_DB_ENTRY_WRAPPER*) override { l_calls().push_back(m_name + " initialize_serial_data"); }
    void cleanup_serial_data() override { l_calls().push_back(m_name + " cleanup_serial_data"); }

private:
    std::string m_name;
    bool m_run_on_empty;
};

// Files every atom into the configuration of the intent instance it was placed in.
class test_translator : public U2B2_TRANSLATOR_MODULE, counted {
public:
    explicit test_translator(std::string name, bool result = true) : m_name(std::move(name)), m_result(result) {}
    // The set holds the atoms of the whole run, not only those meant for this module, so the
    // translator has to pick its own. It goes from the atom to its location, on to the intent
    // instance there, and then to the configuration filed under that instance's symbol.
    void group_atoms(ZTL_INT_SET_T<unsigned, std::map<unsigned, unsigned long long>>* atoms, U2B2_NETLIST::NETLIST* netlist,
                     const DBCM_DEVICE* device, const U2B2_CFG_DB* db) override
    {
        l_calls().push_back(m_name + " group_atoms " + std::to_string(atoms->size()));
        for (unsigned id : *atoms) {
            const DBCM_INTENT_INSTANCE instance = device->get_intent_instance(netlist->get_location(id));
            // An atom whose location leads to no block has an invalid instance and is passed over.
            // The block name is compared as well, because the database may hold configurations of
            // other modules.
            if (U2B2_CONFIG* config = instance.is_valid() ? db->get_config(instance.get_symbol()) : nullptr)
                if (config->get_block() == ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>(m_name.c_str()))
                    config->add_atom(id);
        }
    }
    bool translate(U2B2_CONFIG* config, DBCM_CHIP*) override
    {
        l_calls().push_back(m_name + " translate " + l_cfg(config));
        // The result is fixed at construction, so a test can have translations fail without
        // arranging a real cause.
        return m_result;
    }

private:
    std::string m_name;
    bool m_result;
};

// Offers one module built from the test creator and translator, or none. Its name becomes the
// module's name and that of both parts.
class test_registrar : public U2B2_MODULE_REGISTRAR {
public:
    test_registrar(std::string name, bool serves, bool run_on_empty = false, bool translate_result = true)
        : m_name(std::move(name)), m_serves(serves), m_run_on_empty(run_on_empty), m_translate_result(translate_result) {}
    U2B2_MODULE* register_module(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM device) override
    {
        // The call is recorded before the decision, so a registrar that serves nothing still shows
        // that it was asked.
        l_calls().push_back("register " + m_name + " " + std::to_string(int(family)) + " " + std::to_string(int(device)));
        if (!m_serves)
            return nullptr;
        // Each call makes new objects. The creator and translator belong to the module, and the
        // module to the caller.
        return U2B2_MODULE::create(bcm(m_name.c_str()), new test_creator(m_name, m_run_on_empty),
                                   new test_translator(m_name, m_translate_result));
    }

private:
    std::string m_name;
    bool m_serves, m_run_on_empty, m_translate_result;
};

TEST(U2b2Registry, ARegistrarIsKnownFromConstructionToDestruction)
{
    // Registrars made elsewhere in the program may already be known, so positions and sizes are
    // taken relative to this count.
    const size_t before = U2B2_MODULE_REGISTRAR::get_registrars().size();
    {
        test_registrar first("a", false);
        U2B2_MODULE_REGISTRAR plain;
        const auto& known = U2B2_MODULE_REGISTRAR::get_registrars();
        ASSERT_EQ(known.size(), before + 2);
        // Registrars are listed in the order of their construction, which is also the order in
        // which a run asks them.
        EXPECT_EQ(known[before], &first);
        EXPECT_EQ(known[before + 1], &plain);
        EXPECT_EQ(plain.register_module(DEV_FAMILY_ENUM(29), DEV_DEVICE_ENUM(341)), nullptr);   // the default serves nothing
    }
    // Both registrars left the list when their scope ended, so no pointer to a destroyed one
    // remains.
    EXPECT_EQ(U2B2_MODULE_REGISTRAR::get_registrars().size(), before);
}

TEST(U2b2Module, OwnsCreatorAndTranslatorAndSetsTheirModule)
{
    l_calls().clear();
    // The exact counts below mean something only if no creator or translator is left over from an
    // earlier test.
    ASSERT_EQ(counted::alive(), 0);
    auto* creator = new test_creator("m", false);
    auto* translator = new test_translator("m");
    // The link to the module is made by U2B2_MODULE::create; until then it is null.
    EXPECT_EQ(translator->get_module(), nullptr);
    U2B2_MODULE* module = U2B2_MODULE::create(bcm("tbio96fs_wr"), creator, translator);
    EXPECT_EQ(module->get_name(), bcm("tbio96fs_wr"));
    EXPECT_EQ(module->get_config_creator(), creator);
    EXPECT_EQ(module->get_translator(), translator);
    // A translator reaches its partner creator through its module.
    EXPECT_EQ(translator->get_module(), module);
    EXPECT_EQ(translator->get_module()->get_config_creator(), creator);
    EXPECT_EQ(creator->get_module(), module);
    EXPECT_EQ(counted::alive(), 2);
    // Deleting the module deletes its creator and its translator, taking the count from 2 to 0.
    delete module;
    EXPECT_EQ(counted::alive(), 0);

    // Although create refuses the null creator, it has already taken over the translator and must
    // delete it before the error leaves.
    EXPECT_EQ(internal_error_text([] { U2B2_MODULE::create(bcm("m"), nullptr, new test_translator("m")); }),
              "creator != nullptr && translator != nullptr");
    EXPECT_EQ(counted::alive(), 0);   // what was handed over is not lost
}

// Uses the base classes directly, to fix what a module gets when it overrides nothing.
TEST(U2b2Module, BaseOperationsDoTheDefaults)
{
    U2B2_TRANSLATOR_MODULE translator;
    U2B2_CONFIG_CREATOR_MODULE creator;
    DBCM_DEVICE device(bcm("die"));
    U2B2_CONFIG config(ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>("b"), bcm("b"), &device);
    DBCM_CHIP chip(&device);
    EXPECT_TRUE(translator.translate(&config, &chip));
    EXPECT_FALSE(translator.set_lax_mode());
    // The base class takes the value but does not keep it, so the form without an argument still
    // answers false. The firmware flag below behaves the same way.
    translator.set_lax_mode(true);
    EXPECT_FALSE(translator.set_lax_mode());
    translator.set_skip_firmware_read(true);
    EXPECT_FALSE(translator.skip_firmware_read());
    // By default empty configurations are run; a creator that wants them skipped must override
    // this.
    EXPECT_TRUE(creator.run_on_empty_blocks());
    U2B2_CFG_DB db;
    // The base creator adds nothing to the database.
    creator.create_configs(&device, 0, &db);
    EXPECT_EQ(db.size(), 0u);
    EXPECT_TRUE(chip.is_empty());
}

TEST(U2b2Module, SetRpiForBcmPortWritesTheBitAndIsJournalled)
{
    DBCM_DEVICE device(bcm("die"));
    const int bank = sim::dbcm_add_block(device, 0, "tbio96fs_wr", "pio_1_0");
    DBCM_CHIP chip(&device);
    const long long port = device.get_port_handle(bank, bcm("oe"));
    sim::journal().reset();
    // No block is passed, as it follows from the port handle. The bit takes the value of the first
    // argument: true gives 1 here and false gives 0 below, whatever the last argument is.
    U2B2_CONFIG_CREATOR_MODULE::set_rpi_for_bcm_port(true, port, &chip, false);
    EXPECT_TRUE(chip.get_rpi(bank).get_rpi_bit(port));
    EXPECT_EQ(sim::journal().events_of("rpi"), (std::vector<std::string>{"set_rpi_for_bcm_port pio_1_0:oe invert=1 flag=0"}));
    U2B2_CONFIG_CREATOR_MODULE::set_rpi_for_bcm_port(false, port, &chip, true);
    EXPECT_FALSE(chip.get_rpi(bank).get_rpi_bit(port));
    // The 0 was written as a setting and is not the same as no setting.
    EXPECT_TRUE(chip.get_rpi(bank).has_rpi_setting(port));
    // -1 is what a failed handle lookup gives, and it is refused here before anything is written.
    EXPECT_EQ(internal_error_text([&] { U2B2_CONFIG_CREATOR_MODULE::set_rpi_for_bcm_port(true, -1, &chip, false); }),
              "chip != nullptr && port is a port handle");
}

// Two banks of type "tbio96fs_wr" (one with an atom placed in it), one of another type.
struct run_fixture {
    // Later members use earlier ones: the blocks need device, lane needs used, and the atoms need
    // netlist. The order of the blocks is also the tree order in which their configurations are
    // made.
    DBCM_DEVICE device{bcm("die")};
    int used = sim::dbcm_add_block(device, 0, "tbio96fs_wr", "pio_1_0");
    int other = sim::dbcm_add_block(device, 0, "tbesram_bf", "pio_1_1");
    int empty = sim::dbcm_add_block(device, 0, "tbio96fs_wr", "pio_1_2");
    int lane = sim::dbcm_add_path(device, used, "x0/lane");
    sim::netlist_builder netlist;
    CDB_ATOM_NODE* ibuf = netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, "ibuf");
    CDB_ATOM_NODE* obuf = netlist.add_atom(CDB_ATOM_IO_OBUF_ENUM, "obuf");

    run_fixture()
    {
        // The configuration state, the call record and the journal all outlive a test, so they are
        // reset before this test's placement is added.
        sim::configuration_reset();
        l_calls().clear();
        sim::journal().reset();
        // Location 501 ties the two sides together: the device maps it to the lane below pio_1_0
        // and the placement puts ibuf there, so ibuf ends up in pio_1_0's configuration. obuf gets
        // no placement and belongs to none.
        device.add_location(DBCM_LOCATION{501}, lane);
        sim::set_atom_placement(ibuf->get_id(), "IO96FS_WR", 501, "X0/LANE");
    }
    // Resets the shared configuration state again, so that this placement does not reach tests
    // without the fixture.
    ~run_fixture() { sim::configuration_reset(); }
};

TEST(ConfigurationRun, CallsFollowTheHostOrder)
{
    run_fixture f;
    test_registrar none("tbesram_bf", false);
    test_registrar io96("tbio96fs_wr", true);
    const sim::configuration_result result =
        sim::configuration_run(f.device, *f.netlist.top(), DEV_FAMILY_ENUM(29), DEV_DEVICE_ENUM(341));

    // Both registrars asked; only io96 creates. Its creator is asked for its two nodes, in tree
    // order; the empty bank is left out (run_on_empty_blocks is false); two atoms are offered.
    const std::vector<std::string> expected = {
        "register tbesram_bf 29 341",
        "register tbio96fs_wr 29 341",
        "tbio96fs_wr initialize_serial_data",
        "tbio96fs_wr create_configs pio_1_0",
        "tbio96fs_wr create_configs pio_1_2",
        "tbio96fs_wr group_atoms 2",
        "tbio96fs_wr populate_config pio_1_0",
        "tbio96fs_wr port_map_top_level pio_1_0",
        "tbio96fs_wr port_map_timing pio_1_0",
        "tbio96fs_wr port_map_power pio_1_0",
        "tbio96fs_wr rpi_map pio_1_0",
        "tbio96fs_wr translate pio_1_0",
        "tbio96fs_wr cleanup_serial_data",
    };
    EXPECT_EQ(l_calls(), expected);
    EXPECT_TRUE(result.ok);
    // There is one entry for each registrar asked, and it is empty where no module came back.
    EXPECT_EQ(result.registrars, (std::vector<std::string>{"", "tbio96fs_wr"}));
    EXPECT_EQ(result.modules, (std::vector<std::string>{"tbio96fs_wr"}));
    // The empty bank still has a configuration, because create_configs runs before atoms are
    // grouped; it is left out only from the steps after that.
    EXPECT_EQ(result.configurations, (std::vector<std::string>{"pio_1_0", "pio_1_2"}));
    ASSERT_NE(result.configs->get_config(bcm("pio_1_0")), nullptr);
    // Of the two atoms offered, only the placed one was filed.
    EXPECT_EQ(std::vector<unsigned>(result.configs->get_config(bcm("pio_1_0"))->get_atoms().begin(),
                                    result.configs->get_config(bcm("pio_1_0"))->get_atoms().end()),
              (std::vector<unsigned>{f.ibuf->get_id()}));
    EXPECT_EQ(DBCM_BUNDLE_SINGLETON::get_bundle(), nullptr);   // only while the run goes on
    EXPECT_EQ(counted::alive(), 0);                            // the modules are gone with the run

    const std::vector<std::string> journalled = sim::journal().events_of("config");
    // The first four events cover both registrars and the start of the module's work. A
    // registrar's line carries its index in the full list, and as the two made here are the last,
    // they sit at size - 2 and size - 1.
    const std::vector<std::string> head(journalled.begin(), journalled.begin() + 4);
    EXPECT_EQ(head, (std::vector<std::string>{"registrar " + std::to_string(U2B2_MODULE_REGISTRAR::get_registrars().size() - 2) +
                                                  ": none",
                                              "module created: tbio96fs_wr",
                                              "registrar " + std::to_string(U2B2_MODULE_REGISTRAR::get_registrars().size() - 1) +
                                                  ": tbio96fs_wr",
                                              "tbio96fs_wr initialize_serial_data"}));
    // Leaving out the empty bank is noted in the journal, although the creator itself gets no call
    // for it.
    EXPECT_NE(std::find(journalled.begin(), journalled.end(), "tbio96fs_wr skip empty pio_1_2"), journalled.end());
    EXPECT_EQ(journalled.back(), "tbio96fs_wr cleanup_serial_data");
}

TEST(ConfigurationRun, EmptyConfigurationsRunWhenTheCreatorAsks)
{
    run_fixture f;
    // The second flag makes run_on_empty_blocks true, which is the only difference from the run
    // above that matters here.
    test_registrar io96("tbio96fs_wr", true, true);
    const sim::configuration_result result =
        sim::configuration_run(f.device, *f.netlist.top(), DEV_FAMILY_ENUM(29), DEV_DEVICE_ENUM(341));
    std::vector<std::string> translated;
    // With a blank on each side the search matches the operation and not part of a module's name.
    for (const std::string& call : l_calls())
        if (call.find(" translate ") != std::string::npos)
            translated.push_back(call);
    EXPECT_EQ(translated, (std::vector<std::string>{"tbio96fs_wr translate pio_1_0", "tbio96fs_wr translate pio_1_2"}));
    // The configuration of pio_1_2 was translated without atoms, not given some on the way.
    EXPECT_TRUE(result.configs->get_config(bcm("pio_1_2"))->is_empty());
}

TEST(ConfigurationRun, AFailedTranslationIsNotedAndTheRunGoesOn)
{
    run_fixture f;
    // The last flag makes each translate call return false, and the third lets the empty bank take
    // part, so there are two failures to note.
    test_registrar io96("tbio96fs_wr", true, true, false);
    const sim::configuration_result result =
        sim::configuration_run(f.device, *f.netlist.top(), DEV_FAMILY_ENUM(29), DEV_DEVICE_ENUM(341));
    EXPECT_FALSE(result.ok);
    // The second name shows that the first failure did not end the loop, and the cleanup call
    // shows that the run was finished in order.
    EXPECT_EQ(result.failed_translations, (std::vector<std::string>{"pio_1_0", "pio_1_2"}));
    EXPECT_EQ(l_calls().back(), "tbio96fs_wr cleanup_serial_data");
}

TEST(ConfigurationRun, WithoutModulesNothingIsConfigured)
{
    run_fixture f;
    test_registrar none("tbio96fs_wr", false);
    // The registrar is asked but offers nothing. The result must still carry a database, a chip
    // and a port map, all empty, because callers read them without asking whether a module ran.
    const sim::configuration_result result =
        sim::configuration_run(f.device, *f.netlist.top(), DEV_FAMILY_ENUM(29), DEV_DEVICE_ENUM(341));
    EXPECT_TRUE(result.modules.empty());
    EXPECT_EQ(result.configs->size(), 0u);
    EXPECT_EQ(result.chip->dump(), "");
    EXPECT_TRUE(result.port_map->empty());
}

// An internal error in a module passes to the caller; the modules and the bundle are cleaned up.
class failing_creator : public test_creator {
public:
    // Only initialize_serial_data is replaced. It is the first call a run makes on a creator, so
    // the error comes before any configuration exists.
    failing_creator() : test_creator("tbio96fs_wr", false) {}
    void initialize_serial_data(CDB_CHIP_DB_ENTRY_WRAPPER*) override
    {
        // The first text is the failed condition, and it is what internal_error_text gives back in
        // the test below.
        MSG_INTERNAL_ERROR::report("this->is_initialized()", "U2B2_IOSS", "test", __LINE__);
    }
};

class failing_registrar : public U2B2_MODULE_REGISTRAR {
public:
    // Offers its module for any family and device and leaves no entry in the call record.
    U2B2_MODULE* register_module(DEV_FAMILY_ENUM, DEV_DEVICE_ENUM) override
    {
        return U2B2_MODULE::create(bcm("tbio96fs_wr"), new failing_creator(), new test_translator("tbio96fs_wr"));
    }
};

TEST(ConfigurationRun, InternalErrorsPassToTheCaller)
{
    run_fixture f;
    failing_registrar registrar;
    EXPECT_EQ(internal_error_text([&] {
                  sim::configuration_run(f.device, *f.netlist.top(), DEV_FAMILY_ENUM(29), DEV_DEVICE_ENUM(341));
              }),
              "this->is_initialized()");
    // The creator and translator were alive when the error was raised, so a count of 0 means they
    // were deleted while it was on its way out.
    EXPECT_EQ(counted::alive(), 0);
    EXPECT_EQ(DBCM_BUNDLE_SINGLETON::get_bundle(), nullptr);
}

} // namespace
