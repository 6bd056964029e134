// The package of the current device: the VCCIO supply voltage the package gives each I/O bank.
// Banks are known by the ids CUT_ATOM_IO gives them (a whole bank's or one half's).
#pragma once

#include <dev/dev_voltage.h>

#include <map>

namespace sim { class device; }

class DEV_PKG_INFO {
public:
    explicit DEV_PKG_INFO(const sim::device& device);

    // DEV_VOLTAGE_INVALID for a bank the package gives no supply.
    DEV_VOLTAGE_ENUM get_vccio_voltage(int bank_id) const;

private:
    std::map<int, int> m_vccio_voltages;
};
