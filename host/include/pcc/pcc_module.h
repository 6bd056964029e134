// The periphery placement module: the base of every module the host's placement run drives.
//
// The run (sim::placement_run) attaches the module to the compilation (attach_to_host: netlist,
// netlist editor, place and die information, pads, location constraints, device family), hands it
// the placer's device model before the device stages and the design model before the design stages
// (set_device, set_design), and calls the stage operations in its order. Every stage answers bool:
// true lets the run go on. The defaults below are the host's: they answer true and do nothing.
//
// Services for the modules:
// - locations of the device model for device blocks (create_location, create_location_with_gid,
//   create_location_recursively): the location's payload is the block's gid, its name the block's
//   name, x, y and z the block's coordinates. When the die's route part is loaded, the location
//   also gets, for each output pin of the block that has a routing element, the port node of that
//   pin (its symbol from PCC::trans_port) and a wire node standing for the routing element (its
//   payload the element's gid, its name the element's), fed by the port node;
// - cells of atoms (create_cell: payload the atom id, name the atom's hierarchy path, the module
//   made responsible for the cell) and the way back (get_atom_from_fpp_cell);
// - the routing-element searches of the die (DYGR_ROUTE_SEARCH, dygr/dygr_route_search.h).
//
// Checks (internal errors, tag "PCC", source "pcc_module", unless said otherwise): a service that
// needs a model or a database the module was not given ("m_fpp_device != NULL",
// "m_fpp_design != NULL", "m_place_info != NULL", "m_die_info != NULL"); a null atom for a cell
// ("atom != NULL"). set_device and set_design are compiled into the calling library and check
// under its tag (source periph/h/pcc_module_export) that no second model is set over a first one.
#pragma once

#include <pcc/fpp_module.h>
#include <pcc/pcc_export.h>

#include <amm/amm_atom_mod_utility.h>
#include <cdb/db_port_type.h>
#include <dev/dev_element.h>
#include <dev/dev_family.h>
#include <dev/dev_global_id.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>
#include <gen/host_header_tag.h>
#include <msg/msg_internal_error.h>

#include <map>
#include <string>
#include <vector>

class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class CDB_CHIP_DB_ENTRY;
class DEV_DIE_INFO;
class DEV_PAD_INFO;
class DYGR_PLACE_BLOCK_HIERARCHY_INFO;
class DYGR_PLACE_INFO;
class PFLOW_LOCATION_CONSTRAINTS;
class CUT_COMPARE_ATOMS;
class PCC_LOGDB_MERGE_LOG;

// The netlist connections of a cell that stands for no atom.
struct PCC_NON_ATOM_CELL_CONNECTIONS {
    std::vector<AMM_CONNECTION> connections;
};
using PCC_NON_ATOM_CELL_MAP =
    std::map<FPP_CELL*, PCC_NON_ATOM_CELL_CONNECTIONS, FPP_LESS_PTR_BY_ID<FPP_CELL>>;

// What the host gives a module before the stages. Any member may be null (a test that needs
// none of it); the services that need one check it.
struct PCC_HOST_CONTEXT {
    CDB_ATOM_NETLIST* netlist = nullptr;
    AMM_ATOM_MOD_UTILITY* amm = nullptr;
    DYGR_PLACE_INFO* place_info = nullptr;
    const DYGR_PLACE_BLOCK_HIERARCHY_INFO* block_hierarchy_info = nullptr;
    DEV_DIE_INFO* die_info = nullptr;
    DEV_PAD_INFO* pad_info = nullptr;
    PFLOW_LOCATION_CONSTRAINTS* location_constraints = nullptr;
    DEV_FAMILY_ENUM family = DEV_FAMILY_INVALID;
    // The design's chip-database entry; null stands for the process's design entry.
    CDB_CHIP_DB_ENTRY* chip_db_entry = nullptr;

