// The TB IO96 device generator: the device it builds for each parameter set in use, its facts as
// the host's device queries answer them, its place blocks, the bank block tree and the
// block-level paths of the sites atoms are placed in.
#include "tbgen_fixture.h"

#include <cut/cut_atom_io.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dev/dev_part.h>
#include <dev/dev_pkg_info.h>
#include <dygr/dygr_place_info.h>
#include <u2b2/u2b2_generic.h>
#include <u2b2/u2b2_netlist.h>

#include "sim/configuration_run.h"
#include "sim/devices/tb_io96.h"
#include "sim/netlist_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sim::tb_io96_device;
using sim::tb_io96_params;
namespace blc = sim::tb_io96_blc;

// The inherited TearDown resets the tracer, the current device, the device facts and the
// configuration after a test, so a test may make a device current or register facts without
// undoing it. State set by one test therefore does not reach the next.
class TbIo96 : public TB_GENERATOR_TEST {};

// The result is empty for an intact device and otherwise the text the check wrote to its why
// argument. Tests compare it with the exact wording, so rewording a message in the check breaks
// them.
std::string l_why(const tb_io96_device& d) { return tb_device_problem(d); }

// Nodes below a node (itself excluded) whose instance symbol starts with prefix.
size_t l_count(const DBCM_TREE& tree, int node, const std::string& prefix)
{
    // Each child adds one if its name matches and then whatever its own subtree yields, so a match
    // nested inside another match is counted as well. With rfind limited to position 0, the
    // comparison is a plain starts-with: "xccnt_iopll" matches "xccnt_iopll8" but not a name that
    // merely contains it.
    size_t n = 0;
    for (int child : tree.get_children(node))
        n += (std::string(tree.get_symbol(child).cname()).rfind(prefix, 0) == 0 ? 1 : 0) + l_count(tree, child, prefix);
    return n;
}

struct PARAMS_CASE {
    const char* what;
    tb_io96_params params;
    // Banks, eSRAM blocks and CIOPIO blocks together, that is rows x banks_per_row + esram_blocks
    // + ciopio_blocks. The defaults give 2 x 6 + 1 + 1 = 14.
    size_t instances;
};

TEST_F(TbIo96, EveryParameterSetInUsePassesTheIntegrityCheck)
{
    // Only the grid and the two block counts change the number of instances; device number,
    // traits, tiles and supplies leave it at 14. The family 28 case has 1 x 3 banks, no eSRAM and
    // 2 CIOPIO blocks, which makes 5. Without banks the default eSRAM and CIOPIO blocks remain,
    // which makes 2.
    const PARAMS_CASE cases[] = {
        {"defaults: device 341, two rows of six banks", {}, 14},
        {"device 340, which has no tile-id map", {.device = 340}, 14},
        {"a variant of 432 on revision B", {.device = 4321, .base_device = 432, .traits = {sim::tb_trait_revision_b}}, 14},
        {"device 509, GH", {.device = 509, .traits = {sim::tb_trait_gh}}, 14},
        {"device 590 without IO96 tiles", {.device = 590, .io96_tiles = false}, 14},
        {"family 28, one row of mixed banks",
         {.family = 28, .device = 490, .rows = 1, .banks_per_row = 3,
          .bank_types = {{"pio_0_1", "tbio96pls_lt_wr"}, {"pio_0_2", "tbio96tb5fs_rt_wr"}}, .esram_blocks = 0,
          .ciopio_blocks = 2},
         5},
        {"no banks at all", {.rows = 0, .banks_per_row = 0}, 2},
        {"a bank with its VCCIO supply", {.vccio_voltages = {{"pio_1_3", 34}}}, 14},
    };
    for (const PARAMS_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        const tb_io96_device d(c.params);
        EXPECT_EQ(l_why(d), "");
        EXPECT_EQ(d.instances().size(), c.instances);
    }
}

TEST_F(TbIo96, BanksAreRowsOfIo96CoreBlocksFollowedByTheEsramAndCiopioBlocks)
{
    const tb_io96_device d;
    // The order matters as well as the names: blocks are made row by row, and the gids checked
    // below follow that order.
    std::vector<std::string> names;
    for (const sim::tb_io96_instance& inst : d.instances())
        names.push_back(inst.name);
    EXPECT_EQ(names, (std::vector<std::string>{"pio_0_0", "pio_0_1", "pio_0_2", "pio_0_3", "pio_0_4", "pio_0_5",
                                               "pio_1_0", "pio_1_1", "pio_1_2", "pio_1_3", "pio_1_4", "pio_1_5",
                                               "esram_0", "ciopio_0"}));

    // pio_1_3 is the tenth block made: row 1 (y = 10 + 20), place 3 in it (x = 10 + 30).
    const sim::tb_io96_instance& bank = d.instance("pio_1_3");
    // Gids count from 1, so place 3 of row 1 has gid 1 x 6 + 3 + 1 = 10, one more than its index
    // in the list of names.
    EXPECT_EQ(bank.gid, 10u);
    EXPECT_EQ(bank.type, "tbio96fs_wr");
    EXPECT_EQ(bank.group, "IO96FS_WR");
    EXPECT_EQ(d.find_block(bank.gid)->element, DEV_ELEMENT_IO96_CORE);
    // The number itself is pinned too, so a renumbered enumeration fails here even though the
    // comparison by name above would still pass.
    EXPECT_EQ(int(DEV_ELEMENT_IO96_CORE), 3215);
    EXPECT_EQ(d.find_block(bank.gid)->x, 40);
    EXPECT_EQ(d.find_block(bank.gid)->y, 30);

    // The eSRAM and CIOPIO blocks share the row above the banks.
    EXPECT_EQ(d.instance("esram_0").type, "tbesram_bf");
    EXPECT_EQ(d.instance("esram_0").group, "ESRAM");
    EXPECT_EQ(d.instance("ciopio_0").type, "tbciopio_top");
    // Second place in its row, after the eSRAM block: x = 10 + 10. Rows are 20 apart starting at y
    // = 10, so the row after two rows of banks lies at y = 10 + 2 x 20 = 50.
    EXPECT_EQ(d.instance("ciopio_0").x, 20);
    EXPECT_EQ(d.instance("ciopio_0").y, 50);
    // The rows are 0 and 1. An unknown instance name throws, whereas an unknown path inside a bank
    // makes node() return DBCM_TREE::INVALID.
    EXPECT_THROW(d.instance("pio_2_0"), std::out_of_range);
}

