/*
 * Presents CDB atoms and their input terminals through the netlist interfaces. A lookup by id
 * wraps the atom in a node, and the node wraps terminals on request, either one by port or all
 * through an iterator. The wrappers are created anew each time and only borrow the CDB objects,
 * which must therefore outlive them. Group and location do not come from the wrapped netlist but
 * from the placement state in u2b2_detail.
 */
#include <u2b2/u2b2_netlist.h>

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cga/cga_interface.h>
#include <dsym/dsym.h>

#include "u2b2_internal.h"

namespace {

// The term must not be null, since no method checks it. Inversion is asked of u2b2_detail, not of
// the term itself.
class l_iterm : public U2B2_NETLIST::ITERM {
public:
    explicit l_iterm(const CDB_ATOM_ITERM* term) : m_term(term) {}
    ZSYM get_port_symbol() const override { return m_term->get_port_symbol(); }
    DB_INPUT_PORT_TYPE get_port_type() const override { return m_term->get_port_type(); }
    uint16_t get_port_index() const override { return m_term->get_port_index(); }
    bool is_connected() const override { return m_term->is_connected(false); }
    bool is_inverted() const override { return u2b2_detail::is_iterm_inverted(m_term); }
    const CDB_ATOM_ITERM* get_cdb_iterm() const override { return m_term; }

private:
    const CDB_ATOM_ITERM* m_term;
};

using ITERM_PTR = U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ITERM>;

// Points at the atom's own terminal list instead of copying it, so the atom must stay alive during
// the walk. Call get() only while valid() holds, as the index is not checked there; next() at the
// end does nothing.
class l_iterm_iterator : public U2B2_NETLIST::ITERATOR<ITERM_PTR> {
public:
    explicit l_iterm_iterator(const CDB_ATOM_NODE* atom) : m_terms(&atom->iterms()) {}
    bool valid() const override { return m_index < m_terms->size(); }
    ITERM_PTR get() const override { return ITERM_PTR(new l_iterm((*m_terms)[m_index]), true); }
    void next() override
    {
        if (valid())
            ++m_index;
    }

private:
    const std::vector<CDB_ATOM_ITERM*>* m_terms;
    size_t m_index = 0;
};

class l_node : public U2B2_NETLIST::ATOM_NODE_ABSTRACTION {
public:
    explicit l_node(const CDB_ATOM_NODE* atom) : m_atom(atom) {}
    unsigned get_id() const override { return m_atom->get_id(); }
    ZSYM get_basic_type() const override { return dsym_enum_to_symbol<CDB_ATOM_BASIC_TYPE>(m_atom->get_basic_type()); }
    ZSYM get_atom_type() const override { return dsym_enum_to_symbol<CDB_ATOM_TYPE>(m_atom->get_atom_type()); }
    const CDB_ATOM_NODE* get_atom() const override { return m_atom; }
    bool get_enum_data(CGA_ENUM_DATA_ENUM id, int* value) const override
    {
        // The interface fills a generic enum holder, and the integer is copied out only on
        // success, so a default the caller put in *value survives a failure.
        ZTL_ENUM_BASE holder;
        if (!cga_current_interface()->get_enum_data(m_atom, id, &holder))
            return false;
        *value = holder.get_int_value();
        return true;
    }
    bool get_bool_data(CGA_BOOL_DATA_ENUM id, bool* value) const override
    {
        return cga_current_interface()->get_bool_data(m_atom, id, value);
    }
    bool get_int_data(CGA_INT_DATA_ENUM id, int* value) const override
    {
        return cga_current_interface()->get_int_data(m_atom, id, value);
    }
    ITERM_PTR get_iterm(ZSYM port, uint16_t index) const override
    {
        // The result is empty in two cases: the symbol names no input port type, or the atom has
        // no such terminal at that index.
        const std::optional<DB_INPUT_PORT_TYPE> kind = dsym_symbol_to_enum<DB_INPUT_PORT_TYPE>(port);
        const CDB_ATOM_ITERM* term = kind ? m_atom->get_input_term_by_type(*kind, index) : nullptr;
        return term ? ITERM_PTR(new l_iterm(term), true) : ITERM_PTR();
    }
    U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ITERATOR<ITERM_PTR>> get_iterms() const override
    {
        return U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ITERATOR<ITERM_PTR>>(new l_iterm_iterator(m_atom), true);
    }

private:
    const CDB_ATOM_NODE* m_atom;
};

const CDB_ATOM_NODE* l_atom(CDB_ATOM_NETLIST* netlist, unsigned atom_id)
{
    return netlist ? netlist->get_atom_by_id(atom_id) : nullptr;
}

} // namespace

namespace U2B2_NETLIST {

// Same lookup and same wrapper as CDB_NETLIST::get_node; only the interface type of the returned
// pointer differs. An unknown id or a null netlist gives an empty pointer.
U2B2_AUTO_PTR<ATOM_NODE_ABSTRACTION> CDB_ATOM_NETLIST_VIEW::get_node(unsigned atom_id) const
{
    const CDB_ATOM_NODE* atom = l_atom(m_netlist, atom_id);
    return atom ? U2B2_AUTO_PTR<ATOM_NODE_ABSTRACTION>(new l_node(atom), true) : U2B2_AUTO_PTR<ATOM_NODE_ABSTRACTION>();
}

U2B2_AUTO_PTR<NODE> CDB_NETLIST::get_node(unsigned atom_id) const
{
    const CDB_ATOM_NODE* atom = l_atom(m_netlist, atom_id);
    return atom ? U2B2_AUTO_PTR<NODE>(new l_node(atom), true) : U2B2_AUTO_PTR<NODE>();
}

// An atom without a placement gives a default-constructed symbol, so callers need not look up the
// placement first.
ZSYM CDB_NETLIST::get_location_group_symbol(unsigned atom_id, bool placed) const
{
    (void)placed;
    const u2b2_detail::atom_placement* p = u2b2_detail::find_atom_placement(atom_id);
    return p ? p->group : ZSYM();
}

// Without a placement the result is a default-constructed location. A placement whose location was
// left unset passes on its initial 0xFFFFFFFF.
DBCM_LOCATION CDB_NETLIST::get_location(unsigned atom_id, bool placed) const
{
    (void)placed;
    const u2b2_detail::atom_placement* p = u2b2_detail::find_atom_placement(atom_id);
    return p ? DBCM_LOCATION{p->location} : DBCM_LOCATION{};
}

} // namespace U2B2_NETLIST
