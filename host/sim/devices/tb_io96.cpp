/*
 * Builds a simulated TB IO96 die from parameters: banks, eSRAM and CIOPIO instances, each with a
 * place block and a configuration-model node, and the routing around them. Brace patterns are
 * flattened once into the block tree that every bank receives, while the path functions give
 * upper-case site names that the lookups translate back into that tree. The constructor makes the
 * instances first, then pins and routes, optional sites and ports, and finally routed nets, as
 * later steps find earlier ones by name. The check recounts blocks and routing elements from the
 * parameters, so whatever the constructor adds must be counted there too. Afterwards
 * register_facts publishes the device and place_atom files atoms on it.
 */
#include "sim/devices/tb_io96.h"
#include "sim/routed_network.h"

#include "sim/configuration_run.h"
#include "sim/devices/brace_patterns.h"
#include "sim/re_network_tracer.h"

#include <cdb/db_port_type.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <regex>
#include <set>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace sim {

namespace {

constexpr const char* k_die_type = "tb_io96_die";
// Both accepted families report this same base family; it is not a parameter.
constexpr int k_base_family = 29;

// Reports unusable parameters as std::invalid_argument. It does not return, so the code after a
// failed lookup may rely on the lookup having succeeded.
[[noreturn]] void l_refuse(const std::string& what) { throw std::invalid_argument("TB IO96 device: " + what); }

// Block types of the instances and the location group their atoms are placed with.
struct block_type {
    // The type of the instance's node in the configuration model, compared exactly when a
    // parameter names it.
    const char* type;
    // Handed to set_atom_placement for atoms on the instance and on the extra sites made in it.
    const char* group;
};
// These are the accepted values for bank types; l_bank_type refuses anything else, so a new bank
// type needs a row here.
constexpr block_type k_bank_types[] = {
    {"tbio96fs_wr", "IO96FS_WR"},         {"tbio96fs_lt_wr", "IO96FS_LT_WR"},
    {"tbio96pls_wr", "IO96PLS_WR"},       {"tbio96pls_lt_wr", "IO96PLS_LT_WR"},
    {"tbio96fs_rt_wr", "IO96FS_RT_WR"},   {"tbio96tb5fs_rt_wr", "IO96TB5FS_RT_WR"},
};
constexpr block_type k_esram_type = {"tbesram_bf", "ESRAM"};
constexpr block_type k_ciopio_type = {"tbciopio_top", "tbciopio_top"};

// The bank block tree: every path below a bank is base + "/" + below. "{a,b}" stands for each of a
// and b, "{m..n}" for each number from m to n (nested braces allowed); a path makes the blocks on
// its way, so the rows give the creation order of the nodes.
struct bank_path {
    // Both parts may hold braces, and a row stands for all their combinations.
    std::string_view base;
    std::string_view below;
};
constexpr std::string_view k_core = "x0/tbio96_core_inst";
// Two tiles times four lanes: a row on this base applies to 8 lanes.
constexpr std::string_view k_lane = "x0/tbio96_core_inst/tbio48tile_{bot,top}/x{1..4}/u1_0/x0";
// 8 lanes, 6 register groups and 2 wrappers make 96 register blocks. The underscore after the
// group number belongs to the block's name, and l_gpio_form takes care to keep it.
constexpr std::string_view k_gpio_reg =
    "x0/tbio96_core_inst/tbio48tile_{bot,top}/x{1..4}/u1_0/x0/ioereg_top_{0..5}_/gpio_wrapper_{0,1}/gpio_reg";
// The same lanes as k_lane but below u1_2 instead of u1_0. l_io_buffer_form makes exactly this
// swap to get from a register to its buffer.
constexpr std::string_view k_io_block = "x0/tbio96_core_inst/tbio48tile_{bot,top}/x{1..4}/u1_2/x0";
// x5 sits beside the lanes x1 to x4 and holds the blocks that a tile has once.
constexpr std::string_view k_tile_site = "x0/tbio96_core_inst/tbio48tile_{bot,top}/x5";
// The nested braces give three bases: x5/u4_3/x0 of the bottom tile, the same of the top tile, and
// the fabric PLL wrapper, which lies outside both tiles.
constexpr std::string_view k_pll = "x0/tbio96_core_inst/{tbio48tile_{bot,top}/x5/u4_3/x0,tbfbrpllwrap_top_inst}";
// Base of the largest part of the tree: its UFI row alone expands to 10 x 12 x 9 x 4 = 4320 cells,
// not counting the levels above them.
constexpr std::string_view k_intf = "x0/tbio96core_intf_fs_inst";

// Reordering rows changes node ids in every bank. Each block that l_unresolved_site looks up must
// be covered by a row, or the constructor's final check fails.
constexpr bank_path k_bank_tree[] = {
    // The I/O subsystem manager and the ADC configuration block.
    {k_core, "{iossm_inst,tbioadcpnr_config_inst}"},
    // The four lanes of each IO48 tile.
    {k_lane, "data_buffer/{avl_lane_inst,iodbccmn_dbc_inst}"},
    {k_lane, "data_buffer/data_buffer_out_if_inst/io_data_buffer_out_mux_inst_{0..11}"},
    {k_lane, "ioserdesdpa_{0..5}"},
    {k_lane, "ioereg_top_{0..5}_/ioereg_pnr_x2/write_path"},
    {k_gpio_reg, "xio_gpio_ireg/{xio_gpio_ddio_in,xio_gpio_hrate_in0,xio_gpio_hrate_in1}"},
    {k_gpio_reg, "xio_gpio_oreg/{xio_gpio_ddio_out,xio_gpio_halfrate_oreg_ereg_0,xio_gpio_halfrate_oreg_ereg_1}"},
    {k_gpio_reg, "xio_gpio_ereg/{xio_gpio_oe_reg,xio_gpio_halfrate_oreg_ereg}"},
    {k_lane, "custom_wrapper/xdqs_x2/xdqs_x1_{a,b}/xpstamble_reg"},
    {k_lane, "custom_wrapper/xioereg_x2_{0..5}/xioereg_x1_{0,1}/{xread_samplers,xioereg_struct}"},
    {k_lane, "xio_dqs_lgc_top/{xio_dll_pnr,dqs_lgc_pnr}"},
    // The lanes' I/O blocks: digital and Vref blocks, the buffer pair of each register group.
    {k_io_block, "{xiodigi,xiovref}"},
    {k_io_block, "xiobuf_x2_{0..5}/{xtx_x2,xrx_x2/xrxinbuf_dqs}"},
    // The tile site: the tile controller itself, its CPA, I/O centre, reference clock and clock
    // network.
    {k_tile_site, "u1_0/x0/xio_phase_adjust/"
                  "{xio_pa_feedback_div_{c0,c1,p0,p1},xio_pa_feedback_gate_0,xio_pa_feedback_path_0}"},
    {k_tile_site, "u1_0/x0/xio_phase_align_pnr"},
    {k_tile_site, "u4_0/x0/iophyseq_inst"},
    {k_tile_site, "u4_1/x0/{xio_refclk_mux,xio_ref_clk{1..3}/xio_ref_clk_base}"},
    {k_tile_site, "u4_2/{x0,x1/clknet_48_misc/xio_duty_state}"},
    // The I/O PLLs: one per tile and the fabric PLL wrapper.
    {k_pll, "xiopll_custom/xiopll_core/{xmcnt_iopll,xncnt_iopll,xfb,xvco_iopll}"},
    {k_pll, "xiopll_custom/{xccnt_iopll{0..8},xclkin_sw/xpm_pll_so}"},
    {k_pll, "{xfpll_ctrl,xdprio_dps_iopll}"},
    // The periphery-to-core signal multiplexers.
    {"x0/tbio96_core_inst/tbio96_vio_sig_mux_{top,bot}",
     "{lane{0..3}_sig_mux/u_tbio96_lane_sig_mux_submux,u_tbio96_48tile_mux}"},
    // The core interface: UFI cells, FIFO pointers with their clock multiplexers.
    {k_intf, "intf_lab4_{0..9}/xufi_18bits_{0..11}/xufi_2bits_{0..8}/{xufi_write_{0,1},xufi_read_{0,1}}"},
    {k_intf, "fifo_ptr_p{0,1}/xclkmux_tile/{xclkmux_pll_coreclkin,xclkmux_pll_fbclk_in,xclkmux_core_avl_clk,"
             "xclkmux_fbrpll_clk,xclkmux_lane{0..3}_core_clk_{0..3}}"},
    {k_intf, "xclkmux_slave0_clk"},
};

// The bank block tree flattened once; every node's type is its instance symbol.
const path_tree& l_bank_tree()
{
    // A function-local static is expanded on the first call and then shared by all banks and
    // devices, in building as well as in checking. Both sides therefore use the same entry
    // numbers.
    static const path_tree tree = [] {
        path_tree t;
        for (const bank_path& row : k_bank_tree)
            t.add(std::string(row.base) + "/" + std::string(row.below));
        return t;
    }();
    return tree;
}

// Returns a reference into the constant table, so it stays usable for the life of the program. The
// constructor also calls it just for its refusal.
const block_type& l_bank_type(const std::string& type)
{
    for (const block_type& t : k_bank_types)
        if (type == t.type)
            return t;
    l_refuse("\"" + type + "\" is not a TB IO96 bank type");
}

// Numbers are written without leading zeros, which the constructor uses to recognise names in
// canonical form.
std::string l_bank_name(unsigned row, unsigned index)
{
    return "pio_" + std::to_string(row) + "_" + std::to_string(index);
}

ZSYM l_bcm(const std::string& text) { return ZSYM::use(ZSYM_NS_CONFIG_MODEL, text); }

// ---- Block-level paths and the lookups the configuration code makes of them ----

void l_check_range(unsigned value, unsigned low, unsigned high, const char* what)
{
    // Both bounds are inclusive. A bad site number is std::out_of_range, unlike the
    // std::invalid_argument for bad device parameters.
    if (value < low || value > high)
        throw std::out_of_range(std::string("TB IO96 site: ") + what + " " + std::to_string(value) + " is not in " +
                                std::to_string(low) + ".." + std::to_string(high));
}

// Site names are upper case while tree symbols are lower case; each lookup form lowers the text
// first.
std::string l_tile(bool top) { return top ? "X0/TBIO96_CORE_INST/TBIO48TILE_TOP" : "X0/TBIO96_CORE_INST/TBIO48TILE_BOT"; }

// The lambda takes unsigned char because std::tolower is undefined for negative char values.
std::string l_lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Left to right, without overlap.
std::string l_replace_all(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement is not scanned again. With "__"
    // to "/", three underscores become "/_", which is why the callers treat that case separately.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::vector<std::string> l_split(const std::string& text, bool keep_empty)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // The loop runs one step past the last character so that the final piece is closed as well.
    // "a//b" gives "a", "b", or "a", "", "b" with keep_empty; an empty text gives no piece, or one
    // empty piece.
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '/') {
            if (keep_empty || i > start)
                pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return pieces;
}

// The sub-block lookup's split form: lower case, "__" as a level, runs of "/" as one.
std::vector<std::string> l_split_form(const std::string& blc)
{
    // For example "X0/TBIO96_CORE_INST/TBIO48TILE_TOP/X5__U1_0__X0" becomes x0, tbio96_core_inst,
    // tbio48tile_top, x5, u1_0, x0. Single underscores stay part of a name.
    return l_split(l_replace_all(l_lower(blc), "__", "/"), false);
}

// The GPIO form: the wrapper's three underscores leave one behind on the register group.
std::vector<std::string> l_gpio_form(const std::string& blc)
{
    // The inner replacement has to come first. It turns "ioereg_top_0___gpio_wrapper_1" into
    // "ioereg_top_0_/gpio_wrapper_1", the names the tree uses; replacing "__" first would give
    // "ioereg_top_0/_gpio_wrapper_1", which matches nothing.
    return l_split(l_replace_all(l_replace_all(l_lower(blc), "__gpio_wrapper", "/gpio_wrapper"), "__", "/"), false);
}

// The I/O-buffer form: the buffer pair of the register group, its receive or transmit half.
std::vector<std::string> l_io_buffer_form(const std::string& blc, bool rx)
{
    // The patterns are static so that they are compiled once; the check runs this form for every
    // buffer of a bank.
    static const std::regex group("ioereg_top_(\\d)");
    static const std::regex wrapper("gpio_wrapper_(\\d)");
    // Here the triple underscore goes first and leaves no trace on the group, as the buffer's name
    // has none. "x1__u1_0__x0__ioereg_top_3___gpio_wrapper_1" ends up as x1, u1_2, x0,
    // xiobuf_x2_3, xrx_x2 for the receive half.
    std::string text = l_replace_all(l_replace_all(l_lower(blc), "___", "/"), "__", "/");
    text = l_replace_all(text, "u1_0", "u1_2");
    text = std::regex_replace(text, group, "xiobuf_x2_$1");
    // The wrapper number is dropped, so both wrappers of a register group lead to the same buffer
    // pair.
    text = std::regex_replace(text, wrapper, rx ? "xrx_x2" : "xtx_x2");
    return l_split(text, true);
}

// The node at the pieces below a node (empty pieces pass over nothing); INVALID when missing.
int l_walk(const DBCM_TREE& tree, int node, const std::vector<std::string>& pieces)
{
    // With no pieces, or only empty ones, the result is the starting node itself. The first level
    // that is not found ends the walk.
    for (const std::string& piece : pieces) {
        if (piece.empty())
            continue;
        // A null symbol means that the text is no symbol of the configuration model, so no node
        // can carry it and the tree need not be asked.
        const ZSYM symbol = ZSYM::get(ZSYM_NS_CONFIG_MODEL, piece.c_str());
        node = symbol.is_null() ? DBCM_TREE::INVALID : tree.get_child(node, symbol);
        if (node == DBCM_TREE::INVALID)
            return DBCM_TREE::INVALID;
    }
    return node;
}

std::vector<std::string> l_drop(std::vector<std::string> pieces, size_t n)
{
    // Dropping more pieces than there are leaves an empty list; the comparison keeps the unsigned
    // subtraction from wrapping around.
    pieces.resize(pieces.size() > n ? pieces.size() - n : 0);
    return pieces;
}

// Rebuilds the looked-up path for the error text, so that a failure shows both the site name and
// the form it was translated to.
std::string l_join(const std::vector<std::string>& pieces)
{
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i)
        text += (i == 0 ? "" : "/") + pieces[i];
    return text;
}

