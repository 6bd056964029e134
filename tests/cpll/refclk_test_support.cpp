/*
 * Builds a bench of a generated device and its modules, and turns locations and routing nodes into
 * text that tests can compare. Each constructor makes its device current, creates the modules and
 * hands them to attach, which gives them one shared context, device model and design. Tests fill
 * the netlist and call create_device; new_device_model swaps the shared model but leaves calling
 * create_device again to the test.
 */
#include "refclk_test_support.h"

#include "cio/cio_gen6.h"
#include "emif/emif.h"

#include "cpll_gen8.h"

refclk_bench::refclk_bench(const sim::gen6_params& params)
    : device(std::make_unique<sim::gen6_device>(params)),
      m_scope(std::make_unique<sim::current_device_scope>(*device))
{
    io.reset(CIO::create_gen6_module());
    pll = std::make_unique<CPLL_GEN6>();
    emif.reset(EMIF::create_emif_gen6_module());
    refclk = std::make_unique<REFCLK_PROBE>();
    attach();
}

refclk_bench::refclk_bench(const sim::gen8_params& params)
    : device(std::make_unique<sim::gen8_device>(params)),
      m_scope(std::make_unique<sim::current_device_scope>(*device))
{
    // The generation-6 I/O module serves generation-8 devices too; only the PLL and
    // memory-interface modules differ between the constructors.
    io.reset(CIO::create_gen6_module());
    pll = std::make_unique<CPLL_GEN8>();
    emif.reset(EMIF::create_emif_gen8_module());
    refclk = std::make_unique<REFCLK_PROBE>();
    attach();
}

refclk_bench::~refclk_bench()
{
    // The rotators belong to cleanup_device, which the host always runs at the end.
    pll->cleanup_device();
    // Members are destroyed in reverse order, so m_scope, declared last, would go before the
    // modules. The explicit resets keep the device current until the last module is gone.
    refclk.reset();
    emif.reset();
    pll.reset();
    io.reset();
    m_scope.reset();
}

void refclk_bench::attach()
{
    fpp_device = std::make_unique<FPP_DEVICE>();
    const PCC_HOST_CONTEXT context = PCC_HOST_CONTEXT::for_current_device(netlist.top(), &amm, &constraints);
    // The cast gives the four pointers one type, without which the braced list could not be
    // deduced.
    for (PCC_MODULE* m : {io.get(), pll.get(), emif.get(), static_cast<PCC_MODULE*>(refclk.get())}) {
        m->attach_to_host(context);
        m->set_device(fpp_device.get());
        m->set_design(&fpp_design);
    }
}

void refclk_bench::create_device()
{
    for (PCC_MODULE* m : {io.get(), pll.get(), emif.get(), static_cast<PCC_MODULE*>(refclk.get())})
        m->create_device();
}

void refclk_bench::new_device_model()
{
    constraints.clear();
    // Every module drops its pointer first, because the assignment to fpp_device below frees the
    // old model.
    for (PCC_MODULE* m : {io.get(), pll.get(), emif.get(), static_cast<PCC_MODULE*>(refclk.get())})
        m->set_device(nullptr);
    pll->cleanup_device();
    fpp_device = std::make_unique<FPP_DEVICE>();
    for (PCC_MODULE* m : {io.get(), pll.get(), emif.get(), static_cast<PCC_MODULE*>(refclk.get())})
        m->set_device(fpp_device.get());
}

CDB_ATOM_NODE* refclk_bench::add_tile_controller(const std::string& name)
{
    return netlist.add_atom(CDB_ATOM_TILE_CTRL_ENUM, name);
}

std::vector<std::string> location_names(const std::vector<FPP_LOCATION*>& locations)
{
    std::vector<std::string> names;
    for (const FPP_LOCATION* l : locations)
        names.push_back(l != nullptr ? l->name() : "(null)");
    return names;
}

std::string node_name(const FPP_RR_NODE* n)
{
    // A node without a location is a wire and is told apart by its attributes alone, so two wires
    // with equal attributes get the same text.
    if (n->location() != nullptr)
        return n->location()->name() + "." + n->port().text();
    std::string text = "wire";
    for (const FPP_SYMBOL& a : n->attributes())
        text += " " + a.text();
    return text;
}

std::vector<std::string> fanout_names(const FPP_RR_NODE* node)
{
    std::vector<std::string> names;
    for (const FPP_RR_NODE* n : node->fanouts())
        names.push_back(node_name(n));
    return names;
}
