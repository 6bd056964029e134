#include "load_time_reads.h"

namespace {

// The program's own static initialisers run after those of the libraries it links, and before any
// test can reset the journal.
const std::vector<sim::setting_read> s_reads = sim::journal().settings;

} // namespace

namespace padweave_test {

const std::vector<sim::setting_read>& load_time_reads() { return s_reads; }

} // namespace padweave_test
