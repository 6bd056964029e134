// Shared by the device-database tests.
#pragma once

#include "sim/device.h"
#include "sim/journal.h"

#include <cdb/db_port_type.h>
#include <dygr/dygr_place_info_singleton_manager.h>
#include <msg/msg_internal_error.h>

#include <gtest/gtest.h>

#include <string>

// The tag this program reports header-code internal errors under.
inline constexpr const char* k_test_tag = "DEVICE_TEST";

// Runs f and expects the internal error with that text and tag (and source, when given).
template <typename F>
void expect_internal_error(F f, const std::string& text, const std::string& tag, const std::string& source = {})
{
    try {
        f();
        ADD_FAILURE() << "no internal error, expected \"" << text << "\"";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.text(), text);
        EXPECT_EQ(e.tag(), tag);
        if (!source.empty()) {
            EXPECT_EQ(e.source(), source);
        }
    }
}

// Every case starts with no current device, PDB place information and an empty journal, and
// leaves it so.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset()
    {
        sim::set_current_device(nullptr);
        sim::set_place_info_flavour(DYGR_PLACE_INFO_PDB);
        sim::journal().reset();
    }
};
