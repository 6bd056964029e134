// Timing maps of the bank's hard blocks: IOSSM, SERDES with DPA, CPA, UFI, I/O PLL and tile
// controller.
#include "u2b2_ioss_tb_io96_atom_classification.h"
#include "u2b2_ioss_tb_io96_config_creator_module_register_map.h"
#include "u2b2_ioss_tb_io96_port_map.h"
#include "u2b2_ioss_tb_io96_port_map_buffers.h"
#include "u2b2_ioss_tb_io96_port_map_registry.h"
#include "u2b2_ioss_tb_io96_timing_maps.h"
#include "u2b2_ioss_tb_utils.h"
#include "u2b2_ioss_zsym_auto.h"

#include <kestavon_fmt.h>
#include <msg_vdebug.h>

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cdb/cdb_atom_valid_term_iter.h>
#include <cga/cga_data_enums.h>
#include <cut/cut_atom_util.h>
#include <dbcm/dbcm_device.h>
#include <u2b2/u2b2_config.h>
#include <zsym/zsym_path.h>

#include <boost/algorithm/string/replace.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Finds an atom's block in the configuration from its lower-cased block-level path, then records
// in the port map database which block port a terminal stands for and which register sits on which
// clock. Settings of the atom and the connection state of its terminals decide between placing a
// register and recording that a clock port has none. The maps share no state but the database they
// are given; the tables in them are constant. Wrappers with one common signature pair the maps
// with their names in a table. Internal errors raised here carry the source name below, not this
// file's own path.
constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_tb_io96_config_creator_module";

// Marked as not returning, so the code after a null check can use the pointer without an else
// branch. The caller passes its own __LINE__, because one taken inside this function would be the
// same for all errors.
[[noreturn]] void l_internal_error(const char* text, int line) { u2b2_ioss_internal_error(text, k_source, line); }

using NODE_PTR = U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::NODE>;
using BCM_SYMBOL = U2B2_IOSS_TB_UTILS::BCM_SYMBOL;
namespace SYM = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols;

BCM_SYMBOL l_bcm(const std::string& name) { return BCM_SYMBOL(ZSYM::use(1, name)); }

// The tables below hold terminal numbers as plain integers; these casts turn them into the port
// types the atom interface takes. Nothing checks the number, so an input number given to out()
// still compiles.
DB_INPUT_PORT_TYPE in(unsigned n) { return DB_INPUT_PORT_TYPE(n); }
DB_OUTPUT_PORT_TYPE out(unsigned n) { return DB_OUTPUT_PORT_TYPE(n); }

NODE_PTR l_node(const U2B2_CONFIG* config, unsigned atom_id) { return U2B2_IOSS_UTILS::l_get_atom_node(config, atom_id); }

int l_enum(const NODE_PTR& node, unsigned id) { return U2B2_IOSS_UTILS::l_get_enum(node, id); }

bool l_bool(const NODE_PTR& node, unsigned id)
{
    // Starts as false because the result of get_bool_data is not looked at: if the call leaves the
    // variable untouched, the datum reads as not set.
    bool value = false;
    node->get_bool_data(CGA_BOOL_DATA_ENUM(id), &value);
    return value;
}

// Connected, and not a constant input without a driver.
bool l_driven(const CDB_ATOM_ITERM* term)
{
    // A constant tie alone does not rule the input out: tied and without a raw source gives false,
    // tied but with a source gives true. A null terminal gives false, so lookup results can be
    // passed in directly.
    return term != nullptr && term->is_connected(false) &&
           !(term->has_constant_tie() && term->get_source(CDB_TRAVERSE_RAW) == nullptr);
}

// Weaker than l_driven: an input that is connected but merely tied to a constant still counts
// here. The input form tests for null itself, while the output form hands its pointer on
// unchanged.
bool l_connected(const CDB_ATOM_ITERM* term) { return term != nullptr && term->is_connected(false); }
bool l_connected(const CDB_ATOM_OTERM* term) { return cdb_is_connected(term, CDB_TRAVERSE_HIERARCHY); }

// The lower-case path with "__" as levels, and its pieces.
struct SPLIT_PATH {
    // Both forms are kept because the maps need both: the text for finding an index digit by
    // pattern, the pieces for looking up blocks.
    std::string text;
    std::vector<std::string> pieces;
};
SPLIT_PATH l_split_path(unsigned atom_id)
{
    SPLIT_PATH p;
    // The replacement has to come before the split, or two levels joined by "__" would stay one
    // piece. For example "x5__u4_2/x0" becomes "x5/u4_2/x0"; the single underscore in "u4_2" is
    // kept.
    p.text = boost::algorithm::replace_all_copy(U2B2_IOSS_UTILS::l_lower_blc_path(atom_id), "__", "/");
    p.pieces = U2B2_IOSS_UTILS::l_split_blc_path(p.text);
    return p;
}

