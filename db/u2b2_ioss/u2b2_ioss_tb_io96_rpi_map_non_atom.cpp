// The programmable inversions of core-interface ports that UFIs drive without an atom.
#include "u2b2_ioss_tb_io96_rpi_map.h"

#include "u2b2_ioss_tb_io96_config_creator_module.h"
#include "u2b2_ioss_tb_io96_config_creator_module_route_search.h"
#include "u2b2_ioss_tb_utils.h"
#include "u2b2_ioss_zsym_auto.h"

#include <kestavon_fmt.h>
#include <msg_vdebug.h>

#include <dbcm/dbcm_chip.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dygr/dygr_place_info.h>
#include <dygr/dygr_route_info.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_module.h>

#include <algorithm>

namespace {

constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_tb_io96_config_creator_module";

[[noreturn]] void l_internal_error(const char* text, int line) { u2b2_ioss_internal_error(text, k_source, line); }

// Two searches share this "nothing found" value: the constructor tests the UFI search against it,
// the name traversal the top-level search.
constexpr unsigned k_no_gid = 0xFFFFFFFFu;
constexpr DEV_ELEMENT_ENUM k_core_interface_element = DEV_ELEMENT_ENUM(2997);
// Bounds the fan-out walk that looks for the MPFE behind a multiplexer; with above_used_mpfe set,
// a higher limit can only make the pass skip more ports.
constexpr int k_mpfe_hop_limit = 5;

void l_debug(const std::string& text) { msg_vdebug_impl(2, "%s", text.c_str()); }

const DEV_DEVICE* l_device()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        l_internal_error("device != nullptr", __LINE__);
    return device;
}

// gids_at returns a reference, so a miss needs a vector that outlives the call; all misses share
// this empty one.
const std::vector<unsigned> k_no_gids;

} // namespace

