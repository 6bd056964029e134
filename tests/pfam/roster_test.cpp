// The periphery roster: which modules each device profile gets, in which order, and the loaders.
#include <pfam_lists.h>

#include <cut/cut_atom_legality.h>
#include <pcc/pcc_env.h>
#include <pcc/pcc_module.h>
#include <roster/standin_modules.h>

#include <sim/device.h>
#include <sim/journal.h>
#include <sim/settings.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Tile kinds as the device database numbers them.
constexpr int IO96B = 0, IO96 = 1, IO48 = 2, HVIO = 3;
// Die locations "UIB_00" to "UIB_11".
constexpr int UIB_00 = 1, UIB_01 = 2, UIB_10 = 3, UIB_11 = 4;

struct PROFILE {
    const char* name;
    int family;
    int base_family;
    std::set<int> traits;
    std::set<int> tiles;
    std::map<int, int> die_types;
    bool noc;
    bool clock_network;
    std::vector<std::pair<std::string, std::string>> settings;   // per-call keys
    const char* expected;   // registered module names, in order
};

std::string l_join(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& n : names)
        text += (text.empty() ? "" : " ") + n;
    return text;
}

// Runs the roster on a device of the profile and answers the registered modules' names; the
// modules are deleted afterwards, as the host does after a run.
std::string l_modules_of(const PROFILE& p, int device_number)
{
    for (const auto& [key, value] : p.settings)
        sim::settings_set(key, value);
    sim::device device;
    device.facts.family = p.family;
    device.facts.base_family = p.base_family;
    device.facts.device = device_number;
    device.facts.part = device_number + 1;
    device.facts.traits = p.traits;
    device.facts.tiles = p.tiles;
    device.facts.die_types = p.die_types;
    device.facts.noc = p.noc;
    device.facts.programmable_clock_network = p.clock_network;
    const sim::current_device_scope current(device);
    std::vector<std::string> names;
    try {
        PFAM::create_modules(static_cast<DEV_FAMILY_ENUM>(p.family));
    } catch (...) {
        PCC_ENV::get()->clear();
        throw;
    }
    for (const PCC_MODULE* m : PCC_ENV::get()->modules())
        names.push_back(m->name());
    PCC_ENV::get()->clear();
    for (const auto& [key, value] : p.settings)
        sim::settings_set(key, "");
    return l_join(names);
}

std::vector<std::string> l_periph_events(const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& e : sim::journal().events_of("periph"))
        if (e.rfind(prefix, 0) == 0)
            found.push_back(e);
    return found;
}

class Roster : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::journal().reset();
        sim::set_hssi_module_absent(false);
    }
    void TearDown() override
    {
        PCC_ENV::get()->clear();
        sim::set_hssi_module_absent(false);
    }
};

// The generation-7 list on the typical road's device: a TB device (family and base family 29)
// with IO96 tiles only.
const PROFILE k_typical_road{"IO96 only", 29, 29, {}, {IO96}, {}, false, false, {},
                             "CIO_GEN8 EMIF_GPIO_GEN7 CPLL_GEN6 CPA_GEN7 PMB_GEN7 EMIF_GEN8 REFCLK_INPUT_GEN6 "
                             "PHYCLK_GEN7 LVDS_GEN7 OCT_GEN7 UIB_GEN7 ESRAM_GEN8 UFI_GEN8 CPLL_LCELL HSSI"};

