// The periphery placement module of the reference-clock inputs ("refclk") of I/O PLLs on
// generation-6 devices, and on generation-7 families with IO48 and IO96 tiles.
//
// Its device stage gives the placer the reference-clock sites of the device: the sites (blocks of
// the kinds 1391, 1393, 1838, 1840, 1394) grouped into columns (rows on families 28 and 29), one
// "REFCLK_INPUT" location per site with its ports and five routing wires, the site's pairing with
// its I/O PLL ("<pll>~REFCLK_IOPLL_GROUP", REFCLK_PLL_GROUP), the clock-pin clusters bonded to it
// ("REFCLK_INPUT_PIN"), the "REFCLK_GROUP_x<k>" locations over every run of k neighbouring sites
// of a column when the design has memory-interface lanes or tile controllers, the links between
// neighbouring sites and the cascade routing from each PLL to the sites a cascade can use. The
// location index (REFCLK_LOC_INFO) keeps what the later stages ask of it.
//
// The stages run inside the profiling bin "REFCLK_INPUT_GEN6::<stage>" (tag "CPLL"), create_device
// and is_required outside any. With level-2 debug text on, create_device says for every site its
// column, place, pair, parity, zipper side, PLL and bonded clusters.
//
// Assumes: the I/O module has made the I/O cluster, pad and I/O element locations and the I/O PLL
// module the I/O PLL locations (with "IO_TILE_LOCK_ID" and the reference-clock input nodes fed
// from I/O clusters) before create_device; the memory-interface module has made the I/O lane and
// tile-controller locations with their clock routing when the netlist has lanes or tile
// controllers; the place, hierarchy and pad information and the device model are given.
// Checks: the internal errors of each operation, tag "CPLL", source periph/cpll/refclk_gen6.
//
// At most one module made by CPLL::create_refclk_input_gen6_module exists at a time.
#pragma once

#include "refclk_loc_info.h"

#include <fpp/fpp_symbol.h>
#include <cdb/db_port_type.h>
#include <pcc/pcc_module.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CDB_ATOM_NODE;
class FPP_CELL;
class FPP_LOCATION;
struct REFCLK_PARAM;

// The kind of reference-clock network a reference-clock atom belongs to.
enum REFCLK_TYPE : int32_t {
    REFCLK_TYPE_EMIF_BALANCED = 1,   // its PLL drives a tile controller: a memory interface's balanced network
    REFCLK_TYPE_PLL_CASCADING = 2,   // any other PLL: a cascade or a plain reference clock
};

// One reference-clock site of the device: the gids of its reference-clock element, its I/O PLL and
// its I/O elements (in child order), and its place block's coordinates.
struct REFCLK_GID_DATA {
    uint32_t refclk_gid = 0;
    uint32_t pll_gid = 0;
    std::vector<uint32_t> io_gids{};
    uint16_t x = 0;
    uint16_t y = 0;
};

// One reference-clock network built after placement: its atoms one per tile in tile order, its
// kind and the location indices of its first and last tile, of the driving clock pin's tile and
// of the pin within it.
struct REFCLK_NETWORK {
    std::vector<int> refclk_atom_ids{};
    REFCLK_TYPE type = REFCLK_TYPE(0);
    int start_index = -1;
    int end_index = -1;
    int driver_index = -1;
    int pin_index = -1;
    bool upstream_at_start = false;
};

class REFCLK_INPUT_GEN6 : public PCC_MODULE {
public:
    // Interns the module's placer symbols and tells the translator the placer type of
    // reference-clock elements (REFCLK_INPUT), the symbol of their clock output (CLKOUT) and the
    // description of REFCLK_GROUP ("I/O PLL reference clock network").
    REFCLK_INPUT_GEN6();
    // Clears CPLL::s_refclk_input_gen6; deletes the index and any networks still held.
    ~REFCLK_INPUT_GEN6() override;

    // "REFCLK_INPUT_GEN6".
    const std::string& name() const override;

