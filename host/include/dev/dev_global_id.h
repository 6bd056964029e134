// Global ids (gids) of a die: place blocks and routing elements share one 32-bit id space. All
// ones means none: the parent of a top block, the end of a child list, a missing port.
#pragma once

inline constexpr unsigned DEV_ILLEGAL_GLOBAL_ID = 0xFFFFFFFFu;