TEST_F(Roster, EachDeviceProfileGetsItsModulesInListOrder)
{
    // CPLL_GEN7 and CPLL_GEN8 answer their base class's name, "CPLL_GEN6"; which of the three a
    // row gets is checked apart below.
    const PROFILE profiles[] = {
        k_typical_road,
        // Trait 41 with trait 64: the common generation-9 module and the logical one, nothing of
        // 6.3/6.4 even with the HVIO key on; the logical-I/O device skips CPA, EMIF, reference
        // clock, PHYCLK, LVDS and OCT.
        {"trait 41 with 64", 29, 29, {41, 64}, {IO48}, {}, false, false, {{"cpll_enable_hvio_module", "on"}},
         "P2X_GEN9 CIO_LOGICAL EMIF_GPIO_GEN6 CPLL_COMMON_GEN9 CPLL_LOGICAL PMB_GEN7 UIB_GEN7 ESRAM_GEN8 HSSI"},
        // Trait 41 alone: the logical module without the common one.
        {"trait 41", 28, 28, {41}, {IO48}, {}, false, false, {},
         "CIO_LOGICAL EMIF_GPIO_GEN6 CPLL_LOGICAL PMB_GEN7 UIB_GEN7 ESRAM_GEN8 HSSI"},
        // IO96B with HVIO, a UIB die, a network on chip and a programmable clock network.
        {"IO96B with HVIO", 29, 29, {64}, {IO96B, HVIO}, {{UIB_10, 5}}, true, true, {},
         "P2X_GEN9 CIO_GEN9 IODLY_IO96B IGB_COMMON IGB_IO96B IGB_HVIO CPLL_COMMON_GEN9 CPLL_IO96_GEN9 CPLL_HVIO "
         "PMB_GEN7 REFCLK_INPUT_GEN9 OCT_IO96B UIB_GEN9 UIB_UIBFBRPLL ESRAM_GEN8 HSSI NOC_GEN9 CCLK_GEN7"},
        // The same without the TB clock module, with the fake-I/O network-on-chip module.
        {"IO96B with HVIO, no TB clock module", 29, 29, {64}, {IO96B, HVIO}, {{UIB_10, 5}}, true, true,
         {{"pfam_create_cclk_module_for_tb", "off"}, {"pfam_enable_noc_fake_io", "on"}},
         "P2X_GEN9 CIO_GEN9 IODLY_IO96B IGB_COMMON IGB_IO96B IGB_HVIO CPLL_COMMON_GEN9 CPLL_IO96_GEN9 CPLL_HVIO "
         "PMB_GEN7 REFCLK_INPUT_GEN9 OCT_IO96B UIB_GEN9 UIB_UIBFBRPLL ESRAM_GEN8 HSSI NOC_GEN9 NOC_FAKE_IO"},
        // A clock network off the TB base family keeps its module whatever the TB key says.
        {"base family 28 with a clock network", 28, 28, {}, {IO48}, {}, false, true,
         {{"pfam_create_cclk_module_for_tb", "off"}},
         "CIO_GEN6 EMIF_GPIO_GEN6 CPLL_GEN6 CPA_GEN6 PMB_GEN7 EMIF_GEN6 REFCLK_INPUT_GEN6 LVDS_GEN6 OCT_GEN6 UIB_GEN7 "
         "ESRAM_GEN8 HSSI CCLK_GEN7"},
        // Trait 64 without IO96B but with IO96 tiles: the common generation-9 module and then
        // CPLL_GEN8 from 6.3.
        {"trait 64 with IO96", 29, 29, {64}, {IO96}, {}, false, false, {},
         "P2X_GEN9 CIO_GEN9 EMIF_GPIO_GEN7 CPLL_COMMON_GEN9 CPLL_GEN6 CPA_GEN7 PMB_GEN7 EMIF_GEN8 REFCLK_INPUT_GEN6 "
         "PHYCLK_GEN7 LVDS_GEN7 OCT_GEN7 UIB_GEN7 ESRAM_GEN8 UFI_GEN8 CPLL_LCELL HSSI"},
        // IO48 only: CPLL_GEN7, no tie-off module.
        {"IO48 only", 28, 28, {}, {IO48}, {}, false, false, {},
         "CIO_GEN6 EMIF_GPIO_GEN6 CPLL_GEN6 CPA_GEN6 PMB_GEN7 EMIF_GEN6 REFCLK_INPUT_GEN6 LVDS_GEN6 OCT_GEN6 UIB_GEN7 "
         "ESRAM_GEN8 HSSI"},
        // IO48 with "cpll_enable_gen8_module": CPLL_GEN8 and the tie-off module.
        {"IO48 with the generation-8 key", 28, 28, {}, {IO48}, {}, false, false, {{"cpll_enable_gen8_module", "on"}},
         "CIO_GEN6 EMIF_GPIO_GEN6 CPLL_GEN6 CPA_GEN6 PMB_GEN7 EMIF_GEN6 REFCLK_INPUT_GEN6 LVDS_GEN6 OCT_GEN6 UIB_GEN7 "
         "ESRAM_GEN8 CPLL_LCELL HSSI"},
        // IO48 and HVIO tiles (no trait 64): HVIO alone reaches 6.1.
        {"IO48 with HVIO", 28, 28, {}, {IO48, HVIO}, {}, false, false, {},
         "CIO_GEN6 EMIF_GPIO_GEN6 IGB_COMMON IGB_HVIO CPLL_COMMON_GEN9 CPLL_GEN6 CPLL_HVIO CPA_GEN6 PMB_GEN7 EMIF_GEN6 "
         "REFCLK_INPUT_GEN6 LVDS_GEN6 OCT_GEN6 UIB_GEN7 ESRAM_GEN8 HSSI"},
        // "cpll_enable_gen9_module" alone, on a device of no tiles and no traits (family 66).
        {"generation-9 key alone", 66, 66, {}, {}, {}, false, false, {{"cpll_enable_gen9_module", "on"}},
         "CIO_GEN6 CPLL_IO96_GEN9 PMB_GEN7 UIB_GEN7 ESRAM_GEN7 HSSI"},
        // The generation-9 key wins over IO96 tiles in 6.3; the tie-off module stays.
        {"generation-9 key with IO96", 29, 29, {}, {IO96}, {}, false, false, {{"cpll_enable_gen9_module", "on"}},
         "CIO_GEN8 EMIF_GPIO_GEN7 CPLL_IO96_GEN9 CPA_GEN7 PMB_GEN7 EMIF_GEN8 REFCLK_INPUT_GEN6 PHYCLK_GEN7 LVDS_GEN7 "
         "OCT_GEN7 UIB_GEN7 ESRAM_GEN8 UFI_GEN8 CPLL_LCELL HSSI"},
        // Every UIB die location of type 63: the generation-7 UIB module.
        {"all UIB die types 63", 29, 29, {64}, {IO96B}, {{UIB_00, 63}, {UIB_01, 63}, {UIB_10, 63}, {UIB_11, 63}}, false,
         false, {},
         "P2X_GEN9 CIO_GEN9 IODLY_IO96B IGB_COMMON IGB_IO96B CPLL_COMMON_GEN9 CPLL_IO96_GEN9 PMB_GEN7 "
         "REFCLK_INPUT_GEN9 OCT_IO96B UIB_GEN7 ESRAM_GEN8 HSSI"},
        // A UIB die on the last location alone is enough.
        {"one UIB die at UIB_11", 29, 29, {64}, {IO96B}, {{UIB_11, 0}}, false, false, {},
         "P2X_GEN9 CIO_GEN9 IODLY_IO96B IGB_COMMON IGB_IO96B CPLL_COMMON_GEN9 CPLL_IO96_GEN9 PMB_GEN7 "
         "REFCLK_INPUT_GEN9 OCT_IO96B UIB_GEN9 UIB_UIBFBRPLL ESRAM_GEN8 HSSI"},
        // No network on chip and an empty micro-device key: no NOC module, the fake-I/O key idle.
        {"no network on chip, empty micro-device", 29, 29, {64}, {IO96B}, {}, false, false,
         {{"fpp_noc_use_microdevice", ""}, {"pfam_enable_noc_fake_io", "on"}},
         "P2X_GEN9 CIO_GEN9 IODLY_IO96B IGB_COMMON IGB_IO96B CPLL_COMMON_GEN9 CPLL_IO96_GEN9 PMB_GEN7 "
         "REFCLK_INPUT_GEN9 OCT_IO96B UIB_GEN7 ESRAM_GEN8 HSSI"},
        // A micro-device makes the NOC modules without a network on chip.
        {"micro-device", 29, 29, {64}, {IO96B}, {}, false, false,
         {{"fpp_noc_use_microdevice", "nocdev"}, {"pfam_enable_noc_fake_io", "on"}},
         "P2X_GEN9 CIO_GEN9 IODLY_IO96B IGB_COMMON IGB_IO96B CPLL_COMMON_GEN9 CPLL_IO96_GEN9 PMB_GEN7 "
         "REFCLK_INPUT_GEN9 OCT_IO96B UIB_GEN7 ESRAM_GEN8 HSSI NOC_GEN9 NOC_FAKE_IO"},
        // Base family 52: the HPS module of generation 7, the generation-7 eSRAM module.
        {"base family 52", 52, 52, {}, {IO48}, {}, false, false, {},
         "CIO_GEN6 EMIF_GPIO_GEN6 CPLL_GEN6 CPA_GEN6 PMB_GEN7 EMIF_GEN6 REFCLK_INPUT_GEN6 LVDS_GEN6 HPS_GEN7 OCT_GEN6 "
         "UIB_GEN7 ESRAM_GEN7 HSSI"},
        // Base family 44 under a generation-7 family: the generation-9 PMB module.
        {"base family 44 under family 28", 28, 44, {}, {}, {}, false, false, {},
         "CIO_GEN6 PMB_GEN9 UIB_GEN7 ESRAM_GEN7 HSSI"},
        // Family 44: the PVT list, with the PDP key and a clock network; nothing without them.
        {"family 44", 44, 44, {}, {IO96}, {}, false, true, {{"pfam_enable_pdp_module", "on"}}, "PDP CCLK_GEN7"},
        {"family 44, no clock network", 44, 44, {}, {IO96}, {}, true, false, {}, ""},
        // The generation-6 list consults no device fact; PDP comes last.
        {"generation-6 list", 15, 15, {64}, {IO96B}, {}, true, true, {{"pfam_enable_pdp_module", "on"}},
         "CIO_GEN6 EMIF_GPIO_GEN6 CPLL_GEN6 CCLK PMB EMIF_GEN6 REFCLK_INPUT_GEN6 LVDS_GEN6 HPS_GEN6 OCT_GEN6 HSSI PDP"},
        {"generation-6 list, family 54", 54, 54, {}, {}, {}, false, false, {},
         "CIO_GEN6 EMIF_GPIO_GEN6 CPLL_GEN6 CCLK PMB EMIF_GEN6 REFCLK_INPUT_GEN6 LVDS_GEN6 HPS_GEN6 OCT_GEN6 HSSI"},
        // The PDP key in the generation-7 list: after HSSI, before NOC.
        {"generation-7 list with PDP", 29, 29, {}, {IO96}, {}, true, false, {{"pfam_enable_pdp_module", "on"}},
         "CIO_GEN8 EMIF_GPIO_GEN7 CPLL_GEN6 CPA_GEN7 PMB_GEN7 EMIF_GEN8 REFCLK_INPUT_GEN6 PHYCLK_GEN7 LVDS_GEN7 OCT_GEN7 "
         "UIB_GEN7 ESRAM_GEN8 UFI_GEN8 CPLL_LCELL HSSI PDP NOC_GEN9"},
    };
    int device_number = 70000;
    for (const PROFILE& p : profiles) {
        SCOPED_TRACE(p.name);
        sim::journal().reset();
        EXPECT_EQ(l_modules_of(p, device_number += 10), p.expected);
        // The family argument goes to the transceiver factory unchanged.
        const std::vector<std::string> hssi = l_periph_events("create hssi_fpp_create_module");
        if (std::string(p.expected).find("HSSI") != std::string::npos) {
            ASSERT_EQ(hssi.size(), 1u);
            EXPECT_EQ(hssi[0], "create hssi_fpp_create_module family=" + std::to_string(p.family));
        } else {
            EXPECT_TRUE(hssi.empty());
        }
    }
}

