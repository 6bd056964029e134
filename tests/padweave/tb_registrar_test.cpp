// The six TB IO96 registrars: which of them create a module on which device, and what the
// module they create holds.
#include <u2b2_ioss_tb_io96_config_creator_module.h>
#include <u2b2_ioss_tb_io96_translator_module.h>
#include <u2b2_ioss_tb_registrar.h>

#include <u2b2/u2b2_module.h>
#include <zsym/zsym.h>

#include <sim/device.h>
#include <sim/devices/tb_io96.h>
#include <sim/journal.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// The TB registrars among the host's known ones, in the order they became known.
std::vector<U2B2_MODULE_REGISTRAR*> tb_registrars()
{
    // Registrars are told apart by their dynamic type, as the host's list may hold others too. The
    // order in this set has no meaning; the order of the result comes from the host's list.
    const std::set<std::string> tb = {
        typeid(U2B2_IOSS_TB_IO96FS_REGISTRAR).name(),       typeid(U2B2_IOSS_TB_IO96FSLT_REGISTRAR).name(),
        typeid(U2B2_IOSS_TB_IO96PLSLT_REGISTRAR).name(),    typeid(U2B2_IOSS_TB_IO96TB5FSRT_REGISTRAR).name(),
        typeid(U2B2_IOSS_TB_TBCIOPIO_TOP_REGISTRAR).name(), typeid(U2B2_IOSS_TB_ESRAM_REGISTRAR).name(),
    };
    // The pointers are borrowed from the host's list and are not deleted here. Several tests pair
    // them by position with a table of expectations, so the order must be kept.
    std::vector<U2B2_MODULE_REGISTRAR*> found;
    for (U2B2_MODULE_REGISTRAR* registrar : U2B2_MODULE_REGISTRAR::get_registrars())
        if (tb.count(typeid(*registrar).name()) != 0)
            found.push_back(registrar);
    return found;
}

// Asks every TB registrar and answers the names of the modules made, in registrar order; the
// modules are deleted again.
std::vector<std::string> module_names(int family, int device)
{
    std::vector<std::string> names;
    for (U2B2_MODULE_REGISTRAR* registrar : tb_registrars()) {
        // register_module hands over a new module or null, and null means that the registrar
        // declines this device. The unique_ptr deletes the module at the end of each round, so
        // only its name is kept.
        std::unique_ptr<U2B2_MODULE> module(
            registrar->register_module(static_cast<DEV_FAMILY_ENUM>(family), static_cast<DEV_DEVICE_ENUM>(device)));
        if (module != nullptr)
            names.push_back(module->get_name().name());
    }
    return names;
}

// In registrar order, not alphabetical, because the results are compared as vectors: the same
// names in another order would fail.
const std::vector<std::string> k_all = {"tbio96fs_wr",  "tbio96fs_lt_wr",  "tbesram_bf",
                                        "tbciopio_top", "tbio96pls_lt_wr", "tbio96tb5fs_rt_wr"};

class TbRegistrarTest : public ::testing::Test {
protected:
    // The journal is shared between tests, so it is emptied before each one as well as after it.
    void SetUp() override { sim::journal().reset(); }
    void TearDown() override
    {
        // The current device and the device facts outlive a test body. Both are cleared here so
        // that the next test does not find a device it did not set up.
        sim::set_current_device(nullptr);
        sim::clear_device_facts();
        sim::journal().reset();
    }
};

