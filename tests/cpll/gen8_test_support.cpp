/*
 * Sets up a generated generation-8 device with an I/O and a PLL module attached to shared device
 * and design models, and makes the PLL atoms a case places in the netlist. The modules get one
 * host context, built while the device is current, and each stage runs the I/O module first. A
 * separate helper turns a location's resources into text, so that a test can compare them as a
 * list.
 */
#include "gen8_test_support.h"

#include "cio/cio_gen6.h"

#include <cga/cga_interface.h>

gen8_bench::gen8_bench(const sim::gen8_params& params, bool with_design)
    : device(params), m_scope(std::make_unique<sim::current_device_scope>(device))
{
    io.reset(CIO::create_gen6_module());
    pll = std::make_unique<GEN8_PROBE>();
    const PCC_HOST_CONTEXT context = PCC_HOST_CONTEXT::for_current_device(netlist.top(), &amm, nullptr);
    for (PCC_MODULE* m : {io.get(), static_cast<PCC_MODULE*>(pll.get())}) {
        m->attach_to_host(context);
        m->set_device(&fpp_device);
        if (with_design)
            m->set_design(&fpp_design);
    }
}

gen8_bench::~gen8_bench()
{
    pll.reset();
    io.reset();
}

void gen8_bench::create_device()
{
    io->create_device();
    pll->create_device();
}

void gen8_bench::io_design() { io->create_design(); }

CDB_ATOM_NODE* gen8_bench::add_pll(const std::string& name, int type, int feedback, int extclk0, int extclk1)
{
    CDB_ATOM_NODE* atom = netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, name);
    CGA_INTERFACE* cga = cga_current_interface();
    EXPECT_TRUE(cga->set_enum_data(atom, CGA_ENUM_IOPLL_TYPE, type));
    // Just -2 skips a write, so the defaults 4 and 12 are stored like given values. A refused
    // write is recorded as a failure, yet the atom is still returned.
    if (feedback != -2) {
        EXPECT_TRUE(cga->set_enum_data(atom, CGA_ENUM_IOPLL_FEEDBACK, feedback));
    }
    if (extclk0 != -2) {
        EXPECT_TRUE(cga->set_enum_data(atom, CGA_ENUM_IOPLL_EXTCLK_CNT_SRC_0, extclk0));
    }
    if (extclk1 != -2) {
        EXPECT_TRUE(cga->set_enum_data(atom, CGA_ENUM_IOPLL_EXTCLK_CNT_SRC_1, extclk1));
    }
    return atom;
}

std::vector<std::string> resource_texts(const FPP_LOCATION* location)
{
    std::vector<std::string> texts;
    // An option S with values A and B that another location owns reads "S {A B} (shared)".
    for (const FPP_RESOURCE* r : location->resources()) {
        std::string text = r->symbol().text();
        if (r->kind() == FPP_RESOURCE::OPTION) {
            text += " {";
            for (size_t i = 0; i < r->options().size(); ++i)
                text += (i ? " " : "") + r->options()[i].text();
            text += "}";
        }
        if (!location->owns_resource(r))
            text += " (shared)";
        texts.push_back(text);
    }
    return texts;
}
