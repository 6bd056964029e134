/*
 * Chooses and writes the feedback delay-chain settings of the phase adjusters that belong to an
 * I/O bank configuration's tile controllers and CPAs. Two thin entry points hand one shared
 * routine a record that holds the ports to inspect, a predicate that picks the atoms and the extra
 * path down to the adjuster. For each atom that passes, netlist connections give the UFI mode, the
 * block name and routing data give the core interface, and the block path gives the top or bottom
 * position. Those three values select a gate and a path setting, which are written to the
 * configuration. The netlist is only read, and the configuration's walker must be attached before
 * the routine runs.
 */
#include "u2b2_ioss_tb_io96_translator_cpa_fb_dly_chn.h"

#include "u2b2_ioss_tb_io96_translator_module.h"
#include "u2b2_ioss_tb_utils.h"

#include <kestavon_fmt.h>
#include <msg_vdebug.h>

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_oterm_sys.h>
#include <cdb/cdb_atom_term.h>
#include <cfg/cfg.h>
#include <cga/cga_interface.h>
#include <dbcm/dbcm_chip.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dygr/dygr_route_info.h>
#include <gen/mem_initializer.h>
#include <hdb/hdb_instance_name.h>
#include <u2b2/u2b2_blc_walker.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_netlist.h>

namespace {

constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_tb_io96_translator_cpa_fb_dly_chn";

const MEM_INITIALIZER s_mem_initializer("U2B2_IOSS");

// The caller passes its own line so that the error points at the failed check and not at this
// wrapper.
[[noreturn]] void l_internal_error(const char* text, int line) { u2b2_ioss_internal_error(text, k_source, line); }

bool l_is_tile_ctrl(const CDB_ATOM_NODE* atom) { return atom->is_tile_ctrl(); }

} // namespace

// Built at load in this order: the two settings, the texts, then the records' suffixes.
const bool U2B2_IOSS_BLOCK_DLY_CHN::verbose = cfg_is_on("u2b2_ioss_cpa_feedback_delay_chain_verbose_debug", false);
const bool U2B2_IOSS_BLOCK_DLY_CHN::enable_cpa_delay_chain_setting_on_reva =
    cfg_is_on("u2b2_ioss_enable_cpa_delay_chain_setting_on_reva", false);

// Must stay above tile_ctrl_info, which concatenates it while being constructed. Objects in one
// source file are initialised in the order of their definitions, so moving this text below the
// record would read a string that does not exist yet.
const std::string U2B2_IOSS_BLOCK_DLY_CHN::cpa_hier = "u1_0/x0";
const std::string U2B2_IOSS_BLOCK_DLY_CHN::gate_str = "xio_phase_adjust/xio_pa_feedback_gate_0";
const std::string U2B2_IOSS_BLOCK_DLY_CHN::path_str = "xio_phase_adjust/xio_pa_feedback_path_0";
const std::string U2B2_IOSS_BLOCK_DLY_CHN::gate_attr_str = "a_rbpa_feedback_gate";
const std::string U2B2_IOSS_BLOCK_DLY_CHN::gate_sel_attr_str = "a_rbpa_feedback_gate_sel";
const std::string U2B2_IOSS_BLOCK_DLY_CHN::path_attr_str = "a_rbpa_feedback_path";
const std::string U2B2_IOSS_BLOCK_DLY_CHN::gate_sel_value = "GATE_SKEW_PERIPHERY";

// A tile controller's phase adjuster lies below its CPA; a CPA's directly below the CPA.
const U2B2_IOSS_BLOCK_DLY_CHN::BLOCK_DELAY_CHAIN_INFO U2B2_IOSS_BLOCK_DLY_CHN::tile_ctrl_info{
    DB_OUTPUT_PORT_TYPE(15210), DB_INPUT_PORT_TYPE(14543), &l_is_tile_ctrl, U2B2_IOSS_BLOCK_DLY_CHN::cpa_hier + "/"};
