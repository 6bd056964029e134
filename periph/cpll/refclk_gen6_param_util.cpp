// The clock-tree settings of reference-clock networks: the steps of find_refclk_params, the fixed
// tables of balanced networks of one to eight tiles, the text form of a record and the dump file.
#include "refclk_gen6_param_util.h"

#include "cpll_msgs.h"
#include "cpll_util.h"
#include "kestavon_fmt.h"

#include <cga/cga_param_enums.h>
#include <gen/mem_initializer.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

namespace {

const MEM_INITIALIZER s_mem_initializer("CPLL");

constexpr const char* k_source = "periph/cpll/refclk_gen6_param_util";

// Marked noreturn because callers go straight on to index records or use values the failed test
// was guarding, so cpll_internal_error must not come back. The line is passed in by the caller,
// since __LINE__ taken here would name this helper for every failure.
[[noreturn]] void l_internal_error(const std::string& text, int line)
{
    cpll_internal_error(text.c_str(), k_source, line);
}

// Each instantiation ties one enumeration to the same int to const char* signature, so
// k_refclk_param_fields can hold all of them in one function pointer column. The translator's
// result is passed on unchanged, and operator<< copes with a null one.
template <typename E>
const char* l_value_name(int value)
{
    return ztl_get_translator<E>().to_string(static_cast<E>(value));
}

using PARAM_VEC = REFCLK_INPUT_GEN6_PARAM_UTIL::PARAM_VEC;
using MEMBER = int32_t REFCLK_PARAM::*;

// The tnum and location enumerations hold the values 0 to 11.
constexpr int k_tile_table_size = 12;

// Both ends count: tiles 3 to 5 give 3 records. With start <= end, which initialize_param_vec
// enforces, the result is at least 1.
int l_num_tiles(int start, int end) { return end - start + 1; }

// The driver's position in the records: the plain difference where it is not negative; a cascade
// network may carry driver index 0 below its start, and then the index itself stands.
int l_driver_pos(int start, int driver) { return driver - start >= 0 ? driver - start : driver; }

// The text stays a plain pointer until the test fails, so a passing check builds no string.
void l_check_size(bool ok, const char* text, int line)
{
    if (!ok)
        l_internal_error(text, line);
}

// ---- Balanced networks of one to eight tiles ----

struct SETTING {
    // A pointer to member lets the tables below be pure data: l_apply writes any int32_t field of
    // REFCLK_PARAM through it without a branch per field.
    MEMBER member;
    int32_t value;
};
// A row names its record by position in the vector, counted from 0 at the start tile, and not by
// tile index.
struct TABLE_ROW {
    int record;
    std::vector<SETTING> settings;
};

// Shortens the table entries; the field name is checked by the compiler because it becomes a
// pointer to member. The name is undefined again after the last table, so it cannot leak into
// later code.
#define S(field, value) SETTING{&REFCLK_PARAM::field, value}

// Row k of table n: the settings of record k of an n-tile network; every other setting stays.
const std::vector<TABLE_ROW> k_balanced_tables[9] = {
    {},
    {{0, {S(pllin_msel, 2)}}},
    {{0, {S(pllin_msel, 1)}}, {1, {S(pllin_msel, 3)}}},
    {{0, {S(pllin_msel, 0)}}, {1, {S(pllin_msel, 1)}}, {2, {S(pllin_msel, 3)}}},
    {
        {0, {S(pllin_msel, 0)}},
        {1, {S(pllin_msel, 1), S(refclk0in_msel, 0), S(refclk1_muxin_en, 1), S(refclk1_tp_dwnen, 1)}},
        {2, {S(pllin_msel, 1), S(refclk0in_msel, 0), S(refclk1_btm_upen, 1)}},
        {3, {S(pllin_msel, 3)}},
    },
    {
        {0, {S(pllin_msel, 1), S(refclk0in_msel, 0), S(refclk1_tp_dwnen, 1)}},
        {1, {S(pllin_msel, 3), S(refclk1_muxin_en, 1), S(refclk1_tp_dwnen, 1), S(refclk1_btm_dwnen, 1)}},
        {2, {S(pllin_msel, 0), S(refclk1_tp_upen, 1), S(refclk1_btm_upen, 1)}},
        {3, {S(pllin_msel, 1), S(refclk0in_msel, 0), S(refclk1_btm_upen, 1)}},
        {4, {S(pllin_msel, 3)}},
    },
    {
        {0, {S(pllin_msel, 0)}},
        {1, {S(pllin_msel, 1), S(refclk0in_msel, 0), S(refclk1_tp_dwnen, 1)}},
        {2, {S(pllin_msel, 3), S(refclk1_muxin_en, 1), S(refclk1_tp_dwnen, 1), S(refclk1_btm_dwnen, 1)}},
        {3, {S(pllin_msel, 0), S(refclk1_tp_upen, 1), S(refclk1_btm_upen, 1)}},
        {4, {S(pllin_msel, 1), S(refclk0in_msel, 0), S(refclk1_btm_upen, 1)}},
        {5, {S(pllin_msel, 3)}},
    },
    {
        {0, {S(pllin_msel, 1), S(refclk0in_msel, 0), S(refclk1in_msel, 0), S(refclk1_muxin_en, 1),
             S(refclk1_tp_dwnen, 1)}},
        {1, {S(pllin_msel, 1), S(refclk0in_msel, 0), S(refclk1_btm_upen, 1), S(refclk2_tp_dwnen, 1),
             S(refclk2_btm_dwnen, 1)}},
        {2, {S(pllin_msel, 3), S(refclk2_tp_dwnen, 1), S(refclk2_btm_dwnen, 1), S(ref3to2_en, 1)}},
        {3, {S(pllin_msel, 0), S(refclk2_tp_upen, 1), S(refclk2_btm_upen, 1)}},
        {4, {S(pllin_msel, 1), S(refclk0in_msel, 0), S(refclk1in_msel, 0), S(refclk1_muxin_en, 1),
             S(refclk1_tp_dwnen, 1), S(refclk2_tp_upen, 1), S(refclk2_btm_upen, 1)}},
        {5, {S(pllin_msel, 1), S(refclk0in_msel, 0), S(refclk1_btm_upen, 1)}},
        {6, {S(pllin_msel, 3)}},
    },
    {
        {0, {S(pllin_msel, 0)}},
        {1, {S(pllin_msel, 1), S(refclk0in_msel, 0), S(refclk1in_msel, 0), S(refclk1_muxin_en, 1),
             S(refclk1_tp_dwnen, 1)}},
        {2, {S(pllin_msel, 1), S(refclk0in_msel, 0), S(refclk1_btm_upen, 1), S(refclk2_tp_dwnen, 1),
             S(refclk2_btm_dwnen, 1)}},
        {3, {S(pllin_msel, 3), S(refclk2_tp_dwnen, 1), S(refclk2_btm_dwnen, 1), S(ref3to2_en, 1)}},
        {4, {S(pllin_msel, 0), S(refclk2_tp_upen, 1), S(refclk2_btm_upen, 1)}},
        {5, {S(pllin_msel, 1), S(refclk0in_msel, 0), S(refclk1in_msel, 0), S(refclk1_muxin_en, 1),
             S(refclk1_tp_dwnen, 1), S(refclk2_tp_upen, 1), S(refclk2_btm_upen, 1)}},
        {6, {S(pllin_msel, 1), S(refclk0in_msel, 0), S(refclk1_btm_upen, 1)}},
        {7, {S(pllin_msel, 3)}},
    },
};

// ---- PLL cascading: the three groups of settings of lines 3 and 1 ----

const std::vector<SETTING> k_down_last = {S(refclk_3_up_n, 0), S(refclk3_btm_dwnen, 1), S(refclk3_btm_upen, 0),
                                          S(refclk3_muxin_en, 1), S(refclk3_tp_dwnen, 0), S(refclk3_tp_upen, 0),
                                          S(refclk3in_msel, 1)};
const std::vector<SETTING> k_down_middle = {S(refclk_3_up_n, 1), S(refclk3_btm_dwnen, 1), S(refclk3_btm_upen, 0),
                                            S(refclk3_muxin_en, 0), S(refclk3_tp_dwnen, 1), S(refclk3_tp_upen, 0),
                                            S(refclk3in_msel, 0)};
const std::vector<SETTING> k_down_first = {S(refclk_3_up_n, 1),    S(refclk3_btm_dwnen, 0), S(refclk3_btm_upen, 0),
                                           S(refclk3_muxin_en, 1), S(refclk3_tp_dwnen, 0),  S(refclk3_tp_upen, 0),
                                           S(refclk3in_msel, 0),   S(refclk1in_msel, 1),    S(refclk1_tp_dwnen, 1),
                                           S(refclk1_muxin_en, 1), S(refclk0in_msel, 0),    S(pllin_msel, 2)};
// The upward run begins in record 0: only the top enable is 1, with no bottom input, and the mux
// input is on. That top enable also stops the contention step from clearing refclk_3_up_n.
const std::vector<SETTING> k_up_first = {S(refclk_3_up_n, 1),    S(refclk3_btm_dwnen, 0), S(refclk3_btm_upen, 0),
                                         S(refclk3_muxin_en, 1), S(refclk3_tp_dwnen, 0),  S(refclk3_tp_upen, 1),
                                         S(refclk3in_msel, 1)};
const std::vector<SETTING> k_up_middle = {S(refclk_3_up_n, 1),    S(refclk3_btm_dwnen, 0), S(refclk3_btm_upen, 1),
                                          S(refclk3_muxin_en, 0), S(refclk3_tp_dwnen, 0),  S(refclk3_tp_upen, 1),
                                          S(refclk3in_msel, 0)};
const std::vector<SETTING> k_up_last = {
    S(refclk_3_up_n, 1),   S(refclk3_btm_dwnen, 0), S(refclk3_btm_upen, 1), S(refclk3_muxin_en, 0),
    S(refclk3_tp_dwnen, 0), S(refclk3_tp_upen, 1),  S(refclk3in_msel, 0),   S(refclk1in_msel, 1),
    S(refclk1_tp_upen, 0),  S(refclk1_tp_dwnen, 1), S(refclk1_muxin_en, 1), S(refclk1_btm_upen, 0),
    S(refclk1_btm_dwnen, 0), S(refclk0in_msel, 0),  S(pllin_msel, 2)};

#undef S

// Writes only the fields that are listed, so whatever an earlier step set in the others survives.
// If two groups are applied to one record, the later one wins field by field.
void l_apply(REFCLK_PARAM& record, const std::vector<SETTING>& settings)
{
    for (const SETTING& s : settings)
        record.*(s.member) = s.value;
}

// n is both the size demanded of the vector and the table index, so it must lie in 0 to 8. The
// size test also keeps row.record in range, because table n names no record above n - 1. The line
// is that of the calling wrapper, which tells the sizes apart in an error.
void l_apply_table(PARAM_VEC& param_vec, size_t n, int line)
{
    if (param_vec.size() != n)
        l_internal_error("param_vec.size() == " + std::to_string(n), line);
    for (const TABLE_ROW& row : k_balanced_tables[n])
        l_apply(param_vec[size_t(row.record)], row.settings);
}

} // namespace

