// The bank-to-tile-id maps of the TB devices, the configuration-model path of an atom, the tile id
// of an atom, and the configuration-bus addresses the translator writes from the tile ids.
#include <u2b2_ioss_tb_io96_translator_module.h>

#include <cdb/cdb_atom_node.h>
#include <dbcm/dbcm_chip.h>
#include <gen/host_header_tag.h>
#include <msg/msg_internal_error.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_netlist.h>
#include <zsym/zsym.h>

#include <sim/device.h>
#include <sim/devices/tb_io96.h>
#include <sim/journal.h>
#include <sim/netlist_builder.h>
#include <sim/settings.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The tag of the host's header code compiled into this program.
const char* host_header_error_tag() { return "TEST_PADWEAVE"; }

namespace {

using TRANSLATOR = U2B2_TB_IO96_TRANSLATOR_MODULE;
using BCM_SYMBOL = TRANSLATOR::BCM_SYMBOL;
namespace U = U2B2_IOSS_UTILS;

constexpr CDB_ATOM_TYPE k_ibuf = CDB_ATOM_IO_IBUF_ENUM;
constexpr CDB_ATOM_TYPE k_phyclk = CDB_ATOM_TYPE(1113);

// A TB device made current, its configurations (one per instance, each with its whole block tree)
// over a design's netlist, and the chip database of a run.
struct FIXTURE {
    sim::tb_io96_device device;
    sim::current_device_scope scope{device};
    sim::netlist_builder design;
    U2B2_NETLIST::CDB_NETLIST netlist{design.top()};
    U2B2_CFG_DB db{&netlist};
    DBCM_CHIP chip{&device.config_model()};

    explicit FIXTURE(const sim::tb_io96_params& params) : device(params)
    {
        device.register_facts();
        for (const sim::tb_io96_instance& instance : device.instances()) {
            const ZSYM type = ZSYM::use(1, instance.type);
            auto* config = new U2B2_CONFIG(BCM_SYMBOL(type), type, &device.config_model());
            config->create_hier_config(device.config_model().get_tree().get_branch(instance.node));
            db.add_config(ZSYM::use(1, instance.name), config, false);
        }
    }
    U2B2_CONFIG* config(const std::string& name) { return db.get_config(ZSYM::use(1, name)); }
    const CDB_ATOM_NODE* atom(CDB_ATOM_TYPE type, const std::string& name, const std::string& instance,
                              const std::string& blc_path)
    {
        const CDB_ATOM_NODE* a = design.add_atom(type, name);
        device.place_atom(a->get_id(), instance, blc_path);
        config(instance)->add_atom(a->get_id());
        return a;
    }
};

sim::tb_io96_params params(int device, int base_device = 0, std::set<int> traits = {})
{
    // Seven banks per row, so that every bank any map names exists.
    return {.device = device, .base_device = base_device, .traits = traits, .rows = 2, .banks_per_row = 7};
}

std::vector<std::string> debug_texts()
{
    std::vector<std::string> texts;
    for (const sim::debug_line& line : sim::journal().debug)
        if (line.tag == "U2B2_IOSS" && line.level == 2)
            texts.push_back(line.text);
    return texts;
}

std::vector<std::string> sorted_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

class TbIo96TileIdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::initialize_messages();
        sim::journal().reset();
        sim::debug_enable("U2B2_IOSS", 2);
    }
    void TearDown() override
    {
        sim::debug_disable_all();
        sim::settings_clear();
        sim::set_current_device(nullptr);
        sim::clear_device_facts();
        sim::journal().reset();
    }
};

// ---------------------------------------------------------------------------------------------
// The maps

