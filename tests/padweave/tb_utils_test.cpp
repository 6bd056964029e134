// The TB-family utilities: device predicates, configuration-model values, the project's
// hierarchy-database instance under the project lock, and I/O-buffer block names.
#include <u2b2_ioss_tb_utils.h>

#include <cmp/cmp_facade.h>
#include <dbcm/dbcm_chip.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <hdb/hdb_namespace.h>
#include <msg/msg_internal_error.h>
#include <proj/proj_project.h>
#include <zcu/zcu_framework.h>
#include <zhd/zhd.h>
#include <zsym/zsym.h>

#include <sim/configuration_run.h>
#include <sim/device.h>
#include <sim/journal.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace U = U2B2_IOSS_TB_UTILS;

// The text of an optional configuration-model value, "" when empty; the value must be a symbol
// of namespace 1.
std::string text_of(const std::optional<U::BCM_SYMBOL>& value)
{
    // An absent value and an empty text look the same to the caller, which lets the case tables
    // write "" for no value.
    if (!value)
        return "";
    EXPECT_EQ(value->sym().get_namespace(), ZSYM::use_namespace(zsym_get_debug_string(1)));
    return value->cname();
}

// The current device, the registered facts, the debug levels and the journal are shared by the
// whole process. The fixture puts them back after each test, so that no test depends on the one
// before it. Derived fixtures have to call both of these methods from their own.
class TbUtilsTest : public ::testing::Test {
protected:
    void SetUp() override { sim::journal().reset(); }
    void TearDown() override
    {
        sim::set_current_device(nullptr);
        sim::clear_device_facts();
        sim::debug_disable_all();
        sim::journal().reset();
    }
};

// The numbers are raw family values, cast to DEV_FAMILY_ENUM at the call, so a case can name a
// family by its value alone.
struct FAMILY_CASE {
    int family;
    int registered_base_family;   // 0: none registered, the family is its own base
    bool based_on_tb;
};

TEST_F(TbUtilsTest, AFamilyIsBasedOnTbWhenItsBaseFamilyIsTwentyNine)
{
    const FAMILY_CASE cases[] = {
        {29, 0, true},
        {70, 29, true},    // another family built on TB
        {66, 0, false},
        {23, 66, false},
        {28, 0, false},
    };
    for (const FAMILY_CASE& c : cases) {
        SCOPED_TRACE(c.family);
        // Facts registered for the case before would otherwise still answer. For {70, 29} the
        // registration makes 29 the base and the answer true; {23, 66} also has a base, but not
        // 29, and gives false.
        sim::clear_device_facts();
        if (c.registered_base_family != 0)
            sim::register_device_facts({.family = c.family, .base_family = c.registered_base_family});
        EXPECT_EQ(U::is_family_based_on_tb(static_cast<DEV_FAMILY_ENUM>(c.family)), c.based_on_tb);
    }
}

// Each case gives the traits of the device and of its base separately, to show which of the two
// sets is read. In the table 58 stands for revision B and 64 for GH.
struct TRAIT_CASE {
    const char* what;
    int base_device;              // 0: none
    std::set<int> device_traits;
    std::set<int> base_traits;
    bool revb;
    bool gh;
};

TEST_F(TbUtilsTest, RevisionAndGhAreTraitsOfTheBaseDeviceOrOfTheDeviceItself)
{
    const TRAIT_CASE cases[] = {
        {"no base, revision B", 0, {58}, {}, true, false},
        {"no base, GH", 0, {64}, {}, false, true},
        {"no base, both", 0, {58, 64}, {}, true, true},
        {"no base, neither", 0, {41, 44}, {}, false, false},
        {"base without traits hides the device's", 432, {58, 64}, {}, false, false},
        {"base revision B", 432, {}, {58}, true, false},
        {"base GH", 432, {58}, {64}, false, true},
    };
    for (const TRAIT_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        sim::clear_device_facts();
        // Device 433 names 432 as its base only in these cases. Once there is a base, its traits
        // alone count: with {58, 64} on the device and none on the base both answers are false,
        // and with 58 on the device and 64 on the base only GH is true.
        if (c.base_device != 0)
            sim::register_device_facts({.family = 29, .device = c.base_device, .traits = c.base_traits});
        sim::device device;
        device.facts = {.family = 29, .device = 433, .base_device = c.base_device, .part = 7, .traits = c.device_traits};
        // The scope ends with the loop body, before the device it refers to is destroyed.
        const sim::current_device_scope current(device);
        EXPECT_EQ(U::device_is_revb(), c.revb);
        EXPECT_EQ(U::device_is_gh(), c.gh);
    }
}

