/*
 * Runs the placement modules over a netlist, stage by stage, and collects what happened in a
 * placement_result. The modules first build a device model, then a design of cells and links; a
 * script or the placer gives the cells their locations, and a second design pass may follow.
 * Module stages go through call_stage, which journals the answer; the first false ends the forward
 * stages, while the cleanup stages still run. The result owns the device and the design and the
 * modules only borrow them, so the modules are cleared before the result is handed back.
 */
#include "sim/placement_run.h"

#include "sim/atom_legality_run.h"
#include "sim/core_clock_cells.h"
#include "sim/journal.h"

#include <amm/amm_atom_mod_utility.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <pcc/pcc_export.h>
#include <dev/dev_device.h>
#include <fpp/fpp_placer.h>
#include <fpp/fpp_route.h>
#include <hdb/hdb_instance_name.h>
#include <msg/msg.h>
#include <pcc/pcc_env.h>
#include <pcc/pcc_module.h>
#include <pcc/pcc_translator.h>
#include <dsym/dsym.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <unordered_map>

namespace sim {

namespace {

using STAGE = bool (PCC_MODULE::*)();

// Puts the environments back and, when an exception leaves the run, deletes the modules (before
// the models they may point into go).
class run_scope {
public:
    // The old settings are read in the initializer list, before the body overwrites them; the
    // destructor needs them to undo the run. The exception count is taken too, since a run can
    // begin while another exception is already unwinding.
    explicit run_scope(CDB_ATOM_NETLIST* netlist, const placement_options& options)
        : m_exceptions(std::uncaught_exceptions()), m_netlist(PFLOW_ENV::get()->get_atom_netlist()),
          m_part(PFLOW_ENV::get()->get_chip()->get_part_enum()),
          m_require_all(PCC_ENV::get()->is_all_modules_required()),
          m_relaxed(PCC_ENV::get()->is_relaxed_tile_count_default())
    {
        PFLOW_ENV::get()->set_atom_netlist(netlist);
        const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
        PFLOW_ENV::get()->get_chip()->set_part_enum(device ? device->get_basic_info()->get_part_enum()
                                                           : DEV_PART_INVALID);
        PCC_ENV::get()->set_all_modules_required(options.require_all_modules);
        PCC_ENV::get()->set_relaxed_tile_count_default(options.relaxed_tile_count_default);
    }
    ~run_scope()
    {
        // Compares with the count at the start instead of testing for more than zero: a run begun
        // with 1 exception in flight that ends normally still sees 1 and skips the clear.
        // placement_run has already cleared the modules on its normal ways out.
        if (std::uncaught_exceptions() > m_exceptions)
            PCC_ENV::get()->clear();
        PFLOW_ENV::get()->set_atom_netlist(m_netlist);
        PFLOW_ENV::get()->get_chip()->set_part_enum(m_part);
        PCC_ENV::get()->set_all_modules_required(m_require_all);
        PCC_ENV::get()->set_relaxed_tile_count_default(m_relaxed);
    }
    run_scope(const run_scope&) = delete;
    run_scope& operator=(const run_scope&) = delete;

private:
    int m_exceptions;
    CDB_ATOM_NETLIST* m_netlist;
    DEV_PART_ENUM m_part;
    bool m_require_all;
    bool m_relaxed;
};

bool call_stage(PCC_MODULE* module, const char* stage, STAGE operation, placement_result& result)
{
    const std::string& name = module->name();
    bool answer = false;
    try {
        answer = (module->*operation)();
    } catch (...) {
        // result.stages gets an entry only for a stage that answered, so an exception shows in the
        // journal alone. It is passed on, which ends the run without its cleanup stages and leaves
        // the clearing of the modules to run_scope.
        journal().note("stage", name + " " + stage + " raised an internal error");
        throw;
    }
    journal().note("stage", name + " " + stage + " = " + (answer ? "true" : "false"));
    result.stages.push_back({name, stage, answer});
    return answer;
}

void fail(placement_result& result, const std::string& stage, const std::string& module)
{
    // The first failure stays. When create_design answers false and cleanup_design later does too,
    // failed_stage still says create_design, which is where the run stopped.
    if (!result.ok)
        return;
    result.ok = false;
    result.failed_stage = stage;
    result.failed_module = module;
}

// One stage over the modules, stopping at the first false.
bool run_stage(const std::vector<PCC_MODULE*>& modules, const char* stage, STAGE operation,
               placement_result& result)
{
    // Modules behind the failing one do not see this stage, while those before it have already run
    // it. An empty list counts as success.
    for (PCC_MODULE* module : modules)
        if (!call_stage(module, stage, operation, result)) {
            fail(result, stage, module->name());
            return false;
        }
    return true;
}

// A cleanup stage runs on every module, whatever the others answer.
void run_cleanup(const std::vector<PCC_MODULE*>& modules, const char* stage, STAGE operation,
                 placement_result& result)
{
    for (PCC_MODULE* module : modules)
        if (!call_stage(module, stage, operation, result))
            fail(result, stage, module->name());
}

// The first object of each name, so that a long script or many constraints cost one lookup each.
template <typename T>
std::unordered_map<std::string, T*> first_by_name(const std::vector<T*>& objects)
{
    std::unordered_map<std::string, T*> by_name;
    for (T* object : objects)
        by_name.emplace(object->name(), object);
    return by_name;
}

template <typename T>
T* find_in(const std::unordered_map<std::string, T*>& by_name, const std::string& name)
{
    const auto it = by_name.find(name);
    return it == by_name.end() ? nullptr : it->second;
}

bool apply_scripted_placement(const std::vector<std::pair<std::string, std::string>>& script, FPP_DEVICE& device,
                              FPP_DESIGN& design, const std::vector<FPP_CELL*>& tie_off_cells,
                              placement_result& result)
{
    const auto cells = first_by_name(design.cells());
    const auto locations = first_by_name(device.locations());
    for (size_t entry = 0; entry < script.size(); ++entry) {
        const auto& [cell_name, location_name] = script[entry];
        FPP_CELL* cell = find_in(cells, cell_name);
        FPP_LOCATION* location = find_in(locations, location_name);
        // The first entry that names something unknown ends the script. With three entries and a
        // bad second one, refused_script_entry is 1, the first entry has already been applied and
        // the tie-off cells are not reached. When both names are unknown, the cell is reported.
        if (cell == nullptr || location == nullptr) {
            result.refused_script_entry = entry;
            result.error = cell == nullptr ? "scripted placement: no cell named \"" + cell_name + "\""
                                           : "scripted placement: no location named \"" + location_name + "\"";
            journal().note("placement", result.error);
            fail(result, "placement", "");
            return false;
        }
        cell->set_location(location);
        journal().note("placement", "\"" + cell_name + "\" -> \"" + location_name + "\"");
    }
    // The core's own cells need no script.
    place_tie_off_cells(tie_off_cells, device);
    for (const FPP_LINK* link : fpp_route_placed_links(design))
        journal().note("placement", "link " + std::to_string(link->id()) + " not routed");
    result.placed = true;
    return true;
}

// The design's location constraints, once the device model has its locations. Atoms are found by
// their interned instance names: no path text is made for the atoms of a large netlist.
void apply_location_constraints(const std::vector<std::pair<std::string, std::string>>& wanted,
                                CDB_ATOM_NETLIST& netlist, const FPP_DEVICE& device,
                                PFLOW_LOCATION_CONSTRAINTS& constraints, placement_result& result)
{
    if (wanted.empty())
        return;
    // Works in three steps: the wanted names go in as keys with null atoms, one walk of the
    // hierarchy fills in the atoms, and the last loop applies the constraints in the order given.
    // A path that is not interned gets no key, since no atom can bear it.
    std::unordered_map<const HDB_INSTANCE_NAME*, const CDB_ATOM_NODE*> atoms;
    for (const auto& [path, location_name] : wanted) {
        if (const HDB_INSTANCE_NAME* name = path.empty() ? nullptr : HDB_INSTANCE_NAME::find(path))
            atoms.emplace(name, nullptr);
    }
    for (const CDB_ATOM_NODE* atom : netlist.nodes(CDB_TRAVERSE_HIERARCHY)) {
        const auto it = atom->get_instance_name() ? atoms.find(atom->get_instance_name()) : atoms.end();
        if (it != atoms.end() && it->second == nullptr)
            it->second = atom;
    }
    const auto locations = first_by_name(device.locations());
    for (const auto& [path, location_name] : wanted) {
        const HDB_INSTANCE_NAME* name = path.empty() ? nullptr : HDB_INSTANCE_NAME::find(path);
        const auto atom = name ? atoms.find(name) : atoms.end();
        const bool found = atom != atoms.end() && atom->second != nullptr;
        FPP_LOCATION* location = find_in(locations, location_name);
        const std::string what = "location constraint \"" + path + "\" -> \"" + location_name + "\"";
        // A constraint that cannot be resolved is listed in the result and the run goes on, unlike
        // a bad script entry, which fails it. A missing atom is reported ahead of a missing
        // location.
        if (!found || location == nullptr) {
            const std::string why = !found ? "no atom of that path" : "the device model has no location of that name";
            result.ignored_location_constraints.push_back(path + " -> " + location_name + ": " + why);
            journal().note("placement", what + " ignored: " + why);
            continue;
        }
        constraints.add(atom->second, location);
        journal().note("placement", what);
    }
}

// The design's port qualifications, once the modules have made their cells.
void apply_port_qualifications(const std::vector<port_qualification>& wanted, CDB_ATOM_NETLIST& netlist,
                               const FPP_DESIGN& design, placement_result& result)
{
    if (wanted.empty())
        return;
    std::unordered_map<std::string, const CDB_ATOM_NODE*> atoms;
    for (const CDB_ATOM_NODE* atom : netlist.nodes(CDB_TRAVERSE_HIERARCHY))
        atoms.emplace(atom->get_string_hpath(), atom);
    for (const port_qualification& q : wanted) {
        const std::string what =
            q.atom + "." + q.port + "[" + std::to_string(q.index) + "] " + q.qualification;
        const auto atom = atoms.find(q.atom);
        FPP_CELL* cell = atom == atoms.end() ? nullptr : design.cell_with_payload(atom->second->get_id());
        const std::optional<DB_INPUT_PORT_TYPE> iport = dsym_string_to_enum<DB_INPUT_PORT_TYPE>(q.port.c_str());
        const std::optional<DB_OUTPUT_PORT_TYPE> oport = dsym_string_to_enum<DB_OUTPUT_PORT_TYPE>(q.port.c_str());
        // The order of the tests picks the reason: a missing atom also leaves the cell null, so
        // the path has to be tested first to report the real cause.
        const char* why = atom == atoms.end() ? "no atom of that path"
                          : cell == nullptr   ? "the atom has no cell"
                          : !iport && !oport  ? "no port kind of that name"
                                              : nullptr;
        if (why != nullptr) {
            result.ignored_port_qualifications.push_back(what + ": " + why);
            journal().note("placement", "port qualification " + what + " ignored: " + why);
            continue;
        }
        const FPP_SYMBOL port = iport ? PCC_TRANSLATOR::get().port_symbol(*iport, q.index)
                                      : PCC_TRANSLATOR::get().port_symbol(*oport, q.index);
        cell->add_port_qualification(port, FPP_SYMBOL::use(q.qualification));
        journal().note("placement", "port qualification " + what);
    }
}

void note_placement(const FPP_DESIGN& design)
{
    // Needs a placement that succeeded, since each cell's location is dereferenced; placement_text
    // shows that an unplaced cell has null there.
    for (const FPP_CELL* cell : design.cells())
        journal().note("placement", "\"" + cell->name() + "\" -> \"" + cell->location()->name() + "\"");
}

// The search. On failure every module's user_error sees the failed constraint with one override;
// the override's message is posted when a module gave one, else the placer's own.
bool run_placer(const std::vector<PCC_MODULE*>& modules, FPP_DEVICE& device, FPP_DESIGN& design,
                const PFLOW_LOCATION_CONSTRAINTS& constraints, placement_result& result)
{
    FPP_PLACER_OPTIONS placer_options;
    // Answers false for a cell that leads to no atom, such as one without payload, so only cells
    // with an atom get a region from the constraints. The payload is an atom id, looked up through
    // the environment, whose netlist run_scope set to the one being placed.
    placer_options.region_of = [&](const FPP_CELL& cell, FPP_REGION_CONSTRAINT& region) {
        const CDB_ATOM_NODE* atom = cell.has_payload() ? PFLOW_ENV::get()->get_atom_by_id(cell.payload()) : nullptr;
        return atom != nullptr && constraints.get_region_constraint(atom, region);
    };
    const FPP_PLACER_RESULT placed = fpp_place(device, design, placer_options);
    if (placed.ok) {
        note_placement(design);
        journal().note("placement", "placed in " + std::to_string(placed.tries) + " tries");
        result.placed = true;
        return true;
    }
    journal().note("placement", "failed: " + placed.message);
    result.failed_constraint = placed.failure;
    FPP_MSG_OVERRIDE override_message;
    for (PCC_MODULE* module : modules) {
        try {
            module->user_error(placed.failure, override_message);
        } catch (...) {
            journal().note("stage", module->name() + " user_error raised an internal error");
            throw;
        }
        journal().note("stage", module->name() + " user_error");
    }
    // release hands the message over, so the unique_ptr owns it whether a module gave it or it is
    // made below. The placer's text goes in as an argument of the pattern and not as the pattern
    // itself.
    std::unique_ptr<MSG_POST> message(override_message.release());
    if (message == nullptr) {
        message = std::make_unique<MSG_E>();
        message->set_id(k_placer_failure_message_id);
        message->fill_args("%1!s!", placed.message.c_str());
    }
    message->post();
    result.error = placed.message;
    fail(result, "placement", "");
    return false;
}

// Whether some input of `to` is driven by an output of `from` (one walk over to's inputs).
bool l_drives(const CDB_ATOM_NODE* from, const CDB_ATOM_NODE* to)
{
    for (const CDB_ATOM_ITERM* term : to->iterms()) {
        const CDB_ATOM_OTERM* source = term->get_source(CDB_TRAVERSE_HIERARCHY);
        if (source != nullptr && source->get_atom() == from)
            return true;
    }
    return false;
}

// The second design pass: cells for the atoms post-processing made, the links the netlist no
// longer has made optional, create_design of the modules that asked for it, placement again.
// False when a stage answered false or the placement failed (the result says which).
bool second_design_pass(const std::vector<PCC_MODULE*>& active, CDB_ATOM_NETLIST& netlist, FPP_DEVICE& device,
                        FPP_DESIGN& design, const PFLOW_LOCATION_CONSTRAINTS& constraints,
                        const placement_options& options, placement_result& result)
{
    // The modules keep their order in active, whatever order the options list them in, and front()
    // below depends on it. No selected module, or no new atom, counts as success.
    std::vector<PCC_MODULE*> modules;
    for (PCC_MODULE* m : active)
        if (std::find(options.second_pass_modules.begin(), options.second_pass_modules.end(), m->name()) !=
            options.second_pass_modules.end())
            modules.push_back(m);
    if (modules.empty())
        return true;
    std::vector<CDB_ATOM_NODE*> fresh;
    for (CDB_ATOM_NODE* atom : netlist.nodes(CDB_TRAVERSE_HIERARCHY)) {
        const std::string type = dsym_enum_to_string(atom->get_basic_type());
        // Lacking a cell does not suffice: the atom also needs one of the basic types listed in
        // the options. The atoms are gathered first and get their cells after the walk.
        if (design.cell_with_payload(atom->get_id()) == nullptr &&
            std::find(options.second_pass_basic_types.begin(), options.second_pass_basic_types.end(), type) !=
                options.second_pass_basic_types.end())
            fresh.push_back(atom);
    }
    if (fresh.empty())
        return true;
    result.second_pass = true;
    journal().note("stage", "second design pass: " + std::to_string(fresh.size()) + " new atoms");
    // The routes are copied out now, because the placer runs again below and the routes of the
    // first pass could not be read from the links afterwards.
    for (const FPP_LINK* link : design.links())
        result.first_pass_routes.emplace_back(link->source_cell()->name() + " -> " + link->destination_cell()->name() +
                                                  "." + link->destination_port().text(),
                                              fpp_get_routes(*link));
    // The first selected module makes the cells for all new atoms, so an atom does not get one
    // from each module. The cells have to exist before create_design runs below.
    for (CDB_ATOM_NODE* atom : fresh)
        result.second_pass_cells.push_back(modules.front()->create_cell(atom));
    for (const FPP_CELL* cell : design.cells())
        for (FPP_LINK* link : cell->get_links()) {
            // Taking only the links that start at this cell leaves a link to its source cell, so
            // it is not treated again at its destination.
            if (link->source_cell() != cell || link->is_optional())
                continue;
            const CDB_ATOM_NODE* from = PCC::atom_from_cell(link->source_cell());
            const CDB_ATOM_NODE* to = PCC::atom_from_cell(link->destination_cell());
            // Suppose a new buffer B now sits between A and C: C's input leads to B, l_drives(A,
            // C) is false and the old link from A to C is made optional. A link with an end that
            // has no atom cannot be compared with the netlist and stays as it is.
            if (from == nullptr || to == nullptr || l_drives(from, to))
                continue;
            link->set_optional(true);
            const std::string text = link->source_cell()->name() + " -> " + link->destination_cell()->name() + "." +
                                     link->destination_port().text();
            result.second_pass_optional_links.push_back(text);
            journal().note("placement", "second pass: link " + text + " is optional");
        }
    if (!run_stage(modules, "create_design", &PCC_MODULE::create_design, result))
        return false;
    return run_placer(active, device, design, constraints, result);
}

} // namespace

placement_result placement_run(CDB_ATOM_NETLIST& netlist, const placement_options& options)
{
    // The order of these locals matters. They are destroyed in reverse, so when an exception ends
    // the run, scope clears the modules while the constraints, amm and the models in result still
    // exist.
    placement_result result;
    AMM_ATOM_MOD_UTILITY amm;
    PFLOW_LOCATION_CONSTRAINTS constraints;
    const run_scope scope(&netlist, options);

    const PCC_HOST_CONTEXT context = PCC_HOST_CONTEXT::for_current_device(&netlist, &amm, &constraints);
    std::vector<PCC_MODULE*> active;
    for (PCC_MODULE* module : PCC_ENV::get()->modules()) {
        result.modules.push_back(module->name());
        module->attach_to_host(context);
    }

    // The atom-legality plug-ins check every atom first; an illegal design goes no further.
    if (!atom_legality_run(netlist).legal) {
        fail(result, "atom_legality", "");
        // Neither model exists yet, so no cleanup stage is due, but the modules still have to go
        // before amm and constraints do.
        PCC_ENV::get()->clear();
        journal().note("stage", "run stopped at atom_legality");
        return result;
    }

    for (PCC_MODULE* module : PCC_ENV::get()->modules()) {
        // Here false is an answer and not a failure: the module sits out the run, so fail is not
        // called.
        if (call_stage(module, "is_required", &PCC_MODULE::is_required, result))
            active.push_back(module);
        else
            result.not_required.push_back(module->name());
    }

    bool device_reached = false;
    bool design_reached = false;
    // The lambda gives the forward stages one way out: a return at a failed stage skips the rest
    // but still comes to the cleanup below.
    [&] {
        if (!run_stage(active, "netlist_read_assignments", &PCC_MODULE::netlist_read_assignments, result) ||
            !run_stage(active, "netlist_legalize_without_design", &PCC_MODULE::netlist_legalize_without_design,
                       result))
            return;

        result.device = std::make_unique<FPP_DEVICE>();
        for (PCC_MODULE* module : active)
            module->set_device(result.device.get());
        // Set before create_device runs, so a create_device that answers false part of the way
        // through the modules is still followed by cleanup_device.
        device_reached = true;
        if (!run_stage(active, "create_device", &PCC_MODULE::create_device, result) ||
            !run_stage(active, "alter_device", &PCC_MODULE::alter_device, result) ||
            !run_stage(active, "validate_device", &PCC_MODULE::validate_device, result))
            return;
        add_core_clock_network(*result.device);
        // Needs the locations of the device and comes before the design stages; until here the
        // constraints object handed to the modules holds nothing from the options.
        apply_location_constraints(options.location_constraints, netlist, *result.device, constraints, result);

        result.design = std::make_unique<FPP_DESIGN>();
        for (PCC_MODULE* module : active)
            module->set_design(result.design.get());
        design_reached = true;
        if (!run_stage(active, "create_design", &PCC_MODULE::create_design, result))
            return;
        apply_port_qualifications(options.port_qualifications, netlist, *result.design, result);
        if (!run_stage(active, "alter_design", &PCC_MODULE::alter_design, result) ||
            !run_stage(active, "validate_design", &PCC_MODULE::validate_design, result) ||
            !run_stage(active, "pre_placement_legality_checks", &PCC_MODULE::pre_placement_legality_checks, result))
            return;
        // Added once the checks before placement are through, so those stages run without the
        // tie-off cells. A script does not have to name them: they are placed from this list.
        const std::vector<FPP_CELL*> tie_off_cells = add_tie_off_cells(netlist, *result.design);

        if (options.scripted_placement) {
            if (!apply_scripted_placement(*options.scripted_placement, *result.device, *result.design, tie_off_cells,
                                          result))
                return;
        } else if (!run_placer(active, *result.device, *result.design, constraints, result)) {
            return;
        }
        if (!run_stage(active, "modify_placement", &PCC_MODULE::modify_placement, result))
            return;
        if (!run_stage(active, "post_process_legal_placement", &PCC_MODULE::post_process_legal_placement, result))
            return;
        // The answer is dropped because nothing follows in the lambda and a failure is already in
        // result. modify_placement and post_process_legal_placement are not run again after this
        // pass.
        second_design_pass(active, netlist, *result.device, *result.design, constraints, options, result);
    }();

    // Cleanup goes in the reverse order of building, design before device, and the modules still
    // have their models set while it runs.
    if (design_reached)
        run_cleanup(active, "cleanup_design", &PCC_MODULE::cleanup_design, result);
    if (device_reached)
        run_cleanup(active, "cleanup_device", &PCC_MODULE::cleanup_device, result);
    for (PCC_MODULE* module : active) {
        if (design_reached)
            module->set_design(nullptr);
        if (device_reached)
            module->set_device(nullptr);
    }
    // The context was made from the addresses of locals, and the caller takes the models away with
    // result, so the modules must not live past this point.
    PCC_ENV::get()->clear();
    if (!result.ok)
        journal().note("stage", "run stopped at " + result.failed_stage +
                                    (result.failed_module.empty() ? "" : " of " + result.failed_module));
    return result;
}

} // namespace sim
