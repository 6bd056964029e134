// The feedback delay chains of CPAs and tile controllers (translator steps 17 and 18): the
// settings table, the classification of a block (UFI mode, core interface, IO48 tile), the CPAs
// that qualify, and the chip lines each kind of block gets.
#include "test_support.h"
#include "tb_translator_bench.h"

#include <u2b2_ioss_tb_io96_translator_cpa_fb_dly_chn.h>

#include <cga/cga_interface.h>
#include <msg/msg_internal_error.h>
#include <u2b2/u2b2_blc_walker.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using DLY = U2B2_IOSS_BLOCK_DLY_CHN;
namespace BLC = sim::tb_io96_blc;

// Binds the module name so that each check below needs only the call to run. The returned text is
// the condition that failed, such as "enum_valid", or "(none)" when the call raised no internal
// error.
std::string l_internal_error_text(const std::function<void()>& f) { return internal_error_text(f, "U2B2_IOSS"); }

// A TB device 341 (revision B unless asked otherwise): its banks above the MPFE are pio_1_5 and
// pio_1_4, whose feedback outputs the block walker leads to the MPFE element.
struct FB_BENCH : TB_TRANSLATOR_BENCH {
    // Without revb the device carries no traits at all. The revision A test relies on this to see
    // both steps write nothing for blocks that would otherwise get lines.
    explicit FB_BENCH(bool revb = true)
        : TB_TRANSLATOR_BENCH({.device = 341, .traits = revb ? std::set<int>{sim::tb_trait_revision_b} : std::set<int>{}})
    {
        load_route();
        // Each configuration gets a walker of its own, so a test can take one away by setting it
        // to nullptr and leave the other banks as they are.
        for (const sim::tb_io96_instance& i : device.instances())
            config(i.name)->set_blc_walker(new U2B2_BLC_WALKER());
    }

