// The wiring of reference-clock networks on families 28 and 29, whose sites follow the rows of IO96
// banks across the zipper column: each copy is linked through its refclk0 ports to the partner
// site of its bank and to the neighbouring banks on its side, networks are completed at the
// corners of IO96 banks, and a debug variant links through the chain ports instead. Each atom is
// then told its place in the network, and lines 1 to 3 are linked to the next pair.
//
// Every walk here is over the atoms of one network (a row holds at most twelve sites), so the
// pairwise searches stay small; the corner step walks each network's list once per atom.
#include "refclk_gen6.h"

#include "cpll_msgs.h"
#include "cpll_port_kinds.h"
#include "cpll_util.h"
#include "kestavon_fmt.h"
#include "msg_vdebug.h"
#include "refclk_gen6_param_util.h"

#include <amm/amm_atom_mod_utility.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cfg/cfg.h>
#include <cga/cga_interface.h>
#include <dbs/dbs_translator.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_region.h>
#include <pcc/pcc_env.h>
#include <pcc/pflow_location_constraints.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>

// The atom that drives the reference-clock atom's pin input 774; empty when there is none.
std::optional<int> get_ref_clk_in_atom_id(CDB_ATOM_NODE* refclk_atom);

namespace {

constexpr const char* k_source = "periph/cpll/refclk_gen6";

// Being noreturn, it ends the failing path, so callers go on to use a pointer right after its null
// test without an else.
[[noreturn]] void l_internal_error(const std::string& text, int line)
{
    cpll_internal_error(text.c_str(), k_source, line);
}

using namespace CPLL_PORTS;

// refclk0: the partner site of the same bank, one input and one output each way.
constexpr DB_OUTPUT_PORT_TYPE k_pair_out0 = DB_OPORT_REFCLK0_PAIR_OUT0; // 14943 -> partner's 14335
constexpr DB_OUTPUT_PORT_TYPE k_pair_out1 = DB_OPORT_REFCLK0_PAIR_OUT1; // 14946 -> partner's 14332
constexpr DB_INPUT_PORT_TYPE k_pair_in0 = DB_IPORT_REFCLK0_PAIR_IN0;    // 14335
constexpr DB_INPUT_PORT_TYPE k_pair_in1 = DB_IPORT_REFCLK0_PAIR_IN1;    // 14332
// refclk0: neighbouring banks, by zipper side.
constexpr DB_OUTPUT_PORT_TYPE k_side_out0 = DB_OPORT_REFCLK0_SIDE_OUT0; // 14944
constexpr DB_OUTPUT_PORT_TYPE k_side_out1 = DB_OPORT_REFCLK0_SIDE_OUT1; // 14945
constexpr DB_INPUT_PORT_TYPE k_side_in0 = DB_IPORT_REFCLK0_SIDE_IN0;    // 14333
constexpr DB_INPUT_PORT_TYPE k_side_in1 = DB_IPORT_REFCLK0_SIDE_IN1;    // 14334
// The chain ports, lines 0 to 3 on indices 0 to 3.
constexpr DB_OUTPUT_PORT_TYPE k_up_oport = DB_OPORT_REFCLK_CHAIN_UP_OUT;     // 14953
constexpr DB_OUTPUT_PORT_TYPE k_down_oport = DB_OPORT_REFCLK_CHAIN_DOWN_OUT; // 14942
constexpr DB_INPUT_PORT_TYPE k_down_iport = DB_IPORT_REFCLK_CHAIN_DOWN_IN;   // 14331
constexpr DB_INPUT_PORT_TYPE k_up_iport = DB_IPORT_REFCLK_CHAIN_UP_IN;       // 14346
constexpr int k_chain_lines = 4;

// Every refclk0 input, in the order a network's set-up clears them.
constexpr DB_INPUT_PORT_TYPE k_refclk0_inputs[] = {k_pair_in1, k_pair_in0, k_side_in0, k_side_in1};

// The ports of a left/right link for the zipper sides of the lower (a) and upper (b) bank.
struct LEFT_RIGHT_PORTS {
    // The ports a bank uses depend only on its own side and on whether it is the lower or the
    // upper of the two. On side 0 the lower role takes side out 1 and in 1 and the upper role out
    // 0 and in 0; on side 1 it is the reverse. A bank in the middle of a row therefore uses one
    // port set towards the bank below and the other towards the bank above, and the two links
    // never claim the same input.
    DB_OUTPUT_PORT_TYPE a_out;
    DB_INPUT_PORT_TYPE b_in;
    DB_OUTPUT_PORT_TYPE b_out;
    DB_INPUT_PORT_TYPE a_in;
};
// By [sa][sb].
constexpr LEFT_RIGHT_PORTS k_left_right[2][2] = {
    {{k_side_out1, k_side_in0, k_side_out0, k_side_in1}, {k_side_out1, k_side_in1, k_side_out1, k_side_in1}},
    {{k_side_out0, k_side_in0, k_side_out0, k_side_in0}, {k_side_out0, k_side_in1, k_side_out1, k_side_in0}},
};

// The text goes in as an argument of "%s", so a percent sign in an atom's path is not read as a
// format.
void l_debug(const std::string& line) { msg_vdebug_impl(2, "%s", line.c_str()); }

// Debug text for each connection made after placement.
const bool refclk_dump_connection_created = cfg_is_on("refclk_dump_connection_created", false);

// The driving atom of an input terminal in its netlist, or null.
CDB_ATOM_NODE* l_driver_atom(const CDB_ATOM_ITERM* input)
{
    // An undriven input gives null just as a missing one does, so a comparison with a real partner
    // atom fails for both.
    const CDB_ATOM_OTERM* source = input != nullptr ? input->get_source(CDB_TRAVERSE_NETLIST) : nullptr;
    return source != nullptr ? source->get_atom() : nullptr;
}

std::string l_path(const CDB_ATOM_NODE* atom) { return atom != nullptr ? atom->get_string_hpath() : "(none)"; }

} // namespace

