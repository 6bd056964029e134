/*
 * Checks what the device database answers about a simulated gen6 device: basic facts, element
 * descriptions, pads, enabled ids and loading of the route part. A test builds a gen6_device,
 * makes it current and then queries it through DMGR_UTILITY::get_current_device. The current
 * device is global state that points at the test's own object. Part and family facts behave
 * differently: they are entered when a device is made current and stay until they are cleared.
 */
#include "device_test_support.h"

#include "sim/devices/gen6.h"

#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dev/dev_pad_info.h>
#include <dev/dev_part.h>
#include <dygr/dygr_route_info.h>

namespace {

using sim::gen6_device;

TEST_F(DeviceTest, NoCurrentDeviceUntilOneIsSet)
{
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), nullptr);
    EXPECT_EQ(sim::current_device(), nullptr);
    // Building a device does not make it current; only the scope below does, and its end restores
    // the empty state.
    const gen6_device d;
    {
        const sim::current_device_scope scope(d);
        EXPECT_NE(DMGR_UTILITY::get_current_device(), nullptr);
        EXPECT_EQ(sim::current_device(), &d);
    }
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), nullptr);
}

TEST_F(DeviceTest, BasicInfoGivesTheDeviceFacts)
{
    gen6_device d({.family = 54, .device = 700, .part = 701});
    sim::set_current_device(&d);
    const DEV_BASIC_INFO& info = *DMGR_UTILITY::get_current_device()->get_basic_info();
    EXPECT_EQ(info.get_family_enum(), 54);
    EXPECT_EQ(info.get_device_enum(), 700);
    EXPECT_EQ(info.get_part_enum(), 701);
    // Without a base device the device is its own.
    EXPECT_EQ(info.get_base_device_enum(), 700);

    d.facts.base_device = 590;
    // The device is made current again after the fact is changed, and the info is fetched anew,
    // because the reference taken above belongs to the earlier setting.
    sim::set_current_device(&d);
    EXPECT_EQ(DMGR_UTILITY::get_current_device()->get_basic_info()->get_base_device_enum(), 590);
}

TEST_F(DeviceTest, ElementDescriptionsByKind)
{
    const gen6_device d;
    sim::set_current_device(&d);
    const DEV_BASIC_INFO& info = *DMGR_UTILITY::get_current_device()->get_basic_info();
    const DEV_ELEMENT_DESC* pll = info.get_element_by_enum(DEV_ELEMENT_IOPLL);
    ASSERT_NE(pll, nullptr);
    EXPECT_EQ(pll->get_element_enum(), DEV_ELEMENT_IOPLL);
    EXPECT_STREQ(pll->get_string_data(2), "IOPLL");
    // An index without text gives an empty string, not null, so the result can be compared
    // directly.
    EXPECT_STREQ(pll->get_string_data(3), "");
    // Asking twice yields the same pointer, so a description may be held and compared by address
    // while the device stays current.
    EXPECT_EQ(info.get_element_by_enum(DEV_ELEMENT_IOPLL), pll);
    EXPECT_STREQ(info.get_element_by_enum(DEV_ELEMENT_IBUF_RE)->get_string_data(2), "IBUF_RE");
    // A kind without a known name is still described, with its number as the text. Only the
    // invalid kind gives null.
    EXPECT_STREQ(info.get_element_by_enum(DEV_ELEMENT_ENUM(4999))->get_string_data(2), "4999");
    EXPECT_EQ(info.get_element_by_enum(DEV_ELEMENT_INVALID), nullptr);
}

TEST_F(DeviceTest, PartManagerAnswersFromTheFactsOfEveryDeviceMadeCurrent)
{
    // Facts outlive the device and the test that entered them, so the database is emptied first.
    // Otherwise the "not entered yet" check below could meet old data.
    sim::clear_device_facts();
    gen6_device d({.device = 800, .part = 801, .speed_grade = 6, .pll_resource_count = 3});
    d.facts.traits = {41, 64};
    d.facts.base_device = 590;
    const DEV_PART_MANAGER parts;
    EXPECT_EQ(parts.get_marketing_speed_of(DEV_PART_ENUM(801), 1), 0);   // not entered yet
    sim::set_current_device(&d);
    sim::set_current_device(nullptr);   // the facts stay in the part database

    EXPECT_EQ(parts.get_marketing_speed_of(DEV_PART_ENUM(801), 1), 6);
    // Only selector 1 answers with the speed grade and only resource 10 with the PLL count; the
    // neighbouring numbers tried here give 0, as does an unknown part.
    EXPECT_EQ(parts.get_marketing_speed_of(DEV_PART_ENUM(801), 2), 0);
    EXPECT_EQ(parts.get_device_resource_count_of(DEV_PART_ENUM(801), 10), 3u);
    EXPECT_EQ(parts.get_device_resource_count_of(DEV_PART_ENUM(801), 11), 0u);
    EXPECT_EQ(parts.get_device_resource_count_of(DEV_PART_ENUM(802), 10), 0u);
    EXPECT_TRUE(parts.test_device_trait_of(DEV_DEVICE_ENUM(800), 41));
    EXPECT_TRUE(parts.test_device_trait_of(DEV_DEVICE_ENUM(800), 64));
    EXPECT_FALSE(parts.test_device_trait_of(DEV_DEVICE_ENUM(800), 44));
    // 801 is the part number, while traits are stored under the device number 800. Mixing up the
    // two yields a plain false, not an error.
    EXPECT_FALSE(parts.test_device_trait_of(DEV_DEVICE_ENUM(801), 41));
    EXPECT_EQ(parts.get_base_device_of(DEV_DEVICE_ENUM(800)), 590);
    // An unknown device has no base and gives DEV_DEVICE_INVALID, whereas a family without an
    // entry is its own base, as family 15 shows below.
    EXPECT_EQ(parts.get_base_device_of(DEV_DEVICE_ENUM(9)), DEV_DEVICE_INVALID);

    sim::register_device_facts({.family = 52, .base_family = 29});
    EXPECT_EQ(DEV_FAMILY_MANAGER::get_base_family_enum(DEV_FAMILY_ENUM(52)), 29);
    EXPECT_EQ(DEV_FAMILY_MANAGER::get_base_family_enum(DEV_FAMILY_ENUM(15)), 15);
    sim::clear_device_facts();
    EXPECT_EQ(parts.get_marketing_speed_of(DEV_PART_ENUM(801), 1), 0);
}