    // ---- Stages ----
    // True at the first atom (hierarchical walk) that is a reference-clock atom or an I/O PLL for
    // which is_emif_pll_without_refclk_input or is_pll_cascade_src_without_refclk_input holds.
    bool is_required() override;
    // Rebuilds the device model's reference-clock part and the index from scratch; true.
    bool create_device() override;
    // Scans the netlist, checks the PLLs' reference-clock sources (false at once, nothing
    // inserted, when one is wrong), inserts the reference-clock atoms and makes their cells and the
    // cascade links; false when a cascade's downstream PLL cannot be found.
    bool create_design() override;
    // The reference-clock group cells; false after error 23227.
    bool alter_design() override;
    // Empties the per-design lists and maps and deletes the networks; the cascade maps, the
    // networks-built and rewired marks, the columns and the index stay.
    bool cleanup_design() override;
    bool pre_placement_legality_checks() override;
    // Sets the override's flag for a failed link reported for a REFCLK_GROUP cell; gives no
    // message. Checks: "REFCLK_GROUP != FPP_NULL".
    void user_error(const FPP_FAILED_CONSTRAINT& constraint, FPP_MSG_OVERRIDE& override_message) override;

    // ---- Netlist predicates ----
    // A memory-interface PLL without a reference-clock atom: it drives a tile controller from
    // output 4359[0], its input 14261[0] is undriven, and the driver of 14272[0] is neither a
    // reference-clock atom nor a clock buffer (none counts as neither).
    // Checks: "pll_atom", "pll_atom->is_iopll()".
    bool is_emif_pll_without_refclk_input(CDB_ATOM_NODE* pll_atom);
    // The downstream PLL of a cascade fed straight from the upstream PLL: its input 14272[0] exists,
    // is driven from an output 14863 (a cascade output) of an I/O PLL, not by a reference-clock atom.
    // Checks: "pll_atom", "pll_atom->is_iopll()".
    bool is_pll_cascade_src_without_refclk_input(CDB_ATOM_NODE* pll_atom);
    // An I/O PLL whose LVDS clock outputs (14862[0], [1]) feed an LVDS clock tree that drives
    // something. Checks: "iopll_atom", "iopll_atom->is_iopll()".
    bool is_lvds_with_refclk_input(CDB_ATOM_NODE* iopll_atom);

    // ---- Netlist scan and reference-clock atoms ----
    // Records the reference-clock atoms with their kinds and the PLLs needing one; settles the
    // rewired mark on the first scan ("~refclk_Duplicate" in a path: 1, else 0; the force key: 0).
    void scan_netlist_for_refclk_atoms();
    // Errors 16301, 18101, 22261, 18559 for the PLLs of the scan; true when none was posted or a
    // skip key is on.
    bool do_pll_input_legality_check();
    void insert_refclk_input_atoms_in_netlist();
    // The reference-clock atom that now feeds the PLL's input 14272 (reused from the input
    // buffer's sinks, or new); null when the input has no source.
    CDB_ATOM_NODE* insert_refclk_atom_at_pll_input(CDB_ATOM_NODE* pll);
    // Type 1 when the atom's PLL drives a tile controller, else 2.
    REFCLK_TYPE get_refclk_atom_type(CDB_ATOM_NODE* refclk_atom);
    // The first atom driven by any index of the chain output.
    CDB_ATOM_NODE* get_adjacent_refclk_atom(CDB_ATOM_NODE* refclk_atom, DB_OUTPUT_PORT_TYPE port) const;
    CDB_ATOM_NODE* find_upstream_pll(CDB_ATOM_NODE* refclk_atom);
    // Null after error 22069 (families 28 and 29) or at the chain's end.
    CDB_ATOM_NODE* find_downstream_pll(CDB_ATOM_NODE* refclk_atom);
    CDB_ATOM_NODE* find_refclk_input_from_upstream_pll(CDB_ATOM_NODE* upstream_pll);
    // The ids of every reference-clock atom chained to the seed, the seed included.
    void get_refclk_atom_chain(std::set<int>& chain, int seed_atom_id);