    void enum_param(const CDB_ATOM_NODE* a, CGA_ENUM_DATA_ENUM field, int value)
    {
        // ASSERT_TRUE needs a function returning void, and on failure it leaves only this one. The
        // caller goes on building its netlist, with the failure already recorded against the test.
        ASSERT_TRUE(cga_current_interface()->set_enum_data(a, field, value));
    }
    // A UFI (outside every configuration) of that mode; none for a negative mode.
    CDB_ATOM_NODE* ufi(int mode)
    {
        CDB_ATOM_NODE* u = design.add_atom(CDB_ATOM_UFI_ENUM, "ufi" + std::to_string(m_others++));
        // A negative mode leaves field 1812 unset instead of storing a bad value. This is how a
        // test gets a UFI whose mode cannot be read.
        if (mode >= 0)
            enum_param(u, CGA_ENUM_DATA_ENUM(1812), mode);
        return u;
    }
    // A CPA in a tile of bank, its PLL clocking a PHY clock that clocks one SERDES of each mode
    // given (none: the CPA has no PLL); its feedback output drives its own feedback input when
    // self is set.
    CDB_ATOM_NODE* cpa(const std::string& bank, bool top, std::vector<int> serdes_modes = {0}, bool self = true)
    {
        CDB_ATOM_NODE* c = atom(CDB_ATOM_CPA_ENUM, BLC::cpa(top), bank);
        // This loop is a condition for the CPA to get any lines: with self false it gets none,
        // even if its SERDES modes qualify.
        if (self)
            design.connect(c, DB_OUTPUT_PORT_TYPE(689), 0, c, DB_INPUT_PORT_TYPE(727), 0);
        if (!serdes_modes.empty()) {
            CDB_ATOM_NODE* pll = design.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll" + std::to_string(m_others++));
            CDB_ATOM_NODE* phyclk = design.add_atom(CDB_ATOM_IO48_PHYCLK_ENUM, "phy" + std::to_string(m_others++));
            // The CPA and its SERDES share no direct connection; they are linked only through the
            // PLL, which feeds the CPA on one output and the PHY clock on another. Dropping either
            // connection would cut the CPA off from the modes that decide whether it qualifies.
            design.connect(pll, DB_OUTPUT_PORT_TYPE(4388), 0, c, DB_INPUT_PORT_TYPE(5728), 0);
            design.connect(pll, DB_OUTPUT_PORT_TYPE(14862), 1, phyclk, DB_IPORT_CLKIN, 0);
            // Each SERDES hangs on its own index of output 14800, so the modes {3, 1, 3} use the
            // indices 0, 1 and 2.
            uint16_t index = 0;
            for (int mode : serdes_modes) {
                CDB_ATOM_NODE* s = design.add_atom(CDB_ATOM_IO_SERDES_DPA_ENUM, "serdes" + std::to_string(m_others++));
                // As with the UFI, -1 creates the SERDES but leaves its mode unset. That differs
                // from an empty list, which creates no PLL, PHY clock or SERDES.
                if (mode >= 0)
                    enum_param(s, CGA_ENUM_DATA_ENUM(1643), mode);
                design.connect(phyclk, DB_OUTPUT_PORT_TYPE(14800), index++, s, DB_IPORT_CLKIN, 0);
            }
        }
        return c;
    }
    // A tile controller in a tile of bank; self: its feedback output 15210[0] drives its own
    // input 14543.
    CDB_ATOM_NODE* tile_ctrl(const std::string& bank, bool top, bool self = true)
    {
        CDB_ATOM_NODE* t = atom(CDB_ATOM_TILE_CTRL_ENUM, BLC::tile_ctrl(top), bank);
        // With self false input 14543 stays free, so a test can leave it open or let another tile
        // controller drive it.
        if (self)
            design.connect(t, DB_OUTPUT_PORT_TYPE(15210), 0, t, DB_INPUT_PORT_TYPE(14543), 0);
        return t;
    }
    // Runs both steps whatever kind of block the bank holds. An exact comparison afterwards
    // therefore also shows that the step for the other kind added nothing.
    void run_both(const std::string& bank)
    {
        run(&TRANSLATOR::set_tile_ctrl_feedback_delay_chain, bank);
        run(&TRANSLATOR::set_cpa_feedback_delay_chain, bank);
    }
    std::vector<std::string> delay_chain_lines() const
    {
        std::vector<std::string> out;
        // The leading space ties the match to the start of a setting's name, after the block path.
        // Other settings in the output are dropped and the order of the rest is kept.
        for (const std::string& line : all())
            if (line.find(" a_rbpa_feedback_") != std::string::npos)
                out.push_back(line);
        return out;
    }

private:
    // One counter serves the UFIs, PLLs, PHY clocks and SERDES, so no two atoms named from it
    // share a name. In a new bench, cpa() with modes {3, 1, 3} makes pll0, phy1, serdes2, serdes3
    // and serdes4.
    unsigned m_others = 0;
};

// The three lines of one block, in the chip's (sorted) order.
std::vector<std::string> l_lines(const std::string& block, const std::string& gate, const std::string& path)
{
    // The gate line comes before the gate_sel line because '=' sorts before '_' in ASCII. The gate
    // selection is the same for every block; only the gate delay and the path vary with the case.
    return {block + "xio_phase_adjust/xio_pa_feedback_gate_0 a_rbpa_feedback_gate=" + gate,
            block + "xio_phase_adjust/xio_pa_feedback_gate_0 a_rbpa_feedback_gate_sel=GATE_SKEW_PERIPHERY",
            block + "xio_phase_adjust/xio_pa_feedback_path_0 a_rbpa_feedback_path=" + path};
}

// Despite the names, both paths also serve for tile controllers: the expected lines of either kind
// lie under the same phase adjuster of the tile.
const std::string k_top_cpa = "/x0/tbio96_core_inst/tbio48tile_top/x5/u1_0/x0/";
const std::string k_bot_cpa = "/x0/tbio96_core_inst/tbio48tile_bot/x5/u1_0/x0/";

