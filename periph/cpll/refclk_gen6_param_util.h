// The clock-tree settings of a reference-clock network of the generation-6 module: one record per
// tile of a run of consecutive tiles of one column, computed from the tile indices, the clock pin
// (pad 22 to 25 of the driver tile), the network kind and, for PLL cascading, the direction of the
// cascade. Pure computation: nothing is kept between calls and no database is touched; the only
// side effects are the message 20660 for a memory-interface network wider than eight tiles and the
// dump file of print_refclk_params.
//
// In the comments below n is the number of tiles (end - start + 1), record k the record of tile
// start + k, and d the driver's position: driver - start where that is not negative, the driver
// index itself where it is (a cascade network may carry driver index 0).
//
// Assumes: nothing of the caller's state.
// Checks: the internal errors of each step, tag "CPLL", source periph/cpll/refclk_gen6_param_util.
#pragma once

#include "refclk_gen6.h"

#include <cstdint>
#include <iosfwd>
#include <vector>

// The 30 settings of one tile's clock tree, in the order they are printed and numbered (the
// atom parameter of setting k is 56419 + k), with the tile index and the optional line-lead frame
// of the text form. Each setting holds the number of its host enumerator.
struct REFCLK_PARAM {
    int32_t index = -1;
    const char* prefix = nullptr;   // not owned
    const char* suffix = nullptr;   // not owned

    int32_t pllin_msel = 2;
    int32_t refclk0in_msel = 3;
    int32_t refclk1in_msel = 2;
    int32_t refclk2in_msel = 0;
    int32_t refclk3in_msel = 0;
    int32_t refclk1_muxin_en = 0;
    int32_t refclk2_muxin_en = 0;
    int32_t refclk3_muxin_en = 0;
    int32_t refclk1_tp_upen = 0;
    int32_t refclk1_tp_dwnen = 0;
    int32_t refclk1_btm_upen = 0;
    int32_t refclk1_btm_dwnen = 0;
    int32_t refclk2_tp_upen = 0;
    int32_t refclk2_tp_dwnen = 0;
    int32_t refclk2_btm_upen = 0;
    int32_t refclk2_btm_dwnen = 0;
    int32_t refclk3_tp_upen = 0;
    int32_t refclk3_tp_dwnen = 0;
    int32_t refclk3_btm_upen = 0;
    int32_t refclk3_btm_dwnen = 0;
    int32_t ref2to3_en = 0;
    int32_t ref3to2_en = 0;
    int32_t clkpin_select = 0;
    int32_t refclk_2_up_n = 1;
    int32_t refclk_3_up_n = 1;
    int32_t tnum = 0;
    int32_t location = 0;
    int32_t refclk1_dwn = 0;
    int32_t refclk2_dwn = 0;
    int32_t refclk3_dwn = 0;
};

// The settings of a record, in their numbered order: the field's name (as printed), the member
// and the enumerator name of a value in the setting's host enumeration (null for a value the
// enumeration lacks).
struct REFCLK_PARAM_FIELD {
    const char* name;
    int32_t REFCLK_PARAM::*member;
    const char* (*value_name)(int value);
};
inline constexpr int k_refclk_param_count = 30;
extern const REFCLK_PARAM_FIELD k_refclk_param_fields[k_refclk_param_count];

// The text form: a lead ("<prefix><index><suffix>" with both framing texts given, else
// "Tile <index>: "), then one line per setting, `<lead><name> = "<enumerator name>";`, then one
// empty line.
std::ostream& operator<<(std::ostream& out, const REFCLK_PARAM& param);

class REFCLK_INPUT_GEN6_PARAM_UTIL {
public:
    using PARAM_VEC = std::vector<REFCLK_PARAM>;

