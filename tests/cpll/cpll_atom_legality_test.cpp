// The I/O PLL atom-legality plug-in: registration, the claimed types and the dispatch of each
// atom type to its rule list under the ignore keys.
#include "atom_legality_test_support.h"

#include "sim/module_filename.h"

#include "cpll_atom_legality_plugin.h"
#include "cpll_util.h"
#include "sim/atom_legality_run.h"

#include <cut/cut_atom_legality.h>

#include <algorithm>
#include <set>

namespace {

using GROUPS = std::set<std::string>;

TEST_F(ATOM_LEGALITY_TEST, LoadingHandsOnePluginForTheFourPllTypesToTheChecker)
{
    const auto& plugins = CUT_ATOM_LEGALITY::get_plugins();
    ASSERT_EQ(plugins.size(), 1u);
    ASSERT_EQ(plugins[0]->get_num_types(), 4u);
    const uint16_t* types = plugins[0]->get_types();
    EXPECT_EQ(std::vector<uint16_t>(types, types + 4),
              (std::vector<uint16_t>{4, 256, 101, static_cast<uint16_t>(CDB_ATOM_ORDANE_PH2_IOPLL_ENUM)}));
    EXPECT_NE(dynamic_cast<CPLL_ATOM_LEGALITY_PLUGIN*>(plugins[0]), nullptr);
}

TEST_F(ATOM_LEGALITY_TEST, APluginTheCheckerRefusesStaysWithTheChecker)
{
    // The host owns what it is handed, refused or not: the loader passes the answer back and
    // leaves the plug-in alone (freeing it here would leave the host a dangling plug-in, which
    // the sanitizers catch when the checker frees it at clear_plugins).
    sim::refuse_legality_plugins(true);
    EXPECT_FALSE(CPLL::load_cut_atom_legality_plugin());
    EXPECT_EQ(CUT_ATOM_LEGALITY::get_plugins().size(), 1u);   // the fixture's, kept before
    const auto& refused = sim::refused_legality_plugins();
    ASSERT_EQ(refused.size(), 1u);
    const auto* plugin = dynamic_cast<const CPLL_ATOM_LEGALITY_PLUGIN*>(refused[0]);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->get_num_types(), 4u);
    EXPECT_TRUE(plugin->claims(CDB_ATOM_TAMBERLIN_IOPLL_ENUM));
    EXPECT_EQ(sim::journal().events_of("legality").back(), "add_plugin refused a plug-in (refusal switched on)");
    CUT_ATOM_LEGALITY::clear_plugins();
    EXPECT_TRUE(sim::refused_legality_plugins().empty());
    EXPECT_TRUE(CPLL::load_cut_atom_legality_plugin());   // the refusal ended with the clear
}

TEST_F(ATOM_LEGALITY_TEST, ThePluginMadeWithoutRegisteringClaimsTheSameTypes)
{
    const CPLL_ATOM_LEGALITY_PLUGIN plugin;
    EXPECT_TRUE(plugin.claims(CDB_ATOM_SOLVANY_LOGICAL_PLL_ENUM));
    EXPECT_TRUE(plugin.claims(CDB_ATOM_ORDANE_PH2_IOPLL_ENUM));
    EXPECT_FALSE(plugin.claims(CDB_ATOM_CLKBUF_ENUM));
    EXPECT_EQ(CUT_ATOM_LEGALITY::get_plugins().size(), 1u);
}

TEST_F(ATOM_LEGALITY_TEST, ANullAtomIsAnInternalError)
{
    CUT_ATOM_LEGALITY legality;
    auto* plugin = static_cast<CPLL_ATOM_LEGALITY_PLUGIN*>(CUT_ATOM_LEGALITY::get_plugins()[0]);
    EXPECT_EQ(internal_error_text([&] { plugin->check_atom(&legality, nullptr); }), "atom != 0");
    EXPECT_EQ(internal_error_text([&] { plugin->check_atom_tamberlin_iopll(&legality, nullptr); }), "atom != nullptr");
    EXPECT_EQ(internal_error_text([&] { plugin->check_atom_tamberlin_ph2_iopll(&legality, nullptr); }), "atom != nullptr");
}

