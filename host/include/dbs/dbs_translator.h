// The device database's translator of names: an object a library may hold for its lifetime (the
// simulation counts them, sim/load_state.h), and the debug names of port kinds.
#pragma once

#include <cdb/db_port_type.h>

#include <string>

class DBS_TRANSLATOR {
public:
    DBS_TRANSLATOR();
    ~DBS_TRANSLATOR();
    DBS_TRANSLATOR(const DBS_TRANSLATOR&) = delete;
    DBS_TRANSLATOR& operator=(const DBS_TRANSLATOR&) = delete;

    // The name of a port kind for debug text: its name in the port-kind table
    // ("DB_IPORT_REFCLK0_PAIR_IN0"), or its number in decimal for a kind the table lacks.
    static std::string get_debug_string_name(DB_INPUT_PORT_TYPE port);
    static std::string get_debug_string_name(DB_OUTPUT_PORT_TYPE port);
};
