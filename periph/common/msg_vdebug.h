// Level-gated debug text under the plug-in's own tag (fixed when the plug-in is built).
#pragma once

#include <msg/msg.h>

#define MSG_VDEBUG_LOCAL __attribute__((visibility("hidden")))

MSG_VDEBUG_LOCAL void msg_vdebug_impl(MSG_D_LEVEL level, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Whether text at level would be shown; lets callers skip building expensive text.
MSG_VDEBUG_LOCAL bool msg_vdebug_is_enabled(MSG_D_LEVEL level);
// The plug-in's debug tag.
MSG_VDEBUG_LOCAL const char* msg_vdebug_tag();
