/*
 * Chooses which periphery modules the placement environment gets for a device family and loads the
 * atom legality plug-ins. create_modules maps the family number to one of three builders, which
 * create modules through the factories and register them with the one PCC_ENV. The gen6 and PVT
 * builders go mainly by configuration switches, while the gen7 builder first collects traits,
 * tiles and dies of the current device and then runs numbered steps that combine them with the
 * switches. Plug-in loading is a separate entry point that depends on neither family nor device.
 */
#include "pfam_lists.h"

#include "msg_vdebug.h"

#include <cpll_atom_legality_plugin.h>
#include <cpll_common_gen9.h>
#include <cpll_gen6.h>
#include <cpll_gen7.h>
#include <cpll_gen8.h>
#include <cpll_hvio.h>
#include <cpll_io96_gen9.h>
#include <cpll_lcell.h>
#include <cpll_logical.h>
#include <refclk_gen6.h>
#include <refclk_gen9.h>

#include <cfg/cfg.h>
#include <clk/clk_device.h>
#include <cut/cut_atom_io.h>
#include <dev/dev_device.h>
#include <dev/dev_part.h>
#include <gen/mem_initializer.h>
#include <msg/msg_internal_error.h>
#include <noc/noc_device_util.h>
#include <pcc/pcc_env.h>
#include <periph/periph_modules.h>

