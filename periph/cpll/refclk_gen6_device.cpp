// The generation-6 reference-clock device model: the sites of the device in columns (rows on
// families 28 and 29), one location per site with its ports, wires and PLL pairing, the group
// locations over runs of neighbouring sites, the links between neighbours and from PLLs, and the
// device queries the later stages use. Reports under the module's source name.
#include "refclk_gen6.h"

#include "cpll_port_kinds.h"
#include "cpll_util.h"
#include "kestavon_fmt.h"
#include "msg_vdebug.h"

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <cdb/cdb_atom_node.h>
#include <cfg/cfg.h>
#include <dev/dev_device.h>
#include <dev/dev_pad_info.h>
#include <dygr/dygr_place_block_hierarchy_info.h>
#include <dygr/dygr_place_info.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>
#include <fpp/fpp_region.h>
#include <fpp/fpp_resource.h>
#include <gen/mem_initializer.h>
#include <pcc/pcc_export.h>
#include <pcc/pcc_translator.h>
#include <pcc/pflow_location_constraints.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace {

// Turns the placement hierarchy of the device into locations and routing nodes for reference
// clocks. The create_device pass collects gid records, buckets and orders them, builds a location
// and wires for each record, and then adds groups and links that find their sites through
// m_refclk_loc_info. That index is the state the later passes and most queries share, so it has to
// be filled before they run. The order of the records is settled before any location is made,
// because positions in the index later decide which sites are neighbours and how far a cascade may
// reach. PLL, I/O cluster, pad and lane locations are looked up rather than made here, so they
// must exist beforehand. A broken precondition ends in l_internal_error, which does not return.
const MEM_INITIALIZER s_mem_initializer("CPLL");

constexpr const char* k_source = "periph/cpll/refclk_gen6";

// Callers pass their own __LINE__, so the report points at the failed check and not at this
// wrapper. Being noreturn, it lets the code after a null check use the pointer without another
// branch.
[[noreturn]] void l_internal_error(const char* text, int line) { cpll_internal_error(text, k_source, line); }

using namespace CPLL_PORTS;

// The element kinds of reference-clock sites, in the order the sites are collected.
constexpr DEV_ELEMENT_ENUM k_site_elements[] = {DEV_ELEMENT_ENUM(1391), DEV_ELEMENT_ENUM(1393),
                                                DEV_ELEMENT_ENUM(1838), DEV_ELEMENT_ENUM(1840),
                                                DEV_ELEMENT_ENUM(1394)};
constexpr DEV_ELEMENT_ENUM k_io_pad_element = DEV_ELEMENT_ENUM(162);
constexpr DEV_ELEMENT_ENUM k_diff_io_pad_element = DEV_ELEMENT_ENUM(649);
constexpr DEV_ELEMENT_ENUM k_io96_element = DEV_ELEMENT_ENUM(2967);
constexpr int k_swapped_base_device = 590;
constexpr DB_OUTPUT_PORT_TYPE k_cascade_oport = DB_OPORT_PLL_CASCADE_OUT;   // 14863
// Inclusive limit on the difference of two site positions: positions 0 and 5 may be linked, 0 and
// 6 may not.
constexpr int k_max_cascade_distance = 5;        // sites a cascade may span
// Also inclusive, and applied on top of the site distance: pair 0 reaches pair 2 but not pair 3.
constexpr int k_max_cascade_pair_distance = 2;   // pairs of sites, on families 28 and 29
// Divisor that folds the pin numbers of a two-tile block back to a pin within one tile.
constexpr int k_pins_per_tile = 48;

// The swaps of neighbouring sites of a row of families 28 and 29 (positions counted from 0),
// by row size; beyond_first_row: swaps made only in rows past the first.
struct ROW_SWAPS {
    // Matched exactly against the number of records in the row. The size check in
    // sort_refclk_gids_within_column names the same sizes, so a new row size has to be added in
    // both places.
    size_t size;
    // Pairs of positions to exchange in each row of this size. No position appears twice within an
    // entry, so the order of the swaps does not matter.
    std::vector<std::pair<size_t, size_t>> always;
    std::vector<std::pair<size_t, size_t>> beyond_first_row;
};
// A row of 12 sorted as 0 1 2 3 4 5 6 7 ... becomes 1 0 3 2 5 4 6 7 ... in the first row and 1 0 3
// 2 5 4 7 6 ... in later rows; positions 8 to 11 stay put. Size 4 is listed without swaps and
// keeps its sorted order.
const ROW_SWAPS k_row_swaps[] = {
    {4, {}, {}},
    {6, {}, {{0, 1}}},
    {8, {{0, 1}, {2, 3}}, {}},
    {12, {{0, 1}, {2, 3}, {4, 5}}, {{6, 7}}},
};
// Base device 590 swaps these in every row, whatever its size.
const std::vector<std::pair<size_t, size_t>> k_base_590_swaps = {{0, 1}, {2, 3}};

// Looks up a symbol that must already be known. An unknown name stops the run with the caller's
// check text, so callers never go on with a null symbol that would match no type or port.
FPP_SYMBOL l_symbol(const char* text, const char* check, int line)
{
    const FPP_SYMBOL symbol = FPP_SYMBOL::lookup(text);
    if (symbol == FPP_SYMBOL::NULL_VALUE())
        l_internal_error(check, line);
    return symbol;
}

