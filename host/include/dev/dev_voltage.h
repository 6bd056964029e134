// Supply voltages of the device database, by number. Named are the values the plug-ins compare
// with; the device database has others.
#pragma once

enum DEV_VOLTAGE_ENUM : int {
    DEV_VOLTAGE_INVALID = 0,
    DEV_VOLTAGE_1_05V = 27,
    DEV_VOLTAGE_1_1V = 29,
    DEV_VOLTAGE_1_2V = 34,
    DEV_VOLTAGE_1_3V = 36,
};
