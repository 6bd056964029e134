// Small helpers the test programs share.
#pragma once

#include <msg/msg_internal_error.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

// The text of the internal error f raises; empty when it raises none.
inline std::string internal_error_of(const std::function<void()>& f)
{
    try {
        f();
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        return e.text();
    }
    return "";
}

// The text of the internal error f raises, which must carry the tag (a failed expectation
// otherwise); "(none)" when it raises none.
inline std::string internal_error_text(const std::function<void()>& f, const std::string& tag)
{
    try {
        f();
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.tag(), tag);
        return e.text();
    }
    return "(none)";
}

// The whole file as text; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
