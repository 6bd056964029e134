// The internal-error tag of host header code compiled into a library (the atom iterators, ...):
// each library reports such errors under its own tag ("CPLL", "U2B2_IOSS", ...). Every library
// defines it once, with hidden visibility, so that each keeps its own.
#pragma once

__attribute__((visibility("hidden"))) const char* host_header_error_tag();
