// One IO96B bank of a small configuration-bit model device, with the multiplexer and
// compensation blocks the translator's own steps address, its configuration over a design's
// netlist, and the chip: the bench of the multiplexer and compensation-block step tests.
#pragma once

#include <u2b2_ioss_io96b_translator_module_steps.h>
#include <u2b2_ioss_zsym_auto.h>

#include <dbcm/dbcm_chip.h>
#include <dbcm/dbcm_device.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_netlist.h>
#include <zsym/zsym.h>

#include <sim/configuration_run.h>
#include <sim/devices/io96b_muxes.h>
#include <sim/journal.h>
#include <sim/netlist_builder.h>
#include <sim/udm_muxes.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

struct IO96B_STEPS_BENCH {
    DBCM_DEVICE device{ZSYM::use(1, "die")};
    int bank = -1;
    sim::netlist_builder design;
    U2B2_NETLIST::CDB_NETLIST netlist{design.top()};
    U2B2_CFG_DB db{&netlist};
    U2B2_CONFIG* config = nullptr;
    DBCM_CHIP chip{&device};
    U2B2_GENERIC::ATOM_DATABASE_ACCESSOR accessor;

    // with_blocks false: the bank's tree holds only what the test adds before finish().
    explicit IO96B_STEPS_BENCH(const sim::io96b_mux_params& params = {}, bool with_blocks = true)
    {
        bank = sim::dbcm_add_block(device, 0, "io96", "io96_0");
        if (with_blocks) {
            sim::io96b_add_mux_blocks(device, bank, params);
            finish();
        }
    }
    void finish()
    {
        const ZSYM io96 = ZSYM::use(1, "io96");
        config = new U2B2_CONFIG(ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>(io96), io96, &device);
        config->create_hier_config(device.get_tree().get_branch(bank));
        db.add_config(ZSYM::use(1, "io96_0"), config, false);
    }
    // Routes an output of the multiplexer at the bank-relative path from an input.
    static void route(const std::string& path, const std::string& output, const std::string& input)
    {
        sim::udm_route_mux("io96_0/" + path, output, input);
    }
    // Every line of the chip, in the chip's order.
    std::vector<std::string> all() const
    {
        std::vector<std::string> out;
        std::istringstream in(chip.dump());
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    // The value of a symbol attribute of the block at the bank-relative path; "" when unset.
    std::string value(const std::string& path, const std::string& attribute) const
    {
        const std::string prefix = "io96_0/" + path + " " + attribute + "=";
        for (const std::string& line : all())
            if (line.rfind(prefix, 0) == 0)
                return line.substr(prefix.size());
        return "";
    }
};

// Each test starts with an empty journal and the built-in multiplexer model, and leaves neither
// routes nor journal behind.
class IO96B_STEPS_TEST : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::journal().reset();
        sim::udm_mux_reset();
    }
    void TearDown() override
    {
        sim::udm_mux_reset();
        sim::configuration_reset();
        sim::debug_disable_all();
        sim::journal().reset();
    }
};