    // The current device's databases (DMGR_UTILITY::get_current_device()) with the given netlist,
    // editor and constraint store; the device members stay null while no device is current.
    static PCC_HOST_CONTEXT for_current_device(CDB_ATOM_NETLIST* netlist, AMM_ATOM_MOD_UTILITY* amm,
                                               PFLOW_LOCATION_CONSTRAINTS* location_constraints);
};

class PCC_MODULE : public FPP_MODULE {
public:
    PCC_MODULE() = default;
    ~PCC_MODULE() override;

    // The host's side: what the module works on. Called before the first stage.
    void attach_to_host(const PCC_HOST_CONTEXT& context);

    // ---- Stage operations (true: the run goes on) ----
    // Whether the module takes part in the run at all (false: no further stage is called).
    virtual bool is_required() { return true; }
    virtual bool netlist_read_assignments() { return true; }
    virtual bool netlist_legalize_without_design() { return true; }
    virtual bool netlist_legalize_with_design() { return true; }
    virtual bool netlist_flush() { return true; }
    virtual bool create_device() { return true; }
    virtual bool alter_device() { return true; }
    virtual bool validate_device() { return true; }
    virtual bool cleanup_device() { return true; }
    virtual bool design_read_assignments() { return true; }
    virtual bool create_design() { return true; }
    virtual bool alter_design() { return true; }
    virtual bool validate_design() { return true; }
    virtual bool cleanup_design() { return true; }
    virtual bool pre_placement_legality_checks() { return true; }
    virtual bool add_optional_constraints() { return true; }
    virtual bool modify_placement() { return true; }
    virtual bool post_process_legal_placement() { return true; }
    virtual bool failed_placement_postop() { return true; }
    virtual bool create_pr_rcf_for_global_signals() { return true; }
    virtual bool publish_routing() { return true; }
    virtual bool post_placement_annotation_op() { return true; }
    virtual bool generate_post_placement_report() { return true; }
    virtual bool auto_promote_io_std() { return true; }
    virtual bool post_placement_convergence_operations() { return true; }
    virtual bool post_core_clock_planning_op() { return true; }
    // The cells the module made for no atom, with their netlist connections. Default: nothing.
    virtual void get_non_atom_cells(PCC_NON_ATOM_CELL_MAP* cells) { (void)cells; }

    // ---- Models ----
    // The placer's device (design) model; null clears both pointers of the pair. Setting a model
    // while one is set is an internal error.
    __attribute__((visibility("hidden"))) virtual void set_device(FPP_DEVICE* device)
    {
        if (device != nullptr && (m_device != nullptr || m_fpp_device != nullptr))
            MSG_INTERNAL_ERROR::report("!device || (!m_device && !m_fpp_device)", host_header_error_tag(),
                                       "periph/h/pcc_module_export", __LINE__);
        m_device = device;
        m_fpp_device = device;
    }
    __attribute__((visibility("hidden"))) virtual void set_design(FPP_DESIGN* design)
    {
        if (design != nullptr && (m_design != nullptr || m_fpp_design != nullptr))
            MSG_INTERNAL_ERROR::report("!design || (!m_design && !m_fpp_design)", host_header_error_tag(),
                                       "periph/h/pcc_module_export", __LINE__);
        m_design = design;
        m_fpp_design = design;
    }
    FPP_DEVICE* get_device() const { return m_fpp_device; }
    FPP_DESIGN* get_design() const { return m_fpp_design; }

    // ---- Cells ----
    // The cell of an atom, of the translator's cell type for the atom's basic type.
    virtual FPP_CELL* create_cell(CDB_ATOM_NODE* atom);
    // The cell of an atom, of the given type.
    virtual FPP_CELL* create_cell(FPP_SYMBOL type, CDB_ATOM_NODE* atom);
    // A cell of no atom.
    virtual FPP_CELL* create_cell(FPP_SYMBOL type, const std::string& name);
    // The atom of a cell (from the module's netlist, else the flow environment's); null for a null
    // cell, a cell of no atom and an atom that is gone.
    CDB_ATOM_NODE* get_atom_from_fpp_cell(const FPP_CELL* cell) const;
    // The name cells and messages give an atom: its hierarchy path ("" for a null atom).
    std::string get_atom_name(const CDB_ATOM_NODE* atom) const;