// The row order is the order in which operator<< prints the settings. Name, member and enumeration
// must agree within a row, as nothing else ties them together. If the count is raised without
// adding a row, the last entry is zero-filled and printing would call a null value_name.
const REFCLK_PARAM_FIELD k_refclk_param_fields[k_refclk_param_count] = {
    {"pllin_msel", &REFCLK_PARAM::pllin_msel, &l_value_name<CDB_IO_REF_CLKTREE_A_RBREFCLK_PLLIN_MSEL_ENUM>},
    {"refclk0in_msel", &REFCLK_PARAM::refclk0in_msel, &l_value_name<CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK0IN_MSEL_ENUM>},
    {"refclk1in_msel", &REFCLK_PARAM::refclk1in_msel, &l_value_name<CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK1IN_MSEL_ENUM>},
    {"refclk2in_msel", &REFCLK_PARAM::refclk2in_msel, &l_value_name<CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK2IN_MSEL_ENUM>},
    {"refclk3in_msel", &REFCLK_PARAM::refclk3in_msel, &l_value_name<CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK3IN_MSEL_ENUM>},
    {"refclk1_muxin_en", &REFCLK_PARAM::refclk1_muxin_en, &l_value_name<CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK1_MUXIN_EN_ENUM>},
    {"refclk2_muxin_en", &REFCLK_PARAM::refclk2_muxin_en, &l_value_name<CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK2_MUXIN_EN_ENUM>},
    {"refclk3_muxin_en", &REFCLK_PARAM::refclk3_muxin_en, &l_value_name<CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK3_MUXIN_EN_ENUM>},
    {"refclk1_tp_upen", &REFCLK_PARAM::refclk1_tp_upen, &l_value_name<CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK1_TP_UPEN_ENUM>},
    {"refclk1_tp_dwnen", &REFCLK_PARAM::refclk1_tp_dwnen, &l_value_name<CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK1_TP_DWNEN_ENUM>},
    {"refclk1_btm_upen", &REFCLK_PARAM::refclk1_btm_upen, &l_value_name<CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK1_BTM_UPEN_ENUM>},
    {"refclk1_btm_dwnen", &REFCLK_PARAM::refclk1_btm_dwnen, &l_value_name<CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK1_BTM_DWNEN_ENUM>},
    {"refclk2_tp_upen", &REFCLK_PARAM::refclk2_tp_upen, &l_value_name<CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK2_TP_UPEN_ENUM>},
    {"refclk2_tp_dwnen", &REFCLK_PARAM::refclk2_tp_dwnen, &l_value_name<CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK2_TP_DWNEN_ENUM>},
    {"refclk2_btm_upen", &REFCLK_PARAM::refclk2_btm_upen, &l_value_name<CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK2_BTM_UPEN_ENUM>},
    {"refclk2_btm_dwnen", &REFCLK_PARAM::refclk2_btm_dwnen, &l_value_name<CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK2_BTM_DWNEN_ENUM>},
    {"refclk3_tp_upen", &REFCLK_PARAM::refclk3_tp_upen, &l_value_name<CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK3_TP_UPEN_ENUM>},
    {"refclk3_tp_dwnen", &REFCLK_PARAM::refclk3_tp_dwnen, &l_value_name<CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK3_TP_DWNEN_ENUM>},
    {"refclk3_btm_upen", &REFCLK_PARAM::refclk3_btm_upen, &l_value_name<CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK3_BTM_UPEN_ENUM>},
    {"refclk3_btm_dwnen", &REFCLK_PARAM::refclk3_btm_dwnen, &l_value_name<CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK3_BTM_DWNEN_ENUM>},
    {"ref2to3_en", &REFCLK_PARAM::ref2to3_en, &l_value_name<CDB_IO_REF_CLKTREE_A_RBREFCLK_REF2TO3_EN_ENUM>},
    {"ref3to2_en", &REFCLK_PARAM::ref3to2_en, &l_value_name<CDB_IO_REF_CLKTREE_A_RBREFCLK_REF3TO2_EN_ENUM>},
    {"clkpin_select", &REFCLK_PARAM::clkpin_select, &l_value_name<CDB_IO_REF_CLKTREE_A_RBREFCLK_CLKPIN_SELECT_ENUM>},
    {"refclk_2_up_n", &REFCLK_PARAM::refclk_2_up_n, &l_value_name<CDB_IO_REF_CLKTREE_A_RBREFCLK_2_UP_N_ENUM>},
    {"refclk_3_up_n", &REFCLK_PARAM::refclk_3_up_n, &l_value_name<CDB_IO_REF_CLKTREE_A_RBREFCLK_3_UP_N_ENUM>},
    {"tnum", &REFCLK_PARAM::tnum, &l_value_name<CDB_IO_REF_CLKTREE_A_TNUM_ENUM>},
    {"location", &REFCLK_PARAM::location, &l_value_name<CDB_IO_REF_CLKTREE_A_LOCATION_ENUM>},
    {"refclk1_dwn", &REFCLK_PARAM::refclk1_dwn, &l_value_name<CDB_IO_REF_CLKTREE_A_REFCLK1_DWN_ENUM>},
    {"refclk2_dwn", &REFCLK_PARAM::refclk2_dwn, &l_value_name<CDB_IO_REF_CLKTREE_A_REFCLK2_DWN_ENUM>},
    {"refclk3_dwn", &REFCLK_PARAM::refclk3_dwn, &l_value_name<CDB_IO_REF_CLKTREE_A_REFCLK3_DWN_ENUM>},
};

