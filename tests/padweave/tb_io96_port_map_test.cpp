// The TB IO96 creator's two port-map passes: the predicates that steer the host's generic step,
// the dispatch of each atom to the map of its kind, the register passes of the timing pass and
// the removal of terminal entries.
#include <u2b2_ioss_tb_io96_config_creator_module.h>
#include <u2b2_ioss_tb_io96_port_map.h>
#include <u2b2_ioss_zsym_auto.h>

#include <cdb/cdb_atom_netlist_edit.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <dbcm/dbcm_chip.h>
#include <u2b2/u2b2_port_map.h>

#include <sim/generic_records.h>
#include <sim/journal.h>
#include <sim/settings.h>

#include <gtest/gtest.h>

#include "tb_translator_bench.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// Sits outside the unnamed namespace to keep external linkage; moved below, it would be visible to
// this translation unit only.
const char* host_header_error_tag() { return "TEST_PADWEAVE"; }

namespace {

using namespace U2B2_IOSS_UTILS;

// These two casts let the tables give ports as plain numbers. The enum type still keeps inputs and
// outputs apart, so an input number cannot be handed to a call that wants an output.
DB_INPUT_PORT_TYPE in(unsigned n) { return DB_INPUT_PORT_TYPE(n); }
DB_OUTPUT_PORT_TYPE out(unsigned n) { return DB_OUTPUT_PORT_TYPE(n); }

using TbIo96PortMapTest = TB_TRANSLATOR_TEST;

// A bank with a PLL site in each tile.
sim::tb_io96_params l_params()
{
    // Both PLL sites lie in bank pio_0_0 and differ in name and in the true/false field, which is
    // true for the top tile and false for the bottom one. The port 3396 rows below need both,
    // because their answer depends on the tile.
    return sim::tb_io96_params{.rows = 1,
                               .banks_per_row = 2,
                               .pll_sites = {{"top_pll", "pio_0_0", true, 600}, {"bot_pll", "pio_0_0", false, 600}}};
}

// True from the predicate means the atom is withheld from the generic step and left to the
// dispatcher; the top-level pass test below shows this with a pad, which ends up among the atoms
// left out.
TEST(TbIo96PortMapPredicates, TheNodePredicateLeavesSevenKindsToTheGenericStep)
{
    struct CASE {
        CDB_ATOM_TYPE type;
        bool to_dispatcher;
    };
    const CASE cases[] = {
        {CDB_ATOM_IOSSM_ENUM, false},        {CDB_ATOM_TAMBERLIN_IOPLL_ENUM, false}, {CDB_ATOM_UFI_ENUM, false},
        {CDB_ATOM_IO48_PHYCLK_ENUM, false},  {CDB_ATOM_CPA_ENUM, false},             {CDB_ATOM_IO_SERDES_DPA_ENUM, false},
        {CDB_ATOM_TERMINATION_ENUM, false},  {CDB_ATOM_IO_PAD_ENUM, true},           {CDB_ATOM_TILE_CTRL_ENUM, true},
        {CDB_ATOM_IO_12_LANE_ENUM, true},    {CDB_ATOM_IO_INPUT_FF_ENUM, true},      {CDB_ATOM_SOLVANY_LOGICAL_PLL_ENUM, true},
        {CDB_ATOM_REFCLK_INPUT_ENUM, true},  {CDB_ATOM_ESRAM_ENUM, true},
    };
    sim::netlist_builder n;
    // One netlist serves the whole table, so the atom's name is built from its type number.
    // Listing a type twice would give two atoms the same name.
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(l_port_map_node_predicate(n.add_atom(c.type, "a" + std::to_string(c.type))), c.to_dispatcher);
    }
}

// One terminal of an atom and what each predicate answers about it.
struct TERM_CASE {
    // Goes into the failure trace, so that a failing row can be told apart from the others that
    // run on the same bench.
    const char* what;
    // Builds the atom and answers its terminal (input or output, the other null).
    std::function<std::pair<CDB_ATOM_ITERM*, CDB_ATOM_OTERM*>(TB_TRANSLATOR_BENCH&)> build;
    // Expected answers of the three predicates for this one terminal. More than one may be true:
    // PLL output 4361 that feeds only a lane's 854 and a tile controller's 14558 satisfies both
    // the first and the second.
    bool first, second, third;   // I1/O1, I2/O2, I3/O3 with the tie-off flag as given
    // Reaches only the first and third input predicates; the second input predicate and the output
    // predicates take no flag. Rows that leave it out run with the flag on.
    bool tie_off = true;
};

