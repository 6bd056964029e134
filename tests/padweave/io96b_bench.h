// An IO96B device made current, a module "io96" of the IO96B creator and translator, one
// configuration per bank over a design's netlist, and the chip: the bench of the IO96B module's
// tests, which run the translator on one configuration and read the chip's lines.
#pragma once

#include <u2b2_ioss_io96b_config_creator_module.h>
#include <u2b2_ioss_io96b_translator_module.h>

#include <cdb/cdb_atom_node.h>
#include <dbcm/dbcm_chip.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_module.h>
#include <u2b2/u2b2_netlist.h>
#include <zsym/zsym.h>

#include <sim/configuration_run.h>
#include <sim/device.h>
#include <sim/devices/io96b.h>
#include <sim/netlist_builder.h>
#include <sim/settings.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using BLC = sim::io96b_blc::register_kind;

// An IO96B device made current, a module "io96" of a creator and a translator, one configuration
// per bank over a design's netlist, and the chip.
struct IO96B_BENCH {
    sim::io96b_device device;
    sim::current_device_scope scope{device};
    sim::compilation_framework_scope framework;
    sim::netlist_builder design;
    U2B2_NETLIST::CDB_NETLIST netlist{design.top()};
    U2B2_CFG_DB db{&netlist};
    DBCM_CHIP chip{&device.config_model()};
    std::unique_ptr<U2B2_MODULE> module;
    U2B2_IO96B_CONFIG_CREATOR_MODULE* creator = nullptr;
    U2B2_IO96B_TRANSLATOR_MODULE* translator = nullptr;

    explicit IO96B_BENCH(sim::io96b_params params = {.speed = 6, .vccio_voltages = {{"io96b_0", 27}}})
        : device(std::move(params))
    {
        device.register_facts();
        DEV_DIE_INFO* die = DMGR_UTILITY::get_current_device()->get_die_info();
        if (!die->is_part_loaded(DEV_DIE_PART_ROUTE))
            die->load_part(DEV_DIE_PART_ROUTE, "");
        creator = new U2B2_IO96B_CONFIG_CREATOR_MODULE();
        translator = new U2B2_IO96B_TRANSLATOR_MODULE();
        module.reset(U2B2_MODULE::create(ZSYM::use(1, "io96"), creator, translator));
        for (const sim::io96b_bank& bank : device.banks())
            creator->create_configs(&device.config_model(), bank.node, &db);
    }
    U2B2_CONFIG* config(const std::string& bank = "io96b_0") { return db.get_config(ZSYM::use(1, bank)); }
    CDB_ATOM_NODE* atom(CDB_ATOM_TYPE type, const std::string& blc, const std::string& bank = "io96b_0")
    {
        CDB_ATOM_NODE* a = design.add_atom(type, "a" + std::to_string(m_atoms++));
        device.place_atom(a->get_id(), bank, blc);
        config(bank)->add_atom(a->get_id());
        return a;
    }
    CDB_ATOM_NODE* driver() { return design.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "d" + std::to_string(m_atoms++)); }
    bool translate(const std::string& bank = "io96b_0") { return translator->translate(config(bank), &chip); }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        std::istringstream in(chip.dump());
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    // The chip's lines of one block (its own attributes, not those of blocks below it).
    std::vector<std::string> lines_of(const std::string& block) const
    {
        std::vector<std::string> out;
        for (const std::string& line : lines())
            if (line.rfind(block + " ", 0) == 0)
                out.push_back(line);
        return out;
    }

private:
    unsigned m_atoms = 0;
};

// Only these step keys on; every other step key off.
inline void only_steps(const std::set<std::string>& on)
{
    for (const char* key : {"u2b2_ioss_gh_io96_translate_atoms", "u2b2_ioss_gh_io96_powerdown",
                            "u2b2_ioss_gh_io96_translate_ip_root", "u2b2_ioss_gh_io96_translate_muxes",
                            "u2b2_ioss_gh_io96_translate_compblk", "u2b2_ioss_gh_io96_run_constra"})
        sim::settings_set(key, on.count(key) != 0 ? "on" : "off");
}