TEST_F(TbUtilsTest, FamilySymbolsOfTheThreeKnownFamilies)
{
    const std::pair<int, const char*> cases[] = {
        {29, "X0_FAMILY_GH"},
        {66, "X0_FAMILY_LW"},
        {23, "X0_FAMILY_RK"},
        {28, ""},
        {70, ""},   // based on TB, but the value goes by the family itself
    };
    // This makes 70 a TB-based family for is_family_based_on_tb, so the empty value expected for
    // it shows that get_family_symbol does not go through the base family.
    sim::register_device_facts({.family = 70, .base_family = 29});
    for (const auto& [family, expected] : cases) {
        SCOPED_TRACE(family);
        sim::device device;
        device.facts = {.family = family, .device = 341, .part = 7};
        const sim::current_device_scope current(device);
        EXPECT_EQ(text_of(U::get_family_symbol()), expected);
    }
}

TEST_F(TbUtilsTest, DeviceQuestionsWithoutACurrentDeviceAreInternalErrors)
{
    sim::set_current_device(nullptr);
    // The first question is checked for text and tag, the two below just for the type of the
    // exception.
    try {
        U::device_is_revb();
        // FAIL leaves the test at once, so the checks below the try block run only if the first
        // question did throw.
        FAIL() << "no internal error";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.text(), "device != nullptr");
        EXPECT_EQ(e.tag(), "U2B2_IOSS");
    }
    EXPECT_THROW(U::get_family_symbol(), MSG_INTERNAL_ERROR_EXCEPTION);
    EXPECT_THROW(U::get_speedgrade_symbol(), MSG_INTERNAL_ERROR_EXCEPTION);
}

// The voltage and the position are raw enumeration values, so that the table can also hold values
// outside the valid range. debug_text tells whether the fall-back message is expected along with
// the value.
struct VOLTAGE_CASE {
    int voltage;
    int position;
    const char* expected;
    bool debug_text;
};

TEST_F(TbUtilsTest, SupplyValuesByVoltageAndSide)
{
    const VOLTAGE_CASE cases[] = {
        {27, 0, "X0_VCCNL_1P05", false},
        {29, 0, "X0_VCCNL_1P1", false},
        {34, 0, "X0_VCCNL_1P2", false},
        {36, 0, "X0_VCCNL_1P3", false},
        {27, 1, "X0_VCCNR_1P05", false},
        {29, 1, "X0_VCCNR_1P1", false},
        {34, 1, "X0_VCCNR_1P2", false},
        {36, 1, "X0_VCCNR_1P3", false},
        {36, 2, "X0_VCCNR_1P3", false},   // every position but 0 is the right side
        {30, 1, "X0_VCCNR_1P2", true},
        {1, 0, "X0_VCCNL_1P2", true},
        {0, 0, "X0_VCCNL_1P2", true},
    };
    sim::initialize_messages();
    // The fall-back message has level 2, so this level must be enabled for the journal to receive
    // it.
    sim::debug_enable("U2B2_IOSS", 2);
    for (const VOLTAGE_CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.voltage) + " at " + std::to_string(c.position));
        // The count checked below must be that of this call alone, not of the cases before it.
        sim::journal().reset();
        // A voltage outside the four known ones still yields a value: 30 at position 1 gives the
        // 1.2V symbol of the right side, together with the message. The result is therefore never
        // empty in this table.
        const std::optional<U::BCM_SYMBOL> value = U::get_vccn_symbol_via_voltage_enum(
            static_cast<DEV_VOLTAGE_ENUM>(c.voltage), static_cast<IO96_SUB_BANK_POSITION>(c.position));
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(text_of(value), c.expected);
        if (c.debug_text) {
            // The assertion stops the test before debug[0] is read from an empty journal.
            ASSERT_EQ(sim::journal().debug.size(), 1u);
            EXPECT_EQ(sim::journal().debug[0].tag, "U2B2_IOSS");
            EXPECT_EQ(sim::journal().debug[0].level, 2);
            EXPECT_EQ(sim::journal().debug[0].text, "The voltage that was set is not in the valid range. Defaulting to 1.2V");
        } else {
            EXPECT_TRUE(sim::journal().debug.empty());
        }
    }
}

TEST_F(TbUtilsTest, TheFallBackTextIsLeftOutWhenDebugTextIsOff)
{
    sim::initialize_messages();
    // Level 1 is below the message's level 2. The value must fall back to 1.2V all the same, since
    // the debug setting may change the output but not the result.
    sim::debug_enable("U2B2_IOSS", 1);
    EXPECT_EQ(text_of(U::get_vccn_symbol_via_voltage_enum(static_cast<DEV_VOLTAGE_ENUM>(30), IO96_SUB_BANK_POSITION_LEFT)),
              "X0_VCCNL_1P2");
    EXPECT_TRUE(sim::journal().debug.empty());
}

