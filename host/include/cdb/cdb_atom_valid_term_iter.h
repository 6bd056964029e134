// Walks over an atom's terminal tables that skip empty slots (header code, compiled into the
// libraries that use it). Constructed from an atom, an iterator stands on the first non-empty slot
// of the table (input terms for CDB_ATOM_VALID_ITERM_ITER, output terms for
// CDB_ATOM_VALID_OTERM_ITER), in table order; operator++ steps to the next non-empty slot and
// stops at the end of the table, where valid() is false and the term is null.
//
// Assumes: the atom's terminal table does not change during the walk.
#pragma once

#include <cdb/cdb_atom_node.h>

#include <cstddef>
#include <vector>

template <typename TERM>
class CDB_ATOM_VALID_TERM_ITER_BASE {
public:
    bool valid() const { return m_index < m_terms->size(); }
    explicit operator bool() const { return valid(); }
    TERM* operator*() const { return valid() ? (*m_terms)[m_index] : nullptr; }
    TERM* operator->() const { return **this; }
    CDB_ATOM_VALID_TERM_ITER_BASE& operator++()
    {
        if (valid())
            ++m_index;
        skip_empty();
        return *this;
    }

protected:
    explicit CDB_ATOM_VALID_TERM_ITER_BASE(const std::vector<TERM*>& terms) : m_terms(&terms) { skip_empty(); }

private:
    void skip_empty()
    {
        while (valid() && (*m_terms)[m_index] == nullptr)
            ++m_index;
    }

    const std::vector<TERM*>* m_terms;
    size_t m_index = 0;
};

class CDB_ATOM_VALID_ITERM_ITER : public CDB_ATOM_VALID_TERM_ITER_BASE<CDB_ATOM_ITERM> {
public:
    explicit CDB_ATOM_VALID_ITERM_ITER(const CDB_ATOM_NODE* atom) : CDB_ATOM_VALID_TERM_ITER_BASE(atom->iterms()) {}
};

class CDB_ATOM_VALID_OTERM_ITER : public CDB_ATOM_VALID_TERM_ITER_BASE<CDB_ATOM_OTERM> {
public:
    explicit CDB_ATOM_VALID_OTERM_ITER(const CDB_ATOM_NODE* atom) : CDB_ATOM_VALID_TERM_ITER_BASE(atom->oterms()) {}
};