// A port name of a bus of that width: the bare name for width 1, else name[index].
std::string l_widened(const std::string& name, int width, unsigned index)
{
    return width == 1 ? name : name + "[" + std::to_string(index) + "]";
}

// One key stands for one bit of a port: atom, port symbol and index. Mapping and unmapping in this
// file build their keys here, with the last two fields zero in both cases, so a removal addresses
// the same key as the entry it is meant for.
U2B2_LOGICAL_PORT l_key(unsigned atom_id, const CDB_ATOM_ITERM* t)
{
    return {atom_id, t->get_port_symbol(), t->get_port_index(), 0, 0};
}
U2B2_LOGICAL_PORT l_key(unsigned atom_id, const CDB_ATOM_OTERM* t)
{
    return {atom_id, t->get_port_symbol(), t->get_port_index(), 0, 0};
}

// Needed where the caller chooses the map type, as for the tile controller. Any type other than
// the top-level one takes the timing branch.
void l_remove(U2B2_PORT_MAP_DB* db, const U2B2_LOGICAL_PORT& key, U2B2_PORT_MAP_TYPE_ENUM type)
{
    if (type == U2B2_PORT_MAP_TYPE_TOP_LEVEL)
        db->unmap(key);
    else
        db->timing_unmap(key);
}

} // namespace

