// The TB IO96 translator's bank attribute steps: the clock-multiplexer selects the creator
// recorded, the CPA frequency bits of tiles without CPA or tile controller, the OCT block and Vref
// mode of each lane, the RZQ marks, the supply of a bank without I/O and the receivers' DQS
// settings; and the stand-in's bidirectional pads and input buffers they rely on.
#include <u2b2_ioss_tb_io96_translator_module.h>
#include <u2b2_ioss_zsym_auto.h>

#include <cdb/cdb_atom_node.h>
#include <cga/cga_interface.h>
#include <cut/cut_atom_io.h>
#include <dbcm/dbcm_chip.h>
#include <gen/host_header_tag.h>
#include <msg/msg_internal_error.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_netlist.h>
#include <zsym/zsym.h>

#include <sim/configuration_run.h>
#include <sim/device.h>
#include <sim/devices/tb_io96.h>
#include <sim/journal.h>
#include <sim/netlist_builder.h>
#include <sim/settings.h>

#include <gtest/gtest.h>
#include <test_support.h>

#include "tb_translator_bench.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The tag of the host's header code compiled into this program (the atom iterators).
const char* host_header_error_tag() { return "TEST_PADWEAVE"; }

namespace {

using TRANSLATOR = U2B2_TB_IO96_TRANSLATOR_MODULE;
using BCM_SYMBOL = TRANSLATOR::BCM_SYMBOL;
namespace GROUP = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms;
namespace BLC = sim::tb_io96_blc;
using STEP = void (TRANSLATOR::*)(U2B2_CONFIG*, DBCM_CHIP*);

// Atom parameters are addressed by bare field number. Enumeration fields are written with
// set_enum_data and Boolean fields with set_bool_data, hence the two constant types; a constant
// moved to the other type no longer fits its setter.
constexpr CGA_ENUM_DATA_ENUM k_oct_block = CGA_ENUM_DATA_ENUM(311);
constexpr CGA_ENUM_DATA_ENUM k_vref_mode = CGA_ENUM_DATA_ENUM(41);
constexpr CGA_ENUM_DATA_ENUM k_ctle = CGA_ENUM_DATA_ENUM(302);
constexpr CGA_ENUM_DATA_ENUM k_io_standard = CGA_ENUM_DATA_ENUM(15);
constexpr CGA_BOOL_DATA_ENUM k_rzq = CGA_BOOL_DATA_ENUM(653);
constexpr CGA_BOOL_DATA_ENUM k_offset_cal = CGA_BOOL_DATA_ENUM(650);

// The trailing slash is part of the prefix, so a tile name can be appended directly. The spelling
// is lower case because configuration paths and chip lines are, while most atoms below are placed
// with upper-case paths.
const char* const k_bank = "x0/tbio96_core_inst/";

// One row of two banks, the eSRAM and CIOPIO blocks.
struct FIXTURE : TB_TRANSLATOR_BENCH {
    // With these defaults the bank blocks used below are pio_0_0 and pio_0_1. The parameters are
    // taken by value so that a test can pass a braced list, or a set it has filled in first, and
    // have it moved into the bench.
    explicit FIXTURE(sim::tb_io96_params params = {.rows = 1, .banks_per_row = 2})
        : TB_TRANSLATOR_BENCH(std::move(params))
    {
    }
};

using TbIo96BankAttributesTest = TB_TRANSLATOR_TEST;

// Splits a path at its slashes into the list of names that get_descendant walks, so "x0/a/b"
// becomes x0, a, b.
std::vector<std::string> pieces(const std::string& path)
{
    // Starting with one empty piece keeps out.back() valid for the first character. An empty path
    // therefore gives one empty piece rather than none, and a trailing slash gives an empty last
    // piece.
    std::vector<std::string> out(1);
    for (char c : path) {
        if (c == '/')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// The eight lane paths of a bank below the configuration, bottom tile first, each with the suffix.
std::vector<std::string> lane_paths(const std::string& suffix)
{
    // The order matters: callers turn these paths into expected lines and compare the whole list
    // element by element with the chip's lines, which come sorted. Bottom before top and x1 to x4
    // is already that order, so callers need no sort of their own.
    std::vector<std::string> paths;
    for (const char* tile : {"bot", "top"})
        for (int lane = 1; lane <= 4; ++lane)
            paths.push_back(std::string(k_bank) + "tbio48tile_" + tile + "/x" + std::to_string(lane) + suffix);
    return paths;
}

// ---------------------------------------------------------------------------------------------
// Step 5: CPA phase-clock frequency bits

TEST_F(TbIo96BankAttributesTest, ATileWithoutCpaOrTileControllerGetsThirtyOneZeroBits)
{
    // An atom to place: its type and the path it is given. The step has to match both, which is
    // why the table varies one while keeping the other.
    struct ATOM {
        CDB_ATOM_TYPE type;
        std::string blc;
    };
    // The atoms go into the same instance the step is run on. The cleared tiles are listed as bot,
    // then top, to agree with the sorted chip lines they are compared with.
    struct ROW {
        const char* name;
        const char* instance;
        std::vector<ATOM> atoms;
        std::vector<std::string> cleared;   // tiles
    };
    const std::string top_x5 = "X0/TBIO96_CORE_INST/TBIO48TILE_TOP/X5";
    const std::string bot_x5 = "X0/TBIO96_CORE_INST/TBIO48TILE_BOT/X5";
    // Each tile is judged by itself: a tile controller at the tile's x5, or a CPA at x5__U1_0__X0,
    // takes that tile off the cleared list and leaves the other on it. With a tile controller at
    // the top x5, for example, the bottom tile alone gets the zero bits.
    const ROW rows[] = {
        {"no atoms", "pio_0_0", {}, {"bot", "top"}},
        {"tile controller of the top tile", "pio_0_0", {{CDB_ATOM_TILE_CTRL_ENUM, top_x5}}, {"bot"}},
        {"CPA of the bottom tile", "pio_0_0", {{CDB_ATOM_CPA_ENUM, bot_x5 + "__U1_0__X0"}}, {"top"}},
        {"both tiles used", "pio_0_0",
         {{CDB_ATOM_CPA_ENUM, top_x5 + "__U1_0__X0"}, {CDB_ATOM_TILE_CTRL_ENUM, bot_x5}}, {}},
        // Paths are compared exactly: a CPA elsewhere, a tile controller at the CPA's path and a
        // lower-case path mark no tile; nor does an atom of another type at a tile's path.
        {"CPA elsewhere", "pio_0_0", {{CDB_ATOM_CPA_ENUM, bot_x5 + "__U1_0__X1"}}, {"bot", "top"}},
        {"tile controller at the CPA's path", "pio_0_0", {{CDB_ATOM_TILE_CTRL_ENUM, top_x5 + "__U1_0__X0"}},
         {"bot", "top"}},
        {"lower-case path", "pio_0_0", {{CDB_ATOM_TILE_CTRL_ENUM, "x0/tbio96_core_inst/tbio48tile_top/x5"}},
         {"bot", "top"}},
        {"another type", "pio_0_0", {{CDB_ATOM_IO_IBUF_ENUM, top_x5}}, {"bot", "top"}},
        {"eSRAM", "esram_0", {}, {}},
        {"CIOPIO", "ciopio_0", {}, {}},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh bench for each row keeps the atoms and chip values of earlier rows out of the
        // comparison with everything written.
        FIXTURE f;
        for (const ATOM& a : row.atoms)
            f.atom(a.type, a.blc, row.instance);
        f.run(&TRANSLATOR::set_unset_tile_ctrl_cpa_bitvec, row.instance);
        // A cleared bottom tile of pio_0_0 gives the line
        // "pio_0_0/x0/tbio96_core_inst/tbio48tile_bot/x5 a_cpa_freq_hz_phs_clk=31'b" followed by
        // 31 zeros. A row with no cleared tiles leaves the list empty, which demands an untouched
        // chip.
        std::vector<std::string> expected;
        for (const std::string& tile : row.cleared)
            expected.push_back(std::string(row.instance) + "/" + k_bank + "tbio48tile_" + tile +
                               "/x5 a_cpa_freq_hz_phs_clk=31'b" + std::string(31, '0'));
        // Nothing else is written.
        EXPECT_EQ(f.all(), expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Steps 3 and 4: clock-multiplexer selects

struct PROPERTY {
    // The three members are plain pointers and own nothing, so a path built at run time must stay
    // alive as a named string for as long as the rows that point into it.
    const char* path;   // below the configuration
    const char* name;
    const char* value;
};

TEST_F(TbIo96BankAttributesTest, TheCreatorsSelectsBecomeTheMultiplexersAttributes)
{
    const std::string p0 = "x0/tbio96core_intf_fs_inst/fifo_ptr_p0";
    const std::string p1 = "x0/tbio96core_intf_fs_inst/fifo_ptr_p1";
    const std::string slave = "x0/tbio96core_intf_fs_inst/xclkmux_slave0_clk";
    // The revision is a property of the simulated device, fixed when the fixture is built, whereas
    // the properties are put on the configuration afterwards and stand for what its creator
    // recorded.
    struct ROW {
        const char* name;
        bool revb;
        std::vector<PROPERTY> properties;
        std::vector<std::string> expected;   // chip lines below pio_0_0/, sorted
    };
    // These paths are named strings declared before the table because the rows keep their c_str()
    // pointers; a temporary in their place would leave those pointers dangling by the time the
    // loop reads them.
    const std::string pll_coreclkin_p1 = p1 + "/xclkmux_tile/xclkmux_pll_coreclkin";
    const std::string lane0_p0 = p0 + "/xclkmux_tile/xclkmux_lane0_core_clk_0";
    const std::string lane3_p0 = p0 + "/xclkmux_tile/xclkmux_lane3_core_clk_3";
    // Values pass through unchanged, so SEL_CLK5 recorded on a multiplexer is SEL_CLK5 on the chip
    // at the same path. What the rows vary is whether the path, the property name and the revision
    // together make the record one that is translated.
    const ROW rows[] = {
        {"nothing recorded", false, {}, {}},
        {"a select of the second FIFO pointer", false,
         {{pll_coreclkin_p1.c_str(), "a_clksel", "SEL_CLK5"}},
         {pll_coreclkin_p1 + " a_clksel=SEL_CLK5"}},
        // A child without the property is skipped, its siblings are written.
        {"two of the first FIFO pointer's children", false,
         {{lane0_p0.c_str(), "a_clksel", "SEL_CLK0"}, {lane3_p0.c_str(), "a_clksel", "SEL_CLK31"}},
         {lane0_p0 + " a_clksel=SEL_CLK0", lane3_p0 + " a_clksel=SEL_CLK31"}},
        // Another property of a multiplexer is no select.
        {"another property", false, {{lane0_p0.c_str(), "a_other", "SEL_CLK1"}}, {}},
        {"the slave clock on revision A", false, {{slave.c_str(), "a_clksel", "SEL_CLK7"}}, {}},
        {"the slave clock on revision B", true, {{slave.c_str(), "a_clksel", "SEL_CLK7"}},
         {slave + " a_clksel=SEL_CLK7"}},
        {"CPA selects", false,
         {{p0.c_str(), "a_rb_top_cpa_core_clk_in_sel", "TOP_CPA_CORE_CLK_IN_SEL_CORECLK_OTHER"},
          {p0.c_str(), "a_rb_bot_cpa_core_clk_in_sel", "BOT_CPA_CORE_CLK_IN_SEL_CORECLK_SELF"}},
         {p0 + " a_rb_bot_cpa_core_clk_in_sel=BOT_CPA_CORE_CLK_IN_SEL_CORECLK_SELF",
          p0 + " a_rb_top_cpa_core_clk_in_sel=TOP_CPA_CORE_CLK_IN_SEL_CORECLK_OTHER"}},
        // Only the first FIFO pointer carries CPA selects; a select on a FIFO pointer is no
        // multiplexer's.
        {"CPA selects of the second FIFO pointer", false,
         {{p1.c_str(), "a_rb_top_cpa_core_clk_in_sel", "TOP_CPA_CORE_CLK_IN_SEL_CORECLK_SELF"},
          {p1.c_str(), "a_clksel", "SEL_CLK2"}},
         {}},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        // The revision B trait is the sole difference between the two slave clock rows: the same
        // recorded SEL_CLK7 is written with it and ignored without it.
        FIXTURE f({.traits = row.revb ? std::set<int>{sim::tb_trait_revision_b} : std::set<int>{}, .rows = 1,
                   .banks_per_row = 2});
        for (const PROPERTY& p : row.properties) {
            // The descendant has to exist already in the configuration tree. The assertion ends
            // the test on a wrong path before the null pointer is used on the next statement.
            U2B2_CONFIG* sub = f.config()->get_descendant(pieces(p.path));
            ASSERT_NE(sub, nullptr) << p.path;
            // Both the name and the value are symbols of namespace 1, the one the translator
            // accepts for a select; the next test shows the refusal of a value from another
            // namespace.
            sub->properties().set_symbol(ZSYM::use(1, p.name), ZSYM::use(1, p.value));
        }
        // Both steps write to the same chip before anything is compared, so each row also shows
        // that neither step picks up a property meant for the other.
        f.run(&TRANSLATOR::translate_32_to_1_clkmux);
        f.run(&TRANSLATOR::translate_cpa_in_clkmux);
        // The other bank's configuration and the eSRAM and CIOPIO blocks see none of it.
        f.run(&TRANSLATOR::translate_32_to_1_clkmux, "esram_0");
        // One block of each other kind is tried, the eSRAM with the multiplexer step and the
        // CIOPIO with the CPA step. Anything either wrote would show up as an extra line below.
        f.run(&TRANSLATOR::translate_cpa_in_clkmux, "ciopio_0");
        std::vector<std::string> expected;
        for (const std::string& line : row.expected)
            expected.push_back("pio_0_0/" + line);
        // The chip's lines come sorted, so the expected ones are sorted too, after the prefix is
        // added. In the CPA row this puts a_rb_bot_cpa_core_clk_in_sel before
        // a_rb_top_cpa_core_clk_in_sel, whatever the order in which they were recorded.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(f.all(), expected);
    }
}

TEST_F(TbIo96BankAttributesTest, ASelectOutsideTheModelsNamespaceOrAMissingMultiplexerIsAnInternalError)
{
    {
        // The property name is in namespace 1, so the select is found, but its value is in
        // namespace 12. That makes the value, not the lookup, the thing refused.
        FIXTURE f;
        f.config()
            ->get_descendant({"x0", "tbio96core_intf_fs_inst", "fifo_ptr_p0", "xclkmux_tile", "xclkmux_core_avl_clk"})
            ->properties()
            .set_symbol(ZSYM::use(1, "a_clksel"), ZSYM::use(12, "SEL_CLK3"));
        // A fragment of the message is looked for rather than the whole text, and the message is
        // printed on failure. An absent error would give an empty string, which fails the search
        // as well.
        const std::string error = internal_error_of([&] { f.run(&TRANSLATOR::translate_32_to_1_clkmux); });
        EXPECT_NE(error.find("does not belong to namespace"), std::string::npos) << error;
    }
    // A bank block whose tree lacks the core interface: the path is named, nothing is written.
    FIXTURE f;
    // A model built by hand, since the fixture's own bank block has the complete tree. It gets the
    // multiplexer tile of the first FIFO pointer but not that of the second, so the step passes
    // its first lookup and fails at fifo_ptr_p1.
    DBCM_DEVICE model(ZSYM::use(1, "die"));
    const int block = sim::dbcm_add_block(model, 0, "tbio96fs_wr", "bare");
    sim::dbcm_add_path(model, block, "x0/tbio96core_intf_fs_inst/fifo_ptr_p0/xclkmux_tile");
    DBCM_CHIP chip(&model);
    U2B2_CONFIG config(BCM_SYMBOL(ZSYM::use(1, "tbio96fs_wr")), ZSYM::use(1, "tbio96fs_wr"), &model);
    // The sub-configurations are created from the branch of the device tree, so the path has to be
    // added to the model before this call for the configuration to contain it.
    config.create_hier_config(model.get_tree().get_branch(block));
    // The translator is called directly instead of through f.run because the configuration and the
    // chip here are the hand-built ones, not those of the fixture.
    EXPECT_EQ(internal_error_of([&] { f.translator.translate_32_to_1_clkmux(&config, &chip); }),
              "sub-configuration x0/tbio96core_intf_fs_inst/fifo_ptr_p1/xclkmux_tile != nullptr");
    // This block has no paths below it at all, so the CPA step already fails on its lookup of
    // fifo_ptr_p0.
    DBCM_DEVICE empty(ZSYM::use(1, "die"));
    const int lone = sim::dbcm_add_block(empty, 0, "tbio96fs_wr", "lone");
    DBCM_CHIP empty_chip(&empty);
    U2B2_CONFIG lone_config(BCM_SYMBOL(ZSYM::use(1, "tbio96fs_wr")), ZSYM::use(1, "tbio96fs_wr"), &empty);
    lone_config.create_hier_config(empty.get_tree().get_branch(lone));
    EXPECT_EQ(internal_error_of([&] { f.translator.translate_cpa_in_clkmux(&lone_config, &empty_chip); }),
              "sub-configuration x0/tbio96core_intf_fs_inst/fifo_ptr_p0 != nullptr");
    // Both chips must still be empty: a failed lookup may not leave a partly translated bank
    // behind.
    EXPECT_TRUE(chip.is_empty());
    EXPECT_TRUE(empty_chip.is_empty());
}

// ---------------------------------------------------------------------------------------------
// Steps 6 and 7: OCT blocks and Vref modes of the lanes

// The lane's atoms' field values (-1: the field unset) and the lane's expected value, or the
// internal error.
struct LANE_CASE {
    // One entry for each atom placed in the lane, in order of placement. Of the two members that
    // follow exactly one is set: a case that expects an error has no value, and the loops test the
    // error pointer to tell them apart.
    std::vector<int> values;
    const char* value;
    const char* error;
};

TEST_F(TbIo96BankAttributesTest, ALanesPadsGiveItsOctBlockAndEveryOtherLaneHasNone)
{
    // A set value n from 1 to 16 names block n - 1, so 5 gives A_IOB_OCT_BLOCK_4. Zero and an
    // unset field are neutral and neither conflict with a block nor override it. In {0, 6, 5} the
    // zero is passed over and 6 and 5 disagree, which is the error. Since a lane's pads are kept
    // in an unordered set, the result may not depend on their order.
    const LANE_CASE cases[] = {
        {{}, "A_IOB_OCT_BLOCK_NONE", nullptr},
        {{0}, "A_IOB_OCT_BLOCK_NONE", nullptr},
        {{-1}, "A_IOB_OCT_BLOCK_NONE", nullptr},
        {{0, 5, 5}, "A_IOB_OCT_BLOCK_4", nullptr},
        {{5, 0, -1}, "A_IOB_OCT_BLOCK_4", nullptr},
        {{1}, "A_IOB_OCT_BLOCK_0", nullptr},
        {{16}, "A_IOB_OCT_BLOCK_15", nullptr},
        {{5, 6}, nullptr, "Not all pads in the lane are connected to the same OCT BLOCK"},
        {{0, 6, 5}, nullptr, "Not all pads in the lane are connected to the same OCT BLOCK"},
    };
    for (const LANE_CASE& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.values));
        FIXTURE f;
        unsigned group = 0;
        for (int value : c.values) {
            // Pads of one lane: the top tile's x2, in register groups 3, 4, ... of wrapper 1.
            const CDB_ATOM_NODE* pad = f.atom(CDB_ATOM_IO_PAD_ENUM, BLC::gpio_register(true, 2, 3 + group++ % 3, 1, "PAD"));
            // For -1 the setter is not called at all, which keeps an unset field distinct from one
            // explicitly set to 0. The assertion on the setter's result catches a value the store
            // would refuse.
            if (value >= 0) {
                ASSERT_TRUE(cga_current_interface()->set_enum_data(pad, k_oct_block, value));
            }
        }
        // A pad of another lane: its lane's value stays its own.
        const CDB_ATOM_NODE* other = f.atom(CDB_ATOM_IO_PAD_ENUM, BLC::gpio_register(false, 4, 0, 0, "PAD"));
        // Value 3 puts A_IOB_OCT_BLOCK_2 on the bottom tile's x4. It differs from the blocks the
        // cases expect, so a value leaking between lanes in either direction would be seen.
        ASSERT_TRUE(cga_current_interface()->set_enum_data(other, k_oct_block, 3));
        // No internal error comes back as an empty string, so one comparison serves both the cases
        // that must fail and those that must not.
        const std::string error = internal_error_of([&] { f.run(&TRANSLATOR::populate_oct_block_attribute); });
        EXPECT_EQ(error, c.error ? c.error : "");
        if (c.error)
            continue;
        std::vector<std::string> expected;
        // All eight lanes are expected, not just the two with pads: a lane without pads is still
        // written explicitly, with A_IOB_OCT_BLOCK_NONE. The slash after the lane in the searched
        // text ties the match to the whole path element.
        for (const std::string& path : lane_paths("/u1_2/x0/xiodigi")) {
            const char* value = path.find("tile_top/x2/") != std::string::npos   ? c.value
                                : path.find("tile_bot/x4/") != std::string::npos ? "A_IOB_OCT_BLOCK_2"
                                                                                 : "A_IOB_OCT_BLOCK_NONE";
            expected.push_back("pio_0_0/" + path + " a_iob_oct_block=" + value);
        }
        EXPECT_EQ(f.lines("a_iob_oct_block"), expected);
    }
}

TEST_F(TbIo96BankAttributesTest, AnOctValueOutsideTheBlocksMapsToNoValue)
{
    // The host's parameter store holds only values of the field's enumeration, so no pad reaches
    // step 6 with one outside it; the mapping itself answers the empty symbol for such a value,
    // which the step refuses ("Illegal OCT block") rather than write it.
    FIXTURE f;
    const CDB_ATOM_NODE* pad = f.atom(CDB_ATOM_IO_PAD_ENUM, BLC::gpio_register(false, 1, 0, 0, "PAD"));
    // 16 is the highest value the field takes and 17 the first beyond it. Trying both on the same
    // pad fixes the upper bound from each side.
    EXPECT_FALSE(cga_current_interface()->set_enum_data(pad, k_oct_block, 17));
    EXPECT_TRUE(cga_current_interface()->set_enum_data(pad, k_oct_block, 16));
    // 17 and -1 lie just outside the mapped range 0 to 16. The empty symbol is the answer for
    // both, so a caller has to test for it before using the result.
    EXPECT_EQ(TRANSLATOR::get_bcm_symbol_from_cdb_oct_block(CDB_OCT_BLOCK_ENUM(17)).sym(), ZSYM());
    EXPECT_EQ(TRANSLATOR::get_bcm_symbol_from_cdb_oct_block(CDB_OCT_BLOCK_ENUM(-1)).sym(), ZSYM());
    EXPECT_STREQ(TRANSLATOR::get_bcm_symbol_from_cdb_oct_block(CDB_OCT_BLOCK_NONE).cname(), "A_IOB_OCT_BLOCK_NONE");
    EXPECT_STREQ(TRANSLATOR::get_bcm_symbol_from_cdb_oct_block(CDB_OCT_BLOCK_ENUM(2)).cname(), "A_IOB_OCT_BLOCK_1");
}

TEST_F(TbIo96BankAttributesTest, ALanesInputBuffersGiveItsVrefModeAndEveryOtherLaneTheExternalVref)
{
    // Value 3 and an unset field both stand for the external Vref and give way to any other mode
    // in the lane, so {3, 9} yields A_VREF_DDR4_NOCAL. Two different modes such as 7 and 8 are a
    // conflict. Values 4, 5 and 6 are accepted by the parameter store but refused by the step,
    // even beside a neutral buffer as in {3, 4}.
    const LANE_CASE cases[] = {
        {{}, "A_VREF_EXT_VREF", nullptr},
        {{3}, "A_VREF_EXT_VREF", nullptr},
        {{-1}, "A_VREF_EXT_VREF", nullptr},
        {{3, 9}, "A_VREF_DDR4_NOCAL", nullptr},
        {{7}, "A_VREF_DDR4_CAL", nullptr},
        {{8, 3, 8}, "A_VREF_HALF_NOCAL", nullptr},
        {{10}, "A_VREF_DDR4_CAL_RANGE2", nullptr},
        {{7, 8}, nullptr, "Not all ibufs in the lane have the same Vref Mode"},
        {{5}, nullptr, "Illegal Vref type"},
        {{3, 4}, nullptr, "Illegal Vref type"},
        {{6}, nullptr, "Illegal Vref type"},
    };
    for (const LANE_CASE& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.values));
        FIXTURE f;
        unsigned group = 0;
        for (int value : c.values) {
            // Buffers of one lane, bottom tile x3: the buffer's own path, and the register's
            // input below it.
            const unsigned g = group++;
            // Even positions use the buffer's own path and odd ones the register's IBUF path, so a
            // case with two or more values mixes both forms. A conflict or an agreement between
            // them is found only if both resolve to the same lane.
            const std::string blc = g % 2 == 0 ? BLC::io_buffer(false, 3, g, 0)
                                               : BLC::gpio_register(false, 3, g, 1, "IBUF");
            const CDB_ATOM_NODE* ibuf = f.atom(CDB_ATOM_IO_IBUF_ENUM, blc);
            if (value >= 0) {
                ASSERT_TRUE(cga_current_interface()->set_enum_data(ibuf, k_vref_mode, value));
            }
        }
        // Pads and output buffers take no part; an input buffer of another lane keeps its own.
        const CDB_ATOM_NODE* pad = f.atom(CDB_ATOM_IO_PAD_ENUM, BLC::gpio_register(false, 3, 5, 0, "PAD"));
        // Value 5 would be an illegal Vref type on an input buffer. Putting it on a pad in the
        // lane under test makes every case without an expected error fail if pads were counted.
        ASSERT_TRUE(cga_current_interface()->set_enum_data(pad, k_vref_mode, 5));
        const CDB_ATOM_NODE* other = f.atom(CDB_ATOM_IO_IBUF_ENUM, BLC::io_buffer(true, 1, 2, 1));
        // The top tile's x1 gets value 10 and must come out as A_VREF_DDR4_CAL_RANGE2 whatever the
        // bottom tile's x3 holds.
        ASSERT_TRUE(cga_current_interface()->set_enum_data(other, k_vref_mode, 10));
        const std::string error =
            internal_error_of([&] { f.run(&TRANSLATOR::populate_vref_mode_attribute_from_ibufs); });
        EXPECT_EQ(error, c.error ? c.error : "");
        if (c.error)
            continue;
        std::vector<std::string> expected;
        // As with the OCT blocks, each of the eight lanes gets a line. The two lanes with buffers
        // are picked by their path and the remaining six take the external Vref default.
        for (const std::string& path : lane_paths("/u1_2/x0/xiovref")) {
            const char* value = path.find("tile_bot/x3/") != std::string::npos   ? c.value
                                : path.find("tile_top/x1/") != std::string::npos ? "A_VREF_DDR4_CAL_RANGE2"
                                                                                 : "A_VREF_EXT_VREF";
            expected.push_back("pio_0_0/" + path + " a_vref_mode=" + value);
        }
        EXPECT_EQ(f.lines("a_vref_mode"), expected);
    }
}

TEST_F(TbIo96BankAttributesTest, TheLaneMapsTakeTheirAtomsByThePathsLaneAndRefuseAnAtomOutsideTheLanes)
{
    FIXTURE f;
    // The pad of the example: top tile x2, register group 3, wrapper 1.
    const unsigned pad =
        f.atom(CDB_ATOM_IO_PAD_ENUM, "X0/TBIO96_CORE_INST/TBIO48TILE_TOP/X2__U1_0__X0__IOEREG_TOP_3___GPIO_WRAPPER_1__GPIO_REG/PAD")
            ->get_id();
    // The builder assigns the ids, so they are read back from the atoms here; the lane maps hold
    // these ids, not pointers to atoms.
    const unsigned ibuf = f.atom(CDB_ATOM_IO_IBUF_ENUM, BLC::io_buffer(false, 4, 5, 1))->get_id();
    // The map goes from a lane's lower-case path to the set of its atoms' ids. The pad's
    // upper-case path, with its register group and wrapper, has to be reduced to
    // x0/tbio96_core_inst/tbio48tile_top/x2 plus the fixed suffix for it to be found.
    const TRANSLATOR::LANE_PATH_MAP pads = TRANSLATOR::initialize_and_populate_dig_top_map(f.config());
    // Two tiles of four lanes give eight keys. Lanes without atoms are present with an empty set,
    // which is how the steps come to write a default for them.
    ASSERT_EQ(pads.size(), 8u);
    for (const std::string& path : lane_paths("/u1_2/x0/xiodigi")) {
        // Asserted before at(), which would throw on a missing key and hide which path was absent.
        ASSERT_EQ(pads.count(path), 1u) << path;
        EXPECT_EQ(pads.at(path), (path == std::string(k_bank) + "tbio48tile_top/x2/u1_2/x0/xiodigi"
                                      ? std::unordered_set<unsigned>{pad}
                                      : std::unordered_set<unsigned>{}))
            << path;
    }
    // The same keys with another suffix: this map ends in xiovref where the pad map ends in
    // xiodigi, because each attribute is written on its own node of the lane.
    const TRANSLATOR::LANE_PATH_MAP ibufs = TRANSLATOR::initialize_and_populate_iobuffer_vref_map(f.config());
    ASSERT_EQ(ibufs.size(), 8u);
    EXPECT_EQ(ibufs.at(std::string(k_bank) + "tbio48tile_bot/x4/u1_2/x0/xiovref"), std::unordered_set<unsigned>{ibuf});

    // A pad that is no lane's (below the tile controller), and an input buffer likewise.
    FIXTURE g;
    // The path lies below the tile controller, so reducing it gives no key of the map. The error
    // text is the failed condition itself, and rewording that condition in the translator changes
    // the string expected here.
    g.atom(CDB_ATOM_IO_PAD_ENUM, BLC::tile_ctrl(false) + "__GPIO_REG/PAD");
    EXPECT_EQ(internal_error_of([&] { g.run(&TRANSLATOR::populate_oct_block_attribute); }),
              "iobuffer_dig_to_pads_map.find(blc_name) != iobuffer_dig_to_pads_map.end()");
    FIXTURE h;
    h.atom(CDB_ATOM_IO_IBUF_ENUM, "");
    EXPECT_EQ(internal_error_of([&] { h.run(&TRANSLATOR::populate_vref_mode_attribute_from_ibufs); }),
              "iobuffer_vref_ibufs_map.find(blc_name) != iobuffer_vref_ibufs_map.end()");
    // Neither attribute for the eSRAM and CIOPIO blocks.
    for (const char* block : {"esram_0", "ciopio_0"}) {
        // The first fixture can be reused because only its maps were built so far and no step has
        // run on it. Its chip is therefore still empty before these calls, and the check after
        // them speaks for these blocks alone.
        f.run(&TRANSLATOR::populate_oct_block_attribute, block);
        f.run(&TRANSLATOR::populate_vref_mode_attribute_from_ibufs, block);
    }
    EXPECT_TRUE(f.chip.is_empty());
}

// ---------------------------------------------------------------------------------------------
// Step 20: the RZQ pin

TEST_F(TbIo96BankAttributesTest, EveryPadMarksItsBufferPairsTransmitHalfWhetherItIsTheRzqPin)
{
    // Both pads sit in the bottom tile's x3, so the expected lines share this prefix and differ
    // just in the buffer pair's number.
    const std::string lane = std::string("pio_0_0/") + k_bank + "tbio48tile_bot/x3/u1_2/x0/";
    struct ROW {
        const char* name;
        bool disabled;
        bool with_pads;
        std::vector<std::string> expected;
    };
    // The register group picks the buffer pair: group 5 leads to xiobuf_x2_5 and group 1 to
    // xiobuf_x2_1, although their wrappers are 0 and 1. The pad that is not the RZQ pin gets an
    // explicit A_IOB_RZQ_OFF rather than no line.
    const ROW rows[] = {
        {"two pads of one lane", false, true,
         {lane + "xiobuf_x2_1/xtx_x2 a_iob_rzq=A_IOB_RZQ_OFF", lane + "xiobuf_x2_5/xtx_x2 a_iob_rzq=A_IOB_RZQ_ON"}},
        {"the disable key", true, true, {}},
        {"no pads", false, false, {}},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        FIXTURE f;
        if (row.disabled)
            sim::settings_set("disable_u2b2_rzq_pin_setting", "on");
        if (row.with_pads) {
            const CDB_ATOM_NODE* rzq = f.atom(
                CDB_ATOM_IO_PAD_ENUM, "X0/TBIO96_CORE_INST/TBIO48TILE_BOT/X3__U1_0__X0__IOEREG_TOP_5___GPIO_WRAPPER_0__GPIO_REG/PAD");
            // Only this pad's flag is set. The other pad's is left alone, so the ON and OFF lines
            // show that the flag is read for each pad separately.
            ASSERT_TRUE(cga_current_interface()->set_bool_data(rzq, k_rzq, true));
            // Field 653 unset is false; the wrapper number does not pick the buffer.
            f.atom(CDB_ATOM_IO_PAD_ENUM, BLC::gpio_register(false, 3, 1, 1, "PAD"));
        }
        // Input buffers are no pads.
        f.atom(CDB_ATOM_IO_IBUF_ENUM, BLC::io_buffer(false, 3, 2, 0));
        f.run(&TRANSLATOR::set_rzq_pin);
        f.run(&TRANSLATOR::set_rzq_pin, "esram_0");
        f.run(&TRANSLATOR::set_rzq_pin, "ciopio_0");
        // Comparing everything written, rather than the RZQ lines alone, also shows that the input
        // buffer in group 2 produced no line for xiobuf_x2_2.
        EXPECT_EQ(f.all(), row.expected);
    }
}

TEST_F(TbIo96BankAttributesTest, APadWithoutARegisterGroupIsAnInternalErrorNamingIt)
{
    FIXTURE f;
    // The path reaches a lane but has no IOEREG part, so there is no group number from which to
    // choose a buffer pair. The id is kept because the message must name the pad by it, together
    // with the path in lower case.
    const unsigned pad = f.atom(CDB_ATOM_IO_PAD_ENUM, "X0/TBIO96_CORE_INST/TBIO48TILE_BOT/X3__U1_0__X0__PAD")->get_id();
    // The internal error is the host's kind of failure; no other exception leaves the step.
    const std::string error = internal_error_of([&] { f.run(&TRANSLATOR::set_rzq_pin); });
    EXPECT_EQ(error, "pad " + std::to_string(pad) +
                         " has an I/O buffer index in 'x0/tbio96_core_inst/tbio48tile_bot/x3/u1_0/x0/pad'");
}

// ---------------------------------------------------------------------------------------------
// Step 11: the supply of a bank without I/O

TEST_F(TbIo96BankAttributesTest, ABankWithoutPadsOrBuffersGetsTheSupplyOfItsVccioOnEveryLane)
{
    // The voltage is an enumeration value, not a number of volts, and 0 means here that the bank
    // is left out of the device's VCCIO map.
    struct ROW {
        const char* name;
        std::vector<CDB_ATOM_TYPE> atoms;
        int voltage;          // 0: none given
        const char* supply;   // null: nothing written
    };
    // What makes a bank used is a pad, an input buffer or an output buffer; PLLs, tile controllers
    // and CPAs do not. For an unused bank, values 34 and 1 both give A_IOB_SUPPLY_1P2V and 40
    // gives A_IOB_SUPPLY_1P5V. Value 27 and a missing voltage have no supply to write and are
    // skipped without an error.
    const ROW rows[] = {
        {"an I/O PLL at 1.2 V", {CDB_ATOM_TAMBERLIN_IOPLL_ENUM}, 34, "A_IOB_SUPPLY_1P2V"},
        {"an I/O PLL at value 1", {CDB_ATOM_TAMBERLIN_IOPLL_ENUM}, 1, "A_IOB_SUPPLY_1P2V"},
        {"an I/O PLL at value 40", {CDB_ATOM_TAMBERLIN_IOPLL_ENUM}, 40, "A_IOB_SUPPLY_1P5V"},
        {"an I/O PLL at 1.05 V", {CDB_ATOM_TAMBERLIN_IOPLL_ENUM}, 27, nullptr},
        {"an I/O PLL without VCCIO", {CDB_ATOM_TAMBERLIN_IOPLL_ENUM}, 0, nullptr},
        {"no atoms at 1.2 V", {}, 34, "A_IOB_SUPPLY_1P2V"},
        {"a tile controller and a CPA at 1.5 V", {CDB_ATOM_TILE_CTRL_ENUM, CDB_ATOM_CPA_ENUM}, 40, "A_IOB_SUPPLY_1P5V"},
        {"one pad", {CDB_ATOM_TAMBERLIN_IOPLL_ENUM, CDB_ATOM_IO_PAD_ENUM}, 34, nullptr},
        {"one input buffer", {CDB_ATOM_IO_IBUF_ENUM}, 34, nullptr},
        {"one output buffer", {CDB_ATOM_IO_OBUF_ENUM}, 40, nullptr},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        // The voltage belongs to the device, so it has to be in the parameters before the fixture
        // is constructed from them.
        sim::tb_io96_params params{.rows = 1, .banks_per_row = 2};
        if (row.voltage != 0)
            params.vccio_voltages = {{"pio_0_0", row.voltage}};
        FIXTURE f(params);
        // All atoms get the I/O PLL's path whatever their type, so the outcome can depend on the
        // types alone and not on where an atom sits.
        for (CDB_ATOM_TYPE type : row.atoms)
            f.atom(type, BLC::iopll(false));
        f.run(&TRANSLATOR::set_unused_bank_iob_supply);
        f.run(&TRANSLATOR::set_unused_bank_iob_supply, "esram_0");
        f.run(&TRANSLATOR::set_unused_bank_iob_supply, "ciopio_0");
        std::vector<std::string> expected;
        // A supply is written on all eight lanes or on none. For the pad and buffer rows the list
        // stays empty even though the bank has a voltage.
        if (row.supply)
            for (const std::string& path : lane_paths("/u1_2/x0"))
                expected.push_back("pio_0_0/" + path + " a_iob_supply=" + row.supply);
        EXPECT_EQ(f.all(), expected);
    }
}

TEST_F(TbIo96BankAttributesTest, OnlyAnUnusedBankNeedsItsInstanceToNameAnIoBank)
{
    FIXTURE f;
    // The id found by name must equal the one the simulated device holds for that instance. A
    // negative id is the answer for a name that is no I/O bank, and also for an empty symbol, so
    // callers test the sign before using it.
    EXPECT_EQ(TRANSLATOR::get_bank_id_from_pad_db(BCM_SYMBOL(ZSYM::use(1, "pio_0_1"))),
              f.device.instance("pio_0_1").bank_id);
    EXPECT_LT(TRANSLATOR::get_bank_id_from_pad_db(BCM_SYMBOL(ZSYM::use(1, "esram_0"))), 0);
    EXPECT_LT(TRANSLATOR::get_bank_id_from_pad_db(BCM_SYMBOL()), 0);

    // A bank block whose intent instance is no I/O bank of the device.
    DBCM_DEVICE model(ZSYM::use(1, "die"));
    // The block has the type of a bank, so the step does not skip it, but no bank of the device is
    // called "stray". Without atoms it counts as unused, the step asks for its bank id and the
    // check on the id fails.
    const int block = sim::dbcm_add_block(model, 0, "tbio96fs_wr", "stray");
    DBCM_CHIP chip(&model);
    U2B2_CONFIG config(BCM_SYMBOL(ZSYM::use(1, "tbio96fs_wr")), ZSYM::use(1, "tbio96fs_wr"), &model);
    config.create_hier_config(model.get_tree().get_branch(block));
    EXPECT_EQ(internal_error_of([&] { f.translator.set_unused_bank_iob_supply(&config, &chip); }), "bank_id >= 0");
    // Used, it is no error: its supply comes with its buffers.
    const CDB_ATOM_NODE* pad = f.design.add_atom(CDB_ATOM_IO_PAD_ENUM, "stray_pad");
    // The configuration is given just the atom's id, so it also needs the netlist in which that id
    // can be looked up before the step can see that the atom is a pad.
    config.add_atom(pad->get_id());
    config.set_netlist(&f.netlist);
    // Same configuration and chip as in the failing call; the added pad is the only difference.
    // The bank now counts as used, so the name that has no bank id no longer matters.
    EXPECT_EQ(internal_error_of([&] { f.translator.set_unused_bank_iob_supply(&config, &chip); }), "");
    EXPECT_TRUE(chip.is_empty());
}

// ---------------------------------------------------------------------------------------------
// Step 12: the receivers' DQS settings

TEST_F(TbIo96BankAttributesTest, ABidirectionalPadOfTheDqsStandardPassesItsBuffersSettingsToTheReceiver)
{
    // The pad is placed in the bottom tile's x1, register group 0, wrapper 1. The group gives
    // xiobuf_x2_0, and the wrapper number does not appear in the receiver's path.
    const std::string target = std::string("pio_0_0/") + k_bank + "tbio48tile_bot/x1/u1_2/x0/xiobuf_x2_0/xrx_x2/xrxinbuf_dqs";
    const std::string offset = target + " a_iob_hprx_offset_cal=A_IOB_HPRX_OFFSET_CAL_ON";
    const std::string ctle = target + " a_iob_hprx_ctle_en=A_IOB_HPRX_CTLE_ON";
    // The standard is set on the pad, while the two settings are set on its input buffer. The step
    // has to get from one atom to the other through the connection made below.
    struct ROW {
        const char* name;
        int standard;
        bool bidirectional;
        bool offset_cal;
        int ctle;   // -1: unset
        bool disabled;
        std::vector<std::string> expected;
    };
    // The expected CTLE line comes before the offset line because a_iob_hprx_ctle_en sorts first.
    // CTLE value 2 switches it on, while 1 or an unset field writes nothing, and so does offset
    // calibration when false: there are no explicit OFF lines. The last three rows keep both
    // settings on and remove one condition at a time.
    const ROW rows[] = {
        {"both settings", 122, true, true, 2, false, {ctle, offset}},
        {"offset calibration only", 122, true, true, 1, false, {offset}},
        {"CTLE only", 122, true, false, 2, false, {ctle}},
        {"neither", 122, true, false, -1, false, {}},
        {"another standard", 121, true, true, 2, false, {}},
        {"an input-only pad", 122, false, true, 2, false, {}},
        {"the disable key", 122, true, true, 2, true, {}},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        FIXTURE f;
        if (row.disabled)
            sim::settings_set("disable_xrxinbuf_dqs_setting", "on");
        CDB_ATOM_NODE* pad = f.atom(CDB_ATOM_IO_PAD_ENUM, BLC::gpio_register(false, 1, 0, 1, "PAD"));
        CDB_ATOM_NODE* ibuf = f.atom(CDB_ATOM_IO_IBUF_ENUM,
                                     "X0/TBIO96_CORE_INST/TBIO48TILE_BOT/X1__U1_0__X0__IOEREG_TOP_0___GPIO_WRAPPER_1");
        // This connection is made in every row, since it is how the pad's input buffer is found.
        // An input-only pad still has its buffer and is passed over just for lacking a driver.
        f.design.connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
        // An output buffer driving the pad is what makes it bidirectional; leaving it out turns
        // the same pad into an input.
        if (row.bidirectional) {
            CDB_ATOM_NODE* obuf = f.atom(CDB_ATOM_IO_OBUF_ENUM, BLC::io_buffer(false, 1, 0, 0));
            f.design.connect(obuf, DB_OPORT_BUF_OUT, 0, pad, DB_IPORT_PAD_IN, 0);
        }
        ASSERT_TRUE(cga_current_interface()->set_enum_data(pad, k_io_standard, row.standard));
        // The offset flag is written even when false, whereas the CTLE field is left unset for -1.
        // The "neither" row thus covers an explicit off and a missing value together.
        ASSERT_TRUE(cga_current_interface()->set_bool_data(ibuf, k_offset_cal, row.offset_cal));
        if (row.ctle >= 0) {
            ASSERT_TRUE(cga_current_interface()->set_enum_data(ibuf, k_ctle, row.ctle));
        }
        f.run(&TRANSLATOR::set_xrxinbuf_dqs_attributes);
        f.run(&TRANSLATOR::set_xrxinbuf_dqs_attributes, "esram_0");
        EXPECT_EQ(f.all(), row.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// The stand-in: bidirectional pads and a pad's input buffer

TEST_F(TbIo96BankAttributesTest, APadIsBidirectionalWhenItFeedsAnInputBufferAndAnOutputBufferDrivesIt)
{
    // The row names the connections to make and the two answers expected. The second flag has an
    // effect only when the first is set, because the loop below does not start without it.
    struct ROW {
        const char* name;
        bool ibufs;   // the pad feeds input buffers (two when both is set)
        bool both;
        bool obuf;
        bool bidir;
        bool ambiguous;
    };
    const ROW rows[] = {
        {"input and output", true, false, true, true, false},
        {"input only", true, false, false, false, false},
        {"output only", false, false, true, false, false},
        {"two input buffers", true, true, true, true, true},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        sim::netlist_builder design;
        CDB_ATOM_NODE* pad = design.add_atom(CDB_ATOM_IO_PAD_ENUM, "pad");
        // Stays null when the pad feeds no input buffer, and is then itself the expected result of
        // the lookup.
        CDB_ATOM_NODE* first = nullptr;
        // Makes zero, one or two input buffers on the same pad output. The first one created is
        // remembered because the lookup must return it even when a second makes the answer
        // ambiguous.
        for (int i = 0; row.ibufs && i < (row.both ? 2 : 1); ++i) {
            CDB_ATOM_NODE* ibuf = design.add_atom(CDB_ATOM_IO_IBUF_ENUM, "ibuf" + std::to_string(i));
            design.connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
            first = first ? first : ibuf;
        }
        // The output buffer exists in every row and only its connection varies, so a pad is told
        // apart by what drives it and not by which atoms the design contains.
        CDB_ATOM_NODE* obuf = design.add_atom(CDB_ATOM_IO_OBUF_ENUM, "obuf");
        if (row.obuf)
            design.connect(obuf, DB_OPORT_BUF_OUT, 0, pad, DB_IPORT_PAD_IN, 0);
        EXPECT_EQ(pad->is_bidir(), row.bidir);
        EXPECT_FALSE(obuf->is_bidir());
        // The flag starts with the opposite of the expected answer. It can pass only if the call
        // writes it, both when there are two buffers and when there are none or one.
        bool flag = !row.ambiguous;
        EXPECT_EQ(CUT_ATOM_IO::get_input_buffer(pad, &flag), first);
        EXPECT_EQ(flag, row.ambiguous);
        // The flag is optional: with a null pointer the same buffer is returned and the ambiguity
        // is simply not reported.
        EXPECT_EQ(CUT_ATOM_IO::get_input_buffer(pad, nullptr), first);
        // Only a pad has an input buffer.
        EXPECT_EQ(CUT_ATOM_IO::get_input_buffer(obuf, nullptr), nullptr);
        // Guards the output-only row, where there is no input buffer to ask. Being connected to a
        // bidirectional pad does not make the buffer bidirectional.
        if (first) {
            EXPECT_FALSE(first->is_bidir());
        }
    }
    // A null atom is accepted and answered with null, so a caller may pass on a lookup that found
    // no pad.
    EXPECT_EQ(CUT_ATOM_IO::get_input_buffer(nullptr, nullptr), nullptr);
}

} // namespace