TEST_F(DeviceTest, PadsByGlobalId)
{
    const gen6_device d({.bool14_pads = {"P1X1Y2"}, .pads_without_bool14 = {"P2X1Y2"}});
    sim::set_current_device(&d);
    const DEV_PAD_INFO& pads = *DMGR_UTILITY::get_current_device()->get_pad_info();
    struct CASE {
        sim::gen6_pin pin;
        const char* name;
        // Tells whether the pad has bool 14 at all, separately from its value. P0X1Y2 has it as
        // false, and P2X1Y2 lacks it.
        bool valid;
        bool value;
    };
    const CASE cases[] = {
        {{0, 0}, "P0X1Y2", true, false},
        {{0, 1}, "P1X1Y2", true, true},
        {{1, 0}, "P2X1Y2", false, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const DEV_PAD* pad = pads.get_pad_by_global_id(d.pad_gid(0, 0, c.pin));
        ASSERT_NE(pad, nullptr);
        EXPECT_EQ(pad->get_global_id(), d.pad_gid(0, 0, c.pin));
        EXPECT_STREQ(pad->get_string_data(6), c.name);
        EXPECT_STREQ(pad->get_string_data(7), "");
        EXPECT_EQ(pad->is_valid_bool_enum(14), c.valid);
        // An absent bool also reads as false, so the value alone cannot tell "false" from "not
        // there"; is_valid_bool_enum has to be asked as well.
        EXPECT_EQ(pad->get_bool_data(14), c.value);
        EXPECT_FALSE(pad->is_valid_bool_enum(15));
        EXPECT_FALSE(pad->get_bool_data(15));
    }
    // The id of an input buffer is real but not a pad, so the lookup gives null just as it does
    // for the illegal id.
    EXPECT_EQ(pads.get_pad_by_global_id(d.ibuf_gid(0, 0, {0, 0})), nullptr);
    EXPECT_EQ(pads.get_pad_by_global_id(DEV_ILLEGAL_GLOBAL_ID), nullptr);
}

TEST_F(DeviceTest, EnabledGidsOfTheDie)
{
    // Only one PLL is disabled. The checks on its neighbours show that both parts of the index
    // pair count: {0, 0} and {1, 1} stay enabled.
    const gen6_device d({.disabled_plls = {{1, 0}}});
    sim::set_current_device(&d);
    const DEV_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
    EXPECT_TRUE(die.is_global_id_enabled(d.pll_gid(0, 0)));
    EXPECT_TRUE(die.is_global_id_enabled(d.pll_gid(0, 1)));
    EXPECT_FALSE(die.is_global_id_enabled(d.pll_gid(1, 0)));
    EXPECT_TRUE(die.is_global_id_enabled(d.pll_gid(1, 1)));
    EXPECT_TRUE(die.is_global_id_enabled(d.pad_gid(1, 0, {0, 0})));
    EXPECT_TRUE(die.is_global_id_enabled(d.routing_elements().front().gid));
    EXPECT_FALSE(die.is_global_id_enabled(DEV_ILLEGAL_GLOBAL_ID));
    EXPECT_FALSE(die.is_global_id_enabled(static_cast<unsigned>(d.blocks().size() + 1)));
}

TEST_F(DeviceTest, TheRoutePartIsLoadedOnRequestAndTheLoadIsJournalled)
{
    const gen6_device d;
    sim::set_current_device(&d);
    DEV_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
    EXPECT_TRUE(die.is_part_loaded(DEV_DIE_PART_PLACE));
    EXPECT_FALSE(die.is_part_loaded(DEV_DIE_PART_ROUTE));
    // Asking for route information too early is an internal error, not a null result, so load_part
    // has to come first.
    expect_internal_error([&] { (void)die.get_route_info(); }, "is_route_loaded()", "DYGR");

    die.load_part(2, "");
    EXPECT_TRUE(die.is_part_loaded(2));
    ASSERT_NE(die.get_route_info(), nullptr);
    EXPECT_EQ(die.get_dygr_die_info()->get_route_info(), die.get_route_info());
    // Loading again does no harm: the part stays loaded and the journal notes "loaded already".
    // Null options are written there as an empty text.
    die.load_part(2, nullptr);
    EXPECT_EQ(sim::journal().events_of("device"),
              (std::vector<std::string>{"load die part 2 (route) options \"\"",
                                        "load die part 2 (route) options \"\": loaded already"}));

    // Only the place and route parts can be loaded, and any other number fails this condition. The
    // call comes after the journal comparison, so it cannot disturb the expected lines.
    expect_internal_error([&] { die.load_part(3, ""); }, "part == DEV_DIE_PART_PLACE || part == DEV_DIE_PART_ROUTE",
                          "DEV");

    // A device made current afresh starts without its route part.
    sim::set_current_device(&d);
    // The die is fetched again here instead of using the reference from above, which belongs to
    // the earlier setting. Code that switches devices has to load the route part each time.
    EXPECT_FALSE(DMGR_UTILITY::get_current_device()->get_die_info()->is_part_loaded(DEV_DIE_PART_ROUTE));
}

} // namespace
