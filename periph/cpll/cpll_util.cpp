/*
 * Answers questions about PLL sites and atoms, explains a placement that ran out of bonded I/O
 * banks, and puts pass-through cells between PLL output clocks and output buffers. The site
 * predicates share one climb through the block hierarchy. For the cells, for_each_outclk_obuf_sink
 * finds and numbers the buffer inputs, and insert_outclk_wirelut does the rewiring for one such
 * input. Nothing is remembered between calls, and a broken expectation ends in an internal error
 * that does not return, so the code after a check relies on it.
 */
#include "cpll_util.h"

#include "cpll_msgs.h"

#include <amm/amm_atom_mod_utility.h>
#include <cdb/cdb_atom_oterm_sys.h>
#include <cdb/cdb_atom_term.h>
#include <cdb/cdb_lutmask.h>
#include <cdb/cdb_traverse.h>
#include <cga/cga_interface.h>
#include <hdb/hdb_instance_name.h>
#include <cga/cdb_atom_dynamic.h>
#include <cut/cut_atom_util.h>
#include <dsym/dsym.h>
#include <dygr/dygr_place_block_hierarchy_info.h>
#include <dygr/dygr_place_info.h>
#include <fpp/fpp_device_sys.h>
#include <fpp/fpp_failure.h>
#include <gen/mem_initializer.h>

#include <algorithm>
#include <initializer_list>
#include <string>

namespace {

const MEM_INITIALIZER s_mem_initializer("CPLL");

constexpr const char* k_source = "periph/cpll/cpll_util";

// The climb of the site-kind predicates: from gid up through its parents until a block carries
// one of the names (true) or a gid has no valid block (false). The top block's parent is no
// block, which ends every climb that finds nothing.
bool l_climb_for_instance_name(unsigned gid, const DYGR_PLACE_BLOCK_HIERARCHY_INFO* hierarchy,
                               DYGR_PLACE_INFO* place_info, std::initializer_list<const char*> names)
{
    if (place_info == nullptr)
        cpll_internal_error("place_info != NULL", k_source, __LINE__);
    if (hierarchy == nullptr)
        cpll_internal_error("hierarchy != NULL", k_source, __LINE__);
    // The loop has no bound of its own: it ends at a matching name or at a gid without a valid
    // block. The starting block is tested too, so a gid that is itself named "XIOPLLA" answers
    // true on the first turn.
    for (unsigned g = gid;;) {
        const DYGR_PLACE_BLOCK* block = place_info->get_place_block(g);
        if (block == nullptr || !block->is_valid())
            return false;
        // A valid block without sub-block information does not end the climb; its parent is tried
        // next.
        if (const DYGR_BLK_SUBBLOCK_INFO* info = place_info->get_subblock_info(g)) {
            const std::string& name = info->get_instance_name();
            if (std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; }))
                return true;
        }
        g = hierarchy->get_parent(g);
    }
}

} // namespace