// The predicate here is a netlist search, not a plain type test: a CPA qualifies only if its clock
// tree reaches a SERDES that is not in CDR mode.
const U2B2_IOSS_BLOCK_DLY_CHN::BLOCK_DELAY_CHAIN_INFO U2B2_IOSS_BLOCK_DLY_CHN::cpa_info{
    DB_OUTPUT_PORT_TYPE(689), DB_INPUT_PORT_TYPE(727), &U2B2_IOSS_BLOCK_DLY_CHN::is_non_cdr_cpa, ""};

namespace {

using DLY = U2B2_IOSS_BLOCK_DLY_CHN;

constexpr CGA_ENUM_DATA_ENUM k_ufi_mode = CGA_ENUM_DATA_ENUM(1812);
constexpr CGA_ENUM_DATA_ENUM k_serdes_mode = CGA_ENUM_DATA_ENUM(1643);
// The one value of the SERDES mode field that does not count as non-CDR in serdes_is_non_cdr.
constexpr int k_serdes_cdr_mode = 3;
constexpr DEV_ELEMENT_ENUM k_mpfe_element = DEV_ELEMENT_ENUM(3295);
constexpr DB_INPUT_PORT_TYPE k_cpa_pll_input = DB_INPUT_PORT_TYPE(5728);

DLY::BCM_SYMBOL l_bcm(const std::string& text) { return DLY::BCM_SYMBOL(ZSYM::use(1, text)); }

// A level-2 debug text of the delay-chain code, when its settings key asked for them.
template <typename... ARGS>
void l_debug(const char* format, const ARGS&... args)
{
    // Only the formatting is saved when debugging is off, because callers build their name
    // arguments before the call. The finished text goes through "%s" so that a percent sign in an
    // instance name is not read as a format directive.
    if (DLY::verbose && msg_vdebug_is_enabled(2))
        msg_vdebug_impl(2, "%s", KESTAVON::fmt_sprintf(format, args...).c_str());
}

// An enumeration field the block's mode depends on: one that cannot be read is a broken atom.
int l_required_enum(const CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM field, int line)
{
    // The holder has a meaning only after a successful read, so a failed read ends in the internal
    // error and no default mode is ever returned.
    ZTL_ENUM_BASE holder;
    if (!cga_current_interface()->get_enum_data(atom, field, &holder))
        l_internal_error("enum_valid", line);
    return holder.get_int_value();
}

std::string l_short_name(const CDB_ATOM_NODE* atom)
{
    // An atom without an instance name yields an empty text, which is harmless because the result
    // is used only in debug output.
    std::string name;
    if (atom->get_instance_name() != nullptr)
        atom->get_instance_name()->get_short_hpath(&name, 0);
    return name;
}

const DYGR_ROUTE_INFO* l_route_info()
{
    // Device and routing data are fetched again on each call and not cached here, so the result
    // follows the device that is current at that moment.
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        l_internal_error("device != nullptr", __LINE__);
    return device->get_die_info()->get_route_info();
}

} // namespace

std::string U2B2_IOSS_BLOCK_DLY_CHN::get_string(UFI_MODE mode)
{
    // There is no default label; a value outside the enumeration leaves the switch and becomes
    // "UNKNOWN".
    switch (mode) {
    case NO_UFI: return "NO_UFI";
    case BYPASS: return "BYPASS";
    case FIFO: return "FIFO";
    }
    return "UNKNOWN";
}

std::string U2B2_IOSS_BLOCK_DLY_CHN::get_string(CORE_INTERFACE interface)
{
    switch (interface) {
    case NONE: return "NONE";
    case MPFE: return "MPFE";
    case IO_SPACER: return "IO_SPACER";
    }
    return "UNKNOWN";
}

std::string U2B2_IOSS_BLOCK_DLY_CHN::get_string(IO48_LOCATION location)
{
    switch (location) {
    case TOP: return "TOP";
    case BOTTOM: return "BOTTOM";
    }
    return "UNKNOWN";
}

