// The IO96B configuration creator's port maps (top level, timing, power), its programmable
// inversions and the unregistering of unused DDIO register halves. Internal errors are reported
// under the creator's source name.
#include "u2b2_ioss_io96b_config_creator_module.h"

#include "u2b2_ioss_tb_utils.h"

#include <kestavon_fmt.h>
#include <msg_vdebug.h>

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_oterm_sys.h>
#include <cdb/cdb_atom_term.h>
#include <cdb/db_port_type.h>
#include <cfg/cfg.h>
#include <cga/cdb_atom_dynamic.h>
#include <cut/cut_atom_io.h>
#include <cut/cut_atom_util.h>
#include <cut/cut_dev_dygr_dbcm_util.h>
#include <dbcm/dbcm_chip.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dsym/dsym.h>
#include <dygr/dygr_route_info.h>
#include <u2b2/u2b2_generic_maps.h>
#include <u2b2/u2b2_netlist.h>
#include <u2b2/u2b2_port_map.h>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/replace.hpp>
#include <boost/algorithm/string/split.hpp>

#include <cctype>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Derives the configuration block behind each placed atom of one bank and records which block port
// each terminal stands for. The public steps at the end run the host's generic step first; timing
// and power then go through l_port_map_atoms, which hands each atom to the helper for its type.
// The helpers take the atom's lower-case block-level path, cut and extend its levels, resolve the
// result with l_sub_config and write through l_enter. rpi_map instead reads the finished port map
// and programs inversions into the chip. Between calls the state used is the creator's accessor,
// which must be filled beforehand, and two flags read at load time.
constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_io96b_config_creator_module";

// Takes a std::string so that callers can build the offending path or name into the text. It does
// not return, so code after a failed check may use the checked pointer without an else branch.
[[noreturn]] void l_internal_error(const std::string& text, int line)
{
    u2b2_ioss_internal_error(text.c_str(), k_source, line);
}

// The creator's source file owns its memory tag; this part of it adds none.

// Read once when the library is loaded, in this order. This file's own verbose flag: the
// translator's flag of the same name, and the TB creators' one, are other objects.
const bool s_verbose_debug_mode = cfg_is_on("u2b2_ioss_io96b_verbose_debug", false);
// Gates the check at the end of port_map_power. As it is read at load time, a later change of the
// setting has no effect on this value.
const bool s_check_power_port_maps = cfg_is_on("u2b2_check_power_port_maps", false);

using BCM_SYMBOL = ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>;
using PATH = std::vector<std::string>;
// All ones means "no id". The power id callbacks return it for terminals they do not handle, and
// the gid helpers test for it before going on.
constexpr unsigned k_no_gid = 0xFFFFFFFFu;

// The text is formatted first and then passed as the argument of "%s", so a percent sign in an
// atom name is not taken for a conversion. Formatting happens whatever the debug level is, which
// is why the callers test msg_vdebug_is_enabled(2) before calling.
template <typename... ARGS>
void l_debug(const char* format, const ARGS&... args)
{
    msg_vdebug_impl(2, "%s", KESTAVON::fmt_format(format, args...).c_str());
}

std::string l_lower(std::string text)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which a plain char can hold.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Used for error texts: {"a", "b"} gives "a/b", and an empty path gives an empty text.
std::string l_join(const PATH& pieces)
{
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i)
        text += (i == 0 ? "" : "/") + pieces[i];
    return text;
}

PATH l_split(const std::string& text)
{
    PATH pieces;
    // Compression merges neighbouring slashes, but a leading or trailing slash still yields an
    // empty piece, which the next line removes. "/a//b/" first splits into "", "a", "b", "" and
    // ends as {"a", "b"}; an empty text ends as an empty path.
    boost::split(pieces, text, boost::is_any_of("/"), boost::token_compress_on);
    std::erase_if(pieces, [](const std::string& p) { return p.empty(); });
    return pieces;
}

// The lower-case block-level path of an atom, as text and as components.
std::string l_blc_text(unsigned atom_id) { return l_lower(U2B2_GENERIC::UTILS::get_blc_instance_path(atom_id)); }

// Moves from a block to a relative: removes count levels from the end and then adds tail. With
// count 1 and tail {"x"}, a/b/c becomes a/b/x. The path is taken by value, so the caller's copy
// stays as it was.
PATH l_drop(PATH pieces, size_t count, std::initializer_list<std::string> tail = {})
{
    // Every path here comes from the bank's placement; one with too few levels is a broken
    // expectation, never an out-of-range cut.
    if (pieces.size() < count)
        l_internal_error("pieces.size() >= " + std::to_string(count) + " in '" + l_join(pieces) + "'", __LINE__);
    // The check above keeps this unsigned subtraction from wrapping. A count equal to the size is
    // allowed and leaves just the tail.
    pieces.resize(pieces.size() - count);
    pieces.insert(pieces.end(), tail);
    return pieces;
}

PATH l_append(PATH pieces, std::initializer_list<std::string> tail)
{
    pieces.insert(pieces.end(), tail);
    return pieces;
}

// The sub-configuration at a path; a path that names no block is reported with the path.
const U2B2_CONFIG* l_sub_config(const U2B2_CONFIG* config, const PATH& path)
{
    const U2B2_CONFIG* sub = config->get_descendant(path);
    if (sub == nullptr)
        l_internal_error("no block '" + l_join(path) + "' below the configuration " + config->get_symbol().cname(),
                         __LINE__);
    return sub;
}

// A null chip and a chip without a device end in the same internal error. Several callers drop the
// result and call this purely for the check.
const DBCM_DEVICE* l_device(const DBCM_CHIP* chip)
{
    const DBCM_DEVICE* device = chip != nullptr ? chip->get_device() : nullptr;
    if (device == nullptr)
        l_internal_error("device", __LINE__);
    return device;
}

const CDB_ATOM_NODE* l_atom(const U2B2_CONFIG* config, unsigned atom_id)
{
    const U2B2_NETLIST::NETLIST* netlist = config->get_netlist();
    // A missing netlist, a missing node and a node without an atom all fall through to the one
    // check below. The node wrapper ends with this function while the plain atom pointer is
    // returned, so callers rely on the atom outliving the wrapper.
    U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::NODE> node = netlist ? netlist->get_node(atom_id) : U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::NODE>();
    const CDB_ATOM_NODE* atom = node ? node->get_atom() : nullptr;
    if (atom == nullptr)
        l_internal_error("atom", __LINE__);
    return atom;
}

// Turns a port name into its enum value through the symbol table. An unknown name is an internal
// error, so a misspelt or wrongly assembled name stops the run instead of quietly producing no
// entry.
DB_INPUT_PORT_TYPE l_iport(const std::string& name)
{
    const std::optional<DB_INPUT_PORT_TYPE> kind = dsym_symbol_to_enum<DB_INPUT_PORT_TYPE>(ZSYM::use(ZSYM_NS_IPORT, name));
    if (!kind)
        l_internal_error("this->is_initialized()", __LINE__);
    return *kind;
}

// The output counterpart of l_iport, with the same error for an unknown name. The two look in
// different namespaces, so an input name must not be passed here.
DB_OUTPUT_PORT_TYPE l_oport(const std::string& name)
{
    const std::optional<DB_OUTPUT_PORT_TYPE> kind = dsym_symbol_to_enum<DB_OUTPUT_PORT_TYPE>(ZSYM::use(ZSYM_NS_OPORT, name));
    if (!kind)
        l_internal_error("this->is_initialized()", __LINE__);
    return *kind;
}