// Writes one line per row of k_refclk_param_fields, each with the same lead. The lead needs both
// prefix and suffix; if either is null, both are ignored. Index 3 with prefix "t[" and suffix "]."
// gives lines starting t[3].pllin_msel, and without them Tile 3: pllin_msel.
std::ostream& operator<<(std::ostream& out, const REFCLK_PARAM& param)
{
    const std::string lead = param.prefix != nullptr && param.suffix != nullptr
                                 ? KESTAVON::fmt_sprintf("%s%d%s", param.prefix, param.index, param.suffix)
                                 : KESTAVON::fmt_sprintf("Tile %d: ", param.index);
    for (const REFCLK_PARAM_FIELD& field : k_refclk_param_fields) {
        // A value without a name prints as an empty string, since streaming a null char pointer is
        // undefined.
        const char* name = field.value_name(param.*(field.member));
        out << lead << field.name << " = \"" << (name != nullptr ? name : "") << "\";" << std::endl;
    }
    // An empty line closes the record.
    out << std::endl;
    return out;
}

// ---- The computation ----

void REFCLK_INPUT_GEN6_PARAM_UTIL::find_refclk_params(int start_tile_index, int end_tile_index, int driver_tile_index,
                                                      int pad, REFCLK_TYPE type, bool upstream_at_start,
                                                      PARAM_VEC& param_vec, const char* prefix,
                                                      const char* suffix) const
{
    // Comes first because it empties param_vec and sizes it to the tile range, and the steps below
    // check or rely on that size. Anything the caller had in the vector is lost.
    initialize_param_vec(start_tile_index, end_tile_index, driver_tile_index, param_vec, prefix, suffix);
    switch (type) {
    case REFCLK_TYPE_EMIF_BALANCED:
        set_params_for_input_to_starting_point_route(start_tile_index, end_tile_index, driver_tile_index, param_vec);
        set_params_for_balanced_network(start_tile_index, end_tile_index, driver_tile_index, param_vec);
        // Must follow the route and the tables: it derives the dwn flags, mux inputs and pull-ups
        // from the enables they wrote, then checks the outcome.
        set_params_for_contention_wkpullup_rules(start_tile_index, end_tile_index, driver_tile_index, param_vec);
        set_params_for_clkpin_select(start_tile_index, driver_tile_index, pad, param_vec);
        break;
    case REFCLK_TYPE_PLL_CASCADING: {
        // Start 4 and driver 0 give position 0, while start 4 and driver 6 give position 2. The
        // fallback to the plain index can still point past the end: start 8, end 9 and driver 5
        // give 5 with two records.
        const int d = l_driver_pos(start_tile_index, driver_tile_index);
        // A driver outside the records has no record to write; the records must not be left.
        if (d < 0 || d >= int(param_vec.size()))
            l_internal_error("(driver_pos >= 0) && (driver_pos < (int)param_vec.size())", __LINE__);
        // The pad is not looked at in a cascade network; the select is fixed at 0.
        param_vec[size_t(d)].clkpin_select = 0;
        set_params_for_pll_cascading(start_tile_index, end_tile_index, driver_tile_index, upstream_at_start,
                                     param_vec);
        set_params_for_contention_wkpullup_rules(start_tile_index, end_tile_index, driver_tile_index, param_vec);
        break;
    }
    // Reached for a value outside the two handled types, after the records have already been set
    // up.
    default:
        l_internal_error("Invalid REFCLK_TYPE", __LINE__);
    }
}

