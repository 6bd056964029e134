// File paths.
#pragma once

#include <string>
#include <utility>

class FIO_PATH {
public:
    explicit FIO_PATH(std::string path) : m_path(std::move(path)) {}

    const std::string& str() const { return m_path; }
    // The last component without its extension: "/opt/bin/hostsim" and "lib/libx.so" give
    // "hostsim" and "libx". A name that begins with its only "." keeps it (".profile").
    std::string base() const;

private:
    std::string m_path;
};
