/*
 * Models memory-interface groups for the placer: on the device side, tile controllers, lanes and
 * the groups of lanes each site offers; on the design side, cells that ask for those groups. The
 * two sides meet through symbols, as a resource added to a location in create_device answers a
 * requirement put on a cell in create_design. Locations of PLLs and I/O clusters, and cells of
 * pads, are only looked up here, so the modules that make them have to run their stages first. An
 * optional setting, parsed by l_lane_roles, gives lanes other roles than the default pairing.
 * After placement the tile controllers that have cells are marked.
 */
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

#include <cfg/cfg.h>
#include <cga/cga_interface.h>

#include <array>
#include <climits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One class serves both generations; the instances differ in nothing but the name they report and
// write to the journal.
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
        // The results are dropped because only the interning matters: a lookup by text finds a
        // symbol once it has been used somewhere.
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
        // Without a netlist there is nothing to serve. Otherwise one lane or tile controller is
        // enough, and the walk ends at the first.
        if (m_netlist == nullptr)
            return false;
        for (CDB_ATOM_NODE* atom : m_netlist->nodes(CDB_TRAVERSE_HIERARCHY))
            if (atom->is_io_12_lane() || atom->is_tile_ctrl())
                return true;
        return false;
    }

    bool create_device() override;
    bool create_design() override;
    // After placement every tile controller with a cell says its PLLs were duplicated (bool field
    // 967), unless the setting "emif_stand_in_keep_plls_unduplicated" is on (read at each call).
    bool post_process_legal_placement() override;

private:
    // The node of a port of a location, made when it has none.
    static FPP_RR_NODE* port_node(FPP_LOCATION* location, FPP_SYMBOL port)
    {
        // Going through this lookup keeps one node per port, so edges added at different moments
        // meet in the same node.
        FPP_RR_NODE* node = location->rr_node(port);
        return node != nullptr ? node : FPP_RR_NODE::create(location, port, false, true);
    }

    std::string m_name;
    // Set anew by each create_device run, as the parent of the groups of the single sites.
    FPP_LOCATION* m_die_emif = nullptr;
    FPP_SYMBOL m_emif_group = FPP_SYMBOL::use("EMIF_GROUP"), m_addr_cmd_grp = FPP_SYMBOL::use("ADDR_CMD_GRP"),
               m_dq_x36 = FPP_SYMBOL::use("DQ_X36"), m_dq_x4 = FPP_SYMBOL::use("DQ_X4"),
               m_lane_type = FPP_SYMBOL::use("LANE_TYPE"), m_addr_cmd_lane = FPP_SYMBOL::use("ADDR_CMD_LANE"),
               m_rdata_en_src_id = FPP_SYMBOL::use("RDATA_EN_SRC_ID");
    FPP_SYMBOL m_io_lane, m_tile_ctrl, m_lane_3v, m_dq_x18, m_dq_grp, m_clk0_in;
    // The index is the lane's position within its site: output 0 clocks the first lane, output 3
    // the fourth.
    std::array<FPP_SYMBOL, 4> m_clks_out;
    FPP_SYMBOL m_clks_in;
};

// A lane's role as the design file's "emif_lane_groups" setting gives it.
struct LANE_ROLE {
    // X18 is the default, so a lane that the setting does not name takes part in the ordinary
    // pairing.
    enum KIND { X18, X36, X4, ADDR_CMD } kind = X18;
    // Stays at -1 for kinds other than X4, and is read only for X4.
    int rdata_en_src_id = -1;
    // Matched against full atom names, so a pad must be written just as get_atom_name gives it.
    std::vector<std::string> pads;
};

