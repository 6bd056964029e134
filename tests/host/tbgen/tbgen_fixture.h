// What the generator's test programs share: a fixture that leaves no device, facts, tracer
// entries or configuration behind, the route information of a device, and the integrity check's
// answer.
#pragma once

#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dygr/dygr_route_info.h>

#include "sim/configuration_run.h"
#include "sim/device.h"
#include "sim/devices/tb_io96.h"
#include "sim/re_network_tracer.h"

#include <gtest/gtest.h>

#include <string>

class TB_GENERATOR_TEST : public ::testing::Test {
protected:
    void TearDown() override
    {
        sim::re_tracer_reset();
        sim::set_current_device(nullptr);
        sim::clear_device_facts();
        sim::configuration_reset();
    }
    // The device made current, its die's route information loaded.
    const DYGR_ROUTE_INFO* route(const sim::tb_io96_device& d)
    {
        sim::set_current_device(&d);
        DEV_DIE_INFO* die = DMGR_UTILITY::get_current_device()->get_die_info();
        die->load_part(DEV_DIE_PART_ROUTE, "");
        return die->get_route_info();
    }
};

// What the integrity check finds wrong with the device; empty when nothing.
inline std::string tb_device_problem(const sim::tb_io96_device& d)
{
    std::string why;
    return sim::check_tb_io96_device(d, &why) ? "" : why;
}
