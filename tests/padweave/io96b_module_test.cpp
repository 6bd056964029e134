// The IO96B bank module: its registrar, its configuration creator (serial data, configurations,
// walkers), the translator's six gated steps, the bank's IP-level attributes, the I/O flip-flop
// registers and the PHY blocks that used buffers keep powered.
#include "io96b_bench.h"

#include <u2b2_ioss_io96b_config_creator_module.h>
#include <u2b2_ioss_io96b_registrar.h>
#include <u2b2_ioss_io96b_translator_module.h>
#include <u2b2_ioss_tb_io96_config_creator_module.h>

#include <cdb/cdb_atom_node.h>
#include <cdb/db_port_type.h>
#include <dbcm/dbcm_chip.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <msg/msg_internal_error.h>
#include <u2b2/u2b2_blc_walker.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_generic.h>
#include <u2b2/u2b2_module.h>
#include <u2b2/u2b2_netlist.h>
#include <zsym/zsym.h>

#include <sim/configuration_run.h>
#include <sim/device.h>
#include <sim/devices/io96b.h>
#include <sim/generic_records.h>
#include <sim/journal.h>
#include <sim/netlist_builder.h>
#include <sim/settings.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Runs f and returns the text of the internal error it raises. If there is none, the fixed text
// returned contains none of the fragments the tests search for, so their checks fail. Exceptions
// of other types pass through to gtest.
std::string internal_error_text(const std::function<void()>& f)
{
    try {
        f();
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        return e.what();
    }
    return "(no internal error)";
}

// Settings, journal, device facts and recorded host calls are global, so each test starts with an
// empty record and leaves nothing behind. Tests that loop over cases must do part of this cleanup
// themselves, because TearDown runs once per test and not once per case.
class Io96bModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::journal().reset();
        sim::generic_step_calls_reset();
    }
    void TearDown() override
    {
        sim::configuration_reset();
        sim::generic_step_calls_reset();
        sim::settings_clear();
        // The benches and device scopes are locals of the test body and are gone by now, so no
        // current device may stay set beyond this point.
        sim::set_current_device(nullptr);
        sim::clear_device_facts();
        sim::journal().reset();
    }
};

// Finds the registrar among the registered ones by its exact class; a class derived from it would
// not match. Null means that it was never registered, so callers assert on the result before using
// it.
U2B2_MODULE_REGISTRAR* io96_registrar()
{
    for (U2B2_MODULE_REGISTRAR* registrar : U2B2_MODULE_REGISTRAR::get_registrars())
        if (typeid(*registrar) == typeid(U2B2_IOSS_IO96B_REGISTRAR))
            return registrar;
    return nullptr;
}

// ---- Registrar ----

TEST_F(Io96bModuleTest, RegistrarMakesTheIo96ModuleOnlyWithItsKeyOnAndIo96bTiles)
{
    // One combination of the registrar's enable key and the device's tiles, with whether a module
    // must result.
    struct CASE {
        const char* what;
        const char* key;   // null: unset
        bool tiles;
        bool module;
    };
    // An unset key behaves as on, and the key cannot force a module onto a device without IO96B
    // tiles: both conditions must hold.
    const CASE cases[] = {
        {"defaults, IO96B tiles", nullptr, true, true},
        {"key on", "on", true, true},
        {"key off", "off", true, false},
        {"no IO96B tiles", nullptr, false, false},
        {"no IO96B tiles, key on", "on", false, false},
    };
    U2B2_MODULE_REGISTRAR* registrar = io96_registrar();
    ASSERT_NE(registrar, nullptr);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the key of the previous case, since a null key stands for unset and must not
        // inherit "on" or "off".
        sim::settings_clear();
        if (c.key != nullptr)
            sim::settings_set("u2b2_ioss_io96b_registrar_enable_io96b_module", c.key);
        const sim::io96b_device device({.io96b_tiles = c.tiles, .banks = 1});
        const sim::current_device_scope scope(device);
        // Family and device are not read.
        for (int family : {29, 15}) {
            // The caller owns what register_module returns, and the result may be null.
            std::unique_ptr<U2B2_MODULE> module(registrar->register_module(DEV_FAMILY_ENUM(family), DEV_DEVICE_ENUM(0)));
            ASSERT_EQ(module != nullptr, c.module);
            if (!module)
                continue;
            EXPECT_STREQ(module->get_name().cname(), "io96");
            // Comparing symbols and not just text also checks that the name was interned in
            // namespace 1.
            EXPECT_EQ(module->get_name(), ZSYM::use(1, module->get_name().cname()));
            EXPECT_NE(dynamic_cast<U2B2_IO96B_CONFIG_CREATOR_MODULE*>(module->get_config_creator()), nullptr);
            auto* translator = dynamic_cast<U2B2_IO96B_TRANSLATOR_MODULE*>(module->get_translator());
            ASSERT_NE(translator, nullptr);
            EXPECT_TRUE(translator->get_group().is_null());
            // The translator must know its module, because translate() and group_atoms() reach the
            // configuration creator through it.
            EXPECT_EQ(translator->get_module(), module.get());
        }
    }
}

TEST_F(Io96bModuleTest, RegistrarReadsItsKeyAtEveryCall)
{
    // The key changes between two calls on the same registrar object. A value cached at load time
    // or at the first call would make the second module appear as well.
    const sim::io96b_device device({.banks = 1});
    const sim::current_device_scope scope(device);
    U2B2_MODULE_REGISTRAR* registrar = io96_registrar();
    ASSERT_NE(registrar, nullptr);
    std::unique_ptr<U2B2_MODULE> first(registrar->register_module(DEV_FAMILY_ENUM(29), DEV_DEVICE_ENUM(0)));
    sim::settings_set("u2b2_ioss_io96b_registrar_enable_io96b_module", "off");
    std::unique_ptr<U2B2_MODULE> second(registrar->register_module(DEV_FAMILY_ENUM(29), DEV_DEVICE_ENUM(0)));
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
}

// ---- Creator ----

