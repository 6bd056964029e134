// The configuration run's view of the atom netlist. Nodes, terminals and iterators are handed
// out through U2B2_AUTO_PTR: {object, owned flag}; an owned object is deleted with the pointer.
//
// The view answers for atoms anywhere in the design (ids of the top netlist's design). An atom's
// placement (its location group, a symbol of namespace 12, and its location) and its block-level
// instance path are what the placement left for the configuration run (sim::set_atom_placement).
#pragma once

#include <cdb/db_port_type.h>
#include <cga/cga_data_enums.h>
#include <dbcm/dbcm_device.h>
#include <zsym/zsym.h>

#include <cstdint>
#include <utility>

class CDB_ATOM_ITERM;
class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;

namespace U2B2_NETLIST {

template <typename T>
class U2B2_AUTO_PTR {
public:
    U2B2_AUTO_PTR() = default;
    U2B2_AUTO_PTR(T* object, bool owned) : m_object(object), m_owned(owned) {}
    U2B2_AUTO_PTR(U2B2_AUTO_PTR&& other) noexcept : m_object(other.m_object), m_owned(other.m_owned)
    {
        other.m_object = nullptr;
        other.m_owned = false;
    }
    U2B2_AUTO_PTR& operator=(U2B2_AUTO_PTR&& other) noexcept
    {
        if (this != &other) {
            reset();
            std::swap(m_object, other.m_object);
            std::swap(m_owned, other.m_owned);
        }
        return *this;
    }
    U2B2_AUTO_PTR(const U2B2_AUTO_PTR&) = delete;
    U2B2_AUTO_PTR& operator=(const U2B2_AUTO_PTR&) = delete;
    ~U2B2_AUTO_PTR() { reset(); }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    bool is_owned() const { return m_owned; }
    void reset()
    {
        if (m_owned && m_object != nullptr)
            delete m_object;
        m_object = nullptr;
        m_owned = false;
    }

private:
    T* m_object = nullptr;
    bool m_owned = false;
};

// An input terminal of a node.
class ITERM {
public:
    virtual ~ITERM() = default;
    virtual ZSYM get_port_symbol() const = 0;             // namespace 8
    virtual DB_INPUT_PORT_TYPE get_port_type() const = 0;
    virtual uint16_t get_port_index() const = 0;
    // Driven, or tied to a constant (CDB_ATOM_ITERM::is_connected(false)).
    virtual bool is_connected() const = 0;
    // The terminal's inversion flag (sim::set_iterm_inverted).
    virtual bool is_inverted() const = 0;
    virtual const CDB_ATOM_ITERM* get_cdb_iterm() const = 0;
};

// A walk over items: valid() until past the last one.
template <typename ITEM>
class ITERATOR {
public:
    virtual ~ITERATOR() = default;
    virtual bool valid() const = 0;
    // The current item; only while valid().
    virtual ITEM get() const = 0;
    virtual void next() = 0;
};

// A node of the netlist: an atom.
class NODE {
public:
    virtual ~NODE() = default;
    virtual unsigned get_id() const = 0;
    virtual ZSYM get_basic_type() const = 0;               // namespace 11
    virtual ZSYM get_atom_type() const = 0;                // namespace 10
    virtual const CDB_ATOM_NODE* get_atom() const = 0;
    // Parameter reads by field id: false, leaving value as it was, when the atom has none.
    virtual bool get_enum_data(CGA_ENUM_DATA_ENUM id, int* value) const = 0;
    virtual bool get_bool_data(CGA_BOOL_DATA_ENUM id, bool* value) const = 0;
    virtual bool get_int_data(CGA_INT_DATA_ENUM id, int* value) const = 0;
    // The input terminal of that port symbol (namespace 8) and index; null when the atom has none.
    virtual U2B2_AUTO_PTR<ITERM> get_iterm(ZSYM port, uint16_t index) const = 0;
    // Every input terminal of the atom, in the atom's order.
    virtual U2B2_AUTO_PTR<ITERATOR<U2B2_AUTO_PTR<ITERM>>> get_iterms() const = 0;
};

// The node of an atom as the atom netlist abstraction hands it out.
class ATOM_NODE_ABSTRACTION : public NODE {};

// The read-only view of the atom netlist: nodes by atom id.
class ATOM_NETLIST_ABSTRACTION {
public:
    virtual ~ATOM_NETLIST_ABSTRACTION() = default;
    // The atom's node, owned by the pointer; null (unowned) for an id of no atom.
    virtual U2B2_AUTO_PTR<ATOM_NODE_ABSTRACTION> get_node(unsigned atom_id) const = 0;
};

// The netlist bridge: nodes by atom id and where the atoms were placed.
class NETLIST {
public:
    virtual ~NETLIST() = default;
    // The atom's node, owned by the pointer; null (unowned) for an id of no atom.
    virtual U2B2_AUTO_PTR<NODE> get_node(unsigned atom_id) const = 0;
    // The atom's location group (namespace 12); the null symbol for an unplaced atom. The flag
    // asks for the placed location rather than a location constraint; both are the placement.
    virtual ZSYM get_location_group_symbol(unsigned atom_id, bool placed = true) const = 0;
    // The atom's location; an invalid location for an unplaced atom.
    virtual DBCM_LOCATION get_location(unsigned atom_id, bool placed = true) const = 0;
    virtual const ATOM_NETLIST_ABSTRACTION* get_atom_netlist() const = 0;
    virtual CDB_ATOM_NETLIST* get_cdb_netlist() const = 0;
};

// The host's views of an atom netlist and its design (every level of hierarchy).
class CDB_ATOM_NETLIST_VIEW : public ATOM_NETLIST_ABSTRACTION {
public:
    explicit CDB_ATOM_NETLIST_VIEW(CDB_ATOM_NETLIST* netlist) : m_netlist(netlist) {}
    U2B2_AUTO_PTR<ATOM_NODE_ABSTRACTION> get_node(unsigned atom_id) const override;

private:
    CDB_ATOM_NETLIST* m_netlist;
};

class CDB_NETLIST : public NETLIST {
public:
    explicit CDB_NETLIST(CDB_ATOM_NETLIST* netlist) : m_netlist(netlist), m_view(netlist) {}
    U2B2_AUTO_PTR<NODE> get_node(unsigned atom_id) const override;
    ZSYM get_location_group_symbol(unsigned atom_id, bool placed = true) const override;
    DBCM_LOCATION get_location(unsigned atom_id, bool placed = true) const override;
    const ATOM_NETLIST_ABSTRACTION* get_atom_netlist() const override { return &m_view; }
    CDB_ATOM_NETLIST* get_cdb_netlist() const override { return m_netlist; }

private:
    CDB_ATOM_NETLIST* m_netlist;
    CDB_ATOM_NETLIST_VIEW m_view;
};

} // namespace U2B2_NETLIST
