// The TB IO96 translator: its load-time state, its construction, group_atoms (atoms filed by
// location group and intent instance, the MPFE relation raised), translate (the fixed step order,
// the hand-off to the generic translation with the partner creator's accessor, the constraint
// pass, the post-translate dump), the two path setters and the two configuration queries.
#include "load_time_reads.h"

#include <u2b2_ioss_tb_io96_config_creator_module.h>
#include <u2b2_ioss_tb_io96_translator_cpa_fb_dly_chn.h>
#include <u2b2_ioss_tb_io96_translator_module.h>
#include <u2b2_ioss_zsym_auto.h>

#include <cdb/cdb_atom_node.h>
#include <cga/cga_interface.h>
#include <cut/cut_atom_io.h>
#include <dbcm/dbcm_chip.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <gen/host_header_tag.h>
#include <msg/msg_internal_error.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_generic.h>
#include <u2b2/u2b2_module.h>
#include <u2b2/u2b2_netlist.h>
#include <zsym/zsym.h>

#include <sim/atom_cache.h>
#include <sim/configuration_run.h>
#include <sim/device.h>
#include <sim/devices/tb_io96.h>
#include <sim/generic_records.h>
#include <sim/journal.h>
#include <sim/netlist_builder.h>
#include <sim/settings.h>

#include <gtest/gtest.h>
#include <test_support.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The tag of the host's header code compiled into this program (the atom iterators).
const char* host_header_error_tag() { return "TEST_PADWEAVE"; }

namespace {

namespace fs = std::filesystem;

using TRANSLATOR = U2B2_TB_IO96_TRANSLATOR_MODULE;
using CREATOR = U2B2_TB_IO96_CONFIG_CREATOR_MODULE;
using BCM_SYMBOL = TRANSLATOR::BCM_SYMBOL;
namespace GROUP = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms;
namespace BLOCK = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs;

BCM_SYMBOL bcm(const char* text) { return BCM_SYMBOL(ZSYM::use(1, text)); }

const ZSYM k_mpfe_relation = ZSYM::use(1, "MPFE_RELATION");

std::string property(const U2B2_CONFIG& config, const ZSYM& name)
{
    return config.properties().has_symbol(name) ? config.properties().get_symbol(name).name() : "";
}

std::vector<unsigned> atoms_of(const U2B2_CONFIG& config)
{
    return std::vector<unsigned>(config.get_atoms().begin(), config.get_atoms().end());
}

// The step of translate that made a record of the host, by what the record shows: the
// parameter table's section, the attribute a chip write sets, the generic translation and the
// constraint pass; 0 for a record of no step of translate.
int step_of(const sim::event& e)
{
    const auto attribute_is = [&](const char* name) { return e.text.find(std::string(" ") + name + "=") != std::string::npos; };
    if (e.category == "chip") {
        if (e.text.rfind("section IO_PARAM_TABLE_", 0) == 0)
            return 1;
        if (attribute_is("a_iossm_is_calib_master"))
            return 2;
        if (attribute_is("a_clksel"))
            return 3;
        if (attribute_is("a_rb_top_cpa_core_clk_in_sel") || attribute_is("a_rb_bot_cpa_core_clk_in_sel"))
            return 4;
        if (attribute_is("a_cpa_freq_hz_phs_clk"))
            return 5;
        if (attribute_is("a_iob_oct_block"))
            return 6;
        if (attribute_is("a_vref_mode"))
            return 7;
        if (e.text.find("/iophyseq_inst ") != std::string::npos)
            return 8;   // the I/O centre's tile and memory-controller ids
        if (e.text.find("/avl_lane_inst ") != std::string::npos)
            return 9;   // the lanes' tile ids
        if (attribute_is("a_avl_base_address") || attribute_is("uc_channel_base_addr") ||
            attribute_is("a_rb_avl_base_address"))
            return 10;
        if (attribute_is("a_iob_supply"))
            return 11;
        if (attribute_is("a_iob_hprx_offset_cal") || attribute_is("a_iob_hprx_ctle_en"))
            return 12;
        if (attribute_is("a_iob_rzq"))
            return 20;
        return 0;
    }
    if (e.category == "generic") {
        if (e.text.rfind("translate ", 0) == 0)
            return 21;
        if (e.text.rfind("run_constra ", 0) == 0)
            return 22;
    }
    return 0;
}

// The steps of translate whose records the journal holds, in the order the records came; a
// step's consecutive records count once, so a step that ran out of its place shows twice.
std::vector<int> steps_recorded()
{
    std::vector<int> steps;
    for (const sim::event& e : sim::journal().events) {
        const int step = step_of(e);
        if (step != 0 && (steps.empty() || steps.back() != step))
            steps.push_back(step);
    }
    return steps;
}

// The settings translate read, in order (the steps' own keys and the dump's).
std::vector<std::string> settings_read()
{
    std::vector<std::string> keys;
    for (const sim::setting_read& r : sim::journal().settings)
        keys.push_back(r.key);
    return keys;
}

// A module as a TB registrar makes it: the creator of the block type with its translator.
struct MODULE {
    std::unique_ptr<U2B2_MODULE> module;
    CREATOR* creator = nullptr;
    TRANSLATOR* translator = nullptr;
};

MODULE make_module(const char* block, ZSYM group)
{
    MODULE m;
    m.translator = new TRANSLATOR(group);
    m.creator = new CREATOR(bcm(block));
    m.module.reset(U2B2_MODULE::create(ZSYM::use(1, block), m.creator, m.translator));
    return m;
}

class TbIo96TranslatorTest : public ::testing::Test {
protected:
    // translate reads the current die's routing graph (the calibration master of step 2), which
    // the host has loaded by the time it translates.
    static void load_route()
    {
        DMGR_UTILITY::get_current_device()->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
    }

