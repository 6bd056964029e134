/*
 * Maps the terminals of one reference-clock atom by composing block port names from settings
 * instead of searching routes. l_port_map_refclk finds the configuration of the atom's block,
 * reads two enum values from the atom, and then works in two steps: a first group of entries that
 * depends on the pass, and a loop over three tile sub-configurations steered by their chip
 * settings. Both steps make their entries through l_map_in and l_map_out, which intern the
 * composed name and hand it to l_map_term. The dispatcher gets here through the registry object at
 * the end of the unnamed namespace.
 */
#include "u2b2_ioss_tb_io96_port_map_refclk.h"

#include "u2b2_ioss_tb_io96_port_map.h"
#include "u2b2_ioss_tb_io96_port_map_registry.h"
#include "u2b2_ioss_tb_utils.h"
#include "u2b2_ioss_zsym_auto.h"

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cga/cga_data_enums.h>
#include <cga/cga_interface.h>
#include <cga/cga_param_enums.h>
#include <dbcm/dbcm_chip.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_generic.h>
#include <u2b2/u2b2_netlist.h>
#include <ztl/ztl_enum.h>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/replace.hpp>
#include <boost/algorithm/string/split.hpp>

#include <cctype>
#include <string>
#include <vector>

namespace {

constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_tb_io96_config_creator_module";

// Callers use a pointer straight after its null check with no else branch, which holds only
// because this does not return.
[[noreturn]] void l_internal_error(const std::string& text, int line)
{
    u2b2_ioss_internal_error(text.c_str(), k_source, line);
}

constexpr unsigned k_pin_in = 774;
// The clock-network pairs, in the order they are mapped: (input, output) of the first pair, then
// of the second.
constexpr unsigned k_net_in_0 = 14333, k_net_out_0 = 14944, k_net_in_1 = 14334, k_net_out_1 = 14945;
// Tile port i (1 to 3): top side input 14334 + 2i, output 14945 + 2i; bottom side one more.
unsigned l_tile_top_in(unsigned i) { return 14334 + 2 * i; }
// Over i = 1 to 3 the four formulas fill inputs 14336 to 14341 and outputs 14947 to 14952, top and
// bottom alternating, so they never meet the clock-network numbers above.
unsigned l_tile_bottom_in(unsigned i) { return 14335 + 2 * i; }
unsigned l_tile_top_out(unsigned i) { return 14945 + 2 * i; }
unsigned l_tile_bottom_out(unsigned i) { return 14946 + 2 * i; }

bool l_has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The configuration of the atom's block: its block-level path, lower case, "__" read as "/",
// split at runs of "/".
const U2B2_CONFIG* l_block_config(const U2B2_CONFIG* config, unsigned atom_id)
{
    std::string path = U2B2_GENERIC::UTILS::get_blc_instance_path(atom_id);
    for (char& c : path)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // A flattened separator becomes a path level: "A__B/C" ends up as the pieces a, b, c. Token
    // compression then keeps "a__/b", which turns into "a//b", from producing an empty piece in
    // the middle.
    boost::algorithm::replace_all(path, "__", "/");
    std::vector<std::string> pieces;
    boost::algorithm::split(pieces, path, boost::algorithm::is_any_of("/"), boost::algorithm::token_compress_on);
    return config->get_descendant(pieces);
}

// The pin port of a clock source; null for the pin-0 source, whose port lies on the multiplexer.
const char* l_pin_port(const char* source)
{
    // A null text is read as "", because a std::string must not be built from a null pointer.
    const std::string s = source == nullptr ? "" : source;
    if (s == "REFCLK_REFCLK_SRC_CLKIN_PIN0")
        return nullptr;
    if (s == "REFCLK_REFCLK_SRC_CLKIN_PIN1")
        return "ref_clkin_pin[1]";
    if (s == "REFCLK_REFCLK_SRC_CLKIN_PIN2")
        return "ref_clkin_pin[2]";
    // The fallback as well as the pin 3 case: an empty or unlisted source text also ends here.
    return "ref_clkin_pin[3]";
}

// The entry is keyed on the atom but placed on target, which can be the bank configuration, the
// multiplexer or a tile. Only bus index 0 of the port is looked up.
void l_map_in(U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device, const U2B2_CONFIG* target, const CDB_ATOM_NODE* atom,
              unsigned port, const std::string& name, U2B2_PORT_MAP_TYPE_ENUM type)
{
    U2B2_IOSS_TB_UTILS::l_map_term(db, device, target, atom->get_id(),
                                   atom->get_input_term_by_type(DB_INPUT_PORT_TYPE(port), 0),
                                   U2B2_IOSS_TB_UTILS::BCM_SYMBOL(ZSYM::use(1, name)), type);
}

// An output the atom does not have is passed over without an entry or an error, so callers may ask
// for any output number.
void l_map_out(U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device, const U2B2_CONFIG* target, const CDB_ATOM_NODE* atom,
               unsigned port, const std::string& name, U2B2_PORT_MAP_TYPE_ENUM type)
{
    if (CDB_ATOM_OTERM* out = atom->get_output_term_by_type(DB_OUTPUT_PORT_TYPE(port), 0))
        U2B2_IOSS_TB_UTILS::l_map_term(db, device, target, atom->get_id(), out, U2B2_IOSS_TB_UTILS::BCM_SYMBOL(ZSYM::use(1, name)), type);
}

// Adapter from the registry's single-argument form to the plain parameter list, which other code
// can call directly.
void l_map_refclk(const U2B2_IOSS_UTILS::PORT_MAP_ARGS& a)
{
    U2B2_IOSS_UTILS::l_port_map_refclk(a.atom_id, a.config, a.db, a.type, a.device, a.chip);
}

// The constructor enters the map while static objects are initialised. The text is the lookup key,
// so it must stay equal to the name the dispatcher asks for.
const U2B2_IOSS_UTILS::PORT_MAP_ENTRY k_entry{"l_port_map_refclk", &l_map_refclk};

} // namespace