    // ---- Locations ----
    // A location for the block, typed after its element kind. Null when the gid is no valid
    // placement block of the die or its kind has no type symbol. A second location for the same
    // block is the device model's internal error.
    FPP_LOCATION* create_location(unsigned gid);
    // The same with the given type.
    FPP_LOCATION* create_location_with_gid(FPP_SYMBOL type, unsigned gid);
    // A location for no block.
    FPP_LOCATION* create_location(FPP_SYMBOL type, const std::string& name);
    // The block's location (create_location) and below it, as children, those of its child blocks,
    // recursively, in child order. A block that has a location already keeps it (its child blocks
    // are not walked again); a child block without a location (create_location null) is left out
    // with its children. Null when the block itself gets none.
    FPP_LOCATION* create_location_recursively(unsigned gid);
    // The gid a location was made for; DEV_ILLEGAL_GLOBAL_ID for none (and for null).
    static unsigned get_gid_from_fpp_location(const FPP_LOCATION* location);

    // ---- Merging after placement ----
    // Merges the atoms whose cells the placer put together: at each location of location_type in
    // the device model's order (or at each of *locations, when given), the atom of the first cell
    // placed there absorbs the atom of every later cell that the checker finds equivalent to it
    // (CUT_COMPARE_ATOMS::are_atoms_equivalent and are_atoms_equivalent_custom of the pair): the
    // absorbed atom's fan-out moves to the same output terminals of the absorbing atom, its driven
    // inputs drive the absorbing atom's inputs that are undriven, and the absorbed atom is deleted
    // through the netlist editor; each merge is logged (log may be null) and journalled (category
    // "merge"), and so is each pair left apart. Cells stay as they are (the absorbed atom's cell
    // then stands for no atom). The flag is accepted and unused. Answers whether every merge that
    // the checker allowed was made.
    // Checks: "m_fpp_device != NULL" (without locations), "m_amm != NULL" when there is a merge.
    bool merge_atoms_with_custom_checker(FPP_SYMBOL location_type, const CUT_COMPARE_ATOMS* checker,
                                         PCC_LOGDB_MERGE_LOG* log, const std::vector<FPP_LOCATION*>* locations,
                                         bool flag);

    // ---- Device ----
    DEV_FAMILY_ENUM get_family_code() const { return m_family; }
    // The x coordinate of the device's zipper column in row y (the device facts' zipper of that
    // row); -1 when the device has no zipper in that row, which lies left of every block.
    // Checks: "m_place_info != NULL".
    int get_zipper_x_coordinate(int y) const;

    // ---- Placer's routing graph ----
    // The locations of type to_type whose port node to_port is reached along fan-outs from the
    // port node from_port of `from`: result is emptied, then filled breadth first, nearest first,
    // each location once, in the order met; the walk goes through every node (wires and other
    // locations' ports alike) but not on past a node it answers. Mode 1 and stop_at_match true are
    // what every caller passes; other values walk the same way. Nothing is found from a null
    // location or one without that port node.
    void find_locs_from_fpp_rr_graph(FPP_LOCATION* from, FPP_SYMBOL from_port, FPP_SYMBOL to_type,
                                     FPP_SYMBOL to_port, std::vector<FPP_LOCATION*>& result, int mode,
                                     bool stop_at_match) const;