// ---- Guarded connection and the refclk0 links ----

bool REFCLK_INPUT_GEN6::safe_connect_ports(CDB_ATOM_NODE* source, DB_OUTPUT_PORT_TYPE out_port,
                                           unsigned short out_index, CDB_ATOM_NODE* target,
                                           DB_INPUT_PORT_TYPE in_port, unsigned short in_index)
{
    // Both ends have to exist before the call; a null here is an internal error, whereas an
    // occupied input is an ordinary refusal.
    if (source == nullptr || target == nullptr)
        l_internal_error("source_atom_node && target_atom_node", __LINE__);
    // A target that has no such input terminal counts as free, so only a terminal that is already
    // connected stops the link.
    const CDB_ATOM_ITERM* input = target->get_input_term_by_type(in_port, in_index);
    if (input != nullptr && input->is_connected(false)) {
        // The message speaks of cascade pairs only; the line names the input that two networks
        // (or a memory interface's sharing) asked for, and who holds it.
        l_debug(KESTAVON::fmt_sprintf("REFCLK_INPUT: refused %d, %s, %d -> %d, %s, %d: driven by %s",
                                      int(source->get_id()), DBS_TRANSLATOR::get_debug_string_name(out_port).c_str(),
                                      int(out_index), int(target->get_id()),
                                      DBS_TRANSLATOR::get_debug_string_name(in_port).c_str(), int(in_index),
                                      l_path(l_driver_atom(input)).c_str()));
        // The refusal is reported to the user here, so callers need only pass the false upwards
        // without a message of their own. The netlist has not been touched by this call at that
        // point.
        const std::unique_ptr<MSG_E> message(MSG_CPLL::E::TB_INTERLEAVED_IOPLL_CASCADE());
        message->post();
        return false;
    }
    if (refclk_dump_connection_created)
        l_debug(KESTAVON::fmt_sprintf("connecting %d, %s, %d -> %d, %s, %d", int(source->get_id()),
                                      DBS_TRANSLATOR::get_debug_string_name(out_port).c_str(), int(out_index),
                                      int(target->get_id()), DBS_TRANSLATOR::get_debug_string_name(in_port).c_str(),
                                      int(in_index)));
    AMM_CONNECTION connection;
    connection.src_atom = source;
    connection.oport_type = out_port;
    connection.oport_index = out_index;
    connection.dst_atom = target;
    connection.iport_type = in_port;
    connection.iport_index = in_index;
    m_amm->connect(connection, false);
    return true;
}

