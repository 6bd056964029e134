// The HVIO I/O PLL module: a new module on every factory call, every stage true and without an
// effect on the device model, the design model or the netlist, one profiling bin per stage but
// the netlist stage without a design.
#include "gen6_test_support.h"

#include "cpll_gen7.h"
#include "cpll_hvio.h"

#include "cio/cio_gen6.h"
#include "sim/devices/device_file.h"
#include "sim/devices/gen7.h"
#include "sim/netlist_text.h"
#include "sim/placement_run.h"
#include "sim/promotion_rules.h"

#include <amm/amm_atom_mod_utility.h>
#include <cga/cga_interface.h>
#include <fpp/fpp.h>
#include <pcc/pcc_env.h>

#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An I/O PLL fed from a dedicated clock pin, its output clock 0 driving a core cell.
void l_add_pll(sim::netlist_builder& netlist, const std::string& name)
{
    CDB_ATOM_NODE* pad = netlist.add_atom(CDB_ATOM_IO_PAD_ENUM, name + "_pad");
    CDB_ATOM_NODE* ibuf = netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, name + "_ibuf");
    CDB_ATOM_NODE* pll = netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, name);
    CDB_ATOM_NODE* core = netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, name + "_core");
    netlist.connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
    netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REFCLK, 0);
    netlist.connect(pll, DB_OPORT_IOPLL_OUTCLK, 0, core, DB_IPORT_DATAA, 0);
    EXPECT_TRUE(cga_current_interface()->set_enum_data(pll, CGA_ENUM_IOPLL_FEEDBACK, 2));
}

// Everything the module could change, as text.
struct SNAPSHOT {
    std::string device, design;
    std::vector<std::string> netlist;
    bool operator==(const SNAPSHOT&) const = default;
};

TEST(HvioModule, EveryFactoryCallMakesAModuleOfItsName)
{
    const std::unique_ptr<PCC_MODULE> first(CPLL::create_hvio_module());
    const std::unique_ptr<PCC_MODULE> second(CPLL::create_hvio_module());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->name(), "CPLL_HVIO");
    EXPECT_EQ(&first->name(), &second->name());   // one static string
    EXPECT_TRUE(first->is_required());            // the host's default
}

// Each stage on models that the I/O module and the generation-7 module have filled from an HVIO
// device and a design with two I/O PLLs: the same text before and after, and the stage's own bin.
TEST(HvioModule, EveryStageLeavesTheModelsAndTheNetlistAsTheyWere)
{
    sim::gen7_device device({.family = 28, .layout = {.columns = 1, .sites_per_column = 2}, .hvio_tiles = true});
    ASSERT_TRUE(device.facts.tiles.count(3));
    sim::current_device_scope scope(device);
    sim::netlist_builder netlist;
    l_add_pll(netlist, "pll0");
    l_add_pll(netlist, "pll1");
    AMM_ATOM_MOD_UTILITY amm;
    FPP_DEVICE fpp_device;
    FPP_DESIGN fpp_design;
    const std::unique_ptr<PCC_MODULE> io(CIO::create_gen6_module());
    const std::unique_ptr<PCC_MODULE> pll(CPLL::create_gen7_module());
    const std::unique_ptr<PCC_MODULE> hvio(CPLL::create_hvio_module());
    const PCC_HOST_CONTEXT context = PCC_HOST_CONTEXT::for_current_device(netlist.top(), &amm, nullptr);
    for (PCC_MODULE* m : {io.get(), pll.get(), hvio.get()}) {
        m->attach_to_host(context);
        m->set_device(&fpp_device);
        m->set_design(&fpp_design);
    }
    ASSERT_TRUE(io->create_device() && pll->create_device() && io->create_design() && pll->create_design());
    ASSERT_FALSE(fpp_design.cells().empty());

    const auto snapshot = [&] {
        std::ostringstream d, c;
        fpp_device.write(d, true);
        fpp_design.write(c);
        return SNAPSHOT{d.str(), c.str(), sim::netlist_text(*netlist.top())};
    };
    struct STAGE_CASE {
        const char* bin;   // null: no bin
        std::function<bool()> stage;
    };
    PCC_MODULE* m = hvio.get();
    const STAGE_CASE cases[] = {
        {"CPLL_HVIO::create_device", [m] { return m->create_device(); }},
        {"CPLL_HVIO::alter_device", [m] { return m->alter_device(); }},
        {"CPLL_HVIO::create_design", [m] { return m->create_design(); }},
        {"CPLL_HVIO::alter_design", [m] { return m->alter_design(); }},
        {"CPLL_HVIO::netlist_read_assignments", [m] { return m->netlist_read_assignments(); }},
        {nullptr, [m] { return m->netlist_legalize_without_design(); }},
        {"CPLL_HVIO::post_process_legal_placement", [m] { return m->post_process_legal_placement(); }},
    };
    for (const STAGE_CASE& c : cases) {
        SCOPED_TRACE(c.bin ? c.bin : "netlist_legalize_without_design");
        const SNAPSHOT before = snapshot();
        sim::journal().reset();
        EXPECT_TRUE(c.stage());
        EXPECT_EQ(snapshot(), before);
        const auto& bins = sim::journal().bins;
        if (c.bin == nullptr) {
            EXPECT_TRUE(bins.empty());
            continue;
        }
        ASSERT_EQ(bins.size(), 2u);
        EXPECT_TRUE(bins[0].open);
        EXPECT_EQ(bins[0].tag, "CPLL");
        EXPECT_EQ(bins[0].name, c.bin);
        EXPECT_EQ(bins[0].level, 0x7fffffff);
        EXPECT_FALSE(bins[1].open);
        EXPECT_EQ(bins[1].name, c.bin);
        EXPECT_TRUE(sim::open_bins().empty());
    }
    pll->cleanup_device();
}

