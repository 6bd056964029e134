// Namespaces of the hierarchy database: one per design, named; an object per name for the life
// of the process.
#pragma once

#include <string>

class HDB_NAMESPACE {
public:
    // The namespace of that name, made on first use.
    static HDB_NAMESPACE* use(const std::string& name);
    const std::string& get_name() const { return m_name; }

private:
    explicit HDB_NAMESPACE(std::string name) : m_name(std::move(name)) {}
    std::string m_name;
};