// The location's node of a port, made when it has none.
FPP_RR_NODE* l_port_node(FPP_LOCATION* location, FPP_SYMBOL port)
{
    FPP_RR_NODE* node = location->rr_node(port);
    return node != nullptr ? node : FPP_RR_NODE::create(location, port, false, true);
}

FPP_SYMBOL l_iopll_type() { return PCC::trans<DEV_ELEMENT_ENUM>(k_iopll_element); }

// Placement block of a gid that must have one; the caller's line goes into the report when it does
// not.
const DYGR_PLACE_BLOCK& l_place_block(const DYGR_PLACE_INFO& info, unsigned gid, int line)
{
    const DYGR_PLACE_BLOCK* block = info.get_place_block(gid);
    if (block == nullptr)
        l_internal_error("block", line);
    return *block;
}

// The text goes through a "%s" format, so a percent sign in a location name is printed and not
// read as a conversion.
void l_debug(const std::string& line) { msg_vdebug_impl(2, "%s", line.c_str()); }

// Joins the names with single spaces. An empty list gives "-", so the field in the debug line is
// never blank.
std::string l_names(const std::vector<FPP_LOCATION*>& locations)
{
    std::string text;
    for (const FPP_LOCATION* l : locations)
        text += (text.empty() ? "" : " ") + l->name();
    return text.empty() ? "-" : text;
}

} // namespace

// ---- The stage ----

bool REFCLK_INPUT_GEN6::create_device()
{
    // Both stores are emptied first, so a second call rebuilds the model without keeping sites of
    // the earlier run.
    m_refclk_gid_columns.clear();
    m_refclk_loc_info->clear();
    std::vector<REFCLK_GID_DATA> records;
    cache_refclk_and_pll_gids(records);
    insert_refclk_gid_data_into_columns(records);
    sort_refclk_gids_within_column();
    // Needs the final order within each column, since sites enter the index in that order; the
    // three passes after it read the sites, PLLs, bonded clusters and wires it stores there.
    create_refclk_locations_and_routing_nodes();
    create_refclk_group_locs();
    create_connections_to_adjacent_refclk_locs();
    create_connections_to_pll_locs();
    // Checked here because debug_sites builds a formatted line for each site, which is wasted work
    // when nothing is printed.
    if (msg_vdebug_is_enabled(2))
        debug_sites();
    return true;
}

// ---- Sites and columns ----

void REFCLK_INPUT_GEN6::cache_refclk_and_pll_gids(std::vector<REFCLK_GID_DATA>& out) const
{
    if (m_place_info == nullptr)
        l_internal_error("m_place_info != NULL", __LINE__);
    for (const DEV_ELEMENT_ENUM kind : k_site_elements) {
        for (const unsigned gid : m_place_info->get_block_gids(kind)) {
            const DYGR_PLACE_BLOCK& block = l_place_block(*m_place_info, gid, __LINE__);
            // Every site starts afresh: a site that lacks one of its two elements must not take
            // the previous site's and pair two sites with one PLL.
            REFCLK_GID_DATA record;
            bool has_refclk = false;
            bool has_pll = false;
            // Only one level is walked, so the reference-clock element's parent is the site block
            // itself. The location pass relies on this when it asks for the parent to get the
            // site's x.
            for (unsigned child = hierarchy()->get_first_child(gid); child != DEV_ILLEGAL_GLOBAL_ID;
                 child = hierarchy()->get_next_sibling(child)) {
                const DEV_ELEMENT_ENUM element = m_place_info->get_element_enum(child);
                if (element == DEV_ELEMENT_INVALID)
                    l_internal_error("dev_element != DEV_ELEMENT_INVALID", __LINE__);
                if (element == k_refclk_element) {
                    record.refclk_gid = child;
                    has_refclk = true;
                } else if (element == k_iopll_element) {
                    record.pll_gid = child;
                    has_pll = true;
                } else if (element == k_diff_io_pad_element || element == k_io_pad_element) {
                    // Unlike the two single elements, a site may have several I/O pads,
                    // single-ended or differential. They are kept for the pad-to-site map and do
                    // not decide whether the block is a site.
                    record.io_gids.push_back(child);
                }
            }
            // An incomplete block is reported and dropped, not treated as an error. The message
            // names the element that is missing: with a reference clock but no PLL it says "I/O
            // PLL", and with neither it says "reference-clock".
            if (!has_refclk || !has_pll) {
                l_debug(KESTAVON::fmt_sprintf("REFCLK_INPUT_GEN6: site gid %u has no %s element; it is no "
                                              "reference-clock site",
                                              gid, has_refclk ? "I/O PLL" : "reference-clock"));
                continue;
            }
            // The coordinates are those of the site block, not of the child elements; they choose
            // the column and the order within it.
            record.x = block.get_x();
            record.y = block.get_y();
            out.push_back(std::move(record));
        }
    }
}

void REFCLK_INPUT_GEN6::insert_refclk_gid_data_into_columns(const std::vector<REFCLK_GID_DATA>& records)
{
    // The key is y when sites lie in rows and x when they lie in columns, so each bucket is one
    // line of sites. A key seen for the first time creates its bucket.
    for (const REFCLK_GID_DATA& record : records)
        m_refclk_gid_columns[keyed_by_rows() ? record.y : record.x].push_back(record);
}

