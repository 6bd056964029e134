// Between the simulation and the device database: the current device and the part tables.
#pragma once

namespace sim {
class device;
struct device_facts;
}

namespace dev_internal {

// Builds the host's view of the device (null clears it).
void make_current(const sim::device* device);
const sim::device* current();

void register_facts(const sim::device_facts& facts);
void clear_facts();

} // namespace dev_internal