TEST_F(TbIo96, TheConfigurationModelHasAnIntentInstancePerBlockWithItsCoordinates)
{
    const tb_io96_device d;
    const DBCM_DEVICE& cm = d.config_model();
    const DBCM_TREE& tree = cm.get_tree();
    // The intent instances are the direct children of the tree's root, and an extra or missing one
    // would change this count.
    ASSERT_EQ(tree.get_children(tree.get_root()).size(), 14u);
    for (const char* name : {"pio_0_0", "pio_1_5", "esram_0", "ciopio_0"}) {
        SCOPED_TRACE(name);
        const sim::tb_io96_instance& inst = d.instance(name);
        // The gid is the link between the two sides: a location carrying it leads to the intent
        // instance, whose symbol in turn is the key for the coordinates.
        const DBCM_INTENT_INSTANCE intent = cm.get_intent_instance(DBCM_LOCATION{inst.gid});
        EXPECT_STREQ(intent.get_name(), name);
        EXPECT_STREQ(tree.get_type(intent.get_instance_id()).cname(), inst.type.c_str());
        EXPECT_EQ(cm.get_instance_coords(intent.get_symbol()), (U2B2_COORD{inst.x, inst.y}));
    }
    // pio_0_0 is the first bank: x 10, y 10. An unknown symbol has no coordinates.
    EXPECT_EQ(cm.get_instance_coords(ZSYM::use(ZSYM_NS_CONFIG_MODEL, "pio_0_0")), (U2B2_COORD{10, 10}));
    EXPECT_EQ(cm.get_instance_coords(ZSYM::use(ZSYM_NS_CONFIG_MODEL, "pio_9_9")), (U2B2_COORD{-1, -1}));
    // A sub-block belongs to its bank's intent instance and is named through it.
    const int core = d.node("pio_1_0", "x0/tbio96_core_inst");
    // The query is given a node two levels below the bank and still answers with the bank, so
    // callers need not climb the tree first.
    EXPECT_STREQ(cm.get_intent_instance(core).get_name(), "pio_1_0");
    EXPECT_EQ(cm.get_block_name(core), "pio_1_0/x0/tbio96_core_inst");
}

TEST_F(TbIo96, TheDieShowsTheIo96CoreBlocksWhereTheConfigurationModelHasThem)
{
    const tb_io96_device d({.rows = 2, .banks_per_row = 3});
    // The die is reached through the current device, so this scope has to be open before the first
    // query and stay open while the place information is used.
    const sim::current_device_scope scope(d);
    const DYGR_PLACE_INFO* place = DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
    std::vector<unsigned> gids;
    for (unsigned gid : place->get_block_gids(DEV_ELEMENT_IO96_CORE))
        gids.push_back(gid);
    // The device also has its default eSRAM and CIOPIO blocks, but they are not of this element.
    // The list therefore ends with the six banks of 2 rows x 3.
    EXPECT_EQ(gids, (std::vector<unsigned>{1, 2, 3, 4, 5, 6}));
    for (unsigned gid : gids) {
        const DYGR_PLACE_BLOCK* block = place->get_place_block(gid);
        // This has to be an ASSERT, because the block is dereferenced right below and a null
        // pointer would crash the whole test program instead of failing one test.
        ASSERT_NE(block, nullptr);
        const DBCM_INTENT_INSTANCE intent = d.config_model().get_intent_instance(DBCM_LOCATION{gid});
        EXPECT_EQ(d.config_model().get_instance_coords(intent.get_symbol()),
                  (U2B2_COORD{block->get_x(), block->get_y()}));
    }
}

