// Netlist legality checks of I/O PLL atoms. Reports under periph/cpll/cpll_util_legality.
#include "cpll_util_legality.h"
#include "cpll_util_legality_search.h"

#include "cpll_msgs.h"
#include "cpll_port_kinds.h"
#include "cpll_util.h"
#include "kestavon_fmt.h"
#include "msg_vdebug.h"

#include <cdb/cdb_traverse.h>
#include <cdb/db_port_type.h>
#include <cfg/cfg.h>
#include <cut/cut_atom_io.h>
#include <cut/cut_atom_util.h>
#include <dev/dev_device.h>
#include <dev/dev_io_standard.h>
#include <dev/dev_pad_info.h>
#include <dsym/dsym.h>
#include <fpp/fpp_design_sys.h>
#include <gen/mem_initializer.h>
#include <pcc/pcc_module.h>
#include <zhd/zhd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

// Each check takes a PLL atom, looks at its ports, parameters or clock network, and answers true
// when it finds nothing illegal. On a failure it builds one message, hands it to l_raise to be
// posted and destroyed, and answers false, so the caller decides what follows. Ports are held by
// name and converted by l_iport or l_oport when needed. The cascade checks pass search() a step
// function, a test for the PLLs to count and a collector, then read the PLLs collected. The checks
// keep no results between calls, but they read their settings keys anew on each one.
const MEM_INITIALIZER s_mem_initializer("CPLL");

constexpr const char* k_source = "periph/cpll/cpll_util_legality";

// The line comes in as an argument so that the report carries the place of the failed check and
// not of this wrapper. Because this never returns, callers may dereference what they tested
// straight after the test, without an else branch.
[[noreturn]] void l_internal_error(const char* text, int line) { cpll_internal_error(text, k_source, line); }

using CPLL_UTIL::IPORT_SYM;
using CPLL_UTIL::OPORT_SYM;

// Ports of the dynamic PLL atom beyond those CPLL_UTIL names, by name (converted at each use).
namespace PORT {
const IPORT_SYM DB_IPORT_REF_CLK_SWITCH_N("DB_IPORT_REF_CLK_SWITCH_N");
const OPORT_SYM DB_OPORT_OUT_CLK("DB_OPORT_OUT_CLK");
const OPORT_SYM DB_OPORT_VCO_CLK("DB_OPORT_VCO_CLK");
const OPORT_SYM DB_OPORT_OUT_CLK_PERIPH0("DB_OPORT_OUT_CLK_PERIPH0");
const OPORT_SYM DB_OPORT_OUT_CLK_PERIPH1("DB_OPORT_OUT_CLK_PERIPH1");
const OPORT_SYM DB_OPORT_VCO_CLK_PERIPH("DB_OPORT_VCO_CLK_PERIPH");
const OPORT_SYM DB_OPORT_OUT_CLK_CASCADE("DB_OPORT_OUT_CLK_CASCADE");
} // namespace PORT

// Host port kinds known by number: the cascade and core-clock inputs and the dedicated
// reference-clock inputs of the fixed-form I/O PLLs, and the buffer-to-pad ports.
using namespace CPLL_PORTS;   // the kinds the generation files share
// The chain check walks indices 0 to 3 of the dedicated reference-clock input with this count.
constexpr uint16_t k_refclk_iport_count = 4;
// These four kinds work as two pairs. From an input buffer the walk goes back from its input to
// the pad's output; from an output buffer it goes forward from its output to the pad's input.
// Swapping members of a pair would make pll_iostd_check miss the pad and end in an internal error.
constexpr DB_INPUT_PORT_TYPE k_ibuf_from_pad_iport = DB_INPUT_PORT_TYPE(10);
constexpr DB_OUTPUT_PORT_TYPE k_pad_to_ibuf_oport = DB_OUTPUT_PORT_TYPE(116);
constexpr DB_OUTPUT_PORT_TYPE k_obuf_to_pad_oport = DB_OUTPUT_PORT_TYPE(114);
constexpr DB_INPUT_PORT_TYPE k_pad_from_obuf_iport = DB_INPUT_PORT_TYPE(25);

using ATOMS = std::vector<CDB_ATOM_NODE*>;

// The text goes through "%s" and not as the format itself, since a percent sign in a hierarchical
// path would otherwise be read as a conversion.
void l_debug(const std::string& line) { msg_vdebug_impl(2, "%s", line.c_str()); }

