// The generation-8 device model: I/O PLL locations typed by their kind of site, the
// normal/source-synchronous feedback mark, and the external/zero-delay feedback option that an
// I/O-bank PLL shares with the fabric-feeding PLL of its IO96 block. Reports under the module's
// source name.
#include "cpll_gen8.h"

#include "cpll_util.h"

#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dev/dev_phys_impl.h>
#include <dygr/dygr_place_block_hierarchy_info.h>
#include <dygr/dygr_place_info.h>
#include <fpp/fpp_device_sys.h>
#include <fpp/fpp_resource.h>
#include <gen/mem_initializer.h>

#include <algorithm>

namespace {

// Builds a location for each I/O PLL site of the device and hangs on it the placer resources that
// tell the kinds of site apart. create_all_iopll_locations drives the rest in two passes: the
// first creates and marks the locations, the second adds the feedback option and needs the first
// pass finished, since it looks up a sibling's location. site_kind supplies the type of a site,
// while is_top_pll and is_left_mpfe_adjacent_iopll decide marks from its position in the block
// hierarchy and the routing. The left-block answer is cached in members that each build resets
// before its first question.
const MEM_INITIALIZER s_mem_initializer("CPLL");

constexpr const char* k_source = "periph/cpll/cpll_gen8";

// Does not return, so the code after a failed check may use the tested pointer without a further
// branch.
[[noreturn]] void l_internal_error(const char* text, int line) { cpll_internal_error(text, k_source, line); }

constexpr int k_fabric_pll_impl = 601;
constexpr DEV_ELEMENT_ENUM k_io96_element = DEV_ELEMENT_ENUM(2967);
constexpr DEV_ELEMENT_ENUM k_tile_element = DEV_ELEMENT_ENUM(1393);
constexpr DEV_ELEMENT_ENUM k_mpfe_element = DEV_ELEMENT_ENUM(3295);
constexpr DB_OUTPUT_PORT_TYPE k_mpfe_search_oport = DB_OUTPUT_PORT_TYPE(14857);
// Bounds the fan-out walk of is_mpfe_adjacent: an element beyond this depth does not count as
// adjacent.
constexpr unsigned k_mpfe_search_depth = 20;
constexpr const char* k_top_tile_name = "TBIO48TILE_TOP";

} // namespace

// The type is read from the site's place block through its physical implementation. A gid that
// lacks either ends in an internal error, so this is no probe for arbitrary block ids.
int CPLL_GEN8::site_kind(unsigned gid) const
{
    if (m_place_info == nullptr)
        l_internal_error("m_place_info != NULL", __LINE__);
    const DYGR_PLACE_BLOCK* place_block = m_place_info->get_place_block(gid);
    if (place_block == nullptr)
        l_internal_error("place_block != NULL", __LINE__);
    const DYGR_BLK_PHYSICAL_IMPLEMENTATION* phys_impl = place_block->get_physical_implementation();
    if (phys_impl == nullptr)
        l_internal_error("phys_impl != NULL", __LINE__);
    return phys_impl->get_base_phys_impl_enum();
}

// False covers any other kind too, unknown ones included. Rejecting those is left to the first
// pass of create_all_iopll_locations, after which "not fabric" can be read as "I/O bank".
bool CPLL_GEN8::is_fabric_site(unsigned gid) const { return site_kind(gid) == k_fabric_pll_impl; }