TEST_F(TbIo96, FactsAnswerThroughTheDeviceQueries)
{
    // The device is a variant (4321) of a base device (432), so the test can tell which of the two
    // numbers a query answers with or expects.
    const tb_io96_device d({.device = 4321,
                            .base_device = 432,
                            .traits = {sim::tb_trait_revision_b},
                            .vccio_voltages = {{"pio_1_3", 34}}});
    const sim::current_device_scope scope(d);
    d.register_facts();

    const DEV_PART_MANAGER parts;
    EXPECT_EQ(parts.get_base_device_of(DEV_DEVICE_ENUM(4321)), 432);
    // A base device has no base of its own, and the answer is then 0 rather than its own number.
    EXPECT_EQ(parts.get_base_device_of(DEV_DEVICE_ENUM(432)), 0);
    // The trait is asked of the base device 432, not of the variant 4321 that was built.
    EXPECT_TRUE(parts.test_device_trait_of(DEV_DEVICE_ENUM(432), sim::tb_trait_revision_b));
    EXPECT_FALSE(parts.test_device_trait_of(DEV_DEVICE_ENUM(432), sim::tb_trait_gh));
    // Unlike a base device, a base family answers with itself. Family 28 in the next test answers
    // 29 as well.
    EXPECT_EQ(DEV_FAMILY_MANAGER::get_base_family_enum(DEV_FAMILY_ENUM(29)), 29);
    EXPECT_EQ(DMGR_UTILITY::get_current_device()->get_basic_info()->get_device_enum(), 4321);

    EXPECT_TRUE(CUT_ATOM_IO::device_has_tile(CUT_ATOM_IO::TILE_IO96));
    EXPECT_FALSE(CUT_ATOM_IO::device_has_tile(CUT_ATOM_IO::TILE_IO96B));
    // pio_1_3 is the tenth bank (n = 9): bank 27, halves 28 and 29.
    EXPECT_EQ(CUT_ATOM_IO::get_bank_id_from_uid("pio_1_3"), 27);
    // A bank takes three consecutive ids, 3n for the whole and 3n + 1 and 3n + 2 for its left and
    // right halves, where n counts banks from 0 across the rows. For pio_1_3, n = 1 x 6 + 3 = 9.
    EXPECT_EQ(CUT_ATOM_IO::get_sub_bank_id_from_uid("pio_1_3", IO96_SUB_BANK_POSITION_LEFT), 28);
    EXPECT_EQ(CUT_ATOM_IO::get_sub_bank_id_from_uid("pio_1_3", IO96_SUB_BANK_POSITION_RIGHT), 29);
    // Only banks have ids; the name of another block gives -1 instead of an exception.
    EXPECT_EQ(CUT_ATOM_IO::get_bank_id_from_uid("esram_0"), -1);
    const DEV_PKG_INFO* pkg = DMGR_UTILITY::get_current_device()->get_pkg_info();
    ASSERT_NE(pkg, nullptr);
    // A supply is given once per bank name and has to be found under the bank's id and under both
    // of its halves.
    for (int id : {27, 28, 29})
        EXPECT_EQ(pkg->get_vccio_voltage(id), 34);
    // Id 24 = 3 x 8 belongs to pio_1_2, the neighbouring bank, for which no supply was given. This
    // shows that a supply does not leak into other banks.
    EXPECT_EQ(pkg->get_vccio_voltage(24), DEV_VOLTAGE_INVALID);
}

TEST_F(TbIo96, Family28IsBasedOnTbAndADeviceWithoutIo96TilesSaysSo)
{
    const tb_io96_device d({.family = 28, .io96_tiles = false});
    const sim::current_device_scope scope(d);
    EXPECT_EQ(DEV_FAMILY_MANAGER::get_base_family_enum(DEV_FAMILY_ENUM(28)), 29);
    EXPECT_FALSE(CUT_ATOM_IO::device_has_tile(CUT_ATOM_IO::TILE_IO96));
}