TEST_F(ATOM_LEGALITY_TEST, AnAtomNoPluginClaimsIsLegalAndNotLookedAt)
{
    CDB_ATOM_NODE* buffer = atom(CDB_ATOM_CLKBUF_ENUM, "buffer");
    EXPECT_TRUE(check(buffer));
    EXPECT_TRUE(rules_run().empty());
}

TEST_F(ATOM_LEGALITY_TEST, AnyOtherTypeHandedToThePluginIsTreatedAsAPhase2Pll)
{
    CUT_ATOM_LEGALITY legality;
    CDB_ATOM_NODE* other = atom(CDB_ATOM_GENERIC_ENUM, "other");
    CUT_ATOM_LEGALITY::get_plugins()[0]->check_atom(&legality, other);
    // Step 3 of the phase-2 list: after the reference-clock checks, the fan-out and cascade rules.
    EXPECT_EQ(rules_run(), (std::vector<std::string>{
                               "CUT_ATOM_MUST_HAVE_FANOUT_LEGALITY_RULE other fan-out = fail",
                               "CUT_ATOM_OPORT_CAN_ONLY_DRIVE_COMPOSITE_LEGALITY_RULE other DB_OPORT_OUT_CLK_CASCADE[0..65535] = pass"}));
}

// ---- The atom kinds the searches share with the netlist checks ----

TEST_F(ATOM_LEGALITY_TEST, PllKindsAndPassThroughAtomsOfTheSearches)
{
    struct CASE {
        unsigned type;
        bool any_pll;
        bool pass_through;
    };
    // PLLs: I/O, CDR and fractional PLLs and two further kinds (transceiver and HPS PLLs); the
    // logical PLL and the ATT CDR PLL count only as other clock sources of the reference-source
    // rule. Pass-through: clock buffers, reference-clock inputs, clock gates and two further kinds
    // (clock multiplexers and dividers).
    const CASE cases[] = {
        {CDB_ATOM_SOLVANY_IOPLL_ENUM, true, false},    {CDB_ATOM_TAMBERLIN_IOPLL_ENUM, true, false},
        {CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, true, false}, {CDB_ATOM_CDR_PLL_ENUM, true, false},
        {CDB_ATOM_FRACTIONAL_PLL_ENUM, true, false},   {CDB_ATOM_XCVR_PLL_ENUM, true, false},
        {CDB_ATOM_HPS_PLL_ENUM, true, false},          {CDB_ATOM_SOLVANY_LOGICAL_PLL_ENUM, false, false},
        {CDB_ATOM_ATT_CDR_PLL_ENUM, false, false},     {CDB_ATOM_CLKBUF_ENUM, false, true},
        {CDB_ATOM_REFCLK_INPUT_ENUM, false, true},     {CDB_ATOM_CLK_GATE_ENUM, false, true},
        {CDB_ATOM_CLK_MUX_ENUM, false, true},          {CDB_ATOM_CLK_DIVIDER_ENUM, false, true},
        {CDB_ATOM_IO_IBUF_ENUM, false, false},         {CDB_ATOM_LCELL_COMB_ENUM, false, false},
        {CDB_ATOM_INTERNAL_OSCILLATOR_ENUM, false, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.type);
        const CDB_ATOM_NODE* a = atom(c.type, "a" + std::to_string(c.type));
        EXPECT_EQ(CPLL_UTIL::is_any_pll(a), c.any_pll);
        EXPECT_EQ(CPLL_UTIL::is_clock_pass_through(a), c.pass_through);
    }
}

// ---- Dispatch: which rules run ----

