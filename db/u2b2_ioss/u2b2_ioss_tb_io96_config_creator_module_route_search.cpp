/*
 * Searches the routing graph breadth-first from one element, along fan-in or fan-out, for
 * top-level ports or for elements that meet a predicate. One engine returns the first hit in a
 * repeatable order, the other collects the top-level ports it reaches; thin templates choose the
 * test, and their callers choose the direction by passing the begin and end iterator methods. A
 * separate lookup takes its answer from a configuration's routed network instead. The remaining
 * functions classify a gid by element kind, port name or position, and some serve as search
 * predicates. Graph searches and gid tests read the current device, so one must be set first.
 */
#include "u2b2_ioss_tb_io96_config_creator_module_route_search.h"

#include "u2b2_ioss_tb_utils.h"

#include <cdb/cdb_re_routing.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dev/dev_part.h>
#include <dygr/dygr_place_info.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_re_to_tree_id_cache.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <stdexcept>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_tb_io96_config_creator_module";

// Stands for "nothing found" in results and "no block" in port records. It has the top bit set
// like an element gid, so compare with it before using a result as an element.
constexpr unsigned k_no_gid = 0xFFFFFFFFu;
// Marks a gid as a routing element: 0x12 becomes 0x80000012. Setting it twice changes nothing, so
// it can be applied to a gid in either form.
constexpr unsigned k_re_gid_bit = 0x80000000u;
// Elements up to this many hops from the start are tested; one hop fewer are expanded.
constexpr uint64_t k_max_depth = 20;
constexpr int k_top_level_graph = 1;
constexpr int k_udm_trait = 44;
constexpr DEV_ELEMENT_ENUM k_ufi_in_element = DEV_ELEMENT_ENUM(3130);
constexpr DEV_ELEMENT_ENUM k_ufi_out_element = DEV_ELEMENT_ENUM(3131);
constexpr DEV_ELEMENT_ENUM k_io96core_intf_fs_re = DEV_ELEMENT_ENUM(2997);
constexpr unsigned k_ufi_data_in = 14561;
constexpr unsigned k_ufi_data_out = 4207;

[[noreturn]] void l_internal_error(const char* text, int line) { u2b2_ioss_internal_error(text, k_source, line); }

// Read afresh on each call, so the result follows a change of the current device. Do not keep the
// pointer across such a change.
const DYGR_ROUTE_INFO* l_get_route_info()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        l_internal_error("device != nullptr", __LINE__);
    return device->get_die_info()->get_route_info();
}

// The model translator of the current device when it has trait 44, else none.
std::shared_ptr<DYGR_UDM_TRANSLATOR> l_obtain_translator()
{
    // A missing device means no translator here, not an error. Both search engines call
    // l_get_route_info first, which has already stopped in that case. Without a translator the
    // ordering falls back to plain gid order.
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        return nullptr;
    const DEV_PART_MANAGER part_manager;
    if (!part_manager.test_device_trait_of(device->get_basic_info()->get_device_enum(), k_udm_trait))
        return nullptr;
    return DYGR_UDM_TRANSLATOR::obtain(device, nullptr);
}

// The element kind and index of a gid in the form the routing library is in; null element: the
// caller's internal error.
struct ELEMENT_KEY {
    DEV_ELEMENT_ENUM element;
    unsigned index;
};

ELEMENT_KEY l_element_key(const DYGR_ROUTE_ELEMENT* re)
{
    // The active mode tells which type lies behind the pointer. The static_cast checks nothing
    // itself, so a mode without a case of its own must end in the error rather than be read as one
    // of the two known types.
    switch (DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager.get_active_mode()) {
    case DYGR_ROUTE_INFO_RAW:
        return {re->get_element_enum(), re->get_index()};
    case DYGR_ROUTE_INFO_UDM_TG: {
        const auto* udm = static_cast<const DYGR_ROUTE_ELEMENT_UDM_TG*>(re);
        return {udm->get_element_enum(), udm->get_index()};
    }
    default:
        l_internal_error("Unhandled", __LINE__);
    }
}

// The caller hands in its own text and line, so an unknown gid is reported at the place that asked
// for it.
ELEMENT_KEY l_element_key_or_report(const DYGR_ROUTE_INFO* route_info, unsigned gid, const char* what, int line)
{
    const DYGR_ROUTE_ELEMENT* re = route_info->get_route_element(gid);
    if (re == nullptr)
        l_internal_error(what, line);
    return l_element_key(re);
}

