/*
 * Fills the port map database for a TB IO96 configuration in two passes, one for top-level ports
 * and one for timing. Each pass first runs the generic mapper, the top-level one with the
 * predicates defined here, and then l_port_map, which finds an atom's basic type in a dispatch
 * table and calls the maps named there. Names are resolved at run time through a registry filled
 * by PORT_MAP_ENTRY objects, so an entry must exist before the pass that needs it. The timing pass
 * ends with register passes that work on the whole configuration.
 */
#include "u2b2_ioss_tb_io96_port_map.h"

#include "u2b2_ioss_tb_io96_atom_classification.h"
#include "u2b2_ioss_tb_io96_config_creator_module.h"
#include "u2b2_ioss_tb_io96_port_map_registry.h"
#include "u2b2_ioss_tb_utils.h"
#include "u2b2_ioss_zsym_auto.h"

#include <kestavon_fmt.h>
#include <msg_vdebug.h>

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_oterm_sys.h>
#include <cdb/cdb_atom_term.h>
#include <cfg/cfg.h>
#include <cut/cut_atom_util.h>
#include <dbcm/dbcm_chip.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_netlist.h>

#include <algorithm>
#include <initializer_list>
#include <unordered_map>

namespace {

namespace SYM = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols;

bool l_is_one_of(unsigned value, std::initializer_list<unsigned> values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

bool l_connected(const CDB_ATOM_OTERM* oterm) { return cdb_is_connected(oterm, CDB_TRAVERSE_HIERARCHY); }

// Connected, and not a constant input without a driver.
bool l_driven(const CDB_ATOM_ITERM* iterm)
{
    // Connection alone is not enough, since a connected input may be a constant tie with nothing
    // behind it. The term must not be null.
    if (!iterm->is_connected(false))
        return false;
    return !(iterm->has_constant_tie() && iterm->get_source(CDB_TRAVERSE_RAW) == nullptr);
}

// Kept out of the PLL input list in l_port_map_iterm_predicate_1, because whether this input
// counts there depends on the tie-off flag.
constexpr unsigned k_dprio_clk = 469;

// The dispatch table: the first row whose basic type matches is the atom's. A map name of "" is
// no map; the FF and CPA rows carry conditions the chooser applies.
struct DISPATCH_ROW {
    const ZSYM* basic_type;
    // Names in calling order, one list for each pass. An empty list means the dispatch adds
    // nothing for that kind, without the debug text for unsupported atoms.
    std::vector<std::string> top_level;
    std::vector<std::string> timing;
};

const std::vector<DISPATCH_ROW>& l_dispatch_table()
{
    // Built on the first call and then shared. Names are looked up by exact text, so renaming a
    // map means changing its row as well. Where a list holds two names, as in the timing list of
    // tile_ctrl, the left one runs first.
    static const std::vector<DISPATCH_ROW> rows = {
        {&SYM::ibuf, {"l_port_map_ibuf"}, {"l_timing_port_map_ibuf"}},
        {&SYM::obuf, {"l_port_map_obuf"}, {"l_timing_port_map_obuf"}},
        {&SYM::pseudo_diff_out, {"l_port_map_pseudo_diff_out"}, {"l_timing_port_map_pseudo_diff_out"}},
        {&SYM::logical_pll, {"l_port_map_pll"}, {"l_port_map_pll"}},
        {&SYM::iopll, {}, {"l_timing_port_map_iopll"}},
        {&SYM::io_pad, {"l_map_pad_to_ddio_ff"}, {"l_map_pad_to_ddio_ff"}},
        {&SYM::ff, {}, {}},
        {&SYM::ddio_in, {}, {}},
        {&SYM::ddio_out, {}, {}},
        {&SYM::io_12_lane, {}, {"l_timing_port_map_lane"}},
        {&SYM::io48_phyclk, {}, {"l_port_map_phyclk"}},
        {&SYM::refclk_input, {"l_port_map_refclk"}, {"l_port_map_refclk"}},
        {&SYM::esram, {"l_port_map_all_ports"}, {"l_port_map_all_ports", "l_map_register"}},
        {&SYM::ufi, {}, {"l_timing_port_map_ufi"}},
        {&SYM::tile_ctrl, {"l_port_map_tile_ctrl_or_cpa"}, {"l_timing_port_map_tile_ctrl", "l_timing_port_map_cpa"}},
        {&SYM::cpa, {"l_port_map_cpa_dprio"}, {"l_timing_port_map_cpa"}},
        {&SYM::serdes, {}, {"l_timing_port_map_serdes_dpa"}},
        {&SYM::iossm, {}, {"l_timing_port_map_iossm"}},
    };
    return rows;
}

} // namespace

namespace U2B2_IOSS_UTILS {

// Rejects seven kinds. The ports of four of them (PLL, UFI, IOSSM and termination) are picked one
// by one in the term predicates below; phyclk, CPA and serdes have no case there.
bool l_port_map_node_predicate(const CDB_ATOM_NODE* atom)
{
    return !(atom->is_iossm() || atom->is_iopll() || atom->is_ufi() || atom->is_io48_phyclk() || atom->is_cpa() ||
             atom->is_io_serdes_dpa() || atom->is_termination());
}

// Accepts an output by atom kind and port type, and then only if it is connected across the
// hierarchy. A listed port that is unconnected gives false at once.
bool l_port_map_oterm_predicate_1(const CDB_ATOM_OTERM* oterm)
{
    const CDB_ATOM_NODE* atom = oterm->get_atom();
    const unsigned t = oterm->get_port_type();
    if (atom->is_iopll() && l_is_one_of(t, {487, 4361, 4550, 4656, 14846, 14847, 14848, 14849, 14850}))
        return l_connected(oterm);
    if (atom->is_termination() && t == 15170)
        return l_connected(oterm);
    if (atom->is_iossm() && l_is_one_of(t, {14932, 14933, 14934}))
        return l_connected(oterm);
    // A connected UFI output still does not count unless the datapath mode is 1.
    if (atom->is_ufi() && t == 4207)
        return l_connected(oterm) && get_ufi_datapath_mode(atom) == 1;
    return false;
}

// For a PLL the tests go from lenient to strict, and the first that holds decides. Take input
// 3396, connected but tied to a constant without a driver: on a fabric or top PLL it is accepted,
// while on another PLL it reaches the driven test and is refused.
bool l_port_map_iterm_predicate_1(const CDB_ATOM_ITERM* iterm, bool assume_dprio_lcell_tie_off)
{
    const CDB_ATOM_NODE* atom = iterm->get_atom();
    const unsigned t = iterm->get_port_type();
    if (atom->is_iopll()) {
        const bool connected = iterm->is_connected(false);
        if (connected && l_is_one_of(t, {3396, 3397, 14265}) && (is_fabric_pll(atom) || is_top_pll(atom)))
            return true;
        // Connection is enough for this port on every PLL, whether or not anything drives it.
        if (connected && t == 5721)
            return true;
        if (l_is_one_of(t, {607, 761, 2231, 3060, 3250, 3338, 3396, 3397, 3400, 5721, 14260, 14261, 14265, 14266,
                            14267, 14269, 14270, 14273, 14280}) &&
            l_driven(iterm))
            return true;
        // With the tie-off assumed, this port is refused here and accepted by
        // l_port_map_iterm_predicate_3, so the two predicates cannot both claim it.
        if (t == k_dprio_clk && !assume_dprio_lcell_tie_off && l_driven(iterm))
            return true;
        return false;
    }
    // Accepted without a connection test, unlike the IOSSM inputs below.
    if (atom->is_ufi() && t == 14561)
        return true;
    if (atom->is_iossm() && l_is_one_of(t, {14315, 14316, 14317, 14319, 14320, 14321}))
        return iterm->is_connected(false);
    return false;
}

// True for PLL output 4361 when its whole raw fan-out consists of lane clocks (port 854) and tile
// control clocks (port 14558). The same port is also listed in l_port_map_oterm_predicate_1, so
// both may hold.
bool l_port_map_oterm_predicate_2(const CDB_ATOM_OTERM* oterm)
{
    if (!oterm->get_atom()->is_iopll() || oterm->get_port_type() != 4361)
        return false;
    // The cast is there because the iterator takes a non-const term; the loop only reads the
    // sinks.
    for (CDB_ATOM_FANOUT_ITERATOR<false> it(const_cast<CDB_ATOM_OTERM*>(oterm), CDB_TRAVERSE_RAW), end; it != end;
         ++it) {
        const CDB_ATOM_ITERM* sink = *it;
        const CDB_ATOM_NODE* a = sink->get_atom();
        const bool lane_clock = a->is_io_12_lane() && sink->get_port_type() == 854;
        const bool tile_clock = a->is_tile_ctrl() && sink->get_port_type() == 14558;
        // One sink of another kind is enough to refuse the output.
        if (!lane_clock && !tile_clock)
            return false;
    }
    // Also reached when there is no fan-out at all, so an output without sinks is accepted.
    return true;
}

// The second predicate pair selects outputs only and the third inputs only; the two constant
// functions fill the unused places in the generic mapper's argument list.
bool l_port_map_iterm_predicate_2(const CDB_ATOM_ITERM*) { return false; }

bool l_port_map_oterm_predicate_3(const CDB_ATOM_OTERM*) { return false; }

// Does not look at the connection: with the flag set, even an unconnected port 469 of a PLL is
// accepted.
bool l_port_map_iterm_predicate_3(const CDB_ATOM_ITERM* iterm, bool assume_dprio_lcell_tie_off)
{
    return assume_dprio_lcell_tie_off && iterm->get_atom()->is_iopll() && iterm->get_port_type() == k_dprio_clk;
}

// Chooses the map names for one atom and pass. The first row with the same basic type decides, and
// an atom that gets no row is marked unsupported.
PORT_MAP_CHOICE l_port_map_choice(const CDB_ATOM_NODE* atom, ZSYM basic_type, U2B2_PORT_MAP_TYPE_ENUM type)
{
    const bool top_level = type == U2B2_PORT_MAP_TYPE_TOP_LEVEL;
    for (const DISPATCH_ROW& row : l_dispatch_table()) {
        if (*row.basic_type != basic_type)
            continue;
        if (*row.basic_type == SYM::ff && !CUT_ATOM_UTIL::is_periphery_ff(atom))
            break;   // matches no later row: the debug text
        // Gives an empty choice unless the setting, off by default, is on. Only the top-level pass
        // is affected; in the timing pass a CPA atom still gets its map.
        if (top_level && *row.basic_type == SYM::cpa && !cfg_is_on("lvds_enable_cpa_reconfig", false))
            return {};
        return {top_level ? row.top_level : row.timing, false};
    }
    return {{}, true};
}

PORT_MAP_FN l_find_port_map(const std::string& name)
{
    // The maps of the atom kinds and the register passes, each entered with its own code.
    static const std::unordered_map<std::string, PORT_MAP_FN> maps = {};
    const auto it = maps.find(name);
    return it == maps.end() ? l_find_registered_port_map(name) : it->second;
}

namespace {

std::unordered_map<std::string, PORT_MAP_FN>& l_registered_maps()
{
    // A function-local static is constructed on first use, so a PORT_MAP_ENTRY with static storage
    // in another source file can register whatever the initialisation order.
    static std::unordered_map<std::string, PORT_MAP_FN> s_maps;
    return s_maps;
}

} // namespace

PORT_MAP_ENTRY::PORT_MAP_ENTRY(const char* name, PORT_MAP_FN map)
{
    // emplace leaves an existing entry as it is, so a second map under one name is reported and
    // does not replace the first.
    if (!l_registered_maps().emplace(name, map).second)
        u2b2_ioss_internal_error((std::string("duplicate port map ") + name).c_str(),
                                 "db/u2b2_ioss/u2b2_ioss_tb_io96_config_creator_module", __LINE__);
}

PORT_MAP_FN l_find_registered_port_map(const std::string& name)
{
    const auto it = l_registered_maps().find(name);
    // An unknown name gives nullptr; both callers of l_find_port_map test for that and pass over
    // the name.
    return it == l_registered_maps().end() ? nullptr : it->second;
}

// Runs the dispatched maps for each atom of the configuration, in the order get_atoms gives.
void l_port_map(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip, U2B2_PORT_MAP_TYPE_ENUM type)
{
    const DBCM_DEVICE* device = chip->get_device();
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* netlist = config->get_atom_netlist();
    for (unsigned id : config->get_atoms()) {
        // Without a netlist the node is empty for every id, so the loop maps nothing and reports
        // nothing.
        const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node =
            netlist != nullptr ? netlist->get_node(id) : U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION>();
        if (!node)
            continue;
        const ZSYM basic_type = node->get_basic_type();
        CDB_ATOM_NODE* atom = const_cast<CDB_ATOM_NODE*>(node->get_atom());
        const PORT_MAP_CHOICE choice = l_port_map_choice(atom, basic_type, type);
        if (choice.unsupported) {
            // The finished text goes through "%s", so a percent sign in the symbol name cannot be
            // taken for a format.
            msg_vdebug_impl(2, "%s",
                            KESTAVON::fmt_sprintf("Port-mapping is currently not supported for %s atom placed in a TB IO96 tile",
                                                  basic_type.cname())
                                .c_str());
            continue;
        }
        // Built afresh for each atom. The atom pointer comes from the node, which stays in scope
        // until the maps have run.
        const PORT_MAP_ARGS args{db, config, chip, device, id, atom, type};
        for (const std::string& name : choice.maps)
            if (PORT_MAP_FN map = l_find_port_map(name))
                map(args);
    }
}

// The passes run once for the configuration, not for each atom. They apply only to a configuration
// that holds atoms and whose block is one of the five listed; otherwise the list is empty and the
// timing pass ends after the dispatch.
std::vector<std::string> l_register_passes(const U2B2_CONFIG* config)
{
    namespace BLOCK = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs;
    const ZSYM block = config->get_block();
    const bool bank = block == BLOCK::TBIO96FS_WR || block == BLOCK::TBIO96FS_LT_WR || block == BLOCK::TBIO96PLS_WR ||
                      block == BLOCK::TBIO96PLS_LT_WR || block == BLOCK::TBIO96TB5FS_RT_WR;
    if (config->is_empty() || !bank)
        return {};
    // The order is the calling order: the global register mapping comes before the one for unused
    // DDIO registers.
    return {"l_do_global_register_mapping", "do_ddio_unused_register_mapping"};
}

void unmap_all_oterms(U2B2_PORT_MAP_DB* db, const CDB_ATOM_NODE* atom, U2B2_PORT_MAP_TYPE_ENUM type)
{
    for (const CDB_ATOM_OTERM* oterm : atom->oterms())
        l_unmap_term(db, atom->get_id(), oterm, type);
}

namespace {

// The database has separate calls for the top-level and the timing entries, so unmapping for one
// pass leaves the other's alone. Any type other than top-level is handled as timing.
void l_remove(U2B2_PORT_MAP_DB* db, const U2B2_LOGICAL_PORT& key, U2B2_PORT_MAP_TYPE_ENUM type)
{
    if (type == U2B2_PORT_MAP_TYPE_TOP_LEVEL)
        db->unmap(key);
    else
        db->timing_unmap(key);
}

} // namespace

// Removes the entry for one input; a null or unconnected term is passed over.
void l_unmap_term(U2B2_PORT_MAP_DB* db, unsigned atom_id, const CDB_ATOM_ITERM* term, U2B2_PORT_MAP_TYPE_ENUM type)
{
    if (term == nullptr || !term->is_connected(false))
        return;
    // The key consists of the atom id, the port symbol and the port index, with the last two
    // members 0, so an entry stored with other values there is not the one addressed.
    l_remove(db, U2B2_LOGICAL_PORT{atom_id, term->get_port_symbol(), term->get_port_index(), 0, 0}, type);
}

void l_unmap_term(U2B2_PORT_MAP_DB* db, unsigned atom_id, const CDB_ATOM_OTERM* term, U2B2_PORT_MAP_TYPE_ENUM type)
{
    // Outputs are tested across the hierarchy, as in l_connected, while the input overload asks
    // the term itself.
    if (!cdb_is_connected(term, CDB_TRAVERSE_HIERARCHY))
        return;
    l_remove(db, U2B2_LOGICAL_PORT{atom_id, term->get_port_symbol(), term->get_port_index(), 0, 0}, type);
}

} // namespace U2B2_IOSS_UTILS

// ---- the creator's two passes

void U2B2_TB_IO96_CONFIG_CREATOR_MODULE::port_map_top_level(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config,
                                                            const DBCM_CHIP* chip)
{
    using namespace U2B2_IOSS_UTILS;
    // Read once and captured by value, so predicates 1 and 3 see the same setting during the pass
    // and cannot disagree about port 469.
    const bool tie_off = s_u2b2_ioss_tb_io96_config_creator_assume_dprio_lcell_tie_off;
    U2B2_GENERIC::port_map_top_level(
        db, config, chip, m_accessor, l_port_map_node_predicate, l_port_map_oterm_predicate_1,
        [tie_off](const CDB_ATOM_ITERM* t) { return l_port_map_iterm_predicate_1(t, tie_off); },
        l_port_map_oterm_predicate_2, l_port_map_iterm_predicate_2, l_port_map_oterm_predicate_3,
        [tie_off](const CDB_ATOM_ITERM* t) { return l_port_map_iterm_predicate_3(t, tie_off); }, false);
    // Runs after the generic mapper, so the dispatched maps work on a database that already holds
    // its entries.
    l_port_map(db, config, chip, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
}

void U2B2_TB_IO96_CONFIG_CREATOR_MODULE::port_map_timing(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config,
                                                         const DBCM_CHIP* chip)
{
    using namespace U2B2_IOSS_UTILS;
    // Timing uses the generic default filters; the predicates of this file apply to the top-level
    // pass alone.
    U2B2_GENERIC::port_map_timing(db, config, chip, m_accessor, U2B2_GENERIC::default_node_filter,
                                  U2B2_GENERIC::default_oterm_filter, U2B2_GENERIC::default_iterm_filter,
                                  U2B2_GENERIC::default_oterm_filter, U2B2_GENERIC::default_iterm_filter, false);
    l_port_map(db, config, chip, U2B2_PORT_MAP_TYPE_TIMING);
    // The register passes belong to no single atom, so they get id 0 and a null atom and must work
    // from the configuration and the chip.
    const PORT_MAP_ARGS args{db, config, chip, chip->get_device(), 0, nullptr, U2B2_PORT_MAP_TYPE_TIMING};
    for (const std::string& name : l_register_passes(config))
        if (PORT_MAP_FN pass = l_find_port_map(name))
            pass(args);
}