// Every site of a bank, looked up below the bank's node the way the configuration code looks its
// kind up; the first that resolves to no node, "" when all do.
std::string l_unresolved_site(const DBCM_TREE& tree, int bank)
{
    const auto expect = [&](const std::string& blc, const std::vector<std::string>& pieces) -> std::string {
        return l_walk(tree, bank, pieces) == DBCM_TREE::INVALID ? blc + " (as " + l_join(pieces) + ")" : "";
    };
    std::string missing;
    // Once a site has failed, later calls do nothing, so the first failure is the one reported.
    const auto check = [&](const std::string& blc, const std::vector<std::string>& pieces) {
        if (missing.empty())
            missing = expect(blc, pieces);
    };
    check(tb_io96_blc::fabric_pll(), l_split_form(tb_io96_blc::fabric_pll()));
    check(tb_io96_blc::iossm(), l_split_form(tb_io96_blc::iossm()));
    for (bool top : {false, true}) {
        for (const std::string& blc : {tb_io96_blc::tile_ctrl(top), tb_io96_blc::cpa(top), tb_io96_blc::iopll(top),
                                       tb_io96_blc::refclk(top)})
            check(blc, l_split_form(blc));
        // A PHY clock's block is its tile's x5/u4_2, whatever its own last level.
        std::vector<std::string> phyclk = l_drop(l_split(l_lower(tb_io96_blc::phyclk(top)), false), 1);
        // For the top tile the split gives x0, tbio96_core_inst, tbio48tile_top and the undivided
        // x5__u4_2. Dropping the last piece and adding x5 and u4_2 reaches the block.
        phyclk.insert(phyclk.end(), {"x5", "u4_2"});
        check(tb_io96_blc::phyclk(top), phyclk);
        for (unsigned lane = 1; lane <= 4; ++lane) {
            check(tb_io96_blc::lane(top, lane), l_split_form(tb_io96_blc::lane(top, lane)));
            for (unsigned n = 0; n < 6; ++n)
                check(tb_io96_blc::serdes(top, lane, n), l_split_form(tb_io96_blc::serdes(top, lane, n)));
            for (unsigned group = 0; group < 6; ++group)
                for (unsigned wrapper = 0; wrapper < 2; ++wrapper) {
                    const std::string buffer = tb_io96_blc::io_buffer(top, lane, group, wrapper);
                    // A buffer site stands for both halves of the pair, so the receive and the
                    // transmit block must each exist.
                    check(buffer, l_io_buffer_form(buffer, true));
                    check(buffer, l_io_buffer_form(buffer, false));
                    for (const char* leaf : {"PAD", "IPATH/DDIO_IN_FR", "OPATH/DDIO_OUT_FR", "OEPATH/FF"}) {
                        const std::string blc = tb_io96_blc::gpio_register(top, lane, group, wrapper, leaf);
                        // The leaf names something inside the register that has no node, so its
                        // levels are cut off: one for "PAD", two for "OPATH/DDIO_OUT_FR". Either
                        // way the lookup ends at gpio_reg.
                        check(blc, l_drop(l_gpio_form(blc), l_split(leaf, false).size()));
                    }
                }
        }
    }
    // Covers all 10 x 12 x 9 x 2 = 2160 UFI sites, with two lookups for each.
    for (unsigned c = 0; c < 10; ++c)
        for (unsigned n = 0; n < 12; ++n)
            for (unsigned d = 0; d < 9; ++d)
                for (unsigned w = 0; w < 2; ++w) {
                    const std::string blc = tb_io96_blc::ufi(c, n, d, w);
                    // The site name ends in the write cell. Removing that level leaves the 2-bit
                    // group, from which the write cell and the read cell of the same number are
                    // both looked up.
                    const std::vector<std::string> group = l_drop(l_split_form(blc), 1);
                    for (const char* side : {"xufi_write_", "xufi_read_"}) {
                        std::vector<std::string> cell = group;
                        cell.push_back(side + std::to_string(w));
                        check(blc, cell);
                    }
                }
    return missing;
}

size_t l_branch_size(const DBCM_TREE& tree, int node)
{
    // The node itself is not counted, so the result for a complete bank equals the number of
    // entries of the flattened tree.
    size_t size = 0;
    for (int child : tree.get_children(node))
        size += 1 + l_branch_size(tree, child);
    return size;
}

// The core-clock pins a bank's physical implementation declares with core_clock_pins (the
// feedback outputs it declares already).
void l_add_core_clock_impl_ports(implementation& impl)
{
    // Kept apart from the port list because these inputs are declared only when the parameter asks
    // for core-clock pins.
    impl.ports.push_back({port_direction::input, DB_IPORT_CPA_CORE_CLK, 1});
    impl.ports.push_back({port_direction::input, DB_IPORT_TILE_CTRL_CORE_CLK, 1});
}

} // namespace

namespace tb_io96_blc {

// Lanes count from 1, matching x1 to x4 in the tree; the serializers, register groups and wrappers
// below them count from 0.
std::string lane(bool top, unsigned lane)
{
    l_check_range(lane, 1, 4, "lane");
    return l_tile(top) + "/X" + std::to_string(lane) + "__U1_0__X0";
}

// Only the SERDES number is tested here; lane() tests the lane number. Lane 2 of the bottom tile
// with number 5 ends in "X2__U1_0__X0__IOSERDESDPA_5".
std::string serdes(bool top, unsigned lane_number, unsigned serdes)
{
    l_check_range(serdes, 0, 5, "SERDES");
    return lane(top, lane_number) + "__IOSERDESDPA_" + std::to_string(serdes);
}

// The tile controller is the x5 block itself; the CPA, PLL, PHY clock and reference clock
// functions extend this same name by their own sub-block.
std::string tile_ctrl(bool top) { return l_tile(top) + "/X5"; }

std::string cpa(bool top) { return l_tile(top) + "/X5__U1_0__X0"; }

std::string iopll(bool top) { return l_tile(top) + "/X5__U4_3__X0"; }

// There is one fabric PLL wrapper per bank, outside the two tiles, hence no tile argument.
std::string fabric_pll() { return "X0/TBIO96_CORE_INST/TBFBRPLLWRAP_TOP_INST"; }

std::string iossm() { return "X0/TBIO96_CORE_INST/IOSSM_INST"; }

// The split form would find this block too, but l_unresolved_site resolves it by replacing the
// last level with fixed names.
std::string phyclk(bool top) { return l_tile(top) + "/X5__U4_2"; }

std::string refclk(bool top) { return l_tile(top) + "/X5__U4_1__X0"; }

// The three underscores before GPIO_WRAPPER are the register group's own trailing one followed by
// the level separator. Both lookup forms depend on that exact spelling.
std::string io_buffer(bool top, unsigned lane_number, unsigned group, unsigned wrapper)
{
    l_check_range(group, 0, 5, "I/O register group");
    l_check_range(wrapper, 0, 1, "GPIO wrapper");
    return lane(top, lane_number) + "__IOEREG_TOP_" + std::to_string(group) + "___GPIO_WRAPPER_" +
           std::to_string(wrapper);
}

// The leaf is attached with "/" and is not validated, so a caller may pass several levels.
std::string gpio_register(bool top, unsigned lane_number, unsigned group, unsigned wrapper, const std::string& leaf)
{
    return io_buffer(top, lane_number, group, wrapper) + "__GPIO_REG/" + leaf;
}

// The 18-bit group, 2-bit group and cell are joined by "__" while the interface block is set off
// by "/". The last number selects the write cell, and the read cell of the same number is found
// from it.
std::string ufi(unsigned block, unsigned group18, unsigned group2, unsigned side)
{
    l_check_range(block, 0, 9, "UFI interface block");
    l_check_range(group18, 0, 11, "UFI 18-bit group");
    l_check_range(group2, 0, 8, "UFI 2-bit group");
    l_check_range(side, 0, 1, "UFI write side");
    return "X0/TBIO96CORE_INTF_FS_INST/INTF_LAB4_" + std::to_string(block) + "/XUFI_18BITS_" +
           std::to_string(group18) + "__XUFI_2BITS_" + std::to_string(group2) + "__XUFI_WRITE_" +
           std::to_string(side);
}

} // namespace tb_io96_blc