// Posts the error with its infos attached in the order given, then destroys it.
void l_raise(MSG_E* error, std::initializer_list<MSG_I*> infos = {})
{
    // Takes ownership at once, so the error is deleted on every way out of the function. Callers
    // pass a freshly made message and must not touch it afterwards.
    const std::unique_ptr<MSG_E> owned(error);
    for (MSG_I* info : infos)
        owned->add_sub_message(info);
    owned->post();
}

// A name that does not convert ends in an internal error instead of a default kind, because a
// wrong port kind would make a check look at an unrelated terminal and answer quietly.
DB_INPUT_PORT_TYPE l_iport(const IPORT_SYM& symbol)
{
    const std::optional<DB_INPUT_PORT_TYPE> port = dsym_symbol_to_enum<DB_INPUT_PORT_TYPE>(symbol);
    if (!port)
        l_internal_error("this->is_initialized()", __LINE__);
    return *port;
}

DB_OUTPUT_PORT_TYPE l_oport(const OPORT_SYM& symbol)
{
    const std::optional<DB_OUTPUT_PORT_TYPE> port = dsym_symbol_to_enum<DB_OUTPUT_PORT_TYPE>(symbol);
    if (!port)
        l_internal_error("this->is_initialized()", __LINE__);
    return *port;
}

// The host's tie-off mark: no net, tied to a constant with the tie-value flag set.
bool l_is_tied_off(const CDB_ATOM_ITERM* term)
{
    // All three conditions are needed: a terminal that has a net, or that is tied with the flag
    // clear, is not taken as tied off here.
    return term->get_source(CDB_TRAVERSE_NETLIST) == nullptr && term->has_constant_tie() && term->get_tie_value();
}

// The output terminal driving the atom's input (port, index) when that input is driven; null
// when the input is absent, unconnected, tied off or without a driver across the hierarchy.
CDB_ATOM_OTERM* l_driving_oterm(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, uint16_t index)
{
    const CDB_ATOM_ITERM* term = atom->get_input_term_by_type(port, index);
    // The order matters: the null test comes first because both later tests dereference the
    // terminal.
    if (term == nullptr || !term->is_connected(false) || l_is_tied_off(term))
        return nullptr;
    return term->get_source(CDB_TRAVERSE_HIERARCHY);
}

// Atoms a reference clock comes through from an upstream PLL.
bool l_is_upstream_pass_through(const CDB_ATOM_NODE* atom) { return atom->is_clkbuf() || atom->is_refclk_input(); }

// ---- The cascade searches ----
//
// Each cascade check walks the host's simple-path search from one atom, bounded as
// cpll_util_legality_search.h describes: the same answers, in time linear in the connections of
// the clock network the search can reach.
using CPLL_PATH_SEARCH::SEARCH_PATH;
using CPLL_PATH_SEARCH::insert_counted_front;
using CPLL_PATH_SEARCH::search;

// One pad of a clock pin; a failure makes the whole answer false without stopping the others.
void l_check_pad(CDB_ATOM_NODE* pad, bool& result)
{
    // The result is only ever lowered, never set to true, so the caller has to start it at true.
    if (!CPLL_UTIL_LEGALITY::check_pad_atom_iostd_is_true_diff(pad))
        result = false;
}

} // namespace

