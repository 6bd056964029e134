// Generic-atom writes that report their outcome instead of stopping the run.
//
// Unlike the generic-atom interface, a null atom is no internal error here: the write answers
// false. Otherwise a safe write is the interface's write (cga/cga_interface.h): false, and
// nothing changed, for an id that is no field of that kind or a value the field's enumeration
// does not name. The flag is kept in the journal line of the write and changes nothing else.
#pragma once

#include <cga/cga_data_enums.h>

class CDB_ATOM_NODE;

class CUT_ATOM_SAFE_SET {
public:
    static bool safe_set_enum_data(CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM field, int value, bool flag);
    static bool safe_set_int_data(CDB_ATOM_NODE* atom, CGA_INT_DATA_ENUM field, int value, bool flag);
};
