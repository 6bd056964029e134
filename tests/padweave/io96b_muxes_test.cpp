// The IO96B translator's multiplexer corrections: which rows write what on which multiplexer,
// the generic step's skip predicates, and the three value rules.
#include "io96b_steps_bench.h"

#include <msg/msg_internal_error.h>

#include <clocale>
#include <locale>
#include <map>
#include <set>

namespace {

namespace STEPS = U2B2_IO96B_TRANSLATOR_STEPS;

using IO96B_MUXES = IO96B_STEPS_TEST;

// These paths are relative to the bank; the chip's journal shows the same blocks with io96_0/ in
// front. Lane 3 and the second HMC and PHY-adaptor blocks stand in for repeated hardware, so a
// step that reached just the first instance would fail the tests that read them.
constexpr const char* k_flyby3 = "x0/xiofbradapt/xio12_3/xp2c/xflyby";
constexpr const char* k_wrapback3 = "x0/xiofbradapt/xio12_3/xc2p/xwrapback";
constexpr const char* k_p2c3 = "x0/xiofbradapt/xio12_3/xp2c/xmux/xctrl";
constexpr const char* k_sclk = "x0/xiofbradapt/xcenter/xsclk_mux/xclk_wrap";
constexpr const char* k_coreclk = "x0/xiofbradapt/xcenter/xcoreclk_wrap";
constexpr const char* k_ssm = "x0/xiofbradapt/xssm/xwrap";
constexpr const char* k_hmc1 = "x0/xiofbradapt/xhmc_1/xwrap";
constexpr const char* k_phyclk0 = "x0/xphyadapt_0/xphy_clk_mux";
constexpr const char* k_mux2b1 = "x0/xphyadapt_1/xmux2to1_2b";

// Turns a thrown internal error into its text so a test can compare it with EXPECT_EQ. Another
// exception type is not caught and fails the test by itself. When f returns normally the result is
// the marker in parentheses, which l_p2c_rule compares literally, so both places must change
// together.
std::string l_internal_error_text(const std::function<void()>& f)
{
    try {
        f();
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        return e.text();
    }
    return "(no internal error)";
}

// Runs the whole correction step on the bench's bank. Default-made flags leave the rows turned on:
// the flag test below clears a single flag and expects the other rows to write.
void l_run(IO96B_STEPS_BENCH& b, const STEPS::MUX_FLAGS& flags = {})
{
    STEPS::set_broken_muxes(b.config, &b.chip, b.accessor, nullptr, flags);
}

// One multiplexer as a row of set_broken_muxes sees it: routed or not, on a bank whose model
// version is DI or not, its own model with a usable sel or not; what its sel reads afterwards
// ("" for nothing written).
struct ROW_CASE {
    const char* name;
    const char* path;
    const char* type;
    // When false, output and input are not read and the multiplexer stays without a route.
    bool routed;
    const char* output;
    const char* input;
    // DI is not a setting of its own: the loop makes it false by taking the usable sel away from
    // the system-clock wrap-back's type.
    bool di;
    // Concerns the type under test, separately from di. For the system-clock wrap-back the two are
    // the same property, so no row gives it di true with usable false.
    bool usable;
    const char* sel;
};

TEST_F(IO96B_MUXES, EachRowWritesItsSelectOnlyWhereItsConditionsHold)
{
    // Two kinds of value appear. Rows 1a, 1c and 7 name the routed input, so i_c2p on the fly-by
    // gives SEL_I_C2P. Rows 2 and 5 write a fixed gate value once anything is routed: the same
    // i_c2p gives SEL_I_MUXIN there. An unrouted multiplexer whose conditions hold is still
    // written, with SEL_UNUSED, while an unmet condition leaves it untouched.
    const ROW_CASE cases[] = {
        // 1a: the fly-by multiplexer.
        {"1a unrouted", k_flyby3, "iofbradapt_p2c_gpio_flyby", false, "", "", true, true, "SEL_UNUSED"},
        {"1a routed", k_flyby3, "iofbradapt_p2c_gpio_flyby", true, "o_dout", "i_c2p", true, true, "SEL_I_C2P"},
        {"1a routed, DI false", k_flyby3, "iofbradapt_p2c_gpio_flyby", true, "o_dout", "i_c2p", false, true, ""},
        {"1a routed, no usable sel", k_flyby3, "iofbradapt_p2c_gpio_flyby", true, "o_dout", "i_c2p", true, false, ""},
        // 1b: the C2P wrap-back.
        {"1b routed", k_wrapback3, "iofbradapt_io12_c2p_wrapback_mux_w", true, "o_dout", "i_muxin", true, true,
         "SEL_I_MUXIN"},
        {"1b unrouted", k_wrapback3, "iofbradapt_io12_c2p_wrapback_mux_w", false, "", "", true, true, "SEL_UNUSED"},
        {"1b DI false", k_wrapback3, "iofbradapt_io12_c2p_wrapback_mux_w", true, "o_dout", "i_muxin", false, true, ""},
        // 1c: the 4-bit P2C multiplexer, whatever DI and the model say.
        {"1c routed, DI false", k_p2c3, "iofbradapt_p2c_mux21_4bit", true, "o_dout_2", "i_bypass_2", false, false,
         "SEL_I_BYPASS"},
        {"1c unrouted", k_p2c3, "iofbradapt_p2c_mux21_4bit", false, "", "", true, true, "SEL_UNUSED"},
        // 2: the system-clock wrap-back: usable exactly when DI holds.
        {"2 routed", k_sclk, "iofbradapt_sclk_wrapback_w", true, "o_dout", "i_c2p", true, true, "SEL_I_MUXIN"},
        {"2 DI false", k_sclk, "iofbradapt_sclk_wrapback_w", true, "o_dout", "i_c2p", false, false, ""},
        // 3 to 5: only with a usable sel, DI or not.
        {"3 routed, DI false", k_coreclk, "iofbradapt_coreclk_wrapback_w", true, "o_dout", "i_muxin", false, true,
         "SEL_I_MUXIN"},
        {"3 no usable sel", k_coreclk, "iofbradapt_coreclk_wrapback_w", true, "o_dout", "i_muxin", true, false, ""},
        {"4 unrouted, DI false", k_ssm, "iofbradapt_ssm_wrapback_mux_w", false, "", "", false, true, "SEL_UNUSED"},
        {"5 second HMC routed", k_hmc1, "iofbradapt_hmc_wrapback_mux_w", true, "o_dout", "i_c2p", true, true,
         "SEL_I_MUXIN"},
        {"5 no usable sel", k_hmc1, "iofbradapt_hmc_wrapback_mux_w", false, "", "", true, false, ""},
        // 7: the 2-bit PHY-adaptor multiplexer needs DI; its model's sel is not asked.
        {"7 routed", k_mux2b1, "iophyadaptwr_mux2to1_2b", true, "o_dout_0", "i_din1_0", true, false, "SEL_I_DIN1"},
        {"7 DI false", k_mux2b1, "iophyadaptwr_mux2to1_2b", true, "o_dout_0", "i_din1_0", false, true, ""},
        {"7 unrouted", k_mux2b1, "iophyadaptwr_mux2to1_2b", false, "", "", true, true, "SEL_UNUSED"},
    };
    for (const ROW_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        // Routes are made through a static call and not on a bench object, so they are cleared
        // here; otherwise one row's route could show up in the next row.
        sim::udm_mux_reset();
        sim::io96b_mux_params params;
        // With "1a routed, DI false" this removes the system clock's sel and leaves the fly-by's
        // own sel usable, so the empty result can come only from DI.
        if (!c.di)
            params.without_usable_sel.insert("iofbradapt_sclk_wrapback_w");
        if (!c.usable)
            params.without_usable_sel.insert(c.type);
        // The parameters have to be complete before the bench is built from them, and the route
        // has to exist before l_run reads it.
        IO96B_STEPS_BENCH b(params);
        if (c.routed)
            IO96B_STEPS_BENCH::route(c.path, c.output, c.input);
        l_run(b);
        EXPECT_EQ(b.value(c.path, "sel"), c.sel);
    }
}

TEST_F(IO96B_MUXES, AFlagTurnedOffLeavesItsRowsMultiplexersAlone)
{
    using FLAG = bool STEPS::MUX_FLAGS::*;
    // Pointers to members let one loop clear a different flag per case. Beside each flag stands
    // the list of blocks it governs, two where the bank holds two blocks of the type.
    const std::pair<FLAG, std::vector<const char*>> cases[] = {
        {&STEPS::MUX_FLAGS::set_iofbradapt_p2c_gpio_flyby, {k_flyby3}},
        {&STEPS::MUX_FLAGS::set_iofbradapt_io12_c2p_wrapback_mux_w, {k_wrapback3}},
        {&STEPS::MUX_FLAGS::set_iofbradapt_p2c_mux21_4bit, {k_p2c3}},
        {&STEPS::MUX_FLAGS::set_iofbradapt_sclk_wrapback_w, {k_sclk}},
        {&STEPS::MUX_FLAGS::set_iofbradapt_coreclk_wrapback_w, {k_coreclk}},
        {&STEPS::MUX_FLAGS::set_iofbradapt_ssm_wrapback_mux_w, {k_ssm}},
        {&STEPS::MUX_FLAGS::set_iofbradapt_hmc_wrapback_mux_w, {"x0/xiofbradapt/xhmc_0/xwrap", k_hmc1}},
        {&STEPS::MUX_FLAGS::set_iofbradapt_phy_clk_mux, {k_phyclk0, "x0/xphyadapt_1/xphy_clk_mux"}},
        {&STEPS::MUX_FLAGS::set_iophyadaptwr_mux2to1_2b, {"x0/xphyadapt_0/xmux2to1_2b", k_mux2b1}},
    };
    // One path for each of the nine flags, so every case checks one silenced row and eight that
    // must still write.
    const std::vector<const char*> every = {k_flyby3, k_wrapback3, k_p2c3,   k_sclk,    k_coreclk,
                                            k_ssm,    k_hmc1,      k_phyclk0, k_mux2b1};
    for (const auto& [flag, silent] : cases) {
        SCOPED_TRACE(silent.front());
        IO96B_STEPS_BENCH b;
        STEPS::MUX_FLAGS flags;
        flags.*flag = false;
        l_run(b, flags);
        for (const char* path : every) {
            // The std::string makes the search compare characters; two const char* would be
            // compared by address.
            const bool off = std::find(silent.begin(), silent.end(), std::string(path)) != silent.end();
            // Checks both directions at once: empty is required for a silenced row and forbidden
            // for the others. No route is made in this test, yet a row left on is still visible,
            // because it writes SEL_UNUSED.
            EXPECT_EQ(b.value(path, "sel").empty(), off) << path;
        }
    }
}

// The chip's writes in the order they were made: the blocks whose sel was set.
std::vector<std::string> l_written_blocks()
{
    std::vector<std::string> out;
    // The space and the equals sign around sel keep a write of sel_f out of the list. The block
    // name starts at the fifth character and runs to the next space: with that space at index 30,
    // the 26 characters from index 4 are taken.
    for (const std::string& e : sim::journal().events_of("chip"))
        if (e.find(" sel=") != std::string::npos)
            out.push_back(e.substr(4, e.find(' ', 4) - 4));
    return out;
}

// Comparing whole vectors fixes the order, the number of writes and the absence of repeats: 8
// lanes with 3 writes each, then 9 more, 33 in all. The PHY clock multiplexers appear because,
// with nothing routed, they write sel and not sel_f.
TEST_F(IO96B_MUXES, LanesAreCorrectedOneAfterTheOtherThenTheCenterThenTheTypedMultiplexers)
{
    IO96B_STEPS_BENCH b;
    l_run(b);
    std::vector<std::string> expected;
    // The three blocks of a lane are finished before the next lane starts; grouping the writes by
    // type would give the same set of writes but fail here.
    for (int n = 0; n < 8; ++n) {
        const std::string lane = "io96_0/x0/xiofbradapt/xio12_" + std::to_string(n);
        expected.push_back(lane + "/xp2c/xflyby");
        expected.push_back(lane + "/xc2p/xwrapback");
        expected.push_back(lane + "/xp2c/xmux/xctrl");
    }
    for (const char* path : {k_sclk, k_coreclk, k_ssm, "x0/xiofbradapt/xhmc_0/xwrap", k_hmc1, k_phyclk0,
                             "x0/xphyadapt_1/xphy_clk_mux", "x0/xphyadapt_0/xmux2to1_2b", k_mux2b1})
        expected.push_back(std::string("io96_0/") + path);
    EXPECT_EQ(l_written_blocks(), expected);
}

TEST_F(IO96B_MUXES, TheLargerSkipListHoldsTheNineCorrectedTypesTheSmallerOnlyTheTwoNoOneElseSets)
{
    // With false as second argument the test adds the blocks itself. The predicates need just an
    // instance from the chip, so the configuration is not used.
    IO96B_STEPS_BENCH b(sim::io96b_mux_params{}, false);
    const std::set<std::string> nine = {"iofbradapt_sclk_wrapback_w",  "iofbradapt_coreclk_wrapback_w",
                                        "iofbradapt_ssm_wrapback_mux_w", "iofbradapt_hmc_wrapback_mux_w",
                                        "iofbradapt_phy_clk_mux",      "iophyadaptwr_mux2to1_2b",
                                        "iofbradapt_p2c_gpio_flyby",   "iofbradapt_io12_c2p_wrapback_mux_w",
                                        "iofbradapt_p2c_mux21_4bit"};
    std::vector<std::string> types(nine.begin(), nine.end());
    // Two types outside the list, for which both predicates must say false. The second shares the
    // iofbradapt_ prefix with listed types, so a match on the prefix alone would be caught.
    types.push_back("xiocompblock");
    types.push_back("iofbradapt_other_mux");
    int i = 0;
    for (const std::string& type : types) {
        SCOPED_TRACE(type);
        // The counter gives each block its own name, b0 to b10, under the one bank.
        const int id = sim::dbcm_add_block(b.device, b.bank, type, "b" + std::to_string(i++));
        const DBCM_INSTANCE instance = b.chip.get_instance(id);
        EXPECT_EQ(STEPS::skip_mux_fn(instance), nine.count(type) == 1);
        // Both types named here are also among the nine, so the smaller list is a subset of the
        // larger one.
        EXPECT_EQ(STEPS::skip_mux_fn_lw_fc_1p0_hack(instance),
                  type == "iofbradapt_phy_clk_mux" || type == "iofbradapt_p2c_mux21_4bit");
    }
}

TEST_F(IO96B_MUXES, TheModelVersionIsTheSystemClockWrapBackHavingASettableSel)
{
    struct CASE {
        const char* name;
        // Whether the type has a sel attribute at all; when false, settable is not looked at.
        bool defined;
        bool settable;
        bool di;
    };
    for (const CASE& c : {CASE{"settable", true, true, true}, CASE{"not settable", true, false, false},
                          CASE{"not defined", false, false, false}}) {
        SCOPED_TRACE(c.name);
        IO96B_STEPS_BENCH b(sim::io96b_mux_params{}, false);
        // The block lands on the same path as k_sclk but has a type name of its own, so the answer
        // cannot depend on the type being called iofbradapt_sclk_wrapback_w.
        sim::dbcm_add_block(b.device, sim::dbcm_add_path(b.device, b.bank, "x0/xiofbradapt/xcenter/xsclk_mux"),
                            "sclk_wrap_under_test", "xclk_wrap");
        if (c.defined)
            b.device.define_attribute("sclk_wrap_under_test", "sel", c.settable, {"SEL_I_MUXIN"});
        // Present in all three cases and settable, so the type has an attribute even without sel.
        // A check for just any settable attribute would wrongly answer true for the last two
        // cases.
        b.device.define_attribute("sclk_wrap_under_test", "other", true);
        // Blocks and attributes are added first; finish comes before the configuration is handed
        // to the step.
        b.finish();
        EXPECT_EQ(STEPS::is_lw_0p8_di(b.config, &b.chip), c.di);
    }
}

TEST_F(IO96B_MUXES, APathTheBankLacksIsAnInternalErrorNamingIt)
{
    IO96B_STEPS_BENCH b(sim::io96b_mux_params{}, false);
    // The system-clock wrap-back is the one multiplexer this bank has, which lets the model
    // version be read. No sel is defined for it, so DI is false.
    sim::dbcm_add_path(b.device, b.bank, "x0/xiofbradapt/xcenter/xsclk_mux/xclk_wrap");
    b.finish();
    // The single-multiplexer function is called directly here, to show that it reports the missing
    // path itself and not just through set_broken_muxes.
    EXPECT_EQ(l_internal_error_text([&] {
                  STEPS::set_mux_gate_if_used(b.config, &b.chip, b.accessor, nullptr, k_ssm,
                                              U2B2_IOSS_SYMBOLS::BCM::SEL_I_MUXIN);
              }),
              std::string("no block '") + k_ssm + "' below the configuration io96_0");
    // set_broken_muxes meets lane 0's 4-bit multiplexer first (DI is false here).
    EXPECT_EQ(l_internal_error_text([&] { l_run(b); }),
              "no block 'x0/xiofbradapt/xio12_0/xp2c/xmux/xctrl' below the configuration io96_0");
}

// --- The 4-bit P2C rule ---------------------------------------------------------------------

struct BUS_CASE {
    const char* name;
    std::vector<std::pair<const char*, int>> inputs;   // bus and index of each routed input
    const char* sel;                                   // "" nothing written, "IE" the internal error
};

// A 4-bit multiplexer whose inputs lie on the given buses; output i is routed from input i.
std::string l_p2c_rule(const BUS_CASE& c)
{
    // Port names are in0, in1 and so on, unlike the bus names, so the expected select can come
    // only from the bus a port lies on. At most four inputs fit, one per output; outputs beyond
    // the inputs stay unrouted.
    std::vector<sim::udm_mux_port> ports;
    for (size_t i = 0; i < c.inputs.size(); ++i)
        ports.push_back({"in" + std::to_string(i), c.inputs[i].first, c.inputs[i].second, false});
    for (int i = 0; i < 4; ++i)
        ports.push_back({"o_dout_" + std::to_string(i), "o_dout", i, true});
    // The type is defined before the bench is built, and the routes follow, since they refer to
    // its ports.
    sim::udm_define_mux_type("iofbradapt_p2c_mux21_4bit", ports);
    IO96B_STEPS_BENCH b;
    for (size_t i = 0; i < c.inputs.size(); ++i)
        IO96B_STEPS_BENCH::route(k_p2c3, "o_dout_" + std::to_string(i), "in" + std::to_string(i));
    const std::string error = l_internal_error_text([&] { l_run(b); });
    // An internal error is returned with a prefix, so it cannot be mistaken for a select value and
    // the table can hold both kinds of result.
    if (error != "(no internal error)")
        return "IE " + error;
    return b.value(k_p2c3, "sel");
}

TEST_F(IO96B_MUXES, TheFourBitRuleNamesTheOneInputBusItSees)
{
    // Buses are matched by a part of their name: xi_bypassy contains i_bypass and lane_i_p2c_hi
    // contains i_p2c, so two differing names can still give one select. P2C is tested first, which
    // decides i_p2c_i_bypass. Two different selects break the rule of at most one. A bus matching
    // neither is upper-cased whole: i_spare gives SEL_I_SPARE, which has no symbol.
    const BUS_CASE cases[] = {
        {"two bypass buses", {{"xi_bypassy", 0}, {"i_bypass", 1}}, "SEL_I_BYPASS"},
        {"two P2C buses", {{"i_p2c", 0}, {"lane_i_p2c_hi", 1}}, "SEL_I_P2C"},
        {"P2C wins over bypass in one name", {{"i_p2c_i_bypass", 0}}, "SEL_I_P2C"},
        {"P2C and bypass", {{"i_p2c", 0}, {"i_bypass", 1}}, "IE udm_mux_input.size() <= 1"},
        {"nothing routed", {}, "SEL_UNUSED"},
        {"a name the device has no select for", {{"i_spare", 0}}, ""},
    };
    for (const BUS_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        sim::udm_mux_reset();
        EXPECT_EQ(l_p2c_rule(c), c.sel);
    }
}

TEST_F(IO96B_MUXES, ASelectValueTheDeviceLacksIsNotWrittenAndADebugTextSaysSo)
{
    sim::initialize_messages();
    // Debug output has to be on before the rule runs, or no text would reach the journal.
    sim::debug_enable("U2B2_IOSS", 2);
    EXPECT_EQ(l_p2c_rule({"spare", {{"i_spare", 0}}, ""}), "");
    // An assertion that stops the test, because back() on an empty list is undefined behaviour.
    ASSERT_FALSE(sim::journal().debug.empty());
    EXPECT_EQ(sim::journal().debug.back().text,
              "No symbol SEL_I_SPARE for sel of /x0/xiofbradapt/xio12_3/xp2c/xmux/xctrl (iofbradapt_p2c_mux21_4bit): "
              "the attribute is left unset");
    // An empty value alone could also come from a write that did not take effect; the journal
    // shows that no write to this block was attempted.
    for (const std::string& e : sim::journal().events_of("chip"))
        EXPECT_EQ(e.find("xio12_3/xp2c/xmux/xctrl"), std::string::npos) << e;
}

// In a Turkish locale the capital of i is a dotted letter and not I, so a locale-dependent
// conversion would produce select names that match no symbol. The byte e9 is a letter in
// ISO-8859-9 with a capital of its own; it must come through unchanged, as only ASCII letters are
// converted.
TEST_F(IO96B_MUXES, BusNamesAreUpperCasedTheSameUnderAnotherProcessLocale)
{
    const std::locale before = std::locale::global(std::locale::classic());
    for (const char* name : {"C.UTF-8", "en_US.UTF-8", "tr_TR.UTF-8", "tr_TR.ISO-8859-9"}) {
        try {
            std::locale::global(std::locale(name));
        } catch (const std::runtime_error&) {
            // Constructing a locale the machine does not have throws; that name is skipped, so the
            // test covers whichever of the four are installed.
            continue;
        }
        // The C library keeps its own locale, which toupper from <cctype> reads, so it is set
        // along with the C++ one.
        std::setlocale(LC_ALL, name);
        SCOPED_TRACE(name);
        EXPECT_EQ(STEPS::to_upper("xi_bypassy"), "XI_BYPASSY");
        EXPECT_EQ(STEPS::to_upper("i_din1\xe9"), "I_DIN1\xe9");
    }
    // Both locales are process-wide and would leak into later tests. The checks in the loop do not
    // stop the test, so a failed comparison still reaches this point.
    std::locale::global(before);
    std::setlocale(LC_ALL, "C");
}

// --- The 2-bit rule -------------------------------------------------------------------------

// A 2-bit multiplexer with outputs 0 and 1 routed from the given (bus, index) inputs.
std::string l_din_rule(const std::vector<std::pair<const char*, int>>& inputs)
{
    // Built like the 4-bit case, but with two outputs, so at most two inputs may be given.
    // Internal errors are not caught here, because none of the cases expects one.
    std::vector<sim::udm_mux_port> ports = {{"o_dout_0", "o_dout", 0, true}, {"o_dout_1", "o_dout", 1, true}};
    for (size_t i = 0; i < inputs.size(); ++i)
        ports.push_back({"in" + std::to_string(i), inputs[i].first, inputs[i].second, false});
    sim::udm_define_mux_type("iophyadaptwr_mux2to1_2b", ports);
    IO96B_STEPS_BENCH b;
    for (size_t i = 0; i < inputs.size(); ++i)
        IO96B_STEPS_BENCH::route(k_mux2b1, "o_dout_" + std::to_string(i), "in" + std::to_string(i));
    l_run(b);
    return b.value(k_mux2b1, "sel");
}

TEST_F(IO96B_MUXES, TheTwoBitRuleTakesDin1OnlyWhenItsBitOneIsRouted)
{
    // The bit that counts is the input's index on its own bus, not the output it feeds. In the
    // first case i_din1 brings index 1 and wins; in the second it brings index 0 and DIN0 is
    // taken, though i_din1 feeds output 1 both times. With a single bus the select is simply that
    // bus's name in upper case.
    const BUS_CASE cases[] = {
        {"DIN0 bit 0, DIN1 bit 1", {{"i_din0", 0}, {"i_din1", 1}}, "SEL_I_DIN1"},
        {"DIN0 bit 1, DIN1 bit 0", {{"i_din0", 1}, {"i_din1", 0}}, "SEL_I_DIN0"},
        {"one bus", {{"i_din1", 0}, {"i_din1", 1}}, "SEL_I_DIN1"},
        {"one bus, lower case", {{"i_din0", 0}}, "SEL_I_DIN0"},
        {"two buses, none DIN1", {{"i_din0", 0}, {"i_other", 1}}, "SEL_I_DIN0"},
        {"nothing routed", {}, "SEL_UNUSED"},
    };
    for (const BUS_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        sim::udm_mux_reset();
        EXPECT_EQ(l_din_rule(c.inputs), c.sel);
    }
}

// --- The PHY-clock rule ---------------------------------------------------------------------

struct CLOCK_CASE {
    const char* name;
    std::map<std::string, std::string> routes;   // output -> input
    // A clock setting goes to sel_f and the unused value to sel. In every case exactly one of the
    // two is filled, and the empty one must stay unwritten.
    const char* sel_f;
    const char* sel;
};

TEST_F(IO96B_MUXES, ThePhyClockRuleTakesTheFullRateClockElseTheSyncClock)
{
    // Here the rule reads the port names themselves, so port and bus are named alike. phy_clka_alt
    // exists to give a second input whose first eight characters equal phy_clka.
    const std::vector<sim::udm_mux_port> ports = {
        {"phy_clka", "phy_clka", 0, false},         {"phy_clkb", "phy_clkb", 0, false},
        {"i_mipi_fclk", "i_mipi_fclk", 0, false},   {"phy_clka_alt", "phy_clka_alt", 0, false},
        {"o_phy_clk_fr", "o_phy_clk_fr", 0, true}, {"o_phy_clk_sync", "o_phy_clk_sync", 0, true},
        {"o_pclk_to_core", "o_pclk_to_core", 0, true}};
    // The value has two parts. The full-rate or sync clock gives PHYCLKA or PHYCLKB; the core
    // output adds _MIPICLK when fed by i_mipi_fclk and _PCLK otherwise, also when unrouted. So
    // phy_clkb on sync alone gives PHYCLKB_PCLK. The MIPI clock to the core without either clock
    // counts as unused.
    const CLOCK_CASE cases[] = {
        {"A with the MIPI clock to the core", {{"o_phy_clk_fr", "phy_clka"}, {"o_pclk_to_core", "i_mipi_fclk"}},
         "PHYCLKA_MIPICLK", ""},
        {"B with the MIPI clock to the core", {{"o_phy_clk_fr", "phy_clkb"}, {"o_pclk_to_core", "i_mipi_fclk"}},
         "PHYCLKB_MIPICLK", ""},
        {"A, the core from A", {{"o_phy_clk_fr", "phy_clka"}, {"o_pclk_to_core", "phy_clka"}}, "PHYCLKA_PCLK", ""},
        {"A on both, names alike in 8 characters", {{"o_phy_clk_fr", "phy_clka"}, {"o_phy_clk_sync", "phy_clka_alt"}},
         "PHYCLKA_PCLK", ""},
        {"sync alone", {{"o_phy_clk_sync", "phy_clkb"}}, "PHYCLKB_PCLK", ""},
        {"neither", {{"o_pclk_to_core", "i_mipi_fclk"}}, "", "SEL_UNUSED"},
        {"nothing", {}, "", "SEL_UNUSED"},
    };
    for (const CLOCK_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        sim::udm_mux_reset();
        sim::udm_define_mux_type("iofbradapt_phy_clk_mux", ports);
        IO96B_STEPS_BENCH b;
        for (const auto& [output, input] : c.routes)
            IO96B_STEPS_BENCH::route(k_phyclk0, output, input);
        l_run(b);
        EXPECT_EQ(b.value(k_phyclk0, "sel_f"), c.sel_f);
        EXPECT_EQ(b.value(k_phyclk0, "sel"), c.sel);
    }
}

TEST_F(IO96B_MUXES, PhyClocksThatDisagreeOrNameNoClockAreInternalErrors)
{
    {
        // The two names differ only in their eighth character, a against b, which is still inside
        // the compared part. The braces end this bench's life before the reset and the second
        // case.
        IO96B_STEPS_BENCH b;
        IO96B_STEPS_BENCH::route(k_phyclk0, "o_phy_clk_fr", "phy_clka");
        IO96B_STEPS_BENCH::route(k_phyclk0, "o_phy_clk_sync", "phy_clkb");
        EXPECT_EQ(l_internal_error_text([&] { l_run(b); }), "!phy_clk_setting.compare(phy_clk_sync_setting)");
    }
    sim::udm_mux_reset();
    {
        IO96B_STEPS_BENCH b;
        // A full-rate clock is routed, so this is not the unused case, but its first eight
        // characters, i_mipi_f, name neither clock A nor clock B. The error's path starts with a
        // slash and leaves out the configuration name.
        IO96B_STEPS_BENCH::route(k_phyclk0, "o_phy_clk_fr", "i_mipi_fclk");
        EXPECT_EQ(l_internal_error_text([&] { l_run(b); }),
                  "Could not find a valid setting on mux function\n\tPath: /x0/xphyadapt_0/xphy_clk_mux\n\t"
                  "Type: iofbradapt_phy_clk_mux");
    }
}

TEST_F(IO96B_MUXES, ASettingIsTheFirstEightCharactersOfTheInputName)
{
    // Covers the edges of the cut: a longer name is shortened to phy_clka, the four characters of
    // clka are returned whole, and an empty input gives an empty setting. An output missing from
    // the map also gives an empty setting, so callers cannot tell it from an empty input.
    const std::map<std::string, std::string> map = {
        {"o_phy_clk_fr", "phy_clka_from_left"}, {"o_phy_clk_sync", "clka"}, {"o_pclk_to_core", ""}};
    EXPECT_EQ(STEPS::get_phy_clk_mux_setting(map, "o_phy_clk_fr"), "phy_clka");
    EXPECT_EQ(STEPS::get_phy_clk_mux_setting(map, "o_phy_clk_sync"), "clka");
    EXPECT_EQ(STEPS::get_phy_clk_mux_setting(map, "o_pclk_to_core"), "");
    EXPECT_EQ(STEPS::get_phy_clk_mux_setting(map, "o_other"), "");
}

} // namespace