// The element whose neighbours a search takes for g: the other side of a UFI's pass-through
// pair, else g itself.
unsigned l_ufi_pass_through(const DYGR_ROUTE_INFO* route_info, unsigned g)
{
    const DYGR_RE_PORT in = route_info->get_input_port_of_re_gid(g);
    const DYGR_RE_PORT out = route_info->get_output_port_of_re_gid(g);
    const DEV_ELEMENT_ENUM element = route_info->get_dev_element_from_gid(g);
    // An input element is settled within this branch: on the data port it becomes the data output
    // of the same block with the same index, so input 5 leads to output 5; on another port it
    // stays itself. The block test comes first because a gid without an input port has no block to
    // look up.
    if (in.block_gid != k_no_gid && element == k_ufi_in_element) {
        if (in.port_type == k_ufi_data_in)
            return route_info->get_output_port_re_gid(in.block_gid, DB_OUTPUT_PORT_TYPE(k_ufi_data_out), in.index);
        return g;
    }
    // The reverse swap, from data output to data input, again keeping the block and the index.
    if (out.block_gid != k_no_gid && element == k_ufi_out_element && out.port_type == k_ufi_data_out)
        return route_info->get_input_port_re_gid(out.block_gid, DB_INPUT_PORT_TYPE(k_ufi_data_in), out.index);
    return g;
}

// The breadth-first queue of one search: every gid enters once, at its first occurrence.
class SEARCH_QUEUE {
public:
    // The start enters as passed, while the searches set the top bit on each neighbour. A start
    // without that bit would count as a different gid when a cycle leads back to it.
    explicit SEARCH_QUEUE(unsigned start) { push(start, 0); }
    bool empty() const { return m_queue.empty(); }
    std::pair<unsigned, uint64_t> pop()
    {
        // Copied before pop_front, which destroys the element; a reference would dangle.
        const auto front = m_queue.front();
        m_queue.pop_front();
        return front;
    }
    void push(unsigned gid, uint64_t depth)
    {
        // Popped gids stay in the set, so a cycle cannot queue them again. Since the queue is
        // first in, first out, the first entry of a gid also has its smallest depth.
        if (m_queued.insert(gid).second)
            m_queue.emplace_back(gid, depth);
    }

private:
    std::deque<std::pair<unsigned, uint64_t>> m_queue;
    std::unordered_set<unsigned> m_queued;
};

// Returns the nearest element that meets the target, or k_no_gid when none lies within the depth
// limit. The test comes when an element leaves the queue, so a start that meets it is returned at
// once. Further hits are not looked for, so a result does not prove that it is the only one.
template <typename B, typename E, typename TARGET>
unsigned l_single_result_search(unsigned start, B begin, E end, TARGET target)
{
    const DYGR_ROUTE_INFO* route_info = l_get_route_info();
    // One translator serves the whole search: it answers the same order at every expansion.
    const std::shared_ptr<DYGR_UDM_TRANSLATOR> translator = l_obtain_translator();
    SEARCH_QUEUE queue(start);
    while (!queue.empty()) {
        const auto [g, d] = queue.pop();
        if (target(g))
            return g;
        if (d >= k_max_depth)
            continue;
        const unsigned g2 = l_ufi_pass_through(route_info, g);
        // Borrowed here for its ordering alone; the gids need not be top-level ports. Sorting the
        // neighbours decides which of several hits at equal depth is met first, independent of the
        // order in which the routing library lists them.
        ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER neighbours(translator);
        for (auto it = (route_info->*begin)(g2); it != (route_info->*end)(g2); ++it)
            neighbours.m_gids.insert(*it | k_re_gid_bit);
        for (const unsigned n : neighbours.m_gids)
            queue.push(n, d + 1);
    }
    return k_no_gid;
}

