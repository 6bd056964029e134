// User assignments of a design: numbered variables on instance names.
#pragma once

#include <hdb/hdb_instance_name.h>

namespace sim {

void assignment_set(const HDB_INSTANCE_NAME* name, unsigned variable, int value);
// The variable does not apply to designs of the family.
void assignment_exclude_family(unsigned variable, int family);
void assignments_clear();

} // namespace sim
