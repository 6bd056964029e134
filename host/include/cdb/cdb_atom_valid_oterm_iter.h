// The output terminals of an atom that are there: the iterator walks the atom's terminal slots in
// order and skips the empty ones, stopping at the next terminal or at the end. Compiled into the
// calling library (header code of the host).
//
// CDB_ATOM_VALID_OTERM_ITER it(atom), end;  for (; it != end; ++it) use(*it);
// A null atom has no terminals. The atom's terminal list must not change while the walk runs.
#pragma once

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>

#include <cstddef>
#include <vector>

class CDB_ATOM_VALID_OTERM_ITER {
public:
    // The end of every walk.
    CDB_ATOM_VALID_OTERM_ITER() = default;
    // The first terminal of the atom (the end when it has none).
    explicit CDB_ATOM_VALID_OTERM_ITER(const CDB_ATOM_NODE* atom)
        : m_slots(atom != nullptr ? &atom->oterms() : nullptr)
    {
        skip_empty();
    }

    CDB_ATOM_OTERM* operator*() const { return (*m_slots)[m_pos]; }
    CDB_ATOM_VALID_OTERM_ITER& operator++()
    {
        ++m_pos;
        skip_empty();
        return *this;
    }
    bool at_end() const { return m_slots == nullptr; }
    friend bool operator==(const CDB_ATOM_VALID_OTERM_ITER& a, const CDB_ATOM_VALID_OTERM_ITER& b)
    {
        return a.m_slots == b.m_slots && (a.m_slots == nullptr || a.m_pos == b.m_pos);
    }

private:
    // Moves to the next slot that holds a terminal; past the last one the iterator is the end.
    void skip_empty()
    {
        if (m_slots == nullptr)
            return;
        while (m_pos < m_slots->size() && (*m_slots)[m_pos] == nullptr)
            ++m_pos;
        if (m_pos == m_slots->size()) {
            m_slots = nullptr;
            m_pos = 0;
        }
    }

    const std::vector<CDB_ATOM_OTERM*>* m_slots = nullptr;
    size_t m_pos = 0;
};
