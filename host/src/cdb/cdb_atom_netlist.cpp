/*
 * Builds, edits, walks and frees the atom netlists of a design. The top netlist owns the id table,
 * which the child netlists inside blackboxes share; a netlist owns its atoms, and an atom its
 * terminals. The cdb_ functions at the end forward to CDB_ATOM_EDIT_ACCESS, which checks its
 * arguments and keeps both ends of each link in step. Inside one netlist, an output's sinks form a
 * doubly linked list threaded through the input terminals. Between levels, a blackbox terminal is
 * bound to a port atom of the child netlist, so the child must exist before the binding.
 */
#include <cdb/cdb_atom_catalogue.h>
#include <cdb/cdb_atom_netlist_edit.h>
#include <cdb/cdb_atom_oterm_sys.h>
#include <dsym/dsym.h>
#include <hdb/hdb_instance_name.h>
#include <msg/msg_internal_error.h>
#include <sim/parameters.h>

#include "../u2b2/u2b2_internal.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

// The atoms of one design by id; id 0 is no atom, and ids are never given twice.
struct CDB_ATOM_DESIGN {
    // An atom's id is its slot. Deleting an atom nulls the slot but never shrinks the vector, so
    // its size is the next new id: after atoms 1 to 3 are made and 2 is deleted, the next one is
    // 4.
    std::vector<CDB_ATOM_NODE*> by_id{nullptr};
};

namespace {

[[noreturn]] void l_error(const char* text, int line)
{
    MSG_INTERNAL_ERROR::report(text, "CDB", "host/src/cdb/cdb_atom_netlist", line);
}

// Callers pass the condition as text and their own __LINE__; taken in here, the line would be the
// same for each failure.
void l_require(bool holds, const char* text, int line)
{
    if (!holds)
        l_error(text, line);
}

// One class per atom kind, answering true to its kind's test; atoms of no kind are plain atoms.
class CDB_ATOM_PLAIN_NODE final : public CDB_ATOM_NODE {
public:
    CDB_ATOM_PLAIN_NODE(CDB_ATOM_NETLIST* netlist, CDB_ATOM_TYPE type, unsigned id, HDB_INSTANCE_NAME* name)
        : CDB_ATOM_NODE(netlist, type, id, name) {}
};

// Makes one class for each X(KIND, TEST) entry of the list. make_atom expands the same list into
// its switch, so a kind added there gets its class and its case together.
#define X(KIND, TEST)                                                                                      \
    class CDB_ATOM_##KIND##_NODE final : public CDB_ATOM_NODE {                                            \
    public:                                                                                                \
        CDB_ATOM_##KIND##_NODE(CDB_ATOM_NETLIST* netlist, CDB_ATOM_TYPE type, unsigned id, HDB_INSTANCE_NAME* name) \
            : CDB_ATOM_NODE(netlist, type, id, name) {}                                                    \
        bool TEST() const override { return true; }                                                        \
    };
#include <cdb/cdb_atom_kind.def>
#undef X

// "<atom path>|<port>[<index>]": the port kind's name without its "DB_IPORT_" or "DB_OPORT_",
// lower case.
std::string l_term_path(const CDB_ATOM_NODE* atom, std::string port_name, uint16_t index)
{
    // Both prefixes have nine characters, so one length serves inputs and outputs; the - 1 drops
    // the string's closing zero. DB_IPORT_REFCLK at index 2 on atom "top|pll" becomes
    // "top|pll|refclk[2]".
    constexpr size_t prefix = sizeof("DB_IPORT_") - 1;
    if (port_name.rfind("DB_", 0) == 0 && port_name.size() > prefix)
        port_name.erase(0, prefix);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold.
    std::transform(port_name.begin(), port_name.end(), port_name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    std::string path = atom->get_string_hpath();
    // An atom without a name has an empty path, and the result then starts with the port instead
    // of a stray '|'.
    if (!path.empty())
        path += '|';
    return path + port_name + '[' + std::to_string(index) + ']';
}

} // namespace