    // Fills param_vec with the n records of the network: initialisation, then by type
    //   1: starting-point route, balanced network, contention and pull-up rules, clock-pin select;
    //   2: record d's clkpin_select 0, PLL cascading, contention and pull-up rules.
    // Checks: those of the steps, "Invalid REFCLK_TYPE".
    void find_refclk_params(int start_tile_index, int end_tile_index, int driver_tile_index, int pad,
                            REFCLK_TYPE type, bool upstream_at_start, PARAM_VEC& param_vec, const char* prefix,
                            const char* suffix) const;
    // Empties param_vec and appends n default records, record k of index start + k.
    // Checks: "(start_tile_index>=0) && (end_tile_index>=0) && (driver_tile_index>=0)",
    // "start_tile_index <= end_tile_index", "start: %d, end: %d, driver: %d" (driver past the end).
    void initialize_param_vec(int start_tile_index, int end_tile_index, int driver_tile_index, PARAM_VEC& param_vec,
                              const char* prefix, const char* suffix) const;
    // Brings the pin's clock from the driver tile to the tile where the balanced network starts
    // (position 0, 0, 1, 1, 1, 2, 2, 3 for 1 to 8 tiles; down to position 0 beyond).
    // Checks: "num_tiles == (int)param_vec.size()"; a driver position outside the records
    // ("(driver_pos >= 0) && (driver_pos < num_tiles)").
    void set_params_for_input_to_starting_point_route(int start_tile_index, int end_tile_index,
                                                      int driver_tile_index, PARAM_VEC& param_vec) const;
    // The fixed table of 1 to 8 tiles; any other size posts 20660 with n and changes nothing.
    // Checks: "num_tiles == param_vec.size()".
    void set_params_for_balanced_network(int start_tile_index, int end_tile_index, int driver_tile_index,
                                         PARAM_VEC& param_vec) const;
    void set_params_for_balanced_network_1_tile(PARAM_VEC& param_vec) const;
    void set_params_for_balanced_network_2_tiles(PARAM_VEC& param_vec) const;
    void set_params_for_balanced_network_3_tiles(PARAM_VEC& param_vec) const;
    void set_params_for_balanced_network_4_tiles(PARAM_VEC& param_vec) const;
    void set_params_for_balanced_network_5_tiles(PARAM_VEC& param_vec) const;
    void set_params_for_balanced_network_6_tiles(PARAM_VEC& param_vec) const;
    void set_params_for_balanced_network_7_tiles(PARAM_VEC& param_vec) const;
    void set_params_for_balanced_network_8_tiles(PARAM_VEC& param_vec) const;
    // Lines 3 and 1 of every tile for a cascade entering at the first tile (upstream_at_start) or
    // at the last. Checks: "num_tiles == param_vec.size()".
    void set_params_for_pll_cascading(int start_tile_index, int end_tile_index, int driver_tile_index,
                                      bool upstream_at_start, PARAM_VEC& param_vec) const;
    // tnum, location, the _dwn flags, the multiplexer enables and weak pull-ups, then the eight
    // consistency checks. Checks: "num_tiles == param_vec.size()", the eight checks with the
    // texts "param_vec[i].<field> == <enumerator>", and a network wider than the twelve-entry
    // tnum and location tables ("num_tiles <= 12").
    void set_params_for_contention_wkpullup_rules(int start_tile_index, int end_tile_index, int driver_tile_index,
                                                  PARAM_VEC& param_vec) const;
    // Record driver - start gets clkpin_select pad - 22. Checks: "Invalid pad index (pad: %d)!"
    // for a pad outside 22..25, a driver position outside the records
    // ("(driver_pos >= 0) && (driver_pos < (int)param_vec.size())").
    void set_params_for_clkpin_select(int start_tile_index, int driver_tile_index, int pad,
                                      PARAM_VEC& param_vec) const;
    // Computes the records (find_refclk_params) and writes them, each followed by one more
    // newline, to file_name (truncated); a file that cannot be opened is not written.
    void print_refclk_params(int start_tile_index, int end_tile_index, int driver_tile_index, int pad,
                             REFCLK_TYPE type, bool upstream_at_start, const char* file_name, const char* prefix,
                             const char* suffix) const;
};