std::pair<DLY::BCM_SYMBOL, DLY::BCM_SYMBOL>
U2B2_IOSS_BLOCK_DLY_CHN::get_feedback_delay_chain_settings(UFI_MODE mode, CORE_INTERFACE interface,
                                                           IO48_LOCATION location)
{
    // Position matters to the gate in every row, but to the path only in the NO_UFI and FIFO row.
    // For example, BYPASS with MPFE at the top falls to the last branch and gives
    // FEEDBACK_GATE_DLY_15 with FEEDBACK_PATH_3, while FIFO at the bottom gives
    // FEEDBACK_GATE_DLY_2 with FEEDBACK_PATH_0.
    const bool top = location == TOP;
    const char* gate;
    const char* path;
    // The core interface is ignored in this row.
    if (mode == NO_UFI || mode == FIFO) {
        gate = top ? "FEEDBACK_GATE_DLY_3" : "FEEDBACK_GATE_DLY_2";
        path = top ? "FEEDBACK_PATH_2" : "FEEDBACK_PATH_0";
    } else if (mode == BYPASS && interface == NONE) {
        gate = top ? "FEEDBACK_GATE_DLY_15" : "FEEDBACK_GATE_DLY_2";
        path = "FEEDBACK_PATH_3";
    } else {
        // Reached for BYPASS with MPFE or IO_SPACER. It differs from the row above only at the
        // bottom, where the gate is 4 instead of 2.
        gate = top ? "FEEDBACK_GATE_DLY_15" : "FEEDBACK_GATE_DLY_4";
        path = "FEEDBACK_PATH_3";
    }
    return {l_bcm(gate), l_bcm(path)};
}

DLY::UFI_MODE U2B2_IOSS_BLOCK_DLY_CHN::get_ufi_mode_from_block(const CDB_ATOM_NODE* atom,
                                                               const BLOCK_DELAY_CHAIN_INFO& info)
{
    // The feedback loop decides first: if the atom does not drive its own feedback input, the mode
    // stays NO_UFI whatever its outputs feed. With the loop closed, one FIFO-mode UFI on output
    // index 0 or 1 is enough for FIFO, and finding none means BYPASS.
    UFI_MODE mode = NO_UFI;
    if (atom_input_driven_by_itself(atom, info))
        mode = atom_oport_drives_fifo_ufi(atom, info.output_port, {0, 1}) ? FIFO : BYPASS;
    l_debug("CPA_FB_DLY_CHN: UFI_MODE of %s is %s", l_short_name(atom), get_string(mode));
    return mode;
}

bool U2B2_IOSS_BLOCK_DLY_CHN::atom_input_driven_by_itself(const CDB_ATOM_NODE* atom,
                                                          const BLOCK_DELAY_CHAIN_INFO& info)
{
    // Only index 0 of the feedback input is examined. A missing or unconnected terminal counts as
    // not driven by itself.
    const CDB_ATOM_ITERM* term = atom->get_input_term_by_type(info.input_port, 0);
    if (term == nullptr || !term->is_connected(false))
        return false;
    const CDB_ATOM_OTERM* source = term->get_source(CDB_TRAVERSE_HIERARCHY);
    // Atoms are compared by id, and the driving output port is not checked, so a loop from any
    // output of the same atom counts.
    return source != nullptr && source->get_atom() != nullptr && source->get_atom()->get_id() == atom->get_id();
}

bool U2B2_IOSS_BLOCK_DLY_CHN::atom_oport_drives_fifo_ufi(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port,
                                                         const std::vector<uint16_t>& indexes)
{
    for (uint16_t index : indexes) {
        CDB_ATOM_OTERM* out = atom->get_output_term_by_type(port, index);
        if (cdb_is_connected(out, CDB_TRAVERSE_HIERARCHY) && oterm_drives_fifo_ufi(out))
            return true;
    }
    return false;
}

bool U2B2_IOSS_BLOCK_DLY_CHN::oterm_drives_fifo_ufi(CDB_ATOM_OTERM* oterm)
{
    if (oterm == nullptr)
        return false;
    // The search ends at the first matching load, and the hierarchy is traversed so that loads
    // behind hierarchy boundaries are found too.
    for (CDB_ATOM_FANOUT_ITERATOR<false> it(oterm, CDB_TRAVERSE_HIERARCHY), end; it != end; ++it)
        if (iterm_is_fifo_ufi(*it))
            return true;
    return false;
}