// Links two banks in both directions. The order of the arguments matters: a must be the lower bank
// and b the upper, because the port table is read as [side of a][side of b]. With a on side 0 and
// b on side 1, side out 1 of a drives side in 1 of b, and side out 1 of b drives side in 1 of a.
// False means that an input was already taken; a first direction that succeeded is not undone.
bool REFCLK_INPUT_GEN6::connect_atoms_left_right(CDB_ATOM_NODE* a, CDB_ATOM_NODE* b)
{
    if (a == nullptr || b == nullptr)
        l_internal_error("source_atom_node && target_atom_node", __LINE__);
    const REFCLK_LOC_INFO& info = *m_refclk_loc_info;
    const int sa = info.get_refclk_loc_zipper_side(get_location_of_post_process_refclk_atom(int(a->get_id()))) ? 1 : 0;
    const int sb = info.get_refclk_loc_zipper_side(get_location_of_post_process_refclk_atom(int(b->get_id()))) ? 1 : 0;
    const LEFT_RIGHT_PORTS& ports = k_left_right[sa][sb];
    // A link made before between these two atoms (the corner step links some pairs again) is
    // cleared so that it can be made anew; an input driven by anything else belongs to another
    // network and is left to the guard, which refuses it.
    const auto clear_own = [&](CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, const CDB_ATOM_NODE* partner) {
        // The test is on the driving atom, so an undriven input and one held by a third atom are
        // both left alone.
        CDB_ATOM_ITERM* input = atom->get_input_term_by_type(port, 0);
        if (input != nullptr && l_driver_atom(input) == partner)
            m_amm->disconnect(input, false);
    };
    // Both directions are cleared before either is made; otherwise the guard would refuse the
    // second half of a link that is being renewed.
    clear_own(b, ports.b_in, a);
    clear_own(a, ports.a_in, b);
    if (!safe_connect_ports(a, ports.a_out, 0, b, ports.b_in, 0))
        return false;
    return safe_connect_ports(b, ports.b_out, 0, a, ports.a_in, 0);
}

// Links one atom to those atoms of the list that sit next to it. An atom that is itself in the
// list links only to its partner and upwards, so running this over a whole network makes each link
// once. An atom from outside the list also looks downwards, since no call for a listed atom can
// find it. The corner step relies on both uses.
bool REFCLK_INPUT_GEN6::connect_refclk0_to_neighbours(const std::vector<int>& refclk_atom_ids,
                                                      CDB_ATOM_NODE* refclk_atom)
{
    if (refclk_atom == nullptr)
        l_internal_error("refclk_atom != nullptr", __LINE__);
    const REFCLK_LOC_INFO& info = *m_refclk_loc_info;
    FPP_LOCATION* site = get_location_of_post_process_refclk_atom(int(refclk_atom->get_id()));
    const int pair = info.get_refclk_loc_pair_index(site);
    const bool parity = info.get_refclk_loc_parity(site);
    // The first atom of the list whose site has the parity and pair index asked for.
    const auto find = [&](bool want_parity, int want_pair) -> CDB_ATOM_NODE* {
        // The list need not be sorted, as the match is by site and not by position; with no match
        // the neighbour is simply absent and its link is skipped.
        for (const int id : refclk_atom_ids) {
            FPP_LOCATION* loc = get_location_of_post_process_refclk_atom(id);
            if (info.get_refclk_loc_parity(loc) == want_parity && info.get_refclk_loc_pair_index(loc) == want_pair)
                return get_atom(id);
        }
        return nullptr;
    };

    // Only the atom with parity true makes the partner link, and it makes both directions. If the
    // other atom did so too, its attempt would find the inputs connected and the guard would
    // refuse it, as nothing is cleared here first.
    if (parity) {
        if (CDB_ATOM_NODE* partner = find(false, pair)) {
            if (!safe_connect_ports(refclk_atom, k_pair_out0, 0, partner, k_pair_in0, 0))
                return false;
            if (!safe_connect_ports(partner, k_pair_out1, 0, refclk_atom, k_pair_in1, 0))
                return false;
        }
    }
    // With banks 4 and 5 in the list, the atom in bank 4 makes the link and the one in bank 5
    // finds no bank 6. Parity has to match, so the two sites of a bank form separate rows of
    // links.
    if (CDB_ATOM_NODE* next = find(parity, pair + 1))
        if (!connect_atoms_left_right(refclk_atom, next))
            return false;
    // For a listed atom the link downwards is left to the call for the bank below, which sees this
    // atom as its next one.
    if (std::find(refclk_atom_ids.begin(), refclk_atom_ids.end(), int(refclk_atom->get_id())) != refclk_atom_ids.end())
        return true;

    // From here on the atom is known to be outside the list.
    CDB_ATOM_NODE* previous = find(parity, pair - 1);
    if (previous == nullptr)
        return true;
    // Both atoms are checked before their pin inputs are read for the comparison below.
    for (const CDB_ATOM_NODE* atom : {refclk_atom, previous})
        if (!atom->is_refclk_input())
            l_internal_error(KESTAVON::fmt_sprintf("Atom must be of type REFCLK_INPUT: %s", l_path(atom).c_str()),
                             __LINE__);
    // Both fed by one pin: the previous bank already has the clock.
    const std::optional<int> previous_pin = get_ref_clk_in_atom_id(previous);
    // An atom without a pin driver gives an empty value, which never counts as the same pin, so
    // the link is then made.
    const std::optional<int> own_pin = get_ref_clk_in_atom_id(refclk_atom);
    if (previous_pin && own_pin && *previous_pin == *own_pin)
        return true;
    // The previous bank is the lower one and so goes first.
    return connect_atoms_left_right(previous, refclk_atom);
}