// Parameters of the whole device are tested before anything is built; those that refer to blocks
// or ports are tested where they are used. m_instances is complete before the first pin is made
// and does not grow afterwards, so iterators and references into it stay valid through the later
// steps.
tb_io96_device::tb_io96_device(const tb_io96_params& params)
    : m_params(params), m_config_model(std::make_unique<DBCM_DEVICE>(l_bcm(k_die_type)))
{
    const tb_io96_params& p = m_params;
    if (p.family != 28 && p.family != 29)
        l_refuse("family " + std::to_string(p.family) + " is not a TB family (28 or 29)");
    if (p.device <= 0 || p.base_device < 0)
        l_refuse("device " + std::to_string(p.device) + " with base device " + std::to_string(p.base_device));
    // The limits keep all coordinates small: the last bank of a row lies at x = 10 + 10 * 99 =
    // 1000, the last CIOPIO block at x = 10 + 10 * (100 + 99) = 2000, and the highest y is 10 + 20
    // * 100 = 2010. All fit the 16-bit fields.
    if (p.rows > 100 || p.banks_per_row > 100 || p.esram_blocks > 100 || p.ciopio_blocks > 100)
        l_refuse("at most 100 rows, banks per row, eSRAM and CIOPIO blocks");
    // Called for its refusal alone, so that a bad default type is reported even when every bank
    // has a type of its own or there are no banks.
    l_bank_type(p.bank_type);
    for (const auto& [bank, type] : p.bank_types) {
        l_bank_type(type);
        unsigned row = 0, index = 0;
        char tail = 0;
        // The extra %c catches trailing text: "pio_1_2x" converts three items instead of two.
        // Comparing with the regenerated name catches forms such as "pio_01_2", which would
        // otherwise pass as row 1, bank 2 and then not match any instance.
        if (std::sscanf(bank.c_str(), "pio_%u_%u%c", &row, &index, &tail) != 2 || row >= p.rows ||
            index >= p.banks_per_row || bank != l_bank_name(row, index))
            l_refuse("a block type for \"" + bank + "\", which is no bank of the device");
    }
    for (const std::string& bank : p.zippers) {
        unsigned row = 0, index = 0;
        char tail = 0;
        if (std::sscanf(bank.c_str(), "pio_%u_%u%c", &row, &index, &tail) != 2 || row >= p.rows ||
            index >= p.banks_per_row || bank != l_bank_name(row, index))
            l_refuse("a zipper \"" + bank + "\", which is no bank of the device");
        // Bank 0 of a row must be excluded because the route below takes the instance just before
        // the zipper as its left neighbour.
        if (index == 0)
            l_refuse("a zipper \"" + bank + "\", which has no bank on its left to zip into");
    }

    facts.family = p.family;
    facts.base_family = k_base_family;
    facts.device = p.device;
    facts.base_device = p.base_device;
    // A part of 0 means unset and is derived from the family: 7128 for family 28, 7129 for family
    // 29.
    facts.part = p.part != 0 ? p.part : 7100 + p.family;
    facts.traits = p.traits;
    if (p.io96_tiles)
        facts.tiles.insert(1);

    // Every bank has the same PHY-clock pins: its output and its two IO48 inputs; the banks above
    // the MPFE also pins of their feedback outputs.
    implementation bank_ports{.ports = {{port_direction::output, DB_OPORT_IO96_PHYCLK_OUT, 1},
                                        {port_direction::input, DB_IPORT_IO48_PHYCLK_FROM_LEFT, 1},
                                        {port_direction::input, DB_IPORT_IO48_PHYCLK_FROM_RIGHT, 1},
                                        {port_direction::output, DB_OPORT_CPA_FEEDBACK_CLK, 1},
                                        {port_direction::output, DB_OPORT_TILE_CTRL_FEEDBACK_CLK, 1}}};
    if (p.core_clock_pins)
        l_add_core_clock_impl_ports(bank_ports);
    // With no banks there is nothing to use the implementation, so none is added. All banks share
    // one, which is why it declares the feedback outputs even for banks that get no such pins.
    const int bank_implementation = p.rows * p.banks_per_row == 0 ? -1 : add_implementation(std::move(bank_ports));

    // Creates one instance in every place that must agree on it: the place block, the
    // configuration node, the block's location, the coordinates and, for a bank, the device
    // database. The entry goes into m_instances last, when its gid and node are known.
    const auto add = [&](tb_io96_kind kind, const std::string& name, const block_type& type, unsigned row,
                         unsigned index, uint16_t x, uint16_t y) {
        tb_io96_instance inst;
        inst.kind = kind;
        inst.name = name;
        inst.type = type.type;
        inst.group = type.group;
        inst.row = row;
        inst.index = index;
        inst.x = x;
        inst.y = y;
        const DEV_ELEMENT_ENUM element = kind == tb_io96_kind::bank    ? tb_io96_core_element
                                         : kind == tb_io96_kind::esram ? tb_esram_element
                                                                       : tb_ciopio_element;
        inst.gid = add_block({.element = element, .name = name, .x = x, .y = y, .instance_name = name,
                              .implementation = kind == tb_io96_kind::bank ? bank_implementation : -1});
        inst.node = dbcm_add_block(*m_config_model, 0, inst.type, name);
        m_config_model->add_location(DBCM_LOCATION{inst.gid}, inst.node);
        m_config_model->set_instance_coords(l_bcm(name), U2B2_COORD{x, y});
        if (kind == tb_io96_kind::bank) {
            // Banks are added before other instances, so the vector's size is the bank's running
            // number. Each bank takes three ids, whole, left and right: the first has 0, 1, 2 and
            // the second 3, 4, 5.
            const int n = static_cast<int>(m_instances.size());
            inst.bank_id = 3 * n;
            inst.left_id = 3 * n + 1;
            inst.right_id = 3 * n + 2;
            facts.io_banks.push_back({.uid = name, .id = inst.bank_id, .left_id = inst.left_id, .right_id = inst.right_id});
            const path_tree& tree = l_bank_tree();
            // Translates entry numbers of the flattened tree to node ids of this bank. Parents
            // precede their children in that tree, so a parent's id is filled in before it is
            // needed; a negative parent means directly below the bank.
            std::vector<int> ids(tree.size());
            for (size_t i = 0; i < tree.size(); ++i)
                ids[i] = m_config_model->get_tree().add_node(tree.parent[i] < 0 ? inst.node : ids[size_t(tree.parent[i])],
                                                             tree.symbol[i], tree.symbol[i]);
        }
        m_instances.push_back(std::move(inst));
    };

    // Row-by-row order is relied on by the neighbour wiring, the bank ids and the check. Positions
    // step by 10 in x within a row and by 20 in y between rows, so bank 2 of row 1 lies at (30,
    // 30).
    for (unsigned s = 0; s < p.rows; ++s)
        for (unsigned b = 0; b < p.banks_per_row; ++b) {
            const std::string name = l_bank_name(s, b);
            const auto type = p.bank_types.find(name);
            add(tb_io96_kind::bank, name, l_bank_type(type != p.bank_types.end() ? type->second : p.bank_type), s, b,
                static_cast<uint16_t>(10 + 10 * b), static_cast<uint16_t>(10 + 20 * s));
        }
    // The remaining instances share the line after the last bank row: with 2 rows the banks lie at
    // y 10 and 30 and the others at 50. CIOPIO blocks continue in x where the eSRAM blocks end, so
    // positions do not collide.
    const uint16_t other_y = static_cast<uint16_t>(10 + 20 * p.rows);
    for (unsigned n = 0; n < p.esram_blocks; ++n)
        add(tb_io96_kind::esram, "esram_" + std::to_string(n), k_esram_type, 0, n, static_cast<uint16_t>(10 + 10 * n),
            other_y);
    for (unsigned n = 0; n < p.ciopio_blocks; ++n)
        add(tb_io96_kind::ciopio, "ciopio_" + std::to_string(n), k_ciopio_type, 0, n,
            static_cast<uint16_t>(10 + 10 * (p.esram_blocks + n)), other_y);

    // The PHY-clock pins of every bank first, so that each route can reach its neighbour's input.
    for (tb_io96_instance& inst : m_instances) {
        if (inst.kind != tb_io96_kind::bank)
            continue;
        inst.zipper = p.zippers.count(inst.name) != 0;
        inst.phyclk_out = add_port_re(inst.gid, port_direction::output, DB_OPORT_IO96_PHYCLK_OUT, 0,
                                      tb_phyclk_route_element);
        // This input is driven by the bank on the left when that bank is no zipper; the input from
        // the right is driven by a zipper on the right.
        inst.phyclk_from_left = add_port_re(inst.gid, port_direction::input, DB_IPORT_IO48_PHYCLK_FROM_LEFT, 0,
                                            DEV_ELEMENT_IO48_PHYCLK_INPUT);
        set_blc_port(inst.phyclk_from_left, "IO48_PHYCLK_FROM_LEFT");
        inst.phyclk_from_right = add_port_re(inst.gid, port_direction::input, DB_IPORT_IO48_PHYCLK_FROM_RIGHT, 0,
                                             DEV_ELEMENT_IO48_PHYCLK_INPUT);
        set_blc_port(inst.phyclk_from_right, "IO48_PHYCLK_FROM_RIGHT");
    }
    // The names depend on the device number alone and may not exist in a device with fewer rows or
    // banks, so the loop matches them against the instances that were made.
    const std::vector<std::string> mpfe_banks = tb_io96_mpfe_banks(p.device, p.base_device);
    for (tb_io96_instance& inst : m_instances) {
        if (inst.kind != tb_io96_kind::bank ||
            std::find(mpfe_banks.begin(), mpfe_banks.end(), inst.name) == mpfe_banks.end())
            continue;
        // One element is shared by all such banks and made for the first. It remains no_gid in a
        // device without them, and the check tests for exactly that.
        if (m_mpfe_element == no_gid)
            m_mpfe_element = add_wire(DEV_ELEMENT_MPFE, "mpfe");
        inst.cpa_feedback = add_port_re(inst.gid, port_direction::output, DB_OPORT_CPA_FEEDBACK_CLK, 0,
                                        DEV_ELEMENT_IO96_RE, inst.name + "|cpa_feedback");
        inst.tile_ctrl_feedback = add_port_re(inst.gid, port_direction::output, DB_OPORT_TILE_CTRL_FEEDBACK_CLK, 0,
                                              DEV_ELEMENT_IO96_RE, inst.name + "|tile_ctrl_feedback");
    }
    // Wires each bank's route to a neighbour. With three banks where pio_0_2 is a zipper, pio_0_0
    // drives the left input of pio_0_1, pio_0_1 drives the left input of pio_0_2, and pio_0_2
    // turns back to the right input of pio_0_1. The last bank of a row ends without a target
    // unless it is a zipper.
    for (size_t i = 0; i < m_instances.size(); ++i) {
        const tb_io96_instance& inst = m_instances[i];
        if (inst.kind != tb_io96_kind::bank)
            continue;
        const uint32_t route_1 = add_wire(tb_phyclk_route_element, inst.name + "|phyclk_route_1");
        const uint32_t tap = add_wire(DEV_ELEMENT_ROUTE_SIDE_TAP, inst.name + "|phyclk_tap");
        const uint32_t route_2 = add_wire(tb_phyclk_route_element, inst.name + "|phyclk_route_2");
        connect(inst.phyclk_out, route_1);
        // The tap has to be connected before the second route element: the check reads the first
        // fanout as the tap and the second as the continuing route.
        connect(route_1, tap);
        connect(route_1, route_2);
        // Banks are made row by row, so the neighbours of a bank are the instances next to it.
        if (inst.zipper)
            connect(route_2, m_instances[i - 1].phyclk_from_right);
        else if (inst.index + 1 < p.banks_per_row)
            connect(route_2, m_instances[i + 1].phyclk_from_left);
    }

    for (const auto& [bank, voltage] : p.vccio_voltages) {
        const auto it = std::find_if(m_instances.begin(), m_instances.end(), [&](const tb_io96_instance& i) {
            return i.kind == tb_io96_kind::bank && i.name == bank;
        });
        if (it == m_instances.end())
            l_refuse("a VCCIO supply for \"" + bank + "\", which is no bank of the device");
        // The supply belongs to the bank as a whole and is filed under its own id and both halves,
        // so a lookup by any of the three finds it.
        for (int id : {it->bank_id, it->left_id, it->right_id})
            facts.vccio_voltages[id] = voltage;
    }

    // The UFI routes: a UFI block and a core-interface block with a chain of routing elements
    // between their data ports, as the fitter's routing graph has them.
    if (!p.ufi_routes.empty()) {
        const int ufi_impl = add_implementation(
            {1, {{port_direction::input, 14561, 1}, {port_direction::output, 4207, 1}}});
        const int intf_impl = add_implementation(
            {1, {{port_direction::input, 30500, 1}, {port_direction::output, 30501, 1}}});
        for (const tb_ufi_route& r : p.ufi_routes) {
            const auto bank = std::find_if(m_instances.begin(), m_instances.end(), [&](const tb_io96_instance& i) {
                return i.kind == tb_io96_kind::bank && i.name == r.bank;
            });
            if (bank == m_instances.end())
                l_refuse("a UFI route \"" + r.name + "\" in \"" + r.bank + "\", which is no bank of the device");
            // Two block names are needed per route, the name and the name with "_if". m_ufi_blocks
            // is tested too because place_atom looks names up there first.
            if (r.name.empty() || find_block(r.name) != nullptr || find_block(r.name + "_if") != nullptr ||
                m_ufi_blocks.count(r.name) != 0)
                l_refuse("a UFI route named \"" + r.name + "\", which is empty or names a block already");
            if (r.hops < 1 || r.hops > 20)
                l_refuse("a UFI route \"" + r.name + "\" of " + std::to_string(r.hops) + " hops (1 to 20)");
            const uint32_t ufi = add_block({.element = DEV_ELEMENT_IO96, .name = r.name, .implementation = ufi_impl});
            const uint32_t intf =
                add_block({.element = DEV_ELEMENT_IO96, .name = r.name + "_if", .implementation = intf_impl});
            // The chain is built outwards from the UFI pin, whichever way the signal runs.
            uint32_t at = r.from_data_out
                              ? add_port_re(ufi, port_direction::output, 4207, 0, DEV_ELEMENT_IO96_RE)
                              : add_port_re(ufi, port_direction::input, 14561, 0, DEV_ELEMENT_IO96_RE);
            const uint32_t end =
                r.from_data_out
                    ? add_port_re(intf, port_direction::input, 30500, 0, DEV_ELEMENT_IO96CORE_INTF_FS_RE)
                    : add_port_re(intf, port_direction::output, 30501, 0, DEV_ELEMENT_IO96CORE_INTF_FS_RE);
            set_blc_port(end, r.port);
            // A route of 3 hops makes two wires and three edges, so with its two end pins it has 4
            // routing elements, the hops + 1 that the check counts.
            for (unsigned hop = 1; hop <= r.hops; ++hop) {
                const uint32_t next = hop == r.hops ? end : add_wire(DEV_ELEMENT_IO96_RE);
                // For a data input the walk goes against the signal, so the edge is made from the
                // new element back to the previous one and the interface block ends up as the
                // driver.
                if (r.from_data_out)
                    connect(at, next);
                else
                    connect(next, at);
                at = next;
            }
            // Remembers the placement group and gid so that place_atom can find the block by its
            // route name.
            m_ufi_blocks[r.name] = {bank->group, ufi};
        }
    }

    // The PLL sites and the tile blocks that hold them.
    if (!p.pll_sites.empty()) {
        // A tile block is made when the first site in it is met and reused by later sites of the
        // same tile; a bank without PLL sites has no tile blocks. The counter feeds the check's
        // block total.
        std::map<std::string, uint32_t> tiles;
        for (const tb_pll_site& site : p.pll_sites) {
            const auto bank = std::find_if(m_instances.begin(), m_instances.end(), [&](const tb_io96_instance& i) {
                return i.kind == tb_io96_kind::bank && i.name == site.bank;
            });
            if (bank == m_instances.end())
                l_refuse("a PLL site \"" + site.name + "\" in \"" + site.bank + "\", which is no bank of the device");
            if (site.name.empty() || find_block(site.name) != nullptr || m_ufi_blocks.count(site.name) != 0)
                l_refuse("a PLL site named \"" + site.name + "\", which is empty or names a block already");
            const std::string tile_instance = site.top ? "TBIO48TILE_TOP" : "TBIO48TILE_BOT";
            const std::string tile_name = site.bank + "|" + tile_instance;
            auto tile = tiles.find(tile_name);
            if (tile == tiles.end()) {
                tile = tiles.emplace(tile_name, add_block({.element = DEV_ELEMENT_IO48_TILE, .name = tile_name,
                                                           .parent = bank->gid, .x = bank->x, .y = bank->y,
                                                           .instance_name = tile_instance}))
                           .first;
                ++m_tile_blocks;
            }
            implementation impl{site.implementation, {}};
            // The pins themselves are added further down, but the implementation has to declare
            // their ports now, so the clock inputs are searched here for those of this site.
            for (const tb_clock_input& c : p.clock_inputs)
                if (c.site == site.name)
                    impl.ports.push_back({c.output ? port_direction::output : port_direction::input, c.port, 1});
            const uint32_t gid = add_block({.element = site.element, .name = site.name, .parent = tile->second,
                                            .x = bank->x, .y = bank->y, .instance_name = "XIOPLL",
                                            .implementation = add_implementation(std::move(impl))});
            m_ufi_blocks[site.name] = {bank->group, gid};
            // An atom on the site belongs to the bank's configuration.
            m_config_model->add_location(DBCM_LOCATION{gid}, bank->node);
        }
    }
    // Top-level ports, then the routed networks over the die as built.
    if (!p.top_level_ports.empty()) {
        // This step comes before the clock inputs, register sites and routed nets because those
        // look up the ports by the name "<bank>|<port>".
        const int port_impl = add_implementation(
            {1, {{port_direction::input, 30502, 1}, {port_direction::output, 30503, 1}}});
        for (const tb_top_level_port& t : p.top_level_ports) {
            const auto bank = std::find_if(m_instances.begin(), m_instances.end(), [&](const tb_io96_instance& i) {
                return i.kind == tb_io96_kind::bank && i.name == t.bank;
            });
            const std::string name = t.bank + "|" + t.name;
            if (bank == m_instances.end())
                l_refuse("a top-level port \"" + t.name + "\" of \"" + t.bank + "\", which is no bank of the device");
            if (t.name.empty() || find_block(name) != nullptr || find_re(name) != nullptr)
                l_refuse("a top-level port named \"" + name + "\", which is empty or taken");
            const uint32_t block = add_block(
                {.element = DEV_ELEMENT_IO96, .name = name, .x = bank->x, .y = bank->y, .implementation = port_impl});
            const uint32_t pin = t.from_core ? add_port_re(block, port_direction::output, 30503, 0, DEV_ELEMENT_IO96_RE, name)
                                             : add_port_re(block, port_direction::input, 30502, 0, DEV_ELEMENT_IO96_RE, name);
            set_blc_port(pin, t.name);
            set_top_level_port(pin);
        }
    }
    // The clock inputs: site pin <- multiplexer element <- top-level port pin.
    if (!p.clock_inputs.empty()) {
        const int mux_impl = add_implementation({1, {{port_direction::output, 30501, 1}}});
        for (const tb_clock_input& c : p.clock_inputs) {
            const auto site = m_ufi_blocks.find(c.site);
            const block* site_block = site != m_ufi_blocks.end() ? find_block(site->second.second) : nullptr;
            // m_ufi_blocks also holds the UFI route blocks. They have no parent, while a PLL site
            // lies in a tile, so the parent test separates the two.
            if (site_block == nullptr || site_block->parent == no_gid)
                l_refuse("a clock input of \"" + c.site + "\", which is no PLL site");
            if (c.output) {
                // An output pin drives its port directly, so a multiplexer name on it is refused
                // rather than ignored.
                if (!c.mux.empty())
                    l_refuse("an output pin of \"" + c.site + "\" behind a multiplexer");
                const uint32_t pin = add_port_re(site_block->gid, port_direction::output, c.port, 0, DEV_ELEMENT_IO96_RE,
                                                 c.site + "|out" + std::to_string(c.port));
                // An empty source leaves the pin in place without an edge, for outputs here and
                // for inputs below.
                if (!c.source.empty()) {
                    // The first parent is the tile and the second the bank, whose name starts the
                    // port's name.
                    const std::string bank = find_block(find_block(site_block->parent)->parent)->name;
                    const routing_element* top = find_re(bank + "|" + c.source);
                    if (top == nullptr)
                        l_refuse("an output pin driving \"" + c.source + "\", which is no top-level port of \"" + bank + "\"");
                    connect(pin, top->gid);
                }
                continue;
            }
            const uint32_t pin = add_port_re(site_block->gid, port_direction::input, c.port, 0, DEV_ELEMENT_IO96_RE,
                                             c.site + "|clk" + std::to_string(c.port));
            // The element the source will drive: the site's pin, or the multiplexer's element when
            // there is one in between.
            uint32_t into = pin;
            if (!c.mux.empty()) {
                const std::string mux_name = c.site + "|mux" + std::to_string(c.port);
                const uint32_t mux = add_block({.element = DEV_ELEMENT_IO96, .name = mux_name, .x = site_block->x,
                                                .y = site_block->y, .implementation = mux_impl});
                // The multiplexer is modelled by its output alone. The source connects straight to
                // that element, which carries the multiplexer's block-level port name, so a walk
                // back from the pin meets it on the way.
                into = add_port_re(mux, port_direction::output, 30501, 0, DEV_ELEMENT_IO96CORE_INTF_FS_RE, mux_name);
                set_blc_port(into, c.mux);
                connect(into, pin);
                // Each multiplexer adds one block and one routing element that the parameter lists
                // do not count by themselves.
                ++m_clock_muxes;
            }
            if (!c.source.empty()) {
                const std::string bank = site_block->parent != no_gid ? find_block(find_block(site_block->parent)->parent)->name : "";
                const routing_element* top = find_re(bank + "|" + c.source);
                if (top == nullptr)
                    l_refuse("a clock input driven by \"" + c.source + "\", which is no top-level port of \"" + bank + "\"");
                connect(top->gid, into);
            }
        }
    }
    // The GPIO register sites: pins wired to the bank's top-level ports.
    int mux_impl = -1;
    // Made on first use, so a device whose register sites have no clock multiplexer gets no unused
    // implementation; -1 marks that it is not made yet.
    const auto mux_implementation = [&] {
        if (mux_impl < 0)
            mux_impl = add_implementation({1, {{port_direction::output, 30501, 1}}});
        return mux_impl;
    };
    for (const tb_register_site& site : p.register_sites) {
        const auto bank = std::find_if(m_instances.begin(), m_instances.end(), [&](const tb_io96_instance& i) {
            return i.kind == tb_io96_kind::bank && i.name == site.bank;
        });
        if (bank == m_instances.end())
            l_refuse("a register site \"" + site.name + "\" in \"" + site.bank + "\", which is no bank of the device");
        if (site.name.empty() || find_block(site.name) != nullptr || m_ufi_blocks.count(site.name) != 0)
            l_refuse("a register site named \"" + site.name + "\", which is empty or names a block already");
        // Every site gets an implementation of its own, built from its port lists, because the
        // ports differ from site to site.
        implementation impl{1, {}};
        for (const auto& [port, top] : site.inputs)
            impl.ports.push_back({port_direction::input, port, 1});
        for (const auto& [port, top] : site.outputs)
            impl.ports.push_back({port_direction::output, port, 1});
        const uint32_t gid = add_block({.element = DEV_ELEMENT_IO96, .name = site.name,
                                        .x = bank->x, .y = bank->y, .implementation = add_implementation(std::move(impl))});
        m_ufi_blocks[site.name] = {bank->group, gid};
        // Makes an atom on the site lead to the bank's node, as the PLL sites do. The block is not
        // a child of the bank, whose child blocks may only be tiles.
        m_config_model->add_location(DBCM_LOCATION{gid}, bank->node);
        const auto top_pin = [&](const std::string& port) {
            const routing_element* top = find_re(site.bank + "|" + port);
            if (top == nullptr)
                l_refuse("a register site wired to \"" + port + "\", which is no top-level port of \"" + site.bank + "\"");
            return top->gid;
        };
        for (const auto& [port, top] : site.inputs) {
            const uint32_t pin = add_port_re(gid, port_direction::input, port, 0, DEV_ELEMENT_IO96_RE,
                                             site.name + "|in" + std::to_string(port));
            uint32_t into = pin;
            // The multiplexer name applies to the register clock alone; other inputs are driven
            // straight from their port.
            if (port == DB_IPORT_REG_CLK && !site.clock_mux.empty()) {
                const std::string mux_name = site.name + "|mux" + std::to_string(port);
                const uint32_t mux = add_block({.element = DEV_ELEMENT_IO96, .name = mux_name, .x = bank->x,
                                                .y = bank->y, .implementation = mux_implementation()});
                into = add_port_re(mux, port_direction::output, 30501, 0, DEV_ELEMENT_IO96CORE_INTF_FS_RE, mux_name);
                set_blc_port(into, site.clock_mux);
                connect(into, pin);
                ++m_clock_muxes;
            }
            if (!top.empty())
                connect(top_pin(top), into);
        }
        for (const auto& [port, top] : site.outputs) {
            const uint32_t pin = add_port_re(gid, port_direction::output, port, 0, DEV_ELEMENT_IO96_RE,
                                             site.name + "|out" + std::to_string(port));
            if (!top.empty())
                connect(pin, top_pin(top));
        }
    }
    // Has to come after the top-level ports, so that a name clash with one is noticed, and before
    // the routed nets, so that a net can name these pins.
    if (p.core_clock_pins)
        add_core_clock_pins();
    std::map<std::string, sim::routed_network_builder> networks;
    for (const tb_routed_net& net : p.routed_nets) {
        if (std::none_of(m_instances.begin(), m_instances.end(),
                         [&](const tb_io96_instance& i) { return i.kind == tb_io96_kind::bank && i.name == net.bank; }))
            l_refuse("a routed net of \"" + net.bank + "\", which is no bank of the device");
        const routing_element* driver = find_re(net.driver);
        if (driver == nullptr)
            l_refuse("a routed net driven by \"" + net.driver + "\", which is no routing element");
        const uint32_t driver_gid = driver->gid;
        auto [entry, fresh] = networks.try_emplace(net.bank);
        // The first net of a bank creates node 0, the root without a routing element. Drivers of
        // later nets of the same bank join below it.
        if (fresh)
            entry->second.add_node(no_gid, -1);
        const int driver_node = entry->second.add_node(driver_gid, 0);
        for (const std::string& load_name : net.loads) {
            const routing_element* load = find_re(load_name);
            if (load == nullptr)
                l_refuse("a routed net load \"" + load_name + "\", which is no routing element");
            const uint32_t load_gid = load->gid;
            if (std::find(driver->fanout.begin(), driver->fanout.end(), load_gid) == driver->fanout.end())
                connect(driver_gid, load_gid);
            // Looked up again after connect, so that the next load's test sees the current fanout.
            driver = find_re(driver_gid);
            // The check requires graph 1 on each edge from a driver to its load, including edges
            // that a route had made before.
            set_edge_graph(driver_gid, load_gid, 1);
            entry->second.add_node(load_gid, driver_node);
        }
    }
    // Done after the loop because nets of one bank need not be next to each other in the list.
    for (const auto& [bank, builder] : networks)
        routed_networks[bank] = builder.network();

    for (const tb_rpi_port& r : p.rpi_ports) {
        const auto bank = std::find_if(m_instances.begin(), m_instances.end(), [&](const tb_io96_instance& i) {
            return i.kind == tb_io96_kind::bank && i.name == r.bank;
        });
        if (bank == m_instances.end() || r.name.empty())
            l_refuse("an inversion port \"" + r.name + "\" of \"" + r.bank + "\", which is no bank of the device");
        m_config_model->get_tree().add_port(bank->node, ZSYM::use(1, r.name), true);
    }
    // These elements are optional and come last, so a device without them has the same gids as
    // before this step.
    if (p.mpfe_elements)
        add_mpfe_elements();

    std::string why;
    // The parameters were accepted to get here, so a failure means that the constructor and the
    // check no longer agree, for instance after a change to just one of them.
    if (!check_tb_io96_device(*this, &why))
        throw std::logic_error("TB IO96 device fails its integrity check: " + why);
}

