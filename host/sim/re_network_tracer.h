// What the routing-element network tracer (U2B2_RE_NETWORK_TRACER) answers: one process-wide
// table, filled by device generators and tests.
//
// Without an entry a port has no routing element, a routing element stands for no port and a
// port's inversion multiplexer is the port itself.
#pragma once

#include <dbcm/dbcm_device.h>

namespace sim {

// The routing element of a port, and the port the routing element stands for.
void re_tracer_set_port_re(DBCM_PORT_HANDLE port, unsigned gid);
// The inversion-multiplexer port the tracer names for a port (-1: no multiplexer at all).
void re_tracer_set_rpi_mux(DBCM_PORT_HANDLE port, DBCM_PORT_HANDLE mux);
// Forgets every entry.
void re_tracer_reset();

} // namespace sim
