// The periphery placement module of logical PLL atoms, on devices whose I/O is modelled
// logically (device trait 41).
//
// What it does for the host's periphery placer:
// - is_required: whether the netlist holds a logical PLL (or the environment requires every
//   module);
// - netlist_read_assignments: with "logical_io_insert_wireluts_at_outclks_only" on, a wire
//   look-up table between each output clock of a logical PLL and every I/O output buffer it
//   drives (CPLL_UTIL::insert_outclk_wirelut);
// - netlist_legalize_without_design: with "cpll_disconnect_tb_iopll_refclks" on, the reference
//   clock inputs 3164[0] and 21581[0] of every logical PLL are disconnected; then two core-clock
//   promotion rules for logical PLL sites (element 2922);
// - create_device: a location per logical PLL site and the dedicated reference-clock route from
//   the "OPORT_BUFFEROUT" node of the I/O cluster of the site's clock pin to the site's 3164[0]
//   port, the cluster carrying the constant resource "IOPLL_REFCLK_PIN";
// - create_design: a cell per logical PLL atom and, when its reference clock comes from a cell
//   inside an "IO_CLUSTER" cell, the link from that cluster cell to the PLL cell with the
//   requirement "IOPLL_REFCLK_PIN" on the cluster cell.
// Every stage answers true; only create_device runs inside a profiling bin
// ("CPLL_LOGICAL::create_device", tag "CPLL"). Every scan walks the whole atom netlist through
// the child netlists of black boxes.
//
// Assumes: the I/O module has made the I/O cluster locations (exactly one type, "IO_CLUSTER")
// with the input-buffer locations below them before create_device, and the cells of input
// buffers inside I/O cluster cells before create_design; the die's route part is loaded before
// create_device (the I/O module loads it); the place and die information, the
// netlist editor and the device and design models are given.
// Checks: the internal errors of each operation, tag "CPLL", source periph/cpll/cpll_logical,
// raising no user message.
//
// At most one module made by CPLL::create_logical_module exists at a time.
#pragma once

#include <cdb/db_port_type.h>
#include <fpp/fpp_symbol.h>
#include <pcc/pcc_module.h>

#include <string>
#include <vector>

class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class FPP_LOCATION;

class CPLL_LOGICAL : public PCC_MODULE {
public:
    // Interns the I/O cluster type.
    CPLL_LOGICAL();
    // Clears CPLL::s_cpll_logical.
    ~CPLL_LOGICAL() override;

    // "CPLL_LOGICAL".
    const std::string& name() const override;

    // True when the placement environment requires every module, else at the first logical PLL
    // atom of the netlist.
    bool is_required() override;
    // The wire look-up tables, under "logical_io_insert_wireluts_at_outclks_only" (off unless
    // set, read at each call). Always true.
    bool netlist_read_assignments() override;
    // The reference-clock detachment under "cpll_disconnect_tb_iopll_refclks" (off unless set,
    // read at each call), then the promotion rules {iports 3164, iport elements 2922, flag,
    // clock types [-1]} and {oports 4550, oport elements 2922}, both owned by "CPLL". Always true.
    bool netlist_legalize_without_design() override;
    // A location per site of element kind 2922, in the place information's order, each with its
    // reference-clock route. Always true. Checks: "m_place_info != NULL", "m_fpp_device != NULL".
    bool create_device() override;
    // A cell per logical PLL atom (of the translator's type for its basic type) with the link of
    // its dedicated clock pin unless its boolean field 647 is true or its 3164[0] is unconnected.
    // An atom that has its cell in the design already is left as it is, so a second design pass
    // over the same model adds nothing. Always true.
    // Checks: "m_fpp_design != NULL", "source_oterm != NULL", "source_node != NULL",
    // "source_cell != NULL", "pll_cell != NULL".
    bool create_design() override;

    // One wire look-up table numbered n between the logical PLL output clock oterm and the
    // output-buffer input iterm that it drives. Checks: "dest_node->is_io_obuf()".
    void insert_outclk_wirelut(int n, CDB_ATOM_OTERM* oterm, CDB_ATOM_ITERM* iterm);
    // Disconnects input (kind, index) of every logical PLL atom that has it connected.
    // Checks: "m_amm != NULL" when there is one to disconnect.
    void disconnect_logical_pll_iterm(DB_INPUT_PORT_TYPE kind, unsigned short index);
    // The route of one logical PLL location: the cluster of the one input buffer that reaches
    // the site's one 3164 routing element within 5 steps (element 905, output 114 of an element
    // 646 block) gets "IOPLL_REFCLK_PIN" (constant, count 10) once, and its "OPORT_BUFFEROUT"
    // node (made once per cluster) feeds the site's 3164[0] port node.
    // Checks: "iopll_gid != DEV_ILLEGAL_GLOBAL_ID", "iopll_re_gid_vec.size() == 1",
    // "gid_vec.size()==1", "ibuf_re_gid != DEV_ILLEGAL_GLOBAL_ID",
    // "ibuf_gid != DEV_ILLEGAL_GLOBAL_ID", "ibuf_loc != NULL", "io_cluster_locs.size() == 1",
    // "io_cluster_loc->type() == IO_CLUSTER"; the host's "m_types.size() == 1" and
    // "t.first == PCC_TRANSLATOR::get().symbol(block)".
    void create_iopll_refclk_routing(FPP_LOCATION* pll_location);

protected:
    // The logical PLL atoms of the netlist, in walk order (empty without a netlist).
    std::vector<CDB_ATOM_NODE*> logical_pll_atoms() const;

    FPP_SYMBOL IO_CLUSTER;
};

namespace CPLL {

// The module made by create_logical_module, null when there is none; the destructor clears it.
extern __attribute__((visibility("hidden"))) CPLL_LOGICAL* s_cpll_logical;

// A new logical PLL module; the caller hands it to the placement environment, which owns it.
// Checks: no module of this factory exists ("s_cpll_logical == NULL").
PCC_MODULE* create_logical_module();

} // namespace CPLL