// In every bank a top-level pin DFT_C2P drives a UFI, and the UFI drives a core-to-DB element. In
// a bank above the MPFE that pin is itself driven by a multiplexer pin through two routes and a
// backtrace element, which also feeds the hub shared by those banks.
void tb_io96_device::add_mpfe_elements()
{
    const std::vector<std::string> above = tb_io96_mpfe_banks(m_params.device, m_params.base_device);
    const int ufi_impl = add_implementation(
        {1, {{port_direction::input, DB_IPORT_UFI_DATA_IN, 1}, {port_direction::output, DB_OPORT_UFI_DATA_OUT, 1}}});
    const int top_impl = add_implementation({1, {{port_direction::output, 30503, 1}}});
    const int intf_impl = add_implementation({1, {{port_direction::input, 30500, 1}}});
    // Makes a port block and its output pin under one name; the text is the block-level port name,
    // which is the same in each bank.
    const auto top_pin = [&](const tb_io96_instance& bank, const std::string& name, const std::string& text) {
        const uint32_t block =
            add_block({.element = DEV_ELEMENT_IO96, .name = name, .x = bank.x, .y = bank.y, .implementation = top_impl});
        const uint32_t pin = add_port_re(block, port_direction::output, 30503, 0, DEV_ELEMENT_IO96_RE, name);
        set_blc_port(pin, text);
        set_top_level_port(pin);
        return pin;
    };
    for (const tb_io96_instance& bank : m_instances) {
        if (bank.kind != tb_io96_kind::bank)
            continue;
        tb_mpfe_elements e;
        const std::string ufi_name = bank.name + "|dft_ufi";
        e.ufi = add_block({.element = DEV_ELEMENT_IO96, .name = ufi_name, .x = bank.x, .y = bank.y,
                           .implementation = ufi_impl});
        e.ufi_in = add_port_re(e.ufi, port_direction::input, DB_IPORT_UFI_DATA_IN, 0, DEV_ELEMENT_UFI_IN_RE,
                               ufi_name + "|in");
        e.ufi_out = add_port_re(e.ufi, port_direction::output, DB_OPORT_UFI_DATA_OUT, 0, DEV_ELEMENT_UFI_OUT_RE,
                                ufi_name + "|out");
        e.dft_c2p = top_pin(bank, bank.name + "|dft_c2p", "DFT_C2P");
        const std::string core2db_name = bank.name + "|dft_core2db";
        const uint32_t intf = add_block({.element = DEV_ELEMENT_IO96, .name = core2db_name, .x = bank.x,
                                         .y = bank.y, .implementation = intf_impl});
        e.core2db = add_port_re(intf, port_direction::input, 30500, 0, DEV_ELEMENT_IO96CORE_INTF_FS_RE, core2db_name);
        set_blc_port(e.core2db, "ufi_dft_core2db_0");
        connect(e.dft_c2p, e.ufi_in);
        connect(e.ufi_out, e.core2db);
        // The inversion port sits at the start of the chain: dft_c2p for an ordinary bank,
        // mpfe_mux for one above the MPFE. The check requires that a bank has it on just one of
        // the two.
        if (std::find(above.begin(), above.end(), bank.name) == above.end()) {
            m_config_model->get_tree().add_port(bank.node, ZSYM::use(1, "dft_c2p"), true);
        } else {
            if (m_mpfe_hub == no_gid)
                m_mpfe_hub = add_wire(DEV_ELEMENT_MPFE_HUB, "mpfe_hub");
            e.mux = top_pin(bank, bank.name + "|mpfe_mux", "MPFE_MUX");
            e.route_1 = add_wire(DEV_ELEMENT_IO96_RE, bank.name + "|mpfe_route_1");
            e.route_2 = add_wire(DEV_ELEMENT_IO96_RE, bank.name + "|mpfe_route_2");
            e.backtrace = add_wire(DEV_ELEMENT_MPFE, bank.name + "|mpfe_backtrace");
            connect(e.mux, e.route_1);
            connect(e.route_1, e.route_2);
            connect(e.route_2, e.backtrace);
            // The DFT pin goes first and the hub second, since the check compares the fanout as an
            // ordered list.
            connect(e.backtrace, e.dft_c2p);
            connect(e.backtrace, m_mpfe_hub);
            m_config_model->get_tree().add_port(bank.node, ZSYM::use(1, "mpfe_mux"), true);
        }
        m_mpfe_elements[bank.name] = e;
    }
}

