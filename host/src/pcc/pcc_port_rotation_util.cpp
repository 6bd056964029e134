/*
 * Moves signals between equivalent ports of placed atoms, as a script or the nodes where the
 * router landed the links direct. A factory checks nodes and ports, registers the nodes as a port
 * group and returns a rotator. Its reset checks that the atoms may be changed; its rotate works
 * out, orders and applies each atom's moves and reports the ones made to a callback. Two side
 * classes hold what differs between inputs and outputs. The on_set_atom functions copy a counter's
 * parameter value to another index, and the lutmask function records a counter remap in the
 * caller's map.
 */
#include <pcc/pcc_port_rotation_util.h>

#include <pcc/pcc_env.h>
#include <pcc/pcc_lutmask_remap_util.h>

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cga/cga_interface.h>
#include <dsym/dsym.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>
#include <fpp/fpp_route.h>

#include "sim/journal.h"
#include "sim/rotation_script.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

namespace {

void l_note(const std::string& text) { sim::journal().note("rotation", text); }

// Accepts null, so a message can be built before the atom is checked, as l_move_counter_parameter
// does. An atom with id 12 and an empty path gives "#12"; otherwise the path follows after a
// space.
std::string l_atom(const CDB_ATOM_NODE* atom)
{
    if (atom == nullptr)
        return "(null atom)";
    const std::string path = atom->get_string_hpath();
    return "#" + std::to_string(atom->get_id()) + (path.empty() ? "" : " " + path);
}

// Ports are stored as plain int, so PORT decides which enum names the number. It must be the enum
// of the side the number came from, since the same int can mean another port on the other side.
template <typename PORT>
std::string l_port(int port, uint16_t index)
{
    return dsym_enum_to_string(static_cast<PORT>(port)) + "[" + std::to_string(index) + "]";
}

// The atom a cell placed at a rotator's location stands for: the script's, else the flow
// environment's; null for a cell of no atom and an atom that is gone.
CDB_ATOM_NODE* l_atom_of(const FPP_CELL* cell)
{
    if (!cell->has_payload())
        return nullptr;
    // The payload is compared as an atom id, and a scripted atom is preferred even if the
    // environment knows the same id. An entry with a null atom is passed over here, but moves_of
    // can still use its ports because it matches by id alone.
    for (const sim::scripted_rotation& entry : sim::rotation_script())
        if (entry.atom != nullptr && entry.atom_id == cell->payload())
            return entry.atom;
    return PFLOW_ENV::get()->get_atom_by_id(cell->payload());
}

// One move of a signal from port index `from` to `to` of the rotator's port list.
struct MOVE {
    // Both are positions in the rotator's lists, not port numbers, and one position addresses
    // m_nodes and m_ports alike. With three ports listed, {0, 2} takes the signal from the first
    // to the third.
    size_t from;
    size_t to;
};

// What differs between input and output rotation.
struct INPUT_SIDE {
    using PORT = DB_INPUT_PORT_TYPE;
    static constexpr bool output = false;
    static CDB_ATOM_ITERM* term(const CDB_ATOM_NODE* atom, int port, uint16_t index)
    {
        return atom->get_input_term_by_type(static_cast<PORT>(port), index);
    }
    // A terminal that exists but has no source counts as free. The traversal mode is the one
    // INPUT_ROTATOR::apply uses to fetch the driver, so a port found occupied here yields a
    // non-null driver there; change both together.
    static bool occupied(const CDB_ATOM_NODE* atom, int port, uint16_t index)
    {
        const CDB_ATOM_ITERM* t = term(atom, port, index);
        return t != nullptr && t->get_source(CDB_TRAVERSE_NETLIST) != nullptr;
    }
    // The end of the link at the cell, when the link ends there: (the link's port, landing node).
    static std::optional<std::pair<FPP_SYMBOL, FPP_RR_NODE*>> end(const FPP_LINK& link, const FPP_CELL* cell)
    {
        if (link.destination_cell() != cell)
            return std::nullopt;
        // The two halves may disagree: the first is the port the link names, the second the node
        // where its route ends. moves_of turns such a difference into a move.
        return std::make_pair(link.destination_port(), fpp_get_destination_node(link));
    }
};

struct OUTPUT_SIDE {
    using PORT = DB_OUTPUT_PORT_TYPE;
    static constexpr bool output = true;
    static CDB_ATOM_OTERM* term(const CDB_ATOM_NODE* atom, int port, uint16_t index)
    {
        return atom->get_output_term_by_type(static_cast<PORT>(port), index);
    }
    // An output terminal without fanout counts as free. OUTPUT_ROTATOR::apply reads the first sink
    // with the same traversal mode and uses it unchecked, so the two modes must stay equal.
    static bool occupied(const CDB_ATOM_NODE* atom, int port, uint16_t index)
    {
        const CDB_ATOM_OTERM* t = term(atom, port, index);
        return t != nullptr && t->get_first_fanout(CDB_TRAVERSE_RAW) != nullptr;
    }
    static std::optional<std::pair<FPP_SYMBOL, FPP_RR_NODE*>> end(const FPP_LINK& link, const FPP_CELL* cell)
    {
        if (link.source_cell() != cell)
            return std::nullopt;
        return std::make_pair(link.source_port(), fpp_get_source_node(link));
    }
};

// The rotator of one group of equivalent ports of the cells placed at its locations.
template <typename SIDE>
class ROTATOR : public PCC_PORT_ROTATION_UTIL {
public:
    ROTATOR(AMM_ATOM_MOD_UTILITY* amm, std::vector<FPP_RR_NODE*> nodes, std::vector<FPP_LOCATION*> locations,
            std::vector<std::pair<int, uint16_t>> ports)
        : m_amm(amm), m_nodes(std::move(nodes)), m_locations(std::move(locations)), m_ports(std::move(ports))
    {
    }

