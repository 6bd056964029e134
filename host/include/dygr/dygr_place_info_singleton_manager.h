// Whether the die's place information is active, and in which flavour its queries answer: the
// place database (PDB, 0) or the unified device model (UDM, 1). One manager per process, active in
// the PDB flavour from the start (the simulation switches it: sim::set_place_info_flavour,
// sim::deactivate_place_info).
//
// get_active_flavour() is compiled into the caller and reports inactive place information as the
// internal error "m_active.is_valid()" under the caller's tag. Any number can be active: the
// dispatching accessors of the place information report a flavour other than PDB and UDM as
// "Unhandled".
#pragma once

#include <gen/host_header_tag.h>
#include <msg/msg_internal_error.h>

enum DYGR_PLACE_INFO_FLAVOUR : int {
    DYGR_PLACE_INFO_PDB = 0,
    DYGR_PLACE_INFO_UDM = 1,
};

class DYGR_PLACE_INFO_SINGLETON_MANAGER {
public:
    static DYGR_PLACE_INFO_SINGLETON_MANAGER s_place_singleton_manager;

    // A flavour, or none.
    class ACTIVE_FLAVOUR {
    public:
        constexpr ACTIVE_FLAVOUR() = default;
        constexpr explicit ACTIVE_FLAVOUR(int flavour) : m_valid(true), m_flavour(flavour) {}
        bool is_valid() const { return m_valid; }
        int get() const { return m_flavour; }

    private:
        bool m_valid = false;
        int m_flavour = 0;
    };

    constexpr DYGR_PLACE_INFO_SINGLETON_MANAGER() : m_active(DYGR_PLACE_INFO_PDB) {}

    bool is_active() const { return m_active.is_valid(); }
    __attribute__((visibility("hidden"))) int get_active_flavour() const
    {
        if (!m_active.is_valid())
            MSG_INTERNAL_ERROR::report("m_active.is_valid()", host_header_error_tag(),
                                       "dygr_route_info_singleton_manager_sys", 200);
        return m_active.get();
    }

    void activate(int flavour) { m_active = ACTIVE_FLAVOUR(flavour); }
    void deactivate() { m_active = ACTIVE_FLAVOUR(); }

private:
    ACTIVE_FLAVOUR m_active;
};
