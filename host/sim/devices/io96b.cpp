/*
 * Builds a synthetic die with a row of identical I/O banks in two parallel models, placement
 * blocks and configuration tree nodes, and then verifies that the two agree. One brace-pattern
 * table drives both the building and the checking of a bank's subtree, while the path functions in
 * io96b_blc spell the upper-case site names that atoms carry. The constructor validates its
 * parameters, fills the device facts, adds the banks, defines the block models and runs the
 * integrity check last. A JSON description can supply the parameters; entering the facts in the
 * part database and placing atoms are separate calls on the finished device.
 */
#include "sim/devices/io96b.h"

#include "sim/configuration_run.h"
#include "sim/devices/brace_patterns.h"
#include "sim/devices/io96b_muxes.h"

#include <dev/dev_element.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_map>

namespace sim {

namespace {

constexpr const char* k_die_type = "io96b_die";
constexpr const char* k_bank_type = "io96";
constexpr const char* k_location_group = "IO96";

// Reports parameters the device cannot be built from; a failed integrity check is a
// std::logic_error instead, so callers can tell bad input from a bad build.
[[noreturn]] void l_refuse(const std::string& what) { throw std::invalid_argument("IO96B device: " + what); }

ZSYM l_bcm(const std::string& text) { return ZSYM::use(ZSYM_NS_CONFIG_MODEL, text); }

// The bank block tree: every path is expanded ("{a,b}" each of a and b, "{m..n}" each number);
// the last piece of a row's paths has the row's type ("" its own text), the pieces on the way
// their own text. Rows give the creation order.
struct tree_row {
    std::string_view path;
    std::string_view type;
};
// Braces multiply along a path and may nest: the io12phy row gives 8 lanes times (12 + 12) leaves,
// 192 in all. A block added or renamed here must still match the names l_unresolved_site derives,
// or construction fails.
constexpr tree_row k_bank_tree[] = {
    {"x0/xiofbradapt/xio12_{0..7}/xp2c/xflyby", "iofbradapt_p2c_gpio_flyby"},
    {"x0/xiofbradapt/xio12_{0..7}/xp2c/xmux/xctrl", "iofbradapt_p2c_mux21_4bit"},
    {"x0/xiofbradapt/xio12_{0..7}/xc2p/xwrapback", "iofbradapt_io12_c2p_wrapback_mux_w"},
    {"x0/xiofbradapt/xcenter/xsclk_mux/xclk_wrap", "iofbradapt_sclk_wrapback_w"},
    {"x0/xiofbradapt/xcenter/xcoreclk_wrap", "iofbradapt_coreclk_wrapback_w"},
    {"x0/xiofbradapt/xcenter/xphy_clk_mux_{0,1}", "iofbradapt_phy_clk_mux"},
    {"x0/xiofbradapt/xssm/xwrap", "iofbradapt_ssm_wrapback_mux_w"},
    {"x0/xiofbradapt/xhmc_{0,1}/xwrap", "iofbradapt_hmc_wrapback_mux_w"},
    {"x0/xiocompblock", ""},
    {"x0/xio12phytop_{0..7}/io12phy/{io75xddrtbxtx_txtop_{0..11},io75xddrtbxrx_rxtop_{0..11}}", ""},
    {"x0/xio12phytop_{0..7}/io12phyctrl_wrp/io12phyctrl/{u_io75xddrtbxdll_mdllpitop,u_io75xddrtbxdll_clkalignphdet,u_io75xddrtbxsdll_sdlpitop_{0,1}}", ""},
    {"x0/xiophyadaptwr_{0..7}/xmux2to1_2b", "iophyadaptwr_mux2to1_2b"},
    {"x0/xiophyadaptwr_{0..7}/x_gpio_{0..11}/{xio_jtag,xio_gpio_ireg/xio_gpio_ddio_in,xio_gpio_oreg/xio_gpio_ddio_out,xio_gpio_ereg/xio_gpio_oe_reg}", ""},
};

// The constructor and check_io96b_device both read this tree, so their comparison finds nodes
// built wrongly but not a mistake in the table itself; l_unresolved_site covers that side.
const path_tree& l_bank_tree()
{
    // Expanded once, on first use, and kept for the life of the program, so the returned reference
    // stays valid.
    static const path_tree tree = [] {
        path_tree t;
        for (const tree_row& row : k_bank_tree)
            t.add(row.path, row.type);
        return t;
    }();
    return tree;
}

// The high end is inclusive. No lower test is needed because the value is unsigned: a -1 passed by
// a caller arrives as a huge number and is refused.
void l_check_range(unsigned value, unsigned high, const char* what)
{
    if (value > high)
        throw std::out_of_range(std::string("IO96B site: ") + what + " " + std::to_string(value) + " is not in 0.." +
                                std::to_string(high));
}

std::string l_lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Keeps empty pieces: "a//b" gives "a", "" and "b", and an empty text gives one empty piece rather
// than none.
std::vector<std::string> l_split(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // Runs one step past the last character so that the end of the text closes the final piece as
    // a slash would.
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '/') {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return pieces;
}

// Descends one child per piece and gives up at the first that is missing. With no pieces it
// returns the starting node.
int l_walk(const DBCM_TREE& tree, int node, const std::vector<std::string>& pieces)
{
    for (const std::string& piece : pieces) {
        // The lookup may yield a null symbol, which is taken as "no such child" without asking the
        // tree.
        const ZSYM symbol = ZSYM::get(ZSYM_NS_CONFIG_MODEL, piece.c_str());
        node = symbol.is_null() ? DBCM_TREE::INVALID : tree.get_child(node, symbol);
        if (node == DBCM_TREE::INVALID)
            return DBCM_TREE::INVALID;
    }
    return node;
}

// Replaces the last n pieces with tail, working on its own copy. When there are n pieces or fewer,
// the result is just the tail.
std::vector<std::string> l_drop(std::vector<std::string> pieces, size_t n, std::vector<std::string> tail)
{
    pieces.resize(pieces.size() > n ? pieces.size() - n : 0);
    pieces.insert(pieces.end(), tail.begin(), tail.end());
    return pieces;
}

std::string l_join(const std::vector<std::string>& pieces)
{
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i)
        text += (i == 0 ? "" : "/") + pieces[i];
    return text;
}

// Every site of a bank, derived the way the configuration code derives its blocks from the
// block-level path; the first that names no node, "" when all do.
std::string l_unresolved_site(const DBCM_TREE& tree, int bank)
{
    std::string missing;
    // Remembers the first failure and skips the walk for everything after it, so the loops below
    // need no early exit. The message gives both the block-level path and the derived one.
    const auto check = [&](const std::string& blc, const std::vector<std::string>& pieces) {
        if (missing.empty() && l_walk(tree, bank, pieces) == DBCM_TREE::INVALID)
            missing = blc + " (as " + l_join(pieces) + ")";
    };
    check(io96b_blc::compensation_block(), l_split(l_lower(io96b_blc::compensation_block())));
    for (unsigned lane = 0; lane < 8; ++lane) {
        const std::string byte = io96b_blc::byte(lane);
        // The BYTE's pad-data blocks: two levels up, then the lane's PHY adaptor.
        for (unsigned gpio = 0; gpio < 12; ++gpio)
            check(byte, l_drop(l_split(l_lower(byte)), 2,
                               {"xiophyadaptwr_" + std::to_string(lane), "x_gpio_" + std::to_string(gpio), "xio_jtag"}));
        for (unsigned pair = 0; pair < 6; ++pair) {
            const std::string diff = io96b_blc::differential_ibuf(lane, pair);
            // Dropping two pieces leaves the lane's x0/xio12phytop_<l>. The receiver is the even
            // one of the pair, so pair 2 must find io75xddrtbxrx_rxtop_4.
            for (const std::vector<std::string>& phy :
                 {std::vector<std::string>{"io12phy"}, std::vector<std::string>{"io12phyctrl_wrp", "io12phyctrl"},
                  std::vector<std::string>{"io12phy", "io75xddrtbxrx_rxtop_" + std::to_string(2 * pair)}})
                check(diff, l_drop(l_split(l_lower(diff)), 2, phy));
            for (unsigned pin = 0; pin < 2; ++pin) {
                const std::string buffer = io96b_blc::buffer(lane, pair, pin);
                // Six pairs of two pins number the lane's 12 receivers and transmitters: pair 2,
                // pin 1 is 1 + 2 * 2 = 5, and pair 5, pin 1 is 11, the last one in the tree.
                const std::string number = std::to_string(pin + 2 * pair);
                for (const std::vector<std::string>& phy :
                     {std::vector<std::string>{"io12phy"}, std::vector<std::string>{"io12phyctrl_wrp", "io12phyctrl"},
                      std::vector<std::string>{"io12phy", "io75xddrtbxrx_rxtop_" + number},
                      std::vector<std::string>{"io12phy", "io75xddrtbxtx_txtop_" + number}})
                    check(buffer, l_drop(l_split(l_lower(buffer)), 3, phy));
            }
        }
        for (unsigned gpio = 0; gpio < 12; ++gpio) {
            // Parallel to kinds below: entry k of both arrays must describe the same register,
            // since one index reads the two.
            const char* blocks[] = {"xio_gpio_ireg", "xio_gpio_oreg", "xio_gpio_ereg"};
            const io96b_blc::register_kind kinds[] = {io96b_blc::register_kind::input, io96b_blc::register_kind::output,
                                                      io96b_blc::register_kind::output_enable};
            for (size_t k = 0; k < 3; ++k) {
                const std::string ff = io96b_blc::gpio_register(lane, gpio, kinds[k]);
                // Just the flip-flop's name is replaced: .../x_gpio_5/xio_in_ff becomes
                // .../x_gpio_5/xio_gpio_ireg.
                check(ff, l_drop(l_split(l_lower(ff)), 1, {blocks[k]}));
            }
        }
    }
    return missing;
}

// Counts the descendants without the node itself, which makes the result directly comparable with
// the size of the bank block tree.
size_t l_branch_size(const DBCM_TREE& tree, int node)
{
    size_t size = 0;
    for (int child : tree.get_children(node))
        size += 1 + l_branch_size(tree, child);
    return size;
}

} // namespace