// ---- Network set-up ----

REFCLK_NETWORK* REFCLK_INPUT_GEN6::setup_refclk_network_tb(const std::vector<CDB_ATOM_NODE*>& refclk_atoms,
                                                           FPP_LOCATION* driver_loc,
                                                           const std::vector<FPP_LOCATION*>& refclk_input_locs,
                                                           REFCLK_TYPE type, bool)
{
    // Atoms and locations are parallel lists. The steps must keep their order: old links are
    // cleared on all atoms, then the id list is filled, and only then are links made, because the
    // neighbour search runs over that list. The caller owns the returned network; null means that
    // a link was refused.
    if (refclk_atoms.size() != refclk_input_locs.size())
        l_internal_error("refclk_atoms.size() == refclk_input_locs.size()", __LINE__);
    // A null atom counts as not modifiable, so the loops below that use the atoms without a test
    // run only when all are present.
    bool all_modifiable = true;
    for (const CDB_ATOM_NODE* atom : refclk_atoms)
        all_modifiable = all_modifiable && atom != nullptr && atom->is_modifiable();
    if (all_modifiable) {
        // All atoms are cleared before the first link is made. An input left over from earlier
        // wiring would make the guard refuse the new link and the set-up fail.
        for (CDB_ATOM_NODE* atom : refclk_atoms)
            for (const DB_INPUT_PORT_TYPE port : k_refclk0_inputs)
                if (CDB_ATOM_ITERM* input = atom->get_input_term_by_type(port, 0); input && input->is_connected(false))
                    m_amm->disconnect(input, false);
    } else {
        // An atom the netlist may not change keeps the wiring it was compiled with; the network
        // is programmed as it stands.
        l_debug("REFCLK_INPUT: a network holds an atom that is not modifiable: its refclk0 links are left as they are");
    }

    // Held by a unique_ptr so that the early return after a refused link frees it.
    auto network = std::make_unique<REFCLK_NETWORK>();
    network->type = type;
    // The range comes from the first and last locations alone, so the list has to be in index
    // order. An empty list leaves both fields at their initial values.
    if (!refclk_input_locs.empty()) {
        network->start_index = m_refclk_loc_info->get_refclk_loc_index(refclk_input_locs.front());
        network->end_index = m_refclk_loc_info->get_refclk_loc_index(refclk_input_locs.back());
    }
    // Without a driver location the driver fields keep their initial values. The driver index
    // matters later, as it is matched against the site indices to find the source atom.
    if (driver_loc != nullptr) {
        int tile = -1;
        int pin = -1;
        get_clkio_tile_and_pin_index(&tile, &pin, driver_loc);
        network->driver_index = tile;
        network->pin_index = pin;
    }
    // Ids keep the order of the atoms; a null atom leaves -1 in its place so that positions still
    // agree with the locations.
    for (const CDB_ATOM_NODE* atom : refclk_atoms)
        network->refclk_atom_ids.push_back(atom != nullptr ? int(atom->get_id()) : -1);

    if (all_modifiable)
        for (CDB_ATOM_NODE* atom : refclk_atoms)
            if (!connect_refclk0_to_neighbours(network->refclk_atom_ids, atom))
                return nullptr;
    return network.release();
}