// Everything that changes the netlist's objects: the one friend of their classes.
struct CDB_ATOM_EDIT_ACCESS {
    static CDB_ATOM_NODE* make_atom(CDB_ATOM_KIND kind, CDB_ATOM_NETLIST* netlist, CDB_ATOM_TYPE type, unsigned id,
                                    HDB_INSTANCE_NAME* name)
    {
        // Plain atoms and blackboxes have their own cases because their classes do not come from
        // the X list.
        switch (kind) {
        case CDB_ATOM_KIND_NONE: return new CDB_ATOM_PLAIN_NODE(netlist, type, id, name);
        case CDB_ATOM_KIND_BLACKBOX: return new CDB_ATOM_BLACKBOX(netlist, type, id, name);
#define X(KIND, TEST) \
        case CDB_ATOM_KIND_##KIND: return new CDB_ATOM_##KIND##_NODE(netlist, type, id, name);
#include <cdb/cdb_atom_kind.def>
#undef X
        }
        // Reached only by a value that matches no case; l_error does not return, so no path leaves
        // without a result.
        l_error("a known atom kind", __LINE__);
    }

    static CDB_ATOM_NODE* create_atom(CDB_ATOM_NETLIST* netlist, CDB_ATOM_TYPE type, HDB_INSTANCE_NAME* name)
    {
        l_require(netlist != nullptr, "netlist != nullptr", __LINE__);
        const CDB_ATOM_TYPE_INFO* info = cdb_get_atom_type_info(type);
        l_require(info != nullptr, "cdb_get_atom_type_info(type) != nullptr", __LINE__);
        CDB_ATOM_DESIGN* design = netlist->m_design;
        // The id is the table's size before the push below. Nothing may add to the table between
        // the two, or the id and the slot would differ.
        CDB_ATOM_NODE* atom = make_atom(info->kind, netlist, type, unsigned(design->by_id.size()), name);
        atom->m_basic_type = info->basic_type;
        atom->m_modal_kind = info->modal_kind;
        design->by_id.push_back(atom);
        // The widths are summed first so that each terminal vector is allocated once.
        size_t inputs = 0, outputs = 0;
        for (const CDB_ATOM_INPUT_BUS& bus : info->inputs)
            inputs += bus.width;
        for (const CDB_ATOM_OUTPUT_BUS& bus : info->outputs)
            outputs += bus.width;
        atom->m_iterms.reserve(inputs);
        atom->m_oterms.reserve(outputs);
        for (const CDB_ATOM_INPUT_BUS& bus : info->inputs) {
            for (uint16_t i = 0; i < bus.width; ++i) {
                atom->m_iterms.push_back(new CDB_ATOM_ITERM(atom, bus.port, i));
                // A tied input counts as connected in is_connected(false) from the start, although
                // it has no source.
                atom->m_iterms.back()->m_constant_tie = bus.tied_to_gnd;
            }
        }
        for (const CDB_ATOM_OUTPUT_BUS& bus : info->outputs) {
            for (uint16_t i = 0; i < bus.width; ++i)
                atom->m_oterms.push_back(new CDB_ATOM_OTERM(atom, bus.port, i));
        }
        // New atoms start in the primary list; set_atom_list moves them to the other one.
        netlist->m_primary.push_back(&atom->m_entry);
        return atom;
    }

    static CDB_ATOM_NETLIST* create_child_netlist(CDB_ATOM_BLACKBOX* blackbox)
    {
        l_require(blackbox != nullptr, "blackbox != nullptr", __LINE__);
        // A second call returns the existing child. The child gets its parent's design, so ids
        // stay unique across the whole hierarchy.
        if (blackbox->m_child == nullptr)
            blackbox->m_child = new CDB_ATOM_NETLIST(blackbox, blackbox->m_netlist->m_design);
        return blackbox->m_child;
    }

    // The flag must name the list that holds the atom's entry, since removal relies on it.
    static CDB_ATOM_LIST& list_of(CDB_ATOM_NODE* atom)
    {
        return atom->m_netlist->get_atom_list(atom->m_in_alternative_list);
    }

