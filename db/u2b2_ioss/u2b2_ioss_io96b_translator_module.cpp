// The IO96B translator: its settings flags (each read once when the library is loaded, so a later
// change of its setting takes effect only at the next load; the flags are this file's own, with
// internal linkage: nothing outside it, in the library or in the host process, reaches or replaces
// them by name), the translation steps and the path setters they share.
#include "u2b2_ioss_io96b_translator_module.h"

#include "u2b2_ioss_io96b_config_creator_module.h"
#include "u2b2_ioss_tb_utils.h"
#include "u2b2_ioss_zsym_auto.h"

#include <kestavon_fmt.h>
#include <msg_vdebug.h>

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cdb/db_port_type.h>
#include <cfg/cfg.h>
#include <cut/cut_atom_util.h>
#include <dbcm/dbcm_chip.h>
#include <dev/dev_device.h>
#include <gen/mem_initializer.h>
#include <u2b2/u2b2_generic.h>
#include <u2b2/u2b2_netlist.h>
#include <zsym/zsym_path.h>
#include <ztl/ztl_bool_vector.h>

#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_io96b_translator_module";

[[noreturn]] void l_internal_error(const std::string& text, int line)
{
    u2b2_ioss_internal_error(text.c_str(), k_source, line);
}

const MEM_INITIALIZER s_mem_initializer("U2B2_IOSS");

// Read in this order when the library is loaded.
// "u2b2_generic_powerdown_debug", default off: debug text of the power-down settings.
const bool s_debug_powerdown = cfg_is_on("u2b2_generic_powerdown_debug", false);
// Corrections of multiplexers the generic translation leaves wrong; each defaults to on.
[[maybe_unused]] const bool s_set_iofbradapt_p2c_gpio_flyby = cfg_is_on("u2b2_ioss_set_iofbradapt_p2c_gpio_flyby", true);
[[maybe_unused]] const bool s_set_iofbradapt_io12_c2p_wrapback_mux_w =
    cfg_is_on("u2b2_ioss_set_iofbradapt_io12_c2p_wrapback_mux_w", true);
[[maybe_unused]] const bool s_set_iofbradapt_p2c_mux21_4bit = cfg_is_on("u2b2_ioss_set_iofbradapt_p2c_mux21_4bit", true);
[[maybe_unused]] const bool s_set_iofbradapt_sclk_wrapback_w = cfg_is_on("u2b2_ioss_set_iofbradapt_sclk_wrapback_w", true);
[[maybe_unused]] const bool s_set_iofbradapt_coreclk_wrapback_w =
    cfg_is_on("u2b2_ioss_set_iofbradapt_coreclk_wrapback_w", true);
[[maybe_unused]] const bool s_set_iofbradapt_ssm_wrapback_mux_w =
    cfg_is_on("u2b2_ioss_set_iofbradapt_ssm_wrapback_mux_w", true);
[[maybe_unused]] const bool s_set_iofbradapt_hmc_wrapback_mux_w =
    cfg_is_on("u2b2_ioss_set_iofbradapt_hmc_wrapback_mux_w", true);
[[maybe_unused]] const bool s_set_iofbradapt_phy_clk_mux = cfg_is_on("u2b2_ioss_set_iofbradapt_phy_clk_mux", true);
[[maybe_unused]] const bool s_set_iophyadaptwr_mux2to1_2b = cfg_is_on("u2b2_ioss_set_iophyadaptwr_mux2to1_2b", true);
// "u2b2_ioss_gh_io96_verbose_debug", default off: debug text of the I/O flip-flop registers. The
// configuration creators keep verbose flags of their own.
const bool s_verbose_debug_mode = cfg_is_on("u2b2_ioss_gh_io96_verbose_debug", false);


namespace SYM = U2B2_IOSS_SYMBOLS;
using BCM_SYMBOL = ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>;
using PATH_PIECES = std::vector<std::string>;

// A level-2 debug text, formatted brace-style only when that level is shown, printed whole.
template <typename... ARGS>
void l_debug_format(const char* format, const ARGS&... args)
{
    if (msg_vdebug_is_enabled(2))
        msg_vdebug_impl(2, "%s", KESTAVON::fmt_format(format, args...).c_str());
}

std::shared_ptr<const UDM_DB> l_udm()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        l_internal_error("device != nullptr", __LINE__);
    return device->get_udm_db();
}