// Puts each bucket into the order that defines site positions. Columns are simply sorted by y;
// rows are sorted by x and then have certain neighbours exchanged.
void REFCLK_INPUT_GEN6::sort_refclk_gids_within_column()
{
    // Key of the first bucket, against which later rows are told apart for the extra swaps. The
    // 65535 is never compared, because with no buckets the loop below does not run.
    const uint16_t first_key = m_refclk_gid_columns.empty() ? 65535 : m_refclk_gid_columns.begin()->first;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    // With no current device the ordinary swap table applies.
    const bool base_590 = device != nullptr && device->get_basic_info()->get_base_device_enum() == k_swapped_base_device;
    for (auto& [key, records] : m_refclk_gid_columns) {
        if (!keyed_by_rows()) {
            std::stable_sort(records.begin(), records.end(),
                             [](const REFCLK_GID_DATA& a, const REFCLK_GID_DATA& b) { return a.y < b.y; });
            continue;
        }
        // The sort must come before the swaps, since the swap tables name positions in x order.
        std::stable_sort(records.begin(), records.end(),
                         [](const REFCLK_GID_DATA& a, const REFCLK_GID_DATA& b) { return a.x < b.x; });
        const size_t size = records.size();
        // Other row sizes have no defined swap order, so the run stops instead of giving sites
        // wrong positions. The check comes before the base-device case and so holds there too.
        if (!(records.empty() || size == 4 || size == 6 || size == 8 || size == 12))
            l_internal_error("locations_list.empty() || locations_list.size() == 4 || locations_list.size() == 6 || "
                             "locations_list.size() == 8 || locations_list.size() == 12",
                             __LINE__);
        // Captures the records of the current row and exchanges them in place. Only b is tested
        // against the size, which is enough because a is the smaller position in each pair of the
        // tables.
        const auto swap_all = [&](const std::vector<std::pair<size_t, size_t>>& swaps) {
            for (const auto& [a, b] : swaps)
                if (b < records.size())
                    std::swap(records[a], records[b]);
        };
        // This table replaces the one by row size, hence the continue; running both on a row of 8
        // would swap positions 0 to 3 back again.
        if (base_590) {
            swap_all(k_base_590_swaps);
            continue;
        }
        for (const ROW_SWAPS& row : k_row_swaps) {
            if (row.size != size)
                continue;
            swap_all(row.always);
            // The first row has key equal to first_key and is left out. A row of 6 there stays in
            // x order, while the next one starts 1 0 2 3.
            if (key > first_key)
                swap_all(row.beyond_first_row);
        }
    }
}

// ---- Locations, nodes and the index ----