    // Frees the atom, its terminals and a blackbox's child netlist without touching what they are
    // connected to: the caller has disconnected them, or everything they touch goes as well.
    static void destroy(CDB_ATOM_NODE* atom)
    {
        // Done while the atom still exists, because both calls take its pointer.
        sim::parameters_forget(atom);
        sim::lutmask_forget(atom);
        // From here on a lookup by id gives null instead of a dangling pointer. The design must
        // still exist at this point.
        atom->m_netlist->m_design->by_id[atom->m_id] = nullptr;
        for (CDB_ATOM_ITERM* iterm : atom->m_iterms)
            delete iterm;
        for (CDB_ATOM_OTERM* oterm : atom->m_oterms)
            delete oterm;
        // For a blackbox this also runs its destructor, which frees the child netlist and, level
        // by level, all atoms below.
        delete atom;
    }

    static void destroy_atoms(CDB_ATOM_LIST& list)
    {
        while (!list.empty()) {
            CDB_ATOM_LIST_ENTRY* entry = list.begin();
            // Unlinked first, because the entry is a member of the atom and dies with it. The loop
            // takes the head afresh each time and so never steps through a freed entry.
            list.remove(entry);
            destroy(entry->atom());
        }
    }

    // Detaches the atom from all that stays behind before freeing it: its sources, its sinks and
    // its boundary partners. Without this, surviving terminals would point at freed ones.
    static void delete_atom(CDB_ATOM_NODE* atom)
    {
        l_require(atom != nullptr, "atom != nullptr", __LINE__);
        for (CDB_ATOM_ITERM* iterm : atom->m_iterms) {
            disconnect(iterm);
            bind_boundary(iterm, nullptr);
        }
        for (CDB_ATOM_OTERM* oterm : atom->m_oterms) {
            // Each disconnect moves m_first_fanout on to the next sink, so with three sinks the
            // loop runs three times and ends at null.
            while (oterm->m_first_fanout != nullptr)
                disconnect(oterm->m_first_fanout);
            // A binding is recorded at both ends, but it is undone from the input side, whichever
            // side is being deleted.
            if (oterm->m_boundary_iterm != nullptr)
                bind_boundary(oterm->m_boundary_iterm, nullptr);
        }
        list_of(atom).remove(&atom->m_entry);
        destroy(atom);
    }

    static void set_atom_list(CDB_ATOM_NODE* atom, bool alternative)
    {
        l_require(atom != nullptr, "atom != nullptr", __LINE__);
        // The removal must come before the flag changes, as list_of() would otherwise pick the
        // wrong list. Setting the list the atom is already in moves it to the end of that list.
        list_of(atom).remove(&atom->m_entry);
        atom->m_in_alternative_list = alternative;
        list_of(atom).push_back(&atom->m_entry);
    }

    // Asking for a terminal that exists returns it unchanged, so a port and index pair is not
    // duplicated. A new one goes to the end; the vector may move, but pointers to terminals stay
    // valid.
    template <typename TERM, typename PORT>
    static TERM* add_term(CDB_ATOM_NODE* atom, std::vector<TERM*>& terms, PORT port, uint16_t index)
    {
        for (TERM* term : terms) {
            if (term->m_port == port && term->m_index == index)
                return term;
        }
        terms.push_back(new TERM(atom, port, index));
        return terms.back();
    }

    // The catalogue is not consulted: a DB_IPORT_DPRIO_CLK that was removed and is added again
    // does not get the tie-off that atom creation would set.
    static CDB_ATOM_ITERM* add_input_term(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, uint16_t index)
    {
        l_require(atom != nullptr, "atom != nullptr", __LINE__);
        return add_term(atom, atom->m_iterms, port, index);
    }

    static void remove_input_term(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, uint16_t index)
    {
        l_require(atom != nullptr, "atom != nullptr", __LINE__);
        const auto it = std::find_if(atom->m_iterms.begin(), atom->m_iterms.end(), [&](const CDB_ATOM_ITERM* t) {
            return t->m_port == port && t->m_index == index;
        });
        // Removing a terminal that is not there does nothing.
        if (it == atom->m_iterms.end())
            return;
        // The pointer is copied out because erase invalidates the iterator, and the terminal is
        // still needed for the delete.
        CDB_ATOM_ITERM* iterm = *it;
        disconnect(iterm);
        bind_boundary(iterm, nullptr);
        atom->m_iterms.erase(it);
        delete iterm;
    }

    static CDB_ATOM_OTERM* add_output_term(CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port, uint16_t index)
    {
        l_require(atom != nullptr, "atom != nullptr", __LINE__);
        return add_term(atom, atom->m_oterms, port, index);
    }