std::string l_lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Split at every "/", empty pieces kept.
PATH_PIECES l_split(const std::string& text)
{
    PATH_PIECES pieces;
    size_t start = 0;
    for (size_t slash = text.find('/'); slash != std::string::npos; slash = text.find('/', start)) {
        pieces.push_back(text.substr(start, slash - start));
        start = slash + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::string l_join(const PATH_PIECES& pieces)
{
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i)
        text += (i == 0 ? "" : "/") + pieces[i];
    return text;
}

// The configuration's name for a report: its block's instance symbol.
std::string l_config_name(const U2B2_CONFIG* config) { return config->get_symbol().cname(); }

// ---- Path setters ----
//
// The host's lookups answer null for a path that names no block below the configuration; every
// path here comes from the atoms' placement or the module's own tables, so a miss is a broken
// expectation, reported with the path rather than followed into a null block.

DBCM_INSTANCE l_instance_at(const U2B2_CONFIG* config, const DBCM_CHIP* chip, const U2B2_CONFIG* child,
                            const std::string& path)
{
    if (child == nullptr)
        l_internal_error("no block '" + path + "' below the configuration " + l_config_name(config), __LINE__);
    return chip->get_instance(child->get_bcm_block_id());
}

DBCM_INSTANCE l_instance_at(const U2B2_CONFIG* config, const DBCM_CHIP* chip, const ZSYM_PATH& path)
{
    return l_instance_at(config, chip, config->get_child(path), path.to_string("/", false));
}

DBCM_INSTANCE l_instance_at(const U2B2_CONFIG* config, const DBCM_CHIP* chip, const PATH_PIECES& path)
{
    return l_instance_at(config, chip, config->get_descendant(path), l_join(path));
}

// The list form: resolved with get_descendant.
void set_bcm_val_on_config_path(const U2B2_CONFIG* config, DBCM_CHIP* chip, const PATH_PIECES& path,
                                BCM_SYMBOL attribute, BCM_SYMBOL value)
{
    l_instance_at(config, chip, path).set_symbol(attribute, value);
}

// The text form: read as a path of BCM symbols, resolved with get_child. The multiplexer and
// compensation-block steps use it.
[[maybe_unused]] void set_bcm_val_on_config_path(const U2B2_CONFIG* config, DBCM_CHIP* chip, const std::string& path,
                                                 BCM_SYMBOL attribute, BCM_SYMBOL value)
{
    l_instance_at(config, chip, U2B2_GENERIC::UTILS::read_path(path, "/")).set_symbol(attribute, value);
}

// width bits, bit i the value's bit i for the low min(width, 32) bits. A width of 0 is the host
// bit vector's internal error.
[[maybe_unused]] void set_bitvec_on_config_path(const U2B2_CONFIG* config, DBCM_CHIP* chip, const std::string& path,
                                                BCM_SYMBOL attribute, unsigned width, unsigned value)
{
    const DBCM_INSTANCE instance = l_instance_at(config, chip, l_split(path));
    ZTL_BOOL_VECTOR bits(width);
    bits.set_value(0, width < 32 ? width : 32, value);
    instance.set_bitvec(attribute, bits);
}

void set_powerdown_setting_from_path(const U2B2_CONFIG* config, DBCM_CHIP* chip, const ZSYM_PATH& path,
                                     bool power_down)
{
    namespace B = SYM::IO96B__BCM;
    l_instance_at(config, chip, path)
        .set_symbol(BCM_SYMBOL(B::powerdown_mode), BCM_SYMBOL(ZSYM::use(1, power_down ? "TRUE" : "FALSE")));
    if (s_debug_powerdown && msg_vdebug_is_enabled(2))
        msg_vdebug_impl(2, "%s",
                        KESTAVON::fmt_sprintf(power_down ? "U2B2_IOSS Powerdown: %s set to True\n"
                                                         : "U2B2_IOSS Powerdown: %s set to False\n",
                                              path.to_string("/", false))
                            .c_str());
}

// ---- I/O flip-flop registers (step 1) ----

bool l_driven(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port)
{
    const CDB_ATOM_ITERM* term = atom->get_input_term_by_type(port, 0);
    return term != nullptr && term->is_connected(false);
}

// The register block of a periphery flip-flop: its block-level path without the last level, then
// the register's own block.
PATH_PIECES get_ioreg_bcm_path_from_ff_blc_path(unsigned id, const CDB_ATOM_NODE* atom)
{
    const std::string blc = l_lower(U2B2_GENERIC::UTILS::get_blc_instance_path(id));
    if (s_verbose_debug_mode)
        l_debug_format("Translating IO_FF atom:'{}' blc:'{}'", atom->get_string_hpath(), blc);
    // A flip-flop the placement left without a block-level path has no register block to name.
    if (blc.empty())
        l_internal_error("flip-flop atom " + std::to_string(id) + " has no block-level path", __LINE__);
    PATH_PIECES path = l_split(blc);
    path.pop_back();
    if (CUT_ATOM_UTIL::is_periphery_input_ff(atom))
        path.push_back("xio_gpio_ireg");
    else if (atom->get_modal_kind() == CDB_ATOM_MODAL_KIND_OUTPUT_REGISTER)
        path.push_back("xio_gpio_oreg");
    else
        path.push_back("xio_gpio_ereg");
    return path;
}

void translate_io_ffs(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    if (config->is_empty())
        return;
    namespace A = SYM::BCM;
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* atoms = config->get_atom_netlist();
    if (atoms == nullptr)
        l_internal_error("atom_netlist != nullptr", __LINE__);
    for (unsigned id : config->get_atoms()) {
        const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node = atoms->get_node(id);
        const CDB_ATOM_NODE* atom = node ? node->get_atom() : nullptr;
        if (!CUT_ATOM_UTIL::is_periphery_ff(atom))
            continue;
        const PATH_PIECES path = get_ioreg_bcm_path_from_ff_blc_path(id, atom);
        const ZSYM asclr = l_driven(atom, DB_IPORT_REG_ACLR)   ? A::ASCLR_ENA_CLEAR
                           : l_driven(atom, DB_IPORT_REG_APRE) ? A::ASCLR_ENA_PRESET
                                                               : A::ASCLR_ENA_NONE;
        const ZSYM sclr = l_driven(atom, DB_IPORT_REG_SCLR)   ? A::SCLR_ENA_CLEAR
                          : l_driven(atom, DB_IPORT_REG_SPRE) ? A::SCLR_ENA_PRESET
                                                              : A::SCLR_ENA_NONE;
        set_bcm_val_on_config_path(config, chip, path, BCM_SYMBOL(SYM::IO96B__BCM::powerdown_mode),
                                   BCM_SYMBOL(ZSYM::use(1, "FALSE")));
        set_bcm_val_on_config_path(config, chip, path, BCM_SYMBOL(A::mode), BCM_SYMBOL(A::MODE_SDR));
        set_bcm_val_on_config_path(config, chip, path, BCM_SYMBOL(A::asclr_ena), BCM_SYMBOL(asclr));
        set_bcm_val_on_config_path(config, chip, path, BCM_SYMBOL(A::sclr_ena), BCM_SYMBOL(sclr));
    }
}

// ---- PHY power-up of used buffers (step 3) ----

// The PHY-top block of an I/O buffer: its block-level path without the buffer's own levels, two
// for a differential input buffer ("io12phytop_vdiff_ibuf_inst"), three for any other.
PATH_PIECES get_io12phytop_path_from_vbuf_atom(unsigned id)
{
    const std::string blc = l_lower(U2B2_GENERIC::UTILS::get_blc_instance_path(id));
    PATH_PIECES path = l_split(blc);
    const size_t dropped = path.back() == "io12phytop_vdiff_ibuf_inst" ? 2 : 3;
    // A path of no more levels than the buffer's own names no PHY-top block.
    if (path.size() <= dropped)
        l_internal_error("buffer atom " + std::to_string(id) + " block-level path '" + blc + "' has fewer than " +
                             std::to_string(dropped + 1) + " levels",
                         __LINE__);
    path.resize(path.size() - dropped);
    return path;
}

void set_io12phy_powerdown_settings(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    if (config->is_empty())
        return;
    namespace B = SYM::IO96B__BCM;
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* atoms = config->get_atom_netlist();
    if (atoms == nullptr)
        l_internal_error("atom_netlist != nullptr", __LINE__);
    for (unsigned id : config->get_atoms()) {
        const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node = atoms->get_node(id);
        const CDB_ATOM_NODE* atom = node ? node->get_atom() : nullptr;
        if (atom == nullptr || !(atom->is_io_ibuf() || atom->is_io_obuf()))
            continue;
        ZSYM_PATH top;
        for (const std::string& piece : get_io12phytop_path_from_vbuf_atom(id))
            top.push_back(ZSYM::use(1, piece));
        ZSYM_PATH phy = top;
        phy.push_back(B::io12phy);
        set_powerdown_setting_from_path(config, chip, phy, false);
        ZSYM_PATH ctrl = top;
        ctrl.push_back(B::io12phyctrl_wrp);
        ctrl.push_back(B::io12phyctrl);
        set_powerdown_setting_from_path(config, chip, ctrl, false);
    }
}

// ---- IP-level attributes (step 2) ----

void l_translate_ip_root(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    namespace B = SYM::IO96B__BCM;
    namespace C = SYM::BCM;
    const DBCM_INSTANCE ip = chip->get_instance(config->get_bcm_block_id());
    const BCM_SYMBOL powerdown(B::powerdown_mode);
    const BCM_SYMBOL true_value(ZSYM::use(1, "TRUE"));
    if (cfg_is_on("u2b2_ioss_enable_io96_powerdown_setting", true))
        ip.set_symbol(powerdown, config->is_empty() ? true_value : BCM_SYMBOL(ZSYM::use(1, "FALSE")));
    if (ip.get_symbol(powerdown) == ZSYM(true_value))
        return;

    // Each value is asked for in the table's order, just before its attribute is set.
    struct ATTRIBUTE {
        ZSYM name;
        std::function<std::optional<BCM_SYMBOL>()> value;
        const char* debug;
    };
    const ATTRIBUTE attributes[] = {
        {C::x0_family, [] { return U2B2_IOSS_TB_UTILS::get_family_symbol(); },
         "IP level attribute X0_FAMILY is not set to {} due to attribute not in device"},
        {C::x0_speedgrade, [] { return U2B2_IOSS_TB_UTILS::get_speedgrade_symbol(); },
         "IP level attribute X0_SPEEDGRADE is not set to {} due to attribute not in device"},
        {C::x0_is_flipped, [&] { return U2B2_IOSS_TB_UTILS::get_is_flipped_symbol(config, chip); },
         "IP level attribute X0_IS_FLIPPED is not set to {} due to attribute not in device"},
        {B::x0_vccnl, [&] { return U2B2_IOSS_TB_UTILS::get_vccn_symbol(config, chip, IO96_SUB_BANK_POSITION_LEFT); },
         "IP level attribute x0_vccnl is not set to {} due to attribute not in device"},
        {B::x0_vccnr, [&] { return U2B2_IOSS_TB_UTILS::get_vccn_symbol(config, chip, IO96_SUB_BANK_POSITION_RIGHT); },
         "IP level attribute x0_vccnr is not set to {} due to attribute not in device"},
    };
    for (const ATTRIBUTE& a : attributes) {
        const std::optional<BCM_SYMBOL> value = a.value();
        if (!value)
            continue;
        if (!ip.set_symbol_if_valid_and_missing(BCM_SYMBOL(a.name), *value))
            l_debug_format(a.debug, std::string(value->cname()));
    }
}

// ---- Multiplexers (step 4) and the compensation block (step 5) ----

// The nine fabric-adaptor and PHY-adaptor multiplexer types the module keeps from the generic
// multiplexer step or corrects after it.
bool l_is_block_type(const DBCM_INSTANCE& instance, ZSYM type) { return instance.get_tree()->name() == type; }

bool skip_mux_fn(const DBCM_INSTANCE& instance)
{
    namespace C = SYM::BCM;
    for (ZSYM type : {C::iofbradapt_sclk_wrapback_w, C::iofbradapt_coreclk_wrapback_w, C::iofbradapt_ssm_wrapback_mux_w,
                      C::iofbradapt_hmc_wrapback_mux_w, C::iofbradapt_phy_clk_mux, C::iophyadaptwr_mux2to1_2b,
                      C::iofbradapt_p2c_gpio_flyby, C::iofbradapt_io12_c2p_wrapback_mux_w, C::iofbradapt_p2c_mux21_4bit})
        if (l_is_block_type(instance, type))
            return true;
    return false;
}

bool skip_mux_fn_lw_fc_1p0_hack(const DBCM_INSTANCE& instance)
{
    namespace C = SYM::BCM;
    return l_is_block_type(instance, C::iofbradapt_phy_clk_mux) || l_is_block_type(instance, C::iofbradapt_p2c_mux21_4bit);
}

// Which version of the device's I/O model the bank has. Until the multiplexer corrections are
// built this answers false: no block model here tells a usable "sel" attribute.
bool is_lw_0p8_di(const U2B2_CONFIG* config, const DBCM_CHIP* chip)
{
    (void)config, (void)chip;
    return false;
}

// The corrections of the multiplexers the generic step leaves wrong: not built yet, nothing set.
void set_broken_muxes(U2B2_CONFIG* config, DBCM_CHIP* chip, const U2B2_GENERIC::ATOM_DATABASE_ACCESSOR& accessor,
                      const std::shared_ptr<const UDM_DB>& udm)
{
    (void)config, (void)chip, (void)accessor, (void)udm;
}

// The compensation block's attributes: not built yet, nothing set.
void set_compblock_internal_attributes(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    (void)config, (void)chip;
}

} // namespace