TEST_F(TbIo96TileIdTest, AnAtomsTileIdComesFromTheMapOfItsBaseDevice)
{
    struct ROW {
        int device;
        int base_device;
        const char* instance;
        bool top;
        int expected;
    };
    const ROW rows[] = {
        // tb7
        {509, 0, "pio_0_5", true, 0},
        {509, 0, "pio_0_5", false, 1},
        {509, 0, "pio_0_1", true, -1},   // tb7 has no such bank
        {509, 0, "pio_1_1", false, 3},
        // tb8
        {341, 0, "pio_1_3", false, 6},
        {341, 0, "pio_1_3", true, 7},
        {341, 0, "pio_0_1", false, 0},
        {341, 0, "pio_0_6", false, 11},
        {341, 0, "pio_0_0", true, -1},
        // tb6_tb4, under each of its four enums
        {432, 0, "pio_1_3", false, 7},
        {432, 0, "pio_1_3", true, 6},
        {433, 0, "pio_0_0", false, 0},
        {599, 0, "pio_0_3", false, 7},
        {618, 0, "pio_1_1", true, 3},
        {618, 0, "pio_1_4", true, -1},
        // tb5: side 1 puts the bottom tile first only in pio_1_0
        {490, 0, "pio_1_0", true, 1},
        {490, 0, "pio_1_0", false, 0},
        {490, 0, "pio_1_1", true, 2},
        {490, 0, "pio_0_0", false, -1},
        // tb9
        {590, 0, "pio_0_2", true, 4},
        {590, 0, "pio_1_0", false, 0},
        {590, 0, "pio_0_3", true, -1},
        // The base device chooses, not the device's own enum.
        {600, 490, "pio_0_1", false, 1},
        {341, 340, "pio_1_3", false, -1},
        {340, 341, "pio_1_3", true, 7},
        // A device without a map.
        {340, 0, "pio_0_0", false, -1},
        {340, 0, "pio_1_3", true, -1},
    };
    // One device for the rows of the same device and base device that follow one another.
    std::unique_ptr<FIXTURE> f;
    int n = 0;
    for (const ROW& row : rows) {
        SCOPED_TRACE(std::to_string(row.device) + "/" + std::to_string(row.base_device) + " " + row.instance +
                     (row.top ? " top" : " bot"));
        if (!f || f->device.params().device != row.device || f->device.params().base_device != row.base_device) {
            f.reset();
            sim::clear_device_facts();
            f = std::make_unique<FIXTURE>(params(row.device, row.base_device));
        }
        const CDB_ATOM_NODE* atom =
            f->atom(k_ibuf, "a" + std::to_string(n++), row.instance, sim::tb_io96_blc::lane(row.top, 2));
        EXPECT_EQ(U::get_tile_id_from_atom(atom, f->config(row.instance), &f->chip), row.expected);
    }
}

TEST_F(TbIo96TileIdTest, EachDeviceGetsItsOwnMapAndTheMapsHaveTheirRows)
{
    struct ROW {
        int device;
        const U::TILE_ID_MAP* map;
        size_t keys;
    };
    const ROW rows[] = {
        {490, &U::io96_bank_to_tile_id_tb5, 12},    {432, &U::io96_bank_to_tile_id_tb6_tb4, 16},
        {433, &U::io96_bank_to_tile_id_tb6_tb4, 16}, {599, &U::io96_bank_to_tile_id_tb6_tb4, 16},
        {618, &U::io96_bank_to_tile_id_tb6_tb4, 16}, {509, &U::io96_bank_to_tile_id_tb7, 10},
        {341, &U::io96_bank_to_tile_id_tb8, 24},    {590, &U::io96_bank_to_tile_id_tb9, 12},
        {340, &U::empty_map, 0},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.device);
        // One bank is all the choice needs.
        FIXTURE f({.device = row.device, .rows = 1, .banks_per_row = 1});
        const U::TILE_ID_MAP& map = U::get_device_specific_tile_id_map();
        EXPECT_EQ(&map, row.map);   // the map itself, not a copy
        EXPECT_EQ(map.size(), row.keys);
        sim::clear_device_facts();
    }
}

TEST_F(TbIo96TileIdTest, ADeviceWithoutAMapIsNamedInADebugTextAtEveryCall)
{
    FIXTURE f(params(340));
    const CDB_ATOM_NODE* atom = f.atom(k_ibuf, "a", "pio_0_1", sim::tb_io96_blc::lane(true, 1));
    EXPECT_EQ(U::get_tile_id_from_atom(atom, f.config("pio_0_1"), &f.chip), -1);
    EXPECT_TRUE(U::get_device_specific_tile_id_map().empty());
    const std::string text = "Could not find the io96_bank_to_tile_id map for the following base_device: 'DEVICE_340s'";
    EXPECT_EQ(debug_texts(), (std::vector<std::string>{text, text}));
}

TEST_F(TbIo96TileIdTest, AnyIo48TileTopInThePathMakesATopTileAtom)
{
    FIXTURE f(params(341));
    // Not a whole path component, still the top tile (pio_1_3_top is 7, pio_1_3_bot is 6).
    const CDB_ATOM_NODE* a = f.atom(k_ibuf, "a", "pio_1_3", "X0/TBIO96_CORE_INST/MY_IO48TILE_TOPX");
    const CDB_ATOM_NODE* b = f.atom(k_ibuf, "b", "pio_1_3", "X0/TBIO96_CORE_INST/TBIO48TILE_TO");
    EXPECT_EQ(U::get_tile_id_from_atom(a, f.config("pio_1_3"), &f.chip), 7);
    EXPECT_EQ(U::get_tile_id_from_atom(b, f.config("pio_1_3"), &f.chip), 6);
    EXPECT_TRUE(debug_texts().empty());
}