TEST_F(TbIo96, TheBankBlockTreeHoldsThePathsTheConfigurationCodeAddresses)
{
    const tb_io96_device d;
    // Paths are relative to the bank's node and in lower case. Many of them take a high index of a
    // repeated group, such as intf_lab4_9, xufi_18bits_11 and xufi_2bits_8, so a group built too
    // short is noticed.
    const char* present[] = {
        "x0/tbio96_core_inst",
        "x0/tbio96_core_inst/iossm_inst",
        "x0/tbio96_core_inst/tbioadcpnr_config_inst",
        "x0/tbio96_core_inst/tbfbrpllwrap_top_inst/xdprio_dps_iopll",
        "x0/tbio96_core_inst/tbfbrpllwrap_top_inst/xiopll_custom/xclkin_sw/xpm_pll_so",
        "x0/tbio96_core_inst/tbio48tile_top/x5/u4_0/x0/iophyseq_inst",
        "x0/tbio96_core_inst/tbio48tile_bot/x3/u1_0/x0/data_buffer/avl_lane_inst",
        "x0/tbio96_core_inst/tbio48tile_bot/x2/u1_0/x0/data_buffer/data_buffer_out_if_inst/io_data_buffer_out_mux_inst_11",
        "x0/tbio96_core_inst/tbio48tile_top/x5/u4_2/x1/clknet_48_misc/xio_duty_state",
        "x0/tbio96_core_inst/tbio48tile_top/x5/u4_2/x0",
        "x0/tbio96_core_inst/tbio48tile_bot/x5/u4_3/x0/xdprio_dps_iopll",
        "x0/tbio96_core_inst/tbio48tile_top/x5/u4_3/x0/xiopll_custom/xccnt_iopll8",
        "x0/tbio96_core_inst/tbio48tile_bot/x5/u4_3/x0/xiopll_custom/xiopll_core/xvco_iopll",
        "x0/tbio96_core_inst/tbio48tile_bot/x5/u1_0/x0/xio_phase_adjust/xio_pa_feedback_gate_0",
        "x0/tbio96_core_inst/tbio48tile_bot/x5/u1_0/x0/xio_phase_adjust/xio_pa_feedback_div_p1",
        "x0/tbio96_core_inst/tbio48tile_top/x5/u1_0/x0/xio_phase_align_pnr",
        "x0/tbio96_core_inst/tbio48tile_bot/x5/u4_1/x0/xio_refclk_mux",
        "x0/tbio96_core_inst/tbio48tile_top/x5/u4_1/x0/xio_ref_clk3/xio_ref_clk_base",
        "x0/tbio96_core_inst/tbio96_vio_sig_mux_top/lane2_sig_mux/u_tbio96_lane_sig_mux_submux",
        "x0/tbio96_core_inst/tbio96_vio_sig_mux_bot/u_tbio96_48tile_mux",
        "x0/tbio96_core_inst/tbio48tile_top/x2/u1_2/x0/xiodigi",
        "x0/tbio96_core_inst/tbio48tile_bot/x4/u1_2/x0/xiovref",
        "x0/tbio96_core_inst/tbio48tile_bot/x3/u1_2/x0/xiobuf_x2_5/xtx_x2",
        "x0/tbio96_core_inst/tbio48tile_bot/x1/u1_2/x0/xiobuf_x2_3/xrx_x2/xrxinbuf_dqs",
        "x0/tbio96_core_inst/tbio48tile_bot/x1/u1_0/x0/ioserdesdpa_5",
        "x0/tbio96_core_inst/tbio48tile_top/x4/u1_0/x0/ioereg_top_5_/ioereg_pnr_x2/write_path",
        "x0/tbio96_core_inst/tbio48tile_bot/x4/u1_0/x0/ioereg_top_5_/gpio_wrapper_1/gpio_reg/xio_gpio_oreg/"
        "xio_gpio_halfrate_oreg_ereg_1",
        "x0/tbio96_core_inst/tbio48tile_top/x1/u1_0/x0/ioereg_top_0_/gpio_wrapper_0/gpio_reg/xio_gpio_ereg/"
        "xio_gpio_halfrate_oreg_ereg",
        "x0/tbio96_core_inst/tbio48tile_bot/x1/u1_0/x0/custom_wrapper/xdqs_x2/xdqs_x1_b/xpstamble_reg",
        "x0/tbio96_core_inst/tbio48tile_bot/x1/u1_0/x0/custom_wrapper/xioereg_x2_4/xioereg_x1_1/xread_samplers",
        "x0/tbio96_core_inst/tbio48tile_bot/x1/u1_0/x0/custom_wrapper/xioereg_x2_0/xioereg_x1_0/xioereg_struct",
        "x0/tbio96_core_inst/tbio48tile_top/x3/u1_0/x0/xio_dqs_lgc_top/dqs_lgc_pnr",
        "x0/tbio96core_intf_fs_inst/fifo_ptr_p0/xclkmux_tile/xclkmux_pll_coreclkin",
        "x0/tbio96core_intf_fs_inst/fifo_ptr_p0/xclkmux_tile/xclkmux_fbrpll_clk",
        "x0/tbio96core_intf_fs_inst/fifo_ptr_p1/xclkmux_tile/xclkmux_core_avl_clk",
        "x0/tbio96core_intf_fs_inst/fifo_ptr_p1/xclkmux_tile/xclkmux_lane2_core_clk_3",
        "x0/tbio96core_intf_fs_inst/xclkmux_slave0_clk",
        "x0/tbio96core_intf_fs_inst/intf_lab4_6/xufi_18bits_5/xufi_2bits_2/xufi_read_1",
        "x0/tbio96core_intf_fs_inst/intf_lab4_9/xufi_18bits_11/xufi_2bits_8/xufi_write_1",
    };
    // EXPECT together with the path in the message lets one run report every path that is missing,
    // not just the first.
    for (const char* path : present)
        EXPECT_NE(d.node("pio_1_3", path), DBCM_TREE::INVALID) << path;

    // Most of these lie one past the end of a repeated group: tile places end at x5, buffer pairs
    // at 5, interface labs at 9, 2-bit groups at 8 and PLL counters at 8. They guard against a
    // group built too long.
    const char* absent[] = {
        "x0/tbio96_core_inst/tbio48tile_bot/x6",
        "x0/tbio96_core_inst/tbio48tile_bot/x1/u1_2/x0/xiobuf_x2_6",
        "x0/tbio96_core_inst/tbio48tile_bot/x1/u1_0/x0/ioereg_top_0",   // the group's name ends in "_"
        "x0/tbio96core_intf_fs_inst/intf_lab4_10",
        "x0/tbio96core_intf_fs_inst/intf_lab4_0/xufi_18bits_0/xufi_2bits_9",
        "x0/tbio96_core_inst/tbfbrpllwrap_top_inst/xiopll_custom/xccnt_iopll9",
    };
    for (const char* path : absent)
        EXPECT_EQ(d.node("pio_1_3", path), DBCM_TREE::INVALID) << path;

    // eSRAM and CIOPIO blocks have no sub-blocks.
    EXPECT_TRUE(d.config_model().get_tree().get_children(d.instance("esram_0").node).empty());
    EXPECT_TRUE(d.config_model().get_tree().get_children(d.instance("ciopio_0").node).empty());
}