namespace CPLL_UTIL {

bool is_gid_io96_io_bank_pll(unsigned gid, const DYGR_PLACE_BLOCK_HIERARCHY_INFO* hierarchy, DYGR_PLACE_INFO* place_info)
{
    return l_climb_for_instance_name(gid, hierarchy, place_info, {"XIOPLLA", "XIOPLLB"});
}

bool is_gid_uib_block_pll(unsigned gid, const DYGR_PLACE_BLOCK_HIERARCHY_INFO* hierarchy, DYGR_PLACE_INFO* place_info)
{
    // Names are compared whole, so "XFBRPLL0" matches here but not the "XFBRPLL" of
    // is_gid_io96b_pll.
    return l_climb_for_instance_name(gid, hierarchy, place_info, {"XUIBPLL", "XFBRPLL0", "XFBRPLL1"});
}

// The names include both of is_gid_io96_io_bank_pll, so a gid accepted there is accepted here as
// well. Code that must tell the two apart has to ask the narrower predicate.
bool is_gid_io96b_pll(unsigned gid, const DYGR_PLACE_BLOCK_HIERARCHY_INFO* hierarchy, DYGR_PLACE_INFO* place_info)
{
    return l_climb_for_instance_name(gid, hierarchy, place_info, {"XIOPLLA", "XIOPLLB", "XFBRPLL"});
}

bool is_io96_reftree_balanced(unsigned gid, DYGR_PLACE_INFO* place_info)
{
    if (place_info == nullptr)
        cpll_internal_error("place_info != NULL", k_source, __LINE__);
    const DYGR_BLK_SUBBLOCK_INFO* info = place_info->get_subblock_info(gid);
    // A prefix test, unlike the whole-name comparison of the climb: "XREFTREE0" would pass.
    return info != nullptr && info->get_instance_name().starts_with("XREFTREE");
}

bool is_any_pll(const CDB_ATOM_NODE* atom)
{
    return atom->is_iopll() || atom->is_cdr_pll() || atom->is_fractional_pll() || atom->is_xcvr_pll() ||
           atom->is_hps_pll();
}

bool is_clock_pass_through(const CDB_ATOM_NODE* atom)
{
    return atom->is_clkbuf() || atom->is_refclk_input() || atom->is_clk_gate() || atom->is_clk_mux() ||
           atom->is_clk_divider();
}

bool is_extclk_enabled(int n, CDB_ATOM_NODE* pll)
{
    if (n < 0 || n > 1 || pll == nullptr)
        return false;
    // For n = 1 the parameter is "OUT_CLK_EXTERNAL_1_SOURCE", and the two values that mean not in
    // use are that same text with "_UNUSED" or "_FBCLK" appended.
    const std::string prefix = "OUT_CLK_EXTERNAL_" + std::to_string(n) + "_SOURCE";
    const PARAM_SYM parameter(prefix.c_str());
    const ZSYM value = CDB_ATOM_DYNAMIC::of(pll)->get_enum_parameter_value(parameter);
    const ENUM_VALUE_SYM unused((prefix + "_UNUSED").c_str());
    const ENUM_VALUE_SYM fbclk((prefix + "_FBCLK").c_str());
    // Whatever matches neither value counts as enabled, so a new value that means "off" would have
    // to be added here.
    return value != unused.sym() && value != fbclk.sym();
}

CDB_ATOM_NODE* get_dynamic_pll_refclk_driver(CDB_ATOM_NODE* pll)
{
    const std::optional<DB_INPUT_PORT_TYPE> port = dsym_symbol_to_enum<DB_INPUT_PORT_TYPE>(DB_IPORT_REF_CLK0);
    // Must come before the dereferences below, because reading an empty optional is undefined.
    if (!port)
        MSG_INTERNAL_ERROR::report("this->is_initialized()", "CPLL", "boost/optional/optional", 1271);
    // A PLL without this input is answered here, before the search for a driver.
    if (CUT_ATOM_UTIL::get_input_term_by_type(pll, *port) == nullptr)
        return nullptr;
    return CUT_ATOM_UTIL::get_atom_via_atom_iterm(pll, *port, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY);
}

// Compares the merge groups with what the usable banks can serve. With 2 groups per bank and 2
// usable banks, 4 groups fit and the answer is false; 5 groups set the message with 5, 4 and 1 and
// answer true.
bool check_bonded_bank_count(FPP_MSG_OVERRIDE& override_message, const FPP_DEVICE* device, FPP_SYMBOL io_cluster,
                             int merge_groups, int groups_per_bank, const char* source)
{
    // Looks up a symbol that must already exist. The line is a parameter so that the report points
    // at the calling check; __LINE__ inside the lambda would be the same for the three symbols.
    const auto existing = [source](const char* text, const char* check, int line) {
        const FPP_SYMBOL symbol = FPP_SYMBOL::lookup(text);
        if (symbol.is_null())
            cpll_internal_error(check, source, line);
        return symbol;
    };
    const FPP_SYMBOL bonded_io_pad = existing("BONDED_IO_PAD", "BONDED_IO_PAD != FPP_NULL", __LINE__);
    // Called for its check alone; the count below does not use this symbol.
    existing("IO_BANK_TYPE_HSSI", "IO_BANK_TYPE_HSSI != FPP_NULL", __LINE__);
    const FPP_SYMBOL io_bank = existing("IO_BANK", "IO_BANK != FPP_NULL", __LINE__);
    const FPP_SYMBOL refclk_pin = FPP_SYMBOL::use("IOPLL_REFCLK_PIN");
    if (device == nullptr)
        cpll_internal_error("m_fpp_device != NULL", source, __LINE__);

    int banks = 0;
    for (const FPP_LOCATION* bank : device->get_locations(io_bank)) {
        for (const FPP_LOCATION* cluster : bank->get_descendants(io_cluster)) {
            // Both resources must be on the same cluster. A bank with the bonded pad on one
            // cluster and the reference-clock pin on another does not count.
            if (cluster->has_resource(bonded_io_pad) && cluster->has_resource(refclk_pin)) {
                ++banks;
                // Stops at the first suitable cluster, so a bank with several of them still counts
                // once.
                break;
            }
        }
    }
    const int served = groups_per_bank * banks;
    if (merge_groups <= served)
        return false;
    override_message = MSG_CPLL::E::MORE_PLLS_THAN_IO_BANKS(merge_groups, served, merge_groups - served);
    return true;
}

} // namespace CPLL_UTIL

// ---- Wire look-up tables ----

namespace {

// A combinational cell whose output follows its first input.
constexpr CDB_ATOM_TYPE k_wirelut_type = CDB_ATOM_TYPE(210);
// The number 9 stands for three different things in this block: the cell's kind code, its output
// port and the buffer's input port.
constexpr int k_wirelut_kind = 9;
constexpr DB_INPUT_PORT_TYPE k_wirelut_iport = DB_INPUT_PORT_TYPE(12);
constexpr DB_OUTPUT_PORT_TYPE k_wirelut_oport = DB_OUTPUT_PORT_TYPE(9);
constexpr unsigned k_wirelut_inputs = 6;
constexpr DB_INPUT_PORT_TYPE k_obuf_data_iport = DB_INPUT_PORT_TYPE(9);
constexpr DB_OUTPUT_PORT_TYPE k_pll_outclk_oport = DB_OUTPUT_PORT_TYPE(4550);
constexpr CGA_INT_DATA_ENUM k_outclk_count_field = CGA_INT_DATA_ENUM(419);

} // namespace