// A name not used before in the test's netlist.
std::string u(const char* base)
{
    // The counter is shared by all base names and lives as long as the process, so u("pll")
    // followed by u("core") gives names such as pll0 and core1. The rows build their atoms in one
    // common netlist and rely on this.
    static unsigned n = 0;
    return base + std::to_string(n++);
}

// A null site leaves the PLL unplaced, which is enough for ports whose answer does not depend on
// location. Only the rows for port 3396 pass a site.
CDB_ATOM_NODE* l_pll(TB_TRANSLATOR_BENCH& b, const char* site)
{
    CDB_ATOM_NODE* pll = b.design.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, u("pll"));
    if (site != nullptr)
        b.device.place_atom(pll->get_id(), site, "");
    return pll;
}

// Stands for the fabric end of a connection. A new cell is made per call, so two connections made
// through it do not share a driver or a sink.
CDB_ATOM_NODE* l_core(TB_TRANSLATOR_BENCH& b) { return b.design.add_atom(CDB_ATOM_LCELL_COMB_ENUM, u("core")); }

// The input port of the atom driven by a core cell; tied instead when tie is set.
CDB_ATOM_ITERM* l_driven(TB_TRANSLATOR_BENCH& b, CDB_ATOM_NODE* atom, unsigned port)
{
    // connect answers the input terminal at the sink, which is the one the predicates are asked
    // about, so it can be returned directly.
    return b.design.connect(l_core(b), out(9), 0, atom, in(port), 0);
}

// A tied input is driven by constant ground and has no source atom. Whether that counts as
// connected differs by port: the first predicate accepts a tied 5721 but rejects a tied 14267.
CDB_ATOM_ITERM* l_tied(TB_TRANSLATOR_BENCH& b, CDB_ATOM_NODE* atom, unsigned port)
{
    return b.design.tie_off(atom, in(port), 0, CDB_TIE_OFF_GND);
}

// The output port of the atom feeding a core cell.
CDB_ATOM_OTERM* l_feeding(TB_TRANSLATOR_BENCH& b, CDB_ATOM_NODE* atom, unsigned port, CDB_ATOM_NODE* sink = nullptr,
                          unsigned sink_port = 12)
{
    // Calling this again with the same atom and port adds one more fan-out to the same output. The
    // rows with several sinks are built that way. Without a given sink, the output goes to port 12
    // of a new core cell.
    b.design.connect(atom, out(port), 0, sink ? sink : l_core(b), in(sink_port), 0);
    // connect returns the sink's input terminal, so the output terminal has to be fetched from the
    // source atom.
    return atom->get_output_term_by_type(out(port), 0);
}

// Exactly one side of the pair is filled, and the loop picks the input or the output predicates by
// which side is null.
std::pair<CDB_ATOM_ITERM*, CDB_ATOM_OTERM*> I(CDB_ATOM_ITERM* t) { return {t, nullptr}; }
std::pair<CDB_ATOM_ITERM*, CDB_ATOM_OTERM*> O(CDB_ATOM_OTERM* t) { return {nullptr, t}; }