    static void connect(CDB_ATOM_OTERM* source, CDB_ATOM_ITERM* sink)
    {
        l_require(source != nullptr && sink != nullptr, "source != nullptr && sink != nullptr", __LINE__);
        // A connection stays within one netlist; a signal passes between levels through
        // bind_boundary instead.
        l_require(source->m_atom->m_netlist == sink->m_atom->m_netlist,
                  "source->get_atom()->get_parent_netlist() == sink->get_atom()->get_parent_netlist()", __LINE__);
        // Connecting the same pair again keeps the sink's place in the fan-out; without this check
        // it would move to the end.
        if (sink->m_source == source)
            return;
        // An input has at most one source, so connecting a driven sink replaces its driver.
        disconnect(sink);
        // Appends at the tail, which keeps fan-out in the order of connection. With sinks A and B,
        // adding C sets C's previous to B, B's next to C and the tail to C.
        sink->m_prev_fanout = source->m_last_fanout;
        sink->m_next_fanout = nullptr;
        if (source->m_last_fanout != nullptr)
            source->m_last_fanout->m_next_fanout = sink;
        else
            source->m_first_fanout = sink;
        source->m_last_fanout = sink;
        sink->m_source = source;
    }

    // Does nothing for a sink without a source, so callers need not check first.
    static void disconnect(CDB_ATOM_ITERM* sink)
    {
        l_require(sink != nullptr, "sink != nullptr", __LINE__);
        CDB_ATOM_OTERM* source = sink->m_source;
        if (source == nullptr)
            return;
        // A missing neighbour means the sink was at that end, so the source's head or tail moves
        // instead. Removing B from A, B, C links A to C; removing a lone sink leaves head and tail
        // null.
        if (sink->m_prev_fanout != nullptr)
            sink->m_prev_fanout->m_next_fanout = sink->m_next_fanout;
        else
            source->m_first_fanout = sink->m_next_fanout;
        if (sink->m_next_fanout != nullptr)
            sink->m_next_fanout->m_prev_fanout = sink->m_prev_fanout;
        else
            source->m_last_fanout = sink->m_prev_fanout;
        sink->m_prev_fanout = sink->m_next_fanout = nullptr;
        sink->m_source = nullptr;
    }

    // Whether the pair crosses one boundary the way cdb/cdb_atom_term.h describes.
    static bool is_boundary_pair(const CDB_ATOM_ITERM* iterm, const CDB_ATOM_OTERM* oterm)
    {
        const CDB_ATOM_NODE* inside = nullptr;
        const CDB_ATOM_BLACKBOX* blackbox = nullptr;
        // The two accepted directions: a blackbox input with the output of a port atom inside, or
        // the input of a port atom inside with a blackbox output.
        if (iterm->m_atom->is_blackbox() && oterm->m_atom->is_port()) {
            blackbox = iterm->m_atom->as_blackbox();
            inside = oterm->m_atom;
        } else if (iterm->m_atom->is_port() && oterm->m_atom->is_blackbox()) {
            blackbox = oterm->m_atom->as_blackbox();
            inside = iterm->m_atom;
        } else {
            return false;
        }
        // The port atom must be in the blackbox's own child netlist; one a level deeper is
        // refused.
        return blackbox->m_child != nullptr && inside->m_netlist == blackbox->m_child;
    }

    // Keeps the pairing one to one: binding drops any earlier partner of either side, and a null
    // equivalent only undoes the present binding.
    static void bind_boundary(CDB_ATOM_ITERM* iterm, CDB_ATOM_OTERM* equivalent)
    {
        l_require(iterm != nullptr, "iterm != nullptr", __LINE__);
        l_require(equivalent == nullptr || is_boundary_pair(iterm, equivalent),
                  "a boundary joins a blackbox terminal and a port atom of its child netlist", __LINE__);
        if (iterm->m_equivalent != nullptr) {
            iterm->m_equivalent->m_boundary_iterm = nullptr;
            iterm->m_equivalent = nullptr;
        }
        if (equivalent == nullptr)
            return;
        // The output may have been bound to another input, which would otherwise keep pointing at
        // it.
        if (equivalent->m_boundary_iterm != nullptr)
            equivalent->m_boundary_iterm->m_equivalent = nullptr;
        iterm->m_equivalent = equivalent;
        equivalent->m_boundary_iterm = iterm;
    }

