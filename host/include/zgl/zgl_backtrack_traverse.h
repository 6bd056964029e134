// Depth-first enumeration of the simple paths that start at one node of a graph given only by an
// expand callback. Every simple path is walked: a node leaves the visited set when the walk backs out
// of it, so it may be entered again over another path. The cost therefore grows with the number of
// simple paths, not with the number of nodes; callers bound it through what expand answers (for
// example nothing once the results hold what the caller looks for).
//
// Template arguments, all duck-typed:
//   node     a copyable node handle (an atom pointer in practice);
//   path     a sequence with push_back(node), pop_back() (std::vector);
//   results  whatever the callbacks fill; the search itself never reads or writes it;
//   collect  collect(path, results), called once at each end of a path: a node none of whose next
//            nodes was entered (none, or all already on the path); the node is path.back();
//   expand   expand(node, results) or expand(node): the next nodes of node, any range of node
//            handles, taken in its order (an empty range when the node does not expand);
//   visited  a set with find/end/insert/erase (std::set, std::unordered_set): the nodes on the
//            current path. Callers start with it and path empty; both are empty again on return.
//
// Assumes: expand answers a finite range and does not change path or visited.
// Checks:  nothing; recursion depth is the length of the longest simple path walked.
#pragma once

#include <type_traits>
#include <utility>

namespace ZGL::DETAIL {

template <typename NODE, typename PATH, typename RESULTS, typename COLLECT, typename EXPAND, typename VISITED>
void backtrack_traverse_recurse(const NODE& node, PATH& path, RESULTS& results, COLLECT&& collect, EXPAND&& expand,
                                VISITED& visited)
{
    if (visited.find(node) != visited.end())
        return;
    visited.insert(node);
    path.push_back(node);

    // Callers that stop expanding once a result is found need the results at hand; the others
    // expand from the node alone.
    auto next_nodes = [&]() {
        if constexpr (std::is_invocable_v<EXPAND&, const NODE&, RESULTS&>)
            return expand(node, results);
        else
            return expand(node);
    }();

    bool entered = false;
    for (const auto& next : next_nodes) {
        if (visited.find(next) != visited.end())
            continue;
        entered = true;
        backtrack_traverse_recurse(static_cast<NODE>(next), path, results, collect, expand, visited);
    }
    if (!entered)
        collect(path, results);

    path.pop_back();
    visited.erase(node);
}

} // namespace ZGL::DETAIL