// "<lane>=<kind>[:<pad>,<pad>...]" entries, separated by blanks; kind is ADDR_CMD, X18, X36 or
// X4.<read-enable source id>. An entry that does not parse is left out (the lane keeps the x18
// pairing).
std::map<std::string, LANE_ROLE> l_lane_roles(const std::string& text)
{
    // As an example, "a=X4.7:p0,p1" gives lane "a" the kind X4, source id 7 and the pads p0 and
    // p1. An empty text gives an empty map, which create_design takes as the sign to make no
    // interface cells.
    std::map<std::string, LANE_ROLE> roles;
    std::istringstream in(text);
    // Extraction splits at white space, so neither lane nor pad names can hold blanks.
    for (std::string entry; in >> entry;) {
        // The first equals sign ends the lane name; an entry without one, or with nothing before
        // it, is dropped.
        const size_t eq = entry.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        std::string kind = entry.substr(eq + 1);
        LANE_ROLE role;
        // Only the part after the equals sign is searched, and only its first colon splits, so a
        // colon inside a lane name or a pad name does no harm.
        if (const size_t colon = kind.find(':'); colon != std::string::npos) {
            std::istringstream pads(kind.substr(colon + 1));
            for (std::string pad; std::getline(pads, pad, ',');)
                if (!pad.empty())
                    role.pads.push_back(pad);
            // Cuts the pad list off so that the comparisons below see the bare kind.
            kind.resize(colon);
        }
        if (kind == "ADDR_CMD") {
            role.kind = LANE_ROLE::ADDR_CMD;
        } else if (kind == "X36") {
            role.kind = LANE_ROLE::X36;
        } else if (kind.rfind("X4.", 0) == 0 && kind.size() > 3 && kind.size() <= 12 &&
                   kind.find_first_not_of("0123456789", 3) == std::string::npos) {
            // The length limits make the conversion below sure to succeed: the prefix takes three
            // characters, more than three means at least one digit, and at most twelve leaves nine
            // digits, whose largest value 999999999 fits an int.
            role.kind = LANE_ROLE::X4;
            role.rdata_en_src_id = std::stoi(kind.substr(3));
        } else if (kind != "X18") {
            // An unknown kind drops the whole entry, its pads included. X18 itself passes through
            // with the default kind and keeps its pads.
            continue;
        }
        // When a lane is named twice, the later entry replaces the earlier one.
        roles[entry.substr(0, eq)] = std::move(role);
    }
    return roles;
}

