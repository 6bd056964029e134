// The IO96B translator's multiplexer corrections (step 4): which of the bank's multiplexers the
// host's generic multiplexer step must leave alone, and the selects this module writes itself
// on the fly-by, wrap-back, 4-bit P2C, 2-bit PHY-adaptor and PHY-clock multiplexers.
#include "u2b2_ioss_io96b_translator_module_steps.h"

#include "u2b2_ioss_tb_utils.h"
#include "u2b2_ioss_zsym_auto.h"

#include <kestavon_fmt.h>
#include <msg_vdebug.h>

#include <dbcm/dbcm_block_model.h>
#include <dbcm/dbcm_tree.h>
#include <gen/mem_detail.h>
#include <udm/udm_routing.h>

#include <algorithm>
#include <locale>
#include <set>
#include <vector>

namespace {

// These steps belong to the translator's source: its memory tag and its name in internal errors.
constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_io96b_translator_module";

// Control must not come back from here: l_input_port and l_bus_name use the pointer they have just
// tested without an else branch.
[[noreturn]] void l_internal_error(const std::string& text, int line)
{
    u2b2_ioss_internal_error(text.c_str(), k_source, line);
}

template <typename... ARGS>
void l_debug(const char* format, const ARGS&... args)
{
    // The text is formatted only at debug level 2 or above, though callers still evaluate their
    // arguments. It is handed on through "%s" so that a percent sign in a path or symbol is not
    // read as a format again.
    if (msg_vdebug_is_enabled(2))
        msg_vdebug_impl(2, "%s", KESTAVON::fmt_sprintf(format, args...).c_str());
}

using BCM_SYMBOL = ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>;
namespace SYM = U2B2_IOSS_SYMBOLS::BCM;
namespace IO96B_BCM = U2B2_IOSS_SYMBOLS::IO96B__BCM;

// This path has two uses: set_broken_muxes writes the select found here, and is_lw_0p8_di probes
// the same instance to decide whether other multiplexers are written at all. Changing it changes
// both.
constexpr const char* k_sclk_wrap = "x0/xiofbradapt/xcenter/xsclk_mux/xclk_wrap";
constexpr const char* k_mux_kind = "mux";

// The name style of the multiplexer's port names: no options, "/" and ":".
const UDM_NAME_STYLE k_name_style{{0, 0, 0, 0, 0, 0, 0}, '/', ':'};

DBCM_INSTANCE l_instance(const U2B2_CONFIG* config, DBCM_CHIP* chip, const ZSYM_PATH& path)
{
    return U2B2_IO96B_TRANSLATOR_STEPS::get_instance_at_path(config, chip, path);
}

ZSYM l_type(const DBCM_INSTANCE& instance) { return instance.get_tree()->name(); }

// The port behind the input node of a used output.
const UDM_PORT* l_input_port(const UDM_ROUTING::NODE& node, const ZSYM_PATH& path)
{
    // A node without a graph becomes a null port and so ends in the internal error below, which
    // names the multiplexer's path. set_bcm_val_for_phy_clk_mux also passes output nodes through
    // here.
    const UDM_PORT* port =
        node.get_graph() == nullptr ? nullptr : node.get_graph()->get_unfolded_inst_port(node).get_port();
    if (port == nullptr)
        l_internal_error("port != nullptr (" + path.to_string("/") + ")", __LINE__);
    return port;
}

// The upper-case form matters to the callers, which compare it with texts such as "I_P2C" and
// "I_DIN1" and append it to "SEL_" to look up the select symbol. A port outside a bus is an
// internal error.
std::string l_bus_name(const UDM_PORT* port, const ZSYM_PATH& path)
{
    const UDM_PORT_BUS* bus = port->get_bus();
    if (bus == nullptr)
        l_internal_error("bus != nullptr (" + path.to_string("/") + ")", __LINE__);
    return U2B2_IO96B_TRANSLATOR_STEPS::to_upper(bus->get_name());
}

// Writes a select value that must already be a symbol of namespace 1; a value the device does
// not know is left unwritten rather than written as an attribute without value.
void l_set_existing(const DBCM_INSTANCE& instance, ZSYM attribute, const std::string& value, const ZSYM_PATH& path)
{
    const ZSYM symbol = ZSYM::get(ZSYM_NS_CONFIG_MODEL, value.c_str());
    if (symbol.is_null()) {
        l_debug("No symbol %s for %s of %s (%s): the attribute is left unset", value.c_str(), attribute.cname(),
                path.to_string("/", true).c_str(), l_type(instance).cname());
        return;
    }
    instance.set_symbol(BCM_SYMBOL(attribute), BCM_SYMBOL(symbol));
}

// The lane paths of rows 1a to 1c.
std::string l_lane_path(const char* format, int lane) { return MEM_DETAIL::stl_raw_sprintf(format, lane); }

// Finds the multiplexers by instance type instead of by a fixed path, then hands each one's
// output-to-input pairs to the rule. The rule is a plain function pointer, so it can depend only
// on the pairs, the path and the instance.
void l_set_muxes_of_type(U2B2_CONFIG* config, DBCM_CHIP* chip, const U2B2_GENERIC::ATOM_DATABASE_ACCESSOR& accessor,
                         const std::shared_ptr<const UDM_DB>& udm, ZSYM type,
                         void (*rule)(const U2B2_GENERIC::MUX_OUT_TO_IN_PAIRS&, const ZSYM_PATH&,
                                      const DBCM_INSTANCE&))
{
    const std::vector<ZSYM_PATH> paths = U2B2_GENERIC::find_mux_paths(
        config, chip, accessor, udm, [type](const DBCM_INSTANCE& instance) { return l_type(instance) == type; },
        k_mux_kind);
    for (const ZSYM_PATH& path : paths) {
        const DBCM_INSTANCE instance = l_instance(config, chip, path);
        rule(U2B2_GENERIC::find_mux_out_to_in_pair(config, chip, path, accessor, udm, k_mux_kind), path, instance);
    }
}

} // namespace