TEST_F(TbRegistrarTest, SixAreKnownInLoadOrder)
{
    const std::vector<U2B2_MODULE_REGISTRAR*> registrars = tb_registrars();
    // Pointers, because type_info objects cannot be copied into a vector. They are dereferenced
    // for the comparison, which compares types and not addresses.
    const std::vector<const std::type_info*> expected = {
        &typeid(U2B2_IOSS_TB_IO96FS_REGISTRAR),      &typeid(U2B2_IOSS_TB_IO96FSLT_REGISTRAR),
        &typeid(U2B2_IOSS_TB_ESRAM_REGISTRAR),       &typeid(U2B2_IOSS_TB_TBCIOPIO_TOP_REGISTRAR),
        &typeid(U2B2_IOSS_TB_IO96PLSLT_REGISTRAR),   &typeid(U2B2_IOSS_TB_IO96TB5FSRT_REGISTRAR),
    };
    // Fatal, since the loop below indexes both vectors with the same counter.
    ASSERT_EQ(registrars.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(typeid(*registrars[i]), *expected[i]) << i;
}

// A device and the modules expected on it. base_device is 0 where the device is no variant of
// another. The traits used are 58 for revision B and 64 for the GH device, and io96_tiles says
// whether the device has the tiles that the four tbio96 modules depend on.
struct TB_DEVICE_CASE {
    const char* what;
    int family;
    int device;
    int base_device;
    std::set<int> traits;
    bool io96_tiles;
    std::vector<std::string> expected;
};

TEST_F(TbRegistrarTest, OnATbDeviceTheModulesAreThoseOfTheBlockTypesThatExist)
{
    // The full list without tbesram_bf; the order of the other five is unchanged.
    const std::vector<std::string> no_esram = {"tbio96fs_wr", "tbio96fs_lt_wr", "tbciopio_top", "tbio96pls_lt_wr",
                                               "tbio96tb5fs_rt_wr"};
    const TB_DEVICE_CASE cases[] = {
        {"TB device with IO96 tiles", 29, 341, 0, {}, true, k_all},
        {"family 28, based on TB", 28, 341, 0, {}, true, k_all},
        {"revision B is not the GH device", 29, 509, 0, {58}, true, k_all},
        {"GH device: no eSRAM", 29, 341, 0, {64}, true, no_esram},
        {"variant whose base device is the GH device", 29, 700, 432, {64}, true, no_esram},
        {"variant of a base device that is not GH", 29, 700, 432, {}, true, k_all},
        {"no IO96 tiles: only the family's block types", 29, 341, 0, {}, false, {"tbesram_bf", "tbciopio_top"}},
        {"no IO96 tiles, GH device", 29, 341, 0, {64}, false, {"tbciopio_top"}},
        {"family 28 without IO96 tiles", 28, 590, 0, {}, false, {"tbesram_bf", "tbciopio_top"}},
    };
    for (const TB_DEVICE_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // Facts registered for the previous case would otherwise still be there when the
        // registrars ask about this one.
        sim::clear_device_facts();
        const sim::tb_io96_device device({.family = c.family, .device = c.device, .base_device = c.base_device,
                                          .traits = c.traits, .io96_tiles = c.io96_tiles, .rows = 1,
                                          .banks_per_row = 1});
        // Declared after the device, so it is destroyed first and the current device is never an
        // object that is already gone.
        const sim::current_device_scope scope(device);
        device.register_facts();
        // The registrars read the current device and its facts, so both must be in place before
        // this call. On a GH device without IO96 tiles two conditions apply together: the four
        // tbio96 modules and the eSRAM one drop out, and tbciopio_top alone remains.
        EXPECT_EQ(module_names(c.family, c.device), c.expected);
        // The device argument is not read.
        EXPECT_EQ(module_names(c.family, 0), c.expected);
    }
}

// The tiles are given as type numbers: 1 is the IO96 tile, 0 and 2 are the IO96B and IO48 tiles.
struct OTHER_FAMILY_CASE {
    const char* what;
    std::set<int> tiles;
    std::vector<std::string> expected;
};

TEST_F(TbRegistrarTest, OnAFamilyNotBasedOnTbOnlyTheIo96TileDecides)
{
    // The first case gives four names and not six: the eSRAM and CIOPIO registrars go by the
    // family and decline 66 even when IO96 tiles exist. The second shows that the related tile
    // types do not count as IO96.
    const OTHER_FAMILY_CASE cases[] = {
        {"IO96 tiles", {1}, {"tbio96fs_wr", "tbio96fs_lt_wr", "tbio96pls_lt_wr", "tbio96tb5fs_rt_wr"}},
        {"IO96B and IO48 tiles only", {0, 2}, {}},
        {"no tiles", {}, {}},
    };
    for (const OTHER_FAMILY_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        sim::clear_device_facts();
        sim::device device;
        device.facts = {.family = 66, .device = 900, .tiles = c.tiles};
        const sim::current_device_scope scope(device);
        EXPECT_EQ(module_names(66, 900), c.expected);
    }
}

TEST_F(TbRegistrarTest, TheFamilyArgumentDecidesTheFamilyBlockTypes)
{
    // The current device is a TB device without IO96 tiles; asked for another family, the
    // eSRAM and CIOPIO registrars decline.
    const sim::tb_io96_device device({.io96_tiles = false, .rows = 1, .banks_per_row = 1});
    const sim::current_device_scope scope(device);
    device.register_facts();
    EXPECT_EQ(module_names(29, 341), (std::vector<std::string>{"tbesram_bf", "tbciopio_top"}));
    // Same current device and same facts as in the call before; only the family argument differs,
    // and it alone turns two modules into none.
    EXPECT_TRUE(module_names(66, 341).empty());
}

// The name serves for both the module and its block type, always in symbol namespace 1. The
// translator's group has its own text and namespace: 12 in five rows, but 1 for tbciopio_top,
// whose group text equals its name.
struct MODULE_ROW {
    const char* name;
    const char* group;        // the translator's group symbol text
    unsigned group_namespace;
};

TEST_F(TbRegistrarTest, EachModulePairsATranslatorOfItsGroupWithACreatorOfItsBlockType)
{
    // Rows stand in registrar order, because row i is checked against registrar i.
    const MODULE_ROW rows[] = {
        {"tbio96fs_wr", "IO96FS_WR", 12},         {"tbio96fs_lt_wr", "IO96FS_LT_WR", 12},
        {"tbesram_bf", "ESRAM", 12},              {"tbciopio_top", "tbciopio_top", 1},
        {"tbio96pls_lt_wr", "IO96PLS_LT_WR", 12}, {"tbio96tb5fs_rt_wr", "IO96TB5FS_RT_WR", 12},
    };
    const sim::tb_io96_device device({.rows = 1, .banks_per_row = 1});
    const sim::current_device_scope scope(device);
    device.register_facts();

    const std::vector<U2B2_MODULE_REGISTRAR*> registrars = tb_registrars();
    ASSERT_EQ(registrars.size(), std::size(rows));
    for (size_t i = 0; i < registrars.size(); ++i) {
        const MODULE_ROW& row = rows[i];
        SCOPED_TRACE(row.name);
        std::unique_ptr<U2B2_MODULE> module(registrars[i]->register_module(DEV_FAMILY_ENUM(29), DEV_DEVICE_ENUM(341)));
        // Fatal, as are the two null checks after the casts below: each pointer is dereferenced
        // right afterwards.
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->get_name(), ZSYM::use(1, row.name));

        // The module hands out its parts through general types. The cast both proves that the
        // concrete class is the TB IO96 one and gives access to the getters checked next.
        const auto* creator = dynamic_cast<const U2B2_TB_IO96_CONFIG_CREATOR_MODULE*>(module->get_config_creator());
        ASSERT_NE(creator, nullptr);
        // The creator must point back to the module that holds it; the translator is checked in
        // the same way below.
        EXPECT_EQ(creator->get_module(), module.get());
        EXPECT_EQ(creator->get_block_type().sym(), ZSYM::use(1, row.name));
        // A new creator has no serial data and has decided nothing about an MPFE.
        EXPECT_FALSE(creator->is_serial_data_initialized());
        EXPECT_FALSE(creator->get_atom_database_accessor().is_initialized());
        EXPECT_FALSE(creator->has_mpfe());
        EXPECT_TRUE(creator->get_pio_above_tileab().sym().is_null());
        EXPECT_TRUE(creator->get_pio_above_tilec().sym().is_null());

        const auto* translator = dynamic_cast<const U2B2_TB_IO96_TRANSLATOR_MODULE*>(module->get_translator());
        ASSERT_NE(translator, nullptr);
        EXPECT_EQ(translator->get_module(), module.get());
        EXPECT_EQ(translator->get_group_symbol(), ZSYM::use(row.group_namespace, row.group));
    }
}

TEST_F(TbRegistrarTest, EachCallMakesANewModule)
{
    const sim::tb_io96_device device({.rows = 1, .banks_per_row = 1});
    const sim::current_device_scope scope(device);
    device.register_facts();
    // Position 0 is the IO96FS registrar, by the order checked in the first test. at() throws if
    // no TB registrar is known, instead of reading past the end.
    U2B2_MODULE_REGISTRAR* fs = tb_registrars().at(0);
    std::unique_ptr<U2B2_MODULE> first(fs->register_module(DEV_FAMILY_ENUM(29), DEV_DEVICE_ENUM(341)));
    std::unique_ptr<U2B2_MODULE> second(fs->register_module(DEV_FAMILY_ENUM(29), DEV_DEVICE_ENUM(341)));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both modules are alive at this point, so different addresses prove different objects. Had
    // the first been deleted already, the second could have received its address.
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first->get_config_creator(), second->get_config_creator());
    EXPECT_NE(first->get_translator(), second->get_translator());
    // Only the name is shared: it is a symbol made from the same text, while the creator and
    // translator belong to one module each.
    EXPECT_EQ(first->get_name(), second->get_name());
}

} // namespace