// is_rx chooses between "xrx_x2" and "xtx_x2" for a "gpio_wrapper_" piece; names without such a
// piece come out the same for both.
struct PARSE_CASE {
    const char* name;
    bool is_rx;
    std::vector<std::string> pieces;
};

TEST_F(TbUtilsTest, IoBufferBlockNamesBecomePathPieces)
{
    // Underscore runs become slashes, the longer run first, then the block names are rewritten and
    // the text is split at the slashes. "a___b__u1_0" turns into "a/b/u1_2" and so into three
    // pieces. A slash at either end leaves an empty piece, and an empty name gives one empty
    // piece, not none.
    const PARSE_CASE cases[] = {
        {"a___b__u1_0", false, {"a", "b", "u1_2"}},
        {"x__ioereg_top_3__gpio_wrapper_5", true, {"x", "xiobuf_x2_3", "xrx_x2"}},
        {"x__ioereg_top_3__gpio_wrapper_5", false, {"x", "xiobuf_x2_3", "xtx_x2"}},
        {"____", false, {"", "_"}},          // "___" first, then the underscore left over
        {"_____", false, {"", "", ""}},      // "___" then "__": two slashes
        {"__x", false, {"", "x"}},
        {"x__", true, {"x", ""}},
        {"a__u1_0__u1_0", true, {"a", "u1_2", "u1_2"}},   // every match
        {"ioereg_top_12", false, {"xiobuf_x2_12"}},      // one digit is replaced, the next one stays
        {"gpio_wrapper_12", true, {"xrx_x22"}},          // the digit goes, the next one stays
        {"gpio_wrapper_x", true, {"gpio_wrapper_x"}},    // no digit, no match
        {"u1_00", false, {"u1_20"}},
        {"", false, {""}},
        {"x0/tbio96_core_inst", false, {"x0", "tbio96_core_inst"}},
    };
    for (const PARSE_CASE& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.is_rx ? " rx" : " tx"));
        EXPECT_EQ(U::parse_iobuf_blc_name(c.name, c.is_rx), c.pieces);
    }
}

// The project and the compilation framework for one case; everything is put back afterwards.
class HdbInstanceTest : public TbUtilsTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, so that the journal is empty before anything here is
        // changed.
        TbUtilsTest::SetUp();
        // The lock counts start from zero for each test; expect_lock_released compares against
        // totals since this point.
        sim::mutex_counts_reset();
        // The root's design outlives the test, so its namespace is kept here and written back in
        // TearDown.
        m_design_namespace = ZHD_ROOT::get()->get_design("")->get_hdb_namespace();
    }
    void TearDown() override
    {
        // The tests point these globals at objects on their own stack. Those are gone by now, so
        // the pointers must be cleared before anything else can follow them.
        PROJ_PROJECT::m_current = nullptr;
        sim::set_zcu_instance(nullptr);
        ZHD_ROOT::get()->get_design("")->set_hdb_namespace(m_design_namespace);
        TbUtilsTest::TearDown();
    }

    // The internal error that get_hdb_instance raises, "" for none.
    static std::string error_of_get_hdb_instance()
    {
        // An exception of another type is not caught here and fails the test. A normal return
        // gives "", which differs from every error text in the tables.
        try {
            U::get_hdb_instance();
        } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
            EXPECT_EQ(e.tag(), "U2B2_IOSS");
            return e.text();
        }
        return "";
    }

    // calls is the total since SetUp, not the number since the last check. Equal counts of locks
    // and unlocks show that the lock was given back on the way out, be it by return or by
    // exception.
    static void expect_lock_released(unsigned calls)
    {
        const sim::mutex_counts_t counts = sim::mutex_counts();
        EXPECT_EQ(counts.locks, calls);
        EXPECT_EQ(counts.unlocks, calls);
    }

    std::string m_design_namespace;
};

TEST_F(HdbInstanceTest, AnOpenProjectGivesItsDesignsNamespace)
{
    // true gives the project an open handle, which is what makes get_hdb_instance take the
    // namespace from the design.
    PROJ_PROJECT project(true);
    PROJ_PROJECT::m_current = &project;
    ZHD_ROOT::get()->get_design("")->set_hdb_namespace("chip_top");
    // A framework with a facade of its own is not asked while a project is open.
    CMP_FACADE facade(HDB_NAMESPACE::use("facade_top"));
    ZCU_FRAMEWORK framework(&facade);
    // The framework is set up to give a different name, "facade_top", so a wrong choice of source
    // would show in the comparison.
    sim::set_zcu_instance(&framework);

    EXPECT_EQ(U::get_hdb_instance(), HDB_NAMESPACE::use("chip_top"));
    expect_lock_released(1);
}