// Which I/O PLL class each dedicated-PLL row got (all three answer "CPLL_GEN6"): the factory's
// single instance tells.
TEST_F(Roster, DedicatedPllRowsGetTheirGeneration)
{
    struct CASE {
        PROFILE profile;
        const char* already;   // the internal error a second factory call of that class raises
    };
    const CASE cases[] = {
        {k_typical_road, "s_cpll_gen8 == NULL"},
        {{"IO48 only", 28, 28, {}, {IO48}, {}, false, false, {}, ""}, "s_cpll_gen7 == NULL"},
        {{"IO48 with the generation-8 key", 28, 28, {}, {IO48}, {}, false, false, {{"cpll_enable_gen8_module", "on"}}, ""},
         "s_cpll_gen8 == NULL"},
        {{"generation-6 list", 15, 15, {}, {}, {}, false, false, {}, ""}, "s_cpll_gen6 == NULL"},
    };
    int device_number = 71000;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.profile.name);
        for (const auto& [key, value] : c.profile.settings)
            sim::settings_set(key, value);
        sim::device device;
        device.facts.family = c.profile.family;
        device.facts.base_family = c.profile.base_family;
        device.facts.device = device_number += 10;
        device.facts.part = device_number + 1;
        device.facts.tiles = c.profile.tiles;
        const sim::current_device_scope current(device);
        PFAM::create_modules(static_cast<DEV_FAMILY_ENUM>(c.profile.family));
        // With the first run's modules alive the same roster call fails in that factory.
        EXPECT_EQ(internal_error_of([&] { PFAM::create_modules(static_cast<DEV_FAMILY_ENUM>(c.profile.family)); }),
                  c.already);
        PCC_ENV::get()->clear();
        for (const auto& [key, value] : c.profile.settings)
            sim::settings_set(key, "");
    }
}

