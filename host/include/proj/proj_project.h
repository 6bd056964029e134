// The compiler's project. PROJ_PROJECT::m_current is the current project, null when none is
// loaded; a project may be current without an open project handle (a project being closed).
#pragma once

class PROJ_PROJECT {
public:
    static PROJ_PROJECT* m_current;

    explicit PROJ_PROJECT(bool open = true) : m_open(open) {}
    // Whether the project holds an open project handle.
    bool is_open() const { return m_open; }
    void set_open(bool open) { m_open = open; }

private:
    bool m_open;
};
