#include <hdb/hdb_derived_option.h>
#include <hdb/hdb_instance_name.h>
#include <sim/assignments.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

namespace {

struct NAMES {
    std::deque<std::unique_ptr<HDB_INSTANCE_NAME>> all;   // names live for the process
    std::unordered_map<std::string, HDB_INSTANCE_NAME*> by_path;
};

NAMES& l_names()
{
    static NAMES names;
    return names;
}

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
    static HDB_INSTANCE_NAME root(nullptr, "");
    return &root;
}

HDB_INSTANCE_NAME* HDB_INSTANCE_NAME::use(HDB_INSTANCE_NAME* parent, const std::string& leaf)
{
    if (parent == nullptr)
        parent = get_root();
    const std::string path = parent->is_root() ? leaf : parent->get_hierarchy_path() + "|" + leaf;
    auto& names = l_names();
    if (const auto it = names.by_path.find(path); it != names.by_path.end())
        return it->second;
    auto* name = new HDB_INSTANCE_NAME(parent, leaf);
    names.all.emplace_back(name);
    names.by_path.emplace(path, name);
    return name;
}

HDB_INSTANCE_NAME* HDB_INSTANCE_NAME::from_path(const std::string& path)
{
    HDB_INSTANCE_NAME* name = get_root();
    size_t at = 0;
    while (at < path.size()) {
        const size_t bar = std::min(path.find('|', at), path.size());
        name = use(name, path.substr(at, bar - at));
        at = bar + 1;
    }
    return name;
}

HDB_INSTANCE_NAME* HDB_INSTANCE_NAME::find(const std::string& path)
{
    if (path.empty())
        return get_root();
    const auto& names = l_names();
    const auto it = names.by_path.find(path);
    return it == names.by_path.end() ? nullptr : it->second;
}

HDB_INSTANCE_NAME* HDB_INSTANCE_NAME::create_synthesized_name(const HDB_INSTANCE_NAME* base, const std::string& name,
                                                              bool, bool, bool)
{
    HDB_INSTANCE_NAME* parent = base ? base->m_parent : get_root();
    if (parent == nullptr)   // base is the root
        parent = get_root();
    const std::string stem = (base && !base->is_root()) ? base->m_leaf + "~" + name : name;
    const std::string prefix = parent->is_root() ? "" : parent->get_hierarchy_path() + "|";
    std::string leaf = stem;
    for (unsigned n = 1; find(prefix + leaf) != nullptr; ++n)
        leaf = stem + "~" + std::to_string(n);
    HDB_INSTANCE_NAME* made = use(parent, leaf);
    made->m_synthesized = true;
    return made;
}

std::string HDB_INSTANCE_NAME::get_hierarchy_path() const
{
    if (is_root())
        return "";
    if (m_parent->is_root())
        return m_leaf;
    return m_parent->get_hierarchy_path() + "|" + m_leaf;
}

void HDB_INSTANCE_NAME::get_short_hpath(std::string* out, int) const
{
    if (out)
        *out = get_hierarchy_path();
}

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

void assignments_clear()
{
    l_assignments().values.clear();
    l_assignments().excluded_families.clear();
}

} // namespace sim