    // Takes stock of the cells placed at the rotator's locations: each must stand for an atom the
    // editor may change.
    bool reset() override
    {
        // This is a check alone and edits nothing. It stops at the first cell that fails, and null
        // locations and cells without a payload are passed over.
        for (const FPP_LOCATION* location : m_locations) {
            if (location == nullptr)
                continue;
            for (const FPP_CELL* cell : location->get_cells()) {
                if (!cell->has_payload())
                    continue;
                const CDB_ATOM_NODE* atom = l_atom_of(cell);
                // A missing atom is an error only while the environment has an atom netlist.
                // Without one the cell is let through, and rotate later skips it because l_atom_of
                // gives null again.
                if (atom == nullptr && PFLOW_ENV::get()->get_atom_netlist() != nullptr) {
                    l_note("reset failed at " + location->name() + ": cell " + cell->name() + " stands for no atom");
                    return false;
                }
                if (atom != nullptr && !atom->is_modifiable()) {
                    l_note("reset failed at " + location->name() + ": " + l_atom(atom) + " is not modifiable");
                    return false;
                }
            }
        }
        return true;
    }

    // The flag has no effect here. A failure on one atom does not stop the others: false means
    // that at least one move was refused or failed, and moves already made are not undone. The
    // check done by reset is not repeated.
    bool rotate(bool) override
    {
        bool ok = true;
        for (const FPP_LOCATION* location : m_locations) {
            if (location == nullptr)
                continue;
            // The list is copied so that the loop does not depend on the location's own list while
            // the netlist is being edited.
            const std::vector<FPP_CELL*> cells = location->get_cells();
            for (const FPP_CELL* cell : cells) {
                CDB_ATOM_NODE* atom = l_atom_of(cell);
                if (atom == nullptr)
                    continue;
                // All moves of the atom are worked out before the first is applied, so its own
                // edits cannot change which moves are chosen.
                if (!rotate_atom(atom, moves_of(cell, atom)))
                    ok = false;
            }
        }
        return ok;
    }

protected:
    // An empty result means that the port is not in this rotator's group. If a pair is listed
    // twice, the first position is given.
    std::optional<size_t> port_position(int port, uint16_t index) const
    {
        for (size_t k = 0; k < m_ports.size(); ++k)
            if (m_ports[k].first == port && m_ports[k].second == index)
                return k;
        return std::nullopt;
    }