void tb_io96_device::register_mpfe_tracer() const
{
    // Ties the configuration ports dft_c2p and mpfe_mux to their routing elements for the tracer.
    // e.mux is set just for banks above the MPFE, so other banks are passed over; without the
    // elements the map is empty and nothing is registered.
    for (const auto& [name, e] : m_mpfe_elements) {
        if (e.mux == no_gid)
            continue;
        const int node = instance(name).node;
        re_tracer_set_port_re(m_config_model->get_port_handle(node, ZSYM::use(1, "dft_c2p")), e.dft_c2p);
        re_tracer_set_port_re(m_config_model->get_port_handle(node, ZSYM::use(1, "mpfe_mux")), e.mux);
    }
}

// This and the next count are tallied while building, because they cannot be read off the
// parameter lists directly.
size_t tb_io96_device::tile_blocks() const { return m_tile_blocks; }
size_t tb_io96_device::clock_muxes() const { return m_clock_muxes; }

// Throws std::out_of_range for an unknown name instead of returning a marker, so callers use the
// result without a test.
const tb_io96_instance& tb_io96_device::instance(const std::string& name) const
{
    for (const tb_io96_instance& inst : m_instances)
        if (inst.name == name)
            return inst;
    throw std::out_of_range("TB IO96 device: no instance \"" + name + "\"");
}