std::vector<std::string> sorted_texts(const std::unordered_set<ZSYM>& symbols, unsigned expected_namespace)
{
    // Copies the symbols' texts into a sorted vector, since the order of an unordered set is not
    // fixed. On the way each symbol is checked to belong to the expected namespace, which the text
    // alone would not show.
    std::vector<std::string> texts;
    for (ZSYM s : symbols) {
        EXPECT_EQ(s, ZSYM::use(expected_namespace, s.cname())) << s.cname();
        texts.push_back(s.cname());
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

size_t serial_data_calls()
{
    // Counts the host's journal entries for building serial data, which shows whether a call did
    // the work or found it already done.
    size_t n = 0;
    for (const std::string& e : sim::journal().events_of("generic"))
        n += e.rfind("initialize_serial_data ", 0) == 0;
    return n;
}

TEST_F(Io96bModuleTest, SerialDataIsBuiltOncePerRunFromTheBankAtomTypesAndAgainAfterCleanup)
{
    IO96B_BENCH bench;
    // The input buffer and the byte are of cached types; the pad and flip-flop added next are
    // there to be filtered out.
    CDB_ATOM_NODE* ibuf = bench.design.add_atom(CDB_ATOM_IO_IBUF_ENUM, "ibuf");
    CDB_ATOM_NODE* byte = bench.design.add_atom(CDB_ATOM_ORDANE_BYTE_ENUM, "byte");
    bench.design.add_atom(CDB_ATOM_IO_PAD_ENUM, "pad");
    bench.design.add_atom(CDB_ATOM_IO_INPUT_FF_ENUM, "ff");
    U2B2_CFG_DB db(&bench.netlist);
    CDB_CHIP_DB_ENTRY_WRAPPER entry(&bench.netlist, &bench.chip, nullptr);
    U2B2_IO96B_CONFIG_CREATOR_MODULE& creator = *bench.creator;
    ASSERT_FALSE(creator.is_serial_data_initialized());

    creator.initialize_serial_data(&entry);
    // The repeated call must return early, so the count below stays at 1.
    creator.initialize_serial_data(&entry);
    EXPECT_EQ(serial_data_calls(), 1u);
    ASSERT_TRUE(creator.is_serial_data_initialized());
    const U2B2_GENERIC::ATOM_DATABASE_ACCESSOR& accessor = creator.get_atom_database_accessor();
    // The list is in byte order, where an underscore sorts after capital letters, so IOSSM comes
    // before IO_IBUF. A new type must be inserted at its place in that order, and the count of 29
    // in the journal text below must follow.
    const std::vector<std::string> expected_types = {
        "BYTE", "BYTE_CONTROL", "CLKGEN", "COMPENSATION_BLOCK", "DDIO_IN", "DDIO_OE", "DDIO_OUT", "GPIO_DFM",
        "GPIO_JTAG", "HMC", "HMC_C2P_FABRIC_ADAPTOR", "HMC_P2C_FABRIC_ADAPTOR", "INPUT_DELAY_CHAIN", "IOPLL",
        "IOSSM", "IO_IBUF", "IO_OBUF", "LANE_C2P_FABRIC_ADAPTOR", "LANE_P2C_FABRIC_ADAPTOR", "LVDS_RX",
        "NOC_FABRIC_ADAPTOR", "OE_DELAY_CHAIN", "OUT_DELAY_CHAIN", "PHY_ADAPTOR", "PSEUDO_DIFF_OUT", "REFTREE_BAL",
        "SEQ", "SSM_C2P_FABRIC_ADAPTOR", "SSM_P2C_FABRIC_ADAPTOR"};
    EXPECT_EQ(sorted_texts(accessor.get_atom_types(), 11), expected_types);
    EXPECT_EQ(sorted_texts(accessor.get_block_types(), 1), std::vector<std::string>{"io96"});
    EXPECT_EQ(sorted_texts(accessor.get_locations(), 12), std::vector<std::string>{"IO96"});
    EXPECT_EQ(accessor.get_tag(), "cdfi");
    // The pad and the flip-flop are of no cached type.
    EXPECT_EQ(std::vector<unsigned>(accessor.get_atoms().begin(), accessor.get_atoms().end()),
              (std::vector<unsigned>{ibuf->get_id(), byte->get_id()}));
    // Keeps the last matching entry; the count checked above shows that there is one at this
    // point.
    std::string note;
    for (const std::string& e : sim::journal().events_of("generic"))
        if (e.rfind("initialize_serial_data ", 0) == 0)
            note = e;
    EXPECT_NE(note.find("tag=cdfi flag=0 atom_types=29 block_types=1 locations=1 accessor=new text=\"\""),
              std::string::npos)
        << note;

    // Cleanup must reset the creator's state and the accessor together, so that the next
    // initialisation builds the data anew and the count rises to 2.
    creator.cleanup_serial_data();
    EXPECT_FALSE(creator.is_serial_data_initialized());
    EXPECT_FALSE(creator.get_atom_database_accessor().is_initialized());
    creator.cleanup_serial_data();   // harmless with nothing cached
    creator.initialize_serial_data(&entry);
    EXPECT_EQ(serial_data_calls(), 2u);
    EXPECT_TRUE(creator.is_serial_data_initialized());
}

TEST_F(Io96bModuleTest, NoAccessorFromTheHostIsAnInternalErrorAndLeavesTheCreatorUninitialised)
{
    IO96B_BENCH bench;
    CDB_CHIP_DB_ENTRY_WRAPPER entry(&bench.netlist, &bench.chip, nullptr);
    // Makes the host hand back no accessor, so the creator's own check after the call has to
    // notice it.
    sim::generic_refuse_serial_data(true);
    EXPECT_NE(internal_error_text([&] { bench.creator->initialize_serial_data(&entry); }).find("this->is_initialized()"),
              std::string::npos);
    // After the failure the creator must not claim to be initialised, or a later call would return
    // early with an unusable accessor.
    EXPECT_FALSE(bench.creator->is_serial_data_initialized());
    EXPECT_FALSE(bench.creator->get_atom_database_accessor().is_initialized());
}

TEST_F(Io96bModuleTest, ConfigurationsAreOnePerIo96InstanceAndTheIntentFormIsUnimplemented)
{
    IO96B_BENCH bench({.banks = 3});
    // The bench calls create_configs once for each bank of the device, so three banks must give
    // three configurations.
    ASSERT_EQ(bench.db.size(), 3u);
    for (const char* bank : {"io96b_0", "io96b_1", "io96b_2"}) {
        const U2B2_CONFIG* config = bench.config(bank);
        ASSERT_NE(config, nullptr) << bank;
        EXPECT_EQ(config->get_bcm_block_id(), bench.device.bank(bank).node);
        // The bank's block tree comes with it.
        EXPECT_NE(config->get_descendant({"x0", "xiocompblock"}), nullptr);
    }
    // A node of another type makes nothing.
    const int phy = bench.device.node("io96b_0", "x0/xio12phytop_0");
    // The PHY top is a real node inside the bank but not an io96 instance, so the call returns
    // without adding a configuration.
    bench.creator->create_configs(&bench.device.config_model(), phy, &bench.db);
    EXPECT_EQ(bench.db.size(), 3u);
    // The form of create_configs that takes an intent instance raises an internal error, even for
    // a valid bank node.
    const DBCM_INTENT_INSTANCE intent(bench.device.bank("io96b_0").node, ZSYM::use(1, "io96b_0"));
    EXPECT_NE(internal_error_text([&] { bench.creator->create_configs(&intent, &bench.db); }).find("UNIMPLEMENTED"),
              std::string::npos);
    EXPECT_TRUE(bench.creator->run_on_empty_blocks());
}

TEST_F(Io96bModuleTest, PopulateGivesAUsedConfigurationOneWalkerAndKeepsAnExistingOne)
{
    IO96B_BENCH bench;
    // One placed atom makes io96b_0 a used configuration, while io96b_1 stays empty.
    bench.atom(CDB_ATOM_IO_IBUF_ENUM, sim::io96b_blc::buffer(0, 0, 0));
    U2B2_CONFIG* used = bench.config("io96b_0");
    U2B2_CONFIG* empty = bench.config("io96b_1");
    // An empty configuration gets no walker. The null arguments are enough for both outcomes
    // checked in this test.
    bench.creator->populate_config(empty, nullptr, nullptr);
    EXPECT_EQ(empty->get_blc_walker(), nullptr);
    bench.creator->populate_config(used, nullptr, nullptr);
    const U2B2_BLC_WALKER* walker = used->get_blc_walker();
    ASSERT_NE(walker, nullptr);
    bench.creator->populate_config(used, nullptr, nullptr);
    // The same pointer after a second call shows that the walker was kept and not replaced, so
    // pointers taken earlier stay usable.
    EXPECT_EQ(used->get_blc_walker(), walker);
}

// ---- Translator: partner check and step sequence ----

TEST_F(Io96bModuleTest, APartnerOfAnotherClassOrNoneIsTheConfigCreatorError)
{
    IO96B_BENCH bench;
    // With all six step keys off no step could fail, so the errors below must come from the
    // partner check, which is made even when there is nothing to run.
    only_steps({});
    // Drops what the bench's setup recorded, so that the empty journal checked at the end speaks
    // only for the calls made here.
    sim::journal().reset();
    // A module whose creator is the TB creator.
    auto* translator = new U2B2_IO96B_TRANSLATOR_MODULE();
    // The module has the right name but a creator of another class, so the check must go by the
    // creator's type.
    std::unique_ptr<U2B2_MODULE> foreign(U2B2_MODULE::create(
        ZSYM::use(1, "io96"),
        new U2B2_TB_IO96_CONFIG_CREATOR_MODULE(ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>(ZSYM::use(1, "tbio96fs_wr"))),
        translator));
    U2B2_ATOM_ID_SET atoms;
    EXPECT_NE(internal_error_text([&] { translator->translate(bench.config(), &bench.chip); }).find("config_creator"),
              std::string::npos);
    // group_atoms makes the same check as translate, so grouping under a foreign creator fails as
    // well.
    EXPECT_NE(internal_error_text([&] {
                  translator->group_atoms(&atoms, &bench.netlist, &bench.device.config_model(), &bench.db);
              }).find("config_creator"),
              std::string::npos);
    // A translator no module holds.
    U2B2_IO96B_TRANSLATOR_MODULE alone;
    // Without a module there is no creator to ask for, and this must end in the same error and not
    // in a null access.
    EXPECT_NE(internal_error_text([&] { alone.translate(bench.config(), &bench.chip); }).find("config_creator"),
              std::string::npos);
    // Nothing was done before the check.
    EXPECT_TRUE(bench.chip.is_empty());
    EXPECT_TRUE(sim::journal().events_of("generic").empty());
}

// Which step each journal line of a translation belongs to: the host's steps by name, the
// chip's writes by the block they set.
std::vector<std::string> step_trace()
{
    // Repeats of the same step in a row become one entry, but a step that returns after another is
    // listed again, so interleaved steps would show up. The compensation block's writes match none
    // of the tests below, so that step leaves no entry of its own.
    std::vector<std::string> trace;
    const auto add = [&](const std::string& step) {
        if (trace.empty() || trace.back() != step)
            trace.push_back(step);
    };
    for (const sim::event& e : sim::journal().events) {
        if (e.category == "generic") {
            if (e.text.rfind("translate_atoms", 0) == 0)
                add("atoms");
            else if (e.text.rfind("set_powerdown_settings", 0) == 0)
                add("powerdown");
            else if (e.text.rfind("translate_muxes", 0) == 0 || e.text.rfind("set_shared_mux_group", 0) == 0)
                add("muxes");
            else if (e.text.rfind("run_constra", 0) == 0)
                add("constra");
        } else if (e.category == "chip") {
            // The register blocks are tested first, then the PHY blocks. The last test ends its
            // prefix with a space, so it matches the bank's own attributes and not those of blocks
            // below io96b_0.
            if (e.text.find("/xio_gpio_") != std::string::npos)
                add("atoms");
            else if (e.text.find("/io12phy") != std::string::npos)
                add("powerdown");
            else if (e.text.rfind("set io96b_0 ", 0) == 0)
                add("ip_root");
        }
    }
    return trace;
}

TEST_F(Io96bModuleTest, TranslateRunsTheStepsItsKeysLeaveOnInTheirOrder)
{
    // One set of enabled steps with the answer the constraint run will give, the order of steps
    // expected in the journal and the expected result of translate().
    struct CASE {
        const char* what;
        std::set<std::string> on;
        bool constra_answer;
        std::vector<std::string> steps;
        bool result;
    };
    const std::string atoms = "u2b2_ioss_gh_io96_translate_atoms", powerdown = "u2b2_ioss_gh_io96_powerdown",
                      ip = "u2b2_ioss_gh_io96_translate_ip_root", muxes = "u2b2_ioss_gh_io96_translate_muxes",
                      compblk = "u2b2_ioss_gh_io96_translate_compblk", constra = "u2b2_ioss_gh_io96_run_constra";
    // The IP level runs before the power-down although its key is read after it. The result is the
    // constraint run's answer when that step is on, and true when it is off: with the answer
    // false, "all off" still succeeds while "only the constraint run" fails.
    const CASE cases[] = {
        {"all on", {atoms, powerdown, ip, muxes, compblk, constra}, true,
         {"atoms", "ip_root", "powerdown", "muxes", "constra"}, true},
        {"all on, the constraint run fails", {atoms, powerdown, ip, muxes, compblk, constra}, false,
         {"atoms", "ip_root", "powerdown", "muxes", "constra"}, false},
        {"all off", {}, false, {}, true},
        {"only the constraint run off", {atoms, powerdown, ip, muxes, compblk}, false,
         {"atoms", "ip_root", "powerdown", "muxes"}, true},
        {"atoms off", {powerdown, ip, muxes, compblk, constra}, true, {"ip_root", "powerdown", "muxes", "constra"}, true},
        {"IP level off", {atoms, powerdown, muxes, compblk, constra}, true, {"atoms", "powerdown", "muxes", "constra"}, true},
        {"power-down off", {atoms, ip, muxes, compblk, constra}, true, {"atoms", "ip_root", "muxes", "constra"}, true},
        {"multiplexers off", {atoms, powerdown, ip, compblk, constra}, true, {"atoms", "ip_root", "powerdown", "constra"}, true},
        {"only the constraint run", {constra}, false, {"constra"}, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        IO96B_BENCH bench;
        // The flip-flop gives the atom step a register to write, and the output buffer below gives
        // the power-down step a PHY to keep on, so both steps leave traces on the chip.
        CDB_ATOM_NODE* ff = bench.atom(CDB_ATOM_IO_INPUT_FF_ENUM, sim::io96b_blc::gpio_register(1, 2, BLC::input));
        bench.design.connect(bench.driver(), DB_OPORT_COMBOUT, 0, ff, DB_IPORT_REG_CLK, 0);
        bench.atom(CDB_ATOM_IO_OBUF_ENUM, sim::io96b_blc::buffer(1, 0, 1));
        only_steps(c.on);
        sim::generic_set_run_constra_result(c.constra_answer);
        // The bench's own setup is cleared from the journal, so the trace covers this one
        // translation.
        sim::journal().reset();
        EXPECT_EQ(bench.translate(), c.result);
        EXPECT_EQ(step_trace(), c.steps);
        sim::configuration_reset();
    }
}

TEST_F(Io96bModuleTest, TranslateReadsItsSixKeysFirstInOrderAndHandsTheCreatorsAccessorOn)
{
    IO96B_BENCH bench;
    sim::journal().reset();
    // The bank is empty and no key is set, so this also shows that the steps default to on and
    // that an empty bank still reaches the host.
    bench.translate("io96b_1");
    std::vector<std::string> keys;
    for (const sim::setting_read& r : sim::journal().settings)
        keys.push_back(r.key);
    ASSERT_GE(keys.size(), 6u);
    // The six keys are read together before any step runs, so a step's own settings, such as the
    // power-down key checked next, come later in the list.
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 6),
              (std::vector<std::string>{"u2b2_ioss_gh_io96_translate_atoms", "u2b2_ioss_gh_io96_powerdown",
                                        "u2b2_ioss_gh_io96_translate_ip_root", "u2b2_ioss_gh_io96_translate_muxes",
                                        "u2b2_ioss_gh_io96_translate_compblk", "u2b2_ioss_gh_io96_run_constra"}));
    EXPECT_NE(std::find(keys.begin(), keys.end(), "u2b2_ioss_enable_io96_powerdown_setting"), keys.end());
    const std::vector<sim::generic_step_call>& calls = sim::generic_step_calls();
    // The constraint run is not among the recorded step calls; it is checked through the journal
    // at the end of the test.
    ASSERT_EQ(calls.size(), 3u);
    const char* steps[] = {"translate_atoms", "set_powerdown_settings", "translate_muxes"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].step, steps[i]);
        EXPECT_EQ(calls[i].config, "io96b_1");
        // The address is compared, so the host must receive the creator's own accessor and not a
        // copy of it.
        EXPECT_EQ(calls[i].accessor, &bench.creator->get_atom_database_accessor());
        EXPECT_TRUE(calls[i].udm);
    }
    EXPECT_FALSE(calls[0].names);
    EXPECT_TRUE(calls[2].flag);
    EXPECT_EQ(calls[2].kind, "mux");
    // Being the last host entry, the constraint run came after the multiplexers.
    EXPECT_NE(sim::journal().events_of("generic").back().find("run_constra io96b_1 flag=0"), std::string::npos);
}

