/*
 * Holds the process-wide framework pointer and hands out namespaces by name. A compilation scope
 * supplies a framework only when none is set, and takes it away again at its end.
 */
#include <cmp/cmp_facade.h>
#include <hdb/hdb_namespace.h>
#include <proj/proj_project.h>
#include <zcu/zcu_framework.h>
#include <zhd/zhd.h>

#include "sim/configuration_run.h"

#include <map>
#include <memory>

PROJ_PROJECT* PROJ_PROJECT::m_current = nullptr;

namespace {
ZCU_FRAMEWORK* s_zcu_instance = nullptr;
}

ZCU_FRAMEWORK* ZCU_FRAMEWORK::get_zcu_instance() { return s_zcu_instance; }

void sim::set_zcu_instance(ZCU_FRAMEWORK* framework) { s_zcu_instance = framework; }

sim::compilation_framework_scope::compilation_framework_scope()
{
    if (s_zcu_instance != nullptr)
        return;
    // The facade comes first because the framework is built on its pointer.
    m_facade = std::make_unique<CMP_FACADE>(HDB_NAMESPACE::use("top"));
    m_framework = std::make_unique<ZCU_FRAMEWORK>(m_facade.get());
    s_zcu_instance = m_framework.get();
}

sim::compilation_framework_scope::~compilation_framework_scope()
{
    // Clears the pointer only if it still refers to this scope's own framework, so one set by
    // other code in between stays.
    if (m_framework && s_zcu_instance == m_framework.get())
        s_zcu_instance = nullptr;
}

HDB_NAMESPACE* HDB_NAMESPACE::use(const std::string& name)
{
    // Objects for the life of the process, so that a pointer handed out never dangles.
    static auto* table = new std::map<std::string, std::unique_ptr<HDB_NAMESPACE>>();
    std::unique_ptr<HDB_NAMESPACE>& entry = (*table)[name];
    if (!entry)
        entry.reset(new HDB_NAMESPACE(name));
    return entry.get();
}

HDB_NAMESPACE* ZHD_DESIGN::get_namespace(const std::string& name) const
{
    // Only the design's own namespace name is answered; others give null.
    if (name.empty() || name != m_hdb_namespace)
        return nullptr;
    return HDB_NAMESPACE::use(name);
}