// Collects ports instead of stopping at the first. A top-level port is recorded but not expanded,
// so ports reachable solely through it are not found, and a start that is itself such a port
// yields just itself. Neighbours are queued unsorted because queue order does not change which
// elements lie within the depth limit, and the result sorts itself.
template <typename B, typename E, typename SKIP>
ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER l_all_ports_search(unsigned start, B begin, E end, SKIP skip)
{
    const DYGR_ROUTE_INFO* route_info = l_get_route_info();
    ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER result(l_obtain_translator());
    SEARCH_QUEUE queue(start);
    while (!queue.empty()) {
        const auto [g, d] = queue.pop();
        if (route_info->is_top_level_port(g)) {
            result.m_gids.insert(g);
            continue;
        }
        if (d >= k_max_depth)
            continue;
        const unsigned g2 = l_ufi_pass_through(route_info, g);
        // The predicate sees the element after the pass-through swap, not the one popped. It
        // blocks expansion only: a top-level port has been recorded before this point even if the
        // predicate would match it.
        if (skip(g2))
            continue;
        for (auto it = (route_info->*begin)(g2); it != (route_info->*end)(g2); ++it)
            queue.push(*it | k_re_gid_bit, d + 1);
    }
    return result;
}

std::string l_lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

unsigned l_with_re_bit(unsigned gid) { return gid | k_re_gid_bit; }

} // namespace

// Orders by model instance, then by port within the instance, then by gid. Elements of one
// instance thus stay together however far apart their gids are. The final gid comparison keeps
// distinct elements distinct, which a container that drops equal keys depends on.
bool ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER::SORTER::operator()(unsigned a, unsigned b) const
{
    if (m_translator == nullptr)
        return a < b;
    const UDM_ROUTING::GRAPH* graph = m_translator->get_udm_routing_graph();
    const UDM_UNFOLDED_PORT pa =
        graph->get_unfolded_inst_port(m_translator->get_udm_routing_node(a)).get_unfolded_port(UDM_VIEW_TYPE_RANK(5));
    const UDM_UNFOLDED_PORT pb =
        graph->get_unfolded_inst_port(m_translator->get_udm_routing_node(b)).get_unfolded_port(UDM_VIEW_TYPE_RANK(5));
    if (pa.instance != pb.instance)
        return pa.instance < pb.instance;
    if (pa.port != pb.port)
        return pa.port < pb.port;
    // Two elements on one model port stay two neighbours: the gid decides between them.
    return a < b;
}

ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER::~ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER() = default;

