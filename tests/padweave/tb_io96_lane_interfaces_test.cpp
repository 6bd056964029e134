// The TB IO96 translator's lane-interface steps: the UFI that serves a lane, the core interface
// its data path reaches in the routing graph, the lane multiplexers' interface selects and the
// periphery-to-core selects; and the memory-interface steps: the HPS EMIF test, the UFI PHY-clock select of
// the bank "pio_1_3", the fixed UFI selects of the hard processor's memory interface, the sharing
// of a bank with it, and the eSRAM's channel power modes.
#include <u2b2_ioss_tb_io96_translator_module.h>
#include <u2b2_ioss_zsym_auto.h>

#include <cdb/cdb_atom_netlist_edit.h>
#include <cdb/cdb_atom_node.h>
#include <cga/cga_interface.h>
#include <dbcm/dbcm_chip.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <gen/host_header_tag.h>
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

// Defined outside the unnamed namespace to give it external linkage; inside, code in other units
// could not link to it.
const char* host_header_error_tag() { return "TEST_PADWEAVE"; }

namespace {

using TRANSLATOR = U2B2_TB_IO96_TRANSLATOR_MODULE;
using BCM_SYMBOL = TRANSLATOR::BCM_SYMBOL;
namespace GROUP = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms;
namespace BLC = sim::tb_io96_blc;
using STEP = void (TRANSLATOR::*)(U2B2_CONFIG*, DBCM_CHIP*);

// Field of a tile controller that decides whether a bank serves the HPS EMIF: the value 0 does, 1
// and an unset field do not.
constexpr CGA_ENUM_DATA_ENUM k_tile_ctrl_mode = CGA_ENUM_DATA_ENUM(1691);
// Field of a PHY clock atom. Its value n is expected again in the written select, as
// UFI_PHY_CLK_SEL_PHY_CLKn.
constexpr CGA_ENUM_DATA_ENUM k_phy_clk_sel = CGA_ENUM_DATA_ENUM(1470);

// FIFO pointer that a PHY clock in the bottom tile normally selects for; k_p1 belongs to the top
// tile. With two bottom clocks the two steps differ: on "pio_1_3" the second goes to p1, in the
// sharing step both write p0.
const std::string k_p0 = "x0/tbio96core_intf_fs_inst/fifo_ptr_p0";
const std::string k_p1 = "x0/tbio96core_intf_fs_inst/fifo_ptr_p1";

// Two rows of four banks, so that "pio_1_3" is there.
struct FIXTURE : TB_TRANSLATOR_BENCH {
    // The revision B trait turns off both "pio_1_3" steps, as the rows with revb show; the layout
    // of the banks stays the same.
    explicit FIXTURE(bool revb = false)
        : TB_TRANSLATOR_BENCH(sim::tb_io96_params{
              .traits = revb ? std::set<int>{sim::tb_trait_revision_b} : std::set<int>{}, .rows = 2, .banks_per_row = 4})
    {
    }
};

using TbIo96MemoryInterfaceTest = TB_TRANSLATOR_TEST;

// A tile controller (mode, or none at -1) and PHY clocks (tile, select value) of a bank.
struct TILE_CTRL {
    bool top;
    int mode;   // -1: the field is not set
};
struct PHYCLK {
    bool top;
    int select;
};

// Creates the atoms in list order, controllers before clocks, so the order of a row's clocks is
// also their id order. The steps tested here depend on it: the later clock gets the other pointer
// or overwrites the earlier value.
void add_bank_atoms(FIXTURE& f, const std::string& instance, const std::vector<TILE_CTRL>& tile_ctrls,
                    const std::vector<PHYCLK>& phyclks)
{
    for (const TILE_CTRL& t : tile_ctrls) {
        CDB_ATOM_NODE* a = f.atom(CDB_ATOM_TILE_CTRL_ENUM, BLC::tile_ctrl(t.top), instance);
        // At -1 the field is left unset, which is not the same as 0: a controller without a mode
        // does not make an HPS EMIF bank.
        if (t.mode >= 0) {
            // A failed assertion leaves this helper only; the calling test goes on with the atoms
            // made so far.
            ASSERT_TRUE(cga_current_interface()->set_enum_data(a, k_tile_ctrl_mode, t.mode));
        }
    }
    for (const PHYCLK& p : phyclks) {
        CDB_ATOM_NODE* a = f.atom(CDB_ATOM_IO48_PHYCLK_ENUM, BLC::phyclk(p.top), instance);
        ASSERT_TRUE(cga_current_interface()->set_enum_data(a, k_phy_clk_sel, p.select));
    }
}

// The six fixed selects of one UFI: clock 1 and the delay-FIFO output register, for pin 1 and for
// the read and write parts. They do not depend on any atom's values, only on whether the bank
// qualifies.
std::vector<std::string> pfden_lines(const std::string& instance)
{
    const std::string ufi = instance + "/x0/tbio96core_intf_fs_inst/intf_lab4_6/xufi_18bits_5/xufi_2bits_2";
    return {ufi + " a_pin1_ufi_clk_sel=PIN1_UFI_SEL_CLK1",
            ufi + " a_pin1_ufi_mode=PIN1_UFI_USE_DELAY_FIFO_OUT_REG",
            ufi + "/xufi_read_1 a_rb_ufi_clk_sel=SEL_CLK1",
            ufi + "/xufi_read_1 a_rb_ufi_mode_sel=DELAY_FIFO_OUT_REG",
            ufi + "/xufi_write_1 a_rb_ufi_clk_sel=SEL_CLK1",
            ufi + "/xufi_write_1 a_rb_ufi_mode_sel=DELAY_FIFO_OUT_REG"};
}

std::string sel_line(const std::string& instance, const std::string& fifo, int select)
{
    // For "pio_1_3", k_p1 and 2 this gives "pio_1_3/x0/tbio96core_intf_fs_inst/fifo_ptr_p1
    // a_rb_ufi_phy_clk_sel=UFI_PHY_CLK_SEL_PHY_CLK2".
    return instance + "/" + fifo + " a_rb_ufi_phy_clk_sel=UFI_PHY_CLK_SEL_PHY_CLK" + std::to_string(select);
}

// ---------------------------------------------------------------------------------------------
// The HPS EMIF test

TEST_F(TbIo96MemoryInterfaceTest, ABankServesTheHpsEmifWhenSomeTileControllerHasModeZero)
{
    struct ROW {
        const char* name;
        std::vector<TILE_CTRL> tile_ctrls;
        bool expected;
    };
    const ROW rows[] = {
        {"no atoms", {}, false},
        {"mode 0", {{false, 0}}, true},
        {"mode 1", {{true, 1}}, false},
        {"no mode", {{true, -1}}, false},
        // All atoms are visited: a later mode-0 controller counts.
        {"mode 1 then mode 0", {{true, 1}, {false, 0}}, true},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        FIXTURE f;
        add_bank_atoms(f, "pio_0_0", row.tile_ctrls, {});
        EXPECT_EQ(TRANSLATOR::is_hps_emif(f.config("pio_0_0")), row.expected);
    }
    // Mode 0 on an atom that is no tile controller is no HPS EMIF.
    FIXTURE f;
    // The same field with the same value on an atom of another type shows that the type is tested
    // too, not just the field.
    CDB_ATOM_NODE* cpa = f.atom(CDB_ATOM_CPA_ENUM, BLC::cpa(false), "pio_0_0");
    ASSERT_TRUE(cga_current_interface()->set_enum_data(cpa, k_tile_ctrl_mode, 0));
    EXPECT_FALSE(TRANSLATOR::is_hps_emif(f.config("pio_0_0")));
}

// ---------------------------------------------------------------------------------------------
// Steps 14 and 23 on "pio_1_3"

TEST_F(TbIo96MemoryInterfaceTest, PioOneThreeGetsTheHpsEmifSelectsOrItsPhyClocksSelects)
{
    struct ROW {
        const char* name;
        const char* instance;
        // With revision B neither step writes anything, even on "pio_1_3".
        bool revb;
        bool undo;
        std::vector<TILE_CTRL> tile_ctrls;
        std::vector<PHYCLK> phyclks;
        // Whether the six fixed selects are expected. No row has both these and PHY-clock selects,
        // because a mode 0 controller turns the PHY-clock step off.
        bool pfden;
        std::vector<std::pair<std::string, int>> selects;   // FIFO pointer, select value
    };
    // The first row has a top PHY clock with value 2 and still expects no select for it, since its
    // controller has mode 0. The second differs in the mode alone and expects p1 to get 2.
    const ROW rows[] = {
        {"HPS EMIF", "pio_1_3", false, false, {{false, 0}}, {{true, 2}}, true, {}},
        {"another mode, one top PHY clock", "pio_1_3", false, false, {{false, 1}}, {{true, 2}}, false, {{k_p1, 2}}},
        {"one bottom PHY clock", "pio_1_3", false, false, {}, {{false, 3}}, false, {{k_p0, 3}}},
        {"no PHY clock", "pio_1_3", false, false, {{false, 1}}, {}, false, {}},
        // Two bottom clocks go in id order to p0 and p1; a top first clock sends the second to p0.
        {"two bottom PHY clocks", "pio_1_3", false, false, {}, {{false, 1}, {false, 3}}, false, {{k_p0, 1}, {k_p1, 3}}},
        {"top then bottom", "pio_1_3", false, false, {}, {{true, 0}, {false, 1}}, false, {{k_p0, 1}, {k_p1, 0}}},
        {"bottom then top", "pio_1_3", false, false, {}, {{false, 0}, {true, 1}}, false, {{k_p0, 0}, {k_p1, 1}}},
        {"another bank, HPS EMIF", "pio_1_2", false, false, {{false, 0}}, {{true, 2}}, false, {}},
        {"another bank, PHY clock", "pio_1_2", false, false, {}, {{true, 2}}, false, {}},
        {"revision B, HPS EMIF", "pio_1_3", true, false, {{false, 0}}, {}, false, {}},
        {"revision B, PHY clock", "pio_1_3", true, false, {}, {{true, 2}}, false, {}},
        // The undo key stops only the PHY-clock select.
        {"undo key, PHY clock", "pio_1_3", false, true, {}, {{true, 2}}, false, {}},
        {"undo key, HPS EMIF", "pio_1_3", false, true, {{false, 0}}, {}, true, {}},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        FIXTURE f(row.revb);
        // The key has to be set before the steps run, because it changes what the first of them
        // does.
        if (row.undo)
            sim::settings_set("undo_emif_timing_change_on_tile_3D", "on");
        add_bank_atoms(f, row.instance, row.tile_ctrls, row.phyclks);
        // Both steps run in every row, also where just one should write, so the comparison below
        // shows that the other stays quiet.
        f.run(&TRANSLATOR::set_io48_phyclk_ufi_sel_hack, row.instance);
        f.run(&TRANSLATOR::populate_hps_emif_pfden, row.instance);
        std::vector<std::string> expected = row.pfden ? pfden_lines(row.instance) : std::vector<std::string>{};
        for (const auto& [fifo, select] : row.selects)
            expected.push_back(sel_line(row.instance, fifo, select));
        std::sort(expected.begin(), expected.end());
        // f.all() is compared as a whole, so a select on another path or an extra attribute fails
        // the row too.
        EXPECT_EQ(f.all(), expected);
    }
}

// There are two FIFO pointers, so a third clock would have nowhere to go. The step stops with an
// internal error and does not drop a clock.
TEST_F(TbIo96MemoryInterfaceTest, ThreePhyClocksInPioOneThreeAreAnInternalError)
{
    FIXTURE f;
    add_bank_atoms(f, "pio_1_3", {}, {{true, 0}, {false, 1}, {false, 2}});
    EXPECT_EQ(internal_error_of([&] { f.run(&TRANSLATOR::set_io48_phyclk_ufi_sel_hack, "pio_1_3"); }),
              "phyclks_in_an_io96.size() <= 2");
}

TEST_F(TbIo96MemoryInterfaceTest, TheHpsEmifSelectsNameAMissingSubConfiguration)
{
    // A "pio_1_3" block whose tree lacks the UFI site: the path is named, not followed into a crash.
    FIXTURE f;
    // Declared before the chip and the configuration that are given its address, so that it is
    // destroyed after them.
    DBCM_DEVICE model(ZSYM::use(1, "die"));
    const int block = sim::dbcm_add_block(model, 0, "tbio96fs_wr", "pio_1_3");
    // The path ends one level above the UFI, so the lookup of "xufi_2bits_2" is the part that
    // fails.
    sim::dbcm_add_path(model, block, "x0/tbio96core_intf_fs_inst/intf_lab4_6/xufi_18bits_5");
    DBCM_CHIP chip(&model);
    U2B2_CONFIG* config = f.config("pio_1_3");
    U2B2_CONFIG bare(BCM_SYMBOL(ZSYM::use(1, "tbio96fs_wr")), ZSYM::use(1, "tbio96fs_wr"), &model);
    // The tree of sub-configurations has to exist before the step looks one up; it is built from
    // the small model, not from the fixture's device.
    bare.create_hier_config(model.get_tree().get_branch(block));
    // The netlist is borrowed from the fixture's configuration, so the atom added below can be
    // found by its id.
    bare.set_netlist(config->get_netlist());
    CDB_ATOM_NODE* t = f.design.add_atom(CDB_ATOM_TILE_CTRL_ENUM, "tile_ctrl");
    // Mode 0 is needed to get as far as the lookup; with another mode the step would have nothing
    // to write.
    ASSERT_TRUE(cga_current_interface()->set_enum_data(t, k_tile_ctrl_mode, 0));
    bare.add_atom(t->get_id());
    // Called on the translator directly, since f.run() goes by instance name and would not use
    // this hand-made configuration.
    EXPECT_EQ(internal_error_of([&] { f.translator.populate_hps_emif_pfden(&bare, &chip); }),
              "sub-configuration x0/tbio96core_intf_fs_inst/intf_lab4_6/xufi_18bits_5/xufi_2bits_2 != nullptr");
}

// ---------------------------------------------------------------------------------------------
// Step 15: LVDS and HPS EMIF sharing

TEST_F(TbIo96MemoryInterfaceTest, AnHpsEmifBankWithModeZeroControllersInOneTileGetsEachPhyClocksSelect)
{
    struct ROW {
        const char* name;
        const char* instance;
        std::vector<TILE_CTRL> tile_ctrls;
        std::vector<PHYCLK> phyclks;
        // The pointer follows the tile of the clock, not that of the controller: bottom gives p0,
        // top gives p1.
        std::vector<std::pair<std::string, int>> selects;
    };
    // Three conditions have to hold together: a controller with mode 0, all such controllers in
    // one tile, and exactly two PHY clocks. The rows break them one at a time and then expect no
    // select at all.
    const ROW rows[] = {
        {"controllers in the bottom tile", "pio_0_0", {{false, 0}}, {{true, 1}, {false, 2}}, {{k_p1, 1}, {k_p0, 2}}},
        {"controllers in the top tile", "pio_0_0", {{true, 0}}, {{false, 2}, {true, 1}}, {{k_p0, 2}, {k_p1, 1}}},
        // Only mode-0 controllers count towards the tiles.
        {"a mode-1 controller in the other tile", "pio_0_0", {{false, 0}, {true, 1}}, {{true, 1}, {false, 2}},
         {{k_p1, 1}, {k_p0, 2}}},
        {"controllers in both tiles", "pio_0_0", {{false, 0}, {true, 0}}, {{true, 1}, {false, 2}}, {}},
        {"no HPS EMIF", "pio_0_0", {{false, 1}}, {{true, 1}, {false, 2}}, {}},
        {"one PHY clock", "pio_0_0", {{false, 0}}, {{true, 1}}, {}},
        {"three PHY clocks", "pio_0_0", {{false, 0}}, {{true, 1}, {false, 2}, {false, 3}}, {}},
        // Both in one tile write the same FIFO pointer: the higher id's value stays.
        {"two PHY clocks in the bottom tile", "pio_0_0", {{false, 0}}, {{false, 1}, {false, 3}}, {{k_p0, 3}}},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        FIXTURE f;
        add_bank_atoms(f, row.instance, row.tile_ctrls, row.phyclks);
        f.run(&TRANSLATOR::set_io96_sharing_between_lvds_emif_and_hps_emif, row.instance);
        std::vector<std::string> expected;
        for (const auto& [fifo, select] : row.selects)
            expected.push_back(sel_line(row.instance, fifo, select));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(f.all(), expected);
    }
    // The eSRAM and CIOPIO blocks are left alone.
    FIXTURE f;
    // These blocks are not banks, so the step must return without an error and without writing.
    f.run(&TRANSLATOR::set_io96_sharing_between_lvds_emif_and_hps_emif, "esram_0");
    f.run(&TRANSLATOR::set_io96_sharing_between_lvds_emif_and_hps_emif, "ciopio_0");
    EXPECT_TRUE(f.all().empty());
}

TEST_F(TbIo96MemoryInterfaceTest, AControllerOutsideBothTilesIsAnInternalError)
{
    FIXTURE f;
    // Two clocks meet the count the step asks for, so the controller's location is the only
    // unusual thing about this bank.
    add_bank_atoms(f, "pio_0_0", {}, {{true, 1}, {false, 2}});
    // The path lies in neither 48-pin tile, so the controller cannot be counted for one side or
    // the other.
    CDB_ATOM_NODE* t = f.atom(CDB_ATOM_TILE_CTRL_ENUM, BLC::iossm(), "pio_0_0");
    ASSERT_TRUE(cga_current_interface()->set_enum_data(t, k_tile_ctrl_mode, 0));
    const std::string error =
        internal_error_of([&] { f.run(&TRANSLATOR::set_io96_sharing_between_lvds_emif_and_hps_emif, "pio_0_0"); });
    // The message ends with the atom's path inside the bank, without the instance name.
    EXPECT_EQ(error, "Cannot determine whether this atom is in IO48TOP or IO48BOT x0/tbio96_core_inst/iossm_inst");
}

// ---------------------------------------------------------------------------------------------
// Step 19: eSRAM power

TEST_F(TbIo96MemoryInterfaceTest, TheEsramChannelsArePoweredByTheirEnableInputs)
{
    // States of a channel's enable input. absent removes the terminal itself, while open keeps it
    // without a driver; both must leave the channel down.
    enum class IN { absent, open, driven, vcc, gnd };
    struct ROW {
        const char* name;
        // False leaves the configuration without atoms. The block is then powered down as a whole,
        // and no channel attribute is written.
        bool atom;
        std::vector<IN> channels;   // 0, 2, 4, 6
        std::vector<std::string> expected;   // attribute=value below esram_0, sorted
    };
    // Indexed by position, so all_down[1] is the line for channel 2.
    const std::vector<std::string> all_down = {"powermode_dc_ch0=POWERDOWN_CH0", "powermode_dc_ch2=POWERDOWN_CH2",
                                               "powermode_dc_ch4=POWERDOWN_CH4", "powermode_dc_ch6=POWERDOWN_CH6"};
    // Rows list their lines in channel order, but "powerdown_mode" sorts before "powermode_", so
    // the order has to be put right before comparing.
    const auto with = [&](std::vector<std::string> lines) {
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    // A channel is enabled when its input is driven or tied to 1. One enabled channel is enough
    // for powerdown_mode=FALSE: with channel 2 driven, the other three are down and the block
    // stays up.
    const ROW rows[] = {
        {"no atoms", false, {}, {"powerdown_mode=TRUE"}},
        {"all open", true, {IN::open, IN::open, IN::open, IN::open},
         with({all_down[0], all_down[1], all_down[2], all_down[3], "powerdown_mode=TRUE"})},
        {"channel 2 driven", true, {IN::open, IN::driven, IN::open, IN::open},
         with({all_down[0], "powermode_dc_ch2=DC_CH2_ENABLED", all_down[2], all_down[3], "powerdown_mode=FALSE"})},
        {"channel 6 driven, channel 0 removed", true, {IN::absent, IN::open, IN::open, IN::driven},
         with({all_down[0], all_down[1], all_down[2], "powermode_dc_ch6=DC_CH6_ENABLED", "powerdown_mode=FALSE"})},
        // The block's mode follows its channels: a channel tied to 1 is enabled and keeps the block
        // up, one tied to 0 is down and lets the block go down.
        {"channel 0 tied to 1", true, {IN::vcc, IN::open, IN::open, IN::open},
         with({"powermode_dc_ch0=DC_CH0_ENABLED", all_down[1], all_down[2], all_down[3], "powerdown_mode=FALSE"})},
        {"channel 4 tied to 0", true, {IN::open, IN::open, IN::gnd, IN::open},
         with({all_down[0], all_down[1], all_down[2], all_down[3], "powerdown_mode=TRUE"})},
    };
    // In channel order, eight apart: index 1 is 5761 for channel 2, and index 3 is 5777 for
    // channel 6. It must stay in step with the channels of a row.
    const DB_INPUT_PORT_TYPE inputs[] = {DB_INPUT_PORT_TYPE(5753), DB_INPUT_PORT_TYPE(5761), DB_INPUT_PORT_TYPE(5769),
                                         DB_INPUT_PORT_TYPE(5777)};
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        FIXTURE f;
        if (row.atom) {
            CDB_ATOM_NODE* esram = f.atom(CDB_ATOM_ESRAM_ENUM, "", "esram_0");
            // Not placed and not part of the eSRAM configuration; it serves as the source for a
            // driven channel.
            CDB_ATOM_NODE* driver = f.design.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "driver");
            for (size_t c = 0; c < row.channels.size(); ++c) {
                switch (row.channels[c]) {
                case IN::absent: f.design.remove_input(esram, inputs[c], 0); break;
                case IN::open: break;
                case IN::driven: f.design.connect(driver, DB_OPORT_COMBOUT, 0, esram, inputs[c], 0); break;
                case IN::vcc: f.design.tie_off(esram, inputs[c], 0, CDB_TIE_OFF_VCC); break;
                case IN::gnd: f.design.tie_off(esram, inputs[c], 0, CDB_TIE_OFF_GND); break;
                }
            }
        }
        f.run(&TRANSLATOR::populate_special_attribute_from_esram, "esram_0");
        // The banks and the CIOPIO block are no eSRAM.
        f.run(&TRANSLATOR::populate_special_attribute_from_esram, "pio_0_0");
        // Checked by the same comparison below: an attribute written on either block would appear
        // in f.all() beside the "esram_0" lines.
        f.run(&TRANSLATOR::populate_special_attribute_from_esram, "ciopio_0");
        std::vector<std::string> expected;
        for (const std::string& line : row.expected)
            expected.push_back("esram_0 " + line);
        EXPECT_EQ(f.all(), expected);
    }
    // A configuration whose atoms hold no eSRAM atom gets nothing.
    FIXTURE f;
    // Unlike the row without atoms, this configuration has one, but of another type. Then not even
    // the block's powerdown_mode is written.
    f.atom(CDB_ATOM_LCELL_COMB_ENUM, "", "esram_0");
    f.run(&TRANSLATOR::populate_special_attribute_from_esram, "esram_0");
    EXPECT_TRUE(f.all().empty());
}

