// The generation-6 explanations of a failed placement: the message the placer reports in place of
// its own when the failure is typical of I/O PLLs. Nothing is posted here. Reports under the
// module's source name.
#include "cpll_gen6.h"

#include "cpll_msgs.h"
#include "cpll_port_kinds.h"
#include "cpll_util.h"

#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>
#include <fpp/fpp_failure.h>
#include <gen/mem_initializer.h>
#include <pcc/pcc_export.h>

#include <vector>

namespace {

const MEM_INITIALIZER s_mem_initializer("CPLL");

constexpr const char* k_source = "periph/cpll/cpll_gen6";

[[noreturn]] void l_internal_error(const char* text, int line) { cpll_internal_error(text, k_source, line); }

using namespace CPLL_PORTS;   // the kinds the generation files share
constexpr unsigned short k_refclk_count = 4;

// The placer symbol of a text that some module must have interned.
FPP_SYMBOL l_existing(const char* text, const char* check, int line)
{
    const FPP_SYMBOL symbol = FPP_SYMBOL::lookup(text);
    if (symbol.is_null())
        l_internal_error(check, line);
    return symbol;
}

// The link's source cell, or the constraint's cell when the link names none.
FPP_CELL* l_source(const FPP_FAILED_CONSTRAINT& constraint)
{
    return constraint.source_cell != nullptr ? constraint.source_cell : constraint.cell;
}

FPP_CELL* l_destination(const FPP_FAILED_CONSTRAINT& constraint)
{
    return constraint.destination_cell != nullptr ? constraint.destination_cell : constraint.cell;
}

} // namespace

void CPLL_GEN6::user_error(const FPP_FAILED_CONSTRAINT& constraint, FPP_MSG_OVERRIDE& override_message)
{
    l_existing("IOPLL", "IOPLL != FPP_NULL", __LINE__);
    const FPP_SYMBOL refclk_pin = FPP_SYMBOL::use("IOPLL_REFCLK_PIN");

    // Each finding replaces what an earlier one set (the override frees the earlier message).
    if (int(m_num_merge_groups) > int(m_num_iopll_locations))
        override_message = MSG_CPLL::E::MORE_IOPLL_MERGE_GROUPS_THAN_LOCATIONS(int(m_num_merge_groups),
                                                                               int(m_num_iopll_locations));
    if (refclk_connection_caused_nofit(constraint)) {
        if (!check_refclk_source(override_message, constraint))
            check_bonded_bank_count(override_message);
    }
    if (constraint.kind == 0 && constraint.mark == 1 && constraint.symbol == refclk_pin) {
        const FPP_CELL* cell = constraint.cell;
        override_message = MSG_CPLL::E::REFCLK_TIED_TO_NONDEDICATED_PIN(cell != nullptr ? cell->user_cname(false) : "");
    }
}

bool CPLL_GEN6::refclk_connection_caused_nofit(const FPP_FAILED_CONSTRAINT& constraint)
{
    if (constraint.kind != 1)
        return false;
    const FPP_CELL* src = l_source(constraint);
    const FPP_CELL* dst = l_destination(constraint);
    if (src == nullptr || dst == nullptr)
        l_internal_error("src && dst", __LINE__);
    const FPP_SYMBOL iopll = PCC::trans<DEV_ELEMENT_ENUM>(DEV_ELEMENT_IOPLL);
    if (dst->type() != iopll)
        return false;
    for (unsigned short i = 0; i < k_refclk_count; ++i)
        if (constraint.destination_port == PCC::trans_port(iopll, k_refclk_iport, i))
            return true;
    return false;
}

bool CPLL_GEN6::check_refclk_source(FPP_MSG_OVERRIDE& override_message, const FPP_FAILED_CONSTRAINT& constraint)
{
    const FPP_CELL* source = l_source(constraint);
    if (source == nullptr)
        l_internal_error("src && dst", __LINE__);
    std::vector<FPP_CELL*> cells;
    source->get_linked_cells(cells, false, true, false, PCC::trans<DEV_ELEMENT_ENUM>(DEV_ELEMENT_IOPLL));
    if (cells.size() < 2)
        return false;
    override_message = MSG_CPLL::E::IOPLL_PROMOTE_SHARED_REFCLK(int(cells.size()), source->user_cname(false));
    return true;
}

bool CPLL_GEN6::check_bonded_bank_count(FPP_MSG_OVERRIDE& override_message)
{
    // One merge group per bank with a bonded reference-clock pin.
    return CPLL_UTIL::check_bonded_bank_count(override_message, m_fpp_device, m_io_cluster_sym,
                                              static_cast<int>(m_num_merge_groups), 1, k_source);
}
