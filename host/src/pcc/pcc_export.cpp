#include <pcc/pcc_export.h>

#include <pcc/pcc_env.h>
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
    if (cell == nullptr || !cell->has_payload())
        return nullptr;
    return PFLOW_ENV::get()->get_atom_by_id(cell->payload());
}

} // namespace PCC
