// Atom types and atom basic types: the tables cdb_atom_type.def and cdb_atom_basic_type.def.
// Their symbols are the names in namespaces 10 (types) and 11 (basic types), converted with
// dsym_* (dsym/dsym.h).
#pragma once

#include <zsym/zsym.h>

#include <cstdint>

enum CDB_ATOM_TYPE : uint16_t {
#define X(NAME, NUMBER) CDB_ATOM_##NAME##_ENUM = NUMBER,
#include <cdb/cdb_atom_type.def>
#undef X
    // Larger than every type (dsym_get_max_enum).
    CDB_ATOM_MAX_ENUM = 65535,
};

enum CDB_ATOM_BASIC_TYPE : uint16_t {
#define X(NAME, NUMBER) CDB_ATOM_BASIC_TYPE_##NAME = NUMBER,
#include <cdb/cdb_atom_basic_type.def>
#undef X
    CDB_ATOM_BASIC_TYPE_MAX = 65535,
};

using CDB_ATOM_TYPE_NAMESPACE = ZSYM_NUMBERED_NAMESPACE<ZSYM_NS_ATOM_TYPE>;
using CDB_ATOM_BASIC_TYPE_NAMESPACE = ZSYM_NUMBERED_NAMESPACE<ZSYM_NS_BASIC_TYPE>;