// Compares whole type symbols, not prefixes: "ORDANE_BYTE" does not match an atom of type
// "ORDANE_BYTE_CONTROL". The dispatch in l_port_map_atoms depends on that, since it tests the
// shorter name first.
bool l_is_type(const CDB_ATOM_NODE* atom, const char* type)
{
    return dsym_enum_to_symbol<CDB_ATOM_TYPE>(atom->get_atom_type()) == ZSYM::use(ZSYM_NS_ATOM_TYPE, type);
}

bool l_is_basic(const CDB_ATOM_NODE* atom, CDB_ATOM_BASIC_TYPE type) { return atom->get_basic_type() == type; }

BCM_SYMBOL l_bcm(const std::string& name) { return BCM_SYMBOL(ZSYM::use(ZSYM_NS_CONFIG_MODEL, name)); }

// Entries of one terminal; a terminal the atom lacks, or that is not connected, makes none.
template <typename TERM>
void l_enter(U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device, const U2B2_CONFIG* block, unsigned atom_id, TERM* term,
             const std::string& port, U2B2_PORT_MAP_TYPE_ENUM type)
{
    // Callers pass the result of a terminal lookup straight in, so an input or output that this
    // atom type does not have is skipped here without an error.
    if (term == nullptr)
        return;
    U2B2_IOSS_TB_UTILS::l_map_term(db, device, block, atom_id, term, l_bcm(port), type);
}

// The first group of the expression in the text as a number; a path without it is reported.
int l_number(const std::string& text, const char* expression)
{
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(expression)))
        l_internal_error(std::string("no match of \"") + expression + "\" in '" + text + "'", __LINE__);
    // Takes the first character of the captured group. The expressions used in this code capture a
    // single digit, so the result lies between 0 and 9; a wider group would need a real
    // conversion.
    return match[1].str()[0] - '0';
}

// Decides two things elsewhere: the pin is taken as 0, and l_iophy_path_of_buffer drops two levels
// instead of three. The search is case-sensitive, so the path must already be in lower case.
bool l_is_differential(const std::string& blc) { return blc.find("vdiff_ibuf_inst") != std::string::npos; }

// Pair, pin and number of an I/O buffer from its lower-case block-level path.
struct BUFFER_NUMBER {
    int pair = 0;
    int pin = 0;
    // The buffer's index within its I/O-PHY; it picks the txtop or rxtop block and the bit of the
    // pad and gpio ports.
    int number = 0;
};

BUFFER_NUMBER l_buffer_number(const std::string& blc)
{
    BUFFER_NUMBER n;
    n.pair = l_number(blc, "io12phytop_vbuff_rxtx_pair_(\\d)");
    // The pair level cannot match this expression, because "rxtx_" is followed there by "pair" and
    // not by a digit, so the search moves on to the pin level. A differential path is not searched
    // and therefore need not have a pin level.
    n.pin = l_is_differential(blc) ? 0 : l_number(blc, "io12phytop_vbuff_rxtx_(\\d)");
    // Two pins to a pair: pair 2 with pin 1 gives 1 + 2 * 2 = 5, and a differential buffer of pair
    // 2 gives 4.
    n.number = n.pin + 2 * n.pair;
    return n;
}

void l_debug_buffer(const CDB_ATOM_NODE* atom, const std::string& blc, const BUFFER_NUMBER& n)
{
    if (msg_vdebug_is_enabled(2))
        l_debug("Buffer atom:'{}' blc:'{}' lane_index:{} pair_index:{} pin_index:{}", atom->get_string_hpath(), blc,
                n.pair, n.pin, n.number);
}

// The I/O-PHY path of a buffer: its block-level path without the buffer's levels.
PATH l_iophy_path_of_buffer(const std::string& blc) { return l_drop(l_split(blc), l_is_differential(blc) ? 2 : 3); }

} // namespace

// ---- Shared path routines ----