namespace io96b_blc {

// l_unresolved_site strips a fixed number of trailing pieces from this path, so a change in its
// depth must be matched there. The same holds for differential_ibuf, gpio_register and byte.
std::string buffer(unsigned lane, unsigned pair, unsigned pin)
{
    l_check_range(lane, 7, "lane");
    l_check_range(pair, 5, "buffer pair");
    l_check_range(pin, 1, "buffer pin");
    return "X0/XIO12PHYTOP_" + std::to_string(lane) + "/IO12PHYTOP_VBUFF_RXTX_PAIR_" + std::to_string(pair) +
           "/IO12PHYTOP_VBUFF_RXTX_" + std::to_string(pin) + "/XIOBUF";
}

std::string differential_ibuf(unsigned lane, unsigned pair)
{
    l_check_range(lane, 7, "lane");
    l_check_range(pair, 5, "buffer pair");
    return "X0/XIO12PHYTOP_" + std::to_string(lane) + "/IO12PHYTOP_VBUFF_RXTX_PAIR_" + std::to_string(pair) +
           "/IO12PHYTOP_VDIFF_IBUF_INST";
}

std::string gpio_register(unsigned lane, unsigned gpio, register_kind kind)
{
    l_check_range(lane, 7, "lane");
    l_check_range(gpio, 11, "GPIO");
    // Any kind other than input and output falls through to the output-enable name.
    const char* leaf = kind == register_kind::input    ? "XIO_IN_FF"
                       : kind == register_kind::output ? "XIO_OUT_FF"
                                                       : "XIO_OE_FF";
    return "X0/XIOPHYADAPTWR_" + std::to_string(lane) + "/X_GPIO_" + std::to_string(gpio) + "/" + leaf;
}

std::string byte(unsigned lane)
{
    l_check_range(lane, 7, "lane");
    return "X0/XIO12PHYTOP_" + std::to_string(lane) + "/IO12PHY";
}

// Once lower-cased, this path names a node of the bank tree as it stands, with no piece to drop or
// replace.
std::string byte_control(unsigned lane)
{
    l_check_range(lane, 7, "lane");
    return "X0/XIO12PHYTOP_" + std::to_string(lane) + "/IO12PHYCTRL_WRP/IO12PHYCTRL";
}

std::string lane_adaptor(unsigned lane)
{
    l_check_range(lane, 7, "lane");
    return "X0/XIOFBRADAPT/XIO12_" + std::to_string(lane);
}

std::string ssm_adaptor() { return "X0/XIOFBRADAPT/XSSM"; }

std::string compensation_block() { return "X0/XIOCOMPBLOCK"; }

} // namespace io96b_blc