namespace CPLL_UTIL_LEGALITY {

bool pll_driven_by_its_own_outclks_check(CDB_ATOM_NODE* pll, CDB_ATOM_NODE* refclk_driver)
{
    // Compares atom identity only: a PLL fed by its own output through a buffer passes if the
    // caller gives the buffer as the driver. The PLL is dereferenced only after it has matched a
    // non-null driver.
    if (refclk_driver == nullptr || refclk_driver != pll)
        return true;
    l_raise(MSG_CPLL::E::PLL_DRIVEN_BY_ITS_OWN_OUTCLKS(pll->get_string_hpath()));
    return false;
}

bool pll_driven_by_oscillator_check(CDB_ATOM_NODE* pll, CDB_ATOM_NODE* refclk_driver)
{
    if (refclk_driver == nullptr || !refclk_driver->is_internal_oscillator())
        return true;
    // Read only once the driver is known to be an oscillator, so the setting has no effect on
    // other drivers.
    if (cfg_is_on("pll_enable_refclk_from_oscillator"))
        return true;
    l_raise(MSG_CPLL::E::PLL_DRIVEN_BY_OSCILLATOR(pll->get_string_hpath(), refclk_driver->get_string_hpath()));
    return false;
}

bool switchover_connectivity_check(CDB_ATOM_DYNAMIC* pll)
{
    // Comes before the null test, so with this key on even a null PLL passes.
    if (cfg_is_on("cpll_skip_refclk_switchover_checks"))
        return true;
    if (pll == nullptr)
        l_internal_error("atom", __LINE__);
    const bool manual = pll->get_bool_parameter_value(CPLL_UTIL::CLK_SWITCH_MANUAL_EN);
    const bool automatic = pll->get_bool_parameter_value(CPLL_UTIL::CLK_SWITCH_AUTO_EN);
    if (!manual && !automatic)
        return true;
    const CDB_ATOM_NODE* atom = pll->get_atom();
    // Both kinds of switchover need the second reference clock, so it is tested before the two are
    // told apart. A tied-off input counts as undriven here.
    if (l_driving_oterm(atom, l_iport(CPLL_UTIL::DB_IPORT_REF_CLK1), 0) == nullptr) {
        l_raise(MSG_CPLL::E::DISCONNECTED_REFCLK1(atom->get_string_hpath()));
        return false;
    }
    // Automatic switchover alone does not need the switch input. With manual false and automatic
    // true, a driven REF_CLK1 is enough to pass.
    if (!manual)
        return true;
    const CDB_ATOM_OTERM* switch_driver = l_driving_oterm(atom, l_iport(PORT::DB_IPORT_REF_CLK_SWITCH_N), 0);
    // Having a driver is not enough: a combinational cell that yields constant ground is a real
    // driver in the netlist, yet it can never toggle the switch input, so it is reported like a
    // missing connection.
    if (switch_driver != nullptr && !CUT_LCELL_UTIL::oterm_is_comb_gnd(switch_driver))
        return true;
    l_raise(MSG_CPLL::E::DISCONNECTED_EXTSWITCH(atom->get_string_hpath()));
    return false;
}

bool check_pad_atom_iostd_is_true_diff(CDB_ATOM_NODE* pad)
{
    if (pad == nullptr || !pad->is_io_pad())
        l_internal_error("Atom is not a pad atom", __LINE__);
    l_debug("Checking pad atom");
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        l_internal_error("DMGR_UTILITY::get_current_device() != NULL", __LINE__);
    // Looks at the standard's default descriptor, which depends on the current device; that is why
    // a device must be loaded before any pad is checked.
    const DEV_IO_STANDARD_DESC* desc =
        device->get_pad_info()->get_default_desc_for_io_standard(CUT_ATOM_IO::get_atom_io_std_using_cga(pad));
    if (desc == nullptr)
        return true;
    // Each property is asked for validity before it is read, and an invalid one counts as false. A
    // standard without a valid differential property therefore passes.
    const bool differential = desc->is_valid_bool_enum(DEV_IO_STANDARD_DESC_BOOL_DIFFERENTIAL) &&
                              desc->get_bool_data(DEV_IO_STANDARD_DESC_BOOL_DIFFERENTIAL);
    const bool true_differential = desc->is_valid_bool_enum(DEV_IO_STANDARD_DESC_BOOL_TRUE_DIFFERENTIAL) &&
                                   desc->get_bool_data(DEV_IO_STANDARD_DESC_BOOL_TRUE_DIFFERENTIAL);
    // Only differential true with true_differential false fails. Single-ended standards pass here
    // whatever the second flag says.
    if (!differential || true_differential)
        return true;
    l_raise(MSG_CPLL::E::UNSUPPORTED_IOSTD_SETTING(pad->get_string_hpath()));
    return false;
}

bool pll_iostd_check(CDB_ATOM_DYNAMIC* pll)
{
    if (pll == nullptr)
        l_internal_error("atom", __LINE__);
    CDB_ATOM_NODE* atom = pll->get_atom();
    // All four port names are converted before any pad is looked at, so an unknown name stops the
    // check before it has posted an error.
    const DB_INPUT_PORT_TYPE refclk_ports[] = {l_iport(CPLL_UTIL::DB_IPORT_REF_CLK0),
                                               l_iport(CPLL_UTIL::DB_IPORT_REF_CLK1)};
    const DB_OUTPUT_PORT_TYPE extclk_ports[] = {l_oport(CPLL_UTIL::DB_OPORT_OUT_CLK_EXTERNAL0),
                                                l_oport(CPLL_UTIL::DB_OPORT_OUT_CLK_EXTERNAL1)};
    bool result = true;
    for (const DB_INPUT_PORT_TYPE port : refclk_ports) {
        const CDB_ATOM_NODE* buffer =
            CUT_ATOM_UTIL::get_atom_via_atom_iterm(atom, port, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY);
        // A reference clock that does not come straight from an input buffer, such as one from
        // another PLL or from a clock buffer, has no pad to check here.
        if (buffer == nullptr || !buffer->is_io_ibuf())
            continue;
        // An input buffer without a pad is a broken netlist and not a user mistake, hence an
        // internal error instead of a skipped port.
        CDB_ATOM_NODE* pad = CUT_ATOM_UTIL::get_atom_via_atom_iterm_oterm(buffer, k_ibuf_from_pad_iport, k_pad_to_ibuf_oport);
        if (pad == nullptr)
            l_internal_error("Could not find pad atom from buffer", __LINE__);
        l_check_pad(pad, result);
    }
    for (const DB_OUTPUT_PORT_TYPE port : extclk_ports) {
        const CDB_ATOM_NODE* buffer =
            CUT_ATOM_UTIL::get_atom_via_atom_oterm(atom, port, 0, nullptr, CDB_TRAVERSE_HIERARCHY);
        // An external clock output that is unconnected or feeds something other than an output
        // buffer is skipped, as for the inputs.
        if (buffer == nullptr || !buffer->is_io_obuf())
            continue;
        CDB_ATOM_NODE* pad = CUT_ATOM_UTIL::get_atom_via_atom_oterm_iterm(buffer, k_obuf_to_pad_oport, k_pad_from_obuf_iport);
        if (pad == nullptr)
            l_internal_error("Could not find pad atom from buffer", __LINE__);
        l_check_pad(pad, result);
    }
    return result;
}

std::vector<CDB_ATOM_OTERM*> dynamic_pll_outclks_used(CDB_ATOM_DYNAMIC* pll)
{
    if (pll == nullptr)
        l_internal_error("atom", __LINE__);
    const CDB_ATOM_NODE* atom = pll->get_atom();
    std::vector<std::pair<DB_OUTPUT_PORT_TYPE, uint16_t>> candidates;
    const DB_OUTPUT_PORT_TYPE out_clk = l_oport(PORT::DB_OPORT_OUT_CLK);
    // Both bounds are inclusive: 7 OUT_CLK and 8 VCO_CLK terminals, which with the 6 single ports
    // below make 21 candidates. The order in which they are added is the order of the answer.
    for (uint16_t index = 0; index <= 6; ++index)
        candidates.emplace_back(out_clk, index);
    const DB_OUTPUT_PORT_TYPE vco_clk = l_oport(PORT::DB_OPORT_VCO_CLK);
    for (uint16_t index = 0; index <= 7; ++index)
        candidates.emplace_back(vco_clk, index);
    for (const OPORT_SYM* single : {&PORT::DB_OPORT_OUT_CLK_PERIPH0, &PORT::DB_OPORT_OUT_CLK_PERIPH1,
                                    &CPLL_UTIL::DB_OPORT_OUT_CLK_EXTERNAL0, &CPLL_UTIL::DB_OPORT_OUT_CLK_EXTERNAL1,
                                    &PORT::DB_OPORT_VCO_CLK_PERIPH, &PORT::DB_OPORT_OUT_CLK_CASCADE})
        candidates.emplace_back(l_oport(*single), 0);

    std::vector<CDB_ATOM_OTERM*> used;
    for (const auto& [port, index] : candidates) {
        CDB_ATOM_OTERM* term = atom->get_output_term_by_type(port, index);
        // An atom need not have every candidate terminal, so a missing one is passed over like an
        // unconnected one.
        if (term != nullptr && cdb_is_connected(term, CDB_TRAVERSE_HIERARCHY))
            used.push_back(term);
    }
    return used;
}

bool zero_dynamic_pll_oports_used_check(CDB_ATOM_DYNAMIC* pll)
{
    if (cfg_is_on("pll_disable_oport_connectivity_checks"))
        return true;
    // A partial-reconfiguration design may leave outputs for another persona to connect.
    if (ZHD_DESIGN_UTILS::has_pr_partition(ZHD_ROOT::get()->get_design("")))
        return true;
    // The null test of the PLL happens inside this call, which is what allows the dereference in
    // the error below.
    if (!dynamic_pll_outclks_used(pll).empty())
        return true;
    l_raise(MSG_CPLL::E::ZERO_PLL_OPORTS_USED(pll->get_atom()->get_string_hpath()));
    return false;
}

bool core_cascade_outclk_connectivity_check(CDB_ATOM_NODE* pll)
{
    if (cfg_is_on("cpll_allow_illegal_cascade_configuration"))
        return true;
    if (pll == nullptr)
        l_internal_error("atom", __LINE__);
    // The search starts at the atom that output 0 feeds and not at the PLL, so the PLL itself
    // turns up among the results only if its clock loops back to it. Other OUT_CLK indices are not
    // followed.
    CDB_ATOM_NODE* start = CUT_ATOM_UTIL::get_atom_via_atom_oterm(pll, l_oport(PORT::DB_OPORT_OUT_CLK), 0, nullptr,
                                                                  CDB_TRAVERSE_HIERARCHY);
    if (start == nullptr)
        return true;

    auto next_atoms = [](CDB_ATOM_NODE* atom) {
        // An atom that is no pass-through ends the path. It is still tested as a PLL, so a
        // downstream PLL is found but not walked through.
        if (!CPLL_UTIL::is_clock_pass_through(atom))
            return ATOMS();
        return CUT_ATOM_UTIL::EXPLORE_OTERM()(atom);
    };
    // Every PLL of the path, ahead of what was found before: one on the path is enough.
    const ATOMS found = search(start, next_atoms, CPLL_UTIL::is_any_pll, 1, insert_counted_front);

    for (const CDB_ATOM_NODE* downstream : found) {
        // A loop back to the PLL itself is no cascade and must not demand the upstream mode.
        if (downstream == pll)
            continue;
        // The mode is read from the PLL being checked, not from the one found, so the first other
        // PLL already settles the answer; which one it is makes no difference.
        if (CDB_ATOM_DYNAMIC::of(pll)->get_enum_parameter_value(CPLL_UTIL::CASCADE_MODE) !=
            CPLL_UTIL::CASCADE_MODE_UPSTREAM.sym()) {
            l_raise(MSG_CPLL::E::PLL_UPSTREAM_UNSET(pll->get_string_hpath()));
            return false;
        }
    }
    return true;
}

bool iopll_cascade_chain_too_long_check(CDB_ATOM_NODE* pll)
{
    if (cfg_is_on("cpll_allow_illegal_cascade_configuration"))
        return true;
    if (pll == nullptr)
        l_internal_error("atom", __LINE__);
    const DB_INPUT_PORT_TYPE ref_clk0 = l_iport(CPLL_UTIL::DB_IPORT_REF_CLK0);
    const DB_INPUT_PORT_TYPE ref_clk1 = l_iport(CPLL_UTIL::DB_IPORT_REF_CLK1);

    // Walks from an atom to its drivers. Clock buffers and reference-clock inputs are followed
    // through all their inputs, I/O PLLs only through the clock inputs listed below, and anything
    // else ends the path.
    auto next_atoms = [&](CDB_ATOM_NODE* atom) {
        ATOMS next;
        if (l_is_upstream_pass_through(atom))
            return CUT_ATOM_UTIL::EXPLORE_ITERM()(atom);
        if (!atom->is_iopll())
            return next;
        // Limiting the walk to these inputs keeps drivers of a PLL's other inputs from counting as
        // part of a chain. The order also matters: the first long path found is the one reported,
        // so reordering may change which PLLs the message names.
        std::vector<std::pair<DB_INPUT_PORT_TYPE, uint16_t>> inputs = {
            {k_cascade_iport, 0}, {k_core_refclk_iport, 0}, {ref_clk0, 0}, {ref_clk1, 0}};
        for (uint16_t index = 0; index < k_refclk_iport_count; ++index)
            inputs.emplace_back(k_refclk_iport, index);
        // Undriven inputs yield null and must be left out, since the step above dereferences each
        // atom it is given.
        for (const auto& [port, index] : inputs)
            if (CDB_ATOM_NODE* driver =
                    CUT_ATOM_UTIL::get_atom_via_atom_iterm(atom, port, index, false, nullptr, CDB_TRAVERSE_HIERARCHY))
                next.push_back(driver);
        return next;
    };
    // The I/O PLLs of the first path that holds three or more.
    auto is_iopll = [](const CDB_ATOM_NODE* atom) { return atom->is_iopll(); };
    auto visit = [](const SEARCH_PATH& path, ATOMS& found) {
        // Once a chain is held, later paths must not add to it: inserting at the front would shift
        // the entries that the message below picks by index.
        if (found.empty() && path.counted().size() >= 3)
            insert_counted_front(path, found);
    };
    // The checked PLL counts as the first of the three. If A feeds B and B feeds C, checking C
    // collects C, B, A and fails, while checking B collects only B and A and passes.
    const ATOMS found = search(pll, next_atoms, is_iopll, 3, visit);
    if (found.empty())
        return true;

    // The path runs upstream from the checked PLL, so index 0 is nearest to it and index 2 is
    // furthest up. Printing from 2 down to 0 gives the direction of the clock, A->B->C in the case
    // of C above.
    l_debug(KESTAVON::fmt_sprintf("ERROR: 3 PLLS CASCADE IS UNSUPPORTED! %d->%d->%d", found[2]->get_id(),
                                  found[1]->get_id(), found[0]->get_id()));
    l_raise(MSG_CPLL::E::IOPLL_CASCADE_CHAIN_TOO_LONG(),
            {MSG_CPLL::I::IOPLL_CASCADE_CHAIN_TOO_LONG_IOPLL_NAME(found[2]->get_string_hpath()),
             MSG_CPLL::I::IOPLL_CASCADE_CHAIN_TOO_LONG_IOPLL_NAME(found[1]->get_string_hpath()),
             MSG_CPLL::I::IOPLL_CASCADE_CHAIN_TOO_LONG_IOPLL_NAME(found[0]->get_string_hpath())});
    return false;
}

bool fabric_iopll_cascade_check(CDB_ATOM_NODE* pll, const FPP_DESIGN* placed_design,
                                const DYGR_PLACE_BLOCK_HIERARCHY_INFO* hierarchy, DYGR_PLACE_INFO* place_info)
{
    if (cfg_is_on("cpll_allow_illegal_cascade_configuration"))
        return true;
    if (pll == nullptr)
        l_internal_error("atom", __LINE__);
    if (placed_design == nullptr)
        l_internal_error("fpp_design != NULL", __LINE__);

    // Unlike the chain check, this follows every input of an I/O PLL and not only its clock
    // inputs.
    auto next_atoms = [](CDB_ATOM_NODE* atom) {
        if (!(atom->is_iopll() || l_is_upstream_pass_through(atom)))
            return ATOMS();
        return CUT_ATOM_UTIL::EXPLORE_ITERM()(atom);
    };
    // Counts an atom only if it has a placed cell and is an I/O PLL whose site is not an I/O-bank
    // one. The location is tested before the site is derived from it, so an unplaced PLL is not
    // counted, though the path still runs through it.
    auto is_fabric_iopll = [&](const CDB_ATOM_NODE* atom) {
        const FPP_CELL* cell = placed_design->cell_with_payload(atom->get_id());
        if (cell == nullptr || cell->location() == nullptr || !atom->is_iopll())
            return false;
        return !CPLL_UTIL::is_gid_io96_io_bank_pll(PCC_MODULE::get_gid_from_fpp_location(cell->location()), hierarchy,
                                                   place_info);
    };
    // The fabric I/O PLLs of the first path that holds more than one.
    auto visit = [](const SEARCH_PATH& path, ATOMS& found) {
        // Two fabric PLLs anywhere on the path are enough; they need not be neighbours, nor
        // include the checked PLL. If fabric PLL A feeds fabric PLL B and B feeds bank PLL C,
        // checking C collects B, A and fails.
        if (found.empty() && path.counted().size() > 1)
            insert_counted_front(path, found);
    };
    const ATOMS found = search(pll, next_atoms, is_fabric_iopll, 2, visit);
    if (found.empty())
        return true;

    // Index 1 is the upstream PLL and index 0 the one nearer the checked PLL, so the line again
    // reads in the direction of the clock.
    l_debug(KESTAVON::fmt_sprintf("ERROR: FABRIC-FABRIC PLL CASCADING IS UNSUPPORTED! %d->%d", found[1]->get_id(),
                                  found[0]->get_id()));
    l_raise(MSG_CPLL::E::IOPLL_FABRIC_FABRIC_CASCADE());
    return false;
}

bool dynamic_pll_clock_to_compensate_not_connected_check(CDB_ATOM_DYNAMIC* pll)
{
    if (cfg_is_on("pll_disable_compensation_settings_checks"))
        return true;
    if (pll == nullptr)
        l_internal_error("atom", __LINE__);
    const ZSYM mode = pll->get_enum_parameter_value(CPLL_UTIL::COMPENSATION_MODE);
    // Only these two modes tie the feedback to a chosen output clock in this check; in the others
    // COMPENSATION_CLK_SOURCE is not even read.
    if (mode != CPLL_UTIL::COMPENSATION_MODE_NORMAL.sym() && mode != CPLL_UTIL::COMPENSATION_MODE_SOURCE_SYNC.sym())
        return true;

    // The output each compensation source names.
    struct SOURCE_PORT {
        // Symbols are held by pointer, so building the table converts no port name. Only the
        // chosen entry goes through l_oport, and an unknown name in another row raises nothing.
        const CPLL_UTIL::ENUM_VALUE_SYM* source;
        const OPORT_SYM* port;
        uint16_t index;
    };
    const SOURCE_PORT sources[] = {
        {&CPLL_UTIL::COMPENSATION_CLK_SOURCE_EXTCLK0, &CPLL_UTIL::DB_OPORT_OUT_CLK_EXTERNAL0, 0},
        {&CPLL_UTIL::COMPENSATION_CLK_SOURCE_EXTCLK1, &CPLL_UTIL::DB_OPORT_OUT_CLK_EXTERNAL1, 0},
        {&CPLL_UTIL::COMPENSATION_CLK_SOURCE_LVDS_CLK, &PORT::DB_OPORT_OUT_CLK_PERIPH0, 0},
        {&CPLL_UTIL::COMPENSATION_CLK_SOURCE_OUTCLK0, &PORT::DB_OPORT_OUT_CLK, 0},
        {&CPLL_UTIL::COMPENSATION_CLK_SOURCE_OUTCLK1, &PORT::DB_OPORT_OUT_CLK, 1},
        {&CPLL_UTIL::COMPENSATION_CLK_SOURCE_OUTCLK2, &PORT::DB_OPORT_OUT_CLK, 2},
        {&CPLL_UTIL::COMPENSATION_CLK_SOURCE_OUTCLK3, &PORT::DB_OPORT_OUT_CLK, 3},
        {&CPLL_UTIL::COMPENSATION_CLK_SOURCE_OUTCLK4, &PORT::DB_OPORT_OUT_CLK, 4},
        {&CPLL_UTIL::COMPENSATION_CLK_SOURCE_OUTCLK5, &PORT::DB_OPORT_OUT_CLK, 5},
        {&CPLL_UTIL::COMPENSATION_CLK_SOURCE_OUTCLK6, &PORT::DB_OPORT_OUT_CLK, 6},
    };
    const ZSYM source = pll->get_enum_parameter_value(CPLL_UTIL::COMPENSATION_CLK_SOURCE);
    const SOURCE_PORT* chosen = nullptr;
    for (const SOURCE_PORT& s : sources)
        if (source == s.source->sym())
            chosen = &s;
    // A source value outside the table names no output to look at and passes.
    if (chosen == nullptr)
        return true;

    const CDB_ATOM_NODE* atom = pll->get_atom();
    const CDB_ATOM_OTERM* term = atom->get_output_term_by_type(l_oport(*chosen->port), chosen->index);
    // An output the atom does not have passes; only one that exists but feeds nothing is an error.
    // With source OUTCLK3, for example, the terminal looked at is OUT_CLK index 3, and a used
    // OUT_CLK index 0 does not make up for its missing fan-out.
    if (term == nullptr || term->has_fanout(CDB_TRAVERSE_HIERARCHY))
        return true;
    l_debug(KESTAVON::fmt_sprintf("clock_to_compensate (%s) of a PLL in NORMAL or SS modes is not used/connected",
                                  term->get_string_hpath().c_str()));
    l_raise(MSG_CPLL::E::PLL_CLOCK_TO_COMPENSATE_NOT_CONNECTED(atom->get_string_hpath(), term->get_string_hpath()));
    return false;
}

} // namespace CPLL_UTIL_LEGALITY