namespace {

// Gives the full block-level path of the atom as components; callers cut or extend it themselves.
// The configuration and the device serve just for the checks.
PATH l_get_iophy_path(unsigned atom_id, const U2B2_CONFIG* config, const DBCM_DEVICE* device)
{
    if (device == nullptr)
        l_internal_error("device", __LINE__);
    // The result is dropped on purpose: an id with no atom behind it stops here, before its path
    // is asked for.
    l_atom(config, atom_id);
    return l_split(l_blc_text(atom_id));
}

// Callback for the host's unmap steps: turns the instance path of a flip-flop into the path of its
// register block and adds it to the set. A path with none of the three markers adds nothing, and
// two instances that lead to the same block leave one entry.
void get_blc_path_from_blc_instance(std::string blc_path, std::unordered_set<std::string>& paths)
{
    static const std::pair<const char*, const char*> k_markers[] = {
        {"/XIO_IN_FF", "/XIO_GPIO_IREG"},
        {"/XIO_OUT_FF", "/XIO_GPIO_OREG"},
        {"/XIO_OE_FF", "/XIO_GPIO_EREG"},
    };
    for (const auto& [marker, replacement] : k_markers) {
        if (blc_path.find(marker) == std::string::npos)
            continue;
        // Replacement has to come before lower-casing, since the markers are in upper case.
        // "X/XIO_OUT_FF" becomes "X/XIO_GPIO_OREG" and is stored as "x/xio_gpio_oreg", the
        // spelling that block lookups here use. The first marker found wins.
        boost::replace_all(blc_path, marker, replacement);
        paths.insert(l_lower(blc_path));
        return;
    }
}

// ---- Timing and shared atom maps ----

// What the timing and power maps of a buffer start from: the atom, its direction, its block-level
// path and its buffer number (the debug line printed). None for an empty bank or an atom that is
// no buffer.
struct BUFFER_SITE {
    const CDB_ATOM_NODE* atom;
    // True for an output buffer, false for an input buffer; other atoms yield no site at all.
    bool obuf;
    std::string blc;
    BUFFER_NUMBER n;
};

std::optional<BUFFER_SITE> l_buffer_site(unsigned atom_id, const U2B2_CONFIG* config)
{
    // Tested before l_atom, which treats a missing atom as an internal error, so an empty bank
    // passes quietly.
    if (config->is_empty())
        return std::nullopt;
    const CDB_ATOM_NODE* atom = l_atom(config, atom_id);
    const bool obuf = atom->is_io_obuf();
    if (!obuf && !atom->is_io_ibuf())
        return std::nullopt;
    std::string blc = l_blc_text(atom_id);
    const BUFFER_NUMBER n = l_buffer_number(blc);
    l_debug_buffer(atom, blc, n);
    // The path is moved last, after the buffer number and the debug line have read it.
    return BUFFER_SITE{atom, obuf, std::move(blc), n};
}

// Enters the terminals of one buffer on its own transmit or receive block. It runs for both timing
// and power; in the power run l_port_map_buffers_power adds further entries for the same atom.
void l_port_map_buffers(unsigned atom_id, U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip,
                        U2B2_PORT_MAP_TYPE_ENUM type)
{
    const std::optional<BUFFER_SITE> site = l_buffer_site(atom_id, config);
    if (!site)
        return;
    const DBCM_DEVICE* device = l_device(chip);
    const CDB_ATOM_NODE* atom = site->atom;
    const bool obuf = site->obuf;
    const std::string& blc = site->blc;
    const BUFFER_NUMBER n = site->n;
    // An output buffer of pair 2, pin 1 has number 5 and gets the leaf "io75xddrtbxtx_txtop_5",
    // looked up under "io12phy" of its I/O-PHY. An input buffer with the same number gets
    // "io75xddrtbxrx_rxtop_5".
    const std::string leaf = (obuf ? "io75xddrtbxtx_txtop_" : "io75xddrtbxrx_rxtop_") + std::to_string(n.number);
    const U2B2_CONFIG* block = l_sub_config(config, l_append(l_iophy_path_of_buffer(blc), {"io12phy", leaf}));

    // The data input has kind 9 on an output buffer and kind 10 on an input buffer. It and the
    // output of kind 114 must exist on the atom, or the run stops; being unconnected is not an
    // error here.
    CDB_ATOM_ITERM* data = atom->get_input_term_by_type(obuf ? DB_INPUT_PORT_TYPE(9) : DB_INPUT_PORT_TYPE(10), 0);
    if (data == nullptr)
        l_internal_error("data_iterm", __LINE__);
    CDB_ATOM_OTERM* out = atom->get_output_term_by_type(DB_OUTPUT_PORT_TYPE(114), 0);
    if (out == nullptr)
        l_internal_error("bufout_oterm", __LINE__);
    // Holds for an input buffer, whose data input and output both land on "padsig" of the receive
    // block. An output buffer replaces the name below, so there just its output stays on "padsig".
    std::string data_port = "padsig";
    if (obuf) {
        const CDB_ATOM_OTERM* source = data->get_source(CDB_TRAVERSE_HIERARCHY);
        // The driver's type picks the port: a BYTE atom, found through the hierarchy, leads to the
        // clocked path "i_tx_clkpi". Any other driver, or none, leads to the override value port.
        data_port = source != nullptr && l_is_type(source->get_atom(), "ORDANE_BYTE") ? "i_tx_clkpi" : "i_tx_data_ovrd_val";
    }
    l_enter(db, device, block, atom_id, data, data_port, type);
    l_enter(db, device, block, atom_id, out, "padsig", type);
    if (obuf) {
        CDB_ATOM_ITERM* oe = atom->get_input_term_by_type(DB_INPUT_PORT_TYPE(22), 0);
        // The output enable is optional, unlike the data input and the output: a missing or
        // unconnected one makes no entry and raises no error.
        if (oe != nullptr && oe->is_connected(false))
            l_enter(db, device, block, atom_id, oe, "i_tx_drven_ovrd_val", type);
    }
}

// The port names of one kind of flip-flop register, so that l_port_map_ff can run the same steps
// for input, output and output-enable registers. The numbers beside the fields are the atom
// terminal kinds whose entries use those names.
struct FF_REGISTER {
    const char* block;
    const char* data;      // input 20
    const char* clock;     // input 7
    const char* enable;    // input 8
    const char* output;    // output 10
    // When true, the output entry goes on the child block "xio_gpio_ddio_out" instead of the
    // register block. Just the output register sets it.
    bool output_on_ddio_out;
};

// Maps an I/O flip-flop for timing and registers its clock. The instance level of the atom's path
// is exchanged for the register block that the chosen row names.
void l_port_map_ff(unsigned atom_id, U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip)
{
    static constexpr FF_REGISTER k_input = {"xio_gpio_ireg", "ireg_din", "fr_in_clk", "ncein", "dout_ddio_in1", false};
    static constexpr FF_REGISTER k_output = {"xio_gpio_oreg", "iodout0", "fr_out_clk", "nceout", "sdr_wo_dly", true};
    static constexpr FF_REGISTER k_oe = {"xio_gpio_ereg", "noe", "fr_out_clk", "nceout", "ddr_oe", false};

    const DBCM_DEVICE* device = l_device(chip);
    const CDB_ATOM_NODE* atom = l_atom(config, atom_id);
    const std::string blc = l_blc_text(atom_id);
    if (s_verbose_debug_mode && msg_vdebug_is_enabled(2))
        l_debug("IO_FF atom:'{}' blc:'{}'", atom->get_string_hpath(), blc);
    // The order matters: the input test comes first, then the output register, and whatever
    // remains is treated as an output-enable register. A new kind of periphery flip-flop would
    // therefore land in the last row unless it gets its own test.
    const FF_REGISTER& r = CUT_ATOM_UTIL::is_periphery_input_ff(atom)                             ? k_input
                           : atom->get_modal_kind() == CDB_ATOM_MODAL_KIND_OUTPUT_REGISTER ? k_output
                                                                                            : k_oe;
    // Replaces the last level: a path ending in "/xio_out_ff" is looked up as the same path ending
    // in "/xio_gpio_oreg".
    const U2B2_CONFIG* block = l_sub_config(config, l_drop(l_split(blc), 1, {r.block}));
    const auto in = [&](int kind) { return atom->get_input_term_by_type(DB_INPUT_PORT_TYPE(kind), 0); };
    l_enter(db, device, block, atom_id, in(20), r.data, U2B2_PORT_MAP_TYPE_TIMING);
    l_enter(db, device, block, atom_id, in(7), r.clock, U2B2_PORT_MAP_TYPE_TIMING);
    l_enter(db, device, block, atom_id, in(8), r.enable, U2B2_PORT_MAP_TYPE_TIMING);
    const U2B2_CONFIG* out_block = r.output_on_ddio_out ? l_sub_config(block, {"xio_gpio_ddio_out"}) : block;
    l_enter(db, device, out_block, atom_id, atom->get_output_term_by_type(DB_OUTPUT_PORT_TYPE(10), 0), r.output,
            U2B2_PORT_MAP_TYPE_TIMING);
    // The register entry goes on the register block and its clock port, even when the output entry
    // above went to the child block.
    U2B2_GENERIC::UTILS::do_register_map(db, chip, atom_id, block, r.clock, "");
    // Two input kinds share each clear port: 6 and 1 go to "naclr", 30 and 33 to "nsclr". Kinds
    // the atom lacks are dropped by l_enter, so all four can be tried without asking which the
    // atom uses.
    l_enter(db, device, block, atom_id, in(6), "naclr", U2B2_PORT_MAP_TYPE_TIMING);
    l_enter(db, device, block, atom_id, in(1), "naclr", U2B2_PORT_MAP_TYPE_TIMING);
    l_enter(db, device, block, atom_id, in(30), "nsclr", U2B2_PORT_MAP_TYPE_TIMING);
    l_enter(db, device, block, atom_id, in(33), "nsclr", U2B2_PORT_MAP_TYPE_TIMING);
}

// Maps the gpio data outputs of a BYTE atom to the "xio_jtag" block of each pin. The BYTE itself
// sits elsewhere in the tree, so the path is rebuilt from the lane digit.
void l_port_map_byte_pad_data(unsigned atom_id, U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config,
                              const DBCM_CHIP* chip, U2B2_PORT_MAP_TYPE_ENUM type)
{
    const DBCM_DEVICE* device = l_device(chip);
    const CDB_ATOM_NODE* atom = l_atom(config, atom_id);
    const std::string blc = l_blc_text(atom_id);
    const int lane = l_number(blc, "xio12phytop_(\\d)");
    if (s_verbose_debug_mode && msg_vdebug_is_enabled(2))
        l_debug("Buffer atom:'{}' blc:'{}' lane_index:{}", atom->get_string_hpath(), blc, lane);
    // The last two levels give way to the lane's adaptor wrapper: a path with "xio12phytop_3"
    // leads to "xiophyadaptwr_3" beside the removed levels. Bit 7 of that lane then uses
    // ".../xiophyadaptwr_3/x_gpio_7/xio_jtag".
    const PATH base = l_drop(l_split(blc), 2, {"xiophyadaptwr_" + std::to_string(lane)});
    const DB_OUTPUT_PORT_TYPE din = l_oport("DB_OPORT_PHY_GPIO_DIN");
    for (int i = 0; i < 12; ++i) {
        CDB_ATOM_OTERM* term = atom->get_output_term_by_type(din, static_cast<uint16_t>(i));
        // Unused bits are skipped before the block lookup, so a pin's block has to exist just for
        // bits that are really connected.
        if (term == nullptr || !cdb_is_connected(term, CDB_TRAVERSE_HIERARCHY))
            continue;
        const U2B2_CONFIG* block = l_sub_config(config, l_append(base, {"x_gpio_" + std::to_string(i), "xio_jtag"}));
        l_enter(db, device, block, atom_id, term, "datovr", type);
    }
}

// A terminal whose constant-tie flag is set while nothing drives it counts as unconnected.
bool l_is_connected_input(const CDB_ATOM_ITERM* term)
{
    // A null terminal counts as unconnected. A terminal with flag 0x40 still counts as connected
    // when the hierarchy shows a source for it.
    return term != nullptr && term->is_connected(false) &&
           !(term->has_flag(0x40) && term->get_source(CDB_TRAVERSE_HIERARCHY) == nullptr);
}

ZSYM l_enum_value(const CDB_ATOM_NODE* atom, const char* parameter)
{
    const CDB_ATOM_DYNAMIC* dynamic = CDB_ATOM_DYNAMIC::of(atom);
    return dynamic->get_enum_parameter_value(ZSYM::use(ZSYM_NS_CGA_PARAM, parameter));
}

// Decides for a fabric adaptor whether its clock ports count as registered. The atom's path names
// the block directly, with no levels cut. With ssm set, the clock port alone is considered and the
// forwarded-clock part is skipped.
void l_port_map_adaptor(unsigned atom_id, U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip,
                        bool ssm)
{
    if (config->is_empty())
        return;
    // Called for its check alone: the chip must have a device before anything is mapped.
    l_device(chip);
    const CDB_ATOM_NODE* atom = l_atom(config, atom_id);
    const U2B2_CONFIG* block = l_sub_config(config, l_split(l_blc_text(atom_id)));
    const bool clock = l_is_connected_input(atom->get_input_term_by_type(l_iport("DB_IPORT_PHY_CLK_FR"), 0));
    if (ssm) {
        // An SSM adaptor without a clock is left as it is, whereas the other adaptors get an
        // explicit unmap below.
        if (clock)
            U2B2_GENERIC::UTILS::do_register_map(db, chip, atom_id, block, "i_phy_clk_fr", "ssm_periph_fa_div_reg");
        return;
    }
    if (clock)
        U2B2_GENERIC::UTILS::do_register_map(db, chip, atom_id, block, "i_phy_clk_fr", "div_reg");
    else
        U2B2_GENERIC::UTILS::do_register_unmap(db, chip, atom_id, block, "i_phy_clk_fr");

    // From here on the code concerns a lane P2C adaptor whose forwarded MIPI clock is connected
    // and whose core clock selection is in its UNUSED mode. Failing any of the three conditions
    // leaves both delay ports untouched.
    if (!l_is_type(atom, "ORDANE_LANE_P2C_FABRIC_ADAPTOR"))
        return;
    if (!l_is_connected_input(atom->get_input_term_by_type(l_iport("DB_IPORT_MIPI_FWD_CLK"), 0)))
        return;
    if (l_enum_value(atom, "FA_CORE_PERIPH_CLK_SEL_DATA_MODE") !=
        ZSYM::use(ZSYM_NS_CGA_ENUM_VALUE, "FA_CORE_PERIPH_CLK_SEL_DATA_MODE_UNUSED"))
        return;
    const ZSYM divide = l_enum_value(atom, "FWD_CLOCK_DIVIDE_DATA_MODE");
    const bool bypass = divide == ZSYM::use(ZSYM_NS_CGA_ENUM_VALUE, "FWD_CLOCK_DIVIDE_DATA_MODE_BYPASS");
    const bool div2 = divide == ZSYM::use(ZSYM_NS_CGA_ENUM_VALUE, "FWD_CLOCK_DIVIDE_DATA_MODE_DIV2");
    // Both delay ports are set every time, so neither keeps an earlier state. BYPASS registers
    // "phy_core_clk_delay" and unregisters "phy_clk_by_2_delay", DIV2 does the reverse, and any
    // other value unregisters both.
    const auto set = [&](const char* port, bool registered) {
        if (registered)
            U2B2_GENERIC::UTILS::do_register_map(db, chip, atom_id, block, port, "lane_mipi_reg");
        else
            U2B2_GENERIC::UTILS::do_register_unmap(db, chip, atom_id, block, port);
    };
    set("phy_core_clk_delay", bypass);
    set("phy_clk_by_2_delay", div2);
}

// ---- Power maps ----

// One named terminal of an atom as a power entry on path + leaf: a kind text holding "DB_IPORT"
// names an input, any other an output.
void l_base_map_term(unsigned atom_id, U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_DEVICE* device,
                     const PATH& path, const std::string& leaf, const std::string& port_kind,
                     const std::string& block_port, unsigned short index)
{
    const CDB_ATOM_NODE* atom = l_atom(config, atom_id);
    // The text alone decides the direction, and with it the namespace the name is looked up in.
    // Names assembled by the callers must therefore keep the "DB_IPORT" or "DB_OPORT" prefix.
    const bool input = port_kind.find("DB_IPORT") != std::string::npos;
    CDB_ATOM_ITERM* iterm = input ? atom->get_input_term_by_type(l_iport(port_kind), index) : nullptr;
    CDB_ATOM_OTERM* oterm = input ? nullptr : atom->get_output_term_by_type(l_oport(port_kind), index);
    // Returns before the block lookup, so the block has to exist just for terminals the atom has.
    // A terminal that exists but is unconnected still needs its block.
    if (iterm == nullptr && oterm == nullptr)
        return;
    const U2B2_CONFIG* block = l_sub_config(config, l_append(path, {leaf}));
    if (iterm != nullptr)
        l_enter(db, device, block, atom_id, iterm, block_port, U2B2_PORT_MAP_TYPE_POWER);
    else
        l_enter(db, device, block, atom_id, oterm, block_port, U2B2_PORT_MAP_TYPE_POWER);
}

// Adds the power entries a buffer has on the I/O-PHY as a whole and, where no BYTE atom shares
// that I/O-PHY, on its transmit or receive block as well. byte_iophys holds the last path level of
// each I/O-PHY with a BYTE.
void l_port_map_buffers_power(unsigned atom_id, U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config,
                              const DBCM_CHIP* chip, std::vector<std::string> byte_iophys)
{
    const std::optional<BUFFER_SITE> site = l_buffer_site(atom_id, config);
    if (!site)
        return;
    const DBCM_DEVICE* device = l_device(chip);
    const CDB_ATOM_NODE* atom = site->atom;
    const bool obuf = site->obuf;
    const std::string& blc = site->blc;
    const BUFFER_NUMBER n = site->n;
    const std::string number = std::to_string(n.number);
    const PATH phy = l_iophy_path_of_buffer(blc);
    // The I/O-PHY's own level name is the key compared with byte_iophys, so both sides must reduce
    // their paths to the same level. A path left empty gives an empty name, which l_port_map_atoms
    // does not put in the list.
    const std::string lane = phy.empty() ? std::string() : phy.back();
    const U2B2_CONFIG* h = l_sub_config(config, l_append(phy, {"io12phy"}));
    const std::string pad = "io_phy_pad_sig[" + number + "]";
    CDB_ATOM_ITERM* oe = obuf ? atom->get_input_term_by_type(DB_INPUT_PORT_TYPE(22), 0) : nullptr;
    const bool oe_connected = oe != nullptr && oe->is_connected(false);
    CDB_ATOM_OTERM* out = atom->get_output_term_by_type(DB_OUTPUT_PORT_TYPE(114), 0);
    // The pad entry comes from the data input of an output buffer but from the output of an input
    // buffer. For number 5 both use "io_phy_pad_sig[5]"; a connected output enable adds
    // "o_phy_io_pad_doe_5".
    if (obuf) {
        l_enter(db, device, h, atom_id, atom->get_input_term_by_type(DB_INPUT_PORT_TYPE(9), 0), pad,
                U2B2_PORT_MAP_TYPE_POWER);
        if (oe_connected)
            l_enter(db, device, h, atom_id, oe, "o_phy_io_pad_doe_" + number, U2B2_PORT_MAP_TYPE_POWER);
    } else {
        l_enter(db, device, h, atom_id, out, pad, U2B2_PORT_MAP_TYPE_POWER);
    }
    // With a BYTE in the same I/O-PHY the buffer stops here, because l_port_map_byte_power enters
    // the same drive-enable and sense-amplifier port names from the BYTE's terminals.
    if (std::find(byte_iophys.begin(), byte_iophys.end(), lane) != byte_iophys.end())
        return;
    if (!obuf) {
        const U2B2_CONFIG* rx = l_sub_config(config, l_append(phy, {"io12phy", "io75xddrtbxrx_rxtop_" + number}));
        l_enter(db, device, rx, atom_id, out, "i_rx_senseampen", U2B2_PORT_MAP_TYPE_POWER);
        return;
    }
    const U2B2_CONFIG* tx = l_sub_config(config, l_append(phy, {"io12phy", "io75xddrtbxtx_txtop_" + number}));
    // Both enable ports take the output enable when it is connected. Otherwise the buffer's output
    // is offered in its place, so a buffer without an enable is still represented on them.
    for (const char* port : {"i_tx_drven_ph0", "i_tx_drven_ovrd_en"}) {
        if (oe_connected)
            l_enter(db, device, tx, atom_id, oe, port, U2B2_PORT_MAP_TYPE_POWER);
        else
            l_enter(db, device, tx, atom_id, out, port, U2B2_PORT_MAP_TYPE_POWER);
    }
}

// Spreads the terminals of a BYTE over the twelve transmit and receive blocks of its I/O-PHY and
// over the shared clock block. Port names are assembled from text, so each assembled name must
// exist in the symbol table or l_iport stops the run.
void l_port_map_byte_power(unsigned atom_id, U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip)
{
    const DBCM_DEVICE* device = l_device(chip);
    const PATH p = l_get_iophy_path(atom_id, config, device);
    // The clock block is not below the BYTE's level but beside it, hence one level is dropped
    // before the two control levels are added.
    const PATH c = l_drop(p, 1, {"io12phyctrl_wrp", "io12phyctrl"});
    const auto map = [&](const PATH& path, const std::string& leaf, const std::string& kind, const std::string& port,
                         int index) {
        l_base_map_term(atom_id, db, config, device, path, leaf, kind, port, static_cast<unsigned short>(index));
    };
    const auto s = [](int i) { return std::to_string(i); };
    for (int i = 0; i < 12; ++i) {
        // Pins 4 to 7 use the strobe enables and the others the data enables. The pin number is
        // part of the port name and the terminal index stays 0: pin 3 gives
        // "DB_IPORT_PHY_TX_WRDATA_EN3", pin 4 gives "DB_IPORT_PHY_TX_WR_DQS_EN4".
        const char* kind = i >= 4 && i <= 7 ? "DB_IPORT_PHY_TX_WR_DQS_EN" : "DB_IPORT_PHY_TX_WRDATA_EN";
        map(p, "io75xddrtbxtx_txtop_" + s(i), kind + s(i), "i_tx_drven_ph0", 0);
    }
    // Here the port kind is the same for each pin and the pin is the terminal index, the reverse
    // of the loop above.
    for (int i = 0; i < 12; ++i)
        map(p, "io75xddrtbxtx_txtop_" + s(i), "DB_IPORT_PHY_GPIO_OE", "i_tx_drven_ovrd_en", i);
    for (int i = 0; i < 12; ++i) {
        // Pins 0 to 5 belong to the first group and 6 to 11 to the second, whose terminal index
        // starts again at 0. Pin 8 thus reads "DB_IPORT_PHY_SDLL1_DQSP" at index 2 but is entered
        // on "io75xddrtbxrx_rxtop_8".
        const bool first = i < 6;
        const std::string kind = first ? "DB_IPORT_PHY_SDLL0_DQSP" : "DB_IPORT_PHY_SDLL1_DQSP";
        map(p, "io75xddrtbxrx_rxtop_" + s(i), kind, "i_rx_clkrx0dqsp", first ? i : i - 6);
        // The same terminal is entered a second time on the shared block. The six terminals of a
        // group go to one port there, "o_piclk[12]" or "o_piclk[13]".
        map(c, "u_io75xddrtbxdll_mdllpitop", kind, first ? "o_piclk[12]" : "o_piclk[13]", first ? i : i - 6);
    }
    for (int i = 0; i < 12; ++i)
        map(p, "io75xddrtbxrx_rxtop_" + s(i), "DB_IPORT_PHY_RX_SENSEAMPEN", "i_rx_senseampen", i);
}

// Power entries of a BYTE_CONTROL atom. Unlike a BYTE, its blocks lie directly under its own path,
// so no level is dropped.
void l_port_map_byte_control_power(unsigned atom_id, U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config,
                                   const DBCM_CHIP* chip)
{
    const DBCM_DEVICE* device = l_device(chip);
    const PATH p = l_get_iophy_path(atom_id, config, device);
    const auto map = [&](const std::string& leaf, const std::string& kind, const std::string& port, int index) {
        l_base_map_term(atom_id, db, config, device, p, leaf, kind, port, static_cast<unsigned short>(index));
    };
    // Clock output i goes to "o_piclk[i]" for 0 to 11; the ports 12 and 13 of the same name get
    // their entries from the BYTE in l_port_map_byte_power.
    for (int i = 0; i < 12; ++i)
        map("u_io75xddrtbxdll_mdllpitop", "DB_OPORT_PHYCTRL_TX_CLKPI", "o_piclk[" + std::to_string(i) + "]", i);
    map("u_io75xddrtbxdll_mdllpitop", "DB_OPORT_PHYCTRL_TX_CLKREFDIVBY2", "o_refpiclk", 0);
    map("u_io75xddrtbxdll_mdllpitop", "DB_IPORT_PHYCTRL_PLLVCOCLK", "i_vcoclk", 0);
    map("u_io75xddrtbxdll_clkalignphdet", "DB_OPORT_PHYCTRL_U_IO12PHYCTRL_LOGIC_O_PHY_CLK_GATED", "i_phyclk", 0);
    // One pass for each of the two strobe blocks. For s = 1 and i = 2,
    // "DB_OPORT_PHYCTRL_SDLL1_DQSP" at index 2 goes to "o_clkdqspi_p[2]" of the leaf ending in
    // "_1", and that leaf's receive enable is the control input at index 1.
    for (int s = 0; s < 2; ++s) {
        const std::string leaf = "u_io75xddrtbxsdll_sdlpitop_" + std::to_string(s);
        for (int i = 0; i < 6; ++i)
            map(leaf, "DB_OPORT_PHYCTRL_SDLL" + std::to_string(s) + "_DQSP", "o_clkdqspi_p[" + std::to_string(i) + "]", i);
        map(leaf, "DB_IPORT_PHYCTRL_RDDATA_EN", "i_rcvenpiclk", s);
    }
}

// Walks the atoms of the bank twice and sends each to the helper for its type, for either timing
// or power. An empty bank returns at once, so callers need not test for it.
void l_port_map_atoms(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip,
                      U2B2_PORT_MAP_TYPE_ENUM type)
{
    if (config->is_empty())
        return;
    const DBCM_DEVICE* device = l_device(chip);
    std::vector<std::string> byte_iophys;
    // The I/O-PHYs with a BYTE are collected before any buffer is mapped, since a buffer may come
    // before its BYTE in the atom order and the power map of the buffer depends on the complete
    // list.
    for (unsigned id : config->get_atoms())
        if (l_is_type(l_atom(config, id), "ORDANE_BYTE")) {
            // Dropping the BYTE's own level leaves its I/O-PHY, whose last level is what
            // l_port_map_buffers_power compares with. Changing the levels cut here without those
            // in l_iophy_path_of_buffer would break the match.
            const PATH path = l_drop(l_get_iophy_path(id, config, device), 1);
            if (!path.empty())
                byte_iophys.push_back(path.back());
        }
    const bool power = type == U2B2_PORT_MAP_TYPE_POWER;
    // Buffers and BYTE atoms have entries for both types, with extra ones for power. Flip-flops
    // and fabric adaptors are mapped for timing alone and BYTE_CONTROL for power alone. Atoms of
    // other types get nothing here.
    for (unsigned id : config->get_atoms()) {
        const CDB_ATOM_NODE* atom = l_atom(config, id);
        if (atom->is_io_ibuf() || atom->is_io_obuf()) {
            l_port_map_buffers(id, db, config, chip, type);
            if (power)
                l_port_map_buffers_power(id, db, config, chip, byte_iophys);
        } else if (CUT_ATOM_UTIL::is_periphery_ff(atom)) {
            if (!power)
                l_port_map_ff(id, db, config, chip);
        } else if (l_is_type(atom, "ORDANE_BYTE")) {
            l_port_map_byte_pad_data(id, db, config, chip, type);
            if (power)
                l_port_map_byte_power(id, db, config, chip);
        } else if (l_is_type(atom, "ORDANE_BYTE_CONTROL")) {
            if (power)
                l_port_map_byte_control_power(id, db, config, chip);
        } else if (l_is_type(atom, "ORDANE_LANE_C2P_FABRIC_ADAPTOR") || l_is_type(atom, "ORDANE_LANE_P2C_FABRIC_ADAPTOR") ||
                   l_is_type(atom, "ORDANE_HMC_C2P_FABRIC_ADAPTOR") || l_is_type(atom, "ORDANE_HMC_P2C_FABRIC_ADAPTOR")) {
            if (!power)
                l_port_map_adaptor(id, db, config, chip, false);
        } else if (l_is_type(atom, "ORDANE_SSM_P2C_FABRIC_ADAPTOR") || l_is_type(atom, "ORDANE_SSM_C2P_FABRIC_ADAPTOR")) {
            if (!power)
                l_port_map_adaptor(id, db, config, chip, true);
        }
    }
}

// ---- Power id callbacks ----

const DEV_DEVICE* l_current_device()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        l_internal_error("device", __LINE__);
    return device;
}

