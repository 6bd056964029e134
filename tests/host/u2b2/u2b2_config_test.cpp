/*
 * Checks the configurations that mirror a branch of the block tree, and what they carry:
 * properties, atoms and a walker. l_bank_config makes the configuration of one bank, and
 * create_hier_config gives it a child for each block below, so lookups by path end at a block id
 * of the same device. That device is passed by address and has to outlive its configurations. The
 * remaining tests cover the database that keeps configurations by name and the splitting and
 * joining of symbol paths.
 */
#include "u2b2_test_support.h"

#include <u2b2/u2b2_blc_walker.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_generic.h>
#include <zsym/zsym_path.h>

#include "sim/configuration_run.h"
#include "sim/journal.h"

#include <gtest/gtest.h>

namespace {

using u2b2_test::bcm;
using u2b2_test::internal_error_text;

// One bank "pio_1_0" of type "tbio96fs_wr" with a few sub-blocks, and a second bank.
struct small_device {
    DBCM_DEVICE device{bcm("die")};
    int bank = sim::dbcm_add_block(device, 0, "tbio96fs_wr", "pio_1_0");
    int core = sim::dbcm_add_path(device, bank, "x0/tbio96_core_inst");
    // This path shares x0 with the one above, so x0 is made once and ends up with two children.
    int lane = sim::dbcm_add_path(device, bank, "x0/tbio48tile_top/x1");
    int other = sim::dbcm_add_block(device, 0, "tbesram_bf", "pio_1_1");
};

// The configuration is given the address of d.device, so d must be declared before it in a test.
// Its block id is set only by create_hier_config.
std::unique_ptr<U2B2_CONFIG> l_bank_config(const small_device& d)
{
    auto config = std::make_unique<U2B2_CONFIG>(ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>(bcm("tbio96fs_wr")),
                                                bcm("tbio96fs_wr"), &d.device);
    config->create_hier_config(d.device.get_tree().get_branch(d.bank));
    return config;
}

TEST(U2b2Config, ChildConfigurationsFollowTheBranch)
{
    const small_device d;
    const std::unique_ptr<U2B2_CONFIG> config = l_bank_config(d);
    EXPECT_EQ(config->get_bcm_block_id(), d.bank);
    EXPECT_EQ(config->get_symbol(), bcm("pio_1_0"));
    EXPECT_EQ(config->get_type(), bcm("tbio96fs_wr"));
    EXPECT_EQ(config->get_parent(), nullptr);

    U2B2_CONFIG* x0 = config->get_child(bcm("x0"));
    ASSERT_NE(x0, nullptr);
    EXPECT_EQ(x0->get_parent(), config.get());
    EXPECT_EQ(x0->get_children().size(), 2u);   // tbio96_core_inst, tbio48tile_top in tree order
    EXPECT_EQ(x0->get_children()[0]->get_symbol(), bcm("tbio96_core_inst"));

    U2B2_CONFIG* core = config->get_descendant({"x0", "tbio96_core_inst"});
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->get_bcm_block_id(), d.core);
    // The climb goes from the core through x0 and ends at the bank, whose parent is null.
    EXPECT_EQ(core->get_top_level_parent(), config.get());

    U2B2_CONFIG* lane = config->get_child(U2B2_GENERIC::UTILS::read_path("x0/tbio48tile_top/x1", "/"));
    ASSERT_NE(lane, nullptr);
    EXPECT_EQ(lane->get_bcm_block_id(), d.lane);
}