    void SetUp() override
    {
        sim::journal().reset();
        sim::generic_translate_calls_reset();
        // These configurations have no netlist bridge, which the parameter table needs; its
        // section is tested on its own (tb_io96_param_table_test.cpp). Step 1 still runs.
        sim::settings_set("emif_enable_fw_insertion_in_sof", "off");
    }
    void TearDown() override
    {
        sim::configuration_reset();
        sim::generic_translate_calls_reset();
        sim::settings_clear();
        sim::debug_disable_all();
        sim::set_current_device(nullptr);
        sim::clear_device_facts();
        sim::journal().reset();
    }
    CDB_CHIP_DB_ENTRY_WRAPPER m_no_design{nullptr, nullptr, nullptr};
    // The supply step of an unused bank reads the project's hierarchy database, as in the host's
    // configuration run.
    sim::compilation_framework_scope m_framework;
};

// ---------------------------------------------------------------------------------------------
// Load-time state

TEST(TbIo96TranslatorLoadState, TheThreeTranslatorFilesReadTheirKeysOnceAtLoadOffByDefault)
{
    const char* keys[] = {"u2b2_ioss_cpa_feedback_delay_chain_verbose_debug",
                          "u2b2_ioss_enable_cpa_delay_chain_setting_on_reva", "U2B2_IOSS_UFI_RESET_DEBUG_VERBOSE"};
    std::vector<std::string> order;
    for (const sim::setting_read& r : padweave_test::load_time_reads())
        for (const char* key : keys)
            if (r.key == key) {
                order.push_back(r.key);
                EXPECT_EQ(r.value, "off") << key;
                EXPECT_EQ(r.default_value, "off") << key;
            }
    // The delay-chain file reads its two keys in order; the UFI reset file follows it.
    EXPECT_EQ(order, std::vector<std::string>(std::begin(keys), std::end(keys)));
    EXPECT_FALSE(U2B2_IOSS_BLOCK_DLY_CHN::verbose);
    EXPECT_FALSE(U2B2_IOSS_BLOCK_DLY_CHN::enable_cpa_delay_chain_setting_on_reva);
}

TEST(TbIo96TranslatorLoadState, TheDelayChainTextsAndTheRecordsSuffixes)
{
    using D = U2B2_IOSS_BLOCK_DLY_CHN;
    EXPECT_EQ(D::cpa_hier, "u1_0/x0");
    EXPECT_EQ(D::gate_str, "xio_phase_adjust/xio_pa_feedback_gate_0");
    EXPECT_EQ(D::path_str, "xio_phase_adjust/xio_pa_feedback_path_0");
    EXPECT_EQ(D::gate_attr_str, "a_rbpa_feedback_gate");
    EXPECT_EQ(D::gate_sel_attr_str, "a_rbpa_feedback_gate_sel");
    EXPECT_EQ(D::path_attr_str, "a_rbpa_feedback_path");
    EXPECT_EQ(D::gate_sel_value, "GATE_SKEW_PERIPHERY");
    EXPECT_EQ(D::tile_ctrl_info.hierarchy_suffix, "u1_0/x0/");
    EXPECT_EQ(D::cpa_info.hierarchy_suffix, "");
}

// ---------------------------------------------------------------------------------------------
// Construction

TEST_F(TbIo96TranslatorTest, TheTranslatorKeepsItsGroupAndAnIoUtilityOfTheCurrentFamily)
{
    const sim::tb_io96_device device({.rows = 1, .banks_per_row = 1});
    const sim::current_device_scope scope(device);
    const unsigned before = sim::live_io_utilities();
    const CUT_ATOM_IO* utility = nullptr;
    {
        const TRANSLATOR translator(GROUP::IO96FS_LT_WR);
        EXPECT_EQ(translator.get_group_symbol(), GROUP::IO96FS_LT_WR);
        utility = translator.get_cut_io();
        ASSERT_NE(utility, nullptr);
        EXPECT_EQ(utility->get_family(), 29);
        EXPECT_EQ(sim::live_io_utilities(), before + 1);
    }
    // The utility is the default segment's: deleting the translator leaves it there, and the
    // segment frees it when it is released.
    EXPECT_EQ(sim::live_io_utilities(), before + 1);
    EXPECT_EQ(utility->get_family(), 29);
    sim::release_segment_utilities();
    EXPECT_EQ(sim::live_io_utilities(), 0u);
}

TEST_F(TbIo96TranslatorTest, WithoutAnIoUtilityOrATypeThereIsNoTranslator)
{
    // No current device: no family, so no utility.
    EXPECT_EQ(internal_error_of([] { const TRANSLATOR translator(GROUP::IO96FS_WR); }), "m_cut_io != nullptr");
    const sim::tb_io96_device device({.rows = 1, .banks_per_row = 1});
    const sim::current_device_scope scope(device);
    EXPECT_EQ(internal_error_of([] { const TRANSLATOR translator; }), "Unimplemented - constructor missing a type");
}

// ---------------------------------------------------------------------------------------------
// translate

// One bank of each IO96 block type, the eSRAM and the CIOPIO block.
struct TRANSLATE_FIXTURE {
    sim::tb_io96_device device{{.rows = 1,
                                .banks_per_row = 4,
                                .bank_types = {{"pio_0_1", "tbio96fs_lt_wr"},
                                               {"pio_0_2", "tbio96pls_lt_wr"},
                                               {"pio_0_3", "tbio96tb5fs_rt_wr"}}}};
};

struct BLOCK_CASE {
    const char* instance;
    const char* block;
    const ZSYM* group;
    std::vector<int> steps;   // the steps that leave records, in their order
};

// Device 341's tile-id map knows the banks pio_0_1 to pio_0_6 of this row, so pio_0_0 gets only
// the firmware addresses that need no tile id (step 10) besides its calibration master (step 2);
// the eSRAM and CIOPIO blocks get only the generic translation and the constraint pass. A bank
// without atoms has neither a CPA nor a tile controller (step 5 clears both tiles) and no OCT
// block or internal Vref in any lane (steps 6 and 7 write the defaults); no clock-multiplexer
// property is set (steps 3 and 4) and the device gives no VCCIO (step 11).
const BLOCK_CASE k_block_cases[] = {
    {"pio_0_0", "tbio96fs_wr", &GROUP::IO96FS_WR, {2, 5, 6, 7, 10, 21, 22}},
    {"pio_0_1", "tbio96fs_lt_wr", &GROUP::IO96FS_LT_WR, {2, 5, 6, 7, 8, 9, 10, 21, 22}},
    {"pio_0_2", "tbio96pls_lt_wr", &GROUP::IO96PLS_LT_WR, {2, 5, 6, 7, 8, 9, 10, 21, 22}},
    {"pio_0_3", "tbio96tb5fs_rt_wr", &GROUP::IO96TB5FS_RT_WR, {2, 5, 6, 7, 8, 9, 10, 21, 22}},
    {"esram_0", "tbesram_bf", &GROUP::ESRAM, {21, 22}},
    {"ciopio_0", "tbciopio_top", &BLOCK::TBCIOPIO_TOP, {21, 22}},
};

// The keys translate reads, in order: step 1's own switch, the parameter table's switch (read by
// step 1 before it looks at the block type), the receiver step's switch (read only for the blocks
// it serves), the UFI PHY-clock step's undo switch (read first, for every block), the RZQ step's
// switch (banks only) and the dump's.
const std::vector<std::string> k_translate_keys = {
    "u2b2_enable_tb_iossm_to_vsection", "emif_enable_fw_insertion_in_sof", "disable_xrxinbuf_dqs_setting",
    "undo_emif_timing_change_on_tile_3D", "disable_u2b2_rzq_pin_setting", "u2b2_generic_debug"};
const std::vector<std::string> k_esram_ciopio_translate_keys = {"u2b2_enable_tb_iossm_to_vsection",
                                                                "emif_enable_fw_insertion_in_sof",
                                                                "undo_emif_timing_change_on_tile_3D",
                                                                "u2b2_generic_debug"};

bool is_esram_or_ciopio_case(const BLOCK_CASE& c)
{
    return std::string(c.block) == "tbesram_bf" || std::string(c.block) == "tbciopio_top";
}

TEST_F(TbIo96TranslatorTest, EveryBlockTypeRunsTheStepsInTheirOrderAndHandsOffToTheGenericTranslation)
{
    const TRANSLATE_FIXTURE f;
    const sim::current_device_scope scope(f.device);
    load_route();
    f.device.register_facts();
    DBCM_CHIP chip(&f.device.config_model());
    for (const BLOCK_CASE& c : k_block_cases) {
        SCOPED_TRACE(c.block);
        MODULE m = make_module(c.block, *c.group);
        m.creator->initialize_serial_data(&m_no_design);
        U2B2_CFG_DB db;
        m.creator->create_configs(&f.device.config_model(), f.device.instance(c.instance).node, &db);
        U2B2_CONFIG* config = db.get_config(ZSYM::use(1, c.instance));
        ASSERT_NE(config, nullptr);
        sim::journal().reset();
        sim::generic_translate_calls_reset();

        EXPECT_TRUE(m.translator->translate(config, &chip));

        // Every block type passes through every step; the eSRAM and CIOPIO blocks get their
        // attributes only from the steps that serve them, the generic translation and the
        // constraint pass.
        EXPECT_EQ(steps_recorded(), c.steps);
        EXPECT_EQ(settings_read(), is_esram_or_ciopio_case(c) ? k_esram_ciopio_translate_keys : k_translate_keys);
        ASSERT_EQ(sim::generic_translate_calls().size(), 1u);
        const sim::generic_translate_call& call = sim::generic_translate_calls()[0];
        EXPECT_EQ(call.config, c.instance);
        // The creator's own accessor, not a copy.
        EXPECT_EQ(call.accessor, &m.creator->get_atom_database_accessor());
        EXPECT_EQ(call.atom_types,
                  (std::vector<std::string>{"ESRAM", "IO48_PHYCLK", "IOPLL", "IO_12_LANE", "IO_IBUF", "IO_OBUF",
                                            "IO_PAD", "IO_SERDES_DPA", "REFCLK_INPUT", "TERMINATION", "TILE_CTRL",
                                            "UFI"}));
        EXPECT_FALSE(call.udm);
        // The three predicates answer false: nothing is left out of the generic translation.
        EXPECT_GT(call.instances, 0u);
        EXPECT_TRUE(call.atoms_left_out.empty());
        EXPECT_TRUE(call.instances_left_out.empty());
        // The step settings are read at every call; the dump is off by default.
        EXPECT_EQ(std::count_if(sim::journal().settings.begin(), sim::journal().settings.end(),
                                [](const sim::setting_read& r) {
                                    return r.key == "u2b2_enable_tb_iossm_to_vsection" && r.value == "on" &&
                                           r.default_value == "on";
                                }),
                  1);
        EXPECT_EQ(std::count_if(sim::journal().settings.begin(), sim::journal().settings.end(),
                                [](const sim::setting_read& r) {
                                    return r.key == "u2b2_generic_debug" && r.value == "off" &&
                                           r.default_value == "off";
                                }),
                  1);
    }
    // The address steps write on the banks; the CIOPIO block gets nothing of its own, the eSRAM
    // block without atoms only its power-down mode.
    std::istringstream dump(chip.dump());
    for (std::string line; std::getline(dump, line);) {
        if (line.rfind("esram_0", 0) == 0) {
            EXPECT_EQ(line, "esram_0 powerdown_mode=TRUE");
        }
        EXPECT_NE(line.rfind("ciopio_0", 0), 0u) << line;
    }
}

TEST_F(TbIo96TranslatorTest, WithoutTheParameterTableEveryOtherStepStillRunsInOrder)
{
    const TRANSLATE_FIXTURE f;
    const sim::current_device_scope scope(f.device);
    load_route();
    f.device.register_facts();
    DBCM_CHIP chip(&f.device.config_model());
    MODULE m = make_module("tbio96fs_wr", GROUP::IO96FS_WR);
    m.creator->initialize_serial_data(&m_no_design);
    U2B2_CFG_DB db;
    m.creator->create_configs(&f.device.config_model(), f.device.instance("pio_0_0").node, &db);
    U2B2_CONFIG* config = db.get_config(ZSYM::use(1, "pio_0_0"));
    ASSERT_NE(config, nullptr);

    // Read at every call: the second translate sees the change. Off, step 1 is not called (its
    // own switch is not read); every other step still leaves its records in order.
    sim::settings_set("u2b2_enable_tb_iossm_to_vsection", "off");
    sim::journal().reset();
    EXPECT_TRUE(m.translator->translate(config, &chip));
    EXPECT_EQ(steps_recorded(), (std::vector<int>{2, 5, 6, 7, 10, 21, 22}));
    EXPECT_EQ(settings_read(), (std::vector<std::string>{"u2b2_enable_tb_iossm_to_vsection",
                                                         "disable_xrxinbuf_dqs_setting",
                                                         "undo_emif_timing_change_on_tile_3D",
                                                         "disable_u2b2_rzq_pin_setting", "u2b2_generic_debug"}));

    sim::settings_set("u2b2_enable_tb_iossm_to_vsection", "on");
    sim::journal().reset();
    EXPECT_TRUE(m.translator->translate(config, &chip));
    EXPECT_EQ(steps_recorded(), (std::vector<int>{2, 5, 6, 7, 10, 21, 22}));
    EXPECT_EQ(settings_read(), k_translate_keys);
}

TEST_F(TbIo96TranslatorTest, TheBankAttributeStepsWriteInTheirPlacesInTheOrder)
{
    // Banks with what each bank attribute step serves: pio_0_1 has the creator's clock selects, a
    // tile controller in its bottom tile and a bidirectional pad of the DQS receiver standard;
    // pio_0_2 has only an I/O PLL and a VCCIO of 1.2 V.
    const sim::tb_io96_device device(
        {.rows = 1, .banks_per_row = 4, .vccio_voltages = {{"pio_0_2", 34}}});
    const sim::current_device_scope scope(device);
    load_route();
    device.register_facts();
    DBCM_CHIP chip(&device.config_model());
    sim::netlist_builder design;
    U2B2_NETLIST::CDB_NETLIST netlist(design.top());
    U2B2_CFG_DB db(&netlist);
    MODULE m = make_module("tbio96fs_wr", GROUP::IO96FS_WR);
    m.creator->initialize_serial_data(&m_no_design);
    for (const char* bank : {"pio_0_1", "pio_0_2"})
        m.creator->create_configs(&device.config_model(), device.instance(bank).node, &db);
    U2B2_CONFIG* used = db.get_config(ZSYM::use(1, "pio_0_1"));
    U2B2_CONFIG* unused = db.get_config(ZSYM::use(1, "pio_0_2"));
    ASSERT_NE(used, nullptr);
    ASSERT_NE(unused, nullptr);
    const auto place = [&](U2B2_CONFIG* config, const char* bank, CDB_ATOM_TYPE type, const std::string& blc) {
        CDB_ATOM_NODE* atom = design.add_atom(type, "a" + std::to_string(design.top()->get_atom_count()));
        device.place_atom(atom->get_id(), bank, blc);
        config->add_atom(atom->get_id());
        return atom;
    };
    used->get_descendant({"x0", "tbio96core_intf_fs_inst", "fifo_ptr_p0", "xclkmux_tile", "xclkmux_core_avl_clk"})
        ->properties()
        .set_symbol(ZSYM::use(1, "a_clksel"), ZSYM::use(1, "SEL_CLK9"));
    used->get_descendant({"x0", "tbio96core_intf_fs_inst", "fifo_ptr_p0"})
        ->properties()
        .set_symbol(ZSYM::use(1, "a_rb_bot_cpa_core_clk_in_sel"), ZSYM::use(1, "BOT_CPA_CORE_CLK_IN_SEL_CORECLK_SELF"));
    place(used, "pio_0_1", CDB_ATOM_TILE_CTRL_ENUM, sim::tb_io96_blc::tile_ctrl(false));
    CDB_ATOM_NODE* pad = place(used, "pio_0_1", CDB_ATOM_IO_PAD_ENUM, sim::tb_io96_blc::gpio_register(false, 2, 4, 0, "PAD"));
    CDB_ATOM_NODE* ibuf = place(used, "pio_0_1", CDB_ATOM_IO_IBUF_ENUM, sim::tb_io96_blc::io_buffer(false, 2, 4, 0));
    CDB_ATOM_NODE* obuf = place(used, "pio_0_1", CDB_ATOM_IO_OBUF_ENUM, sim::tb_io96_blc::io_buffer(false, 2, 4, 0));
    design.connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
    design.connect(obuf, DB_OPORT_BUF_OUT, 0, pad, DB_IPORT_PAD_IN, 0);
    ASSERT_TRUE(cga_current_interface()->set_enum_data(pad, CGA_ENUM_DATA_ENUM(15), 122));
    ASSERT_TRUE(cga_current_interface()->set_bool_data(ibuf, CGA_BOOL_DATA_ENUM(650), true));
    place(unused, "pio_0_2", CDB_ATOM_TAMBERLIN_IOPLL_ENUM, sim::tb_io96_blc::iopll(false));

    sim::journal().reset();
    EXPECT_TRUE(m.translator->translate(used, &chip));
    // Step 5 writes only the top tile; step 11 nothing (the bank has I/O).
    EXPECT_EQ(steps_recorded(), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 20, 21, 22}));
    sim::journal().reset();
    EXPECT_TRUE(m.translator->translate(unused, &chip));
    EXPECT_EQ(steps_recorded(), (std::vector<int>{2, 5, 6, 7, 8, 9, 10, 11, 21, 22}));
}

