// The calibration master of each row of IO96 core blocks: the attribute step on dies whose
// PHY-clock routes are made to order, the broken routes that are internal errors, and the master's
// parameter-table section (header word 3) and attribute in a configuration run.
#include <u2b2_ioss_tb_io96_translator_module.h>
#include <u2b2_ioss_zsym_auto.h>

#include <cga/cga_interface.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/db_port_type.h>
#include <dbcm/dbcm_chip.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <gen/host_header_tag.h>
#include <msg/msg_internal_error.h>
#include <u2b2/u2b2_config.h>
#include <zsym/zsym.h>

#include <sim/configuration_run.h>
#include <sim/device.h>
#include <sim/devices/tb_io96.h>
#include <sim/journal.h>
#include <sim/netlist_builder.h>
#include <sim/settings.h>

#include <gtest/gtest.h>
#include <test_support.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

const char* host_header_error_tag() { return "TEST_PADWEAVE"; }

namespace {

namespace fs = std::filesystem;
using TRANSLATOR = U2B2_TB_IO96_TRANSLATOR_MODULE;
using BCM_SYMBOL = TRANSLATOR::BCM_SYMBOL;
using sim::port_direction;
namespace GROUP = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms;

// How a block's PHY-clock route runs. Hop k is the element k steps from the block's output
// (hop 0 is the output itself); every wire on the way also feeds a side tap (element 1544) first.
enum class END {
    no_output,   // the block has no PHY-clock output at all
    open,        // wires at hops 1 .. n, the last without fan-outs (n = 0: the output has none)
    zip,         // wires at hops 1 .. n-1, then an IO48 input "IO48_PHYCLK_FROM_RIGHT" of an IO96 core
    from_left,   // ... an IO48 input "IO48_PHYCLK_FROM_LEFT" of an IO96 core
    not_core,    // ... an IO48 input "IO48_PHYCLK_FROM_RIGHT" of a block that is no IO96 core
    unnamed,     // ... an IO48 input of an IO96 core without block-level identifiers
    branch,      // wires at hops 1 .. n, the last fanning out to two wires
};

struct ROUTE {
    END end = END::open;
    int hops = 0;
};

struct CORE {
    int x;
    int y;
    ROUTE route;
};

constexpr DEV_ELEMENT_ENUM k_core = DEV_ELEMENT_ENUM(3215);
constexpr DEV_ELEMENT_ENUM k_phyclk_input = DEV_ELEMENT_ENUM(3216);
constexpr DEV_ELEMENT_ENUM k_side_tap = DEV_ELEMENT_ENUM(1544);
constexpr DEV_ELEMENT_ENUM k_wire = DEV_ELEMENT_IO96_PHYCLK_RE;

// A die of IO96 core blocks at the given places with the given routes. The inputs the routes end
// at belong to blocks of a row of their own (y = 900) that no case asks about.
struct DIE {
    sim::device d;

    explicit DIE(const std::vector<CORE>& cores)
    {
        d.facts.family = 29;
        d.facts.device = 341;
        const int with_output = d.add_implementation({1, {{port_direction::output, DB_OPORT_IO96_PHYCLK_OUT, 1}}});
        const int without_output = d.add_implementation({1, {}});
        const int target = d.add_implementation({1, {{port_direction::input, DB_IPORT_IO48_PHYCLK_FROM_RIGHT, 1}}});
        for (size_t i = 0; i < cores.size(); ++i) {
            const CORE& c = cores[i];
            const std::string name = "core_" + std::to_string(i);
            const uint32_t block =
                d.add_block({.element = k_core, .name = name, .x = uint16_t(c.x), .y = uint16_t(c.y),
                             .implementation = c.route.end == END::no_output ? without_output : with_output});
            if (c.route.end == END::no_output)
                continue;
            uint32_t at = d.add_port_re(block, port_direction::output, DB_OPORT_IO96_PHYCLK_OUT, 0, k_wire);
            const bool to_input = c.route.end != END::open && c.route.end != END::branch;
            const int wires = to_input ? c.route.hops - 1 : c.route.hops;
            for (int w = 1; w <= wires; ++w) {
                const uint32_t tap = d.add_wire(k_side_tap, name + "_tap_" + std::to_string(w));
                const uint32_t wire = d.add_wire(k_wire, name + "_hop_" + std::to_string(w));
                d.connect(at, tap);
                d.connect(at, wire);
                at = wire;
            }
            if (c.route.end == END::branch) {
                d.connect(at, d.add_wire(k_wire, name + "_branch_a"));
                d.connect(at, d.add_wire(k_wire, name + "_branch_b"));
            }
            if (!to_input)
                continue;
            const uint32_t owner = d.add_block({.element = c.route.end == END::not_core ? DEV_ELEMENT_TB_ESRAM : k_core,
                                                .name = name + "_target",
                                                .x = uint16_t(i),
                                                .y = 900,
                                                .implementation = target});
            const uint32_t input =
                d.add_port_re(owner, port_direction::input, DB_IPORT_IO48_PHYCLK_FROM_RIGHT, 0, k_phyclk_input);
            if (c.route.end == END::zip || c.route.end == END::not_core)
                d.set_blc_port(input, "IO48_PHYCLK_FROM_RIGHT");
            else if (c.route.end == END::from_left)
                d.set_blc_port(input, "IO48_PHYCLK_FROM_LEFT");
            d.connect(at, input);
        }
        std::string why;
        EXPECT_TRUE(sim::check_device(d, &why)) << why;
    }
};

// The configuration model of two rows of four banks: pio_S_B sits at x = 10 + 10 B, y = 10 + 20 S.
// Each instance has its configuration; the chip takes the attributes.
struct MODEL {
    sim::tb_io96_device tb{{.rows = 2, .banks_per_row = 4}};
    U2B2_CFG_DB db;
    DBCM_CHIP chip{&tb.config_model()};