const DYGR_ROUTE_INFO* l_route_info()
{
    const DEV_DEVICE* device = l_current_device();
    // A device without die information gives null instead of an error. The port lookups below test
    // for that and answer k_no_gid.
    return device->get_die_info() != nullptr ? device->get_die_info()->get_route_info() : nullptr;
}

// Finds the id of the I/O-PHY that holds a buffer by walking the bank's module along the buffer's
// shortened path. An atom that is no buffer gives k_no_gid, while a bank without a top-level gid
// is an internal error.
unsigned l_get_iophy_gid(const CDB_ATOM_NODE* atom, const U2B2_CONFIG* config, const DBCM_CHIP* chip)
{
    const DBCM_DEVICE* device = l_device(chip);
    if (!atom->is_io_ibuf() && !atom->is_io_obuf())
        return k_no_gid;
    ZSYM_PATH path;
    for (const std::string& piece : l_iophy_path_of_buffer(l_blc_text(atom->get_id())))
        path.push_back(ZSYM::use(ZSYM_NS_CONFIG_MODEL, piece));
    const std::shared_ptr<const CUT_DEV_DYGR_DBCM_UTIL> util = cut_dev_obtain_dygr_dbcm_util(l_route_info(), device);
    // This gid serves just for the check that follows and is not passed to the lookup. A missing
    // utility object counts as no gid and ends in the same error.
    const unsigned top = util ? util->get_top_level_dygr_block_gid(config->get_bcm_block_id()) : k_no_gid;
    // The bank's place block stands behind its top-level gid; without one there is no module to
    // look the I/O-PHY up in.
    if (top == k_no_gid)
        l_internal_error("pb_id", __LINE__);
    const DEV_DEVICE* current = l_current_device();
    // The lookup requires a place for the path it resolved; the result is not used here.
    ZSYM_PATH out_path;
    return U2B2_GENERIC::UTILS::get_gid_from_udm(config, current->get_udm_db(),
                                                 U2B2_GENERIC::ATOM_DATABASE_ACCESSOR(current->get_basic_info()->get_device_enum()), path,
                                                 out_path, nullptr);
}