void REFCLK_INPUT_GEN6_PARAM_UTIL::initialize_param_vec(int start_tile_index, int end_tile_index,
                                                        int driver_tile_index, PARAM_VEC& param_vec,
                                                        const char* prefix, const char* suffix) const
{
    // The driver may lie below the start here and is only held to the end of the range. The later
    // steps decide whether its position is usable.
    if (!((start_tile_index >= 0) && (end_tile_index >= 0) && (driver_tile_index >= 0)))
        l_internal_error("(start_tile_index>=0) && (end_tile_index>=0) && (driver_tile_index>=0)", __LINE__);
    if (!(start_tile_index <= end_tile_index))
        l_internal_error("start_tile_index <= end_tile_index", __LINE__);
    if (!(driver_tile_index <= end_tile_index))
        l_internal_error(KESTAVON::fmt_sprintf("start: %d, end: %d, driver: %d", start_tile_index, end_tile_index,
                                               driver_tile_index),
                         __LINE__);
    param_vec.clear();
    for (int t = start_tile_index; t <= end_tile_index; ++t) {
        // Settings not assigned below keep the values a new REFCLK_PARAM starts with, and the
        // later steps change only some of them.
        REFCLK_PARAM record;
        record.index = t;
        // Only the pointers are kept, so the caller's strings must live as long as the records are
        // printed.
        record.prefix = prefix;
        record.suffix = suffix;
        param_vec.push_back(record);
    }
}

