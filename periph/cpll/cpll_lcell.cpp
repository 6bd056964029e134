// The tie-off module: class, factory and the insertion of shared tie-off cells before placement.
// The split per clock sector after placement is in cpll_lcell_sector.cpp.
#include "cpll_lcell.h"

#include "cpll_lcell_internal.h"

#include <amm/amm_atom_mod_utility.h>
#include <cclk/cclk_promotion_rule.h>
#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cdb/cdb_lutmask.h>
#include <cfg/cfg.h>
#include <fpp/fpp_design_sys.h>
#include <gen/mem_initializer.h>
#include <hdb/hdb_instance_name.h>

#include <boost/range/adaptor/filtered.hpp>

namespace {

// Before placement, the tied-off DPRIO clocks of the I/O PLLs are given a real constant-1 driver,
// shared within a partition, and the host is told that this clock may be promoted. The netlist
// stage runs the insertion walk, which looks up each PLL's partition in m_partition_map, makes a
// cell on a miss, and then swaps the PLL's old tie for that cell. The map outlives the stage,
// because the split after placement reads it to recognise the shared cells. The host must have set
// m_netlist and m_amm before the walk makes its first edit.
const MEM_INITIALIZER s_mem_initializer("CPLL");

} // namespace

PCC_MODULE* CPLL::create_lcell_module() { return new CPLL_LCELL(); }

CPLL_LCELL::~CPLL_LCELL() = default;

const std::string& CPLL_LCELL::name() const
{
    static const std::string s_name("CPLL_LCELL");
    return s_name;
}

bool CPLL_LCELL::netlist_legalize_without_design()
{
    if (!cfg_is_on(k_master_key, true))
        return true;
    // The flag keeps a later call from walking again with k back at 0, which could repeat a cell
    // name. It also matters after the split, when map entries can be null and a lookup that found
    // one would end in an internal error. With the master setting off the flag stays clear, so a
    // later call can still insert.
    if (!m_inserted && insert_pll_dprio_clock_tie_off_lcell())
        m_inserted = true;
    if (!cfg_is_on(k_set_global_key, true))
        return true;
    // The host owns the rule; every call that comes this far makes one.
    CCLK_PROMOTION_RULE* rule = CCLK_PROMOTION_RULE::create();
    rule->m_iport_types.insert(k_dprio_clk);
    rule->m_iport_elements.insert(k_iopll_element);
    rule->m_owner = "CPLL";
    return true;
}

bool CPLL_LCELL::insert_pll_dprio_clock_tie_off_lcell()
{
    unsigned k = 0;
    const auto plls = m_netlist->nodes(CDB_TRAVERSE_HIERARCHY) | boost::adaptors::filtered(&l_is_pll);
    // New cells are appended to the PLLs' netlists: the walk stays valid and filters them out.
    for (CDB_ATOM_NODE* pll : plls) {
        if (!pll->is_modifiable())
            continue;
        const CDB_ATOM_ITERM* dprio = pll->get_input_term_by_type(k_dprio_clk, 0);
        // The null test must come first, since the other two use the terminal. A constant tie
        // alone is not enough: a terminal that also has a source is in use and is left alone.
        const bool tied_off = dprio == nullptr || (dprio->has_constant_tie() && dprio->get_source(CDB_TRAVERSE_RAW) == nullptr);
        if (!tied_off) {
            l_debug("PLL DPRIO CLK is not tied off for PLL: %i; do nothing", static_cast<int>(pll->get_id()));
            continue;
        }
        const std::string key = l_partition_key(pll);
        auto entry = m_partition_map.find(key);
        if (entry == m_partition_map.end()) {
            l_debug("PLL DPRIO CLK creating LCELL for partition: %s", key.c_str());
            // The result is stored even when it is null; connect_lcell_to_pll then stops the run.
            // As k moves only here, PLLs in partitions A, A, B use cells 0, 0 and 1.
            entry = m_partition_map.emplace(key, create_lcell_atom(pll, std::to_string(k))).first;
            ++k;
        }
        CDB_ATOM_NODE* lcell = entry->second;
        l_debug("PLL DPRIO CLK is tied off for PLL: %i; use common LCELL: %u", static_cast<int>(pll->get_id()),
              lcell != nullptr ? lcell->get_id() : 0u);
        disconnect_pll_dprio(pll);
        connect_lcell_to_pll(lcell, pll);
    }
    return true;
}

CDB_ATOM_NODE* CPLL_LCELL::create_lcell_atom(CDB_ATOM_NODE* pll, std::string suffix)
{
    if (m_amm == nullptr)
        l_internal_error("m_amm != NULL", __LINE__);
    CDB_ATOM_NODE* lcell = m_amm->create(k_lcell_type, k_lcell_kind_code, pll, k_lcell_prefix + suffix);
    // The mask gives 1 for all 2^6 = 64 input combinations, so the cell's inputs can stay
    // unconnected.
    if (lcell != nullptr)
        m_amm->set_lutmask(lcell, CDB_LUTMASK::get_vcc_mask(k_lcell_inputs), k_lcell_inputs);
    return lcell;
}

void CPLL_LCELL::disconnect_pll_dprio(CDB_ATOM_NODE* pll)
{
    if (pll == nullptr)
        l_internal_error("pll_atom", __LINE__);
    if (CDB_ATOM_ITERM* dprio = pll->get_input_term_by_type(k_dprio_clk, 0)) {
        if (m_amm == nullptr)
            l_internal_error("m_amm != NULL", __LINE__);
        m_amm->disconnect(dprio, false);
    }
}

void CPLL_LCELL::connect_lcell_to_pll(CDB_ATOM_NODE* lcell, CDB_ATOM_NODE* pll)
{
    if (lcell == nullptr)
        l_internal_error("lcell_atom", __LINE__);
    CDB_ATOM_OTERM* oterm = lcell->get_output_term_by_type(k_lcell_out, 0);
    if (oterm == nullptr)
        l_internal_error("oterm", __LINE__);
    if (m_amm == nullptr)
        l_internal_error("m_amm != NULL", __LINE__);
    // Only the source terminal and the destination are named; the rest keeps its unset values.
    AMM_CONNECTION connection;
    connection.src_oterm = oterm;
    connection.dst_atom = pll;
    connection.iport_type = k_dprio_clk;
    connection.iport_index = 0;
    m_amm->connect(connection, false);
}

// Atoms that are no PLL answer true so that the split can ask this of every atom in the netlist
// and be held back only by a PLL without a cell. The design model is needed only once a PLL is
// met.
bool CPLL_LCELL::pll_has_fpp_cell(CDB_ATOM_NODE* atom)
{
    if (!l_is_pll(atom))
        return true;
    if (m_fpp_design == nullptr)
        l_internal_error("m_fpp_design != NULL", __LINE__);
    return m_fpp_design->cell_with_payload(atom->get_id()) != nullptr;
}
