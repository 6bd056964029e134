// The upstream and downstream searches of the legality checks (the netlist checks of I/O PLLs
// and the atom-legality plug-in's connectivity rules), bounded.
//
// The checks walk the host's simple-path search (ZGL::DETAIL::backtrack_traverse_recurse) from one
// atom through clock pass-through atoms, logic cells or PLL inputs. A search that stops expanding
// once its found list holds something still walks every simple path on a legal design, where it
// finds nothing: 2^n of them through n reconvergent stages. search() gives the same found list in
// time linear in the connections of the network it can reach, by remembering where a walk found
// nothing:
//
// - Before anything is found, the next atoms of an atom depend on the atom alone. What the walk
//   below an atom can find then depends on the atom, on how many counted atoms (those the check's
//   visit looks for along its paths) the path holds before it, and on the atoms already on the
//   path, which the walk may not enter again.
// - When one counted atom on a path is enough for the visit to find something, a walk below an
//   atom that found nothing entered no counted atom; entered again later with no counted atom
//   before it, it finds nothing either. Were a counted atom reachable from it by a path that the
//   atoms on the first path barred, the last of those atoms on that path would have reached the
//   counted atom itself while its walk went on, before the atom was entered again: a find. So
//   every atom is remembered, on clock loops or not, and each is walked below once.
// - When a visit needs several counted atoms, the atoms on the path may bar a walk that would
//   have found something with more counted atoms before it. The atoms on the path all lead to
//   the atom; unless it lies on a loop of the network none of the atoms it leads to leads back to
//   it, so the walk below it is the same wherever it is entered from: it finds nothing when
//   entered again with as many counted atoms before it, or fewer. Atoms on a loop (a strongly
//   connected component of more than one atom) are walked afresh on each path: which simple paths
//   pass through a loop cannot be told without walking them, and clock loops are a few atoms. So
//   each atom outside loops is walked once per count of counted atoms before it.
// - An atom the search skips becomes the end of its path, where the visit finds nothing too. The
//   walk takes paths in the same order as the unbounded one, leaving out only walks that find
//   nothing, and so finds the same atoms in the same order, the same number of times.
//
// A search that never stops expanding walks every simple path and its found list can grow with
// them; where a check reads that list as a set of the atoms its paths hold, the set is every atom
// reachable from the start, which reachable() gives in one walk.
//
// Assumes: next atoms are the same for an atom each time they are asked (the netlist does not
//          change during a search); visits only add to the found list, and while it is empty a
//          visit adds something exactly when the path holds at least `enough` counted atoms.
// Checks:  nothing.
#pragma once

#include <cdb/cdb_atom_node.h>
#include <zgl/zgl_backtrack_traverse.h>

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace __attribute__((visibility("hidden"))) CPLL_PATH_SEARCH {

using ATOMS = std::vector<CDB_ATOM_NODE*>;
// The atoms an atom expands to before anything is found, in the order the search takes them.
using NEXT = std::function<ATOMS(CDB_ATOM_NODE*)>;
// Whether an atom is one of those a check's visit counts along a path.
using TEST = std::function<bool(const CDB_ATOM_NODE*)>;

// The path of the host's search. It also keeps the counted atoms on it, in path order (so that a
// visit need not go over the whole path), answers the next atoms of its last atom, and when the
// walk below an atom ends with nothing found it remembers that for the atom.
class SEARCH_PATH {
public:
    // enough: how many counted atoms a path needs for the visit to find something (1 when 0).
    // With 1, an atom is remembered only once it expands to something, so that the many sinks of
    // a clock network cost the search nothing to keep; with more, the network the search can
    // reach is taken first, to know its loops.
    SEARCH_PATH(CDB_ATOM_NODE* start, NEXT next_atoms, TEST counted, unsigned enough, const ATOMS& found);

    void push_back(CDB_ATOM_NODE* atom);
    void pop_back();

    // What expand answers for the last atom of the path while nothing is found.
    const ATOMS& next_of_last();

    // The counted atoms of the path, in path order.
    const ATOMS& counted() const { return m_counted; }

    // An atom the search remembers something of.
    struct ATOM {
        ATOMS next;                      // what expand answers for it before anything is found
        std::vector<size_t> next_index;  // the same, as indices into the search's atoms (loops only)
        bool on_loop = false;
        int found_nothing_with = -1;     // the most counted atoms before it with which its walk found nothing
    };

private:
    struct ENTRY {
        CDB_ATOM_NODE* atom;
        bool counted;
    };

    // The walk below an atom depends on the counted atoms before it only up to `enough` of them.
    int key(size_t counted_before) const { return static_cast<int>(std::min<size_t>(counted_before, m_enough)); }

    NEXT m_next_atoms;
    TEST m_counted_test;
    unsigned m_enough;
    const ATOMS& m_found;
    std::vector<ATOM> m_atoms;
    std::unordered_map<CDB_ATOM_NODE*, size_t> m_index;
    std::vector<ENTRY> m_path;
    ATOMS m_counted;
};

// The search of one check from start: next_atoms gives the atoms an atom expands to (before
// anything is found); visit(const SEARCH_PATH&, ATOMS& found) is the check's visit of each end of
// a path, which looks at the path's counted atoms (those `counted` accepts); the expansion stops
// once the found list holds something. enough as for SEARCH_PATH. Answers the found list.
template <typename VISIT>
ATOMS search(CDB_ATOM_NODE* start, NEXT next_atoms, TEST counted, unsigned enough, VISIT visit)
{
    ATOMS found;
    SEARCH_PATH path(start, std::move(next_atoms), std::move(counted), enough, found);
    std::unordered_set<CDB_ATOM_NODE*> on_path;
    auto expand = [&path](CDB_ATOM_NODE*, const ATOMS& results) {
        return results.empty() ? path.next_of_last() : ATOMS();
    };
    ZGL::DETAIL::backtrack_traverse_recurse(start, path, found, visit, expand, on_path);
    return found;
}

// Visits: the path's counted atoms, in path order, ahead of what found holds, or after it.
void insert_counted_front(const SEARCH_PATH& path, ATOMS& found);
void append_counted(const SEARCH_PATH& path, ATOMS& found);

// Every atom reachable from start through next_atoms, start first, each once (breadth first).
ATOMS reachable(CDB_ATOM_NODE* start, const NEXT& next_atoms);

} // namespace CPLL_PATH_SEARCH
