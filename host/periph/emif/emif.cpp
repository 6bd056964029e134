#include "emif/emif.h"

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <cdb/cdb_atom_node.h>
#include <cut/cut_atom_util.h>
#include <dygr/dygr_place_block_hierarchy_info.h>
#include <dygr/dygr_place_info.h>
#include <fpp/fpp_resource.h>
#include <pcc/pcc_export.h>
#include <pcc/pcc_module.h>

#include "sim/device.h"
#include "sim/journal.h"

#include <array>
#include <string>
#include <vector>

namespace {

class EMIF_STAND_IN : public PCC_MODULE {
public:
    explicit EMIF_STAND_IN(std::string name)
        : m_name(std::move(name)), m_io_lane(FPP_SYMBOL::use("IO_LANE")), m_tile_ctrl(FPP_SYMBOL::use("TILE_CTRL")),
          m_lane_3v(FPP_SYMBOL::use("LANE_3V")), m_dq_x18(FPP_SYMBOL::use("DQ_X18")),
          m_dq_grp(FPP_SYMBOL::use("DQ_GRP")), m_clk0_in(FPP_SYMBOL::use("CLK0_IN")),
          m_clks_out({FPP_SYMBOL::use("CLKS_OUT0"), FPP_SYMBOL::use("CLKS_OUT1"), FPP_SYMBOL::use("CLKS_OUT2"),
                      FPP_SYMBOL::use("CLKS_OUT3")}),
          m_clks_in(FPP_SYMBOL::use("CLKS_IN"))
    {
        FPP_SYMBOL::use("EMIF_GROUP");
        FPP_SYMBOL::use("WIREDECK_GROUP");
        // The design side's cell types and requirements, which the reference-clock module looks
        // up by text.
        for (const char* text : {"ADDR_CMD_GRP", "IO_PAD", "DQ_X36", "DQ_X4", "LANE_TYPE", "ADDR_CMD_LANE",
                                 "RDATA_EN_SRC_ID", "IO_TILE_LOCK_ID", "REFCLK2LANE"})
            FPP_SYMBOL::use(text);
    }

    const std::string& name() const override { return m_name; }

    bool is_required() override
    {
        if (m_netlist == nullptr)
            return false;
        for (CDB_ATOM_NODE* atom : m_netlist->nodes(CDB_TRAVERSE_HIERARCHY))
            if (atom->is_io_12_lane() || atom->is_tile_ctrl())
                return true;
        return false;
    }

    bool create_device() override;
    bool create_design() override;

private:
    // The node of a port of a location, made when it has none.
    static FPP_RR_NODE* port_node(FPP_LOCATION* location, FPP_SYMBOL port)
    {
        FPP_RR_NODE* node = location->rr_node(port);
        return node != nullptr ? node : FPP_RR_NODE::create(location, port, false, true);
    }

