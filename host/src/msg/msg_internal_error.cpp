#include <msg/msg_internal_error.h>

MSG_INTERNAL_ERROR_EXCEPTION::MSG_INTERNAL_ERROR_EXCEPTION(std::string text, std::string tag, std::string source,
                                                           int line)
    : std::runtime_error("Internal Error: " + text + " (" + tag + ", " + source + ":" + std::to_string(line) + ")"),
      m_text(std::move(text)), m_tag(std::move(tag)), m_source(std::move(source)), m_line(line)
{
}

// Out of line so that the type has one home, shared by every plug-in across dlopen.
MSG_INTERNAL_ERROR_EXCEPTION::~MSG_INTERNAL_ERROR_EXCEPTION() = default;

void MSG_INTERNAL_ERROR::report(const char* text, const char* tag, const char* source, int line)
{
    throw MSG_INTERNAL_ERROR_EXCEPTION(text ? text : "", tag ? tag : "", source ? source : "", line);
}