// ---------------------------------------------------------------------------------------------
// Steps 13 and 16: lanes, their UFIs and the core interfaces

// A UFI of its own place block whose data port reaches, n hops away, a core-interface element
// whose block-level port is named port.
struct UFI_ROUTE {
    // The placed atom and its block; the block id is kept because the error for an unreachable
    // interface ends with it.
    CDB_ATOM_NODE* ufi;
    uint32_t block;
};

// The mode sets the direction of the search. At 0 it follows the fan-out of output 4207 to an
// interface input; otherwise it goes back through the fan-in of input 14561 to an interface
// output. The instance is the bank whose placement group the atom joins. hops must be at least 1,
// or the two ends stay unconnected.
UFI_ROUTE add_ufi(FIXTURE& f, const std::string& instance, int mode, unsigned hops, const std::string& port)
{
    // Counts across all tests of the process, so a second UFI in one device does not reuse a block
    // name.
    static int serial = 0;
    const int impl = f.device.add_implementation(
        {1, {{sim::port_direction::input, 14561, 1}, {sim::port_direction::output, 4207, 1}}});
    const int target_impl = f.device.add_implementation(
        {1, {{sim::port_direction::input, 30500, 1}, {sim::port_direction::output, 30501, 1}}});
    const std::string name = "ufi_block_" + std::to_string(serial++);
    const uint32_t block = f.device.add_block({.element = DEV_ELEMENT_IO96, .name = name, .implementation = impl});
    const uint32_t target = f.device.add_block({.element = DEV_ELEMENT_IO96, .name = name + "_if", .implementation = target_impl});
    const bool fanin = mode != 0;
    uint32_t at = fanin ? f.device.add_port_re(block, sim::port_direction::input, 14561, 0, DEV_ELEMENT_IO96_RE)
                        : f.device.add_port_re(block, sim::port_direction::output, 4207, 0, DEV_ELEMENT_IO96_RE);
    const uint32_t end = fanin ? f.device.add_port_re(target, sim::port_direction::output, 30501, 0,
                                                      DEV_ELEMENT_IO96CORE_INTF_FS_RE)
                               : f.device.add_port_re(target, sim::port_direction::input, 30500, 0,
                                                      DEV_ELEMENT_IO96CORE_INTF_FS_RE);
    // The interface is read from this port name on the far element, not from the UFI or its block.
    f.device.set_blc_port(end, port);
    // The last hop lands on the interface element and the others on new wires. One hop is a direct
    // edge; three hops pass two wires.
    for (unsigned hop = 1; hop <= hops; ++hop) {
        const uint32_t next = hop == hops ? end : f.device.add_wire(DEV_ELEMENT_IO96_RE);
        // The walk moves away from the UFI either way, but for fan-in the edges have to point
        // towards it.
        if (fanin)
            f.device.connect(next, at);
        else
            f.device.connect(at, next);
        at = next;
    }
    CDB_ATOM_NODE* ufi = f.atom(CDB_ATOM_UFI_ENUM, BLC::ufi(0, 0, 0, 0), instance);
    // Replaces the placement that f.atom() gave: the path stays, while the block becomes the one
    // with the route, from which the search starts.
    sim::set_atom_placement(ufi->get_id(), f.device.instance(instance).group, block, BLC::ufi(0, 0, 0, 0));
    if (mode != 0) {
        // This function returns a value, so the check must be an EXPECT; a fatal assertion
        // compiles only in a function returning void.
        EXPECT_TRUE(cga_current_interface()->set_enum_data(ufi, CGA_ENUM_DATA_ENUM(1814), mode));
    }
    return {ufi, block};
}