// Builds the network over the chain ports, four lines for each link. Connections go straight to
// m_amm and not through safe_connect_ports, so no link is refused and the result is not null. All
// atoms must be non-null, and the caller owns the network.
REFCLK_NETWORK* REFCLK_INPUT_GEN6::setup_refclk_network_tb_hack(const std::vector<CDB_ATOM_NODE*>& refclk_atoms,
                                                                FPP_LOCATION* driver_loc,
                                                                const std::vector<FPP_LOCATION*>& refclk_input_locs,
                                                                REFCLK_TYPE type, bool)
{
    if (refclk_atoms.size() != refclk_input_locs.size())
        l_internal_error("refclk_atoms.size() == refclk_input_locs.size()", __LINE__);
    // Both chain inputs are cleared on all four lines of all atoms before any link is made, since
    // the connections below are made without a test for an occupied input.
    for (CDB_ATOM_NODE* atom : refclk_atoms)
        for (const DB_INPUT_PORT_TYPE port : {k_up_iport, k_down_iport})
            for (int k = 0; k < k_chain_lines; ++k)
                if (CDB_ATOM_ITERM* input = atom->get_input_term_by_type(port, uint16_t(k));
                    input && input->is_connected(false))
                    m_amm->disconnect(input, false);

    const REFCLK_LOC_INFO& info = *m_refclk_loc_info;
    // Sites are looked up once and kept in step with refclk_atoms, so the same position i serves
    // both lists.
    std::vector<FPP_LOCATION*> sites;
    for (const CDB_ATOM_NODE* atom : refclk_atoms)
        sites.push_back(get_location_of_post_process_refclk_atom(int(atom->get_id())));
    const auto find = [&](bool want_parity, int want_pair) -> CDB_ATOM_NODE* {
        for (size_t i = 0; i < refclk_atoms.size(); ++i)
            if (info.get_refclk_loc_parity(sites[i]) == want_parity &&
                info.get_refclk_loc_pair_index(sites[i]) == want_pair)
                return refclk_atoms[i];
        return nullptr;
    };
    // Line k of the output goes to line k of the input, so one call makes four connections in one
    // direction; a link both ways takes two calls.
    const auto chain = [&](CDB_ATOM_NODE* src, DB_OUTPUT_PORT_TYPE out, CDB_ATOM_NODE* dst, DB_INPUT_PORT_TYPE in) {
        for (int k = 0; k < k_chain_lines; ++k) {
            AMM_CONNECTION connection;
            connection.src_atom = src;
            connection.oport_type = out;
            connection.oport_index = uint16_t(k);
            connection.dst_atom = dst;
            connection.iport_type = in;
            connection.iport_index = uint16_t(k);
            m_amm->connect(connection, false);
        }
    };
    for (size_t i = 0; i < refclk_atoms.size(); ++i) {
        CDB_ATOM_NODE* a = refclk_atoms[i];
        const int pair = info.get_refclk_loc_pair_index(sites[i]);
        const bool parity = info.get_refclk_loc_parity(sites[i]);
        if (parity) {
            if (CDB_ATOM_NODE* b = find(false, pair)) {
                CDB_ATOM_OTERM* named = nullptr;
                m_amm->prepare_named_output(&named, a, "_UP_OUT", k_up_oport, 0);
                chain(a, k_up_oport, b, k_down_iport);
                chain(b, k_down_oport, a, k_up_iport);
            }
        }
        if (CDB_ATOM_NODE* c = find(parity, pair + 1)) {
            CDB_ATOM_OTERM* named = nullptr;
            m_amm->prepare_named_output(&named, c, "_UP_OUT", k_up_oport, 0);
            chain(a, k_down_oport, c, k_up_iport);
            chain(c, k_up_oport, a, k_down_iport);
        }
    }

    int tile = -1;
    int pin = -1;
    get_clkio_tile_and_pin_index(&tile, &pin, driver_loc);
    auto* network = new REFCLK_NETWORK();
    network->type = type;
    if (!refclk_input_locs.empty()) {
        network->start_index = info.get_refclk_loc_index(refclk_input_locs.front());
        network->end_index = info.get_refclk_loc_index(refclk_input_locs.back());
    }
    network->driver_index = tile;
    network->pin_index = pin;
    for (const CDB_ATOM_NODE* atom : refclk_atoms)
        network->refclk_atom_ids.push_back(int(atom->get_id()));
    return network;
}

// ---- Corners of IO96 banks ----

