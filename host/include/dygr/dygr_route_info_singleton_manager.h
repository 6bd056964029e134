// Whether the routing library is active, and in which mode its route records answer: the raw
// route records (0) or the unified device model's template graph (1). One manager per process,
// active in mode 0 from the start (the simulation switches it: sim::set_route_info_mode,
// sim::set_route_graph_udm_form, sim::deactivate_route_info).
//
// get_active_mode() is compiled into the caller and reports an inactive library as the internal
// error "m_active.is_valid()" under the caller's tag. Any number can be active: the neighbour
// iterators report a mode other than 0 and 1 as "Unhandled mode", the element queries as
// "Unhandled".
#pragma once

#include <gen/host_header_tag.h>
#include <msg/msg_internal_error.h>

enum DYGR_ROUTE_INFO_MODE : int {
    DYGR_ROUTE_INFO_RAW = 0,
    DYGR_ROUTE_INFO_UDM_TG = 1,
};

class DYGR_ROUTE_INFO_SINGLETON_MANAGER {
public:
    static DYGR_ROUTE_INFO_SINGLETON_MANAGER s_route_singleton_manager;

    constexpr DYGR_ROUTE_INFO_SINGLETON_MANAGER() = default;

    bool is_active() const { return m_valid; }
    __attribute__((visibility("hidden"))) int get_active_mode() const
    {
        if (!m_valid)
            MSG_INTERNAL_ERROR::report("m_active.is_valid()", host_header_error_tag(),
                                       "dygr_route_info_singleton_manager_sys", 120);
        return m_mode;
    }
    // The mode without the activity check (the stand-in's own queries).
    int mode() const { return m_mode; }

    void activate(int mode)
    {
        m_valid = true;
        m_mode = mode;
    }
    void deactivate() { m_valid = false; }

private:
    bool m_valid = true;
    int m_mode = DYGR_ROUTE_INFO_RAW;
};
