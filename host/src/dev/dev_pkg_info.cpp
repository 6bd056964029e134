/*
 * Copies the VCCIO voltage of each bank from the device facts and returns DEV_VOLTAGE_INVALID for
 * a bank not listed.
 */
#include <dev/dev_pkg_info.h>

#include "sim/device.h"

DEV_PKG_INFO::DEV_PKG_INFO(const sim::device& device) : m_vccio_voltages(device.facts.vccio_voltages) {}

DEV_VOLTAGE_ENUM DEV_PKG_INFO::get_vccio_voltage(int bank_id) const
{
    const auto it = m_vccio_voltages.find(bank_id);
    return it == m_vccio_voltages.end() ? DEV_VOLTAGE_INVALID : static_cast<DEV_VOLTAGE_ENUM>(it->second);
}
