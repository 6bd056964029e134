// Profiling bins: named, tagged intervals. Every open must be closed under the same name, in
// last-opened-first-closed order; the journal keeps both ends.
#pragma once

class GEN_PROFILE_BINS {
public:
    static void open_with_tag(const char* tag, const char* name, int level, void* data);
    static void close(const char* name);
};

// Opens a bin for the lifetime of the scope, so that every way out closes it, exceptions included.
class PROFILE_BIN_SCOPE {
public:
    PROFILE_BIN_SCOPE(const char* tag, const char* name, int level = 0x7fffffff)
        : m_name(name) { GEN_PROFILE_BINS::open_with_tag(tag, name, level, nullptr); }
    ~PROFILE_BIN_SCOPE() { GEN_PROFILE_BINS::close(m_name); }
    PROFILE_BIN_SCOPE(const PROFILE_BIN_SCOPE&) = delete;
    PROFILE_BIN_SCOPE& operator=(const PROFILE_BIN_SCOPE&) = delete;

private:
    const char* m_name;
};
