/*
 * Turns placer locations, routing nodes and cells back into the device ids and atoms they stand
 * for, by way of their payloads, and hands routing paths to a chip database entry. It also holds
 * the one design-wide entry that modules fall back on.
 */
#include <pcc/pcc_export.h>

#include <pcc/pcc_env.h>
#include <cdb/cdb_chip_db_entry.h>
#include <sim/journal.h>

#include <string>
#include <dev/dev_global_id.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>

namespace PCC {

unsigned gid_from_location(const FPP_LOCATION* location)
{
    return location != nullptr && location->has_payload() ? location->payload() : DEV_ILLEGAL_GLOBAL_ID;
}

unsigned gid_from_rr_node(const FPP_RR_NODE* node)
{
    return node != nullptr && node->has_payload() ? node->payload() : DEV_ILLEGAL_GLOBAL_ID;
}

CDB_ATOM_NODE* atom_from_cell(const FPP_CELL* cell)
{
    // A cell without a payload stands for no atom. The lookup also gives null while PFLOW_ENV has
    // no netlist.
    if (cell == nullptr || !cell->has_payload())
        return nullptr;
    return PFLOW_ENV::get()->get_atom_by_id(cell->payload());
}

void extract_simple_re_paths(const std::vector<std::vector<unsigned>>& paths, CDB_CHIP_DB_ENTRY* entry)
{
    std::string text = "extract_simple_re_paths:";
    for (const std::vector<unsigned>& path : paths) {
        text += " [";
        // Paths {3, 7} and {9} are noted as "extract_simple_re_paths: [3->7] [9]".
        for (size_t i = 0; i < path.size(); ++i)
            text += (i == 0 ? "" : "->") + std::to_string(path[i]);
        text += "]";
    }
    if (paths.empty())
        text += " none";
    // The note is written even when there is no entry to receive the paths.
    sim::journal().note("chip_db", text);
    if (entry != nullptr)
        entry->add_re_paths(paths);
}

} // namespace PCC

CDB_CHIP_DB_ENTRY& CDB_CHIP_DB_ENTRY::design_entry()
{
    static CDB_CHIP_DB_ENTRY s_entry;
    return s_entry;
}