TEST_F(TbIo96, ABankHasTheRepeatedBlocksInTheirNumbers)
{
    const tb_io96_device d({.rows = 1, .banks_per_row = 1});
    const DBCM_TREE& tree = d.config_model().get_tree();
    // The counts start at the bank's node, which is not counted itself, so blocks outside the bank
    // cannot add to them.
    const int bank = d.instance("pio_0_0").node;
    struct COUNT {
        const char* prefix;
        size_t count;
    };
    // Each count is the product of the group sizes along the path. For the UFI cells, 10 labs x 12
    // groups of 18 bits = 120, x 9 groups of 2 bits = 1080, x 2 write cells = 2160, and the same
    // again for the read cells. Changing one group size in the block tree changes the counts of
    // the groups nested in it too.
    const COUNT counts[] = {
        {"tbio48tile_", 2},
        {"ioserdesdpa_", 48},         // 2 tiles x 4 lanes x 6
        {"gpio_reg", 96},             // 2 x 4 x 6 register groups x 2 wrappers
        {"xiobuf_x2_", 48},           // 2 x 4 x 6
        {"xiopll_custom", 3},         // one I/O PLL per tile and the fabric PLL wrapper
        {"xccnt_iopll", 27},          // 9 counters each
        {"intf_lab4_", 10},
        {"xufi_18bits_", 120},
        {"xufi_2bits_", 1080},
        {"xufi_write_", 2160},
        {"xufi_read_", 2160},
        {"xclkmux_", 2 * 21 + 1},     // 2 x (the tile, 4 fixed, 16 lane clocks) and the slave clock
        {"xread_samplers", 96},       // 2 x 4 x 6 x 2
    };
    for (const COUNT& c : counts)
        EXPECT_EQ(l_count(tree, bank, c.prefix), c.count) << c.prefix;
    const int group = d.node("pio_0_0", "x0/tbio96core_intf_fs_inst/intf_lab4_0/xufi_18bits_0/xufi_2bits_0");
    // Two write and two read cells and nothing else, which agrees with the totals: (2160 + 2160) /
    // 1080 = 4.
    EXPECT_EQ(tree.get_children(group).size(), 4u);
    // The bank is typed with its block type, every sub-block with its own instance symbol.
    EXPECT_STREQ(tree.get_type(bank).cname(), "tbio96fs_wr");
    EXPECT_STREQ(tree.get_type(d.node("pio_0_0", "x0/tbio96_core_inst/iossm_inst")).cname(), "iossm_inst");
}

TEST_F(TbIo96, BankTypesFollowTheParameters)
{
    // bank_type applies to the whole device and bank_types overrides it for a bank by name, so
    // pio_0_0 keeps the common type while pio_0_2 gets its own.
    const tb_io96_device d({.rows = 1, .banks_per_row = 3, .bank_type = "tbio96fs_lt_wr",
                            .bank_types = {{"pio_0_2", "tbio96pls_lt_wr"}}});
    EXPECT_EQ(d.instance("pio_0_0").type, "tbio96fs_lt_wr");
    // A bank's location group is its type in upper case without the leading "tb". The rule does
    // not carry over to the eSRAM block, whose type tbesram_bf gives just ESRAM.
    EXPECT_EQ(d.instance("pio_0_0").group, "IO96FS_LT_WR");
    EXPECT_EQ(d.instance("pio_0_2").type, "tbio96pls_lt_wr");
    EXPECT_EQ(d.instance("pio_0_2").group, "IO96PLS_LT_WR");
    // The override has to reach the configuration model too, not only the instance record.
    EXPECT_STREQ(d.config_model().get_tree().get_type(d.instance("pio_0_2").node).cname(), "tbio96pls_lt_wr");
}

struct BLC_CASE {
    std::string path;
    const char* expected;
};

TEST_F(TbIo96, SitesHaveUpperCaseBlockLevelPaths)
{
    // The leading bool selects the tile, true for TOP and false for BOT. Both "/" and "__"
    // separate levels, and a register group's name ends in an underscore of its own, so
    // io_buffer(false, 1, 3, 1) has three in a row: "IOEREG_TOP_3_", then "__", then
    // "GPIO_WRAPPER_1". A parser that splits at the first two underscores loses the one belonging
    // to the name.
    const BLC_CASE cases[] = {
        {blc::lane(false, 1), "X0/TBIO96_CORE_INST/TBIO48TILE_BOT/X1__U1_0__X0"},
        {blc::lane(true, 3), "X0/TBIO96_CORE_INST/TBIO48TILE_TOP/X3__U1_0__X0"},
        {blc::serdes(false, 1, 0), "X0/TBIO96_CORE_INST/TBIO48TILE_BOT/X1__U1_0__X0__IOSERDESDPA_0"},
        {blc::tile_ctrl(true), "X0/TBIO96_CORE_INST/TBIO48TILE_TOP/X5"},
        {blc::cpa(false), "X0/TBIO96_CORE_INST/TBIO48TILE_BOT/X5__U1_0__X0"},
        {blc::iopll(true), "X0/TBIO96_CORE_INST/TBIO48TILE_TOP/X5__U4_3__X0"},
        {blc::fabric_pll(), "X0/TBIO96_CORE_INST/TBFBRPLLWRAP_TOP_INST"},
        {blc::iossm(), "X0/TBIO96_CORE_INST/IOSSM_INST"},
        {blc::phyclk(false), "X0/TBIO96_CORE_INST/TBIO48TILE_BOT/X5__U4_2"},
        {blc::refclk(true), "X0/TBIO96_CORE_INST/TBIO48TILE_TOP/X5__U4_1__X0"},
        {blc::io_buffer(false, 1, 3, 1), "X0/TBIO96_CORE_INST/TBIO48TILE_BOT/X1__U1_0__X0__IOEREG_TOP_3___GPIO_WRAPPER_1"},
        {blc::gpio_register(false, 1, 0, 0, "IPATH/DDIO_IN_FR"),
         "X0/TBIO96_CORE_INST/TBIO48TILE_BOT/X1__U1_0__X0__IOEREG_TOP_0___GPIO_WRAPPER_0__GPIO_REG/IPATH/DDIO_IN_FR"},
        {blc::gpio_register(true, 2, 3, 1, "PAD"),
         "X0/TBIO96_CORE_INST/TBIO48TILE_TOP/X2__U1_0__X0__IOEREG_TOP_3___GPIO_WRAPPER_1__GPIO_REG/PAD"},
        {blc::ufi(0, 0, 0, 0), "X0/TBIO96CORE_INTF_FS_INST/INTF_LAB4_0/XUFI_18BITS_0__XUFI_2BITS_0__XUFI_WRITE_0"},
        {blc::ufi(9, 11, 8, 1), "X0/TBIO96CORE_INTF_FS_INST/INTF_LAB4_9/XUFI_18BITS_11__XUFI_2BITS_8__XUFI_WRITE_1"},
    };
    for (const BLC_CASE& c : cases)
        EXPECT_EQ(c.path, c.expected);
}