    // ---- Cells, links and group cells ----
    void create_refclk_cell(CDB_ATOM_NODE* refclk_atom, REFCLK_TYPE type);
    void create_refclk_input_cells();
    bool create_pll_cascade_links();
    bool create_refclk_group_cells();

    // ---- Tile counting ----
    using LANE_SET = std::set<FPP_CELL*, FPP_LESS_PTR_BY_ID<FPP_CELL>>;
    using LANE_MAP = std::map<int, LANE_SET>;
    int get_related_lane_cells_and_tile_count(std::vector<FPP_CELL*>& lane_cells, const std::set<int>& refclk_ids);
    void get_lane_cells_info(int* x36_lanes, int* x18_lanes, int* other_lanes, int* addr_cmd_lanes,
                             const LANE_SET& lanes) const;
    void get_tile_count(int* tiles, int* lanes_in_partial_tile, const LANE_SET& lanes) const;
    int get_relaxed_tile_count_from_lanes(const LANE_MAP& lanes) const;
    int get_conservative_tile_count_from_lanes(const LANE_MAP& lanes) const;
    int get_tile_count_from_constrained_lanes(bool& all_constrained, int& col,
                                              const std::vector<FPP_CELL*>& lane_cells) const;
    void get_tile_count_from_rtl_connectivity(int* tile_count, bool* valid,
                                              const std::vector<FPP_CELL*>& lane_cells) const;
    void get_refclk_placement_data(std::vector<FPP_LOCATION*>& sites,
                                   std::map<FPP_LOCATION*, CDB_ATOM_NODE*, FPP_LESS_PTR_BY_ID<FPP_LOCATION>>& plls,
                                   const std::set<int>& refclk_ids);

    // The atom of an id, from the flow environment's netlist; no check of its own.
    CDB_ATOM_NODE* get_atom(int id);

    // ---- Post-placement: networks (refclk_gen6_post_placement.cpp) ----
    // Once every I/O PLL cell, every REFCLK_GROUP cell and its members are placed, every tile
    // controller says its PLLs were duplicated (field 967) and the netlist held no copies of an
    // earlier run: the cascade-pair test, then one network per reference-clock atom (copies pinned
    // on every tile crossed, wired to the PLLs there, chained), the corner copies of families 28
    // and 29, and the deletion of originals that drive nothing. Then, at every call, the
    // parameters of every network. False after 20297 or 22069, when a cascade's downstream PLL
    // is gone, after 20660 (a memory-interface network wider than eight tiles; its records are
    // still written), or when the wiring of families 28 and 29 refuses a link.
    // Checks: "EMIF_GROUP != FPP_NULL", "WIREDECK_GROUP != FPP_NULL", "Invalid refclock atom type".
    bool post_process_legal_placement() override;
    // No cascade pair has a PLL of another pair between its two PLLs (20297), and on families 28
    // and 29 no two upstream PLLs share an IO96 bank (22069). True at once with
    // "refclk_skip_pll_refclk_check" on or fewer than two pairs.
    bool is_cascade_pair_placement_legal();
    // True when error 20297 was posted: check lies strictly between up and down in their column.
    // A PLL the I/O PLL module merged away (its cell standing for no atom) lies nowhere.
    bool error_if_pll_between_cascaded_pair(int up_pll_id, int down_pll_id, int check_pll_id);
    // True when error 22069 was posted (families 28 and 29, the check key on, a != b).
    bool error_if_upstream_plls_in_same_io96(int upstream_pll_a, int upstream_pll_b);
    bool locations_share_parent(FPP_LOCATION* a, FPP_LOCATION* b, DEV_ELEMENT_ENUM kind) const;
    // Every TILE_CTRL cell's atom has field 967 set (true with no such cell).
    // Checks: "TILE_CTRL != FPP_NULL".
    bool all_emif_wiredeck_plls_duplicated() const;
    // The type-1 network of the atom's group cell: a copy on every site of the span (the sites
    // from the first to the last one whose PLL the atom feeds, widened to the clock pin's tile),
    // each PLL fed from the copy on its site.
    REFCLK_NETWORK* duplicate_emif_refclk_atom(CDB_ATOM_NODE* refclk_atom);
    // The type-2 network from the upstream PLL's site to the downstream PLL's; null when the
    // downstream PLL cannot be found.
    REFCLK_NETWORK* duplicate_pll_cascading_refclk_atom(CDB_ATOM_NODE* refclk_atom, bool* upstream_at_start);
    // Chains neighbouring atoms through their chain ports (lines 0 to 3; line 3 only for type 2)
    // unless already linked, and records the network with the tiles of the first and last site and
    // the driver tile and pin of driver_loc (tile 0, pin -1 for none).
    // Checks: "refclk_atoms.size() == refclk_input_locs.size()".
    REFCLK_NETWORK* setup_refclk_network(const std::vector<CDB_ATOM_NODE*>& refclk_atoms, FPP_LOCATION* driver_loc,
                                         const std::vector<FPP_LOCATION*>& refclk_input_locs, REFCLK_TYPE type,
                                         bool upstream_at_start);
    // The network set-ups of families 28 and 29 are with their wiring below.
    // The site of a reference-clock atom after placement: its cell's location, else its location
    // constraint's, else the one site the placement data gives. Checks: "refclk_locs.size()==1".
    FPP_LOCATION* get_location_of_post_process_refclk_atom(int atom_id);