TEST_F(TbIo96TranslatorTest, TranslateAnswersTrueWhateverTheConstraintPassAnswers)
{
    const TRANSLATE_FIXTURE f;
    const sim::current_device_scope scope(f.device);
    load_route();
    f.device.register_facts();
    DBCM_CHIP chip(&f.device.config_model());
    MODULE m = make_module("tbio96fs_wr", GROUP::IO96FS_WR);
    m.creator->initialize_serial_data(&m_no_design);
    U2B2_CFG_DB db;
    m.creator->create_configs(&f.device.config_model(), f.device.instance("pio_0_0").node, &db);
    sim::generic_set_run_constra_result(false);
    sim::journal().reset();
    EXPECT_TRUE(m.translator->translate(db.get_config(ZSYM::use(1, "pio_0_0")), &chip));
    EXPECT_EQ(sim::journal().events_of("generic").back(), "run_constra pio_0_0 flag=1 = false");
    // The steps after the constraint pass still run: the dump's key is read.
    EXPECT_EQ(settings_read().back(), "u2b2_generic_debug");
}

TEST_F(TbIo96TranslatorTest, TheHandOffNeedsThePartnerCreatorOfTheModule)
{
    const TRANSLATE_FIXTURE f;
    const sim::current_device_scope scope(f.device);
    load_route();
    f.device.register_facts();
    DBCM_CHIP chip(&f.device.config_model());
    MODULE m = make_module("tbio96fs_wr", GROUP::IO96FS_WR);
    m.creator->initialize_serial_data(&m_no_design);
    U2B2_CFG_DB db;
    m.creator->create_configs(&f.device.config_model(), f.device.instance("pio_0_0").node, &db);
    U2B2_CONFIG* config = db.get_config(ZSYM::use(1, "pio_0_0"));

    // A translator no module owns.
    TRANSLATOR alone(GROUP::IO96FS_WR);
    sim::journal().reset();
    EXPECT_EQ(internal_error_of([&] { alone.translate(config, &chip); }), "config_creator");
    // The steps before the hand-off ran; the generic translation was not reached, nor anything
    // after it.
    EXPECT_EQ(steps_recorded(), (std::vector<int>{2, 5, 6, 7, 10}));
    EXPECT_TRUE(sim::generic_translate_calls().empty());
    EXPECT_EQ(settings_read(), (std::vector<std::string>{"u2b2_enable_tb_iossm_to_vsection",
                                                         "emif_enable_fw_insertion_in_sof",
                                                         "disable_xrxinbuf_dqs_setting",
                                                         "undo_emif_timing_change_on_tile_3D",
                                                         "disable_u2b2_rzq_pin_setting"}));

    // A module whose creator is of another class.
    auto* other = new TRANSLATOR(GROUP::IO96FS_WR);
    const std::unique_ptr<U2B2_MODULE> module(
        U2B2_MODULE::create(ZSYM::use(1, "tbio96fs_wr"), new U2B2_CONFIG_CREATOR_MODULE(), other));
    EXPECT_EQ(internal_error_of([&] { other->translate(config, &chip); }), "config_creator");
}