// A PLL of the type on which every rule of its lists has something to say, each in its own way,
// so that the messages and the host rules that ran tell which rules ran:
//   reference clock: 3164[0] (the selected input) undriven; the cascade input (14272, or
//     REF_CLK0 on a phase-2 PLL) fed by a clock mux of an upstream I/O PLL "up" and an oscillator;
//     REF_CLK1 of a phase-2 PLL from a virtual pin;
//   permit_cal undriven (the upstream PLL is not on it: 20181);
//   cascade output into input 3164 of "down" (a destination the cascade output may not drive);
//   external clocks 0 and 1 to virtual pins "vpin0" and "vpin1" (20076);
//   lvds_clk[0] to a clock buffer (20375), phout[0] / outclk_periph[0] to a pin (22892);
//   counters unset (19822); a phase-2 PLL's lock feeds a byte control whose train reset reaches
//   a byte, while its calibration bus is undriven.
class DISPATCH_TEST : public ATOM_LEGALITY_TEST {
protected:
    CDB_ATOM_NODE* bad_pll(CDB_ATOM_TYPE type)
    {
        const bool ph2 = type == CDB_ATOM_ORDANE_PH2_IOPLL_ENUM;
        CDB_ATOM_NODE* pll = atom(type, "pll");
        if (type == CDB_ATOM_SOLVANY_LOGICAL_PLL_ENUM)
            return pll;
        CDB_ATOM_NODE* up = atom(CDB_ATOM_SOLVANY_IOPLL_ENUM, "up");
        CDB_ATOM_NODE* osc = atom(CDB_ATOM_INTERNAL_OSCILLATOR_ENUM, "osc");
        CDB_ATOM_NODE* mux = atom(CDB_ATOM_CLK_MUX_ENUM, "mux");
        connect(up, DB_OPORT_IOPLL_OUTCLK, 0, mux, DB_IPORT_CLKIN, 0);
        connect(osc, DB_OPORT_CLKOUT, 0, mux, DB_IPORT_CLKIN, 1);
        CDB_ATOM_NODE* down = atom(type, "down");
        CDB_ATOM_NODE* vpin0 = atom(CDB_ATOM_CLKBUF_ENUM, "vpin0");
        CDB_ATOM_NODE* vpin1 = atom(CDB_ATOM_CLKBUF_ENUM, "vpin1");
        make_virtual_pin(vpin0);
        make_virtual_pin(vpin1);
        CDB_ATOM_NODE* pin = atom(CDB_ATOM_PORT_ENUM, "out_pin");
        if (ph2) {
            connect(mux, DB_OPORT_CLKOUT, 0, pll, DB_IPORT_REF_CLK0);
            CDB_ATOM_NODE* vref = atom(CDB_ATOM_CLKBUF_ENUM, "vref");
            make_virtual_pin(vref);
            connect(vref, DB_OPORT_CLKOUT, 0, pll, DB_IPORT_REF_CLK1);
            connect(pll, DB_OPORT_OUT_CLK_CASCADE, 0, down, DB_IPORT_PERMIT_CAL);
            connect(pll, DB_OPORT_OUT_CLK_EXTERNAL0, 0, vpin0, DB_IPORT_CLKIN);
            connect(pll, DB_OPORT_OUT_CLK_EXTERNAL1, 0, vpin1, DB_IPORT_CLKIN);
            connect(pll, DB_OPORT_OUT_CLK_PERIPH0, 0, pin, DB_IPORT_BOUNDARY_IN);
            CDB_ATOM_NODE* control = atom(CDB_ATOM_ORDANE_BYTE_CONTROL_ENUM, "control");
            CDB_ATOM_NODE* byte = atom(CDB_ATOM_ORDANE_BYTE_ENUM, "byte");
            connect(pll, DB_OPORT_LOCK, 0, control, DB_IPORT_PHYCTRL_PLL_LOCK);
            connect(control, DB_OPORT_PHYCTRL_TRAINRESET, 0, byte, DB_IPORT_PHY_TRAINRESET);
            sim::set_module_filename("/opt/tools/bin/hostsim");
        } else {
            set(pll, {{"prot_mode", "PROT_MODE_1"}, {"iopll_feedback", "FEEDBACK_0"}});
            if (type == CDB_ATOM_TAMBERLIN_IOPLL_ENUM)
                set(pll, {{"iopll_type", "IOPLL_TYPE_0"}});
            connect(mux, DB_OPORT_CLKOUT, 0, pll, DB_IPORT_PLL_CASCADE_IN);
            connect(pll, DB_OPORT_PLL_CASCADE_OUT, 0, down, DB_IPORT_REFCLK);
            connect(pll, DB_OPORT_IOPLL_EXTCLK, 0, vpin0, DB_IPORT_CLKIN);
            connect(pll, DB_OPORT_IOPLL_EXTCLK, 1, vpin1, DB_IPORT_CLKIN);
            connect(pll, DB_OPORT_IOPLL_LVDS_CLK, 0, atom(CDB_ATOM_CLKBUF_ENUM, "lvds_sink"), DB_IPORT_CLKIN);
            connect(pll, DB_OPORT_IOPLL_PHOUT, 0, pin, DB_IPORT_BOUNDARY_IN);
        }
        return pll;
    }

