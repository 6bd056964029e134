#include "u2b2_ioss_logical_io_translator_module.h"

#include "u2b2_ioss_logical_io_config_creator_module.h"
#include "u2b2_ioss_tb_utils.h"
#include "u2b2_ioss_zsym_auto.h"

#include <kestavon_fmt.h>
#include <msg_vdebug.h>

#include <dev/dev_part.h>
#include <gen/mem_initializer.h>

#include <memory>

namespace {

constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_logical_io_translator_module";

const MEM_INITIALIZER s_mem_initializer("U2B2_IOSS");

U2B2_LOGICAL_IO_REGISTRAR logical_io_registrar;

// Devices whose I/O tiles are modelled logically.
constexpr int k_logical_io_trait = 41;

[[noreturn]] void l_internal_error(const char* text, int line) { u2b2_ioss_internal_error(text, k_source, line); }

// A level-2 debug text: formatted only when that level is shown, then printed whole as "%s".
template <typename... ARGS>
void l_debug(const char* format, const ARGS&... args)
{
    if (msg_vdebug_is_enabled(2))
        msg_vdebug_impl(2, "%s", KESTAVON::fmt_sprintf(format, args...).c_str());
}

} // namespace

U2B2_MODULE* U2B2_LOGICAL_IO_REGISTRAR::register_module(DEV_FAMILY_ENUM, DEV_DEVICE_ENUM device)
{
    if (!DEV_PART_MANAGER().test_device_trait_of(device, k_logical_io_trait))
        return nullptr;
    // Held until the module takes them, so that an error on the way frees them.
    auto translator = std::make_unique<U2B2_LOGICAL_IO_TRANSLATOR_MODULE>(
        U2B2_IOSS_SYMBOLS::U2B2_LOGICAL_IO_TRANSLATOR_MODULE__group_atoms::IO_48_LVDS_TILE);
    auto creator = std::make_unique<U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE>();
    const ZSYM name = ZSYM::use(ZSYM_NS_CONFIG_MODEL, "io48tilelvds");
    U2B2_MODULE* module = U2B2_MODULE::create(name, creator.get(), translator.get());
    creator.release();
    translator.release();
    return module;
}

U2B2_LOGICAL_IO_TRANSLATOR_MODULE::U2B2_LOGICAL_IO_TRANSLATOR_MODULE()
    : m_group_symbol(ZSYM::use(ZSYM_NS_LOCATION_ELEMENT, "IO_48_LVDS_TILE"))
{
}

U2B2_LOGICAL_IO_TRANSLATOR_MODULE::U2B2_LOGICAL_IO_TRANSLATOR_MODULE(ZSYM group) : m_group_symbol(group) {}

void U2B2_LOGICAL_IO_TRANSLATOR_MODULE::group_atoms(ZTL_INT_SET_T<unsigned, std::map<unsigned, unsigned long long>>* atoms,
                                                    U2B2_NETLIST::NETLIST* netlist, const DBCM_DEVICE* device,
                                                    const U2B2_CFG_DB* db)
{
    if (atoms == nullptr)
        return;
    if (netlist == nullptr)
        l_internal_error("netlist != nullptr", __LINE__);
    if (device == nullptr)
        l_internal_error("device != nullptr", __LINE__);
    if (db == nullptr)
        l_internal_error("db != nullptr", __LINE__);
    for (unsigned id : *atoms) {
        if (netlist->get_location_group_symbol(id, true) != m_group_symbol)
            continue;
        const DBCM_LOCATION location = netlist->get_location(id, true);
        if (device->get_instance_id(location) == DBCM_TREE::INVALID) {
            // Both numbers are the atom's id, as the text has always been filled.
            l_debug("Instance id %u does not exists. The element at id %u is %s", id, id, m_group_symbol.cname());
            continue;
        }
        const DBCM_INTENT_INSTANCE instance = device->get_intent_instance(location);
        if (instance.get_instance_id() == DBCM_TREE::INVALID)
            l_internal_error("instance.get_instance_id() != DBCM_TREE::INVALID", __LINE__);
        U2B2_CONFIG* config = db->get_config(instance.get_symbol());
        // The creator makes a configuration for every tile instance; one missing is a broken
        // run, not an atom to drop.
        if (config == nullptr)
            l_internal_error("config != nullptr", __LINE__);
        config->add_atom(id);
    }
}

bool U2B2_LOGICAL_IO_TRANSLATOR_MODULE::translate(U2B2_CONFIG*, DBCM_CHIP*) { return true; }
