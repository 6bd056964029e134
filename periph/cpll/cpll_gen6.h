// The periphery placement module of the I/O PLLs (element kind 1381, "IOPLL") of generation-6
// devices, and the base of the generation-7 and generation-8 modules.
//
// The host's placement run drives it through the PCC_MODULE stages. The device stages describe to
// the placer where I/O PLLs can go and how clock signals reach them: one location per I/O PLL
// block, a "USEABLE_IOPLL" resource on the PLLs enabled on the die, routing nodes from the input
// buffers of I/O clusters to the PLL's reference-clock and feedback inputs, and from its
// external-clock outputs to the I/O clusters of the output buffers. The link routines, called by
// the design stage, link the cells of clock pins to the I/O PLL cells they feed.
//
// Every stage runs inside the profiling bin "CPLL_GEN6::<stage>" (tag "CPLL"), closed on every way
// out; a derived module's inherited stage keeps that name.
//
// Assumes: the I/O module has made the I/O cluster locations ("IO_CLUSTER", exactly one type) with
// the locations of their pads ("IO_PAD") and buffers below them before create_device, and the
// I/O cluster cells with the pin cells below them before the design stage; the place, hierarchy,
// die and pad information and the device and design models are given (attach_to_host,
// set_device, set_design).
// Checks: the internal errors of each operation, tag "CPLL", source periph/cpll/cpll_gen6.
//
// At most one module made by CPLL::create_gen6_module exists at a time.
#pragma once

#include <cdb/db_port_type.h>
#include <fpp/fpp_symbol.h>
#include <pcc/pcc_module.h>
#include <pcc/pcc_port_rotation_util.h>

#include <cstdint>
#include <string>
#include <vector>

class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class FPP_LOCATION;
class PCC_MERGE_ATOM_GROUPS;

class CPLL_GEN6 : public PCC_MODULE {
public:
    // Reads the settings (dump, verbose debug text, output-port rotation) and interns the module's
    // placer symbols; declares the cascade and core reference-clock inputs of I/O PLLs to the
    // translator.
    CPLL_GEN6();
    // Clears CPLL::s_cpll_gen6 (whichever module of the chain is destroyed); deletes no rotator.
    ~CPLL_GEN6() override;

    // "CPLL_GEN6", for this module and the modules derived from it.
    const std::string& name() const override;

    // ---- Stages ----
    bool create_device() override;
    bool alter_device() override;
    bool cleanup_device() override;
    bool create_design() override;
    bool validate_design() override;
    bool alter_design() override;
    bool cleanup_design() override;
    bool netlist_read_assignments() override;
    bool netlist_legalize_without_design() override;
    bool pre_placement_legality_checks() override;
    bool modify_placement() override;
    bool post_process_legal_placement() override;

    // Sets m_disable_outclk_oport_rotation and m_disable_oport_rotation.
    virtual void set_disable_pll_oport_rotation(bool disable_outclk, bool disable_oport);
    // Links the cell of the dedicated clock pin that drives reference-clock input (3164, index) of
    // the I/O PLL to the PLL's cell: from its I/O cluster cell's "OPORT_BUFFEROUT", with the
    // requirement "IOPLL_REFCLK_PIN" on the cluster cell. Whether or not there is a pin, an I/O
    // PLL in compensation mode 6 gets the port restriction "CORE_ROUTING" on that input.
    // Checks: "iopll != NULL", "source_node != NULL", "destination_cell != NULL", "enum_valid"
    // (the compensation mode is read), "iopll_cell != NULL".
    virtual void create_links_between_dedicated_clk_pin_and_iopll(CDB_ATOM_NODE* iopll, unsigned short index);

