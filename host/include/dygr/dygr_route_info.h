// The routing-element graph of a die. A routing element (RE) has a gid (0x80000000 | n), an
// element kind, a name, a fan-in and a fan-out (lists of RE gids, bit 31 set, in the order the
// device made the edges), and may stand for one pin of a block port: (block gid, input or output,
// port kind, pin index).
//
// Queries of a gid that is no RE answer DEV_ELEMENT_INVALID, empty lists, "" or
// DEV_ILLEGAL_GLOBAL_ID.
#pragma once

#include <cdb/db_port_type.h>
#include <dev/dev_element.h>
#include <dev/dev_global_id.h>

#include <string>
#include <vector>

namespace sim { class device; }

// The block port pin an RE stands for; block_gid DEV_ILLEGAL_GLOBAL_ID when none.
struct DYGR_RE_PORT {
    unsigned block_gid = DEV_ILLEGAL_GLOBAL_ID;
    unsigned port_type = 0;
    unsigned short index = 0;
};

class DYGR_ROUTE_INFO {
public:
    explicit DYGR_ROUTE_INFO(const sim::device& device) : m_device(&device) {}

    bool is_re_gid(unsigned gid) const;
    DEV_ELEMENT_ENUM get_dev_element_from_gid(unsigned gid) const;
    const std::vector<unsigned>& get_fanin_gids(unsigned gid) const;
    const std::vector<unsigned>& get_fanout_gids(unsigned gid) const;
    const std::string& get_name(unsigned gid) const;
    // Every RE of an element kind, in gid order.
    std::vector<unsigned> gids(DEV_ELEMENT_ENUM element) const;

    // The RE of a block port pin.
    unsigned get_input_port_re_gid(unsigned block_gid, DB_INPUT_PORT_TYPE port, unsigned short index) const;
    unsigned get_output_port_re_gid(unsigned block_gid, DB_OUTPUT_PORT_TYPE port, unsigned short index) const;
    // The block input (output) pin an RE stands for; none when it is no input (output) pin.
    DYGR_RE_PORT get_input_port_of_re_gid(unsigned gid) const;
    DYGR_RE_PORT get_output_port_of_re_gid(unsigned gid) const;
    // The REs of a block's input (output) port of that kind, pin 0 first; pins without an RE are
    // left out.
    std::vector<unsigned> get_block_input_re_gids(unsigned block_gid, DB_INPUT_PORT_TYPE port) const;
    std::vector<unsigned> get_block_output_re_gids(unsigned block_gid, DB_OUTPUT_PORT_TYPE port) const;

    const sim::device& device_model() const { return *m_device; }

private:
    const sim::device* m_device;
};