    std::string m_name;
    FPP_SYMBOL m_io_lane, m_tile_ctrl, m_lane_3v, m_dq_x18, m_dq_grp, m_clk0_in;
    std::array<FPP_SYMBOL, 4> m_clks_out;
    FPP_SYMBOL m_clks_in;
};

bool EMIF_STAND_IN::create_device()
{
    if (m_fpp_device == nullptr || m_place_info == nullptr)
        MSG_INTERNAL_ERROR::report("m_fpp_device && m_place_info", host_header_error_tag(), "emif", __LINE__);
    const DYGR_PLACE_BLOCK_HIERARCHY_INFO* hierarchy = m_place_info->get_block_hierarchy();
    const FPP_SYMBOL iopll_type = PCC::trans<DEV_ELEMENT_ENUM>(DEV_ELEMENT_IOPLL);
    const FPP_SYMBOL lvds_clk = PCC::trans_port(iopll_type, DB_OPORT_IOPLL_LVDS_CLK, 0);
    unsigned tiles = 0, lanes_made = 0, groups = 0;
    for (const unsigned tile_gid : m_place_info->get_block_gids(DEV_ELEMENT_TILE_CTRL)) {
        const unsigned site = hierarchy->get_parent(tile_gid);
        std::vector<unsigned> plls;
        hierarchy->get_child_blocks(site, DEV_ELEMENT_IOPLL, &plls, false);
        FPP_LOCATION* pll = plls.empty() ? nullptr : m_fpp_device->get_location_by_payload(plls.front());
        if (pll == nullptr)
            continue;
        FPP_LOCATION* tile = create_location_with_gid(m_tile_ctrl, tile_gid);
        if (tile == nullptr)
            continue;
        ++tiles;
        port_node(pll, lvds_clk)->add_fanout(port_node(tile, m_clk0_in));

        std::vector<unsigned> lane_gids;
        for (unsigned child = hierarchy->get_first_child(site); child != DEV_ILLEGAL_GLOBAL_ID;
             child = hierarchy->get_next_sibling(child)) {
            const DEV_ELEMENT_ENUM kind = m_place_info->get_element_enum(child);
            if (kind == DEV_ELEMENT_IO_LANE || kind == DEV_ELEMENT_IO_LANE_3V)
                lane_gids.push_back(child);
        }
        std::vector<unsigned> clusters;
        hierarchy->get_child_blocks(site, DEV_ELEMENT_IO_CLUSTER, &clusters, true);
        std::vector<FPP_LOCATION*> lanes;
        for (size_t j = 0; j < lane_gids.size(); ++j) {
            FPP_LOCATION* lane = create_location_with_gid(m_io_lane, lane_gids[j]);
            if (lane == nullptr)
                continue;
            ++lanes_made;
            lanes.push_back(lane);
            if (m_place_info->get_element_enum(lane_gids[j]) == DEV_ELEMENT_IO_LANE_3V)
                lane->add_resource(FPP_RESOURCE::create_constant(m_lane_3v, FPP_VAL(), 1), true);
            FPP_RR_NODE* clks_in = port_node(lane, m_clks_in);
            if (j < m_clks_out.size())
                port_node(tile, m_clks_out[j])->add_fanout(clks_in);
            for (size_t k = 0; k < clusters.size(); ++k)
                if (k * lane_gids.size() / clusters.size() == j)
                    if (FPP_LOCATION* cluster = m_fpp_device->get_location_by_payload(clusters[k]))
                        lane->add_child(cluster);
        }
        for (size_t m = 0; m + 1 < lanes.size(); m += 2) {
            const sim::block* site_block = m_place_info->device_model().find_block(site);
            const std::string site_name = site_block != nullptr ? site_block->name : std::to_string(site);
            FPP_LOCATION* group = create_location(m_dq_grp, site_name + "_DQ_X18_" + std::to_string(m / 2));
            group->add_resource(FPP_RESOURCE::create_constant(m_dq_x18, FPP_VAL(), 1), true);
            group->add_child(lanes[m]);
            group->add_child(lanes[m + 1]);
            ++groups;
        }
    }
    sim::journal().note("module", m_name + " create_device: " + std::to_string(tiles) + " tile controllers, " +
                                      std::to_string(lanes_made) + " lanes, " + std::to_string(groups) +
                                      " x18 lane pairs");
    return true;
}

// The design side: every tile controller a PLL drives from its PHY-clock output gets a cell, and
// the lanes it clocks (outputs 15185 to 15188, in this order) get lane cells in pairs, each pair
// under an x18 data-group cell, as the device's x18 lane pairs take them.
bool EMIF_STAND_IN::create_design()
{
    if (m_netlist == nullptr || m_fpp_design == nullptr)
        return true;
    const DB_OUTPUT_PORT_TYPE lane_ports[] = {DB_OPORT_TILE_LANE_CLK0, DB_OPORT_TILE_LANE_CLK1,
                                              DB_OPORT_TILE_LANE_CLK2, DB_OPORT_TILE_LANE_CLK3};
    unsigned tiles = 0, lanes = 0;
    for (CDB_ATOM_NODE* tc : m_netlist->nodes(CDB_TRAVERSE_HIERARCHY)) {
        if (!tc->is_tile_ctrl() || m_fpp_design->cell_with_payload(tc->get_id()) != nullptr)
            continue;
        const CDB_ATOM_NODE* pll =
            CUT_ATOM_UTIL::get_atom_via_atom_iterm(tc, DB_IPORT_PHY_CLK_IN, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY);
        if (pll == nullptr || !pll->is_iopll())
            continue;
        create_cell(m_tile_ctrl, tc);
        ++tiles;
        FPP_CELL* group = nullptr;
        int in_group = 0;
        for (const DB_OUTPUT_PORT_TYPE port : lane_ports) {
            CDB_ATOM_NODE* lane = CUT_ATOM_UTIL::get_atom_via_atom_oterm(tc, port, 0, nullptr, CDB_TRAVERSE_HIERARCHY);
            if (lane == nullptr || !lane->is_io_12_lane() || m_fpp_design->cell_with_payload(lane->get_id()) != nullptr)
                continue;
            if (group == nullptr || in_group == 2) {
                group = create_cell(m_dq_grp, get_atom_name(lane) + "~DQ_GRP");
                group->add_requirement(FPP_REQUIREMENT(m_dq_x18, FPP_VAL(), 1, 0));
                in_group = 0;
            }
            create_cell(m_io_lane, lane)->set_parent(group);
            ++in_group;
            ++lanes;
        }
    }
    sim::journal().note("module", m_name + " create_design: " + std::to_string(tiles) + " tile controllers, " +
                                      std::to_string(lanes) + " lanes");
    return true;
}

} // namespace

namespace EMIF {

PCC_MODULE* create_emif_gen6_module() { return new EMIF_STAND_IN("EMIF_GEN6"); }

PCC_MODULE* create_emif_gen8_module() { return new EMIF_STAND_IN("EMIF_GEN8"); }

} // namespace EMIF
