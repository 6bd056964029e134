/*
 * Exercises the block tree, the device around it and the chip that holds the settings written to
 * its blocks. Each test builds its own two_banks device, whose tree nodes are plain integer ids
 * with 0 as the root. The device turns ids, port symbols and locations into handles, names and
 * instances, while the chip hands out small views of one node through which symbols, bit vectors
 * and rpi bits are written. What was written is read back through those views, through the text of
 * dump(), or through the journal, which outlives a test and is therefore reset before its events
 * are compared.
 */
#include "u2b2_test_support.h"

#include <dbcm/dbcm_chip.h>

#include "sim/configuration_run.h"
#include "sim/journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

using u2b2_test::bcm;
using u2b2_test::internal_error_text;

ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> l_s(const char* text) { return ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>(text); }

// Members are initialised in the order they are declared and each id is passed to a later call, so
// device must stay first, a before a_core and b before b_lane.
struct two_banks {
    DBCM_DEVICE device{bcm("die")};
    int a = sim::dbcm_add_block(device, 0, "tbio96fs_wr", "pio_1_0");
    int a_core = sim::dbcm_add_path(device, a, "x0/tbio96_core_inst");
    int b = sim::dbcm_add_block(device, 0, "tbesram_bf", "pio_0_4");
    int b_lane = sim::dbcm_add_path(device, b, "x0/lane");
};

TEST(DbcmTree, NodesHaveTypeSymbolPathAndPorts)
{
    two_banks d;
    DBCM_TREE& tree = d.device.get_tree();
    EXPECT_EQ(tree.name(), bcm("die"));
    EXPECT_EQ(tree.get_type(d.a), bcm("tbio96fs_wr"));
    EXPECT_EQ(tree.get_symbol(d.a), bcm("pio_1_0"));
    EXPECT_EQ(tree.get_parent(d.a), 0);
    EXPECT_EQ(tree.get_path(d.a_core).to_string("/", false), "pio_1_0/x0/tbio96_core_inst");
    // The four pieces are the root, pio_1_0, x0 and tbio96_core_inst. Without the flag the root is
    // left out, and that shorter form is what get_id takes.
    EXPECT_EQ(tree.get_path(d.a_core, true).size(), 4u);   // the root's own (null) symbol first
    EXPECT_EQ(tree.get_id(tree.get_path(d.a_core)), d.a_core);
    // A path that leads nowhere gives INVALID and is no error, while the empty path names the
    // root.
    EXPECT_EQ(tree.get_id(ZSYM_PATH{bcm("pio_1_0"), bcm("x9")}), DBCM_TREE::INVALID);
    EXPECT_EQ(tree.get_id(ZSYM_PATH{}), 0);

    tree.add_port(d.a, bcm("clk"));
    tree.add_port(d.a, bcm("oe"), true);
    ASSERT_EQ(tree.get_ports(d.a).size(), 2u);
    EXPECT_FALSE(tree.find_port(d.a, bcm("clk"))->rpi);
    EXPECT_TRUE(tree.find_port(d.a, bcm("oe"))->rpi);
    EXPECT_EQ(tree.find_port(d.a, bcm("nothing")), nullptr);

    // Unlike an unknown path, an id outside the tree is an internal error.
    EXPECT_EQ(internal_error_text([&] { tree.get_type(99); }), "id is a node of the tree");
    // Only the symbol counts for uniqueness: type "x" is new, but the root already has a child
    // pio_1_0.
    EXPECT_EQ(internal_error_text([&] { sim::dbcm_add_block(d.device, 0, "x", "pio_1_0"); }), "child symbols are unique");
}

TEST(DbcmDevice, PortHandlesTellTheirBlockAndPort)
{
    two_banks d;
    d.device.get_tree().add_port(d.a_core, bcm("oe"), true);
    const long long oe = d.device.get_port_handle(d.a_core, bcm("oe"));
    const long long clk = d.device.get_port_handle(d.a_core, bcm("clk"));   // not declared: still a handle
    EXPECT_NE(oe, clk);
    EXPECT_EQ(d.device.get_block_of_port(oe), d.a_core);
    EXPECT_EQ(d.device.get_port_symbol(clk), bcm("clk"));
    EXPECT_TRUE(d.device.is_rpi_port(oe));
    EXPECT_FALSE(d.device.is_rpi_port(clk));
    // Failed lookups can be chained: an unknown block gives the handle -1, and -1 in turn gives an
    // invalid block and a null symbol.
    EXPECT_EQ(d.device.get_port_handle(77, bcm("oe")), -1);
    EXPECT_EQ(d.device.get_block_of_port(-1), DBCM_TREE::INVALID);
    EXPECT_TRUE(d.device.get_port_symbol(-1).is_null());
    EXPECT_EQ(d.device.get_block_name(d.a_core, "|", true), "|pio_1_0|x0|tbio96_core_inst");
}

