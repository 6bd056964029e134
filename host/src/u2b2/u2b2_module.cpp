/*
 * Keeps a process-wide list of registrars and builds modules from a creator and a translator. A
 * registrar enters the list on construction and leaves it on destruction. A module owns its two
 * halves, which point back to it, and deletes them with itself. The creator half also sets RPI
 * bits by port handle and answers whether an input is inverted.
 */
#include <u2b2/u2b2_module.h>

#include <dbcm/dbcm_chip.h>

#include "sim/journal.h"
#include "u2b2_internal.h"

#include <algorithm>

namespace {
// Registrars live in the plug-ins and may outlive nothing of the host's: the registry is never
// destroyed, so a registrar's destructor at unload always finds it.
std::vector<U2B2_MODULE_REGISTRAR*>& l_registry()
{
    static auto* registry = new std::vector<U2B2_MODULE_REGISTRAR*>();
    return *registry;
}
} // namespace

U2B2_MODULE_REGISTRAR::U2B2_MODULE_REGISTRAR() { l_registry().push_back(this); }

U2B2_MODULE_REGISTRAR::~U2B2_MODULE_REGISTRAR() { std::erase(l_registry(), this); }

U2B2_MODULE* U2B2_MODULE_REGISTRAR::register_module(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM device)
{
    (void)family, (void)device;
    return nullptr;
}

// This is the live list: creating or destroying a registrar while looping over it invalidates the
// iterators.
const std::vector<U2B2_MODULE_REGISTRAR*>& U2B2_MODULE_REGISTRAR::get_registrars() { return l_registry(); }

U2B2_MODULE* U2B2_MODULE::create(ZSYM name, U2B2_CONFIG_CREATOR_MODULE* creator, U2B2_TRANSLATOR_MODULE* translator)
{
    if (creator == nullptr || translator == nullptr) {
        // Whatever was handed over is the host's now, also when the module cannot be made.
        delete creator;
        delete translator;
        MSG_INTERNAL_ERROR::report("creator != nullptr && translator != nullptr", "U2B2", "u2b2_module", __LINE__);
    }
    U2B2_MODULE* module = new U2B2_MODULE(name, creator, translator);
    // The back pointers can only be set once the module exists, so the constructors of the two
    // halves cannot rely on them.
    creator->m_module = module;
    translator->m_module = module;
    sim::journal().note("config", std::string("module created: ") + name.cname());
    return module;
}

U2B2_MODULE::~U2B2_MODULE()
{
    // The translator goes first, so the creator still exists while the translator's destructor
    // runs.
    delete m_translator;
    delete m_creator;
}

void U2B2_CONFIG_CREATOR_MODULE::set_rpi_for_bcm_port(bool invert, long long port, DBCM_CHIP* chip, bool flag)
{
    // A null chip is turned into INVALID too, so the one check below covers both a missing chip
    // and a port that belongs to no block.
    const int block = chip ? chip->get_device()->get_block_of_port(port) : DBCM_TREE::INVALID;
    U2B2_CHECK(block != DBCM_TREE::INVALID, "chip != nullptr && port is a port handle", "u2b2_config_creator_module");
    const DBCM_DEVICE* device = chip->get_device();
    sim::journal().note("rpi", "set_rpi_for_bcm_port " + device->get_block_name(block) + ":" +
                                   device->get_port_symbol(port).cname() + " invert=" + (invert ? "1" : "0") +
                                   " flag=" + (flag ? "1" : "0"));
    chip->get_rpi(block).set_rpi_bit(port, invert);
}

bool U2B2_CONFIG_CREATOR_MODULE::is_iterm_inverted(const U2B2_NETLIST::NODE& node, const U2B2_NETLIST::ITERM& term)
{
    (void)node;
    return term.is_inverted();
}

// Checks both pointers before dereferencing them, then defers to the overload above so that the
// inversion rule stays in one place.
bool U2B2_CONFIG_CREATOR_MODULE::is_iterm_inverted(const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::NODE>& node,
                                                   const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ITERM>& term)
{
    U2B2_CHECK(node && term, "node && term", "u2b2_config_creator_module");
    return is_iterm_inverted(*node, *term);
}
