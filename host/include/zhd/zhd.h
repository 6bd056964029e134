// The hierarchical design root: designs by name (the empty name is the current design) and what
// the plug-ins ask of them.
#pragma once

#include <string>

class HDB_NAMESPACE;

class ZHD_DESIGN {
public:
    bool has_pr_partition() const { return m_pr_partition; }
    void set_pr_partition(bool on) { m_pr_partition = on; }
    // The hierarchy-database namespace of the design.
    const std::string& get_hdb_namespace() const { return m_hdb_namespace; }
    void set_hdb_namespace(std::string name) { m_hdb_namespace = std::move(name); }
    // The hierarchy-database namespace object of that name when it is the design's; null
    // otherwise (and for a design whose namespace name is empty).
    HDB_NAMESPACE* get_namespace(const std::string& name) const;

private:
    bool m_pr_partition = false;
    std::string m_hdb_namespace = "top";
};

class ZHD_ROOT {
public:
    static ZHD_ROOT* get();
    // The design of that name; the empty name gives the current design. Null for an unknown name.
    ZHD_DESIGN* get_design(const std::string& name);

private:
    ZHD_DESIGN m_current;
};

namespace ZHD_DESIGN_UTILS {
bool has_pr_partition(const ZHD_DESIGN* design);
}
