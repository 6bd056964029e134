// The host's trace channel: a plug-in notes a line under a category of its choosing and the host
// keeps it with the rest of what the run did (the journal's events, in order with the host's own
// records). A null category is the empty category.
#pragma once

#include <string>

void gen_trace_note(const char* category, const std::string& text);
