/*
 * Tells whether a name carries the virtual I/O assignment with a non-zero value; null or no
 * assignment gives false.
 */
#include <cut/cut_virtual_io_util.h>

#include <hdb/hdb_derived_option.h>

bool CUT_VIRTUAL_IO_UTIL::has_user_vio_assignment(const HDB_INSTANCE_NAME* name)
{
    if (name == nullptr)
        return false;
    const HDB_OPTION_VALUE* value = hdb_find_option(name, CUT_VIRTUAL_IO_ASSIGNMENT_VARIABLE, false);
    return value != nullptr && value->get_value() != 0;
}