// ---------------------------------------------------------------------------------------------
// The post-translate dump

// Runs a test in a directory of its own, below a parent that must stay empty.
class TbIo96DumpTest : public TbIo96TranslatorTest {
protected:
    void SetUp() override
    {
        TbIo96TranslatorTest::SetUp();
        m_previous = fs::current_path();
        m_parent = fs::temp_directory_path() / ("tb_io96_dump_" + std::to_string(::getpid()));
        fs::remove_all(m_parent);
        m_work = m_parent / "work";
        fs::create_directories(m_work);
        fs::current_path(m_work);
    }
    void TearDown() override
    {
        fs::current_path(m_previous);
        fs::remove_all(m_parent);
        TbIo96TranslatorTest::TearDown();
    }
    static std::string read_file(const fs::path& path)
    {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The names of the entries of a directory, sorted.
    static std::vector<std::string> entries(const fs::path& dir)
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path m_previous, m_parent, m_work;
};

// The dump lines of one tile of bank pio_0_0 when the bank has no atoms, in the dump's order.
std::string empty_tile_lines(const std::string& tile)
{
    const std::string base = "pio_0_0/x0/tbio96_core_inst/tbio48tile_" + tile;
    std::string lines;
    for (int lane = 1; lane <= 4; ++lane) {
        const std::string io = base + "/x" + std::to_string(lane) + "/u1_2/x0";
        lines += io + "/xiodigi a_iob_oct_block=A_IOB_OCT_BLOCK_NONE\n" + io + "/xiovref a_vref_mode=A_VREF_EXT_VREF\n";
    }
    return lines + base + "/x5 a_cpa_freq_hz_phs_clk=31'b" + std::string(31, '0') + "\n";
}

TEST_F(TbIo96DumpTest, WithTheDebugKeyOnTheBlocksAttributesGoToAFileNamedAfterItsInstance)
{
    const sim::tb_io96_device device({.rows = 1, .banks_per_row = 2});
    const sim::current_device_scope scope(device);
    load_route();
    device.register_facts();
    DBCM_CHIP chip(&device.config_model());
    MODULE m = make_module("tbio96fs_wr", GROUP::IO96FS_WR);
    m.creator->initialize_serial_data(&m_no_design);
    U2B2_CFG_DB db;
    m.creator->create_configs(&device.config_model(), device.instance("pio_0_0").node, &db);
    m.creator->create_configs(&device.config_model(), device.instance("pio_0_1").node, &db);
    U2B2_CONFIG* bank = db.get_config(ZSYM::use(1, "pio_0_0"));
    U2B2_CONFIG* other = db.get_config(ZSYM::use(1, "pio_0_1"));
    ASSERT_NE(bank, nullptr);
    ASSERT_NE(other, nullptr);
    // Attributes of the bank, of a block below it and of another bank.
    TRANSLATOR::set_bcm_val_on_config_path(bank, &chip, "", bcm("a_mode"), bcm("MODE_A"));
    TRANSLATOR::set_bcm_val_on_config_path(bank, &chip, "x0/tbio96_core_inst", bcm("a_test"), bcm("ON"));
    TRANSLATOR::set_bitvec_on_config_path(bank, &chip, "x0/tbio96_core_inst/iossm_inst", bcm("a_bits"), 3, 5);
    TRANSLATOR::set_bcm_val_on_config_path(other, &chip, "x0/tbio96_core_inst", bcm("a_test"), bcm("OFF"));

    // Off by default: no file.
    EXPECT_TRUE(m.translator->translate(bank, &chip));
    EXPECT_TRUE(entries(m_work).empty());

    // On, read at the call; a file left from before is truncated.
    {
        std::ofstream old(m_work / "pio_0_0.post_translate.attr.dump");
        old << "left from an earlier run, longer than the dump that replaces it\n"
               "left from an earlier run, longer than the dump that replaces it\n"
               "left from an earlier run, longer than the dump that replaces it\n"
               "left from an earlier run, longer than the dump that replaces it\n";
    }
    sim::settings_set("u2b2_generic_debug", "on");
    sim::journal().reset();
    EXPECT_TRUE(m.translator->translate(bank, &chip));
    EXPECT_EQ(entries(m_work), std::vector<std::string>{"pio_0_0.post_translate.attr.dump"});
    EXPECT_EQ(read_file(m_work / "pio_0_0.post_translate.attr.dump"),
              "pio_0_0 a_mode=MODE_A\n"
              // The leftmost bank of its row, without zipper banks: the calibration master.
              "pio_0_0/x0/tbio96_core_inst a_iossm_is_calib_master=is_master\n"
              "pio_0_0/x0/tbio96_core_inst a_test=ON\n"
              "pio_0_0/x0/tbio96_core_inst/iossm_inst a_bits=3'b101\n"
              // The firmware addresses that need no tile id (pio_0_0 has none on this device).
              "pio_0_0/x0/tbio96_core_inst/tbfbrpllwrap_top_inst/xdprio_dps_iopll uc_channel_base_addr=8'b00000000\n" +
                  // A bank without atoms: no OCT block and the external Vref in every lane, and
                  // neither tile has a CPA or a tile controller.
                  empty_tile_lines("bot") + empty_tile_lines("top") +
                  "pio_0_0/x0/tbio96_core_inst/tbioadcpnr_config_inst a_avl_base_address=10'b0111000000\n");
    // The dump comes last: it holds what the steps wrote, and its key is the last one read.
    EXPECT_EQ(settings_read().back(), "u2b2_generic_debug");
    EXPECT_EQ(std::count_if(sim::journal().settings.begin(), sim::journal().settings.end(),
                            [](const sim::setting_read& r) { return r.key == "u2b2_generic_debug" && r.value == "on"; }),
              1);
}

TEST_F(TbIo96DumpTest, AnInstanceNameWithSeparatorsKeepsTheDumpInTheCurrentDirectory)
{
    // A model whose instance names try to leave the directory.
    const sim::tb_io96_device current({.rows = 1, .banks_per_row = 1});
    const sim::current_device_scope scope(current);
    current.register_facts();
    const char* names[] = {"../escaped", "sub/inner", "/abs", "..", "a\\b"};
    DBCM_DEVICE model(ZSYM::use(1, "die"));
    // eSRAM blocks, which no attribute step of a bank serves: the file name is all this is about.
    for (const char* name : names)
        sim::dbcm_add_block(model, 0, "tbesram_bf", name);
    DBCM_CHIP chip(&model);
    MODULE m = make_module("tbesram_bf", GROUP::ESRAM);
    m.creator->initialize_serial_data(&m_no_design);
    U2B2_CFG_DB db;
    for (int id = 1; id < model.get_tree().size(); ++id)
        if (model.get_tree().get_parent(id) == 0)
            m.creator->create_configs(&model, id, &db);
    ASSERT_EQ(db.size(), std::size(names));
    sim::settings_set("u2b2_generic_debug", "on");
    for (const U2B2_CONFIG* config : db.get_configs())
        EXPECT_TRUE(m.translator->translate(const_cast<U2B2_CONFIG*>(config), &chip));

    EXPECT_EQ(entries(m_work),
              (std::vector<std::string>{"...post_translate.attr.dump", ".._escaped.post_translate.attr.dump",
                                        "_abs.post_translate.attr.dump", "a_b.post_translate.attr.dump",
                                        "sub_inner.post_translate.attr.dump"}));
    // Nothing beside the working directory, nothing below it.
    EXPECT_EQ(entries(m_parent), std::vector<std::string>{"work"});
    for (const fs::directory_entry& e : fs::directory_iterator(m_work))
        EXPECT_TRUE(e.is_regular_file()) << e.path();
}

TEST(TbIo96DumpFileName, TheNameIsTheInstanceWithItsSuffixAndNoSeparator)
{
    struct ROW {
        const char* instance;
        const char* file;
    };
    const ROW rows[] = {
        {"pio_1_3", "pio_1_3.post_translate.attr.dump"},
        {"esram_0", "esram_0.post_translate.attr.dump"},
        {"../x", ".._x.post_translate.attr.dump"},
        {"a/b/c", "a_b_c.post_translate.attr.dump"},
        {"/", "_.post_translate.attr.dump"},
        {"..", "...post_translate.attr.dump"},
        {"a\\..\\b", "a_.._b.post_translate.attr.dump"},
        {"", ".post_translate.attr.dump"},
    };
    for (const ROW& row : rows)
        EXPECT_EQ(U2B2_IOSS_UTILS::get_post_translate_dump_file_name(row.instance), row.file) << row.instance;
}

// ---------------------------------------------------------------------------------------------
// group_atoms

// A device with an MPFE (341: pio_1_5 above tile AB, pio_1_4 above tile C), its configurations of
// the "tbio96fs_wr" module and a design.
struct GROUP_FIXTURE {
    sim::tb_io96_device device{{.device = 341, .bank_types = {{"pio_0_1", "tbio96fs_lt_wr"}}}};
    sim::netlist_builder design;
    U2B2_NETLIST::CDB_NETLIST netlist{design.top()};
    U2B2_CFG_DB db{&netlist};

