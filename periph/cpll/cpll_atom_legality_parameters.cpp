// The parameter rules of the I/O PLL atom-legality plug-in: M, N and C counters, the VCO,
// reference-clock, counter-output and external-clock frequencies against the limits of the
// device's speed grade, the feedback multiplexers the compensation mode implies, and the host's
// optimal-settings advice.
#include "cpll_atom_legality_rules.h"

#include "cpll_msgs.h"
#include "cpll_util.h"

#include <cdb/cdb_atom_term.h>
#include <cfg/cfg.h>
#include <cga/cdb_atom_dynamic.h>
#include <cga/cga_interface.h>
#include <dev/dev_device.h>
#include <dev/dev_part.h>
#include <fio/fio_path.h>
#include <gen/gen_module.h>
#include <gen/mem_initializer.h>
#include <pll/pll_util.h>

#include <array>
#include <string>

namespace CPLL_ATOM_LEGALITY_RULES {

namespace {

const MEM_INITIALIZER s_mem_initializer("CPLL");

// Frequency limits of one speed grade, as the texts BIG_TIME reads.
struct SPEED_LIMITS {
    int grade;
    const char* vco_max;
    const char* refclk_max;
    const char* counter_max;
    const char* extclk_max;
};

// Rows are found by grade, not by position. A new grade needs its own row, or l_speed_limits ends
// in its internal error.
constexpr SPEED_LIMITS k_speed_limits[] = {
    {12, "1280000000 Hz", "750000000 Hz", "750000000 Hz", "650000000 Hz"},
    {47, "1280000000 Hz", "750000000 Hz", "750000000 Hz", "650000000 Hz"},
    {6, "1434000000 Hz", "900000000 Hz", "900000000 Hz", "720000000 Hz"},
    {1, "1600000000 Hz", "1100000000 Hz", "1100000000 Hz", "800000000 Hz"},
};

constexpr const char* k_vco_min = "600000000 Hz";
// Replaces the grade's VCO maximum while iopll_allow_unverified_vco_frequency is on; the minimum
// still applies.
constexpr const char* k_vco_unverified_max = "2500000000 Hz";
constexpr const char* k_refclk_min = "10000000 Hz";
constexpr const char* k_zero_hz = "0 Hz";

// The limits of the current device's grade; a grade the table lacks is the rule's own internal
// error.
const SPEED_LIMITS& l_speed_limits(const char* invalid_text, int line)
{
    const int grade = l_get_speedgrade();
    for (const SPEED_LIMITS& limits : k_speed_limits)
        if (limits.grade == grade)
            return limits;
    // This call must not return, as there is no row to hand back.
    l_internal_error(invalid_text, line);
}

BIG_TIME l_hz(const char* text)
{
    BIG_TIME t;
    t.set_time(text, true);
    return t;
}

// The time rule over one field, processed without or with an override; the checker's state.
bool l_check_time(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* atom, CGA_TIME_DATA_ENUM field, const char* min,
                  const char* max, const char* override_parameter = nullptr)
{
    CUT_ATOM_TIME_PARAM_VALUE_LEGALITY_RULE rule(field, BIG_TIME::HZ, l_hz(min), l_hz(max));
    // Without an override parameter the host rule's own message is used, as for the external
    // clocks and counter outputs.
    if (override_parameter != nullptr)
        rule.set_override_msg(MSG_CPLL::E::ILLEGAL_IOPLL_PARAMETER(atom->get_string_hpath(), override_parameter));
    rule.process(legality, atom);
    return legality->is_legal();
}

int l_int(const CDB_ATOM_NODE* atom, CGA_INT_DATA_ENUM field)
{
    // A field the call does not set reads as 0, so a counter with neither count set totals 0 and
    // fails its range check unless it is bypassed.
    int value = 0;
    cga_current_interface()->get_int_data(atom, field, &value);
    return value;
}

bool l_bool(const CDB_ATOM_NODE* atom, CGA_BOOL_DATA_ENUM field)
{
    // A flag the call does not set reads as false: not bypassed, not enabled.
    bool value = false;
    cga_current_interface()->get_bool_data(atom, field, &value);
    return value;
}

BIG_TIME l_time(const CDB_ATOM_NODE* atom, CGA_TIME_DATA_ENUM field)
{
    BIG_TIME value;
    cga_current_interface()->get_time_data(atom, field, &value);
    return value;
}

// One output counter: its count fields, bypass, output frequency and enable, and whether its
// frequency limit is checked always or only while no lvds_clk output is used.
struct COUNTER {
    const char* name;
    CGA_INT_DATA_ENUM high;
    CGA_INT_DATA_ENUM low;
    CGA_BOOL_DATA_ENUM bypass;
    CGA_TIME_DATA_ENUM frequency;
    CGA_BOOL_DATA_ENUM enable;
    bool always_check_frequency;
};

// The position is the counter number, because l_check_extclk_frequency indexes this table with the
// source value; keep C0 to C8 in order. C0 to C3 skip the frequency limit while an lvds_clk output
// is connected, and C4 to C8 do not.
constexpr COUNTER k_counters[] = {
    {"C0 counter", CGA_INT_IOPLL_C_CNT_0_HI_DIV, CGA_INT_IOPLL_C_CNT_0_LO_DIV, CGA_BOOL_IOPLL_C_CNT_0_BYPASS_EN,
     CGA_TIME_OUTPUT_CLOCK_FREQUENCY_0, CGA_BOOL_IOPLL_C0_OUT_EN, false},
    {"C1 counter", CGA_INT_IOPLL_C_CNT_1_HI_DIV, CGA_INT_IOPLL_C_CNT_1_LO_DIV, CGA_BOOL_IOPLL_C_CNT_1_BYPASS_EN,
     CGA_TIME_OUTPUT_CLOCK_FREQUENCY_1, CGA_BOOL_IOPLL_C1_OUT_EN, false},
    {"C2 counter", CGA_INT_IOPLL_C_CNT_2_HI_DIV, CGA_INT_IOPLL_C_CNT_2_LO_DIV, CGA_BOOL_IOPLL_C_CNT_2_BYPASS_EN,
     CGA_TIME_OUTPUT_CLOCK_FREQUENCY_2, CGA_BOOL_IOPLL_C2_OUT_EN, false},
    {"C3 counter", CGA_INT_IOPLL_C_CNT_3_HI_DIV, CGA_INT_IOPLL_C_CNT_3_LO_DIV, CGA_BOOL_IOPLL_C_CNT_3_BYPASS_EN,
     CGA_TIME_OUTPUT_CLOCK_FREQUENCY_3, CGA_BOOL_IOPLL_C3_OUT_EN, false},
    {"C4 counter", CGA_INT_IOPLL_C_CNT_4_HI_DIV, CGA_INT_IOPLL_C_CNT_4_LO_DIV, CGA_BOOL_IOPLL_C_CNT_4_BYPASS_EN,
     CGA_TIME_OUTPUT_CLOCK_FREQUENCY_4, CGA_BOOL_IOPLL_C4_OUT_EN, true},
    {"C5 counter", CGA_INT_IOPLL_C_CNT_5_HI_DIV, CGA_INT_IOPLL_C_CNT_5_LO_DIV, CGA_BOOL_IOPLL_C_CNT_5_BYPASS_EN,
     CGA_TIME_OUTPUT_CLOCK_FREQUENCY_5, CGA_BOOL_IOPLL_C5_OUT_EN, true},
    {"C6 counter", CGA_INT_IOPLL_C_CNT_6_HI_DIV, CGA_INT_IOPLL_C_CNT_6_LO_DIV, CGA_BOOL_IOPLL_C_CNT_6_BYPASS_EN,
     CGA_TIME_OUTPUT_CLOCK_FREQUENCY_6, CGA_BOOL_IOPLL_C6_OUT_EN, true},
    {"C7 counter", CGA_INT_IOPLL_C_CNT_7_HI_DIV, CGA_INT_IOPLL_C_CNT_7_LO_DIV, CGA_BOOL_IOPLL_C_CNT_7_BYPASS_EN,
     CGA_TIME_OUTPUT_CLOCK_FREQUENCY_7, CGA_BOOL_IOPLL_C7_OUT_EN, true},
    {"C8 counter", CGA_INT_IOPLL_C_CNT_8_HI_DIV, CGA_INT_IOPLL_C_CNT_8_LO_DIV, CGA_BOOL_IOPLL_C_CNT_8_BYPASS_EN,
     CGA_TIME_OUTPUT_CLOCK_FREQUENCY_8, CGA_BOOL_IOPLL_C8_OUT_EN, true},
};

void l_require_solvany(const CDB_ATOM_NODE* atom, int line)
{
    if (atom->get_atom_type() != CDB_ATOM_SOLVANY_IOPLL_ENUM)
        l_internal_error("atom->get_atom_type() == CDB_ATOM_SOLVANY_IOPLL_ENUM", line);
}

} // namespace

// Only posts the message. The checker is not told, so a caller must carry the failure in its own
// return value.
void l_send_parameter_setting_error(const std::string& path, const std::string& parameter)
{
    l_post(MSG_CPLL::E::ILLEGAL_IOPLL_PARAMETER(path, parameter));
}

// High 3 and low 2 divide by 5; a bypassed counter divides by 1 whatever its counts hold.
int l_get_counter_total(int high, int low, bool bypass)
{
    return bypass ? 1 : high + low;
}

int l_get_speedgrade()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        l_internal_error("DMGR_UTILITY::get_current_device()", __LINE__);
    const DEV_PART_ENUM part = device->get_basic_info()->get_part_enum();
    // The generic part is given grade 1 without a lookup, which is the row with the highest limits
    // in k_speed_limits.
    if (part == DEV_PART_GENERIC)
        return 1;
    return DEV_PART_MANAGER().get_marketing_speed_of(part, 1);
}