void REFCLK_INPUT_GEN6::create_refclk_locations_and_routing_nodes()
{
    const FPP_SYMBOL bonded_io_pad = l_symbol("BONDED_IO_PAD", "BONDED_IO_PAD != FPP_NULL", __LINE__);
    const FPP_SYMBOL io_tile_lock_id = l_symbol("IO_TILE_LOCK_ID", "IO_TILE_LOCK_ID != FPP_NULL", __LINE__);
    const FPP_SYMBOL io_pad = l_symbol("IO_PAD", "IO_PAD != FPP_NULL", __LINE__);
    if (m_fpp_device == nullptr)
        l_internal_error("m_fpp_device != NULL", __LINE__);
    if (m_place_info == nullptr)
        l_internal_error("m_place_info != NULL", __LINE__);
    const FPP_SYMBOL refclk_type = PCC::trans<DEV_ELEMENT_ENUM>(k_refclk_element);
    const FPP_SYMBOL iopll_type = l_iopll_type();

    for (auto& [key, records] : m_refclk_gid_columns) {
        if (records.empty())
            continue;
        // Worked out once from the first site in the bucket and used for all of them; in a row
        // every site has the same y anyway.
        const int zipper_x =
            get_zipper_x_coordinate(l_place_block(*m_place_info, records.front().refclk_gid, __LINE__).get_y());
        for (const REFCLK_GID_DATA& record : records) {
            FPP_LOCATION* refclk_loc = create_location_with_gid(refclk_type, record.refclk_gid);
            if (refclk_loc == nullptr)
                l_internal_error("refclk_loc", __LINE__);
            // These port nodes must exist before the edge table below, which fetches them by
            // symbol and links them without a null test.
            for (const FPP_SYMBOL port : {m_sym_in1, m_sym_in2, m_sym_in3, m_sym_out1, m_sym_out2, m_sym_out3,
                                          m_sym_clkout, m_sym_up, m_sym_down})
                FPP_RR_NODE::create(refclk_loc, port, false, true);
            // The wires belong to the device and not to a location, so they cannot be found again
            // by port. The index keeps this struct so that the linking passes can reach them.
            REFCLK_RRNODES wires;
            const std::pair<FPP_RR_NODE**, FPP_SYMBOL> wire_attributes[] = {
                {&wires.w0_node, m_sym_w0}, {&wires.w1_node, m_sym_w1}, {&wires.w2_node, m_sym_w2},
                {&wires.w3_node, m_sym_w3}, {&wires.n_node, m_sym_n}};
            for (const auto& [wire, attribute] : wire_attributes) {
                *wire = FPP_RR_NODE::create(m_fpp_device, true);
                (*wire)->add_attribute(attribute);
            }
            const auto port = [&](FPP_SYMBOL symbol) { return refclk_loc->rr_node(symbol); };
            // The wires form a ladder that mostly runs downwards: w3 and w2 reach each other, w2
            // reaches w1, w1 reaches w0, and w0 reaches n. A clock on out3 can therefore go w3,
            // w2, w1, w0, n, while one on out1 enters at w1 and cannot get up to w2. clkout skips
            // w1 and enters at w0, w2 or w3.
            const std::pair<FPP_RR_NODE*, FPP_RR_NODE*> edges[] = {
                {port(m_sym_clkout), wires.w0_node}, {port(m_sym_clkout), wires.w2_node},
                {port(m_sym_clkout), wires.w3_node}, {port(m_sym_out1), wires.w1_node},
                {wires.w1_node, port(m_sym_in1)},    {port(m_sym_out2), wires.w2_node},
                {wires.w2_node, port(m_sym_in2)},    {port(m_sym_out3), wires.w3_node},
                {wires.w3_node, port(m_sym_in3)},    {wires.w3_node, wires.w2_node},
                {wires.w2_node, wires.w3_node},      {wires.w2_node, wires.w1_node},
                {wires.w1_node, wires.w0_node},      {wires.w0_node, wires.n_node}};
            for (const auto& [from, to] : edges)
                from->add_fanout(to);

            FPP_LOCATION* pll_loc = m_fpp_device->get_location_by_payload(record.pll_gid);
            if (pll_loc == nullptr)
                l_internal_error("pll_loc", __LINE__);
            // Parent of exactly this PLL and this site, named after the PLL, so the two are tied
            // together in the location tree.
            FPP_LOCATION* pair = create_location(m_sym_refclk_pll_group, pll_loc->name() + "~REFCLK_IOPLL_GROUP");
            pair->add_child(pll_loc);
            pair->add_child(refclk_loc);

            // Sink for the bonded pins: each I/O cluster accepted in the loop below gets an edge
            // from its clock output to this node.
            FPP_RR_NODE* ref_clkin = FPP_RR_NODE::create(refclk_loc, m_sym_ref_clkin, false, true);
            std::vector<FPP_LOCATION*> bonded;
            REFCLK_LOC_INFO::LOC_SET met;
            std::vector<FPP_LOCATION*> pad_clusters;
            // The width of the PLL's reference-clock port gives the number of candidate pins, each
            // of which is then translated to its own port symbol.
            const size_t pins = get_iport_re_gid_from_block_gid(record.pll_gid, k_refclk_iport).size();
            for (size_t i = 0; i < pins; ++i) {
                const FPP_SYMBOL pin = PCC::trans_port(iopll_type, k_refclk_iport, static_cast<unsigned short>(i));
                const FPP_RR_NODE* rclk_in = pll_loc->rr_node(pin);
                if (rclk_in == nullptr)
                    l_internal_error("rclk_in_rr", __LINE__);
                // Goes backwards from the PLL input to the cluster that drives it, looking at the
                // first fan-in alone. An input with no driver, or one driven by something other
                // than an I/O cluster, stops the run, so the I/O routing must already be in place.
                FPP_LOCATION* cluster = rclk_in->fanins().empty() ? nullptr : rclk_in->fanins().front()->location();
                if (cluster == nullptr || cluster->type() != m_sym_io_cluster)
                    l_internal_error("fanin_loc && fanin_loc->type() == IO_CLUSTER", __LINE__);
                // A cluster whose pad is not bonded out has no package pin to bring a clock in, so
                // it is passed over without an error.
                if (!cluster->has_resource(bonded_io_pad))
                    continue;
                FPP_LOCATION* pad_loc = cluster->child(io_pad);
                if (pad_loc == nullptr)
                    l_internal_error("pad_loc", __LINE__);
                // The pad may lie under more clusters than the one that led here, and each of
                // those can carry the clock too.
                pad_loc->get_ancestors_with_type(pad_clusters, m_sym_io_cluster);
                for (FPP_LOCATION* c : pad_clusters) {
                    // Different PLL inputs can lead to the same cluster. Without this test it
                    // would be listed twice and get a second resource and a second edge.
                    if (!met.insert(c).second)
                        continue;
                    bonded.push_back(c);
                    c->add_resource(FPP_RESOURCE::create_constant(m_sym_refclk_input_pin, FPP_VAL(), 1), true);
                    l_port_node(c, m_sym_io_clkout)->add_fanout(ref_clkin);
                }
            }

            // The PLL's own tile lock is attached to the site and to each bonded cluster as the
            // same object, not as copies, so all of them refer to one lock.
            FPP_RESOURCE* lock = pll_loc->resource(io_tile_lock_id, FPP_VAL());
            if (lock == nullptr)
                l_internal_error("pll_resource", __LINE__);
            refclk_loc->add_resource(lock, false);
            for (FPP_LOCATION* c : bonded)
                c->add_resource(lock, false);

            // The x comes from the site block, because in row mode the key holds y and the index
            // needs both.
            const unsigned holder = hierarchy()->get_parent(record.refclk_gid);
            const uint16_t block_x = l_place_block(*m_place_info, holder, __LINE__).get_x();
            m_refclk_loc_info->add_locs_and_rrnodes(refclk_loc, pll_loc, bonded, wires, key, block_x, zipper_x);

            // Covers all I/O elements of the site, bonded or not, unlike the bonded list above. A
            // set is used since several elements can lead to the same pad.
            REFCLK_LOC_INFO::LOC_SET pads;
            std::vector<FPP_LOCATION*> clusters;
            std::vector<FPP_LOCATION*> cluster_pads;
            for (const uint32_t io_gid : record.io_gids) {
                // An I/O element the I/O module gave no location has no pads to map.
                const FPP_LOCATION* io_loc = m_fpp_device->get_location_by_payload(io_gid);
                if (io_loc == nullptr)
                    continue;
                io_loc->get_ancestors_with_type(clusters, m_sym_io_cluster);
                for (const FPP_LOCATION* c : clusters) {
                    c->get_children(cluster_pads, io_pad);
                    pads.insert(cluster_pads.begin(), cluster_pads.end());
                }
            }
            m_refclk_loc_info->create_pad_to_refclk_loc_map(refclk_loc, pads);
        }
    }
}