    // Routing-element searches of the die, as DYGR_ROUTE_SEARCH gives them (appending to the
    // vector and answering it).
    std::vector<unsigned> get_iport_re_gid_from_block_gid(unsigned block_gid, DB_INPUT_PORT_TYPE port) const;
    std::vector<unsigned>& get_blk_output_re_gids(unsigned block_gid, DB_OUTPUT_PORT_TYPE port,
                                                  std::vector<unsigned>* out) const;
    std::vector<unsigned>& get_blk_input_re_gids(unsigned block_gid, DB_INPUT_PORT_TYPE port,
                                                 std::vector<unsigned>* out) const;
    unsigned get_block_gid_from_re_gid(unsigned re_gid, DEV_ELEMENT_ENUM element) const;
    std::vector<unsigned>& collect_res_in_fanin_by_port_type(unsigned re_gid, DEV_ELEMENT_ENUM element,
                                                             unsigned depth, std::vector<unsigned>& out,
                                                             DEV_ELEMENT_ENUM target,
                                                             DB_OUTPUT_PORT_TYPE target_port) const;
    std::vector<unsigned>& collect_res_in_fanout_by_port_type(unsigned re_gid, DEV_ELEMENT_ENUM element,
                                                              unsigned depth, std::vector<unsigned>& out,
                                                              DEV_ELEMENT_ENUM target,
                                                              DB_INPUT_PORT_TYPE target_port) const;
    std::vector<unsigned>& collect_res_in_fanout_by_type(unsigned re_gid, DEV_ELEMENT_ENUM element, unsigned depth,
                                                         std::vector<unsigned>& out) const;
    // How many REs of kind `element` lie in the fan-in of the node's routing element within
    // `depth` steps (collect_res_in_fanin_by_type of its payload); 0 for a null node and for a
    // node that stands for no routing element.
    unsigned get_num_connections_to_res_in_fanin(const FPP_RR_NODE* node, DEV_ELEMENT_ENUM element,
                                                 unsigned depth) const;

    // Accessors of what attach_to_host gave.
    CDB_ATOM_NETLIST* get_netlist() const { return m_netlist; }
    AMM_ATOM_MOD_UTILITY* get_amm() const { return m_amm; }
    DYGR_PLACE_INFO* get_place_info() const { return m_place_info; }
    const DYGR_PLACE_BLOCK_HIERARCHY_INFO* get_block_hierarchy_info() const { return m_block_hierarchy_info; }
    DEV_DIE_INFO* get_die_info() const { return m_die_info; }
    DEV_PAD_INFO* get_pad_info() const { return m_pad_info; }
    PFLOW_LOCATION_CONSTRAINTS* get_location_constraints() const { return m_location_constraints; }
    bool verbose_debug_msg() const { return m_verbose_debug_msg; }

protected:
    // Both pointers of each pair are the same model (set_device, set_design).
    FPP_DEVICE* m_device = nullptr;
    FPP_DEVICE* m_fpp_device = nullptr;
    FPP_DESIGN* m_design = nullptr;
    FPP_DESIGN* m_fpp_design = nullptr;

    CDB_ATOM_NETLIST* m_netlist = nullptr;
    AMM_ATOM_MOD_UTILITY* m_amm = nullptr;
    DYGR_PLACE_INFO* m_place_info = nullptr;
    const DYGR_PLACE_BLOCK_HIERARCHY_INFO* m_block_hierarchy_info = nullptr;
    DEV_DIE_INFO* m_die_info = nullptr;
    DEV_PAD_INFO* m_pad_info = nullptr;
    PFLOW_LOCATION_CONSTRAINTS* m_location_constraints = nullptr;
    // The design's chip-database entry (the process's design entry unless the host gave another).
    CDB_CHIP_DB_ENTRY* m_chip_db_entry = nullptr;
    DEV_FAMILY_ENUM m_family = DEV_FAMILY_INVALID;

    // Extra debug text of the module's own (set by the module).
    bool m_verbose_debug_msg = false;

private:
    FPP_LOCATION* make_block_location(FPP_SYMBOL type, unsigned gid);
    void make_output_re_nodes(FPP_LOCATION* location, unsigned gid);
};