TEST(U2b2Config, PathsPassOverEmptyPiecesAndMissOnUnknownNames)
{
    const small_device d;
    const std::unique_ptr<U2B2_CONFIG> config = l_bank_config(d);
    struct CASE {
        std::vector<std::string> pieces;
        int expected;   // block id, -1 for none
    };
    // Empty pieces are skipped, so a list of none leads to the configuration itself. A name is
    // looked for only among direct children: x1 exists deeper down, yet {"x1"} misses. Text that
    // was never made a symbol is an ordinary miss too.
    const CASE cases[] = {
        {{"x0", "", "tbio96_core_inst"}, d.core},
        {{"", "x0", "tbio48tile_top", "x1", ""}, d.lane},
        {{}, d.bank},
        {{"x0", "no_such_block"}, -1},
        {{"x1"}, -1},
        {{"never_interned_anywhere_7f3a"}, -1},
    };
    for (const CASE& c : cases) {
        std::string trace;
        for (const std::string& p : c.pieces)
            trace += p + "/";
        SCOPED_TRACE(trace);
        U2B2_CONFIG* found = config->get_descendant(c.pieces);
        EXPECT_EQ(found ? found->get_bcm_block_id() : -1, c.expected);
    }
    // The symbol-path form passes over empty pieces the same way.
    U2B2_CONFIG* core = config->get_child(U2B2_GENERIC::UTILS::read_path("x0//tbio96_core_inst/", "/"));
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->get_bcm_block_id(), d.core);
}

TEST(U2b2Config, HierarchyIsMadeOnce)
{
    const small_device d;
    const std::unique_ptr<U2B2_CONFIG> config = l_bank_config(d);
    // The block id doubles as the mark that the hierarchy exists: it is INVALID before the first
    // call and set afterwards, so a second call is refused.
    EXPECT_EQ(internal_error_text([&] { config->create_hier_config(d.device.get_tree().get_branch(d.bank)); }),
              "get_bcm_block_id() == DBCM_TREE::INVALID");
}

TEST(U2b2Config, PropertiesAreNamedSymbols)
{
    const small_device d;
    const std::unique_ptr<U2B2_CONFIG> config = l_bank_config(d);
    U2B2_PROPERTY_TABLE& props = config->properties();
    EXPECT_FALSE(props.has_symbol(bcm("MPFE_RELATION")));
    // A property that was never set reads as a null symbol, so has_symbol need not be asked first.
    EXPECT_TRUE(props.get_symbol(bcm("MPFE_RELATION")).is_null());
    props.set_symbol(bcm("UID"), bcm("pio_1_0"));
    props.set_symbol(bcm("MPFE_RELATION"), bcm("ABOVE_TILEAB"));
    // Setting a name again replaces its value.
    props.set_symbol(bcm("MPFE_RELATION"), bcm("ABOVE_USED_TILEAB"));   // raised
    EXPECT_TRUE(props.has_symbol(bcm("MPFE_RELATION")));
    EXPECT_EQ(props.get_symbol(bcm("MPFE_RELATION")), bcm("ABOVE_USED_TILEAB"));
    // as_const selects the const form of properties(), which must show the same table.
    EXPECT_EQ(std::as_const(*config).properties().get_symbol(bcm("UID")), bcm("pio_1_0"));
    // A child has its own table.
    EXPECT_FALSE(config->get_child(bcm("x0"))->properties().has_symbol(bcm("UID")));
}

TEST(U2b2Config, AtomsAscendAndEmptinessFollowsThem)
{
    const small_device d;
    const std::unique_ptr<U2B2_CONFIG> config = l_bank_config(d);
    EXPECT_TRUE(config->is_empty());
    // Ids come unsorted and 3 comes twice; the configuration keeps each once, in ascending order.
    for (unsigned id : {130u, 3u, 64u, 3u})
        config->add_atom(id);
    EXPECT_FALSE(config->is_empty());
    EXPECT_EQ(std::vector<unsigned>(config->get_atoms().begin(), config->get_atoms().end()),
              (std::vector<unsigned>{3, 64, 130}));
}

TEST(U2b2Config, TheConfigurationOwnsOneWalkerAtATime)
{
    const small_device d;
    const std::unique_ptr<U2B2_CONFIG> config = l_bank_config(d);
    EXPECT_EQ(config->get_blc_walker(), nullptr);
    // The walker is handed over with the raw pointer, so the test does not delete it.
    auto* walker = new U2B2_BLC_WALKER();
    config->set_blc_walker(walker);
    EXPECT_EQ(config->get_blc_walker(), walker);
    EXPECT_EQ(config->get_routed_network(), nullptr);
}