TEST(DbcmDevice, LocationsLeadToBlocksAndIntentInstances)
{
    two_banks d;
    d.device.add_location(DBCM_LOCATION{17}, d.b_lane);
    EXPECT_EQ(d.device.get_instance_id(DBCM_LOCATION{17}), d.b_lane);
    EXPECT_EQ(d.device.get_instance_id(DBCM_LOCATION{18}), DBCM_TREE::INVALID);
    // get_instance_id gives the very node the location was added with, whereas the intent instance
    // is the block just below the root: from lane through x0 up to pio_0_4.
    const DBCM_INTENT_INSTANCE at = d.device.get_intent_instance(DBCM_LOCATION{17});
    EXPECT_EQ(at.get_instance_id(), d.b);
    EXPECT_STREQ(at.get_name(), "pio_0_4");
    EXPECT_FALSE(d.device.get_intent_instance(DBCM_LOCATION{18}).is_valid());
    EXPECT_EQ(d.device.get_intent_instance(d.a_core).get_symbol(), bcm("pio_1_0"));
    EXPECT_FALSE(d.device.get_intent_instance(0).is_valid());   // the root is no intent instance

    d.device.set_instance_coords(bcm("pio_0_4"), U2B2_COORD{3, 12});
    EXPECT_EQ(d.device.get_instance_coords(bcm("pio_0_4")), (U2B2_COORD{3, 12}));
    // Coordinates of -1, -1 stand for an instance that was given none.
    EXPECT_EQ(d.device.get_instance_coords(bcm("pio_1_0")), (U2B2_COORD{-1, -1}));
}

TEST(DbcmChip, InstancesSetSymbolsAndBitVectors)
{
    two_banks d;
    DBCM_CHIP chip(&d.device);
    const DBCM_INSTANCE inst = chip.get_instance(d.a_core);
    EXPECT_EQ(inst.get_symbol(), bcm("tbio96_core_inst"));
    EXPECT_EQ(inst.get_tree()->name(), bcm("tbio96_core_inst"));   // dbcm_add_path types a piece by its name
    EXPECT_EQ(chip.get_instance(d.b).get_tree()->name(), bcm("tbesram_bf"));

    EXPECT_FALSE(inst.has_symbol(l_s("mode")));
    inst.set_symbol(l_s("mode"), l_s("MODE_SDR"));
    EXPECT_EQ(inst.get_symbol(l_s("mode")), bcm("MODE_SDR"));
    // Both conditions must hold for a write: here the value is valid but the name is taken, next
    // the name is free but the value is null, and only the third call writes and returns true.
    EXPECT_FALSE(inst.set_symbol_if_valid_and_missing(l_s("mode"), l_s("MODE_DDR")));     // present
    EXPECT_FALSE(inst.set_symbol_if_valid_and_missing(l_s("x0_family"), ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>()));
    EXPECT_TRUE(inst.set_symbol_if_valid_and_missing(l_s("x0_family"), l_s("X0_FAMILY_GH")));
    EXPECT_EQ(inst.get_symbol(l_s("mode")), bcm("MODE_SDR"));

    ZTL_BOOL_VECTOR bits(4);
    bits.set_bit(0, true);
    inst.set_bitvec(l_s("a_bits"), bits);
    ZTL_BOOL_VECTOR back;
    EXPECT_TRUE(inst.get_bitvec(l_s("a_bits"), &back));
    EXPECT_EQ(back, bits);
    // Symbols and bit vectors are looked up apart, so a name stored as one kind is not found as
    // the other.
    EXPECT_FALSE(inst.get_bitvec(l_s("mode"), &back));
    EXPECT_FALSE(inst.has_symbol(l_s("a_bits")));
    EXPECT_EQ(internal_error_text([&] { chip.get_instance(1000); }), "id is a node of the tree");
}