TEST_F(HdbInstanceTest, WithoutAnOpenProjectTheFacadeAnswers)
{
    CMP_FACADE facade(HDB_NAMESPACE::use("facade_top"));
    ZCU_FRAMEWORK framework(&facade);
    sim::set_zcu_instance(&framework);

    EXPECT_EQ(U::get_hdb_instance(), HDB_NAMESPACE::use("facade_top"));   // no project at all
    // A current project is not enough: without an open handle the answer still comes from the
    // facade.
    PROJ_PROJECT closing(false);
    PROJ_PROJECT::m_current = &closing;
    EXPECT_EQ(U::get_hdb_instance(), HDB_NAMESPACE::use("facade_top"));   // a project without open handle
    // Two calls, one lock each: the lock is also taken when there is no project to ask.
    expect_lock_released(2);
}

TEST_F(HdbInstanceTest, MissingPiecesAreInternalErrors)
{
    CMP_FACADE empty_facade(nullptr);
    ZCU_FRAMEWORK without_facade(nullptr);
    ZCU_FRAMEWORK with_empty_facade(&empty_facade);
    PROJ_PROJECT project(true);

    // A null project sends the call to the framework, a set one to the design, so each case
    // reaches its own missing piece.
    struct CASE {
        const char* what;
        PROJ_PROJECT* project;
        ZCU_FRAMEWORK* framework;
        const char* design_namespace;
        const char* error;
    };
    // The first three cases get one step further each: framework, facade, namespace. The last one
    // has no framework either, yet fails on the namespace, which shows that with an open project
    // the framework is not consulted.
    const CASE cases[] = {
        {"no framework", nullptr, nullptr, "top", "zcu_inst != nullptr"},
        {"no facade", nullptr, &without_facade, "top", "cmp_facade != nullptr"},
        {"facade without namespace", nullptr, &with_empty_facade, "top", "cap_inst"},
        {"design without namespace", &project, nullptr, "", "cap_inst"},
    };
    // The lock counts are not reset between the cases, so the expected total grows with the loop.
    unsigned calls = 0;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        PROJ_PROJECT::m_current = c.project;
        sim::set_zcu_instance(c.framework);
        ZHD_ROOT::get()->get_design("")->set_hdb_namespace(c.design_namespace);
        EXPECT_EQ(error_of_get_hdb_instance(), c.error);
        expect_lock_released(++calls);
    }
}

TEST_F(HdbInstanceTest, ACallAfterAnInternalErrorUnderTheLockFindsTheLockFree)
{
    // The first call must fail while it holds the lock. The second then has to get through
    // normally, with two locks and two unlocks in the end.
    sim::set_zcu_instance(nullptr);
    EXPECT_EQ(error_of_get_hdb_instance(), "zcu_inst != nullptr");

    CMP_FACADE facade(HDB_NAMESPACE::use("facade_top"));
    ZCU_FRAMEWORK framework(&facade);
    sim::set_zcu_instance(&framework);
    EXPECT_EQ(U::get_hdb_instance(), HDB_NAMESPACE::use("facade_top"));
    expect_lock_released(2);
}

// speed is the device's speed value, not its marketing grade; the known values are 1, 6, 12 and
// 16.
struct SPEED_CASE {
    int speed;
    const char* expected;
};

TEST_F(TbUtilsTest, SpeedGradeSymbolsOfTheFourKnownSpeeds)
{
    const SPEED_CASE cases[] = {
        {1, "X0_SPEEDGRADE_DASH1"},
        {6, "X0_SPEEDGRADE_DASH2"},
        {12, "X0_SPEEDGRADE_DASH3"},
        {16, "X0_SPEEDGRADE_DASH4"},
        {0, ""},     // no speed
        {2, ""},     // the marketing grades 2 to 4 are no speeds of the table
        {3, ""},
        {4, ""},
        {11, ""},
        {17, ""},
    };
    for (const SPEED_CASE& c : cases) {
        SCOPED_TRACE(c.speed);
        sim::clear_device_facts();
        sim::device device;
        // speed_grade stays at 2 throughout while the expected symbol changes from row to row, so
        // the answer can only follow from speed.
        device.facts = {.family = 29, .device = 341, .part = 7, .speed_grade = 2, .speed = c.speed};
        const sim::current_device_scope current(device);
        EXPECT_EQ(text_of(U::get_speedgrade_symbol()), c.expected);
    }
}

