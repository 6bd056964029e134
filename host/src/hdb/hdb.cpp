/*
 * Keeps a process-wide tree of instance names and the option values assigned to them. A name is a
 * leaf under a parent and is stored once, so its address can serve as its identity and as a key.
 * Paths are walked one level at a time from the root or a given base, either creating the missing
 * levels or only looking them up. Option lookup climbs the same parent links to inherit a value
 * from an enclosing name.
 */
#include <hdb/hdb_derived_option.h>
#include <hdb/hdb_instance_name.h>
#include <sim/assignments.h>
#include <sim/handle_table.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

namespace {

// Names live for the process, found by their parent and leaf through a table of their indices
// (plus one) in `all`.
struct NAMES {
    // Appending to a deque does not move its elements, so the name pointers already handed out
    // stay valid.
    std::deque<HDB_INSTANCE_NAME> all;
    sim::handle_table by_parent_and_leaf;
};

NAMES& l_names()
{
    static NAMES names;
    return names;
}

// Calls step(component) for each "|"-separated component of path, in order; stops when it
// answers false.
template <typename STEP>
void l_components(std::string_view path, STEP step)
{
    size_t at = 0;
    while (at < path.size()) {
        // Without a further bar, find returns npos and min cuts it to the path's end. For a|bc the
        // parts are 0 to 1 and 2 to 4, then at becomes 5 and the loop ends. A trailing bar yields
        // no empty last part.
        const size_t bar = std::min(path.find('|', at), path.size());
        if (!step(path.substr(at, bar - at)))
            return;
        at = bar + 1;
    }
}

// Values are keyed by the name's address and the variable, which relies on each name existing
// once.
struct ASSIGNMENTS {
    std::map<std::pair<const HDB_INSTANCE_NAME*, unsigned>, HDB_OPTION_VALUE> values;
    std::set<std::pair<unsigned, int>> excluded_families;
};

ASSIGNMENTS& l_assignments()
{
    static ASSIGNMENTS a;
    return a;
}

} // namespace

HDB_INSTANCE_NAME* HDB_INSTANCE_NAME::get_root()
{
    // The root is not in the name table. Its null parent is what ends the climb in
    // hdb_find_option.
    static HDB_INSTANCE_NAME root(MAKE_KEY(), nullptr, "");
    return &root;
}

HDB_INSTANCE_NAME* HDB_INSTANCE_NAME::child(const HDB_INSTANCE_NAME* parent, std::string_view leaf)
{
    auto& names = l_names();
    // The hash only proposes entries, and the comparison of parent and leaf decides. A handle is
    // the index plus one, so 0 is free to mean not found.
    const uint32_t handle = names.by_parent_and_leaf.find(sim::hash_name(parent, leaf), [&](uint32_t h) {
        const HDB_INSTANCE_NAME& n = names.all[h - 1];
        return n.m_parent == parent && n.m_leaf == leaf;
    });
    return handle ? &names.all[handle - 1] : nullptr;
}

// Returns the name under parent, creating it if needed; a null parent stands for the root.
HDB_INSTANCE_NAME* HDB_INSTANCE_NAME::use(HDB_INSTANCE_NAME* parent, const std::string& leaf)
{
    if (parent == nullptr)
        parent = get_root();
    // A leaf with bars is taken as a path below parent. Its parts hold no bar, so the recursion
    // goes just one level deep.
    if (leaf.find('|') != std::string::npos) {
        l_components(leaf, [&](std::string_view part) {
            parent = use(parent, std::string(part));
            return true;
        });
        return parent;
    }
    if (HDB_INSTANCE_NAME* known = child(parent, leaf))
        return known;
    auto& names = l_names();
    HDB_INSTANCE_NAME* name = &names.all.emplace_back(MAKE_KEY(), parent, leaf);
    // Has to follow emplace_back: the size then equals the new index plus one, so the first name
    // gets handle 1.
    names.by_parent_and_leaf.insert(sim::hash_name(parent, leaf), uint32_t(names.all.size()),
                                    [](uint32_t) { return true; });
    return name;
}

HDB_INSTANCE_NAME* HDB_INSTANCE_NAME::from_path(const std::string& path)
{
    // An empty path has no components and gives the root itself.
    HDB_INSTANCE_NAME* name = get_root();
    l_components(path, [&](std::string_view part) {
        name = use(name, std::string(part));
        return true;
    });
    return name;
}

