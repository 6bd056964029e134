// A die's place and route information. The place information is always there; the route
// information only once the die's route part is loaded (DEV_DIE_INFO::load_part): before that,
// get_route_info() is the internal error "is_route_loaded()" (tag "DYGR").
#pragma once

#include <memory>

namespace sim { class device; }

class DYGR_PLACE_INFO;
class DYGR_ROUTE_INFO;

class DYGR_DIE_INFO {
public:
    explicit DYGR_DIE_INFO(const sim::device& device);
    virtual ~DYGR_DIE_INFO();
    DYGR_DIE_INFO(const DYGR_DIE_INFO&) = delete;
    DYGR_DIE_INFO& operator=(const DYGR_DIE_INFO&) = delete;

    DYGR_PLACE_INFO* get_place_info() const { return m_place_info.get(); }
    DYGR_ROUTE_INFO* get_route_info() const;
    bool is_route_loaded() const { return m_route_loaded; }

protected:
    void set_route_loaded() { m_route_loaded = true; }

private:
    std::unique_ptr<DYGR_PLACE_INFO> m_place_info;
    std::unique_ptr<DYGR_ROUTE_INFO> m_route_info;
    bool m_route_loaded = false;
};