// The path is taken as written, in the tree's lower case with "/" between levels; "__" is not
// split here. An empty path gives the instance's own node and an unknown one INVALID, while an
// unknown instance name throws.
int tb_io96_device::node(const std::string& instance_name, const std::string& relative_path) const
{
    return l_walk(m_config_model->get_tree(), instance(instance_name).node, l_split(relative_path, false));
}

std::vector<std::string> tb_io96_mpfe_banks(int device, int base_device)
{
    // A base device, when given, decides instead of the device: device 500 with base 432 gives
    // pio_1_3 and pio_1_2. Numbers not listed give an empty list, and the device is then built
    // without MPFE pins.
    switch (base_device != 0 ? base_device : device) {
    case 340:
    case 341: return {"pio_1_5", "pio_1_4"};
    case 432:
    case 433:
    case 599:
    case 618: return {"pio_1_3", "pio_1_2"};
    case 490: return {"pio_1_2", "pio_1_1"};
    case 509: return {"pio_1_1", "pio_1_0"};
    default: return {};
    }
}

// Nothing is published by the constructor, so a test calls this after building the device.
void tb_io96_device::register_facts() const
{
    for (const tb_io96_instance& inst : m_instances) {
        // The feedback pins have no edges on the die; this forward is what leads a walk from them
        // to the MPFE element.
        if (inst.cpa_feedback != no_gid)
            blc_walker_add_forward(inst.cpa_feedback, m_mpfe_element);
        if (inst.tile_ctrl_feedback != no_gid)
            blc_walker_add_forward(inst.tile_ctrl_feedback, m_mpfe_element);
    }
    register_mpfe_tracer();
    register_device_facts(facts);
    // A second, shorter entry under the base device's number lets lookups by that number find the
    // family and traits. It leaves out the banks, tiles, part and supplies.
    if (facts.base_device != 0)
        register_device_facts({.family = facts.family, .base_family = facts.base_family, .device = facts.base_device,
                               .traits = facts.traits});
}

void tb_io96_device::place_atom(unsigned atom_id, const std::string& instance_name,
                                const std::string& blc_instance_path) const
{
    // The extra sites, that is UFI blocks, PLL sites and register sites, are tried before the
    // instances. An instance name falls through to instance(), which throws when it is unknown.
    if (const auto ufi = m_ufi_blocks.find(instance_name); ufi != m_ufi_blocks.end()) {
        set_atom_placement(atom_id, ufi->second.first, ufi->second.second, blc_instance_path);
        return;
    }
    const tb_io96_instance& inst = instance(instance_name);
    set_atom_placement(atom_id, inst.group, inst.gid, blc_instance_path);
}

// Gives each bank two clock inputs driven by top-level ports and, unless it is above the MPFE, two
// feedback outputs that drive such ports. An ordinary bank therefore gets 4 pins and 4 ports, a
// bank above the MPFE 2 of each.
void tb_io96_device::add_core_clock_pins()
{
    const int port_impl = add_implementation(
        {1, {{port_direction::input, 30502, 1}, {port_direction::output, 30503, 1}}});
    // Parameters may have used these names already, so each is tested before a block or element
    // takes it.
    const auto free_name = [&](const std::string& name) {
        if (find_block(name) != nullptr || find_re(name) != nullptr)
            l_refuse("\"" + name + "\" is taken, and the core-clock pins need the name");
    };
    // A top-level port of the bank: from_core drives into the bank (output 30503), else the bank
    // drives it (input 30502), as tb_top_level_port's.
    const auto top_level_port = [&](const tb_io96_instance& bank, const std::string& port, bool from_core) {
        const std::string name = bank.name + "|" + port;
        free_name(name);
        const uint32_t block = add_block(
            {.element = DEV_ELEMENT_IO96, .name = name, .x = bank.x, .y = bank.y, .implementation = port_impl});
        const uint32_t pin = from_core ? add_port_re(block, port_direction::output, 30503, 0, DEV_ELEMENT_IO96_RE, name)
                                       : add_port_re(block, port_direction::input, 30502, 0, DEV_ELEMENT_IO96_RE, name);
        set_blc_port(pin, port);
        set_top_level_port(pin);
        // Each port made here is wired to exactly one bank pin, so the check expects twice this
        // count of routing elements.
        ++m_core_clock_ports;
        return pin;
    };
    const auto bank_pin = [&](const tb_io96_instance& bank, port_direction direction, uint32_t port,
                              const std::string& name) {
        free_name(bank.name + "|" + name);
        return add_port_re(bank.gid, direction, port, 0, DEV_ELEMENT_IO96_RE, bank.name + "|" + name);
    };
    for (tb_io96_instance& inst : m_instances) {
        if (inst.kind != tb_io96_kind::bank)
            continue;
        inst.cpa_core_clock = bank_pin(inst, port_direction::input, DB_IPORT_CPA_CORE_CLK, "cpa_core_clk");
        connect(top_level_port(inst, "core_clk_to_cpa", true), inst.cpa_core_clock);
        inst.tile_ctrl_core_clock =
            bank_pin(inst, port_direction::input, DB_IPORT_TILE_CTRL_CORE_CLK, "tile_ctrl_core_clk");
        connect(top_level_port(inst, "core_clk_to_tile_ctrl", true), inst.tile_ctrl_core_clock);
        // The feedback pins of a bank above the MPFE lead to the MPFE through the block walker and
        // stay without edges.
        if (inst.cpa_feedback != no_gid)
            continue;
        // For outputs the bank pin is the driver, so the arguments of connect are the other way
        // round than for the clock inputs.
        inst.cpa_core_feedback = bank_pin(inst, port_direction::output, DB_OPORT_CPA_FEEDBACK_CLK, "cpa_feedback");
        connect(inst.cpa_core_feedback, top_level_port(inst, "cpa_feedback_to_core", false));
        inst.tile_ctrl_core_feedback =
            bank_pin(inst, port_direction::output, DB_OPORT_TILE_CTRL_FEEDBACK_CLK, "tile_ctrl_feedback");
        connect(inst.tile_ctrl_core_feedback, top_level_port(inst, "tile_ctrl_feedback_to_core", false));
    }
}

