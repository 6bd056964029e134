// A TB device made current, its configurations over a design's netlist, the chip and a translator:
// the bench of the translator's step tests, which run one step on one configuration and read the
// chip's lines.
#pragma once

#include <u2b2_ioss_tb_io96_translator_module.h>
#include <u2b2_ioss_zsym_auto.h>

#include <cdb/cdb_atom_node.h>
#include <dbcm/dbcm_chip.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_netlist.h>
#include <zsym/zsym.h>

#include <sim/configuration_run.h>
#include <sim/device.h>
#include <sim/devices/tb_io96.h>
#include <sim/journal.h>
#include <sim/netlist_builder.h>
#include <sim/settings.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

struct TB_TRANSLATOR_BENCH {
    using TRANSLATOR = U2B2_TB_IO96_TRANSLATOR_MODULE;
    using STEP = void (TRANSLATOR::*)(U2B2_CONFIG*, DBCM_CHIP*);

    sim::tb_io96_device device;
    sim::current_device_scope scope{device};
    sim::compilation_framework_scope framework;
    sim::netlist_builder design;
    U2B2_NETLIST::CDB_NETLIST netlist{design.top()};
    U2B2_CFG_DB db{&netlist};
    DBCM_CHIP chip{&device.config_model()};
    TRANSLATOR translator{U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms::IO96FS_WR};

    explicit TB_TRANSLATOR_BENCH(sim::tb_io96_params params) : device(std::move(params))
    {
        device.register_facts();
        for (const sim::tb_io96_instance& instance : device.instances()) {
            const ZSYM type = ZSYM::use(1, instance.type);
            auto* config = new U2B2_CONFIG(TRANSLATOR::BCM_SYMBOL(type), type, &device.config_model());
            config->create_hier_config(device.config_model().get_tree().get_branch(instance.node));
            db.add_config(ZSYM::use(1, instance.name), config, false);
        }
    }
    // The routing graph, loaded after fitting, for the steps that read it.
    void load_route() { DMGR_UTILITY::get_current_device()->get_die_info()->load_part(DEV_DIE_PART_ROUTE, ""); }
    U2B2_CONFIG* config(const std::string& name = "pio_0_0") { return db.get_config(ZSYM::use(1, name)); }
    // An atom of the configuration, placed at the block-level path (unplaced when it is empty).
    CDB_ATOM_NODE* atom(CDB_ATOM_TYPE type, const std::string& blc_path, const std::string& instance = "pio_0_0")
    {
        CDB_ATOM_NODE* a = design.add_atom(type, "a" + std::to_string(m_atoms++));
        if (!blc_path.empty())
            device.place_atom(a->get_id(), instance, blc_path);
        config(instance)->add_atom(a->get_id());
        return a;
    }
    void run(STEP step, const std::string& instance = "pio_0_0") { (translator.*step)(config(instance), &chip); }
    // Every line of the chip, in the chip's order.
    std::vector<std::string> all() const
    {
        std::vector<std::string> out;
        std::istringstream in(chip.dump());
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    // The chip's lines that set the attribute, in the chip's order.
    std::vector<std::string> lines(const std::string& attribute) const
    {
        std::vector<std::string> out;
        for (const std::string& line : all())
            if (line.find(" " + attribute + "=") != std::string::npos)
                out.push_back(line);
        return out;
    }

private:
    unsigned m_atoms = 0;
};

// Each test starts with an empty journal and leaves no configuration, setting or device behind.
class TB_TRANSLATOR_TEST : public ::testing::Test {
protected:
    void SetUp() override { sim::journal().reset(); }
    void TearDown() override
    {
        sim::configuration_reset();
        sim::settings_clear();
        sim::set_current_device(nullptr);
        sim::clear_device_facts();
        sim::journal().reset();
    }
};
