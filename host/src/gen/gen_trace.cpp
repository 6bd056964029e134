/*
 * Passes trace notes to the simulation journal, recording a null category as empty.
 */
#include <gen/gen_trace.h>

#include <sim/journal.h>

void gen_trace_note(const char* category, const std::string& text)
{
    sim::journal().note(category ? category : "", text);
}
