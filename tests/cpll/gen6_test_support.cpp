/*
 * Builds a small netlist under a root name of its own, and a bench that makes a generated device
 * current and attaches an I/O and a PLL module to the same device and design models. The stage
 * calls run the I/O module before the PLL module, and teardown takes them down in the opposite
 * order. Locations are found by the id that the generated device gives a block.
 */
#include "gen6_test_support.h"

#include <gen/host_header_tag.h>

// Header code of the host compiled into this program reports under the program's own tag.
const char* host_header_error_tag() { return k_test_tag; }

test_netlist::test_netlist()
{
    static int s_count = 0;
    m_root = HDB_INSTANCE_NAME::from_path("cpll_test_" + std::to_string(++s_count));
}

CDB_ATOM_NODE* test_netlist::make(CDB_ATOM_TYPE type, const std::string& name)
{
    return make(&m_netlist, type, name);
}

CDB_ATOM_NODE* test_netlist::make(CDB_ATOM_NETLIST* netlist, CDB_ATOM_TYPE type, const std::string& name)
{
    // Atoms of the netlist held here go under m_root; for another netlist the parent is that
    // netlist's own instance name.
    HDB_INSTANCE_NAME* parent = netlist == &m_netlist ? m_root : netlist->get_instance_name();
    return cdb_create_atom(netlist, type, HDB_INSTANCE_NAME::use(parent, name));
}

#include "cio/cio_gen6.h"

gen6_bench::gen6_bench(const sim::gen6_params& params, bool with_design)
    : device(params), m_scope(std::make_unique<sim::current_device_scope>(device))
{
    io.reset(CIO::create_gen6_module());
    pll = std::make_unique<GEN6_PROBE>();
    const PCC_HOST_CONTEXT context = PCC_HOST_CONTEXT::for_current_device(netlist.top(), nullptr, nullptr);
    for (PCC_MODULE* m : {io.get(), static_cast<PCC_MODULE*>(pll.get())}) {
        m->attach_to_host(context);
        m->set_device(&fpp_device);
        if (with_design)
            m->set_design(&fpp_design);
    }
}

gen6_bench::~gen6_bench()
{
    // The rotators belong to cleanup_device, which the host always runs at the end.
    if (pll)
        pll->cleanup_device();
    // Of the members m_scope is declared last and so destroyed first; without these resets it
    // would go before the modules.
    pll.reset();
    io.reset();
}

void gen6_bench::device_stages()
{
    io->create_device();
    pll->create_device();
    io->alter_device();
    pll->alter_device();
}

void gen6_bench::io_design() { io->create_design(); }

FPP_LOCATION* gen6_bench::pll_location(unsigned column, unsigned site) const
{
    return fpp_device.get_location_by_payload(device.pll_gid(column, site));
}

FPP_LOCATION* gen6_bench::cluster_location(unsigned column, unsigned site, unsigned cluster) const
{
    return fpp_device.get_location_by_payload(device.cluster_gid(column, site, cluster));
}
