// The routing-element network tracer of the configuration run: between ports of the
// configuration model (port handles of the chip's device) and the routing elements behind them,
// and from a port to the programmable-inversion multiplexer port that drives it.
//
// The stand-in answers from one process-wide table that a device generator or a test fills
// (sim/re_network_tracer.h); each query is journalled (category "re_tracer").
#pragma once

#include <dbcm/dbcm_device.h>

class U2B2_RE_NETWORK_TRACER {
public:
    static constexpr unsigned NONE = 0xFFFFFFFFu;

    U2B2_RE_NETWORK_TRACER() = default;
    virtual ~U2B2_RE_NETWORK_TRACER() = default;
    U2B2_RE_NETWORK_TRACER(const U2B2_RE_NETWORK_TRACER&) = delete;
    U2B2_RE_NETWORK_TRACER& operator=(const U2B2_RE_NETWORK_TRACER&) = delete;

    // The routing element of a port; NONE when the port has none.
    virtual unsigned get_port_re_gid(const DBCM_PORT_HANDLE& port) const;
    // The port a routing element stands for; -1 when it stands for none.
    virtual DBCM_PORT_HANDLE get_re_port_id(unsigned gid) const;
    // The inversion-multiplexer port that drives the port; the port itself when the tracer finds
    // no other one, -1 when the port leads to no multiplexer at all.
    virtual DBCM_PORT_HANDLE get_port_connect_to_rpi_mux(const DBCM_PORT_HANDLE& port) const;
};

// The host's tracer; never null.
U2B2_RE_NETWORK_TRACER* get_re_network_tracer();
