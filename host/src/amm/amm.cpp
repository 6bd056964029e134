/*
 * Edits the atom netlist and journals under "netlist" what was done or refused. An edit first
 * checks its arguments and whether the atoms or their netlist may be modified; a failed check
 * writes a "refused" note and gives false or null. Otherwise the cdb_ functions make the change,
 * adding terminals the destination lacks, and a note records it. Look-up-table masks are kept here
 * in a table by atom id, which setting, duplicating, deleting and forgetting must keep in step
 * with the atoms.
 */
#include <amm/amm_atom_mod_utility.h>
#include <cdb/cdb_atom_netlist_edit.h>
#include <dsym/dsym.h>
#include <hdb/hdb_instance_name.h>
#include <sim/journal.h>
#include <sim/parameters.h>

#include <cstdio>
#include <unordered_map>
#include <vector>

namespace {

// By atom id; an atom's entry goes with the atom (sim::lutmask_forget, when it is destroyed).
std::unordered_map<unsigned, AMM_LUTMASK_SETTING>& l_lutmasks()
{
    static std::unordered_map<unsigned, AMM_LUTMASK_SETTING> masks;
    return masks;
}

// Journal text for an atom: id 17 with an empty path gives "#17", otherwise the path follows after
// a space. The id keeps unnamed atoms apart.
std::string l_atom(const CDB_ATOM_NODE* atom)
{
    if (atom == nullptr)
        return "(null)";
    const std::string path = atom->get_string_hpath();
    return "#" + std::to_string(atom->get_id()) + (path.empty() ? "" : " " + path);
}

std::string l_term(const CDB_ATOM_OTERM* t)
{
    return l_atom(t->get_atom()) + " " + dsym_enum_to_string(t->get_port_type()) + "[" +
           std::to_string(t->get_port_index()) + "]";
}

std::string l_term(const CDB_ATOM_ITERM* t)
{
    return l_atom(t->get_atom()) + " " + dsym_enum_to_string(t->get_port_type()) + "[" +
           std::to_string(t->get_port_index()) + "]";
}

void l_note(const std::string& text) { sim::journal().note("netlist", text); }

// The answer is false in every case, so a guard can journal its reason and leave in one return
// statement.
bool l_refuse(const std::string& what)
{
    l_note("refused " + what);
    return false;
}

// Null is tested first, so callers may pass an unchecked atom and may use it freely once this
// answers true.
bool l_editable(const CDB_ATOM_NODE* atom, const char* operation)
{
    if (atom == nullptr)
        return l_refuse(std::string(operation) + ": no atom");
    if (!atom->is_modifiable())
        return l_refuse(std::string(operation) + ": " + l_atom(atom) + " is not modifiable");
    return true;
}

// Drives sink from source; both atoms must be editable.
bool l_connect(CDB_ATOM_OTERM* source, CDB_ATOM_ITERM* sink)
{
    // The source is tested first and the test stops at the first failure, so one refusal leaves
    // one note even when neither atom can be edited.
    if (!l_editable(source->get_atom(), "connect") || !l_editable(sink->get_atom(), "connect"))
        return false;
    if (source->get_atom()->get_parent_netlist() != sink->get_atom()->get_parent_netlist())
        return l_refuse("connect: " + l_term(source) + " and " + l_term(sink) + " lie in different netlists");
    cdb_connect(source, sink);
    l_note("connect " + l_term(source) + " -> " + l_term(sink));
    return true;
}

} // namespace

// A terminal given directly wins over the atom and port description. The result is null when
// neither is given or the atom lacks that output, which connect refuses.
CDB_ATOM_OTERM* AMM_CONNECTION::source() const
{
    if (src_oterm != nullptr)
        return src_oterm;
    return src_atom ? src_atom->get_output_term_by_type(oport_type, oport_index) : nullptr;
}

CDB_ATOM_NODE* AMM_ATOM_MOD_UTILITY::create(CDB_ATOM_TYPE type, int output_kind, HDB_INSTANCE_NAME* name,
                                            CDB_ATOM_NETLIST* parent)
{
    if (parent == nullptr) {
        l_refuse("create: no netlist");
        return nullptr;
    }
    if (!parent->is_modifiable()) {
        l_refuse("create: the netlist is not modifiable");
        return nullptr;
    }
    CDB_ATOM_NODE* atom = cdb_create_atom(parent, type, name);
    const auto oport = static_cast<DB_OUTPUT_PORT_TYPE>(output_kind);
    // A negative output_kind asks for no output, and a kind at or above DB_OPORT_MAX is ignored
    // without a refusal. The lookup keeps an output that the new atom already has from being added
    // twice.
    if (output_kind >= 0 && oport < DB_OPORT_MAX && atom->get_output_term_by_type(oport, 0) == nullptr)
        cdb_add_output_term(atom, oport, 0);
    l_note("create " + l_atom(atom) + " type " + dsym_enum_to_string(type));
    return atom;
}