    // ---- Post-placement: parameters (refclk_gen6_programming.cpp) ----
    // Record i's 30 settings into atom i (parameter 56419 + setting number; 26 to 30 first); a
    // non-modifiable atom is skipped and keeps its position. Checks: "atom && atom->is_refclk_input()",
    // "(refclk_network->start_index+i) == params.index", "set_status" (a refused write).
    void set_refclk_atom_params(REFCLK_NETWORK* refclk_network, const std::vector<REFCLK_PARAM>& params);
    // Between neighbours, the chain inputs of lines 1 to 3 whose bottom-edge enable in the upper
    // record is 0 are disconnected; a non-modifiable atom's inputs are left alone.
    // Checks: "curr_atom && up_atom", the two record-index checks.
    void remove_redundant_connections(REFCLK_NETWORK* refclk_network, const std::vector<REFCLK_PARAM>& params);
    // The line-0 links between neighbours as routing-element paths for the chip database
    // (DOWN_OUT->UP_IN before UP_OUT->DOWN_IN of each pair); with "refclk_add_clk0_fcd_edges_in_fpp"
    // off, nothing. Checks: "curr_atom && up_atom", "src_loc && dst_loc".
    void add_clk0_tp_btm_res_to_fcd_network(REFCLK_NETWORK* refclk_network);
    // The parameters and links of families 28 and 29 are with their wiring below.

    // The networks built so far, in build order.
    const std::vector<std::unique_ptr<REFCLK_NETWORK>>& refclk_networks() const { return m_refclk_networks; }