    MODEL()
    {
        for (const sim::tb_io96_instance& instance : tb.instances()) {
            const ZSYM type = ZSYM::use(1, instance.type);
            auto* config = new U2B2_CONFIG(BCM_SYMBOL(type), type, &tb.config_model());
            config->create_hier_config(tb.config_model().get_tree().get_branch(instance.node));
            db.add_config(ZSYM::use(1, instance.name), config, false);
        }
    }
    U2B2_CONFIG* config(const std::string& name) { return db.get_config(ZSYM::use(1, name)); }
    // Step 2 on an instance: the text of the internal error it raises, "" when none.
    std::string set(TRANSLATOR& translator, const std::string& instance)
    {
        return internal_error_of([&] { translator.set_io96_calib_master_attribute(config(instance), &chip); });
    }
    // The attribute on the instance's core block: its value's text, "-" when it has none.
    std::string attribute(const std::string& instance, const std::string& path = "x0/tbio96_core_inst")
    {
        const int node = tb.node(instance, path);
        const ZSYM value = chip.get_instance(node).get_symbol(BCM_SYMBOL(ZSYM::use(1, "a_iossm_is_calib_master")));
        return value == ZSYM() ? "-" : value.cname();
    }
};

// Makes the die current with its routing graph loaded, as after fitting.
void l_load_route(const sim::device& die)
{
    sim::set_current_device(&die);
    DMGR_UTILITY::get_current_device()->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
}

const std::vector<std::string> k_banks = {"pio_0_0", "pio_0_1", "pio_0_2", "pio_0_3",
                                          "pio_1_0", "pio_1_1", "pio_1_2", "pio_1_3"};

class TbIo96CalibMasterTest : public ::testing::Test {
protected:
    void SetUp() override { sim::journal().reset(); }
    void TearDown() override
    {
        sim::configuration_reset();
        sim::settings_clear();
        sim::set_current_device(nullptr);
        sim::clear_device_facts();
        sim::journal().reset();
    }
};

struct MASTER_CASE {
    const char* what;
    std::vector<CORE> cores;
    std::set<std::string> masters;   // every other bank is NOT_MASTER
};

// Row 0 is y = 10 with banks at x = 10, 20, 30, 40; row 1 is y = 30.
const ROUTE k_none{END::open, 0};
const ROUTE k_zipper{END::zip, 3};

TEST_F(TbIo96CalibMasterTest, TheLeftmostZipperOrElseTheLeftmostBlockOfEachRowIsTheMaster)
{
    const MASTER_CASE cases[] = {
        {"two blocks, no zipper: the left one", {{10, 10, k_none}, {30, 10, k_none}}, {"pio_0_0"}},
        {"only the right one a zipper: the zipper", {{10, 10, k_none}, {30, 10, k_zipper}}, {"pio_0_2"}},
        {"both zippers: the left one", {{10, 10, k_zipper}, {30, 10, k_zipper}}, {"pio_0_0"}},
        {"the leftmost of two zippers right of a plain block",
         {{10, 10, k_none}, {40, 10, k_zipper}, {30, 10, k_zipper}},
         {"pio_0_2"}},
        {"a block alone in its row", {{20, 10, k_none}}, {"pio_0_1"}},
        {"a zipper block alone", {{40, 10, k_zipper}}, {"pio_0_3"}},
        {"the PHY-clock input at hop 1: a zipper", {{10, 10, k_none}, {30, 10, {END::zip, 1}}}, {"pio_0_2"}},
        {"at hop 9, the last one the search looks at: a zipper",
         {{10, 10, k_none}, {30, 10, {END::zip, 9}}},
         {"pio_0_2"}},
        {"at hop 10, one beyond: no zipper", {{10, 10, k_none}, {30, 10, {END::zip, 10}}}, {"pio_0_0"}},
        {"at hop 12: no zipper", {{10, 10, k_none}, {30, 10, {END::zip, 12}}}, {"pio_0_0"}},
        {"a route ending without fan-outs after a few hops: no zipper",
         {{10, 10, k_none}, {30, 10, {END::open, 4}}},
         {"pio_0_0"}},
        {"an input from the left: no zipper", {{10, 10, k_none}, {30, 10, {END::from_left, 3}}}, {"pio_0_0"}},
        {"FROM_RIGHT on a block that is no IO96 core: no zipper",
         {{10, 10, k_none}, {30, 10, {END::not_core, 3}}},
         {"pio_0_0"}},
        {"a block without the PHY-clock output: no zipper, but a block of the row",
         {{10, 10, {END::no_output, 0}}, {30, 10, k_none}},
         {"pio_0_0"}},
        {"a branch past the tenth hop is never reached", {{10, 10, k_none}, {30, 10, {END::branch, 10}}}, {"pio_0_0"}},
        {"rows are apart: a zipper and a plain block further left in row 1",
         {{20, 10, k_none}, {40, 10, k_none}, {30, 30, k_zipper}, {10, 30, k_none}},
         {"pio_0_1", "pio_1_2"}},
        {"blocks of another row never take part, whatever their x",
         {{30, 10, k_none}, {5, 30, k_zipper}, {20, 30, k_none}},
         {"pio_0_2"}},
        {"a row whose blocks lie between the banks: no bank is the master", {{15, 10, k_none}, {30, 30, k_none}},
         {"pio_1_2"}},
        {"a die without IO96 core blocks: every bank NOT_MASTER", {}, {}},
    };
    // Every case sets the attribute of every bank again.
    MODEL model;
    for (const MASTER_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        const DIE die(c.cores);
        l_load_route(die.d);
        TRANSLATOR translator(GROUP::IO96FS_WR);
        for (const std::string& bank : k_banks) {
            EXPECT_EQ(model.set(translator, bank), "");
            EXPECT_EQ(model.attribute(bank), c.masters.count(bank) != 0 ? "is_master" : "not_master") << bank;
        }
        sim::set_current_device(nullptr);
    }
}

TEST_F(TbIo96CalibMasterTest, TheAttributeIsOnTheCoreBlockOnlyAndNotOnEsramOrCiopioBlocks)
{
    const DIE die({{10, 10, k_none}});
    MODEL model;
    l_load_route(die.d);
    TRANSLATOR translator(GROUP::ESRAM);
    translator.set_io96_calib_master_attribute(model.config("pio_0_0"), &model.chip);
    translator.set_io96_calib_master_attribute(model.config("esram_0"), &model.chip);
    translator.set_io96_calib_master_attribute(model.config("ciopio_0"), &model.chip);
    EXPECT_EQ(model.chip.dump(), "pio_0_0/x0/tbio96_core_inst a_iossm_is_calib_master=is_master\n");
}

TEST_F(TbIo96CalibMasterTest, BrokenRoutesAreInternalErrors)
{
    struct ROW {
        const char* what;
        ROUTE route;
        const char* error;
    };
    const ROW rows[] = {
        {"two fan-outs that are no side tap", {END::branch, 2}, "valid_fanouts.size() < 2"},
        {"two fan-outs at the output itself", {END::branch, 0}, "valid_fanouts.size() < 2"},
        {"two fan-outs at hop 9, still looked at", {END::branch, 9}, "valid_fanouts.size() < 2"},
        {"an IO48 input without block-level identifiers", {END::unnamed, 3},
         "route_info->get_blc_identifiers(DEV_ELEMENT_IO48_PHYCLK_INPUT, re_elem->get_index(), &block_type, "
         "&direction, &port)"},
    };
    MODEL model;
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.what);
        const DIE die({{10, 10, k_none}, {30, 10, row.route}});
        l_load_route(die.d);
        TRANSLATOR translator(GROUP::IO96FS_WR);
        try {
            translator.set_io96_calib_master_attribute(model.config("pio_0_0"), &model.chip);
            ADD_FAILURE() << "no internal error";
        } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
            EXPECT_EQ(e.text(), row.error);
            EXPECT_EQ(e.tag(), "U2B2_IOSS");
        }
        // A bank of another row does not look at this row's routes.
        EXPECT_EQ(model.set(translator, "pio_1_0"), "");
        EXPECT_EQ(model.attribute("pio_1_0"), "not_master");
        sim::set_current_device(nullptr);
    }
}

