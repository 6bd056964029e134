// The periphery placement module of the I/O PLLs of generation-8 devices, whose I/O PLL sites come
// in two physical kinds: I/O-bank PLLs inside an IO96 block (element kind 2967; some at the top of
// their tile) and the fabric-feeding PLL beside them.
//
// What differs from CPLL_GEN7:
// - device model: every I/O PLL location is typed by its kind of site ("FBRPLL_LOCATION",
//   "IO48_IOPLL_LOCATION", with "IO96_TOP_IOPLL_LOCATION" at the top of a tile), marked
//   "NORMAL_SS_FEEDBACK" unless it is an I/O-bank PLL of the left-most IO96 block that holds an
//   MPFE-adjacent PLL, and given the option resource "ZDB_EXT_FEEDBACK" {ZDB_EXT_IO, ZDB_EXT_FBR};
//   a non-top I/O-bank PLL and the fabric-feeding PLL of its IO96 block share one such object, so
//   only one of them can use the external or zero-delay feedback path;
// - netlist stage: the reference-clock inputs may be cut, six promotion rules of its own, and
//   core-clock promotion on the other sinks of a protocol-mode-4 I/O PLL's reference-clock buffer;
// - design model: cells with requirements on those location kinds instead of the generation-6
//   requirements, and a count check per location kind once the merge groups exist (errors 18218
//   and 20425, which stop the run);
// - failed placements are explained with messages 19451 (three merge groups per bonded bank),
//   20724 and 20561;
// - after placement: attributes, the placement-dependent index (integer field 482) of every placed
//   I/O PLL, attributes again, the merge, and reference-clock input rotation last; no output
//   rotation, no connectivity change, no VCO band step.
//
// name() is inherited ("CPLL_GEN6"); the stages of this class open "CPLL_GEN8::<stage>" bins.
//
// Assumes: what CPLL_GEN6 assumes; the I/O PLL sites (1381) have base physical implementation 601
// (fabric-feeding) or 600 / 1 (I/O bank); a non-top I/O-bank PLL's IO96 block holds a
// fabric-feeding PLL; every I/O PLL location has routing nodes for reference-clock inputs
// 3164[0..3] when the rotators are built.
// Checks: the internal errors of each operation, tag "CPLL", source periph/cpll/cpll_gen8 (the
// row-size check of the placement-dependent index: periph/h/emif_export).
//
// At most one module made by CPLL::create_gen8_module exists at a time.
#pragma once

#include "cpll_gen7.h"

#include <cdb/db_port_type.h>
#include <fpp/fpp_symbol.h>

#include <cstdint>
#include <utility>
#include <vector>

class CDB_ATOM_NODE;
class FPP_LOCATION;
class FPP_REQUIREMENT;
struct FPP_FAILED_CONSTRAINT;
class FPP_MSG_OVERRIDE;

class CPLL_GEN8 : public CPLL_GEN7 {
public:
    // The generation-7 constructor, then the seven location-kind symbols.
    CPLL_GEN8();
    // Clears CPLL::s_cpll_gen8; the generation-7 destructor then clears CPLL::s_cpll_gen7 and
    // CPLL::s_cpll_gen6.
    ~CPLL_GEN8() override;

    // ---- Stages ----
    // Loads the die's route part when needed, create_all_iopll_locations, the clock-pin routing
    // and the usable resource (generation 6), the device dump. True.
    bool create_device() override;
    // remove_extclk_dft, then the reference-clock input rotators. True.
    bool alter_device() override;
    // Cells of every I/O PLL with their clock-pin links and location-kind requirements, the usable
    // requirements, the design dump. True.
    bool create_design() override;
    // The merge groups, then check_resource_counts: false when the merge failed or a count error
    // was posted.
    bool alter_design() override;
    // With "cpll_disconnect_tb_iopll_refclks" on, cuts the six reference-clock inputs of every I/O
    // PLL; the six promotion rules; unless "disable_clock_promotion_to_other_fanouts_of_refclk" is
    // on, the rules for the other sinks of reference-clock buffers. True.
    bool netlist_legalize_without_design() override;
    // Attributes, the placement-dependent index, attributes again, the merge, the input rotation;
    // every step runs; the AND of their answers.
    bool post_process_legal_placement() override;
    // Sets the override message for a reference-clock failure (19451), a failed
    // "IOPLL_REFCLK_PIN" requirement (20724) or a failed "NORMAL_SS_FEEDBACK" requirement with one
    // location tried (20561); posts nothing. Checks: "IOPLL != FPP_NULL".
    void user_error(const FPP_FAILED_CONSTRAINT& constraint, FPP_MSG_OVERRIDE& override_message) override;

    // ---- Device model ----
    // One location per I/O PLL site with the lock-id range, its location-kind resources and its
    // child blocks' locations; then the ZDB_EXT_FEEDBACK options (shared between a non-top bank
    // PLL and its IO96 block's fabric PLL). Counts every kind.
    // Checks: "IO_TILE_LOCK_ID != FPP_NULL", "location != NULL", "base_phys_impl ==
    // DEV_PHYS_IMPL_IOPLL || base_phys_impl == DEV_PHYS_IMPL_DEFAULT", "m_block_hierarchy_info->
    // get_child_blocks(parent_io96, DEV_ELEMENT_IOPLL, &sibling_plls) > 0", "sibling_fbrpll !=
    // sibling_plls.end()", "sibling_loc != nullptr".
    void create_all_iopll_locations();
    // Whether the site's enclosing 1393 block has the sub-block instance name "TBIO48TILE_TOP".
    bool is_top_pll(unsigned gid);
    // Whether an output 14857 of the block reaches an element of kind 3295 within 20 steps.
    bool is_mpfe_adjacent(unsigned gid);
    // Whether the site is an I/O-bank PLL of the left-most IO96 block that holds an MPFE-adjacent
    // I/O PLL (ties: the first such block in the place information's order). The search over all
    // sites runs once per device build, not once per call.
    // Checks: "iopll_gid_i != DEV_ILLEGAL_GLOBAL_ID", "io96_gid_i != DEV_ILLEGAL_GLOBAL_ID",
    // "io96_block".
    bool is_left_mpfe_adjacent_iopll(unsigned gid);