// Continues with "bot" or "top" for the tile, then with the lane's or the tile's own multiplexer.
const std::string k_lane_mux = "pio_0_0/x0/tbio96_core_inst/tbio96_vio_sig_mux_";

// The routing graph loaded, as after fitting.
void load_route() { DMGR_UTILITY::get_current_device()->get_die_info()->load_part(DEV_DIE_PART_ROUTE, ""); }

// A lane can be tied to one UFI on its input side and another on its output side. The one driving
// it wins, which matters because the two may reach different interfaces.
TEST_F(TbIo96MemoryInterfaceTest, ALaneTakesTheUfiThatDrivesItBeforeTheOneItDrives)
{
    FIXTURE f;
    // Lanes count from 1 in the placement and from 0 in the multiplexers: the top lane x3 is
    // expected at "top/lane2_sig_mux".
    CDB_ATOM_NODE* lane = f.atom(CDB_ATOM_IO_12_LANE_ENUM, BLC::lane(true, 3), "pio_0_0");
    const UFI_ROUTE driver = add_ufi(f, "pio_0_0", 0, 1, "if0_data");
    const UFI_ROUTE sink = add_ufi(f, "pio_0_0", 1, 1, "if1_data");
    f.design.connect(driver.ufi, DB_OPORT_UFI_DATA_OUT, 0, lane, DB_INPUT_PORT_TYPE(14245), 0);
    // This UFI is connected behind the lane and must not be chosen while a driving one exists.
    f.design.connect(lane, DB_OUTPUT_PORT_TYPE(14822), 0, sink.ufi, DB_IPORT_UFI_DATA_IN, 0);
    EXPECT_EQ(TRANSLATOR::get_per_interface_ufi_atom_from_lane_atom(lane), driver.ufi);

    // 14236 from a non-UFI, 14237 from a UFI: that UFI.
    CDB_ATOM_NODE* other = f.atom(CDB_ATOM_IO_12_LANE_ENUM, BLC::lane(false, 1), "pio_0_0");
    CDB_ATOM_NODE* lcell = f.design.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "lcell");
    // A driver that is no UFI must be passed over so that the search goes on to the next input.
    f.design.connect(lcell, DB_OPORT_COMBOUT, 0, other, DB_INPUT_PORT_TYPE(14236), 0);
    f.design.connect(sink.ufi, DB_OPORT_UFI_DATA_OUT, 0, other, DB_INPUT_PORT_TYPE(14237), 0);
    EXPECT_EQ(TRANSLATOR::get_per_interface_ufi_atom_from_lane_atom(other), sink.ufi);

    // The step: the top lane at x3 on interface 0; the other lane's UFI reaches interface 1.
    load_route();
    // Run after the routing graph is loaded, since the step walks from each chosen UFI to its
    // interface element.
    f.run(&TRANSLATOR::set_ddr_lane_interface, "pio_0_0");
    // The second UFI gives interface 1 because its route ends at "if1_data"; that it also receives
    // from the first lane does not matter.
    EXPECT_EQ(f.all(), (std::vector<std::string>{
                           k_lane_mux + "bot/lane0_sig_mux/u_tbio96_lane_sig_mux_submux a_rb_if_sel=SEL_IF1",
                           k_lane_mux + "top/lane2_sig_mux/u_tbio96_lane_sig_mux_submux a_rb_if_sel=SEL_IF0"}));
}

