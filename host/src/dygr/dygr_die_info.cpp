/*
 * Builds the place and route views of one device and links the route view back to this object;
 * asking for the route view before it is marked loaded reports an internal error.
 */
#include "sim/device.h"

#include <dygr/dygr_die_info.h>
#include <dygr/dygr_place_info.h>
#include <dygr/dygr_route_info.h>
#include <msg/msg_internal_error.h>

DYGR_DIE_INFO::DYGR_DIE_INFO(const sim::device& device)
    : m_place_info(std::make_unique<DYGR_PLACE_INFO>(device)), m_route_info(std::make_unique<DYGR_ROUTE_INFO>(device))
{
    m_route_info->set_dygr_die_info(this);
}

DYGR_DIE_INFO::~DYGR_DIE_INFO() = default;

DYGR_ROUTE_INFO* DYGR_DIE_INFO::get_route_info() const
{
    if (!m_route_loaded)
        MSG_INTERNAL_ERROR::report("is_route_loaded()", "DYGR", "dygr_die_info", __LINE__);
    return m_route_info.get();
}