TEST_F(TbUtilsTest, TheSpeedIsThatOfTheCurrentDevicesPart)
{
    // If the wrong part were read, its speed 16 would give "X0_SPEEDGRADE_DASH4" instead of the
    // value for 6.
    sim::register_device_facts({.part = 8, .speed = 16});   // another part, known to the database
    sim::device device;
    device.facts = {.family = 29, .device = 341, .part = 7, .speed = 6};
    const sim::current_device_scope current(device);
    EXPECT_EQ(text_of(U::get_speedgrade_symbol()), "X0_SPEEDGRADE_DASH2");
}

// Configuration-model banks of a TB device: intent instances with the tree below them that the
// configurations are made of.
struct BANK_TREE {
    // The chip and the configurations hold pointers to this model. It is declared first and so
    // destroyed last.
    DBCM_DEVICE dbcm{ZSYM::use(1, "die")};
    DBCM_CHIP chip{&dbcm};
    std::vector<std::unique_ptr<U2B2_CONFIG>> configs;

    int add_bank(const char* type, const char* instance)
    {
        // The bank hangs under node 0. The path below it gives the tests a block inside the bank
        // to descend to.
        const int node = sim::dbcm_add_block(dbcm, 0, type, instance);
        sim::dbcm_add_path(dbcm, node, "x0/tbio96_core_inst");
        return node;
    }
    U2B2_CONFIG* config_of(int node)
    {
        const ZSYM type = dbcm.get_tree().get_type(node);
        // The tree owns each configuration it makes, and the returned pointer is valid as long as
        // the tree lives. Growing the vector moves just the owning pointers, so earlier results
        // stay good. Asking twice for one node gives two separate configurations.
        configs.push_back(std::make_unique<U2B2_CONFIG>(U::BCM_SYMBOL(type), type, &dbcm));
        configs.back()->create_hier_config(dbcm.get_tree().get_branch(node));
        return configs.back().get();
    }
};

// Banks "pio_1_3" to "pio_1_0" and "esram_0" (no bank of the device database); the package
// gives the halves of the banks their supplies. The hierarchy-database instance comes from the
// compilation framework.
class VccnSymbolTest : public HdbInstanceTest {
protected:
    void SetUp() override
    {
        HdbInstanceTest::SetUp();
        // The base fixture leaves no current project, so the hierarchy-database instance has to
        // come from this framework.
        sim::set_zcu_instance(&m_framework);
        // A bank row holds the name, the id of the whole bank and the ids of its left and right
        // half; a supply row holds an id and a voltage. For "pio_1_3" the left half is 26 with
        // voltage 27, hence 1P05, and the right half is 27 with voltage 36, hence 1P3. Half 23 has
        // no supply row, and -1 marks a half that does not exist.
        m_device.facts = {.family = 29,
                          .device = 341,
                          .part = 7,
                          .io_banks = {{"pio_1_3", 13, 26, 27},
                                       {"pio_1_2", 12, 24, 25},
                                       {"pio_1_1", 11, 22, 23},
                                       {"pio_1_0", 10, 20, -1}},   // a bank without a right half
                          .vccio_voltages = {{13, 34},   // the whole bank's supply is not the halves'
                                             {26, 27},
                                             {27, 36},
                                             {24, 29},
                                             {25, 34},
                                             {22, 40},   // a voltage the values do not name
                                             {20, 36}}};
        for (const char* bank : {"pio_1_3", "pio_1_2", "pio_1_1", "pio_1_0"})
            m_nodes.emplace_back(bank, m_banks.add_bank("tbio96fs_wr", bank));
        // The model knows this instance but io_banks does not, so looking up its bank id must
        // fail.
        m_nodes.emplace_back("esram_0", m_banks.add_bank("tbesram_bf", "esram_0"));
        sim::initialize_messages();
        sim::debug_enable("U2B2_IOSS", 2);
    }

    U2B2_CONFIG* config_of(const std::string& instance)
    {
        // Each call builds a new configuration for the node found; m_banks keeps it alive until
        // the fixture ends.
        for (const auto& [name, node] : m_nodes)
            if (name == instance)
                return m_banks.config_of(node);
        ADD_FAILURE() << "no bank " << instance;
        return nullptr;
    }

    // The internal error that get_vccn_symbol raises, "" for none.
    std::string error_of_get_vccn_symbol(U2B2_CONFIG* config, int position)
    {
        // The result is dropped, as just the error matters here. The chip is the one built over
        // the same model as the configurations.
        try {
            U::get_vccn_symbol(config, &m_banks.chip, static_cast<IO96_SUB_BANK_POSITION>(position));
        } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
            EXPECT_EQ(e.tag(), "U2B2_IOSS");
            return e.text();
        }
        return "";
    }

    // The framework below takes the address of the facade, so the facade has to be declared before
    // it.
    CMP_FACADE m_facade{HDB_NAMESPACE::use("facade_top")};
    ZCU_FRAMEWORK m_framework{&m_facade};
    sim::device m_device;
    BANK_TREE m_banks;
    std::vector<std::pair<std::string, int>> m_nodes;
};