// Compares without regard to case. The BYTE is recognised by its last piece alone, whatever stands
// above it, while the compensation block needs its whole path to match.
unsigned io96b_site_element(const std::string& blc_instance_path)
{
    const std::string path = l_lower(blc_instance_path);
    const size_t slash = path.rfind('/');
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    if (leaf == "xbyte")
        return DEV_ELEMENT_BYTE;
    if (path == l_lower(io96b_blc::compensation_block()))
        return DEV_ELEMENT_COMPENSATION_BLOCK;
    return 0;
}

// Parameters are checked before any bank is added, and the checks read the stored copy, which is
// also what check_io96b_device compares against later.
io96b_device::io96b_device(const io96b_params& params)
    : m_params(params), m_config_model(std::make_unique<DBCM_DEVICE>(l_bcm(k_die_type)))
{
    const io96b_params& p = m_params;
    if (p.device <= 0)
        l_refuse("device " + std::to_string(p.device));
    // With x = 10 + 10 n, the hundredth bank stands at 1000, well inside the 16-bit coordinate.
    if (p.banks > 100)
        l_refuse("at most 100 banks");
    // Compares with the exact generated names, so "io96b_01" is no bank, and with two banks
    // neither is "io96b_2".
    const auto is_bank = [&](const std::string& name) {
        for (unsigned n = 0; n < p.banks; ++n)
            if (name == "io96b_" + std::to_string(n))
                return true;
        return false;
    };
    for (const auto& [bank, voltage] : p.vccio_voltages)
        if (!is_bank(bank))
            l_refuse("a VCCIO supply for \"" + bank + "\", which is no bank of the device");
    for (const std::string& bank : p.flipped)
        if (!is_bank(bank))
            l_refuse("\"" + bank + "\" flipped, which is no bank of the device");

    facts.family = p.family;
    facts.device = p.device;
    // A part of 0 asks for a derived number: family 29 gives 9729.
    facts.part = p.part != 0 ? p.part : 9700 + p.family;
    facts.speed = p.speed;
    facts.traits = p.traits;
    if (p.io96b_tiles)
        facts.tiles.insert(0);

    const path_tree& tree = l_bank_tree();
    for (unsigned n = 0; n < p.banks; ++n) {
        io96b_bank bank;
        bank.name = "io96b_" + std::to_string(n);
        bank.x = static_cast<uint16_t>(10 + 10 * n);
        bank.y = 10;
        new_block fields{.element = DEV_ELEMENT_IO96, .name = bank.name, .x = bank.x, .y = bank.y,
                         .instance_name = bank.name};
        if (p.flipped.count(bank.name) != 0)
            fields.udm_orientation = UDM_ORIENTATION::FN;
        // The block comes first because its gid is what ties the configuration node to it as a
        // location just below.
        bank.gid = add_block(fields);
        // Parent 0 puts the bank directly under the die; the integrity check expects the root's
        // children to be the banks in this order.
        bank.node = dbcm_add_block(*m_config_model, 0, k_bank_type, bank.name);
        m_config_model->add_location(DBCM_LOCATION{bank.gid}, bank.node);
        m_config_model->set_instance_coords(l_bcm(bank.name), U2B2_COORD{bank.x, bank.y});
        // Three consecutive ids per bank keep the bank and its halves distinct across the device:
        // bank 1 has 3, 4 and 5.
        bank.bank_id = 3 * int(n);
        bank.left_id = 3 * int(n) + 1;
        bank.right_id = 3 * int(n) + 2;
        facts.io_banks.push_back({.uid = bank.name, .id = bank.bank_id, .left_id = bank.left_id, .right_id = bank.right_id});
        // A bank without an entry gets no voltage at all, not a default. One with an entry passes
        // it to all three ids, since the supply is shared by both halves.
        if (const auto v = p.vccio_voltages.find(bank.name); v != p.vccio_voltages.end())
            for (int id : {bank.bank_id, bank.left_id, bank.right_id})
                facts.vccio_voltages[id] = v->second;
        // Maps an index in the bank block tree to the node created for it in this bank. Parents
        // must precede their children in the tree, because a child reads its parent's entry; a
        // negative parent means the bank itself.
        std::vector<int> ids(tree.size());
        for (size_t i = 0; i < tree.size(); ++i)
            ids[i] = m_config_model->get_tree().add_node(tree.parent[i] < 0 ? bank.node : ids[size_t(tree.parent[i])],
                                                         tree.type[i], tree.symbol[i]);
        m_banks.push_back(std::move(bank));
    }
    io96b_mux_params models;
    models.without_usable_sel = p.without_usable_sel;
    // Models belong to block types, so one call outside the loop serves all banks.
    io96b_define_mux_block_models(*m_config_model, models);

    std::string why;
    if (!check_io96b_device(*this, &why))
        throw std::logic_error("IO96B device fails its integrity check: " + why);
}