bool REFCLK_INPUT_GEN6::insert_tb_corner_refclks()
{
    // Other families need no corner atoms, which counts as success. A false return means that a
    // link was refused; the changes made up to then stay in place.
    if (m_family != 28 && m_family != 29)
        return true;
    const REFCLK_LOC_INFO& info = *m_refclk_loc_info;
    using LOC_LESS = FPP_LESS_PTR_BY_ID<FPP_LOCATION>;
    // Both maps are filled from all networks before any of them is changed, so that an opposite
    // site held by another network's atom is found instead of being given a copy. Copies are
    // entered as they are made, for the same reason.
    std::map<int, FPP_LOCATION*> site_of;
    std::map<FPP_LOCATION*, int, LOC_LESS> atom_on;
    for (const std::unique_ptr<REFCLK_NETWORK>& network : m_refclk_networks)
        for (const int id : network->refclk_atom_ids) {
            FPP_LOCATION* loc = get_location_of_post_process_refclk_atom(id);
            if (loc == nullptr)
                l_internal_error("refclk_loc != nullptr", __LINE__);
            site_of.emplace(id, loc);
            atom_on.emplace(loc, id);
        }
    const auto site = [&](int id) {
        const auto it = site_of.find(id);
        return it != site_of.end() ? it->second : nullptr;
    };

    for (const std::unique_ptr<REFCLK_NETWORK>& network : m_refclk_networks) {
        // With a single atom there is no neighbouring bank that could need the opposite site.
        if (network->refclk_atom_ids.size() < 2)
            continue;
        std::vector<int>& ids = network->refclk_atom_ids;
        // The walk runs over a snapshot because ids gains copies and is sorted again inside the
        // loop, which would upset a walk over ids itself. Copies are not walked.
        const std::vector<int> initial = ids;
        for (const int id : initial) {
            CDB_ATOM_NODE* refclk_atom = get_atom(id);
            if (refclk_atom == nullptr)
                l_internal_error("refclk_atom != nullptr", __LINE__);
            FPP_LOCATION* loc = site(id);
            if (loc == nullptr)
                l_internal_error("refclk_loc != nullptr", __LINE__);
            FPP_LOCATION* opposite = find_opposite_refclk_location(loc);
            // A bank of one site has no corner to complete.
            if (opposite == nullptr)
                continue;
            // This looks at the current ids and not at the snapshot, so a copy made for an earlier
            // atom already counts.
            const bool covered = std::any_of(ids.begin(), ids.end(), [&](int other) { return site(other) == opposite; });
            if (covered)
                continue;
            const bool opposite_parity = info.get_refclk_loc_parity(opposite);
            const int opposite_pair = info.get_refclk_loc_pair_index(opposite);
            // The opposite site is needed when a neighbouring bank has an atom of the same parity
            // to link to. Take atoms at bank 2 parity 1, bank 3 parity 1 and bank 3 parity 0: the
            // empty site at bank 2 parity 0 has a neighbour one step up, so a copy goes there.
            // Without the bank 3 parity 0 atom, it would stay empty.
            const bool needed = std::any_of(ids.begin(), ids.end(), [&](int other) {
                FPP_LOCATION* other_loc = site(other);
                const int step = info.get_refclk_loc_pair_index(other_loc) - opposite_pair;
                return other_loc != opposite && info.get_refclk_loc_parity(other_loc) == opposite_parity &&
                       (step == 1 || step == -1);
            });
            if (!needed)
                continue;

            // The site belongs to an atom of another network, so that atom is linked in place of a
            // copy. It is not in ids, so the call also looks at the bank below. It is not added to
            // this network's list.
            if (const auto held = atom_on.find(opposite); held != atom_on.end()) {
                if (!connect_refclk0_to_neighbours(ids, get_atom(held->second)))
                    return false;
                continue;
            }

            // The copy is made from the atom across the bank, so it starts with that atom's
            // inputs.
            CDB_ATOM_NODE* copy = nullptr;
            m_amm->duplicate(refclk_atom, &copy, 0);
            if (copy == nullptr)
                l_internal_error("duplicate_atom !=NULL", __LINE__);
            // The copy takes over its original's inputs; those of another site's links and of a
            // cascade's driver site are not its own.
            for (const DB_INPUT_PORT_TYPE port : k_refclk0_inputs)
                if (CDB_ATOM_ITERM* input = copy->get_input_term_by_type(port, 0); input && input->is_connected(false))
                    m_amm->disconnect(input, false);
            if (CDB_ATOM_ITERM* cascade = copy->get_input_term_by_type(k_cascade_iport, 0);
                cascade && cascade->is_connected(false))
                m_amm->disconnect(cascade, false);
            // The site is set before any link is made, because the link code asks for the copy's
            // location to find its neighbours and ports.
            m_location_constraints->add(copy, opposite);
            const int copy_id = int(copy->get_id());
            site_of.emplace(copy_id, opposite);
            atom_on.emplace(opposite, copy_id);
            ids.push_back(copy_id);
            // The list must return to index order, since set_tb_refclk_atom_params expects
            // position i to hold the site at start_index + i.
            std::stable_sort(ids.begin(), ids.end(), [&](int x, int y) {
                return info.get_refclk_loc_index(site(x)) < info.get_refclk_loc_index(site(y));
            });
            // The copy is in ids by now, so this makes only its partner link, if its parity is
            // true, and its link to the bank above.
            if (!connect_refclk0_to_neighbours(ids, copy))
                return false;
            // With the copy as the only candidate, each member can find nothing but the copy, so
            // links between the older members are left as they are. This adds what the call above
            // left out: the link from the bank below, and the partner link when the partner is the
            // one with parity true.
            const std::vector<int> only_copy{copy_id};
            const std::vector<int> members = ids;
            for (const int member : members)
                if (!connect_refclk0_to_neighbours(only_copy, get_atom(member)))
                    return false;
            // A copy may lie beyond either end of the row, so the range is widened to take it in.
            // The driver index does not change.
            const int index = info.get_refclk_loc_index(opposite);
            network->start_index = std::min(network->start_index, index);
            network->end_index = std::max(network->end_index, index);
        }
    }
    return true;
}