    unsigned atom_in(const std::string& name, const std::string& instance)
    {
        const CDB_ATOM_NODE* atom = design.add_atom(CDB_ATOM_IO_IBUF_ENUM, name);
        device.place_atom(atom->get_id(), instance, "");
        return atom->get_id();
    }
    // The MPFE atom: unplaced, so of no module's group.
    unsigned mpfe(int tileab, int tilec)
    {
        const CDB_ATOM_NODE* atom = design.add_atom(CDB_ATOM_TYPE(97), "mpfe");
        if (tileab >= 0)
            cga_current_interface()->set_enum_data(atom, CGA_ENUM_DATA_ENUM(1452), tileab);
        if (tilec >= 0)
            cga_current_interface()->set_enum_data(atom, CGA_ENUM_DATA_ENUM(1453), tilec);
        return atom->get_id();
    }
    U2B2_ATOM_ID_SET all_atoms() const
    {
        U2B2_ATOM_ID_SET ids;
        for (CDB_ATOM_NODE* atom : design.top()->nodes(CDB_TRAVERSE_HIERARCHY))
            ids.insert(atom->get_id());
        return ids;
    }
    U2B2_CONFIG& config(const char* name) { return *db.get_config(ZSYM::use(1, name)); }
};

TEST_F(TbIo96TranslatorTest, TheGroupsAtomsAreFiledIntoTheConfigurationsOfTheirInstances)
{
    GROUP_FIXTURE f;
    const sim::current_device_scope scope(f.device);
    f.device.register_facts();
    MODULE m = make_module("tbio96fs_wr", GROUP::IO96FS_WR);
    m.creator->initialize_serial_data(&m_no_design);
    for (const sim::tb_io96_instance& instance : f.device.instances())
        m.creator->create_configs(&f.device.config_model(), instance.node, &f.db);
    // The lt bank's configuration, as its own module would make it.
    CREATOR lt(bcm("tbio96fs_lt_wr"));
    lt.initialize_serial_data(&m_no_design);
    lt.create_configs(&f.device.config_model(), f.device.instance("pio_0_1").node, &f.db);

    const unsigned a = f.atom_in("a", "pio_0_0");
    const unsigned b = f.atom_in("b", "pio_1_2");
    const unsigned c = f.atom_in("c", "pio_0_0");
    const unsigned lt_atom = f.atom_in("lt", "pio_0_1");              // another module's group
    const unsigned unplaced = f.design.add_atom(CDB_ATOM_IO_IBUF_ENUM, "unplaced")->get_id();
    const unsigned nowhere = f.design.add_atom(CDB_ATOM_IO_IBUF_ENUM, "nowhere")->get_id();
    sim::set_atom_placement(nowhere, "IO96FS_WR", 99999, "");          // a location of no instance
    U2B2_ATOM_ID_SET atoms = f.all_atoms();

    sim::initialize_messages();
    sim::debug_enable("U2B2_IOSS", 2);
    const sim::atom_cache_scope cache(f.design.top());
    sim::journal().reset();
    m.translator->group_atoms(&atoms, &f.netlist, &f.device.config_model(), &f.db);

    EXPECT_EQ(atoms_of(f.config("pio_0_0")), (std::vector<unsigned>{a, c}));
    EXPECT_EQ(atoms_of(f.config("pio_1_2")), (std::vector<unsigned>{b}));
    EXPECT_TRUE(f.config("pio_0_1").is_empty());
    EXPECT_TRUE(f.config("pio_1_5").is_empty());
    (void)lt_atom, (void)unplaced;
    // The atom whose location lies in no instance is only reported, with its id twice, formatted
    // first and printed whole.
    ASSERT_EQ(sim::journal().debug.size(), 1u);
    EXPECT_EQ(sim::journal().debug[0].tag, "U2B2_IOSS");
    EXPECT_EQ(sim::journal().debug[0].level, 2);
    EXPECT_EQ(sim::journal().debug[0].text, "Instance id " + std::to_string(nowhere) +
                                                " does not exists. The element at id " + std::to_string(nowhere) +
                                                " is IO96FS_WR");
    EXPECT_EQ(sim::journal().debug[0].format, "%s");

    // With the level not shown the text is not even built: no call reaches the message system.
    sim::debug_disable_all();
    sim::journal().reset();
    m.translator->group_atoms(&atoms, &f.netlist, &f.device.config_model(), &f.db);
    EXPECT_EQ(atoms_of(f.config("pio_0_0")), (std::vector<unsigned>{a, c}));
    EXPECT_TRUE(sim::journal().debug.empty());
    EXPECT_TRUE(sim::journal().debug_not_shown.empty());
}

struct MPFE_CASE {
    const char* name;
    int tileab;                   // the MPFE atom's 1452, -1 without an MPFE atom
    int tilec;                    // its 1453
    bool atoms_above_tileab;      // an atom (two, in fact) placed in pio_1_5
    bool atoms_above_tilec;       // an atom placed in pio_1_4
    const char* relation_tileab;  // pio_1_5's relation after group_atoms
    const char* relation_tilec;   // pio_1_4's
};

TEST_F(TbIo96TranslatorTest, TheMpfeRelationIsRaisedWhereTheUsedTileHasItsConfigurationsAtoms)
{
    const MPFE_CASE cases[] = {
        {"tile AB used", 1, 0, true, true, "ABOVE_USED_TILEAB", "ABOVE_TILEC"},
        {"tile C used", 0, 1, true, true, "ABOVE_TILEAB", "ABOVE_USED_TILEC"},
        {"both used", 1, 1, true, true, "ABOVE_USED_TILEAB", "ABOVE_USED_TILEC"},
        // A configuration that received no atom is not looked at.
        {"both used, nothing above tile C", 1, 1, true, false, "ABOVE_USED_TILEAB", "ABOVE_TILEC"},
        {"both used, nothing above either", 1, 1, false, false, "ABOVE_TILEAB", "ABOVE_TILEC"},
        {"neither used", 0, 0, true, true, "ABOVE_TILEAB", "ABOVE_TILEC"},
        {"only 1 means used", 2, 3, true, true, "ABOVE_TILEAB", "ABOVE_TILEC"},
        {"no MPFE atom", -1, -1, true, true, "ABOVE_TILEAB", "ABOVE_TILEC"},
    };
    for (const MPFE_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        GROUP_FIXTURE f;
        const sim::current_device_scope scope(f.device);
        f.device.register_facts();
        MODULE m = make_module("tbio96fs_wr", GROUP::IO96FS_WR);
        m.creator->initialize_serial_data(&m_no_design);
        for (const sim::tb_io96_instance& instance : f.device.instances())
            m.creator->create_configs(&f.device.config_model(), instance.node, &f.db);
        ASSERT_EQ(property(f.config("pio_1_5"), k_mpfe_relation), "ABOVE_TILEAB");
        ASSERT_EQ(property(f.config("pio_1_4"), k_mpfe_relation), "ABOVE_TILEC");

        f.atom_in("elsewhere", "pio_0_0");
        if (c.atoms_above_tileab) {
            // Two atoms list pio_1_5 twice; the second visit finds it raised and leaves it.
            f.atom_in("ab1", "pio_1_5");
            f.atom_in("ab2", "pio_1_5");
        }
        if (c.atoms_above_tilec)
            f.atom_in("c1", "pio_1_4");
        // The MPFE atom comes last: the flags are taken over the whole set before any raise.
        if (c.tileab >= 0)
            f.mpfe(c.tileab, c.tilec);
        U2B2_ATOM_ID_SET atoms = f.all_atoms();
        const sim::atom_cache_scope cache(f.design.top());
        m.translator->group_atoms(&atoms, &f.netlist, &f.device.config_model(), &f.db);

        EXPECT_EQ(property(f.config("pio_1_5"), k_mpfe_relation), c.relation_tileab);
        EXPECT_EQ(property(f.config("pio_1_4"), k_mpfe_relation), c.relation_tilec);
        EXPECT_EQ(f.config("pio_1_5").get_atoms().size(), c.atoms_above_tileab ? 2u : 0u);
        EXPECT_FALSE(f.config("pio_0_0").properties().has_symbol(k_mpfe_relation));
        sim::configuration_reset();
    }
}

TEST_F(TbIo96TranslatorTest, GroupAtomsNeedsTheAtomCacheReadableMpfeFieldsAndAConfigurationPerInstance)
{
    GROUP_FIXTURE f;
    const sim::current_device_scope scope(f.device);
    f.device.register_facts();
    TRANSLATOR translator(GROUP::IO96FS_WR);
    CREATOR creator(bcm("tbio96fs_wr"));
    creator.initialize_serial_data(&m_no_design);
    creator.create_configs(&f.device.config_model(), f.device.instance("pio_0_0").node, &f.db);
    f.atom_in("a", "pio_0_0");
    U2B2_ATOM_ID_SET atoms = f.all_atoms();
    const DBCM_DEVICE* model = &f.device.config_model();

    // No configuration run under way: no atom cache.
    EXPECT_EQ(internal_error_of([&] { translator.group_atoms(&atoms, &f.netlist, model, &f.db); }), "atom_cache");

    const sim::atom_cache_scope cache(f.design.top());
    {
        sim::netlist_builder design;
        U2B2_NETLIST::CDB_NETLIST netlist(design.top());
        const CDB_ATOM_NODE* mpfe = design.add_atom(CDB_ATOM_TYPE(97), "mpfe");
        U2B2_ATOM_ID_SET ids;
        ids.insert(mpfe->get_id());
        const sim::atom_cache_scope inner(design.top());
        // Neither field set: the tile-AB read fails first.
        EXPECT_EQ(internal_error_of([&] { translator.group_atoms(&ids, &netlist, model, &f.db); }),
                  "valid_tileab_setting");
        cga_current_interface()->set_enum_data(mpfe, CGA_ENUM_DATA_ENUM(1452), 1);
        EXPECT_EQ(internal_error_of([&] { translator.group_atoms(&ids, &netlist, model, &f.db); }),
                  "valid_tilec_setting");
        cga_current_interface()->set_enum_data(mpfe, CGA_ENUM_DATA_ENUM(1453), 0);
        EXPECT_EQ(internal_error_of([&] { translator.group_atoms(&ids, &netlist, model, &f.db); }), "");
    }

    // An atom of the group in an instance the creator made no configuration for.
    f.atom_in("b", "pio_1_1");
    atoms = f.all_atoms();
    EXPECT_EQ(internal_error_of([&] { translator.group_atoms(&atoms, &f.netlist, model, &f.db); }),
              "config != nullptr");
}

TEST_F(TbIo96TranslatorTest, TheCiopioTranslatorsGroupIsTheBlockSymbolSoItFilesNoAtom)
{
    // The registrar hands the CIOPIO translator the block symbol (namespace 1) where the others
    // get a location group (namespace 12); the placement gives CIOPIO atoms a location group.
    const sim::tb_io96_device device({.rows = 1, .banks_per_row = 1});
    const sim::current_device_scope scope(device);
    device.register_facts();
    sim::netlist_builder design;
    U2B2_NETLIST::CDB_NETLIST netlist(design.top());
    U2B2_CFG_DB db(&netlist);
    MODULE m = make_module("tbciopio_top", BLOCK::TBCIOPIO_TOP);
    m.creator->initialize_serial_data(&m_no_design);
    m.creator->create_configs(&device.config_model(), device.instance("ciopio_0").node, &db);
    const unsigned id = design.add_atom(CDB_ATOM_IO_IBUF_ENUM, "c")->get_id();
    device.place_atom(id, "ciopio_0", "");
    U2B2_ATOM_ID_SET atoms;
    atoms.insert(id);
    const sim::atom_cache_scope cache(design.top());
    m.translator->group_atoms(&atoms, &netlist, &device.config_model(), &db);
    EXPECT_TRUE(db.get_config(ZSYM::use(1, "ciopio_0"))->is_empty());
}

// ---------------------------------------------------------------------------------------------
// Path setters and configuration queries

// One bank and its configuration, and the eSRAM and CIOPIO configurations.
struct SETTER_FIXTURE {
    sim::tb_io96_device device{{.rows = 1, .banks_per_row = 2, .bank_types = {{"pio_0_1", "tbio96pls_lt_wr"}}}};
    DBCM_CHIP chip{&device.config_model()};
    U2B2_CFG_DB db;