TEST_F(Io96bModuleTest, TheHostStepsAreAskedAboutTheBanksAtomsBlocksAndMultiplexers)
{
    IO96B_BENCH bench;
    // Both buffers belong to the same pair, one as input and one as output.
    CDB_ATOM_NODE* ibuf = bench.atom(CDB_ATOM_IO_IBUF_ENUM, sim::io96b_blc::buffer(2, 1, 0));
    CDB_ATOM_NODE* obuf = bench.atom(CDB_ATOM_IO_OBUF_ENUM, sim::io96b_blc::buffer(2, 1, 1));
    only_steps({"u2b2_ioss_gh_io96_translate_atoms", "u2b2_ioss_gh_io96_powerdown", "u2b2_ioss_gh_io96_translate_muxes"});
    bench.translate();
    const std::vector<sim::generic_step_call>& calls = sim::generic_step_calls();
    // The host asks the module about each item; asked holds the items and answered_true those for
    // which the module said yes, which takes them away from the host.
    ASSERT_EQ(calls.size(), 3u);
    // Atoms: both asked about, none left to the module.
    EXPECT_EQ(calls[0].asked, (std::vector<std::string>{std::to_string(ibuf->get_id()), std::to_string(obuf->get_id())}));
    EXPECT_TRUE(calls[0].answered_true.empty());
    // Power-down: every block of the bank, none kept from the host.
    size_t blocks = 0;
    // Walks the configuration tree with an explicit stack and counts the root as well, which gives
    // the number of blocks the host should have asked about.
    for (std::vector<const U2B2_CONFIG*> todo{bench.config()}; !todo.empty();) {
        const U2B2_CONFIG* c = todo.back();
        todo.pop_back();
        ++blocks;
        todo.insert(todo.end(), c->get_children().begin(), c->get_children().end());
    }
    EXPECT_EQ(calls[1].asked.size(), blocks);
    EXPECT_EQ(calls[1].asked.front(), "io96b_0");
    EXPECT_TRUE(calls[1].answered_true.empty());
    // Multiplexers: 8 lanes of three, the centre's four, SSM, two HMC, 8 PHY adaptors. Without a
    // usable select on the clock-wrap multiplexer the module keeps only the PHY-clock and 4-bit
    // P2C multiplexers from the host.
    EXPECT_EQ(calls[2].asked.size(), 8u * 3 + 4 + 1 + 2 + 8);
    // The sum above is 24 + 4 + 1 + 2 + 8 = 39 multiplexers. The expected set below holds 2 clock
    // and 8 lane multiplexers, so 10 are kept back and 29 stay with the host. A set is used
    // because the order does not matter.
    std::set<std::string> skipped(calls[2].answered_true.begin(), calls[2].answered_true.end());
    std::set<std::string> expected = {"io96b_0/x0/xiofbradapt/xcenter/xphy_clk_mux_0",
                                      "io96b_0/x0/xiofbradapt/xcenter/xphy_clk_mux_1"};
    for (int lane = 0; lane < 8; ++lane)
        expected.insert("io96b_0/x0/xiofbradapt/xio12_" + std::to_string(lane) + "/xp2c/xmux/xctrl");
    EXPECT_EQ(skipped, expected);
}