namespace U2B2_IO96B_TRANSLATOR_STEPS {

std::string to_upper(const std::string& text)
{
    // The classic locale's ctype, whatever locale the process has set.
    const std::ctype<char>& ctype = std::use_facet<std::ctype<char>>(std::locale::classic());
    std::string upper(text);
    for (char& c : upper)
        c = ctype.toupper(c);
    return upper;
}

// Both conditions count: the block model must define sel, and the definition must be settable.
// set_mux_gate_if_used relies on this before writing, and is_lw_0p8_di uses it as its whole test.
bool has_usable_sel(const DBCM_INSTANCE& instance)
{
    const DBCM_ATTRIBUTE_DEFINITION* sel =
        instance.get_block_model()->get_attribute_definition(BCM_SYMBOL(IO96B_BCM::sel));
    return sel != nullptr && sel->is_settable();
}

// The answer is read from the block model, not from a device name: it is true exactly when the
// multiplexer at k_sclk_wrap has a settable sel.
bool is_lw_0p8_di(const U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    return has_usable_sel(l_instance(config, chip, U2B2_GENERIC::UTILS::read_path(k_sclk_wrap, "/")));
}

// These nine types are the ones set_broken_muxes has a flag and a write for, so the two lists must
// change together. A type added only here would be left out by the generic step and get no select
// from this file either.
bool skip_mux_fn(const DBCM_INSTANCE& instance)
{
    const ZSYM type = l_type(instance);
    return type == SYM::iofbradapt_sclk_wrapback_w || type == SYM::iofbradapt_coreclk_wrapback_w ||
           type == SYM::iofbradapt_ssm_wrapback_mux_w || type == SYM::iofbradapt_hmc_wrapback_mux_w ||
           type == SYM::iofbradapt_phy_clk_mux || type == SYM::iophyadaptwr_mux2to1_2b ||
           type == SYM::iofbradapt_p2c_gpio_flyby || type == SYM::iofbradapt_io12_c2p_wrapback_mux_w ||
           type == SYM::iofbradapt_p2c_mux21_4bit;
}

// The two types listed are those that set_broken_muxes writes under their flag alone, with neither
// the is_lw_0p8_di condition nor the has_usable_sel test.
bool skip_mux_fn_lw_fc_1p0_hack(const DBCM_INSTANCE& instance)
{
    const ZSYM type = l_type(instance);
    return type == SYM::iofbradapt_phy_clk_mux || type == SYM::iofbradapt_p2c_mux21_4bit;
}

// Treats the multiplexer as a gate: it is used as soon as one output has an input, and which input
// that is does not matter. No pairs, or pairs without inputs, count as unused.
void set_mux_gate_if_used(U2B2_CONFIG* config, DBCM_CHIP* chip, const U2B2_GENERIC::ATOM_DATABASE_ACCESSOR& accessor,
                          std::shared_ptr<const UDM_DB> udm, const std::string& path_text, ZSYM value)
{
    const ZSYM_PATH path = U2B2_GENERIC::UTILS::read_path(path_text, "/");
    const DBCM_INSTANCE instance = l_instance(config, chip, path);
    const U2B2_GENERIC::MUX_OUT_TO_IN_PAIRS pairs =
        U2B2_GENERIC::find_mux_out_to_in_pair(config, chip, path, accessor, udm, k_mux_kind);
    bool used = false;
    for (const auto& [output, input] : pairs)
        used = used || input.has_value();
    // Leaving quietly here lets set_broken_muxes call this for the clock, ssm and hmc wrap-back
    // paths without first asking whether the device's sel can be set.
    if (!has_usable_sel(instance))
        return;
    if (used)
        instance.set_symbol(BCM_SYMBOL(IO96B_BCM::sel), BCM_SYMBOL(value));
    else
        l_set_existing(instance, IO96B_BCM::sel, "SEL_UNUSED", path);
}

// All used outputs must agree on one source, since a single sel serves them all. Four outputs fed
// from buses with I_P2C in their names collapse to one set entry and give SEL_I_P2C; if one of
// them came from I_BYPASS instead, the set would hold two entries and the internal error would
// follow.
void set_bcm_val_for_iofbradapt_p2c_mux21_4bit_mux(const U2B2_GENERIC::MUX_OUT_TO_IN_PAIRS& pairs,
                                                   const ZSYM_PATH& path, const DBCM_INSTANCE& instance)
{
    std::set<std::string> udm_mux_input;
    for (const auto& [output, input] : pairs) {
        if (!input)
            continue;
        std::string name = l_bus_name(l_input_port(*input, path), path);
        // Variants of a bus name are reduced to their common part so that they count as one
        // source. I_P2C is tested first and wins if a name holds both texts; a name with neither
        // is kept whole.
        if (name.find("I_P2C") != std::string::npos)
            name = "I_P2C";
        else if (name.find("I_BYPASS") != std::string::npos)
            name = "I_BYPASS";
        udm_mux_input.insert(name);
    }
    if (udm_mux_input.size() > 1)
        l_internal_error("udm_mux_input.size() <= 1", __LINE__);
    l_set_existing(instance, IO96B_BCM::sel, udm_mux_input.empty() ? "SEL_UNUSED" : "SEL_" + *udm_mux_input.begin(),
                   path);
}

// Unlike the 4-bit rule, this one accepts outputs fed from different buses, so it keeps the bus
// index of each input to settle the mixed case.
void set_bcm_val_for_iophyadaptwr_mux2to1_2b_mux(const U2B2_GENERIC::MUX_OUT_TO_IN_PAIRS& pairs,
                                                 const ZSYM_PATH& path, const DBCM_INSTANCE& instance)
{
    std::map<std::string, std::vector<int>> indices_of_bus;
    for (const auto& [output, input] : pairs) {
        if (!input)
            continue;
        const UDM_PORT* port = l_input_port(*input, path);
        indices_of_bus[l_bus_name(port, path)].push_back(port->get_bus_index());
    }
    std::string name;
    if (indices_of_bus.size() == 1) {
        name = indices_of_bus.begin()->first;
    } else if (indices_of_bus.empty()) {
        name = "UNUSED";
    } else {
        // With mixed buses, the bus that supplies index 1 decides. Inputs I_DIN0 index 0 and
        // I_DIN1 index 1 give SEL_I_DIN1; inputs I_DIN1 index 0 and I_DIN0 index 1 give
        // SEL_I_DIN0, as does any other mix where I_DIN1 lacks index 1.
        const auto din1 = indices_of_bus.find("I_DIN1");
        const bool din1_has_1 =
            din1 != indices_of_bus.end() && std::find(din1->second.begin(), din1->second.end(), 1) != din1->second.end();
        name = din1_has_1 ? "I_DIN1" : "I_DIN0";
    }
    l_set_existing(instance, IO96B_BCM::sel, "SEL_" + name, path);
}

// An empty result means the output has no input. Eight characters are exactly the length of
// "phy_clka", "phy_clkb" and "i_mipi_f", so an input name must begin with one of these to be
// recognised, and names that differ only after the eighth character compare as equal.
std::string get_phy_clk_mux_setting(const std::map<std::string, std::string>& outputs_to_inputs,
                                    const std::string& output)
{
    const auto it = outputs_to_inputs.find(output);
    return it == outputs_to_inputs.end() ? std::string() : it->second.substr(0, 8);
}

void set_bcm_val_for_phy_clk_mux(const U2B2_GENERIC::MUX_OUT_TO_IN_PAIRS& pairs, const ZSYM_PATH& path,
                                 const DBCM_INSTANCE& instance)
{
    std::map<std::string, std::string> outputs_to_inputs;
    for (const auto& [output, input] : pairs) {
        if (!input)
            continue;
        // The map is keyed by the output's full port name in k_name_style, and the lookups below
        // need an exact match. An output without an input is left out, which is how it later reads
        // as unused.
        const UDM_PORT* out_port = l_input_port(output, path);
        outputs_to_inputs[out_port->get_name(k_name_style)] = l_input_port(*input, path)->get_name(k_name_style);
    }
    const std::string phy_clk_fr_setting = get_phy_clk_mux_setting(outputs_to_inputs, "o_phy_clk_fr");
    const std::string phy_clk_sync_setting = get_phy_clk_mux_setting(outputs_to_inputs, "o_phy_clk_sync");
    const std::string core_setting = get_phy_clk_mux_setting(outputs_to_inputs, "o_pclk_to_core");

    std::string phy_clk_setting;
    // Either PHY clock output is enough to choose the clock, but when both are used they must come
    // from the same one. With neither used the setting is "UNUSED", even if o_pclk_to_core has an
    // input.
    if (!phy_clk_fr_setting.empty()) {
        phy_clk_setting = phy_clk_fr_setting;
        if (!phy_clk_sync_setting.empty() && phy_clk_setting.compare(phy_clk_sync_setting) != 0)
            l_internal_error("!phy_clk_setting.compare(phy_clk_sync_setting)", __LINE__);
    } else {
        phy_clk_setting = phy_clk_sync_setting.empty() ? std::string("UNUSED") : phy_clk_sync_setting;
    }

    const auto has = [](const std::string& text, const char* part) { return text.find(part) != std::string::npos; };
    const BCM_SYMBOL sel_f(IO96B_BCM::sel_f);
    // The MIPI pairs must be tested before the plain clock names, which would match them too. With
    // phy_clka on o_phy_clk_fr and i_mipi_f on o_pclk_to_core the result is PHYCLKA_MIPICLK;
    // without i_mipi_f it is PHYCLKA_PCLK. The unused case writes sel and leaves sel_f alone, and
    // a clock of another name is an internal error.
    if (has(phy_clk_setting, "phy_clka") && has(core_setting, "i_mipi_f"))
        instance.set_symbol(sel_f, BCM_SYMBOL(SYM::PHYCLKA_MIPICLK));
    else if (has(phy_clk_setting, "phy_clkb") && has(core_setting, "i_mipi_f"))
        instance.set_symbol(sel_f, BCM_SYMBOL(SYM::PHYCLKB_MIPICLK));
    else if (has(phy_clk_setting, "phy_clka"))
        instance.set_symbol(sel_f, BCM_SYMBOL(SYM::PHYCLKA_PCLK));
    else if (has(phy_clk_setting, "phy_clkb"))
        instance.set_symbol(sel_f, BCM_SYMBOL(SYM::PHYCLKB_PCLK));
    else if (has(phy_clk_setting, "UNUSED"))
        instance.set_symbol(BCM_SYMBOL(IO96B_BCM::sel), BCM_SYMBOL(SYM::SEL_UNUSED));
    else
        l_internal_error(KESTAVON::fmt_sprintf("Could not find a valid setting on mux function\n\tPath: %s\n\tType: %s",
                                               path.to_string("/", true), l_type(instance).name()),
                         __LINE__);
}

void set_broken_muxes(U2B2_CONFIG* config, DBCM_CHIP* chip, const U2B2_GENERIC::ATOM_DATABASE_ACCESSOR& accessor,
                      std::shared_ptr<const UDM_DB> udm, const MUX_FLAGS& flags)
{
    // Taken once, before any select is written, and applied to the fly-by, lane wrap-back and
    // 2-bit multiplexers. Where it is false these stay unwritten here even if their flags are set.
    const bool di = is_lw_0p8_di(config, chip);

    // Lanes 0 to 7 each have their own instances, so lane 3 reaches
    // x0/xiofbradapt/xio12_3/xp2c/xflyby.
    for (int lane = 0; lane < 8; ++lane) {
        if (flags.set_iofbradapt_p2c_gpio_flyby && di)
            set_mux_gate_if_used(config, chip, accessor, udm, l_lane_path("x0/xiofbradapt/xio12_%d/xp2c/xflyby", lane),
                                 SYM::SEL_I_C2P);
        if (flags.set_iofbradapt_io12_c2p_wrapback_mux_w && di)
            set_mux_gate_if_used(config, chip, accessor, udm,
                                 l_lane_path("x0/xiofbradapt/xio12_%d/xc2p/xwrapback", lane), SYM::SEL_I_MUXIN);
        if (flags.set_iofbradapt_p2c_mux21_4bit) {
            const ZSYM_PATH path =
                U2B2_GENERIC::UTILS::read_path(l_lane_path("x0/xiofbradapt/xio12_%d/xp2c/xmux/xctrl", lane), "/");
            const DBCM_INSTANCE instance = l_instance(config, chip, path);
            set_bcm_val_for_iofbradapt_p2c_mux21_4bit_mux(
                U2B2_GENERIC::find_mux_out_to_in_pair(config, chip, path, accessor, udm, k_mux_kind), path, instance);
        }
    }
    if (flags.set_iofbradapt_sclk_wrapback_w)
        set_mux_gate_if_used(config, chip, accessor, udm, k_sclk_wrap, SYM::SEL_I_MUXIN);
    if (flags.set_iofbradapt_coreclk_wrapback_w)
        set_mux_gate_if_used(config, chip, accessor, udm, "x0/xiofbradapt/xcenter/xcoreclk_wrap", SYM::SEL_I_MUXIN);
    if (flags.set_iofbradapt_ssm_wrapback_mux_w)
        set_mux_gate_if_used(config, chip, accessor, udm, "x0/xiofbradapt/xssm/xwrap", SYM::SEL_I_MUXIN);
    if (flags.set_iofbradapt_hmc_wrapback_mux_w) {
        // One flag covers both instances, and each is judged by its own routing, so one can be
        // gated on while the other is set unused.
        set_mux_gate_if_used(config, chip, accessor, udm, "x0/xiofbradapt/xhmc_0/xwrap", SYM::SEL_I_MUXIN);
        set_mux_gate_if_used(config, chip, accessor, udm, "x0/xiofbradapt/xhmc_1/xwrap", SYM::SEL_I_MUXIN);
    }
    if (flags.set_iofbradapt_phy_clk_mux)
        l_set_muxes_of_type(config, chip, accessor, udm, SYM::iofbradapt_phy_clk_mux, &set_bcm_val_for_phy_clk_mux);
    // The device condition is needed here because the 2-bit rule writes through l_set_existing,
    // which checks that the value's symbol exists but not that sel is settable.
    if (flags.set_iophyadaptwr_mux2to1_2b && di)
        l_set_muxes_of_type(config, chip, accessor, udm, SYM::iophyadaptwr_mux2to1_2b,
                            &set_bcm_val_for_iophyadaptwr_mux2to1_2b_mux);
}

} // namespace U2B2_IO96B_TRANSLATOR_STEPS
