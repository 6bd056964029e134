// The upstream searches of the atom-legality plug-in's reference-clock source and permit_cal
// rules: on reconvergent trees far too deep to walk path by path (the program's time limit fails
// a search that tries), and against a path-by-path walk on thousands of small random networks
// full of loops and reconvergence.
#include "atom_legality_test_support.h"

#include "cpll_util.h"

#include <cut/cut_atom_util.h>
#include <zgl/zgl_backtrack_traverse.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using MSGS = std::vector<POSTED>;
using ATOMS = std::vector<CDB_ATOM_NODE*>;

// 60 reconvergent stages hold 2^60 simple paths.
constexpr int k_levels = 60;

class SEARCH_TEST : public ATOM_LEGALITY_TEST {
protected:
    // A type-101 PLL in protocol mode 1 whose clock input source 4 selects the cascade input.
    CDB_ATOM_NODE* tamberlin(const std::string& name)
    {
        CDB_ATOM_NODE* pll = atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, name);
        set(pll, {{"prot_mode", "PROT_MODE_1"}, {"iopll_type", "IOPLL_TYPE_0"}, {"iopll_clkin_0_src", "CLKIN_SRC_4"}});
        return pll;
    }
    CDB_ATOM_NODE* solvany(const std::string& name)
    {
        CDB_ATOM_NODE* pll = atom(CDB_ATOM_SOLVANY_IOPLL_ENUM, name);
        set(pll, {{"prot_mode", "PROT_MODE_1"}, {"iopll_feedback", "FEEDBACK_0"}});
        return pll;
    }
    CDB_ATOM_NODE* ph2(const std::string& name)
    {
        CDB_ATOM_NODE* pll = atom(CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, name);
        set(pll, {{"PROTOCOL_MODE", "PROTOCOL_MODE_BASIC"}});
        return pll;
    }

    // levels clock diamonds in a row below source's output: each a clock buffer split into two
    // clock buffers joined again by a clock multiplexer at its inputs 0 and 1. Answers the last
    // multiplexer (the first buffer when there are no levels).
    CDB_ATOM_NODE* clock_diamonds(const std::string& prefix, CDB_ATOM_NODE* source, DB_OUTPUT_PORT_TYPE oport)
    {
        CDB_ATOM_NODE* previous = atom(CDB_ATOM_CLKBUF_ENUM, prefix + "0");
        connect(source, oport, 0, previous, DB_IPORT_CLKIN);
        for (int level = 1; level <= k_levels; ++level) {
            const std::string s = prefix + std::to_string(level);
            CDB_ATOM_NODE* left = atom(CDB_ATOM_CLKBUF_ENUM, s + "a");
            CDB_ATOM_NODE* right = atom(CDB_ATOM_CLKBUF_ENUM, s + "b");
            CDB_ATOM_NODE* join = atom(CDB_ATOM_CLK_MUX_ENUM, s + "m");
            connect(previous, DB_OPORT_CLKOUT, 0, left, DB_IPORT_CLKIN);
            connect(previous, DB_OPORT_CLKOUT, 0, right, DB_IPORT_CLKIN);
            connect(left, DB_OPORT_CLKOUT, 0, join, DB_IPORT_CLKIN, 0);
            connect(right, DB_OPORT_CLKOUT, 0, join, DB_IPORT_CLKIN, 1);
            previous = join;
        }
        return previous;
    }
    // The same in combinational logic cells below source's lock output: a cell split into two
    // cells joined again at inputs A and B of a third. Answers the last cell.
    CDB_ATOM_NODE* logic_diamonds(const std::string& prefix, CDB_ATOM_NODE* source)
    {
        CDB_ATOM_NODE* previous = atom(CDB_ATOM_LCELL_COMB_ENUM, prefix + "0");
        connect(source, DB_OPORT_LOCK, 0, previous, DB_IPORT_DATAA);
        for (int level = 1; level <= k_levels; ++level) {
            const std::string s = prefix + std::to_string(level);
            CDB_ATOM_NODE* left = atom(CDB_ATOM_LCELL_COMB_ENUM, s + "a");
            CDB_ATOM_NODE* right = atom(CDB_ATOM_LCELL_COMB_ENUM, s + "b");
            CDB_ATOM_NODE* join = atom(CDB_ATOM_LCELL_COMB_ENUM, s + "j");
            connect(previous, DB_OPORT_COMBOUT, 0, left, DB_IPORT_DATAA);
            connect(previous, DB_OPORT_COMBOUT, 0, right, DB_IPORT_DATAA);
            connect(left, DB_OPORT_COMBOUT, 0, join, DB_IPORT_DATAA);
            connect(right, DB_OPORT_COMBOUT, 0, join, DB_IPORT_DATAB);
            previous = join;
        }
        return previous;
    }
};

