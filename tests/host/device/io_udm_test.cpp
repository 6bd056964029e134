// The device database's I/O questions (tiles, banks, package supplies, I/O utilities), part
// speeds, the unified device model's place blocks, and the link from configuration-model blocks
// to die blocks.
#include "device_test_support.h"

#include "sim/configuration_run.h"

#include <cut/cut_atom_io.h>
#include <cut/cut_dev_dygr_dbcm_util.h>
#include <dbcm/dbcm_device.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dev/dev_part.h>
#include <dev/dev_pkg_info.h>
#include <dygr/dygr_route_info.h>
#include <gen/mem_manager.h>
#include <hdb/hdb_namespace.h>
#include <udm/udm_db.h>
#include <zsym/zsym.h>

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace {

// Device facts outlive the device they came from, so they are cleared after a test; otherwise a
// later one could find parts it did not enter.
class IoDeviceTest : public DeviceTest {
protected:
    void TearDown() override
    {
        DeviceTest::TearDown();
        sim::clear_device_facts();
    }
};

// The tile kinds a device is given, the kind asked for and whether it should be found.
struct TILE_CASE {
    std::set<int> tiles;
    CUT_ATOM_IO::TILE asked;
    bool has;
};

// A new device is made current for each case, so an answer kept from the device before would show.
TEST_F(IoDeviceTest, TileKindsAreThoseOfTheCurrentDevice)
{
    const TILE_CASE cases[] = {
        {{1}, CUT_ATOM_IO::TILE_IO96, true},
        {{1}, CUT_ATOM_IO::TILE_IO96B, false},
        {{0, 3}, CUT_ATOM_IO::TILE_IO96B, true},
        {{0, 3}, CUT_ATOM_IO::TILE_HVIO, true},
        {{0, 3}, CUT_ATOM_IO::TILE_IO48, false},
        {{}, CUT_ATOM_IO::TILE_IO96, false},
    };
    for (const TILE_CASE& c : cases) {
        SCOPED_TRACE(c.asked);
        sim::device d;
        d.facts.tiles = c.tiles;
        // Makes d current until the end of the pass. The scope is declared after d and so
        // destroyed before it, which keeps the current device from pointing at a dead one.
        const sim::current_device_scope current(d);
        EXPECT_EQ(CUT_ATOM_IO::device_has_tile(c.asked), c.has);
    }
    EXPECT_FALSE(CUT_ATOM_IO::device_has_tile(CUT_ATOM_IO::TILE_IO96));   // no current device
}

// An instance name with a position, and the ids expected for the whole bank and for the half; -1
// means there is none. The position is a plain int so that a number such as 5 can be tried.
struct BANK_CASE {
    const char* uid;
    int position;
    int bank;
    int half;
};

TEST_F(IoDeviceTest, BanksAndTheirHalvesByInstanceName)
{
    sim::device d;
    // An entry holds the name, the id of the whole bank and those of its left and right halves. A
    // missing id is -1 and leaves the others usable: pio_0_0 has bank 0 and right half 1 but no
    // left half.
    d.facts.io_banks = {{"pio_1_3", 13, 26, 27}, {"pio_0_0", 0, -1, 1}, {"pio_2_0", -1, 40, 41}};
    const BANK_CASE cases[] = {
        {"pio_1_3", 0, 13, 26},
        {"pio_1_3", 1, 13, 27},
        {"pio_1_3", 5, 13, 27},    // any position but 0 is the right half
        {"pio_0_0", 0, 0, -1},     // a bank without a left half; bank id 0 is a bank
        {"pio_0_0", 1, 0, 1},
        {"pio_2_0", 0, -1, 40},    // halves without a whole bank
        {"PIO_1_3", 0, -1, -1},    // names are exact
        {"pio_1_30", 1, -1, -1},
        {"", 0, -1, -1},
    };
    const sim::current_device_scope current(d);
    for (const BANK_CASE& c : cases) {
        SCOPED_TRACE(std::string(c.uid) + " at " + std::to_string(c.position));
        EXPECT_EQ(CUT_ATOM_IO::get_bank_id_from_uid(c.uid), c.bank);
        // The position matters to the half alone: pio_1_3 is bank 13 in three rows, with half 26
        // for position 0 and 27 for positions 1 and 5.
        EXPECT_EQ(CUT_ATOM_IO::get_sub_bank_id_from_uid(c.uid, static_cast<IO96_SUB_BANK_POSITION>(c.position)), c.half);
    }
}

// No device is made current here, and the lookups must answer -1, the same as for an unknown name.
TEST_F(IoDeviceTest, WithoutACurrentDeviceThereAreNoBanks)
{
    EXPECT_EQ(CUT_ATOM_IO::get_bank_id_from_uid("pio_1_3"), -1);
    EXPECT_EQ(CUT_ATOM_IO::get_sub_bank_id_from_uid("pio_1_3", IO96_SUB_BANK_POSITION_LEFT), -1);
}

TEST_F(IoDeviceTest, UtilitiesAreMadeForAFamilyAndMayBeDeletedByTheirHolder)
{
    MEM_SEGMENT* segment = MEM_MANAGER::get_default_segment();
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(MEM_MANAGER::get_default_segment(), segment);

    // Later counts are compared with this one, so utilities already alive from elsewhere do not
    // disturb the test.
    const unsigned before = sim::live_io_utilities();
    // Without a segment or with an invalid family the result is null, and a refused call must not
    // raise the count.
    EXPECT_EQ(CUT_ATOM_IO::create_util(nullptr, DEV_FAMILY_ENUM(29), false), nullptr);
    EXPECT_EQ(CUT_ATOM_IO::create_util(segment, DEV_FAMILY_INVALID, false), nullptr);
    EXPECT_EQ(sim::live_io_utilities(), before);
    {
        // unique_ptr ends a utility with plain delete, which must work although it was created in
        // a segment. Leaving the block deletes both and brings the count back.
        const std::unique_ptr<CUT_ATOM_IO> first(CUT_ATOM_IO::create_util(segment, DEV_FAMILY_ENUM(29), false));
        const std::unique_ptr<CUT_ATOM_IO> second(CUT_ATOM_IO::create_util(segment, DEV_FAMILY_ENUM(66), true));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(first.get(), second.get());
        EXPECT_EQ(first->get_family(), 29);
        EXPECT_EQ(second->get_family(), 66);
        EXPECT_EQ(sim::live_io_utilities(), before + 2);
    }
    EXPECT_EQ(sim::live_io_utilities(), before);
}

// A utility can end in two ways, deleted by its holder or released with its segment. Mixing both
// checks that the segment does not free a deleted one again.
TEST_F(IoDeviceTest, AUtilityLeftToItsSegmentIsFreedWhenTheSegmentIsReleased)
{
    MEM_SEGMENT* segment = MEM_MANAGER::get_default_segment();
    const unsigned before = sim::live_io_utilities();
    // One holder deletes its utility, two leave theirs to the segment.
    delete CUT_ATOM_IO::create_util(segment, DEV_FAMILY_ENUM(29), false);
    CUT_ATOM_IO* left = CUT_ATOM_IO::create_util(segment, DEV_FAMILY_ENUM(29), false);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(CUT_ATOM_IO::create_util(segment, DEV_FAMILY_ENUM(66), false), nullptr);
    // Three were created and one deleted, so two more than before are alive.
    EXPECT_EQ(sim::live_io_utilities(), before + 2);
    // A holder may still use what it left until the segment is released.
    EXPECT_EQ(left->get_family(), 29);

    // After this call left points to a freed object and must not be used again.
    sim::release_segment_utilities();
    // Expected is zero, not the earlier count: the release also takes utilities left over from
    // before this test.
    EXPECT_EQ(sim::live_io_utilities(), 0u);
    // Releasing again finds nothing: the deleted one was forgotten when it was deleted.
    sim::release_segment_utilities();
    EXPECT_EQ(sim::live_io_utilities(), 0u);
}

// A bank and the supply voltage expected for it; DEV_VOLTAGE_INVALID means that no supply is
// known.
struct VCCIO_CASE {
    int bank;
    DEV_VOLTAGE_ENUM expected;
};

TEST_F(IoDeviceTest, TheVccioSupplyOfABankIsThePackages)
{
    sim::device d;
    // Maps bank ids to voltage numbers, which come back as enumerators: bank 13 has 34, which is
    // DEV_VOLTAGE_1_2V. 26 and 27 are banks and 27 is also a voltage number, so mixing up key and
    // value would show.
    d.facts.vccio_voltages = {{13, 34}, {26, 27}, {27, 40}, {0, 36}};
    const sim::current_device_scope current(d);
    const DEV_PKG_INFO* pkg = DMGR_UTILITY::get_current_device()->get_pkg_info();
    ASSERT_NE(pkg, nullptr);
    const std::unique_ptr<CUT_ATOM_IO> io(
        CUT_ATOM_IO::create_util(MEM_MANAGER::get_default_segment(), DEV_FAMILY_ENUM(29), false));
    HDB_NAMESPACE* hdb = HDB_NAMESPACE::use("top");

    const VCCIO_CASE cases[] = {
        {13, DEV_VOLTAGE_1_2V},
        {26, DEV_VOLTAGE_1_05V},
        {27, DEV_VOLTAGE_ENUM(40)},   // numbers without a name pass as they are
        {0, DEV_VOLTAGE_1_3V},
        {14, DEV_VOLTAGE_INVALID},    // the package gives this bank nothing
        {-1, DEV_VOLTAGE_INVALID},    // no bank
    };
    for (const VCCIO_CASE& c : cases) {
        SCOPED_TRACE(c.bank);
        EXPECT_EQ(pkg->get_vccio_voltage(c.bank), c.bank < 0 ? DEV_VOLTAGE_INVALID : c.expected);
        // The utility gets the package as an argument and must agree with the package's own
        // answer. Given a null package, as after the loop, it reports DEV_VOLTAGE_INVALID even for
        // bank 13.
        EXPECT_EQ(io->get_vccio_voltage_at_io_bank(c.bank, pkg, hdb), c.expected);
    }
    EXPECT_EQ(io->get_vccio_voltage_at_io_bank(13, nullptr, hdb), DEV_VOLTAGE_INVALID);
}

// Facts are kept by part number, apart from the device that brought them. There are two ways in:
// making a device current and registering facts directly.
TEST_F(IoDeviceTest, PartSpeedsComeFromThePartDatabase)
{
    sim::device d;
    d.facts = {.family = 29, .device = 341, .part = 901, .speed_grade = 2, .speed = 12};
    // The manager is made before the part is entered and still finds it later, so it must look the
    // part up at the time of the call.
    const DEV_PART_MANAGER parts;
    EXPECT_EQ(parts.get_speed_of(DEV_PART_ENUM(901)), DEV_SPEED_INVALID);   // not entered yet
    // Making the device current enters its facts. With no device current again, the speeds asked
    // for below can no longer come from the device itself.
    sim::set_current_device(&d);
    sim::set_current_device(nullptr);
    EXPECT_EQ(parts.get_speed_of(DEV_PART_ENUM(901)), 12);
    // The answer is the speed_grade of 2 set above, where get_speed_of gives the speed of 12.
    EXPECT_EQ(parts.get_marketing_speed_of(DEV_PART_ENUM(901), 1), 2);   // a fact of its own
    EXPECT_EQ(parts.get_speed_of(DEV_PART_ENUM(902)), DEV_SPEED_INVALID);
    // Needs no device: part 902, unknown a line earlier, is found from here on.
    sim::register_device_facts({.part = 902, .speed = 16});
    EXPECT_EQ(parts.get_speed_of(DEV_PART_ENUM(902)), 16);
}

// A die of a top block with two placed children, one block that is no placement block and one
// routing element.
struct UDM_DIE {
    // The members below are initialised by calls on d in the order of declaration, so d must stay
    // first and top ahead of the blocks that name it as parent.
    sim::device d;
    uint32_t top = d.add_block({.element = DEV_ELEMENT_IO96, .name = "TOP"});
    uint32_t south = d.add_block({.element = DEV_ELEMENT_IO_PAD, .name = "SOUTH", .parent = top,
                                  .udm_orientation = UDM_ORIENTATION::S});
    // Being unplaced and having no transform are separate conditions: this block is unplaced with
    // its orientation left at the default, while the next keeps the default status and has no
    // orientation.
    uint32_t unplaced = d.add_block({.element = DEV_ELEMENT_IO_PAD, .name = "UNPLACED", .parent = top,
                                     .udm_status = UDM_PLACEMENT_STATUS_UNPLACED});
    uint32_t no_transform = d.add_block({.element = DEV_ELEMENT_IO_PAD, .name = "NO_TRANSFORM", .parent = top,
                                         .udm_orientation = std::nullopt});
    // Has a gid and is a block of the die, but gets no place block in the device model.
    uint32_t outside = d.add_block({.element = DEV_ELEMENT_IO_PAD, .name = "OUTSIDE", .contained = false});
    // Supplies a gid that exists in the device yet names no block.
    uint32_t wire = d.add_wire(DEV_ELEMENT_IO96_RE);
};

// A lookup takes two steps, from gid to place block id and from id to place block, and both must
// agree on whether there is one.
TEST_F(IoDeviceTest, TheDeviceModelHasAPlaceBlockPerPlacementBlock)
{
    UDM_DIE die;
    ASSERT_TRUE(sim::check_device(die.d, nullptr));
    const sim::current_device_scope current(die.d);
    const std::shared_ptr<const UDM_DB> udm = DMGR_UTILITY::get_current_device()->get_udm_db();
    ASSERT_NE(udm, nullptr);
    EXPECT_EQ(DMGR_UTILITY::get_current_device()->get_udm_db(), udm);   // one model per current device
    const UDM_LEGACY_PLACE_INFO* place = udm->get_legacy_place_info();

    // Where valid is false the status is a filler that is not compared, since there is no block to
    // ask.
    struct CASE {
        const char* what;
        unsigned gid;
        bool valid;
        UDM_PLACEMENT_STATUS status;
    };
    const CASE cases[] = {
        {"top", die.top, true, UDM_PLACEMENT_STATUS_PLACED},
        {"south", die.south, true, UDM_PLACEMENT_STATUS_PLACED},
        {"unplaced", die.unplaced, true, UDM_PLACEMENT_STATUS_UNPLACED},
        {"no transform", die.no_transform, true, UDM_PLACEMENT_STATUS_PLACED},
        {"no placement block", die.outside, false, UDM_PLACEMENT_STATUS_UNPLACED},
        {"routing element", die.wire, false, UDM_PLACEMENT_STATUS_UNPLACED},
        {"no gid", DEV_ILLEGAL_GLOBAL_ID, false, UDM_PLACEMENT_STATUS_UNPLACED},
        {"gid of nothing", 77, false, UDM_PLACEMENT_STATUS_UNPLACED},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        const UDM_PLACE_BLOCK_ID id = place->get_place_block_id(c.gid);
        // An unknown gid gives an invalid id, not an error, and passing that id on gives null, so
        // the two calls can be chained without a check between them.
        EXPECT_EQ(id.is_valid(), c.valid);
        const UDM_PLACE_BLOCK* block = place->get_place_block(id);
        EXPECT_EQ(block != nullptr, c.valid);
        if (block != nullptr) {
            EXPECT_EQ(block->get_gid(), c.gid);
            EXPECT_EQ(block->get_unfolded_instance()->get_placement_status(), c.status);
        }
    }
    // A default-constructed id is invalid as well and finds nothing.
    EXPECT_EQ(place->get_place_block(UDM_PLACE_BLOCK_ID()), nullptr);
}

// A transform needs both a placed status and an orientation; if either is absent, get_transform
// throws instead of making up a default.
TEST_F(IoDeviceTest, OnlyAPlacedInstanceWithATransformHasOne)
{
    UDM_DIE die;
    const sim::current_device_scope current(die.d);
    const std::shared_ptr<const UDM_DB> udm = DMGR_UTILITY::get_current_device()->get_udm_db();
    const UDM_LEGACY_PLACE_INFO* place = udm->get_legacy_place_info();
    // Follows the pointers without a null check, so it may be given only gids that have a place
    // block, as the four used here do.
    const auto instance = [&](unsigned gid) {
        return place->get_place_block(place->get_place_block_id(gid))->get_unfolded_instance();
    };
    EXPECT_EQ(instance(die.top)->get_transform().get_orientation(), UDM_ORIENTATION::N);   // the default
    EXPECT_EQ(instance(die.south)->get_transform().get_orientation(), UDM_ORIENTATION::S);
    EXPECT_THROW(instance(die.unplaced)->get_transform(), UDM_EXCEPTION);
    EXPECT_THROW(instance(die.no_transform)->get_transform(), UDM_EXCEPTION);
}

// The model is asked after its die and the current-device scope are gone, so it has to own the
// data it answers from.
TEST_F(IoDeviceTest, AHolderKeepsTheModelItWasGiven)
{
    std::shared_ptr<const UDM_DB> udm;
    unsigned south = 0;
    {
        UDM_DIE die;
        // Copied out because die.south no longer exists once the block closes.
        south = die.south;
        // At the closing brace this scope ends first and the die after it, while udm, declared
        // outside, goes on holding the model.
        const sim::current_device_scope current(die.d);
        udm = DMGR_UTILITY::get_current_device()->get_udm_db();
    }
    const UDM_LEGACY_PLACE_INFO* place = udm->get_legacy_place_info();
    const UDM_PLACE_BLOCK* block = place->get_place_block(place->get_place_block_id(south));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->get_unfolded_instance()->get_transform().get_orientation(), UDM_ORIENTATION::S);
}