void REFCLK_INPUT_GEN6_PARAM_UTIL::set_params_for_input_to_starting_point_route(int start_tile_index,
                                                                                int end_tile_index,
                                                                                int driver_tile_index,
                                                                                PARAM_VEC& param_vec) const
{
    const int num_tiles = l_num_tiles(start_tile_index, end_tile_index);
    l_check_size(num_tiles == (int)param_vec.size(), "num_tiles == (int)param_vec.size()", __LINE__);
    const int d = l_driver_pos(start_tile_index, driver_tile_index);
    // A driver outside the network would be written outside the records.
    if (!((d >= 0) && (d < num_tiles)))
        l_internal_error("(driver_pos >= 0) && (driver_pos < num_tiles)", __LINE__);
    // Indexed by the number of tiles; entry 0 is a filler, as a network has at least one tile. The
    // tables for 3, 6 and 8 tiles are those for 2, 5 and 7 with one extra record in front, which
    // is why the starting point moves up by one there.
    static constexpr int k_start_of[9] = {-1, 0, 0, 1, 1, 1, 2, 2, 3};
    const int n = num_tiles;
    const int s = n <= 8 ? k_start_of[n] : -1;
    auto rec = [&](int k) -> REFCLK_PARAM& { return param_vec[size_t(k)]; };
    // The driver only sends upwards; each record above it, up to and including the start, takes
    // the clock at the bottom and passes it on at the top. With 8 tiles, start 3 and driver 1,
    // record 1 gets the top enable and records 2 and 3 get both.
    auto route_up = [&] {
        rec(d).refclk3_tp_upen = 1;
        for (int k = d + 1; k <= s; ++k) {
            rec(k).refclk3_tp_upen = 1;
            rec(k).refclk3_btm_upen = 1;
        }
    };
    // The target record itself is not written, unlike in route_up. With 8 tiles, start 3 and
    // driver 6, record 6 gets the bottom enable and records 5 and 4 get both. Record 3 learns of
    // the incoming clock later, when the contention step reads record 4 and sets refclk3_dwn.
    auto route_down = [&](int to) {
        rec(d).refclk3_btm_dwnen = 1;
        for (int k = to + 1; k < d; ++k) {
            rec(k).refclk3_tp_dwnen = 1;
            rec(k).refclk3_btm_dwnen = 1;
        }
    };
    // Does nothing when driver and start coincide; the larger networks treat that case separately.
    auto route_to_start = [&] {
        if (d < s)
            route_up();
        else if (d > s)
            route_down(s);
    };

    if (n <= 3 && d == s) {
        rec(d).refclk0in_msel = 1;
        return;
    }
    rec(d).refclk3in_msel = 2;
    rec(d).refclk3_muxin_en = 1;
    if (n >= 4 && n <= 6) {
        rec(s).refclk1in_msel = 1;
        if (d == s)
            rec(s).refclk3_tp_upen = 1;
        else
            route_to_start();
    } else if (n == 2 || n == 3) {
        rec(s).refclk1in_msel = 1;
        rec(s).refclk1_muxin_en = 1;
        rec(s).refclk1_tp_dwnen = 1;
        rec(s).refclk0in_msel = 0;
        route_to_start();
    } else if (n == 7 || n == 8) {
        if (d == s)
            rec(s).refclk3_tp_upen = 1;
        else
            route_to_start();
    } else if (n >= 9) {
        // No starting point: the clock runs down to the first tile.
        route_down(-1);
    }
}

