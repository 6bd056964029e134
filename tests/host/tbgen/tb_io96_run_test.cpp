// The configuration run on a generated TB device before any module exists: every registrar is
// asked with the family and device of the run, none answers with a module, and so nothing is
// configured and the chip stays empty.
#include <dbcm/dbcm_bundle.h>
#include <u2b2/u2b2_module.h>

#include "sim/configuration_run.h"
#include "sim/devices/tb_io96.h"
#include "sim/journal.h"
#include "sim/netlist_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A registrar of a block type whose module does not exist yet: it notes what it was asked.
class pending_registrar : public U2B2_MODULE_REGISTRAR {
public:
    explicit pending_registrar(std::string type) : m_type(std::move(type)) {}
    U2B2_MODULE* register_module(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM device) override
    {
        asked.push_back(m_type + " " + std::to_string(family) + " " + std::to_string(device));
        return nullptr;
    }
    static inline std::vector<std::string> asked;

private:
    std::string m_type;
};

TEST(TbIo96Run, WithoutModulesTheRunAsksEveryRegistrarAndConfiguresNothing)
{
    sim::journal().reset();
    pending_registrar::asked.clear();
    const sim::tb_io96_device device({.device = 341});
    const sim::current_device_scope scope(device);
    device.register_facts();

    // One atom placed in a bank, so that the run has a design to offer.
    sim::netlist_builder netlist;
    CDB_ATOM_NODE* lane = netlist.add_atom(CDB_ATOM_IO_12_LANE_ENUM, "lane");
    device.place_atom(lane->get_id(), "pio_1_3", sim::tb_io96_blc::lane(false, 2));

    const pending_registrar fs("tbio96fs_wr");
    const pending_registrar esram("tbesram_bf");
    const pending_registrar ciopio("tbciopio_top");
    const sim::configuration_result result =
        sim::configuration_run(device.config_model(), *netlist.top(), DEV_FAMILY_ENUM(29), DEV_DEVICE_ENUM(341));

    EXPECT_EQ(pending_registrar::asked,
              (std::vector<std::string>{"tbio96fs_wr 29 341", "tbesram_bf 29 341", "tbciopio_top 29 341"}));
    // The registrars, in the order they became known, and nothing after them: no module has a
    // serial-data, configuration or cleanup step to run.
    EXPECT_EQ(sim::journal().events_of("config"),
              (std::vector<std::string>{"registrar 0: none", "registrar 1: none", "registrar 2: none"}));
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.registrars, (std::vector<std::string>{"", "", ""}));
    EXPECT_TRUE(result.modules.empty());
    EXPECT_TRUE(result.configurations.empty());
    EXPECT_EQ(result.configs->size(), 0u);
    EXPECT_TRUE(result.port_map->empty());
    EXPECT_EQ(result.chip->dump(), "");
    EXPECT_TRUE(sim::journal().events_of("chip").empty());
    EXPECT_EQ(DBCM_BUNDLE_SINGLETON::get_bundle(), nullptr);

    sim::configuration_reset();
    sim::clear_device_facts();
}

TEST(TbIo96Run, WithoutRegistrarsTheRunHasNothingToAsk)
{
    sim::journal().reset();
    const sim::tb_io96_device device({.rows = 1, .banks_per_row = 2});
    const sim::current_device_scope scope(device);
    sim::netlist_builder netlist;
    const sim::configuration_result result =
        sim::configuration_run(device.config_model(), *netlist.top(), DEV_FAMILY_ENUM(29), DEV_DEVICE_ENUM(341));
    EXPECT_TRUE(sim::journal().events_of("config").empty());
    EXPECT_TRUE(result.registrars.empty());
    EXPECT_EQ(result.chip->dump(), "");
    sim::clear_device_facts();
}

} // namespace
