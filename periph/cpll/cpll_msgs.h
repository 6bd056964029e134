// The messages of I/O PLL and reference-clock placement. Each factory returns a fresh message the
// caller owns: attach infos (the error then owns them), post, delete. Info and warning factories
// return the host's null message when the default index suppresses the id; errors are never
// suppressed.
#pragma once

#include <msg/msg.h>

#include <string>

namespace MSG_CPLL {
namespace E {
#define CPLL_MSG_E(id, name, severity, text, params, ...) MSG_E* name params;
#define CPLL_MSG_I(...)
#define CPLL_MSG_W(...)
#define CPLL_MSG(kind, ...) CPLL_MSG_##kind(__VA_ARGS__)
#include "cpll_msgs.def"
#undef CPLL_MSG_E
#undef CPLL_MSG_I
#undef CPLL_MSG_W
} // namespace E
namespace I {
#define CPLL_MSG_E(...)
#define CPLL_MSG_I(id, name, severity, text, params, ...) MSG_I* name params;
#define CPLL_MSG_W(...)
#include "cpll_msgs.def"
#undef CPLL_MSG_E
#undef CPLL_MSG_I
#undef CPLL_MSG_W
} // namespace I
namespace W {
#define CPLL_MSG_E(...)
#define CPLL_MSG_I(...)
#define CPLL_MSG_W(id, name, severity, text, params, ...) MSG_W* name params;
#include "cpll_msgs.def"
#undef CPLL_MSG_E
#undef CPLL_MSG_I
#undef CPLL_MSG_W
#undef CPLL_MSG
} // namespace W
} // namespace MSG_CPLL