// A lane without a UFI is allowed: the steps leave a debug text and write nothing, and no internal
// error is raised.
TEST_F(TbIo96MemoryInterfaceTest, ALaneWithoutUfiGetsTheDebugTextAndNoSelect)
{
    FIXTURE f;
    f.atom(CDB_ATOM_IO_12_LANE_ENUM, BLC::lane(false, 2), "pio_0_0");
    sim::initialize_messages();
    // Level 2 has to be on while the steps run, or the text would not be recorded and the
    // comparison would fail.
    sim::debug_enable("U2B2_IOSS", 2);
    f.run(&TRANSLATOR::set_ddr_lane_interface, "pio_0_0");
    f.run(&TRANSLATOR::set_vio_sig_mux_p2c_sel, "pio_0_0");
    sim::debug_disable_all();
    EXPECT_TRUE(f.all().empty());
    std::vector<std::string> texts;
    for (const sim::debug_line& line : sim::journal().debug)
        if (line.tag == "U2B2_IOSS" && line.level == 2)
            texts.push_back(line.text);
    // One text is expected for the two steps together, so a second copy would fail the test.
    EXPECT_EQ(texts, (std::vector<std::string>{"Could not find a per interface ufi from lane:'a0'"}));
}

// The search covers twenty hops inclusive: twenty succeed in both directions and twenty-one end in
// an internal error.
TEST_F(TbIo96MemoryInterfaceTest, TheCoreInterfaceIsFoundWithinTwentyHopsAndNamedByIfZeroAsWritten)
{
    struct ROW {
        const char* name;
        int mode;
        unsigned hops;
        const char* port;
        const char* expected;   // the select, or the internal error
    };
    // The upper-case row shows that the test for interface 0 distinguishes case: "IF0_DATA" does
    // not count as "if0" and so falls to SEL_IF1.
    const ROW rows[] = {
        {"fan-out, one hop", 0, 1, "if0_data", "SEL_IF0"},
        {"fan-in, twenty hops", 1, 20, "if1_data", "SEL_IF1"},
        {"fan-out, twenty hops", 0, 20, "if0_data", "SEL_IF0"},
        {"upper case", 0, 2, "IF0_DATA", "SEL_IF1"},
        {"fan-out, twenty-one hops", 0, 21, "if0_data", "Could not get the gid for DEV_ELEMENT_IO96CORE_INTF_FS_RE for ufi:'"},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        FIXTURE f;
        CDB_ATOM_NODE* lane = f.atom(CDB_ATOM_IO_12_LANE_ENUM, BLC::lane(true, 3), "pio_0_0");
        const UFI_ROUTE u = add_ufi(f, "pio_0_0", row.mode, row.hops, row.port);
        // The UFI drives the lane in all rows, also for fan-in, so the direction of the walk comes
        // from the UFI's mode and not from this connection.
        f.design.connect(u.ufi, DB_OPORT_UFI_DATA_OUT, 0, lane, DB_INPUT_PORT_TYPE(14236), 0);
        load_route();
        const std::string error = internal_error_of([&] { f.run(&TRANSLATOR::set_ddr_lane_interface, "pio_0_0"); });
        // Rows for an error are told apart by the start of their text; the block id is appended,
        // as it is known only after the UFI has been added.
        if (std::string(row.expected).rfind("Could not", 0) == 0) {
            EXPECT_EQ(error, std::string(row.expected) + std::to_string(u.block) + "'");
            // The failing step must not leave a select behind.
            EXPECT_TRUE(f.all().empty());
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(f.all(), (std::vector<std::string>{
                                   k_lane_mux + "top/lane2_sig_mux/u_tbio96_lane_sig_mux_submux a_rb_if_sel=" +
                                   row.expected}));
        }
    }
}