    SETTER_FIXTURE()
    {
        for (const sim::tb_io96_instance& instance : device.instances()) {
            const ZSYM type = ZSYM::use(1, instance.type);
            auto* config = new U2B2_CONFIG(BCM_SYMBOL(type), type, &device.config_model());
            config->create_hier_config(device.config_model().get_tree().get_branch(instance.node));
            db.add_config(ZSYM::use(1, instance.name), config, false);
        }
    }
    U2B2_CONFIG* config(const char* name) { return db.get_config(ZSYM::use(1, name)); }
};

TEST(TbIo96PathSetters, ASymbolGoesToTheDescendantThePathNames)
{
    struct ROW {
        const char* path;
        const char* block;   // the chip's path of the block written
    };
    const ROW rows[] = {
        {"x0/tbio96_core_inst", "pio_0_0/x0/tbio96_core_inst"},
        {"x0/tbio96_core_inst/iossm_inst", "pio_0_0/x0/tbio96_core_inst/iossm_inst"},
        // Empty pieces (adjacent, leading, trailing separators) name no level.
        {"x0//tbio96_core_inst", "pio_0_0/x0/tbio96_core_inst"},
        {"/x0/tbio96_core_inst", "pio_0_0/x0/tbio96_core_inst"},
        {"x0/tbio96_core_inst/", "pio_0_0/x0/tbio96_core_inst"},
        {"", "pio_0_0"},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.path);
        SETTER_FIXTURE f;
        TRANSLATOR::set_bcm_val_on_config_path(f.config("pio_0_0"), &f.chip, row.path, bcm("a_attr"), bcm("VALUE_1"));
        EXPECT_EQ(f.chip.dump(), std::string(row.block) + " a_attr=VALUE_1\n");
    }
    // A path the bank's tree lacks is a broken model.
    SETTER_FIXTURE f;
    EXPECT_EQ(internal_error_of([&] {
                  TRANSLATOR::set_bcm_val_on_config_path(f.config("pio_0_0"), &f.chip, "x0/no_such_block",
                                                         bcm("a_attr"), bcm("VALUE_1"));
              }),
              "descendant != nullptr");
}