class TbIo96FeedbackDelayChainTest : public TB_TRANSLATOR_TEST {};

// Calls the table directly, without a bench. In these rows NO_UFI and FIFO give the same settings
// and only the tile matters: gate 3 with path 2 on top, gate 2 with path 0 at the bottom. BYPASS
// always has path 3; its gate is 15 on top, while at the bottom it is 2 with interface NONE and 4
// with MPFE or IO_SPACER.
TEST_F(TbIo96FeedbackDelayChainTest, TheSettingsTableGivesGateAndPathByModeInterfaceAndTile)
{
    struct CASE {
        DLY::UFI_MODE mode;
        DLY::CORE_INTERFACE interface;
        // Held as an int and cast at the call, so that a row can carry 7, which is neither TOP nor
        // BOTTOM.
        int location;
        const char* gate;
        const char* path;
    };
    const CASE cases[] = {
        {DLY::NO_UFI, DLY::MPFE, DLY::TOP, "FEEDBACK_GATE_DLY_3", "FEEDBACK_PATH_2"},
        {DLY::FIFO, DLY::NONE, DLY::TOP, "FEEDBACK_GATE_DLY_3", "FEEDBACK_PATH_2"},
        {DLY::FIFO, DLY::IO_SPACER, DLY::BOTTOM, "FEEDBACK_GATE_DLY_2", "FEEDBACK_PATH_0"},
        {DLY::NO_UFI, DLY::NONE, DLY::BOTTOM, "FEEDBACK_GATE_DLY_2", "FEEDBACK_PATH_0"},
        {DLY::BYPASS, DLY::NONE, DLY::TOP, "FEEDBACK_GATE_DLY_15", "FEEDBACK_PATH_3"},
        {DLY::BYPASS, DLY::NONE, DLY::BOTTOM, "FEEDBACK_GATE_DLY_2", "FEEDBACK_PATH_3"},
        {DLY::BYPASS, DLY::MPFE, DLY::TOP, "FEEDBACK_GATE_DLY_15", "FEEDBACK_PATH_3"},
        {DLY::BYPASS, DLY::MPFE, DLY::BOTTOM, "FEEDBACK_GATE_DLY_4", "FEEDBACK_PATH_3"},
        {DLY::BYPASS, DLY::IO_SPACER, DLY::BOTTOM, "FEEDBACK_GATE_DLY_4", "FEEDBACK_PATH_3"},
        // Any location but TOP counts as the bottom tile.
        {DLY::BYPASS, DLY::MPFE, 7, "FEEDBACK_GATE_DLY_4", "FEEDBACK_PATH_3"},
        {DLY::FIFO, DLY::MPFE, 7, "FEEDBACK_GATE_DLY_2", "FEEDBACK_PATH_0"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(DLY::get_string(c.mode) + " " + DLY::get_string(c.interface) + " " + std::to_string(c.location));
        const auto [gate, path] = DLY::get_feedback_delay_chain_settings(c.mode, c.interface, DLY::IO48_LOCATION(c.location));
        EXPECT_EQ(gate.sym(), ZSYM::use(1, c.gate));
        EXPECT_EQ(path.sym(), ZSYM::use(1, c.path));
    }
}

// A value outside an enumeration yields "UNKNOWN" rather than an internal error, so the names can
// be used in messages without checking the value first.
TEST_F(TbIo96FeedbackDelayChainTest, EnumerationValuesHaveTheirNames)
{
    EXPECT_EQ(DLY::get_string(DLY::NO_UFI), "NO_UFI");
    EXPECT_EQ(DLY::get_string(DLY::BYPASS), "BYPASS");
    EXPECT_EQ(DLY::get_string(DLY::FIFO), "FIFO");
    EXPECT_EQ(DLY::get_string(DLY::UFI_MODE(3)), "UNKNOWN");
    EXPECT_EQ(DLY::get_string(DLY::NONE), "NONE");
    EXPECT_EQ(DLY::get_string(DLY::MPFE), "MPFE");
    EXPECT_EQ(DLY::get_string(DLY::IO_SPACER), "IO_SPACER");
    EXPECT_EQ(DLY::get_string(DLY::CORE_INTERFACE(-1)), "UNKNOWN");
    EXPECT_EQ(DLY::get_string(DLY::TOP), "TOP");
    EXPECT_EQ(DLY::get_string(DLY::BOTTOM), "BOTTOM");
    EXPECT_EQ(DLY::get_string(DLY::IO48_LOCATION(2)), "UNKNOWN");
}

TEST_F(TbIo96FeedbackDelayChainTest, TheCoreInterfaceIsNoneInRowZeroElseWhereTheFeedbackOutputLeads)
{
    struct CASE {
        const char* bank;
        bool tile_ctrl;
        DLY::CORE_INTERFACE expected;
    };
    const CASE cases[] = {
        {"pio_1_5", false, DLY::MPFE},       // above the MPFE: the walker reaches its element
        {"pio_1_4", true, DLY::MPFE},
        {"pio_1_1", false, DLY::IO_SPACER},  // no MPFE above
        {"pio_0_5", false, DLY::NONE},       // "pio_0_": whatever the routes say
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.bank);
        // A new bench for each row keeps the blocks and connections of one row out of the next.
        FB_BENCH b;
        const CDB_ATOM_NODE* a = c.tile_ctrl ? b.tile_ctrl(c.bank, false) : b.cpa(c.bank, false);
        // The descriptor has to match the kind of atom created just above, since the same function
        // serves both kinds.
        const DLY::BLOCK_DELAY_CHAIN_INFO& info = c.tile_ctrl ? DLY::tile_ctrl_info : DLY::cpa_info;
        EXPECT_EQ(DLY::get_core_interface_from_block(b.config(c.bank), &b.chip, a, info), c.expected);
    }
}