// ---- Step 2: the bank's IP-level attributes ----

TEST_F(Io96bModuleTest, IpLevelAttributesFollowTheBanksUseAndThePowerDownKey)
{
    // One state of the bank before translation: the power-down key, values already on the chip,
    // whether an atom is placed, and the bank's own lines expected afterwards.
    struct CASE {
        const char* what;
        const char* powerdown_key;       // null: unset (on)
        const char* preset_powerdown;    // a value the bank already has, null for none
        const char* preset_family;
        bool used;
        std::vector<std::string> expected;   // the bank's own lines
    };
    // Values that follow from the bench's default device, where speed 6 gives DASH2 and the
    // voltage code 27 gives 1P05 for both supplies.
    const std::vector<std::string> five = {"io96b_0 x0_family=X0_FAMILY_GH", "io96b_0 x0_is_flipped=X0_IS_FLIPPED_UNFLIPPED",
                                           "io96b_0 x0_speedgrade=X0_SPEEDGRADE_DASH2", "io96b_0 x0_vccnl=X0_VCCNL_1P05",
                                           "io96b_0 x0_vccnr=X0_VCCNR_1P05"};
    // Adds one line and sorts again, because the result is compared in order with the chip's
    // lines.
    const auto with = [&](std::vector<std::string> lines, const std::string& extra) {
        lines.push_back(extra);
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    // With the key on, the bank's use decides powerdown_mode, and an earlier value is overwritten.
    // With the key off, powerdown_mode is left as found. In both cases the five attributes are
    // written unless the bank then stands at TRUE, which is why a preset TRUE with the key off
    // suppresses them even for a used bank.
    const CASE cases[] = {
        {"empty bank", nullptr, nullptr, nullptr, false, {"io96b_0 powerdown_mode=TRUE"}},
        {"used bank", nullptr, nullptr, nullptr, true, with(five, "io96b_0 powerdown_mode=FALSE")},
        {"set attributes stay", nullptr, nullptr, "X0_FAMILY_LW", true,
         [&] {
             // Only the family line differs: the preset LW survives while the other four
             // attributes are still filled in around it.
             std::vector<std::string> l = with(five, "io96b_0 powerdown_mode=FALSE");
             std::replace(l.begin(), l.end(), std::string("io96b_0 x0_family=X0_FAMILY_GH"),
                          std::string("io96b_0 x0_family=X0_FAMILY_LW"));
             return l;
         }()},
        {"key off, empty bank: the five anyway", "off", nullptr, nullptr, false, five},
        {"key off, used bank", "off", nullptr, nullptr, true, five},
        {"key off, bank already powered down", "off", "TRUE", nullptr, true, {"io96b_0 powerdown_mode=TRUE"}},
        {"key off, bank already powered up", "off", "FALSE", nullptr, false, with(five, "io96b_0 powerdown_mode=FALSE")},
        {"key on overrides an earlier value", "on", "TRUE", nullptr, true, with(five, "io96b_0 powerdown_mode=FALSE")},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        IO96B_BENCH bench;
        only_steps({"u2b2_ioss_gh_io96_translate_ip_root"});
        // This key is not one of the six that only_steps() sets, so it stays unset unless the case
        // names a value.
        if (c.powerdown_key != nullptr)
            sim::settings_set("u2b2_ioss_enable_io96_powerdown_setting", c.powerdown_key);
        if (c.used)
            bench.atom(CDB_ATOM_IO_IBUF_ENUM, sim::io96b_blc::buffer(0, 0, 0));
        // Values set through this instance land on the bench's chip, so they must be in place
        // before translate() for the case to see them as earlier values.
        const DBCM_INSTANCE ip = bench.chip.get_instance(bench.config()->get_bcm_block_id());
        using S = ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>;
        if (c.preset_powerdown != nullptr)
            ip.set_symbol(S(ZSYM::use(1, "powerdown_mode")), S(ZSYM::use(1, c.preset_powerdown)));
        if (c.preset_family != nullptr)
            ip.set_symbol(S(ZSYM::use(1, "x0_family")), S(ZSYM::use(1, c.preset_family)));
        EXPECT_TRUE(bench.translate());
        EXPECT_EQ(bench.lines_of("io96b_0"), c.expected);
        sim::configuration_reset();
        // Removes the power-down key of this case; otherwise the next case with a null key would
        // run with the old value.
        sim::settings_clear();
    }
}

TEST_F(Io96bModuleTest, IpLevelValuesComeFromTheDeviceAndABankWithoutOneIsLeftAlone)
{
    // One device description and the lines its bank must end up with. The bank is in use in both
    // cases.
    struct CASE {
        const char* what;
        sim::io96b_params params;
        std::vector<std::string> expected;
    };
    // A family or speed without a known value leaves its line out altogether, while a supply
    // without a voltage still gets 1P2. Voltage code 36 gives 1P3 for both supplies, and speed 16
    // gives DASH4.
    const CASE cases[] = {
        // No family value (family 52), no speed value (speed 0), the 1.2 V default for a supply
        // the package does not give, a bank placed flipped.
        {"no family or speed value, flipped",
         {.family = 52, .speed = 0, .banks = 1, .flipped = {"io96b_0"}},
         {"io96b_0 powerdown_mode=FALSE", "io96b_0 x0_is_flipped=X0_IS_FLIPPED_FLIPPED", "io96b_0 x0_vccnl=X0_VCCNL_1P2",
          "io96b_0 x0_vccnr=X0_VCCNR_1P2"}},
        {"family 66, speed 16, 1.3 V",
         {.family = 66, .speed = 16, .banks = 1, .vccio_voltages = {{"io96b_0", 36}}},
         {"io96b_0 powerdown_mode=FALSE", "io96b_0 x0_family=X0_FAMILY_LW", "io96b_0 x0_is_flipped=X0_IS_FLIPPED_UNFLIPPED",
          "io96b_0 x0_speedgrade=X0_SPEEDGRADE_DASH4", "io96b_0 x0_vccnl=X0_VCCNL_1P3", "io96b_0 x0_vccnr=X0_VCCNR_1P3"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        IO96B_BENCH bench(c.params);
        only_steps({"u2b2_ioss_gh_io96_translate_ip_root"});
        // The buffer makes the bank used; an empty bank would only be powered down and show none
        // of these values.
        bench.atom(CDB_ATOM_IO_OBUF_ENUM, sim::io96b_blc::buffer(7, 5, 1));
        bench.translate();
        EXPECT_EQ(bench.lines_of("io96b_0"), c.expected);
        sim::configuration_reset();
    }
}

TEST_F(Io96bModuleTest, AnAttributeTheBankAlreadyHasIsTheDebugTextAtLevelTwoAndNothingElse)
{
    IO96B_BENCH bench;
    only_steps({"u2b2_ioss_gh_io96_translate_ip_root"});
    bench.atom(CDB_ATOM_IO_IBUF_ENUM, sim::io96b_blc::buffer(0, 0, 0));
    using S = ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>;
    const DBCM_INSTANCE ip = bench.chip.get_instance(bench.config()->get_bcm_block_id());
    // The preset differs from the 1P05 the device would give, so the last check can tell a kept
    // value from a rewritten one.
    ip.set_symbol(S(ZSYM::use(1, "x0_vccnr")), S(ZSYM::use(1, "X0_VCCNR_1P3")));
    bench.translate();   // level 2 not shown: formatted for nobody
    EXPECT_TRUE(sim::journal().debug.empty());
    sim::initialize_messages();
    sim::debug_enable("U2B2_IOSS", 2);
    // By now the first run has filled the attributes in, so each of the five is found set and
    // reported, while powerdown_mode gives no such text.
    bench.translate();
    sim::debug_disable_all();
    std::vector<std::string> texts;
    for (const sim::debug_line& line : sim::journal().debug)
        if (line.tag == "U2B2_IOSS" && line.level == 2)
            texts.push_back(line.text);
    // The second run finds the five set by the first (and the supply set beforehand) in place.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "IP level attribute X0_FAMILY is not set to X0_FAMILY_GH due to attribute not in device",
                         "IP level attribute X0_SPEEDGRADE is not set to X0_SPEEDGRADE_DASH2 due to attribute not in device",
                         "IP level attribute X0_IS_FLIPPED is not set to X0_IS_FLIPPED_UNFLIPPED due to attribute not in device",
                         "IP level attribute x0_vccnl is not set to X0_VCCNL_1P05 due to attribute not in device",
                         "IP level attribute x0_vccnr is not set to X0_VCCNR_1P05 due to attribute not in device"}));
    // The supply sorts last among the bank's lines, and it still has its preset value after two
    // translations.
    EXPECT_EQ(bench.lines_of("io96b_0").back(), "io96b_0 x0_vccnr=X0_VCCNR_1P3");
}