    // The rule groups that ran on "pll", read off the host rules and the messages.
    GROUPS groups() const
    {
        GROUPS g;
        for (const std::string& r : rules_run()) {
            if (r.find(" pll ") == std::string::npos)
                continue;
            const auto has = [&](const char* s) { return r.find(s) != std::string::npos; };
            if (has("MUST_HAVE_FANOUT"))
                g.insert("outclk");
            else if (has("OPORT_MUST_NOT_BE_CONNECTED"))
                g.insert("tamberlin_outclk");
            else if (has("IPORT_MUST_BE_DRIVEN_LEGALITY_RULE pll DB_IPORT_PLL_CASCADE_IN[0..65535]"))
                g.insert("uib");
            else if (has("IPORT_MUST_BE_DRIVEN_LEGALITY_RULE pll DB_IPORT_REFCLK[0..0]"))
                g.insert("refclk");
            else if (has("IPORT_MUST_BE_DRIVEN_BY_LEGALITY_RULE"))
                g.insert("logical_refclk");
            else if (has("OPORT_CAN_ONLY_DRIVE"))
                g.insert("cascade_out");
            else if (has("TIME_PARAM_VALUE"))
                g.insert("parameters");
            else if (has("CAN_BE_DRIVEN_BY_COMPOSITE"))
                g.insert("lvds_cascading");
            else if (has("IGB_LEGALITY_UTIL"))
                g.insert("seq");
            else
                g.insert("unknown rule: " + r);
        }
        for (const POSTED& m : posted()) {
            switch (m.id) {
            case 20181: g.insert("permit_cal"); break;
            case 20076: g.insert(m.text.find("vpin0") != std::string::npos ? "extclk0" : "extclk1"); break;
            case 20375: g.insert("lvds"); break;
            case 22892: g.insert(m.text.find("\"phout\"") != std::string::npos ? "phout" : "periphery"); break;
            case 20521:
            case 20724: g.insert("refclk_source"); break;
            case 19822: g.insert("parameters"); break;
            default: break;
            }
        }
        if (!sim::journal().events_of("pll_util").empty())
            g.insert("optimal");
        return g;
    }
};

struct DISPATCH_CASE {
    const char* name;
    CDB_ATOM_TYPE type;
    const char* protocol;    // prot_mode value, or PROTOCOL_MODE of a phase-2 PLL; null: the builder's
    const char* feedback;    // iopll_feedback value; null: the builder's
    std::vector<const char*> keys_on;
    GROUPS expected;
    bool legal;
};

const GROUPS k_solvany_all = {"outclk", "refclk", "permit_cal", "cascade_out", "extclk0", "extclk1",
                              "parameters", "lvds", "phout"};
const GROUPS k_tamberlin_all = {"outclk", "tamberlin_outclk", "refclk", "refclk_source", "permit_cal",
                                "cascade_out", "extclk0", "extclk1", "lvds", "phout"};
