// The reference-clock location index.
#include "refclk_loc_info.h"

#include "cpll_util.h"

#include <gen/mem_initializer.h>

namespace {

const MEM_INITIALIZER s_mem_initializer("CPLL");

constexpr const char* k_source = "periph/cpll/refclk_loc_info";

[[noreturn]] void l_internal_error(const char* text, int line) { cpll_internal_error(text, k_source, line); }

// Callers pass their own __LINE__, so the error points at the lookup that failed and not at this
// helper.
FPP_SYMBOL l_symbol(const char* text, const char* check, int line)
{
    const FPP_SYMBOL symbol = FPP_SYMBOL::lookup(text);
    if (symbol == FPP_SYMBOL::NULL_VALUE())
        l_internal_error(check, line);
    return symbol;
}

// V is deduced from the fallback alone, which is why the callers cast nullptr to FPP_LOCATION*: a
// bare nullptr would make V std::nullptr_t. Looking up with find keeps a query from entering a new
// key.
template <typename MAP, typename V>
V l_value_or(const MAP& map, FPP_LOCATION* key, V otherwise)
{
    const auto it = map.find(key);
    return it != map.end() ? it->second : otherwise;
}

} // namespace

// Must run before the sites are added again. add_locs_and_rrnodes appends to the columns, so
// locations left from an earlier build would stay in front and shift the index, pair index and
// parity of the new ones. The public views are references to four of these maps and so become
// empty too.
void REFCLK_LOC_INFO::clear()
{
    m_iocol_to_refclk_loc_map.clear();
    m_refclk_to_pll_loc_map.clear();
    m_pll_to_refclk_loc_map.clear();
    m_refclk_loc_to_rrnodes_map.clear();
    m_refclk_loc_to_index_map.clear();
    m_refclk_loc_to_col_idx_map.clear();
    m_lane_to_refclk_loc_map.clear();
    m_refclk_loc_to_ios_map.clear();
    m_pad_to_refclk_loc_map.clear();
    m_parity.clear();
    m_zipper_col.clear();
    m_zipper_side.clear();
    m_pair_idx.clear();
}

void REFCLK_LOC_INFO::add_locs_and_rrnodes(FPP_LOCATION* refclk_loc, FPP_LOCATION* pll_loc,
                                           const std::vector<FPP_LOCATION*>& ios, const REFCLK_RRNODES& rrnodes,
                                           uint16_t col, uint16_t block_x, int zipper_x)
{
    std::vector<FPP_LOCATION*>& column = m_iocol_to_refclk_loc_map[col];
    // Taken before push_back, so the first location of a column gets 0. The order of the calls
    // within a column therefore decides index, pair and parity.
    const int index = static_cast<int>(column.size());
    column.push_back(refclk_loc);

    // The two directions can differ. If two sites name the same PLL, both keep it here, while the
    // reverse map below holds just the later site.
    m_refclk_to_pll_loc_map[refclk_loc] = pll_loc;
    m_pll_to_refclk_loc_map[pll_loc] = refclk_loc;
    m_refclk_loc_to_rrnodes_map[refclk_loc] = rrnodes;
    m_refclk_loc_to_index_map[refclk_loc] = index;
    m_refclk_loc_to_col_idx_map[refclk_loc] = col;
    // Integer division: indexes 0 and 1 form pair 0, 2 and 3 form pair 1.
    m_pair_idx[refclk_loc] = index / 2;

    // Whole numbers: a zipper answer outside 16 bits must not wrap onto the other side.
    const bool right = static_cast<int>(block_x) >= zipper_x;
    // A block exactly on the zipper column counts as right as well, since the side test above uses
    // >=.
    m_zipper_col[refclk_loc] = static_cast<int>(block_x) == zipper_x;
    m_zipper_side[refclk_loc] = right;
    // The sense flips across the zipper. With zipper_x 40, index 2 at block_x 52 is on the right
    // and gives true; index 2 at block_x 20 is on the left and gives false, while index 3 there
    // gives true.
    m_parity[refclk_loc] = right ? index % 2 == 0 : index % 2 != 0;

    const FPP_SYMBOL dq_x18 = l_symbol("DQ_X18", "DQ_X18 != FPP_NULL", __LINE__);
    // This lookup and the next serve just as checks that the symbols exist; their results are
    // dropped.
    l_symbol("IO_PAD", "IO_PAD != FPP_NULL", __LINE__);
    l_symbol("IO_CLUSTER", "IO_CLUSTER != FPP_NULL", __LINE__);
    const FPP_SYMBOL io_lane = l_symbol("IO_LANE", "IO_LANE != FPP_NULL", __LINE__);

    // The subscript creates the set even when ios is empty. Adding the same location again extends
    // its set, whereas the single-valued maps above are overwritten.
    LOC_SET& bonded = m_refclk_loc_to_ios_map[refclk_loc];
    std::vector<FPP_LOCATION*> groups;
    std::vector<FPP_LOCATION*> lanes;
    for (FPP_LOCATION* cluster : ios) {
        bonded.insert(cluster);
        cluster->get_ancestors_with_resource(groups, dq_x18, FPP_VAL(FPP_SYMBOL::NULL_VALUE()));
        // With a DQ_X18 ancestor, the I/O lanes below that whole group are mapped, not just the
        // ones around this cluster. The cluster's own lane ancestors are the fallback.
        if (!groups.empty())
            groups.front()->get_descendants(lanes, io_lane);
        else
            cluster->get_ancestors_with_type(lanes, io_lane);
        for (FPP_LOCATION* lane : lanes) {
            if (lane == nullptr)
                l_internal_error("lane_loc", __LINE__);
            m_lane_to_refclk_loc_map[lane] = refclk_loc;
        }
    }
}

