// The memory-interface modules of generation-6 and generation-8 devices, as far as the
// reference-clock module relies on them: their side of the device model.
//
// is_required: the netlist (hierarchical walk) holds a 12-pin I/O lane or a tile-controller atom.
// create_device, for every tile-controller block (element kind TILE_CTRL) of the die whose site
// (its parent block) holds an I/O PLL with a location:
// - a "TILE_CTRL" location for the block with the port nodes "CLK0_IN" and "CLKS_OUT0" to
//   "CLKS_OUT3"; the PLL location's node of output 14862[0] (made when it has none) feeds CLK0_IN;
// - an "IO_LANE" location for each lane block of the site (kinds IO_LANE and IO_LANE_3V, in child
//   order), with the node "CLKS_IN" fed by CLKS_OUT<j> of lane j; a lane of kind IO_LANE_3V carries
//   the constant resource "LANE_3V"; lane j of L lanes is the parent of the site's I/O cluster
//   locations k (counted over the site) of n with k * L / n == j;
// - above each pair of lanes 2m, 2m + 1 a "DQ_GRP" location "<site>_DQ_X18_<m>" with the constant
//   resource "DQ_X18";
// - per site an "ADDR_CMD_GRP" location over the tile controller and every lane, a "DQ_GRP"
//   location "<site>_DQ_X36" ("DQ_X36") over every lane, one "<site>_DQ_X4_<j>" ("DQ_X4") over
//   each lane, an "EMIF_GROUP" location over the site's tile controller and groups, and one
//   die-wide "EMIF_GROUP" location over every site's; each lane offers "LANE_TYPE" =
//   "ADDR_CMD_LANE" and "RDATA_EN_SRC_ID" 0..INT_MAX.
// create_design: a "TILE_CTRL" cell per tile controller a PLL drives from its PHY-clock output,
// and its lanes' "IO_LANE" cells grouped as the setting "emif_lane_groups" says
// ("<lane>=ADDR_CMD|X18|X36|X4.<n>[:<pad>,...]" entries; host/README.md), each listed pad's
// I/O cluster cell moved under its lane.
// post_process_legal_placement: every tile controller with a cell gets bool field 967 (its PLLs
// were duplicated) set, unless "emif_stand_in_keep_plls_unduplicated" is on.
// The constructor interns the symbols above and "WIREDECK_GROUP". Every other stage is the
// default. The module journals what it made (category "module").
#pragma once

class PCC_MODULE;

namespace EMIF {

// New memory-interface modules ("EMIF_GEN6", "EMIF_GEN8"); every call makes another.
PCC_MODULE* create_emif_gen6_module();
PCC_MODULE* create_emif_gen8_module();

} // namespace EMIF