TEST_F(TbIo96FeedbackDelayChainTest, BlocksGetTheirGateAndPathOnTheirPhaseAdjuster)
{
    enum KIND { CPA, TILE_CTRL };
    struct CASE {
        const char* name;
        KIND kind;
        const char* bank;
        bool top;
        // The value -2 is used for no UFI because ufi() already takes -1 to mean a UFI without a
        // mode.
        int ufi_mode;      // the UFI the feedback output drives; -2: none
        uint16_t index;    // the feedback output's index that drives it
        std::vector<std::string> expected;
    };
    // A block that reaches no UFI is expected to be treated as BYPASS, not as the table's NO_UFI.
    // In the first row, BYPASS with MPFE at the bottom gives gate 4 and path 3, where NO_UFI would
    // give gate 2 and path 0. The row 0 case has interface NONE, and so gate 2.
    const CASE cases[] = {
        {"non-CDR CPA in BYPASS, bottom tile above the MPFE", CPA, "pio_1_5", false, -2, 0,
         l_lines("pio_1_5" + k_bot_cpa, "FEEDBACK_GATE_DLY_4", "FEEDBACK_PATH_3")},
        {"CPA in BYPASS, top tile above the MPFE", CPA, "pio_1_5", true, -2, 0,
         l_lines("pio_1_5" + k_top_cpa, "FEEDBACK_GATE_DLY_15", "FEEDBACK_PATH_3")},
        {"CPA in BYPASS in row 0, bottom", CPA, "pio_0_2", false, -2, 0,
         l_lines("pio_0_2" + k_bot_cpa, "FEEDBACK_GATE_DLY_2", "FEEDBACK_PATH_3")},
        {"CPA whose feedback reaches a UFI in mode 1: BYPASS", CPA, "pio_1_1", false, 1, 0,
         l_lines("pio_1_1" + k_bot_cpa, "FEEDBACK_GATE_DLY_4", "FEEDBACK_PATH_3")},
        {"CPA whose feedback reaches a FIFO UFI (mode 0), bottom", CPA, "pio_1_1", false, 0, 0,
         l_lines("pio_1_1" + k_bot_cpa, "FEEDBACK_GATE_DLY_2", "FEEDBACK_PATH_0")},
        {"tile controller reaching a UFI in mode 4, top tile", TILE_CTRL, "pio_1_3", true, 4, 0,
         l_lines("pio_1_3" + k_top_cpa, "FEEDBACK_GATE_DLY_3", "FEEDBACK_PATH_2")},
        {"tile controller reaching a FIFO UFI by output 1, bottom", TILE_CTRL, "pio_1_3", false, 4, 1,
         l_lines("pio_1_3" + k_bot_cpa, "FEEDBACK_GATE_DLY_2", "FEEDBACK_PATH_0")},
        {"tile controller reaching a UFI in mode 1, top", TILE_CTRL, "pio_1_3", true, 1, 0,
         l_lines("pio_1_3" + k_top_cpa, "FEEDBACK_GATE_DLY_15", "FEEDBACK_PATH_3")},
        {"tile controller reaching a FIFO UFI only by output 2 (not read): BYPASS", TILE_CTRL, "pio_1_4", false, 4, 2,
         l_lines("pio_1_4" + k_bot_cpa, "FEEDBACK_GATE_DLY_4", "FEEDBACK_PATH_3")},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        FB_BENCH b;
        CDB_ATOM_NODE* a = c.kind == CPA ? b.cpa(c.bank, c.top) : b.tile_ctrl(c.bank, c.top);
        // The UFI is added beside the block's own feedback loop, which the default self argument
        // has already made. With index 0 the same output therefore drives both, and the block
        // still qualifies.
        if (c.ufi_mode > -2)
            b.design.connect(a, DB_OUTPUT_PORT_TYPE(c.kind == CPA ? 689 : 15210), c.index, b.ufi(c.ufi_mode),
                             DB_IPORT_UFI_DATA_IN, 0);
        b.run_both(c.bank);
        EXPECT_EQ(b.delay_chain_lines(), c.expected);
    }
}