TEST_F(Roster, ASecondRunNeedsTheFirstRunsModulesDeleted)
{
    l_modules_of(k_typical_road, 72000);   // deletes its modules, as the host does
    sim::device device;
    device.facts = {.family = 29, .base_family = 29, .device = 72010, .part = 72011};
    device.facts.tiles = {IO96};
    const sim::current_device_scope current(device);
    PFAM::create_modules(static_cast<DEV_FAMILY_ENUM>(29));
    const size_t first = PCC_ENV::get()->modules().size();
    EXPECT_EQ(first, 15u);
    try {
        PFAM::create_modules(static_cast<DEV_FAMILY_ENUM>(29));
        ADD_FAILURE() << "no internal error";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.text(), "s_cpll_gen8 == NULL");
        EXPECT_EQ(e.tag(), "CPLL");
    }
    // The modules before CPLL_GEN8 in the list were registered before the failure.
    EXPECT_EQ(PCC_ENV::get()->modules().size(), first + 2);
    PCC_ENV::get()->clear();
    PFAM::create_modules(static_cast<DEV_FAMILY_ENUM>(29));
    EXPECT_EQ(PCC_ENV::get()->modules().size(), first);
}

TEST_F(Roster, UnknownFamilyIsAnInternalErrorUnlessSkipped)
{
    sim::device device;
    device.facts = {.family = 29, .base_family = 29, .device = 73000, .part = 73001};
    device.facts.tiles = {IO96};
    const sim::current_device_scope current(device);
    for (const int family : {0, 7, 30, 45, 53, 67}) {
        SCOPED_TRACE(family);
        try {
            PFAM::create_modules(static_cast<DEV_FAMILY_ENUM>(family));
            ADD_FAILURE() << "no internal error";
        } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
            EXPECT_EQ(e.text(), "unknown family");
            EXPECT_EQ(e.tag(), "PFAM");
            EXPECT_EQ(e.source(), "pfam_lists");
        }
        EXPECT_TRUE(PCC_ENV::get()->modules().empty());
    }
    // "pfam_skip": nothing for any family, known or not, and nothing said or asked.
    sim::settings_set("pfam_skip", "on");
    sim::journal().reset();
    for (const int family : {7, 29, 15, 44}) {
        EXPECT_NO_THROW(PFAM::create_modules(static_cast<DEV_FAMILY_ENUM>(family)));
        EXPECT_TRUE(PCC_ENV::get()->modules().empty());
    }
    EXPECT_TRUE(sim::journal().messages.empty());
    EXPECT_TRUE(sim::journal().events_of("periph").empty());
    sim::settings_set("pfam_skip", "");
}

