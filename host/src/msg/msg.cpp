/*
 * Builds message texts from numbered placeholders, records posted and debug messages in the
 * simulation journal, and keeps the registered message ids. fill_args splits off the key and puts
 * the arguments into the text, and post then copies the message with its sub-messages into the
 * journal. Debug messages pass a gate first: messages must be initialized and the tag enabled up
 * to the wanted level. The debug levels and the registrations are shared by the whole process.
 */
#include <msg/msg.h>
#include <msg/msg_internal_error.h>
#include <sim/journal.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

bool msg_initialized = false;

namespace {

enum class ARG_KIND { UNKNOWN, STRING, INT };

struct PLACEHOLDER {
    size_t begin;      // position of '%'
    size_t end;        // one past the closing '!'
    unsigned number;   // 1-based
    ARG_KIND kind;
};

// Finds every "%N!s!" and "%N!d!" of text; anything else is left as it stands.
std::vector<PLACEHOLDER> l_find_placeholders(const std::string& text)
{
    std::vector<PLACEHOLDER> found;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        size_t j = i + 1;
        unsigned number = 0;
        // The bound keeps the number at 9999 or less, so it cannot overflow and limits the vectors
        // later sized by it. "%12345!s!" stops after 1234, finds a '5' where '!' is due and stays
        // plain text.
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])) && number < 1000)
            number = number * 10 + unsigned(text[j++] - '0');
        // Numbers start at 1, so "%0!s!" is rejected. The length test comes before the reads of
        // text[j] and text[j + 2].
        if (j == i + 1 || number == 0 || j + 2 >= text.size() || text[j] != '!' || text[j + 2] != '!')
            continue;
        const char k = text[j + 1];
        if (k != 's' && k != 'd')
            continue;
        found.push_back({i, j + 3, number, k == 's' ? ARG_KIND::STRING : ARG_KIND::INT});
        // Moves to the closing '!', which the loop then steps past. For "%1!s!" at position 0, j
        // is 2, the end is 5 and i becomes 4.
        i = j + 2;
    }
    return found;
}

// Copies the message tree depth first; a sub-message that is null by its own account is dropped
// with everything below it.
sim::posted_message l_to_record(const MSG_BASE& m)
{
    sim::posted_message r;
    r.id = m.id();
    r.kind = m.kind();
    r.severity = m.severity_level();
    r.severity_set = m.severity_level_set();
    r.text = m.text();
    r.key = m.key();
    for (const auto& sub : m.sub_messages())
        if (!sub->is_null())
            r.subs.push_back(l_to_record(*sub));
    return r;
}

struct DEBUG_CONFIG {
    std::map<std::string, int> max_level;   // by tag
};

// Built on first use, so it is ready even for code that runs while globals are being constructed.
DEBUG_CONFIG& l_debug_config()
{
    static DEBUG_CONFIG config;
    return config;
}

struct REGISTRATION {
    const MSG_ID_REGISTRAR* owner;
    std::vector<sim::registered_message_id> ids;
};

// A global registrar may be constructed before this file's own globals, so the list is made on
// first use. That also makes it outlive a registrar with static storage that caused its creation,
// whose destructor still needs it.
std::vector<REGISTRATION>& l_registrations()
{
    static std::vector<REGISTRATION> registrations;
    return registrations;
}

} // namespace

MSG_BASE::MSG_BASE(MSG_POST_TYPE kind, MSG_REPORT*) : m_kind(kind) {}

MSG_BASE::~MSG_BASE() = default;