    static void set_tie_off(CDB_ATOM_ITERM* iterm, CDB_TIE_OFF tie)
    {
        l_require(iterm != nullptr, "iterm != nullptr", __LINE__);
        // Two flags hold three states: no tie gives false and false, VCC gives true and true, and
        // any other tie gives true and false. An existing source is left connected.
        iterm->m_constant_tie = tie != CDB_TIE_OFF_NONE;
        iterm->m_tie_value = tie == CDB_TIE_OFF_VCC;
    }

    template <typename T>
    static void set_hidden(T* object, bool hidden)
    {
        l_require(object != nullptr, "object != nullptr", __LINE__);
        // Only the flag changes; the object stays in its lists and keeps its connections.
        object->m_hidden = hidden;
    }

    template <typename T>
    static void set_modifiable(T* object, bool modifiable)
    {
        l_require(object != nullptr, "object != nullptr", __LINE__);
        object->m_modifiable = modifiable;
    }

    // The terminal keeps the pointer, and destroying an atom does not free names, so the name must
    // outlive its use. Null returns the terminal to its derived path.
    template <typename T>
    static void set_term_name(T* term, HDB_INSTANCE_NAME* name)
    {
        l_require(term != nullptr, "term != nullptr", __LINE__);
        term->m_name = name;
    }
};

// ---- atoms

CDB_ATOM_NODE::CDB_ATOM_NODE(CDB_ATOM_NETLIST* netlist, CDB_ATOM_TYPE type, unsigned id, HDB_INSTANCE_NAME* name)
    : m_entry(this), m_id(id), m_type(type), m_netlist(netlist), m_name(name)
{
}

// Does not free the terminals: destroy() has done that before it deletes the atom.
CDB_ATOM_NODE::~CDB_ATOM_NODE() = default;

// True for a port in the type's catalogue row, and also for one that exists only because a
// terminal was added to this atom.
bool CDB_ATOM_NODE::implements(DB_OUTPUT_PORT_TYPE port) const
{
    if (const CDB_ATOM_TYPE_INFO* info = cdb_get_atom_type_info(m_type); info != nullptr)
        for (const CDB_ATOM_OUTPUT_BUS& bus : info->outputs)
            if (bus.port == port && bus.width > 0)
                return true;
    return std::any_of(m_oterms.begin(), m_oterms.end(),
                       [port](const CDB_ATOM_OTERM* t) { return t->get_port_type() == port; });
}

bool CDB_ATOM_NODE::has_fanout(CDB_TRAVERSE mode) const
{
    return std::any_of(m_oterms.begin(), m_oterms.end(), [mode](const CDB_ATOM_OTERM* t) { return t->has_fanout(mode); });
}

unsigned CDB_ATOM_NODE::get_location_index() const
{
    // 0xFFFFFFFF means no location. One set on the atom wins; otherwise the placement recorded
    // under the atom's id is used, and the same value is returned if there is none.
    if (m_location_index != 0xFFFFFFFFu)
        return m_location_index;
    const u2b2_detail::atom_placement* placement = u2b2_detail::find_atom_placement(m_id);
    return placement == nullptr ? 0xFFFFFFFFu : placement->location;
}

CDB_ATOM_BASIC_TYPE CDB_ATOM_NODE::get_basic_type() const
{
    return m_basic_type;
}

bool CDB_ATOM_NODE::is_modifiable() const
{
    // Both must allow it, so locking a netlist locks its atoms without changing their own flags.
    return m_modifiable && m_netlist->is_modifiable();
}