const GROUPS k_ph2_all = {"refclk_source", "outclk", "permit_cal", "cascade_out", "extclk0", "extclk1",
                          "periphery", "seq", "optimal"};

GROUPS without(GROUPS g, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        g.erase(n);
    return g;
}

const std::vector<const char*> k_every_key = {
    "cpll_checker_ignore_refclk", "cpll_checker_ignore_outclk", "cpll_checker_ignore_permit_cal",
    "cpll_checker_ignore_cascade_out", "cpll_checker_ignore_extclk_check", "cpll_checker_ignore_parameters",
    "cpll_checker_ignore_lvds_outputs", "cpll_checker_ignore_iopll_seq_connectivity",
    "cpll_checker_ignore_cascading_pll_driving_lvds", "cpll_checker_ignore_periphery_clock_outputs",
    "cpll_checker_ignore_optimal_settings", "cpll_disconnect_tb_iopll_refclks"};

const DISPATCH_CASE k_dispatch_cases[] = {
    // Logical PLL: one reference-clock rule, switched off by either key.
    {"logical", CDB_ATOM_SOLVANY_LOGICAL_PLL_ENUM, nullptr, nullptr, {}, {"logical_refclk"}, false},
    {"logical ignore refclk", CDB_ATOM_SOLVANY_LOGICAL_PLL_ENUM, nullptr, nullptr, {"cpll_checker_ignore_refclk"}, {}, true},
    {"logical disconnected refclks", CDB_ATOM_SOLVANY_LOGICAL_PLL_ENUM, nullptr, nullptr,
     {"cpll_disconnect_tb_iopll_refclks"}, {}, true},

    // Solvany I/O PLL.
    {"solvany", CDB_ATOM_SOLVANY_IOPLL_ENUM, nullptr, nullptr, {}, k_solvany_all, false},
    {"solvany protocol 3", CDB_ATOM_SOLVANY_IOPLL_ENUM, "PROT_MODE_3", nullptr, {}, {"uib", "refclk"}, false},
    {"solvany protocol 3 every key", CDB_ATOM_SOLVANY_IOPLL_ENUM, "PROT_MODE_3", nullptr, k_every_key, {"uib", "refclk"}, false},
    {"solvany feedback 6", CDB_ATOM_SOLVANY_IOPLL_ENUM, nullptr, "FEEDBACK_6", {}, {}, true},
    {"solvany protocol 0", CDB_ATOM_SOLVANY_IOPLL_ENUM, "PROT_MODE_0", nullptr, {}, {}, true},
    {"solvany ignore outclk", CDB_ATOM_SOLVANY_IOPLL_ENUM, nullptr, nullptr, {"cpll_checker_ignore_outclk"},
     without(k_solvany_all, {"outclk"}), false},
    {"solvany ignore refclk", CDB_ATOM_SOLVANY_IOPLL_ENUM, nullptr, nullptr, {"cpll_checker_ignore_refclk"},
     without(k_solvany_all, {"refclk"}), false},
    {"solvany ignore permit_cal", CDB_ATOM_SOLVANY_IOPLL_ENUM, nullptr, nullptr, {"cpll_checker_ignore_permit_cal"},
     without(k_solvany_all, {"permit_cal"}), false},
    {"solvany ignore cascade_out", CDB_ATOM_SOLVANY_IOPLL_ENUM, nullptr, nullptr, {"cpll_checker_ignore_cascade_out"},
     without(k_solvany_all, {"cascade_out"}), false},
    // The key skips external clock 0 only on this type.
    {"solvany ignore extclk", CDB_ATOM_SOLVANY_IOPLL_ENUM, nullptr, nullptr, {"cpll_checker_ignore_extclk_check"},
     without(k_solvany_all, {"extclk0"}), false},
    {"solvany ignore parameters", CDB_ATOM_SOLVANY_IOPLL_ENUM, nullptr, nullptr, {"cpll_checker_ignore_parameters"},
     without(k_solvany_all, {"parameters"}), false},
    {"solvany ignore lvds outputs", CDB_ATOM_SOLVANY_IOPLL_ENUM, nullptr, nullptr, {"cpll_checker_ignore_lvds_outputs"},
     without(k_solvany_all, {"lvds", "phout"}), false},
    // Only the external-clock-1 check is left, and it answers legal after posting its error.
    {"solvany every key", CDB_ATOM_SOLVANY_IOPLL_ENUM, nullptr, nullptr, k_every_key, {"extclk1"}, true},

    // Tamberlin I/O PLL.
    {"tamberlin", CDB_ATOM_TAMBERLIN_IOPLL_ENUM, nullptr, nullptr, {}, k_tamberlin_all, false},
    {"tamberlin protocol 0", CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "PROT_MODE_0", nullptr, {}, {}, true},
    {"tamberlin protocol 3", CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "PROT_MODE_3", nullptr, {}, {}, true},
    {"tamberlin protocol 4", CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "PROT_MODE_4", nullptr, {}, {}, true},
    {"tamberlin feedback 6 still checked", CDB_ATOM_TAMBERLIN_IOPLL_ENUM, nullptr, "FEEDBACK_6", {}, k_tamberlin_all, false},
    {"tamberlin ignore outclk", CDB_ATOM_TAMBERLIN_IOPLL_ENUM, nullptr, nullptr, {"cpll_checker_ignore_outclk"},
     without(k_tamberlin_all, {"outclk", "tamberlin_outclk"}), false},
    {"tamberlin ignore refclk", CDB_ATOM_TAMBERLIN_IOPLL_ENUM, nullptr, nullptr, {"cpll_checker_ignore_refclk"},
     without(k_tamberlin_all, {"refclk", "refclk_source"}), false},
    {"tamberlin ignore extclk", CDB_ATOM_TAMBERLIN_IOPLL_ENUM, nullptr, nullptr, {"cpll_checker_ignore_extclk_check"},
     without(k_tamberlin_all, {"extclk0", "extclk1"}), false},
    {"tamberlin ignore lvds outputs", CDB_ATOM_TAMBERLIN_IOPLL_ENUM, nullptr, nullptr,
     {"cpll_checker_ignore_lvds_outputs"}, without(k_tamberlin_all, {"lvds", "phout"}), false},
    {"tamberlin ignore parameters changes nothing", CDB_ATOM_TAMBERLIN_IOPLL_ENUM, nullptr, nullptr,
     {"cpll_checker_ignore_parameters"}, k_tamberlin_all, false},
    {"tamberlin every key", CDB_ATOM_TAMBERLIN_IOPLL_ENUM, nullptr, nullptr, k_every_key, {}, true},

    // Phase-2 I/O PLL.
    {"ph2 basic", CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "PROTOCOL_MODE_BASIC", nullptr, {}, k_ph2_all, false},
    {"ph2 uib", CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "PROTOCOL_MODE_UIB", nullptr, {}, {"refclk_source"}, false},
    {"ph2 uib fabric", CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "PROTOCOL_MODE_UIB_FABRIC", nullptr, {}, {"refclk_source"}, false},
    {"ph2 uib ignore refclk", CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "PROTOCOL_MODE_UIB", nullptr, {"cpll_checker_ignore_refclk"},
     {}, true},
    {"ph2 emif", CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "PROTOCOL_MODE_EMIF_MODE", nullptr, {}, {"seq", "lvds_cascading"}, false},
    {"ph2 lvds", CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "PROTOCOL_MODE_LVDS_MODE", nullptr, {}, {"seq", "lvds_cascading"}, false},
    {"ph2 lvds ignore seq", CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "PROTOCOL_MODE_LVDS_MODE", nullptr,
     {"cpll_checker_ignore_iopll_seq_connectivity"}, {"lvds_cascading"}, false},
    {"ph2 emif ignore both", CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "PROTOCOL_MODE_EMIF_MODE", nullptr,
     {"cpll_checker_ignore_iopll_seq_connectivity", "cpll_checker_ignore_cascading_pll_driving_lvds"}, {}, true},
    {"ph2 basic ignore refclk", CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "PROTOCOL_MODE_BASIC", nullptr,
     {"cpll_checker_ignore_refclk"}, without(k_ph2_all, {"refclk_source"}), false},
    {"ph2 basic ignore periphery", CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "PROTOCOL_MODE_BASIC", nullptr,
     {"cpll_checker_ignore_periphery_clock_outputs"}, without(k_ph2_all, {"periphery"}), false},
    {"ph2 basic ignore optimal", CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "PROTOCOL_MODE_BASIC", nullptr,
     {"cpll_checker_ignore_optimal_settings"}, without(k_ph2_all, {"optimal"}), false},
    {"ph2 basic ignore seq", CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "PROTOCOL_MODE_BASIC", nullptr,
     {"cpll_checker_ignore_iopll_seq_connectivity"}, without(k_ph2_all, {"seq"}), false},
    {"ph2 basic ignore extclk", CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "PROTOCOL_MODE_BASIC", nullptr,
     {"cpll_checker_ignore_extclk_check"}, without(k_ph2_all, {"extclk0", "extclk1"}), false},
    {"ph2 basic every key", CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "PROTOCOL_MODE_BASIC", nullptr, k_every_key, {}, true},
};