    // The script's moves of the atom on these ports, else those the router's landing ports give.
    std::vector<MOVE> moves_of(const FPP_CELL* cell, const CDB_ATOM_NODE* atom) const
    {
        std::vector<MOVE> moves;
        bool scripted = false;
        for (const sim::scripted_rotation& entry : sim::rotation_script()) {
            // Input and output rotators read the same script, and port numbers are only comparable
            // within one side, so entries for the other side must be dropped before the position
            // lookup.
            if (entry.atom_id != atom->get_id() || entry.output != SIDE::output)
                continue;
            const auto from = port_position(entry.from_port, entry.from_index);
            const auto to = port_position(entry.to_port, entry.to_index);
            // An entry with either port outside this group is ignored and does not count as
            // scripted, so the atom can still get its moves from the router.
            if (!from || !to)
                continue;
            // Set before the comparison on purpose of the result: an entry that maps a port to
            // itself yields no move but still keeps the router's moves from being used. Scripting
            // 1 -> 1 thus pins the atom's ports in this group.
            scripted = true;
            if (*from != *to)
                moves.push_back({*from, *to});
        }
        if (scripted)
            return moves;
        for (const FPP_LINK* link : cell->get_links()) {
            const auto end = SIDE::end(*link, cell);
            if (!end || end->second == nullptr)
                continue;
            std::optional<size_t> from;
            std::optional<size_t> to;
            // The source is found by port name and the destination by node identity. If a link
            // names the port of node 0 but lands on node 2, the move is {0, 2}. A link whose port
            // or node is outside the group leaves one of the two empty and is skipped below.
            for (size_t k = 0; k < m_nodes.size(); ++k) {
                if (!from && m_nodes[k]->port() == end->first)
                    from = k;
                if (m_nodes[k] == end->second)
                    to = k;
            }
            if (!from || !to || *from == *to)
                continue;
            // One signal can have several links, for example an output with three sinks. The first
            // link that gives a move for the port decides; without this test the rest would reach
            // rotate_atom as conflicts and make it return false.
            const bool known = std::any_of(moves.begin(), moves.end(), [&](const MOVE& m) { return m.from == *from; });
            if (!known)
                moves.push_back({*from, *to});
        }
        return moves;
    }

    std::string describe(const CDB_ATOM_NODE* atom, const MOVE& move) const
    {
        using PORT = typename SIDE::PORT;
        return l_atom(atom) + " " + l_port<PORT>(m_ports[move.from].first, m_ports[move.from].second) + " -> " +
               l_port<PORT>(m_ports[move.to].first, m_ports[move.to].second);
    }