namespace U2B2_IOSS_UTILS {
inline namespace TB_IO96_ROUTE_SEARCH {

// Fan-in gives the root above the element's node, fan-out the leaf below it. k_no_gid covers every
// case without a clear answer: no cache, no configuration or network, an element outside this
// network, or a fan-out with more than one leaf. A caller can then turn to the graph search.
unsigned l_get_single_top_blc_re_gid_from_cdb_re_network(unsigned gid, const U2B2_CONFIG* config, bool fanin)
{
    const std::shared_ptr<const U2B2_RE_TO_TREE_ID_CACHE> cache = u2b2_get_blc_re_gid_to_cdb_re_routing_id_cache();
    if (cache == nullptr)
        return k_no_gid;
    const CDB_RE_ROUTING* network = config == nullptr ? nullptr : config->get_routed_network();
    if (network == nullptr)
        return k_no_gid;
    const CDB_RE_NETWORK_VIEW<CDB_RE_ROUTING, CDB_RE_ROUTING::DYGR_SUBGRAPH_PRED> view(
        *network, network->get_dygr_route_info(), k_top_level_graph);
    int id = -1;
    // The cached id is only a candidate; the test that follows confirms that it belongs to this
    // network and stands for the same element, comparing both gids with the top bit set.
    if (!cache->get_cdb_re_routing_id(gid, id))
        return k_no_gid;
    // The cache covers the networks of every configuration: its node must be this network's.
    if (!network->is_node(id) || l_with_re_bit(network->get_gid(id)) != l_with_re_bit(gid))
        return k_no_gid;
    try {
        // Follows parents until a negative id. A node without a parent is its own root, so the
        // element itself is returned.
        if (fanin) {
            int node = id;
            for (int steps = 0;; ++steps) {
                const int parent = view.get_parent(node);
                if (parent < 0)
                    break;
                // A path without a cycle in a network of n nodes has at most n - 1 steps, so
                // exceeding the size proves a loop that would otherwise never end.
                if (steps > network->size())
                    l_internal_error("routed network parents form a cycle", __LINE__);
                node = parent;
            }
            return l_with_re_bit(network->get_gid(node));
        }
        // Must precede the descent, which needs a leaf to end on.
        if (view.begin_leaf_ids() == view.end_leaf_ids())
            return k_no_gid;
        // Takes the first child at each level; a node that is already a leaf is kept as it is.
        int leaf = id;
        for (int steps = 0; !view.is_leaf(leaf); ++steps) {
            if (steps > network->size())
                l_internal_error("routed network children form a cycle", __LINE__);
            leaf = view.get_first_child(leaf);
        }
        // The descent looked at one branch only. Stepping the leaf iterator once past the leaf
        // found shows whether another follows; if so, the fan-out is ambiguous and no leaf is
        // returned.
        auto it = view.leaf_ids_from(id, leaf);
        ++it;
        if (it != view.end_leaf_ids())
            return k_no_gid;
        return l_with_re_bit(network->get_gid(leaf));
    } catch (const std::out_of_range& e) {
        // The host's network lets a missing embedded sub-network id through as std::out_of_range;
        // nothing of it may reach the host's own caller.
        l_internal_error(e.what(), __LINE__);
    }
}

template <typename B, typename E>
unsigned l_get_siso_top_level_port_gid(unsigned start, B begin, E end)
{
    return l_single_result_search(start, begin, end, [](unsigned g) { return l_is_top_level_port(g); });
}

template <typename B, typename E, typename P>
unsigned l_get_siso_top_level_port_gid_with_predicate(unsigned start, B begin, E end, P target)
{
    return l_single_result_search(start, begin, end, [target](unsigned g) { return target(g); });
}

// Nothing is skipped, so the depth limit and the top-level ports themselves are what bound the
// search.
template <typename B, typename E>
ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER l_get_all_top_level_port_gids(unsigned start, B begin, E end)
{
    return l_all_ports_search(start, begin, end, [](unsigned) { return false; });
}

template <typename B, typename E, typename P>
ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER l_get_all_top_level_port_gids_with_skip_predicate(unsigned start, B begin,
                                                                                         E end, P skip)
{
    return l_all_ports_search(start, begin, end, [skip](unsigned g) { return skip(g); });
}

using FANIN_END = FANIN_BEGIN;
using FANOUT_END = FANOUT_BEGIN;

// The templates are defined in this source, so other sources can link only against the
// combinations instantiated here; a new callable type needs its own line. Begin and end share one
// method pointer type, so the compiler will not notice if they are swapped.
template unsigned l_get_siso_top_level_port_gid<FANIN_BEGIN, FANIN_END>(unsigned, FANIN_BEGIN, FANIN_END);
template unsigned l_get_siso_top_level_port_gid<FANOUT_BEGIN, FANOUT_END>(unsigned, FANOUT_BEGIN, FANOUT_END);
template unsigned l_get_siso_top_level_port_gid_with_predicate<FANIN_BEGIN, FANIN_END, GID_PREDICATE>(
    unsigned, FANIN_BEGIN, FANIN_END, GID_PREDICATE);
template unsigned l_get_siso_top_level_port_gid_with_predicate<FANOUT_BEGIN, FANOUT_END, GID_PREDICATE>(
    unsigned, FANOUT_BEGIN, FANOUT_END, GID_PREDICATE);
template ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER l_get_all_top_level_port_gids<FANIN_BEGIN, FANIN_END>(
    unsigned, FANIN_BEGIN, FANIN_END);
template ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER l_get_all_top_level_port_gids<FANOUT_BEGIN, FANOUT_END>(
    unsigned, FANOUT_BEGIN, FANOUT_END);
template ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER
l_get_all_top_level_port_gids_with_skip_predicate<FANIN_BEGIN, FANIN_END, GID_PREDICATE>(unsigned, FANIN_BEGIN,
                                                                                         FANIN_END, GID_PREDICATE);
template ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER
l_get_all_top_level_port_gids_with_skip_predicate<FANOUT_BEGIN, FANOUT_END, GID_PREDICATE>(unsigned, FANOUT_BEGIN,
                                                                                           FANOUT_END, GID_PREDICATE);

bool l_is_top_level_port(unsigned gid) { return l_get_route_info()->is_top_level_port(gid); }

// Tests the same conditions under which l_ufi_pass_through swaps an input for its output. Keep the
// two in step, and likewise l_is_ufi_out_re with the output branch.
bool l_is_ufi_in_re(unsigned gid)
{
    const DYGR_ROUTE_INFO* route_info = l_get_route_info();
    const DYGR_RE_PORT in = route_info->get_input_port_of_re_gid(gid);
    return in.block_gid != k_no_gid && route_info->get_dev_element_from_gid(gid) == k_ufi_in_element &&
           in.port_type == k_ufi_data_in;
}

bool l_is_ufi_out_re(unsigned gid)
{
    const DYGR_ROUTE_INFO* route_info = l_get_route_info();
    const DYGR_RE_PORT out = route_info->get_output_port_of_re_gid(gid);
    return out.block_gid != k_no_gid && route_info->get_dev_element_from_gid(gid) == k_ufi_out_element &&
           out.port_type == k_ufi_data_out;
}

bool is_gid_lane_per_io96_core_interface_fs_re(unsigned gid)
{
    return l_element_key_or_report(l_get_route_info(), gid, "re_elem", __LINE__).element == k_io96core_intf_fs_re;
}

bool is_gid_lane_per_interface_re(unsigned gid)
{
    const DYGR_ROUTE_INFO* route_info = l_get_route_info();
    const ELEMENT_KEY key = l_element_key_or_report(route_info, gid, "re_elem", __LINE__);
    std::string port;
    // An element without identifiers counts as no lane interface, while a gid unknown to the graph
    // has already been reported as an error. The name match is case-sensitive and may fall
    // anywhere in the text.
    if (!route_info->get_blc_identifiers(key.element, key.index, nullptr, nullptr, &port))
        return false;
    return port.find("LANE_IF0_") != std::string::npos || port.find("LANE_IF1_") != std::string::npos;
}

bool l_is_dft_core2db(unsigned gid)
{
    const DYGR_ROUTE_INFO* route_info = l_get_route_info();
    const ELEMENT_KEY key = l_element_key_or_report(route_info, gid, "re_elem", __LINE__);
    // Without identifiers the text stays empty, which holds no "dft_core2db".
    std::string port;
    route_info->get_blc_port_identifiers(key.element, key.index, nullptr, nullptr, &port);
    return port.find("dft_core2db") != std::string::npos;
}

// Missing identifiers are an error here, unlike in the name tests above, because the caller wants
// the name itself. The result is lower-cased, so compare it with lower-case text.
std::string l_get_blc_port_name(unsigned gid)
{
    const DYGR_ROUTE_INFO* route_info = l_get_route_info();
    const ELEMENT_KEY key = l_element_key_or_report(route_info, gid, "re", __LINE__);
    std::string port;
    if (!route_info->get_blc_port_identifiers(key.element, key.index, nullptr, nullptr, &port))
        l_internal_error("ptrs_valid", __LINE__);
    return l_lower(std::move(port));
}

// Walks back along fan-in to the nearest UFI data output and returns the gid of its block, not of
// the routing element. The predicate accepts only elements that have a block, so a hit gives a
// real block gid.
unsigned l_get_ufi_from_core2db_re(unsigned gid)
{
    const unsigned ufi_out = l_get_siso_top_level_port_gid_with_predicate(
        gid, &DYGR_ROUTE_INFO::begin_fanin_gids, &DYGR_ROUTE_INFO::end_fanin_gids, GID_PREDICATE(&l_is_ufi_out_re));
    if (ufi_out == k_no_gid)
        return k_no_gid;
    return l_get_route_info()->get_output_port_of_re_gid(ufi_out).block_gid;
}

bool l_is_core2db_re_in_this_io96(unsigned gid, U2B2_COORD coord)
{
    // The name test needs one lookup, so it runs before the graph search that may go many levels
    // deep.
    if (!l_is_dft_core2db(gid))
        return false;
    const unsigned block = l_get_ufi_from_core2db_re(gid);
    return block != k_no_gid && l_gid_in_this_ip(block, coord);
}

// Expects a block gid, such as l_get_ufi_from_core2db_re returns. A gid without a place block
// belongs to no position and gives false. Only x and y are compared.
bool l_gid_in_this_ip(unsigned gid, U2B2_COORD coord)
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        l_internal_error("device != nullptr", __LINE__);
    const DYGR_PLACE_BLOCK* block = device->get_die_info()->get_place_info()->get_place_block(gid);
    if (block == nullptr)
        return false;
    return int(block->get_x()) == coord.x && int(block->get_y()) == coord.y;
}

} // namespace TB_IO96_ROUTE_SEARCH
} // namespace U2B2_IOSS_UTILS