TEST(TbIo96PathSetters, ABitVectorHasTheWidthAndTheLowBitsOfTheValue)
{
    struct ROW {
        int width;
        int value;
        const char* bits;   // highest bit first
    };
    const ROW rows[] = {
        {31, 5, "31'b0000000000000000000000000000101"},
        {3, 7, "3'b111"},
        {3, 13, "3'b101"},         // only the low bits
        {1, 2, "1'b0"},
        {32, -1, "32'b11111111111111111111111111111111"},
        // Bits 32 and up stay 0 whatever the value.
        {40, -1, "40'b0000000011111111111111111111111111111111"},
        {40, 6, "40'b0000000000000000000000000000000000000110"},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + " " + std::to_string(row.value));
        SETTER_FIXTURE f;
        TRANSLATOR::set_bitvec_on_config_path(f.config("pio_0_0"), &f.chip, "x0/tbio96_core_inst", bcm("a_bits"),
                                              row.width, row.value);
        EXPECT_EQ(f.chip.dump(), std::string("pio_0_0/x0/tbio96_core_inst a_bits=") + row.bits + "\n");
    }
    // No bits at all: the vector's own check.
    for (int width : {0, -3}) {
        SETTER_FIXTURE f;
        EXPECT_EQ(internal_error_of([&] {
                      TRANSLATOR::set_bitvec_on_config_path(f.config("pio_0_0"), &f.chip, "x0/tbio96_core_inst",
                                                            bcm("a_bits"), width, 5);
                  }),
                  "start_idx < size()")
            << width;
        EXPECT_TRUE(f.chip.is_empty());
    }
}