// ---- Step 1: I/O flip-flop registers ----

TEST_F(Io96bModuleTest, AFlipFlopsRegisterGetsItsModeAndTheClearAndPresetItsDrivenInputsSay)
{
    // One flip-flop with its connected inputs, the register block its site maps to, and the two
    // enable values expected there.
    struct CASE {
        const char* what;
        CDB_ATOM_TYPE type;
        BLC site;
        // Ports fed by a logic cell. The next list holds ports tied to a constant, which must
        // count just the same.
        std::vector<DB_INPUT_PORT_TYPE> driven;
        std::vector<DB_INPUT_PORT_TYPE> tied;
        const char* block;
        const char* asclr;
        const char* sclr;
    };
    // The asynchronous inputs ACLR and APRE decide asclr_ena, and the synchronous SCLR and SPRE
    // decide sclr_ena, independently of each other. Within each pair a clear beats a preset, and
    // with neither connected the value is NONE.
    const CASE cases[] = {
        {"input register, clear 6 and sync preset 33", CDB_ATOM_IO_INPUT_FF_ENUM, BLC::input,
         {DB_IPORT_REG_ACLR, DB_IPORT_REG_SPRE}, {}, "xio_gpio_ireg", "ASCLR_ENA_CLEAR", "SCLR_ENA_PRESET"},
        {"preset 1 alone", CDB_ATOM_IO_INPUT_FF_ENUM, BLC::input, {DB_IPORT_REG_APRE}, {}, "xio_gpio_ireg",
         "ASCLR_ENA_PRESET", "SCLR_ENA_NONE"},
        {"nothing driven", CDB_ATOM_IO_INPUT_FF_ENUM, BLC::input, {}, {}, "xio_gpio_ireg", "ASCLR_ENA_NONE",
         "SCLR_ENA_NONE"},
        {"clear wins over preset", CDB_ATOM_IO_INPUT_FF_ENUM, BLC::input,
         {DB_IPORT_REG_APRE, DB_IPORT_REG_ACLR, DB_IPORT_REG_SPRE, DB_IPORT_REG_SCLR}, {}, "xio_gpio_ireg",
         "ASCLR_ENA_CLEAR", "SCLR_ENA_CLEAR"},
        {"a tied input counts as connected", CDB_ATOM_IO_INPUT_FF_ENUM, BLC::input, {}, {DB_IPORT_REG_SCLR},
         "xio_gpio_ireg", "ASCLR_ENA_NONE", "SCLR_ENA_CLEAR"},
        {"output register (modal kind 397)", CDB_ATOM_IO_OUTPUT_FF_ENUM, BLC::output, {DB_IPORT_REG_SCLR}, {},
         "xio_gpio_oreg", "ASCLR_ENA_NONE", "SCLR_ENA_CLEAR"},
        {"output-enable register", CDB_ATOM_IO_OE_FF_ENUM, BLC::output_enable, {DB_IPORT_REG_APRE}, {}, "xio_gpio_ereg",
         "ASCLR_ENA_PRESET", "SCLR_ENA_NONE"},
    };
    for (const CASE& c : cases) {
        // Each case runs with the path as generated and again in lower case, and must write the
        // same lines, so the translator may not depend on the letter case of a placement.
        for (const bool lower : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (lower ? ", lower-case path" : ""));
            IO96B_BENCH bench;
            only_steps({"u2b2_ioss_gh_io96_translate_atoms"});
            std::string blc = sim::io96b_blc::gpio_register(4, 11, c.site);
            // The character goes through unsigned char because tolower is undefined for negative
            // values.
            if (lower)
                std::transform(blc.begin(), blc.end(), blc.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
            CDB_ATOM_NODE* ff = bench.atom(c.type, blc);
            for (DB_INPUT_PORT_TYPE port : c.driven)
                bench.design.connect(bench.driver(), DB_OPORT_COMBOUT, 0, ff, port, 0);
            for (DB_INPUT_PORT_TYPE port : c.tied)
                bench.design.tie_off(ff, port, 0, CDB_TIE_OFF_VCC);
            bench.translate();
            // The two numbers of the site, 4 and 11, select the adaptor and the pin; the last
            // piece is the register block's name and not the flip-flop's.
            const std::string reg = std::string("io96b_0/x0/xiophyadaptwr_4/x_gpio_11/") + c.block;
            // The chip's full contents are compared, so these four attributes must be the only
            // thing written for one flip-flop.
            EXPECT_EQ(bench.lines(), (std::vector<std::string>{reg + " asclr_ena=" + c.asclr, reg + " mode=MODE_SDR",
                                                               reg + " powerdown_mode=FALSE", reg + " sclr_ena=" + c.sclr}));
            sim::configuration_reset();
        }
    }
}

