// The configuration creator of the logical LVDS I/O tile. At load this file holds the library's
// memory tag; the creator itself comes with the logical I/O module.
#include <gen/mem_initializer.h>

namespace {

const MEM_INITIALIZER s_mem_initializer("U2B2_IOSS");

} // namespace