    // ---- Netlist and design stages ----
    // Disconnects input (kind, index) of every I/O PLL that has it connected.
    void disconnect_iopll_iterm(DB_INPUT_PORT_TYPE kind, unsigned short index);
    // One promotion rule per sink of the reference-clock buffer (output 114 driving cascade input
    // 14272) of each protocol-mode-4 I/O PLL, other than I/O PLLs and reference-clock input atoms.
    // Checks: "refclk_ibuf && refclk_ibuf->is_io_ibuf()", "ibuf_oterm", "ibuf_fanout_atom".
    void add_clock_promotion_to_other_fanouts_of_refclk();
    // The location-kind requirements of the I/O PLL's cell: by type (field 1662: 2 fabric, 3 I/O
    // bank, 0 top), "NORMAL_SS_FEEDBACK" in feedback modes 0, 1, 7 and 8 (unless
    // "cpll_allow_mpfe_adjacent_core_feedback"), "ZDB_EXT_FEEDBACK" in modes 2 and 3 or when an
    // external-clock counter is in use (source other than 12; an unreadable source reads as 0, in
    // use). Checks: "m_fpp_design != NULL", "pll_cell != NULL", "pll_type_enum_valid", "Only
    // PLL types CENTER and TOP_BOTTOM are currently supported".
    void add_location_type_requirements(CDB_ATOM_NODE* pll);
    // The distinct merge groups of I/O PLL cells that carry the requirement's symbol (any value).
    int count_merge_groups_with_req(const FPP_REQUIREMENT& req);
    // Posts 18218 (more merge groups than the limit) or 20425 (more merge groups of a location kind
    // than locations of it), the first that applies; true when it posted one.
    // Checks: "IOPLL != FPP_NULL", "BONDED_IO_PAD != FPP_NULL", "IO_BANK_TYPE_HSSI != FPP_NULL",
    // "IO_BANK != FPP_NULL".
    bool check_resource_counts();
    // Sets 19451 when the merge groups exceed three per I/O bank with a bonded reference-clock pin;
    // true when it set it.
    bool check_bonded_bank_count(FPP_MSG_OVERRIDE& override_message);

    // ---- Rotation and placement-dependent attributes ----
    // An input rotator of reference-clock inputs 3164[0..3] on every I/O PLL location (hides the
    // generation-6 operation; the rotation-disable flags are not consulted).
    void create_port_rotators();
    // Checks: "port_location != NULL", "rr_node", "rotator".
    void create_input_port_rotators(std::vector<std::pair<DB_INPUT_PORT_TYPE, unsigned short>> ports,
                                    FPP_LOCATION* location);
    // Field 482 of every placed I/O PLL: 0 on fabric-feeding sites, 16 k - 3 on I/O-bank sites by
    // the (adjusted) left-to-right position k of the site in its row. A site may hold several
    // cells (the I/O PLLs of one merge group share it until the merge that follows this step):
    // each of them gets the site's value. False when a write failed.
    // Checks: "m_fpp_device != NULL", "m_place_info != NULL", "place_block != NULL",
    // "device != NULL", the row sizes 0, 4, 6, 8, 12 (source periph/h/emif_export).
    bool set_placement_dependent_attributes();

protected:
    // The site kind of a gid: the base physical implementation of its place block.
    // Checks: "place_block != NULL", "phys_impl != NULL".
    int site_kind(unsigned gid) const;
    bool is_fabric_site(unsigned gid) const;

    FPP_SYMBOL m_fbrpll_location_sym;
    FPP_SYMBOL m_io48_iopll_location_sym;
    FPP_SYMBOL m_normal_ss_feedback_sym;
    FPP_SYMBOL m_io96_top_iopll_location_sym;
    FPP_SYMBOL m_zdb_ext_feedback_sym;
    FPP_SYMBOL m_zdb_ext_io_sym;
    FPP_SYMBOL m_zdb_ext_fbr_sym;
    int32_t m_num_io_bank_locations = 0;
    int32_t m_num_fabric_locations = 0;
    int32_t m_num_normal_ss_locations = 0;

private:
    // The IO96 block of the left MPFE-adjacent I/O PLLs (DEV_ILLEGAL_GLOBAL_ID: none), found at
    // the first question after a device build.
    bool m_left_mpfe_io96_known = false;
    unsigned m_left_mpfe_io96 = 0xFFFFFFFFu;
};

namespace CPLL {

// The generation-8 module, null when there is none. Library state, hidden like s_cpll_gen6.
extern __attribute__((visibility("hidden"))) CPLL_GEN8* s_cpll_gen8;

// A new generation-8 module; the caller hands it to the placement environment, which owns it.
// Checks: no generation-8 module exists ("s_cpll_gen8 == NULL").
PCC_MODULE* create_gen8_module();

} // namespace CPLL
