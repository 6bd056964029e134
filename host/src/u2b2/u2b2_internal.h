// State of the configuration framework stand-in that the simulation sets (sim/configuration_run.h)
// and the host's classes read.
#pragma once

#include <msg/msg_internal_error.h>
#include <zsym/zsym.h>

#include <string>

class CDB_ATOM_ITERM;
class U2B2_CONFIG;

namespace u2b2_detail {

struct atom_placement {
    ZSYM group;                       // namespace 12
    unsigned location = 0xFFFFFFFFu;  // place-block gid
    std::string blc_instance_path;
};

// Null when the atom has no placement.
const atom_placement* find_atom_placement(unsigned atom_id);
// The atom of smallest id placed at the location; 0xFFFFFFFF when none is.
unsigned atom_at_location(unsigned location_gid);
bool is_iterm_inverted(const CDB_ATOM_ITERM* term);
unsigned walker_backward(unsigned gid);
unsigned walker_forward(unsigned gid);
bool refuse_serial_data();
bool run_constra_result();
// How the journal names a configuration: its block's name, else its symbol; "(null)" for none.
std::string config_name(const U2B2_CONFIG* config);
// A line of sim::generic_map_calls() (the caller journals its own step).
void note_map_call(const std::string& text);

} // namespace u2b2_detail

#define U2B2_CHECK(condition, text, source)                                   \
    do {                                                                      \
        if (!(condition))                                                     \
            MSG_INTERNAL_ERROR::report(text, "U2B2", source, __LINE__);       \
    } while (false)
