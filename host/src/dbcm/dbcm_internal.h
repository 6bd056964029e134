// Reports of the configuration-bit model's broken expectations (tag "DBCM").
#pragma once

#include <msg/msg_internal_error.h>

#define DBCM_CHECK(condition, text, source)                                   \
    do {                                                                      \
        if (!(condition))                                                     \
            MSG_INTERNAL_ERROR::report(text, "DBCM", source, __LINE__);       \
    } while (false)
