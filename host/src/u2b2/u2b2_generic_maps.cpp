/*
 * Runs the generic mapping passes over a configuration's atoms and records what they do as lines
 * of text. Most passes first note their own name with the block path, then walk the atoms and add
 * a line per finding. Filters, converters and callbacks supplied by the caller decide what is
 * found. One shared state object holds the lines along with the unused registers and gids that the
 * sim functions set, so those must be filled before the passes that read them. Register maps go on
 * to the port map database, and unfiltered inputs go to rpi_map_iterm.
 */
#include <u2b2/u2b2_generic_maps.h>

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <dbcm/dbcm_chip.h>

#include "sim/generic_records.h"
#include "sim/journal.h"
#include "u2b2_internal.h"

#include <algorithm>
#include <map>

namespace {

constexpr const char* k_source = "host/src/u2b2/u2b2_generic_maps.cpp";

// Everything here lives until generic_map_calls_reset(). The keys of udm_gids are path elements
// joined with "/", the form get_gid_from_udm builds for its lookup.
struct maps_state_t {
    std::vector<std::string> calls;
    std::vector<sim::unused_register> unused;
    std::map<std::string, uint32_t> udm_gids;
};

maps_state_t& l_state()
{
    static maps_state_t state;
    return state;
}

// Writes to two places: the call list, which a reset empties, and the journal, which a reset here
// leaves alone.
void l_line(const std::string& text)
{
    l_state().calls.push_back(text);
    sim::journal().note("generic", text);
}

std::string l_block_path(const U2B2_CONFIG* config) { return u2b2_detail::config_name(config); }

void l_step(const char* step, const U2B2_CONFIG* config) { l_line(std::string(step) + " " + l_block_path(config)); }

// Any missing link on the way (configuration, netlist, atom netlist or atom) ends in null, so
// callers need a single check.
const CDB_ATOM_NODE* l_atom(const U2B2_CONFIG* config, unsigned id)
{
    const U2B2_NETLIST::NETLIST* netlist = config != nullptr ? config->get_netlist() : nullptr;
    CDB_ATOM_NETLIST* atoms = netlist != nullptr ? netlist->get_cdb_netlist() : nullptr;
    return atoms != nullptr ? atoms->get_atom_by_id(id) : nullptr;
}

// A template because input and output terminals both offer these two accessors. Port "d" with
// index 3 becomes "d[3]".
template <typename TERM>
std::string l_term_text(const TERM* term)
{
    return std::string(term->get_port_symbol().cname()) + "[" + std::to_string(term->get_port_index()) + "]";
}

// The converter fills an unordered set, whose iteration order is unspecified, so the paths are
// sorted before they are noted and runs stay comparable. The set is new for each atom; otherwise
// the paths of one atom would show up again under the next.
void l_convert_all(const U2B2_CONFIG* config, const U2B2_GENERIC::BLC_PATH_CONVERTER& converter)
{
    if (config == nullptr || !converter)
        return;
    for (unsigned id : config->get_atoms()) {
        const std::string blc = U2B2_GENERIC::UTILS::get_blc_instance_path(id);
        std::unordered_set<std::string> paths;
        converter(blc, paths);
        std::vector<std::string> sorted(paths.begin(), paths.end());
        std::sort(sorted.begin(), sorted.end());
        for (const std::string& path : sorted)
            l_line("converted " + blc + " -> " + path);
    }
}

} // namespace

void u2b2_detail::note_map_call(const std::string& text) { l_state().calls.push_back(text); }

// The flags are worked out on each call from the inversion state and the constant tie. One
// matching bit is enough: mask 0x60 is true for a terminal that is inverted, tied or both, while
// mask 0x01 is false for every terminal.
bool CDB_ATOM_ITERM::has_flag(unsigned mask) const
{
    unsigned flags = 0;
    if (u2b2_detail::is_iterm_inverted(this))
        flags |= 0x20u;
    if (m_constant_tie)
        flags |= 0x40u;
    return (flags & mask) != 0;
}

namespace sim {

// Hands out the live list, so a held reference sees later lines and is emptied by a reset. Copy it
// to keep a snapshot.
const std::vector<std::string>& generic_map_calls() { return l_state().calls; }
// Drops the unused registers and the gids as well as the lines, so set those after a reset, not
// before.
void generic_map_calls_reset() { l_state() = maps_state_t(); }
// Replaces the whole list, whereas generic_set_udm_gid adds or overwrites a single path.
void generic_set_unused_registers(std::vector<unused_register> registers) { l_state().unused = std::move(registers); }
void generic_set_udm_gid(const std::string& path, uint32_t gid) { l_state().udm_gids[path] = gid; }

} // namespace sim