HDB_INSTANCE_NAME* HDB_INSTANCE_NAME::find(const HDB_INSTANCE_NAME* base, std::string_view path)
{
    // A path with an empty level ("a|", "|a", "a||b") is the path of no name.
    if (!path.empty() && (path.front() == '|' || path.back() == '|' || path.find("||") != std::string_view::npos))
        return nullptr;
    const HDB_INSTANCE_NAME* name = base ? base : get_root();
    // The walk stops at the first missing level with name null, which is then the result. An empty
    // path returns the base.
    l_components(path, [&](std::string_view part) {
        name = child(name, part);
        return name != nullptr;
    });
    return const_cast<HDB_INSTANCE_NAME*>(name);
}

HDB_INSTANCE_NAME* HDB_INSTANCE_NAME::find(const std::string& path)
{
    return find(nullptr, path);
}

// Makes a name beside base, under the same parent, and marks it as synthesized. Without a base, or
// with the root as base, it goes directly under the root. The three flags have no effect.
HDB_INSTANCE_NAME* HDB_INSTANCE_NAME::create_synthesized_name(const HDB_INSTANCE_NAME* base, const std::string& name,
                                                              bool, bool, bool)
{
    HDB_INSTANCE_NAME* parent = base ? base->m_parent : get_root();
    if (parent == nullptr)   // base is the root
        parent = get_root();
    // A base leaf u with the name x gives u~x; if that is taken, the loop tries u~x~1, then u~x~2.
    const std::string stem = (base && !base->is_root()) ? base->m_leaf + "~" + name : name;
    std::string leaf = stem;
    for (unsigned n = 1; find(parent, leaf) != nullptr; ++n)
        leaf = stem + "~" + std::to_string(n);
    HDB_INSTANCE_NAME* made = use(parent, leaf);
    made->m_synthesized = true;
    return made;
}

std::string HDB_INSTANCE_NAME::get_hierarchy_path() const
{
    // Leaf to top, then joined top to leaf: no recursion, however deep the name.
    std::vector<const HDB_INSTANCE_NAME*> levels;
    size_t size = 0;
    // The root adds no level, so its own path is empty and other paths have no leading bar.
    for (const HDB_INSTANCE_NAME* n = this; !n->is_root(); n = n->m_parent) {
        levels.push_back(n);
        size += n->m_leaf.size() + 1;
    }
    std::string path;
    path.reserve(size);
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        if (it != levels.rbegin())
            path += '|';
        path += (*it)->m_leaf;
    }
    return path;
}

// Writes the full path, whatever the number passed, and does nothing for a null out.
void HDB_INSTANCE_NAME::get_short_hpath(std::string* out, int) const
{
    if (out)
        *out = get_hierarchy_path();
}

// The nearest assignment wins. With a value on a only, asking for a|b finds it when inherit is set
// and gives null otherwise. The pointer refers into the map, so it lasts until assignments_clear,
// and setting the same entry again changes the value behind it.
const HDB_OPTION_VALUE* hdb_find_option(const HDB_INSTANCE_NAME* name, unsigned variable, bool inherit)
{
    const auto& values = l_assignments().values;
    for (const HDB_INSTANCE_NAME* n = name; n != nullptr; n = n->get_parent()) {
        if (const auto it = values.find({n, variable}); it != values.end())
            return &it->second;
        if (!inherit)
            break;
    }
    return nullptr;
}

// Only exclusions are stored, so a family counts as included until it is excluded.
bool acf_variable_includes_family(unsigned variable, DEV_FAMILY_ENUM family)
{
    return l_assignments().excluded_families.count({variable, int(family)}) == 0;
}

namespace sim {

void assignment_set(const HDB_INSTANCE_NAME* name, unsigned variable, int value)
{
    auto& values = l_assignments().values;
    values.insert_or_assign({name, variable}, HDB_OPTION_VALUE(value));
}

void assignment_exclude_family(unsigned variable, int family)
{
    l_assignments().excluded_families.insert({variable, family});
}

// Drops the values and exclusions, but the instance names remain and pointers to them stay valid.
void assignments_clear()
{
    l_assignments().values.clear();
    l_assignments().excluded_families.clear();
}

} // namespace sim
