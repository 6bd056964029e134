/*
 * Tracks open profile bins and live memory tags in two process-wide lists and records each change
 * in the simulation journal. Bins form a stack, so close must name the bin opened last. Memory
 * tags follow the lifetime of their MEM_INITIALIZER objects, which may end in a different order.
 */
#include <gen/gen_profile_bins.h>
#include <gen/mem_initializer.h>
#include <msg/msg_internal_error.h>
#include <sim/journal.h>

#include <algorithm>
#include <vector>

namespace {

std::vector<std::string>& l_open_bins()
{
    static std::vector<std::string> open;
    return open;
}

std::vector<std::string>& l_memory_tags()
{
    static std::vector<std::string> tags;
    return tags;
}

} // namespace

void GEN_PROFILE_BINS::open_with_tag(const char* tag, const char* name, int level, void*)
{
    // A null name is stored as empty text, so closing with null matches it.
    l_open_bins().push_back(name ? name : "");
    sim::journal().bins.push_back({true, tag ? tag : "", name ? name : "", level});
}

void GEN_PROFILE_BINS::close(const char* name)
{
    auto& open = l_open_bins();
    const std::string n = name ? name : "";
    // After opening A and then B, B must be closed first. The empty test guards back(), which is
    // undefined on an empty vector.
    if (open.empty() || open.back() != n)
        MSG_INTERNAL_ERROR::report("closed bin is the innermost open bin", "GEN", "host/src/gen/gen", __LINE__);
    open.pop_back();
    sim::journal().bins.push_back({false, "", n, 0});
}

MEM_INITIALIZER::MEM_INITIALIZER(const char* tag) : m_tag(tag ? tag : "")
{
    l_memory_tags().push_back(m_tag);
    sim::journal().note("memory_tag", "create " + m_tag);
}

MEM_INITIALIZER::~MEM_INITIALIZER()
{
    auto& tags = l_memory_tags();
    // Removes one matching entry, so another live object with the same tag stays listed.
    if (const auto it = std::find(tags.begin(), tags.end(), m_tag); it != tags.end())
        tags.erase(it);
    sim::journal().note("memory_tag", "destroy " + m_tag);
}

namespace sim {

std::vector<std::string> live_memory_tags() { return l_memory_tags(); }

const std::vector<std::string>& open_bins() { return l_open_bins(); }

} // namespace sim
