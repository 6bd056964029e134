/*
 * Programs the RPI inversion settings on the chip for the atoms of one configuration, then for its
 * non-atom ports. rpi_map picks a handler by each atom's basic type; the handler decides which
 * terminals need a setting and with which inversion, and passes the port on to l_rpi_map_physical.
 * That function writes the setting on the port itself or on a multiplexer port it finds by tracing
 * the routing network. Device, routing data and tracer come from global accessors, so a current
 * device must be set before the call. A set of ports written during the call is shared by the
 * handlers, so that clearing an old setting does not undo a new one.
 */
#include "u2b2_ioss_tb_io96_rpi_map.h"

#include "u2b2_ioss_tb_io96_atom_classification.h"
#include "u2b2_ioss_tb_io96_config_creator_module.h"
#include "u2b2_ioss_tb_io96_config_creator_module_route_search.h"
#include "u2b2_ioss_tb_utils.h"
#include "u2b2_ioss_zsym_auto.h"

#include <kestavon_fmt.h>
#include <msg_vdebug.h>

#include <cdb/cdb_atom_node.h>
#include <cut/cut_atom_util.h>
#include <dbcm/dbcm_chip.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dev/dev_part.h>
#include <dsym/dsym.h>
#include <dygr/dygr_place_info.h>
#include <dygr/dygr_route_info.h>
#include <place/place_db.h>
#include <u2b2/u2b2_blc_walker.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_netlist.h>
#include <u2b2/u2b2_port_map.h>
#include <u2b2/u2b2_re_network_tracer.h>

#include <deque>
#include <unordered_set>

