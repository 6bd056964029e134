// Shared by the placer-model tests.
#pragma once

#include <msg/msg_internal_error.h>

#include <gtest/gtest.h>

#include <string>

// The tag this test program reports header-code internal errors under.
inline constexpr const char* k_test_tag = "FPP_TEST";

// Runs f and expects the internal error with that text and tag.
template <typename F>
void expect_internal_error(F f, const std::string& text, const std::string& tag)
{
    try {
        f();
        ADD_FAILURE() << "no internal error, expected \"" << text << "\"";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.text(), text);
        EXPECT_EQ(e.tag(), tag);
    }
}