TEST_F(TbIo96CalibMasterTest, WithoutTheRoutingGraphTheHostReportsIt)
{
    const DIE die({{10, 10, k_none}});
    MODEL model;
    sim::set_current_device(&die.d);
    TRANSLATOR translator(GROUP::IO96FS_WR);
    EXPECT_EQ(model.set(translator, "pio_0_0"), "is_route_loaded()");
    // A row without blocks needs no route at all.
    EXPECT_EQ(model.set(translator, "pio_1_0"), "");
    EXPECT_EQ(model.attribute("pio_1_0"), "not_master");
    // Without a current device there is no die to ask.
    sim::set_current_device(nullptr);
    EXPECT_EQ(model.set(translator, "pio_0_0"), "device != nullptr");
}

// ---------------------------------------------------------------------------------------------
// The generated device in a configuration run

// Each run is made in a fresh directory of its own, so the files it writes can be listed.
class TbIo96CalibMasterRunTest : public TbIo96CalibMasterTest {
protected:
    void SetUp() override
    {
        TbIo96CalibMasterTest::SetUp();
        m_previous = fs::current_path();
        m_work = fs::temp_directory_path() / ("calib_master_test_" + std::to_string(::getpid()));
        fs::remove_all(m_work);
        fs::create_directories(m_work);
        fs::current_path(m_work);
    }
    void TearDown() override
    {
        fs::current_path(m_previous);
        fs::remove_all(m_work);
        TbIo96CalibMasterTest::TearDown();
    }