// descendant is a slash-separated path below the bank; position is the raw half number, 0 for the
// left.
struct VCCN_CASE {
    const char* instance;
    const char* descendant;   // "" for the bank's own configuration
    int position;
    const char* expected;
    bool debug_text;
};

TEST_F(VccnSymbolTest, TheSupplyOfEachHalfComesFromThePackage)
{
    const VCCN_CASE cases[] = {
        {"pio_1_3", "", 0, "X0_VCCNL_1P05", false},
        {"pio_1_3", "", 1, "X0_VCCNR_1P3", false},
        {"pio_1_3", "", 2, "X0_VCCNR_1P3", false},    // every position but 0 is the right half
        {"pio_1_2", "", 0, "X0_VCCNL_1P1", false},
        {"pio_1_2", "", 1, "X0_VCCNR_1P2", false},
        {"pio_1_1", "", 0, "X0_VCCNL_1P2", true},     // 40 is not one of the four voltages
        {"pio_1_1", "", 1, "X0_VCCNR_1P2", true},     // the package gives this half nothing
        {"pio_1_0", "", 0, "X0_VCCNL_1P3", false},
        {"pio_1_2", "x0/tbio96_core_inst", 0, "X0_VCCNL_1P1", false},   // a block inside the bank
    };
    // One scope serves the whole table, because the device's facts do not change between the
    // cases.
    const sim::current_device_scope current(m_device);
    for (const VCCN_CASE& c : cases) {
        SCOPED_TRACE(std::string(c.instance) + "/" + c.descendant + " at " + std::to_string(c.position));
        sim::journal().reset();
        U2B2_CONFIG* config = config_of(c.instance);
        // parse_iobuf_blc_name serves here just to split the path at its slashes. The path has
        // nothing to rewrite, so the rx/tx flag makes no difference.
        if (*c.descendant != '\0')
            config = config->get_descendant(U::parse_iobuf_blc_name(c.descendant, false));
        // A path that leads nowhere would give a null configuration; the test stops before passing
        // it on.
        ASSERT_NE(config, nullptr);
        const std::optional<U::BCM_SYMBOL> value =
            U::get_vccn_symbol(config, &m_banks.chip, static_cast<IO96_SUB_BANK_POSITION>(c.position));
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(text_of(value), c.expected);
        EXPECT_EQ(sim::journal().debug.size(), c.debug_text ? 1u : 0u);
    }
    EXPECT_EQ(sim::live_io_utilities(), 0u);
    // Nine cases, and each call takes the project lock exactly once, also those that fall back to
    // 1.2V.
    expect_lock_released(9);
}

TEST_F(VccnSymbolTest, BanksWithoutTheHalfAndMissingPiecesAreInternalErrors)
{
    struct CASE {
        const char* what;
        const char* instance;
        int position;
        int family;
        bool framework;
        const char* error;
    };
    // The cases vary the instance, the half, the family and the framework one at a time from a
    // call that would succeed, so each error has a single cause.
    const CASE cases[] = {
        {"an instance that is no bank", "esram_0", 0, 29, true, "bank_id >= 0"},
        {"a bank without the half", "pio_1_0", 1, 29, true, "bank_id >= 0"},
        {"no I/O utility for the family", "pio_1_3", 0, 0, true, "m_cut_io != nullptr"},
        {"no hierarchy-database instance", "pio_1_3", 0, 29, false, "zcu_inst != nullptr"},
    };
    unsigned locks = 0;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // The family belongs to the shared device, so each case writes it before making the device
        // current; a 0 left from one case must not reach the next.
        m_device.facts.family = c.family;
        const sim::current_device_scope current(m_device);
        sim::set_zcu_instance(c.framework ? &m_framework : nullptr);
        EXPECT_EQ(error_of_get_vccn_symbol(config_of(c.instance), c.position), c.error);
        // Whatever way the call left, its utility is gone and the project lock is free.
        EXPECT_EQ(sim::live_io_utilities(), 0u);
        // Only a call that gets as far as the hierarchy-database instance takes the lock. The
        // first three cases fail earlier and leave the total at 0; the last one fails under the
        // lock and raises it to 1.
        if (c.family != 0 && std::string(c.error) != "bank_id >= 0")
            ++locks;
        expect_lock_released(locks);
    }
}

