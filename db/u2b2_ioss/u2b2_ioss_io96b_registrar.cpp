#include "u2b2_ioss_io96b_registrar.h"

#include "u2b2_ioss_io96b_config_creator_module.h"
#include "u2b2_ioss_io96b_translator_module.h"
#include "u2b2_ioss_zsym_auto.h"

#include <cfg/cfg.h>
#include <cut/cut_atom_io.h>
#include <dbcm/dbcm_namespace.h>
#include <gen/mem_initializer.h>

#include <memory>

namespace {

const MEM_INITIALIZER s_mem_initializer("U2B2_IOSS");

U2B2_IOSS_IO96B_REGISTRAR io96_registrar;

} // namespace

U2B2_MODULE* U2B2_IOSS_IO96B_REGISTRAR::register_module(DEV_FAMILY_ENUM, DEV_DEVICE_ENUM)
{
    if (!cfg_is_on("u2b2_ioss_io96b_registrar_enable_io96b_module", true))
        return nullptr;
    if (!CUT_ATOM_IO::device_has_tile(CUT_ATOM_IO::TILE_IO96B))
        return nullptr;
    // The module's name must be a symbol of the configuration-model namespace (the wrapper checks).
    const ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> name(U2B2_IOSS_SYMBOLS::IO96B::io96);
    // Held until the module takes them, so that a failure on the way frees both.
    auto translator = std::make_unique<U2B2_IO96B_TRANSLATOR_MODULE>(ZSYM());
    auto creator = std::make_unique<U2B2_IO96B_CONFIG_CREATOR_MODULE>();
    return U2B2_MODULE::create(name, creator.release(), translator.release());
}