namespace {

// What is wrong with the core-clock pins of a bank ("" when nothing); counts the routing elements
// they account for into *res.
std::string l_core_clock_problem(const tb_io96_device& d, const tb_io96_instance& inst, size_t* res)
{
    const bool on = d.params().core_clock_pins;
    // A set cpa_feedback marks a bank above the MPFE, whose feedback pins were made earlier under
    // the same names.
    const bool above_mpfe = inst.cpa_feedback != no_gid;
    // One row per possible pin; wanted says whether the parameters call for it, so that a surplus
    // pin is reported as well as an absent one.
    struct PIN {
        uint32_t gid;
        bool wanted;
        port_direction direction;
        uint32_t port_type;
        const char* name;
        const char* top_level;
    };
    const PIN pins[] = {
        {inst.cpa_core_clock, on, port_direction::input, DB_IPORT_CPA_CORE_CLK, "cpa_core_clk", "core_clk_to_cpa"},
        {inst.tile_ctrl_core_clock, on, port_direction::input, DB_IPORT_TILE_CTRL_CORE_CLK, "tile_ctrl_core_clk",
         "core_clk_to_tile_ctrl"},
        {inst.cpa_core_feedback, on && !above_mpfe, port_direction::output, DB_OPORT_CPA_FEEDBACK_CLK, "cpa_feedback",
         "cpa_feedback_to_core"},
        {inst.tile_ctrl_core_feedback, on && !above_mpfe, port_direction::output, DB_OPORT_TILE_CTRL_FEEDBACK_CLK,
         "tile_ctrl_feedback", "tile_ctrl_feedback_to_core"},
    };
    for (const PIN& pin : pins) {
        const std::string what = "its core-clock pin " + std::string(pin.name);
        if (!pin.wanted) {
            if (pin.gid != no_gid)
                return what + " is there without the parameter asking for it";
            continue;
        }
        const routing_element* re = d.find_re(pin.gid);
        // The gid stored in the instance must also be what a lookup by block, direction and port
        // finds, so the two ways to reach the pin cannot drift apart.
        if (re == nullptr || d.port_re(inst.gid, pin.direction, pin.port_type, 0) != pin.gid ||
            re->element != DEV_ELEMENT_IO96_RE || re->name != inst.name + "|" + pin.name)
            return what + " is not the generator's";
        const bool input = pin.direction == port_direction::input;
        // The top-level port is the driver of an input pin and the load of an output pin, so its
        // own direction must be the opposite of the pin's.
        const std::vector<uint32_t>& next = input ? re->fanin : re->fanout;
        const routing_element* top = next.empty() ? nullptr : d.find_re(next.front());
        const std::string top_name = inst.name + "|" + pin.top_level;
        const block* top_block = top != nullptr ? d.find_block(top->port.block) : nullptr;
        if (top == nullptr || top->name != top_name || !top->top_level || top->blc_port != pin.top_level ||
            top_block == nullptr || top_block->name != top_name ||
            top->port.direction != (input ? port_direction::output : port_direction::input))
            return what + " is not wired to its top-level port " + pin.top_level;
        *res += 2;
    }
    return "";
}

// What is wrong with the PHY-clock pins and route of the bank at position i ("" when nothing).
std::string l_phyclk_route_problem(const tb_io96_device& d, size_t i)
{
    // The position is passed rather than the instance because the expected end of the route is
    // found in the neighbouring entries.
    const std::vector<tb_io96_instance>& instances = d.instances();
    const tb_io96_instance& inst = instances[i];
    struct PIN {
        uint32_t gid;
        port_direction direction;
        uint32_t port_type;
        DEV_ELEMENT_ENUM element;
        const char* blc_port;
    };
    const PIN pins[] = {
        {inst.phyclk_out, port_direction::output, DB_OPORT_IO96_PHYCLK_OUT, tb_phyclk_route_element, ""},
        {inst.phyclk_from_left, port_direction::input, DB_IPORT_IO48_PHYCLK_FROM_LEFT, DEV_ELEMENT_IO48_PHYCLK_INPUT,
         "IO48_PHYCLK_FROM_LEFT"},
        {inst.phyclk_from_right, port_direction::input, DB_IPORT_IO48_PHYCLK_FROM_RIGHT,
         DEV_ELEMENT_IO48_PHYCLK_INPUT, "IO48_PHYCLK_FROM_RIGHT"},
    };
    for (const PIN& pin : pins) {
        const routing_element* re = d.find_re(pin.gid);
        if (re == nullptr || d.port_re(inst.gid, pin.direction, pin.port_type, 0) != pin.gid ||
            re->element != pin.element || re->blc_port != pin.blc_port)
            return "its PHY-clock pin " + std::to_string(pin.port_type) + " is not the generator's";
    }
    if (inst.zipper != (d.params().zippers.count(inst.name) != 0))
        return "its zipper flag is not the parameters'";
    const routing_element* out = d.find_re(inst.phyclk_out);
    // Each step tests the number of fanouts before indexing them, so a broken route gives a
    // message instead of reading past the end.
    const routing_element* route_1 = out->fanout.size() == 1 ? d.find_re(out->fanout[0]) : nullptr;
    if (route_1 == nullptr || route_1->element != tb_phyclk_route_element || route_1->fanout.size() != 2)
        return "its PHY-clock output does not lead to the first route element";
    const routing_element* tap = d.find_re(route_1->fanout[0]);
    const routing_element* route_2 = d.find_re(route_1->fanout[1]);
    if (tap == nullptr || tap->element != DEV_ELEMENT_ROUTE_SIDE_TAP || !tap->fanout.empty() || route_2 == nullptr ||
        route_2->element != tb_phyclk_route_element)
        return "its first route element does not fan out to the side tap and the second";
    uint32_t target = no_gid;
    if (inst.zipper)
        target = inst.index > 0 ? instances[i - 1].phyclk_from_right : no_gid;
    else if (inst.index + 1 < d.params().banks_per_row)
        target = instances[i + 1].phyclk_from_left;
    // When no neighbour is expected the route must end open; otherwise its fanout must be exactly
    // that one pin.
    if (target == no_gid ? !route_2->fanout.empty() : route_2->fanout != std::vector<uint32_t>{target})
        return "its PHY-clock route does not end where the parameters say";
    return "";
}

// What is wrong with the elements of tb_io96_params::mpfe_elements ("" when nothing); adds their
// REs and blocks to the counts.
std::string l_mpfe_elements_problem(const tb_io96_device& d, size_t& route_elements, size_t& blocks)
{
    const std::map<std::string, tb_mpfe_elements>& all = d.mpfe_elements();
    // With the key off both the map and the hub must be absent, and the counts stay unchanged.
    if (!d.params().mpfe_elements)
        return all.empty() && d.mpfe_hub() == no_gid ? "" : "the MPFE elements are there without their key";
    const std::vector<std::string> above = tb_io96_mpfe_banks(d.params().device, d.params().base_device);
    const DBCM_DEVICE& cm = d.config_model();
    size_t banks_above = 0;
    // Compares the whole fanout in order, so a surplus edge fails just like an absent one.
    const auto re = [&](uint32_t gid, DEV_ELEMENT_ENUM element, std::vector<uint32_t> fanout) {
        const routing_element* r = d.find_re(gid);
        return r != nullptr && r->element == element && r->fanout == fanout;
    };
    for (const tb_io96_instance& inst : d.instances()) {
        if (inst.kind != tb_io96_kind::bank)
            continue;
        const auto it = all.find(inst.name);
        if (it == all.end())
            return inst.name + ": no MPFE elements";
        const tb_mpfe_elements& e = it->second;
        const block* ufi = d.find_block(e.ufi);
        if (ufi == nullptr || ufi->x != inst.x || ufi->y != inst.y ||
            d.port_re(e.ufi, port_direction::input, DB_IPORT_UFI_DATA_IN, 0) != e.ufi_in ||
            d.port_re(e.ufi, port_direction::output, DB_OPORT_UFI_DATA_OUT, 0) != e.ufi_out ||
            !re(e.ufi_in, DEV_ELEMENT_UFI_IN_RE, {}) || !re(e.ufi_out, DEV_ELEMENT_UFI_OUT_RE, {e.core2db}))
            return inst.name + ": its UFI is not in the bank or not wired to its core-to-DB element";
        const routing_element* top = d.find_re(e.dft_c2p);
        const routing_element* core2db = d.find_re(e.core2db);
        // re() comes first and fails for an absent element, so the pointers fetched above are
        // followed only once they are known to be set.
        if (!re(e.dft_c2p, DEV_ELEMENT_IO96_RE, {e.ufi_in}) || !top->top_level || top->blc_port != "DFT_C2P" ||
            !re(e.core2db, DEV_ELEMENT_IO96CORE_INTF_FS_RE, {}) || core2db->blc_port != "ufi_dft_core2db_0")
            return inst.name + ": its core-to-DB element or the top-level port behind it is not as made";
        const DBCM_PORT_HANDLE dft = cm.get_port_handle(inst.node, ZSYM::use(1, "dft_c2p"));
        const DBCM_PORT_HANDLE mux = cm.get_port_handle(inst.node, ZSYM::use(1, "mpfe_mux"));
        // Four elements, the UFI's input and output, the DFT pin and the core-to-DB pin, on three
        // blocks. A bank above the MPFE adds the multiplexer pin, two routes and the backtrace
        // element, with one block more.
        route_elements += 4;
        blocks += 3;
        if (std::find(above.begin(), above.end(), inst.name) == above.end()) {
            if (e.mux != no_gid || !cm.is_rpi_port(dft) || cm.is_rpi_port(mux))
                return inst.name + ": a bank not above the MPFE has an MPFE multiplexer or no inversion port dft_c2p";
            continue;
        }
        ++banks_above;
        const routing_element* m = d.find_re(e.mux);
        if (!re(e.mux, DEV_ELEMENT_IO96_RE, {e.route_1}) || !m->top_level || m->blc_port != "MPFE_MUX" ||
            !re(e.route_1, DEV_ELEMENT_IO96_RE, {e.route_2}) || !re(e.route_2, DEV_ELEMENT_IO96_RE, {e.backtrace}) ||
            !re(e.backtrace, DEV_ELEMENT_MPFE, {e.dft_c2p, d.mpfe_hub()}) || cm.is_rpi_port(dft) || !cm.is_rpi_port(mux))
            return inst.name + ": its MPFE multiplexer does not lead to the MPFE hub and its port as made";
        route_elements += 4;
        blocks += 1;
    }
    // Each bank was found in the map above, so equal sizes rule out entries for anything else.
    if (all.size() != d.params().rows * d.params().banks_per_row)
        return "MPFE elements of a bank the device does not have";
    // The hub must exist exactly when at least one bank lies above the MPFE.
    if ((banks_above != 0) != re(d.mpfe_hub(), DEV_ELEMENT_MPFE_HUB, {}))
        return "the MPFE hub is there without banks above it, or missing";
    route_elements += banks_above != 0 ? 1 : 0;
    return "";
}

} // namespace

