// Translation helpers compiled into the calling library, and small lookups of placer objects.
//
// PCC::trans<DEV_ELEMENT_ENUM>(element) is the translator's type symbol of an element kind;
// PCC::trans<CDB_ATOM_BASIC_TYPE>(basic_type) its cell type.
// PCC::trans_port(type, port, index) is the symbol of a port of locations or cells of `type`.
//   Checks: the translator says the port is carried by `type` itself; a port carried by another
//   type is the internal error "t.first == type" (source periph/h/pcc_export) under the calling
//   library's tag. PCC::trans_port(element, port, index) asks the same of an element kind's
//   locations (check "t.first == PCC_TRANSLATOR::get().symbol(block)").
#pragma once

#include <pcc/pcc_translator.h>

#include <gen/host_header_tag.h>
#include <msg/msg_internal_error.h>

#include <vector>

class CDB_ATOM_NODE;
class CDB_CHIP_DB_ENTRY;
class FPP_CELL;
class FPP_LOCATION;
class FPP_RR_NODE;

namespace PCC {

template <typename E>
FPP_SYMBOL trans(E value);

template <>
__attribute__((visibility("hidden"))) inline FPP_SYMBOL trans<DEV_ELEMENT_ENUM>(DEV_ELEMENT_ENUM element)
{
    return PCC_TRANSLATOR::get().symbol(element);
}

template <>
__attribute__((visibility("hidden"))) inline FPP_SYMBOL trans<CDB_ATOM_BASIC_TYPE>(CDB_ATOM_BASIC_TYPE basic_type)
{
    return PCC_TRANSLATOR::get().symbol(basic_type);
}

__attribute__((visibility("hidden"))) inline FPP_SYMBOL trans_port(FPP_SYMBOL type, DB_INPUT_PORT_TYPE port,
                                                                   unsigned short index)
{
    const PCC_TRANSLATOR::PORT_TRANSLATION t = PCC_TRANSLATOR::get().translate_port(type, port, index);
    if (t.first != type)
        MSG_INTERNAL_ERROR::report("t.first == type", host_header_error_tag(), "periph/h/pcc_export", __LINE__);
    return t.second;
}

__attribute__((visibility("hidden"))) inline FPP_SYMBOL trans_port(FPP_SYMBOL type, DB_OUTPUT_PORT_TYPE port,
                                                                   unsigned short index)
{
    const PCC_TRANSLATOR::PORT_TRANSLATION t = PCC_TRANSLATOR::get().translate_port(type, port, index);
    if (t.first != type)
        MSG_INTERNAL_ERROR::report("t.first == type", host_header_error_tag(), "periph/h/pcc_export", __LINE__);
    return t.second;
}

// The port of the locations of element kind `block`, asked of the element kind: the translator
// must say that the element's own type carries it.
// Checks: "t.first == PCC_TRANSLATOR::get().symbol(block)" (source periph/h/pcc_export) under the
// calling library's tag.
__attribute__((visibility("hidden"))) inline FPP_SYMBOL trans_port(DEV_ELEMENT_ENUM block, DB_INPUT_PORT_TYPE port,
                                                                   unsigned short index)
{
    const PCC_TRANSLATOR::PORT_TRANSLATION t = PCC_TRANSLATOR::get().translate_port(block, port, index);
    if (t.first != PCC_TRANSLATOR::get().symbol(block))
        MSG_INTERNAL_ERROR::report("t.first == PCC_TRANSLATOR::get().symbol(block)", host_header_error_tag(),
                                   "periph/h/pcc_export", __LINE__);
    return t.second;
}

// The block gid a location was made for; DEV_ILLEGAL_GLOBAL_ID for none and for a null location.
unsigned gid_from_location(const FPP_LOCATION* location);
// The routing-element gid of a node; DEV_ILLEGAL_GLOBAL_ID for none and for a null node.
unsigned gid_from_rr_node(const FPP_RR_NODE* node);
// The atom of a cell, from the flow environment's netlist (PFLOW_ENV); null for a null cell, a
// cell of no atom and an atom that is gone.
CDB_ATOM_NODE* atom_from_cell(const FPP_CELL* cell);
// Hands routing-element paths (gids, source first) to the design's chip-database entry, which
// records them; journalled (category "chip_db"), an empty list too. A null entry records nothing.
void extract_simple_re_paths(const std::vector<std::vector<unsigned>>& paths, CDB_CHIP_DB_ENTRY* entry);

} // namespace PCC