TEST_F(Io96bModuleTest, OnlyPeripheryFlipFlopsOfAUsedBankAreTranslated)
{
    IO96B_BENCH bench;
    // With just the atom step on, any line on the chip would have to come from an atom.
    only_steps({"u2b2_ioss_gh_io96_translate_atoms"});
    // A core flip-flop is not modal: no register of the bank is its.
    bench.atom(CDB_ATOM_FF_ENUM, sim::io96b_blc::gpio_register(0, 0, BLC::input));
    // An input buffer belongs to the bank as well, but it has no register for this step to set.
    bench.atom(CDB_ATOM_IO_IBUF_ENUM, sim::io96b_blc::buffer(0, 0, 0));
    bench.translate();
    // Translating the empty bank covers the case of a configuration without atoms.
    bench.translate("io96b_1");
    EXPECT_TRUE(bench.chip.is_empty());
}

TEST_F(Io96bModuleTest, AFlipFlopPathWithoutItsRegisterBlockIsAnInternalErrorNamingIt)
{
    struct CASE {
        const char* blc;
        const char* named;
    };
    // The last piece of the path is replaced by the register block's name and the result is looked
    // up in lower case. X0/NOWHERE/XIO_IN_FF becomes x0/nowhere/xio_gpio_ireg, and a path of one
    // piece becomes the bare block name, which the quotes in the third row confirm. An empty path
    // is rejected before that.
    const CASE cases[] = {
        {"", "has no block-level path"},
        {"X0/NOWHERE/XIO_IN_FF", "x0/nowhere/xio_gpio_ireg"},
        {"XIO_IN_FF", "'xio_gpio_ireg'"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.blc);
        IO96B_BENCH bench;
        only_steps({"u2b2_ioss_gh_io96_translate_atoms"});
        bench.atom(CDB_ATOM_IO_INPUT_FF_ENUM, c.blc);
        EXPECT_NE(internal_error_text([&] { bench.translate(); }).find(c.named), std::string::npos);
        sim::configuration_reset();
    }
}

