/*
 * Builds a netlist of partitions and I/O PLLs with the tie-off module attached, first without a
 * device and then, in the derived bench, on a generated one. The derived bench makes a location
 * with a DPRIO clock node per PLL site and one look-up-table location that all drivers share. A
 * test places a PLL's cell before routing it, because the route starts from the driver's cell and
 * ends at the node of the PLL's location. Routes are written as node lists and not searched for.
 */
#include "lcell_test_support.h"

#include <cdb/cdb_atom_netlist_sys.h>
#include <cdb/cdb_atom_term.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <pcc/pcc_translator.h>

lcell_bench::lcell_bench() : module(std::make_unique<LCELL_PROBE>())
{
    PCC_HOST_CONTEXT context;
    context.netlist = netlist.top();
    context.amm = &amm;
    module->attach_to_host(context);
}

lcell_bench::~lcell_bench() { module.reset(); }

CDB_ATOM_BLACKBOX* lcell_bench::partition(const std::string& name, CDB_ATOM_BLACKBOX* inside)
{
    return netlist.add_blackbox(name, inside);
}

CDB_ATOM_NODE* lcell_bench::pll(const std::string& name, CDB_ATOM_BLACKBOX* inside)
{
    return netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, name, inside);
}

CDB_ATOM_NODE* lcell_bench::dprio_driver(const CDB_ATOM_NODE* pll)
{
    // Looks one step back without crossing the hierarchy: a missing terminal or source gives null
    // instead of a failure.
    const CDB_ATOM_ITERM* t = pll->get_input_term_by_type(DB_IPORT_DPRIO_CLK, 0);
    const CDB_ATOM_OTERM* source = t != nullptr ? t->get_source(CDB_TRAVERSE_RAW) : nullptr;
    return source != nullptr ? source->get_atom() : nullptr;
}

std::vector<std::string> lcell_bench::lut_paths()
{
    std::vector<std::string> paths;
    for (CDB_ATOM_NODE* atom : netlist.top()->nodes(CDB_TRAVERSE_HIERARCHY))
        if (atom->is_lcell_comb())
            paths.push_back(atom->get_string_hpath());
    return paths;
}

CDB_ATOM_NODE* lcell_bench::atom_at(const std::string& path)
{
    for (CDB_ATOM_NODE* atom : netlist.top()->nodes(CDB_TRAVERSE_HIERARCHY))
        if (atom->get_string_hpath() == path)
            return atom;
    return nullptr;
}

split_bench::split_bench(const sim::gen8_params& params)
    : device(params), m_scope(std::make_unique<sim::current_device_scope>(device))
{
    DMGR_UTILITY::get_current_device()->get_die_info()->load_part(DEV_DIE_PART_ROUTE, "");
    // The base constructor attached a module before any device existed. It is dropped and a new
    // one attached with a context taken from the current device.
    module.reset();
    module = std::make_unique<LCELL_PROBE>();
    module->attach_to_host(PCC_HOST_CONTEXT::for_current_device(netlist.top(), &amm, nullptr));
    module->set_device(&fpp_device);
    module->set_design(&fpp_design);
    const FPP_SYMBOL dprio = PCC_TRANSLATOR::get().port_symbol(DB_IPORT_DPRIO_CLK, 0);
    for (const uint32_t gid : device.pll_gids()) {
        FPP_LOCATION* site = fpp_device.create_location(FPP_SYMBOL("IOPLL"), device.find_block(gid)->name, gid);
        // The node carries the id of the device's routing element, which ties the model's node to
        // the generated device.
        FPP_RR_NODE::create(site, dprio, false, true)->set_payload(device.dprio_clock_re_gid(gid));
    }
    m_lut_site = fpp_device.create_location(FPP_SYMBOL("LCELL_COMB"), "LUT_0", device.lut_site_gids().front());
    FPP_RR_NODE::create(m_lut_site, PCC_TRANSLATOR::get().port_symbol(DB_OPORT_COMBOUT, 0), false, true);
}

split_bench::~split_bench()
{
    // module belongs to the base class, whose destructor runs after device, fpp_device and
    // fpp_design are gone, so it has to be released here.
    module.reset();
    m_scope.reset();
}

FPP_RR_NODE* split_bench::node_of(uint32_t gid)
{
    // Routes that cross the same element share one node; a new one is made when the element is
    // first met.
    if (FPP_RR_NODE* node = fpp_device.get_rr_node_by_payload(gid))
        return node;
    FPP_RR_NODE* node = FPP_RR_NODE::create(&fpp_device, true);
    node->set_payload(gid);
    node->set_name(device.find_re(gid)->name);
    return node;
}

FPP_CELL* split_bench::place(CDB_ATOM_NODE* pll, const std::string& site)
{
    FPP_CELL* cell = fpp_design.create_cell(FPP_SYMBOL("IOPLL"), pll->get_string_hpath(), pll->get_id());
    for (FPP_LOCATION* l : fpp_device.locations())
        if (l->name() == site)
            cell->set_location(l);
    // An unknown site name leaves the cell without a location. The failure is recorded, but route
    // would then follow a null pointer.
    EXPECT_NE(cell->location(), nullptr) << site;
    return cell;
}

FPP_LINK* split_bench::route(CDB_ATOM_NODE* pll, const std::vector<uint32_t>& tap_elements)
{
    CDB_ATOM_NODE* driver = dprio_driver(pll);
    EXPECT_NE(driver, nullptr);
    FPP_CELL* source = fpp_design.cell_with_payload(driver->get_id());
    // A driver may feed several PLLs, so its cell is made on the first route and reused later.
    if (source == nullptr) {
        source = fpp_design.create_cell(FPP_SYMBOL("LCELL_COMB"), driver->get_string_hpath(), driver->get_id());
        source->set_location(m_lut_site);
    }
    FPP_CELL* sink = fpp_design.cell_with_payload(pll->get_id());
    const FPP_SYMBOL dprio = PCC_TRANSLATOR::get().port_symbol(DB_IPORT_DPRIO_CLK, 0);
    const FPP_SYMBOL out = PCC_TRANSLATOR::get().port_symbol(DB_OPORT_COMBOUT, 0);
    FPP_LINK* link = FPP_LINK::create(source, out, sink, dprio, false);
    FPP_RR_NODE* from = m_lut_site->rr_node(out);
    FPP_RR_NODE* to = sink->location()->rr_node(dprio);
    // The path runs from the look-up table over clock track 0 and the given taps to the PLL. One
    // tap therefore makes a path of four nodes.
    std::vector<FPP_RR_NODE*> path{from, node_of(device.clock_track_gid(0))};
    for (const uint32_t gid : tap_elements)
        path.push_back(node_of(gid));
    path.push_back(to);
    link->set_routing({from, to, {path}});
    return link;
}

void split_bench::place_and_route(CDB_ATOM_NODE* pll, const std::string& site)
{
    FPP_CELL* cell = place(pll, site);
    // The location's payload is the PLL block's id, from which the device tells the sector and so
    // the tap.
    route(pll, {tap(device.sector_of_pll(cell->location()->payload()))});
}

sim::gen8_params lcell_rows(int origin_x, int origin_y)
{
    sim::gen8_params p;
    p.rows = {4, 4};
    // Moving the origin shifts the sector borders against fixed sites: from origin_x 0 a border
    // lies at x 20, while from 5 one sector spans 5 to 25 and holds both x 10 and x 20.
    p.clock_network = {.origin_x = origin_x, .origin_y = origin_y, .sector_width = 20, .sector_height = 20};
    return p;
}
