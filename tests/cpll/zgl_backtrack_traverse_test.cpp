// The host's simple-path enumeration on small graphs of numbered nodes: the paths it walks, in
// order, with both forms of expand, and what it leaves behind.
#include <zgl/zgl_backtrack_traverse.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using GRAPH = std::map<int, std::vector<int>>;
using PATHS = std::vector<std::vector<int>>;

PATHS l_paths(const GRAPH& graph, int start)
{
    std::vector<int> path;
    PATHS paths;
    std::set<int> visited;
    auto expand = [&](int node) {
        const auto it = graph.find(node);
        return it == graph.end() ? std::vector<int>{} : it->second;
    };
    auto collect = [](const std::vector<int>& p, PATHS& results) { results.push_back(p); };
    ZGL::DETAIL::backtrack_traverse_recurse(start, path, paths, collect, expand, visited);
    EXPECT_TRUE(path.empty());
    EXPECT_TRUE(visited.empty());
    return paths;
}

TEST(ZglBacktrackTraverse, EverySimplePathEndsOnceInExpandOrder)
{
    struct CASE {
        const char* name;
        GRAPH graph;
        PATHS expected;
    };
    const CASE cases[] = {
        {"single node", {}, {{1}}},
        {"chain", {{1, {2}}, {2, {3}}}, {{1, 2, 3}}},
        // A diamond: node 4 is reached twice, over each of its two paths.
        {"diamond", {{1, {2, 3}}, {2, {4}}, {3, {4}}}, {{1, 2, 4}, {1, 3, 4}}},
        // A cycle back to the start ends the path at the node whose only next node is on it.
        {"cycle", {{1, {2}}, {2, {3}}, {3, {1}}}, {{1, 2, 3}}},
        // A node with a next node off the path and one on it: only the first is entered, and the
        // node itself ends no path.
        {"partly on the path", {{1, {2}}, {2, {1, 3}}}, {{1, 2, 3}}},
        // A self-loop is a next node on the path.
        {"self loop", {{1, {1, 2}}}, {{1, 2}}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(l_paths(c.graph, 1), c.expected);
    }
}

TEST(ZglBacktrackTraverse, ExpandMaySeeTheResultsAndStopTheWalk)
{
    // Two branches below 1; the walk stops expanding once a path has been collected.
    const GRAPH graph = {{1, {2, 5}}, {2, {3}}, {3, {4}}, {5, {6}}};
    std::vector<int> path;
    PATHS found;
    std::unordered_set<int> visited;
    std::vector<int> expanded;
    auto expand = [&](int node, const PATHS& results) {
        expanded.push_back(node);
        const auto it = graph.find(node);
        return !results.empty() || it == graph.end() ? std::vector<int>{} : it->second;
    };
    auto collect = [](const std::vector<int>& p, PATHS& results) { results.push_back(p); };
    ZGL::DETAIL::backtrack_traverse_recurse(1, path, found, collect, expand, visited);
    // 5 is still entered (1 had expanded to it before anything was found), but not expanded.
    EXPECT_EQ(found, (PATHS{{1, 2, 3, 4}, {1, 5}}));
    EXPECT_EQ(expanded, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(ZglBacktrackTraverse, ADiamondChainHasTwoToTheLevelsPaths)
{
    // Level i: node 3i joins 3i-2 and 3i-1, both below 3(i-1). The visited set holds only the
    // current path, so nothing bounds the walk: 2^levels paths.
    constexpr int levels = 16;
    GRAPH graph;
    for (int i = 1; i <= levels; ++i) {
        graph[3 * (i - 1)] = {3 * i - 2, 3 * i - 1};
        graph[3 * i - 2] = {3 * i};
        graph[3 * i - 1] = {3 * i};
    }
    std::vector<int> path;
    size_t count = 0;
    std::set<int> visited;
    auto expand = [&](int node) {
        const auto it = graph.find(node);
        return it == graph.end() ? std::vector<int>{} : it->second;
    };
    auto collect = [](const std::vector<int>& p, size_t& n) {
        EXPECT_EQ(p.size(), size_t(2 * levels + 1));
        ++n;
    };
    ZGL::DETAIL::backtrack_traverse_recurse(0, path, count, collect, expand, visited);
    EXPECT_EQ(count, size_t(1) << levels);
}

} // namespace
