// The atom iterator: header code, compiled into every library that walks a netlist.
//
// CDB_ATOM_ITERATOR<false> walks the atoms of a netlist, and in modes 1 and 2 the atoms of the
// child netlists below its blackboxes, depth first, each netlist in list order:
//
//   mode  descends  yields
//   0     no        the netlist's atoms, hidden ones left out (blackboxes and port atoms included)
//   1     yes       every atom that is not hidden, except blackboxes whose child netlist holds
//                   atoms (their atoms stand for them) and port atoms of child netlists
//   2     yes       every atom that is not hidden; a blackbox whose child netlist holds atoms
//                   comes after the atoms of its child netlist
//   3     no        every entry of the netlist's list, hidden atoms included
//
// Which list: the primary one, unless the iterator was made with the alternative-list flag and
// the netlist (each netlist entered, separately) is not modifiable. A child netlist is entered
// when it exists, holds atoms and its chosen list is not empty; the blackbox's hidden mark does
// not matter for that.
//
// An iterator is a value: a copy has its own stack of saved positions and walks on by itself.
// Two iterators are equal when they stand on the same list entry. Adding atoms to any netlist of
// the design keeps every iterator valid (they are appended, and visited when the walk has not
// passed them yet); deleting the atom an iterator stands on, or a blackbox it has descended from,
// leaves it invalid.
//
// Checks (internal errors under the library's host_header_error_tag(), source
// "h/cdb_atom_netlist_sys"): the texts of the checks below. They hold for every netlist that is
// not changed under a running iterator in one of the ways above; "atom" is also what a netlist
// made unmodifiable under an iterator of the alternative list gives when the walk reaches the
// end of the list it was walking.
#pragma once

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_traverse.h>
#include <gen/host_header_tag.h>
#include <msg/msg_internal_error.h>

#include <boost/range/iterator_range.hpp>

#include <cstddef>
#include <iterator>
#include <vector>

template <bool IS_CONST>
class CDB_ATOM_ITERATOR;

template <>
class CDB_ATOM_ITERATOR<false> {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = CDB_ATOM_NODE*;
    using difference_type = std::ptrdiff_t;
    using pointer = CDB_ATOM_NODE* const*;
    using reference = CDB_ATOM_NODE* const&;

    // A position: an entry of an atom list (its end sentinel once past the last atom) and the
    // netlist whose list it is.
    struct RANGE {
        CDB_ATOM_LIST_ENTRY* it = nullptr;
        CDB_ATOM_NETLIST* netlist = nullptr;
    };

    CDB_ATOM_ITERATOR() = default;

    // Stands on the first atom to yield, or at the end.
    CDB_ATOM_ITERATOR(CDB_ATOM_NETLIST* netlist, CDB_TRAVERSE mode, bool alternative_list)
        : m_mode(mode), m_alternative_list(alternative_list), m_include_hidden(false)
    {
        m_current.netlist = netlist;
        m_current.it = get_atom_iterator_begin(netlist);
        validate();
    }

    // The end position of a walk over netlist made with that flag (false: the primary list's end).
    static CDB_ATOM_ITERATOR end(CDB_ATOM_NETLIST* netlist, bool alternative_list = false)
    {
        CDB_ATOM_ITERATOR end_position;
        end_position.m_alternative_list = alternative_list;
        end_position.m_current.netlist = netlist;
        end_position.m_current.it = end_position.get_atom_iterator_end(netlist);
        return end_position;
    }

    reference operator*() const { return m_current.it->atom(); }

    CDB_ATOM_ITERATOR& operator++()
    {
        m_current.it = m_current.it->next();
        validate();
        return *this;
    }

    CDB_ATOM_ITERATOR operator++(int)
    {
        CDB_ATOM_ITERATOR before = *this;
        ++*this;
        return before;
    }

    friend bool operator==(const CDB_ATOM_ITERATOR& a, const CDB_ATOM_ITERATOR& b)
    {
        return a.m_current.it == b.m_current.it;
    }

    // Past the last atom of the netlist the walk began with.
    bool at_end() const { return m_stack.empty() && m_current.it == get_atom_iterator_end(m_current.netlist); }