    // ---- Device model ----
    // One location per I/O PLL block, with the range "IO_TILE_LOCK_ID" 0..0x7fffffff and the
    // locations of its child blocks as children; counts them in m_num_iopll_locations.
    // Checks: "IO_TILE_LOCK_ID != FPP_NULL", "element_type != DEV_ELEMENT_INVALID",
    // "location != NULL".
    void create_element_locations();
    // "USEABLE_IOPLL" (constant, count 1) on every I/O PLL location enabled on the die.
    void create_useable_resource_for_unblacklisted_iopll_locations();
    // Input routing (reference-clock and feedback inputs) of every I/O PLL location.
    void connect_dedicated_clk_feedback_pins();
    // Output routing (external clocks) of every I/O PLL location.
    void connect_extclk_pins();
    // The routing of one input port kind of an I/O PLL location: a node per pin, named after the
    // pin's port, fed by "OPORT_BUFFEROUT" of every I/O cluster above each input buffer that
    // reaches the pin; clusters of reference-clock inputs (is_refclk) get "IOPLL_REFCLK_PIN"
    // (count 10) and, when "cpll_allow_iostds_for_refclk" is on, "NEED_DIFF_SSTL_BUF".
    // The port index advances once per input buffer that has a location.
    void create_iopll_iport_routings(FPP_LOCATION* location, DB_INPUT_PORT_TYPE port, bool is_refclk);
    // The routing of one output port kind: a node per pin that reaches output buffers, feeding a
    // node of every I/O cluster above them, named after index 0 of the port.
    void create_iopll_oport_routings(FPP_LOCATION* location, DB_OUTPUT_PORT_TYPE port);
    // The routing-element gids of input port kind `port` of a block, from its physical
    // implementation, pin 0 first.
    // Checks: "Expect a valid block GID argument.", "place_block != NULL", "phys_impl != NULL".
    std::vector<unsigned> get_iport_re_gid_from_block_gid(unsigned block_gid, DB_INPUT_PORT_TYPE port) const;
    // "ALL_EXTCLK" on the I/O cluster nodes of external-clock paths whose cluster has a pad with
    // pad flag 14 valid and false; nothing with "cpll_skip_removing_extclk_test" on.
    // Checks: "IO_CLUSTER != FPP_NULL", "IO_PAD != FPP_NULL".
    void remove_extclk_dft();

    // ---- Links of the design model ----
    // The dedicated reference-clock pins 0 to 3, through the virtual operation above.
    void create_links_between_all_dedicated_clk_pins_and_iopll(CDB_ATOM_NODE* iopll);
    // The zero-delay-buffer feedback pin of input (14282, index).
    void create_links_between_zdbfb_pin_and_iopll(CDB_ATOM_NODE* iopll, unsigned short index);
    // The link from the I/O-cluster cell of the clock pin that drives the I/O PLL's input
    // (port, index) to that input of the I/O PLL's cell; the cluster cell, or null when no pin
    // inside a cluster drives the input. Its internal errors report under source_file (a derived
    // module's own), periph/cpll/cpll_gen6 when null.
    FPP_CELL* link_clock_pin_to_iopll(CDB_ATOM_NODE* iopll, DB_INPUT_PORT_TYPE port, unsigned short index,
                                      const char* source_file = nullptr);
    // External-clock outputs 0 and 1.
    void create_links_between_all_extclk_pins_and_iopll(CDB_ATOM_NODE* iopll);
    // From output (14856, index) to the I/O cluster cell of every pin cell it drives, landing on
    // the cluster's port of index 0; unless "cpll_skip_removing_extclk_test" is on or the PLL uses
    // external feedback, the port restriction "ALL_EXTCLK" on the PLL's output.
    void create_links_between_extclk_pin_and_iopll(CDB_ATOM_NODE* iopll, unsigned short index);
    // External feedback: compensation mode 7 on families 15 and 54, feedback 3 elsewhere.
    bool is_efb_mode(CDB_ATOM_NODE* iopll);

    // ---- Debug dumps (with "periph_pll_module_dump" on) ----
    // The device model into "dev_<tag><n>.txt", the design model into "des_<tag><n>.txt" in the
    // current directory, n counting the dumps of each kind of the process.
    void debug_dump_device(const char* tag) const;
    void debug_dump_design(const char* tag) const;

