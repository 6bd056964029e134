// The atom catalogue: for every atom type, its kind (the class its atoms get), its basic type and
// the terminals an atom of the type is made with, as buses of one port kind and a width (indices
// 0 to width - 1), in order. Atoms of any type may get further terminals later
// (cdb_add_input_term, cdb_add_output_term); blackboxes and generic atoms start with none.
//
// An input bus may be made tied to GND: what the host makes of an input that a design leaves
// unconnected, where a plug-in tells a tied-off input from an undriven one (the I/O PLLs' DPRIO
// clock, 469).
#pragma once

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_type.h>
#include <cdb/db_port_type.h>

#include <cstdint>
#include <span>

struct CDB_ATOM_INPUT_BUS {
    DB_INPUT_PORT_TYPE port;
    uint16_t width;
    bool tied_to_gnd = false;
};

struct CDB_ATOM_OUTPUT_BUS {
    DB_OUTPUT_PORT_TYPE port;
    uint16_t width;
};

struct CDB_ATOM_TYPE_INFO {
    CDB_ATOM_TYPE type;
    CDB_ATOM_KIND kind;
    CDB_ATOM_BASIC_TYPE basic_type;
    std::span<const CDB_ATOM_INPUT_BUS> inputs;
    std::span<const CDB_ATOM_OUTPUT_BUS> outputs;
    CDB_ATOM_MODAL_KIND modal_kind;   // NONE for a type whose atoms are not modal
};

// The catalogue row of a type; null for a number that is no atom type.
const CDB_ATOM_TYPE_INFO* cdb_get_atom_type_info(CDB_ATOM_TYPE type);
// Every row, in the order of the atom-type table.
std::span<const CDB_ATOM_TYPE_INFO> cdb_get_atom_catalogue();