TEST_F(Roster, NullTransceiverModuleIsSkipped)
{
    sim::set_hssi_module_absent(true);
    std::string expected = k_typical_road.expected;
    expected.erase(expected.size() - std::string(" HSSI").size());
    EXPECT_EQ(l_modules_of(k_typical_road, 74000), expected);
    EXPECT_EQ(l_periph_events("create hssi"), std::vector<std::string>{"create hssi_fpp_create_module family=29"});
}

TEST_F(Roster, EachListSaysWhichItIsAtLevelTwo)
{
    sim::initialize_messages();
    sim::debug_enable("PFAM", 2);
    const std::pair<int, const char*> cases[] = {
        {29, "Creating gen7 modules"}, {15, "Creating gen6 modules"}, {44, "Creating PVT modules"}};
    int device_number = 75000;
    for (const auto& [family, text] : cases) {
        sim::journal().reset();
        PROFILE p = k_typical_road;
        p.family = family;
        l_modules_of(p, device_number += 10);
        ASSERT_FALSE(sim::journal().debug.empty());
        const sim::debug_line& line = sim::journal().debug.front();
        EXPECT_EQ(line.tag, "PFAM");
        EXPECT_EQ(line.level, 2);
        EXPECT_EQ(line.text, text);
        EXPECT_EQ(line.format, "%s");
    }
    sim::debug_disable_all();
}

