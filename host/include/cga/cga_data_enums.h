// Field ids of generic-atom data, one enumeration per kind of data (cga_*_data.def). The enum
// translator of a kind (ztl_get_translator<CGA_INT_DATA_ENUM>(), ...) turns a parameter name
// into its field id and back.
#pragma once

#include <ztl/ztl_enum.h>

#pragma push_macro("X")
#undef X
#define X(NAME, NUMBER, ...) NAME = NUMBER,
enum CGA_BOOL_DATA_ENUM : int {
#include <cga/cga_bool_data.def>
};
enum CGA_INT_DATA_ENUM : int {
#include <cga/cga_int_data.def>
};
enum CGA_UINT_DATA_ENUM : int {
#include <cga/cga_uint_data.def>
};
enum CGA_ENUM_DATA_ENUM : int {
#include <cga/cga_enum_data.def>
};
enum CGA_TIME_DATA_ENUM : int {
#include <cga/cga_time_data.def>
};
enum CGA_BITVEC_DATA_ENUM : int {
#include <cga/cga_bitvec_data.def>
};
enum CGA_STRING_DATA_ENUM : int {
#include <cga/cga_string_data.def>
};
#undef X
#pragma pop_macro("X")

template <>
const ZTL_ENUM_TRANSLATOR<CGA_BOOL_DATA_ENUM>& ztl_get_translator<CGA_BOOL_DATA_ENUM>();
template <>
const ZTL_ENUM_TRANSLATOR<CGA_INT_DATA_ENUM>& ztl_get_translator<CGA_INT_DATA_ENUM>();
template <>
const ZTL_ENUM_TRANSLATOR<CGA_UINT_DATA_ENUM>& ztl_get_translator<CGA_UINT_DATA_ENUM>();
template <>
const ZTL_ENUM_TRANSLATOR<CGA_ENUM_DATA_ENUM>& ztl_get_translator<CGA_ENUM_DATA_ENUM>();
template <>
const ZTL_ENUM_TRANSLATOR<CGA_TIME_DATA_ENUM>& ztl_get_translator<CGA_TIME_DATA_ENUM>();
template <>
const ZTL_ENUM_TRANSLATOR<CGA_BITVEC_DATA_ENUM>& ztl_get_translator<CGA_BITVEC_DATA_ENUM>();
template <>
const ZTL_ENUM_TRANSLATOR<CGA_STRING_DATA_ENUM>& ztl_get_translator<CGA_STRING_DATA_ENUM>();