TEST_F(TbIo96PortMapTest, TermPredicatesOfTheGenericTopLevelStep)
{
    using B = TB_TRANSLATOR_BENCH;
    // For inputs, the flag moves a driven PLL 469 between predicates: with it on the third takes
    // the terminal, with it off the first does. A tied 469 is still taken by the third with the
    // flag on, but by none with it off. No output row expects the third predicate to answer true,
    // and no input row the second.
    const TERM_CASE cases[] = {
        // Output terminals: O1, O2, O3.
        {"PLL 4361 connected", [](B& b) { return O(l_feeding(b, l_pll(b, nullptr), 4361)); }, true, false, false},
        {"PLL 4550 unconnected",
         [](B& b) { return O(l_pll(b, nullptr)->get_output_term_by_type(out(4550), 0)); }, false, false, false},
        {"PLL 14850 connected", [](B& b) { return O(l_feeding(b, l_pll(b, nullptr), 14850)); }, true, false, false},
        {"PLL 14856 is none of them", [](B& b) { return O(l_feeding(b, l_pll(b, nullptr), 14856)); }, false, false, false},
        {"termination 15170",
         [](B& b) { return O(l_feeding(b, b.design.add_atom(CDB_ATOM_TERMINATION_ENUM, u("oct")), 15170)); }, true, false, false},
        {"IOSSM 14933", [](B& b) { return O(l_feeding(b, b.design.add_atom(CDB_ATOM_IOSSM_ENUM, u("ssm")), 14933)); }, true, false, false},
        {"IOSSM 14935", [](B& b) { return O(l_feeding(b, b.design.add_atom(CDB_ATOM_IOSSM_ENUM, u("ssm")), 14935)); }, false, false, false},
        {"UFI 4207 in mode 1",
         [](B& b) {
             // The same UFI port is accepted or refused by the atom's datapath mode alone: 1 gives
             // true here and 0 gives false in the next row. The parameter call is checked because
             // a failed write would leave the row testing some other mode.
             CDB_ATOM_NODE* ufi = b.design.add_atom(CDB_ATOM_UFI_ENUM, u("ufi"));
             EXPECT_TRUE(b.design.set_parameter(ufi, "ufi_datapath_mode", "1"));
             return O(l_feeding(b, ufi, 4207));
         },
         true, false, false},
        {"UFI 4207 in mode 0",
         [](B& b) {
             CDB_ATOM_NODE* ufi = b.design.add_atom(CDB_ATOM_UFI_ENUM, u("ufi"));
             EXPECT_TRUE(b.design.set_parameter(ufi, "ufi_datapath_mode", "0"));
             return O(l_feeding(b, ufi, 4207));
         },
         false, false, false},
        {"a core cell's output", [](B& b) { return O(l_feeding(b, l_core(b), 9)); }, false, false, false},
        {"PLL 4361 to a lane's 854 and a tile controller's 14558",
         [](B& b) {
             // The second predicate looks at where the fan-outs go. Both sinks here are of the
             // accepted kind, so it answers true alongside the first. The first call's result can
             // be dropped, since both calls return the same output terminal.
             CDB_ATOM_NODE* pll = l_pll(b, nullptr);
             l_feeding(b, pll, 4361, b.design.add_atom(CDB_ATOM_IO_12_LANE_ENUM, u("lane")), 854);
             return O(l_feeding(b, pll, 4361, b.design.add_atom(CDB_ATOM_TILE_CTRL_ENUM, u("tile")), 14558));
         },
         true, true, false},
        {"PLL 4361 to a lane's 854 and a fabric input",
         [](B& b) {
             // One fabric fan-out is enough to turn the second predicate false, even though the
             // other still goes to a lane's 854. The first predicate is unaffected.
             CDB_ATOM_NODE* pll = l_pll(b, nullptr);
             l_feeding(b, pll, 4361, b.design.add_atom(CDB_ATOM_IO_12_LANE_ENUM, u("lane")), 854);
             return O(l_feeding(b, pll, 4361));
         },
         true, false, false},
        {"PLL 4361 to another input of a lane",
         [](B& b) { return O(l_feeding(b, l_pll(b, nullptr), 4361, b.design.add_atom(CDB_ATOM_IO_12_LANE_ENUM, u("lane")), 20)); },
         true, false, false},
        {"PLL 4361 without fan-out",
         [](B& b) {
             // With no fan-out there is no sink to rule the output out, so the second predicate
             // answers true, while the first, which wants a connection, answers false. This is the
             // one row where the second holds without the first.
             CDB_ATOM_NODE* pll = l_pll(b, nullptr);
             // No connection is made in this row, so the terminal is added by hand before it is
             // looked up.
             cdb_add_output_term(pll, out(4361), 0);
             return O(pll->get_output_term_by_type(out(4361), 0));
         },
         false, true, false},
        {"PLL 4550 to a lane's 854",
         [](B& b) { return O(l_feeding(b, l_pll(b, nullptr), 4550, b.design.add_atom(CDB_ATOM_IO_12_LANE_ENUM, u("lane")), 854)); },
         true, false, false},
        // Input terminals: I1, I2, I3.
        {"PLL 469 driven, flag on", [](B& b) { return I(l_driven(b, l_pll(b, nullptr), 469)); }, false, false, true, true},
        {"PLL 469 driven, flag off", [](B& b) { return I(l_driven(b, l_pll(b, nullptr), 469)); }, true, false, false, false},
        {"PLL 469 tied off, flag off", [](B& b) { return I(l_tied(b, l_pll(b, nullptr), 469)); }, false, false, false, false},
        {"PLL 469 tied off, flag on", [](B& b) { return I(l_tied(b, l_pll(b, nullptr), 469)); }, false, false, true, true},
        {"PLL 14267 driven", [](B& b) { return I(l_driven(b, l_pll(b, nullptr), 14267)); }, true, false, false},
        {"PLL 14267 tied off", [](B& b) { return I(l_tied(b, l_pll(b, nullptr), 14267)); }, false, false, false},
        {"PLL 14261 driven", [](B& b) { return I(l_driven(b, l_pll(b, nullptr), 14261)); }, true, false, false},
        {"PLL 14261 unconnected",
         [](B& b) { return I(l_pll(b, nullptr)->get_input_term_by_type(in(14261), 0)); }, false, false, false},
        {"PLL 5721 tied off (connected)", [](B& b) { return I(l_tied(b, l_pll(b, nullptr), 5721)); }, true, false, false},
        {"PLL 3396 tied off in the top tile", [](B& b) { return I(l_tied(b, l_pll(b, "top_pll"), 3396)); }, true, false, false},
        {"PLL 3396 tied off in the bottom tile", [](B& b) { return I(l_tied(b, l_pll(b, "bot_pll"), 3396)); }, false, false, false},
        {"PLL 3396 driven in the bottom tile", [](B& b) { return I(l_driven(b, l_pll(b, "bot_pll"), 3396)); }, true, false, false},
        {"PLL 3164 driven is none of them", [](B& b) { return I(l_driven(b, l_pll(b, nullptr), 3164)); }, false, false, false},
        {"UFI 14561 even unconnected",
         [](B& b) { return I(b.design.add_atom(CDB_ATOM_UFI_ENUM, u("ufi"))->get_input_term_by_type(in(14561), 0)); },
         true, false, false},
        {"IOSSM 14317 driven", [](B& b) { return I(l_driven(b, b.design.add_atom(CDB_ATOM_IOSSM_ENUM, u("ssm")), 14317)); }, true, false, false},
        {"IOSSM 14318 driven", [](B& b) { return I(l_driven(b, b.design.add_atom(CDB_ATOM_IOSSM_ENUM, u("ssm")), 14318)); }, false, false, false},
        {"IOSSM 14321 unconnected",
         [](B& b) {
             // An existing but unconnected terminal is refused here, in contrast to UFI input
             // 14561, which the first predicate accepts without a connection.
             CDB_ATOM_NODE* ssm = b.design.add_atom(CDB_ATOM_IOSSM_ENUM, u("ssm"));
             cdb_add_input_term(ssm, in(14321), 0);
             return I(ssm->get_input_term_by_type(in(14321), 0));
         },
         false, false, false},
        {"a core cell's driven input 469 is no PLL's",
         [](B& b) { return I(l_driven(b, l_core(b), 469)); }, false, false, false, false},
    };
    // Shared by the rows, so atoms pile up in one netlist as the loop runs. A row must therefore
    // build its own atoms and not count on an empty design.
    TB_TRANSLATOR_BENCH bench(l_params());
    for (const TERM_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // The atoms are built here and not when the table is set up, so a failed check inside a
        // builder is also reported under the row's trace.
        const auto [iterm, oterm] = c.build(bench);
        if (iterm != nullptr) {
            // The flag must go to predicates 1 and 3 alike, since together they decide which of
            // them owns PLL port 469.
            EXPECT_EQ(l_port_map_iterm_predicate_1(iterm, c.tie_off), c.first);
            EXPECT_EQ(l_port_map_iterm_predicate_2(iterm), c.second);
            EXPECT_EQ(l_port_map_iterm_predicate_3(iterm, c.tie_off), c.third);
        } else {
            // A fatal check, because the calls below would otherwise be given a null terminal when
            // a builder answers neither side.
            ASSERT_NE(oterm, nullptr);
            EXPECT_EQ(l_port_map_oterm_predicate_1(oterm), c.first);
            EXPECT_EQ(l_port_map_oterm_predicate_2(oterm), c.second);
            EXPECT_EQ(l_port_map_oterm_predicate_3(oterm), c.third);
        }
    }
}

