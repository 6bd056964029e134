/*
 * Expands brace patterns into plain strings and grows a flat, parent-linked tree from
 * slash-separated paths. expand_braces replaces the leftmost brace by each of its alternatives and
 * recurses on the result until no brace is left. path_tree::add cuts the expanded paths into
 * pieces, and m_made maps a path prefix to its node, so paths with a common start share nodes.
 */
#include "sim/devices/brace_patterns.h"

#include <algorithm>
#include <stdexcept>

namespace sim {

namespace {

// open must be the index of a '{', so that depth is 1 before a '}' can bring it back to 0.
size_t l_matching_brace(std::string_view text, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{')
            ++depth;
        else if (text[i] == '}' && --depth == 0)
            return i;
    }
    throw std::logic_error("block tree pattern: unbalanced braces in \"" + std::string(text) + "\"");
}

// The alternatives of a brace's content: "m..n" or a comma-separated list (commas of nested
// braces do not separate).
std::vector<std::string> l_alternatives(std::string_view content)
{
    std::vector<std::string> alternatives;
    const size_t dots = content.find("..");
    // A comma or an inner brace makes the content a list: "1..3,7" gives the texts "1..3" and "7",
    // while "{1..3},7" gives "{1..3}", which expand_braces expands on its next pass.
    if (dots != std::string_view::npos && content.find_first_of(",{") == std::string_view::npos) {
        const int from = std::stoi(std::string(content.substr(0, dots)));
        const int to = std::stoi(std::string(content.substr(dots + 2)));
        for (int n = from; n <= to; ++n)
            alternatives.push_back(std::to_string(n));
        return alternatives;
    }
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i <= content.size(); ++i) {
        // The step at i == size closes the last piece, so "a," gives "a" and "" and empty content
        // gives one empty alternative.
        if (i == content.size() || (content[i] == ',' && depth == 0)) {
            alternatives.emplace_back(content.substr(start, i - start));
            start = i + 1;
        } else if (content[i] == '{') {
            ++depth;
        } else if (content[i] == '}') {
            --depth;
        }
    }
    return alternatives;
}

} // namespace

void expand_braces(std::string_view pattern, std::vector<std::string>& out)
{
    const size_t open = pattern.find('{');
    if (open == std::string_view::npos) {
        out.emplace_back(pattern);
        return;
    }
    const size_t close = l_matching_brace(pattern, open);
    // "x{1..2}{a,b}" becomes "x1{a,b}" and "x2{a,b}", then x1a, x1b, x2a, x2b.
    for (const std::string& alternative : l_alternatives(pattern.substr(open + 1, close - open - 1)))
        expand_braces(std::string(pattern.substr(0, open)) + alternative + std::string(pattern.substr(close + 1)), out);
}

std::string path_tree::path(size_t node) const
{
    std::string text = symbol[node].cname();
    for (int up = parent[node]; up >= 0; up = parent[size_t(up)])
        text = std::string(symbol[size_t(up)].cname()) + "/" + text;
    return text;
}

void path_tree::add(std::string_view pattern, std::string_view leaf_type)
{
    std::vector<std::string> paths;
    expand_braces(pattern, paths);
    for (const std::string& path : paths) {
        int up = -1;
        // For "a/b" the prefixes are "a" and "a/b"; start then becomes 4, past the size 3, and the
        // loop ends.
        for (size_t start = 0; start <= path.size();) {
            const size_t slash = std::min(path.find('/', start), path.size());
            const std::string prefix = path.substr(0, slash);
            const auto it = m_made.find(prefix);
            // A node that exists keeps its type, even when it ends this path.
            if (it != m_made.end()) {
                up = it->second;
            } else {
                const std::string piece = path.substr(start, slash - start);
                const bool leaf = slash == path.size();
                parent.push_back(up);
                symbol.push_back(ZSYM::use(ZSYM_NS_CONFIG_MODEL, piece));
                type.push_back(ZSYM::use(ZSYM_NS_CONFIG_MODEL, leaf && !leaf_type.empty() ? std::string(leaf_type) : piece));
                up = m_made[prefix] = int(size()) - 1;
            }
            start = slash + 1;
        }
    }
}

} // namespace sim
