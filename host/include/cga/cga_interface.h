// The generic-atom interface: an atom's parameters by numeric field id.
//
// Every atom has one store of parameters. The same values are reached three ways: by field id
// here (cga_current_interface()), by interned parameter name through the dynamic-atom view
// (CDB_ATOM_DYNAMIC, cga/cdb_atom_dynamic.h), and by parameter name through the field
// translators (ztl_get_translator<CGA_INT_DATA_ENUM>() and its twins give the field id of a name).
// Field ids and their names are the tables cga/cga_*_data.def; an enumeration field may name the
// enumeration its values belong to (cga/cga_param_enums.def, included here for the holders).
//
// Reads answer false, and leave the output as it was, when the atom holds no value of that kind
// for the field (never written, or a field of another kind). An enumeration read puts the value
// into any holder: the holder's enumeration need not be the field's.
// Writes answer false, change nothing and note the refusal, when the id is no field of that kind,
// when an enumeration field with named values is given a value it does not name, or when a time
// has no unit. Every write is journalled (category "parameter").
//
// Checks (internal errors, tag "CGA"): a null atom ("atom != nullptr") and a null output
// ("value != nullptr").
#pragma once

#include <cga/cga_data_enums.h>
#include <cga/cga_param_enums.h>
#include <ztl/big_time.h>
#include <ztl/ztl_bool_vector.h>
#include <ztl/ztl_enum.h>

#include <string>

class CDB_ATOM_NODE;

// The kinds of generic-atom data the store holds.
enum CGA_DATA_KIND : int {
    CGA_BOOL_DATA,
    CGA_INT_DATA,
    CGA_UINT_DATA,
    CGA_ENUM_DATA,
    CGA_TIME_DATA,
    CGA_BITVEC_DATA,
    CGA_STRING_DATA,
};

template <typename FIELD>
struct CGA_FIELD_KIND;
template <>
struct CGA_FIELD_KIND<CGA_BOOL_DATA_ENUM> { static constexpr CGA_DATA_KIND kind = CGA_BOOL_DATA; };
template <>
struct CGA_FIELD_KIND<CGA_INT_DATA_ENUM> { static constexpr CGA_DATA_KIND kind = CGA_INT_DATA; };
template <>
struct CGA_FIELD_KIND<CGA_UINT_DATA_ENUM> { static constexpr CGA_DATA_KIND kind = CGA_UINT_DATA; };
template <>
struct CGA_FIELD_KIND<CGA_ENUM_DATA_ENUM> { static constexpr CGA_DATA_KIND kind = CGA_ENUM_DATA; };
template <>
struct CGA_FIELD_KIND<CGA_TIME_DATA_ENUM> { static constexpr CGA_DATA_KIND kind = CGA_TIME_DATA; };
template <>
struct CGA_FIELD_KIND<CGA_BITVEC_DATA_ENUM> { static constexpr CGA_DATA_KIND kind = CGA_BITVEC_DATA; };
template <>
struct CGA_FIELD_KIND<CGA_STRING_DATA_ENUM> { static constexpr CGA_DATA_KIND kind = CGA_STRING_DATA; };

class CGA_INTERFACE {
public:
    bool get_bool_data(const CDB_ATOM_NODE* atom, CGA_BOOL_DATA_ENUM field, bool* value) const;
    bool set_bool_data(const CDB_ATOM_NODE* atom, CGA_BOOL_DATA_ENUM field, bool value);
    bool get_int_data(const CDB_ATOM_NODE* atom, CGA_INT_DATA_ENUM field, int* value) const;
    bool set_int_data(const CDB_ATOM_NODE* atom, CGA_INT_DATA_ENUM field, int value);
    bool get_uint_data(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM field, unsigned* value) const;
    bool set_uint_data(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM field, unsigned value);
    bool get_enum_data(const CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM field, ZTL_ENUM_BASE* holder) const;
    bool set_enum_data(const CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM field, int value);
    bool get_time_data(const CDB_ATOM_NODE* atom, CGA_TIME_DATA_ENUM field, BIG_TIME* value) const;
    bool set_time_data(const CDB_ATOM_NODE* atom, CGA_TIME_DATA_ENUM field, const BIG_TIME& value);
    bool get_bitvec_data(const CDB_ATOM_NODE* atom, CGA_BITVEC_DATA_ENUM field, ZTL_BOOL_VECTOR* value) const;
    bool set_bitvec_data(const CDB_ATOM_NODE* atom, CGA_BITVEC_DATA_ENUM field, const ZTL_BOOL_VECTOR& value);
    bool get_string_data(const CDB_ATOM_NODE* atom, CGA_STRING_DATA_ENUM field, std::string* value) const;
    bool set_string_data(const CDB_ATOM_NODE* atom, CGA_STRING_DATA_ENUM field, const std::string& value);

    // Whether the atom holds a value for the field (a read would succeed).
    template <typename FIELD>
    bool has_data(const CDB_ATOM_NODE* atom, FIELD field) const
    {
        return has_data(atom, CGA_FIELD_KIND<FIELD>::kind, static_cast<int>(field));
    }
    bool has_data(const CDB_ATOM_NODE* atom, CGA_DATA_KIND kind, int field) const;
};

// The one interface of the process.
CGA_INTERFACE* cga_current_interface();
