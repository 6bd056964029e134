// The atom lists of a netlist: intrusive doubly linked lists with a sentinel. Every atom carries
// its own entry, so adding atoms moves nothing, and a position (an entry) stays valid while other
// atoms are added or removed. A list entry holds a pointer to its atom; the sentinel's is null.
// Lists change only through the netlist's edits (cdb/cdb_atom_netlist_edit.h).
#pragma once

#include <cstddef>

class CDB_ATOM_NODE;
class CDB_ATOM_LIST;
struct CDB_ATOM_EDIT_ACCESS;

class CDB_ATOM_LIST_ENTRY {
public:
    explicit CDB_ATOM_LIST_ENTRY(CDB_ATOM_NODE* atom) : m_atom(atom) {}
    CDB_ATOM_LIST_ENTRY(const CDB_ATOM_LIST_ENTRY&) = delete;
    CDB_ATOM_LIST_ENTRY& operator=(const CDB_ATOM_LIST_ENTRY&) = delete;

    CDB_ATOM_LIST_ENTRY* next() const { return m_next; }
    CDB_ATOM_LIST_ENTRY* prev() const { return m_prev; }
    // A reference, so that an atom iterator can hand out a reference that outlives it.
    CDB_ATOM_NODE* const& atom() const { return m_atom; }
    bool is_linked() const { return m_next != this; }

private:
    friend class CDB_ATOM_LIST;
    CDB_ATOM_LIST_ENTRY* m_prev = this;
    CDB_ATOM_LIST_ENTRY* m_next = this;
    CDB_ATOM_NODE* m_atom;
};

class CDB_ATOM_LIST {
public:
    CDB_ATOM_LIST() = default;
    CDB_ATOM_LIST(const CDB_ATOM_LIST&) = delete;
    CDB_ATOM_LIST& operator=(const CDB_ATOM_LIST&) = delete;

    CDB_ATOM_LIST_ENTRY* begin() { return m_sentinel.m_next; }
    CDB_ATOM_LIST_ENTRY* end() { return &m_sentinel; }
    const CDB_ATOM_LIST_ENTRY* begin() const { return m_sentinel.m_next; }
    const CDB_ATOM_LIST_ENTRY* end() const { return &m_sentinel; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

private:
    friend struct CDB_ATOM_EDIT_ACCESS;

    // entry must not be in a list.
    void push_back(CDB_ATOM_LIST_ENTRY* entry)
    {
        entry->m_prev = m_sentinel.m_prev;
        entry->m_next = &m_sentinel;
        m_sentinel.m_prev->m_next = entry;
        m_sentinel.m_prev = entry;
        ++m_size;
    }
    // entry must be in this list.
    void remove(CDB_ATOM_LIST_ENTRY* entry)
    {
        entry->m_prev->m_next = entry->m_next;
        entry->m_next->m_prev = entry->m_prev;
        entry->m_prev = entry->m_next = entry;
        --m_size;
    }

    CDB_ATOM_LIST_ENTRY m_sentinel{nullptr};
    size_t m_size = 0;
};
