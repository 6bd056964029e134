// Settings: one process-wide store of ini-style keys, filled on first use from the environment
// (HOSTSIM_INI names an ini file, HOSTSIM_SETTINGS holds "key=value;key=value").
// Keys match case-insensitively. A boolean value is on for on/true/1 and off for off/false/0;
// anything else reads as off and is journalled as unreadable.
#pragma once

#include <string>

bool cfg_is_on(const char* key);                 // off when the key is absent
bool cfg_is_on(const char* key, bool default_value);
std::string cfg_get_value(const char* key);      // empty when absent, never null
int cfg_get_int_value(const char* key, int default_value);