// Keys of later alternatives are read only when the earlier ones did not match.
TEST_F(Roster, PerCallKeysAreReadOnlyWhenNeeded)
{
    auto reads = [](const PROFILE& p, int number) {
        sim::journal().reset();
        l_modules_of(p, number);
        std::set<std::string> keys;
        for (const sim::setting_read& r : sim::journal().settings)
            keys.insert(r.key);
        return keys;
    };
    // IO96 tiles: "cpll_enable_gen8_module" is read in neither 6.3 nor 18.
    const std::set<std::string> io96 = reads(k_typical_road, 76000);
    EXPECT_EQ(io96.count("cpll_enable_gen8_module"), 0u);
    EXPECT_EQ(io96.count("cpll_enable_gen9_module"), 1u);
    EXPECT_EQ(io96.count("pfam_enable_noc_fake_io"), 0u);   // no NOC module
    // Trait 41 with 64: step 6 ends after the logical module.
    const std::set<std::string> logical =
        reads({"trait 41 with 64", 29, 29, {41, 64}, {IO48}, {}, false, false, {}, ""}, 76010);
    EXPECT_EQ(logical.count("cpll_enable_hvio_module"), 0u);
    EXPECT_EQ(logical.count("cpll_enable_gen9_module"), 0u);
    // HVIO with the IGB key on: the HVIO key is not read.
    const std::set<std::string> hvio = reads({"HVIO", 29, 29, {64}, {IO96B, HVIO}, {}, false, false, {}, ""}, 76020);
    EXPECT_EQ(hvio.count("cpll_enable_hvio_module"), 0u);
    EXPECT_EQ(hvio.count("fpp_noc_use_microdevice"), 1u);
}

TEST_F(Roster, LoadersRunInOrderWithTheIoPllPluginSeventh)
{
    CUT_ATOM_LEGALITY::clear_plugins();
    pfam_load_cut_atom_legality_plugins();
    // Every foreign loader says how many plug-ins were kept when it ran: the I/O PLL plug-in
    // comes between the sixth and the eighth.
    const std::vector<std::string> expected = {
        "load CIO::load_cut_atom_legality_plugin plugins=0",
        "load OCT::load_cut_atom_legality_plugin plugins=0",
        "load EMIF::load_cut_atom_legality_plugins plugins=0",
        "load LVDS::velcora_load_cut_atom_legality_plugins plugins=0",
        "load HPS::load_cut_atom_legality_plugin plugins=0",
        "load CCLK::load_cut_atom_legality_plugin plugins=0",
        "load CPA::velcora_load_cut_atom_legality_plugins plugins=1",
        "load IGB::load_cut_atom_legality_plugin plugins=1",
        "load IGB::igb_hvio_load_cut_atom_legality_plugin plugins=1",
        "load NOC::load_cut_atom_legality_plugin plugins=1",
        "load UIB::load_cut_atom_legality_plugin plugins=1",
    };
    EXPECT_EQ(l_periph_events("load "), expected);
    EXPECT_EQ(CUT_ATOM_LEGALITY::get_plugins().size(), 1u);
    CUT_ATOM_LEGALITY::clear_plugins();
}

TEST_F(Roster, MemoryTagLivesWhileTheLibraryIsLoaded)
{
    const std::vector<std::string> tags = sim::live_memory_tags();
    EXPECT_NE(std::find(tags.begin(), tags.end(), "PFAM"), tags.end());
}