unsigned l_get_iophy_gid_for_iterm(unsigned gid, const CDB_ATOM_ITERM* iterm, const U2B2_CONFIG* config,
                                   const DBCM_CHIP* chip)
{
    // Answers just for the data input (9) and the output enable (22) of an output buffer. An
    // invalid gid is stopped here, before the buffer's path is read.
    if (gid == k_no_gid || config == nullptr || (iterm->get_port_type() != 9 && iterm->get_port_type() != 22))
        return k_no_gid;
    l_device(chip);
    const BUFFER_NUMBER n = l_buffer_number(l_blc_text(iterm->get_atom()->get_id()));
    const DYGR_ROUTE_INFO* route = l_route_info();
    // Both input kinds lead to the same port, chosen by the buffer number: number 5 gives
    // "i_phytop_gpio_dout[5]". The output form below uses "o_phytop_gpio_din[5]" for the same
    // number.
    return route ? route->get_block_icd_port_gid(gid, 1, "i_phytop_gpio_dout[" + std::to_string(n.number) + "]") : k_no_gid;
}

// Unlike the input form, an invalid gid is handed on: the routing graph answers none for it.
unsigned l_get_iophy_gid_for_oterm(unsigned gid, const CDB_ATOM_OTERM* oterm, const U2B2_CONFIG* config,
                                   const DBCM_CHIP* chip)
{
    if (config == nullptr || oterm->get_port_type() != 114)
        return k_no_gid;
    l_device(chip);
    const BUFFER_NUMBER n = l_buffer_number(l_blc_text(oterm->get_atom()->get_id()));
    const DYGR_ROUTE_INFO* route = l_route_info();
    return route ? route->get_block_icd_port_gid(gid, 2, "o_phytop_gpio_din[" + std::to_string(n.number) + "]") : k_no_gid;
}

