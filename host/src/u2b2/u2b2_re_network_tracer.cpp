/*
 * Answers routing-element queries from lookup tables that the sim functions fill in beforehand.
 * The tables are shared by the whole process and not held in the tracer object, so a query sees
 * whatever was set last. Each query also leaves its question and answer in the journal, misses
 * included.
 */
#include <u2b2/u2b2_re_network_tracer.h>

#include "sim/journal.h"
#include "sim/re_network_tracer.h"

#include <map>
#include <string>

namespace {

struct tracer_table {
    std::map<DBCM_PORT_HANDLE, unsigned> port_re;
    std::map<unsigned, DBCM_PORT_HANDLE> re_port;
    std::map<DBCM_PORT_HANDLE, DBCM_PORT_HANDLE> rpi_mux;
};

tracer_table& l_table()
{
    static tracer_table table;
    return table;
}

void l_note(const std::string& text) { sim::journal().note("re_tracer", text); }

std::string l_gid(unsigned gid) { return gid == U2B2_RE_NETWORK_TRACER::NONE ? "-1" : std::to_string(gid); }

} // namespace

unsigned U2B2_RE_NETWORK_TRACER::get_port_re_gid(const DBCM_PORT_HANDLE& port) const
{
    auto it = l_table().port_re.find(port);
    const unsigned gid = it == l_table().port_re.end() ? NONE : it->second;
    l_note("port_re_gid " + std::to_string(port) + " -> " + l_gid(gid));
    return gid;
}

DBCM_PORT_HANDLE U2B2_RE_NETWORK_TRACER::get_re_port_id(unsigned gid) const
{
    auto it = l_table().re_port.find(gid);
    const DBCM_PORT_HANDLE port = it == l_table().re_port.end() ? DBCM_INVALID_PORT : it->second;
    l_note("re_port_id " + l_gid(gid) + " -> " + std::to_string(port));
    return port;
}

DBCM_PORT_HANDLE U2B2_RE_NETWORK_TRACER::get_port_connect_to_rpi_mux(const DBCM_PORT_HANDLE& port) const
{
    auto it = l_table().rpi_mux.find(port);
    // A port without an entry comes back as itself, so the caller gets no separate sign that
    // nothing was set.
    const DBCM_PORT_HANDLE mux = it == l_table().rpi_mux.end() ? port : it->second;
    l_note("rpi_mux " + std::to_string(port) + " -> " + std::to_string(mux));
    return mux;
}

U2B2_RE_NETWORK_TRACER* get_re_network_tracer()
{
    static U2B2_RE_NETWORK_TRACER tracer;
    return &tracer;
}

namespace sim {

void re_tracer_set_port_re(DBCM_PORT_HANDLE port, unsigned gid)
{
    // Both directions are written together, but the second keeps one port per gid. After (5, 9)
    // and (6, 9), ports 5 and 6 both give 9, while 9 gives 6.
    l_table().port_re[port] = gid;
    l_table().re_port[gid] = port;
}

void re_tracer_set_rpi_mux(DBCM_PORT_HANDLE port, DBCM_PORT_HANDLE mux) { l_table().rpi_mux[port] = mux; }

void re_tracer_reset() { l_table() = tracer_table(); }

} // namespace sim
