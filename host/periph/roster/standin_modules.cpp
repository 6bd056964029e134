/*
 * Stands in for the factories and legality loaders of neighbouring periphery libraries, turning
 * each call into a journal entry under "periph". The macros at the end define one function per
 * factory or loader; factories go through l_make, which hands out a STANDIN_MODULE, and loaders go
 * through l_load, which registers nothing. The module's stages in turn journal their own name and
 * answer true, so the journal shows the order in which a caller created and drove the modules. The
 * HSSI factory stands apart, because a flag shared with its setter can make it answer null.
 */
#include "roster/standin_modules.h"

#include <cut/cut_atom_legality.h>
#include <periph/periph_modules.h>
#include <pcc/pcc_module.h>

#include "sim/journal.h"

#include <string>

namespace {

// Read at each hssi_fpp_create_module call and never reset here, so a run that turns it on has to
// turn it off again before a later one expects a module.
bool s_hssi_absent = false;

// A module of a neighbouring library with no work the product relies on: it only says that it
// was asked.
class STANDIN_MODULE : public PCC_MODULE {
public:
    explicit STANDIN_MODULE(std::string name) : m_name(std::move(name)) {}

    // The reference points into the module and is valid only as long as the module lives.
    const std::string& name() const override { return m_name; }

// The preprocessor joins " " and the stringised stage into one literal, so create_device on the
// module "PMB" journals "PMB create_device". The override makes the build fail if a stage's name
// or signature stops matching PCC_MODULE.
#define STANDIN_STAGE(stage)                                                                        \
    bool stage() override                                                                           \
    {                                                                                               \
        sim::journal().note("periph", m_name + " " #stage);                                         \
        return true;                                                                                \
    }
    // is_required answers true like the rest, whatever the netlist holds. A stage left out of this
    // list gets no journal line from this class.
    STANDIN_STAGE(is_required)
    STANDIN_STAGE(netlist_read_assignments)
    STANDIN_STAGE(netlist_legalize_without_design)
    STANDIN_STAGE(netlist_legalize_with_design)
    STANDIN_STAGE(netlist_flush)
    STANDIN_STAGE(create_device)
    STANDIN_STAGE(alter_device)
    STANDIN_STAGE(validate_device)
    STANDIN_STAGE(cleanup_device)
    STANDIN_STAGE(design_read_assignments)
    STANDIN_STAGE(create_design)
    STANDIN_STAGE(alter_design)
    STANDIN_STAGE(validate_design)
    STANDIN_STAGE(cleanup_design)
    STANDIN_STAGE(pre_placement_legality_checks)
    STANDIN_STAGE(add_optional_constraints)
    STANDIN_STAGE(modify_placement)
    STANDIN_STAGE(post_process_legal_placement)
    STANDIN_STAGE(failed_placement_postop)
    STANDIN_STAGE(create_pr_rcf_for_global_signals)
    STANDIN_STAGE(publish_routing)
    STANDIN_STAGE(post_placement_annotation_op)
    STANDIN_STAGE(generate_post_placement_report)
    STANDIN_STAGE(auto_promote_io_std)
    STANDIN_STAGE(post_placement_convergence_operations)
    STANDIN_STAGE(post_core_clock_planning_op)
#undef STANDIN_STAGE

private:
    const std::string m_name;
};

// Each call allocates a new module and keeps no pointer to it, so releasing it is up to the
// receiver.
PCC_MODULE* l_make(const char* factory, const char* name)
{
    sim::journal().note("periph", std::string("create ") + factory);
    return new STANDIN_MODULE(name);
}

// The count is taken at the moment of the call and this function adds no plug-in, so two loaders
// called back to back show the same number.
void l_load(const char* loader)
{
    sim::journal().note("periph", std::string("load ") + loader +
                                      " plugins=" + std::to_string(CUT_ATOM_LEGALITY::get_plugins().size()));
}

} // namespace

namespace sim {

void set_hssi_module_absent(bool absent) { s_hssi_absent = absent; }

} // namespace sim

// The definition is qualified, so the namespace must already declare the factory with this
// signature or the build fails. For PMB and create_module the journal reads "create
// PMB::create_module".
#define STANDIN_FACTORY(ns, factory, name)                                                          \
    PCC_MODULE* ns::factory() { return l_make(#ns "::" #factory, name); }
#define STANDIN_LOADER(ns, loader)                                                                  \
    void ns::loader() { l_load(#ns "::" #loader); }

// The module name is written by hand, not derived from the factory. It prefixes every stage line,
// so it has to be distinct for the journal to tell two modules apart.
STANDIN_FACTORY(EMIF, create_gpio_gen6_module, "EMIF_GPIO_GEN6")
STANDIN_FACTORY(EMIF, create_gpio_gen7_module, "EMIF_GPIO_GEN7")
STANDIN_FACTORY(CCLK, create_module, "CCLK")
STANDIN_FACTORY(CCLK, create_gen7_module, "CCLK_GEN7")
STANDIN_FACTORY(PMB, create_module, "PMB")
STANDIN_FACTORY(PMB, create_gen7_module, "PMB_GEN7")
STANDIN_FACTORY(PMB, create_gen9_module, "PMB_GEN9")
STANDIN_FACTORY(LVDS, create_gen6_module, "LVDS_GEN6")
STANDIN_FACTORY(LVDS, create_gen7_module, "LVDS_GEN7")
STANDIN_FACTORY(HPS, create_gen6_module, "HPS_GEN6")
STANDIN_FACTORY(HPS, create_gen7_module, "HPS_GEN7")
STANDIN_FACTORY(OCT, create_gen6_module, "OCT_GEN6")
STANDIN_FACTORY(OCT, create_gen7_module, "OCT_GEN7")
STANDIN_FACTORY(OCT, create_io96b_module, "OCT_IO96B")
STANDIN_FACTORY(PDP, create_module, "PDP")
STANDIN_FACTORY(P2X, create_gen9_module, "P2X_GEN9")
STANDIN_FACTORY(IODLY, create_io96b_module, "IODLY_IO96B")
STANDIN_FACTORY(IGB, create_common_module, "IGB_COMMON")
STANDIN_FACTORY(IGB, create_io96b_module, "IGB_IO96B")
STANDIN_FACTORY(IGB, create_hvio_module, "IGB_HVIO")
STANDIN_FACTORY(CPA, create_gen6_module, "CPA_GEN6")
STANDIN_FACTORY(CPA, create_gen7_module, "CPA_GEN7")
STANDIN_FACTORY(PHYCLK, create_gen7_module, "PHYCLK_GEN7")
STANDIN_FACTORY(UIB, create_gen7_module, "UIB_GEN7")
STANDIN_FACTORY(UIB, create_gen9_module, "UIB_GEN9")
STANDIN_FACTORY(UIB, create_uibfbrpll_module, "UIB_UIBFBRPLL")
STANDIN_FACTORY(ESRAM, create_gen7_module, "ESRAM_GEN7")
STANDIN_FACTORY(ESRAM, create_gen8_module, "ESRAM_GEN8")
STANDIN_FACTORY(UFI, create_gen8_module, "UFI_GEN8")
STANDIN_FACTORY(NOC, create_gen9_module, "NOC_GEN9")
STANDIN_FACTORY(NOC, create_fake_io_module, "NOC_FAKE_IO")
STANDIN_FACTORY(MAIBO, create_maibo_gh4_module, "MAIBO_GH4")

STANDIN_LOADER(CIO, load_cut_atom_legality_plugin)
STANDIN_LOADER(OCT, load_cut_atom_legality_plugin)
STANDIN_LOADER(EMIF, load_cut_atom_legality_plugins)
STANDIN_LOADER(LVDS, velcora_load_cut_atom_legality_plugins)
STANDIN_LOADER(HPS, load_cut_atom_legality_plugin)
STANDIN_LOADER(CCLK, load_cut_atom_legality_plugin)
STANDIN_LOADER(CPA, velcora_load_cut_atom_legality_plugins)
STANDIN_LOADER(IGB, load_cut_atom_legality_plugin)
STANDIN_LOADER(IGB, igb_hvio_load_cut_atom_legality_plugin)
STANDIN_LOADER(NOC, load_cut_atom_legality_plugin)
STANDIN_LOADER(UIB, load_cut_atom_legality_plugin)

PCC_MODULE* hssi_fpp_create_module(DEV_FAMILY_ENUM family)
{
    // Journalled before the flag is looked at, so a call that answers null still leaves its entry.
    sim::journal().note("periph", "create hssi_fpp_create_module family=" + std::to_string(int(family)));
    return s_hssi_absent ? nullptr : new STANDIN_MODULE("HSSI");
}