// Power callback for inputs: resolves the I/O-PHY first and then the port on it. Inputs are
// answered for output buffers alone; l_oterm_id mirrors this by answering outputs for input
// buffers alone.
unsigned l_iterm_id(const CDB_ATOM_ITERM* iterm, U2B2_PORT_MAP_DB*, const U2B2_CONFIG* config, const DBCM_CHIP* chip,
                    bool& flag)
{
    const CDB_ATOM_NODE* atom = iterm != nullptr ? iterm->get_atom() : nullptr;
    if (atom == nullptr || !atom->is_io_obuf())
        return k_no_gid;
    // Set once the atom is accepted: false here, true in l_oterm_id. For a rejected terminal the
    // caller's value stays unchanged.
    flag = false;
    return l_get_iophy_gid_for_iterm(l_get_iophy_gid(atom, config, chip), iterm, config, chip);
}

unsigned l_oterm_id(const CDB_ATOM_OTERM* oterm, U2B2_PORT_MAP_DB*, const U2B2_CONFIG* config, const DBCM_CHIP* chip,
                    bool& flag)
{
    const CDB_ATOM_NODE* atom = oterm != nullptr ? oterm->get_atom() : nullptr;
    if (atom == nullptr || !atom->is_io_ibuf())
        return k_no_gid;
    flag = true;
    return l_get_iophy_gid_for_oterm(l_get_iophy_gid(atom, config, chip), oterm, config, chip);
}

