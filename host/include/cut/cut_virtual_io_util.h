// Virtual pins: instances the user assigned to be virtual I/O (the assignment variable below, any
// value other than 0), so that they stay inside the device instead of reaching a pin.
#pragma once

#include <hdb/hdb_instance_name.h>

// The assignment variable of the virtual-pin setting (a number of this host).
inline constexpr unsigned CUT_VIRTUAL_IO_ASSIGNMENT_VARIABLE = 2001;

namespace CUT_VIRTUAL_IO_UTIL {

// Whether the instance itself carries the assignment (enclosing instances do not count); false
// for a null name.
bool has_user_vio_assignment(const HDB_INSTANCE_NAME* name);

} // namespace CUT_VIRTUAL_IO_UTIL