bool U2B2_IOSS_BLOCK_DLY_CHN::iterm_is_fifo_ufi(CDB_ATOM_ITERM* iterm)
{
    return iterm != nullptr && ufi_is_fifo_mode(iterm->get_atom());
}

bool U2B2_IOSS_BLOCK_DLY_CHN::ufi_is_fifo_mode(CDB_ATOM_NODE* atom)
{
    // The type test comes before the mode read because a failed read is an internal error, and an
    // output's fan-out may hold atoms that are not UFIs.
    if (atom == nullptr || !atom->is_ufi())
        return false;
    const int mode = l_required_enum(atom, k_ufi_mode, __LINE__);
    // Modes 0 and 4 both count as FIFO. A UFI in any other mode is passed over, which leaves the
    // driving block in BYPASS unless another load matches.
    return mode == 0 || mode == 4;
}

DLY::CORE_INTERFACE U2B2_IOSS_BLOCK_DLY_CHN::get_core_interface_from_block(U2B2_CONFIG* config, DBCM_CHIP* chip,
                                                                           const CDB_ATOM_NODE* atom,
                                                                           const BLOCK_DELAY_CHAIN_INFO& info)
{
    // The name of the configuration's block decides first. If it contains "pio_0_", the interface
    // is NONE and neither routing data nor the walker is consulted; otherwise the routing lookup
    // chooses between MPFE and IO_SPACER.
    const std::string name = chip->get_device()->get_intent_instance(config->get_bcm_block_id()).get_name();
    CORE_INTERFACE interface = NONE;
    if (name.find("pio_0_") == std::string::npos)
        interface = block_placed_in_mpfe_location(config, atom, info) ? MPFE : IO_SPACER;
    l_debug("CPA_FB_DLY_CHN: CORE_INTERFACE of %s is %s", name, get_string(interface));
    return interface;
}

bool U2B2_IOSS_BLOCK_DLY_CHN::block_placed_in_mpfe_location(U2B2_CONFIG* config, const CDB_ATOM_NODE* atom,
                                                            const BLOCK_DELAY_CHAIN_INFO& info)
{
    const DYGR_ROUTE_INFO* route_info = l_route_info();
    // Starts from the routing id of the block's output port, index 0, at the atom's location. The
    // walker translates that id forward, and the element type found there is compared with the
    // MPFE type; every other type makes the caller report IO_SPACER.
    const unsigned gid = route_info->get_output_port_re_gid(atom->get_location_index(), info.output_port, 0);
    // populate_config attaches the walker to every configuration with atoms; without it the
    // configuration was never populated, which is the host's order broken, not a missing route.
    const U2B2_BLC_WALKER* walker = config->get_blc_walker();
    if (walker == nullptr)
        l_internal_error("blc_walker != nullptr", __LINE__);
    return route_info->get_dev_element_from_gid(walker->perform_forward_port_translation(gid)) == k_mpfe_element;
}

DLY::IO48_LOCATION U2B2_IOSS_BLOCK_DLY_CHN::get_io48_loc_from_block(const CDB_ATOM_NODE* atom)
{
    // A path without "io48tile_top" counts as BOTTOM, so there is no error for a path that names
    // neither position.
    const std::string path = U2B2_IOSS_UTILS::get_bcm_path(atom);
    const IO48_LOCATION location = path.find("io48tile_top") != std::string::npos ? TOP : BOTTOM;
    l_debug("CPA_FB_DLY_CHN: IO48_LOCATION of %s is %s", path, get_string(location));
    return location;
}

bool U2B2_IOSS_BLOCK_DLY_CHN::is_non_cdr_cpa(const CDB_ATOM_NODE* atom)
{
    // The type test comes first, so the search through the PLL and its loads runs only for CPAs.
    return atom->is_cpa() && cpa_has_non_cdr_serdes(atom);
}