    // The moves of one atom, each destination vacated before it is filled. A move whose source
    // carries nothing is dropped; a move onto a port that keeps its own connection, a second move
    // from or onto one port, and moves that only go round in a cycle are not made (false).
    bool rotate_atom(CDB_ATOM_NODE* atom, std::vector<MOVE> moves)
    {
        bool ok = true;
        std::vector<MOVE> pending;
        for (const MOVE& move : moves) {
            // Besides dropping idle moves, this upholds what apply relies on: it uses the source's
            // driver or first sink without a null check. A dropped move leaves the result true.
            if (!SIDE::occupied(atom, m_ports[move.from].first, m_ports[move.from].second)) {
                l_note("nothing to rotate: " + describe(atom, move));
                continue;
            }
            // The earlier move wins. Given 0 -> 2 and then 1 -> 2, the second is refused and the
            // result becomes false. Afterwards each source and each destination occurs once in the
            // pending list, which the ordering below builds on.
            const bool twice = std::any_of(pending.begin(), pending.end(),
                                           [&](const MOVE& m) { return m.from == move.from || m.to == move.to; });
            if (twice) {
                l_note("conflicting rotation not made: " + describe(atom, move));
                ok = false;
                continue;
            }
            pending.push_back(move);
        }
        for (auto it = pending.begin(); it != pending.end();) {
            const bool vacated =
                std::any_of(pending.begin(), pending.end(), [&](const MOVE& m) { return m.from == it->to; });
            if (!vacated && SIDE::occupied(atom, m_ports[it->to].first, m_ports[it->to].second)) {
                l_note("rotation onto a used port not made: " + describe(atom, *it));
                ok = false;
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        while (!pending.empty()) {
            // Picks a move whose destination is not the source of a move still waiting. For 0 -> 1
            // and 1 -> 2 that is 1 -> 2 first, as port 1 is still to be vacated; then 0 -> 1
            // qualifies. In the opposite order two signals would meet on port 1.
            auto next = std::find_if(pending.begin(), pending.end(), [&](const MOVE& move) {
                return std::none_of(pending.begin(), pending.end(), [&](const MOVE& m) { return m.from == move.to; });
            });
            // Every remaining destination is now also a remaining source, so what is left consists
            // of closed rings such as 0 -> 1 with 1 -> 0. No member can go first, as no spare port
            // is used to break the ring. Moves applied earlier in this loop stay in place.
            if (next == pending.end()) {
                for (const MOVE& move : pending)
                    l_note("rotation in a cycle not made: " + describe(atom, move));
                return false;
            }
            if (!apply(atom, *next))
                ok = false;
            pending.erase(next);
        }
        return ok;
    }

    // Makes one move and returns whether it succeeded. The caller guarantees that the source port
    // is occupied, so an implementation may use its terminal directly.
    virtual bool apply(CDB_ATOM_NODE* atom, const MOVE& move) = 0;

    // May be null: the rotator can still be built, but each apply then logs a failure and returns
    // false. The class does not delete it.
    AMM_ATOM_MOD_UTILITY* m_amm;
    // Runs parallel to m_ports: entry k of both describes the same port. moves_of finds positions
    // in this list that rotate_atom then uses in the other, so neither may be reordered alone.
    std::vector<FPP_RR_NODE*> m_nodes;
    // Entries may be null; reset, rotate and l_where each allow for that.
    std::vector<FPP_LOCATION*> m_locations;
    std::vector<std::pair<int, uint16_t>> m_ports;
};

class INPUT_ROTATOR : public ROTATOR<INPUT_SIDE> {
public:
    INPUT_ROTATOR(AMM_ATOM_MOD_UTILITY* amm, std::vector<FPP_RR_NODE*> nodes, std::vector<FPP_LOCATION*> locations,
                  std::vector<std::pair<int, uint16_t>> ports, PCC_ITERM_ROTATION_CALLBACK callback)
        : ROTATOR(amm, std::move(nodes), std::move(locations), std::move(ports)), m_callback(callback)
    {
    }

private:
    bool apply(CDB_ATOM_NODE* atom, const MOVE& move) override
    {
        const auto [from_port, from_index] = m_ports[move.from];
        const auto [to_port, to_index] = m_ports[move.to];
        CDB_ATOM_ITERM* from = INPUT_SIDE::term(atom, from_port, from_index);
        // The driver has to be fetched before the disconnect, since it is read from the very
        // connection that is about to be removed. The records below are filled beforehand for the
        // same reason.
        CDB_ATOM_OTERM* driver = from->get_source(CDB_TRAVERSE_NETLIST);
        AMM_CONNECTION old_connection;
        old_connection.src_atom = driver->get_atom();
        old_connection.oport_type = driver->get_port_type();
        old_connection.oport_index = driver->get_port_index();
        old_connection.src_oterm = driver;
        old_connection.dst_atom = atom;
        old_connection.iport_type = static_cast<DB_INPUT_PORT_TYPE>(from_port);
        old_connection.iport_index = from_index;
        // Only the input port differs between the two records; driver and atom stay the same, as
        // the signal moves within one atom.
        AMM_CONNECTION new_connection = old_connection;
        new_connection.iport_type = static_cast<DB_INPUT_PORT_TYPE>(to_port);
        new_connection.iport_index = to_index;
        // The order matters: the old input is released first, then the same driver is attached to
        // the new one. The short circuit keeps connect from running when there is no editor or the
        // disconnect failed.
        if (m_amm == nullptr || !m_amm->disconnect(from, false) ||
            !m_amm->connect(driver, atom, new_connection.iport_type, to_index)) {
            l_note("rotation failed: " + describe(atom, move));
            return false;
        }
        l_note("rotated input " + describe(atom, move));
        // Called after the netlist edit has succeeded, so the callback hears of completed moves
        // and not of failed ones. Null means that nobody is to be told.
        if (m_callback != nullptr)
            m_callback(old_connection, new_connection);
        return true;
    }

    PCC_ITERM_ROTATION_CALLBACK m_callback;
};

class OUTPUT_ROTATOR : public ROTATOR<OUTPUT_SIDE> {
public:
    OUTPUT_ROTATOR(AMM_ATOM_MOD_UTILITY* amm, std::vector<FPP_RR_NODE*> nodes, std::vector<FPP_LOCATION*> locations,
                   std::vector<std::pair<int, uint16_t>> ports, const PCC_OUTPUT_PORT_ROTATION_PARAMETER_INFO* table,
                   int rows, PCC_OTERM_ROTATION_CALLBACK callback)
        : ROTATOR(amm, std::move(nodes), std::move(locations), std::move(ports)), m_table(table), m_rows(rows),
          m_callback(callback)
    {
    }

private:
    bool apply(CDB_ATOM_NODE* atom, const MOVE& move) override
    {
        const auto [from_port, from_index] = m_ports[move.from];
        const auto [to_port, to_index] = m_ports[move.to];
        CDB_ATOM_OTERM* from = OUTPUT_SIDE::term(atom, from_port, from_index);
        // An output may drive many sinks, but a connection record has room for one, so the first
        // stands for the signal. It must be read before the move, while the old terminal still has
        // its fanout.
        const CDB_ATOM_ITERM* first_sink = from->get_first_fanout(CDB_TRAVERSE_RAW);
        AMM_CONNECTION old_connection;
        old_connection.src_atom = atom;
        old_connection.oport_type = static_cast<DB_OUTPUT_PORT_TYPE>(from_port);
        old_connection.oport_index = from_index;
        old_connection.src_oterm = from;
        old_connection.dst_atom = first_sink->get_atom();
        old_connection.iport_type = first_sink->get_port_type();
        old_connection.iport_index = first_sink->get_port_index();
        // The signal as the rotator found it: each signal moves once, straight from there.
        const AMM_CONNECTION third_connection = old_connection;
        if (m_amm == nullptr || !m_amm->move_connections(atom, old_connection.oport_type, from_index, atom,
                                                         static_cast<DB_OUTPUT_PORT_TYPE>(to_port), to_index, false)) {
            l_note("rotation failed: " + describe(atom, move));
            return false;
        }
        AMM_CONNECTION new_connection = old_connection;
        new_connection.oport_type = static_cast<DB_OUTPUT_PORT_TYPE>(to_port);
        new_connection.oport_index = to_index;
        // Looked up after the move, so that the record refers to the terminal as it stands once
        // the connections are there.
        new_connection.src_oterm = OUTPUT_SIDE::term(atom, to_port, to_index);
        l_note("rotated output " + describe(atom, move));
        // The table, its row count and the editor are handed through untouched, which lets the
        // callback adjust counter parameters. The third record equals the first here.
        if (m_callback != nullptr)
            m_callback(old_connection, new_connection, third_connection, m_table, m_rows, m_amm);
        return true;
    }

    // Kept as a bare pointer and not copied, so the caller's table must outlive the rotator.
    const PCC_OUTPUT_PORT_ROTATION_PARAMETER_INFO* m_table;
    int m_rows;
    PCC_OTERM_ROTATION_CALLBACK m_callback;
};

// Turns the side's enum into int so that both rotators can share one list type. The side classes
// cast it back, and order is kept because positions must match the nodes.
template <typename PORT>
std::vector<std::pair<int, uint16_t>> l_ports(const std::vector<std::pair<PORT, unsigned short>>& ports)
{
    std::vector<std::pair<int, uint16_t>> result;
    for (const auto& [port, index] : ports)
        result.emplace_back(static_cast<int>(port), index);
    return result;
}

// A rotator needs one routing node per port, all of one device; the router learns that they are
// equivalent.
bool l_valid_nodes(const std::vector<FPP_RR_NODE*>& nodes, size_t ports, const char* what)
{
    if (nodes.empty() || nodes.size() != ports) {
        l_note(std::string(what) + ": " + std::to_string(nodes.size()) + " nodes for " + std::to_string(ports) +
               " ports, no rotator");
        return false;
    }
    // The null test comes first for a reason: on the first pass the node is front() itself, so a
    // null there is caught before front() is dereferenced.
    for (const FPP_RR_NODE* node : nodes)
        if (node == nullptr || node->device() != nodes.front()->device()) {
            l_note(std::string(what) + ": a node is missing or of another device, no rotator");
            return false;
        }
    return true;
}

std::string l_where(const std::vector<FPP_LOCATION*>& locations)
{
    std::string text;
    for (const FPP_LOCATION* location : locations)
        text += (text.empty() ? "" : ",") + (location != nullptr ? location->name() : std::string("(null)"));
    return text;
}

template <typename GET, typename SET>
bool l_move_counter_parameter(const char* kind, CDB_ATOM_NODE* atom, const char* prefix, const char* suffix,
                              int old_index, int new_index, GET get, SET set)
{
    // A null prefix or suffix counts as empty. The parameter name is prefix, index, suffix: with
    // "c", "_x", old index 2 and new index 0, the value goes from "c2_x" to "c0_x".
    const std::string p = prefix != nullptr ? prefix : "";
    const std::string s = suffix != nullptr ? suffix : "";
    const std::string from = p + std::to_string(old_index) + s;
    const std::string to = p + std::to_string(new_index) + s;
    const std::string what = std::string("on_set_atom_cga_") + kind + "_data " + l_atom(atom) + ": " + from + " -> " + to;
    // Nothing is written unless get has succeeded, and the null atom is ruled out before either
    // callable sees it.
    if (atom == nullptr || !get(atom, from, to)) {
        l_note(what + " (not applied: no such parameter value)");
        return false;
    }
    set(atom, from, to);
    l_note(what);
    return true;
}

// Reads the old counter's value (`get`) and checks that the new counter's parameter is one of the
// kind; then writes the value there (`set`). The old counter keeps its value.
template <typename FIELD, typename VALUE, typename GET, typename SET>
bool l_move_value(const char* kind, CDB_ATOM_NODE* atom, const char* prefix, const char* suffix, int old_index,
                  int new_index, GET get, SET set)
{
    // These two locals link the callables: the first fills them, the second uses them.
    // Dereferencing to_field in the second is valid because it runs only after the first has
    // returned true, which requires both names to translate.
    VALUE value{};
    std::optional<FIELD> to_field;
    return l_move_counter_parameter(
        kind, atom, prefix, suffix, old_index, new_index,
        [&](const CDB_ATOM_NODE* a, const std::string& from, const std::string& to) {
            const std::optional<FIELD> from_field = ztl_get_translator<FIELD>().to_enum(from);
            to_field = ztl_get_translator<FIELD>().to_enum(to);
            return from_field && to_field && get(a, *from_field, &value);
        },
        [&](const CDB_ATOM_NODE* a, const std::string&, const std::string&) { set(a, *to_field, value); });
}

// Every rotator the factories made and nobody deleted yet. The modules delete theirs in
// cleanup_device; a run cut short by an internal error skips that, and what is left is freed when
// the library goes.
class LIVE_ROTATORS {
public:
    ~LIVE_ROTATORS()
    {
        // Must be set before the first delete. Each deletion runs the base destructor, which calls
        // remove; erasing from the set at that point would invalidate the iterator this loop is
        // using.
        m_closing = true;
        for (PCC_PORT_ROTATION_UTIL* rotator : m_rotators)
            delete rotator;
    }
    void add(PCC_PORT_ROTATION_UTIL* rotator) { m_rotators.insert(rotator); }
    // Erasing a pointer that is not in the set does nothing, so a rotator that was not registered
    // can be destroyed too.
    void remove(PCC_PORT_ROTATION_UTIL* rotator)
    {
        if (!m_closing)
            m_rotators.erase(rotator);
    }

private:
    std::unordered_set<PCC_PORT_ROTATION_UTIL*> m_rotators;
    bool m_closing = false;
};

LIVE_ROTATORS& l_live_rotators()
{
    // Being a function-local static, the registry is built on first use and destroyed at normal
    // program end, which is when leftover rotators are freed.
    static LIVE_ROTATORS live;
    return live;
}

template <typename ROTATOR_TYPE>
PCC_PORT_ROTATION_UTIL* l_keep(ROTATOR_TYPE* rotator)
{
    l_live_rotators().add(rotator);
    return rotator;
}

} // namespace

// Runs for either rotator type, after the derived part is gone, so just the address is used as a
// key. This is what lets a caller delete a rotator without the registry deleting it again.
PCC_PORT_ROTATION_UTIL::~PCC_PORT_ROTATION_UTIL() { l_live_rotators().remove(this); }

PCC_PORT_ROTATION_UTIL* PCC_PORT_ROTATION_UTIL::create_input_ports_rotator(AMM_ATOM_MOD_UTILITY* amm,
                                                                           const std::vector<FPP_RR_NODE*>& nodes,
                                                                           const std::vector<FPP_LOCATION*>& locations,
                                                                           const std::vector<PCC_INPUT_PORT>& ports,
                                                                           PCC_ITERM_ROTATION_CALLBACK callback)
{
    // Checked before the port group is registered, so a rejected set leaves the router's groups
    // unchanged. The caller gets null and must be ready for it.
    if (!l_valid_nodes(nodes, ports.size(), "create_input_ports_rotator"))
        return nullptr;
    fpp_add_port_group(nodes);
    l_note("input rotator at " + l_where(locations) + ": " + std::to_string(ports.size()) + " ports");
    // The lists are copied into the rotator, but the nodes, locations and editor they point to are
    // not. The caller may delete the result at any time before the registry is destroyed.
    return l_keep(new INPUT_ROTATOR(amm, nodes, locations, l_ports(ports), callback));
}

PCC_PORT_ROTATION_UTIL* PCC_PORT_ROTATION_UTIL::create_output_ports_rotator(
    AMM_ATOM_MOD_UTILITY* amm, const std::vector<FPP_RR_NODE*>& nodes, const std::vector<FPP_LOCATION*>& locations,
    const std::vector<PCC_OUTPUT_PORT>& ports, const PCC_OUTPUT_PORT_ROTATION_PARAMETER_INFO* table, int rows,
    PCC_OTERM_ROTATION_CALLBACK callback)
{
    if (!l_valid_nodes(nodes, ports.size(), "create_output_ports_rotator"))
        return nullptr;
    // Registration happens once per rotator, when it is created; rotate later relies on the
    // landing nodes being members of this same list.
    fpp_add_port_group(nodes);
    l_note("output rotator at " + l_where(locations) + ": " + std::to_string(ports.size()) + " ports, " +
           std::to_string(rows) + " counter parameters");
    return l_keep(new OUTPUT_ROTATOR(amm, nodes, locations, l_ports(ports), table, rows, callback));
}

FPP_SYMBOL PCC_PORT_ROTATION_UTIL::source_rotator() { return FPP_SYMBOL::use("SOURCE_ROTATOR"); }

// Since the old counter keeps its value and the new one is overwritten, chained copies must start
// at the far end. For 0 -> 1 and 1 -> 2, copy 1 -> 2 first; otherwise counter 2 receives the value
// of counter 0. The same holds for the three variants below.
bool PCC_PORT_ROTATION_UTIL::on_set_atom_cga_time_data(CDB_ATOM_NODE* atom, const char* prefix, const char* suffix,
                                                       int old_index, int new_index)
{
    return l_move_value<CGA_TIME_DATA_ENUM, BIG_TIME>(
        "time", atom, prefix, suffix, old_index, new_index,
        [](const CDB_ATOM_NODE* a, CGA_TIME_DATA_ENUM f, BIG_TIME* v) { return cga_current_interface()->get_time_data(a, f, v); },
        [](const CDB_ATOM_NODE* a, CGA_TIME_DATA_ENUM f, const BIG_TIME& v) {
            return cga_current_interface()->set_time_data(a, f, v);
        });
}

bool PCC_PORT_ROTATION_UTIL::on_set_atom_cga_int_data(CDB_ATOM_NODE* atom, const char* prefix, const char* suffix,
                                                      int old_index, int new_index)
{
    return l_move_value<CGA_INT_DATA_ENUM, int>(
        "int", atom, prefix, suffix, old_index, new_index,
        [](const CDB_ATOM_NODE* a, CGA_INT_DATA_ENUM f, int* v) { return cga_current_interface()->get_int_data(a, f, v); },
        [](const CDB_ATOM_NODE* a, CGA_INT_DATA_ENUM f, int v) { return cga_current_interface()->set_int_data(a, f, v); });
}

bool PCC_PORT_ROTATION_UTIL::on_set_atom_cga_bool_data(CDB_ATOM_NODE* atom, const char* prefix, const char* suffix,
                                                       int old_index, int new_index)
{
    return l_move_value<CGA_BOOL_DATA_ENUM, bool>(
        "bool", atom, prefix, suffix, old_index, new_index,
        [](const CDB_ATOM_NODE* a, CGA_BOOL_DATA_ENUM f, bool* v) { return cga_current_interface()->get_bool_data(a, f, v); },
        [](const CDB_ATOM_NODE* a, CGA_BOOL_DATA_ENUM f, bool v) { return cga_current_interface()->set_bool_data(a, f, v); });
}

bool PCC_PORT_ROTATION_UTIL::on_set_atom_cga_enum_data(CDB_ATOM_NODE* atom, const char* prefix, const char* suffix,
                                                       int old_index, int new_index)
{
    return l_move_value<CGA_ENUM_DATA_ENUM, int>(
        "enum", atom, prefix, suffix, old_index, new_index,
        [](const CDB_ATOM_NODE* a, CGA_ENUM_DATA_ENUM f, int* v) {
            // The value is read through a generic enum holder and reduced to its int, so
            // l_move_value can carry it without knowing the enum type. On failure the output is
            // left alone and nothing is written.
            ZTL_ENUM_BASE holder;
            if (!cga_current_interface()->get_enum_data(a, f, &holder))
                return false;
            *v = holder.get_int_value();
            return true;
        },
        [](const CDB_ATOM_NODE* a, CGA_ENUM_DATA_ENUM f, int v) { return cga_current_interface()->set_enum_data(a, f, v); });
}

// Records the remap and changes no netlist or LUT itself. The editor must be non-null although it
// is not otherwise used, and the output terminal is ignored.
bool PCC_LUTMASK_REMAP_UTIL::post_process_pll_output_counter_remap_lut_op(
    AMM_ATOM_MOD_UTILITY* amm, std::multimap<unsigned, PCC_ROTATED_PLL_OUTPUT_COUNTER_STRUCT>* rotated_counter_map,
    CDB_ATOM_NODE* pll, CDB_ATOM_OTERM*, unsigned from_index, unsigned to_index, DEV_FAMILY_ENUM family)
{
    if (amm == nullptr || rotated_counter_map == nullptr || pll == nullptr) {
        l_note("lutmask remap refused: no editor, map or PLL");
        return false;
    }
    // Keyed by the PLL's atom id in a multimap, so several counters of one PLL each keep their own
    // record. Repeating a call adds a second, equal record instead of replacing the first.
    rotated_counter_map->emplace(pll->get_id(), PCC_ROTATED_PLL_OUTPUT_COUNTER_STRUCT{from_index, to_index, family});
    l_note("lutmask remap " + pll->get_string_hpath() + ": counter " + std::to_string(from_index) + " -> " +
           std::to_string(to_index));
    return true;
}