void REFCLK_INPUT_GEN6_PARAM_UTIL::set_params_for_balanced_network(int start_tile_index, int end_tile_index,
                                                                   int /*driver_tile_index*/,
                                                                   PARAM_VEC& param_vec) const
{
    const int num_tiles = l_num_tiles(start_tile_index, end_tile_index);
    l_check_size(size_t(num_tiles) == param_vec.size(), "num_tiles == param_vec.size()", __LINE__);
    using STEP = void (REFCLK_INPUT_GEN6_PARAM_UTIL::*)(PARAM_VEC&) const;
    // The index is the tile count, so entry 0 is null and must not be called; the range test below
    // keeps it and anything past 8 out of reach.
    static constexpr STEP k_steps[9] = {nullptr,
                                        &REFCLK_INPUT_GEN6_PARAM_UTIL::set_params_for_balanced_network_1_tile,
                                        &REFCLK_INPUT_GEN6_PARAM_UTIL::set_params_for_balanced_network_2_tiles,
                                        &REFCLK_INPUT_GEN6_PARAM_UTIL::set_params_for_balanced_network_3_tiles,
                                        &REFCLK_INPUT_GEN6_PARAM_UTIL::set_params_for_balanced_network_4_tiles,
                                        &REFCLK_INPUT_GEN6_PARAM_UTIL::set_params_for_balanced_network_5_tiles,
                                        &REFCLK_INPUT_GEN6_PARAM_UTIL::set_params_for_balanced_network_6_tiles,
                                        &REFCLK_INPUT_GEN6_PARAM_UTIL::set_params_for_balanced_network_7_tiles,
                                        &REFCLK_INPUT_GEN6_PARAM_UTIL::set_params_for_balanced_network_8_tiles};
    if (num_tiles >= 1 && num_tiles <= 8) {
        (this->*k_steps[num_tiles])(param_vec);
        return;
    }
    // Posting the message does not stop the computation: the function returns normally and
    // find_refclk_params goes on with the contention and clkpin steps. The records then hold the
    // route settings without a table. The pointer owns the message and frees it after posting.
    const std::unique_ptr<MSG_E> message(MSG_CPLL::E::UNSUPPORTED_REFCLK_NETWORK_SIZE(num_tiles));
    message->post();
}

// These wrappers differ only in their count. Each repeats the size test through l_apply_table, so
// calling one directly with a vector of another size is an internal error and not a partial write.
void REFCLK_INPUT_GEN6_PARAM_UTIL::set_params_for_balanced_network_1_tile(PARAM_VEC& v) const { l_apply_table(v, 1, __LINE__); }
void REFCLK_INPUT_GEN6_PARAM_UTIL::set_params_for_balanced_network_2_tiles(PARAM_VEC& v) const { l_apply_table(v, 2, __LINE__); }
void REFCLK_INPUT_GEN6_PARAM_UTIL::set_params_for_balanced_network_3_tiles(PARAM_VEC& v) const { l_apply_table(v, 3, __LINE__); }
void REFCLK_INPUT_GEN6_PARAM_UTIL::set_params_for_balanced_network_4_tiles(PARAM_VEC& v) const { l_apply_table(v, 4, __LINE__); }
void REFCLK_INPUT_GEN6_PARAM_UTIL::set_params_for_balanced_network_5_tiles(PARAM_VEC& v) const { l_apply_table(v, 5, __LINE__); }
void REFCLK_INPUT_GEN6_PARAM_UTIL::set_params_for_balanced_network_6_tiles(PARAM_VEC& v) const { l_apply_table(v, 6, __LINE__); }
void REFCLK_INPUT_GEN6_PARAM_UTIL::set_params_for_balanced_network_7_tiles(PARAM_VEC& v) const { l_apply_table(v, 7, __LINE__); }
void REFCLK_INPUT_GEN6_PARAM_UTIL::set_params_for_balanced_network_8_tiles(PARAM_VEC& v) const { l_apply_table(v, 8, __LINE__); }

// Gives every record one group by its place in the chain. With 4 tiles, records 1 and 2 get the
// middle group and records 0 and 3 the end groups; upstream_at_start picks the downward or upward
// set. The driver's position plays no part here.
void REFCLK_INPUT_GEN6_PARAM_UTIL::set_params_for_pll_cascading(int start_tile_index, int end_tile_index,
                                                                int /*driver_tile_index*/, bool upstream_at_start,
                                                                PARAM_VEC& param_vec) const
{
    const int num_tiles = l_num_tiles(start_tile_index, end_tile_index);
    l_check_size(size_t(num_tiles) == param_vec.size(), "num_tiles == param_vec.size()", __LINE__);
    const int m = num_tiles - 1;
    // The groups are written in this order, so a single tile ends with the group written last.
    if (!upstream_at_start) {
        l_apply(param_vec[size_t(m)], k_down_last);
        // Empty for one or two tiles, where only the end groups apply.
        for (int k = 1; k <= m - 1; ++k)
            l_apply(param_vec[size_t(k)], k_down_middle);
        l_apply(param_vec[0], k_down_first);
    } else {
        l_apply(param_vec[0], k_up_first);
        for (int k = 1; k <= m - 1; ++k)
            l_apply(param_vec[size_t(k)], k_up_middle);
        // For a single tile record m is record 0, so refclk3_btm_upen ends as 1 and
        // refclk3_muxin_en as 0.
        l_apply(param_vec[size_t(m)], k_up_last);
    }
}

