// Path patterns of the generators' block trees: "{a,b}" stands for each of a and b, "{m..n}" for
// each number from m to n; braces nest.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sim {

// Appends every path the pattern stands for to out, in the pattern's order (leftmost brace
// outermost). Unbalanced braces are std::logic_error.
void expand_braces(std::string_view pattern, std::vector<std::string>& out);

} // namespace sim