CDB_ATOM_NODE* AMM_ATOM_MOD_UTILITY::create(CDB_ATOM_TYPE type, int output_kind, CDB_ATOM_NODE* near,
                                            const std::string& name)
{
    if (near == nullptr) {
        l_refuse("create: no reference atom");
        return nullptr;
    }
    // The reference atom only supplies the netlist and the name's parent; whether it can be
    // modified itself is not asked, since only the netlist gains an atom.
    CDB_ATOM_NETLIST* netlist = near->get_parent_netlist();
    return create(type, output_kind, HDB_INSTANCE_NAME::use(netlist->get_instance_name(), name), netlist);
}

bool AMM_ATOM_MOD_UTILITY::duplicate(CDB_ATOM_NODE* atom, CDB_ATOM_NODE** copy, int)
{
    // Cleared before any check, so after a refusal the caller finds null and not a stale pointer.
    if (copy)
        *copy = nullptr;
    if (atom == nullptr)
        return l_refuse("duplicate: no atom");
    CDB_ATOM_NETLIST* netlist = atom->get_parent_netlist();
    if (!netlist->is_modifiable())
        return l_refuse("duplicate: " + l_atom(atom) + " lies in a netlist that is not modifiable");
    const HDB_INSTANCE_NAME* original = atom->get_instance_name();
    // The leaf "u1" asks for the name "u1_Duplicate"; an atom without an instance name asks for
    // "atom_Duplicate".
    const std::string leaf = original ? original->get_leaf() : "atom";
    HDB_INSTANCE_NAME* name = HDB_INSTANCE_NAME::create_synthesized_name(original, leaf + "_Duplicate", false, true);
    CDB_ATOM_NODE* made = cdb_create_atom(netlist, atom->get_atom_type(), name);
    sim::parameters_copy(atom, made);
    // The mask lives outside the atom, so creating the twin does not bring it along. An original
    // without a mask leaves the twin without an entry.
    if (const auto mask = amm_get_lutmask(atom))
        l_lutmasks()[made->get_id()] = *mask;
    // The copy is driven as the original is: what it drives is for the caller to decide.
    for (const CDB_ATOM_ITERM* in : atom->iterms()) {
        // Creation may already have given the twin this terminal, so it is looked up before one is
        // added. The driver and the constant tie are then carried over independently of each
        // other.
        CDB_ATOM_ITERM* twin = made->get_input_term_by_type(in->get_port_type(), in->get_port_index());
        if (twin == nullptr)
            twin = cdb_add_input_term(made, in->get_port_type(), in->get_port_index());
        if (CDB_ATOM_OTERM* driver = in->get_source(CDB_TRAVERSE_NETLIST))
            cdb_connect(driver, twin);
        if (in->has_constant_tie())
            cdb_set_tie_off(twin, in->get_tie_value() ? CDB_TIE_OFF_VCC : CDB_TIE_OFF_GND);
    }
    // Outputs are matched by kind and index and get no fan-out; move_all_fanout can hand sinks
    // over later.
    for (const CDB_ATOM_OTERM* out : atom->oterms())
        if (made->get_output_term_by_type(out->get_port_type(), out->get_port_index()) == nullptr)
            cdb_add_output_term(made, out->get_port_type(), out->get_port_index());
    l_note("duplicate " + l_atom(atom) + " as " + l_atom(made));
    if (copy)
        *copy = made;
    return true;
}

bool AMM_ATOM_MOD_UTILITY::delete_atom(CDB_ATOM_NODE* atom, bool, bool)
{
    if (!l_editable(atom, "delete"))
        return false;
    // The note and the table entry both need the atom's id, so they come before the atom is
    // destroyed.
    l_note("delete " + l_atom(atom));
    l_lutmasks().erase(atom->get_id());
    cdb_delete_atom(atom);
    return true;
}