    // ---- Steps of the design and post-placement stages ----
    // The design model (cells, requirements, merge groups), the port rotators and the
    // post-placement netlist work, each defined with the code of its stage; the stages above call
    // them in their order.
    // create_atom_cells: one cell per I/O PLL (hierarchical walk) with its clock-pin links and the
    // source-rotator restrictions of add_pll_requirements; always true.
    // create_useable_requirements_for_all_ioplls: "USEABLE_IOPLL" on every I/O PLL cell.
    // alter_pll_requirements: output-counter restrictions from user assignment 1192, from LVDS use
    // (14862[0] used, compensation mode not 8: counters 0-3) and from A2C mappings; clears
    // m_check_a2c_constraints at the first I/O PLL without A2C constraints. Checks:
    // "m_fpp_design != NULL", "cell != NULL", "atom != NULL", "a2c_interface != NULL",
    // "port_map_db", "port_map_iface".
    // create_merge_group: merge groups of equivalent I/O PLLs ("IOPLL",
    // CUT_BRASMOREV_PLL_MERGE_LEGALITY) and their tile-lock requirements; always true.
    bool create_atom_cells();
    void create_useable_requirements_for_all_ioplls();
    void alter_pll_requirements();
    bool create_merge_group();
    void create_port_rotators();
    bool reset_port_rotators(bool skip_oterm_rotators);
    bool rotate_iterms();
    bool rotate_oterms();
    bool alter_pll_connectivity();
    bool set_post_placement_and_routing_attributes();
    bool merge_atoms_after_placement();

    // ---- Netlist stage ----
    // The atom driving the PLL's reference clock: input 3164[0], else the core reference clock
    // 14261[0] (through hierarchy); null when neither input exists or is driven.
    CDB_ATOM_NODE* get_pll_refclk_driver(CDB_ATOM_NODE* pll);
    // With "pll_enable_refclk_connectivity_checks" on (read at each call): a driver that is no I/O
    // PLL, clock buffer, reference-clock input or input buffer posts warning 19241 and answers
    // false. A null driver passes.
    bool iopll_driven_by_core_refclk_check(CDB_ATOM_NODE* pll, CDB_ATOM_NODE* driver) const;
    // A PLL driving its own reference clock posts error 19258 and answers false.
    bool pll_driven_by_its_own_outclks_check(CDB_ATOM_NODE* pll, CDB_ATOM_NODE* driver) const;
    // A PLL without any connected output posts error 19252 and answers false; passes with
    // "pll_disable_oport_connectivity_checks" on or in a design with a partial-reconfiguration
    // partition.
    bool zero_pll_oports_used_check(CDB_ATOM_NODE* pll);
    // The connected outputs among 4550[0..8], 4359[0..7], 14862/4388/14856 [0] then [1], 14863[0].
    std::vector<CDB_ATOM_OTERM*> pll_outclks_used(CDB_ATOM_NODE* pll);
    // A wire look-up table between each output clock 4550[i] (i below integer parameter 419) and
    // every output buffer it drives, numbered per PLL in output and fan-out order.
    // Checks: "dest_node != nullptr".
    void insert_wireluts_on_all_iopll_outclks();
    // The LUT "lcell_<k>" (type 210, mask imask(6, 0)) in the output buffer's netlist: the PLL
    // output drives its input 12[0], it drives the buffer's input 9[0].
    // Checks: "dest_node->is_io_obuf()".
    void insert_iopll_outclk_wirelut(int k, CDB_ATOM_OTERM* outclk, CDB_ATOM_ITERM* sink);

    // ---- Design model ----
    // Source-rotator restrictions on the output ports whose rotation is disabled.
    // Checks: "m_fpp_design != NULL", "pll_cell != NULL".
    void add_pll_requirements(CDB_ATOM_NODE* pll);
    // "IO_TILE_LOCK_ID" = the merge group on every I/O PLL cell, and m_num_merge_groups.
    // Checks: "IO_TILE_LOCK_ID != FPP_NULL"; a mergeable cell without a merge group.
    void add_requirements_on_mergeable_cells(const PCC_MERGE_ATOM_GROUPS& groups);

    // ---- Placement failures ----
    // Puts the I/O PLL explanation of a failed placement in the override (posts nothing): too many
    // merge groups (18218), a shared dedicated reference-clock pin (18515) or too few banks with
    // bonded reference-clock pins (19451) for a failed reference-clock link, a reference clock
    // that has no dedicated path (18805). A later finding replaces an earlier one.
    // Checks: "IOPLL != FPP_NULL", "src && dst".
    void user_error(const FPP_FAILED_CONSTRAINT& constraint, FPP_MSG_OVERRIDE& override_message) override;
    // A failed link into reference-clock input 3164[0..3] of an I/O PLL cell.
    bool refclk_connection_caused_nofit(const FPP_FAILED_CONSTRAINT& constraint);
    // 18515 when the link's source pin is linked to two I/O PLL cells or more; true when set.
    bool check_refclk_source(FPP_MSG_OVERRIDE& override_message, const FPP_FAILED_CONSTRAINT& constraint);
    // 19451 when there are more merge groups than I/O banks with a bonded reference-clock pin;
    // true when set. Checks: "BONDED_IO_PAD != FPP_NULL", "IO_BANK_TYPE_HSSI != FPP_NULL",
    // "IO_BANK != FPP_NULL".
    bool check_bonded_bank_count(FPP_MSG_OVERRIDE& override_message);

