// Small fixtures of the configuration framework tests.
#pragma once

#include <msg/msg_internal_error.h>
#include <zsym/zsym.h>

#include <gtest/gtest.h>

#include <string>

namespace u2b2_test {

inline ZSYM bcm(const char* text) { return ZSYM::use(ZSYM_NS_CONFIG_MODEL, text); }

// The text of the internal error f raises, "" when it raises none.
template <typename F>
std::string internal_error_text(F&& f)
{
    try {
        f();
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        return e.text();
    }
    return "";
}

} // namespace u2b2_test