// Makes one group for each run of neighbouring sites in a column, from single sites up to the
// whole column. A column of 4 gives 4 + 3 + 2 + 1 = 10 groups and one of 12 gives 78, less those
// skipped for 3V lanes.
void REFCLK_INPUT_GEN6::create_refclk_group_locs()
{
    const FPP_SYMBOL lane_3v = l_symbol("LANE_3V", "LANE_3V != FPP_NULL", __LINE__);
    // Groups serve memory interfaces only: a design without their lanes or tile controllers needs
    // none.
    bool has_emif = false;
    // The first lane or tile controller settles the question, so the walk over the whole netlist
    // stops there. With no netlist no groups are made.
    if (m_netlist != nullptr)
        for (CDB_ATOM_NODE* atom : m_netlist->nodes(CDB_TRAVERSE_HIERARCHY))
            if (atom->is_io_12_lane() || atom->is_tile_ctrl()) {
                has_emif = true;
                break;
            }
    if (!has_emif)
        return;
    // Being static, the setting is read the first time this line is reached and then kept for the
    // life of the process; changing it later has no effect.
    static const bool allow_use_of_3v_tiles = cfg_is_on("emif_allow_placement_in_3v_tiles", true);

    std::vector<int> columns;
    m_refclk_loc_info->get_refclk_col_indices(columns);
    std::vector<FPP_LOCATION*> ios;
    for (const int col : columns) {
        const std::vector<FPP_LOCATION*>& locs = m_refclk_loc_info->get_refclk_locs(col);
        // The lane cache is indexed by position in this column, so it is made anew for each
        // column.
        const size_t max_tiles = locs.size();
        // The lanes of each site's PLL, asked once per site: every window of the column needs them.
        std::vector<std::vector<FPP_LOCATION*>> site_lanes(max_tiles);
        std::vector<bool> asked(max_tiles, false);
        for (size_t k = 1; k <= max_tiles; ++k) {
            for (size_t s = 0; s + k <= max_tiles; ++s) {
                std::vector<FPP_LOCATION*> children;
                std::vector<FPP_LOCATION*> lanes;
                // Gathers the sites of the window with their bonded clusters as group children.
                // Lanes are kept apart, because they are only linked by routing and do not become
                // children.
                for (size_t index = s; index < s + k; ++index) {
                    if (!(index < max_tiles))
                        l_internal_error("index < max_tiles", __LINE__);
                    FPP_LOCATION* loc = locs[index];
                    children.push_back(loc);
                    m_refclk_loc_info->get_refclk_ios_from_refclk_loc(ios, loc);
                    children.insert(children.end(), ios.begin(), ios.end());
                    if (!asked[index]) {
                        get_lane_locs_from_pll_loc(site_lanes[index], m_refclk_loc_info->get_pll_loc_from_refclk_loc(loc));
                        asked[index] = true;
                    }
                    lanes.insert(lanes.end(), site_lanes[index].begin(), site_lanes[index].end());
                }
                // One 3V lane rules out the whole window, since a group must be usable in full.
                // Windows that avoid that site are still made.
                if (!allow_use_of_3v_tiles &&
                    std::any_of(lanes.begin(), lanes.end(), [&](const FPP_LOCATION* l) { return l->has_resource(lane_3v); })) {
                    l_debug("Skipping creation of REFCLK_GRP location containing following lanes (one of the lanes is "
                            "a 3V lane)");
                    for (const FPP_LOCATION* lane : lanes)
                        l_debug(KESTAVON::fmt_sprintf("\t %s", lane->name().c_str()));
                    continue;
                }
                // The name passed holds only the size, so all windows of two sites ask for
                // REFCLK_GROUP_x2; it does not tell one window from another.
                FPP_LOCATION* group = create_location(
                    m_sym_refclk_group, KESTAVON::fmt_sprintf("REFCLK_GROUP_x%d", static_cast<int>(k)));
                if (group == nullptr)
                    l_internal_error("refclk_grp_loc", __LINE__);
                for (FPP_LOCATION* child : children)
                    group->add_child(child);
                FPP_RR_NODE* to_lanes = FPP_RR_NODE::create(group, m_sym_refclk2lane, false, true);
                to_lanes->set_name("REFCLK2LANE");
                for (FPP_LOCATION* lane : lanes) {
                    // A lane lies in many windows, so its node is made by the first and reused by
                    // the rest. In a column of 4, the site at position 1 is in 6 windows, and its
                    // lanes can get an edge from each.
                    FPP_RR_NODE* lane_node = lane->rr_node(m_sym_refclk2lane);
                    if (lane_node == nullptr) {
                        lane_node = FPP_RR_NODE::create(lane, m_sym_refclk2lane, false, true);
                        lane_node->set_name("REFCLK2LANE");
                    }
                    to_lanes->add_fanout(lane_node);
                }
                // Stores the number of sites in the window on the group as its tile count.
                group->add_resource(FPP_RESOURCE::create_simple(m_sym_num_tiles, FPP_VAL(static_cast<int>(k)), 1, 1),
                                    true);
            }
        }
    }
}

