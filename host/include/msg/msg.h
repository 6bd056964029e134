// The host's message system: postable messages with numeric ids, argument-filled texts,
// sub-messages, a default suppression index and level-gated debug text.
//
// Assumes: a message is owned by whoever made it until it is attached to a parent (the parent
//          then owns it) or destroyed after posting.
// Checks:  fill_args rejects a text whose placeholders leave an argument's type unknown
//          (internal error), since the variable arguments could not be read safely.
#pragma once

#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

class MSG_REPORT;

enum MSG_POST_TYPE : int {
    MSG_POST_TYPE_ERROR = 0,
    MSG_POST_TYPE_INFO = 1,
    MSG_POST_TYPE_WARNING = 2,
    MSG_POST_TYPE_DEBUG = 3,
};

using MSG_D_LEVEL = int;

// Set once the host's message system is up; debug queries answer false before.
extern bool msg_initialized;

class MSG_BASE {
public:
    explicit MSG_BASE(MSG_POST_TYPE kind, MSG_REPORT* report = nullptr);
    virtual ~MSG_BASE();
    MSG_BASE(const MSG_BASE&) = delete;
    MSG_BASE& operator=(const MSG_BASE&) = delete;

    // Expands "%N!s!" (a C string) and "%N!d!" (an int) by argument number; the key after the
    // last "/" is kept apart from the text.
    virtual void fill_args(const char* text, ...);
    virtual void vfill_args(const char* text, va_list args);
    virtual void set_id(unsigned id) { m_id = id; }
    virtual void set_severity_level(int level) { m_severity = level; m_severity_set = true; }
    // Takes ownership of sub (null is ignored).
    virtual void add_sub_message(MSG_BASE* sub);
    virtual bool is_null() const { return false; }

    unsigned id() const { return m_id; }
    MSG_POST_TYPE kind() const { return m_kind; }
    int severity_level() const { return m_severity; }
    bool severity_level_set() const { return m_severity_set; }
    const std::string& text() const { return m_text; }
    const std::string& key() const { return m_key; }
    const std::vector<std::unique_ptr<MSG_BASE>>& sub_messages() const { return m_subs; }

private:
    MSG_POST_TYPE m_kind;
    unsigned m_id = 0;
    int m_severity = 0;
    bool m_severity_set = false;
    std::string m_text;
    std::string m_key;
    std::vector<std::unique_ptr<MSG_BASE>> m_subs;
};

class MSG_POST : public MSG_BASE {
public:
    using MSG_BASE::MSG_BASE;
    // Hands the message and its sub-messages to the message system; the caller still owns it.
    virtual void post();
};

class MSG_E : public MSG_POST {
public:
    explicit MSG_E(MSG_REPORT* report = nullptr) : MSG_POST(MSG_POST_TYPE_ERROR, report) {}
};

class MSG_I : public MSG_POST {
public:
    explicit MSG_I(MSG_REPORT* report = nullptr) : MSG_POST(MSG_POST_TYPE_INFO, report) {}
};

class MSG_W : public MSG_POST {
public:
    explicit MSG_W(MSG_REPORT* report = nullptr) : MSG_POST(MSG_POST_TYPE_WARNING, report) {}
};

// The null messages stand in for suppressed ones: every operation is accepted and does nothing.
template <typename KIND>
class MSG_NULL_OF : public KIND {
public:
    void fill_args(const char*, ...) override {}
    void vfill_args(const char*, va_list) override {}
    void set_id(unsigned) override {}
    void set_severity_level(int) override {}
    void add_sub_message(MSG_BASE* sub) override { delete sub; }
    bool is_null() const override { return true; }
    void post() override {}
};

class MSG_I_NULL : public MSG_NULL_OF<MSG_I> {};
class MSG_W_NULL : public MSG_NULL_OF<MSG_W> {};

// Debug messages: whether a tag is shown at a level is the host's setting.
class MSG_D : public MSG_POST {
public:
    explicit MSG_D(MSG_REPORT* report = nullptr) : MSG_POST(MSG_POST_TYPE_DEBUG, report) {}
    static bool debug_messages_enabled(MSG_REPORT* report);
    // Answers whether debug text of tag at level would be shown.
    bool set_enabled(const char* tag, MSG_D_LEVEL level);
};

class MSG_INDEX {
public:
    static MSG_INDEX* get_default_index();
    bool is_suppressed(unsigned id) const;
    void suppress(unsigned id);
    void clear_suppressions();

private:
    std::vector<unsigned> m_suppressed;
};

// Makes a library's message ids and kinds known for as long as the registrar lives.
class MSG_ID_REGISTRAR {
public:
    MSG_ID_REGISTRAR(const unsigned* ids, const MSG_POST_TYPE* types, unsigned count);
    ~MSG_ID_REGISTRAR();
    MSG_ID_REGISTRAR(const MSG_ID_REGISTRAR&) = delete;
    MSG_ID_REGISTRAR& operator=(const MSG_ID_REGISTRAR&) = delete;
};

void msg_local_vdebug(const char* tag, MSG_D_LEVEL level, const char* format, va_list args);
// The same without the level gate: the caller has asked already.
void msg_local_vdebug_no_checking_impl(const char* tag, MSG_D_LEVEL level, const char* format, va_list args);
