/*
 * Keeps one process-wide record of what a run did and turns it into text. Callers append to the
 * lists of the object journal() returns, queries filter those lists, and write_journal prints them
 * list by list. Order is kept within a list but not between lists.
 */
#include <sim/journal.h>

namespace sim {

void journal_t::reset()
{
    // Empties the lists in place, so a reference obtained from journal() stays valid, but
    // references to records do not.
    messages.clear();
    debug.clear();
    debug_not_shown.clear();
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
    // Top-level messages only: ids in subs are not collected, and count() skips them too.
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
    // Built on the first call; every later call returns the same object.
    static journal_t j;
    return j;
}

namespace {

const char* l_kind(MSG_POST_TYPE kind)
{
    switch (kind) {
    case MSG_POST_TYPE_ERROR: return "error";
    case MSG_POST_TYPE_INFO: return "info";
    case MSG_POST_TYPE_WARNING: return "warning";
    case MSG_POST_TYPE_DEBUG: return "debug";
    }
    // Reached only by a value outside the four kinds.
    return "message";
}

void l_write(std::ostream& os, const posted_message& m, int depth)
{
    os << std::string(size_t(depth) * 4, ' ') << "message " << l_kind(m.kind) << " " << m.id << ": " << m.text
       << "\n";
    // Each nesting level adds four spaces, so a sub-message of a sub-message starts at column 8.
    for (const auto& sub : m.subs)
        l_write(os, sub, depth + 1);
}

} // namespace

void write_journal(std::ostream& os)
{
    const journal_t& j = journal();
    for (const auto& m : j.messages)
        l_write(os, m, 0);
    // Lines in debug_not_shown are not printed.
    for (const auto& d : j.debug)
        os << "debug " << d.tag << " " << d.level << ": " << d.text << "\n";
    for (const auto& b : j.bins)
        os << (b.open ? "bin open " + b.tag + " " : std::string("bin close ")) << b.name << "\n";
    // An empty default prints like a form without one.
    for (const auto& r : j.settings)
        os << "setting " << r.form << " " << r.key << (r.default_value.empty() ? "" : " (default " + r.default_value + ")")
           << " = " << r.value << "\n";
    for (const auto& e : j.events)
        os << e.category << ": " << e.text << "\n";
}

} // namespace sim
