#include <sim/journal.h>

namespace sim {

void journal_t::reset()
{
    messages.clear();
    debug.clear();
    bins.clear();
    settings.clear();
    events.clear();
}

void journal_t::note(std::string category, std::string text)
{
    events.push_back({std::move(category), std::move(text)});
}

std::vector<unsigned> journal_t::message_ids() const
{
    std::vector<unsigned> ids;
    for (const auto& m : messages)
        ids.push_back(m.id);
    return ids;
}

size_t journal_t::count(MSG_POST_TYPE kind) const
{
    size_t n = 0;
    for (const auto& m : messages)
        n += m.kind == kind;
    return n;
}

std::vector<std::string> journal_t::events_of(const std::string& category) const
{
    std::vector<std::string> lines;
    for (const auto& e : events)
        if (e.category == category)
            lines.push_back(e.text);
    return lines;
}

journal_t& journal()
{
    static journal_t j;
    return j;
}

} // namespace sim
