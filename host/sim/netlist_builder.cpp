/*
 * Builds one atom netlist out of low-level edits and keeps an index by which its named atoms are
 * found again. add_atom resolves the owning netlist and the parent name, refuses a second atom of
 * the same path, and files the new id under a hash of parent and leaf. find splits a path at its
 * last bar, resolves the upper part among the interned names and hands the leaf to find_leaf,
 * which asks the top netlist for the atom behind a candidate id.
 */
#include <sim/netlist_builder.h>

#include <cdb/cdb_atom_catalogue.h>
#include <hdb/hdb_instance_name.h>
#include <msg/msg_internal_error.h>
#include <sim/assignments.h>
#include <sim/parameters.h>

namespace sim {

namespace {

// The caller passes its own __LINE__, so the report points at the failed check and not at this
// helper.
void l_require(bool holds, const char* text, int line)
{
    if (!holds)
        MSG_INTERNAL_ERROR::report(text, "SIM", "host/sim/netlist_builder", line);
}

} // namespace

netlist_builder::netlist_builder() : m_top(std::make_unique<CDB_ATOM_NETLIST>())
{
}

netlist_builder::~netlist_builder() = default;
netlist_builder::netlist_builder(netlist_builder&&) noexcept = default;
netlist_builder& netlist_builder::operator=(netlist_builder&&) noexcept = default;

CDB_ATOM_NETLIST* netlist_builder::netlist_of(CDB_ATOM_BLACKBOX* inside)
{
    // Asking for the child again must be harmless: add_blackbox may have made it already, and each
    // atom added inside comes through here.
    return inside ? cdb_create_child_netlist(inside) : m_top.get();
}

const HDB_INSTANCE_NAME* netlist_builder::base_of(const CDB_ATOM_BLACKBOX* inside)
{
    // A blackbox without a name falls back to the root, so its atoms share the top level's names:
    // with pll inside it, a pll in the top netlist is refused as a second atom of that path.
    const HDB_INSTANCE_NAME* base = inside ? inside->get_instance_name() : nullptr;
    return base ? base : HDB_INSTANCE_NAME::get_root();
}

CDB_ATOM_NODE* netlist_builder::find_leaf(const HDB_INSTANCE_NAME* parent, std::string_view leaf) const
{
    // Two names may share a hash, so the callback compares the real parent and leaf. Parents are
    // compared by address, which works because names are interned. An answer of 0 means no match,
    // so no atom may have the id 0.
    const uint32_t id = m_ids.find(hash_name(parent, leaf), [&](uint32_t handle) {
        // Ids are never given twice: a deleted atom answers null here.
        const CDB_ATOM_NODE* atom = m_top->get_atom_by_id(handle);
        const HDB_INSTANCE_NAME* name = atom ? atom->get_instance_name() : nullptr;
        return name && name->get_parent() == parent && name->get_leaf() == leaf;
    });
    return id ? m_top->get_atom_by_id(id) : nullptr;
}

CDB_ATOM_NODE* netlist_builder::add_atom(CDB_ATOM_TYPE type, const std::string& name, CDB_ATOM_BLACKBOX* inside)
{
    l_require(cdb_get_atom_type_info(type) != nullptr, "cdb_get_atom_type_info(type) != nullptr", __LINE__);
    HDB_INSTANCE_NAME* instance =
        name.empty() ? nullptr : HDB_INSTANCE_NAME::use(const_cast<HDB_INSTANCE_NAME*>(base_of(inside)), name);
    // Comes before netlist_of and the creation, so a duplicate is caught while the netlist is
    // still unchanged.
    if (instance)
        l_require(find_leaf(instance->get_parent(), instance->get_leaf()) == nullptr, "find(path) == nullptr", __LINE__);
    CDB_ATOM_NODE* atom = cdb_create_atom(netlist_of(inside), type, instance);
    if (instance) {
        // Only named atoms are indexed. The callback tells the table whether an id still has a
        // live atom, since atoms can be deleted without the builder hearing of it.
        m_ids.insert(hash_name(instance->get_parent(), instance->get_leaf()), atom->get_id(),
                     [&](uint32_t id) { return m_top->get_atom_by_id(id) != nullptr; });
    }
    return atom;
}

CDB_ATOM_NODE* netlist_builder::add_atom(unsigned type, const std::string& name, CDB_ATOM_BLACKBOX* inside)
{
    return add_atom(static_cast<CDB_ATOM_TYPE>(type), name, inside);
}

CDB_ATOM_BLACKBOX* netlist_builder::add_blackbox(const std::string& name, CDB_ATOM_BLACKBOX* inside, bool with_child)
{
    CDB_ATOM_BLACKBOX* blackbox = add_atom(CDB_ATOM_BLACKBOX_ENUM, name, inside)->as_blackbox();
    if (with_child)
        cdb_create_child_netlist(blackbox);
    return blackbox;
}

CDB_ATOM_NODE* netlist_builder::add_port(const std::string& name, CDB_ATOM_BLACKBOX* inside)
{
    return add_atom(CDB_ATOM_PORT_ENUM, name, inside);
}

CDB_ATOM_ITERM* netlist_builder::bind_input(CDB_ATOM_BLACKBOX* blackbox, DB_INPUT_PORT_TYPE port, uint16_t index,
                                            CDB_ATOM_NODE* port_atom)
{
    l_require(blackbox != nullptr && port_atom != nullptr, "blackbox != nullptr && port_atom != nullptr", __LINE__);
    CDB_ATOM_ITERM* outside = cdb_add_input_term(blackbox, port, index);
    // Direction turns round at the boundary: what enters the blackbox must be driven inside, so
    // the port atom takes part with its output. cdb_bind_boundary takes the input terminal first,
    // which is the outer one here and the inner one in bind_output.
    cdb_bind_boundary(outside, cdb_add_output_term(port_atom, DB_OPORT_BOUNDARY_OUT, 0));
    return outside;
}

CDB_ATOM_OTERM* netlist_builder::bind_output(CDB_ATOM_NODE* port_atom, CDB_ATOM_BLACKBOX* blackbox,
                                             DB_OUTPUT_PORT_TYPE port, uint16_t index)
{
    l_require(blackbox != nullptr && port_atom != nullptr, "blackbox != nullptr && port_atom != nullptr", __LINE__);
    CDB_ATOM_OTERM* outside = cdb_add_output_term(blackbox, port, index);
    cdb_bind_boundary(cdb_add_input_term(port_atom, DB_IPORT_BOUNDARY_IN, 0), outside);
    return outside;
}

CDB_ATOM_ITERM* netlist_builder::connect(CDB_ATOM_NODE* source, DB_OUTPUT_PORT_TYPE oport, uint16_t oindex,
                                         CDB_ATOM_NODE* sink, DB_INPUT_PORT_TYPE iport, uint16_t iindex)
{
    l_require(source != nullptr && sink != nullptr, "source != nullptr && sink != nullptr", __LINE__);
    CDB_ATOM_ITERM* iterm = cdb_add_input_term(sink, iport, iindex);
    cdb_connect(cdb_add_output_term(source, oport, oindex), iterm);
    return iterm;
}

CDB_ATOM_ITERM* netlist_builder::tie_off(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, uint16_t index, CDB_TIE_OFF tie)
{
    l_require(atom != nullptr, "atom != nullptr", __LINE__);
    CDB_ATOM_ITERM* iterm = cdb_add_input_term(atom, port, index);
    cdb_set_tie_off(iterm, tie);
    return iterm;
}

void netlist_builder::remove_input(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, uint16_t index)
{
    l_require(atom != nullptr, "atom != nullptr", __LINE__);
    cdb_remove_input_term(atom, port, index);
}

void netlist_builder::set_hidden(CDB_ATOM_NODE* atom, bool hidden)
{
    l_require(atom != nullptr, "atom != nullptr", __LINE__);
    cdb_set_hidden(atom, hidden);
}

bool netlist_builder::set_parameter(const CDB_ATOM_NODE* atom, std::string_view name, std::string_view text,
                                    std::string* error)
{
    l_require(atom != nullptr, "atom != nullptr", __LINE__);
    return parameters_set_text(atom, name, text, error);
}

void netlist_builder::assign(const std::string& instance, unsigned variable, int value)
{
    // The store is written first, and the list gets its entry after that. The list is a log:
    // setting one variable to 1 and then to 2 leaves two entries.
    assignment_set(HDB_INSTANCE_NAME::from_path(instance), variable, value);
    m_assignments.push_back({instance, variable, value});
}

void netlist_builder::assign(const CDB_ATOM_NODE* atom, unsigned variable, int value)
{
    l_require(atom != nullptr && atom->get_instance_name() != nullptr,
              "atom != nullptr && atom->get_instance_name() != nullptr", __LINE__);
    assign(atom->get_string_hpath(), variable, value);
}

CDB_ATOM_NODE* netlist_builder::find(const std::string& name, const CDB_ATOM_BLACKBOX* inside) const
{
    if (name.empty())
        return nullptr;
    // The levels above the leaf by the interned names; the leaf by the atoms made here.
    const HDB_INSTANCE_NAME* parent = base_of(inside);
    std::string_view leaf = name;
    // For a|b|c the last bar is at 3: a|b is resolved among the names and c is looked up as the
    // leaf. A bar at 0 would leave an empty parent path, so it finds nothing.
    if (const size_t bar = name.rfind('|'); bar != std::string::npos) {
        if (bar == 0)
            return nullptr;
        parent = HDB_INSTANCE_NAME::find(parent, leaf.substr(0, bar));
        if (parent == nullptr)
            return nullptr;
        leaf = leaf.substr(bar + 1);
    }
    return find_leaf(parent, leaf);
}

CDB_ATOM_NODE* netlist_builder::atom(const std::string& name, const CDB_ATOM_BLACKBOX* inside) const
{
    CDB_ATOM_NODE* found = find(name, inside);
    l_require(found != nullptr, "find(name) != nullptr", __LINE__);
    return found;
}

} // namespace sim