namespace {

constexpr const char* k_source = "pfam_lists";

// Being noreturn, it lets callers go on without an else branch: create_gen7 uses the device
// pointer right after its null check.
[[noreturn]] void l_internal_error(const char* text, int line)
{
    MSG_INTERNAL_ERROR::report(text, "PFAM", k_source, line);
}

const MEM_INITIALIZER s_mem_initializer("PFAM");

// Read once when the library is loaded, in this order; they never change afterwards.
const bool s_pfam_enable_p2x = cfg_is_on("pfam_enable_p2x", true);
const bool s_pfam_enable_cio = cfg_is_on("pfam_enable_cio", true);
const bool s_pfam_enable_gpio = cfg_is_on("pfam_enable_gpio", true);
const bool s_pfam_enable_cpll = cfg_is_on("pfam_enable_cpll", true);
const bool s_pfam_enable_cpa = cfg_is_on("pfam_enable_cpa", true);
const bool s_pfam_enable_ufi = cfg_is_on("pfam_enable_ufi", true);
const bool s_pfam_enable_pmb = cfg_is_on("pfam_enable_pmb", true);
const bool s_pfam_enable_emif = cfg_is_on("pfam_enable_emif", true);
const bool s_pfam_enable_refclk = cfg_is_on("pfam_enable_refclk", true);
const bool s_pfam_enable_lvds = cfg_is_on("pfam_enable_lvds", true);
const bool s_pfam_enable_hps = cfg_is_on("pfam_enable_hps", true);
const bool s_pfam_enable_oct = cfg_is_on("pfam_enable_oct", true);
const bool s_pfam_enable_uib = cfg_is_on("pfam_enable_uib", true);
const bool s_pfam_enable_esram = cfg_is_on("pfam_enable_esram", true);
const bool s_pfam_enable_hssi = cfg_is_on("pfam_enable_hssi", true);
const bool s_pfam_enable_cclk = cfg_is_on("pfam_enable_cclk", true);
const bool s_pfam_enable_phyclk = cfg_is_on("pfam_enable_phyclk", true);
const bool s_pfam_enable_noc = cfg_is_on("pfam_enable_noc", true);
const bool s_pfam_enable_igb = cfg_is_on("pfam_enable_igb", true);
const bool s_pfam_enable_igb_hvio = cfg_is_on("pfam_enable_igb_hvio", true);
const bool s_pfam_enable_igb_common = cfg_is_on("pfam_enable_igb_common", true);
const bool s_pfam_enable_iodly = cfg_is_on("pfam_enable_iodly", true);
// This switch and enable_cut_uib_checks gate legality plug-ins in
// pfam_load_cut_atom_legality_plugins; they have no effect on which modules are registered.
const bool s_enable_cut_noc_checks = cfg_is_on("enable_cut_noc_checks", true);
const bool s_pfam_enable_gh8_uib = cfg_is_on("pfam_enable_gh8_uib", true);
const bool s_pfam_enable_gh8_refclk = cfg_is_on("pfam_enable_gh8_refclk", true);
// The one switch in this list that passes false as its second argument; the others pass true.
const bool s_pfam_enable_maibo = cfg_is_on("pfam_enable_maibo", false);
const bool s_enable_cut_uib_checks = cfg_is_on("enable_cut_uib_checks", true);
const bool s_pfam_enable_uibfbrpll = cfg_is_on("pfam_enable_uibfbrpll", true);

void add_hssi_module(PCC_ENV* env, DEV_FAMILY_ENUM family)
{
    // The only factory that may have nothing for the family.
    if (PCC_MODULE* module = hssi_fpp_create_module(family); module != nullptr)
        env->register_module(module);
}

// Asks nothing about the device: the switches alone decide, apart from HSSI, whose factory may
// return nothing for the family.
void create_gen6(DEV_FAMILY_ENUM family)
{
    msg_vdebug_impl(2, "%s", "Creating gen6 modules");
    PCC_ENV* env = PCC_ENV::get();
    if (s_pfam_enable_cio)
        env->register_module(CIO::create_gen6_module());
    if (s_pfam_enable_gpio)
        env->register_module(EMIF::create_gpio_gen6_module());
    if (s_pfam_enable_cpll)
        env->register_module(CPLL::create_gen6_module());
    if (s_pfam_enable_cclk)
        env->register_module(CCLK::create_module());
    if (s_pfam_enable_pmb)
        env->register_module(PMB::create_module());
    if (s_pfam_enable_emif)
        env->register_module(EMIF::create_emif_gen6_module());
    if (s_pfam_enable_refclk)
        env->register_module(CPLL::create_refclk_input_gen6_module());
    if (s_pfam_enable_lvds)
        env->register_module(LVDS::create_gen6_module());
    if (s_pfam_enable_hps)
        env->register_module(HPS::create_gen6_module());
    if (s_pfam_enable_oct)
        env->register_module(OCT::create_gen6_module());
    if (s_pfam_enable_hssi)
        add_hssi_module(env, family);
    // Read on every call, unlike the s_pfam_ switches, which are fixed once the library is loaded.
    if (cfg_is_on("pfam_enable_pdp_module"))
        env->register_module(PDP::create_module());
}

// Registers at most two modules, PDP before CCLK; the other pfam_enable_ switches have no effect
// for this family.
void create_pvt(DEV_FAMILY_ENUM)
{
    msg_vdebug_impl(2, "%s", "Creating PVT modules");
    PCC_ENV* env = PCC_ENV::get();
    if (cfg_is_on("pfam_enable_pdp_module"))
        env->register_module(PDP::create_module());
    // The switch is tested first, so the device is not queried at all when CCLK is off.
    if (s_pfam_enable_cclk && clk_device_has_programmable_clock_network(DMGR_UTILITY::get_current_device()))
        env->register_module(CCLK::create_gen7_module());
}

// Registers modules in the order of the numbered steps. Within a step the branches are mostly
// exclusive and a device can have several tile kinds, so the order of the tests decides which
// module it gets. A step whose tests all fail registers nothing.
void create_gen7(DEV_FAMILY_ENUM family)
{
    msg_vdebug_impl(2, "%s", "Creating gen7 modules");
    PCC_ENV* env = PCC_ENV::get();

    // The device facts every step below chooses by, asked once and in this order.
    const DEV_PART_MANAGER parts;
    const DEV_DEVICE* current = DMGR_UTILITY::get_current_device();
    // Must come before the calls below, which go through this pointer.
    if (current == nullptr)
        l_internal_error("device", __LINE__);
    const DEV_DEVICE_ENUM device = current->get_basic_info()->get_device_enum();
    // When set, CIO and the I/O PLL use their logical modules, and the CPA, EMIF, reference-clock,
    // PHYCLK, LVDS and OCT steps are skipped.
    const bool logical_io = parts.test_device_trait_of(device, 41);
    const bool trait_64 = parts.test_device_trait_of(device, 64);
    // Comes from the current device, not from the family argument, which this function uses just
    // for the HSSI factory.
    const int base_family = parts.get_base_family_of(device);
    // The four tile flags are independent of each other; more than one can be true.
    const bool io96 = CUT_ATOM_IO::device_has_tile(CUT_ATOM_IO::TILE_IO96);
    const bool io96b = CUT_ATOM_IO::device_has_tile(CUT_ATOM_IO::TILE_IO96B);
    const bool io48 = CUT_ATOM_IO::device_has_tile(CUT_ATOM_IO::TILE_IO48);
    const bool hvio = CUT_ATOM_IO::device_has_tile(CUT_ATOM_IO::TILE_HVIO);
    const DEV_PART_ENUM part = current->get_basic_info()->get_part_enum();
    // One of the four locations holding a die is enough to set this.
    bool uib_dies = false;
    for (const char* location : {"UIB_00", "UIB_01", "UIB_10", "UIB_11"})
        if (parts.get_device_die_type_of(part, dstr_get_dev_die_location_enum_by_string(location)) != DEV_DIE_TYPE_NONE)
            uib_dies = true;

    // 1. P2X
    if (s_pfam_enable_p2x && base_family == 29 && trait_64)
        env->register_module(P2X::create_gen9_module());
    // 2. CIO
    if (s_pfam_enable_cio) {
        // The logical module wins whatever the base family. Otherwise base family 29 gets the gen9
        // module with trait 64 and the gen8 module without it, and other base families get gen6.
        if (logical_io)
            env->register_module(CIO::create_logical_module());
        else if (base_family != 29)
            env->register_module(CIO::create_gen6_module());
        else if (trait_64)
            env->register_module(CIO::create_gen9_module());
        else
            env->register_module(CIO::create_gen8_module());
    }
    // 3. GPIO
    if (s_pfam_enable_gpio) {
        // IO96 takes precedence when both tiles are present.
        if (io96)
            env->register_module(EMIF::create_gpio_gen7_module());
        else if (io48)
            env->register_module(EMIF::create_gpio_gen6_module());
    }
    // 4. IODLY
    if (s_pfam_enable_iodly && io96b)
        env->register_module(IODLY::create_io96b_module());
    // 5. IGB, three independent parts
    if (s_pfam_enable_igb) {
        // The common part serves both tile kinds. A device with HVIO but no IO96B tiles gets the
        // common and HVIO modules when their switches are on.
        if (s_pfam_enable_igb_common && (io96b || hvio))
            env->register_module(IGB::create_common_module());
        // Has no switch of its own, so pfam_enable_igb alone turns it off.
        if (io96b)
            env->register_module(IGB::create_io96b_module());
        if (s_pfam_enable_igb_hvio && hvio)
            env->register_module(IGB::create_hvio_module());
    }
    // 6. I/O PLL
    if (s_pfam_enable_cpll) {
        // Stays true unless a branch below has already made the full choice of PLL modules.
        bool dedicated = true;   // 6.3 and 6.4 follow
        // A device that enters here through trait 64 or HVIO tiles alone, without logical I/O,
        // gets the common module and still goes through 6.3 and 6.4.
        if (trait_64 || io96b || hvio) {
            env->register_module(CPLL::create_common_gen9_module());
            if (logical_io) {
                env->register_module(CPLL::create_logical_module());
                // Skips 6.4 as well, so a logical device gets no HVIO PLL module even if it has
                // HVIO tiles.
                dedicated = false;
            } else if (io96b) {
                env->register_module(CPLL::create_io96_gen9_module());
                // straight to 6.4
                if ((hvio && s_pfam_enable_igb_hvio) || cfg_is_on("cpll_enable_hvio_module", false))
                    env->register_module(CPLL::create_hvio_module());
                // The HVIO test has just been made here. Leaving the flag set would register the
                // HVIO module a second time in 6.4, and with cpll_enable_gen9_module on, the IO96
                // gen9 module in 6.3 too.
                dedicated = false;
            }
        } else if (logical_io) {
            env->register_module(CPLL::create_logical_module());
            dedicated = false;
        }
        // In 6.3 at most one module is chosen. An IO48 device without IO96 tiles gets the gen7
        // module, or gen8 when cpll_enable_gen8_module is on; cpll_enable_gen9_module overrides
        // both. 6.4 is independent of that choice.
        if (dedicated) {
            // 6.3: each key is read only when the alternatives before it did not match.
            if (cfg_is_on("cpll_enable_gen9_module", false))
                env->register_module(CPLL::create_io96_gen9_module());
            else if (io96)
                env->register_module(CPLL::create_gen8_module());
            else if (cfg_is_on("cpll_enable_gen8_module", false))
                env->register_module(CPLL::create_gen8_module());
            else if (io48)
                env->register_module(CPLL::create_gen7_module());
            // 6.4
            if ((hvio && s_pfam_enable_igb_hvio) || cfg_is_on("cpll_enable_hvio_module", false))
                env->register_module(CPLL::create_hvio_module());
        }
    }
    // 7. CPA
    if (s_pfam_enable_cpa && !logical_io) {
        // Same precedence as the GPIO step: IO96 before IO48.
        if (io96)
            env->register_module(CPA::create_gen7_module());
        else if (io48)
            env->register_module(CPA::create_gen6_module());
    }
    // 8. PMB
    if (s_pfam_enable_pmb)
        env->register_module(base_family == 44 ? PMB::create_gen9_module() : PMB::create_gen7_module());
    // 9. EMIF
    if (s_pfam_enable_emif && !logical_io) {
        // IO48 is tested first here, the reverse of the GPIO, CPA and LVDS steps. A device with
        // both tiles gets the gen6 EMIF module next to the gen7 GPIO module.
        if (io48)
            env->register_module(EMIF::create_emif_gen6_module());
        else if (io96)
            env->register_module(EMIF::create_emif_gen8_module());
    }
    // 10. Reference-clock input
    if (s_pfam_enable_refclk && !logical_io) {
        // With pfam_enable_gh8_refclk off, an IO96B device falls through to the gen6 module, but
        // only if it also has IO96 or IO48 tiles.
        if (io96b && s_pfam_enable_gh8_refclk)
            env->register_module(CPLL::create_refclk_input_gen9_module());
        else if (io96 || io48)
            env->register_module(CPLL::create_refclk_input_gen6_module());
    }
    // 11. PHYCLK
    if (s_pfam_enable_phyclk && !logical_io && io96)
        env->register_module(PHYCLK::create_gen7_module());
    // 12. LVDS
    if (s_pfam_enable_lvds && !logical_io) {
        if (io96)
            env->register_module(LVDS::create_gen7_module());
        else if (io48)
            env->register_module(LVDS::create_gen6_module());
    }
    // 13. HPS
    if (s_pfam_enable_hps && base_family == 52)
        env->register_module(HPS::create_gen7_module());
    // 14. OCT
    if (s_pfam_enable_oct && !logical_io) {
        // Goes from IO96B through IO96 to IO48; the first tile kind present decides.
        if (io96b)
            env->register_module(OCT::create_io96b_module());
        else if (io96)
            env->register_module(OCT::create_gen7_module());
        else if (io48)
            env->register_module(OCT::create_gen6_module());
    }
    // 15. UIB
    if (s_pfam_enable_uib) {
        // The two modules inside are switched separately. With both switches off nothing is
        // registered, because the gen7 module belongs to the else branch.
        if (trait_64 && base_family == 29 && uib_dies) {
            if (s_pfam_enable_gh8_uib)
                env->register_module(UIB::create_gen9_module());
            if (s_pfam_enable_uibfbrpll)
                env->register_module(UIB::create_uibfbrpll_module());
        } else {
            // Reached by every device that fails one of the three conditions, including one with
            // no die at the UIB locations.
            env->register_module(UIB::create_gen7_module());
        }
    }
    // 16. ESRAM
    if (s_pfam_enable_esram)
        env->register_module(base_family == 28 || base_family == 29 ? ESRAM::create_gen8_module()
                                                                    : ESRAM::create_gen7_module());
    // 17. UFI
    if (s_pfam_enable_ufi && io96)
        env->register_module(UFI::create_gen8_module());
    // 18. Tie-off cells; the key is read only without IO96 tiles.
    if (s_pfam_enable_cpll && (io96 || cfg_is_on("cpll_enable_gen8_module", false)))
        env->register_module(CPLL::create_lcell_module());
    // 19. HSSI
    if (s_pfam_enable_hssi)
        add_hssi_module(env, family);
    // 20. PDP
    if (cfg_is_on("pfam_enable_pdp_module"))
        env->register_module(PDP::create_module());
    // 21. NOC; the fake-I/O key is read only with the NOC module.
    if (s_pfam_enable_noc && (NOC::DEVICE_UTIL::device_has_noc(device) || !cfg_get_value("fpp_noc_use_microdevice").empty())) {
        // A non-empty fpp_noc_use_microdevice brings the module in even when the device reports no
        // NOC.
        env->register_module(NOC::create_gen9_module());
        if (cfg_is_on("pfam_enable_noc_fake_io", false))
            env->register_module(NOC::create_fake_io_module());
    }
    // 22. CCLK
    if (s_pfam_enable_cclk && clk_device_has_programmable_clock_network(current) &&
        (base_family != 29 || cfg_is_on("pfam_create_cclk_module_for_tb", true)))
        env->register_module(CCLK::create_gen7_module());
    // 23. MAIBO
    if (s_pfam_enable_maibo)
        env->register_module(MAIBO::create_maibo_gh4_module());
}

} // namespace