// Joins each site with the next one in index order, which after the row swaps need not be the next
// one by x.
void REFCLK_INPUT_GEN6::create_connections_to_adjacent_refclk_locs()
{
    std::vector<int> columns;
    m_refclk_loc_info->get_refclk_col_indices(columns);
    for (const int col : columns) {
        const std::vector<FPP_LOCATION*>& locs = m_refclk_loc_info->get_refclk_locs(col);
        // Written as i + 1 < size because size - 1 would wrap round on an empty column.
        for (size_t i = 0; i + 1 < locs.size(); ++i) {
            FPP_LOCATION* a = locs[i];
            FPP_LOCATION* b = locs[i + 1];
            FPP_RR_NODE* up = a->rr_node(m_sym_up);
            FPP_RR_NODE* down = b->rr_node(m_sym_down);
            if (up == nullptr || down == nullptr)
                l_internal_error("up && down", __LINE__);
            // This link runs one way, from the later site's down port to the earlier site's up
            // port; the wire links below run both ways.
            down->add_fanout(up);
            const REFCLK_RRNODES& ra = m_refclk_loc_info->get_refclk_rrnodes(a);
            const REFCLK_RRNODES& rb = m_refclk_loc_info->get_refclk_rrnodes(b);
            // Wires join only their own number across sites, so changing wire happens inside a
            // site. w0 and n get no such link and stay local, which means a clock from a neighbour
            // must come in on w1, w2 or w3.
            ra.w3_node->add_fanout(rb.w3_node);
            rb.w3_node->add_fanout(ra.w3_node);
            ra.w2_node->add_fanout(rb.w2_node);
            rb.w2_node->add_fanout(ra.w2_node);
            ra.w1_node->add_fanout(rb.w1_node);
            rb.w1_node->add_fanout(ra.w1_node);
        }
    }
}

// Gives PLL cascades two paths: over the site wires, and by direct edges to the reference pins of
// other PLLs nearby in the same column.
void REFCLK_INPUT_GEN6::create_connections_to_pll_locs()
{
    const FPP_SYMBOL iopll_type = l_iopll_type();
    const FPP_SYMBOL cascade_in = PCC::trans_port(iopll_type, k_cascade_iport, 0);
    const FPP_SYMBOL cascade_out = PCC::trans_port(iopll_type, k_cascade_oport, 0);
    const FPP_SYMBOL pin_in = PCC::trans_port(iopll_type, k_refclk_pin_iport, 0);
    // Gives DEV_ILLEGAL_GLOBAL_ID for a location outside any such block, so callers must test for
    // that before comparing two results.
    const auto io96_of = [&](const FPP_LOCATION* l) {
        return hierarchy()->get_ancestor_of_kind(get_gid_from_fpp_location(l), k_io96_element);
    };
    std::vector<int> columns;
    m_refclk_loc_info->get_refclk_col_indices(columns);
    for (const int col : columns) {
        const std::vector<FPP_LOCATION*>& locs = m_refclk_loc_info->get_refclk_locs(col);
        for (FPP_LOCATION* r : locs) {
            FPP_LOCATION* p = m_refclk_loc_info->get_pll_loc_from_refclk_loc(r);
            FPP_RR_NODE* in_node = l_port_node(p, cascade_in);
            FPP_RR_NODE* out_node = l_port_node(p, cascade_out);
            const REFCLK_RRNODES& w = m_refclk_loc_info->get_refclk_rrnodes(r);
            // The cascade output enters the ladder at its top two wires, and n is the only wire
            // that leads back into a PLL. A cascade to a neighbour can thus go w2, the neighbour's
            // w2, w1, w0, n and into its cascade input.
            out_node->add_fanout(w.w3_node);
            out_node->add_fanout(w.w2_node);
            w.n_node->add_fanout(in_node);
            const int i = m_refclk_loc_info->get_refclk_loc_index(r);
            // Each ordered pair of sites is visited and the distance tests are symmetric, so two
            // PLLs in range can each feed the other.
            for (FPP_LOCATION* r2 : locs) {
                FPP_LOCATION* p2 = m_refclk_loc_info->get_pll_loc_from_refclk_loc(r2);
                if (p2 == nullptr)
                    l_internal_error("downstream_pll_location != NULL", __LINE__);
                if (p2 == p)
                    continue;
                // Two PLLs without an IO96 bank share none.
                if (keyed_by_rows() && io96_of(p) != DEV_ILLEGAL_GLOBAL_ID && io96_of(p) == io96_of(p2))
                    continue;
                FPP_LOCATION* site2 = m_refclk_loc_info->get_refclk_loc_from_pll_loc(p2);
                const int i2 = m_refclk_loc_info->get_refclk_loc_index(site2);
                if (std::abs(i - i2) > k_max_cascade_distance)
                    continue;
                // A second limit for rows only. Sites five positions apart pass the test above but
                // are still dropped when their pair indices differ by more than two.
                if (keyed_by_rows() && std::abs(m_refclk_loc_info->get_refclk_loc_pair_index(r) -
                                                m_refclk_loc_info->get_refclk_loc_pair_index(site2)) >
                                           k_max_cascade_pair_distance)
                    continue;
                FPP_RR_NODE* refclk_in = l_port_node(p2, pin_in);
                if (refclk_in == nullptr)
                    l_internal_error("refclk_in_rr != NULL", __LINE__);
                out_node->add_fanout(refclk_in);
            }
        }
    }
}