    // A run of the device with one atom in each of the given banks, which are translated.
    sim::configuration_result run(const sim::tb_io96_device& device, const std::vector<std::string>& banks)
    {
        device.register_facts();
        for (const std::string& bank : banks) {
            CDB_ATOM_NODE* buffer = m_design.add_atom(CDB_ATOM_IO_IBUF_ENUM, "ibuf_" + std::to_string(m_atoms) + "_" + bank);
            device.place_atom(buffer->get_id(), bank, sim::tb_io96_blc::io_buffer(false, 1, 0, 0));
            // Its pad, of a single-ended standard: the timing pass maps a buffer by its pad's class.
            CDB_ATOM_NODE* pad = m_design.add_atom(CDB_ATOM_IO_PAD_ENUM, "pad_" + std::to_string(m_atoms++) + "_" + bank);
            m_design.connect(pad, DB_OPORT_PAD_OUT, 0, buffer, DB_IPORT_BUF_IN, 0);
            cga_current_interface()->set_enum_data(pad, CGA_ENUM_DATA_ENUM(15), 4);
        }
        return sim::configuration_run(device.config_model(), *m_design.top(), DEV_FAMILY_ENUM(29),
                                      DEV_DEVICE_ENUM(device.params().device));
    }

    fs::path m_previous, m_work;
    sim::netlist_builder m_design;
    unsigned m_atoms = 0;
};

// A 4096-byte section whose first bytes are these and the rest zero.
std::vector<uint8_t> l_section(std::vector<uint8_t> first)
{
    first.resize(4096, 0);
    return first;
}

// The fixed header as the firmware reads it, each word least significant byte first: 2, 1, word 2
// = 1 with bits 10 to 6 set to 10100 (0x501) or, on revision B, 10111 (0x5C1), word 3 = 0x10 for
// the calibration master and 0 otherwise, 0x3D090, and word 5 = 0x64 (0x84 with the 33-word
// header of revision B).
std::vector<uint8_t> l_header(bool master, bool revb)
{
    const uint8_t word2 = revb ? 0xC1 : 0x01;
    const uint8_t word3 = master ? 0x10 : 0x00;
    const uint8_t word5 = revb ? 0x84 : 0x64;
    return {0x02, 0, 0, 0, 0x01, 0, 0, 0, word2, 0x05, 0, 0, word3, 0, 0, 0, 0x90, 0xD0, 0x03, 0, word5, 0, 0, 0};
}