// Checks the VCO, the reference clock and both external clocks against the limits of the current
// speed grade.
bool l_check_solvany_frequency_legality(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* atom)
{
    l_require_solvany(atom, 1167);
    const SPEED_LIMITS& limits = l_speed_limits("Invalid device speedgrade", 1182);
    const char* vco_max = cfg_is_on("iopll_allow_unverified_vco_frequency") ? k_vco_unverified_max : limits.vco_max;

    // The answer is dropped here; r below is the checker's state after both rules have run.
    l_check_time(legality, atom, CGA_TIME_VCO_FREQUENCY, k_vco_min, vco_max, "vco_frequency");
    const bool r = l_check_time(legality, atom, CGA_TIME_REFERENCE_CLOCK_FREQUENCY, k_refclk_min, limits.refclk_max,
                                "reference_clock_frequency");
    // Both calls are made before their answers are combined, so a failure on the first external
    // clock does not hide one on the second.
    const bool extclk0 = l_check_extclk_frequency(legality, CGA_ENUM_IOPLL_EXTCLK_CNT_SRC_0, CGA_BOOL_IOPLL_EXTCLK_0_EN, atom);
    const bool extclk1 = l_check_extclk_frequency(legality, CGA_ENUM_IOPLL_EXTCLK_CNT_SRC_1, CGA_BOOL_IOPLL_EXTCLK_1_EN, atom);
    return r && extclk0 && extclk1;
}

