// The settings reads made while the libraries were loaded, taken before main() runs.
#pragma once

#include <sim/journal.h>

#include <vector>

namespace padweave_test {

const std::vector<sim::setting_read>& load_time_reads();

} // namespace padweave_test