namespace U2B2_IOSS_UTILS {

void l_port_map_refclk(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, U2B2_PORT_MAP_TYPE_ENUM type,
                       const DBCM_DEVICE* device, const DBCM_CHIP* chip)
{
    namespace BLOCK = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs;
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* netlist = config->get_atom_netlist();
    if (netlist == nullptr)
        l_internal_error("netlist != nullptr", __LINE__);
    const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node = netlist->get_node(atom_id);
    if (!node)
        l_internal_error("atom != nullptr", __LINE__);
    const CDB_ATOM_NODE* atom = node->get_atom();
    const bool pls = config->get_type() == BLOCK::TBIO96PLS_WR || config->get_type() == BLOCK::TBIO96PLS_LT_WR;

    // Needed in both passes: even when the entries go on config itself, the tile settings are read
    // from sub-configurations below this one.
    const U2B2_CONFIG* refclk = l_block_config(config, atom_id);
    if (refclk == nullptr)
        l_internal_error("refclk_config", __LINE__);
    const ZSYM bidi_setting = ZSYM::use(1, "a_rbrefclk_bidi_setting");

    const CGA_INTERFACE* iface = cga_current_interface();
    if (iface == nullptr)
        l_internal_error("iface != NULL", __LINE__);
    ZTL_ENUM_BASE parity;
    if (!iface->get_enum_data(atom, CGA_ENUM_DATA_ENUM(1665), &parity))
        l_internal_error("success", __LINE__);
    ZTL_ENUM_TYPE<CDB_REFCLK_INPUT_A_REFCLK_REFCLK_SRC_ENUM> source;
    if (!iface->get_enum_data(atom, CGA_ENUM_DATA_ENUM(1675), &source))
        l_internal_error("success", __LINE__);
    // Worked out in both passes but used only outside the top level, where null selects the
    // multiplexer branch.
    const char* pin_port =
        l_pin_port(ztl_get_translator<CDB_REFCLK_INPUT_A_REFCLK_REFCLK_SRC_ENUM>().to_string(source.get_value()));

    // Parity and block type choose the numbers inside the top-level names. Parity 0 on a PLS block
    // gives n = 2, t = 441 and c = 0_56, hence "m2_0_56__clknet48_to_clknet48__ref0_from" for
    // input 14334.
    const bool odd = parity.get_int_value() != 0;
    const std::string n = odd ? "1" : "2";
    const std::string t = odd ? "440" : "441";
    const std::string c = pls ? "0_56" : "0_55";
    const bool top_level = type == U2B2_PORT_MAP_TYPE_TOP_LEVEL;

    if (top_level) {
        l_map_in(db, device, config, atom, k_net_in_0, "s" + n + "_0_0__clknet48_to_clknet48__ref0_to", type);
        l_map_out(db, device, config, atom, k_net_out_0, "s" + n + "_0_0__clknet48_to_clknet48__ref0_from", type);
        // The endings swap in the second pair: here the input takes "_from" and the output "_to",
        // the reverse of the first pair.
        l_map_in(db, device, config, atom, k_net_in_1, "m" + n + "_" + c + "__clknet48_to_clknet48__ref0_from", type);
        l_map_out(db, device, config, atom, k_net_out_1, "m" + n + "_" + c + "__clknet48_to_clknet48__ref0_to", type);
    } else if (pin_port == nullptr) {
        const U2B2_CONFIG* mux = refclk->get_child(ZSYM::use(1, "xio_refclk_mux"));
        if (mux == nullptr)
            l_internal_error("refclk_mux_config", __LINE__);
        l_map_in(db, device, mux, atom, k_pin_in, "clkpin_mux_o", type);
    } else {
        l_map_in(db, device, refclk, atom, k_pin_in, pin_port, type);
    }

    for (unsigned i = 1; i <= 3; ++i) {
        const U2B2_CONFIG* tile = refclk->get_descendant({"xio_ref_clk" + std::to_string(i), "xio_ref_clk_base"});
        if (tile == nullptr)
            l_internal_error("ref_clk_base_config " + std::to_string(i), __LINE__);
        // An unset setting is the null symbol, whose text is read as "".
        const ZSYM value = chip->get_instance(tile->get_bcm_block_id()).get_symbol(U2B2_IOSS_TB_UTILS::BCM_SYMBOL(bidi_setting));
        const char* text = value.is_null() ? nullptr : value.cname();
        const std::string setting = text == nullptr ? "" : text;

        // Top-level names carry the tile number because the three tiles share one target; the
        // timing names can repeat because each tile is its own target. With odd parity and no PLS,
        // tile 1 gets "m440_0_0__ioclknet48_tile_inout__ref_clk1_inout" at the bottom and
        // "s440_0_55__ioclknet48_tile_inout__ref_clk1_inout" on top.
        const U2B2_CONFIG* target = top_level ? config : tile;
        const std::string bottom = top_level ? "m" + t + "_0_0__ioclknet48_tile_inout__ref_clk" + std::to_string(i) + "_inout"
                                             : "ref_clk_inout_btm";
        const std::string top = top_level ? "s" + t + "_" + c + "__ioclknet48_tile_inout__ref_clk" + std::to_string(i) +
                                                "_inout"
                                          : "ref_clk_inout_tp";
        if (l_has(setting, "BTDN"))
            l_map_out(db, device, target, atom, l_tile_bottom_out(i), bottom, type);
        else
            l_map_in(db, device, target, atom, l_tile_bottom_in(i), bottom, type);
        // These are substring tests tried in order. A setting with "TPDN" but without
        // "REFCLKTOREFCLK" is not finished here: it can still match "DRIVEREFCLK" below and map
        // the output.
        if ((l_has(setting, "TPDN") || l_has(setting, "TPDIS")) && l_has(setting, "REFCLKTOREFCLK"))
            l_map_in(db, device, target, atom, l_tile_top_in(i), top, type);
        else if (l_has(setting, "TPUP") || l_has(setting, "DRIVEREFCLK") || l_has(setting, "WKUP"))
            l_map_out(db, device, target, atom, l_tile_top_out(i), top, type);
    }
}

} // namespace U2B2_IOSS_UTILS