TEST(DbcmChip, RpiBitsAreSetReadAndUnset)
{
    two_banks d;
    DBCM_CHIP chip(&d.device);
    const long long oe = d.device.get_port_handle(d.a, bcm("oe"));
    const DBCM_RPI rpi = chip.get_rpi(d.a);
    EXPECT_FALSE(rpi.has_rpi_setting(oe));
    // A bit set to 0 is still a setting; has_rpi_setting tells it from a bit that was never set.
    rpi.set_rpi_bit(oe, false);
    EXPECT_TRUE(rpi.has_rpi_setting(oe));
    EXPECT_FALSE(rpi.get_rpi_bit(oe));
    rpi.set_rpi_bit(oe, true);
    EXPECT_TRUE(rpi.get_rpi_bit(oe));
    rpi.unset_rpi_bit(oe);
    EXPECT_FALSE(rpi.has_rpi_setting(oe));
    // Unsetting takes the entry away altogether, so the chip counts as empty again.
    EXPECT_TRUE(chip.is_empty());
    // The handle carries its block: oe was made for d.a, so the view of d.b refuses it.
    EXPECT_EQ(internal_error_text([&] { chip.get_rpi(d.b).set_rpi_bit(oe, true); }), "port is a port of the block");
}

TEST(DbcmChip, DumpIsCanonicalAndSorted)
{
    two_banks d;
    DBCM_CHIP chip(&d.device);
    EXPECT_EQ(chip.dump(), "");
    EXPECT_TRUE(chip.is_empty());

    // Written out of order on purpose.
    chip.get_instance(d.b_lane).set_symbol(l_s("sel"), l_s("SEL_UNUSED"));
    chip.get_instance(d.a).set_symbol(l_s("x0_family"), l_s("X0_FAMILY_GH"));
    chip.get_rpi(d.a_core).set_rpi_bit(d.device.get_port_handle(d.a_core, bcm("oe")), true);
    // Three bits with bit 1 set are printed as 3'b010, the width first.
    ZTL_BOOL_VECTOR bits(3);
    bits.set_bit(1, true);
    chip.get_instance(d.a_core).set_bitvec(l_s("a_tile"), bits);
    chip.get_instance(d.a).set_symbol(l_s("mode"), l_s("MODE_SDR"));
    chip.get_rpi(d.a).set_rpi_bit(d.device.get_port_handle(d.a, bcm("clk")), false);
    // Bytes 01 02 03 04 05: word 0x04030201, then 0x00000005 from the one byte left.
    ASSERT_TRUE(chip.add_vsections()->add_section("IO_PARAM_TABLE_pio_1_0", DBCM_VSECTIONS::TYPE::T_FIRMWARE,
                                                  DBCM_VSECTIONS::SUBTYPE::FIRMWARE_DATA, {1, 2, 3, 4, 5}, true));
    EXPECT_FALSE(chip.add_vsections()->add_section("IO_PARAM_TABLE_pio_1_0", 0, 1, {9}, true));   // kept as it was

    const std::string expected =
        "pio_0_4/x0/lane sel=SEL_UNUSED\n"
        "pio_1_0 mode=MODE_SDR\n"
        "pio_1_0 x0_family=X0_FAMILY_GH\n"
        "pio_1_0/x0/tbio96_core_inst a_tile=3'b010\n"
        "rpi pio_1_0 clk=0\n"
        "rpi pio_1_0/x0/tbio96_core_inst oe=1\n"
        "section IO_PARAM_TABLE_pio_1_0 type=0 subtype=1 bytes=5 04030201 00000005\n";
    EXPECT_EQ(chip.dump(), expected);
    EXPECT_FALSE(chip.is_empty());

    // Sorting the lines changes nothing.
    std::vector<std::string> lines;
    std::istringstream in(chip.dump());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Attribute lines begin with the block path, then come the rpi lines and last the section
    // lines; with these pio_ names that is also their order as text.
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));

    std::ostringstream bank;
    // Only settings of the given block and the blocks below it are written, so the pio_0_4 line is
    // missing, and so is the section although its name ends in pio_1_0.
    chip.write_heir_debug_file(bank, d.a);
    EXPECT_EQ(bank.str(),
              "pio_1_0 mode=MODE_SDR\n"
              "pio_1_0 x0_family=X0_FAMILY_GH\n"
              "pio_1_0/x0/tbio96_core_inst a_tile=3'b010\n"
              "rpi pio_1_0 clk=0\n"
              "rpi pio_1_0/x0/tbio96_core_inst oe=1\n");
}

TEST(DbcmChip, WritesAreJournalled)
{
    two_banks d;
    DBCM_CHIP chip(&d.device);
    // The comparison below is with the complete list of chip events, so events left by earlier
    // work must go first.
    sim::journal().reset();
    chip.get_instance(d.a).set_symbol(l_s("mode"), l_s("MODE_SDR"));
    chip.get_rpi(d.a).set_rpi_bit(d.device.get_port_handle(d.a, bcm("oe")), true);
    EXPECT_EQ(sim::journal().events_of("chip"),
              (std::vector<std::string>{"set pio_1_0 mode=MODE_SDR", "rpi pio_1_0 oe=1"}));
}

} // namespace