    // ---- Device model, in the order create_device runs it ----
    // One record per site, appended to out: site kinds 1391, 1393, 1838, 1840, 1394 in this order,
    // each kind's gids in the place information's order. A site lacking its reference-clock
    // element or its I/O PLL makes no record (a level-2 debug line says so): its fields start
    // afresh at every site, so no site takes another's.
    // Checks: "block" (a site without place block), "dev_element != DEV_ELEMENT_INVALID".
    void cache_refclk_and_pll_gids(std::vector<REFCLK_GID_DATA>& out) const;
    // Each record into its column: keyed by y on families 28 and 29, by x otherwise.
    void insert_refclk_gid_data_into_columns(const std::vector<REFCLK_GID_DATA>& records);
    // Families 28 and 29: each row by x, then the row's swaps of neighbours (base device 590: 0-1
    // and 2-3; 12 sites: 0-1, 2-3, 4-5, and 6-7 past the first row; 6 sites: 0-1 past the first row;
    // 8 sites: 0-1, 2-3; 4 sites: none). Other families: each column by y. Records of equal keys
    // keep the order they came in, so every run orders them alike.
    // Checks: "locations_list.empty() || locations_list.size() == 4 || locations_list.size() == 6
    // || locations_list.size() == 8 || locations_list.size() == 12".
    void sort_refclk_gids_within_column();
    // Per record: the REFCLK_INPUT location, its ports IN1..IN3, OUT1..OUT3, CLKOUT, UP, DOWN, five
    // wires W0, W1, W2, W3, N and their fourteen edges; the PLL-pair location; REF_CLKIN fed from
    // IO_CLKOUT of every bonded clock-pin cluster (REFCLK_INPUT_PIN on each); the PLL's
    // IO_TILE_LOCK_ID shared with the site and its bonded clusters; the index entries and the pads
    // of the site.
    // Checks: "BONDED_IO_PAD != FPP_NULL", "IO_TILE_LOCK_ID != FPP_NULL", "IO_PAD != FPP_NULL",
    // "pll_loc", "rclk_in_rr", "fanin_loc && fanin_loc->type() == IO_CLUSTER", "pad_loc",
    // "pll_resource".
    void create_refclk_locations_and_routing_nodes();
    // With a 12-pin lane or tile-controller atom in the netlist: per column, for every window size
    // k and start s, "REFCLK_GROUP_x<k>" over the window's sites and bonded clusters, NUM_TILES k,
    // REFCLK2LANE to the lanes of the window's PLLs. With "emif_allow_placement_in_3v_tiles" off, a
    // window with a LANE_3V lane is skipped with its debug lines.
    // Checks: "LANE_3V != FPP_NULL", "index < max_tiles", "refclk_grp_loc", those of
    // get_lane_locs_from_pll_loc.
    void create_refclk_group_locs();
    // b.DOWN -> a.UP and the W3, W2, W1 wires both ways between neighbours a, b of each column.
    // Checks: "up && down".
    void create_connections_to_adjacent_refclk_locs();
    // Every PLL's cascade output to W3 and W2 of its site, N to the PLL's cascade input, and the
    // cascade output to input 774 of the PLLs of the same column at most 5 sites away (on families
    // 28 and 29 not in the same IO96 bank and at most 2 pairs away).
    // Checks: "downstream_pll_location != NULL", "refclk_in_rr != NULL".
    void create_connections_to_pll_locs();