void CPLL_GEN8::create_all_iopll_locations()
{
    // Checked before anything is created: without this symbol the lock-id range below could not be
    // attached to a site.
    const FPP_SYMBOL lock_id = FPP_SYMBOL::lookup("IO_TILE_LOCK_ID");
    if (lock_id == FPP_SYMBOL::NULL_VALUE())
        l_internal_error("IO_TILE_LOCK_ID != FPP_NULL", __LINE__);
    if (m_place_info == nullptr)
        l_internal_error("m_place_info != NULL", __LINE__);
    if (m_fpp_device == nullptr)
        l_internal_error("m_fpp_device != NULL", __LINE__);
    // A repeated build must count from zero. After the first pass, the I/O-bank and fabric counts
    // add up to the total, because another kind of site stops the build.
    m_num_iopll_locations = 0;
    m_num_io_bank_locations = 0;
    m_num_fabric_locations = 0;
    m_num_normal_ss_locations = 0;
    // A new device build asks afresh which IO96 block is the left MPFE-adjacent one.
    m_left_mpfe_io96_known = false;

    const auto add_mark = [](FPP_LOCATION* location, FPP_SYMBOL symbol) {
        location->add_resource(FPP_RESOURCE::create_simple(symbol, FPP_VAL(), 1, 1), true);
    };

    for (const unsigned gid : m_place_info->get_block_gids(DEV_ELEMENT_IOPLL)) {
        ++m_num_iopll_locations;
        const int base_phys_impl = site_kind(gid);
        FPP_LOCATION* location = create_location(gid);
        if (location == nullptr)
            l_internal_error("location != NULL", __LINE__);
        // Added before the kind is looked at, so fabric and I/O-bank sites alike offer the whole
        // non-negative range of a 32-bit signed integer as lock id.
        location->add_resource(FPP_RESOURCE::create_range(lock_id, 0, 0x7FFFFFFF, 1), true);
        if (base_phys_impl == k_fabric_pll_impl) {
            add_mark(location, m_fbrpll_location_sym);
            ++m_num_fabric_locations;
        } else if (base_phys_impl == DEV_PHYS_IMPL_IOPLL || base_phys_impl == DEV_PHYS_IMPL_DEFAULT) {
            // The top mark comes in addition to the I/O-bank mark below, so a search by the
            // I/O-bank mark finds top PLLs as well.
            if (is_top_pll(gid))
                add_mark(location, m_io96_top_iopll_location_sym);
            add_mark(location, m_io48_iopll_location_sym);
            ++m_num_io_bank_locations;
        } else {
            // A new kind of site must be given its own branch above; it is not quietly counted as
            // an I/O-bank PLL.
            l_internal_error("base_phys_impl == DEV_PHYS_IMPL_IOPLL || base_phys_impl == DEV_PHYS_IMPL_DEFAULT",
                             __LINE__);
        }
        // The question is false for a fabric site, so the fabric PLL of the left block keeps this
        // mark and that block's I/O-bank PLLs go without it. With six sites, two of them I/O-bank
        // PLLs of the left block, the count ends at 4.
        if (!is_left_mpfe_adjacent_iopll(gid)) {
            add_mark(location, m_normal_ss_feedback_sym);
            ++m_num_normal_ss_locations;
        }
        // Walks the site's direct children up to the illegal id that ends the sibling chain. A
        // child for which no location is made is passed over.
        for (unsigned child = hierarchy()->get_first_child(gid); child != DEV_ILLEGAL_GLOBAL_ID;
             child = hierarchy()->get_next_sibling(child))
            if (FPP_LOCATION* child_location = create_location_recursively(child))
                location->add_child(child_location);
    }

    // The external/zero-delay feedback path: a non-top I/O-bank PLL and the fabric-feeding PLL of
    // its IO96 block hold the same option object, so that the placer gives both one value.
    for (FPP_LOCATION* location : m_fpp_device->get_locations(iopll_type())) {
        const unsigned gid = get_gid_from_fpp_location(location);
        if (is_fabric_site(gid))
            continue;
        FPP_RESOURCE* res = FPP_RESOURCE::create_option(m_zdb_ext_feedback_sym, {m_zdb_ext_io_sym, m_zdb_ext_fbr_sym}, 1);
        location->add_resource(res, true);
        // A top PLL keeps an option object of its own: its feedback choice is not tied to the
        // fabric PLL.
        if (is_top_pll(gid))
            continue;
        const unsigned parent_io96 = hierarchy()->get_ancestor_of_kind(gid, k_io96_element);
        std::vector<unsigned> sibling_plls;
        if (!(hierarchy()->get_child_blocks(parent_io96, DEV_ELEMENT_IOPLL, &sibling_plls, true) > 0))
            l_internal_error("m_block_hierarchy_info->get_child_blocks(parent_io96, DEV_ELEMENT_IOPLL, &sibling_plls) > 0",
                             __LINE__);
        // Takes the first fabric PLL in the block's list. An IO96 block with a non-top I/O-bank
        // PLL but no fabric PLL stops the build.
        const auto sibling_fbrpll = std::find_if(sibling_plls.begin(), sibling_plls.end(),
                                                 [this](unsigned g) { return is_fabric_site(g); });
        if (sibling_fbrpll == sibling_plls.end())
            l_internal_error("sibling_fbrpll != sibling_plls.end()", __LINE__);
        FPP_LOCATION* sibling_loc = m_fpp_device->get_location_by_payload(*sibling_fbrpll);
        if (sibling_loc == nullptr)
            l_internal_error("sibling_loc != nullptr", __LINE__);
        // The same pointer as above, not a second option with equal symbols: two objects could
        // take different values. The flag is true for the first holder and false here.
        sibling_loc->add_resource(res, false);
    }
}