// ---- Lines 1 to 3 ----

bool REFCLK_INPUT_GEN6::connect_tb_ref_clk1_2_3(REFCLK_NETWORK* refclk_network)
{
    // For each atom only the next pair of the same parity is sought, so a link is made once, from
    // its lower end, and the top bank has none to make. Nothing is cleared first: inputs that are
    // still connected make the guard refuse and the call return false.
    const REFCLK_LOC_INFO& info = *m_refclk_loc_info;
    const std::vector<int>& ids = refclk_network->refclk_atom_ids;
    for (const int id : ids) {
        CDB_ATOM_NODE* a = get_atom(id);
        if (a == nullptr || !a->is_refclk_input())
            l_internal_error("atom && atom->is_refclk_input()", __LINE__);
        FPP_LOCATION* a_loc = get_location_of_post_process_refclk_atom(id);
        const int pair = info.get_refclk_loc_pair_index(a_loc);
        const bool parity = info.get_refclk_loc_parity(a_loc);
        const int sa = info.get_refclk_loc_zipper_side(a_loc) ? 1 : 0;
        CDB_ATOM_NODE* b = nullptr;
        int sb = 0;
        for (const int other : ids) {
            FPP_LOCATION* loc = get_location_of_post_process_refclk_atom(other);
            if (info.get_refclk_loc_parity(loc) == parity && info.get_refclk_loc_pair_index(loc) == pair + 1) {
                b = get_atom(other);
                sb = info.get_refclk_loc_zipper_side(loc) ? 1 : 0;
                break;
            }
        }
        if (b == nullptr)
            continue;
        // Line n (1 to 3) is the port pair at k = 2 (n - 1); the zipper sides pick within a pair.
        for (const unsigned k : {0u, 2u, 4u})
            if (!safe_connect_ports(a, DB_OUTPUT_PORT_TYPE(unsigned(DB_OPORT_REFCLK1_OUT0) + k + unsigned(sa)), 0, b,
                                    DB_INPUT_PORT_TYPE(unsigned(DB_IPORT_REFCLK1_IN1) + k - unsigned(sb)), 0))
                return false;
        // The same pairs in the downward direction, with the side of b choosing the output and the
        // side of a the input.
        for (const unsigned k : {0u, 2u, 4u})
            if (!safe_connect_ports(b, DB_OUTPUT_PORT_TYPE(unsigned(DB_OPORT_REFCLK1_OUT1) + k - unsigned(sb)), 0, a,
                                    DB_INPUT_PORT_TYPE(unsigned(DB_IPORT_REFCLK1_IN0) + k + unsigned(sa)), 0))
                return false;
    }
    return true;
}

// ---- The place of each atom in its network ----