// Works record by record in three stages: take the dwn flags from the record above, turn on mux
// inputs and pull-ups where a line would have no source, then check that no line has two sources.
// The checks see the final values, so the adjustments must stay ahead of them.
void REFCLK_INPUT_GEN6_PARAM_UTIL::set_params_for_contention_wkpullup_rules(int start_tile_index, int end_tile_index,
                                                                            int /*driver_tile_index*/,
                                                                            PARAM_VEC& param_vec) const
{
    const int num_tiles = l_num_tiles(start_tile_index, end_tile_index);
    l_check_size(size_t(num_tiles) == param_vec.size(), "num_tiles == param_vec.size()", __LINE__);
    const int n = num_tiles;
    auto check = [](bool ok, const char* text, int line) {
        if (!ok)
            l_internal_error(text, line);
    };
    // The loop reads only btm_dwnen settings from the neighbour and never writes those, so the
    // direction of the loop does not affect the result.
    for (int i = 0; i < n; ++i) {
        REFCLK_PARAM& p = param_vec[size_t(i)];
        // The tnum and location enumerations end at 11; a wider network (already refused with
        // 20660) takes the last value of each table rather than one the enumerations lack.
        p.tnum = std::min(n - 1, k_tile_table_size - 1);
        // Counted from the far end: with 4 tiles, tnum is 3 in each record and location runs 3, 2,
        // 1, 0. With 14 tiles, records 0 to 2 all get 11.
        p.location = std::min((n - 1) - i, k_tile_table_size - 1);
        // The last record has nothing above it, so its three dwn flags become 0.
        const REFCLK_PARAM* above = i < n - 1 ? &param_vec[size_t(i + 1)] : nullptr;
        // A clock sent out at the bottom of one tile comes in at the top of the tile below. In the
        // 5-tile table record 1 sets refclk1_btm_dwnen, so record 0 gets refclk1_dwn 1.
        p.refclk1_dwn = above != nullptr && above->refclk1_btm_dwnen == 1 ? 1 : 0;
        p.refclk2_dwn = above != nullptr && above->refclk2_btm_dwnen == 1 ? 1 : 0;
        p.refclk3_dwn = above != nullptr && above->refclk3_btm_dwnen == 1 ? 1 : 0;
        if (p.refclk1_dwn == 0 && p.refclk1_tp_upen == 0)
            p.refclk1_muxin_en = 1;
        if (p.refclk2_dwn == 0 && p.ref3to2_en == 0 && p.refclk2_tp_upen == 0)
            p.refclk_2_up_n = 0;
        if (p.refclk2_btm_upen == 0 && p.refclk2_tp_dwnen == 0)
            p.refclk2_muxin_en = 1;
        if (p.refclk3_dwn == 0 && p.ref2to3_en == 0 && p.refclk3_tp_upen == 0)
            p.refclk_3_up_n = 0;
        if (p.refclk3_btm_upen == 0 && p.refclk3_tp_dwnen == 0)
            p.refclk3_muxin_en = 1;

        // The branches go through the possible sources in order, and the first one found requires
        // the others to be off. A record with no dwn flag and no top enable had its mux input
        // turned on above, so it reaches the second branch.
        if (p.refclk1_dwn == 1) {
            check(p.refclk1_muxin_en == CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK1_MUXIN_EN_DISABLE_MUXIN_1,
                  "param_vec[i].refclk1_muxin_en == CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK1_MUXIN_EN_DISABLE_MUXIN_1",
                  __LINE__);
            check(p.refclk1_tp_upen == CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK1_TP_UPEN_DISABLE_TP_UP_1,
                  "param_vec[i].refclk1_tp_upen == CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK1_TP_UPEN_DISABLE_TP_UP_1",
                  __LINE__);
        } else if (p.refclk1_muxin_en == 1) {
            check(p.refclk1_tp_upen == CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK1_TP_UPEN_DISABLE_TP_UP_1,
                  "param_vec[i].refclk1_tp_upen == CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK1_TP_UPEN_DISABLE_TP_UP_1",
                  __LINE__);
        }

        const char* k_2_up_n = "param_vec[i].refclk_2_up_n == CDB_IO_REF_CLKTREE_A_RBREFCLK_2_UP_N_NO_WEAK_PULLUP_2";
        const char* k_2_tp_upen =
            "param_vec[i].refclk2_tp_upen == CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK2_TP_UPEN_DISABLE_TP_UP_2";
        if (p.refclk2_dwn == 1) {
            check(p.ref3to2_en == CDB_IO_REF_CLKTREE_A_RBREFCLK_REF3TO2_EN_DISABLE_3TO2,
                  "param_vec[i].ref3to2_en == CDB_IO_REF_CLKTREE_A_RBREFCLK_REF3TO2_EN_DISABLE_3TO2", __LINE__);
            check(p.refclk2_tp_upen == CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK2_TP_UPEN_DISABLE_TP_UP_2, k_2_tp_upen,
                  __LINE__);
            check(p.refclk_2_up_n == CDB_IO_REF_CLKTREE_A_RBREFCLK_2_UP_N_NO_WEAK_PULLUP_2, k_2_up_n, __LINE__);
        } else if (p.ref3to2_en == 1) {
            check(p.refclk2_tp_upen == CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK2_TP_UPEN_DISABLE_TP_UP_2, k_2_tp_upen,
                  __LINE__);
            check(p.refclk_2_up_n == CDB_IO_REF_CLKTREE_A_RBREFCLK_2_UP_N_NO_WEAK_PULLUP_2, k_2_up_n, __LINE__);
        } else if (p.refclk2_tp_upen == 1) {
            check(p.refclk_2_up_n == CDB_IO_REF_CLKTREE_A_RBREFCLK_2_UP_N_NO_WEAK_PULLUP_2, k_2_up_n, __LINE__);
        }

        const char* k_3_up_n = "param_vec[i].refclk_3_up_n == CDB_IO_REF_CLKTREE_A_RBREFCLK_3_UP_N_NO_WEAK_PULLUP_3";
        const char* k_3_tp_upen =
            "param_vec[i].refclk3_tp_upen == CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK3_TP_UPEN_DISABLE_TP_UP_3";
        if (p.refclk3_dwn == 1) {
            check(p.ref2to3_en == CDB_IO_REF_CLKTREE_A_RBREFCLK_REF2TO3_EN_DISABLE_2TO3,
                  "param_vec[i].ref2to3_en == CDB_IO_REF_CLKTREE_A_RBREFCLK_REF2TO3_EN_DISABLE_2TO3", __LINE__);
            check(p.refclk3_tp_upen == CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK3_TP_UPEN_DISABLE_TP_UP_3, k_3_tp_upen,
                  __LINE__);
            check(p.refclk_3_up_n == CDB_IO_REF_CLKTREE_A_RBREFCLK_3_UP_N_NO_WEAK_PULLUP_3, k_3_up_n, __LINE__);
        } else if (p.ref2to3_en == 1) {
            check(p.refclk3_tp_upen == CDB_IO_REF_CLKTREE_A_RBREFCLK_REFCLK3_TP_UPEN_DISABLE_TP_UP_3, k_3_tp_upen,
                  __LINE__);
            check(p.refclk_3_up_n == CDB_IO_REF_CLKTREE_A_RBREFCLK_3_UP_N_NO_WEAK_PULLUP_3, k_3_up_n, __LINE__);
        } else if (p.refclk3_tp_upen == 1) {
            check(p.refclk_3_up_n == CDB_IO_REF_CLKTREE_A_RBREFCLK_3_UP_N_NO_WEAK_PULLUP_3, k_3_up_n, __LINE__);
        }
    }
}

