// The reference-tree module of IO96B I/O PLLs on generation-9 devices.
//
// A reference tree (device element "REFTREE_BAL") sits between the dedicated clock-pin input
// buffers of an I/O bank and its I/O PLLs; the trees of a row can pass a clock from one to the
// next. The module
// - marks the tree routing in the placer's device model (create_device): the attribute
//   "REFTREE_BUFFER" on the node where an IO96B PLL's reference clock meets its six input buffers,
//   one "CENTRAL_NODE" per tree (any input to any output, attribute "REFTREE_BAL" or
//   "REFTREE_NOT_BAL"), the constant resource "ABSOLUTE_REFTREE_LOC_X<x>_Y<y>_Z<z>" on each tree
//   location, and the chains of trees to the right;
// - restricts which trees each PLL's reference clock may use (create_design, first pass) after the
//   user's sharing option (variable 1277: 33 balanced tree, 450 any tree, 163 none);
// - after placement puts one reference-tree atom on every tree the routes pass
//   (post_process_legal_placement, once) and numbers each chain (WIDTH, SOURCE, INDEX, MODE);
// - pins those atoms' cells to their trees when the host runs the design stage again (second pass).
//
// Each create_device builds the tree model afresh (the host hands every build a new device model,
// so records of an earlier build are dropped, never followed). Every call of the factory makes a
// new module.
#pragma once

#include <cdb/cdb_atom_type.h>
#include <cdb/db_port_type.h>
#include <dev/dev_element.h>
#include <fpp/fpp_symbol.h>
#include <pcc/pcc_module.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CDB_ATOM_NODE;
class FPP_CELL;
class FPP_LOCATION;
class FPP_RR_NODE;

// One reference tree of the device model.
struct REFCLK_TREE_INST {
    FPP_RR_NODE* central_node = nullptr;
    FPP_LOCATION* location = nullptr;
    std::vector<unsigned> input_gids;   // the nodes feeding BTM, TP and SELF
    CDB_ATOM_NODE* atom = nullptr;      // the tree's atom after placement
    std::shared_ptr<REFCLK_TREE_INST> prev;
    std::shared_ptr<REFCLK_TREE_INST> next;
    bool is_chain_source = false;
};

class REFCLK_INPUT_GEN9 : public PCC_MODULE {
public:
    using TREE = std::shared_ptr<REFCLK_TREE_INST>;

    REFCLK_INPUT_GEN9();
    // Breaks the chain links between the records, which share each other.
    ~REFCLK_INPUT_GEN9() override;

    // "REFCLK_INPUT_GEN9".
    const std::string& name() const override;

    bool create_device() override;
    bool create_design() override;
    bool post_process_legal_placement() override;

    // An I/O PLL that has no location, or one located on an IO96B PLL site.
    bool is_pll(CDB_ATOM_NODE* atom) const;

    // ---- Device model ----
    void add_attributes_to_rr_to_buffer_nodes();
    void add_central_nodes();
    void identify_refclk_chains();
    std::pair<bool, FPP_RR_NODE*> get_rr_to_buffer_node(FPP_RR_NODE* start, int max_level) const;
    std::pair<bool, FPP_RR_NODE*> fanin_meets_connection_requirement(std::vector<FPP_RR_NODE*> fanins) const;
    void connect_central_node(FPP_LOCATION* location, FPP_RR_NODE* central_node);
    void add_attributes_to_central_node(FPP_LOCATION* location, FPP_RR_NODE* central_node);
    std::optional<TREE> find_next_reftree_inst(const TREE& tree);
    void append_next_reftree_input_gids(const TREE& tree, FPP_SYMBOL output_port, std::vector<unsigned>& gids);

    // ---- Restrictions ----
    void use_balanced_reftree(FPP_CELL* cell, FPP_SYMBOL port) const;
    void use_any_reftree(FPP_CELL* cell, FPP_SYMBOL port) const;
    void dont_use_reftree(FPP_CELL* cell, FPP_SYMBOL port) const;
    bool uses_balanced_reftree(const FPP_CELL* cell, FPP_SYMBOL port) const;
    void add_zsf_iopll_restrictions();
    void add_post_placement_iopll_restrictions();
    void set_refclk_sharing_restrictions(FPP_CELL* cell);

    // ---- Insertion ----
    void insert_reftree_atoms();
    void insert_reftree_atoms_into_refclk_path(const std::vector<FPP_RR_NODE*>& path, CDB_ATOM_NODE* src_atom,
                                               CDB_ATOM_NODE* dst_atom);
    CDB_ATOM_NODE* create_new_retree_atom(const TREE& tree, CDB_ATOM_NODE* dst_atom, bool is_chain_source);

    // What the stages built, for the host's reports and the tests.
    const std::vector<TREE>& reftree_insts() const { return m_reftree_insts; }
    const std::unordered_map<unsigned, TREE>& reftree_inputs() const { return m_reftree_inputs; }
    const std::vector<std::pair<CDB_ATOM_NODE*, TREE>>& inserted_reftree_atoms() const
    {
        return m_inserted_reftree_atoms;
    }
    bool reftree_atoms_inserted() const { return m_reftree_atoms_inserted; }

private:
    DEV_ELEMENT_ENUM m_reftree_bal_element = DEV_ELEMENT_INVALID;
    CDB_ATOM_BASIC_TYPE m_reftree_atom_type{};
    DB_INPUT_PORT_TYPE m_btm_clk_in_port{}, m_tp_clk_in_port{}, m_self_clk_in_port{};
    DB_INPUT_PORT_TYPE m_ref_clk0_port{}, m_ref_clk1_port{};
    DB_OUTPUT_PORT_TYPE m_btm_clk_out_port{}, m_tp_clk_out_port{}, m_self_clk_out_port{};
    FPP_SYMBOL m_sym_reftree_not_bal;
    FPP_SYMBOL m_sym_reftree_bal;
    FPP_SYMBOL m_sym_reftree_buffer;
    FPP_SYMBOL m_sym_btm_clk_in, m_sym_tp_clk_in, m_sym_self_clk_in;
    FPP_SYMBOL m_sym_btm_clk_out, m_sym_tp_clk_out, m_sym_self_clk_out;
    FPP_SYMBOL m_sym_ref_clk0, m_sym_ref_clk1;
    DEV_ELEMENT_ENUM m_reftree_bal_input_element = DEV_ELEMENT_INVALID;
    DEV_ELEMENT_ENUM m_reftree_bal_output_element = DEV_ELEMENT_INVALID;
    DEV_ELEMENT_ENUM m_iopll_element = DEV_ELEMENT_INVALID;
    DEV_ELEMENT_ENUM m_io96_re_element = DEV_ELEMENT_INVALID;
    std::vector<TREE> m_reftree_insts;
    std::unordered_map<unsigned, TREE> m_reftree_inputs;
    std::vector<std::pair<CDB_ATOM_NODE*, TREE>> m_inserted_reftree_atoms;
    bool m_reftree_atoms_inserted = false;
};

namespace REFTREE_UTIL {

// Numbers the atoms of each chain of joined tree atoms: WIDTH, SOURCE, INDEX.
void l_set_inserted_reftree_atom_params(std::vector<std::shared_ptr<REFCLK_TREE_INST>>& trees);

} // namespace REFTREE_UTIL

namespace CPLL {

// A new module on every call; the caller hands it to the placement environment.
PCC_MODULE* create_refclk_input_gen9_module();

} // namespace CPLL
