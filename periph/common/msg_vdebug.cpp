/*
 * Sends printf-style debug text to the host's message system under the tag PRODUCT_DEBUG_TAG,
 * which the build must define, and answers whether a level is enabled for that same tag.
 */
#include "msg_vdebug.h"

#ifndef PRODUCT_DEBUG_TAG
#error "PRODUCT_DEBUG_TAG names the plug-in's debug tag"
#endif

void msg_vdebug_impl(MSG_D_LEVEL level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    msg_local_vdebug(PRODUCT_DEBUG_TAG, level, format, args);
    va_end(args);
}

bool msg_vdebug_is_enabled(MSG_D_LEVEL level)
{
    if (!msg_initialized || !MSG_D::debug_messages_enabled(nullptr))
        return false;
    MSG_D probe(nullptr);
    return probe.set_enabled(PRODUCT_DEBUG_TAG, level);
}

const char* msg_vdebug_tag() { return PRODUCT_DEBUG_TAG; }

#include <gen/host_header_tag.h>

const char* host_header_error_tag() { return PRODUCT_DEBUG_TAG; }