// Goes by the instance name of the tile around the site. The place info comes from the current
// device rather than from m_place_info, so a current device must be set.
bool CPLL_GEN8::is_top_pll(unsigned gid)
{
    const unsigned tile = hierarchy()->get_ancestor_of_kind(gid, k_tile_element);
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        l_internal_error("device != NULL", __LINE__);
    const DYGR_PLACE_INFO* place_info = device->get_die_info()->get_dygr_die_info()->get_place_info();
    const DYGR_BLK_SUBBLOCK_INFO* subblock = place_info->get_subblock_info(tile);
    // A site outside any tile is no top PLL.
    return subblock != nullptr && subblock->get_instance_name() == k_top_tile_name;
}

// Follows the fan-out of the site's outputs of one port type and stops at the first that reaches
// an MPFE element. A site without such outputs is not adjacent.
bool CPLL_GEN8::is_mpfe_adjacent(unsigned gid)
{
    std::vector<unsigned> outs;
    get_blk_output_re_gids(gid, k_mpfe_search_oport, &outs);
    for (const unsigned re : outs) {
        std::vector<unsigned> found;
        collect_res_in_fanout_by_type(re, k_mpfe_element, k_mpfe_search_depth, found);
        if (!found.empty())
            return true;
    }
    return false;
}

// True for any I/O-bank PLL in the chosen IO96 block, even one that is not itself adjacent: one
// adjacent PLL is enough to select the block.
bool CPLL_GEN8::is_left_mpfe_adjacent_iopll(unsigned gid)
{
    if (is_fabric_site(gid))
        return false;
    // The answer depends only on the device: the left-most IO96 block holding an MPFE-adjacent
    // I/O PLL is looked for once per device build, so that asking for every site costs one search
    // per site in all, not one per pair of sites.
    if (!m_left_mpfe_io96_known) {
        if (m_place_info == nullptr)
            l_internal_error("m_place_info != NULL", __LINE__);
        // Starts above any expected coordinate, so the first adjacent block wins at once. For
        // adjacent blocks met at x = 40, 12 and 12, the choice moves from the first to the second
        // and stays there.
        unsigned best_x = 0x7FFFFFFF;
        unsigned best = DEV_ILLEGAL_GLOBAL_ID;
        for (const unsigned iopll_gid_i : m_place_info->get_block_gids(DEV_ELEMENT_IOPLL)) {
            if (iopll_gid_i == DEV_ILLEGAL_GLOBAL_ID)
                l_internal_error("iopll_gid_i != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
            const unsigned io96_gid_i = hierarchy()->get_ancestor_of_kind(iopll_gid_i, k_io96_element);
            if (io96_gid_i == DEV_ILLEGAL_GLOBAL_ID)
                l_internal_error("io96_gid_i != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
            const DYGR_PLACE_BLOCK* io96_block = m_place_info->get_place_block(io96_gid_i);
            if (io96_block == nullptr)
                l_internal_error("io96_block", __LINE__);
            // Ties keep the first block found.
            if (is_mpfe_adjacent(iopll_gid_i) && io96_block->get_x() < best_x) {
                best_x = io96_block->get_x();
                best = io96_gid_i;
            }
        }
        // Stored even when nothing was found: the illegal id together with the known flag means
        // "searched, none", which spares later calls the fan-out walk.
        m_left_mpfe_io96 = best;
        m_left_mpfe_io96_known = true;
    }
    // Without an adjacent block no site is excluded, and the caller gives the
    // normal/source-synchronous mark to every site.
    if (m_left_mpfe_io96 == DEV_ILLEGAL_GLOBAL_ID)
        return false;
    return hierarchy()->get_ancestor_of_kind(gid, k_io96_element) == m_left_mpfe_io96;
}