// ---- Deep reconvergent trees ----

TEST_F(SEARCH_TEST, TamberlinReferenceClockSourceBehindADeepReconvergentTree)
{
    struct CASE {
        const char* name;
        int top;          // what feeds the first buffer: 0 an upstream I/O PLL, 1 an oscillator, 2 a clock pin
        bool side_osc;    // an oscillator also feeds the last multiplexer's input 2, through a buffer
        MSGS messages;
    };
    const CASE cases[] = {
        // Nothing found: the search covers the whole tree.
        {"upstream I/O PLL on top", 0, false, {}},
        {"oscillator on top", 1, false, {e20521("pll", "osc")}},
        // Found on the last branch the search takes, after the whole tree.
        {"clock pin on top, oscillator beside the last stage", 2, true, {e20521("pll", "osc")}},
        {"clock pin on top", 2, false, {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_case();
        keep_only({"cpll_checker_ignore_refclk"});
        CDB_ATOM_NODE* pll = tamberlin("pll");
        CDB_ATOM_NODE* bottom = nullptr;
        if (c.top == 0)
            bottom = clock_diamonds("d", solvany("up"), DB_OPORT_IOPLL_OUTCLK);
        else if (c.top == 1)
            bottom = clock_diamonds("d", atom(CDB_ATOM_INTERNAL_OSCILLATOR_ENUM, "osc"), DB_OPORT_CLKOUT);
        else
            bottom = clock_diamonds("d", clock_pin("clk"), DB_OPORT_BUF_OUT);
        if (c.side_osc) {
            CDB_ATOM_NODE* side = atom(CDB_ATOM_CLKBUF_ENUM, "side");
            connect(atom(CDB_ATOM_INTERNAL_OSCILLATOR_ENUM, "osc"), DB_OPORT_CLKOUT, 0, side, DB_IPORT_CLKIN);
            connect(side, DB_OPORT_CLKOUT, 0, bottom, DB_IPORT_CLKIN, 2);
        }
        connect(bottom, DB_OPORT_CLKOUT, 0, pll, DB_IPORT_PLL_CASCADE_IN);
        EXPECT_EQ(check(pll), c.messages.empty());
        EXPECT_EQ(posted(), c.messages);
    }
}

TEST_F(SEARCH_TEST, PermitCalBehindDeepReconvergentTrees)
{
    struct CASE {
        const char* name;
        bool ph2;          // the phase-2 form (reference clock 0, permit_cal by name)
        bool side_up;      // the upstream PLL feeds the reference tree's last multiplexer at input 2
        int permit;        // permit_cal: 0 undriven, 1 from up's lock, 2 from another PLL's lock, through the logic tree
        MSGS messages;
    };
    const CASE cases[] = {
        // The reference tree comes from a clock pin: no upstream PLL, whatever drives permit_cal.
        {"reference from a clock pin", false, false, 2, {}},
        {"upstream PLL beside the reference tree, permit_cal undriven", false, true, 0, {e20181("pll", "up")}},
        {"upstream PLL beside the reference tree, permit_cal from its lock", false, true, 1, {}},
        {"upstream PLL beside the reference tree, permit_cal from another PLL", false, true, 2, {e20181("pll", "up")}},
        {"phase-2, permit_cal from the upstream lock", true, true, 1, {}},
        {"phase-2, permit_cal from another PLL", true, true, 2, {e20181("pll", "up")}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_case();
        keep_only({"cpll_checker_ignore_permit_cal"});
        CDB_ATOM_NODE* pll = c.ph2 ? ph2("pll") : solvany("pll");
        CDB_ATOM_NODE* up = c.ph2 ? ph2("up") : solvany("up");
        CDB_ATOM_NODE* reference = clock_diamonds("d", clock_pin("clk"), DB_OPORT_BUF_OUT);
        if (c.side_up)
            connect(up, c.ph2 ? DB_OPORT_OUT_CLK : DB_OPORT_IOPLL_OUTCLK, 0, reference, DB_IPORT_CLKIN, 2);
        connect(reference, DB_OPORT_CLKOUT, 0, pll, c.ph2 ? DB_IPORT_REF_CLK0 : DB_IPORT_REFCLK);
        if (c.permit != 0) {
            CDB_ATOM_NODE* lock = c.permit == 1 ? up : (c.ph2 ? ph2("other") : solvany("other"));
            connect(logic_diamonds("l", lock), DB_OPORT_COMBOUT, 0, pll,
                    c.ph2 ? DB_IPORT_PERMIT_CAL : DB_IPORT_IOPLL_PERMIT_CAL);
        }
        EXPECT_EQ(check(pll), c.messages.empty());
        EXPECT_EQ(posted(), c.messages);
    }
}

// ---- Against the path-by-path walk ----

CDB_ATOM_NODE* l_driver(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port)
{
    return CUT_ATOM_UTIL::get_atom_via_atom_iterm(atom, port, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY);
}

// The rules' search as written out, one simple path after the other: from start, the atoms
// expands accepts expand to the atoms driving their inputs (while nothing is found, when
// stop_when_found); at every end of a path, the path's atoms that keep accepts are appended.
ATOMS l_walk(CDB_ATOM_NODE* start, bool (*expands)(const CDB_ATOM_NODE*), bool stop_when_found,
             bool (*keep)(const CDB_ATOM_NODE*))
{
    ATOMS path;
    ATOMS found;
    std::set<CDB_ATOM_NODE*> on_path;
    const auto expand = [&](CDB_ATOM_NODE* const& atom, ATOMS& results) {
        if ((stop_when_found && !results.empty()) || !expands(atom))
            return ATOMS{};
        return CUT_ATOM_UTIL::EXPLORE_ITERM()(atom);
    };
    const auto visit = [&](const ATOMS& p, ATOMS& results) {
        for (CDB_ATOM_NODE* a : p)
            if (keep(a))
                results.push_back(a);
    };
    ZGL::DETAIL::backtrack_traverse_recurse(start, path, found, visit, expand, on_path);
    return found;
}

bool l_pass_through(const CDB_ATOM_NODE* a) { return CPLL_UTIL::is_clock_pass_through(a); }
bool l_any_pll(const CDB_ATOM_NODE* a) { return CPLL_UTIL::is_any_pll(a); }
bool l_lcell_comb(const CDB_ATOM_NODE* a) { return a->is_lcell_comb(); }
// Of the kinds the random networks hold, the other clock sources: oscillators and fractional PLLs
// (I/O PLLs are none).
bool l_other_source(const CDB_ATOM_NODE* a) { return a->is_internal_oscillator() || a->is_fractional_pll(); }

// What the reference-clock source rule of a type-101 PLL posts, found by the walk.
MSGS l_expected_refclk_source(const CDB_ATOM_NODE* pll)
{
    if (const CDB_ATOM_NODE* pin = l_driver(pll, DB_IPORT_REFCLK))
        return pin->is_io_ibuf() ? MSGS{} : MSGS{e20724(pll->get_string_hpath())};
    CDB_ATOM_NODE* source = l_driver(pll, DB_IPORT_PLL_CASCADE_IN);
    if (source == nullptr)
        source = l_driver(pll, DB_IPORT_CORE_REFCLK);
    if (source == nullptr)
        return {};
    const ATOMS found = l_walk(source, l_pass_through, true, l_other_source);
    if (found.empty())
        return {};
    return {e20521(pll->get_string_hpath(), found.front()->get_string_hpath())};
}

// What the permit_cal rule posts, found by the walks: the PLLs upstream of the reference clock
// that are not upstream of permit_cal, lowest atom id first.
MSGS l_expected_permit_cal(const CDB_ATOM_NODE* pll, bool ph2)
{
    CDB_ATOM_NODE* reference = nullptr;
    if (ph2) {
        reference = l_driver(pll, DB_IPORT_REF_CLK0);
    } else {
        for (const DB_INPUT_PORT_TYPE port : {DB_IPORT_REFCLK, DB_IPORT_PLL_CASCADE_IN, DB_IPORT_CORE_REFCLK})
            if (reference == nullptr)
                reference = l_driver(pll, port);
    }
    ATOMS upstream = reference ? l_walk(reference, l_pass_through, true, l_any_pll) : ATOMS{};
    CDB_ATOM_NODE* permit_driver = l_driver(pll, ph2 ? DB_IPORT_PERMIT_CAL : DB_IPORT_IOPLL_PERMIT_CAL);
    ATOMS permit = permit_driver ? l_walk(permit_driver, l_lcell_comb, false, l_any_pll) : ATOMS{};
    const auto by_id = [](const CDB_ATOM_NODE* a, const CDB_ATOM_NODE* b) { return a->get_id() < b->get_id(); };
    for (ATOMS* list : {&upstream, &permit}) {
        std::sort(list->begin(), list->end(), by_id);
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    ATOMS left;
    std::set_difference(upstream.begin(), upstream.end(), permit.begin(), permit.end(), std::back_inserter(left), by_id);
    if (left.empty())
        return {};
    return {e20181(pll->get_string_hpath(), left.front()->get_string_hpath())};
}

// A small network drawn at random: four to eleven atoms of clock buffers, multiplexers, clock
// gates, logic cells, I/O PLLs of the three forms, oscillators, fractional PLLs and clock-pin
// buffers; most inputs of every atom driven from some output of any atom (itself included), so
// that loops and reconvergence abound. The dedicated reference-clock input of the fixed-form PLLs
// is seldom driven, so that the rules search.
struct RANDOM_NETWORK {
    struct KIND {
        CDB_ATOM_TYPE type;
        std::vector<std::pair<DB_INPUT_PORT_TYPE, uint16_t>> inputs;
        std::vector<std::pair<DB_OUTPUT_PORT_TYPE, uint16_t>> outputs;
        unsigned weight;
    };

    RANDOM_NETWORK(sim::netlist_builder& nl, unsigned seed, const std::string& prefix)
    {
        static const std::vector<std::pair<DB_INPUT_PORT_TYPE, uint16_t>> fixed_in = {
            {DB_IPORT_REFCLK, 0}, {DB_IPORT_PLL_CASCADE_IN, 0}, {DB_IPORT_CORE_REFCLK, 0}, {DB_IPORT_IOPLL_PERMIT_CAL, 0}};
        static const std::vector<std::pair<DB_OUTPUT_PORT_TYPE, uint16_t>> fixed_out = {
            {DB_OPORT_IOPLL_OUTCLK, 0}, {DB_OPORT_PLL_CASCADE_OUT, 0}, {DB_OPORT_LOCK, 0}};
        static const KIND kinds[] = {
            {CDB_ATOM_TAMBERLIN_IOPLL_ENUM, fixed_in, fixed_out, 2},
            {CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, {{DB_IPORT_REF_CLK0, 0}, {DB_IPORT_REF_CLK1, 0}, {DB_IPORT_PERMIT_CAL, 0}},
             {{DB_OPORT_OUT_CLK, 0}, {DB_OPORT_OUT_CLK_CASCADE, 0}, {DB_OPORT_LOCK, 0}}, 1},
            {CDB_ATOM_SOLVANY_IOPLL_ENUM, fixed_in, fixed_out, 1},
            {CDB_ATOM_CLKBUF_ENUM, {{DB_IPORT_CLKIN, 0}}, {{DB_OPORT_CLKOUT, 0}}, 2},
            {CDB_ATOM_CLK_MUX_ENUM, {{DB_IPORT_CLKIN, 0}, {DB_IPORT_CLKIN, 1}}, {{DB_OPORT_CLKOUT, 0}}, 3},
            {CDB_ATOM_CLK_GATE_ENUM, {{DB_IPORT_CLKIN, 0}}, {{DB_OPORT_CLKOUT, 0}}, 1},
            {CDB_ATOM_LCELL_COMB_ENUM, {{DB_IPORT_DATAA, 0}, {DB_IPORT_DATAB, 0}}, {{DB_OPORT_COMBOUT, 0}}, 3},
            {CDB_ATOM_INTERNAL_OSCILLATOR_ENUM, {}, {{DB_OPORT_CLKOUT, 0}}, 1},
            {CDB_ATOM_FRACTIONAL_PLL_ENUM, {{DB_IPORT_CLKIN, 0}}, {{DB_OPORT_CLKOUT, 0}}, 1},
            {CDB_ATOM_IO_IBUF_ENUM, {{DB_IPORT_BUF_IN, 0}}, {{DB_OPORT_BUF_OUT, 0}}, 1},
        };
        std::vector<const KIND*> draw;
        for (const KIND& k : kinds)
            draw.insert(draw.end(), k.weight, &k);
        std::mt19937 random(seed);
        const auto below = [&](size_t n) { return static_cast<size_t>(random() % n); };
        const size_t count = 4 + below(8);
        std::vector<const KIND*> kind_of;
        for (size_t i = 0; i < count; ++i) {
            const KIND* kind = draw[below(draw.size())];
            kind_of.push_back(kind);
            atoms.push_back(nl.add_atom(kind->type, prefix + std::to_string(i)));
        }
        // Logic inputs (permit_cal, logic cells) mostly from logic cells and PLL lock outputs, the
        // others mostly from clock outputs of the clock atoms; now and then from any output.
        const auto is_logic_input = [](DB_INPUT_PORT_TYPE port) {
            return port == DB_IPORT_IOPLL_PERMIT_CAL || port == DB_IPORT_PERMIT_CAL || port == DB_IPORT_DATAA ||
                   port == DB_IPORT_DATAB;
        };
        for (size_t i = 0; i < count; ++i)
            for (const auto& [port, index] : kind_of[i]->inputs) {
                if (below(4) >= (port == DB_IPORT_REFCLK ? 1u : 3u))
                    continue;
                const bool logic = is_logic_input(port);
                std::vector<std::pair<size_t, std::pair<DB_OUTPUT_PORT_TYPE, uint16_t>>> sources;
                for (size_t j = 0; j < count; ++j)
                    for (const auto& output : kind_of[j]->outputs) {
                        const bool logic_output = output.first == DB_OPORT_LOCK || output.first == DB_OPORT_COMBOUT;
                        if (below(4) == 0 || logic_output == logic)
                            sources.emplace_back(j, output);
                    }
                if (sources.empty())
                    continue;
                const auto& [source, output] = sources[below(sources.size())];
                nl.connect(atoms[source], output.first, output.second, atoms[i], port, index);
            }
    }

    ATOMS atoms;
};

TEST_F(SEARCH_TEST, TheRulesFindWhatThePathByPathWalkFinds)
{
    unsigned sources_checked = 0;
    unsigned illegal_sources = 0;
    unsigned permits_checked = 0;
    unsigned illegal_permits = 0;
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        SCOPED_TRACE(seed);
        const RANDOM_NETWORK network(m_netlist, seed, "n" + std::to_string(seed) + "_");
        // Every I/O PLL of the network is checked: the type-101 ones by both rules, the others by
        // the permit_cal rule.
        for (CDB_ATOM_NODE* pll : network.atoms) {
            const CDB_ATOM_TYPE type = pll->get_atom_type();
            const bool ph2 = type == CDB_ATOM_ORDANE_PH2_IOPLL_ENUM;
            if (ph2)
                set(pll, {{"PROTOCOL_MODE", "PROTOCOL_MODE_BASIC"}});
            else if (type == CDB_ATOM_TAMBERLIN_IOPLL_ENUM)
                set(pll, {{"prot_mode", "PROT_MODE_1"}, {"iopll_type", "IOPLL_TYPE_0"}, {"iopll_clkin_0_src", "CLKIN_SRC_4"}});
            else if (type == CDB_ATOM_SOLVANY_IOPLL_ENUM)
                set(pll, {{"prot_mode", "PROT_MODE_1"}, {"iopll_feedback", "FEEDBACK_0"}});
            else
                continue;
            SCOPED_TRACE(pll->get_string_hpath());

            if (type == CDB_ATOM_TAMBERLIN_IOPLL_ENUM) {
                // The source rule's messages; the rule beside it posts the host's own about the
                // selected input.
                keep_only({"cpll_checker_ignore_refclk"});
                sim::journal().reset();
                check(pll);
                MSGS got;
                for (const POSTED& m : posted())
                    if (m.id == 20521 || m.id == 20724)
                        got.push_back(m);
                const MSGS expected = l_expected_refclk_source(pll);
                EXPECT_EQ(got, expected);
                ++sources_checked;
                illegal_sources += !expected.empty();
            }

            keep_only({"cpll_checker_ignore_permit_cal"});
            sim::journal().reset();
            const MSGS expected = l_expected_permit_cal(pll, ph2);
            EXPECT_EQ(check(pll), expected.empty());
            EXPECT_EQ(posted(), expected);
            ++permits_checked;
            illegal_permits += !expected.empty();
        }
    }
    // The draw gives both answers often enough for the comparison to mean something.
    EXPECT_GT(illegal_sources, sources_checked / 10);
    EXPECT_LT(illegal_sources, sources_checked * 9 / 10);
    EXPECT_GT(illegal_permits, permits_checked / 10);
    EXPECT_LT(illegal_permits, permits_checked * 9 / 10);
}

} // namespace