bool AMM_ATOM_MOD_UTILITY::set_lutmask(CDB_ATOM_NODE* atom, CDB_LUTMASK mask, unsigned inputs)
{
    if (!l_editable(atom, "set_lutmask"))
        return false;
    // Six inputs select among 2^6 = 64 entries, as many as the 64 bits the note prints in 16
    // hexadecimal digits. Zero inputs are accepted.
    if (inputs > 6)
        return l_refuse("set_lutmask: " + std::to_string(inputs) + " inputs");
    // Replaces an earlier mask and its input count together.
    l_lutmasks()[atom->get_id()] = {mask, inputs};
    char bits[32];
    std::snprintf(bits, sizeof bits, "%016llx", static_cast<unsigned long long>(mask.bits()));
    l_note("lutmask " + l_atom(atom) + " " + bits + " inputs " + std::to_string(inputs));
    return true;
}

bool AMM_ATOM_MOD_UTILITY::disconnect(CDB_ATOM_ITERM* iterm, bool)
{
    if (iterm == nullptr)
        return l_refuse("disconnect: no terminal");
    if (!l_editable(iterm->get_atom(), "disconnect"))
        return false;
    cdb_disconnect(iterm);
    l_note("disconnect " + l_term(iterm));
    return true;
}

bool AMM_ATOM_MOD_UTILITY::connect(const AMM_CONNECTION& connection, bool)
{
    CDB_ATOM_OTERM* source = connection.source();
    if (source == nullptr)
        return l_refuse("connect: no source terminal");
    // The port kind has to be below DB_IPORT_MAX before it is used to find or add a terminal on
    // the destination.
    if (connection.dst_atom == nullptr || connection.iport_type >= DB_IPORT_MAX)
        return l_refuse("connect: no destination");
    return connect(source, connection.dst_atom, connection.iport_type, connection.iport_index);
}

bool AMM_ATOM_MOD_UTILITY::connect(CDB_ATOM_OTERM* source, CDB_ATOM_NODE* dst, DB_INPUT_PORT_TYPE port,
                                   uint16_t index)
{
    if (source == nullptr || dst == nullptr)
        return l_refuse("connect: no source or destination");
    // Tested before the terminal is looked up, so an atom that cannot be modified never gains one;
    // l_connect then tests both ends and their netlists.
    if (!l_editable(dst, "connect"))
        return false;
    CDB_ATOM_ITERM* sink = dst->get_input_term_by_type(port, index);
    if (sink == nullptr)
        sink = cdb_add_input_term(dst, port, index);
    return l_connect(source, sink);
}

bool AMM_ATOM_MOD_UTILITY::move_input(CDB_ATOM_NODE* src, DB_INPUT_PORT_TYPE port, uint16_t index, CDB_ATOM_NODE* dst,
                                      DB_INPUT_PORT_TYPE dst_port, uint16_t dst_index)
{
    if (src == nullptr || dst == nullptr)
        return l_refuse("move_input: no atom");
    CDB_ATOM_ITERM* from = src->get_input_term_by_type(port, index);
    // A missing input and an undriven one both leave driver null and share one refusal, so there
    // is always a connection to move past this point.
    CDB_ATOM_OTERM* driver = from ? from->get_source(CDB_TRAVERSE_NETLIST) : nullptr;
    if (driver == nullptr)
        return l_refuse("move_input: " + l_atom(src) + " " + dsym_enum_to_string(port) + "[" + std::to_string(index) +
                        "] is not driven");
    if (!l_editable(src, "move_input") || !l_editable(dst, "move_input"))
        return false;
    CDB_ATOM_ITERM* to = dst->get_input_term_by_type(dst_port, dst_index);
    if (to == nullptr)
        to = cdb_add_input_term(dst, dst_port, dst_index);
    if (driver->get_atom()->get_parent_netlist() != dst->get_parent_netlist())
        return l_refuse("move_input: " + l_term(to) + " lies in another netlist than its new driver");
    // The driver was fetched above because the old input no longer leads to it once disconnected.
    // The netlist test also comes first, so its refusal leaves the old connection in place.
    cdb_disconnect(from);
    cdb_connect(driver, to);
    l_note("move " + l_term(from) + " to " + l_term(to) + " from " + l_term(driver));
    return true;
}

