// A path of interned symbols: the instance names that lead from a block of the configuration
// model down to one of its sub-blocks, outermost first.
#pragma once

#include <zsym/zsym.h>

#include <initializer_list>
#include <string>
#include <vector>

class ZSYM_PATH {
public:
    ZSYM_PATH() = default;
    ZSYM_PATH(std::initializer_list<ZSYM> symbols) : m_symbols(symbols) {}
    explicit ZSYM_PATH(std::vector<ZSYM> symbols) : m_symbols(std::move(symbols)) {}

    void push_back(ZSYM symbol) { m_symbols.push_back(symbol); }
    void append(const ZSYM_PATH& tail) { m_symbols.insert(m_symbols.end(), tail.begin(), tail.end()); }
    size_t size() const { return m_symbols.size(); }
    bool empty() const { return m_symbols.empty(); }
    ZSYM operator[](size_t index) const { return m_symbols[index]; }
    ZSYM back() const { return m_symbols.back(); }
    std::vector<ZSYM>::const_iterator begin() const { return m_symbols.begin(); }
    std::vector<ZSYM>::const_iterator end() const { return m_symbols.end(); }
    const std::vector<ZSYM>& symbols() const { return m_symbols; }

    // The texts of the symbols joined by separator, with one separator in front when leading is
    // true; the empty text for an empty path either way.
    std::string to_string(const std::string& separator = "/", bool leading = false) const;

    friend bool operator==(const ZSYM_PATH& a, const ZSYM_PATH& b) { return a.m_symbols == b.m_symbols; }
    friend bool operator<(const ZSYM_PATH& a, const ZSYM_PATH& b) { return a.m_symbols < b.m_symbols; }

private:
    std::vector<ZSYM> m_symbols;
};