// Matches parts of the path, not the whole of it; just the first expression is tied to the end of
// the text. The expressions are compiled once, on the first call, and the function is used when
// the power map check is switched on.
bool l_power_path_filter(const std::string& path)
{
    static const std::regex k_expressions[] = {std::regex("io12phyctrl_wrp$"), std::regex("x_lvdsrx_mux/x_pin.*_mux"),
                                               std::regex("x_gpio_.*mux"), std::regex("xiofbradapt/xcenter")};
    for (const std::regex& e : k_expressions)
        if (std::regex_search(path, e))
            return true;
    return false;
}

// ---- Programmable inversions ----

using NODE_PTR = U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::NODE>;
using ITERM_PTR = U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ITERM>;

// The node's input of that kind (index 0) when it is present: a terminal that is connected.
ITERM_PTR l_present_input(const NODE_PTR& node, DB_INPUT_PORT_TYPE kind)
{
    ITERM_PTR term = node->get_iterm(dsym_enum_to_symbol<DB_INPUT_PORT_TYPE>(kind), 0);
    // An unconnected terminal is reset to null, so callers have a single test for both absent and
    // unconnected inputs.
    if (term && !term->is_connected())
        term.reset();
    return term;
}

bool l_is_ddio_oe(const CDB_ATOM_NODE* atom) { return l_is_basic(atom, CDB_ATOM_BASIC_TYPE_DDIO_OE); }
bool l_is_ddio_in_or_out(const CDB_ATOM_NODE* atom)
{
    return l_is_basic(atom, CDB_ATOM_BASIC_TYPE_DDIO_IN) || l_is_basic(atom, CDB_ATOM_BASIC_TYPE_DDIO_OUT);
}

// Accepts the same pairs of atom type and input kind that rpi_map programs itself after the
// generic step: 22, 8, 73 and 74 on a DDIO output enable, 8, 73 and 74 on the other DDIO atoms,
// 850, 82, and 8 on a flip-flop. A kind added in one place needs adding in the other.
bool l_rpi_first_filter(const CDB_ATOM_ITERM* term)
{
    const CDB_ATOM_NODE* atom = term != nullptr ? term->get_atom() : nullptr;
    if (atom == nullptr)
        return false;
    const int kind = term->get_port_type();
    const bool control = kind == 8 || kind == 73 || kind == 74;
    return (kind == 22 && l_is_ddio_oe(atom)) || (kind == 850 && atom->is_pseudo_diff_out()) ||
           (control && (l_is_ddio_oe(atom) || l_is_ddio_in_or_out(atom))) ||
           (kind == 8 && CUT_ATOM_UTIL::is_periphery_ff(atom)) || (kind == 82 && CUT_ATOM_IO::is_io_oe_delay_chain(atom));
}

bool l_rpi_second_filter(const CDB_ATOM_ITERM* term)
{
    const CDB_ATOM_NODE* atom = term != nullptr ? term->get_atom() : nullptr;
    // Picks out bit 55 of the C2P input; the atom must also sit on a lane C2P adaptor location,
    // tested below.
    if (atom == nullptr || term->get_port_type() != l_iport("DB_IPORT_C2P") || term->get_port_index() != 55)
        return false;
    const std::optional<DEV_ELEMENT_ENUM> element =
        dsym_symbol_to_enum<DEV_ELEMENT_ENUM>(ZSYM::use(ZSYM_NS_LOCATION_ELEMENT, "LANE_C2P_FABRIC_ADAPTOR"));
    // An element name the symbol table does not know gives false, whereas l_iport would stop the
    // run.
    return element && atom->get_location_element() == static_cast<unsigned>(*element);
}

// The one output buffer whose output enable the start atom's output reaches; the flag of that
// input folded into invert.
bool l_fold_output_buffer(const CDB_ATOM_NODE* start, DB_OUTPUT_PORT_TYPE kind, bool invert, const char* count_check)
{
    std::vector<CDB_ATOM_NODE*> found;
    CUT_ATOM_UTIL::get_atoms_via_atom_oterm_iterm_type(start, kind, DB_INPUT_PORT_TYPE(22), CDB_ATOM_BASIC_TYPE(204),
                                                       found, 0, true, CDB_TRAVERSE_HIERARCHY);
    // Exactly one output buffer must be reached. With none, or with several whose flags might
    // differ, there is no single inversion to fold in, so the caller's text is reported as an
    // internal error.
    if (found.size() != 1)
        l_internal_error(count_check, __LINE__);
    const CDB_ATOM_NODE* src = found.front();
    if (!(src && src->is_io_obuf()))
        l_internal_error("src && src->is_io_obuf()", __LINE__);
    const CDB_ATOM_ITERM* oe = src->get_input_term_by_type(DB_INPUT_PORT_TYPE(22), 0);
    // Flag 0x20 on the buffer's enable flips the value: true with the flag set becomes false, and
    // without the flag it passes unchanged.
    return oe != nullptr && oe->has_flag(0x20) ? !invert : invert;
}

// Programs one control input of an atom; an absent node or an unconnected input is skipped without
// an error.
void l_rpi_port_map_ddio_signals(unsigned atom_id, const U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config,
                                 DBCM_CHIP* chip, CDB_CHIP_DB_ENTRY_WRAPPER* entry, DB_INPUT_PORT_TYPE kind)
{
    if (config->is_empty())
        return;
    l_device(chip);
    const NODE_PTR node = config->get_netlist()->get_node(atom_id);
    if (!node)
        return;
    const ITERM_PTR term = l_present_input(node, kind);
    // The value handed on is the opposite of the terminal's own inversion, so an input that is not
    // inverted passes true. l_rpi_output_enable differs: it starts from the inversion itself.
    if (term)
        U2B2_GENERIC::rpi_map_iterm(db, config, chip, entry, term,
                                    !U2B2_CONFIG_CREATOR_MODULE::is_iterm_inverted(node, term));
}

// Programs the output-enable input of the atom with the parity of its own, the path's and the
// output buffer's inversions.
void l_rpi_output_enable(unsigned atom_id, const U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, DBCM_CHIP* chip,
                         CDB_CHIP_DB_ENTRY_WRAPPER* entry, DB_INPUT_PORT_TYPE input, DB_OUTPUT_PORT_TYPE output,
                         bool through_delay_chain, const char* count_check)
{
    const NODE_PTR node = config->get_netlist()->get_node(atom_id);
    if (!node)
        return;
    const ITERM_PTR term = l_present_input(node, input);
    if (!term)
        return;
    // Each inversion along the way flips this once, so two cancel: an inverted input, an inverted
    // delay chain and a plain buffer give true, then false, and the chip gets false.
    bool invert = U2B2_CONFIG_CREATOR_MODULE::is_iterm_inverted(node, term);
    const CDB_ATOM_NODE* start = node->get_atom();
    DB_OUTPUT_PORT_TYPE kind = output;
    if (through_delay_chain) {
        CDB_ATOM_OTERM* out = start->get_output_term_by_type(output, 0);
        if (out != nullptr && cdb_is_connected(out, CDB_TRAVERSE_HIERARCHY)) {
            // Just the first fanout is looked at. If it is not an output-enable delay chain, the
            // search for the buffer starts at the atom itself.
            CDB_ATOM_FANOUT_ITERATOR<false> it(out, CDB_TRAVERSE_HIERARCHY);
            if (!it.at_end() && CUT_ATOM_IO::is_io_oe_delay_chain((*it)->get_atom())) {
                if ((*it)->has_flag(0x20))
                    invert = !invert;
                // Atom and output kind must change together: the search now leaves from the delay
                // chain, whose output kind is not that of the original atom.
                start = (*it)->get_atom();
                kind = l_oport("DB_OPORT_EREG_DOUT");
            }
        }
    }
    invert = l_fold_output_buffer(start, kind, invert, count_check);
    U2B2_GENERIC::rpi_map_iterm(db, config, chip, entry, term, invert);
}