    // ---- Network wiring of families 28 and 29 (refclk0 links across the zipper) ----
    // The network over the atoms placed on the sites (one each, in tile order): when every atom is
    // modifiable, their refclk0 inputs (14332, 14335, 14333, 14334) are cleared and each atom is
    // linked to its neighbours; when one is not, nothing is touched (its wiring is kept as it
    // stands) and the record is still made. Driver and pin from driver_loc, -1 without one. Null,
    // the record discarded, when a link was refused (error 22069 posted).
    // Checks: "refclk_atoms.size() == refclk_input_locs.size()".
    REFCLK_NETWORK* setup_refclk_network_tb(const std::vector<CDB_ATOM_NODE*>& refclk_atoms, FPP_LOCATION* driver_loc,
                                            const std::vector<FPP_LOCATION*>& refclk_input_locs, REFCLK_TYPE type,
                                            bool upstream_at_start);
    // The debug alternative: the atoms linked through their chain ports (lines 0 to 3) to the
    // partner site and the next bank, unguarded; driver tile 0 and pin -1 without driver_loc.
    // Never null. Checks: "refclk_atoms.size() == refclk_input_locs.size()".
    REFCLK_NETWORK* setup_refclk_network_tb_hack(const std::vector<CDB_ATOM_NODE*>& refclk_atoms,
                                                 FPP_LOCATION* driver_loc,
                                                 const std::vector<FPP_LOCATION*>& refclk_input_locs,
                                                 REFCLK_TYPE type, bool upstream_at_start);
    // Links the atom to the atoms of ids on its partner site (when its parity is set) and in the
    // next bank on its side; an atom outside ids is also linked to the previous bank's atom unless
    // both are fed by the same pin. False when a link was refused.
    // Checks: "Atom must be of type REFCLK_INPUT: <path>".
    bool connect_refclk0_to_neighbours(const std::vector<int>& refclk_atom_ids, CDB_ATOM_NODE* refclk_atom);
    // The refclk0 links both ways between neighbouring banks a (lower) and b, on the ports the two
    // sites' zipper sides select. An input that already carries this very link is cleared first;
    // one driven by anything else is refused. False when a link was refused.
    bool connect_atoms_left_right(CDB_ATOM_NODE* a, CDB_ATOM_NODE* b);
    // Connects the source's output to the target's input unless that input is already driven:
    // then error 22069 is posted and the answer is false.
    // Checks: "source_atom_node && target_atom_node".
    bool safe_connect_ports(CDB_ATOM_NODE* source, DB_OUTPUT_PORT_TYPE out_port, unsigned short out_index,
                            CDB_ATOM_NODE* target, DB_INPUT_PORT_TYPE in_port, unsigned short in_index);
    // Families 28 and 29: completes each network of two or more atoms at its IO96 corners, with a
    // copy on the opposite site where a neighbouring bank on that site's parity is in the network,
    // or by linking in another network's atom already there. True elsewhere. False when a link was
    // refused. Checks: "refclk_loc != nullptr", "refclk_atom != nullptr", "duplicate_atom !=NULL".
    bool insert_tb_corner_refclks();

    // Lines 1 to 3 of each atom linked both ways to the first atom of the next pair on its
    // parity, on the ports the two zipper sides select. False at the first refused link (those
    // made before it stay). Checks: "atom && atom->is_refclk_input()".
    bool connect_tb_ref_clk1_2_3(REFCLK_NETWORK* refclk_network);
    // Each atom's place in the network, from its site and record: 514 the network number n, then
    // 1664 to 1680 (zipper side, parity, zipper column, bank offset, size, source and far end); a
    // non-modifiable atom is skipped and keeps its record. Checks: "atom && atom->is_refclk_input()",
    // "refclk_loc", "src_io96_index >= min_io96_index", "src_loc",
    // "(refclk_network->start_index+i) == params.index", "set_status" (a refused write).
    void set_tb_refclk_atom_params(REFCLK_NETWORK* refclk_network, const std::vector<REFCLK_PARAM>& params, int n);

    // ---- Device queries ----
    // The four I/O lanes the PLL clocks: its 14862[0] node reaches one tile controller at CLK0_IN,
    // whose CLKS_OUT0..3 each reach one lane at CLKS_IN. Checks: the symbol checks
    // "<S> != FPP_NULL" of TILE_CTRL, IO_LANE, CLK0_IN, CLKS_OUT0..3, CLKS_IN;
    // "pll_loc && pll_loc->type()==t.symbol(DEV_ELEMENT_IOPLL)", "dst_locs.size()==1".
    void get_lane_locs_from_pll_loc(std::vector<FPP_LOCATION*>& lanes, FPP_LOCATION* pll_loc);
    // The site a pad cell's constraint points at: its fixed location's site, else the first site
    // whose first bonded cluster lies in one of its boxes, else null.
    // Checks: "IO_PAD != FPP_NULL", "IO_LANE != FPP_NULL", "pad->type() == IO_PAD".
    FPP_LOCATION* get_refclk_input_loc_from_constrained_pad(FPP_CELL* pad_cell) const;
    // The place of a clock-pin cluster's site in its column and the pin number of its first pad
    // (the first number of "P<n>X<x>Y<y>", taken modulo 48: the pads of an IO96 block count over
    // both tiles); tile 0 and pin -1 for no cluster.
    // Checks: "IO_PAD != FPP_NULL", "pad_loc", "pad", "refclk_loc", and a pad name that does not
    // read as "P<n>X<x>Y<y>" ("Unable to read the pin index of pad <name>").
    void get_clkio_tile_and_pin_index(int* tile_index, int* pin_index, FPP_LOCATION* clkio_loc);
    // Another site in the same IO96 block (element kind 2967), in column order; null when none.
    FPP_LOCATION* find_opposite_refclk_location(FPP_LOCATION* refclk_loc);