// A pad is bidirectional when its output feeds at least one input buffer and an output buffer
// drives its input. Only direct connections in the same netlist count.
bool CDB_ATOM_NODE::is_bidir() const
{
    if (!is_io_pad())
        return false;
    bool feeds_input_buffer = false;
    if (const CDB_ATOM_OTERM* out = get_output_term_by_type(DB_OPORT_PAD_OUT, 0))
        for (const CDB_ATOM_ITERM* sink = out->get_first_fanout(CDB_TRAVERSE_RAW); sink != nullptr;
             sink = sink->get_next_fanout(CDB_TRAVERSE_RAW))
            feeds_input_buffer = feeds_input_buffer || sink->get_atom()->is_io_ibuf();
    const CDB_ATOM_ITERM* in = get_input_term_by_type(DB_IPORT_PAD_IN, 0);
    // The input may be missing or undriven; either leaves the driver null and the answer false.
    const CDB_ATOM_OTERM* driver = in != nullptr ? in->get_source(CDB_TRAVERSE_RAW) : nullptr;
    return feeds_input_buffer && driver != nullptr && driver->get_atom()->is_io_obuf();
}

std::string CDB_ATOM_NODE::get_string_hpath() const
{
    return m_name ? m_name->get_hierarchy_path() : std::string();
}

// A linear search by port and index; the result is null when the atom has no such terminal.
CDB_ATOM_ITERM* CDB_ATOM_NODE::get_input_term_by_type(DB_INPUT_PORT_TYPE port, uint16_t index) const
{
    for (CDB_ATOM_ITERM* iterm : m_iterms) {
        if (iterm->get_port_type() == port && iterm->get_port_index() == index)
            return iterm;
    }
    return nullptr;
}

CDB_ATOM_OTERM* CDB_ATOM_NODE::get_output_term_by_type(DB_OUTPUT_PORT_TYPE port, uint16_t index) const
{
    for (CDB_ATOM_OTERM* oterm : m_oterms) {
        if (oterm->get_port_type() == port && oterm->get_port_index() == index)
            return oterm;
    }
    return nullptr;
}

// The child's destructor frees its own atoms, so nested blackboxes go the same way. It leaves the
// design alone, as it has a parent.
CDB_ATOM_BLACKBOX::~CDB_ATOM_BLACKBOX()
{
    delete m_child;
}

// ---- netlists

CDB_ATOM_NETLIST::CDB_ATOM_NETLIST() : m_parent(nullptr), m_design(new CDB_ATOM_DESIGN)
{
}

// A child only borrows the design, which must outlive it.
CDB_ATOM_NETLIST::CDB_ATOM_NETLIST(CDB_ATOM_BLACKBOX* parent, CDB_ATOM_DESIGN* design)
    : m_parent(parent), m_design(design)
{
}

// Atoms are freed without disconnecting them, since whatever they touch goes too. The design goes
// last, and only with the top netlist, because destroying each atom still clears its slot there.
CDB_ATOM_NETLIST::~CDB_ATOM_NETLIST()
{
    CDB_ATOM_EDIT_ACCESS::destroy_atoms(m_primary);
    CDB_ATOM_EDIT_ACCESS::destroy_atoms(m_alternative);
    if (m_parent == nullptr)
        delete m_design;
}

CDB_ATOM_NETLIST* CDB_ATOM_NETLIST::get_top_netlist()
{
    CDB_ATOM_NETLIST* netlist = this;
    while (netlist->m_parent != nullptr)
        netlist = netlist->m_parent->get_parent_netlist();
    return netlist;
}

// A child netlist takes its blackbox's name; the top one, or a child of a nameless blackbox, takes
// the root name.
HDB_INSTANCE_NAME* CDB_ATOM_NETLIST::get_instance_name() const
{
    if (m_parent != nullptr && m_parent->get_instance_name() != nullptr)
        return m_parent->get_instance_name();
    return HDB_INSTANCE_NAME::get_root();
}

CDB_ATOM_NODE* CDB_ATOM_NETLIST::get_atom_by_id(unsigned id) const
{
    // Ids cover the whole design, so this can return an atom of another netlist. Id 0, a deleted
    // atom and an id beyond the table all give null.
    return id < m_design->by_id.size() ? m_design->by_id[id] : nullptr;
}

// ---- terminals

ZSYM CDB_ATOM_ITERM::get_port_symbol() const
{
    return dsym_enum_to_symbol(m_port);
}

bool CDB_ATOM_ITERM::is_connected(bool driven_only) const
{
    // An input that is tied but undriven is connected for false and not connected for true.
    return m_source != nullptr || (!driven_only && m_constant_tie);
}