namespace U2B2_IOSS_UTILS {
inline namespace TB_IO96_RPI_MAP {

// An element is left out of the index when it is no dft_core2db, has no UFI behind it, or its UFI
// has no place block, and this pass then never sees it. The gids come from the argument but the
// place blocks from the current device, so both must describe the same die.
NON_ATOM_PORT_INDEX::NON_ATOM_PORT_INDEX(const DYGR_ROUTE_INFO* route_info) : m_route_info(route_info)
{
    const DYGR_PLACE_INFO* place_info = l_device()->get_die_info()->get_place_info();
    for (const unsigned g : route_info->gids(k_core_interface_element)) {
        if (!l_is_dft_core2db(g))
            continue;
        const unsigned ufi = l_get_ufi_from_core2db_re(g);
        if (ufi == k_no_gid)
            continue;
        const DYGR_PLACE_BLOCK* block = place_info->get_place_block(ufi);
        if (block == nullptr)
            continue;
        // The key is the place of the UFI, not of the interface element, because gids_at is asked
        // with a configuration's coordinates.
        m_by_coord[{int(block->get_x()), int(block->get_y())}].push_back(g);
    }
}

const std::vector<unsigned>& NON_ATOM_PORT_INDEX::gids_at(U2B2_COORD coord) const
{
    const auto it = m_by_coord.find({coord.x, coord.y});
    return it == m_by_coord.end() ? k_no_gids : it->second;
}

// A failed search is kept as well as a good one, so a gid without a top-level port is not searched
// again. The const method writes the map without a lock, so callers sharing an index must not run
// it at the same time.
unsigned NON_ATOM_PORT_INDEX::top_level_port_of(unsigned gid) const
{
    const auto it = m_top_level_ports.find(gid);
    if (it != m_top_level_ports.end())
        return it->second;
    const unsigned top =
        l_get_siso_top_level_port_gid(gid, &DYGR_ROUTE_INFO::begin_fanin_gids, &DYGR_ROUTE_INFO::end_fanin_gids);
    m_top_level_ports.emplace(gid, top);
    return top;
}

std::shared_ptr<const NON_ATOM_PORT_INDEX> l_non_atom_port_index(std::shared_ptr<const NON_ATOM_PORT_INDEX> kept)
{
    const DYGR_ROUTE_INFO* route_info = l_device()->get_die_info()->get_route_info();
    // The address of the route information stands for the die. An index built for another die
    // holds gids of that die's elements, so it is replaced, not reused.
    if (kept != nullptr && kept->route_info() == route_info)
        return kept;
    return std::make_shared<const NON_ATOM_PORT_INDEX>(route_info);
}

std::vector<unsigned> l_get_non_atom_port_re_gids(const U2B2_CONFIG* config, DBCM_CHIP* chip,
                                                  const NON_ATOM_PORT_INDEX& index)
{
    const std::vector<unsigned>& gids = index.gids_at(l_get_coords_from_config(config, chip));
    if (s_verbose_debug_mode) {
        l_debug("DBGDBG: l_get_non_atom_port_re_gids returns:");
        for (const unsigned g : gids)
            l_debug(KESTAVON::fmt_sprintf("DBGDBG:    %u", g));
    }
    return gids;
}

std::vector<std::string> l_get_non_atom_port_top_level_port_strings_by_traversal_for_rpi(
    const U2B2_CONFIG* config, DBCM_CHIP* chip, const NON_ATOM_PORT_INDEX& index)
{
    std::vector<std::string> names;
    // The result can be shorter than the gid list, since elements without a top-level port add
    // nothing, and it can repeat a name when two elements reach the same port.
    for (const unsigned g : l_get_non_atom_port_re_gids(config, chip, index)) {
        if (s_verbose_debug_mode)
            l_debug(KESTAVON::fmt_sprintf("DBGDBG: trying to find top level port for RE with GID %u", g));
        const unsigned top = index.top_level_port_of(g);
        if (top != k_no_gid)
            names.push_back(l_get_blc_port_name(top));
    }
    return names;
}

std::vector<std::string> l_get_hardcoded_non_atom_port_top_level_port_strings_for_rpi()
{
    std::vector<std::string> names;
    for (int i = 11; i <= 18; ++i)
        names.push_back("s235_0_34__vio_mlab_core_periphery__c2p[" + std::to_string(i) + "]");
    for (int i = 6; i <= 13; ++i)
        names.push_back("s235_0_38__vio_mlab_core_periphery__c2p[" + std::to_string(i) + "]");
    return names;
}

void l_debug_dump_top_level_strs(const std::vector<std::string>& traversed)
{
    std::vector<std::string> hardcoded = l_get_hardcoded_non_atom_port_top_level_port_strings_for_rpi();
    // Both lists are sorted so that they can be compared line by line; sorting a copy leaves the
    // caller's order alone.
    std::vector<std::string> found = traversed;
    std::sort(hardcoded.begin(), hardcoded.end());
    std::sort(found.begin(), found.end());
    l_debug("DBGDBG: hardcoded");
    for (const std::string& name : hardcoded)
        l_debug("DBGDBG: " + name);
    l_debug("DBGDBG: traversed");
    for (const std::string& name : found)
        l_debug("DBGDBG: " + name);
}

void l_rpi_map_non_atom_port(const U2B2_CONFIG* config, DBCM_CHIP* chip, bool above_used_mpfe,
                             const NON_ATOM_PORT_INDEX& index)
{
    namespace BLOCK = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs;
    if (config->get_type() == BLOCK::TBESRAM_BF)
        return;
    const std::vector<std::string> names =
        l_get_non_atom_port_top_level_port_strings_by_traversal_for_rpi(config, chip, index);
    if (s_verbose_debug_mode)
        l_debug_dump_top_level_strs(names);
    const DBCM_DEVICE* device = chip->get_device();
    for (const std::string& name : names) {
        const DBCM_PORT_HANDLE port = device->get_port_handle(config->get_bcm_block_id(), ZSYM::use(1, name));
        // A port that is an RPI port itself is inverted at once; above_used_mpfe plays no part on
        // this path.
        if (device->is_rpi_port(port)) {
            U2B2_CONFIG_CREATOR_MODULE::set_rpi_for_bcm_port(true, port, chip, false);
            continue;
        }
        const DBCM_PORT_HANDLE mux = l_backtrace_thru_mpfe_to_top_level(port);
        // The backtrace returns the port itself when it finds nothing, so this second test drops
        // such ports as well as backtraces that end on an ordinary port.
        if (!device->is_rpi_port(mux))
            continue;
        // With above_used_mpfe set, a multiplexer that reaches the MPFE within the hop limit is
        // left as it is.
        if (above_used_mpfe && l_forwardtrace_to_mpfe_atom(mux, k_mpfe_hop_limit))
            continue;
        U2B2_CONFIG_CREATOR_MODULE::set_rpi_for_bcm_port(true, mux, chip, false);
    }
}

} // namespace TB_IO96_RPI_MAP
} // namespace U2B2_IOSS_UTILS