// A row names the expected maps per pass. The vectors are compared as they stand, so the order of
// the maps counts too: an ESRAM atom in the timing pass runs the all-ports map first and the
// register map after it.
struct DISPATCH_CASE {
    CDB_ATOM_TYPE type;
    const char* basic_type;
    // An empty list alone does not mean unsupported. A periphery FF has no map in either pass and
    // is still a known kind.
    std::vector<std::string> top_level;
    std::vector<std::string> timing;
    // One flag covers both passes; an atom refused at the top level is expected to be refused in
    // timing as well.
    bool unsupported = false;
};

TEST_F(TbIo96PortMapTest, EachBasicTypeGoesToTheMapsOfItsRowInEachPass)
{
    // The basic type is not enough to choose a row: three atom types share "FF", and only
    // CDB_ATOM_FF_ENUM is unsupported. Some rows use one map in both passes, such as the logical
    // PLL, while others, such as the lane, have a map in the timing pass only.
    const DISPATCH_CASE cases[] = {
        {CDB_ATOM_IO_IBUF_ENUM, "IO_IBUF", {"l_port_map_ibuf"}, {"l_timing_port_map_ibuf"}},
        {CDB_ATOM_IO_OBUF_ENUM, "IO_OBUF", {"l_port_map_obuf"}, {"l_timing_port_map_obuf"}},
        {CDB_ATOM_PSEUDO_DIFF_OUT_ENUM, "PSEUDO_DIFF_OUT", {"l_port_map_pseudo_diff_out"}, {"l_timing_port_map_pseudo_diff_out"}},
        {CDB_ATOM_SOLVANY_LOGICAL_PLL_ENUM, "LOGICAL_PLL", {"l_port_map_pll"}, {"l_port_map_pll"}},
        {CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "IOPLL", {}, {"l_timing_port_map_iopll"}},
        {CDB_ATOM_IO_PAD_ENUM, "IO_PAD", {"l_map_pad_to_ddio_ff"}, {"l_map_pad_to_ddio_ff"}},
        {CDB_ATOM_IO_INPUT_FF_ENUM, "FF", {}, {}},
        {CDB_ATOM_IO_OE_FF_ENUM, "FF", {}, {}},
        {CDB_ATOM_FF_ENUM, "FF", {}, {}, true},   // not a periphery FF
        {CDB_ATOM_DDIO_IN_ENUM, "DDIO_IN", {}, {}},
        {CDB_ATOM_DDIO_OUT_ENUM, "DDIO_OUT", {}, {}},
        {CDB_ATOM_IO_12_LANE_ENUM, "IO_12_LANE", {}, {"l_timing_port_map_lane"}},
        {CDB_ATOM_IO48_PHYCLK_ENUM, "IO48_PHYCLK", {}, {"l_port_map_phyclk"}},
        {CDB_ATOM_REFCLK_INPUT_ENUM, "REFCLK_INPUT", {"l_port_map_refclk"}, {"l_port_map_refclk"}},
        {CDB_ATOM_ESRAM_ENUM, "ESRAM", {"l_port_map_all_ports"}, {"l_port_map_all_ports", "l_map_register"}},
        {CDB_ATOM_UFI_ENUM, "UFI", {}, {"l_timing_port_map_ufi"}},
        {CDB_ATOM_TILE_CTRL_ENUM, "TILE_CTRL", {"l_port_map_tile_ctrl_or_cpa"},
         {"l_timing_port_map_tile_ctrl", "l_timing_port_map_cpa"}},
        {CDB_ATOM_CPA_ENUM, "CPA", {}, {"l_timing_port_map_cpa"}},   // the setting off
        {CDB_ATOM_IO_SERDES_DPA_ENUM, "IO_SERDES_DPA", {}, {"l_timing_port_map_serdes_dpa"}},
        {CDB_ATOM_IOSSM_ENUM, "IOSSM", {}, {"l_timing_port_map_iossm"}},
        {CDB_ATOM_TERMINATION_ENUM, "TERMINATION", {}, {}, true},
        {CDB_ATOM_CLK_BURST_ENUM, "CLK_BURST", {}, {}, true},
    };
    sim::netlist_builder n;
    for (const DISPATCH_CASE& c : cases) {
        SCOPED_TRACE(std::string(c.basic_type) + " " + std::to_string(c.type));
        const CDB_ATOM_NODE* atom = n.add_atom(c.type, "d" + std::to_string(c.type));
        const ZSYM basic = ZSYM::use(11, c.basic_type);
        // Both passes are asked about the same atom and symbol, so a difference between the two
        // answers comes from the pass type alone.
        const PORT_MAP_CHOICE top = l_port_map_choice(atom, basic, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
        const PORT_MAP_CHOICE timing = l_port_map_choice(atom, basic, U2B2_PORT_MAP_TYPE_TIMING);
        EXPECT_EQ(top.maps, c.top_level);
        EXPECT_EQ(timing.maps, c.timing);
        EXPECT_EQ(top.unsupported, c.unsupported);
        EXPECT_EQ(timing.unsupported, c.unsupported);
    }
    // The CPA's top-level map follows the setting, read at each atom.
    const CDB_ATOM_NODE* cpa = n.add_atom(CDB_ATOM_CPA_ENUM, "cpa");
    // The CPA atom stays the same while the setting changes around it. An answer remembered from
    // an earlier call would fail one of the checks that follow. The timing map is the same
    // whatever the setting.
    sim::settings_set("lvds_enable_cpa_reconfig", "on");
    EXPECT_EQ(l_port_map_choice(cpa, ZSYM::use(11, "CPA"), U2B2_PORT_MAP_TYPE_TOP_LEVEL).maps,
              std::vector<std::string>{"l_port_map_cpa_dprio"});
    EXPECT_EQ(l_port_map_choice(cpa, ZSYM::use(11, "CPA"), U2B2_PORT_MAP_TYPE_TIMING).maps,
              std::vector<std::string>{"l_timing_port_map_cpa"});
    // Besides checking that the map disappears again, this puts the setting back to the state the
    // table's CPA row expects.
    sim::settings_set("lvds_enable_cpa_reconfig", "off");
    EXPECT_TRUE(l_port_map_choice(cpa, ZSYM::use(11, "CPA"), U2B2_PORT_MAP_TYPE_TOP_LEVEL).maps.empty());
}

// Keeps the journal's order and drops lines under other tags, so unrelated debug output cannot
// disturb the comparison.
std::vector<std::string> l_debug_texts()
{
    std::vector<std::string> texts;
    for (const sim::debug_line& d : sim::journal().debug)
        if (d.tag == "U2B2_IOSS")
            texts.push_back(d.text);
    return texts;
}

TEST_F(TbIo96PortMapTest, UnsupportedAtomsGetTheDebugTextInBothPassesAndTheLoopGoesOn)
{
    // The four atoms go into the bench's default configuration, which is the one both passes are
    // run on below.
    TB_TRANSLATOR_BENCH bench(l_params());
    bench.atom(CDB_ATOM_TERMINATION_ENUM, "");
    bench.atom(CDB_ATOM_FF_ENUM, "");
    bench.atom(CDB_ATOM_IO_INPUT_FF_ENUM, "");   // a periphery FF: nothing
    bench.atom(CDB_ATOM_CLK_BURST_ENUM, "");
    sim::initialize_messages();
    // Must be the same tag that l_debug_texts filters on; otherwise the list would come back empty
    // whatever the passes wrote.
    sim::debug_enable("U2B2_IOSS", 2);
    U2B2_PORT_MAP_DB db;
    // Three texts for four atoms, in the order the atoms were added. The periphery FF between the
    // second and third gives none, and the text names the basic type, so the plain FF shows up as
    // "FF". Seeing the second and third texts proves that an unsupported atom does not end the
    // loop.
    const std::vector<std::string> expected = {
        "Port-mapping is currently not supported for TERMINATION atom placed in a TB IO96 tile",
        "Port-mapping is currently not supported for FF atom placed in a TB IO96 tile",
        "Port-mapping is currently not supported for CLK_BURST atom placed in a TB IO96 tile",
    };
    l_port_map(&db, bench.config(), &bench.chip, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
    EXPECT_EQ(l_debug_texts(), expected);
    // Without the reset the second check would see the texts of both passes, six lines against the
    // expected three.
    sim::journal().reset();
    l_port_map(&db, bench.config(), &bench.chip, U2B2_PORT_MAP_TYPE_TIMING);
    EXPECT_EQ(l_debug_texts(), expected);
    // Checked once after both passes: neither may leave an entry behind for these atoms.
    EXPECT_TRUE(db.empty());
}

TEST_F(TbIo96PortMapTest, TheTopLevelPassHandsTheGenericStepThePredicatesAndMapsWhatTheyTake)
{
    TB_TRANSLATOR_BENCH bench(l_params());
    U2B2_TB_IO96_CONFIG_CREATOR_MODULE creator(U2B2_TB_IO96_CONFIG_CREATOR_MODULE::BCM_SYMBOL("tbio96fs_wr"));
    // The pad is the atom the node predicate sends to the dispatcher; the PLL and the termination
    // atom are two of the seven kinds left to the generic step.
    CDB_ATOM_NODE* pad = bench.atom(CDB_ATOM_IO_PAD_ENUM, "");
    CDB_ATOM_NODE* pll = bench.atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "");
    CDB_ATOM_NODE* oct = bench.atom(CDB_ATOM_TERMINATION_ENUM, "");
    CDB_ATOM_NODE* core = bench.design.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "core");
    bench.design.connect(core, out(9), 0, pll, in(14261), 0);   // driven: I1
    bench.design.connect(core, out(9), 0, pll, in(469), 0);     // the flag is on by default: I3
    bench.design.connect(pll, out(4550), 0, core, in(12), 0);   // O1
    bench.design.connect(oct, out(15170), 0, core, in(30101), 0);   // O1
    // The records of generic calls are global, so they are cleared before the pass and the count
    // of one below belongs to this test alone.
    sim::generic_port_map_calls_reset();
    U2B2_PORT_MAP_DB db;
    creator.port_map_top_level(&db, bench.config(), &bench.chip);

    // Fatal, because the next line reads element 0.
    ASSERT_EQ(sim::generic_port_map_calls().size(), 1u);
    const sim::generic_port_map_call& call = sim::generic_port_map_calls()[0];
    EXPECT_EQ(call.step, "port_map_top_level");
    // Addresses are compared: the generic step has to work with the creator's own accessor object
    // and not with another one of equal content.
    EXPECT_EQ(call.accessor, &creator.get_atom_database_accessor());
    EXPECT_FALSE(call.flag);
    EXPECT_EQ(call.atoms_left_out, std::vector<unsigned>{pad->get_id()});
    EXPECT_EQ(call.atoms_kept, (std::vector<unsigned>{pll->get_id(), oct->get_id()}));
    std::vector<std::string> mapped;
    // Atom ids depend on the netlist, so the PLL is written as 1 and any other atom as 2 to keep
    // the expected text stable. The pair number tells which of the predicate pairs accepted the
    // terminal.
    for (const sim::generic_port_map_term& t : call.mapped)
        mapped.push_back(std::to_string(t.atom == pll->get_id() ? 1 : 2) + " " + t.term + " pair " + std::to_string(t.pair));
    // The PLL's output comes before its inputs, and the PLL before the termination atom. The clock
    // on port 469 is listed once, under pair 3: with the flag on by default, the first pair must
    // not take it as well.
    const std::vector<std::string> expected = {
        "1 DB_OPORT_IOPLL_OUTCLK[0] pair 1",
        "1 DB_IPORT_CORE_REFCLK[0] pair 1",
        "1 DB_IPORT_DPRIO_CLK[0] pair 3",
        "2 DB_OPORT_TERMINATION_CTRL_OUT[0] pair 1",
    };
    EXPECT_EQ(mapped, expected);
    // Each accepted terminal has its one top-level entry.
    const U2B2_LOGICAL_PORT key{pll->get_id(), pll->get_input_term_by_type(in(14261), 0)->get_port_symbol(), 0, 0, 0};
    EXPECT_TRUE(db.get(key, U2B2_PORT_MAP_TYPE_TOP_LEVEL).is_single_elem());
    // Four accepted terminals give four entries, so the pad has added none and no terminal was
    // entered under a second key.
    EXPECT_EQ(db.entries().size(), 4u);
}