// ---- Queries ----

void REFCLK_INPUT_GEN6::get_lane_locs_from_pll_loc(std::vector<FPP_LOCATION*>& lanes, FPP_LOCATION* pll_loc)
{
    const FPP_SYMBOL tile_ctrl = l_symbol("TILE_CTRL", "TILE_CTRL != FPP_NULL", __LINE__);
    const FPP_SYMBOL io_lane = l_symbol("IO_LANE", "IO_LANE != FPP_NULL", __LINE__);
    const FPP_SYMBOL clk0_in = l_symbol("CLK0_IN", "CLK0_IN != FPP_NULL", __LINE__);
    const std::array<FPP_SYMBOL, 4> clks_out = {l_symbol("CLKS_OUT0", "CLKS_OUT0 != FPP_NULL", __LINE__),
                                                l_symbol("CLKS_OUT1", "CLKS_OUT1 != FPP_NULL", __LINE__),
                                                l_symbol("CLKS_OUT2", "CLKS_OUT2 != FPP_NULL", __LINE__),
                                                l_symbol("CLKS_OUT3", "CLKS_OUT3 != FPP_NULL", __LINE__)};
    const FPP_SYMBOL clks_in = l_symbol("CLKS_IN", "CLKS_IN != FPP_NULL", __LINE__);
    const FPP_SYMBOL iopll_type = l_iopll_type();
    if (pll_loc == nullptr || pll_loc->type() != iopll_type)
        l_internal_error("pll_loc && pll_loc->type()==t.symbol(DEV_ELEMENT_IOPLL)", __LINE__);

    // The caller's old contents are dropped, so the vector holds this PLL's lanes only.
    lanes.clear();
    std::vector<FPP_LOCATION*> dst_locs;
    find_locs_from_fpp_rr_graph(pll_loc, PCC::trans_port(iopll_type, k_lvds_clk_oport, 0), tile_ctrl, clk0_in,
                                dst_locs, 1, true);
    if (dst_locs.size() != 1)
        l_internal_error("dst_locs.size()==1", __LINE__);
    // Taken out before the loop, which reuses dst_locs for the lane searches.
    FPP_LOCATION* tile = dst_locs.front();
    for (const FPP_SYMBOL out : clks_out) {
        find_locs_from_fpp_rr_graph(tile, out, io_lane, clks_in, dst_locs, 1, true);
        if (dst_locs.size() != 1)
            l_internal_error("dst_locs.size()==1", __LINE__);
        lanes.push_back(dst_locs.front());
    }
}

// Finds the site a pad's placement constraint points to. An exact location takes precedence over
// boxes, and null means that the constraint names no site.
FPP_LOCATION* REFCLK_INPUT_GEN6::get_refclk_input_loc_from_constrained_pad(FPP_CELL* pad_cell) const
{
    const FPP_SYMBOL io_pad = l_symbol("IO_PAD", "IO_PAD != FPP_NULL", __LINE__);
    l_symbol("IO_LANE", "IO_LANE != FPP_NULL", __LINE__);
    if (pad_cell == nullptr || pad_cell->type() != io_pad)
        l_internal_error("pad->type() == IO_PAD", __LINE__);

    // The cell's own constraint, else the one the location-constraint store keeps for its atom.
    FPP_REGION_CONSTRAINT constraint = pad_cell->region_constraint();
    // The store is asked only when the cell has no constraint of its own, so one on the cell wins.
    // The store's answer is written over the empty constraint.
    if (constraint.is_empty() && m_location_constraints != nullptr)
        if (const CDB_ATOM_NODE* atom = get_atom_from_fpp_cell(pad_cell))
            m_location_constraints->get_region_constraint(atom, constraint);
    // The answer is final even when the pad maps to no site; the boxes are not tried after that.
    if (constraint.location() != nullptr)
        return m_refclk_loc_info->get_refclk_loc_from_pad_loc(constraint.location());
    if (constraint.boxes().empty() || m_fpp_device == nullptr)
        return nullptr;
    std::vector<FPP_LOCATION*> ios;
    // Returns the first site whose first bonded cluster lies within the boxes. Sites without
    // bonded clusters cannot match, and when several sites fit, the device's location order
    // decides.
    for (FPP_LOCATION* loc : m_fpp_device->get_locations(m_sym_refclk_input)) {
        m_refclk_loc_info->get_refclk_ios_from_refclk_loc(ios, loc);
        if (!ios.empty() && FPP_BBOX::contains(constraint.boxes(), ios.front()->bbox()))
            return loc;
    }
    return nullptr;
}