bool EMIF_STAND_IN::create_device()
{
    if (m_fpp_device == nullptr || m_place_info == nullptr)
        MSG_INTERNAL_ERROR::report("m_fpp_device && m_place_info", host_header_error_tag(), "emif", __LINE__);
    const DYGR_PLACE_BLOCK_HIERARCHY_INFO* hierarchy = m_place_info->get_block_hierarchy();
    const FPP_SYMBOL iopll_type = PCC::trans<DEV_ELEMENT_ENUM>(DEV_ELEMENT_IOPLL);
    const FPP_SYMBOL lvds_clk = PCC::trans_port(iopll_type, DB_OPORT_IOPLL_LVDS_CLK, 0);
    unsigned tiles = 0, lanes_made = 0, groups = 0;
    // An interface may span sites: the die's interface location holds every site's.
    m_die_emif = create_location(m_emif_group, "EMIF_GROUP");
    for (const unsigned tile_gid : m_place_info->get_block_gids(DEV_ELEMENT_TILE_CTRL)) {
        const unsigned site = hierarchy->get_parent(tile_gid);
        std::vector<unsigned> plls;
        // Only the first PLL of the site feeds the tile controller. A site without a PLL, or whose
        // PLL has no location yet, is passed over entirely: no controller, lanes or groups.
        hierarchy->get_child_blocks(site, DEV_ELEMENT_IOPLL, &plls, false);
        FPP_LOCATION* pll = plls.empty() ? nullptr : m_fpp_device->get_location_by_payload(plls.front());
        if (pll == nullptr)
            continue;
        FPP_LOCATION* tile = create_location_with_gid(m_tile_ctrl, tile_gid);
        if (tile == nullptr)
            continue;
        ++tiles;
        // This edge and the ones from the controller to its lanes form the path PLL, tile
        // controller, lane that a clock is routed along.
        port_node(pll, lvds_clk)->add_fanout(port_node(tile, m_clk0_in));

        std::vector<unsigned> lane_gids;
        // Takes the direct children of the site in sibling order; that order decides which clock
        // output a lane gets and which lanes become pairs.
        for (unsigned child = hierarchy->get_first_child(site); child != DEV_ILLEGAL_GLOBAL_ID;
             child = hierarchy->get_next_sibling(child)) {
            const DEV_ELEMENT_ENUM kind = m_place_info->get_element_enum(child);
            if (kind == DEV_ELEMENT_IO_LANE || kind == DEV_ELEMENT_IO_LANE_3V)
                lane_gids.push_back(child);
        }
        std::vector<unsigned> clusters;
        hierarchy->get_child_blocks(site, DEV_ELEMENT_IO_CLUSTER, &clusters, true);
        std::vector<FPP_LOCATION*> lanes;
        const sim::block* site_block = m_place_info->device_model().find_block(site);
        // The gid stands in for a missing name, so the group names built from it still differ from
        // site to site.
        const std::string site_name = site_block != nullptr ? site_block->name : std::to_string(site);
        // The index counts lane blocks and not lanes made, so if one lane gets no location the
        // others keep their clock outputs and clusters.
        for (size_t j = 0; j < lane_gids.size(); ++j) {
            FPP_LOCATION* lane = create_location_with_gid(m_io_lane, lane_gids[j]);
            if (lane == nullptr)
                continue;
            ++lanes_made;
            lanes.push_back(lane);
            if (m_place_info->get_element_enum(lane_gids[j]) == DEV_ELEMENT_IO_LANE_3V)
                lane->add_resource(FPP_RESOURCE::create_constant(m_lane_3v, FPP_VAL(), 1), true);
            // Any lane may carry address and command, or belong to an x4 group of any read-enable source.
            lane->add_resource(FPP_RESOURCE::create_constant(m_lane_type, FPP_VAL(m_addr_cmd_lane), 1), true);
            // The range takes in each id the setting can express, as the parser accepts 0 to
            // 999999999.
            lane->add_resource(FPP_RESOURCE::create_range(m_rdata_en_src_id, 0, INT_MAX, 1), true);
            FPP_RR_NODE* clks_in = port_node(lane, m_clks_in);
            // There are four clock outputs; a fifth lane would get its input node but no edge from
            // the controller.
            if (j < m_clks_out.size())
                port_node(tile, m_clks_out[j])->add_fanout(clks_in);
            // Shares the clusters out in even, consecutive runs by integer division. With 24
            // clusters and 4 lanes, k * 4 / 24 gives 0 for clusters 0 to 5, 1 for 6 to 11, 2 for
            // 12 to 17 and 3 for 18 to 23. With no clusters the loop body never runs, so there is
            // no division by zero.
            for (size_t k = 0; k < clusters.size(); ++k)
                if (k * lane_gids.size() / clusters.size() == j)
                    if (FPP_LOCATION* cluster = m_fpp_device->get_location_by_payload(clusters[k]))
                        lane->add_child(cluster);
        }
        FPP_LOCATION* site_emif = create_location(m_emif_group, site_name + "_EMIF_GROUP");
        m_die_emif->add_child(site_emif);
        site_emif->add_child(tile);
        FPP_LOCATION* addr_cmd = create_location(m_addr_cmd_grp, site_name + "_ADDR_CMD_GRP");
        // The controller is a child of both the site group and the address/command group, because
        // a controller's cell may have either kind of cell as its parent.
        addr_cmd->add_child(tile);
        site_emif->add_child(addr_cmd);
        FPP_LOCATION* x36 = create_location(m_dq_grp, site_name + "_DQ_X36");
        // The x36, x18 and x4 groups share one location type; this resource is what lets a cell's
        // requirement tell them apart.
        x36->add_resource(FPP_RESOURCE::create_constant(m_dq_x36, FPP_VAL(), 1), true);
        site_emif->add_child(x36);
        // The same lanes go into each kind of group, so the site offers all the ways of using them
        // and the design's cells decide which one is taken.
        for (size_t j = 0; j < lanes.size(); ++j) {
            addr_cmd->add_child(lanes[j]);
            x36->add_child(lanes[j]);
            FPP_LOCATION* x4 = create_location(m_dq_grp, site_name + "_DQ_X4_" + std::to_string(j));
            x4->add_resource(FPP_RESOURCE::create_constant(m_dq_x4, FPP_VAL(), 1), true);
            x4->add_child(lanes[j]);
            site_emif->add_child(x4);
        }
        // Neighbouring lanes pair up without overlap: four lanes give pairs 0 with 1 and 2 with 3,
        // named with suffixes 0 and 1. With three lanes the last stays unpaired, and with fewer
        // than two no pair is made.
        for (size_t m = 0; m + 1 < lanes.size(); m += 2) {
            FPP_LOCATION* group = create_location(m_dq_grp, site_name + "_DQ_X18_" + std::to_string(m / 2));
            group->add_resource(FPP_RESOURCE::create_constant(m_dq_x18, FPP_VAL(), 1), true);
            group->add_child(lanes[m]);
            group->add_child(lanes[m + 1]);
            site_emif->add_child(group);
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
    // Missing models are no error at this stage; it just makes no cells.
    if (m_netlist == nullptr || m_fpp_design == nullptr)
        return true;
    const DB_OUTPUT_PORT_TYPE lane_ports[] = {DB_OPORT_TILE_LANE_CLK0, DB_OPORT_TILE_LANE_CLK1,
                                              DB_OPORT_TILE_LANE_CLK2, DB_OPORT_TILE_LANE_CLK3};
    // The design file's lane roles; without them lanes pair up as x18 groups and no interface
    // cell is made.
    const std::map<std::string, LANE_ROLE> roles = l_lane_roles(cfg_get_value("emif_lane_groups"));
    // Tile controllers driven by the same PLL share one interface cell, which is why the key is
    // the PLL and not the controller.
    std::map<unsigned, FPP_CELL*> interfaces; // PLL atom id -> its EMIF_GROUP cell
    std::map<std::string, CDB_ATOM_NODE*> pads_by_name;
    // Pads are named only by role entries, so the walk is spared when there are none. Should two
    // pads bear the same name, the first one met is kept.
    if (!roles.empty())
        for (CDB_ATOM_NODE* atom : m_netlist->nodes(CDB_TRAVERSE_HIERARCHY))
            if (atom->is_io_pad())
                pads_by_name.emplace(get_atom_name(atom), atom);
    unsigned tiles = 0, lanes = 0;
    for (CDB_ATOM_NODE* tc : m_netlist->nodes(CDB_TRAVERSE_HIERARCHY)) {
        // A controller that already has a cell is left alone, so a repeated run makes no
        // duplicates.
        if (!tc->is_tile_ctrl() || m_fpp_design->cell_with_payload(tc->get_id()) != nullptr)
            continue;
        const CDB_ATOM_NODE* pll =
            CUT_ATOM_UTIL::get_atom_via_atom_iterm(tc, DB_IPORT_PHY_CLK_IN, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY);
        if (pll == nullptr || !pll->is_iopll())
            continue;
        FPP_CELL* tile = create_cell(m_tile_ctrl, tc);
        ++tiles;
        FPP_CELL* interface = nullptr;
        if (!roles.empty()) {
            // The reference writes a new cell back into the map, where the next controller of this
            // PLL finds it.
            FPP_CELL*& made = interfaces[pll->get_id()];
            if (made == nullptr)
                made = create_cell(m_emif_group, get_atom_name(pll) + "~EMIF_GROUP");
            interface = made;
            tile->set_parent(interface);
        }
        // These group cells are local to one tile controller, so lanes of different controllers
        // never share a data or address/command group.
        FPP_CELL* group = nullptr;
        FPP_CELL* addr_cmd = nullptr;
        FPP_CELL* x36 = nullptr;
        int in_group = 0;
        for (const DB_OUTPUT_PORT_TYPE port : lane_ports) {
            CDB_ATOM_NODE* lane = CUT_ATOM_UTIL::get_atom_via_atom_oterm(tc, port, 0, nullptr, CDB_TRAVERSE_HIERARCHY);
            if (lane == nullptr || !lane->is_io_12_lane() || m_fpp_design->cell_with_payload(lane->get_id()) != nullptr)
                continue;
            const std::string lane_name = get_atom_name(lane);
            const auto found = roles.find(lane_name);
            // A lane without an entry gets a default role: x18, with no pads.
            const LANE_ROLE role = found != roles.end() ? found->second : LANE_ROLE();
            FPP_CELL* parent = nullptr;
            switch (role.kind) {
            case LANE_ROLE::ADDR_CMD:
                if (addr_cmd == nullptr) {
                    // The tile controller sits inside its address/command group.
                    addr_cmd = create_cell(m_addr_cmd_grp, get_atom_name(tc) + "~ADDR_CMD_GRP");
                    // The interface is set here and in the x36 and x4 cases, since a role other
                    // than x18 can only come from a setting that had entries.
                    addr_cmd->set_parent(interface);
                    // Replaces the interface as the controller's parent; the controller stays
                    // below it through the address/command cell.
                    tile->set_parent(addr_cmd);
                }
                parent = addr_cmd;
                break;
            case LANE_ROLE::X36:
                // All x36 lanes of the controller gather in one group, named after the first of
                // them.
                if (x36 == nullptr) {
                    x36 = create_cell(m_dq_grp, lane_name + "~DQ_GRP");
                    x36->add_requirement(FPP_REQUIREMENT(m_dq_x36, FPP_VAL(), 1, 0));
                    x36->set_parent(interface);
                }
                parent = x36;
                break;
            case LANE_ROLE::X4:
                // Each x4 lane has a group to itself, matching the device side, where each x4
                // location holds one lane.
                parent = create_cell(m_dq_grp, lane_name + "~DQ_GRP");
                parent->add_requirement(FPP_REQUIREMENT(m_dq_x4, FPP_VAL(), 1, 0));
                parent->set_parent(interface);
                break;
            case LANE_ROLE::X18:
                // Four x18 lanes A to D run like this: A opens a group, B fills it to 2, C finds
                // it full and opens the next, D fills that. Lanes of other kinds do not count, so
                // if B were x4, A would pair with C. Without any roles the interface passed on
                // here is null.
                if (group == nullptr || in_group == 2) {
                    group = create_cell(m_dq_grp, lane_name + "~DQ_GRP");
                    group->add_requirement(FPP_REQUIREMENT(m_dq_x18, FPP_VAL(), 1, 0));
                    group->set_parent(interface);
                    in_group = 0;
                }
                ++in_group;
                parent = group;
                break;
            }
            FPP_CELL* lane_cell = create_cell(m_io_lane, lane);
            lane_cell->set_parent(parent);
            // Answered by the lane-type resource that create_device puts on each lane location.
            if (role.kind == LANE_ROLE::ADDR_CMD)
                lane_cell->add_requirement(FPP_REQUIREMENT(m_lane_type, FPP_VAL(m_addr_cmd_lane), 1, 0));
            // Passes the parsed source id on as a value that must fall within the range resource
            // of the lane's location.
            if (role.kind == LANE_ROLE::X4)
                lane_cell->add_requirement(FPP_REQUIREMENT(m_rdata_en_src_id, FPP_VAL(role.rdata_en_src_id), 1, 0));
            // The lane's pads join it through their I/O cluster cells, which the I/O module made;
            // a pinned pad keeps its own location constraint.
            for (const std::string& pad_name : role.pads) {
                const auto pad = pads_by_name.find(pad_name);
                FPP_CELL* pad_cell =
                    pad != pads_by_name.end() ? m_fpp_design->cell_with_payload(pad->second->get_id()) : nullptr;
                // Moving the pad's cluster cell and not the pad takes the buffers in that cluster
                // along. A pad name that matches nothing, or a pad with no cell yet, is skipped
                // without a message.
                if (pad_cell != nullptr && pad_cell->parent_cell() != nullptr)
                    pad_cell->parent_cell()->set_parent(lane_cell);
                else if (pad_cell != nullptr)
                    pad_cell->set_parent(lane_cell);
            }
            ++lanes;
        }
    }
    sim::journal().note("module", m_name + " create_design: " + std::to_string(tiles) + " tile controllers, " +
                                      std::to_string(lanes) + " lanes");
    return true;
}

bool EMIF_STAND_IN::post_process_legal_placement()
{
    // The setting is looked at last, so it is not read when a model is missing.
    if (m_netlist == nullptr || m_fpp_design == nullptr || cfg_is_on("emif_stand_in_keep_plls_unduplicated", false))
        return true;
    unsigned marked = 0;
    // Only controllers that create_design gave a cell, or that had one, are marked. The data is
    // written before the count goes up, and only writes that report success are counted.
    for (CDB_ATOM_NODE* tc : m_netlist->nodes(CDB_TRAVERSE_HIERARCHY))
        if (tc->is_tile_ctrl() && m_fpp_design->cell_with_payload(tc->get_id()) != nullptr &&
            cga_current_interface()->set_bool_data(tc, CGA_BOOL_EMIF_PLLS_DUPLICATED, true))
            ++marked;
    sim::journal().note("module", m_name + " post_process_legal_placement: " + std::to_string(marked) +
                                      " tile controllers with their PLLs duplicated");
    return true;
}

} // namespace

namespace EMIF {

// Each call makes a new module that nothing here keeps or deletes, so it is the caller's to
// manage.
PCC_MODULE* create_emif_gen6_module() { return new EMIF_STAND_IN("EMIF_GEN6"); }

PCC_MODULE* create_emif_gen8_module() { return new EMIF_STAND_IN("EMIF_GEN8"); }

} // namespace EMIF
