// The simulation's side of the log database (logdb/logdb_database.h).
#pragma once

namespace sim {

// Empties the log database (between runs and test cases).
void logdb_clear();

} // namespace sim