TEST_F(TbIo96TileIdTest, TheConfigurationModelPathIsLowerCaseWithDoubleUnderscoresAsSlashes)
{
    struct ROW {
        const char* blc;
        const char* expected;
    };
    const ROW rows[] = {
        {"X0__AB___C", "x0/ab/_c"},
        {"X0/TBIO96_CORE_INST/TBIO48TILE_TOP/X5__U4_2", "x0/tbio96_core_inst/tbio48tile_top/x5/u4_2"},
        {"X0/Single_Underscores", "x0/single_underscores"},
        {"A____B", "a//b"},
        {"__", "/"},
        {"_", "_"},
        {"", ""},
    };
    FIXTURE f(params(341));
    int n = 0;
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.blc);
        const CDB_ATOM_NODE* atom = f.atom(k_ibuf, "a" + std::to_string(n++), "pio_0_1", row.blc);
        EXPECT_EQ(U::get_bcm_path(atom), row.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Addresses

// The three address steps on one bank, as the chip dump's lines.
std::vector<std::string> addresses(FIXTURE& f, const std::string& bank)
{
    TRANSLATOR translator(ZSYM::use(12, "tbio96fs_wr"));
    translator.populate_iocenter_avl_addr(f.config(bank), &f.chip);
    translator.populate_tile_addresses_for_all_lanes(f.config(bank), &f.chip);
    translator.populate_tile_addresses_for_firmware(f.config(bank), &f.chip);
    return sorted_lines(f.chip.dump());
}

// The lines of the bank pio_0_4 on base device 341 (top tile 6, bottom tile 7), with the ADC's
// 10-bit address given.
std::vector<std::string> expected_pio_0_4(const std::string& adc_bits)
{
    const std::string core = "pio_0_4/x0/tbio96_core_inst/";
    const std::string bot = core + "tbio48tile_bot/";
    const std::string top = core + "tbio48tile_top/";
    std::vector<std::string> lines = {
        // I/O centres: 8t + 4 and 8t + 5
        top + "x5/u4_0/x0/iophyseq_inst a_rb_tile_id=9'b000110100",   // 52
        top + "x5/u4_0/x0/iophyseq_inst a_rb_hmc_id=9'b000110101",    // 53
        top + "x5/u4_0/x0/iophyseq_inst a_rb_avl_ena=AVL_ENABLE",
        bot + "x5/u4_0/x0/iophyseq_inst a_rb_tile_id=9'b000111100",   // 60
        bot + "x5/u4_0/x0/iophyseq_inst a_rb_hmc_id=9'b000111101",    // 61
        bot + "x5/u4_0/x0/iophyseq_inst a_rb_avl_ena=AVL_ENABLE",
        // Lanes: 8t + lane
        bot + "x1/u1_0/x0/data_buffer/avl_lane_inst a_rb_tile_id=9'b000111000",   // 56
        bot + "x2/u1_0/x0/data_buffer/avl_lane_inst a_rb_tile_id=9'b000111001",   // 57
        bot + "x3/u1_0/x0/data_buffer/avl_lane_inst a_rb_tile_id=9'b000111010",   // 58
        bot + "x4/u1_0/x0/data_buffer/avl_lane_inst a_rb_tile_id=9'b000111011",   // 59
        top + "x1/u1_0/x0/data_buffer/avl_lane_inst a_rb_tile_id=9'b000110000",   // 48
        top + "x2/u1_0/x0/data_buffer/avl_lane_inst a_rb_tile_id=9'b000110001",   // 49
        top + "x3/u1_0/x0/data_buffer/avl_lane_inst a_rb_tile_id=9'b000110010",   // 50
        top + "x4/u1_0/x0/data_buffer/avl_lane_inst a_rb_tile_id=9'b000110011",   // 51
        // Firmware
        core + "tbioadcpnr_config_inst a_avl_base_address=10'b" + adc_bits,
        core + "tbfbrpllwrap_top_inst/xdprio_dps_iopll uc_channel_base_addr=8'b00000000",
        bot + "x5/u4_2/x1/clknet_48_misc/xio_duty_state a_rb_avl_base_address=10'b0001111100",   // 124
        top + "x5/u4_2/x1/clknet_48_misc/xio_duty_state a_rb_avl_base_address=10'b0001101100",   // 108
        bot + "x5/u4_3/x0/xdprio_dps_iopll uc_channel_base_addr=8'b01111101",                     // 125
        top + "x5/u4_3/x0/xdprio_dps_iopll uc_channel_base_addr=8'b01101101",                     // 109
    };
    for (const char* lane : {"x1", "x2", "x3", "x4"}) {
        lines.push_back(bot + lane + "/u1_0/x0/data_buffer/avl_lane_inst a_rb_avl_ena=AVL_ENABLE");
        lines.push_back(top + lane + "/u1_0/x0/data_buffer/avl_lane_inst a_rb_avl_ena=AVL_ENABLE");
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST_F(TbIo96TileIdTest, ARevisionBBankWithAPhyClockInTileSevenHasEveryAddress)
{
    FIXTURE f(params(341, 0, {sim::tb_trait_revision_b}));
    f.atom(k_ibuf, "a", "pio_0_4", sim::tb_io96_blc::lane(true, 1));
    // The PHY clock sits in the bottom tile, 7: 448 + 7 / 2 = 451.
    f.atom(k_phyclk, "phyclk", "pio_0_4", sim::tb_io96_blc::phyclk(false));
    EXPECT_EQ(addresses(f, "pio_0_4"), expected_pio_0_4("0111000011"));   // 451
    EXPECT_TRUE(debug_texts().empty());
}

TEST_F(TbIo96TileIdTest, TheAdcAddressByRevisionAndPhyClock)
{
    struct ROW {
        bool revb;
        const char* phyclk_bank;   // "" for none
        bool top;
        uint32_t expected;
        int debug_texts;
    };
    const ROW rows[] = {
        {false, "", false, 448, 0},
        {false, "pio_0_4", false, 448, 0},   // whatever the bank holds
        {true, "", false, 1023, 0},
        {true, "pio_0_4", false, 451, 0},    // tile 7
        {true, "pio_0_5", true, 452, 0},     // tile 8
        {true, "pio_0_6", true, 453, 0},     // tile 10
        {true, "pio_1_0", false, 448, 0},    // tile 0
        // A PHY clock in a bank the map lacks addresses no ADC: the no-PHY-clock value.
        {true, "pio_0_0", false, 1023, 1},
    };
    for (bool revb : {false, true}) {
        // Each row uses a bank of its own (or none), so one device serves every row of a revision.
        FIXTURE f(params(341, 0, revb ? std::set<int>{sim::tb_trait_revision_b} : std::set<int>{}));
        f.atom(k_ibuf, "plain", "pio_0_3", sim::tb_io96_blc::lane(true, 1));
        int n = 0;
        for (const ROW& row : rows) {
            if (row.revb != revb)
                continue;
            SCOPED_TRACE(std::string(row.revb ? "revb " : "") + row.phyclk_bank + (row.top ? " top" : " bot"));
            sim::journal().reset();
            std::string bank = "pio_0_3";
            if (*row.phyclk_bank) {
                bank = row.phyclk_bank;
                f.atom(k_ibuf, "a" + std::to_string(n), bank, sim::tb_io96_blc::lane(true, 1));
                f.atom(k_phyclk, "phyclk" + std::to_string(n), bank, sim::tb_io96_blc::phyclk(row.top));
                ++n;
            }
            EXPECT_EQ(TRANSLATOR::get_adc_avl_base_address(f.config(bank), &f.chip), row.expected);
            EXPECT_EQ(debug_texts().size(), size_t(row.debug_texts));
        }
        sim::clear_device_facts();
    }
}

TEST_F(TbIo96TileIdTest, WithoutAPhyClockARevisionBBankGetsTheAdcAddress1023)
{
    FIXTURE f(params(341, 0, {sim::tb_trait_revision_b}));
    f.atom(k_ibuf, "a", "pio_0_4", sim::tb_io96_blc::lane(true, 1));
    EXPECT_EQ(addresses(f, "pio_0_4"), expected_pio_0_4("1111111111"));
}

TEST_F(TbIo96TileIdTest, OnADeviceWithoutAMapOnlyTheTwoTileFreeAddressesAreWritten)
{
    FIXTURE f(params(340));
    f.atom(k_ibuf, "a", "pio_0_4", sim::tb_io96_blc::lane(true, 1));
    EXPECT_EQ(addresses(f, "pio_0_4"),
              (std::vector<std::string>{
                  "pio_0_4/x0/tbio96_core_inst/tbfbrpllwrap_top_inst/xdprio_dps_iopll uc_channel_base_addr=8'b00000000",
                  "pio_0_4/x0/tbio96_core_inst/tbioadcpnr_config_inst a_avl_base_address=10'b0111000000",
              }));
    std::vector<std::string> missing;
    for (const std::string& text : debug_texts())
        if (text.rfind("Could not find 'pio_0_4_", 0) == 0)
            missing.push_back(text);
    // Two I/O centres (top, bottom), eight lanes (bottom, top), two duty-state blocks and two tile
    // PLLs (bottom, top).
    const std::vector<std::string> expected = {
        "Could not find 'pio_0_4_top' in the tile_id_map", "Could not find 'pio_0_4_bot' in the tile_id_map",
        "Could not find 'pio_0_4_bot' in the tile_id_map", "Could not find 'pio_0_4_bot' in the tile_id_map",
        "Could not find 'pio_0_4_bot' in the tile_id_map", "Could not find 'pio_0_4_bot' in the tile_id_map",
        "Could not find 'pio_0_4_top' in the tile_id_map", "Could not find 'pio_0_4_top' in the tile_id_map",
        "Could not find 'pio_0_4_top' in the tile_id_map", "Could not find 'pio_0_4_top' in the tile_id_map",
        "Could not find 'pio_0_4_bot' in the tile_id_map", "Could not find 'pio_0_4_top' in the tile_id_map",
        "Could not find 'pio_0_4_bot' in the tile_id_map", "Could not find 'pio_0_4_top' in the tile_id_map",
    };
    EXPECT_EQ(missing, expected);
}

// What the library asked of the message system at debug level: the lines shown with the format
// they came with, and the calls made while the level was not shown.
std::vector<std::string> debug_formats()
{
    std::vector<std::string> formats;
    for (const sim::debug_line& line : sim::journal().debug)
        if (line.tag == "U2B2_IOSS")
            formats.push_back(line.format);
    return formats;
}
size_t debug_calls_not_shown()
{
    return size_t(std::count_if(sim::journal().debug_not_shown.begin(), sim::journal().debug_not_shown.end(),
                                [](const sim::debug_line& line) { return line.tag == "U2B2_IOSS"; }));
}

TEST_F(TbIo96TileIdTest, DebugTextsAreFormattedOnlyWhenShownAndPrintedWhole)
{
    // A revision-B device without a map: the map's own text at each call, a text per address path
    // whose key the map lacks, and the PHY clock's text for a PHY clock of no known tile.
    FIXTURE f(params(340, 0, {sim::tb_trait_revision_b}));
    f.atom(k_ibuf, "a", "pio_0_4", sim::tb_io96_blc::lane(true, 1));
    const CDB_ATOM_NODE* phyclk = f.atom(k_phyclk, "phyclk", "pio_0_4", sim::tb_io96_blc::phyclk(false));
    const auto run = [&] {
        TRANSLATOR translator(ZSYM::use(12, "IO96FS_WR"));
        translator.populate_iocenter_avl_addr(f.config("pio_0_4"), &f.chip);
        translator.populate_tile_addresses_for_all_lanes(f.config("pio_0_4"), &f.chip);
        translator.populate_tile_addresses_for_firmware(f.config("pio_0_4"), &f.chip);
    };

    // Shown: every text is formatted first and printed whole.
    sim::journal().reset();
    run();
    const std::vector<std::string> texts = debug_texts();
    ASSERT_FALSE(texts.empty());
    for (const std::string& text :
         {std::string("Could not find the io96_bank_to_tile_id map for the following base_device: 'DEVICE_340s'"),
          std::string("Could not find 'pio_0_4_top' in the tile_id_map"),
          "Cannot find tile ID for PHYCLK atom " + std::to_string(phyclk->get_id())})
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
    EXPECT_EQ(debug_formats(), std::vector<std::string>(texts.size(), "%s"));
    EXPECT_EQ(debug_calls_not_shown(), 0u);

    // Not shown: no text is built and the message system is not called at all.
    sim::debug_disable_all();
    sim::journal().reset();
    run();
    EXPECT_TRUE(sim::journal().debug.empty());
    EXPECT_EQ(debug_calls_not_shown(), 0u);
    // The steps' work is the same either way.
    EXPECT_EQ(sorted_lines(f.chip.dump()).size(), 2u);
}

TEST_F(TbIo96TileIdTest, ESramAndCiopioBlocksGetNoAddress)
{
    FIXTURE f(params(341, 0, {sim::tb_trait_revision_b}));
    for (const char* block : {"esram_0", "ciopio_0"}) {
        SCOPED_TRACE(block);
        TRANSLATOR translator(ZSYM::use(12, "tbesram_bf"));
        translator.populate_iocenter_avl_addr(f.config(block), &f.chip);
        translator.populate_tile_addresses_for_all_lanes(f.config(block), &f.chip);
        translator.populate_tile_addresses_for_firmware(f.config(block), &f.chip);
        EXPECT_EQ(f.chip.dump(), "");
    }
}

} // namespace