TEST_F(VccnSymbolTest, WithoutACurrentDeviceNeitherBankNorFlipIsAsked)
{
    // No scope is opened in this test, so there is no current device even though the bank itself
    // is complete.
    U2B2_CONFIG* config = config_of("pio_1_3");
    EXPECT_EQ(error_of_get_vccn_symbol(config, 0), "device != nullptr");
    try {
        U::get_is_flipped_symbol(config, &m_banks.chip);
        ADD_FAILURE() << "no internal error";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.text(), "device != nullptr");
    }
    EXPECT_EQ(sim::live_io_utilities(), 0u);
}

TEST_F(VccnSymbolTest, NoCallLeavesItsUtilityBehind)
{
    const sim::current_device_scope current(m_device);
    U2B2_CONFIG* config = config_of("pio_1_2");
    // The same configuration is asked a hundred times. A utility left over per call would add up
    // to a hundred in the count below.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(text_of(U::get_vccn_symbol(config, &m_banks.chip, IO96_SUB_BANK_POSITION_RIGHT)), "X0_VCCNR_1P2");
    EXPECT_EQ(sim::live_io_utilities(), 0u);
}

// One bank "pio_1_3" whose die block (its tile, located at the bank's intent instance) is placed
// as each case says; "pio_1_2" is located at a die block that is no placement block, "pio_1_1"
// at none.
class FlipSymbolTest : public TbUtilsTest {
protected:
    void SetUp() override
    {
        TbUtilsTest::SetUp();
        // The banks are added once per test, while the device they are located on is made anew by
        // each make_device call.
        m_pio_1_3 = m_banks.add_bank("tbio96fs_wr", "pio_1_3");
        m_pio_1_2 = m_banks.add_bank("tbio96fs_wr", "pio_1_2");
        m_pio_1_1 = m_banks.add_bank("tbio96fs_wr", "pio_1_1");
        sim::initialize_messages();
        sim::debug_enable("U2B2_IOSS", 2);
    }

    // The device with the tile of "pio_1_3" placed so, current and with its route part loaded.
    void make_device(UDM_PLACEMENT_STATUS status, std::optional<UDM_ORIENTATION> orientation,
                     sim::transform_fault fault = sim::transform_fault::model)
    {
        // The old scope refers to the old device, so it must end before the next line replaces
        // that device.
        m_current.reset();
        m_device = std::make_unique<sim::device>();
        m_device->facts = {.family = 29, .device = 341, .part = 7};
        // The status, the orientation and the fault go into the tile as given. A missing
        // orientation stands for a transform that cannot be read, and the fault then chooses what
        // the read throws.
        const uint32_t tile = m_device->add_block({.element = DEV_ELEMENT_IO96, .name = "IO96_1_3",
                                                   .udm_status = status, .udm_orientation = orientation,
                                                   .udm_transform_fault = fault});
        m_banks.dbcm.add_location(DBCM_LOCATION{tile}, m_pio_1_3);
        // A block that is not contained has a location but no placement block, which is a
        // different way to fail than having no location at all.
        const uint32_t other = m_device->add_block({.element = DEV_ELEMENT_IO96, .name = "IO96_1_2", .contained = false});
        m_banks.dbcm.add_location(DBCM_LOCATION{other}, m_pio_1_2);
        m_current = std::make_unique<sim::current_device_scope>(*m_device);
        // The die is reached through the current device, so this has to come after the scope is
        // made. The flip question needs the route part loaded.
        DMGR_UTILITY::get_current_device()->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
    }

    void TearDown() override
    {
        // The scope ends here, while its device still exists and before the base fixture clears
        // the current device. Left to the destructor, it would act after that cleanup.
        m_current.reset();
        TbUtilsTest::TearDown();
    }

    BANK_TREE m_banks;
    int m_pio_1_3 = 0;
    int m_pio_1_2 = 0;
    int m_pio_1_1 = 0;
    std::unique_ptr<sim::device> m_device;
    // Declared after the device, so that it is destroyed first if it is still set.
    std::unique_ptr<sim::current_device_scope> m_current;
};

// expected is "" where no value comes back. That happens quietly for a block that is not placed,
// and with a debug message where the transform cannot be read, which debug_text tells apart.
struct FLIP_CASE {
    const char* what;
    UDM_PLACEMENT_STATUS status;
    std::optional<UDM_ORIENTATION> orientation;
    const char* expected;
    bool debug_text;
    sim::transform_fault fault = sim::transform_fault::model;
};