TEST_F(TbIo96PortMapTest, TheTimingPassLeavesNothingOutAndRunsRegisterPassesOnlyForBanksWithAtoms)
{
    TB_TRANSLATOR_BENCH bench(l_params());
    U2B2_TB_IO96_CONFIG_CREATOR_MODULE creator(U2B2_TB_IO96_CONFIG_CREATOR_MODULE::BCM_SYMBOL("tbio96fs_wr"));
    CDB_ATOM_NODE* pad = bench.atom(CDB_ATOM_IO_PAD_ENUM, "");
    CDB_ATOM_NODE* pll = bench.atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "");
    // Clears what earlier tests recorded, as in the top-level test.
    sim::generic_port_map_calls_reset();
    U2B2_PORT_MAP_DB db;
    creator.port_map_timing(&db, bench.config(), &bench.chip);
    ASSERT_EQ(sim::generic_port_map_calls().size(), 1u);
    const sim::generic_port_map_call& call = sim::generic_port_map_calls()[0];
    EXPECT_EQ(call.step, "port_map_timing");
    // The pad that the top-level pass withholds is kept here, so the node predicate does not steer
    // the timing step.
    EXPECT_TRUE(call.atoms_left_out.empty());
    EXPECT_EQ(call.atoms_kept, (std::vector<unsigned>{pad->get_id(), pll->get_id()}));
    EXPECT_TRUE(call.mapped.empty());

    // The register passes by block type, on a configuration with and without atoms.
    const std::vector<std::string> passes = {"l_do_global_register_mapping", "do_ddio_unused_register_mapping"};
    struct CASE {
        const char* block;
        bool banks;
    };
    // The match is not by the look of the name: tbio96tb5fs_rt_wr runs the passes, while the
    // similar tbio96fs_rt_wr does not.
    const CASE cases[] = {
        {"tbio96fs_wr", true},     {"tbio96fs_lt_wr", true}, {"tbio96pls_wr", true}, {"tbio96pls_lt_wr", true},
        {"tbio96tb5fs_rt_wr", true}, {"tbio96fs_rt_wr", false}, {"tbciopio_top", false}, {"tbesram_bf", false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.block);
        const ZSYM block = ZSYM::use(1, c.block);
        // A new configuration per row starts without atoms, which the first check needs.
        U2B2_CONFIG config(U2B2_TB_IO96_CONFIG_CREATOR_MODULE::BCM_SYMBOL(block), block, &bench.device.config_model());
        EXPECT_TRUE(l_register_passes(&config).empty());   // no atoms
        // The same pad is added in every row, so only the block type can change the result. One
        // atom is enough to turn the passes on for a bank.
        config.add_atom(pad->get_id());
        EXPECT_EQ(l_register_passes(&config), c.banks ? passes : std::vector<std::string>{});
    }
}