bool U2B2_IOSS_BLOCK_DLY_CHN::cpa_has_non_cdr_serdes(const CDB_ATOM_NODE* cpa)
{
    // Follows the clock backwards from the CPA to its source, then forwards through the atoms that
    // source drives to the SERDES. One non-CDR SERDES is enough; a CPA without a clock source is
    // rejected and keeps its settings untouched.
    const CDB_ATOM_NODE* pll = get_pll_atom_from_cpa(cpa);
    if (pll == nullptr)
        return false;
    for (const CDB_ATOM_NODE* phyclk : get_phyclk_atoms_from_pll(pll))
        if (phyclk_drives_non_cdr_serdes(phyclk))
            return true;
    return false;
}

const CDB_ATOM_NODE* U2B2_IOSS_BLOCK_DLY_CHN::get_pll_atom_from_cpa(const CDB_ATOM_NODE* cpa)
{
    // The source is returned without a check that it is a PLL. A source that lacks the clock ports
    // searched next simply contributes no atoms.
    const CDB_ATOM_ITERM* term = cpa->get_input_term_by_type(k_cpa_pll_input, 0);
    const CDB_ATOM_OTERM* source = term != nullptr ? term->get_source(CDB_TRAVERSE_HIERARCHY) : nullptr;
    return source != nullptr ? source->get_atom() : nullptr;
}

DLY::ATOM_SET U2B2_IOSS_BLOCK_DLY_CHN::get_phyclk_atoms_from_pll(const CDB_ATOM_NODE* pll)
{
    // Covers two ports with two indexes each, four outputs in all. The atoms found are whatever
    // those outputs drive; their type is not tested here.
    ATOM_SET atoms;
    insert_atoms_from_atom_oport_and_indexes(pll, {DB_OUTPUT_PORT_TYPE(4388), DB_OUTPUT_PORT_TYPE(14862)}, {0, 1},
                                             atoms);
    return atoms;
}

DLY::ATOM_SET U2B2_IOSS_BLOCK_DLY_CHN::get_serdes_atoms_from_phyclk(const CDB_ATOM_NODE* phyclk)
{
    // Covers four ports with five indexes each, twenty outputs in all. Loads that are not SERDES
    // are sorted out later by serdes_is_non_cdr.
    ATOM_SET atoms;
    insert_atoms_from_atom_oport_and_indexes(phyclk,
                                             {DB_OUTPUT_PORT_TYPE(14797), DB_OUTPUT_PORT_TYPE(14798),
                                              DB_OUTPUT_PORT_TYPE(14799), DB_OUTPUT_PORT_TYPE(14800)},
                                             {0, 1, 2, 3, 4}, atoms);
    return atoms;
}

bool U2B2_IOSS_BLOCK_DLY_CHN::phyclk_drives_non_cdr_serdes(const CDB_ATOM_NODE* phyclk)
{
    for (const CDB_ATOM_NODE* serdes : get_serdes_atoms_from_phyclk(phyclk))
        if (serdes_is_non_cdr(serdes))
            return true;
    return false;
}

bool U2B2_IOSS_BLOCK_DLY_CHN::serdes_is_non_cdr(const CDB_ATOM_NODE* serdes)
{
    // The mode field is read only after the type test, since the clock outputs may also drive
    // other kinds of atoms.
    return serdes->is_io_serdes_dpa() && l_required_enum(serdes, k_serdes_mode, __LINE__) != k_serdes_cdr_mode;
}

void U2B2_IOSS_BLOCK_DLY_CHN::insert_atoms_from_atom_oport_and_indexes(const CDB_ATOM_NODE* atom,
                                                                       const std::vector<DB_OUTPUT_PORT_TYPE>& ports,
                                                                       const std::vector<uint16_t>& indexes,
                                                                       ATOM_SET& atoms)
{
    // Adds to the caller's set without clearing it, so the loads of all ports and indexes
    // accumulate. Ports the atom does not implement and indexes without a terminal are skipped,
    // which lets callers pass one fixed list for differing atoms.
    for (DB_OUTPUT_PORT_TYPE port : ports) {
        if (!atom->implements(port))
            continue;
        for (uint16_t index : indexes) {
            CDB_ATOM_OTERM* out = atom->get_output_term_by_type(port, index);
            if (out == nullptr)
                continue;
            for (CDB_ATOM_FANOUT_ITERATOR<false> it(out, CDB_TRAVERSE_HIERARCHY), end; it != end; ++it)
                if ((*it)->get_atom() != nullptr)
                    atoms.insert((*it)->get_atom());
        }
    }
}

