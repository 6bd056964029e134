// Everything observable of a run, in the order it happened. Tests read it and reset it between
// cases; hostsim prints it.
#pragma once

#include <msg/msg.h>

#include <ostream>
#include <string>
#include <vector>

namespace sim {

struct posted_message {
    unsigned id = 0;
    MSG_POST_TYPE kind = MSG_POST_TYPE_ERROR;
    int severity = 0;
    bool severity_set = false;
    std::string text;   // placeholders filled, key removed
    std::string key;    // what followed the last "/"
    std::vector<posted_message> subs;
};

struct debug_line {
    std::string tag;
    int level = 0;
    std::string text;
    std::string format;   // the format the caller gave ("%s" for a text formatted beforehand)
};

struct bin_event {
    bool open = true;
    std::string tag;    // empty for a close
    std::string name;
    int level = 0;
};

struct setting_read {
    std::string key;
    std::string form;          // "is_on", "is_on_default", "get_value", "get_int_value"
    std::string default_value; // as text; empty for the forms without one
    std::string value;         // what the caller got, as text
};

// Anything else worth seeing (memory tags, netlist edits, ...): a category and a line.
struct event {
    std::string category;
    std::string text;
};

class journal_t {
public:
    std::vector<posted_message> messages;
    std::vector<debug_line> debug;
    // Debug calls made while their tag did not show their level: tag, level and format (the text
    // is not formatted). A caller that checks first makes none.
    std::vector<debug_line> debug_not_shown;
    std::vector<bin_event> bins;
    std::vector<setting_read> settings;
    std::vector<event> events;

    void reset();
    void note(std::string category, std::string text);
    // Messages of one kind, or the ids of all messages in posting order.
    std::vector<unsigned> message_ids() const;
    size_t count(MSG_POST_TYPE kind) const;
    std::vector<std::string> events_of(const std::string& category) const;
};

journal_t& journal();

// The journal as text, one record a line, in the order each kind happened: messages (with their
// sub-messages indented), debug lines, profiling bins, settings reads, then the other events.
void write_journal(std::ostream& os);

// The message ids and kinds currently registered, in registration order.
struct registered_message_id {
    unsigned id;
    MSG_POST_TYPE kind;
};
std::vector<registered_message_id> registered_message_ids();

// The live memory tags, in creation order.
std::vector<std::string> live_memory_tags();

// Names of profiling bins opened and not closed yet, innermost last.
const std::vector<std::string>& open_bins();

// Debug output: off by default; enable(tag, max_level) shows a tag up to that level.
void debug_enable(const std::string& tag, int max_level);
void debug_disable_all();

// The message system's initialisation flag (msg_initialized).
void initialize_messages();

} // namespace sim