TEST_F(TbIo96MemoryInterfaceTest, AReconvergentRouteIsWalkedOncePerElement)
{
    // Ten diamonds in a row: 2^10 paths to the element 20 hops away, each element reached once.
    FIXTURE f;
    const int impl = f.device.add_implementation({1, {{sim::port_direction::output, 4207, 1}}});
    const int target_impl = f.device.add_implementation({1, {{sim::port_direction::input, 30500, 1}}});
    const uint32_t block = f.device.add_block({.element = DEV_ELEMENT_IO96, .name = "diamonds", .implementation = impl});
    const uint32_t target = f.device.add_block({.element = DEV_ELEMENT_IO96, .name = "diamonds_if", .implementation = target_impl});
    uint32_t at = f.device.add_port_re(block, sim::port_direction::output, 4207, 0, DEV_ELEMENT_IO96_RE);
    // Each diamond adds two hops, so ten of them put the interface element exactly at the limit of
    // twenty. A walk that followed paths instead of elements would come to it 1024 times.
    for (int d = 0; d < 10; ++d) {
        const uint32_t a = f.device.add_wire(DEV_ELEMENT_IO96_RE);
        const uint32_t b = f.device.add_wire(DEV_ELEMENT_IO96_RE);
        // The last join is the interface element itself, so after the loop "at" is the element
        // that gets the port name.
        const uint32_t join = d == 9 ? f.device.add_port_re(target, sim::port_direction::input, 30500, 0,
                                                            DEV_ELEMENT_IO96CORE_INTF_FS_RE)
                                     : f.device.add_wire(DEV_ELEMENT_IO96_RE);
        f.device.connect(at, a);
        f.device.connect(at, b);
        f.device.connect(a, join);
        f.device.connect(b, join);
        at = join;
    }
    f.device.set_blc_port(at, "if1_data");
    CDB_ATOM_NODE* lane = f.atom(CDB_ATOM_IO_12_LANE_ENUM, BLC::lane(false, 4), "pio_0_0");
    // No mode is set, which selects the fan-out search from output 4207.
    CDB_ATOM_NODE* ufi = f.atom(CDB_ATOM_UFI_ENUM, BLC::ufi(0, 0, 0, 0), "pio_0_0");
    sim::set_atom_placement(ufi->get_id(), f.device.instance("pio_0_0").group, block, BLC::ufi(0, 0, 0, 0));
    f.design.connect(ufi, DB_OPORT_UFI_DATA_OUT, 0, lane, DB_INPUT_PORT_TYPE(14236), 0);
    load_route();
    f.run(&TRANSLATOR::set_ddr_lane_interface, "pio_0_0");
    EXPECT_EQ(f.all(), (std::vector<std::string>{
                           k_lane_mux + "bot/lane3_sig_mux/u_tbio96_lane_sig_mux_submux a_rb_if_sel=SEL_IF1"}));
}