// Does not check that refclk_loc was registered, so the two building calls may come in either
// order. If two sites share a pad, the later call wins.
void REFCLK_LOC_INFO::create_pad_to_refclk_loc_map(FPP_LOCATION* refclk_loc, const LOC_SET& pads)
{
    for (FPP_LOCATION* pad : pads)
        m_pad_to_refclk_loc_map[pad] = refclk_loc;
}

// An unknown location is an error here because 0 is a real index and could not signal a miss.
int REFCLK_LOC_INFO::get_refclk_loc_index(FPP_LOCATION* refclk_loc) const
{
    const auto it = m_refclk_loc_to_index_map.find(refclk_loc);
    if (it == m_refclk_loc_to_index_map.end())
        l_internal_error("it != m_refclk_loc_to_index_map.end()", __LINE__);
    return it->second;
}

int REFCLK_LOC_INFO::get_refclk_loc_col_idx(FPP_LOCATION* refclk_loc) const
{
    const auto it = m_refclk_loc_to_col_idx_map.find(refclk_loc);
    if (it == m_refclk_loc_to_col_idx_map.end())
        l_internal_error("it != m_refclk_loc_to_col_idx_map.end()", __LINE__);
    return it->second;
}

void REFCLK_LOC_INFO::get_refclk_col_indices(std::vector<int>& out) const
{
    out.clear();
    for (const auto& [col, locs] : m_iocol_to_refclk_loc_map)
        out.push_back(col);
}

// The reference is to the stored vector: later additions to the column show through it, and
// clear() leaves it dangling.
const std::vector<FPP_LOCATION*>& REFCLK_LOC_INFO::get_refclk_locs(int col_idx) const
{
    const auto it = m_iocol_to_refclk_loc_map.find(col_idx);
    if (it == m_iocol_to_refclk_loc_map.end())
        l_internal_error("m_iocol_to_refclk_loc_map.find(col_idx) != m_iocol_to_refclk_loc_map.end()", __LINE__);
    return it->second;
}

FPP_LOCATION* REFCLK_LOC_INFO::get_refclk_loc_from_pll_loc(FPP_LOCATION* pll_loc) const
{
    const auto it = m_pll_to_refclk_loc_map.find(pll_loc);
    if (it == m_pll_to_refclk_loc_map.end())
        l_internal_error("m_pll_to_refclk_loc_map.find(pll_loc) != m_pll_to_refclk_loc_map.end()", __LINE__);
    return it->second;
}

FPP_LOCATION* REFCLK_LOC_INFO::get_pll_loc_from_refclk_loc(FPP_LOCATION* refclk_loc) const
{
    const auto it = m_refclk_to_pll_loc_map.find(refclk_loc);
    if (it == m_refclk_to_pll_loc_map.end())
        l_internal_error("m_refclk_to_pll_loc_map.find(refclk_loc) != m_refclk_to_pll_loc_map.end()", __LINE__);
    return it->second;
}

// Returns a reference into the map, which is valid until clear().
const REFCLK_RRNODES& REFCLK_LOC_INFO::get_refclk_rrnodes(FPP_LOCATION* refclk_loc) const
{
    const auto it = m_refclk_loc_to_rrnodes_map.find(refclk_loc);
    if (it == m_refclk_loc_to_rrnodes_map.end())
        l_internal_error("m_refclk_loc_to_rrnodes_map.find(refclk_loc) != m_refclk_loc_to_rrnodes_map.end()",
                         __LINE__);
    return it->second;
}