TEST_F(FlipSymbolTest, PlacedInOrientationFnOrSIsFlipped)
{
    const auto placed = UDM_PLACEMENT_STATUS_PLACED;
    const FLIP_CASE cases[] = {
        {"N", placed, UDM_ORIENTATION::N, "X0_IS_FLIPPED_UNFLIPPED", false},
        {"S", placed, UDM_ORIENTATION::S, "X0_IS_FLIPPED_FLIPPED", false},
        {"E", placed, UDM_ORIENTATION::E, "X0_IS_FLIPPED_UNFLIPPED", false},
        {"W", placed, UDM_ORIENTATION::W, "X0_IS_FLIPPED_UNFLIPPED", false},
        {"FN", placed, UDM_ORIENTATION::FN, "X0_IS_FLIPPED_FLIPPED", false},
        {"FS", placed, UDM_ORIENTATION::FS, "X0_IS_FLIPPED_UNFLIPPED", false},
        {"FE", placed, UDM_ORIENTATION::FE, "X0_IS_FLIPPED_UNFLIPPED", false},
        {"FW", placed, UDM_ORIENTATION::FW, "X0_IS_FLIPPED_UNFLIPPED", false},
        {"not placed, S", UDM_PLACEMENT_STATUS_UNPLACED, UDM_ORIENTATION::S, "", false},
        {"status 2, FN", static_cast<UDM_PLACEMENT_STATUS>(2), UDM_ORIENTATION::FN, "", false},
        {"placed, transform unreadable", placed, std::nullopt, "", true},
        // Whatever reading the transform throws is caught, not only the model's own exception.
        {"placed, the read throws a standard exception", placed, std::nullopt, "", true,
         sim::transform_fault::standard},
        {"placed, the read throws an object of no exception class", placed, std::nullopt, "", true,
         sim::transform_fault::foreign},
    };
    for (const FLIP_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // A new device per case, since placement status and orientation are fixed when the tile is
        // added.
        make_device(c.status, c.orientation, c.fault);
        // Reset after the device is built, so that the journal holds nothing but the messages of
        // the call under test.
        sim::journal().reset();
        EXPECT_EQ(text_of(U::get_is_flipped_symbol(m_banks.config_of(m_pio_1_3), &m_banks.chip)), c.expected);
        if (c.debug_text) {
            ASSERT_EQ(sim::journal().debug.size(), 1u);
            EXPECT_EQ(sim::journal().debug[0].tag, "U2B2_IOSS");
            EXPECT_EQ(sim::journal().debug[0].level, 2);
            EXPECT_EQ(sim::journal().debug[0].text,
                      "Attempting to get_transform on an unplaced instance for orientation to determine is_flipped");
        } else {
            EXPECT_TRUE(sim::journal().debug.empty());
        }
    }
}

TEST_F(FlipSymbolTest, ABlockInsideTheBankAnswersForTheBank)
{
    make_device(UDM_PLACEMENT_STATUS_PLACED, UDM_ORIENTATION::S);
    // The core has no location of its own here. The answer "flipped" comes from the tile at the
    // bank, placed in orientation S.
    U2B2_CONFIG* core = m_banks.config_of(m_pio_1_3)->get_descendant({"x0", "tbio96_core_inst"});
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(text_of(U::get_is_flipped_symbol(core, &m_banks.chip)), "X0_IS_FLIPPED_FLIPPED");
}

TEST_F(FlipSymbolTest, ABankWithoutAPlaceBlockIsAnInternalError)
{
    make_device(UDM_PLACEMENT_STATUS_PLACED, UDM_ORIENTATION::N);
    // One bank with a location but no placement block, one with no location: both must end in the
    // same internal error, whatever the orientation of the tile of "pio_1_3".
    for (const int bank : {m_pio_1_2, m_pio_1_1}) {
        SCOPED_TRACE(bank);
        try {
            U::get_is_flipped_symbol(m_banks.config_of(bank), &m_banks.chip);
            ADD_FAILURE() << "no internal error";
        } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
            EXPECT_EQ(e.text(), "pb_id");
            EXPECT_EQ(e.tag(), "U2B2_IOSS");
        }
    }
}

TEST_F(FlipSymbolTest, TheDiesRouteInformationMustBeLoaded)
{
    make_device(UDM_PLACEMENT_STATUS_PLACED, UDM_ORIENTATION::N);
    // The same device and the same placement as in a call that succeeds, so the missing route part
    // is the one difference.
    const sim::current_device_scope reloaded(*m_device);   // made current afresh: route part not loaded
    try {
        U::get_is_flipped_symbol(m_banks.config_of(m_pio_1_3), &m_banks.chip);
        ADD_FAILURE() << "no internal error";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.text(), "is_route_loaded()");
        // The tag is not the "U2B2_IOSS" of the other errors: the check that fails belongs to the
        // route information, not to the utilities.
        EXPECT_EQ(e.tag(), "DYGR");
    }
}

} // namespace