// Runs only in the processes that ctest starts with load-time keys set (ROSTER_LOAD_CASE).
TEST(RosterLoadTime, ListsFollowTheKeysReadAtLoad)
{
    const char* which = std::getenv("ROSTER_LOAD_CASE");
    if (which == nullptr)
        GTEST_SKIP() << "load-time keys are set only in their own processes";
    const std::string c = which;
    sim::journal().reset();
    const PROFILE hvio{"IO96B with HVIO", 29, 29, {64}, {IO96B, HVIO}, {{UIB_10, 5}}, true, true, {}, ""};
    if (c == "flags_off") {
        // No I/O PLL or tie-off module, no IGB HVIO module, no generation-9 reference-clock
        // module, and the MAIBO module last.
        EXPECT_EQ(l_modules_of(hvio, 77000),
                  "P2X_GEN9 CIO_GEN9 IODLY_IO96B IGB_COMMON IGB_IO96B PMB_GEN7 OCT_IO96B UIB_GEN9 UIB_UIBFBRPLL "
                  "ESRAM_GEN8 HSSI NOC_GEN9 CCLK_GEN7 MAIBO_GH4");
        EXPECT_EQ(l_modules_of(k_typical_road, 77010),
                  "CIO_GEN8 EMIF_GPIO_GEN7 CPA_GEN7 PMB_GEN7 EMIF_GEN8 REFCLK_INPUT_GEN6 PHYCLK_GEN7 LVDS_GEN7 "
                  "OCT_GEN7 UIB_GEN7 ESRAM_GEN8 UFI_GEN8 HSSI MAIBO_GH4");
        // The generation-6 list loses its I/O PLL module and keeps the reference-clock one.
        EXPECT_EQ(l_modules_of({"generation-6 list", 15, 15, {}, {}, {}, false, false, {}, ""}, 77020),
                  "CIO_GEN6 EMIF_GPIO_GEN6 CCLK PMB EMIF_GEN6 REFCLK_INPUT_GEN6 LVDS_GEN6 HPS_GEN6 OCT_GEN6 HSSI");
    } else if (c == "igb_hvio_off") {
        // Without the IGB HVIO key the HVIO PLL module needs "cpll_enable_hvio_module".
        EXPECT_EQ(l_modules_of(hvio, 77100),
                  "P2X_GEN9 CIO_GEN9 IODLY_IO96B IGB_COMMON IGB_IO96B CPLL_COMMON_GEN9 CPLL_IO96_GEN9 PMB_GEN7 "
                  "OCT_IO96B UIB_GEN9 UIB_UIBFBRPLL ESRAM_GEN8 HSSI NOC_GEN9 CCLK_GEN7");
        PROFILE keyed = hvio;
        keyed.settings = {{"cpll_enable_hvio_module", "on"}};
        EXPECT_EQ(l_modules_of(keyed, 77110),
                  "P2X_GEN9 CIO_GEN9 IODLY_IO96B IGB_COMMON IGB_IO96B CPLL_COMMON_GEN9 CPLL_IO96_GEN9 CPLL_HVIO PMB_GEN7 "
                  "OCT_IO96B UIB_GEN9 UIB_UIBFBRPLL ESRAM_GEN8 HSSI NOC_GEN9 CCLK_GEN7");
        // Without the generation-9 reference-clock key, IO96B tiles beside IO96 ones get the
        // generation-6 reference-clock module.
        EXPECT_EQ(l_modules_of({"IO96B and IO96", 29, 29, {64}, {IO96B, IO96}, {}, false, false, {}, ""}, 77120),
                  "P2X_GEN9 CIO_GEN9 EMIF_GPIO_GEN7 IODLY_IO96B IGB_COMMON IGB_IO96B CPLL_COMMON_GEN9 CPLL_IO96_GEN9 "
                  "CPA_GEN7 PMB_GEN7 EMIF_GEN8 REFCLK_INPUT_GEN6 PHYCLK_GEN7 LVDS_GEN7 OCT_IO96B UIB_GEN7 ESRAM_GEN8 "
                  "UFI_GEN8 CPLL_LCELL HSSI");
    } else if (c == "checks_off") {
        // Ten loaders: no NOC or UIB plug-ins; the I/O PLL plug-in is still the seventh.
        CUT_ATOM_LEGALITY::clear_plugins();
        pfam_load_cut_atom_legality_plugins();
        const std::vector<std::string> expected = {
            "load CIO::load_cut_atom_legality_plugin plugins=0",
            "load OCT::load_cut_atom_legality_plugin plugins=0",
            "load EMIF::load_cut_atom_legality_plugins plugins=0",
            "load LVDS::velcora_load_cut_atom_legality_plugins plugins=0",
            "load HPS::load_cut_atom_legality_plugin plugins=0",
            "load CCLK::load_cut_atom_legality_plugin plugins=0",
            "load CPA::velcora_load_cut_atom_legality_plugins plugins=1",
            "load IGB::load_cut_atom_legality_plugin plugins=1",
            "load IGB::igb_hvio_load_cut_atom_legality_plugin plugins=1",
        };
        EXPECT_EQ(l_periph_events("load "), expected);
        CUT_ATOM_LEGALITY::clear_plugins();
    } else {
        ADD_FAILURE() << "unknown case " << c;
    }
}

} // namespace