void REFCLK_INPUT_GEN6_PARAM_UTIL::set_params_for_clkpin_select(int start_tile_index, int driver_tile_index, int pad,
                                                                PARAM_VEC& param_vec) const
{
    // The four accepted pads map in order to the selects 0 to 3, so pad 24 gives 2.
    if (pad < 22 || pad > 25)
        l_internal_error(KESTAVON::fmt_sprintf("Invalid pad index (pad: %d)!", pad), __LINE__);
    // The plain difference, without the fallback of l_driver_pos. A balanced network with start 4
    // and driver 0 passes the route step at position 0 but fails here at -4.
    const int driver_pos = driver_tile_index - start_tile_index;
    // A driver tile outside the network has no record to take the select.
    if (!((driver_pos >= 0) && (driver_pos < (int)param_vec.size())))
        l_internal_error("(driver_pos >= 0) && (driver_pos < (int)param_vec.size())", __LINE__);
    param_vec[size_t(driver_pos)].clkpin_select = pad - 22;
}

// Computes the records itself and writes them to a file, one after another in tile order. The
// vector is local, so the caller sees nothing but the file and any messages or errors.
void REFCLK_INPUT_GEN6_PARAM_UTIL::print_refclk_params(int start_tile_index, int end_tile_index, int driver_tile_index,
                                                       int pad, REFCLK_TYPE type, bool upstream_at_start,
                                                       const char* file_name, const char* prefix,
                                                       const char* suffix) const
{
    std::ofstream file;
    // Opened before the computation, so an existing file is emptied even if find_refclk_params
    // then ends in an internal error.
    if (file_name != nullptr)
        file.open(file_name, std::ios::out | std::ios::trunc);
    PARAM_VEC records;
    // Runs without a file name too, so the argument checks and the network size message still take
    // effect.
    find_refclk_params(start_tile_index, end_tile_index, driver_tile_index, pad, type, upstream_at_start, records,
                       prefix, suffix);
    // Covers both a null name and a file that could not be opened; neither is reported.
    if (!file.is_open())
        return;
    // operator<< already ends a record with an empty line, so the extra line end leaves two
    // between records.
    for (const REFCLK_PARAM& record : records)
        file << record << std::endl;
    file.close();
}