// Callback for the host's unused-register step: finds the register half below the given block and
// marks its clock as unregistered. A register block outside the three rows is ignored. For
// "xio_gpio_oreg" the entry goes on "xio_gpio_ddio_out" and its port "clk".
void do_ddio_unused_register_mapping(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip,
                                     std::string path, std::string register_block, unsigned atom_id)
{
    struct ROW {
        const char* block;
        const char* child;
        const char* clock;
    };
    static constexpr ROW k_rows[] = {
        {"xio_gpio_ireg", "xio_gpio_ddio_in", "capt_pej_clk"},
        {"xio_gpio_oreg", "xio_gpio_ddio_out", "clk"},
        {"xio_gpio_ereg", "xio_gpio_oe_reg", "fr_clk_buf"},
    };
    for (const ROW& row : k_rows) {
        if (register_block != row.block)
            continue;
        // The path is lower-cased because block lookups here use lower-case names; register_block
        // is compared as it comes and must already be in lower case.
        const U2B2_CONFIG* r = l_sub_config(config, l_split(l_lower(path)));
        const U2B2_CONFIG* d = l_sub_config(r, {row.child});
        U2B2_GENERIC::UTILS::do_register_unmap(db, chip, atom_id, d, row.clock);
        return;
    }
}

} // namespace

// ---- The creator's steps ----

void U2B2_IO96B_CONFIG_CREATOR_MODULE::port_map_top_level(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config,
                                                          const DBCM_CHIP* chip)
{
    const auto no_oterm = [](const CDB_ATOM_OTERM*) { return false; };
    const auto no_iterm = [](const CDB_ATOM_ITERM*) { return false; };
    // The atom filter accepts I/O pads, and the terminal filters answer false for every terminal.
    U2B2_GENERIC::port_map_top_level(db, config, chip, m_accessor,
                                     [](const CDB_ATOM_NODE* atom) { return atom->is_io_pad(); }, no_oterm, no_iterm,
                                     no_oterm, no_iterm, no_oterm, no_iterm, false);
}

void U2B2_IO96B_CONFIG_CREATOR_MODULE::port_map_timing(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config,
                                                       const DBCM_CHIP* chip)
{
    const auto no_oterm = [](const CDB_ATOM_OTERM*) { return false; };
    const auto no_iterm = [](const CDB_ATOM_ITERM*) { return false; };
    U2B2_GENERIC::port_map_timing(db, config, chip, m_accessor, [](const CDB_ATOM_NODE*) { return false; }, no_oterm,
                                  no_iterm, no_oterm, no_iterm, false);
    U2B2_GENERIC::register_map(db, config, chip, m_accessor);
    U2B2_GH_IOPLL::register_map(db, config, chip);
    // The bank's own timing entries follow the generic ones. Up to this point an empty bank goes
    // through the same calls.
    l_port_map_atoms(db, config, chip, U2B2_PORT_MAP_TYPE_TIMING);
    if (config->is_empty())
        return;
    // The unmap steps are for banks with atoms. They share one callback that turns flip-flop
    // instances into register blocks, and the last step also takes the routine that picks the
    // clock of an unused register half.
    U2B2_GENERIC::register_unmap(db, config, chip, m_accessor, get_blc_path_from_blc_instance);
    U2B2_GH_IOPLL::register_unmap(db, config, chip, m_accessor, get_blc_path_from_blc_instance);
    U2B2_GENERIC::UTILS::do_unused_atom_register_unmap(config, chip, db, m_accessor, get_blc_path_from_blc_instance,
                                                       do_ddio_unused_register_mapping);
}

void U2B2_IO96B_CONFIG_CREATOR_MODULE::port_map_power(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config,
                                                      const DBCM_CHIP* chip)
{
    // Held while the power maps run, as the host's steps expect.
    const std::shared_ptr<const CUT_DEV_DYGR_DBCM_UTIL> util =
        cut_dev_obtain_dygr_dbcm_util(l_route_info(), chip != nullptr ? chip->get_device() : nullptr);
    // Besides its filters this step takes l_iterm_id and l_oterm_id, which supply the routing ids
    // for buffer terminals that the generic code asks about.
    U2B2_GENERIC::port_map_power(
        db, config, chip, m_accessor,
        [](const CDB_ATOM_NODE* atom) {
            return CUT_ATOM_UTIL::is_periphery_ff(atom) || atom->is_io_ibuf() || atom->is_io_obuf();
        },
        [](const CDB_ATOM_NODE*) { return false; }, [](const CDB_ATOM_OTERM*) { return false; },
        [](const CDB_ATOM_ITERM*) { return false; }, [](const UDM_MODULE*) { return false; }, l_iterm_id, l_oterm_id);
    l_port_map_atoms(db, config, chip, U2B2_PORT_MAP_TYPE_POWER);
    // Runs last, so that the check sees the generic entries and the bank's own ones together.
    if (s_check_power_port_maps)
        U2B2_GENERIC::check_power_port_maps(db, config, chip, m_accessor, l_power_path_filter,
                                            [](const UDM_MODULE*) { return false; });
}

void U2B2_IO96B_CONFIG_CREATOR_MODULE::rpi_map(const U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, DBCM_CHIP* chip,
                                               CDB_CHIP_DB_ENTRY_WRAPPER* entry)
{
    if (config->is_empty())
        return;
    U2B2_GENERIC::rpi_map(db, config, chip, entry, U2B2_GENERIC::ITERM_FILTER(l_rpi_first_filter),
                          U2B2_GENERIC::ITERM_FILTER(l_rpi_second_filter));
    l_device(chip);
    // Programs several control inputs of one atom in turn; kinds that are not connected drop out
    // in l_rpi_port_map_ddio_signals.
    const auto controls = [&](unsigned id, std::initializer_list<int> kinds) {
        for (int kind : kinds)
            l_rpi_port_map_ddio_signals(id, db, config, chip, entry, DB_INPUT_PORT_TYPE(kind));
    };
    for (unsigned id : config->get_atoms()) {
        const CDB_ATOM_NODE* atom = l_atom(config, id);
        if (l_is_ddio_oe(atom)) {
            // The one case that looks through a delay chain: the enable of a DDIO output-enable
            // atom may pass one on its way to the buffer, and that inversion has to count too. The
            // atom's clock-enable and other control inputs follow separately.
            l_rpi_output_enable(id, db, config, chip, entry, DB_INPUT_PORT_TYPE(22), DB_OUTPUT_PORT_TYPE(3), true,
                                "(ddio_oe_fanout_obuf.size() == 1)");
            controls(id, {8, 73, 74});
        } else if (l_is_ddio_in_or_out(atom)) {
            controls(id, {8, 73, 74});
        } else if (atom->is_pseudo_diff_out()) {
            l_rpi_output_enable(id, db, config, chip, entry, DB_INPUT_PORT_TYPE(850), DB_OUTPUT_PORT_TYPE(726), false,
                                "(pdo_oe_fanout_obuf.size() == 1)");
        } else if (CUT_ATOM_UTIL::is_periphery_ff(atom)) {
            controls(id, {8});
        } else if (CUT_ATOM_IO::is_io_oe_delay_chain(atom)) {
            // The chain is itself the start here, so its own output leads to the buffer and there
            // is no further chain to look through.
            l_rpi_output_enable(id, db, config, chip, entry, DB_INPUT_PORT_TYPE(82), l_oport("DB_OPORT_EREG_DOUT"), false,
                                "(oe_dly_fanout_obuf.size() == 1)");
        }
    }
}
