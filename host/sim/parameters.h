// The simulation's side of the generic-atom parameter store: the field tables by name, values as
// text (design files, builders, dumps), and the atom life cycle (forget on delete, copy on
// duplication). The plug-ins reach the same store through cga_current_interface(),
// CDB_ATOM_DYNAMIC and the field translators.
#pragma once

#include <cga/cga_interface.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CDB_ATOM_NODE;

namespace sim {

// "bool", "int", "uint", "enum", "time", "bitvec", "string".
const char* parameter_kind_name(CGA_DATA_KIND kind);

struct parameter_field {
    CGA_DATA_KIND kind;
    int id;
    const char* name;                         // the parameter name
    const char* enumerator;                   // "CGA_INT_IOPLL_C_CNT_0_HI_DIV", ...
    const ZTL_ENUM_TRANSLATOR_BASE* values;   // the values of an enumeration field; null: any value
};

// Every field of every kind, in table order. Built on first use; a table that gives two fields one
// id or one name, or an enumerator that is not "CGA_<KIND>_" and the upper-case name (with an
// optional qualifier between them, for names that differ from another only in case), is an
// internal error then.
const std::vector<parameter_field>& parameter_fields();
const parameter_field* find_parameter(std::string_view name);
const parameter_field* find_parameter(CGA_DATA_KIND kind, int id);

// Sets a parameter from text: bool on/off/true/false/1/0; int and uint decimal or 0x hex;
// enumeration a value name (or the number, for fields without named values); time a BIG_TIME
// text, frequencies allowed; bit vector a text of '0' and '1', bit 0 last. Answers false with a
// reason, and changes nothing, for an unknown name or a text that is no value of the parameter.
bool parameters_set_text(const CDB_ATOM_NODE* atom, std::string_view name, std::string_view text,
                         std::string* error = nullptr);
// The atom's parameters as "name = value" lines sorted by name, values in the text form above
// (enumeration values by name where they have one).
std::vector<std::string> parameters_dump(const CDB_ATOM_NODE* atom);
size_t parameters_count(const CDB_ATOM_NODE* atom);

// The atom is gone: its values and its dynamic view are dropped.
void parameters_forget(const CDB_ATOM_NODE* atom);
// The atom is gone: its LUT mask (AMM_ATOM_MOD_UTILITY::set_lutmask) is dropped as well. Atom ids
// start again with every design, so a mask left behind would belong to the next design's atom
// of that id.
void lutmask_forget(const CDB_ATOM_NODE* atom);
// to gets exactly the parameters of from (to's own are dropped); its dynamic view stays.
void parameters_copy(const CDB_ATOM_NODE* from, const CDB_ATOM_NODE* to);
// Drops every atom's parameters (tests).
void parameters_reset();
// Tests: every write of the field (kind, id) is refused (journalled, answered false) from now on,
// or accepted again with refuse false. parameters_reset accepts every field again.
void parameters_refuse_writes(CGA_DATA_KIND kind, int id, bool refuse = true);

// How journal lines name an atom. Without a namer an atom is "atom#<n>", n counting the atoms in
// the order the store first met them since the last reset.
void parameters_set_atom_namer(std::function<std::string(const CDB_ATOM_NODE*)> namer);

} // namespace sim