void REFCLK_INPUT_GEN6::set_tb_refclk_atom_params(REFCLK_NETWORK* refclk_network,
                                                  const std::vector<REFCLK_PARAM>& params, int n)
{
    // Works in two passes: the first finds the lowest bank, the number of banks and the source,
    // and the second writes each atom's settings relative to them. The list must therefore be
    // complete, corner copies included, before this is called.
    const REFCLK_LOC_INFO& info = *m_refclk_loc_info;
    const std::vector<int>& ids = refclk_network->refclk_atom_ids;
    const auto checked_atom = [&](int id) {
        CDB_ATOM_NODE* atom = get_atom(id);
        if (atom == nullptr || !atom->is_refclk_input())
            l_internal_error("atom && atom->is_refclk_input()", __LINE__);
        return atom;
    };
    const auto checked_site = [&](int id) {
        FPP_LOCATION* loc = get_location_of_post_process_refclk_atom(id);
        if (loc == nullptr)
            l_internal_error("refclk_loc", __LINE__);
        return loc;
    };

    std::set<int> pair_indices;
    // Starting values for the search. The source value lies above the minimum, so when no source
    // is found the first check below passes and the missing src_loc is what gets reported.
    unsigned min_io96_index = 100;
    unsigned src_io96_index = 101;
    FPP_LOCATION* src_loc = nullptr;
    for (const int id : ids) {
        checked_atom(id);
        FPP_LOCATION* loc = checked_site(id);
        const int pair = info.get_refclk_loc_pair_index(loc);
        // A set, because the two sites of one bank share a pair index and must count as one bank.
        pair_indices.insert(pair);
        min_io96_index = std::min(min_io96_index, unsigned(pair));
        // The source is the atom whose site index equals the network's driver index; there must be
        // one.
        if (info.get_refclk_loc_index(loc) == refclk_network->driver_index) {
            src_loc = loc;
            src_io96_index = unsigned(pair);
        }
    }
    if (src_io96_index < min_io96_index)
        l_internal_error("src_io96_index >= min_io96_index", __LINE__);
    if (src_loc == nullptr)
        l_internal_error("src_loc", __LINE__);
    // With both sites used in banks 2, 3 and 4 and the source in bank 3, there are 3 pairs, 6
    // atoms and a source offset of 1.
    const int pairs = int(pair_indices.size());
    const int atoms = int(ids.size());
    const bool balanced = refclk_network->type == REFCLK_TYPE_EMIF_BALANCED;
    const int src_offset = int(src_io96_index - min_io96_index);
    const bool src_parity = info.get_refclk_loc_parity(src_loc);

    CGA_INTERFACE* cga = cga_current_interface();
    for (size_t i = 0; i < ids.size(); ++i) {
        CDB_ATOM_NODE* atom = checked_atom(ids[i]);
        FPP_LOCATION* loc = checked_site(ids[i]);
        // Skipped before the check on params, so an atom that may not be changed needs no matching
        // entry, though it still counted in the first pass.
        if (!atom->is_modifiable())
            continue;
        // Ties the three orders together: ids, params and site indices must all advance by one
        // from start_index, or an atom would get another's settings.
        if (i >= params.size() || refclk_network->start_index + int(i) != params[i].index)
            l_internal_error("(refclk_network->start_index+i) == params.index", __LINE__);
        // For the far end, take banks 2 and 3 with the source in bank 2: a right-side atom in bank
        // 3 on the source's parity has offset 1, which is the last of 2 pairs and above source
        // offset 0, so its field becomes 0.
        const int offset = info.get_refclk_loc_pair_index(loc) - int(min_io96_index);
        const bool right = info.get_refclk_loc_zipper_side(loc);
        const bool parity = info.get_refclk_loc_parity(loc);
        const bool is_src = loc == src_loc;
        // The far end of a network that crosses the zipper to its right (two or three banks, the
        // last one right of the source on the source's parity) is 0; every other atom is 1.
        const bool far_end =
            right && (pairs == 2 || pairs == 3) && offset + 1 == pairs && parity == src_parity && offset > src_offset;
        // A setting that is not accepted is an internal error, so no atom is left partly set
        // without notice.
        const auto must = [&](bool status) {
            if (!status)
                l_internal_error("set_status", __LINE__);
        };
        must(cga->set_int_data(atom, CGA_INT_REFCLK_NETWORK_NUMBER, n));
        // Parity and column values are stored inverted and counts are stored less one, so 6 atoms
        // over 3 banks are written as 5 and 2. The clock-pin choice comes from params only for the
        // source of a balanced network; other sources get 4 and the remaining atoms 6.
        const std::pair<CGA_ENUM_DATA_ENUM, int> writes[] = {
            {CGA_ENUM_REFCLK_TB_ZIPPER_SIDE, right ? 1 : 0},
            {CGA_ENUM_REFCLK_TB_PARITY, 1 - (parity ? 1 : 0)},
            {CGA_ENUM_REFCLK_TB_ZIPPER_COLUMN, 1 - (info.get_refclk_loc_zipper_col(loc) ? 1 : 0)},
            {CGA_ENUM_REFCLK_TB_BANK_OFFSET, offset},
            {CGA_ENUM_REFCLK_TB_MULTI_TILE, atoms == 1 ? 0 : 1},
            {CGA_ENUM_REFCLK_TB_SOURCE_PARITY, 1 - (src_parity ? 1 : 0)},
            {CGA_ENUM_REFCLK_TB_TILE_COUNT, atoms - 1},
            {CGA_ENUM_REFCLK_TB_PAIR_COUNT, pairs - 1},
            {CGA_ENUM_REFCLK_TB_SOURCE_BANK_OFFSET, src_offset},
            {CGA_ENUM_REFCLK_TB_ENABLE, 1},
            {CGA_ENUM_REFCLK_TB_NETWORK_TYPE, balanced ? 1 : 2},
            {CGA_ENUM_REFCLK_TB_CASCADE, balanced ? 0 : 1},
            {CGA_ENUM_REFCLK_TB_IS_SOURCE, is_src ? 1 : 0},
            {CGA_ENUM_REFCLK_TB_CLKPIN_SELECT, is_src ? (balanced ? int(params[i].clkpin_select) : 4) : 6},
            {CGA_ENUM_REFCLK_TB_FAR_END, far_end ? 0 : 1},
        };
        for (const auto& [field, value] : writes)
            must(cga->set_enum_data(atom, field, value));
    }
}