TEST(U2b2Config, WalkerAnswersItsTableAndMinusOneOtherwise)
{
    sim::configuration_reset();
    sim::journal().reset();
    // The tables lie outside the walker, which has no entries of its own, so they are filled
    // through sim and reset at the end.
    sim::blc_walker_add_backward(0x80000010u, 0x80000020u);
    sim::blc_walker_add_forward(0x80000020u, 0x80000030u);
    const U2B2_BLC_WALKER walker;
    EXPECT_EQ(walker.perform_backward_port_translation(0x80000010u), 0x80000020u);
    EXPECT_EQ(walker.perform_forward_port_translation(0x80000020u), 0x80000030u);
    // The two directions have separate tables: 0x80000020 has only a forward entry. The miss reads
    // 0xFFFFFFFF, which is -1 as an unsigned 32-bit number.
    EXPECT_EQ(walker.perform_backward_port_translation(0x80000020u), 0xFFFFFFFFu);
    // Three translations were asked for and the miss is journalled like the others.
    EXPECT_EQ(sim::journal().events_of("blc_walker").size(), 3u);
    sim::configuration_reset();
}

TEST(U2b2CfgDb, ConfigurationsByNameInOrderAdded)
{
    const small_device d;
    U2B2_CFG_DB db;
    // release() gives up the pointer because the database takes over the configuration.
    U2B2_CONFIG* first = l_bank_config(d).release();
    db.add_config(bcm("pio_1_0"), first, false);
    EXPECT_EQ(db.get_config(bcm("pio_1_0")), first);
    EXPECT_EQ(db.get_config(bcm("pio_9_9")), nullptr);

    U2B2_CONFIG* second = l_bank_config(d).release();
    EXPECT_EQ(internal_error_text([&] { db.add_config(bcm("pio_1_0"), second, false); }), "!has_config(name)");
    EXPECT_EQ(db.get_config(bcm("pio_1_0")), first);   // the first stays; the second was deleted

    U2B2_CONFIG* third = l_bank_config(d).release();
    // With true as the last argument a name already present is replaced, so the size stays 1.
    db.add_config(bcm("pio_1_0"), third, true);
    EXPECT_EQ(db.get_config(bcm("pio_1_0")), third);
    EXPECT_EQ(db.size(), 1u);
    EXPECT_EQ(internal_error_text([&] { db.add_config(bcm("x"), nullptr, false); }), "config != nullptr");
}

TEST(ZsymPath, ToStringJoinsWithOptionalLeadingSeparator)
{
    const ZSYM_PATH two{bcm("x0"), bcm("xiocompblock")};
    struct CASE {
        const ZSYM_PATH* path;
        bool leading;
        const char* expected;
    };
    const ZSYM_PATH empty;
    // An empty path gives empty text even when a leading separator is asked for, never a lone "/".
    const CASE cases[] = {
        {&two, true, "/x0/xiocompblock"},
        {&two, false, "x0/xiocompblock"},
        {&empty, true, ""},
        {&empty, false, ""},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.path->to_string("/", c.leading), c.expected);
    }
}

TEST(U2b2GenericUtils, ReadPathSplitsAtEverySeparatorKeepingEmptyPieces)
{
    struct CASE {
        const char* text;
        const char* separators;
        std::vector<std::string> pieces;
    };
    // Each character of the separators splits by itself, so "./" cuts a.b/c into three pieces. A
    // separator at either end adds an empty piece, but empty text gives no piece at all. Passing
    // over empty pieces is left to the configuration lookups.
    const CASE cases[] = {
        {"x0/xiofbradapt/xcenter", "/", {"x0", "xiofbradapt", "xcenter"}},
        {"a//b", "/", {"a", "", "b"}},
        {"/a/", "/", {"", "a", ""}},
        {"a.b/c", "./", {"a", "b", "c"}},
        {"", "/", {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.text);
        const ZSYM_PATH path = U2B2_GENERIC::UTILS::read_path(c.text, c.separators);
        std::vector<std::string> texts;
        for (ZSYM s : path) {
            EXPECT_EQ(s.get_namespace(), BCM_NAMESPACE::name_space());
            texts.push_back(s.cname());
        }
        EXPECT_EQ(texts, c.pieces);
    }
    // Splitting and joining undo each other, apart from the leading separator that is asked for
    // here.
    EXPECT_EQ(U2B2_GENERIC::UTILS::read_path("x0/xiocompblock", "/").to_string("/", true), "/x0/xiocompblock");
}

} // namespace