TEST_F(TbIo96, SitesOutOfRangeAreRefused)
{
    // Lanes are numbered 1 to 4, so both 0 and 5 are refused. The other indices start at 0 and are
    // tried one past their last value: 6 for SERDES and register groups, 2 for wrappers and cells,
    // and 10, 12 and 9 for the three UFI levels, where ufi(9, 11, 8, 1) is still accepted.
    EXPECT_THROW(blc::lane(false, 0), std::out_of_range);
    EXPECT_THROW(blc::lane(true, 5), std::out_of_range);
    EXPECT_THROW(blc::serdes(false, 1, 6), std::out_of_range);
    EXPECT_THROW(blc::io_buffer(false, 1, 6, 0), std::out_of_range);
    EXPECT_THROW(blc::io_buffer(false, 1, 0, 2), std::out_of_range);
    EXPECT_THROW(blc::ufi(10, 0, 0, 0), std::out_of_range);
    EXPECT_THROW(blc::ufi(0, 12, 0, 0), std::out_of_range);
    EXPECT_THROW(blc::ufi(0, 0, 9, 0), std::out_of_range);
    EXPECT_THROW(blc::ufi(0, 0, 0, 2), std::out_of_range);
}

// Worked out by hand with the lookup rules: "__" as a level, the GPIO wrapper's third underscore
// staying with its register group, buffers as the halves of their pair.
TEST_F(TbIo96, SitePathsLeadToTheirBlocks)
{
    const tb_io96_device d({.rows = 1, .banks_per_row = 1});
    // Lower-casing a site and splitting it into levels is not enough for the buffers: the site
    // names register group 3 under u1_0, while the buffer pair with the same number sits under
    // u1_2 of the same lane place.
    const char* blocks[] = {
        // a lane, its SERDES, its tile's clock network and memory controller
        "x0/tbio96_core_inst/tbio48tile_top/x3/u1_0/x0",
        "x0/tbio96_core_inst/tbio48tile_bot/x1/u1_0/x0/ioserdesdpa_0",
        "x0/tbio96_core_inst/tbio48tile_top/x5/u4_2/x0",
        "x0/tbio96_core_inst/tbio48tile_top/x5/u4_0/x0",
        // the buffer pair of X1__U1_0__X0__IOEREG_TOP_3___GPIO_WRAPPER_1, both halves
        "x0/tbio96_core_inst/tbio48tile_bot/x1/u1_2/x0/xiobuf_x2_3/xrx_x2",
        "x0/tbio96_core_inst/tbio48tile_bot/x1/u1_2/x0/xiobuf_x2_3/xtx_x2",
        // the register block of ..._GPIO_WRAPPER_0__GPIO_REG/IPATH/DDIO_IN_FR
        "x0/tbio96_core_inst/tbio48tile_bot/x1/u1_0/x0/ioereg_top_0_/gpio_wrapper_0/gpio_reg",
        // the lane blocks a pad of lane x2 of the top tile is reported on, and its RZQ target
        "x0/tbio96_core_inst/tbio48tile_top/x2/u1_2/x0/xiodigi",
        "x0/tbio96_core_inst/tbio48tile_bot/x3/u1_2/x0/xiobuf_x2_5/xtx_x2",
        // the 2-bit group of the first UFI write cell, and its write and read cells
        "x0/tbio96core_intf_fs_inst/intf_lab4_0/xufi_18bits_0/xufi_2bits_0/xufi_write_0",
        "x0/tbio96core_intf_fs_inst/intf_lab4_0/xufi_18bits_0/xufi_2bits_0/xufi_read_0",
        // the PHY-clock block of either tile
        "x0/tbio96_core_inst/tbio48tile_bot/x5/u4_2",
    };
    for (const char* path : blocks)
        EXPECT_NE(d.node("pio_0_0", path), DBCM_TREE::INVALID) << path;
    // The SERDES's IO48 tile is three levels above its lane.
    const DBCM_TREE& tree = d.config_model().get_tree();
    int tile = d.node("pio_0_0", "x0/tbio96_core_inst/tbio48tile_bot/x1/u1_0/x0");
    // From x0 the three steps lead to u1_0, then x1, then the tile. A level added to or removed
    // from the lane path would make this climb end on the wrong block.
    for (int up = 0; up < 3; ++up)
        tile = tree.get_parent(tile);
    EXPECT_STREQ(tree.get_symbol(tile).cname(), "tbio48tile_bot");
}