// Reads the pin number from the pad's name and takes the tile index from the position of the site
// that the pad maps to.
void REFCLK_INPUT_GEN6::get_clkio_tile_and_pin_index(int* tile_index, int* pin_index, FPP_LOCATION* clkio_loc)
{
    const FPP_SYMBOL io_pad = l_symbol("IO_PAD", "IO_PAD != FPP_NULL", __LINE__);
    // No clock input is a valid case: the outputs become tile 0 and pin -1, and the -1 is what
    // tells it apart from a real pin on tile 0.
    if (clkio_loc == nullptr) {
        *tile_index = 0;
        *pin_index = -1;
        return;
    }
    FPP_LOCATION* pad_loc = clkio_loc->child(io_pad);
    if (pad_loc == nullptr)
        l_internal_error("pad_loc", __LINE__);
    // Missing pad data and an unknown pad both end as a null pad, so one check covers the two.
    const DEV_PAD* pad = m_pad_info != nullptr ? m_pad_info->get_pad_by_global_id(get_gid_from_fpp_location(pad_loc))
                                               : nullptr;
    if (pad == nullptr)
        l_internal_error("pad", __LINE__);
    const char* name = pad->get_string_data(DEV_PAD_STRING_NAME);
    int pin = -1;
    int x = 0;
    // All three numbers must be read, although x and y are not used further. A name such as
    // P53X10Y2 gives pin 53, which is folded below to 53 % 48 = 5, while pin 12 would stay 12.
    int y = 0;
    // A name that does not read leaves no pin to program: said here, where the pad is known.
    if (std::sscanf(name, "P%dX%dY%d", &pin, &x, &y) != 3)
        l_internal_error(KESTAVON::fmt_sprintf("Unable to read the pin index of pad %s", name).c_str(), __LINE__);
    FPP_LOCATION* refclk_loc = m_refclk_loc_info->get_refclk_loc_from_pad_loc(pad_loc);
    if (refclk_loc == nullptr)
        l_internal_error("refclk_loc", __LINE__);
    *tile_index = m_refclk_loc_info->get_refclk_loc_index(refclk_loc);
    // Pads of an IO96 block count over both of its tiles.
    *pin_index = pin >= k_pins_per_tile ? pin % k_pins_per_tile : pin;
}

// Finds the other site in the same IO96 block. The first match in column order is returned, and
// null when the block holds no second site.
FPP_LOCATION* REFCLK_INPUT_GEN6::find_opposite_refclk_location(FPP_LOCATION* refclk_loc)
{
    if (refclk_loc == nullptr)
        return nullptr;
    const unsigned io96 = hierarchy()->get_ancestor_of_kind(get_gid_from_fpp_location(refclk_loc), k_io96_element);
    // Sites outside any IO96 block have no opposite.
    if (io96 == DEV_ILLEGAL_GLOBAL_ID)
        return nullptr;
    std::vector<int> columns;
    m_refclk_loc_info->get_refclk_col_indices(columns);
    // All columns are searched, so the partner need not share the column of the given site.
    for (const int col : columns)
        for (FPP_LOCATION* loc : m_refclk_loc_info->get_refclk_locs(col))
            if (loc != refclk_loc &&
                hierarchy()->get_ancestor_of_kind(get_gid_from_fpp_location(loc), k_io96_element) == io96)
                return loc;
    return nullptr;
}

// ---- Debug text ----

void REFCLK_INPUT_GEN6::debug_sites() const
{
    std::vector<int> columns;
    m_refclk_loc_info->get_refclk_col_indices(columns);
    std::vector<FPP_LOCATION*> ios;
    for (const int col : columns)
        for (FPP_LOCATION* loc : m_refclk_loc_info->get_refclk_locs(col)) {
            const REFCLK_LOC_INFO& info = *m_refclk_loc_info;
            info.get_refclk_ios_from_refclk_loc(ios, loc);
            // The "at" test comes first, so a site in the zipper column is never reported as left
            // or right of it.
            const char* side = info.get_refclk_loc_zipper_col(loc)    ? "at"
                               : info.get_refclk_loc_zipper_side(loc) ? "right"
                                                                       : "left";
            l_debug(KESTAVON::fmt_sprintf(
                "REFCLK_INPUT_GEN6: site %s column %d position %d pair %d parity %s zipper %s PLL %s bonded %s",
                loc->name().c_str(), col, info.get_refclk_loc_index(loc), info.get_refclk_loc_pair_index(loc),
                info.get_refclk_loc_parity(loc) ? "true" : "false", side,
                info.get_pll_loc_from_refclk_loc(loc)->name().c_str(), l_names(ios).c_str()));
        }
}