CDB_ATOM_OTERM* CDB_ATOM_ITERM::get_source(CDB_TRAVERSE mode) const
{
    if (mode == CDB_TRAVERSE_NETLIST || mode == CDB_TRAVERSE_RAW)
        return m_source;
    // Follow boundary output terminals to the other side: a port atom's output to what drives its
    // blackbox's input, a blackbox's output to what drives the port atom inside.
    CDB_ATOM_OTERM* source = m_source;
    std::vector<const CDB_ATOM_OTERM*> seen;
    // Each step moves from an output to its bound input and on to what drives that. For a cell
    // inside a blackbox: port atom's output, blackbox's input, outer driver. The result is null if
    // the last input on the way is undriven.
    for (unsigned steps = 0; source != nullptr && source->get_boundary_iterm() != nullptr; ++steps) {
        if (steps >= 64) {   // deep chains are rare: only they pay for the loop check
            // With a loop of two outputs, steps 64 and 65 record them and step 66 finds the first
            // again, which raises the error.
            l_require(std::find(seen.begin(), seen.end(), source) == seen.end(),
                      "a signal does not loop through hierarchy boundaries", __LINE__);
            seen.push_back(source);
        }
        source = source->get_boundary_iterm()->m_source;
    }
    return source;
}

HDB_INSTANCE_NAME* CDB_ATOM_ITERM::get_instance_name() const
{
    return m_name ? m_name : m_atom->get_instance_name();
}

std::string CDB_ATOM_ITERM::get_string_hpath() const
{
    // A name set on the terminal replaces the path built from atom, port and index.
    return m_name ? m_name->get_hierarchy_path() : l_term_path(m_atom, dsym_enum_to_string(m_port), m_index);
}

ZSYM CDB_ATOM_OTERM::get_port_symbol() const
{
    return dsym_enum_to_symbol(m_port);
}

bool CDB_ATOM_OTERM::has_fanout(CDB_TRAVERSE mode) const
{
    return get_first_fanout(mode) != nullptr;
}

// Stops as soon as the count is exceeded: for a count of 1 and 500 sinks it looks at two and
// answers false.
bool CDB_ATOM_OTERM::has_fanout_exactly(CDB_TRAVERSE mode, unsigned count) const
{
    unsigned n = 0;
    for (CDB_ATOM_FANOUT_ITERATOR<false> it(const_cast<CDB_ATOM_OTERM*>(this), mode); !it.at_end() && n <= count; ++it)
        ++n;
    return n == count;
}

CDB_ATOM_ITERM* CDB_ATOM_OTERM::get_first_fanout(CDB_TRAVERSE mode) const
{
    if (mode == CDB_TRAVERSE_RAW)
        return m_first_fanout;
    // An iterator with no sink must give null here, as has_fanout() relies on it.
    return *CDB_ATOM_FANOUT_ITERATOR<false>(const_cast<CDB_ATOM_OTERM*>(this), mode);
}

HDB_INSTANCE_NAME* CDB_ATOM_OTERM::get_instance_name() const
{
    return m_name ? m_name : m_atom->get_instance_name();
}

std::string CDB_ATOM_OTERM::get_string_hpath() const
{
    return m_name ? m_name->get_hierarchy_path() : l_term_path(m_atom, dsym_enum_to_string(m_port), m_index);
}

CDB_ATOM_OTERM* cdb_hier_get_equivalent_oterm(const CDB_ATOM_ITERM* iterm)
{
    // Null for a null terminal as well as for one that is not bound.
    return iterm ? iterm->m_equivalent : nullptr;
}

// Unlike is_connected(), a tie-off does not count here, and a null terminal is simply not
// connected.
bool cdb_is_connected(const CDB_ATOM_ITERM* term, CDB_TRAVERSE mode)
{
    return term != nullptr && term->get_source(mode) != nullptr;
}

bool cdb_is_connected(const CDB_ATOM_OTERM* term, CDB_TRAVERSE mode)
{
    return term != nullptr && term->has_fanout(mode);
}

bool CDB_ATOM_ITERM::has_global_connection_kind() const
{
    // The four listed values are the exceptions; any other value, including one added later,
    // counts as global.
    switch (m_connection_kind) {
    case 0: case 1: case 3: case 4: return false;
    default: return true;
    }
}