TEST_F(TbIo96PortMapTest, TermEntriesAreRemovedByMapTypeAndOnlyForConnectedTerms)
{
    TB_TRANSLATOR_BENCH bench(l_params());
    CDB_ATOM_NODE* ff = bench.design.add_atom(CDB_ATOM_IO_OUTPUT_FF_ENUM, "ff");
    CDB_ATOM_NODE* core = bench.design.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "core");
    // The flip-flop gets a connected input 20 and a connected output 10, while input 7 stays open.
    // That gives one terminal for each case the removal tells apart.
    bench.design.connect(core, out(9), 0, ff, in(20), 0);
    bench.design.connect(ff, out(10), 0, core, in(12), 0);
    const CDB_ATOM_ITERM* data = ff->get_input_term_by_type(in(20), 0);
    const CDB_ATOM_ITERM* clock = ff->get_input_term_by_type(in(7), 0);   // unconnected
    const CDB_ATOM_OTERM* q = ff->get_output_term_by_type(out(10), 0);
    const auto key = [&](ZSYM port) { return U2B2_LOGICAL_PORT{ff->get_id(), port, 0, 0, 0}; };
    // One handle serves every entry, because the checks ask only whether an entry of a type exists
    // and not where it points.
    const DBCM_PORT_HANDLE handle = bench.device.config_model().get_port_handle(bench.config()->get_bcm_block_id(), ZSYM::use(1, "p"));
    // Three ports in two map types make six map calls, including for the open clock, so a removal
    // that skips it can be seen.
    const auto fill = [&](U2B2_PORT_MAP_DB& db) {
        for (ZSYM port : {data->get_port_symbol(), clock->get_port_symbol(), q->get_port_symbol()})
            for (U2B2_PORT_MAP_TYPE_ENUM type : {U2B2_PORT_MAP_TYPE_TOP_LEVEL, U2B2_PORT_MAP_TYPE_TIMING})
                db.map(key(port), handle, type);
    };
    {
        // Each block has its own database, so removals in the first cannot hide a mistake in the
        // second.
        U2B2_PORT_MAP_DB db;
        fill(db);
        l_unmap_term(&db, ff->get_id(), data, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
        l_unmap_term(&db, ff->get_id(), clock, U2B2_PORT_MAP_TYPE_TOP_LEVEL);   // unconnected: kept
        // A null terminal is accepted and changes nothing. The cast is needed because a bare
        // nullptr would not say whether an input or an output terminal is meant.
        l_unmap_term(&db, ff->get_id(), static_cast<const CDB_ATOM_ITERM*>(nullptr), U2B2_PORT_MAP_TYPE_TOP_LEVEL);
        l_unmap_term(&db, ff->get_id(), q, U2B2_PORT_MAP_TYPE_TIMING);
        EXPECT_FALSE(db.get(key(data->get_port_symbol()), U2B2_PORT_MAP_TYPE_TOP_LEVEL).has_type(U2B2_PORT_MAP_TYPE_TOP_LEVEL));
        // Both map types lie under the same logical port, so this guards against a removal that
        // clears the whole key.
        EXPECT_TRUE(db.get(key(data->get_port_symbol()), U2B2_PORT_MAP_TYPE_TIMING).has_type(U2B2_PORT_MAP_TYPE_TIMING));
        EXPECT_TRUE(db.get(key(clock->get_port_symbol()), U2B2_PORT_MAP_TYPE_TOP_LEVEL).has_type(U2B2_PORT_MAP_TYPE_TOP_LEVEL));
        EXPECT_TRUE(db.get(key(q->get_port_symbol()), U2B2_PORT_MAP_TYPE_TOP_LEVEL).has_type(U2B2_PORT_MAP_TYPE_TOP_LEVEL));
        // The mirror case of the data input: the timing entry goes and the top-level entry stays.
        EXPECT_FALSE(db.get(key(q->get_port_symbol()), U2B2_PORT_MAP_TYPE_TIMING).has_type(U2B2_PORT_MAP_TYPE_TIMING));
    }
    {
        U2B2_PORT_MAP_DB db;
        fill(db);
        // Removal is bounded twice, by direction and by map type. The data input keeps its
        // top-level entry and the output keeps its timing entry.
        unmap_all_oterms(&db, ff, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
        EXPECT_FALSE(db.get(key(q->get_port_symbol()), U2B2_PORT_MAP_TYPE_TOP_LEVEL).has_type(U2B2_PORT_MAP_TYPE_TOP_LEVEL));
        EXPECT_TRUE(db.get(key(q->get_port_symbol()), U2B2_PORT_MAP_TYPE_TIMING).has_type(U2B2_PORT_MAP_TYPE_TIMING));
        EXPECT_TRUE(db.get(key(data->get_port_symbol()), U2B2_PORT_MAP_TYPE_TOP_LEVEL).has_type(U2B2_PORT_MAP_TYPE_TOP_LEVEL));
    }
}

} // namespace
