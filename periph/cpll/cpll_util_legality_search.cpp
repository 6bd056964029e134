// The bounded path search of the legality checks.
#include "cpll_util_legality_search.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace CPLL_PATH_SEARCH {

namespace {

// Breadth first from start through next_atoms, each atom reached once: answers the atoms in the
// order reached, with index giving each atom's place there; reached(i, next, next_index) is told
// the next atoms of the i-th atom, as atoms and as places.
template <typename REACHED>
ATOMS l_reach(CDB_ATOM_NODE* start, const NEXT& next_atoms, std::unordered_map<CDB_ATOM_NODE*, size_t>& index,
              REACHED reached)
{
    ATOMS queue;
    const auto add = [&](CDB_ATOM_NODE* atom) {
        const auto [it, added] = index.emplace(atom, queue.size());
        if (added)
            queue.push_back(atom);
        return it->second;
    };
    add(start);
    for (size_t q = 0; q < queue.size(); ++q) {
        ATOMS next = next_atoms(queue[q]);
        std::vector<size_t> next_index;
        next_index.reserve(next.size());
        for (CDB_ATOM_NODE* n : next)
            next_index.push_back(add(n));
        reached(q, std::move(next), std::move(next_index));
    }
    return queue;
}

// Marks the atoms that lie on a loop: those whose strongly connected component has more than one
// atom (an atom leading to itself only is barred by itself, wherever it is entered from).
// Tarjan's algorithm, without recursion.
void l_mark_loops(std::vector<SEARCH_PATH::ATOM>& atoms)
{
    constexpr size_t k_unseen = SIZE_MAX;
    std::vector<size_t> order(atoms.size(), k_unseen), low(atoms.size(), 0);
    std::vector<bool> on_stack(atoms.size(), false);
    std::vector<size_t> stack;
    std::vector<std::pair<size_t, size_t>> walk;   // (atom, next edge to look at)
    size_t counter = 0;
    for (size_t root = 0; root < atoms.size(); ++root) {
        if (order[root] != k_unseen)
            continue;
        walk.emplace_back(root, 0);
        while (!walk.empty()) {
            const size_t v = walk.back().first;
            const size_t edge = walk.back().second;
            if (edge == 0 && order[v] == k_unseen) {
                order[v] = low[v] = counter++;
                stack.push_back(v);
                on_stack[v] = true;
            }
            if (edge < atoms[v].next_index.size()) {
                ++walk.back().second;
                const size_t w = atoms[v].next_index[edge];
                if (order[w] == k_unseen)
                    walk.emplace_back(w, 0);
                else if (on_stack[w])
                    low[v] = std::min(low[v], order[w]);
                continue;
            }
            walk.pop_back();
            if (!walk.empty())
                low[walk.back().first] = std::min(low[walk.back().first], low[v]);
            if (low[v] != order[v])
                continue;
            size_t first = stack.size();
            do
                --first;
            while (stack[first] != v);
            const bool loop = stack.size() - first > 1;
            for (size_t k = first; k < stack.size(); ++k) {
                atoms[stack[k]].on_loop = loop;
                on_stack[stack[k]] = false;
            }
            stack.resize(first);
        }
    }
}

} // namespace

SEARCH_PATH::SEARCH_PATH(CDB_ATOM_NODE* start, NEXT next_atoms, TEST counted, unsigned enough, const ATOMS& found)
    : m_next_atoms(std::move(next_atoms)), m_counted_test(std::move(counted)), m_enough(std::max(enough, 1u)),
      m_found(found)
{
    if (m_enough == 1)
        return;
    // The atoms come in the order reached, one call each: the i-th call is for the i-th atom.
    l_reach(start, m_next_atoms, m_index, [&](size_t, ATOMS&& next, std::vector<size_t>&& next_index) {
        ATOM& atom = m_atoms.emplace_back();
        atom.next = std::move(next);
        atom.next_index = std::move(next_index);
    });
    l_mark_loops(m_atoms);
}

void SEARCH_PATH::push_back(CDB_ATOM_NODE* atom)
{
    const bool counted = m_counted_test(atom);
    m_path.push_back({atom, counted});
    if (counted)
        m_counted.push_back(atom);
}

void SEARCH_PATH::pop_back()
{
    const ENTRY entry = m_path.back();
    m_path.pop_back();
    if (entry.counted)
        m_counted.pop_back();
    if (!m_found.empty())
        return;
    const auto it = m_index.find(entry.atom);
    if (it != m_index.end() && !m_atoms[it->second].on_loop)
        m_atoms[it->second].found_nothing_with = std::max(m_atoms[it->second].found_nothing_with, key(m_counted.size()));
}

const ATOMS& SEARCH_PATH::next_of_last()
{
    static const ATOMS s_none;
    const ENTRY& last = m_path.back();
    auto it = m_index.find(last.atom);
    if (it == m_index.end()) {
        ATOMS next = m_next_atoms(last.atom);
        if (next.empty())
            return s_none;
        it = m_index.emplace(last.atom, m_atoms.size()).first;
        m_atoms.emplace_back().next = std::move(next);
    }
    const ATOM& atom = m_atoms[it->second];
    const size_t before = m_counted.size() - (last.counted ? 1 : 0);
    return atom.found_nothing_with >= key(before) ? s_none : atom.next;
}

void insert_counted_front(const SEARCH_PATH& path, ATOMS& found)
{
    found.insert(found.begin(), path.counted().begin(), path.counted().end());
}

void append_counted(const SEARCH_PATH& path, ATOMS& found)
{
    found.insert(found.end(), path.counted().begin(), path.counted().end());
}

ATOMS reachable(CDB_ATOM_NODE* start, const NEXT& next_atoms)
{
    std::unordered_map<CDB_ATOM_NODE*, size_t> index;
    return l_reach(start, next_atoms, index, [](size_t, ATOMS&&, std::vector<size_t>&&) {});
}

} // namespace CPLL_PATH_SEARCH
