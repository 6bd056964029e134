// Path patterns of the generators' block trees: "{a,b}" stands for each of a and b, "{m..n}" for
// each number from m to n; braces nest.
#pragma once

#include <zsym/zsym.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sim {

// Appends every path the pattern stands for to out, in the pattern's order (leftmost brace
// outermost). Unbalanced braces are std::logic_error.
void expand_braces(std::string_view pattern, std::vector<std::string>& out);

// Paths ("a/b/c") flattened into one block tree: its nodes in creation order, each with its parent
// (an earlier node, -1 for a first piece), its instance symbol and its type (namespace 1). A
// generator flattens its patterns once and gives every bank a copy, so a bank's node i is the copy
// of node i.
struct path_tree {
    std::vector<int> parent;
    std::vector<ZSYM> symbol;
    std::vector<ZSYM> type;
    size_t size() const { return symbol.size(); }
    // The node's path from the first piece down, joined with "/".
    std::string path(size_t node) const;
    // Makes the nodes of every path the pattern stands for that are not made yet; each node's type
    // is its piece, but that of a path's last piece made here is leaf_type when one is given.
    void add(std::string_view pattern, std::string_view leaf_type = {});

private:
    std::unordered_map<std::string, int> m_made;   // a path -> its node
};

} // namespace sim