TEST_F(TbIo96, AnAtomPlacedInABankIsFoundInItsInstance)
{
    // One bank gets a different type, so the location groups below show that the group comes from
    // the bank the atom is placed in and not from the device's common type.
    const tb_io96_device d({.bank_types = {{"pio_0_4", "tbio96pls_lt_wr"}}});
    sim::netlist_builder netlist;
    // The netlist holds no atoms here. The ids 42 to 44 are bare numbers, and the view's location
    // answers depend only on what place_atom recorded for them.
    const U2B2_NETLIST::CDB_NETLIST view(netlist.top());

    d.place_atom(42, "pio_1_3", blc::lane(true, 3));
    d.place_atom(43, "pio_0_4", blc::ufi(0, 0, 0, 0));
    d.place_atom(44, "esram_0", "X0");
    EXPECT_EQ(U2B2_GENERIC::UTILS::get_blc_instance_path(42), "X0/TBIO96_CORE_INST/TBIO48TILE_TOP/X3__U1_0__X0");
    EXPECT_STREQ(view.get_location_group_symbol(42).cname(), "IO96FS_WR");
    EXPECT_STREQ(view.get_location_group_symbol(43).cname(), "IO96PLS_LT_WR");
    EXPECT_STREQ(view.get_location_group_symbol(44).cname(), "ESRAM");
    EXPECT_EQ(view.get_location(42).gid, 10u);
    EXPECT_STREQ(d.config_model().get_intent_instance(view.get_location(42)).get_name(), "pio_1_3");
    EXPECT_STREQ(d.config_model().get_intent_instance(view.get_location(44)).get_name(), "esram_0");
    // The instance name is looked up when the atom is placed, so an unknown bank throws at once,
    // even though the block-level path itself is a valid one.
    EXPECT_THROW(d.place_atom(45, "pio_7_7", blc::iossm()), std::out_of_range);
}

// A UFI route's block holds the UFI's data port; following the edges (fan-out from the data
// output, fan-in to the data input) walks hops elements to the core-interface element of the
// interface block, whose block-level port is the route's.
TEST_F(TbIo96, AUfiRouteJoinsTheUfiBlockToACoreInterfaceHopsAway)
{
    // The routes differ in direction, length and bank. The second names no port and is expected to
    // end at if0_data, the default.
    const tb_io96_device d({.rows = 1,
                            .banks_per_row = 2,
                            .ufi_routes = {{.name = "ufi_a", .bank = "pio_0_1", .port = "if1_data", .hops = 4},
                                           {.name = "ufi_b", .bank = "pio_0_0", .from_data_out = false, .hops = 1}}});
    struct ROW {
        const char* name;
        bool out;
        unsigned hops;
        const char* port;
    };
    for (const ROW& row : {ROW{"ufi_a", true, 4, "if1_data"}, ROW{"ufi_b", false, 1, "if0_data"}}) {
        SCOPED_TRACE(row.name);
        const sim::block* ufi = d.find_block(row.name);
        // A route makes two place blocks: one with the route's own name for the UFI, and one with
        // "_if" appended for the core interface.
        const sim::block* intf = d.find_block(std::string(row.name) + "_if");
        ASSERT_NE(ufi, nullptr);
        ASSERT_NE(intf, nullptr);
        // The walk starts at the UFI's data port. Direction and port number have to be chosen
        // together, because the data output and the data input have different numbers.
        uint32_t at = d.port_re(ufi->gid, row.out ? sim::port_direction::output : sim::port_direction::input,
                                row.out ? 4207 : 14561, 0);
        ASSERT_NE(d.find_re(at), nullptr);
        // Checking the element before each step proves that the interface is reached after exactly
        // hops edges and no sooner. For ufi_a four elements are passed, the port itself and three
        // between, and the fifth is the interface. For ufi_b the port is joined to it directly.
        for (unsigned hop = 0; hop < row.hops; ++hop) {
            const sim::routing_element* re = d.find_re(at);
            EXPECT_NE(re->element, DEV_ELEMENT_IO96CORE_INTF_FS_RE);
            const std::vector<uint32_t>& next = row.out ? re->fanout : re->fanin;
            // There must be a single edge, as a branch would leave the path ambiguous. The ASSERT
            // also protects next[0] below from an empty list.
            ASSERT_EQ(next.size(), 1u);
            at = next[0];
        }
        const sim::routing_element* end = d.find_re(at);
        EXPECT_EQ(end->element, DEV_ELEMENT_IO96CORE_INTF_FS_RE);
        EXPECT_EQ(end->owner, intf->gid);
        EXPECT_EQ(end->blc_port, row.port);
        // The interface element has no further edge in the direction of the walk, so a tracer
        // following the route stops here.
        EXPECT_TRUE((row.out ? end->fanout : end->fanin).empty());
    }

    // An atom placed at the route's name sits in its block, in its bank's location group.
    sim::netlist_builder netlist;
    const U2B2_NETLIST::CDB_NETLIST view(netlist.top());
    // A route's name is accepted where a bank's name would be. The atom then gets the gid of the
    // route's block but the location group of the bank the route was given, here pio_0_1.
    d.place_atom(50, "ufi_a", blc::ufi(0, 0, 0, 0));
    EXPECT_EQ(view.get_location(50).gid, d.find_block("ufi_a")->gid);
    EXPECT_STREQ(view.get_location_group_symbol(50).cname(), "IO96FS_WR");
    EXPECT_EQ(U2B2_GENERIC::UTILS::get_blc_instance_path(50), blc::ufi(0, 0, 0, 0));
    // The interface block can be found by name, but it is not a place for atoms, so its name is
    // refused like an unknown one.
    EXPECT_THROW(d.place_atom(51, "ufi_a_if", ""), std::out_of_range);
}

