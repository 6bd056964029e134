// Reports of broken internal expectations. report() does not return: it throws
// MSG_INTERNAL_ERROR_EXCEPTION, which is defined once in the host so that every plug-in throws
// the same type.
#pragma once

#include <stdexcept>
#include <string>

class MSG_INTERNAL_ERROR_EXCEPTION : public std::runtime_error {
public:
    MSG_INTERNAL_ERROR_EXCEPTION(std::string text, std::string tag, std::string source, int line);
    ~MSG_INTERNAL_ERROR_EXCEPTION() override;
    const std::string& text() const { return m_text; }
    const std::string& tag() const { return m_tag; }
    const std::string& source() const { return m_source; }
    int line() const { return m_line; }

private:
    std::string m_text;
    std::string m_tag;
    std::string m_source;
    int m_line;
};

class MSG_INTERNAL_ERROR {
public:
    [[noreturn]] static void report(const char* text, const char* tag, const char* source, int line);
};
