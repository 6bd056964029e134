#include "sim/devices/brace_patterns.h"

#include <stdexcept>

namespace sim {

namespace {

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
    for (const std::string& alternative : l_alternatives(pattern.substr(open + 1, close - open - 1)))
        expand_braces(std::string(pattern.substr(0, open)) + alternative + std::string(pattern.substr(close + 1)), out);
}

} // namespace sim