struct SECTION_CASE {
    const char* what;
    bool revb;
    std::set<std::string> zippers;
    std::map<std::string, bool> banks;   // translated bank -> whether it is the master
};

TEST_F(TbIo96CalibMasterRunTest, TheMastersSectionCarriesWord3AndEveryOtherBanksDoesNot)
{
    const SECTION_CASE cases[] = {
        {"no zipper: the leftmost bank of each row", false, {},
         {{"pio_0_0", true}, {"pio_0_2", false}, {"pio_1_0", true}}},
        {"a zipper in row 0", false, {"pio_0_2"}, {{"pio_0_0", false}, {"pio_0_2", true}, {"pio_1_0", true}}},
        {"two zippers in row 1: the left one", false, {"pio_1_1", "pio_1_2"},
         {{"pio_1_0", false}, {"pio_1_1", true}, {"pio_1_2", false}, {"pio_0_0", true}}},
        {"revision B, 33-word header", true, {"pio_0_1"}, {{"pio_0_0", false}, {"pio_0_1", true}}},
    };
    for (const SECTION_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        sim::tb_io96_params p{.rows = 2, .banks_per_row = 3, .zippers = c.zippers};
        if (c.revb)
            p.traits = {sim::tb_trait_revision_b};
        const sim::tb_io96_device device(p);
        const sim::current_device_scope scope(device);
        std::vector<std::string> banks;
        for (const auto& [bank, master] : c.banks)
            banks.push_back(bank);
        const sim::configuration_result result = run(device, banks);
        ASSERT_TRUE(result.ok);
        const DBCM_VSECTIONS* sections = result.chip->get_vsections();
        ASSERT_NE(sections, nullptr);
        const std::string dump = result.chip->dump();
        for (const auto& [bank, master] : c.banks) {
            SCOPED_TRACE(bank);
            const std::string section = TRANSLATOR::param_table_section_name(bank);
            const std::vector<uint8_t>* bytes = sections->get_section(section);
            ASSERT_NE(bytes, nullptr);
            EXPECT_EQ(*bytes, l_section(l_header(master, c.revb)));
            const std::string attribute =
                bank + "/x0/tbio96_core_inst a_iossm_is_calib_master=" + (master ? "is_master" : "not_master") + "\n";
            EXPECT_NE(dump.find(attribute), std::string::npos) << dump;
        }
        // Banks without atoms are not translated: no attribute, no section.
        for (const sim::tb_io96_instance& instance : device.instances()) {
            if (instance.kind != sim::tb_io96_kind::bank || c.banks.count(instance.name) != 0)
                continue;
            EXPECT_EQ(dump.find(instance.name + "/x0/tbio96_core_inst a_iossm"), std::string::npos) << instance.name;
            EXPECT_FALSE(sections->has_section(TRANSLATOR::param_table_section_name(instance.name))) << instance.name;
        }
        sim::configuration_reset();
    }
}

TEST_F(TbIo96CalibMasterRunTest, TheMastersSectionInTheChipsTextAndItsHexFile)
{
    sim::settings_set("emif_dump_parameter_table", "on");
    const sim::tb_io96_device device({.rows = 1, .banks_per_row = 3});
    const sim::current_device_scope scope(device);
    const sim::configuration_result result = run(device, {"pio_0_0"});
    ASSERT_TRUE(result.ok);
    const std::string dump = result.chip->dump();
    EXPECT_NE(dump.find("section IO_PARAM_TABLE_PIO_SR0_SC0 type=0 subtype=1 bytes=4096 00000002 00000001 "
                        "00000501 00000010 0003d090 00000064 00000000 00000000 00000000 "),
              std::string::npos)
        << dump;
    // Word 3's record: 04 00 03 00 00 00 00 10 sum to 0x17, so its checksum is 0xE9.
    const std::string hex = read_file(m_work / "pio_0_0_hex_file.hex");
    EXPECT_NE(hex.find(":0400020000000501F4\n:0400030000000010E9\n:040004000003D09095\n"), std::string::npos) << hex;
}

} // namespace
