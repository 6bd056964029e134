// Port kinds of atom terminals. The numbers and names are the tables db_input_port_type.def and
// db_output_port_type.def; the symbol of a kind is its name in namespace 8 (inputs) or 9
// (outputs), converted with dsym_* (dsym/dsym.h).
#pragma once

#include <zsym/zsym.h>

#include <cstdint>

enum DB_INPUT_PORT_TYPE : uint32_t {
#define X(NAME, NUMBER) NAME = NUMBER,
#include <cdb/db_input_port_type.def>
#undef X
    // Larger than every kind: stands for "no port" (dsym_get_max_enum).
    DB_IPORT_MAX = 65535,
};

enum DB_OUTPUT_PORT_TYPE : uint32_t {
#define X(NAME, NUMBER) NAME = NUMBER,
#include <cdb/db_output_port_type.def>
#undef X
    DB_OPORT_MAX = 65535,
};

using DB_INPUT_PORT_TYPE_NAMESPACE = ZSYM_NUMBERED_NAMESPACE<ZSYM_NS_IPORT>;
using DB_OUTPUT_PORT_TYPE_NAMESPACE = ZSYM_NUMBERED_NAMESPACE<ZSYM_NS_OPORT>;