// A die with the tiles of two banks and a pad inside one of them, and a configuration-model
// device whose banks the die blocks are located at.
struct LINKED_DIE {
    // Initialisation runs from top to bottom: d before the die blocks, dbcm before the blocks
    // added to it, and a bank before the core below it.
    sim::device d;
    uint32_t tile_a = d.add_block({.element = DEV_ELEMENT_IO96, .name = "TILE_A"});
    uint32_t pad_a = d.add_block({.element = DEV_ELEMENT_IO_PAD, .name = "PAD_A", .parent = tile_a});
    uint32_t tile_b = d.add_block({.element = DEV_ELEMENT_IO96, .name = "TILE_B"});
    uint32_t pad_b = d.add_block({.element = DEV_ELEMENT_IO_PAD, .name = "PAD_B", .parent = tile_b});
    DBCM_DEVICE dbcm{ZSYM::use(1, "die")};
    // Block 0 is the root of the configuration model, so the three banks lie directly under it.
    int bank_a = sim::dbcm_add_block(dbcm, 0, "tbio96fs_wr", "pio_1_0");
    // The core lies below its bank, so a question about it has to climb to the bank to find the
    // die block.
    int core_a = sim::dbcm_add_path(dbcm, bank_a, "x0/tbio96_core_inst");
    int bank_b = sim::dbcm_add_block(dbcm, 0, "tbio96fs_wr", "pio_1_1");
    int core_b = sim::dbcm_add_path(dbcm, bank_b, "x0/tbio96_core_inst");
    // No die block is located at this one, which makes it the case of an instance without an
    // answer.
    int bank_c = sim::dbcm_add_block(dbcm, 0, "tbesram_bf", "esram_0");
};

