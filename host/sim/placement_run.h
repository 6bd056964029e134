// The placement run: drives the periphery placement modules registered with PCC_ENV over the
// current device (sim::set_current_device) and a design's atom netlist.
//
// Order, each stage module by module in registration order:
//   first the atom-legality plug-ins over every atom (sim/atom_legality_run.h); an illegal atom
//   stops the run at "atom_legality" before any module stage (the modules are deleted);
//   is_required (a module answering false takes no further part);
//   netlist_read_assignments, netlist_legalize_without_design;
//   the device model is made and handed over (set_device); create_device, alter_device,
//   validate_device; the core clock network's locations and nodes (sim/core_clock_cells.h); the
//   options' location constraints go into the location-constraint store;
//   the design model is made and handed over (set_design); create_design, alter_design,
//   validate_design, pre_placement_legality_checks; the cells and links of tie-off cells
//   (sim/core_clock_cells.h);
//   placement: the scripted placement when the options give one (cell name -> location name;
//   tie-off cells it leaves out go to free look-up-table sites; the links are then routed as far
//   as they go), else the placer's search (fpp/fpp_placer.h) with
//   the location-constraint store the modules were given. When the search fails, user_error on
//   every module with the failed constraint and one FPP_MSG_OVERRIDE, then the override's message
//   is posted if a module gave one, else the placer's own (an error of id
//   k_placer_failure_message_id), and the run stops at "placement";
//   after a placement: modify_placement, post_process_legal_placement;
//   then cleanup_design, cleanup_device (on the modules that took part; the device and design
//   stages only when they were reached), the models taken back (set_design(null),
//   set_device(null)) and every module deleted (PCC_ENV::clear()).
// A stage answering false stops the run there: the result names the stage and the module, and the
// cleanup stages and the deletion still follow. Every stage call and its answer is journalled
// (category "stage": "<module> <stage> = true|false").
//
// Internal errors are not caught here: the modules are deleted (no cleanup stage runs), the flow
// environment is restored and the exception passes to the caller; the journal notes the stage
// that raised it.
//
// During the run the flow environment (PFLOW_ENV) holds the netlist and PCC_ENV's two queries hold
// the options; both are put back afterwards.
#pragma once

#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>
#include <fpp/fpp_failure.h>
#include <pcc/pflow_location_constraints.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class AMM_ATOM_MOD_UTILITY;
class CDB_ATOM_NETLIST;

namespace sim {

// The id of the error the run posts with the placer's own text when no module overrides it.
inline constexpr unsigned k_placer_failure_message_id = 170000;

// A port of an atom's cell and what the design allows it beyond the usual (a design file's
// "port_qualifications"): the port is an input or output port kind's name with an index, turned
// into the cell's port symbol by the translator.
struct port_qualification {
    std::string atom;            // atom path
    std::string port;            // port kind name, "DB_IPORT_REF_CLK0"
    unsigned short index = 0;
    std::string qualification;   // placer symbol text, "CAN_USE_GLOBAL_NETWORK"
};

struct placement_options {
    bool require_all_modules = false;          // PCC_ENV::is_all_modules_required
    bool relaxed_tile_count_default = false;   // PCC_ENV::is_relaxed_tile_count_default
    // Cell name -> location name, applied in this order (the first cell and location of a name).
    std::optional<std::vector<std::pair<std::string, std::string>>> scripted_placement;
    // The design's location constraints, atom path (CDB_ATOM_NODE::get_string_hpath) -> location
    // name. Once the device stages are done, each pins its atom to the first location of that name
    // in the device model, through the location-constraint store the modules were given, before
    // create_design. One naming no atom of the netlist or no location is left out and said in
    // placement_result::ignored_location_constraints.
    std::vector<std::pair<std::string, std::string>> location_constraints;
    // Port qualifications of the design's cells: once every module's create_design has run, the
    // cell of the atom at the path (CDB_ATOM_NODE::get_string_hpath) gets (port symbol,
    // qualification) for each entry, before alter_design. One naming no atom with a cell is left
    // out and said in placement_result::ignored_port_qualifications.
    std::vector<port_qualification> port_qualifications;
    // The modules whose design stage runs once more after post_process_legal_placement when that
    // stage left atoms of a basic type in second_pass_basic_types without a cell (the second
    // design pass).
    std::vector<std::string> second_pass_modules = {"REFCLK_INPUT_GEN9"};
    std::vector<std::string> second_pass_basic_types = {"REFTREE_BAL"};
};

struct stage_call {
    std::string module;
    std::string stage;
    bool result = true;
};

struct placement_result {
    bool ok = true;                    // no stage answered false and the placement could be applied
    std::string failed_stage;          // the stage that answered false ("placement" for a bad script)
    std::string failed_module;         // its module (empty for "placement")
    std::string error;                 // what was wrong with a scripted placement, or the placer's text
    // The entry of the scripted placement that names no cell or no location of the models (the
    // run stops at "placement" on it).
    std::optional<size_t> refused_script_entry;
    bool placed = false;               // the cells were placed (by the script or the search)
    // What the search could not place (the constraint handed to user_error); its cells are the
    // design's.
    std::optional<FPP_FAILED_CONSTRAINT> failed_constraint;
    std::vector<std::string> modules;  // every registered module, in registration order
    std::vector<std::string> not_required;  // those whose is_required answered false
    std::vector<stage_call> stages;    // every stage call, in order
    // The location constraints left out: "<atom path> -> <location name>: <why>".
    std::vector<std::string> ignored_location_constraints;
    // The port qualifications left out: "<atom path>.<port>[<index>] <qualification>: <why>".
    std::vector<std::string> ignored_port_qualifications;
    // The second design pass: whether it ran, the cells it made for new atoms (walk order; the
    // design's), the links it made optional ("<source cell> -> <destination cell>.<port>") and the
    // routes every link had after the first placement (the second one may leave optional links
    // unrouted; the nodes are the device's).
    bool second_pass = false;
    std::vector<const FPP_CELL*> second_pass_cells;
    std::vector<std::string> second_pass_optional_links;
    std::vector<std::pair<std::string, std::vector<std::vector<FPP_RR_NODE*>>>> first_pass_routes;
    // The models, alive after the modules are gone (the cells' module lists then point at deleted
    // modules and must not be followed).
    std::unique_ptr<FPP_DEVICE> device;
    std::unique_ptr<FPP_DESIGN> design;
};

placement_result placement_run(CDB_ATOM_NETLIST& netlist, const placement_options& options = {});

} // namespace sim