namespace U2B2_GENERIC {

void register_unmap(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip,
                    const ATOM_DATABASE_ACCESSOR& accessor, const BLC_PATH_CONVERTER& converter)
{
    (void)db, (void)chip, (void)accessor;
    l_step("register_unmap", config);
    l_convert_all(config, converter);
}

// The filters exclude: an input that either one accepts is noted as left and goes no further. The
// remaining connected inputs go to rpi_map_iterm with their inversion. Filtering comes before the
// connection test, so an unconnected input that a filter accepts still gets its line.
void rpi_map(const U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, DBCM_CHIP* chip, CDB_CHIP_DB_ENTRY_WRAPPER* entry,
             const ITERM_FILTER& first_filter, const ITERM_FILTER& second_filter)
{
    l_step("rpi_map", config);
    if (config == nullptr || config->get_netlist() == nullptr)
        return;
    const U2B2_NETLIST::NETLIST* netlist = config->get_netlist();
    for (unsigned id : config->get_atoms()) {
        U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::NODE> node = netlist->get_node(id);
        if (!node)
            continue;
        // Advancing in the loop header keeps the continue statements below from visiting the same
        // terminal forever.
        for (auto it = node->get_iterms(); it && it->valid(); it->next()) {
            U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ITERM> term = it->get();
            const CDB_ATOM_ITERM* cdb = term ? term->get_cdb_iterm() : nullptr;
            if (cdb == nullptr)
                continue;
            // Both filters are called for each terminal, even when the first already matches. A
            // filter that is not set matches nothing.
            const bool first = first_filter && first_filter(cdb);
            const bool second = second_filter && second_filter(cdb);
            if (first || second) {
                l_line("rpi_map left atom#" + std::to_string(id) + " " + l_term_text(cdb));
                continue;
            }
            if (term->is_connected())
                rpi_map_iterm(db, config, chip, entry, term, term->is_inverted());
        }
    }
}

// Only atoms accepted by node_filter_1 are looked at, and without that filter none are, unlike
// rpi_map, where a missing filter excludes nothing. Inputs are noted before outputs.
void port_map_power(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip,
                    const ATOM_DATABASE_ACCESSOR& accessor, const NODE_FILTER& node_filter_1,
                    const NODE_FILTER& node_filter_2, const OTERM_FILTER& oterm_filter,
                    const ITERM_FILTER& iterm_filter, const UDM_MODULE_FILTER& module_filter,
                    const ITERM_ID_CALLBACK& iterm_id, const OTERM_ID_CALLBACK& oterm_id)
{
    (void)accessor, (void)node_filter_2, (void)oterm_filter, (void)iterm_filter, (void)module_filter;
    l_step("port_map_power", config);
    if (config == nullptr)
        return;
    for (unsigned id : config->get_atoms()) {
        const CDB_ATOM_NODE* atom = l_atom(config, id);
        if (atom == nullptr || !node_filter_1 || !node_filter_1(atom))
            continue;
        // A callback answers 0xFFFFFFFF for a terminal without a gid, and no line is written then.
        // Gid 0 counts as a real one and is noted.
        const auto note = [&](const std::string& term, unsigned gid, bool flag) {
            if (gid != 0xFFFFFFFFu)
                l_line("power_gid atom#" + std::to_string(id) + " " + term + " gid=" + std::to_string(gid) +
                       " flag=" + (flag ? "1" : "0"));
        };
        for (const CDB_ATOM_ITERM* term : atom->iterms()) {
            bool flag = false;
            if (iterm_id)
                note(l_term_text(term), iterm_id(term, db, config, chip, flag), flag);
        }
        for (const CDB_ATOM_OTERM* term : atom->oterms()) {
            bool flag = false;
            if (oterm_id)
                note(l_term_text(term), oterm_id(term, db, config, chip, flag), flag);
        }
    }
}

// Visits the whole configuration tree with an explicit stack instead of recursion. A path that the
// filter turns down loses only its own line; its children are still visited.
void check_power_port_maps(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip,
                           const ATOM_DATABASE_ACCESSOR& accessor, const PATH_FILTER& path_filter,
                           const UDM_MODULE_FILTER& module_filter)
{
    (void)db, (void)chip, (void)accessor, (void)module_filter;
    l_step("check_power_port_maps", config);
    std::vector<const U2B2_CONFIG*> pending;
    if (config != nullptr)
        pending.push_back(config);
    while (!pending.empty()) {
        const U2B2_CONFIG* c = pending.back();
        pending.pop_back();
        const std::string path = l_block_path(c);
        if (path_filter && path_filter(path))
            l_line("power_check " + path);
        // Pushed in reverse so that the first child is popped first, which gives
        // parent-before-child order. For A with children B and C, where B has child D, the visits
        // run A, B, D, C.
        const std::vector<U2B2_CONFIG*>& children = c->get_children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back(*it);
    }
}

namespace UTILS {

// The block must not be null, as it is used straight after the check. The line is noted even when
// the database or device is missing; only the database entry is skipped then. The register name
// appears in the line alone.
void do_register_map(U2B2_PORT_MAP_DB* db, const DBCM_CHIP* chip, unsigned atom_id, const U2B2_CONFIG* block,
                     const std::string& clock_port, const std::string& register_name)
{
    (void)chip;
    U2B2_CHECK(block != nullptr, "block != nullptr", k_source);
    l_line("register_map atom#" + std::to_string(atom_id) + " " + l_block_path(block) + ":" + clock_port +
           " reg=" + register_name);
    const DBCM_DEVICE* device = block->get_device();
    if (db != nullptr && device != nullptr)
        db->register_map(atom_id, device->get_port_handle(block->get_bcm_block_id(), ZSYM::use(ZSYM_NS_CONFIG_MODEL, clock_port)),
                         DBCM_INVALID_PORT);
}

// Builds the port handle exactly as do_register_map does, so the same atom, block and clock port
// must be passed to name the same entry.
void do_register_unmap(U2B2_PORT_MAP_DB* db, const DBCM_CHIP* chip, unsigned atom_id, const U2B2_CONFIG* block,
                       const std::string& clock_port)
{
    (void)chip;
    U2B2_CHECK(block != nullptr, "block != nullptr", k_source);
    l_line("register_unmap atom#" + std::to_string(atom_id) + " " + l_block_path(block) + ":" + clock_port);
    const DBCM_DEVICE* device = block->get_device();
    if (db != nullptr && device != nullptr)
        db->unregister_map(atom_id,
                           device->get_port_handle(block->get_bcm_block_id(), ZSYM::use(ZSYM_NS_CONFIG_MODEL, clock_port)),
                           DBCM_INVALID_PORT);
}

// For each register set through generic_set_unused_registers, notes the sorted converted paths,
// then the register itself, then runs the callback. The callback receives the recorded path, not
// the converted ones.
void do_unused_atom_register_unmap(const U2B2_CONFIG* config, const DBCM_CHIP* chip, U2B2_PORT_MAP_DB* db,
                                   const ATOM_DATABASE_ACCESSOR& accessor, const BLC_PATH_CONVERTER& converter,
                                   const UNUSED_REGISTER_CALLBACK& callback)
{
    (void)accessor;
    l_step("do_unused_atom_register_unmap", config);
    // A copy, because a callback that sets or resets the shared state would otherwise change the
    // vector during the loop.
    const std::vector<sim::unused_register> unused = l_state().unused;
    for (const sim::unused_register& r : unused) {
        if (converter) {
            std::unordered_set<std::string> paths;
            converter(r.path, paths);
            std::vector<std::string> sorted(paths.begin(), paths.end());
            std::sort(sorted.begin(), sorted.end());
            for (const std::string& path : sorted)
                l_line("converted " + r.path + " -> " + path);
        }
        l_line("unused " + r.path + " " + r.register_block + " atom#" + std::to_string(r.atom_id));
        if (callback)
            callback(db, config, chip, r.path, r.register_block, r.atom_id);
    }
}

// Elements a, b and c are looked up as "a/b/c", which must match the text given to
// generic_set_udm_gid exactly.
unsigned get_gid_from_udm(const U2B2_CONFIG* config, std::shared_ptr<const UDM_DB> udm,
                          const ATOM_DATABASE_ACCESSOR& accessor, const ZSYM_PATH& path, ZSYM_PATH& out_path,
                          const UDM_MODULE* module)
{
    (void)config, (void)udm, (void)accessor, (void)module;
    std::string text;
    for (size_t i = 0; i < path.size(); ++i)
        text += (i == 0 ? "" : "/") + std::string(path[i].cname());
    // Set whether or not a gid is found, so only the return value 0xFFFFFFFF tells of a miss.
    out_path = path;
    auto it = l_state().udm_gids.find(text);
    return it == l_state().udm_gids.end() ? 0xFFFFFFFFu : it->second;
}

} // namespace UTILS

} // namespace U2B2_GENERIC

namespace U2B2_GH_IOPLL {

void register_map(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip)
{
    (void)db, (void)chip;
    l_step("gh_iopll_register_map", config);
}

// Shares l_convert_all with the generic register_unmap, so the two outputs differ only in the step
// name.
void register_unmap(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip,
                    const U2B2_GENERIC::ATOM_DATABASE_ACCESSOR& accessor,
                    const U2B2_GENERIC::BLC_PATH_CONVERTER& converter)
{
    (void)db, (void)chip, (void)accessor;
    l_step("gh_iopll_register_unmap", config);
    l_convert_all(config, converter);
}

} // namespace U2B2_GH_IOPLL
