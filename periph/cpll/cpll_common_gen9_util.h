// What the two generation-9 I/O PLL modules (CPLL_COMMON_GEN9, CPLL_IO96_GEN9) do alike: walk the
// I/O PLL atoms of the design, find an atom's cell, resolve a port kind from its name, and fill
// core-clock promotion rules from a table. Header code; each caller gives its source name, under
// which the internal errors are reported (tag "CPLL").
#pragma once

#include "cpll_util.h"

#include <cclk/cclk_promotion_rule.h>
#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <cdb/cdb_atom_node.h>
#include <dsym/dsym.h>
#include <fpp/fpp_design_sys.h>

#include <optional>

namespace CPLL_GEN9_UTIL {

// Calls f(atom) for every I/O PLL atom of the netlist, descending into the child netlists of
// black boxes (traverse mode 1), in walk order. One walk, linear in the atoms. A module without
// netlist is the internal error "m_netlist != NULL".
template <typename F>
void for_each_iopll(CDB_ATOM_NETLIST* netlist, const char* source, F f)
{
    if (netlist == nullptr)
        cpll_internal_error("m_netlist != NULL", source, __LINE__);
    for (CDB_ATOM_ITERATOR<false> it(netlist, CDB_TRAVERSE_HIERARCHY, false); !it.at_end(); ++it)
        if ((*it)->is_iopll())
            f(*it);
}

// The atom's cell; none is the internal error "pll_cell".
inline FPP_CELL* pll_cell(const FPP_DESIGN* design, const CDB_ATOM_NODE* atom, const char* source)
{
    FPP_CELL* cell = design != nullptr ? design->cell_with_payload(atom->get_id()) : nullptr;
    if (cell == nullptr)
        cpll_internal_error("pll_cell", source, __LINE__);
    return cell;
}

// A port kind by its name or symbol; one the host does not know is the internal error
// "this->is_initialized()" (the empty optional's check).
template <typename KIND>
KIND port_kind(const char* name, const char* source)
{
    const std::optional<KIND> kind = dsym_string_to_enum<KIND>(name);
    if (!kind)
        cpll_internal_error("this->is_initialized()", source, __LINE__);
    return *kind;
}
template <typename KIND>
KIND port_kind(const ZSYM& symbol, const char* source)
{
    const std::optional<KIND> kind = dsym_symbol_to_enum<KIND>(symbol);
    if (!kind)
        cpll_internal_error("this->is_initialized()", source, __LINE__);
    return *kind;
}

// One promotion rule: the port names of the driving and the driven side (null: the side is left
// empty), each side with the I/O PLL element kind; the flag (unset: as created); whether the
// clock-type list becomes the single value "any type" (-1).
struct PROMOTION_RULE_ROW {
    const char* oport;
    const char* iport;
    std::optional<bool> flag;
    bool every_clock_type;
};

// Makes the rule of the row (owner "CPLL"), which the host keeps.
inline CCLK_PROMOTION_RULE* create_promotion_rule(const PROMOTION_RULE_ROW& row, const char* source)
{
    CCLK_PROMOTION_RULE* rule = CCLK_PROMOTION_RULE::create();
    if (row.oport != nullptr) {
        rule->m_oport_types.insert(port_kind<DB_OUTPUT_PORT_TYPE>(row.oport, source));
        rule->m_oport_elements.insert(DEV_ELEMENT_IOPLL);
    }
    if (row.iport != nullptr) {
        rule->m_iport_types.insert(port_kind<DB_INPUT_PORT_TYPE>(row.iport, source));
        rule->m_iport_elements.insert(DEV_ELEMENT_IOPLL);
    }
    if (row.flag.has_value())
        rule->m_flag = *row.flag;
    if (row.every_clock_type)
        rule->m_clock_types = {CDB_CLKBUF_CLOCK_TYPE_ANY};
    rule->m_owner = "CPLL";
    return rule;
}

} // namespace CPLL_GEN9_UTIL