bool l_check_extclk_frequency(CUT_ATOM_LEGALITY* legality, CGA_ENUM_DATA_ENUM source_field,
                              CGA_BOOL_DATA_ENUM enable_field, CDB_ATOM_NODE* atom)
{
    // A disabled external clock adds no check of its own and hands back the checker's present
    // state.
    if (!l_bool(atom, enable_field))
        return legality->is_legal();
    const int s = l_enum_value<CDB_IOPLL_EXTCLK_CNT_SRC_ENUM>(atom, source_field);
    // Only counters 0 to 8 feed an external clock; other values (the invalid source among them)
    // name no counter whose frequency could be checked.
    if (s >= 9 || s < 0)
        return true;
    const SPEED_LIMITS& limits = l_speed_limits("Invalid part speed grade in IOPLL legality check.", 1418);
    // The clock runs at its source counter's frequency: s = 3 checks output clock frequency 3
    // against the external-clock maximum, which is lower than the counter maximum in every grade.
    return l_check_time(legality, atom, k_counters[s].frequency, k_zero_hz, limits.extclk_max);
}

// Checks the M and N totals first and then the nine output counters, going on after a failure so
// that one run reports every bad counter.
bool l_check_solvany_counter_legality(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* atom)
{
    l_require_solvany(atom, 1055);
    const std::string path = atom->get_string_hpath();
    const int feedback = l_enum_value<CDB_IOPLL_FEEDBACK_ENUM>(atom, CGA_ENUM_IOPLL_FEEDBACK);
    const BIG_TIME vco = l_time(atom, CGA_TIME_VCO_FREQUENCY);

    int m = l_bool(atom, CGA_BOOL_IOPLL_M_CNT_BYPASS_EN)
                ? 1
                : l_int(atom, CGA_INT_IOPLL_M_CNT_HI_DIV) + l_int(atom, CGA_INT_IOPLL_M_CNT_LO_DIV);
    // For these two feedback values M comes from the separate feedback count, which overrides both
    // the bypass and the high and low counts.
    if (feedback == 7 || feedback == 8)
        m = l_int(atom, CGA_INT_IOPLL_FB_M_CNT);
    const int n = l_bool(atom, CGA_BOOL_IOPLL_N_CNT_BYPASS_EN)
                      ? 1
                      : l_int(atom, CGA_INT_IOPLL_N_CNT_HI_DIV) + l_int(atom, CGA_INT_IOPLL_N_CNT_LO_DIV);

    bool result = true;
    // Both ends are legal. A bypassed M counts as 1 and is refused unless the feedback count has
    // replaced it.
    if (m < 4 || m > 160) {
        l_send_parameter_setting_error(path, "M Counter");
        result = false;
    }
    // Unlike M, a bypassed N is legal, since its total of 1 is the lower end of the range.
    if (n < 1 || n > 110) {
        l_send_parameter_setting_error(path, "N Counter");
        result = false;
    }

    // One connected lvds_clk output, index 0 or 1, is enough to lift the frequency limit from C0
    // to C3.
    const bool lvds_clk_used = cdb_is_connected(atom->get_output_term_by_type(DB_OPORT_IOPLL_LVDS_CLK, 0), CDB_TRAVERSE_HIERARCHY) ||
                               cdb_is_connected(atom->get_output_term_by_type(DB_OPORT_IOPLL_LVDS_CLK, 1), CDB_TRAVERSE_HIERARCHY);
    // The call stands to the left of &&, so it runs for each counter even when result is already
    // false.
    for (const COUNTER& c : k_counters)
        result = l_check_c_counter(legality, 1, 510, c.high, c.low, c.bypass, c.frequency, c.enable, c.name, vco, atom,
                                   c.always_check_frequency || !lvds_clk_used) &&
                 result;
    return result;
}

