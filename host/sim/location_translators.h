// The device location translators made so far (dloc/dloc.h), for tests.
#pragma once

#include <vector>

namespace sim {

// The parts that have a translator, in the order they were made.
std::vector<int> location_translator_parts();
// Forgets every translator.
void location_translators_reset();

} // namespace sim
