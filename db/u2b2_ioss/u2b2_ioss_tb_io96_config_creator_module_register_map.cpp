/*
 * Ties an atom's registers to clock ports of a block, and finds the configuration that holds that
 * block from the atom's instance path. The path helpers turn text into pieces and then into a
 * descendant configuration; the mapping helpers turn a configuration's BCM block id and a port
 * name into a handle and write it to the port map database. do_register_map instead walks the
 * device's block tree down from a block id. A block, sub-configuration, index digit or atom that
 * cannot be found ends in an internal error, so callers need no null test. The eSRAM map is also
 * wrapped in a static registry entry under the name "l_map_register".
 */
#include "u2b2_ioss_tb_io96_config_creator_module_register_map.h"

#include "u2b2_ioss_tb_io96_port_map_registry.h"
#include "u2b2_ioss_tb_utils.h"

#include <cdb/cdb_atom_node.h>
#include <cga/cga_data_enums.h>
#include <dbcm/dbcm_device.h>
#include <dbcm/dbcm_tree.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_generic.h>
#include <zsym/zsym_path.h>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/replace.hpp>
#include <boost/algorithm/string/split.hpp>

#include <cctype>
#include <regex>

namespace {

// Internal errors of the timing maps are reported under the creator's source.
constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_tb_io96_config_creator_module";

// The line comes from this source while the reported name is the creator's, so the text is what
// identifies a failed check.
[[noreturn]] void l_internal_error(const char* text, int line) { u2b2_ioss_internal_error(text, k_source, line); }

ZSYM l_register_namespace()
{
    // Resolved once, on the first call; later register names reuse the same namespace.
    static const ZSYM ns = ZSYM::use_namespace("REGISTER");
    return ns;
}

DBCM_PORT_HANDLE l_handle(const DBCM_DEVICE* device, const U2B2_CONFIG* config, const char* port)
{
    return device->get_port_handle(config->get_bcm_block_id(), ZSYM::use(1, port));
}

std::vector<std::string> l_split(const std::string& text)
{
    // Compression joins runs of separators but keeps an empty piece at an end: "a//b" gives "a"
    // and "b", while "/a" gives "" and "a".
    std::vector<std::string> pieces;
    boost::algorithm::split(pieces, text, boost::algorithm::is_any_of("/"), boost::algorithm::token_compress_on);
    return pieces;
}

} // namespace

