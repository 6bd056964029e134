/*
 * Sets up a generated generation-9 device with the base module and two PLL modules on shared
 * device and design models, and builds the atoms around a PLL. Attachment and create_device take
 * the base module first, then the common and the IO96 module, and teardown runs the other way.
 * Atom helpers report a refused parameter as a test failure but still return the atom. Two text
 * helpers list resources and requirements in stored order for comparison.
 */
#include "gen9_test_support.h"

#include "cio/cio_gen9.h"

#include <gtest/gtest.h>

std::map<std::string, std::string> gen9_default_pll_parameters()
{
    return {{"PROTOCOL_MODE", "PROTOCOL_MODE_BASIC"},
            {"COMPENSATION_MODE", "COMPENSATION_MODE_DIRECT"},
            {"CASCADE_MODE", "CASCADE_MODE_STANDALONE"},
            {"OUT_CLK_EXTERNAL_0_SOURCE", "OUT_CLK_EXTERNAL_0_SOURCE_UNUSED"},
            {"OUT_CLK_EXTERNAL_1_SOURCE", "OUT_CLK_EXTERNAL_1_SOURCE_UNUSED"}};
}

gen9_bench::gen9_bench(const sim::gen9_params& params)
    : device(params), m_scope(std::make_unique<sim::current_device_scope>(device))
{
    base.reset(CIO::create_gen9_module());
    // The casts are not checked at run time, so each factory must really make an object of the
    // class named here.
    common.reset(static_cast<CPLL_COMMON_GEN9*>(CPLL::create_common_gen9_module()));
    io96.reset(static_cast<CPLL_IO96_GEN9*>(CPLL::create_io96_gen9_module()));
    const PCC_HOST_CONTEXT context = PCC_HOST_CONTEXT::for_current_device(netlist.top(), &amm, nullptr);
    for (PCC_MODULE* m : {base.get(), static_cast<PCC_MODULE*>(common.get()), static_cast<PCC_MODULE*>(io96.get())}) {
        m->attach_to_host(context);
        m->set_device(&fpp_device);
        m->set_design(&fpp_design);
    }
}

gen9_bench::~gen9_bench()
{
    // The modules go while m_scope still keeps the device current, since members are destroyed
    // after this body.
    io96.reset();
    common.reset();
    base.reset();
}

void gen9_bench::create_device()
{
    base->create_device();
    common->create_device();
    io96->create_device();
}

void gen9_bench::base_design() { base->create_design(); }

CDB_ATOM_NODE* gen9_bench::add_pll(const std::string& name, const std::map<std::string, std::string>& parameters,
                                   bool without_output)
{
    CDB_ATOM_NODE* pll = netlist.add_atom(CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, name);
    std::map<std::string, std::string> all = gen9_default_pll_parameters();
    // A given key replaces its default and a new key is added. With CASCADE_MODE given as "", the
    // entry stays in the map but is skipped below, so four of the five defaults are written.
    for (const auto& [key, value] : parameters)
        all[key] = value;
    for (const auto& [key, value] : all) {
        if (value.empty())
            continue;
        std::string error;
        EXPECT_TRUE(netlist.set_parameter(pll, key, value, &error)) << error;
    }
    if (!without_output) {
        // The core cell gives OUT_CLK[0] a sink. Its name comes from the PLL's, so each PLL needs
        // a name of its own.
        CDB_ATOM_NODE* core = netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, name + "_core");
        netlist.connect(pll, DB_OPORT_OUT_CLK, 0, core, DB_IPORT_DATAA, 0);
    }
    return pll;
}

CDB_ATOM_NODE* gen9_bench::add_clock_pin(const std::string& name, CDB_ATOM_NODE* pll, DB_INPUT_PORT_TYPE port)
{
    CDB_ATOM_NODE* pad = netlist.add_atom(CDB_ATOM_IO_PAD_ENUM, name + "_pad");
    CDB_ATOM_NODE* ibuf = netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, name + "_ibuf");
    netlist.connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
    netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, pll, port, 0);
    return ibuf;
}

std::vector<std::string> gen9_resource_texts(const FPP_LOCATION* location)
{
    std::vector<std::string> texts;
    for (const FPP_RESOURCE* r : location->resources())
        texts.push_back(r->symbol().text());
    return texts;
}

std::vector<std::string> gen9_requirement_texts(const FPP_CELL* cell)
{
    std::vector<std::string> texts;
    // A requirement S with count 2 reads "S x2".
    for (const FPP_REQUIREMENT& r : cell->requirements())
        texts.push_back(r.symbol().text() + " x" + std::to_string(r.count()));
    return texts;
}