// ---- Step 3: PHY blocks of used buffers ----

TEST_F(Io96bModuleTest, UsedBuffersKeepTheirPhyAndPhyControlPowered)
{
    // A buffer's kind and path, with the PHY top block that its path must lead to.
    struct CASE {
        const char* what;
        CDB_ATOM_TYPE type;
        std::string blc;
        const char* phytop;
    };
    // The PHY top is found by cutting pieces off the end of the buffer's path. In the lower-case
    // row, dropping the pair, the buffer position and xiobuf from the five pieces leaves
    // x0/xio12phytop_2. A differential input buffer sits one level higher, so two pieces are
    // dropped.
    const CASE cases[] = {
        {"input buffer: three levels dropped", CDB_ATOM_IO_IBUF_ENUM, sim::io96b_blc::buffer(3, 1, 0), "xio12phytop_3"},
        {"output buffer", CDB_ATOM_IO_OBUF_ENUM, sim::io96b_blc::buffer(6, 5, 1), "xio12phytop_6"},
        {"differential input buffer: two levels dropped", CDB_ATOM_IO_IBUF_ENUM, sim::io96b_blc::differential_ibuf(5, 2),
         "xio12phytop_5"},
        {"lower-case path", CDB_ATOM_IO_IBUF_ENUM, "x0/xio12phytop_2/io12phytop_vbuff_rxtx_pair_0/io12phytop_vbuff_rxtx_1/xiobuf",
         "xio12phytop_2"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        IO96B_BENCH bench;
        only_steps({"u2b2_ioss_gh_io96_powerdown"});
        bench.atom(c.type, c.blc);
        // Atoms of other kinds leave the PHY alone.
        bench.atom(CDB_ATOM_IO_PAD_ENUM, sim::io96b_blc::buffer(0, 0, 0));
        bench.translate();
        const std::string top = std::string("io96b_0/x0/") + c.phytop;
        // Each used PHY top keeps two blocks on, the PHY itself and its control block one wrapper
        // further down.
        EXPECT_EQ(bench.lines(), (std::vector<std::string>{top + "/io12phy powerdown_mode=FALSE",
                                                           top + "/io12phyctrl_wrp/io12phyctrl powerdown_mode=FALSE"}));
        sim::configuration_reset();
    }
}

TEST_F(Io96bModuleTest, ABufferPathOfTooFewLevelsIsAnInternalErrorNamingIt)
{
    struct CASE {
        const char* blc;
    };
    // Cutting pieces off any of these paths would leave no PHY top: X0/PAIR/XIOBUF has exactly
    // three pieces and would end up empty.
    const CASE cases[] = {{"X0/PAIR/XIOBUF"}, {"XIOBUF"}, {""}, {"PAIR/IO12PHYTOP_VDIFF_IBUF_INST"}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.blc);
        IO96B_BENCH bench;
        only_steps({"u2b2_ioss_gh_io96_powerdown"});
        bench.atom(CDB_ATOM_IO_OBUF_ENUM, c.blc);
        // The error quotes the path in lower case, so the expected text is converted the same way.
        std::string lower = c.blc;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
        const std::string text = internal_error_text([&] { bench.translate(); });
        EXPECT_NE(text.find("'" + lower + "' has fewer than"), std::string::npos) << text;
        // The path is checked before anything is written, so a failed translation leaves the chip
        // empty in this step.
        EXPECT_TRUE(bench.chip.is_empty());
        sim::configuration_reset();
    }
}