namespace U2B2_IOSS_UTILS {
// Being inline, this namespace need not be spelled out: the maps can be called as direct members
// of U2B2_IOSS_UTILS.
inline namespace TB_IO96_TIMING_MAPS {
namespace {

// These wrappers unpack the common argument structure. The tile controller's is the only one that
// passes on a.type; the other five maps have no such parameter.
void l_map_iossm(const PORT_MAP_ARGS& a) { l_timing_port_map_iossm(a.atom_id, a.config, a.db, a.device); }
void l_map_serdes(const PORT_MAP_ARGS& a) { l_timing_port_map_serdes_dpa(a.atom_id, a.config, a.db, a.device); }
void l_map_cpa(const PORT_MAP_ARGS& a) { l_timing_port_map_cpa(a.atom_id, a.config, a.db, a.device); }
void l_map_ufi(const PORT_MAP_ARGS& a) { l_timing_port_map_ufi(a.atom_id, a.config, a.db, a.device); }
void l_map_iopll(const PORT_MAP_ARGS& a) { l_timing_port_map_iopll(a.atom_id, a.config, a.db, a.device); }
void l_map_tile_ctrl(const PORT_MAP_ARGS& a) { l_timing_port_map_tile_ctrl(a.atom_id, a.config, a.db, a.type, a.device); }

// A name and its function are tied together only by standing in the same row. As the wrappers
// share one signature, a wrong pairing would compile and run the wrong map for that name.
const PORT_MAP_ENTRY k_entries[] = {
    {"l_timing_port_map_iossm", &l_map_iossm},         {"l_timing_port_map_serdes_dpa", &l_map_serdes},
    {"l_timing_port_map_cpa", &l_map_cpa},             {"l_timing_port_map_ufi", &l_map_ufi},
    {"l_timing_port_map_iopll", &l_map_iopll},         {"l_timing_port_map_tile_ctrl", &l_map_tile_ctrl},
};

} // namespace

// ---- IOSSM

void l_timing_port_map_iossm(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                             const DBCM_DEVICE* device)
{
    // Keyed by terminal type. A connected input whose type is not in this table does not stay as
    // it was: the loop below removes its timing entry.
    static const std::map<unsigned, const char*> inputs = {
        {14315, "f2c_slave0_address"}, {14316, "f2c_slave0_byteenable"}, {14317, "f2c_slave0_clk"},
        {14319, "f2c_slave0_read"},    {14320, "f2c_slave0_write"},      {14321, "f2c_slave0_writedata"},
    };
    // Clock inputs that also carry a register, as block port and register name. Type 14317 stands
    // in both tables, so when connected it gets a terminal entry as well as a register entry.
    static const std::map<unsigned, std::pair<const char*, const char*>> registers = {
        {14317, {"f2c_slave0_clk", "iossm_tevo_reg"}},
    };
    static const std::map<unsigned, const char*> outputs = {
        {14933, "f2c_slave0_readdata"}, {14932, "f2c_slave0_readdatavalid_n"}, {14934, "f2c_slave0_waitrequest"},
    };
    const NODE_PTR node = l_node(config, atom_id);
    const CDB_ATOM_NODE* atom = node->get_atom();
    // The last argument is the label for the internal error raised when the path names no block.
    // That is why the result is used below without a null test.
    const U2B2_CONFIG* sub = l_get_sub_config(config, l_split_path(atom_id).pieces, "iossm_config");
    const CDB_WYSIWYG_TYPE wysiwyg = CUT_ATOM_UTIL::get_wysiwyg_type(atom);

    for (CDB_ATOM_VALID_ITERM_ITER it(atom); it.valid(); ++it) {
        const CDB_ATOM_ITERM* term = *it;
        const unsigned type = term->get_port_type();
        const bool connected = l_connected(term);
        if (connected) {
            if (const auto row = inputs.find(type); row != inputs.end()) {
                const int width = CUT_ATOM_UTIL::get_port_size(wysiwyg, term->get_port_type());
                U2B2_IOSS_TB_UTILS::l_map_term(db, device, sub, atom_id, term,
                                               l_bcm(l_widened(row->second, width, term->get_port_index())),
                                               U2B2_PORT_MAP_TYPE_TIMING);
            } else {
                db->timing_unmap(l_key(atom_id, term));
            }
        }
        // Stands outside the connected test on purpose: an unconnected clock must still be
        // recorded as having no register. Connected, 14317 puts "iossm_tevo_reg" on
        // "f2c_slave0_clk"; unconnected, the same port is written with an empty name and false.
        if (const auto reg = registers.find(type); reg != registers.end()) {
            if (connected)
                do_register_map(reg->second.second, reg->second.first, node, sub->get_bcm_block_id(), db, device, true);
            else
                do_register_map("", reg->second.first, node, sub->get_bcm_block_id(), db, device, false);
        }
    }
    for (CDB_ATOM_VALID_OTERM_ITER it(atom); it.valid(); ++it) {
        const CDB_ATOM_OTERM* term = *it;
        if (!l_connected(term))
            continue;
        if (const auto row = outputs.find(term->get_port_type()); row != outputs.end()) {
            const int width = CUT_ATOM_UTIL::get_port_size(wysiwyg, term->get_port_type());
            const std::string port = l_widened(row->second, width, term->get_port_index());
            // Outputs are mapped straight to the device's handle for the block and port name. With
            // a port width of 32, index 5 of terminal 14933 asks for "f2c_slave0_readdata[5]";
            // with a width of 1 the name has no index.
            db->map(l_key(atom_id, term), device->get_port_handle(sub->get_bcm_block_id(), ZSYM::use(1, port)),
                    U2B2_PORT_MAP_TYPE_TIMING);
        } else {
            db->timing_unmap(l_key(atom_id, term));
        }
    }
}

// ---- SERDES with DPA

void l_timing_port_map_serdes_dpa(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                                  const DBCM_DEVICE* device)
{
    const NODE_PTR node = l_node(config, atom_id);
    const SPLIT_PATH path = l_split_path(atom_id);
    const U2B2_CONFIG* serdes = l_get_sub_config(config, path.pieces, "serdes_dpa_config");
    // Mode 3 places the DPA registers alone and leaves the fclk_in and loaden_in ports untouched.
    // Mode 0 uses the tx register names, any other value the rx names, and mode 1 adds the DPA
    // registers to the rx ones.
    const int mode = l_enum(node, 1643);
    const int clock_select = l_enum(node, 1646);
    const auto reg = [&](const char* port, const char* name) { l_map_register(db, device, atom_id, serdes, port, name); };
    // Takes the block as a parameter, unlike reg, because the end of this map also clears clocks
    // on blocks outside the SERDES.
    const auto unreg = [&](const U2B2_CONFIG* c, const char* port) { l_unmap_register(db, device, atom_id, c, l_bcm(port)); };
    const auto dpa_registers = [&] {
        reg("crnt_clk", "dpa_reg");
        reg("n_crnt_clk", "dpa_reg2");
        reg("next_clk", "dpa_next_reg");
        reg("n_next_clk", "dpa_next_reg2");
    };

    if (mode == 3) {
        dpa_registers();
    } else {
        const char* first = mode == 0 ? "tx_internal_reg" : "rx_internal_reg";
        const char* second = mode == 0 ? "tx_internal_reg2" : "rx_internal_reg2";
        // Only the value 4 selects index 0; any other value selects index 1. The index not
        // selected is recorded as having no register, so the two are not both timed. In mode 1
        // with value 4, fclk_in[0] gets rx_internal_reg, loaden_in[0] gets rx_internal_reg2, and
        // both [1] ports are unregistered.
        const bool low = clock_select == 4;
        reg(low ? "fclk_in[0]" : "fclk_in[1]", first);
        reg(low ? "loaden_in[0]" : "loaden_in[1]", second);
        unreg(serdes, low ? "fclk_in[1]" : "fclk_in[0]");
        unreg(serdes, low ? "loaden_in[1]" : "loaden_in[0]");
        if (mode == 1) {
            dpa_registers();
        } else {
            // Without DPA these four clocks are explicitly marked as driving no register, rather
            // than just skipped.
            for (const char* port : {"crnt_clk", "n_crnt_clk", "next_clk", "n_next_clk"})
                unreg(serdes, port);
        }
    }

    // The digit ties the SERDES to the register group of the same number: a path with
    // "ioserdesdpa_4" leads to "ioereg_top_4_". The pattern captures a single digit.
    const std::string n = l_index_digit(path.text, "ioserdesdpa_(\\d)");
    const U2B2_CONFIG* lane = serdes->get_parent();
    if (lane == nullptr)
        l_internal_error("ioereg_config", __LINE__);
    const U2B2_CONFIG* ioereg = lane->get_descendant({"ioereg_top_" + n + "_", "ioereg_pnr_x2", "write_path"});
    if (ioereg == nullptr)
        l_internal_error("ioereg_config", __LINE__);
    const U2B2_CONFIG* data_buffer = lane->get_child(ZSYM::use(1, "data_buffer"));
    if (data_buffer == nullptr)
        l_internal_error("data_buffer_config", __LINE__);
    // The tile lies three levels above the lane. The loop tests for null at each step, so a
    // hierarchy that is too shallow ends in the internal error below and not in a call through a
    // null pointer.
    const U2B2_CONFIG* tile = lane;
    for (int level = 0; level < 3 && tile != nullptr; ++level)
        tile = tile->get_parent();
    if (tile == nullptr)
        l_internal_error("io48tile_config", __LINE__);
    const U2B2_CONFIG* iohmc = tile->get_descendant({"x5", "u4_0", "x0"});
    if (iohmc == nullptr)
        l_internal_error("iohmc_config", __LINE__);

    // These six clocks are cleared whatever the mode and clock selection, so for this atom the
    // write path, the data buffer and the controller block have no register on them.
    unreg(ioereg, "phy_clk_lane_tmux_p");
    unreg(ioereg, "phy_clk_lane_tmux_n");
    unreg(data_buffer, "phy_clk[0]");
    unreg(data_buffer, "phy_clk[1]");
    unreg(iohmc, "phy_clk[0]");
    unreg(iohmc, "phy_clk[1]");
}

// ---- CPA (and the CPA part of a tile controller)

void l_timing_port_map_cpa(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                           const DBCM_DEVICE* device)
{
    const NODE_PTR node = l_node(config, atom_id);
    const CDB_ATOM_NODE* atom = node->get_atom();
    SPLIT_PATH path = l_split_path(atom_id);
    msg_vdebug_impl(2, "%s", KESTAVON::fmt_sprintf("tile ctrl blc path '%s'", path.text.c_str()).c_str());
    const ZSYM basic_type = node->get_basic_type();
    const bool tile_ctrl = basic_type == SYM::tile_ctrl;
    // A tile controller atom stands above its CPA block, so its path is extended by two levels; a
    // CPA atom's own path already names the block. This must happen before the lookup.
    if (tile_ctrl)
        path.pieces.insert(path.pieces.end(), {"u1_0", "x0"});
    const U2B2_CONFIG* cpa = l_get_sub_config(config, path.pieces, "cpa_config");
    if (!tile_ctrl && basic_type != SYM::cpa)
        l_internal_error("atom_node->get_basic_type() == BASIC_ATOM_TYPE_SYMBOL(\"CPA\")", __LINE__);
    // The same inputs have different terminal numbers on the two kinds of atom. The second number
    // is a bus: b is its index 0 and c its index 1, one for each divider row below.
    const unsigned a_type = tile_ctrl ? 14551 : 5725;
    const unsigned bc_type = tile_ctrl ? 14543 : 727;
    const CDB_ATOM_ITERM* a = atom->get_input_term_by_type(in(a_type), 0);
    const CDB_ATOM_ITERM* b = atom->get_input_term_by_type(in(bc_type), 0);
    const CDB_ATOM_ITERM* c = atom->get_input_term_by_type(in(bc_type), 1);

    const int block = cpa->get_bcm_block_id();
    const auto put = [&](const char* name, const char* port, bool do_register) {
        do_register_map(name, port, node, block, db, device, do_register);
    };
    // One row holds what one feedback input controls: a core divider register, a periphery divider
    // register and the register on the periphery divider's output, with their ports.
    struct DIVIDERS {
        const CDB_ATOM_ITERM* term;
        const char* core_reg;
        const char* core_port;
        const char* periph_reg;
        const char* periph_port;
        const char* pd_reg;
        const char* pd_port;
    };
    const DIVIDERS dividers[] = {
        {b, "pa_feedback_div_core0_reg", "xio_phase_adjust/xio_pa_feedback_div_c0/clk_in", "pa_feedback_div_periph0_reg",
         "xio_phase_adjust/xio_pa_feedback_div_p0/clk_in", "pa_pd", "xio_phase_adjust/xio_pa_feedback_div_p0/clk_out_p"},
        {c, "pa_feedback_div_core1_reg", "xio_phase_adjust/xio_pa_feedback_div_c1/clk_in", "pa_feedback_div_periph1_reg",
         "xio_phase_adjust/xio_pa_feedback_div_p1/clk_in", "pa_pd2", "xio_phase_adjust/xio_pa_feedback_div_p1/clk_out_p"},
    };
    // For an unused input the core and periphery ports are still written, with false, but the
    // output register is not written at all. With b connected and c not, b's row places its three
    // registers, pa_pd among them; c's row makes two calls with false and none for pa_pd2.
    for (const DIVIDERS& d : dividers) {
        const bool used = l_connected(d.term);
        put(d.core_reg, d.core_port, used);
        put(d.periph_reg, d.periph_port, used);
        if (used)
            put(d.pd_reg, d.pd_port, true);
    }
    // Asks more of b than the registers above do: an input that is only tied to a constant can
    // pass l_connected, but has no driver to map. Input c gets no such mapping.
    if (l_connected(a) && l_driven(b))
        l_port_map_input_term(config, db, U2B2_PORT_MAP_TYPE_TIMING, device, b);

    put("pa_pnr_reg", "phy_clk_phs[0]", true);
    put("fifo_ptr_reg", "core_clk_in[0]", true);
    for (const char* port : {"xio_phase_align_pnr/periphery_clk_in[0]", "xio_phase_align_pnr/periphery_clk_in[1]",
                             "xio_phase_align_pnr/core_clk_in[0]", "xio_phase_align_pnr/core_clk_in[1]"})
        put("", port, false);
}

// ---- UFI

void l_timing_port_map_ufi(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                           const DBCM_DEVICE* device)
{
    SPLIT_PATH path = l_split_path(atom_id);
    const std::string d = l_index_digit(path.text, "xufi_write_(\\d)");
    // Done after the digit has been read from the text. The write and read halves are children of
    // one parent, so dropping the last level gives the block from which both are reached: an atom
    // on "xufi_write_2" also finds "xufi_read_2". The test guards pop_back, which is undefined on
    // an empty vector.
    if (!path.pieces.empty())
        path.pieces.pop_back();
    const U2B2_CONFIG* ufi = l_get_sub_config(config, path.pieces, "ufi_config");
    const NODE_PTR node = l_node(config, atom_id);
    const CDB_ATOM_NODE* atom = node->get_atom();
    // Both halves are used below; a missing one would be written through a null configuration.
    const U2B2_CONFIG* write = ufi->get_child(ZSYM::use(1, "xufi_write_" + d));
    if (write == nullptr)
        l_internal_error("ufi_write_config", __LINE__);
    const U2B2_CONFIG* read = ufi->get_child(ZSYM::use(1, "xufi_read_" + d));
    if (read == nullptr)
        l_internal_error("ufi_read_config", __LINE__);

    const int clock_select = l_enum(node, 1813);
    const bool write_side = get_ufi_datapath_mode(atom) != 0;
    // A terminal the atom does not have is skipped silently. Whether an existing one is connected
    // is not tested here.
    const auto map_clock = [&](unsigned port, const U2B2_CONFIG* side, const char* name) {
        if (const CDB_ATOM_ITERM* t = atom->get_input_term_by_type(in(port), 0))
            U2B2_IOSS_TB_UTILS::l_map_term(db, device, side, atom_id, t, l_bcm(name), U2B2_PORT_MAP_TYPE_TIMING);
    };
    const U2B2_CONFIG* side = write_side ? write : read;
    const unsigned clk0 = write_side ? 14564 : 14562;
    const unsigned clk1 = write_side ? 14565 : 14563;
    const char* register_port = "clk0";
    // Value 0 maps clk0 alone, 2 maps both clocks, and any other value maps clk1 alone. The
    // registers follow clk0 unless clk1 is the only one mapped. With the write side active and
    // value 2, 14564 goes to clk0 and 14565 to clk1 of the write half, and the registers sit on
    // clk0.
    if (clock_select == 0) {
        map_clock(clk0, side, "clk0");
    } else if (clock_select == 2) {
        map_clock(clk0, side, "clk0");
        map_clock(clk1, side, "clk1");
    } else {
        map_clock(clk1, side, "clk1");
        register_port = "clk1";
    }
    // The other side's clocks come from the core: onto the top-level ports that feed them.
    static const unsigned read_side_from_core[] = {14563, 14562};
    static const unsigned write_side_from_core[] = {14565, 14564};
    // With the write side active this handles 14563 and 14562, otherwise 14565 and 14564. A clock
    // of the active side that was not selected above is in neither group, and its entry is left
    // alone.
    for (unsigned port : write_side ? read_side_from_core : write_side_from_core)
        if (const CDB_ATOM_ITERM* t = atom->get_input_term_by_type(in(port), 0))
            l_port_map_input_term(config, db, U2B2_PORT_MAP_TYPE_TIMING, device, t);

    const int reg_mode = l_enum(node, 1812);
    // In these two modes neither half has a register on either clock, which takes four calls. In
    // all other modes both halves get theirs on the same port name, whichever side is active, and
    // the port not chosen is not written.
    if (reg_mode == 7 || reg_mode == 8) {
        for (const U2B2_CONFIG* c : {write, read})
            for (const char* port : {"clk0", "clk1"})
                l_unmap_register(db, device, atom_id, c, l_bcm(port));
    } else {
        l_map_register(db, device, atom_id, write, register_port, "ufi_write_reg");
        l_map_register(db, device, atom_id, read, register_port, "ufi_read_reg");
    }
}

// ---- I/O PLL

void l_timing_port_map_iopll(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                             const DBCM_DEVICE* device)
{
    struct COUNTER {
        const char* reg;
        const char* port;
        unsigned enabled;   // boolean datum
    };
    // The order matters: with the shorter counter set, only the first four rows are used. The last
    // column is the number of the setting to read, not a flag, and it does not rise with the
    // counter number.
    static const COUNTER counters[] = {
        {"c0cntr_reg", "xiopll_custom/xccnt_iopll0/vcoph[0]", 920},
        {"c1cntr_reg", "xiopll_custom/xccnt_iopll1/vcoph[0]", 915},
        {"c2cntr_reg", "xiopll_custom/xccnt_iopll2/vcoph[0]", 918},
        {"c3cntr_reg", "xiopll_custom/xccnt_iopll3/vcoph[0]", 942},
        {"c4cntr_reg", "xiopll_custom/xccnt_iopll4/vcoph[0]", 950},
        {"c5cntr_reg", "xiopll_custom/xccnt_iopll5/vcoph[0]", 919},
        {"c6cntr_reg", "xiopll_custom/xccnt_iopll6/vcoph[0]", 949},
        {"c7cntr_reg", "xiopll_custom/xccnt_iopll7/vcoph[0]", 941},
        {"c8cntr_reg", "xiopll_custom/xccnt_iopll8/vcoph[0]", 943},
    };
    const NODE_PTR node = l_node(config, atom_id);
    const CDB_ATOM_NODE* atom = node->get_atom();
    const U2B2_CONFIG* pll = l_get_sub_config(config, l_split_path(atom_id).pieces, "iopll_config");
    const int block = pll->get_bcm_block_id();
    const auto put = [&](const char* name, const char* port, bool do_register) {
        do_register_map(name, port, node, block, db, device, do_register);
    };

    const int feedback = l_enum(node, 1655);
    // In these two feedback modes the register moves to fbclk_mcnt, and vcoph[0] is recorded as
    // having none, so the counter is not timed on both. In the other modes fbclk_mcnt is not
    // written.
    if (feedback == 7 || feedback == 8) {
        put("mcntr_reg", "xiopll_custom/xiopll_core/xmcnt_iopll/fbclk_mcnt", true);
        put("", "xiopll_custom/xiopll_core/xmcnt_iopll/vcoph[0]", false);
    } else {
        put("mcntr_reg", "xiopll_custom/xiopll_core/xmcnt_iopll/vcoph[0]", true);
    }
    put("ncntr_reg", "xiopll_custom/xiopll_core/xncnt_iopll/clk", true);
    // Either setting being 5 is enough to put the reference clock register on coreclkin.
    if (l_enum(node, 1658) == 5 || l_enum(node, 1649) == 5)
        put("pll_refclk_reg", "coreclkin", true);
    else
        put("", "coreclkin", false);
    put("pll_vco_min_pulse", "xiopll_custom/xiopll_core/vcoph[0]", true);
    put("pll_feedback_reg", "xiopll_custom/xiopll_core/xfb/clkout", true);
    put("pll_lock_reg", "xfpll_ctrl/lock", true);
    put("pll_e_reg", "xiopll_custom/xiopll_core/xncnt_iopll/clkout", true);
    put("pll_ctrl_reg", "xfpll_ctrl/pllrefclk", true);
    // Uses l_driven and not l_connected, so a clock input tied to a constant without a source
    // counts as unused. A missing terminal also ends in the else branch.
    if (l_driven(atom->get_input_term_by_type(in(469), 0)))
        put("pll_dprio_reg", "xdprio_dps_iopll/core_avl_clk", true);
    else
        put("", "xdprio_dps_iopll/core_avl_clk", false);

    // A value of 2 limits the loop to counters 0 to 3; 4 to 8 then get no call and their settings
    // are not read. Inside the limit, a disabled counter is still written, with false.
    const size_t used = l_enum(node, 1662) == 2 ? 4 : std::size(counters);
    for (size_t i = 0; i < used; ++i)
        put(counters[i].reg, counters[i].port, l_bool(node, counters[i].enabled));

    put("pll_so_reg0", "xiopll_custom/xclkin_sw/xpm_pll_so/clk[0]", true);
    put("pll_so_reg1", "xiopll_custom/xclkin_sw/xpm_pll_so/clk[1]", l_bool(node, 929) || l_bool(node, 930));
}

// ---- tile controller

void l_timing_port_map_tile_ctrl(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                                 U2B2_PORT_MAP_TYPE_ENUM type, const DBCM_DEVICE* device)
{
    // Two terminals share each port name, such as 15219 and 15220 for "phy_clk_phs_right". Only
    // one of the two may be mapped, which is what the two lists below sort out.
    static const std::map<unsigned, const char*> ports = {
        {15219, "phy_clk_phs_right"}, {15185, "dllclk_right"}, {15220, "phy_clk_phs_right"}, {15186, "dllclk_right"},
        {15221, "phy_clk_phs_left"},  {15187, "dllclk_left"},  {15222, "phy_clk_phs_left"},  {15188, "dllclk_left"},
    };
    static const unsigned core_inputs[] = {14245, 14250, 14513, 14515, 14516, 14517, 14542};
    static const unsigned core_outputs[] = {15173, 15179, 15180, 15181, 15209};

    const NODE_PTR node = l_node(config, atom_id);
    const CDB_ATOM_NODE* atom = node->get_atom();
    const SPLIT_PATH path = l_split_path(atom_id);

    std::vector<std::string> clock_pieces = path.pieces;
    clock_pieces.insert(clock_pieces.end(), {"u4_2", "x0"});
    // Both blocks are written below; neither may be missing.
    const U2B2_CONFIG* clock_network = l_get_sub_config(config, clock_pieces, "clock_network_config");
    ZSYM_PATH hmc_path;
    // Empty pieces are left out, so the path consists of named levels only before the block's own
    // two are added.
    for (const std::string& piece : path.pieces)
        if (!piece.empty())
            hmc_path.push_back(ZSYM::use(1, piece));
    hmc_path.push_back(ZSYM::use(1, "u4_0"));
    hmc_path.push_back(ZSYM::use(1, "x0"));
    const U2B2_CONFIG* hmc = config->get_child(hmc_path);
    if (hmc == nullptr)
        l_internal_error("memory_controller_config", __LINE__);

    // The sides are decided by different copies: the right by its first, 15219, the left by its
    // second, 15222. If the deciding terminal is unconnected, the other copy is mapped without a
    // test of its own connection.
    const bool right_first = l_connected(atom->get_output_term_by_type(out(15219), 0));
    const bool left_second = l_connected(atom->get_output_term_by_type(out(15222), 0));
    std::vector<unsigned> mapped, removed;
    const auto take = [](std::vector<unsigned>& list, std::initializer_list<unsigned> pair) {
        list.insert(list.end(), pair);
    };
    // With 15219 connected and 15222 not, mapped becomes 15219, 15185, 15221, 15187 and removed
    // becomes 15220, 15186, 15222, 15188. A phase clock and its dllclk terminal move together, so
    // a side is not split between copies.
    take(right_first ? mapped : removed, {15219, 15185});
    take(right_first ? removed : mapped, {15220, 15186});
    // Taken right side first, so both lists hold the right pair before the left one.
    take(left_second ? removed : mapped, {15221, 15187});
    take(left_second ? mapped : removed, {15222, 15188});

    const CDB_WYSIWYG_TYPE wysiwyg = CUT_ATOM_UTIL::get_wysiwyg_type(atom);
    // Goes through the full port width and skips indices for which the atom has no terminal.
    // Unlike the removal below, it does not ask whether the terminal is connected.
    for (unsigned t : mapped) {
        const int width = CUT_ATOM_UTIL::get_port_size(wysiwyg, out(t));
        for (int i = 0; i < width; ++i)
            if (CDB_ATOM_OTERM* term = atom->get_output_term_by_type(out(t), uint16_t(i)))
                U2B2_IOSS_TB_UTILS::l_map_term(db, device, clock_network, atom_id, term,
                                               l_bcm(l_widened(ports.at(t), width, unsigned(i))), type);
    }
    for (unsigned t : removed) {
        const int width = CUT_ATOM_UTIL::get_port_size(wysiwyg, out(t));
        for (int i = 0; i < width; ++i) {
            const CDB_ATOM_OTERM* term = atom->get_output_term_by_type(out(t), uint16_t(i));
            if (l_connected(term))
                l_remove(db, l_key(atom_id, term), type);
        }
    }

    l_map_register(db, device, atom_id, clock_network, "dllclk_in", "dll_reg");

    const bool hmc_clock[2] = {l_connected(atom->get_input_term_by_type(in(14556), 0)),
                               l_connected(atom->get_input_term_by_type(in(14556), 1))};

    // Decides whether the controller clocks below have registers. One listed input with a real
    // driver is enough; an input tied off, or driven by a constant ground or supply cell, does not
    // count.
    bool used_by_core = false;
    for (CDB_ATOM_VALID_ITERM_ITER it(atom); it.valid() && !used_by_core; ++it) {
        const CDB_ATOM_ITERM* term = *it;
        if (std::find(std::begin(core_inputs), std::end(core_inputs), unsigned(term->get_port_type())) ==
                std::end(core_inputs) ||
            !l_driven(term))
            continue;
        const CDB_ATOM_OTERM* source = term->get_source(CDB_TRAVERSE_HIERARCHY);
        const CDB_ATOM_NODE* driver = source != nullptr ? source->get_atom() : nullptr;
        used_by_core = driver != nullptr && !CUT_LCELL_UTIL::node_is_comb_gnd_or_vcc(driver);
    }
    // Runs only if no input has settled the question. It tests any usage of the terminal, not just
    // its port type, so an output that also serves as one of the listed ones is found.
    for (CDB_ATOM_VALID_OTERM_ITER it(atom); it.valid() && !used_by_core; ++it) {
        const CDB_ATOM_OTERM* term = *it;
        for (unsigned usage : core_outputs)
            if (term->get_any_usage_as(out(usage)) && l_connected(term))
                used_by_core = true;
    }
    const char* hmc_registers[2] = {"hmc_reg0", "hmc_reg1"};
    const char* hmc_ports[2] = {"phy_clk[0]", "phy_clk[1]"};
    // Both conditions must hold for a register; otherwise the port is recorded as having none.
    // With core use and only index 0 of 14556 connected, hmc_reg0 goes on phy_clk[0] and
    // phy_clk[1] is unregistered.
    for (int i = 0; i < 2; ++i) {
        if (used_by_core && hmc_clock[i])
            l_map_register(db, device, atom_id, hmc, hmc_ports[i], hmc_registers[i]);
        else
            l_unmap_register(db, device, atom_id, hmc, l_bcm(hmc_ports[i]));
    }

    l_timing_port_map_tile_ctrl_dqs_iterms(atom, config, db, device);
}

} // namespace TB_IO96_TIMING_MAPS
} // namespace U2B2_IOSS_UTILS
