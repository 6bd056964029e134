// Enumerations of generic-atom parameter values (CDB_IOPLL_*_ENUM, CDB_IO_REF_CLKTREE_*_ENUM, ...),
// one per block of cga_param_enums.def, each with its translator (ztl_get_translator<E>()).
#pragma once

#include <ztl/ztl_enum.h>

// Leaves the brace open for CGA_PARAM_ENUM_END to close. PREFIX is unused here, and since the
// enums are unscoped, a value name may appear in only one block.
#define CGA_PARAM_ENUM_BEGIN(TYPE, PREFIX) enum TYPE : int {
#define CGA_PARAM_ENUM_VALUE(NAME, NUMBER) NAME = NUMBER,
// Declares the translator specialization right after its enum, because C++ requires that
// declaration before any use that would instantiate the primary template.
#define CGA_PARAM_ENUM_END(TYPE)                                                                             \
    }                                                                                                         \
    ;                                                                                                         \
    template <>                                                                                               \
    const ZTL_ENUM_TRANSLATOR<TYPE>& ztl_get_translator<TYPE>();
#include <cga/cga_param_enums.def>
#undef CGA_PARAM_ENUM_BEGIN
#undef CGA_PARAM_ENUM_VALUE
#undef CGA_PARAM_ENUM_END
