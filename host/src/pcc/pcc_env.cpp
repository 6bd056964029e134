#include <pcc/pcc_env.h>

#include <pcc/pcc_module.h>
#include <cdb/cdb_atom_netlist.h>
#include <msg/msg_internal_error.h>

#include "sim/journal.h"

#include <algorithm>

PCC_ENV* PCC_ENV::get()
{
    static PCC_ENV s_env;
    return &s_env;
}

PCC_ENV::~PCC_ENV()
{
    // At process exit: the modules' libraries may be gone already, so their destructors cannot
    // run safely; whoever drove the run has cleared the environment.
    m_modules.clear();
}

void PCC_ENV::register_module(PCC_MODULE* module)
{
    if (module == nullptr) {
        sim::journal().note("pcc", "register (null module ignored)");
        return;
    }
    if (is_registered(module))
        MSG_INTERNAL_ERROR::report("!is_registered(module)", "PCC", "pcc_env", __LINE__);
    m_modules.push_back(module);
    sim::journal().note("pcc", "register " + module->name());
}

bool PCC_ENV::is_registered(const PCC_MODULE* module) const
{
    return std::find(m_modules.begin(), m_modules.end(), module) != m_modules.end();
}

void PCC_ENV::clear()
{
    // Taken out first, so that a destructor that looks at the environment sees no deleted module.
    std::vector<PCC_MODULE*> modules;
    modules.swap(m_modules);
    for (PCC_MODULE* module : modules) {
        sim::journal().note("pcc", "delete " + module->name());
        delete module;
    }
}

PFLOW_ENV* PFLOW_ENV::get()
{
    static PFLOW_ENV s_env;
    return &s_env;
}

CDB_ATOM_NODE* PFLOW_ENV::get_atom_by_id(unsigned id) const
{
    return m_netlist != nullptr ? m_netlist->get_atom_by_id(id) : nullptr;
}