// The whole run with the module registered after the generation-7 module places the same cells
// on the same locations as the run without it.
TEST(HvioModule, TheRunPlacesAsWithoutTheModule)
{
    const auto run = [](bool with_hvio) {
        sim::gen7_device device({.family = 28, .layout = {.columns = 1, .sites_per_column = 2}, .hvio_tiles = true});
        sim::current_device_scope scope(device);
        sim::netlist_builder netlist;
        l_add_pll(netlist, "pll0");
        l_add_pll(netlist, "pll1");
        PCC_ENV::get()->register_module(CIO::create_gen6_module());
        PCC_ENV::get()->register_module(CPLL::create_gen7_module());
        if (with_hvio)
            PCC_ENV::get()->register_module(CPLL::create_hvio_module());
        const sim::placement_result result = sim::placement_run(*netlist.top());
        sim::promotion_rules_clear();
        EXPECT_TRUE(result.ok);
        EXPECT_TRUE(result.placed);
        EXPECT_EQ(result.modules.back(), with_hvio ? "CPLL_HVIO" : "CPLL_GEN6");
        return std::make_pair(sim::placement_text(*result.design), sim::netlist_text(*netlist.top()));
    };
    const auto without = run(false);
    const auto with = run(true);
    EXPECT_EQ(with.first, without.first);
    EXPECT_EQ(with.second, without.second);
}

TEST(HvioDevice, DesignFilesAskForHvioTiles)
{
    std::string error;
    const auto hvio = sim::make_device(
        nlohmann::ordered_json::parse(R"({"generator": "gen7", "family": 29, "hvio_tiles": true, "columns": 1})"),
        &error);
    ASSERT_NE(hvio, nullptr) << error;
    EXPECT_EQ(hvio->facts.tiles, (std::set<int>{2, 3}));
    const auto plain = sim::make_device(nlohmann::ordered_json::parse(R"({"generator": "gen7", "family": 29})"), &error);
    ASSERT_NE(plain, nullptr) << error;
    EXPECT_EQ(plain->facts.tiles, (std::set<int>{2}));
    EXPECT_EQ(sim::make_device(nlohmann::ordered_json::parse(R"({"generator": "gen7", "hvio_tiles": 1})"), &error),
              nullptr);
    EXPECT_EQ(error, "/device/hvio_tiles: expected true or false");
}

} // namespace