// Tests run from cheap to specific: the divider total, then whether the counter is enabled, then
// whether its frequency fits the VCO, and last the speed-grade limit.
bool l_check_c_counter(CUT_ATOM_LEGALITY* legality, int min, int max, CGA_INT_DATA_ENUM high_field,
                       CGA_INT_DATA_ENUM low_field, CGA_BOOL_DATA_ENUM bypass_field, CGA_TIME_DATA_ENUM frequency_field,
                       CGA_BOOL_DATA_ENUM enable_field, const std::string& name, BIG_TIME vco, CDB_ATOM_NODE* atom,
                       bool check_frequency)
{
    const int total = l_get_counter_total(l_int(atom, high_field), l_int(atom, low_field), l_bool(atom, bypass_field));
    // The total is checked even for a disabled counter; the frequency tests below are only for
    // enabled ones.
    if (total < min || total > max) {
        l_send_parameter_setting_error(atom->get_string_hpath(), name);
        return false;
    }
    if (!l_bool(atom, enable_field))
        return legality->is_legal();

    // Signed and wide: a frequency below the 1 MHz tolerance must not wrap, and a frequency times
    // a counter total must not overflow.
    const __int128 f = l_time(atom, frequency_field).get_value();
    const __int128 v = vco.get_value();
    constexpr __int128 tolerance = 1000000;
    // Tests that frequency times total matches the VCO, with 1 MHz of slack on both frequencies.
    // At 100 MHz and total 10 the VCO may lie from 989 to 1011 MHz: 1011 passes as 1010 <= 1010,
    // while 1020 fails as 1019 > 1010.
    if (!((f - tolerance) * total <= v + tolerance && v - tolerance <= (f + tolerance) * total)) {
        l_send_parameter_setting_error(atom->get_string_hpath(), name);
        return false;
    }
    // The match with the VCO has been checked by now; only the speed-grade limit is skipped.
    if (!check_frequency)
        return legality->is_legal();
    const SPEED_LIMITS& limits = l_speed_limits("Invalid part speed grade in IOPLL legality checks", 1343);
    return l_check_time(legality, atom, frequency_field, k_zero_hz, limits.counter_max);
}