    // ---- Port rotation and post-placement ----
    // Of the steps above: create_port_rotators builds the rotators of every I/O PLL location
    // (alter_device); reset_port_rotators resets the input rotators and, unless told to skip them,
    // the output rotators, and rotate_iterms / rotate_oterms run them, each stopping at the first
    // rotator that answers false. alter_pll_connectivity ("cpll_enable_alter_pll_connectivity",
    // read once per process) moves outputs of PLLs that will be merged and answers whether it
    // moved any. set_post_placement_and_routing_attributes records, on families 28, 29 and 52, in
    // which of its ZDB input clusters the feedback pin of a ZDB-mode PLL sits (a pin without a
    // link leaves it unrecorded). merge_atoms_after_placement merges the PLLs placed together.
    // The host asks whether it may rotate the ports of a pair of cells: on families 15, 28, 29, 52
    // and 54 the ports of I/O PLL cells stay where the netlist has them (false when either cell is
    // an I/O PLL cell); true otherwise.
    bool restrict_rotation(const FPP_CELL* a, const FPP_CELL* b) const override;
    // The rotators of every I/O PLL location: reference-clock selectors, then the output counters
    // (which ports depends on the family, "pcc_use_a2c_for_rotation" and the two disable flags).
    // Checks: "iopll != NULL" (an empty location entry), "port_location != NULL" (no location
    // carries a port), "rotator" (the host made none).
    void create_port_rotators_for_pll_refclk_selectors();
    void create_port_rotators_for_pll_outputs(DB_OUTPUT_PORT_TYPE port, int count, PCC_OTERM_ROTATION_CALLBACK callback);
    // Appends to the input (output) rotators and to the owning list.
    void add_iterm_port_rotator(PCC_PORT_ROTATION_UTIL* rotator);
    void add_oterm_port_rotator(PCC_PORT_ROTATION_UTIL* rotator);

    // Source maps between I/O PLL parameter values and ports. The value -1 is the enumeration's
    // INVALID value; the no-port value of a reference-clock selection is DB_IPORT_MAX.
    static void get_pll_refclk_select_clkin_src_iport_and_index(int value, DB_INPUT_PORT_TYPE* port, unsigned short* index);
    static int get_pll_refclk_select_clkin_src_enum(DB_INPUT_PORT_TYPE port, unsigned short index);
    // The counter of an output port: 4550[n] is counter n, 14862[0]/[n] 0/2, 4388[0]/[n] 1/3, else 0.
    static unsigned short get_pll_outclk_src_index(DB_OUTPUT_PORT_TYPE port, unsigned short index);
    static bool get_pll_extclk_src_index(int value, unsigned short* index);
    static int get_pll_extclk_src_enum(unsigned short index);
    static bool get_pll_dll_oport_src_index(int value, unsigned short* index);
    static int get_pll_dll_oport_src_enum(unsigned short index);
    // DLL sources 10 to 13 are the reference-clock inputs 3164[0] to [3].
    static bool get_pll_dll_iport_src_index(int value, unsigned short* index);
    static int get_pll_dll_iport_src_enum(unsigned short index);