TEST_F(TbIo96FeedbackDelayChainTest, BlocksWithoutTheirOwnFeedbackOrNotNonCdrCpasGetNothing)
{
    struct CASE {
        const char* name;
        // Lambdas without captures convert to plain function pointers, so each row can build its
        // own netlist in the bench it is handed.
        void (*make)(FB_BENCH&);
    };
    const CASE cases[] = {
        {"tile controller whose input 14543 is unconnected", [](FB_BENCH& b) { b.tile_ctrl("pio_1_3", true, false); }},
        {"tile controller driven by another tile controller",
         [](FB_BENCH& b) {
             // The driver is made without its loop too, so its own input stays open. The empty
             // result then covers both controllers: one with no source and one with a foreign
             // source.
             CDB_ATOM_NODE* driver = b.tile_ctrl("pio_1_3", false, false);
             CDB_ATOM_NODE* driven = b.tile_ctrl("pio_1_3", true, false);
             b.design.connect(driver, DB_OUTPUT_PORT_TYPE(15210), 0, driven, DB_INPUT_PORT_TYPE(14543), 0);
         }},
        {"CPA whose SERDES are all in CDR mode", [](FB_BENCH& b) { b.cpa("pio_1_5", false, {3, 3}); }},
        {"CPA without a PLL", [](FB_BENCH& b) { b.cpa("pio_1_5", false, {}); }},
        {"non-CDR CPA whose feedback input is not its own", [](FB_BENCH& b) { b.cpa("pio_1_5", false, {0}, false); }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        FB_BENCH b;
        c.make(b);
        // The rows place their blocks in one of these two banks, so both are run every time.
        b.run_both("pio_1_3");
        b.run_both("pio_1_5");
        EXPECT_EQ(b.delay_chain_lines(), std::vector<std::string>{});
    }
    // One SERDES of another mode beside CDR ones selects the CPA.
    FB_BENCH b;
    // The qualifying SERDES sits in the middle, so looking at only the first or the last one would
    // wrongly reject this CPA.
    b.cpa("pio_1_5", false, {3, 1, 3});
    b.run_both("pio_1_5");
    EXPECT_EQ(b.delay_chain_lines(), l_lines("pio_1_5" + k_bot_cpa, "FEEDBACK_GATE_DLY_4", "FEEDBACK_PATH_3"));
}

TEST_F(TbIo96FeedbackDelayChainTest, RevisionADevicesEsramAndCiopioBlocksGetNothing)
{
    {
        SCOPED_TRACE("revision A, the key off");
        FB_BENCH b(false);
        b.cpa("pio_1_5", false);
        b.tile_ctrl("pio_1_5", true);
        b.run_both("pio_1_5");
        EXPECT_EQ(b.delay_chain_lines(), std::vector<std::string>{});
        // Stricter than the check before it: the steps may write no line of any kind, not just no
        // feedback lines.
        EXPECT_EQ(b.all(), std::vector<std::string>{});
    }
    for (const char* block : {"esram_0", "ciopio_0"}) {
        SCOPED_TRACE(block);
        FB_BENCH b;
        // Both blocks have their feedback loops and the CPA has a SERDES in mode 0, so it is the
        // kind of bank alone that keeps them from getting lines.
        b.cpa(block, false);
        b.tile_ctrl(block, true);
        b.run_both(block);
        EXPECT_EQ(b.all(), std::vector<std::string>{});
    }
}

TEST_F(TbIo96FeedbackDelayChainTest, UnreadableModesAndAMissingWalkerAreInternalErrors)
{
    {
        SCOPED_TRACE("a UFI without its mode");
        FB_BENCH b;
        // The controller keeps its own loop so that it qualifies; one without it would get
        // nothing, and the unset mode might never be read.
        CDB_ATOM_NODE* t = b.tile_ctrl("pio_1_3", true);
        b.design.connect(t, DB_OUTPUT_PORT_TYPE(15210), 0, b.ufi(-1), DB_IPORT_UFI_DATA_IN, 0);
        EXPECT_EQ(l_internal_error_text([&] { b.run(&FB_BENCH::TRANSLATOR::set_tile_ctrl_feedback_delay_chain, "pio_1_3"); }),
                  "enum_valid");
    }
    {
        SCOPED_TRACE("a SERDES without its mode");
        FB_BENCH b;
        b.cpa("pio_1_3", true, {-1});
        EXPECT_EQ(l_internal_error_text([&] { b.run(&FB_BENCH::TRANSLATOR::set_cpa_feedback_delay_chain, "pio_1_3"); }),
                  "enum_valid");
    }
    {
        SCOPED_TRACE("a configuration never populated");
        FB_BENCH b;
        b.cpa("pio_1_1", false);
        // Undoes what the bench constructor did for this one bank. The CPA qualifies and lies
        // outside row 0, so finding its core interface needs the walker.
        b.config("pio_1_1")->set_blc_walker(nullptr);
        EXPECT_EQ(l_internal_error_text([&] { b.run(&FB_BENCH::TRANSLATOR::set_cpa_feedback_delay_chain, "pio_1_1"); }),
                  "blc_walker != nullptr");
        // Row 0 asks no walker.
        b.cpa("pio_0_1", false);
        // The interface is NONE for a "pio_0_" bank before any route is followed, so the same
        // missing walker does no harm here.
        b.config("pio_0_1")->set_blc_walker(nullptr);
        EXPECT_EQ(l_internal_error_text([&] { b.run(&FB_BENCH::TRANSLATOR::set_cpa_feedback_delay_chain, "pio_0_1"); }),
                  "(none)");
    }
}

} // namespace