    // ---- What the device stage built ----
    const REFCLK_LOC_INFO& refclk_loc_info() const { return *m_refclk_loc_info; }
    const std::map<uint16_t, std::vector<REFCLK_GID_DATA>>& refclk_gid_columns() const
    {
        return m_refclk_gid_columns;
    }

protected:
    // The block hierarchy of the die (the module's own, else the place information's).
    const DYGR_PLACE_BLOCK_HIERARCHY_INFO* hierarchy() const;
    // Families 28 and 29: rows of sites keyed by y.
    bool keyed_by_rows() const;
    // One level-2 debug line per site of the index.
    void debug_sites() const;
    // The I/O PLLs reachable from the atom through reference-clock atoms of its network number
    // (param 514), upstream or downstream, in the order the search meets them; each once.
    std::vector<CDB_ATOM_NODE*> plls_in_network(CDB_ATOM_NODE* refclk_atom, bool upstream) const;

    std::unique_ptr<REFCLK_LOC_INFO> m_refclk_loc_info;
    std::map<uint16_t, std::vector<REFCLK_GID_DATA>> m_refclk_gid_columns;
    std::vector<int> m_plls_needing_refclk_atom;
    std::map<int, REFCLK_TYPE> m_refclk_atom_types;
    std::multimap<int, int> m_ibuf_to_refclk_atoms;
    std::map<int, int> m_upstream_pll_to_downstream_pll_map;
    std::map<int, int> m_refclk_to_cascade_src_pll;
    std::vector<std::unique_ptr<REFCLK_NETWORK>> m_refclk_networks;
    bool m_refclk_networks_built = false;
    int m_previously_rewired = 2;

    FPP_SYMBOL m_sym_type;
    FPP_SYMBOL m_sym_io_cluster;
    FPP_SYMBOL m_sym_refclk_group;
    FPP_SYMBOL m_sym_refclk2lane;
    FPP_SYMBOL m_sym_num_tiles;
    FPP_SYMBOL m_sym_refclk_input_pin;
    FPP_SYMBOL m_sym_refclk_input;
    FPP_SYMBOL m_sym_refclk_pll_group;
    FPP_SYMBOL m_sym_in1, m_sym_in2, m_sym_in3;
    FPP_SYMBOL m_sym_out1, m_sym_out2, m_sym_out3;
    FPP_SYMBOL m_sym_up, m_sym_down;
    FPP_SYMBOL m_sym_clkout;
    FPP_SYMBOL m_sym_ref_clkin;
    FPP_SYMBOL m_sym_io_clkout;
    FPP_SYMBOL m_sym_w0, m_sym_w1, m_sym_w2, m_sym_w3;
    FPP_SYMBOL m_sym_n;
    FPP_SYMBOL m_sym_pll_cascade_in;
};

namespace CPLL {

// The module made by create_refclk_input_gen6_module, null when there is none. The library's own.
extern __attribute__((visibility("hidden"))) REFCLK_INPUT_GEN6* s_refclk_input_gen6;
// Settings read when the library loads.
extern __attribute__((visibility("hidden"))) bool s_cpll_force_disable_refclk_network_previously_rewired;
extern __attribute__((visibility("hidden"))) bool s_cpll_enable_emif_refclk_sharing;

// A new reference-clock module; the caller hands it to the placement environment, which owns it.
// Checks: no module of this factory exists ("s_refclk_input_gen6 == NULL").
PCC_MODULE* create_refclk_input_gen6_module();

} // namespace CPLL