namespace {

constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_tb_io96_config_creator_module";

// Being noreturn, it lets callers test a pointer and dereference it on the next line without a
// return path of their own.
[[noreturn]] void l_internal_error(const std::string& text, int line)
{
    u2b2_ioss_internal_error(text.c_str(), k_source, line);
}

// All ones, so bit 31 is set here as well: recognise a missing gid by comparing with this value,
// not by testing the RE bit.
constexpr unsigned k_no_gid = 0xFFFFFFFFu;
// Fan-in and fan-out iterators are read with this bit or-ed in before a gid is looked up, queued
// or compared, so that one element has one value throughout a search.
constexpr unsigned k_re_gid_bit = 0x80000000u;
constexpr DEV_ELEMENT_ENUM k_mpfe_element = DEV_ELEMENT_ENUM(3290);
constexpr DEV_ELEMENT_ENUM k_mpfe_backtrace_element = DEV_ELEMENT_ENUM(3295);
constexpr DEV_ELEMENT_ENUM k_side_tap_element = DEV_ELEMENT_ENUM(1544);
constexpr DEV_ELEMENT_ENUM k_ufi_out_element = DEV_ELEMENT_ENUM(3131);
constexpr unsigned k_ufi_data_in = 14561;
constexpr unsigned k_ufi_data_out = 4207;
// The UFI-input search tests elements up to this depth and expands them one short of it.
constexpr int k_ufi_search_depth = 19;
// Counted in fan-out steps from the starting port, which is depth 0; an element exactly five steps
// away is still tested.
constexpr int k_mpfe_hop_limit = 5;

namespace RPI = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__rpi_map;
namespace ATOMS = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols;
namespace COMMON = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__common;
using BASIC_TYPE_SYMBOL = ZSYM_SCOPED_SYMBOL<ZSYM_NUMBERED_NAMESPACE<ZSYM_NS_BASIC_TYPE>>;

void l_debug(const std::string& text) { msg_vdebug_impl(2, "%s", text.c_str()); }

const DEV_DEVICE* l_device()
{
    // Fetched on each call rather than cached, so a change of the current device is picked up.
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        l_internal_error("device != nullptr", __LINE__);
    return device;
}

const DYGR_ROUTE_INFO* l_route_info() { return l_device()->get_die_info()->get_route_info(); }

// The first fan-in of a gid, as an RE gid; -1 when it has none.
unsigned l_first_fanin(const DYGR_ROUTE_INFO* route_info, unsigned gid)
{
    auto it = route_info->begin_fanin_gids(gid);
    // The missing case has to leave before the RE bit is or-ed in, since callers compare the
    // result with k_no_gid.
    if (it == route_info->end_fanin_gids(gid))
        return k_no_gid;
    return *it | k_re_gid_bit;
}

unsigned l_fanin_top_level_port(unsigned gid)
{
    // The direction of the walk is set by the pair of iterator getters passed in; here it goes
    // upstream, against the signal.
    return U2B2_IOSS_UTILS::l_get_siso_top_level_port_gid(gid, &DYGR_ROUTE_INFO::begin_fanin_gids,
                                                          &DYGR_ROUTE_INFO::end_fanin_gids);
}

// The ports one rpi_map call has written so far: an output buffer's clearing of its top-level
// port leaves them alone. Set for the duration of the call.
std::unordered_set<DBCM_PORT_HANDLE>* s_written_in_pass = nullptr;

// Points s_written_in_pass at its own set while it lives and puts the earlier pointer back
// afterwards, so a nested call gets a fresh set and the outer one resumes with its own. Copying is
// deleted because the global refers to the member of one particular object.
class WRITTEN_IN_PASS_SCOPE {
public:
    WRITTEN_IN_PASS_SCOPE() : m_before(s_written_in_pass) { s_written_in_pass = &m_written; }
    ~WRITTEN_IN_PASS_SCOPE() { s_written_in_pass = m_before; }
    WRITTEN_IN_PASS_SCOPE(const WRITTEN_IN_PASS_SCOPE&) = delete;
    WRITTEN_IN_PASS_SCOPE& operator=(const WRITTEN_IN_PASS_SCOPE&) = delete;

private:
    std::unordered_set<DBCM_PORT_HANDLE> m_written;
    std::unordered_set<DBCM_PORT_HANDLE>* m_before;
};

// Both writes of l_rpi_map_physical go through here, which keeps the record of the pass complete
// for them. The port recorded is the one really written, so after a trace it is the multiplexer
// port and not the terminal's.
void l_set_rpi(bool invert, DBCM_PORT_HANDLE port, DBCM_CHIP* chip, bool trailing)
{
    U2B2_CONFIG_CREATOR_MODULE::set_rpi_for_bcm_port(invert, port, chip, trailing);
    if (s_written_in_pass != nullptr)
        s_written_in_pass->insert(port);
}

// Outside a pass there is no set, and the answer is false for whatever port is asked about.
bool l_written_in_pass(DBCM_PORT_HANDLE port)
{
    return s_written_in_pass != nullptr && s_written_in_pass->count(port) != 0;
}

// The text the verbose MPFE check names the start's element kind with. A start without an element,
// or with a kind outside the generic range, is named as such: a debug switch changes no outcome.
std::string l_element_name(const DYGR_ROUTE_INFO* route_info, unsigned gid)
{
    const DYGR_ROUTE_ELEMENT* re = route_info->get_route_element(gid);
    if (re == nullptr)
        return "no routing element";
    // The range test has to come before the symbol lookup, which is reached only for a kind below
    // the generic limit.
    const DEV_ELEMENT_ENUM element = re->get_element_enum();
    if (element == DEV_ELEMENT_INVALID || element >= dsym_get_generic_dev_element_enum())
        return "invalid element " + std::to_string(int(element));
    return dsym_enum_to_symbol(element).cname();
}

// The one top-level port stored under the terminal's key; -1 when none or several are.
DBCM_PORT_HANDLE l_single_top_level_port(const U2B2_PORT_MAP_DB* db, unsigned atom_id,
                                         const U2B2_NETLIST::ITERM& term)
{
    const U2B2_LOGICAL_PORT key{atom_id, term.get_port_symbol(), term.get_port_index(), 0, 0};
    const U2B2_PORT_MAP_CONTAINER values = db->get(key, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
    // With two ports under the key the result is DBCM_INVALID_PORT, so the callers skip the
    // terminal instead of choosing one of them.
    if (!values.is_single_elem() || !values.has_type(U2B2_PORT_MAP_TYPE_TOP_LEVEL))
        return DBCM_INVALID_PORT;
    return values.storage_to_value(0);
}

// The inputs programmed whatever their inversion, by atom basic type.
struct FIXED_PORT {
    // A pointer, so the symbol is read when a lookup compares it and not when the table is
    // initialised.
    const ZSYM* basic_type;
    unsigned port;
    // Writes to the terminal's own port even if the device does not call it an RPI port; the
    // multiplexer search is then bypassed.
    bool force;
};

const FIXED_PORT k_fixed_ports[] = {
    {&ATOMS::ufi, 14562, false},      {&ATOMS::ufi, 14563, false}, {&ATOMS::ufi, 14564, false},
    {&ATOMS::ufi, 14565, false},      {&ATOMS::tile_ctrl, 14543, false}, {&ATOMS::cpa, 727, false},
    {&ATOMS::esram, 5732, true},
};

// Both type and port must match: 14562 counts on a ufi atom but not on a cpa atom. A null result
// means the terminal is programmed only if it is inverted.
const FIXED_PORT* l_fixed_port(ZSYM basic_type, unsigned port)
{
    for (const FIXED_PORT& fixed : k_fixed_ports)
        if (*fixed.basic_type == basic_type && fixed.port == port)
            return &fixed;
    return nullptr;
}

// Borrowed pointers and the MPFE answer for one rpi_map call. The answer is worked out once there,
// so the handlers agree on it.
struct RPI_ARGS {
    const U2B2_PORT_MAP_DB* db;
    const U2B2_CONFIG* config;
    DBCM_CHIP* chip;
    bool above;
    CDB_CHIP_DB_ENTRY_WRAPPER* entry;
};

using NODE = U2B2_NETLIST::ATOM_NODE_ABSTRACTION;
using ITERM_PTR = U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ITERM>;

// Filters a terminal before anything is written. The inversion is the value to program, which for
// an output enable is the opposite of the terminal's own. Example: a ufi input 14562 that is not
// inverted is in the fixed table and is written with false, while input 14561, also not inverted,
// is left alone.
void l_rpi_map_iterm(unsigned atom_id, const ITERM_PTR& term, bool inverted, ZSYM basic_type, const RPI_ARGS& a,
                     bool trailing)
{
    if (!term || !term->is_connected())
        return;
    const DBCM_PORT_HANDLE port = l_single_top_level_port(a.db, atom_id, *term);
    if (port == DBCM_INVALID_PORT)
        return;
    const FIXED_PORT* fixed = l_fixed_port(basic_type, term->get_port_type());
    if (!inverted && fixed == nullptr)
        return;
    // Placed after the fixed-port test, so with the switch on this clock terminal is skipped even
    // when it is inverted.
    if (U2B2_IOSS_UTILS::g_pa_dprio_clk_rpi_hack_enabled && term->get_port_symbol() == RPI::pa_dprio_clk)
        return;
    // An inverted terminal gets this far without a table entry, hence the null test before reading
    // force.
    U2B2_IOSS_UTILS::l_rpi_map_physical(port, inverted, a.config, a.chip, a.above, trailing,
                                        fixed != nullptr && fixed->force);
}

// Uses is_iterm_inverted, which sees the node as well as the terminal, where the output buffer
// handler asks the terminal alone.
void l_rpi_map_default(unsigned atom_id, const NODE& node, const RPI_ARGS& a)
{
    const ZSYM basic_type = node.get_basic_type();
    for (auto it = node.get_iterms(); it && it->valid(); it->next()) {
        const ITERM_PTR term = it->get();
        // The iterator's result is tested before it is dereferenced; a null terminal goes on as
        // not inverted and is dropped by l_rpi_map_iterm.
        const bool inverted = term && U2B2_CONFIG_CREATOR_MODULE::is_iterm_inverted(node, *term);
        l_rpi_map_iterm(atom_id, term, inverted, basic_type, a, false);
    }
}

// Clears before it writes, because l_rpi_map_iterm writes nothing when the inversion is false and
// a setting left from earlier would then stay in force. Example: an inverted output enable gives
// false, so the clearing is what brings its port to the wanted state.
void l_rpi_map_obuf(unsigned atom_id, const NODE& node, const RPI_ARGS& a)
{
    if (node.get_basic_type() != RPI::obuf)
        l_internal_error("curr_atom_type == obuf", __LINE__);
    // The data input goes first. If both terminals resolve to the same port, the setting just
    // written for the data input is in the pass record and survives the output enable's turn.
    for (const ZSYM symbol : {RPI::obuf_buffer_in, RPI::obuf_oe_in}) {
        const ITERM_PTR term = node.get_iterm(symbol, 0);
        if (!term)
            continue;
        // The output enable of the buffer is active low on the multiplexer: its inversion is the
        // opposite of the terminal's.
        const bool invert = symbol == RPI::obuf_oe_in ? !term->is_inverted() : term->is_inverted();
        const DBCM_PORT_HANDLE port = l_single_top_level_port(a.db, node.get_id(), *term);
        if (port == DBCM_INVALID_PORT)
            continue;
        // A setting from before this pass goes; one that an earlier terminal of this pass wrote
        // stays, or that terminal's inversion would be lost.
        const DBCM_RPI rpi = a.chip->get_rpi(a.chip->get_device()->get_block_of_port(port));
        // The pass record also holds ports written for atoms handled earlier in the same rpi_map
        // call, so those are kept too.
        if (rpi.has_rpi_setting(port) && !l_written_in_pass(port))
            rpi.unset_rpi_bit(port);
        l_rpi_map_iterm(node.get_id(), term, invert, node.get_basic_type(), a, false);
    }
    (void)atom_id;
}

// Runs the default handling and then visits the output enable once more with the opposite of its
// own inversion, as l_rpi_map_obuf does: an enable that is not inverted is passed on with true.
void l_rpi_map_inferred_pdo(unsigned atom_id, const NODE& node, const RPI_ARGS& a)
{
    l_rpi_map_default(atom_id, node, a);
    const ITERM_PTR term = node.get_iterm(RPI::pdo_oe_in, 0);
    if (!term)
        return;
    if (l_single_top_level_port(a.db, node.get_id(), *term) == DBCM_INVALID_PORT)
        return;
    l_rpi_map_iterm(node.get_id(), term, !term->is_inverted(), node.get_basic_type(), a, true);
}

// Besides the default handling, sets inversion on the sources of UFI inputs that lead to the
// lane's two mrnk buses but lie in blocks without a placed atom. Such blocks have no atom to find
// them through, so they are reached by tracing back from the lane's input pins.
void l_rpi_map_nvdl_ac_io_12_lane(unsigned atom_id, const NODE& node, const RPI_ARGS& a)
{
    l_rpi_map_default(atom_id, node, a);
    const CDB_ATOM_NODE* atom = node.get_atom();
    // The steps below need the atom's location and port widths, so a node without one gets the
    // default handling alone.
    if (atom == nullptr)
        return;
    const DEV_DEVICE* device = l_device();
    const DYGR_ROUTE_INFO* route_info = device->get_die_info()->get_route_info();
    const DYGR_PLACE_INFO* place_info = device->get_die_info()->get_place_info();
    const U2B2_RE_NETWORK_TRACER* tracer = get_re_network_tracer();
    for (const ZSYM symbol : {RPI::mrnk_read_core_in, RPI::mrnk_write_core_in}) {
        // Ascending gid rather than a hash order: each gid sets one bit either way, and the
        // order of the writes stays the same from run to run.
        std::set<unsigned> unused;
        const std::optional<DB_INPUT_PORT_TYPE> kind = dsym_symbol_to_enum<DB_INPUT_PORT_TYPE>(symbol);
        // A symbol with no port type gives width 0, and the loop over the bus is skipped.
        const int width = kind ? CUT_ATOM_UTIL::get_port_size(CUT_ATOM_UTIL::get_wysiwyg_type(atom), *kind) : 0;
        for (int i = 0; i < width; ++i) {
            const ITERM_PTR term = node.get_iterm(symbol, uint16_t(i));
            if (!term)
                continue;
            const unsigned g = route_info->get_input_port_re_gid(atom->get_location_index(), term->get_port_type(),
                                                                 term->get_port_index());
            // The search starts at the element driving the pin, not at the pin; an undriven pin
            // has nothing to trace.
            const unsigned s = l_first_fanin(route_info, g);
            if (s == k_no_gid)
                continue;
            for (const unsigned ufi_in : U2B2_IOSS_UTILS::l_get_ufi_inputs_feeding(s)) {
                const DYGR_ROUTE_ELEMENT* re = route_info->get_route_element(ufi_in);
                if (re == nullptr)
                    continue;
                const unsigned block = place_info->get_block_gid_at(0, re->get_coord(0), re->get_coord(1),
                                                                    re->get_coord(2));
                // Only inputs of empty blocks are collected. Several bus bits may lead to the same
                // input, and the set keeps it once.
                if (PLACE_DB::get()->get_atom(block) == PLACE_DB::NO_ATOM)
                    unused.insert(ufi_in);
            }
        }
        for (const unsigned g : unused) {
            // Two stages lead from the UFI input to a port: its first driver, then the top-level
            // port upstream of that driver. If either is missing, this input is passed over and
            // the rest go on.
            const unsigned f = l_first_fanin(route_info, g);
            if (f == k_no_gid)
                continue;
            const unsigned t = l_fanin_top_level_port(f);
            if (t == k_no_gid)
                continue;
            // Inversion is true whatever the lane's terminals say, and the write still goes
            // through the RPI and MPFE tests, as force is false.
            U2B2_IOSS_UTILS::l_rpi_map_physical(tracer->get_re_port_id(t), true, a.config, a.chip, a.above, true,
                                                false);
        }
    }
}

} // namespace

namespace U2B2_IOSS_UTILS {
// Inline, so callers can name these functions directly under U2B2_IOSS_UTILS.
inline namespace TB_IO96_RPI_MAP {

// Breadth-first search along fan-outs that stops at the first MPFE element. The start is tested
// too, so a port whose own element is of that kind gives true even with a limit of 0.
bool l_forwardtrace_to_mpfe_atom(DBCM_PORT_HANDLE port, int hop_limit)
{
    const DYGR_ROUTE_INFO* route_info = l_route_info();
    const unsigned g0 = get_re_network_tracer()->get_port_re_gid(port);
    std::deque<std::pair<unsigned, int>> queue{{g0, 0}};
    std::unordered_set<unsigned> visited;
    bool found = false;
    while (!queue.empty()) {
        const auto [g, d] = queue.front();
        queue.pop_front();
        // An element can be queued by several drivers before its first visit, so duplicates are
        // dropped here, on leaving the queue.
        if (visited.count(g) != 0)
            continue;
        // The queue holds elements in order of depth, so once one is too deep those behind it are
        // as well and the search can end.
        if (d > hop_limit)
            break;
        if (route_info->get_dev_element_from_gid(g) == k_mpfe_element) {
            found = true;
            break;
        }
        visited.insert(g);
        for (auto it = route_info->begin_fanout_gids(g); it != route_info->end_fanout_gids(g); ++it) {
            const unsigned next = *it | k_re_gid_bit;
            // Side taps are not entered, so an MPFE reachable only through one does not count.
            if (route_info->get_dev_element_from_gid(next) != k_side_tap_element)
                queue.emplace_back(next, d + 1);
        }
    }
    if (s_verbose_debug_mode)
        l_debug(KESTAVON::fmt_sprintf("MPFE CHECK: %u (%s) feeds the MPFE: %i", g0,
                                      l_element_name(route_info, g0).c_str(), found ? 1 : 0));
    return found;
}

// Follows first fan-ins for three steps, of which the first must be an MPFE backtrace element, and
// then looks for the top-level port upstream. A break in the chain returns the port it was given,
// so callers tell failure by an unchanged port and not by DBCM_INVALID_PORT.
DBCM_PORT_HANDLE l_backtrace_thru_mpfe_to_top_level(DBCM_PORT_HANDLE port)
{
    const DYGR_ROUTE_INFO* route_info = l_route_info();
    const U2B2_RE_NETWORK_TRACER* tracer = get_re_network_tracer();
    const unsigned f1 = l_first_fanin(route_info, tracer->get_port_re_gid(port));
    if (f1 == k_no_gid || route_info->get_dev_element_from_gid(f1) != k_mpfe_backtrace_element)
        return port;
    const unsigned f2 = l_first_fanin(route_info, f1);
    if (f2 == k_no_gid)
        return port;
    const unsigned f3 = l_first_fanin(route_info, f2);
    if (f3 == k_no_gid)
        return port;
    const unsigned t = l_fanin_top_level_port(f3);
    if (t == k_no_gid)
        return port;
    return tracer->get_re_port_id(t);
}

std::set<unsigned> l_get_ufi_inputs_feeding(unsigned gid)
{
    const DYGR_ROUTE_INFO* route_info = l_route_info();
    std::set<unsigned> found;
    // Breadth first, each element queued once at its smallest depth: a later occurrence lies
    // deeper, so it can be collected or expanded only where the first already was.
    std::deque<std::pair<unsigned, int>> queue{{gid, 0}};
    std::unordered_set<unsigned> queued{gid};
    const auto push = [&](unsigned g, int d) {
        if (queued.insert(g).second)
            queue.emplace_back(g, d);
    };
    // The fan-ins of an element are queued in 20-X order, by the device model on a device with
    // trait 44; one translator serves the whole search.
    std::shared_ptr<DYGR_UDM_TRANSLATOR> order_translator;
    {
        const DEV_DEVICE* device = l_device();
        // Without the trait the translator stays null and is handed to the ordering container like
        // that.
        if (DEV_PART_MANAGER().test_device_trait_of(device->get_basic_info()->get_device_enum(), 44))
            order_translator = DYGR_UDM_TRANSLATOR::obtain(device, nullptr);
    }
    while (!queue.empty()) {
        const auto [g, d] = queue.front();
        queue.pop_front();
        // Tested before the depth limit and before expansion: a UFI input ends its branch, and
        // those further upstream through it are not reported.
        if (l_is_ufi_in_re(g)) {
            found.insert(g);
            continue;
        }
        // An element at depth 19 is still expanded; its fan-ins at depth 20 get the UFI test above
        // and go no further. Top-level ports end a branch as well.
        if (d > k_ufi_search_depth || route_info->is_top_level_port(g))
            continue;
        const DYGR_RE_PORT out = route_info->get_output_port_of_re_gid(g);
        if (out.block_gid != k_no_gid && route_info->get_dev_element_from_gid(g) == k_ufi_out_element &&
            out.port_type == k_ufi_data_out) {
            // Crosses the UFI block from its data output to the data input of the same index, so
            // output 3 continues at input 3. The crossing counts as one step and replaces the
            // normal fan-ins.
            push(route_info->get_input_port_re_gid(out.block_gid, DB_INPUT_PORT_TYPE(k_ufi_data_in), out.index), d + 1);
            continue;
        }
        ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER fanins(order_translator);
        for (auto it = route_info->begin_fanin_gids(g); it != route_info->end_fanin_gids(g); ++it)
            fanins.m_gids.insert(*it | k_re_gid_bit);
        for (const unsigned f : fanins.m_gids)
            push(f, d + 1);
    }
    return found;
}

// Finds where the inversion can be set. A port that is an RPI port, or is forced, is written
// directly. Otherwise the tracer's multiplexer port is tried, then the walker's backward
// translation, and last the path back through the MPFE.
void l_rpi_map_physical(DBCM_PORT_HANDLE port, bool invert, const U2B2_CONFIG* config, DBCM_CHIP* chip,
                        bool above_used_mpfe, bool trailing, bool force)
{
    const DBCM_DEVICE* device = chip->get_device();
    // A direct or forced write returns before the MPFE test further down, which therefore applies
    // only to ports found by tracing.
    if (device->is_rpi_port(port) || force) {
        l_set_rpi(invert, port, chip, trailing);
        return;
    }
    const U2B2_RE_NETWORK_TRACER* tracer = get_re_network_tracer();
    DBCM_PORT_HANDLE mux = tracer->get_port_connect_to_rpi_mux(port);
    // Getting the same port back means the tracer found no separate multiplexer port, and only
    // then is the walker required.
    if (mux == port) {
        const U2B2_BLC_WALKER* walker = config->get_blc_walker();
        if (walker == nullptr)
            l_internal_error("BLC_WALKER is not set!", __LINE__);
        const unsigned t = walker->perform_backward_port_translation(tracer->get_port_re_gid(port));
        mux = t == k_no_gid ? l_backtrace_thru_mpfe_to_top_level(port) : tracer->get_re_port_id(t);
    }
    // Catches an invalid handle from the tracer as well as from the translation of a gid, and
    // names the port asked for in the message.
    if (mux == DBCM_INVALID_PORT) {
        const ZSYM name = device->get_port_symbol(port);
        l_internal_error(KESTAVON::fmt_sprintf("Trying to invert port %s:%s, which doesn't connect to RPI mux!",
                                               device->get_tree().get_path(device->get_block_of_port(port)).to_string("/").c_str(),
                                               name.cname()),
                         __LINE__);
    }
    // Also the quiet exit for a failed backtrace: it returns the original port, which is known by
    // now not to be an RPI port, so nothing is written.
    if (!device->is_rpi_port(mux))
        return;
    // Above a used MPFE, a multiplexer port that reaches the MPFE within the hop limit keeps its
    // present setting.
    if (above_used_mpfe && l_forwardtrace_to_mpfe_atom(mux, k_mpfe_hop_limit))
        return;
    l_set_rpi(invert, mux, chip, trailing);
}

} // namespace TB_IO96_RPI_MAP
} // namespace U2B2_IOSS_UTILS

// A configuration without the relation property counts as not above, and so does a relation other
// than the two compared here; the property is read only after it is known to exist.
bool U2B2_TB_IO96_CONFIG_CREATOR_MODULE::is_above_used_mpfe(const U2B2_CONFIG* config, DBCM_CHIP* chip,
                                                            CDB_CHIP_DB_ENTRY_WRAPPER*) const
{
    bool above = false;
    if (config->properties().has_symbol(COMMON::MPFE_RELATION)) {
        const ZSYM relation = config->properties().get_symbol(COMMON::MPFE_RELATION);
        above = relation == COMMON::ABOVE_USED_TILEAB || relation == COMMON::ABOVE_USED_TILEC;
    }
    if (U2B2_IOSS_UTILS::s_verbose_debug_mode)
        l_debug(KESTAVON::fmt_sprintf("MPFE_CHECK: Instance %s :  Above Used MPFE : %i",
                                      chip->get_device()->get_intent_instance(config->get_bcm_block_id()).get_name(),
                                      above ? 1 : 0));
    return above;
}

void U2B2_TB_IO96_CONFIG_CREATOR_MODULE::rpi_map(const U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config,
                                                 DBCM_CHIP* chip, CDB_CHIP_DB_ENTRY_WRAPPER* entry)
{
    // Leaves before the netlist check, so an empty configuration may lack a netlist without
    // raising an error.
    if (config->is_empty())
        return;
    // Needs a name to last until the function returns: one record then spans the atoms and the
    // non-atom ports, where a temporary would end at once.
    const WRITTEN_IN_PASS_SCOPE pass;
    const RPI_ARGS args{db, config, chip, is_above_used_mpfe(config, chip, entry), entry};
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* netlist = config->get_atom_netlist();
    if (netlist == nullptr)
        l_internal_error("atom_netlist != NULL", __LINE__);
    for (const unsigned id : config->get_atoms()) {
        const U2B2_NETLIST::U2B2_AUTO_PTR<NODE> node = netlist->get_node(id);
        if (!node)
            continue;
        const ZSYM type = node->get_basic_type();
        if (!type.is_null())
            (void)BASIC_TYPE_SYMBOL(type);
        const CDB_ATOM_NODE* atom = node->get_atom();
        // The extra predicates narrow two of the types: a pseudo_diff_out that is not inferred, or
        // an io_12_lane of another kind, falls through to the default handler.
        if (type == RPI::obuf)
            l_rpi_map_obuf(id, *node, args);
        else if (type == RPI::pseudo_diff_out && U2B2_IOSS_UTILS::l_is_inferred_pdo(atom))
            l_rpi_map_inferred_pdo(id, *node, args);
        else if (type == RPI::io_12_lane && U2B2_IOSS_UTILS::l_is_nvdl_ac_io_12_lane(atom))
            l_rpi_map_nvdl_ac_io_12_lane(id, *node, args);
        else
            l_rpi_map_default(id, *node, args);
    }
    // The index is kept in a member and handed back in on the next call; the returned value is
    // dereferenced below, so the assignment must come first.
    m_non_atom_ports = U2B2_IOSS_UTILS::l_non_atom_port_index(m_non_atom_ports);
    U2B2_IOSS_UTILS::l_rpi_map_non_atom_port(config, chip, args.above, *m_non_atom_ports);
}