bool AMM_ATOM_MOD_UTILITY::move_all_fanout(CDB_ATOM_OTERM* from, CDB_ATOM_OTERM* to)
{
    if (from == nullptr || to == nullptr)
        return l_refuse("move_all_fanout: no terminal");
    if (!l_editable(to->get_atom(), "move_all_fanout"))
        return false;
    // Connecting a sink elsewhere changes the fan-out chain being walked, so the sinks are
    // gathered before any is moved.
    std::vector<CDB_ATOM_ITERM*> sinks;
    for (CDB_ATOM_ITERM* s = from->get_first_fanout(CDB_TRAVERSE_RAW); s != nullptr; s = s->get_next_fanout(CDB_TRAVERSE_RAW))
        sinks.push_back(s);
    // Every sink is tested before the first one moves: if the third of five cannot be edited, all
    // five stay on the old output. An output without sinks passes and is journalled with 0 sinks.
    for (CDB_ATOM_ITERM* s : sinks)
        if (!l_editable(s->get_atom(), "move_all_fanout") ||
            s->get_atom()->get_parent_netlist() != to->get_atom()->get_parent_netlist())
            return l_refuse("move_all_fanout: " + l_term(s) + " cannot be moved to " + l_term(to));
    for (CDB_ATOM_ITERM* s : sinks)
        cdb_connect(to, s);
    l_note("move fan-out of " + l_term(from) + " to " + l_term(to) + " (" + std::to_string(sinks.size()) + " sinks)");
    return true;
}

bool AMM_ATOM_MOD_UTILITY::prepare_named_output(CDB_ATOM_OTERM** out, CDB_ATOM_NODE* atom, const std::string& name,
                                                DB_OUTPUT_PORT_TYPE port, uint16_t index)
{
    if (out)
        *out = nullptr;
    if (!l_editable(atom, "prepare_named_output"))
        return false;
    CDB_ATOM_OTERM* term = atom->get_output_term_by_type(port, index);
    if (term == nullptr)
        term = cdb_add_output_term(atom, port, index);
    // The name is placed under the atom's own instance name; the other overload takes a finished
    // name instead.
    cdb_set_term_name(term, HDB_INSTANCE_NAME::use(atom->get_instance_name(), name));
    l_note("name " + l_term(term) + " " + name);
    if (out)
        *out = term;
    return true;
}

std::optional<AMM_LUTMASK_SETTING> amm_get_lutmask(const CDB_ATOM_NODE* atom)
{
    if (atom == nullptr)
        return std::nullopt;
    const auto& masks = l_lutmasks();
    const auto it = masks.find(atom->get_id());
    if (it == masks.end())
        return std::nullopt;
    // Hands out a copy, so changing the result does not change the stored mask; set_lutmask does
    // that.
    return it->second;
}

bool AMM_ATOM_MOD_UTILITY::prepare_named_output(CDB_ATOM_OTERM** out, CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port,
                                                uint16_t index, HDB_INSTANCE_NAME* name)
{
    if (out)
        *out = nullptr;
    if (!l_editable(atom, "prepare_named_output"))
        return false;
    CDB_ATOM_OTERM* term = atom->get_output_term_by_type(port, index);
    if (term == nullptr)
        term = cdb_add_output_term(atom, port, index);
    cdb_set_term_name(term, name);
    // A null name is passed on to the terminal as it is and journalled as "(atom's)".
    l_note("name " + l_term(term) + " " + (name != nullptr ? name->get_hierarchy_path() : std::string("(atom's)")));
    if (out)
        *out = term;
    return true;
}

bool AMM_ATOM_MOD_UTILITY::move_connections(CDB_ATOM_NODE* src, DB_OUTPUT_PORT_TYPE port, uint16_t index,
                                            CDB_ATOM_NODE* dst, DB_OUTPUT_PORT_TYPE dst_port, uint16_t dst_index,
                                            bool)
{
    if (src == nullptr || dst == nullptr)
        return l_refuse("move_connections: no atom");
    CDB_ATOM_OTERM* from = src->get_output_term_by_type(port, index);
    // The source output must exist already, whereas a missing destination output is added below.
    if (from == nullptr)
        return l_refuse("move_connections: " + l_atom(src) + " has no " + dsym_enum_to_string(port) + "[" +
                        std::to_string(index) + "]");
    // move_all_fanout tests the receiving atom and the sinks but not the atom losing them, so src
    // is tested here.
    if (!l_editable(src, "move_connections") || !l_editable(dst, "move_connections"))
        return false;
    CDB_ATOM_OTERM* to = dst->get_output_term_by_type(dst_port, dst_index);
    if (to == nullptr)
        to = cdb_add_output_term(dst, dst_port, dst_index);
    return move_all_fanout(from, to);
}

void sim::lutmask_forget(const CDB_ATOM_NODE* atom)
{
    // Without this, an entry left behind would be found by any later atom with the same id.
    // Erasing an absent id does nothing, so a call after delete_atom does no harm.
    if (atom != nullptr)
        l_lutmasks().erase(atom->get_id());
}