void MSG_BASE::fill_args(const char* text, ...)
{
    va_list args;
    va_start(args, text);
    // vfill_args throws when the placeholders are inconsistent, and va_end has to run on that path
    // too.
    try {
        vfill_args(text, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}

void MSG_BASE::vfill_args(const char* text, va_list args)
{
    std::string raw = text ? text : "";
    // The last slash parts text from key: "Pin %1!s!/PIN_X" gives the text "Pin %1!s!" and the key
    // "PIN_X".
    const size_t slash = raw.rfind('/');
    if (slash != std::string::npos) {
        m_key = raw.substr(slash + 1);
        raw.erase(slash);
    } else {
        m_key.clear();
    }

    const std::vector<PLACEHOLDER> placeholders = l_find_placeholders(raw);
    unsigned count = 0;
    for (const auto& p : placeholders)
        count = std::max(count, p.number);
    // Slot 0 stays unused so that placeholder numbers index the vector directly.
    std::vector<ARG_KIND> kinds(count + 1, ARG_KIND::UNKNOWN);
    for (const auto& p : placeholders) {
        // A number may appear several times, but its argument is fetched once and so can have one
        // type only.
        if (kinds[p.number] != ARG_KIND::UNKNOWN && kinds[p.number] != p.kind)
            MSG_INTERNAL_ERROR::report("placeholder used with two types", "MSG", "host/src/msg/msg", __LINE__);
        kinds[p.number] = p.kind;
    }

    // The arguments arrive in number order; each one's type comes from its placeholder.
    std::vector<std::string> values(count + 1);
    for (unsigned n = 1; n <= count; ++n) {
        switch (kinds[n]) {
        case ARG_KIND::STRING: {
            const char* s = va_arg(args, const char*);
            values[n] = s ? s : "(null)";
            break;
        }
        case ARG_KIND::INT:
            values[n] = std::to_string(va_arg(args, int));
            break;
        // A gap in the numbers, as in "%1!s! %3!d!", leaves argument 2 without a type, and va_arg
        // cannot step over an argument of unknown type.
        case ARG_KIND::UNKNOWN:
            MSG_INTERNAL_ERROR::report("every argument is named by a placeholder", "MSG", "host/src/msg/msg", __LINE__);
        }
    }

    // Literal pieces come from raw and values are appended as they are, so a '%' inside an
    // argument is not expanded again.
    std::string out;
    size_t at = 0;
    for (const auto& p : placeholders) {
        out.append(raw, at, p.begin - at);
        out += values[p.number];
        at = p.end;
    }
    out.append(raw, at, std::string::npos);
    m_text = std::move(out);
}

void MSG_BASE::add_sub_message(MSG_BASE* sub)
{
    if (sub != nullptr)
        m_subs.emplace_back(sub);
}

void MSG_POST::post()
{
    sim::journal().messages.push_back(l_to_record(*this));
}

bool MSG_D::debug_messages_enabled(MSG_REPORT*)
{
    return !l_debug_config().max_level.empty();
}

bool MSG_D::set_enabled(const char* tag, MSG_D_LEVEL level)
{
    const auto& levels = l_debug_config().max_level;
    const auto it = levels.find(tag ? tag : "");
    // A tag without an entry is off. With a maximum of 2, level 2 passes and level 3 does not.
    return it != levels.end() && level <= it->second;
}

MSG_INDEX* MSG_INDEX::get_default_index()
{
    static MSG_INDEX index;
    return &index;
}

bool MSG_INDEX::is_suppressed(unsigned id) const
{
    return std::find(m_suppressed.begin(), m_suppressed.end(), id) != m_suppressed.end();
}

void MSG_INDEX::suppress(unsigned id)
{
    if (!is_suppressed(id))
        m_suppressed.push_back(id);
}

void MSG_INDEX::clear_suppressions() { m_suppressed.clear(); }

MSG_ID_REGISTRAR::MSG_ID_REGISTRAR(const unsigned* ids, const MSG_POST_TYPE* types, unsigned count)
{
    REGISTRATION r{this, {}};
    for (unsigned i = 0; i < count; ++i)
        r.ids.push_back({ids[i], types[i]});
    l_registrations().push_back(std::move(r));
}

MSG_ID_REGISTRAR::~MSG_ID_REGISTRAR()
{
    auto& all = l_registrations();
    // Entries are matched by the registrar's address, so all ids of this one go and the others
    // keep their order.
    all.erase(std::remove_if(all.begin(), all.end(), [this](const REGISTRATION& r) { return r.owner == this; }),
              all.end());
}

void msg_local_vdebug_no_checking_impl(const char* tag, MSG_D_LEVEL level, const char* format, va_list args)
{
    // The measuring pass uses up a va_list, so it gets a copy and args stays fresh for the real
    // formatting.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A negative n reports a formatting error and leaves the text empty. The second pass writes n
    // characters plus a terminator, which falls on the string's own terminating position.
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(text.data(), size_t(n) + 1, format, args);
    sim::journal().debug.push_back({tag ? tag : "", level, std::move(text), format ? format : ""});
}

// The text is formatted only once tag and level have passed, so a message that is not shown leaves
// its arguments unread.
void msg_local_vdebug(const char* tag, MSG_D_LEVEL level, const char* format, va_list args)
{
    bool shown = msg_initialized && MSG_D::debug_messages_enabled(nullptr);
    if (shown) {
        MSG_D probe(nullptr);
        shown = probe.set_enabled(tag, level);
    }
    if (!shown) {
        // Recorded, not shown: a caller that formats its text before asking shows here.
        sim::journal().debug_not_shown.push_back({tag ? tag : "", level, "", format ? format : ""});
        return;
    }
    msg_local_vdebug_no_checking_impl(tag, level, format, args);
}

namespace sim {

std::vector<registered_message_id> registered_message_ids()
{
    std::vector<registered_message_id> all;
    for (const auto& r : l_registrations())
        all.insert(all.end(), r.ids.begin(), r.ids.end());
    return all;
}

void debug_enable(const std::string& tag, int max_level) { l_debug_config().max_level[tag] = max_level; }

void debug_disable_all() { l_debug_config().max_level.clear(); }

void initialize_messages() { msg_initialized = true; }

} // namespace sim