TEST(TbIo96ConfigurationQueries, OnlyTheEsramAndCiopioBlocksAreEsramOrCiopio)
{
    SETTER_FIXTURE f;
    struct ROW {
        const char* config;
        const char* path;   // a configuration below it, "" for itself
        bool expected;
    };
    const ROW rows[] = {
        {"pio_0_0", "", false},
        {"pio_0_1", "", false},
        {"esram_0", "", true},
        {"ciopio_0", "", true},
        // A block below a bank has its own type.
        {"pio_0_0", "x0/tbio96_core_inst", false},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(std::string(row.config) + "/" + row.path);
        U2B2_CONFIG* config = f.config(row.config);
        if (*row.path != '\0')
            config = config->get_descendant({"x0", "tbio96_core_inst"});
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(U2B2_IOSS_UTILS::is_esram_or_ciopio(config, &f.chip), row.expected);
    }
}

TEST(TbIo96ConfigurationQueries, ATypeOfTheOtherBankBlocksIsNeitherEsramNorCiopio)
{
    // Every bank type the device model knows, and a look-alike.
    const char* types[] = {"tbio96fs_wr", "tbio96fs_lt_wr", "tbio96pls_wr", "tbio96pls_lt_wr",
                           "tbio96fs_rt_wr", "tbio96tb5fs_rt_wr", "tbesram_bf", "tbciopio_top", "TBESRAM_BF"};
    DBCM_DEVICE model(ZSYM::use(1, "die"));
    for (const char* type : types)
        sim::dbcm_add_block(model, 0, type, std::string("i_") + type);
    DBCM_CHIP chip(&model);
    for (int id = 1; id < model.get_tree().size(); ++id) {
        const ZSYM type = model.get_tree().get_type(id);
        SCOPED_TRACE(type.name());
        U2B2_CONFIG config(BCM_SYMBOL(type), type, &model);
        config.create_hier_config(model.get_tree().get_branch(id));
        EXPECT_EQ(U2B2_IOSS_UTILS::is_esram_or_ciopio(&config, &chip),
                  type.name() == "tbesram_bf" || type.name() == "tbciopio_top");
    }
}

TEST(TbIo96ConfigurationQueries, TheTopLevelInstanceNameIsTheIntentInstanceOfTheBlock)
{
    SETTER_FIXTURE f;
    struct ROW {
        const char* config;
        std::vector<std::string> below;
        const char* expected;
    };
    const ROW rows[] = {
        {"pio_0_0", {}, "pio_0_0"},
        {"pio_0_1", {}, "pio_0_1"},
        {"pio_0_1", {"x0", "tbio96_core_inst", "iossm_inst"}, "pio_0_1"},
        {"esram_0", {}, "esram_0"},
        {"ciopio_0", {}, "ciopio_0"},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.config);
        U2B2_CONFIG* config = row.below.empty() ? f.config(row.config) : f.config(row.config)->get_descendant(row.below);
        ASSERT_NE(config, nullptr);
        EXPECT_STREQ(U2B2_IOSS_UTILS::get_top_level_ip_instance_name_from_config(config, &f.chip), row.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// A whole configuration run

TEST_F(TbIo96TranslatorTest, AConfigurationRunFilesTheAtomsOfTwoBanksAndTranslatesThemInOrder)
{
    // The run's configurations have the netlist bridge the parameter table needs.
    sim::settings_set("emif_enable_fw_insertion_in_sof", "on");
    const sim::tb_io96_device device({.device = 341});
    const sim::current_device_scope scope(device);
    device.register_facts();
    sim::netlist_builder design;
    CDB_ATOM_NODE* ibuf = design.add_atom(CDB_ATOM_IO_IBUF_ENUM, "a");
    CDB_ATOM_NODE* obuf = design.add_atom(CDB_ATOM_IO_OBUF_ENUM, "b");
    const unsigned a = ibuf->get_id();
    const unsigned b = obuf->get_id();
    device.place_atom(a, "pio_0_2", sim::tb_io96_blc::io_buffer(false, 1, 0, 0));
    device.place_atom(b, "pio_1_5", sim::tb_io96_blc::io_buffer(false, 1, 0, 0));
    // Their pads, of a single-ended standard: the timing pass maps a buffer by its pad's class.
    CDB_ATOM_NODE* in_pad = design.add_atom(CDB_ATOM_IO_PAD_ENUM, "a_pad");
    CDB_ATOM_NODE* out_pad = design.add_atom(CDB_ATOM_IO_PAD_ENUM, "b_pad");
    design.connect(in_pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
    design.connect(obuf, DB_OPORT_BUF_OUT, 0, out_pad, DB_IPORT_PAD_IN, 0);
    cga_current_interface()->set_enum_data(in_pad, CGA_ENUM_DATA_ENUM(15), 4);
    cga_current_interface()->set_enum_data(out_pad, CGA_ENUM_DATA_ENUM(15), 4);
    const CDB_ATOM_NODE* mpfe = design.add_atom(CDB_ATOM_TYPE(97), "mpfe");
    cga_current_interface()->set_enum_data(mpfe, CGA_ENUM_DATA_ENUM(1452), 1);
    cga_current_interface()->set_enum_data(mpfe, CGA_ENUM_DATA_ENUM(1453), 1);

    const sim::configuration_result result =
        sim::configuration_run(device.config_model(), *design.top(), DEV_FAMILY_ENUM(29), DEV_DEVICE_ENUM(341));

    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.configurations.size(), 14u);   // twelve banks, the eSRAM and the CIOPIO block
    const U2B2_CONFIG& bank_a = *result.configs->get_config(ZSYM::use(1, "pio_0_2"));
    const U2B2_CONFIG& bank_b = *result.configs->get_config(ZSYM::use(1, "pio_1_5"));
    EXPECT_EQ(atoms_of(bank_a), std::vector<unsigned>{a});
    EXPECT_EQ(atoms_of(bank_b), std::vector<unsigned>{b});
    // pio_1_5 lies above tile AB and holds atoms; pio_1_4, above tile C, holds none.
    EXPECT_EQ(property(bank_b, k_mpfe_relation), "ABOVE_USED_TILEAB");
    EXPECT_EQ(property(*result.configs->get_config(ZSYM::use(1, "pio_1_4")), k_mpfe_relation), "ABOVE_TILEC");

    // Only the two banks with atoms are translated (empty blocks are skipped by default), in the
    // order their module's creator made them, each through the whole sequence; with the run's
    // netlist behind them each gets its parameter table first.
    EXPECT_EQ(steps_recorded(), (std::vector<int>{1, 2, 5, 6, 7, 8, 9, 10, 21, 22, 1, 2, 5, 6, 7, 8, 9, 10, 21, 22}));
    const std::vector<std::string> chip = sim::journal().events_of("chip");
    EXPECT_EQ(std::count(chip.begin(), chip.end(), "section IO_PARAM_TABLE_PIO_SR0_SC2 bytes=4096"), 1);
    EXPECT_EQ(std::count(chip.begin(), chip.end(), "section IO_PARAM_TABLE_PIO_SR1_SC5 bytes=4096"), 1);
    ASSERT_EQ(sim::generic_translate_calls().size(), 2u);
    EXPECT_EQ(sim::generic_translate_calls()[0].config, "pio_0_2");
    EXPECT_EQ(sim::generic_translate_calls()[0].atoms, 1u);
    EXPECT_EQ(sim::generic_translate_calls()[1].config, "pio_1_5");
}

} // namespace
