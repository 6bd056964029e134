// The fan-out iterator: header code, compiled into every library that walks fan-out.
//
// CDB_ATOM_FANOUT_ITERATOR<false> walks the input terminals an output terminal drives, in raw
// fan-out order (the order of connection). The host is always asked for the raw list
// (CDB_TRAVERSE_RAW); the iterator handles the hierarchy itself. Where a terminal is a hierarchy
// boundary (cdb_hier_get_equivalent_oterm, cdb/cdb_atom_term.h) whose joined output terminal has
// fan-out, modes 1 and 2 walk that fan-out in its place, recursively and depth first, and go on
// after the boundary terminal:
//
//   mode  yields
//   0     the terminals of the raw list that are not hidden (boundary terminals included)
//   1     the terminals across the hierarchy that are neither hidden nor boundary terminals
//   2     as 1, and each boundary terminal that is not hidden, after its inner fan-out
//   3     every terminal of the raw list
//
// Outside mode 3 a hidden starting output terminal yields nothing; the joined output terminals
// entered at boundaries are not tested, and a hidden boundary terminal is still entered.
//
// A value type like the atom iterator; the end is the position without terminal. The netlist
// must not change under a running iterator.
//
// Checks (internal errors under the library's host_header_error_tag(), source
// "h/cdb_atom_oterm_sys"): "m_current.it != m_current.oterm->end_raw_iterm_fanout()" when a
// boundary's joined terminal, entered because it has fan-out, shows none, or when a saved
// position climbed back to holds no terminal. Neither happens on a netlist left unchanged.
#pragma once

#include <cdb/cdb_atom_term.h>
#include <cdb/cdb_traverse.h>
#include <gen/host_header_tag.h>
#include <msg/msg_internal_error.h>

#include <cstddef>
#include <iterator>
#include <vector>

template <bool IS_CONST>
class CDB_ATOM_FANOUT_ITERATOR;

template <>
class CDB_ATOM_FANOUT_ITERATOR<false> {
public:
    // A forward iterator whose reference is the terminal pointer itself (it is read off the
    // netlist, which holds no slot for it); C++17 algorithms see an input iterator.
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = CDB_ATOM_ITERM*;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = CDB_ATOM_ITERM*;

    // A position: an input terminal (none at the end of a fan-out list) and the output terminal
    // whose list it is in.
    struct RANGE {
        CDB_ATOM_ITERM* it = nullptr;
        CDB_ATOM_OTERM* oterm = nullptr;
    };

    // The end position.
    CDB_ATOM_FANOUT_ITERATOR() = default;

    // Stands on the first terminal to yield, or at the end.
    CDB_ATOM_FANOUT_ITERATOR(CDB_ATOM_OTERM* oterm, CDB_TRAVERSE mode)
        : m_mode(mode), m_include_hidden(false)
    {
        m_current.oterm = oterm;
        if (m_mode != CDB_TRAVERSE_RAW && oterm->is_hidden())
            return;
        m_current.it = oterm->get_first_fanout(CDB_TRAVERSE_RAW);
        validate();
    }

    reference operator*() const { return m_current.it; }

    CDB_ATOM_FANOUT_ITERATOR& operator++()
    {
        m_current.it = m_current.it->get_next_fanout(CDB_TRAVERSE_RAW);
        validate();
        return *this;
    }

    CDB_ATOM_FANOUT_ITERATOR operator++(int)
    {
        CDB_ATOM_FANOUT_ITERATOR before = *this;
        ++*this;
        return before;
    }

    friend bool operator==(const CDB_ATOM_FANOUT_ITERATOR& a, const CDB_ATOM_FANOUT_ITERATOR& b)
    {
        return a.m_current.it == b.m_current.it;
    }

    bool at_end() const { return m_current.it == nullptr; }

    // The descend step, then moves on until the iterator stands on a terminal it may yield, or at
    // the end.
    void validate()
    {
        descend();
        for (;;) {
            CDB_ATOM_ITERM* term = m_current.it;
            if (term == nullptr)
                return;
            if (m_mode == CDB_TRAVERSE_RAW)
                return;
            if (!term->is_hidden() || m_include_hidden) {
                if (m_mode != CDB_TRAVERSE_HIERARCHY)
                    return;
                if (cdb_hier_get_equivalent_oterm(term) == nullptr)
                    return;
            }
            m_current.it = term->get_next_fanout(CDB_TRAVERSE_RAW);
            descend();
        }
    }

protected:
    // At the end of an inner fan-out list, climb back to the boundary terminal it stands for;
    // otherwise enter the fan-out behind boundary terminals, as deep as their first sinks lead.
    // Nothing in modes 0 and 3.
    void descend()
    {
        if (m_mode == CDB_TRAVERSE_NETLIST || m_mode == CDB_TRAVERSE_RAW)
            return;
        if (m_current.it == nullptr) {
            if (!m_stack.empty()) {
                m_current = m_stack.back();
                m_stack.pop_back();
                if (m_current.it == m_current.oterm->end_raw_iterm_fanout())
                    error(__LINE__);
            }
            return;
        }
        for (;;) {
            CDB_ATOM_OTERM* equivalent = cdb_hier_get_equivalent_oterm(m_current.it);
            if (equivalent == nullptr || equivalent->get_first_fanout(CDB_TRAVERSE_RAW) == nullptr)
                return;
            m_stack.push_back(m_current);
            m_current.it = equivalent->get_first_fanout(CDB_TRAVERSE_RAW);
            m_current.oterm = equivalent;
            if (m_current.it == m_current.oterm->end_raw_iterm_fanout())
                error(__LINE__);
        }
    }

    [[noreturn]] static void error(int line)
    {
        MSG_INTERNAL_ERROR::report("m_current.it != m_current.oterm->end_raw_iterm_fanout()", host_header_error_tag(),
                                   "h/cdb_atom_oterm_sys", line);
    }

    RANGE m_current;
    std::vector<RANGE> m_stack;   // the boundary terminals gone through, innermost last
    CDB_TRAVERSE m_mode = CDB_TRAVERSE_HIERARCHY;
    bool m_include_hidden = false;
};