// Two selects belong together: the lane's own tile picks the lane, and the bottom tile's
// multiplexer picks the tile for the interface.
TEST_F(TbIo96MemoryInterfaceTest, ALaneDrivingAUfiSelectsItsLaneAndTileForTheInterface)
{
    struct ROW {
        const char* name;
        bool top;
        unsigned lane;
        const char* port;
        std::vector<std::string> expected;
    };
    // For the bottom multiplexer a top lane is in the "other" tile and a bottom lane in its "own".
    // Lane x1 becomes LANE0 and x4 becomes LANE3, and the interface number appears both in the
    // attribute and in the value.
    const ROW rows[] = {
        {"top lane x1 on interface 1", true, 1, "if1_data",
         {k_lane_mux + "bot/u_tbio96_48tile_mux a_rb_if1_lane_sel=IF1_SEL_OTHER_48TILE_LANE",
          k_lane_mux + "top/u_tbio96_48tile_mux a_rb_lane_p2c_if1_sel=IF1_SEL_LANE0"}},
        {"bottom lane x4 on interface 0", false, 4, "if0_data",
         {k_lane_mux + "bot/u_tbio96_48tile_mux a_rb_if0_lane_sel=IF0_SEL_OWN_48TILE_LANE",
          k_lane_mux + "bot/u_tbio96_48tile_mux a_rb_lane_p2c_if0_sel=IF0_SEL_LANE3"}},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        FIXTURE f;
        CDB_ATOM_NODE* lane = f.atom(CDB_ATOM_IO_12_LANE_ENUM, BLC::lane(row.top, row.lane), "pio_0_0");
        const UFI_ROUTE u = add_ufi(f, "pio_0_0", 1, 3, row.port);
        // The lane is the source here, the direction these selects are for. Mode 1 makes the
        // search go back from the UFI's input to the interface output.
        f.design.connect(lane, DB_OUTPUT_PORT_TYPE(14842), 0, u.ufi, DB_IPORT_UFI_DATA_IN, 0);
        load_route();
        f.run(&TRANSLATOR::set_vio_sig_mux_p2c_sel, "pio_0_0");
        // The expected lines are written in sorted order already, "bot" before "top", so they need
        // no sorting.
        EXPECT_EQ(f.all(), row.expected);
    }
    // A lane that only receives from a UFI gets none of these selects.
    FIXTURE f;
    CDB_ATOM_NODE* lane = f.atom(CDB_ATOM_IO_12_LANE_ENUM, BLC::lane(true, 2), "pio_0_0");
    const UFI_ROUTE u = add_ufi(f, "pio_0_0", 0, 1, "if0_data");
    // The connection now runs from the UFI into the lane. Its route is complete, so the missing
    // selects follow from the direction alone.
    f.design.connect(u.ufi, DB_OPORT_UFI_DATA_OUT, 0, lane, DB_INPUT_PORT_TYPE(14236), 0);
    load_route();
    f.run(&TRANSLATOR::set_vio_sig_mux_p2c_sel, "pio_0_0");
    EXPECT_TRUE(f.all().empty());
}

} // namespace
