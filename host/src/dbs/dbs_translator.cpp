/*
 * Counts the translators that exist and records, at each default construction, how many symbols
 * were interned at that moment.
 */
#include <dbs/dbs_translator.h>

#include "sim/load_state.h"

#include <dsym/dsym.h>

#include <zsym/zsym.h>

namespace {

unsigned s_live = 0;

std::vector<size_t>& l_made()
{
    static std::vector<size_t> made;
    return made;
}

} // namespace

DBS_TRANSLATOR::DBS_TRANSLATOR()
{
    ++s_live;
    // The destructor leaves this list alone, so it also covers translators already destroyed, in
    // the order they were made.
    l_made().push_back(sim::interned_symbols());
}

DBS_TRANSLATOR::~DBS_TRANSLATOR() { --s_live; }

unsigned sim::live_dbs_translators() { return s_live; }

const std::vector<size_t>& sim::dbs_translators_made() { return l_made(); }

std::string DBS_TRANSLATOR::get_debug_string_name(DB_INPUT_PORT_TYPE port) { return dsym_enum_to_string(port); }

std::string DBS_TRANSLATOR::get_debug_string_name(DB_OUTPUT_PORT_TYPE port) { return dsym_enum_to_string(port); }
