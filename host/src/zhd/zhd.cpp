#include <zhd/zhd.h>

ZHD_ROOT* ZHD_ROOT::get()
{
    static ZHD_ROOT root;
    return &root;
}

ZHD_DESIGN* ZHD_ROOT::get_design(const std::string& name)
{
    // One design: the current one answers to the empty name and to its own namespace.
    return name.empty() || name == m_current.get_hdb_namespace() ? &m_current : nullptr;
}

bool ZHD_DESIGN_UTILS::has_pr_partition(const ZHD_DESIGN* design) { return design && design->has_pr_partition(); }