// Searches in order; the reference points into the device and must not outlive it.
const io96b_bank& io96b_device::bank(const std::string& name) const
{
    for (const io96b_bank& b : m_banks)
        if (b.name == name)
            return b;
    throw std::out_of_range("IO96B device: no bank \"" + name + "\"");
}

// The empty path is handled apart because l_split would turn it into one empty piece and the walk
// would look for a child of that name. An unknown bank throws, whereas an unknown path gives
// INVALID. Nothing is lower-cased here, so the path must use the tree's own spelling.
int io96b_device::node(const std::string& bank_name, const std::string& relative_path) const
{
    return relative_path.empty() ? bank(bank_name).node
                                 : l_walk(m_config_model->get_tree(), bank(bank_name).node, l_split(relative_path));
}

void io96b_device::register_facts() const { register_device_facts(facts); }

void io96b_device::place_atom(unsigned atom_id, const std::string& bank_name, const std::string& blc_instance_path) const
{
    // An unknown bank throws while the arguments are evaluated, before any placement is recorded.
    set_atom_placement(atom_id, k_location_group, bank(bank_name).gid, blc_instance_path);
}

// Stops at the first problem, and later steps rely on earlier ones: the bank counts are compared
// before the loop indexes the root's children and the I/O banks by bank number.
bool check_io96b_device(const io96b_device& d, std::string* why)
{
    const auto fail = [&](const std::string& text) {
        if (why != nullptr)
            *why = text;
        return false;
    };
    std::string base_why;
    if (!check_device(d, &base_why))
        return fail(base_why);
    const io96b_params& p = d.params();
    const device_facts& f = d.facts;
    // The tile set must be exactly {0} or empty, hence the test of its size besides that of its
    // member.
    if (f.family != p.family || f.device != p.device || f.traits != p.traits || f.speed != p.speed ||
        (f.tiles.count(0) != 0) != p.io96b_tiles || f.tiles.size() != (p.io96b_tiles ? 1u : 0u))
        return fail("the device facts are not those of the parameters");

    const DBCM_DEVICE& cm = d.config_model();
    const DBCM_TREE& tree = cm.get_tree();
    const std::vector<io96b_bank>& banks = d.banks();
    if (banks.size() != p.banks || d.blocks().size() != banks.size() ||
        tree.get_children(tree.get_root()).size() != banks.size() || !d.routing_elements().empty())
        return fail("the die has blocks, instances or routing elements that are none of the banks'");
    if (f.io_banks.size() != banks.size())
        return fail("the device database has I/O banks that are none of the device's");
    const path_tree& bt = l_bank_tree();
    for (size_t i = 0; i < banks.size(); ++i) {
        const io96b_bank& b = banks[i];
        const block* pb = d.find_block(b.gid);
        // A bank not listed as flipped must be in orientation N, which the constructor leaves to
        // the default of new_block.
        const UDM_ORIENTATION orientation = p.flipped.count(b.name) != 0 ? UDM_ORIENTATION::FN : UDM_ORIENTATION::N;
        if (b.name != "io96b_" + std::to_string(i) || pb == nullptr || pb->element != DEV_ELEMENT_IO96 ||
            pb->name != b.name || pb->x != b.x || pb->y != b.y || pb->parent != no_gid ||
            pb->udm_orientation != orientation)
            return fail(b.name + ": its place block is not the bank's");
        if (tree.get_children(tree.get_root())[i] != b.node || std::string(tree.get_type(b.node).cname()) != k_bank_type ||
            b.name != tree.get_symbol(b.node).cname())
            return fail(b.name + ": its node is not the root's child " + std::to_string(i) + " of type io96");
        // Looks the location up both ways the model offers, by instance id and by intent instance;
        // both must lead back to the bank's node.
        if (cm.get_instance_id(DBCM_LOCATION{b.gid}) != b.node ||
            cm.get_intent_instance(DBCM_LOCATION{b.gid}).get_instance_id() != b.node)
            return fail(b.name + ": its block is no location of its node");
        if (f.io_banks[i].uid != b.name || f.io_banks[i].id != b.bank_id || f.io_banks[i].left_id != b.left_id ||
            f.io_banks[i].right_id != b.right_id)
            return fail(b.name + ": the device database's I/O bank is not the bank's");
        // Repeats the constructor's index mapping with lookups instead of insertions, so a missing
        // parent is reported before its children are sought.
        std::vector<int> ids(bt.size());
        for (size_t n = 0; n < bt.size(); ++n) {
            ids[n] = tree.get_child(bt.parent[n] < 0 ? b.node : ids[size_t(bt.parent[n])], bt.symbol[n]);
            if (ids[n] == DBCM_TREE::INVALID || !(tree.get_type(ids[n]) == bt.type[n]))
                return fail(b.name + ": no block " + bt.path(n) + " of type " + bt.type[n].cname());
            // Done for the first bank alone, as the site check below is: the loop has every bank
            // match the same tree.
            if (i == 0 && tree.get_id(tree.get_path(ids[n])) != ids[n])
                return fail(b.name + ": the path of " + bt.path(n) + " does not find it");
        }
        // Every expected node has been found by now, so equal counts rule out extra ones.
        if (l_branch_size(tree, b.node) != bt.size())
            return fail(b.name + ": the bank holds blocks the bank block tree does not name");
        if (i == 0) {
            const std::string site = l_unresolved_site(tree, b.node);
            if (!site.empty())
                return fail(b.name + ": no block for the site " + site);
        }
    }
    return true;
}