// One sink with a global kind is enough. Only sinks in the same netlist are looked at, not those
// across a boundary.
bool CDB_ATOM_OTERM::is_global() const
{
    for (const CDB_ATOM_ITERM* t = get_first_fanout(CDB_TRAVERSE_RAW); t != end_raw_iterm_fanout();
         t = t->get_next_fanout(CDB_TRAVERSE_RAW))
        if (t->has_global_connection_kind())
            return true;
    return false;
}

// ---- edits

CDB_ATOM_NODE* cdb_create_atom(CDB_ATOM_NETLIST* netlist, CDB_ATOM_TYPE type, HDB_INSTANCE_NAME* name)
{
    return CDB_ATOM_EDIT_ACCESS::create_atom(netlist, type, name);
}

CDB_ATOM_NETLIST* cdb_create_child_netlist(CDB_ATOM_BLACKBOX* blackbox)
{
    return CDB_ATOM_EDIT_ACCESS::create_child_netlist(blackbox);
}

// Pointers to the atom and its terminals are invalid afterwards and, for a blackbox, so are those
// to everything in its child netlist.
void cdb_delete_atom(CDB_ATOM_NODE* atom)
{
    CDB_ATOM_EDIT_ACCESS::delete_atom(atom);
}

void cdb_set_atom_list(CDB_ATOM_NODE* atom, bool alternative)
{
    CDB_ATOM_EDIT_ACCESS::set_atom_list(atom, alternative);
}

CDB_ATOM_ITERM* cdb_add_input_term(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, uint16_t index)
{
    return CDB_ATOM_EDIT_ACCESS::add_input_term(atom, port, index);
}

CDB_ATOM_OTERM* cdb_add_output_term(CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port, uint16_t index)
{
    return CDB_ATOM_EDIT_ACCESS::add_output_term(atom, port, index);
}

void cdb_remove_input_term(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, uint16_t index)
{
    // Also drops the terminal's source and boundary binding; the other terminals keep their order.
    CDB_ATOM_EDIT_ACCESS::remove_input_term(atom, port, index);
}

void cdb_connect(CDB_ATOM_OTERM* source, CDB_ATOM_ITERM* sink)
{
    CDB_ATOM_EDIT_ACCESS::connect(source, sink);
}

void cdb_disconnect(CDB_ATOM_ITERM* sink)
{
    CDB_ATOM_EDIT_ACCESS::disconnect(sink);
}

void cdb_bind_boundary(CDB_ATOM_ITERM* iterm, CDB_ATOM_OTERM* equivalent)
{
    CDB_ATOM_EDIT_ACCESS::bind_boundary(iterm, equivalent);
}

void cdb_set_tie_off(CDB_ATOM_ITERM* iterm, CDB_TIE_OFF tie)
{
    CDB_ATOM_EDIT_ACCESS::set_tie_off(iterm, tie);
}

void cdb_set_hidden(CDB_ATOM_NODE* atom, bool hidden)
{
    CDB_ATOM_EDIT_ACCESS::set_hidden(atom, hidden);
}

void cdb_set_hidden(CDB_ATOM_ITERM* iterm, bool hidden)
{
    CDB_ATOM_EDIT_ACCESS::set_hidden(iterm, hidden);
}

void cdb_set_hidden(CDB_ATOM_OTERM* oterm, bool hidden)
{
    CDB_ATOM_EDIT_ACCESS::set_hidden(oterm, hidden);
}

// The flag informs callers through is_modifiable(); the edit functions here do not consult it.
void cdb_set_modifiable(CDB_ATOM_NETLIST* netlist, bool modifiable)
{
    CDB_ATOM_EDIT_ACCESS::set_modifiable(netlist, modifiable);
}

void cdb_set_modifiable(CDB_ATOM_NODE* atom, bool modifiable)
{
    CDB_ATOM_EDIT_ACCESS::set_modifiable(atom, modifiable);
}

void cdb_set_term_name(CDB_ATOM_ITERM* iterm, HDB_INSTANCE_NAME* name)
{
    CDB_ATOM_EDIT_ACCESS::set_term_name(iterm, name);
}

void cdb_set_term_name(CDB_ATOM_OTERM* oterm, HDB_INSTANCE_NAME* name)
{
    CDB_ATOM_EDIT_ACCESS::set_term_name(oterm, name);
}