U2B2_IO96B_TRANSLATOR_MODULE::U2B2_IO96B_TRANSLATOR_MODULE(ZSYM group) : m_group(group) {}

U2B2_IO96B_TRANSLATOR_MODULE::~U2B2_IO96B_TRANSLATOR_MODULE() = default;

const U2B2_IO96B_CONFIG_CREATOR_MODULE& U2B2_IO96B_TRANSLATOR_MODULE::config_creator() const
{
    const U2B2_MODULE* module = get_module();
    const auto* creator =
        module != nullptr ? dynamic_cast<const U2B2_IO96B_CONFIG_CREATOR_MODULE*>(module->get_config_creator()) : nullptr;
    if (creator == nullptr)
        l_internal_error("config_creator", __LINE__);
    return *creator;
}

void U2B2_IO96B_TRANSLATOR_MODULE::group_atoms(ZTL_INT_SET_T<unsigned, std::map<unsigned, unsigned long long>>* atoms,
                                               U2B2_NETLIST::NETLIST* netlist, const DBCM_DEVICE* device,
                                               const U2B2_CFG_DB* db)
{
    U2B2_GENERIC::group_atoms(atoms, netlist, device, db, config_creator().get_atom_database_accessor());
}

bool U2B2_IO96B_TRANSLATOR_MODULE::translate(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    // Every key is read before any work, in this order.
    const bool translate_atoms = cfg_is_on("u2b2_ioss_gh_io96_translate_atoms", true);
    const bool powerdown = cfg_is_on("u2b2_ioss_gh_io96_powerdown", true);
    const bool translate_ip_root = cfg_is_on("u2b2_ioss_gh_io96_translate_ip_root", true);
    const bool translate_muxes = cfg_is_on("u2b2_ioss_gh_io96_translate_muxes", true);
    const bool translate_compblk = cfg_is_on("u2b2_ioss_gh_io96_translate_compblk", true);
    const bool run_constra = cfg_is_on("u2b2_ioss_gh_io96_run_constra", true);
    const U2B2_GENERIC::ATOM_DATABASE_ACCESSOR& accessor = config_creator().get_atom_database_accessor();

    if (translate_atoms) {
        U2B2_GENERIC::translate_atoms(config, chip, accessor, l_udm(),
                                      [](const CDB_ATOM_NODE*) { return false; }, nullptr);
        translate_io_ffs(config, chip);
    }
    if (translate_ip_root)
        l_translate_ip_root(config, chip);
    if (powerdown) {
        U2B2_GENERIC::set_powerdown_settings(config, chip, l_udm(), accessor, [](const UDM_MODULE*) { return false; });
        set_io12phy_powerdown_settings(config, chip);
    }
    if (translate_muxes) {
        if (is_lw_0p8_di(config, chip))
            U2B2_GENERIC::translate_muxes(config, chip, accessor, l_udm(), skip_mux_fn, true, "mux");
        else
            U2B2_GENERIC::translate_muxes(config, chip, accessor, l_udm(), skip_mux_fn_lw_fc_1p0_hack, true, "mux");
        set_broken_muxes(config, chip, accessor, l_udm());
        U2B2_GENERIC::set_shared_mux_group(config, chip, accessor);
    }
    if (translate_compblk)
        set_compblock_internal_attributes(config, chip);
    if (run_constra)
        return U2B2_GENERIC::run_constra(config, chip, false);
    return true;
}