// Joins two trees: a block of the configuration model is taken up to its intent instance, here a
// bank, and the locations recorded at that instance name the die block.
TEST_F(IoDeviceTest, AConfigurationModelBlockStandsForTheDieBlockAtItsIntentInstance)
{
    LINKED_DIE die;
    // Bank a: its pad is located there first, its tile after; the tile, nearer the die's root,
    // stands for the bank. Bank b: only its pad is located at the bank, its tile below it.
    die.dbcm.add_location(DBCM_LOCATION{die.pad_a}, die.bank_a);
    die.dbcm.add_location(DBCM_LOCATION{die.tile_a}, die.bank_a);
    die.dbcm.add_location(DBCM_LOCATION{die.pad_b}, die.bank_b);
    die.dbcm.add_location(DBCM_LOCATION{die.tile_b}, die.core_b);

    const sim::current_device_scope current(die.d);
    // The route info belongs to a part of the die that is loaded separately, so it is loaded
    // before the pointer is fetched.
    DMGR_UTILITY::get_current_device()->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
    const DYGR_ROUTE_INFO* route = DMGR_UTILITY::get_current_device()->get_die_info()->get_route_info();
    // The utility links one route info with one configuration model; if either is null there is no
    // utility, as the end of the test checks.
    const std::shared_ptr<const CUT_DEV_DYGR_DBCM_UTIL> util = cut_dev_obtain_dygr_dbcm_util(route, &die.dbcm);
    ASSERT_NE(util, nullptr);

    struct CASE {
        const char* what;
        int block;
        unsigned gid;
    };
    const CASE cases[] = {
        {"bank a", die.bank_a, die.tile_a},
        {"inside bank a", die.core_a, die.tile_a},
        {"bank b", die.bank_b, die.pad_b},
        {"inside bank b", die.core_b, die.pad_b},   // the tile is located below the intent instance
        {"a bank nothing is located at", die.bank_c, DEV_ILLEGAL_GLOBAL_ID},
        {"the root", 0, DEV_ILLEGAL_GLOBAL_ID},
        {"no block", DBCM_TREE::INVALID, DEV_ILLEGAL_GLOBAL_ID},
        {"a block the tree lacks", 99, DEV_ILLEGAL_GLOBAL_ID},
    };
    // core_b gives pad_b although tile_b is located at core_b itself: the bank's locations decide,
    // not those of the block asked about. The root and indices outside the tree give the illegal
    // gid instead of an error.
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(util->get_top_level_dygr_block_gid(c.block), c.gid);
    }
    EXPECT_EQ(cut_dev_obtain_dygr_dbcm_util(nullptr, &die.dbcm), nullptr);
    EXPECT_EQ(cut_dev_obtain_dygr_dbcm_util(route, nullptr), nullptr);
}

} // namespace
