// What the libraries built of the host's objects when they were loaded, for tests of their
// load-time state.
#pragma once

#include <cstddef>
#include <vector>

namespace sim {

// The name translators (DBS_TRANSLATOR) alive now.
unsigned live_dbs_translators();
// For every name translator made so far, in order, the number of symbols interned when it was
// made: a symbol interned later has an id of at least that number.
const std::vector<size_t>& dbs_translators_made();
// The number of symbols interned so far (namespaces included); the next new symbol gets it as
// its id.
size_t interned_symbols();

} // namespace sim