TEST_F(Io96bModuleTest, APhyTopPathThatNamesNoBlockIsAnInternalErrorNamingIt)
{
    IO96B_BENCH bench;
    only_steps({"u2b2_ioss_gh_io96_powerdown"});
    // The path has enough pieces, and dropping the last two gives x0/xnophy. The failure therefore
    // comes from the block lookup, whose message names the path with io12phy appended.
    bench.atom(CDB_ATOM_IO_IBUF_ENUM, "X0/XNOPHY/PAIR/IO12PHYTOP_VDIFF_IBUF_INST");
    EXPECT_NE(internal_error_text([&] { bench.translate(); }).find("'x0/xnophy/io12phy'"), std::string::npos);
}

// ---- Paths of interned symbols ----

TEST_F(Io96bModuleTest, PathsReadFromTextAndWrittenBack)
{
    // A text, the number of pieces it splits into, and how the path prints without and with a
    // leading separator.
    struct CASE {
        const char* text;
        size_t pieces;
        const char* plain;
        const char* leading;
    };
    // An empty text gives no piece at all, and so prints no leading separator either. Between two
    // separators an empty piece is kept: a//b splits into a, an empty piece and b, which lets the
    // text be restored exactly.
    const CASE cases[] = {
        {"x0/xiocompblock", 2, "x0/xiocompblock", "/x0/xiocompblock"},
        {"x0", 1, "x0", "/x0"},
        {"", 0, "", ""},
        {"a//b", 3, "a//b", "/a//b"},   // empty pieces stay
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.text);
        // Each piece must be a symbol of namespace 1, as checked below, because block names are
        // looked up as symbols of that namespace.
        const ZSYM_PATH path = U2B2_GENERIC::UTILS::read_path(c.text, "/");
        ASSERT_EQ(path.size(), c.pieces);
        for (ZSYM s : path)
            EXPECT_EQ(s, ZSYM::use(1, s.cname()));
        EXPECT_EQ(path.to_string("/", false), c.plain);
        EXPECT_EQ(path.to_string("/", true), c.leading);
    }
}

// ---- The device generator ----

TEST_F(Io96bModuleTest, GeneratedDevicesPassTheirIntegrityCheckAndBadParametersAreRefused)
{
    // A device without banks is valid, and so is one with banks but without IO96B tiles.
    const sim::io96b_params good[] = {
        {},
        {.banks = 0},
        {.family = 66, .speed = 12, .traits = {64}, .io96b_tiles = false, .banks = 3,
         .vccio_voltages = {{"io96b_2", 29}}, .flipped = {"io96b_1"}},
    };
    for (const sim::io96b_params& p : good) {
        const sim::io96b_device device(p);
        std::string why;
        EXPECT_TRUE(sim::check_io96b_device(device, &why)) << why;
        EXPECT_EQ(device.banks().size(), p.banks);
    }
    // The rows are too many banks, a zero device, a voltage for io96b_1 on a device whose single
    // bank is io96b_0, and a flipped name that is no bank. Names that match no bank are refused
    // and not ignored.
    const sim::io96b_params bad[] = {
        {.banks = 101},
        {.device = 0},
        {.banks = 1, .vccio_voltages = {{"io96b_1", 27}}},
        {.banks = 1, .flipped = {"pio_0_0"}},
    };
    // The check is made in the constructor, so a bad description never yields a device object.
    for (const sim::io96b_params& p : bad)
        EXPECT_THROW(sim::io96b_device{p}, std::invalid_argument);
}

TEST_F(Io96bModuleTest, AConfigurationRunOverTheGeneratedDeviceTranslatesEveryBank)
{
    const sim::io96b_device device({.speed = 1, .banks = 2, .vccio_voltages = {{"io96b_0", 34}}});
    // The device is made current before the run, since the registrar decides by the current
    // device's tiles whether the module exists.
    const sim::current_device_scope scope(device);
    sim::netlist_builder design;
    CDB_ATOM_NODE* ff = design.add_atom(CDB_ATOM_IO_INPUT_FF_ENUM, "ff");
    CDB_ATOM_NODE* ibuf = design.add_atom(CDB_ATOM_IO_IBUF_ENUM, "ibuf");
    // The logic cell drives the asynchronous clear, which is what turns asclr_ena to CLEAR in the
    // lines checked below.
    design.connect(design.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "clr"), DB_OPORT_COMBOUT, 0, ff, DB_IPORT_REG_ACLR, 0);
    // Atoms are only placed here. Unlike in the bench, none is added to a configuration by hand;
    // the run has to create the configurations and sort the atoms into them.
    device.place_atom(ff->get_id(), "io96b_0", sim::io96b_blc::gpio_register(0, 3, BLC::input));
    device.place_atom(ibuf->get_id(), "io96b_0", sim::io96b_blc::buffer(0, 1, 1));
    const sim::configuration_result result =
        sim::configuration_run(device.config_model(), *design.top(), DEV_FAMILY_ENUM(29), DEV_DEVICE_ENUM(9600));
    EXPECT_TRUE(result.ok);
    EXPECT_NE(std::find(result.modules.begin(), result.modules.end(), "io96"), result.modules.end());
    // The bank without atoms gets a configuration too, which it needs in order to be powered down.
    EXPECT_EQ(result.configurations, (std::vector<std::string>{"io96b_0", "io96b_1"}));
    const std::string chip = result.chip->dump();
    // Each text ends with a newline so that the whole value must match and not just its beginning.
    // Speed 1 gives DASH1 and voltage code 34 gives 1P2.
    for (const char* line : {"io96b_0 powerdown_mode=FALSE\n", "io96b_0 x0_speedgrade=X0_SPEEDGRADE_DASH1\n",
                             "io96b_0 x0_vccnl=X0_VCCNL_1P2\n", "io96b_1 powerdown_mode=TRUE\n",
                             "io96b_0/x0/xiophyadaptwr_0/x_gpio_3/xio_gpio_ireg asclr_ena=ASCLR_ENA_CLEAR\n",
                             "io96b_0/x0/xio12phytop_0/io12phy powerdown_mode=FALSE\n"})
        EXPECT_NE(chip.find(line), std::string::npos) << line;
    // The unused bank is powered down and receives none of the IP-level attributes.
    EXPECT_EQ(chip.find("io96b_1 x0_"), std::string::npos);
}

} // namespace