    // One hierarchy step at the current position: descend into the child netlists of the
    // blackbox there, as deep as their first atoms lead; or, at the end of a child netlist's
    // list, climb back to the blackbox it belongs to. Nothing in modes 0 and 3.
    void traverse()
    {
        if (m_mode == CDB_TRAVERSE_NETLIST || m_mode == CDB_TRAVERSE_RAW)
            return;
        if (m_current.it != get_atom_iterator_end(m_current.netlist)) {
            CDB_ATOM_NODE* atom = m_current.it->atom();
            if (atom == nullptr)
                error("atom", __LINE__);
            while (atom->is_blackbox()) {
                CDB_ATOM_NETLIST* child = atom->as_blackbox()->get_child_netlist();
                if (child == nullptr || child->get_atom_count() == 0)
                    break;
                CDB_ATOM_LIST_ENTRY* first = get_atom_iterator_begin(child);
                if (first == get_atom_iterator_end(child))
                    break;
                m_stack.push_back(m_current);
                m_current.it = first;
                m_current.netlist = child;
                atom = first->atom();
                if (atom == nullptr)
                    error("atom", __LINE__);
            }
        } else if (!m_stack.empty()) {
            if (m_current.it != get_atom_iterator_end(m_current.netlist))
                error("m_current.it == get_atom_iterator_end(m_current.netlist)", __LINE__);
            if (m_stack.empty())
                error("!m_stack.empty()", __LINE__);
            m_current = m_stack.back();
            m_stack.pop_back();
            if (m_current.it == get_atom_iterator_end(m_current.netlist))
                error("m_current.it != get_atom_iterator_end(m_current.netlist)", __LINE__);
        }
    }

    // traverse(), then moves on until the iterator stands on an atom it may yield, or at the end.
    void validate()
    {
        traverse();
        for (;;) {
            if (m_mode == CDB_TRAVERSE_RAW)
                return;
            if (m_current.it == get_atom_iterator_end(m_current.netlist) && m_stack.empty())
                return;
            const CDB_ATOM_NODE* atom = m_current.it->atom();
            if (atom == nullptr)
                error("atom", __LINE__);
            if (!atom->is_hidden() || m_include_hidden) {
                if (m_mode != CDB_TRAVERSE_HIERARCHY)
                    return;
                if (atom->is_blackbox()) {
                    const CDB_ATOM_NETLIST* child = atom->as_blackbox()->get_child_netlist();
                    if (child == nullptr || child->get_atom_count() == 0)
                        return;
                } else if (!atom->is_port() || m_stack.empty()) {
                    return;
                }
            }
            m_current.it = m_current.it->next();
            if (m_mode != CDB_TRAVERSE_NETLIST)
                traverse();
        }
    }

protected:
    bool uses_alternative_list(const CDB_ATOM_NETLIST* netlist) const
    {
        return m_alternative_list && !netlist->is_modifiable();
    }
    CDB_ATOM_LIST_ENTRY* get_atom_iterator_begin(CDB_ATOM_NETLIST* netlist) const
    {
        return netlist->get_atom_list(uses_alternative_list(netlist)).begin();
    }
    CDB_ATOM_LIST_ENTRY* get_atom_iterator_end(CDB_ATOM_NETLIST* netlist) const
    {
        return netlist->get_atom_list(uses_alternative_list(netlist)).end();
    }
    [[noreturn]] static void error(const char* text, int line)
    {
        MSG_INTERNAL_ERROR::report(text, host_header_error_tag(), "h/cdb_atom_netlist_sys", line);
    }

    RANGE m_current;
    std::vector<RANGE> m_stack;   // the positions of the blackboxes descended from, innermost last
    CDB_TRAVERSE m_mode = CDB_TRAVERSE_HIERARCHY;
    bool m_alternative_list = false;
    bool m_include_hidden = false;
};

inline boost::iterator_range<CDB_ATOM_ITERATOR<false>> CDB_ATOM_NETLIST::nodes(CDB_TRAVERSE mode)
{
    return {CDB_ATOM_ITERATOR<false>(this, mode, false), CDB_ATOM_ITERATOR<false>::end(this)};
}