void U2B2_TB_IO96_TRANSLATOR_MODULE::set_tile_ctrl_feedback_delay_chain(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    set_block_feedback_delay_chain(config, chip, U2B2_IOSS_BLOCK_DLY_CHN::tile_ctrl_info);
}

void U2B2_TB_IO96_TRANSLATOR_MODULE::set_cpa_feedback_delay_chain(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    set_block_feedback_delay_chain(config, chip, U2B2_IOSS_BLOCK_DLY_CHN::cpa_info);
}

void U2B2_TB_IO96_TRANSLATOR_MODULE::set_block_feedback_delay_chain(
    U2B2_CONFIG* config, DBCM_CHIP* chip, const U2B2_IOSS_BLOCK_DLY_CHN::BLOCK_DELAY_CHAIN_INFO& info)
{
    // The early exits leave the configuration unchanged. The test for an empty atom list comes
    // before the netlist check, so a configuration without atoms may lack a netlist, while one
    // with atoms may not.
    if (U2B2_IOSS_UTILS::is_esram_or_ciopio(config, chip))
        return;
    // Revision-A silicon keeps its default delay chains unless asked otherwise.
    if (!U2B2_IOSS_TB_UTILS::device_is_revb() && !DLY::enable_cpa_delay_chain_setting_on_reva)
        return;
    if (config->get_atoms().empty())
        return;
    const U2B2_NETLIST::NETLIST* bridge = config->get_netlist();
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* atom_netlist = bridge != nullptr ? bridge->get_atom_netlist() : nullptr;
    if (atom_netlist == nullptr)
        l_internal_error("atom_netlist != nullptr", __LINE__);
    // These symbols are created on the first call that gets this far and then shared by later
    // calls, for tile controllers and CPAs alike.
    static const BCM_SYMBOL gate_sel_attr = l_bcm(DLY::gate_sel_attr_str);
    static const BCM_SYMBOL gate_attr = l_bcm(DLY::gate_attr_str);
    static const BCM_SYMBOL path_attr = l_bcm(DLY::path_attr_str);
    static const BCM_SYMBOL gate_sel = l_bcm(DLY::gate_sel_value);
    for (unsigned id : config->get_atoms()) {
        const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node = atom_netlist->get_node(id);
        const CDB_ATOM_NODE* atom = node ? node->get_atom() : nullptr;
        if (atom == nullptr || !info.predicate(atom))
            continue;
        const DLY::UFI_MODE mode = DLY::get_ufi_mode_from_block(atom, info);
        // Blocks without a closed feedback loop keep their present settings, so the NO_UFI row of
        // the settings table is never applied from here. Skipping them now also avoids the routing
        // lookup, which needs the walker.
        if (mode == DLY::NO_UFI)
            continue;
        const DLY::CORE_INTERFACE interface = DLY::get_core_interface_from_block(config, chip, atom, info);
        const DLY::IO48_LOCATION location = DLY::get_io48_loc_from_block(atom);
        const auto [gate, path] = DLY::get_feedback_delay_chain_settings(mode, interface, location);
        // The suffix brings its own trailing slash or is empty. For a block path "P", the gate of
        // a tile controller is "P/u1_0/x0/xio_phase_adjust/xio_pa_feedback_gate_0", and that of a
        // CPA is "P/xio_phase_adjust/xio_pa_feedback_gate_0".
        const std::string block = U2B2_IOSS_UTILS::get_bcm_path(atom) + "/" + info.hierarchy_suffix;
        // The gate block takes two attributes, the fixed selection and the chosen delay, while the
        // path setting goes to a separate block beside it.
        set_bcm_val_on_config_path(config, chip, block + DLY::gate_str, gate_sel_attr, gate_sel);
        set_bcm_val_on_config_path(config, chip, block + DLY::gate_str, gate_attr, gate);
        set_bcm_val_on_config_path(config, chip, block + DLY::path_str, path_attr, path);
    }
}