    // ---- Post-placement connectivity ----
    // Within each merge group, moves output clocks that several PLLs use to drive clock buffers
    // onto free counters of the group's first PLL, a counter of its own for each PLL moved; an
    // output stays where it is when the first PLL has no counter in use, or no free counter left.
    // True when the netlist changed.
    bool alter_pll_outclks_connectivity(DB_OUTPUT_PORT_TYPE port, unsigned short width);
    // The LVDS clock outputs of a merge group whose LVDS clock trees sit at different locations:
    // the first PLL's output moves from index 0 to 1 (with free_output_clock, its output clock on
    // the port's second counter first moves to a free counter); true when the netlist changed.
    bool alter_pll_lvdsclks_connectivity(DB_OUTPUT_PORT_TYPE port, unsigned short width, bool free_output_clock);
    // Copy counter parameter <prefix><from><suffix> of the atom to <prefix><to><suffix>.
    // Checks: "old_<kind>_valid" (the source has no value), "new_<kind>_valid" (no target).
    static void on_copy_atom_cga_time_data(CDB_ATOM_NODE* atom, const char* prefix, const char* suffix, unsigned short from, unsigned short to);
    static void on_copy_atom_cga_int_data(CDB_ATOM_NODE* atom, const char* prefix, const char* suffix, unsigned short from, unsigned short to);
    static void on_copy_atom_cga_bool_data(CDB_ATOM_NODE* atom, const char* prefix, const char* suffix, unsigned short from, unsigned short to);
    static void on_copy_atom_cga_enum_data(CDB_ATOM_NODE* atom, const char* prefix, const char* suffix, unsigned short from, unsigned short to);

protected:
    // The block hierarchy of the die (the module's own, else the place information's).
    const DYGR_PLACE_BLOCK_HIERARCHY_INFO* hierarchy() const;
    // The placer type of I/O PLL locations (the translator's type of element kind 1381).
    static FPP_SYMBOL iopll_type();
    // The I/O PLL atoms of the design's netlist, through hierarchy, in the atom iterator's order
    // (none without a netlist). Taken before the caller works on them, so that atoms the caller
    // adds meanwhile are not walked.
    std::vector<CDB_ATOM_NODE*> iopll_atoms() const;
    // Within a stage whose steps add or remove no atom, one walk serves every step that asks
    // for the I/O PLL atoms: while the scope lives, iopll_atoms() answers the list it took.
    class IOPLL_ATOMS_SCOPE {
    public:
        explicit IOPLL_ATOMS_SCOPE(CPLL_GEN6& module) : m_module(module), m_atoms(module.iopll_atoms())
        {
            m_module.m_stage_iopll_atoms = &m_atoms;
        }
        ~IOPLL_ATOMS_SCOPE() { m_module.m_stage_iopll_atoms = nullptr; }
        IOPLL_ATOMS_SCOPE(const IOPLL_ATOMS_SCOPE&) = delete;
        IOPLL_ATOMS_SCOPE& operator=(const IOPLL_ATOMS_SCOPE&) = delete;
        const std::vector<CDB_ATOM_NODE*>& atoms() const { return m_atoms; }

    private:
        CPLL_GEN6& m_module;
        const std::vector<CDB_ATOM_NODE*> m_atoms;
    };
    const std::vector<CDB_ATOM_NODE*>* m_stage_iopll_atoms = nullptr;

    FPP_SYMBOL m_type_sym;
    FPP_SYMBOL m_io_cluster_sym;
    FPP_SYMBOL m_iopll_sym;
    FPP_SYMBOL m_io_tile_lock_id_sym;
    FPP_SYMBOL m_useable_iopll_sym;
    FPP_SYMBOL m_all_extclk_sym;
    uint32_t m_num_iopll_locations = 0;
    uint32_t m_num_merge_groups = 0;
    std::vector<PCC_PORT_ROTATION_UTIL*> m_iterm_port_rotators;   // not owning
    std::vector<PCC_PORT_ROTATION_UTIL*> m_oterm_port_rotators;   // not owning
    std::vector<PCC_PORT_ROTATION_UTIL*> m_port_rotators;         // owns every rotator of both lists
    bool m_dump = false;
    bool m_disable_outclk_oport_rotation = false;
    bool m_disable_oport_rotation = false;
    bool m_check_a2c_constraints = false;
};

namespace CPLL {

// The module made by create_gen6_module, null when there is none. The library's own state: hidden,
// so that no program holds a copy of it apart from the library's.
extern __attribute__((visibility("hidden"))) CPLL_GEN6* s_cpll_gen6;

// A new generation-6 module; the caller hands it to the placement environment, which owns it.
// Checks: no module of this factory exists ("s_cpll_gen6 == NULL").
PCC_MODULE* create_gen6_module();

} // namespace CPLL

// The 13 parameters of an I/O PLL output counter, in the order the rotators and the connectivity
// change move and copy them.
extern __attribute__((visibility("hidden"))) const PCC_OUTPUT_PORT_ROTATION_PARAMETER_INFO
    CPLL_HJ_OPORT_ROTATION_PARAMETER_INFO_ARRAY[13];
