// The TB-family utilities: device predicates, configuration-model values, the project's
// hierarchy-database instance under the project lock, and I/O-buffer block names.
#include <u2b2_ioss_tb_utils.h>

#include <cmp/cmp_facade.h>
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
    if (!value)
        return "";
    EXPECT_EQ(value->sym().get_namespace(), ZSYM::use_namespace(zsym_get_debug_string(1)));
    return value->cname();
}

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
        sim::clear_device_facts();
        if (c.registered_base_family != 0)
            sim::register_device_facts({.family = c.family, .base_family = c.registered_base_family});
        EXPECT_EQ(U::is_family_based_on_tb(static_cast<DEV_FAMILY_ENUM>(c.family)), c.based_on_tb);
    }
}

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
        if (c.base_device != 0)
            sim::register_device_facts({.family = 29, .device = c.base_device, .traits = c.base_traits});
        sim::device device;
        device.facts = {.family = 29, .device = 433, .base_device = c.base_device, .part = 7, .traits = c.device_traits};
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
    try {
        U::device_is_revb();
        FAIL() << "no internal error";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.text(), "device != nullptr");
        EXPECT_EQ(e.tag(), "U2B2_IOSS");
    }
    EXPECT_THROW(U::get_family_symbol(), MSG_INTERNAL_ERROR_EXCEPTION);
}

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
    sim::debug_enable("U2B2_IOSS", 2);
    for (const VOLTAGE_CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.voltage) + " at " + std::to_string(c.position));
        sim::journal().reset();
        const std::optional<U::BCM_SYMBOL> value = U::get_vccn_symbol_via_voltage_enum(
            static_cast<DEV_VOLTAGE_ENUM>(c.voltage), static_cast<IO96_SUB_BANK_POSITION>(c.position));
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(text_of(value), c.expected);
        if (c.debug_text) {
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
    sim::debug_enable("U2B2_IOSS", 1);
    EXPECT_EQ(text_of(U::get_vccn_symbol_via_voltage_enum(static_cast<DEV_VOLTAGE_ENUM>(30), IO96_SUB_BANK_POSITION_LEFT)),
              "X0_VCCNL_1P2");
    EXPECT_TRUE(sim::journal().debug.empty());
}

struct PARSE_CASE {
    const char* name;
    bool is_rx;
    std::vector<std::string> pieces;
};

TEST_F(TbUtilsTest, IoBufferBlockNamesBecomePathPieces)
{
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
        TbUtilsTest::SetUp();
        sim::mutex_counts_reset();
        m_design_namespace = ZHD_ROOT::get()->get_design("")->get_hdb_namespace();
    }
    void TearDown() override
    {
        PROJ_PROJECT::m_current = nullptr;
        sim::set_zcu_instance(nullptr);
        ZHD_ROOT::get()->get_design("")->set_hdb_namespace(m_design_namespace);
        TbUtilsTest::TearDown();
    }

    // The internal error that get_hdb_instance raises, "" for none.
    static std::string error_of_get_hdb_instance()
    {
        try {
            U::get_hdb_instance();
        } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
            EXPECT_EQ(e.tag(), "U2B2_IOSS");
            return e.text();
        }
        return "";
    }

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
    PROJ_PROJECT project(true);
    PROJ_PROJECT::m_current = &project;
    ZHD_ROOT::get()->get_design("")->set_hdb_namespace("chip_top");
    // A framework with a facade of its own is not asked while a project is open.
    CMP_FACADE facade(HDB_NAMESPACE::use("facade_top"));
    ZCU_FRAMEWORK framework(&facade);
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
    PROJ_PROJECT closing(false);
    PROJ_PROJECT::m_current = &closing;
    EXPECT_EQ(U::get_hdb_instance(), HDB_NAMESPACE::use("facade_top"));   // a project without open handle
    expect_lock_released(2);
}

TEST_F(HdbInstanceTest, MissingPiecesAreInternalErrors)
{
    CMP_FACADE empty_facade(nullptr);
    ZCU_FRAMEWORK without_facade(nullptr);
    ZCU_FRAMEWORK with_empty_facade(&empty_facade);
    PROJ_PROJECT project(true);

    struct CASE {
        const char* what;
        PROJ_PROJECT* project;
        ZCU_FRAMEWORK* framework;
        const char* design_namespace;
        const char* error;
    };
    const CASE cases[] = {
        {"no framework", nullptr, nullptr, "top", "zcu_inst != nullptr"},
        {"no facade", nullptr, &without_facade, "top", "cmp_facade != nullptr"},
        {"facade without namespace", nullptr, &with_empty_facade, "top", "cap_inst"},
        {"design without namespace", &project, nullptr, "", "cap_inst"},
    };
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
    sim::set_zcu_instance(nullptr);
    EXPECT_EQ(error_of_get_hdb_instance(), "zcu_inst != nullptr");

    CMP_FACADE facade(HDB_NAMESPACE::use("facade_top"));
    ZCU_FRAMEWORK framework(&facade);
    sim::set_zcu_instance(&framework);
    EXPECT_EQ(U::get_hdb_instance(), HDB_NAMESPACE::use("facade_top"));
    expect_lock_released(2);
}

} // namespace