// Goes from the facts through the counts and the instances to networks and paths, and reports the
// first problem. The totals catch surplus blocks and elements that no single test would look at.
bool check_tb_io96_device(const tb_io96_device& d, std::string* why)
{
    const auto fail = [&](const std::string& text) {
        if (why != nullptr)
            *why = text;
        return false;
    };
    std::string base_why;
    if (!check_device(d, &base_why))
        return fail(base_why);

    const tb_io96_params& p = d.params();
    const device_facts& f = d.facts;
    // The part number is not compared, since the constructor may derive it.
    if (f.family != p.family || f.base_family != k_base_family || f.device != p.device ||
        f.base_device != p.base_device || f.traits != p.traits || (f.tiles.count(1) != 0) != p.io96_tiles)
        return fail("the device facts are not those of the parameters");

    const DBCM_DEVICE& cm = d.config_model();
    const DBCM_TREE& tree = cm.get_tree();
    const std::vector<tb_io96_instance>& instances = d.instances();
    // Running total of the elements expected besides the banks' own; it is compared with the die
    // near the end, after all parts have added their share.
    size_t route_elements = 0;
    for (const tb_ufi_route& r : p.ufi_routes)
        route_elements += r.hops + 1;
    route_elements += p.top_level_ports.size() + p.clock_inputs.size() + d.clock_muxes();
    // The feedback pins of the banks above the MPFE and the MPFE element.
    size_t mpfe_pins = 0;
    for (const tb_io96_instance& inst : d.instances()) {
        if (inst.cpa_feedback == no_gid)
            continue;
        const routing_element* cpa = d.find_re(inst.cpa_feedback);
        const routing_element* tile_ctrl = d.find_re(inst.tile_ctrl_feedback);
        if (cpa == nullptr || tile_ctrl == nullptr || cpa->port.block != inst.gid || tile_ctrl->port.block != inst.gid)
            return fail(inst.name + ": its feedback pins are not as made");
        mpfe_pins += 2;
    }
    // Either both exist or neither: feedback pins call for the shared MPFE element, and the
    // element without pins would be left over.
    if ((mpfe_pins != 0) != (d.mpfe_element() != no_gid))
        return fail("the MPFE element is there without banks above it, or missing");
    route_elements += mpfe_pins + (mpfe_pins != 0 ? 1 : 0);
    for (const tb_register_site& site : p.register_sites)
        route_elements += site.inputs.size() + site.outputs.size();
    size_t mpfe_blocks = 0;
    const std::string mpfe_why = l_mpfe_elements_problem(d, route_elements, mpfe_blocks);
    if (!mpfe_why.empty())
        return fail(mpfe_why);
    // Each kind of block has its own term. A UFI route counts twice for its two blocks, and tiles,
    // multiplexers and core-clock ports come from the counters kept while building.
    if (d.blocks().size() != instances.size() + 2 * p.ufi_routes.size() + d.tile_blocks() + p.pll_sites.size() +
                                 p.top_level_ports.size() + d.clock_muxes() + p.register_sites.size() +
                                 d.core_clock_ports() + mpfe_blocks ||
        tree.get_children(tree.get_root()).size() != instances.size())
        return fail("the die has blocks or instances that are none of the device's");
    size_t banks = 0;
    size_t core_clock_res = 0;
    for (size_t i = 0; i < instances.size(); ++i) {
        const tb_io96_instance& inst = instances[i];
        const block* b = d.find_block(inst.gid);
        const DEV_ELEMENT_ENUM element = inst.kind == tb_io96_kind::bank    ? tb_io96_core_element
                                         : inst.kind == tb_io96_kind::esram ? tb_esram_element
                                                                            : tb_ciopio_element;
        if (b == nullptr || b->element != element || b->name != inst.name || b->x != inst.x || b->y != inst.y ||
            b->parent != no_gid)
            return fail(inst.name + ": its place block is not the instance's");
        for (uint32_t child : b->children) {
            const block* tile = d.find_block(child);
            if (tile == nullptr || tile->element != DEV_ELEMENT_IO48_TILE ||
                (tile->instance_name != "TBIO48TILE_TOP" && tile->instance_name != "TBIO48TILE_BOT") ||
                tile->name != inst.name + "|" + tile->instance_name)
                return fail(inst.name + ": a child block is no tile of the bank");
        }
        const block* by_name = d.find_block(inst.name);
        if (by_name == nullptr || by_name->gid != inst.gid)
            return fail(inst.name + ": the block name does not find the block");
        // The constructor adds each node below the root together with its instance, so child i
        // must be instance i.
        if (tree.get_children(tree.get_root())[i] != inst.node || inst.node == DBCM_TREE::INVALID)
            return fail(inst.name + ": its node is not the root's child " + std::to_string(i));
        const ZSYM symbol = tree.get_symbol(inst.node);
        if (inst.type != tree.get_type(inst.node).cname() || inst.name != symbol.cname())
            return fail(inst.name + ": its node has type \"" + tree.get_type(inst.node).cname() + "\" and symbol \"" +
                        symbol.cname() + "\"");
        if (tree.get_child(tree.get_root(), ZSYM::get(ZSYM_NS_CONFIG_MODEL, inst.name.c_str())) != inst.node)
            return fail(inst.name + ": the instance name does not find its node");
        if (cm.get_instance_id(DBCM_LOCATION{inst.gid}) != inst.node ||
            cm.get_intent_instance(DBCM_LOCATION{inst.gid}).get_instance_id() != inst.node)
            return fail(inst.name + ": its block is no location of its node");
        if (!(cm.get_instance_coords(symbol) == U2B2_COORD{b->x, b->y}))
            return fail(inst.name + ": the configuration model's coordinates differ from the block's");
        if (inst.kind != tb_io96_kind::bank) {
            if (!tree.get_children(inst.node).empty())
                return fail(inst.name + ": a " + inst.type + " block has sub-blocks");
            continue;
        }
        const std::string route_why = l_phyclk_route_problem(d, i);
        if (!route_why.empty())
            return fail(inst.name + ": " + route_why);
        const std::string core_clock_why = l_core_clock_problem(d, inst, &core_clock_res);
        if (!core_clock_why.empty())
            return fail(inst.name + ": " + core_clock_why);
        // banks is the index into the device database, which lists banks only; it works because
        // other instances come after them.
        if (banks >= f.io_banks.size() || f.io_banks[banks].uid != inst.name || f.io_banks[banks].id != inst.bank_id ||
            f.io_banks[banks].left_id != inst.left_id || f.io_banks[banks].right_id != inst.right_id)
            return fail(inst.name + ": the device database's I/O bank is not the instance's");
        ++banks;
        const path_tree& bank = l_bank_tree();
        // Repeats the constructor's walk with lookups in place of additions, so a block hung below
        // the wrong parent is noticed.
        std::vector<int> ids(bank.size());
        for (size_t n = 0; n < bank.size(); ++n) {
            ids[n] = tree.get_child(bank.parent[n] < 0 ? inst.node : ids[size_t(bank.parent[n])], bank.symbol[n]);
            if (ids[n] == DBCM_TREE::INVALID)
                return fail(inst.name + ": no block " + bank.path(n));
        }
        // All expected blocks were found above, so an equal count proves that there are no others.
        if (l_branch_size(tree, inst.node) != bank.size())
            return fail(inst.name + ": the bank holds blocks the bank block tree does not name");
        // Every bank holds the same tree, so the sites need looking up in one only.
        const std::string site = banks == 1 ? l_unresolved_site(tree, inst.node) : "";
        if (!site.empty())
            return fail(inst.name + ": no block for the site " + site);
    }
    if (banks != f.io_banks.size())
        return fail("the device database has I/O banks that are none of the device's");
    for (const tb_top_level_port& t : p.top_level_ports) {
        const routing_element* pin = d.find_re(t.bank + "|" + t.name);
        if (pin == nullptr || !pin->top_level || pin->blc_port != t.name || pin->port.block == no_gid ||
            d.find_block(pin->port.block)->name != t.bank + "|" + t.name)
            return fail("the top-level port " + t.bank + "|" + t.name + " is not as made");
    }
    // Each bank's network: the nets' drivers below a root of no RE, their loads below them, every
    // such edge in graph 1.
    for (const auto& [bank, network] : d.routed_networks) {
        if (network == nullptr || network->get_root() != 0 || network->get_gid(0) != no_gid)
            return fail("the routed network of " + bank + " has no root of its own");
        for (int id = 1; id < network->size(); ++id) {
            const int parent = network->get_parent(id);
            // Drivers hang below the root, which has no routing element, so no edge is asked for
            // there. For any other node the edge from its parent has to be in graph 1.
            if (parent < 0 || (parent != 0 && d.edge_graph(network->get_gid(parent), network->get_gid(id)) != 1) ||
                d.find_re(network->get_gid(id)) == nullptr)
                return fail("the routed network of " + bank + " has a node off its graph");
        }
    }
    // The pins found bank by bank must account for every port the constructor counted, two
    // elements per port.
    if (core_clock_res != 2 * d.core_clock_ports())
        return fail("the die has core-clock top-level ports that wire no bank's core-clock pin");
    // Each bank has 6 elements of its own: the PHY-clock output, the inputs from left and right,
    // two route elements and the side tap.
    if (d.routing_elements().size() != 6 * banks + route_elements + core_clock_res)
        return fail("the die has routing elements that are no bank's PHY-clock pins or route");
    // Paths round-trip for the instances and, the banks being copies of one tree, the first bank.
    const auto round_trip = [&](int id) { return tree.get_id(tree.get_path(id)) == id; };
    for (const tb_io96_instance& inst : instances)
        if (!round_trip(inst.node))
            return fail(inst.name + ": the path of its node does not find it");
    if (banks != 0) {
        // Relies on the first instance being a bank whose sub-blocks were added right after its
        // node, so their ids follow it without a gap.
        const int first = instances.front().node;
        const int end = first + 1 + static_cast<int>(l_bank_tree().size());
        for (int id = first + 1; id < end; ++id)
            if (!round_trip(id))
                return fail("the path of node " + std::to_string(id) + " does not find it");
    }
    // Looks the site up by name and then its parent, so both the placement in the right tile and
    // the base of its implementation are confirmed.
    for (const tb_pll_site& site : p.pll_sites) {
        const block* b = d.find_block(site.name);
        const block* tile = b != nullptr ? d.find_block(b->parent) : nullptr;
        if (b == nullptr || b->element != site.element || tile == nullptr ||
            tile->name != site.bank + (site.top ? "|TBIO48TILE_TOP" : "|TBIO48TILE_BOT") || b->implementation < 0 ||
            d.implementations()[size_t(b->implementation)].base != site.implementation)
            return fail(site.name + ": the PLL site is not in its tile or has another implementation");
    }
    return true;
}

} // namespace sim