TEST_F(DISPATCH_TEST, EachTypeRunsItsListUnderTheIgnoreKeys)
{
    for (const DISPATCH_CASE& c : k_dispatch_cases) {
        SCOPED_TRACE(c.name);
        fresh_case();
        for (const char* key : c.keys_on)
            setting(key, "on");
        CDB_ATOM_NODE* pll = bad_pll(c.type);
        if (c.protocol != nullptr)
            set(pll, {{c.type == CDB_ATOM_ORDANE_PH2_IOPLL_ENUM ? "PROTOCOL_MODE" : "prot_mode", c.protocol}});
        if (c.feedback != nullptr)
            set(pll, {{"iopll_feedback", c.feedback}});
        EXPECT_EQ(check(pll), c.legal);
        EXPECT_EQ(groups(), c.expected);
    }
}

TEST_F(DISPATCH_TEST, EveryRuleRunsAfterAnEarlierOneFailed)
{
    CDB_ATOM_NODE* pll = bad_pll(CDB_ATOM_SOLVANY_IOPLL_ENUM);
    EXPECT_FALSE(check(pll));
    // The list's order: outputs, reference clock, permit_cal, cascade output, external clocks,
    // counters, frequencies, compensation, LVDS outputs.
    std::vector<unsigned> firsts;
    for (unsigned id : posted_ids())
        if (std::find(firsts.begin(), firsts.end(), id) == firsts.end())
            firsts.push_back(id);
    EXPECT_EQ(firsts, (std::vector<unsigned>{90001, 20181, 90005, 20076, 19822, 20375, 22892}));
}

TEST_F(ATOM_LEGALITY_TEST, AFailingOutclkRuleOnATamberlinPllPostsItsErrorOnce)
{
    CDB_ATOM_NODE* pll = atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll");
    set(pll, {{"prot_mode", "PROT_MODE_1"}, {"iopll_type", "IOPLL_TYPE_0"}});
    connect(clock_pin("clk"), DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REFCLK);
    EXPECT_FALSE(check(pll));
    EXPECT_EQ(posted(), (std::vector<POSTED>{e19252("pll")}));
}

TEST_F(ATOM_LEGALITY_TEST, TheLegalSolvanyPllPassesEveryRule)
{
    CDB_ATOM_NODE* pll = legal_solvany("pll");
    EXPECT_TRUE(check(pll));
    EXPECT_EQ(posted(), std::vector<POSTED>{});
    EXPECT_FALSE(rules_run().empty());
}

} // namespace