FPP_LOCATION* REFCLK_LOC_INFO::get_refclk_loc_from_lane_loc(FPP_LOCATION* lane_loc) const
{
    return l_value_or(m_lane_to_refclk_loc_map, lane_loc, static_cast<FPP_LOCATION*>(nullptr));
}

FPP_LOCATION* REFCLK_LOC_INFO::get_refclk_loc_from_pad_loc(FPP_LOCATION* pad_loc) const
{
    return l_value_or(m_pad_to_refclk_loc_map, pad_loc, static_cast<FPP_LOCATION*>(nullptr));
}

void REFCLK_LOC_INFO::get_refclk_ios_from_refclk_loc(std::vector<FPP_LOCATION*>& out, FPP_LOCATION* refclk_loc) const
{
    out.clear();
    const auto it = m_refclk_loc_to_ios_map.find(refclk_loc);
    if (it != m_refclk_loc_to_ios_map.end())
        out.assign(it->second.begin(), it->second.end());
}

// Works in three steps: order the two PLLs by the coordinate they do not share, translate both to
// reference-clock locations, then cut the stretch between them out of the stored column. Since x
// is compared first, two PLLs with the same x and y are handled as a column.
void REFCLK_LOC_INFO::get_refclk_locs_from_pll_locs(std::vector<FPP_LOCATION*>& out, FPP_LOCATION* src_pll_loc,
                                                    FPP_LOCATION* dst_pll_loc) const
{
    FPP_LOCATION* start = nullptr;
    FPP_LOCATION* end = nullptr;
    // The start is the PLL of the smaller coordinate along the column (or row); on a tie the
    // destination's site comes first.
    const auto order = [&](int src, int dst) {
        // The strict comparison is what puts the destination first on a tie.
        const bool src_first = src < dst;
        start = get_refclk_loc_from_pll_loc(src_first ? src_pll_loc : dst_pll_loc);
        end = get_refclk_loc_from_pll_loc(src_first ? dst_pll_loc : src_pll_loc);
    };
    bool by_column = false;
    if (src_pll_loc->x() == dst_pll_loc->x()) {
        order(src_pll_loc->y(), dst_pll_loc->y());
        by_column = true;
    } else if (src_pll_loc->y() == dst_pll_loc->y()) {
        order(src_pll_loc->x(), dst_pll_loc->x());
    } else {
        l_internal_error("src_pll_loc->y() == dst_pll_loc->y()", __LINE__);
    }
    // An unregistered PLL has already failed in the lookup; this catches a PLL that was registered
    // with a null reference-clock location.
    if (start == nullptr || end == nullptr)
        l_internal_error("start && end", __LINE__);
    // This coordinate has to equal the col that was given to add_locs_and_rrnodes, or the column
    // is not found.
    const int col = by_column ? start->x() : start->y();

    const auto it = m_iocol_to_refclk_loc_map.find(col);
    if (it == m_iocol_to_refclk_loc_map.end() || it->second.empty())
        l_internal_error("!refclk_col_locs.empty()", __LINE__);
    out.clear();
    for (FPP_LOCATION* loc : it->second) {
        // An empty out means the start has not been reached yet. For a column A, B, C, D with
        // start B and end C, A is skipped, B and C are taken and the walk stops. If start and end
        // are the same, that one location is returned.
        if (out.empty() && loc != start) {
            if (loc == end)
                break;
            continue;
        }
        out.push_back(loc);
        if (loc == end)
            break;
    }
}

// False is also a genuine parity, so the caller cannot tell an unknown location from the answer.
bool REFCLK_LOC_INFO::get_refclk_loc_parity(FPP_LOCATION* refclk_loc) const
{
    return l_value_or(m_parity, refclk_loc, false);
}

bool REFCLK_LOC_INFO::get_refclk_loc_zipper_col(FPP_LOCATION* refclk_loc) const
{
    return l_value_or(m_zipper_col, refclk_loc, false);
}

bool REFCLK_LOC_INFO::get_refclk_loc_zipper_side(FPP_LOCATION* refclk_loc) const
{
    return l_value_or(m_zipper_side, refclk_loc, false);
}

// The fallback 0 is also the pair of the first two locations in a column.
int REFCLK_LOC_INFO::get_refclk_loc_pair_index(FPP_LOCATION* refclk_loc) const
{
    return l_value_or(m_pair_idx, refclk_loc, 0);
}