struct REFUSED_CASE {
    const char* what;
    tb_io96_params params;
};

TEST_F(TbIo96, ParametersItCannotBuildAreRefused)
{
    // A bank name must match exactly: "pio_0_01" would read as bank 1 of row 0 if its digits were
    // parsed as numbers. Route names must differ from each other and from the bank names, since
    // atoms are placed by either kind of name. Route lengths of 0 and 21 hops are refused, while 1
    // and 4 are built in the route test above.
    const REFUSED_CASE cases[] = {
        {"a generation-6 family", {.family = 15}},
        {"no device", {.device = 0}},
        {"an eSRAM block type for all banks", {.bank_type = "tbesram_bf"}},
        {"an unknown bank type", {.bank_types = {{"pio_0_0", "tbio96"}}}},
        {"a bank the device does not have", {.bank_types = {{"pio_2_0", "tbio96fs_wr"}}}},
        {"a bank name with a leading zero", {.bank_types = {{"pio_0_01", "tbio96fs_wr"}}}},
        {"a supply for a block that is no bank", {.vccio_voltages = {{"esram_0", 34}}}},
        {"too many rows", {.rows = 101}},
        {"a UFI route in a block that is no bank", {.ufi_routes = {{.name = "u", .bank = "esram_0"}}}},
        {"a UFI route named as a bank", {.ufi_routes = {{.name = "pio_0_1", .bank = "pio_0_0"}}}},
        {"two UFI routes of one name", {.ufi_routes = {{.name = "u", .bank = "pio_0_0"}, {.name = "u", .bank = "pio_0_1"}}}},
        {"a UFI route of no hops", {.ufi_routes = {{.name = "u", .bank = "pio_0_0", .hops = 0}}}},
        {"a UFI route of 21 hops", {.ufi_routes = {{.name = "u", .bank = "pio_0_0", .hops = 21}}}},
    };
    for (const REFUSED_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // Bad parameters throw std::invalid_argument from the constructor, so no half-built device
        // results. Names looked up later on a finished device throw std::out_of_range instead.
        EXPECT_THROW(tb_io96_device{c.params}, std::invalid_argument);
    }
}

TEST_F(TbIo96, TheCheckFindsABrokenDevice)
{
    {
        // Each scope damages a fresh device in one way, so the faults cannot add up and the
        // message belongs to that damage alone.
        tb_io96_device d({.rows = 1, .banks_per_row = 2});
        // The block now disagrees with the instance and also with the configuration model. The
        // expected message shows that the check compares block and instance first, so swapping its
        // steps would change the text.
        d.mutable_block(d.instance("pio_0_1").gid).y = 99;
        EXPECT_EQ(l_why(d), "pio_0_1: its place block is not the instance's");
    }
    {
        tb_io96_device d({.rows = 1, .banks_per_row = 2});
        // Only the model is moved, to y = 11 against the block's y = 10. Block and instance still
        // agree, so the check gets as far as comparing the coordinates.
        d.config_model().set_instance_coords(ZSYM::use(ZSYM_NS_CONFIG_MODEL, "pio_0_0"), U2B2_COORD{10, 11});
        EXPECT_EQ(l_why(d), "pio_0_0: the configuration model's coordinates differ from the block's");
    }
    {
        tb_io96_device d({.rows = 1, .banks_per_row = 2});
        // The required paths are still present, so looking them up one by one would not notice the
        // extra block; the check must also detect what is left over.
        sim::dbcm_add_path(d.config_model(), d.instance("pio_0_1").node, "x0/tbio96_core_inst/stray");
        EXPECT_EQ(l_why(d), "pio_0_1: the bank holds blocks the bank block tree does not name");
    }
    {
        tb_io96_device d({.rows = 1, .banks_per_row = 1});
        // The added bank is in the configuration model but not among the device's instances, so a
        // check that walks only instances() would pass it.
        sim::dbcm_add_block(d.config_model(), 0, "tbio96fs_wr", "pio_0_9");
        EXPECT_EQ(l_why(d), "the die has blocks or instances that are none of the device's");
    }
    {
        tb_io96_device d({.rows = 1, .banks_per_row = 1});
        // The parameters still say that the device has IO96 tiles, so the emptied list contradicts
        // them. Facts are compared with the parameters, not merely tested for being consistent
        // among themselves.
        d.facts.tiles.clear();
        EXPECT_EQ(l_why(d), "the device facts are not those of the parameters");
    }
}

} // namespace