// Derives the setting each feedback multiplexer must have from the feedback mode and compares it
// with the stored one.
bool l_check_solvany_compensation_legality(CUT_ATOM_LEGALITY*, CDB_ATOM_NODE* atom)
{
    l_require_solvany(atom, 1226);
    const int feedback = l_enum_value<CDB_IOPLL_FEEDBACK_ENUM>(atom, CGA_ENUM_IOPLL_FEEDBACK);
    const int mux1 = l_enum_value<CDB_IOPLL_FBCLK_MUX_1_ENUM>(atom, CGA_ENUM_PLL_FBCLK_MUX_1);
    const int mux2 = l_enum_value<CDB_IOPLL_FBCLK_MUX_2_ENUM>(atom, CGA_ENUM_PLL_FBCLK_MUX_2);

    // Mode 4 expects 2 on the first multiplexer, modes 2 and 3 expect 1, and the rest 0. The
    // second expects 1 for modes 5 to 8, so mode 7 needs 0 and 1.
    const int expected1 = feedback == 4 ? 2 : (feedback == 2 || feedback == 3) ? 1 : 0;
    const int expected2 = feedback >= 5 && feedback <= 8 ? 1 : 0;
    bool result = true;
    // The multiplexers are compared separately, so an atom with both wrong gets two messages.
    if (mux1 != expected1) {
        l_send_parameter_setting_error(atom->get_string_hpath(), "pll_fbclk_mux_1");
        result = false;
    }
    if (mux2 != expected2) {
        l_send_parameter_setting_error(atom->get_string_hpath(), "pll_fbclk_mux_2");
        result = false;
    }
    return result;
}

void l_check_optimal_pll_params(const CDB_ATOM_DYNAMIC* atom)
{
    // The advice is requested only when the module's base file name contains the program name
    // looked up below; otherwise the call does nothing. It never affects legality, as no result is
    // returned.
    const std::string base = FIO_PATH(gen_get_module_filename()).base();
    if (base.find(fstr_get_exe_name(67)) != std::string::npos)
        PLL_UTIL::are_settings_optimal(atom);
}

} // namespace CPLL_ATOM_LEGALITY_RULES