namespace PFAM {

// With pfam_skip on it returns before looking at the family, so even an unknown family raises no
// error.
void create_modules(DEV_FAMILY_ENUM family)
{
    if (cfg_is_on("pfam_skip"))
        return;
    // The cast allows plain numbers as case labels. A new family needs a label here before it can
    // get modules.
    switch (static_cast<int>(family)) {
    case 28:
    case 29:
    case 52:
    case 66:
        create_gen7(family);
        return;
    case 15:
    case 54:
        create_gen6(family);
        return;
    case 44:
        create_pvt(family);
        return;
    // An unlisted family stops with an internal error instead of going on with no modules
    // registered.
    default:
        l_internal_error("unknown family", __LINE__);
    }
}

} // namespace PFAM

// C linkage keeps the exported name unmangled. The pfam_enable_ switches are not consulted, so a
// plug-in is loaded even when the module of the same area is turned off.
extern "C" void pfam_load_cut_atom_legality_plugins()
{
    CIO::load_cut_atom_legality_plugin();
    OCT::load_cut_atom_legality_plugin();
    EMIF::load_cut_atom_legality_plugins();
    LVDS::velcora_load_cut_atom_legality_plugins();
    HPS::load_cut_atom_legality_plugin();
    CCLK::load_cut_atom_legality_plugin();
    // The I/O PLL plug-in; whether the checker kept it is the checker's business.
    CPLL::load_cut_atom_legality_plugin();
    CPA::velcora_load_cut_atom_legality_plugins();
    IGB::load_cut_atom_legality_plugin();
    IGB::igb_hvio_load_cut_atom_legality_plugin();
    // Uses the value read when the library was loaded; changing the setting later has no effect
    // here or on the UIB check below.
    if (s_enable_cut_noc_checks)
        NOC::load_cut_atom_legality_plugin();
    if (s_enable_cut_uib_checks)
        UIB::load_cut_atom_legality_plugin();
}