namespace {

[[noreturn]] void l_bad(const std::string& key, const std::string& what)
{
    throw io96b_description_error("/device/" + key + ": " + what);
}

// A floating-point number such as 29.0 is refused too, even though its value is whole.
int l_int(const nlohmann::ordered_json& v, const std::string& key)
{
    if (!v.is_number_integer())
        l_bad(key, "expected an integer");
    return v.get<int>();
}

} // namespace

// Keys that are absent keep the defaults of io96b_params. Just the form of the values is judged
// here; the bank limit and the bank names are left to the constructor, which reports them as
// std::invalid_argument.
io96b_params io96b_params_from_json(const nlohmann::ordered_json& d)
{
    io96b_params p;
    for (const auto& [key, v] : d.items()) {
        if (key == "generator")
            continue;
        if (key == "family") {
            p.family = l_int(v, key);
        } else if (key == "device") {
            p.device = l_int(v, key);
        } else if (key == "part") {
            p.part = l_int(v, key);
        } else if (key == "speed") {
            p.speed = l_int(v, key);
        } else if (key == "banks") {
            const int n = l_int(v, key);
            // Must precede the conversion, which would turn -1 into a huge unsigned count.
            if (n < 0)
                l_bad(key, "expected a count");
            p.banks = unsigned(n);
        } else if (key == "io96b_tiles") {
            if (!v.is_boolean())
                l_bad(key, "expected true or false");
            p.io96b_tiles = v.get<bool>();
        } else if (key == "traits") {
            if (!v.is_array())
                l_bad(key, "expected an array of trait numbers");
            for (size_t i = 0; i < v.size(); ++i)
                p.traits.insert(l_int(v[i], key + "/" + std::to_string(i)));
        } else if (key == "vccio_voltages") {
            if (!v.is_object())
                l_bad(key, "expected an object of bank name -> voltage number");
            for (const auto& [bank, voltage] : v.items())
                p.vccio_voltages[bank] = l_int(voltage, key + "/" + bank);
        } else if (key == "flipped") {
            if (!v.is_array())
                l_bad(key, "expected an array of bank names");
            for (size_t i = 0; i < v.size(); ++i) {
                if (!v[i].is_string())
                    l_bad(key + "/" + std::to_string(i), "expected a bank name");
                p.flipped.insert(v[i].get<std::string>());
            }
        } else {
            // A misspelt key fails here instead of silently leaving a default in force.
            l_bad(key, "unknown key for generator \"io96b\"");
        }
    }
    return p;
}

} // namespace sim
