// The running program's file as the host reports it (gen_get_module_filename), for tests that
// need the host to run from somewhere else.
#pragma once

#include <string>

namespace sim {

// What gen_get_module_filename answers from now on; empty puts the real file back.
void set_module_filename(const std::string& filename);

} // namespace sim
