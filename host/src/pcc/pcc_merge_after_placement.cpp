// PCC_MODULE::merge_atoms_with_custom_checker, the merge log and the log database.
#include <pcc/pcc_module.h>

#include <pcc/pcc_logdb_merge_log.h>
#include <pcc/pcc_translator.h>

#include <amm/amm_atom_mod_utility.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cut/cut_compare_atoms.h>
#include <dev/dev_device.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>
#include <logdb/logdb_database.h>

#include "sim/journal.h"
#include "sim/logdb.h"

#include <string>
#include <vector>

namespace {

// The report throws, so code after a failed check does not run and may use the checked pointer.
[[noreturn]] void l_internal_error(const char* text, int line)
{
    MSG_INTERNAL_ERROR::report(text, "PCC", "pcc_module", line);
}

void l_note(const std::string& text) { sim::journal().note("merge", text); }

// The text merge records give the atoms' kind: the element kind's name, else the type's own.
std::string l_element_text(FPP_SYMBOL location_type)
{
    const DEV_ELEMENT_ENUM element = PCC_TRANSLATOR::get().element(location_type);
    if (element != DEV_ELEMENT_INVALID)
        return DEV_ELEMENT_DESC(element).get_string_data(2);
    return location_type.text();
}

// absorbed's connections go over to into: its fan-out to into's outputs of the same port and
// index, the drivers of its inputs to into's inputs of the same port and index that have none.
bool l_absorb(AMM_ATOM_MOD_UTILITY* amm, CDB_ATOM_NODE* absorbed, CDB_ATOM_NODE* into)
{
    // The outputs are held in a local copy, as the calls below edit connections while the loop
    // runs.
    const std::vector<CDB_ATOM_OTERM*> outputs = absorbed->oterms();
    // An output that drives nothing has nothing to hand over and needs no counterpart on into.
    for (const CDB_ATOM_OTERM* out : outputs)
        if (out->get_first_fanout(CDB_TRAVERSE_RAW) != nullptr &&
            !amm->move_connections(absorbed, out->get_port_type(), out->get_port_index(), into, out->get_port_type(),
                                   out->get_port_index(), false))
            return false;
    const std::vector<CDB_ATOM_ITERM*> inputs = absorbed->iterms();
    for (const CDB_ATOM_ITERM* in : inputs) {
        // An undriven input is skipped, since there is no connection to carry over.
        CDB_ATOM_OTERM* driver = in->get_source(CDB_TRAVERSE_NETLIST);
        if (driver == nullptr)
            continue;
        const CDB_ATOM_ITERM* twin = into->get_input_term_by_type(in->get_port_type(), in->get_port_index());
        // A driver that into already has wins. If into has no such input yet, twin is null and
        // connect is still asked to make the connection.
        if (twin != nullptr && twin->get_source(CDB_TRAVERSE_NETLIST) != nullptr)
            continue;
        if (!amm->connect(driver, into, in->get_port_type(), in->get_port_index()))
            return false;
    }
    // Deletion comes last because the terms read above belong to absorbed. After it succeeds, the
    // caller must not use that pointer again.
    return amm->delete_atom(absorbed, false, false);
}

} // namespace

LOGDB_DATABASE* LOGDB_DATABASE::get_database()
{
    static LOGDB_DATABASE s_database;
    return &s_database;
}

void LOGDB_DATABASE::add_entry(const LOGDB_ENTRY& entry)
{
    m_entries.push_back(entry);
    sim::journal().note("logdb", "entry " + std::to_string(entry.kind) + " " + entry.element + ": " + entry.absorbed +
                                     " -> " + entry.into);
}

void sim::logdb_clear() { LOGDB_DATABASE::get_database()->clear(); }

// The same entry goes to this log and to the shared database, so each can be read without the
// other.
void PCC_LOGDB_MERGE_LOG::log_merge(const std::string& element, const std::string& absorbed, const std::string& into)
{
    const LOGDB_ENTRY entry{MERGE_ENTRY_KIND, element, absorbed, into};
    m_entries.push_back(entry);
    LOGDB_DATABASE::get_database()->add_entry(entry);
}

// Merges the atoms that share a placement site. The first atom found at a site survives, and each
// later one is compared with it and absorbed if equivalent. With atoms A, B and C, B is tried
// against A and then C against A; B and C are not compared with each other, even when B was
// refused.
bool PCC_MODULE::merge_atoms_with_custom_checker(FPP_SYMBOL location_type, const CUT_COMPARE_ATOMS* checker,
                                                 PCC_LOGDB_MERGE_LOG* log, const std::vector<FPP_LOCATION*>* locations,
                                                 bool)
{
    // The device is needed only to look up the sites. With a list from the caller it may be null,
    // and an empty list gives true with nothing done.
    if (locations == nullptr && m_fpp_device == nullptr)
        l_internal_error("m_fpp_device != NULL", __LINE__);
    const std::vector<FPP_LOCATION*> sites = locations != nullptr ? *locations : m_fpp_device->get_locations(location_type);
    const std::string element = l_element_text(location_type);
    bool all_made = true;
    for (const FPP_LOCATION* site : sites) {
        if (site == nullptr)
            continue;
        std::vector<CDB_ATOM_NODE*> atoms;
        // Cells that lead to no atom are left out, so the count below is of atoms, not of cells.
        for (const FPP_CELL* cell : site->get_cells())
            if (CDB_ATOM_NODE* atom = get_atom_from_fpp_cell(cell))
                atoms.push_back(atom);
        if (atoms.size() < 2)
            continue;
        // The cell order at the site decides which atom survives.
        CDB_ATOM_NODE* into = atoms.front();
        for (size_t k = 1; k < atoms.size(); ++k) {
            CDB_ATOM_NODE* absorbed = atoms[k];
            std::vector<CDB_ATOM_NODE*> pair{into, absorbed};
            // Without a checker every pair counts as equivalent. With one, the custom test is
            // asked only after the general test has passed, and both get the survivor first.
            const bool equivalent = checker == nullptr || (checker->are_atoms_equivalent(into, absorbed) &&
                                                           checker->are_atoms_equivalent_custom(pair, nullptr));
            // The names are taken now because a successful merge deletes absorbed, while the notes
            // and the log still need its name.
            const std::string absorbed_name = absorbed->get_string_hpath();
            const std::string into_name = into->get_string_hpath();
            if (!equivalent) {
                l_note("not merged at " + site->name() + ": " + absorbed_name + " and " + into_name);
                continue;
            }
            // Checked only when a merge is due, so a run in which no pair qualifies works without
            // m_amm.
            if (m_amm == nullptr)
                l_internal_error("m_amm != NULL", __LINE__);
            if (!l_absorb(m_amm, absorbed, into)) {
                l_note("merge failed at " + site->name() + ": " + absorbed_name + " into " + into_name);
                // Only a failed merge makes the result false; a pair found not equivalent does
                // not. The remaining atoms and sites are still tried.
                all_made = false;
                continue;
            }
            l_note("merged at " + site->name() + ": " + absorbed_name + " into " + into_name);
            // Only merges that were carried out reach the log; refusals and failures appear in the
            // journal alone.
            if (log != nullptr)
                log->log_merge(element, absorbed_name, into_name);
        }
    }
    return all_made;
}