namespace U2B2_IOSS_UTILS {
inline namespace TB_IO96_REGISTER_MAP {

void l_map_register(U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device, unsigned atom_id, const U2B2_CONFIG* config,
                    const char* clock_port, const char* register_name)
{
    db->map(U2B2_LOGICAL_PORT_FACTORY::create_register_port(atom_id, register_name, 0),
            l_handle(device, config, clock_port), U2B2_PORT_MAP_TYPE_TIMING);
}

void l_unmap_register(U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device, unsigned atom_id, const U2B2_CONFIG* config,
                      ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> clock_port)
{
    db->map(U2B2_LOGICAL_PORT_FACTORY::create_unregister_port(atom_id, "", 0),
            device->get_port_handle(config->get_bcm_block_id(), clock_port), U2B2_PORT_MAP_TYPE_TIMING);
}

void do_register_map(std::string register_name, std::string port_path,
                     const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::NODE>& node, int block_id, U2B2_PORT_MAP_DB* db,
                     const DBCM_DEVICE* device, bool do_register)
{
    const ZSYM name = ZSYM::use(l_register_namespace(), register_name);
    const U2B2_LOGICAL_PORT key{node->get_id(), name, 0, uint8_t(do_register ? 1 : 0), uint8_t(do_register ? 0 : 1)};
    const DBCM_TREE& tree = device->get_tree();
    ZSYM_PATH path = tree.get_path(block_id, false);
    // Each round moves the front piece from port_path to the block path: "a/b/clk" pushes "a" and
    // "b" and leaves "clk" as the port. A text without a slash skips the loop, so the port is
    // looked up on block_id itself.
    for (size_t slash = port_path.find('/'); slash != std::string::npos; slash = port_path.find('/')) {
        path.push_back(ZSYM::use(1, port_path.substr(0, slash)));
        port_path = port_path.substr(slash + 1);
    }
    const int sub_bcm_id = tree.get_id(path, false);
    if (sub_bcm_id == DBCM_TREE::INVALID)
        l_internal_error("sub_bcm_id != DBCM_TREE::INVALID", __LINE__);
    db->map(key, device->get_port_handle(sub_bcm_id, ZSYM::use(1, port_path)), U2B2_PORT_MAP_TYPE_TIMING);
}

void l_map_clock_data_register(U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device, const CDB_ATOM_NODE* atom,
                               const U2B2_CONFIG* data_config, const char* data_port, const U2B2_CONFIG* clock_config,
                               const char* clock_port)
{
    const DBCM_PORT_HANDLE data = l_handle(device, data_config, data_port);
    const DBCM_PORT_HANDLE clock = l_handle(device, clock_config, clock_port);
    // The database takes the clock before the data, the reverse of this function's parameters.
    // Both handles have one type, so a swap would still compile.
    db->unregister_map(atom->get_id(), clock, data);
}

void l_register_map_esram(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device)
{
    l_map_register(db, device, atom_id, config, "clk", "esram_reg");
}

std::string l_lower_blc_path(unsigned atom_id)
{
    std::string path = U2B2_GENERIC::UTILS::get_blc_instance_path(atom_id);
    // The cast is needed because std::tolower is undefined for a negative char.
    for (char& c : path)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return path;
}

std::vector<std::string> l_split_blc_path(const std::string& path)
{
    // Replacement runs from the left, so "a___b" becomes "a/_b" and the spare underscore starts
    // the second piece.
    return l_split(boost::algorithm::replace_all_copy(path, "__", "/"));
}

std::vector<std::string> l_split_gpio_blc_path(const std::string& path)
{
    // Must run before the general replacement: "x___gpio_wrapper" gives "x_" and "gpio_wrapper"
    // here, whereas the split form alone would give "x" and "_gpio_wrapper", a different block
    // name.
    return l_split_blc_path(boost::algorithm::replace_all_copy(path, "__gpio_wrapper", "/gpio_wrapper"));
}

U2B2_CONFIG* l_get_sub_config(const U2B2_CONFIG* config, const std::vector<std::string>& pieces, const char* what)
{
    U2B2_CONFIG* sub = config->get_descendant(pieces);
    if (sub == nullptr)
        l_internal_error(what, __LINE__);
    return sub;
}

std::string l_index_digit(const std::string& text, const char* pattern)
{
    // The pattern must contain a capture group, as group 1 is what is returned. With "lane_(\d)",
    // the text "a/lane_3/b" gives "3", and "lane_12" gives just "1".
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(pattern)))
        l_internal_error((std::string(pattern) + " in " + text).c_str(), __LINE__);
    return match[1].str();
}

U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::NODE> l_get_atom_node(const U2B2_CONFIG* config, unsigned atom_id)
{
    // A missing netlist becomes an empty node pointer, so the one test below covers all three
    // failures and get_atom is not reached through an empty pointer.
    U2B2_NETLIST::NETLIST* netlist = config->get_netlist();
    U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::NODE> node =
        netlist != nullptr ? netlist->get_node(atom_id) : U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::NODE>();
    if (!node || node->get_atom() == nullptr)
        l_internal_error("atom", __LINE__);
    return node;
}

int l_get_enum(const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::NODE>& node, unsigned id)
{
    // The zero remains when the call writes nothing, so a caller cannot tell a missing parameter
    // from one whose value is 0.
    int value = 0;
    node->get_enum_data(CGA_ENUM_DATA_ENUM(id), &value);
    return value;
}

} // namespace TB_IO96_REGISTER_MAP

namespace {
// The eSRAM row of the timing pass: its register on the block's clock.
const PORT_MAP_ENTRY s_esram_register("l_map_register", [](const PORT_MAP_ARGS& a) {
    l_register_map_esram(a.atom_id, a.config, a.db, a.device);
});
} // namespace

} // namespace U2B2_IOSS_UTILS