void CPLL_UTIL::for_each_outclk_obuf_sink(const std::vector<CDB_ATOM_NODE*>& plls, const OUTCLK_SINK_HANDLER& insert,
                                          const char* source)
{
    for (CDB_ATOM_NODE* pll : plls) {
        // A PLL without the count has no output clock to look at (as with a count of 0).
        int outputs = 0;
        // The call's result is not looked at; the preset 0 is what lets a PLL without the field be
        // skipped.
        cga_current_interface()->get_int_data(pll, k_outclk_count_field, &outputs);
        if (outputs <= 0)
            continue;
        // Numbers the sinks and not the clocks. If output 0 drives two buffers, output 1 is
        // unconnected and output 2 drives one buffer, the handler gets 0 and 1 for output 0 and
        // then 2 for output 2.
        int n = 0;
        for (int i = 0; i < outputs; ++i) {
            CDB_ATOM_OTERM* outclk = pll->get_output_term_by_type(k_pll_outclk_oport, static_cast<uint16_t>(i));
            if (outclk == nullptr || !cdb_is_connected(outclk, CDB_TRAVERSE_HIERARCHY))
                continue;
            // Collected first: each insertion takes its sink off the output's fan-out.
            std::vector<CDB_ATOM_ITERM*> sinks;
            for (CDB_ATOM_FANOUT_ITERATOR<false> f(outclk, CDB_TRAVERSE_HIERARCHY), end; f != end; ++f) {
                const CDB_ATOM_NODE* dest_node = (*f)->get_atom();
                if (dest_node == nullptr)
                    cpll_internal_error("dest_node != nullptr", source, __LINE__);
                // Other fan-out is left out, so it stays connected directly to the output clock.
                if (dest_node->is_io_obuf())
                    sinks.push_back(*f);
            }
            for (CDB_ATOM_ITERM* sink : sinks)
                insert(n++, outclk, sink);
        }
    }
}

void CPLL_UTIL::insert_outclk_wirelut(AMM_ATOM_MOD_UTILITY* amm, int n, CDB_ATOM_OTERM* outclk, CDB_ATOM_ITERM* sink,
                                      const char* source)
{
    // A null sink, a sink without an atom and an atom that is no output buffer all end in the same
    // internal error. The output clock must not be null, since its instance name is read below.
    CDB_ATOM_NODE* dest_node = sink != nullptr ? sink->get_atom() : nullptr;
    if (dest_node == nullptr || !dest_node->is_io_obuf())
        cpll_internal_error("dest_node->is_io_obuf()", source, __LINE__);
    if (amm == nullptr)
        cpll_internal_error("m_amm != NULL", source, __LINE__);
    // The number keeps cells on the same output clock apart, so a caller must not repeat n for one
    // clock.
    const std::string name = "lcell_" + std::to_string(n);
    HDB_INSTANCE_NAME* instance_name =
        HDB_INSTANCE_NAME::create_synthesized_name(outclk->get_instance_name(), name, false, true, nullptr);
    CDB_ATOM_NODE* lut = amm->create(k_wirelut_type, k_wirelut_kind, instance_name, dest_node->get_parent_netlist());
    // The mask is made for the same six inputs that are passed as the count. This function
    // connects input 0 alone.
    amm->set_lutmask(lut, CDB_LUTMASK::imask(k_wirelut_inputs, 0), k_wirelut_inputs);
    // The cell sits in the buffer's netlist, where the clock may arrive through a black box's
    // boundary: the cell takes it from the buffer's driver in that netlist (the output clock
    // itself when both are in one netlist), so no connection crosses a netlist and the clock
    // still reaches the buffer.
    CDB_ATOM_OTERM* local_source = sink->get_source(CDB_TRAVERSE_NETLIST);
    // Without a driver in the buffer's own netlist, the output clock is connected directly.
    if (local_source == nullptr)
        local_source = outclk;
    // Has to follow the driver lookup above, since a disconnected input has no driver left to
    // find, and has to precede the last connection, which gives the same input its new driver.
    amm->disconnect(sink, false);
    AMM_CONNECTION into_lut;
    into_lut.src_oterm = local_source;
    into_lut.dst_atom = lut;
    into_lut.iport_type = k_wirelut_iport;
    into_lut.iport_index = 0;
    amm->connect(into_lut, false);
    AMM_CONNECTION into_buffer;
    into_buffer.src_oterm = lut != nullptr ? lut->get_output_term_by_type(k_wirelut_oport, 0) : nullptr;
    // The buffer is reached through port 9[0] and not through sink itself, so sink is expected to
    // be that input; otherwise the input just disconnected would stay open.
    into_buffer.dst_atom = dest_node;
    into_buffer.iport_type = k_obuf_data_iport;
    into_buffer.iport_index = 0;
    amm->connect(into_buffer, false);
}
